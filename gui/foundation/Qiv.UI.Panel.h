// The panels most of the program's own controls are built on: the rounded panel in the
// window colour with a thin frame (TQivRoundablePanel), the same look on a stack of
// controls (TRoundStackPanel), a panel with a three-colour gradient and a header look
// (TQivPanel), panels that paint without erasing (TCompositedPanel, TCompositedScrollBox),
// a panel laid over a window that removes itself after a time, on a click outside it or
// when the mouse leaves it (TTopLevelPanel), and the red frame that points at a control for
// a moment (TControlHighlighter).
//
// Colours are TColor values; system colours ($FF0000nn) are resolved against the panel's
// own palette when painted, so light and dark looks both apply. Main thread.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <cstdint>

class QBoxLayout;

// The look of a panel or button: a plain rectangle, or one with rounded corners.
enum class TPanelStyle : uint8_t { Normal, Rounded };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

class TQivRoundablePanel : public QWidget
{
  Q_OBJECT

public:
  explicit TQivRoundablePanel(QWidget* pParent = nullptr);
  ~TQivRoundablePanel() override;

  TPanelStyle Style() const { return fStyle; }
  void SetStyle(TPanelStyle pStyle);
  TColor BorderColor() const { return fBorderColor; }
  void SetBorderColor(TColor pColor);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle pStyle);
  // The frame's pen width; 0 draws one pixel.
  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int pWidth);
  TColor Color() const { return fColor; }
  void SetColor(TColor pColor);
  // Whether the frame turns to the highlight colour while the panel is focused.
  bool DrawFocusedState() const { return fDrawFocusedState; }
  void SetDrawFocusedState(bool pDraw);
  // True while the focus is in the panel or one of its controls (and, for popup fields,
  // while their popup is open).
  bool Focused() const { return fFocused; }
  virtual void SetFocused(bool pFocused);
  // The colour the frame has now.
  QColor FrameColor() const;

protected:
  virtual void UpdateRoundedRegion();
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  // The panel's background; descendants paint over it.
  void PaintBackground(QPainter& pPainter) const;
  void PaintFrame(QPainter& pPainter) const;

private:
  TColor fBorderColor = clActiveBorder;
  TPanelStyle fStyle = TPanelStyle::Rounded;
  bool fDrawFocusedState = false;
  bool fFocused = false;
  TBorderStyle fBorderStyle = bsSingle;
  int fBorderWidth = 0;
  TColor fColor = clWindow;
  // Follows the focus; ended before the widget goes, whose own clearing of the focus must
  // not reach a half-destroyed panel.
  QMetaObject::Connection fFocusFollower;
};

// Controls stacked top to bottom (or left to right) in a rounded panel in the window colour.
// Without a border the rounded rectangle is drawn in the panel's own colour.
class TRoundStackPanel : public QWidget
{
  Q_OBJECT

public:
  explicit TRoundStackPanel(Qt::Orientation pOrientation = Qt::Vertical, QWidget* pParent = nullptr);

  QBoxLayout* Stack() const { return fStack; }
  TColor BorderColor() const { return fBorderColor; }
  void SetBorderColor(TColor pColor);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle pStyle);
  TColor Color() const { return fColor; }
  void SetColor(TColor pColor);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  QBoxLayout* fStack;
  TColor fBorderColor = clActiveBorder;
  TBorderStyle fBorderStyle = bsSingle;
  TColor fColor = clWindow;
};

// A panel with a caption, an optional gradient of up to three colours and a header look
// (bold, 1.2 times the size). A dark panel with dark text switches to white text when first
// shown.
class TQivPanel : public QWidget
{
  Q_OBJECT

public:
  explicit TQivPanel(QWidget* pParent = nullptr);

  QString Caption() const { return fCaption; }
  void SetCaption(const QString& pCaption);
  TColor Color() const { return fColor; }
  void SetColor(TColor pColor);
  TColor GradientColor1() const { return fGradientColor1; }
  void SetGradientColor1(TColor pColor);
  TColor GradientColor2() const { return fGradientColor2; }
  void SetGradientColor2(TColor pColor);
  // clNone: a gradient of two colours.
  TColor GradientColor3() const { return fGradientColor3; }
  void SetGradientColor3(TColor pColor);
  TGradientDirection Direction() const { return fDirection; }
  void SetDirection(TGradientDirection pDirection);
  bool GradientActive() const { return fGradientActive; }
  void SetGradientActive(bool pActive);
  bool TextAsHeader() const { return fTextAsHeader; }
  void SetTextAsHeader(bool pTextAsHeader) { fTextAsHeader = pTextAsHeader; }
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle pStyle);
  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int pWidth);

protected:
  void showEvent(QShowEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QString fCaption;
  TColor fColor = clBtnFace;
  TColor fGradientColor1 = clBtnFace;
  TColor fGradientColor2 = clBtnFace;
  TColor fGradientColor3 = clBtnFace;
  TGradientDirection fDirection = gdVertical;
  bool fGradientActive = false;
  bool fTextAsHeader = false;
  bool fLookApplied = false;
  TBorderStyle fBorderStyle = bsNone;
  int fBorderWidth = 0;
};

// A panel that leaves its background unpainted when DoEraseBackground is off, so that its
// children paint over what was there. Qt paints every window double-buffered, so
// UseWSExComposited is only kept for the layouts that set it.
class TCompositedPanel : public QWidget
{
  Q_OBJECT

public:
  explicit TCompositedPanel(QWidget* pParent = nullptr);

  bool DoEraseBackground() const { return autoFillBackground(); }
  void SetDoEraseBackground(bool pErase) { setAutoFillBackground(pErase); }
  bool UseWSExComposited() const { return fUseWSExComposited; }
  void SetUseWSExComposited(bool pUse) { fUseWSExComposited = pUse; }

private:
  bool fUseWSExComposited = false;
};

class TCompositedScrollBox : public QScrollArea
{
  Q_OBJECT

public:
  explicit TCompositedScrollBox(QWidget* pParent = nullptr);
};

enum class ToplevelPanelOpenMode : uint8_t { Duration, Popup, Hint };

// A panel laid over a window. It removes itself Duration milliseconds after its first
// paint (0: never), in Popup mode also at a click outside it, in Hint mode when the mouse
// leaves it (the time then re-arms while the mouse stays inside). Removal repaints what it
// covered; the panel is deleted once the event that removed it has been handled.
class TTopLevelPanel : public TQivRoundablePanel
{
  Q_OBJECT

public:
  // pOwner: the control the panel belongs to; it is laid over pOwner's window.
  explicit TTopLevelPanel(QWidget* pOwner);
  ~TTopLevelPanel() override;

  int Duration() const { return fDuration; }
  void SetDuration(int pMilliseconds) { fDuration = pMilliseconds; }
  ToplevelPanelOpenMode OpenMode() const { return fOpenMode; }
  // Hint also sets Duration to 500.
  void SetOpenMode(ToplevelPanelOpenMode pMode);
  QWidget* Owner() const { return fOwner; }
  bool MouseInside() const;
  void Remove();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void StartTimer();

private:
  void TimerElapsed();

  bool fTimerStarted = false;
  bool fRemoved = false;
  int fDuration = 0;
  ToplevelPanelOpenMode fOpenMode = ToplevelPanelOpenMode::Duration;
  QPointer<QWidget> fOwner;
};

// A red two-pixel ring around a control, over its window, for a moment.
class TControlHighlighter : public TTopLevelPanel
{
  Q_OBJECT

public:
  // A ring around pControl for pDuration milliseconds (0: until removed).
  static TControlHighlighter* HighlightControl(QWidget* pControl, int pDuration);
  // Removes every ring around pControl; nullptr does nothing.
  static void UnhighlightControl(QWidget* pControl);
  // Removes every ring on pParentForm.
  static void ClearAllHighlights(QWidget* pParentForm);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  explicit TControlHighlighter(QWidget* pControl);
  void Place();
};

// The status bar of the main and search windows: a row of panels, each with its own text,
// tool tip, mouse cursor, click handler (optionally shown as a link), image, font, a
// progress bar drawn inside it and an embedded widget that follows its rectangle. A panel's
// width is fixed (clamped to its bounds), shares what the fixed panels leave (AutoSize) or
// follows its text (AutoWidth). At most the first 128 panels are laid out. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Controls.h"

#include <QFont>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class TQivStatusBar;

class TQivStatusPanel : public QObject
{
  Q_OBJECT

public:
  using TClickHandler = std::function<void(TQivStatusPanel* pPanel)>;

  explicit TQivStatusPanel(TQivStatusBar* pBar);

  int Index() const;
  QString Text() const { return fText; }
  void SetText(const QString& pText);
  // Sets the text; on the first panel a text that does not begin with a blank gets one.
  void ChangeText(const QString& pText);
  Qt::Alignment Alignment() const { return fAlignment; }
  void SetAlignment(Qt::Alignment pAlignment);

  // Back to a plain panel: no tool tip, cursor, image, own font, progress or click handler.
  void Reset();
  // The handler runs when the panel is clicked; as a link (with a handler) the panel shows
  // its text trimmed, underlined in the link colour, under the hand cursor.
  void SetClickHandler(TClickHandler pHandler, int pImageIndex, bool pFormatAsLink);
  bool HasClickHandler() const { return bool(fOnClick); }
  bool IsLink() const { return fLink; }

  QString Hint() const { return fHint; }
  void SetHint(const QString& pHint);
  TCursorId Cursor() const { return fCursor; }
  void SetCursor(TCursorId pCursor) { fCursor = pCursor; }
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int pIndex);
  // The panel's own font; none: the bar's.
  bool ParentFont() const { return !fFont; }
  void SetParentFont(bool pParentFont);
  QFont Font() const;
  void SetFont(const QFont& pFont);

  // Progress as a fraction from 0 to 1, drawn as a bar inside the panel; negative: none.
  double Progress() const { return fProgressInPercent; }
  void SetProgress(double pFraction);

  // The width the bar gives the panel.
  int Width() const { return fWidth; }
  // Ignored while AutoSize or AutoWidth is on; clamped to [MinWidth, MaxWidth].
  void SetWidth(int pWidth);
  int MinWidth() const { return fMinWidth; }
  void SetMinWidth(int pWidth);
  int MaxWidth() const { return fMaxWidth; }
  void SetMaxWidth(int pWidth);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pAutoSize);
  bool AutoWidth() const { return fAutoWidth; }
  void SetAutoWidth(bool pAutoWidth);
  // Extra room of an auto-width panel, in steps of 25 pixels at 96 dpi.
  int Indent() const { return fIndent; }
  void SetIndent(int pIndent);

  // A widget placed on the bar over the panel's rectangle (not owned); null for none.
  QWidget* Control() const { return fControl; }
  void SetControl(QWidget* pControl);

private:
  friend class TQivStatusBar;
  void Changed();

  TQivStatusBar* fBar;
  QString fText;
  Qt::Alignment fAlignment = Qt::AlignLeft;
  int fImageIndex = -1;
  QString fHint;
  TCursorId fCursor = crDefault;
  std::optional<QFont> fFont;
  TClickHandler fOnClick;
  bool fLink = false;
  int fWidth = 50;
  double fProgressInPercent = -1;
  QPointer<QWidget> fControl;
  bool fAutoSize = false;
  bool fAutoWidth = false;
  int fMaxWidth = 10000;
  int fMinWidth = 0;
  int fIndent = 0;
};

class TQivStatusBar : public QWidget
{
  Q_OBJECT

public:
  static constexpr int cMaxPanels = 128;

  explicit TQivStatusBar(QWidget* pParent = nullptr);

  TQivStatusPanel* AddPanel();
  QList<TQivStatusPanel*> Panels() const { return fPanels; }
  TQivStatusPanel* Panel(int pIndex) const { return fPanels.value(pIndex); }

  QList<QIcon> Images() const { return fImages; }
  void SetImages(const QList<QIcon>& pImages);

  // The panel's rectangle; empty for panels beyond the first 128.
  QRect PanelRect(int pIndex) const;
  // The first panel whose rectangle holds the point; null when none.
  TQivStatusPanel* PanelAt(const QPoint& pPoint) const;
  // The panel under the mouse; null when none.
  TQivStatusPanel* MousePanel() const { return fMousePanel; }
  // Lays the panels out again (widths, rectangles, embedded widgets) and repaints.
  void UpdatePanels();

  // Draws a panel: the handler when set, the default drawing otherwise.
  std::function<void(QPainter& pPainter, TQivStatusPanel* pPanel, const QRect& pRect)> OnDrawPanel;
  void DrawPanelDefault(QPainter& pPainter, TQivStatusPanel* pPanel, const QRect& pRect) const;

  QSize sizeHint() const override;

Q_SIGNALS:
  // A click on the bar, before the clicked panel's handler.
  void Clicked();

protected:
  bool event(QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
  friend class TQivStatusPanel;
  void ComputeAutoWidths();
  void UpdateControlBounds(TQivStatusPanel* pPanel);
  void UpdateCursor();
  int AutoTextWidth(const TQivStatusPanel* pPanel) const;

  QList<TQivStatusPanel*> fPanels;
  QList<QRect> fRects;
  QList<QIcon> fImages;
  TQivStatusPanel* fMousePanel = nullptr;
  TQivStatusPanel* fPressedPanel = nullptr;
  bool fPressed = false;
};

// One clickable item of a vertical navigation list or of a row of tabs (TNavigationPanel):
// a caption, an optional check box at its left, an optional picture, an optional count
// badge at its right and, while work runs, a thin marquee bar at its bottom. Activating it
// shows the page or card it is bound to (FocusControl) and emits Clicked. A navigation area
// (TNavigationArea) stacks such items from top to bottom in a borderless scroll box with
// its scroll bar on the left and a gradient strip along its right edge, by which the user
// drags the area wider or narrower. Painted with the palette's roles. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

enum class TNavigationPanelMode : uint8_t { Button, Tab, LeftTab };

class TNavigationPanel : public QWidget
{
  Q_OBJECT

public:
  explicit TNavigationPanel(QWidget* pParent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& pCaption);
  bool Checked() const;
  // Sets the check box without a click: no activation.
  void SetChecked(bool pChecked);
  bool Selected() const { return fSelected; }
  void SetSelected(bool pSelected);
  bool Activated() const { return fActivated; }
  // False makes the panel inert and greys its caption (the hint says why).
  void SetActivated(bool pActivated);
  bool ShowCheckbox() const { return fShowCheckbox; }
  void SetShowCheckbox(bool pShow);
  bool ImageLeft() const { return fImageLeft; }
  void SetImageLeft(bool pImageLeft);
  bool AutoWidth() const { return fAutoWidth; }
  void SetAutoWidth(bool pAutoWidth);
  // The pictures, drawn at pImageSize; ImageIndex -1 shows none.
  void SetImageList(const QList<QIcon>& pImages, const QSize& pImageSize);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int pIndex);
  QString HighlightText() const { return fHighlightText; }
  void SetHighlightText(const QString& pText);
  QWidget* FocusControl() const { return fFocusControl; }
  void SetFocusControl(QWidget* pControl) { fFocusControl = pControl; }
  bool Editable() const { return fEditable; }
  void SetEditable(bool pEditable) { fEditable = pEditable; }
  TNavigationPanelMode Mode() const { return fMode; }
  void SetMode(TNavigationPanelMode pMode);
  TColor Color() const { return fColor; }
  void SetColor(TColor pColor);
  // The space kept to the right of the item in its list; a selected Button item gives it up
  // so that it reaches the edge.
  int MarginRight() const { return fMarginRight; }
  void SetMarginRight(int pMargin) { fMarginRight = pMargin; }
  bool Hot() const { return fHot; }

  // Asks for a new caption; true when the user confirmed it.
  bool EditCaption();
  // Shows the marquee bar (once) or removes it.
  void SetInProgress(bool pValue);
  bool InProgress() const { return fProgress != nullptr; }
  QCheckBox* Checkbox() const { return fCheckbox; }
  void Click() { ActivatePanel(); }
  // The width AutoWidth gives.
  int AutoWidthValue() const;

Q_SIGNALS:
  void Clicked(QObject* pSender);
  void CaptionEdited(QObject* pSender);
  void MouseDown(QObject* pSender, Qt::MouseButton pButton, Qt::KeyboardModifiers pModifiers, QPoint pAt);

protected:
  bool event(QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void ActivatePanel();
  void Arrange();
  void ApplyAutoWidth();
  void PlaceProgress();
  bool HasFocusHere() const;
  QColor AccentColor() const;
  QColor BackgroundColor() const;
  QColor LineColor() const;

  bool fSelected = false;
  QPointer<QWidget> fFocusControl;
  bool fEditable = false;
  bool fHot = false;
  int fImageIndex = 0;
  QList<QIcon> fImageList;
  QSize fImageSize;
  QProgressBar* fProgress = nullptr;
  QCheckBox* fCheckbox;
  QLabel* fLabel;
  QString fHighlightText;
  bool fShowCheckbox = true;
  bool fImageLeft = false;
  bool fAutoWidth = false;
  bool fActivated = true;
  TNavigationPanelMode fMode = TNavigationPanelMode::Button;
  int fMarginRight = 3;
  int fOldMarginRight = -1;
  TColor fColor = clWindow;
  int fShortcutId = 0;
};

class TNavigationArea : public TCompositedScrollBox
{
  Q_OBJECT

public:
  explicit TNavigationArea(QWidget* pParent = nullptr);

  void AddControl(QWidget* pControl);
  int GetControlIndex(QWidget* pControl) const;
  // Moves pControl to pIndex, or to the last place when pIndex lies beyond it.
  void SetControlIndex(QWidget* pControl, int pIndex);
  int Spacing() const;
  void SetSpacing(int pSpacing);
  // clNone switches the strip's gradient off.
  TColor GradientColor() const { return fGradientColor; }
  void SetGradientColor(TColor pColor);
  // clNone switches the strip's border line off.
  TColor RightBorderColor() const { return fRightBorderColor; }
  void SetRightBorderColor(TColor pColor);
  // The strip along the right edge, also the grip that resizes the area.
  QWidget* Grip() const { return fGrip; }

protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void PlaceGrip();

  QWidget* fContentPanel;
  QVBoxLayout* fContentLayout;
  QWidget* fGrip;
  TColor fGradientColor = clBtnFace;
  TColor fRightBorderColor = clActiveBorder;
  int fDragStartX = -1;
  int fDragStartWidth = 0;
};

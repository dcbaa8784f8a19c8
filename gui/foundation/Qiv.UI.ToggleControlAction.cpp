/*
 * Switches one control between shown and hidden and keeps its visibility and bounds registered as
 * settings. SetControl ends the old registration, swaps the control and registers the new one;
 * from then on the settings object reads and writes through the Control... properties. A toggle
 * runs through ExecuteTarget, which saves or reapplies the bounds, updates the splitter, close
 * button and checked state, and emits OnAfterToggle last. The stored bounds are in 96-dpi units
 * and stand in for the live geometry while the control is hidden. The control, splitter and close
 * button are held by QPointer, so each may be destroyed before the action.
 */
#include "gui/foundation/Qiv.UI.ToggleControlAction.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QToolButton>

namespace {

// RegisterProperties picks these by position, so the order ties each property to its key.
// UnregisterProperties walks the whole list, so a new entry needs a registration as well.
const QStringList cToggleControlSuffixes = {QStringLiteral("Visible"), QStringLiteral("Left"), QStringLiteral("Top"),
                                            QStringLiteral("Width"), QStringLiteral("Height")};

QSplitter* SplitterHolding(const QWidget* pControl)
{
  return pControl ? qobject_cast<QSplitter*>(pControl->parentWidget()) : nullptr;
}

} // namespace

TToggleControlAction::TToggleControlAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
  // QAction ignores setChecked unless it is checkable, and UpdateTarget relies on setChecked.
  setCheckable(true);
}

TToggleControlAction::~TToggleControlAction()
{
  if (fControl)
    fControl->removeEventFilter(this);
  // The change handler captures this, so it must be removed before the action is gone.
  UnregisterProperties();
}

// The identifier is built anew on every call, for registering and for unregistering. The object
// name must therefore stay the same while a control is registered, or the two would not match.
QString TToggleControlAction::SettingsIdentifier(const QString& pSuffix) const
{
  return QString::fromLatin1(metaObject()->className()) + QLatin1Char('.') + objectName() + QLatin1Char('.') + pSuffix;
}

// Converts pixels of the control's screen to 96-dpi units: at 120 dpi, 150 pixels become 150 * 96
// / 120 = 120 units, and Scaled turns 120 units back into 150 pixels. Without a control both leave
// the number as it is.
int TToggleControlAction::Unscaled(int pPixels) const
{
  const int lDpi = fControl ? fControl->logicalDpiY() : 96;
  return qRound(pPixels * 96.0 / lDpi);
}

int TToggleControlAction::Scaled(int pUnits) const
{
  const int lDpi = fControl ? fControl->logicalDpiY() : 96;
  return qRound(pUnits * lDpi / 96.0);
}

void TToggleControlAction::SetControl(QWidget* pControl)
{
  if (pControl == fControl)
    return;
  if (fControl)
    fControl->removeEventFilter(this);
  // Must come before fControl changes, because the registered properties read whichever control
  // fControl points to.
  UnregisterProperties();
  fControl = pControl;
  if (fControl)
    fControl->installEventFilter(this);
  RegisterProperties();
  if (fControl)
    Q_EMIT OnAfterToggle(this);
}

QWidget* TToggleControlAction::Splitter() const
{
  if (fSplitter)
    return fSplitter;
  QSplitter* lSplitter = SplitterHolding(fControl);
  if (!lSplitter)
    return nullptr;
  // The handle before the control, or after it for the first one.
  const int lIndex = lSplitter->indexOf(fControl);
  // QSplitter's handle i lies before widget i, and handle 0 is always hidden. A control at index 2
  // gets handle 2, one at index 0 gets handle 1; if it is the only widget, min(1, 0) leaves handle
  // 0.
  return lSplitter->handle(lIndex > 0 ? lIndex : std::min(1, lSplitter->count() - 1));
}

void TToggleControlAction::SetSplitter(QWidget* pSplitter)
{
  fSplitter = pSplitter;
  if (fControl && fSplitter && fSplitter->isHidden() != fControl->isHidden())
    fSplitter->setVisible(!fControl->isHidden());
}

void TToggleControlAction::SetShowCloseButton(bool pShow)
{
  if (fShowCloseButton == pShow)
    return;
  fShowCloseButton = pShow;
  UpdateCloseButton();
}

QToolButton* TToggleControlAction::CloseButton() const
{
  return fCloseButton;
}

void TToggleControlAction::SetCloseButtonIcon(const QIcon& pIcon)
{
  fCloseButtonIcon = pIcon;
  if (fCloseButton)
    fCloseButton->setIcon(pIcon.isNull() ? fCloseButton->style()->standardIcon(QStyle::SP_TitleBarCloseButton) : pIcon);
}

void TToggleControlAction::SetChecked(bool pChecked)
{
  setChecked(pChecked);
  // Execute runs only on a mismatch: with the control visible and pChecked false, false != true,
  // so it is toggled. When both agree already, nothing is toggled and no signal is sent from here.
  if (fControl && pChecked != !fControl->isHidden())
    Execute();
}

bool TToggleControlAction::ControlVisible() const
{
  // isHidden tells the control's own state. isVisible would also be false while the window is not
  // yet shown, and that would be taken for the user's choice.
  return fControl && !fControl->isHidden();
}

void TToggleControlAction::SetControlVisible(bool pVisible)
{
  if (fControl)
    fControl->setVisible(pVisible);
  UpdateSplitter();
}

// A layout on the parent is not enough: the control must be an item of it. A control that merely
// floats over a laid-out parent keeps its own left and top.
bool TToggleControlAction::PlacedByContainer() const
{
  QWidget* lParent = fControl ? fControl->parentWidget() : nullptr;
  return lParent && (SplitterHolding(fControl) || (lParent->layout() && lParent->layout()->indexOf(fControl) >= 0));
}

int TToggleControlAction::ControlLeft() const
{
  // Only live pixels need converting; fControlLeft is in 96-dpi units already.
  return fControl && !fControl->isHidden() ? Unscaled(fControl->x()) : fControlLeft;
}

int TToggleControlAction::ControlTop() const
{
  return fControl && !fControl->isHidden() ? Unscaled(fControl->y()) : fControlTop;
}

int TToggleControlAction::ControlWidth() const
{
  return fControl && !fControl->isHidden() ? Unscaled(fControl->width()) : fControlWidth;
}

int TToggleControlAction::ControlHeight() const
{
  return fControl && !fControl->isHidden() ? Unscaled(fControl->height()) : fControlHeight;
}

void TToggleControlAction::SetControlLeft(int pLeft)
{
  // The value is kept even if the container decides the position. The move changes one axis only,
  // since left and top arrive as separate property writes.
  fControlLeft = pLeft;
  if (fControl && !PlacedByContainer())
    fControl->move(Scaled(pLeft), fControl->y());
}

void TToggleControlAction::SetControlTop(int pTop)
{
  fControlTop = pTop;
  if (fControl && !PlacedByContainer())
    fControl->move(fControl->x(), Scaled(pTop));
}

void TToggleControlAction::SetControlWidth(int pWidth)
{
  fControlWidth = pWidth;
  if (!fControl)
    return;
  // Only the size along the splitter's direction is a share; the other one takes the plain resize
  // below.
  if (QSplitter* lSplitter = SplitterHolding(fControl); lSplitter && lSplitter->orientation() == Qt::Horizontal)
    ApplySplitterShare();
  else
    fControl->resize(Scaled(pWidth), fControl->height());
}

void TToggleControlAction::SetControlHeight(int pHeight)
{
  fControlHeight = pHeight;
  if (!fControl)
    return;
  if (QSplitter* lSplitter = SplitterHolding(fControl); lSplitter && lSplitter->orientation() == Qt::Vertical)
    ApplySplitterShare();
  else
    fControl->resize(fControl->width(), Scaled(pHeight));
}

// Precondition: a QSplitter holds the control, since the pointer is used unchecked; callers test
// this first.
void TToggleControlAction::ApplySplitterShare()
{
  QSplitter* lSplitter = SplitterHolding(fControl);
  const int lIndex = lSplitter->indexOf(fControl);
  QList<int> lSizes = lSplitter->sizes();
  if (lIndex < 0 || lIndex >= lSizes.size())
    return;
  const int lWanted = Scaled(lSplitter->orientation() == Qt::Horizontal ? fControlWidth : fControlHeight);
  int lTotal = 0;
  for (int lSize : lSizes)
    lTotal += lSize;
  // The control's share; the others give up what it gains, in proportion.
  const int lOthers = lTotal - lSizes[lIndex];
  const int lRest = std::max(0, lTotal - lWanted);
  // Sizes 200, 300, 500 with 400 wanted for the first: the others hold 800 and may keep 600, so
  // they become 300 * 600 / 800 = 225 and 375. If the others hold nothing, each is given the whole
  // rest and setSizes evens out the sum.
  for (int i = 0; i < lSizes.size(); ++i)
    lSizes[i] = i == lIndex ? lWanted : (lOthers > 0 ? lSizes[i] * lRest / lOthers : lRest);
  lSplitter->setSizes(lSizes);
}

// Needs a control. ExecuteTarget calls it before hiding, since afterwards the bounds getters
// answer from these fields.
void TToggleControlAction::RememberBounds()
{
  fControlLeft = Unscaled(fControl->x());
  fControlTop = Unscaled(fControl->y());
  fControlWidth = Unscaled(fControl->width());
  fControlHeight = Unscaled(fControl->height());
}

void TToggleControlAction::ApplyBounds()
{
  if (!PlacedByContainer()) {
    fControl->setGeometry(Scaled(fControlLeft), Scaled(fControlTop), Scaled(fControlWidth), Scaled(fControlHeight));
    return;
  }
  // In a plain layout nothing is applied, as the layout sets the geometry itself.
  if (SplitterHolding(fControl))
    ApplySplitterShare();
}

void TToggleControlAction::RegisterProperties()
{
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  if (!lSettings || !fControl)
    return;
  lSettings->RegisterProperty(this, QStringLiteral("ControlVisible"), SettingsIdentifier(cToggleControlSuffixes[0]));
  // Comes after the visibility, whose restoring may hide the control, and before the bounds are
  // registered: the getters of a hidden control return these fields, which must hold its real
  // bounds by then. Any later, it would overwrite restored values.
  RememberBounds();
  lSettings->RegisterProperty(this, QStringLiteral("ControlLeft"), SettingsIdentifier(cToggleControlSuffixes[1]));
  lSettings->RegisterProperty(this, QStringLiteral("ControlTop"), SettingsIdentifier(cToggleControlSuffixes[2]));
  lSettings->RegisterProperty(this, QStringLiteral("ControlWidth"), SettingsIdentifier(cToggleControlSuffixes[3]));
  lSettings->RegisterProperty(this, QStringLiteral("ControlHeight"), SettingsIdentifier(cToggleControlSuffixes[4]));
  fOptionsChangedCookie = lSettings->OnChange().Add([this](TObject*, TUpdateLevel) {
    // Widgets may only be touched on their own thread, so a change reported elsewhere is queued to
    // the action's thread. With this as the context, a call still queued is dropped when the
    // action is destroyed.
    const Qt::ConnectionType lType = QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection;
    QMetaObject::invokeMethod(
        this,
        [this] {
          UpdateSplitter();
          UpdateCloseButton();
        },
        lType);
  });
  fRegistered = true;
  UpdateSplitter();
  UpdateCloseButton();
  Update();
}

void TToggleControlAction::UnregisterProperties()
{
  if (!fRegistered)
    return;
  fRegistered = false;
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  // The settings object may already be gone, and then there is nothing left to unregister from.
  if (!lSettings)
    return;
  lSettings->OnChange().Remove(fOptionsChangedCookie);
  for (const QString& lSuffix : cToggleControlSuffixes)
    lSettings->UnregisterProperty(this, SettingsIdentifier(lSuffix), false);
}

void TToggleControlAction::ExecuteTarget()
{
  if (!fControl)
    return;
  if (!fControl->isHidden()) {
    RememberBounds();
    fControl->hide();
  } else {
    fControl->show();
    // Applied after show, because a hidden widget takes up no room in a QSplitter and its share
    // would not count.
    ApplyBounds();
  }
  UpdateSplitter();
  if (fCloseButton)
    fCloseButton->setVisible(!fControl->isHidden());
  Update();
  // Sent last, so listeners find the control, splitter, close button and checked state already in
  // line.
  Q_EMIT OnAfterToggle(this);
}

void TToggleControlAction::UpdateTarget()
{
  setChecked(fControl && !fControl->isHidden());
}

void TToggleControlAction::UpdateSplitter()
{
  QWidget* lSplitter = Splitter();
  // A QSplitter shows and hides its handles along with its widgets. Only a separate splitter
  // widget has to be switched here.
  if (fControl && lSplitter && !SplitterHolding(fControl))
    lSplitter->setVisible(!fControl->isHidden());
}

void TToggleControlAction::UpdateCloseButton()
{
  // The button is rebuilt each time, so it picks up the current control, tool tip, text and scale.
  // Deleting it clears the QPointer; if it died with its former parent, the pointer is null and
  // delete does nothing.
  delete fCloseButton;
  if (!fShowCloseButton || !fControl)
    return;
  auto* lButton = new QToolButton(fControl);
  lButton->setObjectName(QStringLiteral("ToggleControlCloseButton"));
  lButton->setAutoRaise(true);
  lButton->setFixedSize(Scaled(cCloseButtonSize), Scaled(cCloseButtonSize));
  lButton->setIconSize(lButton->size());
  lButton->setToolTip(toolTip());
  lButton->setAccessibleName(text().isEmpty() ? ResStr("Close") : text());
  // Set before the next calls, since SetCloseButtonIcon and PlaceCloseButton reach the button
  // through this field.
  fCloseButton = lButton;
  SetCloseButtonIcon(fCloseButtonIcon);
  connect(lButton, &QToolButton::clicked, this, [this] { ExecuteTarget(); });
  PlaceCloseButton();
  lButton->setVisible(!fControl->isHidden());
  lButton->raise();
}

void TToggleControlAction::PlaceCloseButton()
{
  if (!fCloseButton || !fControl)
    return;
  // At the right edge, left of a vertical scroll bar that is shown there.
  int lLeft = fControl->width() - fCloseButton->width() - Scaled(cCloseButtonMargin);
  if (const auto* lScrollArea = qobject_cast<const QAbstractScrollArea*>(fControl.data());
      lScrollArea && lScrollArea->verticalScrollBar()->isVisible())
    lLeft -= lScrollArea->verticalScrollBar()->width();
  // In a control 300 pixels wide at 96 dpi the button goes to 300 - 12 - 6 = 282, or to 265 beside
  // a scroll bar 17 pixels wide.
  fCloseButton->move(lLeft, Scaled(cCloseButtonMargin));
}

bool TToggleControlAction::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // A widget already has its new size when its Resize event arrives, so the button can be placed
  // from width() here. The event is still passed on.
  if (pWatched == fControl && (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::LayoutRequest))
    PlaceCloseButton();
  return TQivCustomAction::eventFilter(pWatched, pEvent);
}

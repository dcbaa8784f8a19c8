/*
 * Places windows when they are shown and keeps their placement between uses. A show that the
 * program asked for runs PlaceOnMonitor: it restores a stored placement or centres the window,
 * then fits it into a screen. An accepted close saves the placement again. Both directions go
 * through TWindowPlacement, kept as separate entries in the global options or, when there is no
 * options instance, as one binary registry value. The functions on plain QWidget pointers serve
 * windows that are no TQIVForm as well.
 */
#include "gui/foundation/Qiv.UI.Form.h"

#include "core/system/Qiv.Registry.h"
#include "gui/foundation/Qiv.UI.Form.Assistant.h"
#include "gui/foundation/Qiv.UI.Form.Help.h"
#include "gui/foundation/Qiv.UI.SplashScreen.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

// The record's eleven integers in their order: length, flags, showCmd, ptMinPosition (X, Y),
// ptMaxPosition (X, Y), rcNormalPosition (Left, Top, Right, Bottom).
using TPlacementFields = std::array<int32_t, 11>;

TPlacementFields PlacementFieldsOf(const TWindowPlacement& pPlacement)
{
  const QRect& lNormal = pPlacement.NormalPosition;
  // The record's right and bottom lie one past the last pixel, while QRect's are inclusive: a
  // window at left 100 with width 800 has right() 899 and is stored as 900. FromBytes takes the 1
  // off again.
  return {pPlacement.Length,
          pPlacement.Flags,
          pPlacement.ShowCmd,
          pPlacement.MinPosition.x(),
          pPlacement.MinPosition.y(),
          pPlacement.MaxPosition.x(),
          pPlacement.MaxPosition.y(),
          lNormal.left(),
          lNormal.top(),
          lNormal.right() + 1,
          lNormal.bottom() + 1};
}

// The identifier of one of the six settings entries of a window.
QString PlacementEntry(const QString& pSettingsName, const char* pField)
{
  // No separator is added after the name: "Main" gives "MainWindowPlacement.length".
  return pSettingsName + QStringLiteral("WindowPlacement.") + QLatin1String(pField);
}

QString PlacementRegistryValue(const QString& pSettingsName)
{
  return pSettingsName + QStringLiteral("WindowPlacement");
}

QPointer<QWidget>& MainFormPointer()
{
  // The QPointer turns null when the main form is destroyed, so MainForm() never returns a
  // dangling pointer.
  static QPointer<QWidget> sMainForm;
  return sMainForm;
}

// The distance between two rectangles that do not overlap (0 when they touch or overlap).
int64_t RectDistanceSquared(const QRect& pA, const QRect& pB)
{
  // Coordinates are widened before they are subtracted and squared: a gap of 50000 squared is
  // already too large for 32 bits. The root is not taken, since distances are only compared.
  const int64_t lDx = std::max<int64_t>({0, int64_t(pB.left()) - pA.right(), int64_t(pA.left()) - pB.right()});
  const int64_t lDy = std::max<int64_t>({0, int64_t(pB.top()) - pA.bottom(), int64_t(pA.top()) - pB.bottom()});
  return lDx * lDx + lDy * lDy;
}

// The placement stored for pForm, laid over pCurrent: from the settings when their length
// entry exists, else from the registry when its value holds at least one byte.
std::optional<TWindowPlacement> StoredWindowPlacement(const QString& pName, const TWindowPlacement& pCurrent)
{
  if (TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance()) {
    // The length entry decides whether a placement exists. Without it the registry is not
    // consulted either, since an options instance rules that source out.
    if (lSettings->ReadInteger(PlacementEntry(pName, "length"), -1) == -1)
      return std::nullopt;
    TWindowPlacement lStored;
    // Any other entry that is missing takes its value from the window's current placement.
    lStored.Length = lSettings->ReadInteger(PlacementEntry(pName, "length"), pCurrent.Length);
    lStored.Flags = lSettings->ReadInteger(PlacementEntry(pName, "flags"), pCurrent.Flags);
    lStored.ShowCmd = lSettings->ReadInteger(PlacementEntry(pName, "showCmd"), pCurrent.ShowCmd);
    lStored.MinPosition = lSettings->ReadPoint(PlacementEntry(pName, "ptMinPosition"), pCurrent.MinPosition);
    lStored.MaxPosition = lSettings->ReadPoint(PlacementEntry(pName, "ptMaxPosition"), pCurrent.MaxPosition);
    lStored.NormalPosition = lSettings->ReadRect(PlacementEntry(pName, "rcNormalPosition"), pCurrent.NormalPosition);
    return lStored;
  }
  try {
    TRegistry lRegistry(KEY_READ);
    if (!lRegistry.OpenKeyReadOnly(TQivGlobalOptions::DefaultRegPath()))
      return std::nullopt;
    QByteArray lBytes;
    // A value shorter than the full record is still accepted; FromBytes fills the rest from
    // pCurrent.
    if (!lRegistry.ValueExists(PlacementRegistryValue(pName)) ||
        lRegistry.ReadBinaryData(PlacementRegistryValue(pName), lBytes) < 1)
      return std::nullopt;
    return TWindowPlacement::FromBytes(lBytes, pCurrent);
  } catch (const ERegistryException&) {
    // A value of another type is no placement of ours.
    return std::nullopt;
  }
}

} // namespace

// --- TWindowPlacement ------------------------------------------------------------------------------

QByteArray TWindowPlacement::ToBytes() const
{
  // The eleven fields take 44 bytes, so cLength must not be smaller. Field i starts at byte 4 * i,
  // which puts showCmd, at index 2, at byte 8.
  QByteArray lBytes(cLength, '\0');
  const TPlacementFields lFields = PlacementFieldsOf(*this);
  for (size_t i = 0; i < lFields.size(); ++i)
    qToLittleEndian<int32_t>(lFields[i], lBytes.data() + 4 * i);
  return lBytes;
}

TWindowPlacement TWindowPlacement::FromBytes(const QByteArray& pBytes, const TWindowPlacement& pDefault)
{
  // Stored bytes are laid over the default's: an 8-byte value replaces length and flags and leaves
  // the other nine fields as in pDefault. Bytes beyond the record are dropped.
  QByteArray lBytes = pDefault.ToBytes();
  std::memcpy(lBytes.data(), pBytes.constData(), std::min<size_t>(pBytes.size(), lBytes.size()));
  TPlacementFields lFields{};
  for (size_t i = 0; i < lFields.size(); ++i)
    lFields[i] = qFromLittleEndian<int32_t>(lBytes.constData() + 4 * i);
  TWindowPlacement lResult;
  lResult.Length = lFields[0];
  lResult.Flags = lFields[1];
  lResult.ShowCmd = lFields[2];
  lResult.MinPosition = QPoint(lFields[3], lFields[4]);
  lResult.MaxPosition = QPoint(lFields[5], lFields[6]);
  lResult.NormalPosition = QRect(QPoint(lFields[7], lFields[8]), QPoint(lFields[9] - 1, lFields[10] - 1));
  return lResult;
}

// --- TQIVForm --------------------------------------------------------------------------------------

TQIVForm::TQIVForm(QWidget* pParent, Qt::WindowFlags pFlags)
    : QWidget(pParent, pFlags)
    , fFormAssistant(new TFormAssistant(this))
{
}

bool TQIVForm::CloseQuery()
{
  return fFormAssistant->CloseQuery([this] { return DoCloseQuery(); });
}

void TQIVForm::OpenConfigFile()
{
  TFormAssistant::OpenGlobalOptionsFile();
}

void TQIVForm::ShowHelp(QObject* pSender)
{
  ShowContextHelp(this, pSender);
}

QString TQIVForm::GetSettingsName() const
{
  // Windows with the same object name share one stored placement, and the name has to be set
  // before the first show for the stored one to be found.
  return objectName();
}

QWidget* TQIVForm::MainForm()
{
  return MainFormPointer().data();
}

void TQIVForm::SetMainForm(QWidget* pForm)
{
  MainFormPointer() = pForm;
}

void TQIVForm::PlaceOnMonitor()
{
  QScreen* lTarget = nullptr;
  // For the main form itself, or without one, the target stays null and the nearest screen is used
  // later.
  if (fDefaultMonitor == dmPrimary && QGuiApplication::primaryScreen())
    lTarget = QGuiApplication::primaryScreen();
  else if (QWidget* lMain = MainForm(); lMain && lMain != this)
    lTarget = lMain->screen();
  // RestoreWindowPlacement refuses a TQIVForm whose position is not poDesigned, so restoring and
  // the centring below exclude each other.
  if (fPreserveFormSettings)
    RestoreWindowPlacement(this);
  if (fPosition != poDesigned) {
    QWidget* lMain = MainForm();
    QScreen* lScreen = lTarget ? lTarget : ScreenNearestTo(geometry());
    // Centring over the main form needs it to be another window and visible; otherwise the
    // screen's available area is used.
    const QRect lArea = fPosition == poMainFormCenter && lMain && lMain != this && lMain->isVisible()
                            ? lMain->geometry()
                            : (lScreen ? lScreen->availableGeometry() : QRect());
    if (lArea.isValid()) {
      QRect lBounds = geometry();
      lBounds.moveCenter(lArea.center());
      setGeometry(lBounds);
    }
  }
  // Comes last, so that it sees the final geometry. With a target screen, a placement restored on
  // another screen is pulled onto the target.
  FitIntoMonitor(this, lTarget);
}

void TQIVForm::showEvent(QShowEvent* pEvent)
{
  // A spontaneous show is the window system's (a window coming back from minimised): the
  // window is where the user left it.
  if (!pEvent->spontaneous())
    PlaceOnMonitor();
  QWidget::showEvent(pEvent);
  // The splash window never covers a modal window, and leaves soon after any other.
  TSplashScreen::Hide(isModal() ? 0 : cSplashCloseDelay);
}

void TQIVForm::closeEvent(QCloseEvent* pEvent)
{
  // A refusal keeps the window open and stores nothing. Derived classes read the outcome from
  // isAccepted() after calling this.
  if (!CloseQuery()) {
    pEvent->ignore();
    return;
  }
  QWidget::closeEvent(pEvent);
  if (pEvent->isAccepted() && fPreserveFormSettings)
    SaveWindowPlacement(this);
}

// --- TQivFormRefCounted ----------------------------------------------------------------------------

void TQivFormRefCounted::Release() noexcept
{
  // The object deletes itself, so it must have been created with new, and the caller must not
  // touch it after giving up its reference.
  if (fRefCount.Decrement())
    delete this;
}

// --- Placement of any window -----------------------------------------------------------------------

QString GetFormSettingsName(const QWidget* pForm)
{
  if (const auto* lForm = qobject_cast<const TQIVForm*>(pForm))
    return lForm->GetSettingsName();
  return pForm->objectName();
}

bool FormKeepsPlacement(const QWidget* pForm)
{
  // Child widgets and frameless windows are left out here, and the type test below leaves out
  // dialogs, whose type is Qt::Dialog.
  if (!pForm->isWindow() || pForm->windowFlags().testFlag(Qt::FramelessWindowHint))
    return false;
  const Qt::WindowType lType = pForm->windowType();
  return lType == Qt::Window || lType == Qt::Tool;
}

bool WindowSystemKeepsPositions()
{
  // The prefix also covers variants such as "wayland-egl". Wayland does not let a client read or
  // set the position of its top-level windows.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

TWindowPlacement CurrentWindowPlacement(const QWidget* pForm)
{
  TWindowPlacement lPlacement;
  const Qt::WindowStates lState = pForm->windowState();
  // A minimised window comes back normal, also when it was maximised before.
  lPlacement.ShowCmd = lState.testFlag(Qt::WindowMaximized) && !lState.testFlag(Qt::WindowMinimized)
                           ? TWindowPlacement::cShowMaximized
                           : TWindowPlacement::cShowNormal;
  // normalGeometry() is the size and place a maximised window returns to; saving geometry()
  // instead would store the maximised size as the normal one. It can be empty, and then the
  // current geometry is used.
  const QRect lNormal = pForm->normalGeometry();
  lPlacement.NormalPosition = lNormal.isValid() && !lNormal.isEmpty() ? lNormal : pForm->geometry();
  return lPlacement;
}

void ApplyWindowPlacement(QWidget* pForm, const TWindowPlacement& pPlacement, bool pWithPosition)
{
  const QRect& lNormal = pPlacement.NormalPosition;
  const bool lMaximized = pPlacement.ShowCmd == TWindowPlacement::cShowMaximized;
  // The order matters: leave the maximised state, set the normal geometry, then maximise if asked.
  // The window thus has its stored normal bounds to return to when the user restores it.
  if (pForm->windowState().testFlag(Qt::WindowMaximized) && !lMaximized)
    pForm->setWindowState(pForm->windowState() & ~Qt::WindowMaximized);
  // An empty stored rectangle leaves size and position as they are; the maximised state is still
  // applied.
  if (lNormal.width() > 0 && lNormal.height() > 0) {
    if (pWithPosition)
      pForm->setGeometry(lNormal);
    else
      pForm->resize(lNormal.size());
  }
  if (lMaximized)
    pForm->setWindowState((pForm->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

bool SaveWindowPlacement(QWidget* pForm)
{
  if (!FormKeepsPlacement(pForm))
    return false;
  TWindowPlacement lPlacement = CurrentWindowPlacement(pForm);
  const QString lName = GetFormSettingsName(pForm);
  if (TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance()) {
    // Saving that is switched off counts as success, although nothing is written.
    if (!TQivGlobalOptions::CheckIfOptionsShouldBySaved())
      return true;
    if (!WindowSystemKeepsPositions()) {
      // The window system does not tell where the window is: the position stored before stays.
      const QRect lStored = lSettings->ReadRect(PlacementEntry(lName, "rcNormalPosition"), lPlacement.NormalPosition);
      // Only the corner is replaced. Stored at (300, 200) with 800 x 600 and now 1000 x 700, the
      // window is saved at (300, 200) with 1000 x 700. With nothing stored the rectangle does not
      // change.
      lPlacement.NormalPosition.moveTopLeft(lStored.topLeft());
    }
    lSettings->WriteInteger(PlacementEntry(lName, "length"), lPlacement.Length);
    lSettings->WriteInteger(PlacementEntry(lName, "flags"), lPlacement.Flags);
    lSettings->WriteInteger(PlacementEntry(lName, "showCmd"), lPlacement.ShowCmd);
    lSettings->WritePoint(PlacementEntry(lName, "ptMinPosition"), lPlacement.MinPosition);
    lSettings->WritePoint(PlacementEntry(lName, "ptMaxPosition"), lPlacement.MaxPosition);
    lSettings->WriteRect(PlacementEntry(lName, "rcNormalPosition"), lPlacement.NormalPosition);
    return true;
  }
  try {
    TRegistry lRegistry;
    if (!lRegistry.OpenKey(TQivGlobalOptions::DefaultRegPath(), true))
      return false;
    lRegistry.WriteBinaryData(PlacementRegistryValue(lName), lPlacement.ToBytes());
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool RestoreWindowPlacement(QWidget* pForm)
{
  if (!FormKeepsPlacement(pForm))
    return false;
  // Forms with another position setting are centred by PlaceOnMonitor, which a stored position
  // would contradict.
  if (const auto* lForm = qobject_cast<const TQIVForm*>(pForm); lForm && lForm->Position() != poDesigned)
    return false;
  const std::optional<TWindowPlacement> lStored =
      StoredWindowPlacement(GetFormSettingsName(pForm), CurrentWindowPlacement(pForm));
  if (!lStored)
    return false;
  // Where the window system keeps positions to itself, only the size and the maximised state are
  // restored.
  ApplyWindowPlacement(pForm, *lStored, WindowSystemKeepsPositions());
  return true;
}

QScreen* ScreenNearestTo(const QRect& pRect)
{
  QScreen* lBest = nullptr;
  int64_t lBestOverlap = 0;
  int64_t lBestDistance = std::numeric_limits<int64_t>::max();
  for (QScreen* lScreen : QGuiApplication::screens()) {
    const QRect lGeometry = lScreen->geometry();
    const QRect lOverlap = lGeometry.intersected(pRect);
    const int64_t lArea = lOverlap.isValid() ? int64_t(lOverlap.width()) * lOverlap.height() : 0;
    const int64_t lDistance = RectDistanceSquared(lGeometry, pRect);
    // The largest overlap wins, and on a tie the earlier screen stays. Distance counts only while
    // no screen has overlapped: overlaps of 10000 and 30000 pixels pick the second, while a window
    // outside all screens goes to the closest one.
    if (lArea > lBestOverlap || (lBestOverlap == 0 && lArea == 0 && lDistance < lBestDistance)) {
      lBest = lScreen;
      lBestOverlap = lArea;
      lBestDistance = lDistance;
    }
  }
  // Still null when there is no screen at all; both callers here test for that.
  return lBest ? lBest : QGuiApplication::primaryScreen();
}

void FitIntoMonitor(QWidget* pForm, QScreen* pTarget)
{
  if (pForm->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
    return;
  // The frame counts where the window system has told it (once the window exists).
  const QMargins lFrame = pForm->windowHandle() ? pForm->windowHandle()->frameMargins() : QMargins();
  const QRect lClient = pForm->geometry();
  // Fitting the outer bounds keeps the title bar and borders on the screen too, not just the
  // client area.
  const QRect lBounds = lClient.marginsAdded(lFrame);
  QScreen* lScreen = pTarget ? pTarget : ScreenNearestTo(lBounds);
  if (!lScreen)
    return;
  const QRect lArea = lScreen->availableGeometry();
  // QRect's right and bottom are inclusive: the window ends at left + width.
  int lLeft = lBounds.left();
  // The far edge is corrected before the near one, so a window that is too large starts at the
  // area's left. In an area from 0 to 1920, a window 800 wide at 1500 moves to 1120; one 2500 wide
  // first gets -580, then 0, and is cut to 1920.
  if (lLeft + lBounds.width() > lArea.left() + lArea.width())
    lLeft = lArea.left() + lArea.width() - lBounds.width();
  if (lLeft < lArea.left())
    lLeft = lArea.left();
  const int lWidth = std::min(lBounds.width(), lArea.width());
  int lTop = lBounds.top();
  if (lTop + lBounds.height() > lArea.top() + lArea.height())
    lTop = lArea.top() + lArea.height() - lBounds.height();
  // The top wins over the bottom in the same way, which keeps the title bar of a window that is
  // too tall within the area.
  if (lTop < lArea.top())
    lTop = lArea.top();
  const int lHeight = std::min(lBounds.height(), lArea.height());
  // setGeometry() takes the client area, so the frame added above comes off again.
  const QRect lFitted = QRect(lLeft, lTop, lWidth, lHeight).marginsRemoved(lFrame);
  if (lFitted != lClient)
    pForm->setGeometry(lFitted);
}

/*
 * Runs the progress window of a long operation that may work on another thread. The operation
 * calls Show, StepIt and Close on a TWinProgressDialog, which records counts and texts; a
 * TProgressDialogDriver living on the main thread carries calls over there and, by its timers,
 * opens the TProgressDialogWindow and pushes the recorded content into it. A cancel travels back
 * from the window through the driver to UserCancelled, which sets the flag. Counters and flags are
 * atomic, fMemberLock guards the texts and the changed mark, and fLinkLock guards the link from
 * driver to dialog.
 */
#include "gui/foundation/Qiv.UI.WinProgressDialog.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "gui/foundation/Qiv.UI.TaskbarProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// How often the window's content is pushed, and how often a step on the main thread lets
// the windows repaint.
constexpr int cContentPushInterval = 200;
constexpr uint64_t cProcessMessagesInterval = 500;
// The window comes up this far right of and below its owner's top-left corner.
constexpr int cOwnerOffset = 20;

bool CallerIsMainThread()
{
  // Without an application object the answer is false, so OnMainThread queues its call instead of
  // running it in place.
  const QCoreApplication* lApplication = QCoreApplication::instance();
  return lApplication && QThread::currentThread() == lApplication->thread();
}

QString WholeNumber(int64_t pValue)
{
  return FormatFloatWithSeparators(static_cast<double>(pValue), 0);
}

} // namespace

// --- TCompactPathLabel ---

TCompactPathLabel::TCompactPathLabel(QWidget* pParent)
    : QLabel(pParent)
{
  // Plain text keeps a path that looks like markup from being rendered as such. The ignored width
  // lets the layout make the label narrower than its text, which a long path would otherwise
  // prevent.
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TCompactPathLabel::SetFullText(const QString& pText)
{
  if (pText == fFullText)
    return;
  fFullText = pText;
  setAccessibleName(pText.trimmed());
  Compact();
}

QSize TCompactPathLabel::minimumSizeHint() const
{
  return QSize(0, QLabel::minimumSizeHint().height());
}

void TCompactPathLabel::resizeEvent(QResizeEvent* pEvent)
{
  QLabel::resizeEvent(pEvent);
  Compact();
}

void TCompactPathLabel::Compact()
{
  // The shortened text is always made from fFullText, not from the text on display, so a label
  // that grows wider gets its hidden middle part back.
  setText(fontMetrics().elidedText(fFullText, Qt::ElideMiddle, qMax(0, contentsRect().width())));
}

// --- TProgressDialogWindow ---

TProgressDialogWindow::TProgressDialogWindow(QWidget* pParent)
    : QDialog(pParent)
    , fLine1(new TCompactPathLabel(this))
    , fLine2(new TCompactPathLabel(this))
    , fFooter(new TCompactPathLabel(this))
    , fBar(new QProgressBar(this))
    , fCancel(new QPushButton(ResStr("Cancel"), this))
{
  setObjectName(QStringLiteral("ProgressDialog"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  fLine1->setObjectName(QStringLiteral("ProgressLine1"));
  fLine2->setObjectName(QStringLiteral("ProgressLine2"));
  fFooter->setObjectName(QStringLiteral("ProgressFooter"));
  fBar->setObjectName(QStringLiteral("ProgressBar"));
  fBar->setAccessibleName(ResStr("Progress"));
  fBar->setTextVisible(false);
  fCancel->setObjectName(QStringLiteral("ProgressCancel"));
  fCancel->setAccessibleName(ResStr("Cancel"));
  // Keeps Enter from pressing Cancel by accident; a push button in a dialog is auto-default
  // otherwise.
  fCancel->setAutoDefault(false);

  auto* lLayout = new QVBoxLayout(this);
  lLayout->addWidget(fLine1);
  lLayout->addWidget(fLine2);
  lLayout->addWidget(fBar);
  lLayout->addWidget(fFooter);
  auto* lButtons = new QDialogButtonBox(this);
  lButtons->addButton(fCancel, QDialogButtonBox::RejectRole);
  lLayout->addWidget(lButtons);
  connect(fCancel, &QPushButton::clicked, this, &TProgressDialogWindow::RequestCancel);
  resize(440, sizeHint().height());
}

void TProgressDialogWindow::SetContent(const QString& pTitle, const QString& pLine1, const QString& pLine2,
                                       const QString& pFooter, int pPosition, int pMax, bool pMarquee)
{
  setWindowTitle(pTitle);
  fLine1->SetFullText(pLine1);
  // Once a cancel was requested, later pushes still bring the operation's own second line. The
  // cancel message wins over it, so it stays visible until the window goes.
  fLine2->SetFullText(fCancelRequested && !fCancelMessage.isEmpty() ? fCancelMessage : pLine2);
  fFooter->SetFullText(pFooter);
  if (pMarquee) {
    // A range of 0 to 0 is what makes QProgressBar show its busy animation.
    fBar->setRange(0, 0);
  } else {
    // A maximum of 0 would turn the bar into the busy animation, so the range is at least 0 to 1.
    // With pMax 0 and pPosition 5 the range becomes 0 to 1 and the value 1.
    const int lMax = qMax(pMax, 1);
    fBar->setRange(0, lMax);
    fBar->setValue(qBound(0, pPosition, lMax));
  }
  Q_EMIT ContentShown();
}

QString TProgressDialogWindow::Line1() const
{
  return fLine1->FullText();
}

QString TProgressDialogWindow::Line2() const
{
  return fLine2->FullText();
}

QString TProgressDialogWindow::Footer() const
{
  return fFooter->FullText();
}

void TProgressDialogWindow::reject()
{
  // QDialog's own reject would hide the window on Esc while the operation still runs; here Esc
  // just asks for the cancel.
  RequestCancel();
}

void TProgressDialogWindow::closeEvent(QCloseEvent* pEvent)
{
  // Only the operation closes the window; the close box asks it to stop.
  pEvent->ignore();
  RequestCancel();
}

void TProgressDialogWindow::RequestCancel()
{
  // The request is made once per window: the button, Esc and the close box may all come here, and
  // later ones change nothing.
  if (fCancelRequested)
    return;
  fCancelRequested = true;
  fCancel->setEnabled(false);
  // Shown at once instead of with the next content push, so the user sees that the request
  // arrived.
  if (!fCancelMessage.isEmpty())
    fLine2->SetFullText(fCancelMessage);
  Q_EMIT CancelRequested();
}

// --- TProgressDialogDriver ---

TProgressDialogDriver::TProgressDialogDriver()
    : DelayTimer(new QTimer(this))
    , ContentTimer(new QTimer(this))
{
  // The timers are children of the driver, so moveToThread below takes them along to the main
  // thread. Their timeouts then run there even when the dialog was created on a worker thread.
  DelayTimer->setSingleShot(true);
  ContentTimer->setInterval(cContentPushInterval);
  if (const QCoreApplication* lApplication = QCoreApplication::instance();
      lApplication && thread() != lApplication->thread())
    moveToThread(lApplication->thread());
  connect(DelayTimer, &QTimer::timeout, this,
          [this] { WithDialog([](TWinProgressDialog& pDialog) { pDialog.TryExecute(); }); });
  connect(ContentTimer, &QTimer::timeout, this, [this] {
    WithDialog([](TWinProgressDialog& pDialog) {
      pDialog.TryExecute();
      pDialog.UpdateDialogContent();
    });
  });
}

void TProgressDialogDriver::OnMainThread(std::function<void(TWinProgressDialog&)> pCall)
{
  // On the main thread the call runs before this returns. From another thread it is queued and the
  // caller does not wait, so pCall must check again whether its conditions still hold when it
  // finally runs.
  if (CallerIsMainThread())
    WithDialog(pCall);
  else
    QMetaObject::invokeMethod(
        this, [this, lCall = std::move(pCall)] { WithDialog(lCall); }, Qt::QueuedConnection);
}

void TProgressDialogDriver::WithDialog(const std::function<void(TWinProgressDialog&)>& pCall)
{
  // The lock is held for the whole call, so the dialog cannot be destroyed while pCall uses it.
  // The same thread comes back here while holding it, for example when a timer's TryExecute goes
  // on through OnMainThread, so the lock has to allow that.
  const std::lock_guard lLock(fLinkLock);
  if (fDialog)
    pCall(*fDialog);
}

void TProgressDialogDriver::Unlink()
{
  const std::lock_guard lLock(fLinkLock);
  fDialog = nullptr;
}

// --- TWinProgressDialog ---

TWinProgressDialog::TWinProgressDialog(QObject* pParent, TProgressDialogOptions pFlags, uint32_t pDelay,
                                       const QString& pItemUnit)
    : fDriver(new TProgressDialogDriver())
    , fParent(pParent)
    , fFlags(pFlags)
    , fDelay(pDelay)
    , fItemUnit(pItemUnit)
    , fCancelMessage(ResStr("Canceling operation"))
{
  fDriver->fDialog = this;
}

TWinProgressDialog::~TWinProgressDialog()
{
  // The driver may be inside a call of this dialog on the main thread: Unlink waits for it.
  fDriver->Unlink();
  // Everything the cleanup needs is copied into the lambda, because on a worker thread it runs
  // later, when this dialog no longer exists. Calls queued before it still find the driver alive,
  // but no dialog, and do nothing.
  TProgressDialogDriver* lDriver = fDriver;
  const bool lHookInstalled = fHookInstalled;
  std::function<void()> lOriginalHook = fOriginalModalStartHook;
  auto lFinish = [lDriver, lHookInstalled, lOriginalHook] {
    lDriver->DelayTimer->stop();
    lDriver->ContentTimer->stop();
    if (lDriver->Window) {
      lDriver->Window->hide();
      delete lDriver->Window.data();
      TTaskbarProgress::Update(0, false);
    }
    if (lHookInstalled)
      TApplicationHelper::SetModalStartHook(lOriginalHook);
    // The driver goes last and by way of its own event loop, as it belongs to the main thread and
    // its timers must be stopped there.
    lDriver->deleteLater();
  };
  if (CallerIsMainThread())
    lFinish();
  else
    QMetaObject::invokeMethod(lDriver, lFinish, Qt::QueuedConnection);
}

Ref<IQivProgressControl> CreateWinProgressDialog(QObject* pOwner, TProgressDialogOptions pOptions, uint32_t pDelay,
                                                 const QString& pItemUnit)
{
  return Make<TWinProgressDialog>(pOwner, pOptions, pDelay, pItemUnit);
}

uint64_t TWinProgressDialog::Now() const
{
  // Never 0: 0 means "no attempt yet".
  return static_cast<uint64_t>(QDeadlineTimer::current().deadline()) + 1;
}

void TWinProgressDialog::MarkChanged()
{
  // Takes fMemberLock itself; methods that already hold that lock set fUpdateDialogContent
  // directly.
  const std::lock_guard lLock(fMemberLock);
  fUpdateDialogContent = true;
}

void TWinProgressDialog::SetFlag(TProgressDialogOptions pFlag, bool pValue)
{
  TProgressDialogOptions lFlags = fFlags.load();
  // The exchange fails when another thread changed the flags in between; lFlags then holds the new
  // value and the bit is applied to that, so no other flag's change is lost.
  while (!fFlags.compare_exchange_weak(lFlags, pValue ? TProgressDialogOptions(lFlags | pFlag)
                                                      : TProgressDialogOptions(lFlags & ~pFlag))) {
  }
}

int32_t TWinProgressDialog::GetMax()
{
  return fMax.load(std::memory_order_acquire);
}

QString TWinProgressDialog::GetCaption()
{
  const std::lock_guard lLock(fMemberLock);
  return fCaption;
}

void TWinProgressDialog::SetMax(int32_t pValue)
{
  // The value is stored before the mark. The other way round, a push in between could clear the
  // mark with the old value, and the new one would wait for the next change.
  fMax.store(pValue, std::memory_order_release);
  MarkChanged();
}

void TWinProgressDialog::SetCaption(const QString& pValue)
{
  QString lCaption = pValue;
  const QString lProductName = TProductInfo::ProductName();
  // "Copying" becomes "Copying - " and the product name; a caption that already contains the name
  // stays as it is.
  if (!lProductName.isEmpty() && !lCaption.contains(lProductName))
    lCaption += QStringLiteral(" - ") + lProductName;
  const std::lock_guard lLock(fMemberLock);
  if (fCaption == lCaption)
    return;
  fCaption = lCaption;
  fUpdateDialogContent = true;
}

void TWinProgressDialog::SetPosition(int32_t pPosition)
{
  if (fPosition.exchange(pPosition) != pPosition)
    MarkChanged();
}

void TWinProgressDialog::SetMarquee(bool pValue)
{
  SetFlag(PROGDLG_MARQUEEPROGRESS, pValue);
  MarkChanged();
}

bool TWinProgressDialog::GetMarquee()
{
  return (Flags() & PROGDLG_MARQUEEPROGRESS) != 0;
}

QString TWinProgressDialog::GetStatusCaption()
{
  const std::lock_guard lLock(fMemberLock);
  // The default holds placeholders that CalcDefaultTextLines fills in; callers of this getter get
  // them unreplaced.
  return fStatusCaption.isEmpty() ? ResStr("Processing %max% %unit%") : fStatusCaption;
}

void TWinProgressDialog::SetStatusCaption(const QString& pValue)
{
  const std::lock_guard lLock(fMemberLock);
  fStatusCaption = pValue;
}

QString TWinProgressDialog::ItemUnit()
{
  const std::lock_guard lLock(fMemberLock);
  return fItemUnit.isEmpty() ? ResStr("Items") : fItemUnit;
}

void TWinProgressDialog::SetItemUnit(const QString& pValue)
{
  const std::lock_guard lLock(fMemberLock);
  fItemUnit = pValue;
}

QString TWinProgressDialog::CancelMessage()
{
  const std::lock_guard lLock(fMemberLock);
  return fCancelMessage;
}

namespace {

// Stores pValue into pField when it differs and marks the content changed.
void StoreText(QString& pField, const QString& pValue, bool& pChanged)
{
  if (pField == pValue)
    return;
  pField = pValue;
  pChanged = true;
}

} // namespace

void TWinProgressDialog::SetCancelMessage(const QString& pValue)
{
  const std::lock_guard lLock(fMemberLock);
  StoreText(fCancelMessage, pValue, fUpdateDialogContent);
}

void TWinProgressDialog::SetTextLine1(const QString& pValue)
{
  const std::lock_guard lLock(fMemberLock);
  StoreText(fLine1, pValue, fUpdateDialogContent);
}

void TWinProgressDialog::SetTextLine2(const QString& pValue)
{
  const std::lock_guard lLock(fMemberLock);
  StoreText(fLine2, pValue, fUpdateDialogContent);
}

void TWinProgressDialog::SetTextFooter(const QString& pValue)
{
  const std::lock_guard lLock(fMemberLock);
  StoreText(fFooter, pValue, fUpdateDialogContent);
}

QString TWinProgressDialog::TextLine1()
{
  const std::lock_guard lLock(fMemberLock);
  return fLine1;
}

QString TWinProgressDialog::TextLine2()
{
  const std::lock_guard lLock(fMemberLock);
  return fLine2;
}

QString TWinProgressDialog::TextFooter()
{
  const std::lock_guard lLock(fMemberLock);
  return fFooter;
}

void TWinProgressDialog::SetOnCancel(std::function<void()> pHandler)
{
  const std::lock_guard lLock(fMemberLock);
  fOnCancel = std::move(pHandler);
}

TProgressDialogWindow* TWinProgressDialog::Window() const
{
  return fDriver->Window.data();
}

void TWinProgressDialog::UpdateTextLines(const QString& pNewTextLine1, const QString& pNewTextLine2, bool pResetFooter)
{
  const std::lock_guard lLock(fMemberLock);
  // An empty text means "keep the line" here, unlike in SetTextLine1 and SetTextLine2, where it
  // clears the line.
  if (!pNewTextLine1.isEmpty())
    fLine1 = pNewTextLine1;
  if (!pNewTextLine2.isEmpty())
    fLine2 = pNewTextLine2;
  if (pResetFooter)
    fFooter.clear();
  fUpdateDialogContent = true;
}

void TWinProgressDialog::CalcDefaultTextLines(QString& pLine1, QString& pLine2)
{
  // Only empty lines are filled in below, so texts given by the operation take precedence.
  if (!IsDisplayed() || (Flags() & pdoNoAutomaticTexts) != 0)
    return;
  const int64_t lPosition = Position();
  const int64_t lMax = GetMax();
  const bool lMarquee = GetMarquee();
  // Past the maximum the count left would be negative, so the texts switch to the count done. With
  // unit "Items", maximum 200 and position 50 they read "Processing 200 Items" and "Items left:
  // 150"; at position 250 they read "Processing" and "Items done: 250".
  const bool lBeyondMax = lPosition > lMax;
  const QString lUnit = ItemUnit();
  bool lNoStatusCaption = false;
  {
    // The field is read directly because GetStatusCaption hides an empty caption behind its
    // default. The block ends the lock before GetStatusCaption takes it again.
    const std::lock_guard lLock(fMemberLock);
    lNoStatusCaption = fStatusCaption.isEmpty();
  }
  if (pLine1.isEmpty()) {
    if ((lMarquee && lNoStatusCaption) || lBeyondMax)
      pLine1 = ResStr("Processing");
    else
      pLine1 = GetStatusCaption()
                   .replace(QLatin1String("%max%"), WholeNumber(lMax))
                   .replace(QLatin1String("%unit%"), lUnit)
                   .replace(QLatin1String("%pos%"), WholeNumber(lPosition));
  }
  if (pLine2.isEmpty()) {
    if (lMarquee || lBeyondMax)
      pLine2 = ResStr("%1 done: ").arg(lUnit) + WholeNumber(lPosition);
    else
      pLine2 = ResStr("%1 left: ").arg(lUnit) + WholeNumber(lMax - lPosition);
  }
}

void TWinProgressDialog::Show()
{
  fCancelled.store(false, std::memory_order_release);
  fCancelNotified.store(false, std::memory_order_release);
  // Only the Show that raises the count from 0 takes over the position saved by Pause; nested ones
  // leave the running position alone.
  if (fShowCount.fetch_add(1) == 0)
    fPosition.store(fPausedAtPosition.load());
  TryExecute();
  // The delay's end and the content pushes come from the driver's timers.
  fDriver->OnMainThread([](TWinProgressDialog& pDialog) {
    TProgressDialogDriver& lDriver = *pDialog.fDriver;
    // When queued from a worker thread this may run after the matching Close, and must not start
    // the timers then.
    if (pDialog.fShowCount.load() <= 0)
      return;
    if (!lDriver.ContentTimer->isActive())
      lDriver.ContentTimer->start();
    if (!pDialog.IsDisplayed() && (pDialog.Flags() & pdoShowImmediately) == 0) {
      const uint64_t lStart = pDialog.fStartTickCount.load();
      // The delay counts from the first attempt, not from this call. With a start of 1000, a delay
      // of 500 and the time now 1200, the timer gets 300 ms; a due time already past gives 0.
      const uint64_t lDue = lStart ? lStart + pDialog.Delay() : pDialog.Now() + pDialog.Delay();
      const uint64_t lNow = pDialog.Now();
      lDriver.DelayTimer->start(static_cast<int>(lDue > lNow ? lDue - lNow : 0));
    }
  });
}

void TWinProgressDialog::Close()
{
  // fetch_sub returns the count before the subtraction, so one more is taken off to get the new
  // count. With pdoCloseOnCancel the close is tried at any nesting depth, and CloseInternal lets
  // it pass only if the dialog was cancelled.
  if (fShowCount.fetch_sub(1) - 1 <= 0 || (Flags() & pdoCloseOnCancel) != 0)
    CloseInternal();
}

void TWinProgressDialog::Cancel()
{
  // Sets the flag alone: the window stays until Close, and the OnCancel handler is not called,
  // unlike in UserCancelled.
  fCancelled.store(true, std::memory_order_release);
}

void TWinProgressDialog::StepIt(int32_t pDelta, const QString& pNewTextLine1, const QString& pNewTextLine2)
{
  StepIt(pDelta, pNewTextLine1, pNewTextLine2, !AutoCalcFooter());
}

void TWinProgressDialog::StepIt(int32_t pDelta, const QString& pNewTextLine1, const QString& pNewTextLine2,
                                bool pResetFooter)
{
  // An operation may step without calling Show first, and after Pause this brings the dialog back.
  if (fShowCount.load() == 0)
    Show();
  fPosition.fetch_add(pDelta);
  MarkChanged();
  // In marquee mode a step without progress or new texts is just a sign of life, so the lines are
  // left as they are.
  if (!(GetMarquee() && pDelta <= 0 && pNewTextLine1.isEmpty() && pNewTextLine2.isEmpty())) {
    QString lLine1 = pNewTextLine1;
    QString lLine2 = pNewTextLine2;
    CalcDefaultTextLines(lLine1, lLine2);
    if (!lLine1.isEmpty() || !lLine2.isEmpty())
      UpdateTextLines(lLine1, lLine2, pResetFooter);
  }
  if (CallerIsMainThread()) {
    const uint64_t lNow = Now();
    // Processing messages at every step would slow the operation down. Steps at 1000, 1200 and
    // 1600 ms process at 1000 and 1600, provided the last time was 500 or more before the first.
    // The time is stored before the call, so a step made from inside it does not start another
    // round at once.
    if (lNow - fProcessMessagesTickCount >= cProcessMessagesInterval) {
      fProcessMessagesTickCount = lNow;
      if (Modal())
        TApplicationHelper::ProcessMessagesKeepQuit();
      else
        TApplicationHelper::ProcessPaintMessages();
    }
  }
  TryExecute();
}

void TWinProgressDialog::TryExecute()
{
  if (IsDisplayed() || fShowCount.load() <= 0)
    return;
  uint64_t lExpected = 0;
  const uint64_t lNow = Now();
  // Only the first attempt finds 0 and stores its time; later ones keep it. With a delay of 1000
  // and a first attempt at 5000, one at 5600 returns below and one at 6000 goes on.
  fStartTickCount.compare_exchange_strong(lExpected, lNow);
  const uint64_t lStart = fStartTickCount.load();
  if ((Flags() & pdoShowImmediately) == 0 && lNow - lStart < Delay())
    return;
  if (IsCancelled())
    return;
  const int64_t lMax = GetMax();
  const int64_t lPosition = Position();
  // An operation more than 80 percent done no longer opens a window that would soon vanish: 81 of
  // 100 returns, 80 of 100 goes on. The test is left out for a maximum of 0 and for a position at
  // or past the maximum.
  if (lMax > 0 && lPosition<lMax&& static_cast<double>(lPosition) / static_cast<double>(lMax)> 0.8)
    return;
  fDriver->OnMainThread([](TWinProgressDialog& pDialog) { pDialog.ExecuteDialog(); });
}

void TWinProgressDialog::ExecuteDialog()
{
  // Tested again because this call may have waited in the queue while the operation was closed,
  // cancelled or shown by an earlier call.
  if (IsDisplayed() || IsCancelled() || fShowCount.load() <= 0)
    return;
  // Without an owner of its own the window belongs to the window active when it comes up.
  QWidget* lOwner = qobject_cast<QWidget*>(fParent.data());
  if (!lOwner)
    lOwner = QApplication::activeWindow();
  // A modal dialog asked for inside another modal window comes up only over the active one.
  if (Modal() && TDialog::ModalLevel() > 0 && (!lOwner || lOwner->window() != QApplication::activeWindow()))
    return;
  bool lExpected = false;
  // Claimed only after the checks above, so a refused attempt leaves the dialog free to be tried
  // again by the content timer.
  if (!fExecuted.compare_exchange_strong(lExpected, true))
    return;
  QString lLine1;
  QString lLine2;
  {
    const std::lock_guard lLock(fMemberLock);
    lLine1 = fLine1;
    lLine2 = fLine2;
  }
  CalcDefaultTextLines(lLine1, lLine2);
  if (Modal()) {
    // Announced before this dialog's own hook is installed below; otherwise the dialog's own start
    // could reach that hook and pause it.
    TApplicationHelper::NotifyModalStarted();
    if ((Flags() & pdoKeepRunningWhileModal) == 0 && !fHookInstalled) {
      fOriginalModalStartHook = TApplicationHelper::ModalStartHook();
      fHookInstalled = true;
      // The hook holds the driver instead of the dialog, so WithDialog can skip the call if the
      // dialog has been unlinked meanwhile.
      TProgressDialogDriver* lDriver = fDriver;
      TApplicationHelper::SetModalStartHook(
          [lDriver] { lDriver->WithDialog([](TWinProgressDialog& pDialog) { pDialog.Pause(); }); });
    }
  }
  if ((Flags() & pdoNoAutomaticTexts) == 0) {
    const std::lock_guard lLock(fMemberLock);
    fLine1 = lLine1;
    fLine2 = lLine2;
  }
  auto* lWindow = new TProgressDialogWindow(lOwner);
  fDriver->Window = lWindow;
  lWindow->setWindowModality(Modal() ? Qt::ApplicationModal : Qt::NonModal);
  lWindow->SetCancelMessage(CancelMessage());
  QObject::connect(lWindow, &TProgressDialogWindow::CancelRequested, fDriver, [lDriver = fDriver] {
    lDriver->WithDialog([](TWinProgressDialog& pDialog) { pDialog.UserCancelled(); });
  });
  {
    // Marks the content changed even if nothing was set since the last push, as the new window is
    // still empty and UpdateDialogContent would skip it.
    const std::lock_guard lLock(fMemberLock);
    fUpdateDialogContent = true;
  }
  // Filled before it is shown, so the window does not appear blank. fDriver->Window must be set by
  // now, since that is where the content goes.
  UpdateDialogContent();
  if (lOwner)
    lWindow->move(lOwner->window()->geometry().topLeft() + QPoint(cOwnerOffset, cOwnerOffset));
  lWindow->show();
}

void TWinProgressDialog::UpdateDialogContent()
{
  TProgressDialogWindow* lWindow = fDriver->Window.data();
  // Returning here leaves the changed mark set, so the content is not lost but pushed once a
  // window exists.
  if (!lWindow || !IsDisplayed())
    return;
  QString lCaption, lLine1, lLine2, lFooter, lCancelMessage;
  {
    const std::lock_guard lLock(fMemberLock);
    if (!fUpdateDialogContent)
      return;
    // Cleared in the same locked step that copies the texts: a later change sets it again and goes
    // out with the next push. The window is updated after the lock is released, so setters on
    // other threads need not wait for it.
    fUpdateDialogContent = false;
    lCaption = fCaption;
    lLine1 = fLine1;
    lLine2 = fLine2;
    lFooter = fFooter;
    lCancelMessage = fCancelMessage;
  }
  const int lPosition = Position();
  const int lMax = GetMax();
  const bool lMarquee = GetMarquee();
  lWindow->SetCancelMessage(lCancelMessage);
  lWindow->SetContent(lCaption, lLine1, lLine2, lFooter, lPosition, lMax, lMarquee);
  // Marquee mode and a maximum of 0 report 0.0, which also avoids a division by zero; position 50
  // of 200 reports 0.25.
  TTaskbarProgress::Update(lMarquee || lMax <= 0 ? 0.0 : static_cast<double>(lPosition) / lMax, true);
}

void TWinProgressDialog::UserCancelled()
{
  fCancelled.store(true, std::memory_order_release);
  // The handler runs once until the next Show resets the mark. It is copied and called outside
  // fMemberLock, so it may itself use the dialog's getters and setters.
  if (!fCancelNotified.exchange(true)) {
    std::function<void()> lHandler;
    {
      const std::lock_guard lLock(fMemberLock);
      lHandler = fOnCancel;
    }
    if (lHandler)
      lHandler();
  }
  if ((Flags() & pdoCloseOnCancel) != 0)
    Close();
}

void TWinProgressDialog::CloseInternal()
{
  // While a Show is still open the dialog stays, unless it was cancelled and pdoCloseOnCancel is
  // set.
  if (fShowCount.load() >= 1 && !((Flags() & pdoCloseOnCancel) != 0 && IsCancelled()))
    return;
  fDriver->OnMainThread([](TWinProgressDialog& pDialog) { pDialog.CloseOnMainThread(); });
}

void TWinProgressDialog::CloseOnMainThread()
{
  // A Show that came after the Close asked for this keeps the dialog.
  if (fShowCount.load() >= 1 && !((Flags() & pdoCloseOnCancel) != 0 && IsCancelled()))
    return;
  fDriver->DelayTimer->stop();
  fDriver->ContentTimer->stop();
  // Both are reset so that a later Show can open a window again and counts its delay from the
  // start.
  fExecuted.store(false, std::memory_order_release);
  fStartTickCount.store(0);
  if (TProgressDialogWindow* lWindow = fDriver->Window.data()) {
    // A cancel requested in the window is kept in the flag before the window, which also knows of
    // it, is gone.
    if (lWindow->CancelWasRequested())
      fCancelled.store(true, std::memory_order_release);
    fDriver->Window = nullptr;
    lWindow->hide();
    // Deleted later, not here: this may run inside the click on the window's own Cancel button, by
    // way of UserCancelled and Close.
    lWindow->deleteLater();
    TTaskbarProgress::Update(0, false);
  }
  if (fHookInstalled) {
    fHookInstalled = false;
    TApplicationHelper::SetModalStartHook(std::move(fOriginalModalStartHook));
    // A moved-from std::function has no defined content, so the field is emptied explicitly.
    fOriginalModalStartHook = {};
  }
}

void TWinProgressDialog::Pause()
{
  if (fShowCount.load() <= 0 && !IsDisplayed())
    return;
  fPausedAtPosition.store(Position());
  // Setting the count to 1 makes the single Close below end all nested Shows. With count 3 and
  // position 40 the window closes and the count is 0; the next StepIt with 1 calls Show, which
  // restores 40, and goes on to 41.
  fShowCount.store(1);
  Close();
}

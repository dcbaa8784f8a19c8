// The progress dialog of windowed runs, offscreen: the factory makes it once the windowed
// user interface is installed (a silent control without a user interface), its lines are
// computed from the templates, it comes up only after its delay and not beyond 80 %, nested
// Show/Close pairs keep it, cancelling by key or button reaches the operation once, steps
// from a worker thread reach the window, and the embedded bar leaves its busy state.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.Product.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.Progress.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "gui/foundation/Qiv.UI.ProgressBar.h"
#include "gui/foundation/Qiv.UI.WinProgressDialog.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAccessible>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ProgressDialogTest : public TWindowedDialogTest
{
protected:
  void TearDown() override
  {
    RegisterProgressDialogCreator(nullptr);
    SetProgressNoGui(false);
    TWindowedDialogTest::TearDown();
  }

  // A dialog that shows at once, with a long delay otherwise unused.
  static Ref<TWinProgressDialog> ImmediateDialog(TProgressDialogOptions pExtra = 0)
  {
    return Make<TWinProgressDialog>(nullptr, TProgressDialogOptions(pdoShowImmediately | pExtra), 60000);
  }
};

QString Number(int64_t pValue)
{
  return FormatFloatWithSeparators(static_cast<double>(pValue), 0);
}

// Waits (its event loop runs) until pWindow has shown new content; false after pTimeoutMs.
bool WaitForContent(TProgressDialogWindow* pWindow, int pTimeoutMs = 5000)
{
  QSignalSpy lSpy(pWindow, &TProgressDialogWindow::ContentShown);
  return lSpy.wait(pTimeoutMs);
}

// Waits until a progress window is shown; false after pTimeoutMs.
class TProgressWindowWatch : public QObject
{
public:
  TProgressWindowWatch() { qApp->installEventFilter(this); }
  ~TProgressWindowWatch() override { qApp->removeEventFilter(this); }
  bool Wait(int pTimeoutMs)
  {
    if (!fShown) {
      QTimer::singleShot(pTimeoutMs, &fLoop, &QEventLoop::quit);
      fLoop.exec();
    }
    return fShown;
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (qobject_cast<TProgressDialogWindow*>(pWatched) && pEvent->type() == QEvent::Show) {
      fShown = true;
      fLoop.quit();
    }
    return false;
  }

private:
  QEventLoop fLoop;
  bool fShown = false;
};

} // namespace

// Windowed runs install the dialog as the factory's; a run without a user interface keeps
// the silent control.
TEST_F(ProgressDialogTest, TheWindowedUserInterfaceInstallsTheDialogAsTheFactorys)
{
  EXPECT_FALSE(Supports<TWinProgressDialog>(CreateProgressControl()));
  InstallWindowedUserInterface(*qobject_cast<QApplication*>(qApp));
  TUIAppearance::Apply(*qobject_cast<QApplication*>(qApp), TColorScheme::Light);
  const Ref<IQivProgressControl> lControl =
      CreateProgressControl(0x080A,
                            TProgressDialogStrings::Create(QStringLiteral("Copy"), QStringLiteral("first"), QString(),
                                                           QStringLiteral("Folders"), QStringLiteral("footer")),
                            nullptr);
  const Ref<TWinProgressDialog> lDialog = Supports<TWinProgressDialog>(lControl);
  ASSERT_TRUE(lDialog);
  EXPECT_EQ(lDialog->ItemUnit(), QStringLiteral("Folders"));
  EXPECT_EQ(lDialog->TextLine1(), QStringLiteral("first"));
  EXPECT_EQ(lDialog->TextFooter(), QStringLiteral("footer"));
  SetProgressNoGui(true);
  EXPECT_FALSE(Supports<TWinProgressDialog>(CreateProgressControl()));
}

// The lines computed from position, maximum, item unit and status caption, as the window
// shows them.
TEST_F(ProgressDialogTest, LinesFollowTheTemplates)
{
  struct TCase
  {
    const char* Name;
    int32_t Max;
    int32_t Position;
    QString StatusCaption;
    QString Unit;
    QString Line1;
    QString Line2;
  };
  const TCase cCases[] = {
      {"no total", 0, 7, QString(), QString(), QStringLiteral("Processing"), QStringLiteral("Items done: 7")},
      {"a total", 1000, 250, QString(), QString(),
       QStringLiteral("Processing ") + Number(1000) + QStringLiteral(" Items"),
       QStringLiteral("Items left: ") + Number(750)},
      {"own unit and caption", 12000, 2500, QStringLiteral("Folder %pos% of %max%"), QStringLiteral("Folders"),
       QStringLiteral("Folder ") + Number(2500) + QStringLiteral(" of ") + Number(12000),
       QStringLiteral("Folders left: ") + Number(9500)},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TWinProgressDialog> lDialog = ImmediateDialog();
    lDialog->SetItemUnit(lCase.Unit);
    lDialog->SetStatusCaption(lCase.StatusCaption);
    lDialog->SetMax(lCase.Max);
    lDialog->Show();
    ASSERT_TRUE(lDialog->IsDisplayed());
    TProgressDialogWindow* lWindow = lDialog->Window();
    ASSERT_TRUE(lWindow);
    lDialog->StepIt(lCase.Position, QString(), QString());
    ASSERT_TRUE(WaitForContent(lWindow));
    EXPECT_EQ(lWindow->Line1(), lCase.Line1);
    EXPECT_EQ(lWindow->Line2(), lCase.Line2);
    const auto* lBar = lWindow->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    ASSERT_TRUE(lBar);
    if (lCase.Max > 0) {
      EXPECT_EQ(lBar->value(), lCase.Position);
      EXPECT_EQ(lBar->maximum(), lCase.Max);
    }
    lDialog->Close();
    EXPECT_FALSE(lDialog->IsDisplayed());
  }
}

// Given lines are shown as given, the footer is kept only with the automatic footer, and the
// caption names the product.
TEST_F(ProgressDialogTest, GivenTextsAndCaption)
{
  const QString lProduct = TProductInfo::ProductName();
  ASSERT_FALSE(lProduct.isEmpty());
  const Ref<TWinProgressDialog> lDialog = ImmediateDialog();
  lDialog->SetCaption(QStringLiteral("Copying"));
  EXPECT_EQ(lDialog->GetCaption(), QStringLiteral("Copying - ") + lProduct);
  lDialog->SetCaption(lProduct + QStringLiteral(" scan"));
  EXPECT_EQ(lDialog->GetCaption(), lProduct + QStringLiteral(" scan"));
  lDialog->SetTextFooter(QStringLiteral("about a minute"));
  lDialog->SetAutoCalcFooter(true);
  lDialog->SetMax(10);
  lDialog->Show();
  TProgressDialogWindow* lWindow = lDialog->Window();
  ASSERT_TRUE(lWindow);
  lDialog->StepIt(1, QStringLiteral("/data/a.txt"), QStringLiteral("to /backup"));
  ASSERT_TRUE(WaitForContent(lWindow));
  EXPECT_EQ(lWindow->windowTitle(), lProduct + QStringLiteral(" scan"));
  EXPECT_EQ(lWindow->Line1(), QStringLiteral("/data/a.txt"));
  EXPECT_EQ(lWindow->Line2(), QStringLiteral("to /backup"));
  EXPECT_EQ(lWindow->Footer(), QStringLiteral("about a minute"));
  lDialog->SetAutoCalcFooter(false);
  lDialog->StepIt(1, QStringLiteral("/data/b.txt"), QString());
  ASSERT_TRUE(WaitForContent(lWindow));
  EXPECT_EQ(lWindow->Line1(), QStringLiteral("/data/b.txt"));
  EXPECT_TRUE(lWindow->Footer().isEmpty());
  lDialog->Close();
}

// The delay: work that ends before it shows nothing; the window comes up once it has passed,
// unless the work is more than 80 % done by then.
TEST_F(ProgressDialogTest, ComesUpAfterTheDelayAndNotNearTheEnd)
{
  {
    const Ref<TWinProgressDialog> lDialog = Make<TWinProgressDialog>(nullptr, cDefaultProgressDialogOptions, 60000);
    lDialog->SetMax(10);
    lDialog->Show();
    lDialog->StepIt(5, QString(), QString());
    EXPECT_FALSE(lDialog->IsDisplayed());
    lDialog->Close();
    EXPECT_FALSE(lDialog->Window());
  }
  {
    const Ref<TWinProgressDialog> lDialog = Make<TWinProgressDialog>(nullptr, cDefaultProgressDialogOptions, 1);
    lDialog->SetMax(1000);
    TProgressWindowWatch lWatch;
    lDialog->Show();
    lDialog->SetPosition(801);
    // Past the 1 ms delay; the next step tries to display.
    QThread::msleep(5);
    lDialog->StepIt(0, QString(), QString());
    EXPECT_FALSE(lDialog->IsDisplayed());
    lDialog->SetPosition(800);
    lDialog->StepIt(0, QString(), QString());
    EXPECT_TRUE(lDialog->IsDisplayed());
    EXPECT_TRUE(lWatch.Wait(5000));
    lDialog->Close();
  }
  {
    // Nobody steps: the delay's end alone brings the window up.
    const Ref<TWinProgressDialog> lDialog = Make<TWinProgressDialog>(nullptr, cDefaultProgressDialogOptions, 50);
    TProgressWindowWatch lWatch;
    lDialog->Show();
    EXPECT_FALSE(lDialog->IsDisplayed());
    EXPECT_TRUE(lWatch.Wait(5000));
    EXPECT_TRUE(lDialog->IsDisplayed());
    lDialog->Close();
  }
}

// Show twice and Close once keeps the window; with "close on cancel" a cancelled dialog
// closes at the first Close.
TEST_F(ProgressDialogTest, NestedShowsAndCloses)
{
  const Ref<TWinProgressDialog> lDialog = ImmediateDialog();
  lDialog->Show();
  lDialog->Show();
  lDialog->Close();
  EXPECT_TRUE(lDialog->IsDisplayed());
  lDialog->Close();
  EXPECT_FALSE(lDialog->IsDisplayed());

  const Ref<TWinProgressDialog> lClosing = ImmediateDialog(pdoCloseOnCancel);
  lClosing->Show();
  lClosing->Show();
  lClosing->Close();
  EXPECT_TRUE(lClosing->IsDisplayed());
  lClosing->Cancel();
  lClosing->Close();
  EXPECT_FALSE(lClosing->IsDisplayed());
}

// A modal dialog steps aside when another modal window opens and comes back at the same
// position with the next Show; with "keep running" it stays.
TEST_F(ProgressDialogTest, AModalDialogPausesForAnotherModalWindow)
{
  const Ref<TWinProgressDialog> lDialog = ImmediateDialog(PROGDLG_MODAL);
  lDialog->SetMax(100);
  lDialog->Show();
  lDialog->StepIt(40, QString(), QString());
  ASSERT_TRUE(lDialog->IsDisplayed());
  EXPECT_TRUE(lDialog->Window()->isModal());
  TApplicationHelper::NotifyModalStarted();
  EXPECT_FALSE(lDialog->IsDisplayed());
  lDialog->Show();
  EXPECT_TRUE(lDialog->IsDisplayed());
  EXPECT_EQ(lDialog->Position(), 40);
  lDialog->Close();
  EXPECT_FALSE(lDialog->IsDisplayed());
  // Closed, the dialog no longer listens.
  TApplicationHelper::NotifyModalStarted();

  const Ref<TWinProgressDialog> lKeeping =
      ImmediateDialog(TProgressDialogOptions(PROGDLG_MODAL | pdoKeepRunningWhileModal));
  lKeeping->Show();
  TApplicationHelper::NotifyModalStarted();
  EXPECT_TRUE(lKeeping->IsDisplayed());
  lKeeping->Close();
}

// The user cancels with Esc, with Space on the Cancel button or with a click on it: the
// operation sees the cancellation, the handler runs once, the window shows the cancel
// message and stays until the operation closes it.
TEST_F(ProgressDialogTest, TheUserCancelsByKeyOrButton)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TProgressDialogWindow*)> Act;
  };
  const TCase cCases[] = {
      {"Esc", [](TProgressDialogWindow* pWindow) { QTest::keyClick(pWindow, Qt::Key_Escape); }},
      {"Space on Cancel",
       [](TProgressDialogWindow* pWindow) {
         auto* lButton = pWindow->findChild<QPushButton*>(QStringLiteral("ProgressCancel"));
         ASSERT_TRUE(lButton);
         lButton->setFocus();
         QTest::keyClick(lButton, Qt::Key_Space);
       }},
      {"click on Cancel",
       [](TProgressDialogWindow* pWindow) {
         auto* lButton = pWindow->findChild<QPushButton*>(QStringLiteral("ProgressCancel"));
         ASSERT_TRUE(lButton);
         QTest::mouseClick(lButton, Qt::LeftButton);
       }},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TWinProgressDialog> lDialog = ImmediateDialog();
    int lHandlerCalls = 0;
    lDialog->SetOnCancel([&lHandlerCalls] { ++lHandlerCalls; });
    lDialog->SetCancelMessage(QStringLiteral("Stopping the copy"));
    lDialog->SetMax(100);
    lDialog->Show();
    TProgressDialogWindow* lWindow = lDialog->Window();
    ASSERT_TRUE(lWindow);
    QApplication::setActiveWindow(lWindow);
    EXPECT_FALSE(lDialog->IsCancellationRequested());
    lCase.Act(lWindow);
    lCase.Act(lWindow);
    EXPECT_TRUE(lDialog->IsCancellationRequested());
    EXPECT_EQ(lHandlerCalls, 1);
    EXPECT_TRUE(lWindow->isVisible());
    EXPECT_EQ(lWindow->Line2(), QStringLiteral("Stopping the copy"));
    lDialog->Close();
    EXPECT_FALSE(lDialog->IsDisplayed());
    // A new run starts uncancelled.
    lDialog->Show();
    EXPECT_FALSE(lDialog->IsCancellationRequested());
    lDialog->Close();
  }
}

// An operation on a worker thread feeds the dialog; the window on the main thread shows its
// steps and the operation learns of the user's cancel.
TEST_F(ProgressDialogTest, AWorkerThreadFeedsTheWindow)
{
  const Ref<TWinProgressDialog> lDialog = ImmediateDialog();
  lDialog->SetMax(100);
  TProgressWindowWatch lWatch;
  std::thread lWorker([lDialog] {
    lDialog->Show();
    lDialog->StepIt(40, QStringLiteral("worker"), QString());
  });
  lWorker.join();
  ASSERT_TRUE(lWatch.Wait(5000));
  TProgressDialogWindow* lWindow = lDialog->Window();
  ASSERT_TRUE(lWindow);
  if (lWindow->Line1() != QStringLiteral("worker")) {
    ASSERT_TRUE(WaitForContent(lWindow));
  }
  EXPECT_EQ(lWindow->Line1(), QStringLiteral("worker"));
  EXPECT_EQ(lWindow->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 40);
  QTest::keyClick(lWindow, Qt::Key_Escape);
  std::atomic<bool> lSeen{false};
  std::thread lChecker([lDialog, &lSeen] {
    lSeen = lDialog->IsCancellationRequested();
    lDialog->Close();
  });
  lChecker.join();
  EXPECT_TRUE(lSeen);
  // The worker's Close reaches the window through the main thread's queue.
  QSignalSpy lDestroyed(lWindow, &QObject::destroyed);
  EXPECT_TRUE(lDestroyed.wait(5000));
  EXPECT_FALSE(lDialog->IsDisplayed());
}

// A dialog made on a worker thread (as a file operation makes its own) comes up after its
// delay all the same: its timers run on the main thread.
TEST_F(ProgressDialogTest, ADialogMadeOnAWorkerThreadComesUpAfterItsDelay)
{
  Ref<TWinProgressDialog> lDialog;
  TProgressWindowWatch lWatch;
  std::thread lWorker([&lDialog] {
    lDialog = Make<TWinProgressDialog>(nullptr, cDefaultProgressDialogOptions, 20);
    lDialog->SetMax(10);
    lDialog->Show();
  });
  lWorker.join();
  EXPECT_TRUE(lWatch.Wait(5000));
  EXPECT_TRUE(lDialog->IsDisplayed());
  std::thread lCloser([&lDialog] {
    lDialog->Close();
    lDialog = nullptr;
  });
  lCloser.join();
}

// The window's widgets have names for assistive technology.
TEST_F(ProgressDialogTest, InteractiveWidgetsAreNamed)
{
  const Ref<TWinProgressDialog> lDialog = ImmediateDialog();
  lDialog->Show();
  TProgressDialogWindow* lWindow = lDialog->Window();
  ASSERT_TRUE(lWindow);
  for (QWidget* lWidget : {static_cast<QWidget*>(lWindow->findChild<QPushButton*>(QStringLiteral("ProgressCancel"))),
                           static_cast<QWidget*>(lWindow->findChild<QProgressBar*>(QStringLiteral("ProgressBar")))}) {
    ASSERT_TRUE(lWidget);
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lWidget);
    ASSERT_TRUE(lAccessible);
    EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty()) << lWidget->objectName().toStdString();
  }
  lDialog->Close();
}

// The embedded bar: a step leaves the busy state and moves by the step; Close resets it.
TEST_F(ProgressDialogTest, TheEmbeddedBarStepsOutOfItsBusyState)
{
  QWidget lHost;
  auto* lBar = new TQivProgressBar(&lHost);
  IQivProgressControl* lControl = lBar;
  lControl->SetMax(50);
  lControl->Show();
  lControl->SetMarquee(true);
  EXPECT_TRUE(lControl->GetMarquee());
  EXPECT_EQ(lControl->GetMax(), 50);
  lBar->SetStep(5);
  lBar->StepIt();
  EXPECT_FALSE(lControl->GetMarquee());
  EXPECT_EQ(lBar->maximum(), 50);
  EXPECT_EQ(lBar->value(), 5);
  lControl->StepIt(10, QStringLiteral("ignored"), QString());
  EXPECT_EQ(lBar->value(), 15);
  lControl->Cancel();
  EXPECT_TRUE(lControl->IsCancellationRequested());
  lControl->Close();
  EXPECT_EQ(lBar->value(), 0);
  EXPECT_TRUE(lBar->isHidden());
  lControl->Show();
  EXPECT_FALSE(lControl->IsCancellationRequested());
}

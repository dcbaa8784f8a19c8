// A dialog asked for on a worker thread is shown on the main thread, and the worker waits
// for the answer and the verification box's state.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

TEST(DialogHostThreads, WorkerThreadsDialogRunsOnTheMainThreadAndWaitsForTheAnswer)
{
  // In an unattended run the dialog would be answered without a window, and there would be nothing
  // to observe.
  TRunMode::SetUnattended(false);
  TDialog::SetHost(nullptr);
  TDialog::SetHost(Make<TWindowedDialogHost>(TDialog::Host()));

  TTaskDialogProperties lProperties;
  lProperties.Title = QStringLiteral("Replace the file?");
  lProperties.DefaultButton = 6;
  lProperties.CommandButtons = {{QStringLiteral("&Yes"), QString(), 6}, {QStringLiteral("&No"), QString(), 7}};
  bool lChecked = false;
  lProperties.VerificationText = QStringLiteral("&Do not show again");
  lProperties.VerificationChecked = &lChecked;

  bool lShownOnMainThread = false;
  // The keys tick the box and press Alt+N, the mnemonic of "&No". The default is 6, so the answer
  // 7 can only come from the keys.
  const auto lAnswerer = AnswerNextModalWindow({cToggleVerification, {Qt::Key_N, Qt::AltModifier}}, [&](QWidget*) {
    lShownOnMainThread = QThread::currentThread() == qApp->thread();
  });
  QEventLoop lLoop;
  int lAnswer = 0;
  // The worker blocks until the main thread has shown the dialog, so the loop has to run before
  // the join; joining first would deadlock. The quit is queued to the main thread and therefore
  // ends the running loop.
  std::thread lWorker([&] {
    lAnswer = TDialog::ShowTaskDialog(lProperties);
    QueueOnMainThread([&lLoop] { lLoop.quit(); });
  });
  lLoop.exec();
  lWorker.join();

  EXPECT_TRUE(lShownOnMainThread);
  EXPECT_EQ(lAnswer, 7);
  EXPECT_TRUE(lChecked);
  TDialog::SetHost(nullptr);
}

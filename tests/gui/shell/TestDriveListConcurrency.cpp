// The drive list's readings run on threads of their own and report back queued: readings
// that answer all at once, and readings that answer after the list has gone. Its presenter
// hears of settings changes on any thread.
#include "gui/shell/Qiv.Presenter.DriveList.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "tests/gui/shell/DriveListTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace DriveListTest;

namespace {

QStringList ManyDrives(int pCount)
{
  QStringList lDrives;
  for (int i = 0; i < pCount; ++i)
    lDrives.append(QStringLiteral("/mnt/d%1").arg(i));
  return lDrives;
}

TEST(DriveListConcurrency, ReadingsAnsweringTogetherFillEveryRowOnce)
{
  const auto lFake = std::make_shared<TFakeDrives>();
  const QStringList lDrives = ManyDrives(64);
  for (int i = 0; i < lDrives.size(); ++i) {
    lFake->Set(lDrives.at(i), 1000, i);
    lFake->Hang(lDrives.at(i));
  }
  TQivDriveList lList;
  const auto lTester = Attach(lList, lFake, lDrives);
  lList.FullRefresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lList.Model()->Count() == lDrives.size(); }, 10000));
  QSignalSpy lChanged(&lList, &TQivDriveList::DriveSpaceChanged);
  lFake->Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lList.IsCalculating(); }, 10000));
  for (const QString& lDrive : lDrives) {
    EXPECT_EQ(lFake->Calls(lDrive), 1) << lDrive.toStdString();
    const TQivDriveListItem& lItem = lList.Model()->Item(lList.Model()->RowOf(lDrive));
    EXPECT_EQ(lItem.TotalSpace, 1000);
    EXPECT_EQ(lItem.FreeSpace, lDrive.mid(6).toInt());
  }
  // free space 0 is no change for /mnt/d0
  EXPECT_EQ(lChanged.count(), lDrives.size() - 1);
}

TEST(DriveListConcurrency, ReadingsThatAnswerAfterTheListHasGoneAreDropped)
{
  const auto lFake = std::make_shared<TFakeDrives>();
  const QStringList lDrives = ManyDrives(32);
  for (const QString& lDrive : lDrives) {
    lFake->Set(lDrive, 1000, 500);
    lFake->Hang(lDrive);
  }
  for (int lRound = 0; lRound < 5; ++lRound) {
    {
      TQivDriveList lList;
      const auto lTester = Attach(lList, lFake, lDrives);
      lList.FullRefresh();
      ASSERT_TRUE(QTest::qWaitFor([&] { return lList.Model()->Count() == lDrives.size(); }, 10000));
      // half of the readings answer while the list goes away
      for (int i = 0; i < lDrives.size() / 2; ++i)
        lFake->Set(lDrives.at(i), 1000, 400);
    }
    lFake->Release();
    QCoreApplication::processEvents();
    for (const QString& lDrive : lDrives)
      lFake->Hang(lDrive);
  }
  lFake->Release();
  // every reading ran to its end; nothing reached a list that had gone
  ASSERT_TRUE(QTest::qWaitFor([&] { return lFake->Calls(lDrives.last()) == 5; }, 10000));
}

// Settings changes told on several workers at once reach the list on the main thread, each
// through the main thread's queue, whose hand-over orders the captured references for the
// memory model; a rebuild for each.
TEST(DriveListConcurrency, SettingsChangesFromWorkersRebuildOnTheMainThread)
{
  const auto lFake = std::make_shared<TFakeDrives>();
  lFake->Set(QStringLiteral("/"), 1000, 500);
  TQivDriveList lList;
  const auto lTester = Attach(lList, lFake, {QStringLiteral("/")});
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TQIVDiskSpaceGlobalOptions> lSettings = Make<TQIVDiskSpaceGlobalOptions>(
      nullptr, TGlobalOptionsConfig::Create(lFolder.filePath(QStringLiteral("o.xml")), sbdNever, 0, false));
  std::atomic<int> lRebuilds{0};
  std::atomic<bool> lOffMain{false};
  const Ref<TQivDriveListPresenter> lPresenter = Make<TQivDriveListPresenter>(
      &lList, nullptr, TPresenterID(),
      [&lRebuilds, &lOffMain](QStringList&, QStringList&) {
        if (!IsMainThread())
          lOffMain = true;
        ++lRebuilds;
      },
      lSettings.get());
  constexpr int cWorkers = 8;
  std::vector<std::thread> lWorkers;
  for (int i = 0; i < cWorkers; ++i)
    lWorkers.emplace_back([lPresenter] { lPresenter->Update(nullptr, ualConfigChanged); });
  for (std::thread& lWorker : lWorkers)
    lWorker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return lRebuilds == cWorkers; }, 10000)) << lRebuilds;
  EXPECT_FALSE(lOffMain);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lList.IsPopulating() && !lList.IsCalculating(); }, 10000));
  lPresenter->Dispose();
}

} // namespace

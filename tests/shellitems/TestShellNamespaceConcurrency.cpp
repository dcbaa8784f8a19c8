// Shell items and the selection list used from several threads at once: lazy resolution
// and Reload racing with every question, renames racing with readers, and state queries
// racing with checks and unchecks. Answers must stay whole: an item is valid or not, its
// path one of the paths it had, a state one of the states the list can be in.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int cRounds = 300;

TEST(TShellNamespaceConcurrencyTest, ResolutionAndReloadRaceWithQuestions)
{
  QTemporaryDir lDir;
  QFile lFile(lDir.path() + S("/f.txt"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write("12345");
  lFile.close();
  for (int lRound = 0; lRound < 20; ++lRound) {
    const Ref<IItemIdList> lItem = Make<TQivItemIdList>(lFile.fileName());
    std::atomic<int> lWrong{0};
    RunOnThreads(cThreads, [&](int pIndex) {
      for (int i = 0; i < cRounds / 10; ++i) {
        if (pIndex == 0)
          lItem->Reload();
        if (lItem->IsInvalid() || lItem->IsFolder() || lItem->Path() != lFile.fileName() ||
            lItem->SpecialFolder() != SF_FILESYSTEMFOLDER ||
            lItem->GetPropertyValue(TShellColumns::Size()).ToString() != S("5"))
          ++lWrong;
      }
    });
    EXPECT_EQ(lWrong.load(), 0);
  }
}

TEST(TShellNamespaceConcurrencyTest, RenamesRaceWithReaders)
{
  QTemporaryDir lDir;
  QFile lFile(lDir.path() + S("/a"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  const Ref<IItemIdList> lItem = Make<TQivItemIdList>(lFile.fileName());
  const QString lA = lDir.path() + S("/a"), lB = lDir.path() + S("/b");
  std::atomic<int> lWrong{0};
  RunOnThreads(cThreads, [&](int pIndex) {
    for (int i = 0; i < cRounds; ++i) {
      if (pIndex == 0) {
        lItem->Rename(i % 2 == 0 ? S("b") : S("a"), 0, true);
        continue;
      }
      const QString lPath = lItem->Path();
      const QString lName = lItem->Name();
      if ((lPath != lA && lPath != lB) || (lName != S("a") && lName != S("b")) ||
          lItem->Depth() != int(lDir.path().count(QLatin1Char('/'))) + 1)
        ++lWrong;
    }
  });
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lItem->Path(), lA); // an even number of renames
  EXPECT_TRUE(QFileInfo::exists(lA));
}

TEST(TShellNamespaceConcurrencyTest, SelectionQueriesRaceWithChanges)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(QDir(lDir.path()).mkpath(S("d/sub")));
  for (const char* lName : {"d/a", "d/b", "d/sub/x", "d/sub/y"}) {
    QFile lFile(lDir.path() + QLatin1Char('/') + S(lName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  TQivSelectionList lList;
  const QString lFolder = lDir.path() + S("/d"), lFile = lDir.path() + S("/d/sub/x");
  std::atomic<int> lWrong{0};
  RunOnThreads(cThreads, [&](int pIndex) {
    for (int i = 0; i < cRounds; ++i) {
      if (pIndex == 0) {
        if (i % 2 == 0)
          lList.AddPathToSelection(lFolder);
        else
          lList.RemovePathFromSelection(lFile);
        continue;
      }
      if (pIndex == 1 && i % 20 == 0 && lList.Count() > 4) // never more than a, b, sub/y
        ++lWrong;
      const TQivSelectionState lState = lList.IsPathSelected(lFolder);
      if (lState != ssChecked && lState != ssGrayed && lState != ssUnChecked)
        ++lWrong;
    }
  });
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lList.IsPathSelected(lFolder), ssGrayed); // the last change unchecked x
  EXPECT_EQ(lList.IsPathSelected(lFile), ssUnChecked);
}

} // namespace

// The search by name over one folder (the shell's search box) on the search's private pool:
// what it finds is what find -iname finds below the folder, words and masks alike and
// letter case ignored; an unreadable folder is an error and the rest is found; a new query
// stops the one before, whose end is never announced; the process-wide search settings and
// result lists stay untouched.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "search/engine/Search.FolderSearch.h"
#include "tests/search/SearchRunTestSupport.h"

#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

struct TFinish
{
  int Count = 0;
  bool Stopped = false;
  Ref<TSearchResults> Results;
};

// Starts pQuery over pTree and waits for its announced end.
TFinish RunQuery(TFolderNameSearch& pSearch, const QString& pQuery, const TSearchTree& pTree)
{
  TFinish lFinish;
  pSearch.OnFinished = [&](const Ref<TSearchResults>& pResults, bool pStopped) {
    ++lFinish.Count;
    lFinish.Stopped = pStopped;
    lFinish.Results = pResults;
  };
  EXPECT_TRUE(pSearch.Start(pQuery, pTree.Path()));
  EXPECT_TRUE(WaitOnMainThreadUntil([&] { return lFinish.Count > 0; }));
  pSearch.OnFinished = nullptr;
  return lFinish;
}

} // namespace

TEST(FolderNameSearch, FindsWhatFindInameFinds)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("Reports/"), QStringLiteral("Reports/report-2024.TXT=3"),
                           QStringLiteral("Reports/old/"), QStringLiteral("Reports/old/REPORT.md=1"),
                           QStringLiteral("notes.txt=2"), QStringLiteral("archive/"),
                           QStringLiteral("archive/Report.zip=4"), QStringLiteral("archive/photo.jpg=5"),
                           QStringLiteral("deep/a/b/c/"), QStringLiteral("deep/a/b/c/reporter.txt=1"),
                           QStringLiteral("deep/a/b/c/x.TxT=1"), QStringLiteral("link-report->notes.txt")});
  ASSERT_TRUE(lTree.IsValid());
  // The process-wide settings hold something else: the folder search must not read them.
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {QStringLiteral("/nowhere")};
  const struct
  {
    const char* Query;
    const char* FindPattern;
  } lCases[] = {
      {"report", "*report*"},
      {"  REPORT ", "*report*"},
      {"*.txt", "*.txt"},
      {"rep?rt*", "rep?rt*"},
      {"c", "*c*"},
      {"photo", "*photo*"},
      {"nothing-here", "*nothing-here*"},
  };
  TFolderNameSearch lSearch;
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    const TFinish lFinish = RunQuery(lSearch, QString::fromUtf8(lCase.Query), lTree);
    EXPECT_EQ(lFinish.Count, 1);
    EXPECT_FALSE(lFinish.Stopped);
    const QStringList lExpected = FindInames(lTree.Path(), QString::fromUtf8(lCase.FindPattern));
    EXPECT_EQ(RelativePaths(lFinish.Results, lTree), lExpected);
    EXPECT_EQ(lSearch.Errors()->GetCount(), 0);
  }
  // Nothing reached the search container's lists.
  EXPECT_EQ(TSearchContainer::Instance()->SearchCollection()->GetCount(), 0);
}

TEST(FolderNameSearch, ABlankQueryStartsNothing)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("a.txt=1")});
  TFolderNameSearch lSearch;
  EXPECT_FALSE(lSearch.Start(QStringLiteral(" \t "), lTree.Path()));
  EXPECT_FALSE(lSearch.Start(QStringLiteral("a"), QString()));
  EXPECT_FALSE(lSearch.IsRunning());
  EXPECT_FALSE(lSearch.Results());
}

TEST(FolderNameSearch, AnUnreadableFolderIsAnErrorAndTheRestIsFound)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("ok/"), QStringLiteral("ok/match.txt=1"), QStringLiteral("locked/"),
                           QStringLiteral("locked/match-hidden.txt=1"), QStringLiteral("match.bin=1")});
  const QString lLocked = lTree.Path(QStringLiteral("locked"));
  TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked, 5);
  TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked + QLatin1Char('/'), 5);
  TFolderNameSearch lSearch;
  const TFinish lFinish = RunQuery(lSearch, QStringLiteral("match"), lTree);
  TFaultInjection::ClearAnyThread();
  EXPECT_EQ(RelativePaths(lFinish.Results, lTree), Rel({"match.bin", "ok/match.txt"}));
  const QList<Ref<IHierarchicalObject>> lErrors = lSearch.Errors()->ToArray();
  ASSERT_EQ(lErrors.size(), 1);
  EXPECT_TRUE(lErrors[0]->GetFullPath().startsWith(lLocked)) << lErrors[0]->GetFullPath().toStdString();
}

TEST(FolderNameSearch, ANewQueryStopsTheOlderOneWhoseEndIsNeverAnnounced)
{
  RegisterSearchServices();
  QStringList lEntries;
  for (int lFolder = 0; lFolder < 40; ++lFolder) {
    lEntries.append(QStringLiteral("f%1/").arg(lFolder));
    for (int lFile = 0; lFile < 20; ++lFile)
      lEntries.append(QStringLiteral("f%1/old-%2.txt=1").arg(lFolder).arg(lFile));
  }
  lEntries.append(QStringLiteral("f7/new-one.txt=1"));
  const TSearchTree lTree(lEntries);
  TFolderNameSearch lSearch;
  QList<Ref<TSearchResults>> lAnnounced;
  lSearch.OnFinished = [&](const Ref<TSearchResults>& pResults, bool) { lAnnounced.append(pResults); };
  ASSERT_TRUE(lSearch.Start(QStringLiteral("old"), lTree.Path()));
  const Ref<TSearchResults> lOlder = lSearch.Results();
  ASSERT_TRUE(lSearch.Start(QStringLiteral("new"), lTree.Path()));
  const Ref<TSearchResults> lNewer = lSearch.Results();
  ASSERT_NE(lOlder, lNewer);
  ASSERT_TRUE(WaitOnMainThreadUntil([&] { return !lAnnounced.isEmpty(); }));
  // Let whatever the older run still queued arrive: it must not be announced.
  ASSERT_TRUE(WaitOnMainThreadUntil([&] { return !lSearch.IsRunning(); }));
  ProcessMainThreadQueue();
  ASSERT_EQ(lAnnounced.size(), 1);
  EXPECT_EQ(lAnnounced[0], lNewer);
  EXPECT_EQ(RelativePaths(lNewer, lTree), Rel({"f7/new-one.txt"}));

  // Stop: the run's end is not announced at all.
  lAnnounced.clear();
  ASSERT_TRUE(lSearch.Start(QStringLiteral("old"), lTree.Path()));
  lSearch.Stop();
  EXPECT_FALSE(lSearch.IsRunning());
  ProcessMainThreadQueue();
  EXPECT_TRUE(lAnnounced.isEmpty());
}

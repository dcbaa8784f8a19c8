// The main module's scan root: paths and credentials, values and titles, the error list,
// the progress estimate, and whole scans of generated trees compared with find.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "platform/Platform.Errors.h"
#include "scanning/Korvalin.Root.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/scanning/VirtualRootTestSupport.h"
#include "tests/support/CapturedConsole.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

using namespace ScanTest;

namespace {

// Replaces the settings snapshot for the life of the object.
class TScopedSettings
{
public:
  explicit TScopedSettings(const std::function<void(TModelSettings&)>& pChange)
      : fOld(TModelSettings::Current())
  {
    auto lNew = std::make_shared<TModelSettings>(*fOld);
    pChange(*lNew);
    TModelSettings::SetCurrent(lNew);
  }
  ~TScopedSettings() { TModelSettings::SetCurrent(fOld); }

private:
  std::shared_ptr<const TModelSettings> fOld;
};

// An item with an error to report.
Ref<IHierarchicalObject> ErrorItem(const Ref<TCustomRoot>& pRoot, const QString& pName)
{
  const Ref<IHierarchicalElement> lItem = pRoot->GetRootFolder()->GetSubFolder(pName, true, {htFolder});
  Supports<IViewTypeSetter>(lItem)->SetValue(Own(vt_Error), QStringLiteral("Access is denied"));
  return Ref<IHierarchicalObject>(lItem);
}

} // namespace

// ---- paths ------------------------------------------------------------------------------------

TEST(CustomRoot, CredentialsNeverReachThePathTitleOrTexts)
{
  struct TCase
  {
    const char* Path;
    const char* Secret;
  };
  for (const TCase& lCase :
       {TCase{"sftp://alice:s3cr3t@host.example/data", "s3cr3t"},
        TCase{"https://bob:hunter2@dav.example/share/", "hunter2"}, TCase{"ftp://carol@files.example/pub", "carol"}}) {
    SCOPED_TRACE(lCase.Path);
    const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QString::fromLatin1(lCase.Path));
    lRoot->ExcludeStates(rsInitializing);
    for (const QString& lText :
         {lRoot->GetPath(), lRoot->ToString(), lRoot->GetTitle(), lRoot->GetFormattedString(Own(vt_DisplayPath)),
          lRoot->GetFormattedString(RootDisplayTitleColumn)}) {
      EXPECT_FALSE(lText.contains(QString::fromLatin1(lCase.Secret))) << qPrintable(lText);
      EXPECT_FALSE(lText.contains(QLatin1Char('@'))) << qPrintable(lText);
    }
  }
}

TEST(CustomRoot, UnixRootsTakeSlashesKeepNoCredentialsAndKnowTheTopOfAStore)
{
  const Ref<TCustomUnixRoot> lTop = Make<TCustomUnixRoot>(nullptr, nullptr, QStringLiteral("s3://key:secret@bucket/"));
  EXPECT_TRUE(lTop->HasState(rsUnixPaths));
  EXPECT_TRUE(lTop->HasState(rsDriveRoot));
  EXPECT_EQ(lTop->GetPathDelimiter(), QLatin1Char('/'));
  EXPECT_FALSE(lTop->GetPath().contains(QStringLiteral("secret")));

  const Ref<TCustomUnixRoot> lFolder = Make<TCustomUnixRoot>(nullptr, nullptr, QStringLiteral("s3://bucket/photos"));
  EXPECT_FALSE(lFolder->HasState(rsDriveRoot));
  EXPECT_FALSE(lFolder->GetPathComparer()->Equals(QStringLiteral("s3://bucket/A"), QStringLiteral("s3://bucket/a")));
}

TEST(CustomRoot, AWildcardPathKeepsItsPatternAndFiltersTheScan)
{
  const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/data/*.doc"));
  EXPECT_EQ(lRoot->GetPathWithWildcards(), QStringLiteral("/data/*.doc"));
  EXPECT_FALSE(lRoot->GetPath().contains(QLatin1Char('*')));
  EXPECT_EQ(lRoot->ToString(), QStringLiteral("/data/*.doc"));
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_DisplayPath)), QStringLiteral("/data/*.doc"));
  // The pattern goes into the filter with the delimiter and "*" appended.
  EXPECT_TRUE(lRoot->GetFormattedString(RootExpressionXmlColumn).contains(QStringLiteral("/data/*.doc/*")));
  EXPECT_FALSE(lRoot->GetIncludesEveryFile());

  const Ref<TCustomRoot> lPlain = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/data"));
  EXPECT_TRUE(lPlain->GetPathWithWildcards().isEmpty());
  EXPECT_EQ(lPlain->ToString(), QStringLiteral("/data"));
}

// ---- state ------------------------------------------------------------------------------------

// Removing a root stops it, and a word read before the removal (the stop of a scan, queued
// on another thread) brings back neither the root nor the following of its path.
TEST(CustomRoot, ARemovedRootIsStoppedAndStaysRemoved)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TScanRoot> lRoot = TScanRoot::Create(lFolder.path());
  lRoot->SetState(lRoot->GetState() | rsAutoUpdate);
  ASSERT_TRUE(lRoot->FollowsChanges());
  const TRootStates lBefore = lRoot->GetState();

  lRoot->SetState((lBefore & ~rsAutoUpdate) | rsDisposed);
  EXPECT_TRUE(lRoot->HasState(rsTerminated));
  EXPECT_TRUE(lRoot->HasState(rsDisposed));
  EXPECT_FALSE(lRoot->FollowsChanges());

  lRoot->SetState(lBefore | rsTerminated);
  EXPECT_TRUE(lRoot->HasState(rsDisposed));
  EXPECT_FALSE(lRoot->FollowsChanges());
  lRoot->Dispose();
}

// ---- values, titles, properties --------------------------------------------------------------

TEST(CustomRoot, WhileInitializingEveryRootValueIsZero)
{
  const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/data"));
  lRoot->HandleError(ErrorItem(lRoot, QStringLiteral("locked")));
  ASSERT_TRUE(lRoot->HasState(rsInitializing));
  for (const TShellColumnId& lColumn :
       {RootProgressColumn, RootFilesSeenColumn, RootErrorCountColumn, RootExcludedObjectsColumn, RootStateColumn})
    EXPECT_EQ(lRoot->GetPlainValue(lColumn), 0);
  lRoot->ExcludeStates(rsInitializing);
  EXPECT_EQ(lRoot->GetPlainValue(RootErrorCountColumn), 1);
  EXPECT_EQ(lRoot->GetPlainValue(RootStateColumn), int64_t(lRoot->GetState()));
  EXPECT_EQ(lRoot->GetPlainValue(RootProgressColumn), -1); // nothing runs
}

TEST(CustomRoot, ARenameReplacesTheRootPathAndSurvivesChangesOfTheRootFolder)
{
  const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/srv/backup"));
  EXPECT_TRUE(lRoot->CanRename());
  lRoot->Rename(QStringLiteral("Copy of %rootpath% and %ROOTPATH%"));
  EXPECT_EQ(lRoot->GetTitle(), QStringLiteral("Copy of /srv/backup and /srv/backup"));
  lRoot->Notify(Ref<IHierarchicalObject>(lRoot->GetRootFolder()), tvoChanged);
  EXPECT_EQ(lRoot->GetTitle(), QStringLiteral("Copy of /srv/backup and /srv/backup"));

  // Without a rename a change of the root folder drops the stored title.
  const Ref<TCustomRoot> lOther = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/srv/other"));
  lOther->SetTitle(QStringLiteral("stale"));
  lOther->Notify(Ref<IHierarchicalObject>(lOther->GetRootFolder()), tvoChanged);
  EXPECT_NE(lOther->GetTitle(), QStringLiteral("stale"));
}

TEST(CustomRoot, TheDisplayTitleNamesTheFilteredExtension)
{
  const TScopedSettings lSettings([](TModelSettings& pSettings) {
    pSettings.FilteredViewType = TShellColumnId(THierarchicalComparer::ExtensionsFilterFormatId, 1);
  });
  const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/data"));
  lRoot->SetRootProperty(QStringLiteral("doextensionsstatistics"), QStringLiteral("True"));
  EXPECT_TRUE(lRoot->GetDoExtensionsStatistics());
  EXPECT_TRUE(lRoot->GetFormattedString(RootDisplayTitleColumn).startsWith(QStringLiteral("File Extension: ")));
  lRoot->SetRootProperty(QStringLiteral("DoExtensionsStatistics"), QStringLiteral("false"));
  EXPECT_TRUE(lRoot->GetFormattedString(RootDisplayTitleColumn).isEmpty());
}

TEST(CustomRoot, RootPropertiesFallBackToTheCurrentValueAndSetValueKeepsAnUnchangedTree)
{
  const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/data"));
  lRoot->SetRootProperty(QStringLiteral("IsPreviousState"), QStringLiteral("perhaps"));
  EXPECT_FALSE(lRoot->HasState(rsPreviousState));
  lRoot->SetRootProperty(QStringLiteral("ISPREVIOUSSTATE"), QStringLiteral("1"));
  EXPECT_TRUE(lRoot->HasState(rsPreviousState));
  EXPECT_TRUE(lRoot->HasState(rsScanning));
  EXPECT_FALSE(lRoot->HasState(rsModifiable));
  EXPECT_NE(Supports<ITopSizeList>(lRoot), nullptr);
  lRoot->SetRootProperty(QStringLiteral("Root"), QString());
  EXPECT_FALSE(lRoot->HasState(rsScanning));

  const Ref<IHierarchicalElement> lBefore = lRoot->GetRootFolder();
  lRoot->SetValue(RootFileAgesDateTypeColumn, int(lRoot->GetFileAgesDateType()));
  EXPECT_EQ(lRoot->GetRootFolder(), lBefore);
  lRoot->SetValue(RootFileAgesDateTypeColumn, int(dtCreation));
  EXPECT_NE(lRoot->GetRootFolder(), lBefore);
  EXPECT_EQ(lRoot->GetFileAgesDateType(), dtCreation);
  lRoot->SetValue(RootExcludedObjectsColumn, 17);
  EXPECT_EQ(lRoot->ExcludedObjects(), 17);
  lRoot->Dispose();
}

// ---- errors -----------------------------------------------------------------------------------

TEST(CustomRoot, AnErrorItemIsListedOnceAndLeavesWithItsRemoval)
{
  const Ref<TCustomRoot> lRoot = Make<TCustomRoot>(nullptr, nullptr, QStringLiteral("/data"));
  lRoot->ExcludeStates(rsInitializing);
  const Ref<IHierarchicalObject> lItem = ErrorItem(lRoot, QStringLiteral("locked"));
  lRoot->ReportError(lItem);
  lRoot->HandleError(lItem);
  EXPECT_EQ(lRoot->ErrorCount(), 1);
  EXPECT_EQ(lRoot->GetPlainValue(RootErrorCountColumn), 1);
  EXPECT_TRUE(lRoot->GetFormattedString(Own(vt_Error)).endsWith(QStringLiteral(": Access is denied")));

  // Not while the root shows a stored state.
  lRoot->IncludeStates(rsPreviousState);
  lRoot->HandleError(ErrorItem(lRoot, QStringLiteral("other")));
  EXPECT_EQ(lRoot->ErrorCount(), 1);
  lRoot->ExcludeStates(rsPreviousState);

  lRoot->Notify(lItem, tvoRemove);
  EXPECT_EQ(lRoot->ErrorCount(), 0);
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lErrors = lRoot->GetErrors()->GetEnumerator();
  EXPECT_FALSE(lErrors->MoveNext());
  lRoot->Dispose();
}

namespace {

// A root whose end of scan in a run without a window is called directly.
class TUnreadItemsRoot : public TCustomRoot
{
public:
  using TCustomRoot::NoteUnreadItems;
  using TCustomRoot::TCustomRoot;
};

} // namespace

// In a run without a window, every folder the scan could not read is named on standard
// error and the first such failure sets the exit code: a lost or silent connection, a
// damaged source and a folder that refused access alike.
TEST(CustomRoot, EveryUnreadFolderIsNamedAndFailsTheRun)
{
  const uint32_t cCodes[] = {ERROR_NOT_CONNECTED, ERROR_TIMEOUT, ERROR_FILE_CORRUPT, ERROR_ACCESS_DENIED};
  const QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const int lExitCodeBefore = TRunMode::ExitCode();
  for (const uint32_t lCode : cCodes) {
    SCOPED_TRACE(lCode);
    TRunMode::SetExitCode(0);
    const Ref<TUnreadItemsRoot> lRoot = Make<TUnreadItemsRoot>(nullptr, nullptr, QStringLiteral("/data"));
    lRoot->ExcludeStates(rsInitializing);
    const Ref<IHierarchicalObject> lItem = ErrorItem(lRoot, QStringLiteral("unread"));
    Supports<IViewTypeSetter>(lItem)->SetValue(Own(vt_ErrorCode), QVariant(int32_t(lCode)));
    lRoot->HandleError(lItem);
    ASSERT_EQ(lRoot->ErrorCount(), 1);
    TCapturedConsole lErrors(STDERR_FILENO, lFolder.filePath(QStringLiteral("errors-%1").arg(lCode)));
    ASSERT_TRUE(lErrors.Capturing());
    lRoot->NoteUnreadItems();
    const QString lWritten = lErrors.Stop();
    EXPECT_EQ(TRunMode::ExitCode(), int(lCode));
    EXPECT_TRUE(lWritten.contains(QStringLiteral("Access is denied"))) << lWritten.toStdString();
    if (lCode != ERROR_FILE_CORRUPT) {
      EXPECT_TRUE(lWritten.contains(lItem->GetFullPath())) << lWritten.toStdString();
    }
    lRoot->Dispose();
  }
  TRunMode::SetExitCode(lExitCodeBefore);
}

// ---- progress ---------------------------------------------------------------------------------

TEST(ScanProgress, TheEstimateAveragesFolderAndFileShares)
{
  struct TCase
  {
    int64_t Files, Previous;
    int Folders, Finished;
    int64_t Elapsed, Expected;
  };
  const TCase lCases[] = {
      {500, 1000, 4, 2, 5000, 500000},   // 50 % and 50 %
      {500, 1000, 4, 1, 5000, 380000},   // (50 + 25) / 2 = 37.5: halves go to the even neighbour
      {500, 1000, 8, 3, 5000, 440000},   // 37.5 % rounds to 38, then (50 + 38) / 2
      {3000, 1000, 4, 4, 5000, 1000000}, // the file share stops at 100 %
      {3000, 1000, 0, 0, 5000, 1000000}, // no top-level folders: the file share alone
      {500, 0, 4, 3, 5000, 750000},      // no previous scan: the folder share alone
      {500, 0, 0, 0, 5000, 0},           // neither
      {19, 100, 4, 4, 5000, 0},          // too few files yet
      {500, 1000, 4, 2, 2499, 0},        // too early
      {500, 1000, 4, 2, 2500, 500000},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << lCase.Files << " of " << lCase.Previous << ", " << lCase.Finished << " of "
                                    << lCase.Folders << ", " << lCase.Elapsed << " ms");
    EXPECT_EQ(TScanProgress::Estimate(lCase.Files, lCase.Previous, lCase.Folders, lCase.Finished, lCase.Elapsed),
              lCase.Expected);
  }
}

TEST(ScanProgress, TheFinishedCountNeverGoesDown)
{
  TScanProgress lProgress;
  lProgress.RaiseFinishedFolders(3);
  lProgress.RaiseFinishedFolders(2);
  EXPECT_EQ(lProgress.LastFinishedFolders(), 3);
  lProgress.Reset();
  EXPECT_EQ(lProgress.LastFinishedFolders(), 0);
}

// ---- whole scans ------------------------------------------------------------------------------

class CustomRootScan : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sTree = new TTree({QStringLiteral("--files"), QStringLiteral("600"), QStringLiteral("--dirs"), QStringLiteral("60"),
                       QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--dense"),
                       QStringLiteral("--hostile")});
    if (sTree->Valid()) {
      // A link into the tree and a dangling one: links count as files and are not followed.
      const QByteArray lRoot = EncodeFileName(sTree->Path());
      [[maybe_unused]] const int lInto = ::symlink((lRoot + "/d00000").constData(), (lRoot + "/link-in").constData());
      [[maybe_unused]] const int lGone = ::symlink("/nonexistent/target", (lRoot + "/link-gone").constData());
    }
  }
  static void TearDownTestSuite()
  {
    delete sTree;
    sTree = nullptr;
  }
  void SetUp() override { ASSERT_FIXTURE(sTree->Outcome()); }
  static TTree* sTree;
};

TTree* CustomRootScan::sTree = nullptr;

TEST_F(CustomRootScan, TheRootTotalsEqualACountMadeWithFind)
{
  TFindTotals lFind;
  ASSERT_TRUE(CountWithFind(sTree->Path(), lFind));
  ASSERT_GT(lFind.Files, 600);

  const Ref<TScanRoot> lRoot = TScanRoot::Create(sTree->Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
  ASSERT_NE(lFolder, nullptr);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), lFind.Files);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), lFind.Size);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Allocated)), lFind.Allocated);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), lFind.Folders);
  EXPECT_EQ(lRoot->TotalFilesFound(), lFind.Files);
  EXPECT_EQ(lRoot->LastScanNumberOfFiles(), lFind.Files);
  EXPECT_TRUE(lRoot->HasState(rsScanFinished));
  EXPECT_FALSE(lRoot->HasState(rsScanning | rsInitializing));
  EXPECT_TRUE(lFolder->GetFolderState().Contains(fsSubFolderScanningFinished));
  EXPECT_EQ(lRoot->GetPlainValue(RootProgressColumn), -1);
  EXPECT_NE(lRoot->GetLatestPlausibleItemDate().Date, 0u);

  // A second scan of the same root counts the same.
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), lFind.Files);
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Allocated)), lFind.Allocated);
  lRoot->Dispose();
}

// The list of largest files (by space on disk, the default measure) holds the largest
// files of the tree, each once and under its own full path (a list whose members had no
// path took a new file for one already listed).
TEST_F(CustomRootScan, TheListOfLargestFilesHoldsTheLargestFilesUnderTheirPaths)
{
  ASSERT_TRUE(TModelSettings::Current()->UseSizeOnStorageforCompare);
  const TProgramRun lFind =
      RunProgram(QStringLiteral("find"),
                 {sTree->Path(), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("!"),
                  QStringLiteral("-type"), QStringLiteral("d"), QStringLiteral("-printf"), QStringLiteral("%b %p\\0")});
  ASSERT_TRUE(lFind.Succeeded());
  QHash<QByteArray, int64_t> lAllocated;
  std::vector<int64_t> lLargest;
  for (const QByteArray& lEntry : lFind.Output.split('\0')) {
    const qsizetype lSpace = lEntry.indexOf(' ');
    if (lSpace <= 0)
      continue;
    const int64_t lBytes = lEntry.left(lSpace).toLongLong() * 512;
    lAllocated.insert(lEntry.mid(lSpace + 1), lBytes);
    if (lBytes > 0)
      lLargest.push_back(lBytes);
  }
  std::sort(lLargest.rbegin(), lLargest.rend());
  const size_t lCapacity = size_t(TModelSettings::Current()->NumberOfTopFiles);
  ASSERT_GT(lLargest.size(), lCapacity);
  lLargest.resize(lCapacity);

  const Ref<TScanRoot> lRoot = TScanRoot::Create(sTree->Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  const auto lList = Supports<IConcurrentList<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(lRoot));
  ASSERT_TRUE(lList);
  std::vector<int64_t> lListed;
  QSet<QByteArray> lPaths;
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lMembers = lList->GetEnumerator();
  while (lMembers->MoveNext()) {
    const QByteArray lPath = EncodeFileName(lMembers->GetCurrent()->GetFullPath());
    SCOPED_TRACE(lPath.toStdString());
    EXPECT_TRUE(lAllocated.contains(lPath));
    EXPECT_FALSE(lPaths.contains(lPath));
    lPaths.insert(lPath);
    lListed.push_back(lMembers->GetCurrent()->GetAllocated());
    EXPECT_EQ(lListed.back(), lAllocated.value(lPath, -1));
  }
  EXPECT_EQ(lListed, lLargest);
  lRoot->Dispose();
}

TEST_F(CustomRootScan, ProgressCountsTopLevelFoldersAndComparesFilesWithThePreviousScan)
{
  const QString lPath = sTree->Scratch() + QStringLiteral("/progress");
  for (const char* lName : {"", "/a", "/b", "/c", "/d"})
    ASSERT_EQ(::mkdir(EncodeFileName(lPath + QString::fromLatin1(lName)).constData(), 0755), 0);
  const Ref<TScanRoot> lRoot = TScanRoot::Create(lPath);
  lRoot->InitProgressMax();
  EXPECT_EQ(lRoot->NumFolders(), 4);

  // A scan under way with a fixed clock: 500 files seen of 1000 last time, no folder done.
  lRoot->PreviousFiles = 1000;
  lRoot->SetValue(RootScanTimeColumn, qint64(TQivFileTime::Now().Date));
  lRoot->IncludeStates(rsScanning);
  lRoot->AddFilesSeen(19);
  EXPECT_FALSE(lRoot->HasState(rsInitializing)); // the first file ends the start
  lRoot->Now = lRoot->GetScanTimeStamp().Date + 5000 * TQivFileTime::TicksPerMilliSecond;
  EXPECT_EQ(lRoot->GetProgress(), 0); // fewer than 20 files
  lRoot->AddFilesSeen(481);
  EXPECT_EQ(lRoot->GetProgress(), 250000); // (50 % + 0 %) / 2
  EXPECT_EQ(lRoot->GetPlainValue(RootProgressColumn), 250000);
  EXPECT_EQ(lRoot->GetPlainValue(RootFilesSeenColumn), 500);
  lRoot->Now = lRoot->GetScanTimeStamp().Date + 2499 * TQivFileTime::TicksPerMilliSecond;
  EXPECT_EQ(lRoot->GetProgress(), 0); // too early
  lRoot->ExcludeStates(rsScanning);
  EXPECT_EQ(lRoot->GetProgress(), -1);
  lRoot->Dispose();
}

TEST_F(CustomRootScan, APausedScanWaitsAndGoesOnWhenResumed)
{
  TFindTotals lFind;
  ASSERT_TRUE(CountWithFind(sTree->Path(), lFind));
  const Ref<TScanRoot> lRoot = TScanRoot::Create(sTree->Path());
  EXPECT_FALSE(lRoot->GetPaused()); // no engine yet
  lRoot->Scan();
  lRoot->SetPaused(true);
  EXPECT_TRUE(lRoot->GetPaused());
  lRoot->SetPaused(false);
  EXPECT_FALSE(lRoot->GetPaused());
  ASSERT_TRUE(lRoot->WaitForFinishedScans(1));
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), lFind.Files);
  lRoot->Dispose();
}

TEST_F(CustomRootScan, AStoppedScanFinishesWithoutACountForTheNextEstimate)
{
  const Ref<TScanRoot> lRoot = TScanRoot::Create(sTree->Path());
  lRoot->EndWaitsForTermination = true;
  lRoot->Scan();
  lRoot->SetPaused(true);
  lRoot->Terminate();
  EXPECT_TRUE(lRoot->HasState(rsTerminated));
  ASSERT_TRUE(lRoot->WaitForFinishedScans(1));
  // The stopped engine's end of work may run inside Terminate; the end of a scan resets
  // the token for the next one, while the root keeps its terminated state.
  EXPECT_TRUE(lRoot->HasState(rsTerminated));
  EXPECT_FALSE(lRoot->IsCancellationRequested());
  EXPECT_EQ(lRoot->LastScanNumberOfFiles(), NoPlainValue);
  EXPECT_FALSE(lRoot->HasState(rsScanning));

  // The next scan runs to the end again.
  lRoot->EndWaitsForTermination = false;
  TFindTotals lFind;
  ASSERT_TRUE(CountWithFind(sTree->Path(), lFind));
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_FALSE(lRoot->HasState(rsTerminated));
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), lFind.Files);
  lRoot->Dispose();
}

// A folder that a stopped scan never listed carries the not-scanned error and shows "Not
// scanned" in its size and count cells (the Details list and the reports read them), not
// the zeros of an empty folder; it counts among the folders that left the scan incomplete.
// A folder listed in part keeps its figures.
TEST_F(CustomRootScan, AFolderAStoppedScanNeverListedIsNotScannedInItsCells)
{
  const QString lPath = sTree->Scratch() + QStringLiteral("/stopped");
  for (const char* lName : {"", "/never", "/empty", "/part"})
    ASSERT_EQ(::mkdir(EncodeFileName(lPath + QString::fromLatin1(lName)).constData(), 0755), 0);
  QFile lFile(lPath + QStringLiteral("/part/a.txt"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(lFile.write("12345"), 5);
  lFile.close();
  const Ref<TScanRoot> lRoot = TScanRoot::Create(lPath);
  ASSERT_TRUE(lRoot->ScanAndWait());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  struct TCase
  {
    const char* Name;
    bool Marked;
    bool NotScanned;
  };
  const TCase lCases[] = {{"never", true, true}, {"empty", false, false}, {"part", true, false}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<IHierarchicalElement> lFolder = lTop->GetSubFolder(QString::fromLatin1(lCase.Name), false, {htFolder});
    ASSERT_TRUE(lFolder);
    if (lCase.Marked) {
      const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lFolder);
      ASSERT_TRUE(lSetter);
      lSetter->SetValue(Own(vt_ErrorCode), QVariant(int32_t(ERROR_CANCELLED)));
      lSetter->SetValue(Own(vt_Error), NotScannedText(!lCase.NotScanned));
    }
    for (const TViewType lColumn : {vt_Size, vt_Allocated, vt_Files, vt_Folders}) {
      const QString lText = lFolder->GetFormattedString(Own(lColumn));
      if (lCase.NotScanned)
        EXPECT_EQ(lText, QStringLiteral("Not scanned")) << lColumn;
      else
        EXPECT_NE(lText, QStringLiteral("Not scanned")) << lColumn;
    }
    EXPECT_EQ(LeavesTheScanIncomplete(Ref<IHierarchicalObject>(lFolder)), lCase.Marked);
  }
  EXPECT_EQ(ItemsLeftUnread(lRoot->GetErrors()).size(), 2);
  EXPECT_NE(lTop->GetFormattedString(Own(vt_Size)), QStringLiteral("Not scanned"));
  lRoot->Dispose();
}

namespace {

// A root whose scan is stopped when its walk meets the folder named StopAt: the user's
// Stop at that moment of the scan.
class TStoppedAtRoot : public TScanRoot
{
public:
  using TScanRoot::TScanRoot;
  static Ref<TStoppedAtRoot> Create(const QString& pPath)
  {
    RegisterLocalEnumerators();
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        pPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    return Make<TStoppedAtRoot>(TRootArguments{nullptr, lEnumerator, pPath});
  }
  bool IsIncluded(const Ref<IHierarchicalBase>& pItem, bool pCount) override
  {
    // The walk counts what it leaves out; the progress estimate's look at the top level
    // before the walk does not.
    if (pCount && pItem->IsFolder() && pItem->GetObjectName() == StopAt && !fStopped.exchange(true))
      Terminate();
    return TScanRoot::IsIncluded(pItem, pCount);
  }
  QString StopAt;

private:
  std::atomic<bool> fStopped{false};
};

} // namespace

// A scan stopped on its way (one thread: the top folder's level queues a job per folder,
// and the stop drops them) leaves every top-level folder not scanned and reported as such:
// nothing below them is read, the root's errors are those folders (and the top folder when
// the stop broke off its listing), and the root counts as a stopped scan.
TEST_F(CustomRootScan, AStoppedScanMarksTheFoldersItNeverReached)
{
  const TScopedSettings lOneThread([](TModelSettings& pSettings) { pSettings.MaximumThreads = 1; });
  const QString lPath = sTree->Scratch() + QStringLiteral("/stop-on-the-way");
  const QStringList lNames{QStringLiteral("a"), QStringLiteral("stop-here"), QStringLiteral("z")};
  ASSERT_EQ(::mkdir(EncodeFileName(lPath).constData(), 0755), 0);
  for (const QString& lName : lNames) {
    ASSERT_EQ(::mkdir(EncodeFileName(lPath + QLatin1Char('/') + lName).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(EncodeFileName(lPath + QLatin1Char('/') + lName + QStringLiteral("/below")).constData(), 0755),
              0);
    QFile lFile(lPath + QLatin1Char('/') + lName + QStringLiteral("/below/f.txt"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write("123"), 3);
  }
  const Ref<TStoppedAtRoot> lRoot = TStoppedAtRoot::Create(lPath);
  lRoot->StopAt = QStringLiteral("stop-here");
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_TRUE(lRoot->HasState(rsTerminated));
  EXPECT_TRUE(IsStoppedScan(lRoot->GetState()));
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  EXPECT_EQ(lTop->GetPlainValue(Own(vt_Files)), 0);
  QSet<QString> lUnread;
  for (const Ref<IHierarchicalObject>& lItem : ItemsLeftUnread(lRoot->GetErrors())) {
    EXPECT_EQ(lItem->GetPlainValue(Own(vt_ErrorCode)), ERROR_CANCELLED) << lItem->GetFullPath().toStdString();
    lUnread.insert(lItem->GetFullPath());
  }
  EXPECT_EQ(lUnread.size(), lRoot->ErrorCount());
  // "stop-here" was met, so it was made; the others are made when the listing met them
  // before the stop.
  for (const QString& lName : lNames) {
    SCOPED_TRACE(lName.toStdString());
    const Ref<IHierarchicalElement> lFolder = lTop->GetSubFolder(lName, false, {htFolder});
    if (!lFolder) {
      EXPECT_NE(lName, QStringLiteral("stop-here"));
      // A folder the listing did not reach leaves the top folder listed in part.
      EXPECT_TRUE(lUnread.contains(lTop->GetFullPath()));
      EXPECT_EQ(lTop->GetFormattedString(Own(vt_Error)), NotScannedText(true));
      continue;
    }
    EXPECT_TRUE(lUnread.contains(lFolder->GetFullPath()));
    EXPECT_EQ(lFolder->GetFormattedString(Own(vt_Error)), NotScannedText(false));
    EXPECT_EQ(lFolder->GetFormattedString(Own(vt_Size)), QStringLiteral("Not scanned"));
    EXPECT_FALSE(lFolder->GetSubFolder(QStringLiteral("below"), false, {htFolder}));
  }
  lRoot->Dispose();
}

namespace {

// Collects the error dialogs shown while it is installed.
class TErrorDialogCapture : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    std::lock_guard lGuard(fLock);
    fShown.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  QStringList Shown()
  {
    std::lock_guard lGuard(fLock);
    return fShown;
  }

private:
  std::mutex fLock;
  QStringList fShown;
};

} // namespace

TEST_F(CustomRootScan, AMissingPathLeavesItsErrorOnTheRootAndStartsNothing)
{
  const QString lMissing = sTree->Scratch() + QStringLiteral("/does-not-exist");
  const Ref<TErrorDialogCapture> lDialogs = Make<TErrorDialogCapture>();
  TDialog::SetHost(lDialogs);
  const bool lWasUnattended = TRunMode::Unattended();
  TRunMode::SetUnattended(false);
  for (const bool lWithEnumerator : {true, false}) {
    SCOPED_TRACE(lWithEnumerator);
    const Ref<TScanRoot> lRoot = TScanRoot::Create(lMissing, lWithEnumerator);
    const qsizetype lShownBefore = lDialogs->Shown().size();
    lRoot->Scan();
    // In an interactive run the error is shown once, named by the root's path.
    ASSERT_EQ(lDialogs->Shown().size(), lShownBefore + 1);
    EXPECT_TRUE(lDialogs->Shown().last().startsWith(lRoot->ToString() + QStringLiteral(": ")));
    const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
    ASSERT_NE(lFolder, nullptr);
    EXPECT_FALSE(lFolder->GetFormattedString(Own(vt_Error)).isEmpty());
    EXPECT_NE(lFolder->GetPlainValue(Own(vt_ErrorCode)), 0);
    EXPECT_FALSE(lRoot->GetFormattedString(Own(vt_Error)).isEmpty());
    EXPECT_FALSE(lRoot->HasState(rsScanning | rsInitializing | rsModifiable));
    EXPECT_EQ(lRoot->FinishedScans(), 0);
    lRoot->Dispose();
  }
  TRunMode::SetUnattended(lWasUnattended);
  TDialog::SetHost(nullptr);
}

namespace {

// Records the paths a scan hands to the recently scanned list.
class TRecordedScannedPaths : public TInterfacedObject,
                              public virtual IRecentlyScannedPaths,
                              public TRecordedLines<TRecordedScannedPaths>
{
public:
  explicit TRecordedScannedPaths(const QVariantList&) {}
  void Add(const QString& pPath) override { Record(pPath); }
};

} // namespace

// A scan puts its path on the list of recently scanned paths; the scan of a comparison
// source does not.
TEST_F(CustomRootScan, AScanAddsItsPathToTheRecentlyScannedPathsUnlessItIsAComparisonSource)
{
  TQivGlobalContainer::RegisterType<IRecentlyScannedPaths, TRecordedScannedPaths>();
  TQivGlobalContainer::Build();
  TRecordedScannedPaths::Take();

  const Ref<TScanRoot> lRoot = TScanRoot::Create(sTree->Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_EQ(TRecordedScannedPaths::Take(), QStringList{lRoot->ToString()});
  EXPECT_FALSE(lRoot->ToString().isEmpty());
  lRoot->Dispose();

  const Ref<TScanRoot> lSource = TScanRoot::Create(sTree->Path());
  lSource->IncludeStates(rsComparisonSource);
  ASSERT_TRUE(lSource->ScanAndWait());
  EXPECT_TRUE(TRecordedScannedPaths::Take().isEmpty());
  lSource->Dispose();
  TQivGlobalContainer::Finalize();
}

namespace {

// A root that scans in a loop while Loop is set, as the switch "LOOP" makes every root.
class TLoopingRoot : public TScanRoot
{
public:
  using TScanRoot::TScanRoot;
  std::atomic<bool> Loop{true};

protected:
  bool ScansInLoop() override { return Loop.load(); }
};

} // namespace

TEST_F(CustomRootScan, ARootThatScansInALoopStartsTheNextScanAfterEachOne)
{
  RegisterLocalEnumerators();
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      sTree->Path(), THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<TLoopingRoot> lRoot = Make<TLoopingRoot>(TRootArguments{nullptr, lEnumerator, sTree->Path()});
  lRoot->Scan();
  // The loop goes on by itself: a third scan ends without being asked for.
  ASSERT_TRUE(lRoot->WaitForFinishedScans(3));
  const int64_t lFiles = lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files));
  EXPECT_GT(lFiles, 0);
  // Switched off, the loop still ends the scan it has started (or queued), which counts
  // the same tree.
  lRoot->Loop = false;
  const int lNow = lRoot->FinishedScans();
  ASSERT_TRUE(lRoot->WaitForFinishedScans(lNow + 1));
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), lFiles);
  lRoot->Dispose();
}

namespace {

// Records what a scan's end tells the user.
class TRecordedFeedback : public TInterfacedObject,
                          public virtual IScanEndFeedback,
                          public TRecordedLines<TRecordedFeedback>
{
public:
  explicit TRecordedFeedback(const QVariantList&) {}
  void ShowErrors(const Ref<IScanErrorProvider>& pErrors) override
  {
    int lCount = 0;
    const Ref<IEnumerator<Ref<IHierarchicalObject>>> lItems = pErrors->GetErrors()->GetEnumerator();
    while (lItems->MoveNext())
      ++lCount;
    Record(QStringLiteral("errors: %1").arg(lCount));
  }
  void Notify(const QString& pTitle, const QString& pText) override
  {
    Record(QStringLiteral("notify: ") + (pTitle.isEmpty() ? QStringLiteral("(no title)") : QStringLiteral("title")) +
           QStringLiteral(" | ") + pText);
  }
};

// A root whose scan reports an error item and looks as long as asked when it ends.
class TFeedbackRoot : public TScanRoot
{
public:
  using TScanRoot::TScanRoot;
  bool AddError = false;
  int64_t Seconds = 0;

  void ScanFinished() override
  {
    if (AddError)
      HandleError(ErrorItem(Ref<TCustomRoot>(this), QStringLiteral("locked")));
    SetScanTimeStamp(TQivFileTime(CurrentTime().Date - uint64_t(Seconds) * TQivFileTime::TicksPerSecond));
    TScanRoot::ScanFinished();
  }
};

} // namespace

// The end of a scan in an interactive run shows the errors when they are to be shown, else
// a notification after more than 30 whole seconds; an unattended run is told nothing.
TEST_F(CustomRootScan, TheEndOfAScanShowsTheErrorsOrANotification)
{
  TQivGlobalContainer::RegisterType<IScanEndFeedback, TRecordedFeedback>();
  TQivGlobalContainer::Build();
  const bool lWasUnattended = TRunMode::Unattended();
  TFindTotals lFind;
  ASSERT_TRUE(CountWithFind(sTree->Path(), lFind));
  const struct
  {
    const char* Name;
    bool Unattended;
    bool ShowErrors;
    bool AddError;
    int64_t Seconds;
    bool Notified;
    bool ErrorsShown;
  } cCases[] = {
      {"errors shown", false, true, true, 40, false, true},
      {"errors not to be shown, long scan", false, false, true, 40, true, false},
      {"long scan", false, true, false, 31, true, false},
      {"30 seconds are not more than 30", false, true, false, 30, false, false},
      {"unattended", true, true, true, 40, false, false},
  };
  RegisterLocalEnumerators();
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TRunMode::SetUnattended(lCase.Unattended);
    TScopedSettings lSettings([&](TModelSettings& pSettings) { pSettings.ShowErrors = lCase.ShowErrors; });
    const Ref<TFeedbackRoot> lRoot = Make<TFeedbackRoot>(TRootArguments{
        nullptr,
        THierarchicalEnumeratorFactory::CreateForPath(
            sTree->Path(),
            THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions)),
        sTree->Path()});
    lRoot->AddError = lCase.AddError;
    lRoot->Seconds = lCase.Seconds;
    TRecordedFeedback::Take();
    ASSERT_TRUE(lRoot->ScanAndWait());
    QStringList lExpected;
    if (lCase.ErrorsShown)
      lExpected << QStringLiteral("errors: 1");
    if (lCase.Notified)
      lExpected << QStringLiteral("notify: title | ") + FormatFloatWithSeparators(double(lFind.Files), 0) +
                       QStringLiteral(" files in path \"") + lRoot->ToString() +
                       QStringLiteral("\" have been processed.");
    EXPECT_EQ(TRecordedFeedback::Take(), lExpected);
    lRoot->Dispose();
  }
  TRunMode::SetUnattended(lWasUnattended);
  TQivGlobalContainer::Finalize();
}

// On Linux a name may hold any character but "/" and NUL: a folder whose name begins or
// ends with a double quote is a folder like any other, not a quoted path.
TEST(CustomRoot, AFolderWithDoubleQuotesInItsNameIsScanned)
{
  QTemporaryDir lTop;
  ASSERT_TRUE(lTop.isValid());
  for (const char* lName : {"q\"", "\"q", "\"q\"", "a\"b", "\"\"", "\""}) {
    SCOPED_TRACE(lName);
    const QString lPath = lTop.path() + QLatin1Char('/') + QString::fromUtf8(lName);
    ASSERT_TRUE(VirtualRootTest::WriteFiles(lPath, {{QStringLiteral("sub/f.txt"), 5}}));
    const Ref<TScanRoot> lRoot = TScanRoot::Create(lPath);
    ASSERT_TRUE(lRoot->ScanAndWait());
    const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
    ASSERT_NE(lFolder, nullptr);
    EXPECT_EQ(lFolder->GetFormattedString(Own(vt_Error)), QString());
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), 1);
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 5);
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), 1);
    lRoot->Dispose();
  }
}

namespace {

// Counts the ends of scans its root reports for its root folder.
class TFinishedObserver : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  void Update(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    if (pOperation == tvoFinished)
      ++Finished;
  }
  std::atomic<int> Finished{0};
};

} // namespace

// A path no enumerator reads ends its scan at once: the root leaves its scanning states,
// keeps the error and reports the end to its observers.
TEST(CustomRoot, APathNoEnumeratorReadsEndsItsScanWithItsError)
{
  const Ref<TErrorDialogCapture> lDialogs = Make<TErrorDialogCapture>();
  TDialog::SetHost(lDialogs);
  const bool lWasUnattended = TRunMode::Unattended();
  TRunMode::SetUnattended(false);
  const QString lPath = QStringLiteral("not-a-rooted-path");
  const Ref<TScanRoot> lRoot = TScanRoot::Create(lPath);
  const Ref<TFinishedObserver> lObserver = Make<TFinishedObserver>();
  lRoot->Subscribe(lObserver);
  lRoot->Scan();
  EXPECT_FALSE(lRoot->HasState(rsScanning | rsInitializing | rsModifiable));
  EXPECT_EQ(lObserver->Finished.load(), 1);
  const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
  ASSERT_NE(lFolder, nullptr);
  EXPECT_TRUE(lFolder->GetFormattedString(Own(vt_Error)).contains(QStringLiteral("This path type is not supported")));
  ASSERT_EQ(lDialogs->Shown().size(), 1);
  EXPECT_TRUE(lDialogs->Shown().first().endsWith(QStringLiteral("This path type is not supported: ") + lPath));
  lRoot->Unsubscribe(lObserver);
  lRoot->Dispose();
  TRunMode::SetUnattended(lWasUnattended);
  TDialog::SetHost(nullptr);
}

namespace {

// The text the owner column shows for a user id, worked out from the user database
// directly: the user's name, the SID text of a user without one.
QString ExpectedOwnerText(uid_t pUser)
{
  if (const struct passwd* lEntry = ::getpwuid(pUser))
    return QString::fromLocal8Bit(lEntry->pw_name);
  return QStringLiteral("S-1-22-1-%1").arg(pUser);
}

// A user id the user database has no entry for; 0 when none is found.
uid_t UnnamedUserId()
{
  for (uid_t lUser = 4000000; lUser < 4000100; ++lUser)
    if (!::getpwuid(lUser))
      return lUser;
  return 0;
}

// The file nodes of pFolder by name, filled on demand (with pType htFolder: its folder
// nodes).
QHash<QString, Ref<IHierarchicalElement>> FilledFilesOf(const Ref<IHierarchicalElement>& pFolder,
                                                        THierarchicalObjectType pType = htFile)
{
  QHash<QString, Ref<IHierarchicalElement>> lFiles;
  const TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFile}, nullptr);
  const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(lLevel)->GetValue();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetHierarchicalObjectType() == pType)
      lFiles.insert(lChildren->GetCurrent()->GetObjectName(), lChildren->GetCurrent());
  return lFiles;
}

} // namespace

// The owner of a file node that its folder's fill made is the one the supplier reads of the
// file: this user's files, another user's, a user without a name (its SID text), and a link
// (its target's owner, while the fill's status is the link's own). The node keeps what the
// fill read: a file removed after the fill still shows it, and only an invalidated owner
// column reads the file system again.
TEST(CustomRoot, TheOwnerOfAFilledFileIsTheOwnerTheSupplierReads)
{
  // Answered on this thread, as an export reads them.
  TMetaDataCache::BeginNoAsync();
  const auto lAsync = qScopeGuard([] { TMetaDataCache::EndNoAsync(); });
  QTemporaryDir lTop;
  ASSERT_TRUE(lTop.isValid());
  const QString lPath = lTop.path();
  ASSERT_TRUE(VirtualRootTest::WriteFiles(lPath, {{QStringLiteral("mine.txt"), 3},
                                                  {QStringLiteral("other.txt"), 4},
                                                  {QStringLiteral("unnamed.txt"), 5},
                                                  {QStringLiteral("target.txt"), 6},
                                                  {QStringLiteral("removed.txt"), 7}}));
  ASSERT_EQ(::symlink("target.txt", EncodeFileName(lPath + QStringLiteral("/link")).constData()), 0);
  const auto lChown = [&lPath](const char* pName, uid_t pUser) {
    return ::lchown(EncodeFileName(lPath + QLatin1Char('/') + QLatin1String(pName)).constData(), pUser, gid_t(-1)) == 0;
  };
  // As root: files of other owners (nobody, an id without a name), and a link whose target
  // belongs to another user than the link itself.
  const uid_t lUnnamed = UnnamedUserId();
  const bool lOthers = ::geteuid() == 0 && lUnnamed != 0 && lChown("other.txt", 65534) &&
                       lChown("unnamed.txt", lUnnamed) && lChown("target.txt", 65534);
  const QHash<QString, uid_t> lOwners{{QStringLiteral("mine.txt"), ::geteuid()},
                                      {QStringLiteral("other.txt"), lOthers ? 65534 : ::geteuid()},
                                      {QStringLiteral("unnamed.txt"), lOthers ? lUnnamed : ::geteuid()},
                                      {QStringLiteral("link"), lOthers ? 65534 : ::geteuid()},
                                      {QStringLiteral("removed.txt"), ::geteuid()}};

  const Ref<TScanRoot> lRoot = TScanRoot::Create(lPath);
  ASSERT_TRUE(lRoot->ScanAndWait());
  const QHash<QString, Ref<IHierarchicalElement>> lFiles = FilledFilesOf(lRoot->GetRootFolder());
  ASSERT_EQ(lFiles.size(), 6);
  ASSERT_EQ(::unlink(EncodeFileName(lPath + QStringLiteral("/removed.txt")).constData()), 0);
  for (auto lOwner = lOwners.cbegin(); lOwner != lOwners.cend(); ++lOwner) {
    SCOPED_TRACE(lOwner.key().toStdString());
    const Ref<IHierarchicalElement> lFile = lFiles.value(lOwner.key());
    ASSERT_TRUE(lFile);
    EXPECT_EQ(lFile->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(lOwner.value()));
    if (lOwner.key() != QStringLiteral("removed.txt")) {
      EXPECT_EQ(lFile->GetFormattedString(Own(vt_Owner)), TFile::GetOwnerText(lFile->GetFullPath()));
    }
  }
  EXPECT_TRUE(
      TFile::GetOwnerText(lFiles.value(QStringLiteral("removed.txt"))->GetFullPath()).startsWith(ResStr("Error")));

  // A changed owner is read again once the column is invalidated.
  if (lOthers) {
    const Ref<IFolderData> lMine = Supports<IFolderData>(lFiles.value(QStringLiteral("mine.txt")));
    ASSERT_TRUE(lMine && lChown("mine.txt", 65534));
    EXPECT_EQ(lMine->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(::geteuid()));
    lMine->InvalidateColumn(Own(vt_Owner), false);
    EXPECT_EQ(lMine->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(65534));
  }
  lRoot->Dispose();
}

// The owner of a folder node is the one its entry told the scan, the same the supplier reads
// of the folder: this user's folders, another user's below one of this user's, a user
// without a name (its SID text) below another user's. The node keeps what the scan read: a
// folder removed after the scan still shows it, and only an invalidated owner column reads
// the file system again. The scan's top folder, which no entry told of, is read by path.
TEST(CustomRoot, TheOwnerOfAScannedFolderIsTheOwnerItsEntryTold)
{
  TMetaDataCache::BeginNoAsync();
  const auto lAsync = qScopeGuard([] { TMetaDataCache::EndNoAsync(); });
  QTemporaryDir lTop;
  ASSERT_TRUE(lTop.isValid());
  const QString lPath = lTop.path();
  const auto lFolderPath = [&lPath](const char* pName) {
    return EncodeFileName(lPath + QLatin1Char('/') + QLatin1String(pName));
  };
  for (const char* lName : {"mine", "other", "other/unnamed", "removed"})
    ASSERT_EQ(::mkdir(lFolderPath(lName).constData(), 0755), 0) << lName;
  const auto lChown = [&lFolderPath](const char* pName, uid_t pUser) {
    return ::lchown(lFolderPath(pName).constData(), pUser, gid_t(-1)) == 0;
  };
  const uid_t lUnnamed = UnnamedUserId();
  const bool lOthers = ::geteuid() == 0 && lUnnamed != 0 && lChown("other", 65534) && lChown("other/unnamed", lUnnamed);
  const QHash<QString, uid_t> lOwners{{QStringLiteral("mine"), ::geteuid()},
                                      {QStringLiteral("other"), lOthers ? 65534 : ::geteuid()},
                                      {QStringLiteral("unnamed"), lOthers ? lUnnamed : ::geteuid()},
                                      {QStringLiteral("removed"), ::geteuid()}};

  const Ref<TScanRoot> lRoot = TScanRoot::Create(lPath);
  ASSERT_TRUE(lRoot->ScanAndWait());
  QHash<QString, Ref<IHierarchicalElement>> lFolders = FilledFilesOf(lRoot->GetRootFolder(), htFolder);
  ASSERT_EQ(lFolders.size(), 3);
  lFolders.insert(FilledFilesOf(lFolders.value(QStringLiteral("other")), htFolder));
  ASSERT_EQ(lFolders.size(), 4);
  ASSERT_EQ(::rmdir(lFolderPath("removed").constData()), 0);
  for (auto lOwner = lOwners.cbegin(); lOwner != lOwners.cend(); ++lOwner) {
    SCOPED_TRACE(lOwner.key().toStdString());
    const Ref<IHierarchicalElement> lFolder = lFolders.value(lOwner.key());
    ASSERT_TRUE(lFolder);
    EXPECT_EQ(lFolder->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(lOwner.value()));
    if (lOwner.key() != QStringLiteral("removed")) {
      EXPECT_EQ(lFolder->GetFormattedString(Own(vt_Owner)), TFile::GetOwnerText(lFolder->GetFullPath()));
    }
  }
  EXPECT_TRUE(
      TFile::GetOwnerText(lFolders.value(QStringLiteral("removed"))->GetFullPath()).startsWith(ResStr("Error")));
  EXPECT_EQ(lRoot->GetRootFolder()->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(::geteuid()));

  // A changed owner is read again once the column is invalidated.
  if (lOthers) {
    const Ref<IFolderData> lMine = Supports<IFolderData>(lFolders.value(QStringLiteral("mine")));
    ASSERT_TRUE(lMine && lChown("mine", 65534));
    EXPECT_EQ(lMine->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(::geteuid()));
    lMine->InvalidateColumn(Own(vt_Owner), false);
    EXPECT_EQ(lMine->GetFormattedString(Own(vt_Owner)), ExpectedOwnerText(65534));
  }
  lRoot->Dispose();
}

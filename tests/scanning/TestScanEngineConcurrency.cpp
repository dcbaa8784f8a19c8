// Scans on the engine's pool: a generated tree with hostile names against find, the
// statistics against an independent count, failures stored on their folders, pause,
// resume and cancellation.
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Korvalin.ScanLevel.h"
#include "tests/scanning/TestScanEngineSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThreadStacks.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

// Removes a folder and everything below it when the test ends: a name that is not UTF-8 is
// more than QTemporaryDir removes.
struct TRemovedAtEnd
{
  QByteArray Path;
  ~TRemovedAtEnd() { RemoveTreeAt(Path); }
};

// ---- a generated tree against find ----------------------------------------------------

class ScanEngineTree : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sFolder = new QTemporaryDir();
    if (!sFolder->isValid()) {
      sOutcome.Failure = "no temporary folder for the tree";
      return;
    }
    const QString lRoot = sFolder->path() + QStringLiteral("/tree");
    const TGeneratedTree lTree = BuildGeneratedTree(
        lRoot, {QStringLiteral("--files"), QStringLiteral("3000"), QStringLiteral("--dirs"), QStringLiteral("300"),
                QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--hostile")});
    if (!lTree.Built) {
      sOutcome = lTree.Outcome();
      return;
    }
    // Files with data, so that allocated space is not all 0; a folder of links.
    const QByteArray lBytes = EncodeFileName(lRoot);
    const QByteArray lData(20000, 'x');
    ::mkdir(lBytes + "/zz-data", 0755);
    for (const char* lName : {"/zz-data/a.bin", "/zz-data/B.BIN", "/d00001/c.dat"}) {
      const int lHandle = ::open(lBytes + lName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (lHandle >= 0) {
        [[maybe_unused]] const ssize_t lWritten = ::write(lHandle, lData.constData(), lData.size());
        ::close(lHandle);
      }
    }
    ::symlink("../zz-data/a.bin", lBytes + "/d00001/link-to-file");
    ::symlink("..", lBytes + "/zz-data/link-up");
    sFound = new TFoundTree();
    if (!sFound->Read(lRoot)) {
      sOutcome.Failure = "find could not list the generated tree";
      return;
    }
    // Dates spread over years and owners over three users (when we may), so that every
    // age interval and more than one owner show.
    const time_t lNow = ::time(nullptr);
    int lIndex = 0;
    for (TFoundFile& lFile : sFound->Files) {
      const QByteArray lPath = lBytes + '/' + lFile.Path;
      const time_t lChanged = lNow - time_t(lIndex % 1500) * 86400 - (lIndex % 7) * 3600;
      const struct timespec lTimes[2] = {{lChanged, 0}, {lChanged, 0}};
      if (::utimensat(AT_FDCWD, lPath.constData(), lTimes, AT_SYMLINK_NOFOLLOW) == 0)
        lFile.Changed = double(lChanged);
      if (IsRunningAsRoot() && lIndex % 3 != 0) {
        const uid_t lOwner = lIndex % 3 == 1 ? 1 : 65534;
        if (::lchown(lPath.constData(), lOwner, gid_t(-1)) == 0)
          lFile.Owner = lOwner;
      }
      ++lIndex;
    }
    sRoot = lRoot;
  }
  static void TearDownTestSuite()
  {
    if (sFolder)
      RemoveTreeAt(EncodeFileName(sFolder->path()));
    delete sFolder;
    sFolder = nullptr;
    delete sFound;
    sFound = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sOutcome);
    ASSERT_FALSE(sRoot.isEmpty());
  }

  // Every folder of the scan against find's count: the same folders, and for each its
  // files, folders, size and allocated space.
  static void ExpectTotalsOfFind(const Ref<IFolderData>& pRootFolder)
  {
    std::map<QByteArray, Ref<IFolderData>> lNodes;
    CollectFolders(pRootFolder, QByteArray(), lNodes);
    std::set<QByteArray> lScanned, lFound;
    for (const auto& lNode : lNodes)
      lScanned.insert(lNode.first);
    for (const auto& lFolder : sFound->Folders)
      lFound.insert(lFolder.first);
    EXPECT_EQ(lScanned, lFound);
    for (const auto& [lPath, lTotals] : sFound->Folders) {
      const auto lNode = lNodes.find(lPath);
      if (lNode == lNodes.end())
        continue;
      const Ref<IFolderData>& lFolder = lNode->second;
      SCOPED_TRACE(lPath.toStdString());
      EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), lTotals.Files);
      EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), lTotals.Folders);
      EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), lTotals.Size);
      EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Allocated)), lTotals.Allocated);
      EXPECT_FALSE(lFolder->GetFolderState().Contains(fsScanning));
      // A "[Files]" node only beside sub-folders, and only with files.
      const Ref<IFolderData> lFiles = lFolder->GetFilesNode();
      int64_t lOwnFiles = lTotals.Files;
      for (const auto& lChild : sFound->Folders)
        if (lChild.first.startsWith(lPath.isEmpty() ? QByteArray() : lPath + '/') && lChild.first != lPath &&
            lChild.first.count('/') == (lPath.isEmpty() ? 0 : lPath.count('/') + 1))
          lOwnFiles -= lChild.second.Files;
      if (lTotals.Folders > 0 && lOwnFiles > 0) {
        ASSERT_TRUE(lFiles);
        EXPECT_EQ(lFiles->GetPlainValue(Own(vt_Files)), lOwnFiles);
      } else {
        EXPECT_FALSE(lFiles);
      }
    }
  }

  static QTemporaryDir* sFolder;
  static TFoundTree* sFound;
  static QString sRoot;
  static inline TFixtureOutcome sOutcome; // why sRoot is empty
};

QTemporaryDir* ScanEngineTree::sFolder = nullptr;
TFoundTree* ScanEngineTree::sFound = nullptr;
QString ScanEngineTree::sRoot;

TEST_F(ScanEngineTree, EveryFolderHoldsTheTotalsFindCounts)
{
  const struct
  {
    int Threads;
    bool CheckEveryFile;
    bool Uncapped;
  } lCases[] = {{1, false, false}, {4, false, false}, {4, true, false}, {8, false, true}};
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(::testing::Message() << lCase.Threads << " threads, check every file " << lCase.CheckEveryFile);
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    lRoot->CheckEveryFile = lCase.CheckEveryFile;
    TScanEngineTuning lTuning;
    lTuning.Uncapped = lCase.Uncapped;
    lTuning.GrowthCheckInterval = 1;
    const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), sRoot, lCase.Threads, lTuning);
    ExpectTotalsOfFind(lFolder);
    const int64_t lFiles = sFound->Folders.at(QByteArray()).Files;
    if (lCase.CheckEveryFile) {
      EXPECT_EQ(lRoot->FilesAsked.load(), lFiles);
      EXPECT_EQ(lRoot->FilesSeen.load(), 0);
    } else {
      EXPECT_EQ(lRoot->FilesSeen.load(), lFiles);
      EXPECT_EQ(lRoot->FilesAsked.load(), 0);
    }
    EXPECT_TRUE(lRoot->Errors().isEmpty());
    lFolder->Remove(false);
  }
}

TEST_F(ScanEngineTree, ExcludedFoldersAndFilesStayOut)
{
  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  lRoot->ExcludedNames = {QStringLiteral("zz-data"), QStringLiteral("with space.txt")};
  const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), sRoot, 4);
  const TFoundTotals& lAll = sFound->Folders.at(QByteArray());
  const TFoundTotals& lData = sFound->Folders.at(QByteArrayLiteral("zz-data"));
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), lAll.Files - lData.Files - 1);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), lAll.Folders - lData.Folders - 1);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), lAll.Size - lData.Size - 10);
  EXPECT_FALSE(ChildNamed(lFolder, QStringLiteral("zz-data")));
  EXPECT_EQ(lRoot->Excluded.load(), 2);
  lFolder->Remove(false);
}

// The statistics of the root folder against a count made from find's listing.
TEST_F(ScanEngineTree, StatisticsAgreeWithAnIndependentCount)
{
  for (const bool lCheckEveryFile : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "check every file " << lCheckEveryFile);
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    lRoot->CheckEveryFile = lCheckEveryFile;
    lRoot->Users = true;
    lRoot->Extensions = true;
    lRoot->Ages = Make<TFileAges>(true);
    const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), sRoot, 4);

    // The independent count: extensions lower-cased from the last dot ("(none)" without),
    // owners by the user database, ages by whole days before today's local midnight.
    QHash<QString, TFoundTotals> lExtensions, lOwners;
    const QList<int64_t> lBounds = TFileAges::DefaultValues();
    std::vector<TFoundTotals> lAges(size_t(lBounds.size()));
    const QDate lToday = QDate::currentDate();
    for (const TFoundFile& lFile : sFound->Files) {
      const QByteArray lName = lFile.Path.mid(lFile.Path.lastIndexOf('/') + 1);
      const qsizetype lDot = lName.lastIndexOf('.');
      const QString lExtension = lDot < 0 ? QStringLiteral("(none)")
                                          : DecodeFileName(lName.mid(lDot).constData(), lName.size() - lDot).toLower();
      struct passwd* lUser = ::getpwuid(lFile.Owner);
      const QString lOwner = lUser ? QString::fromLocal8Bit(lUser->pw_name) : QString::number(lFile.Owner);
      size_t lInterval = lAges.size() - 1;
      for (qsizetype i = 0; i < lBounds.size(); ++i) {
        const QDate lLimit = lBounds[i] > 100000 ? QDate() : lToday.addDays(-lBounds[i]);
        if (!lLimit.isValid() || lFile.Changed >= double(lLimit.startOfDay().toSecsSinceEpoch())) {
          lInterval = size_t(i);
          break;
        }
      }
      for (TFoundTotals* lTotals : {&lExtensions[lExtension], &lOwners[lOwner], &lAges[lInterval]}) {
        lTotals->Files++;
        lTotals->Size += lFile.Size;
        lTotals->Allocated += lFile.Allocated;
      }
    }

    auto lExpectArray = [](const Ref<ICustomAssocSizeArray>& pArray, const QHash<QString, TFoundTotals>& pExpected) {
      ASSERT_TRUE(pArray);
      QStringList lKeys = pArray->GetKeys(true);
      QStringList lExpectedKeys = pExpected.keys();
      lKeys.sort();
      lExpectedKeys.sort();
      EXPECT_EQ(lKeys, lExpectedKeys);
      for (auto lEntry = pExpected.begin(); lEntry != pExpected.end(); ++lEntry) {
        SCOPED_TRACE(lEntry.key().toStdString());
        EXPECT_EQ(pArray->GetValue(lEntry.key(), Own(vt_Files), nullptr), lEntry->Files);
        EXPECT_EQ(pArray->GetValue(lEntry.key(), Own(vt_Size), nullptr), lEntry->Size);
        EXPECT_EQ(pArray->GetValue(lEntry.key(), Own(vt_Allocated), nullptr), lEntry->Allocated);
      }
    };
    lExpectArray(lFolder->GetExtensionSizeArray(), lExtensions);
    lExpectArray(lFolder->GetUserSizeArray(), lOwners);
    const Ref<IFileAgeDistribution> lDistribution = lFolder->GetFileAgeDistribution(nullptr, dtNone);
    ASSERT_TRUE(lDistribution);
    const QList<Ref<IBasicSizeData>> lItems = lDistribution->GetItems();
    ASSERT_EQ(size_t(lItems.size()), lAges.size());
    for (size_t i = 0; i < lAges.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "interval " << i);
      EXPECT_EQ(lItems[qsizetype(i)]->GetFiles(), lAges[i].Files);
      EXPECT_EQ(lItems[qsizetype(i)]->GetSize(), lAges[i].Size);
    }
    // More than one interval and one owner are in use, or the count proves little.
    EXPECT_GT(std::count_if(lAges.begin(), lAges.end(), [](const TFoundTotals& pAge) { return pAge.Files > 0; }), 3);
    if (IsRunningAsRoot()) {
      EXPECT_GE(lOwners.size(), 2);
    }
    lFolder->Remove(false);
  }
}

// A finished folder level reaches its folder and every ancestor once: the statistics
// generation of the tree's top moves once per folder level with files, and the level's
// statistics are stored once, by the folder without sub-folders or by the "[Files]" node
// beside them, never also by the folder.
TEST_F(ScanEngineTree, EachLevelIsPublishedOnceAndStoredOnce)
{
  for (const int lThreads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << lThreads << " threads");
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    lRoot->Users = true;
    lRoot->Extensions = true;
    lRoot->Ages = Make<TFileAges>(true);
    const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), sRoot, lThreads);
    std::map<QByteArray, Ref<IFolderData>> lNodes;
    CollectFolders(lFolder, QByteArray(), lNodes);
    uint64_t lLevelsWithFiles = 0;
    for (const auto& [lPath, lTotals] : sFound->Folders) {
      int64_t lOwnFiles = lTotals.Files;
      for (const auto& lChild : sFound->Folders)
        if (!lChild.first.isEmpty() && lChild.first != lPath && TFoundTree::Ancestors(lChild.first).last() == lPath)
          lOwnFiles -= lChild.second.Files;
      if (lOwnFiles == 0)
        continue;
      ++lLevelsWithFiles;
      SCOPED_TRACE(lPath.toStdString());
      ASSERT_TRUE(lNodes.count(lPath));
      auto* lNode = dynamic_cast<TCustomFolderData*>(lNodes.at(lPath).get());
      ASSERT_TRUE(lNode);
      auto* lFiles = dynamic_cast<TCustomFolderData*>(lNode->GetFilesNode().get());
      if (lTotals.Folders > 0) {
        ASSERT_TRUE(lFiles);
        EXPECT_EQ(lNode->StoredStatisticCount(), 0);
        EXPECT_GT(lFiles->StoredStatisticCount(), 0);
      } else {
        EXPECT_FALSE(lFiles);
        EXPECT_GT(lNode->StoredStatisticCount(), 0);
      }
    }
    ASSERT_GT(lLevelsWithFiles, 1u);
    EXPECT_EQ(lFolder->StatisticGeneration(), lLevelsWithFiles);
    lFolder->Remove(false);
  }
}

// Names as the system gives them: an extension of 33 characters is none, one of 32 is
// kept; a file whose path reaches the long-path length marks its folder and every
// ancestor, and no other folder.
TEST(ScanEngineNames, LongExtensionsAndLongPathsFromRawNames)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lBase = EncodeFileName(lDir.path());
  const TRemovedAtEnd lRemove{lBase};
  ASSERT_EQ(::mkdir(lBase + "/sub", 0755), 0);
  ASSERT_EQ(::mkdir(lBase + "/sub/deep", 0755), 0);
  ASSERT_EQ(::mkdir(lBase + "/other", 0755), 0);
  const QByteArray lLong = "n." + QByteArray(33, 'e');
  const QByteArray lKept = "k." + QByteArray(32, 'E');
  const QByteArray lLongName = "x-\xff-" + QByteArray(20, 'x') + ".dat";
  const QList<QByteArray> lNames{"/" + lLong, "/" + lKept, "/sub/deep/" + lLongName, QByteArray("/other/short.dat"),
                                 "/sub/deep/" + lLongName.chopped(1)};
  for (const QByteArray& lName : lNames) {
    const int lHandle = ::open(lBase + lName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(lHandle, 0);
    ::close(lHandle);
  }
  // The limit is exactly the length of the longest path (in characters).
  const QString lDeepPath = lDir.path() + QStringLiteral("/sub/deep/") + DecodeFileName(lLongName);
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSettings->LongPathLength = int(lDeepPath.size());
  TModelSettings::SetCurrent(lSettings);
  struct TRestore
  {
    ~TRestore() { TModelSettings::SetCurrent(nullptr); }
  } lRestore;

  for (const bool lCheckEveryFile : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "check every file " << lCheckEveryFile);
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    lRoot->Extensions = true;
    lRoot->CheckEveryFile = lCheckEveryFile;
    const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), lDir.path(), 2);
    const Ref<ICustomAssocSizeArray> lExtensions = lFolder->GetExtensionSizeArray();
    ASSERT_TRUE(lExtensions);
    EXPECT_EQ(lExtensions->GetValue(QStringLiteral("(none)"), Own(vt_Files), nullptr), 1);
    EXPECT_EQ(lExtensions->GetValue(QStringLiteral(".") + QString(32, QLatin1Char('e')), Own(vt_Files), nullptr), 1);
    EXPECT_EQ(lExtensions->GetValue(QStringLiteral(".dat"), Own(vt_Files), nullptr), 2);
    EXPECT_EQ(lExtensions->GetValue(QStringLiteral(".da"), Own(vt_Files), nullptr), 1);
    const Ref<IFolderData> lSub = ChildNamed(lFolder, QStringLiteral("sub"));
    const Ref<IFolderData> lOther = ChildNamed(lFolder, QStringLiteral("other"));
    ASSERT_TRUE(lSub && lOther);
    const Ref<IFolderData> lDeep = ChildNamed(lSub, QStringLiteral("deep"));
    ASSERT_TRUE(lDeep);
    EXPECT_TRUE(lDeep->GetFolderState().Contains(fsContainsLongPaths));
    EXPECT_TRUE(lSub->GetFolderState().Contains(fsContainsLongPaths));
    EXPECT_TRUE(lFolder->GetFolderState().Contains(fsContainsLongPaths));
    EXPECT_FALSE(lOther->GetFolderState().Contains(fsContainsLongPaths));
    lFolder->Remove(false);
  }
  // One character shorter than the limit marks nothing.
  lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSettings->LongPathLength = int(lDeepPath.size()) + 1;
  TModelSettings::SetCurrent(lSettings);
  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), lDir.path(), 2);
  EXPECT_FALSE(lFolder->GetFolderState().Contains(fsContainsLongPaths));
  lFolder->Remove(false);
}

// A scan and a refresh sum a folder level through one per-file step: for the same folder
// the same totals, newest dates and statistics, for names of every kind and for a file
// dated past the latest plausible date (which no folder takes as its date).
TEST(ScanEngineNames, ScanAndRefreshSumALevelAlike)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lBase = EncodeFileName(lDir.path());
  const TRemovedAtEnd lRemove{lBase};
  const QList<QByteArray> lNames{"notes",     "Report.PDF", "b.pdf",           ".profile",
                                 "a.tar.gz",  "trailing.",  "x-\xff.\xc3\x9c", "n." + QByteArray(33, 'e'),
                                 "future.log"};
  const int64_t lNow = int64_t(::time(nullptr));
  for (qsizetype i = 0; i < lNames.size(); ++i) {
    const int lHandle = ::open(lBase + "/" + lNames[i], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(lHandle, 0);
    const QByteArray lContent(100 * (i + 1), 'x');
    ASSERT_EQ(::write(lHandle, lContent.constData(), size_t(lContent.size())), lContent.size());
    // Every file an hour apart, the last ten days ahead.
    const int64_t lDate = lNames[i] == "future.log" ? lNow + 10 * 86400 : lNow - 3600 * (i + 1);
    const struct timespec lTimes[2] = {{lDate, 0}, {lDate, 0}};
    ASSERT_EQ(::futimens(lHandle, lTimes), 0);
    ::close(lHandle);
  }

  for (const bool lCheckEveryFile : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "check every file " << lCheckEveryFile);
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    lRoot->CheckEveryFile = lCheckEveryFile;
    lRoot->Users = true;
    lRoot->Extensions = true;
    lRoot->Ages = Make<TFileAges>(true);
    lRoot->LatestDate = TQivFileTime::FromUnixTime(lNow + 86400, 0);
    const Ref<TFolderData> lScanned = ScanTree(lRoot.get(), lDir.path(), 2);

    // The level as a refresh sums it.
    const Ref<IFolderData> lLevel = Make<TFileGroupData>(nullptr, lRoot.get(), nullptr);
    const Ref<IHierarchicalEnumerator> lEnumerator =
        Make<TNTApiEnumerator>(lDir.path(), TCustomNTApiEnumerator::DefaultOptions());
    while (lEnumerator->Next()) {
      const Ref<IHierarchicalBase> lItem = lEnumerator;
      const Ref<ISizeData> lSize = Make<TSizeData>();
      ASSERT_TRUE(lRoot->IsIncludedWithSize(lItem, lSize, false));
      TScanLevel::ProcessFile(lLevel, lSize, lItem, nullptr, true);
    }

    for (const TViewType lColumn : {vt_Size, vt_Allocated, vt_Files})
      EXPECT_EQ(lLevel->GetPlainValue(Own(lColumn)), lScanned->GetPlainValue(Own(lColumn))) << int(lColumn);
    EXPECT_EQ(lLevel->GetPlainValue(Own(vt_Files)), lNames.size());
    EXPECT_EQ(lLevel->GetLastChangeDate().Date, TQivFileTime::FromUnixTime(lNow - 3600, 0).Date);
    EXPECT_EQ(lScanned->GetLastChangeDate().Date, lLevel->GetLastChangeDate().Date);
    EXPECT_EQ(lScanned->GetLastAccessDate().Date, lLevel->GetLastAccessDate().Date);
    for (const auto& [lOfScan, lOfRefresh] :
         {std::pair{lScanned->GetExtensionSizeArray(), lLevel->GetExtensionSizeArray()},
          std::pair{lScanned->GetUserSizeArray(), lLevel->GetUserSizeArray()}}) {
      ASSERT_TRUE(lOfScan && lOfRefresh);
      QStringList lKeys = lOfScan->GetKeys(true);
      QStringList lRefreshKeys = lOfRefresh->GetKeys(true);
      lKeys.sort();
      lRefreshKeys.sort();
      EXPECT_EQ(lKeys, lRefreshKeys);
      for (const QString& lKey : lKeys)
        for (const TViewType lColumn : {vt_Files, vt_Size, vt_Allocated})
          EXPECT_EQ(lOfScan->GetValue(lKey, Own(lColumn), nullptr), lOfRefresh->GetValue(lKey, Own(lColumn), nullptr))
              << lKey.toStdString() << " " << int(lColumn);
    }
    const Ref<IFileAgeDistribution> lScannedAges = lScanned->GetFileAgeDistribution(nullptr, dtNone);
    const Ref<IFileAgeDistribution> lRefreshedAges = lLevel->GetFileAgeDistribution(nullptr, dtNone);
    ASSERT_TRUE(lScannedAges && lRefreshedAges);
    const QList<Ref<IBasicSizeData>> lScannedItems = lScannedAges->GetItems();
    const QList<Ref<IBasicSizeData>> lRefreshedItems = lRefreshedAges->GetItems();
    ASSERT_EQ(lScannedItems.size(), lRefreshedItems.size());
    for (qsizetype i = 0; i < lScannedItems.size(); ++i) {
      EXPECT_EQ(lScannedItems[i]->GetFiles(), lRefreshedItems[i]->GetFiles()) << i;
      EXPECT_EQ(lScannedItems[i]->GetSize(), lRefreshedItems[i]->GetSize()) << i;
    }
    lScanned->Remove(false);
  }
}

// ---- failures --------------------------------------------------------------------------------

TEST(ScanEngineFailures, EveryFailureIsStoredOnItsFolderAndTheScanEnds)
{
  auto lTree = std::make_shared<TFakeFolder>();
  lTree->Name = QStringLiteral("fake");
  lTree->Files = {{QStringLiteral("top.txt"), 10}};
  auto lDenied = lTree->Add(QStringLiteral("denied"));
  lDenied->Files = {{QStringLiteral("never.txt"), 1000}};
  lDenied->Failure = TFakeFolder::OSErrorAtStart;
  lDenied->ErrorCode = 5;
  auto lCodeOne = lTree->Add(QStringLiteral("code-one"));
  lCodeOne->Files = {{QStringLiteral("a.txt"), 3}};
  lCodeOne->Failure = TFakeFolder::OSErrorAfterFiles;
  lCodeOne->ErrorCode = 1;
  auto lBroken = lTree->Add(QStringLiteral("broken"));
  lBroken->Files = {{QStringLiteral("b.txt"), 7}, {QStringLiteral("c.txt"), 11}};
  lBroken->Failure = TFakeFolder::OtherErrorAfterFiles;
  auto lDeep = lBroken->Add(QStringLiteral("deep"));
  lDeep->Files = {{QStringLiteral("d.txt"), 100}};
  auto lFine = lTree->Add(QStringLiteral("fine"));
  lFine->Files = {{QStringLiteral("e.txt"), 5}};

  for (const bool lCheckEveryFile : {false, true}) {
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    lRoot->CheckEveryFile = lCheckEveryFile;
    const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
    TScanEnd lEnd;
    const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 3, lEnd);
    ASSERT_TRUE(lEnd.Wait());
    lEngine->Dispose();

    const Ref<IFolderData> lDeniedNode = ChildNamed(lFolder, QStringLiteral("denied"));
    const Ref<IFolderData> lCodeOneNode = ChildNamed(lFolder, QStringLiteral("code-one"));
    const Ref<IFolderData> lBrokenNode = ChildNamed(lFolder, QStringLiteral("broken"));
    ASSERT_TRUE(lDeniedNode && lCodeOneNode && lBrokenNode);
    EXPECT_EQ(lDeniedNode->GetPlainValue(Own(vt_ErrorCode)), 5);
    EXPECT_EQ(lDeniedNode->GetFormattedString(Own(vt_Error)), QStringLiteral("Access is denied: /fake/denied/"));
    // Code 1 is no code: only the message.
    EXPECT_NE(lCodeOneNode->GetPlainValue(Own(vt_ErrorCode)), 1);
    EXPECT_EQ(lCodeOneNode->GetFormattedString(Own(vt_Error)), QStringLiteral("Reading failed: /fake/code-one/"));
    // Not an OS error: stored the same way, no code.
    EXPECT_EQ(lBrokenNode->GetFormattedString(Own(vt_Error)), QStringLiteral("the listing broke off"));
    // Files read before a failure count; nothing after it.
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 10 + 3 + 7 + 11 + 100 + 5);
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), 6);
    EXPECT_EQ(lBrokenNode->GetPlainValue(Own(vt_Size)), 7 + 11 + 100);
    EXPECT_EQ(lDeniedNode->GetPlainValue(Own(vt_Files)), 0);
    // No folder is left "scanning", and the root heard of each failure once.
    std::map<QByteArray, Ref<IFolderData>> lNodes;
    CollectFolders(lFolder, QByteArray(), lNodes);
    for (const auto& lNode : lNodes)
      EXPECT_FALSE(lNode.second->GetFolderState().Contains(fsScanning)) << lNode.first.toStdString();
    EXPECT_EQ(lRoot->Errors().size(), 3);
    lFolder->Remove(false);
  }
}

// A listing that left names out was read to its end: the files it kept stay for the
// report, and the error is on the folder. One that broke off drops what it kept, so that
// the folder's fill reads it again rather than show part of it as all.
TEST(ScanEngineFailures, AListingThatLeftNamesOutKeepsItsFilesOneThatBrokeOffDropsThem)
{
  auto lTree = std::make_shared<TFakeFolder>();
  lTree->Name = QStringLiteral("fake");
  auto lLeftOut = lTree->Add(QStringLiteral("left-out"));
  lLeftOut->Files = {{QStringLiteral("ok.txt"), 2}, {QStringLiteral("also.txt"), 3}};
  lLeftOut->Failure = TFakeFolder::LeftOutAfterFiles;
  lLeftOut->ErrorCode = 13;
  auto lBroken = lTree->Add(QStringLiteral("broken"));
  lBroken->Files = {{QStringLiteral("part.txt"), 5}};
  lBroken->Failure = TFakeFolder::OSErrorAfterFiles;
  lBroken->ErrorCode = 13;
  auto lFine = lTree->Add(QStringLiteral("fine"));
  lFine->Files = {{QStringLiteral("e.txt"), 7}};
  for (const auto& lFolder : {lLeftOut, lBroken, lFine})
    lFolder->RawNames = true;

  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  lRoot->Kept.Restart(true);
  const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
  TScanEnd lEnd;
  const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 2, lEnd);
  ASSERT_TRUE(lEnd.Wait());
  lEngine->Dispose();

  const Ref<IFolderData> lLeftOutNode = ChildNamed(lFolder, QStringLiteral("left-out"));
  const Ref<IFolderData> lBrokenNode = ChildNamed(lFolder, QStringLiteral("broken"));
  const Ref<IFolderData> lFineNode = ChildNamed(lFolder, QStringLiteral("fine"));
  ASSERT_TRUE(lLeftOutNode && lBrokenNode && lFineNode);
  EXPECT_EQ(lLeftOutNode->GetFormattedString(Own(vt_Error)), QStringLiteral("Left out: /fake/left-out/../up.txt"));
  EXPECT_EQ(lLeftOutNode->GetPlainValue(Own(vt_ErrorCode)), 13);
  EXPECT_EQ(lLeftOutNode->GetPlainValue(Own(vt_Size)), 2 + 3);
  EXPECT_EQ(lRoot->Errors().size(), 2);
  const auto lKeptNames = [&](const Ref<IFolderData>& pNode) {
    const TKeptFileList lList = lRoot->Kept.Take(pNode);
    QStringList lNames;
    TKeptFileList::TReader lReader(lList, pNode->GetFullPath());
    while (lReader.Next())
      lNames.append(lReader.GetObjectName());
    lNames.sort();
    return lNames;
  };
  EXPECT_EQ(lKeptNames(lFineNode), QStringList{QStringLiteral("e.txt")});
  EXPECT_EQ(lKeptNames(lLeftOutNode), (QStringList{QStringLiteral("also.txt"), QStringLiteral("ok.txt")}));
  EXPECT_EQ(lKeptNames(lBrokenNode), QStringList());
  lFolder->Remove(false);
}

TEST(ScanEngineFailures, AFailingIncludeTestIsStoredAndTheScanEnds)
{
  auto lTree = std::make_shared<TFakeFolder>();
  auto lSub = lTree->Add(QStringLiteral("sub"));
  lSub->Files = {{QStringLiteral("ok.txt"), 4}, {QStringLiteral("bad.txt"), 8}, {QStringLiteral("later.txt"), 16}};
  auto lOther = lTree->Add(QStringLiteral("other"));
  lOther->Files = {{QStringLiteral("x.txt"), 32}};
  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  lRoot->ThrowOnFile = QStringLiteral("bad.txt");
  const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
  TScanEnd lEnd;
  const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 2, lEnd);
  ASSERT_TRUE(lEnd.Wait());
  lEngine->Dispose();
  const Ref<IFolderData> lSubNode = ChildNamed(lFolder, QStringLiteral("sub"));
  ASSERT_TRUE(lSubNode);
  EXPECT_EQ(lSubNode->GetFormattedString(Own(vt_Error)), QStringLiteral("the include test failed"));
  EXPECT_FALSE(lSubNode->GetFolderState().Contains(fsScanning));
  EXPECT_EQ(lSubNode->GetPlainValue(Own(vt_Size)), 4);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 4 + 32);
  lFolder->Remove(false);
}

// A folder the account cannot read, on the real file system (the scan runs without root
// privileges in a child).
TEST(ScanEngineFailures, AnUnreadableFolderCarriesCode5)
{
  // The account the scan runs as must reach the temporary folder.
  const QByteArray lTemp = EncodeFileName(QDir::tempPath());
  struct stat lTempStatus;
  if (::stat(lTemp.constData(), &lTempStatus) == 0 && (lTempStatus.st_mode & 0001) == 0 &&
      lTempStatus.st_uid == ::geteuid())
    ::chmod(lTemp.constData(), (lTempStatus.st_mode & 07777) | 0711);
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lBase = EncodeFileName(lDir.path());
  ::chmod(lBase.constData(), 0755);
  ASSERT_EQ(::mkdir(lBase + "/open", 0755), 0);
  ASSERT_EQ(::mkdir(lBase + "/locked", 0755), 0);
  for (const char* lName : {"/open/a.txt", "/locked/b.txt", "/top.txt"}) {
    const int lHandle = ::open(lBase + lName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(lHandle, 0);
    ASSERT_EQ(::write(lHandle, "12345", 5), 5);
    ::close(lHandle);
  }
  ASSERT_EQ(::chmod(lBase + "/locked", 0), 0);
  const QString lPath = lDir.path();
  auto lBody = [&lPath]() -> int {
    if (::access(EncodeFileName(lPath).constData(), R_OK | X_OK) != 0)
      return 125; // the temporary folder is out of this account's reach
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), lPath, 2);
    const Ref<IFolderData> lLocked = ChildNamed(lFolder, QStringLiteral("locked"));
    int lResult = 0;
    if (!lLocked || lLocked->GetPlainValue(Own(vt_ErrorCode)) != 5)
      lResult = 10;
    else if (lLocked->GetFormattedString(Own(vt_Error)).isEmpty())
      lResult = 11;
    else if (lFolder->GetPlainValue(Own(vt_Files)) != 2 || lFolder->GetPlainValue(Own(vt_Size)) != 10)
      lResult = 12;
    else if (lFolder->GetPlainValue(Own(vt_Folders)) != 2)
      lResult = 13;
    else if (lRoot->Errors().size() != 1)
      lResult = 14;
    lFolder->Remove(false);
    return lResult;
  };
  const int lResult = IsRunningAsRoot() ? RunUnprivileged(lBody) : RunInChild(lBody);
  ::chmod(lBase + "/locked", 0755);
  if (lResult == 125)
    GTEST_SKIP() << "the account could not be changed";
  EXPECT_EQ(lResult, 0);
}

// ---- depth ------------------------------------------------------------------------------------

// Three chains of 1,500 folders, scanned by one thread while the machine counts as busy, so
// that sub-folders are walked inside the job that finds them: on threads with 256 KiB of
// stack for their code, which no call per level fits into, the scan still counts every
// level. It runs in a child, whose threads all get that stack, and reports through its exit code.
TEST(ScanEngineDepth, ChainsDeeperThanAThreadsStackAreCountedWhole)
{
  constexpr int cDepth = 1500;
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const char* lChain : {"a", "b", "c"}) {
    const QByteArray lTop = EncodeFileName(lDir.path()) + '/' + lChain;
    ASSERT_EQ(::mkdir(lTop.constData(), 0755), 0);
    ASSERT_TRUE(MakeFolderChain(lTop, cDepth, 500));
  }
  const QString lPath = lDir.path();
  const int lResult = RunInChild([&lPath]() -> int {
    // The checkers' frames are several times larger. Below 2 MiB: glibc would hand a thread
    // one of the 8 MiB stacks the parent's threads left in its cache for anything larger.
    const size_t lStack = RunsUnderSanitizer() ? size_t(3) << 19 : size_t(256) << 10;
    if (!SetDefaultUsableStack(lStack))
      return 21;
    TScanEngineTuning lBusy;
    lBusy.CpuUsageSource = [] { return 100; };
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    const Ref<TFolderData> lFolder = ScanTree(lRoot.get(), lPath, 1, lBusy);
    int lCode = 0;
    if (lFolder->GetPlainValue(Own(vt_Folders)) != 3 * (1 + cDepth))
      lCode = 10;
    else if (lFolder->GetPlainValue(Own(vt_Files)) != 3 * 3)
      lCode = 11;
    else if (lFolder->GetPlainValue(Own(vt_Size)) != 3 * (500 + 1000 + 1500))
      lCode = 12;
    lFolder->Remove(false);
    return lCode;
  });
  EXPECT_EQ(lResult, 0);
}

// ---- pause, resume, cancel -----------------------------------------------------------------

TEST(ScanEnginePause, APausedScanWaitsAtTheNextFolderAndGoesOnWhenResumed)
{
  auto lTree = std::make_shared<TFakeFolder>();
  auto lSlow = lTree->Add(QStringLiteral("slow"));
  lSlow->Gate = std::make_shared<TFakeGate>();
  auto lInner = lSlow->Add(QStringLiteral("inner"));
  lInner->Files = {{QStringLiteral("i.txt"), 3}};
  lSlow->Files = {{QStringLiteral("s.txt"), 5}};
  lTree->Files = {{QStringLiteral("t.txt"), 7}};

  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
  TScanEnd lEnd;
  const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 2, lEnd);
  ASSERT_TRUE(lSlow->Gate->WaitEntered());
  const Ref<IPausable> lPausable = Supports<IPausable>(Ref<IScanEngine>(lEngine));
  ASSERT_TRUE(lPausable);
  lPausable->SetPaused(true);
  lSlow->Gate->OpenGate();
  // The job of "slow" stops at its sub-folder: "inner" is not walked while paused.
  const Ref<IFolderData> lSlowNode = ChildNamed(lFolder, QStringLiteral("slow"));
  ASSERT_TRUE(lSlowNode);
  EXPECT_TRUE(lSlowNode->GetFolderState().Contains(fsScanning));
  EXPECT_FALSE(lEnd.Finished());
  EXPECT_EQ(lInner->Enumerations.load(), 0);
  lPausable->SetPaused(false);
  ASSERT_TRUE(lEnd.Wait());
  lEngine->Dispose();
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 3 + 5 + 7);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), 2);
  EXPECT_EQ(lInner->Enumerations.load(), 1);
  lFolder->Remove(false);
}

TEST(ScanEngineCancel, DisposingTheEngineDropsQueuedJobsAndEndsRunningOnes)
{
  auto lTree = std::make_shared<TFakeFolder>();
  auto lSlow = lTree->Add(QStringLiteral("a-slow"));
  lSlow->Gate = std::make_shared<TFakeGate>();
  auto lBelow = lSlow->Add(QStringLiteral("below"));
  lBelow->Files = {{QStringLiteral("x"), 1}};
  QList<std::shared_ptr<TFakeFolder>> lQueued;
  for (const char* lName : {"b", "c", "d"}) {
    lQueued.append(lTree->Add(QString::fromLatin1(lName)));
    lQueued.last()->Files = {{QStringLiteral("y"), 2}};
  }
  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
  TScanEnd lEnd;
  // One thread: the root's job queues a job per sub-folder; "a-slow" holds the thread.
  const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 1, lEnd);
  ASSERT_TRUE(lSlow->Gate->WaitEntered());
  std::thread lDisposer([lEngine] { lEngine->Dispose(); });
  // The queued jobs are dropped: their folders leave "scanning" without being read.
  for (const char* lName : {"b", "c", "d"}) {
    Ref<IFolderData> lNode = ChildNamed(lFolder, QString::fromLatin1(lName));
    ASSERT_TRUE(lNode);
    const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lNode->GetFolderState().Contains(fsScanning) && std::chrono::steady_clock::now() < lDeadline)
      std::this_thread::yield();
    EXPECT_FALSE(lNode->GetFolderState().Contains(fsScanning)) << lName;
  }
  lSlow->Gate->OpenGate();
  lDisposer.join();
  // The running job ends its level at the next folder entry.
  const Ref<IFolderData> lSlowNode = ChildNamed(lFolder, QStringLiteral("a-slow"));
  ASSERT_TRUE(lSlowNode);
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (lSlowNode->GetFolderState().Contains(fsScanning) && std::chrono::steady_clock::now() < lDeadline)
    std::this_thread::yield();
  EXPECT_FALSE(lSlowNode->GetFolderState().Contains(fsScanning));
  for (const auto& lFolderOfTree : lQueued)
    EXPECT_EQ(lFolderOfTree->Enumerations.load(), 0);
  // The running job ended at its next folder: "below" was never read.
  EXPECT_EQ(lBelow->Enumerations.load(), 0);
  EXPECT_FALSE(lEngine->Pool());
  // The disposed pool still hands off its end once its last job is done; the test's end
  // object must outlive that.
  EXPECT_TRUE(lEnd.Wait(std::chrono::seconds(60)));
  lFolder->Remove(false);
}

// A root stopped while a walk runs ends that walk at its next folder entry: the sub-folder
// is not read, and the scan's end is handed off.
TEST(ScanEngineCancel, AStoppedRootEndsTheRunningWalkAtItsNextFolder)
{
  auto lTree = std::make_shared<TFakeFolder>();
  auto lSlow = lTree->Add(QStringLiteral("a-slow"));
  lSlow->Gate = std::make_shared<TFakeGate>();
  auto lBelow = lSlow->Add(QStringLiteral("below"));
  lBelow->Files = {{QStringLiteral("x"), 1}};
  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
  TScanEnd lEnd;
  const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 1, lEnd);
  ASSERT_TRUE(lSlow->Gate->WaitEntered());
  lRoot->SetState(lRoot->GetState() | RootStateStopped);
  lSlow->Gate->OpenGate();
  ASSERT_TRUE(lEnd.Wait(std::chrono::seconds(60)));
  EXPECT_EQ(lBelow->Enumerations.load(), 0);
  const Ref<IFolderData> lSlowNode = ChildNamed(lFolder, QStringLiteral("a-slow"));
  ASSERT_TRUE(lSlowNode);
  EXPECT_FALSE(ChildNamed(lSlowNode, QStringLiteral("below")));
  EXPECT_FALSE(lSlowNode->GetFolderState().Contains(fsScanning));
  lEngine->Dispose();
  lFolder->Remove(false);
}

namespace {

// A test root whose error reports can be waited for, and which says whether the engine
// it is asked about is still its own.
class TReportingRoot : public TEngineTestRoot, public virtual IScanEngineOwner
{
public:
  bool ScansWith(const IScanEngine*) override { return EngineIsCurrent; }
  std::atomic<bool> EngineIsCurrent{true};
  void ReportError(const Ref<IHierarchicalObject>& pItem) override
  {
    TEngineTestRoot::ReportError(pItem);
    std::lock_guard lGuard(fLock);
    fChanged.notify_all();
  }
  bool WaitForErrors(qsizetype pCount)
  {
    std::unique_lock lGuard(fLock);
    return fChanged.wait_for(lGuard, std::chrono::seconds(60), [&] { return Errors().size() >= pCount; });
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
};

} // namespace

// A stop (the engine disposed while a walk is held) marks what it left unread: the queued
// folders that were never listed and the held folder whose listing it broke off carry the
// not-scanned error and are reported to the root; the root's level, read in full, and the
// folders below the unread ones (never made) carry nothing. An engine that is no longer
// its root's (a new scan of the root took its place) marks nothing.
TEST(ScanEngineCancel, AStopMarksEveryFolderItLeftUnreadAsNotScanned)
{
  for (const bool lCurrent : {true, false}) {
    SCOPED_TRACE(lCurrent ? "the root's engine" : "an engine replaced");
    auto lTree = std::make_shared<TFakeFolder>();
    auto lSlow = lTree->Add(QStringLiteral("a-slow"));
    lSlow->Gate = std::make_shared<TFakeGate>();
    lSlow->Add(QStringLiteral("below"))->Files = {{QStringLiteral("x"), 1}};
    lSlow->Files = {{QStringLiteral("s"), 5}};
    const QStringList lQueuedNames{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (const QString& lName : lQueuedNames) {
      auto lQueued = lTree->Add(lName);
      lQueued->Files = {{QStringLiteral("y"), 2}};
      lQueued->Add(QStringLiteral("deeper"))->Files = {{QStringLiteral("z"), 3}};
    }
    lTree->Files = {{QStringLiteral("t"), 7}};
    const Ref<TReportingRoot> lRoot = Make<TReportingRoot>();
    lRoot->EngineIsCurrent = lCurrent;
    const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
    TScanEnd lEnd;
    // One thread: the root's level queues a job per sub-folder; "a-slow" holds the thread.
    const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 1, lEnd);
    ASSERT_TRUE(lSlow->Gate->WaitEntered());
    if (lCurrent) {
      std::thread lStopper([lEngine] { lEngine->Dispose(); });
      // The queued jobs are dropped after the running one was told to end.
      const bool lDropped = lRoot->WaitForErrors(lQueuedNames.size());
      lSlow->Gate->OpenGate();
      lStopper.join();
      ASSERT_TRUE(lDropped);
    } else {
      // Dispose returns once the queue is dropped and the running job told to end.
      lEngine->Dispose();
      lSlow->Gate->OpenGate();
    }
    ASSERT_TRUE(lEnd.Wait(std::chrono::seconds(60)));

    struct TExpected
    {
      QString Name;
      QString Error;
    };
    QList<TExpected> lExpected{{QStringLiteral("a-slow"), NotScannedText(true)}};
    for (const QString& lName : lQueuedNames)
      lExpected.append({lName, NotScannedText(false)});
    for (const TExpected& lCase : lExpected) {
      SCOPED_TRACE(lCase.Name.toStdString());
      const Ref<IFolderData> lNode = ChildNamed(lFolder, lCase.Name);
      ASSERT_TRUE(lNode);
      EXPECT_FALSE(lNode->GetFolderState().Contains(fsScanning));
      if (!lCurrent) {
        EXPECT_TRUE(lNode->GetFormattedString(Own(vt_Error)).isEmpty());
        continue;
      }
      EXPECT_EQ(lNode->GetPlainValue(Own(vt_ErrorCode)), ERROR_CANCELLED);
      EXPECT_EQ(lNode->GetFormattedString(Own(vt_Error)), lCase.Error);
      EXPECT_TRUE(LeavesTheScanIncomplete(Ref<IHierarchicalObject>(lNode)));
      // Nothing of it was counted: it shows as not scanned rather than as empty.
      EXPECT_TRUE(IsNotScannedFolder(*lNode));
    }
    EXPECT_EQ(lRoot->Errors().size(), lCurrent ? lExpected.size() : 0);
    EXPECT_TRUE(lFolder->GetFormattedString(Own(vt_Error)).isEmpty());
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 7);
    EXPECT_FALSE(IsNotScannedFolder(*lFolder));
    lFolder->Remove(false);
  }
}

// However a queued job ends (its root stopped before it ran, or raising before its walk),
// its folder leaves "scanning": a removal of the tree, which waits for the folders' scans,
// then ends. With the fault the removal waits for good; the test then takes the marks off
// itself so that it fails instead of hanging.
TEST(ScanEngineCancel, EveryQueuedFolderLeavesScanningHoweverItsJobEnds)
{
  struct TCase
  {
    const char* Name;
    bool StopRoot;
    TFakeFolder::TFailure Failure;
  };
  const TCase lCases[] = {
      {"stopped root", true, TFakeFolder::None},
      {"job raises", false, TFakeFolder::OtherErrorAtJobStart},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    auto lTree = std::make_shared<TFakeFolder>();
    auto lSlow = lTree->Add(QStringLiteral("a-slow"));
    lSlow->Gate = std::make_shared<TFakeGate>();
    lSlow->Files = {{QStringLiteral("s"), 5}};
    const QStringList lQueuedNames{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (const QString& lName : lQueuedNames) {
      auto lQueued = lTree->Add(lName);
      lQueued->Files = {{QStringLiteral("y"), 2}};
      lQueued->Add(QStringLiteral("deeper"))->Files = {{QStringLiteral("z"), 3}};
      lQueued->Failure = lCase.Failure;
    }
    const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
    const Ref<TFolderData> lFolder = MakeScanRootFolder(lRoot.get(), QStringLiteral("fake"));
    TScanEnd lEnd;
    // One thread: the root's job queues a job per sub-folder; "a-slow" holds the thread
    // while the others wait in the queue.
    const Ref<TScanEngine> lEngine = StartFakeScan(lRoot.get(), lFolder, lTree, 1, lEnd);
    ASSERT_TRUE(lSlow->Gate->WaitEntered());
    if (lCase.StopRoot)
      lRoot->SetState(lRoot->GetState() | RootStateStopped);
    lSlow->Gate->OpenGate();
    ASSERT_TRUE(lEnd.Wait(std::chrono::seconds(60)));

    QList<Ref<IFolderData>> lQueuedNodes;
    for (const QString& lName : lQueuedNames) {
      const Ref<IFolderData> lNode = ChildNamed(lFolder, lName);
      ASSERT_TRUE(lNode) << lName.toStdString();
      EXPECT_FALSE(lNode->GetFolderState().Contains(fsScanning)) << lName.toStdString();
      // The job ended before its walk: nothing below was read.
      EXPECT_FALSE(ChildNamed(lNode, QStringLiteral("deeper"))) << lName.toStdString();
      lQueuedNodes.append(lNode);
    }
    EXPECT_FALSE(lFolder->GetFolderState().Contains(fsScanning));
    // A root closed under a running engine is not a stop of the engine: nothing is marked
    // as not scanned.
    if (lCase.StopRoot) {
      EXPECT_TRUE(lRoot->Errors().isEmpty());
    }
    // The walk that ran before stays counted: only "a-slow" was read.
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 5);
    lEngine->Dispose();

    // The root still counts as scanning, so the removal waits for every folder marked.
    std::mutex lLock;
    std::condition_variable lChanged;
    bool lRemoved = false;
    std::thread lRemover([&] {
      lFolder->Remove(false);
      std::lock_guard lGuard(lLock);
      lRemoved = true;
      lChanged.notify_all();
    });
    bool lEndedInTime = false;
    {
      std::unique_lock lGuard(lLock);
      lEndedInTime = lChanged.wait_for(lGuard, std::chrono::seconds(30), [&] { return lRemoved; });
    }
    if (!lEndedInTime)
      for (const Ref<IFolderData>& lNode : lQueuedNodes)
        lNode->ChangeFolderStatesInterlocked({}, {fsScanning});
    lRemover.join();
    EXPECT_TRUE(lEndedInTime) << "the removal waited for folders left marked as scanning";
    lRoot->State = RootStateValid;
  }
}

} // namespace

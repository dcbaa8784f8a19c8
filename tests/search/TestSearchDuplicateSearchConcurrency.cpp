// Whole duplicate searches over local trees: the groups published for the duplicates
// search id equal those of jdupes and rmlint (as sets of sets) on a hostile set and on
// make-dupes sets, for one pass and two; unreadable files are scan errors, not members;
// unique files; duplicate folders found once.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/system/Qiv.HashUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/engine/Search.Results.h"
#include "tests/search/DuplicatesTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <map>

using namespace SearchRunTest;
using DuplicatesTest::TGroups;

namespace {

// The settings of a duplicate search of every file size over pTree.
void SetDuplicateSearch(const TSearchSettingsScope& pSettings, const QString& pTree, int64_t pReadLength,
                        TDuplicatesSearchMode pMode = TDuplicatesSearchMode::DuplicateFiles)
{
  pSettings->ScanPaths = {pTree};
  pSettings->DuplicatesSearchMode = pMode;
  pSettings->SetDuplicatesSmallCheckSumSize(pReadLength);
  pSettings->DuplicateSearchOptions()->ExpressionTree =
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false);
}

Ref<ISearch> RunDuplicateSearch()
{
  const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({PresenterIDDuplicatesSearch}, {});
  EXPECT_TRUE(WaitForSearchState(lSearch, ssFinished, std::chrono::seconds(300)));
  return lSearch;
}

std::string PathBytes(const Ref<IHierarchicalObject>& pItem)
{
  return EncodeFileName(pItem->GetFullPath()).toStdString();
}

// The groups of the duplicates result list; pNames: the groups' names by their members.
TGroups PublishedGroups(std::map<std::set<std::string>, QString>* pNames = nullptr)
{
  TGroups lGroups;
  for (const Ref<IHierarchicalObject>& lGroup : ResultsOf(PresenterIDDuplicatesSearch)->ToArray()) {
    EXPECT_TRUE(Supports<IFileGroup>(lGroup));
    std::set<std::string> lMembers;
    for (const Ref<IHierarchicalObject>& lMember : Supports<IHierarchicalParent>(lGroup)->GetChildList()->ToArray())
      lMembers.insert(PathBytes(lMember));
    EXPECT_FALSE(lGroups.count(lMembers)) << "a group published twice";
    lGroups.insert(lMembers);
    if (pNames)
      (*pNames)[lMembers] = lGroup->GetFormattedString(Own(vt_Name));
  }
  return lGroups;
}

std::string GroupsText(const TGroups& pGroups)
{
  std::string lText;
  for (const auto& lGroup : pGroups) {
    lText += "{";
    for (const std::string& lPath : lGroup)
      lText += " " + lPath;
    lText += " }\n";
  }
  return lText;
}

class DuplicateSearch : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterSearchServices();
    for (const char* lPeer : {"jdupes", "rmlint"})
      if (const std::string lWhyNot = DuplicatesTest::PeerUnavailableReason(lPeer); !lWhyNot.empty())
        GTEST_SKIP() << lWhyNot;
    ASSERT_TRUE(fHome.isValid());
  }
  void TearDown() override { TFaultInjection::ClearAnyThread(); }

  QString InHome(const char* pName) const { return fHome.path() + u'/' + QString::fromUtf8(pName); }

  // The peers' groups of pTree, which must agree; without the paths pLeftOut.
  TGroups PeerGroups(const QString& pTree, const std::set<std::string>& pLeftOut = {})
  {
    const TGroups lJdupes = DuplicatesTest::JdupesGroups(pTree);
    const TGroups lRmlint = DuplicatesTest::RmlintGroups(pTree, InHome("rmlint.txt"));
    EXPECT_EQ(lJdupes, lRmlint) << "jdupes:\n" << GroupsText(lJdupes) << "rmlint:\n" << GroupsText(lRmlint);
    return DuplicatesTest::GroupsWithout(lJdupes, pLeftOut);
  }

  QTemporaryDir fHome;
};

} // namespace

TEST_F(DuplicateSearch, HostileSetGivesThePeersGroupsAndUnreadableFilesAreErrors)
{
  // A whole pass, a first pass of exactly the read length, and one shorter than the files;
  // on a set of one read buffer's length, second passes that go on from the first pass's
  // buffer.
  const int cBuffer = int(THashUtils::cFileReadBufferSize);
  const struct
  {
    int SetLength;
    std::vector<int64_t> ReadLengths;
  } cSets[] = {{4096, {0, 4096, 100}}, {cBuffer, {cBuffer, 1}}};
  for (const auto& lSet : cSets) {
    const QString lTree = InHome(("tree-" + std::to_string(lSet.SetLength)).c_str());
    const QString lUnreadable = DuplicatesTest::BuildHostileDuplicates(lTree, lSet.SetLength);
    const TGroups lExpected = PeerGroups(lTree, {EncodeFileName(lUnreadable).toStdString()});
    ASSERT_GE(lExpected.size(), 3u);
    for (const int64_t lReadLength : lSet.ReadLengths) {
      SCOPED_TRACE("set " + std::to_string(lSet.SetLength) + ", read length " + std::to_string(lReadLength));
      TSearchSettingsScope lSettings;
      SetDuplicateSearch(lSettings, lTree, lReadLength);
      TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lUnreadable, 32, 1000);
      const Ref<ISearch> lSearch = RunDuplicateSearch();
      TFaultInjection::ClearAnyThread();
      const TGroups lGroups = PublishedGroups();
      EXPECT_EQ(lGroups, lExpected) << "found:\n" << GroupsText(lGroups) << "expected:\n" << GroupsText(lExpected);
      QStringList lErrors;
      for (const Ref<IHierarchicalObject>& lError : lSearch->GetScanErrors()->ToArray()) {
        lErrors.append(lError->GetFullPath());
        EXPECT_EQ(lError->GetPlainValue(Own(vt_ErrorCode)), 32);
        EXPECT_TRUE(Supports<IHasMD5Hash>(lError)->GetMD5Hash().IsInvalid());
      }
      EXPECT_EQ(lErrors, QStringList{lUnreadable});
      // Every member shows the digest of its whole contents.
      for (const Ref<IHierarchicalObject>& lGroup : ResultsOf(PresenterIDDuplicatesSearch)->ToArray())
        for (const Ref<IHierarchicalObject>& lMember :
             Supports<IHierarchicalParent>(lGroup)->GetChildList()->ToArray()) {
          QFile lFile(lMember->GetFullPath());
          ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
          EXPECT_EQ(lMember->GetFormattedString(Own(vt_MD5)),
                    QString::fromLatin1(QCryptographicHash::hash(lFile.readAll(), QCryptographicHash::Md5).toHex()));
        }
    }
  }
}

TEST_F(DuplicateSearch, MoreFilesOfOneSizeThanTheSearchQueuesAtOnceGiveEveryPair)
{
  // 1,500 files of one size longer than the read length, in pairs: the search queues its
  // items in batches, and every file of the size is compared with every other, whichever
  // batch it came in (a pair that straddles two batches too).
  const QString lTree = InHome("many");
  std::map<int, std::set<std::string>> lPairs;
  for (int i = 0; i < 1500; ++i) {
    const QString lPath = lTree + QStringLiteral("/%1/file %2").arg(i % 7).arg(i);
    DuplicatesTest::WriteDuplicateFile(lPath, DuplicatesTest::DuplicateContent(300, i / 2));
    lPairs[i / 2].insert(EncodeFileName(lPath).toStdString());
  }
  TGroups lExpected;
  for (const auto& [lSeed, lMembers] : lPairs)
    lExpected.insert(lMembers);
  for (const int64_t lReadLength : {int64_t(100), int64_t(0)}) {
    SCOPED_TRACE("read length " + std::to_string(lReadLength));
    TSearchSettingsScope lSettings;
    SetDuplicateSearch(lSettings, lTree, lReadLength);
    RunDuplicateSearch();
    const TGroups lGroups = PublishedGroups();
    EXPECT_EQ(lGroups.size(), lExpected.size());
    EXPECT_TRUE(lGroups == lExpected) << "found:\n" << GroupsText(lGroups);
  }
}

TEST_F(DuplicateSearch, MakeDupesSetGivesThePeersGroups)
{
  const QString lTree = InHome("dupes");
  ASSERT_FIXTURE(DuplicatesTest::BuildMakeDupesSet(
      lTree, {QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--files"), QStringLiteral("400"),
              QStringLiteral("--folders"), QStringLiteral("8"), QStringLiteral("--big-mib"), QStringLiteral("21")}));
  const TGroups lExpected = PeerGroups(lTree);
  ASSERT_GT(lExpected.size(), 50u);
  TSearchSettingsScope lSettings;
  SetDuplicateSearch(lSettings, lTree, 20971520);
  RunDuplicateSearch();
  const TGroups lGroups = PublishedGroups();
  EXPECT_EQ(lGroups, lExpected) << "found:\n" << GroupsText(lGroups) << "expected:\n" << GroupsText(lExpected);
}

TEST_F(DuplicateSearch, UniqueFilesAreTheNonEmptyCandidatesInNoGroup)
{
  const QString lTree = InHome("tree");
  DuplicatesTest::BuildHostileDuplicates(lTree, 512);
  const TGroups lDuplicates = PeerGroups(lTree);
  std::set<std::string> lInGroups;
  for (const auto& lGroup : lDuplicates)
    lInGroups.insert(lGroup.begin(), lGroup.end());
  std::set<std::string> lUnique;
  QDirIterator lFiles(lTree, QDir::Files, QDirIterator::Subdirectories);
  while (lFiles.hasNext()) {
    const QFileInfo lFile(lFiles.next());
    const std::string lPath = EncodeFileName(lFile.filePath()).toStdString();
    if (lFile.size() > 0 && !lInGroups.count(lPath))
      lUnique.insert(lPath);
  }
  TSearchSettingsScope lSettings;
  SetDuplicateSearch(lSettings, lTree, 100, TDuplicatesSearchMode::UniqueFiles);
  RunDuplicateSearch();
  std::map<std::set<std::string>, QString> lNames;
  EXPECT_EQ(PublishedGroups(&lNames), TGroups{lUnique});
  EXPECT_EQ(lNames[lUnique], QStringLiteral("Unique Files"));
}

TEST_F(DuplicateSearch, FolderModeFindsACopiedSubtreeOnce)
{
  const QString lTree = InHome("tree");
  const auto Write = [&lTree](const char* pName, const QByteArray& pContent) {
    DuplicatesTest::WriteDuplicateFile(lTree + u'/' + QString::fromUtf8(pName), pContent);
  };
  // A and its copy B, each with the subtree X; C holds a third copy of X alone; D differs
  // from A in one byte of one file.
  for (const char* lTop : {"A", "B"}) {
    const QString lPrefix = QString::fromUtf8(lTop);
    Write((lPrefix + QStringLiteral("/top.bin")).toUtf8().constData(), DuplicatesTest::DuplicateContent(900, 1));
    Write((lPrefix + QStringLiteral("/X/one.bin")).toUtf8().constData(), DuplicatesTest::DuplicateContent(500, 2));
    Write((lPrefix + QStringLiteral("/X/Y/two.bin")).toUtf8().constData(), DuplicatesTest::DuplicateContent(700, 3));
  }
  Write("C/X/one.bin", DuplicatesTest::DuplicateContent(500, 2));
  Write("C/X/Y/two.bin", DuplicatesTest::DuplicateContent(700, 3));
  Write("D/top.bin", DuplicatesTest::DuplicateContent(900, 1));
  Write("D/X/one.bin", DuplicatesTest::DuplicateContent(500, 2));
  Write("D/X/Y/two.bin", DuplicatesTest::LastByteChanged(DuplicatesTest::DuplicateContent(700, 3)));
  const auto Paths = [&lTree](std::initializer_list<const char*> pNames) {
    std::set<std::string> lPaths;
    for (const char* lName : pNames)
      lPaths.insert(EncodeFileName(lTree + u'/' + QString::fromUtf8(lName)).toStdString());
    return lPaths;
  };
  TSearchSettingsScope lSettings;
  SetDuplicateSearch(lSettings, lTree, 0, TDuplicatesSearchMode::DuplicateFolders);
  RunDuplicateSearch();
  const TGroups lGroups = PublishedGroups();
  // The groups of X/Y repeat those of X; the copies of X are not all inside A and B, so
  // they stay a group of their own. D differs in its last byte below X/Y.
  const TGroups lExpected{Paths({"A", "B"}), Paths({"A/X", "B/X", "C/X"})};
  EXPECT_EQ(lGroups, lExpected) << "found:\n" << GroupsText(lGroups) << "expected:\n" << GroupsText(lExpected);
}

// Two links to one folder, not followed, are links of the same size: no duplicates of each
// other (nothing of theirs is read) and no members beside the files they sit with.
TEST_F(DuplicateSearch, LinksToOneFolderAreNoDuplicateGroup)
{
  const TSearchTree lTree({QStringLiteral("scan/a/"), QStringLiteral("scan/b/"), QStringLiteral("scan/a/f=5000"),
                           QStringLiteral("scan/b/f=5000"), QStringLiteral("target/"),
                           QStringLiteral("target/inside=5000"), QStringLiteral("scan/a/link->../../target"),
                           QStringLiteral("scan/b/link->../../target")});
  TSearchSettingsScope lSettings;
  SetDuplicateSearch(lSettings, lTree.Path(QStringLiteral("scan")), 100);
  const Ref<ISearch> lSearch = RunDuplicateSearch();
  const TGroups lGroups = PublishedGroups();
  QStringList lErrors;
  for (const Ref<IHierarchicalObject>& lError : lSearch->GetScanErrors()->ToArray())
    lErrors.append(lError->GetFullPath());
  EXPECT_EQ(lErrors, QStringList());
  const TGroups lExpected{{EncodeFileName(lTree.Path(QStringLiteral("scan/a/f"))).toStdString(),
                           EncodeFileName(lTree.Path(QStringLiteral("scan/b/f"))).toStdString()}};
  EXPECT_EQ(lGroups, lExpected) << "found:\n" << GroupsText(lGroups);
}

// A search that does not follow links leaves every link out of the comparison, as the peers
// do: links to the equal files, a dangling link and links to folders inside and outside the
// tree (pairs of them of one size) are neither members nor unique files nor scan errors (a
// link has no contents of its own, and nothing is read through it). A real file that cannot be read
// still is an error, in each mode and pass.
TEST_F(DuplicateSearch, LinksAreLeftOutAndOnlyUnreadableFilesAreErrors)
{
  const TSearchTree lTree({QStringLiteral("scan/"), QStringLiteral("scan/dir/"), QStringLiteral("outside/"),
                           QStringLiteral("outside/inside=5000"), QStringLiteral("scan/link-a->a"),
                           QStringLiteral("scan/link-b->b"), QStringLiteral("scan/dir/link-a->../a"),
                           QStringLiteral("scan/dangling->gone"), QStringLiteral("scan/link-dir->dir"),
                           QStringLiteral("scan/dir/link-up->.."), QStringLiteral("scan/link-out->../outside"),
                           QStringLiteral("scan/dir/link-out->../../outside")});
  DuplicatesTest::WriteDuplicateFile(lTree.Path(QStringLiteral("scan/a")), DuplicatesTest::DuplicateContent(5000, 1));
  DuplicatesTest::WriteDuplicateFile(lTree.Path(QStringLiteral("scan/b")), DuplicatesTest::DuplicateContent(5000, 1));
  DuplicatesTest::WriteDuplicateFile(lTree.Path(QStringLiteral("scan/dir/unique")),
                                     DuplicatesTest::DuplicateContent(3000, 2));
  DuplicatesTest::WriteDuplicateFile(lTree.Path(QStringLiteral("scan/dir/unread")),
                                     DuplicatesTest::DuplicateContent(5000, 1));
  const auto Paths = [&lTree](std::initializer_list<const char*> pNames) {
    std::set<std::string> lPaths;
    for (const char* lName : pNames)
      lPaths.insert(EncodeFileName(lTree.Path(QStringLiteral("scan/") + QString::fromUtf8(lName))).toStdString());
    return lPaths;
  };
  const struct
  {
    const char* Name;
    TDuplicatesSearchMode Mode;
    int64_t ReadLength;
    bool Unreadable; // scan/dir/unread, a third copy of a, cannot be opened
    TGroups Groups;
  } cCases[] = {
      {"one pass", TDuplicatesSearchMode::DuplicateFiles, 0, false, {Paths({"a", "b", "dir/unread"})}},
      {"two passes", TDuplicatesSearchMode::DuplicateFiles, 100, false, {Paths({"a", "b", "dir/unread"})}},
      {"one pass, unreadable", TDuplicatesSearchMode::DuplicateFiles, 0, true, {Paths({"a", "b"})}},
      {"two passes, unreadable", TDuplicatesSearchMode::DuplicateFiles, 100, true, {Paths({"a", "b"})}},
      {"unique files", TDuplicatesSearchMode::UniqueFiles, 100, false, {Paths({"dir/unique"})}},
      {"unique files, unreadable", TDuplicatesSearchMode::UniqueFiles, 100, true, {Paths({"dir/unique"})}},
  };
  const QString lUnread = lTree.Path(QStringLiteral("scan/dir/unread"));
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    SetDuplicateSearch(lSettings, lTree.Path(QStringLiteral("scan")), lCase.ReadLength, lCase.Mode);
    if (lCase.Unreadable)
      TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lUnread, 5, 1000);
    const Ref<ISearch> lSearch = RunDuplicateSearch();
    TFaultInjection::ClearAnyThread();
    const TGroups lGroups = PublishedGroups();
    EXPECT_EQ(lGroups, lCase.Groups) << "found:\n" << GroupsText(lGroups) << "expected:\n" << GroupsText(lCase.Groups);
    QStringList lErrors;
    for (const Ref<IHierarchicalObject>& lError : lSearch->GetScanErrors()->ToArray())
      lErrors.append(lError->GetFullPath());
    EXPECT_EQ(lErrors, lCase.Unreadable ? QStringList{lUnread} : QStringList());
  }
}

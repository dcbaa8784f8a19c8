// The duplicate search's digests against the system's tools: the keys and the shown
// checksums of a table of files (empty, one byte, around the read buffer, 32 MiB) equal
// md5sum's and sha256sum's, with the SHA-256 folded into the MD5 of its text, hashed from
// several threads at once and in two passes; and on a small form of the set where every
// file must be read to its end (classes of one size that share all but their last 4 KiB,
// and big files equal but for their last byte) the groups equal jdupes' and every member
// shows md5sum's digest.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/system/Qiv.HashUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/engine/Search.Duplicates.Queries.h"
#include "search/engine/Search.Results.h"
#include "tests/search/DuplicatesTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace SearchRunTest;
using DuplicatesTest::TGroups;

namespace {

const TPresenterID cDigestRows{QStringLiteral("{0C4D7A91-5E2B-4F86-9A13-7B6E2D4C8F02}")};

// Records every key handed on, by the row's full path.
class TKeyRecorder : public TInterfacedObject, public virtual IDuplicatesGroupGenerator
{
public:
  void Add(const Ref<IHierarchicalObject>& pFileData, const TMD5Hash& pHash) override
  {
    const std::lock_guard lGuard(fLock);
    fKeys.insert(pFileData->GetFullPath(), pHash.ToString());
  }
  void SetOnNewDuplicateAdded(const THierarchicalObjectEvent&) override {}
  THierarchicalObjectEvent GetOnNewDuplicateAdded() override { return {}; }
  QString KeyOf(const QString& pPath)
  {
    const std::lock_guard lGuard(fLock);
    return fKeys.value(pPath);
  }

private:
  std::mutex fLock;
  QMap<QString, QString> fKeys;
};

// pSize bytes of pSeed that repeat neither within a read buffer nor across buffers.
QByteArray SeededContent(qsizetype pSize, uint32_t pSeed)
{
  QByteArray lContent(pSize, Qt::Uninitialized);
  uint32_t lState = 2654435761u * (pSeed + 1);
  for (qsizetype i = 0; i < pSize; ++i) {
    lState = lState * 1664525u + 1013904223u;
    lContent[i] = char(lState >> 24);
  }
  return lContent;
}

// What pTool (md5sum, sha256sum) prints for each of pPaths, by path.
QMap<QString, QString> ToolDigests(const QString& pTool, const QStringList& pPaths)
{
  QMap<QString, QString> lDigests;
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::minutes(5);
  const TProgramRun lRun = RunProgram(pTool, QStringList{QStringLiteral("--")} + pPaths, lOptions);
  EXPECT_TRUE(lRun.Succeeded()) << pTool.toStdString() << ": " << lRun.Errors.toStdString();
  for (const QByteArray& lLine : lRun.Output.split('\n')) {
    // "DIGEST  PATH"; the paths of these tests need no escapes.
    const qsizetype lGap = lLine.indexOf("  ");
    if (lGap > 0)
      lDigests.insert(QString::fromUtf8(lLine.mid(lGap + 2)), QString::fromLatin1(lLine.left(lGap)));
  }
  EXPECT_EQ(lDigests.size(), pPaths.size()) << pTool.toStdString();
  return lDigests;
}

// The MD5 md5sum gives of pText's UTF-8 bytes, through a file in pFolder.
QString ToolMD5OfText(const QString& pFolder, const QString& pText)
{
  const QString lPath = pFolder + QStringLiteral("/text");
  QFile lFile(lPath);
  EXPECT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
  lFile.write(pText.toUtf8());
  lFile.close();
  return ToolDigests(QStringLiteral("md5sum"), {lPath}).value(lPath);
}

std::string ToolsUnavailableReason(std::initializer_list<const char*> pTools)
{
  for (const char* lTool : pTools)
    if (const std::string lWhyNot = DuplicatesTest::PeerUnavailableReason(lTool); !lWhyNot.empty())
      return lWhyNot;
  return {};
}

} // namespace

TEST(DuplicateDigests, KeysAndShownChecksumsEqualTheSystemToolsOnATableOfFiles)
{
  if (const std::string lWhyNot = ToolsUnavailableReason({"md5sum", "sha256sum"}); !lWhyNot.empty())
    GTEST_SKIP() << lWhyNot;
  RegisterSearchServices();
  const TSearchTree lTree({});
  ASSERT_TRUE(lTree.IsValid());
  QTemporaryDir lScratch;
  ASSERT_TRUE(lScratch.isValid());
  const qsizetype lBuffer = qsizetype(THashUtils::cFileReadBufferSize);
  const qsizetype lSizes[] = {0, 1, 64, lBuffer - 1, lBuffer, lBuffer + 1, 3 * lBuffer + 7, 32 * 1024 * 1024};
  // One copy of the table for each way it is hashed, so that no row shows a checksum an
  // earlier way left (a stored checksum is taken as it is).
  struct TWay
  {
    const char* Folder;
    TViewType Column;
    int64_t ReadLength; // the first pass's; a partial key is continued by a second pass
  };
  const TWay lWays[] = {{"md5-whole", vt_MD5, 0},
                        {"md5-two", vt_MD5, lBuffer},
                        {"sha-whole", vt_SHA256, 0},
                        {"sha-two", vt_SHA256, lBuffer}};
  QStringList lPaths;
  for (const TWay& lWay : lWays)
    for (const qsizetype lSize : lSizes) {
      const QString lPath = lTree.Path(QStringLiteral("%1/file-%2").arg(QString::fromUtf8(lWay.Folder)).arg(lSize));
      DuplicatesTest::WriteDuplicateFile(lPath, SeededContent(lSize, uint32_t(lSize)));
      lPaths.append(lPath);
    }
  const QMap<QString, QString> lMD5 = ToolDigests(QStringLiteral("md5sum"), lPaths);
  const QMap<QString, QString> lSHA256 = ToolDigests(QStringLiteral("sha256sum"), lPaths);

  const TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  lSettings->AddCustomSearch(
      cDigestRows, AdvancedSearch(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false),
                                  ffFilesOnly, false));
  const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({cDigestRows}, {});
  ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished));
  QMap<QString, Ref<IHierarchicalObject>> lRows;
  for (const Ref<IHierarchicalObject>& lRow : ResultsOf(cDigestRows)->ToArray())
    lRows.insert(lRow->GetFullPath(), lRow);
  ASSERT_EQ(lRows.size(), lPaths.size());

  for (const TWay& lWay : lWays) {
    SCOPED_TRACE(lWay.Folder);
    QStringList lWayPaths;
    for (const QString& lPath : std::as_const(lPaths))
      if (lPath.contains(QLatin1Char('/') + QString::fromUtf8(lWay.Folder) + QLatin1Char('/')))
        lWayPaths.append(lPath);
    ASSERT_EQ(lWayPaths.size(), qsizetype(std::size(lSizes)));
    // Four threads at once, each with files of its own; the second passes run on other
    // threads than the first passes whose digests they go on from.
    constexpr int cThreads = 4;
    const Ref<TKeyRecorder> lKeys = Make<TKeyRecorder>();
    std::vector<std::shared_ptr<TDuplicatePartialDigest>> lPartials(size_t(lWayPaths.size()));
    std::vector<char> lPartial(size_t(lWayPaths.size()), 0);
    std::atomic<int> lUnfinished{0};
    for (const int lPass : {1, 2}) {
      std::vector<std::thread> lThreads;
      for (int lThread = 0; lThread < cThreads; ++lThread)
        lThreads.emplace_back([&, lThread] {
          for (qsizetype lIndex = (lThread + lPass - 1) % cThreads; lIndex < lWayPaths.size(); lIndex += cThreads) {
            const size_t lSlot = size_t(lIndex);
            if (lPass == 2 && !lPartial[lSlot])
              continue;
            const Ref<TDuplicateQueryHashWorkItem> lItem =
                CreateDuplicateQueryWorkItem({lSearch,
                                              lRows.value(lWayPaths[lIndex]),
                                              lKeys,
                                              lPass == 1 ? lWay.ReadLength : 0,
                                              {Own(lWay.Column)},
                                              {},
                                              lPass == 2 ? std::move(lPartials[lSlot]) : nullptr});
            lItem->DoWork();
            if (lPass == 2 && lItem->IsPartial())
              lUnfinished.fetch_add(1);
            if (lPass == 1 && lItem->IsPartial()) {
              lPartial[lSlot] = 1;
              lPartials[lSlot] = lItem->TakePartialDigest();
            }
          }
        });
      for (std::thread& lThread : lThreads)
        lThread.join();
    }
    EXPECT_EQ(lUnfinished.load(), 0);
    // A first pass shorter than the file keeps the digest's state for the second.
    if (lWay.ReadLength != 0) {
      EXPECT_EQ(std::count(lPartial.begin(), lPartial.end(), 1), 3);
    }
    for (const QString& lPath : std::as_const(lWayPaths)) {
      SCOPED_TRACE(lPath.toStdString());
      const Ref<IHierarchicalObject> lRow = lRows.value(lPath);
      EXPECT_TRUE(lRow->GetFormattedString(Own(vt_Error)).isEmpty())
          << lRow->GetFormattedString(Own(vt_Error)).toStdString();
      if (lWay.Column == vt_MD5) {
        EXPECT_EQ(lKeys->KeyOf(lPath), lMD5.value(lPath));
        EXPECT_EQ(Supports<IHasMD5Hash>(lRow)->GetMD5Hash().ToString(), lMD5.value(lPath));
      } else if (lRow->GetSize() == 0) {
        // An empty file's key is the digest of empty input, whatever the method.
        EXPECT_EQ(lKeys->KeyOf(lPath), lMD5.value(lPath));
      } else {
        // The SHA-256 folded into the MD5 of its text.
        EXPECT_EQ(lKeys->KeyOf(lPath), ToolMD5OfText(lScratch.path(), lSHA256.value(lPath)));
        EXPECT_EQ(lRow->GetFormattedString(Own(vt_SHA256)), lSHA256.value(lPath));
      }
    }
  }
}

namespace {

// The small form of the set where every file must be read to its end, below pFolder:
// pClasses classes of one size each (between three and nine read buffers) whose
// pMembers members share all but their last 4 KiB and each end in one of three tails of
// the class, and three big files of pBigSize bytes, two equal and one differing in its
// last byte. Files are spread over five folders.
void BuildHardDuplicates(const QString& pFolder, int pClasses, int pMembers, qsizetype pBigSize)
{
  constexpr qsizetype cTail = 4096;
  const qsizetype lBuffer = qsizetype(THashUtils::cFileReadBufferSize);
  int lIndex = 0;
  const auto Write = [&](const QByteArray& pContent) {
    DuplicatesTest::WriteDuplicateFile(
        pFolder + QStringLiteral("/d%1/f%2.bin").arg(lIndex % 5).arg(lIndex, 4, 10, QLatin1Char('0')), pContent);
    ++lIndex;
  };
  const QByteArray lBig = SeededContent(pBigSize, 7);
  Write(lBig);
  Write(lBig);
  Write(DuplicatesTest::LastByteChanged(lBig));
  uint32_t lState = 12345;
  const auto Next = [&lState](uint32_t pBound) {
    lState = lState * 1664525u + 1013904223u;
    return (lState >> 8) % pBound;
  };
  for (int lClass = 0; lClass < pClasses; ++lClass) {
    const qsizetype lSize = 3 * lBuffer + qsizetype(Next(uint32_t(6 * lBuffer)));
    const QByteArray lHead = SeededContent(lSize - cTail, uint32_t(100 + lClass));
    const QByteArray lTails[] = {SeededContent(cTail, uint32_t(1000 + 3 * lClass)),
                                 SeededContent(cTail, uint32_t(1001 + 3 * lClass)),
                                 SeededContent(cTail, uint32_t(1002 + 3 * lClass))};
    for (int lMember = 0; lMember < pMembers; ++lMember)
      Write(lHead + lTails[Next(3)]);
  }
}

std::set<std::string> MembersOf(const Ref<IHierarchicalObject>& pGroup)
{
  std::set<std::string> lMembers;
  for (const Ref<IHierarchicalObject>& lMember : Supports<IHierarchicalParent>(pGroup)->GetChildList()->ToArray())
    lMembers.insert(EncodeFileName(lMember->GetFullPath()).toStdString());
  return lMembers;
}

} // namespace

TEST(DuplicateDigests, SmallHardSetGivesJdupesGroupsAndToolDigests)
{
  if (const std::string lWhyNot = ToolsUnavailableReason({"jdupes", "md5sum", "sha256sum"}); !lWhyNot.empty())
    GTEST_SKIP() << lWhyNot;
  RegisterSearchServices();
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lTree = lHome.path() + QStringLiteral("/hard");
  const qsizetype lBuffer = qsizetype(THashUtils::cFileReadBufferSize);
  constexpr int64_t cReadLength = 20971520; // the default first-pass read length
  BuildHardDuplicates(lTree, 12, 9, qsizetype(cReadLength) + 3 * lBuffer + 11);
  const TGroups lExpected = DuplicatesTest::JdupesGroups(lTree);
  ASSERT_GE(lExpected.size(), 20u);
  QStringList lAll;
  for (const std::set<std::string>& lGroup : lExpected)
    for (const std::string& lPath : lGroup)
      lAll.append(QString::fromStdString(lPath));
  const QMap<QString, QString> lMD5 = ToolDigests(QStringLiteral("md5sum"), lAll);
  const QMap<QString, QString> lSHA256 = ToolDigests(QStringLiteral("sha256sum"), lAll);

  // A whole pass, a first pass shorter than every file, and the default one, which is longer
  // than the classes' files and shorter than the big ones.
  for (const TViewType lMethod : {vt_MD5, vt_SHA256})
    for (const int64_t lReadLength : {int64_t(0), int64_t(lBuffer), cReadLength}) {
      SCOPED_TRACE(std::string(lMethod == vt_MD5 ? "md5" : "sha256") + ", read length " + std::to_string(lReadLength));
      TSearchSettingsScope lSettings;
      lSettings->ScanPaths = {lTree};
      lSettings->DuplicatesSearchMode = TDuplicatesSearchMode::DuplicateFiles;
      lSettings->DuplicatesSearchChecksumMethod = Own(lMethod);
      lSettings->SetDuplicatesSmallCheckSumSize(lReadLength);
      lSettings->DuplicateSearchOptions()->ExpressionTree =
          Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false);
      const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({PresenterIDDuplicatesSearch}, {});
      ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished, std::chrono::seconds(300)));
      EXPECT_EQ(lSearch->GetScanErrors()->GetCount(), 0);
      TGroups lGroups;
      for (const Ref<IHierarchicalObject>& lGroup : ResultsOf(PresenterIDDuplicatesSearch)->ToArray()) {
        lGroups.insert(MembersOf(lGroup));
        for (const Ref<IHierarchicalObject>& lMember :
             Supports<IHierarchicalParent>(lGroup)->GetChildList()->ToArray()) {
          const QString lPath = lMember->GetFullPath();
          if (lMethod == vt_MD5)
            EXPECT_EQ(lMember->GetFormattedString(Own(vt_MD5)), lMD5.value(lPath)) << lPath.toStdString();
          else
            EXPECT_EQ(lMember->GetFormattedString(Own(vt_SHA256)), lSHA256.value(lPath)) << lPath.toStdString();
        }
      }
      EXPECT_TRUE(lGroups == lExpected) << lGroups.size() << " groups found, " << lExpected.size() << " expected";
    }
}

// The query work items of the duplicate search over rows of a real search run: the keys
// of file contents (MD5, SHA-256) with and without a read length, the keys of compared
// columns, and what a failed candidate leaves.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/system/Qiv.HashUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/engine/Search.Duplicates.Queries.h"
#include "search/engine/Search.Results.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QCryptographicHash>
#include <QMap>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SearchRunTest;

namespace {

// Runs single query work items over rows that a real search has made and checks what each leaves
// behind: the key handed to the generator, the checksum or error on the row, the item's own errors
// and the state kept for a second pass. QueryRowsOf scans the tree and waits for the end of the
// search, then RunQuery builds an item for one row and executes it at once. Rows are looked up by
// bare name and shared by the cases of a test, so what one case stores on a row is still there for
// the next.
const TPresenterID cQueryRows{QStringLiteral("{6B0E1F52-3C7A-4D19-8E2B-5F4A3C2D1E01}")};

// The generator's side of a query item: every Add, in order.
class TRecordingGenerator : public TInterfacedObject, public virtual IDuplicatesGroupGenerator
{
public:
  // The map is keyed by the bare object name, so a second Add for the same name replaces the first
  // key. There is no lock, which is enough because the tests run their items one after another.
  void Add(const Ref<IHierarchicalObject>& pFileData, const TMD5Hash& pHash) override
  {
    Added.insert(pFileData->GetObjectName(), pHash.ToString());
  }
  void SetOnNewDuplicateAdded(const THierarchicalObjectEvent&) override {}
  THierarchicalObjectEvent GetOnNewDuplicateAdded() override { return {}; }
  QMap<QString, QString> Added; // name -> key
};

// A failed ASSERT leaves only this helper, not the test that called it. The QFile destructor
// flushes and closes, so the contents are written when the function returns. An existing file is
// truncated.
void WriteQueryFile(const QString& pPath, const QByteArray& pContent)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
  lFile.write(pContent);
}

// The digits come out in lower case, and the tests compare them as text with TMD5Hash::ToString
// and the formatted checksum columns.
QString HexDigest(const QByteArray& pContent, QCryptographicHash::Algorithm pAlgorithm)
{
  return QString::fromLatin1(QCryptographicHash::hash(pContent, pAlgorithm).toHex());
}

// The rows of everything below pTree (files and folders) as a search run makes them, by name.
struct TQueryRows
{
  Ref<ISearch> Search;
  // Two rows of the same name in different folders would overwrite each other, so each tree gives
  // distinct names to the files it looks up. The lookup is case-sensitive: "Report.TXT" and
  // "report.txt" are two entries.
  QMap<QString, Ref<IHierarchicalObject>> ByName;
};
// The caller's settings scope keeps the search alive.
TQueryRows QueryRowsOf(const TSearchSettingsScope& pSettings, const QString& pTree)
{
  TQueryRows lRows;
  pSettings->ScanPaths = {pTree};
  // A size of at least 0 also lets empty files through, and ffFilesAndFolders adds the folders,
  // which the column test compares as rows too.
  pSettings->AddCustomSearch(
      cQueryRows, AdvancedSearch(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false),
                                 ffFilesAndFolders, false));
  lRows.Search = TSearchContainer::Instance()->StartSearch({cQueryRows}, {});
  // The result list is read only once the search has finished. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  EXPECT_TRUE(WaitForSearchState(lRows.Search, ssFinished));
  for (const Ref<IHierarchicalObject>& lRow : ResultsOf(cQueryRows)->ToArray())
    lRows.ByName.insert(lRow->GetObjectName(), lRow);
  return lRows;
}

// Runs one query item of pColumns with pReadLength over pRow.
Ref<TDuplicateQueryHashWorkItem> RunQuery(const TQueryRows& pRows, const QString& pName,
                                          const Ref<IDuplicatesGroupGenerator>& pGenerator, int64_t pReadLength,
                                          const TMetaDataArray& pColumns)
{
  const Ref<IHierarchicalObject> lRow = pRows.ByName.value(pName);
  EXPECT_TRUE(lRow) << pName.toStdString();
  // The last argument is the state of an earlier pass. It is empty here, so the item starts at the
  // beginning of the file; the second-pass test builds its second item itself to hand one over.
  const Ref<TDuplicateQueryHashWorkItem> lItem =
      CreateDuplicateQueryWorkItem({pRows.Search, lRow, pGenerator, pReadLength, pColumns, {}, {}});
  lItem->DoWork();
  return lItem;
}

} // namespace

TEST(DuplicateQueries, ContentKeysAreCompleteOrNotHandedOn)
{
  RegisterSearchServices();
  const TSearchTree lTree({});
  ASSERT_TRUE(lTree.IsValid());
  const QByteArray lExact(64, 'e');
  const QByteArray lLonger = QByteArray(64, 'e') + "!";
  WriteQueryFile(lTree.Path(QStringLiteral("empty")), QByteArray());
  WriteQueryFile(lTree.Path(QStringLiteral("exact")), lExact);
  WriteQueryFile(lTree.Path(QStringLiteral("longer")), lLonger);
  const TSearchSettingsScope lSettings;
  const TQueryRows lRows = QueryRowsOf(lSettings, lTree.Path());
  const QString lEmptyMD5 = HexDigest(QByteArray(), QCryptographicHash::Md5);
  struct TCase
  {
    const char* Name;
    TViewType Column;
    int64_t ReadLength;
    QString Key;   // empty: not handed on
    QString Shown; // the row's checksum column afterwards; empty: no checksum of its own
  };
  const QString lExactSHA = HexDigest(lExact, QCryptographicHash::Sha256);
  // "exact" has 64 bytes, so a read length of 64 covers it and a key is due. "longer" has 65, so
  // the same length stops one byte short and no key may appear, while 0 reads to the end. The
  // generator takes an MD5, so a SHA-256 key is the MD5 of the digest's 64 hex digits, not of the
  // raw digest. An empty file gives the MD5 of no bytes in either column.
  const TCase lCases[] = {
      {"empty", vt_MD5, 64, lEmptyMD5, lEmptyMD5},
      {"exact", vt_MD5, 64, HexDigest(lExact, QCryptographicHash::Md5), HexDigest(lExact, QCryptographicHash::Md5)},
      {"longer", vt_MD5, 64, QString(), QString()},
      {"longer", vt_MD5, 0, HexDigest(lLonger, QCryptographicHash::Md5), HexDigest(lLonger, QCryptographicHash::Md5)},
      {"exact", vt_SHA256, 64, HexDigest(lExactSHA.toUtf8(), QCryptographicHash::Md5), lExactSHA},
      {"empty", vt_SHA256, 0, lEmptyMD5, QString()},
  };
  for (const TCase& lCase : lCases) {
    const QString lName = QString::fromUtf8(lCase.Name);
    SCOPED_TRACE(std::string(lCase.Name) + (lCase.Column == vt_MD5 ? " md5 " : " sha256 ") +
                 std::to_string(lCase.ReadLength));
    const Ref<IHierarchicalObject> lRow = lRows.ByName.value(lName);
    ASSERT_TRUE(lRow);
    // "empty", "exact" and "longer" each serve two cases, so a digest stored by an earlier case is
    // wiped first. Otherwise it could pass for the result of this one.
    if (const Ref<IHasMD5Hash> lHash = Supports<IHasMD5Hash>(lRow))
      lHash->SetMD5Hash(TMD5Hash());
    const Ref<TRecordingGenerator> lGenerator = Make<TRecordingGenerator>();
    const Ref<TDuplicateQueryHashWorkItem> lItem =
        RunQuery(lRows, lName, lGenerator, lCase.ReadLength, {Own(lCase.Column)});
    EXPECT_EQ(lGenerator->Added.value(lName), lCase.Key);
    // value() gives an empty string for an absent name too, so this tells a key that was not
    // handed on from one handed on empty.
    EXPECT_EQ(lGenerator->Added.contains(lName), !lCase.Key.isEmpty());
    // MoveNext is false at once on an empty list. That must hold for the partial case as well:
    // stopping at the read length is not an error.
    EXPECT_TRUE(lItem->GetErrors()->GetEnumerator()->MoveNext() == false);
    if (lCase.Column == vt_MD5) {
      // A partly hashed file keeps the invalid digest: nothing partial is ever shown.
      EXPECT_EQ(Supports<IHasMD5Hash>(lRow)->GetMD5Hash().ToString(), lCase.Shown);
      EXPECT_EQ(lItem->IsPartial(), lCase.Key.isEmpty());
    } else if (!lCase.Shown.isEmpty()) {
      EXPECT_EQ(lRow->GetFormattedString(Own(vt_SHA256)), lCase.Shown);
    }
  }
}

TEST(DuplicateQueries, ASecondPassGoesOnFromTheFirstUnlessTheFileWasReplaced)
{
  RegisterSearchServices();
  const TSearchTree lTree({});
  ASSERT_TRUE(lTree.IsValid());
  const int64_t lBuffer = THashUtils::cFileReadBufferSize;
  QByteArray lContent(3 * lBuffer + 7, Qt::Uninitialized);
  // 131 alone would make the bytes repeat every 256. The shift adds one per 4096 bytes, so byte 0
  // is 0 and byte 4096 is 1, and neighbouring blocks of that size differ.
  for (qsizetype lIndex = 0; lIndex < lContent.size(); ++lIndex)
    lContent[lIndex] = static_cast<char>((lIndex * 131 + (lIndex >> 12)) & 0xFF);
  // Only the first byte differs. A second pass that kept the old state after the replacement would
  // therefore arrive at the key of lContent, and the "replaced" case would fail.
  QByteArray lOther = lContent;
  lOther[0] = static_cast<char>(lOther[0] ^ 0x5A); // within the first pass's bytes
  for (const char* lName : {"kept md5", "kept sha256", "replaced"})
    WriteQueryFile(lTree.Path(QString::fromUtf8(lName)), lContent);
  const TSearchSettingsScope lSettings;
  const TQueryRows lRows = QueryRowsOf(lSettings, lTree.Path());
  const struct
  {
    const char* Name;
    TViewType Column;
    bool Replace;        // replaced by a new file of the same size between the passes
    QByteArray Expected; // the contents the key must be of
  } cCases[] = {
      {"kept md5", vt_MD5, false, lContent},
      {"kept sha256", vt_SHA256, false, lContent},
      {"replaced", vt_MD5, true, lOther},
  };
  for (const auto& lCase : cCases) {
    const QString lName = QString::fromUtf8(lCase.Name);
    SCOPED_TRACE(lCase.Name);
    const Ref<TRecordingGenerator> lGenerator = Make<TRecordingGenerator>();
    // The limit is one byte more than a read buffer and well below the file's 3 * lBuffer + 7
    // bytes, so this pass has to end partial and hand nothing on.
    const Ref<TDuplicateQueryHashWorkItem> lFirst =
        RunQuery(lRows, lName, lGenerator, lBuffer + 1, {Own(lCase.Column)});
    ASSERT_TRUE(lFirst->IsPartial());
    EXPECT_TRUE(lGenerator->Added.isEmpty());
    // The state can be taken once: the item gives it away, and a second call returns null. It is
    // then moved into the second item.
    std::shared_ptr<TDuplicatePartialDigest> lPartial = lFirst->TakePartialDigest();
    ASSERT_TRUE(lPartial);
    EXPECT_FALSE(lFirst->TakePartialDigest());
    if (lCase.Replace) {
      const QString lPath = lTree.Path(lName);
      // Writing beside the file and renaming over it puts a new inode under the same path with the
      // same size. Writing into the old file would keep its inode.
      WriteQueryFile(lPath + QStringLiteral(".new"), lCase.Expected);
      ASSERT_EQ(::rename(EncodeFileName(lPath + QStringLiteral(".new")).constData(), EncodeFileName(lPath).constData()),
                0);
    }
    const Ref<TDuplicateQueryHashWorkItem> lSecond = CreateDuplicateQueryWorkItem(
        {lRows.Search, lRows.ByName.value(lName), lGenerator, 0, {Own(lCase.Column)}, {}, std::move(lPartial)});
    lSecond->DoWork();
    const QString lMD5 = HexDigest(lCase.Expected, QCryptographicHash::Md5);
    const QString lSHA = HexDigest(lCase.Expected, QCryptographicHash::Sha256);
    EXPECT_EQ(lGenerator->Added.value(lName),
              lCase.Column == vt_MD5 ? lMD5 : HexDigest(lSHA.toUtf8(), QCryptographicHash::Md5));
    if (lCase.Column == vt_MD5)
      EXPECT_EQ(Supports<IHasMD5Hash>(lRows.ByName.value(lName))->GetMD5Hash().ToString(), lMD5);
    else
      EXPECT_EQ(lRows.ByName.value(lName)->GetFormattedString(Own(vt_SHA256)), lSHA);
    // A whole key keeps no state.
    EXPECT_FALSE(lSecond->TakePartialDigest());
  }
}

TEST(DuplicateQueries, AnUnreadableFileIsAScanErrorAndNotHandedOn)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("locked=10"), QStringLiteral("fine=10")});
  ASSERT_TRUE(lTree.IsValid());
  const TSearchSettingsScope lSettings;
  const TQueryRows lRows = QueryRowsOf(lSettings, lTree.Path());
  // The checks below count from here, so errors of the scan itself would not disturb them.
  const int lErrorsBefore = lRows.Search->GetScanErrors()->GetCount();
  for (const TViewType lColumn : {vt_MD5, vt_SHA256}) {
    SCOPED_TRACE(lColumn == vt_MD5 ? "md5" : "sha256");
    const Ref<TRecordingGenerator> lGenerator = Make<TRecordingGenerator>();
    // Opening this one path now fails with code 32, which the row must report as its error code.
    // The fault is cleared right after the item has run, so that later opens are not affected.
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lTree.Path(QStringLiteral("locked")), 32);
    const Ref<TDuplicateQueryHashWorkItem> lItem =
        RunQuery(lRows, QStringLiteral("locked"), lGenerator, 0, {Own(lColumn)});
    TFaultInjection::ClearAnyThread();
    const Ref<IHierarchicalObject> lRow = lRows.ByName.value(QStringLiteral("locked"));
    EXPECT_TRUE(lGenerator->Added.isEmpty());
    EXPECT_FALSE(lRow->GetFormattedString(Own(vt_Error)).isEmpty());
    EXPECT_EQ(lRow->GetPlainValue(Own(vt_ErrorCode)), 32);
    const Ref<IEnumerator<Ref<IHierarchicalObject>>> lFailed = lItem->GetErrors()->GetEnumerator();
    ASSERT_TRUE(lFailed->MoveNext());
    EXPECT_EQ(lFailed->GetCurrent(), lRow);
    EXPECT_TRUE(lRows.Search->GetScanErrors()->Contains(lRow));
    EXPECT_TRUE(Supports<IHasMD5Hash>(lRow)->GetMD5Hash().IsInvalid());
  }
  // The same row failed once for each of the two columns, and each failure adds an entry: the list
  // of scan errors does not merge repeats.
  EXPECT_EQ(lRows.Search->GetScanErrors()->GetCount(), lErrorsBefore + 2);

  // A file replaced by a folder after the scan: the read fails, the row is a scan error.
  const QByteArray lFine = EncodeFileName(lTree.Path(QStringLiteral("fine")));
  ASSERT_EQ(::unlink(lFine.constData()), 0);
  ASSERT_EQ(::mkdir(lFine.constData(), 0700), 0);
  const Ref<TRecordingGenerator> lGenerator = Make<TRecordingGenerator>();
  RunQuery(lRows, QStringLiteral("fine"), lGenerator, 0, {Own(vt_MD5)});
  const Ref<IHierarchicalObject> lSwapped = lRows.ByName.value(QStringLiteral("fine"));
  EXPECT_TRUE(lGenerator->Added.isEmpty());
  // This error comes from the system and not from an injected code, so just a nonzero value is
  // required.
  EXPECT_NE(lSwapped->GetPlainValue(Own(vt_ErrorCode)), 0);
  EXPECT_TRUE(lRows.Search->GetScanErrors()->Contains(lSwapped));
  EXPECT_TRUE(Supports<IHasMD5Hash>(lSwapped)->GetMD5Hash().IsInvalid());
}

TEST(DuplicateQueries, ColumnKeysCompareAsTheColumnsSay)
{
  RegisterSearchServices();
  // "f1" holds a file of 100 bytes and "f2" nothing, so the folder case shows that contents do not
  // enter a folder's size key.
  const TSearchTree lTree({QStringLiteral("a/"), QStringLiteral("b/"), QStringLiteral("a/Report.TXT=3"),
                           QStringLiteral("b/report.txt=5"), QStringLiteral("a/other.txt=3"),
                           QStringLiteral("a/Holiday (2).jpg=1"), QStringLiteral("b/Holiday_3.jpg=2"),
                           QStringLiteral("a/early=1"), QStringLiteral("b/sameblock=1"), QStringLiteral("b/later=1"),
                           QStringLiteral("f1/"), QStringLiteral("f1/x=100"), QStringLiteral("f2/")});
  ASSERT_TRUE(lTree.IsValid());
  // Change times in 100-ns ticks since 1601: "early" and "sameblock" lie in one block of
  // 2^24 ticks, "later" in the next.
  const auto SetChangeTicks = [&lTree](const char* pName, uint64_t pTicks) {
    // The constant is the number of ticks from 1601 to 1970. For "early" the difference is
    // 16974402960850954 ticks, which gives 1697440296 seconds and a rest of 850954 ticks, or
    // 85095400 nanoseconds.
    const uint64_t lUnix100ns = pTicks - 116444736000000000ULL;
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second sets the
    // modification time.
    const struct timespec lTimes[2] = {{0, UTIME_OMIT},
                                       {time_t(lUnix100ns / 10000000), long(lUnix100ns % 10000000) * 100}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lTree.Path(QString::fromUtf8(pName)).toUtf8().constData(), lTimes, 0), 0);
  };
  // The low 24 bits are zero, so this is the first tick of a block. 0xFFFF00 is 256 ticks short of
  // the next block: "early" and "sameblock" lie almost 1.68 seconds apart and must still be equal.
  const uint64_t lBlock = 0x01DA000000000000ULL;
  SetChangeTicks("a/early", lBlock + 10);
  SetChangeTicks("b/sameblock", lBlock + 0xFFFF00);
  SetChangeTicks("b/later", lBlock + 0x1000000);
  const TSearchSettingsScope lSettings;
  const TQueryRows lRows = QueryRowsOf(lSettings, lTree.Path());
  struct TCase
  {
    const char* Left;
    const char* Right;
    TMetaDataArray Columns;
    bool Equal;
  };
  // With several columns all of them must agree: "Report.TXT" and "report.txt" match by name
  // without regard to case, but their sizes of 3 and 5 make the joint key differ.
  const TCase lCases[] = {
      {"Report.TXT", "report.txt", {Own(vt_Name)}, true},
      {"Report.TXT", "other.txt", {Own(vt_Name)}, false},
      {"Report.TXT", "report.txt", {Own(vt_Name), Own(vt_Size)}, false},
      {"Report.TXT", "other.txt", {Own(vt_Size)}, true},
      {"Holiday (2).jpg", "Holiday_3.jpg", {Own(vt_SimilarFilename)}, true},
      {"Holiday (2).jpg", "Holiday_3.jpg", {Own(vt_Name)}, false},
      {"early", "sameblock", {Own(vt_LastChange)}, true},
      {"early", "later", {Own(vt_LastChange)}, false},
      {"f1", "f2", {Own(vt_Size)}, true}, // folders give "0" for sizes
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Left) + " / " + lCase.Right);
    const Ref<TRecordingGenerator> lGenerator = Make<TRecordingGenerator>();
    RunQuery(lRows, QString::fromUtf8(lCase.Left), lGenerator, 0, lCase.Columns);
    RunQuery(lRows, QString::fromUtf8(lCase.Right), lGenerator, 0, lCase.Columns);
    // Both keys must have arrived before they are compared. Two missing ones would both read as
    // empty strings and count as equal.
    ASSERT_EQ(lGenerator->Added.size(), 2);
    EXPECT_EQ(lGenerator->Added.value(QString::fromUtf8(lCase.Left)) ==
                  lGenerator->Added.value(QString::fromUtf8(lCase.Right)),
              lCase.Equal);
  }
}

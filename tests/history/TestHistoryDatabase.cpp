// The scan-history database: its schema as the sqlite3 tool sees it, recorded scans read
// back as history points, root keys, patterns, deletion, hostile names, and the notice of a
// read-only location.
#include "core/threading/Qiv.Progress.h"
#include "platform/Platform.FileNames.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Scans are recorded, imported and deleted through the static functions of
// THistoryDatabaseReaderWriter, and the outcome is checked by two separate routes: SQL run by the
// sqlite3 tool on the same file, and the history entries a root's list loads back. Each fixture
// test works on a fresh database and an existing scan root inside its own temporary folder, both
// made by SetUp, so no rows carry over between tests. The lists come from an owner object that
// TearDown clears before the folder is removed. Which errors produce a user notice is checked
// apart from this, without a database.
class HistoryDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which is
    // why fOwner is set by its member initialiser and not in SetUp.
    ASSERT_TRUE(fFolder.isValid());
    // The "history" subfolder does not exist at this point, so every fixture test also relies on
    // CreateHistoryDatabase making the parent folder.
    fDatabase = fFolder.filePath(QStringLiteral("history/scanhistory.sqlite"));
    THistoryDatabaseReaderWriter::CreateHistoryDatabase(fDatabase);
    fRootPath = fFolder.filePath(QStringLiteral("scanned"));
    // The root has to be a real folder: its key is a canonical path, and the link and ".." cases
    // must resolve to something that exists.
    ASSERT_TRUE(QDir().mkpath(fRootPath));
  }
  void TearDown() override { fOwner->Clear(); }

  // The output of the sqlite3 tool for one statement, failing the test when it fails.
  QByteArray Sqlite(const QString& pSQL)
  {
    const TProgramRun lRun = RunProgram(QStringLiteral("sqlite3"), {fDatabase, pSQL});
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function returning void.
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
    return lRun.Output;
  }

  // The entries the history list of pRoot loads now.
  QList<Ref<IHistoryData>> Load(const Ref<IHierarchicalRoot>& pRoot, bool pIgnorePattern = false)
  {
    // GetRootHistoryList takes neither a database path nor the ignore flag, so both reach the list
    // through this scope object, which must live until Refresh has run.
    THistorySettingsScope lSettings(fDatabase, pIgnorePattern);
    bool lCreated = false;
    const Ref<IHistoryDataList> lList = fOwner->GetRootHistoryList(pRoot, lCreated);
    // Invalidating first forces a new read, so rows written since an earlier load are seen even if
    // the owner hands back a list it already had.
    lList->Invalidate();
    lList->Refresh();
    EXPECT_FALSE(lList->IsInvalid());
    return lList->ToArray();
  }

  // Declared first and so destroyed last: the folder, with the database in it, is deleted only
  // after fOwner has been released.
  QTemporaryDir fFolder;
  QString fDatabase;
  QString fRootPath;
  Ref<THistoryTestOwner> fOwner = Make<THistoryTestOwner>();
};

TEST_F(HistoryDatabaseTest, SchemaIsTheHistoryFormatAndIntact)
{
  EXPECT_EQ(Sqlite(QStringLiteral("PRAGMA integrity_check;")).trimmed(), QByteArray("ok"));
  // The name filter hides SQLite's internal objects, such as the automatic index behind the
  // two-column key of UNREAD_FOLDERS. As the type is listed too, the exact match also shows that
  // the schema holds no triggers or views.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master "
                                  "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name;")),
            QByteArray("index|INDEX_1|SCANS\nindex|INDEX_2|SCANS\nindex|INDEX_3|ROOTS\nindex|INDEX_4|PATTERNS\n"
                       "table|PATTERNS|PATTERNS\ntable|ROOTS|ROOTS\ntable|SCANS|SCANS\n"
                       "table|UNREAD_FOLDERS|UNREAD_FOLDERS\n"));
  // Columns: name, type, not null, primary key.
  struct TTable
  {
    const char* Name;
    QByteArray Columns;
  };
  const TTable lTables[] = {
      {"ROOTS", "ID|INTEGER|1|1\nPATH|TEXT|1|0\n"},
      {"SCANS", "ID|INTEGER|1|1\nROOT_ID|INTEGER|1|0\nDATE|REAL|1|0\nVERSION|TEXT|0|0\nSIZE|INTEGER|1|0\n"
                "ALLOCATED|INTEGER|1|0\nFILES|INTEGER|1|0\nFREE_SPACE|INTEGER|1|0\nPATTERN_ID|INTEGER|0|0\n"
                "EXCLUDED_OBJECTS|INTEGER|0|0\n"},
      {"PATTERNS", "ID|INTEGER|1|1\nPATTERN|TEXT|1|0\n"},
      // Ours: the folders an incomplete scan could not read, one row per folder and scan.
      {"UNREAD_FOLDERS", "SCAN_ID|INTEGER|1|1\nPATH|TEXT|1|2\nERROR_CODE|INTEGER|0|0\nERROR|TEXT|0|0\n"},
  };
  // The pk column is the 1-based position within the primary key, not a flag: SCAN_ID|1 and PATH|2
  // mean that the pair is the key, so one folder can appear once per scan but again under another
  // scan. "notnull" is quoted because it is an SQL keyword.
  for (const TTable& lTable : lTables)
    EXPECT_EQ(Sqlite(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info('%1');")
                         .arg(QLatin1String(lTable.Name))),
              lTable.Columns)
        << lTable.Name;
  // Sorting by seqno exposes the column order inside an index. INDEX_2 starts with ROOT_ID and
  // continues with PATTERN_ID, so it fits a lookup by root and pattern together; swapping the two
  // would fail here.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT m.name, i.name FROM sqlite_master m, pragma_index_info(m.name) i "
                                  "WHERE m.name LIKE 'INDEX_%' ORDER BY m.name, i.seqno;")),
            QByteArray("INDEX_1|ROOT_ID\nINDEX_2|ROOT_ID\nINDEX_2|PATTERN_ID\nINDEX_3|PATH\nINDEX_4|PATTERN\n"));
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('SCANS') "
                                  "ORDER BY \"from\";")),
            QByteArray("PATTERNS|PATTERN_ID|ID\nROOTS|ROOT_ID|ID\n"));
  // CASCADE takes effect only on connections that switch foreign keys on, which SQLite leaves off
  // by default. The declaration alone does not remove the rows.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                  "pragma_foreign_key_list('UNREAD_FOLDERS');")),
            QByteArray("SCANS|SCAN_ID|ID|CASCADE\n"));
  // Creating again keeps what is there.
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45000, 1), {}, 0);
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(fDatabase);
  EXPECT_TRUE(THistoryDatabaseReaderWriter::CheckTableStructure(fDatabase));
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM SCANS;")).trimmed(), QByteArray("1"));
}

TEST_F(HistoryDatabaseTest, ThreeScansGiveThreeHistoryPoints)
{
  // Recorded out of date order; the list answers in date order.
  struct TScan
  {
    TDateTime Date;
    int64_t Size, Allocated, Files, Free;
  };
  // The fractions .25, .5 and .75 are exact in binary, so the dates can be compared with EXPECT_EQ
  // and printed by the tool without rounding differences.
  const TScan lScans[] = {
      {46000.75, 3000, 4096, 30, 7000},
      {45000.25, 1000, 2048, 10, 9000},
      {45500.5, 2000, 4096, 20, 8000},
  };
  QList<int64_t> lIds;
  for (const TScan& lScan : lScans)
    lIds << THistoryDatabaseReaderWriter::WriteRootHistoryData(
        fDatabase, fRootPath, HistoryEntry(lScan.Date, lScan.Size, lScan.Allocated, lScan.Files, lScan.Free),
        QStringLiteral("9.2.0.0"), 0);

  const QList<Ref<IHistoryData>> lEntries = Load(Make<THistoryTestRoot>(fRootPath));
  // Fatal on purpose: the loop below indexes three entries and would run past the end of a shorter
  // list.
  ASSERT_EQ(lEntries.size(), 3);
  // Maps a place in the loaded list to an index in lScans: the earliest date, 45000.25, is
  // lScans[1], then 45500.5 is lScans[2], and 46000.75 is lScans[0].
  const int lOrder[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    const TScan& lScan = lScans[lOrder[i]];
    EXPECT_EQ(lEntries[i]->GetDate(), lScan.Date);
    EXPECT_EQ(lEntries[i]->GetSizeData()->GetSize(), lScan.Size);
    EXPECT_EQ(lEntries[i]->GetSizeData()->GetAllocated(), lScan.Allocated);
    EXPECT_EQ(lEntries[i]->GetSizeData()->GetFiles(), lScan.Files);
    EXPECT_EQ(lEntries[i]->GetFreeSpace(), lScan.Free);
    // The ID returned when a scan is written comes back as the entry's tag index; deleting a scan
    // later needs that same number.
    EXPECT_EQ(lEntries[i]->GetTagIndex(), lIds[lOrder[i]]);
    EXPECT_TRUE(lEntries[i]->GetPatterns().isEmpty());
  }
  // One root row, keyed by the canonical path; dates stored as REAL day counts.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM ROOTS;")).trimmed(), QByteArray("1"));
  EXPECT_EQ(QString::fromUtf8(Sqlite(QStringLiteral("SELECT PATH FROM ROOTS;")).trimmed()),
            THistoryDatabaseReaderWriter::GetRootKey(fRootPath));
  // typeof makes sure that the column holds real numbers; a date stored as text could print the
  // same and still sort or compare wrongly.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT DATE, typeof(DATE), VERSION FROM SCANS ORDER BY DATE;")),
            QByteArray("45000.25|real|9.2.0.0\n45500.5|real|9.2.0.0\n46000.75|real|9.2.0.0\n"));
}

TEST_F(HistoryDatabaseTest, RootKeysAreCanonicalAndExactForLocalPaths)
{
  const QString lLink = fFolder.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(fRootPath, lLink));
  struct TCase
  {
    QString Path;
    QString Key;
  };
  // A trailing slash is dropped except where it is the whole path, and links and ".." are resolved
  // for local paths. The share keeps its capital "S" in the key. Expecting fRootPath unchanged
  // presumes that the temporary folder's own path contains no links.
  const TCase lCases[] = {
      {fRootPath, fRootPath},
      {fRootPath + QStringLiteral("/"), fRootPath},
      {lLink, fRootPath},
      {fRootPath + QStringLiteral("/../scanned"), fRootPath},
      {QStringLiteral("/"), QStringLiteral("/")},
      {QStringLiteral("//server/Share/dir/"), QStringLiteral("//server/Share/dir")},
      {QStringLiteral("sftp://host/home/"), QStringLiteral("sftp://host/home")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(THistoryDatabaseReaderWriter::GetRootKey(lCase.Path), lCase.Key) << lCase.Path.toStdString();
  // An empty or relative path has no key and throws, so it cannot end up as a row in ROOTS.
  for (const QString& lNoKey : {QString(), QStringLiteral("relative/path")})
    EXPECT_THROW(THistoryDatabaseReaderWriter::GetRootKey(lNoKey), EArgumentException);

  // A local folder differing only in letter case is another root; a share's path is not.
  const QString lUpper = fFolder.filePath(QStringLiteral("SCANNED"));
  // This makes a second folder only on a file system that tells letter case apart, which the test
  // therefore needs.
  ASSERT_TRUE(QDir().mkpath(lUpper));
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, lLink, HistoryEntry(45000, 10), {}, 0);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, lUpper, HistoryEntry(45001, 20), {}, 0);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, QStringLiteral("//srv/share"), HistoryEntry(45002, 30),
                                                     {}, 0);
  // The scan was written under the link's path and is found under the folder's own, while the one
  // of "SCANNED" is not mixed in; either mistake would change the count from 1.
  EXPECT_EQ(Load(Make<THistoryTestRoot>(fRootPath)).size(), 1);
  EXPECT_EQ(Load(Make<THistoryTestRoot>(lUpper)).size(), 1);
  // The key of a share keeps its letter case, so case is disregarded when roots are compared, not
  // when the key is built.
  EXPECT_EQ(Load(Make<THistoryTestRoot>(QStringLiteral("//SRV/Share"))).size(), 1);
}

TEST_F(HistoryDatabaseTest, HostileRootAndPatternTextsAreStoredAndFoundAgain)
{
  // One valid file name that combines a quote, a statement separator, an SQL comment mark, a
  // newline and two bytes that are not valid UTF-8. It would break SQL built by pasting text as
  // well as a lossy conversion of names.
  const QByteArray lBadBytes("we'ird; DROP TABLE SCANS; --\nname \xff\xfe");
  const QString lRoot = fFolder.filePath(DecodeFileName(lBadBytes));
  // The folder is made with the encoded bytes directly, so the name on disk is exactly lBadBytes.
  ASSERT_EQ(::mkdir(EncodeFileName(lRoot).constData(), 0755), 0);
  const QString lPattern = QStringLiteral("NAME = 'it''s'; DELETE FROM ROOTS");
  // The excluded count of 3 matters: with 0 the pattern would not be stored, and the filtered read
  // below would find nothing.
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, lRoot, HistoryEntry(45000, 5, 0, 0, 0, lPattern),
                                                     QStringLiteral("v'1"), 3);
  // One row in each table shows that the DROP and DELETE inside the texts were stored as data and
  // not run.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM SCANS; SELECT COUNT(*) FROM ROOTS;")), QByteArray("1\n1\n"));
  // The key's bytes in the file are the codec's UTF-8, and decode to the same name.
  const QByteArray lStored = QByteArray::fromHex(Sqlite(QStringLiteral("SELECT hex(PATH) FROM ROOTS;")).trimmed());
  // The path is fetched as hex because the newline within the name could not be told from the one
  // that ends the output row.
  EXPECT_EQ(QString::fromUtf8(lStored), THistoryDatabaseReaderWriter::GetRootKey(lRoot));
  // The full round trip, from name to stored UTF-8 and back to file name bytes, must reproduce the
  // two invalid bytes too, or the root could not be found on disk again.
  EXPECT_EQ(EncodeFileName(QString::fromUtf8(lStored)), EncodeFileName(lRoot));

  // The plain test root carries no filter, so a normal load would read only unfiltered scans and
  // miss this one; ignoring patterns brings it in.
  const QList<Ref<IHistoryData>> lEntries = Load(Make<THistoryTestRoot>(lRoot), true);
  ASSERT_EQ(lEntries.size(), 1);
  EXPECT_EQ(lEntries[0]->GetSizeData()->GetSize(), 5);
  // This list is created directly and not fetched from the owner, so the test disposes of it
  // itself.
  const Ref<THistoryDataList> lFiltered = THistoryDataList::Create(Make<THistoryTestRoot>(lRoot), fOwner);
  lFiltered->LoadFromDatabase(fDatabase, lPattern);
  ASSERT_EQ(lFiltered->GetCount(), 1);
  EXPECT_EQ(lFiltered->GetItem(0)->GetPatterns(), lPattern);
  lFiltered->Dispose();
  // The temporary folder's own removal cannot name a folder whose name is not UTF-8.
  EXPECT_EQ(::rmdir(EncodeFileName(lRoot).constData()), 0);
}

TEST_F(HistoryDatabaseTest, PatternsAreStoredAsTheExcludedCountSays)
{
  const QString lPattern = QStringLiteral("(-)*.tmp");
  struct TCase
  {
    int Excluded;
    QString Patterns;
    QByteArray Stored; // PATTERN_ID, EXCLUDED_OBJECTS
  };
  // "|" is two NULL columns. A count of 0 drops the pattern, and a missing pattern drops the count
  // of 5. With -1 the pattern is kept and the count left NULL; with 7 both are stored. The pattern
  // ID is 1 in both of the last cases because the text's existing row is used again.
  const TCase lCases[] = {
      {0, lPattern, "|"},
      {5, {}, "|"},
      {-1, lPattern, "1|"},
      {7, lPattern, "1|7"},
  };
  for (const TCase& lCase : lCases) {
    // Plain SQL removes the scans only, so the rows in ROOTS and PATTERNS stay for the next case;
    // DeleteHistoryData would tidy the root away as well.
    Sqlite(QStringLiteral("DELETE FROM SCANS;"));
    THistoryDatabaseReaderWriter::WriteRootHistoryData(
        fDatabase, fRootPath, HistoryEntry(45000, 1, 0, 0, 0, lCase.Patterns), {}, lCase.Excluded);
    EXPECT_EQ(Sqlite(QStringLiteral("SELECT PATTERN_ID, EXCLUDED_OBJECTS FROM SCANS;")).trimmed(), lCase.Stored)
        << lCase.Excluded;
  }
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM PATTERNS;")).trimmed(), QByteArray("1"));

  // Reading by filter: the unfiltered scans, the scans of one filter, none for an unknown
  // filter, all when the filter is ignored.
  Sqlite(QStringLiteral("DELETE FROM SCANS;"));
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45000, 1), {}, 0);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45001, 2, 0, 0, 0, lPattern),
                                                     {}, 4);
  struct TRead
  {
    QString Pattern;
    bool Ignore;
    QList<int64_t> Sizes;
  };
  const TRead lReads[] = {
      {{}, false, {1}},
      {lPattern, false, {2}},
      {QStringLiteral("(-)*.bak"), false, {}},
      {lPattern, true, {1, 2}},
  };
  for (const TRead& lRead : lReads) {
    // The ignore setting wins over the pattern passed to LoadFromDatabase: with the same lPattern
    // the sizes are {2} when it is off and {1, 2} when it is on.
    THistorySettingsScope lSettings(fDatabase, lRead.Ignore);
    const Ref<THistoryDataList> lList = THistoryDataList::Create(Make<THistoryTestRoot>(fRootPath), fOwner);
    lList->LoadFromDatabase(fDatabase, lRead.Pattern);
    QList<int64_t> lSizes;
    for (const Ref<IHistoryData>& lData : lList->ToArray())
      lSizes << lData->GetSizeData()->GetSize();
    EXPECT_EQ(lSizes, lRead.Sizes) << lRead.Pattern.toStdString() << lRead.Ignore;
    lList->Dispose();
  }
}

// A root's list reads the scans of the root's own filter, and the unfiltered scans when
// its filter excluded nothing.
TEST_F(HistoryDatabaseTest, RootListsReadTheScansOfTheirFilter)
{
  const QString lFilter = QStringLiteral("Name NOT LIKE '*.tmp'");
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45000, 1), {}, 0);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45001, 2, 0, 0, 0, lFilter), {},
                                                     6);
  struct TCase
  {
    int64_t Excluded;
    bool IgnorePattern;
    QList<int64_t> Sizes;
  };
  // Reading mirrors writing: a scan whose filter excluded nothing is stored without a pattern, so
  // a root with a count of 0 must look among the unfiltered scans or it would never find its own.
  // NoPlainValue is handled like 0.
  const TCase lCases[] = {
      {6, false, {2}},
      {0, false, {1}},
      {NoPlainValue, false, {1}},
      {6, true, {1, 2}},
  };
  for (const TCase& lCase : lCases) {
    QList<int64_t> lSizes;
    for (const Ref<IHistoryData>& lData :
         Load(Make<THistoryFilteredRoot>(fRootPath, lFilter, lCase.Excluded), lCase.IgnorePattern))
      lSizes << lData->GetSizeData()->GetSize();
    EXPECT_EQ(lSizes, lCase.Sizes) << lCase.Excluded << lCase.IgnorePattern;
  }
}

TEST_F(HistoryDatabaseTest, DeletingTheLastScanOfARootRemovesTheRoot)
{
  const int64_t lFirst =
      THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45000, 1), {}, 0);
  const int64_t lSecond =
      THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45001, 2), {}, 0);
  THistoryDatabaseReaderWriter::DeleteHistoryData(fDatabase, lFirst);
  // After the first deletion the root row must stay, because the second scan still refers to it.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM SCANS; SELECT COUNT(*) FROM ROOTS;")), QByteArray("1\n1\n"));
  // The sum is larger than either ID, so it matches no scan; the call has to return without
  // throwing.
  THistoryDatabaseReaderWriter::DeleteHistoryData(fDatabase, lFirst + lSecond + 100); // unknown: nothing
  THistoryDatabaseReaderWriter::DeleteHistoryData(fDatabase, lSecond);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM SCANS; SELECT COUNT(*) FROM ROOTS;")), QByteArray("0\n0\n"));
  EXPECT_TRUE(Load(Make<THistoryTestRoot>(fRootPath)).isEmpty());
}

TEST_F(HistoryDatabaseTest, MissingDatabaseOrTablesGiveAnEmptyValidList)
{
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(fRootPath);
  THistorySettingsScope lSettings(fFolder.filePath(QStringLiteral("missing.sqlite")));
  bool lCreated = false;
  const Ref<IHistoryDataList> lList = fOwner->GetRootHistoryList(lRoot, lCreated);
  EXPECT_TRUE(lList->IsInvalid());
  // Asking for the last entry is what triggers the load: the list is invalid before and valid
  // after, and null stands for "no entries".
  EXPECT_EQ(lList->GetLast(), nullptr);
  EXPECT_FALSE(lList->IsInvalid());
  // Reading must not leave a file behind, which opening a missing path with SQLite's default flags
  // can do.
  EXPECT_FALSE(QFile::exists(fFolder.filePath(QStringLiteral("missing.sqlite"))));

  Sqlite(QStringLiteral("DROP TABLE PATTERNS;"));
  // PATTERNS is required for the structure to count as complete, unlike UNREAD_FOLDERS, whose
  // absence is accepted.
  EXPECT_FALSE(THistoryDatabaseReaderWriter::CheckTableStructure(fDatabase));
  // Load sets its own settings scope inside lSettings, so this reads fDatabase with its dropped
  // table and not the missing file.
  EXPECT_TRUE(Load(lRoot).isEmpty());
}

// Recording into a database its user may not write gives the missing-access-rights notice
// and writes nothing.
TEST_F(HistoryDatabaseTest, ReadOnlyLocationGivesTheAccessRightsNotice)
{
  const QString lFolder = QFileInfo(fDatabase).path();
  // QTemporaryDir creates its folder for the owner alone. With 0755 another user can enter and
  // read but not create files, so SQLite can be refused for lack of write access and not because
  // the path is out of reach.
  for (const QString& lPath : {fFolder.path(), lFolder})
    ASSERT_EQ(::chmod(EncodeFileName(lPath).constData(), 0755), 0);
  ASSERT_EQ(::chmod(EncodeFileName(fDatabase).constData(), 0644), 0);
  const QString lRoot = fRootPath;
  const QString lDatabase = fDatabase;
  // The outcome is returned as a number because a test failure recorded in a child process would
  // not reach this one: 0 is the right notice, 1 a write that succeeded, 2 an error that gives no
  // notice, 3 a notice with the wrong key or text.
  const auto lRecord = [lDatabase, lRoot] {
    try {
      THistoryDatabaseReaderWriter::WriteRootHistoryData(lDatabase, lRoot, HistoryEntry(45000, 1), {}, 0);
    } catch (const std::exception& lError) {
      THistoryNotice lNotice;
      if (!GetHistoryNotice(lError, lNotice))
        return 2;
      return lNotice.Key == QStringLiteral("UserHasNoWriteAccessForHistoryFileID") &&
                     lNotice.Text.startsWith(QStringLiteral("Please note, that the history can not be saved, because "
                                                            "of missing access rights"))
                 ? 0
                 : 3;
    }
    return 1;
  };
  // Root is not bound by permission bits, so under root the attempt has to run as an unprivileged
  // user. Any other user owns the file and takes away its own write permission in the child. That
  // change belongs to the file and outlasts the child, hence the chmod back to 0644 afterwards.
  if (IsRunningAsRoot())
    EXPECT_EQ(RunUnprivileged(lRecord), 0);
  else
    EXPECT_EQ(RunInChild([&] {
                ::chmod(EncodeFileName(lDatabase).constData(), 0444);
                return lRecord();
              }),
              0);
  ::chmod(EncodeFileName(fDatabase).constData(), 0644);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM SCANS;")).trimmed(), QByteArray("0"));
}

TEST(HistoryNotices, OnlyLocationErrorsAreNoticed)
{
  struct TCase
  {
    QString Message;
    int Code;
    QString Key;
  };
  // The text is matched with its letter case: "readonly" with code 8 gives a notice, "READONLY"
  // with the same code does not. The word alone is not enough either, as the constraint error that
  // mentions it shows.
  const TCase lCases[] = {
      {QStringLiteral("attempt to write a readonly database on sql: 'x'"), 8,
       QStringLiteral("UserHasNoWriteAccessForHistoryFileID")},
      {QStringLiteral("unable to open database file"), 14, QStringLiteral("UserHasNoWriteAccessForHistoryFileID")},
      {QStringLiteral("database or disk is full"), 13, QStringLiteral("MissingDiskSpaceForHistoryFileID")},
      {QStringLiteral("Attempt to write a READONLY database"), 8, {}},
      {QStringLiteral("UNIQUE constraint failed: readonly"), 19, {}},
      {QStringLiteral("database is locked"), 5, {}},
  };
  for (const TCase& lCase : lCases) {
    THistoryNotice lNotice;
    // The return value must be true exactly when a key is expected, and a refused error must leave
    // the fresh notice's key empty.
    EXPECT_EQ(GetHistoryNotice(ESQLiteError(lCase.Message, lCase.Code), lNotice), !lCase.Key.isEmpty())
        << lCase.Message.toStdString();
    EXPECT_EQ(lNotice.Key, lCase.Key);
  }
  THistoryNotice lNotice;
  // The error's type counts as well: an operating system error gives no notice even when its text
  // says "readonly".
  EXPECT_FALSE(GetHistoryNotice(EOSError(QStringLiteral("readonly")), lNotice));
}

} // namespace

namespace {

// An import cancelled after its first scan keeps that scan and removes the roots and
// patterns no scan uses; an import that is not cancelled copies every scan each time.
TEST_F(HistoryDatabaseTest, ACancelledImportKeepsWhatItImportedAndNothingUnused)
{
  const QString lSource = fFolder.filePath(QStringLiteral("source.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lSource);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(lSource, QStringLiteral("//srv/first"), HistoryEntry(45000, 1), {},
                                                     0);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(lSource, QStringLiteral("//srv/second"),
                                                     HistoryEntry(45001, 2, 0, 0, 0, QStringLiteral("(-)it's")), {}, 5);
  // A user who cancels as soon as the import shows its progress.
  class TCancelledProgress : public TDummyProgressControl
  {
  public:
    // Cancellation is requested from the very first query, yet one scan is still expected in the
    // target, so the import must copy a scan completely before it obeys.
    bool IsCancellationRequested() override { return true; }
  };
  THistoryDatabaseReaderWriter::ImportDataFromTo(lSource, fDatabase, Make<TCancelledProgress>());
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT PATH, SIZE FROM SCANS JOIN ROOTS ON ROOTS.ID = ROOT_ID;")).trimmed(),
            QByteArray("//srv/first|1"));
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM ROOTS;")).trimmed(), QByteArray("1"));
  // The pattern belongs only to the second scan, which was not copied, so neither it nor the
  // second root may remain.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM PATTERNS;")).trimmed(), QByteArray("0"));
  THistoryDatabaseReaderWriter::ImportDataFromTo(lSource, fDatabase, Make<TDummyProgressControl>());
  // A null progress control is allowed and means an import that is neither shown nor cancelled.
  THistoryDatabaseReaderWriter::ImportDataFromTo(lSource, fDatabase, nullptr);
  // Imports do not look for duplicates: one scan from the cancelled run plus two from each full
  // run makes five rows in ID order. The LEFT JOIN keeps the scans without a pattern, and IFNULL
  // makes their NULLs visible as "-".
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT PATH, SIZE, IFNULL(PATTERN, '-'), IFNULL(EXCLUDED_OBJECTS, '-') FROM SCANS "
                                  "JOIN ROOTS ON ROOTS.ID = ROOT_ID LEFT JOIN PATTERNS ON PATTERNS.ID = PATTERN_ID "
                                  "ORDER BY SCANS.ID;"))
                .trimmed(),
            QByteArray("//srv/first|1|-|-\n//srv/first|1|-|-\n//srv/second|2|(-)it's|5\n//srv/first|1|-|-\n"
                       "//srv/second|2|(-)it's|5"));
  // A source whose scan names a root it does not hold fails; the target keeps its rows.
  ASSERT_EQ(RunProgram(QStringLiteral("sqlite3"), {lSource, QStringLiteral("DELETE FROM ROOTS;")}).Succeeded(), true);
  // The tool could delete the roots because its connection does not enforce foreign keys by
  // default, which leaves the source's scans pointing at nothing. The import throws, and the five
  // rows already in the target stay.
  EXPECT_THROW(THistoryDatabaseReaderWriter::ImportDataFromTo(lSource, fDatabase, nullptr), EHistoryException);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM SCANS;")).trimmed(), QByteArray("5"));
}

// An entry of a scan that could not read pFolders.
Ref<IHistoryData> IncompleteEntry(TDateTime pDate, int64_t pSize, const THistoryUnreadFolders& pFolders)
{
  // HistoryEntry takes no unread folders, so it serves only to build the size data (nothing
  // allocated, one file), around which the real entry is then made.
  const Ref<IHistoryData> lTotals = HistoryEntry(pDate, pSize, 0, 1);
  return Make<THistoryData>(-1, pDate, 0, QString(), lTotals->GetSizeData(), pFolders);
}

// A scan that could not read some folders is recorded with them (their paths and errors,
// hostile texts included) and read back as incomplete; a complete scan gets no rows. The
// rows go with their scan when it is deleted, and come along when the scans are imported.
TEST_F(HistoryDatabaseTest, AnIncompleteScanKeepsItsUnreadFoldersAndACompleteOneHasNone)
{
  // The three entries cover an error with code and text, one without a code (0) and one without a
  // text.
  const THistoryUnreadFolders lUnread{
      {fRootPath + QStringLiteral("/closed"), 13, QStringLiteral("Permission denied")},
      {fRootPath + QStringLiteral("/it's\n\"odd\""), 0, QStringLiteral("The connection was lost; 'x'")},
      {fRootPath + QStringLiteral("/quiet"), 1460, QString()},
  };
  // The error list names a folder once; a second naming is no second row.
  const int64_t lIncomplete = THistoryDatabaseReaderWriter::WriteRootHistoryData(
      fDatabase, fRootPath, IncompleteEntry(45000, 1, lUnread + THistoryUnreadFolders{lUnread.first()}), {}, 0);
  const int64_t lComplete =
      THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45001, 2), {}, 0);
  // Four folders were passed and three rows are expected. The complete scan has no rows, so it
  // forms no group in the output.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT SCAN_ID, COUNT(*) FROM UNREAD_FOLDERS GROUP BY SCAN_ID;")),
            QByteArray::number(lIncomplete) + "|3\n");
  // A code of 0 and an empty text are both stored as NULL, shown here as "-"; rowid order is the
  // order of writing.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT IFNULL(ERROR_CODE, '-'), IFNULL(ERROR, '-') FROM UNREAD_FOLDERS "
                                  "ORDER BY rowid;")),
            QByteArray("13|Permission denied\n-|The connection was lost; 'x'\n1460|-\n"));

  const QList<Ref<IHistoryData>> lEntries = Load(Make<THistoryTestRoot>(fRootPath));
  ASSERT_EQ(lEntries.size(), 2);
  EXPECT_EQ(lEntries[0]->GetTagIndex(), lIncomplete);
  EXPECT_TRUE(lEntries[0]->IsIncomplete());
  // The NULLs must come back as 0 and empty text, in the order written, for the lists to be equal.
  EXPECT_EQ(lEntries[0]->GetUnreadFolders(), lUnread);
  EXPECT_TRUE(lEntries[0]->GetDisplayText().endsWith(QStringLiteral(", incomplete (3 Errors)")))
      << lEntries[0]->GetDisplayText().toStdString();
  EXPECT_EQ(lEntries[1]->GetTagIndex(), lComplete);
  EXPECT_FALSE(lEntries[1]->IsIncomplete());
  EXPECT_FALSE(lEntries[1]->GetDisplayText().contains(QStringLiteral("incomplete")));

  // Imported scans keep what they could not read, under their new IDs.
  const QString lCopy = fFolder.filePath(QStringLiteral("copy.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lCopy);
  // This scan takes the first ID in the copy, so imported scans cannot keep theirs. Were the
  // unread folders copied with their old SCAN_ID of 1, they would attach to this scan and the
  // query below would give "5|3" and "1|0" in place of "5|0" and "1|3".
  THistoryDatabaseReaderWriter::WriteRootHistoryData(lCopy, fRootPath, HistoryEntry(44000, 5), {}, 0);
  THistoryDatabaseReaderWriter::ImportDataFromTo(fDatabase, lCopy, nullptr);
  const TProgramRun lImported = RunProgram(
      QStringLiteral("sqlite3"),
      {lCopy, QStringLiteral("SELECT s.SIZE, COUNT(u.PATH) FROM SCANS s LEFT JOIN UNREAD_FOLDERS u ON u.SCAN_ID = s.ID "
                             "GROUP BY s.ID ORDER BY s.ID;")});
  ASSERT_TRUE(lImported.Succeeded()) << lImported.Errors.constData();
  EXPECT_EQ(lImported.Output, QByteArray("5|0\n1|3\n2|0\n"));

  THistoryDatabaseReaderWriter::DeleteHistoryData(fDatabase, lIncomplete);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM UNREAD_FOLDERS;")).trimmed(), QByteArray("0"));
  ASSERT_EQ(Load(Make<THistoryTestRoot>(fRootPath)).size(), 1);
}

// A history file of an older program (the three tables only) opens and reads back its
// scans as before, is imported from and deleted in; the first scan recorded into it adds
// the table of unread folders and keeps every row. The older program's own statements still run on the newer file.
TEST_F(HistoryDatabaseTest, AnOlderFileWithoutTheUnreadFoldersReadsAsBeforeAndGainsThem)
{
  const int64_t lFirst =
      THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45000, 1), {}, 0);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(
      fDatabase, fRootPath, HistoryEntry(45001, 2, 0, 0, 0, QStringLiteral("(-)*.o")), QStringLiteral("9.1"), 4);
  // Dropping the table turns the file into the older format, with two scans already in it.
  Sqlite(QStringLiteral("DROP TABLE UNREAD_FOLDERS;"));
  ASSERT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'UNREAD_FOLDERS';")).trimmed(),
            QByteArray("0"));
  EXPECT_TRUE(THistoryDatabaseReaderWriter::CheckTableStructure(fDatabase));
  EXPECT_TRUE(THistoryDatabaseReaderWriter::IsHistoryDatabase(fDatabase));
  // Patterns are ignored because the second scan was stored with one and the plain root would
  // otherwise load only the first.
  const QList<Ref<IHistoryData>> lOld = Load(Make<THistoryTestRoot>(fRootPath), true);
  ASSERT_EQ(lOld.size(), 2);
  for (const Ref<IHistoryData>& lEntry : lOld)
    EXPECT_FALSE(lEntry->IsIncomplete());
  EXPECT_EQ(lOld[0]->GetTagIndex(), lFirst);

  // Deleting and importing work on the older file as they did.
  const QString lCopy = fFolder.filePath(QStringLiteral("copy.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lCopy);
  THistoryDatabaseReaderWriter::ImportDataFromTo(fDatabase, lCopy, nullptr);
  THistoryDatabaseReaderWriter::DeleteHistoryData(fDatabase, lFirst + 100); // unknown: nothing

  // The first scan recorded adds the table.
  const int64_t lDropped =
      THistoryDatabaseReaderWriter::WriteRootHistoryData(fDatabase, fRootPath, HistoryEntry(45002, 3), {}, 0);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'UNREAD_FOLDERS';")).trimmed(),
            QByteArray("1"));
  // The table appears although the scan just recorded was complete, so adding it does not depend
  // on there being unread folders.
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM UNREAD_FOLDERS;")).trimmed(), QByteArray("0"));
  THistoryDatabaseReaderWriter::DeleteHistoryData(fDatabase, lDropped);

  const THistoryUnreadFolders lUnread{{fRootPath + QStringLiteral("/closed"), 13, QStringLiteral("Permission denied")}};
  const int64_t lIncomplete = THistoryDatabaseReaderWriter::WriteRootHistoryData(
      fDatabase, fRootPath, IncompleteEntry(45003, 4, lUnread), {}, 0);
  // Size 3 is missing because that scan was deleted again; the two older rows keep their values,
  // including the version "9.1".
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT SIZE, IFNULL(VERSION, '-') FROM SCANS ORDER BY ID;")),
            QByteArray("1|-\n2|9.1\n4|-\n"));
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT SCAN_ID, PATH FROM UNREAD_FOLDERS;")),
            QByteArray::number(lIncomplete) + '|' + (fRootPath + QStringLiteral("/closed")).toUtf8() + '\n');
  const QList<Ref<IHistoryData>> lNew = Load(Make<THistoryTestRoot>(fRootPath), true);
  ASSERT_EQ(lNew.size(), 3);
  EXPECT_FALSE(lNew[0]->IsIncomplete());
  EXPECT_FALSE(lNew[1]->IsIncomplete());
  EXPECT_EQ(lNew[2]->GetUnreadFolders(), lUnread);

  // What an older program runs: its insert names its columns, its delete its table; a
  // connection that enforces the keys takes the unread folders along.
  Sqlite(QStringLiteral("INSERT INTO SCANS (ROOT_ID, DATE, SIZE, ALLOCATED, FILES, FREE_SPACE) "
                        "SELECT ID, 45004, 5, 0, 0, 0 FROM ROOTS;"));
  Sqlite(QStringLiteral("PRAGMA foreign_keys = ON; DELETE FROM SCANS WHERE ID = %1;").arg(lIncomplete));
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT COUNT(*) FROM UNREAD_FOLDERS;")).trimmed(), QByteArray("0"));
  // Sizes 1, 2 and 4 were present; the insert adds one scan for the single root row and the delete
  // removes size 4, which leaves three.
  EXPECT_EQ(Load(Make<THistoryTestRoot>(fRootPath), true).size(), 3);
  EXPECT_EQ(Sqlite(QStringLiteral("PRAGMA integrity_check;")).trimmed(), QByteArray("ok"));
}

} // namespace

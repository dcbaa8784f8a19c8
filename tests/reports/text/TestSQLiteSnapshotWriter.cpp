// The SQLite snapshot writer: the statements, a scanned tree written as a snapshot
// (checked by the sqlite3 tool, its schema and its nested-set totals against the live
// scan), owners left out, and the file rules (replace, cancel, failing statement, failing
// rename).
#include "core/files/Qiv.IO.FaultInjection.h"
#include "tests/reports/text/SnapshotTestSupport.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>

using namespace SnapshotTest;

// ---- Statements ---------------------------------------------------------------------------

TEST(SnapshotStatements, IndexesComeInNumberOrderOnlyForTheTablesThatHaveThem)
{
  const QString lFiles = TSnapshotTableHelper::CreateIndexSQL(sstFiles);
  EXPECT_EQ(lFiles.count(QStringLiteral("CREATE INDEX")), 5);
  // Starting at -1 lets a first match at position 0 pass, yet a missing name still fails: indexOf
  // then returns -1, which is not greater than any earlier position.
  qsizetype lLast = -1;
  for (int i = 1; i <= 5; ++i) {
    const qsizetype lAt = lFiles.indexOf(QStringLiteral("\"INDEX_%1_FILES\"").arg(i));
    EXPECT_GT(lAt, lLast);
    lLast = lAt;
  }
  EXPECT_TRUE(lFiles.contains(QStringLiteral("\"PARENT_NS_LEFT\" ASC, \"LASTMODIFIED_TIME\" DESC")));
  EXPECT_TRUE(lFiles.endsWith(QStringLiteral("; ")));
  // The statements one by one are the same text, run as the writer runs them.
  for (int i = 0; i < SnapshotTableCount; ++i) {
    const auto lTable = static_cast<TSnapshotTable>(i);
    const QStringList lStatements = TSnapshotTableHelper::CreateIndexStatements(lTable);
    QString lJoined;
    for (const QString& lStatement : lStatements) {
      EXPECT_TRUE(lStatement.startsWith(QStringLiteral("CREATE INDEX ")));
      // The join below adds the "; " itself, so a statement carrying its own semicolon would break
      // the equality with CreateIndexSQL. For a table without indexes the list is empty, the
      // joined text stays empty, and the same comparison still applies.
      EXPECT_FALSE(lStatement.contains(QLatin1Char(';')));
      lJoined += lStatement + QStringLiteral("; ");
    }
    EXPECT_EQ(lJoined, TSnapshotTableHelper::CreateIndexSQL(lTable));
  }
  EXPECT_EQ(TSnapshotTableHelper::CreateIndexStatements(sstFiles).size(), 5);
  for (TSnapshotTable lTable : {sstRootMetaData, sstMetaData}) {
    EXPECT_TRUE(TSnapshotTableHelper::CreateIndexSQL(lTable).isEmpty());
    EXPECT_TRUE(TSnapshotTableHelper::DropIndexSQL(lTable).isEmpty());
  }
  // Table numbers run from 0 to 5, so 6 is the first one past the end. The helpers answer such a
  // number with empty text instead of throwing.
  EXPECT_TRUE(TSnapshotTableHelper::CreateTableSQL(static_cast<TSnapshotTable>(6)).isEmpty());
  EXPECT_TRUE(TSnapshotTableHelper::TableName(static_cast<TSnapshotTable>(6)).isEmpty());
}

TEST(SnapshotStatements, ValuesNeverEnterTheText)
{
  // Pasted between quotes, this text would close the literal and start a second statement. It has
  // to be absent from the SQL and turn up unchanged as the single bound value.
  const QString lHostile = QStringLiteral("x'; DROP TABLE FOLDERS; --");
  const TSnapshotStatement lByPath = GetSelectFolderEntryByPathSQL(lHostile);
  EXPECT_FALSE(lByPath.SQL.contains(lHostile));
  EXPECT_EQ(lByPath.Values, TSQLiteValues{lHostile});
  const TSnapshotStatement lWindow =
      GetDateWindowTotalsSQL(2, 3, QStringLiteral("LASTMODIFIED_TIME"), QStringLiteral("45000.5"), QString());
  // Looks for 45000 rather than the whole 45000.5, so the date would also be found if it had been
  // put into the text in another number format.
  EXPECT_FALSE(lWindow.SQL.contains(QStringLiteral("45000")));
  EXPECT_EQ(lWindow.Values.size(), 3);
  // The whole table: no range condition; a range: both ends, inclusive.
  EXPECT_FALSE(GetTopFilesSQL(0, 0, QStringLiteral("REAL_SIZE"), 10).SQL.contains(QStringLiteral("WHERE")));
  EXPECT_EQ(GetTopFilesSQL(2, 3, QStringLiteral("REAL_SIZE"), 10).Values.size(), 3);
  // SQLite can bind values but not column names, so the sort column has to become part of the
  // text. That is why an unknown name must end in an exception and not in a statement.
  EXPECT_THROW(GetTopFilesSQL(0, 0, QStringLiteral("REAL_SIZE; DROP TABLE FILES"), 10), EArgumentException);
}

// ---- Writing ------------------------------------------------------------------------------

TEST_F(TSnapshot, TheSqliteToolAcceptsTheFileAndItsSchemaIsTheFormat)
{
  const QString lFile = fTree.Report(QStringLiteral("tree.sqlite"));
  Write(fTree.RootFolder(), lFile);
  ASSERT_TRUE(QFileInfo::exists(lFile));
  EXPECT_TRUE(OtherFiles(QFileInfo(lFile).path(), {QStringLiteral("tree.sqlite")}).isEmpty());

  // The tool is optional: without it on the PATH only this block is skipped. integrity_check
  // prints a single "ok" for a sound file, and foreign_key_check prints one row per violation and
  // nothing otherwise, so an output of exactly "ok" covers both checks.
  if (!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
    const TProgramRun lRun = RunProgram(QStringLiteral("sqlite3"),
                                        {lFile, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")});
    ASSERT_TRUE(lRun.Succeeded());
    EXPECT_EQ(lRun.Output.trimmed(), QByteArray("ok"));
  }

  TSQLiteConnectionPtr lConnection = Connect(lFile);
  // Six tables exactly as created, and the eight indexes.
  for (int i = 0; i < SnapshotTableCount; ++i) {
    const auto lTable = static_cast<TSnapshotTable>(i);
    TSQLiteQueryPtr lSchema =
        TQIVSQLiteDatabase::OpenQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                      *lConnection, {TSnapshotTableHelper::TableName(lTable)});
    ASSERT_FALSE(lSchema->Eof());
    // SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so this compares the
    // schema as text: even a changed space or quote in the format shows up here.
    EXPECT_EQ(lSchema->FieldAsString(0), TSnapshotTableHelper::CreateTableSQL(lTable));
  }
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")), 6);
  // Compact: no unused page, and no journal left beside the file.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("PRAGMA freelist_count")), 0);
  QStringList lIndexes;
  // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY constraints have a NULL sql
  // column, so the condition leaves just the ones created by statement. Names sort by byte value,
  // which puts INDEX_1_FILES before INDEX_1_FILE_META_DATA, because "S" comes before "_".
  for (TSQLiteQueryPtr lRows = TQIVSQLiteDatabase::OpenQuery(
           QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
           *lConnection);
       !lRows->Eof(); lRows->Next())
    lIndexes << lRows->FieldAsString(0);
  EXPECT_EQ(lIndexes.join(QLatin1Char(' ')),
            QStringLiteral("INDEX_1_FILES INDEX_1_FILE_META_DATA INDEX_1_FOLDERS INDEX_1_FOLDER_META_DATA "
                           "INDEX_2_FILES INDEX_3_FILES INDEX_4_FILES INDEX_5_FILES"));

  // The root folder is row 1 with no parent; eleven rows of root information; one
  // dictionary row per exported column, and no value rows for the table columns.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT PARENT_ID FROM FOLDERS WHERE FO_ID = 1")), 0);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM ROOT_META_DATA")), 11);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM META_DATA")), 6);
  // The size already has its own column in FILES. A value row for it would store the same number
  // twice, so the join through the dictionary must find none.
  EXPECT_EQ(Scalar(*lConnection,
                   QStringLiteral("SELECT COUNT(*) FROM FILE_META_DATA fm JOIN META_DATA m ON "
                                  "fm.META_DATA_ID = m.META_DATA_ID WHERE m.REFERENCE_ID = ?"),
                   {int(vt_Size)}),
            0);
  // Five files with two value columns each. A column wrongly treated as a value column would add
  // five rows, and a skipped file would take away two.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILE_META_DATA")), 5 * 2);
  // Value forms: GUIDs in braces and upper case, dates as REAL, folder paths ending in "/".
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM META_DATA WHERE GUID <> UPPER(GUID) OR GUID NOT "
                                                "LIKE '{%}'")),
            0);
  // typeof looks at how each value is really stored, since SQLite lets a column hold other types
  // than the declared one. A date stored as text, integer or NULL is therefore counted as an
  // error.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES WHERE typeof(LASTMODIFIED_TIME) <> 'real' "
                                                "OR LASTMODIFIED_TIME < 30000")),
            0);
  // Each date is the engine's reading of its 15-digit text, not the nearer double of the
  // time itself: read back as that text and read again, it stays the same to the last bit.
  for (const QString& lTable : {QStringLiteral("FILES"), QStringLiteral("FOLDERS")})
    EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(lTable) +
                                       QStringLiteral("CAST(printf('%.15g', CREATION_TIME) AS REAL) IS NOT "
                                                      "CREATION_TIME OR CAST(printf('%.15g', LASTACCESSED_TIME) AS "
                                                      "REAL) IS NOT LASTACCESSED_TIME OR CAST(printf('%.15g', "
                                                      "LASTMODIFIED_TIME) AS REAL) IS NOT LASTMODIFIED_TIME")),
              0)
        << lTable.toStdString();
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FOLDERS WHERE FULL_PATH NOT LIKE '%/'")), 0);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES WHERE OWNER IS NULL")), 0);

  // Every folder's nested-set range holds exactly the files of its subtree.
  const TItems lLive = ItemsOf(fTree.RootFolder());
  int lFolders = 0;
  // A file carries the NS_LEFT of its folder as PARENT_NS_LEFT, and BETWEEN includes both ends, so
  // files directly in the folder count along with those further down. SUM over no rows gives NULL,
  // hence the COALESCE to 0 for a folder without files.
  for (TSQLiteQueryPtr lRows = TQIVSQLiteDatabase::OpenQuery(
           QStringLiteral("SELECT fo.FULL_PATH, (SELECT COALESCE(SUM(REAL_SIZE), 0) FROM FILES WHERE PARENT_NS_LEFT "
                          "BETWEEN fo.NS_LEFT AND fo.NS_RIGHT), (SELECT COUNT(*) FROM FILES WHERE PARENT_NS_LEFT "
                          "BETWEEN fo.NS_LEFT AND fo.NS_RIGHT) FROM FOLDERS fo"),
           *lConnection);
       !lRows->Eof(); lRows->Next()) {
    QString lPath = lRows->FieldAsString(0);
    // Turns the stored path into the key used by lLive: first the closing slash goes, then the
    // path of the scanned root. Nothing is left for the root itself, which is compared with the
    // root element's own values instead.
    lPath.chop(1);
    lPath.remove(0, fTree.Path().size());
    if (lPath.isEmpty()) {
      EXPECT_EQ(lRows->FieldAsInteger(1), fTree.RootFolder()->GetPlainValue(Own(vt_Size)));
      EXPECT_EQ(lRows->FieldAsInteger(2), fTree.RootFolder()->GetPlainValue(Own(vt_Files)));
    } else {
      // Has to be an ASSERT: at() throws for a missing key, so the test must stop before the next
      // two lines.
      ASSERT_TRUE(lLive.count(lPath)) << lPath.toStdString();
      EXPECT_EQ(lRows->FieldAsInteger(1), lLive.at(lPath).Size) << lPath.toStdString();
      EXPECT_EQ(lRows->FieldAsInteger(2), lLive.at(lPath).Files) << lPath.toStdString();
    }
    ++lFolders;
  }
  // The loop checks just the rows it gets, so a missing folder would go unnoticed without this
  // count.
  EXPECT_EQ(lFolders, 3);
}

TEST_F(TSnapshot, WithoutTheOwnerColumnOwnersAreNull)
{
  fSettings.Publish(SnapshotColumns(false));
  const QString lFile = fTree.Report(QStringLiteral("no-owner.sqlite"));
  Write(fTree.RootFolder(), lFile);
  TSQLiteConnectionPtr lConnection = Connect(lFile);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES WHERE OWNER IS NOT NULL")), 0);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FOLDERS WHERE OWNER IS NOT NULL")), 0);
}

// A file's times go in as the reals of their own local times, also where they lie less
// than a millisecond apart (one conversion stands for both) or just a millisecond apart.
TEST_F(TSnapshot, EachDateOfAFileIsItsOwnTime)
{
  struct TCase
  {
    const char* Name;
    long AccessNanoSeconds; // after the change, of the same second
  };
  const TCase cCases[] = {{"same", 0},
                          {"below-a-millisecond", 300000},
                          {"one-millisecond", 1000000},
                          {"across-a-millisecond", 999600},
                          {"half-a-second", 500000000}};
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  constexpr time_t cChange = 1700000000;
  // The 400 ns decide the cases: adding 999600 gives 124000000, exactly the start of the next
  // millisecond, although the two times are less than a millisecond apart. Adding 300000 gives
  // 123300400, which stays within millisecond 123.
  constexpr long cChangeNanoSeconds = 123000400; // 123.0004 ms
  for (const TCase& lCase : cCases) {
    const QByteArray lPath = (lFolder.path() + QLatin1Char('/') + QLatin1String(lCase.Name)).toUtf8();
    WriteBytes(QString::fromUtf8(lPath), QByteArray(4, 'x'));
    // utimensat takes the access time first and the modification time second. The times are set
    // after the bytes are written, as writing would change them again, and before the scan that
    // reads them.
    const timespec lTimes[2] = {{cChange, cChangeNanoSeconds + lCase.AccessNanoSeconds}, {cChange, cChangeNanoSeconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lPath.constData(), lTimes, 0), 0);
  }
  const TScannedTree lTree(lFolder.path());
  ASSERT_TRUE(lTree.Valid());
  const QString lFile = fTree.Report(QStringLiteral("times.sqlite"));
  Write(lTree.RootFolder(), lFile);

  const auto lExpected = [](long pNanoSeconds) {
    double lValue = 0;
    // The expected value takes the same way through the 15-digit text as the stored one. A
    // directly computed double could differ in its last bits and fail the exact comparisons below.
    EXPECT_TRUE(TQIVSQLiteDatabase::TryRealOfGeneralText(
        TQivFileTime::FromUnixTime(cChange, uint32_t(pNanoSeconds)).ToLocalDateTime(), lValue));
    return lValue;
  };
  TSQLiteConnectionPtr lConnection = Connect(lFile);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TSQLiteQueryPtr lRow = TQIVSQLiteDatabase::OpenQuery(
        QStringLiteral("SELECT LASTACCESSED_TIME, LASTMODIFIED_TIME FROM FILES WHERE FILE_NAME = :NAME"), *lConnection,
        {QVariant(QString::fromLatin1(lCase.Name))});
    ASSERT_FALSE(lRow->Eof());
    EXPECT_EQ(lRow->FieldAsFloat(0), lExpected(cChangeNanoSeconds + lCase.AccessNanoSeconds));
    EXPECT_EQ(lRow->FieldAsFloat(1), lExpected(cChangeNanoSeconds));
    // The two dates are equal exactly when both times fall into the same millisecond, and 999600
    // ns remain from the change to the next one. So 0 and 300000 give equal reals, while 999600,
    // 1000000 and 500000000 give different ones.
    EXPECT_EQ(lRow->FieldAsFloat(0) == lRow->FieldAsFloat(1), lCase.AccessNanoSeconds < 1000000 - 400);
  }
}

// ---- File rules ---------------------------------------------------------------------------

TEST_F(TSnapshot, ExportingOverASnapshotReplacesItWhole)
{
  const QString lFile = fTree.Report(QStringLiteral("replace.sqlite"));
  Write(fTree.RootFolder(), lFile);
  // The second export covers only "sub".
  Ref<IHierarchicalElement> lSub;
  const Ref<IHierarchicalElementEnumerator> lChildren =
      fTree.RootFolder()->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetObjectName() == QStringLiteral("sub"))
      lSub = lChildren->GetCurrent();
  // lSub stays null if no child has that name, and the second export would then have no root to
  // start from.
  ASSERT_TRUE(lSub);
  // A replaced snapshot keeps its permissions.
  const QFile::Permissions lShared =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
  // Set between the two exports, so the second one finds a mode to carry over. Qt reports the
  // rights of the owner and of the current user as separate flags, so the expected set names both.
  ASSERT_TRUE(QFile::setPermissions(lFile, lShared));
  Write(lSub, lFile);
  EXPECT_EQ(QFile::permissions(lFile), lShared);
  TSQLiteConnectionPtr lConnection = Connect(lFile);
  // The whole tree has five files and three folders. Rows left over from the first export would
  // raise these smaller counts.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES")), 2);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FOLDERS")), 2);
  EXPECT_TRUE(OtherFiles(QFileInfo(lFile).path(), {QStringLiteral("replace.sqlite")}).isEmpty());
}

// A new snapshot gets the mode any new file gets under the umask, as the other reports.
TEST_F(TSnapshot, ANewSnapshotFollowsTheUmask)
{
  const struct
  {
    mode_t Umask;
    // Each mode is 0666 without the bits of the umask, for example 0666 with 027 taken away is
    // 0640.
    mode_t Mode;
  } cCases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {002, 0664}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE("umask " + QString::number(lCase.Umask, 8).toStdString());
    // Every case writes a file of its own, because replacing an existing snapshot would keep the
    // old mode and hide the effect of the umask.
    const QString lFile = fTree.Report(QStringLiteral("mode-%1.sqlite").arg(lCase.Umask, 0, 8));
    const mode_t lOldUmask = ::umask(lCase.Umask);
    // The umask belongs to the whole process. The guard puts it back at the end of each pass, also
    // when an ASSERT leaves the test early or the export throws.
    const auto lRestore = qScopeGuard([&] { ::umask(lOldUmask); });
    Write(fTree.RootFolder(), lFile);
    struct stat lStat;
    ASSERT_EQ(::stat(QFile::encodeName(lFile).constData(), &lStat), 0);
    EXPECT_EQ(lStat.st_mode & 07777, lCase.Mode);
  }
}

TEST_F(TSnapshot, CancelledFailedOrUnrenamedExportsKeepTheFormerFile)
{
  const QString lFile = fTree.Report(QStringLiteral("keep.sqlite"));
  // These bytes are no database at all, so any attempt to write into the former file in place
  // would show up in the byte comparisons.
  ASSERT_TRUE(WriteBytes(lFile, QByteArray("former snapshot")));
  const QStringList lKeep{QStringLiteral("keep.sqlite")};

  // Cancelled after the first rows.
  {
    const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
    TExportSettings lSettings = TreeSettings(fTree.RootFolder());
    lSettings.Progress = lProgress;
    const Ref<TFailingSQLiteExport> lExporter = Make<TFailingSQLiteExport>(lFile, 15, lProgress);
    RunExport(lExporter, lSettings);
    // A cancel ends the export without an exception, and statements already on their way may still
    // run after it, so the count is a lower bound.
    EXPECT_GE(lExporter->Runs, 15);
    EXPECT_EQ(ReadBytes(lFile), QByteArray("former snapshot"));
    EXPECT_TRUE(OtherFiles(QFileInfo(lFile).path(), lKeep).isEmpty());
  }
  // A statement that fails early, in the middle and at the very end.
  for (int lFailAt : {1, 15, 35}) {
    // A fresh exporter for each position, so that the statement count starts anew and
    // SeenTemporary belongs to this run.
    const Ref<TFailingSQLiteExport> lExporter = Make<TFailingSQLiteExport>(lFile, lFailAt);
    try {
      RunExport(lExporter, TreeSettings(fTree.RootFolder()));
      ADD_FAILURE() << "the failure at statement " << lFailAt << " was not reported";
    } catch (const ESQLiteError& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("full")));
    }
    // Shows that a temporary file really existed when the statement failed. Without this, finding
    // no other files afterwards would say nothing about cleaning up.
    EXPECT_FALSE(lExporter->SeenTemporary.isEmpty());
    EXPECT_EQ(ReadBytes(lFile), QByteArray("former snapshot")) << lFailAt;
    EXPECT_TRUE(OtherFiles(QFileInfo(lFile).path(), lKeep).isEmpty()) << lFailAt;
  }
  // The final rename fails.
  TFaultInjection::Arm(TFaultPoint::Move, QString(), 5 /* access denied */);
  EXPECT_THROW(Write(fTree.RootFolder(), lFile), EOSError);
  // The armed fault would otherwise stay in force for later moves. EXPECT_THROW does not leave the
  // test when it fails, so this line is reached in that case too.
  TFaultInjection::Clear();
  EXPECT_EQ(ReadBytes(lFile), QByteArray("former snapshot"));
  EXPECT_TRUE(OtherFiles(QFileInfo(lFile).path(), lKeep).isEmpty());
}

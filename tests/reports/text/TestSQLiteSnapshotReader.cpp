// The SQLite snapshot reader: a snapshot scanned again through "sqlite:" (same tree,
// statistics and largest files), folders below it by row id and by path, awkward names,
// damaged or foreign files, read-only access and folder rows that loop.
#include "classification/Qiv.FileAge.h"
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/reports/text/SnapshotTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>

using namespace SnapshotTest;

// ---- Reading ------------------------------------------------------------------------------

TEST_F(TSnapshot, ScanningTheSnapshotGivesTheSameTreeStatisticsAndLargestFiles)
{
  // The fixture tree holds five files in three folders: three files in the root, then "sub" and
  // "sub/deeper". The counts and names expected further down in these tests rest on that content,
  // so a change to the tree means changing them too.
  const QString lFile = fTree.Report(QStringLiteral("reread.sqlite"));
  Write(fTree.RootFolder(), lFile);
  // The bytes are taken before the first read, so the comparison after the loop covers all three
  // ways of opening the file.
  const QByteArray lBefore = ReadBytes(lFile);
  // Three spellings lead to the same snapshot: the prefix as the class gives it, the prefix in
  // capitals, and the bare path, which is accepted because the name ends in ".sqlite".
  for (const QString& lAddress :
       {TSQLiteEnumerator::ProtocolPrefix() + lFile, QStringLiteral("SQLITE:") + lFile, lFile}) {
    const Ref<ScanTest::TScanRoot> lRoot = Read(lAddress);
    ASSERT_TRUE(lRoot) << lAddress.toStdString();
    const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
    // Both trees are turned into text before they are compared, so a failure prints the items that
    // differ.
    EXPECT_EQ(Text(ItemsOf(lFolder)), Text(ItemsOf(fTree.RootFolder()))) << lAddress.toStdString();
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), fTree.RootFolder()->GetPlainValue(Own(vt_Size)));
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), fTree.RootFolder()->GetPlainValue(Own(vt_Files)));
    lRoot->Dispose();
  }
  // Reading changed nothing.
  EXPECT_EQ(ReadBytes(lFile), lBefore);

  // From here on the enumerator is opened directly instead of through a scan, because the
  // statistics and the largest files are asked of the reader itself.
  QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
  const Ref<TSQLiteEnumerator> lReader =
      Supports<TSQLiteEnumerator>(TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions()));
  ASSERT_TRUE(lReader);
  // Extension totals of the root equal the live files grouped by their extension.
  std::map<QString, std::pair<int64_t, int64_t>> lExpected;
  // The expected totals are built from the live tree and not from the database, so an error made
  // while writing shows up here as well as one made while reading.
  for (const auto& [lPath, lItem] : ItemsOf(fTree.RootFolder()))
    if (!lItem.Folder) {
      // The extension is taken from the last part of the path alone. A dot in a folder's name
      // therefore cannot be mistaken for the start of an extension.
      auto& lEntry = lExpected[TPath::ExtractFileExtension(lPath.section(QLatin1Char('/'), -1), 0)];
      lEntry.first += lItem.Size;
      lEntry.second += 1;
    }
  const Ref<ICustomAssocSizeArray> lExtensions = lReader->GetExtensionSizeArray();
  ASSERT_TRUE(lExtensions);
  // Copies a statistics array into a sorted map of key to size and file count, so that two arrays
  // compare equal whatever order their pairs are enumerated in.
  const auto lTotals = [](const Ref<ICustomAssocSizeArray>& pArray) {
    std::map<QString, std::pair<int64_t, int64_t>> lResult;
    const Ref<IEnumerator<TSizeArrayPair>> lPairs = pArray->GetEnumerator();
    while (lPairs->MoveNext())
      lResult[lPairs->GetCurrent().Key] = {lPairs->GetCurrent().Value->GetSize(),
                                           lPairs->GetCurrent().Value->GetFiles()};
    return lResult;
  };
  // Keys are folded to lower case on both sides, so the comparison does not depend on the letter
  // case in which the reader returns an extension.
  std::map<QString, std::pair<int64_t, int64_t>> lExpectedLower;
  for (const auto& [lKey, lValue] : lExpected)
    lExpectedLower[lKey.toLower()] = lValue;
  std::map<QString, std::pair<int64_t, int64_t>> lRead;
  for (const auto& [lKey, lValue] : lTotals(lExtensions))
    lRead[lKey.toLower()] = lValue;
  EXPECT_EQ(lRead, lExpectedLower);
  const Ref<ICustomAssocSizeArray> lOwners = lReader->GetUserSizeArray();
  ASSERT_TRUE(lOwners);
  // Owner names depend on the account that runs the test, so the names are not compared. It is
  // enough that the file counts of all owners add up to the five files of the tree.
  int64_t lOwnerFiles = 0;
  for (const auto& [lKey, lValue] : lTotals(lOwners))
    lOwnerFiles += lValue.second;
  EXPECT_EQ(lOwnerFiles, 5);
  // All files dated since 1900 are in one open window; none before.
  EXPECT_EQ(lReader->GetDateWindowTotals(QStringLiteral("LASTMODIFIED_TIME"), 0, 1).Files, 5);
  EXPECT_EQ(lReader->GetDateWindowTotals(QStringLiteral("LASTMODIFIED_TIME"), 1, 0).Files, 0);

  // The largest files, largest first, capped.
  const QList<Ref<TSQLiteEnumerator>> lTop = lReader->CreateTopFiles(3, false);
  // The size is asserted, not just expected, because the next lines index into the list.
  ASSERT_EQ(lTop.size(), 3);
  EXPECT_EQ(lTop[0]->GetObjectName(), QStringLiteral("b c.log"));
  EXPECT_EQ(lTop[0]->GetSize(), 200);
  // The second largest file lies two folders down, which shows that the list is drawn from the
  // whole tree and not from the root's own files.
  EXPECT_EQ(lTop[1]->GetFullPath(), fTree.Path() + QStringLiteral("/sub/deeper/d"));
  EXPECT_EQ(lTop[2]->GetSize(), 10);
  // The limit is an upper bound: asking for ten of five files gives five.
  EXPECT_EQ(lReader->CreateTopFiles(10, false).size(), 5);
  // A stored column value comes back from the value table.
  TSQLiteConnectionPtr lConnection = Connect(lFile);
  // The query goes round the reader and fetches the stored text of one column for one file, by
  // joining the file's row, the value and the column's definition. What the reader returns for the
  // same file can then be checked against it.
  TSQLiteQueryPtr lStored = TQIVSQLiteDatabase::OpenQuery(
      QStringLiteral("SELECT fm.VALUE FROM FILE_META_DATA fm JOIN FILES f ON fm.FI_ID = f.FI_ID JOIN META_DATA m ON "
                     "fm.META_DATA_ID = m.META_DATA_ID WHERE f.FILE_NAME = ? AND m.REFERENCE_ID = ?"),
      *lConnection, {QStringLiteral("b c.log"), int(vt_Percent)});
  ASSERT_FALSE(lStored->Eof());
  EXPECT_EQ(QString::number(lTop[0]->GetPlainValue(Own(vt_Percent))), lStored->FieldAsString(0));
  // Without this check, a column that came back as 0 on both sides would pass the comparison
  // above.
  EXPECT_GT(lTop[0]->GetPlainValue(Own(vt_Percent)), 0);
}

// A snapshot of another name than ".sqlite" (as /XML and /SQLITE write under any name) is
// taken as an address only; its folders open below it as those of a ".sqlite" one.
TEST_F(TSnapshot, FoldersBelowTheSnapshotOpenByRowIdOrByPath)
{
  for (const char* lName : {"ids.sqlite", "ids.db"}) {
    SCOPED_TRACE(lName);
    const QString lFile = fTree.Report(QString::fromLatin1(lName));
    Write(fTree.RootFolder(), lFile);
    QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
    const Ref<IHierarchicalEnumerator> lRoot =
        TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions());
    ASSERT_TRUE(lRoot);
    // The options carry the opened root, and that is what lets a path below the snapshot be
    // resolved. The paths built in the loop have no prefix, and for "ids.db" the name alone would
    // not be accepted.
    const THierarchicalEnumeratorOptions lBelow = THierarchicalEnumeratorOptions::Create({}, lRoot);
    struct TCase
    {
      QString Inner;
      bool Found;
    };
    // Row 2 is the folder "sub". A blank before the number is tolerated; text, an empty number and
    // a number without a row all count as not found. A path may end with a slash or not, and both
    // forms give the same full path with a slash.
    const TCase cCases[] = {{QStringLiteral("/{SQLiteID:2}"), true},
                            {QStringLiteral("/{SQLiteID: 2}"), true},
                            {QStringLiteral("/{SQLiteID:x}"), false},
                            {QStringLiteral("/{SQLiteID:}"), false},
                            {QStringLiteral("/{SQLiteID:99}"), false},
                            {QStringLiteral("/") + fTree.Path() + QStringLiteral("/sub"), true},
                            {QStringLiteral("/") + fTree.Path() + QStringLiteral("/sub/"), true},
                            {QStringLiteral("/") + fTree.Path() + QStringLiteral("/nothing"), false}};
    for (const TCase& lCase : cCases) {
      QString lPath = lFile + lCase.Inner;
      const Ref<IHierarchicalEnumerator> lLevel = TSQLiteEnumerator::CreateForPath(lPath, lBelow);
      // A folder that is not found still gives an enumerator, not null. The failure is delivered
      // by that object, which throws on its first move, so a caller sees an error instead of an
      // empty folder.
      ASSERT_TRUE(lLevel) << lCase.Inner.toStdString();
      if (lCase.Found) {
        EXPECT_TRUE(Supports<TSQLiteEnumerator>(lLevel)) << lCase.Inner.toStdString();
        EXPECT_EQ(lLevel->GetFullPath(), fTree.Path() + QStringLiteral("/sub/"));
      } else {
        EXPECT_TRUE(Supports<TPathNotFoundEnumerator>(lLevel)) << lCase.Inner.toStdString();
        EXPECT_THROW(lLevel->Next(), EOSError);
      }
    }
  }
  // Named without the prefix, a snapshot of another name is left to the other classes.
  QString lPlain = fTree.Report(QStringLiteral("ids.db"));
  // Null means "not mine" here, as opposed to an exception: it leaves the path free for another
  // enumerator class to take.
  EXPECT_FALSE(TSQLiteEnumerator::CreateForPath(lPlain, THierarchicalEnumeratorOptions()));
  // Other files are not snapshots for this class.
  QString lOther = fTree.Path() + QStringLiteral("/a.txt");
  EXPECT_FALSE(TSQLiteEnumerator::CreateForPath(lOther, THierarchicalEnumeratorOptions()));
  // The extension fits but no file is there, so the name alone is not enough for the class to take
  // a path.
  QString lMissing = fTree.Report(QStringLiteral("missing.sqlite"));
  EXPECT_FALSE(TSQLiteEnumerator::CreateForPath(lMissing, THierarchicalEnumeratorOptions()));
}

// The names come from a tree generator run with a fixed seed, so a failure can be repeated with
// the same names. The test does not use the fixture and therefore makes its own settings and
// registers the reader itself.
TEST(HostileSnapshot, AwkwardNamesComeBackUnchanged)
{
  ScanTest::TTree lBuilt({QStringLiteral("--hostile"), QStringLiteral("--files"), QStringLiteral("60"),
                          QStringLiteral("--seed"), QStringLiteral("7")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  // Every folder is listed once before the scan: the first read of a new folder moves its
  // access time (relatime), and a fill after the scan would read the moved one.
  std::error_code lError;
  // The loop has no body because walking is the whole effect: each step makes the iterator list
  // the folders it enters. The overloads with an error code are used so that an unreadable entry
  // ends the walk instead of throwing.
  for (std::filesystem::recursive_directory_iterator lEntry(QFile::encodeName(lBuilt.Path()).toStdString(),
                                                            std::filesystem::directory_options::skip_permission_denied,
                                                            lError);
       !lError && lEntry != std::filesystem::recursive_directory_iterator(); lEntry.increment(lError)) {
  }
  TScannedTree lTree(lBuilt.Path());
  ASSERT_TRUE(lTree.RootFolder());
  TPublishedExportSettings lSettings;
  // The columns are to come from the published set below and not from the details view, so the
  // snapshot's content does not depend on view settings.
  lSettings.Medium(cmSQLite).SetUseDetailsViewColumns(false);
  lSettings.Publish(SnapshotColumns());
  // The scan below is started from an address with the "sqlite:" prefix, so the reader has to be
  // registered before the scan root is created.
  RegisterSnapshotReader();
  const QString lFile = lBuilt.Scratch() + QStringLiteral("/hostile.sqlite");
  RunExport(Make<TCustomSQLiteExport>(lFile), TreeSettings(lTree.RootFolder()));
  const TItems lLive = ItemsOf(lTree.RootFolder());
  // Two empty trees would compare equal, so the test insists on having something to compare.
  ASSERT_FALSE(lLive.empty());
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(TSQLiteEnumerator::ProtocolPrefix() + lFile);
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_EQ(Text(ItemsOf(lRoot->GetRootFolder())), Text(lLive));
  lRoot->Dispose();
}

// What a tree holds on each level below its root: every item by its path of names with
// its totals, dates (to the millisecond a snapshot keeps) and attributes.
struct TLevelItem
{
  bool Folder = false;
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
  // The three dates are held in whole milliseconds, not in the ticks of the live values, because
  // both sides are cut to the precision that a snapshot keeps.
  int64_t LastChange = 0;
  int64_t LastAccess = 0;
  int64_t Creation = 0;
  int64_t Attributes = 0;
  bool operator==(const TLevelItem&) const = default;
};
using TLevels = std::map<int, std::map<QString, TLevelItem>>;

// Fills pLevels with what lies below pFolder and calls itself for each folder found. pPrefix is
// the path of names down to pFolder, empty for the root, and pDepth is the level its children
// belong to, so callers start with 1.
void CollectLevels(const Ref<IHierarchicalElement>& pFolder, const QString& pPrefix, int pDepth, TLevels& pLevels)
{
  // File collections are requested along with folders and files, because a folder may hand out its
  // files grouped in one. Leaving that type out would lose the files inside such groups.
  const TRecursionLevel lLevel = TRecursionLevel::Create(
      Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder, htFile, htFileCollection}, nullptr);
  const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(lLevel)->GetValue();
  const auto lMilliSeconds = [](const Ref<IHierarchicalElement>& pItem, TViewType pDate) {
    // The integer division drops the ticks below a millisecond. Dividing on both sides lets a live
    // date with finer ticks equal the date read from the snapshot.
    return pItem->GetPlainValue(Own(pDate)) / int64_t(TQivFileTime::TicksPerMilliSecond);
  };
  while (lChildren && lChildren->MoveNext()) {
    const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent();
    if (lChild->GetHierarchicalObjectType() == htFileCollection) {
      // A collection is not a level of its own. Its files are entered under the same prefix and
      // the same depth, as if they lay directly in the folder, so a tree with groups and one
      // without give the same map.
      CollectLevels(lChild, pPrefix, pDepth, pLevels);
      continue;
    }
    const QString lPath = pPrefix + QLatin1Char('/') + lChild->GetObjectName();
    const bool lFolder = lChild->GetHierarchicalObjectType() == htFolder;
    pLevels[pDepth][lPath] = {lFolder, lChild->GetPlainValue(Own(vt_Size)), lChild->GetPlainValue(Own(vt_Allocated)),
                              lChild->GetPlainValue(Own(vt_Files)),
                              lFolder ? lChild->GetPlainValue(Own(vt_Folders)) : 0,
                              lMilliSeconds(lChild, vt_LastChange),
                              // A folder's access time moves with every read of it, the
                              // test's own included: files only.
                              lFolder ? 0 : lMilliSeconds(lChild, vt_LastAccess),
                              lMilliSeconds(lChild, vt_CreationDate), lChild->GetPlainValue(Own(vt_Attributes))};
    // The depth grows for real folders and not for collections. A file "/a/b" is therefore found
    // at level 2, whether or not "b" was grouped.
    if (lFolder)
      CollectLevels(lChild, lPath, pDepth + 1, pLevels);
  }
}

// Gives one line per item, in the order of the map. Comparing this text instead of the maps makes
// a failed check show the differing lines with all their values.
std::string LevelText(const std::map<QString, TLevelItem>& pItems)
{
  QStringList lLines;
  for (const auto& [lPath, lItem] : pItems)
    lLines << QStringLiteral("%1 %2 size %3 allocated %4 files %5 folders %6 change %7 access %8 creation %9 "
                             "attributes %10")
                  .arg(lPath, lItem.Folder ? QStringLiteral("folder") : QStringLiteral("file"))
                  .arg(lItem.Size)
                  .arg(lItem.Allocated)
                  .arg(lItem.Files)
                  .arg(lItem.Folders)
                  .arg(lItem.LastChange)
                  .arg(lItem.LastAccess)
                  .arg(lItem.Creation)
                  .arg(lItem.Attributes);
  return lLines.join(QLatin1Char('\n')).toStdString();
}

// A generated tree with awkward names, written with and without its files and scanned
// again from the snapshot: on every level the same items with the same totals, dates and
// attributes (without files, the same folders).
TEST(HostileSnapshot, EveryLevelReadBackEqualsTheScannedTree)
{
  ScanTest::TTree lBuilt({QStringLiteral("--hostile"), QStringLiteral("--dense"), QStringLiteral("--files"),
                          QStringLiteral("400"), QStringLiteral("--dirs"), QStringLiteral("40"),
                          QStringLiteral("--depth"), QStringLiteral("5"), QStringLiteral("--seed"),
                          QStringLiteral("11")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  TScannedTree lTree(lBuilt.Path());
  ASSERT_TRUE(lTree.RootFolder());
  TPublishedExportSettings lSettings;
  lSettings.Medium(cmSQLite).SetUseDetailsViewColumns(false);
  lSettings.Publish(SnapshotColumns());
  RegisterSnapshotReader();
  TLevels lLive;
  // The live tree is collected once, before either export, and serves as the reference for both
  // cases.
  CollectLevels(lTree.RootFolder(), QString(), 1, lLive);
  // With fewer levels the generated tree would no longer exercise deep nesting, and the comparison
  // could pass without proving much.
  ASSERT_GE(lLive.size(), 4u);

  struct TCase
  {
    const char* Name;
    bool Files;
  };
  for (const TCase& lCase : {TCase{"with-files.sqlite", true}, TCase{"folders-only.sqlite", false}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lFile = lBuilt.Scratch() + QLatin1Char('/') + QLatin1String(lCase.Name);
    TExportSettings lExport = TreeSettings(lTree.RootFolder());
    // The exclusion goes into the export's recursion settings and not into the scan, so the live
    // tree keeps its files and their sizes still count in the folder totals.
    if (!lCase.Files)
      lExport.RecursionLevel.HierarchicalObjectTypes.Exclude(htFile);
    RunExport(Make<TCustomSQLiteExport>(lFile), lExport);
    // For the case without files, the file entries are erased but their levels stay in the map. A
    // level that held nothing but files is then expected to be empty, not absent.
    TLevels lExpected = lLive;
    if (!lCase.Files)
      for (auto& [lDepth, lItems] : lExpected)
        std::erase_if(lItems, [](const auto& pEntry) { return !pEntry.second.Folder; });

    const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(TSQLiteEnumerator::ProtocolPrefix() + lFile);
    ASSERT_TRUE(lRoot->ScanAndWait());
    const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
    // These totals must match in both cases. A snapshot without file rows still has to report the
    // sizes and the number of files that its folders had in the live scan.
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), lTree.RootFolder()->GetPlainValue(Own(vt_Size)));
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Allocated)), lTree.RootFolder()->GetPlainValue(Own(vt_Allocated)));
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), lTree.RootFolder()->GetPlainValue(Own(vt_Files)));
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), lTree.RootFolder()->GetPlainValue(Own(vt_Folders)));
    TLevels lRead;
    CollectLevels(lFolder, QString(), 1, lRead);
    // Indexing lRead adds an empty entry for a level it lacks. If, say, level 5 held files alone,
    // the snapshot without files yields four levels; the lookup adds the fifth as empty, and it
    // equals the emptied expectation.
    for (const auto& [lDepth, lItems] : lExpected)
      EXPECT_EQ(LevelText(lRead[lDepth]), LevelText(lItems)) << "level " << lDepth;
    // This has to come after the loop, which has filled in missing levels. What it still catches
    // is a level that was read from the snapshot but does not exist in the live tree.
    EXPECT_EQ(lRead.size(), lExpected.size());
    lRoot->Dispose();
  }
}

TEST_F(TSnapshot, WithoutOwnersTheReaderHasNoOwnerStatistics)
{
  // The columns are published again without the owner before the snapshot is written, because the
  // set in force at that moment decides which columns it gets.
  fSettings.Publish(SnapshotColumns(false));
  const QString lFile = fTree.Report(QStringLiteral("no-owner.sqlite"));
  Write(fTree.RootFolder(), lFile);
  // The reader then has no owner statistics, but extension statistics as usual.
  QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
  const Ref<TSQLiteEnumerator> lReader =
      Supports<TSQLiteEnumerator>(TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions()));
  ASSERT_TRUE(lReader);
  // Missing owner data is told by null and not by an empty array, so a caller can tell "not
  // recorded" from "no files".
  EXPECT_FALSE(lReader->GetUserSizeArray());
  EXPECT_TRUE(lReader->GetExtensionSizeArray());
}

// ---- Damaged and foreign files ------------------------------------------------------------

TEST_F(TSnapshot, ForeignOrDamagedFilesAreRefusedWithAClearError)
{
  // One valid snapshot is the source for the damaged ones. Most recipes copy or cut it, so that a
  // single thing is wrong with the result.
  const QString lValid = fTree.Report(QStringLiteral("valid.sqlite"));
  Write(fTree.RootFolder(), lValid);
  struct TCase
  {
    const char* Name;
    // Creates the file under the given path and returns false if that failed, which stops the test
    // before it can blame the reader.
    std::function<bool(const QString&)> Make;
    const char* Reason;
  };
  // Returns a recipe that copies the valid snapshot and runs the given SQL on the copy. The text
  // is captured by value because the parameter is gone when the recipe runs; the valid file's name
  // may be captured by reference, as it outlives the loop.
  const auto lWithSQL = [&](const QString& pSQL) {
    return [&, pSQL](const QString& pFile) {
      if (!QFile::copy(lValid, pFile))
        return false;
      TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(pFile, false, true);
      TQIVSQLiteDatabase::ExecuteQuery(pSQL, *lConnection);
      return true;
    };
  };
  // The cases get further and further. Text and an empty file are no database at all; the first
  // 100 bytes are exactly SQLite's file header, so that file looks like a database but has no
  // content. The others are real databases that lack a table, have wrong columns or hold no folder
  // row.
  const TCase cCases[] = {
      {"text.sqlite", [](const QString& pFile) { return WriteBytes(pFile, QByteArray("not a database\n")); },
       "no SQLite database"},
      {"empty.sqlite", [](const QString& pFile) { return WriteBytes(pFile, QByteArray()); }, "no SQLite database"},
      {"truncated.sqlite", [&](const QString& pFile) { return WriteBytes(pFile, ReadBytes(lValid).left(100)); },
       "not a snapshot"},
      {"no-tables.sqlite",
       [](const QString& pFile) {
         // No file of this name exists yet, so unlike the recipes that alter a copy, this
         // connection has to create the database.
         TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(pFile, true, true);
         TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("CREATE TABLE OTHER (A TEXT)"), *lConnection);
         return true;
       },
       "the table META_DATA is missing"},
      {"types.sqlite",
       lWithSQL(QStringLiteral("DROP TABLE FILES; CREATE TABLE \"FILES\" (\"FI_ID\" TEXT, \"FILE_NAME\" BLOB)")),
       "the table FILES does not have the columns"},
      {"empty-scan.sqlite", lWithSQL(QStringLiteral("DELETE FROM FOLDERS")), "it holds no scan"}};
  for (const TCase& lCase : cCases) {
    const QString lFile = fTree.Report(QString::fromUtf8(lCase.Name));
    ASSERT_TRUE(lCase.Make(lFile)) << lCase.Name;
    QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
    // With the prefix, the user has clearly asked for a snapshot, so a refusal is an exception
    // that names the file and the reason.
    try {
      TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions());
      ADD_FAILURE() << lCase.Name << " was accepted";
    } catch (const ESQLiteSnapshotError& E) {
      EXPECT_TRUE(E.Message().contains(lFile)) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QString::fromUtf8(lCase.Reason))) << E.Message().toStdString();
    }
    // Named without the prefix, another program's file is left to the other enumerators.
    QString lPlain = lFile;
    // The same damaged file without the prefix must give null and not throw. An exception here
    // would keep other enumerator classes from getting their turn, and it would fail the test.
    EXPECT_FALSE(TSQLiteEnumerator::CreateForPath(lPlain, THierarchicalEnumeratorOptions())) << lCase.Name;
  }
}

TEST_F(TSnapshot, SnapshotsAreOpenedReadOnly)
{
  const QString lFile = fTree.Report(QStringLiteral("readonly.sqlite"));
  Write(fTree.RootFolder(), lFile);
  TSQLiteConnectionPtr lConnection = Connect(lFile);
  try {
    // The statement is valid and would empty the table on a writable connection, so the error can
    // be put down to the way the connection was opened.
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("DELETE FROM FILES"), *lConnection);
    ADD_FAILURE() << "a read-only connection wrote";
  } catch (const ESQLiteError& E) {
    EXPECT_EQ(E.PrimaryCode(), 8 /* SQLITE_READONLY */);
  }
  // The first connection is closed so that the count below comes from a fresh one and shows what
  // is stored in the file.
  lConnection.reset();
  EXPECT_EQ(Scalar(*Connect(lFile), QStringLiteral("SELECT COUNT(*) FROM FILES")), 5);
}

// Row 3 keeps row 2 as its parent, so after the update rows 2 and 3 form a ring that no longer
// hangs below the root. The root's own row, on the other hand, now names itself as a child.
TEST_F(TSnapshot, FolderRowsThatLoopAreWalkedOnceAndReported)
{
  const QString lFile = fTree.Report(QStringLiteral("loop.sqlite"));
  Write(fTree.RootFolder(), lFile);
  {
    // The root is its own parent, and "deeper" (row 3) is made the parent of "sub" (row 2).
    TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lFile, false, true);
    TQIVSQLiteDatabase::ExecuteQuery(
        QStringLiteral(
            "UPDATE FOLDERS SET PARENT_ID = 1 WHERE FO_ID = 1; UPDATE FOLDERS SET PARENT_ID = 3 WHERE FO_ID = 2"),
        *lConnection);
  }
  QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
  const Ref<IHierarchicalEnumerator> lRoot =
      TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions());
  ASSERT_TRUE(lRoot);
  QStringList lNames;
  try {
    // The rows that can be listed come first and the error is thrown by a later move. The names
    // collected up to then are therefore complete when the exception is caught.
    while (lRoot->Next())
      lNames << lRoot->GetObjectName();
    ADD_FAILURE() << "the loop was not reported";
  } catch (const EOSError& E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("rows 1 below"))) << E.Message().toStdString();
  }
  // The root's files, and never the root again.
  EXPECT_EQ(lNames.size(), 3);
  // Opened at row 2, the cycle 2 -> 3 -> 2 ends at row 3's level.
  QString lBelow = lFile + QStringLiteral("/{SQLiteID:2}");
  const Ref<IHierarchicalEnumerator> lSub =
      TSQLiteEnumerator::CreateForPath(lBelow, THierarchicalEnumeratorOptions::Create({}, lRoot));
  ASSERT_TRUE(lSub);
  // Counts the levels that are opened. The bound of ten in the walk ends the recursion if the ring
  // is not detected, so a fault shows as a failed test and not as an endless run.
  int lLevels = 0;
  // Errors are swallowed on each level because the message was checked above; here it matters just
  // how many levels are opened. The function object is captured by reference so that it can call
  // itself.
  std::function<void(const Ref<IHierarchicalEnumerator>&)> lWalk = [&](const Ref<IHierarchicalEnumerator>& pLevel) {
    ASSERT_LT(++lLevels, 10);
    try {
      while (pLevel->Next())
        if (pLevel->IsFolder())
          lWalk(pLevel->GetChildHierarchicalEnumerator());
    } catch (const EOSError&) {
    }
  };
  lWalk(lSub);
  // The two levels are those of rows 2 and 3. Row 2 turns up again below row 3 and must not be
  // opened a second time.
  EXPECT_EQ(lLevels, 2);

  // A scan of the snapshot ends; opening its root folder lists the items once, and the
  // folder carries the error.
  const Ref<ScanTest::TScanRoot> lScan = ScanTest::TScanRoot::Create(lAddress);
  ASSERT_TRUE(lScan->ScanAndWait());
  // Collecting the items opens the root folder, and this happens before the error column is read.
  // The scan itself has already ended without failing.
  const TItems lItems = ItemsOf(lScan->GetRootFolder());
  EXPECT_EQ(lItems.count(QStringLiteral("/a.txt")), 1u) << Text(lItems);
  EXPECT_TRUE(lScan->GetRootFolder()->GetFormattedString(Own(vt_Error)).contains(QStringLiteral("rows 1 below")));
  lScan->Dispose();
}

// Rows that name a folder as their parent but cannot belong to it are skipped unread and
// counted: a level holds no more than its folder's range and counts allow.
TEST_F(TSnapshot, RowsThatCannotBelongToTheTreeAreLeftOutAndCounted)
{
  const QString lValid = fTree.Report(QStringLiteral("stray-valid.sqlite"));
  Write(fTree.RootFolder(), lValid);
  // A recursive query that yields the numbers 1 to 5000. It is put before an INSERT so that one
  // statement can add that many rows.
  const QString cRows =
      QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 5000) ");
  // Copies the file with the lowest id 5000 times as "junk1" to "junk5000", with ids from 1000001
  // so that they do not clash with real ones. The parent is the root in all of them; the
  // placeholder sets the left bound that the row claims for its parent.
  const QString cFileRows =
      cRows +
      QStringLiteral("INSERT INTO FILES (FI_ID, FILE_NAME, PARENT_ID, PARENT_NS_LEFT, CREATION_TIME, REAL_SIZE, "
                     "ALLOCATED_SIZE, LASTACCESSED_TIME, LASTMODIFIED_TIME, OWNER, ATTRIBUTES, FILETYPE) "
                     "SELECT 1000000 + I, 'junk' || I, 1, %1, CREATION_TIME, REAL_SIZE, ALLOCATED_SIZE, "
                     "LASTACCESSED_TIME, LASTMODIFIED_TIME, OWNER, ATTRIBUTES, FILETYPE FROM FILES, N "
                     "WHERE FI_ID = (SELECT MIN(FI_ID) FROM FILES)");
  struct TCase
  {
    const char* Name;
    QString SQL;
    int64_t Stray; // rows reported as left out
    int Kept;      // junk rows within the root's counts
  };
  // The root (row 1, range 1..3) holds 5 files, 3 of them its own, and 2 folders.
  const TCase cCases[] = {
      {"files outside the range", cFileRows.arg(999999), 5000, 0},
      {"files beyond the counts", cFileRows.arg(1), 5000 - 2, 2},
      {"folders outside the range",
       cRows + QStringLiteral("INSERT INTO FOLDERS (FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, FOLDER_NAME, REAL_SIZE, "
                              "ALLOCATED_SIZE, FILE_COUNT, FOLDER_COUNT, CREATION_TIME, LASTACCESSED_TIME, "
                              "LASTMODIFIED_TIME, OWNER, ATTRIBUTES, FULL_PATH) "
                              "SELECT 1000000 + I, 1, 1000000 + I, 1000000 + I, 'junk' || I, REAL_SIZE, "
                              "ALLOCATED_SIZE, FILE_COUNT, FOLDER_COUNT, CREATION_TIME, LASTACCESSED_TIME, "
                              "LASTMODIFIED_TIME, OWNER, ATTRIBUTES, FULL_PATH || 'junk' || I || '/' FROM FOLDERS, N "
                              "WHERE FO_ID = 2"),
       5000, 0}};
  // With 999999 as the bound, the rows lie outside the range 1..3 and all 5000 are left out. With
  // 1 they fit the range, but the root counts 5 files and has 3 of its own, so there is room for 2
  // and 4998 are left out. The folder rows carry bounds above 1000000 and all fall outside.
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // The case's name becomes the file's name, with blanks turned into dashes, so each case works
    // on its own copy.
    const QString lFile = fTree.Report(QString::fromUtf8(lCase.Name).replace(u' ', u'-') + QStringLiteral(".sqlite"));
    ASSERT_TRUE(QFile::copy(lValid, lFile));
    {
      TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lFile, false, true);
      // The inner block closes the writing connection before the reader opens the file.
      TQIVSQLiteDatabase::ExecuteQuery(lCase.SQL, *lConnection);
    }
    QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
    const Ref<IHierarchicalEnumerator> lRoot =
        TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions());
    ASSERT_TRUE(lRoot);
    int lItems = 0, lJunk = 0;
    try {
      // A comparison adds 0 or 1 to the junk count. The items are counted in the loop's last part,
      // so the move that throws is not counted.
      for (; lRoot->Next(); ++lItems)
        lJunk += lRoot->GetObjectName().startsWith(QStringLiteral("junk"));
      ADD_FAILURE() << "the rows were not reported";
    } catch (const EOSError& E) {
      // Left-out rows are reported as a damaged file, after the good rows have been delivered. A
      // caller thus gets the usable part of the level and still learns that something was wrong.
      EXPECT_EQ(E.ErrorCode, uint32_t(ERROR_FILE_CORRUPT));
      EXPECT_TRUE(E.Message().contains(QStringLiteral("holds %1 rows below the folder row 1").arg(lCase.Stray)))
          << E.Message().toStdString();
    }
    EXPECT_EQ(lJunk, lCase.Kept);
    // The real entries must all be there besides the kept junk: the limit may not push out rows
    // that belong to the folder.
    EXPECT_EQ(lItems, 4 + lCase.Kept); // "sub" and the root's 3 files
    // A scan of it builds the snapshot's tree, and its root folder carries the error.
    const Ref<ScanTest::TScanRoot> lScan = Read(lAddress);
    ASSERT_TRUE(lScan);
    // In the second case the two junk files that fit the counts appear in the scanned tree too,
    // since nothing tells them from real ones.
    EXPECT_EQ(ItemsOf(lScan->GetRootFolder()).size(), ItemsOf(fTree.RootFolder()).size() + size_t(lCase.Kept));
    EXPECT_TRUE(lScan->GetRootFolder()->GetFormattedString(Own(vt_Error)).contains(QStringLiteral("rows below")));
    lScan->Dispose();
  }
}

// A snapshot in write-ahead-log mode, closed cleanly (no log beside it), is read as any
// other, and reading makes no file beside it.
TEST_F(TSnapshot, WriteAheadLogSnapshotsAreReadWithoutWritingBesideThem)
{
  const QString lFile = fTree.Report(QStringLiteral("wal.sqlite"));
  Write(fTree.RootFolder(), lFile);
  {
    TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lFile, false, true);
    // The journal mode is stored in the database file, so it is still in force when the snapshot
    // is opened again. Closing the last connection moves the log's content into the file and
    // removes the log.
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA journal_mode = WAL"), *lConnection);
  }
  // Checks the starting point: with a log still beside the file, this would be a different case
  // from the one meant here.
  ASSERT_FALSE(QFileInfo::exists(lFile + QStringLiteral("-wal")));
  // The folder's listing is taken before the read. A log or a shared-memory file made by the
  // reader would show up as a difference.
  const QStringList lBefore = OtherFiles(QFileInfo(lFile).path(), {});
  const Ref<ScanTest::TScanRoot> lRoot = Read(TSQLiteEnumerator::ProtocolPrefix() + lFile);
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(Text(ItemsOf(lRoot->GetRootFolder())), Text(ItemsOf(fTree.RootFolder())));
  EXPECT_TRUE(lRoot->GetRootFolder()->GetFormattedString(Own(vt_Error)).isEmpty());
  // The listing is compared before the scan is disposed, so that files which exist just as long as
  // a connection is open are noticed too.
  EXPECT_EQ(OtherFiles(QFileInfo(lFile).path(), {}), lBefore);
  lRoot->Dispose();
}

// Snapshots are written with large pages; those written before with the engine's default
// pages read back the same.
TEST_F(TSnapshot, SnapshotsOfEveryPageSizeReadBackAsTheScannedTree)
{
  const QString lFile = fTree.Report(QStringLiteral("pages.sqlite"));
  Write(fTree.RootFolder(), lFile);
  const QString lSmallPages = fTree.Report(QStringLiteral("small-pages.sqlite"));
  ASSERT_TRUE(QFile::copy(lFile, lSmallPages));
  {
    TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lSmallPages, false, true);
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA page_size = 4096; VACUUM"), *lConnection);
  }
  const struct
  {
    QString File;
    int PageSize;
  } lCases[] = {{lFile, SnapshotPageSize}, {lSmallPages, 4096}};
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.File.toStdString());
    {
      TSQLiteConnectionPtr lConnection = Connect(lCase.File);
      // Confirms that the two files really differ in page size; otherwise both rounds could test
      // the same layout.
      EXPECT_EQ(Scalar(*lConnection, QStringLiteral("PRAGMA page_size")), lCase.PageSize);
    }
    const Ref<ScanTest::TScanRoot> lRoot = Read(TSQLiteEnumerator::ProtocolPrefix() + lCase.File);
    ASSERT_TRUE(lRoot);
    EXPECT_EQ(Text(ItemsOf(lRoot->GetRootFolder())), Text(ItemsOf(fTree.RootFolder())));
    // An error on the folder would not show in the comparison of items, so it is checked
    // separately.
    EXPECT_TRUE(lRoot->GetRootFolder()->GetFormattedString(Own(vt_Error)).isEmpty());
    lRoot->Dispose();
  }
}

// The descriptors the process holds open.
int OpenDescriptors()
{
  // On Linux this folder has one entry for each descriptor of the calling process. System entries
  // are included because descriptors may also stand for pipes, sockets or devices. The number
  // itself means little; the caller compares two of them.
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The walk uses the bare enumerators, without a scan, so that their state before the first move
// and after the last can be examined. Two walks over the same root then show whether connections
// pile up.
TEST_F(TSnapshot, LevelsStandOnTheirFolderBeforeAndBehindTheirRowsAndHandTheirConnectionsOn)
{
  const QString lFile = fTree.Report(QStringLiteral("levels.sqlite"));
  Write(fTree.RootFolder(), lFile);
  QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
  const Ref<IHierarchicalEnumerator> lRoot =
      TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions());
  ASSERT_TRUE(lRoot);
  // Every level, before its first move, is the row its parent stands on; behind its last
  // row it stands on that folder again and still answers for it.
  std::function<QStringList(const Ref<IHierarchicalEnumerator>&)> lWalk =
      [&](const Ref<IHierarchicalEnumerator>& pLevel) {
        // Each entry joins the full path and the size, so the lists of the two walks can be
        // compared in order as well as in content.
        QStringList lItems;
        while (pLevel->Next()) {
          lItems << pLevel->GetFullPath() + QLatin1Char(' ') + QString::number(pLevel->GetSize());
          if (!pLevel->IsFolder())
            continue;
          const Ref<IHierarchicalEnumerator> lChild = pLevel->GetChildHierarchicalEnumerator();
          // The child has not been moved yet. It has to answer like the row its parent stands on:
          // same path, size, file count, row id and further metadata.
          EXPECT_EQ(lChild->GetFullPath(), pLevel->GetFullPath());
          EXPECT_EQ(lChild->GetSize(), pLevel->GetSize());
          EXPECT_EQ(lChild->GetPlainValue(Own(vt_Files)), pLevel->GetPlainValue(Own(vt_Files)));
          EXPECT_EQ(lChild->GetPlainValue(StoredItemIdColumn), pLevel->GetPlainValue(StoredItemIdColumn));
          EXPECT_EQ(lChild->GetAdditionalMetaData(), pLevel->GetAdditionalMetaData());
          // The path is kept before the recursion, because the walk moves the child through all
          // its rows and the check afterwards needs the starting value.
          const QString lPath = lChild->GetFullPath();
          lItems << lWalk(lChild);
          // The walk has already run to the end, so this is one more move behind the last row. It
          // must fail again without an error and leave the level standing on its folder.
          EXPECT_FALSE(lChild->Next());
          EXPECT_TRUE(lChild->IsFolder());
          EXPECT_EQ(lChild->GetFullPath(), lPath);
          const Ref<TSQLiteEnumerator> lReader = Supports<TSQLiteEnumerator>(lChild);
          // Statistics have to be available at this point too, after the level's rows are used up.
          EXPECT_TRUE(lReader && lReader->GetExtensionSizeArray());
        }
        return lItems;
      };
  const QStringList lFirst = lWalk(lRoot);
  // The number of rows is compared with the live tree, since two walks that both missed the same
  // folder would still agree with each other.
  EXPECT_EQ(size_t(lFirst.size()), ItemsOf(fTree.RootFolder()).size()) << lFirst.join(QLatin1Char('\n')).toStdString();
  // The count is taken after the first walk, so connections that are opened once and then handed
  // on are already part of it. Growth during the second walk would mean that a level opened its
  // own and kept it.
  const int lOpen = OpenDescriptors();
  lRoot->Reset({});
  EXPECT_EQ(lWalk(lRoot), lFirst);
  // No connection of the first walk is left open behind the second.
  EXPECT_EQ(OpenDescriptors(), lOpen);
}

TEST(SnapshotStatistics, FileAgeIntervalsFromTheSnapshotEqualThoseOfTheLiveFiles)
{
  // Files changed 1, 40, 400 and 4000 days ago, in a folder and below it.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.path() + QStringLiteral("/aged");
  ASSERT_TRUE(QDir().mkpath(lPath + QStringLiteral("/below")));
  // The number serves twice, as age in days and as size in bytes. The sizes 1, 40, 400 and 4000
  // add up differently for each mix of files, so a file in the wrong interval shows in the size as
  // well as in the count.
  const std::pair<const char*, int> cFiles[] = {{"new", 1}, {"below/month", 40}, {"year", 400}, {"below/old", 4000}};
  for (const auto& [lName, lDays] : cFiles) {
    QFile lFile(lPath + QLatin1Char('/') + QString::fromUtf8(lName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray(lDays, 'x'));
    // The bytes have to reach the file before its time is set. A write that was still buffered
    // would go out on closing and move the modification time back to now.
    ASSERT_TRUE(lFile.flush());
    ASSERT_TRUE(lFile.setFileTime(QDateTime::currentDateTime().addDays(-lDays), QFileDevice::FileModificationTime));
  }
  TScannedTree lTree(lPath);
  ASSERT_TRUE(lTree.RootFolder());
  TPublishedExportSettings lSettings;
  lSettings.Medium(cmSQLite).SetUseDetailsViewColumns(false);
  lSettings.Publish(SnapshotColumns());
  // The snapshot is written beside the scanned folder, not into it.
  const QString lFile = lFolder.path() + QStringLiteral("/aged.sqlite");
  RunExport(Make<TCustomSQLiteExport>(lFile), TreeSettings(lTree.RootFolder()));

  // The same interval definition is used for the live files and for the reader, so the two
  // distributions can be compared item by item.
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  const Ref<TFileAgeDistribution> lLive = Make<TFileAgeDistribution>(lAges);
  // Adds the files below a folder one at a time and calls itself for anything that is not a file.
  // This builds the reference without any help from the database.
  std::function<void(const Ref<IHierarchicalElement>&)> lAdd = [&](const Ref<IHierarchicalElement>& pFolder) {
    const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
    while (lChildren && lChildren->MoveNext()) {
      const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent();
      if (lChild->GetHierarchicalObjectType() == htFile)
        lLive->AddFile(Ref<IHierarchicalBase>(lChild), dtLastChange, Ref<IMetaDataFormatter>(lChild));
      else
        lAdd(lChild);
    }
  };
  lAdd(lTree.RootFolder());

  QString lAddress = TSQLiteEnumerator::ProtocolPrefix() + lFile;
  const Ref<TSQLiteEnumerator> lReader =
      Supports<TSQLiteEnumerator>(TSQLiteEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions()));
  ASSERT_TRUE(lReader);
  // No date to go by, or no intervals to sort into, gives null and not an empty distribution.
  EXPECT_FALSE(lReader->GetFileAgeDistribution(lAges, dtNone));
  EXPECT_FALSE(lReader->GetFileAgeDistribution(nullptr, dtLastChange));
  const Ref<IFileAgeDistribution> lRead = lReader->GetFileAgeDistribution(lAges, dtLastChange);
  ASSERT_TRUE(lRead);
  // Equal counts are required first, because the loop uses one index for both distributions.
  ASSERT_EQ(lRead->GetCount(), lLive->GetCount());
  int lUsed = 0;
  for (int i = 0; i < lLive->GetCount(); ++i) {
    EXPECT_EQ(lRead->GetItem(i)->GetFiles(), lLive->GetItem(i)->GetFiles()) << i;
    EXPECT_EQ(lRead->GetItem(i)->GetSize(), lLive->GetItem(i)->GetSize()) << i;
    lUsed += lLive->GetItem(i)->GetFiles() > 0 ? 1 : 0;
  }
  // At least three intervals must hold files. If all four files fell into one, the comparison
  // would pass even with the intervals mixed up.
  EXPECT_GE(lUsed, 3);
}

namespace {

// The sizes and file counts of a statistics array by key (letter case of keys folded).
std::map<QString, std::pair<int64_t, int64_t>> TotalsOf(const Ref<ICustomAssocSizeArray>& pArray)
{
  std::map<QString, std::pair<int64_t, int64_t>> lResult;
  const Ref<IEnumerator<TSizeArrayPair>> lPairs = pArray->GetEnumerator();
  while (lPairs->MoveNext()) {
    // Values are added, not assigned, because folding the case can bring two keys together: ".TXT"
    // with 2 files and ".txt" with 3 become one entry with 5.
    auto& lEntry = lResult[lPairs->GetCurrent().Key.toLower()];
    lEntry.first += lPairs->GetCurrent().Value->GetSize();
    lEntry.second += lPairs->GetCurrent().Value->GetFiles();
  }
  return lResult;
}

// The files below pFolder of the live tree, by extension, as pTotals counts them.
std::map<QString, std::pair<int64_t, int64_t>> LiveExtensions(const TItems& pItems, const QString& pBelow)
{
  std::map<QString, std::pair<int64_t, int64_t>> lResult;
  for (const auto& [lPath, lItem] : pItems)
    if (!lItem.Folder && lPath.startsWith(pBelow)) {
      auto& lEntry = lResult[TPath::ExtractFileExtension(lPath.section(QLatin1Char('/'), -1), 0).toLower()];
      lEntry.first += lItem.Size;
      lEntry.second += 1;
    }
  return lResult;
}

Ref<IHierarchicalElement> ChildNamed(const Ref<IHierarchicalElement>& pFolder, const QString& pName)
{
  // Searches the direct children alone and returns null if none has the name, which callers have
  // to check before they use the result.
  const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
  while (lChildren && lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetObjectName() == pName)
      return lChildren->GetCurrent();
  return nullptr;
}

} // namespace

// The folders of a scanned snapshot answer their extensions, owners, file ages and
// largest files from the snapshot, as the live scan that wrote it found them.
TEST_F(TSnapshot, FoldersOfASnapshotScanAnswerTheirStatisticsFromTheSnapshot)
{
  const QString lFile = fTree.Report(QStringLiteral("statistics.sqlite"));
  Write(fTree.RootFolder(), lFile);
  // The largest files by size (by allocated space they would all tie at one block).
  fSettings.Publish(SnapshotColumns(), [](TModelSettings& pSettings) { pSettings.UseSizeOnStorageforCompare = false; });
  // The scan is started after the settings were published again, so that its folders rank files by
  // their size.
  const Ref<ScanTest::TScanRoot> lRoot = Read(TSQLiteEnumerator::ProtocolPrefix() + lFile);
  ASSERT_TRUE(lRoot);
  // The live tree gives the expected values. The folder "sub" is tested besides the root to show
  // that a folder's statistics cover its own branch and not the whole snapshot.
  const TItems lLive = ItemsOf(fTree.RootFolder());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lSub = ChildNamed(lTop, QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  struct TCase
  {
    Ref<IHierarchicalElement> Folder;
    QString Below;
    QStringList Largest;
  };
  const TCase lCases[] = {
      {lTop,
       QString(),
       {QStringLiteral("b c.log"), QStringLiteral("d"), QStringLiteral("a.txt"), QStringLiteral("q\"uote,x.txt"),
        QStringLiteral("c.dat")}},
      {lSub, QStringLiteral("/sub/"), {QStringLiteral("d"), QStringLiteral("c.dat")}},
  };
  for (const TCase& lCase : lCases) {
    const std::string lName = lCase.Folder->GetObjectName().toStdString();
    const std::map<QString, std::pair<int64_t, int64_t>> lExpected = LiveExtensions(lLive, lCase.Below);
    int64_t lFiles = 0;
    for (const auto& [lKey, lValue] : lExpected)
      lFiles += lValue.second;
    const Ref<IDistributionProvider> lStatistics = Supports<IDistributionProvider>(lCase.Folder);
    ASSERT_TRUE(lStatistics) << lName;
    const Ref<ICustomAssocSizeArray> lExtensions = lStatistics->GetExtensionSizeArray();
    ASSERT_TRUE(lExtensions) << lName;
    EXPECT_EQ(TotalsOf(lExtensions), lExpected) << lName;
    // The snapshot does not change: the folder keeps what it read.
    EXPECT_EQ(lStatistics->GetExtensionSizeArray().get(), lExtensions.get()) << lName;
    const Ref<ICustomAssocSizeArray> lOwners = lStatistics->GetUserSizeArray();
    ASSERT_TRUE(lOwners) << lName;
    int64_t lOwnerFiles = 0;
    for (const auto& [lKey, lValue] : TotalsOf(lOwners))
      lOwnerFiles += lValue.second;
    EXPECT_EQ(lOwnerFiles, lFiles) << lName;
    ASSERT_TRUE(lRoot->GetFileAges()) << "the snapshot's scan keeps file ages";
    // The arguments are the ones the reader itself answers with null. A folder of a scan takes
    // them as a request for the intervals and the date that its scan keeps, so there is a result
    // here.
    const Ref<IFileAgeDistribution> lAges = lStatistics->GetFileAgeDistribution(nullptr, dtNone);
    ASSERT_TRUE(lAges) << lName;
    int64_t lAgedFiles = 0;
    for (int i = 0; i < lAges->GetCount(); ++i)
      lAgedFiles += lAges->GetItem(i)->GetFiles();
    EXPECT_EQ(lAgedFiles, lFiles) << lName; // all files were written today
    // Asking for a different date than the one the scan keeps is refused with an exception, so a
    // caller cannot take ages by one date for ages by another.
    EXPECT_THROW(lStatistics->GetFileAgeDistribution(nullptr, dtCreation), ENotSupportedException);

    // The folder is first asked for its list of largest files and that list is then taken as a
    // general list. If either step is not supported the result is null, which the next line
    // catches.
    const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList =
        Supports<IConcurrentList<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(lCase.Folder));
    ASSERT_TRUE(lList) << lName;
    QStringList lLargest;
    for (const Ref<IHierarchicalObject>& lItem : lList->ToArray())
      lLargest << lItem->GetObjectName();
    // The order is compared as well as the names. "sub" lists "d", which lies one folder further
    // down, before "c.dat".
    EXPECT_EQ(lLargest, lCase.Largest) << lName;
  }
  // Files and live folders keep their own answers.
  EXPECT_FALSE(Supports<ITopSizeList>(fTree.RootFolder()));
  lRoot->Dispose();
}

// A report that ends at a depth lists the same rows of a snapshot scan as of the live scan
// that wrote it, and reads no folder of the last level it lists from the snapshot.
TEST_F(TSnapshot, AReportToADepthReadsNoFolderOfItsLastLevel)
{
  const QString lFile = fTree.Report(QStringLiteral("depth.sqlite"));
  Write(fTree.RootFolder(), lFile);
  // Numbers the reports, so that each export in this test writes to a file of its own.
  int lReports = 0;
  // The report's rows below its column captions (its header names the scan).
  const auto lRows = [&](const Ref<IHierarchicalElement>& pRoot, int pDepth) {
    TExportSettings lSettings = TreeSettings(pRoot);
    // The depth is a limit on the directory level: 1 lists the root's children and 2 adds theirs.
    // Files are requested as collections, not singly.
    lSettings.RecursionLevel =
        TRecursionLevel::Create(Own(vt_DirLevel), pDepth, false, {htFolder, htFileCollection}, nullptr);
    const QString lReport = fTree.Report(QStringLiteral("depth%1.csv").arg(++lReports));
    RunExport(Make<TCSVExport>(lReport), lSettings);
    const QString lText = QString::fromUtf8(ReadBytes(lReport));
    // The text is cut at the line of column captions. What stands above it names the scanned
    // address and would differ between the live scan and the snapshot.
    return lText.mid(lText.indexOf(QStringLiteral("\nName,"))).toStdString();
  };
  struct TCase
  {
    int Depth;
    QStringList Last; // the way to a folder of the last level listed
    // A name from one level below the last. It is searched with its quotes, so "d" does not match
    // the start of "deeper".
    std::string Below;
  };
  const TCase cCases[] = {{1, {QStringLiteral("sub")}, "\"deeper\""},
                          {2, {QStringLiteral("sub"), QStringLiteral("deeper")}, "\"d\""}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Depth);
    // Each case starts from a new scan. Folders read for one depth would otherwise still be loaded
    // when the next depth is checked.
    const Ref<ScanTest::TScanRoot> lRoot = Read(TSQLiteEnumerator::ProtocolPrefix() + lFile);
    ASSERT_TRUE(lRoot);
    // As in a run, the scan tree has shown the root's children before the report.
    ASSERT_TRUE(ChildNamed(lRoot->GetRootFolder(), QStringLiteral("sub")));
    const std::string lRead = lRows(lRoot->GetRootFolder(), lCase.Depth);
    EXPECT_EQ(lRead, lRows(fTree.RootFolder(), lCase.Depth));
    // Makes sure the last level really is in the report, as the following check for a missing name
    // would also pass on an empty one.
    EXPECT_NE(lRead.find("\"" + lCase.Last.last().toStdString() + "\""), std::string::npos) << lRead;
    EXPECT_EQ(lRead.find(lCase.Below), std::string::npos) << lRead;
    // The folders above the last level were read; those of the last level were not.
    Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
    for (const QString& lName : lCase.Last) {
      const Ref<IFolderData> lAbove = Supports<IFolderData>(lFolder);
      // The folder's own list is used here and not an enumeration as in ChildNamed, since the
      // point is to see what the report has loaded without loading more.
      const Ref<IFolderDataList> lChildren = lAbove ? lAbove->GetSubFolders() : nullptr;
      ASSERT_TRUE(lChildren) << lName.toStdString();
      // Cleared before the search, so that a name that is not found leaves null and is caught
      // below instead of going on with the parent.
      lFolder = nullptr;
      for (int i = 0; i < lChildren->GetCount(); ++i)
        if (lChildren->GetItem(i)->GetObjectName() == lName)
          lFolder = Ref<IHierarchicalElement>(lChildren->GetItem(i));
      ASSERT_TRUE(lFolder) << lName.toStdString();
    }
    const Ref<IFolderData> lLast = Supports<IFolderData>(lFolder);
    ASSERT_TRUE(lLast);
    // A missing list and an empty one both count as unread. At depth 1 the folder is "sub", which
    // does have a subfolder in the snapshot, so an entry here would mean that the report had read
    // it.
    EXPECT_FALSE(lLast->GetSubFolders() && lLast->GetSubFolders()->GetCount() > 0);
    lRoot->Dispose();
  }
}

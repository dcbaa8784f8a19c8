// The history document: finished scans of a live root recorded as history points, the
// lists of grouped roots summed, the legacy XML history file migrated once, imports of
// history databases and XML files (and refusals of what is neither), exports through the
// online backup, relocation, and the notice of a read-only location.
#include "core/composition/Qiv.ServiceLocator.h"
#include "history/Korvalin.History.Document.h"
#include "platform/Platform.FileNames.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>

namespace {

QByteArray ReadAll(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

void WriteAll(const QString& pPath, const QByteArray& pContent)
{
  QDir().mkpath(QFileInfo(pPath).path());
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
}

// One statement's output through the sqlite3 tool, trimmed.
QByteArray Sqlite(const QString& pDatabase, const QString& pSQL)
{
  const TProgramRun lRun = RunProgram(QStringLiteral("sqlite3"), {pDatabase, pSQL});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  return lRun.Output.trimmed();
}

const QByteArray cLegacyFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<Scans>
  <Scan path="/srv/data">
    <Date> 45000.5 </Date>
    <Freespace>1000</Freespace>
    <SizeData Size="4096" Allocated="8192" Files="3"/>
  </Scan>
  <Scan path="/srv/data">
    <Date>not a date</Date>
    <Freespace>2000</Freespace>
    <SizeData Size="100" Allocated="x" Files="1"/>
    <ExcludePatterns><Pattern>*.tmp</Pattern></ExcludePatterns>
  </Scan>
  <!-- a comment, and a scan that names no root -->
  <Scan><Date>45001</Date></Scan>
  <Scan path="/srv/other"><Date>45002</Date><SizeData Size="7" Allocated="8" Files="2"/></Scan>
</Scans>
)";

class HistoryDocumentTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    fDatabase = fFolder.filePath(QStringLiteral("history/scanhistory.sqlite"));
    fLegacy = fFolder.filePath(QStringLiteral("legacy/scanhistory.xml"));
    fFiles = std::make_unique<THistoryFilesScope>(fDatabase, fLegacy);
    TDialog::SetHost(fDialogs);
    TQivGlobalContainer::Finalize();
    RegisterHistoryDocument();
    TQivGlobalContainer::RegisterType<IHistorySettings, TRecordedHistorySettings>();
    TQivGlobalContainer::Build();
    fDocument =
        Ref<THistoryDocument>(dynamic_cast<THistoryDocument*>(TQivGlobalContainer::Resolve<IHistoryDocument>().get()));
    ASSERT_TRUE(fDocument);
    TRecordedHistorySettings::Take();
  }
  void TearDown() override
  {
    if (fDocument)
      fDocument->Dispose();
    fDocument = nullptr;
    TQivGlobalContainer::Finalize();
    TDialog::SetHost(nullptr);
    fFiles.reset();
  }
  THistoryDocument& Document() { return *fDocument; }

  // The sizes of the points of pRoot's list, in date order.
  QList<int64_t> Sizes(const Ref<IHierarchicalRoot>& pRoot)
  {
    QList<int64_t> lSizes;
    const int lCount = fDocument->GetHistoryCount(pRoot);
    for (int i = 0; i < lCount; ++i)
      lSizes << fDocument->GetHistoryData(i, pRoot)->GetSizeData()->GetSize();
    return lSizes;
  }

  QTemporaryDir fFolder;
  QString fDatabase;
  QString fLegacy;
  std::unique_ptr<THistoryFilesScope> fFiles;
  Ref<THistoryDialogHost> fDialogs = Make<THistoryDialogHost>();
  Ref<THistoryDocument> fDocument;
};

TEST_F(HistoryDocumentTest, IsOneSingletonOfTheContainer)
{
  EXPECT_EQ(TQivGlobalContainer::Resolve<IHistoryDocument>().get(), fDocument.get());
  EXPECT_TRUE(Supports<IRootObserver>(Ref<IHistoryDocument>(fDocument)));
  EXPECT_EQ(fDocument->GetHistoryCount(nullptr), 0);
}

// Three finished scans of a live folder, reported as the roots list reports them, become
// three points with the sizes and file counts of each scan, dated when they were taken.
TEST_F(HistoryDocumentTest, ThreeScansOfARootGiveThreeHistoryPoints)
{
  const QString lScanned = fFolder.filePath(QStringLiteral("scanned"));
  ASSERT_TRUE(QDir().mkpath(lScanned));
  const Ref<THistoryChangeCounter> lChanges = Make<THistoryChangeCounter>();
  Supports<IHistoryElementIndexObservable>(fDocument)->Subscribe(lChanges);
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lScanned);
  QList<int64_t> lSizes;
  QList<int64_t> lFiles;
  QList<TDateTime> lBefore;
  for (int lScan = 0; lScan < 3; ++lScan) {
    WriteAll(lScanned + QStringLiteral("/file%1").arg(lScan), QByteArray(1000 * (lScan + 1), 'x'));
    lBefore << Now();
    ASSERT_TRUE(lRoot->ScanAndWait());
    lSizes << lRoot->GetRootFolder()->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Size));
    lFiles << lRoot->GetRootFolder()->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Files));
    fDocument->Update(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
    ASSERT_TRUE(lChanges->WaitFor(lScan + 1));
  }
  EXPECT_EQ(lSizes, (QList<int64_t>{1000, 3000, 6000}));
  ASSERT_EQ(fDocument->GetHistoryCount(Ref<IHierarchicalRoot>(lRoot)), 3);
  EXPECT_EQ(Sizes(Ref<IHierarchicalRoot>(lRoot)), lSizes);
  for (int i = 0; i < 3; ++i) {
    const Ref<IHistoryData> lPoint = fDocument->GetHistoryData(i, Ref<IHierarchicalRoot>(lRoot));
    EXPECT_EQ(lPoint->GetSizeData()->GetFiles(), lFiles[i]);
    EXPECT_GE(lPoint->GetDate(), lBefore[i]);
    if (i < 2) {
      EXPECT_LE(lPoint->GetDate(), lBefore[i + 1]);
    }
    EXPECT_GT(lPoint->GetTagIndex(), 0);
  }
  EXPECT_EQ(fDocument->LatestScanFileCount(Ref<IHierarchicalRoot>(lRoot)), 3);
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS WHERE VERSION IS NOT NULL;")), "3");
  EXPECT_TRUE(fDialogs->Errors().isEmpty()) << fDialogs->Errors().join(u'\n').toStdString();

  // A cancelled scan and a root being removed add nothing.
  lRoot->SetState(lRoot->GetState() | rsTerminated);
  fDocument->Update(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
  lRoot->SetState(lRoot->GetState() & ~rsTerminated);
  lRoot->GetRootFolder()->ChangeFolderStatesInterlocked({fsRemoving}, {});
  QString lReason;
  EXPECT_FALSE(fDocument->CanAddToHistory(Ref<IHierarchicalRoot>(lRoot), lReason));
  EXPECT_EQ(lReason, QStringLiteral("Scan was removed by user"));
  fDocument->Update(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "3");
  lRoot->GetRootFolder()->ChangeFolderStatesInterlocked({}, {fsRemoving});

  // Removing the root from the list drops its list.
  EXPECT_EQ(fDocument->GetHistoryCount(nullptr), 1);
  fDocument->Update(Ref<IHierarchicalRoot>(lRoot), tvoRemove);
  EXPECT_EQ(fDocument->GetHistoryCount(nullptr), 0);
  Supports<IHistoryElementIndexObservable>(fDocument)->Unsubscribe(lChanges);
  lRoot->Dispose();
  EXPECT_EQ(fDocument->GetHistoryCount(Ref<IHierarchicalRoot>(lRoot)), -1);
}

// A root in comparison mode: the state it was compared with, a node of that size, dated
// with the comparison's date.
class TComparedRoot : public THistoryTestRoot
{
public:
  TComparedRoot(QString pPath, Ref<IHierarchicalElement> pCompared, TDateTime pDate)
      : THistoryTestRoot(std::move(pPath), rsCompared)
      , fCompared(std::move(pCompared))
      , fDate(pDate)
  {
  }
  TCompareData GetCompareData() override
  {
    TCompareData lData;
    lData.CompareType = sctSnapshot;
    lData.fCompareStartNode = fCompared;
    lData.Date = TQivFileTime::FromLocalDateTime(fDate);
    return lData;
  }

private:
  Ref<IHierarchicalElement> fCompared;
  TDateTime fDate;
};

// A scan that ends in comparison mode adds the state it was compared with at that state's
// date, once: the same comparison again adds nothing.
TEST_F(HistoryDocumentTest, AComparedScanAddsTheComparedStateOnce)
{
  const Ref<TTestItem> lCompared = Make<TTestItem>(htFolder, QStringLiteral("data"));
  lCompared->Set(vt_Size, 777)->Set(vt_Files, 7);
  const Ref<IHierarchicalRoot> lRoot = Make<TComparedRoot>(QStringLiteral("/srv/data"), lCompared, 45000.25);
  const Ref<THistoryChangeCounter> lChanges = Make<THistoryChangeCounter>();
  fDocument->Subscribe(lChanges);
  fDocument->Update(lRoot, tvoFinished);
  ASSERT_TRUE(lChanges->WaitFor(1));
  fDocument->Update(lRoot, tvoFinished);
  ASSERT_TRUE(lChanges->WaitFor(2));
  fDocument->Unsubscribe(lChanges);
  ASSERT_EQ(fDocument->GetHistoryCount(lRoot), 1);
  const Ref<IHistoryData> lPoint = fDocument->GetHistoryData(0, lRoot);
  EXPECT_EQ(lPoint->GetSizeData()->GetSize(), 777);
  EXPECT_EQ(lPoint->GetSizeData()->GetFiles(), 7);
  EXPECT_NEAR(lPoint->GetDate(), 45000.25, 1e-6);
  EXPECT_TRUE(fDocument->ContainsDate(lRoot, 45000.25 + 1.0 / 86400));
  EXPECT_FALSE(fDocument->ContainsDate(lRoot, 45000.25 + 2.0 / 86400));
}

// A root whose scan reported errors on some items (the list a window shows after a scan).
class TRootWithErrors : public THistoryTestRoot, public virtual IScanErrorProvider
{
public:
  explicit TRootWithErrors(QString pPath)
      : THistoryTestRoot(pPath)
      , fFolder(Make<TTestItem>(htFolder, pPath))
  {
    fFolder->Set(vt_Size, 500)->Set(vt_Files, 5);
  }
  Ref<IHierarchicalElement> GetRootFolder() override { return fFolder; }
  Ref<IEnumerable<Ref<IHierarchicalObject>>> GetErrors() override
  {
    const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors =
        TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    for (const Ref<IHierarchicalObject>& lItem : std::as_const(fErrors))
      lErrors->Add(lItem);
    return lErrors;
  }
  // An item below the root folder with pError (and pCode when not 0).
  void AddError(THierarchicalObjectType pType, const QString& pName, int64_t pCode, const QString& pError)
  {
    const Ref<TTestItem> lItem = Make<TTestItem>(pType, pName, fFolder);
    if (pCode != 0)
      lItem->Set(vt_ErrorCode, pCode);
    if (!pError.isEmpty())
      lItem->SetText(vt_Error, pError);
    fErrors.append(lItem);
  }
  void ClearErrors() { fErrors.clear(); }

private:
  const Ref<TTestItem> fFolder;
  QList<Ref<IHierarchicalObject>> fErrors;
};

// A finished scan that could not read some folders is recorded as such: its point names
// them with their errors and says "incomplete"; a damaged source counts, an unreadable
// file does not (its folder was read). The next scan, read in full, is a complete point,
// and the state a scan was compared with takes none of the live tree's errors.
TEST_F(HistoryDocumentTest, AScanThatLeftFoldersUnreadIsRecordedIncomplete)
{
  const QString lPath = QStringLiteral("/srv/data");
  const Ref<TRootWithErrors> lRoot = Make<TRootWithErrors>(lPath);
  lRoot->AddError(htFolder, QStringLiteral("closed"), 13, QStringLiteral("Permission denied"));
  lRoot->AddError(htFile, QStringLiteral("locked.txt"), 13, QStringLiteral("Permission denied"));
  lRoot->AddError(htFolder, QStringLiteral("gone"), 2250, QString());
  lRoot->AddError(htFileCollection, QStringLiteral("[Files]"), 1392, QStringLiteral("The file table is damaged"));
  const Ref<THistoryChangeCounter> lChanges = Make<THistoryChangeCounter>();
  fDocument->Subscribe(lChanges);
  fDocument->Update(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
  ASSERT_TRUE(lChanges->WaitFor(1));
  lRoot->ClearErrors();
  fDocument->Update(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
  ASSERT_TRUE(lChanges->WaitFor(2));
  fDocument->Unsubscribe(lChanges);
  lRoot->AddError(htFolder, QStringLiteral("closed"), 13, QStringLiteral("Permission denied"));
  const Ref<TTestItem> lCompared = Make<TTestItem>(htFolder, lPath);
  lCompared->Set(vt_Size, 400);
  fDocument->AddToHistory(Ref<IHierarchicalRoot>(lRoot), lCompared, 44000);

  ASSERT_EQ(fDocument->GetHistoryCount(Ref<IHierarchicalRoot>(lRoot)), 3);
  EXPECT_FALSE(fDocument->GetHistoryData(0, Ref<IHierarchicalRoot>(lRoot))->IsIncomplete()); // the compared state
  const Ref<IHistoryData> lIncomplete = fDocument->GetHistoryData(1, Ref<IHierarchicalRoot>(lRoot));
  EXPECT_EQ(lIncomplete->GetSizeData()->GetSize(), 500);
  EXPECT_EQ(
      lIncomplete->GetUnreadFolders(),
      (THistoryUnreadFolders{{lPath + QStringLiteral("/closed"), 13, QStringLiteral("Permission denied")},
                             {lPath + QStringLiteral("/gone"), 2250, QString()},
                             {lPath + QStringLiteral("/[Files]"), 1392, QStringLiteral("The file table is damaged")}}));
  EXPECT_TRUE(lIncomplete->GetDisplayText().contains(QStringLiteral("incomplete (3 Errors)")));
  EXPECT_FALSE(fDocument->GetHistoryData(2, Ref<IHierarchicalRoot>(lRoot))->IsIncomplete());
  EXPECT_FALSE(fDocument->GetLatestHistoryData(Ref<IHierarchicalRoot>(lRoot))->IsIncomplete());
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT s.SIZE, u.PATH FROM UNREAD_FOLDERS u JOIN SCANS s ON s.ID = "
                                             "u.SCAN_ID ORDER BY u.rowid;")),
            "500|/srv/data/closed\n500|/srv/data/gone\n500|/srv/data/[Files]");
  EXPECT_TRUE(fDialogs->Errors().isEmpty()) << fDialogs->Errors().join(u'\n').toStdString();
}

// The aggregate root of grouped scans sums the curves of its members by date.
TEST_F(HistoryDocumentTest, GroupedRootsMergeTheirMembersHistories)
{
  const Ref<IHierarchicalRoot> lA = Make<THistoryTestRoot>(QStringLiteral("/srv/a"));
  const Ref<IHierarchicalRoot> lB = Make<THistoryTestRoot>(QStringLiteral("/srv/b"));
  const Ref<IHierarchicalRoot> lAll =
      Make<THistoryTestRoot>(QStringLiteral("ALL SCANS"), rsVirtual, QList<Ref<IHierarchicalRoot>>{lA, lB});
  for (const auto& [lRoot, lDate, lSize] :
       {std::tuple{lA, 3.0, 3}, std::tuple{lA, 10.0, 10}, std::tuple{lB, 5.0, 5}, std::tuple{lB, 6.0, 6}})
    fDocument->AddToHistory(lRoot, HistoryEntry(0, lSize)->GetSizeData(), 45000 + lDate);
  EXPECT_EQ(Sizes(lA), (QList<int64_t>{3, 10}));
  EXPECT_EQ(Sizes(lB), (QList<int64_t>{5, 6}));
  EXPECT_EQ(Sizes(lAll), (QList<int64_t>{8, 15, 16}));
  EXPECT_EQ(fDocument->GetHistoryData(0, lAll)->GetDate(), 45005);
  EXPECT_EQ(fDocument->GetHistoryData(2, lAll)->GetDate(), 45010);
  // Recording the aggregate root itself writes nothing.
  fDocument->Update(lAll, tvoFinished);
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "4");

  // Deleting a point and everything before a date.
  fDocument->DeleteHistoryPoint(0, lA);
  EXPECT_EQ(Sizes(lA), (QList<int64_t>{10}));
  fDocument->DeleteHistoryBefore(45006.5, lB);
  EXPECT_EQ(Sizes(lB), QList<int64_t>{});
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM ROOTS;")), "1");
}

// Roots of the same path with and without a filter keep separate lists.
TEST_F(HistoryDocumentTest, FilteredAndUnfilteredRootsOfOnePathHaveTheirOwnLists)
{
  const Ref<IHierarchicalRoot> lPlain = Make<THistoryTestRoot>(QStringLiteral("/srv/data"));
  const Ref<IHierarchicalRoot> lSamePath = Make<THistoryTestRoot>(QStringLiteral("/srv/data/"));
  const Ref<IHierarchicalRoot> lOtherCase = Make<THistoryTestRoot>(QStringLiteral("/SRV/data"));
  const Ref<IHierarchicalRoot> lFiltered =
      Make<THistoryFilteredRoot>(QStringLiteral("/srv/data"), QStringLiteral("(-)*.tmp"), 4);
  fDocument->AddToHistory(lPlain, HistoryEntry(0, 1)->GetSizeData(), 45000);
  fDocument->AddToHistory(lFiltered, HistoryEntry(0, 2)->GetSizeData(), 45001);
  EXPECT_EQ(Sizes(lPlain), QList<int64_t>{1});
  EXPECT_EQ(Sizes(lFiltered), QList<int64_t>{2});
  bool lCreated = false;
  EXPECT_EQ(fDocument->GetRootHistoryList(lSamePath, lCreated).get(),
            fDocument->GetRootHistoryList(lPlain, lCreated).get());
  EXPECT_FALSE(lCreated);
  EXPECT_NE(fDocument->GetRootHistoryList(lOtherCase, lCreated).get(),
            fDocument->GetRootHistoryList(lPlain, lCreated).get());
  EXPECT_EQ(fDocument->GetHistoryCount(nullptr), 3);
}

// With no database yet and a legacy XML history file beside, the first use makes the
// database beside the legacy file, fills it with the legacy scans, moves the setting
// there, leaves the legacy file as it was, and never migrates again.
TEST_F(HistoryDocumentTest, TheLegacyXMLHistoryMigratesOnce)
{
  WriteAll(fLegacy, cLegacyFile);
  const QString lMigrated = fFolder.filePath(QStringLiteral("legacy/scanhistory.sqlite"));
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(QStringLiteral("/srv/data"));
  EXPECT_EQ(Document().SQLiteHistoryDatabase(), lMigrated);
  EXPECT_FALSE(QFileInfo::exists(fDatabase));
  EXPECT_EQ(TRecordedHistorySettings::Take(),
            (QStringList{QStringLiteral("not shared"), QStringLiteral("database ") + lMigrated}));
  EXPECT_EQ(Sqlite(lMigrated, QStringLiteral("SELECT p.PATH, s.DATE, s.SIZE, s.ALLOCATED, s.FILES, s.FREE_SPACE, "
                                             "s.VERSION IS NULL, s.EXCLUDED_OBJECTS IS NULL, s.PATTERN_ID IS NULL "
                                             "FROM SCANS s JOIN ROOTS p ON p.ID = s.ROOT_ID ORDER BY s.ID;")),
            "/srv/data|45000.5|4096|8192|3|1000|1|1|1\n"
            "/srv/data|0.0|100|0|1|2000|1|1|0\n"
            "/srv/other|45002.0|7|8|2|0|1|1|1");
  EXPECT_EQ(ReadAll(fLegacy), cLegacyFile);

  // The document keeps the new place although the settings have not caught up yet.
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 5)->GetSizeData(), 45003);
  EXPECT_EQ(Sqlite(lMigrated, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "4");
  EXPECT_EQ(Sizes(lRoot), (QList<int64_t>{4096, 5}));
  EXPECT_TRUE(TRecordedHistorySettings::Take().isEmpty());

  // A later run reads the moved setting and migrates nothing.
  fDocument->Dispose();
  fDocument = nullptr;
  THistoryFilesScope lMoved(lMigrated, fLegacy);
  const Ref<THistoryDocument> lLater = Make<THistoryDocument>();
  lLater->AddToHistory(lRoot, HistoryEntry(0, 6)->GetSizeData(), 45004);
  EXPECT_EQ(Sqlite(lMigrated, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "5");
  EXPECT_TRUE(TRecordedHistorySettings::Take().isEmpty());
  lLater->Dispose();
  EXPECT_TRUE(fDialogs->Errors().isEmpty()) << fDialogs->Errors().join(u'\n').toStdString();
}

// Without a legacy file the first use creates the database and its folders; a setting
// without a folder shows the error and records nothing.
TEST_F(HistoryDocumentTest, AMissingDatabaseIsCreatedAndABareFileNameIsRefused)
{
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(QStringLiteral("/srv/data"));
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 1)->GetSizeData(), 45000);
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "1");
  THistoryFilesScope lBare(QStringLiteral("scanhistory.sqlite"), QString());
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 2)->GetSizeData(), 45001);
  EXPECT_EQ(fDialogs->Errors(), QStringList{QStringLiteral("The scan result could not be added to the history: The "
                                                           "path seems to be emptyscanhistory.sqlite")});
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("scanhistory.sqlite")));
}

TEST_F(HistoryDocumentTest, ImportsHistoryDatabasesAndXMLFilesOfAnyLetterCase)
{
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(QStringLiteral("/srv/data"));
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 1)->GetSizeData(), 44000);
  // Another history database: its scans come in each time it is imported.
  const QString lOther = fFolder.filePath(QStringLiteral("other.SQLite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lOther);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(lOther, QStringLiteral("/srv/data"),
                                                     HistoryEntry(44001, 2, 0, 0, 0, QStringLiteral("(-)*.o")),
                                                     QStringLiteral("9.1"), 3);
  THistoryDatabaseReaderWriter::WriteRootHistoryData(lOther, QStringLiteral("/srv/data"), HistoryEntry(44002, 3), {},
                                                     0);
  const Ref<THistoryChangeCounter> lChanges = Make<THistoryChangeCounter>();
  Supports<IHistoryElementIndexObservable>(fDocument)->Subscribe(lChanges);
  EXPECT_EQ(fDocument->GetHistoryCount(lRoot), 1);
  QString lError;
  EXPECT_TRUE(fDocument->ImportFromFile(lOther, lError)) << lError.toStdString();
  EXPECT_EQ(Sizes(lRoot), (QList<int64_t>{1, 3}));
  EXPECT_TRUE(fDocument->ImportFromFile(lOther, lError));
  EXPECT_EQ(Sizes(lRoot), (QList<int64_t>{1, 3, 3}));
  EXPECT_EQ(lChanges->Count(), 2);
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT VERSION, EXCLUDED_OBJECTS, PATTERN FROM SCANS JOIN PATTERNS ON "
                                             "PATTERNS.ID = PATTERN_ID;")),
            "9.1|3|(-)*.o\n9.1|3|(-)*.o");
  // An XML history file named in upper case is one.
  const QString lXML = fFolder.filePath(QStringLiteral("old.XML"));
  WriteAll(lXML, cLegacyFile);
  EXPECT_TRUE(fDocument->ImportFromFile(lXML, lError)) << lError.toStdString();
  EXPECT_EQ(Sizes(lRoot), (QList<int64_t>{1, 3, 3, 4096}));
  // A "scans" document without scans imports nothing and fails nothing.
  WriteAll(lXML, "<scans/>");
  EXPECT_TRUE(fDocument->ImportFromFile(lXML, lError));
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "8");
  Supports<IHistoryElementIndexObservable>(fDocument)->Unsubscribe(lChanges);
}

// What is no history file is refused with its reason, and nothing is imported.
TEST_F(HistoryDocumentTest, FilesThatHoldNoHistoryAreRefusedWithTheirReason)
{
  const QString lSnapshotLike = fFolder.filePath(QStringLiteral("foreign.sqlite"));
  {
    TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lSnapshotLike, true, true);
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("CREATE TABLE FOLDERS (FO_ID INTEGER)"), *lConnection);
  }
  const QString lText = fFolder.filePath(QStringLiteral("text.sqlite"));
  WriteAll(lText, "not a database at all");
  const QString lNotHistory = fFolder.filePath(QStringLiteral("settings.xml"));
  WriteAll(lNotHistory, "<GlobalOptions/>");
  const QString lBroken = fFolder.filePath(QStringLiteral("broken.xml"));
  WriteAll(lBroken, "<SCANS><Scan");
  const QString lOtherKind = fFolder.filePath(QStringLiteral("history.csv"));
  WriteAll(lOtherKind, "a;b");
  struct TCase
  {
    QString File;
    QString Error;
  };
  const QString lNoDatabase = QStringLiteral("The file is no history database: it does not contain history data.");
  const QString lNoXML = QStringLiteral("The XML document does not contain history data.");
  const TCase lCases[] = {
      {lSnapshotLike, lNoDatabase},
      {lText, lNoDatabase},
      {fFolder.filePath(QStringLiteral("missing.sqlite")), lNoDatabase},
      {fFolder.path() + QStringLiteral("/"), QStringLiteral("Only XML history files (.xml) and history databases "
                                                            "(.sqlite) can be imported.")},
      {lNotHistory, lNoXML},
      {lBroken, lNoXML},
      {fFolder.filePath(QStringLiteral("missing.xml")), lNoXML},
      {lOtherKind, QStringLiteral("Only XML history files (.xml) and history databases (.sqlite) can be imported.")},
  };
  for (const TCase& lCase : lCases) {
    QString lError;
    EXPECT_FALSE(fDocument->ImportFromFile(lCase.File, lError)) << lCase.File.toStdString();
    EXPECT_EQ(lError, lCase.Error) << lCase.File.toStdString();
  }
  // The history database itself is not imported into itself.
  fDocument->AddToHistory(Make<THistoryTestRoot>(QStringLiteral("/srv/data")), HistoryEntry(0, 1)->GetSizeData(),
                          45000);
  QString lError;
  EXPECT_FALSE(fDocument->ImportFromFile(fDatabase, lError));
  EXPECT_EQ(lError, QStringLiteral("The file is the history database itself."));
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "1");
  QFile::remove(fDatabase);
  THistoryDocument::ImportHistoryFile(fDocument, lOtherKind);
  EXPECT_EQ(fDialogs->Errors(), QStringList{QStringLiteral("History file could not be imported.\r\n\r\nOnly XML "
                                                           "history files (.xml) and history databases (.sqlite) can "
                                                           "be imported.")});
  EXPECT_FALSE(QFileInfo::exists(fDatabase));
}

// Exports are the online backup of the database; a relocation also moves the setting
// (also with no database to copy), and the next recording goes to the new place.
TEST_F(HistoryDocumentTest, ExportsCopyTheDatabaseAndRelocationMovesTheHistory)
{
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(QStringLiteral("/srv/data"));
  const QString lExport = fFolder.filePath(QStringLiteral("export/copy.sqlite"));
  QString lError;
  EXPECT_TRUE(fDocument->ExportToFile(lExport, false, lError));
  EXPECT_FALSE(QFileInfo::exists(lExport));
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 1)->GetSizeData(), 45000);
  EXPECT_TRUE(fDocument->ExportToFile(lExport, false, lError)) << lError.toStdString();
  EXPECT_EQ(Sqlite(lExport, QStringLiteral("PRAGMA integrity_check;")), "ok");
  EXPECT_EQ(Sqlite(lExport, QStringLiteral("SELECT SIZE FROM SCANS;")), "1");
  EXPECT_TRUE(TRecordedHistorySettings::Take().isEmpty());
  // The database cannot be exported onto itself.
  EXPECT_FALSE(fDocument->ExportToFile(fDatabase, true, lError));
  EXPECT_FALSE(lError.isEmpty());
  EXPECT_TRUE(TRecordedHistorySettings::Take().isEmpty());

  const QString lMoved = fFolder.filePath(QStringLiteral("moved/history.sqlite"));
  THistoryDocument::ExportHistoryFile(fDocument, lMoved, true);
  EXPECT_EQ(TRecordedHistorySettings::Take(), QStringList{QStringLiteral("database ") + lMoved});
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 2)->GetSizeData(), 45001);
  EXPECT_EQ(Sqlite(lMoved, QStringLiteral("SELECT SIZE FROM SCANS ORDER BY ID;")), "1\n2");
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "1");
  EXPECT_EQ(Sizes(lRoot), (QList<int64_t>{1, 2}));

  // Relocating without a database moves the setting; the next scan creates it there.
  QFile::remove(lMoved);
  const QString lElsewhere = fFolder.filePath(QStringLiteral("elsewhere/history.sqlite"));
  EXPECT_TRUE(fDocument->ExportToFile(lElsewhere, true, lError));
  EXPECT_FALSE(QFileInfo::exists(lElsewhere));
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 3)->GetSizeData(), 45002);
  EXPECT_EQ(Sqlite(lElsewhere, QStringLiteral("SELECT SIZE FROM SCANS;")), "3");
  EXPECT_TRUE(fDialogs->Errors().isEmpty()) << fDialogs->Errors().join(u'\n').toStdString();
}

// Recording into a location its user may not write gives the missing-access-rights notice
// and nothing else, and records nothing.
TEST_F(HistoryDocumentTest, AReadOnlyDatabaseLocationGivesTheAccessRightsNotice)
{
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(QStringLiteral("/srv/data"));
  fDocument->AddToHistory(lRoot, HistoryEntry(0, 1)->GetSizeData(), 45000);
  const QString lFolder = QFileInfo(fDatabase).path();
  for (const QString& lPath : {fFolder.path(), lFolder})
    ASSERT_EQ(::chmod(EncodeFileName(lPath).constData(), 0755), 0);
  ASSERT_EQ(::chmod(EncodeFileName(fDatabase).constData(), 0644), 0);
  const QString lDatabase = fDatabase;
  const auto lRecord = [lDatabase, lRoot] {
    const Ref<THistoryDialogHost> lDialogs = Make<THistoryDialogHost>();
    TDialog::SetHost(lDialogs);
    const Ref<THistoryDocument> lDocument = Make<THistoryDocument>();
    for (int i = 0; i < 2; ++i)
      lDocument->AddToHistory(lRoot, HistoryEntry(0, 2)->GetSizeData(), 45001);
    lDocument->Dispose();
    const QString lNotice = QStringLiteral(
        "Please note, that the history can not be saved, because of missing access rights on the history file "
        "location. You can change the location under \"History\" > \"Manage history data\" > \"Change storage "
        "location\".");
    if (!lDialogs->Errors().isEmpty())
      return 2;
    return lDialogs->Notices() == QStringList{lNotice, lNotice} ? 0 : 3;
  };
  if (IsRunningAsRoot())
    EXPECT_EQ(RunUnprivileged(lRecord), 0);
  else
    EXPECT_EQ(RunInChild([&] {
                ::chmod(EncodeFileName(lDatabase).constData(), 0444);
                return lRecord();
              }),
              0);
  ::chmod(EncodeFileName(fDatabase).constData(), 0644);
  EXPECT_EQ(Sqlite(fDatabase, QStringLiteral("SELECT COUNT(*) FROM SCANS;")), "1");
}

} // namespace

// Text, CSV and fixed-width reports whose file rows are made on the exporter's row pool
// ahead of the writer: the same bytes as one thread writes them, for several orders and
// filters; a cancelled report holds the first rows of the full one; the progress moves
// as the rows are written; the files read for a report are let go again; two such reports
// of one tree at once agree.
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace ExportTest;

// Holds the export's bound on rows prepared ahead of the writer at pRows while it lives
// (a friend of TBaseExport).
class TBaseExportTestSeam
{
public:
  explicit TBaseExportTestSeam(int64_t pRows) { TBaseExport::SetPreparedRowsLimit(pRows); }
  ~TBaseExportTestSeam() { TBaseExport::SetPreparedRowsLimit(0); }
  TBaseExportTestSeam(const TBaseExportTestSeam&) = delete;
  TBaseExportTestSeam& operator=(const TBaseExportTestSeam&) = delete;
};

namespace {

enum class TKind { Csv, Tabs, Fixed };

Ref<TFileStreamExport> MakeExporter(TKind pKind, const QString& pFile)
{
  Ref<TFileStreamExport> lExporter;
  switch (pKind) {
  case TKind::Csv: lExporter = Make<TCSVExport>(pFile); break;
  case TKind::Tabs: lExporter = Make<TTextExport>(pFile); break;
  case TKind::Fixed: lExporter = Make<TFormattedTextExport>(pFile); break;
  }
  lExporter->SetAppendToFile(false);
  return lExporter;
}

// Cancels the run once it has stepped pSteps times.
class TCancelAfterSteps : public TDummyProgressControl
{
public:
  explicit TCancelAfterSteps(int64_t pSteps)
      : fSteps(pSteps)
  {
  }
  void StepIt(int32_t pDelta, const QString& pText1, const QString& pText2) override
  {
    TDummyProgressControl::StepIt(pDelta, pText1, pText2);
    if (Position() >= fSteps)
      Cancel();
  }

private:
  const int64_t fSteps;
};

// Records each step of the progress.
class TStepRecorder : public TDummyProgressControl
{
public:
  void StepIt(int32_t pDelta, const QString& pText1, const QString& pText2) override
  {
    TDummyProgressControl::StepIt(pDelta, pText1, pText2);
    Steps.push_back(pDelta);
  }
  std::vector<int32_t> Steps;
};

// The folders directly in pFolder.
Ref<IHierarchicalElementEnumerator> SubFolders(const Ref<IHierarchicalElement>& pFolder)
{
  return pFolder
      ->GetEnumeratorFiltered(
          TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder}, nullptr))
      ->GetValue();
}

// Every folder below pFolder, pFolder included.
void ForEachFolder(const Ref<IHierarchicalElement>& pFolder,
                   const std::function<void(const Ref<IHierarchicalElement>&)>& pDo)
{
  pDo(pFolder);
  const Ref<IHierarchicalElementEnumerator> lChildren = SubFolders(pFolder);
  while (lChildren && lChildren->MoveNext())
    ForEachFolder(lChildren->GetCurrent(), pDo);
}

class TRowPoolExport : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    RegisterDataModelUnloader();
    TQivGlobalContainer::Build();
    sBuilt = new ScanTest::TTree({QStringLiteral("--hostile"), QStringLiteral("--files"), QStringLiteral("500"),
                                  QStringLiteral("--dirs"), QStringLiteral("60"), QStringLiteral("--seed"),
                                  QStringLiteral("11")});
    if (sBuilt->Valid())
      sTree = new TScannedTree(sBuilt->Path());
  }
  static void TearDownTestSuite()
  {
    delete sTree;
    sTree = nullptr;
    delete sBuilt;
    sBuilt = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sBuilt->Outcome());
    if (!sTree->Valid())
      FAIL() << "the generated tree could not be scanned";
    for (TMediaType lMedia : {cmCSV, cmText}) {
      fSettings.Medium(lMedia).SetUseDetailsViewColumns(false);
      fSettings.Medium(lMedia).SetHeaderSettings(THeaderSettings{ColumnHeaders});
      fSettings.Medium(lMedia).SetAppendtoFiles(false);
    }
    fSettings.Medium(cmCSV).SetListSeparator(QStringLiteral(","));
    fColumns = CustomColumns();
    fColumns->AddColumn(Own(vt_FullPath), TMediaTypes());
    for (TMediaType lMedia : {cmText, cmCSV})
      fColumns->GetColumn(Own(vt_FullPath))->GetMedia()->GetItem(lMedia)->SetVisible(true);
    fColumns->GetColumn(Own(vt_FullPath))->GetMedia()->GetItem(cmText)->SetWidth(40);
    fColumns->InvalidateVisibleOrder();
  }

  // The report of pKind written with at most pThreads threads, sorted by pSortBy.
  QByteArray Report(TKind pKind, int pThreads, TViewType pSortBy, const TRecursionLevel& pLevel,
                    const Ref<IQivProgressControl>& pProgress = nullptr)
  {
    fSettings.Publish(fColumns, [&](TModelSettings& pSettings) {
      pSettings.MaximumThreads = pThreads;
      pSettings.SortBy = Own(pSortBy);
      pSettings.PrefetchFiles = fPrefetch;
    });
    const QString lFile = sBuilt->Scratch() + QStringLiteral("/report-%1").arg(++fReports);
    TExportSettings lSettings = TreeSettings(sTree->RootFolder());
    lSettings.RecursionLevel = pLevel;
    if (pProgress)
      lSettings.Progress = pProgress;
    RunExport(MakeExporter(pKind, lFile), lSettings);
    const QByteArray lBytes = ReadBytes(lFile);
    QFile::remove(lFile);
    return lBytes;
  }

  // The name of the largest item at the top of the tree: every report lists it.
  static QByteArray LargestTopItem()
  {
    const Ref<IHierarchicalElementEnumerator> lChildren =
        sTree->RootFolder()->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
    QString lName;
    int64_t lSize = -1;
    while (lChildren && lChildren->MoveNext())
      if (lChildren->GetCurrent()->GetPlainValue(Own(vt_Size)) > lSize) {
        lSize = lChildren->GetCurrent()->GetPlainValue(Own(vt_Size));
        lName = lChildren->GetCurrent()->GetObjectName();
      }
    return lName.toUtf8();
  }

  static ScanTest::TTree* sBuilt;
  static TScannedTree* sTree;
  TPublishedExportSettings fSettings;
  Ref<IViewTypeColumns> fColumns;
  bool fPrefetch = false;
  int fReports = 0;
};

ScanTest::TTree* TRowPoolExport::sBuilt = nullptr;
TScannedTree* TRowPoolExport::sTree = nullptr;

TRecursionLevel Level(double pDepth, THierarchicalObjectTypes pTypes, int64_t pSmallerThan)
{
  TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_DirLevel), pDepth, false, pTypes, nullptr);
  if (pSmallerThan > 0) {
    lLevel.FilterSmallerThan = pSmallerThan;
    lLevel.FilterSmallerThanMetaData = Own(vt_Size);
  }
  return lLevel;
}

TEST_F(TRowPoolExport, RowsMadeOnThePoolAreTheRowsOneThreadWrites)
{
  const struct
  {
    TViewType SortBy;
    TRecursionLevel Level;
    const char* What;
  } cCases[] = {
      {vt_Name, FoldersAndFiles(), "by name, everything"},
      {vt_Size, FoldersAndFiles(), "by size, everything"},
      {vt_Files, Level(2, {htFolder, htFile}, 0), "by file count, two levels"},
      {vt_Allocated, Level(2147483647.0, {htFolder, htFile}, 4096), "by allocation, small items left out"},
      {vt_Extension, FoldersAndFiles(), "by extension (compared by the view model)"},
      {vt_Size, Level(2147483647.0, {htFolder, htFile, htFileCollection}, 0), "files nodes"},
  };
  const QByteArray lTop = LargestTopItem();
  ASSERT_FALSE(lTop.isEmpty());
  for (const auto& lCase : cCases)
    for (TKind lKind : {TKind::Csv, TKind::Tabs, TKind::Fixed}) {
      SCOPED_TRACE(testing::Message() << lCase.What << ", kind " << int(lKind));
      const QByteArray lSerial = Report(lKind, 1, lCase.SortBy, lCase.Level);
      ASSERT_TRUE(lSerial.contains(lTop));
      EXPECT_EQ(Report(lKind, 4, lCase.SortBy, lCase.Level), lSerial);
    }
}

TEST_F(TRowPoolExport, CancelledReportHoldsTheFirstRowsOfTheFullOne)
{
  const QByteArray lFull = Report(TKind::Csv, 1, vt_Size, FoldersAndFiles());
  const QByteArray lCancelled =
      Report(TKind::Csv, 4, vt_Size, FoldersAndFiles(), Ref<IQivProgressControl>(Make<TCancelAfterSteps>(40)));
  ASSERT_FALSE(lCancelled.isEmpty());
  EXPECT_LT(lCancelled.size(), lFull.size());
  EXPECT_TRUE(lFull.startsWith(lCancelled));
  EXPECT_TRUE(lCancelled.endsWith("\r\n"));
}

TEST_F(TRowPoolExport, ProgressMovesAsTheRowsAreWrittenNotInAJumpAtTheEnd)
{
  // Each row counts one step as the walk passes it; a row that went uncounted would be
  // made up for in one step at the end of the list.
  const Ref<TStepRecorder> lSerial = Make<TStepRecorder>();
  const Ref<TStepRecorder> lPooled = Make<TStepRecorder>();
  const QByteArray lFull = Report(TKind::Csv, 1, vt_Size, FoldersAndFiles(), Ref<IQivProgressControl>(lSerial));
  EXPECT_EQ(Report(TKind::Csv, 4, vt_Size, FoldersAndFiles(), Ref<IQivProgressControl>(lPooled)), lFull);
  ASSERT_FALSE(lPooled->Steps.empty());
  EXPECT_EQ(lPooled->Position(), lSerial->Position());
  // The files directly in one folder: its files less those of its sub-folders.
  int64_t lMostFiles = 0;
  ForEachFolder(sTree->RootFolder(), [&](const Ref<IHierarchicalElement>& pFolder) {
    int64_t lOwn = pFolder->GetPlainValue(Own(vt_Files));
    const Ref<IHierarchicalElementEnumerator> lSubFolders = SubFolders(pFolder);
    while (lSubFolders && lSubFolders->MoveNext())
      lOwn -= lSubFolders->GetCurrent()->GetPlainValue(Own(vt_Files));
    lMostFiles = std::max(lMostFiles, lOwn);
  });
  ASSERT_GT(lMostFiles, 0);
  for (const std::vector<int32_t>* lSteps : {&lSerial->Steps, &lPooled->Steps})
    EXPECT_LE(*std::max_element(lSteps->begin(), lSteps->end()), lMostFiles);
}

TEST_F(TRowPoolExport, FilesReadForTheReportAreLetGoAgain)
{
  // Also with the background prefetch asked for and a column it computes ahead (the
  // owner): the row pool computes the cells itself, and the files go as the rows are
  // written.
  const struct
  {
    bool Prefetch;
    bool OwnerColumn;
    const char* What;
  } cCases[] = {
      {false, false, "no prefetch"},
      {true, true, "prefetch asked for, owner column"},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    fPrefetch = lCase.Prefetch;
    if (lCase.OwnerColumn) {
      fColumns->AddColumn(Own(vt_Owner), TMediaTypes());
      fColumns->GetColumn(Own(vt_Owner))->GetMedia()->GetItem(cmText)->SetVisible(true);
      fColumns->GetColumn(Own(vt_Owner))->GetMedia()->GetItem(cmText)->SetWidth(12);
      fColumns->InvalidateVisibleOrder();
    }
    // Files some reader loaded before stay; the report lets go of those it read itself.
    QSet<IHierarchicalElement*> lHeldBefore;
    ForEachFolder(sTree->RootFolder(), [&](const Ref<IHierarchicalElement>& pFolder) {
      if (LoadedFiles(pFolder) > 0)
        lHeldBefore.insert(pFolder.get());
    });
    const QByteArray lFirst = Report(TKind::Fixed, 4, vt_Size, FoldersAndFiles());
    bool lSomeRead = false;
    ForEachFolder(sTree->RootFolder(), [&](const Ref<IHierarchicalElement>& pFolder) {
      if (lHeldBefore.contains(pFolder.get()))
        return;
      lSomeRead = lSomeRead || pFolder->GetPlainValue(Own(vt_Files)) > 0;
      EXPECT_EQ(LoadedFiles(pFolder), 0) << pFolder->GetFormattedString(Own(vt_FullPath)).toStdString();
    });
    EXPECT_TRUE(lSomeRead);
    EXPECT_EQ(Report(TKind::Fixed, 4, vt_Size, FoldersAndFiles()), lFirst);
    EXPECT_EQ(Report(TKind::Fixed, 1, vt_Size, FoldersAndFiles()), lFirst);
  }
}

TEST_F(TRowPoolExport, AWindowHeldToFewRowsGivesTheSameReportAndLetsTheFilesGo)
{
  // The row bound stops the read-ahead while the prepared folders wait for the writer: the
  // writer then takes them, and the read-ahead goes on.
  const QByteArray lSerial = Report(TKind::Csv, 1, vt_Size, FoldersAndFiles());
  const TBaseExportTestSeam lLimit(1);
  QSet<IHierarchicalElement*> lHeldBefore;
  ForEachFolder(sTree->RootFolder(), [&](const Ref<IHierarchicalElement>& pFolder) {
    if (LoadedFiles(pFolder) > 0)
      lHeldBefore.insert(pFolder.get());
  });
  for (TKind lKind : {TKind::Csv, TKind::Fixed}) {
    SCOPED_TRACE(int(lKind));
    const QByteArray lSerialOfKind = lKind == TKind::Csv ? lSerial : Report(lKind, 1, vt_Size, FoldersAndFiles());
    EXPECT_EQ(Report(lKind, 4, vt_Size, FoldersAndFiles()), lSerialOfKind);
  }
  ForEachFolder(sTree->RootFolder(), [&](const Ref<IHierarchicalElement>& pFolder) {
    if (lHeldBefore.contains(pFolder.get()))
      return;
    EXPECT_EQ(LoadedFiles(pFolder), 0) << pFolder->GetFormattedString(Own(vt_FullPath)).toStdString();
  });
}

TEST_F(TRowPoolExport, TwoReportsOfOneTreeAtOnceAgree)
{
  const QByteArray lExpected = Report(TKind::Csv, 1, vt_Name, FoldersAndFiles());
  fSettings.Publish(fColumns, [](TModelSettings& pSettings) { pSettings.MaximumThreads = 4; });
  const Ref<TFileStreamExport> lFirst = MakeExporter(TKind::Csv, sBuilt->Scratch() + QStringLiteral("/first.csv"));
  const Ref<TFileStreamExport> lSecond = MakeExporter(TKind::Csv, sBuilt->Scratch() + QStringLiteral("/second.csv"));
  lFirst->TakeSettings();
  lSecond->TakeSettings();
  const TExportSettings lSettings = TreeSettings(sTree->RootFolder());
  const TExportSettings lOther = TreeSettings(sTree->RootFolder());
  std::thread lA([&] { RunExport(lFirst, lSettings); });
  std::thread lB([&] { RunExport(lSecond, lOther); });
  lA.join();
  lB.join();
  EXPECT_EQ(ReadBytes(lFirst->FilePath()), lExpected);
  EXPECT_EQ(ReadBytes(lSecond->FilePath()), lExpected);
  QFile::remove(lFirst->FilePath());
  QFile::remove(lSecond->FilePath());
}

} // namespace

// The console report of a run without a window and without actions: the text report of
// the finished root's tree, written through the directory tree presenter of the window to
// standard output, with units and without.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/support/CapturedConsole.h"

#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ExportTest;

namespace {

// Every view is on screen.
class TAllVisible : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return true; }
  void ActivateViewState(const TPresenterID&) override {}
};

// Name (wide enough for every name), Size and Files in text reports.
Ref<IViewTypeColumns> ReportColumns()
{
  const Ref<IViewTypeColumns> lColumns = CustomColumns();
  lColumns->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmText)->SetWidth(60);
  lColumns->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmText)->SetWidth(20);
  return lColumns;
}

struct TReportCase
{
  const char* Name;
  bool Units;
};

class PostScanConsoleReport : public ::testing::TestWithParam<TReportCase>
{
protected:
  void SetUp() override
  {
    fBuilt = std::make_unique<ScanTest::TTree>(
        QStringList{QStringLiteral("--files"), QStringLiteral("40"), QStringLiteral("--dirs"), QStringLiteral("6"),
                    QStringLiteral("--depth"), QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("11")});
    ASSERT_FIXTURE(fBuilt->Outcome());
    TQivGlobalContainer::Finalize();
    RegisterPostScanActions();
    TQivGlobalContainer::Build();
    fHandler = TQivGlobalContainer::Resolve<IParentAction>();

    TMediaSettings& lText = fSettings.Medium(cmText);
    lText.SetUseDetailsViewColumns(false);
    lText.SetAppendtoFiles(false);
    lText.SetIncludeUnits(GetParam().Units);
    lText.SetSizeUnit(GetParam().Units ? suAuto : suByte);
    lText.SetHeaderSettings(THeaderSettings{ColumnHeaders, SummaryInformation});
    lText.SetListSeparator(QStringLiteral(" "));
    lText.SetRecursionLevel(TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false,
                                                    THierarchicalObjectTypes{htFolder, htFile}, nullptr));
    // The scan runs as in a window: its end ends nothing.
    fSettings.Publish(ReportColumns());

    ScanTest::RegisterLocalEnumerators();
    fRoots = Make<TDSMCustomRoots>();
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        fBuilt->Path(),
        THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    fRoot = Make<ScanTest::TScanRoot>(TRootArguments{Ref<IScanRoots>(fRoots), lEnumerator, fBuilt->Path()});
    fRoots->AddRoot(Ref<IHierarchicalRoot>(fRoot));
    ASSERT_TRUE(fRoot->ScanAndWait());

    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fTree = Make<TDirectoryTreePresenter>(Ref<IScanRoots>(fRoots),
                                          Ref<IPresenterManager<IHierarchicalElement>>(fManager), PresenterIDScantree);
    ProcessMainThreadQueue();
  }
  void TearDown() override
  {
    if (fTree)
      fTree->Dispose();
    if (fManager)
      fManager->Dispose();
    if (fRoots)
      fRoots->Dispose();
    ProcessMainThreadQueue();
    fHandler = nullptr;
    TQivGlobalContainer::Finalize();
  }
  // The run without a window: NOGUI from now on.
  void WithoutWindow()
  {
    fSettings.Publish(ReportColumns(), [](TModelSettings& pSettings) { pSettings.NOGUI = true; });
  }
  // The end of the scan as the root reports it, with a dialog open so that the test process
  // is not ended afterwards.
  QString RunPostScanActions()
  {
    TCapturedConsole lOutput(STDOUT_FILENO, fBuilt->Scratch() + QStringLiteral("/stdout.txt"));
    EXPECT_TRUE(lOutput.Capturing());
    TDialog::BeginModal();
    try {
      fHandler->PerformPostProcessActions(Ref<IHierarchicalRoot>(fRoot), Ref<IInterface>(fRoots));
    } catch (...) {
      TDialog::EndModal();
      throw;
    }
    TDialog::EndModal();
    return lOutput.Stop();
  }

  std::unique_ptr<ScanTest::TTree> fBuilt;
  TPublishedExportSettings fSettings;
  Ref<IParentAction> fHandler;
  Ref<TDSMCustomRoots> fRoots;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<TAllVisible> fView = Make<TAllVisible>();
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TDirectoryTreePresenter> fTree;
};

TEST_P(PostScanConsoleReport, TheTreeReportGoesToStandardOutputThroughTheDirectoryTree)
{
  WithoutWindow();
  fManager->RegisterPresenter(PresenterIDScantree, Ref<IPresenter<IHierarchicalElement>>(fTree), true);
  fHandler->SetPresenterManager(Ref<IInterface>(fManager));
  const QString lConsole = RunPostScanActions();

  // The same report written to a file through the directory tree.
  const QString lFile = fBuilt->Scratch() + QStringLiteral("/report.txt");
  TExportSettings lSettings;
  lSettings.RecursionLevel = fHandler->MergedRecursionLevel(cmText);
  lSettings.RootFolder = fRoot->GetRootFolder();
  lSettings.Presenter = {Ref<IInterface>(fTree)};
  lSettings.Progress = Make<TDummyProgressControl>();
  RunExport(Make<TFormattedTextExport>(lFile), lSettings);
  QByteArray lExpected = ReadBytes(lFile);
  if (lExpected.startsWith(Bom()))
    lExpected = lExpected.mid(Bom().size());
  // A report as text ends with one line break more than its file.
  EXPECT_EQ(lConsole.toStdString(), (QString::fromUtf8(lExpected) + QStringLiteral("\r\n")).toStdString());

  // Every folder and file of the tree is one row, with its size in the medium's format.
  const QStringList lLines = lConsole.split(QStringLiteral("\r\n"));
  ASSERT_GE(lLines.size(), 4);
  EXPECT_EQ(lLines.first(), QStringLiteral("Report title"));
  // The tree begins with the root's own row, as the tree shows it.
  const auto lRootRow = std::find_if(lLines.cbegin(), lLines.cend(),
                                     [](const QString& pLine) { return pLine.startsWith(QChar(char16_t(0x200E))); });
  ASSERT_NE(lRootRow, lLines.cend());
  // Its path whole, or shortened to the name column's 60 characters where the temporary
  // folder makes it longer.
  const QString lRootPath = fRoot->GetRootFolder()->GetFullPath();
  const QString lShownPath =
      lRootPath.size() <= 60 ? lRootPath : TPath::ShortenPath(lRootPath, 60, QString(QChar(char16_t(0x2026))));
  EXPECT_TRUE(lRootRow->startsWith(QChar(char16_t(0x200E)) + lShownPath)) << lRootRow->toStdString();
  int64_t lItems = 0;
  std::function<void(const Ref<IHierarchicalElement>&)> lWalk = [&](const Ref<IHierarchicalElement>& pFolder) {
    const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
    while (lChildren && lChildren->MoveNext()) {
      const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent();
      ++lItems;
      const QString lName = QChar(char16_t(0x200E)) + lChild->GetObjectName().leftJustified(60, QLatin1Char(' '));
      const QString lSize = GetParam().Units
                                ? TSizeFormat::Create(suAuto, fSettings.Medium(cmText).SizeFormat().Decimals, iuAlways)
                                      .Format(lChild->GetSize())
                                : QString::number(lChild->GetSize());
      const auto lRows = std::count_if(lLines.cbegin(), lLines.cend(), [&](const QString& pLine) {
        return pLine.startsWith(lName) && pLine.contains(lSize);
      });
      EXPECT_EQ(lRows, 1) << lChild->GetFullPath().toStdString() << " " << lSize.toStdString();
      if (lChild->GetHierarchicalObjectType() == htFolder)
        lWalk(lChild);
    }
  };
  lWalk(fRoot->GetRootFolder());
  EXPECT_GT(lItems, 40);
  EXPECT_EQ(lConsole.contains(QStringLiteral(" Bytes")), GetParam().Units);
}

TEST_P(PostScanConsoleReport, NothingIsPrintedWithoutTheTreeOrWithAWindow)
{
  // A window: no report.
  fManager->RegisterPresenter(PresenterIDScantree, Ref<IPresenter<IHierarchicalElement>>(fTree), true);
  fHandler->SetPresenterManager(Ref<IInterface>(fManager));
  EXPECT_TRUE(RunPostScanActions().isEmpty());
  // No window, but no directory tree in the manager: nothing either.
  WithoutWindow();
  fManager->UnregisterPresenter(PresenterIDScantree);
  EXPECT_TRUE(RunPostScanActions().isEmpty());
  // No window and no manager.
  fHandler->SetPresenterManager(nullptr);
  EXPECT_TRUE(RunPostScanActions().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Units, PostScanConsoleReport,
                         ::testing::Values(TReportCase{"WithUnits", true}, TReportCase{"InBytes", false}),
                         [](const ::testing::TestParamInfo<TReportCase>& pInfo) {
                           return std::string(pInfo.param.Name);
                         });

} // namespace

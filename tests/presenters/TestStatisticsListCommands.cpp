// The commands of the statistics lists on their selection, over the extensions of a
// scanned generated tree: Return and a double click filter the window by the selected
// extension (through the filter setting the main settings register), the commands' states
// and captions follow the selection, "Add column ... to the Details list" shows or adds the
// entry's column in the main column set, and a view learns the hint, the highlighted row
// of the active filter and the percentage bars.
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Filter.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"
#include "tests/presenters/ListPresenterTestSupport.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <gtest/gtest.h>

namespace StatisticsCommandsTest {

// The filter settings the main settings would keep: the columns set, in order.
QList<TShellColumnId>& FiltersSet()
{
  static QList<TShellColumnId> sSet;
  return sSet;
}

class TRecordingFilterSetting : public TInterfacedObject, public virtual IFilteredViewTypeSetting
{
public:
  void SetFilteredViewType(const TShellColumnId& pColumn) override { FiltersSet().append(pColumn); }
};

class TScannedExtensions : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    ScanTest::ScanSharedTree({QStringLiteral("--files"), QStringLiteral("80"), QStringLiteral("--dirs"),
                              QStringLiteral("5"), QStringLiteral("--seed"), QStringLiteral("9")},
                             sTree, sRoot);
  }
  static void TearDownTestSuite() { ScanTest::FreeSharedTree(sTree, sRoot); }
  void SetUp() override
  {
    ASSERT_FIXTURE(ScanTest::SharedTreeOutcome(sTree, sRoot));
    fFormer = TModelSettings::Current();
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->GroupExtensionsByFileType = false;
    lSettings->CustomColumnsMapper = fMapper;
    lSettings->Columns = Ref<IInterface>(fMain);
    lSettings->DefaultViewTypeForPercent = Own(vt_Size);
    lSettings->FilteredViewType = TShellColumns::Invalid();
    TModelSettings::SetCurrent(lSettings);
    TQivGlobalContainer::Finalize();
    TQivGlobalContainer::RegisterType<IFilteredViewTypeSetting, TRecordingFilterSetting>();
    TQivGlobalContainer::Build();
    FiltersSet().clear();
    fList = Make<TKRVExtensionsListPresenter>(
        nullptr, nullptr,
        Ref<IViewModelProvider<IHierarchicalElement>>(Make<TExtensionsViewModelProvider>(QStringLiteral("Extensions"))),
        PresenterIDExtensionsList, nullptr);
    fList->SetNoSortDelay(true);
    fList->Update(sRoot->GetRootFolder(), ualFull);
    fList->SortBy(Own(vt_Size));
  }
  void TearDown() override
  {
    if (fList)
      fList->Dispose();
    TQivGlobalContainer::Finalize();
    TQivGlobalContainer::Build();
    if (fFormer)
      TModelSettings::SetCurrent(fFormer);
  }
  TListTree* View() const { return fList->GetView(); }
  // The row of pName.
  PVirtualNode RowNamed(const QString& pName) const
  {
    for (int i = 0; i < View()->RootNodeCount(); ++i)
      if (View()->RootNode(i)->Data->GetFormattedString(Own(vt_Name)) == pName)
        return View()->RootNode(i);
    return nullptr;
  }
  // The extension column of pName as the settings' mapper numbers it.
  TShellColumnId ExtensionColumn(const QString& pName) const
  {
    return TShellColumnId(THierarchicalComparer::ExtensionsFilterFormatId, fMapper->GetIndex(pName));
  }

  static ScanTest::TTree* sTree;
  static ScanTest::TScanRoot* sRoot;
  std::shared_ptr<const TModelSettings> fFormer;
  Ref<TColumnsMapper> fMapper = Make<TColumnsMapper>();
  Ref<TViewTypeColumns> fMain = Make<TViewTypeListColumns>(OwnColumns({vt_Name, vt_Size}));
  Ref<TKRVExtensionsListPresenter> fList;
};

ScanTest::TTree* TScannedExtensions::sTree = nullptr;
ScanTest::TScanRoot* TScannedExtensions::sRoot = nullptr;

} // namespace StatisticsCommandsTest

using namespace StatisticsCommandsTest;

TEST_F(TScannedExtensions, ReturnAndDoubleClickFilterTheWindowByTheSelectedExtension)
{
  ASSERT_GE(View()->RootNodeCount(), 2) << View()->EmptyListMessage().toStdString();
  // Nothing selected: nothing to filter by.
  EXPECT_TRUE(fList->KeyDown(cListKeyReturn));
  EXPECT_TRUE(FiltersSet().isEmpty());

  PVirtualNode lFirst = View()->RootNode(0);
  const QString lName = lFirst->Data->GetFormattedString(Own(vt_Name));
  View()->SetSelected(lFirst, true);
  EXPECT_FALSE(fList->KeyDown(cListKeyBackspace)) << "only Return is the list's";
  EXPECT_TRUE(FiltersSet().isEmpty());
  EXPECT_TRUE(fList->KeyDown(cListKeyReturn));
  fList->DblClick();
  ASSERT_EQ(FiltersSet().size(), 2);
  for (const TShellColumnId& lColumn : FiltersSet()) {
    EXPECT_EQ(lColumn, ExtensionColumn(lName));
    EXPECT_GE(static_cast<int32_t>(lColumn.Column.pid), 0) << "the mapper gave the name an index";
  }
}

TEST_F(TScannedExtensions, CommandStatesAndCaptionsFollowTheSelection)
{
  ASSERT_GE(View()->RootNodeCount(), 2);
  struct TCase
  {
    int Selected;
    bool FilterEnabled;
    const char* FilterCaption;
    bool AddEnabled;
    const char* AddCaption;
  };
  const TCase cCases[] = {
      {0, false, "&Filter by this extension", false, "Add column for this extension to the &Details list"},
      {1, true, "&Filter by this extension", true, "Add column for this extension to the &Details list"},
      {2, false, "&Filter by these extensions", true, "Add column for these extensions to the &Details list"},
  };
  for (const TCase& lCase : cCases) {
    View()->ClearSelection();
    for (int i = 0; i < lCase.Selected; ++i)
      View()->SetSelected(View()->RootNode(i), true);
    const TListCommandState lFilter = fList->GetLimitToCriteriaState();
    const TListCommandState lAdd = fList->GetAddDetailsColumnState();
    EXPECT_EQ(lFilter.Enabled, lCase.FilterEnabled) << lCase.Selected;
    EXPECT_EQ(lFilter.Caption, QString::fromUtf8(lCase.FilterCaption)) << lCase.Selected;
    EXPECT_EQ(lAdd.Enabled, lCase.AddEnabled) << lCase.Selected;
    EXPECT_EQ(lAdd.Caption, QString::fromUtf8(lCase.AddCaption)) << lCase.Selected;
  }
}

TEST_F(TScannedExtensions, AddingADetailsColumnShowsItOnTheScreenOnly)
{
  ASSERT_GE(View()->RootNodeCount(), 1);
  PVirtualNode lFirst = View()->RootNode(0);
  const TShellColumnId lColumnId = ExtensionColumn(lFirst->Data->GetFormattedString(Own(vt_Name)));
  View()->SetSelected(lFirst, true);
  fList->AddDetailsColumns();
  Ref<IColumn> lColumn;
  ASSERT_TRUE(fMain->TryGetValue(lColumnId, lColumn) && lColumn) << "a new column of the main set";
  const auto lVisibleOn = [&](TMediaType pMedium) {
    Ref<IColumnSettings> lSettings;
    return lColumn->GetMedia()->TryGetValue(pMedium, lSettings) && lSettings && lSettings->GetVisible();
  };
  EXPECT_TRUE(lVisibleOn(cmScreen));
  for (TMediaType lOther : {cmExcel, cmText, cmCSV, cmPDF})
    EXPECT_FALSE(lVisibleOn(lOther)) << lOther;

  // Hidden on the screen since, the command shows it again; it stays one column.
  Ref<IColumnSettings> lOnScreen;
  ASSERT_TRUE(lColumn->GetMedia()->TryGetValue(cmScreen, lOnScreen));
  lOnScreen->SetVisible(false);
  const int lCount = fMain->GetCount();
  fList->AddDetailsColumns();
  EXPECT_TRUE(lVisibleOn(cmScreen));
  EXPECT_EQ(fMain->GetCount(), lCount);
}

TEST_F(TScannedExtensions, AViewLearnsHintsTheFilteredRowAndTheBars)
{
  ASSERT_GE(View()->RootNodeCount(), 2);
  // The bars of all extensions make up the folder.
  double lSum = 0;
  for (int i = 0; i < View()->RootNodeCount(); ++i) {
    const std::optional<double> lBar = fList->GetPercentBar(View()->RootNode(i));
    ASSERT_TRUE(lBar);
    EXPECT_GE(*lBar, 0.0);
    EXPECT_LE(*lBar, 1.0);
    lSum += *lBar;
  }
  EXPECT_NEAR(lSum, 1.0, 1e-6);

  // Hints: files without an extension say so; an extension names its file type.
  for (int i = 0; i < View()->RootNodeCount(); ++i) {
    PVirtualNode lRow = View()->RootNode(i);
    const QString lKey = lRow->Data->GetFormattedString(Own(vt_Name));
    const QString lHint = fList->GetHintAt(lRow);
    if (lKey == QStringLiteral(".") || lKey.isEmpty() || lKey == QStringLiteral("(none)"))
      EXPECT_EQ(lHint, QStringLiteral("No file extension"));
    else {
      EXPECT_TRUE(lHint.endsWith(QStringLiteral(" (") + lKey + QLatin1Char(')'))) << lHint.toStdString();
      EXPECT_GT(lHint.size(), lKey.size() + 3) << lHint.toStdString();
    }
  }

  // The row of the active filter, and only that one, is highlighted.
  PVirtualNode lFiltered = View()->RootNode(1);
  const QString lName = lFiltered->Data->GetFormattedString(Own(vt_Name));
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSettings->FilteredViewType = ExtensionColumn(lName);
  TModelSettings::SetCurrent(lSettings);
  for (int i = 0; i < View()->RootNodeCount(); ++i)
    EXPECT_EQ(fList->IsLimitedRow(View()->RootNode(i)), View()->RootNode(i) == lFiltered) << i;
}

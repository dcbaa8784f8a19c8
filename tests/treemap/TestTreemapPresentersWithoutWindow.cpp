// The treemap presenters without a window, over a small tree written and scanned by the
// test: the control they have their views make and set up, the cells they answer a layout
// with (the folder map's folders and files nodes, the extensions map's keys), what a double
// click and a context menu over a cell do (through the control's hit test) and what they
// ask of their views, and their end. The program links no widget library.
#include "charts/Korvalin.Presenter.Charts.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/treemap/RecordingTreemapViews.h"
#include "tests/treemap/TreemapTreeTestSupport.h"
#include "treemap/Korvalin.Presenter.Charts.Treemap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace PresenterTest;
using TreemapTest::TRecordingTreemapControl;
using TreemapTest::TRecordingTreemapViews;

namespace {

class TreemapPresentersWithoutWindowTest : public TreemapTreeTest::TTreemapTreeTest
{
protected:
  void SetUp() override
  {
    TTreemapTreeTest::SetUp();
    fViews = Make<TRecordingTreemapViews>();
  }
  void TearDown() override
  {
    if (fPresenter)
      fPresenter->Dispose();
    TTreemapTreeTest::TearDown();
  }
  // The sub-folder of the root folder named pName.
  Ref<IHierarchicalElement> Folder(const QString& pName)
  {
    for (const Ref<IHierarchicalElement>& lChild :
         FolderChartChildren(fRoot->GetRootFolder(), THierarchicalObjectTypes{htFolder}))
      if (lChild->GetFormattedString(Own(vt_Name)) == pName)
        return lChild;
    return nullptr;
  }
  template <class TPresenter>
  Ref<TPresenter> Present(const TPresenterID& pID, const Ref<IHierarchicalElement>& pShown)
  {
    const Ref<TPresenter> lPresenter = Make<TPresenter>(
        fViews, [this](ITreemapControl*) { ++fOpened; }, nullptr, fManager, pID);
    fPresenter = lPresenter;
    fManager->RegisterPresenter(pID, fPresenter, true);
    fView->SetVisible(pID, true);
    fManager->SetCurrentHierarchicalObject(pShown);
    fPresenter->Update(pShown, ualFull);
    return lPresenter;
  }
  // The root item and the cells below it as a layout of the shown element asks for them:
  // caption (up to its value in parentheses) -> value.
  std::map<QString, int64_t> Cells(TTreeMapAdditionalOptions pOptions, TTreemapItem& pRoot,
                                   QList<TTreemapItem>* pItems = nullptr)
  {
    fLayout = TreemapTreeTest::NewLayout(*fPresenter, fManager->GetCurrentHierarchicalObject(), pOptions, pRoot);
    return TreemapTreeTest::LayoutChildren(*fPresenter, *fLayout, pRoot.ID, pItems);
  }
  TRecordingTreemapControl& Control() { return *fViews->Control; }

  Ref<TRecordingTreemapViews> fViews;
  Ref<TTreeMapChartBasePresenter> fPresenter;
  Ref<TTreemapLayoutData> fLayout;
};

} // namespace

TEST_F(TreemapPresentersWithoutWindowTest, TheFolderMapHasItsControlMadeAndAnswersItsLayouts)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<TKRVTreeMapChartPresenter> lMap =
      Present<TKRVTreeMapChartPresenter>(PresenterIDTreemap, fRoot->GetRootFolder());
  // One control, set up and with every data callback; the window's handler ran once.
  ASSERT_TRUE(fViews->Control);
  EXPECT_EQ(fViews->Created, 1);
  EXPECT_EQ(fOpened, 1);
  EXPECT_TRUE(Control().HasDataCallbacks());
  ASSERT_TRUE(Control().Images);
  EXPECT_EQ(Control().Padding, fSettings->TreeMapCellPadding());
  EXPECT_GT(Control().StaleMarks, 0);

  // A layout of the map: the two folders and the root's files node, b with its sub-folder.
  const TSortArrayElement lRoot = Control().LayOut();
  EXPECT_EQ(lRoot.Data.Value, 15200);
  EXPECT_TRUE(lRoot.Data.Caption.endsWith(QStringLiteral(" - Size)"))) << lRoot.Data.Caption.toStdString();
  std::map<QString, int64_t> lTop;
  const TSortArrayElement* lB = nullptr;
  for (const TSortArrayElement& lChild : lRoot.Children) {
    const QString lName = lChild.Data.Caption.section(QStringLiteral(" ("), 0, 0);
    lTop[lName] = lChild.Data.Value;
    if (lName == QLatin1String("b"))
      lB = &lChild;
  }
  ASSERT_EQ(lTop.size(), 3u);
  EXPECT_EQ(lTop.at(QStringLiteral("a")), 6000);
  EXPECT_EQ(lTop.at(QStringLiteral("b")), 8700);
  ASSERT_TRUE(lB);
  ASSERT_FALSE(lB->Children.empty());
  // The folder and file icons of the captions come from the views.
  EXPECT_TRUE(fViews->IconsAskedFor.contains(QStringLiteral("/")));

  // Shown elsewhere: the old layouts stop.
  const int lTokens = Control().NewTokens;
  fManager->SetCurrentHierarchicalObject(Folder(QStringLiteral("b")));
  lMap->Update(Folder(QStringLiteral("b")), ualFull);
  EXPECT_GT(Control().NewTokens, lTokens);
  TTreemapItem lShownB;
  const std::map<QString, int64_t> lBCells = Cells({}, lShownB);
  EXPECT_EQ(lShownB.Value, 8700);
  EXPECT_EQ(lBCells.size(), 2u);
  EXPECT_EQ(lBCells.at(QStringLiteral("sub")), 700);
}

TEST_F(TreemapPresentersWithoutWindowTest, ALeafFolderShowsItsExtensionCells)
{
  ASSERT_FIXTURE(ScanTree());
  Present<TKRVTreeMapChartPresenter>(PresenterIDTreemap, Folder(QStringLiteral("a")));
  TTreemapItem lRoot;
  QList<TTreemapItem> lItems;
  EXPECT_EQ(Cells({tmoShowExtensions, tmoColorizeExtensions}, lRoot, &lItems),
            (std::map<QString, int64_t>{{QStringLiteral("*.txt"), 4000}, {QStringLiteral("*.log"), 2000}}));
  for (const TTreemapItem& lItem : std::as_const(lItems)) {
    const Ref<ITreeMapElementExtension> lExtension = Supports<ITreeMapElementExtension>(lItem.InterfaceReference);
    ASSERT_TRUE(lExtension);
    EXPECT_EQ(lItem.Color, TCustomAssocSizeArray::GetColorForKey(lExtension->GetFilterString().mid(1)));
  }
}

TEST_F(TreemapPresentersWithoutWindowTest, ClicksOnTheCellsTheControlHitsGoToTheManagerAndTheMenu)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<TKRVTreeMapChartPresenter> lMap =
      Present<TKRVTreeMapChartPresenter>(PresenterIDTreemap, fRoot->GetRootFolder());
  ASSERT_EQ(fViews->Events, static_cast<ITreemapViewEvents*>(lMap.get()));
  // Beside every cell: no menu while something is shown, the manager's element stays.
  fViews->Events->ChartDblClick(QPoint(3, 4));
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), fRoot->GetRootFolder());
  EXPECT_FALSE(fViews->Events->ChartContextPopup(QPoint(3, 4)));
  EXPECT_EQ(fViews->PopupMenus, 0);

  // Over the cell of a: the views open the menu; a double click shows the folder.
  const Ref<IHierarchicalElement> lA = Folder(QStringLiteral("a"));
  ASSERT_TRUE(lA);
  Control().HitPoint = QPoint(10, 20);
  Control().Hit.TreemapItem.ID = 7;
  Control().Hit.TreemapItem.InterfaceReference = Ref<IInterface>(lA);
  EXPECT_TRUE(fViews->Events->ChartContextPopup(QPoint(10, 20)));
  EXPECT_EQ(fViews->PopupMenus, 1);
  EXPECT_FALSE(lMap->GetFocusElement()) << "a folder is no additional element";
  fViews->Events->ChartDblClick(QPoint(10, 20));
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), lA);
  // Without a menu the context menu is still the presenter's over a cell.
  fViews->HasMenu = false;
  EXPECT_TRUE(fViews->Events->ChartContextPopup(QPoint(10, 20)));
  EXPECT_EQ(fViews->PopupMenus, 2);
}

TEST_F(TreemapPresentersWithoutWindowTest, TheExtensionsMapShowsTheKeysAndOpensItsMenuAnywhere)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<TKorvalinExtensionsTreeMapChartPresenter> lMap =
      Present<TKorvalinExtensionsTreeMapChartPresenter>(PresenterIDExtensionsMap, fRoot->GetRootFolder());
  EXPECT_FALSE(Control().Flags().Contains(tmfOLEDragDrop));
  EXPECT_FALSE(Control().Flags().Contains(tmfLegend));
  EXPECT_EQ(Control().PaintAlgorithm(), paStandard);
  TTreemapItem lRoot;
  EXPECT_EQ(Cells(lMap->GetAdditionalOptions(), lRoot),
            (std::map<QString, int64_t>{
                {QStringLiteral("*.txt"), 5200}, {QStringLiteral("*.log"), 2000}, {QStringLiteral("*.bin"), 8000}}));
  // Beside the cells the menu opens too, its commands then without a cell.
  EXPECT_TRUE(fViews->Events->ChartContextPopup(QPoint(3, 4)));
  EXPECT_EQ(fViews->PopupMenus, 1);
  EXPECT_FALSE(lMap->GetFocusElement());
}

TEST_F(TreemapPresentersWithoutWindowTest, ItsEndDetachesTheViewsAndClearsTheDataCallbacks)
{
  ASSERT_FIXTURE(ScanTree());
  Present<TKRVTreeMapChartPresenter>(PresenterIDTreemap, fRoot->GetRootFolder());
  ASSERT_TRUE(Control().HasDataCallbacks());
  const int lTokens = Control().NewTokens;
  fPresenter->Dispose();
  EXPECT_TRUE(fViews->Detached);
  EXPECT_EQ(fViews->Events, nullptr);
  EXPECT_FALSE(Control().OnGetChildCount || Control().OnGetChildData || Control().OnGetImageIndex);
  EXPECT_GT(Control().NewTokens, lTokens);
  fManager->UnregisterPresenter(PresenterIDTreemap);
  fPresenter = nullptr;
}

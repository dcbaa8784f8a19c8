// The extension and owner maps over the scan of a generated tree: their cells against the
// generator's own listing of the tree (keys, sizes, colours), the fixed options that ignore
// the view's filter, the file type groups that hold the extension cells, and the double
// click and the popup menu that filter the window by a cell. The cells reach a screen
// reader by name.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/treemap/Qiv.UI.Treemap.SizeArrayMenu.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/lists/Qiv.Presenter.Lists.AssocSizeArray.h"
#include "presenters/lists/Qiv.Presenter.Lists.Filter.Interfaces.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "tests/charts/ChartSettingsTestSupport.h"
#include "tests/charts/GeneratedTreeListing.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/treemap/TreemapHostOf.h"
#include "treemap/Korvalin.Presenter.Charts.Treemap.h"

#include <QAccessible>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>

using namespace PresenterTest;

namespace {

const QStringList cMapTreeOptions = {QStringLiteral("--files"), QStringLiteral("90"),     QStringLiteral("--dirs"),
                                     QStringLiteral("9"),       QStringLiteral("--seed"), QStringLiteral("23")};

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

// The key of a cell from its caption: "*.txt (1,234 Bytes)" gives ".txt", "alice (...)"
// gives "alice".
QString CellKey(const TSortArrayElement& pCell)
{
  QString lKey = pCell.Data.Caption.left(pCell.Data.Caption.lastIndexOf(QLatin1String(" (")));
  if (lKey.startsWith(QLatin1Char('*')))
    lKey.remove(0, 1);
  return lKey;
}

// Bytes per key of the extension distribution as the generator lists the tree: the scan
// counts names without an extension under "(none)".
QMap<QString, double> ListedBytesByKey()
{
  QMap<QString, double> lBytes;
  const QMap<QString, double> lListed = GeneratedTreeListing::BytesByExtension(cMapTreeOptions);
  for (auto lKey = lListed.cbegin(); lKey != lListed.cend(); ++lKey)
    lBytes[lKey.key() == QLatin1String(".") ? ResStr("(none)") : lKey.key()] += lKey.value();
  return lBytes;
}

QPoint CentreOf(const TSortArrayElement& pCell)
{
  return QPoint(static_cast<int>(pCell.X + pCell.Width / 2), static_cast<int>(pCell.Y + pCell.Height / 2));
}

class SizeArrayTreemapTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { sTree = new ScanTest::TTree(cMapTreeOptions); }
  static void TearDownTestSuite()
  {
    delete sTree;
    sTree = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sTree->Outcome());
    fSettings = ChartTest::NewGroupingSettings();
    // What the folder treemap would take from the settings; the maps ignore it.
    fSettings->SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions{tmoShowLegend, tmoShowSingleFiles});
    fSettings->SetViewMode(Own(vt_Size)); // also the measure, and publishes the snapshot
    // The scan gathers the statistics the settings ask for.
    fRoot = ScanTest::TScanRoot::Create(sTree->Path());
    ASSERT_TRUE(fRoot->ScanAndWait());
    // The start-up's services, with a filter setting that records what it is given.
    TQivGlobalContainer::Finalize();
    RegisterCryptProvider();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    TQivGlobalContainer::RegisterType<IFilteredViewTypeSetting, TRecordingFilterSetting>();
    TQivGlobalContainer::Build();
    FiltersSet().clear();
    fPanel = std::make_unique<QWidget>();
    new QVBoxLayout(fPanel.get());
    fPanel->resize(640, 480);
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
  }
  void TearDown() override
  {
    if (fMap)
      fMap->Dispose();
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
    fRoot = nullptr;
    fSettings = nullptr;
    // The registrations of the test environment again.
    TQivGlobalContainer::Finalize();
    RegisterCryptProvider();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    TQivGlobalContainer::Build();
  }
  // The map of pID registered and shown with the tree's root folder, painted on this thread.
  const TSortArrayElement& ShowMap(const TPresenterID& pID)
  {
    if (pID == PresenterIDUsersMap)
      fMap =
          Make<TKorvalinUsersTreeMapChartPresenter>(Make<TTreemapViews>(fPanel.get()), nullptr, nullptr, fManager, pID);
    else
      fMap = Make<TKorvalinExtensionsTreeMapChartPresenter>(Make<TTreemapViews>(fPanel.get()), nullptr, nullptr,
                                                            fManager, pID);
    fManager->RegisterPresenter(pID, fMap, true);
    fView->SetVisible(pID, true);
    fManager->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
    fMap->Update(fRoot->GetRootFolder(), ualFull);
    return Paint();
  }
  const TSortArrayElement& Paint()
  {
    TTreemapChart* lChart = TreemapHostOf(fMap);
    lChart->resize(fPanel->size());
    lChart->SetFlag(tmfPaintConcurrent, false);
    lChart->Render();
    return lChart->CachedElementsRoot();
  }
  // The cells below the map's root: key -> cell.
  static std::map<QString, const TSortArrayElement*> CellsByKey(const TSortArrayElement& pRoot)
  {
    std::map<QString, const TSortArrayElement*> lCells;
    for (const TSortArrayElement& lCell : pRoot.Children)
      lCells[CellKey(lCell)] = &lCell;
    return lCells;
  }

  static inline ScanTest::TTree* sTree = nullptr;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<TGlobalOptions> fSettings;
  std::unique_ptr<QWidget> fPanel;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TSizeArrayMapBasePresenter> fMap;
};

} // namespace

TEST(SizeArrayTreemapOptions, TheMapsStartFromTheFixedSetC1CA)
{
  EXPECT_EQ(TSizeArrayMapBasePresenter::FixedOptions().ToMask(), 0xC1CAu);
}

TEST_F(SizeArrayTreemapTest, TheCellsAreTheScannedTreesExtensionsAndOwnersWithTheirSizesAndColours)
{
  const QMap<QString, double> lListed = ListedBytesByKey();
  ASSERT_FALSE(lListed.isEmpty());
  double lTotal = 0;
  for (const double lBytes : lListed)
    lTotal += lBytes;
  const passwd* lUser = ::getpwuid(::geteuid());
  ASSERT_TRUE(lUser);
  struct TCase
  {
    TPresenterID ID;
    TTreeMapAdditionalOption Shows;
    QMap<QString, double> Expected; // by key
  };
  const TCase lCases[] = {
      {PresenterIDExtensionsMap, tmoShowExtensions, lListed},
      {PresenterIDUsersMap, tmoShowUsers, {{QString::fromLocal8Bit(lUser->pw_name), lTotal}}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Shows == tmoShowUsers ? "users" : "extensions");
    const TSortArrayElement& lRoot = ShowMap(lCase.ID);
    TTreeMapAdditionalOptions lOptions = TSizeArrayMapBasePresenter::FixedOptions();
    lOptions.Include(lCase.Shows);
    EXPECT_EQ(fMap->GetAdditionalOptions(), lOptions);
    EXPECT_FALSE(TreemapHostOf(fMap)->Flags().Contains(tmfShowRoot));
    EXPECT_FALSE(TreemapHostOf(fMap)->Legend());
    EXPECT_EQ(TreemapHostOf(fMap)->PaintAlgorithm(), paStandard);
    const std::map<QString, const TSortArrayElement*> lCells = CellsByKey(lRoot);
    ASSERT_EQ(lCells.size(), static_cast<size_t>(lCase.Expected.size()));
    for (auto lKey = lCase.Expected.cbegin(); lKey != lCase.Expected.cend(); ++lKey) {
      ASSERT_TRUE(lCells.count(lKey.key())) << lKey.key().toStdString() << " not among " << [&] {
        QStringList lKeys;
        for (const auto& [lCellKey, lCell] : lCells)
          lKeys.append(lCellKey);
        return lKeys.join(u'|').toStdString();
      }();
      const TSortArrayElement& lCell = *lCells.at(lKey.key());
      EXPECT_EQ(static_cast<double>(lCell.Data.Value), lKey.value()) << lKey.key().toStdString();
      EXPECT_EQ(lCell.Data.Color, TCustomAssocSizeArray::GetColorForKey(lKey.key())) << lKey.key().toStdString();
      // Keys only: no single files or folders below them.
      EXPECT_TRUE(lCell.Children.empty()) << lKey.key().toStdString();
    }
    fMap->Dispose();
    fManager->UnregisterPresenter(lCase.ID);
    fMap = nullptr;
  }
}

TEST_F(SizeArrayTreemapTest, AFilterOfTheWindowDoesNotShrinkTheExtensionsMap)
{
  const size_t lUnfiltered = CellsByKey(ShowMap(PresenterIDExtensionsMap)).size();
  ASSERT_GT(lUnfiltered, 1u);
  const QString lKey = CellsByKey(TreemapHostOf(fMap)->CachedElementsRoot()).begin()->first;
  fSettings->SetFilteredViewType(TQivExtensionsListPresenter::GetExtensionDetailsColumn(lKey));
  fMap->UpdateChart();
  EXPECT_EQ(CellsByKey(Paint()).size(), lUnfiltered);
}

TEST_F(SizeArrayTreemapTest, FileTypeGroupsHoldTheExtensionCellsAndADoubleClickFiltersByTheGroup)
{
  fSettings->SetGroupExtensionsByFileType(true);
  const TSortArrayElement& lRoot = ShowMap(PresenterIDExtensionsMap);
  EXPECT_TRUE(fMap->GetAdditionalOptions().Contains(tmoShowExtensionGroups));
  ASSERT_FALSE(lRoot.Children.empty());
  const QMap<QString, double> lListed = ListedBytesByKey();
  const TSortArrayElement* lGroup = nullptr;
  for (const TSortArrayElement& lCell : lRoot.Children) {
    ASSERT_TRUE(Supports<ITreeMapElementExtensionGroup>(lCell.Data.InterfaceReference)) << CellKey(lCell).toStdString();
    // A group holds cells of extensions, whose sizes add up to the group's (where it is large
    // enough to show them).
    if (lCell.Children.empty())
      continue;
    int64_t lSum = 0;
    for (const TSortArrayElement& lMember : lCell.Children) {
      EXPECT_TRUE(Supports<ITreeMapElementExtension>(lMember.Data.InterfaceReference));
      EXPECT_EQ(static_cast<double>(lMember.Data.Value), lListed.value(CellKey(lMember)))
          << CellKey(lMember).toStdString();
      lSum += lMember.Data.Value;
    }
    EXPECT_EQ(lSum, lCell.Data.Value) << CellKey(lCell).toStdString();
    if (!lGroup && lCell.Width > 4 && lCell.Height > 4 && lCell.Children.size() > 0)
      lGroup = &lCell;
  }
  ASSERT_TRUE(lGroup);
  // A double click on a member filters by its extension; the group cell stands for the group.
  const TSortArrayElement& lMember = lGroup->Children.front();
  fMap->ChartDblClick(CentreOf(lMember));
  ASSERT_EQ(FiltersSet().size(), 1);
  EXPECT_EQ(FiltersSet().last(), TQivExtensionsListPresenter::GetExtensionDetailsColumn(CellKey(lMember)));
  EXPECT_EQ(TSizeArrayMapBasePresenter::GetFilterColumn(Supports<ITreeMapElement>(lGroup->Data.InterfaceReference)),
            TQivExtensionsListPresenter::GetGroupedDetailsColumn(CellKey(*lGroup)));
  EXPECT_EQ(TSizeArrayMapBasePresenter::GetFilterColumn(nullptr), TShellColumns::Invalid());
}

TEST_F(SizeArrayTreemapTest, WithoutFileTypeGroupsInForceGroupingShowsTheExtensions)
{
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::RegisterType<IFilteredViewTypeSetting, TRecordingFilterSetting>();
  TQivGlobalContainer::Build();
  ASSERT_FALSE(TExtensionSizeArray::CurrentFileTypeGroups());
  fSettings->SetGroupExtensionsByFileType(true);
  const TSortArrayElement& lRoot = ShowMap(PresenterIDExtensionsMap);
  EXPECT_FALSE(fMap->GetAdditionalOptions().Contains(tmoShowExtensionGroups));
  EXPECT_EQ(CellsByKey(lRoot).size(), static_cast<size_t>(ListedBytesByKey().size()));
}

TEST_F(SizeArrayTreemapTest, TheLimitActionOfThePopupMenuFiltersByTheCellAndIsOffBesideTheCells)
{
  QMenu lMenu;
  auto* lLimit = new TListLimitToCriteriaAction(&lMenu);
  lMenu.addAction(lLimit);
  EXPECT_EQ(lLimit->text(), QStringLiteral("&Limit to this Element"));
  const TSortArrayElement& lRoot = ShowMap(PresenterIDUsersMap);
  BindSizeArrayMapMenu(*TreemapViewsOf(fMap), *fMap, &lMenu);
  ASSERT_EQ(lRoot.Children.size(), 1u);
  const TSortArrayElement& lCell = lRoot.Children.front();

  // Outside every cell: the menu opens with the action disabled.
  ASSERT_TRUE(fMap->ChartContextPopup(QPoint(-5, -5)));
  lMenu.hide();
  EXPECT_FALSE(fMap->GetFocusElement());
  EXPECT_FALSE(lLimit->isEnabled());

  ASSERT_TRUE(fMap->ChartContextPopup(CentreOf(lCell)));
  lMenu.hide();
  ASSERT_TRUE(fMap->GetFocusElement());
  EXPECT_TRUE(lLimit->isEnabled());
  lLimit->trigger();
  ASSERT_EQ(FiltersSet().size(), 1);
  EXPECT_EQ(FiltersSet().last(), TQivUsersListPresenter::GetUserDetailsColumn(CellKey(lCell)));
  // A double click on a folder or empty space filters nothing.
  fMap->ChartDblClick(QPoint(-5, -5));
  EXPECT_EQ(FiltersSet().size(), 1);
  // Let go of the presenter: the menu's action runs nothing any more.
  fMap->Dispose();
  lLimit->trigger();
  EXPECT_EQ(FiltersSet().size(), 1);
  fManager->UnregisterPresenter(PresenterIDUsersMap);
  fMap = nullptr;
}

TEST_F(SizeArrayTreemapTest, AScreenReaderFindsTheCellsByTheirCaptions)
{
  const TSortArrayElement& lRoot = ShowMap(PresenterIDExtensionsMap);
  QAccessibleInterface* lControl = QAccessible::queryAccessibleInterface(TreemapHostOf(fMap));
  ASSERT_TRUE(lControl);
  QStringList lNames;
  for (int i = 0; i < lControl->childCount(); ++i)
    if (QAccessibleInterface* lChild = lControl->child(i))
      lNames.append(lChild->text(QAccessible::Name));
  // Every cell big enough to be drawn is named by its caption.
  QStringList lDrawn;
  for (const TSortArrayElement& lCell : lRoot.Children)
    if (!TTreemapRect::OfElement(lCell).IsEmpty())
      lDrawn.append(lCell.Data.Caption);
  ASSERT_GE(lDrawn.size(), 5);
  lDrawn.sort();
  lNames.sort();
  EXPECT_EQ(lNames, lDrawn);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(TreemapHostOf(fMap));
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
}

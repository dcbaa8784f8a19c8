// The folder treemap presenter over the scan of a small tree written by the test: the cells
// painted for the shown folder and after moving to another one (by the manager and by a
// double click), the cells below a folder without sub-folders (extensions, owners, files),
// which element notifications lead to a redraw (the shown element and what lies below it),
// the highlight of the cells that hold an element, the context menu's search expression,
// and the settings applied to the control and taken back.
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "tests/treemap/TreemapHostOf.h"
#include "tests/treemap/TreemapPresenterTestSupport.h"

#include <pwd.h>
#include <unistd.h>

using namespace TreemapPresenterTestSupport;

TEST_F(TreemapPresenterTest, PaintsTheShownFoldersChildrenAndFollowsTheNavigation)
{
  ASSERT_FIXTURE(ScanTree());
  Show(fRoot->GetRootFolder());
  const TSortArrayElement& lRoot = Paint();
  EXPECT_FALSE(TreemapHostOf(fPresenter)->MapImage().isNull());
  EXPECT_EQ(lRoot.Data.Value, 15200);
  // The shown folder's caption names the measure.
  EXPECT_TRUE(lRoot.Data.Caption.endsWith(QStringLiteral(" - Size)"))) << lRoot.Data.Caption.toStdString();
  const std::map<QString, int64_t> lTop = Cells(lRoot);
  EXPECT_EQ(lTop.at(QStringLiteral("a")), 6000);
  EXPECT_EQ(lTop.at(QStringLiteral("b")), 8700);
  // The root's own file sits in its files node, beside the sub-folders.
  EXPECT_EQ(lTop.size(), 3u);
  int64_t lSum = 0;
  for (const auto& [lName, lValue] : lTop)
    lSum += lValue;
  EXPECT_EQ(lSum, 15200);
  const TSortArrayElement* lB = FindCell(lRoot, QStringLiteral("b"));
  ASSERT_TRUE(lB);
  EXPECT_EQ(Cells(*lB).at(QStringLiteral("sub")), 700);

  // Moved to a folder by the manager: its children, and the old element's layout is gone.
  Show(Element(QStringLiteral("b")));
  const TSortArrayElement& lShownB = Paint();
  EXPECT_EQ(lShownB.Data.Value, 8700);
  // One level: the sub-folder and the files node, nothing from further down.
  const std::map<QString, int64_t> lBCells = Cells(lShownB);
  EXPECT_EQ(lBCells.size(), 2u);
  EXPECT_EQ(lBCells.at(QStringLiteral("sub")), 700);
  EXPECT_FALSE(lBCells.count(QStringLiteral("s.txt")));

  // A double click on a cell moves every view there.
  Show(fRoot->GetRootFolder());
  const TSortArrayElement* lA = FindCell(Paint(), QStringLiteral("a"));
  ASSERT_TRUE(lA);
  const QPoint lInA(static_cast<int>(lA->X + lA->Width / 2), static_cast<int>(lA->Y + lA->Height / 2));
  fPresenter->ChartDblClick(lInA);
  ASSERT_TRUE(fManager->GetCurrentHierarchicalObject());
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject()->GetFormattedString(Own(vt_Name)), QStringLiteral("a"));
  // Beside every cell nothing happens.
  fPresenter->ChartDblClick(QPoint(-5, -5));
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject()->GetFormattedString(Own(vt_Name)), QStringLiteral("a"));
}

TEST_F(TreemapPresenterTest, AFolderWithoutSubFoldersShowsItsExtensionsOwnersAndFiles)
{
  ASSERT_FIXTURE(ScanTree());
  fManager->SetCurrentHierarchicalObject(Element(QStringLiteral("a")));
  const passwd* lUser = ::getpwuid(::geteuid());
  ASSERT_TRUE(lUser);
  const QString lOwner = QString::fromLocal8Bit(lUser->pw_name);
  struct TCase
  {
    const char* Name;
    TTreeMapAdditionalOptions Options;
    std::map<QString, int64_t> Expected;
  };
  const TCase lCases[] = {
      {"extensions", {tmoShowExtensions}, {{QStringLiteral("*.txt"), 4000}, {QStringLiteral("*.log"), 2000}}},
      {"owners", {tmoShowUsers}, {{lOwner, 6000}}},
      {"single files", {tmoShowSingleFiles}, {}},
      {"nothing below a leaf folder", {}, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TTreemapItem lRoot;
    const Ref<TTreemapLayoutData> lLayout = Layout(lCase.Options, lRoot);
    ASSERT_NE(lRoot.ID, cNoTreemapElement);
    std::map<QString, int64_t> lCells = Children(*lLayout, lRoot.ID);
    if (lCase.Options.Contains(tmoShowSingleFiles) && lCells.size() == 1) {
      // The files may sit in the folder's files node.
      TTreemapItem lFilesNode;
      fPresenter->TreeMapGetChildData(lRoot.ID, 0, cNoPreviousTreemapElement, lLayout.get(), lFilesNode);
      lCells = Children(*lLayout, lFilesNode.ID);
    }
    if (lCase.Options.Contains(tmoShowSingleFiles)) {
      EXPECT_EQ(lCells, (std::map<QString, int64_t>{{QStringLiteral("x.txt"), 3000},
                                                    {QStringLiteral("y.txt"), 1000},
                                                    {QStringLiteral("z.log"), 2000}}));
    } else if (!lCase.Expected.empty()) {
      EXPECT_EQ(lCells, lCase.Expected);
      // Asked again with the same dictionary: the same cells, not built twice.
      const qsizetype lBuilt = lLayout->AdditionalElements.size();
      EXPECT_EQ(Children(*lLayout, lRoot.ID), lCase.Expected);
      EXPECT_EQ(lLayout->AdditionalElements.size(), lBuilt);
    } else {
      int lCount = -1;
      fPresenter->TreeMapGetChildCount(lRoot.ID, lLayout.get(), lCount);
      EXPECT_EQ(lCount, 0);
      EXPECT_TRUE(lCells.empty());
    }
  }

  // Extensions with their files inside, coloured by key; the extension cell carries the
  // files' search pattern.
  TTreemapItem lRoot;
  const Ref<TTreemapLayoutData> lLayout = Layout({tmoShowExtensions, tmoColorizeExtensions, tmoShowSingleFiles}, lRoot);
  QList<TTreemapItem> lItems;
  EXPECT_EQ(Children(*lLayout, lRoot.ID, &lItems).size(), 2u);
  for (const TTreemapItem& lItem : std::as_const(lItems)) {
    const Ref<ITreeMapElementExtension> lExtension = Supports<ITreeMapElementExtension>(lItem.InterfaceReference);
    ASSERT_TRUE(lExtension);
    const QString lKey = lExtension->GetFilterString().mid(1);
    EXPECT_EQ(lItem.Color, TCustomAssocSizeArray::GetColorForKey(lKey));
    const std::map<QString, int64_t> lFiles = Children(*lLayout, lItem.ID);
    int64_t lSum = 0;
    for (const auto& [lName, lValue] : lFiles) {
      EXPECT_TRUE(lName.endsWith(lKey)) << lName.toStdString();
      lSum += lValue;
    }
    EXPECT_EQ(lSum, lItem.Value);
    EXPECT_EQ(lFiles.size(), lKey == QLatin1String(".txt") ? 2u : 1u);
  }
  // A folder with sub-folders never gets extension cells, whatever the options.
  fManager->SetCurrentHierarchicalObject(Element(QStringLiteral("b")));
  TTreemapItem lB;
  const Ref<TTreemapLayoutData> lBLayout =
      Layout({tmoShowExtensions, tmoShowUsers, tmoShowSingleFiles, tmoCacheSingleFiles}, lB);
  const std::map<QString, int64_t> lBCells = Children(*lBLayout, lB.ID);
  EXPECT_EQ(lBCells.at(QStringLiteral("sub")), 700);
  for (const auto& [lName, lValue] : lBCells)
    EXPECT_FALSE(lName.startsWith(u'*')) << lName.toStdString();
}

TEST_F(TreemapPresenterTest, FileTypeGroupsHoldTheCellsOfTheirExtensions)
{
  ASSERT_FIXTURE(ScanTree());
  fManager->SetCurrentHierarchicalObject(Element(QStringLiteral("a")));
  TTreemapItem lRoot;
  const Ref<TTreemapLayoutData> lLayout = Layout({tmoShowExtensionGroups, tmoShowExtensions}, lRoot);
  QList<TTreemapItem> lGroups;
  const std::map<QString, int64_t> lGroupCells = Children(*lLayout, lRoot.ID, &lGroups);
  ASSERT_FALSE(lGroupCells.empty());
  // Every extension sits in at least one group, each group holds exactly its extensions.
  std::map<QString, int> lSeen;
  for (const TTreemapItem& lGroup : std::as_const(lGroups)) {
    SCOPED_TRACE(lGroup.Caption.toStdString());
    const Ref<ITreeMapElementExtensionGroup> lElement =
        Supports<ITreeMapElementExtensionGroup>(lGroup.InterfaceReference);
    ASSERT_TRUE(lElement);
    const std::map<QString, int64_t> lExtensions = Children(*lLayout, lGroup.ID);
    ASSERT_FALSE(lExtensions.empty());
    int64_t lSum = 0;
    QStringList lPatterns;
    for (const auto& [lName, lValue] : lExtensions) {
      lSum += lValue;
      lPatterns.append(lName);
      ++lSeen[lName];
    }
    EXPECT_EQ(lSum, lGroup.Value);
    QStringList lFilter = lElement->GetFilterString().split(u';');
    lFilter.sort();
    EXPECT_EQ(lFilter, lPatterns); // the map's names come sorted
  }
  EXPECT_EQ(lSeen.size(), 2u); // *.txt and *.log
  // Asked again: the same groups, none built twice.
  const qsizetype lBuilt = lLayout->AdditionalElements.size();
  EXPECT_EQ(Children(*lLayout, lRoot.ID), lGroupCells);
  EXPECT_EQ(lLayout->AdditionalElements.size(), lBuilt);
}

TEST_F(TreemapPresenterTest, TheViewsFilterKeepsTheCellsAndFilesOfItsKey)
{
  ASSERT_FIXTURE(ScanTree());
  const passwd* lUser = ::getpwuid(::geteuid());
  ASSERT_TRUE(lUser);
  const QString lOwner = QString::fromLocal8Bit(lUser->pw_name);
  const Ref<IColumnsMapper> lMapper = TModelSettings::Current()->CustomColumnsMapper;
  ASSERT_TRUE(lMapper);
  const auto lFilter = [&](const TFormatId& pKind, const QString& pKey) {
    TShellColumnId lColumn;
    lColumn.Column.fmtid = pKind;
    lColumn.Column.pid = static_cast<uint32_t>(lMapper->GetIndex(pKey));
    return lColumn;
  };
  fManager->SetCurrentHierarchicalObject(Element(QStringLiteral("a")));
  struct TCase
  {
    const char* Name;
    TShellColumnId Filter;
    TTreeMapAdditionalOptions Options;
    std::map<QString, int64_t> Expected;
  };
  const std::map<QString, int64_t> lTextFiles = {{QStringLiteral("x.txt"), 3000}, {QStringLiteral("y.txt"), 1000}};
  const TCase lCases[] = {
      {"the extension's cell",
       lFilter(THierarchicalComparer::ExtensionsFilterFormatId, QStringLiteral(".txt")),
       {tmoShowExtensions},
       {{QStringLiteral("*.txt"), 4000}}},
      {"the extension's files",
       lFilter(THierarchicalComparer::ExtensionsFilterFormatId, QStringLiteral(".txt")),
       {tmoShowSingleFiles},
       lTextFiles},
      {"an owner's files without extension cells",
       lFilter(THierarchicalComparer::UsersFilterFormatId, lOwner),
       {tmoShowExtensions, tmoShowSingleFiles},
       {{QStringLiteral("x.txt"), 3000}, {QStringLiteral("y.txt"), 1000}, {QStringLiteral("z.log"), 2000}}},
      {"ignored",
       lFilter(THierarchicalComparer::ExtensionsFilterFormatId, QStringLiteral(".txt")),
       {tmoShowExtensions, tmoIgnoreGlobalFilters},
       {{QStringLiteral("*.txt"), 4000}, {QStringLiteral("*.log"), 2000}}},
  };
  // The snapshot of the fixture's settings with the filter of each case.
  TSettingsScope lScope([](TModelSettings&) {});
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    lScope.Apply([&](TModelSettings& pSettings) { pSettings.FilteredViewType = lCase.Filter; });
    TTreemapItem lRoot;
    const Ref<TTreemapLayoutData> lLayout = Layout(lCase.Options, lRoot);
    ASSERT_NE(lRoot.ID, cNoTreemapElement);
    EXPECT_EQ(Children(*lLayout, lRoot.ID), lCase.Expected);
  }
}

TEST_F(TreemapPresenterTest, OnlyChangesOfTheShownElementOrBelowItRedraw)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<TManualDelayQueue> lQueue = Make<TManualDelayQueue>();
  fPresenter->SetDelayQueue(lQueue);
  const Ref<IHierarchicalElement> lA = Element(QStringLiteral("a"));
  fManager->SetCurrentHierarchicalObject(lA);
  Paint();
  ASSERT_FALSE(TreemapHostOf(fPresenter)->CacheInvalid());
  struct TCase
  {
    const char* Name;
    Ref<IHierarchicalElement> Element;
    bool Redraws;
  };
  const TCase lCases[] = {
      {"the shown folder", lA, true},
      {"a file inside it", Element(QStringLiteral("a/x.txt")), true},
      {"its parent", fRoot->GetRootFolder(), false},
      {"a sibling", Element(QStringLiteral("b")), false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    ASSERT_TRUE(lCase.Element);
    fPresenter->UpdateElement(lCase.Element, tvoChanged);
    EXPECT_EQ(lQueue->Delays(), lCase.Redraws ? QList<int32_t>{200} : QList<int32_t>{});
    lQueue->Drain();
    EXPECT_EQ(TreemapHostOf(fPresenter)->CacheInvalid(), lCase.Redraws);
    Paint();
  }
  // Showing nothing forgets the cells built and the highlight.
  TTreemapItem lRoot;
  const Ref<TTreemapLayoutData> lLayout = Layout({tmoShowExtensions}, lRoot);
  fPresenter->SetHighlighted(Element(QStringLiteral("a/x.txt")));
  fPresenter->OwnLayoutData().AdditionalElements = lLayout->AdditionalElements;
  fPresenter->Update(nullptr, ualFull);
  EXPECT_TRUE(fPresenter->OwnLayoutData().AdditionalElements.isEmpty());
  EXPECT_FALSE(fPresenter->GetHighlighted());
}

TEST_F(TreemapPresenterTest, HighlightsTheCellsThatHoldTheHighlightedElement)
{
  ASSERT_FIXTURE(ScanTree());
  Show(fRoot->GetRootFolder());
  const Ref<IHierarchicalElement> lFile = Element(QStringLiteral("b/sub/s.txt"));
  ASSERT_TRUE(lFile);
  fPresenter->SetHighlighted(lFile);
  EXPECT_TRUE(TreemapHostOf(fPresenter)->CacheInvalid());
  struct TCase
  {
    QString Path;
    bool Highlighted;
  };
  const TCase lCases[] = {{QStringLiteral("b"), true},
                          {QStringLiteral("b/sub"), true},
                          {QStringLiteral("b/sub/s.txt"), true},
                          {QStringLiteral("a"), false},
                          {QStringLiteral("c.txt"), false}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(fPresenter->CheckHighlight(Element(lCase.Path), lFile), lCase.Highlighted) << lCase.Path.toStdString();
  EXPECT_TRUE(fPresenter->CheckHighlight(fRoot->GetRootFolder(), lFile));
  // Nothing shown: nothing highlighted.
  fManager->SetCurrentHierarchicalObject(nullptr);
  EXPECT_FALSE(fPresenter->CheckHighlight(Element(QStringLiteral("b")), lFile));
}

TEST_F(TreemapPresenterTest, TheContextMenuOfAnExtensionCellGivesItsFilesAsSearch)
{
  ASSERT_FIXTURE(ScanTree());
  fSettings->SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions{tmoShowExtensions});
  Show(Element(QStringLiteral("a")));
  const TSortArrayElement& lRoot = Paint();
  const TSortArrayElement* lLog = FindCell(lRoot, QStringLiteral("*.log"));
  ASSERT_TRUE(lLog) << "cells: " << lRoot.Children.size();
  EXPECT_FALSE(fPresenter->ChartContextPopup(QPoint(-5, -5)));
  EXPECT_FALSE(fPresenter->CanExtractSearchExpression());
  ASSERT_TRUE(fPresenter->ChartContextPopup(
      QPoint(static_cast<int>(lLog->X + lLog->Width / 2), static_cast<int>(lLog->Y + lLog->Height / 2))));
  ASSERT_TRUE(fPresenter->GetFocusElement());
  EXPECT_EQ(fPresenter->GetFocusElement()->GetFilterString(), QStringLiteral("*.log"));
  EXPECT_EQ(QDir::cleanPath(fPresenter->GetTreeMapShowFilesPath()), fFolder.filePath(QStringLiteral("a")));
  EXPECT_TRUE(fPresenter->CanExtractSearchExpression());
  const Ref<IExpression> lExpression = fPresenter->ExtractSearchExpression();
  ASSERT_TRUE(lExpression);
  const auto lMatches = [&](const QString& pPath) {
    const Ref<IHierarchicalElement> lFile = Element(pPath);
    return lFile && lExpression->Matches(lFile.get())->Value() == TMatchResultValue::Match;
  };
  EXPECT_TRUE(lMatches(QStringLiteral("a/z.log")));
  EXPECT_FALSE(lMatches(QStringLiteral("a/x.txt")));
  // A double click on the extension cell shows its folder and runs the window's handler.
  fPresenter->ChartDblClick(
      QPoint(static_cast<int>(lLog->X + lLog->Width / 2), static_cast<int>(lLog->Y + lLog->Height / 2)));
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), Element(QStringLiteral("a")));
  EXPECT_EQ(fOpened, 1);
}

TEST_F(TreemapPresenterTest, TheSettingsReachTheControlAndComeBack)
{
  ASSERT_FIXTURE(ScanTree());
  struct TCase
  {
    const char* Name;
    bool ThreeD;
    int Padding;
    TTreeMapAdditionalOptions Options;
    TPaintAlgorithm Algorithm;
  };
  const TCase lCases[] = {
      {"flat with captions", false, 2, {tmoShowLeafCaptions, tmoShowNonLeafCaptions, tmoShowExtensions}, paStandard},
      {"cushions with borders", true, 4, {tmoHighlightCellBorders, tmoShowLegend}, paCushion},
      {"flat again", false, 0, {}, paStandard},
  };
  Show(fRoot->GetRootFolder());
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fSettings->SetChartTreemap3D(lCase.ThreeD);
    fSettings->SetTreeMapCellPadding(lCase.Padding);
    fSettings->SetTreeMapAdditionalOptions(lCase.Options);
    fPresenter->Update(fRoot->GetRootFolder(), ualRepaint);
    TTreemapChart* lChart = TreemapHostOf(fPresenter);
    EXPECT_EQ(lChart->PaintAlgorithm(), lCase.Algorithm);
    EXPECT_EQ(lChart->Padding(), lCase.Padding);
    EXPECT_EQ(fPresenter->GetAdditionalOptions(), lCase.Options);
    EXPECT_EQ(lChart->Flags().Contains(tmfShowLeafCaptions), lCase.Options.Contains(tmoShowLeafCaptions));
    EXPECT_EQ(lChart->Flags().Contains(tmfShowNonLeafCaptions), lCase.Options.Contains(tmoShowNonLeafCaptions));
    EXPECT_EQ(lChart->Flags().Contains(tmfHighlightCellBorders), lCase.Options.Contains(tmoHighlightCellBorders));
    EXPECT_EQ(lChart->Flags().Contains(tmfLegend), lCase.Options.Contains(tmoShowLegend));
    EXPECT_TRUE(lChart->Flags().Contains(tmfShowRoot)); // not a drive: no free space
  }
  // An export's expanded-only option outlives the settings' refresh.
  fPresenter->SetAdditionalOptions(TTreeMapAdditionalOptions{tmoExpandedElementsOnly});
  fPresenter->Update(fRoot->GetRootFolder(), ualRepaint);
  EXPECT_TRUE(fPresenter->GetAdditionalOptions().Contains(tmoExpandedElementsOnly));
  // The free space is shown only for a drive's root folder, never with the file count.
  fSettings->SetChartShowFreeSpace(true);
  fPresenter->Update(fRoot->GetRootFolder(), ualRepaint);
  EXPECT_TRUE(fPresenter->GetAdditionalOptions().Contains(tmoShowEmptySpaceOnDrive));
  EXPECT_TRUE(TreemapHostOf(fPresenter)->Flags().Contains(tmfShowRoot));
  fRoot->IncludeStates(rsDriveRoot);
  fPresenter->Update(fRoot->GetRootFolder(), ualRepaint);
  EXPECT_FALSE(TreemapHostOf(fPresenter)->Flags().Contains(tmfShowRoot));
  fSettings->SetViewMode(Own(vt_Files));
  fPresenter->Update(fRoot->GetRootFolder(), ualRepaint);
  EXPECT_TRUE(TreemapHostOf(fPresenter)->Flags().Contains(tmfShowRoot));
  fRoot->ExcludeStates(rsDriveRoot);
}

TEST_F(TreemapPresenterTest, ZoomLimitsAndTheControlItIsGiven)
{
  EXPECT_EQ(fPresenter->GetMaxZoom(), 400);
  EXPECT_EQ(fPresenter->GetMinZoom(), 100);
  try {
    Make<TKorvalinTreeMapChartPresenter>(Make<TTreemapViews>(static_cast<TTreemapChart*>(nullptr)), fManager,
                                         PresenterIDTreemap);
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("You may pass Presenter and TreeMap as Parameters"));
  }
  // Over a control of the caller's: the presenter answers its data callbacks and leaves the
  // control alone when disposed.
  auto lChart = std::make_unique<TTreemapChart>();
  const Ref<TKorvalinTreeMapChartPresenter> lPresenter =
      Make<TKorvalinTreeMapChartPresenter>(Make<TTreemapViews>(lChart.get()), fManager, PresenterIDTreemap);
  EXPECT_EQ(TreemapHostOf(lPresenter), lChart.get());
  EXPECT_TRUE(lChart->OnGetChildCount && lChart->OnGetChildData);
  lPresenter->Dispose();
  EXPECT_FALSE(lChart->OnGetChildCount || lChart->OnGetChildData);
}

// The presenter's zoom is the control's, within 100..400; an export shows the export's root
// folder, writes it through the control at the export size (legend included) and shows the
// manager's element again.
TEST_F(TreemapPresenterTest, ZoomAndExportGoThroughTheControl)
{
  ASSERT_FIXTURE(ScanTree());
  Show(Element(QStringLiteral("b")));
  TTreemapChart* lChart = TreemapHostOf(fPresenter);
  lChart->show();
  IZoomable& lZoomable = *fPresenter;
  EXPECT_EQ(lZoomable.GetZoom(), 100);
  lZoomable.SetZoom(150);
  EXPECT_EQ(lChart->ZoomFactor(), 150);
  lZoomable.SetZoom(1000);
  EXPECT_EQ(lZoomable.GetZoom(), 400);
  lZoomable.SetZoom(50);
  EXPECT_EQ(lZoomable.GetZoom(), 100);

  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.filePath(QStringLiteral("map.png"));
  const TExportOptions lOptions = TExportOptions::ChartExportOptions(fRoot->GetRootFolder(), lPath, 640, 480);
  EXPECT_TRUE(fPresenter->ExportToFile(lOptions));
  const QImage lPicture(lPath);
  EXPECT_EQ(lPicture.size(), QSize(640, 480));
  EXPECT_EQ(fPresenter->GetCurrentHierarchicalObject(), Element(QStringLiteral("b")))
      << "the manager's element is shown again";
  // the picture is the root folder's: a second export of the shown folder differs
  const QString lShownPath = lFolder.filePath(QStringLiteral("b.png"));
  EXPECT_TRUE(
      fPresenter->ExportToFile(TExportOptions::ChartExportOptions(Element(QStringLiteral("b")), lShownPath, 640, 480)));
  EXPECT_NE(QImage(lShownPath), lPicture);
}

// A cell dragged out carries the file URI of its node; nothing in a read-only run or for no
// element. Drops over a file go to its folder.
TEST_F(TreemapPresenterTest, DragDataAndDropTargetsOfCells)
{
  ASSERT_FIXTURE(ScanTree());
  Show(fRoot->GetRootFolder());
  const TSortArrayElement* lA = FindCell(Paint(), QStringLiteral("a"));
  ASSERT_TRUE(lA);
  const std::unique_ptr<QMimeData> lData = fPresenter->CreateDataObject(lA->Data.ID);
  ASSERT_TRUE(lData);
  ASSERT_EQ(lData->urls().size(), 1);
  EXPECT_EQ(lData->urls().first().toLocalFile(), Element(QStringLiteral("a"))->GetFullPath());
  EXPECT_FALSE(fPresenter->CreateDataObject(cNoTreemapElement));
  EXPECT_EQ(fPresenter->DropTargetOf(cNoTreemapElement), Ref<IInterface>(fRoot->GetRootFolder()))
      << "no element: the shown one";
  EXPECT_EQ(fPresenter->DropTargetOf(lA->Data.ID), Ref<IInterface>(Element(QStringLiteral("a"))));
  fSettings->SetReadOnlyMode(true);
  EXPECT_FALSE(fPresenter->CreateDataObject(lA->Data.ID));
  fSettings->SetReadOnlyMode(false);
}

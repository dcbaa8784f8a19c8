/*
 * Feeds a treemap control with the folders, files and distribution cells below the shown element,
 * and answers its hints, clicks, drags and exports. An update refreshes the options and marks the
 * map stale; NewWorkItem then gives the new layout its own snapshot of options, settings and shown
 * element. The layout asks for child counts and child data through callbacks, which may run off
 * the main thread and register what they hand out under an ID. When it ends without being
 * cancelled, WorkItemDone keeps that snapshot, so that IDs from the mouse can be turned back into
 * elements.
 */
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/threading/ThreadPool.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QFileInfo>
#include <QFont>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Null stands for options that cannot be had. Updates and hints then do nothing instead of
// failing.
TQIVDiskSpaceGlobalOptions* TreemapSettingsOrNil()
{
  try {
    return TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation&) {
    return nullptr;
  }
}

// The ID is the object's identity as a number, so the same object gives the same ID on every
// request. It means something just as long as the object lives, which is why Hand keeps a
// reference.
TTreemapElementID IdentityOf(const Ref<IInterface>& pElement)
{
  return pElement ? static_cast<TTreemapElementID>(reinterpret_cast<intptr_t>(ObjectIdentity(pElement.get())))
                  : cNoTreemapElement;
}

bool HasAny(TTreeMapAdditionalOptions pOptions, std::initializer_list<TTreeMapAdditionalOption> pAny)
{
  for (const TTreeMapAdditionalOption lOption : pAny)
    if (pOptions.Contains(lOption))
      return true;
  return false;
}

// The key of a file: its extension in lower case, "." for none.
QString FileKey(const Ref<IHierarchicalElement>& pFile)
{
  const QString lExtension = TPath::FileExtensionOf(pFile->GetFormattedString(Own(vt_Name))).toLower();
  return lExtension.isEmpty() ? QStringLiteral(".") : lExtension;
}

} // namespace

// ---- TTreemapLayoutData --------------------------------------------------------------------------

TTreemapElementID TTreemapLayoutData::Hand(const Ref<IInterface>& pElement)
{
  // The stored reference keeps the element alive with the layout; otherwise its address could be
  // reused and an old ID would lead to a different element. Handing out an element twice writes
  // the same entry again.
  const TTreemapElementID lID = IdentityOf(pElement);
  if (lID != cNoTreemapElement)
    fHanded.insert(lID, pElement);
  return lID;
}

Ref<IInterface> TTreemapLayoutData::ElementFromID(TTreemapElementID pID) const
{
  // Finds what Hand has registered in this layout; an ID from another layout may give null, and
  // callers have to expect that.
  return pID == cNoTreemapElement ? nullptr : fHanded.value(pID);
}

const QList<Ref<IHierarchicalElement>>& TTreemapLayoutData::ChildrenOf(
    const Ref<IHierarchicalElement>& pFolder,
    const std::function<QList<Ref<IHierarchicalElement>>(const Ref<IHierarchicalElement>&)>& pList)
{
  // The list is fetched once per folder and layout, so the count told to the control and the
  // children fetched later by index agree even if the folder changes in between. The result refers
  // into the cache, so use it before another folder is added.
  auto lFound = fChildren.find(pFolder);
  if (lFound == fChildren.end())
    lFound = fChildren.insert(pFolder, pList(pFolder));
  return *lFound;
}

// ---- TTreeMapChartBasePresenter --------------------------------------------------------------------

TTreeMapChartBasePresenter::TTreeMapChartBasePresenter(
    const Ref<ITreemapViews>& pViews, TChartEvent pOnInitChart, TChartEvent pOnAdditionalElementDblClick,
    const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager, const TPresenterID& pPresenterID)
    : TChartBasePresenter(pPresenterManager, pPresenterID)
    , fViews(pViews)
    , fOnInitChart(std::move(pOnInitChart))
    , fOnAdditionalElementDoubleClick(std::move(pOnAdditionalElementDblClick))
    , fLayout(Make<TTreemapLayoutData>())
{
  // Checked once here; the other methods use fViews without asking again.
  if (!fViews)
    throw EArgumentException(QStringLiteral("A treemap presenter needs the views that make its map."));
}

TTreeMapChartBasePresenter::TTreeMapChartBasePresenter(
    const Ref<ITreemapViews>& pViews, const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
    const TPresenterID& pPresenterID)
    : TTreeMapChartBasePresenter(pViews, nullptr, nullptr, pPresenterManager, pPresenterID)
{
  // This constructor adopts a map that exists already. It skips SetUpChart and the init hook, so
  // the map keeps its own padding and flags and no icon list is made; PrepareImages then has
  // nothing to do.
  if (!fViews->GetChart())
    throw EArgumentException(QStringLiteral("You may pass Presenter and TreeMap as Parameters"));
  fViews->CreateChart(this);
  AssignChartEvents();
}

TTreeMapChartBasePresenter::~TTreeMapChartBasePresenter()
{
  if (fViews)
    fViews->Detach();
}

ITreemapControl* TTreeMapChartBasePresenter::GetChart()
{
  // Creates the map on first use, through the virtual CreateChart. Code that merely wants to look
  // at an existing map asks HasChart first, so that a question does not bring a map into being.
  if (!fViews->GetChart())
    CreateChart();
  return fViews->GetChart();
}

void TTreeMapChartBasePresenter::CreateChart()
{
  ITreemapControl* lChart = fViews->CreateChart(this);
  if (!lChart)
    return;
  // The order matters: the defaults come first, so that the init hook can change them, and the
  // events are connected to a chart that is fully set up.
  SetUpChart(*lChart);
  if (fOnInitChart)
    fOnInitChart(lChart);
  AssignChartEvents();
}

void TTreeMapChartBasePresenter::SetUpChart(ITreemapControl& pChart)
{
  // small icons, scaled to the screen
  const int lIconSize = std::max(16, static_cast<int>(Round(16 * pChart.GetLogicalDpiY() / 96.0)));
  // The icon size follows the screen: 16 pixels at 96 dpi, 24 at 144, and not below 16 on a
  // coarser screen.
  fImages = Make<TTreemapImageList>(QSize(lIconSize, lIconSize));
  pChart.SetImages(fImages);
  pChart.SetPadding(5);
  pChart.SetFlag(tmfLegend, false);
  pChart.SetFlag(tmfOLEDragDrop, true);
}

void TTreeMapChartBasePresenter::AssignChartEvents()
{
  ITreemapControl* lChart = fViews->GetChart();
  if (!lChart)
    return;
  // The data callbacks hold the presenter: work items copy them and may still run when the
  // presenter has been let go. Dispose clears them.
  const Ref<TTreeMapChartBasePresenter> lSelf(this);
  // LayoutOf picks the snapshot of the asking work item, so that layouts running side by side do
  // not mix their elements.
  lChart->SetOnGetChildCount([lSelf](TTreemapElementID pParentID, ITreeMapWorkItem& pWorkItem, int& pChildCount) {
    lSelf->TreeMapGetChildCount(pParentID, LayoutOf(pWorkItem), pChildCount);
  });
  lChart->SetOnGetChildData([lSelf](TTreemapElementID pParentID, int pIndex, TTreemapElementID pPrevious,
                                    ITreeMapWorkItem& pWorkItem, TTreemapItem& pData) {
    lSelf->TreeMapGetChildData(pParentID, pIndex, pPrevious, LayoutOf(pWorkItem), pData);
  });
  // Captures no presenter, as everything it needs is in the work item. Without a snapshot, or when
  // the shown element has no root, the image index stays as the control passed it.
  lChart->SetOnGetImageIndex([](const TTreemapItem& pItem, ITreeMapWorkItem& pWorkItem, int& pImageIndex) {
    TTreemapLayoutData* lLayout = LayoutOf(pWorkItem);
    if (!lLayout)
      return;
    const auto* lItem = dynamic_cast<TTreemapWorkItem*>(&pWorkItem);
    if (const Ref<IHierarchicalElement> lShown = lLayout->Shown; lItem && lShown && lShown->GetRoot())
      pImageIndex = ImageIndexOf(pItem, *lLayout, lItem->Images().get());
  });
  lChart->SetOnNewWorkItem([this](TTreemapWorkItem& pWorkItem) { NewWorkItem(pWorkItem); });
  lChart->SetOnWorkItemDone([this](ITreeMapWorkItem& pWorkItem) { WorkItemDone(pWorkItem); });
  lChart->SetOnGetHintExt([this](TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex,
                                 QString& pHintText) { TreeMapGetHint(pElementID, pParentID, pIndex, pHintText); });
  lChart->SetOnCreateDataObject(
      [this](TTreemapElementID pElementID, TTreemapElementID, int) { return CreateDataObject(pElementID); });
  // Tells the drag manager what is being dragged. An ID that leads nowhere gives an empty list, so
  // that items of an earlier drag are not left standing.
  lChart->SetOnDragStarting([this](const THintData& pDragged) {
    if (const Ref<IDragManager> lManager = Supports<IDragManager>(GetPresenterManager())) {
      const Ref<IInterface> lElement = pDragged.TreemapItem.ID == cNoTreemapElement
                                           ? nullptr
                                           : OwnLayoutData().ElementFromID(pDragged.TreemapItem.ID);
      lManager->SetDraggedItems(lElement ? QList<Ref<IInterface>>{lElement} : QList<Ref<IInterface>>{});
    }
  });
}

bool TTreeMapChartBasePresenter::ChartDragOver(const QMimeData& pData, TTreemapElementID pTarget, int pKeyState,
                                               QPoint pGlobal, int& pEffect)
{
  // Dropping needs a presenter manager that is a drag manager as well; without one the drag is
  // refused and pEffect stays untouched.
  const Ref<IDragManager> lManager = Supports<IDragManager>(GetPresenterManager());
  if (!lManager)
    return false;
  QPoint lPoint = pGlobal;
  return lManager->DragOver(Make<TMimeDataObject>(pData), nullptr, DropTargetOf(pTarget), pKeyState, lPoint, pEffect);
}

int TTreeMapChartBasePresenter::ChartDrop(const QMimeData& pData, int pKeyState, QPoint pGlobal)
{
  // Returns 0 as the effect when nobody can take the drop. The target is not passed on here,
  // unlike in ChartDragOver.
  const Ref<IDragManager> lManager = Supports<IDragManager>(GetPresenterManager());
  if (!lManager)
    return 0;
  QPoint lPoint = pGlobal;
  return lManager->DragDrop(Make<TMimeDataObject>(pData), nullptr, lPoint, pKeyState);
}

void TTreeMapChartBasePresenter::ChartDragLeave()
{
  if (const Ref<IDragManager> lManager = Supports<IDragManager>(GetPresenterManager()))
    lManager->DragLeave();
}

void TTreeMapChartBasePresenter::Dispose()
{
  TChartBasePresenter::Dispose();
  if (ITreemapControl* lChart = fViews->GetChart()) {
    // Layouts still running stop at their next check and ask the presenter no more.
    lChart->RequestNewToken();
    // The child count and child data callbacks hold references to the presenter. Until they are
    // cleared it would stay alive through its own chart.
    lChart->SetOnGetChildCount(nullptr);
    lChart->SetOnGetChildData(nullptr);
    lChart->SetOnGetImageIndex(nullptr);
    lChart->SetOnNewWorkItem(nullptr);
    lChart->SetOnWorkItemDone(nullptr);
    lChart->SetOnGetHintExt(nullptr);
  }
  fViews->Detach();
}

void TTreeMapChartBasePresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // Layouts for the element shown so far are stopped before the base class switches to the new
  // one. A further update of the same element lets them run.
  if (pToDisplay != GetCurrentHierarchicalObject() && HasChart())
    fViews->GetChart()->RequestNewToken();
  if (!pToDisplay) {
    // With nothing to show, the old snapshot and the highlight are let go, since their references
    // would keep the former tree in memory.
    fLayout = Make<TTreemapLayoutData>();
    fHighlightedElement = nullptr;
  }
  TChartBasePresenter::Update(pToDisplay, pUpdateLevel);
}

void TTreeMapChartBasePresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement,
                                                 TElementOperation pOperation)
{
  // The large number stands for any depth. With /a/b shown, a change at /a/b/c/d passes, while one
  // at /a/c or at /a itself is ignored.
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!pElement || !lCurrent)
    return;
  // Only what happens to the shown element and below it changes the map.
  if (pElement != lCurrent && !IsParentElementOf(lCurrent, pElement, 2147483647))
    return;
  TChartBasePresenter::DoUpdateElement(pElement, pOperation);
}

int32_t TTreeMapChartBasePresenter::GetUpdateDelay(TElementOperation)
{
  return 200;
}

void TTreeMapChartBasePresenter::_UpdateChartInternal()
{
  if (IsCancellationRequested() || !TreemapSettingsOrNil())
    return;
  const TTreeMapAdditionalOptions lOptions = fAdditionalOptions;
  // The legend needs cells that are both shown and coloured by the same kind of key. Owners win
  // over extensions when the array is chosen, as they do when the cells are built.
  if ((lOptions.Contains(tmoShowSingleFiles) && lOptions.Contains(tmoColorizeSingleFiles)) ||
      (lOptions.Contains(tmoShowExtensions) && lOptions.Contains(tmoColorizeExtensions)) ||
      (lOptions.Contains(tmoShowUsers) && lOptions.Contains(tmoColorizeUsers))) {
    if (const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(GetCurrentHierarchicalObject())) {
      const Ref<ICustomAssocSizeArray> lArray =
          lOptions.Contains(tmoShowUsers) ? lProvider->GetUserSizeArray() : lProvider->GetExtensionSizeArray();
      // An empty distribution leaves the previous legend content in place.
      if (lArray && !lArray->IsEmpty())
        FillLegend(lArray);
    }
  }
  GetChart()->MarkStale();
  RefreshChartOptions();
}

void TTreeMapChartBasePresenter::RefreshChartOptions()
{
  // Copies the user's settings into the chart and into fAdditionalOptions, which the next layout
  // takes along. Derived presenters call this first and then put their own values on top.
  TQIVDiskSpaceGlobalOptions* lSettings = TreemapSettingsOrNil();
  if (!lSettings)
    return;
  ITreemapControl* lChart = GetChart();
  if (lSettings->ChartTreemap3D()) {
    // The cushion painting leaves out no cell for its size, hence the limit of 0.
    fMinimumSize = 0;
    if (lChart->PaintAlgorithm() != paCushion)
      lChart->SetPaintAlgorithm(paCushion);
  } else {
    // The limit grows faster than the setting: 4 gives 8, 9 gives 27 and 16 gives 64.
    fMinimumSize = std::llround(std::pow(static_cast<double>(lSettings->TreeMap2DMinimumSize()), 1.5));
    if (lChart->PaintAlgorithm() != paStandard)
      lChart->SetPaintAlgorithm(paStandard);
  }
  lChart->SetFlag(tmfOLEDragDrop, lSettings->AllowDragDrop() && lSettings->TreemapEnableDragDrop());
  lChart->SetFlag(tmfHotTrackRectangles, true);
  lChart->SetFlag(tmfShowHint, true);
  lChart->SetPadding(lSettings->TreeMapCellPadding());
  // The border reaches a layout through NewWorkItem and not through the chart, so a change has to
  // mark the map stale to be seen.
  if (fBorder != lSettings->TreeMapBorderWidth()) {
    fBorder = lSettings->TreeMapBorderWidth();
    lChart->MarkStale();
  }

  // This option is not taken from the settings: ExportToFile switches it on for one export. It is
  // carried over here because the settings replace the whole set, and the export's own update
  // would otherwise lose it.
  const bool lExpandedOnly = fAdditionalOptions.Contains(tmoExpandedElementsOnly);
  TTreeMapAdditionalOptions lOptions = lSettings->TreeMapAdditionalOptions();
  if (lExpandedOnly)
    lOptions.Include(tmoExpandedElementsOnly);
  // Cells by extension or owner are built from a distribution. Where the shown element has none,
  // their options are taken out, so that the layout does not look for them.
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(lCurrent);
  if ((lOptions.Contains(tmoShowExtensionGroups) || lOptions.Contains(tmoShowExtensions)) &&
      (!lProvider || !lProvider->GetExtensionSizeArray())) {
    lOptions.Exclude(tmoShowExtensionGroups);
    lOptions.Exclude(tmoShowExtensions);
  }
  if (lOptions.Contains(tmoShowUsers) && (!lProvider || !lProvider->GetUserSizeArray()))
    lOptions.Exclude(tmoShowUsers);
  // The free space has a setting of its own, which overrides whatever the stored option set says
  // about it.
  if (lSettings->ChartShowFreeSpace())
    lOptions.Include(tmoShowEmptySpaceOnDrive);
  else
    lOptions.Exclude(tmoShowEmptySpaceOnDrive);
  // Assigned directly, since SetAdditionalOptions would ask for another update from within this
  // one.
  fAdditionalOptions = lOptions;

  lChart->SetFlag(tmfLegend, lOptions.Contains(tmoShowLegend));
  lChart->SetFlag(tmfShowLeafCaptions, lOptions.Contains(tmoShowLeafCaptions));
  lChart->SetFlag(tmfShowNonLeafCaptions, lOptions.Contains(tmoShowNonLeafCaptions));
  lChart->SetFlag(tmfHighlightCellBorders, lOptions.Contains(tmoHighlightCellBorders));
  // Uses the same test as TreeMapGetChildData, so the flag and the root cell that the layout
  // builds agree as long as options and settings stay the same.
  lChart->SetFlag(tmfShowRoot, !FreeSpaceApplies(lCurrent, lOptions, *TModelSettings::Current()));
}

bool TTreeMapChartBasePresenter::FreeSpaceApplies(const Ref<IHierarchicalElement>& pElement,
                                                  TTreeMapAdditionalOptions pOptions, const TModelSettings& pSettings)
{
  // Options and settings come in as parameters, so that a running layout can ask with its snapshot
  // and the main thread with the current values.
  if (!pOptions.Contains(tmoShowEmptySpaceOnDrive) || !pElement)
    return false;
  // Free space belongs to a whole drive: the element must be the root folder of a drive. A view
  // that counts files has no number to give to free bytes.
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (!lRoot || (lRoot->GetState() & rsDriveRoot) == 0 || !pElement->GetFolderState().Contains(fsIsRoot) ||
      TMetaDataHelper::IsViewType(pSettings.ViewMode, vt_Files))
    return false;
  // Without the drive's figures there is no free space to show beside the folder.
  const int64_t lCapacity = lRoot->GetPlainValue(TShellColumns::Volume_TotalSpace());
  return lCapacity > 0 && lCapacity != NoPlainValue;
}

Ref<ITreeMapElement> TTreeMapChartBasePresenter::BuildDriveElement(const Ref<IHierarchicalElement>& pNode,
                                                                   TTreemapLayoutData& pLayout)
{
  // Puts a cell for the whole drive above pNode, with two children: the folder itself at index 0
  // and the free space at index 1.
  const TModelSettings& lSettings = *pLayout.Settings;
  const TShellColumnId lFilter =
      pLayout.Options.Contains(tmoIgnoreGlobalFilters) ? TShellColumns::Invalid() : lSettings.FilteredViewType;
  const Ref<IHierarchicalRoot> lRoot = pNode->GetRoot();
  // An unknown or negative figure counts as 0, so that it cannot spoil the sums below.
  const auto lPlain = [&lRoot](const TShellColumnId& pColumn) {
    const int64_t lValue = lRoot ? lRoot->GetPlainValue(pColumn) : NoPlainValue;
    return lValue == NoPlainValue || lValue < 0 ? int64_t(0) : lValue;
  };
  const int64_t lFree = lPlain(TShellColumns::Volume_FreeSpace());
  const int64_t lCapacity = lPlain(TShellColumns::Volume_TotalSpace());
  const bool lPercent = TMetaDataHelper::IsViewType(lSettings.ViewMode, vt_Percent);

  const Ref<ITreeMapElement> lDrive = Make<TTreeMapElement>(pNode);
  // Has to match the two children stored at the end of this method.
  lDrive->SetChildCount(2);
  lDrive->SetFilterString(QStringLiteral("*"));
  const int64_t lUsed = THierarchicalComparer::GetFilteredValue(Ref<IHierarchicalBase>(pNode),
                                                                lSettings.DefaultViewTypeForPercent, lFilter);
  // The cell is as large as its children together: 700 used and 300 free give 1000. The capacity
  // appears in the caption alone, since it may differ from that sum.
  lDrive->SetValue(lFree + (lUsed == NoPlainValue ? 0 : lUsed));
  // a volume is its mount point: the drive root's own path
  QString lCaption = ResStr("Drive") + QLatin1Char(' ') + pNode->GetFormattedString(Own(vt_FullPath));
  if (!lPercent)
    lCaption += QStringLiteral(" (") + ResStr("Total Disk Space") + QStringLiteral(": ") +
                lSettings.SizeFormat.Format(lCapacity) + QLatin1Char(')');
  lDrive->SetCaption(lCaption);
  // The request for the root comes with index -1. Storing the cell under these parents lets a
  // repeated request find the same object, and with it the same ID, instead of building a second
  // drive cell.
  pLayout.AdditionalElements.insert({-1, -1}, Ref<IInterface>(lDrive));
  pLayout.AdditionalElements.insert({0, -1}, Ref<IInterface>(lDrive));

  const Ref<ITreeMapElement> lFreeSpace = Make<TTreemapElementFreeSpace>(pNode);
  if (TQIVDiskSpaceGlobalOptions* lOptions = TreemapSettingsOrNil())
    lFreeSpace->SetColor(lOptions->ChartFreeSpaceColor());
  lFreeSpace->SetFilterString(QStringLiteral("*"));
  lFreeSpace->SetValue(lFree);
  // In a percent view the share of the capacity is shown, so 300 of 1200 give 25 percent. A
  // capacity of 0 gives 0 instead of a division by zero.
  lFreeSpace->SetCaption(ResStr("Free Space") + QStringLiteral(" (") +
                         (lPercent
                              ? TSizeFormat::FormatPercent(lCapacity > 0 ? lFree * 100.0 / lCapacity : 0.0, 1, iuAlways)
                              : TSizeFormat::Default().Format(lFree)) +
                         QLatin1Char(')'));
  // The children are stored under the drive's identity before the drive has been handed out. This
  // works because Hand later computes the same ID from the same object.
  const TTreemapElementID lDriveID = IdentityOf(Ref<IInterface>(lDrive));
  pLayout.AdditionalElements.insert({lDriveID, 0}, Ref<IInterface>(pNode));
  pLayout.AdditionalElements.insert({lDriveID, 1}, Ref<IInterface>(lFreeSpace));
  return lDrive;
}

void TTreeMapChartBasePresenter::SetAdditionalOptions(TTreeMapAdditionalOptions pOptions)
{
  // Setting the same options again costs no new layout.
  if (pOptions == fAdditionalOptions)
    return;
  fAdditionalOptions = pOptions;
  UpdateChart();
}

void TTreeMapChartBasePresenter::ResetColors()
{
  GetChart()->SetColorScheme(TTreemapColorScheme::Default);
}

std::unique_ptr<QMimeData> TTreeMapChartBasePresenter::CreateDataObject(TTreemapElementID pElementID)
{
  // Null means that nothing can be dragged: in restricted or read-only mode, for an unknown cell,
  // and for an element without a path.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (lSettings->RestrictedMode || lSettings->ReadOnlyMode || pElementID == cNoTreemapElement)
    return nullptr;
  const Ref<IInterface> lElement = OwnLayoutData().ElementFromID(pElementID);
  // A cell that is no element of the tree, such as an extension or the free space, stands for the
  // folder it was built for, so that folder's path is dragged.
  Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lElement);
  if (!lObject)
    if (const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lElement))
      lObject = Supports<IHierarchicalObject>(lAdditional->HierarchicalElement());
  if (!lObject || lObject->GetFullPath().isEmpty())
    return nullptr;
  return TDragData::CreateMimeData({lObject->GetFullPath()}, false);
}

Ref<IInterface> TTreeMapChartBasePresenter::DropTargetOf(TTreemapElementID pElementID)
{
  // The target is looked for in steps: the element of the cell, then the folder an additional cell
  // belongs to, and last the shown element, so that empty space accepts drops as well.
  const Ref<IInterface> lElement =
      pElementID == cNoTreemapElement ? nullptr : OwnLayoutData().ElementFromID(pElementID);
  Ref<IHierarchicalElement> lTarget = Supports<IHierarchicalElement>(lElement);
  if (!lTarget)
    if (const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lElement))
      lTarget = lAdditional->HierarchicalElement();
  if (!lTarget)
    lTarget = GetCurrentHierarchicalObject();
  // files are dropped into their folder
  if (lTarget && lTarget->GetHierarchicalObjectType() == htFile)
    lTarget = lTarget->GetParent();
  return Ref<IInterface>(lTarget);
}

int TTreeMapChartBasePresenter::GetZoom()
{
  // Answers 100 without a map, so that reading the zoom does not create one.
  return HasChart() ? fViews->GetChart()->ZoomFactor() : 100;
}

void TTreeMapChartBasePresenter::SetZoom(int pValue)
{
  GetChart()->SetZoomFactor(std::clamp<int>(pValue, GetMinZoom(), GetMaxZoom()));
}

bool TTreeMapChartBasePresenter::ExportToFile(const TExportOptions& pOptions)
{
  // Shows the element to be exported in the live map, saves the picture and then shows the former
  // state again. Whatever touches the chart's state is sent to the main thread through
  // Synchronize, so the caller may be on another thread.
  bool lResult = true;
  QSize lSize;
  TTreeMapAdditionalOptions lSavedOptions;
  QFont lSavedFont;
  // Paper output needs another font size, so just these two media change the font and have it put
  // back later.
  const bool lForPaper = pOptions.MediaType == cmPrinter || pOptions.MediaType == cmPDF;
  ITreemapControl* lChart = nullptr;
  TQivThread::Synchronize([&] {
    lChart = GetChart();
    lSavedFont = lChart->GetFont();
    lSavedOptions = fAdditionalOptions;
    if (lForPaper) {
      // A page counts in tenths of millimetres: the captions keep their size on paper.
      const int lPPI = std::max(1, lChart->GetLogicalDpiY());
      // A font is defined in pixels or in points. Points are converted first: 9 points at 96 dpi
      // are 12 pixels.
      const double lHeight =
          lSavedFont.pixelSize() > 0 ? lSavedFont.pixelSize() : lSavedFont.pointSizeF() * lPPI / 72.0;
      QFont lPaperFont = lSavedFont;
      // An inch has 254 tenths of a millimetre, so 12 pixels at 96 dpi become 31.75, rounded to
      // 32. The lower bound of 1 matters because Qt rejects a pixel size of 0.
      lPaperFont.setPixelSize(std::max(1, static_cast<int>(Round(std::abs(lHeight) * 254.0 / lPPI))));
      lChart->SetFont(lPaperFont);
    }
    // Set before Update, so that the layout for the export already leaves out what is below
    // collapsed folders.
    if (ExportExpandedOnly(pOptions))
      fAdditionalOptions.Include(tmoExpandedElementsOnly);
    lSize = GetExportImageSize(pOptions, lChart->GetSize());
    // A size below one pixel is reported as false, yet the picture is still saved, with the size
    // of the shown map.
    if (lSize.width() < 1 || lSize.height() < 1)
      lResult = false;
    Update(Supports<IHierarchicalElement>(pOptions.Settings.HierarchicalObject()), ualFull);
  });
  // Puts the view back from its destructor, so that this also happens when saving throws.
  struct TShowManagersElementAgain
  {
    TTreeMapChartBasePresenter& Presenter;
    TTreeMapAdditionalOptions Options;
    bool RestoreFont;
    QFont Font;
    ~TShowManagersElementAgain()
    {
      TQivThread::Synchronize([this] {
        // Returns to the element the manager holds at this moment, which may have changed during
        // the export.
        if (const Ref<IPresenterManager<IHierarchicalElement>> lManager = Presenter.GetPresenterManager())
          Presenter.Update(lManager->GetCurrentHierarchicalObject(), ualFull);
        if (RestoreFont && Presenter.HasChart())
          Presenter.fViews->GetChart()->SetFont(Font);
        // Comes after the update and starts another one if the options differ. RefreshChartOptions
        // carries the expanded-only option over, so it would stay on without this line.
        Presenter.SetAdditionalOptions(Options);
      });
    }
  } lAgain{*this, lSavedOptions, lForPaper, lSavedFont};
  // A JPEG picture carries the view's title.
  const QString lSuffix = QFileInfo(pOptions.FilePath).suffix();
  // The suffix is compared without regard to case, so "Map.JPG" gets the title too. For other
  // formats the title stays empty.
  const bool lJpeg =
      lSuffix.compare(u"jpg", Qt::CaseInsensitive) == 0 || lSuffix.compare(u"jpeg", Qt::CaseInsensitive) == 0;
  // a size below one pixel stands for the shown one
  lChart->SaveToFile(pOptions.FilePath, lSize.width() < 1 ? -1 : lSize.width(),
                     lSize.height() < 1 ? -1 : lSize.height(), lJpeg ? GetTitle() : QString());
  return lResult;
}

void TTreeMapChartBasePresenter::SetColorScheme(TTreemapColorScheme pScheme)
{
  GetChart()->SetColorScheme(pScheme);
}

bool TTreeMapChartBasePresenter::IsSchemeActive(TTreemapColorScheme pScheme)
{
  return GetChart()->IsSchemeActive(pScheme);
}

void TTreeMapChartBasePresenter::SetHighlighted(const Ref<IHierarchicalElement>& pElement)
{
  if (pElement == fHighlightedElement)
    return;
  // The highlight is handed to a layout when that layout is created, so the map has to be marked
  // stale for a change to show.
  fHighlightedElement = pElement;
  if (HasChart())
    fViews->GetChart()->MarkStale();
}

bool TTreeMapChartBasePresenter::CheckHighlight(const Ref<IInterface>& pCell,
                                                const Ref<IHierarchicalElement>& pHighlighted) const
{
  // Cells that are no tree elements, such as extensions, are not highlighted.
  const Ref<IHierarchicalElement> lCell = Supports<IHierarchicalElement>(pCell);
  if (!lCell || !pHighlighted || !GetCurrentHierarchicalObject())
    return false;
  // The ancestors of the highlighted element count as well: with /a/b/c highlighted, the cells of
  // /a and /a/b are marked too, which keeps the place visible when its own cell is tiny.
  return lCell == pHighlighted || IsParentElementOf(lCell, pHighlighted, 2147483647);
}

Ref<IExpression> TTreeMapChartBasePresenter::ExtractSearchExpression()
{
  // The result is never null: without a usable cell it is an "or" with no parts. The pattern comes
  // from the cell noted by the last ChartContextPopup, for instance "*.jpg;*.png" for a group.
  Ref<IExpression> lResult = Make<TExpressionOr>();
  if (!CanExtractSearchExpression())
    return lResult;
  const Ref<IExpression> lPattern = Make<TStringExpression>(TStringExpressionParameters::Create(
      fFocusElement->GetFilterString(), TStringOperator::Matches, Own(vt_Name), false, false, false));
  return TMultiExpression::Combine<TExpressionOr>({lResult, lPattern});
}

bool TTreeMapChartBasePresenter::CanExtractSearchExpression()
{
  // The focus cell is null after a context menu over an ordinary folder or file, so there is
  // nothing to search for then.
  return fFocusElement && !fFocusElement->GetFilterString().isEmpty();
}

bool TTreeMapChartBasePresenter::CopyToClipboard(TCopyToClipBoardMode)
{
  // Before the first picture has been painted there is nothing to copy, which the caller learns
  // from false.
  if (!HasChart() || fViews->GetChart()->MapImage().isNull())
    return false;
  fViews->GetChart()->CopyToClipboardBitmap();
  return true;
}

void TTreeMapChartBasePresenter::ChartDblClick(QPoint pPoint)
{
  if (!HasChart())
    return;
  // A double click on a folder or file makes it the current element for all views of the manager.
  const Ref<IInterface> lCell = fViews->GetChart()->HitTest(pPoint).TreemapItem.InterfaceReference;
  const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
  if (!lCell || !lManager)
    return;
  if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lCell)) {
    lManager->SetCurrentHierarchicalObject(lElement);
  } else if (const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lCell)) {
    // An additional cell has no place in the tree, so its folder becomes current. The hook runs
    // afterwards and therefore finds the new element in place.
    lManager->SetCurrentHierarchicalObject(lAdditional->HierarchicalElement());
    if (fOnAdditionalElementDoubleClick)
      fOnAdditionalElementDoubleClick(fViews->GetChart());
  }
}

bool TTreeMapChartBasePresenter::ChartContextPopup(QPoint pPoint)
{
  // Cleared before any test, so that a menu opened over nothing cannot act on the cell of an
  // earlier one.
  fFocusElement = nullptr;
  fTreeMapShowFilesPath.clear();
  if (!HasChart() || !GetCurrentHierarchicalObject())
    return false;
  const Ref<IInterface> lCell = fViews->GetChart()->HitTest(pPoint).TreemapItem.InterfaceReference;
  if (!lCell)
    return false;
  // For a folder or file the result is true although fFocusElement stays null; commands that need
  // an additional cell must test for it themselves.
  if (const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lCell)) {
    fFocusElement = lAdditional;
    if (const Ref<IHierarchicalElement> lTarget = lAdditional->HierarchicalElement())
      fTreeMapShowFilesPath = lTarget->GetFormattedString(Own(vt_FullPath));
  }
  return true;
}

bool TTreeMapChartBasePresenter::IsElementExpanded(const Ref<IHierarchicalElement>& pElement)
{
  // Whenever the state cannot be found out, because there is no manager, no fitting view or no
  // state, the answer is "expanded", so that the map shows too much rather than nothing.
  const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
  if (!lManager)
    return true;
  const QList<Ref<IPresenter<IHierarchicalElement>>> lPresenters =
      lManager->GetPresenters({InterfaceQueryOf<IViewStateManager<IHierarchicalElement>>()}, true, {});
  if (lPresenters.isEmpty())
    return true;
  const Ref<IViewStateManager<IHierarchicalElement>> lStates =
      Supports<IViewStateManager<IHierarchicalElement>>(lPresenters.first());
  return !lStates || lStates->GetStateInView(pElement, vsExpanded);
}

// ---- hints -------------------------------------------------------------------------------------------

namespace {
// A cell caption's name part: what stands before the blank before its last "(" (the caption
// is the name and " (" + the formatted value + ")").
QString TreemapCaptionKey(const QString& pCaption)
{
  // "*.txt (12 KB)" gives "*.txt". A caption without a bracket, or with one at its very start, is
  // returned whole, as there is no name to cut off.
  const qsizetype lOpen = pCaption.lastIndexOf(u'(');
  return lOpen < 1 ? pCaption : pCaption.left(lOpen - 1);
}
} // namespace

void TTreeMapChartBasePresenter::TreeMapGetHint(TTreemapElementID pElementID, TTreemapElementID, int,
                                                QString& pHintText)
{
  // Early returns come in two kinds: those without a usable element leave pHintText as it was
  // passed, while those for cells that have nothing to tell clear it.
  TQIVDiskSpaceGlobalOptions* lOptions = TreemapSettingsOrNil();
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!lOptions || !lCurrent || IsUnavailable(lCurrent))
    return;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // The hint follows the view if that shows one of the size columns; in other views, such as
  // percent, the plain size is given.
  const TShellColumnId lSizeColumn = TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_Size) ||
                                             TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_Allocated) ||
                                             TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_CDSize)
                                         ? lSettings->ViewMode
                                         : Own(vt_Size);
  const TShellColumnId lFilter =
      fAdditionalOptions.Contains(tmoIgnoreGlobalFilters) ? TShellColumns::Invalid() : lSettings->FilteredViewType;
  const bool lLong = lOptions->ChartShowLongTooltips();
  IViewTypeColumns* lColumns = lOptions->Columns();

  // A point without a known cell gets the hint of the shown element.
  Ref<IInterface> lElement = pElementID == cNoTreemapElement ? nullptr : OwnLayoutData().ElementFromID(pElementID);
  if (!lElement)
    lElement = lCurrent;

  QString lText;
  // AddHintLine captures this by reference, so it reads the node that is set by the time of the
  // call. It has to be assigned before the first line is added.
  Ref<IHierarchicalElement> lNode;
  // One line for pColumn when the Columns setting holds it; an empty pValue stands for the
  // node's own value in the column.
  const auto AddHintLine = [&](const TShellColumnId& pColumn, QString pValue) {
    Ref<IColumn> lColumn;
    if (!lColumns || !lColumns->TryGetValue(pColumn, lColumn))
      return;
    if (pValue.isEmpty() && lNode)
      pValue = THierarchicalComparer::GetFilteredFormattedString(Ref<IMetaDataFormatter>(lNode), pColumn, lFilter,
                                                                 lSettings->SizeFormat);
    lText += FormatHintLine(TMetaDataHelper::GetCaption(pColumn), pValue);
  };

  if (const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lElement)) {
    lNode = lAdditional->HierarchicalElement();
    if (!lNode || IsUnavailable(lNode))
      return;
    const QString lPath = lNode->GetFormattedString(Own(vt_FullPath));
    // Adds the delimiter only where it is missing: "/" stays "/", "/srv" becomes "/srv/".
    const QString lFolder = TPath::EndsWithPathDelimiter(lPath) ? lPath : lPath + TPath::GetPathDelimiter(lPath);
    const bool lUser = static_cast<bool>(Supports<ITreeMapElementUser>(lAdditional));
    const bool lExtension = static_cast<bool>(Supports<ITreeMapElementExtension>(lAdditional));
    const bool lGroup = static_cast<bool>(Supports<ITreeMapElementExtensionGroup>(lAdditional));
    if (!lUser && !lExtension && !lGroup) {
      pHintText.clear(); // the drive and free-space cells
      return;
    }
    const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(lNode);
    const Ref<ICustomAssocSizeArray> lSizeArray = !lProvider ? nullptr
                                                  : lUser    ? lProvider->GetUserSizeArray()
                                                             : lProvider->GetExtensionSizeArray();
    // The distribution may have gone or become empty since the map was laid out, while its cells
    // can still be pointed at.
    if (!lSizeArray || lSizeArray->IsEmpty()) {
      pHintText.clear();
      return;
    }
    // The folder's own figures, passed along as the whole for the percent line.
    const Ref<IBasicSizeData> lReference = Supports<IBasicSizeData>(lNode);
    const QString lCaption = lAdditional->GetCaption();
    const auto lOfKey = [&](const QString& pKey, TViewType pColumn, bool pWithReference) {
      return lSizeArray->GetFormattedString(pKey, Own(pColumn), lSettings->SizeFormat,
                                            pWithReference ? lReference : nullptr);
    };
    if (lUser || lExtension) {
      // The cell's key is recovered from its caption. An extension's caption has one character
      // more in front, so "*.txt (12 KB)" gives ".txt", while an owner's name is taken as it
      // stands.
      const QString lKey = lUser ? TreemapCaptionKey(lCaption) : TreemapCaptionKey(lCaption).mid(1);
      const QString lName = lUser ? lKey : QLatin1Char('*') + lKey;
      const QString lDisplayPath = lFolder + (lUser ? QLatin1Char('[') + lKey + QLatin1Char(']') : lName);
      if (!lLong) {
        AddHintLine(Own(vt_DisplayPath), lDisplayPath);
        AddHintLine(lSizeColumn, lSizeArray->GetFormattedString(lKey, lSizeColumn, lSettings->SizeFormat, nullptr));
        AddHintLine(Own(vt_Files), lOfKey(lKey, vt_Files, false));
        AddHintLine(Own(vt_Folders), QStringLiteral("0"));
      } else {
        AddHintLine(Own(vt_Name), lName);
        AddHintLine(Own(vt_DisplayPath), lDisplayPath);
        AddHintLine(Own(vt_Size), lOfKey(lKey, vt_Size, false));
        AddHintLine(Own(vt_Allocated), lOfKey(lKey, vt_Allocated, false));
        AddHintLine(Own(vt_Percent), lOfKey(lKey, vt_Percent, true));
        AddHintLine(Own(vt_Files), lOfKey(lKey, vt_Files, false));
        AddHintLine(Own(lUser ? vt_Owner : vt_Extension), lKey);
        AddHintLine(Own(vt_DisplayPathWithoutName), lPath);
        AddHintLine(Own(vt_PathLength), QString());
      }
    } else {
      // a file type group: the sums of the keys the group walk gives this group
      const QString lKey = TreemapCaptionKey(lCaption);
      // The cell itself knows just one value and its caption, so the other columns are summed anew
      // from the extensions that belong to the group.
      const Ref<TSizeData> lSizeData = Make<TSizeData>();
      const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
      TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(
          lSizeArray,
          [&](const QString& pKey, int pGroupIndex, bool) {
            const Ref<IFileTypeGroup> lFileTypeGroup = lGroups ? lGroups->GetItem(pGroupIndex) : nullptr;
            if (lFileTypeGroup && lFileTypeGroup->GetCaption() == lKey)
              lSizeData->Add(lSizeArray->GetOrCreate(pKey));
          },
          true, lGroups);
      const auto lOfGroup = [&](TViewType pColumn) { return lSizeData->GetFormattedString(Own(pColumn)); };
      const QString lDisplayPath = lFolder + QLatin1Char('[') + lKey + QLatin1Char(']');
      if (!lLong) {
        AddHintLine(Own(vt_DisplayPath), lDisplayPath);
        AddHintLine(lSizeColumn, lSizeData->GetFormattedString(lSizeColumn));
        AddHintLine(Own(vt_Files), lOfGroup(vt_Files));
        AddHintLine(Own(vt_Folders), QStringLiteral("0"));
      } else {
        // A share of 25 in a whole of 200 gives 12.5. If the whole is 0 or unknown the share is
        // given as 0.
        const int64_t lWhole = lNode->GetPlainValue(lSettings->DefaultViewTypeForPercent);
        const double lPercent =
            lWhole > 0 && lWhole != NoPlainValue
                ? static_cast<double>(lSizeData->GetPlainValue(lSettings->DefaultViewTypeForPercent)) * 100.0 / lWhole
                : 0.0;
        const QString lPercentText = TSizeFormat::FormatPercent(
            lPercent, static_cast<unsigned>(std::max(0, int(lSettings->SizeFormat.Decimals))),
            lSettings->SizeFormat.IncludeUnit);
        AddHintLine(Own(vt_Name), lKey);
        AddHintLine(Own(vt_DisplayPath), lDisplayPath);
        AddHintLine(Own(vt_Size), lOfGroup(vt_Size));
        AddHintLine(Own(vt_Allocated), lOfGroup(vt_Allocated));
        AddHintLine(Own(vt_Percent), lPercentText);
        AddHintLine(Own(vt_Files), lOfGroup(vt_Files));
        // The wildcards become blanks: "*.jpg;*.png" reads " .jpg; .png".
        AddHintLine(Own(vt_Extension), QString(lAdditional->GetFilterString()).replace(u'*', u' '));
        AddHintLine(Own(vt_DisplayPathWithoutName), lPath);
        AddHintLine(Own(vt_PathLength), QString());
      }
    }
    pHintText = lText.trimmed();
    return;
  }
  lNode = Supports<IHierarchicalElement>(lElement);
  if (!lNode) {
    pHintText.clear();
    return;
  }
  if (IsUnavailable(lNode))
    return;
  // The long text of a folder or file is made by the element itself; the column lines below serve
  // the short form.
  if (lLong) {
    pHintText = lNode->GetFormattedString(Own(vt_LongHintText));
    return;
  }
  AddHintLine(Own(vt_DisplayPath), QString());
  AddHintLine(lSizeColumn, QString());
  AddHintLine(Own(vt_Files), QString());
  AddHintLine(Own(vt_Folders), QString());
  pHintText = lText.trimmed();
}

// ---- layouts -----------------------------------------------------------------------------------------

TTreemapLayoutData& TTreeMapChartBasePresenter::OwnLayoutData()
{
  if (!fLayout)
    fLayout = Make<TTreemapLayoutData>();
  // A snapshot without settings has not come from a work item. It is filled with the current
  // state, so that a request before the first finished layout finds valid settings.
  if (!fLayout->Settings) {
    fLayout->Settings = TModelSettings::Current();
    fLayout->Options = fAdditionalOptions;
    fLayout->Shown = GetCurrentHierarchicalObject();
  }
  return *fLayout;
}

TTreemapLayoutData* TTreeMapChartBasePresenter::LayoutOf(ITreeMapWorkItem& pWorkItem)
{
  // Null for a work item of another kind or with other data; the count and data methods then fall
  // back on OwnLayoutData.
  auto* lItem = dynamic_cast<TTreemapWorkItem*>(&pWorkItem);
  return lItem ? dynamic_cast<TTreemapLayoutData*>(lItem->ProviderData().get()) : nullptr;
}

void TTreeMapChartBasePresenter::NewWorkItem(TTreemapWorkItem& pWorkItem)
{
  // Copies what the layout may need later. The callbacks can run on other threads while the user
  // changes options or folder, so they read this copy and not the presenter.
  Ref<TTreemapLayoutData> lLayout = Make<TTreemapLayoutData>();
  lLayout->Options = fAdditionalOptions;
  lLayout->Shown = GetCurrentHierarchicalObject();
  lLayout->Settings = TModelSettings::Current();
  if (fAdditionalOptions.Contains(tmoExpandedElementsOnly)) {
    // The directory tree's states are read once, here on the main thread.
    lLayout->ExpandedOnly = true;
    QSet<Ref<IHierarchicalElement>> lExpanded;
    QList<Ref<IHierarchicalElement>> lPending;
    if (lLayout->Shown)
      lPending.append(lLayout->Shown);
    while (!lPending.isEmpty()) {
      const Ref<IHierarchicalElement> lNode = lPending.takeLast();
      // The folders below a collapsed one are not visited. They are missing from the set, which
      // makes them count as collapsed too.
      if (!IsElementExpanded(lNode))
        continue;
      lExpanded.insert(lNode);
      lPending.append(FolderChartChildren(lNode, THierarchicalObjectTypes{htFolder, htFileCollection}));
    }
    // The lambda holds its own copy of the set, so layout threads can ask it without touching the
    // directory tree.
    lLayout->IsExpanded = [lExpanded](const Ref<IHierarchicalElement>& pNode) { return lExpanded.contains(pNode); };
  }
  // Icons are made on this thread before the layout starts, as the layout itself merely looks them
  // up.
  PrepareImages(lLayout->Shown);
  pWorkItem.SetProviderData(Ref<IInterface>(lLayout));
  pWorkItem.SetMinimumSize(fMinimumSize);
  pWorkItem.SetBorder(fBorder);
  pWorkItem.SetLegendContent(fLegendContent);
  // Fixed for this layout: a later SetHighlighted marks the map stale and takes effect with the
  // next work item.
  const Ref<IHierarchicalElement> lHighlighted = fHighlightedElement;
  if (lHighlighted) {
    const Ref<TTreeMapChartBasePresenter> lSelf(this);
    pWorkItem.OnCheckHighlight = [lSelf, lHighlighted](const TSortArrayElement& pElement) {
      return lSelf->CheckHighlight(pElement.Data.InterfaceReference, lHighlighted);
    };
  }
}

void TTreeMapChartBasePresenter::WorkItemDone(ITreeMapWorkItem& pWorkItem)
{
  // A cancelled layout is incomplete. The former snapshot stays, so that the cells still on screen
  // keep leading to their elements.
  if (pWorkItem.GetStatus() == TTaskStatus::Canceled)
    return;
  if (TTreemapLayoutData* lLayout = LayoutOf(pWorkItem))
    fLayout = Ref<TTreemapLayoutData>(lLayout);
}

bool TTreeMapChartBasePresenter::IsUnavailable(const Ref<IHierarchicalElement>& pElement)
{
  // An element being removed, or one under a stopped root, must not be asked for children or
  // texts. pElement itself must not be null.
  if (pElement->GetFolderState().Contains(fsRemoving))
    return true;
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  return lRoot && (lRoot->GetState() & RootStateStopped) != 0;
}

void TTreeMapChartBasePresenter::TreeMapGetChildCount(TTreemapElementID pParentID, TTreemapLayoutData* pLayout,
                                                      int& pChildCount)
{
  // Without a snapshot from the work item the presenter's own one serves.
  TTreemapLayoutData& lLayout = pLayout ? *pLayout : OwnLayoutData();
  Ref<IInterface> lUnknown = lLayout.ElementFromID(pParentID);
  // An ID that leads to nothing, as with the request for the root, means the shown element. If
  // there is none, the count stays as the caller set it.
  if (!lUnknown)
    lUnknown = lLayout.Shown;
  if (!lUnknown)
    return;
  const Ref<IHierarchicalElement> lNode = Supports<IHierarchicalElement>(lUnknown);
  if (!lNode) {
    // The number of cells inside an additional cell was recorded while the cells of its folder
    // were built.
    if (const Ref<ITreeMapElement> lElement = Supports<ITreeMapElement>(lUnknown))
      pChildCount = lElement->GetChildCount();
    return;
  }
  pChildCount = 0;
  if (lNode->GetHierarchicalObjectType() == htFile || IsUnavailable(lNode))
    return;
  if (lNode->GetPlainValue(Own(vt_Folders)) > 0) {
    // A collapsed folder is drawn as one cell without contents.
    if (lLayout.ExpandedOnly && lLayout.IsExpanded && !lLayout.IsExpanded(lNode)) {
      pChildCount = 0;
      return;
    }
    // When the presenter gives no folder children, the additional cells below are used even for a
    // folder with sub-folders. That is how a presenter answering 0 here gets a flat map.
    pChildCount = GetFolderChildCount(lNode, lLayout);
    if (pChildCount > 0)
      return;
  }
  pChildCount = BuildAdditionalElements(lNode, lLayout, pChildCount);
}

// The cells below a node without sub-folders: one per extension or owner of its
// distribution, and its single files (inside those cells when there are any). Built once
// per layout: a second request finds them in the dictionary.
int TTreeMapChartBasePresenter::BuildAdditionalElements(const Ref<IHierarchicalElement>& pNode,
                                                        TTreemapLayoutData& pLayout, int pChildCount)
{
  // Works on the snapshot. The options are copied, because a filter may switch some of them off
  // for this node alone.
  const TModelSettings& lSettings = *pLayout.Settings;
  TTreeMapAdditionalOptions lOptions = pLayout.Options;
  // The view's filter by an extension or an owner keeps only the cells and files of that key.
  QString lFilterString;
  bool lFilterByOwner = false;
  if (!lOptions.Contains(tmoIgnoreGlobalFilters) && lSettings.FilteredViewType.IsValid() &&
      lSettings.CustomColumnsMapper) {
    const TShellColumnId& lFilter = lSettings.FilteredViewType;
    try {
      // The column's number is translated into the key it stands for, such as an extension or an
      // owner's name.
      lFilterString = lSettings.CustomColumnsMapper->GetName(static_cast<int32_t>(lFilter.Column.pid));
    } catch (const Exception&) {
      lFilterString.clear(); // a column the mapper does not know filters nothing
    }
    if (lFilter.Column.fmtid == THierarchicalComparer::UsersFilterFormatId) {
      // Extension cells are left out under an owner filter: the comparison below would measure
      // extensions against an owner's name. The files can still be tested one by one.
      lFilterByOwner = true;
      lOptions.Exclude(tmoShowExtensionGroups);
      lOptions.Exclude(tmoShowExtensions);
    } else if (lFilter.Column.fmtid != THierarchicalComparer::ExtensionsFilterFormatId) {
      lFilterString.clear(); // file type groups are not filtered here
    }
  }
  const TTreemapElementID lNodeID = IdentityOf(pNode);
  const int64_t lFiles = pNode->GetPlainValue(Own(vt_Files));
  if (pLayout.AdditionalElements.contains({lNodeID, 0})) {
    // Built before for this layout: the same cells again.
    int lCount = 0;
    // Counting up to the first gap works because the cells of a node are stored under consecutive
    // numbers from 0. Code that adds cells must keep to that.
    while (pLayout.AdditionalElements.contains({lNodeID, lCount}))
      ++lCount;
    return lCount;
  }
  Ref<ICustomAssocSizeArray> lSizeArray;
  if (HasAny(lOptions, {tmoShowExtensionGroups, tmoShowExtensions, tmoShowUsers})) {
    if (const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(pNode))
      lSizeArray = lOptions.Contains(tmoShowUsers) ? lProvider->GetUserSizeArray() : lProvider->GetExtensionSizeArray();
    // An empty distribution is accepted for a node without files; with files it means that there
    // are no figures to build cells from.
    if (!lSizeArray || (lSizeArray->IsEmpty() && lFiles > 0)) {
      // Without a distribution here the layout shows no such cells further down either.
      for (TTreeMapAdditionalOptions* lSet : {&lOptions, &pLayout.Options}) {
        lSet->Exclude(tmoShowExtensionGroups);
        lSet->Exclude(tmoShowExtensions);
        lSet->Exclude(tmoShowUsers);
      }
    }
  }
  // File type groups: one cell per group the keys fall into, holding the keys' cells.
  QHash<QString, Ref<ITreeMapElement>> lGroupElements; // by group caption
  QHash<QString, QStringList> lGroupsOfKey;            // key -> captions of its groups
  QList<Ref<ITreeMapElement>> lGroupOrder;
  const bool lGroups = lOptions.Contains(tmoShowExtensionGroups);
  if (lGroups) {
    const Ref<IFileTypeGroups> lFileTypes = TExtensionSizeArray::CurrentFileTypeGroups();
    // The type serves as a table of sums here, keyed by group caption instead of extension.
    const Ref<ICustomAssocSizeArray> lGroupSizeData = Make<TExtensionSizeArray>();
    const Ref<IBasicSizeData> lReference = Supports<IBasicSizeData>(pNode);
    TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(
        lSizeArray,
        [&](const QString& pKey, int pGroupIndex, bool) {
          if (!lFilterString.isEmpty() && pKey.compare(lFilterString, Qt::CaseInsensitive) != 0)
            return;
          const Ref<IFileTypeGroup> lGroup = lFileTypes ? lFileTypes->GetItem(pGroupIndex) : nullptr;
          if (!lGroup)
            return;
          const QString lName = lGroup->GetCaption();
          // Value and caption are written again with every key, from the running sum: after .jpg
          // with 30 and .png with 20 the group shows 30, then 50. The last key leaves the final
          // figures.
          lGroupSizeData->GetOrCreate(lName)->Add(lSizeArray->GetOrCreate(pKey));
          // A key may be in several groups; its cell and its files are then placed in each of
          // them.
          lGroupsOfKey[pKey].append(lName);
          Ref<ITreeMapElement> lElement = lGroupElements.value(lName);
          if (!lElement) {
            lElement = Make<TTreemapElementExtensionGroup>(pNode);
            if (lOptions.Contains(tmoColorizeExtensionGroups))
              lElement->SetColor(TCustomAssocSizeArray::GetColorForKey(lName.toLower()));
            // The size before the append is the next free number, so the groups get 0, 1, 2 and so
            // on.
            pLayout.AdditionalElements.insert({lNodeID, lGroupOrder.size()}, Ref<IInterface>(lElement));
            lGroupOrder.append(lElement);
            lGroupElements.insert(lName, lElement);
          }
          // Grows from "*.jpg" to "*.jpg;*.png". The search expression and the icon of a group are
          // both taken from this text.
          lElement->SetFilterString(lElement->GetFilterString().isEmpty()
                                        ? QLatin1Char('*') + pKey
                                        : lElement->GetFilterString() + QStringLiteral(";*") + pKey);
          lElement->SetValue(lGroupSizeData->GetValue(lName, lSettings.DefaultViewTypeForPercent, lReference));
          lElement->SetCaption(
              lName + QStringLiteral(" (") +
              lGroupSizeData->GetFormattedString(lName, lSettings.ViewMode, lSettings.SizeFormat, lReference) +
              QLatin1Char(')'));
        },
        true, lFileTypes);
    pChildCount = static_cast<int>(lGroupOrder.size());
  }
  QHash<QString, Ref<ITreeMapElement>> lByKey;
  if (lOptions.Contains(tmoShowExtensions) || lOptions.Contains(tmoShowUsers)) {
    const bool lExtensions = lOptions.Contains(tmoShowExtensions);
    const bool lColorize = lOptions.Contains(tmoColorizeExtensions) || lOptions.Contains(tmoColorizeUsers);
    const Ref<IBasicSizeData> lReference = Supports<IBasicSizeData>(pNode);
    int lCount = 0;
    for (const QString& lKey : lSizeArray->GetKeys(true)) {
      if (!lFilterString.isEmpty() && lKey.compare(lFilterString, Qt::CaseInsensitive) != 0)
        continue;
      if (lGroups && !lGroupsOfKey.contains(lKey))
        continue; // a key in no group has no cell; the keys after it still fill their groups
      Ref<ITreeMapElement> lElement;
      if (lExtensions)
        lElement = Make<TTreemapElementExtension>(pNode);
      else
        lElement = Make<TTreemapElementUser>(pNode);
      lElement->SetValue(lSizeArray->GetValue(lKey, lSettings.DefaultViewTypeForPercent, lReference));
      // The element starts with a caption of its own kind, which is kept in front of the key.
      lElement->SetCaption(lElement->GetCaption() + lKey + QStringLiteral(" (") +
                           lSizeArray->GetFormattedString(lKey, lSettings.ViewMode, lSettings.SizeFormat, lReference) +
                           QLatin1Char(')'));
      lElement->SetFilterString(QLatin1Char('*') + lKey);
      if (lColorize)
        lElement->SetColor(TCustomAssocSizeArray::GetColorForKey(lKey));
      if (lGroups) {
        // Inside each group the key belongs to.
        for (const QString& lName : lGroupsOfKey.value(lKey)) {
          const Ref<ITreeMapElement>& lGroup = lGroupElements[lName];
          // The same cell object goes into each group of its key. Its number is the group's count
          // so far, which therefore has to be raised right after.
          pLayout.AdditionalElements.insert({IdentityOf(lGroup), lGroup->GetChildCount()}, Ref<IInterface>(lElement));
          lGroup->SetChildCount(lGroup->GetChildCount() + 1);
        }
      } else {
        pLayout.AdditionalElements.insert({lNodeID, lCount}, Ref<IInterface>(lElement));
      }
      ++lCount;
      // Stored in lower case, because the files below look up their cell with a lower-case key.
      lByKey.insert(lKey.toLower(), lElement);
    }
    // With groups the node's direct children are the groups, counted above; the key cells are one
    // level deeper.
    if (!lGroups)
      pChildCount = lCount;
  }
  if (lOptions.Contains(tmoShowSingleFiles) && lFiles > 0) {
    // The simple case, with neither cells nor filter nor caching: the files are ordinary folder
    // children. Nothing is stored, so TreeMapGetChildData fetches them through GetFolderChild.
    if (!HasAny(lOptions, {tmoShowExtensionGroups, tmoShowExtensions, tmoCacheSingleFiles, tmoShowUsers}) &&
        lFilterString.isEmpty())
      return GetFolderChildCount(pNode, pLayout);
    // Collects the files of the whole branch, not just those directly in the node, since the
    // distribution also covers the sub-folders.
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = pNode->GetEnumeratorFiltered(
        TRecursionLevel::Create(Own(vt_DirLevel), 2147483647, false, THierarchicalObjectTypes{htFile}, nullptr));
    // Waits here until the list is ready, which holds up the layout's thread.
    const Ref<IHierarchicalElementEnumerator> lEnumerator = lFuture ? lFuture->GetValue() : nullptr;
    int lCount = 0;
    while (lEnumerator && lEnumerator->MoveNext()) {
      const Ref<IHierarchicalElement> lFile = lEnumerator->GetCurrent();
      if (!lFile)
        continue;
      // The filter's key and the cell's key can be of different kinds: with a filter by owner and
      // cells by extension, a file is tested by its owner and sorted by its extension.
      const QString lOwner = lFile->GetFormattedString(Own(vt_Owner));
      if (!lFilterString.isEmpty() &&
          (lFilterByOwner ? lOwner : FileKey(lFile)).compare(lFilterString, Qt::CaseInsensitive) != 0)
        continue;
      const QString lKey = lOptions.Contains(tmoShowUsers) ? lOwner.toLower() : FileKey(lFile);
      // The file goes into the cell of its key. If there are groups but no key cells it goes
      // straight into each group of its extension. With neither, it has no parent here.
      QList<Ref<ITreeMapElement>> lParents;
      if (const Ref<ITreeMapElement> lParent = lByKey.value(lKey.isEmpty() ? QStringLiteral(".") : lKey))
        lParents.append(lParent);
      else if (lGroups && lByKey.isEmpty())
        for (const QString& lName : lGroupsOfKey.value(lKey))
          lParents.append(lGroupElements.value(lName));
      for (const Ref<ITreeMapElement>& lParent : std::as_const(lParents)) {
        // A cell that received a file has a child count above 0 from now on, which
        // FillAdditionalItem reports as having children.
        pLayout.AdditionalElements.insert({IdentityOf(lParent), lParent->GetChildCount()}, Ref<IInterface>(lFile));
        lParent->SetChildCount(lParent->GetChildCount() + 1);
      }
      if (lParents.isEmpty() && lByKey.isEmpty() &&
          (lOptions.Contains(tmoCacheSingleFiles) || !lFilterString.isEmpty())) {
        pLayout.AdditionalElements.insert({lNodeID, lCount}, Ref<IInterface>(lFile));
        // Raised for stored files alone, so that skipped ones leave no gap in the numbers.
        pChildCount = ++lCount;
      }
    }
  }
  return pChildCount;
}

void TTreeMapChartBasePresenter::TreeMapGetChildData(TTreemapElementID pParentID, int pIndex,
                                                     TTreemapElementID pPreviousElementID, TTreemapLayoutData* pLayout,
                                                     TTreemapItem& pData)
{
  TTreemapLayoutData& lLayout = pLayout ? *pLayout : OwnLayoutData();
  // Set first, so that an early return tells the control that there is no such child.
  pData.ID = cNoTreemapElement;
  // Stored cells come first. If there is none under this parent and number, the parent itself is
  // looked up and asked for its child further down.
  Ref<IInterface> lElement = lLayout.AdditionalElements.value({pParentID, pIndex});
  const bool lFound = static_cast<bool>(lElement);
  if (!lElement && pParentID != cNoTreemapElement)
    lElement = lLayout.ElementFromID(pParentID);
  if (!lElement) {
    // The root request: a drive root may stand beside its drive's free space.
    lElement = lLayout.Shown;
    if (!lElement)
      return;
    // The drive cell takes the place of the shown folder, which becomes its first child.
    if (FreeSpaceApplies(lLayout.Shown, lLayout.Options, *lLayout.Settings))
      lElement = BuildDriveElement(lLayout.Shown, lLayout);
  }
  if (Ref<IHierarchicalElement> lNode = Supports<IHierarchicalElement>(lElement)) {
    if (IsUnavailable(lNode))
      return;
    // Just a parent that was looked up by its ID, or the shown element, still has to be turned
    // into its child. An element found directly is the answer already, and a negative index asks
    // for the element itself.
    if (pIndex >= 0 && !lFound) {
      lNode = GetFolderChild(lNode, pPreviousElementID, pIndex, lLayout);
      if (!lNode)
        return;
    }
    FillNodeItem(lNode, lLayout, pData);
  } else if (const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lElement)) {
    FillAdditionalItem(lAdditional, lLayout, pData);
  }
}

void TTreeMapChartBasePresenter::FillNodeItem(const Ref<IHierarchicalElement>& pNode, TTreemapLayoutData& pLayout,
                                              TTreemapItem& pData)
{
  const TModelSettings& lSettings = *pLayout.Settings;
  const TTreeMapAdditionalOptions lOptions = pLayout.Options;
  const TShellColumnId lFilter =
      lOptions.Contains(tmoIgnoreGlobalFilters) ? TShellColumns::Invalid() : lSettings.FilteredViewType;
  // Registered here so that the control's later requests with this ID find the element again.
  pData.ID = pLayout.Hand(Ref<IInterface>(pNode));
  pData.InterfaceReference = pNode;
  const int64_t lValue = THierarchicalComparer::GetFilteredValue(Ref<IHierarchicalBase>(pNode),
                                                                 lSettings.DefaultViewTypeForPercent, lFilter);
  // The marker for an unknown value must not become the size of a cell.
  pData.Value = lValue == NoPlainValue ? 0 : lValue;
  const bool lFile = pNode->GetHierarchicalObjectType() == htFile;
  // A folder without sub-folders counts as a parent only if some option puts cells or files into
  // it; otherwise the control would ask for children in vain.
  if (lFile)
    pData.HasChildren = false;
  else if (pNode->GetPlainValue(Own(vt_Folders)) > 0)
    pData.HasChildren = true;
  else
    pData.HasChildren = pNode->GetPlainValue(Own(vt_Files)) > 0 &&
                        HasAny(lOptions, {tmoShowExtensionGroups, tmoShowExtensions, tmoShowSingleFiles, tmoShowUsers});
  // The shown element is named more fully: a root by its title, and with the view's name after the
  // value, as in "data (12 MB - Size)" against "docs (3 MB)" for the others.
  const bool lShown = pNode == pLayout.Shown;
  QString lCaption = lShown && pNode->GetFolderState().Contains(fsIsRoot) ? pNode->GetFormattedString(Own(vt_Title))
                                                                          : pNode->GetFormattedString(Own(vt_Name));
  lCaption += QStringLiteral(" (") + THierarchicalComparer::GetFilteredFormattedString(Ref<IMetaDataFormatter>(pNode),
                                                                                       lSettings.ViewMode, lFilter,
                                                                                       lSettings.SizeFormat)
                                         .trimmed();
  if (lShown)
    lCaption += QStringLiteral(" - ") + TMetaDataHelper::GetCaption(lSettings.ViewMode);
  pData.Caption = lCaption + QLatin1Char(')');
  if (lFile && lOptions.Contains(tmoColorizeSingleFiles)) {
    // Files get their colour by extension, so equal types match across folders. A file without an
    // extension takes the colour of the "(none)" text.
    const QString lKey = FileKey(pNode);
    pData.Color = TCustomAssocSizeArray::GetColorForKey(lKey == QLatin1String(".") ? ResStr("(none)") : lKey);
  }
}

void TTreeMapChartBasePresenter::FillAdditionalItem(const Ref<ITreeMapElement>& pElement, TTreemapLayoutData& pLayout,
                                                    TTreemapItem& pData)
{
  const TTreeMapAdditionalOptions lOptions = pLayout.Options;
  pData.ID = pLayout.Hand(Ref<IInterface>(pElement));
  // Value and caption were worked out when the cell was built; here they are just copied.
  pData.Value = pElement->GetValue();
  pData.Caption = pElement->GetCaption();
  pData.HasChildren = pElement->GetChildCount() > 0;
  pData.InterfaceReference = pElement;
  // A kind of cell keeps its own colour if the option for that kind is on. Free space follows the
  // options for extensions, groups and files, but not the one for owners. In other cases
  // pData.Color stays as passed.
  const bool lColored =
      (lOptions.Contains(tmoColorizeExtensions) && Supports<ITreeMapElementExtension>(pElement)) ||
      (lOptions.Contains(tmoColorizeExtensionGroups) && Supports<ITreeMapElementExtensionGroup>(pElement)) ||
      (lOptions.Contains(tmoColorizeUsers) && Supports<ITreeMapElementUser>(pElement)) ||
      (HasAny(lOptions, {tmoColorizeExtensionGroups, tmoColorizeExtensions, tmoColorizeSingleFiles}) &&
       Supports<ITreeMapElementFreeSpace>(pElement));
  if (lColored)
    pData.Color = pElement->GetColor();
}

void TTreeMapChartBasePresenter::FillLegend(const Ref<ICustomAssocSizeArray>& pSizeArray)
{
  if (!pSizeArray || !TreemapSettingsOrNil())
    return;
  // The colours come from the same function as those of the cells, so legend and map agree. The
  // entries reach the screen with the next work item, which takes a copy of the reference or
  // content at its creation.
  fLegendContent.clear();
  for (const QString& lKey : TCustomAssocSizeArray::GetKeysSorted(pSizeArray, TModelSettings::Current()->ViewMode))
    fLegendContent.append({TCustomAssocSizeArray::GetColorForKey(lKey), lKey});
}

// ---- icons ---------------------------------------------------------------------------------------------

namespace {
// The keys of the icons: the folder's, a plain file's ("."), and extensions with their dot.
const QString cFolderImageKey = QStringLiteral("/");
const QString cFileImageKey = QStringLiteral(".");
} // namespace

void TTreeMapChartBasePresenter::PrepareImages(const Ref<IHierarchicalElement>& pShown)
{
  // A chart that was adopted ready-made has no icon list of this presenter.
  if (!fImages)
    return;
  const int lSize = fImages->Size().height();
  // An icon is made once and then found by its key, so repeated layouts cost no new ones.
  if (fImages->IndexOf(cFolderImageKey) < 0)
    fImages->Add(cFolderImageKey, fViews->FileTypeIcon(QString(), true, lSize));
  if (fImages->IndexOf(cFileImageKey) < 0)
    fImages->Add(cFileImageKey, fViews->FileTypeIcon(QString(), false, lSize));
  const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(pShown);
  const Ref<ICustomAssocSizeArray> lExtensions = lProvider ? lProvider->GetExtensionSizeArray() : nullptr;
  if (!lExtensions)
    return;
  // The extensions of a tree that changed are summed over all its folders: where the chart
  // lays out on the pool, so are they, and icons new to the list come with a layout of their
  // own. The cells of a layout made meanwhile show the plain file's icon.
  const auto* lArray = dynamic_cast<const TCustomAssocSizeArray*>(lExtensions.get());
  if (lArray && lArray->NeedsSum() && HasChart() && fViews->GetChart()->Flags().Contains(tmfPaintConcurrent)) {
    // One sum at a time is enough. Layouts started in the meantime return here, and the pending
    // one brings the icons.
    if (fExtensionSumPending)
      return;
    fExtensionSumPending = true;
    const Ref<TTreeMapChartBasePresenter> lSelf(this);
    TDelayedProcedure::CreateAndQueue([lSelf, lExtensions] {
      // The keys are summed on the pool; the icons are then added on the main thread, where the
      // list and the views are used.
      const QStringList lKeys = lExtensions->GetKeys(true);
      QueueOnMainThread([lSelf, lKeys] {
        lSelf->fExtensionSumPending = false;
        // The map is marked stale only if an icon was really added. The new layout comes through
        // PrepareImages again, so marking it in every case could repeat without end.
        if (lSelf->AddExtensionImages(lKeys) && lSelf->HasChart())
          lSelf->fViews->GetChart()->MarkStale();
      });
    });
    return;
  }
  AddExtensionImages(lExtensions->GetKeys(true));
}

bool TTreeMapChartBasePresenter::AddExtensionImages(const QStringList& pKeys)
{
  if (!fImages)
    return false;
  const int lSize = fImages->Size().height();
  bool lAdded = false;
  for (const QString& lKey : pKeys)
    if (lKey.size() > 1 && fImages->IndexOf(lKey.toLower()) < 0) {
      // The views are given a made-up name such as "file.txt", since the icon depends on the
      // extension. The result tells the caller whether a new layout is worthwhile.
      fImages->Add(lKey.toLower(), fViews->FileTypeIcon(QStringLiteral("file") + lKey.toLower(), false, lSize));
      lAdded = true;
    }
  return lAdded;
}

int TTreeMapChartBasePresenter::ImageIndexOf(const TTreemapItem& pItem, TTreemapLayoutData& pLayout,
                                             const TTreemapImageList* pImages)
{
  const TTreemapImageList* lImages = pImages;
  // The answer -1 stands for a cell without an icon.
  if (!lImages)
    return -1;
  const auto lOfExtension = [lImages](const QString& pExtension) {
    // An extension whose icon is not in the list yet gets the plain file's one.
    const int lIndex = pExtension.size() > 1 ? lImages->IndexOf(pExtension.toLower()) : -1;
    return lIndex >= 0 ? lIndex : lImages->IndexOf(cFileImageKey);
  };
  const Ref<IInterface> lElement = pLayout.ElementFromID(pItem.ID);
  if (const Ref<IHierarchicalElement> lNode = Supports<IHierarchicalElement>(lElement))
    return lNode->GetHierarchicalObjectType() == htFile ? lOfExtension(FileKey(lNode))
                                                        : lImages->IndexOf(cFolderImageKey);
  const Ref<ITreeMapElement> lAdditional = Supports<ITreeMapElement>(lElement);
  if (!lAdditional)
    return lImages->IndexOf(cFileImageKey);
  // Free space and owners have no file type that an icon could show.
  if (Supports<ITreeMapElementFreeSpace>(lAdditional) || Supports<ITreeMapElementUser>(lAdditional))
    return -1;
  // an extension's, a group's first extension's ("*.txt;*.log" gives ".txt"); the drive
  // cell stands for its root folder
  if (Supports<ITreeMapElementExtension>(lAdditional) || Supports<ITreeMapElementExtensionGroup>(lAdditional))
    return lOfExtension(lAdditional->GetFilterString().section(u';', 0, 0).mid(1));
  return lImages->IndexOf(cFolderImageKey);
}

// ---- TKorvalinTreeMapChartPresenter -----------------------------------------------------------------

int TKorvalinTreeMapChartPresenter::GetFolderChildCount(const Ref<IHierarchicalElement>& pElement,
                                                        TTreemapLayoutData& pLayout)
{
  if (!pElement)
    return 0;
  // Goes through the layout's cache, as GetFolderChild does, so that the number given here and the
  // children fetched by index come from one list.
  return static_cast<int>(
      pLayout
          .ChildrenOf(pElement, [](const Ref<IHierarchicalElement>& pFolder) { return FolderChartChildren(pFolder); })
          .size());
}

Ref<IHierarchicalElement> TKorvalinTreeMapChartPresenter::GetFolderChild(const Ref<IHierarchicalElement>& pParent,
                                                                         TTreemapElementID, int pIndex,
                                                                         TTreemapLayoutData& pLayout)
{
  // Tested here as well as in the caller, because the state of a folder can change while a layout
  // is running.
  if (!pParent || pIndex < 0 || pParent->GetFolderState().Contains(fsRemoving))
    return nullptr;
  if (const Ref<IHierarchicalRoot> lRoot = pParent->GetRoot(); lRoot && (lRoot->GetState() & RootStateStopped) != 0)
    return nullptr;
  const QList<Ref<IHierarchicalElement>>& lChildren = pLayout.ChildrenOf(
      pParent, [](const Ref<IHierarchicalElement>& pFolder) { return FolderChartChildren(pFolder); });
  // An index past the end gives null, which TreeMapGetChildData passes on as "no such child".
  return pIndex < lChildren.size() ? lChildren.at(pIndex) : nullptr;
}

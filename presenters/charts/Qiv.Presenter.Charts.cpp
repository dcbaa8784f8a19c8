/*
 * Collects the elements a folder chart shows and steers a chart presenter's redraws, export size
 * and texts. Update and UpdateStatus both lead to UpdateChart, which hands _UpdateChartInternal to
 * the main thread. Around that call they set fKeepSelection, which tells whether the displayed
 * element stayed the same, and clear it again on every way out.
 */
#include "presenters/charts/Qiv.Presenter.Charts.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Qiv.ModelSettings.h"

#include <algorithm>
#include <cmath>

QList<Ref<IHierarchicalElement>> FolderChartChildren(const Ref<IHierarchicalElement>& pFolder,
                                                     THierarchicalObjectTypes pTypes)
{
  QList<Ref<IHierarchicalElement>> lChildren;
  // One level below the folder itself: a folder at level 2 asks for level 3.
  const double lChildLevel = static_cast<double>(pFolder->GetPlainValue(Own(vt_DirLevel))) + 1;
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
      pFolder->GetEnumeratorFiltered(TRecursionLevel::Create(Own(vt_DirLevel), lChildLevel, false, pTypes, nullptr));
  if (!lFuture)
    return lChildren;
  const Ref<IHierarchicalElementEnumerator> lElements = lFuture->GetValue();
  if (!lElements)
    return lChildren;
  while (lElements->MoveNext())
    if (const Ref<IHierarchicalElement> lElement = lElements->GetCurrent())
      lChildren.append(lElement);
  return lChildren;
}

QList<Ref<IHierarchicalElement>> FolderChartChildren(const Ref<IHierarchicalElement>& pFolder)
{
  QList<Ref<IHierarchicalElement>> lChildren =
      FolderChartChildren(pFolder, THierarchicalObjectTypes{htFolder, htFileCollection});
  // Files are a fallback, listed only when the folder has neither subfolders nor file collections
  // but counts files.
  if (lChildren.isEmpty() && pFolder->GetPlainValue(Own(vt_Files)) > 0)
    lChildren = FolderChartChildren(pFolder, THierarchicalObjectTypes{htFile});
  return lChildren;
}

TChartBasePresenter::TChartBasePresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                         const TPresenterID& pPresenterID)
    : TVizoZorerEvorizizuzPresenter<IHierarchicalElement>(pPresenterManager, pPresenterID)
{
}

void TChartBasePresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // Read before the base call, which may change the current element; read afterwards, the
  // comparison would always find them equal.
  const Ref<IHierarchicalElement> lBefore = GetCurrentHierarchicalObject();
  TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Update(pToDisplay, pUpdateLevel);
  fKeepSelection = GetCurrentHierarchicalObject() == lBefore;
  try {
    if (pUpdateLevel > ualRepaint)
      UpdateChart();
    else if (pToDisplay)
      RefreshChartOptions();
  } catch (...) {
    fKeepSelection = false;
    throw;
  }
  fKeepSelection = false;
}

void TChartBasePresenter::UpdateStatus(TUpdateLevel pUpdateLevel)
{
  TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::UpdateStatus(pUpdateLevel);
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lCurrent ? lCurrent->GetRoot() : nullptr;
  // During a running scan only ualFull gets past this point.
  if (!lRoot || ((lRoot->GetState() & RootStateScanRunning) != 0 && pUpdateLevel != ualFull))
    return;
  // The refresh that takes the count covers the requests that arrive while it runs.
  if (fUpdateCount.fetch_add(1, std::memory_order_acq_rel) + 1 > 1)
    return;
  fKeepSelection = true;
  try {
    UpdateChart();
  } catch (...) {
    fKeepSelection = false;
    fUpdateCount.store(0, std::memory_order_release);
    throw;
  }
  fKeepSelection = false;
  // Set to 0 rather than counted down, because the requests turned away have added to the count
  // too. After one refresh and two such requests it stands at 3, and any remainder would block
  // every later refresh.
  fUpdateCount.store(0, std::memory_order_release);
}

void TChartBasePresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation)
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!lCurrent || !pElement)
    return;
  // A finish notice counts only for the displayed element; other operations pass for any element.
  if (pOperation == tvoFinished && pElement != lCurrent)
    return;
  TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::DoUpdateElement(pElement, pOperation);
}

void TChartBasePresenter::UpdateChart()
{
  // The closure holds the presenter until it ran; a disposed presenter draws no more.
  const Ref<TChartBasePresenter> lSelf(this);
  ExecuteInMainThread([lSelf] {
    // Tested when the closure runs, so a cancellation made after the hand-over still counts.
    if (!lSelf->IsCancellationRequested())
      lSelf->_UpdateChartInternal();
  });
}

// A dimension of -1 is derived from the other through the ratio, height over width, or taken from
// the control when both are -1. With ratio 0.5, a height of 300 gives width 600.
QSize TChartBasePresenter::GetExportImageSize(const TExportOptions& pOptions, const QSize& pControlSize)
{
  const bool lUnattended = TRunMode::Unattended();
  int lWidth = pOptions.ImageWidth;
  if (lWidth == -1) {
    lWidth = pOptions.ImageHeight == -1 ? pControlSize.width()
                                        : static_cast<int>(std::ceil(pOptions.ImageHeight / GetExportAspectRatio()));
    if (lUnattended)
      lWidth = std::max(lWidth, GetMinUnattendedExportWidth());
  }
  // The minimum also raises an explicit width, and a derived height follows the raised value:
  // width 800, minimum 1000 and ratio 0.5 give height 500.
  lWidth = std::max(lWidth, pOptions.MinImageWidth);
  int lHeight = pOptions.ImageHeight;
  if (lHeight == -1) {
    lHeight = pOptions.ImageWidth == -1 ? pControlSize.height()
                                        : static_cast<int>(std::ceil(GetExportAspectRatio() * lWidth));
    if (lUnattended)
      lHeight = std::max(lHeight, GetMinUnattendedExportHeight());
  }
  lHeight = std::max(lHeight, pOptions.MinImageHeight);
  return QSize(lWidth, lHeight);
}

QString TChartBasePresenter::GetChartTitle()
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  return lCurrent ? lCurrent->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Title)) : QString();
}

QString TChartBasePresenter::GetViewTypeCaption()
{
  // Follows the global view mode, so it needs no current element.
  return TMetaDataHelper::GetCaption(TModelSettings::Current()->ViewMode);
}

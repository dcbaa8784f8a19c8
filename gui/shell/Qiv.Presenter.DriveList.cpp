#include "gui/shell/Qiv.Presenter.DriveList.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTimer>

TQivDriveListPresenter::TQivDriveListPresenter(TQivDriveList* pDriveList,
                                               const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                               const TPresenterID& pPresenterID,
                                               TRefreshDrivelistListsEvent pOnRefreshLists,
                                               TQIVDiskSpaceGlobalOptions* pSettings)
    : TVizoZorerEvorizizuzPresenter<IHierarchicalElement>(pPresenterManager, pPresenterID)
    , fDriveList(pDriveList)
    , fOnRefreshLists(std::move(pOnRefreshLists))
    , fSettings(pSettings)
{
  TQivDriveListModel* lModel = pDriveList->Model();
  lModel->DimUnavailable = true;
  lModel->UnavailableHint = NotAvailableText();
  fColumnsConnection =
      QObject::connect(pDriveList, &TQivDriveList::ColumnsCreated, pDriveList, [this] { DriveListCreateColumns(); });
  pDriveList->CreateColumns();
}

QString TQivDriveListPresenter::NotAvailableText()
{
  return ResStr("This drive/path is currently not available.");
}

namespace {
// The settings object of the column layout.
const QString cColumnLayoutName = QStringLiteral("DriveListColumns");
} // namespace

TQIVDiskSpaceGlobalOptions* TQivDriveListPresenter::Settings() const
{
  return fSettings ? fSettings : TQIVDiskSpaceGlobalOptions::Instance();
}

void TQivDriveListPresenter::DriveListCreateColumns()
{
  if (!fDriveList)
    return;
  TQivDriveListModel* lModel = fDriveList->Model();
  const QString lFree = ResStr("Free");
  // device-independent pixels
  const int lDpi = std::max(1, fDriveList->logicalDpiX());
  const auto lScaled = [lDpi](int pWidth) { return pWidth * lDpi / 96; };
  lModel->SetColumnCaption(TShellColumns::FreeSize(), lFree);
  lModel->SetColumnCaption(TShellColumns::QivDriveListFreePercentage(), QStringLiteral("% ") + lFree);
  lModel->SetColumnCaption(TCustomDriveListColumns::UsedSize(), ResStr("Used"));
  if (!fInitialized) {
    fInitialized = true;
    // the first widths; from then on the user's, kept in the layout
    lModel->SetColumnWidth(TShellColumns::FullCapacity(), lScaled(90));
    lModel->SetColumnWidth(TShellColumns::FreeSize(), lScaled(75));
    lModel->SetColumnWidth(TShellColumns::QivDriveListFreePercentage(), lScaled(85));
    lModel->SetColumnWidth(TCustomDriveListColumns::UsedSize(), lScaled(75));
    const TQIVDiskSpaceGlobalOptions* lSettings = Settings();
    lModel->SetColumnVisible(TCustomDriveListColumns::UsedSize(),
                             lSettings && TMetaDataHelper::IsIn(TCustomDriveListColumns::UsedSize(),
                                                                lSettings->VisibleDriveListCustomColumns()));
    // the stored layout of the columns applies over these defaults
    if (TQIVDiskSpaceGlobalOptions* lWritable = Settings())
      lWritable->RegisterObject(fDriveList->ColumnLayout(), cColumnLayoutName);
  }
  lModel->SetColumnVisible(TCustomDriveListColumns::SMART(), false);
}

void TQivDriveListPresenter::SaveCustomColumnVisibility()
{
  if (!fInitialized || IsCancellationRequested() || !fDriveList)
    return;
  TQIVDiskSpaceGlobalOptions* lSettings = Settings();
  if (!lSettings)
    return;
  const TQivDriveListModel* lModel = fDriveList->Model();
  const int lUsed = lModel->ColumnOf(TCustomDriveListColumns::UsedSize());
  const bool lVisible = lUsed >= 0 && lModel->Columns().at(size_t(lUsed)).Visible;
  lSettings->SetVisibleDriveListCustomColumns(lVisible ? TMetaDataArray{TCustomDriveListColumns::UsedSize()}
                                                       : TMetaDataArray{});
}

TQivDriveListPresenter::~TQivDriveListPresenter()
{
  QObject::disconnect(fColumnsConnection);
}

void TQivDriveListPresenter::Dispose()
{
  // Once: the window's close disposes the presenter, and the last reference to it (which a
  // work item may hold, on a worker thread) disposes it again, when its list may be gone.
  if (fDisposed.exchange(true))
    return;
  if (fInitialized && fDriveList)
    fDriveList->Model()->Clear();
  SaveCustomColumnVisibility();
  // the layout goes to the settings before the list, which owns it, may go
  if (fInitialized && fDriveList)
    if (TQIVDiskSpaceGlobalOptions* lSettings = Settings()) {
      if (!IsCancellationRequested())
        lSettings->WriteObject(fDriveList->ColumnLayout(), cColumnLayoutName, QString(), nullptr);
      lSettings->UnregisterObject(cColumnLayoutName, false, fDriveList->ColumnLayout());
    }
  QObject::disconnect(fColumnsConnection);
  TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Dispose();
}

void TQivDriveListPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Update(pToDisplay, pUpdateLevel);
  // Disposed, the presenter rebuilds nothing: also not for a change queued before.
  if (pUpdateLevel != ualConfigChanged || IsCancellationRequested())
    return;
  // The list is a widget: it is looked at on the main thread only.
  if (!IsMainThread()) {
    const Ref<TQivDriveListPresenter> lSelf = this;
    QueueOnMainThread([lSelf, pToDisplay, pUpdateLevel] { lSelf->Update(pToDisplay, pUpdateLevel); });
    return;
  }
  if (!fDriveList || !fDriveList->isEnabled())
    return;
  RebuildList();
}

void TQivDriveListPresenter::RebuildList()
{
  SaveCustomColumnVisibility();
  QStringList lExtra, lExcluded;
  if (fOnRefreshLists)
    fOnRefreshLists(lExtra, lExcluded);
  const TQIVDiskSpaceGlobalOptions* lSettings = Settings();
  const uint32_t* lColors = lSettings && lSettings->IsDarkMode() ? cDarkColors : cLightColors;
  TQivDriveListModel* lModel = fDriveList->Model();
  lModel->WarnColor = lColors[1];
  lModel->ErrorColor = lColors[2];
  fDriveList->SetStatusBarColor(lColors[0]);
  fDriveList->SetExcludeList(lExcluded);
  fDriveList->FullRefresh();
  fDriveList->AddStrings(lExtra);
  if (lSettings)
    fDriveList->SetShowShellObjectNames(lSettings->DriveListShowShellObjectNames());
}

QList<TDriveListRow> TQivDriveListPresenter::Rows() const
{
  QList<TDriveListRow> lRows;
  const TQivDriveListModel* lModel = fDriveList->Model();
  for (int i = 0; i < lModel->Count(); ++i) {
    const TQivDriveListItem& lItem = lModel->Item(i);
    TDriveListRow lRow;
    lRow.Name = lModel->CellText(i, 0);
    if (lItem.TotalSpace > 0) {
      lRow.TotalSize = lItem.TotalSpace;
      lRow.FreeSize = lItem.FreeSpace;
    }
    lRows.append(lRow);
  }
  return lRows;
}

void TQivDriveListPresenter::SaveToFile(const QString& pFileName)
{
  if (!IsMainThread()) {
    // A failure goes back to the waiting caller: thrown on the main thread it would leave
    // through Qt's event loop, and the caller would return as if the file were written. A
    // main thread that waits for the pool meanwhile still runs the export.
    TQivThread::Synchronize([this, &pFileName] { SaveToFile(pFileName); });
    return;
  }
  if (!fDriveList)
    return;
  TQivDriveList* lList = fDriveList;
  const bool lWasEnabled = lList->isEnabled();
  const auto lRestore = qScopeGuard([lList, lWasEnabled] { lList->setEnabled(lWasEnabled); });
  if (!lWasEnabled || TRunMode::Unattended()) {
    lList->setEnabled(true);
    RebuildList();
  }
  // A list still being read (rebuilt just now, or still filling since the window opened)
  // is waited for: the drives at most 10 s, then their space at most 400 ms a row; each
  // wait ends as soon as the list reports. An export meanwhile would miss rows.
  QEventLoop lLoop;
  QTimer lGuard;
  lGuard.setSingleShot(true);
  QObject::connect(&lGuard, &QTimer::timeout, &lLoop, &QEventLoop::quit);
  const auto lConnection = QObject::connect(lList, &TQivDriveList::Populated, &lLoop, &QEventLoop::quit);
  if (lList->IsPopulating()) {
    lGuard.start(10000);
    lLoop.exec();
  }
  QObject::disconnect(lConnection);
  QObject::connect(lList, &TQivDriveList::CalculationsFinished, &lLoop, &QEventLoop::quit);
  if (lList->IsCalculating()) {
    lGuard.start(std::max(400, 400 * lList->Model()->Count()));
    lLoop.exec();
  }
  TQIVDiskSpaceGlobalOptions* lSettings = Settings();
  TDriveListExport::SaveToFile(pFileName, Rows(), lSettings ? lSettings->Media() : nullptr, ExportColumns());
}

bool TQivDriveListPresenter::InvokeCommandOnSelected(const TShellCommand& pOperation)
{
  return fDriveList && fDriveList->InvokeCommandOnSelected(pOperation);
}

int TQivDriveListPresenter::GetSelectionCount()
{
  return fDriveList ? fDriveList->SelectedCount() : 0;
}

void TQivDriveListPresenter::ShowContextMenu(const QPoint& pPoint)
{
  if (fDriveList)
    fDriveList->ShowContextMenu(pPoint);
}

TDriveListExportColumns TQivDriveListPresenter::ExportColumns() const
{
  const TQivDriveListModel* lModel = fDriveList->Model();
  const std::pair<TShellColumnId, TDriveListExportColumn::TValue> cValues[] = {
      {TShellColumns::Name(), TDriveListExportColumn::Name},
      {TShellColumns::FullCapacity(), TDriveListExportColumn::TotalSize},
      {TShellColumns::FreeSize(), TDriveListExportColumn::FreeSize},
      {TShellColumns::QivDriveListFreePercentage(), TDriveListExportColumn::PercentFree},
      {TCustomDriveListColumns::UsedSize(), TDriveListExportColumn::UsedSize}};
  // every column in the header's order, as wide as it is shown; a hidden one as wide as 0
  // (a workbook names it and leaves it empty, a text file leaves it out)
  TDriveListExportColumns lColumns;
  const QHeaderView* lHeader = fDriveList->header();
  for (int lVisual = 0; lVisual < lHeader->count(); ++lVisual) {
    const int lColumn = lHeader->logicalIndex(lVisual);
    if (lColumn < 0 || lColumn >= lModel->columnCount())
      continue;
    const TShellColumnId& lId = lModel->Columns().at(size_t(lColumn)).Id;
    TDriveListExportColumn::TValue lValue = TDriveListExportColumn::Blank;
    for (const auto& [lKey, lKnown] : cValues)
      if (lKey == lId)
        lValue = lKnown;
    lColumns.append({lValue, lModel->headerData(lColumn, Qt::Horizontal).toString(),
                     lHeader->isSectionHidden(lColumn) ? 0 : lHeader->sectionSize(lColumn)});
  }
  return lColumns;
}

/*
 * Lists the snapshots for a path with their date, free space and free percentage, the last drawn
 * as a coloured bar. GetShadowCopies empties the list and queues a background query; its
 * completion reaches QueryCompleted, which fills the rows or reports the error and then emits
 * QueryFinished. The stored work item decides which completion counts, and fCursorSet records
 * whether this view still owes the application a cursor restore. Each row carries its snapshot's
 * path as a hidden text, through which SelectedShadowCopy finds the snapshot again.
 */
#include "gui/foundation/Qiv.UI.ShadowCopyListView.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/system/Qiv.ShadowCopy.h"
#include "core/threading/Qiv.Threading.h"
#include "core/time/Qiv.FormatSettings.h"
#include "core/time/Qiv.StringUtils.Numbers.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "platform/Platform.Volumes.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// The snapshot's path: a fourth text of the row, without a column.
constexpr int cShadowCopyPathText = TShadowCopyListView::scColumnCount;
// Columns narrower than this get no bar.
constexpr int cMinimumPercentBarWidth = 10;
constexpr TColor cPercentBarFrameColor = 0xB0B0B0;

QChar ShadowCopyDecimalSeparator()
{
  return TFormatSettings::Current()->DecimalSeparator;
}

// The percentage cell as a coloured bar with its value.
class TShadowCopyPercentDelegate : public QStyledItemDelegate
{
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    const auto* lView = qobject_cast<const QTreeView*>(parent());
    // A column of exactly 10 pixels still gets the plain cell; the bar starts at 11.
    if (!lView || lView->columnWidth(pIndex.column()) <= cMinimumPercentBarWidth) {
      QStyledItemDelegate::paint(pPainter, pOption, pIndex);
      return;
    }
    double lValue = 0;
    // The cell holds text, so the number is read back with the same decimal separator FillRows
    // wrote it with. Text that is no number, or a negative one, gets no bar.
    if (!TryStrToFloatSep(pIndex.data().toString(), ShadowCopyDecimalSeparator(), lValue) || lValue < 0) {
      QStyleOptionViewItem lOption = pOption;
      lOption.text.clear();
      QStyledItemDelegate::paint(pPainter, lOption, pIndex);
      return;
    }
    QStyleOptionViewItem lBackground = pOption;
    initStyleOption(&lBackground, pIndex);
    // initStyleOption has just filled in the cell's text, so it is cleared after that call. The
    // style then paints only the background and the selection, and the number is not drawn a
    // second time under the bar.
    lBackground.text.clear();
    lView->style()->drawControl(QStyle::CE_ItemViewItem, &lBackground, pPainter, lView);
    const TColor lColor = TShadowCopyListView::PercentBarColor(lValue);
    // The painter is shared with the cells drawn next; without save and restore they would inherit
    // this brush and pen.
    pPainter->save();
    // The bar's empty share is a shade of the list's own background and its text the list's
    // text colour (the bar keeps it readable): the painter's defaults are black on black.
    pPainter->setBrush(pOption.palette.base());
    pPainter->setPen(pOption.palette.color(QPalette::Text));
    // The bar takes a fraction: a cell of 37.5 fills 0.375 of it and reads "37.5 %". One pixel is
    // left free on each side of the cell.
    DrawColoredPercentBar(*pPainter, pOption.rect.adjusted(1, 1, -1, -1), lValue / 100, lColor, lColor,
                          TShadowCopyListView::PercentBarText(lValue), cPercentBarFrameColor);
    pPainter->restore();
  }
};

} // namespace

TShadowCopyListView::TShadowCopyListView(QWidget* pParent)
    : TVirtualStringTreeEx(pParent)
{
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The columns must exist before their titles and widths can be set.
  Nodes()->SetColumnCount(scColumnCount);
  Nodes()->setHeaderData(scDate, Qt::Horizontal, ResStr("Date"));
  Nodes()->setHeaderData(scFree, Qt::Horizontal, ResStr("Free"));
  Nodes()->setHeaderData(scFreePercent, Qt::Horizontal, QStringLiteral("% ") + ResStr("Free"));
  setColumnWidth(scDate, 130);
  setColumnWidth(scFree, 100);
  setColumnWidth(scFreePercent, 130);
  Header()->setStretchLastSection(false);
  // The view does not take ownership of a column's delegate, so it is made a child of the view.
  // The delegate's paint also finds the view through this parent.
  setItemDelegateForColumn(scFreePercent, new TShadowCopyPercentDelegate(this));
}

TShadowCopyListView::~TShadowCopyListView()
{
  if (fQuerySnapshotWorkItem) {
    // Termination makes the item drop its completion, so nothing is reported to a view that is
    // being destroyed.
    fQuerySnapshotWorkItem->Terminate();
    fQuerySnapshotWorkItem = nullptr;
  }
  // The override cursor belongs to the whole application and would stay busy after the view is
  // gone.
  if (fCursorSet)
    QApplication::restoreOverrideCursor();
}

QString TShadowCopyListView::PercentBarText(double pPercentFree)
{
  // QString::number writes a point whatever the locale, so the point is replaced by the user's
  // separator. One decimal is kept: 37.46 becomes "37.5 %".
  QString lText = QString::number(pPercentFree, 'f', 1);
  lText.replace(QLatin1Char('.'), ShadowCopyDecimalSeparator());
  return lText + QStringLiteral(" %");
}

// The bounds are strict and compare the unrounded value: 2 gets the second colour and 8 the third,
// while 1.96 gets the first although its text reads "2.0 %".
TColor TShadowCopyListView::PercentBarColor(double pPercentFree)
{
  if (pPercentFree < 2)
    return 0x0000FF;
  if (pPercentFree < 8)
    return 0x00FFFF;
  return 0xFF9090;
}

void TShadowCopyListView::GetShadowCopies(const QString& pPath)
{
  // Kept for later: the error advice and the text for an empty list both depend on it.
  fPathIsLocal = !TRecentlyUsedPaths::IsNetworkPath(pPath);
  Nodes()->Clear();
  if (!fPathIsLocal) {
    if (const Ref<IRemoteShadowCopyProvider> lRemote = Supports<IRemoteShadowCopyProvider>(fShadowCopyProvider)) {
      try {
        // A provider with remote support must be authenticated at the server before the query is
        // queued. When that fails, the message takes the list's place and the method returns
        // without a query, a busy cursor or QueryFinished.
        lRemote->Authenticate(TPath::GetServerName(pPath));
      } catch (const ERemoteShadowCopyProviderException& lError) {
        SetEmptyListMessage(ResStr("Failed to query snapshots.") + QStringLiteral(" ") + lError.Message());
        return;
      }
    }
  }
  SetEmptyListMessage(ResStr("Fetching snapshots ..."));
  // Override cursors are stacked. A second call while a query still runs must not push another
  // one, since QueryCompleted restores just one.
  if (!fCursorSet) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    fCursorSet = true;
  }
  QPointer<TShadowCopyListView> lView(this);
  // Without a provider of its own the query takes the factory's for the path. The completion
  // of a terminated query is dropped by the item, that of a control that is gone here.
  fQuerySnapshotWorkItem = TQueryShadowCopyWorkItem::CreateAndQueue(
      pPath, fShadowCopyProvider, [lView](const Ref<TQueryShadowCopyWorkItem>& pQuery) {
        if (lView)
          lView->QueryCompleted(pQuery);
      });
}

void TShadowCopyListView::QueryCompleted(const Ref<IQueryShadowCopyWorkItem>& pWorkItem)
{
  // Only the query stored last may fill the list; a late result of a displaced one must not touch
  // the rows or the cursor.
  if (!fQuerySnapshotWorkItem || fQuerySnapshotWorkItem != pWorkItem)
    return;
  if (fCursorSet) {
    QApplication::restoreOverrideCursor();
    fCursorSet = false;
  }
  if (pWorkItem->Success()) {
    // Stored before FillRows, which reads this list, and kept afterwards for SelectedShadowCopy.
    fShadowCopies = pWorkItem->ResultList();
    FillRows();
  } else {
    const QString lError = pWorkItem->ErrorMessage();
    TMessageManager::Write(lError, mlError);
    SetEmptyListMessage(lError);
    // No process here runs under WOW64: local and network paths get the same advice.
    const QString lLower = fPathIsLocal
                               ? ResStr("Please refer to the product manual for the requirements of the "
                                        "snapshot feature.")
                               : ResStr("Failed to query snapshots for network path.") + QStringLiteral("\r\n") +
                                     ResStr("Please refer to the product manual for the requirements of the "
                                            "snapshot feature.");
    // The query is given up and a repaint requested before the dialog opens; QueryFinished follows
    // when the dialog call has returned.
    fQuerySnapshotWorkItem = nullptr;
    viewport()->update();
    TDialog::Show(ResStr("Failed to query snapshots."), lLower, dtError, TQivDialogButtons{dbOk}, drOk);
    Q_EMIT QueryFinished();
    return;
  }
  fQuerySnapshotWorkItem = nullptr;
  viewport()->update();
  Q_EMIT QueryFinished();
}

// Adds a row for each snapshot whose path exists and whose volume sizes can be read. The others
// are logged and skipped but stay in fShadowCopies, so row numbers and list indexes can differ.
void TShadowCopyListView::FillRows()
{
  const Ref<IQivProgressControl> lProgress =
      CreateProgressControl(PROGDLG_MODAL | PROGDLG_AUTOTIME | PROGDLG_NOMINIMIZE, QString(), nullptr);
  lProgress->SetMax(static_cast<int32_t>(fShadowCopies.size()));
  lProgress->Show();
  BeginUpdate();
  for (const Ref<IShadowCopy>& lCopy : fShadowCopies) {
    const QString lPath = lCopy->GetPath();
    TVolumeSpace lSpace;
    if (!DirectoryExistsNT(lPath))
      TDebug::Log(QStringLiteral("Skipping path, becasue it does not exist: ") + lPath);
    else if (GetVolumeSpace(lPath, lSpace) != 0 || lSpace.TotalBytes < 0 || lSpace.FreeBytes < 0)
      TDebug::Log(
          QStringLiteral("An error occurred during the retrieval of \"TotalSpace\" and \"FreeSpace\" for path \"") +
          lPath + QLatin1Char('"'));
    else {
      // An empty volume size leaves the percentage blank instead of dividing by zero. The casts
      // matter, as integer division would give 0 for any volume that is not entirely free: 50 of
      // 200 bytes gives 0.25, hence 25.
      const QString lPercent =
          lSpace.TotalBytes < 1
              ? QString()
              : FloatToStrGeneral(static_cast<double>(lSpace.FreeBytes) / static_cast<double>(lSpace.TotalBytes) * 100,
                                  ShadowCopyDecimalSeparator());
      // The texts follow the column order; the path comes last, at cShadowCopyPathText.
      Nodes()->AddChild(nullptr, {TDateTimeHelper::ToString(lCopy->GetDateTime(), dfDateTimeShort),
                                  TSizeFormat::Default().Format(lSpace.FreeBytes), lPercent, lPath});
    }
    // Skipped snapshots are counted too, so the progress reaches its maximum.
    lProgress->StepIt(1, QString(), QString());
  }
  EndUpdate();
  // A date in the user's format may be wider than the column's first width.
  setColumnWidth(scDate, std::max(columnWidth(scDate), sizeHintForColumn(scDate)));
  // Set even when rows were added, as it also replaces the "Fetching snapshots ..." text. The hint
  // about creating a snapshot is added for local paths only.
  QString lEmpty = ResStr("There are no snapshots available for the current scan.");
  if (fPathIsLocal)
    lEmpty += QStringLiteral(" ") + ResStr("To create a snapshot, please click \"Tools -> Create snapshot\".");
  SetEmptyListMessage(lEmpty);
  lProgress->Close();
}

// Matches by path, because a row's position need not be the snapshot's index in the list. Returns
// nullptr when nothing is selected or no stored snapshot has the row's path.
Ref<IShadowCopy> TShadowCopyListView::SelectedShadowCopy() const
{
  const QList<TVirtualNode*> lSelected = SelectedNodes();
  if (lSelected.isEmpty())
    return nullptr;
  const QString lPath = lSelected.first()->Texts.value(cShadowCopyPathText);
  for (const Ref<IShadowCopy>& lCopy : fShadowCopies)
    if (lCopy->GetPath() == lPath)
      return lCopy;
  return nullptr;
}

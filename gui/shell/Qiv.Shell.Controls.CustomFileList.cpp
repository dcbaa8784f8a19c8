/*
 * Keeps rows keyed by full path and gets their values from pool work items. An addition passes the
 * accept hooks, enters the model, takes a folder watch and queues its serial number; a timer then
 * starts the queued fills in batches. Workers hold copies and the shared fReplies, never the list,
 * and their results come back to FillDone or FileDataDone, which look the row up again by serial
 * number because rows move and go meanwhile. Notifier events and renames act on the same rows.
 * Tokens, pending totals and watches must change together with the rows, so removals run through
 * ForgetRow or Clear.
 */
#include "gui/shell/Qiv.Shell.Controls.CustomFileList.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Navlora.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "platform/Platform.Directory.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"

#include <QItemSelectionModel>
#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Cancelled when either the list's or the row's token is.
class TRowCancellation : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  TRowCancellation(Ref<ICancellationIndicator> pList, Ref<ICancellationIndicator> pRow)
      : fList(std::move(pList))
      , fRow(std::move(pRow))
  {
  }
  bool IsCancellationRequested() override
  {
    return fList->IsCancellationRequested() || fRow->IsCancellationRequested();
  }

private:
  const Ref<ICancellationIndicator> fList;
  const Ref<ICancellationIndicator> fRow;
};

struct TFolderTotals
{
  // Bytes. CalculateFileData also stores -1 here for an entry whose status could not be read.
  int64_t Size = 0;
  int64_t Count = 0;
};

// Adds the sizes and the number of the entries below the folder pName of pDir that are no
// folders; links are counted, never followed.
void AddFolderTotals(int pDir, const char* pName, int pDepth, TFolderTotals& pTotals, ICancellationIndicator& pToken)
{
  TDirectoryReader lReader;
  // A folder that cannot be opened adds nothing and reports nothing, so the totals cover what
  // could be read.
  if (lReader.Open(pDir, pName) != 0)
    return;
  while (lReader.Next()) {
    // Asked for each entry, so a large tree stops soon after a cancel. The totals are then
    // partial; CalculateFileData asks the token again before it posts them.
    if (pToken.IsCancellationRequested())
      return;
    struct statx lStat;
    // An entry may vanish between the listing and this call; it is left out.
    if (lReader.Stat(STATX_TYPE | STATX_SIZE, lStat) != 0)
      continue;
    if (S_ISDIR(lStat.stx_mode)) {
      // The row's own folder is read at depth 1, so the deepest call has depth
      // cMaxFolderTotalsDepth. The limit bounds the recursion and the number of readers open at
      // once, one per level.
      if (pDepth < cMaxFolderTotalsDepth)
        AddFolderTotals(lReader.Descriptor(), lReader.Name(), pDepth + 1, pTotals, pToken);
    } else {
      // Each directory entry counts by itself: a file with two hard links below the folder adds
      // its size twice.
      pTotals.Size += int64_t(lStat.stx_size);
      ++pTotals.Count;
    }
  }
}

// The folder whose watch covers the entry at pPath.
QString WatchFolderOf(const QString& pPath)
{
  // "/a/b.txt" gives "/a", "/b" gives "/", and a path without a slash gives an empty string.
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  if (lSlash < 0)
    return QString();
  return lSlash == 0 ? QStringLiteral("/") : pPath.left(lSlash);
}

// A path as the rows keep it: one trailing "/" dropped (but "/" itself).
QString RowPath(const QString& pPath)
{
  // Keys are compared byte for byte, so additions and lookups both pass through here; otherwise
  // "/a/" and "/a" would be two entries.
  return pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')) ? pPath.chopped(1) : pPath;
}

} // namespace

TQivCustomFileList::TQivCustomFileList(QWidget* pParent)
    : TQivCustomFileList(std::make_unique<TQivBaseShellListModel>(), pParent)
{
}

// fWatches is built from *fNotifier, so fNotifier must stay declared before it: members are
// initialised in the order of their declaration, whatever the order written here.
TQivCustomFileList::TQivCustomFileList(std::unique_ptr<TQivBaseShellListModel> pModel, QWidget* pParent)
    : TQivBaseShellListView(std::move(pModel), pParent)
    , fNotifier(std::make_unique<TQivShellChangeNotifier>(false))
    , fWatches(*fNotifier)
{
  // Shared with the work items, which may still run after the list is gone; the destructor
  // detaches it.
  fReplies = std::make_shared<TFileListReplies>(this);
  setAccessibleName(ResStr("File list"));
  fModel->IsSorted = false;
  fModel->ReadOnly = true;
  fNavlora = std::make_unique<TNavlora>(this);
  fNavlora->SetShowErrorMessages(false);
  SetShellContextMenu(true);
  // Off until automatic refresh is on and a row has brought a folder to watch (WatchRowFolder,
  // SetAutomaticRefresh).
  fNotifier->SetEnabled(false);
  fNotifier->SetRecursive(false);
  fNotifier->SetEventFilter(ShellListEventFilter());
  fNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath1,
                               const QString& pPath2) { ShellChangeNotify(pEvent, pPath1, pPath2); };
  fFillTimer.setSingleShot(true);
  fFillTimer.setInterval(0);
  connect(&fFillTimer, &QTimer::timeout, this, &TQivCustomFileList::StartFills);
  std::vector<TColumnInfo> lColumns;
  TColumnInfo lName = TColumnInfo::Default();
  lName.fShellColumn = TShellColumns::Name();
  lName.fTitle = ResStr("Name");
  lColumns.push_back(lName);
  fModel->SetColumns(std::move(lColumns));
}

TQivCustomFileList::~TQivCustomFileList()
{
  // Work items can outlive the list. Cancelling lets them stop early; detaching the replies then
  // keeps late results from a destroyed list.
  fCancellationToken->Cancel();
  for (const Ref<ICancellationToken>& lToken : std::as_const(fRowTokens))
    lToken->Cancel();
  fReplies->Detach();
  // The callback captures this, and the notifier itself is destroyed only after this body, so the
  // callback goes first.
  fNotifier->OnChange = nullptr;
}

// ---- adding and removing ---------------------------------------------------------------

QString TQivCustomFileList::GetItemName(const QString& pPath) const
{
  const QString lPath = RowPath(pPath);
  // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole text. For "/" nothing is left
  // after the slash, so the path itself becomes the name.
  const QString lName = lPath.mid(lPath.lastIndexOf(QLatin1Char('/')) + 1);
  return lName.isEmpty() ? lPath : lName;
}

// Both hooks must accept, and a hook that is not set accepts. OnAddItem is asked first; after its
// refusal OnAddPath is not called.
bool TQivCustomFileList::DoAddItem(const TQivShellListItem& pItem) const
{
  if (OnAddItem && !OnAddItem(pItem))
    return false;
  if (OnAddPath) {
    const QString lPath = pItem.Path();
    // An item without a file path is offered by its display path, so the hook still has something
    // to judge.
    return OnAddPath(lPath.isEmpty() && pItem.AbsoluteItemIdList ? pItem.AbsoluteItemIdList->DisplayPath() : lPath);
  }
  return true;
}

int TQivCustomFileList::Add(const QString& pPath, bool pChecked, int pPos)
{
  if (pPath.isEmpty())
    throw EArgumentException(QStringLiteral("pPath must be assigned"));
  // Tests the text as given, before it is parsed. AddRow tests the parsed item's path again, which
  // also covers the overload that takes a shell item.
  if (FileSystemOnly && !pPath.startsWith(QLatin1Char('/')))
    throw EArgumentException(QStringLiteral("Virtual elements cannot be added if FileSystemOnly is true"));
  // A path that ends with "/" is a folder until its values arrive.
  return AddRow(TQivItemIdList::Parse(pPath), pChecked, pPos, pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')));
}

int TQivCustomFileList::Add(const Ref<IItemIdList>& pItemIdList, bool pChecked, int pPos)
{
  return AddRow(pItemIdList, pChecked, pPos, false);
}

// Both Add overloads end here. Checks run before anything changes, so an exception or a refusal of
// a new item leaves the model, the watches and the queue as they were.
int TQivCustomFileList::AddRow(const Ref<IItemIdList>& pItemIdList, bool pChecked, int pPos, bool pIsFolder)
{
  if (!pItemIdList)
    throw EArgumentException(QStringLiteral("pItemIdList must be assigned"));
  const QString lPath = RowPath(pItemIdList->Path());
  if (FileSystemOnly && !lPath.startsWith(QLatin1Char('/')))
    throw EArgumentException(QStringLiteral("Virtual elements cannot be added if FileSystemOnly is true"));
  // For a path already listed the result is the existing row, and pChecked and pPos are not looked
  // at.
  if (!AllowDuplicates) {
    const int lRow = ReturnItemInList(lPath);
    if (lRow >= 0) {
      // Listed already: asked again, filled again when kept.
      if (!DoAddItem(fModel->Item(lRow))) {
        // The hooks may have changed their answer since the row was added; a refusal now takes the
        // old row off too.
        RemoveItem(lRow);
        return -1;
      }
      fModel->ResetItemData(lRow);
      FillLater({fModel->Item(lRow).Serial});
      return lRow;
    }
  }
  TQivShellListItem lItem;
  lItem.NameBytes = EncodeFileName(lPath);
  lItem.AbsoluteItemIdList = pItemIdList;
  lItem.CustomCaption = GetItemName(lPath);
  lItem.IsFolder = pIsFolder;
  if (!DoAddItem(lItem))
    return -1;
  // Without a selection list the check state travels in the item. With one it is set through
  // setData, which needs the index of an inserted row and therefore waits until after InsertItem.
  if (pChecked && !fModel->SelectionList())
    lItem.CheckState = ssChecked;
  // The row returned counts, not pPos: a sorted list puts the item where it belongs.
  const int lRow = fModel->InsertItem(pPos, std::move(lItem));
  if (pChecked && fModel->SelectionList())
    fModel->setData(fModel->index(lRow, 0), Qt::Checked, Qt::CheckStateRole);
  WatchRowFolder(lPath);
  FillLater({fModel->Item(lRow).Serial});
  return lRow;
}

int TQivCustomFileList::AddPaths(const QStringList& pPaths, bool pOnlyNew)
{
  std::vector<TQivShellListItem> lItems;
  lItems.reserve(size_t(pPaths.size()));
  // The model does not change until AddItems below, so repeats within pPaths are caught here: "/a"
  // and "/a/" in one call make one row.
  QSet<QByteArray> lKeys;
  const bool lUnique = pOnlyNew || !AllowDuplicates;
  for (const QString& lGiven : pPaths) {
    if (lGiven.isEmpty() || (FileSystemOnly && !lGiven.startsWith(QLatin1Char('/'))))
      continue;
    const QString lPath = RowPath(lGiven);
    const QByteArray lKey = EncodeFileName(lPath);
    // Unlike Add, a path already listed is passed over: it is neither asked again nor filled
    // again, and it does not count in the result.
    if (lUnique && (fModel->RowOfName(lKey) >= 0 || lKeys.contains(lKey)))
      continue;
    TQivShellListItem lItem;
    lItem.NameBytes = lKey;
    lItem.AbsoluteItemIdList = TQivItemIdList::Parse(lPath);
    lItem.CustomCaption = GetItemName(lPath);
    lItem.IsFolder = lGiven.size() > 1 && lGiven.endsWith(QLatin1Char('/'));
    if (!DoAddItem(lItem))
      continue;
    // Only accepted keys are remembered, so a refused path that comes twice is asked twice.
    lKeys.insert(lKey);
    lItems.push_back(std::move(lItem));
  }
  // The paths are copied out because lItems is moved into the model before the watches are added.
  QStringList lRowPaths;
  lRowPaths.reserve(qsizetype(lItems.size()));
  for (const TQivShellListItem& lItem : lItems)
    lRowPaths.push_back(lItem.Path());
  const std::vector<uint64_t> lSerials = fModel->AddItems(std::move(lItems));
  for (const QString& lPath : std::as_const(lRowPaths))
    WatchRowFolder(lPath);
  FillLater(QList<uint64_t>(lSerials.begin(), lSerials.end()));
  return int(lSerials.size());
}

// With FileSystemOnly a relative path makes Add throw, which ends the loop; the rows added before
// it stay.
void TQivCustomFileList::AddStrings(const QStringList& pPaths, bool pInitiallyChecked)
{
  for (QString lPath : pPaths) {
    if (lPath.isEmpty())
      continue;
    // One "-" is taken off: "-/a" adds "/a" unchecked, and a lone "-" leaves nothing and is
    // skipped.
    const bool lUnchecked = lPath.startsWith(QLatin1Char('-'));
    if (lUnchecked)
      lPath.remove(0, 1);
    if (lPath.isEmpty())
      continue;
    const int lRow = Add(lPath, false, -1);
    // The row is added unchecked and then checked by its index, so the same step serves lists with
    // and without a selection list.
    if (lRow >= 0 && pInitiallyChecked && !lUnchecked && Checkboxes())
      fModel->setData(fModel->index(lRow, 0), Qt::Checked, Qt::CheckStateRole);
  }
}

bool TQivCustomFileList::WaitUntilWatching(std::chrono::milliseconds pGuard) const
{
  return fNotifier->WaitUntilWatching(pGuard);
}

void TQivCustomFileList::WatchRowFolder(const QString& pPath)
{
  // Called once for each row added, and matched by one Release when the row goes (ForgetRow) or
  // changes its path (RowFollowsEntry).
  fWatches.Add(WatchFolderOf(pPath));
  fNotifier->SetEnabled(fAutomaticRefresh);
}

// Must run before the model drops the row, because serial number and path are read from it. A
// serial number still in fToFill may stay there: StartFills skips those without a row.
void TQivCustomFileList::ForgetRow(int pRow)
{
  const TQivShellListItem& lItem = fModel->Item(pRow);
  if (const auto lIt = fRowTokens.find(lItem.Serial); lIt != fRowTokens.end()) {
    lIt.value()->Cancel();
    fRowTokens.erase(lIt);
  }
  fFileDataPending.remove(lItem.Serial);
  fWatches.Release(WatchFolderOf(lItem.Path()));
}

void TQivCustomFileList::RemoveItem(int pRow)
{
  if (pRow < 0 || pRow >= fModel->Count())
    return;
  ForgetRow(pRow);
  fModel->RemoveRow(pRow);
}

void TQivCustomFileList::DeleteItem(const QString& pFullPath)
{
  // The search goes on at the same row, since a removal moves the next one into its place: with
  // matches at 2 and 3, both are removed at 2.
  for (int lRow = ReturnItemInList(pFullPath); lRow >= 0; lRow = ReturnItemInList(pFullPath, lRow)) {
    // Unchecking needs the row's index, so it comes before RemoveItem.
    if (fModel->GetItemSelectionState(lRow) == ssChecked && fModel->SelectionList())
      fModel->setData(fModel->index(lRow, 0), Qt::Unchecked, Qt::CheckStateRole);
    RemoveItem(lRow);
  }
}

// Running fills are not stopped and the generation stays, so their replies still lower
// fPendingFills; FillDone just finds no rows for their serial numbers.
void TQivCustomFileList::Clear()
{
  for (const Ref<ICancellationToken>& lToken : std::as_const(fRowTokens))
    lToken->Cancel();
  fRowTokens.clear();
  fFileDataPending.clear();
  fToFill.clear();
  fWatches.Clear();
  fModel->Clear();
}

int TQivCustomFileList::ReturnItemInList(const QString& pFilePath, int pStartIndex) const
{
  if (pFilePath.isEmpty())
    return -1;
  const QByteArray lKey = EncodeFileName(RowPath(pFilePath));
  // A search from the top uses the model's lookup by name; a later start compares row by row,
  // which DeleteItem needs to find duplicates.
  if (pStartIndex <= 0)
    return fModel->RowOfName(lKey);
  for (int i = pStartIndex; i < fModel->Count(); ++i)
    if (fModel->Item(i).NameBytes == lKey)
      return i;
  return -1;
}

QString TQivCustomFileList::GetFullPath(int pRow) const
{
  return pRow >= 0 && pRow < fModel->Count() ? fModel->Item(pRow).Path() : QString();
}

QStringList TQivCustomFileList::Paths() const
{
  QStringList lPaths;
  lPaths.reserve(fModel->Count());
  for (int i = 0; i < fModel->Count(); ++i) {
    QString lPath = fModel->Item(i).Path();
    if (PrefixCheckStates && Checkboxes() && fModel->GetItemSelectionState(i) == ssUnChecked)
      lPath.prepend(QLatin1Char('-'));
    lPaths.push_back(lPath);
  }
  // Sorted after the prefix is set, and "-" orders before "/", so unchecked absolute paths come
  // before the others.
  lPaths.sort();
  return lPaths;
}

// Unlike AddStrings this takes off no leading "-": each path goes to Add as given. If Add throws,
// the old rows are gone and the paths before it are listed.
void TQivCustomFileList::SetPaths(const QStringList& pPaths)
{
  Clear();
  for (const QString& lPath : pPaths)
    if (!lPath.isEmpty())
      Add(lPath, false, -1);
}

QString TQivCustomFileList::SelectedPath() const
{
  // With several rows selected this is the first one the selection model reports, not necessarily
  // the topmost.
  const QModelIndexList lRows = selectionModel()->selectedRows();
  return lRows.isEmpty() ? QString() : GetFullPath(lRows.front().row());
}

QStringList TQivCustomFileList::SelectedPaths() const
{
  QStringList lPaths;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    lPaths.push_back(GetFullPath(lIndex.row()));
  lPaths.sort();
  return lPaths;
}

void TQivCustomFileList::SetSelectedPaths(const QStringList& pPaths)
{
  if (pPaths.isEmpty()) {
    selectionModel()->clearSelection();
    return;
  }
  // Collected first and applied in one call, so the selection changes once. Each range spans all
  // columns because selectedRows reports only rows selected in full.
  QItemSelection lSelection;
  for (int i = 0; i < fModel->Count(); ++i)
    if (pPaths.contains(fModel->Item(i).Path(), Qt::CaseInsensitive))
      lSelection.select(fModel->index(i, 0), fModel->index(i, fModel->columnCount() - 1));
  // Select without Clear adds to the present selection; only an empty pPaths clears it.
  selectionModel()->select(lSelection, QItemSelectionModel::Select);
}

QList<Ref<IItemIdList>> TQivCustomFileList::GetSelectedElements() const
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    lRows.push_back(lIndex.row());
  // The selection model promises no order for its rows, so they are sorted by row number.
  std::sort(lRows.begin(), lRows.end());
  QList<Ref<IItemIdList>> lResult;
  for (int lRow : lRows)
    lResult.push_back(fModel->Item(lRow).AbsoluteItemIdList);
  return lResult;
}

void TQivCustomFileList::SetAllChecked(bool pValue)
{
  if (!Checkboxes())
    return;
  for (int i = 0; i < fModel->Count(); ++i)
    if (fModel->GetItemSelectionState(i) != ssDisabled)
      fModel->setData(fModel->index(i, 0), pValue ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TQivCustomFileList::SetAutomaticRefresh(bool pValue)
{
  fAutomaticRefresh = pValue;
  // Without a watched folder the notifier stays off; WatchRowFolder turns it on with the next row
  // added.
  fNotifier->SetEnabled(pValue && fWatches.Count() > 0);
}

// ---- filling -----------------------------------------------------------------------------

Ref<ICancellationToken> TQivCustomFileList::RowToken(uint64_t pSerial)
{
  // The index operator inserts an empty entry for a new serial number, which is then given its
  // token.
  Ref<ICancellationToken>& lToken = fRowTokens[pSerial];
  if (!lToken)
    lToken = TCancellationToken::Construct();
  return lToken;
}

void TQivCustomFileList::FillLater(const QList<uint64_t>& pSerials)
{
  // Rows added in one go are filled together: the fills start once the main thread is free.
  fToFill.append(pSerials);
  if (!fFillTimer.isActive())
    fFillTimer.start();
}

void TQivCustomFileList::StartFills()
{
  std::vector<std::pair<uint64_t, QByteArray>> lRows;
  lRows.reserve(size_t(fToFill.size()));
  for (uint64_t lSerial : std::as_const(fToFill)) {
    const int lRow = fModel->RowOfSerial(lSerial);
    // Rows removed while they were queued drop out here, as do those a descendant reads itself.
    if (lRow >= 0 && FillsOnPool(fModel->Item(lRow)))
      lRows.emplace_back(lSerial, fModel->Item(lRow).NameBytes);
  }
  fToFill.clear();
  // What the workers need is copied here on the main thread, since they must not touch the widget
  // or its model.
  const std::vector<TColumnInfo> lColumns = fModel->FillColumns();
  // The icons at the screen's pixel ratio.
  const int lIconEdge = SmallImages().Width();
  const qreal lPixelRatio = devicePixelRatioF();
  const bool lByExtension = IconsBasedOnFileExtension;
  const uint64_t lGeneration = fGeneration;
  // With a batch of 100, for example, 250 rows would make three work items of 100, 100 and 50
  // rows.
  for (size_t lStart = 0; lStart < lRows.size(); lStart += cShellListFillBatch) {
    const size_t lEnd = std::min(lRows.size(), lStart + size_t(cShellListFillBatch));
    QList<uint64_t> lSerials;
    QList<QByteArray> lPaths;
    for (size_t i = lStart; i < lEnd; ++i) {
      lSerials.push_back(lRows[i].first);
      lPaths.push_back(lRows[i].second);
    }
    // Counts batches, not rows, and rises before the item is queued; FillDone lowers it once for
    // each batch.
    ++fPendingFills;
    TAsyncProcedure::CreateAndQueue(
        [lReplies = fReplies, lSerials, lPaths, lColumns, lIconEdge, lPixelRatio, lByExtension, lGeneration,
         lToken = ListCancellationToken()] {
          // A cancelled item still adds an empty value for each path, so that lData and lSerials
          // match by index.
          std::vector<TQivShellListItemData> lData;
          lData.reserve(size_t(lPaths.size()));
          for (const QByteArray& lPath : lPaths)
            lData.push_back(lToken->IsCancellationRequested()
                                ? TQivShellListItemData()
                                : ReadShellListItemData(lPath, lColumns, lIconEdge, lPixelRatio, lByExtension));
          lReplies->Post([lGeneration, lSerials, lData = std::move(lData)](TQivCustomFileList* pList) mutable {
            pList->FillDone(lGeneration, lSerials, std::move(lData));
          });
        },
        ListCancellationToken());
  }
  // With no row to fill and nothing running no reply will come, so the end is told here.
  if (fPendingFills == 0)
    Q_EMIT ItemsFilled();
}

void TQivCustomFileList::FillDone(uint64_t pGeneration, const QList<uint64_t>& pSerials,
                                  std::vector<TQivShellListItemData> pData)
{
  // FullRefresh has set the count of pending fills back to 0; lowering it for a reply of an older
  // generation would make it negative.
  if (pGeneration != fGeneration)
    return;
  --fPendingFills;
  for (qsizetype i = 0; i < pSerials.size() && size_t(i) < pData.size(); ++i) {
    int lRow = fModel->RowOfSerial(pSerials[i]);
    if (lRow < 0)
      continue;
    const bool lExists = pData[size_t(i)].Exists;
    DoListItemEvent(lRow, lExists ? shiPathCheckSucceeded : shiPathCheckFailed);
    // the handler may have changed the rows
    lRow = fModel->RowOfSerial(pSerials[i]);
    if (lRow < 0)
      continue;
    if (!lExists && CheckIfExists) {
      // Read before the removal, since the signal needs the path of a row that is gone by then.
      const QString lPath = fModel->Item(lRow).Path();
      RemoveItem(lRow);
      Q_EMIT ItemRemoved(lPath);
      continue;
    }
    fModel->SetItemData(lRow, std::move(pData[size_t(i)]));
    ShowFolderTotal(lRow);
    ItemFilled(lRow);
    // ItemFilled is virtual and may change the rows, so the row is looked up once more.
    lRow = fModel->RowOfSerial(pSerials[i]);
    if (lRow >= 0)
      DoListItemEvent(lRow, shiDataLoaded);
  }
  // Sorted once, when the last batch is in and no further fill is queued, rather than after each
  // batch.
  if (fPendingFills == 0 && !fFillTimer.isActive()) {
    if (fModel->IsSorted)
      fModel->DoSort();
    Q_EMIT ItemsFilled();
  }
}

void TQivCustomFileList::ItemFilled(int /*pRow*/) {}

void TQivCustomFileList::RecaptionRows()
{
  for (int i = 0; i < fModel->Count(); ++i)
    fModel->SetCaption(i, GetItemName(fModel->Item(i).Path()));
}

void TQivCustomFileList::FullRefresh()
{
  TQivBaseShellListView::FullRefresh();
  // Marks the replies still under way as stale, which is why the pending count can start again
  // from 0.
  ++fGeneration;
  fPendingFills = 0;
  for (const Ref<ICancellationToken>& lToken : std::as_const(fRowTokens))
    lToken->Cancel();
  fRowTokens.clear();
  fFileDataPending.clear();
  QList<uint64_t> lKept;
  // Runs from the end so that a removal does not shift rows still to be visited; push_front brings
  // the serial numbers back into row order.
  for (int lRow = fModel->Count() - 1; lRow >= 0; --lRow) {
    if (!DoAddItem(fModel->Item(lRow))) {
      RemoveItem(lRow);
      continue;
    }
    fModel->ResetItemData(lRow);
    // A size of -1 lets CalculateFileData work on the row again; the totals are not requested
    // here.
    fModel->SetFileData(lRow, -1, 0);
    fModel->SetCaption(lRow, GetItemName(fModel->Item(lRow).Path()));
    lKept.push_front(fModel->Item(lRow).Serial);
  }
  FillLater(lKept);
  if (fModel->IsSorted)
    fModel->DoSort();
}

// ---- sizes -------------------------------------------------------------------------------

void TQivCustomFileList::CalculateFileData(int pRow)
{
  // A size of 0 or more means computed or under way, so the request ends here; -1 lets it through.
  if (pRow < 0 || pRow >= fModel->Count() || fModel->Item(pRow).FileSize >= 0)
    return;
  const TQivShellListItem& lItem = fModel->Item(pRow);
  const uint64_t lSerial = lItem.Serial;
  const QByteArray lPath = lItem.NameBytes;
  // 0 while the totals are made, so that a second request starts nothing.
  fModel->SetFileData(pRow, 0, lItem.FileCount);
  // Tells the provisional 0 from the real 0 of an empty folder; ShowFolderTotal asks for it.
  fFileDataPending.insert(lSerial);
  // Removing the row stops this work alone, while cancelling the list's token stops it together
  // with the list's other work.
  const Ref<ICancellationIndicator> lToken = Make<TRowCancellation>(ListCancellationToken(), RowToken(lSerial));
  TAsyncProcedure::CreateAndQueue(
      [lReplies = fReplies, lSerial, lPath, lToken] {
        TFolderTotals lTotals;
        struct statx lStat;
        // A row that is a link is measured as the link itself, not its target.
        if (::statx(AT_FDCWD, lPath.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &lStat) != 0) {
          // Missing: -1, so that a later request tries again.
          lTotals.Size = -1;
          lTotals.Count = 1;
        } else if (S_ISDIR(lStat.stx_mode))
          AddFolderTotals(AT_FDCWD, lPath.constData(), 1, lTotals, *lToken);
        else {
          lTotals.Size = int64_t(lStat.stx_size);
          lTotals.Count = 1;
        }
        // Totals cut short by a cancel are incomplete and must not reach the row.
        if (lToken->IsCancellationRequested())
          return;
        lReplies->Post([lSerial, lTotals](TQivCustomFileList* pList) {
          pList->FileDataDone(lSerial, lTotals.Size, lTotals.Count);
        });
      },
      lToken);
}

void TQivCustomFileList::CalculateAllFileData()
{
  for (int i = 0; i < fModel->Count(); ++i)
    CalculateFileData(i);
}

void TQivCustomFileList::FileDataDone(uint64_t pSerial, int64_t pSize, int64_t pCount)
{
  fFileDataPending.remove(pSerial);
  // A row keeps its serial number through a FullRefresh, so RowOfSerial alone would let an old
  // total in. FullRefresh empties fRowTokens, and the missing entry stops it.
  const auto lIt = fRowTokens.constFind(pSerial);
  if (lIt == fRowTokens.cend() || lIt.value()->IsCancellationRequested())
    return;
  const int lRow = fModel->RowOfSerial(pSerial);
  if (lRow < 0)
    return;
  fModel->SetFileData(lRow, pSize, pCount);
  ShowFolderTotal(lRow);
  // Sent for a missing entry as well, whose size is then -1.
  Q_EMIT FileDataLoaded(lRow);
}

void TQivCustomFileList::ShowFolderTotal(int pRow)
{
  // A folder's size column shows its total once it is known, also when the row's values
  // arrive after it.
  const TQivShellListItem& lItem = fModel->Item(pRow);
  const int lSizeColumn = fModel->ColumnOf(TShellColumns::Size());
  // While the row is pending its size is only a placeholder, and showing it would make the folder
  // look empty.
  if (lItem.IsFolder && lSizeColumn >= 0 && lItem.FileSize >= 0 && !fFileDataPending.contains(lItem.Serial)) {
    const QVariant lValue{qulonglong(lItem.FileSize)};
    fModel->SetColumnValue(pRow, lSizeColumn, FormatPropertyForDisplay(lValue, TShellColumns::Size()), lValue);
  }
}

int64_t TQivCustomFileList::FileSize(int pRow) const
{
  return pRow >= 0 && pRow < fModel->Count() ? fModel->Item(pRow).FileSize : -1;
}

int64_t TQivCustomFileList::FileCount(int pRow) const
{
  return pRow >= 0 && pRow < fModel->Count() ? fModel->Item(pRow).FileCount : 0;
}

int64_t TQivCustomFileList::TotalFileSize() const
{
  int64_t lSum = 0;
  // Rows not computed hold -1 and must not lower the sum: 100, -1 and 50 give 150, not 149.
  for (int i = 0; i < fModel->Count(); ++i)
    lSum += std::max<int64_t>(0, fModel->Item(i).FileSize);
  return lSum;
}

int64_t TQivCustomFileList::TotalFileCount() const
{
  int64_t lSum = 0;
  // Needs no clamp like the sizes, since a reset row has a count of 0.
  for (int i = 0; i < fModel->Count(); ++i)
    lSum += fModel->Item(i).FileCount;
  return lSum;
}

int64_t TQivCustomFileList::SelectedFileSize() const
{
  int64_t lSum = 0;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    lSum += std::max<int64_t>(0, fModel->Item(lIndex.row()).FileSize);
  return lSum;
}

int64_t TQivCustomFileList::SelectedFileCount() const
{
  int64_t lSum = 0;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    lSum += fModel->Item(lIndex.row()).FileCount;
  return lSum;
}

// ---- changes -----------------------------------------------------------------------------

void TQivCustomFileList::ShellChangeNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath)
{
  switch (pEvent) {
  case neFileDelete:
  case neFolderDelete:
    // A watch covers a whole folder, so events for entries that are not listed arrive too and are
    // ignored. The signal comes once, even when several duplicate rows go.
    if (IsItemInList(pPath)) {
      DeleteItem(pPath);
      Q_EMIT ItemRemoved(RowPath(pPath));
    }
    return;
  case neFileRename:
  case neFolderRename: {
    const int lRow = ReturnItemInList(pPath);
    if (lRow < 0 || pNewPath.isEmpty())
      return;
    const QString lOld = RowPath(pPath);
    const QString lNew = RowPath(pNewPath);
    RowFollowsEntry(lRow, lOld, TQivItemIdList::Parse(lNew));
    // The selection list keeps paths of its own and has to be told of the new one.
    if (TQivSelectionList* lSelection = fModel->SelectionList())
      lSelection->PathWasRenamed(lOld, lNew);
    return;
  }
  default: return;
  }
}

void TQivCustomFileList::RowRenamed(int pRow, const QString& pOldPath, const Ref<IItemIdList>& pNewItem)
{
  // If the notifier reports the same rename later and no other row has the old path,
  // ShellChangeNotify finds nothing and ignores it.
  RowFollowsEntry(pRow, RowPath(pOldPath), pNewItem);
}

void TQivCustomFileList::RowFollowsEntry(int pRow, const QString& pOldPath, const Ref<IItemIdList>& pNewItem)
{
  const QString lNew = RowPath(pNewItem->Path());
  // The row follows its entry, and the watch its new folder.
  fWatches.Release(WatchFolderOf(pOldPath));
  // A move from "/a/x" to "/b/y" gives up the row's hold on "/a" and takes one on "/b"; a rename
  // within one folder releases and takes the same one.
  WatchRowFolder(lNew);
  const uint64_t lSerial = fModel->Item(pRow).Serial;
  fModel->RenameRow(pRow, EncodeFileName(lNew), pNewItem, GetItemName(lNew));
  const int lNewRow = fModel->RowOfSerial(lSerial); // a sorted list moved it
  fModel->ResetItemData(lNewRow);
  // The old size and count no longer hold for the entry; they are made again only on request,
  // while the column values are queued below.
  fModel->SetFileData(lNewRow, -1, 0);
  FillLater({lSerial});
  Q_EMIT ItemRenamed(pOldPath, lNew);
}

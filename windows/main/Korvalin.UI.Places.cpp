/*
 * Serves a two-level tree: three top rows in fTop and, below each, a list in fChildren. The two
 * folder lists are read at once on construction and on Reload, while the network list is filled on
 * demand: a view asks canFetchMore, fetchMore queues the lister on a worker, and the result
 * returns to the main thread to be inserted. fNetworkState tracks that listing; the token and the
 * generation number tell whether its result still belongs to the present contents. The static
 * network, share and share-folder listings first ask a replaceable source shared by the process,
 * then the enumerators.
 */
#include "windows/main/Korvalin.UI.Places.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/shell/Qiv.Shell.Places.h"

#include <QPointer>
#include <mutex>
#include <utility>

namespace {

// Internal ids: 0 for the top rows, 1 + the top row for the rows below one.
constexpr quintptr cTopId = 0;

} // namespace

TShellPlaceRow TShellPlacesModel::TopRow(TTopRow pRow)
{
  switch (pRow) {
  case trQuickAccess: return {ResStr("Quick Access"), ShellPlaceAddress(QStringLiteral("QuickAccess"))};
  case trLibraries: return {ResStr("Libraries"), ShellPlaceAddress(QStringLiteral("Libraries"))};
  default: return {ResStr("Network"), QStringLiteral("\\\\*")};
  }
}

QList<TShellPlaceRow> TShellPlacesModel::FolderRows(TTopRow pRow)
{
  QList<TShellPlaceRow> lRows;
  if (pRow != trQuickAccess && pRow != trLibraries)
    return lRows;
  for (const TShellItem& lItem :
       ListShellPlace(pRow == trQuickAccess ? TShellPlaceKind::QuickAccess : TShellPlaceKind::Libraries).Items)
    if (!lItem.LocalPath.isEmpty())
      lRows.append({lItem.Name, lItem.LocalPath});
  return lRows;
}

TShellPlacesModel::TShellPlacesModel(QObject* pParent, TNetworkLister pLister)
    : QAbstractItemModel(pParent)
    , fNetworkLister(pLister ? std::move(pLister) : TNetworkLister(&TShellPlacesModel::ListNetworkComputers))
    , fToken(Make<TCancellationToken>())
{
  fTop = {TopRow(trQuickAccess), TopRow(trLibraries), TopRow(trNetwork)};
  fChildren[trQuickAccess] = FolderRows(trQuickAccess);
  fChildren[trLibraries] = FolderRows(trLibraries);
}

TShellPlacesModel::~TShellPlacesModel()
{
  // Lets a listing that still runs drop its rows on the worker; the QPointer taken in fetchMore
  // covers a result that is already queued.
  fToken->Cancel();
}

namespace {

// A lister the tests put in place of the network's own, guarded for the listings' threads.
template <typename TLister>
class TReplaceableSource
{
public:
  TLister Replace(TLister pSource)
  {
    std::lock_guard lGuard(fLock);
    return std::exchange(fSource, std::move(pSource));
  }
  // Returns a copy, so the lock is free again before the caller runs the source, and a long
  // listing does not hold up Replace.
  TLister Get()
  {
    std::lock_guard lGuard(fLock);
    return fSource;
  }

private:
  std::mutex fLock;
  TLister fSource;
};

TReplaceableSource<TShellPlacesModel::TNetworkLister> gNetworkSource;
TReplaceableSource<TShellPlacesModel::TShareLister> gShareSource;
TReplaceableSource<TShellPlacesModel::TFolderLister> gShareFolderSource;

// The rows of an enumerator's items (only its folders when asked), each with its address.
QList<TShellPlaceRow> RowsOf(const Ref<IHierarchicalEnumerator>& pItems, bool pFoldersOnly)
{
  QList<TShellPlaceRow> lRows;
  while (pItems && pItems->Next()) {
    if (pFoldersOnly && !pItems->IsFolder())
      continue;
    const QString lAddress = pItems->GetFullPath();
    if (!lAddress.isEmpty())
      lRows.append({pItems->GetObjectName(), lAddress});
  }
  return lRows;
}

} // namespace

TShellPlacesModel::TNetworkLister TShellPlacesModel::ReplaceNetworkSource(TNetworkLister pSource)
{
  return gNetworkSource.Replace(std::move(pSource));
}

QList<TShellPlaceRow> TShellPlacesModel::ListNetworkComputers()
{
  if (const TNetworkLister lSource = gNetworkSource.Get())
    return lSource();
  // Stands outside the try block, so computers found before an exception are still returned.
  QList<TShellPlaceRow> lRows;
  try {
    const Ref<IHierarchicalEnumerator> lComputers = THierarchicalEnumeratorFactory::CreateForPath(
        QStringLiteral("\\\\*"), THierarchicalEnumeratorOptions::Empty(), false);
    while (lComputers && lComputers->Next())
      lRows.append({lComputers->GetObjectName(), lComputers->GetFullPath()});
  } catch (const std::exception& lError) {
    TDebugLog::LogException(QStringLiteral("TShellPlacesModel.ListNetworkComputers"), lError);
  }
  return lRows;
}

TShellPlacesModel::TShareLister TShellPlacesModel::ReplaceShareSource(TShareLister pSource)
{
  return gShareSource.Replace(std::move(pSource));
}

QList<TShellPlaceRow> TShellPlacesModel::ListComputerShares(const QString& pComputer)
{
  if (const TShareLister lSource = gShareSource.Get())
    return lSource(pComputer);
  QString lServer = pComputer;
  // Nothing is caught here, unlike in ListNetworkComputers, so the caller can tell a computer that
  // refuses from one without shares.
  return RowsOf(
      THierarchicalEnumeratorFactory::CreateForPath(lServer, THierarchicalEnumeratorOptions::Create({}), false), false);
}

TShellPlacesModel::TFolderLister TShellPlacesModel::ReplaceShareFolderSource(TFolderLister pSource)
{
  return gShareFolderSource.Replace(std::move(pSource));
}

QList<TShellPlaceRow> TShellPlacesModel::ListShareFolders(const QString& pFolder)
{
  if (const TFolderLister lSource = gShareFolderSource.Get())
    return lSource(pFolder);
  // A folder found on the server: "*" or "?" in it are no pattern.
  return RowsOf(
      THierarchicalEnumeratorFactory::CreateForLiteralPath(pFolder, THierarchicalEnumeratorOptions::Create({})), true);
}

void TShellPlacesModel::Reload()
{
  beginResetModel();
  fToken->Cancel(); // a network listing that runs is dropped
  // The next listing needs a token of its own, as the cancelled one would make it drop its rows.
  fToken = Make<TCancellationToken>();
  // fetchMore records this number, and a result that carries an older one is ignored instead of
  // landing in the cleared list.
  ++fGeneration;
  fChildren[trQuickAccess] = FolderRows(trQuickAccess);
  fChildren[trLibraries] = FolderRows(trLibraries);
  fChildren[trNetwork].clear();
  fNetworkState = nsNotListed;
  endResetModel();
}

QModelIndex TShellPlacesModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pColumn != 0 || pRow < 0)
    return QModelIndex();
  if (!pParent.isValid())
    return pRow < fTop.size() ? createIndex(pRow, 0, cTopId) : QModelIndex();
  if (pParent.internalId() != cTopId || pParent.row() >= trCount)
    return QModelIndex();
  // The id names the top row, not the item: each folder below Libraries (row 1) has id 2, and
  // parent turns 2 back into row 1.
  return pRow < fChildren[pParent.row()].size() ? createIndex(pRow, 0, quintptr(1 + pParent.row())) : QModelIndex();
}

QModelIndex TShellPlacesModel::parent(const QModelIndex& pChild) const
{
  if (!pChild.isValid() || pChild.internalId() == cTopId)
    return QModelIndex();
  return createIndex(int(pChild.internalId() - 1), 0, cTopId);
}

int TShellPlacesModel::rowCount(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return int(fTop.size());
  if (pParent.column() != 0 || pParent.internalId() != cTopId)
    return 0;
  return int(fChildren[pParent.row()].size());
}

int TShellPlacesModel::columnCount(const QModelIndex&) const
{
  return 1;
}

bool TShellPlacesModel::hasChildren(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return true;
  if (pParent.internalId() != cTopId)
    return false;
  // Keeps the entry expandable while rowCount still gives 0; otherwise a view would offer no way
  // to open it and start the listing.
  if (pParent.row() == trNetwork && fNetworkState != nsListed)
    return true; // not known before it is listed
  return !fChildren[pParent.row()].isEmpty();
}

QVariant TShellPlacesModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid())
    return QVariant();
  // Relies on index having checked the row: id 3 with row 0 reads fChildren[2][0], the first
  // computer.
  const TShellPlaceRow& lRow =
      pIndex.internalId() == cTopId ? fTop[pIndex.row()] : fChildren[pIndex.internalId() - 1][pIndex.row()];
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole: return lRow.Caption;
  case Qt::ToolTipRole:
  case AddressRole: return lRow.Address;
  default: return QVariant();
  }
}

Qt::ItemFlags TShellPlacesModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TShellPlacesModel::canFetchMore(const QModelIndex& pParent) const
{
  return pParent.isValid() && pParent.internalId() == cTopId && pParent.row() == trNetwork &&
         fNetworkState == nsNotListed;
}

void TShellPlacesModel::fetchMore(const QModelIndex& pParent)
{
  if (!canFetchMore(pParent))
    return;
  // Set before the work is queued, so canFetchMore turns away a second call while the listing
  // runs.
  fNetworkState = nsListing;
  // The worker gets copies, because Reload or SetNetworkLister may change the fields meanwhile.
  // The model pointer is only passed through it and is tested and used on the main thread.
  const TNetworkLister lLister = fNetworkLister;
  const Ref<ICancellationToken> lToken = fToken;
  const uint64_t lGeneration = fGeneration;
  QPointer<TShellPlacesModel> lModel(this);
  TAsyncProcedure::CreateAndQueue(
      [lLister, lToken, lGeneration, lModel] {
        QList<TShellPlaceRow> lRows = lLister();
        // The lister is given no token, so once started it runs to its end and a cancelled result
        // is dropped here.
        if (lToken->IsCancellationRequested())
          return;
        QueueOnMainThread([lRows, lToken, lGeneration, lModel] {
          if (!lModel || lToken->IsCancellationRequested() || lModel->fGeneration != lGeneration)
            return;
          const QModelIndex lNetwork = lModel->index(trNetwork, 0);
          if (!lRows.isEmpty()) {
            // The range is inclusive: four computers announce rows 0 to 3. An empty result would
            // announce 0 to -1, which is no valid range, hence the other branch.
            lModel->beginInsertRows(lNetwork, 0, int(lRows.size()) - 1);
            lModel->fChildren[trNetwork] = lRows;
            // Changed before endInsertRows, so a view that reacts to the insertion already finds
            // the network listed.
            lModel->fNetworkState = nsListed;
            lModel->endInsertRows();
          } else {
            lModel->fNetworkState = nsListed;
          }
          // Sent for an empty result too, where no row signal tells that hasChildren has turned
          // false for the network.
          Q_EMIT lModel->NetworkListed();
        });
      },
      lToken);
}

/*
 * Implements what every scan root shares: its life from creation to disposal, its state bits, its
 * links to owner and parent, the lookup of elements by path, and the values and texts of its
 * columns. Much of it leans on the root folder node, which also serves as cache for volume
 * figures, and on the root's enumerator, which supplies path prefix, delimiter and protocol.
 * CreateEnumerator turns the root or one of its elements into something a scan can read;
 * GetElementByPath goes the other way, from a path to a node. State and the two service slots are
 * atomics, while owner and parent share one lock. Dispose marks the root before it empties those
 * slots, and lookups running beside it test that mark.
 */
#include "scanning/Qiv.Roots.Base.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.DisposeToken.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "enumerators/Qiv.Net.URL.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"

#include <QDateTime>
#include <cmath>

namespace {

// Three minutes. The scan time column stays empty for a scan of today that is no older than this.
constexpr int64_t cRecentScanTicks = 3 * 60 * TQivFileTime::TicksPerSecond;

// Publishes pNew into pSlot unless another value got there first; the slot holds one
// reference. Answers the value in the slot.
template <class T>
T* PublishOnce(std::atomic<T*>& pSlot, Ref<T> pNew)
{
  // Needs a non-nil pNew, as the losing branch calls Release on it; both callers test for nil
  // first. Detach hands the reference over to the slot without changing the count.
  T* lExpected = nullptr;
  T* lRaw = pNew.Detach();
  if (pSlot.compare_exchange_strong(lExpected, lRaw, std::memory_order_acq_rel))
    return lRaw;
  // Another thread was first: the new object is let go and the caller gets the winner's, so all
  // callers share one instance.
  lRaw->Release();
  return lExpected;
}

// Empties the slot before releasing, so of two threads that call this at once only one gets the
// pointer and the reference is given back a single time.
template <class T>
void ReleaseSlot(std::atomic<T*>& pSlot)
{
  if (T* lOld = pSlot.exchange(nullptr, std::memory_order_acq_rel))
    lOld->Release();
}

// The date in the local time zone, not in UTC: 23:30 UTC already belongs to the next day at UTC+1.
// That is what a comparison with QDate::currentDate needs.
QDate LocalDateOf(TQivFileTime pTime)
{
  const int64_t lMSecs =
      static_cast<int64_t>((pTime.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerMilliSecond);
  return QDateTime::fromMSecsSinceEpoch(lMSecs).toLocalTime().date();
}

} // namespace

// User name and password are cut off before the path is stored, so whatever is later built from
// fPath, such as the full path column and lookups, works without them.
TBaseRoot::TBaseRoot(const QString& pPath)
    : fDisposeToken(Make<TDisposeToken>())
    , fPath(PathWithoutCredentials(pPath))
    , fObservers(Make<TObservable<Ref<IHierarchicalObject>>>())
{
}

QString TBaseRoot::PathWithoutCredentials(const QString& pPath)
{
  TURL lUrl;
  // Text that is no address, or has neither user name nor password, comes back exactly as given,
  // so its spelling is not changed by parsing and rebuilding it.
  if (!TURL::IsURL(pPath) || !TURL::TryParse(pPath, lUrl) || (lUrl.Username.isEmpty() && lUrl.Password.isEmpty()))
    return pPath;
  return TURL::StripCredentials(pPath);
}

void* TBaseRoot::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IDisposeToken>())
    return fDisposeToken->QueryInterface(pQuery);
  // Without a supplier the answer is nil at once; the base class is not asked.
  if (pQuery.Is<IMetaDataSupplier>()) {
    // Set once while the root is made: the supplier lives as long as the root. Asked
    // without a count, as every cell of a list asks it on the threads of an export.
    IMetaDataSupplier* const lSupplier = fMetaDataSupplier.get();
    return lSupplier ? lSupplier->QueryInterface(pQuery) : nullptr;
  }
  if (pQuery.Is<IRootOperations>()) {
    try {
      // The answer carries no reference of its own, so only operations the root keeps may be
      // handed out: those made while the root was disposed on another thread are not kept and
      // would die on return. Such a root answers none, as a disposed root does.
      const Ref<IRootOperations> lOperations = GetRootOperations();
      if (!lOperations || lOperations.get() != fRootOperations.load(std::memory_order_acquire))
        return nullptr;
      return lOperations->QueryInterface(pQuery);
    } catch (...) {
      // The method is noexcept, so an exception from resolving the operations would end the
      // process. It becomes "not supported" instead.
      return nullptr;
    }
  }
  return TDisposableObject::QueryInterface(pQuery);
}

// ---- lifecycle --------------------------------------------------------------------------

void TBaseRoot::Dispose()
{
  // The token goes first, so IsCancellationRequested answers true from here on, even before
  // Terminate cancels the scan's own token. The state follows before the slots are emptied,
  // because GetRootOperations tests rsDisposed before it fills its slot. Terminate may come last
  // since SetState cannot take rsDisposed away.
  fDisposeToken->Dispose();
  IncludeStates(rsDisposed);
  ExcludeStates(rsAutoUpdate);
  fObservers->Dispose();
  ReleaseSlot(fRootOperations);
  ReleaseSlot(fRemoteStorageService);
  SetOwner(nullptr);
  SetParent(nullptr);
  Terminate();
}

void TBaseRoot::Terminate()
{
  fCancellationToken.Token(); // made now, so a root terminated before its scan stays cancelled
  fCancellationToken.Cancel();
  SetState(GetState() | rsTerminated);
}

// A disposed root counts as cancelled whatever its cancellation token says, so a running scan that
// polls this ends after Dispose too.
bool TBaseRoot::IsCancellationRequested()
{
  if (!fDisposeToken || fDisposeToken->IsDisposed())
    return true;
  const Ref<ICancellationIndicator> lIndicator = fCancellationToken;
  if (!lIndicator)
    throw EInvalidOperation(
        QStringLiteral("Unexpected situation: fCancellationToken did not supply an ICancellationIndicator interface."));
  return lIndicator->IsCancellationRequested();
}

// Answers whether at least one of the bits was new. With bit 1 set, asking for bits 1 and 2 gives
// true; asking again gives false. Of several threads that add the same single bit, one alone gets
// true and can do the work tied to it.
bool TBaseRoot::IncludeStates(TRootStates pStates) noexcept
{
  TRootStates lOld = fState.load(std::memory_order_acquire);
  // A failed exchange loads the current value into lOld, so the next round adds the bits to what
  // another thread has just written.
  while (!fState.compare_exchange_weak(lOld, lOld | pStates, std::memory_order_acq_rel)) {
  }
  return (lOld & pStates) != pStates;
}

// Replaces the whole set except rsDisposed, which stays once it is set: with rsDisposed and
// rsAutoUpdate stored, SetState(rsTerminated) leaves rsTerminated and rsDisposed.
void TBaseRoot::SetState(TRootStates pState)
{
  TRootStates lOld = fState.load(std::memory_order_acquire);
  while (!fState.compare_exchange_weak(lOld, pState | (lOld & rsDisposed), std::memory_order_acq_rel)) {
  }
}

void TBaseRoot::ExcludeStates(TRootStates pStates) noexcept
{
  fState.fetch_and(~pStates, std::memory_order_acq_rel);
}

Ref<IScanRoots> TBaseRoot::GetOwner() const
{
  // The copy takes its own reference under the lock; otherwise SetOwner on another thread could
  // release the object between reading the pointer and counting it.
  std::lock_guard lLock(fParentLock);
  return fOwner;
}

void TBaseRoot::SetOwner(const Ref<IScanRoots>& pOwner)
{
  // Must be declared before the lock. Locals are destroyed in reverse order, so the lock is free
  // again when the old owner's reference goes, and a destructor that calls back into this root
  // cannot deadlock.
  Ref<IScanRoots> lOld;
  std::lock_guard lLock(fParentLock);
  lOld = std::exchange(fOwner, pOwner); // released after the lock
}

Ref<IHierarchicalRoot> TBaseRoot::GetParent()
{
  std::lock_guard lLock(fParentLock);
  return fParent;
}

void TBaseRoot::SetParent(const Ref<IHierarchicalRoot>& pParent)
{
  // Declared before the lock for the same reason as in SetOwner.
  Ref<IHierarchicalRoot> lOld;
  std::lock_guard lLock(fParentLock);
  lOld = std::exchange(fParent, pParent); // released after the lock
}

// ---- observers ----------------------------------------------------------------------------

void TBaseRoot::Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver)
{
  fObservers->Subscribe(pObserver);
}

void TBaseRoot::Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver)
{
  fObservers->Unsubscribe(pObserver);
}

void TBaseRoot::Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation)
{
  fObservers->Notify(pValue, pOperation);
}

// ---- enumerators and lookups ---------------------------------------------------------------

Ref<IHierarchicalEnumerator> TBaseRoot::CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                         const Ref<IHierarchicalBase>& pElement)
{
  // Extra flags can only add to the options of the model settings; they cannot switch one off.
  const THierarchicalEnumeratorFlags lFlags = THierarchicalEnumeratorFlags::FromMask(
      TModelSettings::Current()->HierarchicalEnumeratorOptions.ToMask() | pExtraFlags.ToMask());
  const THierarchicalEnumeratorOptions lOptions = THierarchicalEnumeratorOptions::Create(lFlags, fRootEnumerator);
  const Ref<IHierarchicalElement> lRootFolder = pElement ? GetRootFolder() : nullptr;

  QString lPath;
  // The address of a folder the scan found, or of the folder the root's enumerator reads, is
  // literal: "*" and "?" there are characters of its names. Only the root's own path as
  // given may hold a pattern.
  bool lLiteral = true;
  // No element, or one equal to the root folder, means the root itself. Its address then comes
  // from the root's enumerator if there is one, else from the path column, which here may hold a
  // pattern.
  if (!pElement || (lRootFolder && THierarchicalComparer::Equals(Ref<IHierarchicalBase>(lRootFolder), pElement))) {
    if (fRootEnumerator) {
      lPath = fRootEnumerator->GetFormattedString(EnumeratorPathPrefixColumn) +
              fRootEnumerator->GetFormattedString(Own(vt_PathWithoutName));
    } else {
      lPath = GetFormattedString(Own(vt_FullPath));
      lLiteral = false;
    }
  } else {
    const bool lItemIds =
        fRootEnumerator && TEnumeratorCapabilities::FromBits(
                               static_cast<uint32_t>(fRootEnumerator->GetPlainValue(EnumeratorCapabilitiesColumn)))
                               .Contains(ecItemIds);
    // Enumerators with the ecItemIds capability are addressed by the stored id: an element with id
    // 42 becomes "{SQLiteID:42}". An id of 0 or less falls back to the full path.
    const int64_t lItemId = lItemIds ? pElement->GetPlainValue(StoredItemIdColumn) : 0;
    if (lItemId > 0)
      lPath = QStringLiteral("{SQLiteID:") + QString::number(lItemId) + QLatin1Char('}');
    else
      lPath = pElement->GetFormattedString(Own(vt_FullPath));
    // Tested before the prefix is added, as a prefix alone would make an empty path look usable.
    if (lPath.isEmpty())
      return nullptr;
    if (fRootEnumerator)
      lPath = fRootEnumerator->GetFormattedString(EnumeratorPathPrefixColumn) + lPath;
    // A link is followed only when asked to, or when its parent was itself reached as a link.
    if ((pElement->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !lFlags.Contains(heoFollowLinks)) {
      if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pElement)) {
        const Ref<IHierarchicalElement> lParent = lElement->GetParent();
        if (!lParent || (lParent->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
          return nullptr;
      }
    }
  }
  if (lPath.isEmpty())
    return nullptr;
  try {
    return lLiteral ? THierarchicalEnumeratorFactory::CreateForLiteralPath(lPath, lOptions)
                    : THierarchicalEnumeratorFactory::CreateForPath(lPath, lOptions, true);
  } catch (const ENotSupportedException&) {
    // An unsupported kind of path gives nil, like an empty path or a link that is not followed, so
    // callers have to expect nil. Other exceptions pass through.
    return nullptr;
  }
}

// Cuts the start element's path off the wanted one and walks the remaining names down from there.
// Nil means not found, outside the start element, or found with a type that pObjectTypes does not
// contain. Without pStartElement the walk begins at the root folder.
Ref<IHierarchicalElement> TBaseRoot::GetElementByPath(const QString& pPath, bool pFill,
                                                      THierarchicalObjectTypes pObjectTypes,
                                                      const Ref<IHierarchicalElement>& pStartElement)
{
  QString lWanted = pPath;
  TURL lWantedUrl;
  const bool lIsUrl = TURL::IsURL(pPath);
  if (lIsUrl && TURL::TryParse(pPath, lWantedUrl)) {
    const QString lBasePath = pStartElement ? pStartElement->GetFullPath() : GetPath();
    TURL lBaseUrl;
    if (!TURL::IsURL(lBasePath) || !TURL::TryParse(lBasePath, lBaseUrl))
      return nullptr;
    // An address on another protocol or host cannot lie in this tree. The protocol is compared
    // without regard to case, the host through a mask match rather than for equality.
    if (lBaseUrl.Protocol.compare(lWantedUrl.Protocol, Qt::CaseInsensitive) != 0 ||
        !MatchesFileMask(lWantedUrl.Host, lBaseUrl.Host))
      return nullptr;
    // The root's path holds no credentials, so they are dropped here too; otherwise the comparison
    // with the start path would fail for an address that carries them.
    lWanted = lWantedUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
  }

  Ref<IHierarchicalElement> lCurrent = pStartElement ? pStartElement : GetRootFolder();
  if (!lCurrent)
    return nullptr;
  // Both forms are needed: the trimmed one for comparing, the full one for its length when the
  // rest is cut off.
  const QString lStartFullPath = lCurrent->GetFullPath();
  const QString lStartPath = TPath::ExcludeTrailingPathDelimiter(lStartFullPath);
  const Ref<IStringEqualityComparer> lComparer = GetPathComparer();

  if (!lComparer->Equals(lStartPath, TPath::ExcludeTrailingPathDelimiter(lWanted))) {
    QString lDelimiter = GetFormattedString(Own(vt_PathDelimiter));
    if (lDelimiter.isEmpty())
      lDelimiter = fPathDelimiter;
    QString lRest;
    if (TPath::IsSubPathOf(lStartPath, lWanted, false)) {
      // With the start "/data" and the wanted path "/data/a/b" the cut leaves "/a/b" and the loop
      // makes it "a/b". With the start "/data/" the cut alone gives "a/b".
      lRest = lWanted.mid(lStartFullPath.size());
      while (lRest.startsWith(lDelimiter))
        lRest.remove(0, lDelimiter.size());
    } else if (TPath::IsSubPathOf(lWanted, lStartPath, false)) {
      return nullptr; // the path lies above the start
    } else {
      // Neither below nor above the start: taken as names relative to it. An absolute path lands
      // here as well, but begins with the delimiter, and WalkNames refuses its empty first name.
      lRest = lWanted;
    }
    // Decoded only after the cut, because the start path's length counts characters of the encoded
    // address. A malformed escape gives nil rather than an exception.
    if (lIsUrl) {
      try {
        lRest = TURL::IsFileNameAddress(lWanted) ? TURL::DecodeFileNamePath(lRest) : TURL::Decode(lRest);
      } catch (const EConvertError&) {
        return nullptr;
      }
    }
    if (!WalkNames(lCurrent, lRest, 0, lDelimiter, pFill, pObjectTypes, {}))
      return nullptr;
  }
  // WalkNames also answers true when a name was not found; the nil element tells that case.
  if (!lCurrent)
    return nullptr;
  // When nothing but a file collection is wanted, the walk ends at the folder holding it, and the
  // collection is then asked for with an empty name.
  if (pObjectTypes == THierarchicalObjectTypes{htFileCollection} &&
      lCurrent->GetHierarchicalObjectType() != htFileCollection)
    return lCurrent->GetSubFolder(QString(), pFill, pObjectTypes);
  if (!pObjectTypes.Contains(lCurrent->GetHierarchicalObjectType()))
    return nullptr;
  return lCurrent;
}

// Replaces pCurrent step by step with the child of the next name. False means that the first name
// is empty or that names are left below a file; true with a nil pCurrent means that a name was not
// found.
bool TBaseRoot::WalkNames(Ref<IHierarchicalElement>& pCurrent, const QString& pRest, qsizetype pFrom,
                          const QString& pDelimiter, bool pFill, THierarchicalObjectTypes pObjectTypes,
                          const TNameVisitor& pVisit)
{
  // Positions in pRest rather than the rest cut off name by name: a path thousands of names
  // deep is read once.
  const auto lNameEnd = [&pRest, &pDelimiter](qsizetype pStart) {
    // After the last name the start lies past the end: "a/b" gives the names 0 to 1 and 2 to 3,
    // then start 4 with size 3. Answering the start itself makes an empty name, which ends the
    // loop.
    if (pStart > pRest.size())
      return pStart;
    const qsizetype lEnd = pRest.indexOf(pDelimiter, pStart);
    return lEnd < 0 ? pRest.size() : lEnd;
  };
  qsizetype lStart = pFrom;
  qsizetype lEnd = lNameEnd(lStart);
  if (lEnd == lStart)
    return false; // an absolute path outside the start element
  while (lEnd > lStart && pCurrent) {
    THierarchicalObjectTypes lTypes = pObjectTypes;
    // Folders on the way must be passable even if the caller wants another type, so htFolder is
    // added for an element that has sub-folders. GetElementByPath checks the type of the final
    // element itself.
    if (pCurrent->GetPlainValue(Own(vt_Folders)) > 0)
      lTypes.Include(htFolder);
    if (pCurrent->GetHierarchicalObjectType() == htFile)
      return false;
    pCurrent = pCurrent->GetSubFolder(pRest.mid(lStart, lEnd - lStart),
                                      pFill && pObjectTypes != THierarchicalObjectTypes{htFileCollection}, lTypes);
    // lEnd is the position just behind the visited name, so the first lEnd characters of pRest are
    // the path down to that element.
    if (pCurrent && pVisit)
      pVisit(pCurrent, lEnd);
    lStart = lEnd + pDelimiter.size();
    lEnd = lNameEnd(lStart);
  }
  return true;
}

// False says that this walk does not serve the path (an address, or a delimiter other than "/").
// True says it was handled, even when nothing was visited because there is no root folder or the
// path is not below it.
bool TBaseRoot::VisitFoldersBelowRootFolder(const QString& pPath, const TNameVisitor& pVisit)
{
  if (TURL::IsURL(pPath))
    return false;
  QString lDelimiter = GetFormattedString(Own(vt_PathDelimiter));
  if (lDelimiter.isEmpty())
    lDelimiter = fPathDelimiter;
  if (lDelimiter != QStringLiteral("/"))
    return false;
  Ref<IHierarchicalElement> lCurrent = GetRootFolder();
  if (!lCurrent)
    return true;
  const QString lStartFullPath = lCurrent->GetFullPath();
  const QString lStartPath = TPath::ExcludeTrailingPathDelimiter(lStartFullPath);
  if (GetPathComparer()->Equals(lStartPath, TPath::ExcludeTrailingPathDelimiter(pPath)) ||
      !TPath::IsSubPathOf(lStartPath, pPath, false))
    return true;
  // The whole path is passed on with a start position, so the visitor gets positions in pPath. For
  // "/data/a/b" under "/data" the walk starts at 6 and reports 7 for "a" and 9 for "b".
  qsizetype lFrom = lStartFullPath.size();
  while (QStringView(pPath).mid(lFrom).startsWith(lDelimiter))
    lFrom += lDelimiter.size();
  WalkNames(lCurrent, pPath, lFrom, lDelimiter, false, THierarchicalObjectTypes{htFolder}, pVisit);
  return true;
}

// "/data" gets the Unix comparer; "//server/share" gets the other one unless rsUnixPaths is set.
Ref<IStringEqualityComparer> TBaseRoot::GetPathComparer()
{
  // Local paths are compared exactly, as are the paths of Unix roots.
  if (HasState(rsUnixPaths) || (fPath.startsWith(QLatin1Char('/')) && !fPath.startsWith(QStringLiteral("//"))))
    return TUnixRootComparer::Instance();
  return TConcurrentIStringComparer::Instance();
}

// ---- columns ------------------------------------------------------------------------------

Ref<IMetaDataCache> TBaseRoot::GetMetaDataCache()
{
  return Supports<IMetaDataCache>(GetRootFolder());
}

// Gives an invalid QVariant when there is no root folder or it has no cache; callers turn that
// into 0 or an empty text. A root with rsModifiable allows live values even when pAllowLive is
// false.
QVariant TBaseRoot::CachedRootValue(const TShellColumnId& pColumn, bool pAllowLive)
{
  QVariant lValue;
  const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
  const Ref<IMetaDataCache> lCache = Supports<IMetaDataCache>(lRootFolder);
  if (lCache)
    lCache->GetValue(lValue, pColumn, Ref<IMetaDataFormatter>(lRootFolder), pAllowLive || HasState(rsModifiable));
  return lValue;
}

int64_t TBaseRoot::VolumeCapacity()
{
  return VarToInt64Def(CachedRootValue(TShellColumns::Volume_TotalSpace(), false), 0);
}

// Needs the root folder to exist, as the values go into its cache; without one nothing is stored.
// They never expire there, so the figures stay as they were at this call until they are set again.
void TBaseRoot::ReadVolumeInformation()
{
  // A share's form ("//server/...") and addresses have no local volume.
  if (!fPath.startsWith(QLatin1Char('/')) || fPath.startsWith(QStringLiteral("//")))
    return;
  const Ref<IMetaDataCache> lCache = GetMetaDataCache();
  if (!lCache)
    return;
  const auto lKeep = [&lCache](const TShellColumnId& pColumn, const QVariant& pValue) {
    lCache->SetValue(pColumn, pValue, TMetaDataCache::cNeverExpires);
  };
  // The space figures as they are now (statvfs), not as the volume cache last saw them.
  TVolumeSpace lSpace;
  // On failure no space figure is written, rather than a zero that would look like a measured one.
  if (GetVolumeSpace(fPath, lSpace) == 0) {
    lKeep(TShellColumns::Volume_TotalSpace(), QVariant(qint64(lSpace.TotalBytes)));
    lKeep(TShellColumns::Volume_FreeSpace(), QVariant(qint64(lSpace.FreeBytes)));
  }
  // File system and drive from the mount table, once per volume for the whole process.
  const Ref<IVolumeInformation> lVolume = TVolumeInformationCache::GetDriveInformation(fPath);
  lKeep(RootFileSystemColumn, lVolume->FileSystem());
  lKeep(RootClusterSizeColumn, QVariant(qint64(lVolume->ClusterSize())));
  lKeep(RootDriveInfoColumn, GetVolumeDrive(fPath));
}

// Three groups: the root's own columns, volume columns, and everything else, which the root folder
// answers. A missing volume value reads as 0, whereas an unknown root column or a missing root
// folder gives NoPlainValue.
int64_t TBaseRoot::GetPlainValue(const TShellColumnId& pColumn)
{
  const TFormatId lFormat = pColumn.Column.fmtid;
  if (lFormat == RootColumnsFormatId) {
    if (pColumn == RootClusterSizeColumn)
      return static_cast<uint32_t>(VarToInt64Def(CachedRootValue(pColumn, false), 0));
    if (pColumn == RootScanTimeColumn)
      return static_cast<int64_t>(GetScanTimeStamp().Date);
    return NoPlainValue;
  }
  if (lFormat == TShellColumns::Fmt_Volume)
    return VarToInt64Def(CachedRootValue(pColumn, false), 0);
  const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
  return lRootFolder ? lRootFolder->GetPlainValue(pColumn) : NoPlainValue;
}

// The order of the tests matters: columns handled above the rsDisposed test still go through their
// own branch on a disposed root, those below it give an empty text.
QString TBaseRoot::GetFormattedString(const TShellColumnId& pColumn)
{
  if (pColumn == RootFileSystemColumn || pColumn == RootVolumeNameColumn || pColumn == RootDriveInfoColumn)
    return VarToDisplayText(CachedRootValue(pColumn, false));
  if (pColumn == Own(vt_FullPath) || pColumn == Own(vt_DisplayPath))
    return fPath;
  if (pColumn == Own(vt_Name) || pColumn == Own(vt_Title))
    return GetTitle();
  if (pColumn == Own(vt_Percent)) {
    const int64_t lCapacity = VolumeCapacity();
    // An unknown capacity is 0 and would be divided by, so there is no text then. Otherwise 250
    // allocated of 1000 gives "25 %".
    if (lCapacity == 0)
      return QString();
    const double lPercent =
        static_cast<double>(GetPlainValue(Own(vt_Allocated))) * 100.0 / static_cast<double>(lCapacity);
    return QString::number(static_cast<int64_t>(std::nearbyint(lPercent))) + QStringLiteral(" %");
  }
  if (pColumn == RootScanTimeColumn) {
    const TQivFileTime lScanTime = GetScanTimeStamp();
    if (!lScanTime.IsValid())
      return QString();
    // The first placeholder is filled with an empty text, so the result starts with a space and
    // the bracket.
    const QString lFormat = QStringLiteral("%1 (%2 %3)");
    if (LocalDateOf(lScanTime) != QDate::currentDate() || HasState(rsPreviousState))
      return lFormat.arg(QString(), ResStr("Scan of"), lScanTime.ToString(false));
    const TQivFileTime lNow = TQivFileTime::Now();
    // For a scan made at 10:00 today the text is empty up to and including 10:03 and names the
    // time after that. The signed cast keeps a scan time slightly ahead of the clock negative, so
    // it also counts as recent.
    if (static_cast<int64_t>(lNow.Date - lScanTime.Date) <= cRecentScanTicks)
      return QString();
    return lFormat.arg(QString(), ResStr("Scan of"), lScanTime.ToString(dfTimeShort));
  }
  if (pColumn == RootExcludedObjectsColumn) {
    const int64_t lCount = GetPlainValue(pColumn);
    if (lCount == 0 || lCount == NoPlainValue)
      return QString();
    return TSizeFormat::FormatNumber(static_cast<double>(lCount), ResStr("Excluded"));
  }
  if (HasState(rsDisposed))
    return QString();
  if (pColumn == RootProgressColumn) {
    const int64_t lProgress = GetPlainValue(pColumn);
    // Whole per cents, cut off and not rounded: 453000 gives "45%".
    return lProgress == NoPlainValue ? QString() : QString::number(lProgress / 10000) + QLatin1Char('%');
  }
  // The enumerator knows its own prefix and delimiter; only without one is the cache asked, with
  // live values allowed. Path walks and GetRootOperations depend on these two.
  if (pColumn == Own(vt_ProtocolPrefix) || pColumn == Own(vt_PathDelimiter)) {
    if (fRootEnumerator)
      return fRootEnumerator->GetFormattedString(pColumn);
    return VarToDisplayText(CachedRootValue(pColumn, true));
  }
  if (pColumn.Column.fmtid == RootColumnsFormatId)
    return TModelSettings::Current()->SizeFormat.Format(GetPlainValue(pColumn));
  const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
  return lRootFolder ? lRootFolder->GetFormattedString(pColumn) : QString();
}

// ---- title --------------------------------------------------------------------------------

QString TBaseRoot::GetTitle()
{
  // A default title is kept once it is made, so later calls do not ask the metadata supplier
  // again.
  QString lTitle = fTitle;
  if (lTitle.isEmpty()) {
    lTitle = GetDefaultTitle();
    fTitle.Assign(lTitle);
  }
  return lTitle;
}

// The supplier's title wins; if it has none, or the root is disposed, the root's own text is used.
// An address is then shown without credentials and with its path not encoded.
QString TBaseRoot::GetDefaultTitle()
{
  QString lTitle;
  const Ref<IMetaDataSupplier> lSupplier = GetMetaDataSupplier();
  if (lSupplier && !HasState(rsDisposed)) {
    QVariant lValue;
    bool lCacheable = true;
    lSupplier->GetMetaData(lValue, Ref<IMetaDataFormatter>(GetRootFolder()), Own(vt_Title), lCacheable);
    lTitle = VarToDisplayText(lValue);
  }
  if (lTitle.isEmpty()) {
    lTitle = ToString();
    TURL lUrl;
    if (TURL::IsURL(lTitle) && TURL::TryParse(lTitle, lUrl))
      lTitle = lUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials, TURLCompareOption::DontEncodePath});
  }
  return lTitle;
}

// ---- target services ----------------------------------------------------------------------

Ref<IRootOperations> TBaseRoot::GetRootOperations()
{
  if (IRootOperations* lKnown = fRootOperations.load(std::memory_order_acquire))
    return Ref<IRootOperations>(lKnown);
  if (HasState(rsDisposed))
    return nullptr;
  // Without a protocol prefix there is nothing to choose the operations by. Nil answers are not
  // stored, so a later call tries again.
  const QString lProtocol = GetFormattedString(Own(vt_ProtocolPrefix));
  if (lProtocol.isEmpty())
    return nullptr;
  const Ref<IRootOperations> lOperations =
      ResolveRootOperations(lProtocol, Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(this)));
  if (!lOperations)
    return nullptr; // no file operations for this kind of target
  if (HasState(rsDisposed))
    return lOperations; // not kept: Dispose has already emptied the slot
  // If two threads resolve at once, both return the one object that reached the slot first.
  return Ref<IRootOperations>(PublishOnce(fRootOperations, lOperations));
}

Ref<IRemoteStorageService> TBaseRoot::GetRemoteStorageService()
{
  if (IRemoteStorageService* lKnown = fRemoteStorageService.load(std::memory_order_acquire))
    return Ref<IRemoteStorageService>(lKnown);
  // A nil element opens the root's own path. The enumerator is made solely to ask it for the
  // service, and only while the slot is empty; a failure is logged and not remembered, so the next
  // call makes another enumerator.
  const Ref<IHierarchicalEnumerator> lEnumerator = CreateEnumerator({}, nullptr);
  Ref<IRemoteStorageService> lService;
  if (const Ref<IRemoteStorageServiceProvider> lProvider = Supports<IRemoteStorageServiceProvider>(lEnumerator))
    lService = lProvider->GetRemoteStorageService();
  if (!lService) {
    const QString lProtocol = lEnumerator ? lEnumerator->GetFormattedString(Own(vt_ProtocolPrefix)) : QString();
    TDebugLog::LogMessage(QStringLiteral("Could not retreive service from enumerator for protocol: ") +
                          QLatin1Char('"') + lProtocol + QLatin1Char('"'));
    return nullptr;
  }
  return Ref<IRemoteStorageService>(PublishOnce(fRemoteStorageService, lService));
}

#include "core/files/Qiv.PathUtils.Network.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/threading/Qiv.SysUtils.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// --- UNC forms ---------------------------------------------------------------------------

enum class TShareKind { None, Smb, Nfs };

// "//server/..." or "\\server\..." (not the "\\?\" and "\\.\" device forms) with a server.
bool IsSmbForm(const QString& pPath)
{
  if (pPath.size() < 3 || pPath[2] == cSlash || pPath[2] == cBackslash)
    return false;
  if (!(pPath.startsWith(QStringLiteral("//")) || pPath.startsWith(QStringLiteral("\\\\"))))
    return false;
  return pPath[2] != QLatin1Char('?') && pPath[2] != QLatin1Char('.');
}

// Where the host of "host:/export" ends (the ":"), or -1. A host is at least two
// characters (so "C:/dir" stays a drive path) without "/", "\" or "@", and the form is no
// address ("http://...").
qsizetype NfsHostEnd(const QString& pPath)
{
  const qsizetype lColon = pPath.indexOf(QStringLiteral(":/"));
  if (lColon < 2 || pPath.mid(lColon, 3) == QStringLiteral("://"))
    return -1;
  for (qsizetype i = 0; i < lColon; ++i)
    if (pPath[i] == cSlash || pPath[i] == cBackslash || pPath[i] == QLatin1Char('@'))
      return -1;
  return lColon;
}

TShareKind ShareKindOf(const QString& pPath)
{
  if (IsSmbForm(pPath))
    return TShareKind::Smb;
  return NfsHostEnd(pPath) >= 0 ? TShareKind::Nfs : TShareKind::None;
}

// The SMB form with "/" delimiters ("\\srv\share\dir" -> "//srv/share/dir"); SMB names
// hold no "\". Other texts unchanged.
QString Unified(const QString& pPath)
{
  if (ShareKindOf(pPath) != TShareKind::Smb)
    return pPath;
  QString lResult = pPath;
  return lResult.replace(cBackslash, cSlash);
}

// One trailing "/" removed, but not the one of an NFS export root ("host:/").
QString StripTrailingSlash(const QString& pUnc)
{
  if (!pUnc.endsWith(cSlash) || pUnc.endsWith(QStringLiteral(":/")))
    return pUnc;
  return pUnc.left(pUnc.size() - 1);
}

QString WithTrailingSlash(const QString& pPath)
{
  return pPath.endsWith(cSlash) ? pPath : pPath + cSlash;
}

// Whether pPath (unified) starts with pPrefix (unified, no trailing "/" but an export
// root's): SMB ignoring case, NFS ignoring the case of the host only.
bool StartsWithUNC(const QString& pPath, const QString& pPrefix)
{
  const TShareKind lKind = ShareKindOf(pPrefix);
  if (lKind == TShareKind::None || ShareKindOf(pPath) != lKind || pPath.size() < pPrefix.size())
    return false;
  if (lKind == TShareKind::Smb)
    return pPath.startsWith(pPrefix, Qt::CaseInsensitive);
  const qsizetype lHostEnd = NfsHostEnd(pPrefix);
  return NfsHostEnd(pPath) == lHostEnd &&
         QStringView(pPath).left(lHostEnd).compare(QStringView(pPrefix).left(lHostEnd), Qt::CaseInsensitive) == 0 &&
         QStringView(pPath).mid(lHostEnd, pPrefix.size() - lHostEnd) == QStringView(pPrefix).mid(lHostEnd);
}

// How pPath relates to the share root pRoot (both unified UNC forms).
TUNCRelation RelateUnified(const QString& pPath, const QString& pRoot, QString& pRest)
{
  const QString lRoot = StripTrailingSlash(pRoot);
  const QString lPath = StripTrailingSlash(pPath);
  if (!StartsWithUNC(lPath, lRoot))
    return TUNCRelation::None;
  if (lPath.size() == lRoot.size())
    return TUNCRelation::Equal;
  if (!lRoot.endsWith(cSlash) && lPath[lRoot.size()] != cSlash)
    return TUNCRelation::None;
  pRest = pPath.mid(lRoot.size());
  while (pRest.startsWith(cSlash))
    pRest.remove(0, 1);
  return TUNCRelation::Below;
}

// The server of a UNC form: between "//" and the next delimiter, or the host of an NFS form.
QString ServerOf(const QString& pUnc)
{
  const QString lPath = Unified(pUnc);
  switch (ShareKindOf(lPath)) {
  case TShareKind::Smb: return lPath.mid(2).section(cSlash, 0, 0);
  case TShareKind::Nfs: return lPath.left(NfsHostEnd(lPath));
  case TShareKind::None: break;
  }
  return QString();
}

// --- Mounts ------------------------------------------------------------------------------

TShareKind ShareKindOfType(const QString& pFileSystemType)
{
  for (const char* lType : {"cifs", "smb3", "smbfs"})
    if (pFileSystemType == QLatin1String(lType))
      return TShareKind::Smb;
  for (const char* lType : {"nfs", "nfs4"})
    if (pFileSystemType == QLatin1String(lType))
      return TShareKind::Nfs;
  return TShareKind::None;
}

// The UNC form of the folder mounted at a mount point, without trailing "/" (but an export
// root's): the source, followed by the mounted folder when a subfolder of the share is
// mounted there (a bind mount) and the source does not already end with it. Empty for a
// mount that is no SMB or NFS share, or whose source is not in the form of its kind.
QString UNCRootOf(const TMountEntry& pMount)
{
  const TShareKind lKind = ShareKindOfType(pMount.FileSystemType);
  const QString lSource = Unified(pMount.Source);
  if (lKind == TShareKind::None || ShareKindOf(lSource) != lKind)
    return QString();
  if (lKind == TShareKind::Smb && lSource.mid(2).section(cSlash, 1, 1).isEmpty())
    return QString(); // a server without a share
  QString lResult = StripTrailingSlash(lSource);
  const QString lRoot = pMount.Root;
  if (!lRoot.isEmpty() && lRoot != QStringLiteral("/") &&
      !lResult.endsWith(lRoot, lKind == TShareKind::Smb ? Qt::CaseInsensitive : Qt::CaseSensitive))
    lResult = StripTrailingSlash(WithTrailingSlash(lResult) + lRoot.mid(1));
  return lResult;
}

// The cache key of a mount point: with a trailing "/" ("/" stays "/").
QString MountKey(const QString& pMountPoint)
{
  return WithTrailingSlash(pMountPoint);
}

// The part of pPath after the mount point pMountPoint, starting with "/" or empty.
QString AfterMountPoint(const QString& pPath, const QString& pMountPoint)
{
  return pMountPoint == QStringLiteral("/") ? pPath : pPath.mid(pMountPoint.size());
}

// A UNC root and a tail that starts with "/" or is empty.
QString JoinUNC(const QString& pRoot, const QString& pTail)
{
  if (pTail.isEmpty())
    return StripTrailingSlash(pRoot);
  return (pRoot.endsWith(cSlash) ? pRoot.left(pRoot.size() - 1) : pRoot) + pTail;
}

bool IsLocalAbsoluteNotUnc(const QString& pPath)
{
  return pPath.startsWith(cSlash) && !TPath::IsWindowsForm(pPath) && !IsUNCForm(pPath);
}

QString Failed(const QString& pPath, bool pReturnEmpty)
{
  return pReturnEmpty ? QString() : pPath;
}

QString ThisHostName()
{
  return TSystem::GetComputerName(ComputerNameDnsHostname);
}

// The process-wide cache. A mutex (not the cache's lock) guards the pointer only.
std::mutex gCacheLock;
Ref<TPath::TLocalToUNCPathCache> gCache;

} // namespace

bool IsUNCForm(const QString& pPath)
{
  return ShareKindOf(pPath) != TShareKind::None;
}

TUNCRelation RelateUNC(const QString& pPath, const QString& pRoot, QString* pRest)
{
  QString lRest;
  const TUNCRelation lRelation = RelateUnified(Unified(pPath), Unified(pRoot), lRest);
  if (pRest)
    *pRest = lRest;
  return lRelation;
}

// --- TLocalToUNCPathCache ------------------------------------------------------------------

TPath::TLocalToUNCPathCache::TLocalToUNCPathCache(TMountTableSource pMountTable, TLocalShareSource pLocalShares,
                                                  TClock pClock)
    : TConcurrentCache(nullptr, 0, cDefaultTimeToLive, std::move(pClock))
    , fMountTable(pMountTable ? std::move(pMountTable) : TMountTableSource([] { return ReadMountTable(); }))
    , fLocalShares(std::move(pLocalShares))
{
}

Ref<TPath::TLocalToUNCPathCache> TPath::TLocalToUNCPathCache::Create(TMountTableSource pMountTable,
                                                                     TLocalShareSource pLocalShares, TClock pClock)
{
  auto lCache = Make<TLocalToUNCPathCache>(std::move(pMountTable), std::move(pLocalShares), std::move(pClock));
  lCache->Fill(QString());
  return lCache;
}

QList<TMountEntry> TPath::TLocalToUNCPathCache::MountTable() const
{
  return fMountTable();
}

QList<TLocalShare> TPath::TLocalToUNCPathCache::LocalShares() const
{
  if (!fLocalShares)
    return {};
  try {
    return fLocalShares();
  } catch (const EOSError&) {
    return {};
  }
}

void TPath::TLocalToUNCPathCache::Fill(const QString& pRemoveKey)
{
  if (!pRemoveKey.isEmpty())
    Remove(pRemoveKey);
  for (const TMountEntry& lMount : ListDrives(MountTable())) {
    const QString lRoot = UNCRootOf(lMount);
    if (!lRoot.isEmpty())
      Add(MountKey(lMount.MountPoint), WithTrailingSlash(lRoot), 0);
  }
  for (const TLocalShare& lShare : LocalShares())
    if (lShare.LocalPath.startsWith(cSlash) && IsUNCForm(lShare.NetworkPath))
      Add(MountKey(lShare.LocalPath), WithTrailingSlash(Unified(lShare.NetworkPath)), 0);
  // The entries still expired now (shares no longer there) go: one left behind would
  // refill the cache at every ToLocal. Only after the adding, so that a reader never
  // misses a share that is still mounted.
  const uint64_t lNow = CurrentTickCount();
  TWriteLockGuard lGuard(fLock);
  std::erase_if(fDictionary, [lNow](const auto& pEntry) { return pEntry.second.TickCount <= lNow; });
}

bool TPath::TLocalToUNCPathCache::IsItemValid(const TCacheItem& pItem)
{
  if (CurrentTickCount() < pItem.TickCount)
    return true;
  Fill(pItem.Value);
  return false;
}

// --- TPath ---------------------------------------------------------------------------------

Ref<TPath::TLocalToUNCPathCache> TPath::LocalToUNCPathCache()
{
  {
    std::lock_guard lGuard(gCacheLock);
    if (gCache)
      return gCache;
  }
  // Filling reads the mount table: not under the lock. A racing thread's cache may win.
  Ref<TLocalToUNCPathCache> lCache = TLocalToUNCPathCache::Create();
  std::lock_guard lGuard(gCacheLock);
  if (!gCache)
    gCache = lCache;
  return gCache;
}

Ref<TPath::TLocalToUNCPathCache> TPath::ReplaceLocalToUNCPathCache(const Ref<TLocalToUNCPathCache>& pCache)
{
  std::lock_guard lGuard(gCacheLock);
  Ref<TLocalToUNCPathCache> lPrevious = gCache;
  gCache = pCache;
  return lPrevious;
}

QString TPath::ToUNC(const QString& pPath, bool pRetunEmptyStringIfFails, bool pRefreshCacheForTheGivenPath)
{
  if (pPath.isEmpty() || IsUNCForm(pPath) || pPath.startsWith(QStringLiteral("\\\\")) || TPath::IsURL(pPath))
    return pPath;
  const Ref<TLocalToUNCPathCache> lCache = LocalToUNCPathCache();
  if (TPath::StartsWithDriveLetter(pPath))
    return Failed(pPath, pRetunEmptyStringIfFails); // names no mapped drive here
  if (!IsLocalAbsoluteNotUnc(pPath))
    return pPath;
  const std::optional<TMountEntry> lMount = FindMountForPath(lCache->MountTable(), pPath);
  if (!lMount)
    return pPath;
  const QString lKey = MountKey(lMount->MountPoint);
  QString lUnc;
  if (!lCache->TryGetValue(lKey, lUnc) || pRefreshCacheForTheGivenPath) {
    const QString lRoot = UNCRootOf(*lMount);
    lUnc = lRoot.isEmpty() ? lKey : WithTrailingSlash(lRoot);
    lCache->Add(lKey, lUnc, 0);
  }
  if (!IsUNCForm(lUnc))
    return Failed(pPath, pRetunEmptyStringIfFails);
  return JoinUNC(lUnc, AfterMountPoint(pPath, lMount->MountPoint));
}

QString TPath::ToLocal(const QString& pPath, bool pRetunEmptyStringIfFails, bool pForceConvertion)
{
  Q_UNUSED(pForceConvertion); // only administrative shares needed it
  const QString lFailure = Failed(pPath, pRetunEmptyStringIfFails);
  if (!IsUNCForm(pPath) || IsShadowCopy(pPath))
    return lFailure;
  const QString lPath = Unified(pPath);
  const Ref<TLocalToUNCPathCache> lCache = LocalToUNCPathCache();
  // Of several shares that hold the path (a share and a subfolder of it mounted
  // elsewhere), the deepest one answers; keys in order make the answer the same each time.
  QList<QString> lKeys;
  for (const Ref<IEnumerator<QString>> lEnumerator = lCache->GetEnumerator(); lEnumerator->MoveNext();)
    lKeys.append(lEnumerator->GetCurrent());
  std::sort(lKeys.begin(), lKeys.end());
  QString lResult = lFailure;
  qsizetype lMatchedLength = -1;
  for (const QString& lKey : lKeys) {
    // An expired entry refills the cache and reads as absent: the refilled one is read
    // once more, so a share that is still mounted is not missed when its hour is up.
    QString lValue;
    if (!lCache->TryGetValue(lKey, lValue) && !lCache->TryGetValue(lKey, lValue))
      continue;
    if (!IsUNCForm(lValue) || lValue.size() <= lMatchedLength)
      continue;
    QString lRest;
    switch (RelateUnified(lPath, lValue, lRest)) {
    case TUNCRelation::Equal:
      // "rootsrv:/" ends with the root's own delimiter, not with one of its own.
      lResult = StripTrailingSlash(lPath) != lPath ? lKey : ExcludeTrailingPathDelimiter(lKey);
      break;
    case TUNCRelation::Below: lResult = lKey + lRest; break;
    case TUNCRelation::None: continue;
    }
    lMatchedLength = lValue.size();
  }
  return lResult;
}

QString TPath::MappedDriveToUNC(const QString& pPath, bool pReturnInitialPathOnFailure, bool pUseGetConnection)
{
  Q_UNUSED(pUseGetConnection);
  const QString lPath = RevertUnicodeAPICallPath(pPath);
  if (IsUNCForm(lPath) || lPath.startsWith(QStringLiteral("\\\\")))
    return lPath;
  const QString lFailure = pReturnInitialPathOnFailure ? pPath : QString();
  if (!IsLocalAbsoluteNotUnc(lPath))
    return lFailure;
  const std::optional<TMountEntry> lMount = FindMountForPath(LocalToUNCPathCache()->MountTable(), lPath);
  const QString lRoot = lMount ? UNCRootOf(*lMount) : QString();
  if (lRoot.isEmpty())
    return lFailure;
  return JoinUNC(lRoot, AfterMountPoint(lPath, lMount->MountPoint));
}

QString TPath::UNCToMappedDrive(const QString& pUncPath, bool pRetunEmptyStringIfFails)
{
  if (!IsUNCForm(pUncPath))
    return Failed(pUncPath, pRetunEmptyStringIfFails);
  const QString lPath = Unified(pUncPath);
  for (const TMountEntry& lMount : ListDrives(LocalToUNCPathCache()->MountTable())) {
    if (ShareKindOfType(lMount.FileSystemType) == TShareKind::None)
      continue;
    const QString lDrive = MountKey(lMount.MountPoint);
    QString lRest;
    if (RelateUnified(lPath, ToUNC(lDrive, true, false), lRest) == TUNCRelation::Equal)
      return lDrive;
  }
  return Failed(pUncPath, pRetunEmptyStringIfFails);
}

QString TPath::ToUNCCanonic(const QString& pPath, const QString& pHostName)
{
  Q_UNUSED(pHostName);
  if (IsUNCForm(pPath) || pPath.startsWith(QStringLiteral("\\\\")) || TPath::IsURL(pPath))
    return pPath;
  return MappedDriveToUNC(pPath, false, false);
}

QString TPath::NetShareToLocalPath(const QString& pPath)
{
  const QString lPath = StripTrailingSlash(Unified(pPath));
  if (ShareKindOf(lPath) == TShareKind::None)
    return QString();
  for (const TLocalShare& lShare : LocalToUNCPathCache()->LocalShares()) {
    QString lRest;
    if (RelateUnified(lPath, Unified(lShare.NetworkPath), lRest) == TUNCRelation::Equal)
      return lShare.LocalPath;
  }
  return QString();
}

QString TPath::GetServerName(const QString& pPath)
{
  if (pPath.isEmpty())
    return QString();
  if (IsUNCForm(pPath))
    return ServerOf(pPath);
  if (!IsRooted(pPath))
    return GetServerName(GetCurrentDir());
  const QString lUnc = MappedDriveToUNC(pPath, false, false);
  return lUnc.isEmpty() ? ThisHostName() : ServerOf(RevertUnicodeAPICallPath(lUnc));
}

bool TPath::ServerEquals(const QString& pUNCPath1, const QString& pUNCPath2)
{
  const QString lPath1 = IsUNCForm(pUNCPath1) ? pUNCPath1 : ToUNC(pUNCPath1, false, false);
  const QString lPath2 = IsUNCForm(pUNCPath2) ? pUNCPath2 : ToUNC(pUNCPath2, false, false);
  return GetServerName(lPath1).compare(GetServerName(lPath2), Qt::CaseInsensitive) == 0;
}

/*
 * Answers questions about shell items, either directly on the calling thread or through TimeBoxed,
 * which queues the question on a worker pool and gives a fallback answer if it does not complete
 * in time. The Try calls share that path and differ in pool, fallback and whether the caller
 * learns that the question finished. Link creation checks its input and the name before it touches
 * the disk, and reports failures as exceptions. The search folder is an ordinary item at the
 * scope's path that carries a query and is marked invalid in its constructor when query or scope
 * is unusable.
 */
#include "shellitems/QivItemIdList.Helpers.h"

#include "core/files/Qiv.IO.AtPath.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "core/threading/ThreadPool.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.Errors.h"

#include <unistd.h>

namespace {

// Looks at the name alone, so a directory called "a.zip" counts too. The item must not be nil;
// both callers test that first.
bool IsZipArchive(const Ref<IItemIdList>& pItemIdList)
{
  return pItemIdList->Name().endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// Runs pQuestion as a future on pPool and waits for it as the time box says. pFinished:
// whether it completed in time; the answer is pTimedOut otherwise.
template <class T>
T TimeBoxed(std::function<T()> pQuestion, const Ref<IWorkerThreadPool>& pPool, int pStopAfter, T pTimedOut,
            bool& pFinished, const Ref<ICancellationIndicator>& pCancellationIndicator)
{
  // The question is moved into the future, which may outlive this call, so callers' lambdas must
  // capture by value, never by reference.
  const Ref<IFuture<T>> lFuture = TFuture<T>::CreateAndQueue(std::move(pQuestion), pCancellationIndicator, pPool);
  T lValue{};
  // The clamp comes before the cast: -1 would otherwise turn into an enormous unsigned wait, and
  // now becomes 0. Any status but Completed, a cancelled wait included, gives pTimedOut.
  pFinished = lFuture->TryGetValue(uint64_t(std::max(pStopAfter, 0)), lValue) == TTaskStatus::Completed;
  return pFinished ? lValue : pTimedOut;
}

// Avoids a doubled slash at the root: "/" and "a" give "/a", "/home" and "a" give "/home/a".
QString JoinPath(const QString& pFolder, const QString& pName)
{
  return (pFolder.endsWith(QLatin1Char('/')) ? pFolder : pFolder + QLatin1Char('/')) + pName;
}

} // namespace

Ref<IWorkerThreadPool> TItemIdListHelperThreadPool::Instance()
{
  // A function-local static is initialised once even when several threads arrive together, so all
  // callers share one pool.
  static const Ref<IWorkerThreadPool> sPool = TWorkerPool::CreateInstance(TWorkerPoolConfig::Create());
  return sPool;
}

void TItemIdListHelper::WriteDebugInfo(const Ref<IItemIdList>& pItemIdList, const QString& pMessage)
{
  QString lInfo = QStringLiteral("-nil-");
  if (pItemIdList) {
    const Ref<IHasDebugInfo> lDebugInfo = Supports<IHasDebugInfo>(pItemIdList);
    lInfo = lDebugInfo ? lDebugInfo->GetInfo(TItemIdListInfoLevel::Verbose) : QString();
  }
  TDebugLog::LogMessage(pMessage + QStringLiteral(": ") + lInfo);
}

bool TItemIdListHelper::HasSubFolders(const Ref<IItemIdList>& pItemIdList, bool pFileSystemOnly)
{
  if (!pItemIdList)
    return false;
  // Must precede the attribute query, so that an archive is answered by its name and not by
  // SFGAO_HASSUBFOLDER.
  if (IsZipArchive(pItemIdList))
    return !pFileSystemOnly;
  return pItemIdList->HasAttributes(SFGAO_HASSUBFOLDER);
}

bool TItemIdListHelper::TryHasSubFolders(const Ref<IItemIdList>& pItemIdList, int pStopAfter, bool pFileSystemOnly,
                                         bool& pFinished, const Ref<ICancellationIndicator>& pCancellationIndicator)
{
  // The name test needs no pool. A nil item skips this branch and is answered False by
  // HasSubFolders on the pool.
  if (pItemIdList && IsZipArchive(pItemIdList)) {
    pFinished = true;
    return !pFileSystemOnly;
  }
  return TimeBoxed<bool>([pItemIdList, pFileSystemOnly] { return HasSubFolders(pItemIdList, pFileSystemOnly); },
                         TItemIdListHelperThreadPool::Instance(), pStopAfter, false, pFinished, pCancellationIndicator);
}

TQivShellFolder TItemIdListHelper::TryGetSpecialFolder(const Ref<IItemIdList>& pItemIdList, int pStopAfter,
                                                       bool& pFinished,
                                                       const Ref<ICancellationIndicator>& pCancellationIndicator)
{
  // SF_UNKNOWN is also the answer for a nil item; only pFinished tells that from a timeout.
  return TimeBoxed<TQivShellFolder>([pItemIdList] { return pItemIdList ? pItemIdList->SpecialFolder() : SF_UNKNOWN; },
                                    TItemIdListHelperThreadPool::Instance(), pStopAfter, SF_UNKNOWN, pFinished,
                                    pCancellationIndicator);
}

bool TItemIdListHelper::IsNullOrInvalid(const Ref<IItemIdList>& pItemIdList)
{
  return !pItemIdList || pItemIdList->IsInvalid();
}

bool TItemIdListHelper::TryIsInvalid(const Ref<IItemIdList>& pItemIdList, int pStopAfter,
                                     const Ref<ICancellationIndicator>& pCancellationIndicator)
{
  bool lFinished = false;
  // Reload runs before IsInvalid, and a failed reload already counts as invalid. lFinished is
  // dropped, so callers cannot tell a timeout from an invalid item.
  return TimeBoxed<bool>([pItemIdList] { return !pItemIdList || !pItemIdList->Reload() || pItemIdList->IsInvalid(); },
                         TWorkerPool::GlobalInstance(), pStopAfter, true, lFinished, pCancellationIndicator);
}

bool TItemIdListHelper::TryReload(const Ref<IItemIdList>& pItemIdList, int pStopAfter, bool& pFinished,
                                  const Ref<ICancellationIndicator>& pCancellationIndicator)
{
  const bool lResult =
      TimeBoxed<bool>([pItemIdList] { return pItemIdList && pItemIdList->Reload(); },
                      TItemIdListHelperThreadPool::Instance(), pStopAfter, false, pFinished, pCancellationIndicator);
  // Also reached when the wait was cancelled, not only when the time ran out.
  if (!pFinished)
    WriteDebugInfo(pItemIdList, QStringLiteral("ItemIdList.Reload timed out."));
  return lResult;
}

bool TItemIdListHelper::IsNetworkPath(const Ref<IItemIdList>& pItemIdList)
{
  if (!pItemIdList || pItemIdList->Path().isEmpty())
    return false;
  // A path for which no mount is found counts as not on the network.
  const std::optional<TMountEntry> lMount = FindMountOfPath(pItemIdList->Path());
  return lMount && GetVolumeKind(*lMount) == TVolumeKind::Remote;
}

bool TItemIdListHelper::IsNetworkPathReachable(const Ref<IItemIdList>& pItemIdList, int pTimeout,
                                               const Ref<ICancellationIndicator>& pCancellationIndicator)
{
  // Runs on the calling thread before the time box starts; pTimeout limits only the check below. A
  // cancelled check answers False, as a timeout does.
  if (!IsNetworkPath(pItemIdList))
    return true;
  return !TryIsInvalid(pItemIdList, pTimeout, pCancellationIndicator);
}

Ref<IItemIdList> TShellLinkHelper::Resolve(const Ref<IItemIdList>& pSourceItemIdList)
{
  if (!pSourceItemIdList || !pSourceItemIdList->HasAttributes(SFGAO_LINK))
    return nullptr;
  return pSourceItemIdList->LinkTarget();
}

Ref<IItemIdList> TShellLinkHelper::Resolve(const QString& pPath)
{
  return Resolve(Make<TQivItemIdList>(pPath));
}

Ref<IItemIdList> TShellLinkHelper::AddLinkTo(const Ref<IItemIdList>& pSourceItemIdList, const QString& pDestination,
                                             const QString& pLinkName)
{
  if (TItemIdListHelper::IsNullOrInvalid(pSourceItemIdList) || pDestination.isEmpty())
    return nullptr;
  // The borrowed name goes through the same check as a given one.
  const QString lName = pLinkName.isEmpty() ? pSourceItemIdList->Name() : pLinkName;
  if (const QString lError = RenameTargetNameError(lName); !lError.isEmpty())
    throw ENavloraError(lError, ERROR_INVALID_NAME);
  const QString lLinkPath = JoinPath(pDestination, lName);
  // Opening errors must be handled before Dir() and Name() are used for the link. In the symlinkat
  // failure below, only EEXIST is mapped in the Directory context; other errors use File.
  const TAtPath lAt(lLinkPath);
  if (lAt.Error() != 0)
    throw EOSError::CreateFromCodeWithInfo<ENavloraError>(WindowsErrorFromErrno(lAt.Error()), lLinkPath);
  // symlinkat never replaces: a taken name fails with EEXIST.
  if (::symlinkat(EncodeFileName(pSourceItemIdList->Path()).constData(), lAt.Dir(), lAt.Name()) != 0)
    throw EOSError::CreateFromCodeWithInfo<ENavloraError>(
        WindowsErrorFromErrno(errno, errno == EEXIST ? TErrnoContext::Directory : TErrnoContext::File), lLinkPath);
  return Make<TQivItemIdList>(lLinkPath);
}

// The base is built before the body can check the scope, hence the nil guards in its arguments: a
// nil scope gives an empty, non-absolute path.
TQivSearchFolder::TQivSearchFolder(const QString& pQuery, const Ref<IItemIdList>& pSearchScope)
    : TQivItemIdList(pSearchScope ? EncodeFileName(pSearchScope->Path()) : QByteArray(),
                     pSearchScope && pSearchScope->IsAbsolute(), false)
    , FQuery(pQuery)
    , FSearchScope(pSearchScope)
{
  // The query is trimmed only for this test; FQuery keeps its outer blanks. The nil test must
  // stand before Path().
  if (pQuery.trimmed().isEmpty() || TItemIdListHelper::IsNullOrInvalid(pSearchScope) || pSearchScope->Path().isEmpty())
    MarkInvalid();
}

QString TQivSearchFolder::DisplayName(TItemIdListDisplayNameFormat pDisplayFormat)
{
  // Path forms must name the scope's real location, so they go to the base. A format added later
  // falls into the default and shows the query.
  switch (pDisplayFormat) {
  case dnfPath:
  case dnfPhysicalPath:
  case dnfAbsoluteParsing:
  case dnfForExplorer:
  case dnfPreferPhysical: return TQivItemIdList::DisplayName(pDisplayFormat);
  default: return IsInvalid() ? QString() : FQuery;
  }
}

Ref<IItemIdList> TQivSearchFolder::CreateSearchFolder(const QString& pQuery, const Ref<IItemIdList>& pSearchScope)
{
  // Bad input still yields an item, marked invalid, so callers must test IsInvalid and not just
  // nil.
  return Make<TQivSearchFolder>(pQuery, pSearchScope);
}

// The helpers beside the shell item: common questions about an IItemIdList, the
// time-boxed variants of the questions that can block (an item on a network mount that
// does not answer), the pool those run on, symbolic links as the desktop's shortcuts, and
// the search folder.
//
// The time-boxed calls run the question as a future on a pool and wait at most pStopAfter
// ms for it (in whole 40 ms steps: below 40 ms nothing is waited for), or until
// pCancellationIndicator is cancelled; a question that did not finish keeps running on
// its pool with its own reference to the item and its answer is dropped. All class
// functions; any thread.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "shellitems/QivItemIdList.h"

class TItemIdListHelperThreadPool
{
public:
  // The pool of the time-boxed calls, made on first use with the default configuration;
  // it lives while the process does.
  static Ref<IWorkerThreadPool> Instance();
};

class TItemIdListHelper
{
public:
  // One debug-log line: pMessage, ": " and the item's verbose debug text ("-nil-" for nil,
  // "" for an item without debug text).
  static void WriteDebugInfo(const Ref<IItemIdList>& pItemIdList, const QString& pMessage);
  // A ".zip" file (any case) answers !pFileSystemOnly (an archive is browsed as a
  // folder, but has no file-system sub-folders); else whether the folder holds one.
  static bool HasSubFolders(const Ref<IItemIdList>& pItemIdList, bool pFileSystemOnly);
  // HasSubFolders on the helper pool; False when not finished. A ".zip" file is answered
  // at once (pFinished True).
  static bool TryHasSubFolders(const Ref<IItemIdList>& pItemIdList, int pStopAfter, bool pFileSystemOnly,
                               bool& pFinished, const Ref<ICancellationIndicator>& pCancellationIndicator);
  // SpecialFolder on the helper pool; SF_UNKNOWN when not finished.
  static TQivShellFolder TryGetSpecialFolder(const Ref<IItemIdList>& pItemIdList, int pStopAfter, bool& pFinished,
                                             const Ref<ICancellationIndicator>& pCancellationIndicator);
  static bool IsNullOrInvalid(const Ref<IItemIdList>& pItemIdList);
  // Reload, then IsInvalid, on the global pool; True (invalid) when not finished.
  static bool TryIsInvalid(const Ref<IItemIdList>& pItemIdList, int pStopAfter,
                           const Ref<ICancellationIndicator>& pCancellationIndicator);
  // Reload on the helper pool; False when not finished, with the debug line
  // "ItemIdList.Reload timed out." and the item's information.
  static bool TryReload(const Ref<IItemIdList>& pItemIdList, int pStopAfter, bool& pFinished,
                        const Ref<ICancellationIndicator>& pCancellationIndicator);
  // The item lies on a network file system (nfs, cifs, sshfs, …: the volume layer's
  // Remote kind of the mount that holds it). Reads the mount table and asks the path's
  // mount id: ask it through a time box for items that may not answer.
  static bool IsNetworkPath(const Ref<IItemIdList>& pItemIdList);
  // For a network path, whether it answers within pTimeout ms (not TryIsInvalid); any
  // other item is reachable.
  static bool IsNetworkPathReachable(const Ref<IItemIdList>& pItemIdList, int pTimeout,
                                     const Ref<ICancellationIndicator>& pCancellationIndicator);
};

// Symbolic links stand for the desktop's shortcuts.
class TShellLinkHelper
{
public:
  // The link's target (relative targets against the link's folder, not followed further);
  // nil when the item is no link.
  static Ref<IItemIdList> Resolve(const Ref<IItemIdList>& pSourceItemIdList);
  static Ref<IItemIdList> Resolve(const QString& pPath);
  // Makes the link pDestination/pLinkName (the source's name when empty) to the source's
  // path and answers its item; nil for a nil or invalid source or an empty destination. A
  // name that is taken is never replaced (ENavloraError 183); a name that is no single
  // component is refused (ENavloraError 123).
  static Ref<IItemIdList> AddLinkTo(const Ref<IItemIdList>& pSourceItemIdList, const QString& pDestination,
                                    const QString& pLinkName);
};

// The folder of the results of a search: the query text and the folder it searches. There
// is no system search index to hand it to: the file search runs it over the scope. The
// item stands at the scope's path; it is invalid when the query is blank or the scope nil
// or invalid. It equals only a search folder of the same query and path (never its scope,
// so a history holds both), and its name is the query.
class TQivSearchFolder : public TQivItemIdList
{
public:
  TQivSearchFolder(const QString& pQuery, const Ref<IItemIdList>& pSearchScope);
  static Ref<IItemIdList> CreateSearchFolder(const QString& pQuery, const Ref<IItemIdList>& pSearchScope);

  // Always True: a search takes its time.
  bool IsSlow() override { return true; }
  const Ref<IItemIdList>& SearchScope() const { return FSearchScope; }
  const QString& Query() const { return FQuery; }
  QString SearchQuery() const override { return FQuery; }
  // The query for the names of an item in its folder (dnfNormal, dnfInFolder and the
  // relative forms); the path forms as every item.
  QString DisplayName(TItemIdListDisplayNameFormat pDisplayFormat) override;

private:
  const QString FQuery;
  const Ref<IItemIdList> FSearchScope;
};

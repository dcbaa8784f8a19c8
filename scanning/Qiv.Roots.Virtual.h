// TVirtualRoot: the aggregate "ALL SCANS" root under which the list of roots groups its
// roots while grouping is on. Its root folder ("ALL SCANS") holds the members' root folders
// as children and carries their totals (sizes, file and folder counts, extension and owner
// statistics); its list of largest files combines the members' lists. Its columns are sums
// over its members, its state reflects theirs (scanning, comparing, compared), and its
// commands (terminate, refresh, compare) go to every member. It disposes itself when its
// last member leaves. Its comparison folder sums the comparison start nodes of the members
// that are compared; it is built when first asked for and dropped with every rebuild.
//
// Threads: the member list, the totals and the combined list each have a lock of their
// own; none is held while a member root is called (a member's root folder is attached under
// the member's own write lock, with no lock of this root held). Members report the end of
// their scans from their scan threads; rsScanFinished is included atomically, so one caller
// alone reports the end of all member scans. A member's scan adds to the totals of
// "ALL SCANS" as it goes (through the folder chain); the totals are rebuilt from the
// children whenever a member comes, leaves or finishes.
#pragma once

#include "model/Korvalin.CompareData.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "scanning/Qiv.Roots.Base.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include <QList>
#include <QVariantList>
#include <atomic>
#include <mutex>

class TVirtualRoot : public TBaseRoot,
                     public virtual IKorvalinRoot,
                     public virtual IVirtualRoot,
                     public virtual IRootEnumerable,
                     public virtual IFileAgeProvider,
                     public virtual ICompareDataProvider
{
public:
  // The owning list (may be nil); no enumerator and no path.
  explicit TVirtualRoot(const Ref<IScanRoots>& pOwner);
  // As the container builds it: the owning list as the first argument.
  explicit TVirtualRoot(const QVariantList& pArguments);

  // Answers ITopSizeList with the combined list of largest files.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // ---- IVirtualRoot
  // Raises EArgumentNilException for nil and EInvalidOperation for the root itself; a member
  // added twice, or a member offered to a closed root, changes nothing. The member's root
  // folder (when it is a folder node) hangs below "ALL SCANS" afterwards, and the totals
  // and the combined list include it.
  void AddChildRoot(const Ref<IHierarchicalRoot>& pRoot) override;
  // Raises EArgumentNilException for nil and EInvalidOperation for a root that hangs below
  // no parent. The member's root folder leaves "ALL SCANS", and its totals and files leave
  // the totals and the combined list. The last member leaving disposes the virtual root.
  void RemoveChildRoot(const Ref<IHierarchicalRoot>& pRoot) override;
  // The members in the order they were added (a snapshot).
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override;

  // ---- root
  // Its own word with rsVirtual, plus the members' rsScanning, rsComparing and rsCompared
  // while it is open.
  TRootStates GetState() override;
  QString GetDefaultTitle() override;
  Ref<IHierarchicalElement> GetRootFolder() override;
  // Refreshes every member.
  void Scan() override;
  // Terminates every member.
  void Terminate() override;
  // Removes and disposes every member (first member first), then closes itself and its
  // combined list.
  void Dispose() override;
  int64_t GetPlainValue(const TShellColumnId& pColumn) override;
  QString GetFormattedString(const TShellColumnId& pColumn) override;
  // -1 when closed or no member is at work; else the lowest progress of the members at work.
  int64_t GetProgress();
  // Reported by a member whose scan ended: the totals are rebuilt; once no member is at
  // work any more, the first caller marks the aggregate finished, tells the element
  // observers and the owning list's observers (tvoFinished) and runs the post-scan actions
  // on "ALL SCANS" (and, with the switch "LOOP", refreshes every member after a pause).
  void ScanFinished();
  // Reported by a member whose scan starts: the aggregate reports its end again once every
  // member has ended.
  void MemberScanStarted();

  // ---- IKorvalinRoot
  // Refreshes every member fully, whatever pElement is.
  void RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan) override;
  // The settings' switches of grouped statistics (GroupUsers, GroupExtensions), read again
  // with every rebuild of the totals.
  bool GetDoUsersStatistics() override { return fDoUsersStatistics.load(std::memory_order_acquire); }
  bool GetDoExtensionsStatistics() override { return fDoExtensionsStatistics.load(std::memory_order_acquire); }
  TQivFileTime GetLatestPlausibleItemDate() override { return TQivFileTime(); }
  // Passed on to every member.
  void CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate) override;
  void CompareWithRoot(const Ref<IHierarchicalRoot>& pCompareRoot, TScanCompareType pCompareType,
                       TQivFileTime pDate) override;
  // Runs pProcedure once the comparison of every member has ended, on the thread that ends
  // the last of them; at once when no member compares. Dropped when a member is disposed
  // before its comparison has ended.
  void AfterComparison(std::function<void()> pProcedure) override;

  // ---- ICompareDataProvider
  TCompareData GetCompareData() override;
  // The comparison folder of "ALL SCANS", whatever pElement is: the sums of the comparison
  // start nodes of the members that are compared (built when first asked for).
  Ref<IHierarchicalElement> GetCompareElement(const Ref<IHierarchicalElement>& pElement) override;

  // ---- IFileAgeProvider
  // The settings' intervals, read again with every rebuild of the totals. The file ages of
  // "ALL SCANS" sum those of the members whose intervals are the same.
  Ref<IFileAges> GetFileAges() override;
  // Members pass their intervals on; the aggregate keeps the settings' (a member with
  // others is left out of its file ages).
  void SetFileAges(const Ref<IFileAges>&) override {}

private:
  // A folder node named "ALL SCANS" of this root, with no parent.
  Ref<TCustomFolderData> NewRootFolder();
  // pSource's totals added to pTarget (a folder of this root with no parent), with the
  // statistics kinds that are switched off, and file ages counted in other intervals than
  // pTarget's, taken out again.
  void AddMemberTotals(TCustomFolderData& pTarget, const Ref<IFolderData>& pSource, bool pOtherAges);
  // The comparison data dropped (the comparison folder is made again when asked for).
  void ResetCompareData();
  QList<Ref<IHierarchicalRoot>> Members();
  // The member's root folder hung below "ALL SCANS" under the member's write lock, unless
  // it hangs there already or this root is closed.
  void AttachRootFolder(const Ref<IHierarchicalRoot>& pRoot);
  // The member's root folder taken from below "ALL SCANS" (when it hangs there).
  void DetachRootFolder(const Ref<IHierarchicalRoot>& pRoot);
  // The totals of "ALL SCANS" summed again from its children (sizes, file and folder
  // counts, each child counting as a folder; the statistics follow the children), then
  // the combined list rebuilt. Nothing for a closed root.
  void RebuildTotals();
  // Whether the file ages of pRoot count in "ALL SCANS" (same intervals, or none).
  bool HasCompatibleFileAges(const Ref<IHierarchicalRoot>& pRoot);
  // The combined list emptied, then every member's list added in member order.
  void RebuildTopSizeList();
  // The sum over the members of a column; members without a value left out.
  int64_t MemberSum(const TShellColumnId& pColumn);
  // A volume column summed over the members of distinct drives.
  int64_t DriveSum(const TShellColumnId& pColumn);

  std::mutex fMembersLock;
  QList<Ref<IHierarchicalRoot>> fMembers; // under fMembersLock
  std::mutex fTotalsLock;                 // one rebuild of the totals at a time
  std::mutex fTopListLock;                // one rebuild of the combined list at a time
  mutable std::mutex fFileAgesLock;
  Ref<IFileAges> fFileAges;           // under fFileAgesLock
  Ref<TCustomFolderData> fRootFolder; // set in the constructor, never replaced
  Ref<TTopSizeFileList> fTopSizeList; // set in the constructor, never replaced
  std::atomic<bool> fDoExtensionsStatistics{true};
  std::atomic<bool> fDoUsersStatistics{true};
  std::mutex fCompareLock;
  TCompareData fCompareData; // under fCompareLock
};

// TVirtualRoot: the aggregate "ALL SCANS" root under which the list of roots groups its
// roots while grouping is on. Its columns are sums over its members, its state reflects
// theirs (scanning, comparing, compared), and its commands (terminate, refresh) go to every
// member. It disposes itself when its last member leaves.
//
// Threads: the member list is guarded by the root's own lock, never held while a member is
// called; rsScanFinished is included atomically, so one caller alone reports the end of
// all member scans.
#pragma once

#include "model/Korvalin.Interfaces.h"
#include "scanning/Qiv.Roots.Base.h"

#include <QList>
#include <QVariantList>
#include <mutex>

class TVirtualRoot : public TBaseRoot,
                     public virtual IKorvalinRoot,
                     public virtual IVirtualRoot,
                     public virtual IRootEnumerable
{
public:
  // The owning list (may be nil); no enumerator and no path.
  explicit TVirtualRoot(const Ref<IScanRoots>& pOwner);
  // As the container builds it: the owning list as the first argument.
  explicit TVirtualRoot(const QVariantList& pArguments);

  // ---- IVirtualRoot
  // Raises EArgumentNilException for nil and EInvalidOperation for the root itself; a member
  // added twice, or a member offered to a closed root, changes nothing.
  void AddChildRoot(const Ref<IHierarchicalRoot>& pRoot) override;
  // Raises EArgumentNilException for nil and EInvalidOperation for a root that hangs below
  // no parent. The last member leaving disposes the virtual root.
  void RemoveChildRoot(const Ref<IHierarchicalRoot>& pRoot) override;
  // The members in the order they were added (a snapshot).
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override;

  // ---- root
  // Its own word with rsVirtual, plus the members' rsScanning, rsComparing and rsCompared
  // while it is open.
  TRootStates GetState() override;
  QString GetDefaultTitle() override;
  Ref<IHierarchicalElement> GetRootFolder() override { return fRootFolder; }
  // Refreshes every member.
  void Scan() override;
  // Terminates every member.
  void Terminate() override;
  // Removes and disposes every member, then closes itself.
  void Dispose() override;
  int64_t GetPlainValue(const TShellColumnId& pColumn) override;
  QString GetFormattedString(const TShellColumnId& pColumn) override;
  // -1 when closed or no member is at work; else the lowest progress of the members at work.
  int64_t GetProgress();
  // Reported by a member whose scan ended: once no member is at work any more, the first
  // caller marks the aggregate finished and tells the element observers and the owning
  // list's observers (tvoFinished).
  void ScanFinished();

  // ---- IKorvalinRoot
  // Refreshes every member fully, whatever pElement is.
  void RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan) override;
  bool GetDoUsersStatistics() override { return true; }
  bool GetDoExtensionsStatistics() override { return true; }
  TQivFileTime GetLatestPlausibleItemDate() override { return TQivFileTime(); }

private:
  QList<Ref<IHierarchicalRoot>> Members();
  // The sum over the members of a column; members without a value left out.
  int64_t MemberSum(const TShellColumnId& pColumn);
  // A volume column summed over the members of distinct drives.
  int64_t DriveSum(const TShellColumnId& pColumn);

  std::mutex fMembersLock;
  QList<Ref<IHierarchicalRoot>> fMembers; // under fMembersLock
  Ref<IHierarchicalElement> fRootFolder;
};

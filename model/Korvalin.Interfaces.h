// The main module's scan root and the scan-history document, as far as the settings use
// them: the root's statistics switches and its rescan (asked by the statistics question).
// The history document (IHistoryDocument) is in model/Korvalin.History.Interfaces.h.
// The scan roots and the history subsystem implement them.
#pragma once

#include "model/Korvalin.CompareData.h"
#include "model/Korvalin.History.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"

#include <QString>
#include <QVariant>
#include <functional>

// A scan root of the main module.
class IKorvalinRoot : public virtual IHierarchicalRoot
{
public:
  // Scans pElement again (the whole root when nil); pRescan forces a new scan of items
  // already known.
  virtual void RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan) = 0;
  // Whether the root collects owner statistics (false also when the root state says that
  // no security information is available).
  virtual bool GetDoUsersStatistics() = 0;
  // Whether the root collects extension statistics.
  virtual bool GetDoExtensionsStatistics() = 0;
  // The latest plausible date of an item: the start of the day after the running scan
  // started. Later dates (wrong clocks) do not move folder dates. 0: no limit.
  virtual TQivFileTime GetLatestPlausibleItemDate() = 0;

  // The operations below have least answers for roots that do not scan themselves (an
  // aggregate of other roots, a stand-in of a test); the main module's root overrides all.

  // Compares the tree with the scan of pPath (a root of the owning list, or one made only
  // for the comparison); pDate is the date of the compared state (0: none).
  virtual void CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate)
  {
    (void)pPath;
    (void)pCompareType;
    (void)pDate;
  }
  // Compares the tree with pCompareRoot's (nothing happens for the root itself).
  virtual void CompareWithRoot(const Ref<IHierarchicalRoot>& pCompareRoot, TScanCompareType pCompareType,
                               TQivFileTime pDate)
  {
    (void)pCompareRoot;
    (void)pCompareType;
    (void)pDate;
  }
  // Runs pProcedure once the comparison in progress has ended (its result is in the tree,
  // or it was stopped), on the thread that ends it; at once on the caller's thread when
  // none is in progress. Procedures given for one comparison run in the order given; those
  // of a root disposed meanwhile are dropped.
  virtual void AfterComparison(std::function<void()> pProcedure) { pProcedure(); }
  // Restores one property of the root read from a scan file (names in any letter case).
  virtual void SetRootProperty(const QString& pName, const QVariant& pValue)
  {
    (void)pName;
    (void)pValue;
  }
  // The aggregate root this root is grouped under, else the root itself.
  virtual Ref<IKorvalinRoot> GetParentOrSelf() { return Ref<IKorvalinRoot>(this); }
  // The date the file-age statistics sort by; dtNone: the scan keeps none.
  virtual TDateType GetFileAgesDateType() { return dtNone; }
  // The file-age intervals of the scan; nil when the scan keeps no file-age statistics.
  virtual Ref<IFileAges> GetFileAges() { return nullptr; }
  // Scans pFolder (the root folder for a full scan, any folder of the tree for a partial
  // rescan) with pEnumerator (nil: one made for the folder). Returns at once.
  virtual void AddScanJob(const Ref<IHierarchicalElement>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator)
  {
    (void)pFolder;
    (void)pEnumerator;
  }
};

// The items of a scan that carry an error (the list shown after a scan). Any thread.
class IScanErrorProvider : public virtual IInterface
{
public:
  // A snapshot of the items, in the order their errors were reported.
  virtual Ref<IEnumerable<Ref<IHierarchicalObject>>> GetErrors() = 0;
};

// Something the user may give a name of their own (a scan root's title).
class IRenamable : public virtual IInterface
{
public:
  virtual bool CanRename() const = 0;
  virtual void Rename(const QString& pNewName) = 0;
};

// A scan root that shows a comparison with older data (its state has $80).
class ICompareDataProvider : public virtual IInterface
{
public:
  // A copy of the root's comparison data; a root that keeps none answers an empty record.
  virtual TCompareData GetCompareData() { return TCompareData(); }
  // The element of the compared data at the same place as pElement; nil when there is none.
  virtual Ref<IHierarchicalElement> GetCompareElement(const Ref<IHierarchicalElement>& pElement) = 0;
};

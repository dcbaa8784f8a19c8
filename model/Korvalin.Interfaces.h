// The main module's scan root and the scan-history document, as far as the settings use
// them: the root's statistics switches and its rescan (asked by the statistics question),
// and the history document's import of an older history file (the settings import).
// The scan roots and the history subsystem implement them.
#pragma once

#include "model/Korvalin.CompareData.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>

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
};

// Something the user may give a name of their own (a scan root's title).
class IRenamable : public virtual IInterface
{
public:
  virtual bool CanRename() = 0;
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

// The scan-history document (a single service of the container).
class IHistoryDocument : public virtual IInterface
{
public:
  // Imports an older XML history file; false with pErrorText set when it fails.
  virtual bool ImportOldHistoryFile(const QString& pFileName, QString& pErrorText) = 0;
};

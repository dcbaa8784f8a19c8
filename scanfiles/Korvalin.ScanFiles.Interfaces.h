// What the readers of scan files need of the layers above them: the setting that groups
// the scans of a window under the aggregate root, the recently used file paths, and where
// size changes show after a comparison (the settings register them). Header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"

// The scan-grouping setting. Any thread.
class IScanGroupingSettings : public virtual IInterface
{
public:
  virtual void SetGroupScans(bool pValue) = 0;
};

// The recently used file paths of the settings: a scan file being opened is added, and
// taken out again when it gave no root. Any thread (the list lives on the main thread).
class IRecentlyUsedFilePaths : public virtual IInterface
{
public:
  virtual void Add(const QString& pPath) = 0;
  virtual void Delete(const QString& pPath) = 0;
};

// Where size changes show after a comparison: as a prefix of the tree's folder names, in the
// size-change columns, and whether the question is asked again.
enum TVisibleChangeAfterCompare : uint8_t { cacGrowthInTree, cacGrowthColumns, cacDoNotAskAgain };
QIV_ENUM_NAMES(TVisibleChangeAfterCompare, "cacGrowthInTree", "cacGrowthColumns", "cacDoNotAskAgain");
using TVisibleChangesAfterCompare = TEnumSet<TVisibleChangeAfterCompare, 3>;

// The main settings' choice of where size changes show (CompareAdjustView) and the columns
// that show them. Main thread.
class ICompareViewSettings : public virtual IInterface
{
public:
  virtual TVisibleChangesAfterCompare GetCompareAdjustView() = 0;
  virtual void SetCompareAdjustView(TVisibleChangesAfterCompare pValue) = 0;
  // Makes the size-change columns visible on screen: in the details columns when the size
  // change is not shown there yet, and in the columns of the "Extensions" and "Users"
  // lists; then announces a configuration change.
  virtual void ShowSizeChangeColumns() = 0;
};

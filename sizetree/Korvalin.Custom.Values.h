// The column rules the folder and file nodes share: one place for every value that is
// computed the same way for both (percent of the parent, compression rate, directory
// level, comparison values, the number behind a display text, the display texts). The
// node classes answer what is theirs (counts, statistics, child counts) and pass the rest
// here.
//
// Plain values: ratios in millionths (PartsPerMillion = 100 %), NoPlainValue for no
// value, InfiniteGrowthValue for growth from nothing, NoCounterpartValue for a node the
// compared scan does not hold.
//
// Stateless: any thread may call; settings are read from one TModelSettings snapshot.
#pragma once

#include "model/Qiv.FileAge.Interfaces.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QString>
#include <cstdint>

struct TModelSettings;

struct TNodeValues
{
  // vt_SizeChangePercent of a node without counterpart in the compared scan.
  static constexpr int64_t NoCounterpartValue = -101;

  // The column families a node answers besides its own columns.
  enum class TFamily { None, FileTypeGroup, Extension, Owner, FileAge, Root };
  static TFamily FamilyOf(const TShellColumnId& pColumn) noexcept;
  // The columns whose values are in bytes (converted to a display unit).
  static bool IsSizeColumn(const TShellColumnId& pColumn) noexcept;
  // The key the settings' columns mapper gives a statistic column; empty without mapper.
  static QString KeyOf(const TModelSettings& pSettings, const TShellColumnId& pColumn);

  // The node's values of its own columns that folder and file compute alike (vt_Percent,
  // vt_Wasted, vt_CDSize, vt_CompressionRate, vt_DirLevel, vt_AverageFileSize, the dates,
  // vt_SizeChange, vt_SizeChangePercent, vt_PathLength, vt_ErrorCode, cached columns) and
  // the root columns. Sizes and counts are read through the node's own GetPlainValue.
  static int64_t PlainValue(TBaseHierarchicalElement& pNode, const TShellColumnId& pColumn);
  // The number behind a display text (percentages as fractions, sizes in pSizeFormat's
  // unit). A folder with files measures only the part of the settings' filter column
  // (an owner or an extension) when the filter is set.
  static double FormattedValue(TBaseHierarchicalElement& pNode, const TShellColumnId& pColumn,
                               const TSizeFormat& pSizeFormat);
  // The display text of any column the node's class does not answer itself.
  static QString FormattedString(TBaseHierarchicalElement& pNode, const TShellColumnId& pColumn);

  // The element of the compared scan at the node's place, while the root shows a
  // comparison in its first state; nil otherwise, and nil where the compared scan had
  // nothing there (the lookup leaves a placeholder in the compared tree, which stands
  // for no item of that scan).
  static Ref<IHierarchicalElement> Counterpart(TBaseHierarchicalElement& pNode);
  // Whether the root of the node shows a comparison (in either state).
  static bool RootShowsComparison(TBaseHierarchicalElement& pNode);
  // Round(min(1, pValue / (pParent + 1e-8)) × 1,000,000).
  static int64_t ShareOf(int64_t pValue, int64_t pParent) noexcept;
  // Round((1 − allocated / size) × 1,000,000) when allocated < size and size ≠ 0, else 0.
  static int64_t CompressionRate(int64_t pSize, int64_t pAllocated) noexcept;
  // The attributes a SetValue gives: a text as attribute letters, a number as the bits
  // (-1: unknown), anything else unknown.
  static TAttributes AttributesOf(const QVariant& pValue);
  // The node's name a path gives: a UNC server without its leading backslashes, else the
  // last part (percent-decoded for a URL when pDecodeUrl).
  static QString NameOfPath(const QString& pPath, bool pDecodeUrl);
  // Whether pDate lies in interval pIndex of pAges: at or after the interval's limit and,
  // except for the first interval, before the previous interval's limit.
  static bool DateInAgeInterval(const Ref<IFileAges>& pAges, int pIndex, TQivFileTime pDate);
};

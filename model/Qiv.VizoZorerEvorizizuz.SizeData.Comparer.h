// Orders and compares size totals (IBasicSizeData, ISizeData) and the column values of
// items. Lists of size statistics sort through it; file and folder nodes ask Equals before
// they carry a new measurement on to their ancestors, so that an unchanged size costs no
// update.
//
// Everything here is a function of its arguments (and of the settings snapshot for the
// percentage column); any thread may call. The shared instance is made on first use and
// published with a compare-and-swap; it lives until the end of the process.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <cstdint>

class TSizeDataComparer : public TInterfacedObject, public virtual IComparer<Ref<IBasicSizeData>>
{
public:
  // The one instance of the process.
  static Ref<IComparer<Ref<IBasicSizeData>>> GetInstance();

  // By the settings' DefaultViewTypeForPercent.
  int Compare(const Ref<IBasicSizeData>& Left, const Ref<IBasicSizeData>& Right) override;

  // −1, 0 or 1: the sign of value(pItem1) − value(pItem2). Only the view type in the low
  // byte of the column's property id counts: size, allocated space and file count are
  // read directly, the percentage orders like the column it relates to
  // (DefaultViewTypeForPercent), any other column by its plain value.
  static int Compare(const Ref<IBasicSizeData>& pItem1, const Ref<IBasicSizeData>& pItem2,
                     const TShellColumnId& pCompareType);

  // Equal size, allocated space and file count; when both are ISizeData also equal folder
  // count and compression states.
  static bool Equals(const Ref<IBasicSizeData>& pItem1, const Ref<IBasicSizeData>& pItem2);
  // Equal plain values in every column of pCompareTypes (in array order, stopping at the
  // first difference); true for an empty array.
  static bool Equals(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
                     const TMetaDataArray& pCompareTypes);

  // vt_Size, vt_Allocated, vt_Files, vt_Folders and the compression state, in that order.
  static TMetaDataArray DefaultCompareTypes();

  // −1, 0 or 1 for the order of two 64-bit values (never overflows).
  static constexpr int Sign(int64_t pValue1, int64_t pValue2) noexcept
  {
    return pValue1 < pValue2 ? -1 : (pValue1 > pValue2 ? 1 : 0);
  }
};

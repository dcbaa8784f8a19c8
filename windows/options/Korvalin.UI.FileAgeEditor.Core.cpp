/*
 * Edits a sorted list of day borders as rows of count and unit, and turns the rows back into days
 * on Apply. The constructor and Rebuild go from borders to rows, while the edit methods touch only
 * the rows and report through SetValuesChanged. Changing a count or unit does not reorder the
 * rows; AddInterval and Resort do.
 */
#include "windows/options/Korvalin.UI.FileAgeEditor.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.Timespan.h"

#include <algorithm>
#include <cmath>

TFileAgesEditorCore::TFileAgesEditorCore(const QList<int64_t>& pFileAges)
    : fDistributionList(pFileAges)
{
  // Rebuild leaves out the last border as the open end, so the largest one must already be last.
  std::sort(fDistributionList.begin(), fDistributionList.end());
  Rebuild();
}

QStringList TFileAgesEditorCore::UnitCaptions()
{
  QStringList lCaptions;
  for (TDateValue lUnit : {dvDays, dvWeeks, dvMonths, dvYears})
    lCaptions.append(TDateValueHelper::ToString(lUnit));
  return lCaptions;
}

int64_t TFileAgesEditorCore::DaysOf(int pCount, TDateValue pUnit)
{
  switch (pUnit) {
  case dvDays: return pCount;
  case dvWeeks: return int64_t(pCount) * 7;
  // Rounding happens after the multiplication: 2 months are 60.8 days and give 61, 4 years are
  // 1460.96 and give 1461.
  case dvMonths: return std::llround(pCount * 30.4);
  case dvYears: return std::llround(pCount * 365.24);
  }
  throw EUnknownEnumException::CreateForValue(pUnit);
}

void TFileAgesEditorCore::Rebuild()
{
  fRows.clear();
  for (int lIndex = 0; lIndex + 1 < fDistributionList.size(); ++lIndex) {
    TRow lRow;
    // The upper limit is the largest int, so the cast below cannot overflow.
    const int64_t lDays = std::clamp<int64_t>(fDistributionList.at(lIndex), 0, cMaxBorderValue);
    lRow.Unit = TDateValueHelper::FromDays(static_cast<int>(lDays), lRow.Count);
    lRow.Count = std::clamp(lRow.Count, cMinimumCount, cMaximumCount);
    fRows.append(lRow);
  }
}

int64_t TFileAgesEditorCore::Value(int pRow) const
{
  const TRow& lRow = fRows.at(pRow);
  return DaysOf(lRow.Count, lRow.Unit);
}

void TFileAgesEditorCore::SetCount(int pRow, int pCount)
{
  const int lCount = std::clamp(pCount, cMinimumCount, cMaximumCount);
  // The comparison uses the clamped count, so entering 100000 in a row that holds 99999 reports no
  // change.
  if (fRows.at(pRow).Count == lCount)
    return;
  fRows[pRow].Count = lCount;
  SetValuesChanged(true);
}

void TFileAgesEditorCore::SetUnit(int pRow, TDateValue pUnit)
{
  if (pUnit < dvDays || pUnit > dvYears)
    throw EUnknownEnumException::CreateForValue(pUnit);
  if (fRows.at(pRow).Unit == pUnit)
    return;
  fRows[pRow].Unit = pUnit;
  SetValuesChanged(true);
}

int TFileAgesEditorCore::AddInterval(int pRow)
{
  const TRow lRow = fRows.at(pRow);
  fRows.insert(pRow + 1, lRow);
  // Where the new row lands once the rows are ordered: the stable order keeps it right
  // below the rows of its value that stood above it.
  QList<int> lOrder;
  for (int lIndex = 0; lIndex < fRows.size(); ++lIndex)
    lOrder.append(lIndex);
  // This must run before Resort, because Value reads the rows by their unsorted index. Rows of 30
  // and 7 days with row 0 doubled are 30, 30, 7; the order becomes 2, 0, 1, so the new row lands
  // at index 2.
  std::stable_sort(lOrder.begin(), lOrder.end(),
                   [this](int pLeft, int pRight) { return Value(pLeft) < Value(pRight); });
  Resort();
  SetValuesChanged(true);
  return static_cast<int>(lOrder.indexOf(pRow + 1));
}

bool TFileAgesEditorCore::RemoveInterval(int pRow)
{
  if (fRows.size() <= 1 || pRow < 0 || pRow >= fRows.size())
    return false;
  fRows.removeAt(pRow);
  SetValuesChanged(true);
  return true;
}

void TFileAgesEditorCore::Resort()
{
  std::stable_sort(fRows.begin(), fRows.end(), [](const TRow& pLeft, const TRow& pRight) {
    return DaysOf(pLeft.Count, pLeft.Unit) < DaysOf(pRight.Count, pRight.Unit);
  });
}

void TFileAgesEditorCore::Apply()
{
  if (fRows.isEmpty())
    return;
  fDistributionList.clear();
  for (int lRow = 0; lRow < fRows.size(); ++lRow)
    fDistributionList.append(Value(lRow));
  // The largest row value, 99999 years, is 36523635 days, so this border stays last after the
  // sort.
  fDistributionList.append(cMaxBorderValue);
  std::sort(fDistributionList.begin(), fDistributionList.end());
}

void TFileAgesEditorCore::SetValuesChanged(bool pValue)
{
  // A change made during an update is dropped, not postponed: EndUpdate only lowers the counter,
  // so neither the flag nor the callback catches up later.
  if (fUpdateCount > 0)
    return;
  fValuesChanged = pValue;
  if (OnValuesChanged)
    OnValuesChanged();
}

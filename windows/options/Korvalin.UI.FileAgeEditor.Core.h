// The file-age interval editor without widgets: one row per interval border of the
// file-age statistics, each a count and a unit (days, weeks, months, years), with the rows'
// "+" (a second row with the same value) and "-" (never the only row).
//
// The borders are a sorted list of day counts whose last border is the open upper end: it
// gets no row, and Apply appends the largest border again (2147483647) after the rows'
// values. A row shows its border as TDateValueHelper::FromDays splits it, and stands for
// the count times the unit's days, rounded (60 days show as 2 months and apply as 61).
//
// Edits change only the rows until Apply; ValuesChanged becomes true on any change of a
// number or unit and on adding and removing a row, and OnValuesChanged tells the host;
// both are held back while an update is in progress.
//
// Threads: main thread only.
#pragma once

#include "core/time/Qiv.DateUtils.h"

#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>

class TFileAgesEditorCore
{
public:
  struct TRow
  {
    int Count = 1;
    TDateValue Unit = dvDays;
  };

  static constexpr int64_t cMaxBorderValue = 2147483647;
  static constexpr int cMinimumCount = 1;
  static constexpr int cMaximumCount = 99999;

  // pFileAges: the borders, ascending (copied).
  explicit TFileAgesEditorCore(const QList<int64_t>& pFileAges);

  // "days", "weeks", "months", "years": the unit box's items, index = TDateValue.
  static QStringList UnitCaptions();
  // The days a count of a unit stands for, rounded.
  static int64_t DaysOf(int pCount, TDateValue pUnit);

  // The rows from the borders again (every border but the last, ascending).
  void Rebuild();
  const QList<TRow>& Rows() const { return fRows; }
  int RowCount() const { return static_cast<int>(fRows.size()); }
  int64_t Value(int pRow) const;
  // A number outside 1 to 99999 is clamped.
  void SetCount(int pRow, int pCount);
  void SetUnit(int pRow, TDateValue pUnit);
  // "+": a new row with the same value below pRow; answers its index.
  int AddInterval(int pRow);
  // "-": false (nothing happens) for the only row.
  bool RemoveInterval(int pRow);
  // The rows ordered by value (equal values keep their order).
  void Resort();

  // The rows' values and the largest border, sorted, become the distribution list (only
  // when there is a row).
  void Apply();
  const QList<int64_t>& DistributionList() const { return fDistributionList; }

  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() { --fUpdateCount; }
  int UpdateCount() const { return fUpdateCount; }
  bool ValuesChanged() const { return fValuesChanged; }
  // Ignored while an update is in progress.
  void SetValuesChanged(bool pValue);
  std::function<void()> OnValuesChanged;

private:
  QList<int64_t> fDistributionList;
  QList<TRow> fRows;
  int fUpdateCount = 0;
  bool fValuesChanged = false;
};

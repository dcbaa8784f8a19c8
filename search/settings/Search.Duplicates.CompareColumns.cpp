/*
 * Keeps the entries behind the duplicates options: columns with a caption and a check mark, in the
 * order they were added. The constructor lays down the defaults, a preselection then checks or
 * appends entries, and picker rows start without a column until a caption is resolved to one.
 * Captions are the link between user and column, so the lookup and the list of offered captions go
 * through the same columns in the same order.
 */
#include "search/settings/Search.Duplicates.CompareColumns.h"

#include "core/shell/Qiv.Shell.Types.Columns.h"

const TMetaDataArray& TDuplicatesCompareColumnList::DefaultColumns()
{
  // Built once, on the first call, and shared by reference afterwards; the order here is the order
  // of the default entries.
  static const TMetaDataArray lDefaults{TPatternTargetHelper::ToMetaData(ptaFileContent),
                                        Own(vt_Name),
                                        Own(vt_NameWithoutExtension),
                                        Own(vt_SimilarFilename),
                                        Own(vt_Size),
                                        Own(vt_LastChange),
                                        Own(vt_CreationDate),
                                        Own(vt_OfficeLastSaveDate),
                                        TShellColumns::Media_Duration()};
  return lDefaults;
}

TDuplicatesCompareColumnList::TDuplicatesCompareColumnList()
{
  for (const TShellColumnId& lColumn : DefaultColumns())
    Add(lColumn, false);
}

void TDuplicatesCompareColumnList::Add(const TShellColumnId& pColumn, bool pChecked)
{
  fEntries.append({pColumn, TMetaDataHelper::GetCaption(pColumn), pChecked});
}

// Only sets check marks and never clears one. A new column listed twice in pColumns gets one
// entry, since the second pass finds the entry the first one added.
void TDuplicatesCompareColumnList::SetSelectedShellColumnIDs(const TMetaDataArray& pColumns)
{
  for (const TShellColumnId& lColumn : pColumns) {
    const auto lEntry = std::find_if(fEntries.begin(), fEntries.end(),
                                     [&lColumn](const TEntry& pEntry) { return pEntry.Column == lColumn; });
    if (lEntry != fEntries.end())
      lEntry->Checked = true;
    else
      Add(lColumn, true);
  }
}

TMetaDataArray TDuplicatesCompareColumnList::GetSelectedColumnIDs() const
{
  TMetaDataArray lColumns;
  for (const TEntry& lEntry : fEntries)
    if (lEntry.Checked && lEntry.Column.IsValid())
      lColumns.append(lEntry.Column);
  return lColumns;
}

// pEntry must be the index of an existing entry, such as the one AddPickerRow answers.
void TDuplicatesCompareColumnList::SetChecked(qsizetype pEntry, bool pChecked)
{
  fEntries[pEntry].Checked = pChecked;
}

qsizetype TDuplicatesCompareColumnList::AddPickerRow()
{
  fEntries.append({TShellColumnId(), QString(), true});
  return fEntries.size() - 1;
}

bool TDuplicatesCompareColumnList::ColumnOfCaption(const QString& pCaption, TShellColumnId& pColumn)
{
  // The defaults need a pass of their own because they also hold columns not made by Own, which
  // the loop over the view types does not produce. pColumn stays untouched when nothing matches.
  for (const TShellColumnId& lColumn : DefaultColumns())
    if (TMetaDataHelper::GetCaption(lColumn).compare(pCaption, Qt::CaseInsensitive) == 0) {
      pColumn = lColumn;
      return true;
    }
  for (int lViewType = 0; lViewType < ViewTypeCount; ++lViewType) {
    const TShellColumnId lColumn = Own(static_cast<TViewType>(lViewType));
    if (TMetaDataHelper::GetCaption(lColumn).compare(pCaption, Qt::CaseInsensitive) == 0) {
      pColumn = lColumn;
      return true;
    }
  }
  return false;
}

bool TDuplicatesCompareColumnList::PickColumn(qsizetype pRow, const QString& pCaption)
{
  TShellColumnId lColumn;
  if (!ColumnOfCaption(pCaption, lColumn))
    return false;
  fEntries[pRow].Column = lColumn;
  // Takes the column's own spelling rather than the caller's, which may differ in letter case.
  fEntries[pRow].Caption = TMetaDataHelper::GetCaption(lColumn);
  return true;
}

QStringList TDuplicatesCompareColumnList::PickableCaptions()
{
  QStringList lCaptions;
  const auto lAdd = [&lCaptions](const TShellColumnId& pColumn) {
    const QString lCaption = TMetaDataHelper::GetCaption(pColumn);
    // Own columns among the defaults, such as the name, come up in both loops and are listed once.
    if (!lCaption.isEmpty() && !lCaptions.contains(lCaption, Qt::CaseInsensitive))
      lCaptions.append(lCaption);
  };
  for (const TShellColumnId& lColumn : DefaultColumns())
    lAdd(lColumn);
  for (int lViewType = 0; lViewType < ViewTypeCount; ++lViewType)
    lAdd(Own(static_cast<TViewType>(lViewType)));
  lCaptions.sort(Qt::CaseInsensitive);
  return lCaptions;
}

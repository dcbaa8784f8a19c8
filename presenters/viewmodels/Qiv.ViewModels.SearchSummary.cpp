/*
 * Keeps a running count and size for all, checked and selected items and words them as a summary.
 * TotalsOf maps a mark state to its pair of atomic counters, and every reader and writer goes
 * through it. For a state without counters the readers throw, whereas the change methods do
 * nothing.
 */
#include "presenters/viewmodels/Qiv.ViewModels.SearchSummary.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

namespace {

// The wording of a summary by mark state (found, checked, selected) and context (files,
// folders, both).
QString TemplateOf(TMarkState pMarkState, TFilesFolders pContext)
{
  switch (pMarkState) {
  case ms_Checked:
    switch (pContext) {
    case ffFilesOnly: return ResStr("{0} files checked");
    case ffFoldersOnly: return ResStr("{0} folders checked");
    default: return ResStr("{0} objects checked");
    }
  case ms_Selected:
    switch (pContext) {
    case ffFilesOnly: return ResStr("{0} files selected");
    case ffFoldersOnly: return ResStr("{0} folders selected");
    default: return ResStr("{0} objects selected");
    }
  // Any state other than checked or selected gets the "found" wording; GetSummaryText has already
  // thrown by then for states without totals.
  default:
    switch (pContext) {
    case ffFilesOnly: return ResStr("{0} files found");
    case ffFoldersOnly: return ResStr("{0} folders found");
    default: return ResStr("{0} objects found");
    }
  }
}

} // namespace

TSearchResultSummary::TSearchResultSummary(const QUuid& pPresenterID)
    : fSearchID(pPresenterID)
{
}

// The pointer refers to a member of this object, so it is valid only as long as the summary lives.
TSearchResultSummary::TTotals* TSearchResultSummary::TotalsOf(TMarkState pMarkState) noexcept
{
  switch (pMarkState) {
  case ms_All: return &fItems;
  case ms_Checked: return &fCheckedItems;
  case ms_Selected: return &fSelectedItems;
  default: return nullptr;
  }
}

int64_t TSearchResultSummary::SizeOfItems(TMarkState pMarkState)
{
  // Relaxed order suffices for one independent number, but it promises nothing about how this size
  // relates to the count.
  if (TTotals* lTotals = TotalsOf(pMarkState))
    return lTotals->Size.load(std::memory_order_relaxed);
  throw ENotImplemented(ResStr("TSearchResultSummary.SizeOfItems not implemented for this mark state."));
}

int32_t TSearchResultSummary::NumberOfItems(TMarkState pMarkState)
{
  if (TTotals* lTotals = TotalsOf(pMarkState))
    return lTotals->Number.load(std::memory_order_relaxed);
  throw ENotImplemented(ResStr("TSearchResultSummary.NumberOfItems not implemented for this mark state."));
}

void TSearchResultSummary::ChangeNumberOfItems(TMarkState pMarkState, int32_t pDelta)
{
  // The addition is atomic, so concurrent changes are not lost; a negative delta takes items away.
  if (TTotals* lTotals = TotalsOf(pMarkState))
    lTotals->Number.fetch_add(pDelta, std::memory_order_relaxed);
}

void TSearchResultSummary::ChangeSizeOfItems(TMarkState pMarkState, int64_t pDelta)
{
  if (TTotals* lTotals = TotalsOf(pMarkState))
    lTotals->Size.fetch_add(pDelta, std::memory_order_relaxed);
}

QString TSearchResultSummary::GetSummaryText(const TSummaryFormatOptions& pOptions)
{
  // Size and count are two separate loads, so a change between them can show a size that does not
  // match the count.
  const int64_t lSize = SizeOfItems(pOptions.MarkState);
  const int32_t lCount = NumberOfItems(pOptions.MarkState);
  QString lText;
  if (!pOptions.Title.isEmpty())
    lText = pOptions.Title + QStringLiteral(": ");
  // Title "Search", ms_Checked, ffFilesOnly and a count of 12 give "Search: 12 files checked";
  // with IncludeSize the formatted size follows in brackets. A double holds every int32_t exactly,
  // so the count is not rounded.
  lText += TemplateOf(pOptions.MarkState, pOptions.Context)
               .replace(QStringLiteral("{0}"), FormatFloatWithSeparators(double(lCount), 0));
  if (pOptions.IncludeSize)
    lText += QStringLiteral(" (") + pOptions.SizeFormat.Format(lSize) + QLatin1Char(')');
  return lText;
}

/*
 * Carries column settings between a column set and a QHeaderView, in both directions.
 * ApplyColumnsToHeader writes width, visibility and order for the configured screen medium into
 * the header, then sets the tree's sort state and the sort indicator. ExtractColumnSettings reads
 * them back for the medium the caller names, or for the configured one. Both pair the n-th
 * enumerated column with logical section n, so the header's sections must follow the set's
 * enumeration order.
 */
#include "ui/Qiv.UI.ListHeader.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Validate.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>
#include <typeinfo>

namespace {

// The header's logical resolution (a header not yet shown answers its screen's).
int HeaderPPI(const QHeaderView* pHeader)
{
  // A resolution of zero or less falls back to 96, so widths are never scaled by zero.
  return pHeader->logicalDpiX() > 0 ? pHeader->logicalDpiX() : 96;
}

// The medium of on-screen lists (the setting DefaultScreenMediaType, as the column sets
// read it).
TMediaType ScreenMediaOfHeaders()
{
  return TModelSettings::Current()->DefaultScreenMediaType;
}

} // namespace

void ApplyColumnsToHeader(const Ref<IViewTypeColumns>& pColumns, QHeaderView* pHeader, TListTree* pTree,
                          bool pApplyWidths)
{
  if (!pColumns || !pHeader)
    return;
  if (const Ref<ISanitize> lSanitize = Supports<ISanitize>(pColumns))
    lSanitize->Sanitize();
  const TMediaType lScreen = ScreenMediaOfHeaders();
  const int lPPI = HeaderPPI(pHeader);
  // The shorter side sets the limit: with 8 columns and 5 sections, only the first 5 columns are
  // applied.
  const int lCount = std::min(pColumns->GetCount(), pHeader->count());
  // Setting widths must not report resizes back into the set.
  const QSignalBlocker lBlocker(pHeader);
  std::vector<std::pair<int, int>> lOrders; // (order, section)
  int lSection = 0;
  const Ref<IEnumerator<Ref<IColumn>>> lWalk = pColumns->GetEnumerator();
  while (lWalk->MoveNext() && lSection < lCount) {
    const Ref<IColumnSettings> lSettings = lWalk->GetCurrent()->GetMedia()->GetItem(lScreen);
    lOrders.emplace_back(lSettings->GetOrder(), lSection);
    if (pApplyWidths)
      pHeader->resizeSection(lSection, lSettings->GetScaledWidth(lPPI));
    pHeader->setSectionHidden(lSection, !lSettings->GetVisible());
    ++lSection;
  }
  // Positions in the order of the screen medium (equal orders keep the index order).
  std::stable_sort(lOrders.begin(), lOrders.end());
  // Positions are filled from the left, so a section not yet placed sits at lVisual or further
  // right and moving it leaves the finished ones alone. Orders 2, 0, 1 for sections 0, 1, 2 sort
  // to sections 1, 2, 0: section 1 moves to position 0, section 2 to position 1, and section 0 is
  // then already last.
  for (int lVisual = 0; lVisual < static_cast<int>(lOrders.size()); ++lVisual)
    pHeader->moveSection(pHeader->visualIndex(lOrders[static_cast<size_t>(lVisual)].second), lVisual);

  if (pTree) {
    const TColumnSortOptions lSort = pColumns->GetSortOptions(cmScreen);
    // NoSorting gives -1, a stored sort column is mapped to its index, and with neither the tree
    // keeps its own column, limited to the header: 7 becomes 4 with 5 sections.
    int lSortColumn = pTree->SortColumn();
    if (lSort.NoSorting)
      lSortColumn = -1;
    else if (lSort.HasSortColumn()) {
      lSortColumn = pColumns->GetUIListMapper()->IndexOfColumn(lSort.SortColumn, false);
      pTree->SetSortDirection(lSort.SortDirection == sdDescending ? sdDescending : sdAscending);
    } else
      lSortColumn = std::clamp(lSortColumn, -1, pHeader->count() - 1);
    pTree->SetSortColumn(lSortColumn);
    pTree->SetMainColumn(pColumns->GetUIListMapper()->IndexOfColumn(Own(vt_Name), false));
    // The header's signals are still blocked here, so setting the indicator does not emit
    // sortIndicatorChanged.
    pHeader->setSortIndicatorShown(lSortColumn >= 0);
    if (lSortColumn >= 0)
      pHeader->setSortIndicator(lSortColumn,
                                pTree->SortDirection() == sdDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
}

void ExtractColumnSettings(const Ref<IViewTypeColumns>& pColumns, const QHeaderView* pHeader, const TListTree* pTree,
                           TMediaType pMedia)
{
  if (!pColumns || !pHeader)
    return;
  const int lPPI = HeaderPPI(pHeader);
  int lIndex = 0;
  const Ref<IEnumerator<Ref<IColumn>>> lWalk = pColumns->GetEnumerator();
  while (lWalk->MoveNext()) {
    // Unlike applying, extracting does not stop quietly at the shorter side: a set with more
    // columns than the header has sections raises ERangeError.
    if (lIndex >= pHeader->count())
      throw ERangeError(ClassNameOf(typeid(*pColumns)) + QStringLiteral(".ExtractColumnSettings(): lColumnIndex ( ") +
                        QString::number(lIndex) + QStringLiteral(") is larger than pListColumns.Count: ") +
                        QString::number(pHeader->count()));
    const Ref<IColumnSettings> lSettings = lWalk->GetCurrent()->GetMedia()->GetItem(pMedia);
    // A hidden section has no width of its own: the set keeps the last one shown.
    if (!pHeader->isSectionHidden(lIndex))
      lSettings->SetScaledWidth(pHeader->sectionSize(lIndex), lPPI);
    lSettings->SetOrder(pHeader->visualIndex(lIndex));
    lSettings->SetVisible(!pHeader->isSectionHidden(lIndex));
    ++lIndex;
  }
  // Sort options are written for cmScreen only; extracting for another medium, or without a tree,
  // leaves the stored ones as they are.
  if (pMedia == cmScreen && pTree) {
    if (pTree->SortColumn() < 0)
      pColumns->SetSortOptions(cmScreen, TColumnSortOptions::NoSort());
    else {
      TColumnSortOptions lOptions = TColumnSortOptions::Default();
      lOptions.SortColumn = pColumns->GetUIListMapper()->GetColumnIdByIndex(pTree->SortColumn());
      lOptions.SortDirection = pTree->SortDirection();
      lOptions.NoSorting = false;
      pColumns->SetSortOptions(cmScreen, lOptions);
    }
  }
  // Order and visibility were changed on the single columns' settings, so the set itself has to be
  // told.
  pColumns->InvalidateVisibleOrder();
}

void ExtractColumnSettings(const Ref<IViewTypeColumns>& pColumns, const QHeaderView* pHeader, const TListTree* pTree)
{
  ExtractColumnSettings(pColumns, pHeader, pTree, ScreenMediaOfHeaders());
}

#include "gui/foundation/Qiv.UI.ListHeader.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Validate.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <QHeaderView>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <typeinfo>

namespace {

// The header's logical resolution (a header not yet shown answers its screen's).
int HeaderPPI(const QHeaderView* pHeader)
{
  return pHeader->logicalDpiX() > 0 ? pHeader->logicalDpiX() : 96;
}

// The medium of on-screen lists (the setting DefaultScreenMediaType, as the column sets
// read it).
TMediaType ScreenMediaOfHeaders()
{
  return TModelSettings::Current()->DefaultScreenMediaType;
}

// The widest a section may be: the header's width or, where the header is narrower (not yet
// laid out), the width of every screen side by side.
int WidestSection(const QHeaderView* pHeader)
{
  const QScreen* lScreen = pHeader->screen();
  return std::max(pHeader->width(), lScreen ? lScreen->availableVirtualGeometry().width() : 0);
}

// The width pSettings keep, in pixels at pPPI and at most pWidest; -1 for a negative width
// (the section keeps the width it has). A width read from the settings file may be anything:
// it is scaled as a double, so that no stored value overflows on the way.
int BoundedSectionWidth(IColumnSettings& pSettings, int pPPI, int pWidest)
{
  const int32_t lStored = pSettings.GetWidth();
  if (lStored < 0)
    return -1;
  if (double(pPPI) * lStored / 96.0 >= pWidest)
    return pWidest;
  return pSettings.GetScaledWidth(pPPI);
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
  const int lWidest = WidestSection(pHeader);
  const int lCount = std::min(pColumns->GetCount(), pHeader->count());
  // Setting widths must not report resizes back into the set.
  const QSignalBlocker lBlocker(pHeader);
  std::vector<std::pair<int, int>> lOrders; // (order, section)
  int lSection = 0;
  const Ref<IEnumerator<Ref<IColumn>>> lWalk = pColumns->GetEnumerator();
  while (lWalk->MoveNext() && lSection < lCount) {
    const Ref<IColumnSettings> lSettings = lWalk->GetCurrent()->GetMedia()->GetItem(lScreen);
    lOrders.emplace_back(lSettings->GetOrder(), lSection);
    if (const int lWidth = pApplyWidths ? BoundedSectionWidth(*lSettings, lPPI, lWidest) : -1; lWidth >= 0)
      pHeader->resizeSection(lSection, lWidth);
    pHeader->setSectionHidden(lSection, !lSettings->GetVisible());
    ++lSection;
  }
  // Positions in the order of the screen medium (equal orders keep the index order).
  std::stable_sort(lOrders.begin(), lOrders.end());
  for (int lVisual = 0; lVisual < static_cast<int>(lOrders.size()); ++lVisual)
    pHeader->moveSection(pHeader->visualIndex(lOrders[static_cast<size_t>(lVisual)].second), lVisual);

  if (pTree) {
    const TColumnSortOptions lSort = pColumns->GetSortOptions(cmScreen);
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
    if (lIndex >= pHeader->count())
      throw ERangeError(ClassNameOf(DynamicTypeOf(*pColumns)) +
                        QStringLiteral(".ExtractColumnSettings(): lColumnIndex ( ") + QString::number(lIndex) +
                        QStringLiteral(") is larger than pListColumns.Count: ") + QString::number(pHeader->count()));
    const Ref<IColumnSettings> lSettings = lWalk->GetCurrent()->GetMedia()->GetItem(pMedia);
    // A hidden section has no width of its own: the set keeps the last one shown.
    if (!pHeader->isSectionHidden(lIndex))
      lSettings->SetScaledWidth(pHeader->sectionSize(lIndex), lPPI);
    lSettings->SetOrder(pHeader->visualIndex(lIndex));
    lSettings->SetVisible(!pHeader->isSectionHidden(lIndex));
    ++lIndex;
  }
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
  pColumns->InvalidateVisibleOrder();
}

void ExtractColumnSettings(const Ref<IViewTypeColumns>& pColumns, const QHeaderView* pHeader, const TListTree* pTree)
{
  ExtractColumnSettings(pColumns, pHeader, pTree, ScreenMediaOfHeaders());
}

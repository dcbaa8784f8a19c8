// A column set bound to the header of a list view: the set's columns written into a
// QHeaderView (captions come from the model; order, widths, visibility and the sort state
// from the set), and what the user changed there read back into the set. Section i of the
// header shows the set's column at index i; its visual index is the column's order on the
// screen medium. Widths are pixels at the header's dpi; the set keeps 96-dpi values.
//
// The sort state of a list lives in its tree's header part (TListTree::SortColumn and
// SortDirection): it is written there and shown as the header's sort indicator.
//
// Threads: main thread only (widgets).
#pragma once

#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"

class QHeaderView;
class TListTree;

// The least width of the Name column, in 96-dpi pixels.
inline constexpr int cNameColumnMinWidth = 120;

// Sanitizes the set, then gives header section i the order, width (with pApplyWidths) and
// visibility of the set's i-th column on the screen medium. A width is bounded by the view:
// one wider than the header (or than the screens, while the header is narrower) is cut to
// that, a negative one leaves the section's width as it is. The sort state from the
// screen's sort options: NoSorting gives none; a stored column its index and direction
// (none when the set no longer holds it); otherwise pTree's sort column stays, limited to
// the header's columns. The header needs one section per column (the model's columns).
void ApplyColumnsToHeader(const Ref<IViewTypeColumns>& pColumns, QHeaderView* pHeader, TListTree* pTree,
                          bool pApplyWidths);
// Reads the header back into the set's pMedia settings: width, order, visibility of
// section i for the set's column i; for cmScreen also the sort state of pTree (none:
// NoSort). A header with fewer sections than the set raises ERangeError after the columns
// before that index were taken over.
void ExtractColumnSettings(const Ref<IViewTypeColumns>& pColumns, const QHeaderView* pHeader, const TListTree* pTree,
                           TMediaType pMedia);
// The same for the screen medium (GetScreenMediaType).
void ExtractColumnSettings(const Ref<IViewTypeColumns>& pColumns, const QHeaderView* pHeader, const TListTree* pTree);

// The column chooser without widgets: which columns of one medium of a column set are shown
// and in which order, as a check list with a selection, up and down.
//
// Items carry a check state: ssChecked and ssUnChecked change on a click or the space key;
// ssGrayed (checked) and ssDisabled (unchecked) do not. The fixed columns of XML and SQLite
// are listed grey-checked; XML lists only the program's own columns, without those it
// cannot carry. A column counts as visible when its item is checked or grey-checked, and at
// least one must stay so: a change that would leave none is taken back and refused.
//
// Threads: main thread only.
#pragma once

#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QList>
#include <QString>
#include <cstdint>

struct TColumnListItem
{
  QString Caption;
  TShellColumnId Column;
  TQivSelectionState State = ssUnChecked;
  bool Selected = false;
};

class TColumnsListCore
{
public:
  // Fills the list from the columns of pColumns in their pMedia order (positions 0 to 65;
  // a caption listed already is skipped). pEnabled false lists the columns grey-checked and
  // disabled, as a list that cannot be changed.
  void ApplyFromViewTypeColumns(IViewTypeColumns* pColumns, TMediaType pMedia, bool pEnabled = true);
  // Writes visibility and order (the list position) back; true when any changed. Items
  // whose column the set does not hold are skipped.
  bool ApplyToViewTypeColumns(IViewTypeColumns* pColumns, TMediaType pMedia) const;

  const QList<TColumnListItem>& Items() const { return fItems; }
  bool IsEnabled() const { return fEnabled; }
  // Selects exactly the items of pIndexes.
  void SetSelection(const QList<int>& pIndexes);
  bool HasSelection() const;
  // The column of the first selected item; raises EInvalidArgumentValue ("There was no item
  // selected") without a selection.
  TShellColumnId GetSelectedMetaData() const;

  // A click on the check mark of item pIndex: a selected item toggles every selected item
  // to the opposite of its state, another item toggles alone. False when the change was
  // refused because no column would stay visible (the clicked item is checked again).
  bool ToggleItem(int pIndex);
  // The space key: with the first selected item checked every selected one is unchecked,
  // with it unchecked every one is checked. False when refused as above.
  bool SpaceKey();
  // "At least one column must be selected!"
  static QString AtLeastOneColumnText();

  bool CanMoveUp() const;
  bool CanMoveDown() const;
  // Every selected item one place up (visited top to bottom) or down (bottom to top); the
  // moved items stay selected.
  void MoveUp();
  void MoveDown();

private:
  bool AnyVisible() const;
  bool ToggleItems(const QList<int>& pIndexes, TQivSelectionState pFrom, int pChanged);

  QList<TColumnListItem> fItems;
  bool fEnabled = true;
};

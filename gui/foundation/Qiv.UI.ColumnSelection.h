// The column chooser of the lists: a modal dialog titled "Select visible columns", a search
// box over a grouped list of every column a column manager offers, each with a tick box
// (the ticked columns are the visible ones). It is the action searcher's results form in
// its selection-list mode, listing column items instead of actions.
//
// - TColumnInfoSearchBoxItem: one offered column; its tick is the column's Visible. Its
//   group (category) is decided once, when it is registered, so a column keeps its group
//   while the user ticks or unticks it.
// - TColumnInfoSearcher: the items of the registered column types, sorted ticked first,
//   then by type (own type first, shell type last, the others in registration order),
//   then by category; GetColumns hands them back with the choice made.
// - TShellColumnCategorizer: the group of a shell column (the property group it belongs to).
// - TColumnSelectionDialog: the dialog; ShowColumnSelection runs it over a manager.
//
// How a list view joins: it hands its header to ShowColumnSelection together with the
// manager made over its column set (TColumnManager, presenters/columns); after a change
// the header's sections show the set's screen visibility (section i is the set's column
// i in index order, as the set's mapper counts them) and pAfterChange runs, in which the
// view brings its model's columns, widths and positions up to the set.
//
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.ActionSearcher.h"
#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"
#include "presenters/columns/Qiv.ColumnManager.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"

#include <QList>
#include <functional>

class QHeaderView;
class QWidget;

class TColumnInfoSearchBoxItem : public TBaseActionSearcherItem
{
public:
  // Ticked as pColumnInfo is visible; the category is not decided yet.
  TColumnInfoSearchBoxItem(const TCanonicalColumnInfo& pColumnInfo, const TColumnType& pColumnType);

  const TCanonicalColumnInfo& ColumnInfo() const { return fColumnInfo; }
  const TColumnType& ColumnType() const { return fColumnType; }

  // The tick, and the column's Visible with it.
  void SetChecked(bool pChecked) override;
  // The column is chosen (the tick is left alone): a pick from a list without tick boxes.
  void Execute() override;
  void Update() override {}
  bool GetEnabled() const override { return true; }
  bool GetVisible() const override { return true; }
  // Decided on the first call: "Currently visible" for a ticked column, the property group
  // of a shell column, else the type's caption. Empty: the column is not offered.
  QString GetCategory() const override;
  QString GetCaption() const override { return fColumnInfo.Caption; }
  // The type's hint with "{0}" for the caption; empty when the type has none.
  QString GetHint() const override;
  QKeySequence GetShortCut() const override { return {}; }
  // The "Currently visible" group starts expanded.
  bool GetGroupExpanded() const override;

  static QString CurrentlyVisibleCategory();

private:
  TCanonicalColumnInfo fColumnInfo;
  TColumnType fColumnType;
  mutable QString fCategory;
  mutable bool fCategoryDecided = false;
};

class TColumnInfoSearcher : public TActionSearcher
{
  Q_OBJECT

public:
  using TActionSearcher::TActionSearcher;

  // Registers pColumnType (the first registration puts the own type first and the shell
  // type last; a new type goes just before the shell type), then an item for each column
  // with a caption and a category, and sorts all items.
  void RegisterColumns(const TColumnInfoArray& pColumns, const TColumnType& pColumnType);
  // Every registered column in the items' order, Visible as ticked or picked.
  TColumnInfoArray GetColumns() const;

private:
  void RegisterColumnType(const TColumnType& pColumnType);
  // Ticked first, then by type, then by category (A-Z case ignored).
  bool ComesBefore(const Ref<IActionSearcherItem>& pLeft, const Ref<IActionSearcherItem>& pRight) const;

  QList<TFormatId> fColTypes;
};

class TShellColumnCategorizer
{
public:
  TShellColumnCategorizer() = delete;
  // The group of a shell column: the property group whose members hold it, else the group
  // its canonical name's prefix names, else "Other Columns"; empty for the columns that
  // are never offered.
  static QString ByShellGroup(const TCanonicalColumnInfo& pColInfo, const TColumnType& pColType);
};

class TColumnSelectionDialog
{
public:
  // The results form (owned; a child of pOwner) in selection-list mode with tick boxes and
  // a column searcher.
  explicit TColumnSelectionDialog(QWidget* pOwner);
  ~TColumnSelectionDialog();
  TColumnSelectionDialog(const TColumnSelectionDialog&) = delete;
  TColumnSelectionDialog& operator=(const TColumnSelectionDialog&) = delete;

  void RegisterColumns(const TColumnInfoArray& pColumns, const TColumnType& pColType);
  // Modal, centred on the owner's window; QDialog::Accepted from OK, Rejected from Cancel
  // or the close button.
  int ShowModal();
  TColumnInfoArray GetColumns() const;

  // Callers that want a pick-one list switch the tick boxes off here.
  TQivActionSearcherResultsForm* SelectionDialog() const { return fSelectionDialog; }
  TColumnInfoSearcher* Searcher() const { return fSearcher; }

private:
  TQivActionSearcherResultsForm* fSelectionDialog;
  TColumnInfoSearcher* fSearcher;
};

// Shows the columns of pManager's types (in its order) in the dialog; after OK hands the
// choice to the manager. When that changed anything, shows or hides pHeader's sections as
// pColumns shows them on screen (when both are given), then runs pAfterChange. True when
// the choice changed anything.
bool ShowColumnSelection(QWidget* pOwner, const Ref<IColumnManager>& pManager, const Ref<IViewTypeColumns>& pColumns,
                         QHeaderView* pHeader, const std::function<void()>& pAfterChange = {});

// Section i of pHeader hidden unless the set's i-th column (index order) is visible on
// pMedia; sections past the set's columns, and columns past the header's sections, are
// left alone.
void ApplyColumnVisibility(const Ref<IViewTypeColumns>& pColumns, TMediaType pMedia, QHeaderView* pHeader);

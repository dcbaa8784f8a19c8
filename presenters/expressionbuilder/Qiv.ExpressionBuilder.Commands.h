// The filter editor's selection and commands without widgets, over the rows of its model.
//
// Selection: rows are selected one by one; a selected group counts its rows below as
// selected too. A click keeps the selection within one group: Ctrl+click toggles a row,
// Shift+click gives the siblings between the row clicked last and this one the state of the
// row clicked last (and the other siblings the opposite). The commands act on SelectedRows:
// the root alone when it is selected, else the selected children of the first group (depth
// first from the root) that has any, in their order.
//
// Commands: add, delete, move up and down, combine via "And" or "Or", enable or disable,
// negate, copy as XML, paste, import from and export to a file. Paste and import take the
// XML of a filter container, or lines of paths and names (include patterns); text that does
// not parse changes nothing and answers the reason.
//
// Main thread only, like the model.
#pragma once

#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include <QList>
#include <QString>

enum class TExpressionImportMode : uint8_t { Append, Replace };

// The entries of the editor's menu, by what they show and whether they can run.
struct TExpressionBuilderMenuState
{
  bool AddVisible = true;
  bool DeleteVisible = true;
  bool DeleteEnabled = false;
  bool CombineEnabled = false;
  bool ActivateEnabled = false;
  bool CopyEnabled = false;
  bool NegateEnabled = false;
  // "Disable" when the first selected row is active, else "Enable".
  QString ActivateCaption;
};

class TExpressionBuilderCommands
{
public:
  using TRow = TExpressionBuilderRow;

  explicit TExpressionBuilderCommands(TExpressionBuilderModel& pModel);

  // ---- Selection ----
  // Itself or a group above it selected.
  bool IsSelected(const TRow* pRow) const;
  void SetSelected(TRow* pRow, bool pValue);
  void ClearSelection();
  // The selection becomes pRow alone (none for nil); pRow is the row clicked last.
  void SelectOnly(TRow* pRow);
  QList<TRow*> SelectedRows() const;
  TRow* FirstSelected() const;
  TRow* LastClicked() const { return fLastClicked; }
  // A press of a mouse button on pRow's panel: rows of other groups lose the selection;
  // Ctrl toggles pRow, Shift selects the range from the row clicked last, a plain press on
  // a row not selected selects it alone. Another button than the left one first selects pRow
  // when nothing is selected. Answers whether pRow should take the focus.
  bool MouseDown(TRow* pRow, bool pLeftButton, bool pCtrl, bool pShift);
  // The release of the left button without Ctrl or Shift on a selected row (no drag in
  // between) keeps just that row.
  void MouseUp(TRow* pRow, bool pCtrl, bool pShift);
  // Ctrl+A: every sibling of pRow (nothing for the root).
  void SelectAllSiblings(TRow* pRow);
  // The group a new row goes into: the root without selection, the first selected row when
  // it is a group (or the root), else its parent.
  TRow* TargetRow() const;
  // Before rows are freed: pRow (and every row below it) leaves the selection, or only the
  // rows below pRow.
  void Forget(const TRow* pRow);
  void ForgetBelow(const TRow* pRow);
  // Drops rows that are no longer in the tree from the selection.
  void Prune();

  // ---- Commands (each answers whether the rows changed) ----
  // The new condition (selected), after the first selected row, else first in the target.
  TRow* AddNew();
  // The selected rows removed (never the root); the row at the place of the first one, else
  // its group, becomes the selection.
  bool Delete();
  bool CanDelete() const;
  // One place up (pBy < 0) or down among the siblings, every selected row.
  bool Move(int pBy);
  bool CanMove(int pBy) const;
  // A new "And" (pOr: "Or") group holds the selected rows at the place of the first. The
  // root combined becomes the new group around one group of its former operator that holds
  // its former rows. A single row combined gets a new empty condition beside it, answered
  // through pFocus.
  bool Combine(bool pOr, TRow** pFocus = nullptr);
  bool CanCombine() const;
  // Every selected row takes the opposite of the first one's activation.
  bool ToggleActive();
  // Every selected row shows the logical negation of its filter.
  bool Negate();
  // The XML of a filter container holding the filters of the selected rows.
  QString CopyText() const;
  // The text added to the target: XML when it starts with "<?xml" or "<TContainerExpression"
  // (any case), else lines of paths and names. Answers an error text (empty: none).
  QString Paste(const QString& pText);
  // pText (as XML or as lines) in append or replace mode; nothing changes on an error.
  QString ImportText(const QString& pText, bool pAsXML, TExpressionImportMode pMode);
  // The file's text in replace mode, as XML when its name ends with ".xml" (any case).
  QString ImportFile(const QString& pPath);
  // The whole tree in a filter container, as UTF-8 XML, written through a temporary file
  // renamed into place. Answers an error text (empty: none).
  QString ExportFile(const QString& pPath) const;

  // Drag and drop of several rows: each may go onto pTarget (TExpressionBuilderModel::
  // CanDrop); the first goes where DropRow puts it, each further one right after the one
  // before, in the order given.
  static bool CanDropRows(const QList<TRow*>& pRows, const TRow* pTarget);
  static bool DropRows(const QList<TRow*>& pRows, TRow* pTarget, bool pUpperHalf);

  // The menu's entries; opened by the menu button (pByButton) it shows no add and delete.
  // With nothing selected, the root is selected first.
  TExpressionBuilderMenuState MenuState(bool pByButton);

  static QString ImportErrorText();

private:
  struct TPlannedImport;
  QString Plan(const QString& pText, bool pAsXML, TPlannedImport& pPlan) const;
  void AddExpressions(const Ref<IMultiExpression>& pContainer, TRow* pTarget);

  TExpressionBuilderModel& fModel;
  QList<TRow*> fSelected;
  TRow* fLastClicked = nullptr;
};

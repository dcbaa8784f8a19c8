// The visual filter editor: a filter tree shown as nested panels, one per row of the
// editor's core (TExpressionBuilderModel). A condition panel holds the filter kind, the
// operator (with the string options) and the value; a group panel ("And", "Or") stacks its
// child panels above its "Add new" button. The buttons at the top add, delete and move the
// selected rows and open the menu of the other commands (combine via "And" or "Or", enable
// or disable, copy, paste, import, export, negate); the same menu opens on a right click.
// Ctrl+click and Shift+click select several rows of one group, which the commands and a
// drag then act on. A small floating panel beside the row under the mouse holds a delete
// and a more button for that row.
//
// Main thread only.
#pragma once

#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Controls.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Commands.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include <QFrame>
#include <QWidget>

class QAction;
class QCheckBox;
class QMenu;
class QGroupBox;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TExpressionBuilder;

// One row of the editor. The panel writes what the user chose into its row at once.
class TExpressionPanel : public QFrame
{
  Q_OBJECT

public:
  TExpressionPanel(TExpressionBuilder* pBuilder, TExpressionBuilderRow* pRow, int pLevel, QWidget* pParent);

  TExpressionBuilderRow* Row() const { return fRow; }
  int Level() const { return fLevel; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool pValue);
  TExpressionTypeSelector* TypeSelection() const { return fTypeSelection; }
  TExpressionOperatorSelector* OperatorSelection() const { return fOperatorSelection; }
  QWidget* ValueSelection() const { return fValueSelection; }
  QToolButton* AddNewButton() const { return fAddNewButton; }
  QVBoxLayout* ChildArea() const { return fChildArea; }
  // The activation check box (with the editor's ShowCheckboxes only), shown while the panel
  // is selected.
  QCheckBox* CheckBox() const { return fCheckBox; }
  // The look of the row's activation: an inactive row is struck out and its controls are
  // disabled.
  void ApplyActive();
  // Where the marker of a drop stands (-1: none).
  int DropMarker() const { return fDropMarker; }
  // The format of the payload a dragged panel carries.
  static QString DragFormat();
  // The class name, then the kind, operator and value texts in parentheses.
  QString ToString() const;
  // The colour of a selected row's surroundings (the floating panel beside it).
  QColor SelectionColor() const;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void FillTypes();
  void TypeChosen();
  void RebuildOperatorAndValue();
  void CreateValueControl();
  void OperatorChanged();
  void UpdateRegExValidation();
  void Watch(QWidget* pControl);
  void Pressed(QMouseEvent* pEvent);

  TExpressionBuilder* fBuilder;
  TExpressionBuilderRow* fRow;
  int fLevel;
  bool fSelected = false;
  TExpressionTypeSelector* fTypeSelection = nullptr;
  TExpressionOperatorSelector* fOperatorSelection = nullptr;
  QWidget* fValueSelection = nullptr;
  QVBoxLayout* fChildArea = nullptr;
  QToolButton* fAddNewButton = nullptr;
  QCheckBox* fCheckBox = nullptr;
  class QHBoxLayout* fControls = nullptr;
  QPoint fPressPosition{-1, -1};
  bool fDragStarted = false;
  int fDropMarker = -1;
};

class TExpressionBuilder : public QWidget
{
  Q_OBJECT

public:
  explicit TExpressionBuilder(QWidget* pParent = nullptr);

  // The tree of the rows, optimised; an empty group when no row is valid.
  Ref<IExpression> ExpressionTree() const { return fModel.ExpressionTree(); }
  // Errors of showing the tree (a condition without kind) pass to the caller.
  void SetExpressionTree(const Ref<IExpression>& pExpression);
  TAvailableExpressions AvailableExpressions() const { return fModel.GetAvailableExpressions(); }
  void SetAvailableExpressions(TAvailableExpressions pValue);
  QString Caption() const;
  void SetCaption(const QString& pCaption);

  TExpressionBuilderModel& Model() { return fModel; }
  TExpressionBuilderCommands& Commands() { return fCommands; }
  TExpressionPanel* RootPanel() const { return fRootPanel; }
  // The panel of pRow, nil when it has none.
  TExpressionPanel* PanelOf(const TExpressionBuilderRow* pRow) const;
  // The first selected panel, and all (the rows the commands act on, in their order).
  TExpressionPanel* SelectedPanel() const;
  QList<TExpressionPanel*> SelectedPanels() const;
  // The selection becomes pPanel alone (none for nil).
  void Select(TExpressionPanel* pPanel);
  // The panels show the selection of the core (after it changed there).
  void SyncSelection();
  // The greatest level of all panels, 0 when all are at level 0.
  int GetMaxLevel() const;

  // The commands of the buttons: a new condition after the selected one, first in a
  // selected group, else first in the root; the selected row deleted (never the root);
  // moved one place up or down among its siblings.
  void AddNew();
  void DeleteSelected();
  void MoveSelected(int pBy);
  // The menu's commands on the selected rows; errors are shown in the error dialog.
  void Combine(bool pOr);
  void ToggleActive();
  void Negate();
  void CopyToClipboard();
  void PasteFromClipboard();
  // The file asked for with the open (save) dialog; the file named, without dialog.
  void ImportFromFile();
  void ExportToFile();
  void ImportFile(const QString& pPath);
  void ExportFile(const QString& pPath);
  void AddToGroup(TExpressionBuilderRow* pGroup);
  // After a change of a row's kind between group and condition: shows the rows again once
  // the current event has been handled.
  void RebuildLater();
  void RowChanged();

  // New panels show an activation check box (false after construction).
  bool ShowCheckboxes() const { return fShowCheckboxes; }
  void SetShowCheckboxes(bool pValue);
  // The panel's row (and, for a group, every row below it) made active or inactive.
  void SetPanelActive(TExpressionPanel* pPanel, bool pActive);

  // Drag and drop of panels: the panel being dragged (set when the mouse starts a drag; the
  // root is never dragged) with the other selected panels of its group, whether they may go
  // onto pTarget, and the drop onto the upper or lower half of pTarget (the dragged panel's
  // row there, the others after it in their order), after which the rows are shown again.
  TExpressionPanel* DraggedPanel() const { return fDragged; }
  void SetDraggedPanel(TExpressionPanel* pPanel);
  void StartDrag(TExpressionPanel* pPanel);
  bool CanDropOn(const TExpressionPanel* pTarget) const;
  void DropOn(TExpressionPanel* pTarget, bool pUpperHalf);

  QToolButton* AddNewButton() const { return fAddNewButton; }
  QToolButton* DeleteButton() const { return fDeleteButton; }
  QToolButton* MoveUpButton() const { return fMoveUpButton; }
  QToolButton* MoveDownButton() const { return fMoveDownButton; }
  QToolButton* ShowMenuButton() const { return fShowMenuButton; }

  // The menu: opened by the menu button or the floating panel's more button (pByButton) it
  // shows no add and delete entries while it is open.
  QMenu* OperationsMenu() const { return fMenu; }
  void ShowOperationsMenu(const QPoint& pGlobalPosition, bool pByButton);
  QAction* AddNewAction() const { return fAddNewAction; }
  QAction* DeleteAction() const { return fDeleteAction; }
  QAction* MoveUpAction() const { return fMoveUpAction; }
  QAction* MoveDownAction() const { return fMoveDownAction; }
  QAction* ShowMenuAction() const { return fShowMenuAction; }
  QAction* AddAndExpressionAction() const { return fAddAndExpressionAction; }
  QAction* AddOrExpressionAction() const { return fAddOrExpressionAction; }
  QAction* ActivateDeactivateAction() const { return fActivateDeactivateAction; }
  QAction* CopyToClipboardAction() const { return fCopyToClipboardAction; }
  QAction* PasteFromClipboardAction() const { return fPasteFromClipboardAction; }
  QAction* ImportAction() const { return fImportAction; }
  QAction* ExportAction() const { return fExportAction; }
  QAction* NegateAction() const { return fNegateAction; }

  // The floating panel beside the panel under the mouse, and the panel it belongs to.
  QFrame* ContextualOperationsPanel() const { return fContextualOperationsPanel; }
  QToolButton* ContextualDeleteButton() const { return fContextualDeleteButton; }
  QToolButton* ContextualMoreButton() const { return fContextualMoreButton; }
  TExpressionPanel* ContextualPanel() const { return fContextualPanel; }
  // Mouse over pPanel: the floating panel shown beside it (not for the root, nor for a group
  // with rows), its more button for a condition only. Placed beside a panel: coloured by its
  // selection. Hidden: when the mouse left the panel.
  void PanelEntered(TExpressionPanel* pPanel);
  void PanelLeft(TExpressionPanel* pPanel);
  void ShowContextualOperations(TExpressionPanel* pPanel);
  void HideContextualOperations();

Q_SIGNALS:
  void Changed();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void CreateActions();
  void ApplyActionImages();
  void ShowErrorText(const QString& pError);
  // After a command: the rows shown again (the selection kept) and the change told.
  void AfterCommand(bool pRowsChanged);
  void Rebuild(const TExpressionBuilderRow* pSelect);
  TExpressionPanel* AddPanels(TExpressionBuilderRow* pRow, int pLevel, QWidget* pParent, QVBoxLayout* pInto);
  void UpdateButtons();

  TExpressionBuilderModel fModel;
  TExpressionBuilderCommands fCommands{fModel};
  QGroupBox* fContentGroupBox;
  QVBoxLayout* fContentLayout;
  QScrollArea* fScrollBox;
  QToolButton* fAddNewButton;
  QToolButton* fDeleteButton;
  QToolButton* fMoveUpButton;
  QToolButton* fMoveDownButton;
  QToolButton* fShowMenuButton;
  QWidget* fButtonPanel;
  QMenu* fMenu = nullptr;
  QAction* fActivateDeactivateAction = nullptr;
  QAction* fAddAndExpressionAction = nullptr;
  QAction* fAddOrExpressionAction = nullptr;
  QAction* fAddNewAction = nullptr;
  QAction* fDeleteAction = nullptr;
  QAction* fMoveUpAction = nullptr;
  QAction* fMoveDownAction = nullptr;
  QAction* fShowMenuAction = nullptr;
  QAction* fCopyToClipboardAction = nullptr;
  QAction* fPasteFromClipboardAction = nullptr;
  QAction* fImportAction = nullptr;
  QAction* fExportAction = nullptr;
  QAction* fNegateAction = nullptr;
  QAction* fContextualDeleteAction = nullptr;
  QAction* fContextualMoreAction = nullptr;
  QFrame* fContextualOperationsPanel = nullptr;
  QToolButton* fContextualDeleteButton = nullptr;
  QToolButton* fContextualMoreButton = nullptr;
  TExpressionPanel* fContextualPanel = nullptr;
  TExpressionPanel* fRootPanel = nullptr;
  QList<TExpressionPanel*> fPanels;
  TExpressionPanel* fDragged = nullptr;
  QList<TExpressionBuilderRow*> fDraggedRows;
  bool fShowCheckboxes = false;
  bool fRebuildPending = false;
};

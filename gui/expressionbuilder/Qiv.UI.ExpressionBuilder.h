// The visual filter editor: a filter tree shown as nested panels, one per row of the
// editor's core (TExpressionBuilderModel). A condition panel holds the filter kind, the
// operator (with the string options) and the value; a group panel ("And", "Or") stacks its
// child panels above its "Add new" button. The buttons at the top add, delete and move the
// selected rows.
//
// Main thread only.
#pragma once

#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Controls.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include <QFrame>
#include <QWidget>

class QCheckBox;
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

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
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
  TExpressionPanel* RootPanel() const { return fRootPanel; }
  // The panel of pRow, nil when it has none.
  TExpressionPanel* PanelOf(const TExpressionBuilderRow* pRow) const;
  TExpressionPanel* SelectedPanel() const;
  void Select(TExpressionPanel* pPanel);
  // The greatest level of all panels, 0 when all are at level 0.
  int GetMaxLevel() const;

  // The commands of the buttons: a new condition after the selected one, first in a
  // selected group, else first in the root; the selected row deleted (never the root);
  // moved one place up or down among its siblings.
  void AddNew();
  void DeleteSelected();
  void MoveSelected(int pBy);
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
  // root is never dragged), whether it may go onto pTarget, and the drop onto the upper or
  // lower half of pTarget, after which the rows are shown again.
  TExpressionPanel* DraggedPanel() const { return fDragged; }
  void SetDraggedPanel(TExpressionPanel* pPanel);
  void StartDrag(TExpressionPanel* pPanel);
  bool CanDropOn(const TExpressionPanel* pTarget) const;
  void DropOn(TExpressionPanel* pTarget, bool pUpperHalf);

  QToolButton* AddNewButton() const { return fAddNewButton; }
  QToolButton* DeleteButton() const { return fDeleteButton; }
  QToolButton* MoveUpButton() const { return fMoveUpButton; }
  QToolButton* MoveDownButton() const { return fMoveDownButton; }

Q_SIGNALS:
  void Changed();

private:
  void Rebuild(const TExpressionBuilderRow* pSelect);
  TExpressionPanel* AddPanels(TExpressionBuilderRow* pRow, int pLevel, QWidget* pParent, QVBoxLayout* pInto);
  void UpdateButtons();

  TExpressionBuilderModel fModel;
  QGroupBox* fContentGroupBox;
  QVBoxLayout* fContentLayout;
  QScrollArea* fScrollBox;
  QToolButton* fAddNewButton;
  QToolButton* fDeleteButton;
  QToolButton* fMoveUpButton;
  QToolButton* fMoveDownButton;
  TExpressionPanel* fRootPanel = nullptr;
  QList<TExpressionPanel*> fPanels;
  TExpressionPanel* fDragged = nullptr;
  bool fShowCheckboxes = false;
  bool fRebuildPending = false;
};

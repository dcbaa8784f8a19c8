// TVirtualStringTreeEx: the base tree and list control of the windows, a QTreeView over its
// own node store (TVirtualTreeModel). It adds check marks per node with a "master" check box
// in the header of column 0 that mirrors and drives them, expansion of the whole tree or of
// all selected nodes with progress and cancellation, the selection operations presenters
// use, a readable accessible name made from the control's object name, and a tinted sort
// column (TVTHeaderEx). TFileGroupMarkStateEnumerator<T> walks the children of a node that
// match a check or selection mark.
//
// Nodes are owned by the model; a node pointer stays valid until the node is deleted. Each
// node knows its row, so index and parent lookups are O(1). Main thread only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.Progress.h"
#include "presenters/lists/Qiv.Presenter.Lists.CheckState.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QList>
#include <QStringList>
#include <QTreeView>
#include <memory>
#include <vector>

enum TCheckType { ctNone, ctCheckBox };

struct TVirtualNode
{
  QStringList Texts; // one per column
  TCheckType CheckType = ctNone;
  TCheckState CheckState = csUncheckedNormal;
  Ref<IInterface> Data; // the element the node stands for (nil: none)

  TVirtualNode* Parent() const { return fParent; }
  int Row() const { return fRow; }
  int ChildCount() const { return static_cast<int>(fChildren.size()); }
  TVirtualNode* Child(int pRow) const { return fChildren[pRow].get(); }

private:
  friend class TVirtualTreeModel;
  TVirtualNode* fParent = nullptr;
  int fRow = 0;
  std::vector<std::unique_ptr<TVirtualNode>> fChildren;
};

// The node store of a TVirtualStringTreeEx in an item model's shape. Changes arrive as
// contiguous insert, remove and move ranges; sorting one parent's children is a layout change.
class TVirtualTreeModel : public QAbstractItemModel
{
  Q_OBJECT

public:
  enum TAttachMode { amInsertBefore, amInsertAfter, amAddChildLast };

  explicit TVirtualTreeModel(QObject* pParent = nullptr);

  int ColumnCount() const { return fColumnCount; }
  void SetColumnCount(int pValue);
  TVirtualNode* RootNode() const { return fRoot.get(); }
  // Appends a child of pParent (nullptr: a top-level node) with one text per column.
  TVirtualNode* AddChild(TVirtualNode* pParent, const QStringList& pTexts);
  void DeleteNode(TVirtualNode* pNode);
  void Clear();
  // Moves pNode before or after pTarget, or as pTarget's last child; nothing when the target is
  // pNode itself or one of its descendants.
  void MoveTo(TVirtualNode* pNode, TVirtualNode* pTarget, TAttachMode pMode);
  // Sorts the children of pParent (nullptr: the whole tree) by the texts of pColumn.
  void Sort(TVirtualNode* pParent, int pColumn, Qt::SortOrder pOrder, bool pRecursive);
  void SetCheckState(TVirtualNode* pNode, TCheckState pState);
  void SetCheckType(TVirtualNode* pNode, TCheckType pType);
  // Every node of the tree in depth-first order (a node before its children).
  QList<TVirtualNode*> AllNodes() const;
  int TotalCount() const;

  QModelIndex IndexOf(const TVirtualNode* pNode, int pColumn = 0) const;
  TVirtualNode* NodeOf(const QModelIndex& pIndex) const;

  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& pChild) const override;
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
  bool setHeaderData(int pSection, Qt::Orientation pOrientation, const QVariant& pValue,
                     int pRole = Qt::EditRole) override;

Q_SIGNALS:
  // The user changed a node's check mark (a click on its box, Space).
  void CheckClicked(TVirtualNode* pNode);

private:
  static void Renumber(TVirtualNode* pParent, int pFrom);
  void SortChildren(TVirtualNode* pParent, int pColumn, Qt::SortOrder pOrder, bool pRecursive);

  std::unique_ptr<TVirtualNode> fRoot;
  int fColumnCount = 1;
  QStringList fHeaderTexts;
};

// The header of a TVirtualStringTreeEx: the master check box of column 0 (of the master
// column where one is set: the lists' name column) and the tint of the sort column.
class TVTHeaderEx : public QHeaderView
{
  Q_OBJECT

public:
  explicit TVTHeaderEx(QWidget* pParent = nullptr);

  bool ColorizeSortColumn() const { return fColorizeSortColumn; }
  void SetColorizeSortColumn(bool pValue);
  bool HasMasterCheckbox() const { return fHasMasterCheckbox; }
  void SetHasMasterCheckbox(bool pValue);
  TCheckState MasterCheckState() const { return fMasterCheckState; }
  void SetMasterCheckState(TCheckState pValue);
  // The logical section whose caption starts with the master check box (0 unless set). In
  // a section set here the header itself makes room for the box before the caption (column
  // 0 of a TVirtualStringTreeEx has its caption indented in the model).
  int MasterColumn() const { return fMasterColumn; }
  void SetMasterColumn(int pColumn);
  // The place of the master check box in header coordinates.
  QRect MasterCheckboxRect() const;

Q_SIGNALS:
  // A click on the master check box; the state is the new one.
  void MasterCheckboxClicked(TCheckState pNewState);

protected:
  void paintSection(QPainter* pPainter, const QRect& pRect, int pLogicalIndex) const override;
  void initStyleOptionForIndex(QStyleOptionHeader* pOption, int pLogicalIndex) const override;
  void mousePressEvent(QMouseEvent* pEvent) override;

private:
  bool fColorizeSortColumn = true;
  bool fRoomForMasterCheckbox = false;
  bool fHasMasterCheckbox = false;
  TCheckState fMasterCheckState = csUncheckedNormal;
  int fMasterColumn = 0;
};

class TVirtualStringTreeEx : public QTreeView
{
  Q_OBJECT

public:
  static constexpr int cDefaultNodeHeight = 20;

  explicit TVirtualStringTreeEx(QWidget* pParent = nullptr);

  TVirtualTreeModel* Nodes() const { return fModel; }
  TVTHeaderEx* Header() const { return fHeader; }
  // Long expansions report to it and stop when it is cancelled (nil: no progress).
  const Ref<IQivProgressControl>& ProgressDialog() const { return fProgressDialog; }
  void SetProgressDialog(const Ref<IQivProgressControl>& pValue) { fProgressDialog = pValue; }
  bool ShowMasterCheckbox() const { return fShowMasterCheckbox; }
  void SetShowMasterCheckbox(bool pValue);

  // Updates nest; the end of the outermost one gives the master check box the state of all
  // nodes.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return fUpdateCount > 0; }

  // Check marks: nothing for a disabled node; a node without a box first gets one.
  void SetChecked(TVirtualNode* pItem, bool pValue);
  bool Checked(const TVirtualNode* pItem) const;
  int CheckedCount() const;
  int UnCheckedCount() const;
  // Every node that is not disabled becomes checked.
  void Checkall();
  // pState for every node that is not disabled.
  void SetCheckStateForAll(TCheckState pState);
  // Unchecked for an empty tree; the first node's state when every node has it; else mixed.
  TCheckState GetOverallCheckState() const;

  // Selection: SelectAll selects the visible nodes only; InvertSelection all nodes (only in a
  // tree that allows several selected nodes).
  void SelectAll();
  void InvertSelection();
  void ClearSelection();
  bool IsSelected(const TVirtualNode* pNode) const;
  void SetSelected(TVirtualNode* pNode, bool pValue);
  QList<TVirtualNode*> SelectedNodes() const; // in tree order
  bool IsNodeSelected() const;
  int UnSelectedCount() const;

  // Sorts pNode's children (nullptr: the whole tree) by the header's sort column and order.
  void SortTree(TVirtualNode* pNode = nullptr);
  bool HasNonExpandedItems() const;
  // Expands every ancestor of pNode (not pNode itself).
  void ExpandTo(TVirtualNode* pNode);
  // Expands pNode and everything below it up to its next sibling (nullptr: the whole tree),
  // stepping the progress control per node and stopping when it is cancelled.
  void FullExpand(TVirtualNode* pNode = nullptr);
  // Expands (or collapses) every selected node, with progress.
  void ExpandSelected(bool pExpand);
  bool IsExpanded(const TVirtualNode* pNode) const;

  // The text shown in the list while it has no node (empty: none).
  QString EmptyListMessage() const { return fEmptyListMessage; }
  void SetEmptyListMessage(const QString& pValue);

  // Scroll bars: whether one is shown, and its extent across.
  bool IsScrollBarVisible(bool pVertical) const;
  int GetScrollBarWidth(bool pVertical) const;

  // "fileList_Tree" becomes "file List Tree": "_" as blanks, a blank between a lower-case
  // and a following upper-case letter.
  static QString AccessibleNameOf(const QString& pControlName);

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void NodeCheckClicked(TVirtualNode* pNode);
  void UpdateMasterCheckbox();

  TVirtualTreeModel* fModel;
  TVTHeaderEx* fHeader;
  Ref<IQivProgressControl> fProgressDialog;
  bool fShowMasterCheckbox = false;
  int fUpdateCount = 0;
  QString fDerivedAccessibleName;
  QString fEmptyListMessage;
};

// The elements (the T held by each node's Data) of the children of a node that match a mark
// state, in order.
template <class T>
class TFileGroupMarkStateEnumerator
{
public:
  TFileGroupMarkStateEnumerator(const TVirtualStringTreeEx* pTree, const TVirtualNode* pParent, TMarkState pMarkState)
      : fTree(pTree)
      , fParent(pParent)
      , fMarkState(pMarkState)
  {
  }
  bool MoveNext()
  {
    int lRow = fCurrent ? fCurrent->Row() + 1 : 0;
    fCurrent = nullptr;
    for (; lRow < fParent->ChildCount(); ++lRow)
      if (Matches(fParent->Child(lRow))) {
        fCurrent = fParent->Child(lRow);
        return true;
      }
    return false;
  }
  Ref<T> GetCurrent() const { return fCurrent ? Supports<T>(fCurrent->Data) : nullptr; }
  const TVirtualNode* CurrentNode() const { return fCurrent; }

private:
  bool Matches(const TVirtualNode* pNode) const
  {
    switch (fMarkState) {
    case ms_All: return true;
    case ms_Checked: return pNode->CheckState == csCheckedNormal;
    case ms_Selected: return fTree->IsSelected(pNode);
    case ms_UnChecked: return pNode->CheckState == csUncheckedNormal || pNode->CheckState == csUncheckedDisabled;
    case ms_UnSelected: return !fTree->IsSelected(pNode);
    case ms_UnSpecified: return false;
    }
    return false;
  }

  const TVirtualStringTreeEx* fTree;
  const TVirtualNode* fParent;
  TMarkState fMarkState;
  const TVirtualNode* fCurrent = nullptr;
};

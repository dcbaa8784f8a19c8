// TDirectoryTreePresenterVirtualTree: the directory tree presenter bound to a tree control.
// Its nodes are the rows of a TDirectoryTreeModel (the presenter's tree view), the control
// shows them: a row's text is the value right-aligned to its split position, two blanks and
// the title; expanding a row in the control fills its children through the presenter;
// re-sorts order the model's rows (names ascending, every value descending, the roots as
// added); F2 renames in place through the name editor (Qiv.UI.NameEditor.h), and the
// control's command keys run on the selection.
//
// The control is not owned; the presenter lets go of it in Dispose. Threads: as the
// presenter (main thread).
#pragma once

#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"

#include <QPointer>

class TDirectoryTreeControl;
class TDirectoryTreeModel;
class TNameEditDelegate;

class TDirectoryTreePresenterVirtualTree : public TDirectoryTreePresenter
{
public:
  TDirectoryTreePresenterVirtualTree(TDirectoryTreeControl* pTree, const Ref<IScanRoots>& pScanRoots,
                                     const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                     const TPresenterID& pPresenterID);
  // Binds the control, then shows and expands every root's top folder.
  void AfterConstruction() override;
  void Dispose() override;

  TDirectoryTreeControl* Tree() const { return fTree; }
  Ref<TDirectoryTreeModel> Model() const { return fModel; }
  // The text of pElement's row in the tree column.
  QString NodeText(const Ref<IHierarchicalElement>& pElement);
  // The order of two rows under one parent (see the header).
  static bool NodeLess(const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight);

  void ScrollToElement(const Ref<IHierarchicalElement>& pElement) override;
  void RenameSelected() override;
  void SortDirectoryTree(const Ref<IHierarchicalElement>& pBelowLevel, bool pRecursive) override;

private:
  QPointer<TDirectoryTreeControl> fTree;
  Ref<TDirectoryTreeModel> fModel;
  TNameEditDelegate* fNameEditor = nullptr; // owned by the control
};

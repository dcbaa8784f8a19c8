// The in-place rename of a tree or list row, as one piece a view installs on itself:
// TNameEditDelegate edits the name column, starts with the name without its extension
// selected for items that are no folders (TQIVEdit::SelectAllExceptExtension), and renames
// through RenameInPlace when the edit is accepted with a changed text. The model is never
// written: the size tree tells the views of the new name.
//
// RenameInPlace refuses a name that no item can carry in its folder (RenameTargetNameError
// of fileops: empty, "." or "..", "/" or NUL in it, more than NAME_MAX bytes) with a
// message and renames nothing; an item that names itself (IRenamable, a root's title) takes
// any text; other items are renamed by their root's IRootOperations (saRename), whose
// errors are shown through the default exception handler. Before an edit starts, the
// item's root is asked whether it can rename it, for at most 3 s (Qiv.UI.RenameCheck.h): a
// late or negative answer opens no editor.
//
// Threads: main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.RenameCheck.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QStyledItemDelegate>
#include <functional>

// True when pObject now carries pNewName (or already did).
bool RenameInPlace(const Ref<IHierarchicalObject>& pObject, const QString& pNewName);
// The object of a view's row that may be renamed in place: pElement as an item, nil for a
// scan root and for everything in a restricted or read-only run or where the settings do
// not allow renaming (AllowRenaming). The tree and the lists ask here.
Ref<IHierarchicalObject> RenamableInPlace(const Ref<IInterface>& pElement);
// Whether pObject's name edit starts with the name without its extension selected: every
// item without the folder attribute ($10; unknown attributes count as none).
bool EditsNameWithoutExtension(const Ref<IHierarchicalObject>& pObject);

class TNameEditDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  // The object a row stands for; nil: the row is not edited.
  using TObjectOfIndex = std::function<Ref<IHierarchicalObject>(const QModelIndex&)>;
  // Told after an object was renamed.
  using TRenamed = std::function<void(const Ref<IHierarchicalObject>&)>;

  TNameEditDelegate(TObjectOfIndex pObjectOf, QObject* pParent);
  void SetRenamed(TRenamed pRenamed) { fRenamed = std::move(pRenamed); }
  // The column the names are in (0 unless set).
  void SetNameColumn(int pColumn) { fNameColumn = pColumn; }
  int NameColumn() const { return fNameColumn; }
  // The check an edit waits for, and how long (empty: the root's own, 3 s).
  void SetRenameCheck(TRenameCheck pCheck, uint64_t pTimeout = cRenameCheckTimeout)
  {
    fRenameCheck = std::move(pCheck);
    fRenameCheckTimeout = pTimeout;
  }

  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption,
                        const QModelIndex& pIndex) const override;
  void setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const override;
  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const override;

private:
  TObjectOfIndex fObjectOf;
  TRenamed fRenamed;
  TRenameCheck fRenameCheck;
  uint64_t fRenameCheckTimeout = cRenameCheckTimeout;
  int fNameColumn = 0;
};

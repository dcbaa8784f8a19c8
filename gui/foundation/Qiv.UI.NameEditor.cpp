/*
 * Lets a view rename an item by editing its row. The delegate gets the row's object from the
 * view's callback, opens a line editor if the rename check allows it, and hands an accepted,
 * changed text to RenameInPlace. That function either lets the object rename itself or passes the
 * work to its root, and its result decides whether the view's callback is told.
 */
#include "gui/foundation/Qiv.UI.NameEditor.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "gui/foundation/Qiv.UI.Edit.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"

#include <QLineEdit>

namespace {

// The editor of a name. The item views select the whole text of a line editor after its
// data was set; the editor makes its own selection again when it is shown.
class TInPlaceNameLineEdit : public QLineEdit
{
public:
  using QLineEdit::QLineEdit;
  void SetName(const QString& pName, bool pWithoutExtension)
  {
    setText(pName);
    // Kept as well as used, because showEvent has to make the same selection again.
    fWithoutExtension = pWithoutExtension;
    SelectName();
  }

protected:
  void showEvent(QShowEvent* pEvent) override
  {
    QLineEdit::showEvent(pEvent);
    SelectName();
  }

private:
  void SelectName()
  {
    if (fWithoutExtension)
      TQIVEdit::SelectAllExceptExtension(this);
    else
      selectAll();
  }
  bool fWithoutExtension = false;
};

} // namespace

bool RenameInPlace(const Ref<IHierarchicalObject>& pObject, const QString& pNewName)
{
  if (!pObject)
    return false;
  // Asked first, so an object that renames itself is bound by neither the unchanged-name test nor
  // the name check below.
  if (const Ref<IRenamable> lRenamable = Supports<IRenamable>(pObject)) {
    lRenamable->Rename(pNewName);
    return true;
  }
  // Counts as success without any operation. The comparison is exact, so a change of case alone
  // goes on as a rename.
  if (pNewName == pObject->GetObjectName())
    return true;
  if (const QString lError = RenameTargetNameError(pNewName); !lError.isEmpty()) {
    TDialog::Show(Format(ResStr("\"%s\" cannot be renamed."), {pObject->GetObjectName()}), lError, dtError,
                  TQivDialogButtons{dbOk}, drOk);
    return false;
  }
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(pObject->GetRoot());
  if (!lOperations)
    return false;
  bool lDone = false;
  TExceptionHandler::HandleDefaultExceptions(
      [&] {
        lOperations->InvokeOperation(pObject, TShellCommand::Create(saRename, pNewName));
        // Reached only when InvokeOperation returns normally; after an exception lDone stays false
        // and the caller is told of no rename.
        lDone = true;
      },
      QString(), mlError);
  return lDone;
}

Ref<IHierarchicalObject> RenamableInPlace(const Ref<IInterface>& pElement)
{
  // All flags are read from this one settings object, held for the whole call.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (!pElement || lSettings->RestrictedMode || lSettings->ReadOnlyMode || !lSettings->AllowRenaming)
    return nullptr;
  if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pElement))
    if (lElement->GetFolderState().Contains(fsIsRoot))
      return nullptr;
  return Supports<IHierarchicalObject>(pElement);
}

bool EditsNameWithoutExtension(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject)
    return false;
  const int64_t lAttributes = pObject->GetPlainValue(Own(vt_Attributes));
  // The two unknown values are tested before the bit, because -1 has every bit set and would pass
  // for a folder. 0x20 gives true, 0x30 contains 0x10 and gives false.
  return lAttributes == -1 || lAttributes == NoPlainValue || (uint32_t(lAttributes) & 0x10u) == 0;
}

TNameEditDelegate::TNameEditDelegate(TObjectOfIndex pObjectOf, QObject* pParent)
    : QStyledItemDelegate(pParent)
    , fObjectOf(std::move(pObjectOf))
{
}

QWidget* TNameEditDelegate::createEditor(QWidget* pParent, const QStyleOptionViewItem&, const QModelIndex& pIndex) const
{
  if (pIndex.column() != fNameColumn || !fObjectOf)
    return nullptr;
  const Ref<IHierarchicalObject> lObject = fObjectOf(pIndex);
  // The check comes before the editor is made; returning nullptr makes the view open none.
  if (!lObject || !RenameCheckAllows(lObject, fRenameCheck, fRenameCheckTimeout))
    return nullptr;
  auto* lEdit = new TInPlaceNameLineEdit(pParent);
  lEdit->setFrame(false);
  lEdit->setAccessibleName(ResStr("Name"));
  return lEdit;
}

void TNameEditDelegate::setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const
{
  // TInPlaceNameLineEdit has no Q_OBJECT of its own, so qobject_cast could not identify it.
  if (auto* lEdit = dynamic_cast<TInPlaceNameLineEdit*>(pEditor))
    lEdit->SetName(pIndex.data(Qt::EditRole).toString(), EditsNameWithoutExtension(fObjectOf(pIndex)));
}

void TNameEditDelegate::setModelData(QWidget* pEditor, QAbstractItemModel*, const QModelIndex& pIndex) const
{
  auto* lEdit = qobject_cast<QLineEdit*>(pEditor);
  if (!lEdit || lEdit->text() == pIndex.data(Qt::EditRole).toString())
    return;
  // The object is looked up anew from the index when the edit is accepted. If there is none,
  // RenameInPlace returns false and fRenamed is not called.
  const Ref<IHierarchicalObject> lObject = fObjectOf(pIndex);
  if (RenameInPlace(lObject, lEdit->text()) && fRenamed)
    fRenamed(lObject);
}

/*
 * Lists the virtual places of the shell target and passes addresses of local places on to the
 * local enumerators. CreateForPath makes that choice; a TShellEnumerator then reads its whole
 * place on the first Next and keeps it in fLevel, with fIndex as the cursor. The getters look at
 * the item through CurrentItem, and without one the name, attributes and folder state are those of
 * the place itself. RegisterShellTarget has to run before the factory can offer this class.
 */
#include "targets/shell/Qiv.Enumerators.Shell.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "targets/shell/Qiv.RootOperations.Shell.h"
#include "targets/shell/Qiv.Shell.Root.h"
#include "targets/shell/Qiv.Shell.StorageService.h"

TShellEnumerator::TShellEnumerator(const TShellAddress& pAddress, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fAddress(pAddress)
{
}

Ref<IHierarchicalEnumerator> TShellEnumerator::CreateForPath(QString& pPath,
                                                             const THierarchicalEnumeratorOptions& pOptions)
{
  TShellAddress lAddress;
  if (!ParseShellAddress(pPath, lAddress))
    return nullptr;
  // Only a virtual place itself is listed here. An address with something below it goes on to be
  // resolved to a local path, whatever the kind of its place.
  if (lAddress.Kind != TShellPlaceKind::Folder && lAddress.Below.isEmpty())
    return Make<TShellEnumerator>(lAddress, pOptions);
  QString lError;
  const QString lLocal = LocalPathOf(lAddress, &lError);
  // The address belongs to this target but leads to no local path. Returning null here would mean
  // that the path is not a shell address at all.
  if (lLocal.isEmpty())
    return Make<TPathNotFoundEnumerator>(pPath, ERROR_PATH_NOT_FOUND);
  // A local place is read as the local folder it is.
  return THierarchicalEnumeratorFactory::CreateForLiteralPath(lLocal, pOptions);
}

QString TShellEnumerator::GetEnumeratedPath() const
{
  return ShellPlaceAddress(fAddress.Place);
}

const TShellItem* TShellEnumerator::CurrentItem() const
{
  // Covers each state of the cursor: nothing read yet, -1 before the first item, and the item
  // count or one more past the end. The pointer leads into fLevel, so it must not be used after
  // Reset.
  if (!fLevel || fIndex < 0 || fIndex >= fLevel->Items.size())
    return nullptr;
  return &fLevel->Items[fIndex];
}

bool TShellEnumerator::Next()
{
  if (!fLevel) {
    auto lLevel = std::make_shared<TShellLevel>(ListShellPlace(fAddress.Kind));
    // Checked before fLevel is set, so a failed read leaves it empty and a further Next reads the
    // place again.
    if (lLevel->Error != 0)
      throw EOSError(lLevel->Message, WindowsErrorFromErrno(lLevel->Error, TErrnoContext::Directory));
    fLevel = std::move(lLevel);
    fIndex = -1;
  }
  // With two items fIndex goes 0, 1 and then 2 at the end. If there are problems, that third call
  // moves it to 3 and throws, and the fourth returns false; without problems it stays at 2.
  if (fIndex < fLevel->Items.size())
    ++fIndex;
  if (fIndex < fLevel->Items.size())
    return true;
  // At the end: the items whose trash information is wrong, and the entries that gave no
  // item, are the folder's error; what was listed stays.
  QStringList lProblems = fLevel->LeftOut;
  for (const TShellItem& lItem : fLevel->Items)
    if (!lItem.Error.isEmpty())
      lProblems.append(QStringLiteral("%1: %2").arg(lItem.Name, lItem.Error));
  if (!lProblems.isEmpty() && fIndex == fLevel->Items.size()) {
    ++fIndex; // said once per pass
    throw ELeftOutEntries(QStringLiteral("%1: %2 of its entries cannot be read as they should: %3")
                              .arg(GetEnumeratedPath())
                              .arg(lProblems.size())
                              .arg(lProblems.join(QStringLiteral("; "))),
                          ERROR_INVALID_DATA);
  }
  return false;
}

void TShellEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
  // The next Next reads the place anew, and the problems of that listing are reported again.
  fLevel.reset();
  fIndex = -1;
}

Ref<IHierarchicalEnumerator> TShellEnumerator::GetChildHierarchicalEnumerator()
{
  const TShellItem* lItem = CurrentItem();
  // A link gives no child enumerator even when Folder is set, in step with IsFolder.
  if (!lItem || !lItem->Folder || lItem->Link)
    return nullptr;
  // A place address comes before the local path, so an item that is itself a place is opened as
  // that place.
  return THierarchicalEnumeratorFactory::CreateForLiteralPath(
      lItem->PlaceAddress.isEmpty() ? lItem->LocalPath : lItem->PlaceAddress, GetOptions());
}

QString TShellEnumerator::GetObjectName()
{
  if (const TShellItem* lItem = CurrentItem())
    return lItem->Name;
  // The top level has an empty Place, so its address serves as the name.
  return fAddress.Place.isEmpty() ? ShellPlaceAddress(QString()) : fAddress.Place;
}

TAttributes TShellEnumerator::GetAttributes()
{
  const TShellItem* lItem = CurrentItem();
  if (!lItem)
    return FILE_ATTRIBUTE_DIRECTORY;
  // Zero is replaced because Windows marks a file without other attributes as normal, not as 0.
  return lItem->Attributes != 0 ? lItem->Attributes : uint32_t(FILE_ATTRIBUTE_NORMAL);
}

bool TShellEnumerator::IsFolder()
{
  const TShellItem* lItem = CurrentItem();
  return !lItem || (lItem->Folder && !lItem->Link);
}

int64_t TShellEnumerator::GetSize()
{
  const TShellItem* lItem = CurrentItem();
  return lItem ? lItem->Size : 0;
}

int64_t TShellEnumerator::GetAllocated()
{
  const TShellItem* lItem = CurrentItem();
  return lItem ? lItem->Allocated : 0;
}

TQivFileTime TShellEnumerator::GetLastChangeDate()
{
  const TShellItem* lItem = CurrentItem();
  return lItem ? lItem->LastChange : TQivFileTime();
}

TQivFileTime TShellEnumerator::GetLastAccessDate()
{
  const TShellItem* lItem = CurrentItem();
  return lItem ? lItem->LastAccess : TQivFileTime();
}

QString TShellEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  // These three columns are answered from the item even when the text is empty. The base is asked
  // for other columns and when there is no current item.
  if (const TShellItem* lItem = CurrentItem()) {
    if (pViewType == Own(vt_Description))
      return lItem->OriginalPath;
    if (pViewType == Own(vt_Annotation))
      return lItem->DeletionDate;
    if (pViewType == Own(vt_Error))
      return lItem->Error;
  }
  return TBaseVisualHierarchicalEnumerator::GetFormattedString(pViewType);
}

TMetaDataArray TShellEnumerator::GetAdditionalMetaData()
{
  const TShellItem* lItem = CurrentItem();
  // Only the Trash offers extra columns, and only those for which the item has a text;
  // GetFormattedString delivers them under the same ids.
  if (!lItem || fAddress.Kind != TShellPlaceKind::Trash)
    return {};
  TMetaDataArray lColumns;
  if (!lItem->OriginalPath.isEmpty())
    lColumns.append(Own(vt_Description));
  if (!lItem->DeletionDate.isEmpty())
    lColumns.append(Own(vt_Annotation));
  if (!lItem->Error.isEmpty())
    lColumns.append(Own(vt_Error));
  return lColumns;
}

void RegisterShellTarget()
{
  // The key of the root comes from ProtocolPrefix(), which GetProtocolPrefix() also returns, so
  // the two cannot drift apart.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TShellEnumerator>(), true);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TShellRoot>(TShellEnumerator::ProtocolPrefix());
  RegisterShellStorageService();
  RegisterShellOperations();
}

/*
 * Walks one folder of an ISO tree that is already in memory, so nothing here reads the image.
 * Entries refer to their children by index into the tree's one list; fCurrent is a position among
 * the folder's children, Next moves it, and the getters read the entry that Current finds for it.
 * Next must have returned true before a getter is called, otherwise Current raises
 * EInvalidOperation. Child levels hold the same tree through the shared pointer.
 */
#include "targets/vdisk/Qiv.Enumerators.IsoImage.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "platform/Platform.Errors.h"

#include <sys/stat.h>
#include <utility>

TIsoFolderEnumerator::TIsoFolderEnumerator(std::shared_ptr<const TIsoTree> pTree, int pFolder,
                                           const QString& pImagePath, const QString& pPath,
                                           const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fTree(std::move(pTree))
    , fFolder(pFolder)
    , fImagePath(pImagePath)
    , fPath(pPath)
{
}

int TIsoFolderEnumerator::FindEntry(const TIsoTree& pTree, const QString& pInside)
{
  // The walk starts at entry 0, the root, which an empty tree does not have.
  if (pTree.Entries.empty())
    return -1;
  int lAt = 0;
  // "docs/a" is looked up as "docs" below the root, then "a" below that. An empty text gives no
  // parts, so the answer is 0, the root. Names must match in case, and the first of equal names
  // wins.
  for (const QString& lPart : pInside.split(u'/', Qt::SkipEmptyParts)) {
    int lFound = -1;
    for (const int lChild : pTree.Entries[size_t(lAt)].Children)
      if (pTree.Entries[size_t(lChild)].Name == lPart) {
        lFound = lChild;
        break;
      }
    if (lFound < 0)
      return -1;
    lAt = lFound;
  }
  return lAt;
}

QString TIsoFolderEnumerator::IncludeTrailingPathDelimiter(const QString& pText) const
{
  return pText.endsWith(u'/') ? pText : pText + u'/';
}

TEnumeratorCapabilities TIsoFolderEnumerator::GetCapabilities() const
{
  return TBaseVisualHierarchicalEnumerator::GetCapabilities() + TEnumeratorCapabilities{ecNoSecurityInfo};
}

bool TIsoFolderEnumerator::Next()
{
  const TIsoEntry& lFolder = fTree->Entries[size_t(fFolder)];
  // Checked only before the first child. The position stays at -1, so calling again raises the
  // same error instead of showing an empty folder.
  if (fCurrent < 0 && !lFolder.Error.isEmpty())
    throw EOSError(QStringLiteral("%1: %2").arg(fImagePath, lFolder.Error), ERROR_INVALID_DATA);
  // With three children the positions run 0, 1, 2; the fourth call returns false and goes back to
  // -1, so a further call starts over.
  if (fCurrent + 1 < qsizetype(lFolder.Children.size())) {
    ++fCurrent;
    return true;
  }
  fCurrent = -1;
  return false;
}

void TIsoFolderEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
  fCurrent = -1;
}

const TIsoEntry& TIsoFolderEnumerator::Current() const
{
  const TIsoEntry& lFolder = fTree->Entries[size_t(fFolder)];
  if (fCurrent < 0 || fCurrent >= qsizetype(lFolder.Children.size()))
    throw EInvalidOperation(QStringLiteral("TIsoFolderEnumerator: no current item"));
  // Two steps: the position gives an index from the children, and that index gives the entry in
  // the tree.
  return fTree->Entries[size_t(lFolder.Children[size_t(fCurrent)])];
}

Ref<IHierarchicalEnumerator> TIsoFolderEnumerator::GetChildHierarchicalEnumerator()
{
  const TIsoEntry& lEntry = Current();
  if (!lEntry.Folder)
    return nullptr;
  const int lIndex = fTree->Entries[size_t(fFolder)].Children[size_t(fCurrent)];
  // The path handed down must end in "/", because the next level appends its names to it directly.
  return Make<TIsoFolderEnumerator>(fTree, lIndex, fImagePath, fPath + lEntry.Name + u'/', GetOptions());
}

QString TIsoFolderEnumerator::GetObjectName()
{
  return Current().Name;
}

TAttributes TIsoFolderEnumerator::GetAttributes()
{
  const TIsoEntry& lEntry = Current();
  uint32_t lResult = 0;
  if (lEntry.Folder)
    lResult |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsDotName(lEntry.Name))
    lResult |= FILE_ATTRIBUTE_HIDDEN;
  // As the local folders' items: read-only when the mode has no write bit (links aside).
  if (lEntry.Mode != 0 && (lEntry.Mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && !lEntry.Link)
    lResult |= FILE_ATTRIBUTE_READONLY;
  if (lEntry.Link)
    lResult |= FILE_ATTRIBUTE_REPARSE_POINT;
  // The normal attribute stands alone: it is given only when no other bit is set.
  return lResult == 0 ? uint32_t(FILE_ATTRIBUTE_NORMAL) : lResult;
}

int64_t TIsoFolderEnumerator::GetSize()
{
  return Current().Size;
}

int64_t TIsoFolderEnumerator::GetAllocated()
{
  return Current().Allocated;
}

TQivFileTime TIsoFolderEnumerator::GetLastAccessDate()
{
  return Current().LastAccess;
}

TQivFileTime TIsoFolderEnumerator::GetLastChangeDate()
{
  return Current().LastChange;
}

TQivFileTime TIsoFolderEnumerator::GetCreationDate() const
{
  return Current().Creation;
}

QString TIsoFolderEnumerator::PermissionText(uint32_t pMode)
{
  QString lText;
  static constexpr char cLetters[] = "rwx";
  // Bit 8 is the owner's read bit and bit 0 the others' execute bit; (8 - i) % 3 runs through r,
  // w, x for each group. Octal 750 gives "rwxr-x---".
  for (int i = 8; i >= 0; --i)
    lText += (pMode & (1u << i)) ? QChar::fromLatin1(cLetters[(8 - i) % 3]) : u'-';
  return lText;
}

TMetaDataArray TIsoFolderEnumerator::GetAdditionalMetaData()
{
  const TIsoEntry& lEntry = Current();
  // A mode of 0 counts as no permissions recorded, so such an entry gets no permissions column.
  TMetaDataArray lColumns;
  if (lEntry.Mode != 0)
    lColumns.append(Own(vt_Permissions));
  if (lEntry.Link)
    lColumns.append(Own(vt_LinkTarget));
  return lColumns;
}

QVariant TIsoFolderEnumerator::GetVariantValue(const TShellColumnId& pMetaData)
{
  if (pMetaData == Own(vt_Permissions))
    return Current().Mode != 0 ? QVariant(PermissionText(Current().Mode)) : QVariant();
  if (pMetaData == Own(vt_LinkTarget))
    return Current().Link ? QVariant(Current().LinkTarget) : QVariant();
  return TBaseVisualHierarchicalEnumerator::GetVariantValue(pMetaData);
}

QString TIsoFolderEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_Permissions))
    return Current().Mode != 0 ? PermissionText(Current().Mode) : QString();
  if (pViewType == Own(vt_LinkTarget))
    return Current().LinkTarget;
  return TBaseVisualHierarchicalEnumerator::GetFormattedString(pViewType);
}

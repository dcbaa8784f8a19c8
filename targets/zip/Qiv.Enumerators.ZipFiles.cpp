/*
 * Presents the flat name list of a ZIP archive as a tree of folders. ReadListing groups the
 * archive positions of the entries by parent folder, and Next steps through one such group. The
 * getters then use the current position to ask the archive object about the entry. Child
 * enumerators, and others made for the same archive, share the root's service, and child
 * enumerators take over its list as well. The position cursor is a view into that list, so the two
 * are always dropped together.
 */
#include "targets/zip/Qiv.Enumerators.ZipFiles.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "targets/zip/Korvalin.Zip.h"
#include "targets/zip/Qiv.RootOperations.Zip.h"
#include "targets/zip/Qiv.ZipFile.h"

#include <utility>

namespace {

// Gives the form used as a key in the listing: "docs/sub//" becomes "docs/sub/", while an empty
// text or a bare "/" becomes empty, the archive's top folder.
QString FolderPrefixOf(QString pInside)
{
  while (pInside.endsWith(u'/'))
    pInside.chop(1);
  return pInside.isEmpty() ? pInside : pInside + u'/';
}

} // namespace

// fServiceShared tests the member fService, not the moved-from parameter, and relies on fService
// being declared before it in the class.
TZipEnumerator::TZipEnumerator(const QString& pZipPath, const THierarchicalEnumeratorOptions& pOptions,
                               const QString& pChildEnumPrefix, Ref<TZipStorageService> pService,
                               std::shared_ptr<const TListing> pListing)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fZipPath(pZipPath)
    , fChildEnumPrefix(pChildEnumPrefix)
    , fService(std::move(pService))
    , fServiceShared(fService != nullptr)
    , fListing(std::move(pListing))
{
}

Ref<IHierarchicalEnumerator> TZipEnumerator::CreateForPath(QString& pPath,
                                                           const THierarchicalEnumeratorOptions& pOptions)
{
  if (!pPath.contains(QStringLiteral(".zip"), Qt::CaseInsensitive))
    return nullptr;
  QString lZipPath = TPath::ExtractZipFilePath(pPath);
  // The first test only finds ".zip" somewhere in the path; here the archive part itself must end
  // in it.
  if (!lZipPath.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
    return nullptr;
  const QString lPrefix = FolderPrefixOf(TPath::ExtractPathInsideZip(pPath));
  // A folder of the archive a scan reads shares that scan's service and list.
  const Ref<TZipEnumerator> lRoot = Supports<TZipEnumerator>(pOptions.RootEnumerator);
  // The paths are compared exactly, letter case included; a different spelling gets an enumerator
  // with its own service.
  if (lRoot && lRoot->fZipPath == lZipPath) {
    const Ref<TZipEnumerator> lEnumerator =
        Make<TZipEnumerator>(lZipPath, pOptions, lPrefix, lRoot->GetZipStorageService(), lRoot->fListing);
    // A second enumerator of the root's own folder (the progress estimate's) reads the list
    // through the root, which keeps it for its first pass.
    if (!lRoot->fListing && lPrefix == lRoot->fChildEnumPrefix)
      lEnumerator->fListingSource = lRoot;
    return lEnumerator;
  }
  return Make<TZipEnumerator>(lZipPath, pOptions, lPrefix);
}

QString TZipEnumerator::GetEnumeratedPath() const
{
  if (fChildEnumPrefix.isEmpty())
    return fZipPath;
  // The prefix "docs/sub/" loses its last character, giving "/data/a.zip/docs/sub".
  return fZipPath + u'/' + fChildEnumPrefix.chopped(1);
}

TEnumeratorCapabilities TZipEnumerator::GetCapabilities() const
{
  return TEnumeratorCapabilities{ecNoSecurityInfo};
}

Ref<TZipStorageService> TZipEnumerator::GetZipStorageService()
{
  if (!fService)
    fService = Make<TZipStorageService>(fZipPath);
  return fService;
}

Ref<IRemoteStorageService> TZipEnumerator::GetRemoteStorageService()
{
  return GetZipStorageService();
}

std::shared_ptr<const TZipEnumerator::TListing> TZipEnumerator::ReadListing()
{
  const Ref<TZipStorageService> lService = GetZipStorageService();
  const Ref<IQivZipFile> lZipFile = lService->GetZipFile();
  QStringList lNames = lZipFile->GetFileNames();
  // The list kept of this archive object serves while the object lists the same names (a
  // change through it makes a new list); it was signed in to when the list was made.
  std::shared_ptr<const TListing> lListing = lService->KeptFolderListing();
  // isSharedWith asks whether both lists use the same memory and does not compare names, so the
  // check costs the same for any archive size. An equal list in other memory counts as changed and
  // is indexed again.
  if (!lListing || lListing->ZipFile != lZipFile || !lListing->Names.isSharedWith(lNames)) {
    lService->AuthenticateWhenEncrypted();
    // Read again after the sign-in, so that the index is built from the names as they stand now.
    lNames = lZipFile->GetFileNames();
    auto lNew = std::make_shared<TListing>();
    lNew->ZipFile = lZipFile;
    lNew->Names = lNames;
    const QStringList& lAll = lNew->Names; // read as const: the kept list stays shared
    for (int i = 0; i < int(lAll.size()); ++i) {
      // A view into a string that lNew->Names keeps alive; chopping it leaves the stored name as
      // it was.
      QStringView lName = lAll[i];
      const bool lFolder = lName.endsWith(u'/');
      while (lName.endsWith(u'/'))
        lName.chop(1);
      if (lName.isEmpty())
        continue;
      if (TQivZipFile::LeadsOutsideArchive(lName)) {
        // Skipped before the index is filled, so such an entry never appears as an item; Next
        // reports it at the end.
        lNew->LeftOut.append(lAll[i]);
        continue;
      }
      if (lFolder)
        lNew->Folders.insert(lName.toString() + u'/');
      // The key is everything up to the last "/" of the trimmed name. "docs/sub/a.txt" goes under
      // "docs/sub/", the folder entry "docs/sub/" under "docs/", and "a.txt", with no "/" (-1 + 1
      // = 0), under the empty key. The value i is the entry's position in the archive, which the
      // getters pass on.
      lNew->Children[lName.left(lName.lastIndexOf(u'/') + 1).toString()].append(i);
    }
    lListing = std::move(lNew);
    // Kept before the folder check below, so a prefix that is not found still leaves the list for
    // other enumerators.
    lService->KeepFolderListing(lListing);
  }
  // The archive lists the folders of every name, so a folder with anything in it is a key
  // of Children, and an empty one is a folder entry.
  if (!fChildEnumPrefix.isEmpty() && !lListing->Children.contains(fChildEnumPrefix) &&
      !lListing->Folders.contains(fChildEnumPrefix))
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, GetEnumeratedPath());
  return lListing;
}

std::shared_ptr<const TZipEnumerator::TListing> TZipEnumerator::ListingForPeer()
{
  if (!fListing) {
    fListing = ReadListing();
    // Set only when the list was read here for the peer; one already in use gets no such
    // protection from Reset.
    fKeepListingOnReset = true;
  }
  return fListing;
}

bool TZipEnumerator::Next()
{
  // From here on the list counts as used, so the next Reset drops it.
  fKeepListingOnReset = false;
  if (!fListing) {
    fListing = fListingSource ? fListingSource->ListingForPeer() : ReadListing();
    fListingSource = nullptr;
  }
  if (!fLevel.IsFilled()) {
    const auto lFound = fListing->Children.constFind(fChildEnumPrefix);
    // A folder entry without children has no key, and an empty span ends the listing at once
    // instead of failing.
    fLevel.Fill(lFound == fListing->Children.constEnd() ? std::span<const int>()
                                                        : std::span<const int>(lFound->constData(), lFound->size()));
  }
  if (fLevel.Step())
    return true;
  // Raised in place of the final false, after the valid items have been delivered. Only an
  // enumerator of the archive's top folder raises it, so subfolders do not repeat the message.
  if (fChildEnumPrefix.isEmpty() && !fListing->LeftOut.isEmpty())
    throw ELeftOutEntries(QStringLiteral("The archive \"%1\" holds entries whose names lead outside it; they were left "
                                         "out: \"%2\"")
                              .arg(fZipPath, fListing->LeftOut.join(QStringLiteral("\", \""))),
                          ERROR_INVALID_DATA);
  return false;
}

void TZipEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
  // Cleared before the list is released, since the cursor points into it.
  fLevel.Clear();
  // A list read for a peer before this enumerator moved is as fresh as a new one: kept once.
  if (std::exchange(fKeepListingOnReset, false))
    return;
  fListing.reset();
  if (fService && !fServiceShared)
    fService->DisposeZipFile();
}

int TZipEnumerator::Current() const
{
  // A position exists only after Next has filled the cursor from fListing, so the getters may use
  // fListing without a check whenever the result is not negative.
  const int* lPosition = fLevel.Current<0>();
  return lPosition ? *lPosition : -1;
}

Ref<IHierarchicalEnumerator> TZipEnumerator::GetChildHierarchicalEnumerator()
{
  const int lCurrent = Current();
  if (lCurrent < 0 || !fListing->ZipFile->IsFolder(lCurrent))
    return nullptr;
  // The child gets the list itself, so its first Next reads nothing from the archive.
  return Make<TZipEnumerator>(fZipPath, GetOptions(), FolderPrefixOf(fListing->Names[lCurrent]), GetZipStorageService(),
                              fListing);
}

QString TZipEnumerator::GetObjectName()
{
  const int lCurrent = Current();
  if (lCurrent < 0)
    return TPath::ExtractFileName(GetEnumeratedPath());
  // In the folder "docs/", the entry "docs/sub/" loses its first 5 characters and then the
  // trailing "/", which leaves "sub".
  QString lName = fListing->Names[lCurrent].mid(fChildEnumPrefix.size());
  while (lName.endsWith(u'/'))
    lName.chop(1);
  return lName;
}

TAttributes TZipEnumerator::GetAttributes()
{
  const int lCurrent = Current();
  // Without a current item this and the getters below describe the enumerated folder: a directory
  // of size 0 with an empty date.
  return lCurrent < 0 ? FILE_ATTRIBUTE_DIRECTORY : fListing->ZipFile->GetAttributes(lCurrent);
}

bool TZipEnumerator::IsFolder()
{
  const int lCurrent = Current();
  return lCurrent < 0 ? true : fListing->ZipFile->IsFolder(lCurrent);
}

int64_t TZipEnumerator::GetSize()
{
  const int lCurrent = Current();
  return lCurrent < 0 ? 0 : fListing->ZipFile->GetUncompressedSize(lCurrent);
}

int64_t TZipEnumerator::GetAllocated()
{
  const int lCurrent = Current();
  return lCurrent < 0 ? 0 : fListing->ZipFile->GetCompressedSize(lCurrent);
}

TQivFileTime TZipEnumerator::GetLastChangeDate()
{
  const int lCurrent = Current();
  return lCurrent < 0 ? TQivFileTime() : fListing->ZipFile->GetLastModified(lCurrent);
}

QString TZipEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_Description))
    return Current() < 0 ? QString() : fListing->ZipFile->GetFileComment(Current());
  return TBaseVisualHierarchicalEnumerator::GetFormattedString(pViewType);
}

void RegisterZipTarget()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TZipEnumerator>(), true);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TZipRoot>(TZipEnumerator::ProtocolPrefix());
  RegisterZipOperations();
}

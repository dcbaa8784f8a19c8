/*
 * Walks one folder level entry by entry, or stands on a single object, and leaves paths, entry
 * data and most getters to its base class. The folder is opened by the first Next, not by the
 * constructor; each raw entry then goes through LoadEntry, and the end of the level closes the
 * folder again, so a further Next begins a new pass. A child is made from the entry its parent
 * stands on and shares the parent's folder until its own is open. The static creators choose
 * between this enumerator and the classic one by flags, command line and kind of path.
 */
#include "enumerators/Qiv.Enumerators.NTApi.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "enumerators/Qiv.Net.URL.h"
#include "platform/Platform.Errors.h"

#include <unistd.h>

TCustomNTApiEnumerator::TCustomNTApiEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseFileSystemEnumerator(pPath, pOptions)
{
  CloseDirectory();
}

TCustomNTApiEnumerator::TCustomNTApiEnumerator(const QString& pPath)
    : TCustomNTApiEnumerator(pPath, THierarchicalEnumeratorOptions::Empty())
{
}

// The parent must still stand on the folder in question: path and attributes are read from its
// current entry.
TCustomNTApiEnumerator::TCustomNTApiEnumerator(TBaseFileSystemEnumerator& pParent,
                                               const THierarchicalEnumeratorOptions& pOptions, int64_t pClusterSize)
    : TBaseFileSystemEnumerator(pParent.IncludeTrailingPathDelimiter(pParent.GetFullPath()), pOptions)
{
  fParentWasSymLink = (pParent.GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  fClusterSize = pClusterSize;
  TakeParentFolder(pParent);
}

TCustomNTApiEnumerator::TCustomNTApiEnumerator(const QString& pPathToObject,
                                               const THierarchicalEnumeratorOptions& pOptions, TSingleObject)
    : TBaseFileSystemEnumerator(pPathToObject, pOptions)
{
  fSingleObject = true;
  fObjectPath = pPathToObject;
  // "/data/x//" becomes "/data/x", while "/" stays as it is. With a trailing slash the system
  // would follow a symbolic link instead of describing the link itself.
  while (fObjectPath.size() > 1 && fObjectPath.endsWith(u'/'))
    fObjectPath.chop(1);
  if (const int lError = LoadObject(fObjectPath))
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError, TErrnoContext::File), pPathToObject);
  // The object is loaded already, so the getters work before any Next.
  fSingleObjectDelivered = true;
  // The root has no containing folder and serves as its own path.
  fPath = fObjectPath == QLatin1String("/") ? fObjectPath : TPath::ExtractFilePath(fObjectPath);
  fFullPath = fObjectPath;
}

TCustomNTApiEnumerator::~TCustomNTApiEnumerator()
{
  CloseDirectory();
}

THierarchicalEnumeratorOptions TCustomNTApiEnumerator::DefaultOptions(const QStringList& pCommandLine)
{
  THierarchicalEnumeratorOptions lOptions = THierarchicalEnumeratorOptions::Empty();
  // The switch counts only with a true value; absent or false leaves the options empty.
  bool lLegacy = false;
  if (TQivCommandLineParser::FindBooleanValueAfterSwitch(QStringLiteral("UseLegacyEnumerator"), lLegacy,
                                                         pCommandLine) &&
      lLegacy)
    lOptions.Flags.Include(heoLegacy);
  return lOptions;
}

THierarchicalEnumeratorOptions TCustomNTApiEnumerator::DefaultOptions()
{
  static const THierarchicalEnumeratorOptions cOptions = DefaultOptions(TQivCommandLineParser::ProcessArguments());
  return cOptions;
}

bool TCustomNTApiEnumerator::UseNTApi(THierarchicalEnumeratorFlags pFlags, const QStringList& pCommandLine)
{
  return !pFlags.Contains(heoLegacy) ||
         TQivCommandLineParser::FindSwitch(QStringLiteral("QIV_ForceNTEnumerator"), pCommandLine);
}

bool TCustomNTApiEnumerator::UseNTApi(THierarchicalEnumeratorFlags pFlags)
{
  // The command line is processed only when heoLegacy is set, as only then can the force switch
  // change the answer.
  return !pFlags.Contains(heoLegacy) || UseNTApi(pFlags, TQivCommandLineParser::ProcessArguments());
}

Ref<IHierarchicalEnumerator> TCustomNTApiEnumerator::CreateForObject(const QString& pPathToObject)
{
  return CreateForObject(pPathToObject, DefaultOptions());
}

Ref<IHierarchicalEnumerator> TCustomNTApiEnumerator::CreateForObject(const QString& pPathToObject,
                                                                     const THierarchicalEnumeratorOptions& pOptions)
{
  // This creator falls back to the classic enumerator, where CreateForPath answers null for the
  // same cases.
  if (!UseNTApi(pOptions.Flags) || TURL::LooksLikeWebDavOrHTTP(pPathToObject))
    return TFileSystemEnumerator::CreateForObject(pPathToObject, pOptions);
  return Make<TCustomNTApiEnumerator>(pPathToObject, pOptions, TSingleObject{});
}

Ref<IHierarchicalEnumerator> TCustomNTApiEnumerator::CreateForPath(QString& pPath,
                                                                   const THierarchicalEnumeratorOptions& pOptions)
{
  if (TURL::LooksLikeWebDavOrHTTP(pPath) || !UseNTApi(pOptions.Flags))
    return nullptr;
  return CreateForPathOf<TCustomNTApiEnumerator>(pPath, pOptions);
}

void TCustomNTApiEnumerator::CloseDirectory() noexcept
{
  // Children that still hold the folder's descriptor close it when the last one lets go.
  if (FolderDescriptorIsLent(fReader.Descriptor()))
    fReader.GiveUpDescriptor();
  // Comes after the check for lent descriptors: closing one that a child still uses would leave
  // the child with a dead number, or one the system has since given to another file.
  fReader.Close();
  ReleaseFolderForChildren();
  ClearEntry();
}

void TCustomNTApiEnumerator::OpenHandle()
{
  if (GetFlags().Contains(heoForceUserImpersonation))
    LogOnForPath();
  QString lPath = GetAPIPath();
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  // The lambda may run several times, so the parent's folder has to stay available until the
  // retries are over.
  const uint32_t lCode = OpenWithRetries([&] {
    return OpenFolderAt(lPath, [this](int pDir, const char* pName, TFollowLinks pFollow) {
      return fReader.Open(pDir, pName, pFollow);
    });
  });
  // Let go on success and on failure alike, before the throw, so that a child that could not be
  // opened does not keep its parent's folder open.
  ReleaseParentFolder();
  if (lCode != 0) {
    fReader.Close();
    // A missing folder is reported as a missing path (code 3), not as a missing file (code 2).
    throw EOSError::CreateFromCodeWithInfo(lCode == ERROR_FILE_NOT_FOUND ? uint32_t(ERROR_PATH_NOT_FOUND) : lCode,
                                           fPath);
  }
}

bool TCustomNTApiEnumerator::Next()
{
  if (fSingleObject) {
    // The object itself was current after construction; the filtered pass ends with it.
    if (fSingleObjectDelivered) {
      fSingleObjectDelivered = false;
      ClearEntry();
      return false;
    }
    // An object that has vanished since then gives false here, whereas the constructor raises.
    // While it exists, calls after construction answer false, true, false and so on.
    if (LoadObject(fObjectPath) != 0)
      return false;
    fSingleObjectDelivered = true;
    fFullPath = fObjectPath;
    return true;
  }
  if (!fReader.IsOpen())
    OpenHandle();
  // Entries that LoadEntry turns down are skipped without ending the pass.
  while (fReader.Next()) {
    if (LoadEntry(fReader.Descriptor(), fReader.Name(), fReader.Name(), fReader.NameLength(), fReader.Type()))
      return true;
  }
  // Read before CloseDirectory, which closes the reader the error belongs to.
  const int lError = fReader.Error();
  CloseDirectory();
  if (lError == EINVAL)
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, fPath);
  return false;
}

void TCustomNTApiEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  // With the folder closed, the next Next opens it again and reads from the first entry.
  if (!fSingleObject)
    CloseDirectory();
  TBaseFileSystemEnumerator::Reset(pFlags);
}

QString TCustomNTApiEnumerator::GetObjectName()
{
  return TBaseFileSystemEnumerator::GetObjectName();
}

TAttributes TCustomNTApiEnumerator::GetAttributes()
{
  return TBaseFileSystemEnumerator::GetAttributes();
}

int64_t TCustomNTApiEnumerator::GetAllocated()
{
  if (!HasEntry() || IsFolder())
    return 0;
  int64_t lResult = AllocatedOnDisk();
  // HasHardLinksOrStreams also fills fADSSize and fNumberOfHardLinks, so it must run before the
  // sums below use them.
  if (!GetFlags().Contains(heoTrackHardLinksAndADS) || !HasHardLinksOrStreams())
    return lResult;
  // 8192 bytes on disk plus 4096 in streams, with 3 links, give 12288 / 3 = 4096 for each link;
  // the division rounds down.
  lResult += fADSSize;
  if (fNumberOfHardLinks > 1)
    lResult /= fNumberOfHardLinks;
  return lResult;
}

bool TCustomNTApiEnumerator::HasHardLinksOrStreams()
{
  // Either value being set means that the entry was examined before, so the streams are not read
  // twice.
  if (fADSSize != NoPlainValue || fNumberOfHardLinks != -1)
    return fADSSize > 0 || fNumberOfHardLinks > 1;
  fADSSize = 0;
  // The link count comes with the entry's status; a folder's count is no hard-link count.
  fNumberOfHardLinks = IsFolder() || S_ISDIR(Status().stx_mode) ? 1 : int(Status().stx_nlink);
  // A file deleted in the meantime can report 0 links; a finished count is kept at 1 or more,
  // apart from the -1 that means not yet counted.
  if (fNumberOfHardLinks < 1)
    fNumberOfHardLinks = 1;
  bool lAnyStream = false;
  if (!S_ISLNK(Status().stx_mode)) {
    const int lHandle = TFile::OpenMetadataHandle(GetFullPath());
    // When the object cannot be opened, it counts as having no streams.
    if (lHandle >= 0) {
      int64_t lSizes = 0, lAllocations = 0;
      lAnyStream = TFile::GetAlternateStreamsSizeByHandle(lHandle, GetClusterSize(), lSizes, lAllocations);
      // The allocated sizes are added, not the plain ones, because GetAllocated adds them to space
      // on disk.
      fADSSize += lAllocations;
      ::close(lHandle);
    }
  }
  const bool lResult = lAnyStream || fNumberOfHardLinks > 1;
  // The attribute bit appears only once this method has run for the entry.
  if (lResult)
    fAttributes |= cAttrHardLinksOrStreams;
  return lResult;
}

Ref<IHierarchicalEnumerator> TCustomNTApiEnumerator::GetChildHierarchicalEnumerator()
{
  if (!HasEntry() || !IsFolder() || GetObjectName().isEmpty() || !CanDescend())
    return nullptr;
  // A link can lead to another file system, so the cluster size is not passed on; 0 has it read
  // again.
  const bool lBelowLink = (GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return Make<TCustomNTApiEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions(),
                                      lBelowLink ? 0 : fClusterSize);
}

Ref<TBaseFileSystemEnumerator> TCustomNTApiEnumerator::Clone()
{
  return Make<TCustomNTApiEnumerator>(fPath, GetOptions());
}

// ---- TNTApiEnumerator -------------------------------------------------------------------

Ref<IHierarchicalEnumerator> TNTApiEnumerator::CreateForPath(QString& pPath,
                                                             const THierarchicalEnumeratorOptions& pOptions)
{
  // Repeats the test of the base class because static methods are not virtual and the class to
  // create differs.
  if (TURL::LooksLikeWebDavOrHTTP(pPath) || !UseNTApi(pOptions.Flags))
    return nullptr;
  return CreateForPathOf<TNTApiEnumerator>(pPath, pOptions);
}

void TNTApiEnumerator::Register()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TNTApiEnumerator>(), true);
}

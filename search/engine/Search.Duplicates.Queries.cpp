/*
 * Works out a key for one item of the duplicate search and passes it to the group generator.
 * DoWork drives each item: QueryHash calls the variant's CalculateHash, then Publish adds the key,
 * or ReportError marks the row. The checksum variants read local files through HashLocalFile,
 * which can keep the digest state of a partial read in fPartialDigest so that reading can go on
 * later. A batch item first reads several files together and leaves the results in its items,
 * whose own DoWork then picks them up. Each variant returns a TMD5Hash, whatever it compares.
 */
#include "search/engine/Search.Duplicates.Queries.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.MemoryMappedFile.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Debug.h"
#include "platform/Platform.Errors.h"
#include "search/engine/Search.Results.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <sys/stat.h>

namespace {

// The last-change time in blocks of 2^24 ticks (about 1.68 s).
constexpr uint64_t cDuplicateChangeTimeMask = 0xFFFFFFFFFF000000ULL;

TMD5Hash MD5OfEmptyInput()
{
  TMD5Hash lHash;
  THashUtils::GetEmptyHash(ht_md5, lHash.HashByteArray);
  return lHash;
}

// The stored text of pColumn in pItem's metadata cache, without computing it.
QString CachedChecksumText(const Ref<IHierarchicalObject>& pItem, const TShellColumnId& pColumn)
{
  const Ref<IMetaDataCache> lCache = Supports<IMetaDataCache>(pItem);
  if (!lCache)
    return QString();
  QVariant lValue;
  lCache->GetValue(lValue, pColumn, Ref<IMetaDataFormatter>(pItem), false);
  return lValue.typeId() == QMetaType::QString ? lValue.toString() : QString();
}

// Refuses an offline file: reading it would download it.
void CheckNotOffline(const Ref<IHierarchicalObject>& pItem)
{
  // The checksum variants ask the cache first, so an offline file with a known checksum is still
  // compared. Otherwise the exception ends in DoWork as an error on the row.
  if ((pItem->GetAttributes() & FILE_ATTRIBUTE_OFFLINE) != 0)
    throw EOSError(ResStr("Cloud storage file cannot be accessed without downloading and will be skipped"), 4350);
}

} // namespace

// A first pass's digest state and the file it read.
struct TDuplicatePartialDigest
{
  // The identity of an open file that a kept digest state must match.
  struct TFileIdentity
  {
    // Device and inode tell whether another file now stands under the path, size and times whether
    // the same file was written to. The change time is included because a program can set the
    // modification time back with an ordinary call, but not this one.
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    static TFileIdentity Of(const struct stat& pStatus)
    {
      return {pStatus.st_dev, pStatus.st_ino, pStatus.st_size, pStatus.st_mtim, pStatus.st_ctim};
    }
    bool operator==(const TFileIdentity& pOther) const
    {
      return Device == pOther.Device && Inode == pOther.Inode && Size == pOther.Size &&
             Modified.tv_sec == pOther.Modified.tv_sec && Modified.tv_nsec == pOther.Modified.tv_nsec &&
             Changed.tv_sec == pOther.Changed.tv_sec && Changed.tv_nsec == pOther.Changed.tv_nsec;
    }
  };

  std::unique_ptr<TContinuedDigest> Digest;
  TFileIdentity File;
};

// ---- TDuplicateQueryHashWorkItem -----------------------------------------------------------

TDuplicateQueryHashWorkItem::TDuplicateQueryHashWorkItem(TDuplicatesWorkItemParameters pParameters)
    : TBasicWorkItem(Supports<ICancellationIndicator>(pParameters.Search))
    , fParameters(std::move(pParameters))
    , fPartialDigest(std::exchange(fParameters.Continued, {}))
{
  SetFireOnWorkDoneSynchronized(false);
}

// Opened without changing the file's times, read through the calling thread's buffer: the
// pool's threads neither map nor allocate per file, so they never queue for the process's
// address-space lock, and the search's memory does not grow with the files' sizes.
void TDuplicateQueryHashWorkItem::SetDigestRead(std::shared_ptr<TDuplicatePartialDigest> pDigest,
                                                std::span<const uint8_t> pHash)
{
  // Holds a digest read ahead until HashLocalFile takes it; the copy stops at the smaller of the
  // two sizes.
  fDigestRead = std::move(pDigest);
  std::copy_n(pHash.begin(), std::min(pHash.size(), fHashRead.size()), fHashRead.begin());
}

// Takes over a digest read ahead, or goes on from a kept state, or starts at the first byte, in
// that order of preference.
void TDuplicateQueryHashWorkItem::HashLocalFile(const QString& pPath, THashType pType, std::span<uint8_t> pHash)
{
  if (std::shared_ptr<TDuplicatePartialDigest> lRead = std::exchange(fDigestRead, {});
      lRead && lRead->Digest && lRead->Digest->HashType() == pType && pHash.size() <= fHashRead.size()) {
    std::copy_n(fHashRead.begin(), pHash.size(), pHash.begin());
    fPartialDigest.reset();
    // A state is kept only while bytes are still to come; a full read or an ended digest has
    // nothing to go on with.
    if (IsPartial() && !lRead->Digest->Ended())
      fPartialDigest = std::move(lRead);
    return;
  }
  // Taken out of the member first: if anything below throws, no half-advanced state stays behind
  // for a later pass.
  std::shared_ptr<TDuplicatePartialDigest> lPartial = std::exchange(fPartialDigest, {});
  const Ref<IHandle> lHandle = TFileHandle::Construct(pPath);
  lHandle->CheckValid();
  // What was opened must still be a regular file: a device put in its place would be read
  // without end.
  struct stat lStatus;
  // Asked of the open handle and not of the path, so the check, the identity and the read all
  // concern one file.
  if (::fstat(lHandle->GetHandle(), &lStatus) != 0)
    throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(errno), pPath);
  if (!S_ISREG(lStatus.st_mode))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_FUNCTION, pPath);
  const TDuplicatePartialDigest::TFileIdentity lFile = TDuplicatePartialDigest::TFileIdentity::Of(lStatus);
  // One mismatch is enough to start a new digest at the first byte. Old state joined to changed
  // contents would give a digest that belongs to neither version.
  if (!lPartial || !lPartial->Digest || lPartial->Digest->HashType() != pType || lPartial->Digest->Ended() ||
      lPartial->File != lFile) {
    lPartial = std::make_shared<TDuplicatePartialDigest>();
    lPartial->Digest = std::make_unique<TContinuedDigest>(pType);
    lPartial->File = lFile;
  } else if (::lseek(lHandle->GetHandle(), off_t(lPartial->Digest->Length()), SEEK_SET) < 0) {
    throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(errno), pPath);
  }
  // Reading starts where the handle stands: at 0 for a new digest, at Length() after the seek.
  // With 65536 bytes digested that is offset 65536, the first byte not yet counted.
  lPartial->Digest->Read(lHandle->GetHandle(), fParameters.ReadLength, pHash, CancellationIndicator());
  if (IsPartial() && !lPartial->Digest->Ended())
    fPartialDigest = std::move(lPartial);
}

TMD5Hash TDuplicateQueryHashWorkItem::KeyOfText(const QString& pText)
{
  QBuffer lBuffer;
  // setData has no effect on an open QBuffer, so it must come before open.
  lBuffer.setData(pText.toUtf8());
  lBuffer.open(QIODevice::ReadOnly);
  return TMD5::Calculate(&lBuffer, 0);
}

bool TDuplicateQueryHashWorkItem::IsLocalFileSystem(const Ref<IHierarchicalObject>& pItem)
{
  const Ref<IHierarchicalRoot> lRoot = pItem->GetRoot();
  // Without a root the item counts as not local, and the checksum variants turn to its stream or
  // its stored checksum.
  if (!lRoot)
    return false;
  const QString lPrefix = lRoot->GetFormattedString(Own(vt_ProtocolPrefix));
  for (const char* lLocal : {"file:", "webdav:", "vdisk:"})
    if (lPrefix.compare(QLatin1String(lLocal), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool TDuplicateQueryHashWorkItem::IsPartial()
{
  // With ReadLength 65536 a file of 65536 bytes is read whole and one of 65537 is partial. The
  // test for 0 must stay first: a folder's embedded item has ReadLength 0 and no object.
  return fParameters.ReadLength != 0 && fParameters.ReadLength < fParameters.HierarchicalObject->GetSize();
}

void TDuplicateQueryHashWorkItem::DoWork()
{
  // The destructor makes the OnQueried call on every way out, early returns and other exceptions
  // included. Declared outside the try block, it runs after an EOSError has been reported, so the
  // callback finds the error in place. OnQueried must not throw: an exception leaving this
  // destructor would end the program.
  struct TQueried
  {
    TDuplicateQueryHashWorkItem& Item;
    ~TQueried()
    {
      if (Item.fParameters.OnQueried)
        Item.fParameters.OnQueried(Item);
    }
  } lQueried{*this};
  try {
    WaitWhilePaused();
    if (IsCancellationRequested())
      return;
    QueryHash();
    WaitWhilePaused();
    // A partial key only says that files may be equal, so it is not published; the callback gets
    // the item with its fMD5Hash and any kept state.
    if (IsCancellationRequested() || IsPartial())
      return;
    // Added to the generator, invalid keys would put files that have nothing in common into one
    // group.
    if (fMD5Hash.IsInvalid())
      ReportError(30, SysErrorMessage(30));
    else
      Publish();
  } catch (EOSError& lError) {
    ReportError(lError.ErrorCode, lError.MessageWithoutPath());
  }
}

void TDuplicateQueryHashWorkItem::QueryHash()
{
  fMD5Hash = CalculateHash(fParameters.HierarchicalObject);
}

void TDuplicateQueryHashWorkItem::Publish()
{
  fParameters.DuplicatesGroupGenerator->Add(fParameters.HierarchicalObject, fMD5Hash);
}

void TDuplicateQueryHashWorkItem::ReportError(uint32_t pCode, const QString& pMessage)
{
  const Ref<IHierarchicalObject>& lItem = fParameters.HierarchicalObject;
  // The text set here is also what GetErrors goes by. A row without IViewTypeSetter still reaches
  // the scan errors and the log.
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lItem)) {
    lSetter->SetValue(Own(vt_Error), pMessage);
    lSetter->SetValue(Own(vt_ErrorCode), QVariant::fromValue<qint64>(pCode));
  }
  if (fParameters.Search)
    if (const Ref<TSearchResults> lErrors = fParameters.Search->GetScanErrors())
      lErrors->Add(lItem);
  TDebug::Log(QStringLiteral("Failed to open file \"%1\". %2").arg(lItem->GetFullPath(), pMessage));
}

Ref<IEnumerable<Ref<IHierarchicalObject>>> TDuplicateQueryHashWorkItem::GetErrors()
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors =
      TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  if (!fParameters.HierarchicalObject->GetFormattedString(Own(vt_Error)).isEmpty())
    lErrors->Add(fParameters.HierarchicalObject);
  return lErrors;
}

// ---- the checksum variants -------------------------------------------------------------------

TMD5Hash TDuplicateQueryMD5WorkItem::CalculateHash(const Ref<IHierarchicalObject>& pItem)
{
  TMD5Hash lHash;
  if (const QString lCached = CachedChecksumText(pItem, Own(vt_MD5)); !lCached.isEmpty()) {
    lHash.Assign(lCached);
    return lHash;
  }
  CheckNotOffline(pItem);
  if (pItem->GetSize() == 0)
    return MD5OfEmptyInput();
  // Entries inside an archive are not files that can be opened by path, so they go by their
  // stream. The test finds ".zip" anywhere in the folder path, so a folder named "old.zipped"
  // takes that way too.
  if (IsLocalFileSystem(pItem) &&
      !pItem->GetFormattedString(Own(vt_PathWithoutName)).contains(QStringLiteral(".zip"))) {
    HashLocalFile(pItem->GetFullPath(), ht_md5, lHash.HashByteArray);
    return lHash;
  }
  // Streams keep no digest state: a full pass after a partial one has to digest them anew.
  if (const Ref<IStream> lStream = Supports<IStream>(pItem))
    return TMD5::Calculate(CreateOleStream(lStream).get(), fParameters.ReadLength);
  const QString lStored = pItem->GetFormattedString(Own(vt_MD5));
  if (lStored.isEmpty()) {
    Terminate();
    return lHash;
  }
  lHash.Assign(lStored);
  return lHash;
}

THashType TDuplicateQueryMD5WorkItem::LocalFileHashType()
{
  const Ref<IHierarchicalObject>& lItem = fParameters.HierarchicalObject;
  // Must give ht_unknown wherever CalculateHash would not start a local file at its first byte.
  // Reading an offline file ahead would download it, and an item with a kept state goes on from
  // there instead.
  if (fPartialDigest || !CachedChecksumText(lItem, Own(vt_MD5)).isEmpty() ||
      (lItem->GetAttributes() & FILE_ATTRIBUTE_OFFLINE) != 0 || lItem->GetSize() == 0 || !IsLocalFileSystem(lItem) ||
      lItem->GetFormattedString(Own(vt_PathWithoutName)).contains(QStringLiteral(".zip")))
    return ht_unknown;
  return ht_md5;
}

void TDuplicateQueryMD5WorkItem::Publish()
{
  TDuplicateQueryHashWorkItem::Publish();
  if (const Ref<IHasMD5Hash> lRow = Supports<IHasMD5Hash>(fParameters.HierarchicalObject))
    lRow->SetMD5Hash(fMD5Hash);
}

TMD5Hash TDuplicateQuerySHA256WorkItem::CalculateHash(const Ref<IHierarchicalObject>& pItem)
{
  if (const QString lCached = CachedChecksumText(pItem, Own(vt_SHA256)); !lCached.isEmpty()) {
    fSHA256Hash.Assign(lCached);
    // The key is the MD5 of the digest's text, since the generator's keys are TMD5Hash. A cached
    // and a computed digest therefore meet only if both texts are spelt alike, upper and lower
    // case included.
    return KeyOfText(lCached);
  }
  CheckNotOffline(pItem);
  if (pItem->GetSize() == 0)
    return MD5OfEmptyInput();
  if (IsLocalFileSystem(pItem)) {
    HashLocalFile(pItem->GetFullPath(), ht_sha256, fSHA256Hash.HashByteArray);
  } else if (const Ref<IStream> lStream = Supports<IStream>(pItem)) {
    fSHA256Hash = TSHA256::Calculate(CreateOleStream(lStream).get(), fParameters.ReadLength);
  } else {
    const QString lStored = pItem->GetFormattedString(Own(vt_SHA256));
    if (lStored.isEmpty()) {
      Terminate();
      return TMD5Hash();
    }
    fSHA256Hash = TSHA256Hash();
    fSHA256Hash.Assign(lStored);
  }
  return fSHA256Hash.IsInvalid() ? TMD5Hash() : KeyOfText(fSHA256Hash.ToString());
}

THashType TDuplicateQuerySHA256WorkItem::LocalFileHashType()
{
  const Ref<IHierarchicalObject>& lItem = fParameters.HierarchicalObject;
  // These conditions follow this variant's own CalculateHash, which makes no exception for .zip
  // paths.
  if (fPartialDigest || !CachedChecksumText(lItem, Own(vt_SHA256)).isEmpty() ||
      (lItem->GetAttributes() & FILE_ATTRIBUTE_OFFLINE) != 0 || lItem->GetSize() == 0 || !IsLocalFileSystem(lItem))
    return ht_unknown;
  return ht_sha256;
}

void TDuplicateQuerySHA256WorkItem::Publish()
{
  TDuplicateQueryHashWorkItem::Publish();
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(fParameters.HierarchicalObject))
    lSetter->SetValue(Own(vt_SHA256), fSHA256Hash.ToString());
}

// ---- the metadata variant ------------------------------------------------------------------

TMD5Hash TDuplicateQueryMetaDataWorkItem::CalculateHash(const Ref<IHierarchicalObject>& pItem)
{
  static const TViewTypes lSizesAndDates{vt_Size,
                                         vt_Allocated,
                                         vt_Wasted,
                                         vt_CDSize,
                                         vt_LastChange,
                                         vt_LastAccess,
                                         vt_CreationDate,
                                         vt_AverageFileSize,
                                         vt_CurrentDate,
                                         vt_ADS,
                                         vt_OfficeLastSaveDate,
                                         vt_SizeChange,
                                         vt_SizeChangeLastWeek,
                                         vt_SizeChangeLastMonth};
  const bool lFolder = pItem->IsFolder();
  QString lText;
  for (const TShellColumnId& lColumn : fParameters.MetaData) {
    // A folder gets a fixed '0' for these columns, so folders are compared by the others. With
    // name and size compared, a file a.txt of 120 bytes gives "A.TXT120" and a folder docs gives
    // "DOCS0".
    if (lFolder && TMetaDataHelper::IsInViewTypes(lColumn, lSizesAndDates)) {
      lText += QLatin1Char('0');
    } else if (lColumn == Own(vt_Name) || lColumn == Own(vt_NameWithoutExtension)) {
      lText += QLocale().toUpper(pItem->GetFormattedString(lColumn));
    } else if (lColumn == Own(vt_Size)) {
      lText += QString::number(pItem->GetSize());
    } else if (lColumn == Own(vt_LastChange)) {
      // 0x01DA5C3F12345678 becomes 0x01DA5C3F12000000. The blocks have fixed borders:
      // 0x01DA5C3F11FFFFFF and 0x01DA5C3F12000000 are one tick apart and still count as different.
      lText += QString::number(pItem->GetLastChangeDate().Date & cDuplicateChangeTimeMask);
    } else if (lColumn == Own(vt_SimilarFilename)) {
      lText += SimilarFileName(Ref<IHierarchicalBase>(pItem));
    } else {
      lText += pItem->GetFormattedString(lColumn);
    }
  }
  return KeyOfText(lText);
}

// ---- side by side ---------------------------------------------------------------------------

TDuplicateQueryBatchWorkItem::TDuplicateQueryBatchWorkItem(const Ref<ISearch>& pSearch,
                                                           QList<Ref<TDuplicateQueryHashWorkItem>> pItems)
    : TBasicWorkItem(Supports<ICancellationIndicator>(pSearch))
    , fItems(std::move(pItems))
{
  SetFireOnWorkDoneSynchronized(false);
}

void TDuplicateQueryBatchWorkItem::DoWork()
{
  WaitWhilePaused();
  // Reading ahead only saves time: a file it leaves out is read by its own item in the loop below.
  if (!IsCancellationRequested())
    ReadSideBySide();
  // Every item runs, so that each ends as it would alone (its completion call included);
  // a pause of the search holds the run between its items.
  for (const Ref<TDuplicateQueryHashWorkItem>& lItem : std::as_const(fItems)) {
    WaitWhilePaused();
    lItem->DoWork();
  }
}

void TDuplicateQueryBatchWorkItem::ReadSideBySide()
{
  // The files opened as HashLocalFile opens them: without changing their times, still
  // regular files.
  struct TOpened
  {
    Ref<TDuplicateQueryHashWorkItem> Item;
    Ref<IHandle> Handle;
    std::shared_ptr<TDuplicatePartialDigest> Digest;
    // lHashes holds spans into this array and lDescriptors the bare numbers of the handles, so
    // lOpened must not grow or shrink once they are filled.
    std::array<uint8_t, 32> Hash{};
  };
  std::vector<TOpened> lOpened;
  THashType lType = ht_unknown;
  for (const Ref<TDuplicateQueryHashWorkItem>& lItem : std::as_const(fItems)) {
    if (lOpened.size() == TContinuedDigest::cSideBySideFiles)
      break;
    const THashType lItemType = lItem->LocalFileHashType();
    // One call digests one type: the first file opened successfully sets it, and items of another
    // type read alone.
    if (lItemType == ht_unknown || (lType != ht_unknown && lItemType != lType))
      continue;
    try {
      const Ref<IHandle> lHandle = TFileHandle::Construct(lItem->Parameters().HierarchicalObject->GetFullPath());
      if (!lHandle->IsValid())
        continue;
      struct stat lStatus;
      if (::fstat(lHandle->GetHandle(), &lStatus) != 0 || !S_ISREG(lStatus.st_mode))
        continue;
      TOpened lFile{lItem, lHandle, std::make_shared<TDuplicatePartialDigest>(), {}};
      lFile.Digest->Digest = std::make_unique<TContinuedDigest>(lItemType);
      // The identity is taken before the read, so a change made during it shows as a mismatch when
      // the state is taken up again.
      lFile.Digest->File = TDuplicatePartialDigest::TFileIdentity::Of(lStatus);
      lOpened.push_back(std::move(lFile));
      lType = lItemType;
    } catch (const Exception&) {
      // Left to the item, which reports it.
    }
  }
  if (lOpened.size() < 2)
    return; // nothing to share: the item reads its file alone
  const size_t lLength = lType == ht_md5 ? 16 : 32;
  std::vector<int> lDescriptors;
  std::vector<TContinuedDigest*> lDigests;
  std::vector<std::span<uint8_t>> lHashes;
  std::vector<uint32_t> lErrors(lOpened.size(), 0);
  for (TOpened& lFile : lOpened) {
    lDescriptors.push_back(lFile.Handle->GetHandle());
    lDigests.push_back(lFile.Digest->Digest.get());
    lHashes.emplace_back(lFile.Hash.data(), lLength);
  }
  try {
    // The first item's ReadLength serves for all, so the items of a batch must share it.
    TContinuedDigest::ReadSideBySide(lDescriptors, lDigests, lOpened.front().Item->Parameters().ReadLength, lHashes,
                                     lErrors, CancellationIndicator());
  } catch (const Exception&) {
    return; // cancelled: each item sees it for itself
  }
  // Only files read without error are handed over. The others are read again by their items, which
  // report what fails.
  for (size_t i = 0; i < lOpened.size(); ++i)
    if (lErrors[i] == 0)
      lOpened[i].Item->SetDigestRead(std::move(lOpened[i].Digest),
                                     std::span<const uint8_t>(lOpened[i].Hash.data(), lLength));
}

Ref<IEnumerable<Ref<IHierarchicalObject>>> TDuplicateQueryBatchWorkItem::GetErrors()
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors =
      TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  for (const Ref<TDuplicateQueryHashWorkItem>& lItem : std::as_const(fItems))
    if (!lItem->Parameters().HierarchicalObject->GetFormattedString(Own(vt_Error)).isEmpty())
      lErrors->Add(lItem->Parameters().HierarchicalObject);
  return lErrors;
}

Ref<TDuplicateQueryHashWorkItem> CreateDuplicateQueryWorkItem(const TDuplicatesWorkItemParameters& pParameters)
{
  // The match is exact: the MD5 column alone selects the checksum variant, while MD5 together with
  // a second column goes to the metadata variant, which uses the column's text.
  if (pParameters.MetaData == TMetaDataArray{Own(vt_MD5)})
    return Make<TDuplicateQueryMD5WorkItem>(pParameters);
  if (pParameters.MetaData == TMetaDataArray{Own(vt_SHA256)})
    return Make<TDuplicateQuerySHA256WorkItem>(pParameters);
  return Make<TDuplicateQueryMetaDataWorkItem>(pParameters);
}

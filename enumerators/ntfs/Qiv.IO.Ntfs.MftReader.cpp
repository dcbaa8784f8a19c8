/*
 * Reads the master file table of an NTFS volume record by record and answers questions about the
 * volume's layout. A path is first resolved to a source (a registered device, an image, a file, a
 * block device or what is mounted there), which is opened when first needed and kept in a
 * process-wide cache. The first Next opens the volume; from then on the table's extents are cut
 * into pieces that a ring of slots reads ahead, each slot with its own thread and buffer. Records
 * leave the ring in table order and are decoded into the current item, and a slot is refilled once
 * the enumeration has passed its end.
 */
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftReader.h"

#include "core/containers/Qiv.Generics.Cache.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/ThreadPool.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the map of TestSources; the map is to be touched only while this is held.
std::mutex gTestSourcesLock;
// Keys are drive paths without their trailing delimiter, so "/mnt/a" and "/mnt/a/" find the same
// image.
QHash<QString, QString>& TestSources()
{
  static QHash<QString, QString> sSources;
  return sSources;
}

std::mutex gReadFunctionLock;
TReadFileMftEnumerator::TReadFunction& TestReadFunction()
{
  static TReadFileMftEnumerator::TReadFunction sRead;
  return sRead;
}

// Repeats pread until pLength bytes are there, because one call may deliver fewer. Answers the
// byte count, which is short only when the source ends, or the negated errno; FailRead tells the
// two apart by the sign.
ssize_t SystemRead(int pHandle, void* pBuffer, size_t pLength, off_t pOffset)
{
  size_t lDone = 0;
  while (lDone < pLength) {
    const ssize_t lRead =
        ::pread(pHandle, static_cast<uint8_t*>(pBuffer) + lDone, pLength - lDone, off_t(pOffset + off_t(lDone)));
    if (lRead < 0) {
      // A signal interrupted the call before it read anything; the same range is asked for again.
      if (errno == EINTR)
        continue;
      // An error discards the bytes already read in this call: the caller gets either a count or
      // an error, never both.
      return -errno;
    }
    if (lRead == 0)
      break;
    lDone += size_t(lRead);
  }
  return ssize_t(lDone);
}

using TMftVolumeCache = TConcurrentCache<QString, Ref<IMftVolumeInformation>>;

TMftVolumeCache& VolumeCache()
{
  // Made on first use; lives until the program ends.
  static Ref<TMftVolumeCache> sCache = Make<TMftVolumeCache>(nullptr, 8, TMftVolumeCache::cNeverExpires);
  return *sCache;
}

} // namespace

// --- TMftVolumeInformation --------------------------------------------------------------

TMftVolumeInformation::TMftVolumeInformation(const QString& pDrive)
    : fDrive(pDrive)
{
  if (pDrive.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("The parameter pDrive of TVolumeInformation.Create must not be empty."));
}

void TMftVolumeInformation::SetImageFolder(const QString& pDrive, const QString& pImage)
{
  std::lock_guard lGuard(gTestSourcesLock);
  // An empty image name takes the entry back, so that the drive resolves by the file system again.
  if (pImage.isEmpty())
    TestSources().remove(WithoutTrailingDelimiter(pDrive));
  else
    TestSources().insert(WithoutTrailingDelimiter(pDrive), pImage);
}

bool TMftVolumeInformation::IsImageFolder(const QString& pDrive)
{
  std::lock_guard lGuard(gTestSourcesLock);
  return TestSources().contains(WithoutTrailingDelimiter(pDrive));
}

// Tries the sources in a fixed order: registered device, image, then the path itself. A regular
// file or block device is its own source; any other existing path gives the source of the mount it
// lies on. An empty result means that nothing was found.
QString TMftVolumeInformation::ResolveVolumeSource(const QString& pDrive)
{
  const QString lDrive = WithoutTrailingDelimiter(pDrive);
  // The name itself is answered, not the opener; GetVolume looks the opener up again under this
  // name.
  if (TNtfsDeviceSources::Find(lDrive))
    return lDrive;
  {
    std::lock_guard lGuard(gTestSourcesLock);
    const auto lFound = TestSources().constFind(lDrive);
    if (lFound != TestSources().constEnd())
      return *lFound;
  }
  // stat takes a C string and would stop at the NUL, so it would examine a different, shorter
  // path.
  if (FileNameHasNul(lDrive))
    return {};
  struct stat lStat
  {
  };
  if (::stat(EncodeFileName(lDrive).constData(), &lStat) != 0)
    return {};
  if (S_ISREG(lStat.st_mode) || S_ISBLK(lStat.st_mode))
    return lDrive;
  const std::optional<TMountEntry> lMount = FindMountOfPath(lDrive);
  return lMount ? lMount->Source : QString();
}

// Opens the volume on the first call and shares it afterwards. The lock is held while opening, so
// callers arriving at the same time wait and get the same volume. Failures are raised; TryVolume
// is the variant that answers null.
std::shared_ptr<TNtfsVolume> TMftVolumeInformation::GetVolume()
{
  std::lock_guard lGuard(fLock);
  if (!fVolume) {
    const QString lSource = ResolveVolumeSource(fDrive);
    if (lSource.isEmpty())
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, fDrive);
    try {
      if (const TNtfsDeviceOpener lOpener = TNtfsDeviceSources::Find(lSource))
        fVolume = std::make_shared<TNtfsVolume>(lSource, lOpener(lSource));
      else
        fVolume = std::make_shared<TNtfsVolume>(lSource);
    } catch (...) {
      // Remembered for TryVolume, which then stops trying. GetVolume itself does not look at it
      // and opens anew on its next call. A path without a source does not set it, so TryVolume
      // resolves such a path again each time.
      fOpenFailed = true;
      throw;
    }
  }
  return fVolume;
}

std::shared_ptr<TNtfsVolume> TMftVolumeInformation::TryVolume()
{
  {
    // The block ends before GetVolume is called, because GetVolume takes the same lock.
    std::lock_guard lGuard(fLock);
    // After a failed open fVolume is still null, so this answers null without touching the device
    // again.
    if (fVolume || fOpenFailed)
      return fVolume;
  }
  try {
    return GetVolume();
  } catch (const Exception&) {
    return nullptr;
  }
}

int64_t TMftVolumeInformation::GetMftValidDataLength()
{
  const auto lVolume = TryVolume();
  // Without a volume the length is 0; the size getters below answer common NTFS sizes instead, so
  // that callers never divide by zero.
  return lVolume ? lVolume->GetMftValidDataLength() : 0;
}

uint32_t TMftVolumeInformation::GetBytesPerFileRecordSegment()
{
  const auto lVolume = TryVolume();
  return lVolume ? lVolume->GetBytesPerFileRecordSegment() : 1024;
}

uint32_t TMftVolumeInformation::GetBytesPerCluster()
{
  const auto lVolume = TryVolume();
  return lVolume ? lVolume->GetBytesPerCluster() : 4096;
}

uint32_t TMftVolumeInformation::GetBytesPerSector()
{
  const auto lVolume = TryVolume();
  return lVolume ? lVolume->GetBytesPerSector() : 512;
}

int64_t TMftVolumeInformation::GetLastMftRecordNumber()
{
  const auto lVolume = TryVolume();
  return lVolume ? lVolume->GetMftRecordCount() : 0;
}

int64_t TMftVolumeInformation::GetLastMftRecordNumberInUse()
{
  const auto lVolume = TryVolume();
  // Record 0 is a valid number, so -1 stands for "unknown"; "last + 1" then gives a count of 0.
  return lVolume ? lVolume->GetLastMftRecordNumberInUse() : -1;
}

TDataRuns TMftVolumeInformation::GetMftDataRuns()
{
  // Raises the open error instead of answering a default: an empty run list could not be told from
  // a real one.
  return GetVolume()->GetMftDataRuns();
}

bool TMftVolumeInformation::GetMftItemData(int64_t pRecordNumber, TMftItemData& pItemData)
{
  // Cleared first, so that the early false answers below leave no values of an earlier item
  // behind.
  pItemData.Reset();
  const auto lVolume = TryVolume();
  if (!lVolume)
    return false;
  TMultiMftItemData lItem;
  try {
    std::lock_guard lGuard(fLock); // the volume's record buffer is one
    if (lVolume->ReadItem(pRecordNumber, false, lItem) != TFileRecordState::InUse)
      return false;
  } catch (const Exception&) {
    return false;
  }
  // Only a base record answers for its number.
  if (lItem.MftCommonHardlinkData.MftRecordNumber != pRecordNumber || lItem.NumberOfHardlinks == 0)
    return false;
  // A file may carry a separate DOS 8.3 name; the entry is taken from the first name that is not
  // one.
  return lItem.GetItemEntry(lItem.GetFirstNonDOSNamePosition(), pItemData);
}

QString TMftVolumeInformation::GetVolumeSource()
{
  return ResolveVolumeSource(fDrive);
}

// --- TMftVolumeInformationCache ---------------------------------------------------------

Ref<IMftVolumeInformation> TMftVolumeInformationCache::GetMftVolumeInformation(const QString& pDrive)
{
  Ref<IMftVolumeInformation> lInformation;
  // pDrive is used as the key just as it was passed. Open passes its mountpoint, which ends in
  // "/", to both the removal and the lookup, so the two meet the same entry.
  if (VolumeCache().TryGetValue(pDrive, lInformation))
    return lInformation;
  lInformation = Make<TMftVolumeInformation>(pDrive);
  VolumeCache().Add(pDrive, lInformation, 0);
  return lInformation;
}

void TMftVolumeInformationCache::RemoveMftVolumeInformation(const QString& pDrive)
{
  VolumeCache().Remove(pDrive);
}

// --- TOverlappedBufferListItem ----------------------------------------------------------

TOverlappedBufferListItem::TOverlappedBufferListItem()
    : fBuffer(new uint8_t[cBufferSize])
{
  // Started in the body, when every member is initialised, since Run uses the lock and the
  // condition at once.
  fThread = std::thread([this] { Run(); });
}

TOverlappedBufferListItem::~TOverlappedBufferListItem()
{
  {
    std::lock_guard lGuard(fLock);
    fStop = true;
  }
  fChanged.notify_all();
  // A read in flight ends by itself (a pread cannot be taken back); the thread leaves after it.
  fThread.join();
}

// Serves one request at a time until fStop. Stopping is checked before the request, so a read that
// was asked for but not yet begun is dropped.
void TOverlappedBufferListItem::Run()
{
  std::unique_lock lGuard(fLock);
  for (;;) {
    fChanged.wait(lGuard, [this] { return fRequested || fStop; });
    if (fStop)
      return;
    fRequested = false;
    // The parameters are copied under the lock, since the read itself runs without it; IsComplete
    // can then answer while the device is busy.
    const int lHandle = fHandle;
    const size_t lLength = fLength;
    const off_t lOffset = off_t(fDeviceOffset);
    TReadFunction lRead = fRead;
    lGuard.unlock();
    const ssize_t lResult =
        lRead ? lRead(lHandle, fBuffer.get(), lLength, lOffset) : SystemRead(lHandle, fBuffer.get(), lLength, lOffset);
    lGuard.lock();
    fResult = lResult;
    fDone = true;
    // Requests and completions share one condition variable, so all waiters are woken and each
    // checks its own predicate.
    fChanged.notify_all();
  }
}

// pStartOffset counts bytes within the table, not on the device. Call it only for a slot without a
// read in flight, and before ReadFileRecords, which sets the valid length that is cleared here.
void TOverlappedBufferListItem::PrepareRead(int64_t pStartOffset)
{
  fInUse = false;
  fStartOffset = pStartOffset;
  fValidDataLength = 0;
}

void TOverlappedBufferListItem::ReadFileRecords(int pHandle, uint64_t pDeviceOffset, size_t pLength,
                                                const TReadFunction& pRead)
{
  {
    std::lock_guard lGuard(fLock);
    fHandle = pHandle;
    fDeviceOffset = pDeviceOffset;
    fLength = std::min(pLength, cBufferSize);
    // The length expected, not the length read; TakeNextRecord compares the result with it to find
    // short reads.
    fValidDataLength = int64_t(fLength);
    fRead = pRead;
    fResult = 0;
    // Cleared together with setting the request, so that WaitForCompletion cannot answer with the
    // previous read's result.
    fDone = false;
    fRequested = true;
  }
  fChanged.notify_all();
}

// Blocks until the last requested read has ended, and answers at once when it already has. The
// result is a byte count or a negative error.
ssize_t TOverlappedBufferListItem::WaitForCompletion()
{
  std::unique_lock lGuard(fLock);
  fChanged.wait(lGuard, [this] { return fDone; });
  return fResult;
}

bool TOverlappedBufferListItem::IsComplete()
{
  std::lock_guard lGuard(fLock);
  return fDone;
}

TOverlappedBufferList::TOverlappedBufferList(int pSize)
    : TCircularList<Ref<TOverlappedBufferListItem>>(pSize)
{
  for (int i = 0; i < pSize; ++i) {
    Add(Make<TOverlappedBufferListItem>());
    MoveNext();
  }
}

// --- TReadFileMftEnumerator -------------------------------------------------------------

void TReadFileMftEnumerator::SetReadFunction(TReadFunction pRead)
{
  // Reaches enumerators constructed afterwards; existing ones keep the copy they took in their
  // constructor.
  std::lock_guard lGuard(gReadFunctionLock);
  TestReadFunction() = std::move(pRead);
}

// Does not touch the volume yet: errors of opening it come out of the first Next.
TReadFileMftEnumerator::TReadFileMftEnumerator(const QString& pMountpoint,
                                               const Ref<ICancellationIndicator>& pCancellationToken)
    : fMountpoint(pMountpoint.endsWith(u'/') ? pMountpoint : pMountpoint + u'/')
    , fCancellationToken(pCancellationToken)
{
  std::lock_guard lGuard(gReadFunctionLock);
  fRead = TestReadFunction();
}

// Done here rather than left to the members' own destruction, so that no read is still using the
// volume's handle when the volume is released.
TReadFileMftEnumerator::~TReadFileMftEnumerator()
{
  // The ring's slots wait for their reads in flight and stop their threads.
  fPendingOverlappedList.reset();
}

void TReadFileMftEnumerator::Open()
{
  fOpened = true;
  fCurrentMftItemData.Reset();
  fCurrentMftItemData.MftUniqueHardlinkData.reserve(32);
  // A fresh look at the volume's current layout.
  TMftVolumeInformationCache::RemoveMftVolumeInformation(fMountpoint);
  fVolumeInformation = TMftVolumeInformationCache::GetMftVolumeInformation(fMountpoint);
  fVolume = fVolumeInformation->GetVolume();
  // A volume on a device has its reads sent there, in place of any function taken in the
  // constructor. The lambda shares ownership of the device, so it outlives the reads in flight.
  if (const std::shared_ptr<INtfsDevice> lDevice = fVolume->GetDevice())
    fRead = [lDevice](int, void* pBuffer, size_t pLength, off_t pOffset) {
      // A device answers short only at its end; the ring treats that as a short read.
      size_t lDone = 0;
      while (lDone < pLength) {
        const ssize_t lRead =
            lDevice->ReadAt(static_cast<uint8_t*>(pBuffer) + lDone, pLength - lDone, uint64_t(pOffset) + lDone);
        if (lRead < 0)
          return lRead;
        if (lRead == 0)
          break;
        lDone += size_t(lRead);
      }
      return ssize_t(lDone);
    };
  fRecordSize = fVolume->GetBytesPerFileRecordSegment();
  fClusterSize = fVolume->GetBytesPerCluster();
  fRuns = fVolume->GetMftDataRuns().GetRuns();
  const int64_t lLastInUse = fVolume->GetLastMftRecordNumberInUse();
  // Reading stops after the last record in use, not at the end of the table. With last record 999
  // and 1024-byte records that is 1000 * 1024 = 1,024,000 bytes, or the valid data length if
  // smaller. With -1 it is 0 and Next ends at once.
  fEndOffset = std::min((lLastInUse + 1) * int64_t(fRecordSize), fVolume->GetMftValidDataLength());
  fCurrentMftRecordNumber = -1;
  // Index -1 with length 0 counts as a used-up run, so the first pass of IssueReads steps to run
  // 0.
  fCurrentMftDataRunIndex = -1;
  fCurrentMftDataRunLength = 0;
  fCurrentMftDataRunBytesRead = 0;
  fTotalMftBytesRead = 0;
  fTotalMftBytesProcessed = 0;
  // Two to four slots by processor count, but no more than the table fills: for 2.5 buffers of
  // data on eight processors, min(4, 2 + 1) = 3.
  const int lSlots = int(std::min<int64_t>(std::clamp(TCustomThreadPool::ProcessorCount(), 2, 4),
                                           fEndOffset / int64_t(TOverlappedBufferListItem::cBufferSize) + 1));
  fPendingOverlappedList = std::make_unique<TOverlappedBufferList>(lSlots);
}

// Starts reads in every free slot until the ring is full or the whole range is requested, then
// leaves the ring at the oldest read in flight, which TakeNextRecord needs next.
void TReadFileMftEnumerator::IssueReads()
{
  TOverlappedBufferList& lRing = *fPendingOverlappedList;
  while (fTotalMftBytesRead < fEndOffset) {
    const Ref<TOverlappedBufferListItem>& lItem = lRing.Current();
    // The ring has come round to a slot whose records are not used up yet; overwriting it would
    // lose them.
    if (lItem->GetInUse())
      break;
    if (fCurrentMftDataRunBytesRead >= fCurrentMftDataRunLength) {
      // The volume checked that its extents hold the valid data length.
      if (fCurrentMftDataRunIndex + 1 >= int(fRuns.size()))
        throw ENtfsVolumeError(QStringLiteral("%1: the master file table's extents end before byte %2")
                                   .arg(fVolume->GetPath())
                                   .arg(fTotalMftBytesRead),
                               ERROR_FILE_CORRUPT);
      ++fCurrentMftDataRunIndex;
      // The last run is cut to what is still needed: with 100 clusters of 4096 bytes (409,600) and
      // 300,000 bytes left, it counts as 300,000.
      fCurrentMftDataRunLength =
          std::min(fRuns[fCurrentMftDataRunIndex].Length * int64_t(fClusterSize), fEndOffset - fTotalMftBytesRead);
      fCurrentMftDataRunBytesRead = 0;
      continue;
    }
    const TDataRuns::TRun& lRun = fRuns[fCurrentMftDataRunIndex];
    // A sparse run has no clusters on the device, so there is no offset to read from.
    if (lRun.LCN == TDataRuns::cSparseRun)
      throw ENtfsVolumeError(QStringLiteral("%1: the master file table has a hole at byte %2")
                                 .arg(fVolume->GetPath())
                                 .arg(fTotalMftBytesRead),
                             ERROR_FILE_CORRUPT);
    // A piece never crosses a run's end, since the next run may lie elsewhere on the device. A run
    // of 2.5 buffers becomes two full pieces and a half one.
    const int64_t lPiece = std::min<int64_t>(fCurrentMftDataRunLength - fCurrentMftDataRunBytesRead,
                                             int64_t(TOverlappedBufferListItem::cBufferSize));
    lItem->PrepareRead(fTotalMftBytesRead);
    lItem->ReadFileRecords(fVolume->GetHandle(),
                           uint64_t(lRun.LCN) * fClusterSize + uint64_t(fCurrentMftDataRunBytesRead), size_t(lPiece),
                           fRead);
    // Set after PrepareRead, which clears the mark. It stays set after the read completes, until
    // the records have been consumed.
    lItem->SetInUse(true);
    lRing.MoveNext();
    fCurrentMftDataRunBytesRead += lPiece;
    fTotalMftBytesRead += lPiece;
  }
  // Reads go out and come back in ring order: the oldest in flight follows the free slots.
  for (int i = 0; i < lRing.Capacity() && !lRing.Current()->GetInUse(); ++i)
    lRing.MoveNext();
}

void TReadFileMftEnumerator::FailRead(const TOverlappedBufferListItem& pItem, ssize_t pResult) const
{
  const QString lWhere = QStringLiteral("%1: reading the master file table at byte %2 of the device")
                             .arg(fVolume->GetPath())
                             .arg(pItem.GetDeviceOffset());
  if (pResult < 0) {
    const uint32_t lCode = WindowsErrorFromErrno(int(-pResult), TErrnoContext::File);
    throw ENtfsVolumeError(QStringLiteral("%1 failed: %2").arg(lWhere, SysErrorMessage(lCode)), lCode);
  }
  throw ENtfsVolumeError(
      QStringLiteral("%1 came back short (%2 of %3 bytes)").arg(lWhere).arg(pResult).arg(pItem.GetValidDataLength()),
      ERROR_HANDLE_EOF);
}

// Answers the record at fTotalMftBytesProcessed without advancing it; ProcessRecord does that. The
// span points into the slot's buffer or into fJoined, so it is valid only until the next call. The
// caller makes sure that the offset is below fEndOffset.
std::span<uint8_t> TReadFileMftEnumerator::TakeNextRecord()
{
  TOverlappedBufferList& lRing = *fPendingOverlappedList;
  const int64_t lOffset = fTotalMftBytesProcessed;
  for (;;) {
    // Once per slot: the further records of a ready slot are handed out without waiting or issuing
    // reads.
    if (!fCurrentSlotReady) {
      IssueReads();
      const Ref<TOverlappedBufferListItem> lItem = lRing.Current();
      if (!lItem->GetInUse())
        throw ENtfsVolumeError(
            QStringLiteral("%1: no read of the master file table covers byte %2").arg(fVolume->GetPath()).arg(lOffset),
            ERROR_FILE_CORRUPT);
      const ssize_t lResult = lItem->WaitForCompletion();
      // Pieces are cut to the table's extents and end offset, so anything but the full length is
      // an error here, not an ordinary end.
      if (lResult != lItem->GetValidDataLength())
        FailRead(*lItem, lResult);
      fCurrentSlotReady = true;
    }
    const Ref<TOverlappedBufferListItem>& lItem = lRing.Current();
    const int64_t lStart = lItem->GetStartOffset();
    const int64_t lEnd = lStart + lItem->GetValidDataLength();
    if (lOffset >= lEnd) {
      // Used up: the slot takes the next piece (or is given back at the end).
      lItem->SetInUse(false);
      // While pieces remain, the ring stays on this slot so that IssueReads refills it and moves
      // on to the next oldest. With nothing left to request it must be stepped over here.
      fCurrentSlotReady = false;
      if (fTotalMftBytesRead >= fEndOffset)
        lRing.MoveNext();
      continue;
    }
    fCurrentMftRecordNumber = lOffset / fRecordSize;
    // With 1024-byte records and a piece holding bytes 0 to 1535, record 0 comes from the buffer
    // and record 1 (1024 to 2047) is joined. Record 2, at 2048, is past this piece and lies 512
    // bytes into the next.
    if (lOffset >= lStart && lOffset + fRecordSize <= lEnd)
      return {lItem->GetFileRecordBuffer() + (lOffset - lStart), fRecordSize};
    // The record straddles two extents or two pieces: the volume joins its parts.
    ++fJoinedRecords;
    // When the volume cannot supply the record, zeros replace whatever an earlier join left in the
    // buffer.
    if (!fVolume->ReadFileRecord(fCurrentMftRecordNumber, fJoined))
      fJoined.assign(fRecordSize, 0);
    return fJoined;
  }
}

// Decodes the next record into fCurrentMftItemData. False means that this record has nothing to
// report, not that the table has ended; Next goes on to the following one.
bool TReadFileMftEnumerator::ProcessRecord()
{
  fCurrentMftItemData.Reset();
  fIsExtension = false;
  const std::span<uint8_t> lRecord = TakeNextRecord();
  // Advanced before any check, so that free and damaged records are passed too and Next cannot
  // stay on one of them.
  fTotalMftBytesProcessed += fRecordSize;
  if (!TFileRecord::IsExistingFileRecord(lRecord))
    return false;
  fBaseRecordNumber = TFileRecord::GetBaseRecordNumber(lRecord);
  // Must be set before decoding, because GetCurrentMftRecordNumber depends on it: if record 40
  // extends record 30, its names are decoded under number 30.
  fIsExtension = fBaseRecordNumber != 0;
  TFileRecordState lState = DecodeFileRecord(lRecord, GetCurrentMftRecordNumber(), true, fCurrentMftItemData, nullptr);
  if (lState == TFileRecordState::Damaged) {
    ++fDamagedRecords;
    return false;
  }
  if (lState != TFileRecordState::InUse)
    return false;
  // An extension record (its first attribute is not standard information) is merged into
  // its base record.
  if (fIsExtension || !TFileRecord::HasStandardAttribute(lRecord))
    fCurrentMftItemData.MftEntryAttributes.Include(cNtfsAttributeList);
  // A record without names is still reported when it has attributes, as an extension record may
  // hold other parts of its file.
  return fCurrentMftItemData.NumberOfHardlinks > 0 || !fCurrentMftItemData.MftEntryAttributes.IsEmpty();
}

int64_t TReadFileMftEnumerator::GetCurrentMftRecordNumber() const noexcept
{
  return fIsExtension ? fBaseRecordNumber : fCurrentMftRecordNumber;
}

// Opens the volume on the first call, then skips to the next record worth reporting. False means
// the end or a cancellation, which the caller can tell apart by asking its token. The token is
// checked after skipped records, so long stretches of free ones can be interrupted; a found record
// is delivered without the check.
bool TReadFileMftEnumerator::Next()
{
  if (!fOpened)
    Open();
  while (fTotalMftBytesProcessed < fEndOffset) {
    if (ProcessRecord())
      return true;
    if (fCancellationToken && fCancellationToken->IsCancellationRequested())
      return false;
  }
  return false;
}

// Reading the master file table of an NTFS volume record by record.
//
// - TMftVolumeInformation: the layout of the volume behind a mount point (or an image
//   file): record, cluster and sector size, the table's valid data length, its last record
//   in use ($MFT:$BITMAP) and its extents, and single records on request.
//   TMftVolumeInformationCache keeps one instance per drive path for the whole process.
// - TReadFileMftEnumerator: walks the table from its first record to its last record in
//   use, reading the table's extents straight from the device in pieces of 256 KiB with 2
//   to 4 reads in flight (one reading thread per slot of the ring), and decodes every
//   record in place in the read buffers.
//
// The volume behind a drive path: the path itself when it is an image file or a block
// device, otherwise the source of the mount that holds it; a test may name the image for a
// folder (SetImageFolder), so that a scan reads an image that is not mounted.
//
// Every completed read is checked: a failed or short read is never decoded; it ends Next
// with ENtfsVolumeError naming the volume and the byte offset.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Ring.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.Volume.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

class IMftVolumeInformation : public virtual IInterface
{
public:
  // Bytes of the master file table that hold records.
  virtual int64_t GetMftValidDataLength() = 0;
  virtual uint32_t GetBytesPerFileRecordSegment() = 0;
  virtual uint32_t GetBytesPerCluster() = 0;
  virtual uint32_t GetBytesPerSector() = 0;
  // Valid data length div record size.
  virtual int64_t GetLastMftRecordNumber() = 0;
  // The last record in use; -1 when the volume cannot be read.
  virtual int64_t GetLastMftRecordNumberInUse() = 0;
  virtual TDataRuns GetMftDataRuns() = 0;
  // The item of one record (its first name that is not a short name only); false and an
  // empty item for a record not in use, damaged, or outside the table.
  virtual bool GetMftItemData(int64_t pRecordNumber, TMftItemData& pItemData) = 0;
  // The device or image the volume is read from (empty when none could be found).
  virtual QString GetVolumeSource() = 0;
  // The opened volume; raises EOSError or ENtfsVolumeError when it cannot be opened.
  virtual std::shared_ptr<TNtfsVolume> GetVolume() = 0;
};

class TMftVolumeInformation : public TInterfacedObject, public virtual IMftVolumeInformation
{
public:
  // Raises EInvalidArgumentValue for an empty drive path.
  explicit TMftVolumeInformation(const QString& pDrive);

  int64_t GetMftValidDataLength() override;
  uint32_t GetBytesPerFileRecordSegment() override;
  uint32_t GetBytesPerCluster() override;
  uint32_t GetBytesPerSector() override;
  int64_t GetLastMftRecordNumber() override;
  int64_t GetLastMftRecordNumberInUse() override;
  TDataRuns GetMftDataRuns() override;
  bool GetMftItemData(int64_t pRecordNumber, TMftItemData& pItemData) override;
  QString GetVolumeSource() override;
  std::shared_ptr<TNtfsVolume> GetVolume() override;

  // The device or image behind a drive path (see the unit's comment); empty when none.
  static QString ResolveVolumeSource(const QString& pDrive);
  // Whether a test named an image for the folder pDrive (SetImageFolder).
  static bool IsImageFolder(const QString& pDrive);

private:
  // The tests reach SetImageFolder through it.
  friend class TMftReaderTestSeam;
  // The folder pDrive (compared exactly, a trailing "/" ignored) stands for the image
  // pImage; an empty pImage removes the entry.
  static void SetImageFolder(const QString& pDrive, const QString& pImage);

  // The volume opened on first use, or nil when it cannot be opened (the error kept).
  std::shared_ptr<TNtfsVolume> TryVolume();

  const QString fDrive;
  std::mutex fLock; // guards the lazily opened volume and single-record reads
  std::shared_ptr<TNtfsVolume> fVolume;
  bool fOpenFailed = false;
};

class TMftVolumeInformationCache
{
public:
  // The process-wide instance for the drive path (exact), made on first request.
  static Ref<IMftVolumeInformation> GetMftVolumeInformation(const QString& pDrive);
  static void RemoveMftVolumeInformation(const QString& pDrive);
};

// One slot of the read ring: a 256 KiB buffer and the thread that fills it.
class TOverlappedBufferListItem : public TInterfacedObject
{
public:
  static constexpr size_t cBufferSize = 0x40000;
  // The system's pread, or a stand-in from a test.
  using TReadFunction = std::function<ssize_t(int pHandle, void* pBuffer, size_t pLength, off_t pOffset)>;

  TOverlappedBufferListItem();
  ~TOverlappedBufferListItem() override;

  // Clears the in-use mark, sets the piece's first byte of the table and a valid length 0.
  void PrepareRead(int64_t pStartOffset);
  // Starts reading pLength bytes at pDeviceOffset of pHandle into the buffer.
  void ReadFileRecords(int pHandle, uint64_t pDeviceOffset, size_t pLength, const TReadFunction& pRead);
  // Waits for the read; answers the bytes read, or -errno for a failed read.
  ssize_t WaitForCompletion();
  bool IsComplete();

  void SetInUse(bool pValue) noexcept { fInUse = pValue; }
  bool GetInUse() const noexcept { return fInUse; }
  // The piece's first byte in the table (its virtual offset).
  int64_t GetStartOffset() const noexcept { return fStartOffset; }
  int64_t GetValidDataLength() const noexcept { return fValidDataLength; }
  uint64_t GetDeviceOffset() const noexcept { return fDeviceOffset; }
  uint8_t* GetFileRecordBuffer() noexcept { return fBuffer.get(); }

private:
  void Run();

  std::unique_ptr<uint8_t[]> fBuffer;
  int64_t fStartOffset = 0;
  int64_t fValidDataLength = 0;
  uint64_t fDeviceOffset = 0;
  bool fInUse = false;

  std::mutex fLock;
  std::condition_variable fChanged;
  bool fRequested = false; // a read waits for the thread
  bool fDone = true;       // the last read completed
  bool fStop = false;
  ssize_t fResult = 0;
  int fHandle = -1;
  size_t fLength = 0;
  TReadFunction fRead;
  std::thread fThread;
};

class TOverlappedBufferList : public TCircularList<Ref<TOverlappedBufferListItem>>
{
public:
  explicit TOverlappedBufferList(int pSize);
};

class TReadFileMftEnumerator
{
public:
  using TReadFunction = TOverlappedBufferListItem::TReadFunction;

  // Nothing is opened before the first Next. pToken may be nil.
  TReadFileMftEnumerator(const QString& pMountpoint, const Ref<ICancellationIndicator>& pCancellationToken);
  ~TReadFileMftEnumerator();
  TReadFileMftEnumerator(const TReadFileMftEnumerator&) = delete;
  TReadFileMftEnumerator& operator=(const TReadFileMftEnumerator&) = delete;

  // Advances to the next record that decodes to something; false at the end or when
  // cancelled. Raises EOSError / ENtfsVolumeError when the volume cannot be opened or a
  // read fails or comes back short.
  bool Next();
  // The current record's number; for an extension record its base record's number.
  int64_t GetCurrentMftRecordNumber() const noexcept;
  int32_t GetNumberOfHardlinks() const noexcept { return fCurrentMftItemData.NumberOfHardlinks; }
  const TMultiMftItemData& GetMultiItemEntry() const noexcept { return fCurrentMftItemData; }
  bool GetItemEntry(int32_t pPosition, TMftItemData& pItemData) const
  {
    return fCurrentMftItemData.GetItemEntry(pPosition, pItemData);
  }
  const TMftEntryAttributes& GetMftEntryAttributes() const noexcept { return fCurrentMftItemData.MftEntryAttributes; }
  const QString& GetDrive() const noexcept { return fMountpoint; }
  // Records skipped because they are damaged (fix-up words, attribute or name lengths).
  uint64_t GetDamagedRecordCount() const noexcept { return fDamagedRecords; }
  // Bytes of records handed to the decoder so far.
  int64_t GetTotalMftBytesProcessed() const noexcept { return fTotalMftBytesProcessed; }
  // Records joined from two extents (they straddle an extent border or a piece).
  uint64_t GetJoinedRecordCount() const noexcept { return fJoinedRecords; }

private:
  // The tests reach SetReadFunction through it.
  friend class TMftReaderTestSeam;
  // The function that reads the device instead of pread, for the readers made from now on
  // (nil: pread again).
  static void SetReadFunction(TReadFunction pRead);

  void Open();
  void IssueReads();
  // The next record's bytes: in place in a buffer, or joined into fJoined.
  std::span<uint8_t> TakeNextRecord();
  bool ProcessRecord();
  [[noreturn]] void FailRead(const TOverlappedBufferListItem& pItem, ssize_t pResult) const;

  QString fMountpoint;
  Ref<ICancellationIndicator> fCancellationToken;
  Ref<IMftVolumeInformation> fVolumeInformation;
  std::shared_ptr<TNtfsVolume> fVolume;
  TReadFunction fRead;
  std::vector<TDataRuns::TRun> fRuns;
  std::unique_ptr<TOverlappedBufferList> fPendingOverlappedList;
  bool fOpened = false;
  uint32_t fRecordSize = 0;
  uint32_t fClusterSize = 0;
  int64_t fEndOffset = 0;
  int fCurrentMftDataRunIndex = -1;
  int64_t fCurrentMftDataRunLength = 0;
  int64_t fCurrentMftDataRunBytesRead = 0;
  int64_t fTotalMftBytesRead = 0;
  int64_t fTotalMftBytesProcessed = 0;
  int64_t fCurrentMftRecordNumber = -1;
  bool fCurrentSlotReady = false; // the ring's current slot holds a completed, checked read
  bool fIsExtension = false;
  int64_t fBaseRecordNumber = 0;
  TMultiMftItemData fCurrentMftItemData;
  std::vector<uint8_t> fJoined;
  uint64_t fDamagedRecords = 0;
  uint64_t fJoinedRecords = 0;
};

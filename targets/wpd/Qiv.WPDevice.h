// Portable devices (phones, cameras, media players attached over USB and spoken to with the
// Media Transfer Protocol): the program sees a device only through IQivWPDevice, and the
// content of an object only as a read-only IStream.
//
// - A device holds objects below its root object cWPDRootObjectID: the root's children are
//   the device's storages (internal storage, memory cards), below them folders and files.
//   Object identifiers are the device layer's own texts; nothing but the device reads them.
// - Names are the device's texts as they stand: a "/" or "\" in a name is part of the name,
//   never a path delimiter, and nothing makes a local path out of a name.
// - The real devices are those libmtp finds on the USB bus (Qiv.WPDevice.Mtp.cpp is the one
//   file that sees libmtp); tests put their own devices in place with SetWPDeviceSource.
// - A device opened for a scan can be cancelled (ICancellationToken, final): a listing or a
//   read that runs stops at its next step with EOSError 995, and every later one is refused
//   with it at once. A scan's root stops the device through a stop query instead, which
//   lets the next scan of the same root use the device again.
//
// Threads: a device is driven by one thread at a time (the scan of a device runs one
// thread); a stream's transfer runs on a thread of its own, and the device serialises its
// calls into the library.
#pragma once

#include "core/files/Qiv.Streams.h"
#include "core/threading/Qiv.Threading.h"
#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

// The identifier of a device's root object, whose children are the storages.
inline const QString cWPDRootObjectID = QStringLiteral("DEVICE");

// The codes of the device errors.
enum : uint32_t {
  WPD_ERROR_DEVICE_NOT_CONNECTED = 1167, // the device cannot be opened (ERROR_DEVICE_NOT_CONNECTED)
  WPD_ERROR_NO_CONTENT = 4306,           // the device's content cannot be reached
};

enum class TWPDObjectKind : uint8_t {
  Storage,    // a storage of the device (a child of the root object)
  Folder,     // a folder (association)
  File,       // any other object
  Functional, // a functional object of another kind (not shown)
};

// One object as the device describes it. A property the device does not give stays empty.
struct TWPDObject
{
  QString ObjectID;
  std::optional<QString> OriginalFileName; // the object's file name
  std::optional<QString> Name;             // its object name (fallback of the file name)
  TWPDObjectKind Kind = TWPDObjectKind::File;
  bool Hidden = false;
  bool System = false;
  std::optional<uint64_t> Size;
  TQivFileTime Created;  // 0 when the device has none
  TQivFileTime Modified; // 0 when the device has none
  // Storages only: capacity and free bytes (0 when unknown).
  uint64_t Capacity = 0;
  uint64_t FreeSpace = 0;
};

// Receives the bytes of an object in order; false stops the transfer.
using TWPDDataSink = std::function<bool(const char* pData, qint64 pCount)>;

class IQivWPDevice : public virtual ICancellationToken
{
public:
  // The device's identity on the bus ("usb:BUS,DEVICE" for a libmtp device).
  virtual QString GetIdentifier() = 0;
  // The display name (the device's friendly name, else its model).
  virtual QString GetName() = 0;
  // Stores the trimmed value.
  virtual void SetName(const QString& pValue) = 0;
  // The children of the object pParentID (cWPDRootObjectID: the storages), in the device's
  // order. EOSError 1167 when the device cannot be opened, 4306 when its content cannot be
  // reached, 3 (with pParentID) when the object cannot be listed, 170 while the device is
  // busy, 995 when cancelled.
  virtual QList<TWPDObject> GetChildren(const QString& pParentID) = 0;
  // Hands the content of the file object pObjectID to pSink. EOSError 1167 or 4306 as
  // above, 2 when the object cannot be read, 170 while the device is busy, 995 when
  // cancelled or when pSink stopped the transfer.
  virtual void ReadObject(const QString& pObjectID, const TWPDDataSink& pSink) = 0;
  // The object's content as a read-only stream of pSize bytes (the object's size as it was
  // listed): see TWPDStreamAdapter.
  virtual Ref<IStream> GetStream(const QString& pObjectID, uint64_t pSize) = 0;
  // While set, pStopped answering true stops listings and reads as Cancel does, for as long
  // as it answers so (a scan's root: a stopped scan, then the next scan on the same device).
  virtual void SetStopQuery(std::function<bool()> pStopped) = 0;
};

// What IQivWPDevice implementations share: the name and the cancellation, the busy retries
// and the stream.
class TBaseWPDevice : public TInterfacedObject, public virtual IQivWPDevice
{
public:
  TBaseWPDevice(const QString& pIdentifier, const QString& pName);

  QString GetIdentifier() override { return fIdentifier; }
  QString GetName() override;
  void SetName(const QString& pValue) override;
  void Cancel() override;
  // Cancelled, or stopped by the stop query.
  bool IsCancellationRequested() override;
  Ref<IStream> GetStream(const QString& pObjectID, uint64_t pSize) override;
  void SetStopQuery(std::function<bool()> pStopped) override;

  // EOSError 995 when cancelled.
  void CheckCancelled();

private:
  const QString fIdentifier;
  QString fName;
  std::atomic<bool> fCancelled{false};
  std::mutex fStopLock; // guards fStopped
  std::function<bool()> fStopped;
};

// The devices attached now (never fails: none when there are none or the bus cannot be
// read).
using TWPDeviceSource = std::function<QList<Ref<IQivWPDevice>>()>;
QList<Ref<IQivWPDevice>> GetAvailableWPDevices();
// Puts pSource in place of the USB bus (tests); an empty function puts the bus back.
void SetWPDeviceSource(TWPDeviceSource pSource);
// The devices libmtp finds on the USB bus. Each one is opened on its first listing.
QList<Ref<IQivWPDevice>> DetectMtpDevices();
// libmtp's version text.
QString MtpLibraryVersion();

// The name of the computer folder that display paths of devices may begin with.
QString WPDComputerFolderName();
// The attached device a display path belongs to ("Computer\Phone\Card", "Phone\Card", in
// any letter case), or nil: a path with a colon, one that begins with two backslashes and
// one whose device part is empty belong to none.
Ref<IQivWPDevice> CheckPathForWPDevice(const QString& pPath);

// Busy answers (EOSError 170) of pCall are retried up to pRetryCount + 1 times, waiting
// k × 10 ms before retry k; the last answer (value or error) is the result. A negative
// pRetryCount gives the first answer. The wait ends early when pCancel (the device) is
// cancelled or the thread is terminated, and the next call answers that.
template <class F>
auto RetryWhileBusy(int pRetryCount, F&& pCall, ICancellationIndicator* pCancel = nullptr) -> decltype(pCall());
// How long the device is given before busy retry pRetry: pRetry × 10 ms.
std::chrono::milliseconds BusyRetryDelay(int pRetry);
void WaitBeforeBusyRetry(int pRetry, ICancellationIndicator* pCancel);
bool IsBusyError(const std::exception& pError);

template <class F>
auto RetryWhileBusy(int pRetryCount, F&& pCall, ICancellationIndicator* pCancel) -> decltype(pCall())
{
  for (int k = 0;; ++k) {
    try {
      return pCall();
    } catch (const std::exception& lError) {
      if (!IsBusyError(lError) || pRetryCount < 0 || k > pRetryCount)
        throw;
    }
    WaitBeforeBusyRetry(k, pCancel);
  }
}

// The read-only stream of one object: the transfer runs on a thread of its own and hands
// its bytes over through a small buffer as Read takes them, so a large file is never held
// whole. Seeking forward skips bytes; seeking back before what was read starts the
// transfer again (a device reads objects from their start). Writes and SetSize raise
// EOSError 5. A failed transfer raises its error from Read; a cancelled device 995.
// Releasing the stream stops its transfer.
class TWPDStreamAdapter : public TInterfacedObject, public virtual IStream
{
public:
  static constexpr int cRetryCount = 100;
  static constexpr qint64 cBufferLimit = 1 << 20;

  TWPDStreamAdapter(Ref<IQivWPDevice> pDevice, const QString& pObjectID, uint64_t pSize);
  ~TWPDStreamAdapter() override;

  qint64 Read(char* pBuffer, qint64 pCount) override;
  qint64 Write(const char* pBuffer, qint64 pCount) override;
  qint64 Seek(qint64 pOffset, int pOrigin) override;
  qint64 Size() override { return qint64(fSize); }
  void SetSize(qint64 pSize) override;

private:
  struct TTransfer;
  void Start();
  void Stop();

  Ref<IQivWPDevice> fDevice;
  QString fObjectID;
  uint64_t fSize;
  qint64 fPosition = 0;
  std::shared_ptr<TTransfer> fTransfer;
};

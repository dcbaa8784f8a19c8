// The portable devices of the USB bus through libmtp: the one file that includes the
// library's header. A device found on the bus is opened (uncached: nothing is listed before
// it is asked for) to learn its name and stays open for its object's life; the library's
// calls for one device are serialised by the device's lock. A transfer holds the lock
// until it ends: a listing of the same device waits while a stream is half read (a stream
// that is released stops its transfer).
//
// Object identifiers: "S" and the storage id for a storage, "O", the storage id, ":" and the
// item id for a folder or file (both in hexadecimal).
#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "platform/Platform.Errors.h"
#include "targets/wpd/Qiv.WPDevice.h"

#include <cstdlib>
#include <libmtp.h>
#include <memory>
#include <mutex>

namespace {

struct TFreeDeleter
{
  void operator()(void* pMemory) const noexcept { std::free(pMemory); }
};

QString TakeText(char* pText)
{
  const std::unique_ptr<char, TFreeDeleter> lOwned(pText);
  return pText ? QString::fromUtf8(pText).trimmed() : QString();
}

void InitializeLibrary()
{
  static std::once_flag sOnce;
  std::call_once(sOnce, [] { LIBMTP_Init(); });
}

// The device's errors as one line, and the stack cleared.
QString TakeErrors(LIBMTP_mtpdevice_t* pDevice)
{
  QStringList lLines;
  for (LIBMTP_error_t* lError = LIBMTP_Get_Errorstack(pDevice); lError; lError = lError->next)
    if (lError->error_text)
      lLines << QString::fromUtf8(lError->error_text).trimmed();
  LIBMTP_Clear_Errorstack(pDevice);
  return lLines.join(QStringLiteral("; "));
}

struct TObjectAddress
{
  bool Storage = false;
  uint32_t StorageID = 0;
  uint32_t ItemID = LIBMTP_FILES_AND_FOLDERS_ROOT;
};

bool ParseObjectID(const QString& pObjectID, TObjectAddress& pAddress)
{
  bool lOk = false;
  if (pObjectID.startsWith(u'S')) {
    pAddress.Storage = true;
    pAddress.StorageID = pObjectID.mid(1).toUInt(&lOk, 16);
    return lOk;
  }
  if (!pObjectID.startsWith(u'O'))
    return false;
  const QStringList lParts = pObjectID.mid(1).split(u':');
  if (lParts.size() != 2)
    return false;
  pAddress.StorageID = lParts[0].toUInt(&lOk, 16);
  if (!lOk)
    return false;
  pAddress.ItemID = lParts[1].toUInt(&lOk, 16);
  return lOk;
}

class TMtpDevice : public TBaseWPDevice
{
public:
  TMtpDevice(std::shared_ptr<LIBMTP_raw_device_t> pRawDevices, LIBMTP_raw_device_t* pRaw)
      : TBaseWPDevice(QStringLiteral("usb:%1,%2").arg(pRaw->bus_location).arg(pRaw->devnum), QString())
      , fRawDevices(std::move(pRawDevices))
      , fRaw(pRaw)
  {
    std::lock_guard lGuard(fLock);
    if (Open()) {
      QString lName = TakeText(LIBMTP_Get_Friendlyname(fDevice));
      if (lName.isEmpty())
        lName = TakeText(LIBMTP_Get_Modelname(fDevice));
      SetName(lName);
    }
    if (GetName().isEmpty() && fRaw->device_entry.product)
      SetName(QString::fromUtf8(fRaw->device_entry.product));
  }

  ~TMtpDevice() override
  {
    if (fDevice)
      LIBMTP_Release_Device(fDevice);
  }

  QList<TWPDObject> GetChildren(const QString& pParentID) override
  {
    std::lock_guard lGuard(fLock);
    CheckCancelled();
    RequireOpen();
    if (pParentID == cWPDRootObjectID)
      return Storages();
    TObjectAddress lAddress;
    if (!ParseObjectID(pParentID, lAddress))
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pParentID);
    LIBMTP_Clear_Errorstack(fDevice);
    LIBMTP_file_t* lFiles = LIBMTP_Get_Files_And_Folders(fDevice, lAddress.StorageID, lAddress.ItemID);
    QList<TWPDObject> lObjects;
    while (lFiles) {
      LIBMTP_file_t* lFile = lFiles;
      lFiles = lFiles->next;
      if (!IsCancellationRequested())
        lObjects.append(ObjectOf(*lFile));
      LIBMTP_destroy_file_t(lFile);
    }
    CheckCancelled();
    if (lObjects.isEmpty()) {
      const QString lErrors = TakeErrors(fDevice);
      if (!lErrors.isEmpty())
        throw EOSError(SysErrorMessage(ERROR_PATH_NOT_FOUND) + QStringLiteral(": ") + pParentID + QStringLiteral(" (") +
                           lErrors + u')',
                       ERROR_PATH_NOT_FOUND);
    }
    return lObjects;
  }

  void ReadObject(const QString& pObjectID, const TWPDDataSink& pSink) override
  {
    std::lock_guard lGuard(fLock);
    CheckCancelled();
    RequireOpen();
    TObjectAddress lAddress;
    if (!ParseObjectID(pObjectID, lAddress) || lAddress.Storage)
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pObjectID);
    struct TContext
    {
      TMtpDevice* Device;
      const TWPDDataSink* Sink;
      bool Stopped = false;
    } lContext{this, &pSink};
    const MTPDataPutFunc lPut = [](void*, void* pPrivate, uint32_t pLength, unsigned char* pData,
                                   uint32_t* pPutLength) -> uint16_t {
      auto* lRun = static_cast<TContext*>(pPrivate);
      *pPutLength = pLength;
      if (lRun->Device->IsCancellationRequested() ||
          !(*lRun->Sink)(reinterpret_cast<const char*>(pData), qint64(pLength))) {
        lRun->Stopped = true;
        return LIBMTP_HANDLER_RETURN_CANCEL;
      }
      return LIBMTP_HANDLER_RETURN_OK;
    };
    const LIBMTP_progressfunc_t lProgress = [](uint64_t, uint64_t, void const* const pData) -> int {
      auto* lRun = static_cast<const TContext*>(pData);
      return lRun->Device->IsCancellationRequested() ? 1 : 0;
    };
    LIBMTP_Clear_Errorstack(fDevice);
    const int lResult = LIBMTP_Get_File_To_Handler(fDevice, lAddress.ItemID, lPut, &lContext, lProgress, &lContext);
    if (lContext.Stopped || IsCancellationRequested())
      throw EOSError::CreateFromCodeWithInfo(ERROR_OPERATION_ABORTED, pObjectID);
    if (lResult != 0) {
      const QString lErrors = TakeErrors(fDevice);
      throw EOSError(SysErrorMessage(ERROR_IO_DEVICE) + QStringLiteral(": ") + pObjectID +
                         (lErrors.isEmpty() ? QString() : QStringLiteral(" (") + lErrors + u')'),
                     ERROR_IO_DEVICE);
    }
  }

private:
  bool Open()
  {
    if (!fDevice)
      fDevice = LIBMTP_Open_Raw_Device_Uncached(fRaw);
    return fDevice != nullptr;
  }

  void RequireOpen()
  {
    if (!Open())
      throw EOSError(QStringLiteral("The device is not connected: ") + GetName(), WPD_ERROR_DEVICE_NOT_CONNECTED);
  }

  QList<TWPDObject> Storages()
  {
    LIBMTP_Clear_Errorstack(fDevice);
    if (LIBMTP_Get_Storage(fDevice, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) {
      const QString lErrors = TakeErrors(fDevice);
      throw EOSError(QStringLiteral("The content of the device cannot be read: ") + GetName() +
                         (lErrors.isEmpty() ? QString() : QStringLiteral(" (") + lErrors + u')'),
                     WPD_ERROR_NO_CONTENT);
    }
    QList<TWPDObject> lObjects;
    for (LIBMTP_devicestorage_t* lStorage = fDevice->storage; lStorage; lStorage = lStorage->next) {
      TWPDObject lObject;
      lObject.ObjectID = u'S' + QString::number(lStorage->id, 16);
      lObject.Kind = TWPDObjectKind::Storage;
      if (lStorage->StorageDescription && *lStorage->StorageDescription)
        lObject.Name = QString::fromUtf8(lStorage->StorageDescription);
      else if (lStorage->VolumeIdentifier && *lStorage->VolumeIdentifier)
        lObject.Name = QString::fromUtf8(lStorage->VolumeIdentifier);
      lObject.Capacity = lStorage->MaxCapacity;
      lObject.FreeSpace = lStorage->FreeSpaceInBytes;
      lObjects.append(lObject);
    }
    return lObjects;
  }

  static TWPDObject ObjectOf(const LIBMTP_file_t& pFile)
  {
    TWPDObject lObject;
    lObject.ObjectID = QStringLiteral("O%1:%2").arg(pFile.storage_id, 0, 16).arg(pFile.item_id, 0, 16);
    if (pFile.filename)
      lObject.OriginalFileName = QString::fromUtf8(pFile.filename);
    lObject.Kind = pFile.filetype == LIBMTP_FILETYPE_FOLDER ? TWPDObjectKind::Folder : TWPDObjectKind::File;
    if (lObject.Kind == TWPDObjectKind::File)
      lObject.Size = pFile.filesize;
    if (pFile.modificationdate > 0)
      lObject.Modified = TQivFileTime::FromUnixTime(int64_t(pFile.modificationdate), 0);
    return lObject;
  }

  std::mutex fLock;
  std::shared_ptr<LIBMTP_raw_device_t> fRawDevices; // keeps fRaw alive
  LIBMTP_raw_device_t* fRaw;
  LIBMTP_mtpdevice_t* fDevice = nullptr;
};

} // namespace

QList<Ref<IQivWPDevice>> DetectMtpDevices()
{
  InitializeLibrary();
  LIBMTP_raw_device_t* lRaw = nullptr;
  int lCount = 0;
  const LIBMTP_error_number_t lResult = LIBMTP_Detect_Raw_Devices(&lRaw, &lCount);
  const std::shared_ptr<LIBMTP_raw_device_t> lOwned(lRaw, TFreeDeleter());
  QList<Ref<IQivWPDevice>> lDevices;
  if (lResult != LIBMTP_ERROR_NONE) {
    if (lResult != LIBMTP_ERROR_NO_DEVICE_ATTACHED)
      TDebugLog::LogMessage(
          QStringLiteral("DetectMtpDevices: the USB bus cannot be read (libmtp error %1)").arg(int(lResult)));
    return lDevices;
  }
  for (int i = 0; i < lCount; ++i)
    lDevices.append(Make<TMtpDevice>(lOwned, &lRaw[i]));
  return lDevices;
}

QString MtpLibraryVersion()
{
  return QStringLiteral(LIBMTP_VERSION_STRING);
}

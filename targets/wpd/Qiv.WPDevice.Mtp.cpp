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
#include "platform/Platform.Libraries.h"
#include "targets/wpd/Qiv.WPDevice.h"

#include <cstdlib>
#include <libmtp.h>
#include <memory>
#include <mutex>

namespace {

// The entry points of libmtp this program uses, with the library's own signatures. The
// program does not link the library (with libusb and libgcrypt it brings): it is loaded
// when a run first looks for portable devices.
struct TMtpLibrary
{
  decltype(&::LIBMTP_Init) Init = nullptr;
  decltype(&::LIBMTP_Get_Errorstack) GetErrorstack = nullptr;
  decltype(&::LIBMTP_Clear_Errorstack) ClearErrorstack = nullptr;
  decltype(&::LIBMTP_Get_Friendlyname) GetFriendlyname = nullptr;
  decltype(&::LIBMTP_Get_Modelname) GetModelname = nullptr;
  decltype(&::LIBMTP_Release_Device) ReleaseDevice = nullptr;
  decltype(&::LIBMTP_Get_Files_And_Folders) GetFilesAndFolders = nullptr;
  decltype(&::LIBMTP_destroy_file_t) DestroyFile = nullptr;
  decltype(&::LIBMTP_Get_File_To_Handler) GetFileToHandler = nullptr;
  decltype(&::LIBMTP_Open_Raw_Device_Uncached) OpenRawDeviceUncached = nullptr;
  decltype(&::LIBMTP_Get_Storage) GetStorage = nullptr;
  decltype(&::LIBMTP_Detect_Raw_Devices) DetectRawDevices = nullptr;
};

// The process's copy of the library, loaded on the first call from any thread; raises an
// EOSError with the loader's reason when it cannot be (every later call answers the same).
const TMtpLibrary& Mtp()
{
  static const TLoadedLibrary<TMtpLibrary>* const sLoaded =
      LoadLibraryTable<TMtpLibrary>(KORVALIN_LIBMTP_SONAME, [](void* pHandle, TMtpLibrary& pTable, QString& pError) {
        return ResolveLibraryEntry(pHandle, "LIBMTP_Init", pTable.Init, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Get_Errorstack", pTable.GetErrorstack, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Clear_Errorstack", pTable.ClearErrorstack, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Get_Friendlyname", pTable.GetFriendlyname, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Get_Modelname", pTable.GetModelname, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Release_Device", pTable.ReleaseDevice, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Get_Files_And_Folders", pTable.GetFilesAndFolders, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_destroy_file_t", pTable.DestroyFile, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Get_File_To_Handler", pTable.GetFileToHandler, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Open_Raw_Device_Uncached", pTable.OpenRawDeviceUncached, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Get_Storage", pTable.GetStorage, pError) &&
               ResolveLibraryEntry(pHandle, "LIBMTP_Detect_Raw_Devices", pTable.DetectRawDevices, pError);
      });
  if (!sLoaded->Complete)
    throw EOSError(QStringLiteral("The portable device library cannot be loaded: %1").arg(sLoaded->Error),
                   ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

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
  std::call_once(sOnce, [] { Mtp().Init(); });
}

// The device's errors as one line, and the stack cleared.
QString TakeErrors(LIBMTP_mtpdevice_t* pDevice)
{
  QStringList lLines;
  for (LIBMTP_error_t* lError = Mtp().GetErrorstack(pDevice); lError; lError = lError->next)
    if (lError->error_text)
      lLines << QString::fromUtf8(lError->error_text).trimmed();
  Mtp().ClearErrorstack(pDevice);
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
      QString lName = TakeText(Mtp().GetFriendlyname(fDevice));
      if (lName.isEmpty())
        lName = TakeText(Mtp().GetModelname(fDevice));
      SetName(lName);
    }
    if (GetName().isEmpty() && fRaw->device_entry.product)
      SetName(QString::fromUtf8(fRaw->device_entry.product));
  }

  ~TMtpDevice() override
  {
    if (fDevice)
      Mtp().ReleaseDevice(fDevice);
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
    Mtp().ClearErrorstack(fDevice);
    LIBMTP_file_t* lFiles = Mtp().GetFilesAndFolders(fDevice, lAddress.StorageID, lAddress.ItemID);
    QList<TWPDObject> lObjects;
    while (lFiles) {
      LIBMTP_file_t* lFile = lFiles;
      lFiles = lFiles->next;
      if (!IsCancellationRequested())
        lObjects.append(ObjectOf(*lFile));
      Mtp().DestroyFile(lFile);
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
    Mtp().ClearErrorstack(fDevice);
    const int lResult = Mtp().GetFileToHandler(fDevice, lAddress.ItemID, lPut, &lContext, lProgress, &lContext);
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
      fDevice = Mtp().OpenRawDeviceUncached(fRaw);
    return fDevice != nullptr;
  }

  void RequireOpen()
  {
    if (!Open())
      throw EOSError(QStringLiteral("The device is not connected: ") + GetName(), WPD_ERROR_DEVICE_NOT_CONNECTED);
  }

  QList<TWPDObject> Storages()
  {
    Mtp().ClearErrorstack(fDevice);
    if (Mtp().GetStorage(fDevice, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) {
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
  // Any path may be asked about a device (the enumerators' factory): without the library
  // there is none, and the reason goes to the log.
  try {
    InitializeLibrary();
  } catch (const EOSError& lError) {
    TDebugLog::LogMessage(QStringLiteral("DetectMtpDevices: ") + QString::fromUtf8(lError.what()));
    return {};
  }
  LIBMTP_raw_device_t* lRaw = nullptr;
  int lCount = 0;
  const LIBMTP_error_number_t lResult = Mtp().DetectRawDevices(&lRaw, &lCount);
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

// The "mtp" scan target: a phone, camera or media player attached over USB, scanned as a
// folder tree, read-only. Its paths are display paths with "\" between the parts: the
// computer folder's name, the device's name, a storage and folders
// ("Computer\Phone\Internal storage\DCIM"). A scan is started with "mtp:" in front
// ("mtp:Computer\Phone", "mtp:Phone\Internal storage"); the paths of the scanned items are
// the display paths. "/" is a character of names like any other: an object named "a/b" is
// one object, and its name never becomes a path on this machine.
//
// - The device level lists the storages; the other functional objects of the device are
//   not shown. Storages and folders are folders; files carry their size (all 64 bits) and
//   the device's dates.
// - An object is named by its file name, else by its object name, else by its identifier.
// - A root address is walked down name by name (exact case first, then any case); a part
//   that is not there raises EOSError 3 naming the path. Below the root every level is
//   listed by its object identifier, so names need not be unique or walkable.
// - Busy answers of the device are retried (100 times, pausing a little longer each time).
// - The enumerators of one scan share the root's device, and the scan runs one thread
//   (ISingleThreaded). The device's cancellation stops a listing with EOSError 995.
//
// Faces: IQivWPDevice (the device) through QueryInterface; vt_ObjectID is the current
// object's identifier, which the root operations read content with.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"
#include "targets/wpd/Qiv.WPDevice.h"

#include <optional>

class TWPDEnumerator : public TBaseVisualHierarchicalEnumerator, public virtual ISingleThreaded
{
public:
  static constexpr int cRetryCount = 100;

  // A root enumerator for a display path of pDevice (the device's name when empty): the
  // device is listed and walked down on the first Next.
  TWPDEnumerator(Ref<IQivWPDevice> pDevice, const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // The children of the object pParentID, whose display path is pPath.
  TWPDEnumerator(Ref<IQivWPDevice> pDevice, const QString& pParentID, const QString& pPath,
                 const THierarchicalEnumeratorOptions& pOptions);

  static QString ProtocolPrefix() { return QStringLiteral("mtp"); }
  // The factory's entry: an enumerator for "mtp:" and a display path, or for a display path
  // that begins with the computer folder's name; nil for any other path and for a display
  // path on no attached device. An "mtp:" address of no attached device raises EOSError
  // 1167 naming the device. "MTP:" in capitals is no address of this target.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // pPath without "mtp:", without the slashes of the URL form before the path and without
  // trailing "\", its "%" escapes undone; false when it has no "mtp:".
  static bool StripProtocol(const QString& pPath, QString& pDisplayPath);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override { return fEnumeratedPath; }
  TEnumeratorCapabilities GetCapabilities() const override;
  const Ref<IQivWPDevice>& GetDevice() const { return fDevice; }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  int64_t GetSize() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  TMetaDataArray GetAdditionalMetaData() override;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  // A TWPDRemoteStorageService (the display path is no address to parse).
  Ref<IRemoteStorageService> GetRemoteStorageService() override;

  // The name an object is shown with.
  static QString ObjectName(const TWPDObject& pObject);
  // The object the cursor is on; nil before the first Next and after the last.
  const TWPDObject* CurrentObject() const;

private:
  void Open();
  QList<TWPDObject> List(const QString& pParentID);

  Ref<IQivWPDevice> fDevice;
  QString fEnumeratedPath;
  std::optional<QString> fParentID; // empty for a root enumerator until it has walked
  bool fListed = false;
  QList<TWPDObject> fObjects;
  qsizetype fIndex = -1;
};

// The storage service of the target ("IRemoteStorageService" + "mtp"): no sign-in; the
// device is read-only, so every change raises EOSError 19 naming the item, and a download
// writes the object's content into a new local file. It is also the supplier of the items'
// columns (TWPDRoot): the volume columns are the free space and capacity of the storage
// an item is on.
class TWPDRemoteStorageService : public TBaseRemoteStorageService
{
public:
  using TBaseRemoteStorageService::TBaseRemoteStorageService;

  static QString ReadOnlyMessage(const QString& pPath);

  // Volume_FreeSpace and Volume_TotalSpace: the figure of the storage that holds the item
  // (the first part after the device's name in its display path), as the device lists it
  // now; Null when the device gives none. Null and not cached for an item without a device
  // (its root offers none) or when the device cannot be asked now. Any other column as the
  // base.
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
  // The storage object of pDevice that holds the display path pPath ("Computer\Phone\Card\DCIM",
  // the computer folder's name may be left out, "mtp:" may come first); none for a path of
  // another device or of the device itself. Raises the device's errors.
  static std::optional<TWPDObject> StorageOf(const Ref<IQivWPDevice>& pDevice, const QString& pPath);

  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  // The object's content into the new file pLocalPath (an existing one is not replaced:
  // EOSError 80); EOSError 50 for a folder.
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

protected:
  void PerformAuthAttempt(const TURL& pURL) override;
  bool PerformAnonymousAttempt(const TURL& pURL) override;
};

// The device of an item of a device scan (through its root), or nil.
Ref<IQivWPDevice> DeviceOfItem(const Ref<IHierarchicalBase>& pObject);
// The content stream of a file item of a device scan; nil for anything else.
Ref<IStream> StreamOfItem(const Ref<IHierarchicalBase>& pObject);

// Registers the target: the enumerator with the factory (asked first), TWPDRoot as
// "IHierarchicalRoot" + "mtp", TWPDRootOperations as "IRootOperations" + "mtp" and
// TWPDRemoteStorageService as "IRemoteStorageService" + "mtp".
void RegisterWPDTarget();

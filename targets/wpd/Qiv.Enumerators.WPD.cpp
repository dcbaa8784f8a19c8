/*
 * Lets an attached portable device be scanned as a folder tree, and copies single files from it.
 * CreateForPath turns an address into a root enumerator; its first Next walks by name to the
 * addressed folder, and levels below are then listed by object identifier. The enumerators share
 * one device reference and publish it through QueryInterface, which is how the storage service
 * gets from an item back to its device. The service uses that route for volume figures and
 * downloads, while calls that would change the device raise a write-protect error.
 * RegisterWPDTarget must run before the factory can find any of this.
 */
#include "targets/wpd/Qiv.Enumerators.WPD.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.Errors.h"
#include "targets/wpd/Korvalin.WPD.h"

#include <QFile>
#include <QUrl>
#include <fcntl.h>
#include <utility>

namespace {

const THierarchicalEnumeratorFlags cKeepFlags{heoDefault};

// The parts of a display path below the device ("Internal storage", "DCIM"), and the
// device's name.
QStringList PartsBelowDevice(const QString& pDisplayPath, QString* pDeviceName = nullptr)
{
  // For example "Computer\Phone\Card\DCIM" gives the device name "Phone" and the parts "Card" and
  // "DCIM". The computer folder is dropped only when it comes first, so "Phone\Card" gives the
  // name "Phone" and the part "Card".
  QStringList lParts = pDisplayPath.split(u'\\');
  if (!lParts.isEmpty() && lParts[0].compare(WPDComputerFolderName(), Qt::CaseInsensitive) == 0)
    lParts.removeFirst();
  if (pDeviceName)
    *pDeviceName = lParts.isEmpty() ? QString() : lParts[0];
  if (!lParts.isEmpty())
    lParts.removeFirst();
  // Doubled backslashes leave empty parts, which would match no object in the walk. They go only
  // after the device's name has been taken from the front.
  lParts.removeAll(QString());
  return lParts;
}

} // namespace

// ---- TWPDEnumerator ---------------------------------------------------------------------------

TWPDEnumerator::TWPDEnumerator(Ref<IQivWPDevice> pDevice, const QString& pPath,
                               const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fDevice(std::move(pDevice))
{
  // Uses fDevice because pDevice has already been moved from. Every accepted spelling ends in one
  // form: "Phone\DCIM\" becomes "mtp:Computer\Phone\DCIM", the form Open takes apart again.
  QString lPath = pPath.isEmpty() ? fDevice->GetName() : pPath;
  while (lPath.endsWith(u'\\'))
    lPath.chop(1);
  const QString lComputer = WPDComputerFolderName() + u'\\';
  if (!lPath.startsWith(lComputer, Qt::CaseInsensitive))
    lPath = lComputer + lPath;
  fEnumeratedPath = ProtocolPrefix() + u':' + lPath;
}

// With fParentID set from the start, Open skips the walk by name and lists this object directly;
// pPath is kept as given and is not used to find the object.
TWPDEnumerator::TWPDEnumerator(Ref<IQivWPDevice> pDevice, const QString& pParentID, const QString& pPath,
                               const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fDevice(std::move(pDevice))
    , fEnumeratedPath(pPath)
    , fParentID(pParentID)
{
}

// "mtp:/Computer%5CPhone%5C" becomes "Computer\Phone". Decoding comes before the trimming, so an
// escaped backslash at either end is dropped as well. When the prefix is absent pDisplayPath is
// left untouched, so callers must look at the result first.
bool TWPDEnumerator::StripProtocol(const QString& pPath, QString& pDisplayPath)
{
  const QString lPrefix = ProtocolPrefix() + u':';
  if (!pPath.startsWith(lPrefix)) // case-sensitive: "MTP:" is not this target's
    return false;
  // The address as the factory hands it on is a URL ("mtp:/Computer%5CPhone"): its "%"
  // escapes are undone, and the slashes the URL form puts before the path dropped.
  pDisplayPath = QUrl::fromPercentEncoding(pPath.mid(lPrefix.size()).toUtf8());
  while (pDisplayPath.startsWith(u'\\') || pDisplayPath.startsWith(u'/'))
    pDisplayPath.remove(0, 1);
  while (pDisplayPath.endsWith(u'\\'))
    pDisplayPath.chop(1);
  return true;
}

Ref<IHierarchicalEnumerator> TWPDEnumerator::CreateForPath(QString& pPath,
                                                           const THierarchicalEnumeratorOptions& pOptions)
{
  QString lDisplayPath;
  if (!StripProtocol(pPath, lDisplayPath)) {
    // Without "mtp:" only a display path that begins with the computer folder is taken:
    // every other text without a colon is a local name here, and asking the USB bus for
    // each of them would cost a bus scan per path.
    if (!pPath.startsWith(WPDComputerFolderName() + u'\\', Qt::CaseInsensitive))
      return nullptr;
    lDisplayPath = pPath;
    while (lDisplayPath.endsWith(u'\\'))
      lDisplayPath.chop(1);
  }
  Ref<IQivWPDevice> lDevice;
  // A path on the device already being scanned reuses the root's device object, which avoids
  // another search for it and keeps the whole scan on one device and one cancellation state.
  if (const Ref<TWPDEnumerator> lRoot = Supports<TWPDEnumerator>(pOptions.RootEnumerator)) {
    QString lName;
    PartsBelowDevice(lDisplayPath, &lName);
    if (lRoot->GetDevice()->GetName().compare(lName, Qt::CaseInsensitive) == 0)
      lDevice = lRoot->GetDevice();
  }
  if (!lDevice)
    lDevice = CheckPathForWPDevice(lDisplayPath);
  if (!lDevice && pPath.startsWith(ProtocolPrefix() + u':')) {
    // Asked for by its prefix: no other target takes it, so the user is told what is wrong.
    QString lName;
    PartsBelowDevice(lDisplayPath, &lName);
    throw EOSError(QStringLiteral("No portable device named \"%1\" is attached (%2).")
                       .arg(lName, ProtocolPrefix() + u':' + lDisplayPath),
                   WPD_ERROR_DEVICE_NOT_CONNECTED);
  }
  // A path without the prefix may still belong to something else, so it is declined with nil where
  // a prefixed one raises the error above.
  if (!lDevice)
    return nullptr;
  TDebugLog::LogMessage(QStringLiteral("TWPDEnumerator.CreateForPath successful for path: ") + pPath);
  return Make<TWPDEnumerator>(lDevice, lDisplayPath, pOptions);
}

TEnumeratorCapabilities TWPDEnumerator::GetCapabilities() const
{
  return TEnumeratorCapabilities{ecNoSecurityInfo};
}

QList<TWPDObject> TWPDEnumerator::List(const QString& pParentID)
{
  // Both the walk and the final listing in Open come through here, so a busy device is retried the
  // same way at every level.
  return RetryWhileBusy(
      cRetryCount, [&] { return fDevice->GetChildren(pParentID); }, fDevice.get());
}

void TWPDEnumerator::Open()
{
  // Next calls Open for every item; the device is listed once per enumerator and later calls end
  // here.
  if (fListed)
    return;
  if (!fParentID) {
    // A root enumerator: from the device's root down to the enumerated path.
    QString lDisplayPath;
    StripProtocol(fEnumeratedPath, lDisplayPath);
    QString lParent = cWPDRootObjectID;
    // An address of the device alone has no parts, so the loop does not run and the device's root
    // is listed, which gives its storages.
    for (const QString& lPart : PartsBelowDevice(lDisplayPath)) {
      const QList<TWPDObject> lLevel = List(lParent);
      const TWPDObject* lFound = nullptr;
      // The whole level is searched for the exact name before case is ignored: with "dcim" listed
      // before "DCIM", the part "DCIM" still finds the second one.
      for (const TWPDObject& lObject : lLevel)
        if (lObject.Kind != TWPDObjectKind::Functional && ObjectName(lObject) == lPart) {
          lFound = &lObject;
          break;
        }
      if (!lFound)
        for (const TWPDObject& lObject : lLevel)
          if (lObject.Kind != TWPDObjectKind::Functional &&
              ObjectName(lObject).compare(lPart, Qt::CaseInsensitive) == 0) {
            lFound = &lObject;
            break;
          }
      // A file in the path counts as not found, even as the last part, since only something with
      // children can be enumerated.
      if (!lFound || lFound->Kind == TWPDObjectKind::File)
        throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, fEnumeratedPath);
      lParent = lFound->ObjectID;
    }
    // Stored only after the whole walk has succeeded. If a level raises an error, fParentID stays
    // empty and the next call starts again from the device's root.
    fParentID = lParent;
  }
  // If this listing fails, fListed stays false and the next call lists again, but without
  // repeating the walk.
  fObjects = List(*fParentID);
  fObjects.removeIf([](const TWPDObject& pObject) { return pObject.Kind == TWPDObjectKind::Functional; });
  fListed = true;
}

bool TWPDEnumerator::Next()
{
  Open();
  // With three objects the cursor goes from -1 to 0, 1 and 2, and the fourth call returns false.
  // An empty folder returns false on the first call.
  if (fIndex + 1 < fObjects.size()) {
    ++fIndex;
    return true;
  }
  // Puts the cursor back before the first object, so the getters answer with their empty values
  // after the end, and a further Next starts over from the first object.
  Reset(cKeepFlags);
  return false;
}

void TWPDEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
  // fObjects and fListed are kept, so a second pass repeats the same listing without asking the
  // device again.
  fIndex = -1;
}

const TWPDObject* TWPDEnumerator::CurrentObject() const
{
  if (fIndex < 0 || fIndex >= fObjects.size())
    return nullptr;
  // Points into fObjects, which is not changed once Open has succeeded; the pointer must not
  // outlive this enumerator.
  return &fObjects[fIndex];
}

Ref<IHierarchicalEnumerator> TWPDEnumerator::GetChildHierarchicalEnumerator()
{
  const TWPDObject* lObject = CurrentObject();
  if (!lObject || lObject->Kind == TWPDObjectKind::File)
    return nullptr;
  // The child gets the identifier, not just the path, so two folders with the same name are still
  // listed separately.
  return Make<TWPDEnumerator>(fDevice, lObject->ObjectID, GetFullPath(), GetOptions());
}

QString TWPDEnumerator::ObjectName(const TWPDObject& pObject)
{
  // Each candidate counts only if something is left after trimming: a file name of blanks with the
  // object name "Card" gives "Card". Open and StorageOf compare with this same result, so a name
  // as shown is also one that can be walked.
  if (pObject.OriginalFileName && !pObject.OriginalFileName->trimmed().isEmpty())
    return pObject.OriginalFileName->trimmed();
  if (pObject.Name && !pObject.Name->trimmed().isEmpty())
    return pObject.Name->trimmed();
  return pObject.ObjectID.trimmed();
}

QString TWPDEnumerator::GetObjectName()
{
  const TWPDObject* lObject = CurrentObject();
  return lObject ? ObjectName(*lObject) : QString();
}

TAttributes TWPDEnumerator::GetAttributes()
{
  const TWPDObject* lObject = CurrentObject();
  if (!lObject)
    return 0;
  TAttributes lAttributes = 0;
  // Storages count as directories too, as does every kind other than File.
  if (lObject->Kind != TWPDObjectKind::File)
    lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (lObject->Hidden)
    lAttributes |= FILE_ATTRIBUTE_HIDDEN;
  if (lObject->System)
    lAttributes |= FILE_ATTRIBUTE_SYSTEM;
  return lAttributes;
}

int64_t TWPDEnumerator::GetSize()
{
  const TWPDObject* lObject = CurrentObject();
  // Folders carry no size and answer 0, the same as when the cursor is on no object.
  return lObject && lObject->Size ? int64_t(*lObject->Size) : 0;
}

TQivFileTime TWPDEnumerator::GetLastChangeDate()
{
  const TWPDObject* lObject = CurrentObject();
  return lObject ? lObject->Modified : TQivFileTime();
}

TQivFileTime TWPDEnumerator::GetCreationDate() const
{
  const TWPDObject* lObject = CurrentObject();
  return lObject ? lObject->Created : TQivFileTime();
}

QString TWPDEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_ObjectID)) {
    const TWPDObject* lObject = CurrentObject();
    return lObject ? lObject->ObjectID : QString();
  }
  return TBaseVisualHierarchicalEnumerator::GetFormattedString(pViewType);
}

TMetaDataArray TWPDEnumerator::GetAdditionalMetaData()
{
  TMetaDataArray lColumns = TBaseVisualHierarchicalEnumerator::GetAdditionalMetaData();
  lColumns.append(Own(vt_ObjectID));
  return lColumns;
}

void* TWPDEnumerator::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // Answered by the device itself, not by the enumerator. DeviceOfItem depends on this, and a
  // cancellation requested through the enumerator reaches the device whose listings and transfers
  // check it.
  if (pQuery.Is<IQivWPDevice>() || pQuery.Is<ICancellationToken>())
    return fDevice->QueryInterface(pQuery);
  return TBaseVisualHierarchicalEnumerator::QueryInterface(pQuery);
}

Ref<IRemoteStorageService> TWPDEnumerator::GetRemoteStorageService()
{
  return Make<TWPDRemoteStorageService>(QString());
}

// ---- TWPDRemoteStorageService -----------------------------------------------------------------

QString TWPDRemoteStorageService::ReadOnlyMessage(const QString& pPath)
{
  return QStringLiteral("\"%1\" is on a portable device, which is read-only here: nothing was changed.").arg(pPath);
}

std::optional<TWPDObject> TWPDRemoteStorageService::StorageOf(const Ref<IQivWPDevice>& pDevice, const QString& pPath)
{
  QString lRest = pPath;
  // An item's path keeps the "mtp:" of the address its scan was started with.
  if (QString lDisplayPath; TWPDEnumerator::StripProtocol(pPath, lDisplayPath))
    lRest = lDisplayPath;
  const QString lComputer = WPDComputerFolderName() + u'\\';
  if (lRest.startsWith(lComputer, Qt::CaseInsensitive))
    lRest = lRest.mid(lComputer.size());
  // The trailing backslash makes the name match as a whole: "Phone2\Card" is not taken for a path
  // on "Phone". It also turns away the path of the device itself, which has nothing after the
  // name.
  const QString lDevice = pDevice->GetName() + u'\\';
  if (!lRest.startsWith(lDevice, Qt::CaseInsensitive))
    return std::nullopt;
  // From "Card\DCIM\a.jpg" only "Card" is taken, the level at which the device lists its storages.
  const QString lName = lRest.mid(lDevice.size()).section(u'\\', 0, 0);
  if (lName.isEmpty())
    return std::nullopt;
  const QList<TWPDObject> lObjects = RetryWhileBusy(
      TWPDEnumerator::cRetryCount, [&pDevice] { return pDevice->GetChildren(cWPDRootObjectID); }, pDevice.get());
  // Exact case first, then any case, as a walk down the device goes.
  for (const Qt::CaseSensitivity lCase : {Qt::CaseSensitive, Qt::CaseInsensitive})
    for (const TWPDObject& lObject : lObjects)
      if (lObject.Kind == TWPDObjectKind::Storage &&
          QString::compare(TWPDEnumerator::ObjectName(lObject), lName, lCase) == 0)
        return lObject;
  return std::nullopt;
}

void TWPDRemoteStorageService::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                           const TShellColumnId& Column, bool& Cacheable)
{
  const bool lFree = Column == TShellColumns::Volume_FreeSpace();
  if (!lFree && Column != TShellColumns::Volume_TotalSpace()) {
    TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
    return;
  }
  // Cleared first, so each early return below leaves Null behind.
  Value = QVariant();
  const Ref<IHierarchicalBase> lItem = Supports<IHierarchicalBase>(Formatter);
  const Ref<IQivWPDevice> lDevice = lItem ? DeviceOfItem(lItem) : nullptr;
  if (!lDevice) {
    Cacheable = false;
    return;
  }
  std::optional<TWPDObject> lStorage;
  try {
    lStorage = StorageOf(lDevice, lItem->GetFullPath());
  } catch (const EOSError&) {
    Cacheable = false; // detached, busy or stopped: asked again later
    return;
  }
  // The path lies on no listed storage. Null is the answer here, and Cacheable stays as the caller
  // set it, unlike in the failures above.
  if (!lStorage)
    return;
  // A figure of 0 is taken as not given and stays Null, so a completely full storage also shows no
  // free space.
  const uint64_t lBytes = lFree ? lStorage->FreeSpace : lStorage->Capacity;
  if (lBytes > 0)
    Value = QVariant(qint64(lBytes));
}

void TWPDRemoteStorageService::Delete(const Ref<IHierarchicalBase>& pObject, bool)
{
  throw EOSError(ReadOnlyMessage(pObject ? pObject->GetFullPath() : QString()), ERROR_WRITE_PROTECT);
}

void TWPDRemoteStorageService::Upload(const QString&, const Ref<IHierarchicalBase>& pTargetFolder, bool)
{
  throw EOSError(ReadOnlyMessage(pTargetFolder ? pTargetFolder->GetFullPath() : QString()), ERROR_WRITE_PROTECT);
}

void TWPDRemoteStorageService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  if (!pObject)
    throw EArgumentNilException(QStringLiteral("pObject"));
  // The stream is obtained before the local file is created, so a folder or an item without a
  // device leaves no empty file behind.
  const Ref<IStream> lStream = StreamOfItem(pObject);
  if (!lStream)
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pObject->GetFullPath());
  TDescriptorFile lFile;
  // O_EXCL makes an existing file an error instead of overwriting it. The open stays outside the
  // try block below for the same reason: its cleanup deletes pLocalPath and may run only once this
  // call has created that file.
  const int lError =
      OpenFileDescriptor(lFile, pLocalPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, QIODevice::WriteOnly);
  if (lError != 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError), pLocalPath);
  try {
    char lBuffer[65536];
    for (;;) {
      // Content passes through in pieces of at most 64 KiB, so memory use does not grow with the
      // file; a read of 0 bytes marks the end.
      const qint64 lRead = lStream->Read(lBuffer, sizeof lBuffer);
      if (lRead == 0)
        break;
      if (lFile.write(lBuffer, lRead) != lRead)
        throw EOSError::CreateFromCodeWithInfo(ERROR_DISK_FULL, pLocalPath);
    }
  } catch (...) {
    // A part of the content is no copy: it goes.
    lFile.close();
    QFile::remove(pLocalPath);
    // The first error goes on to the caller unchanged, including one raised by the stream, such as
    // a cancelled transfer.
    throw;
  }
}

void TWPDRemoteStorageService::CopyFile(const QString&, const QString& pDestination)
{
  throw EOSError(ReadOnlyMessage(pDestination), ERROR_WRITE_PROTECT);
}

void TWPDRemoteStorageService::CreateFolder(const QString& pBasePath, const QString&, const QString&)
{
  throw EOSError(ReadOnlyMessage(pBasePath), ERROR_WRITE_PROTECT);
}

void TWPDRemoteStorageService::PerformAuthAttempt(const TURL&) {}

bool TWPDRemoteStorageService::PerformAnonymousAttempt(const TURL&)
{
  return true;
}

// ---- items ------------------------------------------------------------------------------------

Ref<IQivWPDevice> DeviceOfItem(const Ref<IHierarchicalBase>& pObject)
{
  // An enumerator answers directly through its QueryInterface; a scanned item does not have to,
  // and is followed to the root of its scan instead.
  if (const Ref<IQivWPDevice> lDevice = Supports<IQivWPDevice>(pObject))
    return lDevice;
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject);
  if (!lObject)
    return nullptr;
  return Supports<IQivWPDevice>(lObject->GetRoot());
}

Ref<IStream> StreamOfItem(const Ref<IHierarchicalBase>& pObject)
{
  if (!pObject || pObject->IsFolder())
    return nullptr;
  const Ref<IQivWPDevice> lDevice = DeviceOfItem(pObject);
  // This column is the link between a scanned item and its content: without an identifier there is
  // nothing to ask the device for, and the result is nil.
  const QString lObjectID = pObject->GetFormattedString(Own(vt_ObjectID));
  if (!lDevice || lObjectID.isEmpty())
    return nullptr;
  // A negative size is raised to 0 before the cast, because -1 as an unsigned 64-bit number would
  // be 18446744073709551615.
  return lDevice->GetStream(lObjectID, uint64_t(std::max<int64_t>(pObject->GetSize(), 0)));
}

void RegisterWPDTarget()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TWPDEnumerator>(), true);
  // The keys come from ProtocolPrefix, the same string GetProtocolPrefix reports, so changing the
  // prefix there keeps enumerator and registrations in step.
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TWPDRemoteStorageService>(TWPDEnumerator::ProtocolPrefix());
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TWPDRoot>(TWPDEnumerator::ProtocolPrefix());
  RegisterWPDOperations();
}

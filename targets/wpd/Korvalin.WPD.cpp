/*
 * Connects portable devices to the program's roots and shell operations, for reading only.
 * TWPDRoot hands out its enumerator's device and lets the scan's cancellation stop it.
 * TWPDRootOperations finds the device through that root to stream an object's content, and
 * downloads files to local names made by WPDLocalFileName. Commands that would change the device
 * end in a read-only error before the base class sees them.
 */
#include "targets/wpd/Korvalin.WPD.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "targets/wpd/Qiv.Enumerators.WPD.h"

// ---- TWPDRoot ---------------------------------------------------------------------------------

TWPDRoot::TWPDRoot(const TRootArguments& pArguments)
    : TCustomRoot(pArguments)
    , fDevice(Supports<IQivWPDevice>(pArguments.Enumerator))
{
  // The items' columns, with the space of the storage each one is on.
  SetMetaDataSupplier(Make<TWPDRemoteStorageService>(QString()));
  // The scan's token is made afresh for every scan: it is asked for each time.
  if (fDevice)
    fDevice->SetStopQuery([this] { return CancellationTokenOf().IsCancellationRequested(); });
}

// The stop query captured this root, so it is taken back before the root goes; the device may
// outlive it and would otherwise call into a destroyed object.
TWPDRoot::~TWPDRoot()
{
  if (fDevice)
    fDevice->SetStopQuery(nullptr);
}

void* TWPDRoot::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // The enumerator answers for the device, and without one the answer is null. GetStream depends
  // on this when it asks the root for IQivWPDevice.
  if (pQuery.Is<IQivWPDevice>()) {
    IHierarchicalEnumerator* lEnumerator = RootEnumeratorPointer();
    return lEnumerator ? lEnumerator->QueryInterface(pQuery) : nullptr;
  }
  return TCustomRoot::QueryInterface(pQuery);
}

// ---- TWPDRootOperations -----------------------------------------------------------------------

namespace {

QString ReadOnlyMessageFor(const Ref<IHierarchicalObject>& pObject)
{
  return TWPDRemoteStorageService::ReadOnlyMessage(pObject ? pObject->GetFullPath() : QString());
}

} // namespace

// "a/b" becomes "a_b", ".." becomes "_.." and an empty name "_". The dot names are tested after
// the replacements, on the name as it will be used.
QString WPDLocalFileName(const QString& pObjectName)
{
  QString lName = pObjectName;
  lName.replace(u'/', u'_');
  lName.replace(QChar(u'\0'), u'_');
  if (lName.isEmpty() || lName == QStringLiteral(".") || lName == QStringLiteral(".."))
    lName.prepend(u'_');
  return lName;
}

// Deletes are answered true so that the command reaches InvokeOperation, which explains the
// refusal. With no object given, open and copy are true as well.
bool TWPDRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  switch (TShellAction(pCommand)) {
  case saDefault:
  case saOpen:
  case saCopy: return !pObject || pObject->GetHierarchicalObjectType() == htFile;
  case saDelete:
  case saDeleteNoUndo: return true;
  default: return false;
  }
}

bool TWPDRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  if (pObject && pObject->GetHierarchicalObjectType() == htFileCollection)
    throw EInvalidOperation(
        ClassName() + QStringLiteral(".CheckIfValid() does not support THierarchicalObjectType.htFileCollection"));
  if (!pObject)
    return false;
  QString lPath = pObject->GetFullPath();
  try {
    // Passes on the enumerator the object's root already has, when that root is a TWPDRoot;
    // otherwise the option keeps its default.
    THierarchicalEnumeratorOptions lOptions;
    if (const Ref<IHierarchicalRoot> lRoot = pObject->GetRoot())
      if (const Ref<TWPDRoot> lDeviceRoot = Supports<TWPDRoot>(lRoot))
        lOptions.RootEnumerator = lDeviceRoot->GetRootEnumerator();
    // An EOSError on the way means "not valid"; other exceptions pass through to the caller.
    return TWPDEnumerator::CreateForPath(lPath, lOptions) != nullptr;
  } catch (const EOSError&) {
    return false;
  }
}

Ref<IStream> TWPDRootOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  if (!pObject || pObject->GetHierarchicalObjectType() != htFile)
    return nullptr;
  // A caller that wants no recall gets null for a file above the limit, so nothing large is
  // fetched from the device for it.
  if (pRetrieval == TStreamRetrieval::NoRecall && pObject->GetSize() > cNoRecallMaxBytes)
    return nullptr;
  if (const Ref<IQivWPDevice> lDevice = Supports<IQivWPDevice>(GetRoot())) {
    // The object's ID leads straight to its content on the device. Without a device or an ID, the
    // item's own stream is used. A negative size is passed as 0, since -1 cast to unsigned would
    // be 18446744073709551615.
    const QString lObjectID = pObject->GetFormattedString(Own(vt_ObjectID));
    if (!lObjectID.isEmpty())
      return lDevice->GetStream(lObjectID, uint64_t(std::max<int64_t>(pObject->GetSize(), 0)));
  }
  return StreamOfItem(pObject);
}

// Compares each folder with the first object's. An empty list gives true, and first() is not
// called on it.
bool TWPDRootOperations::InOneFolder(const THierarchicalObjects& pObjects)
{
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    if (lObject->GetFormattedString(Own(vt_PathWithoutName)) !=
        pObjects.first()->GetFormattedString(Own(vt_PathWithoutName)))
      return false;
  return true;
}

void TWPDRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  switch (TShellAction(pOperation)) {
  case saDefault:
  case saOpen: OpenDownloadedCopy(pObject); return;
  case saCopy: {
    // A copy to the device leaves the switch and meets the read-only error below; without a
    // destination the base class decides.
    if (pOperation.Destination.isEmpty() || IsSameProtocol(pOperation.Destination))
      break;
    // Out of the device: the local name is the object's name made safe (a "/" in it is
    // a character of the name here, not a folder).
    if (!pObject || pObject->IsFolder())
      throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pObject ? pObject->GetFullPath() : QString());
    QString lTarget = pOperation.Destination;
    // Into an existing folder "/tmp/out", the object "a/b.jpg" goes to "/tmp/out/a_b.jpg".
    // Otherwise the destination is itself the new file's path.
    if (PathExists(lTarget, TItemKind::Folder, TFollowLinks::No))
      lTarget = (lTarget.endsWith(u'/') ? lTarget : lTarget + u'/') + WPDLocalFileName(pObject->GetObjectName());
    // An existing target is refused rather than overwritten. Links are not followed, so a link at
    // that place counts as existing even when it leads nowhere.
    if (PathExists(lTarget, TItemKind::Any, TFollowLinks::No))
      throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lTarget);
    RequireService(pObject->GetFullPath())->Download(pObject, lTarget);
    return;
  }
  case saDelete:
  case saDeleteNoUndo:
  case saRename:
  case saPaste:
  case saCut:
  case saCreateNewFolder: throw EOSError(ReadOnlyMessageFor(pObject), ERROR_WRITE_PROTECT);
  default: break;
  }
  if (TShellAction(pOperation) == saCopy && IsSameProtocol(pOperation.Destination))
    throw EOSError(ReadOnlyMessageFor(pObject), ERROR_WRITE_PROTECT);
  TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation);
}

QString TWPDRootOperations::LocalFileName(const Ref<IHierarchicalObject>& pObject)
{
  return WPDLocalFileName(pObject->GetObjectName());
}

// Taken from the enumerator, as the registration below does, so both use the same prefix.
QString TWPDRootOperations::ProtocolPrefix() const
{
  return TWPDEnumerator::ProtocolPrefix();
}

void RegisterWPDOperations()
{
  TQivGlobalContainer::RegisterType<IRootOperations, TWPDRootOperations>(TWPDEnumerator::ProtocolPrefix());
}

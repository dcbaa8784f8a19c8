/*
 * Runs shell commands on the entries of a ZIP archive by turning each object into a path inside
 * the archive and handing the work to the root's ZIP service. EntryPath gives that path the form
 * used in the archive's list of names, and CheckIfValid, GetStream and OpenEntry rely on it.
 * InvokeOperation leaves paste, delete and clipboard copies to the base class. For its own changes
 * it notifies the root only after the service call has returned, so a call that throws announces
 * nothing.
 */
#include "targets/zip/Qiv.RootOperations.Zip.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "platform/Platform.Errors.h"
#include "targets/zip/Qiv.Enumerators.ZipFiles.h"

#include <QUrl>
#include <memory>

namespace {

// An entry's content as the root operations hand it out: the archive's stream, owned.
class TZipEntryStream : public TInterfacedObject, public virtual IStream
{
public:
  // pDevice must not be null, because the methods use it unchecked; GetStream returns before this
  // point when there is no device.
  explicit TZipEntryStream(std::unique_ptr<QIODevice> pDevice)
      : fDevice(std::move(pDevice))
  {
  }
  qint64 Read(char* pBuffer, qint64 pCount) override
  {
    const qint64 lRead = fDevice->read(pBuffer, pCount);
    // QIODevice::read reports failure as a negative count; a count of 0 passes through as the end
    // of the data.
    if (lRead < 0)
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_DATA, fDevice->errorString());
    return lRead;
  }
  qint64 Write(const char*, qint64) override { throw EOSError::CreateFromCode(ERROR_ACCESS_DENIED); }
  qint64 Seek(qint64 pOffset, int pOrigin) override
  {
    // Origin 1 counts from the current position, 2 from the end and anything else from the start:
    // with 100 bytes, offset -10 and origin 2 seek to 90.
    const qint64 lFrom = pOrigin == 1 ? fDevice->pos() : pOrigin == 2 ? fDevice->size() : 0;
    if (!fDevice->seek(lFrom + pOffset))
      throw EOSError::CreateFromCode(ERROR_INVALID_DATA);
    return fDevice->pos();
  }
  qint64 Size() override { return fDevice->size(); }
  void SetSize(qint64) override { throw EOSError::CreateFromCode(ERROR_ACCESS_DENIED); }

private:
  std::unique_ptr<QIODevice> fDevice;
};

} // namespace

Ref<IZipStorageService> TZipOperations::GetZipStorageService()
{
  const Ref<IZipStorageService> lZip = Supports<IZipStorageService>(GetRemoteStorageService());
  if (!lZip)
    throw EInvalidOperation(ResStr("A ZipStorageService is required to perform operations."));
  return lZip;
}

QString TZipOperations::EntryPath(const Ref<IZipStorageService>& pService, const Ref<IHierarchicalObject>& pObject)
{
  QString lInside = pService->InsidePath(pObject->GetFullPath());
  // One form per entry comes out: a folder given as "docs" or "docs//" becomes "docs/", and a file
  // has no trailing "/". The archive itself stays empty, which CheckIfValid uses to recognise it.
  while (lInside.endsWith(u'/'))
    lInside.chop(1);
  if (!lInside.isEmpty() && pObject->IsFolder())
    lInside += u'/';
  return lInside;
}

bool TZipOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  switch (TShellAction(pCommand)) {
  case saDefault:
  case saOpen:
  case saCopy:
  case saDelete:
  case saDeleteNoUndo: return true;
  case saPaste: return pObject && CanPaste(pObject);
  case saRename:
    return !pObject || pObject->GetHierarchicalObjectType() == htFolder ||
           pObject->GetHierarchicalObjectType() == htFile;
  case saCreateNewFolder:
    return !pObject || pObject->GetHierarchicalObjectType() == htFolder ||
           pObject->GetHierarchicalObjectType() == htFileCollection;
  default: return false;
  }
}

bool TZipOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  if (!TBaseRemoteStorageRootOperations::CheckIfValid(pObject))
    return false;
  // Null passes on the inherited checks alone, without asking for the service.
  if (!pObject)
    return true;
  const Ref<IZipStorageService> lService = GetZipStorageService();
  const QString lInside = EntryPath(lService, pObject);
  if (lInside.isEmpty())
    return true;
  try {
    // The comparison is exact, including case and a folder's trailing "/", so it depends on the
    // form EntryPath produces.
    return lService->GetZipFile()->GetFileNames().contains(lInside);
  } catch (const EOSError&) {
    return false; // the archive is gone or damaged: nothing in it exists
  }
}

Ref<IStream> TZipOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  (void)pRetrieval;
  if (!pObject || pObject->GetHierarchicalObjectType() != htFile)
    return nullptr;
  const Ref<IZipStorageService> lService = GetZipStorageService();
  std::unique_ptr<QIODevice> lEntry = lService->GetZipFile()->OpenStream(EntryPath(lService, pObject));
  if (!lEntry)
    return nullptr;
  return Make<TZipEntryStream>(std::move(lEntry));
}

void TZipOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  // Fetched before the switch, so a root without a ZIP service raises EInvalidOperation for every
  // command, even one the switch ignores.
  const Ref<IZipStorageService> lService = GetZipStorageService();
  switch (TShellAction(pOperation)) {
  case saDefault:
  case saOpen: OpenEntry(lService, pObject); return;
  case saCopy:
    if (pOperation.Destination.isEmpty()) {
      TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation); // the path to the clipboard
      return;
    }
    // The new item is at the destination, so that path is announced and not the source entry.
    lService->CopyFile(pObject->GetFullPath(), pOperation.Destination);
    NotifyViaRoot(pOperation.Destination, tvoAdd);
    return;
  case saDelete:
  case saDeleteNoUndo:
  case saPaste: TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation); return;
  case saRename:
    lService->Rename(pObject, pOperation.Destination);
    NotifyViaRoot(pObject, tvoChanged);
    return;
  case saCreateNewFolder:
    if (pObject && !pObject->IsFolder())
      throw EInvalidOperation(ResStr("Creating a subfolder of a file is not possible."));
    if (pOperation.Destination.isEmpty())
      throw EInvalidOperation(ResStr("A folder needs a name."));
    // A null object stands for the top level of the archive and is passed on as a null parent;
    // there is then no object to notify about.
    lService->CreateFolder(pOperation.Destination, pObject ? Ref<IHierarchicalBase>(pObject) : nullptr);
    if (pObject)
      NotifyViaRoot(pObject, tvoChanged);
    return;
  default: return;
  }
}

void TZipOperations::OpenEntry(const Ref<IZipStorageService>& pService, const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject || pObject->IsFolder())
    return; // folders are browsed, not opened
  const QString lInside = EntryPath(pService, pObject);
  const QString lName = TPath::ExtractFileName(lInside);
  bool lExtractAll = false;
  if (lName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
    TTaskDialogProperties lQuestion;
    lQuestion.Caption = ResStr("ZIP-compressed folder");
    lQuestion.Text = ResStr("The application might be dependent on other compressed files inside this folder. "
                            "Consider extracting all files before running the application.");
    lQuestion.CommandButtons = {{ResStr("Extract files"), QString(), cExtractFilesAnswer},
                                {ResStr("Run anyway"), QString(), cRunAnywayAnswer}};
    lQuestion.DefaultButton = TDialog::ModalResultOf(drCancel);
    lQuestion.EscapeAnswer = lQuestion.DefaultButton;
    const int lAnswer = TDialog::ShowTaskDialog(lQuestion);
    // Any answer but the two buttons ends here, before a temporary folder is requested.
    if (lAnswer != cExtractFilesAnswer && lAnswer != cRunAnywayAnswer)
      return;
    lExtractAll = lAnswer == cExtractFilesAnswer;
  }
  // The desktop's handler is the dialog host's: a run without a window has none, and then
  // nothing is extracted either.
  const Ref<IQivWebPageHost> lOpener = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lOpener)
    return;
  // A new folder of its own, removed when the program ends.
  const QString lPlaced = TTemporaryFiles::Get(TPath::ExtractFileExtension(lName).mid(1),
                                               TPath::ExtractFullPathWithoutExtension(lName), true);
  // The generated path only serves to find its folder; the entry is written there under its own
  // name.
  const QString lFolder = TPath::GetParentFolder(lPlaced);
  QString lToOpen;
  if (lExtractAll) {
    pService->ExtractTo(lFolder, QStringLiteral("*"));
    // The entry keeps its path inside the archive, so "bin/app.exe" is opened in "bin" beside its
    // extracted neighbours. Without full extraction it lands directly in the folder as "app.exe".
    lToOpen = lFolder + u'/' + lInside;
  } else {
    lToOpen = lFolder + u'/' + lName;
    pService->Download(pObject, lToOpen);
  }
  // Full encoding keeps characters that have a meaning in URLs part of the file name: "a #1.txt"
  // is passed as "a%20%231.txt".
  lOpener->OpenWebPage(QUrl::fromLocalFile(lToOpen).toString(QUrl::FullyEncoded));
}

QString TZipOperations::ProtocolPrefix() const
{
  return TZipEnumerator::ProtocolPrefix();
}

void RegisterZipOperations()
{
  // The key comes from the same function as ProtocolPrefix, so the two cannot drift apart.
  TQivGlobalContainer::RegisterType<IRootOperations, TZipOperations>(TZipEnumerator::ProtocolPrefix());
}

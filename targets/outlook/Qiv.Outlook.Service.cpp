#include "targets/outlook/Qiv.Outlook.Service.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Errors.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "targets/outlook/Qiv.Outlook.MessageFile.h"

TOutlookService::TOutlookService(const QString& pFileName)
    : TBaseRemoteStorageService(pFileName)
    , fFileName(pFileName)
{
}

std::shared_ptr<const TMailboxListing> TOutlookService::Listing()
{
  std::lock_guard lGuard(fLock);
  TByHandleFileInformation lNow;
  try {
    TFile::GetFileInformation(fFileName, lNow);
  } catch (const EOSError&) {
    fListing.reset(); // gone or unreadable: the read below names the file in its error
  }
  const auto lSame = [&] {
    return lNow.VolumeSerialNumber == fReadFrom.VolumeSerialNumber && lNow.FileIndex == fReadFrom.FileIndex &&
           lNow.FileSize == fReadFrom.FileSize && lNow.LastWriteTime == fReadFrom.LastWriteTime;
  };
  if (!fListing || !lSame()) {
    fListing.reset();
    fListing = ReadMailboxFile(fFileName);
    fReadFrom = lNow;
  }
  return fListing;
}

QString TOutlookService::ReadOnlyMessage(const QString& pFileName)
{
  return QStringLiteral("The mailbox file \"%1\" is scanned read-only: nothing in it can be changed.").arg(pFileName);
}

void TOutlookService::RaiseReadOnly() const
{
  throw EOSError(ReadOnlyMessage(fFileName), ERROR_WRITE_PROTECT);
}

void TOutlookService::Delete(const Ref<IHierarchicalBase>&, bool)
{
  RaiseReadOnly();
}

void TOutlookService::Upload(const QString&, const Ref<IHierarchicalBase>&, bool)
{
  RaiseReadOnly();
}

TMailboxItem TOutlookService::ItemOf(const Ref<IHierarchicalBase>& pObject)
{
  if (!pObject)
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, fFileName);
  const QString lAddress = pObject->GetFullPath();
  QString lFile, lInside;
  if (!TRDOEnumerator::SplitAddress(lAddress, lFile, lInside) || lFile != fFileName)
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, lAddress);
  const QStringList lParts = lInside.split(u'/');
  if (lParts.size() < 2) // the store itself, or nothing below the file
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, lAddress);
  const std::shared_ptr<const TMailboxListing> lListing = Listing();
  int lFolder = 0;
  for (qsizetype i = 1; i + 1 < lParts.size(); ++i) {
    int lFound = -1;
    for (const int lSub : lListing->Folders[size_t(lFolder)].SubFolders)
      if (lListing->Folders[size_t(lSub)].Name == lParts[i]) {
        lFound = lSub;
        break;
      }
    if (lFound < 0)
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, lAddress);
    lFolder = lFound;
  }
  const QString lWanted = pObject->GetFormattedString(Own(vt_ObjectID));
  const TMailboxItem* lMatch = nullptr;
  int lMatches = 0;
  for (const TMailboxItem& lItem : lListing->Folders[size_t(lFolder)].Items) {
    if (TRDOItemEnumerator::ItemName(lItem) != lParts.last())
      continue;
    if (!lWanted.isEmpty() && lWanted == QString::number(lItem.Identifier))
      return lItem;
    lMatch = &lItem;
    ++lMatches;
  }
  if (lMatches == 0)
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, lAddress);
  if (lMatches > 1) // the name alone does not say which
    throw EOSError(
        QStringLiteral("\"%1\" names %2 items of the mailbox file; none was chosen.").arg(lAddress).arg(lMatches),
        ERROR_FILE_NOT_FOUND);
  return *lMatch;
}

QByteArray TOutlookService::MessageFileOf(const Ref<IHierarchicalBase>& pObject)
{
  return MessageFileBytes(ReadMailboxMessage(fFileName, ItemOf(pObject).Identifier));
}

void TOutlookService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  const QByteArray lBytes = MessageFileOf(pObject);
  TReportFile lFile(pLocalPath, TReportFile::TKind::Replace);
  lFile.SetPermissions(0600);
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
}

TMailboxFile& TOutlookService::OpenFile()
{
  const std::shared_ptr<const TMailboxListing> lListing = Listing();
  if (!fFile || fFileFor != lListing) {
    fFile.reset();
    fFile = std::make_unique<TMailboxFile>(fFileName);
    fFileFor = lListing;
  }
  return *fFile;
}

QString TOutlookService::BodyTextOf(uint32_t pIdentifier)
{
  std::lock_guard lGuard(fFileLock);
  return OpenFile().BodyText(pIdentifier);
}

namespace {

std::mutex gOpenerLock;
TOutlookService::TOpener gOpener; // empty: the desktop's

} // namespace

void TOutlookService::SetOpener(TOpener pOpener)
{
  std::lock_guard lGuard(gOpenerLock);
  gOpener = std::move(pOpener);
}

void TOutlookService::DisplayItem(const Ref<IHierarchicalBase>& pObject)
{
  const QString lCopy = TTemporaryFiles::Get(QStringLiteral("msg"));
  Download(pObject, lCopy);
  TOpener lOpener;
  {
    std::lock_guard lGuard(gOpenerLock);
    lOpener = gOpener;
  }
  if (lOpener)
    lOpener(lCopy);
  else
    TProcess::OpenDocument(lCopy);
}

void TOutlookService::CopyFile(const QString&, const QString&)
{
  RaiseReadOnly();
}

void TOutlookService::CreateFolder(const QString&, const QString&, const QString&)
{
  RaiseReadOnly();
}

void TOutlookService::PerformAuthAttempt(const TURL&) {}

bool TOutlookService::PerformAnonymousAttempt(const TURL&)
{
  return true;
}

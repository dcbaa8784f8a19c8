#include "targets/outlook/Qiv.Outlook.Service.h"

#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.Errors.h"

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

void TOutlookService::Download(const Ref<IHierarchicalBase>&, const QString&)
{
  throw EOSError(QStringLiteral("Items of the mailbox file \"%1\" cannot be saved as files.").arg(fFileName),
                 ERROR_NOT_SUPPORTED);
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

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
  if (!fListing)
    fListing = ReadMailboxFile(fFileName);
  return fListing;
}

void TOutlookService::DropListing()
{
  std::lock_guard lGuard(fLock);
  fListing.reset();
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

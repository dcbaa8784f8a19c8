// The storage service of the "outlook:" target on this system: one object per mailbox file
// (PST, OST), made by the target's root enumerator (not registered in the container), which
// hands it to its child enumerators and to the root operations. The file is read whole,
// through the mailbox library's seam (Qiv.PffFile.h), on the first use; the listing is then
// shared read-only by every enumerator of the scan, and by later scans as long as the file
// is the same (device, inode, size and modification time unchanged).
//
// The target is read-only: every operation that would change the file (delete, upload,
// copy into it, new folder) raises EOSError 19 saying so, and nothing is written.
//
// Threads: any thread; the listing is made under a lock and read only afterwards.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "targets/outlook/Qiv.PffFile.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <memory>
#include <mutex>

class TOutlookService : public TBaseRemoteStorageService
{
public:
  explicit TOutlookService(const QString& pFileName);

  // The mailbox's listing: the one kept while the file is the same, else read now (the
  // errors of ReadMailboxFile).
  std::shared_ptr<const TMailboxListing> Listing();
  const QString& GetFileName() const noexcept { return fFileName; }

  // The text of every refused change: the file and that it is read-only.
  static QString ReadOnlyMessage(const QString& pFileName);
  [[noreturn]] void RaiseReadOnly() const;

  // IRemoteStorageService: the changes are refused (see above).
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  // Items cannot be saved out of the file as message files: EOSError 50.
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

protected:
  // A local file needs no sign-in.
  void PerformAuthAttempt(const TURL& pURL) override;
  bool PerformAnonymousAttempt(const TURL& pURL) override;

private:
  QString fFileName;
  std::mutex fLock; // guards fListing and fReadFrom
  std::shared_ptr<const TMailboxListing> fListing;
  TByHandleFileInformation fReadFrom; // the file as it was when fListing was read
};

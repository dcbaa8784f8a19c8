// The storage service of the "outlook:" target on this system: one object per mailbox file
// (PST, OST), made by the target's root enumerator (not registered in the container), which
// hands it to its child enumerators and to the root operations. The file is read whole,
// through the mailbox library's seam (Qiv.PffFile.h), on the first use; the listing is then
// shared read-only by every enumerator of the scan, and by later scans as long as the file
// is the same (device, inode, size and modification time unchanged).
//
// The target is read-only: every operation that would change the file (delete, upload,
// copy into it, new folder) raises EOSError 19 saying so, and nothing is written. An item
// can be saved out of it as a message file (.msg, Qiv.Outlook.MessageFile.h), whatever its
// kind, and opened: saved as a temporary message file that the desktop's opener opens.
//
// Threads: any thread; the listing is made under a lock and read only afterwards.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "targets/outlook/Qiv.PffFile.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <functional>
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
  // Saves the item behind pObject as a message file at pLocalPath, through the program's
  // report writer: a new file beside the target renamed over it when complete (a link at
  // the target is replaced, never written through; a failed save leaves the former file),
  // readable by its owner only, as the mail it holds. Errors: those of ItemOf and of the
  // mailbox reading; the writer's, naming pLocalPath.
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  // The message file's bytes of the item behind pObject.
  QByteArray MessageFileOf(const Ref<IHierarchicalBase>& pObject);
  // Opens the item behind pObject: saved as a temporary message file (in the user's own
  // temporary folder, removed when the program ends) and handed to the opener, by default
  // the desktop's (TProcess::OpenDocument).
  void DisplayItem(const Ref<IHierarchicalBase>& pObject);
  using TOpener = std::function<void(const QString& pFileName)>;
  // Puts pOpener in place of the desktop's opener (tests); an empty one restores it.
  static void SetOpener(TOpener pOpener);

  // The item behind pObject, found by its address below the file (store, folders, item
  // name); an item name that a folder holds more than once is told apart by the object's
  // vt_ObjectID. EOSError 3 for an address of another file or of no folder, 2 for no item.
  TMailboxItem ItemOf(const Ref<IHierarchicalBase>& pObject);
  // The plain-text body of item pIdentifier of the listing in hand (TMailboxFile, kept open
  // while the file is the same); empty when it has none.
  QString BodyTextOf(uint32_t pIdentifier);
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
  // The file opened for the single lookups, and the listing it was opened with; fFileLock
  // guards both.
  std::mutex fFileLock;
  std::unique_ptr<TMailboxFile> fFile;
  std::shared_ptr<const TMailboxListing> fFileFor;
  // fFile, opened again when the listing was read again; called with fFileLock held.
  TMailboxFile& OpenFile();
};

// The steps of the file-operation engine that remove or replace existing local files:
// deleting one item to the trash or for good, the recycling of all items of one root at
// once, the numbered backup of a file about to be replaced, and the replacement of a
// duplicate by a link to the file that remains. The operation work items call them for
// one object (or one root's objects) with their log; each handled item reaches the log once.
//
// The trash is the desktop's (MoveToTrash in platform/Platform.Trash.h); TTrashRecycleBin
// is the container's IRecycleBinPutter over it (RegisterRecycleBinPutter). An item that
// cannot go to a trash stays where it is, and the failure is its result.
//
// Pure routines over paths; any thread may call.
#pragma once

#include "fileops/Qiv.FileOperations.Log.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Moves items into the desktop's trash; a failure raises EOSError with the Windows code of
// the errno and the item's path (nothing is deleted then).
class TTrashRecycleBin : public TInterfacedObject, public virtual IRecycleBinPutter
{
public:
  void DeleteWithUndo(const QString& pPath) override;
};

// Registers TTrashRecycleBin as the IRecycleBinPutter of the global container.
void RegisterRecycleBinPutter();

// The two files of a link replacement as compared: device and inode of each, in the form
// TFile::GetFileInformation gives them (VolumeSerialNumber, FileIndex).
struct TLinkPairIdentity
{
  uint64_t SourceVolume = 0;
  uint64_t SourceIndex = 0;
  uint64_t KeptVolume = 0;
  uint64_t KeptIndex = 0;
};

// What deleting one item did.
struct TDeleteItemResult
{
  QString Source;
  uint32_t Error = 0;   // 0: deleted (or already gone, see Skipped); else the Windows code
  bool Skipped = false; // the item no longer existed: neither affected nor failed
  QString Message;      // the error's text (empty when done)
};

class TDeleteOperations
{
public:
  TDeleteOperations() = delete;

  // Backups of a file keep at most this many numbers: none is ever dropped.
  static constexpr int cKeepAllBackups = 2147483647;

  // The destination text of a delete in the log: "Deleted" for good, "Recycle Bin" else.
  static QString DestinationText(bool pNoUndo);

  // Deletes pPath: with pNoUndo for good (a folder with its content, a link as a link),
  // else into the trash (nothing is deleted when no trash takes it). The log (may be nil)
  // gets one line: the result with the destination text, or for an item that is gone
  // already "Success.Skipped. File not found.". pPath is absolute. pListedAsFile: the item
  // was a file when it was listed; a folder found at its place since is left as it is (a
  // failure, logged), never deleted with its content. pParent, when not -1, is a
  // descriptor of the folder that holds the item: a file deleted for good is removed
  // through it, so that no folder swapped in on the way since can take the delete.
  // pUndoScript (may be nil) gets the lines that take an item back out of the trash.
  static TDeleteItemResult DeleteItem(const QString& pPath, bool pNoUndo, const Ref<IFileOperationLogFile>& pLog,
                                      bool pListedAsFile = false, int pParent = -1,
                                      const Ref<IUndoStreamWriter>& pUndoScript = nullptr);

  // Deletes a listed local item (DeleteItem): through the folder that holds it, opened by
  // walking down from its root's folder (TFileOperation::OpenListedParent), so that a
  // folder that a link or another item replaced since the listing takes nothing (a
  // failure with its log line); an item listed as a file stays a file. The one delete of a
  // local item, whichever view or run asked for it.
  static TDeleteItemResult DeleteListedItem(const Ref<IHierarchicalObject>& pItem, bool pNoUndo,
                                            const Ref<IFileOperationLogFile>& pLog,
                                            const Ref<IUndoStreamWriter>& pUndoScript = nullptr);

  // Moves every item of pPaths into the trash, each on its own, and logs each once: a
  // success with "Recycle Bin", a failure with "Deleted" and its error, a vanished item as
  // skipped. One result per item, in order; a failing item does not stop the others.
  // pUndoScript (may be nil) gets the lines that take each item back out of the trash.
  static QList<TDeleteItemResult> RecycleItems(const QStringList& pPaths, const Ref<IFileOperationLogFile>& pLog,
                                               const Ref<IUndoStreamWriter>& pUndoScript = nullptr);

  // Copies pPath to its backup number 0 ("report.txt": "report.bak0.txt"), after the
  // backups present have moved one number up ("Rename old backup" and "Back up existing"
  // lines in the log). Nothing is replaced. Raises EOSError (2 for a missing file).
  // Returns the backup's path.
  static QString BackupFile(const QString& pPath, int pNumberOfBackups, const Ref<IFileOperationLogFile>& pLog);

  // Replaces the duplicate pSource by a link to pDestination, the file that remains: a
  // hard link when both lie on one volume, else, with pSymbolicLinksOnOtherVolumes, a
  // symbolic link to pDestination (both absolute paths). The link is made under a new
  // temporary name beside pSource (TemporaryLinkPrefix and a random part, never over an
  // existing name) and then renamed over it, so pSource keeps its data whenever the link
  // cannot be made or put in place, and a run that dies in between leaves at most that
  // temporary link (RemoveLeftoverLinks takes it away). Returns 0 or the Windows code
  // (never raises): 87 for an empty pDestination, 2 when either file is gone, 336 for a
  // folder, 17 across volumes without symbolic links, 183 when both names are one file
  // already, 50 when pSource has other hard links (its data stays reachable through
  // them, so replacing this name frees nothing and would part it from them), 32 when
  // pSource is open for writing somewhere (asked through a read lease where the file
  // system and the file's owner allow it). Every result is logged ("Replace by link",
  // pSource, pDestination, "Success." or LogLinkFailure's text). pMessage (may be nil)
  // gets the reason of a failure.
  // A symbolic link never leads to a volume whose files are gone after a restart (tmpfs,
  // ramfs) or that is taken away (removable, optical, a phone): 17 with the reason; the
  // kind of each volume is read once (see ForgetLinkTargetVolumes).
  // pCompared (may be nil): the files a caller compared, by device and inode; the
  // duplicate is then replaced only while both names still bear those files, checked
  // before the link is made, on the link made and before it is put in place (13 when one
  // name bears another file, a symbolic link included).
  static uint32_t ReplaceFileByHardLink(const QString& pSource, const QString& pDestination,
                                        bool pSymbolicLinksOnOtherVolumes, const Ref<IFileOperationLogFile>& pLog,
                                        QString* pMessage = nullptr, const TLinkPairIdentity* pCompared = nullptr);

  // Forgets the kinds of volume ReplaceFileByHardLink read: the next replacement across
  // volumes reads them again. A deduplication run calls it when it starts.
  static void ForgetLinkTargetVolumes();

  // The log line of a duplicate pSource that is not replaced by a link to pKept:
  // "Replace by link", both names, "Failed to create link: " and pReason.
  static void LogLinkFailure(const Ref<IFileOperationLogFile>& pLog, const QString& pSource, const QString& pKept,
                             const QString& pReason);

  // The start of the name of every temporary link ReplaceFileByHardLink makes.
  static QString TemporaryLinkPrefix() { return QStringLiteral(".korvalin-link-"); }
  // Removes what a replacement that died between its link and its rename left in
  // pFolder: entries named with TemporaryLinkPrefix that are symbolic links or files with
  // another hard link (the kept file), so that no data goes with them; anything else of
  // that name stays. Each removal is logged ("Remove leftover link"). Returns the count.
  static int RemoveLeftoverLinks(const QString& pFolder, const Ref<IFileOperationLogFile>& pLog);

private:
  // The tests reach SetLinkPlacedHook through it.
  friend class TDeleteOperationsTestSeam;
  // pHook is called with the temporary link's path once it exists and before it is renamed
  // over the duplicate (nil: nothing), so that tests can end a run right there. Set before
  // the replacements run.
  static void SetLinkPlacedHook(void (*pHook)(const QString& pTemporaryLink));
};

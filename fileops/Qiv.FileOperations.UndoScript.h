// The undo script of a move or copy: a POSIX sh script that moves every moved item back
// to its old place and removes every copy that is still as the operation wrote it.
//
// - The operation work item opens it (Open) before the transfer starts, the transfer steps
//   add the lines of each handled item (WriteResult, or the single Write... calls), and
//   the end of the operation calls Finish (footer, then the file is closed).
// - The file is LF-ended text in which every path stands as its bytes (the file-name
//   codec), single-quoted ("'" written as '\'') after "--". It is written through
//   TReportFile, appended at its own name (a replaced script is removed first): no final
//   link followed, a new script made with O_EXCL, mode 0700.
// - What the script does per item:
//   - a moved item: a link left at the old place is removed only while it still points at
//     the moved item; then, when the old place is free, "mkdir -p -- 'dir' && mv -n --
//     'new' 'old'" (a name given to the new place because the target existed is undone
//     too, the item gets its original name back); a taken old place keeps the item where
//     it is and names it on standard error. A move that leaves nothing behind has its
//     line written before the move (WriteMoveAhead): the line then does nothing while the
//     item is still at its old place, and names it when it is at neither place; a target
//     that another file took meanwhile (WriteMoveNotMade) is given back to that file;
//   - a copy: its size, modification and change times and inode are taken when the copy
//     is reported; the script removes it ("rm -f --") only when all four still match,
//     otherwise it keeps it and names it on standard error;
//   - a move out of an archive (or another place that is no file system): named on
//     standard error as one the script cannot put back, and the status is 1;
//   - a folder the operation created (a copied folder, or a folder made for a target):
//     removed at the end by "rmdir", so only when it is empty, deepest first;
//   - an item put into the trash: its line is written before it is renamed into the trash
//     (WriteTrashAhead) and moves it from "files/NAME" of that trash back to its old place
//     ("mv -n", into a folder checked as for a move back) while the entry there is still the
//     item (device and inode), then removes its "info/NAME.trashinfo"; a taken old place
//     keeps the item in the trash and names both. Once it is in the trash (WriteTrashed) a
//     second line names it when it is at neither place (the trash was emptied meanwhile);
//   - a zipped file (WriteUnzip, before the file is deleted): taken out of the archive with
//     "unzip -p" into a new hidden file of its old folder (checked as for a move back), kept
//     only with the size the file had, given its mode and modification time and renamed to
//     its old name with "mv -n"; a zipped link is made again with "ln -s". A taken old
//     place keeps what is there and is named; so is every file when unzip is missing;
//   - what cannot be undone (WriteNotUndone): named on standard error.
//   The script's exit status is 0 when everything was undone, else 1.
// - Each part of a script (one per operation, after its title) is complete once its footer
//   ran: a part whose operation was cut off (killed, so no footer) says on standard error
//   that it is incomplete, when the next part begins or at the end, and the script then
//   ends with status 1.
// - Every call's lines are in the file when it returns (one write, nothing kept back), so
//   a killed operation leaves each line it wrote; a write error raises nothing, the first
//   one is kept for WriteError.
//
// Any thread may write; each call's lines are written under the writer's lock.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QByteArray>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <sys/stat.h>

class IStreamWriter : public virtual IInterface
{
public:
  virtual void WriteLine() = 0;
  virtual void WriteLine(const QByteArray& pText) = 0;
};

// Lines onto the end of a report file, under an exclusive lock.
class TConcurrentStreamWriter : public TDisposableObject, public virtual IStreamWriter
{
public:
  // Opens pFileName (TReportFile: appended, or replaced when pReplace); raises EOSError.
  TConcurrentStreamWriter(const QString& pFileName, bool pReplace);

  void WriteLine() override;
  void WriteLine(const QByteArray& pText) override;
  // Closes the file, keeping what was written; a second call does nothing.
  void Dispose() override;

  // The target's length before this writer.
  qint64 FormerLength() const { return fFormerLength; }
  QString WriteError();

protected:
  // pLines, each followed by LF, as one write to the file under the lock: they are in the
  // file when this returns.
  void WriteLines(const QList<QByteArray>& pLines);
  void SetPermissions(mode_t pMode);

private:
  TSlimReaderWriterLock fLock; // guards the fields below
  std::unique_ptr<TReportFile> fFile;
  qint64 fFormerLength = 0;
  QString fWriteError;
};

class IUndoStreamWriter : public virtual IStreamWriter, public virtual IDisposable
{
public:
  // The first lines of a new script: the interpreter line, the status variable, the
  // starting message.
  virtual void AddHeader() = 0;
  // Comment lines naming the product and the time of this operation.
  virtual void AddTitle() = 0;
  // The removal of the created folders, the closing comments and the status test.
  virtual void AddFooter() = 0;
  // pCopy was made by the operation: it is removed again when unchanged. pCopy is looked
  // at now, so call it once the copy is complete (times and permissions set).
  virtual void WriteDeleteOperation(const QString& pCopy) = 0;
  // pSource was moved to pDestination and left pLinkType at pSource (ltNone: nothing).
  virtual void WriteMoveOperation(const QString& pSource, const QString& pDestination, TLinkType pLinkType) = 0;
  // pSource is about to be moved to pDestination, leaving nothing at pSource: its line is
  // written before the move, so that an operation cut off meanwhile is still undone. The
  // line does nothing when the item is still at pSource (the move failed or never came).
  virtual void WriteMoveAhead(const QString& pSource, const QString& pDestination) = 0;
  // WriteMoveAhead for each pair (source, destination) in order, as one write: a batch of
  // renames, all of whose lines are in the file before the first of them is made.
  virtual void WriteMovesAhead(const QList<QPair<QString, QString>>& pMoves) = 0;
  // The move written ahead from pSource to pDestination failed: what stands at pDestination
  // now is not the item and must stay there, also when the item is moved elsewhere next.
  virtual void WriteMoveNotMade(const QString& pSource, const QString& pDestination) = 0;
  // One rename of a ring of renames (each name taken by the next item; one item goes
  // through a temporary name): written before the ring's first rename, it moves what stands
  // at pDestination back to pSource only while that is the item pItemNow names now (device
  // and inode), and names it when pSource is taken. So the ring's lines, in the reverse
  // order of its renames, undo it from any point a cut-off run left it at.
  virtual void WriteRingRenameAhead(const QString& pSource, const QString& pDestination, const QString& pItemNow) = 0;
  // pFolder did not exist before the operation made it.
  virtual void WriteCreatedFolder(const QString& pFolder) = 0;
  // pSource, an item of the archive pArchive (empty: of a place that is no file system),
  // was moved to pDestination: no shell command puts it back, so the script names it on
  // standard error and ends with status 1.
  virtual void WriteMoveNotUndoable(const QString& pSource, const QString& pDestination, const QString& pArchive) = 0;
  // pSource is about to be renamed into the trash pTrashFolder as "files/pTrashedName", its
  // info file written: the line puts it back when it is there, and does nothing otherwise
  // (the rename failed, or another name took the item). pSource is looked at now.
  virtual void WriteTrashAhead(const QString& pSource, const QString& pTrashFolder, const QString& pTrashedName) = 0;
  // pSource is in the trash pTrashFolder as "files/pTrashedName" (after WriteTrashAhead): the
  // line names it when it is neither there nor back at pSource.
  virtual void WriteTrashed(const QString& pSource, const QString& pTrashFolder, const QString& pTrashedName) = 0;
  // pOriginal was archived as the entry pEntryName of the archive pArchive and is about to be
  // deleted: the line takes it out of the archive again. pOriginal is looked at now.
  virtual void WriteUnzip(const QString& pArchive, const QString& pEntryName, const QString& pOriginal) = 0;
  // pPath was changed by the operation in a way the script cannot undo: it names pPath after
  // pReason on standard error, and the script ends with status 1.
  virtual void WriteNotUndone(const QString& pPath, const QString& pReason) = 0;

  // One handled source: a successful move or copy writes its lines (a copied folder counts
  // as created); a failure, or another operation, writes nothing.
  virtual void WriteResult(TFileOperationType pOperation, const QString& pSource, const QString& pDestination,
                           bool pSucceeded, TLinkType pLinkLeft, bool pIsFolder) = 0;
  // The end of the operation: AddFooter, then the file is closed (Dispose).
  virtual void Finish() = 0;
};

class TFileOperationsUndoStreamWriter : public TConcurrentStreamWriter, public IUndoStreamWriter
{
public:
  // Opens the script; a new one (also when pReplace) gets the header, every one the title.
  // pReplace removes the former script first (a link at the name is removed, not followed),
  // so that the new one stands at its name from its first line. Raises EOSError.
  static Ref<IUndoStreamWriter> Open(const QString& pFileName, bool pReplace);

  TFileOperationsUndoStreamWriter(const QString& pFileName, bool pReplace);

  void AddHeader() override;
  void AddTitle() override;
  void AddFooter() override;
  void WriteDeleteOperation(const QString& pCopy) override;
  void WriteMoveOperation(const QString& pSource, const QString& pDestination, TLinkType pLinkType) override;
  void WriteMoveAhead(const QString& pSource, const QString& pDestination) override;
  void WriteMovesAhead(const QList<QPair<QString, QString>>& pMoves) override;
  void WriteMoveNotMade(const QString& pSource, const QString& pDestination) override;
  void WriteRingRenameAhead(const QString& pSource, const QString& pDestination, const QString& pItemNow) override;
  void WriteCreatedFolder(const QString& pFolder) override;
  void WriteMoveNotUndoable(const QString& pSource, const QString& pDestination, const QString& pArchive) override;
  void WriteTrashAhead(const QString& pSource, const QString& pTrashFolder, const QString& pTrashedName) override;
  void WriteTrashed(const QString& pSource, const QString& pTrashFolder, const QString& pTrashedName) override;
  void WriteUnzip(const QString& pArchive, const QString& pEntryName, const QString& pOriginal) override;
  void WriteNotUndone(const QString& pPath, const QString& pReason) override;

  // pEntryName as an unzip pattern that matches that name alone: each wildcard character, the
  // backslash and a leading "-" in brackets.
  static QByteArray UnzipPattern(const QString& pEntryName);
  void WriteResult(TFileOperationType pOperation, const QString& pSource, const QString& pDestination, bool pSucceeded,
                   TLinkType pLinkLeft, bool pIsFolder) override;
  void Finish() override;

  // What the run says of an item WriteMoveNotUndoable names, one line.
  static QString NotUndoableText(const QString& pSource, const QString& pDestination, const QString& pArchive);
  // pPath as its bytes in single quotes, each "'" written as '\''.
  static QByteArray EscapePath(const QString& pPath);
  // pBytes so quoted.
  static QByteArray QuoteForShell(QByteArray pBytes);

private:
  // The test that pPath is still what it is now (size, times, inode), for "if"; empty
  // when pPath cannot be looked at. pMayHaveFurtherNames: the operation may add names to
  // pPath or has done so (a copy of a file of several names), which moves its change time.
  static QByteArray UnchangedTest(const QString& pPath, bool pMayHaveFurtherNames = false);
  // The same from pStat, pPath's status taken with at least cUnchangedMask.
  static QByteArray UnchangedTest(const QString& pPath, const struct statx& pStat, bool pMayHaveFurtherNames = false);
  // The same test onto the end of pTo, for pPath quoted (EscapePath).
  static void AppendUnchangedTest(QByteArray& pTo, QByteArrayView pQuotedPath, const struct statx& pStat,
                                  bool pMayHaveFurtherNames);
  static constexpr unsigned cUnchangedMask = STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_NLINK;
  // The line of WriteDeleteOperation; pMayHaveFurtherNames as for UnchangedTest.
  void WriteCopyRemoval(const QString& pCopy, bool pMayHaveFurtherNames);
  // The line that moves pDestination back to pSource; pAhead: written before the move.
  // Where either path is longer than the system takes (the shell reaches no such name), the
  // line names the item and fails. pFolderArguments: FolderArguments of pSource's folder
  // when the caller has it; pSourceFolder: that folder opened (O_PATH), where pSource is
  // looked at by its name, or -1.
  QByteArray MoveBackLine(const QString& pSource, const QString& pDestination, bool pAhead,
                          const QByteArray* pFolderArguments = nullptr, int pSourceFolder = -1);
  // The arguments of korvalin_undo_folder for pFolder: the folder and its place on disk
  // now (FolderOnDisk), each quoted.
  static QByteArray FolderArguments(const QString& pFolder);
  // The line that prints pFormat (printf's, with "\\n") with pArguments on standard error
  // and sets the failed status: what a script names and cannot undo.
  static QByteArray NotUndoneLine(const QByteArray& pFormat, const QByteArray& pArguments);
  // Whether the file at pPath has other names, or had them when an earlier item of this
  // script was written (a name moved away earlier leaves the others with fewer links).
  bool HasOtherNames(const QString& pPath);
  // The same from pPath's status (type, links and inode).
  bool HasOtherNames(const struct statx& pStat);

  TSlimReaderWriterLock fFoldersLock; // guards fCreatedFolders
  QStringList fCreatedFolders;
  TSlimReaderWriterLock fLinkedLock;     // guards fLinked
  QSet<QPair<quint64, quint64>> fLinked; // device and inode of each file seen with other names
};

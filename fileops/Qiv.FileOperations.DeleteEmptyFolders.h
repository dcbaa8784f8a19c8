// The removal of the folders a file operation emptied: the parents of the operation's
// sources, deepest first, each removed only while it is really empty on disk (rmdir, never
// a tree delete). A link to a folder is no folder here: it is neither followed nor removed.
// The operation's work item calls it once, at the end of a move, delete or zip.
//
// Any thread may call; the log and the error list are the operation's.
#pragma once

#include "fileops/Qiv.FileOperations.Log.h"

#include <QString>
#include <QStringList>
#include <atomic>

class TDeleteEmptyFolders
{
public:
  TDeleteEmptyFolders() = delete;

  // Removes each folder of pCandidates (they may repeat; each is visited once) that is
  // empty, deeper ones before their parents, so a parent that a removal empties goes too
  // when it is a candidate itself. Each removal is logged ("Deleting empty folder", the
  // folder, "Deleted", "Success."); a folder that still holds anything, is gone or is a
  // link stays without a line; a removal that fails is logged as an error of that folder
  // and its path added to pFailed (may be nil), and the others go on. A set pCancelled
  // (may be nil) ends the work before the next folder. Returns the number removed.
  static int Run(const QStringList& pCandidates, const Ref<IFileOperationLogFile>& pLog, QStringList* pFailed,
                 const std::atomic<bool>* pCancelled = nullptr);
};

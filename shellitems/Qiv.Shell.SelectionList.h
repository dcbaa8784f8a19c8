// TQivSelectionList: the checked paths behind the check boxes of the shell tree and lists.
// It stores only the topmost checked things: a file as its path, a folder with everything
// below it as "path/*" (the root as "/*"), and answers the check state of any path or
// item from them. Checking the last unchecked child of a folder replaces the children's
// entries by the folder's; unchecking something below a checked folder replaces the
// folder's entry by entries for everything else.
//
// Paths are local paths with "/" as delimiter; comparisons are exact (case-sensitive, as
// the file system is). Links are entries of their own: a link to a folder is a file entry,
// never entered.
//
// Entry changes and state queries take the list's own lock (the writing thread may query
// again inside a change); the callbacks run on the thread that changed the list, with the
// lock held. Meant for the main thread; any thread may query.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

// The deepest folder level below an entry that GetListOfAllFiles enters.
constexpr int cMaxSelectionWalkDepth = 1024;

// The most bytes of an ini file that the selection is saved into or loaded from.
constexpr qint64 cMaxSelectionIniFileSize = 16 << 20;

class TQivSelectionList
{
public:
  // Fired for each entry added or removed (pPath the entry; "" after an update ends).
  std::function<void(const QString& pPath)> OnChange;
  // The owner's check boxes to refresh: the item of pPath (a folder without its "/*"), all
  // of them for "". Fired as OnChange is, but not inside BeginUpdate/EndUpdate.
  std::function<void(const QString& pPath)> OnRefreshCheckBoxes;
  // A path that is neither file nor folder was to be checked.
  std::function<void(const QString& pPath)> OnInvalidPath;
  // Drop paths that are not there instead of entering them (default).
  bool RemoveInvalidPaths = true;

  static TQivSelectionState BoolToSelectionState(bool pValue) { return pValue ? ssChecked : ssUnChecked; }
  // Whether something that is no folder is at pPath (lstat); whether a folder is.
  static bool IsFile(const QString& pPath);
  static bool IsFolder(const QString& pPath);
  // The folder holding pPath, with its trailing "/" ("/a/b/" and "/a/b" give "/a/").
  static QString GetParentPathFromPath(const QString& pPath);
  static bool IsFolderToIgnore(const QString& pName) { return pName == u"." || pName == u".."; }

  void AddPathToSelection(const QString& pPath);
  void RemovePathFromSelection(const QString& pPath);
  void AddPIDLToSelection(const Ref<IItemIdList>& pItem);
  void RemovePIDLFromSelection(const Ref<IItemIdList>& pItem);
  // Entries at pOldPath or below it follow the rename; no event.
  void PathWasRenamed(const QString& pOldPath, const QString& pNewPath);
  void Clear();
  // Clears, then checks each path in order.
  void SetPaths(const QStringList& pPaths);
  QStringList Paths() const;

  // Nesting; the outermost EndUpdate fires OnChange and OnRefreshCheckBoxes with "".
  void BeginUpdate();
  void EndUpdate();

  // ssDisabled for an empty path and one that is not there; else checked (the path or a
  // folder above it is entered; pIsSubItemOf then tells which), grayed (something below
  // it is entered) or unchecked.
  TQivSelectionState GetPathState(const QString& pPath, bool& pIsSubItemOf) const;
  TQivSelectionState IsPathSelected(const QString& pPath) const;
  // Computer: grayed when any path is entered, else disabled; nil: disabled; other items
  // by their path.
  TQivSelectionState IsPIDLSelected(const Ref<IItemIdList>& pItem, bool& pIsSubItemOf) const;
  // The highest folder whose whole content is checked once pPath is; pPath itself when
  // its folder holds something unchecked.
  QString CompletePathSelected(const QString& pPath) const;

  int Count() const;
  bool IsEmpty() const { return Count() == 0; }
  bool IsLocalPathSelected() const;
  // The entries, one a line.
  QString ToString() const;
  // Every selected file: the file entries, then the files below each folder entry, depth
  // first in listing order (links are files, never entered), down to
  // cMaxSelectionWalkDepth levels.
  QStringList GetListOfAllFiles() const;

  // Writes the entries as the keys of [pSection] ("/data/*=", one a line, in order),
  // replacing that section and keeping the rest of the file. The file is written beside
  // and renamed over pFileName (a link there is replaced, never written through). An entry
  // holding a line break cannot be a key and is left out. Raises EOSError; a file past
  // cMaxSelectionIniFileSize, or one that cannot be read, is left as it is.
  void SaveToIniFile(const QString& pFileName, const QString& pSection) const;
  // Clears, then checks the keys of [pSection] in file order (each up to its last "=");
  // a missing file or section gives an empty selection. Raises EOSError for a file that
  // cannot be read or is past the limit (the selection then stays as it was).
  void LoadFromIniFile(const QString& pFileName, const QString& pSection);

private:
  bool NormalizeSelectionPath(QString& pPath) const;
  bool IsCoveredBySelection(const QString& pPath) const;
  TQivSelectionState GetListedPathState(const QString& pPath, bool& pIsSubItemOf) const;
  void RemoveEntriesBelow(const QString& pPath);
  bool IsCompletelySelected(const QString& pPath) const;
  QString FindTopCompleteFolder(const QString& pDir, const QString& pPath) const;
  QString ExpandSelectionExcept(const QString& pDir, const QString& pExceptPath);
  void DeleteEntry(qsizetype pIndex);
  void DoChange(const QString& pPath);

  mutable std::recursive_mutex fLock;
  QStringList fList; // guarded by fLock
  std::atomic<int> fIsUpdating{0};
};

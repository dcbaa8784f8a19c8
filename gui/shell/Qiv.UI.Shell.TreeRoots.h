// The top level of the shell tree on Linux: Computer (the mounted drives below it), Home,
// the user's XDG folders, the local bookmarks of the desktop's file chooser
// ($XDG_CONFIG_HOME/gtk-3.0/bookmarks) and the Trash folders of the user; and the desktop's
// places (Quick Access, Libraries, Network), roots whose level is a list of rows from the
// places' own sources rather than a folder.
//
// The bookmarks file comes from other programs: at most cMaxBookmarksFileSize bytes and
// cMaxBookmarks lines are read, and only "file:" URIs of this machine are taken (an empty
// host or "localhost"); other lines (remote places, comments) are skipped. A bookmark
// that is no folder is left out, and so is one already shown as another root.
//
// The program changes the file only to add or remove a bookmark of a folder: the file is
// replaced whole by a new one made beside it (O_EXCL, the old file's permissions) and
// renamed over it, so readers never see half a file; every other line stays byte for
// byte. A link, or anything but a regular file, at the file's name is refused, and so is
// a file past cMaxBookmarksFileSize: neither is written through nor cut short.
//
// Everything reads the environment afresh; any thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "windows/main/Korvalin.UI.Places.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

constexpr qint64 cMaxBookmarksFileSize = 64 * 1024;
constexpr int cMaxBookmarks = 1000;

// Where the level of a root that is no folder comes from (the desktop's places): its rows,
// each a caption and the path it stands for, in their order.
struct TQivShellTreeRowSource
{
  std::function<QList<TShellPlaceRow>()> List;
  // Listed on the worker pool (the network): a busy row shows meanwhile.
  bool Slow = false;
  // The rows show no level of their own (Quick Access entries).
  bool LeafRows = false;
  // The rows go in the tree's order of folders (the folders of a share), not in the order
  // the source lists them.
  bool Sorted = false;
  // The caption of the busy row (Slow).
  QString BusyCaption;
  // Where the level of each row comes from, when the rows have one that is no folder (the
  // network's computers: their shares; a share and its folders: their folders); nil: none
  // such.
  std::function<std::shared_ptr<const TQivShellTreeRowSource>(const TShellPlaceRow& pRow)> RowsBelow;
};

struct TQivShellTreeRoot
{
  QString Caption;
  Ref<IItemIdList> ItemIdList;
  // SF_DRIVES for Computer, SF_PROFILE for Home, SF_BITBUCKET for a trash, the XDG folder's
  // own, SF_FILESYSTEMFOLDER for a bookmark; SF_QUICKACCESS, SF_LIBRARIES and SF_NETWORK
  // for the places (their rows: MakePlaceRows).
  TQivShellFolder SpecialFolder = SF_FILESYSTEMFOLDER;
};

// The desktop's places as roots, from the sources of the places the scan-target picker
// shows (TShellPlacesModel): Quick Access (the user's folders and the local bookmarks, as
// entries without a level of their own), Libraries (the user folders, browsed as folders)
// and Network (the computers the network enumerators find, listed on a worker; pLister in
// place of TShellPlacesModel::ListNetworkComputers when given). A computer's level is its
// shares (MakeShareRows), a share's and each of its folders' their folders
// (MakeShareFolderRows).
TQivShellTreeRoot MakePlaceRoot(TShellPlacesModel::TTopRow pPlace);
// The rows of the place a root of pFolder is (above); nil for any other folder. pShares
// lists the shares below the network's computers (TShellPlacesModel::ListComputerShares
// when empty), pFolders the folders below the shares (TShellPlacesModel::ListShareFolders
// when empty).
std::shared_ptr<const TQivShellTreeRowSource> MakePlaceRows(TQivShellFolder pFolder,
                                                            TShellPlacesModel::TNetworkLister pLister = {},
                                                            TShellPlacesModel::TShareLister pShares = {},
                                                            TShellPlacesModel::TFolderLister pFolders = {});
// The shares of the computer pComputer ("\\name"), listed on a worker with pLister
// (TShellPlacesModel::ListComputerShares when empty), each opening to its folders
// (MakeShareFolderRows with pFolders); a listing that raises shows its message as the
// level's one entry.
std::shared_ptr<const TQivShellTreeRowSource> MakeShareRows(const QString& pComputer,
                                                            TShellPlacesModel::TShareLister pLister = {},
                                                            TShellPlacesModel::TFolderLister pFolders = {});
// The folders of a share or of a folder of one (pFolder "\\name\share[\folder...]"),
// listed on a worker with pLister (TShellPlacesModel::ListShareFolders when empty) in the
// tree's order, each opening to its own the same way; a listing that raises (a folder
// that cannot be read, a server gone) shows its message as the level's one entry.
std::shared_ptr<const TQivShellTreeRowSource> MakeShareFolderRows(const QString& pFolder,
                                                                  TShellPlacesModel::TFolderLister pLister = {});

// The root for an item: "Computer" for SF_DRIVES, "Home" for SF_PROFILE, a trash's caption
// for SF_BITBUCKET, else the folder's name ("/" for the top folder).
TQivShellTreeRoot MakeShellTreeRoot(const Ref<IItemIdList>& pItemIdList, TQivShellFolder pSpecialFolder);
// $XDG_CONFIG_HOME/gtk-3.0/bookmarks ($HOME/.config when the variable is not set).
QString LocalBookmarksFileName();
// The local folders of a bookmarks file, captioned with their label (the text after the
// first blank) or else their folder name. A missing, unreadable or oversized file gives
// none.
QList<TQivShellTreeRoot> ReadLocalBookmarks(const QString& pFileName);
// Whether pFolder is one of the local bookmarks (its path, exactly).
bool IsLocalBookmark(const QString& pFolder);
// Adds pFolder (an absolute path) as the last bookmark, without label; one there already
// changes nothing. False with the reason in pError when the file cannot be written.
bool AddLocalBookmark(const QString& pFolder, QString* pError = nullptr);
// Removes the lines of pFolder; nothing to remove changes nothing. False with the reason
// in pError when the file cannot be written.
bool RemoveLocalBookmark(const QString& pFolder, QString* pError = nullptr);
// Computer, Home, the XDG folders that exist and differ from Home (Desktop, Documents,
// Downloads, Music, Pictures, Public, Templates, Videos), the local bookmarks, the Trash
// folders ("Trash" for the home trash, "Trash (mount point)" for those of other volumes).
QList<TQivShellTreeRoot> CollectShellTreeRoots();
// The name of a trashed item as it was before (the last part of the Path key of
// info/NAME.trashinfo beside pFilesFolder), or pName when there is none. The info file
// is read up to cMaxBookmarksFileSize bytes.
QString TrashedItemCaption(const QString& pFilesFolder, const QString& pName);

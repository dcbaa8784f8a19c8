// TFileOperation: the class operations of the file-operation engine that place one source
// item: the expansion of a selected object into the items that are transferred (files,
// empty folders and links, which are never entered), the target path of each item below
// the destination by the preserve-directory level, and the stand-alone objects made for
// paths that are no part of a scanned tree (a target, a parent folder, a ZIP file) so that
// root operations can be asked about them. TOperationWorkItemSettings is what one invoke
// work item is given.
//
// Path levels on Linux: a local path has no volume part, so "/srv/a/b.txt" has the parts
// srv, a and b.txt, and level 0 keeps the whole path below the destination. Level -1 keeps
// the name of the selected object and what lies below it.
//
// Everything here but TOperationTargets (which locks) is stateless and may run on any
// thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.Progress.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "platform/Platform.Files.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <mutex>

struct TLinkPairIdentity;

// Where one operation reports to: its progress (may be nil), its log (nil without one),
// and the items handled and failed (either may be nil).
struct TFileOperationLogging
{
  Ref<IQivProgressControl> Progress;
  Ref<IFileOperationLogFile> Logfile;
  Ref<ISimpleList<Ref<IHierarchicalObject>>> AffectedElements;
  Ref<ISimpleList<Ref<IHierarchicalObject>>> Errors;

  void Clear() { *this = TFileOperationLogging(); }
};

// The targets the items of one operation are written to, shared by its work items: two
// items that meet at one target (found files flattened into one folder) never replace
// each other. Any thread.
class TOperationTargets
{
public:
  // True when no item of the operation took pPath yet; it is taken then.
  bool Take(const QString& pPath);
  // pPath is free again: the item that took it wrote nothing there.
  void Release(const QString& pPath);
  bool IsTaken(const QString& pPath) const;

private:
  mutable std::mutex fLock;
  QSet<QString> fPaths;
};

// The target folders one operation has made sure of, shared by its work items: there, and
// cleared of what killed runs left in them, so that the further files of any item (found
// files are an item each) go into them without looking again. Any thread.
class TOperationFolders
{
public:
  bool Contains(const QString& pFolder) const;
  // pFolder is there and cleared.
  void Add(const QString& pFolder);

private:
  mutable std::mutex fLock;
  QSet<QString> fFolders;
};

// Folders one operation opened by their names (TFileOperation::TWalkedFolder), shared by
// its threads, so that the files of a folder that several work items take (found files are
// an item each) open it once: the newest few hundred, the oldest let go first (a thread
// still using one keeps it open). Any thread.
class TFolderDescriptors
{
public:
  std::shared_ptr<const TDescriptor> Find(const QString& pFolder) const;
  void Add(const QString& pFolder, const std::shared_ptr<const TDescriptor>& pDescriptor);

private:
  static constexpr std::size_t cMost = 256;
  mutable std::mutex fLock;
  QHash<QString, std::shared_ptr<const TDescriptor>> fFolders;
  std::deque<QString> fOrder;
};

// What one invoke work item is given: its sources (one for a per-object item), the
// operation's options and where it reports to. Work items hold their own copy; the copies
// share the operation's targets, linked names and ensured folders.
// The files of more than one name an operation has copied, so that their further names
// become links to those copies (defined with the move and copy).
struct TOperationLinkedNames;
std::shared_ptr<TOperationLinkedNames> NewOperationLinkedNames();

struct TOperationWorkItemSettings
{
  THierarchicalObjects Sources;
  TFileOperationOptions FileOperationOptions = TFileOperationOptions::NoOperation();
  TFileOperationLogging Logging;
  std::shared_ptr<TOperationTargets> Targets = std::make_shared<TOperationTargets>();
  std::shared_ptr<TOperationLinkedNames> LinkedNames = NewOperationLinkedNames();
  std::shared_ptr<TOperationFolders> EnsuredFolders = std::make_shared<TOperationFolders>();
  // The source and target folders the operation's walks opened by name.
  std::shared_ptr<TFolderDescriptors> SourceFolders = std::make_shared<TFolderDescriptors>();
  std::shared_ptr<TFolderDescriptors> TargetFolders = std::make_shared<TFolderDescriptors>();

  void Clear();
  // The first source; nil when there is none.
  Ref<IHierarchicalObject> GetSource() const;
  // Sources becomes the one object (also when it is nil).
  void SetSource(const Ref<IHierarchicalObject>& pObject);
};

class TFileOperation
{
public:
  TFileOperation() = delete;

  // ---- The entry ----
  // The one entry of every file operation: queues it on the global pool and returns.
  // pOnOperationFinished (may be empty) is called once at its end (Qiv.FileOperations.WorkItem).
  static void Execute(const THierarchicalObjects& pHierarchicalObjects,
                      const TFileOperationOptions& pFileOperationOptions,
                      const TOnOperationFinishedEvent& pOnOperationFinished);

  // ---- Deduplication ----
  // Replaces the duplicate pSource by a link to pKept: a hard link (linkat) on one file
  // system, a symbolic link across file systems when pSymbolicLinksOnOtherVolumes allows
  // it (TDeleteOperations::ReplaceFileByHardLink gives the codes and the log line).
  // pProgress (may be nil) steps once with pSource's name. Returns 0 or the Windows code;
  // pMessage (may be nil) gets the text of a failure; pCompared (may be nil): the files
  // the caller compared, which both names must still bear.
  static uint32_t ReplaceFileByHardLink(const QString& pSource, const QString& pKept, bool pSymbolicLinksOnOtherVolumes,
                                        const Ref<IQivProgressControl>& pProgress,
                                        const Ref<IFileOperationLogFile>& pLog, QString* pMessage = nullptr,
                                        const TLinkPairIdentity* pCompared = nullptr);

  // ---- Target paths ----
  // The target of pSourcePath below pDestinationFolderPath keeping the parts of the source
  // path from index pPreserveSourceDirLevel on (GetPathTail). A destination ending in
  // ".zip" gives the tail alone (the name inside the archive); an address destination the
  // whole target encoded as an address path.
  static QString CombinePath(const QString& pSourcePath, const QString& pDestinationFolderPath,
                             int pPreserveSourceDirLevel);
  // The target of an item expanded from the settings' source: placed relative to the
  // level of that source (GetPreserveDirLevel), below the settings' destination.
  static QString CombinePath(const Ref<IHierarchicalObject>& pSource, const TOperationWorkItemSettings& pSettings);
  // pLevel when it is not -1; for -1 the number of parts above pObject's own name, so that
  // the selected object's name and everything below it is kept.
  static int GetPreserveDirLevel(const Ref<IHierarchicalObject>& pObject, int pLevel);
  // The parts of pPath (TPath::SplitPathToFolders) from index pLevel on, joined by
  // pDelimiter; a negative level keeps the name alone, a level beyond the depth too. A UNC
  // path's server counts as one more part for a level above 0. Empty for an empty path.
  static QString GetPathTail(const QString& pPath, int pLevel, const QString& pDelimiter);

  // ---- Objects for paths ----
  // An object for pPath (credentials of an address taken out): the tree element of pRoot
  // for a folder inside pRoot that its tree holds, else a stand-alone object carrying
  // pRoot's volume name and protocol prefix; a folder gets the directory attribute. Never
  // nil.
  static Ref<IHierarchicalObject> CreateObjectForPath(const QString& pPath, const Ref<IHierarchicalRoot>& pRoot,
                                                      bool pIsFolder);
  // A stand-alone file object of the file system ("file:").
  static Ref<IHierarchicalObject> CreateFileSystemObject(const QString& pPath, const Ref<IHierarchicalRoot>& pRoot);
  // The folder object of pPath's parent folder.
  static Ref<IHierarchicalObject> CreateParentFolderObject(const QString& pPath, const Ref<IHierarchicalRoot>& pRoot);

  // ---- Expansion ----
  // A folder object: the files, links and empty folders below it, depth first in the
  // order of its root's enumerator (a root that cannot enumerate it gives nothing); any
  // other object: itself. pProgress (may be nil) gets the collected count less one added
  // to its maximum. Raises EOSError when the folder cannot be read.
  static THierarchicalObjects ExpandFolders(const Ref<IHierarchicalObject>& pHierarchicalObject,
                                            const Ref<IQivProgressControl>& pProgress);
  // A folder element of a scanned tree: its files, then its sub-folders' items, and each
  // folder that has no sub-folder of its own and is empty on disk; with pCollectFolders
  // every folder first of its own items, with pCollectFileNodes the "[Files]" nodes'
  // items too. A file element: itself. pProgress gets the collected count added.
  static THierarchicalObjects ExpandFolders(const Ref<IHierarchicalElement>& pHierarchicalElement,
                                            const Ref<IQivProgressControl>& pProgress, bool pCollectFileNodes,
                                            bool pCollectFolders);
  // The items below pFolder that pEnumerator yields (pFolder itself when it yields none).
  static void CollectFiles(const Ref<IHierarchicalObject>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator,
                           THierarchicalObjects& pResult);
  static void CollectTreeElements(const Ref<IHierarchicalElement>& pElement, THierarchicalObjects& pResult,
                                  bool pCollectFileNodes, bool pCollectFolders,
                                  const Ref<IQivProgressControl>& pProgress);

  // Whether an item is a link (a symbolic link or a mount root): it is moved or copied as
  // itself and never entered.
  static bool IsLink(const Ref<IHierarchicalBase>& pItem);
  // The failure of an item the search listed as a file that is a folder now (someone put it
  // in the file's place): "\"PATH\" was a file when it was listed and is a folder now; ..."
  static QString ListedFileIsAFolderText(const QString& pPath);
  // Opens the folder that holds pItem by walking down from its root's folder, a name at a
  // time, following a symbolic link only where the listing went through one (the item's
  // folders in the tree, or the option to follow links for an item without them), and
  // checks that the item's path still leads to that folder. 0 with pParent open (or left
  // closed when there is nothing to walk: another kind of root, a path outside the root's
  // folder, a folder that is gone); otherwise a code, pParent closed and pMessage naming
  // the folder that a link or a file has replaced since the listing.
  static uint32_t OpenListedParent(const Ref<IHierarchicalObject>& pItem, TDescriptor& pParent, QString& pMessage);
  // A folder a walk down (OpenListedParent, CheckTargetFolder) opened, held for the next
  // items of the same folder: while the system still names its descriptor by the very path
  // it was walked at, every name on that path is a folder of its own (a link or another
  // item in the place of any of them gives the descriptor another name, or none), and the
  // walk need not be made again.
  class TWalkedFolder
  {
  public:
    // Whether pFolder is the folder held and still found at its path.
    bool StillAt(const QString& pFolder) const;
    // Holds pDescriptor, the folder walked to at pFolder (a closed one holds nothing).
    void Hold(const QString& pFolder, TDescriptor& pDescriptor);
    // Whether pFolder is held as it still is, or opened as named is a folder the system
    // names by that very path (then held): what a walk down it without a link finds. False
    // leaves the walk to the caller (a link on the way, a folder not there, no /proc).
    bool OpenNamedAsItIs(const QString& pFolder);
    // The descriptor held for pFolder (trailing slashes aside), or -1; nothing is asked of
    // the system: a caller that has just checked the folder (StillAt, OpenNamedAsItIs, a
    // walk) acts through it on the folder found, whatever happens to the path meanwhile.
    int HeldFor(const QString& pFolder) const;
    // Folders opened as named (OpenNamedAsItIs) are found in and given to pShared (not
    // owned; may be nil): what one thread opened serves the others. Each is checked at its
    // path all the same before it is held.
    void ShareThrough(TFolderDescriptors* pShared) { fShared = pShared; }

  private:
    QString fFolder;
    QByteArray fEncoded;
    std::shared_ptr<const TDescriptor> fDescriptor;
    TFolderDescriptors* fShared = nullptr;
    int Descriptor() const { return fDescriptor ? fDescriptor->Get() : -1; }
  };
  // OpenListedParent for pItem, unless pWalked holds its folder or opens it as it is
  // (OpenNamedAsItIs); a folder it walks to is held in pWalked for the items after.
  static uint32_t CheckListedParent(const Ref<IHierarchicalObject>& pItem, TWalkedFolder& pWalked, QString& pMessage);
  // Whether pFolder, at or below the operation's destination pDestination, is reached
  // from it without a symbolic link: 0, or a code with pMessage naming the folder that a
  // link (or a file) stands in for. A folder not yet there passes (it is made below).
  // With pWalked, a folder it holds or opens as it is (OpenNamedAsItIs) passes without a
  // walk, and a folder walked to is held there.
  static uint32_t CheckTargetFolder(const QString& pDestination, const QString& pFolder, QString& pMessage,
                                    TWalkedFolder* pWalked = nullptr);
  // ---- Results ----
  // The error text of a source that was not handled because the operation was cancelled.
  static QString AbortedText();
  // The refusal of the clipboard (copy to it, paste from it) without a window, with its
  // code 50: " (50) Operation is not supported.".
  static QString ClipboardRefusalText();
  // pObject counted as handled (pSucceeded) or as failed: a copy of it carrying pMessage as
  // its error text and pErrorCode (when not 0) as its error code goes to the errors.
  // Nothing is logged here.
  static void AddToResults(const TFileOperationLogging& pLogging, const Ref<IHierarchicalObject>& pObject,
                           bool pSucceeded, const QString& pMessage, uint32_t pErrorCode = 0);
  // The exit code of a run whose operation ended with pFailed: 0 only when every source
  // succeeded (nothing failed, not cancelled); else the error code of the first failure
  // that carries one, or 1.
  static int ExitCodeOf(const THierarchicalObjects& pFailed, bool pCancelled);

  // Whether the root (nil: none) is of file-system kind: its protocol prefix is "file:",
  // "webdav:" or "vdisk:" (letter case ignored).
  static bool IsFileSystemRoot(const Ref<IHierarchicalRoot>& pRoot);
};

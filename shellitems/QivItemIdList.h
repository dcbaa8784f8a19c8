// TQivItemIdList: the shell item of the local file system. An item is its path split into
// segments: the bytes of the path as the file system has them ("names stay bytes"); texts
// (Path, Name, DisplayName) are decoded through the file-name codec when asked. A relative
// item (GetLastPart) holds segments without the leading "/". Computer, the root of the
// mounts, is a virtual item with no path and no segments.
//
// Creating an item costs no system call: the item is resolved (one lstat, links not
// followed) on the first question that needs it and never again, except by Reload and by
// Rename with pUpdatePidl. An item whose path is not there is invalid; its path questions
// still answer the path it was made from.
//
// Path comparisons are byte-wise, so case-sensitive, and ignore a trailing "/".
//
// Any thread may call. The resolved status is guarded by the item's own mutex (held only
// to copy or swap it, never across a system call); the segments are fixed after
// construction except for Rename(pUpdatePidl), which swaps them under the same mutex.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "platform/Platform.Volumes.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <sys/stat.h>

// Shell attribute bits that HasAttributes answers.
enum : uint32_t {
  SFGAO_CANCOPY = 0x1,
  SFGAO_CANMOVE = 0x2,
  SFGAO_CANLINK = 0x4,
  SFGAO_STORAGE = 0x8,
  SFGAO_CANRENAME = 0x10,
  SFGAO_CANDELETE = 0x20,
  SFGAO_LINK = 0x10000,
  SFGAO_READONLY = 0x40000,
  SFGAO_HIDDEN = 0x80000,
  SFGAO_STREAM = 0x400000,
  SFGAO_BROWSABLE = 0x8000000,
  SFGAO_FILESYSANCESTOR = 0x10000000,
  SFGAO_FOLDER = 0x20000000,
  SFGAO_FILESYSTEM = 0x40000000,
  SFGAO_HASSUBFOLDER = 0x80000000
};

// The most entries HasAttributes(SFGAO_HASSUBFOLDER) reads of a folder before it answers
// False: a folder of a million files is not listed to paint an expander.
constexpr int cMaxEntriesForSubFolderTest = 4096;

class TQivItemIdList : public TInterfacedObject,
                       public virtual IItemIdList,
                       public virtual IMetaDataFormatter,
                       public virtual IHasDebugInfo
{
public:
  // An item for a local path: absolute ("/a/b"; one trailing "/" is dropped) or, without
  // the leading "/", a relative list of segments. An empty path gives Computer. Repeated
  // "/" count as one; "." and ".." stay segments of their own (the item is the path as
  // given, not a resolved one).
  explicit TQivItemIdList(const QString& pPath);
  // The same from the path's bytes.
  static Ref<TQivItemIdList> FromBytes(const QByteArray& pPathBytes, bool pAbsolute);

  // An item for a path text; never nil. An empty text gives the shared invalid item; a
  // "file://" URI of this host its local path; anything else an item for the text.
  static Ref<IItemIdList> Parse(const QString& pPath);
  // The item of a special folder; never nil. Computer (SF_DRIVES) is virtual; the others
  // are their folders (Trash: the home trash's "files"); a folder Linux has no counterpart
  // for, or that is switched off, gives an invalid item. The result's SpecialFolder is
  // pSpecialFolder.
  static Ref<IItemIdList> CreateForSpecialFolder(TQivShellFolder pSpecialFolder, bool pFromCache = true);
  // The Trash folders of this user, each as its "files" folder: the home trash's first,
  // then those of the mounted volumes (".Trash-UID", ".Trash/UID") of pMounts, or of the
  // drives of the mount table. Only those that exist; each answers SF_BITBUCKET.
  static QList<Ref<IItemIdList>> CreateTrashFolders();
  static QList<Ref<IItemIdList>> CreateTrashFolders(const QList<TMountEntry>& pMounts);
  // The item every failed parse answers: no path, invalid.
  static Ref<IItemIdList> InvalidItem();
  // The parent test against a special folder: False for SF_UNKNOWN, SF_INVALID and a
  // folder that is not there.
  static bool IsParentOf(TQivShellFolder pParentFolder, const Ref<IItemIdList>& pChildItemIdList, bool pAcceptsEquals);

  // The path's bytes ("" for Computer, the segments joined by "/" for a relative item).
  QByteArray PathBytes() const;
  // The segments' bytes, top first.
  QList<QByteArray> Segments() const;

  // --- IItemIdList -------------------------------------------------------------------
  // saCreateNewFolder makes a folder named after the destination; saProperties shows the
  // item's Properties through TItemPropertiesHandler; saCopyPath and the rest belong to the
  // views: ENotSupportedException. An invalid item raises ENavloraError 2.
  void InvokeCommand(const TShellCommand& pCommand) override;
  // The segments of a relative pItemIdList2 appended; an absolute one is answered itself.
  Ref<IItemIdList> Concat(const Ref<IItemIdList>& pItemIdList2) override;
  // EInvalidArgument for a negative count.
  Ref<IItemIdList> GetStartItemIdList(int pFragments) override;
  // ENavloraError for an invalid item and for one without segments.
  Ref<IItemIdList> GetParent() override;
  Ref<IItemIdList> GetLastPart() override;
  bool Equals(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison) override;
  // Segment by segment, bytes compared; a shorter prefix comes first; nil gives -1. Items of
  // one path that are search folders of different queries (or one a plain folder) differ:
  // the plain folder first, then by query.
  int CompareTo(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison) override;
  // The query of a search folder (TQivSearchFolder); empty for every other item.
  virtual QString SearchQuery() const { return {}; }
  QString Path() override;
  int Depth() override;
  bool IsInvalid() override;
  TQivShellFolder SpecialFolder() override;
  bool IsSpecialFolder(TQivShellFolder pSpecialFolderToCheck) override;
  // dnfInFolder, dnfNormal, dnfRelativeParsing, dnfRelativeForAddressBar: the last segment
  // ("/" for the root, "Computer" for Computer, "Trash" for the trash), empty for an
  // invalid item; the path forms: the path.
  QString DisplayName(TItemIdListDisplayNameFormat pDisplayFormat) override;
  QString Name() override;
  QString DisplayPath() override;
  // A symbolic link's target (read, not followed further; relative targets against the
  // link's folder), else the item itself.
  Ref<IItemIdList> LinkTarget() override;
  bool IsParentOf(const Ref<IItemIdList>& pChildItemIdList, bool pAcceptsEquals,
                  TItemIdListComparison pComparisonType) override;
  bool IsFolder() override;
  bool IsAbsolute() override;
  // False: a local item answers at once; items of network mounts are told by
  // TItemIdListHelper::IsNetworkPath, search folders answer True.
  bool IsSlow() override;
  bool IsResolved() override;
  // True when any of the bits asked for is set (a single bit: whether it is set), from
  // the item's lstat: folder, link, hidden (dot name), read-only, stream (regular files),
  // file system, browsable (a valid folder outside the trash), storage, can rename,
  // copy, move, delete (an item with a path), has sub-folders (read from the folder,
  // bounded by cMaxEntriesForSubFolderTest).
  bool HasAttributes(uint32_t pAttributes) override;
  // lstat again; False when the item is no longer there.
  bool Reload() override;
  // Name, Path (the parent folder), Size, WriteTime, CreateTime, AccessTime, Attributes,
  // ElementType (the MIME description), FileExtension, Owner; empty for other columns and
  // for an invalid item.
  TShellPropertyValue GetPropertyValue(const TShellColumnId& pShellColumnId) override;
  QString GetShellInformation(const QList<TShellColumnId>& pSHColumns, bool pFirstOnly) override;
  // Properties are read from the file system and not written through items: raises
  // ENavloraError 50 (not supported).
  void SetPropertyValue(const TShellColumnId& pKey, const TShellPropertyValue& pValue) override;
  // A new folder in this folder: pNewFolderName, or "New Folder" when empty; a taken name
  // is tried with " (1)", " (2)", … A name that cannot be a file name raises ENavloraError
  // 123; an invalid or non-folder item ENavloraError 267.
  Ref<IItemIdList> CreateNewFolder(const QString& pNewFolderName) override;
  // Renames within the folder, never over an existing item (ENavloraError 183). A name
  // that is empty, "." or "..", or holds "/" or NUL raises ENavloraError "Element cannot be
  // renamed" with code 123 and changes nothing. With pUpdatePidl the item then is the
  // renamed item (resolved afresh).
  void Rename(const QString& pNewName, uint64_t pWindowHandle, bool pUpdatePidl) override;

  // --- IMetaDataFormatter ------------------------------------------------------------
  QString GetFormattedString(const TShellColumnId& pShellColumnId) override;
  // GetPropertyValue as a 64-bit number (times as file times); NoPlainValue when there is
  // no number.
  int64_t GetPlainValue(const TShellColumnId& pShellColumnId) override;

  // --- IHasDebugInfo -------------------------------------------------------------------
  // "FPath: …, fSpecialFolder: …, Not Resolved yet|Invalid|Valid", with Verbose the depth
  // and the segments.
  QString GetInfo(TItemIdListInfoLevel pLevel) override;

  // From the path's bytes, as given (normalised as above); pVirtualComputer makes Computer
  // and ignores the bytes. FromBytes is the usual way.
  TQivItemIdList(QByteArray pBytes, bool pAbsolute, bool pVirtualComputer);

protected:
  // Resolution failed for good: the item is invalid from now on (until Reload).
  void MarkInvalid();

private:
  enum class TState : uint8_t { Unresolved, Resolved, Failed };
  struct TStatus
  {
    TState State = TState::Unresolved;
    struct statx Stat = {};
  };

  TStatus Status();
  TStatus StatusNow() const;
  QString Text() const;
  bool IsVirtualComputer() const { return fVirtualComputer; }
  Ref<IItemIdList> Self();
  TQivShellFolder DetectSpecialFolder();

  mutable std::mutex fLock;
  QByteArray fBytes; // guarded by fLock after construction (Rename swaps it)
  bool fAbsolute;
  bool fVirtualComputer;
  TStatus fStatus; // guarded by fLock
  std::atomic<uint8_t> fSpecialFolder{SF_INVALID};
};

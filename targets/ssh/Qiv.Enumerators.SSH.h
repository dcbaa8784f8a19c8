// TFileSystemEnumeratorUnix: the SSH target's enumerator. One instance lists one folder of
// a Unix host, addressed as "ssh://user@host:port/path"; the instance is the current item.
// The root enumerator of a scan makes the communicator (one connection per scan root) and
// hands it to every enumerator below it, which list their folders through it one command
// each (TUnixListing). Paths the enumerator shows (enumerated and full paths) are
// addresses without user name and password; the communicator keeps the login.
//
// The root enumerator lists its whole subtree through one command first where the host
// allows it (TUnixCommunicator::ListSubtree) and keeps the listings; an enumerator below
// it takes its folder's listing from there (once) and lists the folder itself when the
// listing has none for it: a folder that could not be entered or a mount point, or every
// folder when the subtree could not be listed (no GNU find and stat on the host, a lost
// connection).
//
// A folder that cannot be listed raises from the first Next (the scan engine records it on
// the folder). Symbolic links are items of their own and are not descended into.
//
// Threads: an enumerator is used by one thread at a time; the enumerators of one root
// share the communicator, which runs the listings of several threads at once on shells of
// its own. It is a high-latency enumerator (each listing waits on the host), so the scan
// keeps enough threads to overlap them.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Enumerators.LevelCursor.h"
#include "enumerators/Qiv.Net.URL.h"
#include "targets/ssh/Qiv.SSH.Communicator.h"
#include "targets/ssh/Qiv.SSH.FileAttributes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TFileSystemEnumeratorUnix : public TBaseHierarchicalEnumeratorUnix, public virtual IHighLatency
{
public:
  TFileSystemEnumeratorUnix(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions,
                            Ref<TUnixCommunicator> pCommunicator);

  static QString ProtocolPrefix() { return QStringLiteral("ssh:"); }
  // An enumerator for an "ssh:" address (with a communicator of its own); nil otherwise.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // Registers the class with the enumerator factory (asked first: it answers only "ssh:"
  // addresses), a TCustomUnixRoot as the root of "ssh:" scans and TSSHRootOperations as
  // their operations.
  static void Register();
  // The settings of a connection to the address pUrl (its host, port, user and password)
  // with the command time-out of the setting SSHTimeOut (60000 ms without settings).
  static TSshConnectionSettings ConnectionSettingsFor(const TURL& pUrl);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override;
  // The enumerated address and the percent-encoded name, so that the address reads back
  // as exactly the name ("%" in a name included).
  QString GetFullPath() override;
  // The communicator (the target's IRemoteStorageService).
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  // The owner's name on the host, as its listing named it ("UNKNOWN" for an id without a
  // name).
  QString GetOwner() const override;
  // The owner (vt_Owner) where the entry names one: the node made from the entry keeps it,
  // for the reports and the saved scans.
  TMetaDataArray GetAdditionalMetaData() override;
  QVariant GetVariantValue(const TShellColumnId& pMetaData) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;

  const Ref<TUnixCommunicator>& Communicator() const { return fCommunicator; }
  // The owner of the root enumerator's own folder, as the subtree's listing named it;
  // empty before that listing and without one (the folders listed one by one).
  QString GetFolderOwner() const;
  // The entry the cursor stands on (a copy); an empty entry before the first and behind the
  // last.
  TUnixFileAttributes GetRecUnixFileAtt() const { return Current(); }

private:
  // The listings of the root's subtree, shared by the enumerators of one root; each is
  // handed out once.
  struct TSubtreeListings
  {
    std::mutex Lock;
    bool Tried = false; // the root asked the host (guarded by Lock)
    TUnixSubtreeListing Folders;
    // The root folder's own entry, where the subtree's listing gave it (guarded by Lock).
    std::optional<TUnixFileAttributes> Folder;
    std::optional<std::vector<TUnixFileAttributes>> Take(const QString& pPath);
  };

  const TUnixFileAttributes& Current() const;
  // The folder's entries: from the subtree's listings when they hold them, else listed.
  std::vector<TUnixFileAttributes> ReadEntries();

  TURL fUrl;
  // The shown address of fUrl, made once: the scan asks for it with every entry.
  QString fEnumeratedPath;
  Ref<TUnixCommunicator> fCommunicator;
  // The folder's entries, read on the first Next.
  TListedLevelCursor<std::vector<TUnixFileAttributes>> fLevel;
  // The root's subtree listings and this folder's path in them; nil: listed by itself.
  std::shared_ptr<TSubtreeListings> fSubtree;
  QString fSubtreePath;
};

// TPath::TLocalToUNCPathCache: which local folder is which network share, for the network
// path operations of TPath (ToUNC, ToLocal).
//
// Two kinds of entries, both keyed by a local folder with a trailing "/" (keys compare
// exactly, as local paths do), each living one hour:
// - mount entries: a mount point -> the UNC form of the share mounted there
//   ("/mnt/share/" -> "//srv/share/", "/net/home/" -> "nas:/export/home/"), or the mount
//   point itself when the mount is no network share;
// - local-share entries: the folder of a share this computer offers -> its UNC form
//   ("/srv/data/" -> "//thishost/data/").
// Filling (on creation, and whenever an expired entry is read) adds a mount entry for every
// network share in the mount table and the local-share entries; ToUNC adds and refreshes
// mount entries on demand. An expired entry reads as absent.
//
// Any thread may call every operation (the cache's own lock guards the entries).
#pragma once

#include "core/containers/Qiv.Generics.Cache.h"
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.Volumes.h"

#include <QList>
#include <QString>
#include <functional>

// A share this computer offers: its local folder and its UNC form ("//host/share").
struct TLocalShare
{
  QString LocalPath;
  QString NetworkPath;
};

// Whether pPath is a UNC form: "//server/share...", "\\server\share..." or
// "host:/export...".
bool IsUNCForm(const QString& pPath);
// How the UNC form pPath relates to the UNC form pRoot, by the rules of the share kind
// (SMB ignores case, NFS the case of the host only; one trailing delimiter ignored on
// both): equal, below it (pRest: the part after pRoot, without leading delimiter), or
// neither (also for forms of different kinds and for texts that are no UNC forms).
enum class TUNCRelation { None, Equal, Below };
TUNCRelation RelateUNC(const QString& pPath, const QString& pRoot, QString* pRest = nullptr);

class TPath::TLocalToUNCPathCache : public TConcurrentCache<QString, QString>
{
public:
  static constexpr uint64_t cDefaultTimeToLive = 3600000; // one hour, in milliseconds

  // Answers the mount table (ReadMountTable unless a test gives its own).
  using TMountTableSource = std::function<QList<TMountEntry>()>;
  // Answers the shares of this computer. Nothing on Linux lists them yet, so the default
  // source answers none; an EOSError from a source ends the filling quietly.
  using TLocalShareSource = std::function<QList<TLocalShare>()>;

  // Nil sources and clock: the mount table of this process, no local shares,
  // TSystem::TickCount. The new cache is empty; Create fills it.
  explicit TLocalToUNCPathCache(TMountTableSource pMountTable = {}, TLocalShareSource pLocalShares = {},
                                TClock pClock = {});
  // A new cache, filled.
  static Ref<TLocalToUNCPathCache> Create(TMountTableSource pMountTable = {}, TLocalShareSource pLocalShares = {},
                                          TClock pClock = {});

  // The mount table, read afresh.
  QList<TMountEntry> MountTable() const;
  // The shares of this computer, read afresh (none when the source raises EOSError).
  QList<TLocalShare> LocalShares() const;
  // Removes the entry keyed pRemoveKey (none when empty), adds the mount entries of the
  // network shares in the mount table and the local-share entries, then removes every
  // entry that is still expired.
  void Fill(const QString& pRemoveKey);

protected:
  // An expired item refills the cache (removing the entry keyed by the item's value)
  // and reads as absent.
  bool IsItemValid(const TCacheItem& pItem) override;

private:
  const TMountTableSource fMountTable;
  const TLocalShareSource fLocalShares;
};

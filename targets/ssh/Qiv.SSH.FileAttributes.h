// One entry of a remote folder listing, and the parser of the listing. A folder is listed
// by one command (TUnixListing::Command):
//   { cd -- 'P' || (exit 96); } && find . -mindepth 1 -maxdepth 1 -exec stat --printf 'item:FIELDS\0' -- {} +
// FIELDS are %A,%h,%U,%G,%s,%b,%B,%W,%X,%Y,%Z,%n: access rights, hard links, owner, group,
// size, allocated blocks, block size, birth, last access, last modification and last
// status change (seconds since 1970), name. Every record ends with a NUL, so a name may
// hold commas, newlines and any other byte; it arrives as "./name" and is decoded through
// the file-name codec. Hidden entries are listed, nothing is expanded by the shell.
//
// A subtree is listed by one command as well (TUnixListing::SubtreeCommand): find walks
// the folder without leaving its file system and hands every entry to stat in batches with
// the same fields, led by the device number and with the path below the folder as the
// name ("tree:DEVICE,FIELDS\0"); a folder it cannot read or enter is named
// ("deny:PATH\0") and not walked. Its owner and group are the numeric ids (%u,%g): naming
// them for every entry took the host longer than the rest of the listing, so one more
// command (TUnixListing::AccountNamesCommand) names each id once.
// Plain values and pure functions; any thread may call.
#pragma once

#include "core/time/Qiv.FileTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

struct TUnixFileAttributes
{
  uint32_t fAttributes = 0; // $10 directory, $400 symbolic link, else 0
  int32_t LinkCount = 1;
  QString Owner;
  QString Group;
  int64_t FileSize = 0;  // 0 for directories and links
  int64_t Allocated = 0; // blocks x block size; 0 for directories and links
  TQivFileTime LastAccess;
  TQivFileTime LastChange;       // the status change
  TQivFileTime LastModification; // the content
  TQivFileTime CreationDate;     // 1970-01-01 when the host does not know it
  QString ObjectName;
  QString LinkDestination;
  QString Permissions; // the nine letters after the type letter
  char TypeLetter = '-';

  // fAttributes with the hidden bit ($2) for names beginning with ".".
  uint32_t GetAttributes() const;
  bool IsDirectory() const { return TypeLetter == 'd'; }
  bool IsSymbolicLink() const { return TypeLetter == 'l'; }
};

// The listings of the folders of a subtree, keyed by their paths below its folder ("" for
// the folder itself, "a/b" below it; the names decoded as in TUnixFileAttributes).
using TUnixSubtreeListing = QHash<QString, std::vector<TUnixFileAttributes>>;

// The owners and groups of a subtree listing: each id once (its decimal text), with its
// name once named.
struct TUnixAccounts
{
  QHash<QString, QString> Users;
  QHash<QString, QString> Groups;
};

class TUnixListing
{
public:
  TUnixListing() = delete;

  // The exit status of a listing whose folder cannot be entered (find and stat end with 1
  // when an entry went away while listed, the shell with 2, 126 or 127).
  static constexpr int cFolderNotEntered = 96;

  // The listing command of the folder pPath (an absolute path on the host).
  static QByteArray Command(const QString& pPath);
  // The records of a listing's output. Entries other than directories, links and regular
  // files (devices, pipes, sockets) are left out. A record that does not parse raises
  // EQIVCommunicatorError (code 1) with the failure table's text.
  static std::vector<TUnixFileAttributes> Parse(const QByteArray& pOutput);
  // The command that lists pPath and every folder below it on the same file system.
  static QByteArray SubtreeCommand(const QString& pPath);
  // The folders of a subtree listing's output that were listed in full: every folder the
  // listing walked, without those it could not read or enter and without mount points
  // (which it did not walk). The entries' Owner and Group hold their ids until
  // NameAccounts names them; pAccounts gets every id. Records that do not parse raise as in
  // Parse, and so do ids that are not decimal numbers and an output without the folder's
  // own record. pFolder (where given) gets that record (named "."), its ids in pAccounts too.
  static TUnixSubtreeListing ParseSubtree(const QByteArray& pOutput, TUnixAccounts& pAccounts,
                                          TUnixFileAttributes* pFolder = nullptr);
  // The command that names the ids of pAccounts (getent, the ids quoted); it ends with 0
  // also when some have no name.
  static QByteArray AccountNamesCommand(const TUnixAccounts& pAccounts);
  // Names every id of pAccounts from that command's output; an id without a name gets
  // "UNKNOWN", as stat names it in a folder's listing.
  static void ParseAccountNames(const QByteArray& pOutput, TUnixAccounts& pAccounts);
  // Gives the entries of pListing the names of their owner and group ids.
  static void NameAccounts(TUnixSubtreeListing& pListing, const TUnixAccounts& pAccounts);
  // Gives pEntry the names of its owner and group ids.
  static void NameAccounts(TUnixFileAttributes& pEntry, const TUnixAccounts& pAccounts);
  // One record (the text after "item:", without its NUL).
  static TUnixFileAttributes ParseRecord(QByteArrayView pRecord);
};

// One entry of a remote folder listing, and the parser of the listing. A folder is listed
// by one command (TUnixListing::Command):
//   { cd -- 'P' || (exit 96); } && find . -mindepth 1 -maxdepth 1 -exec stat --printf 'item:FIELDS\0' -- {} +
// FIELDS are %A,%h,%U,%G,%s,%b,%B,%W,%X,%Y,%Z,%n: access rights, hard links, owner, group,
// size, allocated blocks, block size, birth, last access, last modification and last
// status change (seconds since 1970), name. Every record ends with a NUL, so a name may
// hold commas, newlines and any other byte; it arrives as "./name" and is decoded through
// the file-name codec. Hidden entries are listed, nothing is expanded by the shell.
// Plain values and pure functions; any thread may call.
#pragma once

#include "core/time/Qiv.FileTime.h"

#include <QByteArray>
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
  // One record (the text after "item:", without its NUL).
  static TUnixFileAttributes ParseRecord(const QByteArray& pRecord);
};

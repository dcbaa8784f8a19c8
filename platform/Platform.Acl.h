// POSIX access control lists of local paths (libacl): the access list of a file or folder
// and the default list of a folder, with the owner, group and mode bits read from the same
// opened item. Names are encoded through the file-name codec; the item is opened once
// (O_PATH) and every read or write goes to that descriptor, so owner, mode and lists belong
// to one item even while the path is renamed under us.
//
// Pure functions; any thread may call. Errors are errno values (Platform.Errors turns them
// into Windows codes).
#pragma once

#include "platform/Platform.FileSystem.h"

#include <QString>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// The kinds of POSIX list entries.
enum class TAclTag : uint8_t {
  UserObj,  // the owning user ("user::")
  User,     // a named user ("user:<uid>:")
  GroupObj, // the owning group ("group::")
  Group,    // a named group ("group:<gid>:")
  Mask,     // the most the named entries and the owning group may have ("mask::")
  Other     // everyone else ("other::")
};

// Permission bits of an entry, as in the mode bits.
enum : uint8_t { cAclRead = 4, cAclWrite = 2, cAclExecute = 1, cAclAll = 7 };

struct TAclEntry
{
  TAclTag Tag = TAclTag::Other;
  uint32_t Id = 0; // uid or gid of a named entry, 0 otherwise
  uint8_t Permissions = 0;

  friend bool operator==(const TAclEntry&, const TAclEntry&) = default;
};
using TAclEntries = std::vector<TAclEntry>;

// A list holds at most this many entries (more than any Linux file system stores); a
// longer one is refused with E2BIG when read and EINVAL when written.
constexpr size_t cMaxAclEntries = 8192;

struct TPathSecurity
{
  uid_t Owner = 0;
  gid_t Group = 0;
  mode_t Mode = 0; // permission bits with set-id and sticky bits (07777)
  bool IsFolder = false;
  // The access list in libacl's order (user::, user:*, group::, group:*, mask::, other::);
  // an item without an extended list gets the three entries of its mode bits.
  TAclEntries Access;
  // A folder's default list; empty when it has none (and always for files).
  TAclEntries Default;
};

// Reads owner, group, mode, the access list and (folders) the default list. 0 or the errno
// (EINVAL for an empty path or one holding U+0000).
int ReadPathSecurity(const QString& pPath, TFollowLinks pFollow, TPathSecurity& pSecurity);

// Writes pAccess as the access list of the item, each list in one call, so the mode bits
// follow it. pDefault: nullptr leaves the default list alone, an empty list removes it
// (folders), otherwise it becomes the default list (folders only: ENOTDIR for others).
// Both lists are checked (acl_valid) before anything is written: an invalid list gives
// EINVAL and changes nothing. When the default list cannot be written after the access
// list was, the old access list is put back. 0 or the errno.
int WritePathAcl(const QString& pPath, TFollowLinks pFollow, const TAclEntries& pAccess, const TAclEntries* pDefault);

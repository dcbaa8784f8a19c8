// The Windows file attribute bits of an item's attribute word, and the one rule that
// derives them from an item's status (statx). The file layer (core/files/Qiv.IO.Files.h),
// the path utilities and the file-system enumerators read the status; all of them turn it
// into attributes here, so every reader shows the same word for the same item.
#pragma once

#include <QStringView>
#include <cstdint>
#include <sys/stat.h>

// Windows file attributes the program keeps.
enum : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x1,
  FILE_ATTRIBUTE_HIDDEN = 0x2,
  FILE_ATTRIBUTE_SYSTEM = 0x4,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  FILE_ATTRIBUTE_SPARSE_FILE = 0x200,
  FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
  FILE_ATTRIBUTE_COMPRESSED = 0x800,
  FILE_ATTRIBUTE_OFFLINE = 0x1000,
  FILE_ATTRIBUTE_ENCRYPTED = 0x4000,
  INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF,
};

// The attribute word of an item from its status (statx with at least STATX_TYPE,
// STATX_MODE, STATX_SIZE and STATX_BLOCKS; stx_attributes as the system gives them):
// - directory $10 for folders;
// - hidden $2 when pDotName (the name begins with "." and is neither "." nor "..");
// - read-only $1 when no write bit is set. Never for symbolic links: a link's own mode
//   bits mean nothing on Linux (always 0777 where the file system keeps them, anything on
//   some network file systems) and cannot be changed, so whether the item may be written
//   is a question about its target, asked of the target;
// - reparse point $400 for symbolic links and the roots of mounts;
// - sparse $200 for regular files with less space on disk than data;
// - compressed $800 and encrypted $4000 from the status attributes;
// - normal $80 when none of these applies.
inline uint32_t FileAttributesFromStatx(const struct statx& pStat, bool pDotName) noexcept
{
  const mode_t lMode = pStat.stx_mode;
  uint32_t lResult = 0;
  if (S_ISDIR(lMode))
    lResult |= FILE_ATTRIBUTE_DIRECTORY;
  if (pDotName)
    lResult |= FILE_ATTRIBUTE_HIDDEN;
  if ((lMode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && !S_ISLNK(lMode))
    lResult |= FILE_ATTRIBUTE_READONLY;
  if (S_ISLNK(lMode) ||
      ((pStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (pStat.stx_attributes & STATX_ATTR_MOUNT_ROOT)))
    lResult |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISREG(lMode) && pStat.stx_blocks * 512 < pStat.stx_size)
    lResult |= FILE_ATTRIBUTE_SPARSE_FILE;
  if (pStat.stx_attributes & STATX_ATTR_COMPRESSED)
    lResult |= FILE_ATTRIBUTE_COMPRESSED;
  if (pStat.stx_attributes & STATX_ATTR_ENCRYPTED)
    lResult |= FILE_ATTRIBUTE_ENCRYPTED;
  return lResult == 0 ? uint32_t(FILE_ATTRIBUTE_NORMAL) : lResult;
}

// Whether a name (or the last component of a local path; trailing "/" ignored) makes an
// item hidden: it begins with "." and is neither "." nor "..".
inline bool IsDotName(QStringView pNameOrPath) noexcept
{
  while (pNameOrPath.size() > 1 && pNameOrPath.endsWith(u'/'))
    pNameOrPath.chop(1);
  const QStringView lName = pNameOrPath.mid(pNameOrPath.lastIndexOf(u'/') + 1);
  return lName.startsWith(u'.') && lName != u"." && lName != u"..";
}

// The attribute word of the item at pPath (a local path or a bare name) with status pStat.
inline uint32_t FileAttributesFromStatx(QStringView pPath, const struct statx& pStat) noexcept
{
  return FileAttributesFromStatx(pStat, IsDotName(pPath));
}

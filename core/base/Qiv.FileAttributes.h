// The Windows file attribute bits of an item's attribute word. The file layer
// (core/files/Qiv.IO.Files.h) reads them from the file system; lower layers test them.
#pragma once

#include <cstdint>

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

// The built-in property catalogue: the canonical names, captions and display types of
// the property keys the program knows. It stands where Windows' property system would
// answer (PSGetNameFromPropertyKey, PSGetPropertyKeyFromName, property descriptions).
//
// The rows are generated (scripts/gen_shell_columns.py) and constant; lookups allocate
// nothing and may run on any thread. Name lookups ignore letter case (ordinal).
//
// A canonical name the catalogue does not know (for example a "System.*" name written by
// a Windows installation whose property system has more properties) gives the invalid id:
// callers that read column lists from files drop such columns, as they drop any column id
// they cannot resolve.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <cstdint>
#include <span>

struct TShellPropertyDescription
{
  TShellColumnId Key;
  const char* CanonicalName; // ASCII
  const char* Caption;       // English; translated through ResStr when read
  std::uint8_t DisplayType;  // 0 string, 1 number, 2 Boolean, 3 date and time, 4 enumerated
};

class TShellPropertyCatalog
{
public:
  TShellPropertyCatalog() = delete;

  // Every row, sorted by canonical name ignoring case.
  static std::span<const TShellPropertyDescription> All() noexcept;
  // The row of a key; nullptr when the catalogue does not describe it.
  static const TShellPropertyDescription* FindByKey(const TShellColumnId& pKey) noexcept;
  // The row of a canonical name (any letter case); nullptr when unknown.
  static const TShellPropertyDescription* FindByName(QStringView pCanonicalName) noexcept;
};

/*
 * Answers property lookups by key or by canonical name from one constant table, using binary
 * search for both. The rows themselves stand in name order, so a name search runs straight over
 * them, while a key search goes through a separate index of row numbers, sorted on first use. Both
 * hand out pointers into the static table, which callers must not free.
 */
#include "core/shell/Qiv.Shell.Types.Catalog.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace {

// FindByName needs these rows in exactly the order CompareName defines; a misplaced row can make
// existing names unfindable.
constexpr TShellPropertyDescription cRows[] = {
#include "core/shell/Qiv.Shell.Types.Catalog.inc"
};
constexpr std::size_t cRowCount = sizeof(cRows) / sizeof(cRows[0]);

auto KeyTuple(const TShellColumnId& pKey) noexcept
{
  return std::make_tuple(pKey.Column.fmtid.Hi, pKey.Column.fmtid.Lo, pKey.Column.pid);
}

// Row indexes sorted by key; built once (thread-safe static initialisation).
const std::array<std::uint16_t, cRowCount>& RowsByKey() noexcept
{
  static const auto sIndex = [] {
    // Positions are held in 16 bits, which limits the table to 65,536 rows.
    std::array<std::uint16_t, cRowCount> index{};
    for (std::size_t i = 0; i < cRowCount; ++i)
      index[i] = static_cast<std::uint16_t>(i);
    std::sort(index.begin(), index.end(),
              [](std::uint16_t a, std::uint16_t b) { return KeyTuple(cRows[a].Key) < KeyTuple(cRows[b].Key); });
    return index;
  }();
  return sIndex;
}

char16_t FoldAscii(char16_t pChar) noexcept
{
  return (pChar >= u'A' && pChar <= u'Z') ? char16_t(pChar + 32) : pChar;
}

// Ordinal comparison ignoring letter case. Row names are ASCII; a character of pName
// beyond ASCII is folded by Qt and sorts after every ASCII character.
int CompareName(const char* pRowName, QStringView pName) noexcept
{
  qsizetype i = 0;
  for (; pRowName[i] != 0 && i < pName.size(); ++i) {
    const char16_t a = FoldAscii(char16_t(static_cast<unsigned char>(pRowName[i])));
    char16_t b = pName[i].unicode();
    b = b < 128 ? FoldAscii(b) : QChar(b).toCaseFolded().unicode();
    if (a != b)
      return a < b ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter sorts first: row "Size" against "size2"
  // gives -1, against "si" gives 1.
  if (pRowName[i] != 0)
    return 1;
  return i < pName.size() ? -1 : 0;
}

} // namespace

std::span<const TShellPropertyDescription> TShellPropertyCatalog::All() noexcept
{
  return {cRows, cRowCount};
}

const TShellPropertyDescription* TShellPropertyCatalog::FindByKey(const TShellColumnId& pKey) noexcept
{
  const auto& index = RowsByKey();
  const auto wanted = KeyTuple(pKey);
  auto it = std::lower_bound(index.begin(), index.end(), wanted,
                             [](std::uint16_t i, const auto& w) { return KeyTuple(cRows[i].Key) < w; });
  // The search stops at the first key not below the wanted one, which may be a different key,
  // hence the equality test.
  if (it == index.end() || !(cRows[*it].Key == pKey))
    return nullptr;
  return &cRows[*it];
}

const TShellPropertyDescription* TShellPropertyCatalog::FindByName(QStringView pCanonicalName) noexcept
{
  auto it = std::lower_bound(
      std::begin(cRows), std::end(cRows), pCanonicalName,
      [](const TShellPropertyDescription& row, QStringView name) { return CompareName(row.CanonicalName, name) < 0; });
  if (it == std::end(cRows) || CompareName(it->CanonicalName, pCanonicalName) != 0)
    return nullptr;
  return it;
}

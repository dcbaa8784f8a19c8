/*
 * Converts column keys between their binary, GUID-text, QUuid and catalogue-name forms. The GUID
 * conversions are shifts over the two words Hi and Lo and come in pairs that undo each other, so a
 * change to one side needs the same change in the other. Names, captions and display types are
 * looked up in TShellPropertyCatalog, and a key or name without a row gives an empty text, 255 or
 * the invalid id instead of an error.
 */
#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/shell/Qiv.Shell.Types.Catalog.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"

namespace {

// Reads pCount hex digits from pText at pPos into pValue.
bool ReadHex(QStringView pText, qsizetype& pPos, int pCount, std::uint64_t& pValue) noexcept
{
  for (int i = 0; i < pCount; ++i, ++pPos) {
    const int v = pPos < pText.size() ? HexDigitValue(pText[pPos].unicode()) : -1;
    if (v < 0)
      return false;
    // Shifts into what the caller already holds and does not clear it, so several groups can build
    // up one word: 8, 4 and 4 digits fill the 64 bits of hi.
    pValue = (pValue << 4) | std::uint64_t(v);
  }
  return true;
}

bool ReadDash(QStringView pText, qsizetype& pPos) noexcept
{
  if (pPos >= pText.size() || pText[pPos] != u'-')
    return false;
  ++pPos;
  return true;
}

} // namespace

// Data1 to Data3 go out lowest byte first and Lo highest byte first: Data1 0xB725F130 becomes 30
// F1 25 B7, while a Lo that starts with 0xA5F1 gives A5 F1.
void TFormatId::ToBytes(std::uint8_t (&pBytes)[16]) const noexcept
{
  const std::uint32_t d1 = std::uint32_t(Hi >> 32);
  const std::uint16_t d2 = std::uint16_t(Hi >> 16);
  const std::uint16_t d3 = std::uint16_t(Hi);
  for (int i = 0; i < 4; ++i)
    pBytes[i] = std::uint8_t(d1 >> (8 * i));
  pBytes[4] = std::uint8_t(d2);
  pBytes[5] = std::uint8_t(d2 >> 8);
  pBytes[6] = std::uint8_t(d3);
  pBytes[7] = std::uint8_t(d3 >> 8);
  for (int i = 0; i < 8; ++i)
    pBytes[8 + i] = std::uint8_t(Lo >> (8 * (7 - i)));
}

TFormatId TFormatId::FromBytes(const std::uint8_t (&pBytes)[16]) noexcept
{
  std::uint32_t d1 = 0;
  for (int i = 3; i >= 0; --i)
    d1 = (d1 << 8) | pBytes[i];
  const std::uint16_t d2 = std::uint16_t(pBytes[4] | (pBytes[5] << 8));
  const std::uint16_t d3 = std::uint16_t(pBytes[6] | (pBytes[7] << 8));
  std::uint64_t d4 = 0;
  for (int i = 8; i < 16; ++i)
    d4 = (d4 << 8) | pBytes[i];
  return Make(d1, d2, d3, d4);
}

// The record form adds no data: keys stay plain 24-byte compile-time values.
static_assert(sizeof(TPropertyKey) == 24 && sizeof(TShellColumnId) == 24);
static_assert(TShellColumnId(TFormatId(1, 2), 3).Column.pid == 3);

QUuid TPropertyKey::GetFmtidAsUuid() const noexcept
{
  // QUuid takes the first three fields as numbers, so no byte is swapped here; byte(0) is the top
  // byte of Lo (shift 56).
  const std::uint64_t d4 = fmtid.Lo;
  auto byte = [d4](int pIndex) { return uchar(d4 >> (8 * (7 - pIndex))); };
  return QUuid(uint(fmtid.Hi >> 32), ushort(fmtid.Hi >> 16), ushort(fmtid.Hi), byte(0), byte(1), byte(2), byte(3),
               byte(4), byte(5), byte(6), byte(7));
}

void TPropertyKey::SetFmtidFromUuid(const QUuid& pValue) noexcept
{
  std::uint64_t d4 = 0;
  for (uchar lByte : pValue.data4)
    d4 = (d4 << 8) | lByte;
  fmtid = TFormatId::Make(pValue.data1, pValue.data2, pValue.data3, d4);
}

QString TFormatId::ToString() const
{
  static const char cDigits[] = "0123456789ABCDEF";
  // {8-4-4-4-12}
  QString text(38, Qt::Uninitialized);
  QChar* out = text.data();
  auto put = [&out](std::uint64_t pValue, int pDigits) {
    // Masks each digit, so higher fields still present in pValue do not show: Hi >> 16 also
    // carries Data1, but four digits print just Data2.
    for (int shift = 4 * (pDigits - 1); shift >= 0; shift -= 4)
      *out++ = QLatin1Char(cDigits[(pValue >> shift) & 0xF]);
  };
  *out++ = u'{';
  put(Hi >> 32, 8);
  *out++ = u'-';
  put(Hi >> 16, 4);
  *out++ = u'-';
  put(Hi, 4);
  *out++ = u'-';
  put(Lo >> 48, 4);
  *out++ = u'-';
  put(Lo, 12);
  *out++ = u'}';
  return text;
}

std::optional<TFormatId> TFormatId::FromString(QStringView pText) noexcept
{
  const bool braced = pText.startsWith(u'{');
  if (braced) {
    if (pText.size() != 38 || !pText.endsWith(u'}'))
      return std::nullopt;
    pText = pText.mid(1, 36);
  } else if (pText.size() != 36) {
    return std::nullopt;
  }
  qsizetype pos = 0;
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  // The groups and dashes take 8+1+4+1+4+1+4+1+12 = 36 characters, the length checked above, so
  // success means that nothing is left over.
  const bool ok = ReadHex(pText, pos, 8, hi) && ReadDash(pText, pos) && ReadHex(pText, pos, 4, hi) &&
                  ReadDash(pText, pos) && ReadHex(pText, pos, 4, hi) && ReadDash(pText, pos) &&
                  ReadHex(pText, pos, 4, lo) && ReadDash(pText, pos) && ReadHex(pText, pos, 12, lo);
  if (!ok)
    return std::nullopt;
  return TFormatId(hi, lo);
}

QString TShellColumnId::ToString() const
{
  const auto* row = TShellPropertyCatalog::FindByKey(*this);
  return row ? QString::fromLatin1(row->CanonicalName) : QString();
}

TShellColumnId TShellColumnId::FromString(QStringView pCanonicalName)
{
  const auto* row = TShellPropertyCatalog::FindByName(pCanonicalName);
  return row ? row->Key : TShellColumns::Invalid();
}

QString TShellColumnId::DisplayName() const
{
  const auto* row = TShellPropertyCatalog::FindByKey(*this);
  return row ? ResStr(row->Caption) : QString();
}

std::uint8_t TShellColumnId::GetDisplayType() const noexcept
{
  if (*this == TShellColumns::Invalid())
    return 255;
  const auto* row = TShellPropertyCatalog::FindByKey(*this);
  return row ? row->DisplayType : 255;
}

QString TShellColumnId::ToKeyText() const
{
  // Needs no catalogue row, so keys without a name get a text too.
  return Column.fmtid.ToString() + QLatin1Char(' ') + QString::number(Column.pid);
}

TShellColumnId TShellColumns::Image_Compression()
{
  // Looked up by name on each call; the result is the invalid id when the catalogue has no such
  // name.
  return TShellColumnId::FromString(QStringView(Image_CompressionCanonicalName));
}

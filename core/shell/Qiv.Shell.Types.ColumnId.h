// Column ids: the key that names every value the program shows, sorts, filters or
// exports. A key is a property-system key (a 16-byte format GUID plus a 32-bit property
// id); the same key names a property of an item, a column of a shell folder view and one
// of the program's own columns.
//
// - TFormatId holds the GUID as two 64-bit words (Hi: Data1, Data2, Data3; Lo: the eight
//   bytes of Data4 in order), so equality of words is equality of the GUID's bytes.
//   Comparing and hashing column ids allocate nothing.
// - TShellColumnId is a plain value: copy it anywhere, any thread. Its text forms
//   (ToString/FromString, DisplayName) come from the built-in property catalogue
//   (Qiv.Shell.Types.Catalog.h).
#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// A format GUID as two words. constexpr, so named keys are compile-time constants.
struct TFormatId
{
  std::uint64_t Hi = 0;
  std::uint64_t Lo = 0;

  constexpr TFormatId() noexcept = default;
  constexpr TFormatId(std::uint64_t pHi, std::uint64_t pLo) noexcept
      : Hi(pHi)
      , Lo(pLo)
  {
  }
  // The GUID {D1-D2-D3-D4a-D4b} in its usual field order; D4 is the last eight bytes as
  // one number (the two groups of the text form joined).
  static constexpr TFormatId Make(std::uint32_t pData1, std::uint16_t pData2, std::uint16_t pData3,
                                  std::uint64_t pData4) noexcept
  {
    return TFormatId((std::uint64_t(pData1) << 32) | (std::uint64_t(pData2) << 16) | pData3, pData4);
  }

  constexpr bool IsNull() const noexcept { return Hi == 0 && Lo == 0; }
  // The 16 bytes as Windows lays them out in memory (Data1..Data3 little-endian).
  void ToBytes(std::uint8_t (&pBytes)[16]) const noexcept;
  static TFormatId FromBytes(const std::uint8_t (&pBytes)[16]) noexcept;
  // "{B725F130-47EF-101A-A5F1-02608C9EEBAC}": upper case, with braces.
  QString ToString() const;
  // Accepts the braced or unbraced form in any letter case; nothing for other text.
  static std::optional<TFormatId> FromString(QStringView pText) noexcept;

  friend constexpr bool operator==(const TFormatId&, const TFormatId&) noexcept = default;
};

// The property-system key: format GUID and property id. Persisted as a record with the
// fields "fmtid" (a GUID) and "pid".
struct TPropertyKey
{
  Q_GADGET
  Q_PROPERTY(QUuid fmtid READ GetFmtidAsUuid WRITE SetFmtidFromUuid)
  Q_PROPERTY(uint pid MEMBER pid)

public:
  TFormatId fmtid;
  std::uint32_t pid = 0;

  QUuid GetFmtidAsUuid() const noexcept;
  void SetFmtidFromUuid(const QUuid& pValue) noexcept;

  friend constexpr bool operator==(const TPropertyKey&, const TPropertyKey&) noexcept = default;
};

// A column id. `Column` can be read and written directly (the property id on its own too).
struct TShellColumnId
{
  Q_GADGET
  Q_PROPERTY(TPropertyKey Column MEMBER Column)

public:
  TPropertyKey Column;

  constexpr TShellColumnId() noexcept = default;
  // Both conversions copy the key.
  constexpr TShellColumnId(const TPropertyKey& pSource) noexcept
      : Column(pSource)
  {
  }
  constexpr TShellColumnId(const TFormatId& pFormatId, std::uint32_t pPid) noexcept
      : Column{pFormatId, pPid}
  {
  }
  constexpr operator TPropertyKey() const noexcept { return Column; }

  // True when the format GUID is not the null GUID; the property id is not looked at.
  constexpr bool IsValid() const noexcept { return !Column.fmtid.IsNull(); }

  // The canonical property name ("System.Size"); empty when the catalogue does not know
  // the key (custom-column ids and the program's own column ids give empty text).
  QString ToString() const;
  // The key of a canonical name (case-insensitive); TShellColumns::Invalid() when no
  // property of the catalogue has that name.
  static TShellColumnId FromString(QStringView pCanonicalName);
  // The property's caption; empty when the catalogue has no description of the key.
  QString DisplayName() const;
  // The display type (0 string, 1 number, 2 Boolean, 3 date and time, 4 enumerated);
  // 255 for the invalid id and for keys the catalogue does not describe.
  std::uint8_t GetDisplayType() const noexcept;
  // Debug form: "{GUID} pid".
  QString ToKeyText() const;

  friend constexpr bool operator==(const TShellColumnId& Left, const TShellColumnId& Right) noexcept
  {
    return Left.Column.pid == Right.Column.pid && Left.Column.fmtid == Right.Column.fmtid;
  }
};

Q_DECLARE_METATYPE(TPropertyKey)
Q_DECLARE_METATYPE(TShellColumnId)

using TShellColumnIdArray = QVector<TShellColumnId>;

inline std::size_t HashOf(const TShellColumnId& pId) noexcept
{
  // Mix the three words; cheap and without allocation.
  std::uint64_t h = pId.Column.fmtid.Hi * 0x9E3779B97F4A7C15ull;
  h ^= pId.Column.fmtid.Lo + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h ^= std::uint64_t(pId.Column.pid) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

inline size_t qHash(const TShellColumnId& pId, size_t pSeed = 0) noexcept
{
  return HashOf(pId) ^ pSeed;
}

template <>
struct std::hash<TShellColumnId>
{
  std::size_t operator()(const TShellColumnId& pId) const noexcept { return HashOf(pId); }
};

// Horizontal alignment of a column's text.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// The description of one column, as a folder's column provider fills it. Plain value.
struct TColumnInfo
{
  // Index in the folder's own column list; -1 for a column that is not one of the folder's;
  // 256 for the drive list's free-percentage column.
  int fShellIndex = -1;
  TShellColumnId fShellColumn;
  // Width in pixels at 96 dpi.
  std::uint32_t fWidth = 100;
  TAlignment fAlignment = taLeftJustify;
  bool fVisibleByDefault = false;
  QString fTitle;
  // Column-state flags of the folder (SHCOLSTATE values).
  std::uint32_t fFlags = 0;
  // 255 means none; 1 marks the percentage column.
  std::uint8_t fDisplayType = 255;

  static TColumnInfo Default() { return TColumnInfo(); }
  static TColumnInfo Create(int pShellIndex, const TShellColumnId& pShellColumnId)
  {
    TColumnInfo info;
    info.fShellIndex = pShellIndex;
    info.fShellColumn = pShellColumnId;
    return info;
  }
};

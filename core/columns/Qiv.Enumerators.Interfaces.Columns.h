// The program's own columns and how values are written:
// - TViewType: the 66 own columns. Each is a column id with the private format
//   ViewTypeFormatId and its ordinal as property id; captions, persisted names, widths
//   and alignment come from the generated table (Qiv.Enumerators.Interfaces.Columns.Table.inc).
// - The pattern-target columns (PatternTargetFormatId, property ids 54..61) and the extra
//   count, compression and permission columns (AdditionalColumnsFormatId).
// - Helpers on column ids (TMetaDataHelper), arrays of them (TMetaDataArrayHelper), own
//   columns (TViewTypeHelper) and pattern targets (TPatternTargetHelper).
// - Size texts (TSizeFormat, TSizeUnit, TIncludeUnit, StrToSize) and file attribute
//   sets with their letters (TAttributes).
//
// Everything here is a function of its arguments and constant tables: any thread.
// Captions are looked up through ResStr on every call. The column tests (IsViewType,
// IsInViewTypes, IsChangeColumn) compare words and test bits; they never allocate.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"
#include "core/shell/Qiv.Shell.Types.h"
#include "core/time/Qiv.FormatSettings.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <initializer_list>

// In the size tree a column id is also called a "meta data" key.
using TMetaData = TShellColumnId;
using TMetaDataArray = TShellColumnIdArray;

// ---- Own columns --------------------------------------------------------------------------

#define QIV_VIEW_TYPE(pValue, pShort, pLong, pAlign, pWidth, pShell) pValue,
enum TViewType : uint8_t {
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.Table.inc"
};
#undef QIV_VIEW_TYPE

template <>
struct TEnumNames<TViewType>
{
  static constexpr bool Known = true;
#define QIV_VIEW_TYPE(pValue, pShort, pLong, pAlign, pWidth, pShell) #pValue,
  static constexpr std::array Names{
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.Table.inc"
  };
#undef QIV_VIEW_TYPE
};

inline constexpr int ViewTypeCount = static_cast<int>(TEnumNames<TViewType>::Names.size());
static_assert(ViewTypeCount == 66);

// A set of own columns. It spans 72 bits, so tests accept property ids up to 71.
class TViewTypes
{
public:
  static constexpr uint32_t BitCount = 72;

  constexpr TViewTypes() noexcept = default;
  constexpr TViewTypes(std::initializer_list<TViewType> pValues) noexcept
  {
    for (TViewType lValue : pValues)
      Include(lValue);
  }
  constexpr void Include(TViewType pValue) noexcept
  {
    uint32_t lBit = pValue;
    if (lBit < 64)
      fLow |= uint64_t(1) << lBit;
    else
      fHigh = static_cast<uint8_t>(fHigh | (1u << (lBit - 64)));
  }
  constexpr bool Contains(uint32_t pOrdinal) const noexcept
  {
    if (pOrdinal < 64)
      return ((fLow >> pOrdinal) & 1u) != 0;
    if (pOrdinal < BitCount)
      return ((fHigh >> (pOrdinal - 64)) & 1u) != 0;
    return false;
  }
  constexpr bool Contains(TViewType pValue) const noexcept { return Contains(static_cast<uint32_t>(pValue)); }

private:
  uint64_t fLow = 0;
  uint8_t fHigh = 0;
};

// The format GUIDs of the program's own column ids.
inline constexpr TFormatId ViewTypeFormatId = TFormatId::Make(0xDE632DE0, 0x4253, 0x4BAB, 0x85C4CA3BE18AA0F6ull);
inline constexpr TFormatId PatternTargetFormatId = TFormatId::Make(0xB0461F53, 0xEAF6, 0x4DA1, 0xB879BEA641BF670Eull);
inline constexpr TFormatId AdditionalColumnsFormatId =
    TFormatId::Make(0xF074E564, 0x364D, 0x42FA, 0xB8483BA8DCB31D0Eull);

// The extra columns.
inline constexpr TShellColumnId ChildCountColumn{AdditionalColumnsFormatId, 200};
inline constexpr TShellColumnId CompressionStateColumn{AdditionalColumnsFormatId, 203};
inline constexpr TShellColumnId ItemCountColumn{AdditionalColumnsFormatId, 206};
inline constexpr TShellColumnId PermissionAddedColumn{AdditionalColumnsFormatId, 208};
inline constexpr TShellColumnId PermissionRemovedColumn{AdditionalColumnsFormatId, 209};
inline constexpr TShellColumnId InheritanceColumn{AdditionalColumnsFormatId, 210};
inline constexpr TShellColumnId UserGroupColumn{AdditionalColumnsFormatId, 211};

// Plain values (64-bit column values): the smallest Int64 means "no value" and writes as
// empty text; the largest, in a growth ratio, means infinite growth. Shares travel in
// millionths (1,000,000 = 100 %).
inline constexpr int64_t NoPlainValue = INT64_MIN;
inline constexpr int64_t InfiniteGrowthValue = INT64_MAX;
inline constexpr int64_t PartsPerMillion = 1000000;

// Groups of own columns.
inline constexpr TViewTypes SizeViewTypes{vt_Size,       vt_Allocated,          vt_Wasted,
                                          vt_CDSize,     vt_AverageFileSize,    vt_ADS,
                                          vt_SizeChange, vt_SizeChangeLastWeek, vt_SizeChangeLastMonth};
inline constexpr TViewTypes NumericViewTypes{vt_Size,
                                             vt_Allocated,
                                             vt_Wasted,
                                             vt_CDSize,
                                             vt_AverageFileSize,
                                             vt_ADS,
                                             vt_SizeChange,
                                             vt_SizeChangeLastWeek,
                                             vt_SizeChangeLastMonth,
                                             vt_Percent,
                                             vt_Files,
                                             vt_Folders,
                                             vt_CompressionRate,
                                             vt_DirLevel,
                                             vt_Hardlinks,
                                             vt_SizeChangePercent,
                                             vt_PathLength,
                                             vt_FilesChange,
                                             vt_Cost,
                                             vt_VersionCount,
                                             vt_ImageIndex,
                                             vt_NameLength};
// Columns whose natural order is largest first (sorts, default sort directions).
inline constexpr TViewTypes DescendingViewTypes{vt_Size,
                                                vt_Allocated,
                                                vt_Percent,
                                                vt_Wasted,
                                                vt_CDSize,
                                                vt_Files,
                                                vt_Folders,
                                                vt_CompressionRate,
                                                vt_AverageFileSize,
                                                vt_ADS,
                                                vt_SizeChange,
                                                vt_SizeChangePercent,
                                                vt_SizeChangeLastWeek,
                                                vt_SizeChangeLastMonth,
                                                vt_Cost};
inline constexpr TViewTypes CountViewTypes{vt_Files, vt_Folders};
inline constexpr TViewTypes ChangeViewTypes{vt_SizeChange, vt_SizeChangePercent, vt_SizeChangeLastWeek,
                                            vt_SizeChangeLastMonth, vt_FilesChange};

// ---- Pattern targets ----------------------------------------------------------------------

// What a name pattern is matched against.
enum TPatternTarget : uint8_t {
  ptaFileName,
  ptaFullPath,
  ptaOwner,
  ptaParentFolderName,
  ptaAnyParentFolderName,
  ptaFolderName,
  ptaObjectName,
  ptaFileContent,
  ptaFileContentCaseInsensitive,
  ptaFileType
};
QIV_ENUM_NAMES(TPatternTarget, "ptaFileName", "ptaFullPath", "ptaOwner", "ptaParentFolderName",
               "ptaAnyParentFolderName", "ptaFolderName", "ptaObjectName", "ptaFileContent",
               "ptaFileContentCaseInsensitive", "ptaFileType");

inline constexpr int PatternTargetCount = 10;

// The pattern column with property id pPid.
constexpr TShellColumnId PatternColumn(uint32_t pPid) noexcept
{
  return TShellColumnId(PatternTargetFormatId, pPid);
}

struct TPatternTargetHelper
{
  // Raises EUnknownEnumException ("TPatternTarget n cannot be converted to TMetaData") for
  // a value outside the enumeration.
  static TShellColumnId ToMetaData(TPatternTarget pTarget);
  static QString GetCaption(TPatternTarget pTarget);
  // Raises EUnknownValueException for a column that is no pattern target.
  static TPatternTarget FromMetaData(const TShellColumnId& pColumn);
  // Exact, case-sensitive comparison with the captions.
  static bool TryFromCaption(const QString& pCaption, TPatternTarget& pTarget);
};

// ---- Size formats -------------------------------------------------------------------------

enum TSizeUnit : uint8_t { suByte, suKilo, suMega, suGiga, suTera, suAuto, suDefault };
QIV_ENUM_NAMES(TSizeUnit, "suByte", "suKilo", "suMega", "suGiga", "suTera", "suAuto", "suDefault");

enum TIncludeUnit : uint8_t { iuNoUnit, iuSizeValues, iuAlways };
QIV_ENUM_NAMES(TIncludeUnit, "iuNoUnit", "iuSizeValues", "iuAlways");

struct TSizeUnitHelper
{
  // " Bytes", " KB", " MB", " GB", " TB". suAuto and suDefault raise EInvalidOperation.
  static QString GetSuffix(TSizeUnit pUnit);
  // The five suffixes joined by ", " (the list of valid units in messages).
  static QString GetSuffixList();
  // A unit word (trimmed, any case) and its factor; false when no unit has that name.
  static bool TryParseUnit(const QString& pText, int64_t& pFactor);
  // The factor of a concrete unit (1 for suByte).
  static int64_t GetFactor(TSizeUnit pUnit);
};

// How sizes are written: a unit (or the automatic choice), decimals above bytes, and
// whether the unit text is written.
struct TSizeFormat
{
  TSizeUnit SizeUnit = suAuto;
  int Decimals = 0;
  TIncludeUnit IncludeUnit = iuSizeValues;

  constexpr TSizeFormat() noexcept = default;
  // The unit alone: (unit, 0, iuSizeValues).
  constexpr TSizeFormat(TSizeUnit pSizeUnit) noexcept
      : SizeUnit(pSizeUnit)
  {
  }
  // Decimals become 0 for suByte.
  static constexpr TSizeFormat Create(TSizeUnit pSizeUnit, int pDecimals, TIncludeUnit pIncludeUnit) noexcept
  {
    TSizeFormat lResult(pSizeUnit);
    lResult.Decimals = pSizeUnit == suByte ? 0 : pDecimals;
    lResult.IncludeUnit = pIncludeUnit;
    return lResult;
  }
  static constexpr TSizeFormat Default() noexcept { return Create(suAuto, 0, iuSizeValues); }
  static constexpr TSizeFormat Plain() noexcept { return Create(suByte, 0, iuNoUnit); }

  // The size in the format's unit (suAuto divides by 2^20). suDefault raises
  // EInvalidArgumentValue.
  double FormatValue(int64_t pSize) const;
  // suAuto picks the unit: divide by 1024 while the value is at least 1000.
  double FormatValue(int64_t pSize, TSizeUnit& pUsedUnit) const;
  // The size as text; empty for NoPlainValue.
  QString Format(int64_t pSize) const;

  // The number without decimals, with thousands separators, then a blank and the unit.
  static QString FormatNumber(double pNumber, const QString& pUnitString);
  // Millionths as a percentage ("12.5 %"); "+∞" for InfiniteGrowthValue.
  static QString FormatPercent(int64_t pValueInPpm, unsigned pDecimals);
  static QString FormatPercent(double pPercentValue, unsigned pDecimals, TIncludeUnit pIncludeUnit);
  static QString FormatCost(double pCostValue, unsigned pDecimals, TIncludeUnit pIncludeUnit, const QString& pCostUnit);
  // Round(1,000,000 × value / (parent + 1e-8)): a parent of 0 gives a huge share, no fault.
  static int64_t GetPercentOfParentInPPM(int64_t pValue, int64_t pParentValue) noexcept;
  // The growth in ppm against a scan whose size was pCurrentSize − pComparedSize.
  static int64_t GetPlainSizeChangePercentValue(int64_t pCurrentSize, int64_t pComparedSize) noexcept;
  static QString GetFormattedSizeGrowthPercentString(int64_t pCurrentSize, int64_t pComparedSize, int pDecimals);

  friend constexpr bool operator==(const TSizeFormat&, const TSizeFormat&) noexcept = default;
};

// pValue with pDecimals decimals, the thousands separators and the decimal separator of
// the process locale (the "%.*n" form of the program's texts). The thousands separator
// is written even where the locale would leave it out.
QString FormatFloatWithSeparators(double pValue, int pDecimals);

// Inside a TLocaleScope (core/time/Qiv.FormatSettings.h) the number texts made on a thread
// read the process locale once per scope instead of for every number.

// A size text ("500 MB", "1.024 KB") in bytes. A text without a unit means megabytes
// unless pUnitRequired. Raises EConvertError with a text for the user.
int64_t StrToSize(const QString& pText, bool pUnitRequired);
// pValue rounded up to the next multiple of pMultiple; pMultiple 0 returns pValue.
int64_t RoundUpToMultiple(int64_t pValue, int64_t pMultiple) noexcept;

// ---- File attributes ----------------------------------------------------------------------

// The Windows file attribute bits (bit n = value 2^n); AttributesUnknown when not known.
using TAttributes = uint32_t;
inline constexpr TAttributes AttributesUnknown = 0x80000000u;
// Set by the enumerators on an item with more than one hard link or with alternate streams.
inline constexpr TAttributes cAttrHardLinksOrStreams = 0x8000;
// "*": every standard attribute.
inline constexpr TAttributes AllStandardAttributes = 57143u;

struct TAttributesHelper
{
  // $FFFFFFFF (invalid attributes) becomes AttributesUnknown.
  static TAttributes FromFileAttributes(uint32_t pValue) noexcept;
  // A string through FromLetters, a number as the value, anything else unknown.
  static TAttributes FromVariant(const QVariant& pValue);
  // Raises EConvertError for an unknown or repeated letter.
  static TAttributes FromLetters(const QString& pText);
  // Letters in the order R H S D A C Q T O U P L E Z I M.
  static QString ToLetters(TAttributes pAttributes);
  static uint32_t ToCardinal(TAttributes pAttributes) noexcept { return pAttributes; }
  // Comma-separated captions; parts that are no caption are skipped.
  static TAttributes FromCaptionList(const QString& pText);
};

struct TAttributeHelper
{
  // The caption of an attribute bit; empty for bits without one.
  static QString GetCaption(int pBit);
  // The bit whose caption equals pText exactly; 31 when none does.
  static int FromCaption(const QString& pText);
};

// ---- Items as column values --------------------------------------------------------------

// Every item, node, enumerator, root and size-data object answers its column values
// through this interface. Which threads may call depends on the implementing class.
class IMetaDataFormatter : public virtual IInterface
{
public:
  // The value as display text; empty when the item has none.
  virtual QString GetFormattedString(const TShellColumnId& pViewType) = 0;
  // The value as a number for sorting, comparing and summing; NoPlainValue when the item
  // has none. Dates are file times, shares millionths.
  virtual int64_t GetPlainValue(const TShellColumnId& pViewType) = 0;
};

// ---- Column information provider --------------------------------------------------------

// Describes the columns of one format GUID. Registered in the service container under
// the key of the format GUID in registry form ("{XXXXXXXX-...}").
class IColumnInfoProvider : public virtual IInterface
{
public:
  virtual TColumnInfo GetColumnInfo(const TShellColumnId& Column) = 0;
};

// ---- Helpers on own columns and column ids ------------------------------------------------

struct TViewTypeHelper
{
  static constexpr TShellColumnId ToMetaData(TViewType pViewType) noexcept
  {
    return TShellColumnId(ViewTypeFormatId, pViewType);
  }
  // The Windows shell column of an own column; TShellColumns::Invalid() when it has none.
  static TShellColumnId ToShellColumn(TViewType pViewType);
  // The first own column whose shell column is pColumn.
  static bool TryFromShellColumn(const TShellColumnId& pColumn, TViewType& pViewType);
  // The long form only where the column has one. Raises EUnknownEnumException for an
  // ordinal outside 0..65.
  static QString GetCaption(TViewType pViewType, bool pLongForm = false);
  // A persisted name, "Fullpath", "System.FileCount" or a caption, any case.
  static bool TryParse(const QString& pText, TViewType& pViewType);
  // Default width and alignment of the column description.
  static int GetDefaultWidth(TViewType pViewType);
  static TAlignment GetAlignment(TViewType pViewType);
};

// The column id of an own column.
constexpr TShellColumnId Own(TViewType pViewType) noexcept
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

struct TMetaDataHelper
{
  static constexpr bool IsViewType(const TShellColumnId& pColumn) noexcept
  {
    return pColumn.Column.fmtid == ViewTypeFormatId;
  }
  static constexpr TViewType AsViewType(const TShellColumnId& pColumn) noexcept
  {
    return static_cast<TViewType>(pColumn.Column.pid & 0xFFu);
  }
  static constexpr bool IsInViewTypes(const TShellColumnId& pColumn, const TViewTypes& pSet) noexcept
  {
    return IsViewType(pColumn) && pSet.Contains(pColumn.Column.pid);
  }
  static constexpr bool IsChangeColumn(const TShellColumnId& pColumn) noexcept
  {
    return IsInViewTypes(pColumn, ChangeViewTypes);
  }
  static constexpr bool IsViewType(const TShellColumnId& pColumn, TViewType pViewType) noexcept
  {
    return pColumn == TViewTypeHelper::ToMetaData(pViewType);
  }
  static bool IsIn(const TShellColumnId& pColumn, const TMetaDataArray& pColumns) noexcept;
  // An own column becomes its shell column; others stay as they are.
  static TShellColumnId ToShellColumn(const TShellColumnId& pColumn);

  // The name in settings files, scan files and on the command line.
  static QString GetCanonicalName(const TShellColumnId& pColumn);
  static bool TryParse(const QString& pText, TShellColumnId& pColumn);
  static QString GetCaption(const TShellColumnId& pColumn);
  static QString GetCategoryCaption(const TShellColumnId& pColumn);
  // Own and extra columns from the tables; others from the IColumnInfoProvider registered
  // for their format, else from the property catalogue.
  static TColumnInfo GetColumnInfo(const TShellColumnId& pColumn);
  // The description the property catalogue gives: its caption (empty when it has none),
  // default width; the volume's free space and capacity are right-justified.
  static TColumnInfo GetColumnInfoFromPropertySystem(const TShellColumnId& pColumn);
  static QString GetSearchPropertyName(const TShellColumnId& pColumn);

  // A value of this column of pFormatter as text (status bar, charts).
  static void FormatValue(const TShellColumnId& pColumn, QString& pText, IMetaDataFormatter* pFormatter,
                          const TSizeFormat& pSizeFormat);
  // The numeric columns of nodes as text.
  static void FormatNumericValue(const TShellColumnId& pColumn, QString& pText, IMetaDataFormatter* pFormatter,
                                 const TSizeFormat& pSizeFormat);

  // Equality and lookup3 hash over the 20 bytes of the id (format GUID, then property id).
  static Ref<IEqualityComparer<TShellColumnId>> GetComparer();
  static uint32_t Lookup3Hash(const TShellColumnId& pColumn) noexcept;
};

// Bob Jenkins' lookup3 hashlittle over pLength bytes.
uint32_t Lookup3HashLittle(const void* pKey, size_t pLength, uint32_t pInitValue) noexcept;

struct TMetaDataArrayHelper
{
  // Different lengths are unequal; with pIgnoreOrder every column of pLeft must be in pRight.
  static bool Equals(const TMetaDataArray& pLeft, const TMetaDataArray& pRight, bool pIgnoreOrder);
  static bool Contains(const TMetaDataArray& pArray, const TShellColumnId& pColumn) noexcept;
  static bool ContainsAny(const TMetaDataArray& pArray, const TMetaDataArray& pOther) noexcept;
  static bool IsEmpty(const TMetaDataArray& pArray) noexcept { return pArray.isEmpty(); }
  static TMetaDataArray Without(const TMetaDataArray& pArray, const TMetaDataArray& pOther);
  // Valid columns without repeats, first occurrence kept, in order.
  static TMetaDataArray DistinctValid(const TMetaDataArray& pArray);
};

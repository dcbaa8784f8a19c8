/*
 * Holds the columns of a view, how each looks on each output medium and how each medium is sorted,
 * and stores and restores all this. A set holds columns, a column its media collection, and that
 * one settings object per medium. Beside the columns by id the set keeps a list of ids in index
 * order; both must name the same ids. The display order is derived from the visible flags and
 * order numbers and cached for one medium at a time, so direct changes to the settings call for
 * InvalidateVisibleOrder. Reading merges stored items into the columns held, and Sanitize drops
 * columns and settles clashing order numbers.
 */
#include "presenters/columns/Qiv.ViewTypes.Columns.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"

#include <cmath>

QIV_REGISTER_INTERFACE_TYPE(IViewTypeColumns);

namespace {

// The section name of both a stored column and a stored medium entry. ReadColumns recognises
// columns by this text, so with another name the sets already stored would no longer be read.
const QString cItem = QStringLiteral("Item");

// The media of pMediaTypes in ascending order; all eleven when it is empty.
QList<TMediaType> MediaOf(TMediaTypes pMediaTypes)
{
  QList<TMediaType> lResult;
  for (int i = 0; i < MediaTypeCount; ++i) {
    const auto lMedia = static_cast<TMediaType>(i);
    if (pMediaTypes.IsEmpty() || pMediaTypes.Contains(lMedia))
      lResult.append(lMedia);
  }
  return lResult;
}

// pValue rounded to the nearest integer, halves to even.
int32_t RoundHalfEven(double pValue)
{
  // std::nearbyint follows the current rounding mode, which by default rounds halves to the even
  // neighbour: 62.5 gives 62 and 63.5 gives 64.
  return static_cast<int32_t>(std::nearbyint(pValue));
}

// The settings of pColumn on pMedia, or nil when the column does not support it.
Ref<IColumnSettings> SettingsOf(const Ref<IColumn>& pColumn, TMediaType pMedia)
{
  // Both a nil column and an unsupported medium end as nil, so callers can chain this with a
  // lookup by id and test only the result.
  Ref<IColumnSettings> lSettings;
  if (pColumn)
    pColumn->GetMedia()->TryGetValue(pMedia, lSettings);
  return lSettings;
}

TFormatId FromUuid(const QUuid& pUuid)
{
  TPropertyKey lKey;
  lKey.SetFmtidFromUuid(pUuid);
  return lKey.fmtid;
}

// The strict braced GUID text; anything else raises EConvertError.
TFormatId FormatIdFromText(const QString& pText)
{
  return FromUuid(TSerializableGUIDIntegerDictionary::StringToGUID(pText));
}

// A column of one of the five families described by a column info provider.
bool IsDynamicColumn(const TShellColumnId& pColumn)
{
  const TFormatId& lFormat = pColumn.Column.fmtid;
  return lFormat == FileTypeGroupColumnsFormatId || lFormat == ExtensionColumnsFormatId ||
         lFormat == UserColumnsFormatId || lFormat == FileAgeColumnsFormatId || lFormat == RootColumnsFormatId;
}

// Stored free-space columns of scan roots became the volume property of the same pid.
TShellColumnId MigrateColumnId(const TShellColumnId& pColumn)
{
  if (pColumn == TShellColumnId(RootColumnsFormatId, 2))
    return TShellColumnId(TShellColumns::Fmt_Volume, 2);
  return pColumn;
}

// Walks a column set by a list of ids taken when it was made; a column the set no longer
// holds comes out as nil.
class TViewTypeColumnsEnumerator : public TInterfacedObject,
                                   public virtual IEnumerator<Ref<IColumn>>,
                                   public virtual IEnumerable<Ref<IColumn>>
{
public:
  // Takes its own copy of the id list, so a walk goes on undisturbed when the set rebuilds its
  // cached order or changes its index meanwhile. The reference to the set keeps the set alive as
  // long as the enumerator.
  TViewTypeColumnsEnumerator(const Ref<IViewTypeColumns>& pColumns, const TMetaDataArray& pColumnsOrder)
      : fColumns(pColumns)
      , fColumnsOrder(pColumnsOrder)
  {
  }
  Ref<IColumn> GetCurrent() override
  {
    Ref<IColumn> lColumn;
    // MoveNext must have answered true before this is called: the index starts at -1, which is no
    // valid position of the list.
    fColumns->TryGetValue(fColumnsOrder.at(fCurrentIndex), lColumn);
    return lColumn;
  }
  bool MoveNext() override { return ++fCurrentIndex < fColumnsOrder.size(); }
  // Hands out this same object, not a fresh walk: a second request goes on from the position the
  // first one has reached.
  Ref<IEnumerator<Ref<IColumn>>> GetEnumerator() override { return Ref<IEnumerator<Ref<IColumn>>>(this); }

private:
  Ref<IViewTypeColumns> fColumns;
  TMetaDataArray fColumnsOrder;
  qsizetype fCurrentIndex = -1;
};

} // namespace

// ---- TColumnSortOptions -------------------------------------------------------------------

TColumnSortOptions TColumnSortOptions::Create(const TShellColumnId& pSortColumn)
{
  TColumnSortOptions lResult;
  lResult.SortColumn = pSortColumn;
  lResult.SortDirection = GetDefaultDirection(pSortColumn);
  lResult.NoSorting = false;
  return lResult;
}

TColumnSortOptions TColumnSortOptions::Default()
{
  return Create(TShellColumnId());
}

TColumnSortOptions TColumnSortOptions::NoSort()
{
  TColumnSortOptions lResult = Default();
  lResult.NoSorting = true;
  return lResult;
}

TSortDirection TColumnSortOptions::GetDefaultDirection(const TShellColumnId& pColumn)
{
  return TMetaDataHelper::IsInViewTypes(pColumn, DescendingViewTypes) ? sdDescending : sdAscending;
}

bool TColumnSortOptions::HasSortColumn() const
{
  // Both conditions count: with NoSorting set the answer is false even if SortColumn still names a
  // column.
  return !NoSorting && SortColumn != TShellColumnId();
}

bool TColumnSortOptions::ReadFrom(IOptionsReaderWriter* pReader)
{
  // All four values go into locals first and reach the fields only after the GUID text was parsed.
  // A missing value or a malformed GUID therefore leaves the record as it was, and ReadSortOptions
  // relies on this to keep a medium's present state.
  int32_t lDirection = 0;
  QString lGuid;
  int32_t lPid = 0;
  bool lNoSorting = false;
  if (!pReader->ReadInteger(QStringLiteral("SortDirection"), lDirection) ||
      !pReader->ReadString(QStringLiteral("SortColumnGUID"), lGuid) ||
      !pReader->ReadInteger(QStringLiteral("SortColumnID"), lPid) ||
      !pReader->ReadBool(QStringLiteral("SortNoSorting"), lNoSorting))
    return false;
  TFormatId lFormat;
  try {
    lFormat = FormatIdFromText(lGuid);
  } catch (const EConvertError& lError) {
    TCommonMessageManager::WriteWarning(ResStr("A stored sort column with a malformed id was skipped: %s"),
                                        QStringList{lError.Message()});
    return false;
  }
  SortColumn = TShellColumnId(lFormat, static_cast<uint32_t>(lPid));
  // The direction is cut to one byte, so a stored -1 becomes 255, the same value as a stored 255.
  SortDirection = static_cast<uint8_t>(lDirection);
  NoSorting = lNoSorting;
  return true;
}

void TColumnSortOptions::WriteTo(IOptionsReaderWriter* pWriter) const
{
  pWriter->WriteInteger(QStringLiteral("SortDirection"), SortDirection);
  pWriter->WriteString(QStringLiteral("SortColumnGUID"), SortColumn.Column.fmtid.ToString());
  // The pid is unsigned but is written as a signed integer, so values above 2147483647 are stored
  // as negative numbers. The cast back in ReadFrom restores the same bits.
  pWriter->WriteInteger(QStringLiteral("SortColumnID"), static_cast<int32_t>(SortColumn.Column.pid));
  pWriter->WriteBool(QStringLiteral("SortNoSorting"), NoSorting);
}

// ---- TColumnSettings ----------------------------------------------------------------------

TColumnSettings::TColumnSettings()
    : TColumnSettings(TColumnInfo::Default(), cmScreen)
{
}

// The width comes from the column's description and is doubled for printer and PDF: 100 becomes
// 200 there and stays 100 on the other media. The order starts at 0 for each column, so whoever
// adds the column to a set has to number it.
TColumnSettings::TColumnSettings(const TColumnInfo& pColumnInfo, TMediaType pMedia)
    : fVisible(pColumnInfo.fVisibleByDefault)
    , fWidth(static_cast<int32_t>(pColumnInfo.fWidth))
    , fOrder(0)
    , fFixed(false)
{
  if (pMedia == cmPrinter || pMedia == cmPDF)
    fWidth *= 2;
}

TColumnSettings::TColumnSettings(const Ref<IColumnSettings>& pSource)
    : fVisible(pSource->GetVisible())
    , fWidth(pSource->GetWidth())
    , fOrder(pSource->GetOrder())
    , fFixed(pSource->GetFixed())
{
}

int32_t TColumnSettings::GetScaledWidth(int32_t pPPI)
{
  if (pPPI == 96)
    return fWidth;
  // The 96-dpi width is multiplied by the density before the division, in floating point: a width
  // of 100 at 144 ppi gives 150, and 50 at 120 ppi gives 62.5, rounded to 62.
  return RoundHalfEven(double(pPPI) * fWidth / 96.0);
}

// The inverse of GetScaledWidth: 150 pixels at 144 ppi are stored as 100. Because both ways round
// to whole numbers, a width read at one density and set again can differ slightly from the stored
// one.
void TColumnSettings::SetScaledWidth(int32_t pWidth, int32_t pPPI)
{
  // A display without a pixel density keeps the width as given.
  fWidth = pPPI == 96 || pPPI <= 0 ? pWidth : RoundHalfEven(double(pWidth) * 96.0 / pPPI);
}

Ref<IColumnSettings> TColumnSettings::Clone()
{
  // Wrapping this in a Ref of the interface selects the copying constructor, which reads the four
  // values through the getters. The clone shares nothing with the source.
  return Make<TColumnSettings>(Ref<IColumnSettings>(this));
}

void TColumnSettings::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->WriteBool(QStringLiteral("Visible"), fVisible);
  pWriter->WriteInteger(QStringLiteral("Width"), fWidth);
  pWriter->WriteInteger(QStringLiteral("Order"), fOrder);
  pWriter->WriteBool(QStringLiteral("Fixed"), fFixed);
}

bool TColumnSettings::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  // Straight into the fields: a missing value leaves false or 0.
  bool lRead = pReader->ReadBool(QStringLiteral("Visible"), fVisible);
  // The read stands left of || so that it runs even when an earlier value was found. The result is
  // true as soon as one of the four values was read.
  lRead = pReader->ReadInteger(QStringLiteral("Width"), fWidth) || lRead;
  lRead = pReader->ReadInteger(QStringLiteral("Order"), fOrder) || lRead;
  lRead = pReader->ReadBool(QStringLiteral("Fixed"), fFixed) || lRead;
  return lRead;
}

// ---- TColumnInfoCollection ----------------------------------------------------------------

TColumnInfoCollection::TColumnInfoCollection(const TColumnInfo& pColumnInfo, TMediaTypes pMediaTypes)
{
  for (TMediaType lMedia : MediaOf(pMediaTypes))
    AddSettings(lMedia, pColumnInfo);
}

TColumnInfoCollection::TColumnInfoCollection(const Ref<IColumnInfoCollection>& pSource)
{
  Assign(pSource);
}

Ref<IEnumerator<TPair<TMediaType, Ref<IColumnSettings>>>> TColumnInfoCollection::GetEnumerator()
{
  // The pairs are copied into a list first, so media may be added or replaced during the walk. The
  // settings in the pairs are still the live objects, and changes to them take effect in the
  // collection.
  QList<TPair<TMediaType, Ref<IColumnSettings>>> lPairs;
  for (auto lIt = fDictionary.cbegin(); lIt != fDictionary.cend(); ++lIt)
    lPairs.append(TPair<TMediaType, Ref<IColumnSettings>>(lIt.key(), lIt.value()));
  return Make<TDeletionSafeEnumerator<TPair<TMediaType, Ref<IColumnSettings>>>>(std::move(lPairs));
}

bool TColumnInfoCollection::TryGetValue(const TMediaType& pMedia, Ref<IColumnSettings>& pValue)
{
  // A missing key yields a nil Ref, and a nil Ref counts as not found. pValue is overwritten in
  // either case, so a caller cannot keep a fallback in it.
  pValue = fDictionary.value(pMedia);
  return static_cast<bool>(pValue);
}

bool TColumnInfoCollection::ContainsKey(const TMediaType& pMedia)
{
  return fDictionary.contains(pMedia);
}

Ref<IEnumerator<TMediaType>> TColumnInfoCollection::GetKeys()
{
  return Make<TDeletionSafeEnumerator<TMediaType>>(fDictionary.keys());
}

int TColumnInfoCollection::GetCount()
{
  return static_cast<int>(fDictionary.size());
}

Ref<IColumnSettings> TColumnInfoCollection::GetItem(const TMediaType& pMedia)
{
  Ref<IColumnSettings> lSettings;
  if (TryGetValue(pMedia, lSettings))
    return lSettings;
  // The caption is needed for the message alone. GetCaption itself raises for a medium without
  // one, which would hide the real error, so that exception is caught and the name of the enum
  // value is used.
  QString lCaption;
  try {
    lCaption = TMediaTypeHelper::GetCaption(pMedia);
  } catch (const EUnknownEnumException&) {
    lCaption = EnumValueName(pMedia); // a medium without a caption is named by its value
  }
  throw EInvalidArgumentValue(QStringLiteral("pMedia"), lCaption, QString());
}

void TColumnInfoCollection::Assign(const Ref<IColumnInfoCollection>& pSource)
{
  // Without this check, assigning a collection to itself would clear the very entries that are to
  // be copied.
  if (pSource.get() == static_cast<IColumnInfoCollection*>(this))
    return;
  fDictionary.clear();
  for (int i = 0; i < MediaTypeCount; ++i) {
    const auto lMedia = static_cast<TMediaType>(i);
    Ref<IColumnSettings> lSettings;
    // Each entry gets a new settings object, so source and target can be changed apart from each
    // other afterwards. Settings objects fetched from this collection before the call no longer
    // belong to it. A nil source leaves the collection empty.
    if (pSource && pSource->TryGetValue(lMedia, lSettings))
      AddEntry(lMedia, Make<TColumnSettings>(lSettings));
  }
}

bool TColumnInfoCollection::IsAnyVisible()
{
  for (const Ref<IColumnSettings>& lSettings : std::as_const(fDictionary))
    if (lSettings->GetVisible())
      return true;
  return false;
}

void TColumnInfoCollection::AddMediaType(TMediaType pMedia)
{
  AddSettings(pMedia, TColumnInfo::Default());
}

void TColumnInfoCollection::AddSettings(TMediaType pMedia, const TColumnInfo& pColumnInfo)
{
  AddEntry(pMedia, Make<TColumnSettings>(pColumnInfo, pMedia));
}

void TColumnInfoCollection::AddEntry(TMediaType pMedia, const Ref<IColumnSettings>& pSettings)
{
  // A second entry for a medium is refused, not put in place of the first, so settings objects
  // already handed out stay the ones in use.
  if (fDictionary.contains(pMedia))
    throw EListError(ResStr("Duplicates not allowed"));
  fDictionary.insert(pMedia, pSettings);
}

void TColumnInfoCollection::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  // The old entries have to go before the new ones are written: entries are read back by position,
  // so a leftover of an earlier save would be counted among them.
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(QStringLiteral("TColumnInfoCollection"));
  // The entries carry no medium name; their position in this walk is all that ties them to a
  // medium. ReadProperties walks the same dictionary, so the pairing holds only while the
  // collection supports the same media as when it was stored.
  for (const Ref<IColumnSettings>& lSettings : std::as_const(fDictionary)) {
    TSectionScope lItem(pWriter, cItem, coAlways);
    if (!lItem.Entered())
      continue;
    Supports<IQIVSerializable>(lSettings)->WriteProperties(pWriter, QString());
  }
}

bool TColumnInfoCollection::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  TSectionScope lItems = TSectionScope::FirstChild(pReader);
  if (!lItems.Entered())
    return false;
  // Items are matched to the supported media by position.
  bool lRead = false;
  for (const Ref<IColumnSettings>& lSettings : std::as_const(fDictionary)) {
    lRead = Supports<IQIVSerializable>(lSettings)->ReadProperties(pReader, QString()) || lRead;
    // When fewer entries are stored than media are supported, the walk ends here and the remaining
    // media keep the settings they have.
    if (!pReader->MoveToNextSibling())
      break;
  }
  return lRead;
}

// ---- TColumn ------------------------------------------------------------------------------

TColumn::TColumn(const TShellColumnId& pMetaData, TMediaTypes pMediaTypes)
    : fMetaData(pMetaData)
{
  const TColumnInfo lInfo = TMetaDataHelper::GetColumnInfo(pMetaData);
  fAlignment = lInfo.fAlignment;
  fSanitizeWhenHidden = false;
  fMedia = Make<TColumnInfoCollection>(lInfo, pMediaTypes);
  // The Name column is the only one created fixed, and only on screen.
  Ref<IColumnSettings> lScreen;
  if (TMetaDataHelper::IsViewType(pMetaData, vt_Name) && fMedia->TryGetValue(cmScreen, lScreen))
    lScreen->SetFixed(true);
}

// Makes an empty shell for an item that is about to be read: the Name id and the default
// description hold the place until ReadProperties supplies the stored values. ReadColumns uses it
// for items beyond the columns it already holds.
TColumn::TColumn(TMediaTypes pMediaTypes)
    : fAlignment(taLeftJustify)
    , fMedia(Make<TColumnInfoCollection>(TColumnInfo::Default(), pMediaTypes))
    , fMetaData(TViewTypeHelper::ToMetaData(vt_Name))
    , fSanitizeWhenHidden(false)
{
}

TColumn::TColumn(const Ref<IColumn>& pSource)
{
  // fMedia is still nil at this point, which makes Assign create a new collection from the
  // source's.
  Assign(pSource);
}

void TColumn::AddMediaType(TMediaType pMedia)
{
  fMedia->AddMediaType(pMedia);
}

void TColumn::Assign(const Ref<IColumn>& pSource)
{
  if (pSource.get() == static_cast<IColumn*>(this))
    return;
  fAlignment = pSource->GetAlignment();
  fMetaData = pSource->GetMetaData();
  fSanitizeWhenHidden = pSource->GetSanitizeWhenHidden();
  // An existing collection is refilled and not replaced, so whoever got it from GetMedia goes on
  // seeing this column's settings. The settings objects inside it are new ones, though.
  if (fMedia)
    fMedia->Assign(pSource->GetMedia());
  else
    fMedia = Make<TColumnInfoCollection>(pSource->GetMedia());
}

QString TColumn::GetCaption()
{
  // A column of a dynamic family is titled by its provider alone: a member the provider
  // no longer knows (a pid lost from the mapper) stays untitled.
  QString lCaption = IsDynamicColumn(fMetaData) ? TMetaDataHelper::GetColumnInfo(fMetaData).fTitle
                                                : TMetaDataHelper::GetCaption(fMetaData);
  if (lCaption.isEmpty())
    return lCaption;
  // A relative column names what its percentages refer to. A column captioned "Share", with a
  // percent reference captioned "Size", comes out as "Share (Size)"; the text follows the model
  // settings at the time of the call and is not stored.
  if (ShouldIncludeRelativeViewType(fMetaData))
    lCaption += QStringLiteral(" (") +
                TMetaDataHelper::GetCaption(TModelSettings::Current()->DefaultViewTypeForPercent) + QStringLiteral(")");
  return lCaption;
}

Ref<IColumn> TColumn::Clone()
{
  return Make<TColumn>(Ref<IColumn>(this));
}

void TColumn::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->WriteInteger(QStringLiteral("Alignment"), fAlignment);
  Supports<IQIVSerializable>(fMedia)->WriteProperties(pWriter, QStringLiteral("Media"));
  WriteMetaData(fMetaData, pWriter, QStringLiteral("MetaData"));
  pWriter->WriteBool(QStringLiteral("SanitizeWhenHidden"), fSanitizeWhenHidden);
}

bool TColumn::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lRead = true;
  int32_t lAlignment = 0;
  // The number is checked against the enum's ends before the cast, so a damaged entry cannot put
  // an alignment outside taLeftJustify to taCenter into the field.
  if (pReader->ReadInteger(QStringLiteral("Alignment"), lAlignment) && lAlignment >= taLeftJustify &&
      lAlignment <= taCenter)
    fAlignment = static_cast<TAlignment>(lAlignment);
  else
    lRead = false;
  lRead = Supports<IQIVSerializable>(fMedia)->ReadProperties(pReader, QStringLiteral("Media")) || lRead;
  if (!ReadMetaData(fMetaData, pReader, QStringLiteral("MetaData")))
    lRead = false;
  lRead = pReader->ReadBool(QStringLiteral("SanitizeWhenHidden"), fSanitizeWhenHidden) || lRead;
  return lRead;
}

void TColumn::WriteMetaData(const TShellColumnId& pMetaData, IOptionsReaderWriter* pWriter, const QString& pSection)
{
  TSectionScope lSection(pWriter, pSection, coIfNotExists);
  if (!lSection.Entered())
    return;
  TSectionScope lColumn(pWriter, QStringLiteral("Column"), coIfNotExists);
  if (!lColumn.Entered())
    return;
  pWriter->WriteString(QStringLiteral("fmtid"), pMetaData.Column.fmtid.ToString());
  pWriter->WriteInteger(QStringLiteral("pid"), static_cast<int32_t>(pMetaData.Column.pid));
}

bool TColumn::ReadMetaData(TShellColumnId& pMetaData, IOptionsReaderWriter* pReader, const QString& pSection)
{
  TSectionScope lSection(pReader, pSection, coNever);
  if (!lSection.Entered())
    return false;
  TSectionScope lColumn(pReader, QStringLiteral("Column"), coNever);
  if (!lColumn.Entered())
    return false;
  QString lText;
  const bool lHasFmtid = pReader->ReadString(QStringLiteral("fmtid"), lText);
  // A malformed GUID text raises EConvertError here, before either half of the id is changed. It
  // passes through TColumn::ReadProperties and is caught in ReadColumns, which skips the item with
  // a warning.
  if (lHasFmtid)
    pMetaData.Column.fmtid = FormatIdFromText(lText);
  int32_t lPid = 0;
  const bool lHasPid = pReader->ReadInteger(QStringLiteral("pid"), lPid);
  if (lHasPid)
    pMetaData.Column.pid = static_cast<uint32_t>(lPid);
  return lHasFmtid && lHasPid;
}

namespace {

struct TTagName
{
  TViewType ViewType;
  const char* Name;
};

// Element names of own columns, written by name.
const TTagName cTagNames[] = {
    {vt_Name, "Name"},
    {vt_Percent, "Percent"},
    {vt_Owner, "Owner"},
    {vt_Attributes, "Attributes"},
    {vt_DisplayPathWithoutName, "PathWithoutName"},
    {vt_CompressionRate, "Compression"},
    {vt_Permissions, "Permissions"},
    {vt_DirLevel, "DirLevel"},
    {vt_AverageFileSize, "AverageFileSize"},
    {vt_Error, "ErrorMessage"},
    {vt_Annotation, "Annotation"},
    {vt_Title, "Title"},
    {vt_CurrentDate, "CurrentData"},
    {vt_UserFullName, "UserFullName"},
    {vt_UserComment, "UserComment"},
    {vt_SizeChange, "SizeChange"},
    {vt_SizeChangePercent, "SizeChangePercent"},
    {vt_SizeChangeLastWeek, "SizeChangeLastWeek"},
    {vt_SizeChangeLastMonth, "SizeChangeLastMonth"},
    {vt_PathLength, "PathLength"},
    {vt_InheritPermissions, "InheritPermissions"},
    {vt_OwnPermissions, "OwnPermissions"},
    {vt_LinkTarget, "LinkTarget"},
    {vt_FilesChange, "FileChange"},
    {vt_Cost, "Cost"},
    {vt_Description, "Description"},
};

// Element names read back, in the order they are matched. Computed columns are written
// but not read back.
const TTagName cReadableTagNames[] = {
    {vt_Name, "Name"},
    {vt_Owner, "Owner"},
    {vt_DirLevel, "DirLevel"},
    {vt_AverageFileSize, "AverageFileSize"},
    {vt_Attributes, "Attributes"},
    {vt_Permissions, "Permissions"},
    {vt_CompressionRate, "Compression"},
    {vt_Error, "ErrorMessage"},
    {vt_UserFullName, "UserFullName"},
    {vt_UserComment, "UserComment"},
    {vt_InheritPermissions, "InheritPermissions"},
    {vt_OwnPermissions, "OwnPermissions"},
    {vt_PathLength, "PathLength"},
    {vt_LinkTarget, "LinkTarget"},
    {vt_CurrentDate, "CurrentData"},
    {vt_DisplayPathWithoutName, "PathWithoutName"},
    {vt_Percent, "Percent"},
    {vt_Annotation, "Annotation"},
};

} // namespace

// Only own columns listed in cTagNames have an element name. For others, vt_Size among them, the
// call raises EInvalidArgumentValue, so a caller must know beforehand that the column is written
// by name.
QString TColumn::MetaDataToXMLTagName(const TShellColumnId& pMetaData)
{
  if (TMetaDataHelper::IsViewType(pMetaData))
    for (const TTagName& lTag : cTagNames)
      if (TMetaDataHelper::IsViewType(pMetaData, lTag.ViewType))
        return QString::fromLatin1(lTag.Name);
  throw EInvalidArgumentValue(QStringLiteral("pMetaData"), TMetaDataHelper::GetCaption(pMetaData), QString());
}

bool TColumn::GetViewTypeByXMLTagName(const QString& pTagName, TShellColumnId& pViewType)
{
  // pViewType is set to the Name column before the search and keeps it when nothing matches. The
  // result has to be tested: an unknown tag and the tag "Name" leave the same id behind. Case is
  // ignored, so "owner" finds vt_Owner.
  pViewType = TViewTypeHelper::ToMetaData(vt_Name);
  for (const TTagName& lTag : cReadableTagNames)
    if (pTagName.compare(QLatin1String(lTag.Name), Qt::CaseInsensitive) == 0) {
      pViewType = TViewTypeHelper::ToMetaData(lTag.ViewType);
      return true;
    }
  return false;
}

bool TColumn::ShouldIncludeRelativeViewType(const TShellColumnId& pColumn)
{
  return TBaseColumInfoProvider::ShouldIncludeRelativeViewType(pColumn);
}

// ---- TViewTypeColumns ---------------------------------------------------------------------

TViewTypeColumns::TViewTypeColumns()
    : TViewTypeColumns(TMediaTypes())
{
}

TViewTypeColumns::TViewTypeColumns(TMediaTypes pMediaTypes)
    : fMediaTypes(pMediaTypes)
{
  fColumns.reserve(ViewTypeCount);
  // Descendants build their default columns in their own constructors (Initialize).
  TViewTypeColumns::ResetSortOptions();
}

TViewTypeColumns::TViewTypeColumns(const Ref<IViewTypeColumns>& pSource)
    : TViewTypeColumns(pSource->GetMediaTypes())
{
  Assign(pSource);
}

Ref<IEnumerator<Ref<IColumn>>> TViewTypeColumns::GetEnumerator()
{
  // Walks a snapshot of the index: a column added during the walk is not visited, and one removed
  // meanwhile comes out as nil.
  return Make<TViewTypeColumnsEnumerator>(Ref<IViewTypeColumns>(this), fColumnIndexAll);
}

int TViewTypeColumns::GetVisibleCount(TMediaType pMedia)
{
  // The count is that of the cached order, which is rebuilt first when it belongs to another
  // medium or was emptied.
  UpdateVisibleOrder(pMedia);
  return static_cast<int>(fColumnOrderVisible.size());
}

Ref<IColumnSettings> TViewTypeColumns::GetVisibleColumnSettings(TMediaType pMedia, int pIndex)
{
  // The position is checked by GetVisibleColumnId, which raises for one outside the visible
  // columns. The id it returns comes from the index, so the column is found.
  return fColumns.value(GetVisibleColumnId(pMedia, pIndex))->GetMedia()->GetItem(pMedia);
}

void TViewTypeColumns::ShowSizeChangeColumns(TMediaTypes pMediaTypes)
{
  const Ref<IColumn> lChange = fColumns.value(TViewTypeHelper::ToMetaData(vt_SizeChange));
  const Ref<IColumn> lPercent = fColumns.value(TViewTypeHelper::ToMetaData(vt_SizeChangePercent));
  // Both columns must be in the set; this is checked before a medium is touched, so the error
  // leaves the visibility unchanged.
  if (!lChange || !lPercent)
    throw EListError(ResStr("Key not found"));
  for (TMediaType lMedia : MediaOf(pMediaTypes)) {
    const Ref<IColumnSettings> lChangeSettings = SettingsOf(lChange, lMedia);
    const Ref<IColumnSettings> lPercentSettings = SettingsOf(lPercent, lMedia);
    if (!lChangeSettings || !lPercentSettings)
      continue; // the set keeps no settings for this medium
    // One visible column of the pair is enough to leave the medium alone: a user who shows only
    // the percentage does not get the other column as well.
    if (!lChangeSettings->GetVisible() && !lPercentSettings->GetVisible()) {
      lChangeSettings->SetVisible(true);
      lPercentSettings->SetVisible(true);
    }
  }
  InvalidateVisibleOrder();
}

void TViewTypeColumns::Initialize(bool)
{
  // No default columns here.
}

void TViewTypeColumns::InvalidateVisibleOrder()
{
  // An empty list is the mark for "not built"; UpdateVisibleOrder then collects the columns again
  // on the next request.
  fColumnOrderVisible.clear();
}

void TViewTypeColumns::Assign(const Ref<IViewTypeColumns>& pSource)
{
  // Assigning the set to itself would empty it before the copy, so that case and a nil source end
  // here without a change.
  if (!pSource || pSource.get() == static_cast<IViewTypeColumns*>(this))
    return;
  fColumns.clear();
  fColumnIndexAll.clear();
  const TMetaDataArray lIds = pSource->GetColumnIds();
  for (const TShellColumnId& lId : lIds) {
    Ref<IColumn> lColumn;
    if (!pSource->TryGetValue(lId, lColumn))
      continue;
    // Each column is cloned, so later changes in the source do not reach this set. The id goes
    // into the index in the same step, because AddColumnObject fills only the lookup by id.
    AddColumnObject(Make<TColumn>(lColumn));
    fColumnIndexAll.append(lId);
  }
  // The columns changed: the cached order is stale even when the source turns out to be
  // of a foreign class.
  InvalidateVisibleOrder();
  // The list of columns hidden at startup is not part of the interface and can be taken over only
  // from a TViewTypeColumns. By the time a foreign class raises EInvalidCast, the columns have
  // already been replaced.
  auto* lSource = dynamic_cast<TViewTypeColumns*>(pSource.get());
  if (!lSource)
    throw EInvalidCast(ResStr("Invalid class typecast"));
  fHiddenAtStartup = lSource->fHiddenAtStartup;
}

void TViewTypeColumns::AddColumn(const TShellColumnId& pColumn, TMediaTypes pHiddenInMedia)
{
  // The new column's order number is the present count. In a set of five columns numbered 0 to 4
  // it gets 5 and is displayed last on each medium.
  int lIndex = GetCount();
  AddColumn(pColumn, lIndex, pHiddenInMedia, fMediaTypes, true);
  InvalidateVisibleOrder();
}

void TViewTypeColumns::Merge(const Ref<IViewTypeColumns>& pSource)
{
  if (!pSource || pSource.get() == static_cast<IViewTypeColumns*>(this))
    return;
  const TMetaDataArray lIds = pSource->GetColumnIds();
  for (const TShellColumnId& lId : lIds) {
    Ref<IColumn> lColumn;
    if (!pSource->TryGetValue(lId, lColumn))
      continue;
    if (const Ref<IColumn> lExisting = fColumns.value(lId)) {
      // A column already held keeps its object and only takes over the values, so references to it
      // stay valid. New ones are cloned and appended to the index. Order numbers are taken over as
      // they are and may coincide with those of columns the source lacks.
      lExisting->Assign(lColumn);
    } else {
      AddColumnObject(Make<TColumn>(lColumn));
      fColumnIndexAll.append(lId);
    }
  }
  for (TMediaType lMedia : MediaOf(fMediaTypes))
    fSortOptions[lMedia] = pSource->GetSortOptions(lMedia);
  InvalidateVisibleOrder();
}

Ref<IEnumerator<Ref<IColumn>>> TViewTypeColumns::GetVisibleEnumerator(TMediaType pMedia)
{
  UpdateVisibleOrder(pMedia);
  return Make<TViewTypeColumnsEnumerator>(Ref<IViewTypeColumns>(this), fColumnOrderVisible);
}

int TViewTypeColumns::GetCount()
{
  return static_cast<int>(fColumns.size());
}

bool TViewTypeColumns::TryGetValue(const TShellColumnId& pColumn, Ref<IColumn>& pValue)
{
  pValue = fColumns.value(pColumn);
  return static_cast<bool>(pValue);
}

Ref<IColumn> TViewTypeColumns::GetColumn(const TShellColumnId& pViewType)
{
  Ref<IColumn> lColumn;
  if (!TryGetValue(pViewType, lColumn))
    throw EInvalidArgumentValue(QStringLiteral("pViewType"), TMetaDataHelper::GetCaption(pViewType), QString());
  return lColumn;
}

TColumnSortOptions TViewTypeColumns::GetSortOptions(TMediaType pMedia)
{
  return fSortOptions.at(pMedia);
}

void TViewTypeColumns::SetSortOptions(TMediaType pMedia, const TColumnSortOptions& pValue)
{
  fSortOptions.at(pMedia) = pValue;
}

Ref<IUIListViewTypeColumnsMapper> TViewTypeColumns::GetUIListMapper()
{
  // The set implements both interfaces itself: the mapper is this very object, and holding it
  // keeps the set alive.
  return Ref<IUIListViewTypeColumnsMapper>(this);
}

TShellColumnId TViewTypeColumns::GetColumnIdByIndex(int pIndex)
{
  if (pIndex < 0)
    return TViewTypeHelper::ToMetaData(vt_Name);
  if (pIndex >= fColumnIndexAll.size())
    throw EArgumentOutOfRangeException(ResStr("Argument out of range"));
  return fColumnIndexAll.at(pIndex);
}

int TViewTypeColumns::IndexOfColumn(const TShellColumnId& pColumn, bool pVisibleOnly)
{
  // The order is refreshed for the screen medium named in the model settings, and also when only
  // the index is searched. Afterwards the cache belongs to that medium, so a following request for
  // another one rebuilds it.
  UpdateVisibleOrder(GetScreenMediaType());
  return static_cast<int>((pVisibleOnly ? fColumnOrderVisible : fColumnIndexAll).indexOf(pColumn));
}

void TViewTypeColumns::CopyScreenSettingsTo(TMediaType pMedia)
{
  // An empty set already means all media. Including pMedia in it would turn "all" into that single
  // medium, hence the first test. When the medium really is new, each column needs settings for it
  // before the loop below, because GetItem raises for a missing one.
  if (!fMediaTypes.IsEmpty() && !fMediaTypes.Contains(pMedia)) {
    fMediaTypes.Include(pMedia);
    for (const Ref<IColumn>& lColumn : std::as_const(fColumns))
      if (!lColumn->GetMedia()->ContainsKey(pMedia))
        lColumn->AddMediaType(pMedia);
  }
  // Plain-text output measures columns in characters.
  const bool lCharacters =
      pMedia == cmText || pMedia == cmCSV || (pMedia == cmMail && TModelSettings::Current()->MailAsPlainText);
  const double lFactor = lCharacters ? 0.155 : 1.0;
  for (const TShellColumnId& lId : std::as_const(fColumnIndexAll)) {
    const Ref<IColumnInfoCollection> lMedia = fColumns.value(lId)->GetMedia();
    const Ref<IColumnSettings> lScreen = lMedia->GetItem(cmScreen);
    const Ref<IColumnSettings> lTarget = lMedia->GetItem(pMedia);
    lTarget->SetVisible(lScreen->GetVisible());
    lTarget->SetOrder(lScreen->GetOrder());
    // Fractions are rounded up so that text is not cut: 100 x 0.155 = 15.5 becomes 16 characters.
    // The tiny subtraction keeps whole results whole: 200 x 0.155 is 31 and must not become 32
    // when the floating-point product lands just above it.
    lTarget->SetWidth(static_cast<int32_t>(std::ceil(lScreen->GetWidth() * lFactor - 1e-9)));
  }
  InvalidateVisibleOrder();
}

TMediaType TViewTypeColumns::GetScreenMediaType()
{
  return TModelSettings::Current()->DefaultScreenMediaType;
}

// Drops columns in two cases: hidden on all media and marked for it, or rejected by the validator
// of their family. The ids are gathered first and removed after the loop, since removing changes
// the index being walked. The numbering comes last, when only the remaining columns compete for
// positions.
void TViewTypeColumns::Sanitize()
{
  TMetaDataArray lDropped;
  for (const TShellColumnId& lId : std::as_const(fColumnIndexAll)) {
    const Ref<IColumn> lColumn = fColumns.value(lId);
    if (!lColumn->GetMedia()->IsAnyVisible() && lColumn->GetSanitizeWhenHidden()) {
      lDropped.append(lId);
      continue;
    }
    Ref<IColumnInfoProvider> lProvider;
    try {
      // Providers are registered under the text of the format GUID, so one provider answers for
      // all columns of a family.
      lProvider = TQivGlobalContainer::Resolve<IColumnInfoProvider>(lId.Column.fmtid.ToString());
    } catch (const EContainerException&) {
      continue; // no provider for this family: the column stays
    }
    const Ref<IValueValidator<TShellColumnId>> lValidator = Supports<IValueValidator<TShellColumnId>>(lProvider);
    if (!lValidator)
      continue;
    // The validator judges the value it was last given, so the id has to be set before IsValid is
    // asked.
    lValidator->SetValue(lId);
    if (!lValidator->IsValid())
      lDropped.append(lId);
  }
  RemoveColumns(lDropped);
  NormalizeOrders();
}

void TViewTypeColumns::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->EraseCurrentSection();
  // typeid of the object yields the actual class, so a descendant's set is stored under its own
  // class name.
  pWriter->WriteObjectType(ClassNameOf(typeid(*this)));
  for (const TShellColumnId& lId : std::as_const(fColumnIndexAll)) {
    TSectionScope lItem(pWriter, cItem, coAlways);
    if (!lItem.Entered())
      continue;
    Supports<IQIVSerializable>(fColumns.value(lId))->WriteProperties(pWriter, QString());
  }
  // The sort options follow the columns. A reader starting at the first child thus meets the
  // column items at once, and the different section name after them ends its run of items.
  WriteSortOptions(pWriter);
}

bool TViewTypeColumns::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  // Settings of a program two or more major versions older are ignored.
  const int lFileMajor = static_cast<int>(pReader->GetLastReadAppVersion());
  // With product version 9, a file of version 7 differs by 2 and is ignored, while one of version
  // 8 is read. Version 0, where none is known, passes the test, as does a file newer than the
  // program, whose difference is negative.
  if (lFileMajor > 0 && TVersion::ProductVersion().fMajor - lFileMajor > 1)
    return false;
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lRead;
  {
    // The inner block closes the child scope before "SortOptions" is looked for, so that this
    // search starts in the set's own section and not at the last item visited.
    TSectionScope lItems = TSectionScope::FirstChild(pReader);
    if (!lItems.Entered())
      return false;
    lRead = ReadColumns(pReader);
  }
  InvalidateVisibleOrder();
  if (TSectionScope lSort(pReader, QStringLiteral("SortOptions"), coNever); lSort.Entered())
    ReadSortOptions(pReader);
  return lRead;
}

// Runs with the cursor on the section's first child; leaves it on some child.
bool TViewTypeColumns::ReadColumns(IOptionsReaderWriter* pReader)
{
  auto lIsItem = [pReader] { return pReader->ReadCurrentName() == cItem; };
  auto lHideOnScreenAtStartup = [this](const Ref<IColumn>& pColumn) {
    // Applied after the stored values, so a column in fHiddenAtStartup starts hidden on screen
    // even if it was stored as visible. Other media keep what was stored.
    if (!fHiddenAtStartup.contains(pColumn->GetMetaData()))
      return;
    if (const Ref<IColumnSettings> lScreen = SettingsOf(pColumn, cmScreen))
      lScreen->SetVisible(false);
  };

  // One stored item into pStored. An item whose column id is malformed answers false with a
  // warning in the message log; the caller skips it and reads the rest of the set.
  auto lReadItem = [pReader](const Ref<TColumn>& pStored, bool& pRead) -> bool {
    try {
      pRead = pStored->ReadProperties(pReader, QString()) || pRead;
      return true;
    } catch (const EConvertError& lError) {
      TCommonMessageManager::WriteWarning(ResStr("A stored column with a malformed id was skipped: %s"),
                                          QStringList{lError.Message()});
      return false;
    }
  };

  bool lRead = false;
  bool lMoreItems = lIsItem();
  const qsizetype lCount = fColumnIndexAll.size();
  qsizetype lLastIndex = lCount - 1;
  TMetaDataArray lReadIds;

  // First pass: the stored items at the index positions merge into the columns held.
  for (qsizetype i = 0; i < lCount && lMoreItems; ++i) {
    // The id at position i is only a starting value; the id stored in the item replaces it and
    // decides which column the values go to. Stored items may therefore come in another order than
    // the index.
    const Ref<TColumn> lStored = Make<TColumn>(fColumnIndexAll.at(i), fMediaTypes);
    if (!lReadItem(lStored, lRead)) {
      if (!pReader->MoveToNextSibling() || !lIsItem()) {
        // The last position taken by a stored item is remembered here. With five columns held and
        // three items stored it is 2, and the two columns not named are then numbered 3 and 4.
        lLastIndex = i;
        lMoreItems = false;
      }
      continue;
    }
    const TShellColumnId lId = MigrateColumnId(lStored->GetMetaData());
    lStored->SetMetaData(lId);
    // The first read served to learn the id. Now the item is read a second time on top of the
    // values of the column with that id, and the result is copied back into the held object, so
    // references to that column stay valid.
    if (const Ref<IColumn> lExisting = fColumns.value(lId)) {
      // Stored values override; values the item lacks come from the column held.
      lStored->Assign(lExisting);
      lStored->ReadProperties(pReader, QString());
      // The second read brought back the id as stored, possibly the old one that MigrateColumnId
      // replaces. Without setting it again, the held column would take on an id different from its
      // key.
      lStored->SetMetaData(lId);
      lExisting->Assign(lStored);
      lHideOnScreenAtStartup(lExisting);
    }
    lReadIds.append(lId);
    if (!pReader->MoveToNextSibling() || !lIsItem()) {
      lLastIndex = i;
      lMoreItems = false;
    }
  }

  // The stored list ended inside the index: the columns it did not name go after it.
  if (lLastIndex < lCount - 1)
    PlaceMissingColumns(TMetaDataArrayHelper::Without(fColumnIndexAll, lReadIds), static_cast<int>(lLastIndex));

  // Second pass: further stored items (columns added at run time).
  while (lMoreItems) {
    const Ref<TColumn> lStored = Make<TColumn>(fMediaTypes);
    if (!lReadItem(lStored, lRead)) {
      lMoreItems = pReader->MoveToNextSibling() && lIsItem();
      continue;
    }
    const TShellColumnId lId = MigrateColumnId(lStored->GetMetaData());
    // An own column this program does not know (stored by a later version, or a damaged
    // file) has no caption or values here: it is left out.
    if (TMetaDataHelper::IsViewType(lId) && lId.Column.pid >= static_cast<uint32_t>(ViewTypeCount)) {
      lMoreItems = pReader->MoveToNextSibling() && lIsItem();
      continue;
    }
    lStored->SetMetaData(lId);
    lHideOnScreenAtStartup(lStored);
    if (const Ref<IColumn> lExisting = fColumns.value(lId)) {
      lExisting->Assign(lStored);
    } else {
      // The object was made for this item alone, so it is taken into the set without cloning. Its
      // id has to be final by now, because it becomes the key.
      AddColumnObject(lStored);
      fColumnIndexAll.append(lId);
    }
    lMoreItems = pReader->MoveToNextSibling() && lIsItem();
  }
  return lRead;
}

void TViewTypeColumns::Clear()
{
  // Lookup, index and cached order are emptied together; one of them left behind would name
  // columns that are gone. Sort options and the media set stay.
  fColumns.clear();
  fColumnIndexAll.clear();
  InvalidateVisibleOrder();
}

void TViewTypeColumns::ResetSortOptions()
{
  fSortOptions.fill(TColumnSortOptions::Default());
}

TColumnInfo TViewTypeColumns::GetColumnInfo(const Ref<IColumn>& pColumn)
{
  return TMetaDataHelper::GetColumnInfo(pColumn->GetMetaData());
}

int32_t TViewTypeColumns::GetColumnWidth(const TShellColumnId& pColumn, TMediaType pMedia, int32_t pPPI)
{
  // Raises EInvalidArgumentValue both for a column the set lacks and for a medium the column has
  // no settings for; there is no default width to fall back on.
  return GetColumn(pColumn)->GetMedia()->GetItem(pMedia)->GetScaledWidth(pPPI);
}

void TViewTypeColumns::SetColumnWidth(const TShellColumnId& pColumn, TMediaType pMedia, int32_t pWidth, int32_t pPPI)
{
  GetColumn(pColumn)->GetMedia()->GetItem(pMedia)->SetScaledWidth(pWidth, pPPI);
}

// Makes the order numbers of each medium distinct. Each column goes into the slot of its number;
// one whose slot is taken goes right behind the occupant, and one out of range goes to the end.
// With A, B and C numbered 0, 2 and 0, the slots become A, C, empty, B and the new numbers A 0, C
// 1, B 2. A medium without a clash keeps its numbers.
void TViewTypeColumns::NormalizeOrders()
{
  bool lAnyChanged = false;
  for (TMediaType lMedia : SetMedia()) {
    TMetaDataArray lSlots(fColumnIndexAll.size(), TShellColumns::Invalid());
    bool lChanged = false;
    for (const TShellColumnId& lId : std::as_const(fColumnIndexAll)) {
      const Ref<IColumnSettings> lSettings = SettingsOf(fColumns.value(lId), lMedia);
      if (!lSettings)
        continue;
      const int32_t lOrder = lSettings->GetOrder();
      if (lOrder < 0 || lOrder >= lSlots.size()) {
        lSlots.append(lId); // beyond the end (or below 0): to the end
        lChanged = true;
      } else if (lSlots.at(lOrder).IsValid()) {
        lSlots.insert(lOrder + 1, lId);
        lChanged = true;
      } else {
        lSlots[lOrder] = lId;
      }
    }
    if (!lChanged)
      continue;
    lAnyChanged = true;
    // Empty slots are invalid ids and fall out here, so the positions that remain count up from 0
    // without gaps.
    const TMetaDataArray lOrdered = TMetaDataArrayHelper::DistinctValid(lSlots);
    for (qsizetype i = 0; i < lOrdered.size(); ++i)
      SettingsOf(fColumns.value(lOrdered.at(i)), lMedia)->SetOrder(static_cast<int32_t>(i));
  }
  if (lAnyChanged)
    InvalidateVisibleOrder();
}

// Builds the column and numbers it with pIndex, which is then raised by one, so a caller adding
// several passes the same variable on. Unlike the overload with two parameters it leaves the
// cached order alone; the caller has to see that this is empty or gets emptied.
void TViewTypeColumns::AddColumn(const TShellColumnId& pColumn, int& pIndex, TMediaTypes pHiddenInMedia,
                                 TMediaTypes pMediaTypes, bool pSanitizeWhenHidden)
{
  if (fColumns.contains(pColumn))
    throw EListError(ResStr("Duplicates not allowed"));
  const Ref<TColumn> lColumn = Make<TColumn>(pColumn, pMediaTypes);
  lColumn->SetSanitizeWhenHidden(pSanitizeWhenHidden);
  for (TMediaType lMedia : MediaOf(pMediaTypes)) {
    const Ref<IColumnSettings> lSettings = lColumn->GetMedia()->GetItem(lMedia);
    lSettings->SetVisible(!pHiddenInMedia.Contains(lMedia));
    lSettings->SetOrder(pIndex);
    // Comes after the construction, because the width set here replaces the one the settings were
    // created with.
    ApplyDefaultWidth(lColumn, lMedia);
  }
  AddColumnObject(lColumn);
  // Ids stay in the order they were added, whatever pIndex says.
  fColumnIndexAll.append(pColumn);
  ++pIndex;
}

// Fills only the lookup by id. Each caller here appends the id to fColumnIndexAll itself; an id
// missing there would keep the column out of enumeration, saving and the display order.
void TViewTypeColumns::AddColumnObject(const Ref<IColumn>& pColumn)
{
  const TShellColumnId lId = pColumn->GetMetaData();
  if (fColumns.contains(lId))
    throw EListError(ResStr("Duplicates not allowed"));
  fColumns.insert(lId, pColumn);
}

void TViewTypeColumns::RemoveColumns(const TMetaDataArray& pIds)
{
  if (pIds.isEmpty() || fColumnIndexAll.isEmpty())
    return;
  for (const TShellColumnId& lId : pIds) {
    const Ref<IColumn> lRemoved = fColumns.value(lId);
    if (!lRemoved)
      continue;
    for (TMediaType lMedia : SetMedia()) {
      const Ref<IColumnSettings> lRemovedSettings = SettingsOf(lRemoved, lMedia);
      if (!lRemovedSettings)
        continue;
      // Columns behind the removed one move up by one. The number is read anew for each removed
      // column, since earlier removals may have shifted it: taking 1 and 2 out of 0, 1, 2, 3 first
      // gives 0, 1, 2, then removes the column now numbered 1 and leaves 0, 1.
      const int32_t lRemovedOrder = lRemovedSettings->GetOrder();
      for (const Ref<IColumn>& lColumn : std::as_const(fColumns))
        if (const Ref<IColumnSettings> lSettings = SettingsOf(lColumn, lMedia);
            lSettings && lSettings->GetOrder() > lRemovedOrder)
          lSettings->SetOrder(lSettings->GetOrder() - 1);
    }
    fColumns.remove(lId);
  }
  fColumnIndexAll = TMetaDataArrayHelper::Without(fColumnIndexAll, pIds);
  InvalidateVisibleOrder();
}

void TViewTypeColumns::UpdateVisibleOrder(TMediaType pMedia)
{
  // The cache serves one medium, so alternating requests for two media rebuild it each time. A
  // medium without visible columns has an empty order, which looks like "not built" and is
  // collected again on each call; the result is the same.
  if (!fColumnOrderVisible.isEmpty() && fCurrentColumnOrderMediaType == pMedia)
    return;
  fCurrentColumnOrderMediaType = pMedia;
  fColumnOrderVisible.clear();
  // Repeated selection of the smallest order; equal orders keep index order.
  QList<QPair<int32_t, TShellColumnId>> lCandidates;
  for (const TShellColumnId& lId : std::as_const(fColumnIndexAll))
    if (const Ref<IColumnSettings> lSettings = SettingsOf(fColumns.value(lId), pMedia);
        lSettings && lSettings->GetVisible())
      lCandidates.append({lSettings->GetOrder(), lId});
  // The sort must be stable: columns added to the list in index order keep it when their numbers
  // are equal. A, B and C numbered 2, 0 and 2 come out as B, A, C.
  std::stable_sort(lCandidates.begin(), lCandidates.end(),
                   [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  for (const auto& lCandidate : std::as_const(lCandidates))
    fColumnOrderVisible.append(lCandidate.second);
}

TShellColumnId TViewTypeColumns::GetVisibleColumnId(TMediaType pMedia, int pIndex)
{
  UpdateVisibleOrder(pMedia);
  if (pIndex < 0 || pIndex >= fColumnOrderVisible.size())
    throw EArgumentOutOfRangeException(ResStr("Argument out of range"));
  return fColumnOrderVisible.at(pIndex);
}

// Turns the described width into the medium's own measure: 100 becomes 160 for the touch interface
// and 12 characters for text and CSV, where the integer division drops the remainder. The media
// not named here take the width unchanged.
void TViewTypeColumns::ApplyDefaultWidth(const Ref<IColumn>& pColumn, TMediaType pMedia)
{
  const auto lWidth = static_cast<int32_t>(GetColumnInfo(pColumn).fWidth);
  int32_t lMediaWidth = lWidth;
  if (pMedia == cmTouchUI)
    lMediaWidth = RoundHalfEven(lWidth * 1.6);
  else if (pMedia == cmText || pMedia == cmCSV)
    lMediaWidth = lWidth / 8;
  pColumn->GetMedia()->GetItem(pMedia)->SetWidth(lMediaWidth);
}

void TViewTypeColumns::PlaceMissingColumns(const TMetaDataArray& pIds, int pLastIndex)
{
  const QList<TMediaType> lMedia = SetMedia();
  // k counts from 1 so that the first missing column lands directly behind pLastIndex: with
  // pLastIndex 2 the columns get 3, 4 and so on, the same number on each medium.
  for (qsizetype k = 1; k <= pIds.size(); ++k) {
    const Ref<IColumn> lColumn = fColumns.value(pIds.at(k - 1));
    for (TMediaType lOneMedia : lMedia)
      if (const Ref<IColumnSettings> lSettings = SettingsOf(lColumn, lOneMedia))
        lSettings->SetOrder(pLastIndex + static_cast<int32_t>(k));
  }
}

void TViewTypeColumns::WriteSortOptions(IOptionsReaderWriter* pWriter)
{
  TSectionScope lSection(pWriter, QStringLiteral("SortOptions"), coAlways);
  if (!lSection.Entered())
    return;
  // All eleven media are written, even those outside the set's own media. Each section is named
  // after its medium, so unlike the column settings these entries do not depend on their position.
  for (int i = 0; i < MediaTypeCount; ++i) {
    const auto lMedia = static_cast<TMediaType>(i);
    TSectionScope lMediaSection(pWriter, EnumValueName(lMedia), coAlways);
    if (!lMediaSection.Entered())
      continue;
    fSortOptions.at(lMedia).WriteTo(pWriter);
  }
}

void TViewTypeColumns::ReadSortOptions(IOptionsReaderWriter* pReader)
{
  for (int i = 0; i < MediaTypeCount; ++i) {
    const auto lMedia = static_cast<TMediaType>(i);
    TSectionScope lMediaSection(pReader, EnumValueName(lMedia), coNever);
    if (!lMediaSection.Entered())
      continue;
    // Starts from the state the medium has now. If ReadFrom finds the entry incomplete it changes
    // nothing, and the present state is simply set again.
    TColumnSortOptions lOptions = GetSortOptions(lMedia);
    lOptions.ReadFrom(pReader);
    SetSortOptions(lMedia, lOptions);
  }
}

QList<TMediaType> TViewTypeColumns::SetMedia() const
{
  return MediaOf(fMediaTypes);
}

// ---- TViewTypeListColumns -----------------------------------------------------------------

TViewTypeListColumns::TViewTypeListColumns(const TMetaDataArray& pColumns)
    : TViewTypeListColumns(pColumns, pColumns.size() > 3 ? GetDefaultVisibleColumns() : pColumns)
{
}

// Both lists must be in place before Initialize reads them. The call names the class because
// virtual calls in a constructor do not reach the overrides of a descendant.
TViewTypeListColumns::TViewTypeListColumns(const TMetaDataArray& pColumns, const TMetaDataArray& pVisibleColumns)
    : TViewTypeColumns(TMediaTypes{cmScreen})
    , fInitialColumns(TMetaDataArrayHelper::DistinctValid(pColumns))
    , fVisibleColumns(TMetaDataArrayHelper::DistinctValid(pVisibleColumns))
{
  TViewTypeListColumns::Initialize(false);
}

TMetaDataArray TViewTypeListColumns::GetDefaultVisibleColumns()
{
  TMetaDataArray lResult;
  for (TViewType lViewType : {vt_Name, vt_DisplayPathWithoutName, vt_Size, vt_Allocated, vt_LastChange, vt_LastAccess,
                              vt_FileType, vt_Owner, vt_Attributes, vt_CreationDate, vt_MatchReason})
    lResult.append(TViewTypeHelper::ToMetaData(lViewType));
  return lResult;
}

TMetaDataArray TViewTypeListColumns::GetDefaultVisibleColumns(const TPresenterID& pPresenterID)
{
  TMetaDataArray lResult = GetDefaultVisibleColumns();
  // Allocated stays for the two named lists only, and the match reason below stays for the
  // temporary search only. PresenterIDTopFilesList thus keeps ten of the eleven columns, and a
  // presenter named in neither test gets nine.
  if (pPresenterID != PresenterIDBiggestSearch && pPresenterID != PresenterIDTopFilesList)
    lResult.removeAll(TViewTypeHelper::ToMetaData(vt_Allocated));
  if (pPresenterID != PresenterIDTemporarySearch)
    lResult.removeAll(TViewTypeHelper::ToMetaData(vt_MatchReason));
  return lResult;
}

void TViewTypeListColumns::Initialize(bool pForce)
{
  // A filled set is left alone unless pForce is given, so settings already made survive a repeated
  // call. With pForce, Clear also empties the cached order, which the AddColumn overload used
  // below does not do.
  if (GetCount() > 0) {
    if (!pForce)
      return;
    Clear();
  }
  int lIndex = 0;
  for (const TShellColumnId& lId : std::as_const(fInitialColumns)) {
    // Here an empty media set means hidden nowhere, not all media as in other places: AddColumn
    // asks whether the set contains the medium. A column outside fVisibleColumns is still added,
    // only hidden, and since its last argument is false, Sanitize does not drop it for being
    // hidden.
    const TMediaTypes lHidden = fVisibleColumns.contains(lId) ? TMediaTypes() : TMediaTypes{cmScreen};
    AddColumn(lId, lIndex, lHidden, TMediaTypes{cmScreen}, false);
  }
}

/*
 * Holds the view settings of a folder (sort order, columns, view mode, grouping), either in memory
 * per kind of special folder or in stored property bags. Open comes first: it sets the folder and
 * the slot or bag that getters and setters then use, and the derived classes finish opening a
 * folder by making sure it has a valid sort column. For stored settings Open also picks a view
 * template, whose id becomes part of the bag name. Sort order and columns are stored as
 * little-endian binary streams, so their writers and readers must agree byte for byte.
 */
#include "shellitems/Qiv.Shell.ViewSettings.h"

#include "core/files/Qiv.IO.Files.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.ViewStateBags.h"
#include "shellitems/Qiv.Shell.Errors.h"

#include <QDir>
#include <QtEndian>
#include <cstring>

namespace {

// Sizes in bytes. A sort record is a 20-byte key and a 4-byte direction, a column record a 20-byte
// key and a 4-byte width. The code also uses literal offsets such as 16 and 20, so a changed size
// needs changes in both readers and writers.
constexpr int cSortColumnSize = 24;
constexpr int cColInfoHeaderSize = 24;
constexpr int cColumnRecordSize = 24;
constexpr std::uint32_t cColInfoSignature = 0xFDDFDFFDu;

SORTCOLUMN NameAscending()
{
  return SORTCOLUMN{TShellColumns::Name(), 1};
}

// Writes a key as 20 bytes: the 16 bytes of the format id, then the pid in little-endian order
// whatever the machine. KeyAt reads the same layout.
void AppendKey(QByteArray& pData, const TShellColumnId& pKey)
{
  std::uint8_t lBytes[16];
  pKey.Column.fmtid.ToBytes(lBytes);
  pData.append(reinterpret_cast<const char*>(lBytes), 16);
  char lPid[4];
  qToLittleEndian<std::uint32_t>(pKey.Column.pid, lPid);
  pData.append(lPid, 4);
}

void AppendInt32(QByteArray& pData, std::int32_t pValue)
{
  char lBytes[4];
  qToLittleEndian<std::int32_t>(pValue, lBytes);
  pData.append(lBytes, 4);
}

// A key of 20 bytes at pData.
TShellColumnId KeyAt(const char* pData)
{
  std::uint8_t lBytes[16];
  std::memcpy(lBytes, pData, 16);
  // Nothing is checked here: the caller must have made sure that 20 bytes are readable.
  return TShellColumnId(TFormatId::FromBytes(lBytes), qFromLittleEndian<std::uint32_t>(pData + 16));
}

// Ties a view mode to the three values stored for it. SetViewMode writes all three; GetViewMode
// goes by StoredMode alone.
struct TModeRow
{
  TQivFolderViewMode Mode;
  std::int32_t StoredMode;
  const char* Vid;
  std::int32_t LogicalViewMode;
};

// The view ids written with each mode; fvmDefault writes the null id.
const TModeRow cModeRows[] = {
    {fvmLargeIcons, 1, "{0057D0E0-3573-11CF-AE69-08002B2E1262}", 3},
    {fvmSmallIcons, 2, "{089000C0-3573-11CF-AE69-08002B2E1262}", 3},
    {fvmList, 3, "{0E1FA5E0-3573-11CF-AE69-08002B2E1262}", 4},
    {fvmDetails, 4, "{137E7700-3573-11CF-AE69-08002B2E1262}", 1},
    {fvmThumbnails, 5, "{8BEBB290-52D0-11D0-B7F4-00C04FD706EC}", -1},
    {fvmTiles, 6, "{65F125E5-7BE1-4810-BA9D-D271C8432CE3}", 2},
    {fvmContent, 8, "{30C2C434-0889-4C8D-985D-A9F71830B0A9}", 5},
    {fvmDefault, -1, "{00000000-0000-0000-0000-000000000000}", -1},
};

// The inverse of the StoredMode column, except for fvmDefault, which is stored as -1 and comes
// back as fvmLargeIcons. A new mode needs a row in the table and a case here.
TQivFolderViewMode ModeFromStored(std::int32_t pStored)
{
  switch (pStored) {
  case 2: return fvmSmallIcons;
  case 3: return fvmList;
  case 4: return fvmDetails;
  case 5: return fvmThumbnails;
  case 6: return fvmTiles;
  case 8: return fvmContent;
  default: return fvmLargeIcons; // 1, 7 (thumbnail strip) and anything else
  }
}

// The bag name used when Open is given an empty one.
const QString cShell = QStringLiteral("Shell");

// Turns an error code into an exception, for opening a folder's bag as well as for writes.
void CheckWrite(uint32_t pError)
{
  if (pError != ERROR_SUCCESS)
    throw EOSError::CreateFromCode<ENavloraError>(pError);
}

} // namespace

// ---- TQivBaseViewSettings -----------------------------------------------------------------

void MoveLeadingColumnToFront(TColumnInfoArray& pColumns)
{
  if (pColumns.isEmpty() || pColumns.first().fShellIndex == 0)
    return;
  for (qsizetype i = 1; i < pColumns.size(); ++i)
    if (pColumns[i].fShellIndex == 0) {
      // The other columns keep their order: shell indexes 3, 1, 0, 2 become 0, 3, 1, 2. A list
      // without index 0 stays as it is.
      pColumns.move(i, 0);
      return;
    }
}

TQivBaseViewSettings::TQivBaseViewSettings()
    : fColumnProvider(Make<TQivShellColumnProvider>())
{
}

TShellColumnId TQivBaseViewSettings::GetGroupBy() const
{
  return TShellColumns::Invalid();
}

// A null folder is refused and leaves the folder of an earlier Open in place. The name plays no
// part here.
bool TQivBaseViewSettings::Open(const Ref<IItemIdList>& pFolderIdList, const QString&)
{
  if (!pFolderIdList)
    return false;
  fFolderIdList = pFolderIdList;
  return true;
}

// Builds the default columns by asking the column provider about the current folder, so Open must
// have succeeded before.
TColumnInfoArray TQivBaseViewSettings::ReadColumnInfo()
{
  TColumnInfoArray lResult;
  for (const TShellColumnId& lKey : fColumnProvider->GetColumns(fFolderIdList, false))
    lResult.append(fColumnProvider->GetColumnInfo(fFolderIdList, lKey));
  return lResult;
}

TShellColumnId TQivBaseViewSettings::GetSortColumnId() const
{
  return GetSortColumn().propkey;
}

// Reads the current sort column and writes it back with only the key changed, so the direction is
// kept.
void TQivBaseViewSettings::SetSortColumnId(const TShellColumnId& pValue)
{
  SORTCOLUMN lColumn = GetSortColumn();
  lColumn.propkey = pValue;
  SetSortColumn(lColumn);
}

// Stored data may hold other numbers: anything but -1, such as 0 or 7, reads as 1.
int TQivBaseViewSettings::GetSortDirection() const
{
  return GetSortColumn().direction == -1 ? -1 : 1;
}

// Stricter than the getter: a value other than -1 or 1 throws before anything is changed.
void TQivBaseViewSettings::SetSortDirection(int pValue)
{
  if (pValue != -1 && pValue != 1)
    throw EArgumentException(QStringLiteral("Unsupported sort order"));
  SORTCOLUMN lColumn = GetSortColumn();
  lColumn.direction = pValue;
  SetSortColumn(lColumn);
}

// Goes by the extension of the path alone; the content of the file is not looked at. A null item
// is not a zip file.
bool IsZipItem(const Ref<IItemIdList>& pItem)
{
  return pItem && TFile::HasExtension(pItem->Path(), QStringLiteral(".ZIP"));
}

bool TQivBaseViewSettings::IsZipFolder() const
{
  return IsZipItem(fFolderIdList);
}

// Gives a folder without a valid sort key the name column, ascending. A derived Open may call this
// only when its own slot or bag is in place, since the setter writes there.
void TQivBaseViewSettings::EnsureSortColumn()
{
  if (!GetSortColumnId().IsValid())
    SetSortColumn(NameAscending());
}

// ---- TNoPersistViewSettings ---------------------------------------------------------------

bool TNoPersistViewSettings::Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName)
{
  const bool lResult = TQivBaseViewSettings::Open(pFolderIdList, pName);
  if (lResult)
    EnsureSortColumn();
  return lResult;
}

// ---- TPerSpecialFolderViewSettings --------------------------------------------------------

TPerSpecialFolderViewSettings::TPerSpecialFolderViewSettings()
    : fZipSortOrder(NameAscending())
{
}

// Zip folders share one sort order of their own. Other folders use the slot of their
// special-folder kind, so folders of the same kind share theirs.
SORTCOLUMN TPerSpecialFolderViewSettings::GetSortColumn() const
{
  return IsZipFolder() ? fZipSortOrder : fSortColumns[fSpecialFolder];
}

void TPerSpecialFolderViewSettings::SetSortColumn(const SORTCOLUMN& pValue)
{
  if (IsZipFolder())
    fZipSortOrder = pValue;
  else
    fSortColumns[fSpecialFolder] = pValue;
}

bool TPerSpecialFolderViewSettings::Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName)
{
  if (!TQivBaseViewSettings::Open(pFolderIdList, pName))
    return false;
  const TQivShellFolder lFolder = pFolderIdList->SpecialFolder();
  // The value indexes fSortColumns and fColumns, so kinds at or past cShellFolderCount go to the
  // SF_UNKNOWN slot. It must be set before EnsureSortColumn, which reads and may write that slot.
  fSpecialFolder = lFolder < cShellFolderCount ? lFolder : SF_UNKNOWN;
  EnsureSortColumn();
  return true;
}

// Tells whether fColumns keeps the columns of the open folder. Where it does not, ReadColumnInfo
// asks the provider anew each time and WriteColumnInfo does nothing.
bool TPerSpecialFolderViewSettings::UsesStoredColumns() const
{
  // A server of the network namespace (depth 2) has columns of its own. Linux has no
  // Libraries folder, so no folder lies inside it.
  const bool lIsServer = fFolderIdList->Depth() == 2 && fFolderIdList->IsSlow();
  return fSpecialFolder != SF_UNKNOWN && !lIsServer && !IsZipFolder();
}

TColumnInfoArray TPerSpecialFolderViewSettings::ReadColumnInfo()
{
  TColumnInfoArray lResult;
  const bool lStored = UsesStoredColumns();
  if (lStored && !fColumns[fSpecialFolder].isEmpty())
    lResult = fColumns[fSpecialFolder];
  else {
    lResult = TQivBaseViewSettings::ReadColumnInfo();
    // Kept in the order the provider gave; only the returned copy has its leading column moved to
    // the front.
    if (lStored)
      fColumns[fSpecialFolder] = lResult;
  }
  MoveLeadingColumnToFront(lResult);
  return lResult;
}

// Storing an empty list acts as a reset: the next read finds the slot empty and asks the provider
// again.
void TPerSpecialFolderViewSettings::WriteColumnInfo(const TColumnInfoArray& pColumnViewStates)
{
  if (UsesStoredColumns())
    fColumns[fSpecialFolder] = pColumnViewStates;
}

// ---- view templates -----------------------------------------------------------------------

QString ViewTemplateName(TQivPropertyBagViewTemplate pTemplate)
{
  // The names are stored as SniffedFolderType and matched again by TemplateNamed, so after a
  // change here folders stored under the old name would read as Generic.
  switch (pTemplate) {
  case TQivPropertyBagViewTemplate::Documents: return QStringLiteral("Documents");
  case TQivPropertyBagViewTemplate::Pictures: return QStringLiteral("Pictures");
  case TQivPropertyBagViewTemplate::Music: return QStringLiteral("Music");
  case TQivPropertyBagViewTemplate::Videos: return QStringLiteral("Videos");
  case TQivPropertyBagViewTemplate::Generic: break;
  }
  return QStringLiteral("Generic");
}

// The id becomes part of the bag name in Open. Changing one would leave the settings saved for
// that template under a name that is no longer looked up.
QUuid ViewTemplateFolderTypeId(TQivPropertyBagViewTemplate pTemplate)
{
  switch (pTemplate) {
  case TQivPropertyBagViewTemplate::Documents: return QUuid(QStringLiteral("{7D49D726-3C21-4F05-99AA-FDC2C9474656}"));
  case TQivPropertyBagViewTemplate::Pictures: return QUuid(QStringLiteral("{B3690E58-E961-423B-B687-386EBFD83239}"));
  case TQivPropertyBagViewTemplate::Music: return QUuid(QStringLiteral("{94D6DDCC-4A68-4175-A374-BD584A510B78}"));
  case TQivPropertyBagViewTemplate::Videos: return QUuid(QStringLiteral("{5FA96407-7E77-483C-AC93-691D05850DE8}"));
  case TQivPropertyBagViewTemplate::Generic: break;
  }
  return QUuid(QStringLiteral("{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}"));
}

namespace {

// Only an exact match counts: "pictures", an empty name or an unknown type gives Generic.
TQivPropertyBagViewTemplate TemplateNamed(const QString& pName)
{
  for (auto lTemplate : {TQivPropertyBagViewTemplate::Documents, TQivPropertyBagViewTemplate::Pictures,
                         TQivPropertyBagViewTemplate::Music, TQivPropertyBagViewTemplate::Videos})
    if (ViewTemplateName(lTemplate) == pName)
      return lTemplate;
  return TQivPropertyBagViewTemplate::Generic;
}

// QUuid writes its hex digits in lower case; bag names use upper case, so both spellings must not
// be mixed.
QString GuidText(const QUuid& pId)
{
  return pId.toString(QUuid::WithBraces).toUpper();
}

} // namespace

// ---- TQivCustomViewStatePropertyBag -------------------------------------------------------

TQivCustomViewStatePropertyBag::TQivCustomViewStatePropertyBag() = default;
TQivCustomViewStatePropertyBag::~TQivCustomViewStatePropertyBag() = default;

bool TQivCustomViewStatePropertyBag::ReadBool(const QString& pName, bool pDefault) const
{
  // The readers return pDefault both when no bag is open and when the value is absent. The writers
  // go through BagForWriting instead, which throws without a bag.
  return fPropertyBag ? fPropertyBag->ReadBool(pName).value_or(pDefault) : pDefault;
}

std::int32_t TQivCustomViewStatePropertyBag::ReadInteger(const QString& pName, std::int32_t pDefault) const
{
  return fPropertyBag ? fPropertyBag->ReadInteger(pName).value_or(pDefault) : pDefault;
}

QUuid TQivCustomViewStatePropertyBag::ReadGUID(const QString& pName, const QUuid& pDefault) const
{
  if (!fPropertyBag)
    return pDefault;
  const std::optional<QString> lText = fPropertyBag->ReadString(pName);
  if (!lText)
    return pDefault;
  const QUuid lId(*lText);
  // QUuid turns text it cannot parse into the null id, so the text decides whether a null id was
  // really stored: "{00000000-0000-0000-0000-000000000000}" returns the null id, "abc" returns
  // pDefault.
  return lId.isNull() && !lText->contains(QStringLiteral("00000000-0000")) ? pDefault : lId;
}

std::optional<QByteArray> TQivCustomViewStatePropertyBag::ReadStream(const QString& pName) const
{
  return fPropertyBag ? fPropertyBag->ReadStream(pName) : std::nullopt;
}

// An explicit FolderType wins over the SniffedFolderType that Open writes.
QString TQivCustomViewStatePropertyBag::ReadFolderType(const QString& pDefault) const
{
  if (!fPropertyBag)
    return pDefault;
  if (const auto lType = fPropertyBag->ReadString(QStringLiteral("FolderType")))
    return *lType;
  return fPropertyBag->ReadString(QStringLiteral("SniffedFolderType")).value_or(pDefault);
}

TViewStatePropertyBag& TQivCustomViewStatePropertyBag::BagForWriting() const
{
  if (!fPropertyBag)
    throw EInvalidOperation(QStringLiteral("Cannot write settings: No property bag was opened yet"));
  return *fPropertyBag;
}

// Opens a bag of defaults that belongs to no folder, so the current folder is cleared. A caller
// that still needs it must put it back.
bool TQivCustomViewStatePropertyBag::Open(TQivPropertyBagLocation pLocation, const QString& pName)
{
  fFolderIdList = nullptr;
  fName = pName.isEmpty() ? cShell : pName;
  const uint32_t lFlags =
      pLocation == TQivPropertyBagLocation::UserDefaults ? SHGVSPB_USERDEFAULTS : SHGVSPB_GLOBALDEFAULTS;
  return TViewStatePropertyBag::Open(QString(), fName, lFlags, &fPropertyBag) == ERROR_SUCCESS;
}

bool TQivCustomViewStatePropertyBag::Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName)
{
  if (!pFolderIdList)
    return false;
  fFolderIdList = pFolderIdList;
  fName = pName.isEmpty() ? cShell : pName;
  fViewTemplate = TemplateNamed(ReadFolderType(QString()));
  // Folders without a path (Computer, Trash) keep their bags under the special folder's name.
  const QString lPath = pFolderIdList->Path().isEmpty()
                            ? QStringLiteral("special:") + EnumValueName(pFolderIdList->SpecialFolder())
                            : pFolderIdList->Path();
  {
    // The folder type goes into the bag named fName itself, not into the template's bag opened
    // below. This bag object lives only in this block, so it is gone before the next one is
    // opened. An error here throws, while a failure to open the template's bag leads to the
    // defaults.
    std::unique_ptr<TViewStatePropertyBag> lFolderBag;
    CheckWrite(TViewStatePropertyBag::Open(lPath, fName, SHGVSPB_FOLDER, &lFolderBag));
    CheckWrite(lFolderBag->WriteString(QStringLiteral("SniffedFolderType"), ViewTemplateName(fViewTemplate)));
  }
  // For the name Shell and the Generic template this is
  // Shell\{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}, so a folder keeps separate settings for each
  // template.
  const QString lBagName = fName + QLatin1Char('\\') + GuidText(ViewTemplateFolderTypeId(fViewTemplate));
  if (TViewStatePropertyBag::Open(lPath, lBagName, SHGVSPB_FOLDER, &fPropertyBag) != ERROR_SUCCESS) {
    // The other overload of Open clears fFolderIdList, so the folder is held here and put back on
    // success and on failure.
    const Ref<IItemIdList> lFolder = fFolderIdList;
    if (!Open(TQivPropertyBagLocation::UserDefaults, QString()) &&
        !Open(TQivPropertyBagLocation::SystemDefaults, QString())) {
      fFolderIdList = lFolder;
      return false;
    }
    fFolderIdList = lFolder;
  }
  // Needs fPropertyBag in place: when the sort key read is not valid, the name order is written to
  // the bag at once, and a failing write throws.
  EnsureSortColumn();
  return true;
}

// ---- TQivViewSettingsPropertyBag ----------------------------------------------------------

TQivViewSettingsPropertyBag::TQivViewSettingsPropertyBag(bool pPerSpecialFolder, TItemFactory pMakeItem)
    : fPerSpecialFolder(pPerSpecialFolder)
    , fMakeItem(std::move(pMakeItem))
{
  // Tests the member because the parameter has been moved from by now. Only the per-special-folder
  // mode needs the factory, and Open calls it there without a further check.
  if (fPerSpecialFolder && !fMakeItem)
    throw EArgumentNilException(QStringLiteral("pMakeItem"));
}

bool TQivViewSettingsPropertyBag::Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName)
{
  // In per-special-folder mode a plain file system folder is replaced by the item of the temporary
  // folder, so such folders share one set of settings; zip files keep their own. The replacement
  // is then the open folder for column reads too. A null folder is passed on and refused by the
  // base class.
  Ref<IItemIdList> lFolder = pFolderIdList;
  // Linux has no Libraries folder, so no plain folder lies inside it.
  if (fPerSpecialFolder && lFolder && lFolder->SpecialFolder() == SF_FILESYSTEMFOLDER && !IsZipItem(lFolder))
    lFolder = fMakeItem(QDir::tempPath());
  return TQivCustomViewStatePropertyBag::Open(lFolder, pName);
}

std::int32_t TQivViewSettingsPropertyBag::GetFolderFlags() const
{
  return ReadInteger(QStringLiteral("FFlags"), 0);
}

// Each half falls back by itself: a missing or null format id becomes that of Invalid(), a missing
// PID becomes its pid. With neither stored, the result is the invalid column.
TShellColumnId TQivViewSettingsPropertyBag::GetGroupBy() const
{
  const TShellColumnId lInvalid = TShellColumns::Invalid();
  const QUuid lFmt = ReadGUID(QStringLiteral("GroupByKey:FMTID"), QUuid());
  TPropertyKey lKey;
  lKey.SetFmtidFromUuid(lFmt);
  if (lFmt.isNull())
    lKey.fmtid = lInvalid.Column.fmtid;
  // The pid is unsigned but stored as a signed integer; the casts here and in SetGroupBy keep the
  // same 32 bits.
  lKey.pid = static_cast<std::uint32_t>(
      ReadInteger(QStringLiteral("GroupByKey:PID"), static_cast<std::int32_t>(lInvalid.Column.pid)));
  return TShellColumnId(lKey);
}

bool TQivViewSettingsPropertyBag::GetGroupByDirection() const
{
  return ReadBool(QStringLiteral("GroupByDirection"), false);
}

bool TQivViewSettingsPropertyBag::GetGroupView() const
{
  return ReadBool(QStringLiteral("GroupView"), false);
}

std::int32_t TQivViewSettingsPropertyBag::GetIconSize() const
{
  return ReadInteger(QStringLiteral("IconSize"), 0);
}

SORTCOLUMN TQivViewSettingsPropertyBag::GetSortColumn() const
{
  const std::optional<QByteArray> lStream = ReadStream(QStringLiteral("Sort"));
  if (!lStream || lStream->size() < 4)
    return TQivBaseViewSettings::GetSortColumn();
  // A 4-byte count comes first, then records of 24 bytes. One record makes 28 bytes, and (28 - 4)
  // / 24 = 1 is enough; with 27 bytes the division gives 0 and the base class's sort column is
  // returned. Dividing the size avoids multiplying a count that may be huge.
  const std::uint32_t lCount = qFromLittleEndian<std::uint32_t>(lStream->constData());
  // Every record must be there; the count is checked against the stream, not trusted.
  if (lCount == 0 || (lStream->size() - 4) / cSortColumnSize < qsizetype(lCount))
    return TQivBaseViewSettings::GetSortColumn();
  // Just the first record is used, even when the count is higher.
  const char* lRecord = lStream->constData() + 4;
  return SORTCOLUMN{KeyAt(lRecord), qFromLittleEndian<std::int32_t>(lRecord + 20)};
}

TQivFolderViewMode TQivViewSettingsPropertyBag::GetViewMode() const
{
  // A missing Mode reads as 4, the details view, while a stored but unknown number reads as large
  // icons.
  return ModeFromStored(ReadInteger(QStringLiteral("Mode"), 4));
}

void TQivViewSettingsPropertyBag::SetFolderFlags(std::int32_t pValue)
{
  CheckWrite(BagForWriting().WriteInteger(QStringLiteral("FFlags"), pValue));
}

void TQivViewSettingsPropertyBag::SetGroupBy(const TShellColumnId& pValue)
{
  TViewStatePropertyBag& lBag = BagForWriting();
  CheckWrite(lBag.WriteString(QStringLiteral("GroupByKey:FMTID"), pValue.Column.fmtid.ToString()));
  CheckWrite(lBag.WriteInteger(QStringLiteral("GroupByKey:PID"), static_cast<std::int32_t>(pValue.Column.pid)));
}

void TQivViewSettingsPropertyBag::SetGroupByDirection(bool pValue)
{
  CheckWrite(BagForWriting().WriteBool(QStringLiteral("GroupByDirection"), pValue));
}

void TQivViewSettingsPropertyBag::SetGroupView(bool pValue)
{
  CheckWrite(BagForWriting().WriteBool(QStringLiteral("GroupView"), pValue));
}

void TQivViewSettingsPropertyBag::SetIconSize(std::int32_t pValue)
{
  CheckWrite(BagForWriting().WriteInteger(QStringLiteral("IconSize"), pValue));
}

void TQivViewSettingsPropertyBag::SetSortColumn(const SORTCOLUMN& pValue)
{
  // Count 1, key and direction make 4 + 20 + 4 = 28 bytes, the shortest stream that GetSortColumn
  // accepts.
  QByteArray lStream;
  AppendInt32(lStream, 1);
  AppendKey(lStream, pValue.propkey);
  AppendInt32(lStream, pValue.direction);
  CheckWrite(BagForWriting().WriteStream(QStringLiteral("Sort"), lStream));
}

void TQivViewSettingsPropertyBag::SetViewMode(TQivFolderViewMode pValue)
{
  TViewStatePropertyBag& lBag = BagForWriting();
  for (const TModeRow& lRow : cModeRows)
    if (lRow.Mode == pValue) {
      CheckWrite(lBag.WriteInteger(QStringLiteral("Mode"), lRow.StoredMode));
      CheckWrite(lBag.WriteString(QStringLiteral("Vid"), QString::fromLatin1(lRow.Vid)));
      CheckWrite(lBag.WriteInteger(QStringLiteral("LogicalViewMode"), lRow.LogicalViewMode));
      return;
    }
  // Reached only for a mode without a row in the table; nothing has been written in that case.
  throw EUnknownEnumException::CreateForValue(pValue);
}

// A header of 24 bytes is followed by 24 bytes per column, so two columns give 72 bytes. The count
// lies at byte 16 and the record size at byte 20; ReadColumnInfo relies on these places.
QByteArray TQivViewSettingsPropertyBag::ColumnInfoStream(const TColumnInfoArray& pColumns)
{
  QByteArray lStream;
  AppendInt32(lStream, static_cast<std::int32_t>(cColInfoSignature));
  lStream.append(char(16));    // bytes 4 and 5: 16
  lStream.append(11, char(0)); // then zero up to byte 15
  AppendInt32(lStream, static_cast<std::int32_t>(pColumns.size()));
  AppendInt32(lStream, cColumnRecordSize);
  for (const TColumnInfo& lColumn : pColumns) {
    AppendKey(lStream, lColumn.fShellColumn);
    AppendInt32(lStream, static_cast<std::int32_t>(lColumn.fWidth));
  }
  return lStream;
}

// No stream, or a count of 0, means the provider's columns. A stream too short for its header or
// its count raises ERROR_HANDLE_EOF rather than giving some of the columns.
TColumnInfoArray TQivViewSettingsPropertyBag::ReadColumnInfo()
{
  const std::optional<QByteArray> lStream = ReadStream(QStringLiteral("ColInfo"));
  TColumnInfoArray lResult;
  if (!lStream) {
    lResult = TQivBaseViewSettings::ReadColumnInfo();
    MoveLeadingColumnToFront(lResult);
    return lResult;
  }
  if (lStream->size() < cColInfoHeaderSize)
    throw EOSError::CreateFromCode<ENavloraError>(ERROR_HANDLE_EOF);
  const std::uint32_t lCount = qFromLittleEndian<std::uint32_t>(lStream->constData() + 16);
  if (lCount == 0)
    return TQivBaseViewSettings::ReadColumnInfo();
  // The division counts whole records: 72 bytes hold (72 - 24) / 24 = 2, so a count of 3 throws.
  // Past this test the loop stays inside the stream.
  if (lCount > std::uint32_t(cMaxStoredColumns) ||
      (lStream->size() - cColInfoHeaderSize) / cColumnRecordSize < qsizetype(lCount))
    throw EOSError::CreateFromCode<ENavloraError>(ERROR_HANDLE_EOF);
  for (std::uint32_t i = 0; i < lCount; ++i) {
    const char* lRecord = lStream->constData() + cColInfoHeaderSize + i * cColumnRecordSize;
    // A record holds only the key and the width; the rest of the column's data comes from the
    // provider for the current folder.
    TColumnInfo lColumn = fColumnProvider->GetColumnInfo(fFolderIdList, KeyAt(lRecord));
    lColumn.fWidth = qFromLittleEndian<std::uint32_t>(lRecord + 20);
    lResult.append(lColumn);
  }
  MoveLeadingColumnToFront(lResult);
  return lResult;
}

void TQivViewSettingsPropertyBag::WriteColumnInfo(const TColumnInfoArray& pColumnViewStates)
{
  // An empty list leaves the stored columns as they are, unlike in TPerSpecialFolderViewSettings,
  // where it clears them.
  if (pColumnViewStates.isEmpty())
    return;
  CheckWrite(BagForWriting().WriteStream(QStringLiteral("ColInfo"), ColumnInfoStream(pColumnViewStates)));
}

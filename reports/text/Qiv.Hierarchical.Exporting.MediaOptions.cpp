/*
 * Keeps one set of export settings per medium, from cmScreen to cmSQLite, and copies, writes and
 * reads the whole collection. A TMediaSettings starts from defaults chosen by its medium. For
 * cmScreen the size unit and the display of units are not its own: getters and setters go through
 * to a size format shared by the program, reached by an installed pair of functions or, without
 * them, by the current TModelSettings snapshot. Other media keep their own values and lay them
 * over that shared format in SizeFormat().
 */
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "model/Qiv.ModelSettings.h"

#include <QLocale>
#include <mutex>

QIV_REGISTER_SET_TYPE(THeaderSettings);
QIV_REGISTER_INTERFACE_TYPE(IMediaOptions);
QIV_REGISTER_INTERFACE_TYPE(TMediaOptions);

namespace {

// The ids of the two views a default export contains (the presenters' catalogue has them
// under the names "Scantree" and "PieChart").
const QUuid cPresenterIDScantree(QStringLiteral("{2B51C689-03FB-4A5B-86AB-21A3DA602335}"));
const QUuid cPresenterIDPieChart(QStringLiteral("{5150E69B-0BFC-4B40-ACBA-08C1067CF840}"));

// ---- The global size format -----------------------------------------------------------------

struct TGlobalSizeFormatAccess
{
  std::mutex Lock;
  std::function<TSizeFormat()> Getter;            // guarded by Lock; empty: model snapshot
  std::function<void(const TSizeFormat&)> Setter; // guarded by Lock; empty: model snapshot
};

// A function-local static is built at the first call, thread-safely, so the access works even when
// another unit's static initialization asks for the format early.
TGlobalSizeFormatAccess& GlobalAccess()
{
  static TGlobalSizeFormatAccess sAccess;
  return sAccess;
}
} // namespace

// ---- TListSeparatorTypeHelper -----------------------------------------------------------------

// ";" where the decimal separator is a comma (it would be ambiguous otherwise).
QString TListSeparatorTypeHelper::RegionalListSeparator()
{
  return QLocale().decimalPoint() == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
}

// lsDefault yields an empty string, meaning "no explicit choice"; ListSeparator() tests for it
// first and returns the medium's own string instead.
QString TListSeparatorTypeHelper::GetSeparator(TListSeparatorType pValue)
{
  switch (pValue) {
  case lsDefault: return QString();
  case lsSemicolon: return QStringLiteral(";");
  case lsComma: return QStringLiteral(",");
  case lsTab: return QStringLiteral("\t");
  case lsSpace: return QStringLiteral(" ");
  case lsPipe: return QStringLiteral("|");
  }
  // Reached only by a value outside the enumeration, for example a number cast to the type.
  throw EUnknownEnumException::CreateForValue(pValue);
}

QString TListSeparatorTypeHelper::GetCaption(TListSeparatorType pValue)
{
  switch (pValue) {
  case lsDefault: return ResStr("Default (System regional settings)");
  case lsSemicolon: return ResStr("Semicolon");
  case lsComma: return ResStr("Comma");
  case lsTab: return ResStr("Tabulator");
  case lsSpace: return ResStr("Space");
  case lsPipe: return ResStr("Pipe Symbol");
  }
  throw EUnknownEnumException::CreateForValue(pValue);
}

// ---- TMediaSettings -----------------------------------------------------------------------------

TMediaSettings::TMediaSettings(TMediaType pMediaType)
    : fMediaType(pMediaType)
{
  InitializeDefaults();
}

TMediaSettings::TMediaSettings(TMediaSettings* pSource)
    : fMediaType(pSource->MediaType())
{
  // The defaults come first so that whatever the published properties do not cover still has a
  // defined value for this medium.
  InitializeDefaults();
  Assign(pSource);
  // A copy stands in for its source (an export on another thread reads the copy), so it
  // keeps a separator string set directly as well.
  fDefaultSeperator = pSource->fDefaultSeperator;
}

void TMediaSettings::InitializeDefaults()
{
  // The separator is fixed here: for cmCSV the regional one is looked up now, so a later change of
  // locale does not reach an existing object.
  fDefaultSeperator = DefaultSeparatorFor(fMediaType);
  const bool lExpandedOnly =
      !(fMediaType == cmScreen || fMediaType == cmHTML || fMediaType == cmXML || fMediaType == cmSQLite);
  // The SQLite medium works on single files (htFile), the others on the file collections of a
  // folder.
  const THierarchicalObjectTypes lTypes = fMediaType == cmSQLite ? THierarchicalObjectTypes{htFolder, htFile}
                                                                 : THierarchicalObjectTypes{htFolder, htFileCollection};
  fRecursionLevel =
      TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_DirLevel), 2147483647.0, lExpandedOnly, lTypes, nullptr);
  fUseDetailsViewColumns = !(fMediaType == cmScreen || fMediaType == cmXML || fMediaType == cmSQLite);
  fHeaderSettings = THeaderSettings{ColumnHeaders, SummaryInformation};
  fSizeUnit = suDefault;
  fIncludeUnits = true;
  fUseHyperLinks = hetClickable;
  fExpandableReport = fMediaType == cmHTML;
  if (fMediaType == cmPrinter || fMediaType == cmHTML || fMediaType == cmPDF)
    fPresenterIDs = {cPresenterIDScantree, cPresenterIDPieChart};
  else
    fPresenterIDs = {cPresenterIDScantree};
  fAppendtoFiles = true;
  fUseBoldTextAndColors = false;
  fPrintMargins = TRect::Create(100, 100, 100, 100);
  fListSeparator = lsDefault;
}

QString TMediaSettings::DefaultSeparatorFor(TMediaType pMediaType)
{
  switch (pMediaType) {
  case cmText:
  case cmMail: return QStringLiteral(" ");
  case cmHTML: return QStringLiteral("</td><td>");
  case cmCSV: return TListSeparatorTypeHelper::RegionalListSeparator();
  case cmXML:
  case cmSQLite: return QStringLiteral("\r\n");
  case cmScreen:
  case cmExcel:
  case cmPrinter:
  case cmTouchUI:
  case cmPDF: return QStringLiteral("\t");
  }
  throw EUnknownEnumException::CreateForValue(pMediaType);
}

// The screen's two size properties belong to the shared size format, so they are not stored a
// second time with the medium. The test compares property names as text; a renamed property must
// be renamed here too.
bool TMediaSettings::IsPropertyStored(const QMetaProperty& pProperty) const
{
  if (fMediaType == cmScreen) {
    const QByteArrayView lName(pProperty.name());
    if (lName == "IncludeUnits" || lName == "SizeUnit")
      return false;
  }
  return TPublishedObject::IsPropertyStored(pProperty);
}

bool TMediaSettings::IncludeUnits() const
{
  if (fMediaType == cmScreen)
    return GlobalSizeFormat().IncludeUnit == iuSizeValues;
  return fIncludeUnits;
}

// For the screen the shared format is read, changed in one member and written back, which leaves
// its other members as they were.
void TMediaSettings::SetIncludeUnits(bool pValue)
{
  fIncludeUnits = pValue;
  if (fMediaType == cmScreen) {
    TSizeFormat lFormat = GlobalSizeFormat();
    lFormat.IncludeUnit = pValue ? iuSizeValues : iuNoUnit;
    SetGlobalSizeFormat(lFormat);
  }
}

TSizeUnit TMediaSettings::SizeUnit() const
{
  if (fMediaType == cmScreen)
    return GlobalSizeFormat().SizeUnit;
  return fSizeUnit;
}

void TMediaSettings::SetSizeUnit(TSizeUnit pValue)
{
  fSizeUnit = pValue;
  if (fMediaType != cmScreen)
    return;
  TSizeFormat lFormat = GlobalSizeFormat();
  // For the screen, suDefault leaves the shared format alone and takes over its unit: with a
  // shared unit of suByte, setting suDefault makes fSizeUnit suByte. Other media keep suDefault,
  // and SizeFormat() resolves it later.
  if (pValue == suDefault) {
    fSizeUnit = lFormat.SizeUnit;
  } else {
    lFormat.SizeUnit = pValue;
    SetGlobalSizeFormat(lFormat);
  }
}

// Choosing views without the Scantree view, such as the pie chart alone, sets a directory-level
// limit to -1; limits on other measures stay. A later call that includes the view again does not
// bring the former level back.
void TMediaSettings::SetPresenterIDs(const TPresenterIDs& pValue)
{
  fPresenterIDs = pValue;
  if (fRecursionLevel.MetaData == TViewTypeHelper::ToMetaData(vt_DirLevel) &&
      !fPresenterIDs.contains(cPresenterIDScantree))
    fRecursionLevel.Value = -1.0;
}

QString TMediaSettings::ListSeparator() const
{
  if (fListSeparator != lsDefault)
    return TListSeparatorTypeHelper::GetSeparator(fListSeparator);
  return fDefaultSeperator;
}

// The enumerated choice is reset because ListSeparator() prefers it; otherwise the string given
// here would never be returned.
void TMediaSettings::SetListSeparator(const QString& pValue)
{
  fListSeparator = lsDefault;
  fDefaultSeperator = pValue;
}

TSizeFormat TMediaSettings::SizeFormat() const
{
  TSizeFormat lResult = GlobalSizeFormat();
  if (fMediaType == cmScreen)
    return lResult;
  lResult.IncludeUnit = fIncludeUnits ? iuSizeValues : iuNoUnit;
  // An explicit unit wins over the shared one. With suDefault, units hidden and a shared suAuto,
  // the result is suByte: automatic scaling could show 5 KB and 5 MB both as a bare 5.
  if (fSizeUnit != suDefault)
    lResult.SizeUnit = fSizeUnit;
  else if (!fIncludeUnits && lResult.SizeUnit == suAuto)
    lResult.SizeUnit = suByte;
  return lResult;
}

bool TMediaSettings::UsePlainByteValues() const
{
  // Asks through the getters rather than the fields, so that the screen answers from the shared
  // format.
  return SizeUnit() == suByte && !IncludeUnits();
}

bool TMediaSettings::IncludeHeader() const
{
  return fHeaderSettings.Contains(SummaryInformation);
}

// For cmCSV the column headers follow the summary, so switching the header off leaves neither;
// other media keep their column headers as set.
void TMediaSettings::SetIncludeHeader(bool pValue)
{
  if (pValue) {
    fHeaderSettings.Include(SummaryInformation);
    if (fMediaType == cmCSV)
      fHeaderSettings.Include(ColumnHeaders);
  } else {
    fHeaderSettings.Exclude(SummaryInformation);
    if (fMediaType == cmCSV)
      fHeaderSettings.Exclude(ColumnHeaders);
  }
}

void TMediaSettings::Assign(TPersistent* Source)
{
  if (auto lSource = dynamic_cast<TMediaSettings*>(Source)) {
    if (lSource != this)
      AssignPublishedProperties(this, lSource, false);
    return;
  }
  TPublishedObject::Assign(Source);
}

TSizeFormat TMediaSettings::GlobalSizeFormat()
{
  // The function is copied under the lock and called after its release. The mutex is not
  // recursive, so a getter that came back to these methods would otherwise deadlock; the copy also
  // stays valid if another pair is installed meanwhile.
  std::function<TSizeFormat()> lGetter;
  {
    std::lock_guard lGuard(GlobalAccess().Lock);
    lGetter = GlobalAccess().Getter;
  }
  if (lGetter)
    return lGetter();
  return TModelSettings::Current()->SizeFormat;
}

void TMediaSettings::SetGlobalSizeFormat(const TSizeFormat& pValue)
{
  std::function<void(const TSizeFormat&)> lSetter;
  {
    std::lock_guard lGuard(GlobalAccess().Lock);
    lSetter = GlobalAccess().Setter;
  }
  if (lSetter) {
    lSetter(pValue);
    return;
  }
  // A changed copy replaces the snapshot instead of editing the shared one, so code still holding
  // the previous snapshot sees no change under its hands.
  auto lSnapshot = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSnapshot->SizeFormat = pValue;
  TModelSettings::SetCurrent(std::move(lSnapshot));
}

// Both functions change under one lock. Pass them as a pair: with only one set, reads and writes
// would go to different places. Two empty functions return to the model snapshot.
void TMediaSettings::InstallGlobalSizeFormat(std::function<TSizeFormat()> pGetter,
                                             std::function<void(const TSizeFormat&)> pSetter)
{
  std::lock_guard lGuard(GlobalAccess().Lock);
  GlobalAccess().Getter = std::move(pGetter);
  GlobalAccess().Setter = std::move(pSetter);
}

// ---- TMediaOptions ------------------------------------------------------------------------------

TMediaOptions::TMediaOptions()
    : TConcurrentDictionary<TMediaType, Ref<TMediaSettings>>(cMediaCount)
{
  // The loops here rely on consecutive values with cmScreen first and cmSQLite last; a medium
  // added beyond cmSQLite would get no entry and would be neither copied, written nor read.
  for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium) {
    const auto lMediaType = static_cast<TMediaType>(lMedium);
    Add(lMediaType, Make<TMediaSettings>(lMediaType));
  }
}

Ref<TMediaSettings> TMediaOptions::GetItem(TMediaType pMediaType)
{
  Ref<TMediaSettings> lResult;
  if (!TryGetValue(pMediaType, lResult))
    throw EListError(ResStr("Item not found"));
  return lResult;
}

void TMediaOptions::Assign(IMediaOptions* pValue)
{
  // Identity is compared through ObjectIdentity because one object can be reached by interface
  // pointers with different addresses.
  if (!pValue || ObjectIdentity(pValue) == ObjectIdentity(static_cast<IMediaOptions*>(this)))
    return;
  for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium) {
    const auto lMediaType = static_cast<TMediaType>(lMedium);
    Ref<TMediaSettings> lSource;
    if (!pValue->TryGetValue(lMediaType, lSource) || !lSource)
      continue;
    Ref<TMediaSettings> lTarget;
    // An existing entry is updated in place, so holders of a reference to it see the new values;
    // only a missing one is created as a copy. Media the source lacks keep their settings here.
    if (TryGetValue(lMediaType, lTarget) && lTarget)
      lTarget->Assign(lSource.get());
    else
      AddOrSetValue(lMediaType, Make<TMediaSettings>(lSource.get()));
  }
}

Ref<TMediaSettings> TMediaOptions::GetSettingsForFileType(TFileFilter pFileType)
{
  switch (pFileType) {
  case ffHtml: return GetItem(cmHTML);
  case ffCsv: return GetItem(cmCSV);
  case ffxmlZippedSave:
  case ffXmlZippedOpen:
  case ffXml: return GetItem(cmXML);
  case ffExcelSave: return GetItem(cmExcel);
  case ffSQLite: return GetItem(cmSQLite);
  // File kinds not listed, ffUndefined among them, use the text settings.
  default: return GetItem(cmText);
  }
}

void TMediaOptions::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  // Each run adds its "Item" sections anew, so the old ones are erased first; otherwise they would
  // remain beside the new ones, including those of media since removed.
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(QStringLiteral("TMediaOptions"));
  for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium) {
    Ref<TMediaSettings> lSettings;
    if (!TryGetValue(static_cast<TMediaType>(lMedium), lSettings) || !lSettings)
      continue; // removed through the dictionary interface
    TSectionScope lItem(pWriter, QStringLiteral("Item"), coAlways);
    // The key is the number of the medium, so renumbering TMediaType would attach stored settings
    // to the wrong medium.
    pWriter->WriteInteger(QStringLiteral("Key"), lMedium);
    WriteObjectOptions(lSettings.get(), pWriter, QStringLiteral("Value"));
  }
}

// Reads into the existing entries: a medium absent from the store keeps its current values. True
// means that at least one entry was read.
bool TMediaOptions::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  TSectionScope lItems = TSectionScope::FirstChild(pReader);
  if (!lItems.Entered())
    return false;
  bool lFound = false;
  do {
    int32_t lKey = -1;
    // In a do-while loop, continue goes on to the condition, so an item with a missing or
    // out-of-range key is skipped and the reader still moves to the next sibling.
    if (!pReader->ReadInteger(QStringLiteral("Key"), lKey) || lKey < cmScreen || lKey > cmSQLite)
      continue;
    Ref<TMediaSettings> lSettings;
    if (TryGetValue(static_cast<TMediaType>(lKey), lSettings) && lSettings &&
        ReadObjectOptions(lSettings.get(), pReader, QStringLiteral("Value")))
      lFound = true;
  } while (pReader->MoveToNextSibling());
  return lFound;
}

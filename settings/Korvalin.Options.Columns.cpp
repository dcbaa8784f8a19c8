/*
 * Builds the default column set of the main lists and restores a stored one over it. The
 * constructor fills the object from a static table through Initialize, which can later be forced
 * to rebuild the same defaults. ReadProperties lets the base class read the stored columns, then
 * converts text and CSV widths when the file's writer version and the Size column's width both
 * point to pixels.
 */
#include "settings/Korvalin.Options.Columns.h"

#include "core/files/Qiv.Version.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.SysUtils.h"

#include <tuple>

namespace {

// A medium left out here would also be missing from every AllBut result, so columns meant to be
// hidden there would not be.
constexpr TMediaTypes cAllMedia{cmScreen, cmExcel, cmText,    cmPrinter, cmHTML,  cmCSV,
                                cmXML,    cmMail,  cmTouchUI, cmPDF,     cmSQLite};

// Media on which a column is visible only.
constexpr TMediaTypes AllBut(TMediaTypes pVisible)
{
  // AllBut({cmXML, cmSQLite}) yields the other nine media, which is the set to hide on.
  return cAllMedia - pVisible;
}

struct TDefaultColumn
{
  TShellColumnId Column;
  // An empty set hides the column nowhere, as for vt_Size; cAllMedia hides it everywhere.
  TMediaTypes HiddenOn;
};

// The default columns of the main lists, in index order.
const TDefaultColumn cDefaultColumns[] = {
    {TViewTypeHelper::ToMetaData(vt_Name), {cmExcel, cmText, cmCSV}},
    {TViewTypeHelper::ToMetaData(vt_DisplayPath), {cmScreen, cmPrinter, cmHTML, cmTouchUI, cmPDF}},
    {TViewTypeHelper::ToMetaData(vt_Size), {}},
    {TViewTypeHelper::ToMetaData(vt_Allocated), {}},
    {TViewTypeHelper::ToMetaData(vt_Files), {}},
    {TViewTypeHelper::ToMetaData(vt_Folders), {cmSQLite}},
    {TViewTypeHelper::ToMetaData(vt_SizeChange), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_SizeChangePercent), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_Percent), {cmXML, cmSQLite}},
    {TViewTypeHelper::ToMetaData(vt_LastChange), {}},
    {TViewTypeHelper::ToMetaData(vt_LastAccess), {}},
    {TViewTypeHelper::ToMetaData(vt_CompressionRate), cAllMedia},
    // Scan files and snapshots keep the owners, so that a reopened scan names them.
    {TViewTypeHelper::ToMetaData(vt_Owner), AllBut({cmScreen, cmTouchUI, cmXML, cmSQLite})},
    {TViewTypeHelper::ToMetaData(vt_Permissions), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_InheritPermissions), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_OwnPermissions), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_Attributes), AllBut({cmXML, cmSQLite})},
    {TViewTypeHelper::ToMetaData(vt_FileType), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_CreationDate), AllBut({cmXML, cmSQLite})},
    {TViewTypeHelper::ToMetaData(vt_DisplayPathWithoutName), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_Cost), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_Version), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_OfficeAuthor), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_MD5), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_SHA256), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_Extension), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_PathLength), cAllMedia},
    {TViewTypeHelper::ToMetaData(vt_ADS), cAllMedia},
    {TShellColumnId(TShellColumns::Fmt_Volume, 2), cAllMedia}, // the volume's free space
    {TViewTypeHelper::ToMetaData(vt_Description), cAllMedia},
};

// Printers in non-metric locales use a wider name column (letter paper).
constexpr int32_t cNonMetricNameWidthIncrease = 22;

} // namespace

TColumns::TColumns()
{
  TColumns::Initialize(false);
}

void TColumns::Initialize(bool pForce)
{
  // Without pForce, existing columns stay as they are, and the startup set and visible order below
  // are not touched either. With it, the list is emptied first so the defaults are not added to
  // the old columns.
  if (GetCount() > 0) {
    if (!pForce)
      return;
    Clear();
  }
  int lIndex = 0;
  for (const TDefaultColumn& lDefault : cDefaultColumns) {
    AddColumn(lDefault.Column, lIndex, lDefault.HiddenOn, fMediaTypes, false);
    // The loop itself does not change lIndex, so this can hold only through AddColumn advancing
    // it; with one step per column that is right after vt_Name.
    if (lIndex == 1 && !TSystem::CurrentLocaleIsMetric()) {
      Ref<IColumnSettings> lPrinter;
      if (GetColumn(lDefault.Column)->GetMedia()->TryGetValue(cmPrinter, lPrinter))
        lPrinter->SetWidth(lPrinter->GetWidth() + cNonMetricNameWidthIncrease);
    }
  }
  fHiddenAtStartup = {TViewTypeHelper::ToMetaData(vt_SizeChange), TViewTypeHelper::ToMetaData(vt_SizeChangePercent)};
  InvalidateVisibleOrder();
}

bool TColumns::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  // When the section cannot be entered, the columns keep their present state and the caller gets
  // false.
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  const bool lResult = TViewTypeColumns::ReadProperties(pReader, QString());

  // Before 7.1.0.0 text and CSV widths were stored in pixels; now they are characters.
  const TVersion lWriter = TVersion::FromFloat(pReader->GetLastReadAppVersion());
  // Tuples compare part by part: 7.0.9 counts as old, 7.1.0 does not, and a fourth version part
  // plays no role.
  const bool lOldFile = std::tie(lWriter.fMajor, lWriter.fMinor, lWriter.fRevision) < std::make_tuple(7, 1, 0);
  Ref<IColumn> lSize;
  Ref<IColumnSettings> lSizeText;
  // The Size column decides for all columns: at a text width of 96 every text and CSV width is
  // divided by 8, so its own becomes 12, while at 80 or less nothing is converted.
  if (lOldFile && TryGetValue(TViewTypeHelper::ToMetaData(vt_Size), lSize) &&
      lSize->GetMedia()->TryGetValue(cmText, lSizeText) && lSizeText->GetWidth() > 80) {
    const Ref<IEnumerator<Ref<IColumn>>> lColumns = GetEnumerator();
    while (lColumns->MoveNext())
      for (TMediaType lMedia : {cmText, cmCSV}) {
        Ref<IColumnSettings> lSettings;
        if (lColumns->GetCurrent()->GetMedia()->TryGetValue(lMedia, lSettings))
          lSettings->SetWidth(lSettings->GetWidth() / 8);
      }
  }
  // The base class's result is returned whether or not widths were converted.
  return lResult;
}

TColumnInfo TColumns::GetColumnInfo(const Ref<IColumn>& pColumn)
{
  return TViewTypeColumns::GetColumnInfo(pColumn);
}

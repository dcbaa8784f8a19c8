/*
 * Drives the options dialog from a table that ties each simple control to a named property of the
 * settings. Load copies the main settings into a working copy, reads every bound property into
 * fValues and fills the editors and frames for the parts the table does not cover. SetValue
 * changes fValues only; Save writes the values and the editors' contents into the working copy,
 * assigns that to the main settings and stores them, while Cancel drops the copy. The page
 * enumeration ties it together: bindings, navigation items and media frames are all found by page,
 * so their orders have to agree.
 */
#include "windows/options/Korvalin.UI.Options.Core.h"

#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.FileFilters.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "enumerators/Qiv.Security.User.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"

#include <QMetaProperty>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using K = TOptionControlKind;

// Fills the fields every kind of binding shares. The other builders start from this result and
// then change Kind, so a field added here reaches all of them.
TOptionBinding Check(const char* pControl, const char* pCaption, const char* pGroup, const char* pProperty)
{
  TOptionBinding lBinding;
  lBinding.Control = QString::fromLatin1(pControl);
  lBinding.Caption = ResStr(pCaption);
  lBinding.Group = ResStr(pGroup);
  lBinding.Property = pProperty;
  lBinding.Kind = K::Check;
  return lBinding;
}

// The limits are more than a hint for the control: SetValue and ReadFrom both clamp to them, so a
// stored value outside them is shown, and later saved, as the nearest limit.
TOptionBinding Number(const char* pControl, const char* pCaption, const char* pGroup, const char* pProperty,
                      int pMinimum, int pMaximum)
{
  TOptionBinding lBinding = Check(pControl, pCaption, pGroup, pProperty);
  lBinding.Kind = K::Number;
  lBinding.Minimum = pMinimum;
  lBinding.Maximum = pMaximum;
  return lBinding;
}

TOptionBinding Text(const char* pControl, const char* pCaption, const char* pGroup, const char* pProperty)
{
  TOptionBinding lBinding = Check(pControl, pCaption, pGroup, pProperty);
  lBinding.Kind = K::Text;
  return lBinding;
}

// A text edited as the path of a file of pFilters.
TOptionBinding PathText(const char* pControl, const char* pCaption, const char* pGroup, const char* pProperty,
                        TFileFilters pFilters, bool pBrowseButton, const QString& pEmptyHint)
{
  // Kind stays Text, so the value is read and written as a plain string. The extra fields serve
  // the path edit, its file dialog filter and its hint.
  TOptionBinding lBinding = Text(pControl, pCaption, pGroup, pProperty);
  lBinding.PathFilters = pFilters;
  lBinding.BrowseButton = pBrowseButton;
  lBinding.EmptyPathHint = pEmptyHint;
  return lBinding;
}

// Items in ordinal order from 0.
TOptionBinding Choice(const char* pControl, const char* pCaption, const char* pGroup, const char* pProperty,
                      const QStringList& pItems)
{
  TOptionBinding lBinding = Check(pControl, pCaption, pGroup, pProperty);
  lBinding.Kind = K::Choice;
  lBinding.Items = pItems;
  // An item's position doubles as the value stored for it, so this builder suits only enumerations
  // that start at 0 and have no gaps. Radio takes explicit ordinals instead.
  for (int lOrdinal = 0; lOrdinal < pItems.size(); ++lOrdinal)
    lBinding.Ordinals.append(lOrdinal);
  return lBinding;
}

TOptionBinding Choice(const char* pControl, const char* pCaption, const char* pGroup, const char* pProperty,
                      std::initializer_list<const char*> pItems)
{
  QStringList lItems;
  for (const char* lItem : pItems)
    lItems.append(ResStr(lItem));
  return Choice(pControl, pCaption, pGroup, pProperty, lItems);
}

QStringList UsernameFormatCaptions()
{
  QStringList lCaptions;
  // Choice numbers the captions from 0, so they match the formats only while unfUsernameOnly is 0
  // and the values in between are contiguous.
  for (int lFormat = unfUsernameOnly; lFormat <= unfUserAndFullName; ++lFormat)
    lCaptions.append(TUsernameFormatHelper::GetCaption(static_cast<TUsernameFormat>(lFormat)));
  return lCaptions;
}

// tpIdle to tpHigher.
QStringList ThreadPriorityCaptions()
{
  QStringList lCaptions;
  // Priorities above tpHigher are not offered. A setting that holds one is shown as the last item,
  // because ReadFrom falls back to it.
  for (int lPriority = tpIdle; lPriority <= tpHigher; ++lPriority)
    lCaptions.append(ThreadPriorityToString(static_cast<TThreadPriority>(lPriority)));
  return lCaptions;
}

// The formats the Display page offers, shown as they show the start of the run.
QStringList DateFormatCaptions()
{
  QStringList lCaptions;
  // The sample texts use the time of this call. PageBindings keeps its table for the whole run, so
  // the samples do not move on when the dialog is opened again.
  for (const TDateFormatEntry& lEntry : DateFormatEntries(OptionsDialogDateFormats(), Now()))
    lCaptions.append(lEntry.Text);
  return lCaptions;
}

// One button per (name, caption, ordinal).
struct TButton
{
  const char* Control;
  const char* Caption;
  // The enumeration value for a radio button, or the bit number of the set member for a check box
  // of Members.
  int Ordinal;
};
TOptionBinding Radio(const char* pCaption, const char* pGroup, const char* pProperty,
                     std::initializer_list<TButton> pButtons)
{
  // The list must not be empty, because the first button lends its name to the whole binding.
  TOptionBinding lBinding = Check(pButtons.begin()->Control, pCaption, pGroup, pProperty);
  lBinding.Kind = K::Radio;
  for (const TButton& lButton : pButtons) {
    lBinding.Controls.append(QString::fromLatin1(lButton.Control));
    lBinding.Items.append(QString::fromUtf8(lButton.Caption));
    // The buttons may stand in any order, but the last one has a second role: ReadFrom shows it
    // for a value that no button stands for. For the theme the ordinals are 1, 2, 0, so an unknown
    // style shows as the automatic one.
    lBinding.Ordinals.append(lButton.Ordinal);
  }
  return lBinding;
}

// One check box per (name, caption, member); every stored set holds pBase.
TOptionBinding Members(const char* pCaption, const char* pGroup, const char* pProperty,
                       std::initializer_list<TButton> pBoxes, std::initializer_list<int> pBase)
{
  TOptionBinding lBinding = Radio(pCaption, pGroup, pProperty, pBoxes);
  lBinding.Kind = K::Members;
  // The base members have no check box. WriteTo adds them to each set it writes, so with member 0
  // as the base, ticking only member 2 gives the mask 4 | 1 = 5.
  for (int lMember : pBase)
    lBinding.BaseMask |= 1 << lMember;
  return lBinding;
}

const QList<TOptionBinding>& PageBindings(TOptDlgMenuPage pPage)
{
  // The position in this array is the page number, so the entries must follow the order of
  // TOptDlgMenuPage, and a page without bindings still needs its empty braces. Leaving one out
  // would shift every later page to the wrong controls. The table is built at the first call,
  // which also fixes the translated captions for the rest of the run.
  static const QList<TOptionBinding> cPages[cOptDlgMenuPageCount] = {
      // odmpView
      {Choice("UsernameFormatComboBox",
              "Format for &username related columns such as \"Permissions\" or \"Inherited Permissions\":",
              "Usernames Format", "UsernameFormat", UsernameFormatCaptions()),
       Check("UpdateRightPane", "Automatically update &right pane during scan", "Expert Options", "UpdateRightPane"),
       Number("UpdateTrackBar", "&More often", "Expert Options", "RefreshInterval", 2000, 16000),
       Check("DetermineIconsOnFileExtCheckbox", "Determine &icons based on file extension only (faster)",
             "Expert Options", "DetermineIconsOnFileExt"),
       Number("MostRecentlyUsedSpin", "&Number of paths in the \"Recently scanned\" list:", "Expert Options",
              "MRUMaximum", 0, 20),
       Check("EnableDragDropCheckBox", "&Enable Drag && Drop", "Expert Options", "EnableDragDrop"),
       Check("CompressedCheckBox", "Show compressed elements in &blue", "Visual Effects", "ColorForCompressed"),
       Check("ColorLongPathsCheckBox", "Show elements containing &paths that exceed the following length in red:",
             "Visual Effects", "ColorForLongPaths"),
       Number("LongPathLengthSpin", "Path length:", "Visual Effects", "LongPathLength", 0, 9999),
       Number("BoldFactorSpin", "&Show elements in bold that are larger than:", "Visual Effects", "BoldFactor", 1,
              2000000000),
       Choice("BoldFactorTypeCombo", "Size unit:", "Visual Effects", "BoldFactorType",
              {"% of the scanned folder", "Megabytes (allocated space)", "Megabytes (real size)"}),
       Choice("DateFormatComboBox", "Use the following date/time &format, e.g. for \"Last Accessed\":",
              "Date/Time Format", "DateTimeFormat", DateFormatCaptions()),
       Radio("Theme:", "Appearance", "UIStyle",
             {{"LightThemeRadioButton", "Use &light theme", 1},
              {"DarkThemeRadioButton", "Use &dark theme", 2},
              {"AutoThemeRadioButton", "Detect &automatically", 0}}),
       Text("CostUnitEdit", "Cost unit:", "Costs", "DefaultCostUnit")},
      // odmpDirectoryTree
      {Check("ShowInidcatorBarsInTreeCheckbox", "&Show gradient bars as size indicators in directory tree",
             "Gradient Bars", "ShowInidcatorBarsInTree"),
       Radio("Tooltips:", "Tooltip", "TooltipStyle",
             {{"RadioButtonNoTooltips", "Only for cut off labels", 0},
              {"RadioButtonLongTooltips", "Show long &tooltips in directory tree", 1},
              {"RadioButtonContentPreview", "Show a preview of the hovered folder's content", 2}}),
       Check("GroupVirtualRootFoldersCheckBox", "&Group all scans in a \"virtual root\"", "Grouping of Scans",
             "GroupScans"),
       Check("ExpandSingleFilesCheckBox", "E&xpand [Files] nodes as well, when expanding to a certain level",
             "Files in directory tree", "ExpandFilesItems")},
      // odmpFileGroups: the file group editor
      {},
      // odmpAgeOfFiles
      {Check("CreateStatisticsOnAgeOfFilesCheckBox2", "Create &statistics for age of files:", "Basic Configuration",
             "FileAgeStatistics"),
       Choice("FileAgeDateTypeComboBox", "Date type:", "Basic Configuration", "FileAgesDateType",
              {"Last Accessed Date", "Last Modified Date", "Creation Date"})},
      // odmpCharts
      {Check("ChartsLongTooltipsCheckBox", "Show long tooltips", "General options", "ChartShowLongToolTips"),
       Check("ChartsShowBackgroundCheckBox", "Show background", "General options", "ChartShowGradient"),
       Check("ChartsFreeSpaceCheckBox", "Show free space", "General options", "ChartShowFreeSpace"),
       Check("BarChartShowLabelsCheckbox", "Show labels", "Bar chart", "ChartShowLabels"),
       Check("BarChartShowGridCheckBox", "Show grid", "Bar chart", "ChartShowGrid"),
       Check("ChartsShowLegendCheckBox", "Show legend", "Pie chart", "ChartShowLegend")},
      // odmpTopFiles
      {Number("TopFilesAmountSpinEdit", "Show the &top:", "Top Files", "NumberOfTopFiles", 0, 9999),
       Radio("Calculate based on:", "Top Files", "UseSizeOnStorageforCompare",
             {{"TopFilesSizeRadioButton", "&Real Size", 0}, {"TopFilesAllocatedRadioButton", "&Allocated Space", 1}})},
      // odmpScan
      {Check("ShowErrorsCheckBox", "&Show error messages after scan", "Notifications", "ShowErrors"),
       Check("ScanCompleteNotificationCheckbox", "&Notify, when the scan has finished", "Notifications",
             "EnableNotifications"),
       Check("FollowLinksCheckBox", "Follow &mount points and external symbolic links to directories", "Scan Accuracy",
             "FollowReparsePoints"),
       Check("TrackHardLinksAndADSCheckBox",
             "&Track NTFS hardlinks and alternate data streams, when calculating allocated space\n(increases scan "
             "duration)",
             "Scan Accuracy", "TrackHardLinksAndADS"),
       Check("ConsiderSharepointFileVersionsCheckBox",
             "&Consider SharePoint file versions, when calculating allocated space", "Scan Accuracy",
             "TrackSharePointFileVersions"),
       Check("CreateStatisticsOnFileExtensionsCheckBox",
             "Create statistics on file &extensions (increases memory consumption)", "Statistics", "GroupExtensions"),
       Check("CreateStatisticsOnFileOwnersCheckBox", "Create statistics on file &owners (increases scan duration)",
             "Statistics", "GroupUsers"),
       Choice("PriorityComboBox", "Thread &priority:", "Thread Options ", "ThreadPriority", ThreadPriorityCaptions()),
       Number("MaximumThreadsSpin", "Maximum number of t&hreads per scan:", "Thread Options ", "MaximumThreads", 1, 64),
       Check("FolderDateBasedOnFilesCheckBox", "&Include only file dates in folder date calculation",
             "Folder date calculation", "FolderDateBasedOnFilesOnly")},
      // odmpFilter
      {Check("HideEmptyFoldersCheckBox", "&Hide empty folders", "Additional Filter Settings", "HideEmptyFolders")},
      // odmpPrinter, odmpPdf: the media frames
      {},
      {},
      // odmpExcel
      {PathText("ExcelDefaultTargetPathEdit", "&Path of the default target file:", "Default Target File",
                "DefaultExcelExportFileW", TFileFilters{ffAllFiles, ffExcelSave}, true,
                ResStr("Here you can specify a file into which exported data should be written by default."))},
      // odmpHtml: the style sheet of the medium's reports, picked by typing its path
      {PathText("StyleSheetPathEdit", "Pa&th to style sheet (optional):", "Style Sheet", "HTMLStyleSheet",
                TFileFilters{ffAllFiles, ffCSS}, false,
                ResStr("Here you can define an optional style sheet which will be used to customize the created "
                       "report."))},
      // odmpCsv, odmpXml, odmpSQlite, odmpText: the media frames
      {},
      {},
      {},
      {},
      // odmpEmail
      {Radio("Email body:", "Email body", "UseSimpleMailBody",
             {{"ShowReportsInMailBodyRadioButton", "Include results in mail &body", 0},
              {"AttachReportsRadioButton", "Attac&h a report with the results", 1}})},
      // odmpStart
      {Check("AlwaysStartAsAdministratorCheckBox", "Al&ways start this application as administrator", "Application",
             "AlwaysStartAsAdministrator"),
       Radio("When starting the application without a path to scan, then", "Application", "StartupBehaviour",
             {{"StartupRadioButtonDoNothing", "&Do nothing", 0},
              {"StartupRadioButtonScanLast", "&Scan the same paths as last time", 1},
              {"StartupRadioButtonSpecifiedPaths", "Always scan these &paths:", 2}})},
      // odmpContextMenu: the entries of the file manager's context menu
      {Members("Show the entries:", "File Manager Context Menu", "ContextMenuEntries",
               {{"ContextMenuCheckbox", "Show &Korvalin in the file manager's context menu of current user",
                 static_cast<int>(TContextMenuEntry::Main)},
                {"ContextMenuFileSearchCheckbox",
                 "Show Korvalin &File Search in the file manager's context menu of current user",
                 static_cast<int>(TContextMenuEntry::FileSearch)}},
               {static_cast<int>(TContextMenuEntry::None)})}};
  // There is no range check here; callers with an index from outside test it against
  // cOptDlgMenuPageCount first.
  return cPages[pPage];
}

// The column set of the top-files list; the list's default one when the settings hold none
// yet (the list was never shown), as the list makes it.
IViewTypeColumns* TopFilesColumnSet(TGlobalOptions* pSettings)
{
  // Load and Save both come through here for the same working copy. A default set made on the way
  // is stored in the settings, so the second call finds the set the first one returned. The result
  // is null only when the settings have no dictionary of lists.
  Ref<IViewTypeColumns> lColumns;
  TPresenterColumnsDictionary* lLists = pSettings->ListPresenterColumns();
  if (!lLists)
    return nullptr;
  // An entry that exists but holds null is treated like a missing one and is replaced by the
  // default set.
  if (!lLists->TryGetValue(PresenterIDTopFilesList, lColumns) || !lColumns) {
    lColumns = Ref<IViewTypeColumns>(
        Make<TViewTypeListColumns>(DefaultListPresenterColumns(), TopFilesListDefaultVisibleColumns()).get());
    lLists->AddOrSetValue(PresenterIDTopFilesList, lColumns);
  }
  return lColumns.get(); // the dictionary keeps it
}

} // namespace

QList<TDateFormatEntry> DateFormatEntries(TDateFormats pFormats, TDateTime pMoment)
{
  // An empty set stands for the three usual formats, so the result is never an empty list for want
  // of a choice.
  if (pFormats.IsEmpty())
    pFormats = TDateFormats{dfDate, dfDateTimeShort, dfDateTimeLong};
  QList<TDateFormatEntry> lEntries;
  // The entries come out in the order of the enumeration, not in the order the caller named them:
  // a set written as long date, then dfDate still lists dfDate first.
  for (int lFormat = dfDate; lFormat <= dfDateISO; ++lFormat) {
    const auto lValue = static_cast<TDateFormat>(lFormat);
    if (pFormats.Contains(lValue))
      lEntries.append({lValue, FormatDateTime(TDateUtils::GetDateFormat(lValue), pMoment)});
  }
  return lEntries;
}

TOptionsDialogCore::TOptionsDialogCore(TGlobalOptions* pMainSettings)
    : fMainSettings(pMainSettings)
    , fBindings(AllBindings())
{
  // The other methods use fMainSettings without testing it, so a null pointer is refused before
  // anything else is set up.
  if (!fMainSettings)
    throw EInvalidArgumentValue(QStringLiteral("The options dialog needs the main settings."));
  // Needs the export pages to lie between odmpPrinter and odmpEmail in the enumeration. A page in
  // that range without a medium would be passed over, and an export page outside it would get no
  // frame.
  for (int lPage = odmpPrinter; lPage <= odmpEmail; ++lPage) {
    TMediaType lMedia;
    if (PageMediaType(static_cast<TOptDlgMenuPage>(lPage), lMedia))
      fMediaFrames.push_back(std::make_unique<TMediaOptionsFrameCore>(lMedia));
  }
  // The handler is set last, when the media frames it looks up already exist.
  fEmailFrame.OnPropertyChanged = [this] { EmailFramePropertyChanged(); };
}

// Passes a new mail format on to the e-mail page's media frame and the working copy. The e-mail
// frame reports every edit through the same handler, so the format is compared first and an edit
// of, say, the subject ends there.
void TOptionsDialogCore::EmailFramePropertyChanged()
{
  // While Load fills the e-mail frame its format may differ from the working copy's for a moment;
  // without the flag that would count as an edit by the user. Before Load there is no working copy
  // to compare with.
  if (fLoadingEmailFrame || !fWorkingCopy || !fWorkingCopy->Mail() || !fEmailFrame.Mail())
    return;
  const TMailFormat lFormat = fEmailFrame.Mail()->Format();
  if (lFormat == fWorkingCopy->Mail()->Format())
    return;
  if (TMediaOptionsFrameCore* lFrame = MediaFrame(odmpEmail))
    lFrame->SetMailFormat(lFormat, fWorkingCopy->Columns());
  // The working copy takes the new format at once instead of waiting for Save, because it is the
  // value the next change is compared with. Without this, each later edit would switch the media
  // frame again. The listener runs last and finds both in the new state.
  fWorkingCopy->Mail()->SetFormat(lFormat);
  if (OnMailFormatChanged)
    OnMailFormatChanged();
}

TOptionsDialogCore::~TOptionsDialogCore() = default;

QString TOptionsDialogCore::Caption()
{
  return ResStr("Options");
}

const QList<TOptionsNavigationGroup>& TOptionsDialogCore::Groups()
{
  // The position in this list is the group number that Items refers to, so a group inserted in the
  // middle means renumbering the items.
  static const QList<TOptionsNavigationGroup> cGroups = {
      {ResStr("View"), ResStr("Under the menu group \"View\", you will find settings that affect the presentations in "
                              "the main window of Korvalin.")},
      {ResStr("Scan"), ResStr("The menu group \"Scan\" allows you to define options that influence the scan behavior "
                              "of Korvalin.")},
      {ResStr("Export"), ResStr("Using \"Export\" you can customize the formatting, etc. of different output formats "
                                "like Excel, CSV, XML, or printed reports.")},
      {ResStr("System"), ResStr("The menu items in the group \"System\" will let you define the startup conditions of "
                                "Korvalin or the integration in the desktop's context menu.")}};
  return cGroups;
}

const QList<TOptionsNavigationItem>& TOptionsDialogCore::Items()
{
  // UsablePageIndex and HeaderTitle use a page number as the index into this list, so the items
  // must stand in the order of TOptDlgMenuPage with none left out. The number after the caption is
  // the position of the group in Groups.
  static const QList<TOptionsNavigationItem> cItems = {
      {odmpView, ResStr(" Display"), 0, 71, QStringLiteral("ViewGeneralSheet")},
      {odmpDirectoryTree, ResStr(" Directory Tree"), 0, 596, QStringLiteral("ViewDirectoryTreeSheet")},
      {odmpFileGroups, ResStr(" File Groups"), 0, 78, QStringLiteral("ViewFileGroupsSheet")},
      {odmpAgeOfFiles, ResStr(" Age of Files"), 0, 77, QStringLiteral("ViewAgeOfFilesSheet")},
      {odmpCharts, ResStr(" Charts"), 0, 629, QStringLiteral("ChartsTabSheet")},
      {odmpTopFiles, ResStr(" Top Files"), 0, 628, QStringLiteral("TopFilesSheet")},
      {odmpScan, ResStr(" General"), 1, 72, QStringLiteral("ScanGeneralSheet")},
      {odmpFilter, ResStr(" Filter"), 1, 73, QStringLiteral("ScanFilterSheet")},
      {odmpPrinter, ResStr(" Printer"), 2, 602, QStringLiteral("ExportPrinterSheet")},
      {odmpPdf, ResStr(" PDF"), 2, 621, QStringLiteral("ExportPdfSheet")},
      {odmpExcel, ResStr(" Excel"), 2, 605, QStringLiteral("ExportExcelSheet")},
      {odmpHtml, ResStr(" HTML"), 2, 607, QStringLiteral("ExportHtmlSheet")},
      {odmpCsv, ResStr(" CSV"), 2, 606, QStringLiteral("ExportCsvSheet")},
      {odmpXml, ResStr(" XML"), 2, 609, QStringLiteral("ExportXmlSheet")},
      {odmpSQlite, ResStr(" SQLite"), 2, 0, QStringLiteral("SQLiteSheet")},
      {odmpText, ResStr(" Text"), 2, 608, QStringLiteral("ExportTextSheet")},
      {odmpEmail, ResStr(" Email"), 2, 599, QStringLiteral("ExportEmailSheet")},
      {odmpStart, ResStr(" Application"), 3, 75, QStringLiteral("SystemStartSheet")},
      {odmpContextMenu, ResStr(" Context Menu"), 3, 604, QStringLiteral("SystemContextMenuSheet")}};
  return cItems;
}

const QList<TOptionBinding>& TOptionsDialogCore::Bindings(TOptDlgMenuPage pPage)
{
  return PageBindings(pPage);
}

QList<TOptionBinding> TOptionsDialogCore::AllBindings()
{
  // The bindings are joined in page order. The constructor keeps the result in fBindings, and
  // fValues later holds one value at the same position for each binding.
  QList<TOptionBinding> lAll;
  for (int lPage = 0; lPage < cOptDlgMenuPageCount; ++lPage)
    lAll.append(PageBindings(static_cast<TOptDlgMenuPage>(lPage)));
  return lAll;
}

bool TOptionsDialogCore::PageMediaType(TOptDlgMenuPage pPage, TMediaType& pMediaType)
{
  // When the result is false, pMediaType is left as it was. Callers pass an uninitialized
  // variable, so they may read it only after a true result.
  switch (pPage) {
  case odmpPrinter: pMediaType = cmPrinter; return true;
  case odmpPdf: pMediaType = cmPDF; return true;
  case odmpExcel: pMediaType = cmExcel; return true;
  case odmpHtml: pMediaType = cmHTML; return true;
  case odmpCsv: pMediaType = cmCSV; return true;
  case odmpXml: pMediaType = cmXML; return true;
  case odmpSQlite: pMediaType = cmSQLite; return true;
  case odmpText: pMediaType = cmText; return true;
  case odmpEmail: pMediaType = cmMail; return true;
  default: return false;
  }
}

// Finds the frame by its medium rather than by position, so the order in which the constructor
// made the frames does not matter. Pages without a medium give null, and the caller has to test
// for it.
TMediaOptionsFrameCore* TOptionsDialogCore::MediaFrame(TOptDlgMenuPage pPage) const
{
  TMediaType lMedia;
  if (!PageMediaType(pPage, lMedia))
    return nullptr;
  for (const auto& lFrame : fMediaFrames)
    if (lFrame->MediaType() == lMedia)
      return lFrame.get();
  return nullptr;
}

// Hands out the live values, so an edit through the reference is what Save later writes; the next
// Load overwrites it. Only the printer and PDF pages have such values, and any other page throws.
TPageSetupValues& TOptionsDialogCore::PageSetup(TOptDlgMenuPage pPage)
{
  if (pPage == odmpPrinter)
    return fPrinterPageSetup;
  if (pPage == odmpPdf)
    return fPdfPageSetup;
  throw EInvalidArgumentValue(QStringLiteral("The page %1 has no page set-up.").arg(int(pPage)));
}

bool TOptionsDialogCore::IsItemVisible(int pIndex)
{
  // Only the result of PageMediaType counts here; the medium itself is not used.
  TMediaType lMedia;
  if (pIndex == odmpFileGroups ||
      (pIndex >= 0 && pIndex < cOptDlgMenuPageCount && PageMediaType(static_cast<TOptDlgMenuPage>(pIndex), lMedia)))
    return true; // the file group editor's page, the export pages' frames
  // A page with neither an editor nor a frame of its own is worth showing only when it has
  // bindings. The range is tested before the cast and the table access, so -1 or a number past the
  // last page is simply not visible.
  return pIndex >= 0 && pIndex < cOptDlgMenuPageCount && !PageBindings(static_cast<TOptDlgMenuPage>(pIndex)).isEmpty();
}

// Turns any number, such as a remembered page, into one that can be opened. A visible page is
// kept, a hidden one leads to its own group, and a number out of range leads to the first visible
// page: -1 gives 0, the Display page.
int TOptionsDialogCore::UsablePageIndex(int pIndex)
{
  if (IsItemVisible(pIndex))
    return pIndex;
  // A hidden page of a group: the group's first visible page.
  if (pIndex >= 0 && pIndex < cOptDlgMenuPageCount)
    for (int lIndex = 0; lIndex < cOptDlgMenuPageCount; ++lIndex)
      if (Items().at(lIndex).Group == Items().at(pIndex).Group && IsItemVisible(lIndex))
        return lIndex;
  for (int lIndex = 0; lIndex < cOptDlgMenuPageCount; ++lIndex)
    if (IsItemVisible(lIndex))
      return lIndex;
  return 0;
}

QString TOptionsDialogCore::HeaderTitle(int pIndex)
{
  // Out-of-range numbers are clamped instead of refused: -3 gives the title of the first page,
  // "Options - View".
  const int lIndex = std::clamp(pIndex, 0, cOptDlgMenuPageCount - 1);
  return QStringLiteral("%1 - %2").arg(Caption(), Groups().at(Items().at(lIndex).Group).Caption);
}

void TOptionsDialogCore::Load()
{
  // Everything below reads from this copy, so it has to be made first. The main settings stay
  // unchanged until Save assigns the copy back.
  fWorkingCopy = Make<TGlobalOptions>(fMainSettings);
  // The copy is dropped by Cancel or replaced by the next Load, and discarding it must not store
  // the edits in it.
  fWorkingCopy->SetSaveOptionsBeforeDestroy(sbdNever);
  fValues.clear();
  // Appends in the order of fBindings after the clear above; Value, SetValue and Save rely on both
  // lists having the same positions.
  for (const TOptionBinding& lBinding : fBindings)
    fValues.append(ReadFrom(fWorkingCopy.get(), lBinding));
  // The filter is edited as a clone, so Save can compare it with the one in the working copy. With
  // no expression, or one that cannot be cloned, fFilterExpression is not touched here.
  if (const auto lFilter = Supports<ICloneable<IExpression>>(fWorkingCopy->Expression()))
    fFilterExpression = lFilter->Clone();
  fFileGroupsEditor = std::make_unique<TFileGroupsEditCore>();
  fFileGroupsEditor->Assign(Ref<IFileTypeGroups>(fWorkingCopy->FileTypes()));
  QList<int64_t> lFileAges;
  // Without a list of ages the editor starts empty.
  if (IFileAges* lAges = fWorkingCopy->FileAges())
    for (int lIndex = 0; lIndex < lAges->GetCount(); ++lIndex)
      lFileAges.append(lAges->GetItem(lIndex));
  fFileAgesEditor = std::make_unique<TFileAgesEditorCore>(lFileAges);

  // The SMTP settings before the mail, both before the transport.
  {
    // The frame takes the working copy's mail: no format changes while it does.
    const QScopedValueRollback lLoading(fLoadingEmailFrame, true);
    fEmailFrame.SetSMTPTransportSettings(fWorkingCopy->MailTransportSettings());
    fEmailFrame.SetMail(fWorkingCopy->Mail());
    fEmailFrame.SetTransportType(fWorkingCopy->EmailTransportType());
  }
  fSignInFrame.ApplyOptionsToFrame(fWorkingCopy.get());
  fTopFilesColumns.ApplyFromViewTypeColumns(TopFilesColumnSet(fWorkingCopy.get()), cmScreen);
  // Both page set-ups take their margins from the settings of their medium. The orientation
  // follows separately, because the two come from different places.
  for (auto [lSetup, lMedia] : {std::pair{&fPrinterPageSetup, cmPrinter}, std::pair{&fPdfPageSetup, cmPDF}}) {
    const TRect lMargins = fWorkingCopy->Media()->GetItem(lMedia)->PrintMargins();
    lSetup->MarginLeft = lMargins.Left;
    lSetup->MarginTop = lMargins.Top;
    lSetup->MarginRight = lMargins.Right;
    lSetup->MarginBottom = lMargins.Bottom;
  }
  fPdfPageSetup.Landscape = fWorkingCopy->OrientationLandscape();
  bool lLandscape = false;
  // The printer's orientation is asked of the printer itself and not read from the settings.
  // Without a read function, or when it reports failure, the orientation is marked unavailable,
  // shown as portrait and left alone by Save.
  fPrinterPageSetup.OrientationAvailable = fPrinter.Read && fPrinter.Read(lLandscape);
  fPrinterPageSetup.Landscape = fPrinterPageSetup.OrientationAvailable && lLandscape;
  // The buttons start at Normal: loading checks another one as a click would.
  if (const TUILevel lMode = ApplicationMode(); lMode != TUILevel::Normal)
    SetApplicationMode(lMode);
  // The frames come last because they need the final mode and the filled working copy. Each gets
  // the expert mode before its values.
  for (const auto& lFrame : fMediaFrames) {
    lFrame->SetExpertMode(ExpertMode());
    lFrame->ApplyOptionsToFrame(fWorkingCopy.get());
  }
}

// Reduces the five levels to the three the dialog offers: Restricted counts as Simple and Custom
// as Expert.
TUILevel TOptionsDialogCore::ApplicationMode() const
{
  // Before Load there is no working copy, so the level in effect is read from the main settings.
  const TGlobalOptions* lSettings = IsLoaded() ? fWorkingCopy.get() : fMainSettings;
  IUIOptions* lOptions = lSettings ? lSettings->InternalUILevelOptions() : nullptr;
  // Settings without level options count as Normal.
  const TUILevel lLevel = lOptions ? lOptions->GetUILevel() : TUILevel::Normal;
  switch (lLevel) {
  case TUILevel::Restricted:
  case TUILevel::Simple: return TUILevel::Simple;
  case TUILevel::Normal: return TUILevel::Normal;
  case TUILevel::Expert:
  case TUILevel::Custom: return TUILevel::Expert;
  }
  // Reached only by a number outside the enumeration; every named level returns above.
  throw EUnknownEnumException::CreateForValue(lLevel);
}

void TOptionsDialogCore::SetApplicationMode(TUILevel pLevel)
{
  // Restricted and Custom can be read but not chosen. ApplicationMode has already mapped them when
  // Load passes its result on.
  if (pLevel != TUILevel::Simple && pLevel != TUILevel::Normal && pLevel != TUILevel::Expert)
    throw EInvalidArgumentValue(QStringLiteral("The application mode is Simple, Normal or Expert."));
  if (!IsLoaded())
    throw EInvalidOperation(QStringLiteral("The options dialog holds no settings to change."));
  // Replaces the whole set of level options in the working copy, so the main settings learn of it
  // only through Save. Load takes this way too: a Custom level becomes the Expert one in the copy
  // without a click.
  fWorkingCopy->SetInternalUILevelOptions(TUILevelHelper::UIOptions(pLevel).get());
  for (const auto& lFrame : fMediaFrames)
    lFrame->SetExpertMode(pLevel == TUILevel::Expert);
}

const QStringList& TOptionsDialogCore::ExpertOnlyGroups()
{
  // These are the group titles of PageBindings letter for letter, including the blank at the end
  // of "Thread Options ". Renaming a group there means renaming it here.
  static const QStringList cGroups = {QStringLiteral("Expert Options"), QStringLiteral("Thread Options "),
                                      QStringLiteral("Folder date calculation")};
  return cGroups;
}

// Returns the element inside fBindings and not a copy, because callers work out its position from
// its address. If a property were bound twice, the first binding would win.
const TOptionBinding& TOptionsDialogCore::BindingOf(const QByteArray& pProperty) const
{
  for (const TOptionBinding& lBinding : fBindings)
    if (lBinding.Property == pProperty)
      return lBinding;
  throw EInvalidArgumentValue(QStringLiteral("No page edits the setting %1.").arg(QString::fromLatin1(pProperty)));
}

QVariant TOptionsDialogCore::Value(const QByteArray& pProperty) const
{
  const TOptionBinding& lBinding = BindingOf(pProperty);
  // Before Load the stored setting is read directly, but through the same conversion, so clamping
  // and fallback items apply in both cases.
  if (!IsLoaded())
    return ReadFrom(fMainSettings, lBinding);
  // The distance from the start of fBindings is the position in fValues: the fourth binding has
  // its value at index 3.
  return fValues.at(static_cast<int>(&lBinding - fBindings.constData()));
}

// Checks the value against the binding and keeps it in fValues. Neither the working copy nor the
// main settings change before Save.
void TOptionsDialogCore::SetValue(const QByteArray& pProperty, const QVariant& pValue)
{
  // A first edit loads the dialog by itself; without this fValues would be empty and the
  // assignment at the end would be out of range.
  if (!IsLoaded())
    Load();
  const TOptionBinding& lBinding = BindingOf(pProperty);
  QVariant lValue;
  switch (lBinding.Kind) {
  case K::Check: lValue = pValue.toBool(); break;
  // A number out of range is corrected silently: 100 threads become 64, and 0 becomes 1. A choice
  // that does not exist throws instead, since it has no nearest neighbour.
  case K::Number: lValue = std::clamp(pValue.toInt(), lBinding.Minimum, lBinding.Maximum); break;
  case K::Choice:
  case K::Radio:
    if (!lBinding.Ordinals.contains(pValue.toInt()))
      throw EInvalidArgumentValue(
          QStringLiteral("%1 has no choice %2.").arg(QString::fromLatin1(pProperty)).arg(pValue.toInt()));
    lValue = pValue.toInt();
    break;
  case K::Text: lValue = pValue.toString(); break;
  case K::Members: {
    // Builds the mask of the members that have a check box. If their numbers were 1 and 2, the
    // mask would be 2 | 4 = 6; a value of 4 passes, while 8 has a bit outside it and throws.
    int lOffered = 0;
    for (int lMember : lBinding.Ordinals)
      lOffered |= 1 << lMember;
    if ((pValue.toInt() & ~lOffered) != 0)
      throw EInvalidArgumentValue(
          QStringLiteral("%1 offers no members %2.").arg(QString::fromLatin1(pProperty)).arg(pValue.toInt()));
    // A value of 0 is allowed and means that no box is checked. The base members are not part of
    // this value; WriteTo adds them.
    lValue = pValue.toInt();
    break;
  }
  }
  fValues[static_cast<int>(&lBinding - fBindings.constData())] = lValue;
}

QVariant TOptionsDialogCore::ReadFrom(TGlobalOptions* pSettings, const TOptionBinding& pBinding) const
{
  // Read by name through Qt's property system. The name has to match a property of the settings
  // exactly, as an unknown one gives an invalid value that shows as false, 0 or empty text.
  const QVariant lValue = pSettings->property(pBinding.Property.constData());
  switch (pBinding.Kind) {
  case K::Check: return lValue.toBool();
  // Only the shown value is clamped, the setting itself is not touched: a stored refresh interval
  // of 500 shows as 2000.
  case K::Number: return std::clamp(lValue.toInt(), pBinding.Minimum, pBinding.Maximum);
  case K::Choice:
  case K::Radio: {
    // Two radio buttons can stand for a Bool property, as with the size the top files are based
    // on: false selects ordinal 0 and true selects 1.
    const int lOrdinal =
        lValue.metaType().id() == QMetaType::Bool ? int(lValue.toBool()) : static_cast<int>(RttiOrdinalOf(lValue));
    // A value no item stands for shows as the last item (the automatic theme, say).
    return pBinding.Ordinals.contains(lOrdinal) ? lOrdinal : pBinding.Ordinals.last();
  }
  case K::Text: return lValue.toString();
  case K::Members: {
    // The offered members the set holds.
    const uint32_t lMask = TRTTI::SetToMask(lValue);
    int lShown = 0;
    for (int lMember : pBinding.Ordinals)
      if (lMask & (1u << lMember))
        lShown |= 1 << lMember;
    return lShown;
  }
  }
  return {};
}

// The reverse of ReadFrom: turns the control's value into the type the property has and writes it
// when it differs. A set is rebuilt from the check boxes and the base members alone, so any other
// member it held is not carried over.
void TOptionsDialogCore::WriteTo(TGlobalOptions* pSettings, const TOptionBinding& pBinding,
                                 const QVariant& pValue) const
{
  const QMetaObject* lMeta = pSettings->metaObject();
  // The property's own type decides the conversion below, which is why the metadata is looked up
  // instead of calling setProperty with the raw value.
  const QMetaProperty lProperty = lMeta->property(lMeta->indexOfProperty(pBinding.Property.constData()));
  QVariant lValue = pValue;
  // The order of the tests matters. An ordinal for an enumeration is converted to that type here,
  // and only Bool properties fall through to the next branch, where ordinal 1 becomes true and 0
  // false. Text, and numbers in signed properties, pass all branches unchanged.
  if ((pBinding.Kind == K::Choice || pBinding.Kind == K::Radio) && lProperty.metaType().id() != QMetaType::Bool)
    lValue = RttiOrdinalToValue(lProperty.metaType(), pValue.toInt());
  else if (pBinding.Kind == K::Choice || pBinding.Kind == K::Radio || pBinding.Kind == K::Check)
    lValue = QVariant(pValue.toInt() != 0);
  else if (pBinding.Kind == K::Number && lProperty.metaType().id() == QMetaType::UInt)
    lValue = QVariant(static_cast<uint>(pValue.toInt()));
  else if (pBinding.Kind == K::Members)
    lValue = TRTTI::SetFromMask(lProperty.metaType(), static_cast<uint32_t>(pValue.toInt() | pBinding.BaseMask));
  // Only a value that differs from the stored one is written: a setter may do more than
  // store (the style, the context menu). The stored value is compared as it is, not as
  // the control shows it: a value shown clamped or as another choice is saved as shown.
  const QVariant lStored = lProperty.read(pSettings);
  // Enumerations are compared by ordinal and sets by mask, so the result does not depend on how
  // the two variants compare values of those types. The other kinds use the plain comparison.
  const bool lSame = lStored.metaType().flags() & QMetaType::IsEnumeration
                         ? RttiOrdinalOf(lStored) == RttiOrdinalOf(lValue)
                     : pBinding.Kind == K::Members ? TRTTI::SetToMask(lStored) == TRTTI::SetToMask(lValue)
                                                   : lStored == lValue;
  if (!lSame)
    lProperty.write(pSettings, lValue);
}

bool TOptionsDialogCore::Save()
{
  // Saving without an earlier edit still works: the values are loaded first and then written back.
  if (!IsLoaded())
    Load();
  // Groups the many writes into one update. From here on each way out has to reach an EndUpdate,
  // which the catch block takes care of.
  fWorkingCopy->BeginUpdate();
  try {
    // The simple values go in first; the filter, editors and frames follow and have the last word
    // where they touch the same setting.
    for (int lIndex = 0; lIndex < fBindings.size(); ++lIndex)
      WriteTo(fWorkingCopy.get(), fBindings.at(lIndex), fValues.at(lIndex));
    // The filter before the display settings' editors, as it was given when it changed.
    if (const Ref<IExpression> lFilter = fWorkingCopy->Expression();
        fFilterExpression && !(lFilter && lFilter->IsEqualTo(fFilterExpression.get())))
      fWorkingCopy->SetExpression(fFilterExpression);
    // After the directory-tree settings: the file groups, then the file ages.
    fWorkingCopy->FileTypes()->Assign(fFileGroupsEditor->FileTypeGroups());
    // Apply has to run before DistributionList is read, since it brings the editor's entries into
    // that list.
    fFileAgesEditor->Apply();
    // An empty list is not written, so the working copy keeps the ages it had.
    if (fFileAgesEditor->DistributionList().size() > 0) {
      const Ref<TFileAges> lAges = Make<TFileAges>(false);
      // The qualified name picks the Assign of the base list, which takes the plain numbers.
      lAges->TIntegerList::Assign(fFileAgesEditor->DistributionList());
      if (IFileAges* lWorkingAges = fWorkingCopy->FileAges())
        lWorkingAges->Assign(Ref<IEnumerable<int64_t>>(lAges.get()));
    }

    QString lMailError;
    // Trims the sender and recipients before the mail is copied below. The outcome does not hold
    // up the save of the other pages.
    fEmailFrame.TryApplySettings(lMailError);
    if (fWorkingCopy->Mail())
      fWorkingCopy->Mail()->Assign(fEmailFrame.Mail());
    if (fWorkingCopy->MailTransportSettings())
      fWorkingCopy->MailTransportSettings()->Assign(fEmailFrame.SMTPTransportSettings());
    fWorkingCopy->SetEmailTransportType(fEmailFrame.TransportType());
    fSignInFrame.ApplyFrameToOptions(fWorkingCopy.get());
    // TopFilesColumnSet returns the set Load filled the column editor from, so the edited columns
    // go back to the same object.
    fTopFilesColumns.ApplyToViewTypeColumns(TopFilesColumnSet(fWorkingCopy.get()), cmScreen);
    // The PDF and printer page set-up: the margins rounded, left, top, right, bottom.
    for (auto [lSetup, lMedia] : {std::pair{&fPdfPageSetup, cmPDF}, std::pair{&fPrinterPageSetup, cmPrinter}}) {
      // Negative margins become 0 and halves round up: 12.4 gives 12, 12.5 gives 13 and -3 gives
      // 0.
      const auto Rounded = [](double pValue) { return static_cast<int>(std::lround(std::max(pValue, 0.0))); };
      const TRect lMargins = TRect::Create(Rounded(lSetup->MarginLeft), Rounded(lSetup->MarginTop),
                                           Rounded(lSetup->MarginRight), Rounded(lSetup->MarginBottom));
      const Ref<TMediaSettings> lMedium = fWorkingCopy->Media()->GetItem(lMedia);
      // Like the bound values, margins are set only when they differ. The comparison uses the
      // rounded ones, so an edit that rounds to the stored number writes nothing.
      if (!(lMedium->PrintMargins() == lMargins))
        lMedium->SetPrintMargins(lMargins);
    }
    if (fWorkingCopy->OrientationLandscape() != fPdfPageSetup.Landscape)
      fWorkingCopy->SetOrientationLandscape(fPdfPageSetup.Landscape);
    // Goes straight to the printer and not into the working copy, so it takes effect before the
    // main settings are assigned. It is skipped when Load could not read the orientation.
    if (fPrinterPageSetup.OrientationAvailable && fPrinter.Write)
      fPrinter.Write(fPrinterPageSetup.Landscape);
    // Frames whose page was never shown write nothing.
    for (const auto& lFrame : fMediaFrames)
      lFrame->ApplyFrameToOptions(fWorkingCopy.get());
  } catch (...) {
    // Balances BeginUpdate before the error goes on to the caller. The main settings have not been
    // assigned at this point, so they keep their old values.
    fWorkingCopy->EndUpdate();
    throw;
  }
  fWorkingCopy->EndUpdate();
  // The update is closed before the copy is assigned, and the assignment comes before
  // WriteOptions, which stores what the main settings then hold. The working copy stays loaded, so
  // the dialog can go on after saving.
  fMainSettings->Assign(fWorkingCopy.get());
  fMainSettings->WriteOptions();
  return true;
}

// Drops the working copy and the editors made from it, so nothing edited reaches the main
// settings. The e-mail frame and the page set-ups keep their last contents until the next Load
// fills them again.
void TOptionsDialogCore::Cancel()
{
  fWorkingCopy.Reset();
  fValues.clear();
  fFileGroupsEditor.reset();
  fFileAgesEditor.reset();
  fFilterExpression.Reset();
  // The media frames live as long as the dialog core, so they are reset here instead of being
  // destroyed.
  for (const auto& lFrame : fMediaFrames)
    lFrame->Reset();
}

QString OptionPathFileFilter(const TOptionBinding& pBinding)
{
  QStringList lKinds;
  const auto lAdd = [&lKinds](TFileFilter pFilter) {
    const QString lMasks = TFileFilterHelper::GetMasks(pFilter);
    // Each kind becomes two fields separated by a bar, the caption with its masks in brackets and
    // then the masks alone: "Caption (*.x)|*.x".
    lKinds.append(TFileFilterHelper::GetCaption(pFilter) + QStringLiteral(" (") + lMasks + QStringLiteral(")|") +
                  lMasks);
  };
  // ffAllFiles is held back so that it ends up last, whatever its place in the enumeration. For
  // the Excel target the Excel kind therefore comes first and all files second.
  for (int lFilter = 0; lFilter < int(ffUndefined); ++lFilter)
    if (lFilter != ffAllFiles && pBinding.PathFilters.Contains(TFileFilter(lFilter)))
      lAdd(TFileFilter(lFilter));
  if (pBinding.PathFilters.Contains(ffAllFiles))
    lAdd(ffAllFiles);
  // The same bar separates the kinds from each other, so two kinds give four fields in a row. A
  // binding without filters gives an empty string.
  return lKinds.join(QLatin1Char('|'));
}

QString OptionPathHint(const TOptionBinding& pBinding, const QString& pPath)
{
  // Only an empty path shows the explanation; any other text, even blanks, is shown as it is,
  // which lets a long path be read in full.
  return pPath.isEmpty() ? pBinding.EmptyPathHint : pPath;
}

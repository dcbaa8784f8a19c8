/*
 * Builds the markup of the main window's ribbon from command names and hands it out as one shared,
 * read-only object. The fixed name-to-number list is first registered as a markup element table,
 * then loaded into a hash by the writer class, which turns each name in the tab descriptions into
 * its number. MainRibbonMarkup drives this chain on its first call: register the table, construct
 * the writer, write the tabs, set the captions. The table must be filled before the writer is
 * constructed, because the writer reads it just once. A name that cannot be resolved ends the
 * build with an exception instead of leaving a gap in the ribbon.
 */
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <QHash>
#include <array>

namespace {

// One row of the static command list. It holds just a literal pointer and a number, so the whole
// list can be a constexpr array that needs no construction at run time; the QString form of the
// name is made later, when the table is registered.
struct TMainCommand
{
  // The key by which the markup below refers to the command. The lookup compares it exactly, case
  // included, so AgeofFilesEmailAction with its small "o" has to be spelled alike in the list and
  // in the tab that uses it. Changing a name in one place alone makes TMarkupWriter::ID throw.
  const char* Name;
  // The number stored in the markup in place of the name. It is not an index into the array, since
  // the numbering has gaps: SaveXMLAction is at index 1 but has the number 3, and 6 is not used at
  // all. Two size controls take their numbers from named constants, so a change to either constant
  // reaches the table too.
  int32_t ID;
};

// The commands of the main window's markup in ascending order of their numbers.
// clang-format off
constexpr std::array<TMainCommand, cMainRibbonCommandCount> cMainCommands = {{
    {"ExitAction", 2},
    {"SaveXMLAction", 3},
    {"PrintAction", 4},
    {"HeaderPrint", 5},
    {"LoadXMLAction", 7},
    {"ExportEmailAction", 8},
    {"DirectoryTreeSearchAction", 9},
    {"ExportSaveAsAction", 10},
    {"CmdExportMore", 11},
    {"HeaderExport", 12},
    {"ExportSaveAsTextAction", 13},
    {"ExportSaveAsCsvAction", 14},
    {"ExportExcelAction", 15},
    {"ExportSaveAsHtmlAction", 16},
    {"ExportSavePdfAction", 17},
    {"ExportClipboardAction", 18},
    {"CopyListOfFilesAction", 19},
    {"CopyPathAction", 20},
    {"CustomizeExportAction", 21},
    {"HeaderClipboard", 22},
    {"HeaderExportToFile", 23},
    {"CmdCompareWith", 24},
    {"CompareIndexFileAction", 25},
    {"CmdCompareWithXmlMore", 26},
    {"CompareSnapshotAction", 27},
    {"CmdCompareWithSnapshotMore", 28},
    {"CompareWithPathAction", 29},
    {"HomeTab", 30},
    {"GrpScan", 31},
    {"GrpScanResults", 32},
    {"GrpTools", 33},
    {"SelectDirectoryAction", 34},
    {"StartScanningAction", 35},
    {"StopScanAction", 36},
    {"RemoveFromKorvalinAction", 37},
    {"UpdateAction", 38},
    {"UpdateAllAction", 39},
    {"AutomaticUpdatesAction", 40},
    {"CmdCompare", 41},
    {"FileSearchAction", 42},
    {"CustomSearchAction", 43},
    {"FileSearchBiggestAction", 44},
    {"OldesFilesSearchAction", 46},
    {"TemporaryFilesSearchAction", 47},
    {"DuplicateFilesSearchAction", 48},
    {"FileSearchLongPathsAction", 49},
    {"FileSearchAllTypesAction", 50},
    {"SchedulerAction", 51},
    {"SoftwareAppletAction", 52},
    {"EmptyRecycleBinAction", 53},
    {"ShowOptionsAction", 55},
    {"ActionShowSize", 56},
    {"ActionShowAllocated", 57},
    {"ActionShowPercent", 58},
    {"ActionShowFileCount", 59},
    {"ViewTab", 60},
    {"GrpUnit", 61},
    {"UnitMixedAction", 62},
    {"UnitBytesAction", 63},
    {"UnitKBAction", 64},
    {"UnitMBAction", 65},
    {"UnitGBAction", 66},
    {"UnitTBAction", 67},
    {"GrpOperations", 68},
    {"GrpDirectoryTree", 69},
    {"ExpandAction", 70},
    {"ExpandLevel1Action", 71},
    {"ExpandLevel2Action", 72},
    {"ExpandLevel3Action", 73},
    {"ExpandLevel4Action", 74},
    {"ExpandLevel5Action", 75},
    {"ExpandLevel6Action", 76},
    {"ExpandFullAction", 77},
    {"ExpandFullCollapseAction", 78},
    {"ExpandOverAction", 79},
    {"HideSmallFoldersAction", 80},
    {"CmdExplorerOpen", 81},
    {"CompressAction", 82},
    {"DecompressAction", 83},
    {"GrpSizeMode", 84},
    {"CmdDecimals", 85},
    {"GrpSort", 86},
    {"SortByNameAction", 87},
    {"SortBySizeAction", 88},
    {"GrpShowOrHide", 89},
    {"ShowDrivesPanelAction", 90},
    {"OverviewToolbarVisibility", 91},
    {"WindowsSytemRestoreAction", 92},
    {"CreateSnapshotAction", 93},
    {"ConnectNetworkDriveAction", 94},
    {"KorvalinAsAdminAction", 95},
    {"ScanTab", 96},
    {"GrpSelection", 97},
    {"ToolsTab", 98},
    {"GrpCompare", 99},
    {"ImportOptionsAction", 100},
    {"ExportOptionsAction", 101},
    {"ResetOptionsAction", 102},
    {"GrpOptions", 103},
    {"GrpKorvalin", 104},
    {"CmdOptionsMore", 105},
    {"CmdScanRefreshMore", 106},
    {"CmdSizeModeMore", 107},
    {"EditScheduledTasksAction", 108},
    {"GrpVizoZorerEvorizizuz", 109},
    {"GrpSystemTools", 110},
    {"Decimals0Action", 111},
    {"Decimals1Action", 112},
    {"Decimals2Action", 113},
    {"DecimalsAction", 114},
    {"ShowStatusBarAction", 115},
    {"GroupAllScansAction", 116},
    {"PageSetupAction", 117},
    {"PrintSetupAction", 118},
    {"PrintReportForAllAction", 119},
    {"CmdRightPanePrint", 120},
    {"PrintPreviewAction", 121},
    {"HeaderPrintSetup", 122},
    {"SetTitleAction", 123},
    {"HeaderCompare", 124},
    {"ExpandSetSizeAction", 125},
    {"HelpTab", 126},
    {"GrpHelp", 129},
    {"HelpContentsAction", 130},
    {"HelpFAQAction", 131},
    {"GrpVersion", 132},
    {"WhatsNewAction", 133},
    {"AboutAction", 134},
    {"CheckForUpdateAction", 135},
    {"OpenPdfHelpAction", 138},
    {"RecentlyScannedAction", 141},
    {"ConTabGroupDriveList", 142},
    {"DriveListConTab", 143},
    {"OpenDriveInExplorerAction", 144},
    {"ShowDrivePropertiesAction", 145},
    {"RemoveFromDriveListAction", 146},
    {"AddUncPathAction", 147},
    {"AddAllSharesServerAction", 148},
    {"DriveListSaveAction", 149},
    {"ListViewCopyAction", 150},
    {"ImportPathsFromClipboard", 151},
    {"GrpSelectedDrive", 152},
    {"GrpAdd", 153},
    {"GrpImportExport", 154},
    {"PrintDriveListAction", 155},
    {"ExportDriveListToTxtAction", 156},
    {"ExportDriveListToCsvAction", 157},
    {"ExportDriveListToExcelAction", 158},
    {"ConTabGroupChart", 159},
    {"ChartConTab", 160},
    {"GrpChartType", 161},
    {"ShowPieChartAction", 162},
    {"ShowBarChartAction", 163},
    {"ShowTreeMapAction", 164},
    {"ShowUsersPieChartAction", 165},
    {"ShowExtensionsPieChartAction", 166},
    {"PieShowFoldersAction", 167},
    {"GrpExport", 168},
    {"SendChartByMailAction", 169},
    {"SaveChartAction", 170},
    {"CopyChartAction", 171},
    {"CmdChartClipboardMore", 172},
    {"GrpColor", 173},
    {"PickColorAction", 174},
    {"GrpStyle", 175},
    {"Chart3DAction", 176},
    {"ChartInterpolationAction", 177},
    {"ChartHistoryShowTotalDiskSpaceAction", 178},
    {"ShowSecondSeriesAction", 179},
    {"ShowAverageSeriesAction", 180},
    {"ChartGradientAction", 181},
    {"AgeOfFilesGradientAction", 182},
    {"ChartGridAction", 183},
    {"ChartVerticalGridAction", 184},
    {"ChartHorizontalGridAction", 185},
    {"GrpZoom", 186},
    {"ZoomInAction", 187},
    {"ZoomOutAction", 188},
    {"Zoom100PercentAction", 189},
    {"ConTabGroupDetails", 190},
    {"DetailsConTab", 191},
    {"GrpFileSystem", 192},
    {"DetailsBackgroundPropertiesAction", 193},
    {"DetailsListDeleteSelectedAction", 194},
    {"GrpDetailsExport", 195},
    {"DetailsListEmailAction", 196},
    {"GrpDetailsTools", 197},
    {"DetailsCompressAction", 198},
    {"DetailsDecompressAction", 199},
    {"DetailsListCommandPromptAction", 200},
    {"DetailsListCopyPathAction", 201},
    {"ConTabGroupExtensions", 202},
    {"ExtensionsConTab", 203},
    {"GrpExtensionsExport", 204},
    {"SaveListDefaultAction", 205},
    {"ExtensionsStatisticsEmailAction", 206},
    {"CmdListToClipboard", 207},
    {"LimitExtensionAction", 208},
    {"ShowAllExtensionsAction", 209},
    {"GrpFilterAndSearch", 210},
    {"ShowFilesOfCriteriaAction", 211},
    {"GrpExtensionsView", 212},
    {"ChartForExtensionsAction", 213},
    {"GroupFileTypesAction", 214},
    {"ChartCustomAction", 215},
    {"ConTabGroupUsers", 216},
    {"UsersConTab", 217},
    {"LimitUserAction", 218},
    {"ShowAllUsersAction", 219},
    {"ShowFilesOfUserAction", 220},
    {"GrpUsersShowOrHide", 221},
    {"ChartForUsersAction", 222},
    {"ConTabGroupAgeOfFiles", 223},
    {"AgeOfFilesConTab", 224},
    {"AgeofFilesEmailAction", 225},
    {"ChartCopyPlainTextAction", 226},
    {"GrpAofOptions", 227},
    {"CustomizeFileAgeIntervalsAction", 228},
    {"ConTabGroupTop100", 229},
    {"Top100ConTab", 230},
    {"GrpTop100Tools", 231},
    {"Top100DeleteAction", 232},
    {"TopFilesOpenContainingFolderAction", 233},
    {"TopFilesListCopyPathAction", 234},
    {"ConTabGroupHistory", 235},
    {"HistoryConTab", 236},
    {"ChartShowZeroAction", 237},
    {"ShowMarksAction", 238},
    {"HistoryShowPointsAction", 239},
    {"GrpHistoryData", 240},
    {"ImportHistoryDataAction", 241},
    {"ExportHistoryDataAction", 242},
    {"HistoryFileLocationAction", 243},
    {"HistoryPurgeOldDataAction", 244},
    {"CmdHistoryManageData", 245},
    {"Top100PropertiesAction", 246},
    {"Top100EmailAction", 247},
    {"UserStatisticsEmailAction", 248},
    {"DummyAppMenu", 249},
    {"DummySplitButton", 250},
    {"HeaderOptions", 251},
    {"QuickAccessToolBar", 252},
    {"ShowSizeChangesAction", 253},
    {"TreemapLevelOfDetailRibbonPopupAction", 254},
    {"CmdRefreshMore", 255},
    {"CmdFileSearchMore", 256},
    {"CmdUnitAutoMore", 257},
    {"CmdScheduleTaskMore", 258},
    {"CmdPieChartMore", 259},
    {"GrpSelect", 260},
    {"SelectAllAction", 261},
    {"SelectNoneAction", 262},
    {"InvertSelectionAction", 263},
    {"PrintCustomizeAction", 264},
    {"DetailsOpenContainingFolderAction", 265},
    {"SaveListTextAction", 266},
    {"SaveListCsvAction", 267},
    {"SaveListHtmlAction", 268},
    {"SaveListExcelAction", 269},
    {"SaveListPdfAction", 270},
    {"HistoryStatisticsEmailAction", 272},
    {"PortableAction", 273},
    {"ShowHelpForContextAction", 274},
    {"TreemapAdditionalElementsDropdownAction", 275},
    {"CmdMenuElements", 276},
    {"CmdMenuDefault", 277},
    {"TreemapShowSingleFilesAction", 279},
    {"TreemapShowExtensionsAction", 280},
    {"TreemapShowExtensionGroupsAction", 281},
    {"TreemapRestoreSettingsAction", 282},
    {"HideSmallFoldersSizeSpinnerAction", cmdHideSmallFoldersSizeSpinner},
    {"HideSmallFoldersSizeComboBoxAction", cmdHideSmallFoldersSizeComboBox},
    {"ExpandLargelFoldersAction", 285},
    {"HideEmptyFoldersAction", 286},
    {"HideSmallFoldersRibbonAction", 287},
    {"TogglePreviewPaneAction", 288},
    {"GrpDetailsView", 289},
    {"MoveDialogAction", 290},
    {"AddUserToDetailsAction", 291},
    {"AddExtensionToDetailsAction", 292},
    {"GrpRightPaneAction", 293},
    {"SelectRightPaneAction", 294},
    {"ShowDetailsAction", 295},
    {"ShowExtensionsListAction", 296},
    {"ShowUsersListAction", 297},
    {"ShowAgeOfFilesAction", 298},
    {"ShowTopFilesAction", 299},
    {"ShowHistoryAction", 300},
    {"RenameSelectedItemsAction", 301},
    {"ScanSelectedDriveAction", 302},
    {"AddAgeOfFilesToDetailsRibbonCollectionAction", 303},
    {"FileSearchRecentlyCreatedAction", 304},
    {"ExcludeTempAction", 305},
    {"ExcludePermanentlyAction", 306},
    {"CustomizeExcludeFiltersAction", 307},
    {"GrpExclude", 308},
    {"UpdateBranchAction", 310},
    {"HistoryChartIgnoreExcludePatternAction", 311},
    {"DetailsShowCheckboxes", 312},
    {"SetExportTitleAction", 313},
    {"GiveFeedbackAction", 314},
    {"GrpOpen", 315},
    {"GrpDriveListView", 316},
    {"DriveListShowShellObjectNames", 317},
    {"SearchForFilesOfAgeRibbonCollectionAction", 318},
    {"PauseResumeScanAction", 319},
    {"CmdStopMore", 320},
    {"ChartShowCostsAction", 321},
    {"StopOrResumeAction", 322},
    {"ShowWizardAction", 323},
    {"ConTabGroupDetailsSimple", 324},
    {"ConTabDetailsSimple", 325},
    {"ConTabGroupHistorySimple", 326},
    {"ConTabHistorySimple", 327},
    {"ConTabGroupAgeOfFilesSimple", 328},
    {"ConTabAgeOfFilesSimple", 329},
    {"ConTabGroupExtensionsSimple", 330},
    {"ConTabExtensionsSimple", 331},
    {"ChangeOwnerAction", 332},
    {"ShowColumnSelectionDialogAction", 333},
    {"ImportScanPathsFromFile", 334},
}};
// clang-format on

} // namespace

// Returns the element table registered under the main ribbon's resource name and fills it from
// cMainCommands if the lookup finds none. Callers get a reference to the table itself, not to a
// copy.
TRibbonMarkupElementList& RegisterMainRibbonTable()
{
  // The same name serves for the lookup and for the creation, which is what lets a later call find
  // the table that an earlier one made.
  const QString lName = QString::fromLatin1(cMainRibbonResourceName);
  // The lookup has to come before Create: if a table is already there, it is returned as it stands
  // and the commands are not added a second time. It also means that an existing table is not
  // compared with cMainCommands or topped up from it.
  if (TRibbonMarkupElementList* lTable = TRibbonMarkupElementList::LookupListByResourceName(lName))
    return *lTable;
  TRibbonMarkupElementList& lTable = TRibbonMarkupElementList::Create(lName);
  // Rows are added in array order, so the table receives them by ascending number. Each row
  // supplies just a name and a number; the four remaining arguments are the same -1 for every
  // command. The array's length is fixed by cMainRibbonCommandCount: a surplus row does not
  // compile, while a missing one would leave a last element with a null name and the number 0, so
  // the count and the rows must change together.
  for (const TMainCommand& lCommand : cMainCommands)
    lTable.Add(QString::fromLatin1(lCommand.Name), lCommand.ID, -1, -1, -1, -1);
  return lTable;
}

namespace {

using namespace MainRibbonMode;

// The markup written with the commands' names; a name the table lacks is a fault of this
// file and stops the build of the markup.
class TMarkupWriter
{
public:
  // Takes a snapshot of the table's names and numbers. The reference to the table is not kept, so
  // elements added after construction are unknown to this writer, and the writer does not depend
  // on the table once the constructor has returned.
  explicit TMarkupWriter(const TRibbonMarkupElementList& pTable)
  {
    // Hashing the names once spares a walk over some three hundred elements for each name in the
    // markup. QHash::insert replaces the value of a key it already holds, so if a name occurred
    // twice in the table, the later number would win without any notice.
    for (const TRibbonMarkupElement& lElement : pTable.Elements())
      fIDs.insert(lElement.Name, lElement.ID);
  }

  // Resolves a name to its number; the other methods of this class go through it, and so does the
  // caption loop at the end of WriteMainMarkup. The check runs one way: a name that the markup
  // uses but the table lacks throws, while a table entry that no tab mentions is not reported.
  int32_t ID(const char* pName) const
  {
    // constFind tells a missing name apart from a stored one. QHash::value would return 0 for an
    // unknown name, and that 0 would slip into the markup as if it were a command, or pass for a
    // tab without a context group.
    const auto lAt = fIDs.constFind(QLatin1String(pName));
    if (lAt == fIDs.cend())
      throw EInvalidOperation(
          QStringLiteral("The command \"%1\" is not in the main command table.").arg(QLatin1String(pName)));
    // The number is returned by value, so the result stays good after the writer is gone. This
    // matters because the writer is a temporary, whereas the markup lives on.
    return *lAt;
  }

  // Builds a group from names, keeping the commands in the order given. For example, GrpSort with
  // SortByNameAction and SortBySizeAction becomes ID 86 with the commands 87 and 88 and the modes
  // 0. The heading may be any name in the table, not just one that starts with Grp: the View tab
  // uses CmdDecimals, and the application menu uses its own DummyAppMenu. Several groups may carry
  // the same ID, and nothing here merges them.
  TRibbonMarkupGroup Group(const char* pGroup, std::initializer_list<const char*> pCommands, uint32_t pModes = 0) const
  {
    TRibbonMarkupGroup lGroup;
    lGroup.ID = ID(pGroup);
    // The modes apply to the group as a whole and not to single commands. Commands of one heading
    // that need different modes therefore have to be written as separate groups with the same ID,
    // as GrpTools and GrpVersion are. A group that names no mode gets 0.
    lGroup.ApplicationModes = pModes;
    // An unknown command throws here, and the half-filled local group is discarded, so a caller
    // does not see a group that lacks some of its commands.
    for (const char* lCommand : pCommands)
      lGroup.Commands.append(ID(lCommand));
    return lGroup;
  }

  // A group whose commands lead the tab's tool bar and stay out of its menu.
  TRibbonMarkupGroup LeadingGroup(const char* pGroup, std::initializer_list<const char*> pCommands) const
  {
    // Group does the resolving, so the same name check applies. The modes are left at their
    // default of 0, because this method has no parameter for them; a leading group tied to a mode
    // would need one.
    TRibbonMarkupGroup lGroup = Group(pGroup, pCommands);
    lGroup.LeadsToolBar = true;
    return lGroup;
  }

  // Builds a tab from groups that are already resolved and keeps their order. The context group is
  // optional: UsersConTab with ConTabGroupUsers gives ID 217 and ContextGroupID 216, while HomeTab
  // without one gives ID 30 and ContextGroupID 0. The caption is not set here; WriteMainMarkup
  // fills it in afterwards.
  TRibbonMarkupTab Tab(const char* pTab, std::initializer_list<TRibbonMarkupGroup> pGroups,
                       const char* pContextGroup = nullptr) const
  {
    TRibbonMarkupTab lTab;
    lTab.ID = ID(pTab);
    lTab.Groups = QList<TRibbonMarkupGroup>(pGroups);
    // 0 marks a tab without a context group. It cannot be mistaken for a real one as long as the
    // command numbers stay above 0; the lowest in the list is 2. The null test is needed as well,
    // since ID builds its key from the pointer it is given.
    lTab.ContextGroupID = pContextGroup ? ID(pContextGroup) : 0;
    return lTab;
  }

private:
  // Command numbers by name, filled in the constructor and only read afterwards, which is why the
  // building methods can all be const.
  QHash<QString, int32_t> fIDs;
};

// Writes the whole ribbon in a fixed order: the application menu, the five standing tabs, the
// twelve contextual tabs, and last the captions. Every name passes through the writer, so one
// misspelled name anywhere makes the function throw and no markup is returned. The same command
// may appear in several tabs, as SaveListDefaultAction does in the details, extensions, users and
// top files tabs; it has the same number in each of them.
TRibbonMarkup WriteMainMarkup(const TMarkupWriter& w)
{
  TRibbonMarkup lMarkup;
  // The application menu: scan files, exports, printing, the end.
  TRibbonMarkupTab lApplicationMenu =
      w.Tab("DummyAppMenu",
            {w.Group("DummyAppMenu", {"LoadXMLAction"}),
             w.Group("HeaderExportToFile", {"SaveXMLAction", "CreateSnapshotAction"}, Exports),
             w.Group("HeaderExport",
                     {"ExportSaveAsAction", "CmdExportMore", "ExportSaveAsTextAction", "ExportSaveAsCsvAction",
                      "ExportExcelAction", "ExportSaveAsHtmlAction", "ExportSavePdfAction", "ExportEmailAction",
                      "SetExportTitleAction", "CustomizeExportAction"},
                     Exports),
             w.Group("HeaderClipboard", {"ExportClipboardAction", "CopyListOfFilesAction", "CopyPathAction"},
                     ClipboardExports),
             w.Group("HeaderPrint",
                     {"PrintAction", "CmdRightPanePrint", "PrintPreviewAction", "PrintReportForAllAction",
                      "PrintCustomizeAction"},
                     Exports),
             w.Group("HeaderPrintSetup", {"PageSetupAction", "PrintSetupAction"}, Exports),
             w.Group("DummyAppMenu", {"ExitAction"})});
  // This caption is set by hand because DummyAppMenu has no row in cTabCaptions. The loop at the
  // end finds no match for its number 249 and leaves the text alone.
  lApplicationMenu.Caption = QStringLiteral("&File");
  lMarkup.append(lApplicationMenu);

  // GrpTools is written twice because its two parts depend on different modes.
  // SearchAndAdminButton is in both masks, so it covers the searches and the administrator
  // command; SearchWithoutAdminButton is in the first mask only and AdminButtonWithoutSearch in
  // the second only. A new search command belongs in the first group, or it would follow the modes
  // of the administrator command. GrpScan is split for another reason: the LeadsToolBar flag also
  // applies to a whole group.
  lMarkup.append(
      w.Tab("HomeTab",
            {w.Group("GrpScan", {"SelectDirectoryAction", "StartScanningAction", "RecentlyScannedAction",
                                 "ScanSelectedDriveAction", "ImportScanPathsFromFile", "StopScanAction", "CmdStopMore",
                                 "PauseResumeScanAction"}),
             // The one button that stops a running scan or resumes a paused one: first on
             // the tool bar while there is a scan to stop (the menu has Stop and Pause).
             w.LeadingGroup("GrpScan", {"StopOrResumeAction"}),
             w.Group("GrpScanResults",
                     {"UpdateAction", "CmdRefreshMore", "UpdateAllAction", "UpdateBranchAction", "CmdScanRefreshMore",
                      "AutomaticUpdatesAction", "RemoveFromKorvalinAction", "GroupAllScansAction", "SetTitleAction"}),
             w.Group("GrpRightPaneAction",
                     {"SelectRightPaneAction", "ShowDetailsAction", "ShowExtensionsListAction", "ShowUsersListAction",
                      "ShowAgeOfFilesAction", "ShowTopFilesAction", "ShowHistoryAction"}),
             w.Group("GrpCompare",
                     {"CmdCompareWith", "CompareIndexFileAction", "CmdCompareWithXmlMore", "CompareSnapshotAction",
                      "CmdCompareWithSnapshotMore", "CompareWithPathAction", "CmdCompare", "ShowSizeChangesAction"},
                     CompareActions),
             w.Group("GrpTools",
                     {"FileSearchAction", "CmdFileSearchMore", "CustomSearchAction", "FileSearchBiggestAction",
                      "OldesFilesSearchAction", "TemporaryFilesSearchAction", "DuplicateFilesSearchAction",
                      "FileSearchLongPathsAction", "FileSearchRecentlyCreatedAction", "FileSearchAllTypesAction"},
                     SearchAndAdminButton | SearchWithoutAdminButton),
             w.Group("GrpTools", {"KorvalinAsAdminAction"}, SearchAndAdminButton | AdminButtonWithoutSearch)}));

  // None of this tab's groups names a mode, so they all carry 0. GrpDirectoryTree appears twice
  // under the same number 69, once for searching and expanding the tree and once for hiding small
  // or empty folders; the two stay separate entries in the tab's group list.
  lMarkup.append(w.Tab(
      "ViewTab", {w.Group("GrpSizeMode", {"ActionShowSize", "ActionShowAllocated", "ActionShowPercent",
                                          "ActionShowFileCount", "CmdSizeModeMore"}),
                  w.Group("GrpUnit", {"UnitMixedAction", "CmdUnitAutoMore", "UnitBytesAction", "UnitKBAction",
                                      "UnitMBAction", "UnitGBAction", "UnitTBAction"}),
                  w.Group("CmdDecimals", {"Decimals0Action", "Decimals1Action", "Decimals2Action", "DecimalsAction"}),
                  w.Group("GrpSort", {"SortByNameAction", "SortBySizeAction"}),
                  w.Group("GrpDirectoryTree",
                          {"DirectoryTreeSearchAction", "ExpandAction", "ExpandLevel1Action", "ExpandLevel2Action",
                           "ExpandLevel3Action", "ExpandLevel4Action", "ExpandLevel5Action", "ExpandLevel6Action",
                           "ExpandFullAction", "ExpandFullCollapseAction", "ExpandOverAction", "ExpandSetSizeAction",
                           "ExpandLargelFoldersAction"}),
                  w.Group("GrpDirectoryTree", {"HideSmallFoldersAction", "HideSmallFoldersRibbonAction",
                                               "HideSmallFoldersSizeSpinnerAction",
                                               "HideSmallFoldersSizeComboBoxAction", "HideEmptyFoldersAction"}),
                  w.Group("GrpShowOrHide", {"ShowDrivesPanelAction", "OverviewToolbarVisibility", "ShowStatusBarAction",
                                            "TogglePreviewPaneAction"})}));

  // These groups carry no modes and the tab has no context group, so nothing in the markup ties
  // the file operations, the exclusions or the column selection to a program state.
  lMarkup.append(
      w.Tab("ScanTab",
            {w.Group("GrpSelect", {"SelectAllAction", "SelectNoneAction", "InvertSelectionAction"}),
             w.Group("GrpOperations", {"CmdExplorerOpen", "MoveDialogAction", "RenameSelectedItemsAction",
                                       "ChangeOwnerAction", "CompressAction", "DecompressAction"}),
             w.Group("GrpExclude", {"ExcludeTempAction", "ExcludePermanentlyAction", "CustomizeExcludeFiltersAction"}),
             w.Group("GrpSelection", {"ShowColumnSelectionDialogAction"})}));

  // The scheduler commands and the system tools each have a mode of their own, so either group can
  // be switched without touching the other. The option commands and the wizard carry no mode. A
  // command added to one of the two middle groups comes under that group's mode as well.
  lMarkup.append(
      w.Tab("ToolsTab", {w.Group("GrpOptions", {"ShowOptionsAction", "CmdOptionsMore", "ImportOptionsAction",
                                                "ExportOptionsAction", "ResetOptionsAction", "PortableAction"}),
                         w.Group("GrpVizoZorerEvorizizuz",
                                 {"SchedulerAction", "CmdScheduleTaskMore", "EditScheduledTasksAction"}, TaskScheduler),
                         w.Group("GrpSystemTools",
                                 {"ConnectNetworkDriveAction", "WindowsSytemRestoreAction", "SoftwareAppletAction",
                                  "EmptyRecycleBinAction"},
                                 SystemTools),
                         w.Group("GrpKorvalin", {"ShowWizardAction"})}));

  // CheckForUpdateAction has a second GrpVersion group to itself because it alone depends on the
  // CheckForUpdate mode. Moved into the first group, it would lose that condition; with the mode
  // put on the first group, the About command and its neighbours would depend on it too.
  lMarkup.append(w.Tab("HelpTab", {w.Group("GrpHelp", {"HelpContentsAction", "ShowHelpForContextAction",
                                                       "HelpFAQAction", "OpenPdfHelpAction"}),
                                   w.Group("GrpVersion", {"WhatsNewAction", "GiveFeedbackAction", "AboutAction"}),
                                   w.Group("GrpVersion", {"CheckForUpdateAction"}, CheckForUpdate)}));

  // The contextual tabs, shown while the view they belong to is in use.
  lMarkup.append(w.Tab("DriveListConTab",
                       {w.Group("GrpSelectedDrive", {"OpenDriveInExplorerAction", "ShowDrivePropertiesAction",
                                                     "RemoveFromDriveListAction"}),
                        w.Group("GrpAdd", {"AddUncPathAction", "AddAllSharesServerAction", "ImportPathsFromClipboard"}),
                        w.Group("GrpImportExport", {"DriveListSaveAction", "ListViewCopyAction", "PrintDriveListAction",
                                                    "ExportDriveListToTxtAction", "ExportDriveListToCsvAction",
                                                    "ExportDriveListToExcelAction"}),
                        w.Group("GrpDriveListView", {"DriveListShowShellObjectNames"})},
                       "ConTabGroupDriveList"));
  // GrpChartType occurs twice with the number 161: the first entry holds the choice of chart, the
  // second the settings of the tree map. The drive list, chart, users and top files tabs have no
  // simple counterpart, unlike the details, extensions, age of files and history tabs.
  lMarkup.append(w.Tab(
      "ChartConTab",
      {w.Group("GrpChartType", {"ShowPieChartAction", "CmdPieChartMore", "ShowBarChartAction", "ShowTreeMapAction",
                                "ShowUsersPieChartAction", "ShowExtensionsPieChartAction", "PieShowFoldersAction"}),
       w.Group("GrpChartType",
               {"TreemapLevelOfDetailRibbonPopupAction", "TreemapAdditionalElementsDropdownAction", "CmdMenuElements",
                "CmdMenuDefault", "TreemapShowSingleFilesAction", "TreemapShowExtensionsAction",
                "TreemapShowExtensionGroupsAction", "TreemapRestoreSettingsAction"}),
       w.Group("GrpExport", {"SendChartByMailAction", "SaveChartAction", "CopyChartAction", "CmdChartClipboardMore"}),
       w.Group("GrpColor", {"PickColorAction"}),
       w.Group("GrpStyle", {"Chart3DAction", "ChartInterpolationAction", "ChartGradientAction", "ChartGridAction",
                            "ChartVerticalGridAction", "ChartHorizontalGridAction", "ChartShowCostsAction"}),
       w.Group("GrpZoom", {"ZoomInAction", "ZoomOutAction", "Zoom100PercentAction"})},
      "ConTabGroupChart"));
  // The full details tab. Its shorter form follows as a tab of its own, and the two are not
  // derived from each other, so a command meant for both has to be entered in both.
  lMarkup.append(w.Tab(
      "DetailsConTab",
      {w.Group("GrpFileSystem", {"DetailsOpenContainingFolderAction", "DetailsBackgroundPropertiesAction",
                                 "DetailsListDeleteSelectedAction", "DetailsListCopyPathAction"}),
       w.Group("GrpDetailsExport",
               {"DetailsListEmailAction", "SaveListDefaultAction", "SaveListTextAction", "SaveListCsvAction",
                "SaveListHtmlAction", "SaveListExcelAction", "SaveListPdfAction"}),
       w.Group("GrpDetailsTools",
               {"DetailsCompressAction", "DetailsDecompressAction", "DetailsListCommandPromptAction"}),
       w.Group("GrpDetailsView", {"DetailsShowCheckboxes", "AddUserToDetailsAction", "AddExtensionToDetailsAction",
                                  "AddAgeOfFilesToDetailsRibbonCollectionAction"})},
      "ConTabGroupDetails"));
  // The simple form keeps the file commands except for the background properties, and of the view
  // group just the check boxes; the export and tools groups are left out. It has its own context
  // group, 324 instead of 190, so the two forms can be told apart by ContextGroupID.
  lMarkup.append(w.Tab("ConTabDetailsSimple",
                       {w.Group("GrpFileSystem", {"DetailsOpenContainingFolderAction",
                                                  "DetailsListDeleteSelectedAction", "DetailsListCopyPathAction"}),
                        w.Group("GrpDetailsView", {"DetailsShowCheckboxes"})},
                       "ConTabGroupDetailsSimple"));
  lMarkup.append(w.Tab(
      "ExtensionsConTab",
      {w.Group("GrpExtensionsExport",
               {"SaveListDefaultAction", "ExtensionsStatisticsEmailAction", "CmdListToClipboard"}),
       w.Group("GrpFilterAndSearch", {"LimitExtensionAction", "ShowAllExtensionsAction", "ShowFilesOfCriteriaAction"}),
       w.Group("GrpExtensionsView", {"ChartForExtensionsAction", "GroupFileTypesAction", "ChartCustomAction"})},
      "ConTabGroupExtensions"));
  // Drops the export group and the commands that limit the list or show all extensions, while the
  // file search, the chart and the grouping of file types remain. The groups reuse the headings of
  // the full tab, so both forms share the numbers 210 and 212.
  lMarkup.append(w.Tab("ConTabExtensionsSimple",
                       {w.Group("GrpFilterAndSearch", {"ShowFilesOfCriteriaAction"}),
                        w.Group("GrpExtensionsView", {"ChartForExtensionsAction", "GroupFileTypesAction"})},
                       "ConTabGroupExtensionsSimple"));
  // The heading GrpFilterAndSearch is shared with the extensions tabs and GrpExport with several
  // others. A group's ID therefore does not identify its place in the ribbon by itself; the tab is
  // needed too.
  lMarkup.append(
      w.Tab("UsersConTab",
            {w.Group("GrpFilterAndSearch", {"LimitUserAction", "ShowAllUsersAction", "ShowFilesOfUserAction"}),
             w.Group("GrpUsersShowOrHide", {"ChartForUsersAction"}),
             w.Group("GrpExport", {"SaveListDefaultAction", "UserStatisticsEmailAction"})},
            "ConTabGroupUsers"));
  lMarkup.append(w.Tab("AgeOfFilesConTab",
                       {w.Group("GrpExport", {"AgeofFilesEmailAction", "ChartCopyPlainTextAction"}),
                        w.Group("GrpAofOptions", {"SearchForFilesOfAgeRibbonCollectionAction",
                                                  "CustomizeFileAgeIntervalsAction", "AgeOfFilesGradientAction"})},
                       "ConTabGroupAgeOfFiles"));
  // Of the full tab's commands just the search by age and the setting of the intervals remain; the
  // gradient and the export group are absent.
  lMarkup.append(w.Tab(
      "ConTabAgeOfFilesSimple",
      {w.Group("GrpAofOptions", {"SearchForFilesOfAgeRibbonCollectionAction", "CustomizeFileAgeIntervalsAction"})},
      "ConTabGroupAgeOfFilesSimple"));
  lMarkup.append(w.Tab("Top100ConTab",
                       {w.Group("GrpTop100Tools", {"TopFilesOpenContainingFolderAction", "Top100DeleteAction",
                                                   "TopFilesListCopyPathAction", "Top100PropertiesAction"}),
                        w.Group("GrpExport", {"SaveListDefaultAction", "Top100EmailAction"})},
                       "ConTabGroupTop100"));
  lMarkup.append(w.Tab(
      "HistoryConTab",
      {w.Group("GrpStyle", {"ChartShowZeroAction", "ShowMarksAction", "HistoryShowPointsAction",
                            "ChartHistoryShowTotalDiskSpaceAction", "ShowSecondSeriesAction", "ShowAverageSeriesAction",
                            "HistoryChartIgnoreExcludePatternAction"}),
       w.Group("GrpHistoryData", {"ImportHistoryDataAction", "ExportHistoryDataAction", "HistoryFileLocationAction",
                                  "HistoryPurgeOldDataAction", "CmdHistoryManageData"}),
       w.Group("GrpExport", {"HistoryStatisticsEmailAction"})},
      "ConTabGroupHistory"));
  // Keeps three of the seven style commands and the e-mail export. The whole GrpHistoryData group,
  // with import, export and purging of the data, is found in the full tab only.
  lMarkup.append(w.Tab(
      "ConTabHistorySimple",
      {w.Group("GrpStyle", {"ShowMarksAction", "HistoryShowPointsAction", "ChartHistoryShowTotalDiskSpaceAction"}),
       w.Group("GrpExport", {"HistoryStatisticsEmailAction"})},
      "ConTabGroupHistorySimple"));
  // The titles of the tabs, for a window without a plain action of the tab's name. Each
  // menu of the bar has a key of its own: Alt+H is Help, as in every desktop program, and a
  // simple tab shares its full one's title.
  static const struct
  {
    // The command name of the tab, resolved through the writer like any other, so a row with an
    // unknown name also stops the build. A row whose name is in the table but belongs to no tab in
    // the markup has no effect.
    const char* Tab;
    // The letter after the ampersand is the menu key. F is already taken by the application menu,
    // and the rows below use O, V, S, T, H, D, C, E, X, U, A, P and I, so a new tab needs a letter
    // outside these. The repeated keys occur just between a simple tab and its full one.
    const char* Caption;
  } cTabCaptions[] = {{"HomeTab", "H&ome"},
                      {"ViewTab", "&View"},
                      {"ScanTab", "&Scan"},
                      {"ToolsTab", "&Tools"},
                      {"HelpTab", "&Help"},
                      {"DriveListConTab", "&Drive List"},
                      {"ChartConTab", "&Chart"},
                      {"DetailsConTab", "D&etails"},
                      {"ConTabDetailsSimple", "D&etails"},
                      {"ExtensionsConTab", "E&xtensions"},
                      {"ConTabExtensionsSimple", "E&xtensions"},
                      {"UsersConTab", "&Users"},
                      {"AgeOfFilesConTab", "&Age of Files"},
                      {"ConTabAgeOfFilesSimple", "&Age of Files"},
                      {"Top100ConTab", "To&p Files"},
                      {"HistoryConTab", "H&istory"},
                      {"ConTabHistorySimple", "H&istory"}};
  // Runs after all tabs have been appended, so that it reaches every one of them, and changes them
  // in place through the reference. Each tab is compared by number with all the rows: HelpTab has
  // the number 126 and gets "&Help", while DetailsConTab with 191 and ConTabDetailsSimple with 325
  // both get "D&etails" from rows of their own. A tab without a row keeps the caption it had. The
  // names are resolved again for each tab, which costs little as the markup is built once.
  for (TRibbonMarkupTab& lTab : lMarkup)
    for (const auto& lCaption : cTabCaptions)
      if (lTab.ID == w.ID(lCaption.Tab))
        lTab.Caption = ResStr(lCaption.Caption);
  return lMarkup;
}

} // namespace

// Gives access to the finished markup. The first call builds it, and as a side effect makes sure
// that the command table is registered; later calls return the same object. The reference stays
// valid until the static is destroyed at program exit.
const TRibbonMarkup& MainRibbonMarkup()
{
  // C++ runs the initialiser of a local static once, even if several threads arrive together. If a
  // name is missing, the exception goes to the caller, the static stays uninitialised and the next
  // call tries again. The temporary writer lives until the end of this statement, long enough for
  // WriteMainMarkup, which takes it by reference and puts numbers, not references to the writer,
  // into the result.
  static const TRibbonMarkup lMarkup = WriteMainMarkup(TMarkupWriter(RegisterMainRibbonTable()));
  return lMarkup;
}

/*
 * Builds the command table and the tab layout of the search window's ribbon. A constant list of
 * name and number pairs is copied into a table registered under a resource name, and the layout is
 * then written with a TRibbonMarkupWriter over that table, so commands are placed by name. The
 * table has to be filled before the writer is used; SearchRibbonMarkup keeps that order by
 * registering the table itself while it makes the writer. The layout is built once and shared by
 * later callers, whereas the table is looked up again on each registration call. The table holds
 * many more commands than the layout places: SelectAllAction, for instance, is registered but
 * stands in no tab here.
 */
#include "gui/search/Search.Ribbon.Markup.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Ribbon.MarkupWriter.h"

#include <array>

namespace {

// One row of the constant table below. The number is written out instead of being taken from the
// position, because the sequence has gaps: HelpTab is 82 at index 80, but the next row, GrpHelp,
// is 85 at index 81. The array's size is fixed by cSearchRibbonCommandCount, so a row and that
// constant change together. One row too many does not compile, but one too few compiles and leaves
// a last row with a null name and number 0, which would be registered like the others.
struct TSearchCommand
{
  // Points to a string literal, so nothing has to be freed. It is converted with fromLatin1, which
  // reads one byte as one character, so names stay within Latin-1. The layout refers to commands
  // by this exact spelling, so a renamed row has to be renamed there and in the caption table too.
  const char* Name;
  int32_t ID;
};

// The commands of the search window's markup in ascending order of their numbers.
// clang-format off
constexpr std::array<TSearchCommand, cSearchRibbonCommandCount> cSearchCommands = {{
    {"ExitAction", 2},
    {"HomeTab", 3},
    {"GrpSearch", 4},
    {"StartSearchAction", 5},
    {"StopSearchAction", 6},
    {"GrpSelection", 7},
    {"ShellCutAction", 8},
    {"ShellCopyAction", 9},
    {"SelectAllAction", 10},
    {"InvertSelectionAction", 11},
    {"GrpListActions", 12},
    {"VirtualStringTreeCheckAllAction", 13},
    {"VirtualStringTreeUncheckAllAction", 14},
    {"CheckAllMatchingAction", 15},
    {"UncheckAllMatchingAction", 16},
    {"SaveResultsAction", 17},
    {"ExportSaveAsExcelAction", 18},
    {"ExportSaveAsTextAction", 19},
    {"ViewTab", 20},
    {"CmdMoveMore", 21},
    {"MoveCheckedAction", 22},
    {"DeleteCheckedFilesAction", 23},
    {"GrpFileOperations", 24},
    {"GrpExtras", 25},
    {"ScheduleCurrentSearchOptionsAction", 26},
    {"ArchiveCheckedFilesAction", 27},
    {"RunAsAdminAction", 28},
    {"GrpColumns", 29},
    {"CmdConfigureColumns", 30},
    {"GrpUnit", 31},
    {"UnitMixedAction", 32},
    {"UnitBytesAction", 33},
    {"UnitKBAction", 34},
    {"UnitMBAction", 35},
    {"UnitGBAction", 36},
    {"UnitTBAction", 37},
    {"CmdDecimals", 38},
    {"Decimals0Action", 39},
    {"Decimals1Action", 40},
    {"Decimals2Action", 41},
    {"DecimalsAction", 42},
    {"NameColumnAction", 43},
    {"FullPathColumnAction", 44},
    {"SizeColumnAction", 45},
    {"OpticalMediaSizeColumnAction", 46},
    {"CompressionColumnAction", 47},
    {"InheritedPermissionsColumnAction", 48},
    {"OwnPermissionsColumnAction", 49},
    {"LastSaveDateColumnAction", 50},
    {"FullUserNameColumnAction", 51},
    {"LinkTargetColumnAction", 52},
    {"ADSColumnAction", 53},
    {"DescriptionColumnAction", 54},
    {"PathColumnAction", 55},
    {"AllocatedSpaceColumnAction", 56},
    {"FileTypeColumnAction", 57},
    {"LastAccessColumnAction", 58},
    {"LastChangeColumnAction", 59},
    {"FileOwnerColumnAction", 60},
    {"AttributesColumnAction", 61},
    {"VersionColumnAction", 62},
    {"PermissionsColumnAction", 63},
    {"CreationDateColumnAction", 64},
    {"AuthorColumnAction", 65},
    {"HardlinksColumnAction", 66},
    {"ExtensionColumnAction", 67},
    {"PathLengthColumnAction", 68},
    {"DirLevelColumnAction", 69},
    {"DirLevelAbsoluteColumnAction", 70},
    {"MD5CheckSumColumnAction", 71},
    {"SHA256ChecksumColumnAction", 72},
    {"GrpDateTimeFormat", 73},
    {"SetDateTimeFormatToDateAction", 74},
    {"SetDateTimeFormatToDateTimeShortAction", 75},
    {"SetDateTimeFormatToDateTimeLongAction", 76},
    {"EditScheduledTasksAction", 77},
    {"HeaderChecksum", 78},
    {"HeaderCommon", 79},
    {"GrpCompressedFiles", 80},
    {"ShowLongToolTipsAction", 81},
    {"HelpTab", 82},
    {"GrpHelp", 85},
    {"HelpContentsAction", 86},
    {"HelpFAQAction", 87},
    {"GrpVersion", 88},
    {"WhatsNewAction", 89},
    {"AboutAction", 90},
    {"CheckForUpdateAction", 91},
    {"OpenPdfHelpAction", 93},
    {"BrowseAndAddPathAction", 95},
    {"ShowOptionsAction", 96},
    {"LoadSearchOptionsAction", 97},
    {"SaveSearchOptionsAction", 98},
    {"ResetSearchOptionsAction", 99},
    {"VirtualStringTreePrintAction", 100},
    {"HeaderPrint", 101},
    {"QuickPrintAction", 102},
    {"PageSetupAction", 103},
    {"PrintSetupAction", 104},
    {"HeaderPrintSetup", 105},
    {"HeaderExport", 106},
    {"CmdDateTimeFormat", 107},
    {"ImportPathsAction", 108},
    {"ExportPathsAction", 109},
    {"CmdPathList", 110},
    {"HeaderPathList", 111},
    {"ExportSaveAsHtmlAction", 112},
    {"ExportSaveAsCsvAction", 113},
    {"DummyAppMenu", 114},
    {"DummySplitButton", 115},
    {"GrpShowOrHide", 116},
    {"GrpFormatting", 117},
    {"HeaderExtended", 118},
    {"HeaderDateTime", 119},
    {"HeaderPermissions", 120},
    {"PassToExecutableAction", 121},
    {"ToolsTab", 122},
    {"GrpOptions", 123},
    {"ConTabGroupDuplicates", 124},
    {"ConTabDuplicateFiles", 125},
    {"DuplicatesCheckAllButNewestAction", 126},
    {"DuplicatesCheckAllButOldestAction", 127},
    {"DeduplicateAction", 128},
    {"GrpDuplicatesOperations", 130},
    {"GrpFilter", 131},
    {"RecentlyUsedFilePathsAction", 132},
    {"GlobalExcludeFilterAction", 133},
    {"TogglePreviewPaneAction", 134},
    {"CmdExportMore", 135},
    {"CmdSelectMore", 136},
    {"CmdScheduleMore", 137},
    {"EmptyRecycleBinAction", 138},
    {"CmdSearchSettings", 139},
    {"HeaderResetSearchSettings", 140},
    {"HeaderLoadSaveSearchSettings", 141},
    {"GrpExport", 142},
    {"ExportEmailAction", 143},
    {"HeaderEmail", 144},
    {"RemoveNonExistingAction", 145},
    {"HeaderResultList", 146},
    {"CopyCheckedItemsAction", 147},
    {"ShowHelpForContextAction", 148},
    {"ConTabCustomSearch", 149},
    {"IncludeFilesAction", 150},
    {"IncludeFoldersAction", 151},
    {"UseGlobalExcludeFilterAction", 152},
    {"ConTabGroupCustomSearch", 153},
    {"DuplicatesComparisonMethodAction", 154},
    {"ReturnCompleteBranchesAction", 155},
    {"GrpSearchFilter", 156},
    {"BiggestSearchUseGlobalExcludeFilterAction", 157},
    {"TemporaryAttributeCheckboxAction", 158},
    {"GrpOperations", 159},
    {"NewCustomSearchAction", 160},
    {"DeleteCurrentCustomSearchAction", 161},
    {"RenameCurrentCustomSearchAction", 162},
    {"DuplicatesCheckAllButFirstAction", 163},
    {"DuplicatesCheckAllButLastAction", 164},
    {"DuplicatesCheckOnlyFirstAction", 165},
    {"DuplicatesCheckOnlyLastAction", 166},
    {"DuplicatesCheckOnlyNewestAction", 167},
    {"DuplicatesCheckOnlyOldestAction", 168},
    {"DuplicatesUncheckFirstAction", 169},
    {"DuplicatesUncheckLastAction", 170},
    {"DuplicatesUncheckNewestAction", 171},
    {"DuplicatesUncheckOldestAction", 172},
    {"DuplicatesEnsureUncheckedInGroupAction", 173},
    {"ExportSaveAsPDFAction", 174},
    {"QuickAccessToolbar", 175},
    {"CustomizeFileGroupsAction", 176},
    {"GrpAdditionalColumns", 177},
    {"SelectAdditionalColumnsAction", 178},
    {"GlobalExcludeFilterDropdownAction", 179},
    {"GrpManageCustomSearch", 180},
    {"CmdCheckAllButNewestDropDown", 181},
    {"PortableAction", 182},
    {"InvertCheckstatesAction", 184},
    {"GrpComparisonMethod", 185},
    {"CmdOptionsMore", 195},
    {"ConTabBasicSearch", 196},
    {"ConTabGroupBasicSearch", 197},
    {"ManageCustomSearchesAction", 198},
    {"GrpOtherOptions", 199},
    {"DuplicatesIgnoreHardlinksAction", 200},
    {"DropdownActionCheck", 201},
    {"DropdownActionUnCheck", 202},
    {"ConTabOperations", 203},
    {"CheckFilesInThisFolderAction", 204},
    {"GrpListActionsDuplicates", 205},
    {"GrpOperationsDuplicates", 206},
    {"UnCheckFilesInThisFolderAction", 207},
    {"CheckFilesOfThisTypeAction", 208},
    {"UnCheckFilesOfThisTypeAction", 209},
    {"CheckDuplicatesOfRibbonCollectionAction", 210},
    {"RenameItemsAction", 211},
    {"ChangeFileOwnerOfCheckedFilesAction", 212},
    {"ConTabGroupOperationsDuplicates", 213},
    {"ConTabGroupOperations", 214},
    {"ConTabOperationsDuplicates", 215},
    {"HeaderClipboard", 216},
    {"GiveFeedbackAction", 218},
    {"SetDateTimeFormatToDateTimeISOAction", 219},
    {"SaveCustomTemplateAction", 220},
    {"ManageTemplatesAction", 221},
    {"CmdTemplatesMore", 222},
    {"GrpDuplicatesSearchMode", 223},
    {"UniqueFilesModeAction", 224},
    {"DuplicateFilesModeAction", 225},
    {"DuplicateFoldersModeAction", 226},
    {"SortByCheckstatesAction", 227},
    {"DropDownActionRemove", 228},
    {"ExcludeCheckedFilesAction", 229},
    {"ExcludeUncheckedFilesAction", 230},
    {"ExcludeCheckedFilesPermanentlyAction", 231},
    {"GrpMenuRemove", 232},
    {"GrpMenuRemoveAndExclude", 233},
    {"ExcludeSelectedFilesAction", 234},
    {"ShowWizardAction", 235},
    {"ExcludeMatchingAction", 236},
    {"ConTabGroupOperationsDuplicatesSimple", 237},
    {"ConTabOperationsDuplicatesSimple", 238},
    {"ConTabOperationsSimple", 239},
    {"ConTabGroupOperationsSimple", 240},
    {"CheckFilesInFolderAction", 241},
    {"UnCheckFilesInFolderAction", 242},
    {"LockAllMatchingItemsAction", 243},
    {"LockSelectedAction", 244},
    {"UnlockAllAction", 245},
    {"DropdownActionLock", 246},
    {"LockFilesInFolderAction", 247},
    {"UnlockSelectedAction", 248},
    {"ConTabBasicSearchSimple", 249},
    {"ConTabGroupBasicSearchSimple", 250},
    {"ConTabGroupDuplicatesSimple", 251},
    {"ConTabDuplicateFilesSimple", 252},
    {"ConTabCustomSearchSimple", 253},
    {"ConTabGroupCustomSearchSimple", 254},
    {"NoSortingAction", 255},
    {"SortAscendingAction", 256},
    {"SortDescendingAction", 257},
    {"SortColumnCollectionAction", 259},
    {"GrpSort", 260},
    {"ToggleThumbnailViewAction", 261},
    {"ShowThumbnailsActionDisabled", 262},
    {"ShowThumbnailsActionSmall", 263},
    {"ShowThumbnailsActionMedium", 264},
    {"ShowThumbnailsActionLarge", 265},
    {"ShowThumbnailsActionExtraLarge", 266},
}};
// clang-format on

TRibbonMarkup WriteSearchMarkup(const TRibbonMarkupWriter& w)
{
  // The tabs are appended in the order they are to have in the result: the application menu, Home,
  // then the basic, custom and duplicate search tabs.
  TRibbonMarkup lMarkup;
  // Held in a variable because its caption is set before it is appended. The same name serves the
  // tab and its single group, so both refer to command 114.
  TRibbonMarkupTab lApplicationMenu = w.Tab("DummyAppMenu", {w.Group("DummyAppMenu", {"ExitAction"})});
  // This caption is set directly and does not go through ResStr. It survives the caption loop at
  // the end because DummyAppMenu has no row in that table.
  lApplicationMenu.Caption = QStringLiteral("&File");
  lMarkup.append(lApplicationMenu);
  // No third argument here: Home belongs to no contextual group, unlike the three search tabs that
  // follow.
  lMarkup.append(w.Tab("HomeTab", {w.Group("GrpSearch", {"StartSearchAction", "StopSearchAction"}),
                                   w.Group("GrpOptions", {"NewCustomSearchAction"})}));
  // The settings of the search type shown, each under its contextual group.
  lMarkup.append(w.Tab("ConTabBasicSearch",
                       {w.Group("GrpSearchFilter", {"IncludeFilesAction", "IncludeFoldersAction"})},
                       "ConTabGroupBasicSearch"));
  // GrpSearchFilter also occurs in the basic search tab, and GrpOtherOptions in the duplicate
  // search tab. A group's name is therefore not unique in the markup, and finding one group takes
  // its tab as well.
  lMarkup.append(
      w.Tab("ConTabCustomSearch",
            {w.Group("GrpSearchFilter", {"IncludeFilesAction", "IncludeFoldersAction", "ReturnCompleteBranchesAction"}),
             w.Group("GrpOtherOptions", {"RenameCurrentCustomSearchAction", "DeleteCurrentCustomSearchAction"})},
            "ConTabGroupCustomSearch"));
  // Commands are listed in the order wanted in the group, not by number: the three modes here are
  // 225, 226 and 224.
  lMarkup.append(w.Tab("ConTabDuplicateFiles",
                       {w.Group("GrpDuplicatesSearchMode",
                                {"DuplicateFilesModeAction", "DuplicateFoldersModeAction", "UniqueFilesModeAction"}),
                        w.Group("GrpOtherOptions", {"DuplicatesIgnoreHardlinksAction"})},
                       "ConTabGroupDuplicates"));
  // The titles of the tabs, for a window without a plain action of the tab's name; each menu
  // of the bar has a key of its own.
  static const struct
  {
    // Has to be spelled as in the command table, since it is resolved through the writer and not
    // compared as text.
    const char* Tab;
    // The ampersand marks the next letter as the access key, as is usual in Qt. With &File the
    // keys are F, O, B, A and D, so a new caption needs a letter outside these.
    const char* Caption;
  } cTabCaptions[] = {{"HomeTab", "H&ome"},
                      {"ConTabBasicSearch", "&Basic Search"},
                      {"ConTabCustomSearch", "&Advanced Search"},
                      {"ConTabDuplicateFiles", "&Duplicate Search"}};
  // Tabs are matched by command number, so the caption rows need not follow the order of the tabs.
  // The tab is taken by reference because the caption is written into the list itself; with a copy
  // the change would be lost. A tab without a row keeps the caption it had. The tab names in the
  // rows are distinct, so running on after a match does no harm.
  for (TRibbonMarkupTab& lTab : lMarkup)
    for (const auto& lCaption : cTabCaptions)
      if (lTab.ID == w.ID(lCaption.Tab))
        lTab.Caption = ResStr(lCaption.Caption);
  return lMarkup;
}

} // namespace

// Returns the table for the search ribbon, creating and filling it on the first call. Later calls
// find it by its resource name and return the same list, so calling this repeatedly adds no
// duplicate rows. The reference is not const: what a caller changes is seen by the others who use
// the table.
TRibbonMarkupElementList& RegisterSearchRibbonTable()
{
  const QString lName = QString::fromLatin1(cSearchRibbonResourceName);
  // A table already registered under this name is returned as it stands, without comparing its
  // rows with the constant list.
  if (TRibbonMarkupElementList* lTable = TRibbonMarkupElementList::LookupListByResourceName(lName))
    return *lTable;
  // Uses the same name as the lookup above; with a different one the lookup would miss and every
  // call would create another table.
  TRibbonMarkupElementList& lTable = TRibbonMarkupElementList::Create(lName);
  // The last four arguments are -1 for every command, so rows added here differ only in name and
  // number.
  for (const TSearchCommand& lCommand : cSearchCommands)
    lTable.Add(QString::fromLatin1(lCommand.Name), lCommand.ID, -1, -1, -1, -1);
  return lTable;
}

// Returns the one shared layout, built on the first call and kept until the program ends. The
// captions are therefore those ResStr gave at that first call; later calls do not ask for them
// again.
const TRibbonMarkup& SearchRibbonMarkup()
{
  // The table is registered while the writer's arguments are evaluated, so it is filled before any
  // name is resolved. The writer is a temporary that ends with this statement, while the markup is
  // returned by value and stays. Initialization of a local static runs once, even if several
  // threads arrive together.
  static const TRibbonMarkup lMarkup =
      WriteSearchMarkup(TRibbonMarkupWriter(RegisterSearchRibbonTable(), QStringLiteral("search")));
  return lMarkup;
}

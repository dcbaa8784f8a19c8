// The main window's settings (TGlobalOptions), stored in "GlobalOptions.xml": the disk-space
// settings published again so that they are persisted, plus what only the main window has
// (scan filter, statistics switches, scan-history files, start-up paths, drive list, the
// user-interface level). It answers the permission queries through the user-interface
// level, decides which tree nodes are shown, asks whether to switch on a missing
// statistic, decides whether changed settings need a new scan, and exports and imports all
// settings files as one ZIP file.
//
// Every published property is a plain Q_PROPERTY of a storable kind: the meta-object is
// the table that the settings file and the command-line switches are made from.
//
// Process-wide state of the unit: MainSettings (the main window's settings object, set by
// the start-up), and the sources that tests pin: processor count, random numbers, the
// command line, the domain test and the filtered value of a node.
//
// Program starts: the start-up calls CountProgramStart once per run; it counts the runs in
// the per-user registry value "ProgramStarts" under DefaultRegPath(). ShowFirstRunWizard
// and (when no level is preset) ShowUILevelDialog start true while fewer than
// cFirstRunStarts runs have been counted.
//
// Threads: main thread only (the tree filter is called by the presenters on the main
// thread and reads the settings without locks). Ownership: the object owns its path lists,
// recent scans list and pattern list; the scan filter and the user-interface option set
// may be shared with the copy they were assigned from.
#pragma once

#include "core/paths/Qiv.Shell.PathList.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/time/Qiv.DateUtils.h"
#include "enumerators/Qiv.Security.User.h"
#include "model/Korvalin.Interfaces.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

// ---- Enumerations of the unit -----------------------------------------------------------

enum TStartupBehaviour : uint8_t { sbNothing, sbLastPaths, sbSpecifiedPaths };
QIV_ENUM_NAMES(TStartupBehaviour, "sbNothing", "sbLastPaths", "sbSpecifiedPaths");

// TVisibleChangeAfterCompare and its set come with the scan-file readers' contracts.

// The remembered answer to the question whether changed options should rescan.
enum TOptionsDoNotAskAgainSelection : uint8_t { odnaaUndefined, odnaaRescan, odnaaApplyOnly };
QIV_ENUM_NAMES(TOptionsDoNotAskAgainSelection, "odnaaUndefined", "odnaaRescan", "odnaaApplyOnly");

enum class TKorvalinOptionalStatistic : uint8_t { ExtensionStats, UserStats, AgeOfFilesStats };
QIV_ENUM_NAMES(TKorvalinOptionalStatistic, "ExtensionStats", "UserStats", "AgeOfFilesStats");
using TKorvalinOptionalStatistics = TEnumSet<TKorvalinOptionalStatistic, 3>;

// A user's choice that may also be left to the program.
enum class TUserSelectionState : uint8_t { UseDefault, Enabled, Disabled };
QIV_ENUM_NAMES(TUserSelectionState, "UseDefault", "Enabled", "Disabled");

class TGlobalOptions;

// The main window's settings object; nullptr until the start-up sets it. Main thread.
TGlobalOptions* MainSettings() noexcept;
void SetMainSettings(TGlobalOptions* pValue) noexcept;

// Registers the services of the main settings with the container: the filter of later
// scans (IScanFilterSettings, over MainSettings' filter expression) and the paths scanned
// lately (IRecentlyScannedPaths, over MainSettings' RecentlyScannedPaths), the grouping
// of scans that a scan file of grouped scans switches on (IScanGroupingSettings), the
// history database's location that the history moves (IHistorySettings), and the file
// operations' serial setting the engine reads (IFileOperationEngineSettings).
void RegisterMainOptionsServices();

class TGlobalOptions : public TQIVDiskSpaceGlobalOptions
{
  Q_OBJECT
  // The disk-space settings published again.
  Q_PROPERTY(qint64 FinalExpandSize READ FinalExpandSize WRITE SetFinalExpandSize)
  Q_PROPERTY(bool AppendtoFiles READ AppendtoFiles WRITE SetAppendtoFiles STORED false)
  Q_PROPERTY(bool OpenSavedFiles READ OpenSavedFiles WRITE SetOpenSavedFiles)
  Q_PROPERTY(IMediaOptions* Media READ Media)
  Q_PROPERTY(bool ColorForLongPaths READ ColorForLongPaths WRITE SetColorForLongPaths)
  Q_PROPERTY(QString HTMLStyleSheet READ HTMLStyleSheet WRITE SetHTMLStyleSheet)
  Q_PROPERTY(bool ShowSmallChartLabels READ ShowSmallChartLabels WRITE SetShowSmallChartLabels)
  Q_PROPERTY(bool TrackSharePointFileVersions READ TrackSharePointFileVersions WRITE SetTrackSharePointFileVersions)
  Q_PROPERTY(int NumberOfTopFiles READ NumberOfTopFiles WRITE SetNumberOfTopFiles)
  Q_PROPERTY(bool UseSizeOnStorageforCompare READ UseSizeOnStorageforCompare WRITE SetUseSizeOnStorageforCompare)
  Q_PROPERTY(bool FileAgeStatistics READ FileAgeStatistics WRITE SetFileAgeStatistics)
  Q_PROPERTY(bool ChartShowPointsInLineSeries READ ChartShowPointsInLineSeries WRITE SetChartShowPointsInLineSeries)
  Q_PROPERTY(bool ChartShowZeroInHistory READ ChartShowZeroInHistory WRITE SetChartShowZeroInHistory)
  Q_PROPERTY(bool GroupScans READ GroupScans WRITE SetGroupScans)
  Q_PROPERTY(bool Chart3D READ Chart3D WRITE SetChart3D)
  Q_PROPERTY(bool ChartShowLegend READ ChartShowLegend WRITE SetChartShowLegend)
  Q_PROPERTY(bool ChartVerticalGrid READ ChartVerticalGrid WRITE SetChartVerticalGrid)
  Q_PROPERTY(bool ChartHorizontalGrid READ ChartHorizontalGrid WRITE SetChartHorizontalGrid)
  Q_PROPERTY(int ChartSegmentsPerInterval READ ChartSegmentsPerInterval WRITE SetChartSegmentsPerInterval)
  Q_PROPERTY(bool ChartHistoryShowMarks READ ChartHistoryShowMarks WRITE SetChartHistoryShowMarks)
  Q_PROPERTY(bool ChartHistoryIgnoreExcludePattern READ ChartHistoryIgnoreExcludePattern WRITE
                 SetChartHistoryIgnoreExcludePattern)
  Q_PROPERTY(int ChartOtherSliceValue READ ChartOtherSliceValue WRITE SetChartOtherSliceValue)
  Q_PROPERTY(bool ChartShowCosts READ ChartShowCosts WRITE SetChartShowCosts)
  Q_PROPERTY(int PrintMarginLeft READ PrintMarginLeft WRITE SetPrintMarginLeft)
  Q_PROPERTY(int PrintMarginRight READ PrintMarginRight WRITE SetPrintMarginRight)
  Q_PROPERTY(int PrintMarginTop READ PrintMarginTop WRITE SetPrintMarginTop)
  Q_PROPERTY(int PrintMarginBottom READ PrintMarginBottom WRITE SetPrintMarginBottom)
  Q_PROPERTY(bool FollowReparsePoints READ FollowReparsePoints WRITE SetFollowReparsePoints)
  Q_PROPERTY(bool FollowLinkIfParentIsLink READ FollowLinkIfParentIsLink WRITE SetFollowLinkIfParentIsLink)
  Q_PROPERTY(bool FollowLinkIfAllSiblingsAreLinks READ FollowLinkIfAllSiblingsAreLinks WRITE
                 SetFollowLinkIfAllSiblingsAreLinks)
  Q_PROPERTY(bool CloseAfterExport READ CloseAfterExport WRITE SetCloseAfterExport STORED false)
  Q_PROPERTY(IFileAges* FileAges READ FileAges WRITE SetFileAges)
  Q_PROPERTY(IFileTypeGroups* FileTypes READ FileTypes)
  Q_PROPERTY(bool ChartShowGrid READ ChartShowGrid WRITE SetChartShowGrid)
  Q_PROPERTY(bool ChartShowLongToolTips READ ChartShowLongTooltips WRITE SetChartShowLongTooltips)
  Q_PROPERTY(bool ChartShowGradient READ ChartShowGradient WRITE SetChartShowGradient)
  Q_PROPERTY(bool ChartSegmentGradient READ ChartSegmentGradient WRITE SetChartSegmentGradient)
  Q_PROPERTY(int RefreshInterval READ RefreshInterval WRITE SetRefreshInterval)
  Q_PROPERTY(bool UpdateRightPane READ UpdateRightPane WRITE SetUpdateRightPane)
  Q_PROPERTY(IColumnsMapper* CustomColumnsMapper READ CustomColumnsMapper WRITE SetCustomColumnsMapper)
  Q_PROPERTY(bool ExportGroupsExpanded READ ExportGroupsExpanded WRITE SetExportGroupsExpanded)
  Q_PROPERTY(TUserLoginDictionary* UserLogins READ UserLogins)
  Q_PROPERTY(bool SaveGoogleDriveToken READ SaveGoogleDriveToken WRITE SetSaveGoogleDriveToken)
  Q_PROPERTY(bool ShowCheckBoxesInDetails READ ShowCheckBoxesInDetails WRITE SetShowCheckBoxesInDetails)
  Q_PROPERTY(bool RestrictedMode READ RestrictedMode WRITE SetRestrictedMode)
  Q_PROPERTY(bool ReadOnlyMode READ ReadOnlyMode WRITE SetReadOnlyMode)
  Q_PROPERTY(int MaxThrottleWaitTime READ MaxThrottleWaitTime WRITE SetMaxThrottleWaitTime)
  Q_PROPERTY(TMetaDataArray VisibleDriveListCustomColumns READ VisibleDriveListCustomColumns WRITE
                 SetVisibleDriveListCustomColumns)
  Q_PROPERTY(
      bool DriveListShowShellObjectNames READ DriveListShowShellObjectNames WRITE SetDriveListShowShellObjectNames)
  Q_PROPERTY(TShellColumnId CostViewType READ CostViewType WRITE SetCostViewType)
  Q_PROPERTY(double DefaultCostPerGB READ DefaultCostPerGB WRITE SetDefaultCostPerGB)
  Q_PROPERTY(QString DefaultCostUnit READ DefaultCostUnit WRITE SetDefaultCostUnit)
  Q_PROPERTY(TEmailTransportType EmailTransportType READ EmailTransportType WRITE SetEmailTransportType)
  Q_PROPERTY(IMail* Mail READ Mail WRITE SetMail)
  Q_PROPERTY(ISmtpTransportSettings* MailTransportSettings READ MailTransportSettings WRITE SetMailTransportSettings)
  Q_PROPERTY(ICdoTransportSettings* CdoTransportSettings READ CdoTransportSettings WRITE SetCdoTransportSettings)
  Q_PROPERTY(bool Windows11LegacyContextMenu READ Windows11LegacyContextMenu WRITE SetWindows11LegacyContextMenu)
  Q_PROPERTY(TContextMenuEntries ContextMenuEntries READ ContextMenuEntries WRITE SetContextMenuEntries)
  Q_PROPERTY(bool ChartTreemap3D READ ChartTreemap3D WRITE SetChartTreemap3D)
  Q_PROPERTY(bool ChartShowFreeSpace READ ChartShowFreeSpace WRITE SetChartShowFreeSpace)
  Q_PROPERTY(int TreeMap2DMinimumSize READ TreeMap2DMinimumSize WRITE SetTreeMap2DMinimumSize)
  Q_PROPERTY(TTreeMapAdditionalOptions TreeMapAdditionalOptions READ TreeMapAdditionalOptions WRITE
                 SetTreeMapAdditionalOptions)
  Q_PROPERTY(int TreeMapCellPadding READ TreeMapCellPadding WRITE SetTreeMapCellPadding)
  Q_PROPERTY(int TreeMapBorderWidth READ TreeMapBorderWidth WRITE SetTreeMapBorderWidth)
  Q_PROPERTY(QUuid ChartTypeOnChartPageID READ ChartTypeOnChartPageID WRITE SetChartTypeOnChartPageID)
  Q_PROPERTY(IViewTypeColumns* Columns READ Columns)
  Q_PROPERTY(TPresenterColumnsDictionary* ListPresenterColumns READ ListPresenterColumns WRITE SetListPresenterColumns)
  Q_PROPERTY(bool FilesInTree READ FilesInTree WRITE SetFilesInTree)
  Q_PROPERTY(bool ExpandFilesItems READ ExpandFilesItems WRITE SetExpandFilesItems)
  Q_PROPERTY(bool FolderDateBasedOnFilesOnly READ FolderDateBasedOnFilesOnly WRITE SetFolderDateBasedOnFilesOnly)
  Q_PROPERTY(bool ShowPrecedingValuesInNameColumn READ ShowPrecedingValuesInNameColumn WRITE
                 SetShowPrecedingValuesInNameColumn)
  Q_PROPERTY(bool UseSimpleMailBody READ UseSimpleMailBody WRITE SetUseSimpleMailBody)
  Q_PROPERTY(int BoldFactor READ BoldFactor WRITE SetBoldFactor)
  Q_PROPERTY(TBoldFactorType BoldFactorType READ BoldFactorType WRITE SetBoldFactorType)
  Q_PROPERTY(bool ColorForCompressed READ ColorForCompressed WRITE SetColorForCompressed)
  Q_PROPERTY(int MaximumThreads READ GetMaximumThreads WRITE SetMaximumThreads)
  Q_PROPERTY(bool ShowInidcatorBarsInTree READ ShowInidcatorBarsInTree WRITE SetShowInidcatorBarsInTree)
  Q_PROPERTY(uint IndicatorBarColor1 READ IndicatorBarColor1 WRITE SetIndicatorBarColor1)
  Q_PROPERTY(uint IndicatorBarColor2 READ IndicatorBarColor2 WRITE SetIndicatorBarColor2)
  Q_PROPERTY(TViewType ViewType READ ViewType WRITE SetViewType)
  Q_PROPERTY(TShellColumnId ViewMode READ ViewMode WRITE SetViewMode)
  Q_PROPERTY(TShellColumnId SortBy READ SortBy WRITE SetSortBy)
  Q_PROPERTY(bool GroupExtensionsByFileType READ GroupExtensionsByFileType WRITE SetGroupExtensionsByFileType)
  Q_PROPERTY(bool AlwaysStartAsAdministrator READ GetAlwaysStartAsAdministrator WRITE SetAlwaysStartAsAdministrator)
  Q_PROPERTY(bool AskForRestartAsAdministrator READ AskForRestartAsAdministrator WRITE SetAskForRestartAsAdministrator)
  Q_PROPERTY(IRecentlyUsedStrings* RecentlyUsedFilePaths READ RecentlyUsedFilePaths)
  Q_PROPERTY(bool OrientationLandscape READ OrientationLandscape WRITE SetOrientationLandscape)
  Q_PROPERTY(TFileFilter LastListExportType READ LastListExportType WRITE SetLastListExportType)
  Q_PROPERTY(TFileFilter LastReportType READ LastReportType WRITE SetLastReportType)
  Q_PROPERTY(TQivColorList* ChartColor READ ChartColorList WRITE SetChartColorList)
  Q_PROPERTY(uint UniChartColor READ UniChartColor WRITE SetUniChartColor)
  Q_PROPERTY(uint ChartFreeSpaceColor READ ChartFreeSpaceColor WRITE SetChartFreeSpaceColor)
  Q_PROPERTY(uint ChartOtherSliceColor READ ChartOtherSliceColor WRITE SetChartOtherSliceColor)
  Q_PROPERTY(QString DefaultExcelExportFileW READ DefaultExcelExportFileW WRITE SetDefaultExcelExportFileW)
  Q_PROPERTY(THistoryShowTypes HistoryShowTypes READ HistoryShowTypes WRITE SetHistoryShowTypes)
  Q_PROPERTY(TCustomColorDictionary* CustomSliceColors READ CustomSliceColors)
  Q_PROPERTY(bool DetermineIconsOnFileExt READ DetermineIconsOnFileExt WRITE SetDetermineIconsOnFileExt)
  Q_PROPERTY(bool EnableNotifications READ EnableNotifications WRITE SetEnableNotifications)
  Q_PROPERTY(TTooltipStlye TooltipStyle READ TooltipStyle WRITE SetTooltipStyle)
  Q_PROPERTY(bool HideEmptyFolders READ HideEmptyFolders WRITE SetHideEmptyFolders)
  Q_PROPERTY(TFileOperationOptions LastUsedFileOperationOptions READ LastUsedFileOperationOptions WRITE
                 SetLastUsedFileOperationOptions)
  Q_PROPERTY(bool SingleThreadedFileOperations READ SingleThreadedFileOperations WRITE SetSingleThreadedFileOperations)
  Q_PROPERTY(bool ChartShowLabels READ ChartShowLabels WRITE SetChartShowLabels)
  Q_PROPERTY(bool WrapOverviewPanel READ WrapOverviewPanel WRITE SetWrapOverviewPanel)
  Q_PROPERTY(TRenamingConfigurations RenamingRules READ RenamingRules WRITE SetRenamingRules)
  Q_PROPERTY(TUIStyle UIStyle READ UIStyle WRITE SetUIStyle)
  Q_PROPERTY(bool ShowFirstRunWizard READ ShowFirstRunWizard WRITE SetShowFirstRunWizard)
  // The settings of the main window.
  Q_PROPERTY(bool GroupExtensions READ GroupExtensions WRITE SetGroupExtensions)
  Q_PROPERTY(bool GroupUsers READ GroupUsers WRITE SetGroupUsers)
  Q_PROPERTY(TDateType FileAgesDateType READ FileAgesDateType WRITE SetFileAgesDateType)
  Q_PROPERTY(bool TrackHardLinksAndADS READ TrackHardLinksAndADS WRITE SetTrackHardLinksAndADS)
  Q_PROPERTY(bool UseLegacyEnumerator READ UseLegacyEnumerator WRITE SetUseLegacyEnumerator)
  Q_PROPERTY(bool DisableRightsElevation READ DisableRightsElevation WRITE SetDisableRightsElevation)
  Q_PROPERTY(TUsernameFormat UsernameFormat READ UsernameFormat WRITE SetUsernameFormat)
  Q_PROPERTY(QString ScanHistoryFile READ ScanHistoryFile WRITE SetScanHistoryFile)
  Q_PROPERTY(QString ScanHistoryDatabase READ ScanHistoryDatabase WRITE SetScanHistoryDatabase)
  Q_PROPERTY(bool ShareHistoryFile READ ShareHistoryFile WRITE SetShareHistoryFile)
  Q_PROPERTY(bool ShareHistoryDatabase READ ShareHistoryDatabase WRITE SetShareHistoryDatabase)
  Q_PROPERTY(QString ImportExportSettingsPath READ ImportExportSettingsPath WRITE SetImportExportSettingsPath)
  Q_PROPERTY(QString DefaultPathForXMLReport READ DefaultPathForXMLReport WRITE SetDefaultPathForXMLReport)
  Q_PROPERTY(bool ExpertMode READ ExpertMode WRITE SetExpertMode)
  Q_PROPERTY(int MinimumPathDepth READ MinimumPathDepth WRITE SetMinimumPathDepth)
  Q_PROPERTY(
      QStringList AdditionalDrivesForDriveList READ AdditionalDrivesForDriveList WRITE SetAdditionalDrivesForDriveList)
  Q_PROPERTY(QStringList DriveListExcludes READ DriveListExcludesPaths WRITE SetDriveListExcludesPaths)
  Q_PROPERTY(TStartupBehaviour StartupBehaviour READ StartupBehaviour WRITE SetStartupBehaviour)
  Q_PROPERTY(QStringList StartupPaths READ StartupPathsPaths WRITE SetStartupPathsPaths)
  Q_PROPERTY(QString LoadAndRunSearchOptionsPath READ LoadAndRunSearchOptionsPath WRITE SetLoadAndRunSearchOptionsPath)
  Q_PROPERTY(TVisibleChangesAfterCompare CompareAdjustView READ CompareAdjustView WRITE SetCompareAdjustView)
  Q_PROPERTY(IUIOptions* InternalUILevelOptions READ InternalUILevelOptions WRITE SetInternalUILevelOptions)
  Q_PROPERTY(bool ShowUILevelDialog READ ShowUILevelDialog WRITE SetShowUILevelDialog)
  Q_PROPERTY(int LongPathLength READ LongPathLength WRITE SetLongPathLength)
  Q_PROPERTY(uint RandomID READ RandomID WRITE SetRandomID)
  Q_PROPERTY(TOptionsDoNotAskAgainSelection OptionsDoNotAskAgainSelection READ OptionsDoNotAskAgainSelection WRITE
                 SetOptionsDoNotAskAgainSelection)
  Q_PROPERTY(TUserSelectionState ShowOverViewPanel READ ShowOverViewPanel WRITE SetShowOverViewPanel)
  Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
  Q_PROPERTY(bool GridLinesInDirectoryTree READ GridLinesInDirectoryTree WRITE SetGridLinesInDirectoryTree)
  Q_PROPERTY(bool ShowLongScanHint READ ShowLongScanHint WRITE SetShowLongScanHint)
  Q_PROPERTY(IRecentlyUsedStrings* RecentlyScannedPaths READ RecentlyScannedPaths)
  Q_PROPERTY(uint MRUMaximum READ MRUMaximum WRITE SetMRUMaximum)
  Q_PROPERTY(IExpression* PersistedExpression READ PersistedExpression WRITE SetPersistedExpression)
  // Deprecated: read from older files, removed when the file is written.
  Q_PROPERTY(IPatterns* Patterns READ Patterns)
  Q_PROPERTY(bool ArchiveBitFilesOnly READ ArchiveBitFilesOnly WRITE SetArchiveBitFilesOnly)
  Q_PROPERTY(bool ExcludeOfflineFiles READ ExcludeOfflineFiles WRITE SetExcludeOfflineFiles)
  Q_PROPERTY(int CreatedPastDaysOnly READ CreatedPastDaysOnly WRITE SetCreatedPastDaysOnly)
  Q_PROPERTY(THyperLinkExportType HTMLHyperLinks READ HTMLHyperLinks WRITE SetHTMLHyperLinks)
  Q_PROPERTY(THyperLinkExportType ExcelHyperLinks READ ExcelHyperLinks WRITE SetExcelHyperLinks)
  Q_PROPERTY(bool OverviewPanelVisible READ OverviewPanelVisible WRITE SetOverviewPanelVisible)

public:
  // Runs counted before the first-run wizard and the level dialog stop showing.
  static constexpr int cFirstRunStarts = 3;

  // pValue nullptr: the main settings object, read from its file after creation. Otherwise
  // a working copy of pValue (the options dialog's): same owner, never written when it is
  // destroyed, holding pValue's settings.
  explicit TGlobalOptions(TGlobalOptions* pValue = nullptr);
  ~TGlobalOptions() override;
  void AfterConstruction() override;

  // The processor count, at least 2 and at most 24.
  static int DefaultMaxThreadCount();
  static int DefaultMaxThreadCountFor(int pProcessorCount) noexcept;

  // --- Object-wide operations ----------------------------------------------------------------
  bool ReadOptions(bool pReadRegisteredObjects) override;
  void WriteOptions() override;
  void Assign(TPersistent* Source) override;
  void ResetChartColors() override;
  // The import of the base class, then ImportExportSettingsPath := the file's folder.
  bool ImportFromXML(const QString& pFilePath) override;
  // Writes the settings, then zips the history files, the file search's settings and the
  // settings file found beside XMLFileName into pDestination (entries named by file name).
  void ExportToZip(const QString& pDestination);
  // The portable copy (Korvalin.Options.Portable.cpp): the base's lists plus the file
  // search's settings files; the copy's settings name no history files of this
  // installation, so that it keeps its history beside itself.
  QStringList GetPortableSettingsFileList() override;
  void AdjustPortableInstance(const QString& pBasePath) override;
  // Extracts pZipFileName into a new temporary folder (an archive whose entries would land
  // outside it, that holds a symbolic link, that would unpack to more than 256 MiB or beyond
  // the ZIP ratio limits, or whose data is damaged is refused: EZipException, nothing left
  // written) and imports the history file (when asked and pHistoryDocument is given), the
  // settings (a "GlobalOptions.xml" that is no XML imports nothing) and, when asked, the file
  // search's settings. True when one import succeeded and no copy failed.
  bool ImportFromZip(const QString& pZipFileName, IHistoryDocument* pHistoryDocument, bool pImportScanHistory,
                     bool pImportFileSearchOptions);
  // Moves the settings folder of an older installation into place when the program's own
  // does not exist yet (see the .cpp for the older names).
  static void RenameOldSettings();
  // The older folder names RenameOldSettings takes over, first match first.
  static QStringList OlderSettingsFolders();
  // Counts one run of the program (see the file comment). Main thread, once per run.
  static void CountProgramStart();
  // The switch INSTALL: the main settings' ContextMenuEntries written anew into the file
  // managers' menus (an empty set, as a new installation has it, gives both entries).
  static void InstallCmdLineSwitch();
  static int ProgramStarts();

  // --- Queries -------------------------------------------------------------------------------
  // The level's option set; the restricted one while RestrictedMode.
  IUIOptions* UILevelOptions() const;
  bool IsSimpleMode() const override;
  bool IsExpertMode() const override;
  bool IsUnattendedRun() const override;
  bool AllowDeleteHistoryPoints() const override;
  bool AllowRelocateHistory() const override;
  bool AllowClearHistory() const override;
  bool AllowRenaming() const override;
  bool AllowDragDrop() const override;
  bool PerformDefaultActionsOnFiles() const override;
  bool ShowExplorerContextMenuInCharts() const override;
  // The tree filter: whether the tree and the lists show the node.
  bool IHierarchicalElement_IsVisible(IHierarchicalElement* pElement) const override;
  bool ShowSizeChangesIfCompared() const override;
  // Asks once per run whether a statistic the root lacks should be switched on; true when
  // it was.
  bool AskForStatistic(TKorvalinOptionalStatistic pStatistic, IKorvalinRoot* pRoot);
  // Called on the settings in force with the edited ones: true when the change needs a
  // new scan.
  bool IsRescanRequired(TGlobalOptions* pGlobalOptions);

  // --- Overridden setters --------------------------------------------------------------------
  void SetViewMode(const TShellColumnId& pValue) override;
  void SetShowDrivesPanel(bool pValue) override;
  void SetThemedContextMenus(bool pValue) override;

  // --- Scan filter ---------------------------------------------------------------------------
  // The filter held by PersistedExpression; a new empty AND when it holds none.
  Ref<IExpression> Expression() const;
  // Replaces PersistedExpression by a new container holding pValue (nothing for nil).
  void SetExpression(const Ref<IExpression>& pValue);
  IExpression* PersistedExpression() const { return fPersistedExpression.get(); }
  void SetPersistedExpression(IExpression* pValue) { fPersistedExpression = pValue; }

  // --- Scan-history files --------------------------------------------------------------------
  // The stored path; when none is stored, the default is stored first.
  QString ScanHistoryFile();
  void SetScanHistoryFile(const QString& pValue);
  QString ScanHistoryDatabase();
  void SetScanHistoryDatabase(const QString& pValue);
  QString GetDefaultScanHistoryFile() const;
  QString GetDefaultScanHistoryDatabase() const;
  void ResetScanHistoryFile() { fScanHistoryFile.clear(); }
  void ResetScanHistoryDatabase()
  {
    fScanHistoryDatabase.clear();
    PublishModelSettings();
  }
  bool IsPropertyStored(const QMetaProperty& pProperty) const override;

  // --- Plain settings ------------------------------------------------------------------------
  // The scans read both through the settings snapshot: a change is published at once.
  bool GroupExtensions() const { return fGroupExtensions; }
  void SetGroupExtensions(bool pValue)
  {
    fGroupExtensions = pValue;
    PublishModelSettings();
  }
  bool GroupUsers() const { return fGroupUsers; }
  void SetGroupUsers(bool pValue)
  {
    fGroupUsers = pValue;
    PublishModelSettings();
  }
  TDateType FileAgesDateType() const { return fFileAgesDateType; }
  void SetFileAgesDateType(TDateType pValue)
  {
    fFileAgesDateType = pValue;
    PublishModelSettings();
  }
  // Views on the enumerator flags.
  bool TrackHardLinksAndADS() const;
  void SetTrackHardLinksAndADS(bool pValue);
  bool UseLegacyEnumerator() const;
  void SetUseLegacyEnumerator(bool pValue);
  // True clears heoUseBackupPrivilege.
  bool DisableRightsElevation() const;
  void SetDisableRightsElevation(bool pValue);
  TUsernameFormat UsernameFormat() const { return fUsernameFormat; }
  // Also sets the process-wide user-name format.
  void SetUsernameFormat(TUsernameFormat pValue);
  bool ShareHistoryFile() const { return fShareHistoryFile; }
  // The default legacy file path depends on it.
  void SetShareHistoryFile(bool pValue)
  {
    fShareHistoryFile = pValue;
    PublishModelSettings();
  }
  bool ShareHistoryDatabase() const { return fShareHistoryDatabase; }
  // The default database path depends on it.
  void SetShareHistoryDatabase(bool pValue)
  {
    fShareHistoryDatabase = pValue;
    PublishModelSettings();
  }
  QString ImportExportSettingsPath() const { return fImportExportSettingsPath; }
  void SetImportExportSettingsPath(const QString& pValue) { fImportExportSettingsPath = pValue; }
  QString DefaultPathForXMLReport() const { return fDefaultPathForXMLReport; }
  void SetDefaultPathForXMLReport(const QString& pValue) { fDefaultPathForXMLReport = pValue; }
  bool ExpertMode() const { return fExpertMode; }
  void SetExpertMode(bool pValue) { fExpertMode = pValue; }
  int MinimumPathDepth() const { return fMinimumPathDepth; }
  void SetMinimumPathDepth(int pValue) { fMinimumPathDepth = pValue; }
  QStringList AdditionalDrivesForDriveList() const { return fAdditionalDrivesForDriveList; }
  void SetAdditionalDrivesForDriveList(const QStringList& pValue) { fAdditionalDrivesForDriveList = pValue; }
  // The path lists; the published values are their paths (writing refills the list).
  TQivPathList& DriveListExcludes() { return *fDriveListExcludes; }
  TQivPathList& StartupPaths() { return *fStartupPaths; }
  QStringList DriveListExcludesPaths() const { return fDriveListExcludes->ToStringList(); }
  void SetDriveListExcludesPaths(const QStringList& pValue);
  QStringList StartupPathsPaths() const { return fStartupPaths->ToStringList(); }
  void SetStartupPathsPaths(const QStringList& pValue);
  TStartupBehaviour StartupBehaviour() const { return fStartupBehaviour; }
  void SetStartupBehaviour(TStartupBehaviour pValue) { fStartupBehaviour = pValue; }
  QString LoadAndRunSearchOptionsPath() const { return fLoadAndRunSearchOptionsPath; }
  void SetLoadAndRunSearchOptionsPath(const QString& pValue) { fLoadAndRunSearchOptionsPath = pValue; }
  TVisibleChangesAfterCompare CompareAdjustView() const { return fCompareAdjustView; }
  // Stores a different value, then Changed(ualConfigChanged).
  void SetCompareAdjustView(TVisibleChangesAfterCompare pValue);
  IUIOptions* InternalUILevelOptions() const { return fUILevelOptions.get(); }
  // The level decides AllowRenaming and AllowDragDrop: the snapshot is published again.
  void SetInternalUILevelOptions(IUIOptions* pValue)
  {
    fUILevelOptions = pValue;
    PublishModelSettings();
  }
  bool ShowUILevelDialog() const { return fShowUILevelDialog; }
  void SetShowUILevelDialog(bool pValue) { fShowUILevelDialog = pValue; }
  int LongPathLength() const { return fLongPathLength; }
  void SetLongPathLength(int pValue)
  {
    fLongPathLength = pValue;
    PublishModelSettings();
  }
  uint32_t RandomID() const { return fRandomID; }
  void SetRandomID(uint32_t pValue) { fRandomID = pValue; }
  TOptionsDoNotAskAgainSelection OptionsDoNotAskAgainSelection() const { return fOptionsDoNotAskAgainSelection; }
  void SetOptionsDoNotAskAgainSelection(TOptionsDoNotAskAgainSelection pValue)
  {
    fOptionsDoNotAskAgainSelection = pValue;
  }
  TUserSelectionState ShowOverViewPanel() const { return fShowOverViewPanel; }
  void SetShowOverViewPanel(TUserSelectionState pValue) { fShowOverViewPanel = pValue; }
  bool ShowErrors() const { return fShowErrors; }
  void SetShowErrors(bool pValue) { fShowErrors = pValue; }
  bool GridLinesInDirectoryTree() const { return fGridLinesInDirectoryTree; }
  void SetGridLinesInDirectoryTree(bool pValue) { fGridLinesInDirectoryTree = pValue; }
  bool ShowLongScanHint() const { return fShowLongScanHint; }
  void SetShowLongScanHint(bool pValue) { fShowLongScanHint = pValue; }
  IRecentlyUsedStrings* RecentlyScannedPaths() const { return fRecentlyScanned.get(); }
  // The bound of RecentlyScannedPaths (16 without a list); the setter needs the list.
  uint32_t MRUMaximum() const;
  void SetMRUMaximum(uint32_t pValue);

  // --- Deprecated settings of older files ----------------------------------------------------
  IPatterns* Patterns() const { return fPatterns.get(); }
  bool ArchiveBitFilesOnly() const { return fArchiveBitFilesOnly; }
  // Switching one of these three on adds its condition to the scan filter.
  void SetArchiveBitFilesOnly(bool pValue);
  bool ExcludeOfflineFiles() const { return fExcludeOfflineFiles; }
  void SetExcludeOfflineFiles(bool pValue);
  int CreatedPastDaysOnly() const { return fCreatedPastDaysOnly; }
  void SetCreatedPastDaysOnly(int pValue);
  // The HTML medium's and the Excel medium's hyperlink kinds.
  THyperLinkExportType HTMLHyperLinks();
  void SetHTMLHyperLinks(THyperLinkExportType pValue);
  THyperLinkExportType ExcelHyperLinks();
  void SetExcelHyperLinks(THyperLinkExportType pValue);
  // Raises EInvalidOperation: the value is only ever set (from older files).
  bool OverviewPanelVisible() const;
  // False turns into ShowOverViewPanel = Disabled; True is ignored.
  void SetOverviewPanelVisible(bool pValue);

  // --- Public-only values of one run ---------------------------------------------------------
  bool AskForVisibleChangesAfterCompare() const { return !fCompareAdjustView.Contains(cacDoNotAskAgain); }
  TKorvalinOptionalStatistics AskedForStatistics() const { return fAskedForStatistics; }
  void SetAskedForStatistics(TKorvalinOptionalStatistics pValue) { fAskedForStatistics = pValue; }
  bool RestartAsAdminDialogShown() const { return fRestartAsAdminDialogShown; }
  void SetRestartAsAdminDialogShown(bool pValue) { fRestartAsAdminDialogShown = pValue; }
  bool DynamicHtmlExport() const { return fDynamicHtmlExport; }
  void SetDynamicHtmlExport(bool pValue) { fDynamicHtmlExport = pValue; }

  // --- Sources tests pin (process-wide; nullptr restores the system's) -------------------------
  using TProcessorCountSource = std::function<int()>;
  using TRandomSource = std::function<uint32_t(uint32_t pBound)>; // a number in [0, pBound)
  using TCommandLineSource = std::function<QStringList()>;        // index 0 the program
  using TDomainMemberTest = std::function<bool()>;
  // The node's value of pColumn under the filter pFilterViewType (the node comparer's
  // filtered value); NoPlainValue when it cannot be worked out.
  using TFilteredValueFunction = std::function<int64_t(IHierarchicalElement* pElement, const TShellColumnId& pColumn,
                                                       const TShellColumnId& pFilterViewType)>;
  static void SetProcessorCountSource(TProcessorCountSource pSource);
  static void SetRandomSource(TRandomSource pSource);
  static void SetCommandLineSource(TCommandLineSource pSource);
  static void SetDomainMemberTest(TDomainMemberTest pTest);
  static void SetFilteredValueFunction(TFilteredValueFunction pFunction);
  static QStringList CommandLine();

protected:
  void InitializeDefaults() override;
  void FillModelSettings(TModelSettings& pSettings) const override;
  void FreeOwnedObjects() override;

private:
  void InitializeFilter();
  void InitializeUILevel();
  void AddToExpression(const Ref<IExpression>& pCondition);
  bool IsFileHiddenByFilter(IHierarchicalElement* pElement) const;
  Ref<TMediaSettings> MediaSettingsOf(TMediaType pMediaType);
  void RepairOlderFile();
  void ApplyInstallSwitch();

  Ref<TGlobalOptions> fCopySource; // between construction and AfterConstruction only
  bool fGroupExtensions = true;
  bool fGroupUsers = false;
  TDateType fFileAgesDateType = dtLastChange;
  TUsernameFormat fUsernameFormat = unfUsernameOnly;
  QString fScanHistoryFile;
  QString fScanHistoryDatabase;
  bool fShareHistoryFile = false;
  bool fShareHistoryDatabase = false;
  QString fImportExportSettingsPath;
  QString fDefaultPathForXMLReport;
  bool fExpertMode = false;
  int fMinimumPathDepth = 0;
  QStringList fAdditionalDrivesForDriveList;
  std::unique_ptr<TQivPathList> fDriveListExcludes;
  TStartupBehaviour fStartupBehaviour = sbNothing;
  std::unique_ptr<TQivPathList> fStartupPaths;
  QString fLoadAndRunSearchOptionsPath;
  TVisibleChangesAfterCompare fCompareAdjustView{cacGrowthInTree, cacGrowthColumns};
  Ref<IUIOptions> fUILevelOptions;
  bool fShowUILevelDialog = false;
  int fLongPathLength = 260;
  uint32_t fRandomID = 0;
  TOptionsDoNotAskAgainSelection fOptionsDoNotAskAgainSelection = odnaaUndefined;
  TUserSelectionState fShowOverViewPanel = TUserSelectionState::UseDefault;
  bool fShowErrors = false;
  bool fGridLinesInDirectoryTree = false;
  bool fShowLongScanHint = true;
  Ref<IRecentlyUsedStrings> fRecentlyScanned;
  Ref<IExpression> fPersistedExpression;
  Ref<IPatterns> fPatterns;
  bool fArchiveBitFilesOnly = false;
  bool fExcludeOfflineFiles = false;
  int fCreatedPastDaysOnly = 0;
  TKorvalinOptionalStatistics fAskedForStatistics;
  bool fRestartAsAdminDialogShown = false;
  bool fDynamicHtmlExport = true;
};

// ---- Pieces of the unit that stand on their own ---------------------------------------------

// The default path of a scan-history file: pFileName in the program's folder when it
// exists there, or when the settings file lies in the program's folder (a portable
// installation); otherwise in the application-data folder (all users' when pShared).
QString DefaultScanHistoryPath(const QString& pFileName, const QString& pXMLFileName, bool pShared);

// The files ExportToZip takes, in this order, each from pFolder and only when it exists
// there: "scanhistory.xml", "scanhistory.sqlite", "FileSearchOptions.xml", pSettingsFileName.
QStringList SettingsZipFiles(const QString& pFolder, const QString& pSettingsFileName);

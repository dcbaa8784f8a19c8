// The disk-space settings: everything that scans, shows and exports disk usage reads its
// settings here, through Instance(). The class is abstract in use: the front ends create a
// descendant (the main window's or the search window's settings), never this class.
//
// Published here (written by every descendant): UseRibbonUI, ExportFontSize, PrefetchFiles,
// UnloadFiles, ShowDrivesPanel, DateTimeFormat, SizeUnit, Decimals, AclStringFormat,
// EnableDragDrop, TreemapEnableDragDrop, ShowGridLines, PDFEmbedFonts, ThemedContextMenus,
// SSHTimeOut, HTTPCAFile, SmbPort, SmbServerAccounts, DomainDirectories, AzureBlobHostSuffix, AzureBlobEndpoint,
// AzureBlobAllowPlainHttp, S3DefaultEndpoint, S3Endpoint, S3AllowPlainHttp, S3CompatibleEndpoint,
// S3CompatibleAllowPlainHttp, WebDavAllowPlainHttp, SharePointOnlineHostSuffix,
// SharePointAllowPlainHttp, SharePointTokenUrl, SharePointClientId, TelemetryBaseURL,
// CertificateFolder, CertificateUpdateProgram, IncludeColumnHeaderWhenResizing, LineHeight (not stored). Every
// other setting is public: a getter X() and, unless read-only, a setter SetX(v), for descendants to
// publish again. Deprecated ones (print margins, CdoTransportSettings,
// CheckAllMatchingPatterns) carry TQIVDeprecatedAttribute under the property name.
//
// Setters: "level" setters compare and set (equal values change nothing and notify
// nobody), else store and call Changed(level); the others only store.
//
// Process-wide copies written by setters: the date display format (DateTimeFormat), the
// Excel writer's size format (Decimals and InitializeDefaults only), the content search's
// text-file patterns (TextExtensions), the ACL text format (AclStringFormat has no field),
// and the snapshots the libraries below the settings read (TModelSettings, see
// PublishModelSettings; TNetSettings, see PublishNetSettings; TCertificateSettings, see
// PublishCertificateSettings).
//
// Registry-backed (no field): DisableSharePointSiteCollections, AADApplicationID,
// AADRedirectURI, under DefaultRegPath() in HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
//
// Threads: as the base classes. Setters, Assign, reading and writing run on the main
// thread; scan threads read values through Instance() without locks. Values a scan reads
// while it runs are atomics (enumerator flags, item-count and text-pattern copies live in
// their own race-free holders) or reach it through the model snapshot.
//
// Ownership: the object owns (counted references) its media settings, file type groups,
// file ages, mail, transport settings, pattern list, dictionaries, columns mapper and
// column sets; FreeOwnedObjects releases them.
#pragma once

#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/crypto/Qiv.Security.Certificates.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/time/Qiv.DateUtils.h"
#include "enumerators/Qiv.Security.AccessControl.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "fileops/Qiv.RenamingRules.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Mail.Cdo.h"
#include "reports/text/Qiv.Mail.Smtp.h"
#include "reports/text/Qiv.Mail.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "settings/Qiv.Options.TreeMap.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "settings/Qiv.VizoZorerEvorizizuz.UITypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <functional>

// ---- Enumerations of these settings -----------------------------------------------------

enum TAuthType : uint8_t { atSTSWithoutAssertion, atHTTP, atSTSWithAssertion, atADAL };
QIV_ENUM_NAMES(TAuthType, "atSTSWithoutAssertion", "atHTTP", "atSTSWithAssertion", "atADAL");
using TAuthTypes = TEnumSet<TAuthType, 4>;

// TBoldFactorType comes with the settings snapshot (model/Qiv.ModelSettings.h).

enum class TContextMenuEntry : uint8_t { None, Main, FileSearch };
QIV_ENUM_NAMES(TContextMenuEntry, "None", "Main", "FileSearch");
using TContextMenuEntries = TEnumSet<TContextMenuEntry, 3>;

enum THighlight : uint8_t { hlNone, hlDefault };
QIV_ENUM_NAMES(THighlight, "hlNone", "hlDefault");

enum THistoryShowType : uint8_t { st_size, st_alloc, st_average };
QIV_ENUM_NAMES(THistoryShowType, "st_size", "st_alloc", "st_average");
using THistoryShowTypes = TEnumSet<THistoryShowType, 3>;

enum class TTooltipStlye : uint8_t { TruncatedLabels, LongText, ContentPreview };
QIV_ENUM_NAMES(TTooltipStlye, "TruncatedLabels", "LongText", "ContentPreview");

class IHierarchicalElement;
class IScanRoots;

// ---- The settings class -----------------------------------------------------------------

class TQIVDiskSpaceGlobalOptions : public TQIVCommonGlobalOptions
{
  Q_OBJECT
  Q_PROPERTY(bool UseRibbonUI READ UseRibbonUI WRITE SetUseRibbonUI)
  Q_PROPERTY(int ExportFontSize READ ExportFontSize WRITE SetExportFontSize)
  Q_PROPERTY(bool PrefetchFiles READ PrefetchFiles WRITE SetPrefetchFiles)
  Q_PROPERTY(bool UnloadFiles READ UnloadFiles WRITE SetUnloadFiles)
  Q_PROPERTY(bool ShowDrivesPanel READ ShowDrivesPanel WRITE SetShowDrivesPanel)
  Q_PROPERTY(TDateFormat DateTimeFormat READ DateTimeFormat WRITE SetDateTimeFormat)
  Q_PROPERTY(TSizeUnit SizeUnit READ SizeUnit WRITE SetSizeUnit)
  Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
  Q_PROPERTY(TAclStringFormat AclStringFormat READ AclStringFormat WRITE SetAclStringFormat)
  Q_PROPERTY(bool EnableDragDrop READ EnableDragDrop WRITE SetEnableDragDrop)
  Q_PROPERTY(bool TreemapEnableDragDrop READ TreemapEnableDragDrop WRITE SetTreemapEnableDragDrop)
  Q_PROPERTY(bool ShowGridLines READ ShowGridLines WRITE SetShowGridLines)
  Q_PROPERTY(bool PDFEmbedFonts READ PDFEmbedFonts WRITE SetPDFEmbedFonts)
  Q_PROPERTY(bool ThemedContextMenus READ ThemedContextMenus WRITE SetThemedContextMenus)
  Q_PROPERTY(quint64 SSHTimeOut READ SSHTimeOut WRITE SetSSHTimeOut)
  Q_PROPERTY(QString HTTPCAFile READ HTTPCAFile WRITE SetHTTPCAFile)
  Q_PROPERTY(int SmbPort READ SmbPort WRITE SetSmbPort)
  Q_PROPERTY(QStringList SmbServerAccounts READ SmbServerAccounts WRITE SetSmbServerAccounts)
  Q_PROPERTY(QStringList DomainDirectories READ DomainDirectories WRITE SetDomainDirectories)
  Q_PROPERTY(QString AzureBlobHostSuffix READ AzureBlobHostSuffix WRITE SetAzureBlobHostSuffix)
  Q_PROPERTY(QString AzureBlobEndpoint READ AzureBlobEndpoint WRITE SetAzureBlobEndpoint)
  Q_PROPERTY(bool AzureBlobAllowPlainHttp READ AzureBlobAllowPlainHttp WRITE SetAzureBlobAllowPlainHttp)
  Q_PROPERTY(QString S3DefaultEndpoint READ S3DefaultEndpoint WRITE SetS3DefaultEndpoint)
  Q_PROPERTY(QString S3Endpoint READ S3Endpoint WRITE SetS3Endpoint)
  Q_PROPERTY(bool S3AllowPlainHttp READ S3AllowPlainHttp WRITE SetS3AllowPlainHttp)
  Q_PROPERTY(QString S3CompatibleEndpoint READ S3CompatibleEndpoint WRITE SetS3CompatibleEndpoint)
  Q_PROPERTY(bool S3CompatibleAllowPlainHttp READ S3CompatibleAllowPlainHttp WRITE SetS3CompatibleAllowPlainHttp)
  Q_PROPERTY(bool WebDavAllowPlainHttp READ WebDavAllowPlainHttp WRITE SetWebDavAllowPlainHttp)
  Q_PROPERTY(bool SharePointAllowPlainHttp READ SharePointAllowPlainHttp WRITE SetSharePointAllowPlainHttp)
  Q_PROPERTY(QString SharePointOnlineHostSuffix READ SharePointOnlineHostSuffix WRITE SetSharePointOnlineHostSuffix)
  Q_PROPERTY(QString SharePointTokenUrl READ SharePointTokenUrl WRITE SetSharePointTokenUrl)
  Q_PROPERTY(QString SharePointClientId READ SharePointClientId WRITE SetSharePointClientId)
  Q_PROPERTY(QString TelemetryBaseURL READ TelemetryBaseURL WRITE SetTelemetryBaseURL)
  Q_PROPERTY(QString CertificateFolder READ CertificateFolder WRITE SetCertificateFolder)
  Q_PROPERTY(QString CertificateUpdateProgram READ CertificateUpdateProgram WRITE SetCertificateUpdateProgram)
  Q_PROPERTY(bool IncludeColumnHeaderWhenResizing READ IncludeColumnHeaderWhenResizing WRITE
                 SetIncludeColumnHeaderWhenResizing)
  Q_PROPERTY(int LineHeight READ LineHeight WRITE SetLineHeight STORED false)
  // The search window's switches kept with these settings.
  Q_PROPERTY(bool TraverseContainerFiles READ TraverseContainerFiles WRITE SetTraverseContainerFiles)
  Q_PROPERTY(bool AutoCheckResults READ AutoCheckResults WRITE SetAutoCheckResults)
  Q_PROPERTY(bool SaveDuplicatesWithGroups READ SaveDuplicatesWithGroups WRITE SetSaveDuplicatesWithGroups)
  Q_PROPERTY(THighlight HighLightingMode READ HighLightingMode WRITE SetHighLightingMode)

public:
  using TUserLoginDictionary = ::TUserLoginDictionary;

  // No constructor of its own: those of the common settings.
  using TQIVCommonGlobalOptions::TQIVCommonGlobalOptions;
  ~TQIVDiskSpaceGlobalOptions() override;

  // The process-wide settings object as this class. Raises EInvalidOperation with
  // "TGlobalOptions.Instance must be assigned when calling this method, but it is not
  // assigned." when there is none, or when it is not of this class. Any thread.
  static TQIVDiskSpaceGlobalOptions* Instance();
  // Makes this object the process-wide settings object (debug-log line). Main thread.
  void AssignToGlobalInstance();

  // --- Object-wide operations ----------------------------------------------------------------
  bool ReadOptions(bool pReadRegisteredObjects) override;
  void ResetToFactorySettings() override;
  void Assign(TPersistent* Source) override;
  void EnableSystemStyleHooks(bool pEnabled) override;
  void EnableTaskDialogStyles(bool pEnabled) override;
  virtual void ResetChartColors();
  // The user's colour of a chart segment's key (CustomSliceColors), in force at once.
  void SetCustomSliceColor(const QString& pKey, TColor pColor);
  // The content search's default include expression: OR of the file type groups of
  // fFileContentDefaultIncludes, starting from an empty AND.
  Ref<IExpression> GetContentIncludeExpression() const;
  // Simple mode: "file", "sharepoint:", "outlook:"; else every registered enumerator's.
  virtual QStringList GetSupportedProtocols();
  virtual void AddOrSetUserLogin(const QString& pIdentifier, const QString& pPassword);
  // --- The portable copy of the installation (Korvalin.Options.Portable.cpp) ----------------
  // Copies the program files and the settings files into pDestination, an existing folder
  // outside the program's own, with a progress window, and adapts the copy so that it keeps
  // its settings and scan history beside itself. True when every file was copied; false
  // with PortableCopyError saying why (files copied before a failure stay). Does not change
  // this object's settings; writes them first when they are kept in a file.
  virtual bool CreatePortableInstance(const QString& pDestination);
  // The program's files (full paths), in copy order: the executable.
  virtual QStringList GetPortableFileList();
  // The settings files (bare names in the settings folder): the name of XMLFileName.
  virtual QStringList GetPortableSettingsFileList();
  // The last step on the copy's folder; nothing here (the subclasses add theirs).
  virtual void AdjustPortableInstance(const QString& pBasePath);
  QString PortableCopyError() const { return fPortableCopyError; }
  // Restarts elevated when AlwaysStartAsAdministrator asks for it (see the .cpp); true when
  // this instance should end.
  bool CheckStartAsAdmin();
  // Restarts elevated with this process's switches (without the scan paths and "/SCAN")
  // and the roots' paths; writes the settings first when the save rule allows and asks the
  // application to quit when the start succeeded.
  static void RestartAsAdmin(const QStringList& pRootPaths);
  // The arguments of that restart: the kept switches of pArguments (index 0 not the
  // program), then each root path as one argument (paths with blanks stay whole).
  static QStringList RestartArguments(const QStringList& pRootPaths, const QStringList& pArguments);
  // How the program is started elevated (default: pkexec through TProcess's "runas"
  // verb); tests install their own. Main thread.
  using TElevatedStart = std::function<bool(const QString& pProgram, const QStringList& pArguments)>;
  static void SetElevatedStart(TElevatedStart pStart);

  // Marks the deprecated properties (print margins, CdoTransportSettings,
  // CheckAllMatchingPatterns) on the class that publishes them; answers true. Call once at
  // namespace scope for each publishing class.
  static bool RegisterDeprecatedProperties(const QMetaObject* pPublishingClass);

  // --- Queries -------------------------------------------------------------------------------
  virtual bool IsDarkMode() const;
  virtual bool IsSimpleMode() const { return false; }
  virtual bool IsExpertMode() const { return false; }
  virtual bool IsUnattendedRun() const;
  virtual bool ClearPresenterColumnsOnReading() const { return false; }
  virtual bool AllowDeleteHistoryPoints() const;
  virtual bool AllowRelocateHistory() const;
  virtual bool AllowClearHistory() const;
  virtual bool AllowRenaming() const;
  virtual bool AllowDragDrop() const;
  virtual bool PerformDefaultActionsOnFiles() const;
  virtual bool ShowExplorerContextMenuInCharts() const;
  virtual bool Windows11ContextMenu() const { return false; }
  virtual bool IHierarchicalElement_IsVisible(IHierarchicalElement* pElement) const;
  virtual TColor GetGroupBackgroundColor() const;
  // Writes the file managers' folder menus of pValue (desktop/Korvalin.Desktop.ServiceMenus.h)
  // and stores it. The set is normalised first: empty means both entries, None beside other
  // entries is dropped. Nothing is written when the normalised set equals the stored one,
  // unless pForce or the switch INSTALL is on the command line. A failure stores [None] and
  // shows the error. Called on the process-wide settings object (the setter).
  virtual void ApplyContextMenuEntriesToRegistry(TContextMenuEntries pValue, bool pForce);
  // The switch REMOVECONTEXTMENU: ContextMenuEntries := [None] on the process-wide settings
  // object, which removes every menu.
  static void RemoveContextMenuCmdLineSwitch();

  // The process-wide date display format of the hierarchical data (DateTimeFormat writes
  // it). Any thread.
  static TDateFormat CurrentDateTimeFormat() noexcept;
  static void SetCurrentDateTimeFormat(TDateFormat pValue) noexcept;

  // --- View and tree -------------------------------------------------------------------------
  TShellColumnId ViewMode() const { return fViewMode; }
  // Only the columns of vt_Allocated, vt_Size, vt_Files and vt_Percent are taken.
  virtual void SetViewMode(const TShellColumnId& pValue);
  TViewType ViewType() const;
  void SetViewType(TViewType pValue);
  TShellColumnId DefaultViewTypeForPercent() const { return fDefaultViewTypeForPercent; }
  TShellColumnId SortBy() const { return fSortBy; }
  void SetSortBy(const TShellColumnId& pValue);
  TShellColumnId FilteredViewType() const { return fFilteredViewType; }
  void SetFilteredViewType(const TShellColumnId& pValue);
  TRecursionLevel FinalExpandLevel() const { return fFinalExpandLevel; }
  void SetFinalExpandLevel(const TRecursionLevel& pValue);
  int64_t FinalExpandSize() const;
  void SetFinalExpandSize(int64_t pValue);
  bool FilesInTree() const;
  void SetFilesInTree(bool pValue);
  bool ExpandFilesItems() const { return fExpandFilesItems; }
  void SetExpandFilesItems(bool pValue) { fExpandFilesItems = pValue; }
  bool HideEmptyFolders() const { return fHideEmptyFolders; }
  void SetHideEmptyFolders(bool pValue);
  bool HideSmallFolders() const { return fHideSmallFolders; }
  void SetHideSmallFolders(bool pValue);
  bool ShowDetailsColumnsInTree() const { return fShowDetailsColumnsInTree; }
  void SetShowDetailsColumnsInTree(bool pValue) { fShowDetailsColumnsInTree = pValue; }
  bool ShowPrecedingValuesInNameColumn() const { return fShowPrecedingValuesInNameColumn; }
  void SetShowPrecedingValuesInNameColumn(bool pValue);
  bool ShowCheckBoxesInDetails() const { return fShowCheckBoxesInDetails; }
  void SetShowCheckBoxesInDetails(bool pValue);
  bool ShowGridLines() const { return fShowGridLines; }
  void SetShowGridLines(bool pValue);
  bool ShowDrivesPanel() const { return fShowDrivesPanel; }
  virtual void SetShowDrivesPanel(bool pValue) { fShowDrivesPanel = pValue; }
  bool ShowInidcatorBarsInTree() const { return fShowIndicatorBarsInTree; }
  void SetShowInidcatorBarsInTree(bool pValue) { fShowIndicatorBarsInTree = pValue; }
  TColor IndicatorBarColor1() const { return fIndicatorBarColor1; }
  void SetIndicatorBarColor1(TColor pValue) { fIndicatorBarColor1 = pValue; }
  TColor IndicatorBarColor2() const { return fIndicatorBarColor2; }
  void SetIndicatorBarColor2(TColor pValue) { fIndicatorBarColor2 = pValue; }
  int LineHeight() const { return fDefaultLineHeight; }
  void SetLineHeight(int pValue);
  bool IncludeColumnHeaderWhenResizing() const { return fIncludeColumnHeaderWhenResizing; }
  void SetIncludeColumnHeaderWhenResizing(bool pValue) { fIncludeColumnHeaderWhenResizing = pValue; }
  bool DriveListShowShellObjectNames() const { return fDriveListShowShellObjectNames; }
  void SetDriveListShowShellObjectNames(bool pValue);
  TMetaDataArray VisibleDriveListCustomColumns() const { return fVisibleDriveListCustomColumns; }
  void SetVisibleDriveListCustomColumns(const TMetaDataArray& pValue) { fVisibleDriveListCustomColumns = pValue; }
  int RefreshInterval() const { return fRefreshInterval; }
  void SetRefreshInterval(int pValue);
  bool UpdateRightPane() const { return fUpdateRightPane; }
  void SetUpdateRightPane(bool pValue);
  bool WrapOverviewPanel() const { return fWrapOverViewPanel; }
  void SetWrapOverviewPanel(bool pValue) { fWrapOverViewPanel = pValue; }
  bool GroupScans() const { return fGroupScans; }
  void SetGroupScans(bool pValue);
  TTooltipStlye TooltipStyle() const { return fToolTipStyle; }
  void SetTooltipStyle(TTooltipStlye pValue);
  THighlight HighLightingMode() const { return fHighLightingMode; }
  void SetHighLightingMode(THighlight pValue) { fHighLightingMode = pValue; }
  TColor LimitElementHighlightColor() const { return fLimitElementHighlightColor; }
  TColor GroupBackgroundColor() const { return GetGroupBackgroundColor(); }
  int BoldFactor() const { return fBoldFactor; }
  void SetBoldFactor(int pValue)
  {
    fBoldFactor = pValue;
    PublishModelSettings();
  }
  TBoldFactorType BoldFactorType() const { return fBoldFactorType; }
  void SetBoldFactorType(TBoldFactorType pValue)
  {
    fBoldFactorType = pValue;
    PublishModelSettings();
  }
  virtual bool ColorForCompressed() const { return fColorForCompressed; }
  virtual void SetColorForCompressed(bool pValue)
  {
    fColorForCompressed = pValue;
    PublishModelSettings();
  }
  // Dark mode answers the light variants whatever was set.
  TColor ColorFullCompressed() const;
  TColor ColorPartialCompressed() const;
  bool ColorForLongPaths() const { return fColorForLongPaths; }
  void SetColorForLongPaths(bool pValue)
  {
    fColorForLongPaths = pValue;
    PublishModelSettings();
  }
  bool DetermineIconsOnFileExt() const { return fDetermineIconsOnFileExt; }
  void SetDetermineIconsOnFileExt(bool pValue) { fDetermineIconsOnFileExt = pValue; }
  bool MatchNormalizedText() const { return fMatchNormalizedText; }
  void SetMatchNormalizedText(bool pValue);
  // Always false in this class.
  virtual bool ShowDetailsPlain() const { return false; }
  virtual void SetShowDetailsPlain(bool pValue) { fShowDetailsPlain = pValue; }
  virtual bool ShowSizeChangesIfCompared() const { return false; }
  virtual TUIStyle UIStyle() const { return fUIStyle; }
  virtual void SetUIStyle(TUIStyle pValue);
  virtual TTouchMode TouchMode() const { return fTouchMode; }
  virtual void SetTouchMode(TTouchMode pValue);
  bool UseRibbonUI() const { return fUseRibbonUI; }
  void SetUseRibbonUI(bool pValue) { fUseRibbonUI = pValue; }
  virtual bool ThemedContextMenus() const { return fThemedContextMenus; }
  virtual void SetThemedContextMenus(bool pValue) { fThemedContextMenus = pValue; }
  virtual bool EnableDragDrop() const { return fEnableDragDrop; }
  virtual void SetEnableDragDrop(bool pValue) { SetValue(fEnableDragDrop, pValue, ualConfigChanged); }
  bool TreemapEnableDragDrop() const { return fTreemapEnableDragDrop; }
  void SetTreemapEnableDragDrop(bool pValue);
  int8_t OptionsTabIndex() const { return fOptionsTabIndex; }
  void SetOptionsTabIndex(int8_t pValue) { fOptionsTabIndex = pValue; }
  bool ShowFirstRunWizard() const { return fShowFirstRunWizard; }
  virtual void SetShowFirstRunWizard(bool pValue) { fShowFirstRunWizard = pValue; }
  QString LastSelectedPath() const { return fLastSelectedPath; }
  void SetLastSelectedPath(const QString& pValue) { fLastSelectedPath = pValue; }

  // --- Size, date and permission display -----------------------------------------------------
  TSizeUnit SizeUnit() const { return SizeFormat().SizeUnit; }
  virtual void SetSizeUnit(TSizeUnit pValue);
  int Decimals() const { return SizeFormat().Decimals; }
  // Also copies the size format to the Excel writer, changed or not.
  virtual void SetDecimals(int pValue);
  TIncludeUnit IncludeUnit() const { return SizeFormat().IncludeUnit; }
  void SetIncludeUnit(TIncludeUnit pValue);
  TDateFormat DateTimeFormat() const { return fDateTimeFormat; }
  void SetDateTimeFormat(TDateFormat pValue);
  TAclStringFormat AclStringFormat() const;
  void SetAclStringFormat(TAclStringFormat pValue);

  // --- Scanning ------------------------------------------------------------------------------
  virtual THierarchicalEnumeratorFlags HierarchicalEnumeratorOptions() const;
  virtual void SetHierarchicalEnumeratorOptions(THierarchicalEnumeratorFlags pValue);
  bool FollowReparsePoints() const;
  void SetFollowReparsePoints(bool pValue);
  virtual bool TrackSharePointFileVersions() const;
  virtual void SetTrackSharePointFileVersions(bool pValue);
  bool FollowLinkIfParentIsLink() const;
  void SetFollowLinkIfParentIsLink(bool pValue);
  bool FollowLinkIfAllSiblingsAreLinks() const;
  void SetFollowLinkIfAllSiblingsAreLinks(bool pValue);
  virtual bool FolderDateBasedOnFilesOnly() const { return fFolderDateBasedOnFilesOnly; }
  virtual void SetFolderDateBasedOnFilesOnly(bool pValue)
  {
    fFolderDateBasedOnFilesOnly = pValue;
    PublishModelSettings();
  }
  bool FileAgeStatistics() const { return fFileAgeStatistics; }
  void SetFileAgeStatistics(bool pValue) { fFileAgeStatistics = pValue; }
  bool GroupExtensionsByFileType() const { return fGroupExtensionsByFileType; }
  virtual void SetGroupExtensionsByFileType(bool pValue);
  // Created when missing.
  virtual IFileTypeGroups* FileTypes();
  IFileAges* FileAges() const { return fFileAges.get(); }
  void SetFileAges(IFileAges* pValue)
  {
    fFileAges = pValue;
    PublishModelSettings();
  }
  bool TraverseContainerFiles() const { return fTraverseContainerFiles; }
  void SetTraverseContainerFiles(bool pValue) { fTraverseContainerFiles = pValue; }
  bool PrefetchFiles() const { return fPrefetchFiles; }
  void SetPrefetchFiles(bool pValue)
  {
    fPrefetchFiles = pValue;
    PublishModelSettings();
  }
  bool UnloadFiles() const { return fUnloadFiles; }
  void SetUnloadFiles(bool pValue)
  {
    fUnloadFiles = pValue;
    PublishModelSettings();
  }
  int NumberOfTopFiles() const { return fNumberOfTopFiles; }
  void SetNumberOfTopFiles(int pValue)
  {
    fNumberOfTopFiles = pValue;
    PublishModelSettings();
  }
  bool UseSizeOnStorageforCompare() const { return fUseSizeOnStorageforCompare; }
  void SetUseSizeOnStorageforCompare(bool pValue)
  {
    fUseSizeOnStorageforCompare = pValue;
    PublishModelSettings();
  }
  TEstimatedItemCountDictionary* EstimatedItemCount() const { return fEstimatedItemCount.get(); }
  void SetEstimatedItemCount(TEstimatedItemCountDictionary* pValue) { fEstimatedItemCount = pValue; }
  // Created when missing.
  virtual TUserLoginDictionary* UserLogins();
  uint64_t SSHTimeOut() const { return fSSHTimeOut; }
  void SetSSHTimeOut(uint64_t pValue) { fSSHTimeOut = pValue; }
  // The PEM file of the certificate authorities that https requests of the cloud targets
  // and downloads trust; empty: the system's store. Published to the HTTP layer.
  QString HTTPCAFile() const { return fHTTPCAFile; }
  void SetHTTPCAFile(const QString& pValue);
  // The SMB servers and the directories of domains (the forms are TNetSettings'): the port
  // of SMB sessions (445), the accounts of servers, the directories of domains. No password
  // is a setting: the login store keeps them ("USER TAB smb TAB SERVER", "BINDDN TAB ldap
  // TAB DOMAIN"). Published to the network layer.
  int SmbPort() const { return fSmbPort; }
  void SetSmbPort(int pValue);
  QStringList SmbServerAccounts() const { return fSmbServerAccounts; }
  void SetSmbServerAccounts(const QStringList& pValue);
  QStringList DomainDirectories() const { return fDomainDirectories; }
  void SetDomainDirectories(const QStringList& pValue);
  // The Blob service target: the host suffix of the accounts' public addresses
  // (".blob.core.windows.net"); the blob service's address that replaces "https://" +
  // account + suffix when not empty (an emulator's or a private endpoint); whether that
  // address may be plain http to another machine. Published to the HTTP layer.
  QString AzureBlobHostSuffix() const { return fAzureBlobHostSuffix; }
  void SetAzureBlobHostSuffix(const QString& pValue);
  QString AzureBlobEndpoint() const { return fAzureBlobEndpoint; }
  void SetAzureBlobEndpoint(const QString& pValue);
  bool AzureBlobAllowPlainHttp() const { return fAzureBlobAllowPlainHttp; }
  void SetAzureBlobAllowPlainHttp(bool pValue);
  // The S3 targets: the Amazon S3 endpoint host ("s3.amazonaws.com"); an endpoint that
  // replaces it for "s3:" scans, and one that replaces the address's endpoint for "s3c:"
  // scans (host[:port], "http://" or "https://" before it allowed; empty: none); and
  // whether plain http may go to hosts other than this machine (off: https only).
  QString S3DefaultEndpoint() const { return fS3DefaultEndpoint; }
  void SetS3DefaultEndpoint(const QString& pValue) { fS3DefaultEndpoint = pValue; }
  QString S3Endpoint() const { return fS3Endpoint; }
  void SetS3Endpoint(const QString& pValue) { fS3Endpoint = pValue; }
  bool S3AllowPlainHttp() const { return fS3AllowPlainHttp; }
  void SetS3AllowPlainHttp(bool pValue) { fS3AllowPlainHttp = pValue; }
  QString S3CompatibleEndpoint() const { return fS3CompatibleEndpoint; }
  void SetS3CompatibleEndpoint(const QString& pValue) { fS3CompatibleEndpoint = pValue; }
  bool S3CompatibleAllowPlainHttp() const { return fS3CompatibleAllowPlainHttp; }
  void SetS3CompatibleAllowPlainHttp(bool pValue) { fS3CompatibleAllowPlainHttp = pValue; }
  // The WebDAV target: whether its addresses may be plain http to a host other than this
  // machine (off: https only, http to this machine). Published to the HTTP layer.
  bool WebDavAllowPlainHttp() const { return fWebDavAllowPlainHttp; }
  void SetWebDavAllowPlainHttp(bool pValue);
  // Whether the SharePoint target's addresses may be plain http to a host other than this
  // machine (off: https only, http to this machine). Published to the HTTP layer.
  bool SharePointAllowPlainHttp() const { return fSharePointAllowPlainHttp; }
  void SetSharePointAllowPlainHttp(bool pValue);
  // The host suffix of the SharePoint online service (".sharepoint.com"): web addresses on
  // it are SharePoint targets, not WebDAV folders. Published to the HTTP layer.
  QString SharePointOnlineHostSuffix() const { return fSharePointOnlineHostSuffix; }
  void SetSharePointOnlineHostSuffix(const QString& pValue);
  // The SharePoint target's OAuth2 sign-in: the identity service's token endpoint and the
  // application id registered there (empty: that sign-in is refused). Published to the
  // HTTP layer.
  QString SharePointTokenUrl() const { return fSharePointTokenUrl; }
  void SetSharePointTokenUrl(const QString& pValue);
  QString SharePointClientId() const { return fSharePointClientId; }
  void SetSharePointClientId(const QString& pValue);
  // The address of the usage-statistics service, without its paths (the net settings'
  // TelemetryBaseUrl); https, or plain http to this machine only.
  QString TelemetryBaseURL() const { return fTelemetryBaseURL; }
  void SetTelemetryBaseURL(const QString& pValue);
  // The CA folder below which the certificate stores are kept
  // ("/usr/local/share/ca-certificates"), and the program run without arguments after a
  // change of the trusted ones ("update-ca-certificates"; empty: none). Published to the
  // certificate layer.
  QString CertificateFolder() const { return fCertificateFolder; }
  void SetCertificateFolder(const QString& pValue);
  QString CertificateUpdateProgram() const { return fCertificateUpdateProgram; }
  void SetCertificateUpdateProgram(const QString& pValue);
  virtual int MaxThrottleWaitTime() const { return fMaxThrottleWaitTime; }
  virtual void SetMaxThrottleWaitTime(int pValue)
  {
    fMaxThrottleWaitTime = pValue;
    PublishModelSettings();
  }
  TAuthTypes AuthTypesToTest() const { return fAuthTypesToTest; }
  void SetAuthTypesToTest(TAuthTypes pValue) { fAuthTypesToTest = pValue; }
  bool SaveGoogleDriveToken() const { return fSaveGoogleDriveToken; }
  void SetSaveGoogleDriveToken(bool pValue) { fSaveGoogleDriveToken = pValue; }
  // Registry-backed (see the file comment).
  bool GetDisableSiteCollections() const;
  void SetDisableSiteCollections(bool pValue);
  bool DisableSharePointSiteCollections() const { return GetDisableSiteCollections(); }
  void SetDisableSharePointSiteCollections(bool pValue) { SetDisableSiteCollections(pValue); }
  QString AADApplicationID() const;
  void SetAADApplicationID(const QString& pValue);
  QString AADRedirectURI() const;
  void SetAADRedirectURI(const QString& pValue);
  bool EnableMultitenantRegistration() const { return fEnableMultitenantRegistration; }
  void SetEnableMultitenantRegistration(bool pValue) { fEnableMultitenantRegistration = pValue; }
  virtual bool UseIndexServer() const { return fUseIndexServer; }
  virtual void SetUseIndexServer(bool pValue) { fUseIndexServer = pValue; }
  QString IndexServerName() const { return fIndexServerName; }
  virtual void SetIndexServerName(const QString& pValue) { fIndexServerName = pValue; }
  int IndexServerPort() const { return fIndexServerPort; }
  virtual void SetIndexServerPort(int pValue) { fIndexServerPort = pValue; }
  bool IndexServerReachable() const { return fIndexServerReachable; }
  void SetIndexServerReachable(bool pValue) { fIndexServerReachable = pValue; }
  virtual bool IndexServerAllowInsecureCertificates() const { return fIndexServerAllowInsecureCertificates; }
  virtual void SetIndexServerAllowInsecureCertificates(bool pValue) { fIndexServerAllowInsecureCertificates = pValue; }
  // Always empty; the setter ignores the value.
  virtual QString IndexServerCertificateThumbprint() const { return QString(); }
  virtual void SetIndexServerCertificateThumbprint(const QString&) {}
  int IndexServerRequestReadTimeout() const { return fIndexServerRequestReadTimeout; }
  void SetIndexServerRequestReadTimeout(int pValue) { fIndexServerRequestReadTimeout = pValue; }
  QString TextExtensions() const { return fTextExtensions; }
  // Also copies the value to the content search's process-wide text-file patterns.
  void SetTextExtensions(const QString& pValue);
  bool ShowIFilterNotRegisteredWarning() const { return fShowIFilterNotRegisteredWarning; }
  void SetShowIFilterNotRegisteredWarning(bool pValue) { fShowIFilterNotRegisteredWarning = pValue; }
  QStringList FileContentExcludedGroups() const { return fFileContentExcludedGroups; }
  QStringList FileContentDefaultIncludes() const { return fFileContentDefaultIncludes; }

  // --- Charts, treemap and history -----------------------------------------------------------
  QUuid ChartTypeOnChartPageID() const { return fChartTypeOnChartPageID; }
  // The details list's id becomes the pie chart's.
  void SetChartTypeOnChartPageID(const QUuid& pValue);
  bool Chart3D() const { return fChart3D; }
  virtual void SetChart3D(bool pValue);
  bool ChartShowLegend() const { return fChartShowLegend; }
  virtual void SetChartShowLegend(bool pValue);
  bool ChartShowLabels() const { return fChartShowLabels; }
  void SetChartShowLabels(bool pValue);
  bool ShowSmallChartLabels() const { return fShowSmallChartLabels; }
  void SetShowSmallChartLabels(bool pValue);
  bool ChartShowGrid() const { return fChartShowGrid; }
  void SetChartShowGrid(bool pValue);
  bool ChartVerticalGrid() const { return fChartVerticalGrid; }
  void SetChartVerticalGrid(bool pValue);
  bool ChartHorizontalGrid() const { return fChartHorizontalGrid; }
  virtual void SetChartHorizontalGrid(bool pValue);
  bool ChartShowGradient() const { return fChartShowGradient; }
  void SetChartShowGradient(bool pValue);
  bool ChartSegmentGradient() const { return fChartSegmentGradient; }
  void SetChartSegmentGradient(bool pValue);
  bool ChartShowFreeSpace() const { return fChartShowFreeSpace; }
  void SetChartShowFreeSpace(bool pValue);
  bool ChartShowCosts() const { return fChartShowCosts; }
  void SetChartShowCosts(bool pValue);
  bool ChartShowPointsInLineSeries() const { return fChartShowPointsInLineSeries; }
  void SetChartShowPointsInLineSeries(bool pValue);
  bool ChartShowZeroInHistory() const { return fChartShowZeroInHistory; }
  void SetChartShowZeroInHistory(bool pValue);
  bool ChartShowLongTooltips() const { return fChartShowLongTooltips; }
  void SetChartShowLongTooltips(bool pValue) { fChartShowLongTooltips = pValue; }
  bool ChartHistoryShowMarks() const { return fChartHistoryShowMarks; }
  void SetChartHistoryShowMarks(bool pValue);
  bool ChartHistoryEqualizeSeries() const { return fChartHistoryEqualizeSeries; }
  void SetChartHistoryEqualizeSeries(bool pValue);
  bool ChartHistoryIgnoreExcludePattern() const { return fChartHistoryIgnoreExcludePattern; }
  void SetChartHistoryIgnoreExcludePattern(bool pValue);
  int ChartSegmentsPerInterval() const { return fChartSegmentsPerInterval; }
  void SetChartSegmentsPerInterval(int pValue) { fChartSegmentsPerInterval = pValue; }
  int ChartSegmentZoom() const { return fChartSegmentZoom; }
  void SetChartSegmentZoom(int pValue);
  int ChartOtherSliceValue() const { return fChartOtherSliceValue; }
  void SetChartOtherSliceValue(int pValue);
  TColor ChartOtherSliceColor() const { return fChartOtherSliceColor; }
  void SetChartOtherSliceColor(TColor pValue) { fChartOtherSliceColor = pValue; }
  TColor ChartFreeSpaceColor() const { return fChartFreeSpaceColor; }
  void SetChartFreeSpaceColor(TColor pValue) { fChartFreeSpaceColor = pValue; }
  TColor ChartColorizeColor() const { return fChartColorizeColor; }
  void SetChartColorizeColor(TColor pValue) { fChartColorizeColor = pValue; }
  bool ChartTreemap3D() const { return fChartTreemap3D; }
  virtual void SetChartTreemap3D(bool pValue);
  TTreeMapAdditionalOptions TreeMapAdditionalOptions() const { return fTreeMapAdditionalOptions; }
  void SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions pValue);
  int TreeMapCellPadding() const { return fTreeMapCellPadding; }
  void SetTreeMapCellPadding(int pValue);
  int TreeMapBorderWidth() const { return fTreeMapBorderWidth; }
  void SetTreeMapBorderWidth(int pValue);
  int TreeMap2DMinimumSize() const { return fTreeMap2DMinimumSize; }
  void SetTreeMap2DMinimumSize(int pValue) { fTreeMap2DMinimumSize = pValue; }
  int SizeArrayTreemapMinimumSize() const { return fSizeArrayTreemapMinimumSize; }
  void SetSizeArrayTreemapMinimumSize(int pValue) { fSizeArrayTreemapMinimumSize = pValue; }
  THistoryShowTypes HistoryShowTypes() const { return fHistoryShowTypes; }
  void SetHistoryShowTypes(THistoryShowTypes pValue);
  bool HistoryShowTotalDiskSpace() const { return fHistoryShowTotalDiskSpace; }
  void SetHistoryShowTotalDiskSpace(bool pValue);
  TShellColumnId CostViewType() const { return fCostViewType; }
  void SetCostViewType(const TShellColumnId& pValue)
  {
    fCostViewType = pValue;
    PublishModelSettings();
  }
  double DefaultCostPerGB() const { return fDefaultCostPerGB; }
  void SetDefaultCostPerGB(double pValue)
  {
    fDefaultCostPerGB = pValue;
    PublishModelSettings();
  }
  QString DefaultCostUnit() const { return fDefaultCostUnit; }
  void SetDefaultCostUnit(const QString& pValue)
  {
    fDefaultCostUnit = pValue;
    PublishModelSettings();
  }

  // --- Export, print and mail ----------------------------------------------------------------
  // Created when missing.
  IMediaOptions* Media();
  TMediaType DefaultScreenMediaType() const { return fDefaultScreenMediaType; }
  void SetDefaultScreenMediaType(TMediaType pValue)
  {
    fDefaultScreenMediaType = pValue;
    PublishModelSettings();
  }
  int ExportFontSize() const { return fExportFontSize; }
  void SetExportFontSize(int pValue)
  {
    fExportFontSize = pValue;
    PublishModelSettings();
  }
  bool PDFEmbedFonts() const { return fPDFEmbedFonts; }
  void SetPDFEmbedFonts(bool pValue)
  {
    fPDFEmbedFonts = pValue;
    PublishModelSettings();
  }
  TFileFilter LastListExportType() const { return fLastListExportType; }
  void SetLastListExportType(TFileFilter pValue) { fLastListExportType = pValue; }
  TFileFilter LastReportType() const { return fLastReportType; }
  void SetLastReportType(TFileFilter pValue) { fLastReportType = pValue; }
  QString HTMLStyleSheet() const { return fHTMLStyleSheet; }
  void SetHTMLStyleSheet(const QString& pValue)
  {
    fHTMLStyleSheet = pValue;
    PublishModelSettings();
  }
  QString LastExportPath() const { return fLastExportPath; }
  void SetLastExportPath(const QString& pValue) { fLastExportPath = pValue; }
  QString ExportTitle() const { return fExportTitle; }
  void SetExportTitle(const QString& pValue)
  {
    fExportTitle = pValue;
    PublishModelSettings();
  }
  QString DefaultExcelExportFileW() const { return fDefaultExcelExportFile; }
  void SetDefaultExcelExportFileW(const QString& pValue)
  {
    fDefaultExcelExportFile = pValue;
    PublishModelSettings();
  }
  QString DefaultExcelExportSheetName() const { return fDefaultExcelExportSheetName; }
  void SetDefaultExcelExportSheetName(const QString& pValue)
  {
    fDefaultExcelExportSheetName = pValue;
    PublishModelSettings();
  }
  bool ExportGroupsExpanded() const { return fExportGroupsExpanded; }
  void SetExportGroupsExpanded(bool pValue)
  {
    fExportGroupsExpanded = pValue;
    PublishModelSettings();
  }
  bool OpenSavedFiles() const { return fOpenSavedFiles; }
  void SetOpenSavedFiles(bool pValue)
  {
    fOpenSavedFiles = pValue;
    PublishModelSettings();
  }
  bool CloseAfterExport() const { return fCloseAfterExport; }
  void SetCloseAfterExport(bool pValue)
  {
    fCloseAfterExport = pValue;
    PublishModelSettings();
  }
  // The text medium's flag; the setter writes text, CSV, HTML, PDF and Excel.
  bool AppendtoFiles();
  void SetAppendtoFiles(bool pValue);
  bool OrientationLandscape() const { return fOrientationLandscape; }
  void SetOrientationLandscape(bool pValue)
  {
    fOrientationLandscape = pValue;
    PublishModelSettings();
  }
  // Deprecated: the setters take tenths and write the printer medium's margin (value / 10).
  int PrintMarginLeft() const { return fPrintMarginLeft; }
  void SetPrintMarginLeft(int pValue);
  int PrintMarginTop() const { return fPrintMarginTop; }
  void SetPrintMarginTop(int pValue);
  int PrintMarginRight() const { return fPrintMarginRight; }
  void SetPrintMarginRight(int pValue);
  int PrintMarginBottom() const { return fPrintMarginBottom; }
  void SetPrintMarginBottom(int pValue);
  TEmailTransportType EmailTransportType() const { return fEmailTransportType; }
  void SetEmailTransportType(TEmailTransportType pValue)
  {
    fEmailTransportType = pValue;
    PublishModelSettings();
  }
  virtual IMail* Mail();
  virtual void SetMail(IMail* pValue);
  virtual ISmtpTransportSettings* MailTransportSettings() const;
  virtual void SetMailTransportSettings(ISmtpTransportSettings* pValue);
  // Deprecated: the setter stores, then the SMTP settings take the value over.
  virtual ICdoTransportSettings* CdoTransportSettings() const;
  virtual void SetCdoTransportSettings(ICdoTransportSettings* pValue);
  bool UseSimpleMailBody() const { return fUseSimpleMailBody; }
  void SetUseSimpleMailBody(bool pValue)
  {
    fUseSimpleMailBody = pValue;
    PublishModelSettings();
  }
  bool EmailIfResultsFound() const { return fEmailIfResultsFound; }
  void SetEmailIfResultsFound(bool pValue) { fEmailIfResultsFound = pValue; }
  // The main column set; none in this class (descendants create it).
  IViewTypeColumns* Columns() const { return fColumns.get(); }
  // Created when missing.
  TPresenterColumnsDictionary* ListPresenterColumns();
  void SetListPresenterColumns(TPresenterColumnsDictionary* pValue) { fListPresenterColumns = pValue; }
  // Created when missing.
  IColumnsMapper* CustomColumnsMapper();
  void SetCustomColumnsMapper(IColumnsMapper* pValue)
  {
    fCustomColumnsMapper = pValue;
    PublishModelSettings();
  }
  TSerializableGUIDIntegerDictionary* ThumbnailModes();
  void SetThumbnailModes(TSerializableGUIDIntegerDictionary* pValue);

  // --- Search results and file operations ----------------------------------------------------
  bool AutoCheckResults() const { return fAutoCheckResults; }
  void SetAutoCheckResults(bool pValue) { fAutoCheckResults = pValue; }
  IPatterns* CheckAllMatchingPatterns() const { return fCheckAllMatchingPatterns.get(); }
  bool SaveDuplicatesWithGroups() const { return fSaveDuplicatesWithGroups; }
  void SetSaveDuplicatesWithGroups(bool pValue)
  {
    fSaveDuplicatesWithGroups = pValue;
    PublishModelSettings();
  }
  TFileOperationOptions LastUsedFileOperationOptions() const { return fLastUsedFileOperationOptions; }
  void SetLastUsedFileOperationOptions(const TFileOperationOptions& pValue) { fLastUsedFileOperationOptions = pValue; }
  virtual TRenamingConfigurations RenamingRules() const { return fRenamingRules; }
  virtual void SetRenamingRules(const TRenamingConfigurations& pValue) { fRenamingRules = pValue; }
  // Any thread: the file-operation engine reads it on its workers.
  virtual bool SingleThreadedFileOperations() const { return fSingleThreadedFileOperations.load(); }
  virtual void SetSingleThreadedFileOperations(bool pValue) { fSingleThreadedFileOperations.store(pValue); }

  // --- Access modes and desktop integration --------------------------------------------------
  bool ReadOnlyMode() const { return fReadOnlyMode; }
  void SetReadOnlyMode(bool pValue);
  bool RestrictedMode() const { return fRestrictedMode; }
  void SetRestrictedMode(bool pValue);
  // The setter writes the file managers' menus on the process-wide settings object
  // (ApplyContextMenuEntriesToRegistry); on any other (a working copy) it only stores.
  virtual TContextMenuEntries ContextMenuEntries() const { return fContextMenuEntries; }
  virtual void SetContextMenuEntries(TContextMenuEntries pValue);
  bool Windows11LegacyContextMenu() const { return fWindows11LegacyContextMenu; }
  void SetWindows11LegacyContextMenu(bool pValue) { fWindows11LegacyContextMenu = pValue; }
  bool DefaultValueAutomaticUpdates() const { return fDefaultValueAutomaticUpdates; }
  void SetDefaultValueAutomaticUpdates(bool pValue) { fDefaultValueAutomaticUpdates = pValue; }

  // The READONLY switch of a command line (index 0 the program): present and not followed
  // by the value False.
  static bool ReadOnlyFromCommandLine(const QStringList& pCommandLine);

protected:
  void InitializeDefaults() override;
  void FreeOwnedObjects() override;
  // The stored logins and the mail transport's password are in the file.
  bool KeepsSecrets() const override { return true; }
  // For the descendant that creates the main column set.
  void SetColumns(IViewTypeColumns* pValue) { fColumns = pValue; }

  // Compare-and-set: equal values do nothing; else store, publish the snapshot and
  // Changed(pLevel).
  template <class T>
  void SetValue(T& pField, const T& pValue, TUpdateLevel pLevel)
  {
    if (pField == pValue)
      return;
    pField = pValue;
    PublishModelSettings();
    Changed(pLevel);
  }
  void SetValue(TRecursionLevel& pField, const TRecursionLevel& pValue, TUpdateLevel pLevel);

  // Publishes the snapshot the libraries below the settings read (TModelSettings), when
  // this is the process-wide settings object. Every setter of a value the snapshot holds
  // calls it, and so do reading, assigning and resetting.
  void PublishModelSettings() const;
  // The HTTP layer's snapshot (TNetSettings), for the process-wide settings only.
  void PublishNetSettings() const;
  // The certificate layer's settings (TCertificateSettings), for the process-wide settings only.
  void PublishCertificateSettings() const;
  // Fills the snapshot from these settings; a subclass adds its own values after the
  // inherited step.
  virtual void FillModelSettings(TModelSettings& pSettings) const;
  // The Excel writer's process-wide size format := SizeFormat().
  void CopySizeFormatToExcel() const;

private:
  // Reads the registry-backed Boolean / string (switch, then HKCU, then HKLM).
  static bool ReadMachineBool(const QString& pName);
  static QString ReadMachineString(const QString& pName);
  static void WriteMachineBool(const QString& pName, bool pValue);
  static void WriteMachineString(const QString& pName, const QString& pValue);
  Ref<TMediaSettings> MediaSettings(TMediaType pMediaType);
  // The values of the tables that need no owned object.
  void InitializePlainDefaults();
  void SetPrintMargin(int TRect::*pSide, int pValue);

  // View and tree
  TShellColumnId fViewMode;
  TShellColumnId fDefaultViewTypeForPercent;
  TShellColumnId fSortBy;
  TShellColumnId fFilteredViewType;
  TRecursionLevel fFinalExpandLevel;
  bool fExpandFilesItems = false;
  bool fHideEmptyFolders = false;
  bool fHideSmallFolders = false;
  bool fShowDetailsColumnsInTree = false;
  bool fShowPrecedingValuesInNameColumn = false;
  bool fShowCheckBoxesInDetails = false;
  bool fShowGridLines = false;
  bool fShowDrivesPanel = false;
  bool fShowIndicatorBarsInTree = false;
  TColor fIndicatorBarColor1 = 0;
  TColor fIndicatorBarColor2 = 0;
  int fDefaultLineHeight = 0;
  bool fIncludeColumnHeaderWhenResizing = false;
  bool fDriveListShowShellObjectNames = false;
  TMetaDataArray fVisibleDriveListCustomColumns;
  int fRefreshInterval = 0;
  bool fUpdateRightPane = false;
  bool fWrapOverViewPanel = false;
  bool fGroupScans = false;
  TTooltipStlye fToolTipStyle = TTooltipStlye::TruncatedLabels;
  THighlight fHighLightingMode = hlNone;
  TColor fLimitElementHighlightColor = 0;
  int fBoldFactor = 0;
  TBoldFactorType fBoldFactorType = bftPercent;
  bool fColorForCompressed = false;
  TColor fColorFullCompressed = 0;
  TColor fColorPartialCompressed = 0;
  bool fColorForLongPaths = false;
  bool fDetermineIconsOnFileExt = false;
  bool fMatchNormalizedText = false;
  bool fShowDetailsPlain = false;
  TUIStyle fUIStyle = TUIStyle::Auto;
  TTouchMode fTouchMode = tmAuto;
  bool fUseRibbonUI = false;
  bool fThemedContextMenus = false;
  bool fEnableDragDrop = false;
  bool fTreemapEnableDragDrop = false;
  int8_t fOptionsTabIndex = 0;
  bool fShowFirstRunWizard = false;
  QString fPortableCopyError;
  QString fLastSelectedPath;
  // Size, date and permission display
  TDateFormat fDateTimeFormat = dfDate;
  // Scanning (the flags are read by scan threads)
  std::atomic<uint32_t> fHierarchicalEnumeratorOptions{0};
  bool fFolderDateBasedOnFilesOnly = false;
  bool fFileAgeStatistics = false;
  bool fGroupExtensionsByFileType = false;
  Ref<IFileTypeGroups> fFileTypes;
  Ref<IFileAges> fFileAges;
  bool fTraverseContainerFiles = false;
  bool fPrefetchFiles = false;
  bool fUnloadFiles = false;
  int fNumberOfTopFiles = 0;
  bool fUseSizeOnStorageforCompare = false;
  Ref<TEstimatedItemCountDictionary> fEstimatedItemCount;
  Ref<TUserLoginDictionary> fUserLogins;
  uint64_t fSSHTimeOut = 0;
  QString fHTTPCAFile;
  int fSmbPort = 445;
  QStringList fSmbServerAccounts;
  QStringList fDomainDirectories;
  QString fAzureBlobHostSuffix = QStringLiteral(".blob.core.windows.net");
  QString fAzureBlobEndpoint;
  bool fAzureBlobAllowPlainHttp = false;
  QString fS3DefaultEndpoint;
  QString fS3Endpoint;
  bool fS3AllowPlainHttp = false;
  QString fS3CompatibleEndpoint;
  bool fS3CompatibleAllowPlainHttp = false;
  bool fWebDavAllowPlainHttp = false;
  bool fSharePointAllowPlainHttp = false;
  QString fSharePointOnlineHostSuffix = QStringLiteral(".sharepoint.com");
  QString fSharePointTokenUrl = QStringLiteral("https://login.microsoftonline.com/organizations/oauth2/v2.0/token");
  QString fSharePointClientId;
  QString fTelemetryBaseURL; // InitializeDefaults: TNetSettings::DefaultTelemetryBaseUrl()
  QString fCertificateFolder = TCertificateSettings().CAFolder;
  QString fCertificateUpdateProgram = TCertificateSettings().UpdateCommand.value(0);
  int fMaxThrottleWaitTime = 0;
  TAuthTypes fAuthTypesToTest;
  bool fSaveGoogleDriveToken = false;
  bool fEnableMultitenantRegistration = false;
  bool fUseIndexServer = false;
  QString fIndexServerName;
  int fIndexServerPort = 0;
  bool fIndexServerReachable = false;
  bool fIndexServerAllowInsecureCertificates = false;
  int fIndexServerRequestReadTimeout = 0;
  QString fTextExtensions;
  bool fShowIFilterNotRegisteredWarning = false;
  QStringList fFileContentExcludedGroups;
  QStringList fFileContentDefaultIncludes;
  // Charts, treemap and history
  QUuid fChartTypeOnChartPageID;
  bool fChart3D = false;
  bool fChartShowLegend = false;
  bool fChartShowLabels = false;
  bool fShowSmallChartLabels = false;
  bool fChartShowGrid = false;
  bool fChartVerticalGrid = false;
  bool fChartHorizontalGrid = false;
  bool fChartShowGradient = false;
  bool fChartSegmentGradient = false;
  bool fChartShowFreeSpace = false;
  bool fChartShowCosts = false;
  bool fChartShowPointsInLineSeries = false;
  bool fChartShowZeroInHistory = false;
  bool fChartShowLongTooltips = false;
  bool fChartHistoryShowMarks = false;
  bool fChartHistoryEqualizeSeries = false;
  bool fChartHistoryIgnoreExcludePattern = false;
  int fChartSegmentsPerInterval = 0;
  int fChartSegmentZoom = 0;
  int fChartOtherSliceValue = 0;
  TColor fChartOtherSliceColor = 0;
  TColor fChartFreeSpaceColor = 0;
  TColor fChartColorizeColor = 0;
  bool fChartTreemap3D = false;
  TTreeMapAdditionalOptions fTreeMapAdditionalOptions;
  int fTreeMapCellPadding = 0;
  int fTreeMapBorderWidth = 0;
  int fTreeMap2DMinimumSize = 0;
  int fSizeArrayTreemapMinimumSize = 0;
  THistoryShowTypes fHistoryShowTypes;
  bool fHistoryShowTotalDiskSpace = false;
  TShellColumnId fCostViewType;
  double fDefaultCostPerGB = 0;
  QString fDefaultCostUnit;
  // Export, print and mail
  Ref<IMediaOptions> fMediaSettings;
  TMediaType fDefaultScreenMediaType = cmScreen;
  int fExportFontSize = 0;
  bool fPDFEmbedFonts = false;
  TFileFilter fLastListExportType{};
  TFileFilter fLastReportType{};
  QString fHTMLStyleSheet;
  QString fLastExportPath;
  QString fExportTitle;
  QString fDefaultExcelExportFile;
  QString fDefaultExcelExportSheetName;
  bool fExportGroupsExpanded = false;
  bool fOpenSavedFiles = false;
  bool fCloseAfterExport = false;
  bool fOrientationLandscape = false;
  int fPrintMarginLeft = 0;
  int fPrintMarginTop = 0;
  int fPrintMarginRight = 0;
  int fPrintMarginBottom = 0;
  TEmailTransportType fEmailTransportType = ettMapi;
  Ref<IMail> fMail;
  Ref<ISmtpTransportSettings> fMailTransportSettings;
  Ref<ICdoTransportSettings> fCdoTransportSettings;
  bool fUseSimpleMailBody = false;
  bool fEmailIfResultsFound = false;
  Ref<IViewTypeColumns> fColumns;
  Ref<TPresenterColumnsDictionary> fListPresenterColumns;
  Ref<IColumnsMapper> fCustomColumnsMapper;
  Ref<TSerializableGUIDIntegerDictionary> fThumbnailModes;
  // Search results and file operations
  bool fAutoCheckResults = false;
  Ref<IPatterns> fCheckAllMatchingPatterns;
  bool fSaveDuplicatesWithGroups = false;
  TFileOperationOptions fLastUsedFileOperationOptions;
  TRenamingConfigurations fRenamingRules;
  std::atomic<bool> fSingleThreadedFileOperations{false};
  // Access modes and desktop integration
  bool fReadOnlyMode = false;
  bool fRestrictedMode = false;
  TContextMenuEntries fContextMenuEntries;
  bool fWindows11LegacyContextMenu = false;
  bool fDefaultValueAutomaticUpdates = false;
};

/*
 * Holds the disk-space settings' defaults, setters, migrations and copying, and turns the current
 * values into process-wide snapshots for other subsystems. A typical setter compares, stores,
 * publishes and then reports a change level; some store without comparing or without reporting.
 * The Publish methods act solely for the object that TQivGlobalOptions::Instance() returns, so a
 * copy edited elsewhere does not replace the snapshots. InitializeDefaults has to fill the fields
 * before ReadOptions puts stored values over them, and ReadOptions then applies version migrations
 * and publishes again. Machine-wide values bypass the fields and go to the command line and the
 * registry, and the elevation helpers at the end restart the program.
 */
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/system/Qiv.Registry.h"
#include "core/system/Qiv.System.Process.h"
#include "desktop/Korvalin.Desktop.ServiceMenus.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "expressions/Qiv.Expressions.h"
#include "platform/Platform.Desktop.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "reports/text/Qiv.XLSReadWrite.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutex>
#include <cmath>
#include <memory>

QIV_REGISTER_SET_TYPE(TAuthTypes);
QIV_REGISTER_SET_TYPE(TContextMenuEntries);
QIV_REGISTER_SET_TYPE(THistoryShowTypes);
QIV_REGISTER_SET_TYPE(TTreeMapAdditionalOptions);

namespace {

// The first pair is the starting value of the two editable colour fields; the Light pair replaces
// them on dark backgrounds, in InitializeDefaults for high contrast and in the getters for dark
// mode.
constexpr TColor cColorFullCompressed = 0x00FF2020;
constexpr TColor cColorPartialCompressed = 0x00A00000;
constexpr TColor cColorFullCompressedLight = 0x00FFDD99;
constexpr TColor cColorPartialCompressedLight = 0x00FFBB99;
constexpr TColor cGroupBackgroundColor = 0x00D1C2AB;
constexpr TColor cGroupBackgroundColorDark = 0x00695D4C;
// Start value of fChartColorizeColor. It lies above 0x00FFFFFF, the highest value the other
// colours here could take, so no ordinary colour equals it.
constexpr TColor cNoColor = 0x1FFFFFFF;
constexpr int64_t cDefaultFinalExpandSize = 52428800; // 50 MiB

// Written by DateTimeFormat; read by the formatting of the hierarchical data (any thread).
std::atomic<TDateFormat> gDateTimeFormat{dfDate};

QMutex gElevatedStartLock;
TQIVDiskSpaceGlobalOptions::TElevatedStart gElevatedStart; // guarded by gElevatedStartLock

bool StartElevated(const QString& pProgram, const QStringList& pArguments)
{
  TQIVDiskSpaceGlobalOptions::TElevatedStart lStart;
  {
    // The callback is copied under the lock and called after it is released. Calling it under the
    // lock would block SetElevatedStart for as long as the start takes, and would hang if the
    // callback itself called SetElevatedStart.
    QMutexLocker lGuard(&gElevatedStartLock);
    lStart = gElevatedStart;
  }
  // An installed callback replaces the real start entirely, and its result is returned as it is.
  // Its exceptions are not caught here, unlike those of the process start below.
  if (lStart)
    return lStart(pProgram, pArguments);
  try {
    TProcess lProcess(pProgram, QString());
    lProcess.SetVerb(QStringLiteral("runas"));
    // The arguments stay a list, so one that contains blanks is not split.
    lProcess.SetArgumentList(pArguments);
    return lProcess.Start();
  } catch (const std::exception& lError) {
    // A failed start is logged and reported as false; CheckStartAsAdmin and RestartAsAdmin both
    // rely on that to keep the current process running.
    TDebug::LogException(QStringLiteral("Elevated start failed"), &lError);
    return false;
  }
}

QString OwnExecutable()
{
  // Qt's applicationFilePath needs an application object. Before one exists the first process
  // argument is used, and value(0) gives an empty string if the argument list is empty.
  return QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                      : TQivCommandLineParser::ProcessArguments().value(0);
}

QStringList OwnArguments()
{
  // Drops the program name, element 0; mid(1) of an empty list is an empty list.
  return TQivCommandLineParser::ProcessArguments().mid(1);
}

} // namespace

TQIVDiskSpaceGlobalOptions::~TQIVDiskSpaceGlobalOptions() = default;

// --- Instance --------------------------------------------------------------------------------------

TQIVDiskSpaceGlobalOptions* TQIVDiskSpaceGlobalOptions::Instance()
{
  // Two different failures are told apart: no settings object raises EInvalidOperation, a settings
  // object of another class raises EInvalidCast. Callers therefore get a valid pointer or an
  // exception, never null. RemoveContextMenuCmdLineSwitch does its own cast because it must do
  // nothing in both cases.
  TQivGlobalOptions* lInstance = TQivGlobalOptions::Instance();
  if (!lInstance)
    throw EInvalidOperation(
        ResStr("TGlobalOptions.Instance must be assigned when calling this method, but it is not assigned."));
  auto* lResult = dynamic_cast<TQIVDiskSpaceGlobalOptions*>(lInstance);
  if (!lResult)
    throw EInvalidCast(ResStr("Invalid class typecast"));
  return lResult;
}

void TQIVDiskSpaceGlobalOptions::AssignToGlobalInstance()
{
  TDebug::Log(QStringLiteral("Assigning to global instance, setting fInstance to self"));
  // Until this has run, the comparison with Instance() makes the Publish methods return at once
  // for this object, and SetContextMenuEntries merely stores its value.
  SetInstance(this);
}

bool TQIVDiskSpaceGlobalOptions::RegisterDeprecatedProperties(const QMetaObject* pPublishingClass)
{
  for (const char* lName : {"PrintMarginLeft", "PrintMarginRight", "PrintMarginTop", "PrintMarginBottom",
                            "CdoTransportSettings", "CheckAllMatchingPatterns"})
    QivDetail::RegisterPropertyAttributes(pPublishingClass, lName, TQIVDeprecatedAttribute());
  // The result is the same on each call and tells nothing about success.
  return true;
}

// --- Defaults and owned objects --------------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::InitializeDefaults()
{
  // The base's defaults come first, so that the assignments below have the last word wherever both
  // touch the same value.
  TQIVCommonGlobalOptions::InitializeDefaults();
  SetCurrentVersion(TVersion(4, 0, 0, 0));

  // 1. Views and the expand level.
  fViewMode = Own(vt_Allocated);
  fDefaultViewTypeForPercent = Own(vt_Allocated);
  // The expand level is built from fDefaultViewTypeForPercent, which must be set before. Together
  // with the size this gives "50 MiB of allocated space", applied to folders and file collections
  // but not to single files.
  fFilteredViewType = TShellColumns::Invalid();
  fFinalExpandLevel = TRecursionLevel::Create(fDefaultViewTypeForPercent, cDefaultFinalExpandSize, false,
                                              THierarchicalObjectTypes{htFolder, htFileCollection}, nullptr);
  fSortBy = fViewMode;

  // 2. Colours of compressed items.
  fColorForCompressed = true;
  const bool lHighContrastDark = IsHighContrastWithDarkBackground();
  // Only a dark high-contrast scheme changes the stored default. Ordinary dark mode leaves these
  // fields alone, and ColorFullCompressed and ColorPartialCompressed substitute the light colours
  // when they are read.
  fColorFullCompressed = lHighContrastDark ? cColorFullCompressedLight : cColorFullCompressed;
  fColorPartialCompressed = lHighContrastDark ? cColorPartialCompressedLight : cColorPartialCompressed;

  // 3. Owned objects: created when missing, some always replaced.
  if (!fFileTypes)
    fFileTypes = Make<TStandardFileTypes>();
  // An existing mail object is kept with its contents, like the other objects guarded by such a
  // test; the HTML format applies to a new one. Mail() builds the same object on demand, so both
  // places must agree on the format.
  if (!fMail) {
    auto lMail = Make<TCdoMessage>();
    lMail->SetFormat(mfHtml);
    fMail = lMail;
  }
  if (!fMediaSettings)
    fMediaSettings = Make<TMediaOptions>();
  if (!fUserLogins)
    fUserLogins = Make<TUserLoginDictionary>(false);
  if (!fThumbnailModes)
    fThumbnailModes = Make<TSerializableGUIDIntegerDictionary>(false);
  if (!fFileAges)
    fFileAges = Make<TFileAges>(true);
  // These four are replaced on each call, so pointers fetched earlier from CdoTransportSettings()
  // or MailTransportSettings() no longer refer to the current objects after a reset.
  fCdoTransportSettings = Make<TCdoTransportSettings>();
  fMailTransportSettings = Make<TSmtpTransportSettings>();
  fCheckAllMatchingPatterns = Make<TPatternList>(false, ptyInclude, false);
  fEstimatedItemCount = Make<TEstimatedItemCountDictionary>(false);
  if (!fCustomColumnsMapper)
    fCustomColumnsMapper = Make<TColumnsMapper>();
  if (fListPresenterColumns) {
    // An existing dictionary is reset set by set, in place, which keeps the dictionary object that
    // a published snapshot shares. Entries may hold a null set, hence the test.
    Ref<IEnumerator<TPair<QUuid, Ref<IViewTypeColumns>>>> lSets = fListPresenterColumns->GetEnumerator();
    while (lSets->MoveNext())
      if (const Ref<IViewTypeColumns> lSet = lSets->GetCurrent().Value)
        lSet->Initialize(false);
  } else {
    fListPresenterColumns = Make<TPresenterColumnsDictionary>(ClearPresenterColumnsOnReading());
  }

  // The plain values of the tables.
  InitializePlainDefaults();

  // 4. Chart colours.
  ResetChartColors();
  // 5. The Excel writer's size format.
  CopySizeFormatToExcel();
  // 6. Read-only mode from the command line.
  fReadOnlyMode = ReadOnlyFromCommandLine(TQivCommandLineParser::ProcessArguments());
  // 7.
  SetMaxThrottleWaitTime(10);
  // 8. Content search and costs.
  fFileContentExcludedGroups = QStringList{ResStr("Audio"),          ResStr("Videos"), ResStr("Images"),
                                           ResStr("Virtualization"), ResStr("System"), ResStr("Database")};
  // Group names are stored in the language of the user interface. GetContentIncludeExpression
  // later compares them by equality, so they have to match the names of the file type groups in
  // that same language.
  fFileContentDefaultIncludes = QStringList{ResStr("Text"), ResStr("Office")};
  // With a euro locale and English texts this gives "€/year".
  fDefaultCostUnit = QLocale().currencySymbol() + QLatin1Char('/') + ResStr("year");
  fDefaultCostPerGB = 1.0;
  fCostViewType = Own(vt_Allocated);
  // 9. Desktop integration: the program counts as installed, so no entries.
  fContextMenuEntries = TContextMenuEntries();

  // ResetChartColors has already published once, but before the read-only mode, the cost values
  // and the throttle time were set. This second publication puts the finished defaults into the
  // snapshot.
  PublishModelSettings();
}

// Assigns the fields directly rather than through their setters, so that resetting dozens of
// values does not publish and report a change for each. The caller therefore has to publish
// afterwards, as InitializeDefaults does.
void TQIVDiskSpaceGlobalOptions::InitializePlainDefaults()
{
  // View and tree
  fExpandFilesItems = false;
  fHideEmptyFolders = false;
  fHideSmallFolders = false;
  fShowDetailsColumnsInTree = false;
  fShowPrecedingValuesInNameColumn = true;
  fShowCheckBoxesInDetails = false;
  fShowGridLines = false;
  fShowDrivesPanel = true;
  fShowIndicatorBarsInTree = true;
  fIndicatorBarColor1 = 0x00CCF4FF;
  fIndicatorBarColor2 = 0x0000CCFF;
  fDefaultLineHeight = 22;
  fIncludeColumnHeaderWhenResizing = false;
  fDriveListShowShellObjectNames = false;
  fVisibleDriveListCustomColumns.clear();
  fRefreshInterval = 10000;
  fUpdateRightPane = true;
  fWrapOverViewPanel = false;
  fGroupScans = false;
  fToolTipStyle = TTooltipStlye::LongText;
  fHighLightingMode = hlDefault;
  fLimitElementHighlightColor = 0x00D0FFFF;
  fBoldFactor = 15;
  fBoldFactorType = bftPercent;
  fColorForLongPaths = false;
  fDetermineIconsOnFileExt = true;
  fMatchNormalizedText = false;
  fShowDetailsPlain = false;
  fUIStyle = TUIStyle::Auto;
  fTouchMode = tmAuto;
  fUseRibbonUI = true;
  fThemedContextMenus = true;
  fEnableDragDrop = true;
  fTreemapEnableDragDrop = true;
  fOptionsTabIndex = 0;
  fShowFirstRunWizard = false;
  fLastSelectedPath.clear();
  // Date display
  fDateTimeFormat = dfDate;
  // Scanning
  fHierarchicalEnumeratorOptions.store(THierarchicalEnumeratorFlags{heoUseBackupPrivilege}.ToMask(),
                                       std::memory_order_relaxed);
  fFolderDateBasedOnFilesOnly = false;
  fFileAgeStatistics = true;
  fGroupExtensionsByFileType = true;
  fTraverseContainerFiles = false;
  fPrefetchFiles = false;
  fUnloadFiles = false;
  fNumberOfTopFiles = 100;
  fUseSizeOnStorageforCompare = true;
  fSSHTimeOut = 60000;
  fHTTPCAFile.clear();
  fSmbPort = 445;
  fSmbServerAccounts.clear();
  fDomainDirectories.clear();
  // Taken from a default-constructed TNetSettings, so the default is defined in one place and
  // cannot drift apart from the network layer's own.
  fAzureBlobHostSuffix = TNetSettings().AzureBlobHostSuffix;
  fAzureBlobEndpoint.clear();
  fAzureBlobAllowPlainHttp = false;
  fS3DefaultEndpoint = QStringLiteral("s3.amazonaws.com");
  fS3Endpoint.clear();
  fS3AllowPlainHttp = false;
  fS3CompatibleEndpoint.clear();
  fS3CompatibleAllowPlainHttp = false;
  fWebDavAllowPlainHttp = false;
  fSharePointAllowPlainHttp = false;
  fSharePointOnlineHostSuffix = TNetSettings().SharePointOnlineHostSuffix;
  fSharePointTokenUrl = TNetSettings().SharePointTokenUrl;
  fSharePointClientId.clear();
  fTelemetryBaseURL = TNetSettings::DefaultTelemetryBaseUrl();
  fCertificateFolder = TCertificateSettings().CAFolder;
  // The settings keep just the program, the first element of the command; value(0) gives an empty
  // string for an empty command. PublishCertificateSettings turns it back into a list.
  fCertificateUpdateProgram = TCertificateSettings().UpdateCommand.value(0);
  fAuthTypesToTest = TAuthTypes{atSTSWithoutAssertion, atHTTP, atSTSWithAssertion, atADAL};
  fSaveGoogleDriveToken = false;
  fEnableMultitenantRegistration = true;
  fUseIndexServer = false;
  fIndexServerName.clear();
  fIndexServerPort = 5149;
  fIndexServerReachable = true;
  fIndexServerAllowInsecureCertificates = false;
  fIndexServerRequestReadTimeout = 30000;
  // Calls the setter on purpose: it also hands the list to the process-wide text file detection,
  // which a plain assignment would miss.
  SetTextExtensions(QStringLiteral("*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st;*.csv;*.xml;;*.csv;*.xml;*.eml"));
  fShowIFilterNotRegisteredWarning = true;
  // Charts, treemap and history
  fChartTypeOnChartPageID = PresenterIDPieChart;
  fChart3D = false;
  fChartShowLegend = false;
  fChartShowLabels = true;
  fShowSmallChartLabels = true;
  fChartShowGrid = false;
  fChartVerticalGrid = true;
  fChartHorizontalGrid = true;
  fChartShowGradient = false;
  fChartSegmentGradient = false;
  fChartShowFreeSpace = true;
  fChartShowCosts = false;
  fChartShowPointsInLineSeries = false;
  fChartShowZeroInHistory = false;
  fChartShowLongTooltips = false;
  fChartHistoryShowMarks = true;
  fChartHistoryEqualizeSeries = false;
  fChartHistoryIgnoreExcludePattern = false;
  fChartSegmentsPerInterval = 10;
  fChartSegmentZoom = 0;
  fChartOtherSliceValue = 1;
  fChartOtherSliceColor = 0x00C0C0C0;
  fChartFreeSpaceColor = 0x00C000C0;
  fChartColorizeColor = cNoColor;
  fChartTreemap3D = false;
  // tmoShowExtensions is in this set and tmoShowExtensionGroups is not; one of them is enough for
  // FillModelSettings to set TreeMapShowsExtensions to true.
  fTreeMapAdditionalOptions = TTreeMapAdditionalOptions{
      tmoColorizeExtensionGroups, tmoShowExtensions,      tmoColorizeExtensions,   tmoColorizeSingleFiles,
      tmoShowLeafCaptions,        tmoShowNonLeafCaptions, tmoHighlightCellBorders, tmoShowLegend};
  fTreeMapCellPadding = 3;
  fTreeMapBorderWidth = 1;
  fTreeMap2DMinimumSize = 20;
  fSizeArrayTreemapMinimumSize = 5;
  fHistoryShowTypes = THistoryShowTypes{st_size, st_alloc};
  fHistoryShowTotalDiskSpace = false;
  // Export, print and mail
  fDefaultScreenMediaType = cmScreen;
  fExportFontSize = 32;
  fPDFEmbedFonts = false;
  fLastListExportType = ffExcelSave;
  fLastReportType = ffExcelSave;
  fHTMLStyleSheet.clear();
  fLastExportPath.clear();
  fExportTitle.clear();
  fDefaultExcelExportFile.clear();
  fDefaultExcelExportSheetName.clear();
  fExportGroupsExpanded = false;
  fOpenSavedFiles = true;
  fCloseAfterExport = true;
  fOrientationLandscape = false;
  fEmailTransportType = ettMapi;
  fUseSimpleMailBody = false;
  fEmailIfResultsFound = false;
  // Search results and file operations
  fAutoCheckResults = false;
  fSaveDuplicatesWithGroups = true;
  fLastUsedFileOperationOptions = TFileOperationOptions::Create();
  fSingleThreadedFileOperations = false;
  fRenamingRules.clear();
  // Access modes
  fRestrictedMode = false;
  fWindows11LegacyContextMenu = false;
  fDefaultValueAutomaticUpdates = false;
}

// Drops this object's references. Accessors that create on demand, such as FileTypes(),
// UserLogins() and Media(), build a new default object if they are called afterwards, whereas
// MailTransportSettings() and CdoTransportSettings() return null.
void TQIVDiskSpaceGlobalOptions::FreeOwnedObjects()
{
  TQIVCommonGlobalOptions::FreeOwnedObjects();
  fColumns.Reset();
  fListPresenterColumns.Reset();
  fCustomColumnsMapper.Reset();
  fMediaSettings.Reset();
  fFileTypes.Reset();
  fCdoTransportSettings.Reset();
  fMailTransportSettings.Reset();
  fMail.Reset();
  fFileAges.Reset();
  fUserLogins.Reset();
  fThumbnailModes.Reset();
}

// --- Process-wide copies ---------------------------------------------------------------------------

TDateFormat TQIVDiskSpaceGlobalOptions::CurrentDateTimeFormat() noexcept
{
  // Relaxed order is enough because the format stands alone: no other data has to become visible
  // together with it.
  return gDateTimeFormat.load(std::memory_order_relaxed);
}

void TQIVDiskSpaceGlobalOptions::SetCurrentDateTimeFormat(TDateFormat pValue) noexcept
{
  gDateTimeFormat.store(pValue, std::memory_order_relaxed);
}

void TQIVDiskSpaceGlobalOptions::PublishModelSettings() const
{
  // Only the process-wide settings speak for the scans (an options dialog's copy does not).
  if (TQivGlobalOptions::Instance() != this)
    return;
  // Each publication builds a new object and exchanges it as a whole. Changing the current
  // snapshot in place would let a scan on another thread see half of an update.
  auto lSettings = std::make_shared<TModelSettings>();
  FillModelSettings(*lSettings);
  TModelSettings::SetCurrent(std::move(lSettings));
  // The network and certificate snapshots follow here, so one call after reading or copying the
  // options refreshes all three.
  PublishNetSettings();
  PublishCertificateSettings();
}

void TQIVDiskSpaceGlobalOptions::PublishCertificateSettings() const
{
  if (TQivGlobalOptions::Instance() != this)
    return;
  TCertificateSettings lSettings;
  lSettings.CAFolder = fCertificateFolder;
  lSettings.UpdateCommand.clear();
  // An empty program yields an empty command list. Appending it unconditionally would give a list
  // of one empty string, which looks like a command to be run.
  if (!fCertificateUpdateProgram.isEmpty())
    lSettings.UpdateCommand.append(fCertificateUpdateProgram);
  TCertificateSettings::SetCurrent(lSettings);
}

// This setter and the next refresh just the certificate snapshot, not the larger model snapshot.
// They do not compare with the old value and do not call Changed, so they also publish when the
// value is the same.
void TQIVDiskSpaceGlobalOptions::SetCertificateFolder(const QString& pValue)
{
  fCertificateFolder = pValue;
  PublishCertificateSettings();
}

void TQIVDiskSpaceGlobalOptions::SetCertificateUpdateProgram(const QString& pValue)
{
  fCertificateUpdateProgram = pValue;
  PublishCertificateSettings();
}

void TQIVDiskSpaceGlobalOptions::PublishNetSettings() const
{
  if (TQivGlobalOptions::Instance() != this)
    return;
  // The fields that are no options keep what was set.
  auto lSettings = std::make_shared<TNetSettings>(*TNetSettings::Current());
  lSettings->CAFile = fHTTPCAFile;
  lSettings->SmbPort = fSmbPort;
  lSettings->SmbServerAccounts = fSmbServerAccounts;
  lSettings->DomainDirectories = fDomainDirectories;
  lSettings->AzureBlobHostSuffix = fAzureBlobHostSuffix;
  lSettings->AzureBlobEndpoint = fAzureBlobEndpoint;
  lSettings->AzureBlobAllowPlainHttp = fAzureBlobAllowPlainHttp;
  lSettings->SharePointOnlineHostSuffix = fSharePointOnlineHostSuffix;
  lSettings->TelemetryBaseUrl = fTelemetryBaseURL;
  lSettings->WebDavAllowPlainHttp = fWebDavAllowPlainHttp;
  lSettings->SharePointAllowPlainHttp = fSharePointAllowPlainHttp;
  lSettings->SharePointTokenUrl = fSharePointTokenUrl;
  lSettings->SharePointClientId = fSharePointClientId;
  TNetSettings::SetCurrent(std::move(lSettings));
}

// This and the network setters that follow store the value and publish the network snapshot at
// once, without comparing and without calling Changed. On an object that is not the global
// instance the value is stored and nothing is published.
void TQIVDiskSpaceGlobalOptions::SetSmbPort(int pValue)
{
  fSmbPort = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetSmbServerAccounts(const QStringList& pValue)
{
  fSmbServerAccounts = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetDomainDirectories(const QStringList& pValue)
{
  fDomainDirectories = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetHTTPCAFile(const QString& pValue)
{
  fHTTPCAFile = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetAzureBlobHostSuffix(const QString& pValue)
{
  fAzureBlobHostSuffix = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetAzureBlobEndpoint(const QString& pValue)
{
  fAzureBlobEndpoint = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetAzureBlobAllowPlainHttp(bool pValue)
{
  fAzureBlobAllowPlainHttp = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetWebDavAllowPlainHttp(bool pValue)
{
  fWebDavAllowPlainHttp = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetSharePointAllowPlainHttp(bool pValue)
{
  fSharePointAllowPlainHttp = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetSharePointOnlineHostSuffix(const QString& pValue)
{
  fSharePointOnlineHostSuffix = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetSharePointTokenUrl(const QString& pValue)
{
  fSharePointTokenUrl = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetSharePointClientId(const QString& pValue)
{
  fSharePointClientId = pValue;
  PublishNetSettings();
}

void TQIVDiskSpaceGlobalOptions::SetTelemetryBaseURL(const QString& pValue)
{
  fTelemetryBaseURL = pValue;
  PublishNetSettings();
}

// Copies the settings into a snapshot that other threads can read without touching this object.
// Values are taken through getters where these resolve something, such as dark mode colours, so
// the snapshot holds the result and not the raw field. A field added to TModelSettings has to be
// filled here, and a setter that changes it has to publish.
void TQIVDiskSpaceGlobalOptions::FillModelSettings(TModelSettings& pSettings) const
{
  pSettings.SizeFormat = SizeFormat();
  pSettings.DefaultViewTypeForPercent = fDefaultViewTypeForPercent;
  pSettings.ChartColors = ChartColor();
  // The const_cast is needed because the accessor is not const; here and for the columns mapper
  // below this may be because it creates a missing object on demand. The colours are copied pair
  // by pair, so later edits to the dictionary do not reach a snapshot already published.
  Ref<IEnumerator<TPair<QString, TColor>>> lSlices =
      const_cast<TQIVDiskSpaceGlobalOptions*>(this)->CustomSliceColors()->GetEnumerator();
  while (lSlices->MoveNext()) {
    const TPair<QString, TColor> lSlice = lSlices->GetCurrent();
    pSettings.CustomSliceColors.insert(lSlice.Key, lSlice.Value);
  }
  // View
  pSettings.ViewMode = fViewMode;
  pSettings.SortBy = fSortBy;
  pSettings.FilteredViewType = fFilteredViewType;
  pSettings.CustomColumnsMapper = const_cast<TQIVDiskSpaceGlobalOptions*>(this)->CustomColumnsMapper();
  pSettings.FileAges = Ref<IFileAges>(FileAges());
  pSettings.FilesInTree = fMediaSettings && FilesInTree(); // reading makes no media settings
  pSettings.GroupExtensionsByFileType = fGroupExtensionsByFileType;
  pSettings.DateTimeFormat = fDateTimeFormat;
  pSettings.DefaultScreenMediaType = fDefaultScreenMediaType;
  pSettings.ShowSizeChangesIfCompared = ShowSizeChangesIfCompared();
  pSettings.ChartHistoryIgnoreExcludePattern = fChartHistoryIgnoreExcludePattern;
  pSettings.HideSmallFolders = fHideSmallFolders;
  // The level is copied into an object of its own that is const from then on; assigning
  // fFinalExpandLevel later leaves this snapshot's level unchanged.
  pSettings.FinalExpandLevel = std::make_shared<const TRecursionLevel>(fFinalExpandLevel);
  pSettings.ColorForLongPaths = fColorForLongPaths;
  pSettings.ColorForCompressed = ColorForCompressed();
  pSettings.ColorFullCompressed = ColorFullCompressed();
  pSettings.ColorPartialCompressed = ColorPartialCompressed();
  // Dark mode is evaluated now and frozen into the snapshot, as are the colours above and the
  // group background below.
  pSettings.IsDarkMode = IsDarkMode();
  pSettings.GroupBackgroundColor = GetGroupBackgroundColor();
  pSettings.BoldFactor = fBoldFactor;
  pSettings.BoldFactorType = fBoldFactorType;
  // Scanning and the size tree
  pSettings.HierarchicalEnumeratorOptions = HierarchicalEnumeratorOptions();
  pSettings.FolderDateBasedOnFilesOnly = FolderDateBasedOnFilesOnly();
  pSettings.NumberOfTopFiles = fNumberOfTopFiles;
  pSettings.GroupScans = fGroupScans;
  pSettings.UseSizeOnStorageforCompare = fUseSizeOnStorageforCompare;
  pSettings.UnloadFiles = fUnloadFiles;
  pSettings.NOGUI = NOGUI();
  pSettings.RestrictedMode = fRestrictedMode;
  pSettings.AllowDragDrop = AllowDragDrop();
  pSettings.ShowCheckBoxesInDetails = fShowCheckBoxesInDetails;
  pSettings.TouchMode = TouchMode();
  pSettings.LimitElementHighlightColor = fLimitElementHighlightColor;
  pSettings.AllowRenaming = AllowRenaming();
  pSettings.PerformDefaultActionsOnFiles = PerformDefaultActionsOnFiles();
  pSettings.ReadOnlyMode = fReadOnlyMode;
  pSettings.RefreshInterval = fRefreshInterval;
  pSettings.UpdateRightPane = fUpdateRightPane;
  if (fMediaSettings) // reading makes no media settings
    if (const Ref<TMediaSettings> lScreen = const_cast<TQIVDiskSpaceGlobalOptions*>(this)->MediaSettings(cmScreen))
      pSettings.ScreenIncludedObjectTypes = lScreen->IncludedObjectTypes();
  pSettings.MatchNormalizedText = fMatchNormalizedText;
  pSettings.DoNotDownloadOfflineFiles = DoNotDownloadOfflineFiles();
  // Costs
  pSettings.CostViewType = fCostViewType;
  pSettings.DefaultCostPerGB = fDefaultCostPerGB;
  pSettings.DefaultCostUnit = fDefaultCostUnit;
  // Exports and printing
  pSettings.ExportFontSize = fExportFontSize;
  pSettings.PDFEmbedFonts = fPDFEmbedFonts;
  pSettings.OrientationLandscape = fOrientationLandscape;
  pSettings.CloseAfterExport = fCloseAfterExport;
  // Either option is enough. The default set has tmoShowExtensions without tmoShowExtensionGroups
  // and gives true; a set with neither gives false.
  pSettings.TreeMapShowsExtensions = fTreeMapAdditionalOptions.Contains(tmoShowExtensionGroups) ||
                                     fTreeMapAdditionalOptions.Contains(tmoShowExtensions);
  pSettings.ExportGroupsExpanded = fExportGroupsExpanded;
  pSettings.DefaultExcelExportFileW = fDefaultExcelExportFile;
  pSettings.DefaultExcelExportSheetName = fDefaultExcelExportSheetName;
  // Without a mail object the answer is false, the HTML case, which agrees with the format Mail()
  // would give a new object.
  pSettings.MailAsPlainText = fMail && fMail->Format() == mfText;
  pSettings.EmailTransportSmtp = fEmailTransportType == ettSmtp;
  pSettings.UseSimpleMailBody = fUseSimpleMailBody;
  pSettings.HTMLStyleSheet = fHTMLStyleSheet;
  pSettings.Mail = fMail;                                   // shared; a mail copies the defaults
  pSettings.MailTransportSettings = fMailTransportSettings; // shared; a mail reads the server
  pSettings.ExportTitle = fExportTitle;
  pSettings.PrefetchFiles = fPrefetchFiles;
  pSettings.SaveDuplicatesWithGroups = fSaveDuplicatesWithGroups;
  pSettings.OpenSavedFiles = fOpenSavedFiles;
  pSettings.MaxThrottleWaitTime = MaxThrottleWaitTime();
  // This is no field: the getter searches the command line and, without a true switch there, the
  // registry. Each publication therefore costs up to two registry reads.
  pSettings.DisableSharePointSiteCollections = GetDisableSiteCollections();
  pSettings.MediaOptions = fMediaSettings;                // shared; an export copies its medium's settings
  pSettings.Columns = fColumns;                           // shared; an export copies the column set
  pSettings.ListPresenterColumns = fListPresenterColumns; // shared; the lists keep their sets there
}

void TQIVDiskSpaceGlobalOptions::CopySizeFormatToExcel() const
{
  ExcelSizeFormat::Set(SizeFormat());
}

// --- Compare-and-set -------------------------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::SetValue(TRecursionLevel& pField, const TRecursionLevel& pValue, TUpdateLevel pLevel)
{
  // An equal level returns before anything is published or reported.
  if (pField.Equals(pValue))
    return;
  pField = pValue;
  // The order matters: the snapshot is published before Changed, so whoever reacts to the change
  // already finds the new level there.
  PublishModelSettings();
  Changed(pLevel);
}

// --- View and tree ---------------------------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::SetViewMode(const TShellColumnId& pValue)
{
  // Only these four columns are view modes; any other column is ignored without an error and the
  // current mode stays.
  const bool lAccepted =
      pValue == Own(vt_Allocated) || pValue == Own(vt_Size) || pValue == Own(vt_Files) || pValue == Own(vt_Percent);
  if (!lAccepted || pValue == fViewMode)
    return;
  fViewMode = pValue;
  // Percent needs a measure to be a percentage of. If the last mode was Files,
  // fDefaultViewTypeForPercent is Files, and switching to Percent changes it to Size; coming from
  // Allocated, it stays Allocated.
  if (pValue == Own(vt_Percent)) {
    if (fDefaultViewTypeForPercent != Own(vt_Allocated) && fDefaultViewTypeForPercent != Own(vt_Size))
      fDefaultViewTypeForPercent = Own(vt_Size);
  } else {
    // Each mode other than Percent is remembered as the measure for a later switch to Percent.
    fDefaultViewTypeForPercent = pValue;
    const bool lSizeMeasure = pValue == Own(vt_Size) || pValue == Own(vt_Allocated);
    const TShellColumnId lExpandColumn = fFinalExpandLevel.MetaData;
    // The expand threshold follows a change between Size and Allocated: "50 MiB allocated" becomes
    // "50 MiB size" when the view changes to Size. A level that is measured by another column
    // keeps it, and switching to Files changes nothing here.
    if (lSizeMeasure && (lExpandColumn == Own(vt_Size) || lExpandColumn == Own(vt_Allocated)))
      fFinalExpandLevel.MetaData = pValue;
  }
  PublishModelSettings();
  Changed(ualQuick);
}

TViewType TQIVDiskSpaceGlobalOptions::ViewType() const
{
  // Inverse of Own() as SetViewType uses it: the view type is taken from the low byte of the
  // column's pid, so a larger pid loses its upper bits.
  return static_cast<TViewType>(fViewMode.Column.pid & 0xFF);
}

void TQIVDiskSpaceGlobalOptions::SetViewType(TViewType pValue)
{
  SetViewMode(Own(pValue));
}

// Unlike SetViewMode, this accepts any column.
void TQIVDiskSpaceGlobalOptions::SetSortBy(const TShellColumnId& pValue)
{
  SetValue(fSortBy, pValue, ualQuick);
}

void TQIVDiskSpaceGlobalOptions::SetFilteredViewType(const TShellColumnId& pValue)
{
  SetValue(fFilteredViewType, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetFinalExpandLevel(const TRecursionLevel& pValue)
{
  SetValue(fFinalExpandLevel, pValue, ualConfigChanged);
}

int64_t TQIVDiskSpaceGlobalOptions::FinalExpandSize() const
{
  // The level keeps its value as a double. Whole byte counts up to 2^53 come back exactly as
  // SetFinalExpandSize stored them; larger ones may be rounded.
  return std::llround(fFinalExpandLevel.Value);
}

void TQIVDiskSpaceGlobalOptions::SetFinalExpandSize(int64_t pValue)
{
  fFinalExpandLevel.Value = static_cast<double>(pValue);
  // The size is measured by Size just when Percent is based on Size, and otherwise by Allocated,
  // also when the remembered measure is Files. Object types of the level stay as they are.
  fFinalExpandLevel.MetaData = fDefaultViewTypeForPercent == Own(vt_Size) ? Own(vt_Size) : Own(vt_Allocated);
  // There is no comparison with the old size, so setting the same value again still publishes and
  // reports a change.
  PublishModelSettings();
  Changed(ualConfigChanged);
}

bool TQIVDiskSpaceGlobalOptions::FilesInTree() const
{
  // The tree has no flag of its own for files: the answer is derived from the object types
  // included for the screen medium. The const_cast is needed because looking up a medium creates
  // missing media options.
  const Ref<TMediaSettings> lScreen = const_cast<TQIVDiskSpaceGlobalOptions*>(this)->MediaSettings(cmScreen);
  return lScreen && lScreen->IncludedObjectTypes().Contains(htFile);
}

void TQIVDiskSpaceGlobalOptions::SetFilesInTree(bool pValue)
{
  // Changes two places that have to agree: the object types of the screen medium, which
  // FilesInTree() reads, and those of the expand level.
  const Ref<TMediaSettings> lScreen = MediaSettings(cmScreen);
  const THierarchicalObjectTypes lTypes = pValue ? THierarchicalObjectTypes{htFolder, htFile, htFileCollection}
                                                 : THierarchicalObjectTypes{htFolder, htFileCollection};
  lScreen->SetIncludedObjectTypes(lTypes);
  TRecursionLevel lLevel = fFinalExpandLevel;
  // Read back from the medium instead of using lTypes, so the level matches what the medium really
  // holds after the call.
  lLevel.HierarchicalObjectTypes = lScreen->IncludedObjectTypes();
  SetValue(fFinalExpandLevel, lLevel, ualConfigChanged);
  // SetValue returns early if the level already had these types, yet the medium may have changed.
  // Without this call the snapshot's FilesInTree and ScreenIncludedObjectTypes would then stay
  // old.
  PublishModelSettings();
}

// Like most setters below, this hands field, value and change level to SetValue. The level is the
// real choice here: it tells the listeners how much has to be refreshed.
void TQIVDiskSpaceGlobalOptions::SetHideEmptyFolders(bool pValue)
{
  SetValue(fHideEmptyFolders, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetHideSmallFolders(bool pValue)
{
  SetValue(fHideSmallFolders, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetShowPrecedingValuesInNameColumn(bool pValue)
{
  SetValue(fShowPrecedingValuesInNameColumn, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetShowCheckBoxesInDetails(bool pValue)
{
  SetValue(fShowCheckBoxesInDetails, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetShowGridLines(bool pValue)
{
  SetValue(fShowGridLines, pValue, ualQuick);
}

void TQIVDiskSpaceGlobalOptions::SetLineHeight(int pValue)
{
  SetValue(fDefaultLineHeight, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetDriveListShowShellObjectNames(bool pValue)
{
  SetValue(fDriveListShowShellObjectNames, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetRefreshInterval(int pValue)
{
  SetValue(fRefreshInterval, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetUpdateRightPane(bool pValue)
{
  SetValue(fUpdateRightPane, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetGroupScans(bool pValue)
{
  SetValue(fGroupScans, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetTooltipStyle(TTooltipStlye pValue)
{
  SetValue(fToolTipStyle, pValue, ualConfigChanged);
}

TColor TQIVDiskSpaceGlobalOptions::ColorFullCompressed() const
{
  // In dark mode the colour the user chose is not used; the stored field keeps it, and it returns
  // with the light style.
  return IsDarkMode() ? cColorFullCompressedLight : fColorFullCompressed;
}

TColor TQIVDiskSpaceGlobalOptions::ColorPartialCompressed() const
{
  return IsDarkMode() ? cColorPartialCompressedLight : fColorPartialCompressed;
}

void TQIVDiskSpaceGlobalOptions::SetMatchNormalizedText(bool pValue)
{
  // Passes ualFull, where the neighbouring setters pass ualConfigChanged.
  SetValue(fMatchNormalizedText, pValue, ualFull);
}

void TQIVDiskSpaceGlobalOptions::SetUIStyle(TUIStyle pValue)
{
  SetValue(fUIStyle, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetTouchMode(TTouchMode pValue)
{
  SetValue(fTouchMode, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetTreemapEnableDragDrop(bool pValue)
{
  SetValue(fTreemapEnableDragDrop, pValue, ualConfigChanged);
}

// --- Size, date and permission display -------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::SetSizeUnit(TSizeUnit pValue)
{
  // The size format is kept as a whole by the base class, so one member is changed by copying the
  // format, editing the copy and setting it back. Assigning to the returned copy alone would have
  // no effect.
  TSizeFormat lFormat = SizeFormat();
  if (lFormat.SizeUnit == pValue)
    return;
  lFormat.SizeUnit = pValue;
  SetSizeFormat(lFormat);
  PublishModelSettings();
  Changed(ualQuick);
}

void TQIVDiskSpaceGlobalOptions::SetDecimals(int pValue)
{
  TSizeFormat lFormat = SizeFormat();
  if (lFormat.Decimals != pValue) {
    lFormat.Decimals = pValue;
    SetSizeFormat(lFormat);
    PublishModelSettings();
    Changed(ualQuick);
  }
  // Runs also when the number of decimals is unchanged, so that the Excel writer takes over the
  // current size format on each call.
  CopySizeFormatToExcel();
}

// Sets and publishes without comparing, and does not call Changed.
void TQIVDiskSpaceGlobalOptions::SetIncludeUnit(TIncludeUnit pValue)
{
  TSizeFormat lFormat = SizeFormat();
  lFormat.IncludeUnit = pValue;
  SetSizeFormat(lFormat);
  PublishModelSettings();
}

void TQIVDiskSpaceGlobalOptions::SetDateTimeFormat(TDateFormat pValue)
{
  SetValue(fDateTimeFormat, pValue, ualRepaint);
  // Updates the process-wide copy that CurrentDateTimeFormat() returns. It stands outside
  // SetValue's comparison, so the copy is written even when the field already had this value, for
  // instance when it still holds its default.
  SetCurrentDateTimeFormat(pValue);
}

TAclStringFormat TQIVDiskSpaceGlobalOptions::AclStringFormat() const
{
  // No member stands behind this property: getter and setter work on the process-wide format, so a
  // change made through one settings object is seen by all of them.
  return CurrentAclStringFormat();
}

void TQIVDiskSpaceGlobalOptions::SetAclStringFormat(TAclStringFormat pValue)
{
  SetCurrentAclStringFormat(pValue);
}

// --- Scanning --------------------------------------------------------------------------------------

THierarchicalEnumeratorFlags TQIVDiskSpaceGlobalOptions::HierarchicalEnumeratorOptions() const
{
  // The set is kept as one atomic mask, so a reader on another thread gets either the old or the
  // new combination of flags and never a mixture.
  return THierarchicalEnumeratorFlags::FromMask(fHierarchicalEnumeratorOptions.load(std::memory_order_relaxed));
}

void TQIVDiskSpaceGlobalOptions::SetHierarchicalEnumeratorOptions(THierarchicalEnumeratorFlags pValue)
{
  fHierarchicalEnumeratorOptions.store(static_cast<uint32_t>(pValue.ToMask()), std::memory_order_relaxed);
  // Publishes without comparing and without calling Changed; the flag setters below come through
  // here and behave the same.
  PublishModelSettings();
}

namespace {

// Takes the set by value and returns the changed copy. The setters below load the mask, change the
// copy and store it in separate steps, so they count on one thread changing flags at a time.
THierarchicalEnumeratorFlags WithFlag(THierarchicalEnumeratorFlags pFlags, THierarchicalEnumeratorFlag pFlag,
                                      bool pIncluded)
{
  if (pIncluded)
    pFlags.Include(pFlag);
  else
    pFlags.Exclude(pFlag);
  return pFlags;
}

} // namespace

bool TQIVDiskSpaceGlobalOptions::FollowReparsePoints() const
{
  return HierarchicalEnumeratorOptions().Contains(heoFollowLinks);
}

void TQIVDiskSpaceGlobalOptions::SetFollowReparsePoints(bool pValue)
{
  SetHierarchicalEnumeratorOptions(WithFlag(HierarchicalEnumeratorOptions(), heoFollowLinks, pValue));
}

bool TQIVDiskSpaceGlobalOptions::TrackSharePointFileVersions() const
{
  return HierarchicalEnumeratorOptions().Contains(heoTrackSharepointFileVersions);
}

void TQIVDiskSpaceGlobalOptions::SetTrackSharePointFileVersions(bool pValue)
{
  SetHierarchicalEnumeratorOptions(WithFlag(HierarchicalEnumeratorOptions(), heoTrackSharepointFileVersions, pValue));
}

bool TQIVDiskSpaceGlobalOptions::FollowLinkIfParentIsLink() const
{
  // The flag states the opposite of the property. With the flag absent, as in the defaults, the
  // answer is true; SetFollowLinkIfParentIsLink(false) passes true to WithFlag and so includes it.
  // Getter and setter must both keep the negation.
  return !HierarchicalEnumeratorOptions().Contains(heoDontFollowLinksIfParentIsLink);
}

void TQIVDiskSpaceGlobalOptions::SetFollowLinkIfParentIsLink(bool pValue)
{
  SetHierarchicalEnumeratorOptions(
      WithFlag(HierarchicalEnumeratorOptions(), heoDontFollowLinksIfParentIsLink, !pValue));
}

bool TQIVDiskSpaceGlobalOptions::FollowLinkIfAllSiblingsAreLinks() const
{
  return !HierarchicalEnumeratorOptions().Contains(heoDontFollowLinksIfAllSiblingsAreLinks);
}

void TQIVDiskSpaceGlobalOptions::SetFollowLinkIfAllSiblingsAreLinks(bool pValue)
{
  // Negated for the same reason as in SetFollowLinkIfParentIsLink.
  SetHierarchicalEnumeratorOptions(
      WithFlag(HierarchicalEnumeratorOptions(), heoDontFollowLinksIfAllSiblingsAreLinks, !pValue));
}

void TQIVDiskSpaceGlobalOptions::SetGroupExtensionsByFileType(bool pValue)
{
  SetValue(fGroupExtensionsByFileType, pValue, ualConfigChanged);
}

IFileTypeGroups* TQIVDiskSpaceGlobalOptions::FileTypes()
{
  // Created on demand, so the result is not null even after FreeOwnedObjects. The settings keep
  // the ownership; a caller that outlives them has to take a Ref of its own, as
  // TDSMFileTypeGroupsProvider does.
  if (!fFileTypes)
    fFileTypes = Make<TStandardFileTypes>();
  return fFileTypes.get();
}

TUserLoginDictionary* TQIVDiskSpaceGlobalOptions::UserLogins()
{
  if (!fUserLogins)
    fUserLogins = Make<TUserLoginDictionary>(false);
  return fUserLogins.get();
}

void TQIVDiskSpaceGlobalOptions::AddOrSetUserLogin(const QString& pIdentifier, const QString& pPassword)
{
  // Going through the accessor creates the dictionary if there is none yet; an existing login gets
  // the new password.
  UserLogins()->AddOrSetValue(pIdentifier, pPassword);
}

void TQIVDiskSpaceGlobalOptions::SetTextExtensions(const QString& pValue)
{
  fTextExtensions = pValue;
  // The text detection is process-wide, so this also takes effect when the object is not the
  // global instance.
  SetTextFileExtensions(pValue);
}

// --- Registry-backed values ------------------------------------------------------------------------

namespace {

// The value pName under DefaultRegPath() of pRoot, read by pRead; pDefault when the key or
// the value is missing or cannot be read.
template <class T, class TRead>
T ReadRegistryValue(HKEY pRoot, const QString& pName, T pDefault, TRead pRead)
{
  // A value that cannot be read, like a missing one, becomes pDefault. Just ERegistryException is
  // handled this way; other exceptions pass to the caller.
  try {
    TRegistry lRegistry(KEY_READ);
    lRegistry.SetRootKey(pRoot);
    if (!lRegistry.OpenKeyReadOnly(TQivGlobalOptions::DefaultRegPath()) || !lRegistry.ValueExists(pName))
      return pDefault;
    return pRead(lRegistry);
  } catch (const ERegistryException&) {
    return pDefault;
  }
}

// Writes through pWrite under HKEY_LOCAL_MACHINE when the default path may be opened for
// writing there (then pDropUserValue removes a per-user value that would win), else under
// HKEY_CURRENT_USER. Raises ERegistryException when the per-user key cannot be written.
void WriteRegistryValue(const std::function<void(TRegistry&)>& pWrite,
                        const std::function<void(TRegistry&)>& pDropUserValue)
{
  const QString lPath = TQivGlobalOptions::DefaultRegPath();
  {
    TRegistry lMachine(KEY_WRITE);
    lMachine.SetRootKey(HKEY_LOCAL_MACHINE);
    // Opening the key for writing doubles as the test for the necessary rights, and creates the
    // key if it is missing. A user without rights gets false here and continues with the per-user
    // key.
    if (lMachine.OpenKey(lPath, true)) {
      pWrite(lMachine);
      TRegistry lUser(KEY_ALL_ACCESS);
      // Opened without creating: if there is no per-user key, there is no value in it that could
      // win, and an empty key would be left behind for nothing.
      if (lUser.OpenKey(lPath, false))
        pDropUserValue(lUser);
      // Once the machine key is open the per-user branch is not reached, and an exception from
      // pWrite goes to the caller instead of leading to a second attempt there.
      return;
    }
  }
  // No root key is set on this object or on the per-user one above; both count on a new TRegistry
  // pointing at HKEY_CURRENT_USER.
  TRegistry lUser(KEY_ALL_ACCESS);
  if (!lUser.OpenKey(lPath, true))
    throw ERegistryException(Format(ResStr("Failed to create key %s"), {lPath}));
  pWrite(lUser);
}

} // namespace

bool TQIVDiskSpaceGlobalOptions::ReadMachineBool(const QString& pName)
{
  // Three sources are joined by "or": a true switch on the command line, the user's value, the
  // machine's value. A false in one of them does not overrule a true in another: user false and
  // machine true give true, and a switch with the value false falls through to the registry.
  bool lValue = false;
  if (TQivCommandLineParser::FindBooleanValueAfterSwitch(pName, lValue, TQivCommandLineParser::ProcessArguments()) &&
      lValue)
    return true;
  auto lRead = [&pName](TRegistry& pRegistry) { return pRegistry.ReadBool(pName); };
  return ReadRegistryValue(HKEY_CURRENT_USER, pName, false, lRead) ||
         ReadRegistryValue(HKEY_LOCAL_MACHINE, pName, false, lRead);
}

QString TQIVDiskSpaceGlobalOptions::ReadMachineString(const QString& pName)
{
  // The first source that is not empty wins, in the order command line, user, machine. An empty
  // per-user string therefore does not hide the machine's value.
  QString lValue = TQivCommandLineParser::FindPathAfterSwitch(pName, TQivCommandLineParser::ProcessArguments());
  auto lRead = [&pName](TRegistry& pRegistry) { return pRegistry.ReadString(pName); };
  if (lValue.isEmpty())
    lValue = ReadRegistryValue(HKEY_CURRENT_USER, pName, QString(), lRead);
  if (lValue.isEmpty())
    lValue = ReadRegistryValue(HKEY_LOCAL_MACHINE, pName, QString(), lRead);
  return lValue;
}

void TQIVDiskSpaceGlobalOptions::WriteMachineBool(const QString& pName, bool pValue)
{
  // After a machine-wide write just a true user value has to go, since ReadMachineBool joins the
  // values by "or" and a false one cannot win. With user true and machine false, the setting would
  // still read as true.
  WriteRegistryValue([&](TRegistry& pRegistry) { pRegistry.WriteBool(pName, pValue); },
                     [&](TRegistry& pUser) {
                       bool lUserTrue = false;
                       try {
                         lUserTrue = pUser.ValueExists(pName) && pUser.ReadBool(pName);
                       } catch (const ERegistryException&) {
                         // A user value of another type counts as false and stays. That fits the
                         // reading side, where such a value falls back to false as well.
                         lUserTrue = false;
                       }
                       if (lUserTrue)
                         pUser.DeleteValue(pName);
                     });
}

void TQIVDiskSpaceGlobalOptions::WriteMachineString(const QString& pName, const QString& pValue)
{
  // Here any user string that is not empty is removed, because ReadMachineString asks the user's
  // key first and would return it instead of the value just written.
  WriteRegistryValue([&](TRegistry& pRegistry) { pRegistry.WriteString(pName, pValue); },
                     [&](TRegistry& pUser) {
                       QString lUserValue;
                       try {
                         lUserValue = pUser.ReadString(pName);
                       } catch (const ERegistryException&) {
                         lUserValue.clear();
                       }
                       if (!lUserValue.isEmpty())
                         pUser.DeleteValue(pName);
                     });
}

bool TQIVDiskSpaceGlobalOptions::GetDisableSiteCollections() const
{
  return ReadMachineBool(QStringLiteral("DisableSharePointSiteCollections"));
}

void TQIVDiskSpaceGlobalOptions::SetDisableSiteCollections(bool pValue)
{
  WriteMachineBool(QStringLiteral("DisableSharePointSiteCollections"), pValue);
  // The snapshot holds a copy of this value, so it has to be renewed. The AAD properties below are
  // not part of the snapshot and are read from their sources at each call.
  PublishModelSettings();
}

QString TQIVDiskSpaceGlobalOptions::AADApplicationID() const
{
  return ReadMachineString(QStringLiteral("AADApplicationID"));
}

void TQIVDiskSpaceGlobalOptions::SetAADApplicationID(const QString& pValue)
{
  WriteMachineString(QStringLiteral("AADApplicationID"), pValue);
}

QString TQIVDiskSpaceGlobalOptions::AADRedirectURI() const
{
  return ReadMachineString(QStringLiteral("AADRedirectURI"));
}

void TQIVDiskSpaceGlobalOptions::SetAADRedirectURI(const QString& pValue)
{
  WriteMachineString(QStringLiteral("AADRedirectURI"), pValue);
}

// --- Charts, treemap and history -------------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::SetChartTypeOnChartPageID(const QUuid& pValue)
{
  // The details list is no chart, so it is replaced by the pie chart. The value is stored without
  // publishing or reporting a change.
  fChartTypeOnChartPageID = pValue == PresenterIDDetailsList ? PresenterIDPieChart : pValue;
}

void TQIVDiskSpaceGlobalOptions::SetChart3D(bool pValue)
{
  // The chart setters follow one pattern: SetValue compares and reports a change. Most pass
  // ualConfigChanged; the few that differ do so on purpose or do more than store.
  SetValue(fChart3D, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowLegend(bool pValue)
{
  SetValue(fChartShowLegend, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowLabels(bool pValue)
{
  SetValue(fChartShowLabels, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetShowSmallChartLabels(bool pValue)
{
  SetValue(fShowSmallChartLabels, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowGrid(bool pValue)
{
  SetValue(fChartShowGrid, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartVerticalGrid(bool pValue)
{
  SetValue(fChartVerticalGrid, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartHorizontalGrid(bool pValue)
{
  SetValue(fChartHorizontalGrid, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowGradient(bool pValue)
{
  SetValue(fChartShowGradient, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartSegmentGradient(bool pValue)
{
  // Passes ualRepaint, a different level from the other chart switches.
  SetValue(fChartSegmentGradient, pValue, ualRepaint);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowFreeSpace(bool pValue)
{
  SetValue(fChartShowFreeSpace, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowCosts(bool pValue)
{
  SetValue(fChartShowCosts, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowPointsInLineSeries(bool pValue)
{
  SetValue(fChartShowPointsInLineSeries, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartShowZeroInHistory(bool pValue)
{
  SetValue(fChartShowZeroInHistory, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartHistoryShowMarks(bool pValue)
{
  SetValue(fChartHistoryShowMarks, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartHistoryEqualizeSeries(bool pValue)
{
  SetValue(fChartHistoryEqualizeSeries, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartHistoryIgnoreExcludePattern(bool pValue)
{
  SetValue(fChartHistoryIgnoreExcludePattern, pValue, ualConfigChanged);
  // The history's exclude switch is part of the model snapshot; publishing here makes sure the
  // snapshot carries it whatever SetValue did.
  PublishModelSettings();
}

void TQIVDiskSpaceGlobalOptions::SetChartSegmentZoom(int pValue)
{
  // Stores the zoom without reporting a change or publishing; a caller that needs a redraw has to
  // start it.
  if (fChartSegmentZoom != pValue)
    fChartSegmentZoom = pValue;
}

void TQIVDiskSpaceGlobalOptions::SetChartOtherSliceValue(int pValue)
{
  SetValue(fChartOtherSliceValue, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetChartTreemap3D(bool pValue)
{
  SetValue(fChartTreemap3D, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions pValue)
{
  SetValue(fTreeMapAdditionalOptions, pValue, ualConfigChanged);
  // FillModelSettings derives TreeMapShowsExtensions from this set, so the snapshot has to follow
  // it.
  PublishModelSettings();
}

void TQIVDiskSpaceGlobalOptions::SetTreeMapCellPadding(int pValue)
{
  SetValue(fTreeMapCellPadding, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetTreeMapBorderWidth(int pValue)
{
  SetValue(fTreeMapBorderWidth, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetHistoryShowTypes(THistoryShowTypes pValue)
{
  SetValue(fHistoryShowTypes, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetHistoryShowTotalDiskSpace(bool pValue)
{
  SetValue(fHistoryShowTotalDiskSpace, pValue, ualConfigChanged);
}

// Sets the two slice colours again although InitializePlainDefaults gives them the same values,
// because this method can also be called alone. A change to one of these defaults has to be made
// in both places.
void TQIVDiskSpaceGlobalOptions::ResetChartColors()
{
  SetUniChartColor(0x00F0B990);
  fChartOtherSliceColor = 0x00C0C0C0;
  fChartFreeSpaceColor = 0x00C000C0;
  // Colours assigned to single slices are removed as well; otherwise they would remain beside the
  // new palette of thirteen colours, which replaces the old one as a whole.
  CustomSliceColors()->Clear();
  SetChartColor(QList<TColor>{0x009D7C22, 0x00B2C317, 0x0077CBFF, 0x00EFF9FE, 0x00736DFE, 0x00BEEBC6, 0x00B8DBA9,
                              0x00B8A57C, 0x009A3638, 0x00870802, 0x004282F0, 0x003100E0, 0x006F1F3B});
  PublishModelSettings();
}

void TQIVDiskSpaceGlobalOptions::SetCustomSliceColor(const QString& pKey, TColor pColor)
{
  CustomSliceColors()->AddOrSetValue(pKey, pColor);
  // The snapshot holds its own copy of the slice colours, so each new colour needs a publication.
  PublishModelSettings();
}

// --- Export, print and mail ------------------------------------------------------------------------

IMediaOptions* TQIVDiskSpaceGlobalOptions::Media()
{
  // Created on demand. FillModelSettings tests fMediaSettings before it asks for a medium, because
  // publishing would otherwise create the object through this accessor.
  if (!fMediaSettings)
    fMediaSettings = Make<TMediaOptions>();
  return fMediaSettings.get();
}

Ref<TMediaSettings> TQIVDiskSpaceGlobalOptions::MediaSettings(TMediaType pMediaType)
{
  return Media()->GetItem(pMediaType);
}

bool TQIVDiskSpaceGlobalOptions::AppendtoFiles()
{
  // The text medium answers for all, since the setter gives its five media the same value. They
  // can still differ: ReadOptions turns appending off for PDF alone.
  return MediaSettings(cmText)->AppendtoFiles();
}

void TQIVDiskSpaceGlobalOptions::SetAppendtoFiles(bool pValue)
{
  // Screen and printer are left out; the switch applies to media that are written to files.
  for (TMediaType lMedium : {cmText, cmCSV, cmHTML, cmPDF, cmExcel})
    MediaSettings(lMedium)->SetAppendtoFiles(pValue);
}

void TQIVDiskSpaceGlobalOptions::SetPrintMargin(int TRect::*pSide, int pValue)
{
  const Ref<TMediaSettings> lPrinter = MediaSettings(cmPrinter);
  // The margins are copied, one side is changed through the member pointer, and the whole
  // rectangle is set back, so the other three sides keep their values.
  TRect lMargins = lPrinter->PrintMargins();
  // Stored in tenths of the resolution given: 127 becomes 12, 9 becomes 0 and -5 becomes 0.
  lMargins.*pSide = pValue / 10; // C++ division truncates towards zero
  lPrinter->SetPrintMargins(lMargins);
}

void TQIVDiskSpaceGlobalOptions::SetPrintMarginLeft(int pValue)
{
  SetPrintMargin(&TRect::Left, pValue);
}

void TQIVDiskSpaceGlobalOptions::SetPrintMarginTop(int pValue)
{
  SetPrintMargin(&TRect::Top, pValue);
}

void TQIVDiskSpaceGlobalOptions::SetPrintMarginRight(int pValue)
{
  SetPrintMargin(&TRect::Right, pValue);
}

void TQIVDiskSpaceGlobalOptions::SetPrintMarginBottom(int pValue)
{
  SetPrintMargin(&TRect::Bottom, pValue);
}

IMail* TQIVDiskSpaceGlobalOptions::Mail()
{
  if (!fMail) {
    auto lMail = Make<TCdoMessage>();
    lMail->SetFormat(mfHtml);
    fMail = lMail;
  }
  return fMail.get();
}

void TQIVDiskSpaceGlobalOptions::SetMail(IMail* pValue)
{
  // Null is allowed: the snapshot then reports no plain-text mail, and the next call of Mail()
  // creates a new HTML message.
  fMail = pValue;
  PublishModelSettings();
}

ISmtpTransportSettings* TQIVDiskSpaceGlobalOptions::MailTransportSettings() const
{
  return fMailTransportSettings.get();
}

void TQIVDiskSpaceGlobalOptions::SetMailTransportSettings(ISmtpTransportSettings* pValue)
{
  fMailTransportSettings = pValue;
  PublishModelSettings();
}

ICdoTransportSettings* TQIVDiskSpaceGlobalOptions::CdoTransportSettings() const
{
  return fCdoTransportSettings.get();
}

void TQIVDiskSpaceGlobalOptions::SetCdoTransportSettings(ICdoTransportSettings* pValue)
{
  // Null clears just this property; the SMTP settings filled from an earlier value stay.
  fCdoTransportSettings = pValue;
  if (!pValue)
    return;
  if (!fMailTransportSettings) {
    fMailTransportSettings = Make<TSmtpTransportSettings>();
    // A new object has to be published because the snapshot shares it. For an existing one no
    // publication is needed: Assign below changes it in place and the snapshot refers to the same
    // object.
    PublishModelSettings();
  }
  // Copies the server values into the settings' own SMTP object, so mails that read
  // MailTransportSettings() also work with values that arrive through this older property.
  fMailTransportSettings->Assign(static_cast<ISmtpTransportSettings*>(pValue));
}

TPresenterColumnsDictionary* TQIVDiskSpaceGlobalOptions::ListPresenterColumns()
{
  // Uses the same constructor argument as InitializeDefaults, so a dictionary created late behaves
  // alike when options are read.
  if (!fListPresenterColumns)
    fListPresenterColumns = Make<TPresenterColumnsDictionary>(ClearPresenterColumnsOnReading());
  return fListPresenterColumns.get();
}

IColumnsMapper* TQIVDiskSpaceGlobalOptions::CustomColumnsMapper()
{
  if (!fCustomColumnsMapper)
    fCustomColumnsMapper = Make<TColumnsMapper>();
  return fCustomColumnsMapper.get();
}

TSerializableGUIDIntegerDictionary* TQIVDiskSpaceGlobalOptions::ThumbnailModes()
{
  if (!fThumbnailModes)
    fThumbnailModes = Make<TSerializableGUIDIntegerDictionary>(false);
  return fThumbnailModes.get();
}

void TQIVDiskSpaceGlobalOptions::SetThumbnailModes(TSerializableGUIDIntegerDictionary* pValue)
{
  fThumbnailModes = pValue;
}

// --- Access modes ----------------------------------------------------------------------------------

bool TQIVDiskSpaceGlobalOptions::ReadOnlyFromCommandLine(const QStringList& pCommandLine)
{
  // Tested first to tell a missing switch from one without a value: no switch gives false,
  // READONLY alone gives true, and READONLY followed by a boolean gives that value, so it can also
  // switch the mode off explicitly.
  if (!TQivCommandLineParser::FindSwitch(QStringLiteral("READONLY"), pCommandLine))
    return false;
  bool lValue = true;
  if (TQivCommandLineParser::FindBooleanValueAfterSwitch(QStringLiteral("READONLY"), lValue, pCommandLine))
    return lValue;
  return true;
}

void TQIVDiskSpaceGlobalOptions::SetContextMenuEntries(TContextMenuEntries pValue)
{
  // Only the global instance touches the file managers' menus. A copy just remembers the choice,
  // without the normalisation that ApplyContextMenuEntriesToRegistry performs.
  if (TQivGlobalOptions::Instance() == this)
    ApplyContextMenuEntriesToRegistry(pValue, false);
  else
    fContextMenuEntries = pValue;
}

void TQIVDiskSpaceGlobalOptions::ApplyContextMenuEntriesToRegistry(TContextMenuEntries pValue, bool pForce)
{
  // An empty set means "not chosen yet" and becomes both entries; to have no entries the caller
  // passes {None}.
  if (pValue.IsEmpty())
    pValue = {TContextMenuEntry::Main, TContextMenuEntry::FileSearch};
  // None makes sense only alone: {None, Main} becomes {Main}. Doing this before the comparison
  // below keeps equal choices equal.
  if (pValue.Contains(TContextMenuEntry::None) && pValue != TContextMenuEntries{TContextMenuEntry::None})
    pValue.Exclude(TContextMenuEntry::None);
  // Skips the writing if nothing changes, unless pForce or the INSTALL switch asks for it. After
  // InitializeDefaults the field is empty, while pValue cannot be empty here any more, so the
  // first request is carried out.
  if (!pForce && pValue == fContextMenuEntries && !TQivCommandLineParser::FindSwitch(QStringLiteral("INSTALL")))
    return;
  fContextMenuEntries = pValue;
  try {
    // With {None} both arguments are false, so the menus are applied with neither command.
    ApplyServiceMenus(
        ServiceMenuCommands(pValue.Contains(TContextMenuEntry::Main), pValue.Contains(TContextMenuEntry::FileSearch)),
        OwnExecutable());
  } catch (const EServiceMenuError& lError) {
    // The field was set before the attempt and is corrected here. If it kept the requested
    // entries, the same request would be taken for unchanged next time; so {Main} after a failure
    // differs from {None} and is tried again.
    fContextMenuEntries = {TContextMenuEntry::None};
    TDebug::LogException(QStringLiteral("Folder menus of the file managers"), &lError);
    TDialog::ShowError(QString(),
                       ResStr("An error occurred while trying to write the menus of the file managers. The context "
                              "menu entries could not be created.") +
                           QStringLiteral("\n\n") +
                           ResStr("Please check for access rights, or other limitations which may prevent the "
                                  "application from writing to the folders of the file managers' menus.") +
                           QStringLiteral("\n\n") + lError.Message());
  }
}

void TQIVDiskSpaceGlobalOptions::RemoveContextMenuCmdLineSwitch()
{
  // Casts directly instead of calling Instance(), which would raise if there are no settings or
  // they are of another class; in both cases there is simply nothing to do.
  if (auto* lOptions = dynamic_cast<TQIVDiskSpaceGlobalOptions*>(TQivGlobalOptions::Instance()))
    lOptions->SetContextMenuEntries({TContextMenuEntry::None});
}

void TQIVDiskSpaceGlobalOptions::SetReadOnlyMode(bool pValue)
{
  SetValue(fReadOnlyMode, pValue, ualConfigChanged);
}

void TQIVDiskSpaceGlobalOptions::SetRestrictedMode(bool pValue)
{
  SetValue(fRestrictedMode, pValue, ualConfigChanged);
}

// --- Queries ---------------------------------------------------------------------------------------

bool TQIVDiskSpaceGlobalOptions::IsDarkMode() const
{
  // Asks the style helper at each call with the chosen UI style. The result is not stored, but
  // published snapshots keep the one from their creation.
  return TUIStyleHelper::IsDark(UIStyle());
}

bool TQIVDiskSpaceGlobalOptions::IsUnattendedRun() const
{
  return TQivCommandLineParser::FindSwitch(QStringLiteral("NOGUI"));
}

bool TQIVDiskSpaceGlobalOptions::AllowDeleteHistoryPoints() const
{
  // Either mode is enough to forbid it: the result is true only if both are off. The same rule is
  // repeated for relocating and clearing the history, renaming, default actions and the charts'
  // context menu, so a new access mode has to be added to each of them.
  return !(RestrictedMode() || ReadOnlyMode());
}

bool TQIVDiskSpaceGlobalOptions::AllowRelocateHistory() const
{
  return !(RestrictedMode() || ReadOnlyMode());
}

bool TQIVDiskSpaceGlobalOptions::AllowClearHistory() const
{
  return !(RestrictedMode() || ReadOnlyMode());
}

bool TQIVDiskSpaceGlobalOptions::AllowRenaming() const
{
  return !(RestrictedMode() || ReadOnlyMode());
}

bool TQIVDiskSpaceGlobalOptions::AllowDragDrop() const
{
  // Depends on the drag and drop option alone; restricted and read-only mode play no part here.
  return EnableDragDrop();
}

bool TQIVDiskSpaceGlobalOptions::PerformDefaultActionsOnFiles() const
{
  return !(RestrictedMode() || ReadOnlyMode());
}

bool TQIVDiskSpaceGlobalOptions::ShowExplorerContextMenuInCharts() const
{
  return !(RestrictedMode() || ReadOnlyMode());
}

bool TQIVDiskSpaceGlobalOptions::IHierarchicalElement_IsVisible(IHierarchicalElement* /*pElement*/) const
{
  // The element is ignored, so these settings hide nothing by themselves.
  return true;
}

TColor TQIVDiskSpaceGlobalOptions::GetGroupBackgroundColor() const
{
  return IsDarkMode() ? cGroupBackgroundColorDark : cGroupBackgroundColor;
}

QStringList TQIVDiskSpaceGlobalOptions::GetSupportedProtocols()
{
  // Simple mode offers a fixed list; otherwise the answer depends on the enumerators the factory
  // knows at the time of the call.
  if (IsSimpleMode())
    return QStringList{QStringLiteral("file"), QStringLiteral("sharepoint:"), QStringLiteral("outlook:")};
  return THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols();
}

Ref<IExpression> TQIVDiskSpaceGlobalOptions::GetContentIncludeExpression() const
{
  // Starts with an empty TExpressionAnd and adds one term per group name. The result of OrWith has
  // to be assigned, since the combined expression is what it returns. With the defaults there are
  // two terms, Text and Office; with an empty list the bare start expression is returned.
  Ref<IExpression> lResult = Make<TExpressionAnd>();
  for (const QString& lGroupName : fFileContentDefaultIncludes)
    lResult = lResult->OrWith(Make<TFileTypeGroupExpression>(lGroupName, TStringOperator::Equals, false));
  return lResult;
}

// --- Style switches --------------------------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::EnableSystemStyleHooks(bool pEnabled)
{
  SetSystemStyleHooksEnabled(pEnabled);
}

void TQIVDiskSpaceGlobalOptions::EnableTaskDialogStyles(bool pEnabled)
{
  SetTaskDialogStylesEnabled(pEnabled);
}

// --- Reading, reset and copying --------------------------------------------------------------------

bool TQIVDiskSpaceGlobalOptions::ReadOptions(bool pReadRegisteredObjects)
{
  // The base must read first: the stored values and LastReadVersion(), on which both migrations
  // depend, come from that call. Its result is kept and returned unchanged at the end.
  const bool lResult = TQIVCommonGlobalOptions::ReadOptions(pReadRegisteredObjects);
  const TVersion lRead = LastReadVersion();
  const TVersion lCurrent = CurrentVersion();
  if (lRead.IsValid() && lRead <= TVersion(2, 0, 0, 0) && lCurrent >= TVersion(3, 0, 0, 0) && ChartShowLegend()) {
    TTreeMapAdditionalOptions lOptions = TreeMapAdditionalOptions();
    lOptions.Include(tmoShowLegend);
    SetTreeMapAdditionalOptions(lOptions);
  }
  // Applied after reading, so a stored "append" for PDF does not survive; the other media keep
  // theirs.
  MediaSettings(cmPDF)->SetAppendtoFiles(false);
  if (lRead.IsValid() && lRead <= TVersion(3, 0, 0, 0) && lCurrent >= TVersion(4, 0, 0, 0) && fCdoTransportSettings) {
    if (!fMailTransportSettings)
      fMailTransportSettings = Make<TSmtpTransportSettings>();
    fMailTransportSettings->Assign(static_cast<ISmtpTransportSettings*>(fCdoTransportSettings.get()));
  }
  // Comes after the migrations, so that the snapshot includes what they changed.
  PublishModelSettings();
  return lResult;
}

void TQIVDiskSpaceGlobalOptions::ResetToFactorySettings()
{
  TQIVCommonGlobalOptions::ResetToFactorySettings();
  // InitializeDefaults does not touch fColumns, so the column set is reset here. If there is none,
  // none is created.
  if (fColumns)
    fColumns->Initialize(false);
  PublishModelSettings();
}

void TQIVDiskSpaceGlobalOptions::Assign(TPersistent* Source)
{
  // The base copies its part for whatever source it accepts; the objects below are copied only
  // from settings of this class.
  TQIVCommonGlobalOptions::Assign(Source);
  auto* lSource = dynamic_cast<TQIVDiskSpaceGlobalOptions*>(Source);
  // The test for the same object is essential: the code below clears each target dictionary before
  // it reads the source, so assigning an object to itself would empty them.
  if (!lSource || lSource == this)
    return;
  // A source without columns leaves the own set as it is. An existing set is filled in place, so
  // references to it stay valid.
  if (lSource->fColumns) {
    if (fColumns)
      fColumns->Assign(lSource->fColumns);
    else
      fColumns = Make<TViewTypeColumns>(lSource->fColumns);
  }
  // The accessor creates the dictionary if needed, which is why the loop can use
  // fListPresenterColumns directly. Clearing first removes entries that the source does not have.
  ListPresenterColumns()->Clear();
  {
    Ref<IEnumerator<TPair<QUuid, Ref<IViewTypeColumns>>>> lPairs = lSource->ListPresenterColumns()->GetEnumerator();
    while (lPairs->MoveNext()) {
      const TPair<QUuid, Ref<IViewTypeColumns>> lPair = lPairs->GetCurrent();
      fListPresenterColumns->AddOrSetValue(lPair.Key, lPair.Value);
    }
  }
  ThumbnailModes()->Clear();
  {
    Ref<IEnumerator<TPair<QUuid, int32_t>>> lPairs = lSource->ThumbnailModes()->GetEnumerator();
    while (lPairs->MoveNext()) {
      const TPair<QUuid, int32_t> lPair = lPairs->GetCurrent();
      fThumbnailModes->AddOrSetValue(lPair.Key, lPair.Value);
    }
  }
  // Copies the contents into the existing object; FileTypes() is handed out live, and replacing
  // the object would cut its holders off from later changes.
  FileTypes()->Assign(Ref<IFileTypeGroups>(lSource->FileTypes()));
  {
    const auto lOwnMapper = Supports<ISimpleDictionary<int32_t, QString>>(Ref<IColumnsMapper>(CustomColumnsMapper()));
    const auto lSourceMapper =
        Supports<ISimpleDictionary<int32_t, QString>>(Ref<IColumnsMapper>(lSource->CustomColumnsMapper()));
    // The mapper's pairs are reachable only through the dictionary interface. If one of the two
    // mappers does not support it, the own mapping stays untouched instead of being cleared.
    if (lOwnMapper && lSourceMapper) {
      lOwnMapper->Clear();
      Ref<IEnumerator<TPair<int32_t, QString>>> lPairs = lSourceMapper->GetEnumerator();
      while (lPairs->MoveNext()) {
        const TPair<int32_t, QString> lPair = lPairs->GetCurrent();
        lOwnMapper->AddOrSetValue(lPair.Key, lPair.Value);
      }
    }
  }
  // Ages, item counts and SMTP settings follow one rule: a source that lacks the object leaves the
  // own one unchanged.
  if (lSource->fFileAges) {
    if (!fFileAges)
      fFileAges = Make<TFileAges>(false);
    fFileAges->Assign(Ref<IEnumerable<int64_t>>(lSource->fFileAges.get()));
  }
  if (lSource->fEstimatedItemCount) {
    if (!fEstimatedItemCount)
      fEstimatedItemCount = Make<TEstimatedItemCountDictionary>(false);
    fEstimatedItemCount->Clear();
    Ref<IEnumerator<TPair<QString, TItemCount>>> lPairs = lSource->fEstimatedItemCount->GetEnumerator();
    while (lPairs->MoveNext()) {
      const TPair<QString, TItemCount> lPair = lPairs->GetCurrent();
      fEstimatedItemCount->AddOrSetValue(lPair.Key, lPair.Value);
    }
  }
  if (lSource->fMailTransportSettings) {
    if (!fMailTransportSettings)
      fMailTransportSettings = Make<TSmtpTransportSettings>();
    // Copies the values instead of sharing the object, so that editing the server in one settings
    // object does not change the other.
    fMailTransportSettings->Assign(lSource->fMailTransportSettings.get());
  }
  // One publication after all copying. It has an effect when the target is the global instance,
  // for instance when edited settings are copied back.
  PublishModelSettings();
}

// --- Elevation -------------------------------------------------------------------------------------

void TQIVDiskSpaceGlobalOptions::SetElevatedStart(TElevatedStart pStart)
{
  // An empty function brings back the real start, since StartElevated tests it before the call.
  QMutexLocker lGuard(&gElevatedStartLock);
  gElevatedStart = std::move(pStart);
}

bool TQIVDiskSpaceGlobalOptions::CheckStartAsAdmin()
{
  // The result tells the caller whether to end this process: true after a successful elevated
  // start or when the user closes, false to continue here. With the option off, or with
  // administrator rights already present, it continues without a dialog.
  if (!GetAlwaysStartAsAdministrator() || IsUserAnAdmin())
    return false;
  if (StartElevated(OwnExecutable(), OwnArguments()))
    return true;

  TTaskDialogProperties lDialog;
  // Reached only when the automatic elevation has failed.
  lDialog.Title = Format(ResStr("The current user has insufficient rights to start %s as administrator."),
                         {TPath::ApplicationTitle()});
  lDialog.Text = ResStr("The option to always start as administrator is enabled, but the automatic elevation failed.");
  lDialog.Caption = TPath::ApplicationTitle();
  lDialog.IconType = 2;
  // Preselects the Close button, the choice that changes no setting and does not continue without
  // the rights.
  lDialog.DefaultButton = 102;
  lDialog.CommandButtons = {
      {ResStr("Start without administrator privileges for now."),
       ResStr("Continue with the current execution, but try to start as administrator again on the next start."), 100},
      {ResStr("Never try to start as administrator automatically."),
       ResStr("Disable the option to always start as administrator and continue with the current execution."), 101},
      {ResStr("Close"), ResStr("Close the application without changing any setting."), 102}};
  // The numbers are the button ids given above: 100 continues and leaves the option on, so the
  // next start tries again; 101 switches it off and continues. Any other result, including 102,
  // counts as closing.
  switch (TDialog::ShowTaskDialog(lDialog)) {
  case 100: return false;
  case 101: SetAlwaysStartAsAdministrator(false); return false;
  default: return true;
  }
}

QStringList TQIVDiskSpaceGlobalOptions::RestartArguments(const QStringList& pRootPaths, const QStringList& pArguments)
{
  // A list from end to end: an argument with blanks stays one argument.
  QStringList lResult = TQivCommandLineParser::GetFilteredArgumentsWithoutPaths(QStringLiteral("/SCAN;"), &pArguments);
  for (const QString& lPath : pRootPaths)
    if (!lPath.trimmed().isEmpty())
      lResult.append(lPath);
  return lResult;
}

void TQIVDiskSpaceGlobalOptions::RestartAsAdmin(const QStringList& pRootPaths)
{
  // The settings are written before the new process starts, because that process reads them while
  // starting; writing later could leave it with old values.
  if (TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance())
    lSettings->WriteOptionsIfIntended();
  // The current process ends only after the elevated one was started; after a failed start it
  // keeps running. Without an application object there is no event loop to leave, so exit is not
  // called.
  if (StartElevated(OwnExecutable(), RestartArguments(pRootPaths, OwnArguments())) && QCoreApplication::instance())
    QCoreApplication::exit(0);
}

// The program's settings as every library below settings/ reads them: one immutable
// snapshot of the plain values that the size model, the size tree, the exporters and the
// presenters read from the disk-space and main settings. A lower library never includes
// settings/; it reads Current().
//
// Until a settings object exists, and in tests, the snapshot carries the factory defaults
// of the main settings. The process-wide settings object publishes a new snapshot with
// SetCurrent after every change of a value held here (its setters, reading, assigning and
// resetting); readers take Current() and keep the copy for the duration of one operation.
// Both calls may come from any thread (scan threads read it).
//
// Objects the settings own (file type groups, media settings) are not copied here: the
// file type groups in force come from the IFileTypeGroupsProvider of the service container
// (model/Qiv.FileTypeGroups.Interfaces.h). The columns mapper is shared, not copied: the
// snapshot holds a reference to the settings' own mapper.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.ColumnsMapper.Interfaces.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

enum TMediaType : uint8_t; // model/Qiv.VizoZorerEvorizizuz.Interfaces.h (which includes this header)

// What makes an item of the scan tree bold: a share of the whole scan, or a size (on disk,
// or plain) above the bold factor in MiB.
enum TBoldFactorType : uint8_t { bftPercent, bftAllocated, bftSize };
QIV_ENUM_NAMES(TBoldFactorType, "bftPercent", "bftAllocated", "bftSize");

// The row height of the lists and trees: touch (35 pixels), normal (20), or automatic
// (touch while the desktop is in tablet mode).
enum TTouchMode : uint8_t { tmAuto = 0, tmTouch = 1, tmNormal = 2 };
QIV_ENUM_NAMES(TTouchMode, "tmAuto", "tmTouch", "tmNormal");

struct TModelSettings
{
  // How sizes are written (common settings): automatic unit, 1 decimal, unit shown.
  TSizeFormat SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
  // The column that percentages relate to (disk-space settings).
  TShellColumnId DefaultViewTypeForPercent = TViewTypeHelper::ToMetaData(vt_Allocated);
  // The chart colour list and the user's colours per slice name (common settings).
  QList<TColor> ChartColors = DefaultChartColors();
  QHash<QString, TColor> CustomSliceColors;

  // View (disk-space settings): the value column of the tree, its sort column, the
  // statistic column a view is filtered by (invalid: no filter), files shown in the tree,
  // extensions grouped by file type, and the date display format.
  TShellColumnId ViewMode = TViewTypeHelper::ToMetaData(vt_Allocated);
  TShellColumnId SortBy = TViewTypeHelper::ToMetaData(vt_Allocated);
  TShellColumnId FilteredViewType = TShellColumns::Invalid();
  // Turns the property id of a filter column into its key (an extension, a group caption,
  // an owner); nil until the settings publish theirs.
  Ref<IColumnsMapper> CustomColumnsMapper;
  // The file-age intervals of the settings (shared like the mapper, not copied): the
  // captions of file-age columns; nil until the settings publish theirs.
  Ref<IFileAges> FileAges;
  bool FilesInTree = false;
  bool GroupExtensionsByFileType = true;
  TDateFormat DateTimeFormat = dfDate;
  // The medium of on-screen lists: cmScreen, or cmTouchUI for the touch display.
  TMediaType DefaultScreenMediaType = TMediaType(0); // cmScreen
  // Size changes shown after a comparison (main settings: CompareAdjustView).
  bool ShowSizeChangesIfCompared = true;
  // The details list shows the items the final expand level admits instead of the direct
  // children while small folders are hidden (disk-space settings); nil: the factory level.
  bool HideSmallFolders = false;
  std::shared_ptr<const TRecursionLevel> FinalExpandLevel;
  // Styling of the scan tree's items (disk-space settings): colours of long paths and
  // compressed items (the compression colours as the settings answer them, light ones in
  // dark mode), dark mode, and the bold rule (factor in percent or MiB).
  bool ColorForLongPaths = false;
  bool ColorForCompressed = true;
  TColor ColorFullCompressed = 0x00FF2020;
  TColor ColorPartialCompressed = 0x00A00000;
  bool IsDarkMode = false;
  // The background of a list's group rows (as the settings answer it for the mode).
  TColor GroupBackgroundColor = 0x00D1C2AB;
  int BoldFactor = 15;
  TBoldFactorType BoldFactorType = bftPercent;

  // Scanning and the size tree. LongPathLength and FileAgesDateType are main settings.
  THierarchicalEnumeratorFlags HierarchicalEnumeratorOptions{heoUseBackupPrivilege};
  bool FolderDateBasedOnFilesOnly = false;
  int LongPathLength = 260;
  TDateType FileAgesDateType = dtLastChange;
  int NumberOfTopFiles = 100;
  // The roots of a window are grouped under the aggregate "ALL SCANS" root (disk-space settings).
  bool GroupScans = false;
  bool UseSizeOnStorageforCompare = true;
  bool UnloadFiles = true;
  // The NOGUI switch was given (main settings): a run without a window.
  bool NOGUI = false;
  // The switch RESTRICTED was given (disk-space settings): a run with the restricted options.
  bool RestrictedMode = false;
  // Views take drags and drops (disk-space settings EnableDragDrop and the main settings'
  // user-interface level).
  bool AllowDragDrop = true;
  // The lists' view options (disk-space settings): check boxes in the Details list, the
  // touch mode of the rows, the background of a statistics list's row that the window is
  // filtered by; renaming in place (the settings' AllowRenaming: neither restricted nor
  // read-only, and the main settings' user-interface level allows it), and the read-only
  // mode (no deletes and no cuts from the views).
  bool ShowCheckBoxesInDetails = false;
  TTouchMode TouchMode = tmAuto;
  TColor LimitElementHighlightColor = 0x00D0FFFF;
  bool AllowRenaming = true;
  bool ReadOnlyMode = false;
  // The lists run a file's default action (the settings' PerformDefaultActionsOnFiles:
  // neither restricted nor read-only, and the main settings' user-interface level allows it).
  bool PerformDefaultActionsOnFiles = true;
  // Presenters (disk-space settings): the refresh interval of the views while a scan runs
  // (ms), whether that refresh runs, and the item kinds the screen shows (the cmScreen
  // medium's IncludedObjectTypes).
  int RefreshInterval = 10000;
  bool UpdateRightPane = true;
  THierarchicalObjectTypes ScreenIncludedObjectTypes{htFolder, htFileCollection};
  bool MatchNormalizedText = false;
  // The PAM service that checks the passwords of supplied accounts (/etc/pam.d/<name>).
  QString PamServiceName = QStringLiteral("korvalin");
  // Offline files (cloud placeholders) are not read for hashes and content metadata
  // (common settings).
  bool DoNotDownloadOfflineFiles = true;

  // Costs.
  // What a scan of the main module's roots collects and how it runs (the scan root reads
  // them when a scan starts). FileAgesText: the file-age intervals in days, "1;7;30" form;
  // FilterExpressionXml: the scan filter as XML (empty: no filter).
  int MaximumThreads = 8;
  TThreadPriority ThreadPriority = tpNormal;
  bool GroupUsers = false;
  bool GroupExtensions = true;
  bool FileAgeStatistics = true;
  QString FileAgesText;
  bool ShowErrors = false;
  bool DefaultValueAutomaticUpdates = false;
  QString FilterExpressionXml;

  TShellColumnId CostViewType = TViewTypeHelper::ToMetaData(vt_Allocated);
  double DefaultCostPerGB = 1.0;
  QString DefaultCostUnit = QLocale().currencySymbol() + QLatin1Char('/') + ResStr("year");

  // Exports and printing.
  int ExportFontSize = 32;
  bool PDFEmbedFonts = false;
  bool OrientationLandscape = false;
  bool CloseAfterExport = true;
  // The treemap shows extensions or extension groups (disk-space settings): a post-scan export
  // of the treemap then needs the extension statistics.
  bool TreeMapShowsExtensions = true;
  bool ExportGroupsExpanded = false;
  QString DefaultExcelExportFileW;
  QString DefaultExcelExportSheetName;
  // Mails go out as plain text (the settings' mail format): their columns are then as
  // narrow as those of text reports. The settings' default mail is HTML.
  bool MailAsPlainText = false;
  // Mails and HTML reports (disk-space settings): interactive mails go over SMTP (else to
  // the user's mail program), a mail carries a one-line body with the report attached
  // (UseSimpleMailBody), the user's style sheet of HTML reports (empty: none); the e-mail
  // defaults (an IMail) and the SMTP server (an ISmtpTransportSettings), shared like the
  // media options: a mail copies them when it is made. Nil until the settings publish.
  bool EmailTransportSmtp = false;
  bool UseSimpleMailBody = false;
  QString HTMLStyleSheet;
  Ref<IInterface> Mail;
  Ref<IInterface> MailTransportSettings;

  // Report exports (disk-space and main settings): the report title (empty: the product's
  // title with date and time), background reading of expensive columns, duplicate groups
  // in path lists, opening saved reports, the pause the scan allows the views (ms).
  QString ExportTitle;
  bool PrefetchFiles = false;
  bool SaveDuplicatesWithGroups = true;
  bool OpenSavedFiles = true;
  int MaxThrottleWaitTime = 10;
  // "sharepoint://host" names the host's site collections unless this is set; then it is
  // scanned as the site https://host (DisableSharePointSiteCollections).
  bool DisableSharePointSiteCollections = false;
  // The settings' per-medium export settings (IMediaOptions) and their column set
  // (IViewTypeColumns), shared, not copied: an export copies what it reads from them when
  // it starts. Nil until the settings publish theirs.
  Ref<IInterface> MediaOptions;
  Ref<IInterface> Columns;
  // The column sets of the lists by presenter id (the settings' ListPresenterColumns, a
  // dictionary from presenter id to IViewTypeColumns), shared like the columns; nil until
  // the settings publish theirs.
  Ref<IInterface> ListPresenterColumns;

  // MaxThrottleWaitTime as the scan is to apply it now: -1 while an export asks for no
  // throttling (BeginThrottleOverride), else the value. Any thread.
  int EffectiveMaxThrottleWaitTime() const noexcept;
  // Nested: the override holds until the last End.
  static void BeginThrottleOverride() noexcept;
  static void EndThrottleOverride() noexcept;
  // The scan history (main settings): the database file in force (the setting, else its
  // default path; empty until the settings publish one) and whether the history chart reads
  // every scan of a root whatever its filter; the legacy XML history file read once for
  // migration (likewise), and whether the database and the legacy file are shared between
  // the users of the machine.
  QString ScanHistoryDatabase;
  bool ChartHistoryIgnoreExcludePattern = false;
  QString ScanHistoryFile;
  bool ShareHistoryDatabase = false;
  bool ShareHistoryFile = false;

  // The 13 colours of a reset chart colour list, in order.
  static QList<TColor> DefaultChartColors();

  // The snapshot in force (the defaults until someone sets one).
  static std::shared_ptr<const TModelSettings> Current();

  // The calling thread's snapshot (the one Current answers there), for reads made many
  // times per row of a list or report: taking it counts no reference. It stays valid as
  // long as this object lives, even when a read on the same thread renews the thread's
  // snapshot after a change (the replaced one is kept until the thread's last
  // TThreadSnapshot ends). Lives on the stack of the thread that made it: never stored or
  // handed to another thread.
  // Made several times per cell: the common case (no change since the thread's last read)
  // is inline and touches only the thread's own words.
  class TThreadSnapshot
  {
  public:
    TThreadSnapshot()
    {
      THeld& lHeld = tHeld;
      if (lHeld.Settings && lHeld.Version == gVersion.load(std::memory_order_acquire)) {
        ++lHeld.Holders;
        fSettings = lHeld.Settings;
      } else
        fSettings = RenewAndHold();
    }
    ~TThreadSnapshot()
    {
      THeld& lHeld = tHeld;
      if (--lHeld.Holders == 0 && lHeld.HasRetired)
        ReleaseRetired();
    }
    TThreadSnapshot(const TThreadSnapshot&) = delete;
    TThreadSnapshot& operator=(const TThreadSnapshot&) = delete;
    const TModelSettings& operator*() const noexcept { return *fSettings; }
    const TModelSettings* operator->() const noexcept { return fSettings; }

  private:
    // Renews the thread's snapshot and counts one more holder of it.
    static const TModelSettings* RenewAndHold();
    // Drops the snapshots replaced while the thread held one.
    static void ReleaseRetired() noexcept;

    const TModelSettings* fSettings;
  };
  // Publishes pSettings; nil restores the defaults.
  static void SetCurrent(std::shared_ptr<const TModelSettings> pSettings);

private:
  // The calling thread's snapshot (its record in the .cpp), renewed first when a change was
  // published since.
  static const std::shared_ptr<const TModelSettings>& RenewedThreadSettings();
  // What the inline part of TThreadSnapshot reads: the calling thread's snapshot (owned by
  // the thread's record in the .cpp, mirrored here as a plain pointer), the version it was
  // copied at, its holders and whether replaced ones wait for the last holder.
  // Zero at a thread's start (no member initializers: the record is made constant inside
  // this class).
  struct THeld
  {
    const TModelSettings* Settings;
    uint64_t Version;
    int Holders;
    bool HasRetired;
  };
  static inline thread_local constinit THeld tHeld{};
  // Raised by every SetCurrent, under the settings lock.
  static inline constinit std::atomic<uint64_t> gVersion{1};
};

// The command line of a scheduled task: what the scheduler dialog's controls hold, written
// as the switches the program's command-line mode reads (the main module's, and for file
// searches the search window's), and any such command line read back into the controls.
//
// TScheduledCommandLine is the state of the controls without widgets; the dialog shows it.
// BuildCommandLine writes it (without the executable); ParseCommandLine sets it from a
// command line (a task's arguments, a caller's scanned paths, or an empty text to reset).
//
// Text rules. Quoting a value: empty stays empty, a value of at least 3 characters that
// begins and ends with a double quote stays as it is, any other is enclosed in double
// quotes (nothing inside is escaped). Tokens are separated by blanks, a double quote groups
// and is kept (TQivCommandLineParser::SplitCommandLine), two blanks give an empty token. A
// token is a switch when it begins with "-", or with "/" followed by a name (letters,
// digits, ":" and "_", no further "/") where nothing exists at that path: so "/NOGUI" is a
// switch and "/home" or "/srv/report.txt" are values, as for the program's own parser.
//
// Pure functions apart from that path test; any thread may call.
#pragma once

#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

// What the scheduler dialog schedules.
enum class TScheduleDialogMode : int {
  KorvalinMain = 0,
  KorvalinFileSearch = 1,
  AutomatedReporting = 2,
  DataLifeCycle = 3
};

// The exports with a check box and a path, in the order their switches are written.
enum TScheduledExport : int {
  seText,
  seExcel,
  seHtml,
  seXml,
  seSqlite,
  sePdf,
  seExtensionsList,
  seUsersList,
  seTopFilesList,
  seDuplicatesList,
  seSizeDistribution,
  seBarChart,
  sePieChart,
  seTreemap,
  seAgeOfFiles,
  seHistoryChart,
  seUsersChart,
  seUsersPieChart,
  seExtensionsChart,
  seExtensionsPieChart,
  seExportPathsList,
  cScheduledExportCount
};

// The switch an export is written with ("TEXT", "EXCEL", ..., "EXPORTPATHSLIST").
QString ScheduledExportSwitch(TScheduledExport pExport);

// The list separators of the Advanced page; the first is the default.
enum class TScheduledListSeparator : int { Default, Semicolon, Comma, Tab, Space, Pipe };

// The exported element types (the exported-elements frame).
constexpr uint32_t cExportFolders = 1, cExportSingleFiles = 2, cExportFilesNode = 4;

struct TScheduledCommandLine
{
  // Options page.
  QString ScanPaths; // PathEditDir: paths in double quotes, separated by blanks
  bool SettingsChecked = false;
  QString SettingsPath;
  bool ArchiveBitFilesOnly = false;
  bool ExcludeChecked = false;
  QString ExcludePatterns;
  bool IncludeChecked = false;
  QString IncludePatterns;
  bool HideSmallFoldersChecked = false;
  int64_t HideSmallFoldersSize = 1048576;
  int SizeUnitIndex = -1; // 0 to 5: bytes, KB, MB, GB, TB, automatic; -1 none selected
  QString SortBy;         // the text of the sort box
  bool IncludeSizeUnits = true;

  // Export page.
  std::array<bool, cScheduledExportCount> ExportChecked{};
  std::array<QString, cScheduledExportCount> ExportPath;
  bool EMailChecked = false;
  QString EMail;
  bool SheetNameSelected = false; // else the automatic sheet name
  QString SheetName;
  bool AttachChecked = false;
  bool ExpandableReport = false;
  bool EmailIfResultsFound = false;
  bool Append = false; // else overwrite
  bool ExportWithDate = false;
  bool FullExpand = false; // else "To level"
  double ExpandLevel = 1;
  uint32_t ExportedElements = cExportFolders | cExportSingleFiles | cExportFilesNode;

  // Advanced page.
  bool GroupScans = false;
  bool NoGui = false;
  bool TitleChecked = false;
  QString Title;
  bool CompareChecked = false;
  QString ComparePath;
  TScheduledListSeparator ListSeparator = TScheduledListSeparator::Default;
  bool EmptyRecycleBin = false;
  bool EmptyRecycleBinEnabled = true;
  QString CustomParameters;

  // The file operation (file searches and data lifecycle).
  TFileOperationOptions FileOperation = TFileOperationOptions::NoOperation();
  // Data lifecycle: the age in days (0: none), which date (0 creation, 1 last change), the
  // patterns.
  int FileLifeTimeDays = 0;
  int FileLifeTimeDateType = 0;
  QString FileLifeTimePatterns;

  // The enabled states the command line depends on.
  bool AttachEnabled() const { return EMailChecked; }
  bool EmailIfResultsFoundEnabled() const { return EMailChecked; }
  bool ExpandableReportEnabled() const { return ExportChecked[seExcel]; }
  bool SheetNameEnabled() const { return ExportChecked[seExcel] && SheetNameSelected; }
  // Append or overwrite is a choice while a file export that can grow is checked.
  bool OverwriteChoiceEnabled() const;

  bool operator==(const TScheduledCommandLine&) const = default;
};

// What the settings give where a command line says nothing.
struct TScheduledCommandLineDefaults
{
  // The item of the settings' size unit.
  int SizeUnitIndex = 5;
  // The caption of the settings' sort column.
  QString SortCaption;
  // The persisted name of a column caption, or the text unchanged when it is none.
  std::function<QString(const QString&)> PersistedSortName;
  // The file operation last used (MOVETO and COPYTO take it).
  TFileOperationOptions LastUsedFileOperation = TFileOperationOptions::NoOperation();
};

// The sort texts that write no switch.
inline constexpr const char* cNoSorting = "No sorting";
inline constexpr const char* cLastUsedSorting = "Last used in user interface";

// The quoting and unquoting rules above.
QString QuoteScheduledValue(const QString& pValue);
QString UnquoteScheduledValue(const QString& pValue);
// The switch test above.
bool IsScheduledSwitchToken(const QString& pToken);

QString BuildCommandLine(const TScheduledCommandLine& pState, TScheduleDialogMode pMode,
                         const TScheduledCommandLineDefaults& pDefaults);
// Raises EConvertError for a SIZEUNIT value that is no integer.
void ParseCommandLine(const QString& pCommandLine, TScheduleDialogMode pMode,
                      const TScheduledCommandLineDefaults& pDefaults, TScheduledCommandLine& pState);
// The one line the dialog shows: the executable's file name directly followed by the
// command line.
QString CommandLineMemoText(const QString& pExecutable, const QString& pCommandLine);

// The text "Copy to Clipboard" copies from the memo (its selection, or all of it): when it
// begins with the executable's file name (letter case ignored), that name becomes the full
// path, quoted when it holds a blank, so that the text can be run as it stands.
QString CommandLineClipboardText(const QString& pText, const QString& pExecutable);
// The file "Save to Batch File" writes, as a shell script: "#!/bin/sh", then "exec" with the
// executable and each argument of the command line (split by the Windows rules, as the task
// runs them) in single quotes ("'" written "'\''"), so that the shell expands nothing; the
// names in their own bytes, so that a path that is not ASCII is still that path.
QByteArray ShellScriptText(const QString& pExecutable, const QString& pCommandLine);

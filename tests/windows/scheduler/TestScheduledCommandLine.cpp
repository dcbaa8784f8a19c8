// The command line of a scheduled run: the text written from the dialog's state, and any
// such text read back into it, in each mode.
#include "core/base/Qiv.Exceptions.h"
#include "tests/support/TestSupport.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.CommandLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Failures show the state field by field.
void PrintTo(const TScheduledCommandLine& s, std::ostream* pStream)
{
  // Googletest finds this overload by the argument's type and prints a state with it when an
  // EXPECT_EQ fails. The bools print as 1 or 0. The file operation prints as its switches, so two
  // states that differ only in a part of it the switches don't carry print alike. A field added to
  // the state has to be added here too, or a mismatch in it shows two equal texts.
  QStringList lFields = {s.ScanPaths,
                         QString::number(s.SettingsChecked),
                         s.SettingsPath,
                         QString::number(s.ArchiveBitFilesOnly),
                         QString::number(s.ExcludeChecked),
                         s.ExcludePatterns,
                         QString::number(s.IncludeChecked),
                         s.IncludePatterns,
                         QString::number(s.HideSmallFoldersChecked),
                         QString::number(s.HideSmallFoldersSize),
                         QString::number(s.SizeUnitIndex),
                         s.SortBy,
                         QString::number(s.IncludeSizeUnits),
                         QString::number(s.EMailChecked),
                         s.EMail,
                         QString::number(s.SheetNameSelected),
                         s.SheetName,
                         QString::number(s.AttachChecked),
                         QString::number(s.ExpandableReport),
                         QString::number(s.EmailIfResultsFound),
                         QString::number(s.Append),
                         QString::number(s.ExportWithDate),
                         QString::number(s.FullExpand),
                         QString::number(s.ExpandLevel),
                         QString::number(s.ExportedElements),
                         QString::number(s.GroupScans),
                         QString::number(s.NoGui),
                         QString::number(s.TitleChecked),
                         s.Title,
                         QString::number(s.CompareChecked),
                         s.ComparePath,
                         QString::number(int(s.ListSeparator)),
                         QString::number(s.EmptyRecycleBin),
                         s.CustomParameters,
                         s.FileOperation.ToCommandLineString(),
                         QString::number(s.FileLifeTimeDays),
                         QString::number(s.FileLifeTimeDateType),
                         s.FileLifeTimePatterns};
  // The index is the export's enumerator, so an entry reads like "export0=1:/srv/a.txt". The path
  // goes in last because arg() also replaces place markers inside text already inserted, and a
  // path may contain one.
  for (int i = 0; i < cScheduledExportCount; ++i)
    lFields << QStringLiteral("export%1=%2:%3").arg(i).arg(s.ExportChecked[i]).arg(s.ExportPath[i]);
  *pStream << lFields.join(QStringLiteral(" | ")).toStdString();
}

namespace {

using M = TScheduleDialogMode;

// The values ParseCommandLine falls back to when a line has no switch for them. FullState() uses a
// different unit and sort column, so a switch lost on the way there and back shows up as a
// difference.
TScheduledCommandLineDefaults Defaults()
{
  TScheduledCommandLineDefaults lDefaults;
  lDefaults.SizeUnitIndex = 2;
  lDefaults.SortCaption = S("Size");
  return lDefaults;
}

// A state with most controls set, as a user would leave the dialog.
TScheduledCommandLine FullState()
{
  TScheduledCommandLine lState;
  // The scan paths are one text, already quoted; BuildCommandLine puts it after /SCAN as it is.
  lState.ScanPaths = S("\"/srv/data one\" \"/srv/two\"");
  lState.SettingsChecked = true;
  lState.SettingsPath = S("/srv/settings/saved options.xml");
  lState.ArchiveBitFilesOnly = true;
  lState.ExcludeChecked = true;
  lState.ExcludePatterns = S("*.tmp;*.bak");
  // The include patterns travel as /FILTER, the exclude patterns above as /EXCLUDE.
  lState.IncludeChecked = true;
  lState.IncludePatterns = S("*.doc*");
  lState.HideSmallFoldersChecked = true;
  // Held in bytes: 5 * 1048576 is written as 5MB and has to come back as the same 5242880.
  lState.HideSmallFoldersSize = 5 * 1048576;
  lState.SizeUnitIndex = 3;
  lState.SortBy = S("Allocated");
  // The switch is the reverse of the field: false writes /NOUNITS.
  lState.IncludeSizeUnits = false;
  lState.ExportChecked[seExcel] = true;
  lState.ExportPath[seExcel] = S("/srv/reports/size report.xlsx");
  // Checked without a path, which gives a bare /TEXT. It also comes out before /EXCEL although it
  // is set later, since the order of the switches does not depend on the order of these
  // assignments.
  lState.ExportChecked[seText] = true;
  lState.ExportChecked[sePieChart] = true;
  lState.ExportPath[sePieChart] = S("/srv/reports/pie.png");
  lState.ExportChecked[seAgeOfFiles] = true;
  lState.ExportPath[seAgeOfFiles] = S("/srv/reports/ages.png");
  lState.ExportChecked[seSqlite] = true;
  lState.ExportPath[seSqlite] = S("/srv/reports/index.sqlite");
  lState.EMailChecked = true;
  lState.EMail = S("a@example.org;b@example.org");
  lState.SheetNameSelected = true;
  lState.SheetName = S("Weekly");
  lState.AttachChecked = true;
  lState.ExpandableReport = true;
  lState.Append = true;
  lState.ExportWithDate = true;
  // With full expansion off the level counts, and the switch becomes /EXPAND 4.
  lState.FullExpand = false;
  lState.ExpandLevel = 4;
  // Two flags combined into one number, written as /EXPORTEDELEMENTS 5.
  lState.ExportedElements = cExportFolders | cExportFilesNode;
  lState.GroupScans = true;
  lState.NoGui = true;
  lState.TitleChecked = true;
  lState.Title = S("Weekly usage");
  lState.CompareChecked = true;
  lState.ComparePath = S("/srv/reports/last.xml.zip");
  lState.ListSeparator = TScheduledListSeparator::Tab;
  lState.EmptyRecycleBin = true;
  // Copied into the line unchanged, just before /SCAN.
  lState.CustomParameters = S("/LANGUAGE de");
  return lState;
}

} // namespace

// The text written for a full state, switch by switch in its order.
TEST(ScheduledCommandLine, BuildWritesTheSwitchesInOrder)
{
  // The whole text is compared, blanks included: the one at the start, which separates the
  // switches from a program name put in front, and the two between /FILTER's value and /TEXT.
  EXPECT_EQ(BuildCommandLine(FullState(), M::KorvalinMain, Defaults()),
            S(" /NOGUI /OPTIONS \"/srv/settings/saved options.xml\" /EMAIL \"a@example.org;b@example.org\""
              " /COMPARE \"/srv/reports/last.xml.zip\" /ARCHIVEBITFILESONLY /DATE /APPENDTOFILES True /ATTACH"
              " /GROUPSCANS /LISTSEPARATOR \"TAB\" /EXCLUDE \"*.tmp;*.bak\" /EXPAND 4 /HIDESMALLFOLDERS 5MB"
              " /EXPORTEDELEMENTS 5 /SIZEUNIT 3 /NOUNITS /SORTBY \"Allocated\" /EXPORTTITLE \"Weekly usage\""
              " /FILTER \"*.doc*\"  /TEXT /EXCEL \"/srv/reports/size report.xlsx\" /SHEETNAME \"Weekly\""
              " /EXPANDABLEREPORT /SQLITE \"/srv/reports/index.sqlite\" /PIECHART \"/srv/reports/pie.png\""
              " /AGEOFFILES \"/srv/reports/ages.png\" /EMPTYRECYCLEBIN /LANGUAGE de"
              " /SCAN \"/srv/data one\" \"/srv/two\""));

  // The file search: its start switch and file operation first, no expand or element
  // types; commas between addresses become semicolons.
  TScheduledCommandLine lSearch;
  lSearch.NoGui = true;
  lSearch.EMailChecked = true;
  lSearch.EMail = S("a@example.org,b@example.org");
  lSearch.EmailIfResultsFound = true;
  // In this mode "no sorting" is what an empty line resets the column to, and no /SORTBY is
  // written for it.
  lSearch.SortBy = S(cNoSorting);
  // DeleteOperation is written as /RECYCLE; /DELETE stands for DeleteNoUndoOperation, as the data
  // lifecycle case in ParseEdgeCases shows. Mixing up the two would turn a recoverable deletion
  // into a final one.
  lSearch.FileOperation = TFileOperationOptions::Create(QString(), TFileOperationType::DeleteOperation);
  EXPECT_EQ(BuildCommandLine(lSearch, M::KorvalinFileSearch, Defaults()),
            S(" /SEARCH:Start /RECYCLE /NOGUI /EMAIL \"a@example.org;b@example.org\""
              " /EMAILIFRESULTSFOUND "));
}

// What BuildCommandLine wrote comes back as the same state, in the main module's mode and in
// the file search's.
TEST(ScheduledCommandLine, ParseReadsBackWhatBuildWrote)
{
  const TScheduledCommandLine lState = FullState();
  // Read into a fresh state, so a value can't seem to survive just because it was there before.
  TScheduledCommandLine lRead;
  ParseCommandLine(BuildCommandLine(lState, M::KorvalinMain, Defaults()), M::KorvalinMain, Defaults(), lRead);
  EXPECT_EQ(lRead, lState);

  TScheduledCommandLine lSearch;
  lSearch.NoGui = true;
  lSearch.SettingsChecked = true;
  lSearch.SettingsPath = S("/srv/search settings.xml");
  lSearch.ExportChecked[seHtml] = true;
  lSearch.ExportPath[seHtml] = S("/srv/found.html");
  // Checked without a path: the box has to come back from the bare switch.
  lSearch.ExportChecked[seExportPathsList] = true;
  lSearch.EMailChecked = true;
  lSearch.EMail = S("a@example.org");
  lSearch.EmailIfResultsFound = true;
  lSearch.SortBy = S(cNoSorting);
  // Not the 2 of Defaults(), so falling back to the default unit would fail the comparison.
  lSearch.SizeUnitIndex = 5;
  lSearch.ScanPaths = S("\"/srv/search here\"");
  lSearch.FileOperation = TFileOperationOptions::Create(QString(), TFileOperationType::DeleteOperation);
  TScheduledCommandLine lSearchRead;
  ParseCommandLine(BuildCommandLine(lSearch, M::KorvalinFileSearch, Defaults()), M::KorvalinFileSearch, Defaults(),
                   lSearchRead);
  // The file operation as the frame shows it: the values its switches carry.
  EXPECT_EQ(lSearchRead.FileOperation.ToCommandLineString(), S(" /RECYCLE"));
  // Type and switches are checked before the next line copies the original operation over the one
  // read. That copy lets the last comparison cover all the other fields without failing on parts
  // of the operation the text doesn't carry; done earlier, it would make these two checks compare
  // the original with itself.
  EXPECT_EQ(lSearchRead.FileOperation.OperationType, lSearch.FileOperation.OperationType);
  lSearchRead.FileOperation = lSearch.FileOperation;
  EXPECT_EQ(lSearchRead, lSearch);
}

// An empty command line resets every control a step sets, and leaves the size to hide and
// the exported element types alone.
TEST(ScheduledCommandLine, EmptyCommandLineResets)
{
  // Starts from a full state, so a control the parser forgets to reset keeps its old value and is
  // noticed.
  TScheduledCommandLine lState = FullState();
  ParseCommandLine(QString(), M::KorvalinMain, Defaults(), lState);
  TScheduledCommandLine lExpected;
  lExpected.HideSmallFoldersChecked = true; // unchanged
  lExpected.HideSmallFoldersSize = 5 * 1048576;
  lExpected.ExportedElements = cExportFolders | cExportFilesNode;
  // These two come from Defaults(), not from a fresh state.
  lExpected.SizeUnitIndex = 2;
  lExpected.SortBy = S("Size");
  // The paths of the exports stay in their edits; only the boxes are cleared.
  lExpected.ExportPath = FullState().ExportPath;
  // The sheet's name stays, like the export paths, while its selection is reset.
  lExpected.SheetName = S("Weekly");
  EXPECT_EQ(lState, lExpected);

  TScheduledCommandLine lSearch = FullState();
  ParseCommandLine(QString(), M::KorvalinFileSearch, Defaults(), lSearch);
  // The file search ignores the default caption "Size" and resets to its own value for no sorting.
  EXPECT_EQ(lSearch.SortBy, S(cNoSorting));
  EXPECT_FALSE(lSearch.Append);
}

// The cases of reading a text the dialog did not write.
TEST(ScheduledCommandLine, ParseEdgeCases)
{
  // Declared before the table because one case builds its line from this folder's path. The folder
  // must still exist when the loop parses that line, and the destructor deletes it.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct
  {
    const char* Name;
    M Mode;
    QString Line;
    std::function<void(const TScheduledCommandLine&)> Check;
  } lCases[] = {
      {"unknown switch and value go to the custom parameters, in order", M::KorvalinMain,
       S("/LANGUAGE de /NOGUI /THEME dark"),
       [](const TScheduledCommandLine& s) {
         // /NOGUI stood between the two unknown switches; it is taken out and the rest is joined
         // with one blank.
         EXPECT_EQ(s.CustomParameters, S("/LANGUAGE de /THEME dark"));
         EXPECT_TRUE(s.NoGui);
       }},
      {"a file operation in the main module's mode is neither applied nor copied", M::KorvalinMain,
       S("/MOVE \"/srv/archive\" /IFEXISTS Overwrite /NOGUI"),
       [](const TScheduledCommandLine& s) {
         // /IFEXISTS and its value belong to the operation and are dropped together with /MOVE, so
         // nothing of it is left in the custom parameters.
         EXPECT_EQ(s.CustomParameters, QString());
         EXPECT_EQ(s.FileOperation, TFileOperationOptions::NoOperation());
       }},
      {"bare tokens: an xml file is the options file, others are scan paths", M::KorvalinMain,
       S("\"/srv/a b\" /srv/c /srv/saved.XML"),
       [](const TScheduledCommandLine& s) {
         // Each path is quoted again, also /srv/c, which came without quotes.
         EXPECT_EQ(s.ScanPaths, S("\"/srv/a b\" \"/srv/c\""));
         EXPECT_TRUE(s.SettingsChecked);
         // The extension is matched without regard to case, and the path keeps its own spelling.
         EXPECT_EQ(s.SettingsPath, S("/srv/saved.XML"));
       }},
      {"EXCLUDE belongs to the search window's own switches", M::KorvalinFileSearch, S("/EXCLUDE \"*.tmp\""),
       [](const TScheduledCommandLine& s) {
         EXPECT_FALSE(s.ExcludeChecked);
         EXPECT_EQ(s.CustomParameters, S("/EXCLUDE \"*.tmp\""));
       }},
      {"EXPAND followed by a switch is Full", M::KorvalinMain, S("/EXPAND /NOGUI"),
       [](const TScheduledCommandLine& s) {
         // The token after /EXPAND is a switch, so it is not used up as a level and still takes
         // effect itself.
         EXPECT_TRUE(s.FullExpand);
         EXPECT_TRUE(s.NoGui);
       }},
      {"ATTACH with a file name stays unchecked and is copied", M::KorvalinMain,
       S("/EMAIL a@example.org /ATTACH /srv/extra.txt"),
       [](const TScheduledCommandLine& s) {
         EXPECT_FALSE(s.AttachChecked);
         EXPECT_EQ(s.CustomParameters, S("/ATTACH /srv/extra.txt"));
       }},
      {"several scan paths and Linux paths as export values", M::KorvalinMain,
       S("/TEXT /srv/out/report.txt /SCAN /srv/one \"/srv/t w o\" /NOGUI"),
       [](const TScheduledCommandLine& s) {
         EXPECT_TRUE(s.ExportChecked[seText]);
         // A Linux path starts with a slash just as a switch does, so the slash alone can't decide
         // whether a token is a value. Here the path is kept as the export's value, and /SCAN
         // collects paths until /NOGUI.
         EXPECT_EQ(s.ExportPath[seText], S("/srv/out/report.txt"));
         EXPECT_EQ(s.ScanPaths, S("\"/srv/one\" \"/srv/t w o\""));
         EXPECT_TRUE(s.NoGui);
         EXPECT_EQ(s.CustomParameters, QString());
       }},
      {"an export value that names an existing folder is no path", M::KorvalinMain,
       S("/EXCEL \"") + lFolder.path() + S("\""),
       [](const TScheduledCommandLine& s) {
         EXPECT_TRUE(s.ExportChecked[seExcel]);
         // The box is still checked; only the value is dropped.
         EXPECT_EQ(s.ExportPath[seExcel], QString());
         EXPECT_TRUE(s.Append) << "without APPENDTOFILES an Excel export appends";
       }},
      {"the two names of one export", M::KorvalinMain, S("/FILEAGESCHART /srv/a.png /AGEOFFILES /srv/b.png"),
       [](const TScheduledCommandLine& s) {
         EXPECT_TRUE(s.ExportChecked[seAgeOfFiles]);
         // Both names fill the same entry, so the later path replaces the earlier one.
         EXPECT_EQ(s.ExportPath[seAgeOfFiles], S("/srv/b.png"));
       }},
      {"list separators and a size to hide", M::KorvalinMain, S("/LISTSEPARATOR \" \" /HIDESMALLFOLDERS 2GB"),
       [](const TScheduledCommandLine& s) {
         EXPECT_EQ(s.ListSeparator, TScheduledListSeparator::Space);
         EXPECT_TRUE(s.HideSmallFoldersChecked);
         // 2 * 1024 * 1048576 is 2147483648, one more than a 32-bit int holds, so the cast has to
         // come before the multiplication.
         EXPECT_EQ(s.HideSmallFoldersSize, int64_t(2) * 1024 * 1048576);
       }},
      {"a size without a unit is refused", M::KorvalinMain, S("/HIDESMALLFOLDERS 12"),
       [](const TScheduledCommandLine& s) { EXPECT_FALSE(s.HideSmallFoldersChecked); }},
      {"data lifecycle: age, date type and patterns", M::DataLifeCycle,
       S("/DELETE /MAXMODIFICATIONDATEINDAYS 90 /FILTER \"*.log\" /SCAN /srv/logs"),
       [](const TScheduledCommandLine& s) {
         EXPECT_EQ(s.FileLifeTimeDays, 90);
         EXPECT_EQ(s.FileLifeTimeDateType, 1);
         // In this mode /FILTER fills the lifecycle's patterns and leaves the include box alone,
         // unlike in the main module.
         EXPECT_EQ(s.FileLifeTimePatterns, S("*.log"));
         EXPECT_FALSE(s.IncludeChecked);
         EXPECT_EQ(s.FileOperation.OperationType, TFileOperationType::DeleteNoUndoOperation);
         EXPECT_EQ(s.CustomParameters, QString());
       }},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // A new state for each case, so no case sees what an earlier one set.
    TScheduledCommandLine lState;
    ParseCommandLine(lCase.Line, lCase.Mode, Defaults(), lState);
    lCase.Check(lState);
  }

  // The custom parameters go back after a blank, before the scan paths.
  TScheduledCommandLine lState;
  ParseCommandLine(S("/LANGUAGE de /SCAN /srv/one"), M::KorvalinMain, Defaults(), lState);
  // Only the end is compared, as switches for other fields may come before it. The path, read
  // without quotes, is written with them.
  EXPECT_TRUE(BuildCommandLine(lState, M::KorvalinMain, Defaults()).endsWith(S(" /LANGUAGE de /SCAN \"/srv/one\"")));

  TScheduledCommandLine lBad;
  // The unit is an index, so a word throws. A malformed /HIDESMALLFOLDERS, by contrast, just
  // leaves its box unchecked.
  EXPECT_THROW(ParseCommandLine(S("/SIZEUNIT MB"), M::KorvalinMain, Defaults(), lBad), EConvertError);
  EXPECT_EQ(CommandLineMemoText(S("/opt/korvalin/bin/korvalin"), S(" /NOGUI")), S("korvalin /NOGUI"));
}

// The Command Line page's copy and script: the executable's full path in front, and a
// script in which the shell expands nothing and every name keeps its bytes.
TEST(ScheduledCommandLine, ClipboardAndScript)
{
  // The leading name is replaced although its case differs from the file's, while the same word
  // inside the scan path stays.
  EXPECT_EQ(CommandLineClipboardText(S("KORVALIN /NOGUI /SCAN \"/srv/korvalin\""), S("/opt/my apps/korvalin")),
            S("\"/opt/my apps/korvalin\" /NOGUI /SCAN \"/srv/korvalin\""));
  // Without a program name in front there is nothing to replace, and the text comes back
  // unchanged.
  EXPECT_EQ(CommandLineClipboardText(S(" /NOGUI"), S("/opt/korvalin")), S(" /NOGUI"));

  const QByteArray lScript = ShellScriptText(
      S("/opt/k\u00F6rvalin"), S(" /NOGUI /EMAIL \"it's@example.org\" /SCAN \"/srv/$HOME `x`\" /srv/b\u00E4r"));
  // The double quotes of the command line are resolved first, then each argument gets single
  // quotes, in which the shell expands nothing. A single quote can't stand inside them, so it's
  // becomes 'it'\''s': close, an escaped quote, open again. Letters outside ASCII are written as
  // UTF-8, ö as C3 B6.
  EXPECT_EQ(lScript, QByteArray("#!/bin/sh\nexec '/opt/k\xC3\xB6rvalin' '/NOGUI' '/EMAIL' 'it'\\''s@example.org' "
                                "'/SCAN' '/srv/$HOME `x`' '/srv/b\xC3\xA4r'\n"));
  // The shell gives back exactly those arguments.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  QFile lFile(lFolder.filePath(S("run.sh")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  // Swaps the program for printf, which repeats its format for each argument and so prints one per
  // line. The replacement works on a copy, and its search text must match the start of the
  // script's command exactly, or the shell would try to run /opt/körvalin.
  lFile.write(QByteArray(lScript).replace("exec '/opt/k\xC3\xB6rvalin'", "printf '%s\\n'"));
  // Closing writes out the buffered bytes before the shell reads the file.
  lFile.close();
  const TProgramRun lRun = RunProgram(S("sh"), {lFile.fileName()});
  ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  EXPECT_EQ(lRun.Output, QByteArray("/NOGUI\n/EMAIL\nit's@example.org\n/SCAN\n/srv/$HOME `x`\n/srv/b\xC3\xA4r\n"));
}

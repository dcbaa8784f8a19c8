/*
 * Turns the dialog's state into switch text and reads such text back into the state.
 * BuildCommandLine appends the switches in a fixed order, puts a blank before each, and writes the
 * scan paths last. ParseCommandLine works through TTokens in two stages: it first looks up the
 * switches it knows by name and notes those names in a set, then walks the tokens once more to
 * sort out custom parameters and loose paths. Both directions share the quoting helpers and the
 * switch test, so a change to either alters what is written as well as what is understood. The
 * last three functions derive the memo, clipboard and shell script texts from a finished command
 * line.
 */
#include "windows/scheduler/Korvalin.UI.Scheduler.CommandLine.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// Indexed by TScheduledExport, so the entries must stand in the order of that enumeration. A name
// out of place would write and read one export under another's switch, and too few names would
// still compile, leaving null pointers at the end.
const std::array<const char*, cScheduledExportCount> cExportSwitches = {"TEXT",
                                                                        "EXCEL",
                                                                        "HTML",
                                                                        "XML",
                                                                        "SQLITE",
                                                                        "PDF",
                                                                        "EXTENSIONSLIST",
                                                                        "USERSLIST",
                                                                        "TOPFILESLIST",
                                                                        "DUPLICATESLIST",
                                                                        "SIZEDISTRIBUTION",
                                                                        "BARCHART",
                                                                        "PIECHART",
                                                                        "TREEMAP",
                                                                        "AGEOFFILES",
                                                                        "HISTORYCHART",
                                                                        "USERSCHART",
                                                                        "USERSPIECHART",
                                                                        "EXTENSIONSCHART",
                                                                        "EXTENSIONSPIECHART",
                                                                        "EXPORTPATHSLIST"};

// The names each export is read from; where two serve one export, the later path wins.
QStringList ExportSwitchNames(TScheduledExport pExport)
{
  // These names must be in upper case: ParseCommandLine puts them into its set of recognised
  // names, which is searched with upper-cased tokens. The name BuildCommandLine writes comes last
  // in each pair, so for "/INDEXFILE /srv/a.db /SQLITE /srv/b.db" the path kept is /srv/b.db.
  switch (pExport) {
  case seAgeOfFiles: return {QStringLiteral("FILEAGESCHART"), QStringLiteral("AGEOFFILES")};
  case seSqlite: return {QStringLiteral("INDEXFILE"), QStringLiteral("SQLITE")};
  default: return {ScheduledExportSwitch(pExport)};
  }
}

// The order in which the exports are read.
const TScheduledExport cReadOrder[] = {seBarChart,
                                       sePieChart,
                                       seTreemap,
                                       seAgeOfFiles,
                                       seHistoryChart,
                                       seUsersChart,
                                       seUsersPieChart,
                                       seExtensionsChart,
                                       seExtensionsPieChart,
                                       seExcel,
                                       seExtensionsList,
                                       seUsersList,
                                       seTopFilesList,
                                       seDuplicatesList,
                                       seSizeDistribution,
                                       seHtml,
                                       seText,
                                       seXml,
                                       seSqlite,
                                       sePdf,
                                       seExportPathsList};

// The tokens of a command line with the program's place at index 0, where the parser's
// switch searches begin after it.
class TTokens
{
public:
  explicit TTokens(const QString& pCommandLine)
      : fTokens(TQivCommandLineParser::SplitCommandLine(pCommandLine, true))
  {
  }

  const QStringList& List() const { return fTokens; }

  int IndexOf(const QString& pName) const
  {
    // The first match wins, so when a switch is repeated, Value and Paths read the earliest one.
    // The search includes index 0, which does no harm because the program's place holds a plain
    // word and not a switch.
    for (int i = 0; i < fTokens.size(); ++i)
      if (NamesSwitch(fTokens.at(i), pName))
        return i;
    return -1;
  }
  bool Has(const QString& pName) const { return IndexOf(pName) >= 0; }
  // The token after the first that names the switch, unquoted, even when it is a switch.
  QString Value(const QString& pName) const
  {
    const int lIndex = IndexOf(pName);
    // An absent switch and one that ends the line both give an empty text. Callers that must tell
    // these cases from an empty value use Has or HasValueToken.
    if (lIndex < 0 || lIndex + 1 >= fTokens.size())
      return {};
    return UnquoteScheduledValue(fTokens.at(lIndex + 1));
  }
  bool HasValueToken(const QString& pName) const
  {
    // True also when the following token is empty, which Value alone cannot show.
    const int lIndex = IndexOf(pName);
    return lIndex >= 0 && lIndex + 1 < fTokens.size();
  }
  // The tokens after the switch up to the next switch, empty ones skipped, unquoted.
  QStringList Paths(const QString& pName) const
  {
    QStringList lPaths;
    const int lIndex = IndexOf(pName);
    if (lIndex < 0)
      return lPaths;
    // The switch test sees the raw token with its quotes. A path in double quotes therefore never
    // ends the run, even when the text inside looks like a switch.
    for (int i = lIndex + 1; i < fTokens.size() && !IsScheduledSwitchToken(fTokens.at(i)); ++i)
      if (!fTokens.at(i).isEmpty())
        lPaths << UnquoteScheduledValue(fTokens.at(i));
    return lPaths;
  }

  static bool NamesSwitch(const QString& pToken, const QString& pName)
  {
    // Cutting off one character removes either prefix, so "-nogui" and "/NOGUI" both match NOGUI.
    return IsScheduledSwitchToken(pToken) && pToken.mid(1).compare(pName, Qt::CaseInsensitive) == 0;
  }

private:
  QStringList fTokens;
};

// Leaves pValue untouched when the text is empty, no decimal integer or out of range for int, so a
// caller can set a fallback beforehand. Blanks around the number are accepted.
bool ReadInteger(const QString& pText, int& pValue)
{
  bool lOk = false;
  const int lValue = pText.trimmed().toInt(&lOk);
  if (lOk)
    pValue = lValue;
  return lOk;
}

QString SeparatorText(TScheduledListSeparator pSeparator)
{
  switch (pSeparator) {
  case TScheduledListSeparator::Semicolon: return QStringLiteral(";");
  case TScheduledListSeparator::Comma: return QStringLiteral(",");
  case TScheduledListSeparator::Tab: return QStringLiteral("TAB");
  // QuoteScheduledValue makes this three characters, a blank between two quotes. That is just long
  // enough for UnquoteScheduledValue to give the blank back.
  case TScheduledListSeparator::Space: return QStringLiteral(" ");
  case TScheduledListSeparator::Pipe: return QStringLiteral("|");
  default: return {};
  }
}

// Whether a value can be an export's path: no switch and no existing folder.
bool IsExportPath(const QString& pValue)
{
  // The tests on the text come first, so the file system is asked only about a value that could be
  // a path.
  if (pValue.isEmpty() || IsScheduledSwitchToken(pValue))
    return false;
  return !PathExists(pValue, TItemKind::Folder);
}

} // namespace

QString ScheduledExportSwitch(TScheduledExport pExport)
{
  // The checked access raises std::out_of_range for cScheduledExportCount or any other value
  // outside the table.
  return QLatin1String(cExportSwitches.at(static_cast<size_t>(pExport)));
}

bool TScheduledCommandLine::OverwriteChoiceEnabled() const
{
  // While none of these is checked, BuildCommandLine writes no APPENDTOFILES switch, so adding an
  // export here also changes the command line.
  for (const TScheduledExport lExport : {seExcel, seText, seExtensionsList, seUsersList, seHtml, seExportPathsList,
                                         seDuplicatesList, seSizeDistribution})
    if (ExportChecked[lExport])
      return true;
  return false;
}

QString QuoteScheduledValue(const QString& pValue)
{
  if (pValue.isEmpty())
    return pValue;
  // Keeps a value from being quoted twice, and lets a list such as "/a" "/b" pass as it is, since
  // it too begins and ends with a quote; this is how several scan paths reach the SCAN switch. The
  // minimum of three characters means that a value of just two quotes gets enclosed and becomes
  // four.
  if (pValue.size() >= 3 && pValue.startsWith(QLatin1Char('"')) && pValue.endsWith(QLatin1Char('"')))
    return pValue;
  return QLatin1Char('"') + pValue + QLatin1Char('"');
}

QString UnquoteScheduledValue(const QString& pValue)
{
  // The same minimum length as in QuoteScheduledValue, so the two stay inverse at the edges: a
  // single quote character is written as three of them and comes back as one.
  if (pValue.size() >= 3 && pValue.startsWith(QLatin1Char('"')) && pValue.endsWith(QLatin1Char('"')))
    return pValue.mid(1, pValue.size() - 2);
  return pValue;
}

bool IsScheduledSwitchToken(const QString& pToken)
{
  if (pToken.size() < 2)
    return false;
  // A negative number is a value, so in "/EXPAND -1" the second token belongs to the first. Any
  // other text after the dash makes a switch.
  if (pToken.startsWith(QLatin1Char('-'))) {
    bool lNumber = false;
    pToken.toDouble(&lNumber);
    return !lNumber;
  }
  if (!pToken.startsWith(QLatin1Char('/')))
    return false;
  static const QRegularExpression cName(QStringLiteral("^/[A-Za-z][A-Za-z0-9:_]*$"));
  // The pattern is tried first, so the disk is read only for tokens that look like a switch. The
  // answer depends on the machine: "/data" is a value where something of that name exists and a
  // switch elsewhere.
  return cName.match(pToken).hasMatch() && !PathExists(pToken, TItemKind::Any, TFollowLinks::No);
}

QString BuildCommandLine(const TScheduledCommandLine& pState, TScheduleDialogMode pMode,
                         const TScheduledCommandLineDefaults& pDefaults)
{
  using M = TScheduleDialogMode;
  QString lLine;
  // Each helper begins with a blank, so the finished line starts with one too. CommandLineMemoText
  // relies on this when it joins the file name and the line without a separator.
  const auto lSwitch = [&lLine](const char* pName) { lLine += QStringLiteral(" /") + QLatin1String(pName); };
  const auto lQuoted = [&lLine](const char* pName, const QString& pValue) {
    lLine += QStringLiteral(" /") + QLatin1String(pName) + QLatin1Char(' ') + QuoteScheduledValue(pValue);
  };
  if (pMode == M::KorvalinFileSearch)
    lLine += QStringLiteral(" /SEARCH:Start");
  if (pMode == M::KorvalinFileSearch || pMode == M::DataLifeCycle)
    lLine += pState.FileOperation.ToCommandLineString();
  if (pMode == M::DataLifeCycle) {
    if (pState.FileLifeTimeDays > 0)
      lLine += QStringLiteral(" /%1 %2")
                   .arg(pState.FileLifeTimeDateType == 0 ? QStringLiteral("MAXCREATIONDATEINDAYS")
                                                         : QStringLiteral("MAXMODIFICATIONDATEINDAYS"))
                   .arg(pState.FileLifeTimeDays);
    // In this mode FILTER carries the lifetime patterns, and ParseCommandLine reads it back into
    // FileLifeTimePatterns, leaving IncludePatterns alone.
    if (!pState.FileLifeTimePatterns.isEmpty())
      lQuoted("FILTER", pState.FileLifeTimePatterns);
  }
  if (pState.NoGui)
    lSwitch("NOGUI");
  if (pState.SettingsChecked && !pState.SettingsPath.isEmpty())
    lQuoted("OPTIONS", pState.SettingsPath);
  // Works on a copy because replace changes the string in place and the state is const. Addresses
  // entered with commas therefore come back from ParseCommandLine with semicolons.
  if (pState.EMailChecked && !pState.EMail.isEmpty())
    lQuoted("EMAIL", QString(pState.EMail).replace(QLatin1Char(','), QLatin1Char(';')));
  if (pState.CompareChecked && !pState.ComparePath.isEmpty())
    lQuoted("COMPARE", pState.ComparePath);
  if (pState.ArchiveBitFilesOnly)
    lSwitch("ARCHIVEBITFILESONLY");
  if (pState.ExportWithDate)
    lSwitch("DATE");
  // False is written out as well, because a missing switch is no neutral case: ParseCommandLine
  // then takes append as soon as EXCEL is present.
  if (pState.OverwriteChoiceEnabled())
    lLine += pState.Append ? QStringLiteral(" /APPENDTOFILES True") : QStringLiteral(" /APPENDTOFILES False");
  if (pState.AttachEnabled() && pState.AttachChecked)
    lSwitch("ATTACH");
  if (pState.EmailIfResultsFoundEnabled() && pState.EmailIfResultsFound)
    lSwitch("EMAILIFRESULTSFOUND");
  if (pState.GroupScans)
    lSwitch("GROUPSCANS");
  if (pState.ListSeparator != TScheduledListSeparator::Default)
    lQuoted("LISTSEPARATOR", SeparatorText(pState.ListSeparator));
  if (pState.ExcludeChecked && !pState.ExcludePatterns.isEmpty())
    lQuoted("EXCLUDE", pState.ExcludePatterns);
  // EXPAND without a number means full expansion. A level is rounded to a whole number, halves
  // away from zero, so 2.5 is written as 3.
  if (pMode != M::KorvalinFileSearch) {
    if (pState.FullExpand)
      lSwitch("EXPAND");
    else
      lLine += QStringLiteral(" /EXPAND %1").arg(std::llround(pState.ExpandLevel));
  }
  // The blanks are removed from the formatted size so that number and unit stay one token;
  // otherwise the reader would take the number alone as the value.
  if (pState.HideSmallFoldersChecked && pState.HideSmallFoldersSize > 0)
    lLine += QStringLiteral(" /HIDESMALLFOLDERS ") +
             TSizeFormat::Default().Format(pState.HideSmallFoldersSize).remove(QLatin1Char(' '));
  // The folders bit is always added: a mask of 2 is written as 3 and a mask of 6 as 7.
  if (pMode != M::KorvalinFileSearch)
    lLine += QStringLiteral(" /EXPORTEDELEMENTS %1").arg(pState.ExportedElements | cExportFolders);
  if (pState.SizeUnitIndex >= 0)
    lLine += QStringLiteral(" /SIZEUNIT %1").arg(pState.SizeUnitIndex);
  if (!pState.IncludeSizeUnits)
    lSwitch("NOUNITS");
  // The two captions are compared in their ResStr form, as the sort box holds them.
  // PersistedSortName may be unset, and calling an empty std::function would throw, so the caption
  // itself is written in that case.
  if (!pState.SortBy.isEmpty() && pState.SortBy != ResStr(cNoSorting) && pState.SortBy != ResStr(cLastUsedSorting)) {
    const QString lSort = pDefaults.PersistedSortName ? pDefaults.PersistedSortName(pState.SortBy) : pState.SortBy;
    lLine += QStringLiteral(" /SORTBY \"%1\"").arg(lSort);
  }
  if (pState.TitleChecked && !pState.Title.isEmpty())
    lQuoted("EXPORTTITLE", pState.Title);
  if (pState.IncludeChecked && !pState.IncludePatterns.isEmpty())
    lLine += QStringLiteral(" /FILTER ") + QuoteScheduledValue(pState.IncludePatterns) + QLatin1Char(' ');
  for (int i = 0; i < cScheduledExportCount; ++i) {
    const auto lExport = static_cast<TScheduledExport>(i);
    if (pState.ExportChecked[lExport]) {
      lLine += QStringLiteral(" /") + ScheduledExportSwitch(lExport);
      if (!pState.ExportPath[lExport].isEmpty())
        lLine += QLatin1Char(' ') + QuoteScheduledValue(pState.ExportPath[lExport]);
    }
    // These two switches belong to the Excel export and are written straight after it. Their
    // enabled tests include its check box, so an unchecked Excel export drops both even when a
    // sheet name is still stored.
    if (lExport == seExcel) {
      if (pState.SheetNameEnabled() && !pState.SheetName.isEmpty())
        lQuoted("SHEETNAME", pState.SheetName);
      if (pState.ExpandableReportEnabled() && pState.ExpandableReport)
        lSwitch("EXPANDABLEREPORT");
    }
  }
  if (pState.EmptyRecycleBinEnabled && pState.EmptyRecycleBin)
    lSwitch("EMPTYRECYCLEBIN");
  // Custom parameters go before SCAN because the run of scan paths extends to the next switch;
  // loose words placed after it would be read as paths. With no custom parameters the blank
  // remains, and the reader skips the empty token it causes.
  lLine += QLatin1Char(' ') + pState.CustomParameters.trimmed();
  const QString lPaths = pState.ScanPaths.trimmed();
  if (!lPaths.isEmpty())
    lLine += QStringLiteral(" /SCAN ") + QuoteScheduledValue(lPaths);
  return lLine;
}

void ParseCommandLine(const QString& pCommandLine, TScheduleDialogMode pMode,
                      const TScheduledCommandLineDefaults& pDefaults, TScheduledCommandLine& pState)
{
  using M = TScheduleDialogMode;
  // Index 0 stands for the program, as in the arguments of a run.
  const TTokens lTokens(QStringLiteral("korvalin ") + pCommandLine);
  // Holds the upper-case names of the switches this mode understands, whether or not they occur.
  // The last loop copies a switch that is not in here to CustomParameters, so a newly read switch
  // must be added or it would be written twice on the next build.
  QSet<QString> lRecognised;
  const auto lUse = [&lRecognised](const char* pName) { lRecognised.insert(QLatin1String(pName)); };
  const auto lFlag = [&](const char* pName) {
    lUse(pName);
    return lTokens.Has(QLatin1String(pName));
  };

  pState.NoGui = lFlag("NOGUI");
  lUse("EMAIL");
  pState.EMail = lTokens.Value(QStringLiteral("EMAIL"));
  pState.EMailChecked = !pState.EMail.isEmpty();
  {
    // ATTACH followed by a value is not the check box form. For "/ATTACH /srv/report.txt" the box
    // stays off and the name is not marked as recognised, so switch and path can be kept together
    // as custom parameters.
    const int lAttach = lTokens.IndexOf(QStringLiteral("ATTACH"));
    const bool lPathFollows = lAttach >= 0 && lAttach + 1 < lTokens.List().size() &&
                              !lTokens.List().at(lAttach + 1).isEmpty() &&
                              !IsScheduledSwitchToken(lTokens.List().at(lAttach + 1));
    pState.AttachChecked = lAttach >= 0 && !lPathFollows;
    if (pState.AttachChecked)
      lUse("ATTACH");
  }
  pState.EmailIfResultsFound = lFlag("EMAILIFRESULTSFOUND");
  pState.ArchiveBitFilesOnly = lFlag("ARCHIVEBITFILESONLY");
  // In the other two modes OPTIONS stays unrecognised, so it is left to the last loop instead of
  // filling SettingsPath here.
  if (pMode == M::KorvalinMain || pMode == M::KorvalinFileSearch) {
    lUse("OPTIONS");
    pState.SettingsPath = lTokens.Value(QStringLiteral("OPTIONS"));
    pState.SettingsChecked = !pState.SettingsPath.isEmpty();
  }
  lUse("COMPARE");
  pState.ComparePath = lTokens.Value(QStringLiteral("COMPARE"));
  pState.CompareChecked = !pState.ComparePath.isEmpty();
  pState.ExportWithDate = lFlag("DATE");
  if (lFlag("APPENDTOFILES")) {
    bool lAppend = true;
    // A missing or unreadable value counts as True, whatever the failed call left in lAppend.
    if (!TQivCommandLineParser::ReadBoolean(lTokens.Value(QStringLiteral("APPENDTOFILES")), lAppend))
      lAppend = true;
    pState.Append = lAppend;
  } else {
    pState.Append = lTokens.Has(QStringLiteral("EXCEL"));
  }
  pState.EmptyRecycleBin = lFlag("EMPTYRECYCLEBIN");
  if (pMode != M::KorvalinFileSearch) {
    lUse("EXCLUDE");
    pState.ExcludePatterns = lTokens.Value(QStringLiteral("EXCLUDE"));
    pState.ExcludeChecked = !pState.ExcludePatterns.isEmpty();
  }
  lUse("EXPAND");
  if (!lTokens.Has(QStringLiteral("EXPAND"))) {
    pState.ExpandLevel = 1;
    pState.FullExpand = false;
  } else if (lTokens.Value(QStringLiteral("EXPAND")).isEmpty()) {
    pState.ExpandLevel = 1;
    pState.FullExpand = true;
  } else {
    // BuildCommandLine writes full expansion as a bare switch, so Value may return the switch
    // after it. In "/EXPAND /NOGUI" the text "/NOGUI" is no number, lLevel becomes -1 and
    // FullExpand is set. An explicit -1 gives the same result, and ExpandLevel then keeps its old
    // value.
    int lLevel = -1;
    if (!ReadInteger(lTokens.Value(QStringLiteral("EXPAND")), lLevel))
      lLevel = -1;
    pState.FullExpand = lLevel == -1;
    if (!pState.FullExpand)
      pState.ExpandLevel = lLevel;
  }
  lUse("HIDESMALLFOLDERS");
  if (lTokens.Has(QStringLiteral("HIDESMALLFOLDERS"))) {
    // When the size cannot be read the exception comes before the assignment, so the previous size
    // survives and just the box is cleared.
    try {
      pState.HideSmallFoldersSize = StrToSize(lTokens.Value(QStringLiteral("HIDESMALLFOLDERS")), true);
      pState.HideSmallFoldersChecked = true;
    } catch (const EConvertError&) {
      pState.HideSmallFoldersChecked = false;
    }
  }
  pState.IncludeSizeUnits = !lFlag("NOUNITS");
  if (pMode == M::KorvalinMain || pMode == M::KorvalinFileSearch) {
    // The colon is part of the switch name, so "/SEARCH:Start" is looked up as SEARCH:START and
    // needs its own entry beside SEARCH.
    lUse("SEARCH");
    lUse("SEARCH:START");
  }
  if (pMode == M::KorvalinFileSearch || pMode == M::DataLifeCycle)
    pState.FileOperation.AssignFromCommandLineString(lTokens.List(), pDefaults.LastUsedFileOperation);
  bool lLifeTimeFilter = false;
  if (pMode == M::DataLifeCycle) {
    // The creation date is tried first and wins when both switches hold a number. With neither,
    // the age is 0, for which BuildCommandLine writes no age switch.
    int lDays = 0;
    if (ReadInteger(lTokens.Value(QStringLiteral("MAXCREATIONDATEINDAYS")), lDays) &&
        lTokens.Has(QStringLiteral("MAXCREATIONDATEINDAYS"))) {
      pState.FileLifeTimeDateType = 0;
      lUse("MAXCREATIONDATEINDAYS");
    } else if (ReadInteger(lTokens.Value(QStringLiteral("MAXMODIFICATIONDATEINDAYS")), lDays) &&
               lTokens.Has(QStringLiteral("MAXMODIFICATIONDATEINDAYS"))) {
      pState.FileLifeTimeDateType = 1;
      lUse("MAXMODIFICATIONDATEINDAYS");
    } else {
      lDays = 0;
    }
    pState.FileLifeTimeDays = lDays;
    pState.FileLifeTimePatterns = lTokens.Value(QStringLiteral("FILTER"));
    lUse("FILTER");
    lLifeTimeFilter = true;
  }
  lUse("SIZEUNIT");
  // A SIZEUNIT that ends the line falls back to the settings, but any token after it must be an
  // integer: "/SIZEUNIT /NOGUI" raises. The fields read above have been changed by then, so a
  // caller that catches the error holds a partly updated state.
  if (lTokens.HasValueToken(QStringLiteral("SIZEUNIT"))) {
    const QString lValue = lTokens.Value(QStringLiteral("SIZEUNIT"));
    int lIndex = 0;
    if (!ReadInteger(lValue, lIndex))
      throw EConvertError(ResStr("'%1' is not a valid integer value").arg(lValue));
    pState.SizeUnitIndex = lIndex;
  } else {
    pState.SizeUnitIndex = pDefaults.SizeUnitIndex;
  }
  lUse("SORTBY");
  if (lTokens.HasValueToken(QStringLiteral("SORTBY")))
    pState.SortBy = lTokens.Value(QStringLiteral("SORTBY"));
  else
    pState.SortBy = pMode == M::KorvalinFileSearch ? ResStr(cNoSorting) : pDefaults.SortCaption;
  if (pMode != M::KorvalinFileSearch && !lLifeTimeFilter) {
    lUse("FILTER");
    pState.IncludePatterns = lTokens.Value(QStringLiteral("FILTER"));
    pState.IncludeChecked = !pState.IncludePatterns.isEmpty();
  }
  // Read before EXPORTEDELEMENTS so that the explicit mask wins: EXPORTFILES alone gives 3, and
  // together with "/EXPORTEDELEMENTS 7" the result is 7.
  if (lFlag("EXPORTFILES"))
    pState.ExportedElements = cExportFolders | cExportSingleFiles;
  lUse("EXPORTEDELEMENTS");
  {
    int lMask = 0;
    if (lTokens.Has(QStringLiteral("EXPORTEDELEMENTS")) &&
        ReadInteger(lTokens.Value(QStringLiteral("EXPORTEDELEMENTS")), lMask))
      pState.ExportedElements = static_cast<uint32_t>(lMask);
  }
  for (const TScheduledExport lExport : cReadOrder) {
    bool lChecked = false;
    for (const QString& lName : ExportSwitchNames(lExport)) {
      lRecognised.insert(lName);
      if (!lTokens.Has(lName))
        continue;
      lChecked = true;
      const QString lValue = lTokens.Value(lName);
      // The path is replaced only by a usable value. An export named without one is still checked
      // and keeps the path that pState already held.
      if (IsExportPath(lValue))
        pState.ExportPath[lExport] = lValue;
    }
    pState.ExportChecked[lExport] = lChecked;
    if (lExport == seExcel) {
      // The sheet name and the expandable report follow the Excel export's box.
      lUse("SHEETNAME");
      pState.SheetNameSelected = lTokens.Has(QStringLiteral("SHEETNAME"));
      if (pState.SheetNameSelected)
        pState.SheetName = lTokens.Value(QStringLiteral("SHEETNAME"));
      pState.ExpandableReport = lFlag("EXPANDABLEREPORT");
    }
  }
  lUse("EXPORTTITLE");
  pState.Title = lTokens.Value(QStringLiteral("EXPORTTITLE"));
  pState.TitleChecked = !pState.Title.isEmpty();
  pState.GroupScans = lFlag("GROUPSCANS");
  lUse("LISTSEPARATOR");
  {
    // An absent switch yields an empty text, which matches none of the cases and so selects
    // Default.
    const QString lValue = lTokens.Value(QStringLiteral("LISTSEPARATOR"));
    if (lValue == QLatin1String(";"))
      pState.ListSeparator = TScheduledListSeparator::Semicolon;
    else if (lValue == QLatin1String(","))
      pState.ListSeparator = TScheduledListSeparator::Comma;
    else if (lValue.compare(QLatin1String("TAB"), Qt::CaseInsensitive) == 0)
      pState.ListSeparator = TScheduledListSeparator::Tab;
    else if (lValue == QLatin1String(" "))
      pState.ListSeparator = TScheduledListSeparator::Space;
    else if (lValue == QLatin1String("|"))
      pState.ListSeparator = TScheduledListSeparator::Pipe;
    else
      pState.ListSeparator = TScheduledListSeparator::Default;
  }
  lUse("SCAN");
  // Cleared before reading because both this step and the last loop append. Paths given to SCAN
  // thus come before loose ones, and each is quoted, so /a and "/b c" are stored as "/a" "/b c".
  pState.ScanPaths.clear();
  if (lTokens.Has(QStringLiteral("SCAN")))
    for (const QString& lPath : lTokens.Paths(QStringLiteral("SCAN")))
      pState.ScanPaths = (pState.ScanPaths + QLatin1Char(' ') + QuoteScheduledValue(lPath)).trimmed();
  pState.CustomParameters.clear();

  const QStringList& lList = lTokens.List();
  const auto lAppendCustom = [&pState](const QString& pToken) {
    pState.CustomParameters = (pState.CustomParameters + QLatin1Char(' ') + pToken).trimmed();
  };
  // Starts after the program's place, which would otherwise be taken for a scan path.
  for (int i = 1; i < lList.size(); ++i) {
    const QString& lToken = lList.at(i);
    if (TTokens::NamesSwitch(lToken, QStringLiteral("SCAN"))) {
      // The run of paths after it: up to the next switch, or the first empty token with it.
      while (i + 1 < lList.size() && !IsScheduledSwitchToken(lList.at(i + 1))) {
        ++i;
        if (lList.at(i).isEmpty())
          break;
      }
      continue;
    }
    if (lToken.isEmpty())
      continue;
    if (IsScheduledSwitchToken(lToken)) {
      const QString lName = lToken.mid(1).toUpper();
      TValueExpected lExpected = veOptional;
      // The switch is passed on with a slash whichever prefix it had. File operation switches are
      // left out of the custom parameters because BuildCommandLine writes them from FileOperation.
      const bool lCopy = !lRecognised.contains(lName) &&
                         !TFileOperationOptions::HandlesCmdParameter(QLatin1Char('/') + lToken.mid(1), lExpected);
      if (lCopy)
        lAppendCustom(lToken);
      // The token after a switch is consumed as its value even for a plain flag, so it is not
      // taken as a scan path here. It is copied with its quotes, which keeps a value containing
      // blanks whole when the line is split again.
      if (i + 1 < lList.size() && !IsScheduledSwitchToken(lList.at(i + 1))) {
        ++i;
        if (lCopy)
          lAppendCustom(lList.at(i));
      }
      continue;
    }
    // A loose token ending in .xml, in any letter case, names the settings file and replaces a
    // path read from OPTIONS. It is judged by its suffix alone, not by whether the file exists.
    if (QFileInfo(UnquoteScheduledValue(lToken)).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
      pState.SettingsChecked = true;
      pState.SettingsPath = UnquoteScheduledValue(lToken);
    } else {
      pState.ScanPaths = (pState.ScanPaths + QLatin1Char(' ') + QuoteScheduledValue(lToken)).trimmed();
    }
  }
}

QString CommandLineMemoText(const QString& pExecutable, const QString& pCommandLine)
{
  return QFileInfo(pExecutable).fileName() + pCommandLine;
}

QString CommandLineClipboardText(const QString& pText, const QString& pExecutable)
{
  const QString lName = QFileInfo(pExecutable).fileName();
  // An empty name must be ruled out first, since every text starts with an empty string and the
  // path would be put in front of it.
  if (lName.isEmpty() || !pText.startsWith(lName, Qt::CaseInsensitive))
    return pText;
  // For /opt/my apps/korvalin the text "korvalin /NOGUI" becomes "/opt/my apps/korvalin" /NOGUI,
  // with the quotes around the path.
  const QString lPath = pExecutable.contains(QLatin1Char(' ')) ? QuoteScheduledValue(pExecutable) : pExecutable;
  return lPath + pText.mid(lName.size());
}

QByteArray ShellScriptText(const QString& pExecutable, const QString& pCommandLine)
{
  // The executable is added as one finished word and not split with the arguments, so blanks in
  // its path do no harm.
  QStringList lWords{pExecutable};
  lWords += SplitCommandLineArguments(pCommandLine);
  // With exec the program takes the place of the shell, so its exit status is the script's.
  QString lLine = QStringLiteral("exec");
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting reopened: it's becomes 'it'\''s'.
  for (const QString& lWord : lWords)
    lLine +=
        QStringLiteral(" '") + QString(lWord).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
  // The names' own bytes (the file-name codec): a path is the path the task runs, whatever
  // characters it holds. A line break stays inside its quotes, where the shell keeps it.
  return QByteArray("#!/bin/sh\n") + EncodeFileName(lLine) + '\n';
}

#include "windows/search/Search.UI.Main.Core.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Deduplication.h"
#include "search/engine/Search.Importing.h"
#include "search/engine/Search.Threads.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "search/settings/Search.SettingsFiles.h"
#include "settings/Korvalin.Options.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "windows/main/Korvalin.UI.Main.Core.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace {

// The message of a query the parser refuses: its own line, then the reason, which names
// the position of the value that does not parse.
QString QueryErrorText(const Exception& pError)
{
  QString lText = pError.Message();
  try {
    if (pError.InnerException())
      std::rethrow_exception(pError.InnerException());
  } catch (const std::exception& lReason) {
    lText += u'\n' + ExceptionMessage(lReason);
  }
  return lText;
}

// The tree of a query of the search box; raises the parser's error.
Ref<IExpression> ParseQuery(const QString& pQuery)
{
  return Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(pQuery);
}

bool IsSearchSwitch(const QString& pArgument, const char16_t* pName)
{
  return TCommandLineHandler::IsSwitch(pArgument, QStringView(pName));
}

bool IsAnySearchSwitch(const QString& pArgument, std::initializer_list<const char16_t*> pNames)
{
  for (const char16_t* lName : pNames)
    if (IsSearchSwitch(pArgument, lName))
      return true;
  return false;
}

// The switches of other parts of the program that the search window's loop passes over,
// alone or with the argument after them.
const std::initializer_list<const char16_t*> cSearchLoopSkippedAlone{
    u"SEARCH",         u"SEARCH:Start", u"NOGUI",    u"DisableRightsElevation",
    u"RESTRICTED",     u"READONLY",     u"NOSPLASH", u"SAVESETTINGS",
    u"ForgetSettings", u"DATE",         u"NOADMIN",  u"EMPTYRECYCLEBIN",
    u"EMBEDDING",      u"NOUTF8BOM"};
const std::initializer_list<const char16_t*> cSearchLoopSkippedWithValue{u"SUBJECT", u"SHEETNAME", u"TITLE",
                                                                         u"USERNAME", u"PASSWORD"};
const std::initializer_list<const char16_t*> cSearchLoopOptionalValue{u"DEBUGLOG", u"DEBUGMODE", u"SHOWWIZARD"};

// The switches the start-up reads itself (the front ends among them).
bool IsStartUpSwitch(const QString& pArgument)
{
  const QStringList lNames = TCommandLineGlobalOptions::StartUpSwitches();
  return std::any_of(lNames.cbegin(), lNames.cend(),
                     [&pArgument](const QString& pName) { return TCommandLineHandler::IsSwitch(pArgument, pName); });
}

// The search ids of every search type the settings hold: the basic search, the duplicate
// search and the advanced searches.
TPresenterIDs AllSearchTypeIDs(const TFileSearchOptions& pOptions)
{
  TPresenterIDs lIDs{PresenterIDBasicSearch, PresenterIDDuplicatesSearch};
  for (const auto& lEntry : pOptions.CustomSearchOptionsList())
    lIDs.append(lEntry.first);
  return lIDs;
}

// Whether pName is a writable published property of the search settings.
bool IsSearchSetting(const QString& pName)
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(lOptions->metaObject()))
    if (lProperty.isWritable() && SameText(QString::fromLatin1(lProperty.name()), pName))
      return true;
  return false;
}

// "/NAME" stands for a switch when NAME holds no "/" and nothing exists at that absolute
// path (else it is a path): it ends a list of paths.
bool IsPropertySwitchArgument(const QString& pArgument)
{
  return pArgument.size() >= 2 && pArgument.startsWith(QLatin1Char('/')) &&
         !QStringView(pArgument).mid(1).contains(QLatin1Char('/')) &&
         !PathExists(pArgument, TItemKind::Any, TFollowLinks::No);
}

// Such a "/NAME" that no switch of the loop took names a setting when NAME is a setting of
// the search or of the program, or a switch the program knows; otherwise it is a path
// ("/tmpx" that is not there is a missing path, not an unknown setting).
bool NamesASetting(const QString& pArgument)
{
  const QString lName = pArgument.mid(1);
  return IsSearchSetting(lName) || TCommandLineGlobalOptions::IsPublishedSetting(lName) ||
         TQivCommandLineParser::IsSwitchArgument(pArgument);
}

bool SearchRunIsSilent()
{
  const TGlobalOptions* lSettings = MainSettings();
  return TQIVCommonGlobalOptions::SilentMode() || (lSettings && lSettings->NOGUI());
}

// Whether the command line makes a run without a user: silent already, or a switch that
// writes a report and ends the run.
bool CommandLineRunsUnattended(const QStringList& pParams)
{
  if (SearchRunIsSilent())
    return true;
  for (const char* lName : {"SAVE", "TEXT", "CSV", "HTML", "EXCEL", "PDF", "EXPORTPATHSLIST", "EMAIL", "DEDUPLICATE"})
    if (TQivCommandLineParser::FindSwitch(QString::fromLatin1(lName), pParams))
      return true;
  // A file operation runs without a user too.
  return std::any_of(pParams.cbegin() + qMin<qsizetype>(1, pParams.size()), pParams.cend(),
                     [](const QString& pArgument) {
                       TValueExpected lValueExpected = veNo;
                       return TFileOperationOptions::HandlesCmdParameter(pArgument, lValueExpected);
                     });
}

// The switches of the file operation that name its destination.
bool IsDestinationSwitch(const QString& pArgument)
{
  return IsAnySearchSwitch(pArgument, {u"MOVETO", u"COPYTO", u"MOVE", u"COPY", u"ZIP", u"EXECUTE"});
}

// Whether the operation takes its sources away: a move, a recycle or delete, a zip
// without KeepAfterZip.
bool OperationRemovesSources(const TFileOperationOptions& pOptions)
{
  switch (pOptions.OperationType) {
  case MoveOperation:
  case DeleteOperation:
  case DeleteNoUndoOperation: return true;
  case ZipOperation: return !pOptions.Flags.Contains(KeepAfterZip);
  default: return false;
  }
}

// pRow, or, for a group of files (the rows a result list holds with rows below them), its
// members at every depth.
void AppendRowsWithoutChildren(const Ref<IHierarchicalObject>& pRow, THierarchicalObjects& pRows)
{
  const Ref<IFileGroup> lGroup = Supports<IFileGroup>(pRow);
  if (!lGroup) {
    pRows.append(pRow);
    return;
  }
  for (const Ref<IHierarchicalObject>& lMember : lGroup->GetChildList()->ToArray())
    AppendRowsWithoutChildren(lMember, pRows);
}

// The condition of an item that is pPath or lies below it (paths compared exactly).
Ref<IExpression> ItemAtOrBelow(const QString& pPath)
{
  const Ref<IExpression> lItself = Make<TStringExpression>(
      TStringExpressionParameters::Create(pPath, TStringOperator::Equals, Own(vt_FullPath), false, false, true));
  const QString lFolder = pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
  const Ref<IExpression> lBelow = Make<TStringExpression>(
      TStringExpressionParameters::Create(lFolder, TStringOperator::StartsWith, Own(vt_FullPath), false, false, true));
  return lItself->OrWith(lBelow);
}

// A new advanced search titled as such, with no condition yet.
Ref<TKRVFileMatchOptions> NewAdvancedSearch()
{
  const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->Title = TPresenterIDHelper::ToDisplayName(PresenterIDCustomSearch);
  return lSearch;
}

// The index of the first TITLE switch of pParams (index 0 the program); -1 without one.
int TitleSwitchIndex(const QStringList& pParams)
{
  for (int lIndex = 1; lIndex < pParams.size(); ++lIndex)
    if (IsSearchSwitch(pParams.at(lIndex), u"TITLE"))
      return lIndex;
  return -1;
}

// The title of the search pID of pOptions: an advanced search's own, else the id's.
QString SearchTitle(const TFileSearchOptions& pOptions, const TPresenterID& pID)
{
  for (const auto& [lID, lSearch] : pOptions.CustomSearchOptionsList())
    if (lID == pID && !lSearch->Title.isEmpty())
      return lSearch->Title;
  return TPresenterIDHelper::ToDisplayName(pID);
}

// Whether pArgument names a search type for TABS: the internal name or GUID text of a
// search type of pOptions, any other GUID text (a search type yet to be made), else the
// caption of a search type (TSearchFormCore::FindSearchByCaption).
bool NamesSearchType(const TFileSearchOptions& pOptions, const QString& pArgument, TPresenterID& pID)
{
  if (TPresenterIDHelper::TryFromName(pArgument, pID) &&
      (AllSearchTypeIDs(pOptions).contains(pID) || pArgument.startsWith(QLatin1Char('{'))))
    return true;
  return TSearchFormCore::FindSearchByCaption(pOptions, pArgument, pID);
}

// The level of a result-list report: every row of the list, files and folders alike, and
// nothing below them.
TRecursionLevel ResultListLevel()
{
  TRecursionLevel lLevel = TRecursionLevel::Full();
  lLevel.HierarchicalObjectTypes = {htFile, htFolder, htFileCollection};
  lLevel.FlatListOnly = true;
  return lLevel;
}

// The first word of pText (words split at blanks) that is a whole number other than 0;
// 0 when there is none.
int FirstNonZeroNumber(const QString& pText)
{
  for (const QString& lWord : pText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    bool lNumber = false;
    const int lValue = lWord.toInt(&lNumber);
    if (lNumber && lValue != 0)
      return lValue;
  }
  return 0;
}

// pRows in the order of the column pSortBy, in the column's own direction (largest first
// for sizes and counts); equal rows keep ascending name order, then the order they had.
void SortResultRows(QList<Ref<IHierarchicalObject>>& pRows, const TShellColumnId& pSortBy)
{
  const int lDirection = TColumnSortOptions::GetDefaultDirection(pSortBy) == sdDescending ? -1 : 1;
  std::stable_sort(
      pRows.begin(), pRows.end(),
      [&pSortBy, lDirection](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
        int lResult = THierarchicalComparer::Compare(Ref<IHierarchicalBase>(pLeft), Ref<IHierarchicalBase>(pRight),
                                                     pSortBy, false) *
                      lDirection;
        if (lResult == 0)
          lResult =
              CompareTextLogical(pLeft->GetFormattedString(Own(vt_Name)), pRight->GetFormattedString(Own(vt_Name)));
        return lResult < 0;
      });
}

} // namespace

bool TSearchFormCore::RunsWithoutUser(const QStringList& pParams)
{
  return CommandLineRunsUnattended(pParams);
}

QString TSearchFormCore::SearchOptionsFile()
{
  const TGlobalOptions* lSettings = MainSettings();
  const QString lMain = lSettings ? lSettings->XMLFileName() : QString();
  if (lMain.isEmpty() || !TPath::IsRooted(lMain))
    return QString();
  return TPath::Combine(QFileInfo(lMain).path(), TFileSearchOptions::SettingsFileName());
}

TSearchFormCore::TSearchFormCore()
    : fSelf(std::make_shared<std::atomic<TSearchFormCore*>>(this))
{
}

bool TSearchFormCore::NeedsEventLoop() const
{
  return !fDisposed.load() && (fFileOperationRunning || (!fPostSearchActionsDone && fSearch)) && SearchRunIsSilent();
}

bool TSearchFormCore::IsPresenterVisible(const TPresenterID& pPresenterID)
{
  return fWindowView && !fDisposed.load() && fWindowView->IsPresenterVisible(pPresenterID);
}

void TSearchFormCore::ActivateViewState(const TPresenterID& pViewState)
{
  if (fWindowView && !fDisposed.load())
    fWindowView->ActivateViewState(pViewState);
}

Ref<IExpression> TSearchFormCore::ParseBasicSearchText(const QString& pText, QString& pError)
{
  pError.clear();
  if (pText.trimmed().isEmpty())
    return Make<TKRVFileMatchOptions>()->ExpressionTree;
  try {
    return ParseQuery(pText);
  } catch (const Exception& lError) {
    pError = QueryErrorText(lError);
    return nullptr;
  }
}

void TSearchFormCore::ClearResults(const TPresenterIDs& pSearchIDs)
{
  if (!fContainer)
    return;
  const TPresenterIDs lIDs = pSearchIDs.isEmpty() ? AllSearchTypeIDs(*TFileSearchOptions::Instance()) : pSearchIDs;
  fContainer->UnregisterSearches(lIDs);
}

void TSearchFormCore::CreatePresenterManager()
{
  if (!fPresenterManager && !fDisposed.load())
    fPresenterManager = Make<TFileSearchPresenterManager>(this);
}

void TSearchFormCore::FormCreate()
{
  TDebug::Log(QStringLiteral("Creating search form. Command Line: ") +
              TApplicationHelper::GetCommandLineArguments(TLogRedaction::RedactArguments(ProgramArguments())));
  if (TGlobalOptions* lSettings = MainSettings())
    lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  // The search window's own settings, read with the search settings below.
  if (!GlobalSearchOptions())
    SetGlobalSearchOptions(Make<TGlobalSearchOptions>());
  if (const QString lFile = SearchOptionsFile(); !lFile.isEmpty())
    ReadSearchOptionsFromXML(lFile, false, true, false);
  TSearch::SetThreadPoolLimitations(TWorkerPool::GlobalInstance());
  SubscribeToSearchContainer();
  CreatePresenterManager();
  HandleCommandLine(TGlobalOptions::CommandLine());
  // A silent run cut short by SIGINT or SIGTERM ends its loop and cancels its file
  // operation (the item in hand ends as a cancel ends it, the log and the undo script are
  // closed); the closing stops the search and writes no report.
  if (NeedsEventLoop() && !TApplicationHelper::Terminated()) {
    TApplicationHelper::SetInterruptProcedure([](int pSignal) {
      TDebug::Log(QStringLiteral("Search form: interrupted by signal ") + QString::number(pSignal));
      TRunMode::SetEndedBySignal(pSignal);
      TFileOperationWorkItem::CancelRunningOperations();
      TApplicationHelper::Terminate();
    });
    fInterruptsCaught = true;
  }
}

void TSearchFormCore::SubscribeToSearchContainer()
{
  if (fContainerCookie != 0 || fDisposed.load())
    return;
  fContainer = TSearchContainer::Instance();
  const std::shared_ptr<std::atomic<TSearchFormCore*>> lSelf = fSelf;
  fContainerCookie = fContainer->OnStateChanged().Add([lSelf](const Ref<IInterface>&, TSearchState pState) {
    QueueOnMainThread([lSelf, pState] {
      if (TSearchFormCore* lCore = lSelf->load())
        lCore->SearchContainerStateChanged(pState);
    });
  });
}

void TSearchFormCore::Fail(const QString& pMessage, int pExitCode)
{
  TDialog::ShowError(QString(), pMessage);
  if (TRunMode::ExitCode() == 0)
    TRunMode::SetExitCode(pExitCode != 0 ? pExitCode : 1);
}

QString TSearchFormCore::OptionsFileErrorText(const QString& pFilePath)
{
  return Format(ResStr("The specified options file could not be loaded.\r\nPlease make sure that the file exists and "
                       "try again.\r\n\r\nFile path: \"%s\""),
                {pFilePath});
}

bool TSearchFormCore::ReadSearchOptionsFromXML(const QString& pFullPath, bool pCheckFileExists, bool pLoadViewOptions,
                                               bool pApplyToForm)
{
  (void)pApplyToForm; // no form: the settings object is all there is
  if (pCheckFileExists && !TFile::Exists(pFullPath)) {
    Fail(OptionsFileErrorText(pFullPath));
    return false;
  }
  const Ref<TFileSearchOptions> lLoaded = Make<TFileSearchOptions>();
  if (!lLoaded->ReadOptions(pFullPath))
    return false;
  TPresenterIDs lKnown{PresenterIDBasicSearch, PresenterIDDuplicatesSearch};
  for (const auto& lEntry : lLoaded->CustomSearchOptionsList())
    lKnown.append(lEntry.first);
  lLoaded->ActiveSearchIDs.removeIf([&lKnown](const TPresenterID& pID) {
    if (lKnown.contains(pID))
      return false;
    TDebug::Log(QStringLiteral("Unkonwn search ID was skipped"));
    return true;
  });
  // The search window's own settings come from their section of the same file; a file
  // without it leaves them as they are.
  if (const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions(); lWindow && pLoadViewOptions)
    if (const Ref<TXMLOptionsReaderWriter> lStore =
            OpenSearchSettingsFile(pFullPath, QStringLiteral("TFileSearchOptions"), nullptr))
      lWindow->ReadOptions(lStore.get(), TGlobalSearchOptions::SectionInSearchFile());
  TFileSearchOptions::Instance()->Assign(*lLoaded);
  fGlobalExcludeExpression = lLoaded->GetGlobalExcludeExpressions();
  return true;
}

bool TSearchFormCore::WriteSearchOptionsToXML(const QString& pFullPath, bool pOnlyIfIntended)
{
  if (pFullPath.isEmpty() || (pOnlyIfIntended && !TQivGlobalOptions::CheckIfOptionsShouldBySaved()))
    return false;
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::CreateCopyOf(TFileSearchOptions::Instance());
  lOptions->SetGlobalExcludeExpressions(fGlobalExcludeExpression);
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  lOptions->WriteOptions(pFullPath, [&lWindow](IOptionsReaderWriter& pStore) {
    if (lWindow)
      lWindow->WriteOptions(&pStore, TGlobalSearchOptions::SectionInSearchFile());
  });
  return true;
}

bool TSearchFormCore::ReadOptionsFileFromFile(const QString& pFilePath)
{
  if (!TFile::Exists(pFilePath)) {
    Fail(OptionsFileErrorText(pFilePath));
    return false;
  }
  if (!TFile::HasAnyExtension(pFilePath, {QStringLiteral(".xml"), QStringLiteral(".zip")}))
    return false;
  try {
    // A run without a user acts on a file only when no one else could have planted or
    // changed it.
    if (fUnattendedRun)
      CheckUnattendedOptionsFile(pFilePath);
    LoadSearchOptionsFromFile(pFilePath, *TFileSearchOptions::Instance(), [this](const QString& pXMLFileName) {
      return ReadSearchOptionsFromXML(pXMLFileName, true, true, true);
    });
  } catch (const Exception& lError) {
    Fail(lError.Message());
    return false;
  }
  return true;
}

void TSearchFormCore::StopSearches(bool pWait)
{
  if (!fContainer)
    return;
  fContainer->StopSearches();
  if (!pWait)
    return;
  // Wakes on what the searches hand to the main thread as they end.
  while (fContainer->GetState() == ssSearching) {
    TMainThreadWait lWait;
    ProcessMainThreadQueue();
    if (fContainer->GetState() != ssSearching)
      break;
    lWait.Wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  }
}

int TSearchFormCore::ApplyPropertySwitch(const QStringList& pParams, int pIndex)
{
  const QString& lArgument = pParams.at(pIndex);
  const QString lNext = pIndex + 1 < pParams.size() ? pParams.at(pIndex + 1) : QString();
  const bool lTakesValue = !lNext.isEmpty() && !TQivCommandLineParser::IsSwitchArgument(lNext) &&
                           !lNext.startsWith(QLatin1Char('/')) && !QFileInfo(lNext).isDir();
  if (lArgument.startsWith(QStringLiteral("/QIV_")))
    return lTakesValue ? 2 : 1;
  QString lName = lArgument;
  while (lName.startsWith(QLatin1Char('/')) || lName.startsWith(QLatin1Char('-')))
    lName.remove(0, 1);
  const QVariant lValue = lTakesValue ? QVariant(lNext) : QVariant(true);
  // The search settings first, then the main settings.
  const Ref<TFileSearchOptions> lSearchOptions = TFileSearchOptions::Instance();
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(lSearchOptions->metaObject())) {
    if (!lProperty.isWritable() || !SameText(QString::fromLatin1(lProperty.name()), lName))
      continue;
    QVariant lConverted = lValue;
    if (TRTTI::PropertyIsBoolean(lProperty) && lTakesValue) {
      bool lBoolean = false;
      if (!TQivCommandLineParser::ReadBoolean(lNext, lBoolean)) {
        Fail(ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".").arg(lNext, lName));
        return -2;
      }
      lConverted = lBoolean;
    }
    if (!lConverted.convert(lProperty.metaType()) || !lProperty.write(lSearchOptions.get(), lConverted)) {
      Fail(ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".").arg(lValue.toString(), lName));
      return lTakesValue ? -2 : -1;
    }
    return lTakesValue ? 2 : 1;
  }
  if (TGlobalOptions* lSettings = MainSettings()) {
    try {
      lSettings->SetPropertyValue(lName, lValue);
      return lTakesValue ? 2 : 1;
    } catch (const EPropertyConvertError&) {
      Fail(ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".").arg(lValue.toString(), lName));
      return lTakesValue ? -2 : -1;
    } catch (const EPropertyError&) {
    }
  }
  Fail(ResStr("The given property \"%1\" does not exist").arg(lName));
  return lTakesValue ? -2 : -1;
}

bool TSearchFormCore::FindSearchByCaption(const TFileSearchOptions& pOptions, const QString& pCaption,
                                          TPresenterID& pID)
{
  for (const TPresenterID& lID : AllSearchTypeIDs(pOptions))
    if (SearchTitle(pOptions, lID).compare(pCaption, Qt::CaseInsensitive) == 0) {
      pID = lID;
      return true;
    }
  pID = TPresenterID();
  return false;
}

void TSearchFormCore::RenameEnabledSearches(TFileSearchOptions& pOptions, const QString& pTitle)
{
  if (pTitle.isEmpty())
    return;
  for (const auto& [lID, lSearch] : pOptions.CustomSearchOptionsList())
    if (pOptions.ActiveSearchIDs.contains(lID))
      lSearch->Title = pTitle;
}

void TSearchFormCore::HandleCommandLine(const QStringList& pParams)
{
  if (TApplicationHelper::Terminated())
    return;
  fPreventScheduledStart = false;
  fUnattendedRun = CommandLineRunsUnattended(pParams);
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  if (!GlobalSearchOptions())
    SetGlobalSearchOptions(Make<TGlobalSearchOptions>());
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  fSortResults = TQivCommandLineParser::FindSwitch(QStringLiteral("SORTBY"), pParams) ||
                 TQivCommandLineParser::FindSwitch(QStringLiteral("SORTTYPE"), pParams);
  // OPTIONS: the search settings of another file, read before the loop.
  if (TQivCommandLineParser::FindSwitch(QStringLiteral("OPTIONS"), pParams)) {
    const QString lFile = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("OPTIONS"), pParams);
    fPreventScheduledStart = !ReadOptionsFileFromFile(TCommandLineHandler::ScanPath(lFile));
  }

  // The window always holds an advanced search; enabled only when nothing else is.
  if (lOptions->CustomSearchOptionsList().isEmpty()) {
    lOptions->AddCustomSearch(PresenterIDCustomSearch, NewAdvancedSearch());
    if (lOptions->ActiveSearchIDs.isEmpty())
      lOptions->ActiveSearchIDs.append(PresenterIDCustomSearch);
  }

  // A report switch without a file is no error when the run mails its results.
  const bool lMailed = TQivCommandLineParser::FindSwitch(QStringLiteral("EMAIL"), pParams);
  int i = 1;
  while (i < pParams.size()) {
    const QString& lArgument = pParams.at(i);
    const QString lNext = i + 1 < pParams.size() ? pParams.at(i + 1) : QString();
    const auto Is = [&lArgument](const char16_t* pName) { return IsSearchSwitch(lArgument, pName); };
    TValueExpected lOperationValue = veNo;
    if (TFileOperationOptions::HandlesCmdParameter(lArgument, lOperationValue)) {
      i += lOperationValue == veNo ? 1 : 2;
    } else if (IsAnySearchSwitch(lArgument, cSearchLoopSkippedAlone) || IsStartUpSwitch(lArgument)) {
      ++i;
    } else if (IsAnySearchSwitch(lArgument, cSearchLoopSkippedWithValue)) {
      i += 2;
    } else if (IsAnySearchSwitch(lArgument, cSearchLoopOptionalValue)) {
      i += i + 1 < pParams.size() && !TQivCommandLineParser::IsSwitchArgument(lNext) ? 2 : 1;
    } else if (TCommandLineHandler::AsksForHelp({QString(), lArgument})) {
      TConsole::Write(CommandLineUsage());
      ++i;
    } else if (Is(u"USECOLUMNS")) {
      // An unknown column is reported there; the rest of the command line still counts.
      TCommandLineHandler::ShowColumns(lNext, lArgument);
      i += 2;
    } else if (Is(u"OPTIONS")) {
      i += 2;
    } else if (!TQivCommandLineParser::IsSwitchArgument(lArgument) &&
               TFile::HasAnyExtension(lArgument, {QStringLiteral(".xml"), QStringLiteral(".zip")})) {
      if (!fPreventScheduledStart)
        fPreventScheduledStart = !ReadOptionsFileFromFile(TCommandLineHandler::ScanPath(lArgument));
      ++i;
    } else if (Is(u"SCAN")) {
      const QString lFirst = TCommandLineHandler::ScanPath(lNext);
      if (TFile::HasAnyExtension(lFirst, {QStringLiteral(".txt"), QStringLiteral(".csv")})) {
        if (!TFile::Exists(lFirst)) {
          Fail(Format(ResStr("File not found: %s"), {lNext}), 2);
          fPreventScheduledStart = true;
        } else {
          try {
            fSearchPaths.append(TCommandLineHandler::ReadScanPathList(lFirst));
          } catch (const Exception& lError) {
            Fail(Format(QStringLiteral("%s \"%s\": %s"), {ResStr("Path"), lFirst, lError.Message()}));
            fPreventScheduledStart = true;
          }
        }
        i += 2;
      } else {
        ++i;
        while (i < pParams.size() && !TQivCommandLineParser::IsSwitchArgument(pParams.at(i)) &&
               !IsPropertySwitchArgument(pParams.at(i)) && !pParams.at(i).startsWith(QLatin1Char('-'))) {
          if (const QString lPath = TCommandLineHandler::ScanPath(pParams.at(i)); !lPath.isEmpty())
            fSearchPaths.append(lPath);
          ++i;
        }
      }
    } else if (IsAnySearchSwitch(lArgument, {u"SAVE", u"TEXT", u"CSV"})) {
      TQIVCommonGlobalOptions::SetSilentMode(true);
      ++i;
      const QString lFile = TCommandLineHandler::CheckFileName(pParams, i, true);
      if (lFile.isEmpty()) {
        // Without a file the mail is the report; without a mail the run is refused.
        if (!lMailed)
          fPreventScheduledStart = true;
      } else {
        const bool lCSV = Is(u"CSV") || TFile::HasAnyExtension(lFile, {QStringLiteral(".csv")});
        fExports.append({lCSV ? cmCSV : cmText, lFile});
        if (lCSV && fAttachAllReports)
          fMailAttachments.append(lFile);
      }
    } else if (TCommandLineHandler::HandleReportSwitch(pParams, i)) {
      // The report settings both windows read alike; i has moved past them.
    } else if (Is(u"TABS")) {
      lOptions->DisableAllSearchTypes();
      ++i;
      TPresenterID lID;
      while (i < pParams.size() && NamesSearchType(*lOptions, pParams.at(i), lID)) {
        if (!AllSearchTypeIDs(*lOptions).contains(lID))
          lOptions->AddCustomSearch(lID, NewAdvancedSearch());
        if (!lOptions->ActiveSearchIDs.contains(lID))
          lOptions->ActiveSearchIDs.append(lID);
        ++i;
      }
    } else if (Is(u"Search:Internet")) {
      // The internet search became an advanced search of its own id when older settings
      // were read; without it nothing is enabled.
      lOptions->DisableAllSearchTypes();
      if (AllSearchTypeIDs(*lOptions).contains(PresenterIDInternetSearch))
        lOptions->ActiveSearchIDs.append(PresenterIDInternetSearch);
      ++i;
    } else if (IsAnySearchSwitch(lArgument, {u"HTML", u"EXCEL", u"PDF"})) {
      TQIVCommonGlobalOptions::SetSilentMode(true);
      ++i;
      const TMediaType lMedium = Is(u"HTML") ? cmHTML : Is(u"EXCEL") ? cmExcel : cmPDF;
      QString lFile = TCommandLineHandler::CheckFileName(pParams, i, true);
      // A workbook or PDF without a file goes to the mail as a temporary report.
      const bool lTemporary = lFile.isEmpty() && lMailed && lMedium != cmHTML;
      if (lTemporary)
        lFile = TPostProcessActionHandler::TemporaryReportFile(lMedium);
      if (lFile.isEmpty()) {
        if (!lMailed)
          fPreventScheduledStart = true;
      } else {
        fExports.append({lMedium, lFile});
        if (lMedium != cmHTML && (fAttachAllReports || lTemporary))
          fMailAttachments.append(lFile);
      }
    } else if (Is(u"EXPORTPATHSLIST")) {
      TQIVCommonGlobalOptions::SetSilentMode(true);
      ++i;
      fExportPathListFileName = TCommandLineHandler::CheckFileName(pParams, i, true);
      if (fExportPathListFileName.isEmpty())
        fPreventScheduledStart = true;
    } else if (Is(u"IMPORT")) {
      // The list is imported once the whole command line has been read.
      lOptions->DisableAllSearchTypes();
      fImportFileName = TCommandLineHandler::ScanPath(lNext);
      i += 2;
    } else if (Is(u"DEDUPLICATE")) {
      TQIVCommonGlobalOptions::SetSilentMode(true);
      fDeduplicate = true;
      ++i;
    } else if (Is(u"EMAIL")) {
      TQIVCommonGlobalOptions::SetSilentMode(true);
      if (fMailResults) {
        Fail(Format(ResStr("The command line option %s is allowed only once. You may however specify multiple "
                           "values separated by semicolon."),
                    {QStringLiteral("/EMAIL")}));
        fPreventScheduledStart = true;
      } else {
        // The recipients; none (or a switch in their place) leaves the mail settings'.
        fMailResults = true;
        if (i + 1 < pParams.size() && !TQivCommandLineParser::IsSwitchArgument(lNext))
          fMailTo = TSystem::ExpandEnvironmentStrings(lNext);
        fMailSubject = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("SUBJECT"), pParams);
      }
      i += 2;
    } else if (Is(u"EMAILIFRESULTSFOUND")) {
      const bool lHasValue =
          i + 1 < pParams.size() && !TQivCommandLineParser::IsSwitchArgument(lNext) && !IsPropertySwitchArgument(lNext);
      bool lOn = true;
      if (lHasValue && !TQivCommandLineParser::ReadBoolean(lNext, lOn)) {
        Fail(ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".").arg(lNext, lArgument.mid(1)));
        fPreventScheduledStart = true;
      }
      if (lWindow)
        lWindow->EmailIfResultsFound = lOn;
      i += lHasValue ? 2 : 1;
    } else if (Is(u"ATTACH")) {
      ++i;
      const QString lFile = TCommandLineHandler::CheckFileName(pParams, i, false);
      if (lFile.isEmpty())
        fAttachAllReports = true;
      else
        fMailAttachments.append(lFile);
    } else if (IsAnySearchSwitch(lArgument, {u"AADApplicationID", u"AADRedirectURI"})) {
      if (TGlobalOptions* lSettings = MainSettings()) {
        if (Is(u"AADApplicationID"))
          lSettings->SetAADApplicationID(lNext);
        else
          lSettings->SetAADRedirectURI(lNext);
      }
      i += 2;
    } else if (Is(u"SORTBY")) {
      // A column that does not parse keeps the order; a run without a user does not start
      // on a misspelt column.
      TShellColumnId lColumn;
      if (TMetaDataHelper::TryParse(lNext, lColumn)) {
        if (lWindow)
          lWindow->SortBy = lColumn;
      } else {
        Fail(Format(ResStr("Unknown Column \"%s\"."), {lNext}));
        if (fUnattendedRun)
          fPreventScheduledStart = true;
      }
      i += 2;
    } else if (Is(u"VIEWTYPE")) {
      if (lWindow)
        lWindow->ViewType = FirstNonZeroNumber(lNext);
      i += 2;
    } else if (Is(u"EXPORTTITLE")) {
      if (lWindow)
        lWindow->ExportTitle = TSystem::ExpandEnvironmentStrings(lNext);
      i += 2;
    } else if (Is(u"UseLegacyEnumerator")) {
      const bool lHasValue =
          i + 1 < pParams.size() && !TQivCommandLineParser::IsSwitchArgument(lNext) && !IsPropertySwitchArgument(lNext);
      const bool lOn = !lHasValue || lNext.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
      if (TGlobalOptions* lSettings = MainSettings())
        lSettings->SetUseLegacyEnumerator(lOn);
      i += lHasValue ? 2 : 1;
    } else if (Is(u"IMPORTPATTERNS")) {
      lOptions->DisableAllSearchTypes();
      const QString lFile = TCommandLineHandler::ScanPath(lNext);
      try {
        const Ref<IPatterns> lPatterns = TPatternList::CreateFromFile(lFile, ptyInclude);
        const Ref<TKRVFileMatchOptions> lSearch = NewAdvancedSearch();
        lSearch->ExpressionTree = PatternsToExpression(lPatterns.get());
        const TPresenterID lID = TPresenterIDHelper::CreateNew();
        lOptions->AddCustomSearch(lID, lSearch);
        lOptions->ActiveSearchIDs.append(lID);
      } catch (const Exception&) {
        Fail(FormatNumbered(ResStr("Could not parse content of file \"{0}\" to patterns."), {lFile}));
        fPreventScheduledStart = true;
      }
      i += 2;
    } else if (Is(u"FILTER")) {
      lOptions->DisableAllSearchTypes();
      lOptions->ActiveSearchIDs.append(PresenterIDBasicSearch);
      fBasicSearchText = lNext;
      fBasicSearchTextGiven = true;
      // A query that does not parse refuses the run before anything is searched or acted
      // on: a value read as a bound that selects nothing (or, negated, everything) would
      // hand the wrong items to a file operation.
      try {
        ParseQuery(lNext);
      } catch (const Exception& lError) {
        Fail(QueryErrorText(lError), ERROR_BAD_ARGUMENTS);
        fPreventScheduledStart = true;
      }
      i += 2;
    } else if (Is(u"EXCLUDE")) {
      const Ref<IPatterns> lPatterns = TPatternList::CreateFor(lNext, QString());
      if (const QString lError = TCommandLineHandler::PatternThatDoesNotParse(lPatterns); !lError.isEmpty()) {
        Fail(Format(ResStr("The value \"%s\" of the command line parameter %s holds a pattern that does not parse: "
                           "%s"),
                    {lNext, lArgument, lError}));
        fPreventScheduledStart = true;
      } else
        fGlobalExcludeExpression = PatternsToExpression(lPatterns.get());
      i += 2;
    } else if (lArgument.startsWith(QLatin1Char('-')) && lArgument.size() >= 2 &&
               lArgument.contains(QLatin1Char('/'))) {
      // A path after "-" is searched around: an unchecked path.
      fSearchPaths.append(QLatin1Char('-') + TCommandLineHandler::ScanPath(lArgument.mid(1)));
      ++i;
    } else if (lArgument.startsWith(QLatin1Char('-')) ||
               (IsPropertySwitchArgument(lArgument) && NamesASetting(lArgument))) {
      const int lUsed = ApplyPropertySwitch(pParams, i);
      if (lUsed < 0)
        fPreventScheduledStart = true;
      i += std::abs(lUsed);
    } else if (lArgument.size() >= 2) {
      fSearchPaths.append(TCommandLineHandler::ScanPath(lArgument));
      ++i;
    } else {
      Fail(Format(ResStr("Unknown Command line option: %s"), {lArgument}));
      ++i;
    }
  }

  // TITLE names every enabled advanced search (the searches that can be renamed).
  if (const int lAt = TitleSwitchIndex(pParams); lAt >= 0 && lAt + 1 < pParams.size())
    RenameEnabledSearches(*lOptions, TSystem::ExpandEnvironmentStrings(pParams.at(lAt + 1)));

  // The file operation runs once the search has ended; without its values nothing is
  // searched or changed.
  if (!ReadScheduledFileOperation(pParams))
    fPreventScheduledStart = true;

  // Local paths that are not there are named once and left out, as a scan does; a search
  // of nothing but missing paths does not start (it would not search the default places).
  if (!fSearchPaths.isEmpty()) {
    QStringList lMissing;
    QStringList lPresent;
    for (const QString& lPath : std::as_const(fSearchPaths)) {
      if (lPath.startsWith(QLatin1Char('/')) && !PathExists(lPath, TItemKind::Any, TFollowLinks::No) &&
          !TPath::IsZipFilePath(lPath))
        lMissing.append(lPath);
      else
        lPresent.append(lPath);
    }
    if (TCommandLineHandler::ShowPathsNotFoundError(lMissing)) {
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(int(WindowsErrorFromErrno(ENOENT, TErrnoContext::Directory)));
      fSearchPaths = lPresent;
      if (fSearchPaths.isEmpty())
        fPreventScheduledStart = true;
    }
  }
  if (!fSearchPaths.isEmpty())
    lOptions->ScanPaths = fSearchPaths;

  if (fPreventScheduledStart) {
    if (SearchRunIsSilent()) {
      TApplicationHelper::Terminate();
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(1);
    }
    return;
  }
  // A path list to import takes the place of the searches.
  if (!fImportFileName.isEmpty()) {
    if (!ImportPathListIntoResults(fImportFileName) && SearchRunIsSilent()) {
      TApplicationHelper::Terminate();
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(1);
    }
    return;
  }
  const bool lStart = TQivCommandLineParser::FindSwitch(QStringLiteral("Search:Start"), pParams) ||
                      TQivCommandLineParser::FindSwitch(QStringLiteral("Search:Internet"), pParams) ||
                      SearchRunIsSilent();
  if (lStart)
    StartSearchAction();
}

bool TSearchFormCore::ReadPaths(const QString& pFilePath, bool pExcludeNonExistingPaths,
                                const Ref<IPresenterProvider>& pProvider, TImportFinished pOnFinished)
{
  if (fImportWorkItem || (fSearch && fSearch->GetState() == ssSearching) ||
      TSearchContainer::Instance()->GetState() == ssSearching)
    return false;
  fOnImportFinished = std::move(pOnFinished);
  if (!ImportPathListIntoResults(pFilePath, pExcludeNonExistingPaths, pProvider)) {
    fOnImportFinished = nullptr;
    return false;
  }
  // A list without a path ends without the import's handler (which clears the window's).
  if (!fImportWorkItem)
    if (const TImportFinished lDone = std::exchange(fOnImportFinished, nullptr))
      lDone(TPresenterID());
  return true;
}

bool TSearchFormCore::ImportPathListIntoResults(const QString& pFilePath, bool pExcludeNonExistingPaths,
                                                const Ref<IPresenterProvider>& pProvider)
{
  if (fSearch && fSearch->GetState() == ssSearching)
    return false;
  const std::shared_ptr<std::atomic<TSearchFormCore*>> lSelf = fSelf;
  // The command line runs no existence checks (they need the operations of the roots): a
  // listed path that is gone is a scan error when the list is read.
  fImportWorkItem =
      Make<TFileSearchImportWorkItem>(pFilePath, pProvider, pExcludeNonExistingPaths, [lSelf](const Ref<IWorkItem>&) {
        if (TSearchFormCore* lCore = lSelf->load())
          lCore->PathImportFinished();
      });
  fPostSearchActionsDone = false;
  // The handler may run within DoWork and let the item go.
  const Ref<TFileSearchImportWorkItem> lImport = fImportWorkItem;
  lImport->DoWork();
  if (!lImport->ErrorText().isEmpty()) {
    // DoWork has shown why the list cannot be read; the window's import leaves the exit code.
    if (!pProvider && TRunMode::ExitCode() == 0)
      TRunMode::SetExitCode(1);
    fImportWorkItem = nullptr;
    return false;
  }
  if (!lImport->GetSearch()) {
    // A list without a path imports nothing: an empty result.
    fImportWorkItem = nullptr;
    if (SearchRunIsSilent())
      RunPostSearchActions();
    return true;
  }
  if (fImportWorkItem)
    fSearch = lImport->GetSearch(); // still checking: the handler follows
  return true;
}

void TSearchFormCore::PathImportFinished()
{
  if (!fImportWorkItem)
    return;
  fSearch = fImportWorkItem->GetSearch();
  fImportedID = fImportWorkItem->GetPresenterID();
  fImportWorkItem = nullptr;
  if (const TImportFinished lDone = std::exchange(fOnImportFinished, nullptr)) {
    // The window's import: its list shows what it could not read.
    lDone(fImportedID);
    return;
  }
  // A listed path that cannot be read is a scan error.
  ReportScanErrors();
  if (SearchRunIsSilent())
    RunPostSearchActions();
}

void TSearchFormCore::ReportScanErrors() const
{
  // Each is named where a run without a window is read, and the run ends with the first
  // one's code.
  if (const Ref<TSearchResults> lErrors = fSearch ? fSearch->GetScanErrors() : nullptr)
    for (const Ref<IHierarchicalObject>& lError : lErrors->ToArray()) {
      const qint64 lCode = lError->GetPlainValue(Own(vt_ErrorCode));
      const QString lMessage = lError->GetFormattedString(Own(vt_Error)).trimmed();
      if (TRunMode::Unattended()) {
        TConsole::WriteError(uint32_t(lCode > 0 ? lCode : 1), lError->GetFullPath());
        if (!lMessage.isEmpty())
          TConsole::WriteError(lMessage);
      }
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(lCode > 0 ? int(lCode) : 1);
    }
}

void TSearchFormCore::LogScanErrors(const TFileOperationOptions& pOptions) const
{
  const Ref<TSearchResults> lErrors = fSearch ? fSearch->GetScanErrors() : nullptr;
  if (!lErrors || pOptions.LogFileName.isEmpty())
    return;
  const QList<Ref<IHierarchicalObject>> lItems = lErrors->ToArray();
  if (lItems.isEmpty())
    return;
  try {
    // The operation never met what the search could not read: its log says so after the
    // items it handled.
    const Ref<IFileOperationLogFile> lLog = TTextLog::Open(pOptions.LogFileName);
    for (const Ref<IHierarchicalObject>& lError : lItems)
      lLog->WriteEntry(true, ResStr("Not handled"), lError->GetFullPath(), QString(),
                       lError->GetFormattedString(Own(vt_Error)).trimmed());
    lLog->Dispose();
  } catch (const EOSError& lError) {
    TDialog::ShowError(ResStr("Error while creating log file"), lError.Message());
  }
}

bool TSearchFormCore::ApplyBasicSearchText()
{
  if (!fBasicSearchTextGiven)
    return true;
  try {
    TFileSearchOptions::Instance()->BasicSearchOptions()->ExpressionTree = ParseQuery(fBasicSearchText);
    TFileSearchOptions::Instance()->BasicSearchLastUsed = fBasicSearchText;
    return true;
  } catch (const Exception& lError) {
    Fail(QueryErrorText(lError), ERROR_BAD_ARGUMENTS);
    return false;
  }
}

bool TSearchFormCore::StartSearchAction()
{
  TDebug::Log(QStringLiteral("TSearchForm.StartSearchActionExecute"));
  if (fSearch && fSearch->GetState() == ssSearching)
    return false;
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  const bool lStarted = [&] {
    if (!ApplyBasicSearchText())
      return false;
    if (std::none_of(lOptions->ScanPaths.cbegin(), lOptions->ScanPaths.cend(),
                     [](const QString& pPath) { return !pPath.startsWith(QLatin1Char('-')); })) {
      TDialog::ShowError(QString(), ResStr("No available path for searching was checked."));
      return false;
    }
    if (lOptions->ActiveSearchIDs.isEmpty()) {
      TDialog::ShowError(QString(), ResStr("No search type has been selected. Please make sure that the search "
                                           "type you want to run is activated."));
      return false;
    }
    // Searches without a condition do not run.
    lOptions->ActiveSearchIDs.removeIf([&lOptions](const TPresenterID& pID) {
      if (pID == PresenterIDBasicSearch)
        return !lOptions->BasicSearchOptions()->ExpressionTree ||
               lOptions->BasicSearchOptions()->ExpressionTree->IsEmpty();
      for (const auto& [lID, lSearch] : lOptions->CustomSearchOptionsList())
        if (lID == pID)
          return !lSearch->ExpressionTree || lSearch->ExpressionTree->IsEmpty();
      return false;
    });
    TDebug::Log(QStringLiteral("ActiveSearch count: ") + QString::number(lOptions->ActiveSearchIDs.size()));
    if (lOptions->ActiveSearchIDs.isEmpty()) {
      TDialog::ShowError(QString(),
                         ResStr("Search Configuration Incomplete. Please review your filter settings:\r\n\r\n- "
                                "Specify at least one filter\r\n- Ensure all filters are valid and have a value"));
      return false;
    }
    return true;
  }();
  if (!lStarted) {
    // A run without a user has nothing left to do, and did not do what it was asked.
    if (SearchRunIsSilent()) {
      TApplicationHelper::Terminate();
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(1);
    }
    return false;
  }
  if (!TRunMode::Unattended())
    WriteSearchOptionsToXML(SearchOptionsFile(), true);
  // The unchecked paths and the patterns of EXCLUDE are left out of every search of the
  // run.
  Ref<IExpression> lExcluded = fGlobalExcludeExpression;
  for (const QString& lPath : std::as_const(lOptions->ScanPaths))
    if (lPath.startsWith(QLatin1Char('-'))) {
      const Ref<IExpression> lBelow = ItemAtOrBelow(lPath.mid(1));
      lExcluded = lExcluded ? Ref<IExpression>(lExcluded->OrWith(lBelow)) : lBelow;
    }
  if (lExcluded) {
    lOptions->SetGlobalExcludeExpressions(lExcluded);
    lOptions->UseExcludeFilterIDs = AllSearchTypeIDs(*lOptions);
  }
  SubscribeToSearchContainer();
  if (fPresenterManager && !SearchRunIsSilent())
    for (const TPresenterID& lID : std::as_const(lOptions->ActiveSearchIDs)) {
      Ref<IPresenter<IHierarchicalObject>> lRegistered;
      if (!fPresenterManager->TryGetPresenter(lID, lRegistered))
        fPresenterManager->RegisterPresenter(lID,
                                             Make<TFileSearchPresenter>(TSearchPresenterCreationParams::Create(
                                                 SearchTitle(*lOptions, lID), lID, fPresenterManager)),
                                             true);
    }
  fPostSearchActionsDone = false;
  fImportedID = TPresenterID();
  fSearch = fContainer->StartSearch(lOptions->ActiveSearchIDs, nullptr);
  return true;
}

void TSearchFormCore::SearchContainerStateChanged(TSearchState pState)
{
  if (fDisposed.load() || pState != ssFinished || !fSearch || fPostSearchActionsDone)
    return;
  if (fSearch->GetState() != ssFinished)
    return;
  if (SearchRunIsSilent()) {
    // What the search could not read is named before anything is done with its results.
    ReportScanErrors();
    RunPostSearchActions();
  }
}

TPresenterIDs TSearchFormCore::RunSearchIDs() const
{
  if (!fImportedID.isNull())
    return {fImportedID};
  const Ref<IKRVSearch> lSearch = Supports<IKRVSearch>(fSearch);
  return lSearch && lSearch->SearchOptions() ? lSearch->SearchOptions()->ActiveSearchIDs
                                             : TFileSearchOptions::Instance()->ActiveSearchIDs;
}

Ref<IInterface> TSearchFormCore::ExportRows() const
{
  return ExportRows(RunSearchIDs(), ms_All, true);
}

Ref<IInterface> TSearchFormCore::ExportRows(const TPresenterIDs& pSearchIDs, TMarkState pMarkState,
                                            bool pWithScanErrors) const
{
  const Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lRows = TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
  if (!fSearch || !fContainer)
    return lRows;
  const Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> lLists = fContainer->SearchCollection();
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  for (const TPresenterID& lID : pSearchIDs) {
    // A window's list holds the rows its user kept (the container's list is emptied into it).
    Ref<IPresenter<IHierarchicalObject>> lShown;
    const auto* lWindowList = fPresenterManager && fPresenterManager->TryGetPresenter(lID, lShown)
                                  ? dynamic_cast<TFileSearchPresenter*>(lShown.get())
                                  : nullptr;
    const Ref<TSearchResults> lList = lWindowList ? nullptr : lLists->GetItem(lID);
    if (!lList && !lWindowList)
      continue;
    // The window's rows of the top level: the files, or the groups of duplicates (whose
    // files follow each group below).
    QList<Ref<IHierarchicalObject>> lItems;
    if (lWindowList) {
      const TListTree* lTree = const_cast<TFileSearchPresenter*>(lWindowList)->GetView();
      for (int lRow = 0; lRow < lTree->RootNodeCount(); ++lRow)
        if (const Ref<IHierarchicalObject> lItem = Supports<IHierarchicalObject>(lTree->RootNode(lRow)->Data))
          lItems.append(lItem);
    } else {
      lItems = lList->ToArray();
    }
    if (fSortResults && lWindow && lWindow->SortBy.IsValid())
      SortResultRows(lItems, lWindow->SortBy);
    // The marked rows of the window's list (a list without a window has no marks).
    QSet<const IHierarchicalObject*> lMarked;
    const bool lAll = pMarkState == ms_All || !lWindowList;
    if (!lAll)
      for (const Ref<IHierarchicalObject>& lItem :
           const_cast<TFileSearchPresenter*>(lWindowList)->GetAsArray(pMarkState))
        lMarked.insert(lItem.get());
    for (const Ref<IHierarchicalObject>& lItem : std::as_const(lItems)) {
      // The list holds a group of files, not its members: they follow it as rows.
      QList<Ref<IHierarchicalObject>> lMembers;
      if (const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lItem))
        lMembers = lGroup->GetChildList()->ToArray();
      if (!lAll)
        lMembers.removeIf(
            [&lMarked](const Ref<IHierarchicalObject>& pMember) { return !lMarked.contains(pMember.get()); });
      if (!lAll && lMembers.isEmpty() && !lMarked.contains(lItem.get()))
        continue;
      lRows->Add(lItem);
      for (const Ref<IHierarchicalObject>& lMember : std::as_const(lMembers))
        lRows->Add(lMember);
    }
  }
  if (pWithScanErrors)
    if (const Ref<TSearchResults> lErrors = fSearch->GetScanErrors())
      for (const Ref<IHierarchicalObject>& lItem : lErrors->ToArray())
        lRows->Add(lItem);
  return lRows;
}

void TSearchFormCore::MailResults(const TPresenterIDs& pSearchIDs, TMarkState pMarkState) const
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = ResultListLevel();
  lSettings.RootFolder = ExportRows(pSearchIDs, pMarkState, false);
  lSettings.UseBoldTextAndColors = true;
  // No file: the mailed report takes its recipients from the mail settings. A file or
  // stream error of its body has been shown.
  (void)TQivExportHelper::PerformExport(nullptr, QString(), cmMail, lSettings);
}

bool TSearchFormCore::SendResultsMail()
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = ResultListLevel();
  lSettings.RootFolder = ExportRows();
  lSettings.UseBoldTextAndColors = true;
  try {
    const Ref<TEmailExport> lExporter = Make<TEmailExport>(fMailTo, false, fMailAttachments);
    if (!fMailSubject.isEmpty())
      lExporter->Mail()->SetSubject(TEmailExport::ExpandMailPlaceholders(fMailSubject));
    try {
      lExporter->PerformExport(lSettings);
    } catch (...) {
      lExporter->Abandon();
      lExporter->Dispose();
      throw;
    }
    // Sends, and reports the end (a failure also in the exit code).
    const int lBefore = TRunMode::ExitCode();
    lExporter->Dispose();
    return TRunMode::ExitCode() == lBefore;
  } catch (const EInvalidArgumentValue& lError) {
    TDialog::ShowError(ResStr("An error occurred while sending the mail."),
                       lError.Message() + u'\n' + TCommandLineHandler::ReviewSmtpSettingsText());
  } catch (const Exception& lError) {
    TDialog::ShowError(ResStr("An error occurred while sending the mail."), lError.Message());
  }
  if (TRunMode::ExitCode() == 0)
    TRunMode::SetExitCode(1);
  return false;
}

TExportResult TSearchFormCore::ExportResults(const QString& pFileName, TMediaType pMedium) const
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = ResultListLevel();
  lSettings.RootFolder = ExportRows();
  return TQivExportHelper::PerformExport(nullptr, pFileName, pMedium, lSettings);
}

bool TSearchFormCore::WriteExport(const TSearchExportRequest& pRequest)
{
  const TExportResult lResult = ExportResults(pRequest.FileName, pRequest.MediaType);
  if (lResult.Succeeded())
    return true;
  int lCode = 1;
  try {
    lResult.RaiseIfFailed();
  } catch (const EOSError& lError) {
    lCode = lError.ErrorCode != 0 ? int(lError.ErrorCode) : 1;
  } catch (...) {
  }
  if (TRunMode::ExitCode() == 0)
    TRunMode::SetExitCode(lCode);
  return false;
}

bool TSearchFormCore::HasResults() const
{
  const Ref<IEnumerable<Ref<IMetaDataFormatter>>> lRows = Supports<IEnumerable<Ref<IMetaDataFormatter>>>(ExportRows());
  return lRows && lRows->GetEnumerator()->MoveNext();
}

void TSearchFormCore::WritePathListFile(const QString& pFileName) const
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = ResultListLevel();
  lSettings.RootFolder = ExportRows();
  if (RunSearchIDs() == TPresenterIDs{PresenterIDDuplicatesSearch} &&
      TModelSettings::Current()->SaveDuplicatesWithGroups) {
    // No presenter tells the exporter that the rows are groups of duplicates: the list
    // keeps its group lines itself.
    const Ref<TPathListExport> lExporter = Make<TPathListExport>(QFileInfo(pFileName).absoluteFilePath(), true);
    lExporter->PerformExport(lSettings);
    lExporter->Dispose();
  } else {
    TQivExportHelper::PerformPathListExport(pFileName, cmText, lSettings);
  }
}

bool TSearchFormCore::WritePathList(const QString& pFileName)
{
  try {
    WritePathListFile(pFileName);
    return true;
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), true);
    int lCode = 1;
    if (const auto* lOSError = dynamic_cast<const EOSError*>(&lError))
      lCode = lOSError->ErrorCode != 0 ? int(lOSError->ErrorCode) : 1;
    if (TRunMode::ExitCode() == 0)
      TRunMode::SetExitCode(lCode);
    return false;
  }
}

void TSearchFormCore::PrintConsoleReport()
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = ResultListLevel();
  lSettings.RootFolder = ExportRows();
  TConsole::Write(TFileStreamExport::GetReportAsString(
      [](const QString& pPath) { return Ref<TFileStreamExport>(Make<TFormattedTextExport>(pPath)); },
      QStringLiteral("txt"), lSettings, {}));
}

void TSearchFormCore::RunPostSearchActions()
{
  if (fPostSearchActionsDone)
    return;
  fPostSearchActionsDone = true;
  // The reports of this run carry the title the command line gave.
  if (const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions(); lWindow && !lWindow->ExportTitle.isEmpty())
    if (TGlobalOptions* lSettings = MainSettings())
      lSettings->SetExportTitle(lWindow->ExportTitle);
  const bool lFileOperation = fScheduledFileOperation.OperationType != TFileOperationType::NoOperation;
  if (fExports.isEmpty() && fExportPathListFileName.isEmpty() && !fMailResults && !lFileOperation && !fDeduplicate) {
    try {
      PrintConsoleReport();
    } catch (const std::exception& lError) {
      TDialog::ShowError(lError, QString(), true);
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(1);
    }
  }
  if (!fExportPathListFileName.isEmpty())
    WritePathList(fExportPathListFileName);
  for (const TSearchExportRequest& lRequest : std::as_const(fExports))
    WriteExport(lRequest);
  if (fMailResults) {
    const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
    if (!lWindow || !lWindow->EmailIfResultsFound || HasResults())
      SendResultsMail();
  }
  if (!HasResults()) {
    // Nothing found: nothing to operate on.
    fScheduledFileOperation.OperationType = TFileOperationType::NoOperation;
    fDeduplicate = false;
    TCommonMessageManager::WriteInformation(ResStr("No results have been found."));
  }
  if (fDeduplicate)
    DeduplicateResults();
  if (fScheduledFileOperation.OperationType != TFileOperationType::NoOperation) {
    // The run ends with the operation's completion.
    FileOperationUnattended(fScheduledFileOperation);
    return;
  }
  // Without a window, nothing stays open once the reports are written.
  TApplicationHelper::Terminate();
}

void TSearchFormCore::DeduplicateResults()
{
  const Ref<TFileSearchOptions> lInstance = TFileSearchOptions::Instance();
  // The file operation's log of the command line is the deduplication's log too.
  if (!fScheduledFileOperation.LogFileName.isEmpty()) {
    lInstance->DeduplicateLogOperations = true;
    lInstance->DeduplicateLogFile = QFileInfo(fScheduledFileOperation.LogFileName).absoluteFilePath();
  }
  const Ref<TFileSearchOptions> lSettings = Make<TFileSearchOptions>();
  lSettings->Assign(*lInstance);
  TDeduplicationRun lRun(lSettings);
  QString lError;
  if (!lRun.OpenLog(lError) && lSettings->DeduplicateLogOperations)
    TDialog::ShowError(ResStr("Error while creating log file"),
                       lError + QStringLiteral("\n\n") + ResStr("The process will continue without a log file"));
  // Every member of every group is marked (ms_All); each group keeps its newest file.
  const Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> lLists =
      fContainer ? fContainer->SearchCollection() : nullptr;
  for (const TPresenterID& lID : RunSearchIDs()) {
    const Ref<TSearchResults> lList = lLists ? lLists->GetItem(lID) : nullptr;
    if (!lList)
      continue;
    for (const Ref<IHierarchicalObject>& lRow : lList->ToArray()) {
      const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lRow);
      if (!lGroup)
        continue;
      QList<TDeduplicationMember> lMembers;
      for (const Ref<IHierarchicalObject>& lMember : lGroup->GetChildList()->ToArray())
        lMembers.append({lMember, TDeduplicationViewStates{vsVisible}});
      const Ref<TDeduplicationWorkItem> lWorkItem = lRun.CreateWorkItem(lRow, ms_All, std::move(lMembers), nullptr);
      lWorkItem->DoWork();
      lRun.Collect(*lWorkItem);
    }
  }
  lRun.Finish(false);
  // The replaced files, and those that already were links to their kept file, leave the
  // results, and a group left with one file goes with it, so that a file operation after
  // this one meets only what is still a duplicate.
  for (const Ref<IHierarchicalObject>& lReplaced : lRun.DeduplicatedItems() + lRun.AlreadyLinkedItems())
    if (const Ref<IHasParent<Ref<IHierarchicalObject>>> lMember =
            Supports<IHasParent<Ref<IHierarchicalObject>>>(lReplaced))
      lMember->SetParent(nullptr);
  for (const TPresenterID& lID : RunSearchIDs())
    if (const Ref<TSearchResults> lList = lLists ? lLists->GetItem(lID) : nullptr)
      for (const Ref<IHierarchicalObject>& lRow : lList->ToArray())
        if (const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lRow);
            lGroup && lGroup->GetChildList()->GetCount() < 2) {
          DissolveResultGroups({lRow}); // its last member and the group hold each other
          lList->Remove(lRow);
        }
  if (lRun.DeduplicationErrors().isEmpty()) {
    TCommonMessageManager::WriteInformation(lRun.ResultText());
    // A name that now holds its data on another volume is named where a run without a
    // window is read.
    if (const QString lOtherVolumes = lRun.OtherVolumeText(); !lOtherVolumes.isEmpty() && TRunMode::Unattended())
      TConsole::WriteError(lOtherVolumes);
  } else
    Fail(lRun.ResultText());
}

bool TSearchFormCore::ReadScheduledFileOperation(const QStringList& pParams)
{
  bool lRead = true;
  for (int lIndex = 1; lIndex < pParams.size(); ++lIndex) {
    TValueExpected lValueExpected = veNo;
    if (!TFileOperationOptions::HandlesCmdParameter(pParams.at(lIndex), lValueExpected) || lValueExpected == veNo)
      continue;
    const QString lNext = lIndex + 1 < pParams.size() ? Unquote(pParams.at(lIndex + 1)) : QString();
    TValueExpected lNextExpected = veNo;
    if (TQivCommandLineParser::IsValue(lNext) && !TFileOperationOptions::HandlesCmdParameter(lNext, lNextExpected))
      continue;
    const QString lMissing =
        Format(ResStr("The command line parameter %s needs a value, but none was given."), {pParams.at(lIndex)});
    Fail(IsDestinationSwitch(pParams.at(lIndex)) ? ResStr("The destination path is not valid.") + u'\n' + lMissing
                                                 : lMissing);
    lRead = false;
  }
  // A rule that names no collision behaviour is refused: taken, it would leave every
  // existing target as it is without a word.
  TFileCollisionBehavior lRule = KeepExisting;
  if (const QString lValue = TFileOperationOptions::CollisionBehaviorValue(pParams);
      !lValue.isEmpty() && !TFileCollisionBehaviorHelper::FromName(lValue, lRule)) {
    Fail(
        Format(ResStr("The value \"%s\" of the command line parameter %s is not valid. Valid values: %s"),
               {lValue, QStringLiteral("/IFEXISTS"), TFileCollisionBehaviorHelper::Names().join(QStringLiteral(", "))}),
        ERROR_BAD_ARGUMENTS);
    lRead = false;
  }
  fScheduledFileOperation = TFileOperationOptions::NoOperation();
  try {
    TGlobalOptions* lSettings = MainSettings();
    fScheduledFileOperation.AssignFromCommandLineString(pParams, lSettings ? lSettings->LastUsedFileOperationOptions()
                                                                           : TFileOperationOptions::Create());
  } catch (const Exception& lError) {
    TDialog::ShowError(QString(), lError.Message());
    TCommandLineHandler::NoteFailure(std::current_exception());
    return false;
  }
  if (fScheduledFileOperation.OperationType == TFileOperationType::NoOperation)
    return lRead;
  // A run without a user: every result arrives checked, so the operation takes them all.
  TQIVCommonGlobalOptions::SetSilentMode(true);
  if (TGlobalOptions* lSettings = MainSettings())
    lSettings->SetAutoCheckResults(true);
  if (TFileOperationOptions::NeedsDestination(fScheduledFileOperation.OperationType) &&
      fScheduledFileOperation.Destination.isEmpty()) {
    if (lRead)
      Fail(ResStr("The destination path is not valid."));
    return false;
  }
  return lRead;
}

THierarchicalObjects TSearchFormCore::GetCheckedFiles()
{
  TPresenterIDs lIDs = RunSearchIDs();
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  // The current search type of a core without a window is the first of the run.
  if ((!lWindow || lWindow->FileOperationsCurrentSearchOnly) && lIDs.size() > 1)
    lIDs = {lIDs.first()};
  return CheckedFilesOf(lIDs);
}

THierarchicalObjects TSearchFormCore::CheckedFilesOf(const TPresenterIDs& pSearchIDs)
{
  THierarchicalObjects lChecked;
  // A file operation of the command line checks every result.
  const TGlobalOptions* lSettings = MainSettings();
  const bool lResultsArriveChecked = (lSettings && lSettings->AutoCheckResults()) ||
                                     fScheduledFileOperation.OperationType != TFileOperationType::NoOperation;
  const Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> lLists =
      fContainer ? fContainer->SearchCollection() : nullptr;
  for (const TPresenterID& lID : pSearchIDs) {
    Ref<IPresenter<IHierarchicalObject>> lPresenter;
    if (fPresenterManager && fPresenterManager->TryGetPresenter(lID, lPresenter))
      if (const Ref<IListPresenterItems> lList = Supports<IListPresenterItems>(lPresenter)) {
        lList->IterateItems(
            [&lChecked](const Ref<IMetaDataFormatter>& pElement, bool&) {
              if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pElement))
                lChecked.append(lObject);
            },
            ms_Checked, inNodesWithoutChildren, nullptr);
        continue;
      }
    if (!lResultsArriveChecked || !lLists)
      continue;
    if (const Ref<TSearchResults> lList = lLists->GetItem(lID))
      for (const Ref<IHierarchicalObject>& lRow : lList->ToArray())
        AppendRowsWithoutChildren(lRow, lChecked);
  }
  return lChecked;
}

void TSearchFormCore::FileOperationUnattended(const TFileOperationOptions& pOptions)
{
  const auto EndRun = [] {
    if (SearchRunIsSilent())
      TApplicationHelper::Terminate();
  };
  if (TFileOperationOptions::NeedsDestination(pOptions.OperationType) && pOptions.Destination.isEmpty()) {
    Fail(ResStr("The destination path is not valid."));
    EndRun();
    return;
  }
  const THierarchicalObjects lEntries = GetCheckedFiles();
  if (lEntries.isEmpty()) {
    EndRun();
    return;
  }
  Ref<IFileOperationEngine> lEngine;
  if (!TQivGlobalContainer::TryResolve(lEngine)) {
    Fail(Format(ResStr("The file operation %s of the command line is not available in this version."),
                {pOptions.ToCommandLineString().trimmed().section(u' ', 0, 0)}));
    EndRun();
    return;
  }
  const std::shared_ptr<std::atomic<TSearchFormCore*>> lSelf = fSelf;
  fFileOperationRunning = true;
  try {
    lEngine->Execute(lEntries, pOptions,
                     [lSelf](const TFileOperationOptions& pDone, const THierarchicalObjects& pHandled,
                             const THierarchicalObjects& pFailed, bool pCancelled) {
                       // Handled on the main thread, where the lists and the run's end are.
                       QueueOnMainThread([lSelf, pDone, pHandled, pFailed, pCancelled] {
                         if (TSearchFormCore* lCore = lSelf->load())
                           lCore->FileOperationFinished(pDone, pHandled, pFailed, pCancelled);
                       });
                     });
  } catch (const std::exception& lError) {
    fFileOperationRunning = false;
    TDialog::ShowError(lError, QString(), true);
    TCommandLineHandler::NoteFailure(std::current_exception());
    EndRun();
  }
}

bool TSearchFormCore::ExcludePermanently(const TPresenterID& pSearchID, const Ref<IExpression>& pExpression)
{
  if (!pExpression)
    return false;
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  if (pSearchID == PresenterIDBasicSearch) {
    if (!fGlobalExcludeExpression)
      fGlobalExcludeExpression = Make<TExpressionOr>();
    fGlobalExcludeExpression = fGlobalExcludeExpression->OrWith(pExpression);
    lOptions->SetGlobalExcludeExpressions(fGlobalExcludeExpression);
    if (lOptions->UseExcludeFilterIDs.contains(PresenterIDBasicSearch))
      return false;
    lOptions->UseExcludeFilterIDs.append(PresenterIDBasicSearch);
    return true;
  }
  Ref<IPresenter<IHierarchicalObject>> lPresenter;
  if (!fPresenterManager || !fPresenterManager->TryGetPresenter(pSearchID, lPresenter))
    return false;
  if (const Ref<IHasFileMatchOptions> lSearch = Supports<IHasFileMatchOptions>(lPresenter)) {
    const Ref<TKRVFileMatchOptions> lDefinition = lSearch->GetFileMatchOptions();
    const Ref<IExpression> lNot = TExpressionHelper::Negate(pExpression);
    lDefinition->ExpressionTree =
        lDefinition->ExpressionTree ? Ref<IExpression>(lDefinition->ExpressionTree->AndWith(lNot)) : lNot;
  }
  return false;
}

void TSearchFormCore::FileOperationFinished(const TFileOperationOptions& pOptions,
                                            const THierarchicalObjects& pAffectedItems,
                                            const THierarchicalObjects& pOperationErrors, bool pCancelled)
{
  if (!IsMainThread()) {
    const std::shared_ptr<std::atomic<TSearchFormCore*>> lSelf = fSelf;
    QueueOnMainThread([lSelf, pOptions, pAffectedItems, pOperationErrors, pCancelled] {
      if (TSearchFormCore* lCore = lSelf->load())
        lCore->FileOperationFinished(pOptions, pAffectedItems, pOperationErrors, pCancelled);
    });
    return;
  }
  if (fDisposed.load())
    return;
  fFileOperationRunning = false;
  if (!pCancelled && OperationRemovesSources(pOptions) && !pAffectedItems.isEmpty() && fContainer) {
    // The entries handled leave every list that shows them; the failed ones stay.
    QSet<QString> lAffectedPaths;
    QSet<IHierarchicalObject*> lAffected;
    for (const Ref<IHierarchicalObject>& lItem : pAffectedItems)
      if (lItem) {
        lAffected.insert(lItem.get());
        lAffectedPaths.insert(lItem->GetFullPath());
      }
    const Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> lLists = fContainer->SearchCollection();
    QList<Ref<TSearchResults>> lResultLists;
    qint64 lRows = 0;
    for (const TPresenterID& lID : AllSearchTypeIDs(*TFileSearchOptions::Instance()) + TPresenterIDs{fImportedID})
      if (Ref<TSearchResults> lList; !lID.isNull() && lLists->TryGetValue(lID, lList) && lList) {
        lResultLists.append(lList);
        lRows += lList->GetCount();
      }
    // A run with a user watches the lists being walked and may stop it: the rows not yet
    // reached stay.
    const Ref<IQivProgressControl> lProgress =
        fUnattendedRun ? nullptr : TSearchResultCommands::UpdatingResultListsProgress(lRows);
    for (const Ref<TSearchResults>& lList : std::as_const(lResultLists))
      for (const Ref<IHierarchicalObject>& lRow : lList->ToArray()) {
        if (lProgress && lProgress->IsCancellationRequested())
          break;
        if (lAffected.contains(lRow.get()) ||
            (!Supports<IFileGroup>(lRow) && lAffectedPaths.contains(lRow->GetFullPath()))) {
          DissolveResultGroups({lRow}); // a group and its members hold each other
          lList->Remove(lRow);
        }
        if (lProgress)
          lProgress->StepIt(1, QString(), QString());
      }
    if (lProgress)
      lProgress->Close();
  }
  LogScanErrors(pOptions);
  // A window reports the end of its operations through the file-operation feedback; a run
  // without a user says it here and in its exit code.
  if (fUnattendedRun && (pCancelled || !pOperationErrors.isEmpty())) {
    QStringList lLines;
    if (pCancelled)
      lLines.append(ResStr("Operation aborted by user."));
    for (const Ref<IHierarchicalObject>& lFailed : pOperationErrors)
      if (lFailed)
        lLines.append(lFailed->GetFullPath() + QStringLiteral(": ") +
                      lFailed->GetFormattedString(Own(vt_Error)).trimmed());
    Fail(lLines.join(u'\n'), TFileOperation::ExitCodeOf(pOperationErrors, pCancelled));
  }
  // A run without a user ends with its operation.
  if (SearchRunIsSilent() && fScheduledFileOperation.OperationType != TFileOperationType::NoOperation)
    TApplicationHelper::Terminate();
}

QString TSearchFormCore::CommandLineUsage()
{
  // Switch and what it does, as the README's "File search without a window" names them.
  return TMainFormCore::UsageText("Usage: korvalin /SEARCH /NOGUI /SCAN PATH... [switches]",
                                  {
                                      {"/SEARCH", "runs the file search"},
                                      {"/NOGUI", "runs without a window"},
                                      {"/SCAN PATH...", "searches the paths (or those a .txt or .csv lists)"},
                                      {"PATH", "a free argument is a path to search as well"},
                                      {"/FILTER QUERY", "the basic search with the search box's query"},
                                      {"/TABS NAME...", "enables search types by internal name or GUID"},
                                      {"", "(DuplicatesSearch finds equal files)"},
                                      {"/IMPORTPATTERNS FILE", "searches with the patterns of a file"},
                                      {"/IMPORT LIST", "takes the paths of a path list as the results"},
                                      {"/EXCLUDE PATTERNS", "leaves out what the patterns match"},
                                      {"-PATH", "leaves that folder (an absolute path) out"},
                                      {"/FollowReparsePoints", "enters links to folders"},
                                      {"/OPTIONS FILE.xml", "reads saved search settings first (or a .zip)"},
                                      {"/NAME VALUE", "sets the search setting NAME for this run"},
                                      {"/CSV FILE", "writes the results as a CSV report"},
                                      {"/TEXT FILE, /SAVE FILE", "writes a text report (a .csv name writes CSV)"},
                                      {"/HTML FILE", "writes an HTML report"},
                                      {"/EXCEL FILE.xlsx", "writes an Excel report"},
                                      {"/PDF FILE", "writes a PDF report"},
                                      {"/EXPORTPATHSLIST FILE", "writes the paths of the results (groups included)"},
                                      {"/USECOLUMNS \"Name,Size\"", "exports exactly those columns, in that order"},
                                      {"/NOHEADERS", "leaves the report header out"},
                                      {"/NOUNITS", "writes sizes as plain numbers of bytes"},
                                      {"/LISTSEPARATOR CHAR", "the list separator of the reports (TAB: a tab)"},
                                      {"/SORTBY COLUMN", "orders the rows by that column"},
                                      {"/EXPORTTITLE TEXT", "the title line of the reports"},
                                      {"/VIEWTYPE N", "the view type of the result views"},
                                      {"/EMAIL ADDRESSES", "mails the results (SMTP of the mail settings)"},
                                      {"/SUBJECT TEXT", "the subject of that mail"},
                                      {"/ATTACH [FILE]", "attaches FILE; alone: the CSV, Excel and PDF reports"},
                                      {"/EMAILIFRESULTSFOUND", "mails only when something was found"},
                                      {"/DEDUPLICATE", "replaces each group's duplicates by hard links"},
                                      {"/MOVE DIR", "moves the found items into DIR"},
                                      {"/COPY DIR", "copies the found items into DIR"},
                                      {"/MOVETO DIR, /COPYTO DIR", "move or copy with the options used last"},
                                      {"/RECYCLE", "moves the found items into the trash"},
                                      {"/DELETE", "deletes the found items for good (no undo)"},
                                      {"/ZIP FILE.zip", "moves the found files into the archive"},
                                      {"/EXECUTE PROGRAM", "starts the program once per item, with its path"},
                                      {"/IFEXISTS VALUE", "an existing target: KeepExisting (default),"},
                                      {"", "RenameExisting, ReplaceExisting,"},
                                      {"", "ReplaceOlderExisting or RenameNewIfExisting"},
                                      {"/OPERATIONFLAGS \"[KeepAfterZip]\"", "keeps the originals that /ZIP archived"},
                                      {"/PRESERVEDIRLEVEL N", "leading folders of each path the target leaves out"},
                                      {"/OPERATIONLOG FILE", "writes the operation's log (CSV for a .csv name)"},
                                      {"/UNDOSCRIPT FILE", "writes a shell script that undoes the operation"},
                                      {"/HELP, /?, --help, -h", "prints this text"},
                                  });
}

void TSearchFormCore::Dispose()
{
  if (fDisposed.exchange(true))
    return;
  // A file operation still under way (its log, its undo script) ends before the window.
  TMainFormCore::WaitForNonInterruptibleWork();
  fSelf->store(nullptr);
  if (fContainer && fContainerCookie != 0)
    fContainer->OnStateChanged().Remove(fContainerCookie);
  fContainerCookie = 0;
  StopSearches(false);
  // Closing keeps the settings of a run with a user, as far as they may be saved.
  if (!SearchRunIsSilent())
    WriteSearchOptionsToXML(SearchOptionsFile(), true);
  fSearch = nullptr;
  fImportWorkItem = nullptr;
  if (fPresenterManager)
    if (const Ref<IDisposable> lManager = Supports<IDisposable>(fPresenterManager))
      lManager->Dispose();
  fPresenterManager = nullptr;
  // The searches, their result lists and the roots they searched end with the window.
  if (const Ref<IDisposable> lContainer = Supports<IDisposable>(fContainer))
    lContainer->Dispose();
  fContainer = nullptr;
  if (fInterruptsCaught)
    TApplicationHelper::SetInterruptProcedure({});
  fInterruptsCaught = false;
  fGlobalExcludeExpression = nullptr;
}

void RegisterSearchFormCore()
{
  TQivGlobalContainer::RegisterType<IQivSearchForm, TSearchFormCore>();
}

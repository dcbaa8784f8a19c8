// The search window's core in the test process: a folder that cannot be read is a row of
// its own in the report, beside every result of the folders that can; and a change of the
// search settings while the run is under way leaves its rows as the run began. Each run
// ends its process (the end of a command-line run), so each runs in a child of its own.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Search.Parser.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

// Reports of this process write the full path of each row (the program's settings choose
// the columns of a run; the test process has none).
void ReportFullPaths()
{
  const Ref<TViewTypeColumns> lColumns = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmText, cmCSV});
  lColumns->AddColumn(Own(vt_FullPath), TMediaTypes());
  for (TMediaType lMedium : {cmScreen, cmText, cmCSV})
    lColumns->GetColumn(Own(vt_FullPath))->GetMedia()->GetItem(lMedium)->SetVisible(true);
  lColumns->InvalidateVisibleOrder();
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSettings->Columns = lColumns;
  TModelSettings::SetCurrent(lSettings);
}

void RegisterSearchWindowServices()
{
  static const bool lRegistered = [] {
    ScanTest::RegisterLocalEnumerators();
    RegisterRootClasses();
    RegisterSearchContainer();
    RegisterFileSearch();
    RegisterTextExporters();
    TQivGlobalContainer::Build();
    ReportFullPaths();
    return true;
  }();
  (void)lRegistered;
}

// Runs the main thread's queue until the core's post-search actions have run.
bool WaitForPostSearchActions(const TSearchFormCore& pCore, std::chrono::seconds pGuard = std::chrono::seconds(60))
{
  return WaitOnMainThreadUntil([&pCore] { return pCore.PostSearchActionsDone(); }, pGuard);
}

// The engine of a test: hands each request to OnExecute.
class TRecordingOperationEngine : public TInterfacedObject, public IFileOperationEngine
{
public:
  using TExecute = std::function<void(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
                                      const TOnOperationFinishedEvent& pOnFinished)>;
  TRecordingOperationEngine() = default;
  explicit TRecordingOperationEngine(TExecute pOnExecute)
      : fOnExecute(std::move(pOnExecute))
  {
  }
  void Execute(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
               const TOnOperationFinishedEvent& pOnFinished) override
  {
    if (fOnExecute)
      fOnExecute(pObjects, pOptions, pOnFinished);
  }

private:
  TExecute fOnExecute;
};

// pEngine as the engine of the service container (in a child: the container is the
// child's own).
void RegisterOperationEngine(const Ref<IFileOperationEngine>& pEngine)
{
  TQivGlobalContainer::RegisterType<IFileOperationEngine, TRecordingOperationEngine>().DelegateTo(
      [pEngine](const QVariantList&) { return Ref<IInterface>(pEngine); });
  TQivGlobalContainer::Build();
}

// A source the engine failed on, as the engine reports it: a copy with the error text.
Ref<IHierarchicalObject> FailedCopy(const Ref<IHierarchicalObject>& pObject, const QString& pError)
{
  const Ref<THierarchicalObject> lCopy = Make<THierarchicalObject>(Ref<IHierarchicalBase>(pObject), pObject->GetRoot());
  lCopy->SetFullPath(pObject->GetFullPath());
  lCopy->SetValue(Own(vt_Error), pError);
  return lCopy;
}

QStringList SortedNames(const THierarchicalObjects& pObjects)
{
  QStringList lNames;
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    lNames.append(TPath::ExtractFileName(lObject->GetFullPath()));
  lNames.sort();
  return lNames;
}

// The lines of a report file.
QStringList ReportLines(const QString& pFile)
{
  return TFile::ReadText(pFile).split(S("\r\n"));
}

bool AnyLineHas(const QStringList& pLines, const QString& pText)
{
  return std::any_of(pLines.cbegin(), pLines.cend(), [&](const QString& pLine) { return pLine.contains(pText); });
}

} // namespace

TEST(SearchFormCore, AFolderThatCannotBeReadIsARowOfItsOwnBesideTheResults)
{
  const TSearchTree lTree({S("ok/"), S("ok/one.txt=1"), S("locked/"), S("locked/hidden.txt=1"), S("top.txt=2")});
  ASSERT_TRUE(lTree.IsValid());
  const QString lReport = lTree.Path(S("r.csv"));
  const QString lLocked = lTree.Path(S("locked"));
  const int lFailed = RunInChild([&] {
    RegisterSearchWindowServices();
    TSearchSettingsScope lSettings;
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked, 5);
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked + QLatin1Char('/'), 5);
    const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
    lCore->HandleCommandLine(
        {S("korvalin"), S("/SEARCH"), S("/FILTER"), S("name:*.txt"), S("/SCAN"), lTree.Path(), S("/CSV"), lReport});
    const bool lDone = WaitForPostSearchActions(*lCore);
    lCore->Dispose();
    return lDone ? 0 : 1;
  });
  ASSERT_EQ(lFailed, 0);
  const QStringList lLines = ReportLines(lReport);
  EXPECT_TRUE(AnyLineHas(lLines, lTree.Path(S("ok/one.txt")))) << lLines.join(u'\n').toStdString();
  EXPECT_TRUE(AnyLineHas(lLines, lTree.Path(S("top.txt"))));
  // The folder is reported, not its contents, which were never read.
  EXPECT_TRUE(AnyLineHas(lLines, lLocked)) << lLines.join(u'\n').toStdString();
  EXPECT_FALSE(AnyLineHas(lLines, S("hidden.txt")));
}

TEST(SearchFormCore, SettingsChangedWhileTheRunIsUnderWayLeaveItsRowsAsItBegan)
{
  const TSearchTree lTree({S("a/"), S("a/small.txt=5"), S("a/big.txt=300"), S("b/"), S("b/other.txt=400")});
  ASSERT_TRUE(lTree.IsValid());
  struct TCase
  {
    const char* Name;
    std::function<void(TFileSearchOptions&)> Change;
  };
  const QList<TCase> lCases{
      {"another condition",
       [](TFileSearchOptions& pOptions) {
         pOptions.BasicSearchOptions()->ExpressionTree =
             Make<TSizeExpression>(Own(vt_Size), TOperator::SmallerOrEqual, int64_t(10), false);
       }},
      {"other paths", [&](TFileSearchOptions& pOptions) { pOptions.ScanPaths = {lTree.Path(S("b"))}; }},
      {"other search types",
       [](TFileSearchOptions& pOptions) { pOptions.ActiveSearchIDs = {PresenterIDDuplicatesSearch}; }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lReport = lTree.Path(S("r.csv"));
    QFile::remove(lReport);
    const int lFailed = RunInChild([&] {
      RegisterSearchWindowServices();
      TSearchSettingsScope lSettings;
      const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
      lCore->HandleCommandLine({S("korvalin"), S("/SEARCH"), S("/FILTER"), S("size:>=100"), S("/SCAN"),
                                lTree.Path(S("a")), S("/CSV"), lReport});
      if (!lCore->CurrentSearch())
        return 2;
      lCase.Change(*TFileSearchOptions::Instance());
      const bool lDone = WaitForPostSearchActions(*lCore);
      lCore->Dispose();
      return lDone ? 0 : 1;
    });
    ASSERT_EQ(lFailed, 0);
    const QStringList lLines = ReportLines(lReport);
    EXPECT_TRUE(AnyLineHas(lLines, lTree.Path(S("a/big.txt")))) << lLines.join(u'\n').toStdString();
    EXPECT_FALSE(AnyLineHas(lLines, S("small.txt")));
    EXPECT_FALSE(AnyLineHas(lLines, S("other.txt")));
  }
}

TEST(SearchFormCore, TheSettingsFileWrittenIsReadBackWithoutSearchesItDoesNotHold)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lFile = lHome.path() + u'/' + TFileSearchOptions::SettingsFileName();
  TSearchSettingsScope lSettings;
  const TPresenterID lUnknown{S("{0B7E5C3A-9D1F-4A2B-8C6D-5E4F3A2B1C0D}")};
  lSettings->ActiveSearchIDs = {PresenterIDBasicSearch, lUnknown, PresenterIDDuplicatesSearch};
  lSettings->ScanPaths = {S("/srv/a"), S("-/srv/a/b")};
  lSettings->FollowReparsePoints = true;
  const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
  ASSERT_TRUE(lCore->WriteSearchOptionsToXML(lFile, false));

  TFileSearchOptions::Instance()->Assign(*Make<TFileSearchOptions>());
  ASSERT_TRUE(lCore->ReadSearchOptionsFromXML(lFile, true, true, false));
  EXPECT_EQ(lSettings->ActiveSearchIDs, (TPresenterIDs{PresenterIDBasicSearch, PresenterIDDuplicatesSearch}));
  EXPECT_EQ(lSettings->ScanPaths, (QStringList{S("/srv/a"), S("-/srv/a/b")}));
  EXPECT_TRUE(lSettings->FollowReparsePoints);
  // A file that is not there leaves the settings as they are.
  EXPECT_FALSE(lCore->ReadSearchOptionsFromXML(lFile + S(".gone"), false, true, false));
  EXPECT_TRUE(lSettings->FollowReparsePoints);
  lCore->Dispose();
}

// The search window's own settings travel in the section of the settings file the core
// writes, and come back from it only when the view settings are asked for.
TEST(SearchFormCore, TheWindowsOwnSettingsComeBackFromTheFileWhenViewSettingsAreAsked)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lFile = lHome.path() + u'/' + TFileSearchOptions::SettingsFileName();
  TSearchSettingsScope lSettings;
  const Ref<TGlobalSearchOptions> lWritten = Make<TGlobalSearchOptions>();
  lWritten->DriveListExcludes = {S("/mnt/backup")};
  lWritten->ImportExcludeNonExistingPaths = false;
  lWritten->CheckImportedPaths = false;
  lWritten->ViewExpandable = true;
  lWritten->FileOperationsCurrentSearchOnly = false;
  SetGlobalSearchOptions(lWritten);
  lSettings->ScanPaths = {S("/srv/a")};
  const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
  ASSERT_TRUE(lCore->WriteSearchOptionsToXML(lFile, false));

  struct TCase
  {
    const char* Name;
    bool LoadViewOptions;
  };
  for (const TCase& lCase : {TCase{"view settings asked for", true}, TCase{"view settings not asked for", false}}) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TGlobalSearchOptions> lRead = Make<TGlobalSearchOptions>();
    SetGlobalSearchOptions(lRead);
    TFileSearchOptions::Instance()->Assign(*Make<TFileSearchOptions>());
    ASSERT_TRUE(lCore->ReadSearchOptionsFromXML(lFile, true, lCase.LoadViewOptions, false));
    EXPECT_EQ(lSettings->ScanPaths, QStringList{S("/srv/a")});
    const Ref<TGlobalSearchOptions> lExpected = lCase.LoadViewOptions ? lWritten : Make<TGlobalSearchOptions>();
    EXPECT_EQ(lRead->DriveListExcludes, lExpected->DriveListExcludes);
    EXPECT_EQ(lRead->ImportExcludeNonExistingPaths, lExpected->ImportExcludeNonExistingPaths);
    EXPECT_EQ(lRead->CheckImportedPaths, lExpected->CheckImportedPaths);
    EXPECT_EQ(lRead->ViewExpandable, lExpected->ViewExpandable);
    EXPECT_EQ(lRead->FileOperationsCurrentSearchOnly, lExpected->FileOperationsCurrentSearchOnly);
  }
  SetGlobalSearchOptions(nullptr);
  lCore->Dispose();
}

// A file operation of the command line runs on every result once the search has ended; its
// end, reported from a worker thread, takes the handled entries of a move, delete or zip
// out of the result lists (the failed ones stay), sets the exit code by the failures and
// ends the run. A search that finds nothing starts no operation and ends the run.
TEST(SearchFormCore, TheFileOperationOfTheCommandLineRunsOnTheResultsAndItsEndEndsTheRun)
{
  const TSearchTree lTree(
      {S("a/"), S("a/one.txt=1"), S("a/two.txt=2"), S("a/sub/"), S("a/sub/three.txt=3"), S("a/other.log=4")});
  ASSERT_TRUE(lTree.IsValid());
  const QStringList lFound{S("one.txt"), S("three.txt"), S("two.txt")};
  struct TCase
  {
    const char* Name;
    QStringList Switches;
    // The error text of two.txt; empty: every source succeeds; "-": nothing is found; "!":
    // the engine refuses the start with code 5.
    QString Failure;
    bool Cancelled;
    TFileOperationType Type;
    QStringList Remaining; // the rows of the list after the end
    int ExitCode;
  };
  const QString lDestination = lTree.Path(S("D"));
  const QList<TCase> lCases{
      {"a move", {S("/MOVE"), lDestination}, QString(), false, MoveOperation, {}, 0},
      {"a move of which one source fails with a code",
       {S("/MOVE"), lDestination},
       S(" (5) Access is denied."),
       false,
       MoveOperation,
       {S("two.txt")},
       5},
      {"a move of which one source fails without a code",
       {S("/MOVE"), lDestination},
       S("Operation is not supported."),
       false,
       MoveOperation,
       {S("two.txt")},
       1},
      {"a cancelled move", {S("/MOVE"), lDestination}, QString(), true, MoveOperation, lFound, 1},
      {"a copy", {S("/COPY"), lDestination}, QString(), false, CopyOperation, lFound, 0},
      {"a recycle", {S("/RECYCLE")}, QString(), false, DeleteOperation, {}, 0},
      {"a zip", {S("/ZIP"), lTree.Path(S("z.zip"))}, QString(), false, ZipOperation, {}, 0},
      {"a zip that keeps its sources",
       {S("/ZIP"), lTree.Path(S("z.zip")), S("/OPERATIONFLAGS"), S("KeepAfterZip")},
       QString(),
       false,
       ZipOperation,
       lFound,
       0},
      {"a move when nothing is found", {S("/MOVE"), lDestination}, S("-"), false, MoveOperation, {}, 0},
      {"a move the engine refuses to start", {S("/MOVE"), lDestination}, S("!"), false, MoveOperation, lFound, 5},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const bool lNothingFound = lCase.Failure == S("-");
    const QString lSeen = lTree.Path(S("seen.txt"));
    QFile::remove(lSeen);
    const int lFailed = RunInChild([&] {
      RegisterSearchWindowServices();
      TSearchSettingsScope lSettings;
      QStringList lObservations;
      const Ref<IFileOperationEngine> lEngine = Make<TRecordingOperationEngine>(
          [&](const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
              const TOnOperationFinishedEvent& pOnFinished) {
            lObservations.append(S("sources=") + SortedNames(pObjects).join(u','));
            lObservations.append(S("type=") + QString::number(int(pOptions.OperationType)));
            lObservations.append(S("level=") + QString::number(pOptions.PreserveDirLevel));
            lObservations.append(S("log=") + pOptions.LogFileName);
            if (lCase.Failure == S("!"))
              throw EOSError::CreateFromCodeWithInfo(5, pOptions.Destination);
            THierarchicalObjects lHandled;
            THierarchicalObjects lErrors;
            for (const Ref<IHierarchicalObject>& lObject : pObjects)
              if (!lCase.Failure.isEmpty() && lObject->GetFullPath().endsWith(S("/two.txt")))
                lErrors.append(FailedCopy(lObject, lCase.Failure));
              else if (!lCase.Cancelled)
                lHandled.append(lObject);
            // The engine ends on a worker of the pool, as the real one does.
            TAsyncProcedure::CreateAndQueue([pOptions, pOnFinished, lHandled, lErrors, lCancelled = lCase.Cancelled] {
              pOnFinished(pOptions, lHandled, lErrors, lCancelled);
            });
          });
      RegisterOperationEngine(lEngine);
      const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
      lCore->HandleCommandLine(
          QStringList{S("korvalin"), S("/SEARCH"), S("/FILTER"), lNothingFound ? S("name:*.none") : S("name:*.txt"),
                      S("/SCAN"), lTree.Path(S("a")), S("/PRESERVEDIRLEVEL"), S("0"), S("/OPERATIONLOG"), S("l.csv")} +
          lCase.Switches);
      const bool lDone = WaitOnMainThreadUntil([&] {
        return lCore->PostSearchActionsDone() && !lCore->FileOperationRunning() && TApplicationHelper::Terminated();
      });
      lObservations.append(S("done=") + QString::number(lDone));
      lObservations.append(S("exit=") + QString::number(TRunMode::ExitCode()));
      const Ref<TSearchResults> lList =
          TSearchContainer::Instance()->SearchCollection()->GetItem(PresenterIDBasicSearch);
      lObservations.append(S("remaining=") + SortedNames(lList ? lList->ToArray() : THierarchicalObjects()).join(u','));
      lCore->Dispose();
      QFile lFile(lSeen);
      if (!lFile.open(QIODevice::WriteOnly))
        return 2;
      lFile.write(lObservations.join(u'\n').toUtf8());
      return 0;
    });
    ASSERT_EQ(lFailed, 0);
    QStringList lExpected;
    if (!lNothingFound)
      lExpected = {S("sources=") + lFound.join(u','), S("type=%1").arg(int(lCase.Type)), S("level=0"), S("log=l.csv")};
    lExpected += {S("done=1"), S("exit=%1").arg(lCase.ExitCode), S("remaining=") + lCase.Remaining.join(u',')};
    EXPECT_EQ(TFile::ReadText(lSeen).split(u'\n'), lExpected);
  }
}

// With two searches in the run, the operation takes the results of the current search
// alone (the first of the run) while FileOperationsCurrentSearchOnly is on, else of both.
TEST(SearchFormCore, TheFileOperationTakesTheCurrentSearchsResultsOrEverySearchs)
{
  const TSearchTree lTree({S("a/"), S("a/one.txt=1"), S("a/two.txt=2"), S("a/three.txt=3")});
  ASSERT_TRUE(lTree.IsValid());
  struct TCase
  {
    bool CurrentSearchOnly;
    const char* Sources;
  };
  for (const TCase& lCase : {TCase{true, "one.txt"}, TCase{false, "one.txt,two.txt"}}) {
    SCOPED_TRACE(lCase.CurrentSearchOnly);
    const QString lSeen = lTree.Path(S("seen.txt"));
    QFile::remove(lSeen);
    const int lFailed = RunInChild([&] {
      RegisterSearchWindowServices();
      TSearchSettingsScope lSettings;
      QString lSources;
      RegisterOperationEngine(Make<TRecordingOperationEngine>(
          [&lSources](const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
                      const TOnOperationFinishedEvent& pOnFinished) {
            lSources = SortedNames(pObjects).join(u',');
            pOnFinished(pOptions, pObjects, {}, false);
          }));
      const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
      lSettings->BasicSearchOptions()->ExpressionTree = lParser->Parse(S("name:one*"));
      const Ref<TKRVFileMatchOptions> lOther = Make<TKRVFileMatchOptions>();
      lOther->ExpressionTree = lParser->Parse(S("name:two*"));
      lSettings->AddCustomSearch(PresenterIDCustomSearch, lOther);
      lSettings->ActiveSearchIDs = {PresenterIDBasicSearch, PresenterIDCustomSearch};
      const Ref<TGlobalSearchOptions> lWindow = Make<TGlobalSearchOptions>();
      lWindow->FileOperationsCurrentSearchOnly = lCase.CurrentSearchOnly;
      SetGlobalSearchOptions(lWindow);
      const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
      lCore->HandleCommandLine(
          {S("korvalin"), S("/SEARCH"), S("/SCAN"), lTree.Path(S("a")), S("/COPY"), lTree.Path(S("D"))});
      const bool lDone = WaitOnMainThreadUntil([&] { return TApplicationHelper::Terminated(); });
      lCore->Dispose();
      SetGlobalSearchOptions(nullptr);
      QFile lFile(lSeen);
      if (!lDone || !lFile.open(QIODevice::WriteOnly))
        return 2;
      lFile.write(lSources.toUtf8());
      return 0;
    });
    ASSERT_EQ(lFailed, 0);
    EXPECT_EQ(TFile::ReadText(lSeen), QString::fromLatin1(lCase.Sources));
  }
}

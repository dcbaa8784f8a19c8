// The search window's commands on the rows of a result list, without its control: removing
// rows by mark state, file type and folder, excluding them from later runs (the global
// exclude filter of the basic search, the own filter of an advanced search), check marks by
// a condition and their inversion, and the group commands of the duplicates list; each over
// a small tree that the test writes and searches; the locks of rows against check marks,
// the removal by a written filter, and the emptying of a trash below a temporary
// XDG_DATA_HOME.
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Search.Parser.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "search/engine/Search.Results.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/search/SearchListTestSupport.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.StatusPresenter.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.FileCommands.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"
#include "windows/search/Search.UI.Main.RowLocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <vector>

using namespace SearchRunTest;
using Commands = TSearchResultCommands;

namespace {

const TPresenterID cSmallFiles{QStringLiteral("{5E2B7A10-3C4D-4E5F-8061-72A3B4C5D6E7}")};

const QStringList cCommandTree{S("a/"),
                               S("a/sub/"),
                               S("b/"),
                               S("a/one.txt=1"),
                               S("a/two.txt=2"),
                               S("a/subway.txt=3"),
                               S("a/sub/x.log=4"),
                               S("a/sub/y.txt=5"),
                               S("b/z.log=6")};

// The basic search over the tree, every file found, shown by a search list.
struct TCommandList : TBasicSearchList
{
  TCommandList()
      : TBasicSearchList(cCommandTree, 6)
  {
  }

  PVirtualNode Node(const char* pRelative) const
  {
    const QString lPath = Tree.Path(QString::fromUtf8(pRelative));
    for (PVirtualNode lNode = List->GetView()->GetFirst(); lNode; lNode = List->GetView()->GetNext(lNode))
      if (Supports<IHierarchicalObject>(lNode->Data)->GetFullPath() == lPath)
        return lNode;
    ADD_FAILURE() << pRelative << " is not listed";
    return nullptr;
  }
  void Mark(const std::vector<const char*>& pSelected, const std::vector<const char*>& pChecked) const
  {
    for (const char* lName : pSelected)
      List->GetView()->SetSelected(Node(lName), true);
    for (const char* lName : pChecked)
      List->GetView()->SetCheckState(Node(lName), csCheckedNormal);
  }
  // The rows of the list, and of the search's result list, relative to the tree.
  QStringList Rows() const
  {
    QStringList lRows;
    const QString lPrefix = Tree.Path() + u'/';
    for (PVirtualNode lNode = List->GetView()->GetFirst(); lNode; lNode = List->GetView()->GetNext(lNode))
      lRows.append(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath().mid(lPrefix.size()));
    lRows.sort();
    return lRows;
  }
  QStringList Checked() const
  {
    QStringList lRows;
    const QString lPrefix = Tree.Path() + u'/';
    for (PVirtualNode lNode = List->GetView()->GetFirst(); lNode; lNode = List->GetView()->GetNext(lNode))
      if (lNode->CheckState == csCheckedNormal)
        lRows.append(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath().mid(lPrefix.size()));
    lRows.sort();
    return lRows;
  }
};

} // namespace

TEST(SearchResultCommands, RemovalsTakeTheMatchingRowsOutOfTheListAndTheResults)
{
  struct TCase
  {
    const char* Name;
    // Vectors: the arrays behind initializer lists in a table's rows end with their line.
    std::vector<const char*> Selected;
    std::vector<const char*> Checked;
    const char* Focused; // the row whose type or folder the command reads
    int Kind;            // 0 by mark state, 1 file type, 2 folder
    TMarkState MarkState;
    QStringList Left;
  };
  const QList<TCase> lCases{
      {"selected files",
       {"a/one.txt", "b/z.log"},
       {},
       nullptr,
       0,
       ms_Selected,
       Rel({"a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "a/two.txt"})},
      {"checked files",
       {},
       {"a/two.txt"},
       nullptr,
       0,
       ms_Checked,
       Rel({"a/one.txt", "a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "b/z.log"})},
      {"unchecked files", {}, {"a/two.txt", "b/z.log"}, nullptr, 0, ms_UnChecked, Rel({"a/two.txt", "b/z.log"})},
      {"files of this type, whole list",
       {},
       {},
       "a/sub/x.log",
       1,
       ms_All,
       Rel({"a/one.txt", "a/sub/y.txt", "a/subway.txt", "a/two.txt"})},
      // From the popup on a multiple selection: only matching rows among the selected ones.
      {"files of this type, among the selected",
       {"a/one.txt", "a/sub/x.log", "a/sub/y.txt"},
       {},
       "a/one.txt",
       1,
       ms_Selected,
       Rel({"a/sub/x.log", "a/subway.txt", "a/two.txt", "b/z.log"})},
      // "a/subway.txt" starts with the folder's name but is not inside it.
      {"files in the folder",
       {},
       {},
       "a/sub/y.txt",
       2,
       ms_All,
       Rel({"a/one.txt", "a/subway.txt", "a/two.txt", "b/z.log"})},
      {"nothing has the mark state",
       {},
       {},
       nullptr,
       0,
       ms_Checked,
       Rel({"a/one.txt", "a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "a/two.txt", "b/z.log"})},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TCommandList lList;
    ASSERT_TRUE(lList.Tree.IsValid());
    lList.Mark(lCase.Selected, lCase.Checked);
    Ref<IExpression> lCondition = Commands::MatchAllForRemoval();
    if (lCase.Focused) {
      lList.List->GetView()->SetFocusedNode(lList.Node(lCase.Focused));
      const Ref<IHierarchicalObject> lFocused = Commands::FocusedItem(*lList.List);
      ASSERT_TRUE(lFocused);
      lCondition = lCase.Kind == 1 ? Commands::FileTypeCondition(lFocused) : Commands::BranchCondition(lFocused);
    }
    const int lRemoved = Commands::ExcludeFromSearchResults(*lList.List, lCondition, lCase.MarkState);
    EXPECT_EQ(lList.Rows(), lCase.Left);
    EXPECT_EQ(lRemoved, 6 - lCase.Left.size());
    EXPECT_EQ(RelativePaths(ResultsOf(PresenterIDBasicSearch), lList.Tree), lCase.Left);
  }
}

TEST(SearchResultCommands, NoFocusedRowNoConditionAndTheContextMarkState)
{
  TCommandList lList;
  EXPECT_FALSE(Commands::FocusedItem(*lList.List));
  EXPECT_FALSE(Commands::FileTypeCondition(nullptr));
  EXPECT_FALSE(Commands::BranchCondition(nullptr));
  EXPECT_EQ(Commands::ExcludeFromSearchResults(*lList.List, nullptr, ms_All), 0);
  EXPECT_EQ(lList.Rows().size(), 6);
  EXPECT_EQ(Commands::ContextMarkState(true, 2), ms_Selected);
  EXPECT_EQ(Commands::ContextMarkState(true, 1), ms_All);
  EXPECT_EQ(Commands::ContextMarkState(false, 5), ms_All);
}

TEST(SearchResultCommands, CheckMarksByConditionAndTheirInversion)
{
  TCommandList lList;
  lList.Mark({"a/one.txt", "a/sub/x.log"}, {"b/z.log"});
  // Checking the selection by match-all.
  EXPECT_EQ(Commands::CheckMatching(*lList.List, Commands::CreateMatchAllExpression(), ms_Selected, true), 2);
  EXPECT_EQ(lList.Checked(), Rel({"a/one.txt", "a/sub/x.log", "b/z.log"}));
  // Unchecking by a filter leaves the rows it does not match as they were.
  const Ref<IExpression> lLogs = Make<TStringExpression>(TStringExpressionParameters::Create(
      S(".log"), TStringOperator::EndsWith, TViewTypeHelper::ToMetaData(vt_Name), false, false, false));
  EXPECT_EQ(Commands::CheckMatching(*lList.List, lLogs, ms_All, false), 2);
  EXPECT_EQ(lList.Checked(), Rel({"a/one.txt"}));
  // Rows already in the wanted state are not counted.
  EXPECT_EQ(Commands::CheckMatching(*lList.List, lLogs, ms_All, false), 0);
  EXPECT_EQ(Commands::CheckMatching(*lList.List, Commands::CreateMatchAllExpression(), ms_All, true), 5);
  EXPECT_EQ(lList.Checked().size(), 6);
  EXPECT_EQ(Commands::CheckMatching(*lList.List, Commands::CreateMatchAllExpression(), ms_All, false), 6);
  lList.Mark({}, {"a/two.txt"});
  EXPECT_EQ(Commands::InvertCheckstates(*lList.List), 6);
  EXPECT_EQ(lList.Checked(), Rel({"a/one.txt", "a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "b/z.log"}));
  EXPECT_TRUE(Commands::HasChecked(*lList.List));
  EXPECT_TRUE(Commands::HasSelection(*lList.List));
}

TEST(SearchResultCommands, AFilterTheUserWritesChecksOrUnchecksTheRowsItMatchesAndIsKept)
{
  TCommandList lList;
  TGlobalSearchOptions lSettings;
  const Ref<IExpression> lKept = lSettings.CheckAllMatchingExpression();
  EXPECT_EQ(Commands::CheckFilterTitle(true), S("Check the following elements:"));
  EXPECT_EQ(Commands::CheckFilterTitle(false), S("Uncheck the following elements:"));
  // No filter: nothing checked, the kept filter stays.
  EXPECT_EQ(Commands::ApplyCheckFilter(*lList.List, &lSettings, nullptr, ms_All, true), 0);
  EXPECT_TRUE(lList.Checked().isEmpty());
  EXPECT_EQ(lSettings.CheckAllMatchingExpression(), lKept);
  // A filter as the user writes it, through the query parser.
  const Ref<IExpression> lLogs = Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(S("name:*.log"));
  ASSERT_TRUE(lLogs);
  EXPECT_EQ(Commands::ApplyCheckFilter(*lList.List, &lSettings, lLogs, ms_All, true), 2);
  EXPECT_EQ(lList.Checked(), Rel({"a/sub/x.log", "b/z.log"}));
  EXPECT_EQ(lSettings.CheckAllMatchingExpression(), lLogs);
  EXPECT_EQ(Commands::CheckFilterSummary(true, 2), S("2 elements have been checked"));
  // Among the selected rows only; rows the filter misses keep their marks.
  lList.Mark({"b/z.log", "a/one.txt"}, {"a/two.txt"});
  EXPECT_EQ(Commands::ApplyCheckFilter(*lList.List, nullptr, lLogs, ms_Selected, false), 1);
  EXPECT_EQ(lList.Checked(), Rel({"a/sub/x.log", "a/two.txt"}));
  EXPECT_EQ(Commands::CheckFilterSummary(false, 1), S("1 elements have been unchecked"));
}

TEST(SearchResultCommands, ExcludingForGoodChangesWhatTheNextRunLeavesOut)
{
  // The basic search: one OR condition per file into the global exclude filter, which the
  // basic search then uses; only the first time is it newly on.
  {
    TCommandList lList;
    TSearchFormCore lCore;
    lList.Mark({"a/one.txt", "b/z.log"}, {});
    const Ref<IExpression> lFiles = Commands::ItemsCondition(*lList.List, ms_Selected);
    ASSERT_TRUE(lFiles);
    EXPECT_EQ(Supports<IMultiExpression>(lFiles)->Count(), 2);
    EXPECT_TRUE(lCore.ExcludePermanently(PresenterIDBasicSearch, lFiles));
    EXPECT_TRUE(TFileSearchOptions::Instance()->UseExcludeFilterIDs.contains(PresenterIDBasicSearch));
    EXPECT_FALSE(lCore.ExcludePermanently(PresenterIDBasicSearch,
                                          Commands::OneItemCondition(Commands::FocusedItem(*lList.List))));
    const Ref<IExpression> lFilter = TFileSearchOptions::Instance()->GetGlobalExcludeExpressions();
    ASSERT_TRUE(lFilter);
    for (PVirtualNode lNode = lList.List->GetView()->GetFirst(); lNode; lNode = lList.List->GetView()->GetNext(lNode))
      EXPECT_EQ(lFilter->Matches(lNode->Data.get())->Value() == TMatchResultValue::Match, lNode->Selected);
    lCore.Dispose();
  }
  // An advanced search: its own filter ANDs the negation; the global filter stays.
  {
    TSearchTree lTree(cCommandTree);
    TSearchSettingsScope lSettings;
    RegisterSearchServices();
    lSettings->ScanPaths = {lTree.Path()};
    const Ref<TKRVFileMatchOptions> lDefinition = AdvancedSearch(
        Make<TSizeExpression>(Own(vt_Size), TOperator::Smaller, int64_t(100), false), ffFilesOnly, false);
    lSettings->AddCustomSearch(cSmallFiles, lDefinition);
    TSearchFormCore lCore;
    lCore.CreatePresenterManager();
    const Ref<TFileSearchPresenter> lAdvanced = Make<TFileSearchPresenter>(
        TSearchPresenterCreationParams::Create(S("Small"), cSmallFiles, lCore.PresenterManager()));
    lCore.PresenterManager()->RegisterPresenter(cSmallFiles, lAdvanced, true);
    lAdvanced->SetFileMatchOptions(lDefinition);
    const Ref<ISearch> lFirst = TSearchContainer::Instance()->StartSearch({cSmallFiles}, nullptr);
    ASSERT_TRUE(WaitForSearchState(lFirst, ssFinished));
    ASSERT_TRUE(WaitOnMainThreadUntil([&] { return lAdvanced->GetView()->RootNodeCount() == 6; }));
    PVirtualNode lFocus = nullptr;
    for (PVirtualNode lNode = lAdvanced->GetView()->GetFirst(); lNode; lNode = lAdvanced->GetView()->GetNext(lNode))
      if (Supports<IHierarchicalObject>(lNode->Data)->GetFullPath() == lTree.Path(S("a/sub/x.log")))
        lFocus = lNode;
    ASSERT_TRUE(lFocus);
    lAdvanced->GetView()->SetFocusedNode(lFocus);
    const Ref<IExpression> lBranch = Commands::BranchCondition(Commands::FocusedItem(*lAdvanced));
    EXPECT_EQ(Commands::ExcludeFromSearchResults(*lAdvanced, lBranch, ms_All), 2);
    EXPECT_FALSE(lCore.ExcludePermanently(cSmallFiles, lBranch));
    EXPECT_FALSE(lSettings->GetGlobalExcludeExpressions());
    // The next run with the search's filter leaves the folder out.
    lSettings->AddCustomSearch(cSmallFiles, lAdvanced->GetFileMatchOptions());
    const Ref<ISearch> lSecond = TSearchContainer::Instance()->StartSearch({cSmallFiles}, nullptr);
    ASSERT_TRUE(WaitForSearchState(lSecond, ssFinished));
    EXPECT_EQ(RelativePaths(ResultsOf(cSmallFiles), lTree), Rel({"a/one.txt", "a/subway.txt", "a/two.txt", "b/z.log"}));
    lCore.Dispose();
  }
}

// ---- the file commands on the results ------------------------------------------------------

namespace {

using C = TSearchFileCommand;

// The targets' operations and the file-operation engine (once per process), which the
// commands on the selection run through.
void RegisterFileCommandServices()
{
  static const bool lRegistered = [] {
    RegisterRootOperations();
    RegisterFileOperationEngine();
    RegisterSearchServices();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
}

// What the end of a command on the selection reported.
struct TCommandEnd
{
  std::mutex Lock;
  std::condition_variable Ended;
  bool Done = false;
  TFileOperationOptions Options;
  THierarchicalObjects Handled;
  THierarchicalObjects Failed;

  TOnOperationFinishedEvent Handler()
  {
    return [this](const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled,
                  const THierarchicalObjects& pFailed, bool) {
      std::lock_guard lGuard(Lock);
      Options = pOptions;
      Handled = pHandled;
      Failed = pFailed;
      Done = true;
      Ended.notify_all();
    };
  }
  bool Wait()
  {
    std::unique_lock lGuard(Lock);
    return Ended.wait_for(lGuard, std::chrono::seconds(60), [this] { return Done; });
  }
};

} // namespace

// Which command is offered and enabled for a list without rows, with rows, a selection,
// checked rows, in read-only mode, in the dark style and without the bulk renamer.
TEST(SearchFileCommands, EachCommandIsOfferedAndEnabledAsTheListAndTheSettingsAllow)
{
  TSearchFileCommandState lNoList;
  TSearchFileCommandState lEmpty;
  lEmpty.HasList = true;
  TSearchFileCommandState lRows = lEmpty;
  lRows.Rows = 5;
  TSearchFileCommandState lSelected = lRows;
  lSelected.Selected = 2;
  TSearchFileCommandState lChecked = lRows;
  lChecked.Checked = 3;
  TSearchFileCommandState lBoth = lSelected;
  lBoth.Checked = 3;
  TSearchFileCommandState lReadOnly = lBoth;
  lReadOnly.ReadOnly = true;
  TSearchFileCommandState lDarkRows = lRows;
  lDarkRows.Dark = true;
  TSearchFileCommandState lNoRenamer = lBoth;
  lNoRenamer.HasBulkRenamer = false;
  struct TCase
  {
    const char* Name;
    const TSearchFileCommandState& State;
    // One letter per command of TSearchFileCommands::All(): E enabled, D shown disabled,
    // H hidden.
    const char* Expected;
  };
  // Open, containing folder, properties, cut, copy, delete selected; move, delete,
  // archive, executable, rename (checked); vanished, select all, invert.
  // Then the owner of the selected and of the checked rows, compress and decompress, which
  // the Simple level hides.
  TSearchFileCommandState lSimple = lBoth;
  lSimple.SimpleLevel = true;
  TSearchFileCommandState lCompressible = lSelected;
  lCompressible.CanCompress = true;
  const TCase cCases[] = {{"no list", lNoList, "DHDDDDDDDDDDDDDDDD"},
                          {"empty list", lEmpty, "DHDDDDDDDDDDDDDDDD"},
                          {"rows", lRows, "DHDDDDDDDDDEEEDDDD"},
                          {"selection", lSelected, "EEEEEEDDDDDEEEEDDD"},
                          {"checked", lChecked, "DHDDDDEEEEEEEEDEDD"},
                          {"both", lBoth, "EEEEEEEEEEEEEEEEDD"},
                          {"read-only", lReadOnly, "EEEHHHHHHHHEEEDDDD"},
                          {"dark, no selection", lDarkRows, "DDDDDDDDDDDEEEDDDD"},
                          {"no renamer", lNoRenamer, "EEEEEEEEEEDEEEEEDD"},
                          {"simple level", lSimple, "EEEEEEEEEEEEEEHHHH"},
                          {"compressible selection", lCompressible, "EEEEEEDDDDDEEEEDED"}};
  const QList<TSearchFileCommand> lCommands = TSearchFileCommands::All();
  ASSERT_EQ(lCommands.size(), 18);
  for (const TCase& lCase : cCases) {
    std::string lGot;
    for (const TSearchFileCommand lCommand : lCommands) {
      const TSearchFileCommandAvailability lState = TSearchFileCommands::Availability(lCommand, lCase.State);
      lGot += !lState.Visible ? 'H' : lState.Enabled ? 'E' : 'D';
    }
    EXPECT_EQ(lGot, lCase.Expected) << lCase.Name;
  }
  // Every command has an action name of its own.
  QSet<QString> lNames;
  for (const TSearchFileCommand lCommand : lCommands)
    lNames.insert(QString::fromLatin1(TSearchFileCommands::ActionName(lCommand)));
  EXPECT_EQ(lNames.size(), lCommands.size());
}

// The options the dialog of a command on the checked rows opens with: the last used ones
// with the command's operation, unless the stored one is covered by it ("Move / Copy" after
// a copy stays a copy, "Delete" after a delete for good stays one); the extended protocols
// follow the user-interface level.
TEST(SearchFileCommands, TheCheckedCommandsOpenTheDialogWithTheirOperationUnlessTheStoredOneCoversIt)
{
  struct TCase
  {
    TFileOperationType Stored;
    TSearchFileCommand Command;
    bool Simple;
    TFileOperationType Expected;
  };
  const TCase cCases[] = {
      {MoveOperation, C::MoveChecked, false, MoveOperation},
      {CopyOperation, C::MoveChecked, false, CopyOperation},
      {ZipOperation, C::MoveChecked, true, MoveOperation},
      {DeleteNoUndoOperation, C::MoveChecked, false, MoveOperation},
      {CopyOperation, C::DeleteChecked, false, DeleteOperation},
      {DeleteNoUndoOperation, C::DeleteChecked, true, DeleteNoUndoOperation},
      {DeleteOperation, C::DeleteChecked, false, DeleteOperation},
      {MoveOperation, C::ArchiveChecked, false, ZipOperation},
      {DeleteOperation, C::PassToExecutable, false, ExecOperation},
      {CopyOperation, C::RemoveNonExisting, false, CopyOperation},
  };
  for (const TCase& lCase : cCases) {
    TFileOperationOptions lLastUsed =
        TFileOperationOptions::Create(S("/somewhere"), lCase.Stored, {}, RenameExisting, 2);
    lLastUsed.CreateUndoScript = true;
    lLastUsed.UndoScriptName = S("undo.sh");
    const TFileOperationOptions lOptions =
        TSearchFileCommands::CheckedOperationOptions(lLastUsed, lCase.Command, lCase.Simple);
    EXPECT_EQ(lOptions.OperationType, lCase.Expected) << int(lCase.Stored) << " " << int(lCase.Command);
    EXPECT_EQ(lOptions.ExtendedProtocols, !lCase.Simple);
    // The rest is what was used last.
    EXPECT_EQ(lOptions.Destination, S("/somewhere"));
    EXPECT_EQ(lOptions.CollisionBehavior, RenameExisting);
    EXPECT_EQ(lOptions.PreserveDirLevel, 2);
    EXPECT_TRUE(lOptions.CreateUndoScript);
    EXPECT_EQ(lOptions.UndoScriptName, S("undo.sh"));
  }
  const TPresenterID lOther{QStringLiteral("{11111111-2222-3333-4444-555555555555}")};
  EXPECT_EQ(TSearchFileCommands::CheckedSearchIDs(PresenterIDBasicSearch, {lOther, PresenterIDBasicSearch}, true),
            TPresenterIDs{PresenterIDBasicSearch});
  EXPECT_EQ(TSearchFileCommands::CheckedSearchIDs(PresenterIDBasicSearch, {lOther, PresenterIDBasicSearch}, false),
            (TPresenterIDs{lOther, PresenterIDBasicSearch}));
  EXPECT_EQ(TSearchFileCommands::CheckedSearchIDs(TPresenterID(), {lOther}, true), TPresenterIDs{});
}

// Rows whose files were deleted behind the list's back leave it (and the search's result
// list); the others stay, whatever their marks.
TEST(SearchFileCommands, RowsWhoseFilesAreGoneLeaveTheListAndTheOthersStay)
{
  RegisterFileCommandServices();
  TCommandList lList;
  lList.Mark({"a/two.txt"}, {"a/sub/y.txt"});
  ASSERT_TRUE(QFile::remove(lList.Tree.Path(S("a/one.txt"))));
  ASSERT_TRUE(QFile::remove(lList.Tree.Path(S("a/sub/y.txt"))));
  EXPECT_EQ(TSearchFileCommands::RemoveNonExisting(*lList.List), 2);
  EXPECT_EQ(lList.Rows(), QStringList({S("a/sub/x.log"), S("a/subway.txt"), S("a/two.txt"), S("b/z.log")}));
  EXPECT_EQ(lList.List->GetResultList()->GetCount(), 4);
  // Nothing more is gone: nothing more leaves.
  EXPECT_EQ(TSearchFileCommands::RemoveNonExisting(*lList.List), 0);
  EXPECT_EQ(lList.Rows().size(), 4);
}

// A command on the selection runs on the selected rows through the engine, whose end names
// what it handled; without a selection, and in read-only mode for what changes the disk,
// nothing runs.
TEST(SearchFileCommands, ADeleteOfTheSelectionRunsThroughTheEngineOnTheSelectedRowsOnly)
{
  RegisterFileCommandServices();
  TCommandList lList;
  TCommandEnd lEnd;
  lList.List->SetOnCommandFinished(lEnd.Handler());
  EXPECT_FALSE(lList.List->InvokeCommandOnSelected(saDeleteNoUndo));
  lList.Mark({"a/one.txt", "b/z.log"}, {"a/two.txt"});
  TGlobalOptions lSettings;
  TGlobalOptions* lPrevious = MainSettings();
  SetMainSettings(&lSettings);
  lSettings.SetReadOnlyMode(true);
  EXPECT_FALSE(lList.List->InvokeCommandOnSelected(saDeleteNoUndo));
  EXPECT_TRUE(QFileInfo::exists(lList.Tree.Path(S("a/one.txt"))));
  lSettings.SetReadOnlyMode(false);
  ASSERT_TRUE(lList.List->InvokeCommandOnSelected(saDeleteNoUndo));
  ASSERT_TRUE(lEnd.Wait());
  SetMainSettings(lPrevious);
  EXPECT_EQ(lEnd.Options.OperationType, DeleteNoUndoOperation);
  QStringList lHandled;
  for (const Ref<IHierarchicalObject>& lItem : lEnd.Handled)
    lHandled.append(lItem->GetFullPath().mid(lList.Tree.Path().size() + 1));
  lHandled.sort();
  EXPECT_EQ(lHandled, Rel({"a/one.txt", "b/z.log"}));
  EXPECT_TRUE(lEnd.Failed.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(lList.Tree.Path(S("a/one.txt"))));
  EXPECT_FALSE(QFileInfo::exists(lList.Tree.Path(S("b/z.log"))));
  EXPECT_TRUE(QFileInfo::exists(lList.Tree.Path(S("a/two.txt"))));
}

// The commands on the focused row's folder and file type: their captions, and what they
// check. The folder's condition ends with the delimiter: a/sub does not take a/subway.txt.
TEST(SearchResultCommands, TheFocusedRowsFolderAndTypeNameTheirRowsAndCheckOnlyThose)
{
  TCommandList lList;
  EXPECT_EQ(Commands::ThisFolderCaption(nullptr), S("--- No file or folder selected ---"));
  EXPECT_EQ(Commands::ThisTypeCaption(nullptr), S("All folders"));
  EXPECT_EQ(Commands::BranchCaption(nullptr), S("Files and folders &in \"\""));
  lList.List->GetView()->SetFocusedNode(lList.Node("a/sub/y.txt"));
  const Ref<IHierarchicalObject> lFocused = Commands::FocusedFolderItem(*lList.List);
  ASSERT_TRUE(lFocused);
  EXPECT_EQ(lFocused->GetFullPath(), lList.Tree.Path(S("a/sub/y.txt")));
  EXPECT_EQ(Commands::ThisFolderCaption(lFocused), lList.Tree.Path(S("a/sub/")));
  EXPECT_EQ(Commands::BranchCaption(lFocused), S("Files and folders &in \"%1\"").arg(lList.Tree.Path(S("a/sub/"))));
  const QString lExtension = lFocused->GetFormattedString(Own(vt_Extension));
  ASSERT_FALSE(lExtension.isEmpty());
  EXPECT_EQ(Commands::ThisTypeCaption(lFocused), S("Files of &type \"%1\"").arg(lExtension));
  EXPECT_EQ(Commands::CheckMatching(*lList.List, Commands::BranchCondition(lFocused), ms_All, true), 2);
  EXPECT_EQ(lList.Checked(), Rel({"a/sub/x.log", "a/sub/y.txt"}));
  // The type of a text file: every text file, whatever its folder.
  EXPECT_EQ(Commands::CheckMatching(*lList.List, Commands::ThisTypeCondition(lFocused), ms_All, true), 3);
  EXPECT_EQ(lList.Checked(), Rel({"a/one.txt", "a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "a/two.txt"}));
  // Without a row (or on a folder) the type is "all folders": this list has none.
  EXPECT_EQ(Commands::CheckMatching(*lList.List, Commands::ThisTypeCondition(nullptr), ms_All, false), 0);
  EXPECT_EQ(lList.Checked().size(), 5);
}

// ---- locks of rows, removal by a written filter, the trash --------------------------------

namespace {

QStringList LockedRows(const TCommandList& pList)
{
  QStringList lRows;
  const QString lPrefix = pList.Tree.Path() + u'/';
  const TListTree& lTree = *pList.List->GetView();
  for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode))
    if (TSearchRowLocks::IsLocked(lNode))
      lRows.append(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath().mid(lPrefix.size()));
  lRows.sort();
  return lRows;
}

QStringList AllRows()
{
  return Rel({"a/one.txt", "a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "a/two.txt", "b/z.log"});
}

QStringList Without(QStringList pRows, const QStringList& pGone)
{
  for (const QString& lRow : pGone)
    pRows.removeAll(lRow);
  return pRows;
}

} // namespace

TEST(SearchRowLocks, EachLockCommandLocksItsRowsAndNoCheckCommandReachesThem)
{
  struct TCase
  {
    const char* Name;
    std::vector<const char*> Selected;
    std::vector<const char*> Checked;
    std::function<int(TCommandList&)> Run;
    int Changed;
    QStringList Locked;
  };
  const auto lLogs = [] {
    return Make<TStringExpression>(TStringExpressionParameters::Create(
        S(".log"), TStringOperator::EndsWith, TViewTypeHelper::ToMetaData(vt_Name), false, false, false));
  };
  const QList<TCase> lCases{
      {"selected rows, checked or not",
       {"a/one.txt", "b/z.log"},
       {"a/one.txt", "a/two.txt"},
       [](TCommandList& l) { return TSearchRowLocks::LockSelected(*l.List, nullptr, true); },
       2,
       Rel({"a/one.txt", "b/z.log"})},
      // "a/subway.txt" starts with the folder's name but is not inside it.
      {"inside a folder",
       {},
       {"a/sub/y.txt"},
       [](TCommandList& l) {
         return TSearchRowLocks::LockAllMatching(
             *l.List, TSearchRowLocks::InsideFolderCondition(l.Tree.Path(S("a/sub"))), ms_All, true);
       },
       2,
       Rel({"a/sub/x.log", "a/sub/y.txt"})},
      {"a filter among the selected rows",
       {"a/one.txt", "a/sub/x.log"},
       {},
       [lLogs](TCommandList& l) { return TSearchRowLocks::LockAllMatching(*l.List, lLogs(), ms_Selected, true); },
       1,
       Rel({"a/sub/x.log"})},
      {"a filter that matches nothing",
       {},
       {"a/two.txt"},
       [](TCommandList& l) {
         return TSearchRowLocks::LockAllMatching(
             *l.List,
             Make<TStringExpression>(TStringExpressionParameters::Create(
                 S(".pdf"), TStringOperator::EndsWith, TViewTypeHelper::ToMetaData(vt_Name), false, false, false)),
             ms_All, true);
       },
       0,
       {}},
      {"locked twice counts once",
       {"a/one.txt"},
       {},
       [](TCommandList& l) {
         TSearchRowLocks::LockSelected(*l.List, nullptr, true);
         return TSearchRowLocks::LockSelected(*l.List, nullptr, true);
       },
       0,
       Rel({"a/one.txt"})},
      // Unlocking lifts the locks of the rows it takes and leaves the others' marks.
      {"unlock the selected rows",
       {"a/one.txt", "a/two.txt"},
       {"b/z.log"},
       [lLogs](TCommandList& l) {
         TSearchRowLocks::LockAllMatching(*l.List, Commands::MatchAllForRemoval(), ms_Selected, true);
         TSearchRowLocks::LockAllMatching(*l.List, lLogs(), ms_UnChecked, true); // a/sub/x.log
         l.List->GetView()->SetSelected(l.Node("a/two.txt"), false);
         return TSearchRowLocks::LockSelected(*l.List, nullptr, false);
       },
       1,
       Rel({"a/sub/x.log", "a/two.txt"})},
      {"unlock all",
       {"a/one.txt", "a/two.txt"},
       {"a/sub/y.txt"},
       [](TCommandList& l) {
         TSearchRowLocks::LockSelected(*l.List, nullptr, true);
         return TSearchRowLocks::UnlockAll(*l.List, nullptr);
       },
       2,
       {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TCommandList lList;
    ASSERT_TRUE(lList.Tree.IsValid());
    lList.Mark(lCase.Selected, lCase.Checked);
    QStringList lCheckedBefore;
    for (const char* lName : lCase.Checked)
      lCheckedBefore.append(QString::fromUtf8(lName));
    lCheckedBefore.sort();
    EXPECT_EQ(lCase.Run(lList), lCase.Changed);
    EXPECT_EQ(LockedRows(lList), lCase.Locked);
    // A locked row has lost its check mark; the others keep theirs.
    EXPECT_EQ(lList.Checked(), Without(lCheckedBefore, lCase.Locked));
    // The checked rows the file commands take leave the locked ones out.
    QStringList lTaken;
    for (const Ref<IHierarchicalObject>& lItem : lList.List->GetAsArray(ms_Checked))
      lTaken.append(lItem->GetFullPath().mid(lList.Tree.Path().size() + 1));
    lTaken.sort();
    EXPECT_EQ(lTaken, lList.Checked());
    // No check command reaches a locked row: all, a folder, the inversion.
    Commands::CheckMatching(*lList.List, Commands::CreateMatchAllExpression(), ms_All, true);
    EXPECT_EQ(lList.Checked(), Without(AllRows(), lCase.Locked));
    Commands::CheckMatching(*lList.List, Commands::CreateMatchAllExpression(), ms_All, false);
    Commands::CheckMatching(*lList.List, TSearchRowLocks::InsideFolderCondition(lList.Tree.Path(S("a"))), ms_All, true);
    EXPECT_EQ(lList.Checked(),
              Without(Rel({"a/one.txt", "a/sub/x.log", "a/sub/y.txt", "a/subway.txt", "a/two.txt"}), lCase.Locked));
    Commands::InvertCheckstates(*lList.List);
    EXPECT_EQ(lList.Checked(), Without(Rel({"b/z.log"}), lCase.Locked));
    EXPECT_EQ(LockedRows(lList), lCase.Locked);
    // Removing the checked rows keeps the locked ones; unlocked they can be checked again.
    Commands::ExcludeFromSearchResults(*lList.List, Commands::MatchAllForRemoval(), ms_Checked);
    for (const QString& lRow : lCase.Locked)
      EXPECT_TRUE(lList.Rows().contains(lRow)) << lRow.toStdString();
    EXPECT_EQ(TSearchRowLocks::UnlockAll(*lList.List, nullptr), lCase.Locked.size());
    Commands::CheckMatching(*lList.List, Commands::CreateMatchAllExpression(), ms_All, true);
    EXPECT_EQ(lList.Checked(), lList.Rows());
  }
}

TEST(SearchRowLocks, TheLockCommandsRememberTheirFilterAndTheFolderListsDoNot)
{
  TCommandList lList;
  TGlobalSearchOptions lSettings;
  EXPECT_EQ(TSearchRowLocks::LockFilterTitle(), S("Lock the following files:"));
  EXPECT_EQ(TSearchRowLocks::LockFilterSummary(0), S("0 elements have been locked"));
  // No filter: nothing locked, nothing remembered.
  const Ref<IExpression> lKept = lSettings.LockAllMatchingExpression();
  EXPECT_EQ(TSearchRowLocks::LockMatching(*lList.List, &lSettings, nullptr, ms_All, true), 0);
  EXPECT_EQ(lSettings.LockAllMatchingExpression(), lKept);
  const Ref<IExpression> lLogs = Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(S("name:*.log"));
  EXPECT_EQ(TSearchRowLocks::LockMatching(*lList.List, &lSettings, lLogs, ms_All, true), 2);
  EXPECT_EQ(lSettings.LockAllMatchingExpression(), lLogs);
  // A folder list's entry locks without remembering its condition.
  EXPECT_EQ(TSearchRowLocks::LockAllMatching(
                *lList.List, TSearchRowLocks::InsideFolderCondition(lList.Tree.Path(S("b"))), ms_All, true),
            0);
  EXPECT_EQ(TSearchRowLocks::LockAllMatching(
                *lList.List, TSearchRowLocks::InsideFolderCondition(lList.Tree.Path(S("a"))), ms_All, true),
            4);
  EXPECT_EQ(lSettings.LockAllMatchingExpression(), lLogs);
  // Unlocking all replaces the remembered filter by the catch-all condition.
  EXPECT_EQ(TSearchRowLocks::UnlockAll(*lList.List, &lSettings), 6);
  const Ref<IExpression> lCatchAll = lSettings.LockAllMatchingExpression();
  ASSERT_TRUE(lCatchAll);
  EXPECT_NE(lCatchAll, lLogs);
  for (PVirtualNode lNode = lList.List->GetView()->GetFirst(); lNode; lNode = lList.List->GetView()->GetNext(lNode))
    EXPECT_EQ(lCatchAll->Matches(lNode->Data.get())->Value(), TMatchResultValue::Match);
  // The folder lists: the checked search paths in order, each once.
  EXPECT_EQ(TSearchRowLocks::FolderListEntries({S("/b"), S("/a"), S("/b"), QString()}),
            QStringList({S("/b"), S("/a")}));
}

TEST(SearchRowLocks, AWrittenFilterRemovesWhatItMatchesAndATextThatDoesNotParseNothing)
{
  struct TCase
  {
    const char* Name;
    QString Text;
    std::vector<const char*> Selected;
    TMarkState MarkState;
    int Removed;
    QStringList Left;
    QString Error; // the start of the message
  };
  const QList<TCase> lCases{
      {"matching rows", S("name:*.log"), {}, ms_All, 2, Without(AllRows(), Rel({"a/sub/x.log", "b/z.log"})), {}},
      {"among the selected",
       S("name:*.log"),
       {"b/z.log", "a/one.txt"},
       ms_Selected,
       1,
       Without(AllRows(), Rel({"b/z.log"})),
       {}},
      {"no size", S("size:!=abc"), {}, ms_All, -1, AllRows(), S("Position 8: \"abc\" is no size")},
      {"open bracket",
       S("ext:txt (name:a OR name:b"),
       {},
       ms_All,
       -1,
       AllRows(),
       S("Position 9: the bracket that opens here is not closed")},
      {"empty", S("  "), {}, ms_All, 0, AllRows(), {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TCommandList lList;
    TGlobalSearchOptions lSettings;
    const Ref<IExpression> lKept = lSettings.LockAllMatchingExpression();
    lList.Mark(lCase.Selected, {});
    QString lError;
    EXPECT_EQ(TSearchRowLocks::RemoveByWrittenFilter(*lList.List, &lSettings, lCase.Text, lCase.MarkState, lError),
              lCase.Removed);
    EXPECT_EQ(lList.Rows(), lCase.Left);
    EXPECT_EQ(RelativePaths(ResultsOf(PresenterIDBasicSearch), lList.Tree), lCase.Left);
    if (lCase.Error.isEmpty())
      EXPECT_TRUE(lError.isEmpty()) << lError.toStdString();
    else
      EXPECT_TRUE(lError.contains(lCase.Error)) << lError.toStdString();
    // What removed something is remembered for the lock and removal dialogs.
    EXPECT_EQ(lSettings.LockAllMatchingExpression() != lKept, lCase.Removed > 0);
  }
  EXPECT_EQ(TSearchRowLocks::RemoveFilterTitle(), S("Remove the following files:"));
  EXPECT_EQ(TSearchRowLocks::RemoveFilterSummary(3), S("3 elements have been removed"));
}

TEST(SearchRowLocks, EmptyingTheTrashRemovesItsItemsAndNeverWhatALinkInItLeadsTo)
{
  struct TCase
  {
    const char* Name;
    bool FilesIsLink; // the trash's "files" folder is a link planted to a folder outside
  };
  for (const TCase lCase : {TCase{"links among the items", false}, TCase{"files is a link", true}}) {
    SCOPED_TRACE(lCase.Name);
    QTemporaryDir lTemp;
    ASSERT_TRUE(lTemp.isValid());
    const QString lData = lTemp.filePath(S("data"));
    const QString lTrash = lData + S("/Trash");
    const QString lOutside = lTemp.filePath(S("outside"));
    ASSERT_TRUE(QDir().mkpath(lOutside + S("/kept")));
    ASSERT_TRUE(QDir().mkpath(lTrash + S("/info")));
    const auto lWrite = [](const QString& pPath, const QByteArray& pText) {
      QFile lFile(pPath);
      return lFile.open(QIODevice::WriteOnly) && lFile.write(pText) == pText.size();
    };
    ASSERT_TRUE(lWrite(lOutside + S("/kept/precious.txt"), "keep"));
    if (lCase.FilesIsLink)
      ASSERT_TRUE(QFile::link(lOutside, lTrash + S("/files")));
    else {
      ASSERT_TRUE(QDir().mkpath(lTrash + S("/files/folder")));
      ASSERT_TRUE(lWrite(lTrash + S("/files/old.txt"), "old"));
      ASSERT_TRUE(lWrite(lTrash + S("/files/folder/inner.txt"), "inner"));
      ASSERT_TRUE(QFile::link(lOutside + S("/kept"), lTrash + S("/files/link")));
    }
    ASSERT_TRUE(lWrite(lTrash + S("/info/old.txt.trashinfo"), "[Trash Info]\nPath=/tmp/old.txt\n"));
    const TScopedEnvironmentVariable lHome("XDG_DATA_HOME", QFile::encodeName(lData));
    std::optional<TEmptyTrashResult> lResult;
    TSearchRowLocks::EmptyTrashAsync([] { return QList<TMountEntry>(); },
                                     [&lResult](const TEmptyTrashResult& pResult) { lResult = pResult; });
    ASSERT_TRUE(WaitOnMainThreadUntil([&lResult] { return lResult.has_value(); }));
    EXPECT_TRUE(QFileInfo::exists(lOutside + S("/kept/precious.txt")));
    EXPECT_TRUE(QDir(lTrash + S("/info")).isEmpty());
    if (lCase.FilesIsLink) {
      // The planted link is left alone, and so is where it leads.
      EXPECT_TRUE(QFileInfo(lTrash + S("/files")).isSymLink());
      EXPECT_TRUE(QFileInfo::exists(lOutside + S("/kept")));
    } else {
      EXPECT_EQ(lResult->Error, 0) << lResult->FailedPath.toStdString();
      EXPECT_TRUE(QDir(lTrash + S("/files")).isEmpty());
      EXPECT_GE(lResult->RemovedItems, 4);
      EXPECT_TRUE(TSearchRowLocks::EmptyTrashErrorText(*lResult).isEmpty());
    }
  }
  TEmptyTrashResult lFailed;
  lFailed.Error = EACCES;
  lFailed.FailedPath = S("/somewhere/Trash/files/x");
  EXPECT_TRUE(TSearchRowLocks::EmptyTrashErrorText(lFailed).startsWith(
      S("The trash could not be emptied.\n/somewhere/Trash/files/x: ")));
}

// The status bar's presenter: its timer runs from a search's start to its end; the count
// is that of the search shown, the status text empty while nothing runs.
TEST(SearchStatusPresenter, ItsTimerRunsWhileASearchRunsAndItCountsTheSearchShown)
{
  TCommandList lList;
  QStringList lShown;
  TPresenterID lSearch = PresenterIDBasicSearch;
  TFileSearchStatusPresenter lStatus(
      lList.Manager, TSearchContainer::Instance(), lList.View.get(), [&lSearch] { return lSearch; },
      [&lShown](const QString& pStatus, const QString& pCount) {
        lShown = {pStatus, pCount};
      });
  EXPECT_FALSE(lStatus.UpdateTimerActive());
  EXPECT_EQ(lStatus.UpdateTimer()->interval(), 1000);
  lStatus.SearchStarted();
  EXPECT_TRUE(lStatus.UpdateTimerActive());
  // The basic search has finished: no status text, its six rows counted.
  EXPECT_EQ(lShown, QStringList({QString(), S("6 objects")}));
  lStatus.SearchEnded();
  EXPECT_FALSE(lStatus.UpdateTimerActive());
  // Each refresh counts anew: the rows taken out are gone from the count.
  Commands::ExcludeFromSearchResults(
      *lList.List, Commands::FileTypeCondition(Supports<IHierarchicalObject>(lList.Node("b/z.log")->Data)), ms_All);
  lStatus.UpdateElement();
  EXPECT_EQ(lStatus.CountText(), S("4 objects"));
  // A search without a list, or the status bar's own id, counts nothing.
  lSearch = PresenterIDStatusBar;
  lStatus.UpdateElement();
  EXPECT_EQ(lShown, QStringList({QString(), QString()}));
}

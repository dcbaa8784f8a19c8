// The search window's commands on the rows of a result list, without its control: removing
// rows by mark state, file type and folder, excluding them from later runs (the global
// exclude filter of the basic search, the own filter of an advanced search), check marks by
// a condition and their inversion, and the group commands of the duplicates list; each over
// a small tree that the test writes and searches.
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Search.Parser.h"
#include "search/engine/Search.Results.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace SearchRunTest;
using Commands = TSearchResultCommands;

namespace {

const TPresenterID cSmallFiles{QStringLiteral("{5E2B7A10-3C4D-4E5F-8061-72A3B4C5D6E7}")};

class TCommandListsShown : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return true; }
  void ActivateViewState(const TPresenterID&) override {}
};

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
struct TCommandList
{
  TSearchTree Tree{cCommandTree};
  TSearchSettingsScope Settings;
  Ref<TCommandListsShown> View = Make<TCommandListsShown>();
  Ref<TFileSearchPresenterManager> Manager = Make<TFileSearchPresenterManager>(View.get());
  Ref<TFileSearchPresenter> List;

  TCommandList()
  {
    RegisterSearchServices();
    Settings->ScanPaths = {Tree.Path()};
    Settings->BasicSearchOptions()->ExpressionTree =
        Make<TSizeExpression>(Own(vt_Size), TOperator::Smaller, int64_t(100), false);
    Settings->BasicSearchOptions()->FilesAndFolders = ffFilesOnly;
    List = Make<TFileSearchPresenter>(
        TSearchPresenterCreationParams::Create(S("Basic Search"), PresenterIDBasicSearch, Manager));
    Manager->RegisterPresenter(PresenterIDBasicSearch, List, true);
    const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({PresenterIDBasicSearch}, nullptr);
    EXPECT_TRUE(WaitForSearchState(lSearch, ssFinished));
    EXPECT_TRUE(WaitOnMainThreadUntil([this] { return List->GetView()->RootNodeCount() == 6; }));
  }
  ~TCommandList() { Manager->Dispose(); }

  PVirtualNode Node(const char* pRelative) const
  {
    const QString lPath = Tree.Path(QString::fromUtf8(pRelative));
    for (PVirtualNode lNode = List->GetView()->GetFirst(); lNode; lNode = List->GetView()->GetNext(lNode))
      if (Supports<IHierarchicalObject>(lNode->Data)->GetFullPath() == lPath)
        return lNode;
    ADD_FAILURE() << pRelative << " is not listed";
    return nullptr;
  }
  void Mark(std::initializer_list<const char*> pSelected, std::initializer_list<const char*> pChecked) const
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
    std::initializer_list<const char*> Selected;
    std::initializer_list<const char*> Checked;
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

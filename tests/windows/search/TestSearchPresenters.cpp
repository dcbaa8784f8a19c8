// The search window's presenters without their controls: the manager binds the result
// list a search makes to the list presenter of its id and unbinds it when the list goes,
// and totals the results of the lists asked for; a search list holds its own definition
// and offers the columns of a result list and the search's own.
#include "expressions/Qiv.Expressions.Numeric.h"
#include "presenters/viewmodels/Qiv.ViewModels.ResultList.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

// The same id is used for the search list and for the search in the settings; the manager finds
// the list for a result by this match.
const TPresenterID cAdvanced{QStringLiteral("{7C1B2A3D-4E5F-4061-8273-94A5B6C7D8E9}")};

// The window side of the manager: every view is on screen.
class TAllViewsShown : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return true; }
  void ActivateViewState(const TPresenterID&) override {}
};

// A manager with a basic and an advanced search list. The initializers run in the order of
// declaration, so View must stay before Manager, which gets its raw pointer, and Manager before
// the two lists, whose Add call uses it.
struct TSearchLists
{
  Ref<TAllViewsShown> View = Make<TAllViewsShown>();
  Ref<TFileSearchPresenterManager> Manager = Make<TFileSearchPresenterManager>(View.get());
  Ref<TFileSearchPresenter> Basic = Add(S("Basic Search"), PresenterIDBasicSearch);
  Ref<TFileSearchPresenter> Advanced = Add(S("Large"), cAdvanced);

  Ref<TFileSearchPresenter> Add(const QString& pTitle, const TPresenterID& pID)
  {
    const Ref<TFileSearchPresenter> lList =
        Make<TFileSearchPresenter>(TSearchPresenterCreationParams::Create(pTitle, pID, Manager));
    Manager->RegisterPresenter(pID, lList, true);
    return lList;
  }
  // The body runs before the members are destroyed, so the manager is disposed while the view it
  // was given still exists.
  ~TSearchLists() { Manager->Dispose(); }
};

} // namespace

TEST(SearchPresenters, TheManagerBindsEachResultListToItsSearchListAndTotalsThem)
{
  RegisterSearchServices();
  // Entries ending in a slash are folders, the others are files with their size after the equals
  // sign.
  const TSearchTree lTree({S("a/"), S("a/one.txt=10"), S("a/two.txt=20"), S("a/big.dat=300"), S("b.dat=400")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  // Below 100 finds the files of 10 and 20, from 300 up those of 300 and 400. No file is in both
  // results, so the totals simply add up.
  lSettings->BasicSearchOptions()->ExpressionTree =
      Make<TSizeExpression>(Own(vt_Size), TOperator::Smaller, int64_t(100), false);
  lSettings->AddCustomSearch(
      cAdvanced, AdvancedSearch(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(300), false),
                                ffFilesOnly, false));
  TSearchLists lLists;
  // The lists exist before the search starts and are empty until it makes its result lists.
  EXPECT_FALSE(lLists.Basic->GetResultList());

  const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({PresenterIDBasicSearch, cAdvanced}, nullptr);
  ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished));
  // Checks for the same object, not equal content. The cast brings both sides to one base type,
  // because pointers to different bases of an object can't be compared directly.
  EXPECT_EQ(lLists.Basic->GetResultList().get(),
            static_cast<ISimpleList<Ref<IHierarchicalObject>>*>(ResultsOf(PresenterIDBasicSearch).get()));
  EXPECT_EQ(lLists.Advanced->GetResultList().get(),
            static_cast<ISimpleList<Ref<IHierarchicalObject>>*>(ResultsOf(cAdvanced).get()));

  struct TCase
  {
    const char* Name;
    TPresenterIDs IDs;
    int32_t Count;
    int64_t Size;
  };
  // The counts and sizes follow from the tree: 10 + 20 = 30, 300 + 400 = 700, together 730. No ids
  // at all means every list, while ids without a search list add nothing.
  const QList<TCase> lCases{
      {"the basic search", {PresenterIDBasicSearch}, 2, 30},
      {"the advanced search", {cAdvanced}, 2, 700},
      {"every list", {}, 4, 730},
      {"ids without a search list", {PresenterIDStatusBar, PresenterIDDuplicatesSearch}, 0, 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Each call totals anew.
    for (int lCall = 0; lCall < 2; ++lCall) {
      // A summary that kept adding to the last one would give 60 instead of 30 for the basic
      // search on the second call.
      const Ref<ISearchResultSummary> lSummary = lLists.Manager->GetSummaryInformation(lCase.IDs);
      EXPECT_EQ(lSummary->NumberOfItems(ms_All), lCase.Count);
      EXPECT_EQ(lSummary->SizeOfItems(ms_All), lCase.Size);
      EXPECT_EQ(lSummary->NumberOfItems(ms_Checked), 0);
    }
  }

  // The list of a search that is dropped leaves its presenter.
  TSearchContainer::Instance()->UnregisterSearches({cAdvanced});
  // Only the list of the dropped search loses its results; the basic one stays bound.
  EXPECT_FALSE(lLists.Advanced->GetResultList());
  EXPECT_TRUE(lLists.Basic->GetResultList());
}

TEST(SearchPresenters, ASearchListKeepsItsOwnDefinitionAndOffersTheSearchColumns)
{
  TSearchLists lLists;
  EXPECT_EQ(lLists.Advanced->GetTitle(ms_UnSpecified), S("Large"));
  lLists.Advanced->Rename(S("Largest files"));
  EXPECT_EQ(lLists.Advanced->GetTitle(ms_UnSpecified), S("Largest files"));
  // The title shown and the title in the definition must change together.
  EXPECT_EQ(lLists.Advanced->GetFileMatchOptions()->Title, S("Largest files"));

  // The definition given is copied, not held.
  const Ref<TKRVFileMatchOptions> lGiven = AdvancedSearch(
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(5), false), ffFilesAndFolders, true);
  lGiven->Title = S("Given");
  lLists.Advanced->SetFileMatchOptions(lGiven);
  // Changes the object after handing it over. If the list held it instead of a copy, both edits
  // would show in the checks below.
  lGiven->Title = S("Changed later");
  lGiven->TopmostMatchesOnly = false;
  const Ref<TKRVFileMatchOptions> lOwn = lLists.Advanced->GetFileMatchOptions();
  EXPECT_NE(lOwn.get(), lGiven.get());
  EXPECT_EQ(lOwn->Title, S("Given"));
  EXPECT_TRUE(lOwn->TopmostMatchesOnly);
  EXPECT_EQ(lOwn->FilesAndFolders, ffFilesAndFolders);
  // The same text but another object: the expression tree is copied too, not just the fields
  // around it.
  EXPECT_EQ(lOwn->ExpressionTree->ToString(), lGiven->ExpressionTree->ToString());
  EXPECT_NE(lOwn->ExpressionTree.get(), lGiven->ExpressionTree.get());

  // A search list offers what a result list offers, then why an item matched and its
  // checksums; it shows the columns of a result list.
  const Ref<TQivResultListPresenter<IHierarchicalObject>> lPlain = Make<TQivResultListPresenter<IHierarchicalObject>>(
      nullptr, lLists.Manager,
      Ref<IViewModelProvider<IHierarchicalObject>>(
          Make<TResultListViewModelProvider<IHierarchicalObject>>(nullptr, QString())),
      PresenterIDResults, nullptr);
  const TMetaDataArray lSearchColumns = lLists.Advanced->GetDefaultAvailableMetaData();
  // Everything before the last three columns must equal the plain list's columns, in the same
  // order, so a column added to the plain list has to appear here too.
  EXPECT_EQ(lSearchColumns.mid(0, lSearchColumns.size() - 3), lPlain->GetDefaultAvailableMetaData());
  EXPECT_EQ(lSearchColumns.mid(lSearchColumns.size() - 3), OwnColumns({vt_MatchReason, vt_MD5, vt_SHA256}));
  EXPECT_EQ(lLists.Advanced->GetDefaultVisibleMetaData(), lPlain->GetDefaultVisibleMetaData());
  lPlain->Dispose();
}

TEST(SearchPresenters, ARunWithAUserShowsEachSearchItStartsInASearchList)
{
  RegisterSearchServices();
  const TSearchTree lTree({S("a/"), S("a/one.txt=10"), S("a/big.dat=300"), S("b.dat=400")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
  // The manager has to be there before the search starts, or there would be no list to show its
  // results in.
  lCore->CreatePresenterManager();
  // Neither NOGUI nor a report: the run has a user, and nothing starts by itself.
  lCore->HandleCommandLine({S("korvalin"), S("/SEARCH"), S("/FILTER"), S("size:>=300"), S("/SCAN"), lTree.Path()});
  // The command line only sets the filter and the path; the search begins with the explicit action
  // that follows.
  ASSERT_FALSE(lCore->CurrentSearch());
  ASSERT_TRUE(lCore->StartSearchAction());
  ASSERT_TRUE(WaitForSearchState(lCore->CurrentSearch(), ssFinished));
  Ref<IPresenter<IHierarchicalObject>> lList;
  ASSERT_TRUE(lCore->PresenterManager()->TryGetPresenter(PresenterIDBasicSearch, lList));
  EXPECT_EQ(Supports<IResultListPresenter>(lList)->GetResultList().get(),
            static_cast<ISimpleList<Ref<IHierarchicalObject>>*>(ResultsOf(PresenterIDBasicSearch).get()));
  // The filter leaves out the file of 10 and keeps those of 300 and 400, hence two items and 700.
  const Ref<ISearchResultSummary> lFound = lCore->PresenterManager()->GetSummaryInformation({});
  EXPECT_EQ(lFound->NumberOfItems(ms_All), 2);
  EXPECT_EQ(lFound->SizeOfItems(ms_All), 700);
  lCore->Dispose();
}

TEST(SearchPresenters, TheStatusTextIsTheShownSearchsStatusOnlyWhileItRuns)
{
  RegisterSearchServices();
  TSearchSettingsScope lSettings;
  TSearchLists lLists;
  // This search is never started. Its state is set by hand, so each state can be checked without
  // timing.
  const Ref<TSearch> lSearch = Make<TSearch>();
  const Ref<ISearchContainer> lContainer = TSearchContainer::Instance();
  // Registered under the id of the advanced list, which the view reports as shown, so its status
  // can reach the status text.
  lContainer->RegisterSearch(lSearch, {cAdvanced});
  lSearch->SetStatusInformation(S("/srv/data/photos"));
  struct TCase
  {
    TSearchState State;
    const char* Text;
  };
  // The status itself is set once and never cleared, so the empty texts come from the state alone,
  // both before and after searching.
  for (const TCase& lCase : {TCase{ssInitializing, ""}, TCase{ssSearching, "/srv/data/photos"}, TCase{ssStopped, ""},
                             TCase{ssFinished, ""}}) {
    lSearch->SetState(lCase.State);
    EXPECT_EQ(FileSearchStatusText(lLists.Manager, lContainer, lLists.View.get()), S(lCase.Text)) << lCase.State;
  }
  // The container is shared by all tests, so the search must not stay registered there.
  lContainer->UnregisterSearches({cAdvanced});
}

// The main window's file search launches with the search window's start recorded: the
// element searched, the search handed over, the id it shows under and whether it runs at
// once, for the plain, ready-made, template, advanced and selection searches.
#include "expressions/Qiv.Expressions.h"
#include "gui/mainwindow/Korvalin.UI.Main.SearchActions.h"
#include "model/Qiv.FileSearchStarter.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "search/settings/Search.Options.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct TRecordedSearchStart
{
  Ref<IHierarchicalElement> Element;
  Ref<IInterface> Options;
  TPresenterID SearchType;
  bool RunSearch = false;

  TKRVFileMatchOptions* Search() const { return dynamic_cast<TKRVFileMatchOptions*>(Options.get()); }
};

// Stands in for the search window's process: each start is recorded.
class TRecordingFileSearchStarter : public TInterfacedObject, public virtual IFileSearchStarter
{
public:
  bool StartFileSearch(const Ref<IHierarchicalElement>& pHierarchicalElement, const Ref<IInterface>& pSearchOptions,
                       const TPresenterID& pSearchType, bool pRunSearch) override
  {
    Starts().append({pHierarchicalElement, pSearchOptions, pSearchType, pRunSearch});
    return true;
  }
  static QList<TRecordedSearchStart>& Starts()
  {
    static QList<TRecordedSearchStart> lStarts;
    return lStarts;
  }
};

// A list whose selection becomes a given condition while it has one.
class TExtractingPresenter : public TInterfacedObject,
                             public virtual IElementPresenter,
                             public virtual ISearchExpressionExtractable
{
public:
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel) override {}
  Ref<IElementPresenterManager> GetPresenterManager() override { return nullptr; }
  void Dispose() override {}
  Ref<IExpression> ExtractSearchExpression() override { return Condition; }
  bool CanExtractSearchExpression() override { return bool(Condition); }

  Ref<IExpression> Condition;
};

class MainSearchActions : public MainWindowTest
{
protected:
  void Register() override
  {
    TRecordingFileSearchStarter::Starts().clear();
    TQivGlobalContainer::RegisterType<IFileSearchStarter, TRecordingFileSearchStarter>();
  }
  void TearDown() override
  {
    TRecordingFileSearchStarter::Starts().clear();
    MainWindowTest::TearDown();
  }
  static QList<TRecordedSearchStart>& Starts() { return TRecordingFileSearchStarter::Starts(); }
  // Runs the action and answers the one start it made.
  TRecordedSearchStart Run(const char* pAction)
  {
    Starts().clear();
    TQivCustomAction* lAction = fForm->Action(QString::fromLatin1(pAction));
    EXPECT_NE(lAction, nullptr) << pAction;
    if (lAction)
      lAction->Execute();
    EXPECT_EQ(Starts().size(), 1) << pAction;
    return Starts().isEmpty() ? TRecordedSearchStart{} : Starts().constLast();
  }
};

TEST_F(MainSearchActions, WithoutAScanTheSearchWindowOpensWithNothingPrepared)
{
  Open();
  for (const char* lAction : {"FileSearchAction", "FileSearchPopupAction"}) {
    const TRecordedSearchStart lStart = Run(lAction);
    EXPECT_FALSE(lStart.Element) << lAction;
    EXPECT_FALSE(lStart.Options) << lAction;
    EXPECT_TRUE(lStart.SearchType.isNull()) << lAction;
    EXPECT_FALSE(lStart.RunSearch) << lAction;
  }
  // The templates over the whole scan have no scan to search.
  EXPECT_FALSE(Run("FileSearchLongPathsAction").Element);
}

// The ready-made searches run on the node shown; the large, old and temporary files each
// show as a result view of their own, the duplicates under their fixed id.
TEST_F(MainSearchActions, ReadyMadeSearchesTakeTheirTemplateAndId)
{
  Open();
  ASSERT_TRUE(ScanAndShow());
  const Ref<IHierarchicalElement> lShown = fForm->CurrentNode();
  struct TCase
  {
    const char* Action;
    Ref<TKRVFileMatchOptions> Template; // nil: no search handed over
    TPresenterID FixedId;               // null: a fresh id each time
  };
  const TCase cCases[] = {
      {"FileSearchBiggestAction", TFileSearchOptions::CreateTemplateLargeFiles(), {}},
      {"OldesFilesSearchAction", TFileSearchOptions::CreateTemplateModifiedLongTimeAgo(), {}},
      {"TemporaryFilesSearchAction", TFileSearchOptions::CreateTemplateTempSearch(), {}},
      {"DuplicateFilesSearchAction", nullptr, PresenterIDDuplicatesSearch},
  };
  const QSet<TPresenterID> lCatalogue = {PresenterIDBiggestSearch, PresenterIDOldestSearch, PresenterIDTemporarySearch,
                                         PresenterIDDuplicatesSearch};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Action);
    const TRecordedSearchStart lFirst = Run(lCase.Action);
    const TRecordedSearchStart lSecond = Run(lCase.Action);
    EXPECT_EQ(lFirst.Element.get(), lShown.get());
    EXPECT_FALSE(lFirst.RunSearch);
    if (lCase.Template) {
      ASSERT_NE(lFirst.Search(), nullptr);
      EXPECT_EQ(lFirst.Search()->Title, lCase.Template->Title);
      EXPECT_FALSE(lFirst.SearchType.isNull());
      EXPECT_FALSE(lCatalogue.contains(lFirst.SearchType));
      EXPECT_NE(lFirst.SearchType, lSecond.SearchType);
    } else {
      EXPECT_FALSE(lFirst.Options);
      EXPECT_EQ(lFirst.SearchType, lCase.FixedId);
      EXPECT_EQ(lSecond.SearchType, lCase.FixedId);
    }
  }
}

// The templates over the whole scan search from its top folder even when a sub-folder is
// selected; the advanced search starts at the selection with one name condition.
TEST_F(MainSearchActions, TemplatesSearchTheWholeScanAndTheAdvancedSearchTheSelection)
{
  Open();
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow();
  ASSERT_TRUE(lRoot);
  const Ref<IHierarchicalElement> lSub = SelectFirstSubFolder();
  ASSERT_TRUE(lSub);
  ASSERT_NE(lSub.get(), lRoot->GetRootFolder().get());
  const std::pair<const char*, const char*> cTemplates[] = {{"FileSearchLongPathsAction", "Files with long paths"},
                                                            {"FileSearchRecentlyCreatedAction", "Recently created"}};
  for (const auto& [lAction, lTitle] : cTemplates) {
    const TRecordedSearchStart lStart = Run(lAction);
    EXPECT_EQ(lStart.Element.get(), lRoot->GetRootFolder().get()) << lAction;
    ASSERT_NE(lStart.Search(), nullptr) << lAction;
    EXPECT_EQ(lStart.Search()->Title, QString::fromLatin1(lTitle));
    EXPECT_FALSE(lStart.SearchType.isNull());
    EXPECT_FALSE(lStart.RunSearch);
  }
  const TRecordedSearchStart lAdvanced = Run("CustomSearchAction");
  EXPECT_EQ(lAdvanced.Element.get(), lSub.get());
  ASSERT_NE(lAdvanced.Search(), nullptr);
  EXPECT_EQ(lAdvanced.Search()->Title, QStringLiteral("Advanced Search"));
  EXPECT_FALSE(lAdvanced.SearchType.isNull());
  EXPECT_NE(lAdvanced.SearchType, PresenterIDCustomSearch);
  const auto* lName = dynamic_cast<TStringExpression*>(lAdvanced.Search()->ExpressionTree.get());
  ASSERT_NE(lName, nullptr);
  EXPECT_EQ(lName->GetValue(), QStringLiteral("*"));
  EXPECT_EQ(lName->GetOperator(), TStringOperator::Contains);
  EXPECT_EQ(lName->GetMetaData(), TViewTypeHelper::ToMetaData(vt_Name));
  EXPECT_FALSE(lName->GetNegated());
  EXPECT_FALSE(lName->GetCaseSensitive());
  EXPECT_FALSE(lName->GetWholeWordOnly());
}

// The selection of the list under the action's id becomes the search, run at once; the
// actions show only while that list can give one and the settings are not restricted.
TEST_F(MainSearchActions, SelectionSearchesTakeTheListsConditionAndShowOnlyWhenItHasOne)
{
  TMainForm& lForm = Open();
  const Ref<TExtractingPresenter> lList = Make<TExtractingPresenter>();
  // An id with a title that no view of the window uses.
  const TPresenterID lListId = PresenterIDUsersBarChart;
  lForm.PresenterManager()->RegisterPresenter(lListId, Ref<IElementPresenter>(lList), false);
  TQivCustomAction* lCriteria = lForm.Action(QStringLiteral("ShowFilesOfCriteriaAction"));
  TQivCustomAction* lUsers = lForm.Action(QStringLiteral("ShowFilesOfUserAction"));
  ASSERT_TRUE(lCriteria && lUsers);
  EXPECT_EQ(ActionPresenterID(lUsers), PresenterIDUsersList);

  struct TCase
  {
    const char* Name;
    TPresenterID Id;
    bool HasCondition;
    bool Restricted;
    bool Visible;
  };
  const TCase cCases[] = {
      {"a list with a selection", lListId, true, false, true},
      {"restricted mode", lListId, true, true, false},
      {"a list without a selection", lListId, false, false, false},
      {"a view that gives no condition", PresenterIDScansList, true, false, false},
      {"an id without a view", PresenterIDSizeOfFilesChart, true, false, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fSettings->SetRestrictedMode(lCase.Restricted);
    lList->Condition = lCase.HasCondition
                           ? Ref<IExpression>(Make<TStringExpression>(TStringExpressionParameters::Create(
                                 QStringLiteral("*.txt"), TStringOperator::Matches,
                                 TViewTypeHelper::ToMetaData(vt_Name), false, false, false)))
                           : nullptr;
    for (TQivCustomAction* lAction : {lCriteria, lUsers}) {
      SetActionPresenterID(lAction, lCase.Id);
      lAction->Update();
      EXPECT_EQ(lAction->isVisible(), lCase.Visible) << qPrintable(lAction->objectName());
    }
    Starts().clear();
    lCriteria->Execute();
    if (lCase.Id != lListId) {
      EXPECT_TRUE(Starts().isEmpty());
      continue;
    }
    ASSERT_EQ(Starts().size(), 1);
    const TRecordedSearchStart& lStart = Starts().constFirst();
    ASSERT_NE(lStart.Search(), nullptr);
    EXPECT_EQ(lStart.Search()->ExpressionTree.get(), lList->Condition.get());
    EXPECT_TRUE(lStart.Search()->ForgetSettings);
    EXPECT_EQ(lStart.Search()->Title, TPresenterIDHelper::ToDisplayName(lListId));
    EXPECT_FALSE(lStart.SearchType.isNull());
    EXPECT_NE(lStart.SearchType, lListId);
    EXPECT_TRUE(lStart.RunSearch);
  }
  fSettings->SetRestrictedMode(false);

  // The caption names the owners for the owners' charts, else the extensions.
  const std::pair<TPresenterID, const char*> cCaptions[] = {
      {PresenterIDUsersPieChart, "&Search for files of this user"},
      {PresenterIDUsersMap, "&Search for files of this user"},
      {PresenterIDExtensionsMap, "&Search for files of this extension"},
      {PresenterIDTopFilesList, "&Search for files of this extension"}};
  for (const auto& [lId, lCaption] : cCaptions) {
    SetActionPresenterID(lCriteria, lId);
    lCriteria->Update();
    EXPECT_EQ(lCriteria->text(), QString::fromLatin1(lCaption)) << qPrintable(TPresenterIDHelper::ToName(lId));
  }
  lForm.PresenterManager()->UnregisterPresenter(lListId);
}

} // namespace

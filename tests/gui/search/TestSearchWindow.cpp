// The file search window offscreen: for each search type the rows the window lists are the
// paths the built korvalin finds without a window with the same settings (the window's own
// settings file), on a small tree and on make-tree's hostile one; the result list's model
// passes the model tester and sorts by every column; a query that does not parse says where
// and searches nothing; starting shows the running search and stopping ends it; a search
// whose settings change after it ran is marked until its results are cleared; every control
// is named and reached by the keyboard; and the command bars come from the table "SEARCH".
// The duplicates list: the method it compares by, the byte comparison of selected groups,
// their replacement by hard links after consent (a file changed since is refused), the
// dialog of custom columns, and check marks by a filter written in the filter dialog.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Search.Parser.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "gui/search/Search.Ribbon.Markup.h"
#include "gui/search/Search.UI.DuplicatesDialog.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "platform/Platform.FileNames.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "search/engine/Search.Results.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.SettingsFiles.h"
#include "settings/Korvalin.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace SearchRunTest;

namespace {

class SearchWindow : public TSearchWindowTest
{
protected:
  // Files below the home: "a/b.txt=12" is 12 bytes of 'x' (files of one size are equal).
  void MakeFiles(const QStringList& pEntries) const { ASSERT_TRUE(WriteSizedFiles(fHome.path(), pEntries)); }

  // The path panel holds pPath alone, checked.
  void SearchIn(const QString& pPath)
  {
    fForm->DriveListPanel()->Clear();
    fForm->DriveListPanel()->AddPath(pPath, true);
    ASSERT_EQ(fForm->DriveListPanel()->GetPathsInPanel(slChecked), QStringList{pPath});
  }

  // The duplicates list after a search of a tree with two groups: three copies of 2,000
  // bytes in t/a, t/b and t/c, two of 5,000 in t/a and t/b (nil when the search failed).
  Ref<TFileSearchPresenter> SearchTwoGroupsOfDuplicates()
  {
    MakeFiles({S("t/a/copy1.bin=2000"), S("t/b/copy2.bin=2000"), S("t/c/copy3.bin=2000"), S("t/a/pair1.dat=5000"),
               S("t/b/pair2.dat=5000")});
    fForm->ShowPresenter(PresenterIDDuplicatesSearch);
    SearchIn(InHome(S("t")));
    fForm->FilterEditor(PresenterIDDuplicatesSearch)
        ->SetExpressionTree(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1000), false));
    if (!RunSearch())
      return nullptr;
    return fForm->Presenter(PresenterIDDuplicatesSearch);
  }

  // The names of the checked files of pList, sorted (groups left out).
  static QStringList CheckedFileNames(const Ref<TFileSearchPresenter>& pList)
  {
    QStringList lNames;
    for (const Ref<IHierarchicalObject>& lItem : pList->GetAsArray(ms_Checked))
      if (!Supports<IFileGroup>(lItem))
        lNames.append(QFileInfo(lItem->GetFullPath()).fileName());
    lNames.sort();
    return lNames;
  }

  // The full paths of the rows of the list of pID (the files of a group, not the group).
  QStringList ListedPaths(const TPresenterID& pID) const
  {
    QStringList lPaths;
    for (const Ref<IHierarchicalObject>& lItem : fForm->Presenter(pID)->GetAsArray(ms_All))
      lPaths.append(lItem->GetFullPath());
    lPaths.sort();
    return lPaths;
  }

  // What korvalin finds without a window with the window's settings: the window writes its
  // settings file, the program reads it and writes the paths it found, one a line.
  QStringList HeadlessPaths(const QString& pBelow)
  {
    const QString lSettings = InHome(S("window-settings.xml"));
    fForm->ApplyFormToSearchOptions();
    EXPECT_TRUE(fForm->Core()->WriteSearchOptionsToXML(lSettings, false));
    EXPECT_EQ(::chmod(EncodeFileName(lSettings).constData(), 0600), 0);
    const QString lList = InHome(S("headless-paths.txt"));
    QFile::remove(lList);
    EXPECT_TRUE(QDir().mkpath(InHome(S("run"))));
    const KorvalinRun::TRun lRun =
        KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/OPTIONS"), lSettings, S("/EXPORTPATHSLIST"), lList},
                         KorvalinRun::Options(InHome(S("run"))));
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    QFile lFile(lList);
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
    QByteArray lText = lFile.readAll();
    if (lText.startsWith("\xEF\xBB\xBF"))
      lText.remove(0, 3);
    QStringList lPaths;
    for (QByteArray lLine : lText.split('\n')) {
      if (lLine.endsWith('\r'))
        lLine.chop(1);
      // The files the run found: a group's members are indented, its own line names no
      // file of the tree.
      if (lLine.startsWith("   /"))
        lLine.remove(0, 3);
      const QString lPath = DecodeFileName(lLine);
      if (lPath.startsWith(pBelow + u'/'))
        lPaths.append(lPath);
    }
    lPaths.sort();
    return lPaths;
  }

  TListTreeModel* Model(const TPresenterID& pID) const { return fForm->ResultList(pID)->ListModel(); }
};

const TPresenterID cLarge = QUuid(S("{9A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}"));

} // namespace

TEST_F(SearchWindow, EachSearchTypeListsWhatTheSearchWithoutAWindowFinds)
{
  MakeFiles({S("t/a/one.txt=10"), S("t/a/two.TXT=20"), S("t/a/sub/three.txt=3000"), S("t/a/skip.log=40"),
             S("t/b/copy1.bin=2000"), S("t/b/sub/copy2.bin=2000"), S("t/c/copy3.bin=2000"), S("t/c/other.bin=2001"),
             S("t/c/pair1.dat=5000"), S("t/a/pair2.dat=5000")});
  const QString lTree = InHome(S("t"));
  // The advanced search of the settings file: files of at least 2001 bytes.
  fForm->AddCustomSearch(cLarge, true);
  struct TCase
  {
    const char* Name;
    TPresenterID ID;
    std::function<void()> Configure;
    QStringList Expected;
  };
  const QList<TCase> lCases{
      {"basic search",
       PresenterIDBasicSearch,
       [this] { fForm->BasicSearchEdit()->SetText(S("name:*.txt")); },
       {S("t/a/one.txt"), S("t/a/sub/three.txt"), S("t/a/two.TXT")}},
      {"advanced search",
       cLarge,
       [this] {
         fForm->FilterEditor(cLarge)->SetExpressionTree(
             Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(2001), false));
       },
       {S("t/a/pair2.dat"), S("t/a/sub/three.txt"), S("t/c/other.bin"), S("t/c/pair1.dat")}},
      {"duplicate search",
       PresenterIDDuplicatesSearch,
       [this] {
         // Every file, however small.
         fForm->FilterEditor(PresenterIDDuplicatesSearch)
             ->SetExpressionTree(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1000), false));
       },
       {S("t/a/pair2.dat"), S("t/b/copy1.bin"), S("t/b/sub/copy2.bin"), S("t/c/copy3.bin"), S("t/c/pair1.dat")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fForm->ShowPresenter(lCase.ID);
    ASSERT_EQ(fForm->GetCurrentSearchType(), lCase.ID);
    SearchIn(lTree);
    lCase.Configure();
    QAbstractItemModelTester lTester(Model(lCase.ID), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(RunSearch());
    QStringList lExpected;
    for (const QString& lPath : lCase.Expected)
      lExpected.append(InHome(lPath));
    EXPECT_EQ(ListedPaths(lCase.ID), lExpected);
    EXPECT_EQ(HeadlessPaths(lTree), lExpected);
    // The panel counts the rows: the files, and for the duplicates their two groups too.
    EXPECT_FALSE(fForm->NavigationPanel(lCase.ID)->HighlightText().isEmpty());
    EXPECT_FALSE(fForm->SearchProgress()->isVisible());
  }
}

TEST_F(SearchWindow, AHostileTreeGivesTheWindowWhatTheSearchWithoutAWindowFinds)
{
  if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
    GTEST_SKIP() << lWhyNot;
  const QString lTree = InHome(S("H"));
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--files"), S("300"), S("--dirs"), S("30"), S("--seed"), S("7"), S("--hostile")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  fForm->ShowPresenter(PresenterIDBasicSearch);
  SearchIn(lTree);
  fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
  ASSERT_TRUE(RunSearch());
  const QStringList lListed = ListedPaths(PresenterIDBasicSearch);
  // Every file find finds, whatever its name.
  QStringList lFound;
  const TProgramRun lFind = RunProgram(S("find"), {lTree, S("-iname"), S("*.txt"), S("-print0")});
  ASSERT_TRUE(lFind.Succeeded()) << lFind.Errors.toStdString();
  for (const QByteArray& lPath : lFind.Output.split('\0'))
    if (!lPath.isEmpty())
      lFound.append(DecodeFileName(lPath));
  lFound.sort();
  EXPECT_GT(lListed.size(), 20);
  EXPECT_EQ(lListed, lFound);
  // A path list has no line for a name with a line break (it says so at its end).
  QStringList lListable = lListed;
  lListable.removeIf([](const QString& pPath) { return pPath.contains(u'\n') || pPath.contains(u'\r'); });
  EXPECT_EQ(lListable, HeadlessPaths(lTree));
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lTree)));
}

TEST_F(SearchWindow, TheResultListPassesTheModelTesterAndSortsByEveryColumn)
{
  MakeFiles({S("s/b.txt=300"), S("s/a.txt=10"), S("s/sub/c.txt=2000"), S("s/sub/D.txt=20"), S("s/e.txt=1")});
  fForm->ShowPresenter(PresenterIDBasicSearch);
  SearchIn(InHome(S("s")));
  fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
  TListTreeModel* lModel = Model(PresenterIDBasicSearch);
  QAbstractItemModelTester lTester(lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(RunSearch());
  ASSERT_EQ(lModel->rowCount(), 5);
  const Ref<TFileSearchPresenter> lPresenter = fForm->Presenter(PresenterIDBasicSearch);
  lPresenter->SetNoSortDelay(true);
  const Ref<IListPresenterCells> lCells = Supports<IListPresenterCells>(lPresenter);
  ASSERT_GE(lModel->columnCount(), 4);
  for (int lColumn = 0; lColumn < lModel->columnCount(); ++lColumn) {
    const TShellColumnId lId = lCells->GetColumnId(lColumn);
    SCOPED_TRACE(lModel->headerData(lColumn, Qt::Horizontal).toString().toStdString());
    // Each click sorts; the second turns the direction round.
    for (int lClick = 0; lClick < 2; ++lClick) {
      lCells->HeaderClick(lColumn);
      const auto lRows = [&] {
        std::vector<PVirtualNode> lNodes;
        for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
          lNodes.push_back(TListTreeModel::NodeOf(lModel->index(lRow, lColumn)));
        return lNodes;
      };
      // Neighbouring rows in the column's order: by the keys the list sorts the column by
      // where it has them, else by the column's texts (rows of equal keys in any order).
      // Columns whose values are read in the background are sorted once they are in.
      const auto lSorted = [&](int pSign) {
        const std::vector<PVirtualNode> lNodes = lRows();
        std::vector<int64_t> lKeys;
        if (lPresenter->GetSortKeys(lNodes, lColumn, lKeys)) {
          for (size_t lRow = 0; lRow + 1 < lKeys.size(); ++lRow)
            if (pSign * (lKeys[lRow] > lKeys[lRow + 1]) - pSign * (lKeys[lRow] < lKeys[lRow + 1]) > 0)
              return false;
          return true;
        }
        for (size_t lRow = 0; lRow + 1 < lNodes.size(); ++lRow)
          if (pSign * CompareTextLogical(lCells->GetText(lNodes[lRow], lColumn, TSizeFormat()),
                                         lCells->GetText(lNodes[lRow + 1], lColumn, TSizeFormat())) >
              0)
            return false;
        return true;
      };
      int lSign = 0;
      ASSERT_TRUE(WaitOnMainThreadUntil([&] {
        QCoreApplication::processEvents();
        lSign = lCells->GetListTree()->SortDirection() == sdAscending ? 1 : -1;
        return lCells->GetListTree()->SortColumn() == lColumn && lSorted(lSign);
      }));
      ASSERT_EQ(lModel->rowCount(), 5);
      const std::vector<PVirtualNode> lNodes = lRows();
      // The names and the sizes by the files' own.
      if (lId == Own(vt_Name)) {
        for (size_t lRow = 0; lRow + 1 < lNodes.size(); ++lRow) {
          EXPECT_LE(lSign * CompareTextLogical(lNodes[lRow]->Data->GetFormattedString(Own(vt_Name)),
                                               lNodes[lRow + 1]->Data->GetFormattedString(Own(vt_Name))),
                    0);
        }
      }
      if (lId == Own(vt_Size)) {
        QList<int64_t> lSizes;
        for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
          lSizes.append(TListTreeModel::NodeOf(lModel->index(lRow, 0))->Data->GetPlainValue(Own(vt_Size)));
        QList<int64_t> lSorted = lSizes;
        std::sort(lSorted.begin(), lSorted.end());
        if (lSign < 0)
          std::reverse(lSorted.begin(), lSorted.end());
        EXPECT_EQ(lSizes, lSorted);
      }
    }
  }
}

TEST_F(SearchWindow, AQueryThatDoesNotParseSaysWhereAndSearchesNothing)
{
  MakeFiles({S("q/a.txt=1")});
  fForm->ShowPresenter(PresenterIDBasicSearch);
  SearchIn(InHome(S("q")));
  // A query of 300 characters whose last value is no size, and a short one.
  const QString lLong = S("name:") + QString(284, u'a') + S(" size:>10XB");
  ASSERT_EQ(lLong.size(), 300);
  // One of 300 characters whose quote is never closed.
  const QString lOpenQuote = S("ext:txt name:\"") + QString(286, u'a');
  ASSERT_EQ(lOpenQuote.size(), 300);
  const std::pair<QString, QString> cCases[] = {
      {lLong, S("Position %1: \"10XB\" is no size").arg(lLong.indexOf(S("10XB")) + 1)},
      {lOpenQuote, S("Position 14: the quote that starts here is not closed")},
      {S("ext:txt (name:a OR name:b"), S("Position 9: the bracket that opens here is not closed")},
      {S("size:!=abc"), S("Position 8: \"abc\" is no size")}};
  for (const auto& [lText, lPosition] : cCases) {
    SCOPED_TRACE(lText.left(40).toStdString());
    fForm->BasicSearchEdit()->SetText(lText);
    EXPECT_FALSE(fForm->StartSearches());
    EXPECT_TRUE(fForm->QueryErrorLabel()->isVisible());
    EXPECT_TRUE(fForm->QueryErrorLabel()->text().contains(lPosition)) << qPrintable(fForm->QueryErrorLabel()->text());
    EXPECT_FALSE(TSearchContainer::Instance()->GetSearch(PresenterIDBasicSearch));
    EXPECT_EQ(fForm->Presenter(PresenterIDBasicSearch)->GetResultSummary()->NumberOfItems(ms_All), 0);
  }
  // Mending the query hides the message and the search runs.
  fForm->BasicSearchEdit()->SetText(S("name:a.txt"));
  EXPECT_FALSE(fForm->QueryErrorLabel()->isVisible());
  ASSERT_TRUE(RunSearch());
  EXPECT_EQ(ListedPaths(PresenterIDBasicSearch), QStringList{InHome(S("q/a.txt"))});
}

TEST_F(SearchWindow, ASearchWithoutAConditionDoesNotRun)
{
  MakeFiles({S("e/a.txt=1")});
  fForm->ShowPresenter(PresenterIDBasicSearch);
  SearchIn(InHome(S("e")));
  // An empty query, then an advanced search whose filter has no condition.
  fForm->BasicSearchEdit()->SetText(QString());
  EXPECT_FALSE(fForm->StartSearches());
  fForm->ShowPresenter(PresenterIDCustomSearch);
  fForm->FilterEditor(PresenterIDCustomSearch)->SetExpressionTree(nullptr);
  EXPECT_FALSE(fForm->StartSearches());
  EXPECT_FALSE(TSearchContainer::Instance()->GetSearch(PresenterIDBasicSearch));
  EXPECT_FALSE(TSearchContainer::Instance()->GetSearch(PresenterIDCustomSearch));
  EXPECT_FALSE(fForm->SearchProgress()->isVisible());
}

TEST_F(SearchWindow, ARunningSearchShowsItselfAndStopEndsIt)
{
  MakeFiles({S("r/a.txt=1"), S("r/b/c.txt=2")});
  fForm->ShowPresenter(PresenterIDBasicSearch);
  SearchIn(InHome(S("r")));
  fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
  QAction* lStart = fForm->Action("StartSearchAction");
  QAction* lStop = fForm->Action("StopSearchAction");
  EXPECT_TRUE(lStart->isEnabled());
  EXPECT_FALSE(lStop->isEnabled());
  ASSERT_TRUE(fForm->StartSearches());
  // Until the window hears of the end: the bar, Stop offered, Start not.
  if (fForm->IsSelectedSearchRunning()) {
    EXPECT_TRUE(fForm->SearchProgress()->isVisible());
    EXPECT_TRUE(lStop->isEnabled());
    EXPECT_FALSE(lStart->isEnabled());
    EXPECT_FALSE(fForm->StartSearches());
  }
  lStop->trigger();
  fForm->StopSearches(true);
  ASSERT_TRUE(WaitOnMainThreadUntil([this] {
    QCoreApplication::processEvents();
    return !fForm->SearchProgress()->isVisible();
  }));
  EXPECT_FALSE(fForm->IsAnySearchRunning());
  EXPECT_TRUE(lStart->isEnabled());
  EXPECT_FALSE(lStop->isEnabled());
  EXPECT_FALSE(fForm->NavigationPanel(PresenterIDBasicSearch)->InProgress());
  // A stopped search does not keep the next one from running.
  ASSERT_TRUE(RunSearch());
  EXPECT_EQ(ListedPaths(PresenterIDBasicSearch), (QStringList{InHome(S("r/a.txt")), InHome(S("r/b/c.txt"))}));
  EXPECT_FALSE(fForm->NavigationPanel(PresenterIDBasicSearch)->InProgress());
}

TEST_F(SearchWindow, ASearchChangedAfterItRanIsMarkedUntilItsResultsGo)
{
  MakeFiles({S("m/a.txt=1")});
  fForm->ShowPresenter(PresenterIDBasicSearch);
  SearchIn(InHome(S("m")));
  TNavigationPanel* lPanel = fForm->NavigationPanel(PresenterIDBasicSearch);
  // Before any search a change marks nothing.
  fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
  EXPECT_EQ(lPanel->Caption(), S("Basic Search"));
  ASSERT_TRUE(RunSearch());
  fForm->BasicSearchEdit()->SetText(S("name:a*"));
  EXPECT_EQ(lPanel->Caption(), S("*Basic Search*"));
  EXPECT_TRUE(lPanel->font().italic());
  fForm->BasicSearchEdit()->SetText(S("name:a"));
  EXPECT_EQ(lPanel->Caption(), S("*Basic Search*"));
  // Another search type's change leaves it.
  fForm->ShowPresenter(PresenterIDDuplicatesSearch);
  EXPECT_EQ(fForm->NavigationPanel(PresenterIDDuplicatesSearch)->Caption(), S("Duplicate Search"));
  fForm->ShowPresenter(PresenterIDBasicSearch);
  ASSERT_TRUE(RunSearch());
  EXPECT_EQ(lPanel->Caption(), S("Basic Search"));
  EXPECT_FALSE(lPanel->font().italic());
  fForm->BasicSearchEdit()->SetText(S("name:b"));
  fForm->ClearResults({});
  EXPECT_EQ(lPanel->Caption(), S("Basic Search"));
}

TEST_F(SearchWindow, AdvancedSearchesAreAddedNamedAndRemoved)
{
  const QStringList lBefore = fForm->SearchTypes().Captions();
  EXPECT_EQ(lBefore, (QStringList{S("Basic Search"), S("Duplicate Search"), S("Advanced Search")}));
  fForm->Action("NewCustomSearchAction")->trigger();
  const TPresenterID lNew = fForm->GetCurrentSearchType();
  EXPECT_EQ(fForm->SearchTypes().Entry(lNew).Caption, S("Advanced Search (1)"));
  EXPECT_TRUE(fForm->GetSearchTypeEnabled(lNew));
  EXPECT_TRUE(fForm->Card(lNew)->isVisible());
  fForm->RenameSearch(lNew, S("Big ones"));
  EXPECT_EQ(fForm->NavigationPanel(lNew)->Caption(), S("Big ones"));
  EXPECT_EQ(fForm->Presenter(lNew)->GetTitle(ms_UnSpecified), S("Big ones"));
  // Its settings go into the search settings under its id with its name.
  fForm->ApplyFormToSearchOptions();
  const Ref<TKRVFileMatchOptions> lStored = TFileSearchOptions::Instance()->CustomSearchOptionsListObject()->Find(lNew);
  ASSERT_TRUE(lStored);
  EXPECT_EQ(lStored->Title, S("Big ones"));
  // The fixed search types cannot be removed; the new one can.
  EXPECT_FALSE(fForm->Action("DeleteCurrentCustomSearchAction")->isEnabled() &&
               fForm->GetCurrentSearchType() == PresenterIDBasicSearch);
  fForm->Action("DeleteCurrentCustomSearchAction")->trigger();
  EXPECT_FALSE(fForm->SearchTypes().Contains(lNew));
  EXPECT_EQ(fForm->NavigationPanel(lNew), nullptr);
  EXPECT_FALSE(TFileSearchOptions::Instance()->CustomSearchOptionsListObject()->Find(lNew));
  fForm->ShowPresenter(PresenterIDBasicSearch);
  EXPECT_FALSE(fForm->Action("DeleteCurrentCustomSearchAction")->isEnabled());
  fForm->Action("DeleteCurrentCustomSearchAction")->trigger();
  EXPECT_TRUE(fForm->SearchTypes().Contains(PresenterIDBasicSearch));
}

TEST_F(SearchWindow, EveryControlIsNamedAndTheKeyboardReachesThem)
{
  for (const TPresenterID& lID : fForm->SearchTypes().IDs()) {
    fForm->ShowPresenter(lID);
    SCOPED_TRACE(fForm->SearchTypes().Entry(lID).Caption.toStdString());
    QCoreApplication::processEvents();
    const TAccessibleWalk lWalk = WalkAccessibleWindow(fForm.get());
    EXPECT_GT(lWalk.Interactive, 8);
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(u'\n'));
  }
  // Tab walks from the query box through the path panel and the navigation to the list.
  fForm->ShowPresenter(PresenterIDBasicSearch);
  fForm->activateWindow();
  fForm->BasicSearchEdit()->EditField()->setFocus(Qt::TabFocusReason);
  QSet<QWidget*> lReached;
  for (int i = 0; i < 60; ++i) {
    QWidget* lFocus = QApplication::focusWidget();
    ASSERT_NE(lFocus, nullptr);
    lReached.insert(lFocus);
    QTest::keyClick(lFocus, Qt::Key_Tab);
  }
  const auto lReachedInside = [&lReached](QWidget* pWidget) {
    return std::any_of(lReached.cbegin(), lReached.cend(),
                       [pWidget](QWidget* pFocus) { return pFocus == pWidget || pWidget->isAncestorOf(pFocus); });
  };
  EXPECT_TRUE(lReachedInside(fForm->ResultList(PresenterIDBasicSearch)));
  EXPECT_TRUE(lReachedInside(fForm->NavigationPanel(PresenterIDBasicSearch)));
  EXPECT_TRUE(lReachedInside(fForm->NavigationPanel(PresenterIDDuplicatesSearch)));
  EXPECT_TRUE(lReachedInside(fForm->DriveListPanel()));
}

TEST_F(SearchWindow, TheCommandBarsComeFromTheSearchTable)
{
  const TRibbonMarkupElementList* lTable = TRibbonMarkupElementList::LookupListByResourceName(S("search"));
  ASSERT_NE(lTable, nullptr);
  EXPECT_EQ(lTable->Elements().size(), cSearchRibbonCommandCount);
  TRibbonMarkupElement lElement;
  EXPECT_FALSE(lTable->TryGetItem(129, lElement));
  ASSERT_TRUE(lTable->TryGetItem(5, lElement));
  EXPECT_EQ(TRibbonCommandBarBuilder::CommandAction(fForm.get(), *lTable, 5), fForm->Action("StartSearchAction"));
  EXPECT_EQ(TRibbonCommandBarBuilder::CommandAction(fForm.get(), *lTable, 6), fForm->Action("StopSearchAction"));
  // The contextual tab of the type shown is the one shown.
  TRibbonCommandBarSet* lBars = fForm->CommandBars();
  ASSERT_NE(lBars, nullptr);
  const std::pair<TPresenterID, int32_t> cGroups[] = {
      {PresenterIDBasicSearch, 197}, {PresenterIDDuplicatesSearch, 124}, {PresenterIDCustomSearch, 153}};
  for (const auto& [lID, lGroup] : cGroups) {
    fForm->ShowPresenter(lID);
    SCOPED_TRACE(lGroup);
    ASSERT_EQ(fForm->GetCurrentSearchType(), lID);
    for (const auto& [lOther, lOtherGroup] : cGroups)
      EXPECT_EQ(lBars->ContextAvailability(lOtherGroup) != TRibbonContextAvailability::NotAvailable,
                lOtherGroup == lGroup);
  }
  EXPECT_TRUE(fForm->windowTitle().endsWith(S(" - File Search"))) << qPrintable(fForm->windowTitle());
  // The menus are titled by their tabs.
  QStringList lMenus;
  for (QAction* lMenu : fForm->menuBar()->actions())
    lMenus.append(lMenu->text());
  EXPECT_TRUE(lMenus.contains(S("&File"))) << qPrintable(lMenus.join(u','));
  EXPECT_TRUE(lMenus.contains(S("H&ome"))) << qPrintable(lMenus.join(u','));
}

namespace {

// Notes what the scheduler dialog shows as it opens, then closes it as a user would.
class TSchedulerWatch : public QObject
{
public:
  bool Shown = false;
  TScheduleDialogMode Mode = TScheduleDialogMode::KorvalinMain;
  QString SettingsPath, ScanPaths;
  bool ListShown = false;

  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    auto* lForm = qobject_cast<TSchedulerForm*>(pWatched);
    if (lForm && pEvent->type() == QEvent::Show && !Shown) {
      Shown = true;
      Mode = lForm->Core().Mode();
      SettingsPath = lForm->Core().Controls().SettingsPath;
      ScanPaths = lForm->Core().Controls().ScanPaths;
      ListShown = lForm->TasksList()->isVisibleTo(lForm);
      QMetaObject::invokeMethod(
          lForm, [lForm] { lForm->close(); }, Qt::QueuedConnection);
    }
    return false;
  }
};

} // namespace

// "Schedule current search" writes the window's settings to a new file of the scheduled
// searches and opens the scheduler on a new file-search task over the checked paths with that
// file; "Manage scheduled tasks" opens it on the list of tasks, with no file.
TEST_F(SearchWindow, SchedulingWritesTheSettingsAndOpensTheSchedulerOnThem)
{
  const QString lFolder = InHome(S("with blank"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  SearchIn(lFolder);
  {
    TSchedulerWatch lWatch;
    qApp->installEventFilter(&lWatch);
    fForm->Action("ScheduleCurrentSearchOptionsAction")->trigger();
    qApp->removeEventFilter(&lWatch);
    ASSERT_TRUE(lWatch.Shown);
    EXPECT_EQ(lWatch.Mode, TScheduleDialogMode::KorvalinFileSearch);
    EXPECT_EQ(lWatch.ScanPaths, u'"' + lFolder + u'"');
    EXPECT_EQ(QFileInfo(lWatch.SettingsPath).absolutePath(), ScheduledSearchOptionsFolder());
    EXPECT_EQ(QFileInfo(lWatch.SettingsPath).fileName(), ScheduledSearchOptionsFileName());
    EXPECT_FALSE(lWatch.ListShown);
    // The file holds the window's searches: read back, it names the checked folder.
    QFile lFile(lWatch.SettingsPath);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(lFile.readAll()).contains(lFolder));
  }
  TSchedulerWatch lWatch;
  qApp->installEventFilter(&lWatch);
  fForm->Action("EditScheduledTasksAction")->trigger();
  qApp->removeEventFilter(&lWatch);
  ASSERT_TRUE(lWatch.Shown);
  EXPECT_EQ(lWatch.Mode, TScheduleDialogMode::KorvalinFileSearch);
  EXPECT_TRUE(lWatch.SettingsPath.isEmpty());
  EXPECT_TRUE(lWatch.ListShown);
}

TEST_F(SearchWindow, TheResultListCommandsCheckAndRemoveRowsOfTheListShown)
{
  MakeFiles({S("t/a/copy1.bin=2000"), S("t/b/copy2.bin=2000"), S("t/c/copy3.bin=2000"), S("t/a/pair1.dat=5000"),
             S("t/b/pair2.dat=5000"), S("t/c/single.bin=3000")});
  const QString lTree = InHome(S("t"));
  const QStringList cRowCommands{S("VirtualStringTreeCheckAllAction"), S("InvertCheckstatesAction"),
                                 S("DuplicatesCheckAllButNewestAction"), S("ExcludeUncheckedFilesAction")};
  fForm->ShowPresenter(PresenterIDDuplicatesSearch);
  SearchIn(lTree);
  fForm->FilterEditor(PresenterIDDuplicatesSearch)
      ->SetExpressionTree(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1000), false));
  // Nothing to act on before the search: the commands are off.
  for (const QString& lName : cRowCommands)
    EXPECT_FALSE(fForm->Action(lName.toLatin1().constData())->isEnabled()) << lName.toStdString();
  EXPECT_FALSE(fForm->Action("ExcludeCheckedFilesAction")->isEnabled());
  QAbstractItemModelTester lTester(Model(PresenterIDDuplicatesSearch),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(RunSearch());
  for (const QString& lName : cRowCommands)
    EXPECT_TRUE(fForm->Action(lName.toLatin1().constData())->isEnabled()) << lName.toStdString();
  const auto Checked = [this] {
    QStringList lPaths;
    for (const Ref<IHierarchicalObject>& lItem : fForm->Presenter(PresenterIDDuplicatesSearch)->GetAsArray(ms_Checked))
      if (!Supports<IFileGroup>(lItem))
        lPaths.append(QFileInfo(lItem->GetFullPath()).fileName());
    lPaths.sort();
    return lPaths;
  };
  // All but one file of each group: three of five.
  fForm->Action("DuplicatesCheckAllButNewestAction")->trigger();
  EXPECT_EQ(Checked().size(), 3);
  EXPECT_TRUE(fForm->Action("ExcludeCheckedFilesAction")->isEnabled());
  fForm->Action("InvertCheckstatesAction")->trigger();
  EXPECT_EQ(Checked().size(), 2);
  fForm->Action("DuplicatesUncheckFirstAction")->trigger();
  fForm->Action("VirtualStringTreeCheckAllAction")->trigger();
  EXPECT_EQ(Checked(), QStringList({S("copy1.bin"), S("copy2.bin"), S("copy3.bin"), S("pair1.dat"), S("pair2.dat")}));
  fForm->Action("VirtualStringTreeUncheckAllAction")->trigger();
  EXPECT_TRUE(Checked().isEmpty());
  EXPECT_FALSE(fForm->Action("ExcludeCheckedFilesAction")->isEnabled());
  // Removing the unchecked first file of each group: the pair's group goes with its other
  // file, two copies stay.
  fForm->Action("DuplicatesCheckOnlyFirstAction")->trigger();
  EXPECT_EQ(Checked().size(), 2);
  fForm->Action("InvertCheckstatesAction")->trigger();
  fForm->Action("DuplicatesUncheckFirstAction")->trigger();
  fForm->Action("ExcludeUncheckedFilesAction")->trigger();
  const QStringList lLeft = ListedPaths(PresenterIDDuplicatesSearch);
  EXPECT_EQ(lLeft.size(), 2);
  // The group rules belong to the duplicates list: elsewhere they are hidden and off.
  fForm->ShowPresenter(PresenterIDBasicSearch);
  EXPECT_FALSE(fForm->Action("DuplicatesCheckOnlyNewestAction")->isVisible());
  EXPECT_FALSE(fForm->Action("DuplicatesCheckOnlyNewestAction")->isEnabled());
  EXPECT_FALSE(fForm->Action("InvertCheckstatesAction")->isEnabled());
}

TEST_F(SearchWindow, FromThePopupOnASelectionTheGroupRulesActOnTheSelectedRows)
{
  const Ref<TFileSearchPresenter> lList = SearchTwoGroupsOfDuplicates();
  ASSERT_TRUE(lList);
  const auto Checked = [&lList] { return CheckedFileNames(lList); };
  QMenu* lPopup = fForm->ResultListPopup();
  ASSERT_TRUE(lPopup);
  QMenu* lRemove = lPopup->findChild<QMenu*>(S("Excludefromsearchresults1"));
  ASSERT_TRUE(lRemove);
  // Without a selection the removals are not offered.
  Q_EMIT lPopup->aboutToShow();
  EXPECT_FALSE(lRemove->menuAction()->isVisible());
  EXPECT_TRUE(lPopup->findChild<QAction*>(S("N12"))->isVisible());
  Q_EMIT lPopup->aboutToHide();
  ASSERT_TRUE(WaitOnMainThreadUntil([this] {
    QCoreApplication::processEvents();
    return !fForm->ResultListPopupShowing();
  }));
  // Two copies selected: "Only newest" from the popup checks one of them and nothing else.
  TListTree* lTree = lList->GetView();
  for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNext(lNode))
    if (const Ref<IHierarchicalObject> lItem = Supports<IHierarchicalObject>(lNode->Data))
      if (lItem->GetFullPath().endsWith(S("copy1.bin")) || lItem->GetFullPath().endsWith(S("copy2.bin")))
        lTree->SetSelected(lNode, true);
  ASSERT_EQ(lTree->SelectedCount(), 2);
  Q_EMIT lPopup->aboutToShow();
  EXPECT_TRUE(lRemove->menuAction()->isVisible());
  Q_EMIT lPopup->aboutToHide();
  fForm->Action("DuplicatesCheckOnlyNewestAction")->trigger();
  const QStringList lAmongSelected = Checked();
  ASSERT_EQ(lAmongSelected.size(), 1);
  EXPECT_TRUE(lAmongSelected.first() == S("copy1.bin") || lAmongSelected.first() == S("copy2.bin"));
  // Once the menu is gone the same command acts on every group.
  ASSERT_TRUE(WaitOnMainThreadUntil([this] {
    QCoreApplication::processEvents();
    return !fForm->ResultListPopupShowing();
  }));
  fForm->Action("DuplicatesCheckOnlyNewestAction")->trigger();
  EXPECT_EQ(Checked().size(), 2);
}

TEST_F(SearchWindow, CheckedFilesExcludedForGoodStayOutOfTheNextRun)
{
  MakeFiles({S("t/keep.dat=3000"), S("t/drop.dat=4000"), S("t/small.dat=10")});
  const QString lTree = InHome(S("t"));
  fForm->AddCustomSearch(cLarge, true);
  fForm->ShowPresenter(cLarge);
  SearchIn(lTree);
  fForm->FilterEditor(cLarge)->SetExpressionTree(
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1000), false));
  ASSERT_TRUE(RunSearch());
  ASSERT_EQ(ListedPaths(cLarge), QStringList({InHome(S("t/drop.dat")), InHome(S("t/keep.dat"))}));
  TListTree* lRows = fForm->Presenter(cLarge)->GetView();
  for (PVirtualNode lNode = lRows->GetFirst(); lNode; lNode = lRows->GetNext(lNode))
    if (Supports<IHierarchicalObject>(lNode->Data)->GetFullPath().endsWith(S("drop.dat")))
      lRows->SetCheckState(lNode, csCheckedNormal);
  // The command follows the check mark.
  ASSERT_TRUE(WaitOnMainThreadUntil([this] {
    QCoreApplication::processEvents();
    return fForm->Action("ExcludeCheckedFilesPermanentlyAction")->isEnabled();
  }));
  fForm->Action("ExcludeCheckedFilesPermanentlyAction")->trigger();
  EXPECT_EQ(ListedPaths(cLarge), QStringList{InHome(S("t/keep.dat"))});
  // The search's own filter now leaves the file out, also for the run without a window.
  ASSERT_TRUE(RunSearch());
  EXPECT_EQ(ListedPaths(cLarge), QStringList{InHome(S("t/keep.dat"))});
  EXPECT_EQ(HeadlessPaths(lTree), QStringList{InHome(S("t/keep.dat"))});
}

TEST_F(SearchWindow, OneUncheckedFilePerGroupHoldsForTheMarksThereAreAndLaterOnes)
{
  const Ref<TFileSearchPresenter> lList = SearchTwoGroupsOfDuplicates();
  ASSERT_TRUE(lList);
  const auto CheckedFiles = [&lList] {
    int lCount = 0;
    for (const Ref<IHierarchicalObject>& lItem : lList->GetAsArray(ms_Checked))
      lCount += Supports<IFileGroup>(lItem) ? 0 : 1;
    return lCount;
  };
  QAction* lEnsure = fForm->Action("DuplicatesEnsureUncheckedInGroupAction");
  ASSERT_TRUE(lEnsure && lEnsure->isCheckable());
  EXPECT_FALSE(lEnsure->isChecked());
  fForm->Action("VirtualStringTreeCheckAllAction")->trigger();
  EXPECT_EQ(CheckedFiles(), 5);
  // Switched on, each group gets one file unchecked, and checking all keeps it so.
  lEnsure->trigger();
  EXPECT_TRUE(TFileSearchOptions::Instance()->EnsureOneUncheckedDuplicate);
  EXPECT_EQ(CheckedFiles(), 3);
  fForm->Action("VirtualStringTreeCheckAllAction")->trigger();
  EXPECT_EQ(CheckedFiles(), 3);
  lEnsure->trigger();
  EXPECT_FALSE(TFileSearchOptions::Instance()->EnsureOneUncheckedDuplicate);
  fForm->Action("VirtualStringTreeCheckAllAction")->trigger();
  EXPECT_EQ(CheckedFiles(), 5);
}

namespace {

// Answers the questions of the window with a given button and keeps what was shown.
class TAnsweringDialogHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Questions.append(pProperties.Title + u'\n' + pProperties.Text);
    return TDialog::ModalResultOf(Answer);
  }

  TQivDialogResult Answer = drNo;
  QStringList Questions;
  QStringList Errors;
};

// Installs pHost as the dialog host for a scope.
struct TDialogHostScope
{
  explicit TDialogHostScope(const Ref<IQivDialogHost>& pHost)
      : fPrevious(TDialog::Host())
  {
    TDialog::SetHost(pHost);
  }
  ~TDialogHostScope() { TDialog::SetHost(fPrevious); }
  Ref<IQivDialogHost> fPrevious;
};

// pPath with pText, last changed at pTime (seconds).
bool WriteFileAt(const QString& pPath, const QByteArray& pText, time_t pTime)
{
  if (!QDir().mkpath(QFileInfo(pPath).path()))
    return false;
  QFile lFile(pPath);
  if (!lFile.open(QIODevice::WriteOnly) || lFile.write(pText) != pText.size())
    return false;
  lFile.close();
  const timeval lTimes[2] = {{pTime, 0}, {pTime, 0}};
  return ::utimes(EncodeFileName(pPath).constData(), lTimes) == 0;
}

ino_t InodeOf(const QString& pPath)
{
  struct stat lStat
  {
  };
  return ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0 ? lStat.st_ino : 0;
}

QByteArray ContentOf(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

} // namespace

TEST_F(SearchWindow, CompareFilesByOffersTheMethodsAndTheOneChosenDecidesTheGroups)
{
  // Two files of one size and time that differ in content, and a pair that is equal.
  const time_t cTime = 1700000000;
  const QByteArray cOne(3000, 'a');
  QByteArray lOther = cOne;
  lOther[1500] = 'b';
  ASSERT_TRUE(WriteFileAt(InHome(S("t/a/same-size.bin")), cOne, cTime));
  ASSERT_TRUE(WriteFileAt(InHome(S("t/b/same-size.bin")), lOther, cTime));
  ASSERT_TRUE(WriteFileAt(InHome(S("t/a/equal.dat")), QByteArray(5000, 'e'), cTime - 100));
  ASSERT_TRUE(WriteFileAt(InHome(S("t/b/equal.dat")), QByteArray(5000, 'e'), cTime - 100));
  QAction* lCompare = fForm->Action("DuplicatesComparisonMethodAction");
  ASSERT_TRUE(lCompare && lCompare->menu());
  EXPECT_EQ(lCompare->text(), S("&Compare files by"));
  const auto Items = [lCompare] {
    QStringList lTexts;
    for (QAction* lItem : lCompare->menu()->actions())
      lTexts.append(lItem->text());
    return lTexts;
  };
  const auto Chosen = [lCompare] {
    QStringList lTexts;
    for (QAction* lItem : lCompare->menu()->actions())
      if (lItem->isChecked())
        lTexts.append(lItem->text());
    return lTexts;
  };
  EXPECT_EQ(Items(), fForm->ComparisonMethods().Captions());
  EXPECT_EQ(Items().mid(1), QStringList({S("Similar Filename"), S("Size and Date"), S("Name, Size and Date"),
                                         S("Select a custom combination...")}));
  EXPECT_EQ(Chosen(), QStringList{fForm->ComparisonMethods().Captions().first()});

  fForm->ShowPresenter(PresenterIDDuplicatesSearch);
  SearchIn(InHome(S("t")));
  fForm->FilterEditor(PresenterIDDuplicatesSearch)
      ->SetExpressionTree(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1000), false));
  // By content the pair alone is a group.
  ASSERT_TRUE(RunSearch());
  EXPECT_EQ(ListedPaths(PresenterIDDuplicatesSearch),
            QStringList({InHome(S("t/a/equal.dat")), InHome(S("t/b/equal.dat"))}));
  // By size and date both are, also for the search without a window.
  lCompare->menu()->actions().at(2)->trigger();
  EXPECT_EQ(Chosen(), QStringList{S("Size and Date")});
  EXPECT_EQ(TFileSearchOptions::Instance()->GetDuplicatesCompareMetaDataArray(),
            TMetaDataArray({Own(vt_Size), Own(vt_LastChange)}));
  EXPECT_TRUE(fForm->GetSearchTypeEnabled(PresenterIDDuplicatesSearch));
  EXPECT_TRUE(fForm->SearchTypes().Entry(PresenterIDDuplicatesSearch).Modified);
  ASSERT_TRUE(RunSearch());
  const QStringList cAll{InHome(S("t/a/equal.dat")), InHome(S("t/a/same-size.bin")), InHome(S("t/b/equal.dat")),
                         InHome(S("t/b/same-size.bin"))};
  EXPECT_EQ(ListedPaths(PresenterIDDuplicatesSearch), cAll);
  EXPECT_EQ(HeadlessPaths(InHome(S("t"))), cAll);

  // The byte comparison of the selected groups takes out the two that differ.
  auto* lList = dynamic_cast<TDuplicateSearchPresenter*>(fForm->Presenter(PresenterIDDuplicatesSearch).get());
  ASSERT_TRUE(lList);
  QAction* lBytewise = fForm->Action("CompareSelectedDupGroupBytewiseAction");
  ASSERT_TRUE(lBytewise);
  EXPECT_EQ(lBytewise->text(), S("&Compare/Remove by file content"));
  EXPECT_TRUE(lBytewise->isVisible());
  EXPECT_FALSE(lBytewise->isEnabled());
  for (PVirtualNode lGroup : lList->GroupNodes())
    lList->GetView()->SetSelected(lGroup, true);
  ASSERT_TRUE(WaitOnMainThreadUntil([lBytewise] {
    QCoreApplication::processEvents();
    return lBytewise->isEnabled();
  }));
  lBytewise->trigger();
  EXPECT_EQ(ListedPaths(PresenterIDDuplicatesSearch),
            QStringList({InHome(S("t/a/equal.dat")), InHome(S("t/b/equal.dat"))}));

  // A custom combination joins the list once, before its entry, and is chosen; cancelling
  // the columns keeps the method in force.
  QList<TMetaDataArray> lAnswers{{Own(vt_Name), Own(vt_Size)}, {Own(vt_Size), Own(vt_Name)}, {}};
  QList<TMetaDataArray> lPreselected;
  fForm->SetCustomColumnsChooser([&lAnswers, &lPreselected](const TMetaDataArray& pColumns) {
    lPreselected.append(pColumns);
    return lAnswers.takeFirst();
  });
  const int lCount = Items().size();
  lCompare->menu()->actions().last()->trigger();
  EXPECT_EQ(lPreselected.first(), TMetaDataArray({Own(vt_Size), Own(vt_LastChange)}));
  EXPECT_EQ(Items().size(), lCount + 1);
  EXPECT_EQ(Items().at(lCount - 1), S("Name and Size"));
  EXPECT_EQ(Chosen(), QStringList{S("Name and Size")});
  lCompare->menu()->actions().last()->trigger();
  EXPECT_EQ(Items().size(), lCount + 1);
  lCompare->menu()->actions().last()->trigger();
  EXPECT_EQ(Chosen(), QStringList{S("Name and Size")});
  EXPECT_EQ(TFileSearchOptions::Instance()->GetDuplicatesCompareMetaDataArray(),
            TMetaDataArray({Own(vt_Name), Own(vt_Size)}));
  // The file content again: the settings keep their checksum column.
  lCompare->menu()->actions().first()->trigger();
  fForm->ApplyFormToSearchOptions();
  EXPECT_EQ(TFileSearchOptions::Instance()->GetDuplicatesCompareMetaDataArray(),
            TMetaDataArray{TPatternTargetHelper::ToMetaData(ptaFileContent)});
  // Elsewhere the commands on groups are hidden.
  fForm->ShowPresenter(PresenterIDBasicSearch);
  EXPECT_FALSE(lBytewise->isVisible());
  EXPECT_FALSE(fForm->Action("DuplicatesReplaceSelectedByHardlinksAction")->isVisible());
}

TEST_F(SearchWindow, SelectedDuplicatesBecomeHardLinksOnlyWithConsentAndOnlyWhileUnchanged)
{
  const Ref<TAnsweringDialogHost> lDialogs = Make<TAnsweringDialogHost>();
  const TDialogHostScope lHost(lDialogs);
  const Ref<TFileSearchPresenter> lFound = SearchTwoGroupsOfDuplicates();
  ASSERT_TRUE(lFound);
  auto* lList = dynamic_cast<TDuplicateSearchPresenter*>(lFound.get());
  ASSERT_TRUE(lList);
  QAction* lLinks = fForm->Action("DuplicatesReplaceSelectedByHardlinksAction");
  ASSERT_TRUE(lLinks);
  EXPECT_EQ(lLinks->text(), S("Replace duplicates by &hardlinks..."));
  EXPECT_FALSE(lLinks->isEnabled());
  const QStringList cBefore = ListedPaths(PresenterIDDuplicatesSearch);
  // copy2 and copy3 selected: each becomes a link to copy1, which no selection marks.
  TListTree* lTree = lList->GetView();
  for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNext(lNode))
    if (const Ref<IHierarchicalObject> lItem = Supports<IHierarchicalObject>(lNode->Data))
      if (lItem->GetFullPath().endsWith(S("copy2.bin")) || lItem->GetFullPath().endsWith(S("copy3.bin")))
        lTree->SetSelected(lNode, true);
  ASSERT_TRUE(WaitOnMainThreadUntil([lLinks] {
    QCoreApplication::processEvents();
    return lLinks->isEnabled();
  }));
  // Without consent nothing happens.
  lLinks->trigger();
  ASSERT_EQ(lDialogs->Questions.size(), 1);
  EXPECT_TRUE(lDialogs->Questions.first().contains(S("Deduplication will remove 2 duplicates")))
      << lDialogs->Questions.first().toStdString();
  EXPECT_TRUE(lDialogs->Questions.first().contains(S("The deduplication cannot be reverted automatically.")));
  EXPECT_FALSE(lList->DeduplicationRunning());
  EXPECT_EQ(ListedPaths(PresenterIDDuplicatesSearch), cBefore);
  EXPECT_NE(InodeOf(InHome(S("t/b/copy2.bin"))), InodeOf(InHome(S("t/a/copy1.bin"))));
  // copy3 changes after the search (same size, other bytes): it is refused and kept whole.
  QByteArray lChanged(2000, 'x');
  lChanged[10] = 'y';
  {
    QFile lFile(InHome(S("t/c/copy3.bin")));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(lChanged), lChanged.size());
  }
  lDialogs->Answer = drYes;
  lLinks->trigger();
  ASSERT_TRUE(WaitOnMainThreadUntil([lList] {
    QCoreApplication::processEvents();
    return !lList->DeduplicationRunning();
  }));
  EXPECT_EQ(InodeOf(InHome(S("t/b/copy2.bin"))), InodeOf(InHome(S("t/a/copy1.bin"))));
  EXPECT_NE(InodeOf(InHome(S("t/c/copy3.bin"))), InodeOf(InHome(S("t/a/copy1.bin"))));
  EXPECT_EQ(ContentOf(InHome(S("t/c/copy3.bin"))), lChanged);
  EXPECT_EQ(ContentOf(InHome(S("t/b/copy2.bin"))), QByteArray(2000, 'x'));
  ASSERT_EQ(lList->LastDeduplicationErrors().size(), 1);
  EXPECT_EQ(lList->LastDeduplicationErrors().first()->GetFullPath(), InHome(S("t/c/copy3.bin")));
  EXPECT_EQ(lDialogs->Errors.size(), 1);
  // The file replaced leaves the list, the refused one stays with the others.
  QStringList lLeft = cBefore;
  lLeft.removeAll(InHome(S("t/b/copy2.bin")));
  EXPECT_EQ(ListedPaths(PresenterIDDuplicatesSearch), lLeft);
  // In the read-only mode the command is off.
  const Ref<TGlobalOptions> lMain = Make<TGlobalOptions>();
  lMain->SetSaveOptionsBeforeDestroy(sbdNever);
  SetMainSettings(lMain.get());
  const std::unique_ptr<void, void (*)(void*)> lNoMainSettings(lMain.get(), [](void*) { SetMainSettings(nullptr); });
  ASSERT_TRUE(lLinks->isEnabled());
  lMain->SetReadOnlyMode(true);
  // The commands follow the selection's next change.
  lTree->SetSelected(lTree->GetFirst(), true);
  ASSERT_TRUE(WaitOnMainThreadUntil([lLinks] {
    QCoreApplication::processEvents();
    return !lLinks->isEnabled();
  }));
  EXPECT_FALSE(fForm->Action("CompareSelectedDupGroupBytewiseAction")->isEnabled());
  lMain->SetReadOnlyMode(false);
  lTree->SetSelected(lTree->GetFirst(), false);
  ASSERT_TRUE(WaitOnMainThreadUntil([lLinks] {
    QCoreApplication::processEvents();
    return lLinks->isEnabled();
  }));
}

TEST_F(SearchWindow, TheColumnsDialogChecksThePreselectedColumnsAndAnswersTheCheckedOnes)
{
  TDuplicatesForm lForm(fForm.get());
  lForm.SetSelectedShellColumnIDs({Own(vt_Size), Own(vt_Files)});
  const QList<QCheckBox*>& lBoxes = lForm.CheckBoxes();
  // The nine columns the finder offers, and the one preselected they lack.
  ASSERT_EQ(lBoxes.size(), TDuplicatesCompareColumnList::DefaultColumns().size() + 1);
  EXPECT_EQ(lBoxes.last()->text(), TMetaDataHelper::GetCaption(Own(vt_Files)));
  QStringList lChecked;
  for (QCheckBox* lBox : lBoxes) {
    EXPECT_FALSE(lBox->accessibleName().isEmpty());
    if (lBox->isChecked())
      lChecked.append(lBox->text());
  }
  EXPECT_EQ(lChecked, QStringList({TMetaDataHelper::GetCaption(Own(vt_Size)), lBoxes.last()->text()}));
  EXPECT_EQ(lForm.GetSelectedColumnIDs(), TMetaDataArray({Own(vt_Size), Own(vt_Files)}));
  lBoxes.first()->click();
  lBoxes.last()->click();
  EXPECT_EQ(lForm.GetSelectedColumnIDs(),
            TMetaDataArray({TPatternTargetHelper::ToMetaData(ptaFileContent), Own(vt_Size)}));
  // "Add more": a checked row whose column is picked by its caption.
  auto* lAdd = lForm.findChild<QPushButton*>(S("AddColumnButton"));
  ASSERT_TRUE(lAdd);
  EXPECT_EQ(lAdd->text(), S("Add more"));
  const qsizetype lBefore = lBoxes.size();
  lAdd->click();
  ASSERT_EQ(lBoxes.size(), lBefore + 1);
  auto* lPicker = lForm.findChild<QComboBox*>();
  ASSERT_TRUE(lPicker);
  EXPECT_FALSE(lPicker->accessibleName().isEmpty());
  // Nothing picked yet, or a text that names no column: the row gives nothing.
  lPicker->setCurrentText(S("no such column"));
  EXPECT_EQ(lForm.GetSelectedColumnIDs(),
            TMetaDataArray({TPatternTargetHelper::ToMetaData(ptaFileContent), Own(vt_Size)}));
  lPicker->setCurrentText(TMetaDataHelper::GetCaption(Own(vt_Owner)));
  EXPECT_EQ(lForm.GetSelectedColumnIDs(),
            TMetaDataArray({TPatternTargetHelper::ToMetaData(ptaFileContent), Own(vt_Size), Own(vt_Owner)}));
  lBoxes.last()->click();
  EXPECT_EQ(lForm.GetSelectedColumnIDs(),
            TMetaDataArray({TPatternTargetHelper::ToMetaData(ptaFileContent), Own(vt_Size)}));
  // The keyboard reaches every box; Esc gives no OK.
  lForm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lForm));
  for (QCheckBox* lBox : lBoxes)
    EXPECT_NE(lBox->focusPolicy() & Qt::TabFocus, 0);
  QSignalSpy lRejected(&lForm, &QDialog::rejected);
  QTest::keyClick(&lForm, Qt::Key_Escape);
  EXPECT_EQ(lRejected.count(), 1);
  EXPECT_EQ(lForm.result(), QDialog::Rejected);
}

TEST_F(SearchWindow, AFilterWrittenInTheFilterDialogChecksAndUnchecksTheRowsItMatches)
{
  const Ref<TFileSearchPresenter> lList = SearchTwoGroupsOfDuplicates();
  ASSERT_TRUE(lList);
  const auto Checked = [&lList] { return CheckedFileNames(lList); };
  const auto Button = [](QDialog* pDialog, const QString& pText) -> QPushButton* {
    for (QPushButton* lButton : pDialog->findChildren<QPushButton*>())
      if (lButton->text() == pText)
        return lButton;
    return nullptr;
  };
  QAction* lCheck = fForm->Action("CheckAllMatchingAction");
  QAction* lUncheck = fForm->Action("UncheckAllMatchingAction");
  ASSERT_TRUE(lCheck && lUncheck);
  EXPECT_EQ(lCheck->text(), S("Files and folders that match a &custom filter..."));
  ASSERT_TRUE(lCheck->isEnabled());
  fForm->Action("VirtualStringTreeCheckAllAction")->trigger();
  fForm->Action("VirtualStringTreeUncheckAllAction")->trigger();
  lCheck->trigger();
  QDialog* lDialog = TExpressionDialog::CurrentDialog();
  ASSERT_TRUE(lDialog);
  auto* lEditor = lDialog->findChild<TExpressionBuilder*>();
  ASSERT_TRUE(lEditor);
  EXPECT_EQ(lEditor->Caption(), S("Check the following elements:"));
  // The filter as the user writes it.
  const Ref<IExpression> lPairs = Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(S("name:pair*"));
  ASSERT_TRUE(lPairs);
  lEditor->SetExpressionTree(lPairs);
  QPushButton* lApply = Button(lDialog, ResStr("&Apply"));
  ASSERT_TRUE(lApply);
  lApply->click();
  EXPECT_EQ(Checked(), QStringList({S("pair1.dat"), S("pair2.dat")}));
  auto* lSummary = lDialog->findChild<QLabel*>(S("Summary"));
  ASSERT_TRUE(lSummary);
  EXPECT_EQ(lSummary->text(), S("2 elements have been checked"));
  ASSERT_TRUE(GlobalSearchOptions()->CheckAllMatchingExpression());
  // Unchecking offers the kept filter; rows it does not match keep their marks.
  Button(lDialog, ResStr("&Close"))->click();
  fForm->Action("DuplicatesCheckOnlyFirstAction")->trigger();
  const QStringList lMarked = Checked();
  ASSERT_EQ(lMarked.size(), 2);
  lUncheck->trigger();
  lDialog = TExpressionDialog::CurrentDialog();
  ASSERT_TRUE(lDialog);
  lEditor = lDialog->findChild<TExpressionBuilder*>();
  ASSERT_TRUE(lEditor && lEditor->ExpressionTree());
  EXPECT_EQ(lEditor->Caption(), S("Uncheck the following elements:"));
  Button(lDialog, ResStr("&Apply"))->click();
  QStringList lLeft = lMarked;
  lLeft.removeIf([](const QString& pName) { return pName.startsWith(S("pair")); });
  EXPECT_EQ(Checked(), lLeft);
  EXPECT_EQ(lDialog->findChild<QLabel*>(S("Summary"))->text(), S("1 elements have been unchecked"));
  Button(lDialog, ResStr("&Close"))->click();
  // An empty list offers nothing to check.
  fForm->ClearResults({});
  ASSERT_TRUE(WaitOnMainThreadUntil([lCheck] {
    QCoreApplication::processEvents();
    return !lCheck->isEnabled();
  }));
  EXPECT_FALSE(lUncheck->isEnabled());
}

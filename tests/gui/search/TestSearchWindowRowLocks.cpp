// The search window's locks of rows, its folder lists, its removal by a written filter and
// its emptying of the trash, offscreen over a small tree: each lock command's state and
// effect by the list's rows, selection and focus, a locked row's box that a click does not
// change and that no check command or checked-files command takes, the folder lists made
// from the checked search paths when the search starts, a filter that does not parse asked
// again with the parser's message, and the trash of a temporary XDG_DATA_HOME emptied only
// after the question was answered with yes.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "expressions/Qiv.Search.Parser.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.RowLocks.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace SearchRunTest;

namespace {

QStringList Without(QStringList pRows, const QStringList& pGone)
{
  for (const QString& lRow : pGone)
    pRows.removeAll(lRow);
  return pRows;
}

class SearchWindowRowLocks : public TSearchWindowCommandsTest
{
protected:
  void SetUp() override
  {
    TSearchWindowCommandsTest::SetUp();
    // "T/one" and "T/onetwo": the second starts with the first one's name.
    ASSERT_TRUE(WriteSizedFiles(
        fHome.path(), {S("T/one/a.txt=1"), S("T/one/sub/c.txt=2"), S("T/onetwo/b.txt=3"), S("T/other/d.txt=4")}));
  }

  // The basic search for the text files below the checked paths (and an unchecked one),
  // run to its end in the window.
  bool Search()
  {
    fForm->ShowPresenter(PresenterIDBasicSearch);
    fForm->DriveListPanel()->Clear();
    fForm->DriveListPanel()->AddPath(InHome(S("T/onetwo")), true);
    fForm->DriveListPanel()->AddPath(InHome(S("T/one")), true);
    fForm->DriveListPanel()->AddPath(InHome(S("T/other")), false);
    fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
    return RunSearch();
  }

  Ref<TFileSearchPresenter> List() const { return fForm->Presenter(PresenterIDBasicSearch); }
  TListTreeModel* Model() const { return fForm->ResultList(PresenterIDBasicSearch)->ListModel(); }

  PVirtualNode Node(const QString& pRelative) const
  {
    const TListTree& lTree = *List()->GetView();
    for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode))
      if (Supports<IHierarchicalObject>(lNode->Data)->GetFullPath() == InHome(pRelative))
        return lNode;
    ADD_FAILURE() << pRelative.toStdString() << " is not listed";
    return nullptr;
  }
  QModelIndex IndexOf(const QString& pRelative) const
  {
    const PVirtualNode lNode = Node(pRelative);
    for (int lRow = 0; lRow < Model()->rowCount(); ++lRow)
      if (TListTreeModel::NodeOf(Model()->index(lRow, 0)) == lNode)
        return Model()->index(lRow, 0);
    return {};
  }
  QStringList Rows(bool (*pTake)(PVirtualNode)) const
  {
    QStringList lRows;
    const TListTree& lTree = *List()->GetView();
    for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode))
      if (pTake(lNode))
        lRows.append(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath().mid(fHome.path().size() + 1));
    lRows.sort();
    return lRows;
  }
  QStringList Locked() const { return Rows(&TSearchRowLocks::IsLocked); }
  QStringList Checked() const
  {
    return Rows([](PVirtualNode p) { return p->CheckState == csCheckedNormal; });
  }
  QStringList All() const
  {
    return Rows([](PVirtualNode) { return true; });
  }
  void Select(const QStringList& pRows) const
  {
    List()->GetView()->ClearSelection();
    for (const QString& lRow : pRows)
      List()->GetView()->SetSelected(Node(lRow), true);
  }
};

} // namespace

// Each lock command by the list's state: enabled or not, and what it locks; then a click on
// a locked row's box, the check commands and the checked files leave it out.
TEST_F(SearchWindowRowLocks, EachLockCommandIsOfferedByTheListsStateAndKeepsItsRowsOutOfTheChecks)
{
  const char* const cCommands[] = {"LockSelectedAction", "UnlockSelectedAction", "UnlockAllAction",
                                   "LockAllMatchingItemsAction", "LockFilesInFolderAction"};
  // An empty list offers none of them, nor the this-folder lock.
  fForm->UpdateFileCommands();
  for (const char* lName : cCommands)
    EXPECT_FALSE(fForm->Action(lName)->isEnabled()) << lName;
  EXPECT_FALSE(fForm->Action("LockFilesInThisFolderAction")->isEnabled());
  ASSERT_TRUE(Search());
  ASSERT_EQ(All().size(), 3);
  // The list with its check boxes shown (as the duplicates list always has them).
  List()->GetView()->SetCheckSupport(true);
  QAbstractItemModelTester lTester(Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (const char* lName : cCommands)
    EXPECT_TRUE(fForm->Action(lName)->isEnabled()) << lName;
  struct TCase
  {
    const char* Name;
    QStringList Selected;
    const char* Focused; // nullptr: no focused row
    const char* Command;
    bool ThisFolderEnabled;
    QStringList Locked; // afterwards
  };
  const QList<TCase> lCases{
      {"lock the selected", {S("T/one/a.txt")}, nullptr, "LockSelectedAction", false, {S("T/one/a.txt")}},
      {"lock the focused row's folder",
       {},
       "T/one/sub/c.txt",
       "LockFilesInThisFolderAction",
       true,
       {S("T/one/a.txt"), S("T/one/sub/c.txt")}},
      {"unlock the selected",
       {S("T/one/a.txt"), S("T/onetwo/b.txt")},
       "T/one/a.txt",
       "UnlockSelectedAction",
       true,
       {S("T/one/sub/c.txt")}},
      {"lock the selected again",
       {S("T/onetwo/b.txt")},
       nullptr,
       "LockSelectedAction",
       false,
       {S("T/one/sub/c.txt"), S("T/onetwo/b.txt")}},
      {"unlock all", {}, nullptr, "UnlockAllAction", false, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Select(lCase.Selected);
    List()->GetView()->SetFocusedNode(lCase.Focused ? Node(QString::fromUtf8(lCase.Focused)) : nullptr);
    fForm->UpdateFileCommands();
    QAction* lThisFolder = fForm->Action("LockFilesInThisFolderAction");
    EXPECT_EQ(lThisFolder->isEnabled(), lCase.ThisFolderEnabled);
    if (lCase.Focused) {
      EXPECT_EQ(lThisFolder->text(), QString(InHome(QString::fromUtf8(lCase.Focused)).section(u'/', 0, -2) + u'/'));
    }
    fForm->Action(lCase.Command)->trigger();
    EXPECT_EQ(Locked(), lCase.Locked);
    // A locked row's box does not take a click; the others' do.
    for (const QString& lRow : All()) {
      const QModelIndex lIndex = IndexOf(lRow);
      const bool lLocked = lCase.Locked.contains(lRow);
      EXPECT_EQ(Model()->flags(lIndex).testFlag(Qt::ItemIsUserCheckable), !lLocked) << lRow.toStdString();
      EXPECT_EQ(Model()->setData(lIndex, Qt::Checked, Qt::CheckStateRole), !lLocked) << lRow.toStdString();
    }
    EXPECT_EQ(Checked(), Without(All(), lCase.Locked));
    // Neither the check commands nor the file commands on the checked rows take them.
    fForm->Action("VirtualStringTreeUncheckAllAction")->trigger();
    fForm->Action("InvertCheckstatesAction")->trigger();
    EXPECT_EQ(Checked(), Without(All(), lCase.Locked));
    QStringList lTaken;
    for (const Ref<IHierarchicalObject>& lItem : fForm->Core()->GetCheckedFiles())
      lTaken.append(lItem->GetFullPath().mid(fHome.path().size() + 1));
    lTaken.sort();
    EXPECT_EQ(lTaken, Checked());
    fForm->Action("VirtualStringTreeUncheckAllAction")->trigger();
  }
  // The popup's lock menu shows in the normal level.
  fForm->ResultListPopup()->popup(fForm->mapToGlobal(QPoint(10, 10)));
  EXPECT_TRUE(fForm->ResultListPopup()->findChild<QMenu*>(S("Lock1"))->menuAction()->isVisible());
  fForm->ResultListPopup()->hide();
}

// The folder lists from the checked search paths in the panel's order, the focused row's
// folder last; an entry acts inside its folder only, and the lock entries leave the
// remembered lock filter alone.
TEST_F(SearchWindowRowLocks, TheFolderListsNameTheCheckedSearchPathsAndActInsideThemOnly)
{
  for (const char* lCollection : {"CheckFilesInFolderAction", "UnCheckFilesInFolderAction", "LockFilesInFolderAction",
                                  "CheckDuplicatesOfRibbonCollectionAction"})
    EXPECT_TRUE(fForm->FolderListMenu(lCollection)->actions().isEmpty()) << lCollection;
  ASSERT_TRUE(Search());
  const QStringList lChecked = fForm->DriveListPanel()->GetPathsInPanel(slChecked);
  ASSERT_EQ(lChecked.size(), 2);
  List()->GetView()->SetFocusedNode(Node(S("T/onetwo/b.txt")));
  fForm->UpdateFileCommands();
  for (const char* lCollection : {"CheckFilesInFolderAction", "UnCheckFilesInFolderAction", "LockFilesInFolderAction",
                                  "CheckDuplicatesOfRibbonCollectionAction"}) {
    SCOPED_TRACE(lCollection);
    const QList<QAction*> lEntries = fForm->FolderListMenu(lCollection)->actions();
    ASSERT_EQ(lEntries.size(), 3);
    EXPECT_EQ(lEntries.at(0)->data().toString(), lChecked.at(0));
    EXPECT_EQ(lEntries.at(1)->data().toString(), lChecked.at(1));
    EXPECT_FALSE(lEntries.at(2)->data().isValid());
    if (std::string(lCollection) != "CheckDuplicatesOfRibbonCollectionAction") {
      EXPECT_EQ(lEntries.at(2)->text(), InHome(S("T/onetwo/")));
    }
  }
  const auto lEntryFor = [this](const char* pCollection, const QString& pFolder) -> QAction* {
    for (QAction* lEntry : fForm->FolderListMenu(pCollection)->actions())
      if (lEntry->data().toString() == pFolder)
        return lEntry;
    ADD_FAILURE() << "no entry " << pFolder.toStdString();
    return nullptr;
  };
  lEntryFor("CheckFilesInFolderAction", InHome(S("T/one")))->trigger();
  EXPECT_EQ(Checked(), QStringList({S("T/one/a.txt"), S("T/one/sub/c.txt")}));
  lEntryFor("UnCheckFilesInFolderAction", InHome(S("T/one")))->trigger();
  EXPECT_TRUE(Checked().isEmpty());
  const Ref<IExpression> lRemembered = GlobalSearchOptions()->LockAllMatchingExpression();
  lEntryFor("LockFilesInFolderAction", InHome(S("T/onetwo")))->trigger();
  EXPECT_EQ(Locked(), QStringList({S("T/onetwo/b.txt")}));
  EXPECT_EQ(GlobalSearchOptions()->LockAllMatchingExpression(), lRemembered);
  // The last entry is the this-folder command: it remembers its condition.
  fForm->FolderListMenu("LockFilesInFolderAction")->actions().last()->trigger();
  EXPECT_NE(GlobalSearchOptions()->LockAllMatchingExpression(), lRemembered);
}

// A written filter that does not parse removes nothing and is asked again with the parser's
// message; one that parses removes what it matches; a cancel removes nothing.
TEST_F(SearchWindowRowLocks, AWrittenFilterIsAskedAgainUntilItParsesAndThenRemovesItsRows)
{
  ASSERT_TRUE(Search());
  const QStringList lAll = All();
  QStringList lMessages;
  QStringList lAnswers{S("size:!=abc"), S("name:a.txt")};
  fForm->SetWrittenFilterQuestion([&](QLineEdit& pEdit, const QString& pMessage) {
    lMessages.append(pMessage);
    EXPECT_FALSE(pEdit.accessibleName().isEmpty());
    if (lAnswers.isEmpty())
      return false;
    // The text asked again is the one that did not parse.
    if (lMessages.size() == 2) {
      EXPECT_EQ(pEdit.text(), S("size:!=abc"));
    }
    pEdit.setText(lAnswers.takeFirst());
    return true;
  });
  EXPECT_TRUE(fForm->Action("ExcludeMatchingQueryAction")->isEnabled());
  EXPECT_EQ(fForm->RemoveByWrittenFilter(), 1);
  ASSERT_EQ(lMessages.size(), 2);
  EXPECT_EQ(lMessages.at(0), S("Remove the following files:"));
  EXPECT_TRUE(lMessages.at(1).contains(S("Position 8: \"abc\" is no size"))) << lMessages.at(1).toStdString();
  EXPECT_EQ(All(), Without(lAll, {S("T/one/a.txt")}));
  // Cancelled: nothing goes.
  EXPECT_EQ(fForm->RemoveByWrittenFilter(), 0);
  EXPECT_EQ(All().size(), 2);
}

// "Empty trash" asks first: no leaves the trash as it is; yes empties the trash of the
// temporary data folder, and what a link planted there leads to stays.
TEST_F(SearchWindowRowLocks, EmptyingTheTrashAsksFirstAndRemovesOnlyWhatTheTrashHolds)
{
  const QString lTrash = InHome(S("data/Trash"));
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("data/Trash/files/old.txt=5"), S("data/Trash/info/old.txt.trashinfo=3"),
                                             S("outside/kept.txt=7")}));
  ASSERT_TRUE(QFile::link(InHome(S("outside")), lTrash + S("/files/planted")));
  const TScopedEnvironmentVariable lDataHome("XDG_DATA_HOME", QFile::encodeName(InHome(S("data"))));
  fForm->SetTrashMounts([] { return QList<TMountEntry>(); });
  int lAsked = 0;
  bool lAnswer = false;
  fForm->SetTrashQuestion([&] {
    ++lAsked;
    return lAnswer;
  });
  QSignalSpy lEmptied(fForm.get(), &TSearchForm::TrashEmptied);
  QAction* lCommand = fForm->Action("EmptyRecycleBinAction");
  ASSERT_TRUE(lCommand->isEnabled());
  EXPECT_FALSE(lCommand->text().contains(S("ecycle")));
  lCommand->trigger();
  EXPECT_EQ(lAsked, 1);
  EXPECT_TRUE(lEmptied.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(lTrash + S("/files/old.txt")));
  lAnswer = true;
  lCommand->trigger();
  ASSERT_TRUE(lEmptied.wait(30000));
  EXPECT_EQ(lAsked, 2);
  EXPECT_EQ(lEmptied.first().at(1).toInt(), 0);
  EXPECT_TRUE(QDir(lTrash + S("/files")).isEmpty());
  EXPECT_TRUE(QDir(lTrash + S("/info")).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(InHome(S("outside/kept.txt"))));
  EXPECT_TRUE(lCommand->isEnabled());
}

// The lock and the removal by a built filter: the filter dialog on the remembered lock
// filter, each Apply acting on the list shown with its summary, the filter remembered for
// the next one.
TEST_F(SearchWindowRowLocks, TheFilterDialogsLockOrRemoveWhatEachApplyMatches)
{
  ASSERT_TRUE(Search());
  struct TCase
  {
    const char* Action;
    const char* Title;
    QString Filter;
    QStringList Locked;
    QStringList Left;
    QString Summary;
  };
  const QList<TCase> lCases{
      {"LockAllMatchingItemsAction",
       "Lock the following files:",
       S("name:c.txt"),
       {S("T/one/sub/c.txt")},
       All(),
       S("1 elements have been locked")},
      {"ExcludeMatchingAction",
       "Remove the following files:",
       S("name:b.txt"),
       {S("T/one/sub/c.txt")},
       Without(All(), {S("T/onetwo/b.txt")}),
       S("1 elements have been removed")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Action);
    fForm->Action(lCase.Action)->trigger();
    QDialog* lDialog = TExpressionDialog::CurrentDialog();
    ASSERT_TRUE(lDialog);
    TExpressionBuilder* lBuilder = lDialog->findChild<TExpressionBuilder*>();
    ASSERT_TRUE(lBuilder);
    EXPECT_EQ(lBuilder->Caption(), QString::fromUtf8(lCase.Title));
    const Ref<IExpression> lFilter = Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(lCase.Filter);
    lBuilder->SetExpressionTree(lFilter);
    for (QPushButton* lButton : lDialog->findChildren<QPushButton*>())
      if (lButton->isDefault())
        lButton->click();
    EXPECT_EQ(Locked(), lCase.Locked);
    EXPECT_EQ(All(), lCase.Left);
    EXPECT_EQ(lDialog->findChild<QLabel*>(S("Summary"))->text(), lCase.Summary);
    EXPECT_TRUE(GlobalSearchOptions()->LockAllMatchingExpression());
    lDialog->close();
  }
}

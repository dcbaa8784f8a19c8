// A folder tree and a folder list on one shell link, with a recording control beside them:
// each follows the other once and never echoes, the link's veto stops a move, back and
// forward run through the link's history, F5 reaches the other controls and the check
// marks are the link's selection list in both; a file list on the link selects the row of a
// file chosen elsewhere.
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "gui/shell/QivControls.FileList.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QKeyEvent>
#include <QSignalSpy>

namespace {

class ShellListLinkTest : public ShellTreeTest
{
protected:
  void SetUp() override
  {
    ShellTreeTest::SetUp();
    auto lSelection = std::make_shared<TQivSelectionList>();
    fSelection = lSelection.get();
    fLink = std::make_unique<TQivShellLink>(CreateShellHistory(), lSelection);
    fList = std::make_unique<TQivShellList>();
    fListTester = std::make_unique<QAbstractItemModelTester>(fList->Model(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    fList->SetChangeDelay(0);
    fList->resize(400, 300);
    fList->show();
    fRecorder = Make<TRecordingControl>();
    fTree->SetShellLink(fLink.get());
    fList->SetShellLink(fLink.get());
    fLink->RegisterShellControl(fRecorder);
    Expanded(RootIndex());
    Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
    ExpectListMove([&] { fList->SetPath(fFolder); });
    fRecorder->Paths.clear();
  }
  void TearDown() override
  {
    fListTester.reset();
    fList.reset();
    ShellTreeTest::TearDown();
    fLink.reset();
  }

  QString TreePath() const
  {
    const Ref<IItemIdList> lItem = fTree->SelectedItemIdList();
    return lItem ? lItem->Path() : QString();
  }
  // pSelect makes the list move (or not); it waits for the rows when the list moved.
  void ExpectListMove(const std::function<void()>& pSelect, int pMoves = 1)
  {
    QSignalSpy lMoved(fList.get(), &TQivShellList::PathChanged);
    QSignalSpy lListed(fList.get(), &TQivShellList::Populated);
    pSelect();
    EXPECT_EQ(lMoved.count(), pMoves);
    if (pMoves > 0) {
      EXPECT_TRUE(lListed.count() > 0 || lListed.wait(cGuardMs));
    }
  }
  void SelectInTree(const QModelIndex& pIndex)
  {
    ExpectListMove([&] { fTree->setCurrentIndex(pIndex); });
  }
  QModelIndex TreeChild(const QModelIndex& pParent, const char* pCaption)
  {
    return ChildNamed(Model(), pParent, QString::fromUtf8(pCaption));
  }
  void Press(int pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
  {
    QKeyEvent lEvent(QEvent::KeyPress, pKey, pModifiers);
    QApplication::sendEvent(fList.get(), &lEvent);
  }
  int ListRow(const char* pName) const { return fList->Model()->RowOfName(QByteArray(pName)); }

  TQivSelectionList* fSelection = nullptr;
  std::unique_ptr<TQivShellLink> fLink;
  std::unique_ptr<TQivShellList> fList;
  std::unique_ptr<QAbstractItemModelTester> fListTester;
  Ref<TRecordingControl> fRecorder;
};

TEST_F(ShellListLinkTest, TreeAndListFollowEachOtherOnceAndNeverEcho)
{
  const QString lBeta = fFolder + QStringLiteral("/beta");
  const QString lInner = lBeta + QStringLiteral("/inner");
  ASSERT_EQ(fList->Path(), fFolder);

  // The tree moves: the list follows once, the recorder hears it once.
  SelectInTree(TreeChild(RootIndex(), "beta"));
  EXPECT_EQ(fList->Path(), lBeta);
  EXPECT_EQ(fRecorder->Paths, QStringList{lBeta});

  // The list moves: the tree follows, the list is not moved again by its own news.
  fRecorder->Paths.clear();
  ExpectListMove([&] { fList->SetPath(lInner); });
  EXPECT_EQ(TreePath(), lInner);
  EXPECT_EQ(fRecorder->Paths, QStringList{lInner});

  // Backspace goes up, and the tree with it; not while the link hides the parent row.
  fRecorder->Paths.clear();
  ExpectListMove([&] { Press(Qt::Key_Backspace); });
  EXPECT_EQ(fList->Path(), lBeta);
  EXPECT_EQ(TreePath(), lBeta);
  EXPECT_EQ(fRecorder->Paths, QStringList{lBeta});
  fLink->SetShowParentFolderItem(false);
  ExpectListMove([&] { Press(Qt::Key_Backspace); }, 0);
  EXPECT_EQ(fList->Path(), lBeta);

  // A row chosen in the list is the link's file; a file chosen elsewhere selects its row.
  fRecorder->Files.clear();
  fList->selectionModel()->setCurrentIndex(fList->Model()->index(ListRow("other"), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(fRecorder->Files, QStringList{lBeta + QStringLiteral("/other")});
  ASSERT_NE(fLink->CurrentFileItemIdList(), nullptr);
  fRecorder->Files.clear();
  fLink->FileChanged(fRecorder.get(), TQivItemIdList::Parse(lBeta), TQivItemIdList::Parse(lInner)->GetLastPart());
  EXPECT_EQ(fList->SelectedFiles(), QStringList{QStringLiteral("inner")});
  EXPECT_TRUE(fRecorder->Files.isEmpty()); // nothing told back to the sender
  EXPECT_EQ(fLink->CurrentFileItemIdList()->Path(), lInner);
}

TEST_F(ShellListLinkTest, AFileChosenElsewhereIsSelectedOnceItsRowIsListed)
{
  const QString lBeta = fFolder + QStringLiteral("/beta");
  const auto lChoose = [&](const QString& pFile) {
    fLink->FileChanged(fRecorder.get(), TQivItemIdList::Parse(lBeta),
                       pFile.isEmpty() ? Ref<IItemIdList>() : TQivItemIdList::Parse(pFile)->GetLastPart());
  };

  // Another control moves and chooses at once, before the list has read the folder.
  QSignalSpy lListed(fList.get(), &TQivShellList::Populated);
  fLink->PathChanged(fRecorder.get(), TQivItemIdList::Parse(lBeta));
  ASSERT_EQ(fList->Path(), lBeta);
  ASSERT_LT(ListRow("other"), 0);
  lChoose(lBeta + QStringLiteral("/other"));
  EXPECT_TRUE(fList->SelectedFiles().isEmpty());
  ASSERT_TRUE(lListed.wait(cGuardMs));
  EXPECT_EQ(fList->SelectedFiles(), QStringList{QStringLiteral("other")});
  EXPECT_EQ(fList->currentIndex().row(), ListRow("other"));

  // Nothing chosen there: nothing selected here.
  lChoose(QString());
  EXPECT_TRUE(fList->SelectedFiles().isEmpty());

  // A file made after the listing is selected when its row arrives.
  const QString lLate = lBeta + QStringLiteral("/late.txt");
  WriteFile(lLate, "late");
  QSignalSpy lAdded(fList.get(), &TQivShellList::ItemAdded);
  lChoose(lLate);
  ASSERT_LT(ListRow("late.txt"), 0);
  ASSERT_TRUE(lAdded.wait(cGuardMs));
  EXPECT_EQ(fList->SelectedFiles(), QStringList{QStringLiteral("late.txt")});
  EXPECT_EQ(fLink->CurrentFileItemIdList()->Path(), lLate);
}

TEST_F(ShellListLinkTest, AFileChosenElsewhereIsSelectedInALinkedFileList)
{
  TQivFileList lFiles;
  QAbstractItemModelTester lTester(lFiles.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lFiles.resize(400, 300);
  lFiles.show();
  lFiles.SetShellLink(fLink.get());
  const QString lText = fFolder + QStringLiteral("/file.txt");
  const QString lAlpha = fFolder + QStringLiteral("/Alpha");
  ASSERT_GE(lFiles.Add(lAlpha), 0);
  ASSERT_GE(lFiles.Add(lText), 0);
  const auto lSelectedPaths = [&] {
    QStringList lPaths;
    for (const QModelIndex& lIndex : lFiles.selectionModel()->selectedRows())
      lPaths.append(lFiles.Model()->Item(lIndex.row()).Path());
    return lPaths;
  };

  // Chosen in the folder list: the file list selects that row and makes it current.
  fList->selectionModel()->setCurrentIndex(fList->Model()->index(ListRow("file.txt"), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(lSelectedPaths(), QStringList{lText});
  EXPECT_EQ(lFiles.currentIndex().row(), lFiles.ReturnItemInList(lText));

  // Another control chooses a folder the file list holds, then an entry it does not hold.
  fLink->FileChanged(fRecorder.get(), TQivItemIdList::Parse(fFolder), TQivItemIdList::Parse(lAlpha)->GetLastPart());
  EXPECT_EQ(lSelectedPaths(), QStringList{lAlpha});
  fLink->FileChanged(fRecorder.get(), TQivItemIdList::Parse(fFolder),
                     TQivItemIdList::Parse(fFolder + QStringLiteral("/beta"))->GetLastPart());
  EXPECT_EQ(lSelectedPaths(), QStringList{lAlpha});

  // Rows the user selected together stay selected.
  lFiles.selectAll();
  fLink->FileChanged(fRecorder.get(), TQivItemIdList::Parse(fFolder), TQivItemIdList::Parse(lText)->GetLastPart());
  EXPECT_EQ(lFiles.selectionModel()->selectedRows().size(), 2);
  lFiles.SetShellLink(nullptr);
}

TEST_F(ShellListLinkTest, TheLinksVetoStopsTheListAndWhatWouldFollowIt)
{
  const QString lAlpha = fFolder + QStringLiteral("/Alpha");
  QStringList lAsked;
  fLink->OnNavigating = [&](IInterface*, const Ref<IItemIdList>& pFolder, bool& pCancel) {
    lAsked.append(pFolder->Path());
    pCancel = pFolder->Path() == lAlpha;
  };

  ExpectListMove([&] { fList->SetPath(lAlpha); }, 0);
  EXPECT_EQ(fList->Path(), fFolder);
  EXPECT_EQ(TreePath(), fFolder);
  EXPECT_TRUE(fRecorder->Paths.isEmpty());
  EXPECT_EQ(lAsked, QStringList{lAlpha});

  // Another control asks for it: the list stays too.
  fLink->PathChanged(fRecorder.get(), TQivItemIdList::Parse(lAlpha));
  EXPECT_EQ(fList->Path(), fFolder);

  // Up is refused where the parent is vetoed, and says so.
  const QString lInner = lAlpha + QStringLiteral("/deep");
  MakeFolder(lInner);
  fLink->OnNavigating = [&](IInterface*, const Ref<IItemIdList>& pFolder, bool& pCancel) {
    pCancel = pFolder->Path() == lAlpha;
  };
  ExpectListMove([&] { fList->SetPath(lInner); });
  bool lWentUp = true;
  ExpectListMove([&] { lWentUp = fList->GoUp(); }, 0);
  EXPECT_FALSE(lWentUp);
  EXPECT_EQ(fList->Path(), lInner);
}

TEST_F(ShellListLinkTest, BackAndForwardRunThroughTheLinksHistory)
{
  const QString lBeta = fFolder + QStringLiteral("/beta");
  const QString lAlpha = fFolder + QStringLiteral("/Alpha");
  SelectInTree(TreeChild(RootIndex(), "beta"));
  ExpectListMove([&] { fList->SetPath(lAlpha); });
  ASSERT_EQ(fList->History(), fLink.get());
  ASSERT_EQ(fLink->CurrentFolderItemIdList()->Path(), lAlpha);
  ASSERT_TRUE(fList->IsMovePossible(-1));

  // Alt+Left in the list: every control goes back, the history gains nothing.
  const int lCount = fLink->Count();
  fRecorder->Paths.clear();
  ExpectListMove([&] { Press(Qt::Key_Left, Qt::AltModifier); });
  EXPECT_EQ(fList->Path(), lBeta);
  EXPECT_EQ(TreePath(), lBeta);
  EXPECT_EQ(fRecorder->Paths, QStringList{lBeta});
  EXPECT_EQ(fLink->Count(), lCount);

  // Forward again through the list; then back from the link itself.
  ExpectListMove([&] { fList->MoveInHistory(1); });
  EXPECT_EQ(fList->Path(), lAlpha);
  EXPECT_EQ(TreePath(), lAlpha);
  ExpectListMove([&] { fLink->MoveBack(2); });
  EXPECT_EQ(fList->Path(), fFolder);
  EXPECT_FALSE(fList->IsMovePossible(-1));

  // Without the link the list keeps a history of its own, empty at first.
  fList->SetShellLink(nullptr);
  EXPECT_NE(fList->History(), fLink.get());
  EXPECT_FALSE(fList->IsMovePossible(-1));
  ExpectListMove([&] { fList->SetPath(lBeta); });
  ExpectListMove([&] { fList->MoveInHistory(-1); }, 0); // one entry: nowhere back to
  ExpectListMove([&] { fList->SetPath(lAlpha); });
  ExpectListMove([&] { fList->MoveInHistory(-1); });
  EXPECT_EQ(fList->Path(), lBeta);
  EXPECT_EQ(TreePath(), fFolder); // the tree no longer follows
}

TEST_F(ShellListLinkTest, RefreshesReachTheOtherControls)
{
  fRecorder->Refreshes.clear();
  QSignalSpy lListed(fList.get(), &TQivShellList::Populated);
  Press(Qt::Key_F5);
  EXPECT_EQ(fRecorder->Refreshes, QList<TRefreshLevel>{rfFull});
  EXPECT_TRUE(lListed.count() > 0 || lListed.wait(cGuardMs)); // the list itself too

  // A refresh from elsewhere lists the folder again, a new file with it.
  WriteFile(fFolder + QStringLiteral("/late.txt"), "late");
  fList->SetAutomaticRefresh(false);
  lListed.clear();
  fLink->Refresh(fRecorder.get(), rfFull, nullptr);
  EXPECT_TRUE(lListed.count() > 0 || lListed.wait(cGuardMs));
  EXPECT_GE(ListRow("late.txt"), 0);
  EXPECT_EQ(fRecorder->Refreshes, QList<TRefreshLevel>{rfFull}); // not told its own refresh
}

TEST_F(ShellListLinkTest, FilesLeavingAFolderRefreshTheOtherControls)
{
  const QString lFile = fFolder + QStringLiteral("/gone.txt");
  struct TCase
  {
    TQivShellOperations Operations;
    QStringList Files;
    QList<TRefreshLevel> Expected;
  };
  const QList<TCase> lCases = {
      {{sopDelete, sopRemove}, {lFile}, {rfSmart}},
      {{sopDrag, sopMove, sopRemove}, {lFile}, {rfSmart}},
      {{sopDrop, sopMove}, {lFile}, {rfSmart}},
      {{sopCut, sopRemove}, {lFile}, {rfSmart}},
      {{sopDrop, sopCopy}, {lFile}, {}},
      {{sopPaste, sopAdd, sopCopy}, {lFile}, {}},
      {{sopRename}, {lFile}, {}},
      {{sopDelete, sopRemove}, {}, {}},
  };
  int lReported = 0;
  fList->OnOperation = [&](QObject* pSender, TQivShellOperations, const QStringList&, const QString&) {
    EXPECT_EQ(pSender, fList.get());
    ++lReported;
  };
  for (const TCase& lCase : lCases) {
    fRecorder->Refreshes.clear();
    const int lBefore = lReported;
    fList->DoOperation(lCase.Operations, lCase.Files, QString());
    EXPECT_EQ(fRecorder->Refreshes, lCase.Expected) << lCase.Operations.ToMask();
    EXPECT_EQ(lReported, lBefore + 1) << lCase.Operations.ToMask(); // still reported
  }
}

TEST_F(ShellListLinkTest, TheLinksFilterNarrowsTheFilesOfTheList)
{
  WriteFile(fFolder + QStringLiteral("/notes.log"), "log");
  WriteFile(fFolder + QStringLiteral("/data.bin"), "bin");
  fList->SetShowHidden(true);
  const auto lNames = [&] {
    QStringList lResult;
    for (int i = 0; i < fList->Model()->Count(); ++i)
      lResult.push_back(fList->Model()->Item(i).Caption());
    lResult.sort();
    return lResult;
  };
  const auto lFilterThroughLink = [&](const QString& pFilter) {
    QSignalSpy lListed(fList.get(), &TQivShellList::Populated);
    fLink->FilterChanged(fRecorder.get(), pFilter);
    EXPECT_TRUE(lListed.count() > 0 || lListed.wait(cGuardMs));
  };
  lFilterThroughLink(QStringLiteral("*.txt;*.log"));
  EXPECT_EQ(fList->Filter(), QStringLiteral("*.txt;*.log"));
  // Folders stay whatever their names.
  EXPECT_EQ(lNames(), QStringList({QStringLiteral(".hidden"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                   QStringLiteral("file.txt"), QStringLiteral("notes.log")}));
  // A file created later is filtered the same way.
  QSignalSpy lAdded(fList.get(), &TQivShellList::ItemAdded);
  WriteFile(fFolder + QStringLiteral("/later.bin"), "bin");
  WriteFile(fFolder + QStringLiteral("/later.txt"), "txt");
  ASSERT_TRUE(lAdded.wait(cGuardMs));
  EXPECT_EQ(lAdded.takeFirst().at(0).toByteArray(), QByteArray("later.txt"));
  EXPECT_EQ(fList->Model()->RowOfName("later.bin"), -1);

  // The same filter again reads nothing; none shows every file. (A reading the watch asked
  // for may still run: it ends first.)
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fList->IsPopulating(); }, cGuardMs));
  QSignalSpy lListed(fList.get(), &TQivShellList::Populated);
  fList->SetFilter(QStringLiteral("*.txt;*.log"));
  EXPECT_FALSE(fList->IsPopulating());
  lFilterThroughLink(QString());
  EXPECT_EQ(fList->Filter(), QStringLiteral("*"));
  EXPECT_GE(fList->Model()->RowOfName("data.bin"), 0);
  EXPECT_GE(fList->Model()->RowOfName("later.bin"), 0);

  // File-system only is kept by the list's browser; setting it reads the folder again.
  lListed.clear();
  fList->SetFileSystemOnly(true);
  EXPECT_TRUE(fList->FileSystemOnly());
  EXPECT_TRUE(fList->IsPopulating());
  ASSERT_TRUE(lListed.wait(cGuardMs));
}

TEST_F(ShellListLinkTest, CheckMarksAreTheLinksSelectionListInTreeAndList)
{
  fTree->SetCheckboxes(true);
  fList->SetCheckboxes(true);
  ASSERT_EQ(fList->Model()->SelectionList(), fSelection);
  const QModelIndex lAlphaNode = TreeChild(RootIndex(), "Alpha");
  const int lBetaRow = ListRow("beta");
  ASSERT_GE(lBetaRow, 0);
  ASSERT_GE(ListRow("Alpha"), 0);
  EXPECT_EQ(fList->GetItemSelectionState(ListRow("Alpha")), ssUnChecked);

  // Ticked in the tree: the list's row shows it.
  ASSERT_TRUE(Model().setData(lAlphaNode, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(fList->GetItemSelectionState(ListRow("Alpha")), ssChecked);
  EXPECT_EQ(fList->Model()->index(ListRow("Alpha"), 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

  // Ticked in the list: the tree's node and the folder above it show it.
  ASSERT_TRUE(fList->Model()->setData(fList->Model()->index(lBetaRow, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(fSelection->Paths().contains(fFolder + QStringLiteral("/beta/*")));
  EXPECT_EQ(TreeChild(RootIndex(), "beta").data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(TreeChild(TreeChild(RootIndex(), "beta"), "inner").data(TQivSelectionStateRole).toInt(), ssChecked);

  // Cleared by someone else: both show it.
  fSelection->Clear();
  EXPECT_EQ(fList->GetItemSelectionState(lBetaRow), ssUnChecked);
  EXPECT_EQ(lAlphaNode.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

  // Off the link the list keeps no marks of the link's.
  fList->SetShellLink(nullptr);
  EXPECT_EQ(fList->Model()->SelectionList(), nullptr);
}

} // namespace

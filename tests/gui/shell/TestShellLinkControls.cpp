// The shell controls of a window kept in step by one shell link: two folder trees, a path
// label and a recording control. A navigation in one reaches every other one once and never
// comes back to the control that made it; the label follows the file chosen.
#include "gui/shell/QivControls.PathLabel.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QSignalSpy>

namespace {

class ShellLinkControlsTest : public ShellTreeTest
{
protected:
  void SetUp() override
  {
    ShellTreeTest::SetUp();
    WriteFile(fFolder + QStringLiteral("/notes.txt"), "notes");
    fLink = std::make_unique<TQivShellLink>(Make<TFlatHistory>());
    fOther = std::make_unique<TQivShellTree>();
    fOtherTester = std::make_unique<QAbstractItemModelTester>(fOther->ShellModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    fOther->SetShowFiles(true);
    fOther->SetRoots({{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}});
    fLabel = std::make_unique<TQivPathLabel>(
        [](const QString& pPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pPath); });
    fRecorder = Make<TRecordingControl>();
    fTree->SetShellLink(fLink.get());
    fOther->SetShellLink(fLink.get());
    fLabel->SetShellLink(fLink.get());
    fLink->RegisterShellControl(fRecorder);
    fTree->OnSelectionChanged = [this](QObject*, const Ref<IItemIdList>& pItem) { fTreeTold.append(pItem->Path()); };
    fOther->OnSelectionChanged = [this](QObject*, const Ref<IItemIdList>& pItem) { fOtherTold.append(pItem->Path()); };
  }
  void TearDown() override
  {
    fLabel.reset();
    fOtherTester.reset();
    fOther.reset();
    ShellTreeTest::TearDown();
    fLink.reset();
  }

  static QString PathOf(const TQivShellTree& pTree)
  {
    const Ref<IItemIdList> lItem = pTree.SelectedItemIdList();
    return lItem ? lItem->Path() : QString();
  }

  std::unique_ptr<TQivShellLink> fLink;
  std::unique_ptr<TQivShellTree> fOther;
  std::unique_ptr<QAbstractItemModelTester> fOtherTester;
  std::unique_ptr<TQivPathLabel> fLabel;
  Ref<TRecordingControl> fRecorder;
  QStringList fTreeTold;
  QStringList fOtherTold;
};

TEST_F(ShellLinkControlsTest, AFolderChosenInOneTreeMovesTheOthersOnceAndNeverComesBack)
{
  const QString lBeta = fFolder + QStringLiteral("/beta");
  const QString lInner = lBeta + QStringLiteral("/inner");
  fRecorder->Paths.clear();
  fTreeTold.clear();
  fOtherTold.clear();

  Expanded(RootIndex());
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  EXPECT_EQ(PathOf(*fOther), lBeta);
  EXPECT_EQ(fRecorder->Paths, QStringList{lBeta}); // the other tree's own move is not told again
  EXPECT_EQ(fTreeTold, QStringList{lBeta});
  EXPECT_TRUE(fLabel->Path().isEmpty()); // a folder alone: the label names files

  // The other way round: the second tree goes down a level, the first follows.
  fRecorder->Paths.clear();
  fTreeTold.clear();
  ASSERT_TRUE(fOther->GotoFolder(lInner));
  EXPECT_EQ(PathOf(*fTree), lInner);
  EXPECT_EQ(fRecorder->Paths, QStringList{lInner});
  EXPECT_EQ(fTreeTold, QStringList{lInner});

  // A control outside the trees navigates: both trees move, the sender hears nothing back.
  fRecorder->Paths.clear();
  fLink->PathChanged(fRecorder.get(), TQivItemIdList::Parse(fFolder + QStringLiteral("/Alpha")));
  EXPECT_EQ(PathOf(*fTree), fFolder + QStringLiteral("/Alpha"));
  EXPECT_EQ(PathOf(*fOther), fFolder + QStringLiteral("/Alpha"));
  EXPECT_TRUE(fRecorder->Paths.isEmpty());
  EXPECT_EQ(fLink->CurrentFolderItemIdList()->Path(), fFolder + QStringLiteral("/Alpha"));
}

TEST_F(ShellLinkControlsTest, AFileChosenMovesTheTreesToItsFolderAndTheLabelToTheFile)
{
  const QString lFile = fFolder + QStringLiteral("/file.txt");
  const QString lNotes = fFolder + QStringLiteral("/notes.txt");
  fOther->expand(fOther->ShellModel()->index(0, 0));
  const QModelIndex lFileIndex =
      ChildNamed(*fOther->ShellModel(), fOther->ShellModel()->index(0, 0), QStringLiteral("file.txt"));
  ASSERT_TRUE(lFileIndex.isValid());
  fRecorder->Paths.clear();
  fTree->setCurrentIndex(ChildNamed(Model(), Expanded(RootIndex()), QStringLiteral("Alpha")));
  fRecorder->Paths.clear();
  fOtherTold.clear();

  // The tree without files goes to the file's folder; the label shows the file.
  fOther->setCurrentIndex(lFileIndex);
  EXPECT_EQ(PathOf(*fTree), fFolder);
  EXPECT_EQ(fRecorder->Paths, QStringList{fFolder});
  EXPECT_EQ(fRecorder->Files, QStringList{lFile});
  EXPECT_EQ(fLabel->Path(), lFile);
  EXPECT_EQ(fOtherTold, QStringList{lFile});

  // A tree that shows files, with the folder open, selects the file's own node.
  fTree->SetShowFiles(true);
  Expanded(RootIndex());
  fOther->setCurrentIndex(
      ChildNamed(*fOther->ShellModel(), fOther->ShellModel()->index(0, 0), QStringLiteral("notes.txt")));
  EXPECT_EQ(PathOf(*fTree), lNotes);
  EXPECT_EQ(fLabel->Path(), lNotes);
  EXPECT_EQ(fRecorder->Files, (QStringList{lFile, lNotes}));

  // The label moved by the link never moves the link itself.
  EXPECT_EQ(fLink->CurrentFolderItemIdList()->Path(), fFolder);
}

TEST_F(ShellLinkControlsTest, ControlsLeaveTheLinkWhenTheyGoOrTheLinkGoes)
{
  ASSERT_TRUE(fLink->IsRegistered(fLabel.get()));
  EXPECT_EQ(fLabel->GetShellLink(), fLink.get());
  // A refresh through the link reaches the label; one of check boxes does not.
  QSignalSpy lResolved(fLabel.get(), &TQivPathLabel::Resolved);
  fLabel->SetPath(fFolder + QStringLiteral("/file.txt"));
  ASSERT_TRUE(lResolved.wait(cGuardMs));
  lResolved.clear();
  fLink->Refresh(rfCheckboxes);
  fLink->Refresh(rfFull);
  ASSERT_TRUE(lResolved.wait(cGuardMs));
  EXPECT_EQ(lResolved.count(), 1);

  // Converted while it lives: the control's interface sits at an offset found through it.
  const IQivShellControl* lLabel = fLabel.get();
  fLabel.reset();
  EXPECT_FALSE(fLink->IsRegistered(lLabel));
  auto lLabel2 = std::make_unique<TQivPathLabel>(TQivItemIdListFactory{});
  lLabel2->SetShellLink(fLink.get());
  fTree->SetShellLink(nullptr);
  fOther->SetShellLink(nullptr);
  fLink.reset();
  EXPECT_EQ(lLabel2->GetShellLink(), nullptr);
}

} // namespace

TEST_F(ShellLinkControlsTest, ARenameInPlaceMovesTheOthersToTheNewNameARenameOutsideMovesNobody)
{
  Expanded(RootIndex());
  const QPersistentModelIndex lBeta = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  fTree->setCurrentIndex(lBeta);
  fRecorder->Paths.clear();
  fTreeTold.clear();
  ASSERT_TRUE(Model().setData(lBeta, QStringLiteral("gamma")));
  const QString lGamma = fFolder + QStringLiteral("/gamma");
  EXPECT_EQ(fRecorder->Paths, QStringList{lGamma});
  EXPECT_EQ(fTreeTold, QStringList{lGamma});
  EXPECT_EQ(PathOf(*fTree), lGamma); // the renaming tree is not moved back

  // Renamed by another process, the selected node keeps its selection: nothing is told.
  fRecorder->Paths.clear();
  fTreeTold.clear();
  // A rename before the watches are in place and caught up may come as a folder gone and one
  // made. The other tree followed to the new name through the link and watches its own
  // folders: were its selected node gone, it would move to a neighbour and the link would
  // move this tree along.
  WaitUntilWatchedAndCaughtUp(*fTree, Model());
  WaitUntilWatchedAndCaughtUp(*fOther, *fOther->ShellModel());
  RunOutside(QStringLiteral("mv"), {lGamma, fFolder + QStringLiteral("/aardvark")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return lBeta.data().toString() == QStringLiteral("aardvark"); }, cGuardMs));
  EXPECT_EQ(fTree->currentIndex(), QModelIndex(lBeta));
  EXPECT_EQ(PathOf(*fTree), fFolder + QStringLiteral("/aardvark"));
  EXPECT_TRUE(fRecorder->Paths.isEmpty()) << qPrintable(fRecorder->Paths.join(u','));
  EXPECT_TRUE(fTreeTold.isEmpty()) << qPrintable(fTreeTold.join(u','));
}

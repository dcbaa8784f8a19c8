// The folder tree's work beside the main thread: a level continued on the worker pool and
// merged queued, and the watches whose records arrive from the notifier's reader thread
// (also run under ThreadSanitizer); icons made on the worker pool and answered queued,
// dropped for nodes gone meanwhile.
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QSignalSpy>

TEST_F(ShellTreeTest, LargeLevelShowsTheFirstEntriesAtOnceAndTheRestFromTheBackground)
{
  const QString lBig = fFolder + QStringLiteral("/Alpha");
  const int lCount = cMaxEntriesListedAtOnce + 300;
  for (int i = 0; i < lCount; ++i)
    ASSERT_TRUE(QDir().mkdir(lBig + QStringLiteral("/d%1").arg(i, 5, 10, QLatin1Char('0'))));
  Expanded(RootIndex());
  const QModelIndex lAlpha = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  EXPECT_EQ(Model().rowCount(lAlpha), cMaxEntriesListedAtOnce);
  EXPECT_TRUE(Model().IsListingInBackground());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Model().IsListingInBackground(); }, cGuardMs));
  ASSERT_EQ(Model().rowCount(lAlpha), lCount);
  const QStringList lCaptions = Captions(Model(), lAlpha);
  QStringList lSorted = lCaptions;
  lSorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(lCaptions, lSorted);
  EXPECT_EQ(QSet<QString>(lCaptions.begin(), lCaptions.end()).size(), lCount);
}

TEST_F(ShellTreeTest, ExpandedFoldersAreWatchedOneByOneAndFollowAnotherProcess)
{
  Expanded(RootIndex());
  EXPECT_EQ(fTree->WatchedFolders(), QStringList{fFolder});
  const QModelIndex lBeta = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  EXPECT_EQ(fTree->WatchedFolders().size(), 2); // never the folders below, only what is open

  RunOutside(QStringLiteral("mkdir"), {fFolder + QStringLiteral("/gamma")});
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return ChildNamed(Model(), RootIndex(), QStringLiteral("gamma")).isValid(); }, cGuardMs));
  RunOutside(QStringLiteral("mv"), {fFolder + QStringLiteral("/gamma"), fFolder + QStringLiteral("/delta")});
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return ChildNamed(Model(), RootIndex(), QStringLiteral("delta")).isValid() &&
               !ChildNamed(Model(), RootIndex(), QStringLiteral("gamma")).isValid();
      },
      cGuardMs));
  RunOutside(QStringLiteral("rmdir"),
             {fFolder + QStringLiteral("/beta/inner"), fFolder + QStringLiteral("/beta/other")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return Model().rowCount(lBeta) == 0; }, cGuardMs));
  EXPECT_EQ(Captions(Model(), RootIndex()),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("delta")}));

  fTree->collapse(lBeta);
  EXPECT_EQ(fTree->WatchedFolders(), QStringList{fFolder});

  // Changed while collapsed, unwatched: expanded again, it shows the folder as it is now.
  const QString lBetaPath = fFolder + QStringLiteral("/beta");
  for (const QStringList& lMade : {QStringList{QStringLiteral("late")}, QStringList{QStringLiteral("later")}}) {
    const QStringList lGone = Captions(Model(), lBeta);
    if (!lGone.isEmpty())
      RunOutside(QStringLiteral("rmdir"), {lBetaPath + QLatin1Char('/') + lGone.front()});
    RunOutside(QStringLiteral("mkdir"), {lBetaPath + QLatin1Char('/') + lMade.front()});
    fTree->expand(lBeta);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Captions(Model(), lBeta) == lMade; }, cGuardMs))
        << qPrintable(Captions(Model(), lBeta).join(u','));
    fTree->collapse(lBeta);
  }
}

TEST_F(ShellTreeTest, SubFolderTestsOfNodesReplacedOrGoneMeanwhileAreDropped)
{
  const QString lWide = fFolder + QStringLiteral("/Alpha");
  const int lCount = 400;
  for (int i = 0; i < lCount; ++i) {
    const QString lChild = lWide + QStringLiteral("/d%1").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkdir(lChild));
    if (i % 2 == 0) {
      ASSERT_TRUE(QDir().mkdir(lChild + QStringLiteral("/sub")));
    }
  }
  const QList<TQivShellTreeRoot> lRoots{{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}};
  // A model of its own (a model tester would list every level). Levels replaced while
  // their tests run on the workers: the late answers find no node.
  TQivShellTreeModel lModel;
  const auto lFillAlpha = [&lModel] {
    lModel.FillNow(lModel.NodeOf(lModel.index(0, 0)));
    lModel.FillNow(lModel.NodeOf(ChildNamed(lModel, lModel.index(0, 0), QStringLiteral("Alpha"))));
  };
  for (int lRound = 0; lRound < 5; ++lRound) {
    lModel.SetRoots(lRoots);
    lFillAlpha();
  }
  QSignalSpy lDone(&lModel, &TQivShellTreeModel::SubFolderTestsDone);
  if (lModel.IsTestingSubFolders()) {
    ASSERT_TRUE(lDone.wait(cGuardMs));
  }
  const QModelIndex lAlpha = ChildNamed(lModel, lModel.index(0, 0), QStringLiteral("Alpha"));
  ASSERT_EQ(lModel.rowCount(lAlpha), lCount);
  for (int lRow = 0; lRow < lCount; ++lRow) {
    const QModelIndex lIndex = lModel.index(lRow, 0, lAlpha);
    EXPECT_TRUE(lModel.canFetchMore(lIndex));
    EXPECT_EQ(lModel.hasChildren(lIndex), lIndex.data().toString().mid(1).toInt() % 2 == 0)
        << qPrintable(lIndex.data().toString());
  }

  // A model that goes while its tests run: they stop, and nothing reaches it.
  {
    TQivShellTreeModel lGoing;
    lGoing.SetRoots(lRoots);
    lGoing.FillNow(lGoing.NodeOf(lGoing.index(0, 0)));
    lGoing.FillNow(lGoing.NodeOf(ChildNamed(lGoing, lGoing.index(0, 0), QStringLiteral("Alpha"))));
    EXPECT_TRUE(lGoing.IsTestingSubFolders());
  }
  QCoreApplication::processEvents();
}

TEST_F(ShellTreeTest, AFolderRenamedByAnotherProcessKeepsItsLevelsExpansionSelectionAndWatches)
{
  Expanded(RootIndex());
  const QPersistentModelIndex lBeta = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  const QPersistentModelIndex lInner = Expanded(ChildNamed(Model(), lBeta, QStringLiteral("inner")));
  fTree->setCurrentIndex(lInner);
  // A rename before the watches are in place and caught up may come as a folder gone and one
  // made.
  WaitUntilWatchedAndCaughtUp(*fTree, Model());
  QStringList lAnnounced;
  fTree->OnSelectionChanged = [&](QObject*, const Ref<IItemIdList>& pItem) { lAnnounced.append(pItem->Path()); };

  // Renamed to a name sorted before its sibling: the same node moves to its new row.
  const QString lNew = fFolder + QStringLiteral("/aardvark");
  RunOutside(QStringLiteral("mv"), {fFolder + QStringLiteral("/beta"), lNew});
  EXPECT_TRUE(QTest::qWaitFor([&] { return lBeta.data().toString() == QStringLiteral("aardvark"); }, cGuardMs));
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("aardvark"), QStringLiteral("Alpha")}));
  EXPECT_EQ(lBeta.row(), 0);
  EXPECT_TRUE(fTree->isExpanded(lBeta));
  EXPECT_TRUE(fTree->isExpanded(lInner));
  EXPECT_EQ(Captions(Model(), lBeta), (QStringList{QStringLiteral("inner"), QStringLiteral("other")}));
  EXPECT_EQ(fTree->currentIndex(), QModelIndex(lInner));
  EXPECT_EQ(fTree->SelectedFolder(), lNew + QStringLiteral("/inner"));
  EXPECT_EQ(Model().NodeOf(ChildNamed(Model(), lBeta, QStringLiteral("other")))->Path(),
            lNew + QStringLiteral("/other"));
  EXPECT_TRUE(lAnnounced.isEmpty()) << qPrintable(lAnnounced.join(u','));
  QStringList lWatched = fTree->WatchedFolders();
  lWatched.sort();
  EXPECT_EQ(lWatched, (QStringList{fFolder, lNew, lNew + QStringLiteral("/inner")}));

  // The moved watches report: a folder made below the renamed one appears.
  RunOutside(QStringLiteral("mkdir"), {lNew + QStringLiteral("/inner/deep")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return ChildNamed(Model(), lInner, QStringLiteral("deep")).isValid(); }, cGuardMs));
}

TEST_F(ShellTreeTest, NodesDrawnShowAProvisionalIconAtOnceAndTheirOwnFromTheWorkers)
{
  // A link to a file: its extension's icon at once, its own (with the link emblem) later.
  ASSERT_EQ(::symlink(qPrintable(fFolder + QStringLiteral("/file.txt")),
                      qPrintable(fFolder + QStringLiteral("/shortcut.txt"))),
            0);
  WriteFile(fFolder + QStringLiteral("/never.txt"), "never drawn");
  const QList<TQivShellTreeRoot> lRoots{{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}};
  // A model of its own: no view or tester asks for icons behind the test's back.
  TQivShellTreeModel lModel;
  lModel.SetShowFiles(true);
  lModel.SetRoots(lRoots);
  lModel.FillNow(lModel.NodeOf(lModel.index(0, 0)));
  const QModelIndex lRoot = lModel.index(0, 0);
  QSignalSpy lChanged(&lModel, &QAbstractItemModel::dataChanged);

  struct TCase
  {
    const char* Name;
    int Provisional; // the icon shown at once, nothing read for it
    int Own;         // the item's own, as the folder list's routine reads it
  };
  const QString lLink = fFolder + QStringLiteral("/shortcut.txt");
  const QString lBeta = fFolder + QStringLiteral("/beta");
  const TCase lCases[] = {
      {"shortcut.txt", TQivSystemImageList::GetIndexFromPathByExt(lLink, si_Small, false),
       TQivSystemImageList::GetIndexFromPath(lLink, si_Small, false)},
      {"beta", TQivSystemImageList::GetFolderIconNumber(false),
       TQivSystemImageList::GetIndexFromPath(lBeta, si_Small, false)},
  };
  ASSERT_EQ(TQivSystemImageList::EmblemsOf(lCases[0].Own), uint8_t(ieLink));
  for (const TCase& lCase : lCases) {
    const QModelIndex lIndex = ChildNamed(lModel, lRoot, QLatin1String(lCase.Name));
    ASSERT_TRUE(lIndex.isValid()) << lCase.Name;
    EXPECT_FALSE(lIndex.data(Qt::DecorationRole).value<QIcon>().isNull()) << lCase.Name;
    EXPECT_EQ(lModel.NodeOf(lIndex)->IconNumber, lCase.Provisional) << lCase.Name;
    EXPECT_FALSE(lModel.NodeOf(lIndex)->IconLoaded) << lCase.Name;
  }
  EXPECT_TRUE(lModel.IsLoadingIcons());
  ASSERT_TRUE(WaitForIcons(lModel));
  for (const TCase& lCase : lCases) {
    const QModelIndex lIndex = ChildNamed(lModel, lRoot, QLatin1String(lCase.Name));
    EXPECT_EQ(lModel.NodeOf(lIndex)->IconNumber, lCase.Own) << lCase.Name;
    EXPECT_TRUE(lModel.NodeOf(lIndex)->IconLoaded) << lCase.Name;
  }
  // Only the link's icon changed, and only it was drawn again (the sub-folder tests of the
  // level tell of their own).
  QModelIndexList lRedrawn;
  for (const QList<QVariant>& lSignal : lChanged)
    if (lSignal.at(2).value<QList<int>>().contains(Qt::DecorationRole))
      lRedrawn.append(lSignal.at(0).toModelIndex());
  EXPECT_EQ(lRedrawn, QModelIndexList{ChildNamed(lModel, lRoot, QStringLiteral("shortcut.txt"))});
  // A node never drawn was never asked for.
  EXPECT_EQ(lModel.NodeOf(ChildNamed(lModel, lRoot, QStringLiteral("never.txt")))->IconNumber, -2);

  // Selected: the open form is asked for ahead of the opening.
  TQivShellTreeNode* lBetaNode = lModel.NodeOf(ChildNamed(lModel, lRoot, QStringLiteral("beta")));
  lModel.PrepareSelectedIcon(lBetaNode);
  EXPECT_TRUE(lModel.IsLoadingIcons());
  ASSERT_TRUE(WaitForIcons(lModel));
  EXPECT_EQ(lBetaNode->OpenedIconNumber, TQivSystemImageList::GetIndexFromPath(lBeta, si_Small, true));
  EXPECT_EQ(TQivSystemImageList::IconNameOf(lBetaNode->OpenedIconNumber), QStringLiteral("folder-open"));
}

TEST_F(ShellTreeTest, NodesGoneBeforeTheirIconsArriveAreNotTouched)
{
  const QString lWide = fFolder + QStringLiteral("/Alpha");
  const int lCount = 300;
  for (int i = 0; i < lCount; ++i)
    WriteFile(lWide + QStringLiteral("/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "x");
  const QList<TQivShellTreeRoot> lRoots{{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}};
  TQivShellTreeModel lModel;
  lModel.SetShowFiles(true);
  lModel.SetRoots(lRoots);
  lModel.FillNow(lModel.NodeOf(lModel.index(0, 0)));
  TQivShellTreeNode* lAlphaNode = lModel.NodeOf(ChildNamed(lModel, lModel.index(0, 0), QStringLiteral("Alpha")));
  lModel.FillNow(lAlphaNode);
  const QModelIndex lAlpha = lModel.IndexOf(lAlphaNode);
  ASSERT_EQ(lModel.rowCount(lAlpha), lCount);
  // Every row drawn, then every other one gone before the workers answer.
  for (int lRow = 0; lRow < lCount; ++lRow)
    lModel.index(lRow, 0, lAlpha).data(Qt::DecorationRole);
  QSet<QString> lKept;
  for (int lRow = lCount - 1; lRow >= 0; --lRow) {
    TQivShellTreeNode* lNode = lModel.NodeOf(lModel.index(lRow, 0, lAlpha));
    if (lRow % 2 == 0)
      lModel.RemoveNode(lNode);
    else
      lKept.insert(lNode->Caption);
  }
  QSignalSpy lChanged(&lModel, &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(WaitForIcons(lModel)); // the dropped answers count down too
  ASSERT_EQ(lModel.rowCount(lAlpha), lCount / 2);
  for (int lRow = 0; lRow < lModel.rowCount(lAlpha); ++lRow) {
    const TQivShellTreeNode* lNode = lModel.NodeOf(lModel.index(lRow, 0, lAlpha));
    EXPECT_TRUE(lKept.contains(lNode->Caption));
    EXPECT_TRUE(lNode->IconLoaded) << qPrintable(lNode->Caption);
  }
  // What was told went to nodes that are there.
  for (const QList<QVariant>& lSignal : lChanged) {
    const QModelIndex lIndex = lSignal.at(0).toModelIndex();
    ASSERT_TRUE(lIndex.isValid());
    EXPECT_TRUE(lKept.contains(lModel.NodeOf(lIndex)->Caption)) << qPrintable(lModel.NodeOf(lIndex)->Caption);
  }

  // A renamed node forgets the icons asked for its old name: only its new name's arrive.
  lModel.SetShowOverlayIcons(false); // every icon asked again when next drawn
  lModel.SetShowOverlayIcons(true);
  const QModelIndex lFirst = lModel.index(0, 0, lAlpha);
  lFirst.data(Qt::DecorationRole);
  EXPECT_TRUE(lModel.IsLoadingIcons());
  ASSERT_TRUE(lModel.setData(lFirst, QStringLiteral("renamed.png")));
  const QModelIndex lRenamed = ChildNamed(lModel, lAlpha, QStringLiteral("renamed.png"));
  ASSERT_TRUE(lRenamed.isValid());
  lRenamed.data(Qt::DecorationRole);
  ASSERT_TRUE(WaitForIcons(lModel));
  EXPECT_EQ(lModel.NodeOf(lRenamed)->IconNumber,
            TQivSystemImageList::GetIndexFromPath(lWide + QStringLiteral("/renamed.png"), si_Small, false));
}

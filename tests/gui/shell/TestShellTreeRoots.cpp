// The folder tree's top level offscreen: the roots of each MultipleRoots mode on a fixture
// home, rooting at a special folder and at a file-system folder (a file, a missing folder
// and an empty value refused or ignored without changing anything), the first root's check
// box, roots added by going to a folder no root holds, and new folders of the first level
// becoming roots; folders added to the bookmarks and removed from them, and the bookmarks
// file rewritten safely; the desktop's places as roots (Quick Access, Libraries, the
// network listed on a worker). The model tester (fatal) watches every tree.
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/stat.h>

namespace {

// A home with XDG folders, a bookmark, hidden folders and a trash, as HOME and the XDG
// variables for as long as it lives.
class TFixtureHome
{
public:
  TFixtureHome()
  {
    EXPECT_TRUE(fTemp.isValid());
    Home = fTemp.path() + QStringLiteral("/home");
    for (const char* lFolder : {"Desktop", "Docs", "Music", "Projects/korvalin", ".config/gtk-3.0", ".cache",
                                ".local/share/Trash/files", ".local/share/Trash/info"})
      MakeFolder(Home + QLatin1Char('/') + QLatin1String(lFolder));
    WriteFile(Home + QStringLiteral("/notes.txt"), "notes");
    WriteFile(Home + QStringLiteral("/.config/user-dirs.dirs"),
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
              "XDG_DOWNLOAD_DIR=\"$HOME\"\nXDG_PICTURES_DIR=\"$HOME\"\nXDG_PUBLICSHARE_DIR=\"$HOME\"\n"
              "XDG_TEMPLATES_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME\"\n");
    WriteFile(Home + QStringLiteral("/.config/gtk-3.0/bookmarks"),
              EncodedFileUri(Home + QStringLiteral("/Projects")) + " Work\n");
  }

  QString Home;

private:
  QTemporaryDir fTemp;
  TScopedEnvironmentVariable fHome{"HOME", EncodeFileName(fTemp.path() + QStringLiteral("/home"))};
  TScopedEnvironmentVariable fConfig{"XDG_CONFIG_HOME", EncodeFileName(fTemp.path() + QStringLiteral("/home/.config"))};
  TScopedEnvironmentVariable fData{"XDG_DATA_HOME",
                                   EncodeFileName(fTemp.path() + QStringLiteral("/home/.local/share"))};
};

// "caption<TAB>path" per root, the trashes of this machine's other volumes left out.
QStringList RootLines(const TQivShellTreeModel& pModel)
{
  QStringList lLines;
  for (int lRow = 0; lRow < pModel.rowCount(); ++lRow) {
    const TQivShellTreeNode* lNode = pModel.NodeOf(pModel.index(lRow, 0));
    if (!lNode->Caption.startsWith(QStringLiteral("Trash (")))
      lLines.append(lNode->Caption + QLatin1Char('\t') + lNode->Path());
  }
  return lLines;
}

// A tree under the fatal model tester. The tester lists every level it finds after each
// change of data: a tree whose check boxes change below Computer goes without it (it would
// list the whole file system).
struct TTestedTree
{
  explicit TTestedTree(bool pTested = true)
  {
    if (pTested)
      Tester = std::make_unique<QAbstractItemModelTester>(Tree.ShellModel(),
                                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    Tree.resize(300, 400);
  }
  TQivShellTreeModel& Model() { return *Tree.ShellModel(); }

  TQivShellTree Tree;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

} // namespace

TEST(ShellTreeTopLevel, EachModeBuildsItsRootsForAFixtureHome)
{
  const TFixtureHome lHome;
  const QString lH = lHome.Home;
  struct TCase
  {
    const char* Name;
    std::function<void(TQivShellTree&)> Set;
    TMultipleRoots Mode;
    TQivShellFolder RootedAt;
    QStringList Roots;
    bool FirstExpanded;
    QString Selected; // the first root's path, or what was selected before and is held
  };
  const QList<TCase> lCases = {
      {"auto: the places, Computer, the desktop's folders", [](TQivShellTree& pTree) { pTree.PopulateRoots(); }, mrAuto,
       SF_DESKTOP,
       QStringList{QStringLiteral("Quick Access\t"), QStringLiteral("Computer\t"), QStringLiteral("Home\t") + lH,
                   QStringLiteral("Desktop\t") + lH + QStringLiteral("/Desktop"),
                   QStringLiteral("Docs\t") + lH + QStringLiteral("/Docs"),
                   QStringLiteral("Music\t") + lH + QStringLiteral("/Music"),
                   QStringLiteral("Work\t") + lH + QStringLiteral("/Projects"),
                   QStringLiteral("Trash\t") + lH + QStringLiteral("/.local/share/Trash/files"),
                   QStringLiteral("Libraries\t"), QStringLiteral("Network\t")},
       true, QString()},
      {"single root at home", [](TQivShellTree& pTree) { pTree.SetRootedAt(SF_PROFILE); }, mrSingleRoot, SF_PROFILE,
       QStringList{QStringLiteral("Home\t") + lH}, true, lH},
      {"single root at the documents", [](TQivShellTree& pTree) { pTree.SetRootedAt(SF_PERSONAL); }, mrSingleRoot,
       SF_PERSONAL, QStringList{QStringLiteral("Docs\t") + lH + QStringLiteral("/Docs")}, true,
       lH + QStringLiteral("/Docs")},
      {"single root at no folder is Computer",
       [](TQivShellTree& pTree) {
         pTree.SetMultipleRoots(mrSingleRoot);
         pTree.SetRootedAt(SF_INVALID);
       },
       mrSingleRoot, SF_DRIVES, QStringList{QStringLiteral("Computer\t")}, true,
       lH + QStringLiteral("/Desktop")}, // the desktop's root was selected before
      {"first level of home, hidden folders and files left out",
       [](TQivShellTree& pTree) {
         pTree.SetMultipleRoots(mrFirstLevel);
         pTree.SetRootedAt(SF_PROFILE);
       },
       mrFirstLevel, SF_PROFILE,
       QStringList{QStringLiteral("Desktop\t") + lH + QStringLiteral("/Desktop"),
                   QStringLiteral("Docs\t") + lH + QStringLiteral("/Docs"),
                   QStringLiteral("Music\t") + lH + QStringLiteral("/Music"),
                   QStringLiteral("Projects\t") + lH + QStringLiteral("/Projects")},
       false, lH + QStringLiteral("/Desktop")},
      {"multiple roots: what the owner adds",
       [lH](TQivShellTree& pTree) {
         pTree.PopulateRoots();
         pTree.SetMultipleRoots(mrMultipleRoots);
         pTree.ClearRoots();
         pTree.PopulateRoots(); // builds nothing itself
         EXPECT_NE(pTree.AddRoot(TQivItemIdList::Parse(lH + QStringLiteral("/Music")), true), nullptr);
         EXPECT_NE(pTree.AddRoot(TQivItemIdList::Parse(lH + QStringLiteral("/Projects")), false), nullptr);
         EXPECT_EQ(pTree.AddRoot(TQivItemIdList::Parse(lH + QStringLiteral("/missing")), false), nullptr);
         EXPECT_EQ(pTree.AddRoot(nullptr, false), nullptr);
       },
       mrMultipleRoots, SF_INVALID,
       QStringList{QStringLiteral("Music\t") + lH + QStringLiteral("/Music"),
                   QStringLiteral("Projects\t") + lH + QStringLiteral("/Projects")},
       true, QString()}, // roots added select nothing
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TTestedTree lTested;
    lCase.Set(lTested.Tree);
    EXPECT_EQ(lTested.Tree.MultipleRoots(), lCase.Mode);
    EXPECT_EQ(lTested.Tree.RootedAt(), lCase.RootedAt);
    EXPECT_EQ(RootLines(lTested.Model()), lCase.Roots);
    ASSERT_GT(lTested.Model().rowCount(), 0);
    EXPECT_EQ(lTested.Tree.isExpanded(lTested.Model().index(0, 0)), lCase.FirstExpanded);
    EXPECT_EQ(lTested.Tree.SelectedFolder(), lCase.Selected);
  }
}

TEST(ShellTreeTopLevel, SpecialFolderGoesToItsRootOrFolderAndIsAnsweredForTheSelection)
{
  const TFixtureHome lHome;
  // Without the model tester: going down below Computer's drives would have it list the
  // whole file system.
  TTestedTree lTested(false);
  TQivShellTree& lTree = lTested.Tree;
  lTree.PopulateRoots();
  struct TCase
  {
    TQivShellFolder Set;
    QString Selected;
    TQivShellFolder Answer;
  };
  const QString lTrash = lHome.Home + QStringLiteral("/.local/share/Trash/files");
  for (const TCase& lCase : {TCase{SF_PROFILE, lHome.Home, SF_PROFILE}, //
                             TCase{SF_PERSONAL, lHome.Home + QStringLiteral("/Docs"), SF_PERSONAL},
                             TCase{SF_BITBUCKET, lTrash, SF_BITBUCKET}, TCase{SF_DRIVES, QString(), SF_DRIVES},
                             // what names no folder changes nothing
                             TCase{SF_FILESYSTEMFOLDER, QString(), SF_DRIVES}, TCase{SF_UNKNOWN, QString(), SF_DRIVES},
                             TCase{SF_INVALID, QString(), SF_DRIVES}}) {
    SCOPED_TRACE(EnumValueName(lCase.Set).toStdString());
    lTree.SetSpecialFolder(lCase.Set);
    EXPECT_EQ(lTree.SelectedFolder(), lCase.Selected);
    EXPECT_EQ(lTree.SpecialFolder(), lCase.Answer);
  }
  // A plain folder, also when a bookmark's root shows it.
  lTree.SetSelectedItemIdList(TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Projects/korvalin")));
  EXPECT_EQ(lTree.SelectedFolder(), lHome.Home + QStringLiteral("/Projects/korvalin"));
  EXPECT_EQ(lTree.SpecialFolder(), SF_FILESYSTEMFOLDER);
  // Nil and invalid items change nothing, nor does what the shell link vetoes.
  lTree.SetSelectedItemIdList(nullptr);
  lTree.SetSelectedItemIdList(TQivItemIdList::Parse(lHome.Home + QStringLiteral("/missing")));
  EXPECT_EQ(lTree.SelectedFolder(), lHome.Home + QStringLiteral("/Projects/korvalin"));
  TQivShellLink lLink(CreateShellHistory());
  lLink.OnNavigating = [](IInterface*, const Ref<IItemIdList>&, bool& pCancel) { pCancel = true; };
  lTree.SetShellLink(&lLink);
  lTree.SetSpecialFolder(SF_PROFILE);
  lTree.SetSelectedItemIdList(TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Music")));
  EXPECT_EQ(lTree.SelectedFolder(), lHome.Home + QStringLiteral("/Projects/korvalin"));
  lTree.SetShellLink(nullptr);
  // Nothing selected: no special folder.
  lTree.setCurrentIndex(QModelIndex());
  EXPECT_EQ(lTree.SpecialFolder(), SF_INVALID);
  // Without a root of its own: its folder below the root that holds it.
  lTree.SetRootedAt(SF_PROFILE);
  lTree.SetSpecialFolder(SF_PERSONAL);
  EXPECT_EQ(lTree.SelectedFolder(), lHome.Home + QStringLiteral("/Docs"));
  EXPECT_EQ(lTree.SpecialFolder(), SF_PERSONAL);
}

TEST(ShellTreeTopLevel, TheFirstShowBuildsTheRootsUnlessAskedNotToTrashRootsAsAsked)
{
  const TFixtureHome lHome;
  const QString lTrash = QStringLiteral("Trash\t") + lHome.Home + QStringLiteral("/.local/share/Trash/files");
  const QStringList lBuilt = [] {
    TTestedTree lTested(false);
    lTested.Tree.PopulateRoots();
    return RootLines(lTested.Model());
  }();
  ASSERT_TRUE(lBuilt.contains(lTrash));
  // Without the model tester: it would list every level below Computer's drives.
  {
    TTestedTree lTested(false);
    lTested.Tree.show();
    EXPECT_EQ(RootLines(lTested.Model()), lBuilt);
    // Only the first show builds them.
    lTested.Tree.ClearRoots();
    lTested.Tree.hide();
    lTested.Tree.show();
    EXPECT_EQ(lTested.Model().rowCount(), 0);
  }
  {
    TTestedTree lTested(false);
    lTested.Tree.SetNoFillOnStartup(true);
    lTested.Tree.show();
    EXPECT_EQ(lTested.Model().rowCount(), 0);
  }
  {
    // Roots given before the first show stay.
    TTestedTree lTested(false);
    lTested.Tree.AddRoot(TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Music")), false);
    lTested.Tree.show();
    EXPECT_EQ(RootLines(lTested.Model()),
              QStringList{QStringLiteral("Music\t") + lHome.Home + QStringLiteral("/Music")});
  }
  {
    TTestedTree lTested(false);
    lTested.Tree.SetShowRecycleBin(false);
    lTested.Tree.PopulateRoots();
    QStringList lWithout = lBuilt;
    lWithout.removeAll(lTrash);
    EXPECT_EQ(RootLines(lTested.Model()), lWithout);
    lTested.Tree.SetShowRecycleBin(true);
    EXPECT_EQ(RootLines(lTested.Model()), lBuilt);
    lTested.Tree.SetShowRecycleBin(false);
    EXPECT_EQ(RootLines(lTested.Model()), lWithout);
  }
}

TEST(ShellTreeTopLevel, EachRootAfterTheFirstHasARowsSpaceAboveItUnlessSingleSpaced)
{
  const TFixtureHome lHome;
  TTestedTree lTested;
  TQivShellTree& lTree = lTested.Tree;
  lTree.SetRoots(
      {{QStringLiteral("Music"), TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Music")), SF_FILESYSTEMFOLDER},
       {QStringLiteral("Projects"), TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Projects")),
        SF_FILESYSTEMFOLDER},
       {QStringLiteral("Docs"), TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Docs")), SF_FILESYSTEMFOLDER}});
  lTree.show();
  const QModelIndex lProjects = lTested.Model().index(1, 0);
  lTree.expand(lProjects);
  QCoreApplication::processEvents(); // laid out
  const QModelIndex lChild = lTested.Model().index(0, 0, lProjects);
  ASSERT_TRUE(lChild.isValid());
  const int lRow = lTree.visualRect(lTested.Model().index(0, 0)).height();
  ASSERT_GT(lRow, 0);
  EXPECT_EQ(lTree.visualRect(lProjects).height(), 2 * lRow);
  EXPECT_EQ(lTree.visualRect(lTested.Model().index(2, 0)).height(), 2 * lRow);
  EXPECT_EQ(lTree.visualRect(lChild).height(), lRow);
  // A click in the space selects nothing; one on the row below it does.
  lTree.setCurrentIndex(lTested.Model().index(0, 0));
  const QRect lProjectsRect = lTree.visualRect(lProjects);
  QTest::mouseClick(lTree.viewport(), Qt::LeftButton, Qt::NoModifier, lProjectsRect.topLeft() + QPoint(40, 2));
  EXPECT_EQ(lTree.currentIndex(), lTested.Model().index(0, 0));
  QTest::mouseClick(lTree.viewport(), Qt::LeftButton, Qt::NoModifier, lProjectsRect.bottomLeft() + QPoint(40, -2));
  EXPECT_EQ(lTree.currentIndex(), lProjects);

  lTree.SetSingleSpacedRoots(true);
  QCoreApplication::processEvents();
  for (const QModelIndex& lIndex : {lTested.Model().index(0, 0), lProjects, lChild, lTested.Model().index(2, 0)})
    EXPECT_EQ(lTree.visualRect(lIndex).height(), lRow) << qPrintable(lIndex.data().toString());
}

TEST(ShellTreeTopLevel, ARefreshOfAnEmptyTreeBuildsItsTopLevel)
{
  const TFixtureHome lHome;
  TTestedTree lTested;
  lTested.Tree.SetMultipleRoots(mrFirstLevel);
  lTested.Tree.SetRootedAtFileSystemFolder(lHome.Home + QStringLiteral("/Projects"));
  lTested.Tree.ClearRoots();
  ASSERT_EQ(lTested.Model().rowCount(), 0);
  lTested.Tree.FullRefresh();
  EXPECT_EQ(RootLines(lTested.Model()),
            QStringList{QStringLiteral("korvalin\t") + lHome.Home + QStringLiteral("/Projects/korvalin")});
}

TEST(ShellTreeTopLevel, RootingAtAFileSystemFolderTakesExistingFoldersOnly)
{
  const TFixtureHome lHome;
  TTestedTree lTested;
  TQivShellTree& lTree = lTested.Tree;
  const QString lProjects = lHome.Home + QStringLiteral("/Projects");
  lTree.SetRootedAtFileSystemFolder(lProjects);
  EXPECT_EQ(lTree.RootedAtFileSystemFolder(), lProjects);
  EXPECT_EQ(lTree.RootedAt(), SF_FILESYSTEMFOLDER);
  EXPECT_EQ(lTree.MultipleRoots(), mrSingleRoot);
  const QStringList lRooted = {QStringLiteral("Projects\t") + lProjects};
  EXPECT_EQ(RootLines(lTested.Model()), lRooted);
  EXPECT_EQ(Captions(lTested.Model(), lTested.Model().index(0, 0)), QStringList{QStringLiteral("korvalin")});

  // A file, a folder that is not there and a relative path: the error, and nothing changes.
  const QString lPrefix = QStringLiteral("TQivShellTree cannot be rooted at a file or non existing folder. Path: ");
  for (const QString& lBad : {lHome.Home + QStringLiteral("/notes.txt"), lHome.Home + QStringLiteral("/missing"),
                              QStringLiteral("Projects")}) {
    SCOPED_TRACE(qPrintable(lBad));
    try {
      lTree.SetRootedAtFileSystemFolder(lBad);
      ADD_FAILURE() << "accepted";
    } catch (const ENavloraError& lError) {
      EXPECT_EQ(lError.Message(), lPrefix + lBad);
    }
    EXPECT_EQ(lTree.RootedAtFileSystemFolder(), lProjects);
    EXPECT_EQ(lTree.RootedAt(), SF_FILESYSTEMFOLDER);
    EXPECT_EQ(RootLines(lTested.Model()), lRooted);
  }

  // Rooted at a special folder again: the folder is forgotten.
  lTree.SetRootedAt(SF_MY_MUSIC);
  EXPECT_TRUE(lTree.RootedAtFileSystemFolder().isEmpty());
  EXPECT_EQ(RootLines(lTested.Model()), QStringList{QStringLiteral("Music\t") + lHome.Home + QStringLiteral("/Music")});

  // An empty value is only stored.
  lTree.SetRootedAtFileSystemFolder(lProjects);
  lTree.SetRootedAtFileSystemFolder(QString());
  EXPECT_TRUE(lTree.RootedAtFileSystemFolder().isEmpty());
  EXPECT_EQ(lTree.RootedAt(), SF_FILESYSTEMFOLDER);
  EXPECT_EQ(RootLines(lTested.Model()), lRooted);
  // Rooted at a file-system folder without one: nothing to show.
  lTree.SetRootedAt(SF_FILESYSTEMFOLDER);
  EXPECT_EQ(lTree.RootedAt(), SF_FILESYSTEMFOLDER);
  EXPECT_EQ(lTested.Model().rowCount(), 0);
}

TEST(ShellTreeTopLevel, RebuildingKeepsTheSelectionWhereTheNewRootsHoldIt)
{
  const TFixtureHome lHome;
  TTestedTree lTested;
  TQivShellTree& lTree = lTested.Tree;
  lTree.SetRootedAt(SF_PROFILE);
  const QString lKorvalin = lHome.Home + QStringLiteral("/Projects/korvalin");
  ASSERT_TRUE(lTree.GotoFolder(lKorvalin));
  lTree.SetRootedAtFileSystemFolder(lHome.Home + QStringLiteral("/Projects"));
  EXPECT_EQ(lTree.SelectedFolder(), lKorvalin);
  lTree.SetRootedAt(SF_MY_MUSIC); // does not hold it: the root is selected
  EXPECT_EQ(lTree.SelectedFolder(), lHome.Home + QStringLiteral("/Music"));
}

TEST(ShellTreeTopLevel, TheFirstRootIsCheckableWhereTheTreeIsBuiltAtAFolderWithAPath)
{
  const TFixtureHome lHome;
  const QString lDocs = lHome.Home + QStringLiteral("/Docs");
  struct TCase
  {
    const char* Name;
    std::function<void(TQivShellTree&)> Set;
    TQivSelectionState Unselected; // nothing in the selection list
    TQivSelectionState Selected;   // the documents folder selected
    bool BelowComputer = false;
  };
  const QList<TCase> lCases = {
      {"at home", [](TQivShellTree& pTree) { pTree.SetRootedAt(SF_PROFILE); }, ssUnChecked, ssGrayed},
      {"at the documents", [](TQivShellTree& pTree) { pTree.SetRootedAt(SF_PERSONAL); }, ssUnChecked, ssChecked},
      {"at Computer", [](TQivShellTree& pTree) { pTree.SetRootedAt(SF_DRIVES); }, ssDisabled, ssGrayed, true},
      {"at the desktop", [](TQivShellTree& pTree) { pTree.SetRootedAt(SF_DESKTOP); }, ssDisabled, ssGrayed},
      {"at a file-system folder", [lDocs](TQivShellTree& pTree) { pTree.SetRootedAtFileSystemFolder(lDocs); },
       ssUnChecked, ssChecked},
      {"multiple roots: the owner's",
       [lDocs](TQivShellTree& pTree) {
         pTree.SetRootedAt(SF_DRIVES);
         pTree.SetMultipleRoots(mrMultipleRoots);
         pTree.ClearRoots();
         pTree.AddRoot(TQivItemIdList::Parse(lDocs), false);
       },
       ssUnChecked, ssChecked, true},
      {"automatic: Computer first", [](TQivShellTree& pTree) { pTree.PopulateRoots(); }, ssDisabled, ssGrayed, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    auto lSelection = std::make_shared<TQivSelectionList>();
    TQivShellLink lLink(Make<TFlatHistory>(), lSelection);
    TTestedTree lTested(!lCase.BelowComputer);
    lTested.Tree.SetShellLink(&lLink);
    lTested.Tree.SetCheckboxes(true);
    lCase.Set(lTested.Tree);
    const QModelIndex lFirst = lTested.Model().index(0, 0);
    ASSERT_TRUE(lFirst.isValid());
    EXPECT_EQ(lFirst.data(TQivSelectionStateRole).toInt(), lCase.Unselected);
    EXPECT_EQ(bool(lTested.Model().flags(lFirst) & Qt::ItemIsUserCheckable), lCase.Unselected != ssDisabled);
    lSelection->AddPathToSelection(lDocs);
    lTested.Tree.Refresh(rfCheckboxes, nullptr);
    EXPECT_EQ(lFirst.data(TQivSelectionStateRole).toInt(), lCase.Selected);
    lTested.Tree.SetShellLink(nullptr);
  }
}

TEST(ShellTreeTopLevel, GoingToAFolderNoRootHoldsAddsARootWhereTheModeAllows)
{
  const TFixtureHome lHome;
  const QString lKorvalin = lHome.Home + QStringLiteral("/Projects/korvalin");
  const Ref<IItemIdList> lMusic = TQivItemIdList::Parse(lHome.Home + QStringLiteral("/Music"));
  struct TCase
  {
    const char* Name;
    TMultipleRoots Mode;
    bool Found;
    QStringList Roots; // after the first one, Music
  };
  const QList<TCase> lCases = {
      {"multiple roots: the folder itself", mrMultipleRoots, true,
       QStringList{QStringLiteral("korvalin\t") + lKorvalin}},
      {"automatic: Computer, which holds every folder", mrAuto, true, QStringList{QStringLiteral("Computer\t")}},
      {"single root: none", mrSingleRoot, false, QStringList{}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TTestedTree lTested;
    TQivShellTree& lTree = lTested.Tree;
    if (lCase.Mode == mrSingleRoot)
      lTree.SetRootedAt(SF_MY_MUSIC);
    else {
      lTree.SetMultipleRoots(lCase.Mode);
      lTree.SetRoots({MakeShellTreeRoot(lMusic, SF_MY_MUSIC)});
    }
    EXPECT_EQ(lTree.GotoFolder(lKorvalin), lCase.Found);
    QStringList lRoots = RootLines(lTested.Model());
    ASSERT_FALSE(lRoots.isEmpty());
    EXPECT_EQ(lRoots.takeFirst(), QStringLiteral("Music\t") + lMusic->Path());
    EXPECT_EQ(lRoots, lCase.Roots);
    EXPECT_EQ(lTree.SelectedFolder(), lCase.Found ? lKorvalin : lMusic->Path());
  }
}

TEST(ShellTreeTopLevel, FirstLevelFoldersMadeOrRemovedByAnotherProcessComeAndGoAsRoots)
{
  const TFixtureHome lHome;
  TTestedTree lTested;
  TQivShellTree& lTree = lTested.Tree;
  lTree.SetMultipleRoots(mrFirstLevel);
  lTree.SetRootedAtFileSystemFolder(lHome.Home);
  EXPECT_TRUE(lTree.WatchedFolders().contains(lHome.Home));
  const int lBefore = lTested.Model().rowCount();

  // Made at once, perhaps before the watch is in place: it comes all the same.
  QSignalSpy lInserted(&lTested.Model(), &QAbstractItemModel::rowsInserted);
  MakeFolder(lHome.Home + QStringLiteral("/Videos"));
  while (lTested.Model().rowCount() == lBefore)
    ASSERT_TRUE(lInserted.wait(cGuardMs));
  QStringList lRoots = RootLines(lTested.Model());
  EXPECT_EQ(lRoots.last(), QStringLiteral("Videos\t") + lHome.Home + QStringLiteral("/Videos"));
  EXPECT_FALSE(lTree.isExpanded(lTested.Model().index(lBefore, 0)));

  // Its watch is in place now (the folder came through it).
  QSignalSpy lRemoved(&lTested.Model(), &QAbstractItemModel::rowsRemoved);
  RunOutside(QStringLiteral("rmdir"), {lHome.Home + QStringLiteral("/Music")});
  while (lTested.Model().rowCount() == lBefore + 1)
    ASSERT_TRUE(lRemoved.wait(cGuardMs));
  lRoots.removeOne(QStringLiteral("Music\t") + lHome.Home + QStringLiteral("/Music"));
  EXPECT_EQ(RootLines(lTested.Model()), lRoots);

  // Made by another process while watched, and renamed.
  RunOutside(QStringLiteral("mkdir"), {lHome.Home + QStringLiteral("/Films")});
  while (lTested.Model().rowCount() == lBefore)
    ASSERT_TRUE(lInserted.wait(cGuardMs));
  EXPECT_EQ(RootLines(lTested.Model()).last(), QStringLiteral("Films\t") + lHome.Home + QStringLiteral("/Films"));
  RunOutside(QStringLiteral("mv"), {lHome.Home + QStringLiteral("/Films"), lHome.Home + QStringLiteral("/Movies")});
  while (RootLines(lTested.Model()).last() != QStringLiteral("Movies\t") + lHome.Home + QStringLiteral("/Movies"))
    ASSERT_TRUE(lInserted.wait(cGuardMs));
  EXPECT_EQ(lTested.Model().rowCount(), lBefore + 1);
}

namespace {

QByteArray FileBytes(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<missing>");
}

// The menu of the selected node offers the verb (its entry enabled).
bool MenuOffers(TQivShellTree& pTree, const QString& pVerb)
{
  const std::unique_ptr<QMenu> lMenu = pTree.CreateContextMenu();
  const QAction* lAction = FindContextMenuVerb(lMenu.get(), pVerb);
  return lAction && lAction->isEnabled();
}

} // namespace

TEST(ShellTreeTopLevel, AFolderAddedToTheBookmarksBecomesARootAndGoesAgainAfterItsRemoval)
{
  const TFixtureHome lHome;
  const QString lFile = lHome.Home + QStringLiteral("/.config/gtk-3.0/bookmarks");
  // Lines of other programs: a remote place, blanks after a label, no end of line.
  const QByteArray lOthers = EncodedFileUri(lHome.Home + QStringLiteral("/Projects")) +
                             " Work\nsftp://example.invalid/srv Remote  \nfile:///nowhere/at%20all";
  WriteFile(lFile, lOthers);
  ASSERT_EQ(::chmod(qPrintable(lFile), 0640), 0);
  // Without the model tester: it would list every level below Computer at each new root.
  TTestedTree lTree(false);
  lTree.Tree.PopulateRoots();
  const QStringList lBefore = RootLines(lTree.Model());
  const QString lFolder = lHome.Home + QStringLiteral("/Projects/korvalin");
  ASSERT_TRUE(lTree.Tree.GotoFolder(lFolder));
  // Home's row among the roots.
  const auto lHomeRow = [&] {
    for (int lRow = 0; lRow < lTree.Model().rowCount(); ++lRow)
      if (lTree.Model().NodeOf(lTree.Model().index(lRow, 0))->SpecialFolder == SF_PROFILE)
        return lTree.Model().index(lRow, 0);
    return QModelIndex();
  };
  const QModelIndex lHomeRoot = lHomeRow();
  lTree.Tree.expand(lHomeRoot);
  const TQivShellTreeNode* lHomeNode = lTree.Model().NodeOf(lHomeRoot);
  ASSERT_EQ(lHomeNode->SpecialFolder, SF_PROFILE);

  EXPECT_TRUE(MenuOffers(lTree.Tree, ShellActionToVerb(saPinToHome)));
  EXPECT_FALSE(MenuOffers(lTree.Tree, QLatin1String(cUnpinVerb)));
  ASSERT_TRUE(lTree.Tree.InvokeCommandOnSelected(TShellCommand(saPinToHome)));
  // The other lines as they were, the new one after them; the file keeps its permissions.
  EXPECT_EQ(FileBytes(lFile), lOthers + '\n' + EncodedFileUri(lFolder) + '\n');
  struct stat lStat;
  ASSERT_EQ(::lstat(qPrintable(lFile), &lStat), 0);
  EXPECT_EQ(lStat.st_mode & 0777, 0640u);
  // A root at once, after the other bookmarks; the roots there keep their nodes and what is
  // open below them.
  QStringList lAdded = lBefore;
  lAdded.insert(lBefore.indexOf(QStringLiteral("Trash\t") + lHome.Home + QStringLiteral("/.local/share/Trash/files")),
                QStringLiteral("korvalin\t") + lFolder);
  EXPECT_EQ(RootLines(lTree.Model()), lAdded);
  EXPECT_EQ(lTree.Model().NodeOf(lHomeRow()), lHomeNode);
  EXPECT_TRUE(lTree.Tree.isExpanded(lHomeRow()));
  // Added once only.
  EXPECT_TRUE(MenuOffers(lTree.Tree, QLatin1String(cUnpinVerb)));
  EXPECT_FALSE(MenuOffers(lTree.Tree, ShellActionToVerb(saPinToHome)));

  // Removed: the file at once, the roots a little later, without a wait on this thread.
  QSignalSpy lRemoved(lTree.Tree.ShellModel(), &QAbstractItemModel::rowsRemoved);
  ASSERT_TRUE(lTree.Tree.InvokeCommandOnSelected(TShellCommand(QLatin1String(cUnpinVerb))));
  EXPECT_EQ(FileBytes(lFile), lOthers + '\n');
  EXPECT_EQ(RootLines(lTree.Model()).size(), lBefore.size() + 1);
  // Rows below the roots may go first (a listing under the new root that ends meanwhile):
  // each removal is a wake-up, until the root itself has gone.
  const QDeadlineTimer lDeadline(cGuardMs);
  while (RootLines(lTree.Model()) != lBefore && !lDeadline.hasExpired())
    lRemoved.wait(int(std::max<qint64>(1, lDeadline.remainingTime())));
  EXPECT_EQ(RootLines(lTree.Model()), lBefore);
  EXPECT_TRUE(lTree.Tree.isExpanded(lHomeRow()));
  // Nothing to remove changes nothing.
  EXPECT_TRUE(RemoveLocalBookmark(lFolder));
  EXPECT_EQ(FileBytes(lFile), lOthers + '\n');
}

TEST(ShellTreeTopLevel, TheBookmarksFileIsNeverWrittenThroughALinkNorCutShort)
{
  const TFixtureHome lHome;
  const QString lFile = lHome.Home + QStringLiteral("/.config/gtk-3.0/bookmarks");
  const QString lFolder = lHome.Home + QStringLiteral("/Music");
  const QString lElsewhere = lHome.Home + QStringLiteral("/elsewhere");
  struct TCase
  {
    const char* Name;
    std::function<void()> Prepare;
    bool Written;
    QByteArray After; // the file's bytes afterwards
  };
  const QByteArray lBig = QByteArray(cMaxBookmarksFileSize + 1, '#');
  const QList<TCase> lCases = {
      {"a link at the name",
       [&] {
         WriteFile(lElsewhere, "elsewhere\n");
         ASSERT_TRUE(QFile::remove(lFile));
         ASSERT_EQ(::symlink(qPrintable(lElsewhere), qPrintable(lFile)), 0);
       },
       false, "elsewhere\n"},
      {"a file past the limit",
       [&] {
         ASSERT_TRUE(QFile::remove(lFile));
         WriteFile(lFile, lBig);
       },
       false, lBig},
      {"no file and no folder yet",
       [&] {
         ASSERT_TRUE(QFile::remove(lFile));
         ASSERT_TRUE(QDir(lHome.Home + QStringLiteral("/.config/gtk-3.0")).removeRecursively());
       },
       true, EncodedFileUri(lFolder) + '\n'},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    lCase.Prepare();
    QString lError;
    EXPECT_EQ(AddLocalBookmark(lFolder, &lError), lCase.Written);
    EXPECT_EQ(lError.isEmpty(), lCase.Written) << qPrintable(lError);
    EXPECT_EQ(FileBytes(lFile), lCase.After);
    EXPECT_EQ(IsLocalBookmark(lFolder), lCase.Written);
    if (!lCase.Written) {
      EXPECT_EQ(RemoveLocalBookmark(lFolder), false);
      EXPECT_EQ(FileBytes(lFile), lCase.After);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(lHome.Home + QStringLiteral("/.config/gtk-3.0")).entryList(QDir::Files | QDir::Hidden).size(),
              QFileInfo::exists(lFile) || QFileInfo(lFile).isSymLink() ? 1 : 0);
  }
  EXPECT_TRUE(QFileInfo(lElsewhere).isFile());
  EXPECT_EQ(FileBytes(lElsewhere), QByteArray("elsewhere\n"));
}

namespace {

// A network lister that answers only once the test lets it, on the worker that asked.
class THeldNetwork
{
public:
  QList<TShellPlaceRow> List()
  {
    std::unique_lock lLock(fLock);
    fAsked = true;
    fChanged.notify_all();
    fChanged.wait(lLock, [this] { return fReleased; });
    return Rows;
  }
  void Release()
  {
    std::lock_guard lLock(fLock);
    fReleased = true;
    fChanged.notify_all();
  }
  // Until a worker asks (no timing: its question wakes this).
  void WaitUntilAsked()
  {
    std::unique_lock lLock(fLock);
    fChanged.wait(lLock, [this] { return fAsked; });
  }
  QList<TShellPlaceRow> Rows;

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fAsked = false;
  bool fReleased = false;
};

QModelIndex RootOf(const TQivShellTreeModel& pModel, TQivShellFolder pFolder)
{
  for (int lRow = 0; lRow < pModel.rowCount(); ++lRow)
    if (pModel.NodeOf(pModel.index(lRow, 0))->SpecialFolder == pFolder)
      return pModel.index(lRow, 0);
  return QModelIndex();
}

QStringList Captions(const QList<TShellPlaceRow>& pRows)
{
  QStringList lCaptions;
  for (const TShellPlaceRow& lRow : pRows)
    lCaptions.append(lRow.Caption);
  return lCaptions;
}

} // namespace

// The desktop's places as roots: Quick Access open with the user's folders and bookmarks
// as entries without a level of their own, Libraries and Network closed; Computer is
// selected first. The network is listed on a worker while a busy row shows, never on the
// main thread; the places and the network's computers are not checked, dropped on or
// renamed.
TEST(ShellTreePlaces, ThePlacesAreRootsWithTheirOwnRowsAndTheNetworkIsListedOnAWorker)
{
  const TFixtureHome lHome;
  const auto lNetwork = std::make_shared<THeldNetwork>();
  lNetwork->Rows = {{QStringLiteral("nas"), QStringLiteral("\\\\nas")},
                    {QStringLiteral("printer"), QStringLiteral("\\\\printer")}};
  auto lHeld = qScopeGuard([&] { lNetwork->Release(); }); // a failed check leaves no worker waiting
  {
    // Built as the desktop's roots: Quick Access first and open, Computer selected, the
    // other places last. Without the model tester: it would list every level below Computer.
    TTestedTree lAuto(false);
    lAuto.Tree.PopulateRoots();
    TQivShellTreeModel& lModel = lAuto.Model();
    EXPECT_EQ(lModel.NodeOf(lAuto.Tree.currentIndex())->SpecialFolder, SF_DRIVES);
    ASSERT_EQ(lModel.NodeOf(lModel.index(0, 0))->SpecialFolder, SF_QUICKACCESS);
    EXPECT_TRUE(lAuto.Tree.isExpanded(lModel.index(0, 0)));
    for (const TQivShellFolder lPlace : {SF_LIBRARIES, SF_NETWORK}) {
      EXPECT_FALSE(lAuto.Tree.isExpanded(RootOf(lModel, lPlace))) << int(lPlace);
      EXPECT_FALSE(lModel.NodeOf(RootOf(lModel, lPlace))->Listed) << int(lPlace);
    }
    // A bookmark added shows in Quick Access too.
    ASSERT_TRUE(AddLocalBookmark(lHome.Home + QStringLiteral("/Projects/korvalin")));
    lAuto.Tree.RefreshBookmarkRoots();
    EXPECT_EQ(Captions(lModel, RootOf(lModel, SF_QUICKACCESS)),
              Captions(TShellPlacesModel::FolderRows(TShellPlacesModel::trQuickAccess)));
    EXPECT_TRUE(ChildNamed(lModel, RootOf(lModel, SF_QUICKACCESS), QStringLiteral("korvalin")).isValid());
    ASSERT_TRUE(RemoveLocalBookmark(lHome.Home + QStringLiteral("/Projects/korvalin")));
    // Without the places: the desktop's roots alone.
    lAuto.Tree.SetShowPlaces(false);
    for (const TQivShellFolder lPlace : {SF_QUICKACCESS, SF_LIBRARIES, SF_NETWORK})
      EXPECT_FALSE(RootOf(lModel, lPlace).isValid()) << int(lPlace);
    EXPECT_EQ(lModel.NodeOf(lModel.index(0, 0))->SpecialFolder, SF_DRIVES);
  }

  // The places alone under the model tester, with check boxes.
  TTestedTree lTested;
  TQivShellTreeModel& lModel = lTested.Model();
  lTested.Tree.SetNetworkLister([lNetwork] { return lNetwork->List(); });
  // The model tester opens the computers too: their shares as the test says they are.
  lTested.Tree.SetShareLister([](const QString& pComputer) {
    return QList<TShellPlaceRow>{{QStringLiteral("data"), pComputer + QStringLiteral("\\data")}};
  });
  lTested.Tree.SetShareFolderLister([](const QString&) { return QList<TShellPlaceRow>(); });
  auto lSelection = std::make_shared<TQivSelectionList>();
  lModel.SetSelectionList(lSelection.get());
  lTested.Tree.SetRoots({MakePlaceRoot(TShellPlacesModel::trQuickAccess), MakePlaceRoot(TShellPlacesModel::trLibraries),
                         MakePlaceRoot(TShellPlacesModel::trNetwork)});
  const QModelIndex lQuick = lModel.index(0, 0);
  ASSERT_EQ(lModel.NodeOf(lQuick)->SpecialFolder, SF_QUICKACCESS);
  lTested.Tree.expand(lQuick);
  lModel.FillNow(lModel.NodeOf(lQuick));
  const QStringList lQuickRows = Captions(TShellPlacesModel::FolderRows(TShellPlacesModel::trQuickAccess));
  EXPECT_TRUE(lQuickRows.contains(QStringLiteral("Documents")) && lQuickRows.contains(QStringLiteral("Work")))
      << lQuickRows.join(u',').toStdString();
  EXPECT_EQ(Captions(lModel, lQuick), lQuickRows);
  const QModelIndex lWork = ChildNamed(lModel, lQuick, QStringLiteral("Work"));
  ASSERT_TRUE(lWork.isValid());
  EXPECT_EQ(lModel.NodeOf(lWork)->Path(), lHome.Home + QStringLiteral("/Projects"));
  EXPECT_FALSE(lModel.hasChildren(lWork));
  EXPECT_FALSE(lModel.canFetchMore(lWork));
  EXPECT_FALSE(lModel.flags(lWork) & Qt::ItemIsEditable);
  EXPECT_TRUE(lModel.flags(lWork) & Qt::ItemIsDropEnabled); // a folder of this machine
  EXPECT_EQ(lWork.data(TQivSelectionStateRole).toInt(), ssUnChecked);
  for (const QModelIndex& lPlace : {lQuick, RootOf(lModel, SF_LIBRARIES), RootOf(lModel, SF_NETWORK)}) {
    SCOPED_TRACE(lPlace.data().toString().toStdString());
    EXPECT_EQ(lPlace.data(TQivSelectionStateRole).toInt(), ssDisabled);
    EXPECT_FALSE(lModel.flags(lPlace) & (Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable));
    EXPECT_TRUE(lModel.hasChildren(lPlace));
  }
  // Selecting an entry selects its folder.
  lTested.Tree.setCurrentIndex(lWork);
  EXPECT_EQ(lTested.Tree.SelectedFolder(), lHome.Home + QStringLiteral("/Projects"));

  // Libraries: the user folders, browsed as folders.
  const QModelIndex lLibraries = RootOf(lModel, SF_LIBRARIES);
  lTested.Tree.expand(lLibraries);
  lModel.FillNow(lModel.NodeOf(lLibraries));
  const QStringList lLibraryRows = Captions(TShellPlacesModel::FolderRows(TShellPlacesModel::trLibraries));
  EXPECT_TRUE(lLibraryRows.contains(QStringLiteral("Documents"))) << lLibraryRows.join(u',').toStdString();
  EXPECT_EQ(Captions(lModel, lLibraries), lLibraryRows);
  const QModelIndex lDocs = ChildNamed(lModel, lLibraries, QStringLiteral("Documents"));
  ASSERT_TRUE(lDocs.isValid());
  EXPECT_TRUE(lModel.canFetchMore(lDocs));

  // Network: a busy row at once, the computers once the worker's listing is in.
  const QModelIndex lNetworkRoot = RootOf(lModel, SF_NETWORK);
  lTested.Tree.expand(lNetworkRoot);
  lModel.FillNow(lModel.NodeOf(lNetworkRoot));
  lNetwork->WaitUntilAsked(); // on a worker, while this thread goes on
  ASSERT_EQ(lModel.rowCount(lNetworkRoot), 1);
  const QModelIndex lBusy = lModel.index(0, 0, lNetworkRoot);
  EXPECT_EQ(lBusy.data().toString(), QStringLiteral("Searching the network..."));
  EXPECT_FALSE(lModel.flags(lBusy) & Qt::ItemIsSelectable);
  EXPECT_TRUE(lModel.IsListingInBackground());
  QSignalSpy lListed(&lModel, &TQivShellTreeModel::BackgroundListingsDone);
  lNetwork->Release();
  ASSERT_TRUE(lListed.wait(cGuardMs));
  EXPECT_EQ(Captions(lModel, lNetworkRoot), (QStringList{QStringLiteral("nas"), QStringLiteral("printer")}));
  const QModelIndex lNas = lModel.index(0, 0, lNetworkRoot);
  EXPECT_EQ(lNas.data(Qt::ToolTipRole).toString(), QStringLiteral("\\\\nas"));
  EXPECT_TRUE(lModel.hasChildren(lNas)); // its shares
  EXPECT_FALSE(lModel.flags(lNas) & (Qt::ItemIsDropEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled));
  EXPECT_EQ(lNas.data(TQivSelectionStateRole).toInt(), ssDisabled);
  // Listed again (a refresh): the computers still there keep their rows.
  const TQivShellTreeNode* lNasNode = lModel.NodeOf(lNas);
  lNetwork->Rows = {{QStringLiteral("nas"), QStringLiteral("\\\\nas")}};
  // The second listing only removes a row: it is waited for by its end, not by a row.
  lListed.clear();
  lModel.RefreshNode(lModel.NodeOf(lNetworkRoot));
  if (lModel.IsListingInBackground()) {
    ASSERT_TRUE(lListed.wait(cGuardMs));
  }
  ASSERT_EQ(Captions(lModel, lNetworkRoot), QStringList{QStringLiteral("nas")});
  EXPECT_EQ(lModel.NodeOf(lModel.index(0, 0, lNetworkRoot)), lNasNode);

  lModel.SetSelectionList(nullptr);
}

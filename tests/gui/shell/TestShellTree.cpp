// The folder tree offscreen: its roots on a fixture home (user-dirs.dirs, bookmarks, a
// trash), levels listed on expansion and continued in the background, one watch per
// expanded folder following another process's changes, New Folder, in-place renames and
// refused ones, drops of files of this machine only through the file-operation engine,
// check boxes per the shell link's selection list, the context menu over the program's
// shell menu, nodes for hidden items kept by refreshes, folders opened as they are selected,
// the model tester (fatal) throughout and the accessible names.
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/ShellControls.SelectionStateImageList.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

// The fixture home is built on disk first, then the environment is pointed at it, and the roots
// are collected last. Each root is flattened to caption, tab and path, so comparing the two lists
// checks order, captions and targets at once.
TEST(ShellTreeRoots, FixtureHomeGivesComputerHomeEachXdgFolderEachLocalBookmarkAndTrash)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const QString lHome = lTemp.path() + QStringLiteral("/home");
  // The documents folder is named Docs, not Documents, so the root expected under "Docs" shows
  // that caption and path follow user-dirs.dirs and not a fixed English name.
  for (const char* lFolder :
       {"Desktop", "Docs", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos", "Projects", "Work area",
        ".config/gtk-3.0", ".local/share/Trash/files", ".local/share/Trash/info"})
    MakeFolder(lHome + QLatin1Char('/') + QLatin1String(lFolder));
  WriteFile(lHome + QStringLiteral("/.config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
            "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
            "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
  // Local bookmarks only: another host, a remote place, a missing folder and a file are left out.
  const QByteArray lHomeUri = EncodedFileUri(lHome);
  // Seven lines, of which two add a root. "/Projects" has no label and is captioned with its
  // folder name; "/Work%20area Work" is percent-decoded to the folder "Work area" and takes the
  // label after the blank, "Work". The last line names Docs, which is already a root from
  // user-dirs.dirs, so it must not appear a second time.
  WriteFile(lHome + QStringLiteral("/.config/gtk-3.0/bookmarks"),
            lHomeUri + "/Projects\n" + lHomeUri + "/Work%20area Work\nsftp://server/srv Server\n" + "file://otherhost" +
                lHome.toUtf8() + "/Projects Elsewhere\n" + lHomeUri + "/missing Gone\n" + lHomeUri +
                "/.config/user-dirs.dirs A file\n" + lHomeUri + "/Docs\n");
  // These must be set before CollectShellTreeRoots is called: HOME is what $HOME in user-dirs.dirs
  // stands for, the config folder holds user-dirs.dirs and the bookmarks, and the data folder
  // holds the trash.
  TScopedEnvironmentVariable lHomeVariable("HOME", EncodeFileName(lHome));
  TScopedEnvironmentVariable lConfig("XDG_CONFIG_HOME", EncodeFileName(lHome + QStringLiteral("/.config")));
  TScopedEnvironmentVariable lData("XDG_DATA_HOME", EncodeFileName(lHome + QStringLiteral("/.local/share")));

  QStringList lRoots;
  // The prefix includes the opening bracket, so the fixture's own trash, captioned plain "Trash",
  // stays in the list and is compared.
  for (const TQivShellTreeRoot& lRoot : CollectShellTreeRoots())
    if (!lRoot.Caption.startsWith(QStringLiteral("Trash ("))) // trashes of this machine's other volumes
      lRoots.append(lRoot.Caption + QLatin1Char('\t') + lRoot.ItemIdList->Path());
  // The order is part of the expectation: Computer, home, the user folders, the bookmarks in file
  // order, then the trash. Computer has no path, so nothing follows its tab.
  const QStringList lExpected = {
      QStringLiteral("Computer\t"),
      QStringLiteral("Home\t") + lHome,
      QStringLiteral("Desktop\t") + lHome + QStringLiteral("/Desktop"),
      QStringLiteral("Docs\t") + lHome + QStringLiteral("/Docs"),
      QStringLiteral("Downloads\t") + lHome + QStringLiteral("/Downloads"),
      QStringLiteral("Music\t") + lHome + QStringLiteral("/Music"),
      QStringLiteral("Pictures\t") + lHome + QStringLiteral("/Pictures"),
      QStringLiteral("Public\t") + lHome + QStringLiteral("/Public"),
      QStringLiteral("Templates\t") + lHome + QStringLiteral("/Templates"),
      QStringLiteral("Videos\t") + lHome + QStringLiteral("/Videos"),
      QStringLiteral("Projects\t") + lHome + QStringLiteral("/Projects"),
      QStringLiteral("Work\t") + lHome + QStringLiteral("/Work area"),
      QStringLiteral("Trash\t") + lHome + QStringLiteral("/.local/share/Trash/files"),
  };
  EXPECT_EQ(lRoots, lExpected);
}

// Checks that the size limit refuses the file as a whole. Reading just the first part of it would
// still find the valid bookmark on the first line and return one entry instead of none.
TEST(ShellTreeRoots, OversizedBookmarksFileGivesNone)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const QString lFile = lTemp.path() + QStringLiteral("/bookmarks");
  QByteArray lContent = EncodedFileUri(lTemp.path()) + "\n";
  // The filler alone is as long as the limit, so together with the bookmark line before it the
  // file is over the limit by the length of that line.
  lContent += QByteArray(cMaxBookmarksFileSize, '#');
  WriteFile(lFile, lContent);
  EXPECT_TRUE(ReadLocalBookmarks(lFile).isEmpty());
  // The same bookmark line without the filler yields one entry, which proves that the size and not
  // the line caused the empty result above.
  WriteFile(lFile, EncodedFileUri(lTemp.path()) + "\n");
  EXPECT_EQ(ReadLocalBookmarks(lFile).size(), 1);
}

// A trashed item's name on disk can differ from the name it had. The caption is found by going
// from the files folder to its sibling info folder, reading report.2.trashinfo, decoding Path and
// keeping its last part: "/home/u/Old%20report" becomes "Old report".
TEST(ShellTreeRoots, TrashedItemsAreCaptionedWithTheirFormerNames)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const QString lFiles = lTemp.path() + QStringLiteral("/Trash/files");
  MakeFolder(lFiles + QStringLiteral("/report.2"));
  MakeFolder(lTemp.path() + QStringLiteral("/Trash/info"));
  WriteFile(lTemp.path() + QStringLiteral("/Trash/info/report.2.trashinfo"),
            "[Trash Info]\nPath=/home/u/Old%20report\nDeletionDate=2026-01-01T10:00:00\n");
  EXPECT_EQ(TrashedItemCaption(lFiles, QStringLiteral("report.2")), QStringLiteral("Old report"));
  // An item without an info file keeps its name on disk as its caption, so it can still be shown.
  EXPECT_EQ(TrashedItemCaption(lFiles, QStringLiteral("no-info")), QStringLiteral("no-info"));

  TQivShellTreeModel lModel;
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The SF_BITBUCKET mark goes with the root. Its children are expected under their former names,
  // although the folder itself is an ordinary directory on disk.
  lModel.SetRoots({{QStringLiteral("Trash"), TQivItemIdList::Parse(lFiles), SF_BITBUCKET}});
  // There is no view here whose expansion would list the level, so the test asks the model for it
  // directly.
  lModel.fetchMore(lModel.index(0, 0));
  EXPECT_EQ(Captions(lModel, lModel.index(0, 0)), QStringList{QStringLiteral("Old report")});
}

// Follows one level from unlisted to listed. Before the expansion the root has an expander
// although its row count is 0; listing it fills the rows and turns canFetchMore off, so the level
// is not fetched twice.
TEST_F(ShellTreeTest, LevelsAreListedOnExpansionFoldersOnlyHiddenOnesWhenAsked)
{
  EXPECT_TRUE(Model().hasChildren(RootIndex()));
  EXPECT_TRUE(Model().canFetchMore(RootIndex()));
  EXPECT_EQ(Model().rowCount(RootIndex()), 0);
  Expanded(RootIndex());
  EXPECT_FALSE(Model().canFetchMore(RootIndex()));
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));

  // The level is already listed here. Changing an option has to update its rows without another
  // expansion, which is why the captions are read again straight away.
  fTree->SetShowHidden(true);
  EXPECT_EQ(Captions(Model(), RootIndex()),
            (QStringList{QStringLiteral(".hidden"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
  const QModelIndex lHidden = ChildNamed(Model(), RootIndex(), QStringLiteral(".hidden"));
  EXPECT_TRUE(lHidden.data(Qt::ForegroundRole).isValid()); // dimmed
  EXPECT_FALSE(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")).data(Qt::ForegroundRole).isValid());

  // With files shown, a file becomes a node of its own but never gets an expander, unlike a
  // folder.
  fTree->SetShowFiles(true);
  EXPECT_TRUE(ChildNamed(Model(), RootIndex(), QStringLiteral("file.txt")).isValid());
  EXPECT_FALSE(Model().hasChildren(ChildNamed(Model(), RootIndex(), QStringLiteral("file.txt"))));
}

TEST_F(ShellTreeTest, TheLinksFilterHidesFilesOfOtherNamesNotFolders)
{
  WriteFile(fFolder + QStringLiteral("/notes.md"), "md");
  WriteFile(fFolder + QStringLiteral("/beta.txt.bak"), "bak");
  // One level larger than what is listed at once, so the filter is also tried on entries that
  // arrive from the background. Odd numbers become .txt and even ones .log, which makes lMany / 2
  // text files even for an odd total: of 0 to 4, just 1 and 3 are odd, and 5 / 2 is 2.
  const int lMany = cMaxEntriesListedAtOnce + 50; // listed to its end on the worker pool
  MakeFolder(fFolder + QStringLiteral("/Alpha/many"));
  for (int lFile = 0; lFile < lMany; ++lFile)
    WriteFile(fFolder + QStringLiteral("/Alpha/many/%1.%2")
                            .arg(lFile)
                            .arg(lFile % 2 ? QStringLiteral("txt") : QStringLiteral("log")),
              "");
  fTree->SetShowFiles(true);
  TQivShellLink lLink(Make<TFlatHistory>());
  fTree->SetShellLink(&lLink);
  Expanded(RootIndex());
  // Unfiltered, the level holds Alpha, beta, beta.txt.bak, file.txt and notes.md. The many files
  // lie one folder deeper and are not counted.
  EXPECT_EQ(Captions(Model(), RootIndex()).size(), 5);

  // The masks are separated by semicolons and compared without regard to case, so "*.TXT" accepts
  // file.txt. A mask has to match the whole name, which leaves out beta.txt.bak, and folders are
  // not tested against the masks at all.
  lLink.FilterChanged(nullptr, QStringLiteral("*.TXT;*.md"));
  EXPECT_EQ(fTree->Filter(), QStringLiteral("*.TXT;*.md"));
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                                         QStringLiteral("file.txt"), QStringLiteral("notes.md")}));
  // New files come through the same masks.
  WriteFile(fFolder + QStringLiteral("/late.log"), "");
  // The notice is given to the model by hand, so the result can be checked at once without waiting
  // for the folder watch.
  Model().EntryAdded(fFolder, QStringLiteral("late.log"));
  WriteFile(fFolder + QStringLiteral("/late.txt"), "");
  Model().EntryAdded(fFolder, QStringLiteral("late.txt"));
  EXPECT_FALSE(ChildNamed(Model(), RootIndex(), QStringLiteral("late.log")).isValid());
  EXPECT_TRUE(ChildNamed(Model(), RootIndex(), QStringLiteral("late.txt")).isValid());

  const QModelIndex lAlpha = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  const QModelIndex lManyIndex = Expanded(ChildNamed(Model(), lAlpha, QStringLiteral("many")));
  // Expanding the folder delivers just the first part of its entries. The count is meaningful once
  // the background listing has ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Model().IsListingInBackground(); }, cGuardMs));
  const QStringList lListed = Captions(Model(), lManyIndex);
  EXPECT_EQ(lListed.size(), lMany / 2);
  EXPECT_TRUE(std::all_of(lListed.begin(), lListed.end(),
                          [](const QString& pName) { return pName.endsWith(QStringLiteral(".txt")); }));

  // "*" or nothing shows every file again.
  fTree->SetFilter(QStringLiteral("*"));
  // The getter returns the mask as it was set, although "*" filters nothing. The row counts after
  // it are read without a wait, so the levels listed before must be complete again when SetFilter
  // returns.
  EXPECT_EQ(fTree->Filter(), QStringLiteral("*"));
  EXPECT_TRUE(ChildNamed(Model(), RootIndex(), QStringLiteral("beta.txt.bak")).isValid());
  EXPECT_EQ(Model().rowCount(lManyIndex), lMany);
  // The tree belongs to the fixture and outlives this local link, so it has to let go of the link
  // before the link is destroyed.
  fTree->SetShellLink(nullptr);
}

// The handler is asked before a node enters the tree. It can refuse the node through pCanAdd or
// change its caption, and the test then goes through the ways a node can arrive to see that each
// of them respects the answer.
TEST_F(ShellTreeTest, OnAddFolderLeavesOutOrRecaptionsEachNodeAboutToBeAdded)
{
  QStringList lAsked;
  // The node already has its path when the handler runs but is not yet a row of the model. The
  // asked paths are stored relative to the fixture folder, for example "/Alpha".
  fTree->OnAddFolder = [&](QObject* pSender, TQivShellTreeNode* pNode, const QString& pPath, bool& pCanAdd) {
    EXPECT_EQ(pSender, fTree.get());
    EXPECT_EQ(pNode->Path(), pPath);
    lAsked.append(pPath.mid(fFolder.size()));
    if (pPath.endsWith(QStringLiteral("/beta")) || pPath.endsWith(QStringLiteral("/refused")))
      pCanAdd = false;
    else if (pPath.endsWith(QStringLiteral("/Alpha")))
      pNode->Caption = QStringLiteral("zulu (Alpha)");
  };
  Expanded(RootIndex());
  lAsked.sort(); // in the folder's order
  EXPECT_EQ(lAsked, (QStringList{QStringLiteral("/Alpha"), QStringLiteral("/beta")}));
  EXPECT_EQ(Captions(Model(), RootIndex()), QStringList{QStringLiteral("zulu (Alpha)")});
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("zulu (Alpha)"));
  // A caption set by the handler is marked as custom on the node. The refresh further down expects
  // it to be still there.
  EXPECT_TRUE(Model().NodeOf(lAlpha)->Flags.Contains(sitCustomCaption));

  // Refreshes, notices and hidden items ask the same; what was refused stays out.
  MakeFolder(fFolder + QStringLiteral("/refused"));
  MakeFolder(fFolder + QStringLiteral("/taken"));
  // The two new folders arrive by different ways: "refused" through a notice of the watch, "taken"
  // through the full refresh, which also meets "refused" a second time. Neither way may let the
  // refused one in.
  Model().EntryAdded(fFolder, QStringLiteral("refused"));
  fTree->FullRefresh();
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("taken"), QStringLiteral("zulu (Alpha)")}));
  // The handler would accept "inner" itself. The null result comes from beta, the level on the
  // way, which is refused, so there is no parent to hang the node on.
  EXPECT_EQ(fTree->AddHiddenItem(fFolder + QStringLiteral("/beta/inner")), nullptr);
  // A root passes through the same question. The refused one leaves the tree with the single root
  // it had.
  EXPECT_EQ(fTree->AddRoot(TQivItemIdList::Parse(fFolder + QStringLiteral("/beta")), false), nullptr);
  EXPECT_EQ(Model().rowCount(), 1);
}

TEST_F(ShellTreeTest, NewFolderIsCreatedSelectedAndRefusedWithoutAValidParent)
{
  // An empty name stands for the default one. The first call creates "New Folder"; the second
  // finds that name taken and falls back to "New Folder (1)" instead of failing or reusing the
  // folder.
  fTree->CreateDir(fFolder + QStringLiteral("/beta"), QString(), false);
  EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/beta/New Folder")).isDir());
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta/New Folder"));
  fTree->CreateDir(fFolder + QStringLiteral("/beta"), QString(), false);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta/New Folder (1)"));

  // Through the context menu, as a user makes one.
  fTree->GotoFolder(fFolder + QStringLiteral("/Alpha"));
  const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu();
  QAction* lNewFolder = nullptr;
  // The command is not at the top of the menu but in a submenu, so the search goes one level down
  // into every action that opens a menu.
  for (QAction* lAction : lMenu->actions())
    if (lAction->menu())
      for (QAction* lSub : lAction->menu()->actions())
        if (lSub->text() == QStringLiteral("New Folder"))
          lNewFolder = lSub;
  ASSERT_NE(lNewFolder, nullptr);
  lNewFolder->trigger();
  EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/Alpha/New Folder")).isDir());
  EXPECT_TRUE(fTree->IsEditing()); // its caption editor is open

  // A parent that is empty or not on disk is an error of the caller and is thrown. The host's
  // error list must stay empty, so the same mistake is not also shown to the user.
  EXPECT_THROW(fTree->CreateDir(QString(), QString(), false), EInvalidArgumentValue);
  EXPECT_THROW(fTree->CreateDir(fFolder + QStringLiteral("/missing"), QString(), false), EInvalidArgumentValue);
  EXPECT_TRUE(fHost->Errors.isEmpty()) << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
}

// The rename goes through the model's setData, the way a caption editor commits its text. An
// accepted name changes disk, row and sort position; a refused one must leave all of them as they
// were and be reported once.
TEST_F(ShellTreeTest, InPlaceRenameRenamesARefusedOneLeavesBothNames)
{
  Expanded(RootIndex());
  QStringList lRenamed;
  fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList& pFiles, const QString& pTo) {
    lRenamed.append(OperationNames(pOperations) + QLatin1Char(' ') + pFiles.join(QLatin1Char(',')) +
                    QStringLiteral(" -> ") + pTo);
  };
  const QModelIndex lBeta = ChildNamed(Model(), RootIndex(), QStringLiteral("beta"));
  EXPECT_TRUE(Model().setData(lBeta, QStringLiteral("aardvark")));
  EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/aardvark/inner")).isDir());
  EXPECT_FALSE(QFileInfo::exists(fFolder + QStringLiteral("/beta")));
  // The renamed row also moves to its new place. Sorting ignores case here: "aardvark" comes
  // before "Alpha", whereas by character code the capital A would come first.
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("aardvark"), QStringLiteral("Alpha")}));
  // The operation is reported once, with the old full path as the file and the new full path as
  // the target.
  EXPECT_EQ(lRenamed, QStringList{QStringLiteral("sopRename ") + fFolder + QStringLiteral("/beta -> ") + fFolder +
                                  QStringLiteral("/aardvark")});

  struct TCase
  {
    const char* NewName;
  };
  // The refused names are, in turn, one already taken by a sibling, one with a path separator, the
  // parent directory, and an empty one.
  for (const TCase& lCase : {TCase{"Alpha"}, TCase{"a/b"}, TCase{".."}, TCase{""}}) {
    // Emptied for each case so that the size of 1 below counts the message of this attempt alone.
    fHost->Errors.clear();
    const QModelIndex lIndex = ChildNamed(Model(), RootIndex(), QStringLiteral("aardvark"));
    EXPECT_FALSE(Model().setData(lIndex, QString::fromUtf8(lCase.NewName))) << lCase.NewName;
    EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/aardvark/inner")).isDir()) << lCase.NewName;
    EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/Alpha")).isDir()) << lCase.NewName;
    EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("aardvark"), QStringLiteral("Alpha")}));
    EXPECT_EQ(fHost->Errors.size(), 1) << lCase.NewName;
  }
  // The editor opens again on the refused node so that the name can be corrected.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fTree->IsEditing(); }, cGuardMs));
}

// Tells the two ends of an edit apart: Escape gives the text up and is reported, while any other
// close is not. The typed "omega" must not reach the disk.
TEST_F(ShellTreeTest, ACaptionEditClosedWithEscapeIsReportedAsCanceled)
{
  Expanded(RootIndex());
  QStringList lCanceled;
  fTree->OnEditCanceled = [&](QObject* pSender, const QModelIndex& pNode) {
    EXPECT_EQ(pSender, fTree.get());
    lCanceled.append(pNode.data().toString());
  };
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  fTree->setCurrentIndex(lAlpha);
  // Looked up again at each use, because every edit opens an editor of its own and the widget of a
  // closed one must not be touched.
  const auto lEditor = [&] { return qobject_cast<QLineEdit*>(fTree->indexWidget(lAlpha)); };
  fTree->edit(lAlpha);
  ASSERT_TRUE(fTree->IsEditing());
  ASSERT_NE(lEditor(), nullptr);
  lEditor()->setText(QStringLiteral("omega"));
  QTest::keyClick(lEditor(), Qt::Key_Escape);
  EXPECT_FALSE(fTree->IsEditing());
  // The node is reported with the caption it still has, not with the text that was given up.
  EXPECT_EQ(lCanceled, QStringList{QStringLiteral("Alpha")});
  EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/Alpha")).isDir());

  // An editor closed otherwise (its text taken, or focus gone) is no cancel.
  fTree->edit(lAlpha);
  ASSERT_NE(lEditor(), nullptr);
  // Closes the editor through the delegate's signal with a hint other than RevertModelCache, the
  // one that Escape sends. The list of cancels has to stay at the one entry from before.
  Q_EMIT fTree->itemDelegate()->closeEditor(lEditor(), QAbstractItemDelegate::SubmitModelCache);
  EXPECT_FALSE(fTree->IsEditing());
  EXPECT_EQ(lCanceled.size(), 1);
}

// The events are sent straight to the viewport, so the whole path from the view through the
// model's check to the file operation runs without a real drag.
TEST_F(ShellTreeTest, DropFromAListOntoAFolderMovesThroughTheEngineForeignDataIsRefused)
{
  DragDropTest::RegisterDropServices();
  const QString lSource = fTemp.path() + QStringLiteral("/listed.txt");
  WriteFile(lSource, "moved");
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  // A drop is placed by its position in the viewport, so the row has to be scrolled into view
  // before its rectangle is taken.
  fTree->scrollTo(lAlpha);
  const QPoint lAt = fTree->visualRect(lAlpha).center();

  // Foreign data (a remote URI beside a local one) is refused as a whole.
  {
    QMimeData lForeign;
    lForeign.setData(QStringLiteral("text/uri-list"), EncodedFileUri(lSource) + "\r\nhttp://host/x\r\n");
    // Row and column -1 with a valid parent mean a drop onto the item itself, not between its
    // children. One remote entry is enough to refuse the local file listed beside it.
    EXPECT_FALSE(Model().canDropMimeData(&lForeign, Qt::MoveAction, -1, -1, lAlpha));
    QDropEvent lDrop(QPointF(lAt), Qt::MoveAction, &lForeign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fTree->viewport(), &lDrop);
    EXPECT_TRUE(QFileInfo::exists(lSource));
  }
  // A file of this machine, as a file list drags it: the drop moves it into the folder.
  const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
  // The view works out its drop target while the drag moves, so enter and move events come before
  // the drop, as in a real drag. Shift asks for a move where both actions are offered.
  QDragEnterEvent lEnter(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lEnter);
  QDragMoveEvent lMove(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lMove);
  QDropEvent lDrop(QPointF(lAt), Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::ShiftModifier);
  // The event offers move and copy, so the action chosen has to be set on it explicitly.
  lDrop.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(fTree->viewport(), &lDrop);
  const QString lTarget = fFolder + QStringLiteral("/Alpha/listed.txt");
  // The operation ends after the event has returned. Both conditions are waited for, because a
  // target that exists while the source is still there may be a move halfway through.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(lTarget) && !QFileInfo::exists(lSource); }, cGuardMs))
      << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
  QFile lMoved(lTarget);
  ASSERT_TRUE(lMoved.open(QIODevice::ReadOnly));
  EXPECT_EQ(lMoved.readAll(), QByteArray("moved"));

  // A folder is never dropped into itself.
  const std::unique_ptr<QMimeData> lSelf = TDragData::CreateMimeData({fFolder + QStringLiteral("/Alpha")}, false);
  EXPECT_FALSE(Model().canDropMimeData(lSelf.get(), Qt::MoveAction, -1, -1, lAlpha));
}

// One of the two paths handed over does not exist. The report has to be made from what the engine
// really did, not from the list that was dropped; otherwise listeners would react to a file that
// never arrived.
TEST_F(ShellTreeTest, ACopyReportsOnlyTheFilesTheEngineCopied)
{
  DragDropTest::RegisterDropServices();
  const QString lSource = fTemp.path() + QStringLiteral("/present.txt");
  const QString lMissing = fTemp.path() + QStringLiteral("/missing.txt");
  WriteFile(lSource, "copied");
  QStringList lReported;
  bool lHeard = false;
  fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList& pFiles, const QString&) {
    lReported.append(OperationNames(pOperations) + QLatin1Char(' ') + pFiles.join(QLatin1Char(',')));
    lHeard = true;
  };
  TDragData::TDroppedFiles lFiles;
  lFiles.Paths = {lSource, lMissing};
  const QString lTarget = fFolder + QStringLiteral("/Alpha");
  // Starts where a drop would after its data has been read, so no mouse events are needed. The
  // call returns before the copy has been reported, hence the wait on lHeard.
  fTree->DropFiles(lFiles, lTarget, Qt::CopyAction);
  // The tree hears of the end on the main thread; the report names only the copied file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lHeard; }, cGuardMs));
  EXPECT_TRUE(QFileInfo::exists(lTarget + QStringLiteral("/present.txt")));
  EXPECT_FALSE(QFileInfo::exists(lTarget + QStringLiteral("/missing.txt")));
  EXPECT_EQ(lReported, QStringList{QStringLiteral("sopCopy+sopDrop ") + lSource});
}

// The check states are derived from the selection list of the shell link and are not kept by the
// tree alone. The test changes the list from both sides, by ticking nodes and by editing the list
// directly, and compares what the nodes show.
TEST_F(ShellTreeTest, CheckBoxesFollowTheShellLinksSelectionList)
{
  fTree->SetCheckboxes(true);
  EXPECT_FALSE(fTree->Checkboxes()); // no shell link: they stay off
  EXPECT_FALSE(RootIndex().data(Qt::CheckStateRole).isValid());

  auto lSelection = std::make_shared<TQivSelectionList>();
  // Gives the test direct access to the list that the link also holds, so it can look at what a
  // tick wrote and change the list as another control would.
  TQivSelectionList* lList = lSelection.get();
  TQivShellLink lLink(Make<TFlatHistory>(), lSelection);
  fTree->SetShellLink(&lLink);
  fTree->SetCheckboxes(true);
  ASSERT_TRUE(fTree->Checkboxes());
  Expanded(RootIndex());
  const QModelIndex lBeta = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  const QModelIndex lInner = ChildNamed(Model(), lBeta, QStringLiteral("inner"));
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  ASSERT_TRUE(lInner.isValid());
  EXPECT_EQ(lInner.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
  EXPECT_TRUE(Model().flags(lInner) & Qt::ItemIsUserCheckable);

  // A tick on a folder enters it; the folders above show grayed, siblings stay unchecked.
  EXPECT_TRUE(Model().setData(lInner, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(lList->Paths(), QStringList{fFolder + QStringLiteral("/beta/inner/*")});
  EXPECT_EQ(lInner.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(lBeta.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
  EXPECT_EQ(ChildNamed(Model(), lBeta, QStringLiteral("other")).data(Qt::CheckStateRole).value<Qt::CheckState>(),
            Qt::Unchecked);
  EXPECT_EQ(RootIndex().data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
  EXPECT_EQ(lAlpha.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
  // Drawn from the tree's own state pictures, by each node's selection state.
  ASSERT_NE(fTree->StateImages(), nullptr);
  EXPECT_EQ(fTree->StateImages()->Width(), fTree->StateImages()->Height() + 2);
  // The same state is offered under two roles that must agree: ssChecked with Checked, ssGrayed
  // with PartiallyChecked and ssUnChecked with Unchecked. The delegate draws from the first of
  // them.
  EXPECT_EQ(lInner.data(TQivSelectionStateRole).toInt(), ssChecked);
  EXPECT_EQ(lBeta.data(TQivSelectionStateRole).toInt(), ssGrayed);
  EXPECT_EQ(lAlpha.data(TQivSelectionStateRole).toInt(), ssUnChecked);
  auto* lDelegate = static_cast<TQivStateImageDelegate*>(fTree->itemDelegate());
  EXPECT_EQ(lDelegate->StateOf(lBeta), ssGrayed);
  EXPECT_FALSE(lDelegate->StateImageRect(fTree->visualRect(lBeta), lBeta).isEmpty());

  // The list changed by another control: the tree shows it.
  lList->Clear();
  lList->AddPathToSelection(fFolder + QStringLiteral("/Alpha"));
  // The list was edited without going through the tree. This refresh makes the nodes read their
  // states again, and inner loses its tick because Clear removed its entry.
  fTree->Refresh(rfCheckboxes, nullptr);
  EXPECT_EQ(lAlpha.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(lInner.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

  // A tick removed.
  EXPECT_TRUE(Model().setData(lAlpha, Qt::Unchecked, Qt::CheckStateRole));
  // Removing the tick takes the entry out of the list again and leaves no explicit "unchecked"
  // entry behind.
  EXPECT_TRUE(lList->IsEmpty());

  // Computer is never checkable itself.
  TQivShellTreeModel lComputer;
  lComputer.SetRoots(
      {{QStringLiteral("Computer"), TQivItemIdList::CreateForSpecialFolder(SF_DRIVES, false), SF_DRIVES}});
  // The model has a selection list, so other nodes could be ticked. Computer stays without a check
  // box because of what it is, and setData refuses the change as well as flags hiding it.
  lComputer.SetSelectionList(lList);
  EXPECT_FALSE(lComputer.flags(lComputer.index(0, 0)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(lComputer.setData(lComputer.index(0, 0), Qt::Checked, Qt::CheckStateRole));
  // Without a link there is no selection list, so check boxes, state pictures and state role all
  // disappear together. It also frees the tree from a link that is about to be destroyed.
  fTree->SetShellLink(nullptr);
  EXPECT_FALSE(fTree->Checkboxes());
  EXPECT_EQ(fTree->StateImages(), nullptr);
  EXPECT_FALSE(RootIndex().data(TQivSelectionStateRole).isValid());
}

// Checks that a report is made when a shown state really changes, and not when a state is read for
// the first time or comes out the same.
TEST_F(ShellTreeTest, EachShownCheckStateThatChangesIsReported)
{
  auto lSelection = std::make_shared<TQivSelectionList>();
  TQivShellLink lLink(Make<TFlatHistory>(), lSelection);
  fTree->SetShellLink(&lLink);
  fTree->SetCheckboxes(true);
  QStringList lHeard;
  fTree->OnTreeNodeCheckStateChanged = [&](QObject* pSender, const QModelIndex& pNode, TQivSelectionState pState) {
    EXPECT_EQ(pSender, fTree.get());
    // When the handler runs, the model must already answer with the new state, so that a listener
    // reading the node sees the same value as it was told.
    EXPECT_EQ(pNode.data(TQivSelectionStateRole).toInt(), pState);
    lHeard.append(pNode.data().toString() + QLatin1Char(' ') + EnumValueName(pState));
  };
  // Takes the reports so far and starts afresh. They are sorted because their order is not part of
  // the expectation; capitals sort first, so "Root" comes before "beta".
  const auto lTakeHeard = [&] {
    QStringList lSorted = lHeard;
    lSorted.sort();
    lHeard.clear();
    return lSorted;
  };
  Expanded(RootIndex());
  const QModelIndex lBeta = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  const QModelIndex lInner = ChildNamed(Model(), lBeta, QStringLiteral("inner"));
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  for (const QModelIndex& lShown : {RootIndex(), lBeta, lInner, lAlpha})
    EXPECT_EQ(lShown.data(TQivSelectionStateRole).toInt(), ssUnChecked);
  EXPECT_TRUE(lHeard.isEmpty()); // shown for the first time: no change

  // A tick: the node and the folders above it, not the unchanged ones.
  EXPECT_TRUE(Model().setData(lInner, Qt::Checked, Qt::CheckStateRole));
  // Alpha is missing from the reports because it was unchecked before and still is.
  EXPECT_EQ(lTakeHeard(), (QStringList{QStringLiteral("Root ssGrayed"), QStringLiteral("beta ssGrayed"),
                                       QStringLiteral("inner ssChecked")}));
  // The list changed by another control: each change heard, the root's two.
  lSelection->Clear();
  lSelection->AddPathToSelection(fFolder + QStringLiteral("/Alpha"));
  fTree->Refresh(rfCheckboxes, nullptr);
  // Root appears twice: clearing the list turns it from grayed to unchecked, and adding Alpha
  // turns it grayed again. Comparing just the state before with the state after both steps would
  // find it grayed each time and report nothing for it.
  EXPECT_EQ(lTakeHeard(), (QStringList{QStringLiteral("Alpha ssChecked"), QStringLiteral("Root ssGrayed"),
                                       QStringLiteral("Root ssUnChecked"), QStringLiteral("beta ssUnChecked"),
                                       QStringLiteral("inner ssUnChecked")}));
  fTree->Refresh(rfCheckboxes, nullptr);
  EXPECT_TRUE(lHeard.isEmpty()); // nothing changed

  // Check boxes gone and back: shown anew, nothing to report.
  fTree->SetShellLink(nullptr);
  EXPECT_TRUE(lHeard.isEmpty());
}

TEST_F(ShellTreeTest, EveryShownElementHasAnAccessibleName)
{
  Expanded(RootIndex());
  // The walk covers what is shown, so the window has to be exposed before it starts.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fTree.get()));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fTree.get());
  // Makes sure that the walk met something: a walk over no elements would have no faults either
  // and the next check would pass without testing anything.
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  EXPECT_FALSE(fTree->accessibleName().isEmpty());
  const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu();
  EXPECT_FALSE(lMenu->accessibleName().isEmpty());
}

// A selection made by the program is announced at once, while one made by keys waits for a delay
// so that stepping through folders does not announce every one passed.
TEST_F(ShellTreeTest, KeyboardNavigationIsAnnouncedOnceAfterTheChangeDelay)
{
  Expanded(RootIndex());
  QStringList lAnnounced;
  fTree->OnSelectionChanged = [&](QObject*, const Ref<IItemIdList>& pItem) { lAnnounced.append(pItem->Path()); };
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"))); // by the program: at once
  fTree->setCurrentIndex(RootIndex());
  EXPECT_EQ(lAnnounced, (QStringList{fFolder + QStringLiteral("/Alpha"), fFolder}));
  lAnnounced.clear();
  fTree->setFocus();
  // From the root the two steps lead to Alpha and then to beta. The second key press comes within
  // the delay of the first, so Alpha is skipped and beta is the one folder announced.
  QTest::keyClick(fTree.get(), Qt::Key_Down);
  QTest::keyClick(fTree.get(), Qt::Key_Down);
  EXPECT_TRUE(lAnnounced.isEmpty()); // within the delay nothing is told yet
  EXPECT_TRUE(QTest::qWaitFor([&] { return !lAnnounced.isEmpty(); }, cGuardMs));
  EXPECT_EQ(lAnnounced, QStringList{fFolder + QStringLiteral("/beta")});
}

// A model of its own, without a view or model tester (which would list every level).
TEST_F(ShellTreeTest, ExpandersComeFromTheBackgroundTestForSubFoldersBeforeTheLevelIsListed)
{
  // Alpha is empty; "files" holds a file only; "viaLink" a link to a folder; "linked" is
  // itself a link to beta.
  MakeFolder(fFolder + QStringLiteral("/files"));
  WriteFile(fFolder + QStringLiteral("/files/only.txt"), "x");
  MakeFolder(fFolder + QStringLiteral("/viaLink"));
  ASSERT_TRUE(QFile::link(fFolder + QStringLiteral("/beta"), fFolder + QStringLiteral("/viaLink/beta")));
  ASSERT_TRUE(QFile::link(fFolder + QStringLiteral("/beta"), fFolder + QStringLiteral("/linked")));
  // A separate model is filled level by level, so a folder's expander can be checked while its own
  // level is still unlisted.
  TQivShellTreeModel lModel;
  QSignalSpy lDone(&lModel, &TQivShellTreeModel::SubFolderTestsDone);
  lModel.SetRoots({{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}});
  const QModelIndex lRoot = lModel.index(0, 0);
  // Lists the root's level in this call. The question whether each folder in it has sub-folders is
  // answered later, in the background, and its end is signalled by SubFolderTestsDone.
  lModel.FillNow(lModel.NodeOf(lRoot));
  // Asks for the state first and waits only if tests are still running. If they had already ended,
  // no further signal would come and the wait would run into its limit.
  const auto lSettle = [&] {
    if (lModel.IsTestingSubFolders()) {
      ASSERT_TRUE(lDone.wait(cGuardMs));
    }
    ASSERT_FALSE(lModel.IsTestingSubFolders());
  };
  lSettle();

  struct TCase
  {
    const char* Caption;
    bool Expander;
  };
  // A file alone gives no expander. Links are followed both ways: viaLink counts its link to beta
  // as a sub-folder, and linked is judged by what beta contains.
  const TCase cCases[] = {{"Alpha", false}, {"files", false}, {"beta", true}, {"viaLink", true}, {"linked", true}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Caption);
    const QModelIndex lIndex = ChildNamed(lModel, lRoot, QString::fromLatin1(lCase.Caption));
    ASSERT_TRUE(lIndex.isValid());
    EXPECT_EQ(lModel.hasChildren(lIndex), lCase.Expander);
    EXPECT_TRUE(lModel.canFetchMore(lIndex)); // the answer came without listing the level
  }

  // A folder that gained a sub-folder unseen (it is not watched) gets its expander from
  // the next refresh of its parent.
  const QModelIndex lAlpha = ChildNamed(lModel, lRoot, QStringLiteral("Alpha"));
  MakeFolder(fFolder + QStringLiteral("/Alpha/new"));
  // Refreshing the parent tests its folders again. The index of Alpha taken before is used
  // afterwards, so the refresh has to keep the node and its row.
  lModel.RefreshNode(lModel.NodeOf(lRoot));
  lSettle();
  EXPECT_TRUE(lModel.hasChildren(lAlpha));
  EXPECT_TRUE(lModel.canFetchMore(lAlpha));

  // A folder another program made, reported by the watch, is tested too.
  MakeFolder(fFolder + QStringLiteral("/fresh"));
  lModel.EntryAdded(fFolder, QStringLiteral("fresh"));
  lSettle();
  // The new folder is empty, so the answer has to be no expander once its test is done.
  EXPECT_FALSE(lModel.hasChildren(ChildNamed(lModel, lRoot, QStringLiteral("fresh"))));

  // Where files are shown every folder keeps its expander.
  EXPECT_FALSE(lModel.hasChildren(ChildNamed(lModel, lRoot, QStringLiteral("files"))));
  // No wait follows this switch: with files shown the expander no longer depends on the sub-folder
  // test, so "files" has one immediately.
  lModel.SetShowFiles(true);
  EXPECT_TRUE(lModel.hasChildren(ChildNamed(lModel, lRoot, QStringLiteral("files"))));
}

// Selections add entries to the history; moves within it must change the position alone. The same
// moves are then made with the history of a shell link in place of the tree's own.
TEST_F(ShellTreeTest, MovesBackAndForwardInItsOwnHistoryOrTheShellLinks)
{
  Expanded(RootIndex());
  const QModelIndex lBeta = Expanded(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  fTree->setCurrentIndex(lBeta);
  fTree->setCurrentIndex(ChildNamed(Model(), lBeta, QStringLiteral("inner")));
  const int lCount = fTree->History()->Count();
  EXPECT_EQ(lCount, 4); // the root it started on, then the three

  // The entries are root 0, Alpha 1, beta 2 and inner 3, with the position at 3. One step back
  // reaches beta, two more reach the root at 0, and Alt+Right goes forward to Alpha at 1.
  fTree->MoveInHistory(-1);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta"));
  EXPECT_TRUE(fTree->IsMovePossible(1));
  EXPECT_EQ(fTree->History()->Count(), lCount); // the move added nothing
  fTree->MoveInHistory(-2);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder);
  fTree->setFocus();
  QTest::keyClick(fTree.get(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/Alpha"));

  // With a shell link the history is the link's; without one again the tree's own, empty.
  TQivShellLink lLink(CreateShellHistory());
  fTree->SetShellLink(&lLink);
  // The cast turns the link into the interface that History returns, so two pointers of the same
  // type are compared.
  EXPECT_EQ(fTree->History(), static_cast<IQivShellHistory*>(&lLink));
  fTree->setCurrentIndex(lBeta);
  fTree->setCurrentIndex(RootIndex());
  fTree->MoveInHistory(-1);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta"));
  fTree->SetShellLink(nullptr);
  // The entries from before the link was set are not brought back; the tree starts again with an
  // empty history.
  EXPECT_EQ(fTree->History()->Count(), 0);
}

// Goes through the ways of selecting by name and the reasons a request is ignored: no such child,
// no such path, or a veto of the link. In those cases the selection must stay where it was.
TEST_F(ShellTreeTest, SelectedFolderAndSubFolderBySetters)
{
  // A path with a path variable (%NAME%) goes to the folder.
  const TScopedEnvironmentVariable lRoot("KORVALIN_TREE_ROOT", EncodeFileName(fFolder));
  fTree->SetSelectedFolder(QStringLiteral("%KORVALIN_TREE_ROOT%/beta"));
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta"));
  // A child by its caption in any case; a node without children answers false.
  EXPECT_TRUE(fTree->SelectSubFolder(QStringLiteral("INNER")));
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta/inner"));
  EXPECT_FALSE(fTree->SelectSubFolder(QStringLiteral("anything")));
  // A path that is not there changes nothing; with ShowErrorMessages it says so.
  const QString lMissing = fFolder + QStringLiteral("/missing");
  fTree->SetSelectedFolder(lMissing);
  EXPECT_TRUE(fHost->Errors.isEmpty());
  fTree->SetShowErrorMessages(true);
  // The same request as before, now with messages switched on: the selection again stays, but
  // exactly one error is added, ending in a colon and the path asked for.
  fTree->SetSelectedFolder(lMissing);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta/inner"));
  ASSERT_EQ(fHost->Errors.size(), 1);
  EXPECT_TRUE(fHost->Errors.first().endsWith(QStringLiteral(": ") + lMissing)) << qPrintable(fHost->Errors.first());
  // The shell link's veto holds.
  TQivShellLink lLink(CreateShellHistory());
  // The link asks this handler before a move. Alpha exists and could be selected, so the unchanged
  // selection comes from the veto alone.
  lLink.OnNavigating = [](IInterface*, const Ref<IItemIdList>&, bool& pCancel) { pCancel = true; };
  fTree->SetShellLink(&lLink);
  fTree->SetSelectedFolder(fFolder + QStringLiteral("/Alpha"));
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta/inner"));
  fTree->SetShellLink(nullptr);
}

TEST_F(ShellTreeTest, TheMenuIsTheProgramsShellMenuWhatANodeAllowsIsEnabled)
{
  Expanded(RootIndex());
  // Sorts the verbs of a menu into "enabled | disabled", in the order of the list below. A verb
  // the menu does not contain appears on neither side.
  const auto lVerbs = [](const QMenu* pMenu) {
    QStringList lEnabled;
    QStringList lDisabled;
    for (const QString& lVerb : {QStringLiteral("OPEN"), QStringLiteral("CUT"), QStringLiteral("COPY"),
                                 QStringLiteral("PASTE"), QStringLiteral("DELETE"), QStringLiteral("deletenoundo"),
                                 QStringLiteral("RENAME"), QStringLiteral("NewFolder"), QStringLiteral("refresh")})
      if (const QAction* lAction = FindContextMenuVerb(pMenu, lVerb))
        (lAction->isEnabled() ? lEnabled : lDisabled).append(lVerb);
    return lEnabled.join(QLatin1Char(' ')) + QStringLiteral(" | ") + lDisabled.join(QLatin1Char(' '));
  };
  // A folder below the root: everything; the root itself is neither cut, deleted nor renamed.
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  EXPECT_EQ(lVerbs(fTree->CreateContextMenu().get()),
            QStringLiteral("OPEN CUT COPY PASTE DELETE deletenoundo RENAME NewFolder refresh | "));
  fTree->setCurrentIndex(RootIndex());
  // RENAME is missing from both halves: the root's menu does not offer it at all, while cutting,
  // copying and deleting are offered but disabled.
  EXPECT_EQ(lVerbs(fTree->CreateContextMenu().get()),
            QStringLiteral("OPEN PASTE NewFolder refresh | CUT COPY DELETE deletenoundo"));
  // The permanent delete of the menu goes through the engine.
  DragDropTest::RegisterDropServices();
  QStringList lReported;
  // The delete runs after the menu action has returned, so the test waits in a loop of its own
  // that the report ends.
  QEventLoop lLoop;
  fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList& pFiles, const QString&) {
    lReported.append(OperationNames(pOperations) + QLatin1Char(' ') + pFiles.join(QLatin1Char(',')));
    lLoop.quit();
  };
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu();
  FindContextMenuVerb(lMenu.get(), QStringLiteral("deletenoundo"))->trigger();
  // Ends the loop if no report ever comes. The list of reports is then empty and the comparison
  // below fails, instead of the test hanging.
  QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
  lLoop.exec();
  EXPECT_EQ(lReported, QStringList{QStringLiteral("sopDelete+sopRemove ") + fFolder + QStringLiteral("/Alpha")});
  EXPECT_FALSE(QFileInfo::exists(fFolder + QStringLiteral("/Alpha")));
}

// An item that the options hide can still be given a node on request. The node is marked as
// sticky, and the test checks that listing, refreshing and changing the options neither drop nor
// double it.
TEST_F(ShellTreeTest, AHiddenItemGetsANodeThatRefreshesKeep)
{
  MakeFolder(fFolder + QStringLiteral("/beta/.deep/last"));
  const QString lHidden = fFolder + QStringLiteral("/.hidden");
  TQivShellTreeNode* lNode = fTree->AddHiddenItem(lHidden);
  ASSERT_NE(lNode, nullptr);
  EXPECT_EQ(lNode->Path(), lHidden);
  EXPECT_TRUE(lNode->Flags.Contains(sitSticky));
  const QModelIndex lIndex = Model().IndexOf(lNode);
  EXPECT_EQ(lIndex.data().toString(), QStringLiteral(".hidden"));
  EXPECT_TRUE(lIndex.data(Qt::ForegroundRole).isValid()); // dimmed as hidden

  // Listing the level adds the shown folders beside it, once each.
  Expanded(RootIndex());
  const QStringList lListed = {QStringLiteral(".hidden"), QStringLiteral("Alpha"), QStringLiteral("beta")};
  EXPECT_EQ(Captions(Model(), RootIndex()), lListed);
  fTree->FullRefresh();
  fTree->SetShowHidden(true);
  // The step that would remove the node if it were not sticky: switching hidden items off again
  // takes away the others that are hidden, but not one added on request.
  fTree->SetShowHidden(false);
  EXPECT_EQ(Captions(Model(), RootIndex()), lListed);

  // Deeper: the levels on the way get nodes too; and a file.
  TQivShellTreeNode* lLast = fTree->AddHiddenItem(fFolder + QStringLiteral("/beta/.deep/last"));
  ASSERT_NE(lLast, nullptr);
  EXPECT_EQ(lLast->Parent->Caption, QStringLiteral(".deep"));
  EXPECT_TRUE(
      Captions(Model(), ChildNamed(Model(), RootIndex(), QStringLiteral("beta"))).contains(QStringLiteral(".deep")));
  TQivShellTreeNode* lFile = fTree->AddHiddenItem(fFolder + QStringLiteral("/file.txt"));
  ASSERT_NE(lFile, nullptr);
  EXPECT_FALSE(Model().hasChildren(Model().IndexOf(lFile)));
  // Asking again returns the node that exists, so callers may repeat the call without creating a
  // second row.
  EXPECT_EQ(fTree->AddHiddenItem(fFolder + QStringLiteral("/file.txt")), lFile); // one node each

  // No node for nothing, a missing item or one no root holds.
  EXPECT_EQ(fTree->AddHiddenItem(QString()), nullptr);
  EXPECT_EQ(fTree->AddHiddenItem(fFolder + QStringLiteral("/missing")), nullptr);
  EXPECT_EQ(fTree->AddHiddenItem(fTemp.path()), nullptr);

  // Gone from the disk: gone from the tree.
  QSignalSpy lRemoved(&Model(), &QAbstractItemModel::rowsRemoved);
  RunOutside(QStringLiteral("rmdir"), {lHidden});
  while (ChildNamed(Model(), RootIndex(), QStringLiteral(".hidden")).isValid())
    ASSERT_TRUE(lRemoved.wait(cGuardMs));
}

// Going to a folder the show options hide adds nodes on the way, which refreshes keep, so
// that it can be selected; a file without ShowFiles and a missing folder get none.
TEST_F(ShellTreeTest, GoingToAHiddenFolderAddsItsNodesAndSelectsIt)
{
  MakeFolder(fFolder + QStringLiteral("/beta/.deep/last"));
  ASSERT_FALSE(fTree->ShowHidden());
  struct TCase
  {
    const char* Name;
    QString Path;
    bool Selected;
  };
  for (const TCase& lCase : {TCase{"hidden", fFolder + QStringLiteral("/.hidden"), true},
                             TCase{"below a hidden one", fFolder + QStringLiteral("/beta/.deep/last"), true},
                             TCase{"file without ShowFiles", fFolder + QStringLiteral("/file.txt"), false},
                             TCase{"missing", fFolder + QStringLiteral("/.missing"), false}}) {
    SCOPED_TRACE(lCase.Name);
    // Starts each case from the root, so a folder left selected by the case before cannot pass for
    // a result of this one.
    fTree->setCurrentIndex(RootIndex());
    fTree->SetSelectedFolder(lCase.Path);
    EXPECT_EQ(fTree->SelectedFolder() == lCase.Path, lCase.Selected);
    // A path that could not be selected must not leave a node behind either, so having a node and
    // being selected are expected to go together.
    EXPECT_EQ(Model().FindNodes(lCase.Path).isEmpty(), !lCase.Selected);
    if (!lCase.Selected)
      continue;
    // Every level on the way is open, and the nodes outlive a refresh.
    for (QModelIndex lLevel = fTree->currentIndex().parent(); lLevel.isValid(); lLevel = lLevel.parent())
      EXPECT_TRUE(fTree->isExpanded(lLevel)) << qPrintable(lLevel.data().toString());
    // The node was added on the way to the selection, not by a call to AddHiddenItem, yet it
    // carries the same mark that keeps it through the refresh.
    EXPECT_TRUE(Model().NodeOf(fTree->currentIndex())->Flags.Contains(sitSticky));
    fTree->FullRefresh();
    EXPECT_FALSE(Model().FindNodes(lCase.Path).isEmpty());
  }
  // The folders the options show are listed beside them, once each.
  EXPECT_EQ(Captions(Model(), RootIndex()),
            (QStringList{QStringLiteral(".hidden"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
  EXPECT_EQ(Captions(Model(), ChildNamed(Model(), RootIndex(), QStringLiteral("beta"))),
            (QStringList{QStringLiteral(".deep"), QStringLiteral("inner"), QStringLiteral("other")}));
}

// With the option on, the selection decides which folders are open. Changes made by the program
// and by a mouse click are both checked, and the folder left behind has to close.
TEST_F(ShellTreeTest, ExpandOnSelectedOpensTheSelectedFolderAndClosesItsSiblings)
{
  const QModelIndex lRoot = Expanded(RootIndex());
  const QModelIndex lBeta = ChildNamed(Model(), lRoot, QStringLiteral("beta"));
  const QModelIndex lAlpha = ChildNamed(Model(), lRoot, QStringLiteral("Alpha"));
  fTree->setCurrentIndex(lBeta);
  EXPECT_FALSE(fTree->isExpanded(lBeta)); // off by default

  fTree->SetExpandOnSelected(true);
  // Beta is already current from the step before, and selecting the current item again is no
  // change. Going to Alpha first makes the next selection a real one.
  fTree->setCurrentIndex(lAlpha);
  fTree->setCurrentIndex(lBeta);
  EXPECT_TRUE(fTree->isExpanded(lBeta));
  EXPECT_EQ(Captions(Model(), lBeta), (QStringList{QStringLiteral("inner"), QStringLiteral("other")}));
  fTree->expand(lAlpha);
  // Moves the selection inside beta before leaving for Alpha, so beta has to close even when it is
  // the parent of the folder left and not that folder itself.
  fTree->setCurrentIndex(ChildNamed(Model(), lBeta, QStringLiteral("inner")));
  fTree->setCurrentIndex(lAlpha);
  EXPECT_TRUE(fTree->isExpanded(lAlpha));
  EXPECT_FALSE(fTree->isExpanded(lBeta));

  // A click opens the folder once the button is up.
  QTest::mouseClick(fTree->viewport(), Qt::LeftButton, {}, fTree->visualRect(lBeta).center());
  EXPECT_EQ(fTree->currentIndex(), lBeta);
  EXPECT_TRUE(fTree->isExpanded(lBeta));
  EXPECT_FALSE(fTree->isExpanded(lAlpha));
}

TEST_F(ShellTreeTest, WhatIsTypedInTheCaptionEditorOutlivesChangesOfTheRow)
{
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  fTree->setCurrentIndex(lAlpha);
  const auto lEditor = [&] { return qobject_cast<QLineEdit*>(fTree->indexWidget(lAlpha)); };
  fTree->edit(lAlpha);
  ASSERT_NE(lEditor(), nullptr);
  // Without this the typed name would be added to the old caption instead of replacing it.
  lEditor()->selectAll();
  QTest::keyClicks(lEditor(), QStringLiteral("omega"));
  // The row changes while the name is typed (its check state, its sub-folders' answer).
  Q_EMIT Model().dataChanged(lAlpha, lAlpha);
  EXPECT_EQ(lEditor()->text(), QStringLiteral("omega"));
  // Return hands over the text that outlived the signal. The rename on disk to "omega" shows that
  // it, and not the old caption, was committed.
  QTest::keyClick(lEditor(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fTree->IsEditing(); }, cGuardMs));
  EXPECT_TRUE(QFileInfo(fFolder + QStringLiteral("/omega")).isDir());
  EXPECT_FALSE(QFileInfo::exists(fFolder + QStringLiteral("/Alpha")));
}

// The folder tree's refreshes and orders: a smart refresh of the selected folder, the
// owner's comparison applied by Resort between the two OnSort stages, and OnUpdatedFolder
// for each node drawn the first time and for each one refreshed; the icons' emblems, the
// dimmed hidden folders, the colours of compressed and encrypted ones and the owner's; the opened
// folder's icon and the ghosted look of a node cut to the clipboard.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <unistd.h>

TEST_F(ShellTreeTest, ResortOrdersALevelByTheOwnersComparisonBetweenTheSortStages)
{
  QStringList lStages;
  fTree->OnSort = [&lStages](QObject* Sender, TSortStage pStage) {
    EXPECT_NE(qobject_cast<TQivShellTree*>(Sender), nullptr);
    lStages.append(pStage == ssBeforeSort ? QStringLiteral("before") : QStringLiteral("after"));
  };
  // A level is ordered as it is filled.
  Expanded(RootIndex());
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
  EXPECT_EQ(lStages, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
  const QPersistentModelIndex lAlpha(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  fTree->setCurrentIndex(lAlpha);

  // A new comparison stands for the level shown only after Resort; what it holds follows.
  fTree->OnCompare = [](QObject*, const TQivShellTreeNode*, const TQivShellTreeNode*, int& pCompare) {
    pCompare = -pCompare;
  };
  lStages.clear();
  fTree->Resort(RootIndex());
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("beta"), QStringLiteral("Alpha")}));
  EXPECT_EQ(lStages, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
  ASSERT_TRUE(lAlpha.isValid());
  EXPECT_EQ(lAlpha.data().toString(), QStringLiteral("Alpha"));
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/Alpha"));
  // An invalid index orders nothing and tells nothing.
  lStages.clear();
  fTree->Resort(QModelIndex());
  EXPECT_TRUE(lStages.isEmpty());

  // What comes later takes its place by the comparison too.
  MakeFolder(fFolder + QStringLiteral("/gamma"));
  MakeFolder(fFolder + QStringLiteral("/aardvark"));
  fTree->setCurrentIndex(RootIndex());
  fTree->SmartRefresh();
  EXPECT_EQ(Captions(Model(), RootIndex()), (QStringList{QStringLiteral("gamma"), QStringLiteral("beta"),
                                                         QStringLiteral("Alpha"), QStringLiteral("aardvark")}));
}

TEST_F(ShellTreeTest, SmartRefreshListsTheSelectedFolderAgainAndTellsOfEachNodeUpdated)
{
  QStringList lUpdated;
  fTree->OnUpdatedFolder = [this, &lUpdated](QObject*, const QModelIndex& pNode) {
    ASSERT_TRUE(pNode.isValid());
    lUpdated.append(Model().NodeOf(pNode)->Path());
  };
  const QModelIndex lBeta = ChildNamed(Model(), Expanded(RootIndex()), QStringLiteral("beta"));
  fTree->expand(lBeta);
  // Each node is told of once it has been drawn the first time, and only then.
  QCoreApplication::processEvents(); // the expanded levels are laid out
  fTree->viewport()->repaint();
  QCoreApplication::processEvents();
  for (const char* lName : {"", "/Alpha", "/beta", "/beta/inner", "/beta/other"})
    EXPECT_EQ(lUpdated.count(fFolder + QLatin1String(lName)), 1) << lName;
  lUpdated.clear();
  fTree->viewport()->repaint();
  QCoreApplication::processEvents();
  EXPECT_TRUE(lUpdated.isEmpty()) << qPrintable(lUpdated.join(QLatin1Char(' ')));

  // Without a selection nothing is refreshed.
  MakeFolder(fFolder + QStringLiteral("/beta/third"));
  MakeFolder(fFolder + QStringLiteral("/delta"));
  fTree->SetAutomaticRefresh(false); // no watch tells the tree meanwhile
  fTree->setCurrentIndex(QModelIndex());
  fTree->SmartRefresh();
  EXPECT_TRUE(lUpdated.isEmpty());
  EXPECT_FALSE(ChildNamed(Model(), lBeta, QStringLiteral("third")).isValid());

  // The selected folder and the levels listed below it, not those beside it.
  ASSERT_TRUE(QDir(fFolder + QStringLiteral("/beta/other")).removeRecursively());
  fTree->setCurrentIndex(lBeta);
  fTree->SmartRefresh();
  EXPECT_EQ(Captions(Model(), lBeta), (QStringList{QStringLiteral("inner"), QStringLiteral("third")}));
  EXPECT_FALSE(ChildNamed(Model(), RootIndex(), QStringLiteral("delta")).isValid());
  // Told of the folder and of each level below it that was listed again (the model tester
  // lists every level it meets).
  EXPECT_EQ(lUpdated.count(fFolder + QStringLiteral("/beta")), 1);
  EXPECT_FALSE(lUpdated.contains(fFolder)) << qPrintable(lUpdated.join(QLatin1Char(' ')));
  EXPECT_FALSE(lUpdated.contains(fFolder + QStringLiteral("/Alpha")));
  // The link's smart refresh without an item is the same.
  fTree->setCurrentIndex(RootIndex());
  fTree->Refresh(rfSmart, nullptr);
  EXPECT_TRUE(ChildNamed(Model(), RootIndex(), QStringLiteral("delta")).isValid());
}

TEST_F(ShellTreeTest, EmblemsAndDimmedHiddenFoldersAsAskedKindsInTheirColours)
{
  ASSERT_EQ(::symlink(qPrintable(fFolder + QStringLiteral("/Alpha")), qPrintable(fFolder + QStringLiteral("/link"))),
            0);
  fTree->SetShowHidden(true);
  const QModelIndex lRoot = Expanded(RootIndex());
  const QModelIndex lLink = ChildNamed(Model(), lRoot, QStringLiteral("link"));
  const QModelIndex lHidden = ChildNamed(Model(), lRoot, QStringLiteral(".hidden"));
  const QModelIndex lAlpha = ChildNamed(Model(), lRoot, QStringLiteral("Alpha"));
  ASSERT_TRUE(lLink.isValid() && lHidden.isValid() && lAlpha.isValid());
  const auto lEmblems = [this](const QModelIndex& pIndex) {
    ArrivedIcon(Model(), pIndex); // the icon is asked when the row is drawn
    return TQivSystemImageList::EmblemsOf(Model().NodeOf(pIndex)->IconNumber);
  };
  const QColor lDimmed = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  EXPECT_EQ(lEmblems(lLink), uint8_t(ieLink));
  EXPECT_EQ(lEmblems(lAlpha), uint8_t(ieNone));
  EXPECT_EQ(lHidden.data(Qt::ForegroundRole).value<QBrush>().color(), lDimmed);
  QSignalSpy lChanged(&Model(), &QAbstractItemModel::dataChanged);
  fTree->SetShowOverlayIcons(false);
  EXPECT_FALSE(lChanged.isEmpty());
  EXPECT_EQ(lEmblems(lLink), uint8_t(ieNone));
  EXPECT_FALSE(lHidden.data(Qt::ForegroundRole).isValid());
  fTree->SetShowOverlayIcons(true);
  EXPECT_EQ(lEmblems(lLink), uint8_t(ieLink));

  // The kinds a folder's attributes give (none on a temporary folder: set on the node as
  // the first drawing would), each coloured only as asked, lighter in the dark style.
  ASSERT_TRUE(WaitForIcons(Model())); // no answer read with the icons comes after this
  Model().NodeOf(lAlpha)->Flags.Include(sitCompressed);
  TQivShellTreeNode* lBeta = Model().NodeOf(ChildNamed(Model(), lRoot, QStringLiteral("beta")));
  lBeta->Flags.Include(sitCompressed);
  lBeta->Flags.Include(sitEncrypted);
  const QModelIndex lBetaIndex = Model().IndexOf(lBeta);
  EXPECT_FALSE(lAlpha.data(Qt::ForegroundRole).isValid());
  fTree->SetColorCompressed(true);
  EXPECT_EQ(lAlpha.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x00, 0xFF));
  EXPECT_EQ(lBetaIndex.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x00, 0xFF));
  fTree->SetColorEncrypted(true);
  EXPECT_EQ(lBetaIndex.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
  const QPalette lLight = QApplication::palette();
  QPalette lDark = lLight;
  lDark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  lDark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
  QApplication::setPalette(lDark);
  EXPECT_EQ(lAlpha.data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0xFF));
  EXPECT_EQ(lBetaIndex.data(Qt::ForegroundRole).value<QColor>(), QColor(0x40, 0xC0, 0x40));
  QApplication::setPalette(lLight);
  fTree->SetColorCompressed(false);
  EXPECT_FALSE(lAlpha.data(Qt::ForegroundRole).isValid());
  EXPECT_TRUE(fTree->ColorEncrypted());
}

TEST_F(ShellTreeTest, TheOwnersNodeColoursAreReadableAndComeAfterTheCutMarkOnly)
{
  fTree->SetShowHidden(true);
  const QModelIndex lRoot = Expanded(RootIndex());
  const QModelIndex lHidden = ChildNamed(Model(), lRoot, QStringLiteral(".hidden"));
  const QModelIndex lAlpha = ChildNamed(Model(), lRoot, QStringLiteral("Alpha"));
  const QModelIndex lBeta = ChildNamed(Model(), lRoot, QStringLiteral("beta"));
  ASSERT_TRUE(lHidden.isValid() && lAlpha.isValid() && lBeta.isValid());
  // Green for paths holding an "a" (on the node's own path), none of its own otherwise.
  Model().OnNodeTextColor = [](const TQivShellTreeNode& pNode) {
    return pNode.Path().section(QLatin1Char('/'), -1).contains(QLatin1Char('a')) ? QColor(0x00, 0x80, 0x00) : QColor();
  };
  QSignalSpy lChanged(&Model(), &QAbstractItemModel::dataChanged);
  Model().NodeTextColorsChanged();
  EXPECT_FALSE(lChanged.isEmpty());
  const QPalette lLight = QApplication::palette();
  EXPECT_EQ(lAlpha.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(lBeta.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
  // A hidden node without a colour of the owner's stays dimmed; the cut mark comes first.
  EXPECT_EQ(lHidden.data(Qt::ForegroundRole).value<QBrush>().color(), lLight.color(QPalette::Disabled, QPalette::Text));
  Model().SetCutNode(Model().NodeOf(lAlpha));
  EXPECT_EQ(lAlpha.data(Qt::ForegroundRole).value<QBrush>().color(), lLight.color(QPalette::Disabled, QPalette::Text));
  Model().SetCutNode(nullptr);
  // On a dark list the owner's green is lightened until it reads at 4.5:1.
  QPalette lDark = lLight;
  lDark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  lDark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
  QApplication::setPalette(lDark);
  const QColor lOnDark = lBeta.data(Qt::ForegroundRole).value<QColor>();
  QApplication::setPalette(lLight);
  EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lOnDark), FromQColor(QColor(0x18, 0x18, 0x18))),
            TColorHelper::cMinTextContrast);
  Model().OnNodeTextColor = nullptr;
  EXPECT_FALSE(lBeta.data(Qt::ForegroundRole).isValid());
}

TEST_F(ShellTreeTest, FilesAreCaptionedByTheNameFormatAndRenamesKeepAHiddenExtension)
{
  WriteFile(fFolder + QStringLiteral("/archive.tar.gz"), "data");
  MakeFolder(fFolder + QStringLiteral("/folder.d"));
  fTree->SetShowFiles(true);
  const QModelIndex lRoot = Expanded(RootIndex());
  const QStringList lOwnNames{QStringLiteral("Alpha"), QStringLiteral("archive.tar.gz"), QStringLiteral("beta"),
                              QStringLiteral("file.txt"), QStringLiteral("folder.d")};
  EXPECT_EQ(Captions(Model(), lRoot), lOwnNames);
  // Files lose their extension, folders keep their names; the order follows the captions.
  fTree->SetFileNameFormat(TQivFileNameFormat::ExcludeExtensions);
  EXPECT_EQ(Captions(Model(), lRoot),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("archive.tar"), QStringLiteral("beta"),
                         QStringLiteral("file"), QStringLiteral("folder.d")}));
  // A name typed without extension keeps the old one; one typed with another takes that.
  const QModelIndex lFile = ChildNamed(Model(), lRoot, QStringLiteral("file"));
  ASSERT_TRUE(Model().setData(lFile, QStringLiteral("notes")));
  EXPECT_TRUE(QFileInfo::exists(fFolder + QStringLiteral("/notes.txt")));
  EXPECT_TRUE(ChildNamed(Model(), lRoot, QStringLiteral("notes")).isValid());
  ASSERT_TRUE(Model().setData(ChildNamed(Model(), lRoot, QStringLiteral("notes")), QStringLiteral("notes.md")));
  EXPECT_TRUE(QFileInfo::exists(fFolder + QStringLiteral("/notes.md")));
  // Their own names again.
  fTree->SetFileNameFormat(TQivFileNameFormat::IncludeExtensions);
  EXPECT_EQ(Captions(Model(), lRoot),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("archive.tar.gz"), QStringLiteral("beta"),
                         QStringLiteral("folder.d"), QStringLiteral("notes.md")}));
}

TEST_F(ShellTreeTest, AnOpenFolderShowsTheOpenedIconANodeCutIsGhostedUntilPasted)
{
  // The icon source's number of the opened folder; the icon drawn changes with it (the
  // test theme may draw both alike).
  const auto lIconKey = [this](const QModelIndex& pIndex) { return ArrivedIcon(Model(), pIndex).cacheKey(); };
  const QModelIndex lRoot = Expanded(RootIndex());
  const QModelIndex lBeta = ChildNamed(Model(), lRoot, QStringLiteral("beta"));
  const qint64 lClosed = lIconKey(lBeta);
  fTree->expand(lBeta);
  const qint64 lOpened = lIconKey(lBeta);
  EXPECT_NE(lOpened, lClosed);
  EXPECT_EQ(TQivSystemImageList::IconNameOf(Model().NodeOf(lBeta)->OpenedIconNumber), QStringLiteral("folder-open"));
  fTree->collapse(lBeta);
  EXPECT_EQ(lIconKey(lBeta), lClosed);

  // Cut: ghosted, one node at a time; a copy ends it, and so does the paste of it.
  const QColor lGhosted = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  const QModelIndex lAlpha = ChildNamed(Model(), lRoot, QStringLiteral("Alpha"));
  fTree->setCurrentIndex(lBeta);
  QTest::keyClick(fTree.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(lBeta.data(Qt::ForegroundRole).value<QBrush>().color(), lGhosted);
  fTree->setCurrentIndex(lAlpha);
  QTest::keyClick(fTree.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_FALSE(lBeta.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(lAlpha.data(Qt::ForegroundRole).value<QBrush>().color(), lGhosted);
  QTest::keyClick(fTree.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(lAlpha.data(Qt::ForegroundRole).isValid());

  // Without watches a smart refresh of another folder lists the cut one's level too, where
  // the paste took it from.
  fTree->SetAutomaticRefresh(false);
  QTest::keyClick(fTree.get(), Qt::Key_X, Qt::ControlModifier);
  ASSERT_TRUE(QDir().rename(fFolder + QStringLiteral("/Alpha"), fFolder + QStringLiteral("/beta/Alpha")));
  fTree->setCurrentIndex(lBeta);
  fTree->SmartRefresh();
  EXPECT_FALSE(ChildNamed(Model(), lRoot, QStringLiteral("Alpha")).isValid());
  EXPECT_TRUE(ChildNamed(Model(), lBeta, QStringLiteral("Alpha")).isValid());
  EXPECT_TRUE(Model().CutNodes().isEmpty());
}

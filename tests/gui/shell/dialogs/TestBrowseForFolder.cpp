// The folder browser over the folder tree of a temporary folder: the folder picked in the
// tree comes back as item and path and is where the next browser starts; a typed file, or
// a typed path that is not there, is refused unless the options allow it; the close-query
// handler may keep the window open; a multiple selection answers every folder chosen; the
// options' normalisation; the window's position.
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/dialogs/QIVDialogs.BrowseForFolder.h"
#include "shellitems/QivItemIdList.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int cBrowseGuardMs = 30000;

class BrowseForFolderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    for (const char* lFolder : {"a/b", "a/c", "d"}) {
      ASSERT_TRUE(QDir().mkpath(Path(lFolder)));
    }
    QFile lFile(Path("a/file.txt"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }

  QString Path(const char* pRelative) const { return fDir.path() + QLatin1Char('/') + QLatin1String(pRelative); }

  // Runs pBrowser; pSteps act on its window once it is shown and must close it. A window
  // still open after the guard time is cancelled and the test fails.
  static bool Run(TQivBrowseForFolder& pBrowser, const std::function<void(TQivBrowseForFolderForm&)>& pSteps)
  {
    const QMetaObject::Connection lShown =
        QObject::connect(&pBrowser, &TQivBaseDialog::Shown, &pBrowser, [&](QWidget* pWindow) {
          auto* lForm = qobject_cast<TQivBrowseForFolderForm*>(pWindow);
          ASSERT_NE(lForm, nullptr);
          pSteps(*lForm);
        });
    QTimer lGuard;
    lGuard.setSingleShot(true);
    QObject::connect(&lGuard, &QTimer::timeout, &pBrowser, [&] {
      ADD_FAILURE() << "the browser stayed open";
      if (pBrowser.Form())
        pBrowser.Form()->reject();
    });
    lGuard.start(cBrowseGuardMs);
    const bool lResult = pBrowser.Execute(nullptr);
    QObject::disconnect(lShown);
    return lResult;
  }

  static void Type(TQivBrowseForFolderForm& pForm, const QString& pText)
  {
    ASSERT_NE(pForm.EditBox(), nullptr);
    pForm.EditBox()->selectAll();
    QTest::keyClick(pForm.EditBox(), Qt::Key_Delete);
    QTest::keyClicks(pForm.EditBox(), pText);
  }

  QTemporaryDir fDir;
};

} // namespace

TEST_F(BrowseForFolderTest, TheFolderPickedInTheTreeComesBackAndIsWhereTheNextStarts)
{
  TQivBrowseForFolder lBrowser;
  lBrowser.SetRootedAtFileSystemFolder(fDir.path());
  lBrowser.SetPath(Path("a"));
  lBrowser.SetWindowTitle(QStringLiteral("Choose a folder"));
  lBrowser.SetTitle(QStringLiteral("Where should it go?"));
  lBrowser.SetDialogButtonCaption(QStringLiteral("Pick"));
  QString lStartedAt;
  int lChanges = 0;
  QObject::connect(&lBrowser, &TQivBaseBrowseDialog::Change, &lBrowser, [&] { ++lChanges; });
  ASSERT_TRUE(Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
    lStartedAt = pForm.Tree()->SelectedFolder();
    EXPECT_EQ(pForm.windowTitle(), QStringLiteral("Choose a folder"));
    EXPECT_EQ(pForm.OkButton()->text(), QStringLiteral("Pick"));
    EXPECT_EQ(pForm.Prompt()->text(), QStringLiteral("Where should it go?"));
    EXPECT_TRUE(pForm.Tree()->GotoFolder(Path("a/b")));
    EXPECT_EQ(pForm.EditBox()->text(), Path("a/b"));
    EXPECT_TRUE(pForm.OkButton()->isEnabled());
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(lStartedAt, Path("a"));
  EXPECT_GT(lChanges, 0);
  EXPECT_EQ(lBrowser.Path(), Path("a/b"));
  EXPECT_EQ(lBrowser.ItemIdList()->Path(), Path("a/b"));
  EXPECT_EQ(lBrowser.ItemIdLists().size(), 1);
  EXPECT_EQ(TQivBaseBrowseDialog::LastChoice()->Path(), Path("a/b"));

  TQivBrowseForFolder lNext;
  EXPECT_EQ(lNext.Path(), Path("a/b"));
  lNext.SetRootedAtFileSystemFolder(fDir.path());
  ASSERT_FALSE(Run(lNext, [&](TQivBrowseForFolderForm& pForm) {
    lStartedAt = pForm.Tree()->SelectedFolder();
    pForm.CancelButton()->click();
  }));
  EXPECT_EQ(lStartedAt, Path("a/b"));
  // cancelled: the item is the desktop, the last choice stays
  EXPECT_TRUE(lNext.Path().isEmpty());
  EXPECT_EQ(TQivBaseBrowseDialog::LastChoice()->Path(), Path("a/b"));
}

TEST_F(BrowseForFolderTest, TypedPathsAreRefusedUnlessTheOptionsAllowThem)
{
  struct TCase
  {
    const char* Typed;
    TQivBrowseFlags Options;
    bool Accepted;
  };
  const TCase lCases[] = {
      {"a/file.txt", {bfNewDialogStyle, bfEditBox}, false},
      {"a/file.txt", {bfNewDialogStyle, bfEditBox, bfBrowseIncludeFiles}, true},
      {"a/missing", {bfNewDialogStyle, bfEditBox}, false},
      {"a/missing", {bfNewDialogStyle, bfEditBox, bfReturnInvalidPath}, true},
      {"a/c", {bfNewDialogStyle, bfEditBox}, true},
      {"a/c", {bfNewDialogStyle, bfEditBox, bfFileSystemOnly}, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Typed);
    TQivBrowseForFolder lBrowser;
    lBrowser.SetOptions(lCase.Options);
    lBrowser.SetRootedAtFileSystemFolder(fDir.path());
    lBrowser.SetPath(Path("d"));
    bool lStayedOpen = false;
    const bool lResult = Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
      Type(pForm, Path(lCase.Typed));
      EXPECT_EQ(pForm.OkButton()->isEnabled(), lCase.Accepted);
      // Enter in the edit box is the OK button
      QTest::keyClick(pForm.EditBox(), Qt::Key_Return);
      lStayedOpen = pForm.isVisible();
      if (lStayedOpen)
        pForm.CancelButton()->click();
    });
    EXPECT_EQ(lResult, lCase.Accepted);
    EXPECT_EQ(lStayedOpen, !lCase.Accepted);
    if (lCase.Accepted) {
      EXPECT_EQ(lBrowser.Path(), Path(lCase.Typed));
    }
  }
}

TEST_F(BrowseForFolderTest, AFolderTypedAfterARefusalIsTaken)
{
  TQivBrowseForFolder lBrowser;
  lBrowser.SetRootedAtFileSystemFolder(fDir.path());
  ASSERT_TRUE(Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
    Type(pForm, Path("a/file.txt"));
    pForm.OkButton()->click();
    EXPECT_TRUE(pForm.isVisible());
    // relative to the folder picked in the tree
    EXPECT_TRUE(pForm.Tree()->GotoFolder(Path("a")));
    Type(pForm, QStringLiteral("c"));
    EXPECT_TRUE(pForm.OkButton()->isEnabled());
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(lBrowser.Path(), Path("a/c"));
}

TEST_F(BrowseForFolderTest, TheCloseQueryMayKeepTheWindowOpen)
{
  TQivBrowseForFolder lBrowser;
  lBrowser.SetRootedAtFileSystemFolder(fDir.path());
  bool lAllow = false;
  lBrowser.OnOkButtonClicked = [&](QObject* pSender, bool& pCanClose) {
    EXPECT_EQ(pSender, &lBrowser);
    EXPECT_TRUE(pCanClose);
    pCanClose = lAllow;
  };
  ASSERT_TRUE(Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
    EXPECT_TRUE(pForm.Tree()->GotoFolder(Path("d")));
    pForm.OkButton()->click();
    EXPECT_TRUE(pForm.isVisible());
    lAllow = true;
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(lBrowser.Path(), Path("d"));

  // OK switched off by the owner stays off until the selection changes
  ASSERT_TRUE(Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
    lBrowser.SetOKButtonEnabled(false);
    EXPECT_FALSE(pForm.OkButton()->isEnabled());
    EXPECT_TRUE(pForm.Tree()->GotoFolder(Path("a")));
    EXPECT_TRUE(pForm.OkButton()->isEnabled());
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(lBrowser.Path(), Path("a"));
}

TEST(BrowseForFolderOptionsTest, OptionsAreNormalisedOnEveryWrite)
{
  struct TCase
  {
    TQivBrowseFlags Before;
    TQivBrowseFlags Written;
    TQivBrowseFlags After;
  };
  const TCase lCases[] = {
      {{}, {bfNewDialogStyle}, {bfNewDialogStyle, bfEditBox}},
      {{bfNewDialogStyle, bfEditBox}, {bfNewDialogStyle}, {}},
      {{}, {bfNewDialogStyle, bfBrowseForComputer, bfEditBox}, {bfBrowseForComputer, bfEditBox}},
      {{}, {bfFileSystemOnly}, {bfFileSystemOnly}},
      {{bfEditBox}, {bfNewDialogStyle, bfFileSystemOnly}, {bfFileSystemOnly}},
  };
  for (const TCase& lCase : lCases) {
    TQivBrowseForFolder lBrowser;
    lBrowser.SetOptions(lCase.Before);
    lBrowser.SetOptions(lCase.Written);
    EXPECT_EQ(lBrowser.Options().ToMask(), lCase.After.ToMask()) << lCase.Written.ToMask();
  }
  TQivBrowseForFolder lBrowser;
  EXPECT_EQ(lBrowser.Options(), TQivBrowseFlags({bfNewDialogStyle, bfEditBox}));
  EXPECT_EQ(lBrowser.RootedAt(), SF_DESKTOP);
  lBrowser.SetRootedAtFileSystemFolder(QStringLiteral("/x"));
  EXPECT_EQ(lBrowser.RootedAt(), SF_FILESYSTEMFOLDER);
  lBrowser.SetRootedAt(SF_PROFILE);
  EXPECT_TRUE(lBrowser.RootedAtFileSystemFolder().isEmpty());
  EXPECT_EQ(lBrowser.Version(), QStringLiteral("TQivBrowseForFolder V12.3.0.931"));
}

TEST_F(BrowseForFolderTest, TheWindowIsPlacedOrCentred)
{
  struct TCase
  {
    int Left;
    int Top;
    bool Centred;
  };
  for (const TCase& lCase : {TCase{0, 200, true}, TCase{-1, -1, true}, TCase{50, 60, false}}) {
    SCOPED_TRACE(lCase.Left);
    TQivBrowseForFolder lBrowser;
    lBrowser.SetRootedAtFileSystemFolder(fDir.path());
    lBrowser.SetDialogLeft(lCase.Left);
    lBrowser.SetDialogTop(lCase.Top);
    QRect lFrame;
    QRect lClient;
    Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
      lFrame = pForm.frameGeometry();
      lClient = pForm.geometry();
      EXPECT_EQ(lBrowser.DialogLeft(), pForm.x());
      pForm.CancelButton()->click();
    });
    const QPoint lCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // centred as the window was measured before it had a frame: off by the frame's margins
    const int lMargins = (lFrame.width() - lClient.width() + lFrame.height() - lClient.height()) / 2;
    if (lCase.Centred)
      EXPECT_LE((lClient.center() - lCentre).manhattanLength(), lMargins + 2) << lClient.x() << "," << lClient.y();
    else
      EXPECT_EQ(lFrame.topLeft(), QPoint(lCase.Left, lCase.Top));
    // the position asked for is kept after the window went
    EXPECT_EQ(lBrowser.DialogLeft(), lCase.Left);
  }
}

TEST_F(BrowseForFolderTest, AMultipleSelectionAnswersEveryChosenFolder)
{
  TQivBrowseForFolder lBrowser;
  lBrowser.SetOptions({bfNewDialogStyle, bfEditBox, bfAllowMultiSelect});
  lBrowser.SetRootedAtFileSystemFolder(fDir.path());
  ASSERT_TRUE(Run(lBrowser, [&](TQivBrowseForFolderForm& pForm) {
    TQivShellTree* lTree = pForm.Tree();
    EXPECT_EQ(lTree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(lTree->GotoFolder(Path("a/b")));
    const QList<TQivShellTreeNode*> lOther = lTree->ShellModel()->FindNodes(Path("d"));
    ASSERT_EQ(lOther.size(), 1);
    lTree->selectionModel()->select(lTree->ShellModel()->IndexOf(lOther.first()),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    pForm.OkButton()->click();
  }));
  EXPECT_EQ(lBrowser.Path(), Path("a/b"));
  QStringList lPaths;
  for (const Ref<IItemIdList>& lItem : lBrowser.ItemIdLists())
    lPaths.append(lItem->Path());
  EXPECT_EQ(lPaths, QStringList({Path("a/b"), Path("d")}));
}

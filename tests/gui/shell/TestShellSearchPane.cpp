// The search box and the refresh button of the shell bar in a group of linked controls:
// a typed query moves the group to a search folder and finds below the shown folder what
// find -iname finds; Escape leaves the search one step back; blanks start nothing; a newer
// query stops the older; the group's moves reach the box (its text and hint); the history
// coming back to a search runs it again. The refresh button refreshes the group or runs its
// handler instead, stays square and draws its pictures once per change.
#include "gui/shell/QivShellBreadCrumbBar.SearchPane.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "tests/gui/shell/ShellPanesTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

constexpr int cGuardMs = 60000;

class ShellSearchPaneTest : public testing::Test
{
protected:
  void SetUp() override
  {
    RegisterSearchServices();
    ASSERT_TRUE(fTree.IsValid());
    fLink = std::make_unique<TQivShellLink>(Make<TPidlHistory>());
    fControl = Make<TNavigatingControl>();
    fLink->RegisterShellControl(fControl);
    fControl->SetShellLink(fLink.get());
    fControl->NavigateTo(fTree.Path(QStringLiteral("Users")));
    fEdit = new TQivShellSearchEdit(&fWindow);
    fEdit->setGeometry(0, 0, 240, fEdit->sizeHint().height());
    fEdit->SetShellLink(fLink.get());
    fEdit->OnSearchFolderCreate = [this](QObject*, const QString& pQuery, const QString& pFolder) {
      fCreated.append(pQuery + QLatin1Char('|') + pFolder);
    };
    fEdit->OnSearchFolderDestroy = [this](QObject*) { ++fDestroyed; };
    fWindow.resize(300, 60);
    fWindow.show();
    QApplication::setActiveWindow(&fWindow);
    fEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  }
  void TearDown() override
  {
    delete fEdit;
    fLink.reset();
  }

  QString CurrentPath() const
  {
    const Ref<IItemIdList> lItem = fLink->CurrentFolderItemIdList();
    return lItem ? lItem->Path() : QString();
  }
  bool CurrentIsSearch() const
  {
    return dynamic_cast<TQivSearchFolder*>(fLink->CurrentFolderItemIdList().get()) != nullptr;
  }

  const TSearchTree fTree{{QStringLiteral("Users/"), QStringLiteral("Users/anna/"),
                           QStringLiteral("Users/anna/Report 2024.odt=3"), QStringLiteral("Users/anna/notes.txt=1"),
                           QStringLiteral("Users/bert/"), QStringLiteral("Users/bert/old-report/"),
                           QStringLiteral("Users/bert/old-report/draft.TXT=2"), QStringLiteral("Users/REPORTS.md=1"),
                           QStringLiteral("Other/"), QStringLiteral("Other/report-elsewhere.txt=1")}};
  QWidget fWindow;
  std::unique_ptr<TQivShellLink> fLink;
  Ref<TNavigatingControl> fControl;
  TQivShellSearchEdit* fEdit = nullptr;
  QStringList fCreated;
  int fDestroyed = 0;
};

} // namespace

TEST_F(ShellSearchPaneTest, ATypedQuerySearchesTheShownFolderAndEscapeGoesBack)
{
  const QString lUsers = fTree.Path(QStringLiteral("Users"));
  EXPECT_EQ(fEdit->SearchScope()->Path(), lUsers);
  EXPECT_EQ(fEdit->TextHint(), FormatPaneHint(fEdit->TextHintTemplate(), QStringLiteral("\"Users\"")));

  QSignalSpy lFinished(fEdit, &TQivShellSearchEdit::SearchFinished);
  fEdit->SetQuickSearchDelay(0);
  fControl->Items.clear();
  QTest::keyClicks(fEdit, QStringLiteral("report"));
  ASSERT_TRUE(lFinished.wait(cGuardMs));
  ASSERT_EQ(lFinished.size(), 1);
  EXPECT_FALSE(lFinished.at(0).at(0).toBool());

  // One search: the group shows its folder, which searched the shown folder.
  EXPECT_EQ(fCreated, QStringList{QStringLiteral("report|") + lUsers});
  ASSERT_EQ(fControl->Items.size(), 1);
  auto* lFolder = dynamic_cast<TQivSearchFolder*>(fControl->Items[0].get());
  ASSERT_NE(lFolder, nullptr);
  EXPECT_EQ(lFolder->Query(), QStringLiteral("report"));
  EXPECT_EQ(lFolder->SearchScope()->Path(), lUsers);
  EXPECT_TRUE(CurrentIsSearch());
  EXPECT_EQ(fEdit->SearchFolder().get(), lFolder);
  // What it found is what find finds below the folder (nothing of the folder beside it).
  EXPECT_EQ(RelativePaths(fEdit->Results(), fTree), [&] {
    QStringList lExpected;
    for (const QString& lPath : FindInames(lUsers, QStringLiteral("*report*")))
      lExpected.append(QStringLiteral("Users/") + lPath);
    return lExpected;
  }());
  EXPECT_FALSE(fEdit->Results()->GetCount() == 0);

  // Escape: the box empties and the group is one step back, in the folder searched.
  fControl->Paths.clear();
  QTest::keyClick(fEdit, Qt::Key_Escape);
  EXPECT_TRUE(fEdit->Text().isEmpty());
  EXPECT_EQ(fDestroyed, 1);
  EXPECT_EQ(CurrentPath(), lUsers);
  EXPECT_FALSE(CurrentIsSearch());
  EXPECT_EQ(fControl->Paths, QStringList{lUsers});
  EXPECT_FALSE(fEdit->SearchFolder());
  // Clearing an empty box again goes nowhere.
  fEdit->Clear();
  EXPECT_EQ(fDestroyed, 1);
  EXPECT_EQ(fLink->Position(), 0);
}

TEST_F(ShellSearchPaneTest, BlanksStartNoSearch)
{
  QSignalSpy lFinished(fEdit, &TQivShellSearchEdit::SearchFinished);
  fEdit->Search(QStringLiteral("  \t "));
  fEdit->SetQuickSearchDelay(0);
  QTest::keyClicks(fEdit, QStringLiteral("   "));
  QApplication::processEvents();
  EXPECT_TRUE(fCreated.isEmpty());
  EXPECT_FALSE(CurrentIsSearch());
  EXPECT_FALSE(fEdit->SearchFolder());
  EXPECT_FALSE(fEdit->Results());
  EXPECT_TRUE(lFinished.isEmpty());
}

TEST_F(ShellSearchPaneTest, TheGroupMovingToAFolderEmptiesTheBoxAndNamesTheFolder)
{
  QSignalSpy lFinished(fEdit, &TQivShellSearchEdit::SearchFinished);
  fEdit->Search(QStringLiteral("notes"));
  ASSERT_TRUE(lFinished.wait(cGuardMs));
  fEdit->SetText(QStringLiteral("notes"));
  fControl->NavigateTo(fTree.Path(QStringLiteral("Other")));
  EXPECT_TRUE(fEdit->Text().isEmpty());
  EXPECT_EQ(fDestroyed, 1);
  EXPECT_FALSE(fEdit->SearchFolder());
  EXPECT_EQ(fEdit->SearchScope()->Path(), fTree.Path(QStringLiteral("Other")));
  EXPECT_EQ(fEdit->TextHint(), FormatPaneHint(fEdit->TextHintTemplate(), QStringLiteral("\"Other\"")));
  EXPECT_TRUE(fEdit->TextHint().contains(QStringLiteral("\"Other\"")));
  // The group's move does not come back as a search.
  EXPECT_EQ(lFinished.size(), 1);
}

TEST_F(ShellSearchPaneTest, ANewerQueryStopsTheOlderOne)
{
  QSignalSpy lFinished(fEdit, &TQivShellSearchEdit::SearchFinished);
  fEdit->Search(QStringLiteral("txt"));
  const Ref<TSearchResults> lOlder = fEdit->Results();
  fEdit->Search(QStringLiteral("draft"));
  ASSERT_TRUE(lFinished.wait(cGuardMs));
  // Whatever the older run still queued arrives before this: it is never reported.
  QApplication::processEvents();
  EXPECT_EQ(lFinished.size(), 1);
  EXPECT_NE(fEdit->Results(), lOlder);
  EXPECT_EQ(RelativePaths(fEdit->Results(), fTree), Rel({"Users/bert/old-report/draft.TXT"}));
  EXPECT_EQ(fCreated.size(), 2);
}

TEST_F(ShellSearchPaneTest, TheHistoryComingBackToASearchRunsItAgain)
{
  QSignalSpy lFinished(fEdit, &TQivShellSearchEdit::SearchFinished);
  fEdit->Search(QStringLiteral("notes"));
  ASSERT_TRUE(lFinished.wait(cGuardMs));
  fEdit->Clear();
  ASSERT_FALSE(CurrentIsSearch());
  fCreated.clear();
  fLink->MoveForward(1);
  ASSERT_TRUE(CurrentIsSearch());
  EXPECT_EQ(fEdit->Text(), QStringLiteral("notes"));
  EXPECT_EQ(fEdit->textCursor().position(), 5);
  EXPECT_EQ(fCreated, QStringList{QStringLiteral("notes|notes")});
  ASSERT_TRUE(lFinished.wait(cGuardMs));
  EXPECT_EQ(RelativePaths(fEdit->Results(), fTree), Rel({"Users/anna/notes.txt"}));
  // Going up empties the box and forgets the search, without moving anything.
  EXPECT_FALSE(fEdit->GoUp());
  EXPECT_TRUE(fEdit->Text().isEmpty());
  EXPECT_FALSE(fEdit->SearchFolder());
  EXPECT_TRUE(CurrentIsSearch());
}

TEST_F(ShellSearchPaneTest, TheRefreshButtonRefreshesTheGroupUnlessItHasAHandler)
{
  TQivShellBreadCrumbBarRefreshButton lButton(&fWindow);
  lButton.SetShellLink(fLink.get());
  lButton.show();
  fControl->Refreshes.clear();
  lButton.Click();
  EXPECT_EQ(fControl->Refreshes, QList<TRefreshLevel>{rfSmart});

  int lHandled = 0;
  lButton.OnClick = [&](QObject* pSender) {
    EXPECT_EQ(pSender, &lButton);
    ++lHandled;
  };
  fControl->Refreshes.clear();
  QTest::mouseClick(lButton.RefreshButton(), Qt::LeftButton);
  EXPECT_EQ(lHandled, 1);
  EXPECT_TRUE(fControl->Refreshes.isEmpty());

  // The hint names the group's folder.
  fControl->NavigateTo(fTree.Path(QStringLiteral("Other")));
  EXPECT_TRUE(lButton.RefreshButton()->toolTip().contains(QStringLiteral("\"Other\"")));
  EXPECT_FALSE(lButton.accessibleName().isEmpty());
  EXPECT_FALSE(lButton.RefreshButton()->accessibleName().isEmpty());
  lButton.SetShellLink(nullptr);
}

TEST_F(ShellSearchPaneTest, TheRefreshButtonStaysSquareAndDrawsItsPicturesOnce)
{
  TQivShellBreadCrumbBarRefreshButton lButton(&fWindow);
  lButton.show();
  lButton.resize(40, 20);
  EXPECT_EQ(lButton.size(), QSize(20, 20));
  EXPECT_EQ(lButton.RefreshButton()->geometry(), QRect(0, 0, 20, 20));
  lButton.repaint();
  ASSERT_TRUE(lButton.ImagesMade());
  EXPECT_FALSE(lButton.RefreshButton()->ImageRect(lButton.RefreshButton()->size()).isEmpty());
  // A colour change drops them; the next paint draws them again.
  lButton.SetColorNormal(0x0000FF);
  EXPECT_FALSE(lButton.ImagesMade());
  lButton.repaint();
  EXPECT_TRUE(lButton.ImagesMade());
  // Without pictures of the caller the indexes read -1 and ignore writes.
  lButton.SetImageIndex(3);
  EXPECT_EQ(lButton.ImageIndex(), -1);
  EXPECT_EQ(lButton.HotImageIndex(), -1);
}

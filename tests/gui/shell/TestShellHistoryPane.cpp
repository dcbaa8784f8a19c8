// The navigation pane over a shell link's history: buttons enabled and hinted by the
// history's state, back, forward and up reaching the other controls of the group, the
// recent-locations menu (newest first, current bold, a chosen entry reached in one move),
// the history reset when a pane joins a link, the model under the model tester, the width
// of its buttons and the glyph table.
#include "gui/shell/QivShellBreadCrumbBar.HistoryPane.h"
#include "tests/gui/shell/ShellPanesTestSupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts with five real folders, a link with an empty history of its own, one control
// that navigates and records, and a pane that is already joined. The control stands for the rest
// of the group: tests navigate through it and read in Paths what reached it.
class ShellHistoryPaneTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against missing
    // folders. TearDown still runs, and resetting an empty unique_ptr does nothing.
    ASSERT_TRUE(fTemp.isValid());
    for (const char* lName : {"one", "two", "three", "four", "five"}) {
      ASSERT_TRUE(QDir(fTemp.path()).mkdir(QString::fromLatin1(lName)));
    }
    fLink = std::make_unique<TQivShellLink>(Make<TPidlHistory>());
    fControl = Make<TNavigatingControl>();
    fLink->RegisterShellControl(fControl);
    fControl->SetShellLink(fLink.get());
    fPane = std::make_unique<TQivShellHistoryPane>();
    // Attached before the pane gets its link, so the changes that joining makes to the model are
    // checked too. In Fatal mode a broken model ends the whole test program instead of failing one
    // test.
    fTester = std::make_unique<QAbstractItemModelTester>(fPane->HistoryModel(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Joined while the history is still empty. Joining cuts a history down to the current folder,
    // so a later join would lose entries the tests count on.
    fPane->SetShellLink(fLink.get());
  }
  void TearDown() override
  {
    // The tester watches the pane's model and the pane holds a plain pointer to the link, so they
    // are destroyed in this order, each before what it refers to.
    fTester.reset();
    fPane.reset();
    fLink.reset();
  }

  QString Folder(const char* pName) const { return fTemp.path() + QLatin1Char('/') + QString::fromLatin1(pName); }
  // Leaves five entries, "one" at index 0 to "five" at index 4, with the position on 4.
  void VisitAll()
  {
    for (const char* lName : {"one", "two", "three", "four", "five"})
      fControl->NavigateTo(Folder(lName));
  }
  // Without a current folder this is an empty string, so a comparison fails with a message instead
  // of dereferencing null.
  QString CurrentPath() const
  {
    const Ref<IItemIdList> lItem = fLink->CurrentFolderItemIdList();
    return lItem ? lItem->Path() : QString();
  }

  // Declared first and so destroyed last: the folders are removed from disk after the other
  // members are gone.
  QTemporaryDir fTemp;
  std::unique_ptr<TQivShellLink> fLink;
  Ref<TNavigatingControl> fControl;
  std::unique_ptr<TQivShellHistoryPane> fPane;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

} // namespace

TEST_F(ShellHistoryPaneTest, ButtonsFollowTheHistoryAndNameTheirTargets)
{
  // One entry: nothing to go back or forward to.
  fControl->NavigateTo(Folder("one"));
  EXPECT_FALSE(fPane->BackwardButton()->isEnabled());
  EXPECT_FALSE(fPane->ForwardButton()->isEnabled());
  EXPECT_FALSE(fPane->DropDownButton()->isEnabled());
  // Up depends on the folder having a parent, not on the number of entries, so it is enabled
  // already with one.
  EXPECT_TRUE(fPane->UpwardButton()->isEnabled());

  fControl->NavigateTo(Folder("two"));
  EXPECT_TRUE(fPane->BackwardButton()->isEnabled());
  EXPECT_FALSE(fPane->ForwardButton()->isEnabled());
  EXPECT_TRUE(fPane->DropDownButton()->isEnabled());
  EXPECT_TRUE(fPane->ButtonHint(TQivShellHistoryPane::hbBack).contains(QStringLiteral("one")));
  EXPECT_TRUE(fPane->ButtonHint(TQivShellHistoryPane::hbForward).isEmpty());
  // Both folders lie directly in the temporary folder, so its name is the target of up. The quotes
  // in the check keep a longer name that merely contains it from passing.
  const QString lParentName = QDir(fTemp.path()).dirName();
  EXPECT_TRUE(fPane->ButtonHint(TQivShellHistoryPane::hbUp).contains(QLatin1Char('"') + lParentName + QLatin1Char('"')))
      << fPane->ButtonHint(TQivShellHistoryPane::hbUp).toStdString();

  // Back reaches the other controls and lights forward, named after the folder left.
  int lBackEvents = 0;
  fPane->OnMoveBackward = [&](QObject*) { ++lBackEvents; };
  // Emptied so that the list below holds just what the pane's own move sends.
  fControl->Paths.clear();
  fPane->MoveBack();
  EXPECT_EQ(lBackEvents, 1);
  EXPECT_EQ(fControl->Paths, QStringList{Folder("one")});
  EXPECT_EQ(CurrentPath(), Folder("one"));
  EXPECT_TRUE(fPane->ForwardButton()->isEnabled());
  EXPECT_FALSE(fPane->BackwardButton()->isEnabled());
  EXPECT_TRUE(fPane->ButtonHint(TQivShellHistoryPane::hbForward).contains(QStringLiteral("two")));

  // A disabled back button does nothing.
  fPane->MoveBack();
  EXPECT_EQ(lBackEvents, 1);

  int lForwardEvents = 0;
  fPane->OnMoveForward = [&](QObject*) { ++lForwardEvents; };
  fPane->MoveForward();
  EXPECT_EQ(lForwardEvents, 1);
  EXPECT_EQ(CurrentPath(), Folder("two"));
}

// Up is a new navigation, not a step back: the parent is added after "three", which is why back
// then leads to "three".
TEST_F(ShellHistoryPaneTest, UpAsksTheGroupAndIsAnEntryOfTheHistory)
{
  fControl->NavigateTo(Folder("three"));
  int lUpEvents = 0;
  fPane->OnMoveUp = [&](QObject*) { ++lUpEvents; };
  fPane->MoveUp();
  EXPECT_EQ(lUpEvents, 1);
  EXPECT_EQ(CurrentPath(), fTemp.path());
  EXPECT_TRUE(fPane->BackwardButton()->isEnabled());
  EXPECT_TRUE(fPane->ButtonHint(TQivShellHistoryPane::hbBack).contains(QStringLiteral("three")));
}

TEST_F(ShellHistoryPaneTest, JoiningALinkLeavesItsHistoryWithTheCurrentFolderOnly)
{
  VisitAll();
  // Makes sure there are entries to lose, otherwise the count of 1 below would prove nothing.
  ASSERT_EQ(fLink->Count(), 5);
  TQivShellHistoryPane lSecond;
  lSecond.SetShellLink(fLink.get());
  EXPECT_EQ(fLink->Count(), 1);
  EXPECT_EQ(CurrentPath(), Folder("five"));
  EXPECT_FALSE(lSecond.BackwardButton()->isEnabled());
  lSecond.SetShellLink(nullptr);
}

TEST_F(ShellHistoryPaneTest, TheMenuListsTheNewestFirstAndReachesAnEntryInOneMove)
{
  VisitAll();
  fPane->FillHistoryMenu();
  const QList<QAction*> lActions = fPane->HistoryMenu()->actions();
  QStringList lCaptions;
  for (const QAction* lAction : lActions)
    lCaptions.append(lAction->text());
  EXPECT_EQ(lCaptions, (QStringList{QStringLiteral("five"), QStringLiteral("four"), QStringLiteral("three"),
                                    QStringLiteral("two"), QStringLiteral("one")}));
  // Stops here if the size is wrong, since the rows are indexed directly from now on.
  ASSERT_EQ(lActions.size(), 5);
  EXPECT_TRUE(lActions[0]->font().bold());
  EXPECT_EQ(fPane->HistoryMenu()->defaultAction(), lActions[0]);
  for (int lRow = 1; lRow < 5; ++lRow) {
    EXPECT_FALSE(lActions[lRow]->font().bold());
  }

  // The oldest entry: the event fires once, before the move, which takes four steps at once.
  int lBackEvents = 0;
  // No valid position is -1, so the value shows whether the handler ran. Reading 4 in it proves
  // that the event comes before the move.
  int lPositionAtEvent = -1;
  fPane->OnMoveBackward = [&](QObject*) {
    ++lBackEvents;
    lPositionAtEvent = fLink->Position();
  };
  fControl->Paths.clear();
  // Row 4 is history index 5 - 1 - 4 = 0. Single steps would have sent "four", "three" and "two"
  // to the control as well; the one path below rules that out.
  lActions[4]->trigger();
  EXPECT_EQ(lBackEvents, 1);
  EXPECT_EQ(lPositionAtEvent, 4);
  EXPECT_EQ(fLink->Position(), 0);
  EXPECT_EQ(fControl->Paths, QStringList{Folder("one")});
  // The history is kept: every entry is still there, and forward goes to "two".
  EXPECT_EQ(fLink->Count(), 5);
  EXPECT_TRUE(fPane->ButtonHint(TQivShellHistoryPane::hbForward).contains(QStringLiteral("two")));

  // Opened again, the current entry (now the oldest, at the bottom) is the bold one.
  fPane->FillHistoryMenu();
  const QList<QAction*> lAgain = fPane->HistoryMenu()->actions();
  ASSERT_EQ(lAgain.size(), 5);
  EXPECT_TRUE(lAgain[4]->font().bold());
  EXPECT_FALSE(lAgain[0]->font().bold());

  // And forward again to the newest.
  int lForwardEvents = 0;
  fPane->OnMoveForward = [&](QObject*) { ++lForwardEvents; };
  // Row 0 is index 4 and the position is 0, so this goes four entries forward, again with a single
  // event.
  lAgain[0]->trigger();
  EXPECT_EQ(lForwardEvents, 1);
  EXPECT_EQ(CurrentPath(), Folder("five"));
}

TEST_F(ShellHistoryPaneTest, TheModelMirrorsTheHistoryAndLeavesItsPositionAlone)
{
  TQivShellHistoryModel* lModel = fPane->HistoryModel();
  VisitAll();
  fPane->MoveBack();
  fPane->MoveBack();
  // Two steps back from 4. The middle position leaves entries on both sides of the current one.
  ASSERT_EQ(fLink->Position(), 2);
  lModel->Reload();
  EXPECT_EQ(fLink->Position(), 2); // reading the entries put the position back
  ASSERT_EQ(lModel->rowCount(), 5);
  // The rows run against the history: HistoryIndex is 5 - 1 - Row, so row 0 is index 4 and row 3
  // is index 1. Just the row of position 2 is current and bold.
  const struct
  {
    int Row;
    const char* Name;
    int HistoryIndex;
    bool Current;
  } lCases[] = {
      {0, "five", 4, false}, {1, "four", 3, false}, {2, "three", 2, true}, {3, "two", 1, false}, {4, "one", 0, false}};
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QModelIndex lIndex = lModel->index(lCase.Row);
    EXPECT_EQ(lIndex.data(Qt::DisplayRole).toString(), QString::fromLatin1(lCase.Name));
    EXPECT_EQ(lIndex.data(Qt::ToolTipRole).toString(), Folder(lCase.Name));
    EXPECT_EQ(lIndex.data(TQivShellHistoryModel::cHistoryIndexRole).toInt(), lCase.HistoryIndex);
    EXPECT_EQ(lIndex.data(TQivShellHistoryModel::cCurrentRole).toBool(), lCase.Current);
    EXPECT_EQ(lIndex.data(Qt::FontRole).value<QFont>().bold(), lCase.Current);
    EXPECT_EQ(lModel->HistoryIndex(lCase.Row), lCase.HistoryIndex);
  }
  EXPECT_EQ(lModel->CurrentRow(), 2);
  // One past the last row has no entry and gives -1.
  EXPECT_EQ(lModel->HistoryIndex(5), -1);

  // A new folder from the middle drops the entries after it.
  fControl->NavigateTo(fTemp.path());
  // Indexes 0 to 2 stay, 3 and 4 are dropped and the new folder is added: 3 + 1 = 4 rows, the new
  // one on top.
  EXPECT_EQ(lModel->rowCount(), 4);
  EXPECT_EQ(lModel->index(0).data().toString(), QDir(fTemp.path()).dirName());

  fPane->SetShellLink(nullptr);
  // Without a link there is no history to list and no folder to go up from, so the up button is
  // disabled as well.
  EXPECT_EQ(lModel->rowCount(), 0);
  EXPECT_FALSE(fPane->BackwardButton()->isEnabled());
  EXPECT_FALSE(fPane->UpwardButton()->isEnabled());
}

// One step back from the newest puts the position at 3 of 0 to 4, where back and forward are both
// enabled. Their being off is then the pane's doing, and both must return with it.
TEST_F(ShellHistoryPaneTest, ADisabledPaneDisablesEveryButton)
{
  VisitAll();
  fPane->MoveBack();
  fPane->setEnabled(false);
  for (QWidget* lButton :
       {static_cast<QWidget*>(fPane->BackwardButton()), static_cast<QWidget*>(fPane->ForwardButton()),
        static_cast<QWidget*>(fPane->DropDownButton()), static_cast<QWidget*>(fPane->UpwardButton())})
    EXPECT_FALSE(lButton->isEnabled()) << lButton->objectName().toStdString();
  fPane->setEnabled(true);
  EXPECT_TRUE(fPane->BackwardButton()->isEnabled());
  EXPECT_TRUE(fPane->ForwardButton()->isEnabled());
}

TEST_F(ShellHistoryPaneTest, ButtonsAreLaidOutByTheHeightAndNamedForScreenReaders)
{
  fPane->show();
  fPane->SetAutoSize(false);
  fPane->resize(500, 30);
  // The width of 500 is not kept: the pane derives it from the height. Back is 30 + 10 = 40 wide
  // and the other three are 30 each, 130 in all, so they start at 0, 40, 70 and 100.
  EXPECT_EQ(fPane->width(), 30 + 10 + 30 * 3);
  EXPECT_EQ(fPane->BackwardButton()->geometry(), QRect(0, 0, 40, 30));
  EXPECT_EQ(fPane->ForwardButton()->geometry(), QRect(40, 0, 30, 30));
  EXPECT_EQ(fPane->DropDownButton()->geometry(), QRect(70, 0, 30, 30));
  EXPECT_EQ(fPane->UpwardButton()->geometry(), QRect(100, 0, 30, 30));
  EXPECT_EQ(fPane->BackwardButton()->objectName(), QStringLiteral("MoveBackButton"));
  EXPECT_EQ(fPane->ForwardButton()->objectName(), QStringLiteral("MoveForwardButton"));
  EXPECT_EQ(fPane->UpwardButton()->objectName(), QStringLiteral("ParentButton"));
  for (QWidget* lWidget :
       {static_cast<QWidget*>(fPane.get()), static_cast<QWidget*>(fPane->BackwardButton()),
        static_cast<QWidget*>(fPane->ForwardButton()), static_cast<QWidget*>(fPane->DropDownButton()),
        static_cast<QWidget*>(fPane->UpwardButton())})
    EXPECT_FALSE(lWidget->accessibleName().isEmpty()) << lWidget->objectName().toStdString();
  // Every button has a picture of its own for each state.
  fPane->repaint();
  EXPECT_FALSE(fPane->BackwardButton()->ImageRect(fPane->BackwardButton()->size()).isEmpty());
  EXPECT_NE(fPane->BackwardButton()->ImageIndex(), fPane->ForwardButton()->ImageIndex());
}

// Needs no fixture, as the glyph is asked of the class without a pane or a link.
TEST(ShellHistoryPaneGlyphs, EachButtonAndStateHasItsGlyph)
{
  using P = TQivShellHistoryPane;
  // Symbol is expected when the last argument of Glyph is true, Plain when it is false. The state
  // does not change the glyph: the four rows of hbBack carry the same pair.
  const struct
  {
    P::TButton Button;
    TQivImageFromCharState State;
    char16_t Symbol;
    char16_t Plain;
  } lCases[] = {
      {P::hbBack, bsNormal, 0xE27F, 0x25C4},    {P::hbBack, bsDisabled, 0xE27F, 0x25C4},
      {P::hbBack, bsHot, 0xE27F, 0x25C4},       {P::hbBack, bsPressed, 0xE27F, 0x25C4},
      {P::hbForward, bsNormal, 0xE27E, 0x25BA}, {P::hbForward, bsHot, 0xE27E, 0x25BA},
      {P::hbUp, bsNormal, 0xE084, 0x25B2},      {P::hbUp, bsHot, 0xE084, 0x25B2},
      {P::hbRecent, bsNormal, 0xE0E5, 0x25BC},  {P::hbRecent, bsPressed, 0xE0E5, 0x25BC},
  };
  for (const auto& lCase : lCases) {
    // Puts button and state into one number for the failure message, distinct as long as the state
    // stays below ten.
    SCOPED_TRACE(int(lCase.Button) * 10 + int(lCase.State));
    EXPECT_EQ(P::Glyph(lCase.Button, lCase.State, true), QChar(lCase.Symbol));
    EXPECT_EQ(P::Glyph(lCase.Button, lCase.State, false), QChar(lCase.Plain));
  }
}

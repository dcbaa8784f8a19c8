// The styled search drop-down offscreen: the list of earlier entries and its filtering while
// typing, the keys that move through it and take an entry, the clear button's order of
// events, the place of the buttons, the bookmark's pictures, the edit's menu and hint passed
// through, the colours of a dark style; the list's model under the fatal model tester and
// every control named.
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Puts a real drop-down into a shown window, so the tests drive it with key and mouse events as a
// user would. The window owns the drop-down through its layout. The tester is declared last and is
// therefore destroyed first, while the list and its model still exist; keep that order when adding
// members.
class CustomStyleDropdown : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto* lLayout = new QVBoxLayout(&fWindow);
    fDropdown = new TQivCustomStyleDropdown;
    lLayout->addWidget(fDropdown);
    lLayout->addStretch();
    fWindow.resize(360, 120);
    fWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fWindow));
    // In the fatal mode a model that breaks Qt's rules ends the test program at once, so each
    // filling and filtering of the list in these tests checks the model too.
    fTester = std::make_unique<QAbstractItemModelTester>(fDropdown->ListBox()->model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override
  {
    // The list is a window of its own and could stay open after a test that leaves it showing, so
    // it is closed before the fixture goes.
    if (fDropdown->Popup())
      fDropdown->Popup()->close();
  }

  bool PopupShows() const { return fDropdown->Popup()->isVisible(); }
  QStringList Shown() const
  {
    QStringList lTexts;
    for (int i = 0; i < fDropdown->ListBox()->count(); ++i)
      lTexts.append(fDropdown->ListBox()->item(i)->text());
    return lTexts;
  }
  // Keys go to the inner edit, where a user's typing arrives, so the drop-down learns of them only
  // by way of that edit.
  void Type(const QString& pText) { QTest::keyClicks(fDropdown->EditField(), pText); }
  void Key(Qt::Key pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
  {
    QTest::keyClick(fDropdown->EditField(), pKey, pModifiers);
  }

  QWidget fWindow;
  TQivCustomStyleDropdown* fDropdown = nullptr;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(CustomStyleDropdown, TheHistoryShowsTheFirstEntriesAndTypingFiltersThemInOrder)
{
  QStringList lItems;
  // Gives AB0, ab1, cd2, AB3, ab4, cd5 and so on up to AB24: 17 entries that start with "ab" in
  // either letter case and 8 that do not, each made unique by its number.
  for (int i = 0; i < 25; ++i)
    lItems.append((i % 3 == 0   ? QStringLiteral("AB")
                   : i % 3 == 1 ? QStringLiteral("ab")
                                : QStringLiteral("cd")) +
                  QString::number(i));
  fDropdown->SetItems(lItems);
  fDropdown->SetDropDownCount(10);
  // The spy is made before the first opening, so the count of one below belongs to that opening
  // alone.
  QSignalSpy lAsked(fDropdown, &TQivCustomStyleDropdown::ComboButtonClicked);
  fDropdown->OpenHistory();
  EXPECT_EQ(lAsked.count(), 1);
  ASSERT_TRUE(PopupShows());
  EXPECT_EQ(Shown(), lItems.mid(0, 10));
  // the button again closes it
  fDropdown->OpenHistory();
  EXPECT_FALSE(PopupShows());

  fDropdown->SetAutoSuggest(true);
  Type(QStringLiteral("ab"));
  ASSERT_TRUE(PopupShows());
  // The expected list is worked out apart from the control: AB0, ab1, AB3, ab4, AB6, ab7, AB9,
  // ab10, AB12, ab13. The limit of ten counts matches, not entries looked at, and the order is
  // that of the items.
  QStringList lExpected;
  for (const QString& lItem : std::as_const(lItems))
    if (lItem.startsWith(QStringLiteral("ab"), Qt::CaseInsensitive) && lExpected.size() < 10)
      lExpected.append(lItem);
  EXPECT_EQ(Shown(), lExpected);
  // nothing matches: the list closes
  Type(QStringLiteral("z"));
  EXPECT_FALSE(PopupShows());
  // Closing the list for want of a match must leave the typed text as it is.
  EXPECT_EQ(fDropdown->Text(), QStringLiteral("abz"));
}

TEST_F(CustomStyleDropdown, TheTextAfterAKeyIsWhatTheFilterUses)
{
  // A selection length of 0 means a plain caret at SelStart; otherwise the key acts on the
  // selected characters.
  struct TCase
  {
    const char* Text;
    int SelStart;
    int SelLength;
    QChar Key;
    const char* Expected;
  };
  // With "abc" and the caret at 3, Backspace takes the c. With the b selected it takes just the b
  // and gives "ac". A letter replaces the selection, so x over all three gives "x", while at caret
  // 1 it is put in and gives "axbc".
  const TCase cCases[] = {
      {"abc", 0, 0, QChar(8), "abc"}, // Backspace at the start changes nothing
      {"abc", 3, 0, QChar(8), "ab"},  {"abc", 1, 1, QChar(8), "ac"},
      {"abc", 0, 3, u'x', "x"},       {"abc", 1, 0, u'x', "axbc"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Text);
    // The result is turned into a std::string so that the comparison is by content and a failure
    // prints readable text.
    EXPECT_EQ(
        TQivCustomStyleDropdown::TextAfterKey(QString::fromUtf8(lCase.Text), lCase.SelStart, lCase.SelLength, lCase.Key)
            .toStdString(),
        lCase.Expected);
  }
}

TEST_F(CustomStyleDropdown, EnterTakesTheEntryInItsOwnLetterCase)
{
  fDropdown->SetItems({QStringLiteral("docs"), QStringLiteral("downloads")});
  fDropdown->SetAutoSuggest(true);
  QSignalSpy lClicked(fDropdown, &TQivCustomStyleDropdown::Clicked);
  Type(QStringLiteral("DOCS"));
  ASSERT_TRUE(PopupShows());
  // The filter ignores letter case, so "DOCS" finds "docs", while "downloads" already differs at
  // the third letter.
  EXPECT_EQ(Shown(), QStringList{QStringLiteral("docs")});
  // The match is current as soon as the list is filtered, so Return has an entry to take without
  // an arrow key being pressed first.
  EXPECT_EQ(fDropdown->ItemIndex(), 0);
  Key(Qt::Key_Return);
  EXPECT_EQ(fDropdown->Text(), QStringLiteral("docs"));
  EXPECT_EQ(lClicked.count(), 1);
  EXPECT_FALSE(PopupShows());
  // Esc closes a shown list and is consumed
  fDropdown->SetText(QString());
  Type(QStringLiteral("do"));
  ASSERT_TRUE(PopupShows());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(PopupShows());
  // Esc takes no entry: although both items match "do", the text stays as typed.
  EXPECT_EQ(fDropdown->Text(), QStringLiteral("do"));
}

TEST_F(CustomStyleDropdown, ArrowsCycleThroughTheEntriesAndAStateWithoutOne)
{
  fDropdown->SetItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  // A list can have a current row that is not selected, so both are asked for; -1 stands for the
  // state without a chosen entry.
  const auto lSelected = [&] {
    QListWidgetItem* lItem = fDropdown->ListBox()->currentItem();
    return lItem && lItem->isSelected() ? fDropdown->ListBox()->currentRow() : -1;
  };
  QList<int> lUp;
  // Three entries and the state without one make a cycle of four. Up from no entry goes to the
  // last, row 2, then 1, 0, none, and the fifth press starts again at 2.
  for (int i = 0; i < 5; ++i) {
    Key(Qt::Key_Up);
    lUp.append(lSelected());
  }
  // Nothing has opened the list before this point, so the arrow keys must have done it.
  EXPECT_TRUE(PopupShows());
  EXPECT_EQ(lUp, (QList<int>{2, 1, 0, -1, 2}));
  // Down runs the same cycle the other way: from row 2 to no entry, then to row 0.
  Key(Qt::Key_Down);
  EXPECT_EQ(lSelected(), -1);
  Key(Qt::Key_Down);
  EXPECT_EQ(lSelected(), 0);
  // Alt+Down closes and moves nothing
  QSignalSpy lKeys(fDropdown, &TQivCustomStyleDropdown::KeyPressed);
  // The event is sent straight to the edit. The spy was made after the earlier arrows, so its
  // count of zero speaks of this key alone.
  QKeyEvent lAltDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
  QApplication::sendEvent(fDropdown->EditField(), &lAltDown);
  EXPECT_FALSE(PopupShows());
  EXPECT_EQ(lKeys.count(), 0);
  // Left with the whole text selected drops the selection only
  fDropdown->SetText(QStringLiteral("alpha"));
  fDropdown->EditField()->selectAll();
  Key(Qt::Key_Left);
  EXPECT_FALSE(fDropdown->EditField()->textCursor().hasSelection());
  // Selecting everything leaves the caret at the end, position 5. Left must bring it to the start
  // of the selection and not just one character back.
  EXPECT_EQ(fDropdown->EditField()->textCursor().position(), 0);
}

TEST_F(CustomStyleDropdown, ClearingTellsTheTextChangeFirstAndHidesTheCross)
{
  fDropdown->SetText(QStringLiteral("size:>1GB"));
  EXPECT_FALSE(fDropdown->DeleteTextButton()->icon().isNull());
  // Both handlers write into one list, which records the order of the two signals as well as their
  // number.
  QStringList lEvents;
  QObject::connect(fDropdown, &TQivCustomStyleDropdown::TextChanged, fDropdown,
                   [&] { lEvents.append(QStringLiteral("text")); });
  QObject::connect(fDropdown, &TQivCustomStyleDropdown::DeleteTextButtonClicked, fDropdown,
                   [&] { lEvents.append(QStringLiteral("clear")); });
  QTest::mouseClick(fDropdown->DeleteTextButton(), Qt::LeftButton);
  EXPECT_EQ(lEvents, (QStringList{QStringLiteral("text"), QStringLiteral("clear")}));
  EXPECT_TRUE(fDropdown->Text().isEmpty());
  // The cross is hidden by taking the icon off the button, so the icon is tested and not the
  // button's visibility.
  EXPECT_TRUE(fDropdown->DeleteTextButton()->icon().isNull());
}

TEST_F(CustomStyleDropdown, TheClearButtonSitsLeftOfTheBookmarkBesideTheDropDownButton)
{
  fDropdown->SetText(QStringLiteral("x"));
  fDropdown->SetShowBookmarkButton(true);
  fDropdown->SetShowLeftButton(true);
  const QRect lClear = fDropdown->DeleteTextButton()->geometry();
  const QRect lBookmark = fDropdown->BookmarkButton()->geometry();
  const QRect lCombo = fDropdown->ComboButton()->geometry();
  const QRect lEdit = fDropdown->EditField()->geometry();
  // QRect::right() is the last pixel inside the rectangle, so two buttons that touch have right()
  // + 1 equal to the next left(). This looser check allows a gap between clear button and
  // bookmark; the next one requires that bookmark and drop-down button touch.
  EXPECT_LE(lClear.right(), lBookmark.left());
  EXPECT_EQ(lBookmark.right() + 1, lCombo.left());
  EXPECT_LE(lEdit.right(), lClear.left());
  EXPECT_GE(lEdit.left(), fDropdown->LeftButton()->geometry().right());
  // without the bookmark the clear button takes its place
  fDropdown->SetShowBookmarkButton(false);
  EXPECT_EQ(fDropdown->DeleteTextButton()->geometry().right() + 1, lCombo.left());
  // the bookmark's picture follows its state
  const qint64 lOutline = fDropdown->BookmarkButton()->icon().cacheKey();
  fDropdown->BookmarkButton()->SetIsBookmark(true);
  // The cache key changes when another icon is set, which shows the new picture without comparing
  // pixels.
  EXPECT_NE(fDropdown->BookmarkButton()->icon().cacheKey(), lOutline);
}

TEST_F(CustomStyleDropdown, TheEditsMenuAndHintReachTheOwner)
{
  // the edit's context menu shown and closed
  QSignalSpy lClosed(fDropdown, &TQivCustomStyleDropdown::PopupClosed);
  // Stays false unless the timer finds an open menu. The timer has to be armed before the event is
  // sent, because the menu holds up sendEvent until something closes it.
  bool lMenuSeen = false;
  // runs inside the menu's own event loop, once the menu is open
  QTimer::singleShot(0, fDropdown, [&lMenuSeen] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      // A popup of another kind is closed as well, so the test can go on, but the flag then stays
      // false and the check below fails.
      lMenuSeen = qobject_cast<QMenu*>(lPopup) != nullptr;
      lPopup->close();
    }
  });
  // The edit is a scroll area, so mouse and menu events over its text arrive at the viewport and
  // not at the edit itself.
  QWidget* lViewport = fDropdown->EditField()->viewport();
  QContextMenuEvent lEvent(QContextMenuEvent::Mouse, QPoint(5, 5), lViewport->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(lViewport, &lEvent);
  EXPECT_TRUE(lMenuSeen);
  EXPECT_EQ(lClosed.count(), 1);

  // the hint with and without the focus
  auto* lOther = new QLineEdit(&fWindow);
  lOther->setAccessibleName(QStringLiteral("Other"));
  lOther->show();
  // A widget has the focus only while its window is active, so the focus cases below need this
  // step and the wait after it.
  QApplication::setActiveWindow(&fWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  fDropdown->SetTextHint(QStringLiteral("Search files"));
  struct TCase
  {
    bool ShowFocused;
    bool Focused;
    bool HintShown;
  };
  // The hint is away in one case only: focused without the option. From the second case to the
  // third the focus stays and just the option changes, so switching the option must bring the hint
  // back without any focus event.
  for (const TCase lCase :
       {TCase{false, false, true}, TCase{false, true, false}, TCase{true, true, true}, TCase{true, false, true}}) {
    SCOPED_TRACE(testing::Message() << lCase.ShowFocused << lCase.Focused);
    fDropdown->SetTextHintShowFocused(lCase.ShowFocused);
    EXPECT_EQ(fDropdown->TextHintShowFocused(), lCase.ShowFocused);
    if (lCase.Focused)
      fDropdown->setFocus();
    else
      lOther->setFocus();
    // The focus was given to the drop-down, yet it is looked for on the inner edit: the drop-down
    // has to hand it on.
    ASSERT_EQ(fDropdown->EditField()->hasFocus(), lCase.Focused);
    EXPECT_EQ(fDropdown->EditField()->placeholderText(), lCase.HintShown ? fDropdown->TextHint() : QString());
  }
}

TEST_F(CustomStyleDropdown, InADarkStyleTheEditAndTheListTakeTheFieldsColours)
{
  // the list is a window of its own: the palette of the field's window does not reach it
  // by itself
  const QPalette lApplication = QApplication::palette();
  QListWidget* lList = fDropdown->ListBox();
  // The light round between two dark ones shows that the dark colours are taken off again and can
  // then be put back.
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light, TColorScheme::Dark}) {
    const bool lDark = lScheme == TColorScheme::Dark;
    SCOPED_TRACE(lDark ? "dark" : "light");
    fWindow.setPalette(TUIAppearance::Palette(lScheme));
    EXPECT_EQ(fDropdown->ClientStyled(), !lDark);
    const QColor lField = ResolvedColor(fDropdown->Color(), fDropdown->palette());
    EXPECT_EQ(lField, fDropdown->palette().color(QPalette::Base));
    EXPECT_EQ(fDropdown->EditField()->palette().color(QPalette::Base), lField);
    if (lDark) {
      EXPECT_EQ(lList->palette().color(QPalette::Base), lField);
      EXPECT_EQ(lList->palette().color(QPalette::Text), fDropdown->palette().color(QPalette::Text));
      EXPECT_EQ(lList->palette().color(QPalette::Highlight), fDropdown->palette().color(QPalette::Highlight));
    } else {
      // no colour of their own: the style's palettes paint them
      EXPECT_FALSE(fDropdown->Popup()->testAttribute(Qt::WA_SetPalette));
      EXPECT_FALSE(fDropdown->EditField()->testAttribute(Qt::WA_SetPalette));
      // Without a palette of its own the list falls back to the application's, not to that of the
      // window the field is in.
      EXPECT_EQ(lList->palette().color(QPalette::Base), lApplication.color(QPalette::Base));
    }
  }
  fWindow.setPalette(QPalette());
  // With the window's own palette gone, the state follows the application's palette. The expected
  // value is computed from it, so the test also holds where the application starts out dark.
  EXPECT_EQ(fDropdown->ClientStyled(), !TUIAppearance::IsDark(lApplication));
}

TEST_F(CustomStyleDropdown, EveryControlHasAName)
{
  // The text, the bookmark and the left button bring out the optional controls, so the walk meets
  // them too.
  fDropdown->SetText(QStringLiteral("report"));
  fDropdown->SetShowBookmarkButton(true);
  fDropdown->SetShowLeftButton(true);
  fDropdown->SetItems({QStringLiteral("report"), QStringLiteral("reports 2025")});
  fDropdown->OpenHistory();
  ASSERT_TRUE(PopupShows());
  // The open list is a separate window, which a walk from the field's window would not cover, so
  // both are walked.
  for (QWidget* lWindow : {static_cast<QWidget*>(&fWindow), static_cast<QWidget*>(fDropdown->Popup())}) {
    const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow);
    // Without this check a walk that met no controls would have no faults and would pass.
    EXPECT_GT(lWalk.Interactive, 0);
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QStringLiteral("\n")).toStdString();
  }
}

} // namespace

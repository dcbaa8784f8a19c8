// The combo boxes, offscreen: typed characters filtered and replaced, validation against the
// items with its red border, the wheel over a closed box, the deferred hand-over of typed
// entries, the typed enumeration box, and the check-list field's text both ways and by keys.
#include "core/logging/Qiv.Debug.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.Resources.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The caption table is indexed by the ordinal of TDateValue, so its order must match the
// enumeration; the value dvYears, for example, has to pick the fourth caption. It is passed as the
// caption callback to AddTypedItem of the typed box.
QString DateValueCaption(TDateValue pValue)
{
  const char* const lCaptions[] = {"days", "weeks", "months", "years"};
  return QString::fromLatin1(lCaptions[pValue]);
}

// Turns the wheel by pNotches over the middle of pWidget; whether the widget took the turn.
// A turn it leaves goes on to its parents when it comes from the mouse (the scroll area).
bool TurnWheelOver(QWidget* pWidget, int pNotches)
{
  const QPointF lAt(pWidget->width() / 2.0, pWidget->height() / 2.0);
  // A positive pNotches gives a negative vertical angle of 120 per notch, which is a turn towards
  // the user and moves a list down: one notch takes index 0 to 1. sendEvent delivers
  // synchronously, so the accepted flag can be read straight afterwards.
  QWheelEvent lEvent(lAt, pWidget->mapToGlobal(lAt), QPoint(), QPoint(0, -120 * pNotches), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(pWidget, &lEvent);
  return lEvent.isAccepted();
}

} // namespace

TEST(TQivComboBoxTest, TypedCharactersAreFilteredAndReplaced)
{
  struct TCase
  {
    const char* ValidChars;
    const char* Replacement; // "name=value" or empty
    const char* Typed;
    const char* Shown;
  };
  // The rows cover the filter alone, the replacement alone, both together and neither. With both,
  // "1,5a" becomes "1.5": the comma turns into a point and the letter is dropped. An empty list of
  // valid characters lets every character of "a,b" through, so empty means no filter and not that
  // everything is refused.
  const TCase lCases[] = {
      {"0123456789", "", "1a2", "12"},
      {"", ",=.", "1,5", "1.5"},
      {"0123456789,.", ",=.", "1,5a", "1.5"},
      {"", "", "a,b", "a,b"},
  };
  for (const TCase& lCase : lCases) {
    TQivComboBox lCombo;
    lCombo.setEditable(true);
    lCombo.SetValidChars(QString::fromLatin1(lCase.ValidChars));
    // An entry such as ",=." maps the comma before the equals sign to the point after it. The map
    // is left without entries for a row that has no replacement, so that case exercises a truly
    // empty map.
    if (*lCase.Replacement)
      lCombo.CharacterReplacementMap().append(QString::fromLatin1(lCase.Replacement));
    lCombo.show();
    QTest::keyClicks(&lCombo, QString::fromLatin1(lCase.Typed));
    EXPECT_EQ(lCombo.currentText(), QString::fromLatin1(lCase.Shown)) << lCase.Typed;
    // TransformString has to give the same result for a whole string as typing gives key by key; a
    // change to one path must be made in the other as well.
    EXPECT_EQ(lCombo.TransformString(QString::fromLatin1(lCase.Typed)), QString::fromLatin1(lCase.Shown))
        << lCase.Typed;
  }
  // Backspace is a control character: it passes the filter.
  TQivComboBox lDigits;
  lDigits.setEditable(true);
  lDigits.SetValidChars(QStringLiteral("0123456789"));
  lDigits.show();
  QTest::keyClicks(&lDigits, QStringLiteral("12"));
  QTest::keyClick(&lDigits, Qt::Key_Backspace);
  EXPECT_EQ(lDigits.currentText(), QStringLiteral("1"));
  // The valid characters here are digits only, so the character with code 8 passes by the rule for
  // control characters and not by being listed. Without that rule a typed digit could not be
  // deleted again.
  EXPECT_TRUE(lDigits.IsValidChar(QChar(8)));
  EXPECT_FALSE(lDigits.IsValidChar(QLatin1Char('x')));
}

TEST(TQivComboBoxTest, AutoValidateMarksTextsThatAreNoItemWithARedBorder)
{
  TQivComboBox lCombo;
  lCombo.setEditable(true);
  lCombo.addItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
  lCombo.SetAutoValidate(true);
  lCombo.resize(200, 26);
  lCombo.show();
  struct TCase
  {
    const char* Text;
    bool Invalid;
  };
  // The comparison ignores case but needs a whole entry: "alpha" and "BETA" are accepted, while
  // "Alph" is judged as it stands and counts as invalid although it begins an item.
  for (const TCase& lCase : {TCase{"alpha", false}, TCase{"Alph", true}, TCase{"BETA", false}}) {
    // One box serves all the cases, so the field is emptied first; otherwise the keys would be
    // added to the text of the case before.
    lCombo.lineEdit()->clear();
    QTest::keyClicks(&lCombo, QString::fromLatin1(lCase.Text));
    EXPECT_EQ(lCombo.IsInvalid(), lCase.Invalid) << lCase.Text;
    const QImage lPicture = lCombo.grab().toImage();
    // The grabbed picture is measured in device pixels, so the logical point is multiplied by the
    // ratio: at a ratio of 2 the point (100, 1) is read at (200, 2). It lies in the middle of the
    // top edge of the 200 wide box, away from the corners and the arrow.
    const qreal lRatio = lPicture.devicePixelRatio();
    const QColor lBorder = lPicture.pixelColor(static_cast<int>(100 * lRatio), static_cast<int>(1 * lRatio));
    EXPECT_EQ(lBorder == QColor(Qt::red), lCase.Invalid) << lCase.Text << " border " << qPrintable(lBorder.name());
  }
  // Without auto validation the text is never judged.
  TQivComboBox lFree;
  lFree.setEditable(true);
  lFree.addItem(QStringLiteral("Alpha"));
  lFree.show();
  QTest::keyClicks(&lFree, QStringLiteral("x"));
  EXPECT_FALSE(lFree.IsInvalid());
}

TEST(TQivComboBoxTest, WheelOverAClosedBoxIsLeftToTheWindowUnlessScrollable)
{
  for (const bool lScrollable : {false, true}) {
    QWidget lWindow;
    auto* lLayout = new QVBoxLayout(&lWindow);
    auto* lCombo = new TQivComboBox;
    // Adding the first item to an empty box that cannot be edited makes it current, so the wheel
    // starts from index 0.
    lCombo->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    lCombo->SetScrollable(lScrollable);
    lLayout->addWidget(lCombo);
    lWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
    // Not taking the event and not moving the selection belong together: a box that ignored the
    // turn but still changed its index would alter a value while the user scrolls the window past
    // it.
    EXPECT_EQ(TurnWheelOver(lCombo, 1), lScrollable);
    EXPECT_EQ(lCombo->currentIndex(), lScrollable ? 1 : 0);
  }
  // While the list is open the wheel is the box's.
  TQivComboBox lOpen;
  lOpen.addItems({QStringLiteral("one"), QStringLiteral("two")});
  lOpen.show();
  lOpen.showPopup();
  EXPECT_TRUE(TurnWheelOver(&lOpen, 1));
  lOpen.hidePopup();
}

TEST(TQivComboBoxTest, OpenListIsAtLeastMinWidthWide)
{
  // MinWidth and DropDownCount are checked before anything is set, which pins their defaults. The
  // box is then made 80 wide with one-letter items, so neither the box nor its content can account
  // for a list of 250 or more.
  TQivComboBox lCombo;
  lCombo.addItems({QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(lCombo.MinWidth(), 250);
  EXPECT_EQ(lCombo.DropDownCount(), 20);
  lCombo.resize(80, 24);
  lCombo.show();
  lCombo.showPopup();
  EXPECT_TRUE(lCombo.IsDroppedDown());
  EXPECT_GE(lCombo.view()->width(), 250);
  lCombo.hidePopup();
  EXPECT_FALSE(lCombo.IsDroppedDown());
}

TEST(TComboBoxTest, EntriesAddedBeforeTheFirstPaintArriveInOneBatch)
{
  // Until the first paint the entries live in a cache of the box. Captions, IndexOf, SetItemIndex,
  // Text and GetIndexOfTypedItem must answer from it, while count() of the underlying control
  // still reports 0. Code that needs the number of entries this early cannot rely on count().
  TComboBox<int> lCombo;
  lCombo.AddTypedItem(QStringLiteral("A"), 10);
  // A repeated caption in the cache is kept under the prefix "DUPLICATE_" while debugging is off,
  // and its value stays its own: 20 remains reachable at index 1.
  lCombo.AddTypedItem(QStringLiteral("A"), 20);
  lCombo.AddTypedItem(QStringLiteral("B"), 30);
  EXPECT_TRUE(lCombo.IsCached());
  EXPECT_EQ(lCombo.count(), 0) << "the control has no entry yet";
  EXPECT_EQ(lCombo.Captions(), (QStringList{QStringLiteral("A"), QStringLiteral("DUPLICATE_A"), QStringLiteral("B")}));
  // The lookup ignores case and gives -1 for a caption that is not there.
  EXPECT_EQ(lCombo.IndexOf(QStringLiteral("a")), 0);
  EXPECT_EQ(lCombo.IndexOf(QStringLiteral("c")), -1);
  lCombo.SetItemIndex(1);
  EXPECT_EQ(lCombo.Text(), QStringLiteral("DUPLICATE_A"));
  EXPECT_EQ(lCombo.GetIndexOfTypedItem(30), 2);

  int lSelections = 0;
  // Connected after the cached selection was made, so the counter sees just what the hand-over
  // itself announces.
  QObject::connect(&lCombo, &QComboBox::currentIndexChanged, [&lSelections] { ++lSelections; });
  lCombo.resize(200, 26);
  // Grabbing renders the box into a pixmap without showing it, and this first paint triggers the
  // hand-over.
  lCombo.grab();
  EXPECT_FALSE(lCombo.IsCached());
  EXPECT_EQ(lCombo.count(), 3);
  EXPECT_EQ(lCombo.currentText(), QStringLiteral("DUPLICATE_A"));
  EXPECT_EQ(lCombo.ItemIndex(), 1);
  // A plain QComboBox selects its first item as soon as it is added and would announce index 0
  // before the cached index 1. A count of 1 shows that the hand-over keeps this intermediate
  // selection quiet.
  EXPECT_EQ(lSelections, 1) << "only the cached selection is announced";
  EXPECT_EQ(lCombo.GetTypedItem(1), 20);
  EXPECT_TRUE(lCombo.IsSelected(20));

  // After the hand-over entries go straight to the control, without the duplicate check.
  lCombo.AddTypedItem(QStringLiteral("A"), 40);
  EXPECT_EQ(lCombo.itemText(3), QStringLiteral("A"));
  // Values move along with their captions. After the first of the four entries goes, 20, 30 and 40
  // sit at indexes 0 to 2, so index 2 gives 40 and index 3 is out of range and raises.
  lCombo.Delete(0);
  EXPECT_EQ(lCombo.Captions(), (QStringList{QStringLiteral("DUPLICATE_A"), QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_EQ(lCombo.GetTypedItem(2), 40);
  EXPECT_THROW(lCombo.GetTypedItem(3), EInvalidArgumentValue);
  lCombo.Clear();
  EXPECT_EQ(lCombo.ItemCount(), 0);
}

TEST(TComboBoxTest, CachedTextSelectsItsEntryAndDuplicatesRaiseWhileDebugging)
{
  TComboBox<QString> lCombo;
  lCombo.AddTypedItem(QStringLiteral("Semicolon"), QStringLiteral(";"));
  lCombo.AddTypedItem(QStringLiteral("Comma"), QStringLiteral(","));
  // Setting a text on the cache looks up the entry without regard to case, and the index it finds
  // survives the hand-over; the control then shows the entry's own spelling, "Comma".
  lCombo.SetText(QStringLiteral("comma"));
  EXPECT_EQ(lCombo.ItemIndex(), 1);
  lCombo.grab();
  EXPECT_EQ(lCombo.currentText(), QStringLiteral("Comma"));

  TComboBox<int> lDebugged;
  lDebugged.AddTypedItem(QStringLiteral("A"), 1);
  // The debug switch is shared by the whole process, so it is turned off again right after the
  // check. Left on, it would make other tests raise where they expect a renamed duplicate.
  TDebug::SetActive(true);
  EXPECT_THROW(lDebugged.AddTypedItem(QStringLiteral("A"), 2), EInvalidArgumentValue);
  TDebug::SetActive(false);
  // The check comes before the entry is stored: the refused one leaves no trace, and the count
  // stays at 1.
  EXPECT_EQ(lDebugged.ItemCount(), 1);
}

// A key that reaches a box before its first paint moves among its entries: the cached
// entries are handed over first.
TEST(TComboBoxTest, AKeyBeforeTheFirstPaintChoosesAmongTheEntries)
{
  TComboBox<TListSeparatorType> lCombo;
  lCombo.AddTypedItem(QStringLiteral("Semicolon"), lsSemicolon);
  lCombo.AddTypedItem(QStringLiteral("Comma"), lsComma);
  lCombo.AddTypedItem(QStringLiteral("Pipe Symbol"), lsPipe);
  lCombo.SetItemIndex(0);
  ASSERT_TRUE(lCombo.IsCached());
  // While the entries are cached the control itself is empty, so the key would have nothing to
  // move through. The hand-over therefore has to restore index 0 before the key is handled, which
  // then moves it to 1.
  QTest::keyClick(&lCombo, Qt::Key_Down);
  EXPECT_FALSE(lCombo.IsCached());
  EXPECT_EQ(lCombo.ItemIndex(), 1);
  EXPECT_EQ(lCombo.GetTypedItem(lCombo.ItemIndex()), lsComma);
  QTest::keyClick(&lCombo, Qt::Key_End);
  EXPECT_EQ(lCombo.currentText(), QStringLiteral("Pipe Symbol"));
}

TEST(TTypedComboBoxTest, EntriesCarryTheOrdinalOfTheirValue)
{
  TTypedComboBox<TDateValue> lCombo;
  EXPECT_EQ(lCombo.AddTypedItem(dvWeeks, DateValueCaption), 0);
  EXPECT_EQ(lCombo.AddTypedItem(dvYears, DateValueCaption), 1);
  EXPECT_EQ(lCombo.itemText(1), QStringLiteral("years"));
  EXPECT_EQ(lCombo.GetIndexOfTypedItem(dvYears), 1);
  EXPECT_EQ(lCombo.GetIndexOfTypedItem(dvDays), -1);
  // The position and the stored number are different things: the entry at index 1 holds dvYears,
  // whose ordinal is 3.
  EXPECT_EQ(lCombo.GetTypedItemOrdinalValue(1), static_cast<int>(dvYears));
  EXPECT_THROW(lCombo.GetTypedItemOrdinalValue(2), EInvalidArgumentValue);
  // GetIndexOfTypedItem returns -1 for a value that is missing, and passing that result on here
  // raises, so callers must test it first.
  EXPECT_THROW(lCombo.GetTypedItemOrdinalValue(-1), EInvalidArgumentValue);
  lCombo.setCurrentIndex(1);
  EXPECT_TRUE(lCombo.IsSelected(dvYears));
  EXPECT_FALSE(lCombo.IsSelected(dvWeeks));
}

TEST(TQivComboBoxExTest, EntriesShowTheirPicturesAndAreAsHighAsThem)
{
  // Declared before the box, so it is destroyed after it.
  TQivResources lResources;
  TQivComboBoxEx lCombo;
  EXPECT_EQ(lCombo.DropDownCount(), 24);
  lCombo.SetImages(lResources.GetImageListForSize(32));
  lCombo.AddImageItem(QStringLiteral("Details"), TQivResources::cViewDetailsIndex);
  lCombo.AddImageItem(QStringLiteral("None"), TQivResources::cTransparentIndex);
  EXPECT_GE(lCombo.ItemHeight(), 32);
  const QImage lPicture = lCombo.itemIcon(0).pixmap(32, 32).toImage();
  EXPECT_EQ(lPicture.pixelColor(16, 6).alpha(), 255) << "the details picture's first line";
  // The transparent image still takes part as an entry's picture, and it is told apart by its
  // alpha: the same point is opaque in the details picture and has alpha 0 here.
  EXPECT_EQ(lCombo.itemIcon(1).pixmap(32, 32).toImage().pixelColor(16, 6).alpha(), 0);
}

TEST(TCheckListComboboxTest, TextNamesTheCheckedEntriesByGroup)
{
  TCheckListCombobox lCombo;
  // A leading "//" makes an entry a group heading, and headings count in the indexes: C is 1, D is
  // 2, the second heading is 3 and S1 is 4.
  lCombo.SetItems({QStringLiteral("//Drives"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("//Shares"),
                   QStringLiteral("S1")});
  int lChanges = 0;
  QObject::connect(&lCombo, &TCheckListCombobox::Changed, [&lChanges] { ++lChanges; });
  lCombo.SetChecked(1, true);
  lCombo.SetChecked(4, true);
  EXPECT_EQ(lCombo.Text(), QStringLiteral("Drives: C, Shares: S1"));
  EXPECT_EQ(lChanges, 2);

  struct TCase
  {
    const char* Text;
    bool C, D, S1;
  };
  // A part without a group name is looked up in every group, so "C, S1" finds both. With a group
  // name the entry must belong to that group: "Shares: C" checks nothing, because C stands under
  // Drives. The rows run on one box, so each also requires that the checks left by the row before
  // are removed.
  const TCase lCases[] = {{"Shares: S1", false, false, true},
                          {"C, S1", true, false, true},
                          {"drives: d", false, true, false},
                          {"Shares: C", false, false, false},
                          {"", false, false, false}};
  for (const TCase& lCase : lCases) {
    lCombo.SetText(QString::fromLatin1(lCase.Text));
    EXPECT_EQ(lCombo.GetChecked(1), lCase.C) << lCase.Text;
    EXPECT_EQ(lCombo.GetChecked(2), lCase.D) << lCase.Text;
    EXPECT_EQ(lCombo.GetChecked(4), lCase.S1) << lCase.Text;
    EXPECT_EQ(lCombo.Text(), QString::fromLatin1(lCase.Text)) << "reading the checks does not rewrite the text";
  }

  TCheckListCombobox lPlain;
  lPlain.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("x, y")});
  lPlain.SetChecked(0, true);
  lPlain.SetChecked(2, true);
  EXPECT_EQ(lPlain.Text(), QStringLiteral("a, c"));
  // An entry with a separator in it is written, but its text names no entry when read back.
  lPlain.SetChecked(3, true);
  EXPECT_EQ(lPlain.Text(), QStringLiteral("a, c, x, y"));
  // The written text is split at its commas, so the entry "x, y" comes back as the two names "x"
  // and "y", neither of which exists. Entries whose checks must survive a round trip through the
  // text cannot contain the separator.
  lPlain.SetText(lPlain.Text());
  EXPECT_FALSE(lPlain.GetChecked(3));
  EXPECT_TRUE(lPlain.GetChecked(0));
}

TEST(TCheckListComboboxTest, KeysOpenTheListToggleEntriesAndCloseIt)
{
  QWidget lWindow;
  auto* lLayout = new QVBoxLayout(&lWindow);
  auto* lCombo = new TCheckListCombobox;
  lCombo->SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  lLayout->addWidget(lCombo);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  QTest::keyClick(lCombo->CaptionEdit(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(lCombo->IsPopupShown());
  EXPECT_GE(lCombo->Popup()->width(), lCombo->width() + 60);
  QListWidget* lList = lCombo->Popup()->CheckListBox();
  // The list opens with its first row current, so one Down reaches "b" and the next one "c". The
  // later Space without another Down acts on "c" again and unchecks it.
  QTest::keyClick(lList, Qt::Key_Down);
  QTest::keyClick(lList, Qt::Key_Space);
  QTest::keyClick(lList, Qt::Key_Down);
  QTest::keyClick(lList, Qt::Key_Space);
  EXPECT_EQ(lCombo->Text(), QStringLiteral("b, c"));
  QTest::keyClick(lList, Qt::Key_Space);
  EXPECT_EQ(lCombo->Text(), QStringLiteral("b"));
  QTest::keyClick(lList, Qt::Key_Escape);
  EXPECT_FALSE(lCombo->IsPopupShown());
  // Typing into the field checks what it names.
  lCombo->CaptionEdit()->clear();
  // "b" was still checked when the list closed. The typed text replaces the checks instead of
  // adding to them, so "b" has to be unchecked at the end.
  QTest::keyClicks(lCombo->CaptionEdit(), QStringLiteral("a, c"));
  EXPECT_TRUE(lCombo->GetChecked(0));
  EXPECT_FALSE(lCombo->GetChecked(1));
  EXPECT_TRUE(lCombo->GetChecked(2));
  // Every part a user can reach has a name.
  for (QWidget* lPart : {static_cast<QWidget*>(lCombo->CaptionEdit()), static_cast<QWidget*>(lList),
                         static_cast<QWidget*>(lCombo->findChild<QToolButton*>())}) {
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lPart);
    ASSERT_NE(lAccessible, nullptr);
    EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty()) << lPart->metaObject()->className();
  }
}

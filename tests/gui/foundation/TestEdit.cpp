// The program's line edit with valid characters and replacements, typed and pasted with
// QTest keys; the selection without an extension; the string enumerator; the auto-complete
// drop-down's matches.
#include "gui/foundation/Qiv.UI.Edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Doubles as the valid set and as the base of a larger one; a null QString in its place lets every
// character through.
const QString cDigits = QStringLiteral("0123456789");

// An edit in a shown, active window with the focus, as a user types into it.
class EditTest : public testing::Test
{
protected:
  // Keys and focus reach the edit only in an active window, so the fixture waits for activation
  // and a test does not start if it fails.
  void SetUp() override
  {
    fEdit = new TQIVEdit(&fWindow);
    fEdit->setObjectName(QStringLiteral("Edit"));
    fWindow.show();
    QApplication::setActiveWindow(&fWindow);
    fEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  }

  QWidget fWindow;
  // Owned by fWindow as its Qt parent, so no test deletes it.
  TQIVEdit* fEdit = nullptr;
};

} // namespace

// All cases share one edit, so each sets both the valid characters and the replacements, even when
// empty; otherwise the previous case's rules would still apply.
TEST_F(EditTest, TypingKeepsOnlyValidCharactersAndReplacesMappedOnes)
{
  struct TCase
  {
    const char* Name;
    QString ValidChars;
    // Each entry reads "typed=inserted"; the typed side matches in either letter case, so "x=*"
    // turns "aXbx" into "a*b*".
    QStringList Replacements;
    QString Typed;
    QString Shown;
  };
  // The valid set is checked on the typed character, before the replacement. With "ab" valid and
  // "c=ab", typing "acd" gives "a", not "aab", because c is dropped before its mapping counts. The
  // inserted text is not checked again: the comma is valid and becomes a dot, which is not in the
  // set, yet "1,5" shows "1.5".
  const TCase cCases[] = {
      {"digits only", cDigits, {}, QStringLiteral("12a3"), QStringLiteral("123")},
      {"every character", QString(), {}, QStringLiteral("a1 b"), QStringLiteral("a1 b")},
      {"replacement, either case", QString(), {QStringLiteral("x=*")}, QStringLiteral("aXbx"), QStringLiteral("a*b*")},
      {"invalid before replaced",
       QStringLiteral("ab"),
       {QStringLiteral("c=ab")},
       QStringLiteral("acd"),
       QStringLiteral("a")},
      {"replacement of a digit", cDigits + u',', {QStringLiteral(",=.")}, QStringLiteral("1,5"), QStringLiteral("1.5")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fEdit->clear();
    fEdit->SetValidChars(lCase.ValidChars);
    fEdit->CharacterReplacementMap() = lCase.Replacements;
    QTest::keyClicks(fEdit, lCase.Typed);
    EXPECT_EQ(fEdit->text(), lCase.Shown);
  }
}

// Backspace is not among the valid characters but must still edit: "123" becomes "12", and the x
// typed after it is dropped.
TEST_F(EditTest, BackspaceWorksInADigitsOnlyEdit)
{
  fEdit->SetValidChars(cDigits);
  QTest::keyClicks(fEdit, QStringLiteral("123"));
  QTest::keyClick(fEdit, Qt::Key_Backspace);
  QTest::keyClick(fEdit, Qt::Key_X);
  EXPECT_EQ(fEdit->text(), QStringLiteral("12"));
}

TEST_F(EditTest, PastingInsertsTheValidCharactersAndLeavesTheClipboard)
{
  fEdit->SetValidChars(cDigits);
  const QString lCopied = QStringLiteral("12x34");
  QGuiApplication::clipboard()->setText(lCopied);
  QTest::keyClick(fEdit, Qt::Key_V, Qt::ControlModifier);
  // Only the x is left out; the digits on both sides of it join up, so one bad character does not
  // reject the whole paste.
  EXPECT_EQ(fEdit->text(), QStringLiteral("1234"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lCopied);
}

TEST_F(EditTest, SettingTheTextDropsInvalidCharacters)
{
  fEdit->SetValidChars(cDigits);
  fEdit->SetText(QStringLiteral("4a2-7"));
  EXPECT_EQ(fEdit->text(), QStringLiteral("427"));
}

// The click that brings the focus selects all text; the next one places the caret.
TEST_F(EditTest, FirstClickAfterTheFocusSelectsAll)
{
  // A second edit is needed to take the focus away, so that the click on the first one really
  // brings it back. It is added after the window was shown and therefore needs its own show().
  auto* lOther = new TQIVEdit(&fWindow);
  lOther->move(0, 40);
  lOther->show();
  fEdit->setText(QStringLiteral("report.txt"));
  lOther->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([lOther] { return lOther->hasFocus(); }));
  QTest::mouseClick(fEdit, Qt::LeftButton, {}, QPoint(5, fEdit->height() / 2));
  EXPECT_EQ(fEdit->selectedText(), QStringLiteral("report.txt"));
  // Same point as before, but the focus is already there, so this click clears the selection.
  QTest::mouseClick(fEdit, Qt::LeftButton, {}, QPoint(5, fEdit->height() / 2));
  EXPECT_TRUE(fEdit->selectedText().isEmpty());
}

TEST(EditSelectionTest, SelectsTheNameWithoutItsExtension)
{
  struct TCase
  {
    QString Text;
    QString Selected;
  };
  // The last dot decides, so "archive.tar.gz" keeps "archive.tar". A leading dot starts no
  // extension, and a name without a dot is selected whole.
  const TCase cCases[] = {{QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar")},
                          {QStringLiteral("report.txt"), QStringLiteral("report")},
                          {QStringLiteral(".profile"), QStringLiteral(".profile")},
                          {QStringLiteral("README"), QStringLiteral("README")},
                          {QStringLiteral("a.b"), QStringLiteral("a")}};
  QLineEdit lEdit;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(qPrintable(lCase.Text));
    lEdit.setText(lCase.Text);
    TQIVEdit::SelectAllExceptExtension(&lEdit);
    EXPECT_EQ(lEdit.selectedText(), lCase.Selected);
    EXPECT_EQ(lEdit.selectionStart(), 0);
  }
}

// Next appends to the list it is given and returns cEnumStringOk only when it delivers the full
// number asked for; a shorter delivery still hands out what is left.
TEST(EnumStringTest, HandsOutWhatRemainsAndReportsTheEnd)
{
  TEnumString lStrings(std::make_shared<const QStringList>(
      QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
  QStringList lFetched;
  EXPECT_EQ(lStrings.Next(1, lFetched), TEnumString::cEnumStringOk);
  // Taken after "a" was read: the clone starts at "b" and keeps its own position while the
  // original runs to the end.
  std::unique_ptr<TEnumString> lClone = lStrings.Clone();
  // Five are asked for and three remain, so b, c and d are appended and the result is
  // cEnumStringFalse.
  EXPECT_EQ(lStrings.Next(5, lFetched), TEnumString::cEnumStringFalse);
  EXPECT_EQ(lFetched,
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
  QStringList lNone;
  EXPECT_EQ(lStrings.Next(1, lNone), TEnumString::cEnumStringFalse);
  EXPECT_TRUE(lNone.isEmpty());

  QStringList lFromClone;
  EXPECT_EQ(lClone->Next(1, lFromClone), TEnumString::cEnumStringOk);
  EXPECT_EQ(lFromClone, QStringList{QStringLiteral("b")});

  EXPECT_EQ(lStrings.Reset(), TEnumString::cEnumStringOk);
  EXPECT_EQ(lStrings.Skip(3), TEnumString::cEnumStringOk);
  // One string is left after skipping three of four; skipping two reports the end and also moves
  // there, so the following Next yields nothing.
  EXPECT_EQ(lStrings.Skip(2), TEnumString::cEnumStringFalse);
  QStringList lAtEnd;
  EXPECT_EQ(lStrings.Next(1, lAtEnd), TEnumString::cEnumStringFalse);
  EXPECT_TRUE(lAtEnd.isEmpty());
  lStrings.Reset();
  QStringList lAgain;
  EXPECT_EQ(lStrings.Next(1, lAgain), TEnumString::cEnumStringOk);
  EXPECT_EQ(lAgain, QStringList{QStringLiteral("a")});
}

namespace {

// setCurrentRow returns false past the last match, which ends the loop; without matches it fails
// at row 0 and the list stays empty. The completer is left on its last match.
QStringList ShownSuggestions(QCompleter* pCompleter)
{
  QStringList lShown;
  for (int i = 0; pCompleter->setCurrentRow(i); ++i)
    lShown << pCompleter->currentCompletion();
  return lShown;
}

} // namespace

TEST_F(EditTest, AutoCompleteOffersTheSuggestionsThatBeginWithTheTypedText)
{
  TAutoComplete lAutoComplete(fEdit);
  lAutoComplete.Enable(); // before any suggestions: nothing
  EXPECT_EQ(fEdit->completer(), nullptr);
  // The earlier Enable is remembered: supplying suggestions installs the completer without a
  // second call.
  lAutoComplete.SetSuggestions(
      {QStringLiteral("Documents"), QStringLiteral("Downloads"), QStringLiteral("desktop"), QStringLiteral("Music")});
  ASSERT_NE(fEdit->completer(), nullptr);
  struct TCase
  {
    QString Typed;
    QStringList Offered;
  };
  // Matching ignores case but holds only at the start of a suggestion, and keeps the given order:
  // "D" offers all three d-words with "desktop" last, while "usic" does not find "Music".
  const TCase cCases[] = {
      {QStringLiteral("do"), {QStringLiteral("Documents"), QStringLiteral("Downloads")}},
      {QStringLiteral("D"), {QStringLiteral("Documents"), QStringLiteral("Downloads"), QStringLiteral("desktop")}},
      {QStringLiteral("MUS"), {QStringLiteral("Music")}},
      {QStringLiteral("usic"), {}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(qPrintable(lCase.Typed));
    fEdit->clear();
    // Typed by key because QLineEdit's completer reacts to user edits, not to text set by code.
    QTest::keyClicks(fEdit, lCase.Typed);
    EXPECT_EQ(ShownSuggestions(fEdit->completer()), lCase.Offered);
    EXPECT_EQ(fEdit->completer()->popup()->isVisible(), !lCase.Offered.isEmpty());
    // Closes the drop-down so that the next case's visibility check does not see this one's; the
    // last case expects none.
    QTest::keyClick(fEdit->completer()->popup(), Qt::Key_Escape);
  }
  lAutoComplete.Disable();
  EXPECT_EQ(fEdit->completer(), nullptr);
}

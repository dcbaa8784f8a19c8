// The one-line styled edit: the colours and font styles of its characters against the
// pieces the search box's colouring gives for the same text, the default look and a palette
// change, double clicks on pieces, the line kept single (Enter, pasted line breaks, long
// pastes), the text hint with and without the focus, the first click's selection, the
// context menu's event and the accessible name.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "expressions/Qiv.Search.Lexer.h"
#include "expressions/Qiv.Search.Syntax.Colorizing.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.CustomStyleEdit.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Makes a new mapping on each call, from the default grammar and the template style of the edit
// given. A test can thus hand one mapping to the edit and use another, made from the same
// settings, to work out what to expect.
TStringCustomStyleMappingFunction QueryColouring(const TQivCustomStyleEdit& pEdit)
{
  return TDSMSyntaxColorizing::GetColorMapping(Make<TDSMLexerGrammar>(TGrammarSettings::Default()),
                                               pEdit.TemplateStyle());
}

// The format the edit's highlighter gave character pIndex (a default format where none).
QTextCharFormat FormatAt(const TQivCustomStyleEdit& pEdit, int pIndex)
{
  // The edit keeps its text in a single block, so the first block holds every character and pIndex
  // needs no conversion.
  const QTextBlock lBlock = pEdit.document()->firstBlock();
  // A syntax highlighter puts its formats on the block's layout and not into the document's own
  // character formats, so asking a text cursor for the format would miss them.
  for (const QTextLayout::FormatRange& lRange : lBlock.layout()->formats())
    if (pIndex >= lRange.start && pIndex < lRange.start + lRange.length)
      return lRange.format;
  return {};
}

// A mapping of a bold piece of the first five characters and a plain piece of the rest.
TStringColorPairs BoldFiveThenPlain(const QString& pText)
{
  // The lowest byte of these colour numbers is red, so 0x0000FF is pure red.
  TCustomStyleSettings lBold = TCustomStyleSettings::Create();
  lBold.FontStyle.Include(fsBold);
  lBold.FontColor = 0x0000FF;
  TStringColorPairs lPieces{{pText.left(5), lBold}};
  // A text of up to five characters gives the bold piece alone; "ABCDEfgh" gives "ABCDE" in bold
  // and "fgh" plain.
  if (pText.size() > 5)
    lPieces.append({pText.mid(5), TCustomStyleSettings::Create()});
  return lPieces;
}

// The viewport point in the middle of the character at pIndex.
QPoint PointOfCharacter(const TQivCustomStyleEdit& pEdit, int pIndex)
{
  // Needs a pIndex below the length of the text, because the caret position after the character
  // must exist too. Measuring between two caret positions takes in the real width of the
  // character, bold or plain, and the current scroll position.
  QTextCursor lCursor(pEdit.document());
  lCursor.setPosition(pIndex);
  const QRect lLeft = pEdit.cursorRect(lCursor);
  lCursor.setPosition(pIndex + 1);
  const QRect lRight = pEdit.cursorRect(lCursor);
  return {(lLeft.left() + lRight.left()) / 2, lLeft.center().y()};
}

// An edit in a shown, active window with the focus, and a second control to move the
// focus to.
class CustomStyleEditTest : public testing::Test
{
protected:
  void SetUp() override
  {
    fWindow.resize(400, 80);
    // The two edits are made in this order, which is also their tab order: Tab leads from the
    // first to the second and Backtab back again. The window owns both as their parent.
    fEdit = new TQivCustomStyleEdit(&fWindow);
    fEdit->setGeometry(0, 0, 300, fEdit->sizeHint().height());
    fOther = new TQivCustomStyleEdit(&fWindow);
    fOther->setGeometry(0, 40, 300, fOther->sizeHint().height());
    fWindow.show();
    QApplication::setActiveWindow(&fWindow);
    // A focus set before the window is active takes effect on activation, so the wait comes last
    // and the tests start with this edit focused.
    fEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  }

  QWidget fWindow;
  TQivCustomStyleEdit* fEdit = nullptr;
  TQivCustomStyleEdit* fOther = nullptr;
};

} // namespace

TEST_F(CustomStyleEditTest, ColoursEachCharacterAsTheQueryColouringSaysForIt)
{
  const char* const cQueries[] = {
      "name:*.log size:>10MB OR ext:tmp",
      "(name:report AND size:<2GB) OR attrib:h",
      "OR a",
      "name:size:1",
      "\"a b\" c ",
      "size:> OR a",
      "ANDROID",
      "name:grüße ext:txt",
  };
  fEdit->SetCustomStyleMapping(QueryColouring(*fEdit));
  // The expected pieces come from a mapping of the test's own, so what the edit shows is compared
  // with the colouring and not with itself.
  const TStringCustomStyleMappingFunction lColouring = QueryColouring(*fEdit);
  for (const char* lQuery : cQueries) {
    SCOPED_TRACE(lQuery);
    // Decoding first makes ü and ß one character each, so the indexes below count characters and
    // not the bytes of the source text.
    const QString lText = QString::fromUtf8(lQuery);
    fEdit->SetText(lText);
    ASSERT_EQ(fEdit->Text(), lText);
    // Where the current piece starts in the whole text. After a piece of five characters, which
    // covers 0 to 4, the next one starts at 5.
    int lStart = 0;
    for (const TStringColorPair& lPiece : lColouring(lText)) {
      SCOPED_TRACE(qPrintable(lPiece.first));
      for (int lIndex = lStart; lIndex < lStart + lPiece.first.size(); ++lIndex) {
        const QTextCharFormat lFormat = FormatAt(*fEdit, lIndex);
        // Only a solid brush counts as a background of the character's own; otherwise the text
        // stands on the field's base colour.
        const QColor lBackground = lFormat.background().style() == Qt::SolidPattern
                                       ? lFormat.background().color()
                                       : fEdit->palette().color(QPalette::Base);
        // The piece's colour is not expected as it is: the edit has to put it through the same
        // readability step, which depends on the background, before it draws the character.
        EXPECT_EQ(
            lFormat.foreground().color(),
            ReadableTextColor(lBackground, ResolvedColor(lPiece.second.FontColor, fEdit->palette()), fEdit->palette()))
            << lIndex;
        // Comparing the two truth values catches a missing bold as well as a bold where none
        // belongs; italic is handled the same way.
        EXPECT_EQ(lFormat.fontWeight() == QFont::Bold, lPiece.second.FontStyle.Contains(fsBold)) << lIndex;
        EXPECT_EQ(lFormat.fontItalic(), lPiece.second.FontStyle.Contains(fsItalic)) << lIndex;
      }
      lStart += static_cast<int>(lPiece.first.size());
    }
    // The pieces must cover the whole text, or the characters left over would have gone unchecked.
    EXPECT_EQ(lStart, lText.size());
  }
  // A fact of its own: a property keyword is green, a conjunction bold.
  fEdit->SetText(QStringLiteral("name:a OR b"));
  // In "name:a OR b" index 0 is the n of the keyword, 6 the blank before the conjunction and 8 the
  // R of OR. The fixed green and bold do not lean on the mapping, so they also catch a mapping
  // that has gone plain.
  EXPECT_EQ(FormatAt(*fEdit, 0).foreground().color(), QColor(0, 128, 0));
  EXPECT_EQ(FormatAt(*fEdit, 8).fontWeight(), QFont::Bold);
  EXPECT_NE(FormatAt(*fEdit, 6).foreground().color(), FormatAt(*fEdit, 0).foreground().color());
}

// The query colouring's pieces (properties, operators, conjunctions, markers, invalid
// tokens) read on the edit in the light and the dark palette the program applies: at least
// 4.5:1 against what they are drawn on.
TEST_F(CustomStyleEditTest, TheQueryColouringReadsInTheLightAndTheDarkPalette)
{
  const char* const cQueries[] = {"name:*.log size:>10MB OR ext:tmp", "(name:report AND size:<2GB) OR attrib:h",
                                  "size:> OR a", "\"a b\" c ", "nosuch:1 AND"};
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(lScheme == TColorScheme::Light ? "light" : "dark");
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    // Kept so that the application's palette can be put back at the end of the round.
    const QPalette lFormer = QApplication::palette();
    // The scheme has to be in place for the application, for the system colours and for the edit
    // before the mapping is made, so that nothing is coloured from a mixture of two schemes.
    QApplication::setPalette(lPalette);
    InstallPaletteSystemColors(lPalette);
    fEdit->setPalette(lPalette);
    fEdit->SetCustomStyleMapping(QueryColouring(*fEdit));
    int lChecked = 0;
    for (const char* lQuery : cQueries) {
      SCOPED_TRACE(lQuery);
      const QString lText = QString::fromUtf8(lQuery);
      fEdit->SetText(lText);
      // Every character is measured, blanks included, so a single poorly readable piece is enough
      // to fail the test.
      for (int lIndex = 0; lIndex < lText.size(); ++lIndex) {
        const QTextCharFormat lFormat = FormatAt(*fEdit, lIndex);
        const QColor lBackground = lFormat.background().style() == Qt::SolidPattern ? lFormat.background().color()
                                                                                    : lPalette.color(QPalette::Base);
        const QColor lForeground = lFormat.foreground().color();
        EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lForeground), FromQColor(lBackground)),
                  TColorHelper::cMinTextContrast)
            << lIndex << ": " << lForeground.name().toStdString() << " on " << lBackground.name().toStdString();
        ++lChecked;
      }
    }
    // Guards against a round that passes because no character was looked at.
    EXPECT_GT(lChecked, 0);
    // The application's palette and the colour resolver are shared by the whole process and would
    // otherwise change the tests that follow. The round uses EXPECT checks, which carry on after a
    // failure; an ASSERT would return before these lines.
    fEdit->SetCustomStyleMapping({});
    fEdit->setPalette(QPalette());
    QApplication::setPalette(lFormer);
    SetSystemColorResolver(nullptr);
  }
}

TEST_F(CustomStyleEditTest, DefaultLookIsTheWindowTextAndFollowsThePalette)
{
  fEdit->SetText(QStringLiteral("plain words"));
  // The mapping can be called even though none has been set: the default one stands in and gives
  // the whole text as one piece.
  const TStringColorPairs lPieces = fEdit->CustomStyleMapping()(fEdit->Text());
  ASSERT_EQ(lPieces.size(), 1);
  EXPECT_EQ(lPieces.front().first, fEdit->Text());
  // The default piece holds names of system colours and not fixed values, which is why a new
  // palette can change the look without a new mapping.
  EXPECT_EQ(lPieces.front().second.FontColor, clWindowText);
  EXPECT_EQ(lPieces.front().second.BackGroundColor, clWindow);
  EXPECT_EQ(FormatAt(*fEdit, 3).foreground().color(), ResolvedColor(clWindowText, fEdit->palette()));

  QPalette lDark = fEdit->palette();
  // Text and WindowText get the same light value, and Base and Window the same dark one, so the
  // result does not depend on which role of a pair a system colour is resolved to.
  lDark.setColor(QPalette::Text, QColor(230, 230, 230));
  lDark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  lDark.setColor(QPalette::Base, QColor(30, 30, 30));
  lDark.setColor(QPalette::Window, QColor(30, 30, 30));
  fEdit->setPalette(lDark);
  EXPECT_EQ(FormatAt(*fEdit, 3).foreground().color(), ResolvedColor(clWindowText, lDark));
  // Comparing with the resolved colour alone would also pass if both had stayed dark; the light
  // text of 230 must really arrive.
  EXPECT_GT(FormatAt(*fEdit, 3).foreground().color().lightness(), 128);

  // Colouring anew is no change of the text.
  QSignalSpy lChanges(fEdit, &TQivCustomStyleEdit::PlainTextChanged);
  // New colours can make a text document report changed contents although the text is the same.
  // The edit's own signal must stay silent for both of these calls and be raised once for the
  // typed x.
  fEdit->setPalette(QPalette());
  fEdit->SetCustomStyleMapping(&BoldFiveThenPlain);
  EXPECT_EQ(lChanges.count(), 0);
  QTest::keyClick(fEdit, Qt::Key_X);
  ASSERT_EQ(lChanges.count(), 1);
  // The signal carries the new text. The x stands at the end, so the caret was there after the
  // text was set.
  EXPECT_EQ(lChanges.at(0).at(0).toString(), QStringLiteral("plain wordsx"));
  fEdit->SetText(QStringLiteral("plain words"));

  // Setting a mapping and clearing it again restores the default.
  fEdit->SetCustomStyleMapping(&BoldFiveThenPlain);
  EXPECT_EQ(FormatAt(*fEdit, 0).fontWeight(), QFont::Bold);
  // An empty function means the default mapping, not an edit without a mapping.
  fEdit->SetCustomStyleMapping({});
  EXPECT_NE(FormatAt(*fEdit, 0).fontWeight(), QFont::Bold);
}

TEST_F(CustomStyleEditTest, PiecesThatDoNotJoinToTheTextAreCutAtItsEnd)
{
  // For "abc" the first piece is "abcabc", twice as long as the text, and the second would start
  // at 6, past its end. The first is cut to three characters and the second colours nothing.
  fEdit->SetCustomStyleMapping([](const QString& pText) {
    TCustomStyleSettings lRed = TCustomStyleSettings::Create();
    lRed.FontColor = 0x000080; // a red that reads on white as it is
    return TStringColorPairs{{pText + pText, lRed}, {QStringLiteral("more"), lRed}};
  });
  fEdit->SetText(QStringLiteral("abc"));
  EXPECT_EQ(FormatAt(*fEdit, 2).foreground().color(), QColor(128, 0, 0));
  // SegmentAt gives start and length. Index 1 lies in the cut piece, so the length is 3 and not 6;
  // index 3 is past the last character and gives the empty pair.
  EXPECT_EQ(fEdit->SegmentAt(1), std::make_pair(0, 3));
  EXPECT_EQ(fEdit->SegmentAt(3), std::make_pair(0, 0));
}

TEST_F(CustomStyleEditTest, DoubleClickSelectsThePieceAndATripleClickTheText)
{
  fEdit->SetAutoSelect(false); // the click places the caret, though the focus is new
  fEdit->SetCustomStyleMapping(&BoldFiveThenPlain);
  fEdit->SetText(QStringLiteral("ABCDEfgh"));
  // The second number is a length, not an end: index 6 lies in "fgh", which starts at 5 and is 3
  // long. An index before the text or at its length gives 0 and 0.
  EXPECT_EQ(fEdit->SegmentAt(2), std::make_pair(0, 5));
  EXPECT_EQ(fEdit->SegmentAt(6), std::make_pair(5, 3));
  EXPECT_EQ(fEdit->SegmentAt(-1), std::make_pair(0, 0));
  EXPECT_EQ(fEdit->SegmentAt(8), std::make_pair(0, 0));

  // A click just right of the fifth (bold) character puts the caret at 5.
  QTextCursor lFifth(fEdit->document());
  lFifth.setPosition(5);
  // The caret rectangle at 5 already takes in the width of the bold characters. A click one pixel
  // beside it must lead back to 5, so clicking and drawing have to agree on that width.
  const QPoint lJustRight = fEdit->cursorRect(lFifth).center() + QPoint(1, 0);
  QTest::mouseClick(fEdit->viewport(), Qt::LeftButton, {}, lJustRight);
  EXPECT_EQ(fEdit->textCursor().position(), 5);

  // Index 6 is the g, inside the plain piece and away from its edges, so the double click must
  // reach both ways to take "fgh".
  const QPoint lPlain = PointOfCharacter(*fEdit, 6);
  QTest::mouseDClick(fEdit->viewport(), Qt::LeftButton, {}, lPlain);
  EXPECT_EQ(fEdit->textCursor().selectionStart(), 5);
  EXPECT_EQ(fEdit->textCursor().selectionEnd(), 8);
  // The caret goes to the end of the piece.
  EXPECT_EQ(fEdit->textCursor().position(), 8);
  // A click at the same point straight after the double click is the third of a triple click, so
  // the selection grows from the piece to the whole text.
  QTest::mouseClick(fEdit->viewport(), Qt::LeftButton, {}, lPlain);
  EXPECT_EQ(fEdit->textCursor().selectedText(), fEdit->Text());

  QTest::mouseDClick(fEdit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*fEdit, 1));
  // A double click on the other piece replaces the selection of the whole text.
  EXPECT_EQ(fEdit->textCursor().selectedText(), QStringLiteral("ABCDE"));
}

TEST_F(CustomStyleEditTest, DraggingSelectsWithTheCaretAtTheEndDraggedTo)
{
  fEdit->SetAutoSelect(false);
  fEdit->SetCustomStyleMapping(&BoldFiveThenPlain);
  fEdit->SetText(QStringLiteral("ABCDEfgh"));
  // From and To are caret positions between characters, not indexes of characters. Start and End
  // are the selection in text order, whichever way the drag went, and Caret tells the two
  // directions apart.
  struct TCase
  {
    const char* Name;
    int From;
    int To;
    int Start;
    int End;
    int Caret;
  };
  // Both drags select "CDEf", from 2 to 6. Dragged from 6 to 2 the caret ends at 2, and dragged
  // from 2 to 6 it ends at 6.
  const TCase cCases[] = {{"to the left", 6, 2, 2, 6, 2}, {"to the right", 2, 6, 2, 6, 6}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // No selection to start from: a press inside one would drag its text.
    QTextCursor lCursor(fEdit->document());
    fEdit->setTextCursor(lCursor);
    lCursor.setPosition(lCase.From);
    const QPoint lFrom = fEdit->cursorRect(lCursor).center();
    lCursor.setPosition(lCase.To);
    const QPoint lTo = fEdit->cursorRect(lCursor).center();
    QTest::mousePress(fEdit->viewport(), Qt::LeftButton, {}, lFrom);
    // A move has no button as its cause, but the left one is given as held down; that is what
    // makes it a drag that extends the selection.
    QMouseEvent lMove(QEvent::MouseMove, lTo, fEdit->viewport()->mapToGlobal(lTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(fEdit->viewport(), &lMove);
    QTest::mouseRelease(fEdit->viewport(), Qt::LeftButton, {}, lTo);
    EXPECT_EQ(fEdit->textCursor().selectionStart(), lCase.Start);
    EXPECT_EQ(fEdit->textCursor().selectionEnd(), lCase.End);
    EXPECT_EQ(fEdit->textCursor().position(), lCase.Caret);
  }
}

TEST_F(CustomStyleEditTest, KeepsOneLine)
{
  // A MaxLength of 0 stands for the default bound, not for an unlimited text, as the last row
  // shows.
  struct TCase
  {
    const char* Name;
    QString Before;
    QString Pasted;
    int MaxLength;
    QString After;
  };
  // Each break character becomes one blank, so CR LF gives two. With "1234" and a bound of 6 there
  // is room for two more characters and "ab" is kept of "abcdef"; with six characters there
  // already, the paste adds nothing.
  const TCase cCases[] = {
      {"line feeds", QStringLiteral("x"), QStringLiteral("a\nb"), 0, QStringLiteral("xa b")},
      {"CR LF", QString(), QStringLiteral("a\r\nb"), 0, QStringLiteral("a  b")},
      {"paragraph and line separators", QString(), QStringLiteral("a\u2029b\u2028c"), 0, QStringLiteral("a b c")},
      {"cut at the length left", QStringLiteral("1234"), QStringLiteral("abcdef"), 6, QStringLiteral("1234ab")},
      {"no room left", QStringLiteral("123456"), QStringLiteral("ab"), 6, QStringLiteral("123456")},
      {"a long paste at the default bound", QString(), QString(100000, u'q'), 0,
       QString(TQivCustomStyleEdit::cDefaultMaxLength, u'q')},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // The bound comes before the text, so each row's text is set under its own bound and not under
    // that of the row before.
    fEdit->SetMaxLength(lCase.MaxLength);
    fEdit->SetText(lCase.Before);
    // The text goes through the clipboard and Ctrl+V, the way a user pastes, and lands at the
    // caret, which is at the end of the text just set.
    QGuiApplication::clipboard()->setText(lCase.Pasted);
    QTest::keyClick(fEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(fEdit->Text(), lCase.After);
    // A break that got through would start a second block, so the document itself is checked as
    // well as the text.
    EXPECT_EQ(fEdit->document()->blockCount(), 1);
  }

  // Typing beyond the bound drops the characters.
  fEdit->SetMaxLength(3);
  fEdit->SetText(QStringLiteral("ab"));
  // One place is free after "ab", so the c is taken and the d and e are dropped; the text already
  // there is not pushed out.
  QTest::keyClicks(fEdit, QStringLiteral("cde"));
  EXPECT_EQ(fEdit->Text(), QStringLiteral("abc"));

  // Enter and Return raise the event and leave the text alone.
  fEdit->SetMaxLength(0);
  fEdit->SetText(QStringLiteral("query"));
  QSignalSpy lReturns(fEdit, &TQivCustomStyleEdit::ReturnPressed);
  QTest::keyClick(fEdit, Qt::Key_Return);
  QTest::keyClick(fEdit, Qt::Key_Enter, Qt::KeypadModifier);
  // In a Qt text edit Shift+Return normally puts a line separator into the text, so this key has
  // to be caught as well as plain Return and the keypad's Enter.
  QTest::keyClick(fEdit, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(lReturns.count(), 3);
  EXPECT_EQ(fEdit->Text(), QStringLiteral("query"));

  // Text set or dropped in stays on one line too.
  fEdit->SetText(QStringLiteral("a\nb"));
  EXPECT_EQ(fEdit->Text(), QStringLiteral("a b"));
  // setPlainText is a second way to set the text beside SetText and must give the same single
  // line.
  fEdit->setPlainText(QStringLiteral("c\nd"));
  EXPECT_EQ(fEdit->Text(), QStringLiteral("c d"));
  EXPECT_EQ(fEdit->document()->blockCount(), 1);
}

TEST_F(CustomStyleEditTest, IsOneLineHighAndScrollsSidewaysOnly)
{
  const QFontMetrics lMetrics(fEdit->font());
  // The height has to hold one line of the font, yet stay below two, and the fixed vertical policy
  // keeps a layout from stretching it.
  EXPECT_GE(fEdit->sizeHint().height(), lMetrics.height());
  EXPECT_LT(fEdit->sizeHint().height(), 2 * lMetrics.lineSpacing());
  EXPECT_EQ(fEdit->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  // In a taller frame the line stays in the middle.
  fEdit->resize(fEdit->width(), fEdit->sizeHint().height() * 3);
  // The caret's rectangle is measured in the viewport, so the viewport's own offset is added
  // before it is compared with the middle of the edit. A few pixels of difference are allowed for
  // frame and rounding.
  const int lCaretMiddle = fEdit->viewport()->geometry().top() + fEdit->cursorRect().center().y();
  EXPECT_NEAR(lCaretMiddle, fEdit->height() / 2, 3);
  fEdit->resize(fEdit->width(), fEdit->sizeHint().height());

  // Two hundred wide letters are far wider than the edit's 300 pixels, so the line must scroll
  // sideways. A vertical range of 0 shows that it was not wrapped.
  QTest::keyClicks(fEdit, QString(200, u'w'));
  EXPECT_EQ(fEdit->verticalScrollBar()->maximum(), 0);
  EXPECT_GT(fEdit->horizontalScrollBar()->value(), 0);
  // The caret stays inside the edit.
  EXPECT_TRUE(fEdit->viewport()->rect().contains(fEdit->cursorRect().center()));
  QTest::keyClick(fEdit, Qt::Key_Home);
  EXPECT_EQ(fEdit->horizontalScrollBar()->value(), 0);
  QTest::keyClick(fEdit, Qt::Key_End);
  EXPECT_GT(fEdit->horizontalScrollBar()->value(), 0);
  fEdit->SetText(QString());
  // The edit was scrolled to the end of the long line; a new text must not keep that offset.
  EXPECT_EQ(fEdit->horizontalScrollBar()->value(), 0);
  QTest::keyClicks(fEdit, QString(200, u'w'));
  QTest::keyClick(fEdit, Qt::Key_Home);
  // Up and Down have no other line; Tab moves the focus on.
  QTest::keyClick(fEdit, Qt::Key_Down);
  EXPECT_EQ(fEdit->textCursor().position(), 0);
  QTest::keyClick(fEdit, Qt::Key_Tab);
  EXPECT_TRUE(fOther->hasFocus());
  // Tab must not have put a tab character into the text on its way to the next control.
  EXPECT_EQ(fEdit->Text(), QString(200, u'w'));
}

TEST_F(CustomStyleEditTest, TextHintGoesWithTheFocusUnlessToldToStay)
{
  fEdit->SetTextHint(QStringLiteral("Search"));
  EXPECT_TRUE(fEdit->placeholderText().isEmpty()); // it has the focus
  // The hint is held back by leaving the placeholder empty, so it must come back as soon as the
  // focus moves elsewhere.
  fOther->setFocus();
  ASSERT_TRUE(fOther->hasFocus());
  EXPECT_EQ(fEdit->placeholderText(), QStringLiteral("Search"));

  fEdit->SetTextHintShowFocused(true);
  fEdit->setFocus();
  ASSERT_TRUE(fEdit->hasFocus());
  EXPECT_EQ(fEdit->placeholderText(), QStringLiteral("Search"));
}

TEST_F(CustomStyleEditTest, FocusByTabOrByTheFirstClickSelectsTheText)
{
  fEdit->SetText(QStringLiteral("size:>1GB"));
  fOther->setFocus();
  ASSERT_TRUE(fOther->hasFocus());
  // The other edit had the focus, so this click brings it and selects everything instead of
  // placing the caret.
  QTest::mouseClick(fEdit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*fEdit, 2));
  EXPECT_EQ(fEdit->textCursor().selectedText(), fEdit->Text());
  // The edit has the focus now, so the same click just places the caret and drops the selection.
  QTest::mouseClick(fEdit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*fEdit, 2));
  EXPECT_FALSE(fEdit->textCursor().hasSelection());

  fOther->setFocus();
  // Going back from the second edit leads to the first, and arriving by key selects the text just
  // as the first click did.
  QTest::keyClick(fOther, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(fEdit->hasFocus());
  EXPECT_EQ(fEdit->textCursor().selectedText(), fEdit->Text());

  // The focus coming back with the window or from a popup is no new arrival.
  for (const Qt::FocusReason lReason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    SCOPED_TRACE(static_cast<int>(lReason));
    // The focus has to leave first: setFocus on a control that already has it would bring no focus
    // event with the reason under test.
    fOther->setFocus();
    fEdit->setFocus(lReason);
    ASSERT_TRUE(fEdit->hasFocus());
    QTest::mouseClick(fEdit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*fEdit, 2));
    // After these two reasons the click counts as one in an edit that already had the focus, so it
    // places the caret.
    EXPECT_FALSE(fEdit->textCursor().hasSelection());
  }

  fEdit->SetAutoSelect(false);
  fOther->setFocus();
  // With the option off, even the click that brings the focus leaves the text unselected.
  QTest::mouseClick(fEdit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*fEdit, 2));
  EXPECT_FALSE(fEdit->textCursor().hasSelection());
}

TEST_F(CustomStyleEditTest, ClosingTheContextMenuRaisesTheEvent)
{
  QSignalSpy lClosed(fEdit, &TQivCustomStyleEdit::PopupClosed);
  // Shows that a menu really opened; the count of the signal alone would not prove it. The timer
  // is armed before the event is sent, because sendEvent returns only once the menu has been
  // closed.
  bool lMenuSeen = false;
  // Runs inside the menu's own event loop, once the menu is open.
  QTimer::singleShot(0, fEdit, [&lMenuSeen] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      lMenuSeen = qobject_cast<QMenu*>(lPopup) != nullptr;
      lPopup->close();
    }
  });
  QContextMenuEvent lEvent(QContextMenuEvent::Mouse, QPoint(5, 5), fEdit->viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(fEdit->viewport(), &lEvent);
  EXPECT_TRUE(lMenuSeen);
  // One menu must raise the signal exactly once.
  EXPECT_EQ(lClosed.count(), 1);
}

TEST_F(CustomStyleEditTest, AccessibleNameFromTheHintUnlessNamed)
{
  // The text differs from the hint, so the checks can tell whether the name comes from the hint or
  // from what was typed.
  fEdit->SetText(QStringLiteral("ext:log"));
  fEdit->SetTextHint(QStringLiteral("Search files"));
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(fEdit);
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->text(QAccessible::Name), QStringLiteral("Search files"));
  EXPECT_EQ(lAccessible->role(), QAccessible::EditableText);
  ASSERT_NE(lAccessible->textInterface(), nullptr);
  // The content is still readable through the text interface, apart from the name.
  EXPECT_EQ(lAccessible->textInterface()->text(0, lAccessible->textInterface()->characterCount()),
            QStringLiteral("ext:log"));
  fEdit->SetTextHint(QStringLiteral("Find"));
  // The interface fetched before is asked again, so the name has to be read from the current hint
  // and not kept from the first call.
  EXPECT_EQ(lAccessible->text(QAccessible::Name), QStringLiteral("Find"));

  fOther->setAccessibleName(QStringLiteral("Query"));
  // The hint is set after the name, and the name given explicitly must still win.
  fOther->SetTextHint(QStringLiteral("Search files"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(fOther)->text(QAccessible::Name), QStringLiteral("Query"));
}

// The validation edits, typed into with QTest keys: outcomes by validation type, the state
// icon before and after the first validation, the balloon and tool tip texts, the cleaning
// of an address as it is typed, and the red frame of an invalid regular expression.
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.Validators.h"
#include "reports/text/Qiv.Validators.Net.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Three distinct state icons: hint, error, ok.
QList<QIcon> StateIcons()
{
  QList<QIcon> lIcons;
  // The order of the colours is the order of the index constants below: gray is hint, red is
  // error, green is ok. Change the two together.
  for (const Qt::GlobalColor lColor : {Qt::gray, Qt::red, Qt::green}) {
    QPixmap lPixmap(16, 16);
    lPixmap.fill(lColor);
    lIcons << QIcon(lPixmap);
  }
  return lIcons;
}
constexpr int cHintIndex = 0;
constexpr int cErrorIndex = 1;
constexpr int cOkIndex = 2;

} // namespace

TEST(ValidationEditTest, OutcomesByValidationType)
{
  // Each row gets a new edit, so that no type, text or message is carried over from the row
  // before.
  struct TCase
  {
    TKnownStringValidationType Type;
    bool Multiple;
    QString Text;
    bool Valid;
  };
  const TCase cCases[] = {
      {svIPV4, false, QStringLiteral("192.168.1.1"), true},
      {svIPV4, false, QStringLiteral("300.1.1.1"), false},
      {svIPV6, false, QStringLiteral("fe80::1"), true},
      {svMail, false, QStringLiteral("alice@example.org"), true},
      {svMail, false, QStringLiteral("alice@"), false},
      {svServerName, false, QStringLiteral("files.example.org"), true},
      {svServerName, false, QStringLiteral("bad name!"), false},
      {svServerNameOrIPAddress, false, QStringLiteral("10.0.0.1"), true},
      {svHTTP, false, QStringLiteral("http://example.org/"), true},
      {svHTTP, false, QStringLiteral("https://example.org/"), false},
      {svHTTPS, false, QStringLiteral("https://example.org/"), true},
      {svFTP, false, QStringLiteral("ftp://example.org/"), true},
      {svIPV4, true, QStringLiteral("10.0.0.1,10.0.0.2"), true},
      {svIPV4, true, QStringLiteral("10.0.0.1,,10.0.0.2"), false},
      {svIPV4, true, QStringLiteral(",10.0.0.1"), false},
      {svCustom, false, QStringLiteral("anything"), true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.Type << " " << qPrintable(lCase.Text));
    TValidationEdit lEdit;
    lEdit.SetShowStateHints(false);
    // The error text must not be empty: the last check of the loop takes an empty ErrorMessage()
    // to mean a valid text.
    lEdit.SetStateTextError(QStringLiteral("wrong"));
    lEdit.SetAllowMultipleValues(lCase.Multiple);
    lEdit.SetValidatorType(lCase.Type);
    lEdit.setText(lCase.Text);
    EXPECT_EQ(lEdit.IsValid(), lCase.Valid);
    EXPECT_EQ(lEdit.ErrorMessage().isEmpty(), lCase.Valid);
  }
}

// Before any change the hint icon; a wrong address typed shows the error icon and a balloon
// with the error text; a right one the ok icon.
TEST(ValidationEditTest, StateIconAndBalloonFollowWhatIsTyped)
{
  TShownEdit<TValidationEdit> lShown;
  ASSERT_TRUE(lShown.Active());
  TValidationEdit& lEdit = *lShown.Edit;
  lEdit.SetStateTextError(QStringLiteral("Not a mail address"));
  lEdit.SetStateTextOk(QStringLiteral("Looks right"));
  lEdit.SetValidatorType(svMail);
  lEdit.SetImages(StateIcons());
  lEdit.SetStateImageIndexes(cHintIndex, cErrorIndex, cOkIndex);
  // The edit is still empty here, which is no valid mail address, yet it shows the hint and not
  // the error, because nothing has been typed.
  EXPECT_EQ(lEdit.StateImageIndex(), cHintIndex);
  EXPECT_TRUE(lEdit.RightStateImage()->isVisible());
  EXPECT_FALSE(lEdit.LeftStateImage()->isVisible());

  // The keys arrive one by one and the edit validates as it goes; the checks see the state after
  // the last key, when the text is "bob@".
  QTest::keyClicks(&lEdit, QStringLiteral("bob@"));
  EXPECT_EQ(lEdit.StateImageIndex(), cErrorIndex);
  EXPECT_EQ(BalloonTipControl(), &lEdit);
  EXPECT_EQ(BalloonTipText(), QStringLiteral("Not a mail address"));

  QTest::keyClicks(&lEdit, QStringLiteral("example.org"));
  EXPECT_EQ(lEdit.StateImageIndex(), cOkIndex);
  EXPECT_EQ(BalloonTipText(), QStringLiteral("Looks right"));
  HideBalloonTip(&lEdit);

  // The icon was on the right without being asked for; the switch must show the left one and hide
  // the right one.
  lEdit.SetUsedStateImages(siLeft);
  EXPECT_TRUE(lEdit.LeftStateImage()->isVisible());
  EXPECT_FALSE(lEdit.RightStateImage()->isVisible());
}

TEST(ValidationEditTest, AClearedTextShowsTheNotEmptyMessage)
{
  TShownEdit<TValidationEdit> lShown;
  ASSERT_TRUE(lShown.Active());
  TValidationEdit& lEdit = *lShown.Edit;
  lEdit.SetShowStateHints(false);
  // With the balloon off, this is what carries the state's text into the tool tip, which is read
  // beside ErrorMessage() below.
  lEdit.SetUseStateTextAsHint(true);
  lEdit.SetStateTextError(QStringLiteral("Not a server name"));
  lEdit.SetStateTextErrorNotEmpty(QStringLiteral("A server name is needed"));
  lEdit.SetValidatorType(svServerName);
  // The space makes the name invalid. The text is not empty, so the general error text is the one
  // expected.
  QTest::keyClicks(&lEdit, QStringLiteral("a b"));
  EXPECT_EQ(lEdit.ErrorMessage(), QStringLiteral("Not a server name"));
  EXPECT_EQ(lEdit.toolTip(), QStringLiteral("Not a server name"));
  // Selecting all first lets a single Backspace empty the text in one change, without passing
  // through "a ". The empty text then gets its own message instead of the general one.
  lEdit.selectAll();
  QTest::keyClick(&lEdit, Qt::Key_Backspace);
  EXPECT_EQ(lEdit.ErrorMessage(), QStringLiteral("A server name is needed"));
  EXPECT_EQ(lEdit.toolTip(), QStringLiteral("A server name is needed"));
  lEdit.SetAllowEmptyValue(true); // rebuilt and validated again
  EXPECT_TRUE(lEdit.IsValid());
}

TEST(ValidationEditTest, ALetterTypedIntoAnAddressIsRemovedAgain)
{
  TShownEdit<TValidationEdit> lShown;
  ASSERT_TRUE(lShown.Active());
  TValidationEdit& lEdit = *lShown.Edit;
  lEdit.SetShowStateHints(false);
  lEdit.SetSanitizeBeforeValidation(true);
  lEdit.SetValidatorType(svIPV4);
  // The x is the ninth key. Its removal leaves eight characters, so a cursor at 8 stands behind
  // the last digit, where typing can go on.
  QTest::keyClicks(&lEdit, QStringLiteral("10.0.0.1x"));
  EXPECT_EQ(lEdit.text(), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(lEdit.cursorPosition(), 8);
  EXPECT_TRUE(lEdit.IsValid());
}

TEST(ValidationEditTest, OnlyTheRegExTypeHearsOfAPattern)
{
  TValidationEdit lEdit;
  lEdit.SetShowStateHints(false);
  lEdit.SetValidatorType(svMail);
  // The reference keeps the first validator alive, so a rebuilt one could not turn up at the same
  // address and pass for it in the comparison below.
  const Ref<IValueValidator<QString>> lMail = lEdit.Validator();
  lEdit.SetRegExPattern(QStringLiteral("^[0-9]+$"));
  EXPECT_EQ(lEdit.Validator().get(), lMail.get());

  // The pattern given while the type was svMail was kept, and is used now: "123" is all digits and
  // matches, "12a" fails for its letter.
  lEdit.SetValidatorType(svRegEx);
  lEdit.setText(QStringLiteral("123"));
  EXPECT_TRUE(lEdit.IsValid());
  lEdit.setText(QStringLiteral("12a"));
  EXPECT_FALSE(lEdit.IsValid());
  // An empty pattern leaves the edit with no validator at all, and then every text is valid, even
  // the "12a" that has just failed.
  lEdit.SetRegExPattern(QString());
  EXPECT_EQ(lEdit.Validator().get(), nullptr);
  EXPECT_TRUE(lEdit.IsValid());
}

TEST(ValidationEditTest, ACustomValidatorGoesWithTheNextRebuild)
{
  TValidationEdit lEdit;
  lEdit.SetShowStateHints(false);
  lEdit.SetValidatorType(svIPV4);
  TValidatorOptions lOptions;
  lOptions.NotEmpty = true;
  // Setting a validator also switches the type to svCustom, away from the svIPV4 chosen above;
  // "::1" passes only because the new validator is in use.
  lEdit.SetCustomValidator(Make<TIPV6Validator>(lOptions));
  EXPECT_EQ(lEdit.ValidatorType(), svCustom);
  lEdit.setText(QStringLiteral("::1"));
  EXPECT_TRUE(lEdit.IsValid());
  // Changing this option rebuilds the validator from the type, and svCustom gives nothing to build
  // from. The custom validator is dropped, so it has to be set again after such a change.
  lEdit.SetAllowEmptyValue(true);
  EXPECT_EQ(lEdit.Validator().get(), nullptr);
}

// The invalid expression's frame is red on the picture, its message the tool tip; deleting
// the text brings the earlier tool tip back.
TEST(RegExEditTest, AnUnbalancedParenthesisGetsARedFrameAndTheErrorAsItsHint)
{
  TShownEdit<TRegExEdit> lShown;
  ASSERT_TRUE(lShown.Active());
  TRegExEdit& lEdit = *lShown.Edit;
  lEdit.setToolTip(QStringLiteral("A pattern"));
  lEdit.SetAutoValidateRegEx(true);
  // Looks at the leftmost pixel at half the edit's height, where the frame runs and no text is
  // drawn. The limits leave room for shades of red: (220, 40, 40) counts, a gray frame of (200,
  // 200, 200) does not.
  const auto RedFramePixel = [&lEdit] {
    const QImage lImage = lEdit.grab().toImage();
    const QColor lEdge = lImage.pixelColor(0, lImage.height() / 2);
    return lEdge.red() > 200 && lEdge.green() < 60 && lEdge.blue() < 60;
  };
  // Taken before any key, this shows that the red found later comes from the validation and not
  // from the style's own frame.
  EXPECT_FALSE(RedFramePixel());
  QTest::keyClicks(&lEdit, QStringLiteral("(ab"));
  EXPECT_FALSE(lEdit.IsValid());
  EXPECT_FALSE(lEdit.toolTip().isEmpty());
  // The message's wording is left open: it must only be there and differ from the tool tip set
  // above.
  EXPECT_NE(lEdit.toolTip(), QStringLiteral("A pattern"));
  EXPECT_TRUE(RedFramePixel());
  lEdit.selectAll();
  // An empty expression counts as valid, so frame and tool tip both return to what they were
  // before typing.
  QTest::keyClick(&lEdit, Qt::Key_Backspace);
  EXPECT_TRUE(lEdit.IsValid());
  EXPECT_EQ(lEdit.toolTip(), QStringLiteral("A pattern"));
  EXPECT_FALSE(RedFramePixel());
}

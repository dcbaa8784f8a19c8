// The search box: one search after the pause that follows typing, an empty search at once
// when the text goes, Enter only without quick search, Escape and the clear button asking
// for a reset, the magnifier and clear images of the right button, the images a handler or
// the symbol functions choose, images drawn anew after a font change, accessible names.
#include "gui/shell/Qiv.Shell.Controls.SearchEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QFormLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Long enough never to end on its own while a test looks, so that a pending search is seen
// as pending; tests that want it to fire wait for the signal.
constexpr int cNeverDelay = 3600 * 1000;
constexpr int cGuardMs = 20000;

class SearchEditTest : public testing::Test
{
protected:
  void SetUp() override
  {
    fEdit = new TQivSearchEdit(&fWindow);
    fEdit->setGeometry(0, 0, 240, fEdit->sizeHint().height());
    fWindow.resize(300, 60);
    fWindow.show();
    QApplication::setActiveWindow(&fWindow);
    fEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
    // The reset handler clears the box, as the owners do.
    QObject::connect(fEdit, &TQivSearchEdit::Reset, fEdit, [this] { fEdit->Clear(); });
  }

  QWidget fWindow;
  TQivSearchEdit* fEdit = nullptr;
};

} // namespace

TEST_F(SearchEditTest, DefaultsAreThoseOfTheSearchBox)
{
  EXPECT_TRUE(fEdit->QuickSearch());
  EXPECT_EQ(fEdit->QuickSearchDelay(), 250);
  EXPECT_TRUE(fEdit->ShowButton());
  EXPECT_TRUE(fEdit->RightButton()->isVisible());
  EXPECT_FALSE(fEdit->LeftButton()->isVisible());
  EXPECT_TRUE(fEdit->Text().isEmpty());
  EXPECT_EQ(fEdit->GetButtonSymbol(), QChar(TQivSearchEdit::cSearchSymbol));
  EXPECT_EQ(fEdit->GetButtonClearSymbol(), QChar(TQivSearchEdit::cClearSymbol));
  // One line high, as the plain styled edit; the buttons fit inside.
  TQivCustomStyleEdit lPlain;
  EXPECT_EQ(fEdit->sizeHint().height(), lPlain.sizeHint().height());
  EXPECT_EQ(fEdit->minimumSizeHint().height(), lPlain.minimumSizeHint().height());
}

TEST_F(SearchEditTest, TypingSearchesOnceAfterThePauseAndEmptyingAtOnce)
{
  QSignalSpy lSearches(fEdit, &TQivSearchEdit::InvokeSearch);
  fEdit->SetQuickSearchDelay(cNeverDelay);
  QTest::keyClicks(fEdit, QStringLiteral("abc"));
  EXPECT_TRUE(fEdit->IsSearchPending());
  EXPECT_EQ(lSearches.count(), 0);

  // Another key restarts the pause; only its end searches, with the whole text.
  QTest::keyClick(fEdit, Qt::Key_D);
  EXPECT_TRUE(fEdit->IsSearchPending());
  EXPECT_EQ(lSearches.count(), 0);
  fEdit->SetQuickSearchDelay(20); // restarts the pending pause, shorter
  ASSERT_TRUE(lSearches.wait(cGuardMs));
  ASSERT_EQ(lSearches.count(), 1);
  EXPECT_EQ(lSearches.at(0).at(0).toString(), QStringLiteral("abcd"));
  EXPECT_FALSE(fEdit->IsSearchPending());

  // Colouring the text anew (a palette or mapping change) is no change of the query.
  QPalette lPalette = fEdit->palette();
  lPalette.setColor(QPalette::Text, Qt::darkBlue);
  fEdit->setPalette(lPalette);
  fEdit->SetCustomStyleMapping(TQivCustomStyleEdit::GetDefaultCustomStyleMapping());
  EXPECT_FALSE(fEdit->IsSearchPending());
  EXPECT_EQ(lSearches.count(), 1);

  // Deleting all the text searches for nothing at once, with nothing pending.
  fEdit->SetQuickSearchDelay(cNeverDelay);
  fEdit->selectAll();
  QTest::keyClick(fEdit, Qt::Key_Delete);
  ASSERT_EQ(lSearches.count(), 2);
  EXPECT_EQ(lSearches.at(1).at(0).toString(), QString());
  EXPECT_FALSE(fEdit->IsSearchPending());
}

TEST(SearchEditLayoutTest, TakesTheHeightOfOneLineInAForm)
{
  QWidget lWindow;
  auto* lLayout = new QFormLayout(&lWindow);
  auto* lPlain = new TQivCustomStyleEdit(&lWindow);
  auto* lSearch = new TQivSearchEdit(&lWindow);
  lSearch->SetText(QStringLiteral("name:a"));
  lLayout->addRow(QStringLiteral("Plain:"), lPlain);
  lLayout->addRow(QStringLiteral("Search:"), lSearch);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  EXPECT_EQ(lSearch->height(), lPlain->height());
  EXPECT_EQ(lSearch->height(), lSearch->sizeHint().height());
}

TEST_F(SearchEditTest, WithoutQuickSearchOnlyEnterSearches)
{
  QSignalSpy lSearches(fEdit, &TQivSearchEdit::InvokeSearch);
  QSignalSpy lReturns(fEdit, &TQivCustomStyleEdit::ReturnPressed);
  fEdit->SetQuickSearch(false);
  QTest::keyClicks(fEdit, QStringLiteral("ext:log"));
  EXPECT_FALSE(fEdit->IsSearchPending());
  EXPECT_EQ(lSearches.count(), 0);
  QTest::keyClick(fEdit, Qt::Key_Return);
  ASSERT_EQ(lSearches.count(), 1);
  EXPECT_EQ(lSearches.at(0).at(0).toString(), QStringLiteral("ext:log"));
  EXPECT_EQ(lReturns.count(), 0);

  // With quick search on, Enter is the edit's own.
  fEdit->SetQuickSearch(true);
  fEdit->SetQuickSearchDelay(cNeverDelay);
  QTest::keyClick(fEdit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(lReturns.count(), 1);
  EXPECT_EQ(lSearches.count(), 1);
}

TEST_F(SearchEditTest, EscapeAndTheClearButtonResetOnlyAFilledBox)
{
  QSignalSpy lSearches(fEdit, &TQivSearchEdit::InvokeSearch);
  QSignalSpy lResets(fEdit, &TQivSearchEdit::Reset);
  struct TCase
  {
    const char* Name;
    bool ByButton;
  };
  for (const TCase& lCase : {TCase{"Escape", false}, TCase{"clear button", true}}) {
    SCOPED_TRACE(lCase.Name);
    lResets.clear();
    lSearches.clear();
    const auto lResetSearch = [&] {
      if (lCase.ByButton)
        QTest::mouseClick(fEdit->RightButton(), Qt::LeftButton);
      else
        QTest::keyClick(fEdit, Qt::Key_Escape);
    };
    lResetSearch();
    EXPECT_EQ(lResets.count(), 0);
    EXPECT_EQ(lSearches.count(), 0);

    fEdit->SetQuickSearchDelay(cNeverDelay);
    QTest::keyClicks(fEdit, QStringLiteral("abc"));
    lResetSearch();
    EXPECT_EQ(lResets.count(), 1);
    // The handler cleared the text while searches were suppressed.
    EXPECT_TRUE(fEdit->Text().isEmpty());
    EXPECT_EQ(lSearches.count(), 0);
    EXPECT_FALSE(fEdit->IsSearchPending());
  }
  // The edit's own clear reports the empty search.
  fEdit->SetText(QStringLiteral("x"));
  lSearches.clear();
  fEdit->Clear();
  ASSERT_EQ(lSearches.count(), 1);
  EXPECT_EQ(lSearches.at(0).at(0).toString(), QString());
}

TEST_F(SearchEditTest, RightButtonShowsTheMagnifierWhileEmptyAndClearOnceFilled)
{
  using enum TQivSearchEditButtonType;
  const QIcon lSearch = fEdit->ButtonImage(Search);
  const QIcon lCancel = fEdit->ButtonImage(Cancel);
  ASSERT_FALSE(lSearch.isNull());
  ASSERT_FALSE(lCancel.isNull());
  EXPECT_NE(lSearch.pixmap(16).toImage(), lCancel.pixmap(16).toImage());
  EXPECT_EQ(fEdit->RightButton()->icon().cacheKey(), lSearch.cacheKey());
  EXPECT_EQ(fEdit->RightButton()->accessibleName(), QStringLiteral("Search"));

  fEdit->SetQuickSearchDelay(cNeverDelay);
  QTest::keyClick(fEdit, Qt::Key_A);
  const QImage lShown = fEdit->RightButton()->icon().pixmap(fEdit->RightButton()->iconSize()).toImage();
  EXPECT_EQ(lShown, lCancel.pixmap(fEdit->RightButton()->iconSize()).toImage());
  EXPECT_EQ(fEdit->RightButton()->accessibleName(), QStringLiteral("Clear search"));
  // While pressed the button shows the pressed picture, afterwards the normal one again.
  QTest::mousePress(fEdit->RightButton(), Qt::LeftButton);
  EXPECT_EQ(fEdit->RightButton()->icon().cacheKey(), fEdit->ButtonImage(CancelPressed).cacheKey());
  // The release is a click, which asks for a reset; nobody clears the text this time.
  QObject::disconnect(fEdit, &TQivSearchEdit::Reset, nullptr, nullptr);
  QTest::mouseRelease(fEdit->RightButton(), Qt::LeftButton);
  EXPECT_EQ(fEdit->Text(), QStringLiteral("a"));
  EXPECT_EQ(fEdit->RightButton()->icon().pixmap(fEdit->RightButton()->iconSize()).toImage(), lShown);
  // The button lies inside the edit, right of the text.
  EXPECT_TRUE(fEdit->rect().contains(fEdit->RightButton()->geometry()));
  EXPECT_LE(fEdit->viewport()->geometry().right(), fEdit->RightButton()->geometry().left());

  fEdit->SetShowButton(false);
  EXPECT_FALSE(fEdit->RightButton()->isVisible());
}

TEST_F(SearchEditTest, HandlersAndSymbolFunctionsChooseTheImages)
{
  using enum TQivSearchEditButtonType;
  const QImage lDefaultSearch = fEdit->ButtonImage(Search).pixmap(16).toImage();

  // A symbol function returning #0 keeps the default; another symbol changes the picture.
  fEdit->SetGetButtonSymbolFunction([] { return QChar(0); });
  EXPECT_EQ(fEdit->ButtonImage(Search).pixmap(16).toImage(), lDefaultSearch);
  fEdit->SetGetButtonSymbolFunction([] { return QChar(u'#'); });
  EXPECT_NE(fEdit->ButtonImage(Search).pixmap(16).toImage(), lDefaultSearch);
  fEdit->SetGetButtonSymbolFunction({});

  // The left button: an image from the caller's list, a glyph, or none.
  QPixmap lRed(16, 16);
  lRed.fill(Qt::red);
  fEdit->SetImages({QIcon(lRed)});
  fEdit->SetLeftButtonEnabled(true);
  struct TCase
  {
    const char* Name;
    TQivSearchEditIconEventArgs Args;
    bool Shown;
  };
  const TCase cCases[] = {
      // The left button's default symbol is none: without a glyph or an image it stays hidden.
      {"no glyph, no image", {}, false},
      {"empty", {.ImageListIndex = 0, .FontGlyph = QChar(0), .Empty = true}, false},
      {"the caller's image", {.ImageListIndex = 0, .FontGlyph = QChar(0), .Empty = false}, true},
      {"a glyph", {.ImageListIndex = -1, .FontGlyph = QChar(u'*'), .Empty = false}, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const TQivSearchEditIconEventArgs lArgs = lCase.Args;
    fEdit->SetGetButtonIcon(
        [lArgs](TQivSearchEdit*, TQivSearchEditButtonType pButton, TQivSearchEditIconEventArgs& pArgs) {
          EXPECT_EQ(pArgs.ImageListIndex, -1);
          EXPECT_TRUE(pArgs.FontGlyph.isNull());
          EXPECT_FALSE(pArgs.Empty);
          if (pButton == LeftButton)
            pArgs = lArgs;
        });
    EXPECT_EQ(fEdit->LeftButton()->isVisible(), lCase.Shown);
    EXPECT_EQ(fEdit->ButtonImage(LeftButton).isNull(), !lCase.Shown);
    if (lCase.Args.ImageListIndex == 0 && lCase.Shown) {
      EXPECT_EQ(fEdit->ButtonImage(LeftButton).pixmap(16).toImage().pixelColor(4, 4), QColor(Qt::red));
    }
  }
  // The shown left button takes room from the text on its side.
  EXPECT_GE(fEdit->viewport()->geometry().left(), fEdit->LeftButton()->geometry().right());
}

TEST_F(SearchEditTest, ImagesFollowTheHeightAfterAFontChange)
{
  using enum TQivSearchEditButtonType;
  const qint64 lBefore = fEdit->ButtonImage(Search).cacheKey();
  const int lSizeBefore = fEdit->RightButton()->iconSize().height();
  QFont lLarger = fEdit->font();
  lLarger.setPixelSize(QFontInfo(lLarger).pixelSize() * 2);
  fEdit->setFont(lLarger);
  fEdit->resize(fEdit->width(), fEdit->sizeHint().height());
  EXPECT_NE(fEdit->ButtonImage(Search).cacheKey(), lBefore);
  EXPECT_GT(fEdit->RightButton()->iconSize().height(), lSizeBefore);
  EXPECT_LE(fEdit->RightButton()->geometry().bottom(), fEdit->rect().bottom());
}

TEST_F(SearchEditTest, ControlsHaveAccessibleNames)
{
  fEdit->SetTextHint(QStringLiteral("Search"));
  QAccessibleInterface* lEdit = QAccessible::queryAccessibleInterface(fEdit);
  ASSERT_NE(lEdit, nullptr);
  EXPECT_EQ(lEdit->text(QAccessible::Name), QStringLiteral("Search"));
  QAccessibleInterface* lButton = QAccessible::queryAccessibleInterface(fEdit->RightButton());
  ASSERT_NE(lButton, nullptr);
  EXPECT_EQ(lButton->text(QAccessible::Name), QStringLiteral("Search"));
  EXPECT_EQ(lButton->role(), QAccessible::Button);
}

// The gradient selector, offscreen: a colour set from code or picked in either edit's
// drop-down reaches the preview at once (its left and right ends in the two colours), the
// drop-down's state is readable while it is open, disabling hides the preview and
// disables both edits, a new window keeps both colours, and every part has a name.
#include "gui/foundation/Qiv.UI.ColorEdit.h"
#include "gui/foundation/Qiv.UI.GradientSelector.h"
#include "gui/foundation/Qiv.UI.Panel.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The colour of a TColor ($00BBGGRR) without a system colour.
QColor RgbOf(TColor pColor)
{
  // The lowest byte is red, so 0x123456 gives red 0x56, green 0x34 and blue 0x12. The top byte is
  // dropped, so a system colour, whose mark sits there, would come out as a plain colour.
  return QColor(pColor & 0xFF, (pColor >> 8) & 0xFF, (pColor >> 16) & 0xFF);
}

// The limit is exclusive and holds per channel: with 40, a red of 216 still passes for 255 (39
// apart), while 215 does not. The slack is needed because a gradient has already moved a little
// where PreviewEnds samples it.
bool Near(const QColor& pLeft, const QColor& pRight, int pTolerance = 40)
{
  return std::abs(pLeft.red() - pRight.red()) < pTolerance && std::abs(pLeft.green() - pRight.green()) < pTolerance &&
         std::abs(pLeft.blue() - pRight.blue()) < pTolerance;
}

class GradientSelector : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The host owns the selector as its parent, so fSelector is a plain pointer that must not be
    // deleted by hand.
    fHost = std::make_unique<QWidget>();
    auto* lLayout = new QVBoxLayout(fHost.get());
    fSelector = new TQivGradientSelector(fHost.get());
    lLayout->addWidget(fSelector);
    fHost->resize(300, 60);
    fHost->show();
    // Visibility checks and popups in the tests need a window that is really up. A failed
    // assertion here makes GoogleTest skip the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fHost.get()));
  }

  // The preview's picture at its left and right ends, halfway down.
  std::pair<QColor, QColor> PreviewEnds() const
  {
    const QImage lImage = fSelector->GradientPanel()->grab().toImage();
    const int lY = lImage.height() / 2;
    // Both samples lie one pixel inside the edge: columns run from 0 to width - 1, so width - 2 is
    // the last but one.
    return {lImage.pixelColor(1, lY), lImage.pixelColor(lImage.width() - 2, lY)};
  }

  std::unique_ptr<QWidget> fHost;
  TQivGradientSelector* fSelector = nullptr;
};

TEST_F(GradientSelector, AColourSetFromCodeReachesThePreviewAtOnce)
{
  struct TCase
  {
    TColor Color1;
    TColor Color2;
  };
  // In TColor order the first pair is red to blue, not blue to red. The last pair has equal ends,
  // where the preview must stay one colour.
  const TCase lCases[] = {{0x0000FF, 0xFF0000}, {0xFFFFFF, 0x000000}, {0x00FF00, 0x00FF00}};
  for (const TCase& lCase : lCases) {
    fSelector->SetColor1(lCase.Color1);
    // Checked between the two setters, since a refresh made by SetColor2 alone would otherwise
    // hide a SetColor1 that does not pass its colour on.
    EXPECT_EQ(fSelector->GradientPanel()->GradientColor1(), lCase.Color1) << "before the other colour is set";
    fSelector->SetColor2(lCase.Color2);
    EXPECT_EQ(fSelector->Color1(), lCase.Color1);
    EXPECT_EQ(fSelector->Color2(), lCase.Color2);
    EXPECT_EQ(fSelector->GradientPanel()->GradientColor1(), lCase.Color1);
    EXPECT_EQ(fSelector->GradientPanel()->GradientColor2(), lCase.Color2);
    EXPECT_EQ(fSelector->GradientPanel()->GradientColor3(), clNone) << "no middle colour";
    const auto [lLeft, lRight] = PreviewEnds();
    EXPECT_TRUE(Near(lLeft, RgbOf(lCase.Color1))) << lLeft.name().toStdString();
    EXPECT_TRUE(Near(lRight, RgbOf(lCase.Color2))) << lRight.name().toStdString();
  }
}

TEST_F(GradientSelector, AColourPickedInEitherDropDownReachesThePreview)
{
  // The second round begins with the same closed check, so it also proves that the first drop-down
  // left no open state behind.
  for (TQivColorEdit* lEdit : {fSelector->ColorButton1(), fSelector->ColorButton2()}) {
    SCOPED_TRACE(lEdit->objectName().toStdString());
    EXPECT_FALSE(fSelector->IsDropdownShowing());
    // popup() returns while the menu is still open, unlike exec(), which would block here until
    // the menu closes.
    lEdit->DropDown()->popup(lEdit->mapToGlobal(QPoint(0, lEdit->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lEdit->DropDown()));
    EXPECT_TRUE(fSelector->IsDropdownShowing());
    // The red cell of the grid.
    QToolButton* lRed = nullptr;
    // The cell is found by its accessible name, which is written in RGB order; the same red is
    // 0x0000FF as a TColor below.
    for (QToolButton* lCell : lEdit->DropDown()->findChildren<QToolButton*>())
      if (lCell->accessibleName() == QLatin1String("#ff0000"))
        lRed = lCell;
    ASSERT_TRUE(lRed);
    lRed->click();
    EXPECT_FALSE(fSelector->IsDropdownShowing()) << "the pick closes the drop-down";
    EXPECT_EQ(lEdit->SelectedColor(), TColor(0x0000FF));
  }
  EXPECT_EQ(fSelector->GradientPanel()->GradientColor1(), TColor(0x0000FF));
  EXPECT_EQ(fSelector->GradientPanel()->GradientColor2(), TColor(0x0000FF));
  const auto [lLeft, lRight] = PreviewEnds();
  EXPECT_TRUE(Near(lLeft, QColor(255, 0, 0)));
  EXPECT_TRUE(Near(lRight, QColor(255, 0, 0)));
}

TEST_F(GradientSelector, DisablingHidesThePreviewAndDisablesBothEdits)
{
  fSelector->setEnabled(false);
  EXPECT_FALSE(fSelector->GradientPanel()->isVisible());
  EXPECT_FALSE(fSelector->ColorButton1()->isEnabled());
  EXPECT_FALSE(fSelector->ColorButton2()->isEnabled());
  fSelector->setEnabled(true);
  EXPECT_TRUE(fSelector->GradientPanel()->isVisible());
  EXPECT_TRUE(fSelector->ColorButton1()->isEnabled());
  EXPECT_TRUE(fSelector->ColorButton2()->isEnabled());
}

TEST_F(GradientSelector, ANewWindowKeepsBothColours)
{
  // The two colours differ in each of their bytes, so swapped ends or a swapped byte order would
  // show.
  fSelector->SetColor1(0x123456);
  fSelector->SetColor2(0x654321);
  QWidget lOtherWindow;
  auto* lLayout = new QVBoxLayout(&lOtherWindow);
  // Adding the selector to this layout reparents it to lOtherWindow. That window lives on the
  // stack and deletes its children when the test ends, hence the way back at the end.
  lLayout->addWidget(fSelector);
  lOtherWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lOtherWindow));
  EXPECT_EQ(fSelector->Color1(), TColor(0x123456));
  EXPECT_EQ(fSelector->Color2(), TColor(0x654321));
  EXPECT_EQ(fSelector->GradientPanel()->GradientColor2(), TColor(0x654321));
  fSelector->setParent(fHost.get()); // back to the fixture's window, which frees it
}

TEST_F(GradientSelector, EveryPartHasARoleAndAName)
{
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fHost.get());
  // A lower bound, as the walk may count further interactive parts inside the edits.
  EXPECT_GE(lWalk.Interactive, 2) << "both colour edits";
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(fSelector->ColorButton1()->objectName(), QStringLiteral("ColorButton1"));
  EXPECT_EQ(fSelector->ColorButton2()->objectName(), QStringLiteral("ColorButton2"));
  EXPECT_EQ(fSelector->GradientPanel()->toolTip(), QStringLiteral("Gradient Preview"));
  // The host was resized to a height of 60, so 24 is the selector's own height and not the
  // window's.
  EXPECT_EQ(fSelector->height(), 24) << "the default height";
}

} // namespace

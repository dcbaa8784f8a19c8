// The header scroll box: the header stays at the top when the rows scroll down and moves
// with them sideways; the scrollable width covers the header's sections; section resizes
// widen it; owners that are no widget are refused; the children's names.
#include "core/base/Qiv.Exceptions.h"
#include "gui/foundation/Qiv.UI.ScrollBox.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A box of pWidth × 200 in a shown window with pRows rows of 180 × 24.
class TShownScrollBox
{
public:
  TShownScrollBox(int pWidth, int pRows)
  {
    Box = new THeaderScrollBox(&Window);
    Box->setGeometry(0, 0, pWidth, 200);
    for (int i = 0; i < pRows; ++i) {
      auto* lRow = new QLineEdit(Box->Panel());
      lRow->setGeometry(0, i * 30, 180, 24);
      Rows << lRow;
    }
    Window.resize(pWidth, 200);
    Window.show();
  }
  bool Exposed() { return QTest::qWaitForWindowExposed(&Window); }

  QWidget Window;
  THeaderScrollBox* Box = nullptr;
  QList<QLineEdit*> Rows;
};

} // namespace

TEST(HeaderScrollBoxTest, TheHeaderStaysOnTopWhileRowsScrollDownAndMovesWithThemSideways)
{
  TShownScrollBox lShown(250, 20);
  for (const char* lCaption : {"Pattern", "Kind", "Action"})
    lShown.Box->AddHeaderSection(QString::fromLatin1(lCaption), 100);
  ASSERT_TRUE(lShown.Exposed());
  THeaderScrollBox& lBox = *lShown.Box;
  QWidget* lHeader = lBox.HeaderControl();
  QLineEdit* lRow = lShown.Rows[1];
  const QPoint lHeaderAt = lHeader->mapTo(&lBox, QPoint(0, 0));
  const QPoint lRowAt = lRow->mapTo(&lBox, QPoint(0, 0));

  lBox.verticalScrollBar()->setValue(40);
  EXPECT_EQ(lHeader->mapTo(&lBox, QPoint(0, 0)), lHeaderAt);
  EXPECT_EQ(lRow->mapTo(&lBox, QPoint(0, 0)), lRowAt - QPoint(0, 40));

  int lScrolledTo = -1;
  QObject::connect(&lBox, &THeaderScrollBox::HorzScrolled, &lBox, [&lScrolledTo](int pPos) { lScrolledTo = pPos; });
  lBox.horizontalScrollBar()->setValue(30);
  EXPECT_EQ(lScrolledTo, 30);
  EXPECT_EQ(lRow->mapTo(&lBox, QPoint(0, 0)), lRowAt - QPoint(30, 40));
  EXPECT_EQ(lBox.HeaderControl()->offset(), 30);
  EXPECT_EQ(lBox.HeaderControl()->sectionViewportPosition(1), 100 - 30);
}

// Three sections of 100 in a box 250 wide scroll over 300 although the rows are narrower;
// a wider section widens it.
TEST(HeaderScrollBoxTest, TheScrollableWidthCoversTheSections)
{
  TShownScrollBox lShown(250, 3);
  THeaderScrollBox& lBox = *lShown.Box;
  for (const char* lCaption : {"Pattern", "Kind", "Action"})
    lBox.AddHeaderSection(QString::fromLatin1(lCaption), 100);
  ASSERT_TRUE(lShown.Exposed());
  EXPECT_EQ(lBox.ContentWidth(), 180);
  EXPECT_EQ(lBox.SectionsWidth(), 300);
  EXPECT_EQ(lBox.LogicalWidth(), 300);
  EXPECT_EQ(lBox.horizontalScrollBar()->maximum(), 300 - lBox.viewport()->width());

  int lSectionResizes = 0;
  QObject::connect(&lBox, &THeaderScrollBox::HeaderSectionResized, &lBox, [&lSectionResizes] { ++lSectionResizes; });
  lBox.HeaderControl()->resizeSection(2, 160);
  EXPECT_EQ(lSectionResizes, 1);
  EXPECT_EQ(lBox.LogicalWidth(), 360);
  EXPECT_EQ(lBox.Panel()->width(), 360);
  EXPECT_EQ(lBox.horizontalScrollBar()->maximum(), 360 - lBox.viewport()->width());

  lShown.Rows[0]->setGeometry(0, 0, 500, 24); // rows wider than the sections
  EXPECT_EQ(lBox.LogicalWidth(), 500);
}

TEST(HeaderScrollBoxTest, AnOwnerThatIsNoWidgetIsRefused)
{
  QObject lNotAWidget;
  try {
    THeaderScrollBox lBox(&lNotAWidget);
    FAIL() << "no error";
  } catch (const EInvalidArgumentValue& lError) {
    const QString lMessage = lError.Message();
    EXPECT_TRUE(lMessage.contains(QStringLiteral("AOwner"))) << qPrintable(lMessage);
    EXPECT_TRUE(lMessage.contains(QStringLiteral("QObject"))) << qPrintable(lMessage);
  }
  EXPECT_THROW(THeaderScrollBox lBox(nullptr), EInvalidArgumentValue);
}

TEST(HeaderScrollBoxTest, ChildrenAreNamedAfterTheBox)
{
  QWidget lWindow;
  THeaderScrollBox lBox(&lWindow);
  EXPECT_EQ(lBox.HeaderControl()->objectName(), QStringLiteral("_HeaderControl"));
  EXPECT_EQ(lBox.Panel()->objectName(), QStringLiteral("_BackgroundPanel"));
  lBox.setObjectName(QStringLiteral("Patterns"));
  EXPECT_EQ(lBox.HeaderControl()->objectName(), QStringLiteral("Patterns_HeaderControl"));
}

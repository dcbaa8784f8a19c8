// The drop-down field: its popup opened and closed by clicks and keys, placed below or above
// the field, the field's text and automatic height.
#include "gui/foundation/Qiv.UI.Panel.Popup.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A field that counts the change notifications of its text.
class TCountingPopupPanel : public TQivPopupPanel<QWidget>
{
public:
  using TQivPopupPanel<QWidget>::TQivPopupPanel;
  int Changes = 0;

protected:
  void CaptionEditChange(QObject*) override { ++Changes; }
};

// A click at pAt of pWidget as the window system delivers it: an open popup sees it first.
void ClickThroughWindow(QWidget* pWidget, QPoint pAt)
{
  QWidget* lWindow = pWidget->window();
  QTest::mouseClick(lWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, pWidget->mapTo(lWindow, pAt));
}

// A window at pTop on the screen with a field and its popup of pPopupHeight.
struct TFieldWindow
{
  QWidget Window;
  TCountingPopupPanel* Field = new TCountingPopupPanel(&Window);
  QWidget* Popup = new QWidget(Field);

  explicit TFieldWindow(int pTop = 40, int pPopupHeight = 120)
  {
    Window.setGeometry(40, pTop, 300, 60);
    Field->setGeometry(10, 10, 200, 24);
    Field->SetPopup(Popup);
    Popup->resize(100, pPopupHeight);
    Window.show();
    QApplication::setActiveWindow(&Window);
    Field->setFocus();
  }
};

TEST(PopupPanel, ClicksOnTheFieldAndItsButtonOpenAndClose)
{
  TFieldWindow lWindow;
  QSignalSpy lShown(lWindow.Field, &TQivCustomPopupPanel::PopupShow);
  QSignalSpy lHidden(lWindow.Field, &TQivCustomPopupPanel::PopupHide);
  TThemeButton* lButton = lWindow.Field->ComboButton();
  EXPECT_EQ(lButton->geometry().right(), lWindow.Field->width() - 1) << "the button ends the field";
  ClickThroughWindow(lButton, QPoint(5, 5));
  ASSERT_TRUE(lWindow.Popup->isVisible());
  EXPECT_EQ(lShown.count(), 1);
  EXPECT_EQ(lButton->State(), bsPressed);
  EXPECT_TRUE(lWindow.Field->Focused()) << "drawn focused while open";
  EXPECT_EQ(lWindow.Popup->width(), lWindow.Field->width());
  EXPECT_EQ(lWindow.Popup->pos(), lWindow.Field->mapToGlobal(QPoint(0, lWindow.Field->height())));
  // A click on the button of the open popup closes it and does not open it again.
  ClickThroughWindow(lButton, QPoint(5, 5));
  EXPECT_FALSE(lWindow.Popup->isVisible());
  EXPECT_EQ(lHidden.count(), 1);
  EXPECT_EQ(lShown.count(), 1);
  EXPECT_NE(lButton->State(), bsPressed);
  // A click anywhere on the field opens it, one on the field closes it again.
  ClickThroughWindow(lWindow.Field, QPoint(50, 12));
  EXPECT_TRUE(lWindow.Popup->isVisible());
  ClickThroughWindow(lWindow.Field, QPoint(50, 12));
  EXPECT_FALSE(lWindow.Popup->isVisible());
  EXPECT_EQ(lShown.count(), 2);
  // A click elsewhere closes it too.
  ClickThroughWindow(lWindow.Field, QPoint(50, 12));
  EXPECT_TRUE(lWindow.Popup->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), lWindow.Popup);
  ClickThroughWindow(&lWindow.Window, QPoint(280, 50));
  EXPECT_FALSE(lWindow.Popup->isVisible()) << lShown.count() << " " << lHidden.count();
}

TEST(PopupPanel, AltDownOpensEscapeCloses)
{
  struct TCase
  {
    Qt::KeyboardModifiers Modifiers;
    bool Opens;
  };
  const TCase cCases[] = {{Qt::AltModifier, true},
                          {Qt::NoModifier, false},
                          {Qt::ControlModifier | Qt::AltModifier, false},
                          {Qt::ShiftModifier, false}};
  for (const TCase& lCase : cCases) {
    TFieldWindow lWindow;
    QTest::keyClick(lWindow.Field, Qt::Key_Down, lCase.Modifiers);
    EXPECT_EQ(lWindow.Popup->isVisible(), lCase.Opens) << int(lCase.Modifiers);
    if (lCase.Opens) {
      QTest::keyClick(lWindow.Popup, Qt::Key_Escape);
      EXPECT_FALSE(lWindow.Popup->isVisible());
    }
  }
}

TEST(PopupPanel, APopupThatWouldRunPastTheBottomOpensAbove)
{
  const QRect lScreen = QApplication::primaryScreen()->geometry();
  struct TCase
  {
    int WindowTop;
    int PopupHeight;
    bool Above;
  };
  const TCase cCases[] = {
      {lScreen.height() - 120, 200, true}, // lower half, too long: above
      {lScreen.height() - 120, 40, false}, // lower half, fits: below
      {20, lScreen.height(), false},       // upper half: below even when too long
  };
  for (const TCase& lCase : cCases) {
    TFieldWindow lWindow(lCase.WindowTop, lCase.PopupHeight);
    lWindow.Field->TogglePopup();
    const QPoint lFieldTop = lWindow.Field->mapToGlobal(QPoint(0, 0));
    if (lCase.Above)
      EXPECT_EQ(lWindow.Popup->y() + lWindow.Popup->height(), lFieldTop.y()) << lCase.WindowTop;
    else
      EXPECT_EQ(lWindow.Popup->y(), lFieldTop.y() + lWindow.Field->height()) << lCase.WindowTop;
    lWindow.Popup->close();
  }
}

TEST(PopupPanel, TheTextLineShowsFromTheFirstTextAndReportsOnlyChanges)
{
  TFieldWindow lWindow;
  EXPECT_FALSE(lWindow.Field->CaptionVisible());
  EXPECT_TRUE(lWindow.Field->ReadOnly());
  lWindow.Field->SetText(QStringLiteral("Last week"));
  EXPECT_TRUE(lWindow.Field->CaptionVisible());
  EXPECT_EQ(lWindow.Field->toolTip(), QStringLiteral("Last week"));
  const int lAfterFirst = lWindow.Field->Changes;
  EXPECT_GE(lAfterFirst, 1);
  lWindow.Field->SetText(QStringLiteral("Last week"));
  EXPECT_EQ(lWindow.Field->Changes, lAfterFirst) << "the same text changes nothing";
  EXPECT_LE(lWindow.Field->CaptionEdit()->geometry().right() + lWindow.Field->CaptionEdit()->parentWidget()->x(),
            lWindow.Field->ComboButton()->x())
      << "the text ends before the button";
  TFieldWindow lEditable;
  lEditable.Field->SetReadOnly(false);
  EXPECT_TRUE(lEditable.Field->CaptionVisible());
}

TEST(PopupPanel, TheAutomaticHeightFollowsTheFont)
{
  TFieldWindow lWindow;
  lWindow.Field->SetAutoHeight(true);
  const int lSmall = lWindow.Field->height();
  EXPECT_EQ(lWindow.Field->maximumHeight(), lSmall);
  QFont lFont = lWindow.Field->font();
  lFont.setPointSize(lFont.pointSize() * 2);
  lWindow.Field->setFont(lFont);
  EXPECT_GT(lWindow.Field->height(), lSmall);
  EXPECT_EQ(lWindow.Field->maximumHeight(), lWindow.Field->height());
}

} // namespace

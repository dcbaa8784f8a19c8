// The kinds of window built on the base form: popups that close when the user turns to
// something else, windows freed with their last reference, and windows that dock beside
// a parent window and snap back to it.
#include "gui/foundation/Qiv.UI.Form.AutoHide.h"
#include "gui/foundation/Qiv.UI.Form.Dockable.h"
#include "gui/foundation/Qiv.UI.Form.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An edit that takes Esc itself, as an edit with a drop-down of its own does.
class TEscapeTakingEdit : public QLineEdit
{
protected:
  void keyPressEvent(QKeyEvent* pEvent) override
  {
    if (pEvent->key() == Qt::Key_Escape)
      pEvent->accept();
    else
      QLineEdit::keyPressEvent(pEvent);
  }
};

// An owner window with a drop-down button, and the popup that the button opens.
class AutoHideFormTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fOwner = std::make_unique<TQIVForm>();
    fOwner->SetPreserveFormSettings(false);
    fOwner->setGeometry(50, 50, 300, 200);
    auto* lLayout = new QVBoxLayout(fOwner.get());
    fButton = new QPushButton(QStringLiteral("Open"), fOwner.get());
    fOther = new QLineEdit(fOwner.get());
    lLayout->addWidget(fButton);
    lLayout->addWidget(fOther);
    fOwner->show();

    fPopup = new TQivAutoHideForm(fOwner.get());
    fPopup->setGeometry(400, 300, 150, 100);
    fInside = new TEscapeTakingEdit;
    fInside->setParent(fPopup);
    fPopup->AddTriggerControl(fButton);
  }
  void TearDown() override { fOwner.reset(); }

  void OpenPopup()
  {
    fPopup->show();
    QApplication::setActiveWindow(fPopup);
    fPopup->setFocus();
    ASSERT_TRUE(fPopup->isVisible());
  }

  static void PointAt(QWidget* pWidget) { QCursor::setPos(pWidget->mapToGlobal(pWidget->rect().center())); }

  std::unique_ptr<TQIVForm> fOwner;
  QPushButton* fButton = nullptr;
  QLineEdit* fOther = nullptr;
  TQivAutoHideForm* fPopup = nullptr;
  TEscapeTakingEdit* fInside = nullptr;
};

} // namespace

// The owner window becomes active again (a click into it): the popup closes, unless the
// pointer rests on its drop-down button, whose own click then closes it once.
TEST_F(AutoHideFormTest, PopupClosesWhenTheUserTurnsAwayUnlessOverItsTrigger)
{
  struct TCase
  {
    const char* Name;
    bool PointerOverTrigger;
    bool ExpectedOpen;
  };
  const TCase cCases[] = {
      {"pointer over the drop-down button", true, true},
      {"pointer elsewhere", false, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    OpenPopup();
    PointAt(lCase.PointerOverTrigger ? static_cast<QWidget*>(fButton) : static_cast<QWidget*>(fOther));
    ASSERT_EQ(fPopup->IsMouseOverTrigger(), lCase.PointerOverTrigger);
    fButton->setFocus();
    QApplication::setActiveWindow(fOwner.get());
    EXPECT_EQ(fPopup->isVisible(), lCase.ExpectedOpen);
    fPopup->close();
  }
}

// The focus on a control the popup lists as its own keeps it open; the focus on any other
// control of the owner closes it.
TEST_F(AutoHideFormTest, FocusOnAFocussableControlKeepsThePopupOpen)
{
  fPopup->AddFocussableControl(fOther);
  OpenPopup();
  PointAt(fOwner.get());
  // A click into the edit: the edit takes the focus as its window becomes the active one.
  fOther->setFocus();
  QApplication::setActiveWindow(fOwner.get());
  ASSERT_EQ(QApplication::focusWidget(), fOther);
  EXPECT_TRUE(fPopup->isVisible());
  fButton->setFocus();
  EXPECT_FALSE(fPopup->isVisible());
}

// Leaving the application closes the popup, also with the pointer over its trigger.
TEST_F(AutoHideFormTest, LeavingTheApplicationClosesThePopup)
{
  OpenPopup();
  PointAt(fButton);
  ASSERT_TRUE(fPopup->IsMouseOverTrigger());
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(fPopup->isVisible());
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
}

// Esc closes the popup with mrCancel; an Esc that a control inside took leaves it open; the
// next show starts again from mrNone.
TEST_F(AutoHideFormTest, EscapeClosesThePopupUnlessAControlTookIt)
{
  PointAt(fOther);
  OpenPopup();
  fInside->setFocus();
  QTest::keyClick(fInside, Qt::Key_Escape);
  EXPECT_TRUE(fPopup->isVisible());
  EXPECT_EQ(fPopup->ModalResult(), mrNone);

  fPopup->setFocus();
  QTest::keyClick(fPopup, Qt::Key_Escape);
  EXPECT_FALSE(fPopup->isVisible());
  EXPECT_EQ(fPopup->ModalResult(), mrCancel);

  OpenPopup();
  EXPECT_EQ(fPopup->ModalResult(), mrNone);
}

// Closing a shown popup tells once; closing a hidden one tells nobody.
TEST_F(AutoHideFormTest, OnlyAShownPopupReportsItsClose)
{
  QSignalSpy lClosed(fPopup, &TQivAutoHideForm::Closed);
  fPopup->close();
  EXPECT_EQ(lClosed.count(), 0);
  PointAt(fOther);
  OpenPopup();
  fPopup->close();
  EXPECT_EQ(lClosed.count(), 1);
}

// A popup with border width 0 has no frame; with 1 its edge is drawn in the palette's Mid
// colour, inside the Window background.
TEST_F(AutoHideFormTest, BorderWidthDrawsAOnePixelFrame)
{
  const QColor lWindow = fPopup->palette().color(QPalette::Window);
  const QColor lFrame = fPopup->palette().color(QPalette::Mid);
  ASSERT_NE(lWindow, lFrame);
  fInside->hide();
  for (const int lWidth : {0, 1}) {
    SCOPED_TRACE(lWidth);
    fPopup->SetBorderWidth(lWidth);
    const QImage lPicture = fPopup->grab().toImage();
    const QRgb lExpectedEdge = (lWidth > 0 ? lFrame : lWindow).rgb();
    EXPECT_EQ(lPicture.pixel(0, 0), lExpectedEdge);
    EXPECT_EQ(lPicture.pixel(lPicture.width() - 1, lPicture.height() / 2), lExpectedEdge);
    EXPECT_EQ(lPicture.pixel(lPicture.width() / 2, lPicture.height() - 1), lExpectedEdge);
    EXPECT_EQ(lPicture.pixel(lPicture.width() / 2, 3), lWindow.rgb());
  }
}

// A popup is placed by whoever opens it: no stored placement, no fitting into the screen.
TEST_F(AutoHideFormTest, PopupStaysWhereItsOpenerPutIt)
{
  const QRect lArea = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect lBeyond(lArea.right() - 20, lArea.bottom() - 20, 150, 100);
  fPopup->setGeometry(lBeyond);
  PointAt(fOther);
  OpenPopup();
  EXPECT_EQ(fPopup->geometry(), lBeyond);
}

// A reference-counted window lives while a reference holds it and goes with the last one.
TEST(RefCountedFormTest, WindowGoesWithItsLastReference)
{
  Ref<TQivFormRefCounted> lFirst = Make<TQivFormRefCounted>();
  QPointer<QWidget> lWatch = lFirst.get();
  Ref<IInterface> lSecond = lFirst;
  EXPECT_EQ(lFirst->RefCount(), 2);
  lFirst = nullptr;
  EXPECT_FALSE(lWatch.isNull());
  lSecond = nullptr;
  EXPECT_TRUE(lWatch.isNull());
}

namespace {

// A parent window and a 200-pixel wide window that docks to it.
class DockableFormTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fParent = std::make_unique<TQIVForm>();
    fParent->SetPreserveFormSettings(false);
    fForm = std::make_unique<TDockableForm>();
    fForm->SetPreserveFormSettings(false);
    fForm->resize(200, 150);
    fForm->move(10, 400);
    fForm->show();
  }
  void TearDown() override
  {
    fForm.reset();
    fParent.reset();
  }

  // The parent's outer frame at pLeft, pTop with the outer width pWidth.
  void PlaceParent(int pLeft, int pTop, int pWidth)
  {
    fParent->show();
    const int lFrameWidth = fParent->frameGeometry().width() - fParent->width();
    fParent->resize(pWidth - lFrameWidth, 200);
    fParent->move(pLeft, pTop);
    ASSERT_EQ(fParent->frameGeometry().left(), pLeft);
    ASSERT_EQ(fParent->frameGeometry().width(), pWidth);
  }

  int FormLeft() const { return fForm->frameGeometry().left(); }
  int FormWidth() const { return fForm->frameGeometry().width(); }
  int ParentRight() const { return fParent->frameGeometry().left() + fParent->frameGeometry().width(); }

  // A drag by the user to pLeft.
  void DragTo(int pLeft)
  {
    fForm->move(pLeft, fForm->frameGeometry().top());
    fForm->UserMoved();
  }

  std::unique_ptr<TQIVForm> fParent;
  std::unique_ptr<TDockableForm> fForm;
};

} // namespace

// Given a parent, the form docks to its right when there is room there, else to its left,
// else stays where it is; beside a maximised parent it is centred on the screen.
TEST_F(DockableFormTest, FormDocksWhereThereIsRoom)
{
  const int lScreenWidth = QGuiApplication::primaryScreen()->geometry().width();
  struct TCase
  {
    const char* Name;
    int ParentLeft;
    int ParentWidth;
    TDockPosition ExpectedSide;
  };
  const TCase cCases[] = {
      {"room on the right", 100, 300, TDockPosition::Right},
      {"room on the left only", lScreenWidth - 250, 250, TDockPosition::Left},
      // 100 is not more than 0.75 of 200 + frame; the right side has 50 pixels.
      {"no room on either side", 100, lScreenWidth - 150, TDockPosition::None},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fForm->SetParentForm(nullptr);
    fForm = std::make_unique<TDockableForm>();
    fForm->SetPreserveFormSettings(false);
    fForm->resize(200, 150);
    fForm->move(10, 400);
    fForm->show();
    PlaceParent(lCase.ParentLeft, 60, lCase.ParentWidth);
    fForm->SetParentForm(fParent.get());
    EXPECT_EQ(fForm->DockPosition(), lCase.ExpectedSide);
    EXPECT_EQ(fForm->frameGeometry().top(), 60);
    switch (lCase.ExpectedSide) {
    case TDockPosition::Right: EXPECT_EQ(FormLeft(), ParentRight()); break;
    case TDockPosition::Left: EXPECT_EQ(FormLeft() + FormWidth(), lCase.ParentLeft); break;
    case TDockPosition::None: EXPECT_EQ(FormLeft(), 10); break;
    }
  }

  fForm->SetParentForm(nullptr);
  fParent->showMaximized();
  fForm->SetParentForm(fParent.get());
  const QRect lScreen = QGuiApplication::primaryScreen()->geometry();
  const QRect lOuter = fForm->frameGeometry();
  EXPECT_LE(std::abs(lOuter.center().x() - lScreen.width() / 2), 1);
  EXPECT_LE(std::abs(lOuter.center().y() - lScreen.height() / 2), 1);
}

// A docked form follows its parent's moves and size changes, keeping its distance to the
// parent's top.
TEST_F(DockableFormTest, DockedFormFollowsItsParent)
{
  PlaceParent(100, 60, 300);
  fForm->SetParentForm(fParent.get());
  ASSERT_EQ(fForm->DockPosition(), TDockPosition::Right);
  fParent->move(140, 90);
  EXPECT_EQ(FormLeft(), ParentRight());
  EXPECT_EQ(fForm->frameGeometry().top(), 90);
  fParent->resize(fParent->width() - 40, fParent->height());
  EXPECT_EQ(FormLeft(), ParentRight());
}

// Dragged 5 pixels away and let go, the form stays undocked there; dragged again, it snaps
// to the parent's right edge from 9 pixels away, not from 10.
TEST_F(DockableFormTest, DraggedFormSnapsBackOnlyCloseToTheEdge)
{
  PlaceParent(100, 60, 300);
  fForm->SetParentForm(fParent.get());
  ASSERT_EQ(fForm->DockPosition(), TDockPosition::Right);
  const int lDocked = FormLeft();

  fForm->UserMoveStarted();
  DragTo(lDocked + 5);
  fForm->UserMoveFinished();
  EXPECT_EQ(fForm->DockPosition(), TDockPosition::None);
  EXPECT_EQ(FormLeft(), lDocked + 5);

  struct TCase
  {
    int Distance;
    TDockPosition ExpectedSide;
  };
  for (const TCase lCase : {TCase{10, TDockPosition::None}, TCase{9, TDockPosition::Right}}) {
    SCOPED_TRACE(lCase.Distance);
    fForm->UserMoveStarted();
    DragTo(lDocked + 60);
    DragTo(lDocked + lCase.Distance);
    EXPECT_EQ(fForm->DockPosition(), lCase.ExpectedSide);
    fForm->UserMoveFinished();
  }
  EXPECT_EQ(FormLeft(), lDocked);
}

// A form dragged away from its dock does not snap back before it has first moved 16
// pixels from where the drag began.
TEST_F(DockableFormTest, DragFromTheDockMustFirstLeaveIt)
{
  PlaceParent(100, 60, 300);
  fForm->SetParentForm(fParent.get());
  const int lDocked = FormLeft();
  fForm->UserMoveStarted();
  DragTo(lDocked + 8);
  DragTo(lDocked + 3);
  EXPECT_EQ(fForm->DockPosition(), TDockPosition::None);
  DragTo(lDocked + 16);
  DragTo(lDocked + 3);
  EXPECT_EQ(fForm->DockPosition(), TDockPosition::Right);
  fForm->UserMoveFinished();
}

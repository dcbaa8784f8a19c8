// The modifier keys as the windows see them: the state Qt keeps from the window system's
// key events, asked by set; the test seam answers instead of it.
#include "gui/foundation/Qiv.UI.Keyboard.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Presses pKeys (in order) on a window, holding them until the object goes.
class THeldKeys
{
public:
  THeldKeys(QWidget& pWindow, std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifier>> pKeys)
      : fWindow(pWindow)
  {
    Qt::KeyboardModifiers lHeld;
    for (const auto& [lKey, lModifier] : pKeys) {
      lHeld |= lModifier;
      QTest::keyPress(fWindow.windowHandle(), lKey, lHeld);
      fKeys.push_back({lKey, lModifier});
    }
    fHeld = lHeld;
  }
  ~THeldKeys()
  {
    for (auto lKey = fKeys.rbegin(); lKey != fKeys.rend(); ++lKey) {
      fHeld &= ~Qt::KeyboardModifiers(lKey->second);
      QTest::keyRelease(fWindow.windowHandle(), lKey->first, fHeld);
    }
  }

private:
  QWidget& fWindow;
  std::vector<std::pair<Qt::Key, Qt::KeyboardModifier>> fKeys;
  Qt::KeyboardModifiers fHeld;
};

class KeyboardTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fWindow.resize(80, 40);
    fWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fWindow));
    ASSERT_TRUE(fWindow.windowHandle());
  }
  void TearDown() override { TKeyboard::SetStateSource({}); }

  QWidget fWindow;
};

} // namespace

TEST_F(KeyboardTest, TheKeysDownAreThoseOfTheWindowSystemsEvents)
{
  EXPECT_FALSE(TKeyboard::ShiftKeyDown());
  EXPECT_TRUE(TKeyboard::IsKeyPressed({}));
  EXPECT_FALSE(TKeyboard::IsKeyPressed(Qt::ControlModifier));
  {
    const THeldKeys lShift(fWindow, {{Qt::Key_Shift, Qt::ShiftModifier}});
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::ShiftModifier);
    EXPECT_TRUE(TKeyboard::ShiftKeyDown());
    EXPECT_TRUE(TKeyboard::IsKeyPressed(Qt::ShiftModifier));
    EXPECT_FALSE(TKeyboard::IsKeyPressed(Qt::ShiftModifier | Qt::ControlModifier));
  }
  EXPECT_FALSE(TKeyboard::ShiftKeyDown());
  {
    const THeldKeys lCtrlAlt(fWindow, {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_Alt, Qt::AltModifier}});
    EXPECT_FALSE(TKeyboard::ShiftKeyDown());
    EXPECT_TRUE(TKeyboard::IsKeyPressed(Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(TKeyboard::IsKeyPressed(Qt::ControlModifier));
    EXPECT_FALSE(TKeyboard::IsKeyPressed(Qt::ControlModifier | Qt::ShiftModifier));
  }
  EXPECT_FALSE(TKeyboard::IsKeyPressed(Qt::ControlModifier));
}

// Only Shift, Alt and Ctrl are asked: other members of the set do not count, so a set of
// them alone gives true whatever is down.
TEST_F(KeyboardTest, OnlyShiftAltAndCtrlAreAskedOf)
{
  const struct
  {
    Qt::KeyboardModifiers Down;
    Qt::KeyboardModifiers Asked;
    bool Pressed;
  } lCases[] = {
      {Qt::NoModifier, Qt::MetaModifier, true},
      {Qt::NoModifier, Qt::KeypadModifier | Qt::GroupSwitchModifier, true},
      {Qt::MetaModifier, Qt::ShiftModifier | Qt::MetaModifier, false},
      {Qt::ShiftModifier, Qt::ShiftModifier | Qt::MetaModifier, true},
      {Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
       Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, true},
      {Qt::AltModifier | Qt::ControlModifier, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, false},
  };
  for (const auto& lCase : lCases) {
    TKeyboard::SetStateSource([&lCase] { return lCase.Down; });
    EXPECT_EQ(TKeyboard::IsKeyPressed(lCase.Asked), lCase.Pressed) << lCase.Down.toInt() << " " << lCase.Asked.toInt();
    EXPECT_EQ(TKeyboard::ShiftKeyDown(), lCase.Down.testFlag(Qt::ShiftModifier));
  }
}

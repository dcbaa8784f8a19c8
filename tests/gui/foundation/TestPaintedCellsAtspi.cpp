// The focus events of a painted view (NotifyPaintedCellFocus) where an assistive program
// listens: under scripts/run-on-atspi QAccessible is active, and an update handler of the
// test's own takes the events in place of the bridge.
#include "tests/gui/foundation/PaintedCellsSample.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The focus events seen: the name of the interface each one names.
QStringList& FocusEvents()
{
  static QStringList sEvents;
  return sEvents;
}

void RecordFocusEvent(QAccessibleEvent* pEvent)
{
  if (pEvent->type() != QAccessible::Focus)
    return;
  QAccessibleInterface* lFocused = pEvent->accessibleInterface();
  FocusEvents().append(lFocused ? lFocused->text(QAccessible::Name) : QStringLiteral("<none>"));
}

// Waits until the bridge has turned QAccessible on (it does when the bus answers), at most a
// generous guard time.
bool WaitForAccessibilityActive()
{
  struct TActivation : QAccessible::ActivationObserver
  {
    QEventLoop Loop;
    void accessibilityActiveChanged(bool pActive) override
    {
      if (pActive)
        Loop.quit();
    }
  } lObserver;
  QAccessible::installActivationObserver(&lObserver);
  QTimer::singleShot(30000, &lObserver.Loop, &QEventLoop::quit);
  if (!QAccessible::isActive())
    lObserver.Loop.exec();
  QAccessible::removeActivationObserver(&lObserver);
  return QAccessible::isActive();
}

} // namespace

// Moving the keyboard to a cell tells its interface (by position and by object); no cell
// tells nothing.
TEST(PaintedCellsAtspi, TheFocusEventNamesTheCell)
{
  for (const bool lByObject : {false, true}) {
    SCOPED_TRACE(lByObject ? "by object" : "by position");
    TSampleCellsView lView(lByObject);
    lView.SetCells({{QStringLiteral("A"), QRect(0, 0, 50, 20)}, {QStringLiteral("B"), QRect(60, 0, 50, 20)}});
    lView.resize(200, 50);
    lView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
    ASSERT_TRUE(WaitForAccessibilityActive()) << "runs under scripts/run-on-atspi, where the accessibility bus is on";
    FocusEvents().clear();
    const QAccessible::UpdateHandler lBridge = QAccessible::installUpdateHandler(&RecordFocusEvent);
    NotifyPaintedCellFocus(&lView, 1);
    NotifyPaintedCellFocus(&lView, -1);
    NotifyPaintedCellFocus(&lView, 0);
    QAccessible::installUpdateHandler(lBridge);
    EXPECT_EQ(FocusEvents(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  }
}

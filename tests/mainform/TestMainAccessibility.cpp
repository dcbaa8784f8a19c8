// The whole main window as an assistive program sees it, offscreen over a scanned folder:
// on each of its pages every interactive element that is shown answers a role and a name.
#include "mainform/Korvalin.UI.Main.Form.h"
#include "tests/mainform/MainWindowTestSupport.h"
#include "tests/ui/AccessibleWalk.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class MainWindowAccessibility : public MainWindowTest
{
};

TEST_F(MainWindowAccessibility, EveryPageOfTheWindowPassesTheAccessibilityWalk)
{
  Open();
  ASSERT_TRUE(ScanAndShow(3));
  TMainCardPanel* lPages = fForm->PageControl();
  ASSERT_NE(lPages, nullptr);
  ASSERT_GT(lPages->count(), 1);
  for (int lPage = 0; lPage < lPages->count(); ++lPage) {
    lPages->SetActiveCardIndex(lPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(lPages->ActiveCardIndex(), lPage);
    const TAccessibleWalk lWalk = WalkAccessibleWindow(fForm.get());
    // The menu bar, the tool bar, the tree and the page's own controls at least.
    EXPECT_GE(lWalk.Interactive, 3) << lPage;
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << "page " << lPage << ":\n"
                                        << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  }
}

} // namespace

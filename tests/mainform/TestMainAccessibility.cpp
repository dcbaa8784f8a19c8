// The whole main window as an assistive program sees it, offscreen over a scanned folder:
// on each of its pages every interactive element that is shown answers a role and a name;
// each menu has its own Alt key.
#include "mainform/Korvalin.UI.Main.Form.h"
#include "tests/mainform/MainWindowTestSupport.h"
#include "tests/ui/AccessibleWalk.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindowAccessibility : public MainWindowTest
{
};

TEST_F(MainWindowAccessibility, EveryPageOfTheWindowPassesTheAccessibilityWalk)
{
  Open();
  // The end of the scan refreshes every view (the tree's rows made anew): the walk reads the
  // window once that end is shown.
  QSignalSpy lEndShown(fForm.get(), &TMainForm::ScanEndShown);
  ASSERT_TRUE(ScanAndShow(3));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lEndShown.isEmpty(); }, cGuardMs));
  TMainCardPanel* lPages = fForm->PageControl();
  ASSERT_NE(lPages, nullptr);
  ASSERT_GT(lPages->count(), 1);
  const QDeadlineTimer lGuard(cGuardMs);
  for (int lPage = 0; lPage < lPages->count(); ++lPage) {
    lPages->SetActiveCardIndex(lPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(lPages->ActiveCardIndex(), lPage);
    // A page just shown fills its views over further event passes: the walk is made again
    // until it is clean, within the one guard of all pages; the last one is judged.
    TAccessibleWalk lWalk;
    (void)QTest::qWaitFor(
        [&] {
          lWalk = WalkAccessibleWindow(fForm.get());
          return lWalk.Interactive >= 3 && lWalk.Faults.isEmpty();
        },
        int(lGuard.remainingTime()));
    // The menu bar, the tool bar, the tree and the page's own controls at least.
    EXPECT_GE(lWalk.Interactive, 3) << lPage;
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << "page " << lPage << ":\n"
                                        << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  }
}

// Each menu of the bar has an Alt key of its own (a simple contextual menu and its full form
// share a title and so a key), and Help is the last one.
TEST_F(MainWindowAccessibility, EveryMenuHasItsOwnAltKeyAndHelpIsLast)
{
  Open();
  const QList<QAction*> lMenus = fForm->menuBar()->actions();
  ASSERT_GT(lMenus.size(), 5);
  QHash<QChar, QSet<QString>> lTitlesOfKey;
  for (const QAction* lMenu : lMenus) {
    const QString lTitle = lMenu->text();
    const QKeySequence lKey = QKeySequence::mnemonic(lTitle);
    EXPECT_FALSE(lKey.isEmpty()) << qPrintable(lTitle) << " has no Alt key";
    if (lKey.isEmpty())
      continue;
    const qsizetype lMark = lTitle.indexOf(QLatin1Char('&'));
    lTitlesOfKey[lTitle.at(lMark + 1).toLower()].insert(QString(lTitle).remove(QLatin1Char('&')));
  }
  for (auto lAt = lTitlesOfKey.cbegin(); lAt != lTitlesOfKey.cend(); ++lAt)
    EXPECT_EQ(lAt.value().size(), 1) << "Alt+" << qPrintable(QString(lAt.key())) << " opens "
                                     << qPrintable(QStringList(lAt.value().cbegin(), lAt.value().cend()).join(u", "));
  EXPECT_EQ(lMenus.last()->text(), QStringLiteral("&Help"));
  ASSERT_NE(lMenus.last()->menu(), nullptr);
  EXPECT_EQ(lMenus.last()->menu()->objectName(), QStringLiteral("HelpTab"));
}

} // namespace

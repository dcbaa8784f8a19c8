// The whole main window as an assistive program sees it, offscreen over a scanned folder:
// on each of its pages every interactive element that is shown answers a role and a name;
// the keyboard reaches every control and page tab, each menu has its own Alt key, page tabs
// are tabs and the status bar's texts labels.
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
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

// The widget that takes the focus for pWidget (a combo box's edit field gives it to the box).
QWidget* FocusTaker(QWidget* pWidget)
{
  while (pWidget && pWidget->focusProxy())
    pWidget = pWidget->focusProxy();
  return pWidget;
}

// The widgets that pKey (Tab, or Shift+Tab) moves the focus to from pStart, in order, until
// the focus is back at pStart; at most pLimit steps (a chain that never comes back fails).
QList<QWidget*> FocusChain(QWidget* pStart, Qt::KeyboardModifiers pModifiers, int pLimit)
{
  QList<QWidget*> lChain{FocusTaker(pStart)};
  for (int i = 0; i < pLimit; ++i) {
    QWidget* lFocused = QApplication::focusWidget();
    if (!lFocused)
      return lChain;
    QTest::keyClick(lFocused, Qt::Key_Tab, pModifiers);
    QWidget* lNext = FocusTaker(QApplication::focusWidget());
    if (lNext == lChain.first())
      return lChain;
    lChain.append(lNext);
  }
  return lChain;
}

QString Described(const QWidget* pWidget)
{
  return pWidget ? QString::fromLatin1(pWidget->metaObject()->className()) + QLatin1Char(' ') + pWidget->objectName()
                 : QStringLiteral("(none)");
}

// On every page, Tab from the directory tree goes round every control of the window that Tab
// may reach and every page tab, and Shift+Tab goes the same way back; the pages are chosen
// with the keyboard, Space on a page tab.
TEST_F(MainWindowAccessibility, TabAndShiftTabReachEveryControlAndPageTab)
{
  Open();
  ASSERT_TRUE(ScanAndShow(3));
  fForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
  auto* lTabRow = fForm->findChild<QWidget*>(QStringLiteral("TabButtonsPanel"));
  ASSERT_NE(lTabRow, nullptr);
  const QList<QAbstractButton*> lPageTabs = lTabRow->findChildren<QAbstractButton*>();
  ASSERT_GT(lPageTabs.size(), 1);
  for (QAbstractButton* lTab : lPageTabs) {
    SCOPED_TRACE(qPrintable(lTab->objectName()));
    lTab->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == lTab; }, cGuardMs));
    QTest::keyClick(lTab, Qt::Key_Space);
    ASSERT_EQ(fForm->PageControl()->SelectedTab(), lTab);
    QCoreApplication::processEvents();
    QWidget* lStart = fForm->DirectoryTree();
    lStart->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FocusTaker(QApplication::focusWidget()) == lStart; }, cGuardMs));
    QList<QWidget*> lExpected(lPageTabs.cbegin(), lPageTabs.cend());
    for (QWidget* lWidget : fForm->findChildren<QWidget*>())
      if (lWidget->isVisible() && lWidget->isEnabled() && (lWidget->focusPolicy() & Qt::TabFocus) &&
          !lExpected.contains(FocusTaker(lWidget)))
        lExpected.append(FocusTaker(lWidget));
    const int lLimit = int(lExpected.size()) * 2 + 8;
    const QList<QWidget*> lForward = FocusChain(lStart, Qt::NoModifier, lLimit);
    ASSERT_LE(lForward.size(), lLimit) << "Tab never comes back to the tree";
    QStringList lWalked;
    for (const QWidget* lWidget : lForward)
      lWalked.append(Described(lWidget));
    for (const QWidget* lWidget : std::as_const(lExpected))
      EXPECT_TRUE(lForward.contains(lWidget)) << qPrintable(Described(lWidget)) << " is not reached by Tab:\n"
                                              << qPrintable(lWalked.join(QLatin1Char('\n')));
    // Shift+Tab: the same stops, backwards.
    QList<QWidget*> lBackward = FocusChain(lStart, Qt::ShiftModifier, lLimit);
    ASSERT_FALSE(lBackward.isEmpty());
    std::reverse(lBackward.begin() + 1, lBackward.end());
    QStringList lBack;
    for (const QWidget* lWidget : lBackward)
      lBack.append(Described(lWidget));
    EXPECT_EQ(lBackward, lForward) << "Shift+Tab, reversed:\n" << qPrintable(lBack.join(QLatin1Char('\n')));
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

// Assistive programs read the page tabs as tabs of a tab list, the shown one selected.
TEST_F(MainWindowAccessibility, PageTabsAreTabsOfATabList)
{
  Open();
  ASSERT_TRUE(ScanAndShow(3));
  auto* lTabRow = fForm->findChild<QWidget*>(QStringLiteral("TabButtonsPanel"));
  ASSERT_NE(lTabRow, nullptr);
  QAccessibleInterface* lRow = QAccessible::queryAccessibleInterface(lTabRow);
  ASSERT_NE(lRow, nullptr);
  EXPECT_EQ(lRow->role(), QAccessible::PageTabList);
  const QList<QAbstractButton*> lPageTabs = lTabRow->findChildren<QAbstractButton*>();
  ASSERT_GT(lPageTabs.size(), 1);
  for (QAbstractButton* lButton : lPageTabs) {
    SCOPED_TRACE(qPrintable(lButton->objectName()));
    QAccessibleInterface* lTab = QAccessible::queryAccessibleInterface(lButton);
    ASSERT_NE(lTab, nullptr);
    EXPECT_EQ(lTab->role(), QAccessible::PageTab);
    EXPECT_EQ(lTab->text(QAccessible::Name), QString(lButton->text()).remove(QLatin1Char('&')));
    EXPECT_EQ(lTab->state().selected, lButton->isChecked());
    EXPECT_EQ(lTab->parent() ? lTab->parent()->object() : nullptr, lTabRow);
  }
  // Pressing a tab as an assistive program does shows its page.
  QAbstractButton* lOther = lPageTabs.first()->isChecked() ? lPageTabs.last() : lPageTabs.first();
  QAccessibleInterface* lOtherTab = QAccessible::queryAccessibleInterface(lOther);
  ASSERT_NE(lOtherTab->actionInterface(), nullptr);
  lOtherTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(fForm->PageControl()->SelectedTab(), lOther);
  EXPECT_TRUE(lOtherTab->state().selected);
}

// The status bar's texts are labels of the bar, each where the bar says it is.
TEST_F(MainWindowAccessibility, StatusBarTextsAreLabels)
{
  Open();
  ASSERT_TRUE(ScanAndShow(3));
  auto* lStatusBar = fForm->findChild<TQivStatusBar*>(QStringLiteral("StatusBar"));
  ASSERT_NE(lStatusBar, nullptr);
  QAccessibleInterface* lBar = QAccessible::queryAccessibleInterface(lStatusBar);
  ASSERT_NE(lBar, nullptr);
  EXPECT_EQ(lBar->role(), QAccessible::StatusBar);
  // The scan's end fills the panels; every text shown is a label of the bar.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::any_of(lStatusBar->Panels().cbegin(), lStatusBar->Panels().cend(),
                           [](const TQivStatusPanel* pPanel) { return !pPanel->Text().trimmed().isEmpty(); });
      },
      cGuardMs));
  QStringList lLabels;
  for (int i = 0; i < lBar->childCount(); ++i)
    if (QAccessibleInterface* lChild = lBar->child(i); lChild && lChild->role() == QAccessible::StaticText) {
      lLabels.append(lChild->text(QAccessible::Name));
      EXPECT_EQ(lBar->indexOfChild(lChild), i);
      EXPECT_EQ(lChild->parent() ? lChild->parent()->object() : nullptr, lStatusBar);
    }
  for (const TQivStatusPanel* lPanel : lStatusBar->Panels()) {
    if (!lPanel->Text().trimmed().isEmpty()) {
      EXPECT_TRUE(lLabels.contains(lPanel->Text().trimmed())) << qPrintable(lPanel->Text()) << " is not read\n"
                                                              << qPrintable(lLabels.join(QLatin1Char('\n')));
    }
  }
}

} // namespace

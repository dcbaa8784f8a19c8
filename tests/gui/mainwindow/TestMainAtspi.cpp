// The main window as an assistive program reads it over AT-SPI, from another process
// (scripts/atspi-dump), after a scan: on every page, every control the keyboard reaches is
// there by its name with its role, the page tabs as page tabs of a tab list, the status
// bar's texts as labels. Runs under scripts/run-on-atspi (label atspi).
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "tests/gui/foundation/AtspiDump.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class MainWindowOverAtspi : public MainWindowTest
{
};

// The role an assistive program is told for the roles of the window's controls.
QString AtspiRoleName(QAccessible::Role pRole)
{
  switch (pRole) {
  case QAccessible::ComboBox: return QStringLiteral("combo box");
  case QAccessible::Tree: return QStringLiteral("tree");
  case QAccessible::Table: return QStringLiteral("table");
  case QAccessible::List: return QStringLiteral("list");
  case QAccessible::PageTab: return QStringLiteral("page tab");
  case QAccessible::PushButton: return QStringLiteral("push button");
  case QAccessible::CheckBox: return QStringLiteral("check box");
  case QAccessible::EditableText: return QStringLiteral("text");
  case QAccessible::Chart: return QStringLiteral("chart");
  default: return QString();
  }
}

TEST_F(MainWindowOverAtspi, NamesEveryControlWithItsRole)
{
  Open();
  QSignalSpy lEndShown(fForm.get(), &TMainForm::ScanEndShown);
  ASSERT_TRUE(ScanAndShow(3));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lEndShown.isEmpty(); }, cGuardMs));
  const QList<QAbstractButton*> lPageTabs =
      fForm->findChild<QWidget*>(QStringLiteral("TabButtonsPanel"))->findChildren<QAbstractButton*>();
  ASSERT_GT(lPageTabs.size(), 1);
  // On every page, every control that Tab reaches, with the role and name it answers in this
  // process.
  QStringList lTree;
  for (QAbstractButton* lPage : lPageTabs) {
    SCOPED_TRACE(qPrintable(lPage->objectName()));
    lPage->click();
    QCoreApplication::processEvents();
    QString lError;
    lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    const QString lShown = lTree.join(QLatin1Char('\n'));
    int lControls = 0;
    for (QWidget* lWidget : fForm->findChildren<QWidget*>()) {
      if (!lWidget->isVisible() || !lWidget->isEnabled() || !(lWidget->focusPolicy() & Qt::TabFocus) ||
          lWidget->focusProxy())
        continue;
      QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lWidget);
      ASSERT_NE(lAccessible, nullptr) << qPrintable(lWidget->objectName());
      const QString lRole = AtspiRoleName(lAccessible->role());
      EXPECT_FALSE(lRole.isEmpty()) << qPrintable(lWidget->objectName()) << " answers role "
                                    << int(lAccessible->role());
      const QString lLine = lRole + QLatin1Char('\t') + lAccessible->text(QAccessible::Name);
      EXPECT_TRUE(lTree.contains(lLine)) << qPrintable(lLine) << " is missing:\n" << qPrintable(lShown);
      ++lControls;
    }
    EXPECT_GE(lControls, 4);
    // Nothing of the window is of a role that an assistive program cannot name.
    for (const QString& lLine : lTree)
      EXPECT_NE(lLine.section(QLatin1Char('\t'), 0, 0), QStringLiteral("unknown")) << qPrintable(lLine) << " in:\n"
                                                                                   << qPrintable(lShown);
  }
  const QString lShown = lTree.join(QLatin1Char('\n'));
  // The page tabs, in a page tab list.
  EXPECT_TRUE(lTree.contains(QStringLiteral("page tab list"))) << qPrintable(lShown);
  for (const QAbstractButton* lTab : lPageTabs) {
    const QString lLine = QStringLiteral("page tab\t") + QString(lTab->text()).remove(QLatin1Char('&'));
    EXPECT_TRUE(lTree.contains(lLine)) << qPrintable(lLine) << " is missing:\n" << qPrintable(lShown);
  }
  // The status bar and each of its texts.
  EXPECT_TRUE(lTree.contains(QStringLiteral("status bar\tStatus bar"))) << qPrintable(lShown);
  int lTexts = 0;
  for (const TQivStatusPanel* lPanel : fForm->StatusBar()->Panels()) {
    const QString lText = lPanel->Text().trimmed();
    if (lText.isEmpty())
      continue;
    ++lTexts;
    EXPECT_TRUE(lTree.contains(QStringLiteral("label\t") + lText)) << qPrintable(lText) << " is missing:\n"
                                                                   << qPrintable(lShown);
  }
  EXPECT_GT(lTexts, 0);
}

} // namespace

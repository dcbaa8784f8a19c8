// The main options dialog as an assistive program reads it: over AT-SPI, from another
// process (scripts/atspi-dump), page by page. Runs under scripts/run-on-atspi (label atspi).
#include "core/files/Qiv.PathUtils.h"
#include "gui/options/Korvalin.UI.AzureConfigurationFrame.h"
#include "gui/options/Korvalin.UI.MailFrame.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "gui/options/Qiv.UI.MediaOptions.Frame.h"
#include "tests/gui/foundation/AtspiDump.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class OptionsDialogAtspiTest : public TSettingsTestBase
{
};

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsControlRole(const QString& pRole)
{
  // Matching is exact and case-sensitive. A role outside this list, such as "label", makes the
  // function return false, so the test lets a line of that role go without a name.
  static const QStringList cRoles = {QStringLiteral("check box"),   QStringLiteral("radio button"),
                                     QStringLiteral("push button"), QStringLiteral("spin button"),
                                     QStringLiteral("combo box"),   QStringLiteral("text"),
                                     QStringLiteral("entry"),       QStringLiteral("list")};
  return cRoles.contains(pRole);
}

TEST_F(OptionsDialogAtspiTest, EveryControlOfEveryPageIsNamedWithItsRole)
{
  // Declared before the dialog, which is given the raw pointer from get(). Locals are destroyed in
  // reverse order, so the dialog's handle is released before this one.
  const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(lSettings.get());
  lDialog->LoadControls();
  // Must come before the loop: a child widget reports isVisible() as false while its window is
  // hidden, and the medium frame's check below would then skip every control.
  lDialog->show();
  for (const TOptionsNavigationItem& lItem : TOptionsDialogCore::Items()) {
    if (!TOptionsDialogCore::IsItemVisible(lItem.Page))
      continue;
    // Adds the page's sheet to each failure message, since one test body covers all the pages.
    SCOPED_TRACE(lItem.Sheet.toStdString());
    // The page is selected before the tree is read, and the tree is read afresh for each page, so
    // the checks below compare against the page now selected.
    lDialog->SelectOptionsPage(lItem.Page);
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    // An empty tree ends the whole test with the reader's error text; later pages are not tried.
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    const QString lDump = lTree.join(QLatin1Char('\n'));
    for (const QString& lLine : lTree) {
      // A line is a role, a tab, then the name: "push button\tOK" gives the role "push button" and
      // the rest "OK". A control line with no tab, or with only blanks after it, has an empty rest
      // and fails.
      const QString lRole = lLine.section(QLatin1Char('\t'), 0, 0);
      if (IsControlRole(lRole)) {
        EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                              << qPrintable(lDump);
      }
    }
    // The page's own controls, by role and name.
    for (const TOptionBinding& lBinding : TOptionsDialogCore::Bindings(lItem.Page)) {
      // Radio and Members bindings spread over several widgets listed in Controls; the other kinds
      // have the single name in Control, wrapped in a list so that one loop serves both.
      const QStringList lNames =
          lBinding.Kind == TOptionControlKind::Radio || lBinding.Kind == TOptionControlKind::Members
              ? lBinding.Controls
              : QStringList{lBinding.Control};
      for (const QString& lName : lNames) {
        const QWidget* lControl = lDialog->Control(lName);
        // Stops here on a missing widget, because the lines below dereference the pointer.
        ASSERT_NE(lControl, nullptr) << lName.toStdString();
        // A combo box is read by its current item and labelled by its buddy (the label's line).
        const QString lExpected =
            lBinding.Kind == TOptionControlKind::Choice
                ? QStringLiteral("combo box\t") + qobject_cast<const QComboBox*>(lControl)->currentText()
                : lControl->accessibleName();
        // For a choice the expected text is already a full line, so the equality matches it. For
        // other kinds it is only the name, and the added tab makes it match the whole name field:
        // "Top" matches "check box\tTop" but not "check box\tMargin Top".
        const bool lListed = std::any_of(lTree.cbegin(), lTree.cend(), [&lExpected](const QString& pLine) {
          return pLine.endsWith(QLatin1Char('\t') + lExpected) || pLine == lExpected;
        });
        // A choice needs a second line, since the first shows only its current item: the label
        // must appear with the combo box's accessible name as its exact text.
        if (lBinding.Kind == TOptionControlKind::Choice) {
          EXPECT_TRUE(lTree.contains(QStringLiteral("label\t") + lControl->accessibleName()))
              << lName.toStdString() << "\n"
              << qPrintable(lDump);
        }
        EXPECT_TRUE(lListed) << lName.toStdString() << " " << lControl->accessibleName().toStdString() << "\n"
                             << qPrintable(lDump);
      }
    }
    if (lItem.Page == odmpTopFiles) {
      for (const char* lLine :
           {"list\tColumn", "push button\tMove the selected column up.", "push button\tMove the selected column down."})
        EXPECT_TRUE(lTree.contains(QString::fromLatin1(lLine))) << lLine << "\n" << qPrintable(lDump);
    }
    if (lItem.Page == odmpScan) {
      ASSERT_NE(lDialog->SignInFrame(), nullptr);
      for (const char* lLine : {"text\tApplication ID:", "text\tRedirect URI:"})
        EXPECT_TRUE(std::any_of(lTree.cbegin(), lTree.cend(),
                                [lLine](const QString& pLine) { return pLine == QString::fromLatin1(lLine); }))
            << lLine << "\n"
            << qPrintable(lDump);
    }
    // The medium frame's controls shown on an export page, by their names.
    if (const TMediaOptionsFrame* lFrame = lDialog->MediaFrame(lItem.Page)) {
      // The search is recursive, so it also returns containers and inner parts of widgets; the
      // filters below drop those that are hidden, unnamed or of other types.
      for (const QWidget* lControl : lFrame->findChildren<QWidget*>()) {
        if (!lControl->isVisible() || lControl->objectName().isEmpty())
          continue;
        QString lExpected;
        // Combo boxes are compared by role and current item, buttons and spin boxes by name alone.
        // The leading tab leaves the role open, so "\tPortrait" would match "radio
        // button\tPortrait".
        if (const auto* lCombo = qobject_cast<const QComboBox*>(lControl))
          lExpected = QStringLiteral("combo box\t") + lCombo->currentText();
        else if (qobject_cast<const QAbstractButton*>(lControl) || qobject_cast<const QSpinBox*>(lControl))
          lExpected = QLatin1Char('\t') + lControl->accessibleName();
        else
          continue;
        EXPECT_TRUE(
            std::any_of(lTree.cbegin(), lTree.cend(),
                        [&lExpected](const QString& pLine) { return pLine.endsWith(lExpected) || pLine == lExpected; }))
            << lControl->objectName().toStdString() << "\n"
            << qPrintable(lDump);
      }
    }
    // The page set-up of the Printer and PDF pages.
    if (lItem.Page == odmpPrinter || lItem.Page == odmpPdf) {
      // contains() compares whole lines, so both the role and the name must be exactly as written
      // here.
      for (const char* lLine : {"spin button\tMargin Left:", "spin button\tMargin Top:", "spin button\tMargin Right:",
                                "spin button\tMargin Bottom:", "radio button\tPortrait", "radio button\tLandscape"})
        EXPECT_TRUE(lTree.contains(QString::fromLatin1(lLine))) << lLine << "\n" << qPrintable(lDump);
    }
    if (lItem.Page == odmpPrinter) {
      EXPECT_TRUE(lTree.contains(QStringLiteral("push button\tPrint Setup"))) << qPrintable(lDump);
    }
    // The e-mail frame's controls, by their names.
    if (lItem.Page == odmpEmail) {
      ASSERT_NE(lDialog->EmailFrame(), nullptr);
      for (const char* lName :
           {"MailToEdit", "MailSubjectEdit", "MAPIRadioButton", "SMTPRadioButton", "MailFromEdit", "ServerAddressEdit",
            "ServerPortLabelSpinEdit", "UseSSLCheckBox", "ServerRequiresAuthCheckBox", "UsernameQivEdit",
            "PasswordQivEdit", "TestConnectionButton"}) {
        const auto* lControl = lDialog->EmailFrame()->findChild<QWidget*>(QString::fromLatin1(lName));
        ASSERT_NE(lControl, nullptr) << lName;
        // Only the name is compared, taken from the widget at run time; the role before the tab
        // may be anything.
        const QString lExpected = QLatin1Char('\t') + lControl->accessibleName();
        EXPECT_TRUE(std::any_of(lTree.cbegin(), lTree.cend(),
                                [&lExpected](const QString& pLine) { return pLine.endsWith(lExpected); }))
            << lName << "\n"
            << qPrintable(lDump);
      }
      // Removing the mnemonic mark turns the literal into "label\tFormat:", the text expected in
      // the tree.
      EXPECT_TRUE(lTree.contains(QStringLiteral("label\tForm&at:").remove(u'&'))) << qPrintable(lDump);
    }
    // Still inside the page loop, so the dialog's own buttons must be readable whichever page is
    // selected.
    for (const char* lButton :
         {"push button\tOK", "push button\tCancel", "push button\tApply", "push button\tHelp (F1)"})
      EXPECT_TRUE(lTree.contains(QString::fromLatin1(lButton))) << lButton << "\n" << qPrintable(lDump);
  }
  lDialog->close();
}

} // namespace

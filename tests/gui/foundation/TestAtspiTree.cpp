// The dialogs as an assistive program reads them: over AT-SPI, from another process
// (scripts/atspi-dump with pyatspi), while this program's event loop answers. Runs under
// scripts/run-on-atspi (label atspi).
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.InputQuery.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "tests/gui/foundation/AtspiDump.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

TTaskDialogProperties AtspiTaskDialog()
{
  TTaskDialogProperties lProperties;
  lProperties.Title = QStringLiteral("A file named \"report.txt\" already exists.");
  lProperties.Text = QStringLiteral("Would you like to replace this file or append to it?");
  lProperties.IconType = diWarning;
  lProperties.DefaultButton = 101;
  lProperties.CommandButtons = {{QStringLiteral("&Append"), QStringLiteral("Append to this file"), 101},
                                {QStringLiteral("&Replace"), QStringLiteral("Replace the existing file"), 100},
                                {QStringLiteral("&Cancel"), QStringLiteral("Cancel the current operation"), 102}};
  lProperties.VerificationText = QStringLiteral("&Do not show again");
  return lProperties;
}

} // namespace

// Every button of the window is in the tree with its caption (mnemonic resolved), as a
// push button or, for the verification box, a check box.
TEST(AtspiTreeTest, DumpListsEveryButtonCaption)
{
  struct TCase
  {
    const char* Name;
    std::function<std::unique_ptr<QDialog>()> Make;
    QStringList ExpectedLines;
  };
  const TCase cCases[] = {
      {"task dialog with command links",
       [] { return std::unique_ptr<QDialog>(new TTaskDialogWindow(AtspiTaskDialog())); },
       {QStringLiteral("push button\tAppend"), QStringLiteral("push button\tReplace"),
        QStringLiteral("push button\tCancel"), QStringLiteral("check box\tDo not show again")}},
      {"message box",
       [] {
         return std::unique_ptr<QDialog>(new TTaskDialogWindow(
             TDialog::MessageBoxProperties(QStringLiteral("Replace the report?"), QStringLiteral("It exists."),
                                           dtConfirmation, {dbYes, dbNo, dbCancel}, drNo)));
       },
       {QStringLiteral("push button\tYes"), QStringLiteral("push button\tNo"), QStringLiteral("push button\tCancel")}},
      {"input query",
       [] {
         TInputQueryRequest lRequest;
         lRequest.Caption = QStringLiteral("Rename");
         lRequest.Prompt = QStringLiteral("&New name");
         return std::unique_ptr<QDialog>(new TInputQueryWindow(lRequest));
       },
       {QStringLiteral("push button\tOK"), QStringLiteral("push button\tCancel")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const std::unique_ptr<QDialog> lWindow = lCase.Make();
    lWindow->show();
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    for (const QString& lExpected : lCase.ExpectedLines)
      EXPECT_TRUE(lTree.contains(lExpected)) << qPrintable(lExpected) << "\n"
                                             << qPrintable(lTree.join(QLatin1Char('\n')));
    // Whatever buttons the window has, the tree names each of them.
    for (const QAbstractButton* lButton : lWindow->findChildren<QAbstractButton*>()) {
      const QString lCaption = QString(lButton->text()).remove(QLatin1Char('&'));
      const bool lListed = std::any_of(lTree.cbegin(), lTree.cend(), [&lCaption](const QString& pLine) {
        return pLine.endsWith(QLatin1Char('\t') + lCaption);
      });
      EXPECT_TRUE(lListed) << qPrintable(lCaption);
    }
    lWindow->close();
  }
}

// A window that keeps changing while it is read (a part of it made anew on every pass of
// the event loop, as a scan refills a view) is still dumped: what went is left out, what
// stays is listed with its role.
TEST(AtspiTreeTest, DumpReadsAWindowThatKeepsChanging)
{
  QDialog lWindow;
  auto* lLayout = new QVBoxLayout(&lWindow);
  auto* lStay = new QPushButton(QStringLiteral("Stays"), &lWindow);
  lLayout->addWidget(lStay);
  auto* lChanging = new QWidget(&lWindow);
  lLayout->addWidget(lChanging);
  auto* lChangingLayout = new QVBoxLayout(lChanging);
  QTimer lRemake;
  QObject::connect(&lRemake, &QTimer::timeout, lChanging, [lChanging, lChangingLayout] {
    for (QPushButton* lOld : lChanging->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
      delete lOld;
    for (int i = 0; i < 40; ++i)
      lChangingLayout->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i), lChanging));
  });
  lRemake.start(0);
  lWindow.show();
  QString lError;
  const QStringList lTree = AtspiTreeOfThisProgram(lError);
  lRemake.stop();
  ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
  EXPECT_TRUE(lTree.contains(QStringLiteral("push button\tStays"))) << qPrintable(lTree.join(QLatin1Char('\n')));
  // Whatever was read of the changing part came out whole: a role and its name.
  for (const QString& lLine : lTree) {
    if (lLine.contains(QStringLiteral("\tRow "))) {
      EXPECT_TRUE(lLine.startsWith(QStringLiteral("push button\tRow "))) << qPrintable(lLine);
    }
  }
}

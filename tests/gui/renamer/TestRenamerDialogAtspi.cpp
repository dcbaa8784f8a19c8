// The bulk renamer window as an assistive program reads it: over AT-SPI, from another
// process (scripts/atspi-dump), with each rule type's card shown. Runs under
// scripts/run-on-atspi (label atspi).
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "tests/gui/foundation/AtspiDump.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsControlRole(const QString& pRole)
{
  static const QStringList cRoles = {QStringLiteral("check box"),   QStringLiteral("radio button"),
                                     QStringLiteral("push button"), QStringLiteral("spin button"),
                                     QStringLiteral("combo box"),   QStringLiteral("text"),
                                     QStringLiteral("entry"),       QStringLiteral("list"),
                                     QStringLiteral("table"),       QStringLiteral("tree table")};
  return cRoles.contains(pRole);
}

bool Lists(const QStringList& pTree, const QString& pRole, const QString& pName)
{
  for (const QString& lLine : pTree)
    if (lLine.trimmed() == pRole + QLatin1Char('\t') + pName)
      return true;
  return false;
}

} // namespace

TEST(RenamerDialogAtspi, EveryControlOfEachRuleTypeIsNamedWithItsRole)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QFile lFile(lDir.filePath(QStringLiteral("a.txt")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  TRenamerDialog lDialog;
  lDialog.LoadPaths({lFile.fileName()});
  lDialog.AddRuleOfType(ReplaceRule);
  lDialog.show();
  const char* const cCardControls[][2] = {{"text", "Search for"},
                                          {"text", "Insert text"},
                                          {"spin button", "Start value"},
                                          {"text", "Text to delete"},
                                          {"radio button", "First letter Uppercase"}};
  for (int lCard = 0; lCard < 5; ++lCard) {
    SCOPED_TRACE(lCard);
    lDialog.RuleTypeBox()->setCurrentIndex(lCard);
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    const QString lDump = lTree.join(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lTree.size(); ++i) {
      const QString& lLine = lTree[i];
      const QString lRole = lLine.trimmed().section(QLatin1Char('\t'), 0, 0);
      // A combo box's own drop-down list is read as the combo box.
      const bool lDropDown =
          lRole == QLatin1String("list") && i > 0 && lTree[i - 1].trimmed().startsWith(QLatin1String("combo box\t"));
      if (IsControlRole(lRole) && !lDropDown)
        EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                              << qPrintable(lDump);
    }
    for (const char* lButton : {"Execute", "Close", "Undo", "Add files", "Add folders", "Add Rule", "Delete Rule"})
      EXPECT_TRUE(Lists(lTree, QStringLiteral("push button"), QString::fromLatin1(lButton))) << lButton << "\n"
                                                                                             << qPrintable(lDump);
    // A combo box is read by its current item and labelled by its buddy.
    EXPECT_TRUE(Lists(lTree, QStringLiteral("combo box"), lDialog.RuleTypeBox()->currentText())) << qPrintable(lDump);
    EXPECT_TRUE(Lists(lTree, QStringLiteral("label"), QStringLiteral("Rule type:"))) << qPrintable(lDump);
    EXPECT_TRUE(Lists(lTree, QStringLiteral("radio button"), QStringLiteral("Filename/Foldername only")));
    EXPECT_TRUE(
        Lists(lTree, QString::fromLatin1(cCardControls[lCard][0]), QString::fromLatin1(cCardControls[lCard][1])))
        << cCardControls[lCard][1] << "\n"
        << qPrintable(lDump);
  }
}

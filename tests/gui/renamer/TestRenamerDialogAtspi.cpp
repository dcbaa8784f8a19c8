// The bulk renamer window as an assistive program reads it: over AT-SPI, from another
// process (scripts/atspi-dump), with each rule type's card shown; and the renamer front end
// on a display, over the items of its command line. Runs under scripts/run-on-atspi (label
// atspi), on an X server of its own.
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "platform/Platform.FileNames.h"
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
      if (IsControlRole(lRole) && !lDropDown) {
        EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                              << qPrintable(lDump);
      }
    }
    for (const char* lButton : {"Execute", "Close", "Undo", "Add files", "Add folders", "Add Rule", "Delete Rule"})
      EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("push button"), QString::fromLatin1(lButton)))
          << lButton << "\n"
          << qPrintable(lDump);
    // A combo box is read by its current item and labelled by its buddy.
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("combo box"), lDialog.RuleTypeBox()->currentText()))
        << qPrintable(lDump);
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("label"), QStringLiteral("Rule type:"))) << qPrintable(lDump);
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("radio button"), QStringLiteral("Filename/Foldername only")));
    EXPECT_TRUE(AtspiTreeLists(lTree, QString::fromLatin1(cCardControls[lCard][0]),
                               QString::fromLatin1(cCardControls[lCard][1])))
        << cCardControls[lCard][1] << "\n"
        << qPrintable(lDump);
  }
}

// korvalin -RENAMER with two items on a display: the window lists both; a missing item opens
// no window and leaves the exit code of a bad parameter.
TEST(RenamerDialogAtspi, TheFrontEndOpensTheWindowOverTheCommandLinesItems)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QStringList lPaths;
  for (const char* lName : {"one.txt", "two.txt"}) {
    QFile lFile(lDir.filePath(QString::fromLatin1(lName)));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lPaths << lFile.fileName();
  }
  const QStringList lOwnArguments = ProgramArguments();
  const auto lRunWith = [](const QStringList& pArguments) {
    QList<QByteArray> lBytes;
    for (const QString& lArgument : pArguments)
      lBytes << EncodeFileName(lArgument);
    std::vector<const char*> lArgv;
    for (const QByteArray& lArgument : lBytes)
      lArgv.push_back(lArgument.constData());
    SetProgramArguments(int(lArgv.size()), lArgv.data());
  };
  {
    lRunWith({QStringLiteral("korvalin"), QStringLiteral("-RENAMER"), lPaths[0], lPaths[1]});
    const Ref<TRenamerFrontEnd> lFrontEnd = Make<TRenamerFrontEnd>();
    lFrontEnd->CreateAsMainForm();
    ASSERT_TRUE(lFrontEnd->Dialog());
    EXPECT_TRUE(lFrontEnd->IsVisible());
    EXPECT_EQ(TRunMode::ExitCode(), 0);
    ASSERT_EQ(lFrontEnd->Dialog()->Core().ItemCount(), 2);
    EXPECT_EQ(lFrontEnd->Dialog()->Core().PathAt(0), lPaths[0]);
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("dialog"), QStringLiteral("Bulk Rename")))
        << qPrintable(lTree.join(u'\n'));
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("table cell"), QStringLiteral("two.txt")))
        << qPrintable(lTree.join(u'\n'));
    lFrontEnd->Dispose();
    EXPECT_FALSE(lFrontEnd->IsVisible());
  }
  {
    lRunWith({QStringLiteral("korvalin"), QStringLiteral("-RENAMER"), lDir.filePath(QStringLiteral("gone.txt"))});
    const Ref<TRenamerFrontEnd> lFrontEnd = Make<TRenamerFrontEnd>();
    lFrontEnd->CreateAsMainForm();
    EXPECT_FALSE(lFrontEnd->Dialog());
    EXPECT_FALSE(lFrontEnd->IsVisible());
    EXPECT_EQ(TRunMode::ExitCode(), 87);
    TRunMode::SetExitCode(0);
  }
  lRunWith(lOwnArguments);
}

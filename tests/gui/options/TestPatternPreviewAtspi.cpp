// The pattern preview window as an assistive program reads it: over AT-SPI, from another
// process (scripts/atspi-dump), on both pages. Runs under scripts/run-on-atspi (label atspi).
#include "classification/Qiv.PatternMatchingEx.h"
#include "gui/options/Qiv.UI.PatternPreview.h"
#include "tests/gui/foundation/AtspiDump.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The test brings up the whole preview form, so it takes the settings set-up from the base and
// adds nothing of its own.
class PatternPreviewAtspiTest : public TSettingsTestBase
{
};

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsPreviewControlRole(const QString& pRole)
{
  // Built once, on the first call. Roles are compared whole and case-sensitively, so a line whose
  // role is not spelled exactly like this is passed over and may lack a name.
  static const QStringList cRoles = {
      QStringLiteral("check box"),   QStringLiteral("radio button"), QStringLiteral("push button"),
      QStringLiteral("spin button"), QStringLiteral("combo box"),    QStringLiteral("text"),
      QStringLiteral("entry"),       QStringLiteral("list"),         QStringLiteral("table"),
      QStringLiteral("tree"),        QStringLiteral("tree table"),   QStringLiteral("page tab")};
  return cRoles.contains(pRole);
}

TEST_F(PatternPreviewAtspiTest, EveryControlOfBothPagesIsNamedWithItsRole)
{
  TPatternPreviewForm lForm;
  lForm.AddPattern(
      Make<TWildcardPattern>(QStringLiteral("*.txt"), TPatternTargetHelper::ToMetaData(ptaFileName), ptyInclude));
  lForm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lForm));
  const struct
  {
    // The tab index to select; SCOPED_TRACE prints it, so a failure tells which page was read.
    int Page;
    // Whole dump lines, the role, a tab and the name. The page tabs and the form's buttons are
    // asked for with page 0 only.
    QStringList Lines;
  } lPages[] = {
      {0,
       {QStringLiteral("page tab\tFile Manager View"), QStringLiteral("page tab\tList of Paths"),
        QStringLiteral("push button\tHelp"), QStringLiteral("push button\tOK"), QStringLiteral("push button\tCancel")}},
      {1, {QStringLiteral("push button\tAdd to List"), QStringLiteral("text\tPath")}},
  };
  for (const auto& lPage : lPages) {
    SCOPED_TRACE(lPage.Page);
    lForm.PageControl()->setCurrentIndex(lPage.Page);
    QString lError;
    // Read again after each switch of page, as an earlier dump shows the other page's controls.
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    // An empty tree has to stop the test here, since the loop over its lines would find nothing to
    // object to.
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    const QString lDump = lTree.join(QLatin1Char('\n'));
    for (const QString& lLine : lTree)
      if (IsPreviewControlRole(lLine.section(QLatin1Char('\t'), 0, 0))) {
        // The name is all that follows the first tab: "push button\tHelp" gives "Help", while a
        // role with no tab or only blanks after it gives an empty name and fails.
        EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                              << qPrintable(lDump);
      }
    for (const QString& lLine : lPage.Lines)
      EXPECT_TRUE(std::any_of(lTree.cbegin(), lTree.cend(), [&lLine](const QString& pLine) { return pLine == lLine; }))
          << qPrintable(lLine) << "\n"
          << qPrintable(lDump);
  }
  lForm.reject();
}

} // namespace

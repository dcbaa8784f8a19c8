// The print-preview window as an assistive program reads it: over AT-SPI, from another process
// (scripts/atspi-dump). Runs under scripts/run-on-atspi (label atspi).
#include "tests/gui/foundation/AtspiDump.h"
#include "tests/gui/printpreview/PrintPreviewTestSupport.h"

#include <QListWidget>
#include <algorithm>

namespace {

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsControlRole(const QString& pRole)
{
  // Built once, on the first call. The match is exact, so a line whose role is not listed here may
  // go without a name.
  static const QStringList cRoles = {QStringLiteral("push button"), QStringLiteral("toggle button"),
                                     QStringLiteral("check box"),   QStringLiteral("text"),
                                     QStringLiteral("entry"),       QStringLiteral("list"),
                                     QStringLiteral("list item"),   QStringLiteral("tool bar"),
                                     QStringLiteral("scroll pane"), QStringLiteral("status bar")};
  return cRoles.contains(pRole);
}

} // namespace

// Works on dump lines of the form role, tab, name. The first pass requires some name on every
// control; the later checks require particular names, so a control with a wrong label is caught
// too.
TEST_F(PrintPreviewWindowTest, EveryControlIsNamedWithItsRole)
{
  TQIVPrintPreview& lWindow = Open();
  ASSERT_GE(lWindow.ThumbnailPreview()->count(), 2);
  QString lError;
  const QStringList lTree = AtspiTreeOfThisProgram(lError);
  // Stops here on an empty dump, since the loop below would then pass without checking anything.
  ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
  const QString lDump = lTree.join(QLatin1Char('\n'));
  for (const QString& lLine : lTree)
    if (IsControlRole(lLine.section(QLatin1Char('\t'), 0, 0))) {
      // Section 1 onwards is everything after the first tab; trimming makes a name of blanks count
      // as missing.
      EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                            << qPrintable(lDump);
    }
  for (const char* lName : {"Print document", "Page Setup", "Zoom In", "Zoom Out", "Zoom to 100%", "Delete this page",
                            "Reset Preview", "Previous Page", "Next page"})
    EXPECT_TRUE(std::any_of(lTree.cbegin(), lTree.cend(),
                            [lName](const QString& pLine) {
                              // The suffix accepts both "push button" and "toggle button".
                              // Mnemonic marks are dropped before an exact, case-sensitive
                              // comparison, so a name of "Zoom &In" equals "Zoom In".
                              return pLine.section(QLatin1Char('\t'), 0, 0).endsWith(QStringLiteral("button")) &&
                                     pLine.section(QLatin1Char('\t'), 1).remove(QLatin1Char('&')) ==
                                         QString::fromUtf8(lName);
                            }))
        << lName << "\n"
        << qPrintable(lDump);
  EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("text"), QStringLiteral("Current page"))) << qPrintable(lDump);
  EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("list"), QStringLiteral("Thumbnails"))) << qPrintable(lDump);
}

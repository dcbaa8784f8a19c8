// The file search window as an assistive program reads it: over AT-SPI, from another process
// (scripts/atspi-dump), with each search type shown after its search ran over a small tree.
// Runs under scripts/run-on-atspi (label atspi).
#include "core/diagnostics/Qiv.RunMode.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/AtspiDump.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsControlRole(const QString& pRole)
{
  // Built on the first call and kept for later ones. Matching is exact and case-sensitive, so a
  // line whose role is not spelled as here is not checked for a name.
  static const QStringList cRoles = {S("check box"),   S("radio button"), S("push button"), S("toggle button"),
                                     S("spin button"), S("combo box"),    S("text"),        S("entry"),
                                     S("list"),        S("table"),        S("tree table"),  S("page tab"),
                                     S("menu item"),   S("progress bar")};
  return cRoles.contains(pRole);
}

} // namespace

// One form serves all three search types in turn. Each pass shows the type, fills in its filter,
// runs the search to its end and only then dumps the tree, so the result list and its commands are
// read in their state after a search.
TEST(SearchWindowAtspi, EveryControlOfEachSearchTypeIsNamedWithItsRole)
{
  ScanTest::RegisterLocalEnumerators();
  RegisterRootClasses();
  RegisterFileSearch();
  TQivGlobalContainer::Build();
  // Gives each filter below something to match: a/one.txt fits name:*.txt, all three files have at
  // least 1 byte, and the two copy.bin share name and size (2000) for the duplicates search.
  const TSearchTree lTree({S("a/"), S("a/one.txt=10"), S("a/copy.bin=2000"), S("copy.bin=2000")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  SetGlobalSearchOptions(Make<TGlobalSearchOptions>());
  TGlobalOptions::SetCommandLineSource([] { return QStringList{S("korvalin"), S("/SEARCH")}; });
  TRunMode::SetUnattended(false);
  TSearchForm lForm;
  lForm.FormCreate();
  lForm.FormShow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lForm));
  for (const TPresenterID& lID : {PresenterIDBasicSearch, PresenterIDCustomSearch, PresenterIDDuplicatesSearch}) {
    lForm.ShowPresenter(lID);
    SCOPED_TRACE(lForm.SearchTypes().Entry(lID).Caption.toStdString());
    // Clearing first leaves the tree as the only path to search, whatever the list held before
    // this pass.
    lForm.DriveListPanel()->Clear();
    lForm.DriveListPanel()->AddPath(lTree.Path(), true);
    // The basic search takes its filter as text, the other two as an expression tree: size >= 1.
    if (lID == PresenterIDBasicSearch)
      lForm.BasicSearchEdit()->SetText(S("name:*.txt"));
    else
      lForm.FilterEditor(lID)->SetExpressionTree(
          Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1), false));
    // The spy has to exist before the start, or a search that ends quickly could emit the signal
    // unseen and the wait below would never see a count above 0.
    QSignalSpy lFinished(&lForm, &TSearchForm::SearchesFinished);
    ASSERT_TRUE(lForm.StartSearches());
    ASSERT_TRUE(WaitOnMainThreadUntil([&lFinished] {
      QCoreApplication::processEvents();
      return lFinished.count() > 0;
    }));
    QString lError;
    const QStringList lDump = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lDump.isEmpty()) << qPrintable(lError);
    const QString lText = lDump.join(u'\n');
    for (const QString& lLine : lDump) {
      // A line is indentation, role, tab, name: "  push button<tab>Check all" gives the role "push
      // button" here, and the part after the first tab, "Check all", is the name tested below. A
      // line with nothing after its role fails.
      const QString lRole = lLine.trimmed().section(u'\t', 0, 0);
      if (IsControlRole(lRole)) {
        EXPECT_FALSE(lLine.section(u'\t', 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n" << qPrintable(lText);
      }
    }
    // All three page tabs are expected on every pass, not just the one of the type shown.
    for (const char* lPanel : {"Basic Search", "Duplicate Search", "Advanced Search"})
      EXPECT_TRUE(AtspiTreeLists(lDump, S("page tab"), QString::fromUtf8(lPanel))) << lPanel << "\n"
                                                                                   << qPrintable(lText);
    EXPECT_TRUE(lText.contains(S("Results of ") + lForm.SearchTypes().Entry(lID).Caption)) << qPrintable(lText);
    // The menus of the commands on the rows, and their buttons.
    for (const char* lMenu : {"Check", "Uncheck", "Remove", "Permanently exclude from search results"})
      EXPECT_TRUE(AtspiTreeLists(lDump, S("menu item"), QString::fromUtf8(lMenu))) << lMenu << "\n"
                                                                                   << qPrintable(lText);
    for (const char* lButton : {"Check all", "Uncheck all", "Invert Checkstates"})
      EXPECT_TRUE(AtspiTreeLists(lDump, S("push button"), QString::fromUtf8(lButton))) << lButton << "\n"
                                                                                       << qPrintable(lText);
  }
  lForm.Dispose();
  // The source is set for the whole process, so it is cleared for tests that run after this one.
  TGlobalOptions::SetCommandLineSource(nullptr);
}

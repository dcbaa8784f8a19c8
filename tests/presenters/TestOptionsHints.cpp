// The hints of the lists that name a setting of the options dialog: each empty-list text as
// a list composes it leads to the page that holds the setting, texts without a hint to
// none; the routine that opens a page reaches the registered dialog, and does nothing
// without one.
#include "presenters/framework/Korvalin.OptionsHints.h"
#include "tests/presenters/OptionsUIRecorder.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

const QString cScanGeneral = QStringLiteral("Scan > General");

TEST(OptionsHints, EachListTextLeadsToThePageOfItsSetting)
{
  struct TCase
  {
    const char* Name;
    QString Message;
    int Page; // -1: no hint
  };
  const TCase cCases[] = {
      {"statistics not collected (users, extensions, top files)",
       QStringLiteral("The option to create this statistics is currently not activated.\r\n"
                      "You can activate this option in the options dialog at \"Scan > General\""),
       IOptionsUI::cScanGeneralPage},
      {"details list of a link not followed, with its target",
       QStringLiteral("This folder is a symbolic link. For links to external targets, you can enable the option to "
                      "follow these links in the Options dialog.\r\nLink target: /srv/data"),
       IOptionsUI::cScanGeneralPage},
      {"chart title of a link not followed",
       QStringLiteral("Home Modified\r\nSize\r\n(This folder is a symbolic link. For links to external targets, you "
                      "can enable the option to follow these links in the Options dialog.)"),
       IOptionsUI::cScanGeneralPage},
      {"empty folder", QStringLiteral("This folder is empty"), -1},
      {"link without target", QStringLiteral("This folder is a symbolic link, whose target can not be resolved."), -1},
      {"rescan needed", QStringLiteral("A rescan must be performed to gather this information."), -1},
      {"the hint cut short", QStringLiteral("You can activate this option in the options"), -1},
      {"no text", QString(), -1},
  };
  for (const TCase& lCase : cCases) {
    const TOptionsHint* lHint = OptionsHintIn(lCase.Message);
    if (lCase.Page < 0) {
      EXPECT_EQ(lHint, nullptr) << lCase.Name;
      continue;
    }
    ASSERT_NE(lHint, nullptr) << lCase.Name;
    EXPECT_EQ(lHint->Page, lCase.Page) << lCase.Name;
    EXPECT_EQ(lHint->PagePath, cScanGeneral) << lCase.Name;
    EXPECT_EQ(OptionsHintCommandCaption(*lHint), QStringLiteral("Open Options > Scan > General")) << lCase.Name;
  }
}

TEST(OptionsHints, EveryHintIsFoundInItsOwnTextAndNamesAPage)
{
  ASSERT_FALSE(OptionsHints().empty());
  for (const TOptionsHint& lHint : OptionsHints()) {
    EXPECT_EQ(OptionsHintIn(lHint.Text), &lHint) << lHint.Text.toStdString();
    EXPECT_GE(lHint.Page, 0) << lHint.Text.toStdString();
    EXPECT_FALSE(lHint.PagePath.isEmpty()) << lHint.Text.toStdString();
  }
}

TEST(OptionsHints, ShowOptionsPageOpensTheRegisteredDialogOnThePage)
{
  {
    const TRecordingOptionsDialogScope lDialog;
    EXPECT_TRUE(HasOptionsUI());
    ShowOptionsPage(IOptionsUI::cScanGeneralPage);
    ShowOptionsPage(-1);
    EXPECT_EQ(TRecordingOptionsDialog::Pages(), (QList<int>{IOptionsUI::cScanGeneralPage, -1}));
  }
  // Without a dialog nothing opens and nothing fails.
  TRecordingOptionsDialog::Pages().clear();
  EXPECT_FALSE(HasOptionsUI());
  ShowOptionsPage(IOptionsUI::cScanGeneralPage);
  EXPECT_TRUE(TRecordingOptionsDialog::Pages().isEmpty());
}

} // namespace

// The owner prompt, offscreen and answered with keys: OK gives the chosen or typed name,
// Cancel and Esc an empty one; the window holds the prompt, the users and named buttons; a run
// without a window, or an unattended one, shows nothing and answers as Cancel.
#include "gui/foundation/Qiv.UI.DomainUserCombobox.h"
#include "gui/foundation/Qiv.UI.QueryOwner.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/support/TestAccountSource.h"

#include <QApplication>
#include <QLabel>

namespace {

class QueryOwnerTest : public TWindowedDialogTest
{
protected:
  Ref<TFixedAccountSource> fUsers =
      Make<TFixedAccountSource>(QStringList{QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("bob")});
};

} // namespace

TEST_F(QueryOwnerTest, OkGivesTheChosenOrTypedNameCancelAnEmptyOne)
{
  struct TCase
  {
    const char* Name;
    QList<TKeyPress> Keys;
    QString Owner;
  };
  const TCase cCases[] = {
      {"first user", {{Qt::Key_Return}}, QStringLiteral("alice")},
      {"the next one", {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}}, QStringLiteral("carol")},
      {"typed",
       {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_D}, {Qt::Key_A}, {Qt::Key_N}, {Qt::Key_Return}},
       QStringLiteral("dan")},
      {"Esc", {{Qt::Key_Down}, {Qt::Key_Escape}}, QString()},
      {"Cancel button", {{Qt::Key_Down}, {Qt::Key_Space, Qt::NoModifier, QStringLiteral("CancelButton")}}, QString()},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const auto lAnswerer = AnswerNextModalWindow(lCase.Keys);
    EXPECT_EQ(TQueryOwner::PromptForOwner(fUsers), lCase.Owner);
  }
}

TEST_F(QueryOwnerTest, TheWindowHoldsThePromptTheUsersAndNamedButtons)
{
  QString lPrompt;
  QStringList lEntries;
  TAccessibleWalk lWalk;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget* pWindow) {
    if (const auto* lLabel = pWindow->findChild<QLabel*>(QStringLiteral("MessageLabel")))
      lPrompt = lLabel->text();
    if (const auto* lCombo = pWindow->findChild<TDomainUserCombobox*>(QStringLiteral("OwnerComboBox")))
      for (int lIndex = 0; lIndex < lCombo->count(); ++lIndex)
        lEntries.append(lCombo->itemText(lIndex));
    lWalk = WalkAccessibleWindow(pWindow);
  });
  EXPECT_EQ(TQueryOwner::PromptForOwner(fUsers), QString());
  EXPECT_EQ(lPrompt, QStringLiteral("Choose a new file owner for the selected files:"));
  EXPECT_EQ(lEntries, (QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}));
  EXPECT_GE(lWalk.Interactive, 3) << "the combo box and two buttons";
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(u'\n').toStdString();
  // The combo box and the window are gone when the prompt returns.
  EXPECT_TRUE(qApp->findChildren<TDomainUserCombobox*>().isEmpty());
  for (QWidget* lWidget : QApplication::topLevelWidgets())
    EXPECT_EQ(lWidget->findChild<TDomainUserCombobox*>(), nullptr);
}

TEST_F(QueryOwnerTest, WithoutAWindowOrSomeoneToAnswerNothingIsShown)
{
  struct TCase
  {
    const char* Name;
    bool Headless;
    bool Unattended;
  };
  const TCase cCases[] = {{"headless host", true, false}, {"unattended run", false, true}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    if (lCase.Headless)
      TDialog::SetHost(nullptr);
    TRunMode::SetUnattended(lCase.Unattended);
    bool lShown = false;
    // Were a window shown, this would answer it, and tell.
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Return}}, [&](QWidget*) { lShown = true; });
    EXPECT_EQ(TQueryOwner::PromptForOwner(fUsers), QString());
    EXPECT_FALSE(lShown);
    EXPECT_EQ(fUsers->Asked, 0) << "no list was read";
    TDialog::SetHost(Make<TWindowedDialogHost>(TDialog::Host()));
    TRunMode::SetUnattended(false);
  }
}

// The action base classes: web-address actions, the knowledge base, shortcuts and the
// missing PDF manual, with a dialog host that records what would have been opened or shown.
#include "core/base/Qiv.Core.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh recording host, so that opened addresses and errors are collected
// instead of reaching the desktop.
class ActionsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The run mode is shared by the whole program, so it is set here and not taken over from an
    // earlier test.
    TRunMode::SetUnattended(false);
    fHost = Make<TRecordingWebPageHost>();
    TDialog::SetHost(fHost);
  }
  // The host is shared as well; removing it keeps later tests from reporting to this one.
  void TearDown() override { TDialog::SetHost(nullptr); }

  Ref<TRecordingWebPageHost> fHost;
};

} // namespace

TEST_F(ActionsTest, UrlActionCompletesWwwAddressesAndOpensThem)
{
  struct TCase
  {
    QString Url;
    QString Opened;
  };
  const TCase lCases[] = {
      {QStringLiteral("www.example.org"), QStringLiteral("http://www.example.org")},
      {QStringLiteral("WwW.example.org/a"), QStringLiteral("http://WwW.example.org/a")},
      {QStringLiteral("https://example.org"), QStringLiteral("https://example.org")},
      {QStringLiteral("http://wwwexample.org"), QStringLiteral("http://wwwexample.org")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Url.toStdString());
    // The host lives through all the cases, so addresses opened by the previous one would spoil
    // the comparison.
    fHost->Opened.clear();
    TQivCustomURLAction lAction;
    lAction.SetUrl(lCase.Url);
    EXPECT_EQ(lAction.Url(), lCase.Opened);
    lAction.trigger();
    EXPECT_EQ(fHost->Opened, QStringList{lCase.Opened});
  }
}

TEST_F(ActionsTest, UrlActionIsEnabledFromSixCharacters)
{
  // The two middle lengths mark the limit: "a.bcd" has five characters, "ab.cde" six.
  const std::pair<QString, bool> lCases[] = {
      {QString(), false}, {QStringLiteral("a.bcd"), false}, {QStringLiteral("ab.cde"), true}};
  for (const auto& [lUrl, lEnabled] : lCases) {
    SCOPED_TRACE(lUrl.toStdString());
    TQivCustomURLAction lAction;
    // Starts from the opposite state, so the check passes only if Update really sets the value.
    lAction.setEnabled(!lEnabled);
    lAction.SetUrl(lUrl);
    lAction.Update();
    EXPECT_EQ(lAction.isEnabled(), lEnabled);
  }
}

TEST_F(ActionsTest, UrlActionCaptionIsSetOnceAndOnlyWhenEmpty)
{
  TQivCustomURLAction lUncaptioned;
  lUncaptioned.SetUrl(QStringLiteral("www.example.org"));
  EXPECT_EQ(lUncaptioned.text(), QStringLiteral("&Open http://www.example.org"));
  // The caption is no longer empty after the first address, so it keeps naming that one even
  // though the address changes.
  lUncaptioned.SetUrl(QStringLiteral("https://other.example.org"));
  EXPECT_EQ(lUncaptioned.text(), QStringLiteral("&Open http://www.example.org"));

  TQivCustomURLAction lCaptioned;
  lCaptioned.setText(QStringLiteral("&Home page"));
  lCaptioned.SetUrl(QStringLiteral("www.example.org"));
  EXPECT_EQ(lCaptioned.text(), QStringLiteral("&Home page"));
}

TEST_F(ActionsTest, ExecuteHandlerRunsInsteadOfTheTargetAndHandlerOfTypedActionGetsItsValue)
{
  int lValue = 7;
  TQivAction<int> lAction;
  EXPECT_EQ(lAction.Value(), nullptr);
  // The action keeps the pointer and not a copy, as the comparison with &lValue shows, so the
  // value has to outlive its use.
  lAction.SetValue(&lValue);
  int* lSeen = nullptr;
  lAction.SetOnExecute([&lSeen](TQivAction<int>* pSender) { lSeen = pSender->Value(); });
  lAction.trigger();
  EXPECT_EQ(lSeen, &lValue);

  // A URL action with a handler runs it first and then opens its address.
  TQivCustomURLAction lUrlAction;
  lUrlAction.SetUrl(QStringLiteral("https://example.org"));
  int lCalls = 0;
  lUrlAction.SetOnExecute([&lCalls, this](TQivCustomAction*) {
    // Checked inside the handler, because after trigger returns the order of the two steps can no
    // longer be seen.
    EXPECT_TRUE(fHost->Opened.isEmpty());
    ++lCalls;
  });
  lUrlAction.trigger();
  EXPECT_EQ(lCalls, 1);
  EXPECT_EQ(fHost->Opened, QStringList{QStringLiteral("https://example.org")});
}

TEST_F(ActionsTest, KnowledgeBaseOpensArticleOrStartPageAndFollowsLanguage)
{
  TShowKnowledgeBaseAction lAction;
  EXPECT_EQ(lAction.text(), QStringLiteral("&Frequently Asked Questions"));
  EXPECT_EQ(lAction.toolTip(), QStringLiteral("Show Frequently Asked Questions (FAQ)."));
  lAction.SetArticleID(QStringLiteral("12345"));
  lAction.trigger();
  // An empty ID leads to the start page instead of an address ending in a slash.
  lAction.SetArticleID(QString());
  lAction.trigger();
  EXPECT_EQ(fHost->Opened, (QStringList{TProductInfo::QivKnowledgeBaseURL() + QStringLiteral("/12345"),
                                        TProductInfo::KnowledgeBasePage()}));

  // A language change recomputes the address without opening anything.
  lAction.SetArticleID(QStringLiteral("777"));
  QEvent lChange(QEvent::LanguageChange);
  // The event goes to the application object, not to the action. sendEvent returns after delivery,
  // so the address can be checked right away.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &lChange);
  EXPECT_EQ(lAction.Url(), TProductInfo::QivKnowledgeBaseURL() + QStringLiteral("/777"));
  // The two addresses are those of the triggers above.
  EXPECT_EQ(fHost->Opened.size(), 2);
}

TEST_F(ActionsTest, ChangesAndFeedbackOpenPagesOfTheProductPage)
{
  TShowChangesAction lChanges;
  TGiveFeedbackAction lFeedback;
  lChanges.trigger();
  lFeedback.trigger();
  EXPECT_EQ(fHost->Opened, (QStringList{TProductInfo::ProductPage() + QStringLiteral("/changes.shtml"),
                                        TProductInfo::ProductPage() + QStringLiteral("/voting.shtml")}));
  EXPECT_EQ(lChanges.text(), QStringLiteral("&What is new?"));
  EXPECT_EQ(lFeedback.text(), QStringLiteral("Feature Voting"));
}

TEST_F(ActionsTest, AddActionShortCutSetsTheMainOneThenAddsSecondaryOnes)
{
  QAction lAction;
  AddActionShortCut(&lAction, QKeySequence(Qt::Key_F5));
  EXPECT_EQ(lAction.shortcut(), QKeySequence(Qt::Key_F5));
  // The keypad modifier makes this a different key from the asterisk on the main keyboard.
  AddActionShortCut(&lAction, QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk));
  // shortcut() returns the first entry of shortcuts(), so the main one survives only if later ones
  // are appended.
  EXPECT_EQ(lAction.shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(lAction.shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::Key_F5), QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)}));
}

TEST_F(ActionsTest, MissingPdfManualIsOneErrorDialogAndNothingOpened)
{
  // A precondition of the test: with a manual at that path the action would have no error to
  // report.
  ASSERT_FALSE(QFileInfo::exists(TShowPDFHelpAction::ManualPath()));
  // The product's manual, whichever program shows the window (a test program here).
  EXPECT_EQ(QFileInfo(TShowPDFHelpAction::ManualPath()).fileName(), QStringLiteral("korvalin.PDF"));
  TShowPDFHelpAction lAction;
  lAction.trigger();
  // Has to stop the test on a mismatch, since the next line reads the first error.
  ASSERT_EQ(fHost->Errors.size(), 1);
  // The message must name the path that was tried, so that a user can see where the manual is
  // expected.
  EXPECT_TRUE(fHost->Errors[0].contains(TShowPDFHelpAction::ManualPath())) << fHost->Errors[0].toStdString();
  EXPECT_TRUE(fHost->Opened.isEmpty());
}

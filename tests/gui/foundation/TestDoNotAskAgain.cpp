// Questions with "Do not show again": the answer given with the box ticked is stored in the
// settings' DoNotAskAgainList under the question's id and answered next time without a
// window; answers the caller does not want kept, and Cancel from Esc where the dialog has no
// Cancel button, are not stored.
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "gui/foundation/Qiv.UI.DoNotAskAgain.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <gtest/gtest.h>

namespace {

const QString cQuestionId = QStringLiteral("{6D1B3C2E-5A41-4F0B-9C7E-2B8D4E1F0A93}");

class DoNotAskAgainTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TRunMode::SetUnattended(false);
    TDialog::SetHost(nullptr);
    TDialog::SetHost(Make<TWindowedDialogHost>(TDialog::Host()));
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    ASSERT_EQ(TQIVCommonGlobalOptions::Instance(), fSettings.get());
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TDialog::SetHost(nullptr);
  }

  // The answers of the question shown: Yes (6), No (7), and with withCancel a Cancel (2).
  static TTaskDialogProperties Question(bool pWithCancel)
  {
    TTaskDialogProperties lProperties;
    lProperties.Title = QStringLiteral("Overwrite the report?");
    lProperties.DefaultButton = 6;
    lProperties.CommandButtons = {{QStringLiteral("&Yes"), QString(), 6}, {QStringLiteral("&No"), QString(), 7}};
    if (pWithCancel)
      lProperties.CommandButtons.append({QStringLiteral("&Cancel"), QString(), 2});
    return lProperties;
  }

  // Asks the question once, answered with pKeys; counts the windows shown.
  int Ask(bool pWithCancel, QList<TKeyPress> pKeys, const QList<int>& pNotToPersist = {})
  {
    const auto lAnswerer = AnswerNextModalWindow(std::move(pKeys), [this](QWidget*) { ++fWindowsShown; });
    return TDoNotAskAgainDialog::Show(Question(pWithCancel), cQuestionId, pNotToPersist);
  }

  bool Stored(int32_t& pAnswer) const { return fSettings->DoNotAskAgainList()->TryGetValue(cQuestionId, pAnswer); }

  Ref<TGlobalOptions> fSettings;
  int fWindowsShown = 0;
};

} // namespace

// Ticked and answered No: stored under the id; the next question answers No without a
// window, even when its user would now press Yes.
TEST_F(DoNotAskAgainTest, TickedAnswerIsStoredAndAnsweredNextTime)
{
  EXPECT_EQ(Ask(false, {cToggleVerification, {Qt::Key_N, Qt::AltModifier}}), 7);
  EXPECT_EQ(fWindowsShown, 1);
  int32_t lStored = 0;
  ASSERT_TRUE(Stored(lStored));
  EXPECT_EQ(lStored, 7);

  EXPECT_EQ(Ask(false, {{Qt::Key_Y, Qt::AltModifier}}), 7);
  EXPECT_EQ(fWindowsShown, 1);
}

// What is not stored: an answer without the box, an answer the caller lists as not to be
// kept, and Cancel from Esc when the dialog has no Cancel button; Cancel pressed as a button
// of the dialog is stored.
TEST_F(DoNotAskAgainTest, OnlyKeepableAnswersAreStored)
{
  struct TCase
  {
    const char* Name;
    bool WithCancel;
    QList<TKeyPress> Keys;
    QList<int> NotToPersist;
    int ExpectedAnswer;
    bool ExpectedStored;
  };
  const TCase cCases[] = {
      {"box not ticked", false, {{Qt::Key_Y, Qt::AltModifier}}, {}, 6, false},
      {"answer not to be kept", false, {cToggleVerification, {Qt::Key_Y, Qt::AltModifier}}, {6}, 6, false},
      {"Esc without a Cancel button", false, {cToggleVerification, {Qt::Key_Escape}}, {}, 2, false},
      {"Esc with a Cancel button", true, {cToggleVerification, {Qt::Key_Escape}}, {}, 2, true},
      {"Cancel button", true, {cToggleVerification, {Qt::Key_C, Qt::AltModifier}}, {}, 2, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fSettings->DoNotAskAgainList()->Clear();
    EXPECT_EQ(Ask(lCase.WithCancel, lCase.Keys, lCase.NotToPersist), lCase.ExpectedAnswer);
    int32_t lStored = 0;
    EXPECT_EQ(Stored(lStored), lCase.ExpectedStored);
    if (lCase.ExpectedStored) {
      EXPECT_EQ(lStored, lCase.ExpectedAnswer);
    }
  }
}

// The remembered answer survives the settings file: written, read into a new settings
// object, and honoured from there.
TEST_F(DoNotAskAgainTest, RememberedAnswerRoundTripsThroughTheSettingsFile)
{
  EXPECT_EQ(Ask(false, {cToggleVerification, {Qt::Key_N, Qt::AltModifier}}), 7);
  fSettings->WriteOptions();
  fSettings = nullptr;
  ASSERT_EQ(TQIVCommonGlobalOptions::Instance(), nullptr);

  fSettings = Make<TGlobalOptions>();
  fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  ASSERT_TRUE(fSettings->ReadOptions(true));
  EXPECT_EQ(Ask(false, {{Qt::Key_Y, Qt::AltModifier}}), 7);
  EXPECT_EQ(fWindowsShown, 1);
}

// The search options dialog's frames and the switches it keeps with the main settings,
// offscreen: the five check boxes of the engine, export and view pages store their settings
// in the main settings' file; the e-mail frame and the directory sign-in frame show the main
// settings' values and OK takes the edits back; the language list names the languages there
// are with the current one chosen; the frames follow the application mode.
#include "core/system/Qiv.Localization.h"
#include "gui/options/Korvalin.UI.AzureConfigurationFrame.h"
#include "gui/options/Korvalin.UI.MailFrame.h"
#include "gui/search/Search.UI.Options.h"
#include "reports/text/Qiv.Mail.Smtp.h"
#include "reports/text/Qiv.Mail.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/search/SearchOptionsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

class SearchOptionsFramesTest : public TSearchSettingsTestBase
{
protected:
  Ref<TSearchOptionsForm> NewForm() { return Make<TSearchOptionsForm>(fMain.get(), fWindow.get(), fFiles.get()); }
  // Shows the dialog on pPage, runs pEdit on it, then presses OK.
  void EditAndOk(const Ref<TSearchOptionsForm>& pForm, int pPage, const std::function<void()>& pEdit)
  {
    QTimer::singleShot(0, pForm.get(), [&] {
      pEdit();
      pForm->OKButton()->click();
    });
    pForm->ShowModal(pPage);
  }
};

// Each box shows its setting, and a click with OK stores the other value in the main
// settings' file.
TEST_F(SearchOptionsFramesTest, TheFiveSwitchesAreStoredWithTheMainSettings)
{
  struct TCase
  {
    const char* Control;
    TSearchOptionsPage Page;
    std::function<bool(const TGlobalOptions&)> Value;
  };
  const TCase cCases[] = {
      {"ExcludeOfflineFilesCheckBox", sopSearchEngine,
       [](const TGlobalOptions& pMain) { return pMain.DoNotDownloadOfflineFiles(); }},
      {"SearchInZipFilesCheckBox", sopSearchEngine,
       [](const TGlobalOptions& pMain) { return pMain.TraverseContainerFiles(); }},
      {"ExportDuplicatesWithGroupsCheckBox", sopExport,
       [](const TGlobalOptions& pMain) { return pMain.SaveDuplicatesWithGroups(); }},
      {"CheckResultsByDefaultCheckBox", sopView, [](const TGlobalOptions& pMain) { return pMain.AutoCheckResults(); }},
      {"HighlightSearchResultsCheckbox", sopView,
       [](const TGlobalOptions& pMain) { return pMain.HighLightingMode() != hlNone; }},
  };
  const Ref<TSearchOptionsForm> lForm = NewForm();
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Control);
    const bool lBefore = lCase.Value(*fMain);
    EditAndOk(lForm, lCase.Page, [&] {
      auto* lBox = qobject_cast<QCheckBox*>(lForm->Control(S(lCase.Control)));
      ASSERT_TRUE(lBox);
      EXPECT_EQ(lBox->isChecked(), lBefore);
      EXPECT_FALSE(lBox->accessibleName().isEmpty());
      lBox->click();
    });
    EXPECT_EQ(lCase.Value(*fMain), !lBefore);
    // A new settings object reads it from the file.
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    EXPECT_EQ(lCase.Value(*lRead), !lBefore);
  }
}

// The e-mail frame shows the main settings' mail and server; OK takes the edits back, and
// Cancel leaves them. The sign-in frame does the same for the application id.
TEST_F(SearchOptionsFramesTest, TheFramesEditTheMainSettingsMailAndSignIn)
{
  fMain->Mail()->SetMailTo(S("reports@example.test"));
  fMain->MailTransportSettings()->SetServerAddress(S("smtp.example.test"));
  fMain->MailTransportSettings()->SetServerPort(2525);
  fMain->SetEmailTransportType(ettSmtp);
  const Ref<TSearchOptionsForm> lForm = NewForm();
  EditAndOk(lForm, sopEmail, [&] {
    TEmailFrame* lFrame = lForm->EmailFrame();
    ASSERT_TRUE(lFrame);
    EXPECT_EQ(lFrame->MailToEdit()->text(), S("reports@example.test"));
    EXPECT_EQ(lFrame->ServerAddressEdit()->text(), S("smtp.example.test"));
    EXPECT_TRUE(lFrame->SMTPRadioButton()->isChecked());
    lFrame->ServerAddressEdit()->setText(S("mail.example.test"));
    Q_EMIT lFrame->ServerAddressEdit()->textEdited(S("mail.example.test"));
    lFrame->MailToEdit()->setText(S("team@example.test"));
    Q_EMIT lFrame->MailToEdit()->textEdited(S("team@example.test"));
    auto* lApplication = lForm->SignInFrame()->findChild<QLineEdit*>(S("ApplicationIDEdit"));
    ASSERT_TRUE(lApplication);
    lApplication->setText(S("0f1e2d3c-aaaa-bbbb-cccc-123456789abc"));
    Q_EMIT lApplication->textEdited(lApplication->text());
  });
  EXPECT_EQ(fMain->MailTransportSettings()->ServerAddress(), S("mail.example.test"));
  EXPECT_EQ(fMain->MailTransportSettings()->ServerPort(), 2525);
  EXPECT_EQ(fMain->Mail()->MailTo(), S("team@example.test"));
  EXPECT_EQ(fMain->AADApplicationID(), S("0f1e2d3c-aaaa-bbbb-cccc-123456789abc"));

  // The next showing loads again; Cancel drops an edit.
  QTimer::singleShot(0, lForm.get(), [&] {
    TEmailFrame* lFrame = lForm->EmailFrame();
    EXPECT_EQ(lFrame->ServerAddressEdit()->text(), S("mail.example.test"));
    lFrame->ServerAddressEdit()->setText(S("other.example.test"));
    Q_EMIT lFrame->ServerAddressEdit()->textEdited(S("other.example.test"));
    lFrame->MAPIRadioButton()->click();
    lForm->CancelButton()->click();
  });
  lForm->ShowModal(sopEmail);
  EXPECT_EQ(fMain->MailTransportSettings()->ServerAddress(), S("mail.example.test"));
  EXPECT_EQ(fMain->EmailTransportType(), ettSmtp);
  fMain->SetAADApplicationID(QString());
}

// One entry per language there is, by its own name with a capital, the current one chosen;
// the frames and the language list are named; the sign-in frame shows in expert mode only,
// the e-mail frame above the simple mode.
TEST_F(SearchOptionsFramesTest, TheLanguageListAndTheFramesFollowTheMode)
{
  const Ref<TSearchOptionsForm> lForm = NewForm();
  struct TCase
  {
    const char* Mode;
    bool SignIn;
    bool Mail;
  };
  const TCase cCases[] = {{"RadioButtonExpertMode", true, true},
                          {"RadioButtonSimpleMode", false, false},
                          {"RadioButtonNormalMode", false, true}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Mode);
    EditAndOk(lForm, sopView, [&] {
      QComboBox* lLanguages = lForm->LanguageComboBox();
      ASSERT_TRUE(lLanguages);
      EXPECT_EQ(lLanguages->accessibleName(), S("Language"));
      const QStringList lCodes = TLocalization::GetAvailableLanguages();
      ASSERT_EQ(lLanguages->count(), lCodes.size());
      for (int lIndex = 0; lIndex < lLanguages->count(); ++lIndex) {
        const QString lName = lLanguages->itemText(lIndex);
        ASSERT_FALSE(lName.isEmpty());
        EXPECT_EQ(lName.at(0), lName.at(0).toUpper()) << lName.toStdString();
        EXPECT_EQ(TLocalization::GetLangID(lName).toLower(), lCodes.at(lIndex).toLower());
      }
      EXPECT_EQ(lLanguages->currentData().toString().toLower(), TLocalization::GetCurrentLanguage().toLower());
      qobject_cast<QRadioButton*>(lForm->Control(S(lCase.Mode)))->click();
      EXPECT_EQ(!lForm->SignInFrame()->isHidden(), lCase.SignIn);
      EXPECT_EQ(!lForm->EmailFrame()->isHidden(), lCase.Mail);
      for (QWidget* lControl :
           {static_cast<QWidget*>(lForm->EmailFrame()->ServerAddressEdit()),
            static_cast<QWidget*>(lForm->EmailFrame()->PasswordQivEdit()),
            static_cast<QWidget*>(lForm->SignInFrame()->findChild<QLineEdit*>(S("RedirectURIEdit")))})
        EXPECT_FALSE(lControl->accessibleName().isEmpty()) << lControl->objectName().toStdString();
    });
  }
  EXPECT_EQ(TLocalization::GetCurrentLanguage().left(2).toLower(), S("en"));
}

} // namespace

#include "gui/options/Korvalin.UI.MailFrame.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/ThreadPool.h"
#include "gui/foundation/Qiv.UI.DoNotAskAgain.h"
#include "gui/foundation/Qiv.UI.Validators.h"
#include "reports/text/Qiv.Mail.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr TProgressDialogOptions cTestProgressOptions = 0x2020;

// A caption as assistive technology reads it: without mnemonics.
QString Spoken(QString pCaption)
{
  pCaption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  pCaption.remove(u'&');
  pCaption.replace(u'\x01', u'&');
  return pCaption.trimmed();
}

// A labelled row: the label is the control's buddy and its accessible name.
template <class TControl>
TControl* Row(QFormLayout* pForm, const QString& pName, const QString& pLabel, TControl* pControl,
              QLabel** pLabelOut = nullptr)
{
  pControl->setObjectName(pName);
  pControl->setAccessibleName(Spoken(pLabel));
  auto* lLabel = new QLabel(pLabel, pForm->parentWidget());
  lLabel->setBuddy(pControl);
  pForm->addRow(lLabel, pControl);
  if (pLabelOut)
    *pLabelOut = lLabel;
  return pControl;
}

TValidationEdit* ValidationEdit(QWidget* pParent, TKnownStringValidationType pType, bool pMultiple)
{
  auto* lEdit = new TValidationEdit(pParent);
  lEdit->SetValidatorType(pType);
  lEdit->SetAllowEmptyValue(false);
  lEdit->SetAllowMultipleValues(pMultiple);
  if (pMultiple)
    lEdit->SetMultipleValueSeparator(QStringLiteral(";"));
  return lEdit;
}

} // namespace

TEmailFrame::TEmailFrame(TEmailFrameCore* pCore, QWidget* pParent)
    : QWidget(pParent)
    , fCore(pCore)
{
  setObjectName(QStringLiteral("EmailFrame"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);

  auto* lMailBox = new QGroupBox(ResStr("Email"), this);
  lMailBox->setObjectName(QStringLiteral("MailGroupBox"));
  auto* lMailForm = new QFormLayout(lMailBox);
  lMailForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  fMailTo = Row(lMailForm, QStringLiteral("MailToEdit"), ResStr("&To:"), ValidationEdit(lMailBox, svMail, true));
  fMailTo->setToolTip(ResStr("The email address the report is sent to."));
  fSubject = Row(lMailForm, QStringLiteral("MailSubjectEdit"), ResStr("Sub&ject:"), new QLineEdit(lMailBox));
  fSubject->setToolTip(ResStr("The subject of the mail. Supports environment variables such as %DATE%, %TIME% or "
                              "%USERNAME%. "));
  fFormat = Row(lMailForm, QStringLiteral("MailFormatComboBox"), ResStr("Form&at:"), new QComboBox(lMailBox));
  fFormat->addItems({ResStr("HTML"), ResStr("Text")}); // the item index is the mail format
  fFormat->setToolTip(ResStr("Choose a mail format here."));
  fFormat->view()->setAccessibleName(fFormat->accessibleName()); // the list it drops down
  lLayout->addWidget(lMailBox);

  auto* lTransportBox = new QGroupBox(ResStr("Transport"), this);
  lTransportBox->setObjectName(QStringLiteral("TransportGroupBox"));
  auto* lTransport = new QVBoxLayout(lTransportBox);
  fMapi = new QRadioButton(ResStr("&Use the desktop's mail program"), lTransportBox);
  fMapi->setObjectName(QStringLiteral("MAPIRadioButton"));
  fMapi->setAccessibleName(Spoken(fMapi->text()));
  fSmtp = new QRadioButton(ResStr("Use SMTP ser&ver (required for scheduled tasks)"), lTransportBox);
  fSmtp->setObjectName(QStringLiteral("SMTPRadioButton"));
  fSmtp->setAccessibleName(Spoken(fSmtp->text()));
  lTransport->addWidget(fMapi);
  lTransport->addWidget(fSmtp);
  lLayout->addWidget(lTransportBox);

  auto* lSmtpBox = new QGroupBox(ResStr("SMTP connection settings"), this);
  lSmtpBox->setObjectName(QStringLiteral("SMTPGroupBox"));
  auto* lSmtpForm = new QFormLayout(lSmtpBox);
  lSmtpForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  fMailFrom = Row(lSmtpForm, QStringLiteral("MailFromEdit"), ResStr("&From:"), ValidationEdit(lSmtpBox, svMail, false));
  fMailFrom->setToolTip(ResStr("The email address that is shown as the sender of the report."));
  fServer = Row(lSmtpForm, QStringLiteral("ServerAddressEdit"), ResStr("&Server:"),
                ValidationEdit(lSmtpBox, svServerNameOrIPAddress, false));
  fPort = Row(lSmtpForm, QStringLiteral("ServerPortLabelSpinEdit"), ResStr("&Port:"), new QSpinBox(lSmtpBox));
  fPort->setRange(0, 65535);
  fPort->setValue(25);
  fPort->setSuffix(QString());
  fPort->setAccessibleDescription(ResStr("Default: 25 (SSL: 465)"));
  auto* lPortNote = new QLabel(ResStr("Default: 25 (SSL: 465)"), lSmtpBox);
  lPortNote->setObjectName(QStringLiteral("ServerPortNoteLabel"));
  lSmtpForm->addRow(QString(), lPortNote);
  fUseSSL = new QCheckBox(ResStr("Use secure (SS&L) connection"), lSmtpBox);
  fUseSSL->setObjectName(QStringLiteral("UseSSLCheckBox"));
  fUseSSL->setAccessibleName(Spoken(fUseSSL->text()));
  lSmtpForm->addRow(fUseSSL);
  fRequiresAuth = new QCheckBox(ResStr("This server requires aut&hentication"), lSmtpBox);
  fRequiresAuth->setObjectName(QStringLiteral("ServerRequiresAuthCheckBox"));
  fRequiresAuth->setAccessibleName(Spoken(fRequiresAuth->text()));
  lSmtpForm->addRow(fRequiresAuth);
  fUsername =
      Row(lSmtpForm, QStringLiteral("UsernameQivEdit"), ResStr("Use&rname:"), new QLineEdit(lSmtpBox), &fUsernameLabel);
  auto* lPassword = new TValidationEdit(lSmtpBox);
  lPassword->SetAllowEmptyValue(true);
  lPassword->SetValidatorType(svRegEx);
  lPassword->SetRegExPattern(QStringLiteral("^[^\"]*$"));
  lPassword->SetStateTextError(TEmailFrameCore::PasswordErrorText());
  lPassword->setEchoMode(QLineEdit::Password);
  fPassword = Row(lSmtpForm, QStringLiteral("PasswordQivEdit"), ResStr("Pass&word:"), lPassword, &fPasswordLabel);
  fPassword->setToolTip(ResStr("The password used to authenticate to the SMTP server. Passwords will be encrypted "
                               "before storing them into the settings file."));
  fTestConnection = new QPushButton(ResStr("Test Co&nnection"), lSmtpBox);
  fTestConnection->setObjectName(QStringLiteral("TestConnectionButton"));
  fTestConnection->setAccessibleName(Spoken(fTestConnection->text()));
  fTestConnection->setToolTip(ResStr("Test the SMTP connection settings. This will send a test mail to the email "
                                     "address specified in the \"To\" field."));
  lSmtpForm->addRow(QString(), fTestConnection);
  lLayout->addWidget(lSmtpBox);

  const auto Edited = [this](auto pApply) {
    return [this, pApply](const auto& pValue) {
      if (fLoading)
        return;
      pApply(pValue);
      ShowStates();
    };
  };
  connect(fMailTo, &QLineEdit::textEdited, this, Edited([this](const QString& p) { fCore->SetMailTo(p); }));
  connect(fSubject, &QLineEdit::textEdited, this, Edited([this](const QString& p) { fCore->SetSubject(p); }));
  connect(fFormat, &QComboBox::currentIndexChanged, this, Edited([this](int p) {
            if (p >= 0)
              fCore->SetFormat(static_cast<TMailFormat>(p));
          }));
  connect(fMailFrom, &QLineEdit::textEdited, this, Edited([this](const QString& p) { fCore->SetMailFrom(p); }));
  connect(fServer, &QLineEdit::textEdited, this, Edited([this](const QString& p) { fCore->SetServerAddress(p); }));
  connect(fPort, &QSpinBox::valueChanged, this, Edited([this](int p) { fCore->SetServerPort(p); }));
  connect(fUseSSL, &QCheckBox::toggled, this, Edited([this](bool p) {
            fCore->SetUseSSL(p);
            fLoading = true;
            fPort->setValue(fCore->SMTPTransportSettings()->ServerPort());
            fLoading = false;
          }));
  connect(fRequiresAuth, &QCheckBox::toggled, this, Edited([this](bool p) { fCore->SetAuthenticationRequired(p); }));
  connect(fUsername, &QLineEdit::textEdited, this, Edited([this](const QString& p) { fCore->SetUsername(p); }));
  connect(fPassword, &QLineEdit::textEdited, this, Edited([this](const QString& p) { fCore->SetPassword(p); }));
  connect(fMapi, &QRadioButton::toggled, this, [this](bool pOn) {
    if (!fLoading && pOn)
      fCore->SetTransportType(ettMapi);
  });
  connect(fSmtp, &QRadioButton::toggled, this, [this](bool pOn) {
    if (!fLoading && pOn)
      fCore->SetTransportType(ettSmtp);
  });
  connect(fTestConnection, &QPushButton::clicked, this, &TEmailFrame::TestConnectionButtonClick);
  // The state icons inside the checked edits are read with their edit.
  for (TValidationEdit* lEdit : {fMailTo, fMailFrom, fServer, fPassword})
    for (QAbstractButton* lIcon : lEdit->findChildren<QAbstractButton*>())
      lIcon->setAccessibleName(lEdit->accessibleName());
}

void TEmailFrame::ShowValues()
{
  fLoading = true;
  IMail* lMail = fCore->Mail();
  ISmtpTransportSettings* lSmtp = fCore->SMTPTransportSettings();
  fMailTo->setText(lMail->MailTo());
  fSubject->setText(lMail->Subject());
  fFormat->setCurrentIndex(static_cast<int>(lMail->Format()));
  fMailFrom->setText(lMail->MailFrom());
  fServer->setText(lSmtp->ServerAddress());
  fPort->setValue(lSmtp->ServerPort());
  fUseSSL->setChecked(lSmtp->UseSSL());
  fRequiresAuth->setChecked(lSmtp->IsAuthenticationRequired());
  fUsername->setText(lSmtp->Username());
  fPassword->setText(lSmtp->Password());
  fLoading = false;
  for (TValidationEdit* lEdit : {fMailTo, fMailFrom, fServer, fPassword})
    lEdit->Validate();
  ShowStates();
}

void TEmailFrame::ShowStates()
{
  const bool lCredentials = fCore->CredentialsEnabled();
  for (QWidget* lControl : {static_cast<QWidget*>(fUsernameLabel), static_cast<QWidget*>(fUsername),
                            static_cast<QWidget*>(fPasswordLabel), static_cast<QWidget*>(fPassword)})
    lControl->setEnabled(lCredentials);
  fLoading = true;
  (fCore->TransportType() == ettMapi ? fMapi : fSmtp)->setChecked(true);
  fLoading = false;
}

void TEmailFrame::TestConnectionButtonClick()
{
  QString lError;
  const Ref<IMail> lMail = fCore->MakeTestMail(lError);
  if (!lMail) {
    TDialog::ShowError(QString(), lError);
    return;
  }
  const TTaskDialogProperties lQuestion = TDialog::MessageBoxProperties(
      QString(), TEmailFrameCore::TestConfirmationText(), dtInformation, TQivDialogButtons{dbOk, dbCancel}, drOk);
  if (TDoNotAskAgainDialog::Show(lQuestion, TEmailFrameCore::TestConfirmationId()) != TDialog::ModalResultOf(drOk))
    return;
  const Ref<IQivProgressControl> lProgress = CreateProgressControl(
      cTestProgressOptions,
      TProgressDialogStrings::Create(ResStr("Testing email settings"), ResStr("Verifying the current email settings"),
                                     QString(), ResStr("Items"), ResStr("This may take a moment")),
      this);
  lProgress->Show();
  fTestConnection->setEnabled(false);
  const QPointer<TEmailFrame> lFrame(this);
  TMailSendWorkerItem::CreateAndQueue(
      lMail,
      [lFrame, lProgress](const Ref<IWorkItem>& pItem) {
        if (!lProgress->IsCancellationRequested())
          lProgress->Close();
        if (lFrame)
          lFrame->fTestConnection->setEnabled(true);
        const Ref<IHasErrorMessage> lResult = Supports<IHasErrorMessage>(pItem);
        const QString lMessage = lResult ? lResult->ErrorMessage() : QString();
        if (!lMessage.isEmpty())
          TDialog::ShowError(QString(), lMessage);
        else
          TDialog::Show(TEmailFrameCore::TestSucceededText(), dtInformation, TQivDialogButtons{dbOk}, drOk);
      },
      Ref<ICancellationIndicator>(lProgress.get()));
}

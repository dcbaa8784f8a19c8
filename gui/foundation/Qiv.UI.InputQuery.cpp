#include "gui/foundation/Qiv.UI.InputQuery.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Int64SpinBox.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QDate InputQueryDateOf(TDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue, lParts))
    return QDate::currentDate();
  return QDate(lParts.Year, lParts.Month, lParts.Day);
}

QTime InputQueryTimeOf(TDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue, lParts))
    return QTime(0, 0);
  return QTime(lParts.Hour, lParts.Minute, lParts.Second, lParts.MilliSecond);
}

} // namespace

TInputQueryWindow::TInputQueryWindow(const TInputQueryRequest& pRequest, QWidget* pParent)
    : QDialog(pParent)
    , fKind(pRequest.Kind)
{
  setObjectName(QStringLiteral("InputQuery"));
  setWindowTitle(pRequest.Caption.isEmpty() ? TPath::ApplicationTitle() : pRequest.Caption);
  setModal(true);
  fLayout = new QVBoxLayout(this);
  switch (pRequest.Kind) {
  case TInputQueryKind::Text:
    fText = AddLineEdit(pRequest.Prompt, pRequest.Text, QStringLiteral("InputQueryText"));
    break;
  case TInputQueryKind::Password:
    fPassword = AddLineEdit(pRequest.Prompt, pRequest.Password, QStringLiteral("InputQueryPassword"));
    break;
  case TInputQueryKind::UserAndPassword:
    fText = AddLineEdit(pRequest.Prompt, pRequest.Text, QStringLiteral("InputQueryText"));
    fPassword = AddLineEdit(pRequest.PasswordPrompt, pRequest.Password, QStringLiteral("InputQueryPassword"));
    break;
  case TInputQueryKind::Credentials:
    if (!pRequest.AdditionalText.isEmpty())
      AddPrompt(pRequest.AdditionalText, nullptr);
    fText = AddLineEdit(pRequest.Prompt, pRequest.Text, QStringLiteral("InputQueryText"));
    fPassword = AddLineEdit(pRequest.PasswordPrompt, pRequest.Password, QStringLiteral("InputQueryPassword"));
    AddCheckBox(pRequest);
    break;
  case TInputQueryKind::Certificate: {
    if (!pRequest.AdditionalText.isEmpty())
      AddPrompt(pRequest.AdditionalText, nullptr);
    AddPrompt(ResStr("Login with:"), nullptr);
    fAccount = new QRadioButton(ResStr("My user account"), this);
    fAccount->setObjectName(QStringLiteral("InputQueryAccount"));
    fAccount->setChecked(true);
    auto* lNamed = new QRadioButton(ResStr("User name or certificate"), this);
    lNamed->setObjectName(QStringLiteral("InputQueryNamedLogin"));
    fLayout->addWidget(fAccount);
    fLayout->addWidget(lNamed);
    fAccount->setFocus(Qt::OtherFocusReason);
    // The path field is the window's own child, so that its prompt names it.
    auto* lPathRow = new QHBoxLayout;
    fText = new QLineEdit(this);
    fText->setObjectName(QStringLiteral("InputQueryText"));
    auto* lBrowse = new QToolButton(this);
    lBrowse->setObjectName(QStringLiteral("InputQueryBrowse"));
    lBrowse->setText(QStringLiteral("..."));
    lBrowse->setAccessibleName(ResStr("Browse"));
    connect(lBrowse, &QToolButton::clicked, this, [this] {
      const QString lFile = QFileDialog::getOpenFileName(this, QString(), fText->text(), QStringLiteral("*.pfx"),
                                                         nullptr, QFileDialog::DontUseNativeDialog);
      if (!lFile.isEmpty())
        fText->setText(lFile);
    });
    lPathRow->addWidget(fText, 1);
    lPathRow->addWidget(lBrowse);
    auto* lUserPrompt = new QLabel(pRequest.Prompt, this);
    lUserPrompt->setWordWrap(true);
    lUserPrompt->setBuddy(fText);
    fLayout->addWidget(lUserPrompt);
    fLayout->addLayout(lPathRow);
    auto* lPasswordPrompt = new QLabel(pRequest.PasswordPrompt, this);
    lPasswordPrompt->setWordWrap(true);
    fPassword = new QLineEdit(pRequest.Password, this);
    fPassword->setObjectName(QStringLiteral("InputQueryPassword"));
    lPasswordPrompt->setBuddy(fPassword);
    fLayout->addWidget(lPasswordPrompt);
    fLayout->addWidget(fPassword);
    AddCheckBox(pRequest);
    // The user's fields count only for the named login.
    const auto lEnableNamedLogin = [this, lUserPrompt, lBrowse, lPasswordPrompt](bool pNamed) {
      for (QWidget* lWidget :
           {static_cast<QWidget*>(lUserPrompt), static_cast<QWidget*>(fText), static_cast<QWidget*>(lBrowse),
            static_cast<QWidget*>(lPasswordPrompt), static_cast<QWidget*>(fPassword)})
        lWidget->setEnabled(pNamed);
    };
    connect(lNamed, &QRadioButton::toggled, this, lEnableNamedLogin);
    lEnableNamedLogin(false);
    break;
  }
  case TInputQueryKind::ThreeStrings:
    fText = AddLineEdit(pRequest.Prompt, pRequest.Text, QStringLiteral("InputQueryText"));
    fSecondText = AddLineEdit(pRequest.SecondPrompt, pRequest.SecondText, QStringLiteral("InputQuerySecondText"));
    fPassword = AddLineEdit(pRequest.PasswordPrompt, pRequest.Password, QStringLiteral("InputQueryPassword"));
    AddCheckBox(pRequest);
    break;
  case TInputQueryKind::Integer:
    fNumber = new TInt64SpinBox(this);
    fNumber->setObjectName(QStringLiteral("InputQueryNumber"));
    fNumber->SetRange(pRequest.Minimum, pRequest.Maximum);
    fNumber->SetSingleStep(pRequest.Increment);
    fNumber->SetValue(pRequest.Number);
    AddPrompt(pRequest.Prompt, fNumber);
    break;
  case TInputQueryKind::Size:
    fSize = new TSizeValueEdit(this);
    fSize->setObjectName(QStringLiteral("InputQuerySize"));
    fSize->SetValue(pRequest.Number);
    AddPrompt(pRequest.Prompt, fSize);
    break;
  case TInputQueryKind::Date: {
    fGivenDate = pRequest.Date;
    // The pickers are the window's own children, so that the prompt names the first.
    auto* lRow = new QHBoxLayout;
    if (pRequest.Pickers != TDatePickers::Time) {
      fDate = new QDateEdit(this);
      fDate->setObjectName(QStringLiteral("InputQueryDate"));
      fDate->setCalendarPopup(true);
      if (pRequest.MaximumDate > pRequest.MinimumDate)
        fDate->setDateRange(InputQueryDateOf(pRequest.MinimumDate), InputQueryDateOf(pRequest.MaximumDate));
      // A day outside the bounds shows the nearer bound.
      fDate->setDate(InputQueryDateOf(pRequest.Date));
      lRow->addWidget(fDate);
    }
    if (pRequest.Pickers != TDatePickers::Date) {
      fTime = new QTimeEdit(InputQueryTimeOf(pRequest.Date), this);
      fTime->setObjectName(QStringLiteral("InputQueryTime"));
      fTime->setAccessibleName(ResStr("Time"));
      fTime->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
      lRow->addWidget(fTime);
    }
    AddPrompt(pRequest.Prompt, fDate ? static_cast<QWidget*>(fDate) : fTime, lRow);
    break;
  }
  case TInputQueryKind::List: {
    const Ref<IQivImageListReference> lImages = Supports<IQivImageListReference>(pRequest.Images);
    if (lImages && lImages->ImageList()) {
      // Entry i shows picture i; only entries can be chosen.
      auto* lImageList = new TQivComboBoxEx(this);
      lImageList->SetImages(lImages->ImageList());
      for (int i = 0; i < pRequest.Values.size(); ++i)
        lImageList->AddImageItem(pRequest.Values.at(i), i);
      fList = lImageList;
    } else {
      fList = new QComboBox(this);
      fList->addItems(pRequest.Values);
      fList->setEditable(!pRequest.FixedList);
      if (!pRequest.FixedList)
        fList->setEditText(pRequest.Text);
    }
    fList->setObjectName(QStringLiteral("InputQueryList"));
    if (pRequest.DropDownCount > 0)
      fList->setMaxVisibleItems(pRequest.DropDownCount);
    AddPrompt(pRequest.Prompt, fList);
    break;
  }
  }
  if (fPassword)
    fPassword->setEchoMode(pRequest.PasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
  const bool lWithCancel = pRequest.Kind != TInputQueryKind::List || pRequest.ShowCancel;
  auto* lButtons =
      new QDialogButtonBox(lWithCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, this);
  QPushButton* lOk = lButtons->button(QDialogButtonBox::Ok);
  lOk->setObjectName(QStringLiteral("InputQueryOk"));
  lOk->setText(ResStr("OK"));
  lOk->setDefault(true);
  if (QPushButton* lCancel = lButtons->button(QDialogButtonBox::Cancel)) {
    lCancel->setObjectName(QStringLiteral("InputQueryCancel"));
    lCancel->setText(ResStr("Cancel"));
  }
  connect(lButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  fLayout->addWidget(lButtons);
  setMinimumWidth(pRequest.DialogWidth >= 1 ? ScaleValue(this, pRequest.DialogWidth) : 320);
  if (pRequest.Kind == TInputQueryKind::Credentials) {
    // A user is needed, and a password unless the user names a certificate.
    const auto lUpdateOk = [this, lOk] {
      lOk->setEnabled(!fText->text().isEmpty() &&
                      (!fPassword->text().isEmpty() || fText->text().startsWith(QLatin1String("certificate:"))));
    };
    connect(fText, &QLineEdit::textChanged, this, lUpdateOk);
    connect(fPassword, &QLineEdit::textChanged, this, lUpdateOk);
    lUpdateOk();
  }
  if (pRequest.Kind == TInputQueryKind::Certificate) {
    // The account needs nothing more; a radio click looks at both, typing only at the path.
    connect(fAccount, &QRadioButton::toggled, this,
            [this, lOk] { lOk->setEnabled(!fText->text().isEmpty() || fAccount->isChecked()); });
    const auto lPathGiven = [this, lOk] { lOk->setEnabled(!fText->text().isEmpty()); };
    connect(fText, &QLineEdit::textChanged, this, lPathGiven);
    connect(fPassword, &QLineEdit::textChanged, this, lPathGiven);
  }
  // A user name given: the password is what is missing.
  if ((pRequest.Kind == TInputQueryKind::UserAndPassword || pRequest.Kind == TInputQueryKind::Credentials) &&
      !fText->text().isEmpty())
    fPassword->setFocus(Qt::OtherFocusReason);
}

TInputQueryWindow::~TInputQueryWindow()
{
  if (fPassword)
    fPassword->clear();
}

void TInputQueryWindow::AddPrompt(const QString& pPrompt, QWidget* pField, QLayout* pRow)
{
  auto* lPrompt = new QLabel(pPrompt, this);
  lPrompt->setWordWrap(true);
  fLayout->addWidget(lPrompt);
  if (!pField)
    return;
  lPrompt->setBuddy(pField);
  if (pRow)
    fLayout->addLayout(pRow);
  else
    fLayout->addWidget(pField);
  if (!focusWidget())
    pField->setFocus(Qt::OtherFocusReason);
}

void TInputQueryWindow::AddCheckBox(const TInputQueryRequest& pRequest)
{
  if (pRequest.CheckBoxPrompt.isEmpty())
    return;
  fCheckBox = new QCheckBox(pRequest.CheckBoxPrompt, this);
  fCheckBox->setObjectName(QStringLiteral("InputQueryCheckBox"));
  fCheckBox->setChecked(pRequest.CheckBoxChecked);
  fLayout->addWidget(fCheckBox);
}

QLineEdit* TInputQueryWindow::AddLineEdit(const QString& pPrompt, const QString& pText, const QString& pName)
{
  auto* lEdit = new QLineEdit(pText, this);
  lEdit->setObjectName(pName);
  lEdit->selectAll();
  AddPrompt(pPrompt, lEdit);
  return lEdit;
}

void TInputQueryWindow::WriteAnswer(TInputQueryRequest& pRequest) const
{
  if (fText)
    pRequest.Text = fText->text();
  if (fSecondText)
    pRequest.SecondText = fSecondText->text();
  if (fCheckBox)
    pRequest.CheckBoxChecked = fCheckBox->isChecked();
  if (fAccount)
    pRequest.SignInWithAccount = fAccount->isChecked();
  if (fPassword)
    pRequest.Password = fPassword->text();
  if (fNumber)
    pRequest.Number = fNumber->Value();
  if (fSize)
    pRequest.Number = fSize->Value();
  if (fDate || fTime) {
    TDateTime lDay = DateOf(fGivenDate);
    if (fDate) {
      const QDate lDate = fDate->date();
      lDay = EncodeDate(lDate.year(), lDate.month(), lDate.day());
    }
    if (fTime) {
      const QTime lTime = fTime->time();
      pRequest.Date = ComposeDateTime(lDay, EncodeTime(lTime.hour(), lTime.minute(), lTime.second(), lTime.msec()));
    } else {
      pRequest.Date = lDay;
    }
  }
  if (fList) {
    pRequest.Text = fList->currentText();
    pRequest.SelectedIndex = fList->findText(fList->currentText(), Qt::MatchExactly);
  }
}

#include "core/logging/Qiv.Dialogs.Input.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

#include <cmath>

namespace {

void RequireMainThreadForInputQuery()
{
  if (!IsMainThread())
    throw EInvalidOperation(ResStr("This TInputQuery function can only be used from the MainThread by now."));
}

// The request's copy of a password goes once the answer is out.
struct TPasswordWipe
{
  TInputQueryRequest& Request;
  ~TPasswordWipe() { TInputQuery::WipeText(Request.Password); }
};

} // namespace

bool TInputQuery::Ask(TInputQueryRequest& pRequest)
{
  const Ref<IQivInputQueryHost> lHost = Supports<IQivInputQueryHost>(TDialog::Host());
  if (lHost && !TRunMode::Unattended())
    return lHost->ShowInputQuery(pRequest);
  // The prompt only: never a value, which may be a password.
  TCommonMessageManager::WriteInformation(pRequest.Caption + QStringLiteral(": ") + pRequest.Prompt);
  return false;
}

bool TInputQuery::QueryString(const QString& pCaption, const QString& pPrompt, QString& pValue)
{
  TInputQueryRequest lRequest;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Text = pValue;
  if (!Ask(lRequest))
    return false;
  pValue = lRequest.Text;
  return true;
}

bool TInputQuery::QueryInteger(const QString& pCaption, const QString& pPrompt, int64_t& pValue, int64_t pMinValue,
                               int64_t pMaxValue, int64_t pIncrementValue)
{
  RequireMainThreadForInputQuery();
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::Integer;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Number = pValue;
  lRequest.Minimum = pMinValue;
  lRequest.Maximum = pMaxValue;
  lRequest.Increment = pIncrementValue;
  if (!Ask(lRequest))
    return false;
  pValue = lRequest.Number;
  return true;
}

bool TInputQuery::QuerySizeValue(const QString& pCaption, const QString& pPrompt, int64_t& pValue)
{
  RequireMainThreadForInputQuery();
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::Size;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Number = pValue;
  if (!Ask(lRequest))
    return false;
  pValue = lRequest.Number;
  return true;
}

bool TInputQuery::Password(const QString& pCaption, const QString& pPrompt, QChar pPasswordChar, QString& pValue)
{
  TInputQueryRequest lRequest;
  const TPasswordWipe lWipe{lRequest};
  lRequest.Kind = TInputQueryKind::Password;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Password = pValue;
  lRequest.PasswordChar = pPasswordChar;
  if (!Ask(lRequest))
    return false;
  pValue = lRequest.Password;
  return true;
}

bool TInputQuery::UserAndPwd(const QString& pCaption, const QString& pUserPrompt, const QString& pPwdPrompt,
                             QChar pPasswordChar, QString& pUser, QString& pPassword)
{
  TInputQueryRequest lRequest;
  const TPasswordWipe lWipe{lRequest};
  lRequest.Kind = TInputQueryKind::UserAndPassword;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pUserPrompt;
  lRequest.PasswordPrompt = pPwdPrompt;
  lRequest.Text = pUser;
  lRequest.Password = pPassword;
  lRequest.PasswordChar = pPasswordChar;
  if (!Ask(lRequest))
    return false;
  pUser = lRequest.Text;
  pPassword = lRequest.Password;
  return true;
}

TInputQuerySettings TInputQuerySettings::Create(const QString& pCaption, const QString& pAdditionalText)
{
  TInputQuerySettings lSettings;
  lSettings.Caption = pCaption.isEmpty() ? TPath::ApplicationTitle() : pCaption;
  lSettings.AdditionalText = pAdditionalText;
  lSettings.UserPrompt = ResStr("&Username");
  lSettings.PwdPrompt = ResStr("&Password");
  lSettings.PersistPrompt = ResStr("Save these credentials for future usage");
  return lSettings;
}

namespace {

// The fields a sign-in query shares with its settings: texts, the "save" box, the password
// character and the width.
void FillSignInRequest(TInputQueryKind pKind, const TInputQuerySettings& pSettings, TInputQueryRequest& pRequest)
{
  pRequest.Kind = pKind;
  pRequest.Caption = pSettings.Caption;
  pRequest.AdditionalText = pSettings.AdditionalText;
  pRequest.Prompt = pSettings.UserPrompt;
  pRequest.PasswordPrompt = pSettings.PwdPrompt;
  pRequest.CheckBoxPrompt = pSettings.PersistPrompt;
  pRequest.CheckBoxChecked = pSettings.Persist;
  pRequest.PasswordChar = pSettings.PasswordChar;
  pRequest.DialogWidth = pSettings.DialogWidth;
}

} // namespace

bool TInputQuery::Credentials(TInputQuerySettings& pSettings)
{
  TInputQueryRequest lRequest;
  const TPasswordWipe lWipe{lRequest};
  FillSignInRequest(TInputQueryKind::Credentials, pSettings, lRequest);
  lRequest.Text = pSettings.User;
  lRequest.Password = pSettings.Password;
  if (!Ask(lRequest))
    return false;
  pSettings.User = lRequest.Text;
  pSettings.Password = lRequest.Password;
  if (!pSettings.PersistPrompt.isEmpty())
    pSettings.Persist = lRequest.CheckBoxChecked;
  return true;
}

bool TInputQuery::Certificate(TInputQuerySettings& pSettings)
{
  TInputQueryRequest lRequest;
  const TPasswordWipe lWipe{lRequest};
  FillSignInRequest(TInputQueryKind::Certificate, pSettings, lRequest);
  lRequest.Password = pSettings.Password;
  if (!Ask(lRequest))
    return false;
  if (lRequest.SignInWithAccount)
    pSettings.User = QStringLiteral("auth:MSAL") + lRequest.Text;
  else if (lRequest.Text.contains(QLatin1String(".pfx")))
    pSettings.User = QStringLiteral("certificate:") + lRequest.Text;
  else
    pSettings.User = lRequest.Text;
  pSettings.Password = lRequest.Password;
  if (!pSettings.PersistPrompt.isEmpty())
    pSettings.Persist = lRequest.CheckBoxChecked;
  return true;
}

bool TInputQuery::Query3Strings(TQuery3StringsSettings& pSettings)
{
  RequireMainThreadForInputQuery();
  TInputQueryRequest lRequest;
  const TPasswordWipe lWipe{lRequest};
  lRequest.Kind = TInputQueryKind::ThreeStrings;
  lRequest.Caption = pSettings.Caption;
  lRequest.Prompt = pSettings.Prompt1;
  lRequest.SecondPrompt = pSettings.Prompt2;
  lRequest.PasswordPrompt = pSettings.Prompt3;
  lRequest.PasswordChar = pSettings.PasswordChar;
  lRequest.Text = pSettings.Value1;
  lRequest.SecondText = pSettings.Value2;
  lRequest.Password = pSettings.Value3;
  lRequest.CheckBoxPrompt = pSettings.CheckBoxPrompt;
  lRequest.CheckBoxChecked = pSettings.CheckBoxChecked;
  if (!Ask(lRequest))
    return false;
  pSettings.Value1 = lRequest.Text;
  pSettings.Value2 = lRequest.SecondText;
  pSettings.Value3 = lRequest.Password;
  pSettings.CheckBoxChecked = lRequest.CheckBoxChecked;
  return true;
}

bool TInputQuery::Query3Strings(const QString& pCaption, const QString& pValue1Prompt, const QString& pValue2Prompt,
                                const QString& pValue3Prompt, QChar pPasswordChar, QString& pValue1, QString& pValue2,
                                QString& pValue3)
{
  TQuery3StringsSettings lSettings;
  lSettings.Caption = pCaption;
  lSettings.Prompt1 = pValue1Prompt;
  lSettings.Prompt2 = pValue2Prompt;
  lSettings.Prompt3 = pValue3Prompt;
  lSettings.PasswordChar = pPasswordChar;
  lSettings.Value1 = pValue1;
  lSettings.Value2 = pValue2;
  lSettings.Value3 = pValue3;
  const bool lOk = Query3Strings(lSettings);
  pValue1 = lSettings.Value1;
  pValue2 = lSettings.Value2;
  pValue3 = lSettings.Value3;
  WipeText(lSettings.Value3);
  return lOk;
}

bool TInputQuery::DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue)
{
  RequireMainThreadForInputQuery();
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::Date;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Date = DateOf(pValue);
  if (!Ask(lRequest))
    return false;
  pValue = lRequest.Date;
  return true;
}

bool TInputQuery::DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue, TDateTime pMinValue,
                             TDateTime pMaxValue, TDateTimeKind pDateKind, bool pReturnFalseIfValueNotChanged)
{
  RequireMainThreadForInputQuery();
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::Date;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Date = pValue;
  if (pValue > 1 && TimeOf(pValue) != 0)
    lRequest.Pickers = TDatePickers::DateAndTime;
  else
    lRequest.Pickers = pDateKind == dtkTime ? TDatePickers::Time : TDatePickers::Date;
  if (pMaxValue > pMinValue) {
    lRequest.MinimumDate = DateOf(pMinValue);
    lRequest.MaximumDate = pMaxValue;
  }
  if (!Ask(lRequest))
    return false;
  if (pReturnFalseIfValueNotChanged) {
    // The pickers hold whole milliseconds: compare at that grain.
    const auto lMilliseconds = [](TDateTime pTime) { return std::llround(double(pTime) * 86400000.0); };
    const bool lSameDay = DateOf(lRequest.Date) == DateOf(pValue);
    const bool lSameTime = lMilliseconds(TimeOf(lRequest.Date)) == lMilliseconds(TimeOf(pValue));
    if ((lRequest.Pickers == TDatePickers::Date && lSameDay) ||
        (lRequest.Pickers == TDatePickers::Time && lMilliseconds(lRequest.Date) == lMilliseconds(pValue)) ||
        (lRequest.Pickers == TDatePickers::DateAndTime && lSameDay && lSameTime))
      return false;
  }
  pValue = lRequest.Date;
  return true;
}

int TInputQuery::ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                          QString& pSelectedText, bool pFixedList, bool pShowCancel)
{
  return ComboBox(pCaption, pPrompt, pValues, pSelectedText, Ref<IInterface>(), pFixedList, pShowCancel, 0);
}

int TInputQuery::ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                          QString& pSelectedText, const Ref<IInterface>& pImageList, bool pFixedList, bool pShowCancel,
                          int pDropDownCount)
{
  RequireMainThreadForInputQuery();
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::List;
  lRequest.Caption = pCaption;
  lRequest.Prompt = pPrompt;
  lRequest.Values = pValues;
  lRequest.Text = pSelectedText;
  lRequest.FixedList = pFixedList;
  lRequest.ShowCancel = pShowCancel;
  lRequest.Images = pImageList;
  lRequest.DropDownCount = pDropDownCount;
  if (!Ask(lRequest))
    return -2;
  pSelectedText = lRequest.Text;
  return lRequest.SelectedIndex;
}

void TInputQuery::WipeText(QString& pText) noexcept
{
  // fill() writes into this string's own buffer (a shared one is copied first, so another
  // holder's text is not touched).
  pText.fill(QChar(u'\0'));
  pText.clear();
}

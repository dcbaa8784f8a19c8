#include "core/logging/Qiv.Dialogs.Input.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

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

int TInputQuery::ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                          QString& pSelectedText, bool pFixedList, bool pShowCancel)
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

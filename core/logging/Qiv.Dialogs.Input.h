// Input queries (TInputQuery): small modal dialogs that ask for a text, an integer, a size, a
// date, a choice from a list, a password, a user name with a password, stored-credential
// sign-ins, or three texts. The user
// interface's dialog host shows them when it offers IQivInputQueryHost; without one (the
// headless host), and while the run is unattended, nobody can answer: the query writes its
// caption and prompt to the message manager at level mlInfo, shows nothing and answers as
// Cancel, leaving the caller's values as they were.
//
// Passwords reach the caller only: no query writes one to a log, the console or a recent
// list, and the copies a query makes are overwritten and emptied once the answer has been
// handed back (WipeText).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/time/Qiv.DateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

// What the date query's one picker shows (a value with a date and a time of day shows both).
enum TDateTimeKind : uint8_t { dtkDate, dtkTime };

// The pickers of a date query.
enum class TDatePickers : uint8_t { Date, Time, DateAndTime };

enum class TInputQueryKind : uint8_t {
  Text,
  Integer,
  Size,
  Date,
  List,
  Password,
  UserAndPassword,
  Credentials,
  ThreeStrings,
  Certificate
};

// One query: what it shows and, after OK, what the user entered.
struct TInputQueryRequest
{
  TInputQueryKind Kind = TInputQueryKind::Text;
  QString Caption;
  QString Prompt;
  // Credentials: a word-wrapped text above the fields; none when empty.
  QString AdditionalText;
  // The password's prompt of UserAndPassword and Credentials; ThreeStrings: the second
  // and the third prompt.
  QString PasswordPrompt;
  QString SecondPrompt;
  // Text: the text; List: the chosen or typed text; UserAndPassword, Credentials: the user
  // name; ThreeStrings: the first text, and the second one in SecondText.
  QString Text;
  QString SecondText;
  // Password, UserAndPassword, Credentials, and the third text of ThreeStrings; masked by
  // PasswordChar (the null character shows it in clear).
  QString Password;
  QChar PasswordChar = u'*';
  // Integer and Size: the value; Integer: its bounds and small step.
  int64_t Number = 0;
  int64_t Minimum = 0;
  int64_t Maximum = 0;
  int64_t Increment = 1;
  // Date: the value, its pickers, and the bounds of the date picker (none unless
  // MaximumDate > MinimumDate).
  TDateTime Date = 0;
  TDatePickers Pickers = TDatePickers::Date;
  TDateTime MinimumDate = 0;
  TDateTime MaximumDate = 0;
  // List: the entries, the index chosen (-1: a typed text that is no entry), whether only
  // entries can be chosen, and whether the dialog offers Cancel.
  QStringList Values;
  int SelectedIndex = -1;
  bool FixedList = true;
  bool ShowCancel = true;
  // List: entry i shows picture i of this image list (an image list of the user interface
  // handed through as an opaque object; none when empty), and the entries shown at once (0:
  // the box's own count).
  Ref<IInterface> Images;
  int DropDownCount = 0;
  // Credentials, ThreeStrings: a check box under the fields (none when its prompt is empty)
  // and its state.
  QString CheckBoxPrompt;
  bool CheckBoxChecked = false;
  // Credentials, Certificate: the client width at 96 dpi; below 1 the default width.
  int DialogWidth = 0;
  // Certificate: the sign-in with the desktop's own account was chosen (else the user name
  // or certificate file in Text).
  bool SignInWithAccount = true;
};

// The sign-in of Credentials: what it shows, and after OK what was entered.
struct TInputQuerySettings
{
  QString Caption;
  QString AdditionalText;
  QString UserPrompt;
  QString PwdPrompt;
  QString PersistPrompt;
  QChar PasswordChar = u'*';
  int DialogWidth = 0;
  QString User;
  QString Password;
  bool Persist = false;

  // Caption pCaption (the application's title when empty), the additional text, the
  // prompts "&Username", "&Password" and "Save these credentials for future usage".
  static TInputQuerySettings Create(const QString& pCaption, const QString& pAdditionalText);
};

// Three texts, the third masked by PasswordChar, and a check box under them (none when
// CheckBoxPrompt is empty).
struct TQuery3StringsSettings
{
  QString Caption;
  QString Prompt1;
  QString Prompt2;
  QString Prompt3;
  QChar PasswordChar = u'*';
  QString Value1;
  QString Value2;
  QString Value3;
  QString CheckBoxPrompt;
  bool CheckBoxChecked = false;
};

// A dialog host that shows input queries (the installed IQivDialogHost is asked for it).
class IQivInputQueryHost : public virtual IInterface
{
public:
  // Shows the query modally; true for OK, and then the request holds the values entered.
  virtual bool ShowInputQuery(TInputQueryRequest& pRequest) = 0;
};

class TInputQuery
{
public:
  TInputQuery() = delete;

  // Each returns true only for OK and writes its var arguments only then. The text, password
  // and user + password queries may be called from any thread (the host shows them on the
  // main thread); the others raise EInvalidOperation on any other thread.
  static bool QueryString(const QString& pCaption, const QString& pPrompt, QString& pValue);
  static bool QueryInteger(const QString& pCaption, const QString& pPrompt, int64_t& pValue, int64_t pMinValue,
                           int64_t pMaxValue, int64_t pIncrementValue);
  // A size in bytes, edited as a number and a unit (Bytes, KB, MB, GB, TB by 1024).
  static bool QuerySizeValue(const QString& pCaption, const QString& pPrompt, int64_t& pValue);
  static bool Password(const QString& pCaption, const QString& pPrompt, QChar pPasswordChar, QString& pValue);
  static bool UserAndPwd(const QString& pCaption, const QString& pUserPrompt, const QString& pPwdPrompt,
                         QChar pPasswordChar, QString& pUser, QString& pPassword);
  // The additional text, the user and the masked password field, the "save" check box
  // when PersistPrompt is not empty. OK is offered once a user is given and either a
  // password or a user that starts with "certificate:". OK writes User, Password and, with
  // the check box, Persist. Any thread.
  static bool Credentials(TInputQuerySettings& pSettings);
  // A choice between "My user account" (chosen at start) and "User name or certificate"
  // with a path field (starts empty; browses for "*.pfx" files) and the masked password,
  // and the "save" check box. OK is offered with the account, or once the path field holds
  // text. OK writes User: "auth:MSAL" followed by the path field's text for the account,
  // else "certificate:" followed by the text when it contains ".pfx", else the text; and
  // Password and, with the check box, Persist. Any thread.
  static bool Certificate(TInputQuerySettings& pSettings);
  // OK writes the three values and the check box's state. Main thread.
  static bool Query3Strings(TQuery3StringsSettings& pSettings);
  static bool Query3Strings(const QString& pCaption, const QString& pValue1Prompt, const QString& pValue2Prompt,
                            const QString& pValue3Prompt, QChar pPasswordChar, QString& pValue1, QString& pValue2,
                            QString& pValue3);
  // The day of pValue (the time of day is dropped). Main thread.
  static bool DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue);
  // A value after day 1 with a time of day shows a date picker beside a time picker (the
  // locale's short time format); any other value one picker of pDateKind. The date picker
  // is held between the days of pMinValue and pMaxValue when pMaxValue > pMinValue. OK
  // reports a change, and writes pValue (the date plus the time), unless
  // pReturnFalseIfValueNotChanged and the pickers still show pValue's date and time of day
  // (a date picker alone: its day). Main thread.
  static bool DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue, TDateTime pMinValue,
                         TDateTime pMaxValue, TDateTimeKind pDateKind, bool pReturnFalseIfValueNotChanged);
  // The index chosen (-1 for a typed text that is no entry) and its text in pSelectedText;
  // -2 for Cancel, and pSelectedText stays.
  static int ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                      QString& pSelectedText, bool pFixedList, bool pShowCancel);
  // The same with a picture per entry from pImageList (entry i shows picture i; with
  // pictures only entries can be chosen) and pDropDownCount entries shown at once.
  static int ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                      QString& pSelectedText, const Ref<IInterface>& pImageList, bool pFixedList, bool pShowCancel,
                      int pDropDownCount);

  // Overwrites the characters of pText (its own copy) and empties it.
  static void WipeText(QString& pText) noexcept;

private:
  static bool Ask(TInputQueryRequest& pRequest);
};

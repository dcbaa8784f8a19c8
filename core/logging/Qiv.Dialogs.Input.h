// Input queries (TInputQuery): small modal dialogs that ask for a text, an integer, a size, a
// date, a choice from a list, a password, or a user name with a password. The user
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

enum class TInputQueryKind : uint8_t { Text, Integer, Size, Date, List, Password, UserAndPassword };

// One query: what it shows and, after OK, what the user entered.
struct TInputQueryRequest
{
  TInputQueryKind Kind = TInputQueryKind::Text;
  QString Caption;
  QString Prompt;
  // The password's prompt of UserAndPassword.
  QString PasswordPrompt;
  // Text: the text; List: the chosen or typed text; UserAndPassword: the user name.
  QString Text;
  // Password, UserAndPassword; masked by PasswordChar (the null character shows it in clear).
  QString Password;
  QChar PasswordChar = u'*';
  // Integer and Size: the value; Integer: its bounds and small step.
  int64_t Number = 0;
  int64_t Minimum = 0;
  int64_t Maximum = 0;
  int64_t Increment = 1;
  // Date: the day (the time of day is dropped).
  TDateTime Date = 0;
  // List: the entries, the index chosen (-1: a typed text that is no entry), whether only
  // entries can be chosen, and whether the dialog offers Cancel.
  QStringList Values;
  int SelectedIndex = -1;
  bool FixedList = true;
  bool ShowCancel = true;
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
  static bool DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue);
  // The index chosen (-1 for a typed text that is no entry) and its text in pSelectedText;
  // -2 for Cancel, and pSelectedText stays.
  static int ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                      QString& pSelectedText, bool pFixedList, bool pShowCancel);

  // Overwrites the characters of pText (its own copy) and empties it.
  static void WipeText(QString& pText) noexcept;

private:
  static bool Ask(TInputQueryRequest& pRequest);
};

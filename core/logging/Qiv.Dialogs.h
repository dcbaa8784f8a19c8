// The error dialogs that core code asks for. The user interface installs the host that
// shows them (modal, on the main thread); until then, and in runs without a user
// interface, a headless host writes the dialog's text to the message manager at level
// mlError and, as "title: text" (the text alone without a title), as an error line to the
// console (TConsole, core/logging/Qiv.Console.h). Any thread may call; the installed host
// decides how it reaches the main thread.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <exception>

class IQivDialogHost : public virtual IInterface
{
public:
  // A modal error dialog with pTitle (empty: the application's title), pMessage and a
  // single Close button.
  virtual void ShowErrorDialog(const QString& pTitle, const QString& pMessage) = 0;
};

// The main icon of a task dialog; TTaskDialogProperties::IconType holds the ordinal.
enum TQivDialogIcon : uint8_t {
  diBlank,
  diHand,
  diWarning,
  diQuestion,
  diError,
  diInformation,
  diExclamation,
  diAsterisk,
  diUser,
  diStop,
  diShield,
  diShieldError,
  diShieldOk,
  diShieldWarning
};

// One command button of a task dialog: the id the dialog answers when it is pressed.
struct TTaskDialogButton
{
  QString Caption;
  QString Note;
  int Id = 0;
};

// A task dialog: title (the main instruction), text, window caption, icon type, the
// default button and the command buttons in the order shown.
struct TTaskDialogProperties
{
  QString Title;
  QString Text;
  QString Caption;
  int IconType = 0;
  int DefaultButton = 0;
  QList<TTaskDialogButton> CommandButtons;
  // The text of a check box under the buttons ("Do not show again"); none when empty. A host
  // that shows it stores its state in *VerificationChecked when that is given.
  QString VerificationText;
  bool* VerificationChecked = nullptr;
};

// A dialog host that can also show task dialogs (the installed IQivDialogHost is asked
// for it).
class IQivTaskDialogHost : public virtual IInterface
{
public:
  // Shows the dialog modally and answers the id of the button pressed.
  virtual int ShowTaskDialog(const TTaskDialogProperties& pProperties) = 0;
};

// A dialog host that can open web pages with the desktop's default handler (the help of
// error dialogs; the installed IQivDialogHost is asked for it).
class IQivWebPageHost : public virtual IInterface
{
public:
  virtual void OpenWebPage(const QString& pUrl) = 0;
};

class TDialog
{
public:
  TDialog() = delete;

  // Writes the exception to the message manager (level mlDebug, with pAdditionalMessage),
  // then shows an error dialog with the exception's message and pAdditionalMessage after
  // it on a new line (pAppendMessage) or before it. An empty message falls back to the
  // exception's what() text, then to its class name.
  static void ShowError(const std::exception& pException, const QString& pAdditionalMessage, bool pAppendMessage);
  // An error dialog with a title and a text.
  static void ShowError(const QString& pTitle, const QString& pMessage);

  // The answers of the error dialog with help.
  static constexpr int cCloseAnswer = 8;
  static constexpr int cHelpAnswer = 9;
  static constexpr int cHelpButton = 100;
  // An error dialog with help: the error icon, pTitle as the main instruction, pMessage, a
  // Close button and the "&Help" command link. Help opens HelpPageUrl(pMessage, pKBID)
  // through the host and answers cHelpAnswer; Close (and Esc) answer cCloseAnswer, as does a
  // dialog that was not shown (a host without task dialogs, an unattended run).
  static int ShowErrorWithHelp(const QString& pTitle, const QString& pMessage, const QString& pKBID);
  // The help page of an error: pKBID itself when it is a web address; the knowledge base
  // (TProductInfo::QivKnowledgeBaseURL) + "/" + pKBID for another text; else the knowledge
  // base's search for the message: its line breaks become blanks, two blanks one, and each
  // text in double quotes that holds a backslash or an underscore (a path, an identifier)
  // reads "<var>".
  static QString HelpPageUrl(const QString& pMessage, const QString& pKBID);

  // Shows a task dialog through the installed host and answers the id of the button
  // pressed. A host without task dialogs (the headless one among them) shows nothing,
  // writes the title to the message manager at level mlInfo, writes "title: text" (the text
  // alone without a title) as an error line to the console's standard error, whatever the
  // icon, and answers the default button without waiting.
  static int ShowTaskDialog(const TTaskDialogProperties& pProperties);
  // What ShowTaskDialog does without a task-dialog host; a windowed host takes this way
  // while the run is unattended.
  static int ShowTaskDialogWithoutWindow(const TTaskDialogProperties& pProperties);

  // The number of modal windows open now; the user interface counts them with
  // BeginModal/EndModal. Any thread.
  static int ModalLevel() noexcept;
  static void BeginModal() noexcept;
  static void EndModal() noexcept;

  // The dialog text ShowError(pException, ...) shows.
  static QString ErrorText(const std::exception& pException, const QString& pAdditionalMessage, bool pAppendMessage);

  // Installs the host; nullptr restores the headless one.
  static void SetHost(Ref<IQivDialogHost> pHost);
  static Ref<IQivDialogHost> Host();
};

// The error dialogs that core code asks for. The user interface installs the host that
// shows them (modal, on the main thread); until then, and in runs without a user
// interface, a headless host writes the dialog's text to the message manager at level
// mlError, to the event log as an error entry (the form of ShowTaskDialog's) and, as
// "title: text" (the text alone without a title), as an error line to the console (TConsole,
// core/logging/Qiv.Console.h). Any thread may call; the installed host
// decides how it reaches the main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Dialogs.EventLog.h"
#include "core/time/Qiv.DateUtils.h"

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

// The kind of a plain message box: its icon and its window caption.
enum TQivDialogType : uint8_t { dtWarning, dtError, dtInformation, dtConfirmation, dtCustom };

// The buttons a plain message box may offer (dbHelp, dbTryAgain, dbContinue and dbIgnoreAll
// are not shown there).
enum TQivDialogButton : uint8_t {
  dbNone,
  dbOk,
  dbCancel,
  dbAbort,
  dbRetry,
  dbIgnore,
  dbYes,
  dbNo,
  dbClose,
  dbHelp,
  dbTryAgain,
  dbContinue,
  dbYesToAll,
  dbNoToAll,
  dbIgnoreAll
};
using TQivDialogButtons = TEnumSet<TQivDialogButton, 16>;

// The answer of a dialog. Each but drNone stands for one modal result (the button ids of a
// task dialog): drOk 1, drCancel 2, drAbort 3, drRetry 4, drIgnore 5, drYes 6, drNo 7,
// drClose 8, drHelp 9, drNoToAll 13, drYesToAll 14.
enum TQivDialogResult : uint8_t {
  drNone,
  drOk,
  drCancel,
  drRetry,
  drAbort,
  drIgnore,
  drYes,
  drNo,
  drClose,
  drHelp,
  drNoToAll,
  drYesToAll
};

// One command button of a task dialog: the id the dialog answers when it is pressed.
struct TQivDialogCustomButton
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
  QList<TQivDialogCustomButton> CommandButtons;
  // The text of a check box under the buttons ("Do not show again"); none when empty. A host
  // that shows it stores its state in *VerificationChecked when that is given.
  QString VerificationText;
  bool* VerificationChecked = nullptr;
  // The answer of Esc and of the close box; 0: neither closes the window, only a button does
  // (a message box with several buttons and none of them Cancel).
  int EscapeAnswer = 2;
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

  // A plain message box: pUpperText as the main instruction (none when empty), pLowerText,
  // the icon and caption of pDlgType ("Warning", "Error", "Information", "Confirm"; the
  // application's title and no icon for dtCustom) and one push button per member of
  // pButtons in the order Yes, No, OK, Cancel, Abort, Retry, Ignore, No to All, Yes to All,
  // Close (dbHelp, dbTryAgain, dbContinue and dbIgnoreAll are not shown). pDefaultButton
  // names the default button: drOk the box's own choice (OK, else Yes, else the first
  // button), drNone none. Esc answers Cancel when it is a button, the only button when there
  // is one, and does nothing otherwise. Texts that hold a format specifier raise
  // EInvalidArgumentValue before anything is shown or written. Silent (an unattended run,
  // a host without task dialogs): nothing is shown, the text (pUpperText, a line break,
  // pLowerText; pLowerText alone without an upper text) goes to the message manager as a
  // warning for dtWarning, a notice for dtInformation and an error otherwise, and to the
  // event log as a warning, an information or an error entry alike; the line "upper: lower"
  // goes to the console's standard error, and the answer is pDefaultButton. Any thread.
  static TQivDialogResult Show(const QString& pUpperText, const QString& pLowerText, TQivDialogType pDlgType,
                               TQivDialogButtons pButtons, TQivDialogResult pDefaultButton);
  // The same with an empty upper text.
  static TQivDialogResult Show(const QString& pMessageText, TQivDialogType pDlgType, TQivDialogButtons pButtons,
                               TQivDialogResult pDefaultButton);
  // The task dialog that Show shows.
  static TTaskDialogProperties MessageBoxProperties(const QString& pUpperText, const QString& pLowerText,
                                                    TQivDialogType pDlgType, TQivDialogButtons pButtons,
                                                    TQivDialogResult pDefaultButton);
  // The modal result of a dialog result (drNone: 0), and back; a modal result without a
  // dialog result (0, 10, 11, 12, ...) raises EUnknownEnumException.
  static int ModalResultOf(TQivDialogResult pResult) noexcept;
  static TQivDialogResult DialogResultOf(int pModalResult);
  // Raises EInvalidArgumentValue (pParameterName, pText) when pText holds "%s" or "%d"
  // followed by a blank or enclosed in double quotes (any case): texts reach a dialog
  // already formatted.
  static void CheckNoFormatSpecifiers(const QString& pParameterName, const QString& pText);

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
  // writes the title to the message manager at level mlInfo, the entry "title", two line
  // breaks, "text" (always this form) to the event log (a warning for diWarning, an error
  // for diError, an information otherwise), and "title: text" (the text alone without a
  // title) as an error line to the console's standard error, whatever the icon, and answers
  // the default button without waiting.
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
  // Installs the event log that dialogs not shown write to; nullptr restores none.
  static void SetEventLog(Ref<IQivDialogEventLog> pEventLog);
};

// Runs work the user asked for (an export, a copy): what it raises is shown as an error, so
// that it never reaches the event loop; a cancel (EAbort) ends it quietly. The errors the
// work shows itself are its own.
template <class F>
void ShowingErrors(F&& pWork)
{
  try {
    pWork();
  } catch (const EAbort&) {
    // Cancelled.
  } catch (const Exception& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
}

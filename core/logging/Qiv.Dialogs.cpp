/*
 * Turns requests for dialogs into calls on an installed host, or into message, event-log and
 * console entries when no window can be shown. Supports asks the host from Host() whether it can
 * also show task dialogs or open web pages; without task dialogs the request takes a windowless
 * way that answers at once with the default button. Message boxes are built as task dialogs whose
 * button ids are modal results, so the id pressed is mapped back to a dialog result. Host, event
 * log and modal count are shared by the whole process.
 */
#include "core/logging/Qiv.Dialogs.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "platform/Platform.EventLog.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

// Stands in until SetEventLog installs another log: it drops the text, so the writers below need
// no test for a missing log.
class TNoDialogEventLog : public TInterfacedObject, public virtual IQivDialogEventLog
{
public:
  void WriteDialogText(const QString&, int32_t) override {}
};

TInstallableService<IQivDialogEventLog, TNoDialogEventLog> gDialogEventLog;

// A dialog's answer never depends on the event log: a refused entry costs a debug line.
void WriteDialogTextToEventLog(const QString& pText, int32_t pEventType)
{
  // Catches std::exception and its descendants; anything else thrown would still reach the code
  // that asked for the dialog.
  try {
    gDialogEventLog.Get()->WriteDialogText(pText, pEventType);
  } catch (const std::exception& lError) {
    TDebug::Log(QStringLiteral("TDialog: the event log refused a dialog's text: ") + ExceptionMessage(lError));
  }
}

// The icons without a test here, diStop and diShieldError among them, are filed as information.
int32_t TaskDialogEventType(int pIconType)
{
  if (pIconType == diWarning)
    return EVENTLOG_WARNING_TYPE;
  if (pIconType == diError)
    return EVENTLOG_ERROR_TYPE;
  return EVENTLOG_INFORMATION_TYPE;
}

// The blank line stays even when the title is empty, so an untitled text is stored with two line
// breaks before it.
void WriteTaskDialogToEventLog(const QString& pTitle, const QString& pText, int pIconType)
{
  WriteDialogTextToEventLog(pTitle + QStringLiteral("\r\n\r\n") + pText, TaskDialogEventType(pIconType));
}

// Implements IQivDialogHost alone. Supports therefore finds no IQivTaskDialogHost on it, and that
// is what sends ShowTaskDialog and Show down their windowless way while this host is in place.
class THeadlessDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    const QString lLine = ConsoleLine(pTitle, pMessage);
    TCommonMessageManager::WriteError(lLine);
    WriteTaskDialogToEventLog(pTitle, pMessage, diError);
    TConsole::WriteError(lLine);
  }

  // Static, because the windowless ways of TDialog use it whichever host is installed. "Export"
  // and "Disk full" give "Export: Disk full"; an empty title leaves no stray colon.
  static QString ConsoleLine(const QString& pTitle, const QString& pText)
  {
    return pTitle.isEmpty() ? pText : pTitle + QStringLiteral(": ") + pText;
  }
};

TInstallableService<IQivDialogHost, THeadlessDialogHost> gHost;
std::atomic<int> gModalLevel{0};

} // namespace

// The fallbacks keep the dialog from being blank when the exception carries no text. "Disk full"
// with the addition "Export stopped" reads in that order when appending, and with "Export stopped"
// on the first line otherwise.
QString TDialog::ErrorText(const std::exception& pException, const QString& pAdditionalMessage, bool pAppendMessage)
{
  QString lMessage = ExceptionMessage(pException);
  if (lMessage.isEmpty())
    lMessage = QString::fromUtf8(pException.what());
  if (lMessage.isEmpty())
    lMessage = ExceptionClassName(pException);
  if (pAdditionalMessage.isEmpty())
    return lMessage;
  const QString lCrLf = QStringLiteral("\r\n");
  return pAppendMessage ? lMessage + lCrLf + pAdditionalMessage : pAdditionalMessage + lCrLf + lMessage;
}

void TDialog::ShowError(const std::exception& pException, const QString& pAdditionalMessage, bool pAppendMessage)
{
  // Written before the host is called, so the entry exists even while the dialog waits or when the
  // host throws.
  TMessageManager::Write(pAdditionalMessage, &pException);
  Host()->ShowErrorDialog(QString(), ErrorText(pException, pAdditionalMessage, pAppendMessage));
}

void TDialog::ShowError(const QString& pTitle, const QString& pMessage)
{
  Host()->ShowErrorDialog(pTitle, pMessage);
}

namespace {

bool IsWebAddress(const QString& pText)
{
  const QUrl lUrl(pText, QUrl::StrictMode);
  return lUrl.isValid() && !lUrl.host().isEmpty() &&
         (lUrl.scheme() == QLatin1String("http") || lUrl.scheme() == QLatin1String("https"));
}

} // namespace

QString TDialog::HelpPageUrl(const QString& pMessage, const QString& pKBID)
{
  if (IsWebAddress(pKBID))
    return pKBID;
  const QString lKnowledgeBase = TProductInfo::QivKnowledgeBaseURL();
  if (!pKBID.isEmpty())
    return lKnowledgeBase + u'/' + pKBID;
  QString lSearch = pMessage;
  // The pair goes first: replacing the single characters first would turn one line break into two
  // blanks.
  lSearch.replace(QLatin1String("\r\n"), QLatin1String(" "));
  lSearch.replace(u'\r', u' ');
  lSearch.replace(u'\n', u' ');
  lSearch.replace(QLatin1String("  "), QLatin1String(" "));
  // The quoted paths and identifiers as the message has them, line breaks and all.
  static const QRegularExpression cQuotedName(QStringLiteral("\"([^\"]*)([\\\\].*?|[_].*?)\""),
                                              QRegularExpression::CaseInsensitiveOption);
  // Names are found in the untouched message and replaced in the search copy, quotes included:
  // Cannot open "C:\Temp\a.txt" becomes Cannot open <var>. A quoted word without a backslash or
  // underscore stays as it is.
  QRegularExpressionMatchIterator lMatches = cQuotedName.globalMatch(pMessage);
  while (lMatches.hasNext())
    lSearch.replace(lMatches.next().captured(0), QLatin1String("<var>"), Qt::CaseInsensitive);
  // The encoded search is filled in last, since it can hold sequences such as %20 that a later
  // arg() would take for a place marker.
  return lKnowledgeBase + QStringLiteral("/index.php?action=search&article_no=%1&searchvalue=%2")
                              .arg(TProductInfo::ArticleNumber())
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(lSearch)));
}

// The Help button has the id 100 but answers 9; any other outcome becomes 8, including Esc, which
// yields the EscapeAnswer left at its default of 2. DefaultButton 8 makes the windowless way
// answer Close, so it opens no page.
int TDialog::ShowErrorWithHelp(const QString& pTitle, const QString& pMessage, const QString& pKBID)
{
  TTaskDialogProperties lProperties;
  lProperties.Title = pTitle;
  lProperties.Text = pMessage;
  lProperties.IconType = diError;
  lProperties.DefaultButton = cCloseAnswer;
  const QString lNote = IsWebAddress(pKBID) ? ResStr("Opens your web browser to show additional help and information.")
                                            : ResStr("Opens your web browser to search our Knowledge Base");
  lProperties.CommandButtons = {{ResStr("&Help"), lNote, cHelpButton}, {ResStr("&Close"), QString(), cCloseAnswer}};
  TDebug::Log(QStringLiteral("TDialog.ShowError(): ") + pMessage);
  const int lAnswer = ShowTaskDialog(lProperties);
  if (lAnswer != cHelpButton)
    return cCloseAnswer;
  // A host that cannot open pages is passed over quietly. cHelpAnswer then tells that Help was
  // pressed, not that a page opened.
  if (const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(Host()))
    lHost->OpenWebPage(HelpPageUrl(pMessage, pKBID));
  return cHelpAnswer;
}

int TDialog::ShowTaskDialog(const TTaskDialogProperties& pProperties)
{
  // The run mode is not tested here, unlike in Show: a host with task dialogs is called even in an
  // unattended run and must itself turn to ShowTaskDialogWithoutWindow.
  if (const Ref<IQivTaskDialogHost> lHost = Supports<IQivTaskDialogHost>(Host()))
    return lHost->ShowTaskDialog(pProperties);
  return ShowTaskDialogWithoutWindow(pProperties);
}

// Leaves *VerificationChecked untouched, so a caller that reads it afterwards must have set it
// before the call.
int TDialog::ShowTaskDialogWithoutWindow(const TTaskDialogProperties& pProperties)
{
  TCommonMessageManager::WriteInformation(pProperties.Title);
  WriteTaskDialogToEventLog(pProperties.Title, pProperties.Text, pProperties.IconType);
  // Standard output holds the run's reports: a dialog's text, whatever its icon, is no part
  // of them.
  TConsole::WriteError(THeadlessDialogHost::ConsoleLine(pProperties.Title, pProperties.Text));
  return pProperties.DefaultButton;
}

namespace {

// The modal results of the dialog results, by ordinal (drNone first).
constexpr int cModalResultOfDialogResult[] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 13, 14};

// ModalResult must agree with cModalResultOfDialogResult, because DialogResultOf translates the id
// of the pressed button. Caption stays a plain literal until ResStr is applied when a box is
// built.
struct TMessageBoxButton
{
  TQivDialogButton Button;
  const char* Caption;
  int ModalResult;
};

// The buttons of a plain message box, in the order the box shows them.
constexpr TMessageBoxButton cMessageBoxButtons[] = {
    {dbYes, "&Yes", 6},
    {dbNo, "&No", 7},
    {dbOk, "&OK", 1},
    {dbCancel, "&Cancel", 2},
    {dbAbort, "&Abort", 3},
    {dbRetry, "&Retry", 4},
    {dbIgnore, "&Ignore", 5},
    {dbNoToAll, "N&o to All", 13},
    {dbYesToAll, "Yes to &All", 14},
    {dbClose, "&Close", 8},
};

// A new dialog type needs a case here and in MessageBoxCaption; without one, building its box ends
// in the throw below the switch.
int MessageBoxIcon(TQivDialogType pDlgType)
{
  switch (pDlgType) {
  case dtWarning: return diWarning;
  case dtError: return diError;
  case dtInformation: return diInformation;
  case dtConfirmation: return diQuestion;
  case dtCustom: return diBlank;
  }
  throw EUnknownEnumException(ResStr("TQivDialogType not known"));
}

QString MessageBoxCaption(TQivDialogType pDlgType)
{
  switch (pDlgType) {
  case dtWarning: return ResStr("Warning");
  case dtError: return ResStr("Error");
  case dtInformation: return ResStr("Information");
  case dtConfirmation: return ResStr("Confirm");
  case dtCustom: return QString(); // the application's title
  }
  throw EUnknownEnumException(ResStr("TQivDialogType not known"));
}

} // namespace

// A plain cast would swap two answers: drRetry has ordinal 3 but modal result 4, drAbort ordinal 4
// but modal result 3. An ordinal beyond the table gives 0.
int TDialog::ModalResultOf(TQivDialogResult pResult) noexcept
{
  const auto lOrdinal = static_cast<size_t>(pResult);
  return lOrdinal < std::size(cModalResultOfDialogResult) ? cModalResultOfDialogResult[lOrdinal] : 0;
}

// The search starts at index 1, so 0 raises instead of coming back as drNone. 13 is found at index
// 10, which is drNoToAll.
TQivDialogResult TDialog::DialogResultOf(int pModalResult)
{
  for (size_t i = 1; i < std::size(cModalResultOfDialogResult); ++i)
    if (cModalResultOfDialogResult[i] == pModalResult)
      return static_cast<TQivDialogResult>(i);
  throw EUnknownEnumException(
      ResStr("No appropriate analogy found for given Result type. (%1)").arg(QString::number(pModalResult)));
}

// "Found %d files" raises, while "Found %d." and "100% done" pass.
void TDialog::CheckNoFormatSpecifiers(const QString& pParameterName, const QString& pText)
{
  // "%s" at the very end of a text passes: only a blank or a closing quote after it fails.
  static const QRegularExpression cSpecifier(QStringLiteral("%[sd] |\"%[sd]\""),
                                             QRegularExpression::CaseInsensitiveOption);
  if (pText.contains(cSpecifier))
    throw EInvalidArgumentValue(pParameterName, pText,
                                ResStr("Text shown with dialogs should not contain format specifiers."));
}

TTaskDialogProperties TDialog::MessageBoxProperties(const QString& pUpperText, const QString& pLowerText,
                                                    TQivDialogType pDlgType, TQivDialogButtons pButtons,
                                                    TQivDialogResult pDefaultButton)
{
  TTaskDialogProperties lProperties;
  lProperties.Title = pUpperText;
  lProperties.Text = pLowerText;
  lProperties.Caption = MessageBoxCaption(pDlgType);
  lProperties.IconType = MessageBoxIcon(pDlgType);
  // Walking the table rather than the set fixes the order shown; a member without a row, such as
  // dbHelp, is dropped without an error.
  for (const TMessageBoxButton& lButton : cMessageBoxButtons)
    if (pButtons.Contains(lButton.Button))
      lProperties.CommandButtons.append({ResStr(lButton.Caption), QString(), lButton.ModalResult});
  const auto HasButton = [&lProperties](int pModalResult) {
    return std::any_of(lProperties.CommandButtons.cbegin(), lProperties.CommandButtons.cend(),
                       [pModalResult](const TQivDialogCustomButton& pButton) { return pButton.Id == pModalResult; });
  };
  const int lOk = ModalResultOf(drOk);
  const int lYes = ModalResultOf(drYes);
  const int lCancel = ModalResultOf(drCancel);
  // With Yes and No, drOk finds no id 1 and settles on Yes, 6. Without any buttons DefaultButton
  // keeps its 0.
  if (pDefaultButton == drOk) {
    if (HasButton(lOk))
      lProperties.DefaultButton = lOk;
    else if (HasButton(lYes))
      lProperties.DefaultButton = lYes;
    else if (!lProperties.CommandButtons.isEmpty())
      lProperties.DefaultButton = lProperties.CommandButtons.first().Id;
  } else if (HasButton(ModalResultOf(pDefaultButton))) {
    // A default that is not among the buttons leaves DefaultButton at 0, and so does drNone, whose
    // modal result 0 is no button's id.
    lProperties.DefaultButton = ModalResultOf(pDefaultButton);
  }
  // Yes, No and Cancel give 2, OK alone gives 1, and Yes with No gives 0, so that box waits for a
  // button.
  if (HasButton(lCancel))
    lProperties.EscapeAnswer = lCancel;
  else if (lProperties.CommandButtons.size() == 1)
    lProperties.EscapeAnswer = lProperties.CommandButtons.first().Id;
  else
    lProperties.EscapeAnswer = 0;
  return lProperties;
}

TQivDialogResult TDialog::Show(const QString& pUpperText, const QString& pLowerText, TQivDialogType pDlgType,
                               TQivDialogButtons pButtons, TQivDialogResult pDefaultButton)
{
  // Both checks stand before the branch, so a bad text raises in unattended runs as well as on
  // screen.
  CheckNoFormatSpecifiers(QStringLiteral("pUpperText"), pUpperText);
  CheckNoFormatSpecifiers(QStringLiteral("pLowerText"), pLowerText);
  const Ref<IQivTaskDialogHost> lHost = Supports<IQivTaskDialogHost>(Host());
  if (TRunMode::Unattended() || !lHost) {
    const QString lText = pUpperText.isEmpty() ? pLowerText : pUpperText + QStringLiteral("\r\n") + pLowerText;
    if (pDlgType == dtWarning) {
      TCommonMessageManager::WriteWarning(lText);
      WriteDialogTextToEventLog(lText, EVENTLOG_WARNING_TYPE);
    } else if (pDlgType == dtInformation) {
      TCommonMessageManager::WriteInformation(lText);
      WriteDialogTextToEventLog(lText, EVENTLOG_INFORMATION_TYPE);
    } else {
      TCommonMessageManager::WriteError(lText);
      WriteDialogTextToEventLog(lText, EVENTLOG_ERROR_TYPE);
    }
    TConsole::WriteError(THeadlessDialogHost::ConsoleLine(pUpperText, pLowerText));
    // Returned as given, without the choice MessageBoxProperties makes: a caller that passes drOk
    // with Yes and No must be ready for drOk as well as drYes.
    return pDefaultButton;
  }
  const int lAnswer =
      lHost->ShowTaskDialog(MessageBoxProperties(pUpperText, pLowerText, pDlgType, pButtons, pDefaultButton));
  // 0: the window closed without an answer.
  return lAnswer == 0 ? pDefaultButton : DialogResultOf(lAnswer);
}

TQivDialogResult TDialog::Show(const QString& pMessageText, TQivDialogType pDlgType, TQivDialogButtons pButtons,
                               TQivDialogResult pDefaultButton)
{
  return Show(QString(), pMessageText, pDlgType, pButtons, pDefaultButton);
}

int TDialog::ModalLevel() noexcept
{
  return gModalLevel.load(std::memory_order_acquire);
}

// Each call needs its EndModal, on early exits too: the count has no lower bound, and a missed
// call shifts ModalLevel for the rest of the process.
void TDialog::BeginModal() noexcept
{
  gModalLevel.fetch_add(1, std::memory_order_acq_rel);
}

void TDialog::EndModal() noexcept
{
  gModalLevel.fetch_sub(1, std::memory_order_acq_rel);
}

void TDialog::SetHost(Ref<IQivDialogHost> pHost)
{
  gHost.Install(std::move(pHost));
}

Ref<IQivDialogHost> TDialog::Host()
{
  return gHost.Get();
}

void TDialog::SetEventLog(Ref<IQivDialogEventLog> pEventLog)
{
  gDialogEventLog.Install(std::move(pEventLog));
}

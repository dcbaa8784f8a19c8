#include "core/logging/Qiv.Dialogs.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

#include <QRegularExpression>
#include <QUrl>
#include <atomic>

namespace {

class THeadlessDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    const QString lLine = ConsoleLine(pTitle, pMessage);
    TCommonMessageManager::WriteError(lLine);
    TConsole::WriteError(lLine);
  }

  static QString ConsoleLine(const QString& pTitle, const QString& pText)
  {
    return pTitle.isEmpty() ? pText : pTitle + QStringLiteral(": ") + pText;
  }
};

TInstallableService<IQivDialogHost, THeadlessDialogHost> gHost;
std::atomic<int> gModalLevel{0};

} // namespace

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
  lSearch.replace(QLatin1String("\r\n"), QLatin1String(" "));
  lSearch.replace(u'\r', u' ');
  lSearch.replace(u'\n', u' ');
  lSearch.replace(QLatin1String("  "), QLatin1String(" "));
  // The quoted paths and identifiers as the message has them, line breaks and all.
  static const QRegularExpression cQuotedName(QStringLiteral("\"([^\"]*)([\\\\].*?|[_].*?)\""),
                                              QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatchIterator lMatches = cQuotedName.globalMatch(pMessage);
  while (lMatches.hasNext())
    lSearch.replace(lMatches.next().captured(0), QLatin1String("<var>"), Qt::CaseInsensitive);
  return lKnowledgeBase + QStringLiteral("/index.php?action=search&article_no=%1&searchvalue=%2")
                              .arg(TProductInfo::ArticleNumber())
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(lSearch)));
}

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
  if (const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(Host()))
    lHost->OpenWebPage(HelpPageUrl(pMessage, pKBID));
  return cHelpAnswer;
}

int TDialog::ShowTaskDialog(const TTaskDialogProperties& pProperties)
{
  if (const Ref<IQivTaskDialogHost> lHost = Supports<IQivTaskDialogHost>(Host()))
    return lHost->ShowTaskDialog(pProperties);
  return ShowTaskDialogWithoutWindow(pProperties);
}

int TDialog::ShowTaskDialogWithoutWindow(const TTaskDialogProperties& pProperties)
{
  TCommonMessageManager::WriteInformation(pProperties.Title);
  // Standard output holds the run's reports: a dialog's text, whatever its icon, is no part
  // of them.
  TConsole::WriteError(THeadlessDialogHost::ConsoleLine(pProperties.Title, pProperties.Text));
  return pProperties.DefaultButton;
}

int TDialog::ModalLevel() noexcept
{
  return gModalLevel.load(std::memory_order_acquire);
}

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

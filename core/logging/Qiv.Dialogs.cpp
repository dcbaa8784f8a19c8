#include "core/logging/Qiv.Dialogs.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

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

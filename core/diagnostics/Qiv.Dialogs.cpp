#include "core/diagnostics/Qiv.Dialogs.h"

#include "core/diagnostics/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.CommonMessageManager.h"

namespace {

class THeadlessDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    TCommonMessageManager::WriteError(pTitle.isEmpty() ? pMessage : pTitle + QStringLiteral(": ") + pMessage);
  }
};

TInstallableService<IQivDialogHost, THeadlessDialogHost> gHost;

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

void TDialog::SetHost(Ref<IQivDialogHost> pHost)
{
  gHost.Install(std::move(pHost));
}

Ref<IQivDialogHost> TDialog::Host()
{
  return gHost.Get();
}

// TSharepointOperations: opening items in the browser.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "platform/Platform.Errors.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"

QString TSharepointOperations::GetActionCaption(TShellAction pAction)
{
  switch (pAction) {
  case saDefault: return ResStr("&Open in browser");
  case saExplore: return ResStr("&Navigate to here in browser");
  default: return TBaseRemoteStorageRootOperations::GetActionCaption(pAction);
  }
}

QString TSharepointOperations::BrowserAddress(const QString& pItemAddress, TShellAction pAction)
{
  TURL lUrl;
  const QString lAddress = TSharePointStorageService::WithoutPrefix(pItemAddress);
  if (!TURL::TryParse(lAddress, lUrl) ||
      (lUrl.Protocol.compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 &&
       lUrl.Protocol.compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) ||
      lUrl.Host.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_DATA, TURL::StripCredentials(pItemAddress).left(300));
  lUrl.Username.clear();
  lUrl.Password.clear();
  lUrl.Params.clear();
  // A folder's address ends with "/": its name is the segment before.
  while (lUrl.Path.size() > 1 && lUrl.Path.endsWith(u'/'))
    lUrl.Path.chop(1);
  if (pAction == saExplore) {
    const qsizetype lSlash = lUrl.Path.lastIndexOf(u'/');
    lUrl.Path = lSlash <= 0 ? QStringLiteral("/") : lUrl.Path.left(lSlash + 1);
  } else {
    // Appended after the encoding of the path, so that "?" and "=" stay as they are.
    lUrl.Params = QStringLiteral("?web=1");
  }
  return lUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

void TSharepointOperations::OpenInBrowser(const Ref<IHierarchicalObject>& pObject, TShellAction pAction)
{
  if (!pObject)
    return;
  const QString lAddress = BrowserAddress(pObject->GetFullPath(), pAction);
  const Ref<IQivWebPageHost> lOpener = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lOpener) {
    TDebugLog::LogMessage(QStringLiteral("TSharepointOperations.OpenInBrowser: no browser without a window for ") +
                          lAddress);
    return;
  }
  lOpener->OpenWebPage(lAddress);
}

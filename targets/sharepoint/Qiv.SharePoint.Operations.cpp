// TSharepointOperations: opening items in the browser, and the paste of what was cut.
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

// The address is checked before pAction is looked at, so it passes or fails alike for each action;
// HasBrowserAddress relies on this.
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
  // Exploring leads to the folder around the item: /sites/a/Docs/x.txt gives /sites/a/Docs/, and
  // /x gives /. The trailing slashes had to go first, or /sites/a/Docs/ would give itself and not
  // /sites/a/.
  if (pAction == saExplore) {
    const qsizetype lSlash = lUrl.Path.lastIndexOf(u'/');
    lUrl.Path = lSlash <= 0 ? QStringLiteral("/") : lUrl.Path.left(lSlash + 1);
  } else {
    // Appended after the encoding of the path, so that "?" and "=" stay as they are.
    lUrl.Params = QStringLiteral("?web=1");
  }
  return lUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

bool TSharepointOperations::HasBrowserAddress(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject)
    return true;
  try {
    // Having an address means that BrowserAddress does not refuse it, so both methods follow the
    // same rules. Errors other than EOSError pass through.
    return !BrowserAddress(pObject->GetFullPath(), saExplore).isEmpty();
  } catch (const EOSError&) {
    return false; // the root of a host's site collections, say
  }
}

void TSharepointOperations::OpenInBrowser(const Ref<IHierarchicalObject>& pObject, TShellAction pAction)
{
  if (!pObject)
    return;
  // Built before the host is looked up, so an unusable address raises even where no window exists.
  const QString lAddress = BrowserAddress(pObject->GetFullPath(), pAction);
  const Ref<IQivWebPageHost> lOpener = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lOpener) {
    TDebugLog::LogMessage(QStringLiteral("TSharepointOperations.OpenInBrowser: no browser without a window for ") +
                          lAddress);
    return;
  }
  lOpener->OpenWebPage(lAddress);
}

namespace {

QString PathWithoutTrailingSlashes(QString pPath)
{
  // A lone slash stays, so the top path has the same form that ParentPathOfPath returns for it.
  while (pPath.size() > 1 && pPath.endsWith(u'/'))
    pPath.chop(1);
  return pPath;
}

QString ParentPathOfPath(const QString& pPath)
{
  // /Docs/a gives /Docs and /a gives /. The result has no trailing slash, to compare equal with
  // what PathWithoutTrailingSlashes returns.
  const qsizetype lSlash = pPath.lastIndexOf(u'/');
  return lSlash <= 0 ? QStringLiteral("/") : pPath.left(lSlash);
}

} // namespace

// Uploads the local files first, then moves the server's items one at a time. Nothing is rolled
// back: when an item fails, the earlier ones stay moved and the later ones are not tried.
void TSharepointOperations::PasteCut(const Ref<IHierarchicalObject>& pFolder, const QStringList& pFiles,
                                     const QStringList& pAddresses)
{
  // Read before the check so that the error can show it; empty when there is no folder.
  const QString lFolderAddress = pFolder ? pFolder->GetFullPath() : QString();
  if (!pFolder || !pFolder->IsFolder())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED,
                                           TBaseRemoteStorageService::ShownAddress(lFolderAddress));
  TSharePointStorageService& lService = Service(lFolderAddress);
  for (const QString& lLocalFile : pFiles)
    UploadInto(lLocalFile, pFolder);
  const TURL lFolder = TURL::Create(TSharePointStorageService::WithoutPrefix(lFolderAddress));
  const QString lFolderPath = PathWithoutTrailingSlashes(lFolder.Path);
  const QString lInto = TBaseUnixRemoteStorageService::IncludeTrailingSlash(lFolderAddress);
  try {
    for (const QString& lSource : pAddresses) {
      const TURL lFrom = TURL::Create(TSharePointStorageService::WithoutPrefix(lSource));
      const QString lFromPath = PathWithoutTrailingSlashes(lFrom.Path);
      const Ref<IHierarchicalElement> lItem =
          GetRoot() ? GetRoot()->GetElementByPath(lSource, false, THierarchicalObjectTypes{htFolder, htFile}, nullptr)
                    : nullptr;
      // Without a root, or when the lookup finds nothing, a trailing slash in the address is the
      // only sign of a folder.
      const bool lIsFolder = lItem ? lItem->IsFolder() : lSource.endsWith(u'/');
      // Paths are compared only if host and port agree, because the same path on another server is
      // another place.
      const bool lSameServer = lFrom.Host.compare(lFolder.Host, Qt::CaseInsensitive) == 0 && lFrom.Port == lFolder.Port;
      // Already in the folder: there is nothing to move.
      if (lSameServer && ParentPathOfPath(lFromPath).compare(lFolderPath, Qt::CaseInsensitive) == 0)
        continue;
      // Refuses to move /Docs into /Docs or /Docs/Old. The added slash keeps /Docs2 from counting
      // as inside /Docs. Files need no such check, as no folder lies below them.
      if (lIsFolder && lSameServer &&
          (lFolderPath.compare(lFromPath, Qt::CaseInsensitive) == 0 ||
           lFolderPath.startsWith(lFromPath + u'/', Qt::CaseInsensitive)))
        throw EOSError(ResStr("%1 is not moved: a folder cannot be moved into itself or a folder inside it.")
                           .arg(TBaseRemoteStorageService::ShownAddress(lSource)),
                       ERROR_INVALID_PARAMETER);
      const QString lName = TURL::EncodePath(lFromPath.mid(lFromPath.lastIndexOf(u'/') + 1)).mid(1);
      lService.MoveItem(lSource, lInto + lName, lIsFolder);
      // Reported only after MoveItem has returned, so no removal is announced for an item that
      // failed. An item that was not found is named by its address.
      if (lItem)
        NotifyViaRoot(Ref<IHierarchicalObject>(lItem), tvoRemove);
      else
        NotifyViaRoot(lSource, tvoRemove);
    }
  } catch (...) {
    NotifyViaRoot(pFolder, tvoChanged); // what was moved before the failure
    throw;
  }
  NotifyViaRoot(pFolder, tvoChanged);
}

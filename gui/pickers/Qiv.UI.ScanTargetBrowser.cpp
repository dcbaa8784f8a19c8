/*
 * Carries one pick from the caller's record through to the scan. Browse prepares a new picker,
 * shows it through ExecutePicker, reads the chosen address and its prefix while the window object
 * still lives, and hands a complete login to the login store. BrowseAndScan turns that address
 * into a scan path with ChosenScanPath and starts the scan. fChosenPrefix is the only state kept
 * between calls, so ChosenScanPath has to be asked before the next Browse resets it.
 */
#include "gui/pickers/Qiv.UI.ScanTargetBrowser.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "scanning/Qiv.Roots.List.h"
#include "shellitems/QivItemIdList.h"
#include "targets/remote/Qiv.UserLoginHelper.h"

#include <QLabel>
#include <memory>

void TScanTargetPopupBrowser::Prepare(TScanTargetPopup& pPopup, const TScanTargetBrowserProperties& pProperties)
{
  // Controls are found by object name, and a name that is not found is skipped without an error.
  // Renaming a control in the picker therefore drops its text or setting here unnoticed.
  if (auto* lButton = pPopup.findChild<TButtonEx*>(QStringLiteral("ScanNowButton")))
    lButton->setText(ResStr("&Confirm selection"));
  pPopup.setWindowTitle(pProperties.DialogTitle);
  if (auto* lTitle = pPopup.findChild<QLabel*>(QStringLiteral("TitleLabel")))
    lTitle->setText(pProperties.HeaderTitle);
  // ZIP archives are files, not folders, in a tree of file-system items only.
  if (pProperties.HideZipFiles)
    if (auto* lTree = pPopup.findChild<TQivShellTree*>(QStringLiteral("FileSystemShellTree")))
      lTree->SetFileSystemOnly(true);
  // These fields go in before the initial address at the end: SetScanTarget works out which kinds
  // are offered, and that depends on the visible protocols and the suggested paths.
  pPopup.fVisibleProtocols = pProperties.VisibleProtocols;
  pPopup.fDisabledProtocols = pProperties.DisabledProtocols;
  pPopup.fSuggestedPaths = pProperties.SuggestedPaths;
  pPopup.fIsSuggestedCheckboxChecked = pProperties.IsSuggestedCheckboxChecked;
  pPopup.fVessaSuggestedPaths.clear();
  for (const QString& lPath : pProperties.VessaSuggestedPaths)
    pPopup.fVessaSuggestedPaths.insert(lPath, true);
  if (!pProperties.InitialURL.isEmpty()) {
    const TURL lInitial = InitialAddress(pProperties.InitialURL);
    if (!lInitial.Protocol.isEmpty())
      pPopup.SetScanTarget(lInitial);
  }
}

TURL TScanTargetPopupBrowser::InitialAddress(const QString& pInitialURL)
{
  TURL lResult;
  if (!TURL::TryParse(pInitialURL, lResult) && !TURL::TryParse(QStringLiteral("file://") + pInitialURL, lResult))
    return TURL();
  // The permanent logins are read only when the first lookup finds nothing. Finding no login in
  // either is no failure: the address is returned all the same.
  if (!TUserLoginHelper::TryGetPasswordAndUser(lResult)) {
    try {
      TUserLoginHelper::TryGetPasswordAndUser(lResult, TUserLoginHelper::GetPermanentLogins());
    } catch (const Exception&) {
      // No settings object in this process: only this run's logins.
    }
  }
  return lResult;
}

bool TScanTargetPopupBrowser::HasCredentialsToStore(const TURL& pAddress)
{
  // A user name starting with "certificate:" counts even without a password. Any other login needs
  // both parts, so a lone user name is not stored.
  return (!pAddress.Username.isEmpty() && !pAddress.Password.isEmpty()) ||
         pAddress.Username.startsWith(QLatin1String("certificate:"));
}

int TScanTargetPopupBrowser::ExecutePicker(TScanTargetPopup& pPopup)
{
  return pPopup.ShowModal();
}

TURL TScanTargetPopupBrowser::Browse(const TScanTargetBrowserProperties& pProperties)
{
  TURL lResult = TURL::Empty();
  // Cleared before the window opens, so that a cancelled or empty pick cannot leave an earlier
  // card's prefix behind for ChosenScanPath.
  fChosenPrefix.clear();
  auto lPopup = std::make_unique<TScanTargetPopup>();
  Prepare(*lPopup, pProperties);
  if (ExecutePicker(*lPopup) != mrOk)
    return lResult;
  lResult = lPopup->ScanTarget();
  if (!lResult.IsEmpty())
    fChosenPrefix = lPopup->ScanTargetPrefix();
  if (HasCredentialsToStore(lResult))
    TUserLoginHelper::StoreCredentials(lResult, lPopup->ShouldSaveCredentials());
  return lResult;
}

void TScanTargetPopupBrowser::BrowseAndScan(const Ref<IScanRoots>& pRoots, const QString& pInitialURL)
{
  TScanTargetBrowserProperties lProperties;
  lProperties.InitialURL = pInitialURL;
  BrowseAndScan(pRoots, lProperties);
}

QString TScanTargetPopupBrowser::ScanPathOf(const TURL& pAddress)
{
  if (pAddress.IsEmpty())
    return QString();
  if (pAddress.Protocol != QLatin1String("file"))
    return pAddress.AsUrl();
  // A place of the desktop ("shell:Libraries") and the network's computers ("\\\\nas")
  // are scanned by their address as it stands.
  if (pAddress.Path.startsWith(QLatin1String("shell:"), Qt::CaseInsensitive) ||
      pAddress.Path.startsWith(QLatin1String("\\\\")))
    return pAddress.Path;
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(pAddress.Path);
  if (!lItem || lItem->IsInvalid())
    return pAddress.AsUrl();
  switch (lItem->SpecialFolder()) {
  case SF_DESKTOP: return TDSMCustomRoots::AllDrivesPath();
  default: return lItem->DisplayPath();
  }
}

QString TScanTargetPopupBrowser::ChosenScanPath(const TURL& pResult) const
{
  // A complete login went to the login store in Browse, where the scan's sign-in finds it by
  // its user and host: the path keeps no password, so none reaches the scan's path, title,
  // history or reports.
  TURL lShown = pResult;
  if (HasCredentialsToStore(pResult))
    lShown.Password.clear();
  if (fChosenPrefix.isEmpty() || pResult.IsEmpty())
    return ScanPathOf(lShown);
  // The prefixed form carries no login at all, not even the user name.
  lShown.Username.clear();
  lShown.Password.clear();
  return fChosenPrefix + lShown.AsUrl();
}

void TScanTargetPopupBrowser::BrowseAndScan(const Ref<IScanRoots>& pRoots,
                                            const TScanTargetBrowserProperties& pProperties)
{
  const TURL lResult = Browse(pProperties);
  const QString lPath = ChosenScanPath(lResult);
  // A cancelled pick arrives here as an empty path, because Browse returns the empty address and
  // ScanPathOf turns that into no text.
  if (lPath.isEmpty())
    return;
  if (lPath == TDSMCustomRoots::AllDrivesPath())
    TDSMCustomRoots::ScanAllDrives(pRoots, false);
  else
    TDSMCustomRoots::Scan(lPath, pRoots, false);
}

void RegisterScanTargetBrowser()
{
  TQivGlobalContainer::RegisterType<IScanTargetBrowser, TScanTargetPopupBrowser>().AsSingleton();
}

/*
 * Copies the application id and redirect address from the settings into plain strings for editing,
 * and writes the changed ones back.
 */
#include "windows/options/Korvalin.UI.AzureConfigurationFrame.Core.h"

#include "core/files/Qiv.Product.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

// Overwrites both strings, so edits not yet stored with ApplyFrameToOptions are lost. pOptions
// must not be null.
void TAzureConfigFrameCore::ApplyOptionsToFrame(const TQIVDiskSpaceGlobalOptions* pOptions)
{
  RedirectURIHint = QStringLiteral("%1://auth").arg(TProductInfo::ProductName());
  ApplicationID = pOptions->AADApplicationID();
  RedirectURI = pOptions->AADRedirectURI();
}

void TAzureConfigFrameCore::ApplyFrameToOptions(TQIVDiskSpaceGlobalOptions* pOptions) const
{
  if (pOptions->AADApplicationID() != ApplicationID)
    pOptions->SetAADApplicationID(ApplicationID);
  if (pOptions->AADRedirectURI() != RedirectURI)
    pOptions->SetAADRedirectURI(RedirectURI);
}

QString TAzureConfigFrameCore::ApplicationIDHint()
{
  return QStringLiteral("xxxxxxxx-yyyy-xxxx-yyyy-xxxxxxxxxxxx");
}

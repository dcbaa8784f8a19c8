/*
 * Sets up the action that opens the network connection dialog and, on each run, builds a new
 * dialog through CreateDialog and ignores whether the user confirmed it.
 */
#include "gui/shell/dialogs/Qiv.Shell.Actions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/shell/dialogs/QIVDialogs.NetConnection.h"

TQivShellBaseAction::TQivShellBaseAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
}

void TQivShellBaseAction::UpdateTarget()
{
  setEnabled(true);
}

TQivConnectNetworkDrive::TQivConnectNetworkDrive(QObject* pOwner)
    : TQivShellBaseAction(pOwner)
{
  setObjectName(QStringLiteral("ConnectNetworkDriveAction"));
  setText(ResStr("&Map network drive"));
  setToolTip(ResStr("Connects to a folder on a server (Windows share, SSH or WebDAV)"));
  SetCategory(ResStr("Tools"));
}

void TQivConnectNetworkDrive::ExecuteTarget()
{
  const std::unique_ptr<TQivNetConnectionDialog> lDialog = CreateDialog();
  lDialog->Execute();
}

std::unique_ptr<TQivNetConnectionDialog> TQivConnectNetworkDrive::CreateDialog() const
{
  // make_unique needs the complete dialog class, so its header is included here while the action's
  // header only forward-declares it.
  return std::make_unique<TQivNetConnectionDialog>(nullptr);
}

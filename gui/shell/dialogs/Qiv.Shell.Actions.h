// The actions that open the system's shell functions. TQivShellBaseAction is their base:
// like every action of the program it handles every target, so a shell action never
// depends on the focused control, and it is enabled whenever it is updated.
// TQivConnectNetworkDrive ("&Map network drive", category "Tools") runs the connection
// to a server (TQivNetConnectionDialog) with its default options.
//
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"

#include <memory>

class TQivNetConnectionDialog;

class TQivShellBaseAction : public TQivCustomAction
{
  Q_OBJECT

public:
  explicit TQivShellBaseAction(QObject* pOwner = nullptr);

protected:
  void UpdateTarget() override;
};

class TQivConnectNetworkDrive : public TQivShellBaseAction
{
  Q_OBJECT

public:
  explicit TQivConnectNetworkDrive(QObject* pOwner = nullptr);

protected:
  // A new dialog without owner, run and freed again, also when running it raises.
  void ExecuteTarget() override;
  // The dialog ExecuteTarget runs.
  virtual std::unique_ptr<TQivNetConnectionDialog> CreateDialog() const;
};

// The clipboard script of the main window (Ctrl+Shift+Alt+C): the base command set, then
// the commands on the window's scans and the settings ("ResetOptions", "ClearRoots",
// "StartScan", "ClearAllFilters", "HidePopups"), then the window's actions by their names
// (the QAction children of the form itself, objectName compared without case). An action runs
// through its trigger after its update, and only while it is enabled; a disabled one raises
// EInvalidOperation and ends the script there.
//
// A handler lives for one key press (CheckCommands). Threads: main thread.
#pragma once

#include "mainform/Qiv.ClipBoardCommands.Base.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QPointer>

class QMainWindow;
class TGlobalOptions;

class TKRVClipBoardCommandHandler : public TDSMClipBoardCommandHandler
{
public:
  // pForm: the main window (not owned); pRoots: its scans; pSettings: the main settings
  // (not owned).
  TKRVClipBoardCommandHandler(QMainWindow* pForm, Ref<IScanRoots> pRoots, TGlobalOptions* pSettings);

  // A new handler for the window runs the clipboard's script; what a command raises
  // passes through.
  static void CheckCommands(QMainWindow* pForm, const Ref<IScanRoots>& pRoots, TGlobalOptions* pSettings);

  // Takes every root out of pRoots and disposes it, oldest first. A root the list does not
  // let go ends the loop, so a list that keeps its roots cannot hold the window.
  static void ClearRoots(const Ref<IScanRoots>& pRoots);

protected:
  void InitializeCommands() override;

private:
  // The commands of the form's named actions whose names no command took.
  void RegisterActionCommands();

  QPointer<QMainWindow> fMainForm;
  const Ref<IScanRoots> fRoots;
  TGlobalOptions* const fSettings;
};

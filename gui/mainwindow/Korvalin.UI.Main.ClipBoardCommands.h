// The clipboard script of the main window (Ctrl+Shift+Alt+C): the base command set, then
// the commands on the window's scans and the settings ("ResetOptions", "ClearRoots",
// "StartScan", "ClearAllFilters", "HidePopups"), the details list's columns
// ("EnableAllDetailColumns", "EnableAllQivDetailColumns", "SetDetailColumns", applied to
// the settings' main column set on the screen; OnDetailColumnsChanged runs after a change),
// then the window's actions by their names
// (the QAction children of the form itself, objectName compared without case). An action runs
// through its trigger after its update, and only while it is enabled; a disabled one raises
// EInvalidOperation and ends the script there.
//
// A handler lives for one key press (CheckCommands). Threads: main thread.
#pragma once

#include "gui/mainwindow/Qiv.ClipBoardCommands.Base.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/columns/Qiv.ColumnManager.Interfaces.h"

#include <QPointer>
#include <functional>

class IViewTypeColumns;
class QMainWindow;
class TGlobalOptions;

class TKRVClipBoardCommandHandler : public TDSMClipBoardCommandHandler
{
public:
  // pForm: the main window (not owned); pRoots: its scans; pSettings: the main settings
  // (not owned).
  TKRVClipBoardCommandHandler(QMainWindow* pForm, Ref<IScanRoots> pRoots, TGlobalOptions* pSettings);

  // A new handler for the window runs the clipboard's script, telling pOnDetailColumnsChanged
  // of a change of the details list's columns; what a command raises passes through.
  static void CheckCommands(QMainWindow* pForm, const Ref<IScanRoots>& pRoots, TGlobalOptions* pSettings,
                            std::function<void()> pOnDetailColumnsChanged = {});

  // Takes every root out of pRoots and disposes it, oldest first. A root the list does not
  // let go ends the loop, so a list that keeps its roots cannot hold the window.
  static void ClearRoots(const Ref<IScanRoots>& pRoots);

  // Whether a column of a type is to be shown.
  using TColumnRule = std::function<bool(const TColumnType& pType, const TCanonicalColumnInfo& pColumn)>;
  // Every column the details list offers (its default, then its additional columns), as
  // the column manager of pColumns types them, shown or hidden by pVisible; true when
  // anything changed.
  static bool ApplyDetailColumns(IViewTypeColumns* pColumns, const TColumnRule& pVisible);

  // What the window refreshes after a command changed the details list's columns (its
  // details presenter and the list's header); nothing without one.
  std::function<void()> OnDetailColumnsChanged;

protected:
  void InitializeCommands() override;

private:
  // The commands of the form's named actions whose names no command took.
  void RegisterActionCommands();
  void RegisterDetailColumnCommands();

  QPointer<QMainWindow> fMainForm;
  const Ref<IScanRoots> fRoots;
  TGlobalOptions* const fSettings;
};

// The keys the main window handles itself, before the focused control sees them. Keys that
// an enabled action of the window takes as its shortcut reach that action and never arrive
// here. In this order:
//
// - Ctrl+Shift+Alt+C runs the clipboard's script (TKRVClipBoardCommandHandler); its errors
//   are shown, and the key is used up.
// - Backspace in "DirectoryTree" or "DetailsList", while neither edits a name, runs
//   "ParentFolderAction" and is used up.
// - Ctrl with minus (main keyboard or keypad) in "DirectoryTree" runs
//   "ExcludePermanentlyAction" when it is enabled after its update.
// - F4 without modifiers gives the focus to "FolderComboPanel".
// - While debug logging is on, Ctrl+F7 switches the setting UIStyle to Light when the
//   window is dark, to Dark otherwise, and is used up.
//
// Controls and actions are found by their object names among the form's descendants (the
// actions among its direct children); a missing one leaves its key alone.
//
// Owned by the form (a child QObject); it watches the application's key events for the
// form's window. Threads: main thread.
#pragma once

#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QObject>
#include <functional>

class QKeyEvent;
class QMainWindow;
class TGlobalOptions;

class TMainFormKeyboard : public QObject
{
  Q_OBJECT

public:
  // pForm owns this object; pRoots are its scans; pSettings the main settings (not owned).
  TMainFormKeyboard(QMainWindow* pForm, Ref<IScanRoots> pRoots, TGlobalOptions* pSettings);
  ~TMainFormKeyboard() override;

  // The key handling above for a key pressed in the form; true when the key is used up.
  bool FormKeyDown(const QKeyEvent* pEvent);
  // Runs the form's action of that name after its update when it is enabled; false when it
  // did not run.
  bool RunAction(const QString& pActionName) const;

  // What the form refreshes when the clipboard's script changed the details list's columns
  // (its details presenter and the list's header).
  std::function<void()> OnDetailColumnsChanged;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // The form's control of that name, or nullptr.
  QWidget* Control(const char* pName) const;
  // Whether pControl is an item view that is editing a name.
  static bool IsEditing(const QWidget* pControl);

  QMainWindow* const fForm;
  const Ref<IScanRoots> fRoots;
  TGlobalOptions* const fSettings;
};

// The companion of each TQIVForm (TFormAssistant): what every window of the program does
// with keys, the mouse wheel and the session's end, whatever the window shows.
//
// - Hidden shortcuts (HandleShortCuts): Ctrl+Alt+C opens the window's settings file,
//   Ctrl+Alt+Shift+D switches the debug mode, Ctrl+Alt+Shift+E raises the test exception
//   (to the crash reporter), Ctrl+Alt+Shift+L puts the language code on the clipboard,
//   Alt+F12 opens the maker's support site. A key an action of the window takes as its
//   shortcut reaches its action and not this table.
// - Mnemonics: when two or more buttons of the window that can take the focus share the
//   pressed Alt+letter, each press moves the focus to the next of them, wrapping round.
// - The mouse wheel over a control that is not focused and does not take the wheel
//   itself scrolls the nearest scroll area around it by 20 per notch.
// - The session's end: the session manager's request to save asks the window's close
//   query once; the close that ends the session takes that answer without asking again.
//
// Owned by its form (a child QObject); main thread.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QSessionManager;
class QWheelEvent;
class QWidget;
class TQIVForm;

class TFormAssistant : public QObject
{
  Q_OBJECT

public:
  // The steps a scroll area's bar moves for one notch of the wheel.
  static constexpr int cWheelScrollStep = 20;

  // pForm: the served window (the parent; not owned by the assistant).
  explicit TFormAssistant(TQIVForm* pForm);

  // The close query of the window: the answer stored by the session's end when there is
  // one (used once), else pInheritedCloseQuery's.
  bool CloseQuery(const std::function<bool()>& pInheritedCloseQuery);

  // The hidden shortcuts of a key press; true when the key is used up. A null
  // pOpenConfigFile opens the global settings file.
  bool HandleShortCuts(const QKeyEvent* pEvent, const std::function<void()>& pOpenConfigFile);

  // Opens the global settings file for editing when there is one.
  static void OpenGlobalOptionsFile();

  // The session manager asks the program to save before the session ends: the window's
  // close query runs, its answer is kept for the close that follows, and a refusal
  // cancels the end of the session (through pManager when there is one).
  void QueryEndSession(QSessionManager* pManager);
  // The end of the session: pEnding closes the window; a cancelled end forgets the answer.
  void EndSession(bool pEnding);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // Moves the focus on to the next button of the pressed mnemonic; false when fewer
  // than two buttons have it (the key is then handled as usual).
  bool CycleMnemonic(const QKeyEvent* pEvent, bool pMove);
  // The wheel on its way up from the control under the mouse pointer to pReceiver.
  bool HandleWheel(QWidget* pReceiver, const QWheelEvent* pEvent);

  // Whether pWidget lies in the served window.
  bool InForm(const QObject* pObject) const;

  TQIVForm* fForm;
  bool fDoNotQueryClose = false;
  bool fQueryEndSessionResult = false;
};

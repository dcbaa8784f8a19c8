// The error dialogs that core code asks for. The user interface installs the host that
// shows them (modal, on the main thread); until then, and in runs without a user
// interface, a headless host writes the dialog's text to the message manager at level
// mlError. Any thread may call; the installed host decides how it reaches the main thread.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <exception>

class IQivDialogHost : public virtual IInterface
{
public:
  // A modal error dialog with pTitle (empty: the application's title), pMessage and a
  // single Close button.
  virtual void ShowErrorDialog(const QString& pTitle, const QString& pMessage) = 0;
};

class TDialog
{
public:
  TDialog() = delete;

  // Writes the exception to the message manager (level mlDebug, with pAdditionalMessage),
  // then shows an error dialog with the exception's message and pAdditionalMessage after
  // it on a new line (pAppendMessage) or before it. An empty message falls back to the
  // exception's what() text, then to its class name.
  static void ShowError(const std::exception& pException, const QString& pAdditionalMessage, bool pAppendMessage);
  // An error dialog with a title and a text.
  static void ShowError(const QString& pTitle, const QString& pMessage);

  // The dialog text ShowError(pException, ...) shows.
  static QString ErrorText(const std::exception& pException, const QString& pAdditionalMessage, bool pAppendMessage);

  // Installs the host; nullptr restores the headless one.
  static void SetHost(Ref<IQivDialogHost> pHost);
  static Ref<IQivDialogHost> Host();
};

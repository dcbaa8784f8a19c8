// The window of a sign-in by code (TDeviceCodePrompt): the address to open in a web browser
// and the code to enter there, a button that copies the code, and Cancel, which gives the
// sign-in up. It is not modal: the sign-in waits for the identity service on its own thread
// and closes the window when it ends.
//
// Register makes TDeviceCodePrompt show this window (a run with windows calls it once at
// start); the window is made, shown and closed on the main thread, whatever thread signs in.
#pragma once

#include "targets/remote/Qiv.RemoteStorage.DeviceCode.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TDeviceCodeDialog : public QDialog
{
  Q_OBJECT

public:
  // pCancel runs (once) when the user gives up: Cancel, Esc or the window's close box.
  TDeviceCodeDialog(const TDeviceCode& pCode, std::function<void()> pCancel, QWidget* pParent = nullptr);

  static void Register();

  // Closes the window without giving the sign-in up (the sign-in has ended).
  void Finish();
  // Puts the code on the clipboard.
  void CopyCode();

protected:
  void done(int pResult) override;

private:
  TDeviceCode fCode;
  std::function<void()> fCancel;
  bool fFinished = false;
  QLabel* fCodeLabel = nullptr;
  QPushButton* fCopyButton = nullptr;
};

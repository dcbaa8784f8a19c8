// A sign-in by a code shown to the user (the OAuth2 device-code flow of the SharePoint
// target): while the sign-in waits for the identity service, the user opens an address in a
// browser, anywhere, and enters the code there. TDeviceCodePrompt shows the code: in a run
// with windows through the window layer's dialog (SetShow, set once at start), otherwise on
// standard error. The user may give the sign-in up from the dialog.
//
// Threads: Show and its closer run on the signing-in thread; the cancel it is handed may be
// called from any thread, also after the sign-in has ended (it then does nothing).
#pragma once

#include <QString>
#include <functional>

struct TDeviceCode
{
  QString Host;     // the target the sign-in is for, as it may be shown
  QString UserCode; // what the user enters
  QString Address;  // where the user enters it
};

class TDeviceCodePrompt
{
public:
  TDeviceCodePrompt() = delete;

  // Ends the showing of a code.
  using TCloser = std::function<void()>;
  using TShow = std::function<TCloser(const TDeviceCode& pCode, std::function<void()> pCancel)>;

  // The window layer's way of showing a code; nil: standard error.
  static void SetShow(TShow pShow);
  // Shows pCode; the closer ends that once the sign-in is over, either way.
  static TCloser Show(const TDeviceCode& pCode, std::function<void()> pCancel);
  // The sentence that tells the user what to do.
  static QString Instruction(const TDeviceCode& pCode);
};

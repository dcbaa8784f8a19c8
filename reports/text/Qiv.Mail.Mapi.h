// The message handed to the user's mail program: xdg-email opens the mail program's
// compose window with the recipients, subject, body and attachments, and the user sends it
// from there. Whether the mail was sent cannot be known, and some mail programs drop
// attachments: a successful Send means "handed to the mail program", never "sent".
//
// xdg-email is started with an argument list, never through a shell: the recipients go as
// one mailto: URI, so no argument taken from the message starts with "-". An HTML body, and
// a body larger than cMaxInlineBody, goes as an attached file (Report.html, Report.txt) in a
// private temporary folder that lives until xdg-email has returned.
//
// Threads: Send blocks the calling thread until xdg-email returned (at most cHandOffTimeout).
#pragma once

#include "reports/text/Qiv.Mail.h"

#include <chrono>

class IMapiMessage : public virtual IMail
{
public:
  virtual bool ShowMapiClientWindow() const = 0;
  virtual void SetShowMapiClientWindow(bool pValue) = 0;
};

class TMapiMessage : public TMail, public virtual IMapiMessage
{
  Q_OBJECT

public:
  static constexpr qsizetype cMaxInlineBody = 100 * 1024;
  static constexpr std::chrono::seconds cHandOffTimeout{120};

  TMapiMessage() = default;

  // The mail program uses its own account: the sender is always empty.
  QString MailFrom() const override { return QString(); }
  void SetMailFrom(const QString&) override {}
  bool ShowMapiClientWindow() const override { return fShowMapiClientWindow; }
  void SetShowMapiClientWindow(bool pValue) override { fShowMapiClientWindow = pValue; }

  // Raises EMailException when a recipient is not valid (none is fine: the user fills them
  // in), an attachment is missing, or xdg-email cannot be found or started, fails or does
  // not return in time.
  void Send() override;

private:
  bool fShowMapiClientWindow = true;
};

// The message sent over SMTP with libcurl: body and attachments as MIME parts, the server of
// an ISmtpTransportSettings.
//
// Transport security: with UseSSL, port 465 is implicit TLS and every other port STARTTLS;
// TLS is also required whenever a password is set or the settings ask for a login, so a
// login never crosses the wire in clear. The server's certificate and name are always
// checked (against the CA file of the settings when one is set). With UseSSL a failed
// attempt is tried once more with the other TLS form, never without TLS.
//
// A login the settings require must happen: a server that offers no authentication fails
// the mail before any byte of the message is sent.
//
// The password is handed to libcurl alone: it is never part of a URL, an error text or a
// log line, and a server reply that repeats it has it masked.
//
// Threads: Send runs on the calling thread (a worker or, in a silent run, the caller); one
// message is sent by one thread at a time. The settings are only read.
#pragma once

#include "reports/text/Qiv.Mail.Smtp.h"
#include "reports/text/Qiv.Mail.h"

class TSmtpMetaMail : public TMail
{
  Q_OBJECT

public:
  // Keeps pTransportSettings (not a copy).
  explicit TSmtpMetaMail(const Ref<ISmtpTransportSettings>& pTransportSettings);

  Ref<ISmtpTransportSettings> TransportSettings() const { return fTransportSettings; }

  // Raises EMailException: invalid addresses or settings, a line break in the subject, a
  // missing attachment, or the server's refusal (its reply, password masked).
  void Send() override;

private:
  Ref<ISmtpTransportSettings> fTransportSettings;
};

// The CDO transport: its settings (the SMTP settings plus sender port, connection time-out
// and authentication type; property "CdoTransportSettings" of the settings object) and the
// message class of the e-mail defaults (property "Mail"), TCdoMessage.
//
// Threads: as the SMTP settings and TMail (one thread at a time).
#pragma once

#include "reports/text/Qiv.Mail.Smtp.h"
#include "reports/text/Qiv.Mail.h"

#include <QString>
#include <cstdint>

// The values of the CDO smtpauthenticate field (0, 1, 2).
enum TCdoAuthenticationType : uint8_t { cdoAnonymous, cdoBasic, cdoNTLM };
QIV_ENUM_NAMES(TCdoAuthenticationType, "cdoAnonymous", "cdoBasic", "cdoNTLM");

enum TCdoCharset : uint8_t {
  ccBIG5,
  ccEUC_JP,
  ccEUC_KR,
  ccGB2312,
  ccISO_2022_JP,
  ccISO_2022_KR,
  ccISO_8859_1,
  ccISO_8859_2,
  ccISO_8859_3,
  ccISO_8859_4,
  ccISO_8859_5,
  ccISO_8859_6,
  ccISO_8859_7,
  ccISO_8859_8,
  ccISO_8859_9,
  ccKOI8_R,
  ccShift_JIS,
  ccUS_ASCII,
  ccUTF_7,
  ccUTF_8,
  ccISO_8859_15
};
QIV_ENUM_NAMES(TCdoCharset, "ccBIG5", "ccEUC_JP", "ccEUC_KR", "ccGB2312", "ccISO_2022_JP", "ccISO_2022_KR",
               "ccISO_8859_1", "ccISO_8859_2", "ccISO_8859_3", "ccISO_8859_4", "ccISO_8859_5", "ccISO_8859_6",
               "ccISO_8859_7", "ccISO_8859_8", "ccISO_8859_9", "ccKOI8_R", "ccShift_JIS", "ccUS_ASCII", "ccUTF_7",
               "ccUTF_8", "ccISO_8859_15");

struct TCdoCharsetHelper
{
  // The MIME name written for the charset ("utf-8"); another value raises
  // EUnknownEnumException.
  static QString ToMimeName(TCdoCharset pValue);
};

class ICdoTransportSettings : public virtual ISmtpTransportSettings
{
public:
  virtual int GetSenderPort() const = 0;
  // 0..65535; another value raises EInvalidArgumentValue ("Invalid sender port: N").
  virtual void SetSenderPort(int pValue) = 0;
  // Seconds.
  virtual int ConnectionTimeout() const = 0;
  virtual void SetConnectionTimeout(int pValue) = 0;
  virtual TCdoAuthenticationType AuthenticationType() const = 0;
  virtual void SetAuthenticationType(TCdoAuthenticationType pValue) = 0;
  // The SMTP fields, then sender port, authentication type,
  // IsAuthenticationRequired := (authentication type is not cdoAnonymous), time-out.
  virtual void Assign(ICdoTransportSettings* pValue) = 0;
  using ISmtpTransportSettings::Assign;
};

class TCdoTransportSettings : public TSmtpTransportSettings, public virtual ICdoTransportSettings
{
  Q_OBJECT
  Q_PROPERTY(int ConnectionTimeout READ ConnectionTimeout WRITE SetConnectionTimeout)
  Q_PROPERTY(TCdoAuthenticationType AuthenticationType READ AuthenticationType WRITE SetAuthenticationType)
  Q_PROPERTY(int SenderPort READ GetSenderPort WRITE SetSenderPort)

public:
  // The SMTP defaults; sender port 2, time-out 60 s, anonymous.
  Q_INVOKABLE TCdoTransportSettings() = default;

  int GetSenderPort() const override { return fSenderPort; }
  void SetSenderPort(int pValue) override;
  int ConnectionTimeout() const override { return fConnectionTimeout; }
  void SetConnectionTimeout(int pValue) override { fConnectionTimeout = pValue; }
  TCdoAuthenticationType AuthenticationType() const override { return fAuthenticationType; }
  void SetAuthenticationType(TCdoAuthenticationType pValue) override { fAuthenticationType = pValue; }
  void Assign(ICdoTransportSettings* pValue) override;
  // The CDO form when pValue also offers ICdoTransportSettings, else the SMTP fields only
  // (this object's CDO options stay).
  void Assign(ISmtpTransportSettings* pValue) override;

  // The SMTP check; then, for an authentication other than cdoAnonymous, an empty user
  // name or password gives "Username and/or password not valid." instead.
  bool IsValid() override;

private:
  int fSenderPort = 2;
  int fConnectionTimeout = 60;
  TCdoAuthenticationType fAuthenticationType = cdoAnonymous;
};

// A mail sent through the CDO transport. Its settings object is its own unless it was
// created with CDO settings to share.
class TCdoMessage : public TMail
{
  Q_OBJECT

public:
  // With its own new CDO transport settings (the e-mail defaults of the settings object).
  Q_INVOKABLE TCdoMessage();
  // Keeps pTransportSettings (shared, not copied); nil gives its own new settings.
  explicit TCdoMessage(ICdoTransportSettings* pTransportSettings);
  // Its own new CDO settings, assigned from pTransportSettings.
  explicit TCdoMessage(ISmtpTransportSettings* pTransportSettings);

  Ref<ICdoTransportSettings> TransportSettings() const { return fTransportSettings; }
  // Assigns pValue to this message's settings object (a copy, not a shared reference).
  void SetTransportSettings(ISmtpTransportSettings* pValue);
  TCdoCharset Encoding() const { return fEncoding; }
  void SetEncoding(TCdoCharset pValue) { fEncoding = pValue; }

  // Checks the recipients (EMailException "No valid email address was specified for
  // "Mail To"."); sending itself is not available in this build and raises EMailException.
  void Send() override;

private:
  Ref<ICdoTransportSettings> fTransportSettings;
  TCdoCharset fEncoding = ccUTF_8;
};

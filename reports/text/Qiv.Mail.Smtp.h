// The SMTP server settings that the e-mail options edit and the settings file keeps
// (property "MailTransportSettings" of the settings object).
//
// The password: held in clear only in memory. In the settings store it is written only in
// the crypt provider's authenticated form ("KV1:..."), keyed by the settings' pass phrase
// (SettingsPassPhrase of the crypt provider unit); a value without that prefix is the older
// scrambled form and is still read. It is never logged and never part of an error text.
//
// Threads: the settings object is changed on the main thread; a sender only reads it.
#pragma once

#include "core/base/Qiv.Validate.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"

#include <QObject>
#include <QString>
#include <cstdint>

class ICdoTransportSettings;

class ISmtpTransportSettings : public virtual IValidate
{
public:
  virtual QString Username() const = 0;
  virtual void SetUsername(const QString& pValue) = 0;
  virtual QString Password() const = 0;
  virtual void SetPassword(const QString& pValue) = 0;
  virtual int ServerPort() const = 0;
  virtual void SetServerPort(int pValue) = 0;
  virtual QString ServerAddress() const = 0;
  virtual void SetServerAddress(const QString& pValue) = 0;
  virtual bool UseSSL() const = 0;
  virtual void SetUseSSL(bool pValue) = 0;
  virtual bool IsAuthenticationRequired() const = 0;
  virtual void SetIsAuthenticationRequired(bool pValue) = 0;
  // A file of trusted certificates (PEM) for the server's certificate; empty: the system's.
  virtual QString CAFile() const = 0;
  virtual void SetCAFile(const QString& pValue) = 0;
  // Copies server address, user name, password, port, UseSSL, the CA file and
  // IsAuthenticationRequired;
  // from settings that also offer ICdoTransportSettings, IsAuthenticationRequired becomes
  // true exactly when their authentication type is not cdoAnonymous.
  virtual void Assign(ISmtpTransportSettings* pValue) = 0;
};

class TSmtpTransportSettings : public TQIVSerializableObject, public virtual ISmtpTransportSettings
{
  Q_OBJECT
  Q_PROPERTY(QString Username READ Username WRITE SetUsername)
  // Written and read by WriteProperties / ReadProperties in its protected form only.
  Q_PROPERTY(QString Password READ Password WRITE SetPassword STORED false)
  Q_PROPERTY(QString ServerAddress READ ServerAddress WRITE SetServerAddress)
  Q_PROPERTY(int ServerPort READ ServerPort WRITE SetServerPort)
  Q_PROPERTY(bool UseSSL READ UseSSL WRITE SetUseSSL)
  Q_PROPERTY(bool IsAuthenticationRequired READ IsAuthenticationRequired WRITE SetIsAuthenticationRequired)
  Q_PROPERTY(QString CAFile READ CAFile WRITE SetCAFile)

public:
  // No server, port 25, no SSL, no login.
  Q_INVOKABLE TSmtpTransportSettings() = default;

  QString Username() const override { return fUsername; }
  void SetUsername(const QString& pValue) override { fUsername = pValue; }
  QString Password() const override { return fPassword; }
  void SetPassword(const QString& pValue) override { fPassword = pValue; }
  int ServerPort() const override { return fServerPort; }
  void SetServerPort(int pValue) override { fServerPort = pValue; }
  QString ServerAddress() const override { return fServerAddress; }
  void SetServerAddress(const QString& pValue) override { fServerAddress = pValue; }
  bool UseSSL() const override { return fUseSSL; }
  void SetUseSSL(bool pValue) override { fUseSSL = pValue; }
  bool IsAuthenticationRequired() const override { return fIsAuthenticationRequired; }
  void SetIsAuthenticationRequired(bool pValue) override { fIsAuthenticationRequired = pValue; }
  QString CAFile() const override { return fCAFile; }
  void SetCAFile(const QString& pValue) override { fCAFile = pValue; }
  void Assign(ISmtpTransportSettings* pValue) override;

  // Server address set and valid (dotted host name, word-character name or IP address),
  // port 0..65535. User name and password are not checked here.
  bool IsValid() override;
  QString ErrorMessage() override { return fErrorMessage; }

  // CAFile only when one is set: files of settings without one stay as they were.
  bool IsPropertyStored(const QMetaProperty& pProperty) const override;

  // The published properties, then "Password" in its protected form (empty stays empty).
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // The published properties, then "Password": the protected form is decrypted, an older
  // scrambled value unscrambled. A value that does not decrypt leaves the password empty
  // and writes a warning (without the value) to the message log.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

  // The text stored for a password, and back. Protect raises ECryptProviderException when
  // the crypt provider fails; Unprotect raises for a protected value that does not decrypt.
  static QString ProtectPassword(const QString& pPassword);
  static QString UnprotectPassword(const QString& pStoredText);
  // The key of the older scrambled form, kept for reading older files.
  static constexpr uint16_t cLegacyPasswordKey = 0x5A3C;

protected:
  void SetErrorMessage(const QString& pValue) { fErrorMessage = pValue; }
  // The SMTP fields alone, without the CDO rule for IsAuthenticationRequired.
  void AssignSmtpFields(ISmtpTransportSettings* pValue);

private:
  QString fServerAddress;
  int fServerPort = 25;
  bool fUseSSL = false;
  QString fUsername;
  QString fPassword;
  bool fIsAuthenticationRequired = false;
  QString fCAFile;
  QString fErrorMessage;
};

// TSSHLoginInformation: the server, port and user of an SSH login as the settings keep it.
// Only those three are published; the password is a plain member, so an object written
// into the settings (or any store) never carries it. Registered as a persistent class
// ("Qiv.SSH.Config"), so that a stored object is made again from its class name.
//
// A value object: made with Make<TSSHLoginInformation>(), used by one thread at a time.
#pragma once

#include "core/persistence/Qiv.RTTIUtils.h"
#include "enumerators/Qiv.Net.URL.h"

#include <QString>

class TSSHLoginInformation : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(QString ServerName READ ServerName WRITE SetServerName)
  Q_PROPERTY(int Port READ Port WRITE SetPort)
  Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)

public:
  // No server, port 22, no user, no password.
  Q_INVOKABLE TSSHLoginInformation() = default;
  // A copy of pValue (without its password when pIgnorePassword).
  TSSHLoginInformation(const TSSHLoginInformation& pValue, bool pIgnorePassword);

  static constexpr int cDefaultPort = 22;

  // Server, port, user and, unless pIgnorePassword, the password of pValue.
  void Assign(const TSSHLoginInformation& pValue, bool pIgnorePassword);
  // The host, port (22 when the address names none), user and, unless pIgnorePassword,
  // the password of pUrl.
  void Assign(const TURL& pUrl, bool pIgnorePassword);
  // TPersistent's form: another login record, password included.
  void Assign(TPersistent* Source) override;
  // No server, user or password, and port 22.
  bool IsEmpty() const;
  // Whether pValue names this login: the same host and user (letter case ignored), the
  // same port (22 when the address names none) and the same password (exactly).
  bool Equals(const TURL& pValue) const;

  QString ServerName() const { return fServerName; }
  void SetServerName(const QString& pValue) { fServerName = pValue; }
  int Port() const { return fPort; }
  void SetPort(int pValue) { fPort = pValue; }
  QString UserName() const { return fUserName; }
  void SetUserName(const QString& pValue) { fUserName = pValue; }
  // Not published: never written to the settings.
  QString Password() const { return fPassword; }
  void SetPassword(const QString& pValue) { fPassword = pValue; }

private:
  static int PortOf(const TURL& pUrl) { return pUrl.Port == 0 ? cDefaultPort : int(pUrl.Port); }

  QString fServerName;
  int fPort = cDefaultPort;
  QString fUserName;
  QString fPassword;
};

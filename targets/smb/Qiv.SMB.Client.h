// The servers and shares of the network over libsmbclient (SMB2 and later): one library
// context per session, so that one session serves every thread of a scan and each folder
// listing is one call. The library is not safe for threads (its configuration and its
// temporary memory are process-wide), so every call into it, on any session, is made
// under one process-wide lock: a server that stops answering holds the other listings
// back until its time-out.
//
// Sign-in: the account of a server comes from the process-wide credential store
// (TSmbCredentialStore), held in memory only and handed to the library through its
// authentication callback; without an entry the session signs in as guest. No password
// reaches an address, an argument vector, a log line or an error text.
//
// A server that stops answering is cut off by the session's time-out: the call fails with
// an EOSError that names the server and the time-out (ERROR_TIMEOUT).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/time/Qiv.FileTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct _SMBCCTX;

// The port and the time-out sessions are made with; process-wide, any thread may ask.
// Until SetCurrent, the port is the SmbPort setting's (TNetSettings).
struct TSmbSettings
{
  static constexpr uint16_t cDefaultPort = 445;
  static constexpr int cDefaultTimeOutMs = 20000;

  uint16_t Port = cDefaultPort;
  int TimeOutMs = cDefaultTimeOutMs;

  static TSmbSettings Current();
  static void SetCurrent(const TSmbSettings& pSettings);
  // Current answers the program's settings again (as before the first SetCurrent).
  static void UseProgramSettings();
};

// An account for a server. The password is an unshared copy, wiped when the object goes.
struct TSmbCredentials
{
  QString User;
  QString Domain;
  QByteArray Password;

  TSmbCredentials() = default;
  TSmbCredentials(QString pUser, QString pDomain, const QByteArray& pPassword);
  TSmbCredentials(const TSmbCredentials& pOther);
  TSmbCredentials& operator=(const TSmbCredentials& pOther);
  ~TSmbCredentials();
  bool IsEmpty() const { return User.isEmpty(); }
};

// The accounts supplied for servers (by host name, compared without letter case): those
// Set here, else the SmbServerAccounts setting's (TNetSettings) with the login store's
// password ("ACCOUNT TAB smb TAB SERVER", ACCOUNT as the setting writes it).
class TSmbCredentialStore
{
public:
  static void Set(const QString& pServer, const TSmbCredentials& pCredentials);
  static void Remove(const QString& pServer);
  // Empty when nothing was supplied for pServer.
  static TSmbCredentials Get(const QString& pServer);
};

// One entry of a listing: a share of a server, or an item of a share's folder.
struct TSmbEntry
{
  enum TKind : uint8_t { skDiskShare, skPrinterShare, skDeviceShare, skIpcShare, skFolder, skFile, skOther };

  QString Name;
  TKind Kind = skOther;
  QString Comment;
  int64_t Size = 0;
  // The DOS attribute word the server reports (directory 16, hidden 2, ...).
  uint32_t Attributes = 0;
  TQivFileTime LastWrite;
  TQivFileTime LastAccess;
  TQivFileTime Creation;
};

class TSmbSession : public TInterfacedObject
{
public:
  explicit TSmbSession(const TSmbSettings& pSettings = TSmbSettings::Current());
  ~TSmbSession() override;
  TSmbSession(const TSmbSession&) = delete;
  TSmbSession& operator=(const TSmbSession&) = delete;

  const TSmbSettings& Settings() const { return fSettings; }

  // Every share pServer lists (the interprocess share included). Raises EOSError.
  std::vector<TSmbEntry> ListShares(const QString& pServer);
  // The items of a folder: pSegments are the share and the folders below it, as names.
  // "." and ".." are left out. Raises EOSError.
  std::vector<TSmbEntry> ListFolder(const QString& pServer, const QStringList& pSegments);

  // "smb://server/" and every segment percent-encoded, so that "%", "#", "?" and
  // non-ASCII letters in names reach the server as they are.
  static QByteArray Url(const QString& pServer, const QStringList& pSegments);

private:
  [[noreturn]] void RaiseListError(const QString& pWhat, int pErrorCode, int64_t pElapsedMs) const;

  TSmbSettings fSettings;
  _SMBCCTX* fContext = nullptr; // used under the library's lock
};

// Object-store servers for the tests of the cloud targets, each on 127.0.0.1 with a port
// chosen at start and its data in a temporary folder of its own, stopped by process id when
// the object goes (also when a test fails). UnavailableReason says which of the peer's
// programs this machine lacks (empty when it has them all; scripts/setup installs all of
// them); Start answers false with the reason when the peer is missing or did not come up:
//   TS3TestPeer       s3rver (npm, tests/peers): an S3 service that takes any signature;
//   TAzuriteTestPeer  azurite-blob (npm, tests/peers): Azure Blob storage that checks SharedKey
//                     signatures of the development account;
//   TWebDavTestPeer   Debian's apache2 with mod_dav over http and https (a self-signed
//                     certificate for IP 127.0.0.1 made at start), Basic sign-in, and a
//                     folder that is read without one;
//   TFaultProxy       tests/peers/fault-proxy.py in front of one of them, injecting one fault.
// As root, the WebDAV peer's folder is given to 65534 and apache2 runs as 65534 (setpriv).
#pragma once

#include "tests/support/TestPeerProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

// The folder of the npm peers and the fault proxy (tests/peers in the source tree).
QString TestPeersFolder();

class TS3TestPeer
{
public:
  // The buckets s3rver makes at start.
  explicit TS3TestPeer(QStringList pBuckets = {QStringLiteral("b1")});
  ~TS3TestPeer();
  TS3TestPeer(const TS3TestPeer&) = delete;
  TS3TestPeer& operator=(const TS3TestPeer&) = delete;

  static std::string UnavailableReason();
  bool Start(std::string& pWhyNot);
  void Stop() noexcept { fProcess.Stop(); }
  pid_t ProcessId() const { return fProcess.ProcessId(); }

  int Port() const { return fPort; }
  // "http://127.0.0.1:PORT" (path-style addresses: ENDPOINT/BUCKET/KEY).
  QString Endpoint() const;
  const QStringList& Buckets() const { return fBuckets; }
  // Where s3rver keeps the buckets (one folder each).
  QString DataFolder() const;
  // s3rver's own access key pair (it takes any signature, these are what clients configure).
  static QString AccessKey() { return QStringLiteral("S3RVER"); }
  static QString SecretKey() { return QStringLiteral("S3RVER"); }

private:
  QStringList fBuckets;
  QTemporaryDir fFolder;
  int fPort = 0;
  TPeerProcess fProcess;
};

class TAzuriteTestPeer
{
public:
  TAzuriteTestPeer();
  ~TAzuriteTestPeer();
  TAzuriteTestPeer(const TAzuriteTestPeer&) = delete;
  TAzuriteTestPeer& operator=(const TAzuriteTestPeer&) = delete;

  static std::string UnavailableReason();
  bool Start(std::string& pWhyNot);
  void Stop() noexcept { fProcess.Stop(); }
  pid_t ProcessId() const { return fProcess.ProcessId(); }

  int Port() const { return fPort; }
  // "http://127.0.0.1:PORT/devstoreaccount1" (the emulator's path-style account address).
  QString Endpoint() const;
  // The development account and its published key (base64): test values only.
  static QString Account() { return QStringLiteral("devstoreaccount1"); }
  static QString Key()
  {
    return QStringLiteral("Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw==");
  }

private:
  QTemporaryDir fFolder;
  int fPort = 0;
  TPeerProcess fProcess;
};

class TWebDavTestPeer
{
public:
  TWebDavTestPeer();
  ~TWebDavTestPeer();
  TWebDavTestPeer(const TWebDavTestPeer&) = delete;
  TWebDavTestPeer& operator=(const TWebDavTestPeer&) = delete;

  static std::string UnavailableReason();
  bool Start(std::string& pWhyNot);
  void Stop() noexcept { fProcess.Stop(); }
  pid_t ProcessId() const { return fProcess.ProcessId(); }

  int HttpPort() const { return fHttpPort; }
  int HttpsPort() const { return fHttpsPort; }
  // "http://127.0.0.1:PORT/dav/" and "https://127.0.0.1:PORT/dav/": the served folder.
  QString HttpUrl() const;
  QString HttpsUrl() const;
  // "http://127.0.0.1:PORT/open/" and "https://...": a folder that is listed and read
  // without a login; every other method (PUT, DELETE, COPY, MKCOL, ...) needs the login.
  QString OpenHttpUrl() const;
  QString OpenHttpsUrl() const;
  // "https://127.0.0.1:PORT/to-http/": answered with a redirect to the http address of /dav/.
  QString RedirectToHttpUrl() const;
  // The served folders, for the test to fill; give what it puts there to the server with
  // GiveToServer when the server is to change it.
  QString DavFolder() const;
  QString OpenFolder() const;
  bool GiveToServer(const QString& pPath) const;
  // The server's self-signed certificate (PEM), the CA file a client trusts it through.
  QString CertificateFile() const;
  // The Basic sign-in the server accepts.
  static QString User() { return QStringLiteral("korvtest"); }
  static QString Password() { return QStringLiteral("dav-Test-pass 1"); }

private:
  QTemporaryDir fFolder;
  int fHttpPort = 0;
  int fHttpsPort = 0;
  TPeerProcess fProcess;
};

class TFaultProxy
{
public:
  enum class TKind {
    None,      // every request passes through
    SlowDown,  // 503 with an S3 "SlowDown" error body
    Throttle,  // 429 with "Retry-After: RetryAfter"
    Truncate,  // a listing rewritten to IsTruncated true with an empty NextMarker
    Reset,     // the connection is reset after the request was read
    Stall,     // the headers of a 200 answer, then nothing
    EntityBomb // 200 with an XML listing whose declared entities expand to each other
  };
  struct TFault
  {
    TKind Kind = TKind::None;
    // Only the first this many faultable requests get the fault (then pass through); -1: all.
    int First = -1;
    // Only requests whose path and query match this (Python) regular expression; empty: all.
    QString Match;
    int RetryAfter = 1;
  };
  // What the proxy saw so far.
  struct TCounts
  {
    int Requests = -1;
    int Faulted = -1;
    int Forwarded = -1;
    int Matched = -1; // requests whose path and query matched TFault::Match (all without one)
  };

  TFaultProxy();
  ~TFaultProxy();
  TFaultProxy(const TFaultProxy&) = delete;
  TFaultProxy& operator=(const TFaultProxy&) = delete;

  static std::string UnavailableReason();
  // Starts the proxy in front of 127.0.0.1:pUpstreamPort.
  bool Start(int pUpstreamPort, const TFault& pFault, std::string& pWhyNot);
  void Stop() noexcept { fProcess.Stop(); }
  pid_t ProcessId() const { return fProcess.ProcessId(); }

  int Port() const { return fPort; }
  QString Endpoint() const;
  // Read from the proxy's counts file; -1 values when it cannot be read.
  TCounts Counts() const;

private:
  QTemporaryDir fFolder;
  int fPort = 0;
  TPeerProcess fProcess;
};

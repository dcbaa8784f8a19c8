// The network as a scan target, over SMB (libsmbclient):
// - TShareEnumerator: the shares of one server ("\\server"), each a folder; the
//   interprocess share IPC$ is never listed; names ending in "$" are hidden shares;
// - TSmbFolderEnumerator: a folder of a share ("\\server\share\folder"), listed in one
//   call of the scan's session;
// - TIpV4ClassCNetEnumerator: the computers of a class-C pattern ("\\192.168.1.*"): the
//   addresses whose last number matches are probed at once on the SMB port (non-blocking
//   connects, one time-out for all), and those that accept become computer folders;
// - TNetworkComputerEnumerator: every computer of the network ("\\*" or "\\"): those that
//   announce "_smb._tcp" through Avahi (TAvahiBrowser), where a system bus runs, then
//   those of the class-C nets of this computer's interfaces that answer on the SMB port,
//   each once. Without a bus, or when Avahi is missing or answers an error, the debug log
//   says why and the class-C probe alone finds the computers.
//   NetBIOS browsing (SMB1) is not offered: Samba turns it off by default.
//
// Every enumerator of one scan shares one session (TSmbSession), found through the scan's
// root enumerator. Each enumerator is driven by one thread at a time.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/smb/Qiv.Avahi.Browser.h"
#include "targets/smb/Qiv.SMB.Client.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// An enumerator that holds the SMB session of its scan.
class ISmbSessionProvider : public virtual IInterface
{
public:
  virtual Ref<TSmbSession> SmbSession() = 0;
};

// The session of the scan that pOptions belong to: the root enumerator's, or a new one.
Ref<TSmbSession> SmbSessionFor(const THierarchicalEnumeratorOptions& pOptions);

class TShareEnumerator : public TBaseVisualHierarchicalEnumerator, public virtual ISmbSessionProvider
{
public:
  // pServerName empty raises EArgumentNilException; "\\" is put in front when missing.
  // pSession nil: the scan's (SmbSessionFor).
  TShareEnumerator(const QString& pServerName, const THierarchicalEnumeratorOptions& pOptions,
                   Ref<TSmbSession> pSession = nullptr);
  explicit TShareEnumerator(const QString& pServerName);

  // "\\server" (not "\\*", no wildcard): a share enumerator; otherwise nil.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  QString GetObjectName() override;
  QString GetEnumeratedPath() const override { return fServerName; }
  // The shares carry no owners or permissions that this program reads.
  TEnumeratorCapabilities GetCapabilities() const override { return TEnumeratorCapabilities{ecNoSecurityInfo}; }
  // 18 (folder, hidden) for names ending in "$", else 16.
  TAttributes GetAttributes() override;
  // The share's folder ("\\server\share"), listed through this enumerator's session.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  Ref<TSmbSession> SmbSession() override { return fSession; }

  // The kind of the current share; skOther before the first Next.
  TSmbEntry::TKind CurrentKind() const;

private:
  QString fServerName; // "\\server"
  Ref<TSmbSession> fSession;
  std::optional<std::vector<TSmbEntry>> fShares;
  int fIterator = -1;
};

class TSmbFolderEnumerator : public TBaseHierarchicalEnumerator, public virtual ISmbSessionProvider
{
public:
  // pPath "\\server\share[\folder...]" ("/" counts as a delimiter too).
  TSmbFolderEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                       Ref<TSmbSession> pSession = nullptr);

  // "\\server\share..." without wildcards: a folder enumerator; otherwise nil.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  // The server and the segments of a share path; false when pPath is none.
  static bool SplitSharePath(const QString& pPath, QString& pServer, QStringList& pSegments);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  QString GetObjectName() override;
  QString GetEnumeratedPath() const override { return fEnumeratedPath; }
  // The items carry no owners or permissions that this program reads.
  TEnumeratorCapabilities GetCapabilities() const override { return TEnumeratorCapabilities{ecNoSecurityInfo}; }
  TAttributes GetAttributes() override;
  int64_t GetSize() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  Ref<TSmbSession> SmbSession() override { return fSession; }

private:
  const TSmbEntry* Current() const;

  QString fServer;
  QStringList fSegments;
  QString fEnumeratedPath; // "\\server\share\folder"
  Ref<TSmbSession> fSession;
  std::optional<std::vector<TSmbEntry>> fItems;
  int fIterator = -1;
};

// The addresses of a class-C pattern that accept connections on the SMB port.
class TIpV4ClassCNetEnumerator : public TBaseHierarchicalEnumerator, public virtual IHighLatency
{
public:
  static constexpr int cDefaultProbeTimeOutMs = 1000;

  // pNetwork e.g. "192.168.1.*"; pPort 0: the SMB settings' port.
  TIpV4ClassCNetEnumerator(const QString& pNetwork, const THierarchicalEnumeratorOptions& pOptions, uint16_t pPort = 0,
                           int pProbeTimeOutMs = cDefaultProbeTimeOutMs);

  // "\\a.b.c.PATTERN" with "*" or "?" in the last part (see the class comment); else nil.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  // The last numbers from 1 to 254 that pLastPart matches as a wildcard mask.
  static std::vector<int> Candidates(const QString& pLastPart);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  // The network prefix and the current number, e.g. "192.168.1.17".
  QString GetObjectName() override;
  // "\\" + the object name.
  QString GetFullPath() override;
  // "\\192.168.1.*".
  QString GetEnumeratedPath() const override;
  TAttributes GetAttributes() override { return 16; }
  // The shares of the computer.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;

private:
  void Probe();

  QString fNetworkPrefix; // "192.168.1."
  QString fLastPart;      // "*"
  uint16_t fPort;
  int fProbeTimeOutMs;
  std::optional<std::vector<int>> fAnswering;
  int fIterator = -1;
};

// Every computer of the network (see the unit comment).
class TNetworkComputerEnumerator : public TBaseHierarchicalEnumerator
{
public:
  // Where the enumerator looks: the class-C nets (empty: LocalClassCNetworks), their
  // port (0: the SMB settings') and how long Avahi is given for its list and each call.
  struct TSetup
  {
    QStringList Networks;
    uint16_t Port = 0;
    int AvahiTimeOutMs = TAvahiBrowser::cDefaultTimeOutMs;
    int AvahiCallTimeOutMs = TAvahiBrowser::cDefaultCallTimeOutMs;
  };

  explicit TNetworkComputerEnumerator(const THierarchicalEnumeratorOptions& pOptions);
  TNetworkComputerEnumerator(const THierarchicalEnumeratorOptions& pOptions, TSetup pSetup);

  // "\\*" or "\\": a new enumerator; otherwise nil.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }

  // Whether a system bus is there to ask Avahi on (DBUS_SYSTEM_BUS_ADDRESS, or the
  // socket of the standard address accepting a connection).
  static bool SystemBusRuns();
  // The class-C patterns of this computer's IPv4 interfaces (up, not loopback), each once.
  static QStringList LocalClassCNetworks();

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  QString GetObjectName() override;
  QString GetFullPath() override;
  QString GetEnumeratedPath() const override { return QStringLiteral("\\\\*"); }
  TAttributes GetAttributes() override { return 16; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;

  // The debug line of the enumeration's start: what Avahi gave, or why it was not asked
  // or not heard; empty before the first Next.
  QString BrowseNote() const { return fBrowseNote; }

private:
  // Asks Avahi (where a system bus runs) and fills fAnnounced, fSeen and fBrowseNote;
  // false when the scan was stopped meanwhile.
  bool BrowseAvahi();

  TSetup fSetup;
  QString fBrowseNote;
  std::vector<TAvahiBrowseResult::TComputer> fAnnounced;
  int fAnnouncedIndex = -1;
  std::optional<QStringList> fNetworks;
  int fNetworkIndex = -1;
  Ref<IHierarchicalEnumerator> fChild;
  QStringList fSeen;
};

// Registers the four classes with the enumerator factory (at the front: the local-folder
// enumerators take any text for a path, and these answer only network addresses).
void RegisterNetworkEnumerators();

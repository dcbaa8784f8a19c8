// The computer's place in a network: whether it is joined to a domain and to which, a
// controller of that domain, network drive mappings and connections with explicit
// credentials; and three host functions (reverse lookup, host-name and port checks).
//
// On Linux the join state is the realm join that platform/Platform.Network reads from the
// configuration files (a member of a realm is in a domain, any other computer in a
// workgroup); only this computer can be asked. Mounting network shares is the
// administrator's business: drive mappings and connections answer 50 (not supported), and
// a connection attempt is logged as a warning without its password.
//
// Caches: the join state per computer name and the controller of the computer's domain are
// asked once per process (a failed join query is not kept). Any thread may call anything.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// The join states, in the order and with the values Windows gives them.
enum TNetSetupJoinStatus : uint8_t {
  jsNetSetupUnknownStatus,
  jsNetSetupUnjoined,
  jsNetSetupWorkgroupName,
  jsNetSetupDomainName,
  jsNetSetupAzureAdJoined,
  jsNetSetupJoinedByAzureAdJoin
};

struct TNetJoinInformation
{
  QString DomainOrWorkgroupName;
  TNetSetupJoinStatus JoinStatus = jsNetSetupUnknownStatus;
};

class TNetwork
{
public:
  TNetwork() = delete;

  // Flags of network connections, as Windows numbers them.
  static constexpr uint32_t CONNECT_TEMPORARY = 4;
  static constexpr uint32_t CONNECT_INTERACTIVE = 8;
  static constexpr uint32_t CONNECT_PROMPT = 16;

  // The join state of a computer (empty, "." or one of this computer's names: this
  // computer), cached for good. The query runs on the global worker pool and is waited for
  // at most 5,000 ms. Raises EOSError when it fails or does not finish in time (1460), or
  // for another computer (50).
  static TNetJoinInformation GetJoinInformation(const QString& pComputername);
  // Its JoinStatus; on EOSError the message is logged at error level and the answer is
  // jsNetSetupUnknownStatus.
  static TNetSetupJoinStatus GetJoinStatus(const QString& pComputername);
  // GetJoinStatus = jsNetSetupDomainName; writes "Part of Domain: True" (or "False") at
  // debug level.
  static bool IsPartOfDomain(const QString& pComputername = QString());
  // The domain's name when joined to one, otherwise empty (also on EOSError, logged).
  static QString GetMachineDomainName(const QString& pComputername = QString());
  // A controller (host name) of domain pSystem, or of this computer's domain when pSystem
  // is empty (that answer, an empty one too, is kept for the process); empty when the
  // configuration names none. Never raises.
  static QString GetDomainController(const QString& pSystem = QString());

  // Not supported here: 50.
  static uint32_t RefreshNetworkDriveMapping(QChar pDriveLetter, bool pInteractive);
  // For the administrator (effective user root): RefreshNetworkDriveMapping for A to Z,
  // results ignored.
  static void RefreshNetworkDriveMappings();
  // Not supported here: writes the warning "TSecurity.ConnectToNetworkResource("<name>",
  // user: "<user>"); Error message: <text of 50>" (the password is never written, nor
  // credentials inside an address name) and answers 50.
  static uint32_t ConnectToNetworkResource(const QString& pResourceName, const QString& pUserName,
                                           const QString& pPassword, const QString& pLocalMapping,
                                           uint32_t pAdditionalFlags);
  // Not supported here: 50.
  static uint32_t DisconnectNetworkResource(const QString& pResourceName, bool pForce, uint32_t pAdditionalFlags);

private:
  // The tests reach SetConfigurationRoot through it.
  friend class TNetworkTestSeam;
  // Reads the configuration under pRootFolder (empty: "/") from now on and forgets what
  // the caches hold.
  static void SetConfigurationRoot(const QString& pRootFolder);
};

// The host name registered for an IPv4 address text; the text unchanged when it is no
// address or has no name.
QString ResolveIPv4ToHostName(const QString& pText);
// True when pHost matches "^([a-zA-Z0-9-]+\.)+[a-zA-Z0-9]+$" or "^([\w][\w-\.]+[\w])$"
// (letter case ignored unless pLetterCase says otherwise); otherwise, when
// pAllowIPAddresses, whether it is an IPv4 or IPv6 address. Both cases of the ASCII letters
// pass either way; ignoring case also lets pass the letters outside ASCII whose other case
// is one of them (the Kelvin sign for "k"), which a check written with case does not.
bool IsValidHostName(const QString& pHost, bool pAllowIPAddresses,
                     Qt::CaseSensitivity pLetterCase = Qt::CaseInsensitive);
// 0 <= pPort <= 65,535.
bool IsValidPort(int32_t pPort);

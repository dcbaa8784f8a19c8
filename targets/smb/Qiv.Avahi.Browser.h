// The computers that announce a service through Avahi (mDNS/DNS-SD), asked as a D-Bus
// client of org.freedesktop.Avahi on the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the
// standard socket; platform/Platform.Bus.h, loaded on the first browse):
// - the service browser is made with ServiceBrowserPrepare and started with Start once the
//   signals are subscribed, so no ItemNew is lost to a race; a server without that pair
//   gets ServiceBrowserNew, with the signals subscribed before it for every browser path
//   and those of the new path kept;
// - names are collected until AllForNow, Failure, the time-out or a stop of the calling
//   thread (IsCurrentThreadTerminated), whichever comes first; the wait wakes on each;
// - each service is then resolved (ResolveService, all at once, each under the call
//   time-out, the wait ended by a stop too) to its host name and address; the browser is freed (Free) at the end.
// Names from the network are only ever text: a host name with a path delimiter or a
// control character is dropped.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct TAvahiBrowseResult
{
  enum TOutcome {
    boComplete, // AllForNow came
    boTimedOut, // the time-out passed first: the names so far
    boStopped,  // the calling thread was asked to end
    boNoBus,    // no system bus to connect to
    boNoAvahi,  // the bus has no Avahi service
    boFailed    // Avahi answered an error (a call's or the browser's Failure)
  };

  struct TComputer
  {
    QString HostName; // "nas.local"
    QString Address;  // "192.168.1.5", or empty when Avahi gave none
  };

  TOutcome Outcome = boNoBus;
  // Why the browse ended as it did (the error's name and text for the failures).
  QString Reason;
  // The resolved computers, each host name once, in the order found.
  std::vector<TComputer> Computers;

  // Whether Avahi answered the browse (complete, timed out or stopped: the names are
  // what it gave); false for the cases in which the caller falls back to another way.
  bool Answered() const { return Outcome == boComplete || Outcome == boTimedOut || Outcome == boStopped; }
};

class TAvahiBrowser
{
public:
  // How long the list may take to end (AllForNow), and each call to be answered.
  static constexpr int cDefaultTimeOutMs = 2000;
  static constexpr int cDefaultCallTimeOutMs = 5000;

  TAvahiBrowser() = delete;

  // Browses pServiceType ("_smb._tcp") in the default domain. Blocks the calling thread
  // up to pTimeOutMs for the list, and for each call (the resolving calls all at once)
  // up to pCallTimeOutMs.
  static TAvahiBrowseResult Browse(const QString& pServiceType, int pTimeOutMs = cDefaultTimeOutMs,
                                   int pCallTimeOutMs = cDefaultCallTimeOutMs);

  // The address of the system bus: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
  static QString SystemBusAddress();
  // Whether pHostName can stand as a computer name: not empty, no "\", "/" or control
  // character, and at most 255 characters.
  static bool IsAcceptableHostName(const QString& pHostName);
};

// Anonymous usage statistics: events (a name and a number, with the time) kept in memory and
// sent in batches as JSON to the maker's telemetry service, with a one-time record about the
// installation keyed by a random identifier.
//
// Opt-in: nothing is recorded or sent until SendAnonymousUserStatistics is switched on (the
// common settings' published setting of that name stores here). Runs started to install,
// uninstall or register parts of the program record nothing either.
//
// Bodies: POST of UTF-8 JSON without a byte-order mark, characters below 32 and above 127
// written as \u escapes, to TNetSettings::TelemetryBaseUrl + "/events/" and + "/metadata/";
// https, or plain http to 127.0.0.1 only (the tests' peer), never another address.
// What they carry is scrubbed so that no path, user name or host name leaves the machine:
// - event names keep only letters, digits, "_", "-" and "." (no separator of a path
//   survives), at most cMaxEventNameLength characters; the login name, the real name and
//   the host name are cut out of them wherever they appear (case ignored); a name left
//   empty drops its event;
// - the time zone is its abbreviation only (letters, digits, "+" and "-"), never the
//   zone's identifier;
// - nothing else comes from the machine: the identifier is random, the product and
//   version are the program's own, and the two flags are numbers.
//
// Sending never holds up the caller: bodies go to a small pool of the telemetry's own
// workers. The program's end (Finalize) and a closing window (FlushEvents(true)) hand the
// last events over and wait at most cHandOffMs for them; a peer that stalls is left to the
// worker, which the pool abandons once that bound has passed.
//
// Threads: any thread.
#pragma once

#include "core/time/Qiv.DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// The state of the anonymous user identifier.
enum class TUserIDState : uint8_t { Unassigned, Created, Completed };

struct TTelemetryEvent
{
  QString EventName;
  int32_t Value = 0;
  TDateTime Timestamp = 0; // local time

  // {"Time": ..., "EventName": ..., "Value": ...}
  QByteArray ToJSONObject() const;
  bool operator==(const TTelemetryEvent& pOther) const = default;
};

class TTelemetry
{
public:
  TTelemetry() = delete;

  // Events waiting that make a flush (more than 49).
  static constexpr int cFlushCount = 50;
  static constexpr int cMaxEventNameLength = 64;
  // How long the program's end and a closing window wait for the last sends.
  static constexpr int cHandOffMs = 50;

  // Records one event (nothing while off or suppressed); may start a flush in the
  // background.
  static void TrackEvent(const QString& pName, int32_t pValue = 1);
  // Sends the cached events now; pSynchronous waits for the send at most cHandOffMs.
  static void FlushEvents(bool pSynchronous);

  // The switch (off at start).
  static bool SendAnonymousUserStatistics() noexcept;
  static void SetSendAnonymousUserStatistics(bool pValue) noexcept;
  // Whether the command line (index 0 the program) asks for an installation step.
  static bool SuppressedByCommandLine(const QStringList& pCommandLine);
  static void SetSuppressed(bool pValue) noexcept;

  // The identifier as "{...}" upper case, created first when there is none.
  static QString GetUserID();
  // Text that is not a GUID is logged and leaves the identifier empty.
  static void SetUserID(const QString& pValue);
  static TUserIDState UserIDState() noexcept;
  static void SetUserIDState(TUserIDState pValue);

  // The bodies as sent (the tests read them; events in list order).
  static QByteArray EventsBody(const QList<TTelemetryEvent>& pEvents);
  static QByteArray MetadataBody();
  // pName as it may leave the machine; empty when nothing of it may.
  static QString ScrubbedEventName(const QString& pName);
  // Whether bodies may go to pBaseUrl: https, or plain http to 127.0.0.1 only (the tests'
  // peer); never with user info.
  static bool IsAllowedServiceAddress(const QString& pBaseUrl);
  // JSON string with the escapes described above, quotes included.
  static QByteArray JSONString(const QString& pText);

  // The program's end: the cached events are handed to a worker, waited for at most
  // cHandOffMs, and the workers are let go (a stalled one is abandoned). Later events are
  // sent by a new pool (tests). Main thread.
  static void Finalize();
  // The events waiting (tests).
  static int PendingEventCount();
  // Back to the state at start: off, no identifier, nothing pending (tests).
  static void Reset();
};

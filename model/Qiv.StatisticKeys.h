// The keys of the statistics (file extensions, owner names) interned once per process: a
// text is stored once and stands everywhere as a 32-bit id. Statistic stores hold ids, not
// texts; the text is made when a reader asks.
//
// - Ids are dense, from 0, and never reused: the table only grows (append-only) and lives
//   until the process ends.
// - Text(id) and the lookup of a text already known take no lock (an open-addressed table
//   of atomic slots, replaced by a larger copy when it fills; old copies stay readable).
//   Interning a new text takes one process-wide lock, briefly.
// - Key rules of the statistics arrays live here too, so that a scan forms its keys
//   exactly as the arrays do: an empty key stands as "(none)", and with aoToLower the key
//   is lower-cased (the locale's mapping) before it is interned; the form as given is kept
//   as the entry's name.
// - Owners: the id of a user's name is looked up once per user id (through the one
//   user-name lookup of the platform layer) and kept; later files of that user cost one
//   table probe.
//
// Every operation may be called from any thread.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

// The id of an interned text.
using TStatisticKeyId = uint32_t;

// The two ids of a statistics entry: the key it is found by (the stored form, lower-cased
// for aoToLower) and the name it shows (the form first given).
struct TStatisticKey
{
  TStatisticKeyId Key = 0;
  TStatisticKeyId Name = 0;

  friend bool operator==(const TStatisticKey&, const TStatisticKey&) = default;
};

class TStatisticKeys
{
public:
  // The most texts the table takes; interning one more raises EInvalidOperation.
  static constexpr uint32_t MaxKeys = 1u << 28;

  // The id of pText, interned when new: the same text (exact, case-sensitive) always gives
  // the same id.
  static TStatisticKeyId Intern(const QString& pText);
  // The id of pText when it is interned; false otherwise (nothing is added).
  static bool TryFind(const QString& pText, TStatisticKeyId& pId);
  // The text of an id handed out by Intern. Raises EArgumentOutOfRangeException for an id
  // never handed out.
  static QString Text(TStatisticKeyId pId);
  // The number of texts interned so far.
  static uint32_t Count() noexcept;

  // The stored form of a key of an array with pOptions: "(none)" for an empty key, the
  // locale's lower case with aoToLower, else the key itself.
  static QString StoredForm(const QString& pKey, TAssocSizeArrayOptions pOptions);
  // Key and name ids of a key as an array with pOptions forms them (the name is the key
  // as given, "(none)" for an empty one).
  static TStatisticKey KeyOf(const QString& pKey, TAssocSizeArrayOptions pOptions);
  // The key of the owner statistics for files of user pUser: its user name (its decimal
  // number when the user database has none), looked up once per user id.
  static TStatisticKey OwnerKeyOf(uid_t pUser);
  // The key of the extension statistics for a file named pFileName: its extension as the
  // extension column has it (TPath::FileExtensionOf), formed as the extension arrays form
  // their keys. The one rule of both the scan and the refresh of a level.
  static TStatisticKey ExtensionKeyOf(const QString& pFileName);
  // The same key for a local name given as the file-name codec's bytes; the text is made
  // only for an extension not met before on this thread (a per-thread cache in front of
  // the process-wide table).
  static TStatisticKey ExtensionKeyOfName(std::string_view pNameBytes);
};

// Security identifiers (SIDs) on Linux, account names for them and back, and the account
// details (full name, comment) the owner texts may show.
//
// A SID is kept in its binary record (revision 1, up to 15 sub-authorities, a 48-bit
// authority stored big-endian) in a buffer from TSecurity, the one allocator of security
// objects; a function that returns a new SID hands its release to the caller
// (TSecurity::FreeMemForSecurityObject or FreeSidBuffer, or a TSidPtr).
//
// POSIX ids are SIDs of the authority 22: S-1-22-1-<uid> for a user and S-1-22-2-<gid> for
// a group. Their names come from the one owner lookup of the file layer, whose per-id cache
// is read without a lock once an id is known (an id without an account is cached too and
// shows as its SID text). Accounts of this machine carry the host name as their domain.
// The well-known SIDs the access control lists need have fixed names: S-1-1-0 "Everyone"
// (no domain), S-1-3-0 "CREATOR OWNER", S-1-3-1 "CREATOR GROUP" and S-1-5-18 "SYSTEM"
// ("NT AUTHORITY"); the local system SID stands for no POSIX id (root is S-1-22-1-0).
// Every other SID maps to no account: its name is its string form (error 1332).
//
// Process-wide caches, made on first use and published by compare-and-exchange: the SID
// cache (SID to name, hashed by the SID's bytes, never expires) for every SID that is not a
// POSIX id, and the user information cache (account name to full name and comment, five
// minutes). Any thread may call everything here; no lock is held across a lookup.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Cache.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"
#include "enumerators/Qiv.Security.User.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

constexpr uint8_t SID_REVISION = 1;
constexpr int SID_MAX_SUB_AUTHORITIES = 15;

struct SID_IDENTIFIER_AUTHORITY
{
  uint8_t Value[6]; // big-endian
};

// The record of a SID. Only the first SubAuthorityCount sub-authorities are stored: a SID
// takes GetLengthSid bytes (8 + 4 per sub-authority), never sizeof(SID).
struct SID
{
  uint8_t Revision;
  uint8_t SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  uint32_t SubAuthority[SID_MAX_SUB_AUTHORITIES];
};
using PSID = SID*;

// The authorities of the SIDs this program makes.
constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY{{0, 0, 0, 0, 0, 1}};
constexpr SID_IDENTIFIER_AUTHORITY SECURITY_CREATOR_SID_AUTHORITY{{0, 0, 0, 0, 0, 3}};
constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY{{0, 0, 0, 0, 0, 5}};
constexpr SID_IDENTIFIER_AUTHORITY SECURITY_UNIX_SID_AUTHORITY{{0, 0, 0, 0, 0, 22}};

// The well-known SIDs the access control lists use.
enum class TWellKnownSid : uint8_t { Everyone, CreatorOwner, CreatorGroup, LocalSystem };

// The one allocator of SIDs, security descriptors, ACL buffers and token information:
// zero-filled heap blocks.
struct TSecurity
{
  // Releases pPrevious when not nil, then allocates pBytes zero-filled bytes; failure
  // raises EOSError (8) with the system message, " Mem Size: " and pBytes in decimal.
  static void* AllocMemForSecurityObject(size_t pBytes, void* pPrevious = nullptr);
  // Releases a buffer; nil is allowed.
  static void FreeMemForSecurityObject(void* p) noexcept;
};

// Releases a SID through TSecurity.
struct TSidDeleter
{
  void operator()(SID* p) const noexcept { TSecurity::FreeMemForSecurityObject(p); }
};
// An owned SID.
using TSidPtr = std::unique_ptr<SID, TSidDeleter>;

// --- The record -------------------------------------------------------------------------------

// Whether the record is sound: revision 1 and at most 15 sub-authorities. Nil is not.
bool IsValidSid(const SID* pSid) noexcept;
// 8 + 4 × the sub-authority count; 0 for nil or an unsound record.
uint32_t GetLengthSid(const SID* pSid) noexcept;
// Same revision, authority and sub-authorities; false when either is nil or unsound.
bool EqualSid(const SID* pLeft, const SID* pRight) noexcept;
// A hash of the whole record (equal SIDs hash alike); 0 for nil.
size_t HashSid(const SID* pSid) noexcept;

// A new SID of that authority and those sub-authorities (at most 15, else nil).
SID* CreateSid(const SID_IDENTIFIER_AUTHORITY& pAuthority, std::initializer_list<uint32_t> pSubAuthorities);
// A new SID for a user id (S-1-22-1-<uid>), a group id (S-1-22-2-<gid>) or a well-known SID.
SID* CreateUserSid(uid_t pUser);
SID* CreateGroupSid(gid_t pGroup);
SID* CreateWellKnownSid(TWellKnownSid pKind);
// The POSIX id a SID stands for; false for any other SID.
bool SidToUserId(const SID* pSid, uid_t& pUser) noexcept;
bool SidToGroupId(const SID* pSid, gid_t& pGroup) noexcept;
// Whether pSid is that well-known SID.
bool IsWellKnownSid(const SID* pSid, TWellKnownSid pKind) noexcept;

// nil for nil; otherwise a new buffer of GetLengthSid bytes holding a copy (nil for an
// unsound record).
SID* CopySidToBuffer(const SID* pSid);
// Releases the buffer and sets the variable to nil.
void FreeSidBuffer(SID*& pSid) noexcept;

// --- String forms -----------------------------------------------------------------------------

// "S-1-<authority>-<sub>-…": the authority in decimal below 2^32, else "0x" and twelve hex
// digits; "" for nil or an unsound record.
QString SidToString(const SID* pSid);
// Parses that form ("S" in either case, decimal or "0x" hex authority, 0 to 15 decimal
// sub-authorities of 32 bits, nothing else); false and nil when the text is no SID (last
// error 1337). The SID is released by the caller.
bool TryStringToSid(const QString& pText, SID*& pSid);

// --- Names ------------------------------------------------------------------------------------

// An account name as a lookup gives it.
struct TLogonName
{
  QString Name;         // the account name
  QString Domain;       // the referenced domain: the host name for accounts of this machine; empty for "Everyone"
  bool IsGroup = false; // the SID is not a user account

  // "DOMAIN\name" splits at the first backslash; a text without one is a name without domain.
  static TLogonName Create(const QString& pLogonName, bool pIsGroup);
  // unfUsernameOnly: Name; unfUserAndDomainName: "Domain\Name", or Name without a domain;
  // unfFullName: the full name of the unfUserAndDomainName text (that text when the account
  // has none); unfUserAndFullName: "Name (full name)"; another value raises
  // EUnknownEnumException.
  QString ToString(TUsernameFormat pUserNameFormat) const;
  // In the process-wide format (CurrentUsernameFormat).
  QString ToString() const;
  // The same account: equal names, domains equal without regard to ASCII case (IsGroup is
  // not compared). The reverse search of the SID cache uses it.
  bool operator==(const TLogonName& pRight) const;
};

// A SID with its account name, resolved when first asked for. Created from a pointer it
// borrows the SID; Clone makes one that owns its copy, released by Free.
struct TSIDEx
{
  SID* fSID = nullptr;
  mutable TLogonName fLogonName; // empty until LogonName is first asked for

  TSIDEx() = default;
  TSIDEx(SID* pSID) // no copy, empty name
      : fSID(pSID)
  {
  }
  static TSIDEx Create(SID* pSID, const QString& pUsername);
  static TSIDEx Create(SID* pSID, const TLogonName& pLogonName);
  operator SID*() const { return fSID; }

  // A TSIDEx with its own copy of the SID and the same logon name.
  TSIDEx Clone() const;
  // Releases the SID and sets it nil.
  void Free() noexcept;
  // The account of the SID, looked up once (on pRemoteSystemName when given) and kept.
  const TLogonName& LogonName(const QString& pRemoteSystemName = {}) const;
  // The SIDs are equal (EqualSid).
  bool Equals(const TSIDEx& pRight) const noexcept;
};

// Equality and hash of SIDs by their records.
class TSidEqualityComparer : public TInterfacedObject, public virtual IEqualityComparer<SID*>
{
public:
  bool Equals(SID* const& Left, SID* const& Right) override;
  size_t GetHashCode(SID* const& Value) override;
  // Left is the SID of that authority with the one sub-authority 0.
  static bool Equals(const SID* Left, const SID_IDENTIFIER_AUTHORITY& Right);
};

// SID to account name. The keys are SID copies the cache owns: a key that leaves the cache,
// and a key passed to Add for a SID already present, is released.
class TSidCache : public TConcurrentCache<SID*, TLogonName>
{
public:
  TSidCache();

protected:
  void KeyNotify(SID* const& pKey, TCollectionNotification pAction) override;
};

class TSID2Username
{
public:
  // The process-wide SID cache.
  static Ref<TSidCache> GetCache();
  // The owner road: a POSIX id through the one owner lookup, any other SID through the SID
  // cache and then GetUserNameFromSystem. Never raises; the last error is that of the
  // lookup (0, or 1332 for a SID no account has).
  static TLogonName GetLogonName(const SID* pSid, const QString& pPath);
  // Uncached: the account of the SID; its string form (last error 1332) when none.
  static TLogonName GetUserNameFromSystem(const SID* aSID, const QString& SystemName);
  // ToString() of GetLogonName; a nil SID raises "The given SID must not be nil.".
  static QString GetUserNameFromCache(const SID* aSID, const QString& pFilePath);
  // The SID cached for the account; nil when none. The pointer belongs to the cache.
  static SID* GetSidForUserNameFromCache(const QString& pUserName);
  // SidToString of UserNameToSid; "" when the name cannot be resolved.
  static QString GetSidAsStringFromUsername(const QString& pUserName);
};

// GetUserNameFromCache with an empty path.
QString SidToUserName(const SID* pSid);
// The SID of an account name ("name" or "DOMAIN\name" with this host's domain; users before
// groups) or of a SID text; raises EOSError 1332 when none. The caller releases the SID.
SID* UserNameToSid(const QString& pAccountName);
// The SID of the user running the program (the effective user id).
SID* GetProcessUserSid();

// --- Account details --------------------------------------------------------------------------

struct TUserInfoRecord
{
  QString fFullName;
  QString fComment;
  void Reset()
  {
    fFullName.clear();
    fComment.clear();
  }
  bool operator==(const TUserInfoRecord&) const = default;
};

enum TExtendedUserInfo : uint8_t { uiFullName, uiComment };
QIV_ENUM_NAMES(TExtendedUserInfo, "uiFullName", "uiComment");

// Full name (the first comma field of GECOS) and comment (the other fields) of user
// accounts, cached for five minutes per account name (an account without entry too).
class TUserInfo
{
public:
  using TUserCache = TConcurrentCache<QString, TUserInfoRecord>;
  static constexpr uint64_t cUserInfoTimeToLive = 300000; // ms

  // The process-wide user information cache (account names compared without regard to case).
  static Ref<TUserCache> GetUserCache();
  // Uncached: the account is the part after the last backslash. False (last error 1332,
  // empty record) when there is no such user.
  static bool GetUserInfoFromSystem(const QString& pUserName, TUserInfoRecord& pUserInfo);
  static TUserInfoRecord GetUserInfo(const QString& pUserName);
  // The full name; pUserName itself when the account has none.
  static QString GetUserFullName(const QString& pUserName);
  static QString GetUserComment(const QString& pUserName);
  // Uncached and with pUserName as given (no domain removed); "" on failure.
  static QString GetUserExtendedInfo(const QString& pUserName, TExtendedUserInfo pInfo);
  // The account name of the effective user, without domain.
  static QString GetLoggedOnUser();
  // The domain of that account: the host name.
  static QString GetLoggedOnUserDomainName();
  // "S-1" in either case, longer than 4 characters, the fifth a decimal digit.
  static bool IsSID(const QString& pString);
};

/*
 * Builds, compares, prints and parses SID records and maps them to account names and back. From
 * SID to name, POSIX ids are answered by TFile, while other SIDs go through a process-wide cache
 * and then the table of well-known accounts. From name to SID, the same cache is asked first, then
 * users, groups, the table and finally SID text. A second process-wide cache holds user details by
 * name. Callers own the SID buffers they are given, except the keys of the SID cache, which frees
 * them itself. Several lookups leave their outcome in the last-error value.
 */
#include "enumerators/Qiv.Security.Sid.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr uint32_t cUserSubAuthority = 1;  // S-1-22-1-<uid>
constexpr uint32_t cGroupSubAuthority = 2; // S-1-22-2-<gid>

// The first byte is the most significant: bytes 0, 0, 0, 0, 0, 22 give 22.
uint64_t AuthorityValue(const SID_IDENTIFIER_AUTHORITY& pAuthority)
{
  uint64_t lValue = 0;
  for (uint8_t lByte : pAuthority.Value)
    lValue = (lValue << 8) | lByte;
  return lValue;
}

bool SameAuthority(const SID_IDENTIFIER_AUTHORITY& pLeft, const SID_IDENTIFIER_AUTHORITY& pRight)
{
  return std::memcmp(pLeft.Value, pRight.Value, sizeof(pLeft.Value)) == 0;
}

// The POSIX id of a SID S-1-22-<pKind>-<id>.
bool SidToPosixId(const SID* pSid, uint32_t pKind, uint32_t& pId)
{
  // The validity test comes first, so null is refused before a field is read, and the count of 2
  // guarantees that both sub-authorities exist. With pKind 1, S-1-22-1-1000 yields 1000 while
  // S-1-22-2-1000 is refused.
  if (!IsValidSid(pSid) || pSid->SubAuthorityCount != 2 ||
      !SameAuthority(pSid->IdentifierAuthority, SECURITY_UNIX_SID_AUTHORITY) || pSid->SubAuthority[0] != pKind)
    return false;
  pId = pSid->SubAuthority[1];
  return true;
}

struct TWellKnownEntry
{
  TWellKnownSid Kind;
  SID_IDENTIFIER_AUTHORITY Authority;
  uint32_t SubAuthority;
  const char16_t* Name;
  const char16_t* Domain;
};

// A new kind needs its own row, because WellKnownEntry answers with the first row when it finds
// none. Each row describes a SID with exactly one sub-authority.
constexpr TWellKnownEntry cWellKnown[] = {
    {TWellKnownSid::Everyone, SECURITY_WORLD_SID_AUTHORITY, 0, u"Everyone", u""},
    {TWellKnownSid::CreatorOwner, SECURITY_CREATOR_SID_AUTHORITY, 0, u"CREATOR OWNER", u""},
    {TWellKnownSid::CreatorGroup, SECURITY_CREATOR_SID_AUTHORITY, 1, u"CREATOR GROUP", u""},
    {TWellKnownSid::LocalSystem, SECURITY_NT_AUTHORITY, 18, u"SYSTEM", u"NT AUTHORITY"},
};

const TWellKnownEntry& WellKnownEntry(TWellKnownSid pKind)
{
  for (const TWellKnownEntry& lEntry : cWellKnown)
    if (lEntry.Kind == pKind)
      return lEntry;
  return cWellKnown[0];
}

bool MatchesWellKnown(const SID* pSid, const TWellKnownEntry& pEntry)
{
  return IsValidSid(pSid) && pSid->SubAuthorityCount == 1 &&
         SameAuthority(pSid->IdentifierAuthority, pEntry.Authority) && pSid->SubAuthority[0] == pEntry.SubAuthority;
}

// The domain of this machine's accounts: its host name, found once.
const QString& LocalDomain()
{
  static const QString sDomain = TSystem::GetComputerName(ComputerNameNetBIOS);
  return sDomain;
}

// This thread's copy of the domain: copies of it touch a reference count no other thread
// writes.
const QString& ThreadDomain()
{
  // Built from the characters and the length, since a plain QString copy would share the buffer
  // and its reference count with the other threads.
  thread_local const QString tDomain(LocalDomain().constData(), LocalDomain().size());
  return tDomain;
}

// The account part of "DOMAIN\name" when DOMAIN is empty or this machine; false for
// another domain.
bool LocalAccountPart(const QString& pAccountName, QString& pName)
{
  // On a machine named HOST, "bob", "\bob" and "host\bob" all give "bob".
  const qsizetype lSlash = pAccountName.indexOf(u'\\');
  if (lSlash < 0) {
    pName = pAccountName;
    return true;
  }
  const QString lDomain = pAccountName.left(lSlash);
  if (!lDomain.isEmpty() && !SameText(lDomain, LocalDomain()))
    return false;
  pName = pAccountName.mid(lSlash + 1);
  return true;
}

// Publishes a process-wide object made on first use: the first instance stored wins and
// lives until the process ends; a spare instance is released.
template <class T>
Ref<T> PublishOnce(std::atomic<T*>& pSlot)
{
  // The acquire load pairs with the releasing exchange below, so a thread that sees the pointer
  // also sees the finished object.
  if (T* lPublished = pSlot.load(std::memory_order_acquire))
    return Ref<T>(lPublished);
  Ref<T> lNew = Make<T>();
  T* lExpected = nullptr;
  // Taken before the exchange, because other threads may use the object the moment it is
  // published. The thread that loses the race gives this reference back, and lExpected then holds
  // the winner's pointer.
  lNew->AddRef(); // the global reference
  if (pSlot.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel))
    return lNew;
  lNew->Release();
  return Ref<T>(lExpected);
}

std::atomic<TSidCache*> gSidCache{nullptr};

// A hash that agrees with SameText: ASCII letters folded, without a copy of the text.
size_t HashIgnoringAsciiCase(const QString& pText)
{
  size_t lHash = 0;
  for (QChar lChar : pText) {
    char16_t lUnit = lChar.unicode();
    if (lUnit >= u'A' && lUnit <= u'Z')
      lUnit = char16_t(lUnit + (u'a' - u'A'));
    lHash = lHash * 31 + lUnit;
  }
  return lHash;
}

// Names that differ only in ASCII case share one entry. The comparer and the hash must fold the
// same letters, or equal names would get different hashes and be missed.
class TUserInfoCache : public TUserInfo::TUserCache
{
public:
  TUserInfoCache()
      : TUserInfo::TUserCache(TEqualityComparer<QString>::Construct(
                                  [](const QString& pLeft, const QString& pRight) { return SameText(pLeft, pRight); },
                                  &HashIgnoringAsciiCase),
                              0, TUserInfo::cUserInfoTimeToLive)
  {
  }
};

std::atomic<TUserInfoCache*> gUserCache{nullptr};

} // namespace

// --- TSecurity ------------------------------------------------------------------------------------

void* TSecurity::AllocMemForSecurityObject(size_t pBytes, void* pPrevious)
{
  // The previous block is released before the new one is requested, so its contents are not
  // carried over and it is gone even when the allocation throws.
  FreeMemForSecurityObject(pPrevious);
  // Zero bytes are rounded up to one, so that a null result can only mean failure.
  void* lBlock = std::calloc(pBytes ? pBytes : 1, 1);
  if (!lBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    throw EOSError(SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY) + QStringLiteral(" Mem Size: ") +
                       QString::number(static_cast<qulonglong>(pBytes)),
                   ERROR_NOT_ENOUGH_MEMORY);
  }
  return lBlock;
}

void TSecurity::FreeMemForSecurityObject(void* p) noexcept
{
  std::free(p);
}

// --- The record -----------------------------------------------------------------------------------

bool IsValidSid(const SID* pSid) noexcept
{
  // Looks at the header only; the caller must make sure that the buffer really holds as many
  // sub-authorities as the count says.
  return pSid && pSid->Revision == SID_REVISION && pSid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

uint32_t GetLengthSid(const SID* pSid) noexcept
{
  // Eight bytes of header plus four per sub-authority: S-1-22-1-1000 has two and takes 16 bytes.
  // Zero marks a null or invalid SID, and callers test for it.
  return IsValidSid(pSid) ? 8u + 4u * pSid->SubAuthorityCount : 0u;
}

bool EqualSid(const SID* pLeft, const SID* pRight) noexcept
{
  // Ruling out length zero means that two null or invalid SIDs are not equal. Comparing the
  // lengths first keeps memcmp inside both buffers.
  const uint32_t lLength = GetLengthSid(pLeft);
  return lLength != 0 && lLength == GetLengthSid(pRight) && std::memcmp(pLeft, pRight, lLength) == 0;
}

size_t HashSid(const SID* pSid) noexcept
{
  // FNV-1a over the record; the last sub-authority (the id or RID) varies most.
  const uint32_t lLength = GetLengthSid(pSid);
  // A null or invalid SID has length 0, so the loop reads nothing and the result is a fixed value.
  // Equal SIDs have equal bytes and hence equal hashes, as the cache needs.
  const auto* lBytes = reinterpret_cast<const uint8_t*>(pSid);
  uint64_t lHash = 14695981039346656037ull;
  for (uint32_t i = 0; i < lLength; ++i)
    lHash = (lHash ^ lBytes[i]) * 1099511628211ull;
  return static_cast<size_t>(lHash ^ (lHash >> 29));
}

SID* CreateSid(const SID_IDENTIFIER_AUTHORITY& pAuthority, std::initializer_list<uint32_t> pSubAuthorities)
{
  // Too many sub-authorities give null without an allocation, whereas running out of memory raises
  // EOSError. The caller owns the returned record.
  if (pSubAuthorities.size() > size_t(SID_MAX_SUB_AUTHORITIES))
    return nullptr;
  auto* lSid = static_cast<SID*>(TSecurity::AllocMemForSecurityObject(8 + 4 * pSubAuthorities.size()));
  lSid->Revision = SID_REVISION;
  lSid->SubAuthorityCount = static_cast<uint8_t>(pSubAuthorities.size());
  lSid->IdentifierAuthority = pAuthority;
  int i = 0;
  for (uint32_t lSub : pSubAuthorities)
    lSid->SubAuthority[i++] = lSub;
  return lSid;
}

SID* CreateUserSid(uid_t pUser)
{
  return CreateSid(SECURITY_UNIX_SID_AUTHORITY, {cUserSubAuthority, static_cast<uint32_t>(pUser)});
}

SID* CreateGroupSid(gid_t pGroup)
{
  return CreateSid(SECURITY_UNIX_SID_AUTHORITY, {cGroupSubAuthority, static_cast<uint32_t>(pGroup)});
}

SID* CreateWellKnownSid(TWellKnownSid pKind)
{
  const TWellKnownEntry& lEntry = WellKnownEntry(pKind);
  return CreateSid(lEntry.Authority, {lEntry.SubAuthority});
}

bool SidToUserId(const SID* pSid, uid_t& pUser) noexcept
{
  // pUser is written only when the SID is a user SID, so a failed call leaves the caller's value
  // alone.
  uint32_t lId = 0;
  if (!SidToPosixId(pSid, cUserSubAuthority, lId))
    return false;
  pUser = lId;
  return true;
}

bool SidToGroupId(const SID* pSid, gid_t& pGroup) noexcept
{
  uint32_t lId = 0;
  if (!SidToPosixId(pSid, cGroupSubAuthority, lId))
    return false;
  pGroup = lId;
  return true;
}

bool IsWellKnownSid(const SID* pSid, TWellKnownSid pKind) noexcept
{
  return MatchesWellKnown(pSid, WellKnownEntry(pKind));
}

SID* CopySidToBuffer(const SID* pSid)
{
  // Null and invalid SIDs both give null, so callers that need a copy test the result. The copy
  // belongs to the caller.
  const uint32_t lLength = GetLengthSid(pSid);
  if (lLength == 0)
    return nullptr;
  auto* lCopy = static_cast<SID*>(TSecurity::AllocMemForSecurityObject(lLength));
  std::memcpy(lCopy, pSid, lLength);
  return lCopy;
}

void FreeSidBuffer(SID*& pSid) noexcept
{
  TSecurity::FreeMemForSecurityObject(pSid);
  // Clearing the caller's pointer makes a second call harmless.
  pSid = nullptr;
}

// --- String forms ---------------------------------------------------------------------------------

QString SidToString(const SID* pSid)
{
  if (!IsValidSid(pSid))
    return QString();
  const uint64_t lAuthority = AuthorityValue(pSid->IdentifierAuthority);
  QString lText = QStringLiteral("S-1-");
  // Authorities below 2^32 are printed in decimal, larger ones as twelve hex digits: 22 becomes
  // "22" and 2^32 becomes "0x000100000000".
  if (lAuthority < (uint64_t(1) << 32))
    lText += QString::number(lAuthority);
  else
    lText += QStringLiteral("0x") + QStringLiteral("%1").arg(lAuthority, 12, 16, QLatin1Char('0')).toUpper();
  for (int i = 0; i < pSid->SubAuthorityCount; ++i)
    lText += u'-' + QString::number(pSid->SubAuthority[i]);
  return lText;
}

bool TryStringToSid(const QString& pText, SID*& pSid)
{
  pSid = nullptr;
  // "S-1-" + authority + 15 × ("-" + 10 digits) at most.
  constexpr qsizetype cMaxLength = 4 + 14 + 15 * 11;
  const auto lFail = [] {
    SetLastError(ERROR_INVALID_SID);
    return false;
  };
  if (pText.size() > cMaxLength ||
      !(pText.startsWith(QStringLiteral("S-1-")) || pText.startsWith(QStringLiteral("s-1-"))))
    return lFail();
  // The split gives at least one part, so the authority text at index 0 exists even for "S-1-"
  // alone.
  const QList<QStringView> lParts = QStringView(pText).mid(4).split(u'-');
  if (lParts.size() > 1 + SID_MAX_SUB_AUTHORITIES)
    return lFail();
  uint64_t lAuthority = 0;
  const QStringView lAuthorityText = lParts[0];
  if (lAuthorityText.startsWith(u"0x") || lAuthorityText.startsWith(u"0X")) {
    const QStringView lHex = lAuthorityText.mid(2);
    // Twelve hex digits are 48 bits, which is what the six authority bytes hold. The digits are
    // checked one by one so that the conversion sees nothing else, such as a sign or a second
    // "0x".
    bool lOk = lHex.size() >= 1 && lHex.size() <= 12;
    for (QChar lChar : lHex)
      lOk = lOk &&
            ((lChar >= u'0' && lChar <= u'9') || (lChar >= u'a' && lChar <= u'f') || (lChar >= u'A' && lChar <= u'F'));
    if (!lOk)
      return lFail();
    lAuthority = lHex.toULongLong(&lOk, 16);
  } else {
    uint32_t lValue = 0;
    if (!ParseDecimalId(lAuthorityText, lValue))
      return lFail();
    lAuthority = lValue;
  }
  uint32_t lSubs[SID_MAX_SUB_AUTHORITIES] = {};
  // Part 0 is the authority, so part i goes to slot i - 1; the limit on the number of parts above
  // keeps the index inside the array.
  for (qsizetype i = 1; i < lParts.size(); ++i)
    if (!ParseDecimalId(lParts[i], lSubs[i - 1]))
      return lFail();
  // Allocated only after all parts have been parsed, so no failing return has a buffer to free.
  auto* lSid = static_cast<SID*>(TSecurity::AllocMemForSecurityObject(8 + 4 * size_t(lParts.size() - 1)));
  lSid->Revision = SID_REVISION;
  lSid->SubAuthorityCount = static_cast<uint8_t>(lParts.size() - 1);
  // Filled from the last byte backwards, the reverse of AuthorityValue: 22 lands in Value[5] and
  // the other bytes become 0.
  for (int i = 5; i >= 0; --i, lAuthority >>= 8)
    lSid->IdentifierAuthority.Value[i] = static_cast<uint8_t>(lAuthority & 0xFF);
  for (int i = 0; i < lSid->SubAuthorityCount; ++i)
    lSid->SubAuthority[i] = lSubs[i];
  pSid = lSid;
  return true;
}

// --- TLogonName -----------------------------------------------------------------------------------

TLogonName TLogonName::Create(const QString& pLogonName, bool pIsGroup)
{
  TLogonName lName;
  // The first backslash separates the domain from the name; without one the domain stays empty.
  const qsizetype lSlash = pLogonName.indexOf(u'\\');
  if (lSlash >= 0) {
    lName.Domain = pLogonName.left(lSlash);
    lName.Name = pLogonName.mid(lSlash + 1);
  } else {
    lName.Name = pLogonName;
  }
  lName.IsGroup = pIsGroup;
  return lName;
}

QString TLogonName::ToString(TUsernameFormat pUserNameFormat) const
{
  switch (pUserNameFormat) {
  case unfUsernameOnly: return Name;
  case unfUserAndDomainName: return Domain.isEmpty() ? Name : Domain + u'\\' + Name;
  // The lookup uses the name with its domain, and that same text comes back when no full name is
  // known.
  case unfFullName: return TUserInfo::GetUserFullName(ToString(unfUserAndDomainName));
  case unfUserAndFullName: {
    const QString lFullName = ToString(unfFullName);
    return lFullName.isEmpty() ? Name : Name + QStringLiteral(" (") + lFullName + u')';
  }
  }
  throw EUnknownEnumException::CreateForValue(pUserNameFormat);
}

QString TLogonName::ToString() const
{
  return ToString(CurrentUsernameFormat());
}

// The name is compared with case and the domain without: "HOST\bob" equals "host\bob" but not
// "HOST\Bob". IsGroup takes no part, so a name built from plain text can equal that of a group.
bool TLogonName::operator==(const TLogonName& pRight) const
{
  return Name == pRight.Name && SameText(Domain, pRight.Domain);
}

// --- TSIDEx ---------------------------------------------------------------------------------------

TSIDEx TSIDEx::Create(SID* pSID, const QString& pUsername)
{
  return Create(pSID, TLogonName::Create(pUsername, false));
}

TSIDEx TSIDEx::Create(SID* pSID, const TLogonName& pLogonName)
{
  TSIDEx lSid(pSID);
  lSid.fLogonName = pLogonName;
  return lSid;
}

TSIDEx TSIDEx::Clone() const
{
  // The clone gets a buffer of its own, so each of the two needs its own Free and neither affects
  // the other.
  return Create(CopySidToBuffer(fSID), fLogonName);
}

void TSIDEx::Free() noexcept
{
  FreeSidBuffer(fSID);
}

const TLogonName& TSIDEx::LogonName(const QString& pRemoteSystemName) const
{
  // The name is resolved on first use and kept in the object although the method is const, so
  // threads sharing one object must not make the first call at the same time.
  if (fLogonName.Name.isEmpty() && fSID)
    fLogonName = TSID2Username::GetLogonName(
        fSID, pRemoteSystemName.isEmpty() ? QString() : QStringLiteral("\\\\") + pRemoteSystemName);
  return fLogonName;
}

bool TSIDEx::Equals(const TSIDEx& pRight) const noexcept
{
  return EqualSid(fSID, pRight.fSID);
}

// --- The SID cache --------------------------------------------------------------------------------

bool TSidEqualityComparer::Equals(SID* const& Left, SID* const& Right)
{
  return EqualSid(Left, Right);
}

size_t TSidEqualityComparer::GetHashCode(SID* const& Value)
{
  return HashSid(Value);
}

bool TSidEqualityComparer::Equals(const SID* Left, const SID_IDENTIFIER_AUTHORITY& Right)
{
  // Builds a temporary SID with the single sub-authority 0, so the world authority matches S-1-1-0
  // and no longer SID. The smart pointer releases it on return.
  const TSidPtr lRight(CreateSid(Right, {0}));
  return lRight && EqualSid(Left, lRight.get());
}

TSidCache::TSidCache()
    : TConcurrentCache<SID*, TLogonName>(Make<TSidEqualityComparer>(), 0, cNeverExpires)
{
}

void TSidCache::KeyNotify(SID* const& pKey, TCollectionNotification pAction)
{
  TConcurrentCache<SID*, TLogonName>::KeyNotify(pKey, pAction);
  // The cache owns its keys and frees them here when they leave it. Code that adds an entry must
  // therefore hand over a fresh copy, never a SID it still uses. The base class runs first, while
  // the key can still be read.
  if (pAction == cnRemoved || pAction == cnExtracted)
    TSecurity::FreeMemForSecurityObject(pKey);
}

// --- TSID2Username --------------------------------------------------------------------------------

Ref<TSidCache> TSID2Username::GetCache()
{
  return PublishOnce(gSidCache);
}

TLogonName TSID2Username::GetLogonName(const SID* pSid, const QString& pPath)
{
  // POSIX ids: the one owner lookup, whose cache is read without a lock.
  uid_t lUser = 0;
  gid_t lGroup = 0;
  const bool lIsUser = SidToUserId(pSid, lUser);
  if (lIsUser || SidToGroupId(pSid, lGroup)) {
    TLogonName lName;
    if (lIsUser ? TFile::UserNameOrSid(lUser, lName.Name) : TFile::GroupNameOrSid(lGroup, lName.Name)) {
      lName.Domain = ThreadDomain();
      lName.IsGroup = !lIsUser;
      SetLastError(0);
    } else {
      SetLastError(ERROR_NONE_MAPPED); // shown as the SID text
    }
    return lName;
  }
  const Ref<TSidCache> lCache = GetCache();
  TLogonName lName;
  // The cast only satisfies the key type of the cache; the caller's SID serves for the lookup and
  // is not stored.
  if (lCache->TryGetValue(const_cast<SID*>(pSid), lName))
    return lName;
  // No other system maps SIDs for this one: the path's server is not asked.
  Q_UNUSED(pPath);
  lName = GetUserNameFromSystem(pSid, QString());
  // Saved at once, because copying the key and adding the entry may change the last error; it is
  // put back before returning.
  const uint32_t lError = GetLastError();
  // Invalid SIDs are not cached. Unmapped ones are, with their SID text as the name, so the system
  // is not asked for them again.
  if (lError != ERROR_INVALID_PARAMETER)
    if (SID* lKey = CopySidToBuffer(pSid))
      lCache->Add(lKey, lName, 0);
  SetLastError(lError);
  return lName;
}

TLogonName TSID2Username::GetUserNameFromSystem(const SID* aSID, const QString& SystemName)
{
  Q_UNUSED(SystemName); // no other system answers for SIDs here
  TLogonName lName;
  if (!IsValidSid(aSID)) {
    lName.Name = SidToString(aSID);
    SetLastError(ERROR_INVALID_PARAMETER);
    return lName;
  }
  uid_t lUser = 0;
  gid_t lGroup = 0;
  const bool lIsUser = SidToUserId(aSID, lUser);
  // A user SID is looked up only among users and a group SID only among groups. An id without a
  // name falls through to the table and ends as SID text.
  if ((lIsUser && TFile::FindUserName(lUser, lName.Name)) ||
      (!lIsUser && SidToGroupId(aSID, lGroup) && TFile::FindGroupName(lGroup, lName.Name))) {
    lName.Domain = LocalDomain();
    lName.IsGroup = !lIsUser;
    SetLastError(0);
    return lName;
  }
  for (const TWellKnownEntry& lEntry : cWellKnown)
    if (MatchesWellKnown(aSID, lEntry)) {
      lName.Name = QString::fromUtf16(lEntry.Name);
      lName.Domain = QString::fromUtf16(lEntry.Domain);
      lName.IsGroup = true;
      SetLastError(0);
      return lName;
    }
  // The SID text stands in for the name, and the error code lets callers tell it from a real
  // account.
  lName.Name = SidToString(aSID);
  SetLastError(ERROR_NONE_MAPPED);
  return lName;
}

QString TSID2Username::GetUserNameFromCache(const SID* aSID, const QString& pFilePath)
{
  if (!aSID)
    throw EInvalidArgumentValue(QStringLiteral("The given SID must not be nil."));
  return GetLogonName(aSID, pFilePath).ToString();
}

// The returned SID still belongs to the cache: the caller must not free it and should copy it to
// keep it, as UserNameToSid does.
SID* TSID2Username::GetSidForUserNameFromCache(const QString& pUserName)
{
  const Ref<TSidCache> lCache = GetCache();
  TLogonName lName = TLogonName::Create(pUserName, false);
  SID* lSid = nullptr;
  if (lCache->LookupKeyForValue(lName, lSid))
    return lSid;
  // A name with a domain has had its exact lookup. A bare "bob" is tried a second time as
  // "HOST\bob", since local accounts are cached with the domain.
  if (!lName.Domain.isEmpty())
    return nullptr;
  lName.Domain = LocalDomain(); // a name of this machine's account given without domain
  return lCache->LookupKeyForValue(lName, lSid) ? lSid : nullptr;
}

QString TSID2Username::GetSidAsStringFromUsername(const QString& pUserName)
{
  try {
    const TSidPtr lSid(UserNameToSid(pUserName));
    return SidToString(lSid.get());
  } catch (const EOSError&) {
    // Unknown names and malformed SID texts end here as an empty string; other exception types
    // pass through.
    return QString();
  }
}

QString SidToUserName(const SID* pSid)
{
  return TSID2Username::GetUserNameFromCache(pSid, QString());
}

SID* UserNameToSid(const QString& pAccountName)
{
  if (SID* lCached = TSID2Username::GetSidForUserNameFromCache(pAccountName))
    return CopySidToBuffer(lCached);
  TLogonName lName;
  TSidPtr lSid;
  QString lAccount;
  uid_t lUser = 0;
  gid_t lGroup = 0;
  // Only names without a domain or with this machine's reach the account databases. Users come
  // before groups, so a name that is both gives the user's SID.
  if (LocalAccountPart(pAccountName, lAccount) && !lAccount.isEmpty()) {
    if (UserIdOfName(lAccount, lUser))
      lSid.reset(CreateUserSid(lUser));
    else if (GroupIdOfName(lAccount, lGroup)) {
      lSid.reset(CreateGroupSid(lGroup));
      lName.IsGroup = true;
    }
    if (lSid) {
      lName.Name = lAccount;
      lName.Domain = LocalDomain();
    }
  }
  // Tried only when no local account matched, so a local group of the same name wins over a
  // well-known one. "system" and "NT AUTHORITY\SYSTEM" both find the LocalSystem row.
  if (!lSid)
    for (const TWellKnownEntry& lEntry : cWellKnown) {
      const QString lDomain = QString::fromUtf16(lEntry.Domain);
      const QString lFull =
          lDomain.isEmpty() ? QString::fromUtf16(lEntry.Name) : lDomain + u'\\' + QString::fromUtf16(lEntry.Name);
      if (SameText(pAccountName, QString::fromUtf16(lEntry.Name)) || SameText(pAccountName, lFull)) {
        lSid.reset(CreateSid(lEntry.Authority, {lEntry.SubAuthority}));
        lName = {QString::fromUtf16(lEntry.Name), lDomain, true};
        break;
      }
    }
  if (!lSid) {
    // SID text comes last. Text without the "S-1" prefix is reported as an unmapped name, text
    // with it but malformed with the parser's error code.
    if (!pAccountName.startsWith(QStringLiteral("S-1"), Qt::CaseInsensitive)) {
      SetLastError(ERROR_NONE_MAPPED);
      throw EOSError::CreateFromCode(ERROR_NONE_MAPPED);
    }
    SID* lParsed = nullptr;
    if (!TryStringToSid(pAccountName, lParsed))
      throw EOSError::CreateFromCode(GetLastError());
    lSid.reset(lParsed);
    lName.Name = pAccountName;
  }
  SetLastError(0);
  // The cache receives its own copy as the key, while the original goes to the caller, who must
  // free it.
  if (SID* lKey = CopySidToBuffer(lSid.get()))
    TSID2Username::GetCache()->Add(lKey, lName, 0);
  return lSid.release();
}

SID* GetProcessUserSid()
{
  try {
    // Uses the effective user id, so a process running under another identity gets that identity's
    // SID. A failed allocation becomes null here.
    return CreateUserSid(::geteuid());
  } catch (const EOSError&) {
    return nullptr;
  }
}

// --- TUserInfo ------------------------------------------------------------------------------------

Ref<TUserInfo::TUserCache> TUserInfo::GetUserCache()
{
  return PublishOnce(gUserCache);
}

bool TUserInfo::GetUserInfoFromSystem(const QString& pUserName, TUserInfoRecord& pUserInfo)
{
  pUserInfo.Reset();
  // Without a backslash lastIndexOf gives -1, so the text is taken from position 0 and stays
  // whole; "HOST\bob" becomes "bob".
  const QString lAccount = pUserName.mid(pUserName.lastIndexOf(u'\\') + 1);
  if (lAccount.isEmpty() || !ReadUserDetailsByName(lAccount, pUserInfo.fFullName, pUserInfo.fComment)) {
    // Cleared again because a failed read may have filled one of the fields.
    pUserInfo.Reset();
    SetLastError(ERROR_NONE_MAPPED);
    return false;
  }
  return true;
}

TUserInfoRecord TUserInfo::GetUserInfo(const QString& pUserName)
{
  const Ref<TUserCache> lCache = GetUserCache();
  TUserInfoRecord lInfo;
  // The key is the name as passed, so "bob" and "HOST\bob" fill separate entries although both
  // read the same account.
  if (lCache->TryGetValue(pUserName, lInfo))
    return lInfo;
  GetUserInfoFromSystem(pUserName, lInfo); // a failed lookup is cached as an empty record
  lCache->Add(pUserName, lInfo, 0);
  return lInfo;
}

QString TUserInfo::GetUserFullName(const QString& pUserName)
{
  const QString lFullName = GetUserInfo(pUserName).fFullName;
  // Falls back to the name as passed, so the result is empty only for an empty name.
  return lFullName.isEmpty() ? pUserName : lFullName;
}

QString TUserInfo::GetUserComment(const QString& pUserName)
{
  return GetUserInfo(pUserName).fComment;
}

QString TUserInfo::GetUserExtendedInfo(const QString& pUserName, TExtendedUserInfo pInfo)
{
  // Other kinds are refused before the lookup, which leaves the choice at the end with just two
  // values.
  if (pInfo != uiFullName && pInfo != uiComment)
    throw EInvalidArgumentValue(QStringLiteral("GetUserExtendedInfo(TExtendedUserInfo)"),
                                QString::number(static_cast<int>(pInfo)), QString());
  TUserInfoRecord lInfo;
  // Goes past the cache and reads the details on each call. The name is passed on whole, with no
  // domain part cut off.
  if (pUserName.isEmpty() || !ReadUserDetailsByName(pUserName, lInfo.fFullName, lInfo.fComment)) {
    SetLastError(ERROR_NONE_MAPPED);
    return QString();
  }
  return pInfo == uiFullName ? lInfo.fFullName : lInfo.fComment;
}

QString TUserInfo::GetLoggedOnUser()
{
  QString lName;
  // Empty when the effective user id has no account name.
  return TFile::FindUserName(::geteuid(), lName) ? lName : QString();
}

QString TUserInfo::GetLoggedOnUserDomainName()
{
  return LocalDomain();
}

bool TUserInfo::IsSID(const QString& pString)
{
  // The length test protects the access to index 4. This is a quick look at the start of the text,
  // so TryStringToSid may still refuse what passes here; a hex authority passes because "0x"
  // begins with a digit.
  return pString.size() > 4 && pString.startsWith(QStringLiteral("S-1"), Qt::CaseInsensitive) && pString[4] >= u'0' &&
         pString[4] <= u'9';
}

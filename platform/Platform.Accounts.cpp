#include "platform/Platform.Accounts.h"

#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t cFirstBuffer = 16384;
constexpr size_t cLastBuffer = size_t(1) << 20;

// Calls pLookUp(buffer, size) with a growing buffer as long as it answers ERANGE; returns
// the last answer (0 or an errno as the *_r functions give them).
template <typename TLookUp>
int WithGrowingBuffer(TLookUp pLookUp)
{
  std::vector<char> lBuffer(cFirstBuffer);
  for (;;) {
    const int lError = pLookUp(lBuffer.data(), lBuffer.size());
    if (lError != ERANGE || lBuffer.size() >= cLastBuffer)
      return lError;
    lBuffer.resize(lBuffer.size() * 2);
  }
}

// What the user database says about a user id: a null name when it has no entry.
struct TUserEntry
{
  QString Name;
  QString FullName;
  QString Comment;
  QString Shown; // the name, or the SID text when there is no entry (filled by the cache)
};

// What the group database says about a group id, likewise.
struct TGroupEntry
{
  QString Name;
  QString Shown;
};

// The longest full name or comment kept; the database may hold any length.
constexpr qsizetype cMaxDetailLength = 256;

// The GECOS field split into the full name (the first comma field) and the comment (the
// other fields, without empty trailing ones), each trimmed and bounded.
void SplitGecos(const char* pGecos, TUserEntry& pEntry)
{
  if (!pGecos)
    return;
  const QString lGecos = DecodeFileName(QByteArray(pGecos, qsizetype(::strnlen(pGecos, 4 * cMaxDetailLength))));
  const qsizetype lComma = lGecos.indexOf(QLatin1Char(','));
  pEntry.FullName = lGecos.left(lComma).trimmed().left(cMaxDetailLength);
  if (lComma < 0)
    return;
  QString lRest = lGecos.mid(lComma + 1);
  while (lRest.endsWith(QLatin1Char(',')))
    lRest.chop(1);
  pEntry.Comment = lRest.trimmed().left(cMaxDetailLength);
}

// The one read of a user's entry; false when the database has none.
bool ReadUser(uid_t pUser, TUserEntry& pEntry, QString* pHome)
{
  bool lFound = false;
  WithGrowingBuffer([&](char* pBuffer, size_t pSize) {
    passwd lEntry{};
    passwd* lResult = nullptr;
    const int lCode = ::getpwuid_r(pUser, &lEntry, pBuffer, pSize, &lResult);
    if (lCode == 0 && lResult) {
      lFound = true;
      pEntry.Name = DecodeFileName(lResult->pw_name);
      SplitGecos(lResult->pw_gecos, pEntry);
      if (pHome)
        *pHome = DecodeFileName(lResult->pw_dir);
    }
    return lCode;
  });
  return lFound;
}

TUserEntry LookUpUser(uid_t pUser)
{
  TUserEntry lEntry;
  if (!ReadUser(pUser, lEntry, nullptr))
    return {};
  return lEntry;
}

// The name in the database; a null string when there is none.
QString LookUpGroupName(gid_t pGroup)
{
  QString lName;
  const int lError = WithGrowingBuffer([&](char* pBuffer, size_t pSize) {
    group lEntry{};
    group* lResult = nullptr;
    const int lCode = ::getgrgid_r(pGroup, &lEntry, pBuffer, pSize, &lResult);
    if (lCode == 0 && lResult)
      lName = DecodeFileName(lResult->gr_name);
    return lCode;
  });
  return lError == 0 ? lName : QString();
}

std::atomic<uint64_t> gAccountLookups{0};
std::atomic<uint64_t> gDetailReads{0};

// Ids to entries that never change once stored. Readers take no lock: an acquire load of
// the table, then of the slots of the probe walk (open addressing, at most half full).
// Writers add under fLock; a table that would pass half full is replaced by one twice its
// size, and every table and entry is kept until the process ends, so a reader may finish
// its walk over a replaced table and keep references to entries.
template <typename TValue>
class TIdTable
{
public:
  TIdTable() { Publish(cFirstSize); }

  // The entry of pId; nil when none is stored.
  const TValue* Find(uint32_t pId) const
  {
    const TSlots* lTable = fTable.load(std::memory_order_acquire);
    for (uint32_t i = Start(pId, lTable->Mask);; i = (i + 1) & lTable->Mask) {
      const TNode* lNode = lTable->Slots[i].load(std::memory_order_acquire);
      if (!lNode)
        return nullptr;
      if (lNode->Id == pId)
        return &lNode->Value;
    }
  }

  // Stores pValue for pId unless an entry is there already; answers the stored entry.
  const TValue& Add(uint32_t pId, TValue pValue)
  {
    std::lock_guard lGuard(fLock);
    if (const TValue* lFound = Find(pId))
      return *lFound; // a second thread looked up the same id meanwhile: the first answer stays
    const TSlots* lTable = fTable.load(std::memory_order_relaxed);
    if ((fUsed + 1) * 2 > lTable->Mask + 1) {
      const TSlots* lOld = lTable;
      lTable = Publish((lOld->Mask + 1) * 2, lOld);
    }
    fNodes.push_back(std::make_unique<TNode>(TNode{pId, std::move(pValue)}));
    Place(*lTable, fNodes.back().get());
    ++fUsed;
    return fNodes.back()->Value;
  }

private:
  static constexpr uint32_t cFirstSize = 64;

  struct TNode
  {
    uint32_t Id;
    TValue Value;
  };
  struct TSlots
  {
    uint32_t Mask;
    std::unique_ptr<std::atomic<const TNode*>[]> Slots;
  };

  static uint32_t Start(uint32_t pId, uint32_t pMask) { return (pId * 0x9E3779B1u) & pMask; }

  // Under fLock: the first empty slot of the walk is free, as no other thread adds.
  static void Place(const TSlots& pTable, const TNode* pNode)
  {
    uint32_t i = Start(pNode->Id, pTable.Mask);
    while (pTable.Slots[i].load(std::memory_order_relaxed))
      i = (i + 1) & pTable.Mask;
    pTable.Slots[i].store(pNode, std::memory_order_release);
  }

  // Makes a table of pSize slots holding the entries of pOld and publishes it.
  const TSlots* Publish(uint32_t pSize, const TSlots* pOld = nullptr)
  {
    auto lTable = std::make_unique<TSlots>(TSlots{pSize - 1, std::make_unique<std::atomic<const TNode*>[]>(pSize)});
    for (uint32_t i = 0; i < pSize; ++i)
      lTable->Slots[i].store(nullptr, std::memory_order_relaxed);
    if (pOld)
      for (uint32_t i = 0; i <= pOld->Mask; ++i)
        if (const TNode* lNode = pOld->Slots[i].load(std::memory_order_relaxed))
          Place(*lTable, lNode);
    fTables.push_back(std::move(lTable));
    fTable.store(fTables.back().get(), std::memory_order_release);
    return fTables.back().get();
  }

  std::atomic<const TSlots*> fTable{nullptr};
  std::mutex fLock; // writers only
  uint32_t fUsed = 0;
  std::vector<std::unique_ptr<TSlots>> fTables;
  std::vector<std::unique_ptr<TNode>> fNodes;
};

// Entries by id, users and groups apart (a null name for an id the database does not
// know), and user ids by account name. An id's entry is read without a lock once known;
// no lock is held during a lookup.
class TAccountNames
{
public:
  const TUserEntry& User(uid_t pUser) { return Get(fUsers, pUser, &LookUpUserShown); }
  const TGroupEntry& Group(gid_t pGroup) { return Get(fGroups, pGroup, &LookUpGroupShown); }
  // The id of the user named pName; false when there is none.
  bool UserId(const QString& pName, uid_t& pUser)
  {
    {
      std::lock_guard lGuard(fLock);
      const auto lFound = fUserIds.constFind(pName);
      if (lFound != fUserIds.constEnd()) {
        pUser = uid_t(*lFound);
        return *lFound >= 0;
      }
    }
    uid_t lUser = 0;
    const bool lKnown = UserIdOfName(pName, lUser);
    std::lock_guard lGuard(fLock);
    // Names are few (the owners of a scan); a flood of unknown names stops being kept.
    if (fUserIds.size() < cMaxCachedNames)
      fUserIds.insert(pName, lKnown ? int64_t(lUser) : -1);
    pUser = lUser;
    return lKnown;
  }

private:
  static constexpr qsizetype cMaxCachedNames = 65536;

  static TUserEntry LookUpUserShown(uid_t pUser)
  {
    TUserEntry lEntry = LookUpUser(pUser);
    lEntry.Shown = lEntry.Name.isNull() ? UserSidText(pUser) : lEntry.Name;
    return lEntry;
  }
  static TGroupEntry LookUpGroupShown(gid_t pGroup)
  {
    TGroupEntry lEntry{LookUpGroupName(pGroup), QString()};
    lEntry.Shown = lEntry.Name.isNull() ? GroupSidText(pGroup) : lEntry.Name;
    return lEntry;
  }

  template <typename TId, typename TValue>
  static const TValue& Get(TIdTable<TValue>& pEntries, TId pId, TValue (*pLookUp)(TId))
  {
    if (const TValue* lFound = pEntries.Find(static_cast<uint32_t>(pId)))
      return *lFound;
    gAccountLookups.fetch_add(1, std::memory_order_relaxed);
    return pEntries.Add(static_cast<uint32_t>(pId), pLookUp(pId));
  }

  std::mutex fLock; // fUserIds
  TIdTable<TUserEntry> fUsers;
  TIdTable<TGroupEntry> fGroups;
  QHash<QString, int64_t> fUserIds;
};

TAccountNames& AccountNames()
{
  static TAccountNames* sNames = new TAccountNames(); // lives until the process ends
  return *sNames;
}

// Per-thread copies of the entries a thread has read. Handing out a name copies a string
// whose reference count only this thread touches, so scan threads naming the same owners do
// not all write one cache line. Entries never change once stored: a copy never goes stale.
struct TThreadCopy
{
  uint64_t Key = 0; // kind << 32 | id; 0: empty
  QString Name;     // null when the database has no entry
  QString Shown;
};

constexpr uint32_t cUserKind = 1;
constexpr uint32_t cGroupKind = 2;
constexpr uint32_t cThreadCopyBits = 8;

QString DeepCopy(const QString& pText)
{
  return pText.isNull() ? QString() : QString(pText.constData(), pText.size());
}

const TThreadCopy& ThreadCopy(uint32_t pKind, uint32_t pId)
{
  // Made at the thread's first question (14 KB): a thread that names no account keeps none,
  // and the static TLS block every thread copies at its start stays small.
  thread_local std::unique_ptr<std::array<TThreadCopy, size_t(1) << cThreadCopyBits>> tCopies;
  if (!tCopies) [[unlikely]]
    tCopies = std::make_unique<std::array<TThreadCopy, size_t(1) << cThreadCopyBits>>();
  const uint64_t lKey = uint64_t(pKind) << 32 | pId;
  TThreadCopy& lCopy = (*tCopies)[((pId * 0x9E3779B1u) >> (32 - cThreadCopyBits)) ^ (pKind - 1)];
  if (lCopy.Key != lKey) {
    if (pKind == cUserKind) {
      const TUserEntry& lEntry = AccountNames().User(pId);
      lCopy.Name = DeepCopy(lEntry.Name);
      lCopy.Shown = DeepCopy(lEntry.Shown);
    } else {
      const TGroupEntry& lEntry = AccountNames().Group(pId);
      lCopy.Name = DeepCopy(lEntry.Name);
      lCopy.Shown = DeepCopy(lEntry.Shown);
    }
    lCopy.Key = lKey;
  }
  return lCopy;
}

const QString& UserSidPrefix()
{
  static const QString sPrefix = QStringLiteral("S-1-22-1-");
  return sPrefix;
}

const QString& GroupSidPrefix()
{
  static const QString sPrefix = QStringLiteral("S-1-22-2-");
  return sPrefix;
}

bool ParseId(QStringView pText, const QString& pPrefix, uint32_t& pId)
{
  return pText.startsWith(pPrefix) && ParseDecimalId(pText.mid(pPrefix.size()), pId);
}

// The user entry of pName by name; with pGroups, also the group list of the account
// (getgrouplist with a buffer grown up to the system's limit).
bool LookUpUserByName(const QString& pName, uid_t& pUser, gid_t& pGroup, std::vector<gid_t>* pGroups)
{
  const QByteArray lName = EncodeFileName(pName);
  bool lFound = false;
  WithGrowingBuffer([&](char* pBuffer, size_t pSize) {
    passwd lEntry{};
    passwd* lResult = nullptr;
    const int lCode = ::getpwnam_r(lName.constData(), &lEntry, pBuffer, pSize, &lResult);
    if (lCode == 0 && lResult) {
      lFound = true;
      pUser = lResult->pw_uid;
      pGroup = lResult->pw_gid;
    }
    return lCode;
  });
  if (!lFound || !pGroups)
    return lFound;
  const long lLimit = std::max(::sysconf(_SC_NGROUPS_MAX), 1L);
  int lCount = 64;
  for (;;) {
    pGroups->assign(static_cast<size_t>(lCount), 0);
    int lSize = lCount;
    if (::getgrouplist(lName.constData(), pGroup, pGroups->data(), &lSize) >= 0) {
      pGroups->resize(static_cast<size_t>(std::min(lSize, lCount)));
      return true;
    }
    if (lSize <= lCount || lCount >= lLimit) {
      pGroups->resize(static_cast<size_t>(std::min<long>(lCount, lLimit)));
      return true;
    }
    lCount = static_cast<int>(std::min<long>(lSize, lLimit));
  }
}

} // namespace

QString UserNameOf(uid_t pUser)
{
  const QString& lName = ThreadCopy(cUserKind, pUser).Name;
  return lName.isNull() ? QString::number(pUser) : lName;
}

QString GroupNameOf(gid_t pGroup)
{
  const QString& lName = ThreadCopy(cGroupKind, pGroup).Name;
  return lName.isNull() ? QString::number(pGroup) : lName;
}

bool FindGroupName(gid_t pGroup, QString& pName)
{
  const QString& lName = ThreadCopy(cGroupKind, pGroup).Name;
  if (lName.isNull())
    return false;
  pName = lName;
  return true;
}

bool FindUserName(uid_t pUser, QString& pName)
{
  const QString& lName = ThreadCopy(cUserKind, pUser).Name;
  if (lName.isNull())
    return false;
  pName = lName;
  return true;
}

bool UserNameOrSid(uid_t pUser, QString& pText)
{
  const TThreadCopy& lEntry = ThreadCopy(cUserKind, pUser);
  pText = lEntry.Shown;
  return !lEntry.Name.isNull();
}

bool GroupNameOrSid(gid_t pGroup, QString& pText)
{
  const TThreadCopy& lEntry = ThreadCopy(cGroupKind, pGroup);
  pText = lEntry.Shown;
  return !lEntry.Name.isNull();
}

bool FindUser(uid_t pUser, QString* pName, QString* pHome)
{
  TUserEntry lEntry;
  if (!ReadUser(pUser, lEntry, pHome))
    return false;
  if (pName)
    *pName = lEntry.Name;
  return true;
}

bool FindUserDetails(uid_t pUser, QString& pFullName, QString& pComment)
{
  const TUserEntry& lEntry = AccountNames().User(pUser);
  if (lEntry.Name.isNull())
    return false;
  pFullName = lEntry.FullName;
  pComment = lEntry.Comment;
  return true;
}

bool ReadUserDetailsByName(const QString& pName, QString& pFullName, QString& pComment)
{
  gDetailReads.fetch_add(1, std::memory_order_relaxed);
  const QByteArray lName = EncodeFileName(pName);
  TUserEntry lFound;
  WithGrowingBuffer([&](char* pBuffer, size_t pSize) {
    passwd lEntry{};
    passwd* lResult = nullptr;
    const int lCode = ::getpwnam_r(lName.constData(), &lEntry, pBuffer, pSize, &lResult);
    if (lCode == 0 && lResult) {
      lFound.Name = DecodeFileName(lResult->pw_name);
      SplitGecos(lResult->pw_gecos, lFound);
    }
    return lCode;
  });
  if (lFound.Name.isNull())
    return false;
  pFullName = lFound.FullName;
  pComment = lFound.Comment;
  return true;
}

uint64_t AccountLookupCount() noexcept
{
  return gAccountLookups.load(std::memory_order_relaxed);
}

uint64_t UserDetailReadCount() noexcept
{
  return gDetailReads.load(std::memory_order_relaxed);
}

QString UserFullNameOf(const QString& pAccount)
{
  uid_t lUser = 0;
  QString lFullName;
  QString lComment;
  if (AccountNames().UserId(pAccount, lUser) && FindUserDetails(lUser, lFullName, lComment) && !lFullName.isEmpty())
    return lFullName;
  return pAccount;
}

QString UserCommentOf(const QString& pAccount)
{
  uid_t lUser = 0;
  QString lFullName;
  QString lComment;
  if (AccountNames().UserId(pAccount, lUser) && FindUserDetails(lUser, lFullName, lComment))
    return lComment;
  return QString();
}

bool UserIdOfName(const QString& pName, uid_t& pUser)
{
  gid_t lGroup = 0;
  return LookUpUserByName(pName, pUser, lGroup, nullptr);
}

bool UserAccountOfName(const QString& pName, uid_t& pUser, gid_t& pGroup, std::vector<gid_t>& pGroups)
{
  return LookUpUserByName(pName, pUser, pGroup, &pGroups);
}

bool GroupIdOfName(const QString& pName, gid_t& pGroup)
{
  const QByteArray lName = EncodeFileName(pName);
  bool lFound = false;
  WithGrowingBuffer([&](char* pBuffer, size_t pSize) {
    group lEntry{};
    group* lResult = nullptr;
    const int lCode = ::getgrnam_r(lName.constData(), &lEntry, pBuffer, pSize, &lResult);
    if (lCode == 0 && lResult) {
      lFound = true;
      pGroup = lResult->gr_gid;
    }
    return lCode;
  });
  return lFound;
}

QString UserSidText(uid_t pUser)
{
  return UserSidPrefix() + QString::number(pUser);
}

QString GroupSidText(gid_t pGroup)
{
  return GroupSidPrefix() + QString::number(pGroup);
}

bool ParseUserSid(QStringView pSid, uid_t& pUser)
{
  uint32_t lId = 0;
  if (!ParseId(pSid, UserSidPrefix(), lId))
    return false;
  pUser = lId;
  return true;
}

bool ParseGroupSid(QStringView pSid, gid_t& pGroup)
{
  uint32_t lId = 0;
  if (!ParseId(pSid, GroupSidPrefix(), lId))
    return false;
  pGroup = lId;
  return true;
}

bool ParseDecimalId(QStringView pText, uint32_t& pId)
{
  if (pText.isEmpty())
    return false;
  for (QChar lChar : pText)
    if (lChar < u'0' || lChar > u'9')
      return false;
  bool lOk = false;
  pId = pText.toUInt(&lOk);
  return lOk;
}

namespace {

std::mutex& AccountWalkLock()
{
  static std::mutex sLock;
  return sLock;
}

// One walk over a database with getpwent_r or getgrent_r: pNext(entry buffer, size) answers
// 0 and appends a name, ENOENT at the end, ERANGE to be asked again with a larger buffer
// (the cursor stays on that entry), another errno for a failure, which ends the walk too.
template <typename TNext>
QStringList WalkAccountDatabase(TNext pNext, size_t pMaxCount, std::chrono::steady_clock::time_point pDeadline,
                                bool* pTimedOut)
{
  QStringList lNames;
  bool lTimedOut = false;
  std::vector<char> lBuffer(cFirstBuffer);
  while (size_t(lNames.size()) < pMaxCount) {
    if (std::chrono::steady_clock::now() >= pDeadline) {
      lTimedOut = true;
      break;
    }
    const int lError = pNext(lNames, lBuffer.data(), lBuffer.size());
    if (lError == ERANGE && lBuffer.size() < cLastBuffer) {
      lBuffer.resize(lBuffer.size() * 2);
      continue;
    }
    if (lError != 0)
      break;
  }
  if (pTimedOut)
    *pTimedOut = lTimedOut;
  return lNames;
}

} // namespace

QStringList ListAccountNames(TAccountDatabase pDatabase, size_t pMaxCount,
                             std::chrono::steady_clock::time_point pDeadline, bool* pTimedOut)
{
  std::lock_guard lLock(AccountWalkLock());
  if (pDatabase == TAccountDatabase::Users) {
    ::setpwent();
    QStringList lNames = WalkAccountDatabase(
        [](QStringList& pNames, char* pBuffer, size_t pSize) {
          struct passwd lEntry
          {
          };
          struct passwd* lResult = nullptr;
          const int lError = ::getpwent_r(&lEntry, pBuffer, pSize, &lResult);
          if (lError == 0 && lResult)
            pNames.append(DecodeFileName(lResult->pw_name));
          return lError == 0 && !lResult ? ENOENT : lError;
        },
        pMaxCount, pDeadline, pTimedOut);
    ::endpwent();
    return lNames;
  }
  ::setgrent();
  QStringList lNames = WalkAccountDatabase(
      [](QStringList& pNames, char* pBuffer, size_t pSize) {
        struct group lEntry
        {
        };
        struct group* lResult = nullptr;
        const int lError = ::getgrent_r(&lEntry, pBuffer, pSize, &lResult);
        if (lError == 0 && lResult)
          pNames.append(DecodeFileName(lResult->gr_name));
        return lError == 0 && !lResult ? ENOENT : lError;
      },
      pMaxCount, pDeadline, pTimedOut);
  ::endgrent();
  return lNames;
}

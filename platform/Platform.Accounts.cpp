#include "platform/Platform.Accounts.h"

#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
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

// Entries by id, users and groups apart (a null name for an id the database does not
// know), and user ids by account name; the lock is not held during a lookup.
class TAccountNames
{
public:
  TUserEntry User(uid_t pUser) { return Get(fUsers, pUser, &LookUpUser); }
  QString GroupName(gid_t pGroup) { return Get(fGroups, pGroup, &LookUpGroupName); }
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

  template <typename TId, typename TValue>
  TValue Get(QHash<TId, TValue>& pEntries, TId pId, TValue (*pLookUp)(TId))
  {
    {
      std::lock_guard lGuard(fLock);
      const auto lFound = pEntries.constFind(pId);
      if (lFound != pEntries.constEnd())
        return *lFound;
    }
    const TValue lValue = pLookUp(pId);
    std::lock_guard lGuard(fLock);
    // A second thread may have looked up the same id meanwhile: the first answer stays.
    const auto lFound = pEntries.constFind(pId);
    if (lFound != pEntries.constEnd())
      return *lFound;
    pEntries.insert(pId, lValue);
    return lValue;
  }

  std::mutex fLock;
  QHash<uid_t, TUserEntry> fUsers;
  QHash<gid_t, QString> fGroups;
  QHash<QString, int64_t> fUserIds;
};

TAccountNames& AccountNames()
{
  static TAccountNames* sNames = new TAccountNames(); // lives until the process ends
  return *sNames;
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
  const QString lName = AccountNames().User(pUser).Name;
  return lName.isNull() ? QString::number(pUser) : lName;
}

QString GroupNameOf(gid_t pGroup)
{
  const QString lName = AccountNames().GroupName(pGroup);
  return lName.isNull() ? QString::number(pGroup) : lName;
}

bool FindUserName(uid_t pUser, QString& pName)
{
  const QString lName = AccountNames().User(pUser).Name;
  if (lName.isNull())
    return false;
  pName = lName;
  return true;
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
  const TUserEntry lEntry = AccountNames().User(pUser);
  if (lEntry.Name.isNull())
    return false;
  pFullName = lEntry.FullName;
  pComment = lEntry.Comment;
  return true;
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

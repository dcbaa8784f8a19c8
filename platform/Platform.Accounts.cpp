#include "platform/Platform.Accounts.h"

#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <QHash>
#include <cerrno>
#include <grp.h>
#include <mutex>
#include <pwd.h>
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

// The name in the database; a null string when there is none.
QString LookUpUserName(uid_t pUser)
{
  QString lName;
  return FindUser(pUser, &lName) ? lName : QString();
}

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

// Names by id, users and groups apart (a null string for an id the database does not
// know); the lock is not held during a lookup.
class TAccountNames
{
public:
  QString UserName(uid_t pUser) { return Get(fUsers, pUser, &LookUpUserName); }
  QString GroupName(gid_t pGroup) { return Get(fGroups, pGroup, &LookUpGroupName); }

private:
  template <typename TId>
  QString Get(QHash<TId, QString>& pNames, TId pId, QString (*pLookUp)(TId))
  {
    {
      std::lock_guard lGuard(fLock);
      const auto lFound = pNames.constFind(pId);
      if (lFound != pNames.constEnd())
        return *lFound;
    }
    const QString lName = pLookUp(pId);
    std::lock_guard lGuard(fLock);
    // A second thread may have looked up the same id meanwhile: the first answer stays.
    const auto lFound = pNames.constFind(pId);
    if (lFound != pNames.constEnd())
      return *lFound;
    pNames.insert(pId, lName);
    return lName;
  }

  std::mutex fLock;
  QHash<uid_t, QString> fUsers;
  QHash<gid_t, QString> fGroups;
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

} // namespace

QString UserNameOf(uid_t pUser)
{
  const QString lName = AccountNames().UserName(pUser);
  return lName.isNull() ? QString::number(pUser) : lName;
}

QString GroupNameOf(gid_t pGroup)
{
  const QString lName = AccountNames().GroupName(pGroup);
  return lName.isNull() ? QString::number(pGroup) : lName;
}

bool FindUserName(uid_t pUser, QString& pName)
{
  const QString lName = AccountNames().UserName(pUser);
  if (lName.isNull())
    return false;
  pName = lName;
  return true;
}

bool FindUser(uid_t pUser, QString* pName, QString* pHome)
{
  bool lFound = false;
  WithGrowingBuffer([&](char* pBuffer, size_t pSize) {
    passwd lEntry{};
    passwd* lResult = nullptr;
    const int lCode = ::getpwuid_r(pUser, &lEntry, pBuffer, pSize, &lResult);
    if (lCode == 0 && lResult) {
      lFound = true;
      if (pName)
        *pName = DecodeFileName(lResult->pw_name);
      if (pHome)
        *pHome = DecodeFileName(lResult->pw_dir);
    }
    return lCode;
  });
  return lFound;
}

bool UserIdOfName(const QString& pName, uid_t& pUser)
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
    }
    return lCode;
  });
  return lFound;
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

// Account names as the owner columns, statistics and filters show them: the user-name
// format choice and the one process-wide format every owner text follows. And TUser: the
// accounts supplied for scans (the command line's USERNAME and PASSWORD) and logging them
// on for a folder the program's own account may not open, and the full names and comments
// of accounts.
//
// The process-wide format is written by the settings (on the main thread, whenever the
// setting is loaded or changed) and read by every scan thread; it is an atomic, so a
// reader sees either the old or the new format and never a torn value.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Cache.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Logon.h"

#include <QString>
#include <QStringList>
#include <cstdint>

enum TUsernameFormat : uint8_t { unfUsernameOnly, unfUserAndDomainName, unfFullName, unfUserAndFullName };
QIV_ENUM_NAMES(TUsernameFormat, "unfUsernameOnly", "unfUserAndDomainName", "unfFullName", "unfUserAndFullName");

struct TUsernameFormatHelper
{
  // "USERNAME", "DOMAIN\USERNAME", "FIRSTNAME LASTNAME", "USERNAME (FIRSTNAME LASTNAME)";
  // another value raises ENotImplemented "Could not find representation for enum element "
  // followed by its ordinal.
  static QString GetCaption(TUsernameFormat pFormat);
};

// The format owner texts are built with; unfUsernameOnly until the settings set it. Any
// thread may call both.
TUsernameFormat CurrentUsernameFormat() noexcept;
void SetCurrentUsernameFormat(TUsernameFormat pFormat) noexcept;

// The details of a user account.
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

// Supplied credentials and acting as them; and the details of user accounts.
//
// SupplyUser only remembers an account and its password (the first password supplied for
// a name stays). LogOn checks the password through PAM (the service is the setting
// PamServiceName) the first time an account is used and keeps the result, its token: the
// account's ids and groups. Acting as a token switches the calling thread's file-system
// identity only, and needs CAP_SETUID and CAP_SETGID in the thread's effective set;
// without them LogOn answers 1314 (privilege not held) and the caller's access stays
// denied. Network paths cannot be connected here (50).
//
// An impersonation made while a worker runs a work item ends with that item (the thread
// reverts and leaves the logged-on set), so the next, unrelated item runs as the program
// again; within the item a second LogOn asks nothing. On any other thread it lasts until
// LogOff.
//
// The token cache and the logged-on set are process-wide, made on first use and released
// by Finalize; any thread may call everything. Passwords are kept only in the cache entry
// (wiped when it goes) and never written to a log.
class TUser
{
public:
  TUser() = delete;

  // A logged-on account: immutable, shared by every thread that acts as it.
  class TUserToken : public TInterfacedObject
  {
  public:
    explicit TUserToken(TLogonIdentity pIdentity)
        : fIdentity(std::move(pIdentity))
    {
    }
    const TLogonIdentity& Identity() const { return fIdentity; }

  private:
    const TLogonIdentity fIdentity;
  };

  // An entry of the token cache: the password as supplied and, once the account logged
  // on, its token.
  class TUserTokenCacheItem : public TInterfacedObject
  {
  public:
    explicit TUserTokenCacheItem(const QString& pPassword);
    ~TUserTokenCacheItem() override;

    const QString& Password() const { return fPassword; }
    // Nil until the account logged on.
    Ref<TUserToken> Token() const;
    // Stores pToken unless the entry has one already; answers the entry's token.
    Ref<TUserToken> KeepToken(const Ref<TUserToken>& pToken);

  private:
    QString fPassword; // an unshared copy, wiped by the destructor
    mutable TSlimReaderWriterLock fLock;
    Ref<TUserToken> fToken; // guarded by fLock
  };

  class IUserTokenCache : public virtual ICache<QString, Ref<TUserTokenCacheItem>>, public virtual IEnumerable<QString>
  {
  public:
    // The token of account pKey: 0 and the token (logging it on the first time), 1326
    // without an entry or when PAM refuses, 1332 when the account is unknown here.
    virtual uint32_t GetToken(const QString& pKey, Ref<TUserToken>& pToken) = 0;
    // A network path connected with supplied credentials, disconnected when the cache goes.
    virtual void AddPathToDisconnect(const QString& pPath) = 0;
    // Adds pKey with pPassword unless it is there; true when added.
    virtual bool AddIfAbsent(const QString& pKey, const QString& pPassword) = 0;
  };

  // Keys: account names exactly as supplied; entries never expire.
  class TUserTokenCache : public TConcurrentCache<QString, Ref<TUserTokenCacheItem>>, public virtual IUserTokenCache
  {
  public:
    TUserTokenCache();
    uint32_t GetToken(const QString& pKey, Ref<TUserToken>& pToken) override;
    void AddPathToDisconnect(const QString& pPath) override;
    bool AddIfAbsent(const QString& pKey, const QString& pPassword) override;
    // The PAM user of an account text: "DOMAIN\user" (split at backslashes, double quotes
    // group) becomes "user@DOMAIN" (the form SSSD and winbind take), ".\user" the local
    // "user"; a name without backslash stays as it is.
    static QString PamUserName(const QString& pKey);

  protected:
    void BeforeDestruction() override;

  private:
    std::mutex fPathsLock;
    QStringList fPathsToDisconnect; // guarded by fPathsLock
  };

  // Remembers the account; an existing entry keeps its password. 0.
  static uint32_t SupplyUser(const QString& pUserName, const QString& pPassword);
  // The above, then GetToken of the account: its code, and its token in pUserToken.
  static uint32_t SupplyUser(const QString& pUserName, const QString& pPassword, Ref<TUserToken>& pUserToken);
  // Acts as pUserToken on the calling thread: 0, 1314 without CAP_SETUID and CAP_SETGID,
  // 6 for a nil token, else the code of the failing call. pRequestBackupPrivilege: the
  // account's backup privilege (only root has it) is asked for; a refusal is written to
  // the debug log and the logon goes on.
  static uint32_t LogOn(const Ref<TUserToken>& pUserToken, bool pRequestBackupPrivilege);
  // Tries the supplied accounts for pPath (see the class comment); 0 means the caller may
  // retry. 1326 when nothing was supplied. Never raises.
  static uint32_t LogOn(bool pRequestBackupPrivilege, const QString& pPath);
  // Ends the calling thread's impersonation: 0, or the code of the failing call.
  static uint32_t LogOff();

  // The process-wide token cache (made on first use) and logged-on thread ids.
  static Ref<IUserTokenCache> GetLogonUserTokenCache();
  static Ref<ISimpleSet<uint32_t>> GetLoggedOnThreadIDs();
  // Releases both (the cache disconnects its paths). The next use makes them afresh.
  static void Finalize();

  // --- Account details ------------------------------------------------------------------
  // Full name (the first comma field of GECOS) and comment (the other fields) of user
  // accounts, cached for five minutes per account name (an account without entry too) in a
  // process-wide cache made on first use. Implemented beside the SID lookups
  // (Qiv.Security.Sid.cpp).
  using TUserCache = TConcurrentCache<QString, TUserInfoRecord>;
  static constexpr uint64_t cUserInfoTimeToLive = 300000; // ms

  // The user information cache (account names compared without regard to ASCII case).
  static Ref<TUserCache> GetUserCache();
  // Uncached: the account is the part after the last backslash. False (last error 1332,
  // empty record) when there is no such user.
  static bool GetUserInfoFromSystem(const QString& pUserName, TUserInfoRecord& pUserInfo);
  static TUserInfoRecord GetUserInfo(const QString& pUserName);
  // The full name; pUserName itself when the account has none.
  static QString GetUserFullName(const QString& pUserName);
  static QString GetUserComment(const QString& pUserName);
  // Uncached and with pUserName as given (no domain removed); "" (last error set) on
  // failure; another pInfo raises EInvalidArgumentValue.
  static QString GetUserExtendedInfo(const QString& pUserName, TExtendedUserInfo pInfo);
  // The account name of the effective user, without domain.
  static QString GetLoggedOnUser();
  // The domain of that account: the host name.
  static QString GetLoggedOnUserDomainName();
  // "S-1" in either case, longer than 4 characters, the fifth a decimal digit.
  static bool IsSID(const QString& pString);
};

// Hands the command line's USERNAME and PASSWORD to TUser::SupplyUser; called once by the
// composition root.
void RegisterSuppliedUserLogon();

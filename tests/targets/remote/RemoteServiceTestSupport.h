// A remote-storage service for the sign-in tests: a target that accepts one login.
#pragma once

#include "RemoteSignInTestSupport.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <QStringList>
#include <functional>
#include <mutex>

// A service on a target that accepts one login. PerformAuthAttempt records the logins it
// is given; a test may make the next attempts fail with an exception of its choice.
class TOneLoginService : public TBaseUnixRemoteStorageService
{
public:
  TOneLoginService(const QString& pAddress, const QString& pUser, const QString& pPassword)
      : TBaseUnixRemoteStorageService(pAddress)
      , fUser(pUser)
      , fPassword(pPassword)
  {
  }

  void Delete(const Ref<IHierarchicalBase>&, bool) override {}
  void Upload(const QString&, const Ref<IHierarchicalBase>&, bool) override {}
  void Download(const Ref<IHierarchicalBase>&, const QString&) override {}
  void CopyFile(const QString&, const QString&) override {}
  void CreateFolder(const QString&, const QString&, const QString&) override {}

  // The next attempt raises what pRaise raises instead of checking the login.
  void FailNextAttempt(std::function<void()> pRaise)
  {
    std::lock_guard lGuard(fLock);
    fRaise = std::move(pRaise);
  }
  QStringList Attempts()
  {
    std::lock_guard lGuard(fLock);
    return fAttempts;
  }

protected:
  void PerformAuthAttempt(const TURL& pURL) override
  {
    std::function<void()> lRaise;
    {
      std::lock_guard lGuard(fLock);
      fAttempts.append(pURL.Username + u':' + pURL.Password);
      std::swap(lRaise, fRaise);
    }
    if (lRaise)
      lRaise();
    if (pURL.Username != fUser || pURL.Password != fPassword)
      throw EOSError::CreateFromCode(ERROR_NOT_AUTHENTICATED);
  }

private:
  const QString fUser;
  const QString fPassword;
  std::mutex fLock;
  QStringList fAttempts;
  std::function<void()> fRaise;
};

// Logging an account on with its password, and acting as that account on one thread.
//
// The password is checked through PAM (pam_authenticate, then pam_acct_mgmt) under a
// service name the caller gives (a setting); the conversation answers the password and
// nothing else. The password is never written anywhere: the encoded copy handed to PAM is
// wiped after use.
//
// An account that logged on is its identity (TLogonIdentity: ids and groups); Linux has no
// logon handle. Acting as it switches only the calling thread's file-system identity:
// setfsuid/setfsgid and the supplementary groups through the raw system call (glibc's
// setgroups would change every thread of the process), and the capabilities that override
// file permissions are taken out of the thread's effective set while it acts as another
// account (the kernel does so itself only when the file-system user leaves root). Reverting
// restores the thread's own ids, groups and capabilities. The caller checks beforehand that
// the process may change ids (CAP_SETUID and CAP_SETGID).
//
// Any thread may call; the identity switch concerns the calling thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sys/types.h>
#include <vector>

struct TLogonIdentity
{
  QString Name;              // the account as the user database knows it
  uid_t User = 0;            // its user id
  gid_t Group = 0;           // its primary group
  std::vector<gid_t> Groups; // every group of the account, the primary one included
};

// Checks pPassword of pUserName through PAM service pService and, on success, resolves the
// account (the user name PAM settled on) in the user database. Answers 0 with pIdentity
// filled; 1326 (logon failure) when PAM refuses the account or the password or cannot be
// started; 1332 (none mapped) when PAM accepted an account the user database does not know.
// Overwrites the bytes of a secret (a password) held in pBytes, then empties it; a copy that
// shares its data is detached first, so only this copy is wiped.
void WipeSecret(QByteArray& pBytes) noexcept;

uint32_t AuthenticateAccount(const QString& pService, const QString& pUserName, const QString& pPassword,
                             TLogonIdentity& pIdentity);

// Makes the calling thread act as pIdentity for file access. 0 on success; otherwise the
// thread is left as it was and the result is the Windows code of the failure (1314 when
// the process may not change ids).
uint32_t SwitchThreadFileSystemIdentity(const TLogonIdentity& pIdentity);
// Back to the thread's own identity (what it was before the first switch); 0 when the
// thread was not switched. Otherwise 0, or the Windows code of a failing call.
uint32_t RevertThreadFileSystemIdentity();
// Whether the calling thread acts as another account.
bool ThreadFileSystemIdentitySwitched();

// How many password checks (PAM transactions) and identity switches this process has made:
// for the debug log and the tests that show a cached logon asks nothing again.
struct TLogonCallCounts
{
  uint64_t Authentications = 0;
  uint64_t Switches = 0;
};
TLogonCallCounts LogonCallCounts();

/*
 * Checks a password in one PAM transaction and lets a single thread take on the file-system
 * identity of the resulting account. AuthenticateAccount encodes and bounds the texts, runs
 * CheckWithPam, whose prompts AnswerPassword serves, and looks up the ids of the name PAM returns.
 * SwitchThreadFileSystemIdentity saves the thread's groups and capabilities in a thread-local
 * record before it commits the change, and RevertThreadFileSystemIdentity consumes that record, so
 * both must run on the same thread. Two process-wide counters record the attempts.
 */
#include "platform/Platform.Logon.h"

#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <iterator>
#include <memory>
#include <security/pam_appl.h>
#include <sys/capability.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Relaxed atomics are enough for both counters: they are plain tallies, and no other data is
// published through them.
std::atomic<uint64_t> gAuthentications{0};
std::atomic<uint64_t> gSwitches{0};

// Longest password, user and service text handed to PAM (in bytes).
constexpr qsizetype cMaxPamText = 4096;

// Uses explicit_bzero because a plain memset on memory that is about to be freed may be optimised
// away.
void Wipe(void* pData, size_t pSize) noexcept
{
  if (pData && pSize > 0)
    ::explicit_bzero(pData, pSize);
}

// Frees the answers of a conversation, wiping each text.
void FreeResponses(pam_response* pResponses, int pCount) noexcept
{
  // Walks the whole array, so it also serves a half-filled one: entries not reached yet hold a
  // null resp and are skipped.
  if (!pResponses)
    return;
  for (int i = 0; i < pCount; ++i) {
    if (char* lText = pResponses[i].resp) {
      Wipe(lText, std::strlen(lText));
      std::free(lText);
    }
  }
  std::free(pResponses);
}

// The conversation: every prompt without echo gets the password; information and error
// texts get an empty answer; a prompt with echo (something other than the password is
// wanted) ends the conversation.
int AnswerPassword(int pCount, const pam_message** pMessages, pam_response** pResponses, void* pData)
{
  // The count is checked before it sizes the allocation and bounds the loop over the messages.
  if (pCount <= 0 || pCount > PAM_MAX_NUM_MSG || !pMessages || !pResponses)
    return PAM_CONV_ERR;
  const auto* lPassword = static_cast<const QByteArray*>(pData);
  // Zeroed memory matters here: messages that need no answer keep a null resp, and FreeResponses
  // can run after a failure at any index.
  auto* lResponses = static_cast<pam_response*>(std::calloc(static_cast<size_t>(pCount), sizeof(pam_response)));
  if (!lResponses)
    return PAM_BUF_ERR;
  for (int i = 0; i < pCount; ++i) {
    switch (pMessages[i]->msg_style) {
    case PAM_PROMPT_ECHO_OFF:
      // PAM takes ownership of the answers and releases them with free, so each prompt gets its
      // own malloc'ed copy and never a pointer into the QByteArray.
      lResponses[i].resp = ::strndup(lPassword->constData(), static_cast<size_t>(lPassword->size()));
      if (!lResponses[i].resp) {
        FreeResponses(lResponses, pCount);
        return PAM_BUF_ERR;
      }
      break;
    case PAM_ERROR_MSG:
    case PAM_TEXT_INFO: break;
    default: FreeResponses(lResponses, pCount); return PAM_CONV_ERR;
    }
  }
  *pResponses = lResponses;
  return PAM_SUCCESS;
}

// One PAM transaction for pUser: authentication and account check. True on success, with
// the user name PAM settled on (a module may canonicalise it).
bool CheckWithPam(const QByteArray& pService, const QByteArray& pUser, const QByteArray& pPassword,
                  QByteArray& pPamUser)
{
  // Counted before pam_start, so refused logons and transactions that fail to start are included.
  gAuthentications.fetch_add(1, std::memory_order_relaxed);
  // The password travels as the conversation's untyped data pointer; the cast drops const for that
  // signature only, as AnswerPassword just reads it. It must outlive the transaction, which the
  // caller's reference ensures.
  const pam_conv lConversation{&AnswerPassword, const_cast<QByteArray*>(&pPassword)};
  pam_handle_t* lHandle = nullptr;
  int lResult = ::pam_start(pService.constData(), pUser.constData(), &lConversation, &lHandle);
  if (lResult != PAM_SUCCESS)
    return false;
  // The flag refuses accounts that have an empty password, instead of letting them in without one.
  lResult = ::pam_authenticate(lHandle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  // A correct password is not enough: the account check can still refuse, for example, an expired
  // account.
  if (lResult == PAM_SUCCESS)
    lResult = ::pam_acct_mgmt(lHandle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (lResult == PAM_SUCCESS) {
    const void* lItem = nullptr;
    // The item belongs to the PAM handle, so the name is copied before pam_end releases it.
    if (::pam_get_item(lHandle, PAM_USER, &lItem) == PAM_SUCCESS && lItem)
      pPamUser = QByteArray(static_cast<const char*>(lItem)).left(cMaxPamText);
    else
      pPamUser = pUser;
  }
  ::pam_end(lHandle, lResult);
  return lResult == PAM_SUCCESS;
}

// The file permission overrides a thread gives up while it acts as another account.
constexpr cap_value_t cFileOverrides[] = {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_FSETID};

struct TCapFree
{
  void operator()(_cap_struct* pCaps) const noexcept { cap_free(pCaps); }
};

// What a switched thread restores.
struct TThreadOwnIdentity
{
  // Groups and Capabilities are meaningful only while this is true; the destructor frees the
  // capabilities of a thread that ends while switched.
  bool Switched = false;
  std::vector<gid_t> Groups;
  cap_t Capabilities = nullptr;

  ~TThreadOwnIdentity()
  {
    if (Capabilities)
      cap_free(Capabilities);
  }
};

thread_local TThreadOwnIdentity tOwnIdentity;

long SetThreadGroups(const std::vector<gid_t>& pGroups) noexcept
{
  return ::syscall(SYS_setgroups, pGroups.size(), pGroups.empty() ? nullptr : pGroups.data());
}

// setfsuid and setfsgid report no error: the value is read back (-1 changes nothing).
bool SetThreadFsUid(uid_t pUser) noexcept
{
  ::setfsuid(pUser);
  return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == pUser;
}

bool SetThreadFsGid(gid_t pGroup) noexcept
{
  ::setfsgid(pGroup);
  return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == pGroup;
}

bool ReadThreadGroups(std::vector<gid_t>& pGroups) noexcept
{
  // The first call asks for the number of groups, the second fetches them. With zero groups the
  // second call is skipped, since a size of 0 would merely ask for the count again.
  const int lCount = ::getgroups(0, nullptr);
  if (lCount < 0)
    return false;
  pGroups.assign(static_cast<size_t>(lCount), 0);
  const int lRead = lCount == 0 ? 0 : ::getgroups(lCount, pGroups.data());
  if (lRead < 0)
    return false;
  pGroups.resize(static_cast<size_t>(lRead));
  return true;
}

uint32_t PermissionCode(int pErrno) noexcept
{
  return pErrno == EPERM ? ERROR_PRIVILEGE_NOT_HELD : WindowsErrorFromErrno(pErrno);
}

} // namespace

void WipeSecret(QByteArray& pBytes) noexcept
{
  if (!pBytes.isEmpty())
    Wipe(pBytes.data(), static_cast<size_t>(pBytes.size())); // detaches first: wipes our copy only
  pBytes.clear();
}

uint32_t AuthenticateAccount(const QString& pService, const QString& pUserName, const QString& pPassword,
                             TLogonIdentity& pIdentity)
{
  pIdentity = TLogonIdentity();
  const QByteArray lService = pService.toUtf8();
  const QByteArray lUser = EncodeFileName(pUserName);
  QByteArray lPassword = pPassword.toUtf8();
  // Sizes are checked after encoding because the limit is in bytes. An embedded NUL is refused
  // because PAM takes C strings: "anna\0x" would be checked as "anna".
  if (lService.isEmpty() || lUser.isEmpty() || lService.size() > cMaxPamText || lUser.size() > cMaxPamText ||
      lPassword.size() > cMaxPamText || lService.contains('\0') || lUser.contains('\0') || lPassword.contains('\0')) {
    WipeSecret(lPassword);
    return ERROR_LOGON_FAILURE;
  }
  QByteArray lPamUser;
  const bool lAccepted = CheckWithPam(lService, lUser, lPassword, lPamUser);
  WipeSecret(lPassword);
  if (!lAccepted)
    return ERROR_LOGON_FAILURE;
  // Filled in a local first, so a failed account lookup leaves pIdentity in its default state, not
  // half filled.
  TLogonIdentity lIdentity;
  lIdentity.Name = DecodeFileName(lPamUser);
  if (!UserAccountOfName(lIdentity.Name, lIdentity.User, lIdentity.Group, lIdentity.Groups))
    return ERROR_NONE_MAPPED;
  pIdentity = std::move(lIdentity);
  return ERROR_SUCCESS;
}

uint32_t SwitchThreadFileSystemIdentity(const TLogonIdentity& pIdentity)
{
  TThreadOwnIdentity& lOwn = tOwnIdentity;
  // Going back first makes the state saved below the thread's own; otherwise switching from
  // account A to B would record A's groups as those to restore.
  if (lOwn.Switched) {
    const uint32_t lReverted = RevertThreadFileSystemIdentity();
    if (lReverted != ERROR_SUCCESS)
      return lReverted;
  }
  std::vector<gid_t> lGroups;
  if (!ReadThreadGroups(lGroups))
    return WindowsErrorFromErrno(errno);
  std::unique_ptr<_cap_struct, TCapFree> lCapabilities(cap_get_proc());
  if (!lCapabilities)
    return WindowsErrorFromErrno(errno);
  gSwitches.fetch_add(1, std::memory_order_relaxed);
  if (SetThreadGroups(pIdentity.Groups) != 0)
    return PermissionCode(errno);
  // An unswitched thread's file-system ids follow its effective ids, so these are the values the
  // rollback puts back.
  const uid_t lOwnFsUid = ::geteuid();
  const gid_t lOwnFsGid = ::getegid();
  if (!SetThreadFsGid(pIdentity.Group)) {
    SetThreadGroups(lGroups);
    // A fixed code, because the read-back in SetThreadFsGid detects the failure without an errno.
    return ERROR_PRIVILEGE_NOT_HELD;
  }
  if (!SetThreadFsUid(pIdentity.User)) {
    SetThreadFsGid(lOwnFsGid);
    SetThreadGroups(lGroups);
    return ERROR_PRIVILEGE_NOT_HELD;
  }
  // The overrides go for every account but root (for which the kernel raises them).
  if (pIdentity.User != 0) {
    // Works on a duplicate so that the saved set stays intact. Only the effective flags are
    // cleared; the permitted ones remain, which is what allows the revert to raise them again.
    std::unique_ptr<_cap_struct, TCapFree> lReduced(cap_dup(lCapabilities.get()));
    if (!lReduced ||
        cap_set_flag(lReduced.get(), CAP_EFFECTIVE, static_cast<int>(std::size(cFileOverrides)), cFileOverrides,
                     CAP_CLEAR) != 0 ||
        cap_set_proc(lReduced.get()) != 0) {
      // Kept before the rollback, whose own system calls may overwrite errno.
      const int lError = errno;
      SetThreadFsUid(lOwnFsUid);
      SetThreadFsGid(lOwnFsGid);
      SetThreadGroups(lGroups);
      cap_set_proc(lCapabilities.get());
      return WindowsErrorFromErrno(lError);
    }
  }
  lOwn.Groups = std::move(lGroups);
  // Ownership moves from the smart pointer to the thread's record; from here the revert or the
  // record's destructor frees it.
  lOwn.Capabilities = lCapabilities.release();
  lOwn.Switched = true;
  return ERROR_SUCCESS;
}

uint32_t RevertThreadFileSystemIdentity()
{
  TThreadOwnIdentity& lOwn = tOwnIdentity;
  if (!lOwn.Switched)
    return ERROR_SUCCESS;
  uint32_t lResult = ERROR_SUCCESS;
  if (!SetThreadFsUid(::geteuid()) || !SetThreadFsGid(::getegid()))
    lResult = ERROR_PRIVILEGE_NOT_HELD;
  // Later steps still run after an earlier failure, and the first error is the one reported.
  if (SetThreadGroups(lOwn.Groups) != 0 && lResult == ERROR_SUCCESS)
    lResult = PermissionCode(errno);
  if (lOwn.Capabilities) {
    // Comes after the ids, because returning the file-system user to root can make the kernel
    // raise effective flags; setting the saved set last restores exactly what the thread had.
    if (cap_set_proc(lOwn.Capabilities) != 0 && lResult == ERROR_SUCCESS)
      lResult = WindowsErrorFromErrno(errno);
    cap_free(lOwn.Capabilities);
    lOwn.Capabilities = nullptr;
  }
  lOwn.Groups.clear();
  lOwn.Switched = false;
  return lResult;
}

bool ThreadFileSystemIdentitySwitched()
{
  return tOwnIdentity.Switched;
}

TLogonCallCounts LogonCallCounts()
{
  // The two loads are separate, so under concurrent logons the pair need not describe a single
  // moment.
  return TLogonCallCounts{gAuthentications.load(std::memory_order_relaxed), gSwitches.load(std::memory_order_relaxed)};
}

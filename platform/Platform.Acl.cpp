/*
 * Reads and writes the POSIX access lists of one item through a descriptor that is opened once and
 * then addressed by its /proc name. Both public functions open the item, check for an open error,
 * and stat it before touching any list, because links and folders take different paths. Reading
 * turns libacl's list into plain entries; writing builds and validates libacl lists from plain
 * entries before the item is even opened. Failures travel back as errno values, so errno is picked
 * up before another call can change it.
 */
#include "platform/Platform.Acl.h"

#include "platform/Platform.FileNames.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/acl.h>
#include <unistd.h>

namespace {

// acl_t is itself a pointer, so the handle is declared over its pointee; lists from acl_init and
// acl_get_file alike must go back through acl_free.
struct TAclFree
{
  void operator()(void* p) const noexcept { ::acl_free(p); }
};
using TAclHandle = std::unique_ptr<std::remove_pointer_t<acl_t>, TAclFree>;

// The item opened once (O_PATH) and reached again through its /proc/self/fd name, which
// the path-based libacl calls follow to exactly this item.
class TOpenedItem
{
public:
  // A failed open is kept in fError, so callers must ask Error() before they use Name().
  TOpenedItem(const QString& pPath, TFollowLinks pFollow)
  {
    // A NUL inside the name would end the C string early and so name another item.
    if (pPath.isEmpty() || FileNameHasNul(pPath)) {
      fError = EINVAL;
      return;
    }
    // O_PATH needs no read permission on the item itself. Together with O_NOFOLLOW it opens a
    // final link itself instead of failing with ELOOP.
    const int lFlags = O_PATH | O_CLOEXEC | (pFollow == TFollowLinks::No ? O_NOFOLLOW : 0);
    fFd = ::open(EncodeFileName(pPath).constData(), lFlags);
    if (fFd < 0) {
      fError = errno;
      return;
    }
    std::snprintf(fProcName, sizeof fProcName, "/proc/self/fd/%d", fFd);
  }
  ~TOpenedItem()
  {
    if (fFd >= 0)
      ::close(fFd);
  }
  // A copy would close the same descriptor twice.
  TOpenedItem(const TOpenedItem&) = delete;
  TOpenedItem& operator=(const TOpenedItem&) = delete;

  int Error() const { return fError; }
  const char* Name() const { return fProcName; }

private:
  int fFd = -1;
  int fError = 0;
  char fProcName[40] = {};
};

bool NotSupported(int pErrno)
{
  return pErrno == EOPNOTSUPP || pErrno == ENOTSUP || pErrno == ENOSYS;
}

// Mode 0640 gives user 6, group 4 and other 0; set-id and sticky bits fall away.
TAclEntries EntriesOfMode(mode_t pMode)
{
  return {{TAclTag::UserObj, 0, uint8_t((pMode >> 6) & 7)},
          {TAclTag::GroupObj, 0, uint8_t((pMode >> 3) & 7)},
          {TAclTag::Other, 0, uint8_t(pMode & 7)}};
}

// The entries of pAcl in its order; 0 or the errno.
int EntriesOf(acl_t pAcl, TAclEntries& pEntries)
{
  pEntries.clear();
  acl_entry_t lEntry;
  for (int lWhich = ACL_FIRST_ENTRY;; lWhich = ACL_NEXT_ENTRY) {
    const int lGot = ::acl_get_entry(pAcl, lWhich, &lEntry);
    if (lGot < 0)
      return errno;
    if (lGot == 0)
      return 0;
    // Tested before appending, so a list of exactly cMaxAclEntries still passes. After an error
    // pEntries may hold the entries read so far.
    if (pEntries.size() >= cMaxAclEntries)
      return E2BIG;
    acl_tag_t lTag;
    acl_permset_t lPermset;
    if (::acl_get_tag_type(lEntry, &lTag) != 0 || ::acl_get_permset(lEntry, &lPermset) != 0)
      return errno;
    TAclEntry lResult;
    switch (lTag) {
    case ACL_USER_OBJ: lResult.Tag = TAclTag::UserObj; break;
    case ACL_USER: lResult.Tag = TAclTag::User; break;
    case ACL_GROUP_OBJ: lResult.Tag = TAclTag::GroupObj; break;
    case ACL_GROUP: lResult.Tag = TAclTag::Group; break;
    case ACL_MASK: lResult.Tag = TAclTag::Mask; break;
    case ACL_OTHER: lResult.Tag = TAclTag::Other; break;
    default: continue; // nothing else is defined; an unknown kind is left out
    }
    // Only named entries carry an id; acl_get_qualifier hands out an allocated copy, which has to
    // be freed here.
    if (lTag == ACL_USER || lTag == ACL_GROUP) {
      void* lQualifier = ::acl_get_qualifier(lEntry);
      if (!lQualifier)
        return errno;
      lResult.Id = lTag == ACL_USER ? *static_cast<uid_t*>(lQualifier) : *static_cast<gid_t*>(lQualifier);
      ::acl_free(lQualifier);
    }
    lResult.Permissions = uint8_t((::acl_get_perm(lPermset, ACL_READ) == 1 ? cAclRead : 0) |
                                  (::acl_get_perm(lPermset, ACL_WRITE) == 1 ? cAclWrite : 0) |
                                  (::acl_get_perm(lPermset, ACL_EXECUTE) == 1 ? cAclExecute : 0));
    pEntries.push_back(lResult);
  }
}

// A libacl list of pEntries, checked with acl_valid; nullptr and the errno on failure.
TAclHandle MakeAcl(const TAclEntries& pEntries, int& pError)
{
  pError = 0;
  if (pEntries.size() > cMaxAclEntries) {
    pError = EINVAL;
    return nullptr;
  }
  TAclHandle lAcl(::acl_init(int(pEntries.size())));
  if (!lAcl) {
    pError = errno;
    return nullptr;
  }
  for (const TAclEntry& lEntry : pEntries) {
    // acl_create_entry may replace the pointer it is given, so it works on a copy. The handle then
    // releases its old pointer before taking lRaw: a plain reset would free a list that has
    // already moved, or the very one still in use.
    acl_t lRaw = lAcl.get();
    acl_entry_t lNew;
    acl_permset_t lPermset;
    if (::acl_create_entry(&lRaw, &lNew) != 0) {
      pError = errno;
      return nullptr;
    }
    (void)lAcl.release();
    lAcl.reset(lRaw); // acl_create_entry may move the list
    acl_tag_t lTag = ACL_UNDEFINED_TAG;
    switch (lEntry.Tag) {
    case TAclTag::UserObj: lTag = ACL_USER_OBJ; break;
    case TAclTag::User: lTag = ACL_USER; break;
    case TAclTag::GroupObj: lTag = ACL_GROUP_OBJ; break;
    case TAclTag::Group: lTag = ACL_GROUP; break;
    case TAclTag::Mask: lTag = ACL_MASK; break;
    case TAclTag::Other: lTag = ACL_OTHER; break;
    }
    // The tag comes first because acl_set_qualifier accepts an id only on a user or group entry.
    // The chain stops at the first failing call, which leaves that call's errno for pError.
    bool lOk = ::acl_set_tag_type(lNew, lTag) == 0;
    if (lOk && lEntry.Tag == TAclTag::User) {
      const uid_t lUser = lEntry.Id;
      lOk = ::acl_set_qualifier(lNew, &lUser) == 0;
    } else if (lOk && lEntry.Tag == TAclTag::Group) {
      const gid_t lGroup = lEntry.Id;
      lOk = ::acl_set_qualifier(lNew, &lGroup) == 0;
    }
    lOk = lOk && ::acl_get_permset(lNew, &lPermset) == 0 && ::acl_clear_perms(lPermset) == 0 &&
          (!(lEntry.Permissions & cAclRead) || ::acl_add_perm(lPermset, ACL_READ) == 0) &&
          (!(lEntry.Permissions & cAclWrite) || ::acl_add_perm(lPermset, ACL_WRITE) == 0) &&
          (!(lEntry.Permissions & cAclExecute) || ::acl_add_perm(lPermset, ACL_EXECUTE) == 0);
    if (!lOk) {
      pError = errno;
      return nullptr;
    }
  }
  // A valid list has one user::, one group:: and one other:: entry, plus a mask once there are
  // named entries. An empty list, or user:1000 without a mask, therefore ends in EINVAL.
  if (::acl_valid(lAcl.get()) != 0) {
    pError = EINVAL;
    return nullptr;
  }
  return lAcl;
}

} // namespace

int ReadPathSecurity(const QString& pPath, TFollowLinks pFollow, TPathSecurity& pSecurity)
{
  pSecurity = TPathSecurity();
  const TOpenedItem lItem(pPath, pFollow);
  if (lItem.Error())
    return lItem.Error();
  struct statx lStat;
  // The /proc name has to be followed to reach the item. When a link itself was opened, following
  // stops at that link, so S_ISLNK can still hold below.
  if (const int lError =
          StatAt(AT_FDCWD, lItem.Name(), TFollowLinks::Yes, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID, lStat))
    return lError;
  pSecurity.Owner = lStat.stx_uid;
  pSecurity.Group = lStat.stx_gid;
  pSecurity.Mode = lStat.stx_mode & 07777;
  pSecurity.IsFolder = S_ISDIR(lStat.stx_mode);

  if (S_ISLNK(lStat.stx_mode)) {
    // a link itself has no list of its own
    pSecurity.Access = EntriesOfMode(pSecurity.Mode);
    return 0;
  }
  if (TAclHandle lAccess{::acl_get_file(lItem.Name(), ACL_TYPE_ACCESS)}) {
    if (const int lError = EntriesOf(lAccess.get(), pSecurity.Access))
      return lError;
  } else if (NotSupported(errno)) {
    pSecurity.Access = EntriesOfMode(pSecurity.Mode);
  } else {
    return errno;
  }
  if (pSecurity.IsFolder) {
    // A folder without a default list yields an empty list rather than null, so Default simply
    // stays empty.
    if (TAclHandle lDefault{::acl_get_file(lItem.Name(), ACL_TYPE_DEFAULT)}) {
      if (const int lError = EntriesOf(lDefault.get(), pSecurity.Default))
        return lError;
    } else if (!NotSupported(errno)) {
      return errno;
    }
  }
  return 0;
}

int WritePathAcl(const QString& pPath, TFollowLinks pFollow, const TAclEntries& pAccess, const TAclEntries* pDefault)
{
  int lError = 0;
  const TAclHandle lAccess = MakeAcl(pAccess, lError);
  if (!lAccess)
    return lError;
  TAclHandle lDefault;
  // lDefault stays null for an empty pDefault; further down that null selects removal instead of
  // writing.
  if (pDefault && !pDefault->empty() && !(lDefault = MakeAcl(*pDefault, lError)))
    return lError;

  const TOpenedItem lItem(pPath, pFollow);
  if (lItem.Error())
    return lItem.Error();
  struct statx lStat;
  if (const int lStatError = StatAt(AT_FDCWD, lItem.Name(), TFollowLinks::Yes, STATX_TYPE, lStat))
    return lStatError;
  if (S_ISLNK(lStat.stx_mode))
    return EOPNOTSUPP;
  if (pDefault && !pDefault->empty() && !S_ISDIR(lStat.stx_mode))
    return ENOTDIR;
  // An empty pDefault on anything but a folder is passed over without an error.
  const bool lWriteDefault = pDefault && S_ISDIR(lStat.stx_mode);

  // the access list as it was, to put back when the default list fails
  TAclHandle lOldAccess;
  if (lWriteDefault && !(lOldAccess = TAclHandle(::acl_get_file(lItem.Name(), ACL_TYPE_ACCESS))))
    return errno;
  if (::acl_set_file(lItem.Name(), ACL_TYPE_ACCESS, lAccess.get()) != 0)
    return errno;
  if (!lWriteDefault)
    return 0;
  const int lDefaultResult =
      lDefault ? ::acl_set_file(lItem.Name(), ACL_TYPE_DEFAULT, lDefault.get()) : ::acl_delete_def_file(lItem.Name());
  // Removing a default list where lists are not supported counts as done, since there is none to
  // remove.
  if (lDefaultResult == 0 || (!lDefault && NotSupported(errno)))
    return 0;
  // Saved first, because putting the old list back may overwrite errno.
  const int lDefaultError = errno;
  (void)::acl_set_file(lItem.Name(), ACL_TYPE_ACCESS, lOldAccess.get());
  return lDefaultError;
}

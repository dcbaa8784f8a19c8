/*
 * Translates between the letters of a POSIX access list entry and access-right masks, and reads
 * one account's entry as a picker setting. ReadPermissionSetting ties the steps together: it reads
 * the path's list, turns the name into a tag and id as seen from that item's owner and group,
 * finds the entry carrying both, and expands its letters into rights. The caller's setting is
 * written only on success.
 */
#include "enumerators/Qiv.Security.PosixPermissions.h"

#include "enumerators/Qiv.Security.AccessControl.h"
#include "platform/Platform.Accounts.h"

#include <cerrno>

namespace {

// Tag and id must both match; TrusteeOfName gives owner, group and other the id 0, so the list has
// to store 0 there too. The result points into pEntries and lives no longer than it.
const TAclEntry* FindEntry(const TAclEntries& pEntries, const TPosixTrustee& pTrustee)
{
  for (const TAclEntry& lEntry : pEntries)
    if (lEntry.Tag == pTrustee.Tag && lEntry.Id == pTrustee.Id)
      return &lEntry;
  return nullptr;
}

bool IsAnyone(const QString& pUsername)
{
  return pUsername.isEmpty() || pUsername == QLatin1String("*") || pUsername == QLatin1String("Anyone");
}

// The folder that holds pPath; empty for the root and for a bare name.
QString ParentOf(const QString& pPath)
{
  QString lPath = pPath;
  // Trailing slashes go first: "/a/b/" gives "/a", "/a" gives "/", and "//" shrinks to "/" and so
  // gives an empty result.
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  const qsizetype lSlash = lPath.lastIndexOf(u'/');
  if (lSlash < 0 || lPath.size() == 1)
    return {};
  return lSlash == 0 ? QStringLiteral("/") : lPath.left(lSlash);
}

} // namespace

bool AccessRightHasPosixForm(int pBit)
{
  // Tested before the shift, because shifting by a negative count or by the full width is
  // undefined.
  if (pBit < 0 || pBit > 31)
    return false;
  return ((cPosixBasicRights | cPosixAdvancedRights) & (TAccessRights(1) << pBit)) != 0;
}

uint8_t PosixPermissionsOfPickerRights(TAccessRights pRights)
{
  // appending is writing too: a POSIX entry has one letter for both
  uint8_t lPermissions = PosixPermissionsOfAccessRights(pRights);
  if (pRights & cFileAppendData)
    lPermissions |= cAclWrite;
  return lPermissions;
}

TAccessRights PickerRightsOfPosixPermissions(uint8_t pPermissions, bool pAdvanced)
{
  TAccessRights lRights = 0;
  if (pPermissions & cAclRead)
    lRights |= pAdvanced ? cFileReadData : cGenericRead;
  if (pPermissions & cAclWrite)
    lRights |= pAdvanced ? cFileWriteData | cFileAppendData : cGenericWrite;
  if (pPermissions & cAclExecute)
    lRights |= pAdvanced ? cFileExecute : cGenericExecute;
  // Added on top of the single rights and only for all three letters: r and w alone never give
  // full control.
  if ((pPermissions & cAclAll) == cAclAll)
    lRights |= cGenericAll;
  return lRights;
}

bool TrusteeOfName(const QString& pUsername, uid_t pOwner, gid_t pGroup, TPosixTrustee& pTrustee)
{
  if (IsAnyone(pUsername)) {
    pTrustee = {TAclTag::Other, 0};
    return true;
  }
  uid_t lUser = 0;
  if (UserIdOfName(pUsername, lUser)) {
    pTrustee = lUser == pOwner ? TPosixTrustee{TAclTag::UserObj, 0} : TPosixTrustee{TAclTag::User, lUser};
    return true;
  }
  gid_t lGroup = 0;
  if (GroupIdOfName(pUsername, lGroup)) {
    pTrustee = lGroup == pGroup ? TPosixTrustee{TAclTag::GroupObj, 0} : TPosixTrustee{TAclTag::Group, lGroup};
    return true;
  }
  return false;
}

int ReadPermissionSetting(const QString& pPath, const QString& pUsername, bool pAdvanced, TPermissionSetting& pSetting)
{
  TPathSecurity lSecurity;
  if (const int lError = ReadPathSecurity(pPath, TFollowLinks::Yes, lSecurity))
    return lError;
  TPosixTrustee lTrustee;
  if (!TrusteeOfName(pUsername, lSecurity.Owner, lSecurity.Group, lTrustee))
    return EINVAL;
  const TAclEntry* lEntry = FindEntry(lSecurity.Access, lTrustee);
  if (lEntry == nullptr)
    return ENOENT;

  TAclInheritance lInheritance = aiAll;
  if (pAdvanced) {
    // Explicit is the starting assumption; a parent that is absent or cannot be read leaves it
    // standing and is not reported as an error.
    lInheritance = aiNonInheritedOnly;
    TPathSecurity lParent;
    const QString lParentPath = ParentOf(pPath);
    if (!lParentPath.isEmpty() && ReadPathSecurity(lParentPath, TFollowLinks::Yes, lParent) == 0) {
      // the parent's default list names its owner and group as user:: and group::, which
      // become the new item's own
      const TAclEntry* lDefault = FindEntry(lParent.Default, lTrustee);
      if (lDefault != nullptr && lDefault->Permissions == lEntry->Permissions)
        lInheritance = aiInheritedOnly;
    }
  }
  pSetting = TPermissionSetting::Create(IsAnyone(pUsername) ? QStringLiteral("Anyone") : pUsername, lInheritance,
                                        PickerRightsOfPosixPermissions(lEntry->Permissions, pAdvanced));
  return 0;
}

/*
 * Shows POSIX access control lists as Windows-style elements with SIDs and rights, and turns an
 * edited list back into POSIX entries. TObjectWithSecurity reads a descriptor on first need and
 * fills its list from it; callers edit that list directly or through TUserPermission, and
 * ApplyAccessControlList() sorts, converts and writes it, then forgets the descriptor.
 * TFileSecurity supplies the reading and writing for a path. Letters that the POSIX mask takes
 * away travel as separate aetNoEffectiveAccess elements, so they can be written back behind a
 * mask.
 */
#include "enumerators/Qiv.Security.AccessControl.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <map>

namespace {

// One setting for the whole process. Relaxed order is enough because no other data is published
// along with the value.
std::atomic<TAclStringFormat> gAclStringFormat{UnixEnhanced};

TAccessRights RightsOf(uint8_t pPermissions, bool pOwnerEntry)
{
  return AccessRightsOfPosixPermissions(pPermissions, pOwnerEntry);
}

} // namespace

TAclStringFormat CurrentAclStringFormat() noexcept
{
  return gAclStringFormat.load(std::memory_order_relaxed);
}

void SetCurrentAclStringFormat(TAclStringFormat pFormat) noexcept
{
  gAclStringFormat.store(pFormat, std::memory_order_relaxed);
}

// --- Letters and rights ---------------------------------------------------------------------

TAccessRights AccessRightsOfPosixPermissions(uint8_t pPermissions, bool pOwnerEntry)
{
  TAccessRights lRights = 0;
  if (pPermissions & cAclRead)
    lRights |= cPosixReadRights;
  if (pPermissions & cAclWrite)
    lRights |= cPosixWriteRights;
  if (pPermissions & cAclExecute)
    lRights |= cPosixExecuteRights;
  // Owner rights do not depend on the letters: an owner entry with no permissions at all still
  // gets them.
  if (pOwnerEntry)
    lRights |= cPosixOwnerRights;
  return lRights;
}

// One matching bit is enough for a letter, and cGenericAll gives all three. Rights outside these
// masks have no letter and are lost on the way to POSIX.
uint8_t PosixPermissionsOfAccessRights(TAccessRights pRights)
{
  uint8_t lPermissions = 0;
  if (pRights & (cFileReadData | cGenericRead | cGenericAll))
    lPermissions |= cAclRead;
  if (pRights & (cFileWriteData | cGenericWrite | cGenericAll))
    lPermissions |= cAclWrite;
  if (pRights & (cFileExecute | cGenericExecute | cGenericAll))
    lPermissions |= cAclExecute;
  return lPermissions;
}

// --- TAccessControlElement -----------------------------------------------------------------

TAccessControlElement::TAccessControlElement(TAccessControlList* pOwner, TAccessElementType pType,
                                             TAccessRights pRights, const TSIDEx& pSID, TInheritance pInherit)
    : fOwner(pOwner)
    , fAccessElementType(pType)
    , fAccessRights(pRights)
    , fSID(pSID.Clone())
    , fInheritance(pInherit)
{
}

// The const_cast serves the TSIDEx constructor's parameter type. The temporary lives until the
// delegated constructor has cloned it, so the element keeps a SID of its own.
TAccessControlElement::TAccessControlElement(TAccessControlList* pOwner, TAccessElementType pType,
                                             TAccessRights pRights, const ::SID* pSID, TInheritance pInherit)
    : TAccessControlElement(pOwner, pType, pRights, TSIDEx(const_cast<::SID*>(pSID)), pInherit)
{
}

// The copy belongs to pOwner's list, not to the source's, so LogonName() resolves it for the new
// list's object.
TAccessControlElement::TAccessControlElement(TAccessControlList* pOwner, const TAccessControlElement& pSource)
    : TAccessControlElement(pOwner, pSource.fAccessElementType, pSource.fAccessRights, pSource.fSID,
                            pSource.fInheritance)
{
}

// Of the inheritance only IsInherited() is compared; other differing flags leave two elements
// equal. Null is unequal.
bool TAccessControlElement::Equals(const TAccessControlElement* pACE) const
{
  return pACE && pACE->fAccessRights == fAccessRights && pACE->fAccessElementType == fAccessElementType &&
         EqualSid(pACE->fSID, fSID) && pACE->IsInherited() == IsInherited();
}

// Answers from this element's side by looking for rights that one side lacks. Allowed rights 3
// against 1: nothing is missing here and 2 is missing there, so prHigher. Rights 5 against 3: each
// side lacks something, so prDifferent.
TPrivilegeRelation TAccessControlElement::ComparePrivileges(const TAccessControlElement& pCompare) const
{
  if (fAccessElementType != pCompare.fAccessElementType)
    return prDifferent;
  const TAccessRights lMissingHere = pCompare.fAccessRights & ~fAccessRights;  // X
  const TAccessRights lMissingThere = fAccessRights & ~pCompare.fAccessRights; // Y
  if (!lMissingHere && !lMissingThere)
    return prEqual;
  if (lMissingHere && lMissingThere)
    return prDifferent;
  // For types other than allowed the order turns round: holding more rights there means less
  // privilege.
  const bool lAllowed = fAccessElementType == aetAccessAllowed;
  if (lMissingThere)
    return lAllowed ? prHigher : prLower;
  return lAllowed ? prLower : prHigher;
}

const TLogonName& TAccessControlElement::LogonName() const
{
  // An element without a list, or a list without an object, is resolved with an empty system name.
  TObjectWithSecurity* lObject = fOwner ? fOwner->Owner() : nullptr;
  return fSID.LogonName(lObject ? lObject->RemoteSystemName() : QString());
}

// --- TAccessControlList --------------------------------------------------------------------

TAccessControlList::TAccessControlList(TObjectWithSecurity* pOwner)
    : fOwner(pOwner)
{
}

// Compares addresses, not contents: an equal element in another place is not found.
int TAccessControlList::IndexOf(const TAccessControlElement* pElement) const
{
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == pElement)
      return int(i);
  return -1;
}

// The answered pointer survives growth and sorting, because the vector moves the owning pointers
// and not the elements. It dies when the element is deleted or the list cleared.
TAccessControlElement* TAccessControlList::Add(TAccessElementType pType, TAccessRights pRights, const SID* pSID,
                                               TInheritance pInherit)
{
  fItems.push_back(std::make_unique<TAccessControlElement>(this, pType, pRights, pSID, pInherit));
  return fItems.back().get();
}

TAccessControlElement* TAccessControlList::AddCopy(const TAccessControlElement& pSource)
{
  fItems.push_back(std::make_unique<TAccessControlElement>(this, pSource));
  return fItems.back().get();
}

// pIndex must lie in 0 to Count() - 1; it is not checked here.
void TAccessControlList::Delete(int pIndex)
{
  fItems.erase(fItems.begin() + pIndex);
}

// A pointer that is not in the list is ignored. Otherwise the element is destroyed, and the caller
// must drop the pointer.
void TAccessControlList::Remove(const TAccessControlElement* pElement)
{
  const int lIndex = IndexOf(pElement);
  if (lIndex >= 0)
    Delete(lIndex);
}

// Answers the first element with that name, though one account may have several, such as an
// allowed one and one for its cut-away letters.
TAccessControlElement* TAccessControlList::Find(const QString& pOwnerGroupName) const
{
  for (const auto& lItem : fItems)
    if (lItem->LogonName().ToString().compare(pOwnerGroupName, Qt::CaseInsensitive) == 0)
      return lItem.get();
  return nullptr;
}

bool TAccessControlList::Equals(const TAccessControlList* pACL) const
{
  if (!pACL)
    return false;
  for (const auto& lItem : fItems)
    if (!lItem->Equals(pACL->Find(lItem->LogonName().ToString())))
      return false;
  return true;
}

void TAccessControlList::RemoveDuplicates()
{
  // Walking from the end keeps the first of equal elements and leaves the lower indices valid. For
  // A, B, A the element at 2 equals the one at 0 and goes.
  for (int i = Count() - 1; i > 0; --i)
    for (int j = 0; j < i; ++j)
      if (fItems[size_t(i)]->Equals(fItems[size_t(j)].get())) {
        Delete(i);
        // After the deletion index i no longer names the compared element, so the inner loop must
        // stop.
        break;
      }
}

void TAccessControlList::MergeInto(const TAccessControlList& pForeignACL)
{
  // Merging a list into itself would change the vector while it is being walked.
  if (&pForeignACL == this)
    return;
  for (const auto& lForeign : pForeignACL.fItems) {
    TAccessControlElement* lCurrent = Find(lForeign->LogonName().ToString());
    if (!lCurrent) {
      Add(lForeign->AccessElementType(), lForeign->AccessRights(), lForeign->SID());
      continue;
    }
    switch (lForeign->ComparePrivileges(*lCurrent)) {
    case prHigher:
      // This destroys lCurrent. The replacement goes to the end of the list; SortCanonical()
      // restores the order later.
      Remove(lCurrent);
      Add(lForeign->AccessElementType(), lForeign->AccessRights(), lForeign->SID());
      break;
    case prDifferent: {
      // the foreign SID's rights are read without adding empty elements to the foreign
      // list, which is being walked
      TAccessRights lAllowed = 0;
      TAccessRights lDenied = 0;
      for (const auto& lItem : pForeignACL.fItems)
        if (EqualSid(lItem->SID(), lForeign->SID()))
          (lItem->AccessElementType() == aetAccessAllowed ? lAllowed : lDenied) = lItem->AccessRights();
      // Works on the elements this list already has for the SID. Merge() may remove empty ones,
      // lCurrent among them, so lCurrent must not be used afterwards.
      TUserPermission(*this, lCurrent->SID()).Merge(lAllowed, lDenied);
      break;
    }
    case prEqual:
    case prLower: break;
    }
  }
}

// Sorts by a key of 0 to 5: twice the group, plus 0 for deny and 1 for the other types. An
// explicit deny gets 0, an explicit allow 1, an inherited deny 4 and an inherited allow 5. The
// stable sort keeps the given order among equal keys.
void TAccessControlList::SortCanonical()
{
  auto lGroup = [](const TAccessControlElement& pElement) {
    if ((pElement.Inheritance() & 0xFF) == 0)
      return 0;
    return pElement.IsInherited() ? 2 : 1;
  };
  std::stable_sort(fItems.begin(), fItems.end(), [&](const auto& pLeft, const auto& pRight) {
    const int lLeft = lGroup(*pLeft) * 2 + (pLeft->AccessElementType() == aetAccessDenied ? 0 : 1);
    const int lRight = lGroup(*pRight) * 2 + (pRight->AccessElementType() == aetAccessDenied ? 0 : 1);
    return lLeft < lRight;
  });
}

// --- TUserPermission -----------------------------------------------------------------------

TUserPermission::TUserPermission(TAccessControlList& pOwner, const SID* pSID)
    : fOwner(pOwner)
{
  SetSID(pSID);
}

void TUserPermission::SetSID(const SID* pSID)
{
  // A copy of its own, needed later when a missing element has to be added.
  fSID.reset(CopySidToBuffer(pSID));
  fAllowedPermissionsElement = nullptr;
  fDeniedPermissionsElement = nullptr;
  // The pointers found here are borrowed from the list: deleting such an element elsewhere leaves
  // them dangling until SetSID() runs again. With several matches for one pointer the last one
  // wins.
  for (const auto& lItem : fOwner) {
    if (!EqualSid(lItem->SID(), pSID))
      continue;
    if (lItem->AccessElementType() == aetAccessAllowed)
      fAllowedPermissionsElement = lItem.get();
    else
      fDeniedPermissionsElement = lItem.get();
  }
}

// Adds an element without rights when there is none, so even reading AllowedPermissions() can
// lengthen the list. It must not be called while that list is being walked.
TAccessControlElement* TUserPermission::AllowedElement()
{
  if (!fAllowedPermissionsElement)
    fAllowedPermissionsElement = fOwner.Add(aetAccessAllowed, 0, fSID.get());
  return fAllowedPermissionsElement;
}

TAccessControlElement* TUserPermission::DeniedElement()
{
  if (!fDeniedPermissionsElement)
    fDeniedPermissionsElement = fOwner.Add(aetAccessDenied, 0, fSID.get());
  return fDeniedPermissionsElement;
}

TAccessRights TUserPermission::AllowedPermissions()
{
  return AllowedElement()->AccessRights();
}

TAccessRights TUserPermission::DeniedPermissions()
{
  return DeniedElement()->AccessRights();
}

// Replaces the allowed rights and takes them out of the denied ones: with 6 denied, allowing 2
// leaves 4 denied and 2 allowed.
void TUserPermission::SetAllowedPermissions(TAccessRights pRights)
{
  DeniedElement()->SetAccessRights(DeniedElement()->AccessRights() & ~pRights);
  AllowedElement()->SetAccessRights(pRights);
}

void TUserPermission::SetDeniedPermissions(TAccessRights pRights)
{
  // Allowed rights win here too: with 2 allowed, a request to deny 6 stores 4. No right ends up on
  // both sides.
  DeniedElement()->SetAccessRights(pRights & ~AllowedPermissions());
}

// Reading the other user's rights may add empty elements to the other list; the overload with
// plain rights avoids that.
void TUserPermission::Merge(TUserPermission& pOtherUser)
{
  Merge(pOtherUser.AllowedPermissions(), pOtherUser.DeniedPermissions());
}

// Unites both sides, and a right allowed by either user ends up allowed. With 1 allowed and 4
// denied here, merging 4 allowed and 2 denied first gives 6 denied, then 5 allowed and 2 denied.
void TUserPermission::Merge(TAccessRights pAllowed, TAccessRights pDenied)
{
  SetDeniedPermissions(DeniedPermissions() | pDenied);
  SetAllowedPermissions(AllowedPermissions() | pAllowed);
  // The getters above may have added elements just to read them; empty ones leave the list again.
  // The pointer is cleared because Remove() destroys its element.
  if (fAllowedPermissionsElement && fAllowedPermissionsElement->AccessRights() == 0) {
    fOwner.Remove(fAllowedPermissionsElement);
    fAllowedPermissionsElement = nullptr;
  }
  if (fDeniedPermissionsElement && fDeniedPermissionsElement->AccessRights() == 0) {
    fOwner.Remove(fDeniedPermissionsElement);
    fDeniedPermissionsElement = nullptr;
  }
}

// --- The POSIX mapping ---------------------------------------------------------------------

namespace {

// The entries a POSIX mask limits: named users, the owning group and named groups. Owner and
// others are outside it.
bool InMaskClass(TAclTag pTag)
{
  return pTag == TAclTag::User || pTag == TAclTag::GroupObj || pTag == TAclTag::Group;
}

// The elements of one POSIX list, with pInherit on each.
void AddPosixEntries(TAccessControlList& pList, const TAclEntries& pEntries, const TSecurityDescriptor& pDescriptor,
                     bool pDefaultList)
{
  // Found in a pass of its own, because the mask can come after the entries it limits.
  std::optional<uint8_t> lMask;
  for (const TAclEntry& lEntry : pEntries)
    if (lEntry.Tag == TAclTag::Mask)
      lMask = lEntry.Permissions;
  const TInheritance lInherit = pDefaultList ? TInheritance(cDefaultListInheritance) : TInheritance(0);
  for (const TAclEntry& lEntry : pEntries) {
    TSidPtr lSid;
    switch (lEntry.Tag) {
    // In a default list the owner is whoever creates the new item, so a placeholder SID stands in
    // for a fixed user; the owning group below works likewise.
    case TAclTag::UserObj:
      lSid.reset(pDefaultList ? CreateWellKnownSid(TWellKnownSid::CreatorOwner) : CreateUserSid(pDescriptor.Owner));
      break;
    case TAclTag::User: lSid.reset(CreateUserSid(lEntry.Id)); break;
    case TAclTag::GroupObj:
      lSid.reset(pDefaultList ? CreateWellKnownSid(TWellKnownSid::CreatorGroup) : CreateGroupSid(pDescriptor.Group));
      break;
    case TAclTag::Group: lSid.reset(CreateGroupSid(lEntry.Id)); break;
    case TAclTag::Other: lSid.reset(CreateWellKnownSid(TWellKnownSid::Everyone)); break;
    // Skips to the next entry: the mask gets no element, and Build() works it out anew from the
    // others.
    case TAclTag::Mask: continue;
    }
    uint8_t lEffective = lEntry.Permissions;
    uint8_t lCut = 0;
    // An entry rwx under the mask r-x gives r-x effective and w cut away.
    if (lMask && InMaskClass(lEntry.Tag)) {
      lEffective = lEntry.Permissions & *lMask;
      lCut = lEntry.Permissions & ~*lMask & cAclAll;
    }
    // Added even without any rights, so that an entry with no letters survives the way back.
    pList.Add(aetAccessAllowed, RightsOf(lEffective, lEntry.Tag == TAclTag::UserObj), lSid.get(), lInherit);
    if (lCut)
      pList.Add(aetNoEffectiveAccess, RightsOf(lCut, false), lSid.get(), lInherit);
  }
}

// The letters of one POSIX list being built: allowed and cut-away letters per entry.
struct TPosixListBuilder
{
  struct TLetters
  {
    uint8_t Allowed = 0;
    uint8_t Cut = 0;
  };
  TLetters UserObj, GroupObj, Other;
  // Keyed by id: several elements for one account collect in a single entry, and Build() emits the
  // entries in ascending order of id.
  std::map<uint32_t, TLetters> Users, Groups;
  bool Used = false;

  // Creates a named entry on first request. PosixAclOfList() passes no Mask tag, so that case is
  // there for the switch alone.
  TLetters& Entry(TAclTag pTag, uint32_t pId)
  {
    Used = true;
    switch (pTag) {
    case TAclTag::UserObj: return UserObj;
    case TAclTag::User: return Users[pId];
    case TAclTag::GroupObj: return GroupObj;
    case TAclTag::Group: return Groups[pId];
    case TAclTag::Mask:
    case TAclTag::Other: break;
    }
    return Other;
  }

  // The mask is the union of the allowed letters of its class. Say a user has r allowed and w cut,
  // and a group has r-x: the mask is r-x and the user is written as rw-, with w still without
  // effect. If the group also gains w, the mask becomes rwx and the user is written as r--, so the
  // cut letter does not come into force.
  TAclEntries Build() const
  {
    const bool lNeedsMask = !Users.empty() || !Groups.empty() || GroupObj.Cut != 0;
    uint8_t lMask = GroupObj.Allowed;
    for (const auto& [lId, lLetters] : Users)
      lMask |= lLetters.Allowed;
    for (const auto& [lId, lLetters] : Groups)
      lMask |= lLetters.Allowed;
    // cut-away letters stay only where the mask keeps them cut away
    auto lMasked = [&](const TLetters& pLetters) {
      return uint8_t(pLetters.Allowed | (lNeedsMask ? pLetters.Cut & ~lMask & cAclAll : 0));
    };
    TAclEntries lEntries;
    // Owner, owning group and others are written in any case, as POSIX requires them; one without
    // an element in the list gets no letters.
    lEntries.push_back({TAclTag::UserObj, 0, UserObj.Allowed});
    for (const auto& [lId, lLetters] : Users)
      lEntries.push_back({TAclTag::User, lId, lMasked(lLetters)});
    lEntries.push_back({TAclTag::GroupObj, 0, lMasked(GroupObj)});
    for (const auto& [lId, lLetters] : Groups)
      lEntries.push_back({TAclTag::Group, lId, lMasked(lLetters)});
    if (lNeedsMask)
      lEntries.push_back({TAclTag::Mask, 0, lMask});
    lEntries.push_back({TAclTag::Other, 0, Other.Allowed});
    return lEntries;
  }
};

[[noreturn]] void RaiseNotSupported(const QString& pReason, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithPrefix(pReason, ERROR_NOT_SUPPORTED, pPath);
}

} // namespace

void FillAccessControlList(TAccessControlList& pList, const TSecurityDescriptor& pDescriptor)
{
  // Replaces the whole content, so pointers to earlier elements become invalid.
  pList.Clear();
  pList.SetPresent(true);
  AddPosixEntries(pList, pDescriptor.Access, pDescriptor, false);
  if (pDescriptor.IsFolder)
    AddPosixEntries(pList, pDescriptor.Default, pDescriptor, true);
}

void PosixAclOfList(const TAccessControlList& pList, const TSecurityDescriptor& pDescriptor, const QString& pPath,
                    TAclEntries& pAccess, TAclEntries& pDefault)
{
  TPosixListBuilder lAccess, lDefault;
  for (const auto& lElement : pList) {
    // Decided by type alone: a deny element without rights, such as DeniedElement() adds, raises
    // as well. TUserPermission::Merge() takes such empty ones out.
    if (lElement->AccessElementType() == aetAccessDenied)
      RaiseNotSupported(ResStr("POSIX access control lists cannot deny access."), pPath);
    const SID* lSid = lElement->SID();
    uid_t lUser = 0;
    gid_t lGroup = 0;
    const bool lIsUser = SidToUserId(lSid, lUser);
    const bool lIsGroup = !lIsUser && SidToGroupId(lSid, lGroup);
    const bool lIsEveryone = IsWellKnownSid(lSid, TWellKnownSid::Everyone);
    const bool lIsCreatorOwner = IsWellKnownSid(lSid, TWellKnownSid::CreatorOwner);
    const bool lIsCreatorGroup = IsWellKnownSid(lSid, TWellKnownSid::CreatorGroup);
    if (!lIsUser && !lIsGroup && !lIsEveryone && !lIsCreatorOwner && !lIsCreatorGroup)
      RaiseNotSupported(ResStr("POSIX access control lists cannot hold the account %1.").arg(SidToString(lSid)), pPath);

    const TInheritance lFlags = lElement->Inheritance();
    // The two flags are independent: an element may go to the access list, the default list or
    // both. On anything but a folder the inherit flags lead to no default entry.
    const bool lOnItem = !(lFlags & cInheritOnly);
    const bool lInherited = pDescriptor.IsFolder && (lFlags & (cObjectInherit | cContainerInherit));
    const uint8_t lLetters = PosixPermissionsOfAccessRights(lElement->AccessRights());
    const bool lCut = lElement->AccessElementType() == aetNoEffectiveAccess;
    // Letters are joined with OR, so separate elements granting r and w to one account give rw.
    auto lAddTo = [&](TPosixListBuilder& pBuilder, TAclTag pTag, uint32_t pId) {
      TPosixListBuilder::TLetters& lEntry = pBuilder.Entry(pTag, pId);
      (lCut ? lEntry.Cut : lEntry.Allowed) |= lLetters;
    };
    // The owner's own id becomes the owner entry and the owning group's id the group entry; other
    // ids stay named entries.
    if (lOnItem) {
      // CREATOR OWNER and CREATOR GROUP stand for whoever makes a new item: nothing here
      if (lIsUser)
        lAddTo(lAccess, lUser == pDescriptor.Owner ? TAclTag::UserObj : TAclTag::User, lUser);
      else if (lIsGroup)
        lAddTo(lAccess, lGroup == pDescriptor.Group ? TAclTag::GroupObj : TAclTag::Group, lGroup);
      else if (lIsEveryone)
        lAddTo(lAccess, TAclTag::Other, 0);
    }
    // Here even the present owner stays a named user, because the owner entry of a default list
    // means the creator of the new item.
    if (lInherited) {
      if (lIsUser)
        lAddTo(lDefault, TAclTag::User, lUser);
      else if (lIsGroup)
        lAddTo(lDefault, TAclTag::Group, lGroup);
      else if (lIsCreatorOwner)
        lAddTo(lDefault, TAclTag::UserObj, 0);
      else if (lIsCreatorGroup)
        lAddTo(lDefault, TAclTag::GroupObj, 0);
      else
        lAddTo(lDefault, TAclTag::Other, 0);
    }
  }
  // Assigned after the whole list has converted, so an exception leaves both output lists
  // untouched.
  pAccess = lAccess.Build();
  pDefault.clear();
  // Build() gives base entries even for an unused builder, so it is skipped to keep pDefault empty
  // when nothing is inherited.
  if (lDefault.Used)
    pDefault = lDefault.Build();
}

// --- TObjectWithSecurity -------------------------------------------------------------------

const TSecurityDescriptor& TObjectWithSecurity::Descriptor()
{
  // Read into a local first: when reading raises, nothing is kept and the next call tries again.
  // Both SIDs are set together with the descriptor and dropped with it.
  if (!fDescriptor) {
    TSecurityDescriptor lDescriptor;
    ReadSecurityInformation(lDescriptor);
    fOwnerSID.reset(CreateUserSid(lDescriptor.Owner));
    fGroupSID.reset(CreateGroupSid(lDescriptor.Group));
    fDescriptor = std::move(lDescriptor);
  }
  return *fDescriptor;
}

// Also drops the list with any edits not yet applied, and ends the life of references to it.
// DescriptorChanged() leaves the list in place.
void TObjectWithSecurity::Discard()
{
  DescriptorChanged();
  fAccessControlList.reset();
}

void TObjectWithSecurity::DescriptorChanged()
{
  fDescriptor.reset();
  fOwnerSID.reset();
  fGroupSID.reset();
}

// The SID belongs to this object and is valid until the descriptor is dropped.
SID* TObjectWithSecurity::OwnerSID()
{
  Descriptor();
  return fOwnerSID.get();
}

SID* TObjectWithSecurity::GroupSID()
{
  Descriptor();
  return fGroupSID.get();
}

namespace {

QString AccountText(const SID* pSid)
{
  return pSid ? TSID2Username::GetUserNameFromSystem(pSid, QString()).ToString() : ResStr("No information");
}

} // namespace

QString TObjectWithSecurity::Owner()
{
  return AccountText(OwnerSID());
}

QString TObjectWithSecurity::Group()
{
  return AccountText(GroupSID());
}

TAccessControlList& TObjectWithSecurity::AccessControlList()
{
  if (!fAccessControlList) {
    // Stored once filled, so a failed read leaves no half-built list behind.
    auto lList = std::make_unique<TAccessControlList>(this);
    FillAccessControlList(*lList, Descriptor());
    fAccessControlList = std::move(lList);
  }
  return *fAccessControlList;
}

void TObjectWithSecurity::SetAccessControlList(const TAccessControlList& pValue)
{
  // Clearing the own list would empty the source as well. Edits made in place are written by
  // ApplyAccessControlList() instead.
  if (&pValue == fAccessControlList.get())
    return;
  TAccessControlList& lList = AccessControlList();
  lList.Clear();
  for (const auto& lElement : pValue)
    lList.AddCopy(*lElement);
  ApplyAccessControlList();
}

// The conversion ends before anything is written, so a list POSIX cannot hold raises and leaves
// the object unchanged. The default list is passed even when empty.
void TObjectWithSecurity::ApplyAccessControlList()
{
  TAccessControlList& lList = AccessControlList();
  lList.SortCanonical();
  TAclEntries lAccess, lDefault;
  PosixAclOfList(lList, Descriptor(), ObjectName(), lAccess, lDefault);
  WriteSecurityInformation(lAccess, &lDefault);
  // the mode bits and lists follow what was written: read again when asked
  DescriptorChanged();
}

bool TObjectWithSecurity::Equals(TObjectWithSecurity* pObject)
{
  // Stops at the first difference, so the lists are loaded only when owner and group agree.
  return pObject && EqualSid(OwnerSID(), pObject->OwnerSID()) && EqualSid(GroupSID(), pObject->GroupSID()) &&
         AccessControlList().Equals(&pObject->AccessControlList());
}

void TObjectWithSecurity::SetRemoteSystemName(const QString& pValue)
{
  // What was read so far belongs to the former system.
  Discard();
  QString lServer = pValue;
  if (lServer.startsWith(QStringLiteral("\\\\")) || lServer.startsWith(QStringLiteral("//"))) {
    // From "\\server\share" the first two characters go, then everything from the next separator
    // on, leaving "server". Names without that prefix are kept as given.
    lServer = lServer.mid(2);
    lServer.truncate(lServer.indexOf(QRegularExpression(QStringLiteral("[\\\\/]"))));
  }
  fRemoteSystemName = lServer;
}

// --- TFileSecurity -------------------------------------------------------------------------

TFileSecurity::TFileSecurity(const QString& pFilePath, TFollowLinks pFollow)
    : fFilePath(pFilePath)
    , fFollow(pFollow)
{
}

QString TFileSecurity::ObjectName() const
{
  return fFilePath;
}

void TFileSecurity::SetFilePath(const QString& pFilePath)
{
  // The descriptor and list still belong to the old path; SetRemoteSystemName() drops them through
  // Discard().
  fFilePath = pFilePath;
  // local paths only: no server
  SetRemoteSystemName(QString());
}

void TFileSecurity::ReadSecurityInformation(TSecurityDescriptor& pDescriptor)
{
  if (const int lErrno = ReadPathSecurity(fFilePath, fFollow, pDescriptor))
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lErrno), fFilePath);
}

void TFileSecurity::WriteSecurityInformation(const TAclEntries& pAccess, const TAclEntries* pDefault)
{
  if (const int lErrno = WritePathAcl(fFilePath, fFollow, pAccess, pDefault))
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lErrno), fFilePath);
}

void TFileSecurity::SetOwner(const SID* pSID)
{
  uid_t lUser = 0;
  // A SID that names no user, a group's for example, is refused before the file is touched.
  if (!SidToUserId(pSID, lUser))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_SID, fFilePath);
  (void)TPrivilege::GetFileSystemPrivilege(); // without it the change may still be allowed
  TFile::SetOwnerSid(fFilePath, SidToString(pSID), fFollow);
  // The next question about the owner reads the file again.
  DescriptorChanged();
}

void TFileSecurity::SetOwnerName(const QString& pAccountName)
{
  const TSidPtr lSid(UserNameToSid(pAccountName));
  SetOwner(lSid.get());
}

void TFileSecurity::SetGroupSID(const SID* pSID)
{
  gid_t lGroup = 0;
  if (!SidToGroupId(pSID, lGroup))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_SID, fFilePath);
  (void)TPrivilege::GetFileSystemPrivilege(); // without it the change may still be allowed
  // The same call as in SetOwner(), but the check above ensures that the SID names a group.
  TFile::SetOwnerSid(fFilePath, SidToString(pSID), fFollow);
  DescriptorChanged();
}

void TFileSecurity::SetGroupName(const QString& pAccountName)
{
  // a group of that name first: a user and a group often share a name
  gid_t lGroup = 0;
  // Only the part after the last backslash is looked up: "DOM\staff" gives "staff". Without a
  // backslash lastIndexOf() answers -1, so the whole name is used.
  if (GroupIdOfName(pAccountName.mid(pAccountName.lastIndexOf(u'\\') + 1), lGroup)) {
    const TSidPtr lSid(CreateGroupSid(lGroup));
    SetGroupSID(lSid.get());
    return;
  }
  // If the name resolves to a user's SID, SetGroupSID() raises ERROR_INVALID_SID.
  const TSidPtr lSid(UserNameToSid(pAccountName));
  SetGroupSID(lSid.get());
}

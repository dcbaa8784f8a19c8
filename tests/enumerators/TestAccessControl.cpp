// The access control list model: canonical order, merging, duplicates, privilege
// comparison, and the mapping between POSIX entries and access elements both ways (on
// descriptors, without files).
#include "enumerators/Qiv.Security.AccessControl.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Checks the access list model by building small lists from SID texts, running one operation and
// comparing the outcome, mostly as the text made by Describe, so that order, type, rights and
// flags are checked together. The POSIX tests use a descriptor with fixed owner and group:
// FillAccessControlList turns its entries into elements, and PosixAclOfList turns elements back
// into an access and a default list. Unix users appear as S-1-22-1-uid and groups as S-1-22-2-gid.
// Most tests walk a table whose case name or values are printed on failure.
TSidPtr Sid(const char* pText)
{
  SID* lSid = nullptr;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that has a result.
  EXPECT_TRUE(TryStringToSid(S(pText), lSid)) << pText;
  return TSidPtr(lSid);
}

// The SID made here lives only until the return statement ends. The returned pointer names the
// element inside the list, which lets a test compare it with lList[0] later.
TAccessControlElement* Add(TAccessControlList& pList, TAccessElementType pType, TAccessRights pRights, const char* pSid,
                           TInheritance pInherit = 0)
{
  return pList.Add(pType, pRights, Sid(pSid).get(), pInherit);
}

// "SID type rights flags" of each element, as "|"-joined text.
QString Describe(const TAccessControlList& pList)
{
  // For example "S-1-1-0 0 1 10" is everyone, allowed, right 0x1, inherited. The type is the
  // enum's number (0 allowed, 1 denied, 2 no effective access), while rights and flags are
  // hexadecimal. An empty list gives an empty text.
  QStringList lParts;
  for (const auto& lElement : pList)
    lParts << QStringLiteral("%1 %2 %3 %4")
                  .arg(SidToString(lElement->SID()))
                  .arg(int(lElement->AccessElementType()))
                  .arg(lElement->AccessRights(), 0, 16)
                  .arg(lElement->Inheritance(), 0, 16);
  return lParts.join(u'|');
}

// --- Canonical order ---------------------------------------------------------------------------

struct TOrderCase
{
  const char* Name;
  std::vector<std::pair<TAccessElementType, TInheritance>> Elements; // named A, B, C, … in order
  // The letters in the order they have after sorting: "BAC" means that the element added second
  // has moved to the front.
  const char* Expected;
};

// The groups are explicit without flags, explicit with inheritance flags, then inherited, and
// within each the denied elements come first. In the first case B and A are explicit without
// flags, E carries inheritance flags, and D and C are inherited, which gives BAEDC. Elements of
// equal rank must keep their order, so the sort has to be stable.
TEST(AccessControlList, SortCanonicalOrdersExplicitThenFlaggedThenInheritedDeniedFirst)
{
  const TOrderCase lCases[] = {
      {"the five kinds",
       {{aetAccessAllowed, 0},
        {aetAccessDenied, 0},
        {aetAccessAllowed, cInherited},
        {aetAccessDenied, cInherited},
        {aetAccessAllowed, cObjectInherit | cContainerInherit}},
       "BAEDC"},
      {"order kept within a group",
       {{aetAccessAllowed, 0}, {aetAccessDenied, 0}, {aetAccessAllowed, 0}, {aetAccessDenied, 0}},
       "BDAC"},
      {"inherited with other flags is inherited",
       {{aetAccessAllowed, cInherited | cObjectInherit}, {aetAccessDenied, cContainerInherit}, {aetAccessAllowed, 0}},
       "CBA"},
      {"no-effective-access elements stay with the allowed ones",
       {{aetNoEffectiveAccess, 0}, {aetAccessDenied, 0}, {aetAccessAllowed, 0}},
       "BAC"},
  };
  for (const TOrderCase& lCase : lCases) {
    TAccessControlList lList;
    // Every element gets the same SID, so the account cannot influence the order, and a right of
    // its own: the third has 1 << 2 = 4.
    for (size_t i = 0; i < lCase.Elements.size(); ++i)
      // the rights tell the elements apart
      Add(lList, lCase.Elements[i].first, TAccessRights(1u << i), "S-1-1-0", lCase.Elements[i].second);
    lList.SortCanonical();
    QString lOrder;
    for (const auto& lElement : lList)
      lOrder += QChar(u'A' + std::countr_zero(lElement->AccessRights()));
    // Counting the trailing zero bits turns the right back into the index at which the element was
    // added: rights 4 gives 2, hence the letter C.
    EXPECT_EQ(lOrder, S(lCase.Expected)) << lCase.Name;
  }
}

// --- Privileges, duplicates, equality ------------------------------------------------------------

TEST(AccessControlElement, ComparePrivileges)
{
  struct TCase
  {
    TAccessElementType SelfType;
    TAccessRights Self;
    TAccessElementType OtherType;
    TAccessRights Other;
    TPrivilegeRelation Expected;
  };
  // The relation is seen from the first element. Allowing more bits is higher, but denying more
  // bits is lower, so the same pair 3 and 1 gives opposite answers for the two types. Rights 1 and
  // 2 do not contain each other and are different, as are an allowed and a denied element even
  // with equal bits.
  const TCase lCases[] = {
      {aetAccessAllowed, 3, aetAccessAllowed, 3, prEqual},    {aetAccessAllowed, 3, aetAccessAllowed, 1, prHigher},
      {aetAccessAllowed, 1, aetAccessAllowed, 3, prLower},    {aetAccessAllowed, 1, aetAccessAllowed, 2, prDifferent},
      {aetAccessDenied, 3, aetAccessDenied, 1, prLower},      {aetAccessDenied, 1, aetAccessDenied, 3, prHigher},
      {aetAccessAllowed, 1, aetAccessDenied, 1, prDifferent},
  };
  for (const TCase& lCase : lCases) {
    TAccessControlList lList;
    const TAccessControlElement* lSelf = Add(lList, lCase.SelfType, lCase.Self, "S-1-22-1-40001");
    const TAccessControlElement* lOther = Add(lList, lCase.OtherType, lCase.Other, "S-1-22-1-40001");
    EXPECT_EQ(lSelf->ComparePrivileges(*lOther), lCase.Expected)
        << lCase.SelfType << " " << lCase.Self << " vs " << lCase.OtherType << " " << lCase.Other;
  }
}

// Five elements go in and four remain. Account, type, rights and the inherited flag decide whether
// two elements are equal.
TEST(AccessControlList, RemoveDuplicatesKeepsTheFirstOfEqualElements)
{
  TAccessControlList lList;
  const TAccessControlElement* lFirst = Add(lList, aetAccessAllowed, 0x1, "S-1-22-1-40001");
  Add(lList, aetAccessAllowed, 0x1, "S-1-22-1-40002");
  // the inherited flag makes an element different, other flags do not
  Add(lList, aetAccessAllowed, 0x1, "S-1-22-1-40001", cInherited);
  // The one that is removed: it differs from the first element only by cObjectInherit, which does
  // not count.
  Add(lList, aetAccessAllowed, 0x1, "S-1-22-1-40001", cObjectInherit);
  Add(lList, aetAccessDenied, 0x1, "S-1-22-1-40001");
  lList.RemoveDuplicates();
  // ASSERT stops the test here if the count is wrong, before lList[0] is used.
  ASSERT_EQ(lList.Count(), 4);
  // Comparing pointers shows that the survivor is the original first element and not a later equal
  // one.
  EXPECT_EQ(lList[0], lFirst);
  EXPECT_EQ(Describe(lList), S("S-1-22-1-40001 0 1 0|S-1-22-1-40002 0 1 0|S-1-22-1-40001 0 1 10|S-1-22-1-40001 1 1 0"));
}

// The question goes one way only, so the result is not symmetric: a list equals any list that
// holds all its elements. An empty list therefore equals lOne, and lOne equals lOneAndMore but not
// the reverse.
TEST(AccessControlList, EqualsAsksEveryOwnElementOfTheOtherList)
{
  TAccessControlList lEmpty, lOne, lOneAndMore, lOther;
  Add(lOne, aetAccessAllowed, 0x1, "S-1-22-1-40001");
  Add(lOneAndMore, aetAccessAllowed, 0x1, "S-1-22-1-40001");
  Add(lOneAndMore, aetAccessAllowed, 0x2, "S-1-22-1-40002");
  // The same account with rights 0x3 does not match 0x1, so containing the rights is not enough.
  Add(lOther, aetAccessAllowed, 0x3, "S-1-22-1-40001");
  EXPECT_FALSE(lOne.Equals(nullptr));
  EXPECT_TRUE(lEmpty.Equals(&lOne));
  EXPECT_TRUE(lOne.Equals(&lOneAndMore));
  EXPECT_FALSE(lOneAndMore.Equals(&lOne));
  EXPECT_FALSE(lOne.Equals(&lOther));
}

// --- Merging -------------------------------------------------------------------------------------

struct TElementSpec
{
  TAccessElementType Type;
  TAccessRights Rights;
  const char* Sid;
  TInheritance Inherit = 0;
};

// Despite the name, the list it is called on is the one that changes; the argument is only read.
TEST(AccessControlList, MergeInto)
{
  struct TCase
  {
    const char* Name;
    std::vector<TElementSpec> Local, Foreign;
    const char* Expected;
  };
  // In the second case the inherited grant 0x1 gives way to an explicit 0x3 at the end of the
  // list, and the foreign inheritance flag is dropped. In the third, a local deny of 0x6 meets a
  // foreign allow of 0x3: the shared bit 0x2 leaves the deny, so 0x4 stays denied and 0x3 becomes
  // allowed.
  const TCase lCases[] = {
      {"a foreign grant of less changes nothing",
       {{aetAccessAllowed, 0x3, "S-1-22-1-40001", cInherited}},
       {{aetAccessAllowed, 0x1, "S-1-22-1-40001"}},
       "S-1-22-1-40001 0 3 10"},
      {"a foreign grant of more replaces the element by an explicit one",
       {{aetAccessAllowed, 0x1, "S-1-22-1-40001", cInherited}, {aetAccessAllowed, 0x1, "S-1-1-0"}},
       {{aetAccessAllowed, 0x3, "S-1-22-1-40001", cObjectInherit}},
       "S-1-1-0 0 1 0|S-1-22-1-40001 0 3 0"},
      {"a foreign allow against a local deny: union allowed, denied less the allowed",
       {{aetAccessDenied, 0x6, "S-1-22-1-40001"}},
       {{aetAccessAllowed, 0x3, "S-1-22-1-40001"}},
       "S-1-22-1-40001 1 4 0|S-1-22-1-40001 0 3 0"},
      {"an account the list lacks is added without flags",
       {{aetAccessAllowed, 0x1, "S-1-22-1-40001"}},
       {{aetAccessDenied, 0x2, "S-1-22-2-40002", cInherited | cObjectInherit}},
       "S-1-22-1-40001 0 1 0|S-1-22-2-40002 1 2 0"},
      {"equal grants change nothing",
       {{aetAccessAllowed, 0x1, "S-1-22-1-40001"}},
       {{aetAccessAllowed, 0x1, "S-1-22-1-40001"}},
       "S-1-22-1-40001 0 1 0"},
  };
  for (const TCase& lCase : lCases) {
    TAccessControlList lLocal, lForeign;
    for (const TElementSpec& lSpec : lCase.Local)
      Add(lLocal, lSpec.Type, lSpec.Rights, lSpec.Sid, lSpec.Inherit);
    for (const TElementSpec& lSpec : lCase.Foreign)
      Add(lForeign, lSpec.Type, lSpec.Rights, lSpec.Sid, lSpec.Inherit);
    // Taken before the merge, so that a change to the foreign list would show up afterwards.
    const QString lForeignBefore = Describe(lForeign);
    lLocal.MergeInto(lForeign);
    EXPECT_EQ(Describe(lLocal), S(lCase.Expected)) << lCase.Name;
    EXPECT_EQ(Describe(lForeign), lForeignBefore) << lCase.Name << ": the foreign list is left as it was";
  }
}

TEST(UserPermission, SettersKeepAllowedAndDeniedApart)
{
  TAccessControlList lList;
  const TSidPtr lUser = Sid("S-1-22-1-40001");
  TUserPermission lPermission(lList, lUser.get());
  // All three bits are denied first; allowing 0x3 then takes those two bits out of the deny and
  // leaves 0x4.
  lPermission.SetDeniedPermissions(0x7);
  lPermission.SetAllowedPermissions(0x3);
  EXPECT_EQ(lPermission.DeniedPermissions(), 0x4u);
  // allowed wins over a later deny
  lPermission.SetDeniedPermissions(0x6);
  EXPECT_EQ(lPermission.DeniedPermissions(), 0x4u);
  // The account ends up with one denied and one allowed element whose bits do not overlap.
  EXPECT_EQ(Describe(lList), S("S-1-22-1-40001 1 4 0|S-1-22-1-40001 0 3 0"));
}

// --- The POSIX mapping ---------------------------------------------------------------------------

TEST(PosixMapping, LettersAndRightsBothWays)
{
  struct TCase
  {
    uint8_t Letters;
    bool Owner;
    TAccessRights Rights;
  };
  // Letters combine by joining their rights: 0x120089 for read with 0x20 for execute gives
  // 0x1200A9. The owner has 0xD0000 on top, even with no letters at all, and 0x1201FF with these
  // bits becomes the full 0x1F01FF.
  const TCase lCases[] = {
      {0, false, 0},
      {cAclRead, false, 0x120089},
      {cAclWrite, false, 0x156},
      {cAclExecute, false, 0x20},
      {cAclRead | cAclExecute, false, 0x1200A9},
      {cAclAll, false, 0x1201FF},
      {cAclAll, true, cFileAllAccess},
      {0, true, 0xD0000},
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(AccessRightsOfPosixPermissions(lCase.Letters, lCase.Owner), lCase.Rights) << int(lCase.Letters);
    // The way back needs no owner argument, because the owner's extra bits stand for no letter:
    // 0xD0000 gives 0.
    EXPECT_EQ(PosixPermissionsOfAccessRights(lCase.Rights), lCase.Letters) << std::hex << lCase.Rights;
  }
  // rights with no letter of their own, and the generic rights
  const std::pair<TAccessRights, uint8_t> lWriting[] = {
      {cFileReadEA | cFileReadAttributes | cReadControl | cSynchronize, 0},
      {cFileAppendData | cFileWriteAttributes | cDelete | cWriteDac, 0},
      {cGenericRead, cAclRead},
      {cGenericWrite, cAclWrite},
      {cGenericExecute, cAclExecute},
      {cGenericAll, cAclAll},
      {cFileReadData | cFileExecute, cAclRead | cAclExecute},
  };
  // Only this direction is checked, since several sets of rights give the same letters:
  // cGenericRead and 0x120089 both read as cAclRead. Appending data without cFileWriteData does
  // not count as write.
  for (const auto& [lRights, lLetters] : lWriting)
    EXPECT_EQ(PosixPermissionsOfAccessRights(lRights), lLetters) << std::hex << lRights;
}

// The fixed ids 40000 and 40100 are the ones the expected SIDs of the owner and the owning group
// are built from, so changing them means changing the tables.
TSecurityDescriptor Descriptor(bool pFolder, TAclEntries pAccess, TAclEntries pDefault = {})
{
  TSecurityDescriptor lDescriptor;
  lDescriptor.Owner = 40000;
  lDescriptor.Group = 40100;
  lDescriptor.IsFolder = pFolder;
  lDescriptor.Access = std::move(pAccess);
  lDescriptor.Default = std::move(pDefault);
  return lDescriptor;
}

using enum TAclTag;

TEST(PosixMapping, EntriesAndElementsBothWays)
{
  struct TCase
  {
    const char* Name;
    TSecurityDescriptor Posix;
    const char* Elements;
  };
  // Each entry is a tag, an id (0 where the tag needs none) and the letters as an octal digit.
  // Where the mask is 4 and the named user has 7, the user gets an allowed element for 4
  // (0x120089) and a second one of type 2 for the lost 3 (0x176). Default entries carry the flags
  // b, and the owner and group there become S-1-3-0 and S-1-3-1.
  const TCase lCases[] = {
      {"mode bits", Descriptor(false, {{UserObj, 0, 6}, {GroupObj, 0, 4}, {Other, 0, 0}}),
       "S-1-22-1-40000 0 1f01df 0|S-1-22-2-40100 0 120089 0|S-1-1-0 0 0 0"},
      {"named entries within the mask",
       Descriptor(
           false,
           {{UserObj, 0, 7}, {User, 40001, 6}, {GroupObj, 0, 4}, {Group, 40002, 1}, {Mask, 0, 7}, {Other, 0, 4}}),
       "S-1-22-1-40000 0 1f01ff 0|S-1-22-1-40001 0 1201df 0|S-1-22-2-40100 0 120089 0|S-1-22-2-40002 0 20 0|"
       "S-1-1-0 0 120089 0"},
      {"the mask cuts letters away",
       Descriptor(false, {{UserObj, 0, 7}, {User, 40001, 7}, {GroupObj, 0, 5}, {Mask, 0, 4}, {Other, 0, 0}}),
       "S-1-22-1-40000 0 1f01ff 0|S-1-22-1-40001 0 120089 0|S-1-22-1-40001 2 176 0|S-1-22-2-40100 0 120089 0|"
       "S-1-22-2-40100 2 20 0|S-1-1-0 0 0 0"},
      {"a folder's default list reads as inheritable elements",
       Descriptor(true, {{UserObj, 0, 7}, {GroupObj, 0, 5}, {Other, 0, 5}},
                  {{UserObj, 0, 7}, {User, 40001, 5}, {GroupObj, 0, 5}, {Mask, 0, 5}, {Other, 0, 0}}),
       "S-1-22-1-40000 0 1f01ff 0|S-1-22-2-40100 0 1200a9 0|S-1-1-0 0 1200a9 0|S-1-3-0 0 1f01ff b|"
       "S-1-22-1-40001 0 1200a9 b|S-1-3-1 0 1200a9 b|S-1-1-0 0 0 b"},
  };
  for (const TCase& lCase : lCases) {
    TAccessControlList lList;
    FillAccessControlList(lList, lCase.Posix);
    EXPECT_TRUE(lList.Present());
    EXPECT_EQ(Describe(lList), S(lCase.Elements)) << lCase.Name;
    TAclEntries lAccess, lDefault;
    // The mask has no element of its own, so writing back has to work it out from the letters in
    // effect. The tables use masks that equal this union, for example 6, 4 and 1 under mask 7, or
    // the round trip would not give the same list.
    PosixAclOfList(lList, lCase.Posix, S("item"), lAccess, lDefault);
    EXPECT_EQ(lAccess, lCase.Posix.Access) << lCase.Name;
    EXPECT_EQ(lDefault, lCase.Posix.Default) << lCase.Name;
  }
}

TEST(PosixMapping, WritingElementsMadeElsewhere)
{
  struct TCase
  {
    const char* Name;
    bool Folder;
    std::vector<TElementSpec> Elements;
    TAclEntries Access, Default;
  };
  // A mask appears only in lists with named entries. In the second case the owning group's 4 and 1
  // fold to 5, and with the named user's 6 the mask becomes 7. In the last case the mask is 4
  // joined with 2, that is 6: user 40001 keeps the cut-away execute, which the mask holds back,
  // but loses write, which it would let through. The entry for others is not subject to the mask,
  // so its cut-away execute is dropped.
  const TCase lCases[] = {
      {"an empty list is no access", true, {}, {{UserObj, 0, 0}, {GroupObj, 0, 0}, {Other, 0, 0}}, {}},
      {"generic rights, and the owning group's named entry folded into group::",
       false,
       {{aetAccessAllowed, cGenericRead | cGenericWrite, "S-1-22-1-40001"},
        {aetAccessAllowed, cFileReadData, "S-1-22-2-40100"},
        {aetAccessAllowed, cFileExecute, "S-1-22-2-40100", cInherited},
        {aetAccessAllowed, cGenericAll, "S-1-1-0"}},
       {{UserObj, 0, 0}, {User, 40001, 6}, {GroupObj, 0, 5}, {Mask, 0, 7}, {Other, 0, 7}},
       {}},
      {"object and container inherit reach both lists; inherit only the default list alone",
       true,
       {{aetAccessAllowed, cFileReadData, "S-1-22-2-40002", cObjectInherit | cContainerInherit},
        {aetAccessAllowed, cFileWriteData, "S-1-22-1-40001", cContainerInherit | cInheritOnly},
        {aetAccessAllowed, cFileAllAccess, "S-1-3-0", cDefaultListInheritance},
        {aetAccessAllowed, cFileAllAccess, "S-1-22-1-40000"}},
       {{UserObj, 0, 7}, {GroupObj, 0, 0}, {Group, 40002, 4}, {Mask, 0, 4}, {Other, 0, 0}},
       {{UserObj, 0, 7}, {User, 40001, 2}, {GroupObj, 0, 0}, {Group, 40002, 4}, {Mask, 0, 6}, {Other, 0, 0}}},
      {"inherit-only elements do not apply to a file",
       false,
       {{aetAccessAllowed, cFileReadData, "S-1-22-1-40001", cDefaultListInheritance}},
       {{UserObj, 0, 0}, {GroupObj, 0, 0}, {Other, 0, 0}},
       {}},
      {"cut-away letters never become effective through another entry's letters",
       false,
       {{aetAccessAllowed, cFileReadData, "S-1-22-1-40001"},
        {aetNoEffectiveAccess, cFileWriteData | cFileExecute, "S-1-22-1-40001"},
        {aetAccessAllowed, cFileWriteData, "S-1-22-1-40002"},
        {aetNoEffectiveAccess, cFileExecute, "S-1-1-0"}},
       {{UserObj, 0, 0}, {User, 40001, 5}, {User, 40002, 2}, {GroupObj, 0, 0}, {Mask, 0, 6}, {Other, 0, 0}},
       {}},
  };
  for (const TCase& lCase : lCases) {
    TAccessControlList lList;
    for (const TElementSpec& lSpec : lCase.Elements)
      Add(lList, lSpec.Type, lSpec.Rights, lSpec.Sid, lSpec.Inherit);
    TAclEntries lAccess, lDefault;
    // The descriptor's own lists are empty here; it brings in the owner, the owning group and
    // whether the item is a folder.
    PosixAclOfList(lList, Descriptor(lCase.Folder, {}), S("item"), lAccess, lDefault);
    EXPECT_EQ(lAccess, lCase.Access) << lCase.Name;
    EXPECT_EQ(lDefault, lCase.Default) << lCase.Name;
  }
}

TEST(PosixMapping, DeniedElementsAndForeignAccountsAreNotSupported)
{
  const TElementSpec lCases[] = {
      {aetAccessDenied, cFileReadData, "S-1-22-1-40001"},
      {aetAccessAllowed, cFileReadData, "S-1-5-32-544"},
  };
  for (const TElementSpec& lSpec : lCases) {
    TAccessControlList lList;
    // A valid element comes first, so the refusal has to be caused by the second one.
    Add(lList, aetAccessAllowed, cFileReadData, "S-1-1-0");
    Add(lList, lSpec.Type, lSpec.Rights, lSpec.Sid);
    TAclEntries lAccess, lDefault;
    try {
      PosixAclOfList(lList, Descriptor(false, {}), S("/some/item"), lAccess, lDefault);
      // Reached only when nothing was thrown, which would mean that the element had been accepted.
      ADD_FAILURE() << lSpec.Sid << " was mapped";
    } catch (const EOSError& lError) {
      // 50 is the Windows code for an unsupported request. The message must also name the item
      // passed in by the caller.
      EXPECT_EQ(lError.ErrorCode, 50u) << lSpec.Sid;
      EXPECT_TRUE(lError.Message().contains(S("not supported"))) << lError.Message().toStdString();
      EXPECT_TRUE(lError.Message().contains(S("/some/item"))) << lError.Message().toStdString();
    }
  }
}

} // namespace

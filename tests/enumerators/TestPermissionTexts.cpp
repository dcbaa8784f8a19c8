// Permission texts: rights texts in both formats, consolidation per account, the texts of
// lists, files and errors, the captions and the permission settings.
#include "core/persistence/Qiv.SettingsRtti.h"
#include "enumerators/Qiv.Security.PermissionTexts.h"
#include "platform/Platform.Errors.h"
#include "tests/support/OptionsStoreSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how access rights become text, from single bits up to the list of a real file. Allowed
// and denied rights are paired in TConsolidatedAccessControlRight, the pairs of one account are
// merged in TConsolidatedAccessControlList, and AccessControlListToString and GetPermissions give
// the result as text. The format of these texts is state shared by the whole process, so the
// fixture sets it before and after each test. The tests on files compare GetPermissions with a
// list built by hand or with the list read through TFileSecurity. TPermissionSetting is tested
// apart, as text and through a settings store.
constexpr TAccessRights cRead = 0x1;
constexpr TAccessRights cWrite = 0x2;
constexpr TAccessRights cExecute = 0x20;
// 0x1F01FF sets bits 0 to 8 and 16 to 20, so it covers read, write and execute but none of the
// generic bits from 28 up.
constexpr TAccessRights cFull = 0x1F01FF;
constexpr TAccessRights cGenericAll = 0x10000000;
constexpr TAccessRights cGenericRead = 0x80000000;
constexpr TInheritance cInheritedFlag = 0x10;

// A SID from its string form, released with the pointer.
TSidPtr Sid(const char* pText)
{
  // gtest's ASSERT macros cannot be used in a function that returns a value, so a text that does
  // not parse is reported and the function still returns.
  SID* lSid = nullptr;
  EXPECT_TRUE(TryStringToSid(QString::fromUtf8(pText), lSid)) << pText;
  return TSidPtr(lSid);
}

TSidPtr Everyone()
{
  return Sid("S-1-1-0");
}

// Every test starts and ends in the default format.
class PermissionTextsTest : public ::testing::Test
{
protected:
  // A test that left BitVector behind would change the texts that later tests in the same process
  // see.
  void SetUp() override { SetCurrentAclStringFormat(UnixEnhanced); }
  void TearDown() override { SetCurrentAclStringFormat(UnixEnhanced); }
};

TEST_F(PermissionTextsTest, RightTextsInBothFormats)
{
  struct TCase
  {
    TAccessRights Allowed;
    TAccessRights Denied;
    const char* Unix;
    const char* Bits;
  };
  // Bits is the whole 32-bit mask, highest bit first: cRead | cExecute is 0x21 and ends in 100001.
  // A side without rights prints nothing, not even its sign, so {0, 0} gives an empty text in both
  // formats.
  const TCase lCases[] = {
      // full file access, and generic all alone
      {cFull, 0, "full", "+00000000000111110000000111111111"},
      {cGenericAll, 0, "full", "+00010000000000000000000000000000"},
      {cFull | cGenericRead, 0, "full", "+10000000000111110000000111111111"},
      // read and execute allowed, write denied: denied rights first
      {cRead | cExecute, cWrite, "-w+r+x", "-00000000000000000000000000000010+00000000000000000000000000100001"},
      // full access less a denied right is no longer full
      {cFull, cWrite, "-w+r+x", "-00000000000000000000000000000010+00000000000111110000000111111101"},
      // generic read alone has no letter
      {cGenericRead, 0, "", "+10000000000000000000000000000000"},
      {0, cRead | cWrite | cExecute, "-r-w-x", "-00000000000000000000000000100011"},
      {cRead | cWrite, 0, "+r+w", "+00000000000000000000000000000011"},
      {0, 0, "", ""},
  };
  for (const TCase& lCase : lCases) {
    const TConsolidatedAccessControlRight lRight{lCase.Allowed, lCase.Denied};
    // The same lRight is printed twice; the format in force at the time of the call decides the
    // text, not one stored in the right.
    SetCurrentAclStringFormat(UnixEnhanced);
    EXPECT_EQ(lRight.ToString(), QString::fromUtf8(lCase.Unix)) << std::hex << lCase.Allowed << " " << lCase.Denied;
    SetCurrentAclStringFormat(BitVector);
    EXPECT_EQ(lRight.ToString(), QString::fromUtf8(lCase.Bits)) << std::hex << lCase.Allowed << " " << lCase.Denied;
  }
}

TEST_F(PermissionTextsTest, AFormatOutsideTheEnumerationRaises)
{
  SetCurrentAclStringFormat(static_cast<TAclStringFormat>(5));
  EXPECT_THROW(AccessRightsText(cRead, u'+'), EUnknownEnumException);
}

// Each expected result is the allowed rights of A less those B denies, plus those B allows, while
// the denials add up. In the last row cRead loses nothing to the denied cWrite and gains cExecute,
// and the denials become cExecute | cWrite, so one bit can end up both allowed and denied.
TEST_F(PermissionTextsTest, CombineTakesDeniedRightsAwayFromAllowedOnes)
{
  struct TCase
  {
    TConsolidatedAccessControlRight A, B, Result;
  };
  const TCase lCases[] = {
      {{cRead, 0}, {cWrite, 0}, {cRead | cWrite, 0}},
      {{cRead | cWrite, 0}, {0, cWrite}, {cRead, cWrite}},
      // a denial of the first does not take away what the second allows
      {{0, cWrite}, {cWrite | cRead, 0}, {cWrite | cRead, cWrite}},
      {{cRead, cExecute}, {cExecute, cWrite}, {cRead | cExecute, cExecute | cWrite}},
  };
  for (const TCase& lCase : lCases) {
    TConsolidatedAccessControlRight lCombined = lCase.A;
    lCombined.Combine(lCase.B);
    EXPECT_EQ(lCombined, lCase.Result);
    EXPECT_EQ(lCase.A + lCase.B, lCase.Result);
  }
}

// No rights at all counts as denied, so an empty pair does not read as a grant. Only a pair with
// both sides set has no single type and raises.
TEST_F(PermissionTextsTest, ElementTypeOfConsolidatedRights)
{
  EXPECT_EQ((TConsolidatedAccessControlRight{0, 0}).AccessElementType(), aetAccessDenied);
  EXPECT_EQ((TConsolidatedAccessControlRight{0, cWrite}).AccessElementType(), aetAccessDenied);
  EXPECT_EQ((TConsolidatedAccessControlRight{cRead, 0}).AccessElementType(), aetAccessAllowed);
  try {
    (void)TConsolidatedAccessControlRight{cRead, cWrite}.AccessElementType();
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("TConsolidatedAccessControlRight.AccessElementType can only return a valid value if "
                             "either AccessAllowedRights or AccessDeniedRights, but not if both are set."));
  }
}

// Seven additions make five keys: "Alice" and "alice" stay apart, while both rights of "alice" and
// both of "bob" are combined. For bob that is full access less write, with write denied, hence
// "-w+r+x".
TEST_F(PermissionTextsTest, ConsolidatedListKeepsCaseAndSortsIgnoringIt)
{
  TConsolidatedAccessControlList lList;
  lList.Add(QStringLiteral("bob"), {cFull, 0});
  lList.Add(QStringLiteral("alice"), {cWrite, 0});
  lList.Add(QStringLiteral("Zed"), {0, cExecute});
  lList.Add(QStringLiteral("Alice"), {cRead, 0});
  lList.Add(QStringLiteral("alice"), {cRead, 0});
  // only generic read: no text, left out
  lList.Add(QStringLiteral("carol"), {cGenericRead, 0});
  lList.Add(QStringLiteral("bob"), {0, cWrite});

  // carol is counted and has a key although ToString leaves it out, so the text may show fewer
  // accounts than Count gives.
  EXPECT_EQ(lList.Count(), 5);
  EXPECT_EQ(lList.Value(QStringLiteral("alice")), (TConsolidatedAccessControlRight{cRead | cWrite, 0}));
  // Keys that differ only in case still have a fixed order: "Alice" comes first although "alice"
  // was added before it.
  EXPECT_EQ(lList.SortedKeys(), (QStringList{QStringLiteral("Alice"), QStringLiteral("alice"), QStringLiteral("bob"),
                                             QStringLiteral("carol"), QStringLiteral("Zed")}));
  EXPECT_EQ(lList.ToString(), QStringLiteral("Alice: +r | alice: +r+w | bob: -w+r+x | Zed: -x"));
  EXPECT_EQ(lList.ToString(QStringLiteral("\n")), QStringLiteral("Alice: +r\nalice: +r+w\nbob: -w+r+x\nZed: -x"));
  EXPECT_EQ(TConsolidatedAccessControlList().ToString(), QString());
}

// ---- Lists of the model -------------------------------------------------------------------

TEST_F(PermissionTextsTest, ListsWithoutEntriesOrWithoutAList)
{
  // A list that is not present restricts nobody, while one that is present but empty grants
  // nothing; the two must not be mixed up.
  TAccessControlList lAbsent;
  lAbsent.SetPresent(false);
  EXPECT_EQ(AccessControlListToString(lAbsent), QStringLiteral("Everyone: full"));
  TAccessControlList lEmpty;
  lEmpty.SetPresent(true);
  EXPECT_EQ(AccessControlListToString(lEmpty), QStringLiteral("Everyone: -r-w-x"));
  // With no entries to filter, the inheritance choice does not change the text.
  EXPECT_EQ(AccessControlListToString(lEmpty, aiInheritedOnly), QStringLiteral("Everyone: -r-w-x"));
}

TEST_F(PermissionTextsTest, InheritedAndOwnEntriesOfOneAccount)
{
  TAccessControlList lList;
  lList.SetPresent(true);
  // The order of these entries matters, because a denial takes rights from earlier grants, but a
  // later grant is not reduced by an earlier denial. With the denial first, the merged text would
  // show +x as well.
  lList.Add(aetAccessAllowed, cRead, Everyone().get(), cInheritedFlag);
  lList.Add(aetAccessAllowed, cWrite | cExecute, Everyone().get());
  // 0x3 adds further flags, so the entry has to count as inherited by its 0x10 bit and not by the
  // whole value.
  lList.Add(aetAccessDenied, cExecute, Everyone().get(), cInheritedFlag | 0x3);
  // The expected texts take the account name from the element, whatever name the system gives
  // S-1-1-0.
  const QString lName = lList[0]->LogonName().ToString();
  ASSERT_FALSE(lName.isEmpty());

  struct TCase
  {
    TAclInheritance Show;
    QString Text;
  };
  const TCase lCases[] = {
      // merged: the inherited denial of x takes it away from the own grant
      {aiAll, lName + QStringLiteral(": -x+r+w")},
      {aiInheritedOnly, lName + QStringLiteral(": -x+r")},
      {aiNonInheritedOnly, lName + QStringLiteral(": +w+x")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(AccessControlListToString(lList, lCase.Show), lCase.Text) << lCase.Show;

  const TConsolidatedAccessControlList lConsolidated(lList, aiAll);
  EXPECT_EQ(lConsolidated.Count(), 1);
  EXPECT_EQ(lConsolidated.Value(lName), (TConsolidatedAccessControlRight{cRead | cWrite, cExecute}));
}

// Building a list's text passes over elements of type aetNoEffectiveAccess, so cWrite does not
// appear. FromElement raises for such an element, since its rights are neither allowed nor denied;
// code that converts single elements has to sort these out first.
TEST_F(PermissionTextsTest, EntriesWithoutEffectOnlyRaiseWhenConvertedAlone)
{
  TAccessControlList lList;
  lList.SetPresent(true);
  lList.Add(aetAccessAllowed, cRead, Everyone().get());
  lList.Add(aetNoEffectiveAccess, cWrite, Everyone().get());
  EXPECT_EQ(AccessControlListToString(lList), lList[0]->LogonName().ToString() + QStringLiteral(": +r"));
  try {
    (void)TConsolidatedAccessControlRight::FromElement(*lList[1]);
    ADD_FAILURE() << "no exception";
  } catch (const EUnknownEnumException& lError) {
    EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("Unexpected flag found for enum type TAccessElementType")))
        << lError.Message().toStdString();
  }
}

// ---- Files ----------------------------------------------------------------------------------

TEST_F(PermissionTextsTest, PermissionsOfFiles)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.filePath(QStringLiteral("file"));
  {
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  TFileSecurity lSecurity(lPath);
  const QString lOwner = lSecurity.Owner();
  const QString lGroup = lSecurity.Group();
  TAccessControlList lNames;
  // This list serves only to get the name of everyone in the form the texts use; its rights of 0
  // play no part.
  const QString lEveryone = lNames.Add(aetAccessAllowed, 0, Everyone().get())->LogonName().ToString();

  struct TCase
  {
    QFileDevice::Permissions Mode;
    uint8_t Owner, Group, Other; // POSIX letters: 4 r, 2 w, 1 x
    const char* OwnerText;
  };
  const TCase lCases[] = {
      // owner rwx: full control; the empty entries are left out
      {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner, 7, 0, 0, "full"},
      {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
           QFileDevice::ReadOther,
       6, 5, 4, "+r+w"},
  };
  for (const TCase& lCase : lCases) {
    ASSERT_TRUE(QFile::setPermissions(lPath, lCase.Mode));
    // A user and a group of the same name are one account text, and so one entry.
    TConsolidatedAccessControlList lExpected;
    lExpected.Add(lOwner, {AccessRightsOfPosixPermissions(lCase.Owner, true), 0});
    lExpected.Add(lGroup, {AccessRightsOfPosixPermissions(lCase.Group), 0});
    lExpected.Add(lEveryone, {AccessRightsOfPosixPermissions(lCase.Other), 0});
    const QString lText = GetPermissions(lPath, aiAll);
    EXPECT_EQ(lText, lExpected.ToString());
    // With equal names the group's letters join the owner's, 6 and 5 giving r, w and x together,
    // so OwnerText describes the entry only when the names differ. It is a literal, and so checks
    // the text independently of AccessRightsOfPosixPermissions.
    if (lOwner != lGroup) {
      EXPECT_TRUE(lText.contains(lOwner + QStringLiteral(": ") + QString::fromUtf8(lCase.OwnerText)))
          << lText.toStdString();
    }
    EXPECT_EQ(GetPermissions(lPath, aiNonInheritedOnly), lText);
    // a file's own list holds no inherited entries
    EXPECT_EQ(GetPermissions(lPath, aiInheritedOnly), QString());
  }
  EXPECT_TRUE(GetPermissions(lPath, aiAll).contains(lEveryone + QStringLiteral(": +r")));
  EXPECT_TRUE(GetPermissions(lPath, aiAll, QStringLiteral("; ")).contains(QStringLiteral("; ")));
}

// The mask r-- limits the named user and the group, but not the owner and others. User 4000123 is
// given rwx, of which only r is left; the letters cut away stay in the list as
// aetNoEffectiveAccess elements and must not reach the text.
TEST_F(PermissionTextsTest, RightsCutAwayByTheMaskAreNotShown)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.filePath(QStringLiteral("masked"));
  {
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  if (!RunProgram(QStringLiteral("setfacl"),
                  {QStringLiteral("-m"), QStringLiteral("u::r--,u:4000123:rwx,g::rw-,m::r--,o::---"), lPath})
           .Succeeded())
    GTEST_SKIP() << "setfacl is not available or the file system has no access control lists";

  // The list holds entries without effect for the cut-away letters; they neither allow
  // nor deny anything.
  TFileSecurity lSecurity(lPath);
  const TAccessControlList& lList = lSecurity.AccessControlList();
  QString lNamed;
  bool lCut = false;
  for (const auto& lElement : lList) {
    // The SID of a Unix user is S-1-22-1- followed by the user number, so the entry is found
    // without knowing its account name.
    if (SidToString(lElement->SID()) == QStringLiteral("S-1-22-1-4000123"))
      lNamed = lElement->LogonName().ToString();
    lCut = lCut || lElement->AccessElementType() == aetNoEffectiveAccess;
  }
  ASSERT_TRUE(lCut);
  ASSERT_FALSE(lNamed.isEmpty());

  const QString lText = GetPermissions(lPath, aiAll);
  EXPECT_TRUE(lText.contains(lNamed + QStringLiteral(": +r"))) << lText.toStdString();
  // The check above would also accept ": +r+w", so this one makes sure that r is the only letter.
  EXPECT_FALSE(lText.contains(lNamed + QStringLiteral(": +r+"))) << lText.toStdString();
  EXPECT_FALSE(lText.contains(QStringLiteral("+w"))) << lText.toStdString();
  EXPECT_FALSE(lText.contains(QStringLiteral("+x"))) << lText.toStdString();
  EXPECT_EQ(lText, AccessControlListToString(lList));
}

TEST_F(PermissionTextsTest, AnUnreadableItemGivesTheErrorText)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lMissing = lDir.filePath(QStringLiteral("missing"));
  QString lText;
  // A path that does not exist must not raise: the error comes back as the text, and 2 is ENOENT.
  ASSERT_NO_THROW(lText = GetPermissions(lMissing, aiAll));
  // the message of "file not found", never a list text
  EXPECT_TRUE(lText.startsWith(SysErrorMessage(2))) << lText.toStdString();
  EXPECT_FALSE(lText.contains(QStringLiteral("full"))) << lText.toStdString();
}

// ---- Captions and settings ------------------------------------------------------------------

TEST_F(PermissionTextsTest, CaptionsOfAccessRightBits)
{
  // Gaps in the bits, tested here at their edges (9, 15, 21 and 27), and numbers outside 0 to 31
  // give an empty caption and do not raise, unlike the enumeration captions of the next test.
  const std::pair<int, const char*> lCases[] = {
      {0, "List folder / read data"},
      {1, "Create files / write data"},
      {2, "Create folders / append data"},
      {3, "Read extended attributes"},
      {4, "Write extended attributes"},
      {5, "Traverse folder / execute file"},
      {6, "Delete subfolders and files"},
      {7, "Read attributes"},
      {8, "Write attributes"},
      {9, ""},
      {15, ""},
      {16, "Delete"},
      {17, "Read permissions"},
      {18, "Change permissions"},
      {19, "Take ownership"},
      {20, "Synchronize"},
      {21, ""},
      {27, ""},
      {28, "Full control"},
      {29, "Execute"},
      {30, "Write"},
      {31, "Read"},
      {-1, ""},
      {32, ""},
  };
  for (const auto& [lBit, lCaption] : lCases)
    EXPECT_EQ(GetAccessRightCaption(lBit), QString::fromUtf8(lCaption)) << lBit;
}

TEST_F(PermissionTextsTest, CaptionsOfElementTypesAndInheritance)
{
  EXPECT_EQ(TAccessElementTypeHelper::GetCaption(aetAccessAllowed), QStringLiteral("Access allowed"));
  EXPECT_EQ(TAccessElementTypeHelper::GetCaption(aetAccessDenied), QStringLiteral("Access denied"));
  EXPECT_EQ(TAccessElementTypeHelper::GetCaption(aetNoEffectiveAccess), QStringLiteral("No effective access"));
  EXPECT_EQ(TAclInheritanceHelper::GetCaption(aiAll), QStringLiteral("Inherited and own"));
  EXPECT_EQ(TAclInheritanceHelper::GetCaption(aiInheritedOnly), QStringLiteral("Inherited only"));
  EXPECT_EQ(TAclInheritanceHelper::GetCaption(aiNonInheritedOnly), QStringLiteral("Own only"));
  EXPECT_THROW(TAccessElementTypeHelper::GetCaption(static_cast<TAccessElementType>(3)), EUnknownEnumException);
  EXPECT_THROW(TAclInheritanceHelper::GetCaption(static_cast<TAclInheritance>(3)), EUnknownEnumException);
}

TEST_F(PermissionTextsTest, PermissionSettingTexts)
{
  struct TCase
  {
    TPermissionSetting Setting;
    const char* Text;
  };
  // Captions follow the bits upwards: 0x10000, 0x100000 and 0x10000000 are bits 16, 20 and 28. The
  // inheritance is added in brackets with its caption unless it is aiAll, and a setting without
  // rights still prints the empty square brackets.
  const TCase lCases[] = {
      {TPermissionSetting::Create(QStringLiteral("alice"), aiAll, cRead | cGenericRead),
       "alice: [List folder / read data, Read]"},
      // bit 9 has no caption
      {TPermissionSetting::Create(QStringLiteral("bob"), aiInheritedOnly, cExecute | 0x200),
       "bob: [Traverse folder / execute file] (Inherited only)"},
      {TPermissionSetting::Create(QStringLiteral("carol"), aiNonInheritedOnly, 0), "carol: [] (Own only)"},
      {TPermissionSetting::Create(QStringLiteral("dave"), aiAll, 0x10000 | 0x100000 | 0x10000000),
       "dave: [Delete, Synchronize, Full control]"},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Setting.ToString(), QString::fromUtf8(lCase.Text));

  const TPermissionSetting lSetting = TPermissionSetting::Create(QStringLiteral("eve"), aiInheritedOnly, cFull);
  EXPECT_EQ(lSetting.Username, QStringLiteral("eve"));
  EXPECT_EQ(lSetting.Inheritance, aiInheritedOnly);
  EXPECT_EQ(lSetting.AccessRights, cFull);
}

TEST_F(PermissionTextsTest, PermissionSettingsRoundTripThroughSettings)
{
  // The settings cover a name outside ASCII, an empty name and all 32 bits set.
  const TPermissionSetting lCases[] = {
      TPermissionSetting::Create(QStringLiteral("alice"), aiAll, cRead | cWrite),
      // the generic rights of the top bits are stored as a negative number
      TPermissionSetting::Create(QStringLiteral("B\u00f6b"), aiNonInheritedOnly, cGenericRead | cRead),
      TPermissionSetting::Create(QString(), aiInheritedOnly, 0xFFFFFFFF),
  };
  for (const TPermissionSetting& lSetting : lCases) {
    const auto lStore = MemoryStore();
    WriteRttiValue(lStore.get(), {}, QMetaType::fromType<TPermissionSetting>(), QVariant::fromValue(lSetting), nullptr,
                   QStringLiteral("Value"));
    QVariant lValue = QVariant::fromValue(TPermissionSetting());
    ASSERT_TRUE(ReadRttiValue(lStore.get(), QMetaType::fromType<TPermissionSetting>(), {}, lValue, nullptr,
                              QStringLiteral("Value")));
    EXPECT_EQ(lValue.value<TPermissionSetting>(), lSetting) << lSetting.ToString().toStdString();
  }

  const auto lStore = MemoryStore();
  WriteRttiValue(lStore.get(), {}, QMetaType::fromType<TPermissionSetting>(), QVariant::fromValue(lCases[1]), nullptr,
                 QStringLiteral("Value"));
  const QString lXml = lStore->GetXMLString(true, QStringLiteral("Value"));
  // 0x80000001 read as a signed 32-bit number is -2147483648 + 1.
  EXPECT_TRUE(lXml.contains(QStringLiteral("-2147483647"))) << lXml.toStdString();
  EXPECT_TRUE(lXml.contains(QStringLiteral("Inheritance"))) << lXml.toStdString();
  EXPECT_TRUE(lXml.contains(QStringLiteral("Username"))) << lXml.toStdString();
}

} // namespace

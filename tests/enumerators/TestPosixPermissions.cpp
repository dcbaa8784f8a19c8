// The permission picker's rights over POSIX entries: letters to rights and back, which
// rights have letters at all, and the values read from fixtures made with setfacl, checked
// against what getfacl shows.
#include "enumerators/Qiv.Security.PosixPermissions.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/AclFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Tests the rights of the permission picker against the three POSIX letters. The plain tests
// convert letters to rights and back in basic and advanced mode, with the permission bits made
// from text here. The fixture tests write lists with SetFacl, read them with ReadPermissionSetting
// and, for the letters, compare with getfacl's own lines, so that an independent tool gives the
// expected value. Accounts are put into the setfacl entries by number, which the fixture's SetUp
// looks up first.
uint8_t Letters(const char* pText)
{
  uint8_t lPermissions = 0;
  for (const char* p = pText; *p; ++p) {
    if (*p == 'r')
      lPermissions |= cAclRead;
    else if (*p == 'w')
      lPermissions |= cAclWrite;
    else if (*p == 'x')
      lPermissions |= cAclExecute;
  }
  return lPermissions;
}

TEST(PosixPermissionsTest, LettersReadAsRightsAndBack)
{
  struct TCase
  {
    const char* Letters;
    const char* Basic;
    const char* Advanced;
  };
  // In basic mode each letter is one generic right; in advanced mode w becomes two, creating files
  // and appending data. All three letters together add Full control in both modes. The captions
  // follow the order of the bits, so Execute (29) stands before Read (31).
  const TCase cCases[] = {
      {"---", "Anyone: []", "Anyone: []"},
      {"r--", "Anyone: [Read]", "Anyone: [List folder / read data]"},
      {"-w-", "Anyone: [Write]", "Anyone: [Create files / write data, Create folders / append data]"},
      {"--x", "Anyone: [Execute]", "Anyone: [Traverse folder / execute file]"},
      {"r-x", "Anyone: [Execute, Read]", "Anyone: [List folder / read data, Traverse folder / execute file]"},
      {"rwx", "Anyone: [Full control, Execute, Write, Read]",
       "Anyone: [List folder / read data, Create files / write data, Create folders / append data, Traverse "
       "folder / execute file, Full control]"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Letters);
    const uint8_t lLetters = Letters(lCase.Letters);
    const TAccessRights lBasic = PickerRightsOfPosixPermissions(lLetters, false);
    const TAccessRights lAdvanced = PickerRightsOfPosixPermissions(lLetters, true);
    EXPECT_EQ(TPermissionSetting::Create(S("Anyone"), aiAll, lBasic).ToString(), S(lCase.Basic));
    EXPECT_EQ(TPermissionSetting::Create(S("Anyone"), aiAll, lAdvanced).ToString(), S(lCase.Advanced));
    EXPECT_EQ(PosixPermissionsOfPickerRights(lBasic), lLetters);
    EXPECT_EQ(PosixPermissionsOfPickerRights(lAdvanced), lLetters);
    // Neither mode may hand out a right outside its own mask.
    EXPECT_EQ(lBasic & ~cPosixBasicRights, 0u);
    EXPECT_EQ(lAdvanced & ~cPosixAdvancedRights, 0u);
  }
  // any one right of a letter gives it: appending alone is writing, full control all three
  EXPECT_EQ(PosixPermissionsOfPickerRights(cFileAppendData), cAclWrite);
  EXPECT_EQ(PosixPermissionsOfPickerRights(cGenericAll), cAclAll);
}

TEST(PosixPermissionsTest, OnlyRightsWithLettersHaveAPosixForm)
{
  // Together the two lists hold the bits that have a caption: 0 to 8, 16 to 20 and 28 to 31.
  const int cWithLetters[] = {0, 1, 2, 5, 28, 29, 30, 31};
  const int cWithout[] = {3, 4, 6, 7, 8, 16, 17, 18, 19, 20};
  for (int lBit : cWithLetters) {
    EXPECT_TRUE(AccessRightHasPosixForm(lBit)) << lBit;
    EXPECT_NE(PosixPermissionsOfPickerRights(TAccessRights(1) << lBit), 0) << lBit;
  }
  for (int lBit : cWithout) {
    EXPECT_FALSE(AccessRightHasPosixForm(lBit)) << lBit;
    // Converting such a right gives no letters and no error, so it would be lost without notice;
    // AccessRightHasPosixForm tells this beforehand.
    EXPECT_EQ(PosixPermissionsOfPickerRights(TAccessRights(1) << lBit), 0) << lBit;
  }
  EXPECT_FALSE(AccessRightHasPosixForm(-1));
  EXPECT_FALSE(AccessRightHasPosixForm(32));
}

class PosixPermissionFixtureTest : public TAclFixtureTest
{
protected:
  void SetUp() override
  {
    TAclFixtureTest::SetUp();
    // A skip or failure in the base SetUp only returns from that call, so it has to be checked
    // before going on.
    if (IsSkipped() || HasFatalFailure())
      return;
    uid_t lNobody = 0;
    gid_t lNogroup = 0;
    // The files belong to the user running the test, so an account equal to that user or group
    // would own the file instead of being a named entry beside the owner.
    if (!UserIdOfName(S("nobody"), lNobody) || !GroupIdOfName(S("nogroup"), lNogroup) || lNobody == getuid() ||
        lNogroup == getgid())
      GTEST_SKIP() << "the fixtures name the accounts nobody and nogroup";
    fNobody = QString::number(lNobody);
    fNogroup = QString::number(lNogroup);
  }
  QString MakeFolder(const QString& pPath)
  {
    EXPECT_TRUE(QDir().mkdir(pPath));
    return pPath;
  }

  // The letters getfacl shows for the entry pKey ("user:65534", "other:") of the access list.
  static QString GetFaclLetters(const QString& pPath, const QString& pKey)
  {
    for (const QString& lLine : GetFacl(pPath).split(u'\n')) {
      // Adding the colon keeps user:6553 from matching user:65534, and makes "user:" match only
      // the owner's line, such as "user::rwx". A line with an "#effective:" remark has a third
      // colon and is passed over, so the result is then empty.
      if (lLine.startsWith(pKey + u':') && lLine.count(u':') == 2)
        return lLine.section(u':', 2).trimmed();
    }
    return {};
  }
  // The letters of picker rights, as getfacl writes them.
  static QString LettersOf(TAccessRights pRights)
  {
    const uint8_t lPermissions = PosixPermissionsOfPickerRights(pRights);
    return QString(QChar((lPermissions & cAclRead) ? u'r' : u'-')) + QChar((lPermissions & cAclWrite) ? u'w' : u'-') +
           QChar((lPermissions & cAclExecute) ? u'x' : u'-');
  }

  QString fNobody;
  QString fNogroup;
};

TEST_F(PosixPermissionFixtureTest, RightsReadFromAnEntryShowWhatGetfaclShows)
{
  struct TCase
  {
    const char* Trustee; // "owner" for the current user
    const char* Entry;   // for setfacl -m, with the account's number put in for %1
    const char* Key;     // getfacl's entry, the same way
  };
  // "Anyone", "*" and the empty name all mean the entry of others. If nobody has the number 65534,
  // "u:%1:--x" becomes "u:65534:--x" and is looked up as "user:65534".
  const TCase cCases[] = {
      {"owner", "u::rwx", "user:"},        {"Anyone", "o::r--", "other:"},
      {"*", "o::-wx", "other:"},           {"", "o::---", "other:"},
      {"nobody", "u:%1:rw-", "user:%1"},   {"nobody", "u:%1:--x", "user:%1"},
      {"nogroup", "g:%2:r-x", "group:%2"},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(std::string(lCase.Trustee) + " " + lCase.Entry);
    const QString lPath = MakeFile(QStringLiteral("fixture%1").arg(++lNumber));
    SetFacl(lPath, S(lCase.Entry).replace(S("%1"), fNobody).replace(S("%2"), fNogroup));
    const QString lTrustee = S(lCase.Trustee) == S("owner") ? UserNameOf(getuid()) : S(lCase.Trustee);
    const QString lExpected = GetFaclLetters(lPath, S(lCase.Key).replace(S("%1"), fNobody).replace(S("%2"), fNogroup));
    // An empty text here means that getfacl showed no matching line.
    ASSERT_EQ(lExpected.size(), 3);
    for (bool lAdvanced : {false, true}) {
      TPermissionSetting lSetting;
      ASSERT_EQ(ReadPermissionSetting(lPath, lTrustee, lAdvanced, lSetting), 0);
      EXPECT_EQ(LettersOf(lSetting.AccessRights), lExpected) << lAdvanced;
      EXPECT_EQ(lSetting.AccessRights & ~(lAdvanced ? cPosixAdvancedRights : cPosixBasicRights), 0u);
      // "*" and the empty name come back as "Anyone", so the setting has one spelling for all
      // three.
      EXPECT_EQ(lSetting.Username, lTrustee.isEmpty() || lTrustee == S("*") ? S("Anyone") : lTrustee);
    }
  }
}

TEST_F(PosixPermissionFixtureTest, UnknownNamesAndMissingEntriesAreErrors)
{
  const QString lPath = MakeFile(S("plain"));
  TPermissionSetting lSetting;
  // An account that exists but has no entry in the list gives the same ENOENT as a path that does
  // not exist; a name that is no account gives EINVAL.
  EXPECT_EQ(ReadPermissionSetting(lPath, S("nobody"), false, lSetting), ENOENT);
  EXPECT_EQ(ReadPermissionSetting(lPath, S("no such account here"), false, lSetting), EINVAL);
  EXPECT_EQ(ReadPermissionSetting(fRoot.path() + S("/missing"), S("Anyone"), false, lSetting), ENOENT);
}

TEST_F(PosixPermissionFixtureTest, AnEntryEqualToTheParentsDefaultIsInherited)
{
  const QString lParent = MakeFolder(fRoot.path() + S("/parent"));
  SetFacl(lParent, S("d:u:%1:r-x,d:o::r-x").arg(fNobody));
  // made after the default list: mkdir asks for every letter, so the defaults come unchanged
  const QString lChild = MakeFolder(lParent + S("/child"));
  const QString lChanged = MakeFolder(lParent + S("/changed"));
  // This changes nobody's access entry from r-x to rwx and leaves others at r-x, so one folder
  // holds both an own and an inherited entry.
  SetFacl(lChanged, S("u:%1:rwx").arg(fNobody));
  struct TCase
  {
    QString Path;
    const char* Trustee;
    TAclInheritance Inheritance;
  };
  const TCase cCases[] = {
      {lChild, "nobody", aiInheritedOnly},
      {lChild, "Anyone", aiInheritedOnly},
      {lChanged, "nobody", aiNonInheritedOnly},
      {lChanged, "Anyone", aiInheritedOnly},
      // the parent's own entries are set explicitly: its parent has no default list
      {lParent, "Anyone", aiNonInheritedOnly},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Path.toStdString() + " " + lCase.Trustee);
    TPermissionSetting lSetting;
    ASSERT_EQ(ReadPermissionSetting(lCase.Path, S(lCase.Trustee), true, lSetting), 0);
    EXPECT_EQ(lSetting.Inheritance, lCase.Inheritance);
    // basic mode does not ask
    ASSERT_EQ(ReadPermissionSetting(lCase.Path, S(lCase.Trustee), false, lSetting), 0);
    // lSetting still holds the result of the advanced read, so aiAll shows that the basic read
    // sets the field anew.
    EXPECT_EQ(lSetting.Inheritance, aiAll);
  }
}

} // namespace

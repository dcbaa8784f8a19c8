// File security over real POSIX lists: fixtures made with setfacl, read through
// TFileSecurity, written back, and compared with what getfacl shows.
#include "enumerators/Qiv.Security.AccessControl.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/AclFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the file security code against real files and folders in a temporary folder. Fixtures are
// set up with chmod, chown and setfacl, changed through TFileSecurity or the path functions below
// it, and judged mostly by the getfacl text, which does not depend on the code under test. Tests
// of refused writes compare that text before and after, so that a partial write would be noticed.
// Tests that rely on particular owners are skipped without root, because chown would fail.
class FileSecurityTest : public TAclFixtureTest
{
protected:
  // A file or folder in the temporary folder, owned by 40000:40100 where we may chown.
  QString Make(const QString& pName, bool pFolder)
  {
    QString lPath = fRoot.path() + u'/' + pName;
    if (pFolder) {
      EXPECT_TRUE(QDir().mkdir(lPath));
    } else {
      lPath = MakeFile(pName);
    }
    // Without root the item keeps the running user as its owner, so a test that expects 40000 or
    // 40100 must skip itself.
    if (IsRunningAsRoot()) {
      EXPECT_TRUE(ToolSucceeded(S("chown"), {S("40000:40100"), lPath}));
    }
    return lPath;
  }

  // Gives SID, type number, rights and flags per element, the last two in hexadecimal, joined by
  // "|".
  static QString Describe(const TAccessControlList& pList)
  {
    QStringList lParts;
    for (const auto& lElement : pList)
      lParts << QStringLiteral("%1 %2 %3 %4")
                    .arg(SidToString(lElement->SID()))
                    .arg(int(lElement->AccessElementType()))
                    .arg(lElement->AccessRights(), 0, 16)
                    .arg(lElement->Inheritance(), 0, 16);
    return lParts.join(u'|');
  }
};

TEST_F(FileSecurityTest, ListsReadAndWrittenBackUnchangedShowTheSame)
{
  struct TCase
  {
    const char* Name;
    bool Folder;
    const char* Mode;
    const char* Entries; // for setfacl -m; empty: mode bits alone
  };
  // The names double as file names in one folder, so they must differ from each other and contain
  // no slash.
  const TCase lCases[] = {
      {"mode bits only", false, "640", ""},
      {"named entries", false, "600", "u:40001:rw,g:40002:r,o::r"},
      {"a mask that cuts letters away", false, "750", "u:40001:rwx,g:40002:rx,m::r"},
      {"a folder with a default list", true, "755", "u:40001:rwx,d:u:40001:rx,d:g:40002:rwx,d:m::rx,d:o::-"},
      {"a folder with a default list only", true, "700", "d:u::rwx,d:g::-,d:o::-"},
  };
  for (const TCase& lCase : lCases) {
    const QString lPath = Make(S(lCase.Name), lCase.Folder);
    // The mode has to be set before the entries: once a list has a mask, chmod changes the mask
    // instead of the owning group's letters.
    ASSERT_TRUE(ToolSucceeded(S("chmod"), {S(lCase.Mode), lPath}));
    if (*lCase.Entries)
      SetFacl(lPath, S(lCase.Entries));
    // Taken after the setup is complete, so it is the state that writing back has to reproduce.
    const QString lBefore = GetFacl(lPath);
    TFileSecurity lSecurity(lPath);
    // Stops the test before an empty list is applied, which would take all access away.
    ASSERT_GT(lSecurity.AccessControlList().Count(), 0) << lCase.Name;
    lSecurity.ApplyAccessControlList();
    EXPECT_EQ(GetFacl(lPath), lBefore) << lCase.Name;
  }
}

TEST_F(FileSecurityTest, OwnerGroupAndListAreRead)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "the fixture's owner is set with chown";
  const QString lPath = Make(S("file"), false);
  ASSERT_TRUE(ToolSucceeded(S("chmod"), {S("640"), lPath}));
  // The mask is given explicitly. Otherwise setfacl would compute rwx from the entries, and
  // nothing would be cut away.
  SetFacl(lPath, S("u:40001:rwx,m::r"));
  TFileSecurity lSecurity(lPath);
  EXPECT_EQ(SidToString(lSecurity.OwnerSID()), S("S-1-22-1-40000"));
  EXPECT_EQ(SidToString(lSecurity.GroupSID()), S("S-1-22-2-40100"));
  // the mask cuts write and execute away from the named user, and nothing from group::
  EXPECT_EQ(Describe(lSecurity.AccessControlList()),
            S("S-1-22-1-40000 0 1f01df 0|S-1-22-1-40001 0 120089 0|S-1-22-1-40001 2 176 0|"
              "S-1-22-2-40100 0 120089 0|S-1-1-0 0 0 0"));
}

TEST_F(FileSecurityTest, DefaultListReadsAsInheritableElements)
{
  const QString lPath = Make(S("folder"), true);
  ASSERT_TRUE(ToolSucceeded(S("chmod"), {S("700"), lPath}));
  SetFacl(lPath, S("d:u::rwx,d:u:40001:rx,d:g::-,d:o::-"));
  TFileSecurity lSecurity(lPath);
  int lInheritable = 0;
  for (const auto& lElement : lSecurity.AccessControlList()) {
    // Elements of the access list carry no flags and are passed over; those left come from the
    // default list.
    if (lElement->Inheritance() == 0)
      continue;
    ++lInheritable;
    EXPECT_EQ(lElement->Inheritance(), TInheritance(cObjectInherit | cContainerInherit | cInheritOnly));
  }
  EXPECT_EQ(lInheritable, 4); // user::, user:40001:, group::, other:: (the mask is no element)
  const QString lElements = Describe(lSecurity.AccessControlList());
  EXPECT_TRUE(lElements.contains(S("S-1-3-0 0 1f01ff b"))) << lElements.toStdString();
  EXPECT_TRUE(lElements.contains(S("S-1-22-1-40001 0 1200a9 b"))) << lElements.toStdString();
  // The group has no letters in the default list but is still listed, with rights 0.
  EXPECT_TRUE(lElements.contains(S("S-1-3-1 0 0 b"))) << lElements.toStdString();
}

TEST_F(FileSecurityTest, DeniedElementIsRefusedAndNothingChanges)
{
  const QString lPath = Make(S("folder"), true);
  SetFacl(lPath, S("u:40001:rx,d:u:40001:r"));
  const QString lBefore = GetFacl(lPath);
  TFileSecurity lSecurity(lPath);
  // A reference into lSecurity, so the edits below are what ApplyAccessControlList works on.
  TAccessControlList& lList = lSecurity.AccessControlList();
  lList.Clear(); // would write no access, were it not for the denied element
  const TSidPtr lUser(CreateUserSid(40002));
  lList.Add(aetAccessDenied, cFileReadData, lUser.get());
  try {
    lSecurity.ApplyAccessControlList();
    ADD_FAILURE() << "a denied element was written";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, 50u);
    EXPECT_TRUE(lError.Message().contains(S("not supported"))) << lError.Message().toStdString();
  }
  // The refusal has to come before the first write, for the access list as well as for the default
  // list.
  EXPECT_EQ(GetFacl(lPath), lBefore);
}

TEST_F(FileSecurityTest, EmptyListWritesNoAccess)
{
  for (const bool lFolder : {false, true}) {
    const QString lPath = Make(lFolder ? S("folder") : S("file"), lFolder);
    // Only the folder gets a default entry, since a plain file cannot have a default list.
    SetFacl(lPath, S(lFolder ? "u:40001:rwx,g:40002:rx,o::rwx,d:u:40001:rwx" : "u:40001:rwx,g:40002:rx,o::rwx"));
    TFileSecurity lSecurity(lPath);
    lSecurity.AccessControlList().Clear();
    lSecurity.ApplyAccessControlList();
    // Neither a mask nor a named or default line is left, so clearing the list removes those
    // entries instead of just emptying them.
    EXPECT_EQ(GetFacl(lPath), S("user::---\ngroup::---\nother::---\n\n")) << lFolder;
    // read back: three elements without rights, the owner keeps only what owners may do
    TFileSecurity lAgain(lPath);
    EXPECT_TRUE(lAgain.AccessControlList().Present());
    // The owner still shows 0xd0000, the rights that go with ownership and not with a letter. The
    // SIDs are taken from the object itself, so the test also works without root.
    EXPECT_EQ(Describe(lAgain.AccessControlList()),
              QStringLiteral("%1 0 d0000 0|%2 0 0 0|S-1-1-0 0 0 0")
                  .arg(SidToString(lAgain.OwnerSID()), SidToString(lAgain.GroupSID())));
  }
}

TEST_F(FileSecurityTest, ListOfAnotherItemIsCopied)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "both fixtures need the same owner, set with chown";
  const QString lSource = Make(S("source"), true);
  const QString lTarget = Make(S("target"), true);
  // each account once in each list: Equals finds elements by account name
  SetFacl(lSource, S("u:40001:rwx,g:40002:r,o::r,d:u:40003:rx,d:o::r"));
  TFileSecurity lFrom(lSource);
  TFileSecurity lTo(lTarget);
  // No ApplyAccessControlList follows: the call itself is expected to write the target.
  lTo.SetAccessControlList(lFrom.AccessControlList());
  EXPECT_EQ(GetFacl(lTarget), GetFacl(lSource));
  // A new object is used for the target, so the comparison rests on what is now stored there.
  EXPECT_TRUE(TFileSecurity(lTarget).Equals(&lFrom));
}

TEST_F(FileSecurityTest, MissingPathRaisesWithItsCode)
{
  // Creating the object for a missing path must not throw, as this is outside the try block; the
  // error is expected at the first read.
  TFileSecurity lSecurity(fRoot.path() + S("/missing"));
  try {
    lSecurity.AccessControlList();
    ADD_FAILURE() << "a missing path was read";
  } catch (const EOSError& lError) {
    // 2 is the code for a missing file, the same number as ENOENT.
    EXPECT_EQ(lError.ErrorCode, 2u);
  }
}

} // namespace

namespace {

TEST_F(FileSecurityTest, OwnerAndGroupAreSetBySidAndByName)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "changing owners needs root";
  const QString lPath = Make(S("file"), false);
  TFileSecurity lSecurity(lPath);
  EXPECT_EQ(SidToString(lSecurity.OwnerSID()), S("S-1-22-1-40000"));
  const TSidPtr lUser(CreateUserSid(40001));
  lSecurity.SetOwner(lUser.get());
  // The object that made the change must report the new owner too and not one it read earlier.
  EXPECT_EQ(SidToString(lSecurity.OwnerSID()), S("S-1-22-1-40001"));
  // "root" names a user and a group: the group is meant
  lSecurity.SetGroupName(S("root"));
  EXPECT_EQ(SidToString(lSecurity.GroupSID()), S("S-1-22-2-0"));
  lSecurity.SetOwnerName(S("root"));
  // Read through a new object, so that the owner comes from the file.
  EXPECT_EQ(SidToString(TFileSecurity(lPath).OwnerSID()), S("S-1-22-1-0"));
  // a group SID is no owner
  const TSidPtr lGroup(CreateGroupSid(40002));
  EXPECT_THROW(lSecurity.SetOwner(lGroup.get()), EOSError);
}

} // namespace

namespace {

TEST_F(FileSecurityTest, InvalidListsAreRefusedBeforeAnythingIsWritten)
{
  const QString lFolder = Make(S("folder"), true);
  const QString lFile = Make(S("file"), false);
  SetFacl(lFolder, S("u:40001:rx,d:u:40001:r"));
  SetFacl(lFile, S("u:40001:rx"));
  const QString lFolderBefore = GetFacl(lFolder);
  const QString lFileBefore = GetFacl(lFile);
  const TAclEntries lValid{{TAclTag::UserObj, 0, 7}, {TAclTag::GroupObj, 0, 0}, {TAclTag::Other, 0, 0}};
  // The entry for the owner is missing, and every access list needs one.
  const TAclEntries lNoOwner{{TAclTag::GroupObj, 0, 0}, {TAclTag::Other, 0, 0}};
  // A list with a named user or group needs a mask entry, which this one lacks.
  const TAclEntries lNamedWithoutMask{
      {TAclTag::UserObj, 0, 7}, {TAclTag::User, 40002, 7}, {TAclTag::GroupObj, 0, 0}, {TAclTag::Other, 0, 0}};
  // an invalid access list, an invalid default list, a default list for a file
  EXPECT_EQ(WritePathAcl(lFolder, TFollowLinks::Yes, lNoOwner, nullptr), EINVAL);
  // The access list is valid here and only the default list is not, so both have to be checked
  // before either is written.
  EXPECT_EQ(WritePathAcl(lFolder, TFollowLinks::Yes, lValid, &lNamedWithoutMask), EINVAL);
  EXPECT_EQ(WritePathAcl(lFile, TFollowLinks::Yes, lValid, &lValid), ENOTDIR);
  EXPECT_EQ(GetFacl(lFolder), lFolderBefore);
  EXPECT_EQ(GetFacl(lFile), lFileBefore);
  // nullptr leaves the default list alone
  ASSERT_EQ(WritePathAcl(lFolder, TFollowLinks::Yes, lValid, nullptr), 0);
  // setfacl filled in the default entries that were not given from the folder's access entries, so
  // r-x for group and others matches a folder created with mode 755. Only the access part above
  // them has changed.
  EXPECT_EQ(GetFacl(lFolder), S("user::rwx\ngroup::---\nother::---\ndefault:user::rwx\ndefault:user:40001:r--\n"
                                "default:group::r-x\ndefault:mask::r-x\ndefault:other::r-x\n\n"));
}

TEST_F(FileSecurityTest, LinkItselfHasTheEntriesOfItsModeAndCannotBeWritten)
{
  const QString lTarget = Make(S("target"), false);
  SetFacl(lTarget, S("u:40001:rwx"));
  const QString lLink = fRoot.path() + S("/link");
  ASSERT_TRUE(QFile::link(lTarget, lLink));
  TPathSecurity lSecurity;
  // A Linux link has mode 777, which reads as three entries with all letters and shows nothing of
  // the target's list.
  ASSERT_EQ(ReadPathSecurity(lLink, TFollowLinks::No, lSecurity), 0);
  EXPECT_EQ(lSecurity.Access,
            (TAclEntries{{TAclTag::UserObj, 0, 7}, {TAclTag::GroupObj, 0, 7}, {TAclTag::Other, 0, 7}}));
  const TAclEntries lNone{{TAclTag::UserObj, 0, 0}, {TAclTag::GroupObj, 0, 0}, {TAclTag::Other, 0, 0}};
  EXPECT_EQ(WritePathAcl(lLink, TFollowLinks::No, lNone, nullptr), EOPNOTSUPP);
  // followed, the link reaches its target
  ASSERT_EQ(ReadPathSecurity(lLink, TFollowLinks::Yes, lSecurity), 0);
  // user::, user:40001:, group::, the mask and other:: make five. The variable still held the
  // link's three entries, so the read has to replace them and not append.
  EXPECT_EQ(lSecurity.Access.size(), 5u);
}

} // namespace

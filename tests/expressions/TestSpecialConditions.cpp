// Conditions with a fixed meaning on fixture trees: links whose target is gone, the
// skipping of offline files, and content conditions on items that are no regular file.
#include "ExpressionTestSupport.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Security.PermissionsReader.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "platform/Platform.Accounts.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Single bits of the attribute mask, joined with others by OR: 0x20 | Offline is 0x1020.
constexpr TAttributes Reparse = 0x400;
constexpr TAttributes Offline = 0x1000;

class SpecialConditions : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    fRoot = fDir.path();
  }
  QString Path(const char* pName) const { return fRoot + QLatin1Char('/') + QString::fromUtf8(pName); }
  void MakeFolder(const char* pName) { ASSERT_TRUE(QDir(fRoot).mkdir(QString::fromUtf8(pName))); }
  // lFile closes and flushes when it goes out of scope, so the content is written once the helper
  // returns. A failed ASSERT leaves just the helper, not the test that called it.
  void MakeFile(const char* pName)
  {
    QFile lFile(Path(pName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("alpha");
  }
  // symlink stores the target text as given and does not check it. A relative target such as
  // "folder" is resolved from the folder of the link, which here is fRoot, not from the working
  // directory of the process.
  void MakeLink(const QString& pTarget, const char* pName)
  {
    ASSERT_EQ(0, symlink(pTarget.toUtf8().constData(), Path(pName).toUtf8().constData()));
  }
  void MakeLink(const char* pTarget, const char* pName) { MakeLink(QString::fromUtf8(pTarget), pName); }
  // Describes an item by path, whether or not it exists. AttributesUnknown leaves the column unset
  // instead of storing the marker, so a condition has to cope without attributes.
  Ref<TTestItem> Item(const char* pName, TAttributes pAttributes = AttributesUnknown, bool pFolder = false)
  {
    Ref<TTestItem> lItem = Make<TTestItem>(QString::fromUtf8(pName), pFolder);
    lItem->SetText(vt_FullPath, Path(pName));
    if (pAttributes != AttributesUnknown)
      lItem->SetPlain(vt_Attributes, pAttributes);
    return lItem;
  }

  QTemporaryDir fDir;
  QString fRoot;
};

TEST_F(SpecialConditions, InvalidLinkIsFoundOnFixture)
{
  MakeFile("file.txt");
  MakeFolder("folder");
  MakeLink(Path("file.txt"), "good-file");
  MakeLink("folder", "good-relative-folder");
  MakeLink(Path("gone.txt"), "dangling-absolute");
  MakeLink("gone-folder", "dangling-relative");
  // The first hop exists, being a link itself, so it takes following the chain to its end to find
  // that nothing is there.
  MakeLink("dangling-absolute", "chain-to-dangling");
  // Neither this target nor the next one names an existing file, yet both must stay unreported: an
  // address and a text with a variable are not taken as broken paths.
  MakeLink("https://example.invalid/x", "address");
  MakeLink("%HOME%/missing", "variable");
  // A link to a folder that was deleted afterwards.
  MakeFolder("deleted");
  MakeLink(Path("deleted"), "to-deleted-folder");
  ASSERT_TRUE(QDir(fRoot).rmdir(QStringLiteral("deleted")));

  struct Case
  {
    const char* Name;
    TAttributes Attributes;
    bool Invalid;
  };
  // Attributes and disk decide together. "dangling-absolute" matches with the reparse bit and not
  // with 0x20, while "to-deleted-folder" also matches with unknown attributes, so it takes known
  // attributes to rule a link out. "missing-item" was never created: with no link on disk there is
  // no broken one, even though the bit is set.
  const Case lCases[] = {
      {"file.txt", 0x20, false},
      {"folder", 0x10, false},
      {"good-file", Reparse, false},
      {"good-relative-folder", Reparse, false},
      {"dangling-absolute", Reparse, true},
      {"dangling-relative", Reparse, true},
      {"chain-to-dangling", Reparse, true},
      {"to-deleted-folder", Reparse, true},
      {"to-deleted-folder", AttributesUnknown, true},
      // Without the reparse bit the item is taken as no link at all.
      {"dangling-absolute", 0x20, false},
      {"address", Reparse, false},
      {"variable", Reparse, false},
      {"missing-item", Reparse, false},
  };
  Ref<TInvalidShortcutExpression> lCondition = Make<TInvalidShortcutExpression>();
  // The clone is negated, not lCondition, so both senses can be asked about the same item. Negate
  // returns the new state, true here.
  Ref<IExpression> lNegated = lCondition->Clone();
  ASSERT_TRUE(Supports<INegatable>(static_cast<IInterface*>(lNegated.get()))->Negate());
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TTestItem> lItem = Item(lCase.Name, lCase.Attributes);
    const Ref<IMatchResult> lResult = lCondition->Matches(lItem.get());
    EXPECT_EQ(lCase.Invalid, lResult->Value() == TMatchResultValue::Match);
    if (lCase.Invalid) {
      EXPECT_EQ(QStringLiteral("Link with invalid target"), lResult->ToString());
    }
    const Ref<IMatchResult> lNegatedResult = lNegated->Matches(lItem.get());
    EXPECT_EQ(!lCase.Invalid, lNegatedResult->Value() == TMatchResultValue::Match);
    if (!lCase.Invalid) {
      EXPECT_EQ(QStringLiteral("Is not: Link with invalid target"), lNegatedResult->ToString());
    }
  }
}

TEST_F(SpecialConditions, InvalidLinkCloneKeepsNegationAndRenders)
{
  Ref<TInvalidShortcutExpression> lCondition = Make<TInvalidShortcutExpression>();
  EXPECT_EQ(34, lCondition->GetCost());
  EXPECT_TRUE(lCondition->Negate());
  lCondition->SetActive(false);
  // Taken after both changes, so the clone has to carry negation and inactivity. Its Negate then
  // returns false because it turns back a negation that is already set.
  Ref<IExpression> lClone = lCondition->Clone();
  EXPECT_TRUE(Supports<INegatable>(static_cast<IInterface*>(lClone.get()))->GetNegated());
  EXPECT_FALSE(lClone->GetActive());
  EXPECT_FALSE(Supports<INegatable>(static_cast<IInterface*>(lClone.get()))->Negate());
  // lCondition is still negated at this point: GetStringRepresentation gives the plain text, while
  // the match result in the test above carries the "Is not: ".
  EXPECT_EQ(QStringLiteral("Link with invalid target"), lCondition->GetStringRepresentation());
  EXPECT_THROW(lCondition->ToSharePointQuery(), EInvalidOperation);
  EXPECT_THROW(lCondition->ToJSONFilter(), EInvalidOperation);
  EXPECT_TRUE(Supports<IStaticExpression>(static_cast<IInterface*>(lCondition.get())));
}

// The condition is an attribute test for the Offline bit with the negation built in: 0x20 lacks
// the bit and matches, 0x1020 has it and does not.
TEST_F(SpecialConditions, SkipOfflineFilesPassesOnlyItemsWithoutTheOfflineBit)
{
  Ref<TSkipOfflineFilesExpression> lCondition = Make<TSkipOfflineFilesExpression>();
  EXPECT_EQ(QStringLiteral("Skip offline files"), lCondition->ToString());
  EXPECT_EQ(Offline, lCondition->GetValue());
  EXPECT_TRUE(lCondition->GetNegated());
  EXPECT_EQ(TMatchResultValue::Match, lCondition->Matches(Item("local.txt", 0x20).get())->Value());
  EXPECT_EQ(TMatchResultValue::NoMatch, lCondition->Matches(Item("cloud.txt", 0x20 | Offline).get())->Value());
  // The negation is part of the meaning, so turning it round is an error, and the throw must leave
  // the flag as it was.
  EXPECT_THROW(lCondition->Negate(), EInvalidOperation);
  EXPECT_TRUE(lCondition->GetNegated());
  lCondition->SetActive(false);
  Ref<IExpression> lClone = lCondition->Clone();
  EXPECT_FALSE(lClone->GetActive());
  EXPECT_EQ(TMatchResultValue::NoMatch, lClone->Matches(Item("cloud.txt", Offline).get())->Value());
}

TEST_F(SpecialConditions, ContentConditionNeverOpensWhatIsNoRegularFile)
{
  ASSERT_EQ(0, mkfifo(Path("pipe").toUtf8().constData(), 0600));
  MakeFolder("folder");
  // The type has to be taken from what the link points to; judged by the link itself, the FIFO
  // would be opened through it.
  MakeLink("pipe", "link-to-pipe");
  Ref<TFileContentExpression> lCondition = Make<TFileContentExpression>(TStringExpressionParameters::Create(
      QStringLiteral("alpha"), TStringOperator::Contains, PatternColumn(59), false, false, false));
  // Opening the FIFO would block this thread for good: an answer at all shows it was not.
  for (const char* lName : {"pipe", "link-to-pipe"}) {
    SCOPED_TRACE(lName);
    // The item has no attributes here, so the answer cannot come from them and has to come from
    // the type of the file on disk.
    EXPECT_EQ(TMatchResultValue::NoMatch, lCondition->Matches(Item(lName).get())->Value());
  }
  EXPECT_EQ(TMatchResultValue::NoMatch, lCondition->Matches(Item("folder", 0x10, true).get())->Value());
  // Built by hand because Item would put the path under fRoot. A character device is no regular
  // file either and gives no match.
  Ref<TTestItem> lDevice = Make<TTestItem>(QStringLiteral("null"));
  lDevice->SetText(vt_FullPath, QStringLiteral("/dev/null"));
  EXPECT_EQ(TMatchResultValue::NoMatch, lCondition->Matches(lDevice.get())->Value());
}

// Access control entries by path, and the group memberships of the accounts.
class TScriptedPermissions : public TInterfacedObject, public virtual IPermissionsReader
{
public:
  // Static because the container creates the reader, so the tests hold no instance to fill. The
  // contents outlive a test and have to be cleared in SetUp.
  static inline QHash<QString, QList<TPermissionEntry>> gEntries;
  static inline std::atomic<int> gGroupLookups{0};

  QList<TPermissionEntry> ReadEntries(const QString& pFullPath) override
  {
    // A path without a list throws with code 5, which differs from a path with an empty list: the
    // former stands for security that cannot be read.
    if (!gEntries.contains(pFullPath))
      throw EOSError(QStringLiteral("Access is denied."), 5);
    return gEntries.value(pFullPath);
  }
  QStringList GetParentGroups(const QString& pUsername) override
  {
    // Counted before the name is looked at, so lookups for accounts without groups count as well.
    // The comparison is exact: "alice" has two groups, any other spelling none.
    ++gGroupLookups;
    return pUsername == QStringLiteral("alice") ? QStringList{QStringLiteral("staff"), QStringLiteral("everyone-here")}
                                                : QStringList();
  }
};

class PermissionCondition : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TScriptedPermissions::gEntries.clear();
    TScriptedPermissions::gGroupLookups = 0;
    // own.txt: alice may read (own entry); shared.txt: staff may read and write
    // (inherited), bob is denied writing; none.txt: only bob may read.
    TScriptedPermissions::gEntries.insert(QStringLiteral("/f/own.txt"), {{QStringLiteral("alice"), false, false, 0x1}});
    // The order of the list is part of the fixture, since the first entry that fits decides. The
    // fields are account, denied, inherited and the mask of rights; 0x3 covers reading (0x1) and
    // writing (0x2).
    TScriptedPermissions::gEntries.insert(
        QStringLiteral("/f/shared.txt"),
        {{QStringLiteral("bob"), true, false, 0x2}, {QStringLiteral("staff"), false, true, 0x3}});
    TScriptedPermissions::gEntries.insert(QStringLiteral("/f/none.txt"), {{QStringLiteral("bob"), false, false, 0x1}});
    // The type is registered before Build, and TearDown finalizes the container so that the next
    // SetUp can register and build again.
    TQivGlobalContainer::RegisterType<IPermissionsReader, TScriptedPermissions>();
    TQivGlobalContainer::Build();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  static Ref<IMatchResult> Match(TPermissionExpression& pCondition, const char* pPath, const char* pPrefix = "")
  {
    Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
    lItem->SetText(vt_FullPath, QString::fromUtf8(pPath));
    lItem->SetText(vt_ProtocolPrefix, QString::fromUtf8(pPrefix));
    return pCondition.Matches(lItem.get());
  }
};

TEST_F(PermissionCondition, FirstFittingEntryDecides)
{
  const TAccessElementTypes Allowed{aetAccessAllowed};
  const TAccessElementTypes Denied{aetAccessDenied};
  const TAccessElementTypes NoAccess{aetNoEffectiveAccess};
  struct Case
  {
    const char* User;
    TAclInheritance Inheritance;
    TAccessRights Rights;
    TAccessElementTypes Types;
    bool ParentGroups;
    const char* Path;
    const char* Reason; // nullptr: no match
  };
  // For alice with parent groups on /f/shared.txt, bob's entry is passed over and staff grants
  // 0x3, which covers read and write; the text names the group. Without the groups, or with
  // aiNonInheritedOnly, that entry does not count. "Anyone" fits an entry of another account, here
  // bob's. NoAccess matches in two ways: on a denial (bob, writing) or when no entry grants the
  // right (alice on none.txt). Names ignore case, though the text repeats "ALICE" as typed.
  const Case lCases[] = {
      {"alice", aiAll, cFileReadData, Allowed, false, "/f/own.txt",
       "Access allowed | alice: [List folder / read data]"},
      {"ALICE", aiAll, cGenericRead, Allowed, false, "/f/own.txt", "Access allowed | ALICE: [Read]"},
      {"alice", aiAll, cFileWriteData, Allowed, false, "/f/own.txt", nullptr},
      {"alice", aiInheritedOnly, cFileReadData, Allowed, false, "/f/own.txt", nullptr},
      {"alice", aiAll, cFileReadData, Denied, false, "/f/own.txt", nullptr},
      {"alice", aiAll, cFileReadData, Allowed, false, "/f/shared.txt", nullptr},
      {"alice",
       aiAll,
       cFileReadData | cFileWriteData,
       {},
       true,
       "/f/shared.txt",
       "Permission set | alice: [List folder / read data, Create files / write data] (as member of group: \"staff\")"},
      {"alice", aiNonInheritedOnly, cFileReadData, Allowed, true, "/f/shared.txt", nullptr},
      {"bob", aiAll, cFileWriteData, Denied, false, "/f/shared.txt",
       "Access denied | bob: [Create files / write data]"},
      {"Anyone", aiAll, cFileReadData, Allowed, false, "/f/none.txt",
       "Access allowed | Anyone: [List folder / read data]"},
      {"bob", aiAll, cFileWriteData, NoAccess, false, "/f/shared.txt",
       "Access explicitly denied for this user or any parent group"},
      {"bob", aiAll, cFileReadData, NoAccess, false, "/f/none.txt", nullptr},
      {"alice", aiAll, cFileReadData, NoAccess, false, "/f/none.txt",
       "No \"Access allowed\" permission found for this user or any parent group"},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.User) + " " + lCase.Path);
    TPermissionExpression lCondition(
        TPermissionSetting::Create(QString::fromUtf8(lCase.User), lCase.Inheritance, lCase.Rights), lCase.Types,
        lCase.ParentGroups);
    const Ref<IMatchResult> lResult = Match(lCondition, lCase.Path);
    EXPECT_EQ(lCase.Reason != nullptr, lResult->Value() == TMatchResultValue::Match);
    if (lCase.Reason) {
      EXPECT_EQ(QString::fromUtf8(lCase.Reason), lResult->ToString());
    }
  }
}

TEST_F(PermissionCondition, GroupsAreResolvedOncePerCondition)
{
  TPermissionExpression lCondition(TPermissionSetting::Create(QStringLiteral("alice"), aiAll, cFileReadData),
                                   {aetAccessAllowed}, true);
  // alice has no entry of her own here, so each of the three matches needs the group staff. A
  // count of 1 means that the condition keeps the groups after the first lookup; SetUp set the
  // counter to 0.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(TMatchResultValue::Match, Match(lCondition, "/f/shared.txt")->Value());
  EXPECT_EQ(1, TScriptedPermissions::gGroupLookups.load());
}

TEST_F(PermissionCondition, UnreadableSecurityFailsForLocalItemsOnly)
{
  TPermissionExpression lCondition(TPermissionSetting::Create(QStringLiteral("alice"), aiAll, cFileReadData),
                                   {aetAccessAllowed}, false);
  // The path has no entries in the scripted reader, so reading them throws. The error passes
  // through for an item without a prefix, with "file:" and with "ssh:"; for "webdav:" the answer
  // is no match.
  EXPECT_THROW(Match(lCondition, "/f/secret.txt"), EOSError);
  EXPECT_THROW(Match(lCondition, "/f/secret.txt", "file:"), EOSError);
  EXPECT_THROW(Match(lCondition, "/f/secret.txt", "ssh:"), EOSError);
  EXPECT_EQ(TMatchResultValue::NoMatch, Match(lCondition, "/f/secret.txt", "webdav:")->Value());
}

TEST_F(PermissionCondition, CloneTextsAndQueries)
{
  const TPermissionSetting lSetting =
      TPermissionSetting::Create(QStringLiteral("alice"), aiInheritedOnly, cGenericRead | cFileReadData);
  TPermissionExpression lCondition(lSetting, {aetAccessAllowed, aetAccessDenied}, false);
  lCondition.SetActive(false);
  Ref<IExpression> lClone = lCondition.Clone();
  EXPECT_TRUE(lClone->IsEqualTo(&lCondition));
  EXPECT_FALSE(lClone->GetActive());
  auto* lTyped = dynamic_cast<TPermissionExpression*>(lClone.get());
  ASSERT_NE(nullptr, lTyped);
  EXPECT_FALSE(lTyped->GetIncludeParentGroups());
  EXPECT_EQ(lSetting, lTyped->Value());
  EXPECT_EQ((TAccessElementTypes{aetAccessAllowed, aetAccessDenied}), lTyped->AccessTypes());
  EXPECT_EQ(30, lClone->GetCost());
  const QString lText = QStringLiteral("Permission set | alice: [List folder / read data, Read] (Inherited only)");
  EXPECT_EQ(lText, lClone->GetStringRepresentation());
  // Changed on the clone alone: the inequality below shows that the parent group flag counts in
  // IsEqualTo and that lCondition kept its own.
  lTyped->SetIncludeParentGroups(true);
  EXPECT_EQ(lText + QStringLiteral(" | Include parent groups"), lClone->GetStringRepresentation());
  EXPECT_FALSE(lClone->IsEqualTo(&lCondition));
  // A single access type names itself.
  lTyped->SetAccessTypes({aetNoEffectiveAccess});
  EXPECT_EQ(QStringLiteral("No effective access | alice: [List folder / read data, Read] (Inherited only)"),
            lTyped->ToString());
  EXPECT_THROW(lCondition.ToSharePointQuery(), EInvalidOperation);
  EXPECT_THROW(lCondition.ToJSONFilter(), EInvalidOperation);
  // The four generic bits are exchanged for the single rights 0x1, 0x20, 0x80000 and 0x2, while
  // 0x400 passes unchanged; together 0x80423. Hence a condition on cGenericRead fits an entry that
  // grants no more than 0x1, as in the row for "ALICE" above.
  EXPECT_EQ(0x1u | 0x20u | 0x80000u | 0x2u | 0x400u,
            TPermissionExpression::RightsForMatching(0x80000000u | 0x20000000u | 0x10000000u | 0x40000000u | 0x400u));
}

// The condition over the real access lists of a fixture: the owner may read and write,
// the group read, others nothing.
TEST_F(SpecialConditions, PermissionConditionReadsTheAccessListOfAFile)
{
  // The SpecialConditions fixture sets up no container, so this test registers the real reader,
  // builds the container and, after the last match, finalizes it itself.
  RegisterPermissionsReader();
  TQivGlobalContainer::Build();
  MakeFile("mine.txt");
  // Set explicitly, because the mode of a new file depends on the umask of the process.
  ASSERT_EQ(0, chmod(Path("mine.txt").toUtf8().constData(), 0640));
  const QString lMe = UserNameOf(getuid());
  const Ref<TTestItem> lItem = Item("mine.txt");
  struct Case
  {
    QString User;
    TAccessRights Rights;
    TAccessElementTypes Types;
    bool Matches;
  };
  // 0640 gives the owner 6, read and write without execute, so cFileExecute finds no granting
  // entry. Rights of 0x0 ask for no bit and match. The owner's reading is denied nowhere, so
  // aetAccessDenied finds nothing.
  const Case lCases[] = {
      {lMe, cFileReadData, {aetAccessAllowed}, true}, {lMe, cGenericRead | cGenericWrite, {aetAccessAllowed}, true},
      {lMe, cFileExecute, {aetAccessAllowed}, false}, {QStringLiteral("Anyone"), 0x0, {aetAccessAllowed}, true},
      {lMe, cFileReadData, {aetAccessDenied}, false},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.User.toStdString() + " " + std::to_string(lCase.Rights));
    TPermissionExpression lCondition(TPermissionSetting::Create(lCase.User, aiAll, lCase.Rights), lCase.Types, false);
    EXPECT_EQ(lCase.Matches, lCondition.Matches(lItem.get())->Value() == TMatchResultValue::Match);
  }
  // Other accounts may not read: nobody but the owner and its group has an entry granting it.
  TPermissionExpression lNoAccess(TPermissionSetting::Create(QStringLiteral("nobody"), aiAll, cFileReadData),
                                  {aetNoEffectiveAccess}, true);
  // With parent groups included, a grant to a group of that account would count as access, and the
  // condition would not match.
  const Ref<IMatchResult> lResult = lNoAccess.Matches(lItem.get());
  EXPECT_EQ(TMatchResultValue::Match, lResult->Value());
  EXPECT_EQ(QStringLiteral("No \"Access allowed\" permission found for this user or any parent group"),
            lResult->ToString());
  // A missing file is an error for a local item.
  TPermissionExpression lAny(TPermissionSetting::Create(lMe, aiAll, cFileReadData), {aetAccessAllowed}, false);
  EXPECT_THROW(lAny.Matches(Item("missing.txt").get()), EOSError);
  TQivGlobalContainer::Finalize();
}

// Parent folder conditions look at the folder names of the item's path.
TEST(ParentFolderCondition, TextOperatorsOnFolderNames)
{
  using enum TStringOperator;
  struct Case
  {
    const char* Value;
    // Negated operators are the complement of the plain ones over the folders looked at:
    // NotContains "up-20" with any parent fails because Backup-2024 contains it, although photos
    // does not. The comparison ignores case, and StartsWith takes "backup" and "backup*" alike.
    TStringOperator Operator;
    // False looks at the direct parent alone, photos; true looks at data, Backup-2024 and photos.
    // The file's own name is in neither: "img" with Contains does not match.
    bool AnyParent;
    bool Matches;
  };
  // The item is /data/Backup-2024/photos/img.jpg.
  const Case lCases[] = {
      {"photos", Equals, false, true},     {"PHOTOS", Equals, false, true},     {"Backup-2024", Equals, false, false},
      {"Backup-2024", Equals, true, true}, {"backup", Equals, true, false},     {"backup", StartsWith, true, true},
      {"backup*", StartsWith, true, true}, {"2024", EndsWith, true, true},      {"up-20", Contains, true, true},
      {"up-20", Contains, false, false},   {"up-20", NotContains, false, true}, {"up-20", NotContains, true, false},
      {"data", NotEquals, true, false},    {"pho", StartsWith, false, true},    {"pho", NotStartsWith, false, false},
      {"tos", NotEndsWith, false, false},  {"photos", Equals, true, true},      {"img", Contains, true, false},
  };
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("img.jpg"));
  lItem->SetText(vt_FullPath, QStringLiteral("/data/Backup-2024/photos/img.jpg"));
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Value) + (lCase.AnyParent ? " any" : " parent") + " " +
                 std::to_string(static_cast<int>(lCase.Operator)));
    Ref<TParentFolderNameExpression> lCondition =
        Make<TParentFolderNameExpression>(QString::fromUtf8(lCase.Value), lCase.Operator, lCase.AnyParent, false);
    EXPECT_EQ(lCase.Matches, lCondition->Matches(lItem.get())->Value() == TMatchResultValue::Match);
    // The clone keeps the column, and negation turns the answer round.
    Ref<IExpression> lNegated = lCondition->Clone();
    Supports<INegatable>(static_cast<IInterface*>(lNegated.get()))->Negate();
    EXPECT_EQ(!lCase.Matches, lNegated->Matches(lItem.get())->Value() == TMatchResultValue::Match);
  }
}

// The conditions come back from the settings store as they were stored.
TEST(SpecialConditionsPersistence, RoundTripThroughXml)
{
  // Each condition carries a state that has to be written out: the link check is negated, the
  // permission has two access types and parent groups, the offline check is inactive. A field
  // dropped on the way shows up in the comparisons below.
  Ref<TInvalidShortcutExpression> lLink = Make<TInvalidShortcutExpression>();
  lLink->Negate();
  Ref<TPermissionExpression> lPermission = Make<TPermissionExpression>(
      TPermissionSetting::Create(QStringLiteral("alice"), aiNonInheritedOnly, cGenericRead | cFileExecute),
      TAccessElementTypes{aetAccessDenied, aetNoEffectiveAccess}, true);
  Ref<TSkipOfflineFilesExpression> lOffline = Make<TSkipOfflineFilesExpression>();
  lOffline->SetActive(false);
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  for (const Ref<IExpression>& lExpression : TExpressions{lLink, lPermission, lOffline})
    lContainer->Add(lExpression);

  Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lContainer->ToXMLString());
  ASSERT_EQ(3, lBack->Count());
  const TExpressions lItems = lBack->GetSubExpressions();
  EXPECT_TRUE(lItems[0]->IsEqualTo(lLink.get()));
  EXPECT_TRUE(lItems[1]->IsEqualTo(lPermission.get()));
  auto* lPermissionBack = dynamic_cast<TPermissionExpression*>(lItems[1].get());
  ASSERT_NE(nullptr, lPermissionBack);
  EXPECT_EQ(lPermission->Value(), lPermissionBack->Value());
  EXPECT_EQ(lPermission->AccessTypes(), lPermissionBack->AccessTypes());
  EXPECT_TRUE(lPermissionBack->GetIncludeParentGroups());
  auto* lOfflineBack = dynamic_cast<TSkipOfflineFilesExpression*>(lItems[2].get());
  ASSERT_NE(nullptr, lOfflineBack);
  EXPECT_FALSE(lOfflineBack->GetActive());
  EXPECT_TRUE(lOfflineBack->GetNegated());
}

// The permission condition's element: its setting as a record "Value" (account, the
// inheritance ordinal and the rights as a signed 32-bit number), the access types as a
// mask, then the flags.
TEST(SpecialConditionsPersistence, PermissionElementLayout)
{
  struct Case
  {
    TPermissionSetting Setting;
    TAccessElementTypes Types;
    bool ParentGroups;
    // The ordinal as text: aiAll is 0, aiInheritedOnly 1, aiNonInheritedOnly 2.
    const char* Inheritance;
    // cGenericRead | cFileExecute is 0x80000020, whose top bit makes it -2147483616 when signed,
    // and the four generic rights together, 0xF0000000, give -268435456. cFileAllAccess leaves the
    // top bit clear and stays positive, 2032127.
    const char* Rights;
    // One bit for each type: allowed is 1, the other two together are 6, that is 2 + 4, and an
    // empty set is 0.
    const char* AccessTypes;
  };
  const Case lCases[] = {
      {TPermissionSetting::Create(QStringLiteral("alice"), aiNonInheritedOnly, cGenericRead | cFileExecute),
       {aetAccessDenied, aetNoEffectiveAccess},
       true,
       "2",
       "-2147483616",
       "6"},
      {TPermissionSetting::Create(QStringLiteral("B\u00f6b"), aiInheritedOnly,
                                  cGenericAll | cGenericExecute | cGenericWrite | cGenericRead),
       {aetAccessAllowed},
       false,
       "1",
       "-268435456",
       "1"},
      {TPermissionSetting::Create(QStringLiteral("carol"), aiAll, cFileAllAccess), {}, false, "0", "2032127", "0"},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.Setting.ToString().toStdString());
    Ref<TPermissionExpression> lCondition = Make<TPermissionExpression>(lCase.Setting, lCase.Types, lCase.ParentGroups);
    const QString lXml = lCondition->ToXMLString();
    QDomDocument lDocument;
    // The cast accepts either return type of setContent, a plain bool or a result object that
    // converts to bool just explicitly.
    ASSERT_TRUE(static_cast<bool>(lDocument.setContent(lXml))) << lXml.toStdString();
    const QDomElement lRoot = lDocument.documentElement();
    EXPECT_EQ(QStringLiteral("TPermissionExpression"), lRoot.attribute(QStringLiteral("Type")));
    QStringList lChildren;
    for (QDomElement lChild = lRoot.firstChildElement(); !lChild.isNull(); lChild = lChild.nextSiblingElement())
      lChildren.append(lChild.tagName());
    // The children are compared as an ordered list, so a moved, extra or missing element fails as
    // well as a renamed one.
    EXPECT_EQ((QStringList{QStringLiteral("Value"), QStringLiteral("AccessTypes"),
                           QStringLiteral("IncludeParentGroups"), QStringLiteral("Active")}),
              lChildren);
    const QDomElement lValue = lRoot.firstChildElement(QStringLiteral("Value"));
    EXPECT_EQ(lCase.Setting.Username, lValue.firstChildElement(QStringLiteral("Username")).text());
    EXPECT_EQ(QString::fromLatin1(lCase.Inheritance), lValue.firstChildElement(QStringLiteral("Inheritance")).text());
    EXPECT_EQ(QString::fromLatin1(lCase.Rights), lValue.firstChildElement(QStringLiteral("AccessRights")).text());
    EXPECT_EQ(QString::fromLatin1(lCase.AccessTypes), lRoot.firstChildElement(QStringLiteral("AccessTypes")).text());
    EXPECT_EQ(lCase.ParentGroups ? QStringLiteral("True") : QStringLiteral("False"),
              lRoot.firstChildElement(QStringLiteral("IncludeParentGroups")).text());

    // Read back inside a container, the condition is the one written.
    Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
    lContainer->Add(lCondition);
    Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lContainer->ToXMLString());
    ASSERT_EQ(1, lBack->Count());
    Ref<IPermissionsExpression> lRead = Supports<IPermissionsExpression>(lBack->GetSubExpressions()[0]);
    ASSERT_TRUE(lRead);
    EXPECT_EQ(lCase.Setting, lRead->Value());
    EXPECT_EQ(lCase.Types, lRead->AccessTypes());
    EXPECT_TRUE(lBack->GetSubExpressions()[0]->IsEqualTo(lCondition.get()));
  }
}

// A damaged document: an inheritance ordinal outside the choices keeps the one held, the
// rest of the record is read.
TEST(SpecialConditionsPersistence, PermissionInheritanceOutOfRangeIsNotTaken)
{
  // Starts from aiInheritedOnly, ordinal 1, so that a value carried over from the stored condition
  // can be told from the aiAll that the condition made on reading holds.
  Ref<TPermissionExpression> lCondition =
      Make<TPermissionExpression>(TPermissionSetting::Create(QStringLiteral("alice"), aiInheritedOnly, cFileReadData),
                                  TAccessElementTypes{}, false);
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  lContainer->Add(lCondition);
  QString lXml = lContainer->ToXMLString();
  const QString lStored = QStringLiteral("<Inheritance>1</Inheritance>");
  // Without this check a changed layout would leave replace with nothing to do, and the document
  // would be read back undamaged.
  ASSERT_TRUE(lXml.contains(lStored)) << lXml.toStdString();
  lXml.replace(lStored, QStringLiteral("<Inheritance>7</Inheritance>"));
  Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lXml);
  ASSERT_EQ(1, lBack->Count());
  Ref<IPermissionsExpression> lRead = Supports<IPermissionsExpression>(lBack->GetSubExpressions()[0]);
  ASSERT_TRUE(lRead);
  EXPECT_EQ(aiAll, lRead->Value().Inheritance);
  EXPECT_EQ(QStringLiteral("alice"), lRead->Value().Username);
  EXPECT_EQ(cFileReadData, lRead->Value().AccessRights);
  // No "(Inherited only)" follows the rights because the inheritance is aiAll, and the empty set
  // of types gives the heading "Permission set".
  EXPECT_EQ(QStringLiteral("Permission set | alice: [List folder / read data]"),
            lBack->GetSubExpressions()[0]->ToString());
}

} // namespace

// The owner change of a list's items through the file systems' root operations, on real
// files of a test folder, checked with stat(1): a failed item is put to the question and the
// walk goes on, stops or stops asking as answered; a link gets the owner itself; a root whose
// operations refuse the command makes the run say that nothing supported it; and without
// CAP_CHOWN the change is refused with the system's reason.
#include "fileops/Qiv.FileOperations.ChangeOwner.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/capability.h>
#include <unistd.h>

namespace {

constexpr uid_t cNobody = 65534;

QString NameOfUser(uid_t pUser)
{
  const passwd* lEntry = ::getpwuid(pUser);
  return lEntry ? QString::fromLocal8Bit(lEntry->pw_name) : QString::number(pUser);
}

// The owner's name as stat(1) prints it (links not followed).
QString StatOwner(const QString& pPath)
{
  const TProgramRun lRun = RunProgram(S("stat"), {S("-c"), S("%U"), pPath});
  return lRun.Succeeded() ? QString::fromLocal8Bit(lRun.Output.trimmed()) : QString();
}

class ChangeOwner : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!IsRunningAsRoot())
      GTEST_SKIP() << "giving files to another user needs root";
    ASSERT_TRUE(fFolder.isValid());
    fRoot = LocalRoot(fFolder.path());
    fFormerState = fRoot->GetState();
    fRoot->SetState(fFormerState | rsModifiable);
  }
  void TearDown() override
  {
    if (fRoot)
      fRoot->SetState(fFormerState);
  }

  QString Path(const char* pName) const { return fFolder.filePath(S(pName)); }
  Ref<IHierarchicalObject> File(const char* pName, bool pCreate = true)
  {
    if (pCreate) {
      QFile lFile(Path(pName));
      EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    }
    return ItemAt(fRoot, Path(pName));
  }

  QTemporaryDir fFolder;
  Ref<IHierarchicalRoot> fRoot;
  TRootStates fFormerState{};
};

TEST_F(ChangeOwner, AFailedItemIsAskedAboutAndTheWalkGoesOnAsAnswered)
{
  const QString lNobody = NameOfUser(cNobody);
  struct TCase
  {
    const char* Name;
    TOwnerErrorAnswer Answer;
    int Questions;    // questions asked
    bool LastChanged; // whether the item after the failures got the owner
  };
  // items: a, a missing one, another missing one, d
  const TCase lCases[] = {{"Ignore", TOwnerErrorAnswer::Ignore, 2, true},
                          {"Ignore all", TOwnerErrorAnswer::IgnoreAll, 1, true},
                          {"Abort", TOwnerErrorAnswer::Abort, 1, false}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const THierarchicalObjects lItems{File("a"), File("gone-1", false), File("gone-2", false), File("d")};
    QStringList lAsked;
    TChangeOwnerRun lRun(lNobody, [&](const QString& pPath, const QString& pOwner, const QString& pMessage) {
      EXPECT_EQ(pOwner, lNobody);
      EXPECT_FALSE(pMessage.isEmpty());
      lAsked << pPath;
      return lCase.Answer;
    });
    for (const Ref<IHierarchicalObject>& lItem : lItems)
      if (!lRun.ChangeItem(lItem))
        break;
    EXPECT_TRUE(lRun.AnySupported());
    EXPECT_EQ(lAsked.size(), lCase.Questions);
    EXPECT_EQ(lAsked.value(0), Path("gone-1"));
    EXPECT_EQ(StatOwner(Path("a")), lNobody);
    EXPECT_EQ(StatOwner(Path("d")), lCase.LastChanged ? lNobody : S("root"));
    EXPECT_EQ(lRun.Changed(), lCase.LastChanged ? 2 : 1);
    // the list shows the new owner at once
    EXPECT_EQ(lItems[0]->GetFormattedString(Own(vt_Owner)), lNobody);
    for (const char* lName : {"a", "d"})
      ASSERT_EQ(::unlink(QFile::encodeName(Path(lName)).constData()), 0);
  }
  EXPECT_EQ(TChangeOwnerRun::ErrorTitle(S("/x/y"), lNobody),
            S("Error while changing owner of file \"/x/y\" to \"") + lNobody + S("\"."));
}

TEST_F(ChangeOwner, ALinkGetsTheOwnerItselfAndItsTargetKeepsItsOwn)
{
  File("target");
  ASSERT_EQ(::symlink("target", QFile::encodeName(Path("link")).constData()), 0);
  TChangeOwnerRun lRun(NameOfUser(cNobody), nullptr);
  EXPECT_TRUE(lRun.ChangeItem(ItemAt(fRoot, Path("link"))));
  EXPECT_EQ(StatOwner(Path("link")), NameOfUser(cNobody));
  EXPECT_EQ(StatOwner(Path("target")), S("root"));
}

TEST_F(ChangeOwner, ARootThatRefusesTheCommandLeavesEverythingAndSaysSo)
{
  const Ref<IHierarchicalObject> lItem = File("a");
  fRoot->SetState(fFormerState & ~rsModifiable);
  int lQuestions = 0;
  TChangeOwnerRun lRun(NameOfUser(cNobody), [&](const QString&, const QString&, const QString&) {
    ++lQuestions;
    return TOwnerErrorAnswer::Ignore;
  });
  EXPECT_TRUE(lRun.ChangeItem(lItem));
  EXPECT_TRUE(lRun.ChangeItem(nullptr));
  EXPECT_FALSE(lRun.AnySupported());
  EXPECT_EQ(lQuestions, 0);
  EXPECT_EQ(StatOwner(Path("a")), S("root"));
  EXPECT_EQ(TChangeOwnerRun::UnsupportedTitle(), S("Unsupported operations"));
  EXPECT_EQ(TChangeOwnerRun::UnsupportedText(), S("Operation \"Change owner\" is not supported."));
}

TEST_F(ChangeOwner, WithoutCapChownTheChangeIsRefusedWithTheReason)
{
  const Ref<IHierarchicalObject> lItem = File("a");
  const QString lNobody = NameOfUser(cNobody);
  const int lResult = RunInChild([&] {
    cap_t lState = cap_get_proc();
    const cap_value_t lChown = CAP_CHOWN;
    cap_set_flag(lState, CAP_EFFECTIVE, 1, &lChown, CAP_CLEAR);
    cap_set_flag(lState, CAP_PERMITTED, 1, &lChown, CAP_CLEAR);
    const bool lDropped = cap_set_proc(lState) == 0;
    cap_free(lState);
    if (!lDropped)
      return 125;
    QString lReason;
    TChangeOwnerRun lRun(lNobody, [&](const QString&, const QString&, const QString& pMessage) {
      lReason = pMessage;
      return TOwnerErrorAnswer::Ignore;
    });
    lRun.ChangeItem(lItem);
    if (lRun.Changed() != 0 || lRun.Failed() != 1)
      return 1;
    return lReason.contains(S("Access is denied")) ? 0 : 2;
  });
  ASSERT_NE(lResult, 125) << "CAP_CHOWN could not be dropped";
  EXPECT_EQ(lResult, 0);
  EXPECT_EQ(StatOwner(Path("a")), S("root"));
}

} // namespace

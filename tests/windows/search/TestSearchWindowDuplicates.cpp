// The built korvalin run from outside as the duplicate search without a window:
// "/SEARCH /NOGUI /TABS DuplicatesSearch /SCAN DIR /EXPORTPATHSLIST FILE" writes the
// groups (a name line, then the members indented), and they equal the groups jdupes and
// rmlint find, as sets of sets. A settings file makes the search take files of every size.
// Links in the tree are left out without a word; only a file that cannot be read is named
// and fails the run.
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/settings/Search.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/search/DuplicatesTestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using DuplicatesTest::TGroups;

namespace {

// The groups of a path list written with its groups: a line without indentation names a
// group, the lines indented by three blanks below it are its members.
TGroups GroupsOfPathList(const QString& pFile)
{
  QFile lFile(pFile);
  EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << pFile.toStdString();
  QByteArray lText = lFile.readAll();
  if (lText.startsWith("\xEF\xBB\xBF"))
    lText = lText.mid(3);
  TGroups lGroups;
  std::set<std::string> lGroup;
  for (QByteArray lLine : lText.split('\n')) {
    if (lLine.endsWith('\r'))
      lLine.chop(1);
    if (lLine.startsWith("   ")) {
      lGroup.insert(lLine.mid(3).toStdString());
      continue;
    }
    if (lGroup.size() > 1)
      lGroups.insert(lGroup);
    lGroup.clear();
  }
  if (lGroup.size() > 1)
    lGroups.insert(lGroup);
  return lGroups;
}

// Writes the settings of a duplicate search of files of every size to pFile.
void WriteEverySizeSettings(const QString& pFile)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->DuplicateSearchOptions()->ExpressionTree =
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false);
  lOptions->WriteOptions(pFile);
}

} // namespace

TEST(SearchWindowDuplicates, PathListHoldsThePeersGroups)
{
  for (const char* lPeer : {"jdupes", "rmlint"})
    if (const std::string lWhyNot = DuplicatesTest::PeerUnavailableReason(lPeer); !lWhyNot.empty())
      GTEST_SKIP() << lWhyNot;
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lTree = lHome.filePath(QStringLiteral("tree"));
  ASSERT_FIXTURE(DuplicatesTest::BuildMakeDupesSet(
      lTree + QStringLiteral("/generated"),
      {QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--files"), QStringLiteral("300"),
       QStringLiteral("--folders"), QStringLiteral("6"), QStringLiteral("--big-mib"), QStringLiteral("21")}));
  DuplicatesTest::BuildHostileDuplicates(lTree + QStringLiteral("/hostile"), 20971520 / 1024);
  const TGroups lExpected = DuplicatesTest::JdupesGroups(lTree);
  ASSERT_EQ(lExpected, DuplicatesTest::RmlintGroups(lTree, lHome.filePath(QStringLiteral("rmlint.txt"))));
  ASSERT_GT(lExpected.size(), 30u);

  // The duplicate search of the settings file takes files of every size.
  const QString lSettingsFile = lHome.filePath(QStringLiteral("every-size.xml"));
  WriteEverySizeSettings(lSettingsFile);
  const QString lList = lHome.filePath(QStringLiteral("groups.txt"));
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      {QStringLiteral("/SEARCH"), QStringLiteral("/NOGUI"), lSettingsFile, QStringLiteral("/TABS"),
       QStringLiteral("DuplicatesSearch"), QStringLiteral("/SCAN"), lTree, QStringLiteral("/EXPORTPATHSLIST"), lList},
      KorvalinRun::Options(lHome.path()));
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(GroupsOfPathList(lList), lExpected);
}

// Links to a file of a group, a dangling link and links to folders (pairs of one size) are
// no members and no errors: the run ends with code 0 and says nothing on standard error. A
// third copy that the run may not read is named there and fails the run, and the other two
// stay a group. As root the run goes without the rights to pass over a file's mode.
TEST(SearchWindowDuplicates, LinksAreLeftOutAndAnUnreadableFileFailsTheRun)
{
  const auto S = [](const char* pText) { return QString::fromUtf8(pText); };
  const bool lAsRoot = geteuid() == 0;
  const QStringList lWithoutOverride{S("--bounding-set=-dac_override,-dac_read_search"), S("--")};
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lTree = lHome.filePath(S("tree"));
  ASSERT_TRUE(QDir().mkpath(lTree + S("/dir")));
  ASSERT_TRUE(QDir().mkpath(lHome.filePath(S("outside"))));
  for (const char* lName : {"a", "b", "dir/unread"})
    DuplicatesTest::WriteDuplicateFile(lTree + u'/' + S(lName), DuplicatesTest::DuplicateContent(5000, 1));
  for (const auto& [lLink, lTarget] : {std::pair{"link-a", "a"},
                                       {"link-b", "b"},
                                       {"dir/link-a", "../a"},
                                       {"dangling", "gone"},
                                       {"link-dir", "dir"},
                                       {"dir/link-up", ".."},
                                       {"link-out", "../outside"},
                                       {"dir/link-out", "../../outside"}})
    ASSERT_EQ(::symlink(lTarget, EncodeFileName(lTree + u'/' + S(lLink)).constData()), 0) << lLink;
  const QString lSettingsFile = lHome.filePath(S("every-size.xml"));
  WriteEverySizeSettings(lSettingsFile);
  const auto Paths = [&lTree, &S](std::initializer_list<const char*> pNames) {
    std::set<std::string> lPaths;
    for (const char* lName : pNames)
      lPaths.insert(EncodeFileName(lTree + u'/' + S(lName)).toStdString());
    return lPaths;
  };
  const QString lUnread = lTree + S("/dir/unread");
  const struct
  {
    const char* Name;
    bool Unreadable;
    TGroups Groups;
  } cCases[] = {
      {"every file readable", false, {Paths({"a", "b", "dir/unread"})}},
      {"a copy unreadable", true, {Paths({"a", "b"})}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    if (lCase.Unreadable) {
      if (lAsRoot) {
        if (QStandardPaths::findExecutable(S("setpriv")).isEmpty())
          GTEST_SKIP() << "running as root without setpriv, which the run needs to go without the right to read "
                          "any file";
        const TProgramRun lProbe = RunProgram(S("setpriv"), lWithoutOverride + QStringList{S("true")});
        if (!lProbe.Succeeded())
          GTEST_SKIP() << "setpriv may not drop the rights to read any file here: " << lProbe.Errors.toStdString();
      }
      ASSERT_TRUE(QFile::setPermissions(lUnread, {}));
    }
    const QString lList = lHome.filePath(S(lCase.Unreadable ? "unreadable.txt" : "readable.txt"));
    const QStringList lArguments{S("/SEARCH"), S("/NOGUI"), lSettingsFile,         S("/TABS"), S("DuplicatesSearch"),
                                 S("/SCAN"),   lTree,       S("/EXPORTPATHSLIST"), lList};
    KorvalinRun::TRun lRun;
    QByteArray lProgramOutput;
    if (lAsRoot) {
      const TProgramRun lProgram =
          RunProgram(S("setpriv"), lWithoutOverride + QStringList{KorvalinExecutable()} + lArguments,
                     KorvalinRun::Options(lHome.path()));
      ASSERT_TRUE(lProgram.Started && !lProgram.TimedOut);
      lRun.ExitCode = lProgram.ExitCode >= 0 ? lProgram.ExitCode : -2;
      lRun.Error = lProgram.Errors;
      lProgramOutput = lProgram.Output;
    } else {
      lRun = KorvalinRun::Run(lArguments, KorvalinRun::Options(lHome.path()));
    }
    const QByteArray lErrors = lRun.ErrorText();
    EXPECT_EQ(GroupsOfPathList(lList), lCase.Groups);
    if (lCase.Unreadable) {
      EXPECT_NE(lRun.ExitCode, 0) << lErrors.toStdString() << lProgramOutput.toStdString();
      EXPECT_TRUE(lErrors.contains(EncodeFileName(lUnread))) << lErrors.toStdString();
    } else {
      EXPECT_EQ(lRun.ExitCode, 0) << lErrors.toStdString();
      EXPECT_TRUE(lErrors.isEmpty()) << lErrors.toStdString();
    }
  }
}

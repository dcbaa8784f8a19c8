// The built korvalin run from outside as the duplicate search without a window:
// "/SEARCH /NOGUI /TABS DuplicatesSearch /SCAN DIR /EXPORTPATHSLIST FILE" writes the
// groups (a name line, then the members indented), and they equal the groups jdupes and
// rmlint find, as sets of sets. A settings file makes the search take files of every size.
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/settings/Search.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/search/DuplicatesTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace

TEST(SearchWindowDuplicates, PathListHoldsThePeersGroups)
{
  for (const char* lPeer : {"jdupes", "rmlint"})
    if (const std::string lWhyNot = DuplicatesTest::PeerUnavailableReason(lPeer); !lWhyNot.empty())
      GTEST_SKIP() << lWhyNot;
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lTree = lHome.filePath(QStringLiteral("tree"));
  std::string lWhyNot;
  if (!DuplicatesTest::BuildMakeDupesSet(lTree + QStringLiteral("/generated"),
                                         {QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--files"),
                                          QStringLiteral("300"), QStringLiteral("--folders"), QStringLiteral("6"),
                                          QStringLiteral("--big-mib"), QStringLiteral("21")},
                                         lWhyNot))
    GTEST_SKIP() << lWhyNot;
  DuplicatesTest::BuildHostileDuplicates(lTree + QStringLiteral("/hostile"), 20971520 / 1024);
  const TGroups lExpected = DuplicatesTest::JdupesGroups(lTree);
  ASSERT_EQ(lExpected, DuplicatesTest::RmlintGroups(lTree, lHome.filePath(QStringLiteral("rmlint.txt"))));
  ASSERT_GT(lExpected.size(), 30u);

  // The duplicate search of the settings file takes files of every size.
  const QString lSettingsFile = lHome.filePath(QStringLiteral("every-size.xml"));
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->DuplicateSearchOptions()->ExpressionTree =
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false);
  lOptions->WriteOptions(lSettingsFile);
  const QString lList = lHome.filePath(QStringLiteral("groups.txt"));
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      {QStringLiteral("/SEARCH"), QStringLiteral("/NOGUI"), lSettingsFile, QStringLiteral("/TABS"),
       QStringLiteral("DuplicatesSearch"), QStringLiteral("/SCAN"), lTree, QStringLiteral("/EXPORTPATHSLIST"), lList},
      KorvalinRun::Options(lHome.path()));
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(GroupsOfPathList(lList), lExpected);
}

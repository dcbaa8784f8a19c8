// The trees of the project's generator (scripts/make-tree) as the tests get them: built
// where asked, and a generator that fails is a failure of the calling test, with its error.
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(GeneratedTree, IsBuiltWhereAskedByTheGeneratorOfTheCheckout)
{
  if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
    GTEST_SKIP() << lWhyNot;
  EXPECT_TRUE(QFileInfo(MakeTreeScriptPath()).isExecutable()) << MakeTreeScriptPath().toStdString();
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lRoot = lFolder.path() + S("/a/tree");
  const TGeneratedTree lTree =
      BuildGeneratedTree(lRoot, {S("--files"), S("30"), S("--dirs"), S("4"), S("--seed"), S("2")});
  EXPECT_TRUE(lTree.Built);
  EXPECT_EQ(lTree.WhyNot, "");
  int lFiles = 0, lFolders = 0;
  for (QDirIterator lEntry(lRoot, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
       lEntry.hasNext();) {
    lEntry.next();
    ++(lEntry.fileInfo().isDir() ? lFolders : lFiles);
  }
  EXPECT_EQ(lFiles, 30);
  EXPECT_EQ(lFolders, 3);
}

TEST(GeneratedTree, AGeneratorThatFailsFailsTheTestWithItsError)
{
  if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
    GTEST_SKIP() << lWhyNot;
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  QFile lKept(lFolder.path() + S("/kept.txt"));
  ASSERT_TRUE(lKept.open(QIODevice::NewOnly));
  ASSERT_EQ(lKept.write("keep"), 4);
  lKept.close();
  TGeneratedTree lTree;
  EXPECT_NONFATAL_FAILURE(lTree = BuildGeneratedTree(lFolder.path(), {S("--files"), S("3")}), "is not empty");
  EXPECT_FALSE(lTree.Built);
  EXPECT_NE(lTree.WhyNot.find("exit code 2"), std::string::npos) << lTree.WhyNot;
  EXPECT_EQ(lTree.Outcome().Missing, "");
  EXPECT_EQ(lTree.Outcome().Failure, lTree.WhyNot);
  EXPECT_EQ(QDir(lFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{S("kept.txt")});
}

// A fixture that could not be made fails the test; only a missing prerequisite skips it.
TEST(FixtureOutcome, AFailedFixtureFailsTheTestAndAMissingGeneratorSkipsIt)
{
  EXPECT_FATAL_FAILURE(ASSERT_FIXTURE((TFixtureOutcome{{}, "the tree could not be scanned"})),
                       "the tree could not be scanned");
  TGeneratedTree lMissing;
  lMissing.WhyNot = "/usr/bin/python3 is missing";
  lMissing.GeneratorMissing = true;
  EXPECT_EQ(lMissing.Outcome().Missing, lMissing.WhyNot);
  EXPECT_EQ(lMissing.Outcome().Failure, "");
  TGeneratedTree lBuilt;
  lBuilt.Built = true;
  EXPECT_EQ(lBuilt.Outcome().Missing + lBuilt.Outcome().Failure, "");
  // Made: the test goes on past the assertion.
  bool lWentOn = false;
  [&] {
    ASSERT_FIXTURE(lBuilt.Outcome());
    lWentOn = true;
  }();
  EXPECT_TRUE(lWentOn);
}

} // namespace

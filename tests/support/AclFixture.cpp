/*
 * Each test gets its own temporary folder, and SetUp proves with one real setfacl call that lists
 * work there before a test body runs. The helpers run the setfacl and getfacl programs and turn
 * their failures into test failures, so a test body just makes a file, sets entries and compares
 * text.
 */
#include "tests/support/AclFixture.h"

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStandardPaths>

void TAclFixtureTest::SetUp()
{
  if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("getfacl")).isEmpty())
    GTEST_SKIP() << "setfacl and getfacl (package acl) are not installed";
  ASSERT_TRUE(fRoot.isValid());
  // A named entry, which only a file system with lists can hold (an entry of the owner,
  // group or others would be taken as mode bits).
  if (!ToolSucceeded(QStringLiteral("setfacl"),
                     {QStringLiteral("-m"), QStringLiteral("u:40001:r"), MakeFile(QStringLiteral("probe"))}))
    GTEST_SKIP() << "the temporary folder's file system has no POSIX access control lists";
}

void TAclFixtureTest::TearDown()
{
  if (fRoot.isValid()) {
    EXPECT_TRUE(RemoveTreeAt(EncodeFileName(fRoot.path())));
  }
}

// WriteOnly creates the file or empties an existing one; lFile closes on return, so callers get a
// path with no open handle behind it.
QString TAclFixtureTest::MakeFile(const QString& pName)
{
  const QString lPath = fRoot.path() + u'/' + pName;
  QFile lFile(lPath);
  EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
  return lPath;
}

// The ASSERT returns from this helper only: after a failure the calling test goes on unless it
// checks HasFatalFailure().
void TAclFixtureTest::SetFacl(const QString& pPath, const QString& pEntries, const char* pOption)
{
  ASSERT_TRUE(ToolSucceeded(QStringLiteral("setfacl"), {QString::fromLatin1(pOption), pEntries, pPath}))
      << pEntries.toStdString();
}

QString TAclFixtureTest::GetFacl(const QString& pPath)
{
  QString lOutput;
  EXPECT_TRUE(ToolSucceeded(
      QStringLiteral("getfacl"),
      {QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("-p"), pPath}, &lOutput));
  return lOutput;
}

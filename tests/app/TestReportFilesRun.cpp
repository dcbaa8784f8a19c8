// The built korvalin run from outside without a display, on how its report files are
// opened and written: the temporary files a killed run left beside a report.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using TReportRunResult = KorvalinRun::TRun;

// A switch of the command line and the report file it writes.
struct TReportMedium
{
  const char* Switch;
  const char* FileName;
};

class ReportFilesRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    const QString lMakeTree = SharedToolPath(S("make-tree"));
    if (!QFileInfo::exists(lMakeTree))
      GTEST_SKIP() << "make-tree is missing";
    fTree = InHome(S("tree"));
    ASSERT_TRUE(
        RunProgram(lMakeTree, {S("--files"), S("60"), S("--dirs"), S("6"), S("--seed"), S("3"), fTree}).Succeeded());
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  TReportRunResult RunExport(const TReportMedium& pMedium, const QString& pTarget) const
  {
    return KorvalinRun::Run({S("/SCAN"), fTree, S("/NOGUI"), S("/NOUNITS"), S(pMedium.Switch), pTarget},
                            KorvalinRun::Options(fHome.path()));
  }

  static QByteArray ReadBytes(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  static void WriteBytes(const QString& pPath, const QByteArray& pBytes)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(pBytes), pBytes.size());
  }

  QTemporaryDir fHome;
  QString fTree;
};

// A temporary file that a killed run left beside a report (the writers' names: "." + the
// report's name + a random number in hexadecimal + ".tmp") is removed by the next export
// of that report; one that a running writer holds (locked) is left alone.
TEST_F(ReportFilesRun, TheNextExportRemovesTheTemporaryFilesAKilledRunLeft)
{
  const TReportMedium cCases[] = {{"/XML", "r.xml"}, {"/SQLITE", "r.sqlite"}, {"/EXCEL", "r.xlsx"}};
  for (const TReportMedium& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch);
    const QString lName = S(lCase.FileName);
    const QString lLeft = InHome(u'.' + lName + S(".4f2a9c01d3b7e655.tmp"));
    const QString lHeld = InHome(u'.' + lName + S(".be0d5c3a1f296e47.tmp"));
    WriteBytes(lLeft, "half a report");
    WriteBytes(lHeld, "a report being written");
    const int lHolder = ::open(QFile::encodeName(lHeld).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lHolder, 0);
    ASSERT_EQ(::flock(lHolder, LOCK_EX | LOCK_NB), 0);

    const TReportRunResult lRun = RunExport(lCase, InHome(lName));
    ::close(lHolder);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_GT(QFileInfo(InHome(lName)).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(lLeft));
    EXPECT_EQ(ReadBytes(lHeld).toStdString(), "a report being written");
    QFile::remove(lHeld);
  }
}

} // namespace

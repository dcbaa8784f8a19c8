/*
 * Checks where the exception log takes the application name from: the version information, the
 * short product name once a main window exists, or a given executable. The source callbacks and
 * the kept name are process-wide, so the fixture removes the callbacks after each test. The first
 * test releases the kept name itself.
 */
#include "FileTestSupport.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/threading/Qiv.SysUtils.h"

#include <QFileInfo>

namespace {

class ApplicationName : public TFileTestFolder
{
protected:
  // The callbacks a test installs capture its locals by reference and must not stay installed once
  // its body has returned.
  void TearDown() override { TExceptionLogUtils::SetProductNameSource(nullptr, nullptr); }
};

TEST_F(ApplicationName, BeforeTheMainWindowComesFromTheVersionInformationEveryTime)
{
  const QString lFromVersion = TVersion::GetFileInfo(fiProductName, TSystem::GetExecutingFile()).trimmed();
  ASSERT_FALSE(lFromVersion.isEmpty());
  EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), lFromVersion);

  bool lMainWindow = false;
  QString lShortName = QStringLiteral("KV");
  int lAsked = 0;
  TExceptionLogUtils::SetProductNameSource([&] { return lMainWindow; },
                                           [&] {
                                             ++lAsked;
                                             return lShortName;
                                           });
  EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), lFromVersion);
  EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), lFromVersion);
  // While the first callback answers false, the second is not called and the version name is not
  // kept.
  EXPECT_EQ(lAsked, 0);

  // Once the main window exists the short product name is taken, and kept.
  lMainWindow = true;
  EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), QStringLiteral("KV"));
  lShortName = QStringLiteral("Changed");
  lMainWindow = false;
  // The count of 1 below shows that this answer is the kept name, not a second question to the
  // callback.
  EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), QStringLiteral("KV"));
  EXPECT_EQ(lAsked, 1);

  TExceptionLogUtils::ReleaseApplicationName();
  EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), lFromVersion);
}

TEST_F(ApplicationName, FromAnExecutableTheProductNameUpToTheSlashElseTheFileName)
{
  // A Windows executable whose product name is "Fixture Suite/Pro".
  const QString lFixture = FixturePath(QStringLiteral("version/fixture.exe"));
  ASSERT_TRUE(QFileInfo::exists(lFixture)) << lFixture.toStdString();
  EXPECT_EQ(TExceptionLogUtils::ApplicationNameOf(QFileInfo(lFixture).canonicalFilePath()),
            QStringLiteral("Fixture Suite"));

  struct TCase
  {
    const char* FileName;
    const char* Expected;
  };
  // Files without version information.
  const TCase cCases[] = {
      {"Tool.exe", "Tool"}, {"TOOL.EXE", "TOOL"}, {"korvalin", "korvalin"}, {"archive.tar.gz", "archive.tar.gz"}};
  // Just an .exe ending is cut, in either case: "TOOL.EXE" gives "TOOL", while "archive.tar.gz"
  // stays whole.
  for (const TCase& lCase : cCases) {
    const QString lPath = PathOf(QString::fromUtf8(lCase.FileName));
    WriteFile(lPath, "#!/bin/sh\n");
    EXPECT_EQ(TExceptionLogUtils::ApplicationNameOf(lPath), QString::fromUtf8(lCase.Expected)) << lCase.FileName;
  }
}

} // namespace

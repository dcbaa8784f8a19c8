// Special folders from the XDG variables and user dirs, application-data paths,
// placeholders for special folders, unique and date-stamped file names.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Pins HOME and the XDG variables to a private folder and restores them afterwards.
class SpecialFolders : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    Home = fDir.path() + S("/home");
    for (const char* lName : cVariables)
      fSaved.append(qEnvironmentVariableIsSet(lName) ? qgetenv(lName) : QByteArray());
    for (const char* lName : cVariables)
      fWasSet.append(qEnvironmentVariableIsSet(lName));
    qputenv("HOME", EncodeFileName(Home));
    qputenv("XDG_CONFIG_HOME", EncodeFileName(Home + S("/cfg")));
    qputenv("XDG_DATA_HOME", EncodeFileName(Home + S("/data")));
    qputenv("XDG_CACHE_HOME", EncodeFileName(Home + S("/cache")));
    ASSERT_TRUE(QDir().mkpath(Home + S("/cfg")));
    WriteUserDirs(S("XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\nXDG_DESKTOP_DIR=\"$HOME\"\n"));
    TPath::InvalidateSpecialFolderLists();
    TPath::InvalidateCommonAppDataPath();
  }

  void TearDown() override
  {
    for (int i = 0; i < int(std::size(cVariables)); ++i) {
      if (fWasSet[i])
        qputenv(cVariables[i], fSaved[i]);
      else
        qunsetenv(cVariables[i]);
    }
    TPath::InvalidateSpecialFolderLists();
    TPath::InvalidateCommonAppDataPath();
  }

  void WriteUserDirs(const QString& pText)
  {
    QFile lFile(Home + S("/cfg/user-dirs.dirs"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(pText.toUtf8());
  }

  static constexpr const char* cVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
  QString Home;

private:
  QTemporaryDir fDir;
  QList<QByteArray> fSaved;
  QList<bool> fWasSet;
};

} // namespace

TEST_F(SpecialFolders, XdgMapping)
{
  EXPECT_EQ(GetSpecialFolderPath(SF_APPDATA), Home + S("/cfg"));
  EXPECT_EQ(GetSpecialFolderPath(SF_LOCAL_APPDATA), Home + S("/data"));
  EXPECT_EQ(GetSpecialFolderPath(SF_COMMON_APPDATA), S("/etc/xdg"));
  EXPECT_EQ(GetSpecialFolderPath(SF_PROFILE), Home);
  EXPECT_EQ(GetSpecialFolderPath(SF_PERSONAL), Home + S("/My Docs"));
  EXPECT_EQ(GetSpecialFolderPath(SF_DESKTOPDIRECTORY), QString()); // "$HOME" switches it off
  EXPECT_EQ(GetSpecialFolderPath(SF_DOWNLOADS), Home + S("/Downloads"));
  EXPECT_EQ(GetSpecialFolderPath(SF_WINDOWS), QString());
  EXPECT_EQ(ShellFolderName(SF_COMMON_APPDATA), S("SF_COMMON_APPDATA"));
  EXPECT_EQ(ShellFolderName(SF_INVALID), S("SF_INVALID"));

  // A relative value is ignored, as the base-directory rules say.
  qputenv("XDG_CONFIG_HOME", "relative/cfg");
  EXPECT_EQ(GetSpecialFolderPath(SF_APPDATA), Home + S("/.config"));
}

TEST_F(SpecialFolders, UserDirsAreReadByBytesAndOnlyUpToTheLimit)
{
  // A folder name that is no UTF-8 comes back byte for byte.
  {
    QFile lFile(Home + S("/cfg/user-dirs.dirs"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write("XDG_MUSIC_DIR=\"$HOME/M\xfcsik\"\n");
  }
  EXPECT_EQ(EncodeFileName(GetSpecialFolderPath(SF_MY_MUSIC)), EncodeFileName(Home) + "/M\xfcsik");
  // A file past the limit counts as missing: the defaults, not its entries.
  const QString lPadding(int(cMaxUserDirsFileSize), QLatin1Char('#'));
  WriteUserDirs(S("XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n") + lPadding + S("\n"));
  EXPECT_EQ(GetSpecialFolderPath(SF_PERSONAL), Home + S("/Documents"));
  WriteUserDirs(S("XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n#") + lPadding.left(1000) + S("\n"));
  EXPECT_EQ(GetSpecialFolderPath(SF_PERSONAL), Home + S("/My Docs"));
}

TEST_F(SpecialFolders, HomeAtTheRootGivesNoDoubledDelimiter)
{
  qputenv("HOME", "/");
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(GetSpecialFolderPath(SF_APPDATA), S("/.config"));
  EXPECT_EQ(GetSpecialFolderPath(SF_LOCAL_APPDATA), S("/.local/share"));
  EXPECT_EQ(TPath::GetAppDataPath(S("Tool"), false, false), S("/.config/QIV Software/Tool/"));
}

TEST_F(SpecialFolders, AppDataPath)
{
  const QString lPath = TPath::GetAppDataPath(S("Tool"), false, false);
  EXPECT_EQ(lPath, Home + S("/cfg/QIV Software/Tool/"));
  EXPECT_FALSE(QFileInfo::exists(lPath));
  EXPECT_EQ(TPath::GetAppDataPath(S("Tool"), false, true), lPath);
  struct stat lStat
  {
  };
  ASSERT_EQ(::stat(EncodeFileName(lPath).constData(), &lStat), 0);
  EXPECT_TRUE(S_ISDIR(lStat.st_mode));
  EXPECT_EQ(lStat.st_mode & 0777, 0700u);
  EXPECT_EQ(TPath::GetAppDataPath(S("Tool"), true, false), S("/etc/xdg/QIV Software/Tool/"));

  const QString lDefault = TPath::GetAppDataPath(QString(), false, false);
  EXPECT_TRUE(lDefault.endsWith(S("/QIV Software/") + TPath::ApplicationTitle() + S("/")));
  EXPECT_EQ(TPath::GetAppDataPath(), lDefault);
  // Cached until invalidated.
  qputenv("XDG_CONFIG_HOME", EncodeFileName(Home + S("/other")));
  EXPECT_EQ(TPath::GetAppDataPath(), lDefault);
  TPath::InvalidateCommonAppDataPath();
  EXPECT_EQ(TPath::GetAppDataPath(), Home + S("/other/QIV Software/") + TPath::ApplicationTitle() + S("/"));
}

TEST_F(SpecialFolders, FoldersFromTheEnvironmentKeepTheirExactBytes)
{
  const QByteArray lHome = EncodeFileName(Home);
  const QByteArray lConfig = lHome + "/caf\xE9";
  const auto lCleanup = qScopeGuard([&] {
    RemoveTreeAt(lConfig);
    RemoveTreeAt(lHome + "/h\xE9me");
  });
  qputenv("XDG_CONFIG_HOME", lConfig);
  const QString lPath = TPath::GetAppDataPath(S("Tool"), false, true);
  EXPECT_EQ(EncodeFileName(lPath), lConfig + "/QIV Software/Tool/");
  struct stat lStat;
  ASSERT_EQ(::stat((lConfig + "/QIV Software/Tool").constData(), &lStat), 0);
  EXPECT_TRUE(S_ISDIR(lStat.st_mode));

  qputenv("HOME", lHome + "/h\xE9me");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(EncodeFileName(GetSpecialFolderPath(SF_PROFILE)), lHome + "/h\xE9me");
  EXPECT_EQ(EncodeFileName(GetSpecialFolderPath(SF_LOCAL_APPDATA)), lHome + "/h\xE9me/.local/share");
}

TEST_F(SpecialFolders, ProductPath)
{
  EXPECT_EQ(TPath::GetProductPathForSpecialFolder(SF_LOCAL_APPDATA, S("X"), false), Home + S("/data/QIV Software/X/"));
  EXPECT_EQ(TPath::GetProductPathForSpecialFolder(SF_PERSONAL, S("X"), false), Home + S("/My Docs/X/"));
  EXPECT_EQ(TPath::GetProductPathForSpecialFolder(SF_PERSONAL, S("APPLICATION.TITLE"), false),
            Home + S("/My Docs/") + TPath::ApplicationTitle() + S("/"));
  EXPECT_EQ(TPath::GetProductPathForSpecialFolder(SF_WINDOWS, S("X"), false), QString());
  const QString lCreated = TPath::GetProductPathForSpecialFolder(SF_LOCAL_APPDATA, S("Y"), true);
  EXPECT_TRUE(QFileInfo(lCreated).isDir());
}

TEST_F(SpecialFolders, NormalizeAndExpand)
{
  EXPECT_EQ(TPath::NormalizeSpecialFolder(QString()), QString());
  EXPECT_EQ(TPath::NormalizeSpecialFolder(S("/opt/x")), S("/opt/x"));
  // The deeper folder wins over its parent.
  EXPECT_EQ(TPath::NormalizeSpecialFolder(Home + S("/My Docs/a.txt")), S("%SF_PERSONAL%/a.txt"));
  EXPECT_EQ(TPath::NormalizeSpecialFolder(Home + S("/cfg/x")), S("%SF_APPDATA%/x"));
  EXPECT_EQ(TPath::NormalizeSpecialFolder(Home + S("/z")), S("%SF_PROFILE%/z"));
  // Exact comparison and whole components only.
  EXPECT_EQ(TPath::NormalizeSpecialFolder(Home + S("/my docs/a")), S("%SF_PROFILE%/my docs/a"));
  EXPECT_EQ(TPath::NormalizeSpecialFolder(Home + S("2/a")), Home + S("2/a"));

  for (const QString& lPath :
       {Home + S("/My Docs/a.txt"), Home + S("/data/x/y"), Home + S("/cache/c"), Home, S("/etc/xdg/QIV Software")})
    EXPECT_EQ(TPath::ExpandSpecialFolder(TPath::NormalizeSpecialFolder(lPath)), lPath) << lPath.toStdString();
  EXPECT_EQ(TPath::ExpandSpecialFolder(S("%SF_MY_MUSIC%/song")), Home + S("/Music/song"));
  EXPECT_EQ(TPath::ExpandSpecialFolder(S("%SF_UNKNOWN%/x")), S("/x"));
  EXPECT_EQ(TPath::ExpandSpecialFolder(S("%NOPE%/x")), S("%NOPE%/x"));
}

TEST_F(SpecialFolders, UniqueAndDatedNames)
{
  const QString lFolder = Home + S("/u");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  EXPECT_EQ(TPath::GetUniqueFileName(S("a.txt"), lFolder), lFolder + S("/a.txt"));
  QFile(lFolder + S("/a.txt")).open(QIODevice::WriteOnly);
  EXPECT_EQ(TPath::GetUniqueFileName(S("a.txt"), lFolder), lFolder + S("/a (2).txt"));
  QFile(lFolder + S("/a (2).txt")).open(QIODevice::WriteOnly);
  EXPECT_EQ(TPath::GetUniqueFileName(lFolder + S("/a.txt")), lFolder + S("/a (3).txt"));
  // Names differing only in case are different items.
  EXPECT_EQ(TPath::GetUniqueFileName(S("A.txt"), lFolder), lFolder + S("/A.txt"));

  const QString lDated = TPath::FileNameWithDate(Home + S("/out/sub/report.xml.zip"));
  static const QRegularExpression sPattern(
      QStringLiteral("/out/sub/report_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.xml\\.zip$"));
  EXPECT_TRUE(sPattern.match(lDated).hasMatch()) << lDated.toStdString();
  EXPECT_TRUE(lDated.startsWith(Home));
  EXPECT_TRUE(QFileInfo(Home + S("/out/sub")).isDir());
}

TEST(ExecutingModule, Folder)
{
  const QString lDir = TPath::GetExecutingModuleDir();
  EXPECT_TRUE(lDir.startsWith(QLatin1Char('/')));
  EXPECT_FALSE(lDir.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(QFileInfo(lDir).isDir());
  EXPECT_EQ(TPath::GetCurrentDir(), QDir::currentPath());
  EXPECT_EQ(TPath::GetCurrentDrive(), S("/"));
}

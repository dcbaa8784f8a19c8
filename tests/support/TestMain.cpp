// main() of every test program: a QCoreApplication on the main thread, as in headless
// runs of the program, then GoogleTest. A test program that draws (fonts, pictures, PDF)
// links GuiTestApplication.cpp, whose CreateTestApplication makes a QGuiApplication.
//
// Each test program works in a temporary folder of its own ($TMPDIR points there), removed
// with its content when the program ends: what the program keeps in the temporary folder
// on purpose (the per-user folder of temporary files) never reaches the system's. The home
// folder and the desktop's configuration, data, state and cache folders point into it too,
// so that no test reads the settings, registry or history of the user who runs the tests
// (nor of a program run by hand before), and none writes there.
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThreadPool>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

class TPrivateTempFolder
{
public:
  TPrivateTempFolder()
  {
    QByteArray lBase = qgetenv("TMPDIR");
    if (!lBase.startsWith('/'))
      lBase = "/tmp";
    QByteArray lTemplate = lBase + "/korvalin-tests-XXXXXX";
    if (!::mkdtemp(lTemplate.data()))
      return; // the tests run in the system's folder then
    fPath = lTemplate;
    ::chmod(fPath.constData(), 0755); // tests that drop privileges read below it
    qputenv("TMPDIR", fPath);
    const QByteArray lHome = fPath + "/home";
    if (::mkdir(lHome.constData(), 0755) != 0)
      return;
    qputenv("HOME", lHome);
    const std::pair<const char*, const char*> cUserFolders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                                {"XDG_DATA_HOME", "/.local/share"},
                                                                {"XDG_STATE_HOME", "/.local/state"},
                                                                {"XDG_CACHE_HOME", "/.cache"}};
    for (const auto& [lVariable, lFolder] : cUserFolders)
      qputenv(lVariable, lHome + lFolder);
  }
  ~TPrivateTempFolder()
  {
    if (!fPath.isEmpty())
      RemoveTreeAt(fPath);
  }
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

private:
  QByteArray fPath;
};

} // namespace

// The application of the test program; a program that links its own definition replaces
// this one.
__attribute__((weak)) std::unique_ptr<QCoreApplication> CreateTestApplication(int& argc, char** argv)
{
  return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char** argv)
{
  const TPrivateTempFolder lTempFolder;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::unique_ptr<QCoreApplication> lApp = CreateTestApplication(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int lResult = RUN_ALL_TESTS();
  // Qt's global pool (pictures are scaled and converted on it) ends its idle threads here, not
  // while the leak check at exit stops the process's threads to read their stacks.
  QThreadPool::globalInstance()->waitForDone(30000);
  return lResult;
}

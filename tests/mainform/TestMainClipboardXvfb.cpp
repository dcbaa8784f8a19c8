// The main window's clipboard on a real X server: what a copy command of the window puts
// on the clipboard, another program (xclip) reads from it.
#include "tests/mainform/MainWindowTestSupport.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindowClipboard : public MainWindowTest
{
};

TEST_F(MainWindowClipboard, ACopyOfTheWindowIsReadByAnotherProgram)
{
  const QString lReaderProgram = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (lReaderProgram.isEmpty())
    GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
  Open();
  ASSERT_TRUE(ScanAndShow(2));
  TQivCustomAction* lCopy = fForm->Action(QStringLiteral("CopyListOfFilesAction"));
  ASSERT_NE(lCopy, nullptr);
  lCopy->Execute();
  const QString lCopied = QGuiApplication::clipboard()->text();
  ASSERT_TRUE(lCopied.contains(QStringLiteral("file.txt"))) << qPrintable(lCopied);

  // The window answers the reader's request while the reader runs: the event loop turns.
  QProcess lReader;
  QEventLoop lLoop;
  QObject::connect(&lReader, &QProcess::finished, &lLoop, &QEventLoop::quit);
  QObject::connect(&lReader, &QProcess::errorOccurred, &lLoop, &QEventLoop::quit);
  QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
  lReader.start(lReaderProgram, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  lLoop.exec();
  ASSERT_EQ(lReader.state(), QProcess::NotRunning) << "xclip did not end";
  EXPECT_EQ(lReader.exitCode(), 0) << lReader.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(lReader.readAllStandardOutput()), lCopied);
}

} // namespace

// A desktop of the test's own for the programs the shell menus start: XDG_DATA_HOME,
// XDG_DATA_DIRS, XDG_CONFIG_HOME and XDG_CONFIG_DIRS in a temporary folder (the system's
// MIME database kept), with an application "Recorder" whose program writes the arguments
// it was started with into a FIFO that the test reads.
#pragma once

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

inline void WriteFixtureFile(const QString& pPath, const QByteArray& pContent, QFile::Permissions pPermissions = {})
{
  QDir().mkpath(QFileInfo(pPath).path());
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
  lFile.close();
  if (pPermissions)
    lFile.setPermissions(pPermissions);
}

// The fixture desktop: an application "Recorder" for text/plain whose program writes its
// arguments, each ended by NUL, into a FIFO of the test's folder.
class FixtureDesktopTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    fFifo = fDir.filePath(S("args.fifo"));
    ASSERT_EQ(::mkfifo(EncodeFileName(fFifo).constData(), 0600), 0);
    fScript = fDir.filePath(S("bin/recorder"));
    WriteFixtureFile(
        fScript, QByteArrayLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORDER_FIFO\"\n"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fData = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", EncodeFileName(fDir.filePath(S("data"))));
    // The system's folder stays last: the MIME database lives there.
    fDataDirs = std::make_unique<TScopedEnvironmentVariable>(
        "XDG_DATA_DIRS", EncodeFileName(fDir.filePath(S("nodata"))) + ":/usr/share");
    fConfig =
        std::make_unique<TScopedEnvironmentVariable>("XDG_CONFIG_HOME", EncodeFileName(fDir.filePath(S("config"))));
    fConfigDirs =
        std::make_unique<TScopedEnvironmentVariable>("XDG_CONFIG_DIRS", EncodeFileName(fDir.filePath(S("noconfig"))));
    fFifoVariable = std::make_unique<TScopedEnvironmentVariable>("RECORDER_FIFO", EncodeFileName(fFifo));
    WriteFixtureFile(fDir.filePath(S("config/mimeapps.list")),
                     "[Default Applications]\ntext/plain=korvalin-recorder.desktop\n");
    // Another application that lists the type; the default comes first.
    WriteDesktopFile(S("other.desktop"), S("Other"), S("false %F"));
  }

  void WriteDesktopFile(const QString& pId, const QString& pName, const QString& pExec)
  {
    WriteFixtureFile(fDir.filePath(S("data/applications/") + pId),
                     "[Desktop Entry]\nType=Application\nName=" + pName.toUtf8() + "\nExec=" + pExec.toUtf8() +
                         "\nMimeType=text/plain;\n");
  }

  // The arguments the recorder was started with: read from the FIFO until its writer
  // closes it (a FIFO that never had a writer reports no hang-up), the wait bounded by a
  // generous guard.
  QList<QByteArray> RecordedArguments()
  {
    const int lFifo = ::open(EncodeFileName(fFifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(lFifo, 0);
    QByteArray lData;
    for (;;) {
      pollfd lPoll{lFifo, POLLIN, 0};
      if (::poll(&lPoll, 1, 30000) <= 0)
        break; // the guard ran out
      char lBuffer[4096];
      const ssize_t lRead = ::read(lFifo, lBuffer, sizeof lBuffer);
      if (lRead <= 0)
        break; // the writer closed
      lData.append(lBuffer, lRead);
    }
    ::close(lFifo);
    QList<QByteArray> lResult = lData.split('\0');
    lResult.removeLast();
    return lResult;
  }

  QTemporaryDir fDir;
  QString fFifo;
  QString fScript;
  std::unique_ptr<TScopedEnvironmentVariable> fData, fDataDirs, fConfig, fConfigDirs, fFifoVariable;
};

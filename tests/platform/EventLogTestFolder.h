// An event-log store and a registry of their own for one test, both in temporary folders
// (KORVALIN_EVENTLOG_ROOT keeps the entries out of syslog as well). Set up before any
// thread starts; restores the environment when it goes.
#pragma once

#include "platform/Platform.EventLog.h"
#include "platform/Platform.FileNames.h"
#include "tests/platform/RegistryTestFolder.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

class TEventLogTestFolder
{
public:
  TEventLogTestFolder()
  {
    EXPECT_TRUE(fFolder.isValid());
    qputenv("KORVALIN_EVENTLOG_ROOT", EncodeFileName(fFolder.path()));
  }
  ~TEventLogTestFolder() { qunsetenv("KORVALIN_EVENTLOG_ROOT"); }
  TEventLogTestFolder(const TEventLogTestFolder&) = delete;
  TEventLogTestFolder& operator=(const TEventLogTestFolder&) = delete;

  QString Path() const { return fFolder.path(); }
  TRegistryTestFolder& Registry() { return fRegistry; }

  // Appends raw bytes to a log's store file.
  static void AppendToStore(const QString& pLogName, const QByteArray& pBytes)
  {
    const int lFile =
        ::open(EncodeFileName(EventLogStoreFile(pLogName)).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(lFile, 0);
    ASSERT_EQ(::write(lFile, pBytes.constData(), size_t(pBytes.size())), pBytes.size());
    ::close(lFile);
  }

private:
  TRegistryTestFolder fRegistry{false};
  QTemporaryDir fFolder;
};

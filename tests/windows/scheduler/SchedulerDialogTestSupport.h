// The fixture of the scheduler dialog's tests, with and without widgets: the user's unit
// folder inside the test's own temporary folder (XDG_CONFIG_HOME), a stand-in program to
// schedule, a service manager that keeps the states it was asked for, and the dialog's
// questions and messages recorded.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/scheduler/KeptStateManager.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.Dialog.Core.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

class SchedulerDialogFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fRoot.isValid());
    fHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    fOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", fRoot.filePath(QStringLiteral("config")).toUtf8());
    fProgram = fRoot.filePath(QStringLiteral("korvalin"));
    QFile lProgram(fProgram);
    ASSERT_TRUE(lProgram.open(QIODevice::WriteOnly));
    lProgram.write("#!/bin/sh\n");
    lProgram.close();
    ::chmod(EncodeFileName(fProgram).constData(), 0755);
    fManager = Make<TKeptStateManager>();
    fScheduler = Make<TScheduler>(QString(), QStringLiteral("korvalin"), Ref<IUserServiceManager>(fManager));
  }

  void TearDown() override
  {
    if (fHadConfig)
      qputenv("XDG_CONFIG_HOME", fOldConfig);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }

  TScheduledTaskListCore::THost Host()
  {
    return {[this](const QString&, const QString& pText, bool) {
              fQuestions << pText;
              return fAnswers.isEmpty() ? TScheduledTaskListCore::TAnswer::No : fAnswers.takeFirst();
            },
            [this](const QString& pMessage) { fErrors << pMessage; },
            [this](const QString& pMessage) { fInformation << pMessage; }};
  }

  // Every file of the unit folder with its bytes.
  std::map<QString, QByteArray> UnitFiles() const
  {
    std::map<QString, QByteArray> lFiles;
    const QDir lFolder(TScheduler::DefaultUnitFolder());
    for (const QString& lName : lFolder.entryList(QDir::Files | QDir::Hidden)) {
      QFile lFile(lFolder.filePath(lName));
      if (lFile.open(QIODevice::ReadOnly))
        lFiles[lName] = lFile.readAll();
    }
    return lFiles;
  }

  QTemporaryDir fRoot;
  QByteArray fOldConfig;
  bool fHadConfig = false;
  QString fProgram;
  Ref<TKeptStateManager> fManager;
  Ref<TScheduler> fScheduler;
  QList<TScheduledTaskListCore::TAnswer> fAnswers;
  QStringList fQuestions, fErrors, fInformation;
};

// The program a run of the product's own starts: the window program names the program
// without windows beside it, when that is there and can run; every other program itself.
#include "core/files/Qiv.Product.Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void MakeFile(const QString& pPath, bool pExecutable)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
  lFile.write("#!/bin/sh\n");
  lFile.close();
  QFileDevice::Permissions lMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (pExecutable)
    lMode |= QFileDevice::ExeOwner;
  ASSERT_TRUE(lFile.setPermissions(lMode));
}

TEST(ProductPrograms, TheWindowProgramStartsTheProgramWithoutWindowsBesideIt)
{
  struct TCase
  {
    const char* Name;
    const char* Running; // the running file's name in the folder
    const char* Sibling; // a file made beside it ("" for none)
    bool SiblingRuns;    // the sibling has its execute bit
    bool StartsSibling;  // ProgramToStartFor names the sibling, else the running file
  };
  const TCase cCases[] = {
      {"window program, korvalin beside", "korvalin-window", "korvalin", true, true},
      {"window program alone", "korvalin-window", "", false, false},
      {"window program, korvalin not executable", "korvalin-window", "korvalin", false, false},
      {"program without windows", "korvalin", "korvalin-window", true, false},
      {"another program", "test_product", "korvalin", true, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QTemporaryDir lFolder;
    ASSERT_TRUE(lFolder.isValid());
    const QString lRunning = lFolder.filePath(QString::fromLatin1(lCase.Running));
    MakeFile(lRunning, true);
    const QString lSibling = lFolder.filePath(QString::fromLatin1(lCase.Sibling));
    if (*lCase.Sibling)
      MakeFile(lSibling, lCase.SiblingRuns);
    EXPECT_EQ(ProgramToStartFor(lRunning), lCase.StartsSibling ? lSibling : lRunning);
  }
}

TEST(ProductPrograms, AFolderNamedLikeTheProgramIsNoProgram)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lRunning = lFolder.filePath(QStringLiteral("korvalin-window"));
  MakeFile(lRunning, true);
  ASSERT_TRUE(QDir(lFolder.path()).mkdir(QStringLiteral("korvalin")));
  EXPECT_EQ(ProgramToStartFor(lRunning), lRunning);
}

TEST(ProductPrograms, ATestProgramStartsItself)
{
  const QString lRunning = ProgramToStart();
  EXPECT_FALSE(lRunning.isEmpty());
  EXPECT_EQ(QFileInfo(lRunning).fileName(), QStringLiteral("test_product"));
}

} // namespace

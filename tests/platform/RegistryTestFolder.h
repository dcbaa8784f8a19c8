// A registry of its own for one test: both hive files in a temporary folder
// (KORVALIN_REGISTRY_ROOT), HKEY_LOCAL_MACHINE writable for seeding unless asked otherwise.
// Set up before any thread starts; restores the environment when it goes.
#pragma once

#include "platform/Platform.FileNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>

class TRegistryTestFolder
{
public:
  // The last step also covers an environment that already held the machine variable: passing false
  // clears it, so the argument alone decides.
  explicit TRegistryTestFolder(bool pMachineWritable = true)
  {
    EXPECT_TRUE(fFolder.isValid());
    qputenv("KORVALIN_REGISTRY_ROOT", EncodeFileName(fFolder.path()));
    SetMachineWritable(pMachineWritable);
  }
  ~TRegistryTestFolder()
  {
    // This body runs before fFolder is destroyed, so the variables stop naming the folder before
    // it is deleted.
    qunsetenv("KORVALIN_REGISTRY_ROOT");
    qunsetenv("KORVALIN_REGISTRY_MACHINE_WRITABLE");
  }
  TRegistryTestFolder(const TRegistryTestFolder&) = delete;
  TRegistryTestFolder& operator=(const TRegistryTestFolder&) = delete;

  void SetMachineWritable(bool pWritable)
  {
    if (pWritable)
      qputenv("KORVALIN_REGISTRY_MACHINE_WRITABLE", "1");
    else
      qunsetenv("KORVALIN_REGISTRY_MACHINE_WRITABLE");
  }
  QString Path() const { return fFolder.path(); }
  QString UserHive() const { return fFolder.path() + QStringLiteral("/HKEY_CURRENT_USER.json"); }
  QString MachineHive() const { return fFolder.path() + QStringLiteral("/HKEY_LOCAL_MACHINE.json"); }

  // A file that is missing or cannot be opened gives an empty array, the same answer as an empty
  // file.
  static QByteArray ReadFile(const QString& pName)
  {
    QFile lFile;
    const int lHandle = open(EncodeFileName(pName).constData(), O_RDONLY | O_CLOEXEC);
    if (lHandle < 0 || !lFile.open(lHandle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
      return QByteArray();
    return lFile.readAll();
  }
  // Cuts an existing file to nothing first, so pText becomes the whole content. A failed assertion
  // returns from this function only; the calling test goes on.
  static void WriteFile(const QString& pName, const QByteArray& pText)
  {
    QFile lFile;
    const int lHandle = open(EncodeFileName(pName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(lHandle, 0);
    // AutoCloseHandle hands the descriptor to lFile, whose destructor flushes and closes it on
    // return.
    ASSERT_TRUE(lFile.open(lHandle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    lFile.write(pText);
  }

private:
  QTemporaryDir fFolder;
};

// Helpers of the file tests: a temporary folder, and files written and inspected with
// plain system calls through the file-name codec (independent of the code under test).
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

class TFileTestFolder : public ::testing::Test
{
protected:
  // QTemporaryDir cannot remove names that are not valid UTF-8 nor trees deeper than
  // PATH_MAX: the folder goes through descriptors first.
  ~TFileTestFolder() override
  {
    if (fFolder.isValid())
      RemoveTreeAt(EncodeFileName(fFolder.path()));
  }
  void SetUp() override { ASSERT_TRUE(fFolder.isValid()); }

  // pName is relative to the folder.
  QString PathOf(const QString& pName) const { return fFolder.path() + u'/' + pName; }

  static void WriteFile(const QString& pPath, const QByteArray& pContent)
  {
    const int lHandle = ::open(EncodeFileName(pPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(lHandle, 0) << pPath.toStdString();
    ASSERT_EQ(::write(lHandle, pContent.constData(), pContent.size()), pContent.size());
    ::close(lHandle);
  }
  static QByteArray ReadFile(const QString& pPath)
  {
    QByteArray lContent;
    const int lHandle = ::open(EncodeFileName(pPath).constData(), O_RDONLY);
    if (lHandle < 0)
      return lContent;
    char lBuffer[4096];
    for (ssize_t lRead; (lRead = ::read(lHandle, lBuffer, sizeof lBuffer)) > 0;)
      lContent.append(lBuffer, lRead);
    ::close(lHandle);
    return lContent;
  }
  static bool LStat(const QString& pPath, struct stat& pStat)
  {
    return ::lstat(EncodeFileName(pPath).constData(), &pStat) == 0;
  }
  static bool ExistsRaw(const QString& pPath)
  {
    struct stat lStat;
    return LStat(pPath, lStat);
  }
  static void MakeFolder(const QString& pPath) { ASSERT_EQ(::mkdir(EncodeFileName(pPath).constData(), 0755), 0); }

  QTemporaryDir fFolder;
};

// The error code of the EOSError pCall raises; 0 when it raises none.
inline uint32_t ErrorOf(const std::function<void()>& pCall)
{
  try {
    pCall();
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
  return 0;
}

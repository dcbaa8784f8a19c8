// A local path made ready for the *at system calls. The name is encoded through the
// file-name codec; a path too long for one system call (PATH_MAX and more) is reached by
// opening its folders one by one, each relative to the one before, so deep trees work
// without growing path strings. Owns the folder descriptor it opened. One thread.
#pragma once

#include "platform/Platform.FileSystem.h"

#include <QByteArray>
#include <QString>

class TAtPath
{
public:
  explicit TAtPath(const QString& pPath);
  ~TAtPath();
  TAtPath(const TAtPath&) = delete;
  TAtPath& operator=(const TAtPath&) = delete;

  // The folder descriptor (AT_FDCWD for ordinary paths) and the name relative to it.
  int Dir() const noexcept { return fDir; }
  const char* Name() const noexcept { return fName.constData(); }
  // 0, or the errno that kept the path from being prepared (EINVAL for a name holding
  // U+0000 or an empty path; the error of opening a folder of a long path).
  int Error() const noexcept { return fError; }

private:
  int fDir;
  bool fOwnsDir = false;
  QByteArray fName;
  int fError = 0;
};

// statx of a local path of any depth (the platform's StatAt on a TAtPath): 0 or the errno.
int StatDeepPath(const QString& pPath, TFollowLinks pFollow, unsigned pMask, struct statx& pStat);

// Renames pFrom in the folder descriptor pFromDir to pTo in pToDir, never over an existing
// item (RENAME_NOREPLACE; where the file system lacks it, a taken name is tested first) and
// never through a link: either name may be a link, which is renamed itself. Same file
// system only (the move of TFile::Move crosses them). Returns 0 or the Windows code (183
// for a taken name), the last error set.
uint32_t RenameAtWithoutReplacing(int pFromDir, const char* pFrom, int pToDir, const char* pTo);

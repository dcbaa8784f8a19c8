// The helpers that TFile's operations share across the files of the unit (Qiv.IO.Files.cpp
// and Qiv.IO.Files.<Concern>.cpp). Not for use outside core/files/Qiv.IO.Files*.cpp.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Files.h"

#include <QString>
#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace QivFilesInternal {

// Small path helpers (local paths only: "/" delimiter).
QString ParentOf(const QString& pPath);
QString NameOf(const QString& pPath);
qsizetype ExtensionStart(const QString& pPath);
QString JoinPath(const QString& pFolder, const QString& pName);

// statx of a path (deep paths through TAtPath); 0 or the errno.
int Statx(const QString& pPath, bool pFollow, unsigned pMask, struct statx& pStat);

[[noreturn]] void RaiseCode(uint32_t pCode, const QString& pPath);
[[noreturn]] void RaiseErrno(int pErrno, const QString& pPath, TErrnoContext pContext = TErrnoContext::File);
[[noreturn]] void RaiseLastOSError(uint32_t pCode);

uint32_t ChangeMode(const QString& pPath, mode_t pMode);

void SleepFor(int pMilliseconds);
extern std::atomic<TFile::TRetryPauseHandler> gRetryPause;
void SleepBeforeRetry();

int RemoveEmptyFolders(const QString& pFolder);
void ForceFolders(const QString& pFolder);
timespec ToTimespec(TQivFileTime pTime);

int OpenAt(const QString& pPath, int pFlags, mode_t pMode = 0);

struct TOwner
{
  bool Known = false;
  uid_t User = 0;
  gid_t Group = 0;
  mode_t Mode = 0;
};

TOwner ReadOwner(const QString& pPath);
void ApplyOwner(const QString& pPath, const TOwner& pOwner);
// The same for the open file pFile (a regular file this process holds open).
void ApplyOwnerToFile(int pFile, const TOwner& pOwner);

} // namespace QivFilesInternal

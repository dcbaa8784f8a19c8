/*
 * Answers questions about files in Windows terms (attribute bits, error codes, sharing) from statx
 * results and trial opens. The queries return values or codes, while AddAttributes and
 * RemoveAttributes raise an error when a step fails. Whether a link is followed differs by method,
 * through the second argument of Statx.
 */
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <cerrno>
#include <sys/stat.h>

using namespace QivFilesInternal;

// --- Existence, attributes, access -----------------------------------------------------------

bool TFile::Exists(const QString& pPath)
{
  struct statx lStat;
  // The link is followed, so one that points to a folder or to nothing does not count as a file.
  return Statx(pPath, true, STATX_TYPE, lStat) == 0 && !S_ISDIR(lStat.stx_mode);
}

bool TFile::DirectoryExists(const QString& pPath)
{
  struct statx lStat;
  return Statx(pPath, true, STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
}

void TFile::ForceDirectories(const QString& pFolder)
{
  ForceFolders(pFolder);
}

uint32_t TFile::GetAttributes(const QString& pPath)
{
  struct statx lStat;
  const int lErrno = Statx(pPath, false, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS, lStat);
  if (lErrno != 0) {
    SetLastErrorFromErrno(lErrno);
    return INVALID_FILE_ATTRIBUTES;
  }
  uint32_t lAttributes = FileAttributesFromStatx(pPath, lStat);
  struct statx lTarget;
  // The first call described the link itself, so a link to a folder gets its directory bit here. A
  // broken link keeps only its own attributes.
  if (S_ISLNK(lStat.stx_mode) && Statx(pPath, true, STATX_TYPE, lTarget) == 0 && S_ISDIR(lTarget.stx_mode))
    lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  return lAttributes;
}

void TFile::AddAttributes(const QString& pPath, uint32_t pAttributes)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, true, STATX_MODE, lStat))
    RaiseLastOSError(SetLastErrorFromErrno(lErrno));
  const uint32_t lOld = FileAttributesFromStatx(pPath, lStat);
  if ((lOld & pAttributes) != 0 || !(pAttributes & FILE_ATTRIBUTE_READONLY))
    return;
  // The mask drops the file type bits and keeps the permission bits: 0664 becomes 0444.
  if (const uint32_t lCode = ChangeMode(pPath, lStat.stx_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH)))
    RaiseLastOSError(lCode);
}

void TFile::RemoveAttributes(const QString& pPath, uint32_t pAttributes)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, true, STATX_MODE, lStat))
    RaiseLastOSError(SetLastErrorFromErrno(lErrno));
  const uint32_t lOld = FileAttributesFromStatx(pPath, lStat);
  if ((lOld & pAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    return;
  // Only the owner's write bit comes back: a file that went from 0664 to 0444 ends as 0644.
  if (const uint32_t lCode = ChangeMode(pPath, (lStat.stx_mode & 07777) | S_IWUSR))
    RaiseLastOSError(lCode);
}

void TFile::RemoveReadOnly(const QString& pPath)
{
  RemoveAttributes(pPath, FILE_ATTRIBUTE_READONLY);
}

uint32_t TFile::GetFindFirstError(const QString& pPath)
{
  struct statx lStat;
  // The link is not followed, so a broken link is found and gives 0.
  const int lErrno = Statx(pPath, false, STATX_TYPE, lStat);
  return lErrno == 0 ? 0 : SetLastErrorFromErrno(lErrno);
}

uint32_t TFile::CheckReadAccess(const QString& pPath)
{
  int lHandle = -1;
  const uint32_t lCode =
      TryCreateHandle(pPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, lHandle);
  TDescriptor lClose(lHandle);
  return lCode;
}

bool TFile::IsInUse(const QString& pPath, bool pForDelete)
{
  if (DirectoryExists(pPath))
    return false;
  int lHandle = -1;
  // Share mode 0 asks for sole use, so this trial open for writing is the test.
  const uint32_t lCode = TryCreateHandle(pPath, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, lHandle);
  TDescriptor lClose(lHandle);
  if (lCode == 0)
    return false;
  // A missing file is not in use, also when its folder is missing.
  return pForDelete || (lCode != ERROR_FILE_NOT_FOUND && lCode != ERROR_PATH_NOT_FOUND);
}

bool TFile::DeleteOnReboot(const QString& pPath)
{
  // Nothing is scheduled for deletion; callers always get false and find the reason in the last
  // error.
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

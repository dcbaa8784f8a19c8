#include "fileops/Qiv.FileOperations.DeleteEmptyFolders.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"

#include <algorithm>

namespace {

// pPath without the delimiters at its end ("/" stays).
QString EmptyFolderCandidatePath(const QString& pPath)
{
  QString lPath = pPath;
  while (lPath.size() > 1 && lPath.endsWith(QLatin1Char('/')))
    lPath.chop(1);
  return lPath;
}

} // namespace

int TDeleteEmptyFolders::Run(const QStringList& pCandidates, const Ref<IFileOperationLogFile>& pLog,
                             QStringList* pFailed, const std::atomic<bool>* pCancelled)
{
  QStringList lFolders;
  lFolders.reserve(pCandidates.size());
  for (const QString& lCandidate : pCandidates)
    if (!lCandidate.isEmpty())
      lFolders.append(EmptyFolderCandidatePath(lCandidate));
  // Ascending order puts every folder before the folders below it; visiting from the end
  // takes the deeper ones first.
  std::sort(lFolders.begin(), lFolders.end());
  lFolders.erase(std::unique(lFolders.begin(), lFolders.end()), lFolders.end());
  const QString lOperation = ResStr("Deleting empty folder");
  int lRemoved = 0;
  for (auto lFolder = lFolders.crbegin(); lFolder != lFolders.crend(); ++lFolder) {
    if (pCancelled && pCancelled->load(std::memory_order_acquire))
      break;
    // A link to a folder, a file or nothing: not a folder to remove.
    if (!PathExists(*lFolder, TItemKind::Folder, TFollowLinks::No))
      continue;
    const uint32_t lCode = RemoveDirectoryRetry(*lFolder, false);
    if (lCode == ERROR_DIR_NOT_EMPTY || lCode == ERROR_FILE_NOT_FOUND || lCode == ERROR_PATH_NOT_FOUND)
      continue;
    if (lCode == 0) {
      ++lRemoved;
      if (pLog)
        pLog->WriteEntry(true, lOperation, *lFolder, ResStr("Deleted"), ResStr("Success."));
      continue;
    }
    if (pFailed)
      pFailed->append(*lFolder);
    if (pLog)
      pLog->LogOperation(false, lOperation, *lFolder, ResStr("Deleted"),
                         EOSError::CreateFromCodeWithInfo(lCode, *lFolder).Message());
  }
  return lRemoved;
}

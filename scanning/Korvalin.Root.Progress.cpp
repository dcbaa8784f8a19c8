#include "scanning/Korvalin.Root.Progress.h"

#include "core/base/Qiv.StringUtils.h"

#include <algorithm>

int64_t TScanProgress::Estimate(int64_t pFilesSeen, int64_t pPreviousFiles, int pNumFolders, int pFinishedFolders,
                                int64_t pElapsedMilliSeconds)
{
  if (pFilesSeen < cMinimumFiles || pElapsedMilliSeconds < cMinimumMilliSeconds)
    return 0;
  int64_t lFolderShare = 0;
  if (pNumFolders > 0)
    lFolderShare = std::min<int64_t>(100, Round(double(pFinishedFolders) * 100.0 / double(pNumFolders)));
  int64_t lProgress = lFolderShare;
  if (pPreviousFiles > 0) {
    const int64_t lFileShare = std::min<int64_t>(100, Round(double(pFilesSeen) * 100.0 / double(pPreviousFiles)));
    lProgress = pNumFolders > 0 ? Round(double(lFileShare + lFolderShare) / 2.0) : lFileShare;
  }
  return lProgress * 10000;
}

void TScanProgress::RaiseFinishedFolders(int pCount) noexcept
{
  int lOld = fLastFinishedFolders.load(std::memory_order_acquire);
  while (pCount > lOld && !fLastFinishedFolders.compare_exchange_weak(lOld, pCount, std::memory_order_acq_rel)) {
  }
}

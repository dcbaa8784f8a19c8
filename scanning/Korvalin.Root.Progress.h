// TScanProgress: the progress estimate of a running scan, from two independent measures:
// how many of the included top-level folders are completely scanned, and how many files
// were seen against the previous scan of the same path. The root feeds it (the number of
// top-level folders before the scan, recounts of the finished ones, the files seen) and
// asks for the value in percent × 10000 (100 % = 1,000,000).
//
// Threads: the counts are atomics; the finished count only ever grows during a scan
// (RaiseFinishedFolders), so a late recount cannot move the estimate back.
#pragma once

#include <atomic>
#include <cstdint>

class TScanProgress
{
public:
  // No estimate for the first files and the first moments of a scan.
  static constexpr int64_t cMinimumFiles = 20;
  static constexpr int64_t cMinimumMilliSeconds = 2500;
  // Top-level folders counted before a scan at most (the 2000th entry ends the count).
  static constexpr int cMaximumCountedEntries = 1999;

  // The estimate in percent × 10000: the folder share (finished of pNumFolders, at most
  // 100) and, with a previous count, the file share (pFilesSeen of pPreviousFiles, at most
  // 100), averaged when both exist; rounded half to even. 0 before cMinimumFiles files or
  // cMinimumMilliSeconds.
  static int64_t Estimate(int64_t pFilesSeen, int64_t pPreviousFiles, int pNumFolders, int pFinishedFolders,
                          int64_t pElapsedMilliSeconds);

  // A new scan: both counts 0.
  void Reset() noexcept
  {
    fNumFolders.store(0, std::memory_order_release);
    fLastFinishedFolders.store(0, std::memory_order_release);
  }
  int NumFolders() const noexcept { return fNumFolders.load(std::memory_order_acquire); }
  void SetNumFolders(int pValue) noexcept { fNumFolders.store(pValue, std::memory_order_release); }
  int LastFinishedFolders() const noexcept { return fLastFinishedFolders.load(std::memory_order_acquire); }
  // Keeps the larger of the current and pCount.
  void RaiseFinishedFolders(int pCount) noexcept;
  // Back to 0 (a comparison starts; progress follows the compare root).
  void ResetFinishedFolders() noexcept { fLastFinishedFolders.store(0, std::memory_order_release); }

private:
  std::atomic<int> fNumFolders{0};
  std::atomic<int> fLastFinishedFolders{0};
};

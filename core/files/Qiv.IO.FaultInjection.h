// Injected errors for tests. Some Windows codes are part of the program's behaviour but
// never come from Linux: a sharing violation (32) on a move or a time-stamp write, or a
// read that fails half-way. The file layer asks at each fault point below whether the
// calling thread has an error armed for it; tests arm them.
//
// Armed errors belong to the thread that armed them, so parallel tests and worker
// threads are never affected. Asking costs one thread-local test when nothing is armed.
// Work that runs on pool threads is reached by arming for any thread: for one path of the
// test's own, or for every n-th file at a point, counted over all threads and paths (a
// whole operation with faults spread through it). Asking then also costs one atomic load.
#pragma once

#include <QString>
#include <cstdint>

enum class TFaultPoint : uint8_t {
  Open,          // TFile::TryCreateHandle and the openers built on it; the enumerators' folder opens
  Read,          // TQivFileStream::Read
  Move,          // the move step of TFile::Move
  SetTimeStamps, // the time-stamp step of TFile::SetTimeStamps
  Delete,        // the delete step of TFile::Delete
  ChangeOwner,   // TFile::SetOwnerSid and TakeOwnership
  Write,         // TZipArchiveUpdate::Commit, before the archive is written
  Transfer,      // the start of one file's transfer: TFile::Copy, TZipArchiveUpdate::AddFile
  Flush,         // TFile::FlushFileSystem (the path is the folder given) and TFile::FlushItem
};

class TFaultInjection
{
public:
  TFaultInjection() = delete;

  // After pSkip calls at pPoint for pPath (empty: any path) pass, the next pCount calls
  // fail with pCode (Windows code).
  static void Arm(TFaultPoint pPoint, const QString& pPath, uint32_t pCode, int pCount = 1, int pSkip = 0);
  // As Arm, for the calls of every thread at pPath (not empty); ClearAnyThread drops them.
  static void ArmForAnyThread(TFaultPoint pPoint, const QString& pPath, uint32_t pCode, int pCount = 1);
  // Every pEvery-th path that asks at pPoint, counted over all threads, fails with pCode;
  // a path that failed fails again each time it asks (a retry meets the same fault) and is
  // not counted again. Stays armed until ClearAnyThread.
  static void ArmEveryNth(TFaultPoint pPoint, uint32_t pCode, int pEvery);
  static void ClearAnyThread();
  // 0 when the call goes ahead; otherwise the armed code, which is used up by this call.
  static uint32_t Take(TFaultPoint pPoint, const QString& pPath);
  // How many armed failures of the calling thread have not been used.
  static int Pending();
  static void Clear();
};

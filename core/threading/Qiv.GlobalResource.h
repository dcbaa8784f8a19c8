// The process-wide table of pending users per resource name. The post-scan actions of a
// command-line run coordinate through it: while the command line is processed, every
// action that will write a file registers the file's name (and the name followed by
// "%AFTERWRITE%"); each action releases its names around its own writing; a consumer (the
// mail action) waits until no registered writer of its attachments is left. The windows
// that process the command line declare the end of registration when they are done.
//
// From the first AddReference until EndRegistration the table is being registered:
// ReleaseReference and GetReferenceCount wait for the end (on the main thread the wait
// keeps handling queued procedures and messages), so no count is read or lowered before
// every user has been counted.
//
// Threads: any thread. The counts are guarded by a slim reader/writer lock that is never
// held while waiting and never held while calling out.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class IGlobalResourceReferences : public virtual IInterface
{
public:
  // Count + 1 for pName (names compare case-sensitively); registration has begun.
  virtual void AddReference(const QString& pName) = 0;
  // Waits until registration has ended, then count - 1 for pName (it may become negative).
  virtual void ReleaseReference(const QString& pName) = 0;
  // Waits until registration has ended, then the count of pName (0 for a name never seen).
  virtual int32_t GetReferenceCount(const QString& pName) = 0;
  // Ends registration: the waiting calls go on.
  virtual void EndRegistration() = 0;
  // Waits until registration has ended and the counts of pNames add up to 0 or less (every
  // registered user has released them), at most pTimeout; false when the time ran out. The
  // wait wakes on each release, never by polling; not for the main thread.
  virtual bool WaitUntilReleased(const QStringList& pNames, std::chrono::milliseconds pTimeout) = 0;
};

// An object that registers users of resources in the process-wide table before the work
// that uses them (a post-scan export names its file and the file followed by
// "%AFTERWRITE%"), and takes them back.
class IRequiresGlobalResources : public virtual IInterface
{
public:
  virtual void AddResourceReferences() = 0;
  virtual void RemoveResourceReferences() = 0;
};

class TGlobalResourceReferences : public TInterfacedObject, public virtual IGlobalResourceReferences
{
public:
  // The process-wide table, created on first use (lock-free, any thread: a thread that
  // loses the race to publish its new table frees it and answers the winner's).
  static Ref<IGlobalResourceReferences> Instance();

  // An empty table that is not being registered. The program uses Instance; a table of
  // its own serves a caller that must not share the process-wide counts (tests).
  TGlobalResourceReferences() = default;

  void AddReference(const QString& pName) override;
  void ReleaseReference(const QString& pName) override;
  int32_t GetReferenceCount(const QString& pName) override;
  void EndRegistration() override;
  bool WaitUntilReleased(const QStringList& pNames, std::chrono::milliseconds pTimeout) override;

private:
  // Waits for EndRegistration through TSystem::Delay, which runs the main thread's queued
  // procedures and messages meanwhile; each round lasts at most 100 ms.
  void WaitForRegistrationEnd();

  TSlimReaderWriterLock fLock;
  QHash<QString, int32_t> fCounts; // guarded by fLock
  std::atomic<bool> fRegistering{false};
  // Wakes WaitUntilReleased after each release (taken after fLock is given back).
  std::mutex fReleaseLock;
  std::condition_variable fReleased;
};

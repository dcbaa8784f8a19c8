// The files a scan read, kept for a run that lists every file in an export: the fill of a
// folder's file nodes then takes the entries its scan read instead of reading the folder
// again. A kept list is the scan's picture of one folder level, taken once: the first fill
// of the folder takes it, and any refresh or followed change of the root drops every list
// the root still keeps (the folders are read again from then on, as without kept files).
//
// Per entry what a file node takes from its enumerator (name bytes, sizes, dates,
// attributes, the owner's user id), packed into one byte buffer per folder (about 40 bytes
// a file with its name, for the export's memory goal of twice the bare scan); made by the
// scan thread that walks the folder and handed to the root's store once, at the level's
// end. Scans keep files only while a run has asked for it (KeepFilesOfScans, before its
// scans start): a bare scan keeps nothing.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

// The entries of one folder level, in the order the scan read them. Written by one thread,
// then read by one fill.
class TKeptFileList
{
public:
  // Appends the enumerator's current entry (no folder). False when the entry cannot be
  // kept as a file node would take it (a name without raw bytes, columns beyond the
  // fixed ones): the level is then read again by its fill.
  bool Add(const Ref<IHierarchicalBase>& pItem, IRawEntrySource* pRaw);
  void Clear() noexcept { fBytes.clear(); }
  bool IsEmpty() const noexcept { return fBytes.empty(); }

  // One entry as the fill reads it: an item answering what an enumerator answers of its
  // current file, raw name, owner id and link status included.
  class TReader;

private:
  friend class TKeptFileLists;
  std::string fBytes;
};

class TKeptFileList::TReader : public TInterfacedObject,
                               public virtual IHierarchicalBase,
                               public virtual IRawEntrySource
{
public:
  // pFolderPath: the folder's full path, with or without its delimiter.
  TReader(const TKeptFileList& pList, const QString& pFolderPath);
  // Moves to the next entry; false at the end.
  bool Next();

  // ---- IHierarchicalBase
  QString GetObjectName() override;
  QString GetFullPath() override;
  TAttributes GetAttributes() override { return fAttributes; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(fLastAccess); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(fLastChange); }
  int64_t GetSize() override { return fSize; }
  int64_t GetAllocated() override { return fAllocated; }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  // The creation date as the enumerator gave it; NoPlainValue for every other column.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;

  // ---- IRawEntrySource
  bool GetRawName(std::string_view& pNameBytes) noexcept override;
  bool GetRawOwnerId(uint32_t& pUser) noexcept override;
  const struct statx* GetRawStatus() noexcept override { return fHasEntry ? &fStatus : nullptr; }
  qsizetype GetRawFolderPathLength() override { return fFolderPathLength; }

private:
  const std::string& fBytes;
  QString fFolderPath; // with its delimiter
  qsizetype fFolderPathLength;
  size_t fNext = 0; // where the next entry begins
  bool fHasEntry = false;
  std::string_view fName;
  int64_t fSize = 0;
  int64_t fAllocated = 0;
  int64_t fCreation = 0;
  uint64_t fLastAccess = 0;
  uint64_t fLastChange = 0;
  TAttributes fAttributes = 0;
  bool fHasOwner = false;
  // The type and owner of the entry, as far as the kept entry tells them.
  struct statx fStatus
  {
  };
};

// The kept lists of one root's folders. Any thread.
class TKeptFileLists
{
public:
  // Whether scans started from now on keep their files (process-wide; a run sets it before
  // it starts its scans).
  static void KeepFilesOfScans(bool pKeep) noexcept { sKeepFilesOfScans.store(pKeep, std::memory_order_release); }
  static bool KeepsFilesOfScans() noexcept { return sKeepFilesOfScans.load(std::memory_order_acquire); }

  // A new scan of the whole root: the old lists go, and the new scan keeps its files when
  // pKeep.
  void Restart(bool pKeep);
  // Every list goes, and no more are taken until the next Restart: the tree has changed
  // after its scan.
  void Drop();
  bool IsKeeping() const noexcept { return fKeeping.load(std::memory_order_acquire); }
  // A copy of the scan's list of pFolder's files, kept while the store keeps files.
  void Put(const Ref<IFolderData>& pFolder, const TKeptFileList& pList);
  // pFolder's list, which leaves the store; empty when it keeps none.
  TKeptFileList Take(const Ref<IFolderData>& pFolder);
  size_t Count() const;

private:
  // The lists lie in blocks of 1 MiB (or one list's size), filled in the order the scan
  // handed them in, each freed whole when its last list has been taken: what a fill took
  // goes back to the system at once, where the many small blocks of the scan threads would
  // stay with their threads' heaps.
  struct TBlock
  {
    std::unique_ptr<char[]> Bytes;
    size_t Size = 0;
    size_t Used = 0;              // under fBlockLock
    std::atomic<size_t> Lists{0}; // kept in it and not yet taken
  };
  struct TEntry
  {
    Ref<IFolderData> Folder; // holds the key's node, so that its address names no other
    TBlock* Block = nullptr;
    size_t Offset = 0;
    size_t Length = 0;
  };
  // The entries in shards by folder, each with its lock: the scan threads put and the
  // fills of an export take lists all at once, and one lock made them queue. The blocks
  // are shared, so that a block's lists stay those of one stretch of the scan.
  struct TShard
  {
    mutable std::mutex Lock;
    std::unordered_map<const IFolderData*, TEntry> Lists;
  };
  static constexpr size_t cBlockSize = size_t(1) << 20;
  static constexpr size_t cShards = 16;
  static inline std::atomic<bool> sKeepFilesOfScans{false};
  TShard& ShardOf(const IFolderData* pFolder) noexcept;
  // One list fewer in pBlock; the block leaves the store (to be freed by the caller, out of
  // the locks) when that was its last and it is no longer the one being filled. Called
  // under the lock of the shard whose entry named the block.
  [[nodiscard]] std::unique_ptr<TBlock> ListTaken(TBlock* pBlock);
  // Set under no lock: Drop clears it before it empties the shards, and Put reads it under
  // its shard's lock.
  std::atomic<bool> fKeeping{false};
  std::array<TShard, cShards> fShards;
  // Taken inside a shard's lock, never the other way round.
  std::mutex fBlockLock;
  std::vector<std::unique_ptr<TBlock>> fBlocks; // the last one is filled
};

// A root that keeps the files of its scans answers this.
class IKeptFilesHolder : public virtual IInterface
{
public:
  // The root's store; lives as long as the root.
  virtual TKeptFileLists& KeptFiles() = 0;
};

#include "sizetree/Korvalin.KeptFiles.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "platform/Platform.FileNames.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// An entry is a run of unsigned LEB128 numbers followed by its name's bytes: the name's
// length, the type and what is known ((mode << 2) | cKept...), attributes, owner, size,
// allocated size, the last change as 8 raw bytes, then the last access and the creation
// value as zig-zag differences to the last change (the three are mostly close).
constexpr uint64_t cKeptType = 1;  // the mode holds the entry's type
constexpr uint64_t cKeptOwner = 2; // the owner holds the entry's user id

void AppendKeptNumber(std::string& pBytes, uint64_t pValue)
{
  while (pValue >= 0x80) {
    pBytes.push_back(char(uint8_t(pValue) | 0x80));
    pValue >>= 7;
  }
  pBytes.push_back(char(pValue));
}

uint64_t ReadKeptNumber(const std::string& pBytes, size_t& pOffset) noexcept
{
  uint64_t lValue = 0;
  for (int lShift = 0; pOffset < pBytes.size() && lShift < 64; lShift += 7) {
    const uint8_t lByte = uint8_t(pBytes[pOffset++]);
    lValue |= uint64_t(lByte & 0x7F) << lShift;
    if ((lByte & 0x80) == 0)
      break;
  }
  return lValue;
}

// The difference pValue - pBase (modulo 2^64) with its sign in the lowest bit.
uint64_t KeptDifference(uint64_t pValue, uint64_t pBase) noexcept
{
  const int64_t lDifference = int64_t(pValue - pBase);
  return (uint64_t(lDifference) << 1) ^ uint64_t(lDifference >> 63);
}

uint64_t KeptFromDifference(uint64_t pDifference, uint64_t pBase) noexcept
{
  const uint64_t lDifference = (pDifference >> 1) ^ (~(pDifference & 1) + 1);
  return pBase + lDifference;
}

} // namespace

// ---- TKeptFileList ---------------------------------------------------------------------------------

bool TKeptFileList::Add(const Ref<IHierarchicalBase>& pItem, IRawEntrySource* pRaw)
{
  std::string_view lName;
  if (!pRaw || !pRaw->GetRawName(lName))
    return false;
  if (!pItem->GetAdditionalMetaData().isEmpty())
    return false;
  // Asked in the order a file node asks them when it is made from the item.
  const TAttributes lAttributes = pItem->GetAttributes();
  const uint64_t lCreation = uint64_t(pItem->GetPlainValue(Own(vt_CreationDate)));
  const uint64_t lLastAccess = pItem->GetLastAccessDate().Date;
  const uint64_t lLastChange = pItem->GetLastChangeDate().Date;
  const int64_t lSize = pItem->GetSize();
  const int64_t lAllocated = pItem->GetAllocated();
  uint64_t lKnown = 0;
  uint64_t lMode = 0;
  if (const struct statx* lStatus = pRaw->GetRawStatus(); lStatus && (lStatus->stx_mask & STATX_TYPE) != 0) {
    lKnown |= cKeptType;
    lMode = lStatus->stx_mode;
  }
  uint32_t lOwner = 0;
  if (pRaw->GetRawOwnerId(lOwner))
    lKnown |= cKeptOwner;
  AppendKeptNumber(fBytes, lName.size());
  AppendKeptNumber(fBytes, (lMode << 2) | lKnown);
  AppendKeptNumber(fBytes, lAttributes);
  AppendKeptNumber(fBytes, lOwner);
  AppendKeptNumber(fBytes, uint64_t(lSize));
  AppendKeptNumber(fBytes, uint64_t(lAllocated));
  char lChange[sizeof(lLastChange)];
  std::memcpy(lChange, &lLastChange, sizeof(lChange));
  fBytes.append(lChange, sizeof(lChange));
  AppendKeptNumber(fBytes, KeptDifference(lLastAccess, lLastChange));
  AppendKeptNumber(fBytes, KeptDifference(lCreation, lLastChange));
  fBytes.append(lName);
  return true;
}

// ---- TKeptFileList::TReader ------------------------------------------------------------------------

TKeptFileList::TReader::TReader(const TKeptFileList& pList, const QString& pFolderPath)
    : fBytes(pList.fBytes)
    , fFolderPath(pFolderPath.endsWith(u'/') ? pFolderPath : pFolderPath + u'/')
    , fFolderPathLength(fFolderPath.size())
{
}

bool TKeptFileList::TReader::Next()
{
  if (fNext >= fBytes.size()) {
    fHasEntry = false;
    return false;
  }
  size_t lAt = fNext;
  const uint64_t lNameLength = ReadKeptNumber(fBytes, lAt);
  const uint64_t lModeAndKnown = ReadKeptNumber(fBytes, lAt);
  fAttributes = TAttributes(ReadKeptNumber(fBytes, lAt));
  const uint32_t lOwner = uint32_t(ReadKeptNumber(fBytes, lAt));
  fSize = int64_t(ReadKeptNumber(fBytes, lAt));
  fAllocated = int64_t(ReadKeptNumber(fBytes, lAt));
  uint64_t lLastChange = 0;
  if (lAt + sizeof(lLastChange) <= fBytes.size())
    std::memcpy(&lLastChange, fBytes.data() + lAt, sizeof(lLastChange));
  lAt += sizeof(lLastChange);
  fLastChange = lLastChange;
  fLastAccess = KeptFromDifference(ReadKeptNumber(fBytes, lAt), lLastChange);
  fCreation = int64_t(KeptFromDifference(ReadKeptNumber(fBytes, lAt), lLastChange));
  if (lAt + lNameLength > fBytes.size()) {
    fNext = fBytes.size();
    fHasEntry = false;
    return false;
  }
  fName = std::string_view(fBytes.data() + lAt, lNameLength);
  fNext = lAt + lNameLength;
  fHasEntry = true;
  fHasOwner = (lModeAndKnown & cKeptOwner) != 0;
  fStatus = {};
  fStatus.stx_mask = ((lModeAndKnown & cKeptType) != 0 ? STATX_TYPE : 0u) | (fHasOwner ? STATX_UID : 0u);
  fStatus.stx_mode = uint16_t(lModeAndKnown >> 2);
  fStatus.stx_uid = lOwner;
  return true;
}

QString TKeptFileList::TReader::GetObjectName()
{
  return DecodeFileName(fName);
}

QString TKeptFileList::TReader::GetFullPath()
{
  return fFolderPath + GetObjectName();
}

int64_t TKeptFileList::TReader::GetPlainValue(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType, vt_CreationDate))
    return fCreation;
  return NoPlainValue;
}

bool TKeptFileList::TReader::GetRawName(std::string_view& pNameBytes) noexcept
{
  if (!fHasEntry)
    return false;
  pNameBytes = fName;
  return true;
}

bool TKeptFileList::TReader::GetRawOwnerId(uint32_t& pUser) noexcept
{
  if (!fHasEntry || !fHasOwner)
    return false;
  pUser = fStatus.stx_uid;
  return true;
}

// ---- TKeptFileLists -------------------------------------------------------------------------------

TKeptFileLists::TShard& TKeptFileLists::ShardOf(const IFolderData* pFolder) noexcept
{
  // Nodes lie a few hundred bytes apart: the address is mixed before it picks a shard.
  const uint64_t lMixed = (uint64_t(reinterpret_cast<uintptr_t>(pFolder)) >> 4) * 0x9E3779B97F4A7C15ull;
  return fShards[size_t(lMixed >> 60) % cShards];
}

void TKeptFileLists::Restart(bool pKeep)
{
  Drop();
  fKeeping.store(pKeep, std::memory_order_release);
}

void TKeptFileLists::Drop()
{
  // Cleared first: a Put that takes a shard's lock after that shard was emptied sees it.
  fKeeping.store(false, std::memory_order_release);
  for (TShard& lShard : fShards) {
    std::unordered_map<const IFolderData*, TEntry> lGone;
    {
      std::lock_guard lGuard(lShard.Lock);
      lGone.swap(lShard.Lists);
    }
    // The nodes are let go outside the lock.
  }
  // Every Put that found the store keeping has ended by now: each held its shard's lock.
  std::vector<std::unique_ptr<TBlock>> lBlocks;
  std::lock_guard lGuard(fBlockLock);
  lBlocks.swap(fBlocks);
}

void TKeptFileLists::Put(const Ref<IFolderData>& pFolder, const TKeptFileList& pList)
{
  const std::string& lBytes = pList.fBytes;
  if (!pFolder || lBytes.empty())
    return;
  TShard& lShard = ShardOf(pFolder.get());
  std::lock_guard lGuard(lShard.Lock);
  if (!fKeeping.load(std::memory_order_acquire))
    return;
  TEntry& lEntry = lShard.Lists[pFolder.get()];
  TBlock* const lReplaced = lEntry.Block; // a folder scanned again within the scan: its newer list counts
  // The room is taken under the blocks' lock, the bytes are copied after it: every scan
  // thread puts its folders' lists here, and the copy (with the page faults of a new
  // block) held them all up. The block stays while it counts this list, and Drop frees
  // blocks only once it has had this shard's lock. A new block is still made under the
  // lock, so that no thread makes one for nothing: a block made and freed during the scan
  // would move the allocator's threshold for mapping large blocks on their own, and the
  // blocks, then taken from the heap, would not go back to the system as the export
  // takes their lists.
  {
    std::lock_guard lBlocksGuard(fBlockLock);
    if (fBlocks.empty() || fBlocks.back()->Size - fBlocks.back()->Used < lBytes.size()) {
      auto lBlock = std::make_unique<TBlock>();
      lBlock->Size = std::max(cBlockSize, lBytes.size());
      lBlock->Bytes.reset(new char[lBlock->Size]);
      fBlocks.push_back(std::move(lBlock));
    }
    TBlock& lBlock = *fBlocks.back();
    lEntry.Block = &lBlock;
    lEntry.Offset = lBlock.Used;
    lBlock.Used += lBytes.size();
    lBlock.Lists.fetch_add(1, std::memory_order_relaxed);
  }
  std::memcpy(lEntry.Block->Bytes.get() + lEntry.Offset, lBytes.data(), lBytes.size());
  lEntry.Folder = pFolder;
  lEntry.Length = lBytes.size();
  if (lReplaced)
    (void)ListTaken(lReplaced); // rare (a folder read twice in one scan): freed here
}

std::unique_ptr<TKeptFileLists::TBlock> TKeptFileLists::ListTaken(TBlock* pBlock)
{
  if (pBlock->Lists.fetch_sub(1, std::memory_order_acq_rel) != 1)
    return nullptr;
  std::lock_guard lGuard(fBlockLock);
  // The block being filled stays; so does one a Put has just counted a list in.
  if (pBlock == fBlocks.back().get() || pBlock->Lists.load(std::memory_order_acquire) != 0)
    return nullptr;
  const auto lAt = std::find_if(fBlocks.begin(), fBlocks.end(),
                                [pBlock](const std::unique_ptr<TBlock>& pOne) { return pOne.get() == pBlock; });
  if (lAt == fBlocks.end())
    return nullptr;
  std::unique_ptr<TBlock> lEmptied = std::move(*lAt);
  fBlocks.erase(lAt);
  return lEmptied;
}

TKeptFileList TKeptFileLists::Take(const Ref<IFolderData>& pFolder)
{
  TKeptFileList lList;
  Ref<IFolderData> lFolder;
  std::unique_ptr<TBlock> lEmptied;
  TShard& lShard = ShardOf(pFolder.get());
  {
    std::lock_guard lGuard(lShard.Lock);
    if (lShard.Lists.empty())
      return lList;
    const auto lFound = lShard.Lists.find(pFolder.get());
    if (lFound == lShard.Lists.end())
      return lList;
    TEntry& lEntry = lFound->second;
    lList.fBytes.assign(lEntry.Block->Bytes.get() + lEntry.Offset, lEntry.Length);
    lFolder = std::move(lEntry.Folder);
    TBlock* const lBlock = lEntry.Block;
    lShard.Lists.erase(lFound);
    // A block that is no longer filled goes with its last list. Under the shard's lock:
    // Drop frees the blocks only once it has emptied every shard.
    lEmptied = ListTaken(lBlock);
  }
  return lList;
}

size_t TKeptFileLists::Count() const
{
  size_t lCount = 0;
  for (const TShard& lShard : fShards) {
    std::lock_guard lGuard(lShard.Lock);
    lCount += lShard.Lists.size();
  }
  return lCount;
}

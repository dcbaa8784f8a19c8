#include "model/Qiv.StatisticKeys.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.FileNames.h"

#include <QHash>
#include <QLocale>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Lower case by the locale's mapping. Plain ASCII without "I" lowers alike in every
// locale, so the common case needs no locale and allocates nothing when already lower.
QString LocaleLower(const QString& pText)
{
  bool lPlain = true;
  for (QChar lChar : pText)
    if (lChar.unicode() >= 0x80 || lChar == QLatin1Char('I')) {
      lPlain = false;
      break;
    }
  return lPlain ? pText.toLower() : QLocale().toLower(pText);
}

// ASCII without upper-case letters: lower-cases to itself in every locale.
bool IsPlainLower(const QString& pText) noexcept
{
  for (QChar lChar : pText) {
    const char16_t lCode = lChar.unicode();
    if (lCode >= 0x80 || (lCode >= u'A' && lCode <= u'Z'))
      return false;
  }
  return true;
}

uint32_t HashOf(const QString& pText) noexcept
{
  const size_t lHash = qHash(pText, size_t(0x9E3779B9u));
  return static_cast<uint32_t>(lHash ^ (lHash >> 32));
}

// A slot holds the text's hash in the upper half and its id + 1 in the lower one; 0 is an
// empty slot.
constexpr uint64_t SlotOf(uint32_t pHash, TStatisticKeyId pId) noexcept
{
  return (uint64_t(pHash) << 32) | (uint64_t(pId) + 1);
}

struct TSlotTable
{
  explicit TSlotTable(uint32_t pSize)
      : Mask(pSize - 1)
      , Slots(new std::atomic<uint64_t>[pSize])
  {
    for (uint32_t i = 0; i < pSize; ++i)
      Slots[i].store(0, std::memory_order_relaxed);
  }
  const uint32_t Mask;
  std::unique_ptr<std::atomic<uint64_t>[]> Slots;
};

// Texts in chunks that never move: chunk c holds 64 << c texts, so the ids below 2^28 need
// 22 chunks.
constexpr int cFirstChunkBits = 6;
constexpr int cChunks = 23;

class TKeyTable
{
public:
  TKeyTable()
  {
    auto lTable = std::make_unique<TSlotTable>(1024);
    fTable.store(lTable.get(), std::memory_order_release);
    fTables.push_back(std::move(lTable));
  }

  bool TryFind(const QString& pText, uint32_t pHash, TStatisticKeyId& pId) const
  {
    const TSlotTable* lTable = fTable.load(std::memory_order_acquire);
    for (uint32_t i = pHash & lTable->Mask;; i = (i + 1) & lTable->Mask) {
      const uint64_t lSlot = lTable->Slots[i].load(std::memory_order_acquire);
      if (lSlot == 0)
        return false;
      if (uint32_t(lSlot >> 32) == pHash) {
        const auto lId = static_cast<TStatisticKeyId>((lSlot & 0xFFFFFFFFu) - 1);
        if (*TextSlot(lId) == pText) {
          pId = lId;
          return true;
        }
      }
    }
  }

  TStatisticKeyId Intern(const QString& pText)
  {
    const uint32_t lHash = HashOf(pText);
    TStatisticKeyId lId = 0;
    if (TryFind(pText, lHash, lId))
      return lId;
    std::lock_guard lGuard(fMutex);
    if (TryFind(pText, lHash, lId)) // added by another thread meanwhile
      return lId;
    const uint32_t lCount = fCount.load(std::memory_order_relaxed);
    if (lCount >= TStatisticKeys::MaxKeys)
      throw EInvalidOperation(QStringLiteral("Too many different statistics keys (%1).").arg(lCount));
    lId = lCount;
    StoreText(lId, pText);
    if (uint64_t(lCount + 1) * 2 > uint64_t(fTable.load(std::memory_order_relaxed)->Mask) + 1)
      Grow();
    Insert(*fTable.load(std::memory_order_relaxed), lHash, lId);
    fCount.store(lCount + 1, std::memory_order_release);
    return lId;
  }

  QString Text(TStatisticKeyId pId) const
  {
    if (pId >= fCount.load(std::memory_order_acquire))
      throw EArgumentOutOfRangeException(QStringLiteral("Unknown statistics key id %1").arg(pId));
    return *TextSlot(pId);
  }

  uint32_t Count() const noexcept { return fCount.load(std::memory_order_acquire); }

private:
  static void Locate(TStatisticKeyId pId, int& pChunk, uint32_t& pOffset) noexcept
  {
    const uint32_t lBiased = pId + (1u << cFirstChunkBits);
    const int lTop = 31 - std::countl_zero(lBiased);
    pChunk = lTop - cFirstChunkBits;
    pOffset = lBiased - (1u << lTop);
  }
  // The text of an id that has been handed out (its chunk exists).
  const QString* TextSlot(TStatisticKeyId pId) const noexcept
  {
    int lChunk = 0;
    uint32_t lOffset = 0;
    Locate(pId, lChunk, lOffset);
    return fChunks[lChunk].load(std::memory_order_acquire) + lOffset;
  }
  // Under fMutex.
  void StoreText(TStatisticKeyId pId, const QString& pText)
  {
    int lChunk = 0;
    uint32_t lOffset = 0;
    Locate(pId, lChunk, lOffset);
    QString* lTexts = fChunks[lChunk].load(std::memory_order_relaxed);
    if (!lTexts) {
      fOwnedChunks[lChunk] = std::make_unique<QString[]>(size_t(1) << (lChunk + cFirstChunkBits));
      lTexts = fOwnedChunks[lChunk].get();
      fChunks[lChunk].store(lTexts, std::memory_order_release);
    }
    // A text is written once, before its id is published; readers copy it, so its data
    // must not be shared with the caller's string, which another thread may change.
    lTexts[lOffset] = QString(pText.constData(), pText.size());
  }
  // Under fMutex: a table twice as large takes every slot; the old one stays readable for
  // lookups that are still walking it (they fall back to the locked path on a miss).
  void Grow()
  {
    const TSlotTable& lOld = *fTable.load(std::memory_order_relaxed);
    auto lNew = std::make_unique<TSlotTable>((lOld.Mask + 1) * 2);
    for (uint32_t i = 0; i <= lOld.Mask; ++i)
      if (const uint64_t lSlot = lOld.Slots[i].load(std::memory_order_relaxed))
        Insert(*lNew, uint32_t(lSlot >> 32), static_cast<TStatisticKeyId>((lSlot & 0xFFFFFFFFu) - 1));
    fTable.store(lNew.get(), std::memory_order_release);
    fTables.push_back(std::move(lNew));
  }
  static void Insert(TSlotTable& pTable, uint32_t pHash, TStatisticKeyId pId) noexcept
  {
    uint32_t i = pHash & pTable.Mask;
    while (pTable.Slots[i].load(std::memory_order_relaxed) != 0)
      i = (i + 1) & pTable.Mask;
    pTable.Slots[i].store(SlotOf(pHash, pId), std::memory_order_release);
  }

  std::mutex fMutex; // guards interning
  std::atomic<uint32_t> fCount{0};
  std::atomic<TSlotTable*> fTable{nullptr};
  std::vector<std::unique_ptr<TSlotTable>> fTables; // every table made; guarded by fMutex
  std::atomic<QString*> fChunks[cChunks] = {};
  std::unique_ptr<QString[]> fOwnedChunks[cChunks]; // guarded by fMutex
};

TKeyTable& Keys()
{
  static TKeyTable sKeys;
  return sKeys;
}

// User ids and the key of their names: a fixed open-addressed table of atomic slots
// (user id in the upper half, key id + 1 in the lower one), a locked map beyond its
// half.
class TOwnerTable
{
public:
  TOwnerTable()
  {
    for (auto& lSlot : fSlots)
      lSlot.store(0, std::memory_order_relaxed);
  }

  TStatisticKeyId KeyOf(uid_t pUser)
  {
    const auto lUser = static_cast<uint32_t>(pUser);
    const uint32_t lStart = (lUser * 0x9E3779B1u) >> (32 - cBits);
    for (uint32_t i = lStart;; i = (i + 1) & cMask) {
      const uint64_t lSlot = fSlots[i].load(std::memory_order_acquire);
      if (lSlot == 0)
        break;
      if (uint32_t(lSlot >> 32) == lUser)
        return static_cast<TStatisticKeyId>((lSlot & 0xFFFFFFFFu) - 1);
    }
    std::lock_guard lGuard(fMutex);
    if (auto lFound = fOverflow.constFind(lUser); lFound != fOverflow.cend())
      return *lFound;
    const QString lName = UserNameOf(pUser);
    const TStatisticKeyId lId = Keys().Intern(lName.isEmpty() ? ResStr("(none)") : lName);
    if (fUsed * 2 >= cSize) {
      fOverflow.insert(lUser, lId);
      return lId;
    }
    // Under fMutex no other thread inserts, so the first empty slot of the walk is free.
    uint32_t i = lStart;
    for (;; i = (i + 1) & cMask) {
      const uint64_t lSlot = fSlots[i].load(std::memory_order_relaxed);
      if (lSlot == 0)
        break;
      if (uint32_t(lSlot >> 32) == lUser)
        return static_cast<TStatisticKeyId>((lSlot & 0xFFFFFFFFu) - 1);
    }
    fSlots[i].store(SlotOf(lUser, lId), std::memory_order_release);
    ++fUsed;
    return lId;
  }

private:
  static constexpr int cBits = 12;
  static constexpr uint32_t cSize = 1u << cBits;
  static constexpr uint32_t cMask = cSize - 1;
  std::atomic<uint64_t> fSlots[cSize];
  std::mutex fMutex;
  uint32_t fUsed = 0;                         // guarded by fMutex
  QHash<uint32_t, TStatisticKeyId> fOverflow; // guarded by fMutex
};

TOwnerTable& Owners()
{
  static TOwnerTable sOwners;
  return sOwners;
}

} // namespace

TStatisticKeyId TStatisticKeys::Intern(const QString& pText)
{
  return Keys().Intern(pText);
}

bool TStatisticKeys::TryFind(const QString& pText, TStatisticKeyId& pId)
{
  return Keys().TryFind(pText, HashOf(pText), pId);
}

QString TStatisticKeys::Text(TStatisticKeyId pId)
{
  return Keys().Text(pId);
}

uint32_t TStatisticKeys::Count() noexcept
{
  return Keys().Count();
}

QString TStatisticKeys::StoredForm(const QString& pKey, TAssocSizeArrayOptions pOptions)
{
  if (pKey.isEmpty())
    return ResStr("(none)");
  return pOptions.Contains(aoToLower) ? LocaleLower(pKey) : pKey;
}

TStatisticKey TStatisticKeys::KeyOf(const QString& pKey, TAssocSizeArrayOptions pOptions)
{
  if (pKey.isEmpty()) {
    const TStatisticKeyId lNone = Intern(ResStr("(none)"));
    return {lNone, lNone};
  }
  if (!pOptions.Contains(aoToLower) || IsPlainLower(pKey)) { // the common case: no copy, one lookup
    const TStatisticKeyId lKey = Intern(pKey);
    return {lKey, lKey};
  }
  const QString lStored = LocaleLower(pKey);
  const TStatisticKeyId lKey = Intern(lStored);
  return {lKey, lStored == pKey ? lKey : Intern(pKey)};
}

TStatisticKey TStatisticKeys::OwnerKeyOf(uid_t pUser)
{
  const TStatisticKeyId lId = Owners().KeyOf(pUser);
  return {lId, lId};
}

TStatisticKey TStatisticKeys::ExtensionKeyOf(const QString& pFileName)
{
  return KeyOf(TPath::FileExtensionOf(pFileName), TExtensionSizeArray::DefaultOptions());
}

namespace {

// FNV-1a: extensions are a few bytes, for which it costs less than the library's hash.
constexpr uint64_t cExtensionHashBasis = 14695981039346656037ull;
constexpr uint64_t cExtensionHashPrime = 1099511628211ull;

uint64_t ExtensionBytesHashOf(std::string_view pText) noexcept
{
  uint64_t lHash = cExtensionHashBasis;
  for (const char lByte : pText)
    lHash = (lHash ^ uint8_t(lByte)) * cExtensionHashPrime;
  return lHash;
}

// Whether a slot's bytes are pBytes (as long as they: the lengths are compared first). A
// loop over the few bytes of an extension costs less than a call of memcmp.
bool SlotHoldsBytes(const char* pSlot, std::string_view pBytes) noexcept
{
  for (size_t i = 0; i < pBytes.size(); ++i)
    if (pSlot[i] != pBytes[i])
      return false;
  return true;
}

struct TExtensionBytesHash
{
  using is_transparent = void;
  size_t operator()(std::string_view pText) const noexcept { return size_t(ExtensionBytesHashOf(pText)); }
};

// The extension keys one thread has met, by the bytes from the last dot on: a small
// direct-mapped table (one probe, one compare of a few bytes) in front of a map of all of
// them (longer extensions, and the ones a collision pushed out of the table).
struct TThreadExtensionKeys
{
  static constexpr size_t cSlotBytes = 22;
  struct TSlot
  {
    bool Used = false;
    uint8_t Length = 0;
    char Bytes[cSlotBytes];
    TStatisticKey Key;
  };
  std::array<TSlot, 256> Slots;
  std::unordered_map<std::string, TStatisticKey, TExtensionBytesHash, std::equal_to<>> Keys;
};

// Made at the thread's first extension (8 KB of slots): a thread that names none keeps
// none, and the static TLS block every thread copies at its start stays small.
thread_local std::unique_ptr<TThreadExtensionKeys> tExtensionKeys;

} // namespace

TStatisticKey TStatisticKeys::ExtensionKeyOfName(std::string_view pNameBytes)
{
  // The bytes from the last dot on, in one pass from the end, which also hashes them for
  // the thread's table (from the last byte back, the dot left out). A "\" or ":" after
  // the dot may end the extension of a name in a Windows form: the whole name decides then.
  size_t lDot = pNameBytes.size();
  uint64_t lSlotHash = cExtensionHashBasis;
  bool lHasDot = false;
  bool lWindowsDelimiter = false;
  while (lDot > 0) {
    const char lByte = pNameBytes[--lDot];
    if (lByte == '.') {
      lHasDot = true;
      break;
    }
    lWindowsDelimiter = lWindowsDelimiter || lByte == '\\' || lByte == ':';
    lSlotHash = (lSlotHash ^ uint8_t(lByte)) * cExtensionHashPrime;
  }
  if (lWindowsDelimiter)
    return ExtensionKeyOf(DecodeFileName(pNameBytes));
  if (!lHasDot)
    lSlotHash = cExtensionHashBasis;
  const std::string_view lExtension = lHasDot ? pNameBytes.substr(lDot) : std::string_view();
  if (!tExtensionKeys) [[unlikely]]
    tExtensionKeys = std::make_unique<TThreadExtensionKeys>();
  TThreadExtensionKeys& lCache = *tExtensionKeys;
  TThreadExtensionKeys::TSlot& lSlot = lCache.Slots[lSlotHash % lCache.Slots.size()];
  if (lSlot.Used && lSlot.Length == lExtension.size() && SlotHoldsBytes(lSlot.Bytes, lExtension))
    return lSlot.Key;
  auto lFound = lCache.Keys.find(lExtension);
  if (lFound == lCache.Keys.end())
    lFound = lCache.Keys.emplace(std::string(lExtension), ExtensionKeyOf(DecodeFileName(lExtension))).first;
  if (lExtension.size() <= TThreadExtensionKeys::cSlotBytes) {
    lSlot.Used = true;
    lSlot.Length = uint8_t(lExtension.size());
    if (!lExtension.empty())
      std::memcpy(lSlot.Bytes, lExtension.data(), lExtension.size());
    lSlot.Key = lFound->second;
  }
  return lFound->second;
}

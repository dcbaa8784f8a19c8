#include "sizetree/Qiv.CompactName.h"

#include "platform/Platform.FileNames.h"

#include <cstdlib>
#include <cstring>
#include <new>

// One heap block: a 32-bit header (bit 31: the payload is UTF-16, bit 30: a link to the
// block this one replaced follows the payload, bits 0..29: the payload's length in code
// units), then the payload (bytes, or UTF-16 code units), then the link when there is one
// (unaligned: read and written with memcpy). A block never changes after it is published.
struct TCompactName::TBlock
{
  static constexpr uint32_t Utf16Flag = 0x80000000u;
  static constexpr uint32_t ReplacedFlag = 0x40000000u;
  static constexpr uint32_t LengthMask = 0x3FFFFFFFu;

  uint32_t Header;

  uint32_t Length() const noexcept { return Header & LengthMask; }
  bool IsUtf16() const noexcept { return (Header & Utf16Flag) != 0; }
  bool HasReplaced() const noexcept { return (Header & ReplacedFlag) != 0; }
  size_t PayloadBytes() const noexcept { return size_t(Length()) * (IsUtf16() ? sizeof(char16_t) : 1); }
  size_t TotalBytes() const noexcept { return sizeof(TBlock) + PayloadBytes() + (HasReplaced() ? sizeof(TBlock*) : 0); }
  char* Payload() noexcept { return reinterpret_cast<char*>(this) + sizeof(TBlock); }
  const char* Payload() const noexcept { return reinterpret_cast<const char*>(this) + sizeof(TBlock); }
  TBlock* Replaced() const noexcept
  {
    TBlock* lReplaced = nullptr;
    if (HasReplaced())
      std::memcpy(&lReplaced, Payload() + PayloadBytes(), sizeof(lReplaced));
    return lReplaced;
  }
  void SetReplaced(TBlock* pReplaced) noexcept
  {
    std::memcpy(Payload() + PayloadBytes(), &pReplaced, sizeof(pReplaced));
  }
  bool Holds(const void* pData, uint32_t pLength, bool pUtf16) const noexcept
  {
    return Length() == pLength && IsUtf16() == pUtf16 && std::memcmp(Payload(), pData, PayloadBytes()) == 0;
  }
};

namespace {

bool IsEmptyBlock(const void* pBlock, uint32_t pLength) noexcept
{
  return !pBlock || pLength == 0;
}

} // namespace

TCompactName::TBlock* TCompactName::Allocate(uint32_t pLength, bool pUtf16, TBlock* pReplaced)
{
  if (pLength > TBlock::LengthMask)
    throw std::bad_alloc();
  const size_t lPayload = size_t(pLength) * (pUtf16 ? sizeof(char16_t) : 1);
  void* lMemory = std::malloc(sizeof(TBlock) + lPayload + (pReplaced ? sizeof(TBlock*) : 0));
  if (!lMemory)
    throw std::bad_alloc();
  TBlock* lBlock = static_cast<TBlock*>(lMemory);
  lBlock->Header = pLength | (pUtf16 ? TBlock::Utf16Flag : 0u) | (pReplaced ? TBlock::ReplacedFlag : 0u);
  if (pReplaced)
    lBlock->SetReplaced(pReplaced);
  return lBlock;
}

void TCompactName::Publish(TBlock* pBlock, TBlock* pReplaced)
{
  // The release publishes the payload and the link with the pointer.
  while (!fBlock.compare_exchange_weak(pReplaced, pBlock, std::memory_order_release, std::memory_order_acquire)) {
    // Another setter replaced the block meanwhile: link to the block now current.
    if (pBlock->HasReplaced() == (pReplaced != nullptr)) {
      if (pReplaced)
        pBlock->SetReplaced(pReplaced);
      continue;
    }
    // No room for the link (or room for none): a block of the right shape.
    TBlock* lBlock;
    try {
      lBlock = Allocate(pBlock->Length(), pBlock->IsUtf16(), pReplaced);
    } catch (...) {
      std::free(pBlock);
      throw;
    }
    std::memcpy(lBlock->Payload(), pBlock->Payload(), pBlock->PayloadBytes());
    std::free(pBlock);
    pBlock = lBlock;
  }
}

void TCompactName::Free() noexcept
{
  TBlock* lBlock = fBlock.exchange(nullptr, std::memory_order_acquire);
  while (lBlock) {
    TBlock* lReplaced = lBlock->Replaced();
    std::free(lBlock);
    lBlock = lReplaced;
  }
}

TCompactName::TCompactName(const TCompactName& pOther)
{
  const TBlock* lOther = pOther.Current();
  if (!lOther || lOther->Length() == 0)
    return;
  TBlock* lBlock = Allocate(lOther->Length(), lOther->IsUtf16(), nullptr);
  std::memcpy(lBlock->Payload(), lOther->Payload(), lOther->PayloadBytes());
  fBlock.store(lBlock, std::memory_order_release);
}

TCompactName& TCompactName::operator=(const TCompactName& pOther)
{
  if (this == &pOther)
    return *this;
  const TBlock* lOther = pOther.Current();
  if (!lOther) {
    SetBytes({});
    return *this;
  }
  TBlock* lCurrent = fBlock.load(std::memory_order_acquire);
  if (IsEmptyBlock(lCurrent, lCurrent ? lCurrent->Length() : 0) && lOther->Length() == 0)
    return *this;
  if (lCurrent && lCurrent->Holds(lOther->Payload(), lOther->Length(), lOther->IsUtf16()))
    return *this;
  TBlock* lBlock = Allocate(lOther->Length(), lOther->IsUtf16(), lCurrent);
  std::memcpy(lBlock->Payload(), lOther->Payload(), lOther->PayloadBytes());
  Publish(lBlock, lCurrent);
  return *this;
}

TCompactName& TCompactName::operator=(TCompactName&& pOther) noexcept
{
  if (this != &pOther) {
    Free();
    fBlock.store(pOther.fBlock.exchange(nullptr, std::memory_order_relaxed), std::memory_order_release);
  }
  return *this;
}

void TCompactName::Set(QStringView pName)
{
  if (pName.isEmpty()) {
    SetBytes({});
    return;
  }
  const QByteArray lBytes = EncodeFileName(pName);
  if (DecodeFileName(lBytes) == pName) {
    SetBytes(std::string_view(lBytes.constData(), size_t(lBytes.size())));
    return;
  }
  const auto lLength = uint32_t(pName.size());
  TBlock* lCurrent = fBlock.load(std::memory_order_acquire);
  if (lCurrent && lCurrent->Holds(pName.utf16(), lLength, true))
    return;
  TBlock* lBlock = Allocate(lLength, true, lCurrent);
  std::memcpy(lBlock->Payload(), pName.utf16(), size_t(lLength) * sizeof(char16_t));
  Publish(lBlock, lCurrent);
}

void TCompactName::SetBytes(std::string_view pBytes)
{
  TBlock* lCurrent = fBlock.load(std::memory_order_acquire);
  if (pBytes.empty()) {
    // An empty name over a set one is a block of length 0 that keeps the old one.
    if (IsEmptyBlock(lCurrent, lCurrent ? lCurrent->Length() : 0))
      return;
  } else if (lCurrent && lCurrent->Holds(pBytes.data(), uint32_t(pBytes.size()), false)) {
    return;
  }
  if (pBytes.size() > TBlock::LengthMask)
    throw std::bad_alloc();
  TBlock* lBlock = Allocate(uint32_t(pBytes.size()), false, lCurrent);
  if (!pBytes.empty())
    std::memcpy(lBlock->Payload(), pBytes.data(), pBytes.size());
  Publish(lBlock, lCurrent);
}

bool TCompactName::IsEmpty() const noexcept
{
  const TBlock* lBlock = Current();
  return IsEmptyBlock(lBlock, lBlock ? lBlock->Length() : 0);
}

QString TCompactName::ToString() const
{
  const TBlock* lBlock = Current();
  if (!lBlock || lBlock->Length() == 0)
    return {};
  if (lBlock->IsUtf16())
    return QString(reinterpret_cast<const QChar*>(lBlock->Payload()), qsizetype(lBlock->Length()));
  return DecodeFileName(lBlock->Payload(), qsizetype(lBlock->Length()));
}

QByteArray TCompactName::ToBytes() const
{
  const TBlock* lBlock = Current();
  if (!lBlock || lBlock->Length() == 0)
    return {};
  if (lBlock->IsUtf16())
    return EncodeFileName(QString(reinterpret_cast<const QChar*>(lBlock->Payload()), qsizetype(lBlock->Length())));
  return QByteArray(lBlock->Payload(), qsizetype(lBlock->Length()));
}

bool TCompactName::EqualsBytes(std::string_view pBytes) const noexcept
{
  const TBlock* lBlock = Current();
  if (!lBlock || lBlock->Length() == 0)
    return pBytes.empty();
  return !lBlock->IsUtf16() && lBlock->Length() == pBytes.size() &&
         std::memcmp(lBlock->Payload(), pBytes.data(), pBytes.size()) == 0;
}

size_t TCompactName::HeapBytes() const noexcept
{
  size_t lBytes = 0;
  for (const TBlock* lBlock = Current(); lBlock; lBlock = lBlock->Replaced())
    lBytes += lBlock->TotalBytes();
  return lBytes;
}

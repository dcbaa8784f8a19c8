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
};

bool TCompactName::TView::Holds(const void* pData, uint32_t pLength, bool pUtf16) const noexcept
{
  return Length == pLength && (Utf16 == pUtf16 || pLength == 0) &&
         (pLength == 0 || std::memcmp(Data, pData, Bytes()) == 0);
}

// The lowest byte holds the tag and the length (1..7), the seven bytes above it the name,
// first byte lowest.
uintptr_t TCompactName::InlineWord(std::string_view pBytes) noexcept
{
  static_assert(sizeof(uintptr_t) == 8);
  uintptr_t lWord = cInlineTag | (uintptr_t(pBytes.size()) << 1);
  for (size_t i = 0; i < pBytes.size(); ++i)
    lWord |= uintptr_t(static_cast<unsigned char>(pBytes[i])) << (8 * (i + 1));
  return lWord;
}

void TCompactName::Read(uintptr_t pWord, TView& pView) noexcept
{
  if (IsInline(pWord)) {
    pView.Length = uint32_t((pWord & 0x0F) >> 1); // 1..7: bits 1 to 3 of the lowest byte
    pView.Utf16 = false;
    for (uint32_t i = 0; i < pView.Length; ++i)
      pView.Inline[i] = char((pWord >> (8 * (i + 1))) & 0xFF);
    pView.Data = pView.Inline;
    return;
  }
  if (const TBlock* lBlock = reinterpret_cast<const TBlock*>(pWord)) {
    pView.Data = lBlock->Payload();
    pView.Length = lBlock->Length();
    pView.Utf16 = lBlock->IsUtf16();
    return;
  }
  pView.Data = pView.Inline;
  pView.Length = 0;
  pView.Utf16 = false;
}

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

void TCompactName::Publish(TBlock* pBlock, uintptr_t pExpected)
{
  // The release publishes the payload and the link with the word.
  while (!fWord.compare_exchange_weak(pExpected, reinterpret_cast<uintptr_t>(pBlock), std::memory_order_release,
                                      std::memory_order_acquire)) {
    // Another setter replaced the name meanwhile: link to the block now current.
    TBlock* lLink = BlockOf(pExpected);
    if (pBlock->HasReplaced() == (lLink != nullptr)) {
      if (lLink)
        pBlock->SetReplaced(lLink);
      continue;
    }
    // No room for the link (or room for none): a block of the right shape.
    TBlock* lBlock;
    try {
      lBlock = Allocate(pBlock->Length(), pBlock->IsUtf16(), lLink);
    } catch (...) {
      std::free(pBlock);
      throw;
    }
    std::memcpy(lBlock->Payload(), pBlock->Payload(), pBlock->PayloadBytes());
    std::free(pBlock);
    pBlock = lBlock;
  }
}

void TCompactName::Assign(const void* pData, uint32_t pLength, bool pUtf16)
{
  uintptr_t lCurrent = Word();
  for (;;) {
    TView lView;
    Read(lCurrent, lView);
    if (lView.Holds(pData, pLength, pUtf16))
      return;
    TBlock* lKept = BlockOf(lCurrent);
    if (!lKept) {
      // Nothing to keep for readers: an empty or short name goes into the pointer.
      if (pLength == 0 || (!pUtf16 && pLength <= cMaxInlineBytes)) {
        const uintptr_t lWord =
            pLength == 0 ? 0 : InlineWord(std::string_view(static_cast<const char*>(pData), pLength));
        if (fWord.compare_exchange_weak(lCurrent, lWord, std::memory_order_release, std::memory_order_acquire))
          return;
        continue; // another setter won: look again
      }
    }
    // An empty name over a block is a block of length 0 that keeps the old one.
    TBlock* lBlock = Allocate(pLength, pUtf16, lKept);
    if (pLength > 0)
      std::memcpy(lBlock->Payload(), pData, size_t(pLength) * (pUtf16 ? sizeof(char16_t) : 1));
    Publish(lBlock, lCurrent);
    return;
  }
}

void TCompactName::Free() noexcept
{
  TBlock* lBlock = BlockOf(fWord.exchange(0, std::memory_order_acquire));
  while (lBlock) {
    TBlock* lReplaced = lBlock->Replaced();
    std::free(lBlock);
    lBlock = lReplaced;
  }
}

TCompactName::TCompactName(const TCompactName& pOther)
{
  TView lOther;
  Read(pOther.Word(), lOther);
  Assign(lOther.Data, lOther.Length, lOther.Utf16);
}

TCompactName& TCompactName::operator=(const TCompactName& pOther)
{
  if (this == &pOther)
    return *this;
  TView lOther;
  Read(pOther.Word(), lOther);
  Assign(lOther.Data, lOther.Length, lOther.Utf16);
  return *this;
}

TCompactName& TCompactName::operator=(TCompactName&& pOther) noexcept
{
  if (this != &pOther) {
    Free();
    fWord.store(pOther.fWord.exchange(0, std::memory_order_relaxed), std::memory_order_release);
  }
  return *this;
}

void TCompactName::Set(QStringView pName)
{
  if (pName.isEmpty()) {
    SetBytes({});
    return;
  }
  // ASCII, the common case, is its own codec bytes.
  if (pName.size() <= 255) {
    char lAscii[255];
    qsizetype lLength = 0;
    for (const QChar lChar : pName) {
      if (lChar.unicode() >= 0x80)
        break;
      lAscii[lLength++] = char(lChar.unicode());
    }
    if (lLength == pName.size()) {
      SetBytes(std::string_view(lAscii, size_t(lLength)));
      return;
    }
  }
  const QByteArray lBytes = EncodeFileName(pName);
  if (DecodeFileName(lBytes) == pName) {
    SetBytes(std::string_view(lBytes.constData(), size_t(lBytes.size())));
    return;
  }
  Assign(pName.utf16(), uint32_t(pName.size()), true);
}

void TCompactName::SetBytes(std::string_view pBytes)
{
  if (pBytes.size() > TBlock::LengthMask)
    throw std::bad_alloc();
  Assign(pBytes.data(), uint32_t(pBytes.size()), false);
}

bool TCompactName::IsEmpty() const noexcept
{
  TView lView;
  Read(Word(), lView);
  return lView.Length == 0;
}

QString TCompactName::ToString() const
{
  TView lView;
  Read(Word(), lView);
  if (lView.Length == 0)
    return {};
  if (lView.Utf16)
    return QString(reinterpret_cast<const QChar*>(lView.Data), qsizetype(lView.Length));
  return DecodeFileName(lView.Data, qsizetype(lView.Length));
}

QByteArray TCompactName::ToBytes() const
{
  TView lView;
  Read(Word(), lView);
  if (lView.Length == 0)
    return {};
  if (lView.Utf16)
    return EncodeFileName(QString(reinterpret_cast<const QChar*>(lView.Data), qsizetype(lView.Length)));
  return QByteArray(lView.Data, qsizetype(lView.Length));
}

bool TCompactName::EqualsBytes(std::string_view pBytes) const noexcept
{
  TView lView;
  Read(Word(), lView);
  if (lView.Length == 0)
    return pBytes.empty();
  return !lView.Utf16 && lView.Length == pBytes.size() && std::memcmp(lView.Data, pBytes.data(), pBytes.size()) == 0;
}

size_t TCompactName::HeapBytes() const noexcept
{
  size_t lBytes = 0;
  for (const TBlock* lBlock = BlockOf(Word()); lBlock; lBlock = lBlock->Replaced())
    lBytes += lBlock->TotalBytes();
  return lBytes;
}

#include "sizetree/Qiv.CompactName.h"

#include "platform/Platform.FileNames.h"

#include <cstdlib>
#include <cstring>
#include <new>

// One heap block: a 32-bit header (bit 31: the payload is UTF-16, bits 0..30: its length
// in code units), then the payload (bytes, or UTF-16 code units).
struct TCompactName::TBlock
{
  static constexpr uint32_t Utf16Flag = 0x80000000u;
  static constexpr uint32_t LengthMask = 0x7FFFFFFFu;

  uint32_t Header;

  uint32_t Length() const noexcept { return Header & LengthMask; }
  bool IsUtf16() const noexcept { return (Header & Utf16Flag) != 0; }
  size_t PayloadBytes() const noexcept { return size_t(Length()) * (IsUtf16() ? sizeof(char16_t) : 1); }
  char* Payload() noexcept { return reinterpret_cast<char*>(this) + sizeof(TBlock); }
  const char* Payload() const noexcept { return reinterpret_cast<const char*>(this) + sizeof(TBlock); }
};

TCompactName::TBlock* TCompactName::Allocate(uint32_t pLength, bool pUtf16)
{
  if (pLength > TBlock::LengthMask)
    throw std::bad_alloc();
  const size_t lPayload = size_t(pLength) * (pUtf16 ? sizeof(char16_t) : 1);
  void* lMemory = std::malloc(sizeof(TBlock) + lPayload);
  if (!lMemory)
    throw std::bad_alloc();
  TBlock* lBlock = static_cast<TBlock*>(lMemory);
  lBlock->Header = pLength | (pUtf16 ? TBlock::Utf16Flag : 0u);
  return lBlock;
}

void TCompactName::Free() noexcept
{
  std::free(fBlock);
  fBlock = nullptr;
}

TCompactName::TCompactName(const TCompactName& pOther)
{
  if (!pOther.fBlock)
    return;
  fBlock = Allocate(pOther.fBlock->Length(), pOther.fBlock->IsUtf16());
  std::memcpy(fBlock->Payload(), pOther.fBlock->Payload(), pOther.fBlock->PayloadBytes());
}

TCompactName& TCompactName::operator=(const TCompactName& pOther)
{
  if (this != &pOther) {
    TCompactName lCopy(pOther);
    *this = std::move(lCopy);
  }
  return *this;
}

TCompactName& TCompactName::operator=(TCompactName&& pOther) noexcept
{
  if (this != &pOther) {
    Free();
    fBlock = pOther.fBlock;
    pOther.fBlock = nullptr;
  }
  return *this;
}

void TCompactName::Set(QStringView pName)
{
  if (pName.isEmpty()) {
    Free();
    return;
  }
  const QByteArray lBytes = EncodeFileName(pName);
  if (DecodeFileName(lBytes) == pName) {
    SetBytes(std::string_view(lBytes.constData(), size_t(lBytes.size())));
    return;
  }
  TBlock* lBlock = Allocate(uint32_t(pName.size()), true);
  std::memcpy(lBlock->Payload(), pName.utf16(), size_t(pName.size()) * sizeof(char16_t));
  Free();
  fBlock = lBlock;
}

void TCompactName::SetBytes(std::string_view pBytes)
{
  if (pBytes.empty()) {
    Free();
    return;
  }
  TBlock* lBlock = Allocate(uint32_t(pBytes.size()), false);
  std::memcpy(lBlock->Payload(), pBytes.data(), pBytes.size());
  Free();
  fBlock = lBlock;
}

QString TCompactName::ToString() const
{
  if (!fBlock)
    return {};
  if (fBlock->IsUtf16())
    return QString(reinterpret_cast<const QChar*>(fBlock->Payload()), qsizetype(fBlock->Length()));
  return DecodeFileName(fBlock->Payload(), qsizetype(fBlock->Length()));
}

QByteArray TCompactName::ToBytes() const
{
  if (!fBlock)
    return {};
  if (fBlock->IsUtf16())
    return EncodeFileName(ToString());
  return QByteArray(fBlock->Payload(), qsizetype(fBlock->Length()));
}

bool TCompactName::EqualsBytes(std::string_view pBytes) const noexcept
{
  if (!fBlock)
    return pBytes.empty();
  return !fBlock->IsUtf16() && fBlock->Length() == pBytes.size() &&
         std::memcmp(fBlock->Payload(), pBytes.data(), pBytes.size()) == 0;
}

size_t TCompactName::HeapBytes() const noexcept
{
  return fBlock ? sizeof(TBlock) + fBlock->PayloadBytes() : 0;
}

#include "core/base/Qiv.StringUtils.Cipher.h"

#include "core/base/Qiv.StringUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>

// ---- Cipher for stored secrets ---------------------------------------------------------------

namespace {
std::atomic<uint32_t> gCipherConstants{(uint32_t(TStringCipherConstants().Multiplier) << 16) |
                                       TStringCipherConstants().Addend};

QByteArray Cipher(const QByteArray& pInput, uint16_t pKey, bool pEncipher)
{
  const TStringCipherConstants lConstants = GetStringCipherConstants();
  uint16_t lKey = pKey;
  QByteArray lOutput(pInput.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < pInput.size(); ++i) {
    const auto lIn = static_cast<uint8_t>(pInput.at(i));
    const auto lOut = static_cast<uint8_t>(lIn ^ (lKey >> 8));
    lOutput[i] = static_cast<char>(lOut);
    const uint8_t lEnciphered = pEncipher ? lOut : lIn;
    // In unsigned arithmetic: the key's 16 bits promoted to int times the multiplier may
    // pass INT_MAX, and only the low 16 bits of the product are kept.
    lKey = static_cast<uint16_t>((uint32_t(lKey) + lEnciphered) * lConstants.Multiplier + lConstants.Addend);
  }
  return lOutput;
}
} // namespace

TStringCipherConstants GetStringCipherConstants() noexcept
{
  const uint32_t lPacked = gCipherConstants.load(std::memory_order_acquire);
  return {static_cast<uint16_t>(lPacked >> 16), static_cast<uint16_t>(lPacked)};
}

void SetStringCipherConstants(TStringCipherConstants pConstants) noexcept
{
  gCipherConstants.store((uint32_t(pConstants.Multiplier) << 16) | pConstants.Addend, std::memory_order_release);
}

QString StrToHex(const QByteArray& pAnsiText)
{
  return QString::fromLatin1(pAnsiText.toHex().toUpper());
}

QString EncryptString(const QString& pText, uint16_t pKey)
{
  return StrToHex(Cipher(TextToAnsi(pText), pKey, true));
}

QString DecryptString(const QString& pHexText, uint16_t pKey)
{
  const QByteArray lHex = pHexText.toLatin1();
  if (lHex.size() % 2 != 0 || std::any_of(lHex.begin(), lHex.end(), [](char c) { return !std::isxdigit(uchar(c)); }))
    return QString();
  return AnsiToText(Cipher(QByteArray::fromHex(lHex), pKey, false));
}

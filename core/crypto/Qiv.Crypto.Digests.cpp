/*
 * Wraps one-shot libcrypto calls: Sha256 and HmacSha256 size the result up front, let the library
 * write straight into it and compare the reported length, so a caller gets either all 32 bytes or
 * an ECryptProviderException.
 */
#include "core/crypto/Qiv.Crypto.Digests.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.CryptProvider.Interfaces.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace QivCrypto {

namespace {

[[noreturn]] void FailLibrary()
{
  // The error queue belongs to the thread, so an entry left here would turn up in a later,
  // unrelated failure message.
  ERR_clear_error();
  throw ECryptProviderException(ResStr("The cipher library failed."));
}

} // namespace

QByteArray Sha256(const QByteArray& pData)
{
  QByteArray lResult(cSha256Length, '\0');
  unsigned int lLength = 0;
  if (EVP_Digest(pData.constData(), size_t(pData.size()), reinterpret_cast<unsigned char*>(lResult.data()), &lLength,
                 EVP_sha256(), nullptr) != 1 ||
      lLength != unsigned(cSha256Length))
    FailLibrary();
  return lResult;
}

QByteArray HmacSha256(const QByteArray& pKey, const QByteArray& pData)
{
  QByteArray lResult(cSha256Length, '\0');
  unsigned int lLength = 0;
  if (HMAC(EVP_sha256(), pKey.constData(), int(pKey.size()), reinterpret_cast<const unsigned char*>(pData.constData()),
           size_t(pData.size()), reinterpret_cast<unsigned char*>(lResult.data()), &lLength) == nullptr ||
      lLength != unsigned(cSha256Length))
    FailLibrary();
  return lResult;
}

QByteArray Hex(const QByteArray& pBytes)
{
  return pBytes.toHex();
}

} // namespace QivCrypto

// SHA-256 digests and HMAC-SHA256 codes over libcrypto, for the request signatures of the
// cloud stores (each signature is a chain of such codes over texts of the request).
//
// Both take bytes and give the raw digest (32 bytes); Hex gives it as lower-case
// hexadecimal digits. A failure of the library raises ECryptProviderException. No state:
// any thread may call, also at the same time.
#pragma once

#include <QByteArray>

namespace QivCrypto {

inline constexpr int cSha256Length = 32;

QByteArray Sha256(const QByteArray& pData);
QByteArray HmacSha256(const QByteArray& pKey, const QByteArray& pData);
// Lower-case hexadecimal digits of pBytes.
QByteArray Hex(const QByteArray& pBytes);

} // namespace QivCrypto

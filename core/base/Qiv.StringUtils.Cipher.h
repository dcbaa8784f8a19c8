// The cipher for stored secrets (the passwords of the settings files). Any thread may
// encipher and decipher; the constants are process-wide and atomic.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// ---- Cipher for stored secrets -------------------------------------------------------------
// A byte stream cipher with a 16-bit running key K, started with pKey: each byte is
// XORed with the high byte of K, then K := (K + enciphered byte) * M + A (16-bit). The
// text is enciphered as Windows-1252 bytes and written as upper-case hexadecimal.
//
// M and A are a setting of the whole process, default M = 0x9E37 (40503) and A = 0x7F4A
// (32586). Files written with other constants cannot be read back. Any thread may read
// them; set them once at start-up, before any secret is read or written.
struct TStringCipherConstants
{
  uint16_t Multiplier = 0x9E37;
  uint16_t Addend = 0x7F4A;
};
TStringCipherConstants GetStringCipherConstants() noexcept;
void SetStringCipherConstants(TStringCipherConstants pConstants) noexcept;

QString EncryptString(const QString& pText, uint16_t pKey);
// Hexadecimal digits that do not read give an empty text.
QString DecryptString(const QString& pHexText, uint16_t pKey);
QString StrToHex(const QByteArray& pAnsiText);

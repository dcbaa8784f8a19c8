/*
 * Pins down the codec between the raw bytes of a file name and a QString. Valid UTF-8 becomes
 * ordinary text, while each byte that fits no valid sequence becomes one unit, 0xEF00 plus the
 * byte. Characters from U+EF80 to U+EFFF that really occur in a name are taken apart into bytes in
 * the same way, which keeps the mapping reversible. The first tests send exhaustive, boundary and
 * random byte strings through RoundTrips; the later ones compare tables of fixed names.
 */
#include "platform/Platform.FileNames.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Takes numbers instead of a literal, so zero bytes need no explicit length and a hex escape
// cannot swallow the letter after it.
QByteArray Bytes(std::initializer_list<unsigned char> pBytes)
{
  QByteArray lResult;
  for (unsigned char lByte : pBytes)
    lResult.append(char(lByte));
  return lResult;
}

// Reads up to the first zero unit, so a text with a NUL inside has to be built with an explicit
// length instead.
QString U(const char16_t* pText)
{
  return QString::fromUtf16(pText);
}

// A decoded name must be valid UTF-16: every surrogate in a pair.
bool IsValidUtf16(const QString& pText)
{
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar lChar = pText[i];
    if (lChar.isHighSurrogate()) {
      if (i + 1 >= pText.size() || !pText[i + 1].isLowSurrogate())
        return false;
      // Steps over the low half of the pair, which the next round would otherwise take for a lone
      // one.
      ++i;
    } else if (lChar.isLowSurrogate()) {
      return false;
    }
  }
  return true;
}

::testing::AssertionResult RoundTrips(const QByteArray& pBytes)
{
  // The order matters for the messages: invalid UTF-16 is reported first, since encoding such a
  // text would only show a follow-up error. Bytes are printed as hex because many of them are not
  // printable.
  const QString lDecoded = DecodeFileName(pBytes);
  if (!IsValidUtf16(lDecoded))
    return ::testing::AssertionFailure() << "invalid UTF-16 for " << pBytes.toHex(' ').constData();
  const QByteArray lEncoded = EncodeFileName(lDecoded);
  if (lEncoded != pBytes)
    return ::testing::AssertionFailure() << pBytes.toHex(' ').constData() << " came back as "
                                         << lEncoded.toHex(' ').constData();
  // The encoded bytes equal the input by now, so this decodes the same bytes once more and expects
  // the same text.
  if (DecodeFileName(lEncoded) != lDecoded)
    return ::testing::AssertionFailure() << "decoding is not stable for " << pBytes.toHex(' ').constData();
  return ::testing::AssertionSuccess();
}

TEST(FileNameCodec, EveryOneAndTwoByteStringRoundTrips)
{
  EXPECT_TRUE(RoundTrips(QByteArray()));
  // Covers 256 single bytes and 65536 pairs, including zero and the slash, which no Linux file
  // name contains but the codec must still carry.
  for (int a = 0; a < 256; ++a) {
    ASSERT_TRUE(RoundTrips(Bytes({static_cast<unsigned char>(a)})));
    for (int b = 0; b < 256; ++b)
      ASSERT_TRUE(RoundTrips(Bytes({static_cast<unsigned char>(a), static_cast<unsigned char>(b)})));
  }
}

// Three- and four-byte strings over the bytes where UTF-8 has its boundaries.
TEST(FileNameCodec, BoundaryBytesInThreeAndFourByteStringsRoundTrip)
{
  // Trying all four-byte strings would take 2^32 rounds; these 23 values give 12167 strings of
  // three bytes and 279841 of four. With 0xEE, 0xBE and 0xBF they also reach the block from U+EF80
  // to U+EFFF.
  const unsigned char cEdges[] = {0x00, 0x2F, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBE, 0xBF, 0xC0,
                                  0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (unsigned char a : cEdges)
    for (unsigned char b : cEdges)
      for (unsigned char c : cEdges) {
        ASSERT_TRUE(RoundTrips(Bytes({a, b, c})));
        for (unsigned char d : cEdges)
          ASSERT_TRUE(RoundTrips(Bytes({a, b, c, d})));
      }
}

TEST(FileNameCodec, RandomLongerStringsRoundTrip)
{
  // The fixed seed repeats the same strings on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 lRandom(20261216);
  std::uniform_int_distribution<int> lLength(3, 300);
  std::uniform_int_distribution<int> lByte(0, 255);
  std::uniform_int_distribution<int> lHighByte(0x80, 0xFF);
  for (int lRound = 0; lRound < 20000; ++lRound) {
    QByteArray lBytes;
    const int lSize = lLength(lRandom);
    // Every other string mostly high bytes, where the decoder has work to do.
    for (int i = 0; i < lSize; ++i)
      lBytes.append(char(lRound % 2 ? lHighByte(lRandom) : lByte(lRandom)));
    ASSERT_TRUE(RoundTrips(lBytes));
  }
}

TEST(FileNameCodec, DecodesTheTrickyCasesAsSpecified)
{
  struct TCase
  {
    const char* What;
    QByteArray Bytes;
    QString Expected;
  };
  // In "Latin-1 byte", 0xE9 announces a three-byte sequence but b cannot continue it, so 0xE9
  // alone becomes U+EFE9 and b stays text. In "truncated sequence", 0xE2 and 0x82 each become a
  // unit of their own and z is kept. The last two rows are the direct neighbours of the block and
  // must decode as plain characters.
  const TCase cCases[] = {
      {"ASCII", QByteArrayLiteral("a b$\\\"'\n"), QStringLiteral("a b$\\\"'\n")},
      {"two-byte character", Bytes({'x', 0xC3, 0xA9}), QString::fromUtf8("x\xC3\xA9")},
      {"four-byte character", Bytes({0xF0, 0x9F, 0x98, 0x80}), QString::fromUtf8("\xF0\x9F\x98\x80")},
      {"Latin-1 byte", Bytes({'a', 0xE9, 'b'}), U(u"a\uEFE9b")},
      {"stray continuation", Bytes({0x80}), U(u"\uEF80")},
      {"overlong slash", Bytes({0xC0, 0xAF}), U(u"\uEFC0\uEFAF")},
      {"overlong three-byte", Bytes({0xE0, 0x80, 0xAF}), U(u"\uEFE0\uEF80\uEFAF")},
      {"overlong four-byte", Bytes({0xF0, 0x80, 0x80, 0xAF}), U(u"\uEFF0\uEF80\uEF80\uEFAF")},
      {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), U(u"\uEFED\uEFA0\uEF80")},
      {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), U(u"\uEFF4\uEF90\uEF80\uEF80")},
      {"truncated sequence", Bytes({0xE2, 0x82, 'z'}), U(u"\uEFE2\uEF82z")},
      {"truncated at the end", Bytes({'z', 0xF0, 0x9F, 0x98}), U(u"z\uEFF0\uEF9F\uEF98")},
      {"real U+EF80", Bytes({0xEE, 0xBE, 0x80}), U(u"\uEFEE\uEFBE\uEF80")},
      {"real U+EFFF", Bytes({0xEE, 0xBF, 0xBF}), U(u"\uEFEE\uEFBF\uEFBF")},
      {"U+EF7F stays text", Bytes({0xEE, 0xBD, 0xBF}), U(u"\uEF7F")},
      {"U+F000 stays text", Bytes({0xEF, 0x80, 0x80}), U(u"\uF000")},
  };
  for (const TCase& lCase : cCases) {
    // Each row is checked in both directions, so a change to one half of the codec cannot pass
    // unnoticed.
    EXPECT_EQ(DecodeFileName(lCase.Bytes), lCase.Expected) << lCase.What;
    EXPECT_EQ(EncodeFileName(lCase.Expected), lCase.Bytes) << lCase.What;
  }
}

TEST(FileNameCodec, ValidUtf8OutsideTheByteBlockIsPlainText)
{
  // The last name holds U+FFFD, which is a legal character here and no sign of a failed decoding,
  // and both neighbours of the byte block.
  const QString cNames[] = {QStringLiteral("plain.txt"), QString::fromUtf8("Grüße – 日本語 \xF0\x9F\x93\x81"),
                            U(u"\uFFFD\uEF7F\uF000")};
  for (const QString& lName : cNames) {
    EXPECT_EQ(EncodeFileName(lName), lName.toUtf8());
    EXPECT_EQ(DecodeFileName(lName.toUtf8()), lName);
  }
}

TEST(FileNameCodec, StringsOnlyTheCallerCanMakeEncodeSoundly)
{
  // Decoding never produces a lone surrogate; encoding one yields U+FFFD, not broken UTF-8.
  EXPECT_EQ(EncodeFileName(QString(QChar(char16_t(0xD800)))), QByteArray("\xEF\xBF\xBD"));
  // The literal is split because "\xBDa" would be read as one longer hex escape.
  EXPECT_EQ(EncodeFileName(QString(QChar(char16_t(0xDC00))) + u'a'), QByteArray("\xEF\xBF\xBD"
                                                                                "a"));
  // The length 3 keeps the NUL and the b; without it the text would end after a.
  EXPECT_TRUE(FileNameHasNul(QString::fromUtf16(u"a\0b", 3)));
  EXPECT_FALSE(FileNameHasNul(QStringLiteral("ab")));
}

TEST(FileNameCodec, UTF16NamesOfOtherSystemsReadAsTheirMountShowsThem)
{
  // The mount shows UTF-8 bytes; the name is those bytes decoded, so that encoding it again
  // reaches the mount's name exactly.
  const struct
  {
    const char* Name;
    QString Utf16;
    QByteArray MountBytes;
  } lCases[] = {
      {"plain", QStringLiteral("a.txt"), QByteArray("a.txt")},
      {"pair of surrogates", QString::fromUtf16(u"\U0001F4C1"), QByteArray("\xF0\x9F\x93\x81")},
      {"character of the byte block", QString(QChar(char16_t(0xEF80))), QByteArray("\xEE\xBE\x80")},
      {"lone high surrogate", QString(QChar(char16_t(0xD800))) + u'x', QByteArray("\xEF\xBF\xBDx")},
      {"lone low surrogate", QString(QChar(char16_t(0xDC00))), QByteArray("\xEF\xBF\xBD")},
  };
  for (const auto& lCase : lCases) {
    // The result may differ from the UTF-16 name: U+EF80 shows as EE BE 80 on the mount and so
    // becomes U+EFEE, U+EFBE, U+EF80. A lone surrogate arrives as U+FFFD.
    const QString lName = FileNameFromUtf16(lCase.Utf16);
    EXPECT_EQ(EncodeFileName(lName), lCase.MountBytes) << lCase.Name;
    EXPECT_EQ(lName, DecodeFileName(lCase.MountBytes)) << lCase.Name;
  }
}

} // namespace

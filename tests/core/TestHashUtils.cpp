/*
 * Checks digests and hash helpers against published vectors, Qt's own digests and the system's
 * md5sum and sha256sum. The same content is hashed by several routes: a stream, a mapped file, a
 * descriptor, a digest continued over several reads, and many files read side by side. A rule
 * common to the partial reads is that a read length is rounded up to whole buffers or windows and
 * 0 means everything, so expected values are digests of a prefix cut at such a boundary. Tests on
 * the fixture write real files into its folder and remove or reuse them as they go. Failures are
 * told apart by exception type and, for system errors, by code.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/system/Qiv.HashUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <vector>

namespace {

// Hashes bytes through an in-memory device and returns the digest as text. Exceptions from the
// calculation pass through, which the check for an oversized buffer relies on.
QString StreamDigest(const QByteArray& pData, THashType pHashType, int64_t pReadLength = 0,
                     int64_t pBufferSize = THashUtils::cStreamBufferSize)
{
  QBuffer lBuffer;
  lBuffer.setData(pData);
  lBuffer.open(QIODevice::ReadOnly);
  std::array<uint8_t, 32> lHash;
  // The array fits the longest digest, but the span handed on is cut to the exact size of the
  // type, 16 bytes for MD5 and 32 for SHA-256, so that no unwritten bytes reach the text.
  const size_t lLength = pHashType == ht_md5 ? 16 : 32;
  THashUtils::Calculate(&lBuffer, pHashType, pReadLength, std::span<uint8_t>(lHash.data(), lLength), pBufferSize);
  return THashUtils::ToString(std::span<const uint8_t>(lHash.data(), lLength));
}

// Each vector is hashed in one go with the default buffer. The million-byte input is then fed
// through a buffer of 4093 bytes, giving 244 full reads and a last one of 1308. Neither size is a
// multiple of the 64-byte block of SHA-256, so partial blocks must be carried from read to read.
TEST(Hashes, PublishedVectors)
{
  struct TCase
  {
    QByteArray Input;
    THashType HashType;
    const char* Digest;
  };
  const TCase cCases[] = {
      // RFC 1321, appendix A.5
      {"", ht_md5, "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", ht_md5, "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", ht_md5, "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", ht_md5, "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", ht_md5, "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", ht_md5, "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", ht_md5,
       "57edf4a22be3c955ac49da2e2107b67a"},
      // FIPS 180-2, appendix B
      {"", ht_sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", ht_sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", ht_sha256,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {QByteArray(1000000, 'a'), ht_sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(StreamDigest(lCase.Input, lCase.HashType), QString::fromLatin1(lCase.Digest))
        << lCase.Input.left(40).constData();
  // Small buffers split the data; the digest stays.
  EXPECT_EQ(StreamDigest(QByteArray(1000000, 'a'), ht_sha256, 0, 4093),
            QStringLiteral("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

TEST(Hashes, PartialStreamDigestCoversWholeBuffers)
{
  QByteArray lData(10 * 1024 * 1024, Qt::Uninitialized);
  // 251 is prime, so the pattern does not line up with buffers whose size is a power of two, and a
  // skipped or repeated buffer changes the digest.
  for (qsizetype lIndex = 0; lIndex < lData.size(); ++lIndex)
    lData[lIndex] = static_cast<char>(lIndex % 251);
  const QString lFirstBuffer = StreamDigest(lData.left(THashUtils::cStreamBufferSize), ht_md5);
  // A read length does not cut inside a buffer: 1 byte and one full buffer both hash the whole
  // first buffer, and one byte more brings in the whole second one.
  EXPECT_EQ(StreamDigest(lData, ht_md5, 1), lFirstBuffer);
  EXPECT_EQ(StreamDigest(lData, ht_md5, THashUtils::cStreamBufferSize), lFirstBuffer);
  EXPECT_EQ(StreamDigest(lData, ht_md5, THashUtils::cStreamBufferSize + 1),
            StreamDigest(lData.left(2 * THashUtils::cStreamBufferSize), ht_md5));
  // A buffer below 1 hashes nothing; one above 32 bits is refused.
  EXPECT_EQ(StreamDigest(lData, ht_md5, 0, 0), THashUtils::GetEmptyHashString(ht_md5));
  // The value is one above the largest 32-bit number. The cast has to come before the shift,
  // because shifting a 32-bit int by 32 is undefined.
  EXPECT_THROW(StreamDigest(lData, ht_md5, 0, int64_t(1) << 32), EArgumentOutOfRangeException);
}

TEST(Hashes, FNV1a)
{
  EXPECT_EQ(THashUtils::FNV1a32(QStringLiteral("a")), 0xE40C292Cu);
  EXPECT_EQ(THashUtils::FNV1a32(QStringLiteral("foobar")), 0xBF9CF968u);
  EXPECT_EQ(THashUtils::FNV1a(QStringLiteral("a")), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(THashUtils::FNV1a(QStringLiteral("foobar")), 0x85944171f73967e8ull);
  // The byte version agrees with the text version here because each ASCII character is one unit
  // with the same value as its byte.
  EXPECT_EQ(THashUtils::FNV1a("foobar", 6), 0x85944171f73967e8ull);
  // No character means no round, so the untouched start value of the algorithm comes back.
  EXPECT_EQ(THashUtils::FNV1a32(QString()), 0x811c9dc5u);
  EXPECT_EQ(THashUtils::FNV1a(QString()), 0xcbf29ce484222325ull);
  // Each UTF-16 unit is combined whole, not byte by byte.
  const QString lEuro(QChar(0x20AC));
  // One round for one unit: 0x811C9DC5 xor 0x20AC is 0x811CBD69, and multiplied by 0x01000193
  // modulo 2^32 that gives 0xA93E2C4B.
  EXPECT_EQ(THashUtils::FNV1a32(lEuro), 0xA93E2C4Bu);
  EXPECT_EQ(THashUtils::FNV1a(lEuro), 0xaf44214c85cc01cbull);
  // The same unit as two little-endian bytes takes two rounds, so the two versions part as soon as
  // a character lies beyond one byte.
  const char lEuroBytes[] = {char(0xAC), char(0x20)};
  EXPECT_NE(THashUtils::FNV1a(lEuro), THashUtils::FNV1a(lEuroBytes, 2));
  // Five units and so five rounds, although the text takes seven bytes in UTF-8.
  EXPECT_EQ(THashUtils::FNV1a32(QString::fromUtf8("Grüße")), 0x77EE4E78u);
}

TEST(Hashes, BuffersAndTexts)
{
  std::array<uint8_t, 16> lBuffer{};
  // All zeros counts as a valid digest. Only the pattern written by InitializeHash marks a buffer
  // as invalid, and such a buffer turns into empty text.
  EXPECT_FALSE(THashUtils::InvalidHash(lBuffer));
  THashUtils::InitializeHash(lBuffer);
  EXPECT_TRUE(THashUtils::InvalidHash(lBuffer));
  EXPECT_EQ(THashUtils::ToString(lBuffer), QString());
  // Parsing accepts upper-case digits, while output is lower-case, so texts should be compared
  // after a round trip.
  THashUtils::StrToHash(QStringLiteral("00112233445566778899AABBCCDDEEFF"), lBuffer);
  EXPECT_EQ(THashUtils::ToString(lBuffer), QStringLiteral("00112233445566778899aabbccddeeff"));
  // This parser is strict: a pair that is not hexadecimal and a text that is too short both raise,
  // in contrast to Assign of the digest records, which stops quietly.
  EXPECT_THROW(THashUtils::StrToHash(QStringLiteral("0011zz33445566778899aabbccddeeff"), lBuffer), EConvertError);
  EXPECT_THROW(THashUtils::StrToHash(QStringLiteral("0011"), lBuffer), EConvertError);

  std::array<uint8_t, 32> lEmpty{};
  THashUtils::GetEmptyHash(ht_sha256, lEmpty);
  EXPECT_EQ(THashUtils::ToString(lEmpty), THashUtils::GetEmptyHashString(ht_sha256));
  THashUtils::GetEmptyHash(ht_md5, lBuffer);
  EXPECT_EQ(THashUtils::ToString(lBuffer), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  // An unknown type raises here, whereas the algorithm number below answers it with 0, so callers
  // of that one have to test the result.
  EXPECT_THROW(THashUtils::GetEmptyHash(ht_unknown, lBuffer), EUnknownEnumException);
  EXPECT_THROW(THashUtils::GetEmptyHashString(ht_unknown), EUnknownEnumException);

  EXPECT_EQ(THashUtils::HashTypeToAlgorithmID(ht_md5), 0x8003u);
  EXPECT_EQ(THashUtils::HashTypeToAlgorithmID(ht_sha256), 0x800Cu);
  EXPECT_EQ(THashUtils::HashTypeToAlgorithmID(ht_unknown), 0u);
  EXPECT_EQ(THashUtils::HashTypeToBCryptAlgorithmID(ht_sha256), QStringLiteral("SHA256"));
  EXPECT_EQ(THashUtils::ViewTypeToHashType(vt_MD5), ht_md5);
  EXPECT_EQ(THashUtils::ViewTypeToHashType(vt_SHA256), ht_sha256);
  EXPECT_THROW(THashUtils::ViewTypeToHashType(vt_Name), EUnknownEnumException);
}

TEST(Hashes, DigestRecords)
{
  TMD5Hash lHash;
  // A fresh record starts out invalid rather than zeroed, so it cannot be mistaken for a digest
  // that was calculated.
  EXPECT_TRUE(lHash.IsInvalid());
  EXPECT_EQ(lHash.ToString(), QString());
  lHash.Assign(QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
  TMD5Hash lLower;
  lLower.Assign(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_TRUE(lHash.Equals(lLower));
  EXPECT_EQ(lHash.ToString(), THashUtils::GetEmptyHashString(ht_md5));
  // The text starts with d4 1d 8c d9 8f 00 b2 04. Read little-endian, the last of these bytes
  // becomes the highest, which gives 04b2008fd98c1dd4. The low half is bytes 8 to 15, read the
  // same way.
  EXPECT_EQ(lHash.HashValueHigh(), 0x04b2008fd98c1dd4ull); // bytes 0..7, little-endian
  EXPECT_EQ(lHash.HashValueLowInt64(), int64_t(0x7e42f8ec980980e9ull));

  // Assigning text stops at the first pair that is not hexadecimal; the rest stays.
  TMD5Hash lPartial = lHash;
  // The two ff pairs overwrite bytes 0 and 1, and the dashes end the parsing without an error.
  // Bytes 2 to 15 keep their former values, so a bad text leaves a mixed digest behind.
  lPartial.Assign(QStringLiteral("ffff--"));
  EXPECT_EQ(lPartial.ToString(), QStringLiteral("ffff8cd98f00b204e9800998ecf8427e"));

  // The order compares the little-endian halves, not the bytes.
  TMD5Hash lFirstByte;
  lFirstByte.Assign(QStringLiteral("01000000000000000000000000000000"));
  TMD5Hash lSecondByte;
  lSecondByte.Assign(QStringLiteral("00010000000000000000000000000000"));
  // As little-endian numbers the high halves are 1 and 256, so the first record is the smaller
  // one. A comparison byte by byte would give the opposite order.
  EXPECT_EQ(lFirstByte.Compare(lSecondByte), -1);
  EXPECT_EQ(lSecondByte.Compare(lFirstByte), 1);
  EXPECT_EQ(TMD5Comparer::GetInstance()->Compare(lFirstByte, lFirstByte), 0);
  // The comparer is one shared instance, so repeated calls return the same object.
  EXPECT_EQ(TMD5Comparer::GetInstance().get(), TMD5Comparer::GetInstance().get());

  std::array<uint8_t, 16> lBytes{};
  // Only a bare pointer is passed in both directions, without a length, so the caller has to
  // provide room for the full 16 bytes.
  lHash.AssignTo(lBytes.data());
  TMD5Hash lCopy;
  lCopy.Assign(lBytes.data());
  EXPECT_TRUE(lCopy == lHash);

  TSHA256Hash lSha;
  EXPECT_TRUE(lSha.IsInvalid());
  lSha.Assign(THashUtils::GetEmptyHashString(ht_sha256).toUpper());
  EXPECT_EQ(lSha.ToString(), THashUtils::GetEmptyHashString(ht_sha256));
  EXPECT_EQ(lSha.ToString().size(), 64);
  TSHA256Hash lShaOther = lSha;
  // Byte 24 is the lowest byte of the fourth 8-byte field. Flipping its last bit leaves the first
  // three fields equal, so the comparison must reach the fourth to see a difference, and that
  // field changes by exactly its lowest bit.
  lShaOther.HashByteArray[24] ^= 1; // only the last field differs
  EXPECT_NE(lSha.Compare(lShaOther), 0);
  // Which of the two is larger depends on the digest's bytes, so only the symmetry is checked:
  // swapping the operands must flip the sign.
  EXPECT_EQ(lSha.Compare(lShaOther), -lShaOther.Compare(lSha));
  EXPECT_EQ(lSha.HashValueLow2(), lShaOther.HashValueLow2() ^ 1);
}

TEST(Hashes, CombineIgnoresOrderAndInvalidDigests)
{
  const auto lMD5 = [](const char* pText) {
    TMD5Hash lHash;
    lHash.Assign(QString::fromLatin1(QCryptographicHash::hash(QByteArray(pText), QCryptographicHash::Md5).toHex()));
    return lHash;
  };
  const TMD5Hash lA = lMD5("a"), lB = lMD5("b"), lC = lMD5("c");
  // The result depends on the set of digests, not on their order. A default record in the list is
  // skipped as invalid, while leaving out a valid one changes the result.
  const TMD5Hash lCombined = TMD5Hash::Combine({lA, lB, lC});
  EXPECT_TRUE(lCombined.Equals(TMD5Hash::Combine({lC, lA, lB})));
  EXPECT_TRUE(lCombined.Equals(TMD5Hash::Combine({lB, TMD5Hash(), lC, lA})));
  EXPECT_FALSE(lCombined.Equals(TMD5Hash::Combine({lA, lB})));
  // With nothing to combine, the result is the digest of empty input and not an invalid record.
  EXPECT_EQ(TMD5Hash::Combine({}).ToString(), THashUtils::GetEmptyHashString(ht_md5));
  // One digest: the MD5 of its own text.
  EXPECT_EQ(TMD5Hash::Combine({lA}).ToString(),
            QString::fromLatin1(QCryptographicHash::hash(lA.ToString().toUtf8(), QCryptographicHash::Md5).toHex()));
}

class HashFiles : public TFileTestFolder
{
protected:
  // What the system's tool (md5sum, sha256sum) says about the file.
  static QString ToolDigest(const QString& pTool, const QString& pPath)
  {
    // Runs the real tool so that the expected value comes from an independent implementation.
    const TProgramRun lRun = RunProgram(pTool, {pPath});
    // The returned text can never equal a digest, so a missing or failing tool makes the
    // comparison fail and names itself in the message.
    if (!lRun.Succeeded())
      return QStringLiteral("<%1 failed>").arg(pTool);
    // The tool prints the digest, blanks and the file name; the part before the first blank is the
    // digest.
    return QString::fromLatin1(lRun.Output).section(QLatin1Char(' '), 0, 0);
  }
  // pSize bytes whose pattern repeats neither within a read buffer nor across buffers.
  static QByteArray PatternedContent(qsizetype pSize)
  {
    QByteArray lContent(pSize, Qt::Uninitialized);
    // The product alone repeats every 256 bytes. The shifted term adds 1 for each 4096 bytes, so
    // byte 0 is 0 while byte 4096 is 1, and blocks swapped by mistake show up in the digest.
    for (qsizetype lIndex = 0; lIndex < lContent.size(); ++lIndex)
      lContent[lIndex] = static_cast<char>((lIndex * 131 + (lIndex >> 12)) & 0xFF);
    return lContent;
  }
};

TEST_F(HashFiles, FilesAroundTheWindowSizeMatchTheSystemTools)
{
  const int64_t lWindow = THashUtils::cFileWindowSize;
  // The three sizes cover a last window that is one byte short, one that is exactly full, and a
  // second window holding a single byte. Each file is deleted before the next is written, so only
  // one takes up disk space.
  for (const int64_t lSize : {lWindow - 1, lWindow, lWindow + 1}) {
    QByteArray lContent(lSize, Qt::Uninitialized);
    for (int64_t lIndex = 0; lIndex < lSize; ++lIndex)
      lContent[static_cast<qsizetype>(lIndex)] = static_cast<char>((lIndex * 31 + (lIndex >> 20)) & 0xFF);
    const QString lPath = PathOf(QStringLiteral("file-%1").arg(lSize));
    WriteFile(lPath, lContent);
    SCOPED_TRACE(lSize);
    EXPECT_EQ(TMD5::Calculate(lPath, false), ToolDigest(QStringLiteral("md5sum"), lPath));
    EXPECT_EQ(TSHA256::Calculate(lPath, true), ToolDigest(QStringLiteral("sha256sum"), lPath));
    TMD5Hash lRecord;
    TMD5::Calculate(lPath, false, lRecord);
    // The overload that fills a record and the one that returns text must agree on the same file.
    EXPECT_EQ(lRecord.ToString(), TMD5::Calculate(lPath, false));
    ::unlink(EncodeFileName(lPath).constData());
  }
}

TEST_F(HashFiles, EmptyMissingAndUnknown)
{
  // An empty file offers nothing to map or read, yet must yield the digest of empty input instead
  // of an error.
  const QString lEmpty = PathOf(QStringLiteral("empty"));
  WriteFile(lEmpty, QByteArray());
  EXPECT_EQ(TMD5::Calculate(lEmpty, false), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(TSHA256::Calculate(lEmpty, false), THashUtils::GetEmptyHashString(ht_sha256));
  // A try block is used because the code inside the exception has to be checked, which
  // EXPECT_THROW does not allow.
  try {
    TMD5::Calculate(PathOf(QStringLiteral("missing")), false);
    FAIL() << "a missing file was hashed";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_FILE_NOT_FOUND);
  }
  try {
    THashUtils::Calculate(lEmpty, ht_unknown, false);
    FAIL() << "an unknown hash type was accepted";
  } catch (const EInvalidArgumentValue& lError) {
    // The message must name both the parameter and the offending value, so that a log entry is
    // enough to find the wrong call.
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("pHashType")));
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("ht_unknown")));
  }
  std::array<uint8_t, 16> lShort{};
  // The size of the target is checked against the type: 16 bytes would hold an MD5 but not the 32
  // bytes of a SHA-256.
  EXPECT_THROW(THashUtils::Calculate(lEmpty, ht_sha256, false, lShort), EInvalidArgumentValue);
}

TEST_F(HashFiles, MappedDigestsWindowByWindow)
{
  // Mapping offsets must be multiples of the system's granularity, so this is the smallest window
  // the test can ask for. The content then fills three windows and leaves 7 bytes for a fourth.
  const int64_t lGranularity = TSystem::GetMemoryAllocationGranularity();
  QByteArray lContent(3 * lGranularity + 7, 'x');
  // The rest is all the same letter, so this byte makes the first window differ from the others
  // and shows if a digest starts at the wrong one.
  lContent[0] = 'y';
  const QString lPath = PathOf(QStringLiteral("mapped"));
  WriteFile(lPath, lContent);
  // Opens and maps the file anew for each digest, so no check depends on the window an earlier one
  // left mapped.
  const auto lMap = [&](const Ref<ICancellationIndicator>& pToken = nullptr) {
    return Ref<IReadOnlyMemoryMappedFile>(
        Make<TReadOnlyMemoryMappedFile>(TFileHandle::Construct(lPath), static_cast<uint32_t>(lGranularity), pToken));
  };
  const auto lMD5Of = [](const QByteArray& pData) {
    return QString::fromLatin1(QCryptographicHash::hash(pData, QCryptographicHash::Md5).toHex());
  };
  EXPECT_EQ(TMD5::Calculate(lMap(), 0).ToString(), lMD5Of(lContent));
  // The length is rounded up to whole windows: 1 byte covers the first window, and one byte more
  // than a window covers two.
  EXPECT_EQ(TMD5::Calculate(lMap(), 1).ToString(), lMD5Of(lContent.left(lGranularity)));
  EXPECT_EQ(TMD5::Calculate(lMap(), lGranularity + 1).ToString(), lMD5Of(lContent.left(2 * lGranularity)));
  EXPECT_EQ(TSHA256::Calculate(lMap(), 0).ToString(),
            QString::fromLatin1(QCryptographicHash::hash(lContent, QCryptographicHash::Sha256).toHex()));

  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  // The token is cancelled before the work starts, so the outcome does not depend on timing.
  lToken->Cancel();
  try {
    TMD5::Calculate(lMap(lToken), 0);
    FAIL() << "a cancelled digest went on";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_CANCELLED);
  }
}

TEST_F(HashFiles, DescriptorDigestsThroughTheThreadsBuffer)
{
  const int64_t lBuffer = THashUtils::cFileReadBufferSize;
  const QByteArray lContent = PatternedContent(3 * lBuffer + 7);
  const QString lPath = PathOf(QStringLiteral("read"));
  WriteFile(lPath, lContent);
  const auto lDigestOf = [&](THashType pType, int64_t pReadLength,
                             const Ref<ICancellationIndicator>& pToken = nullptr) {
    // A new handle for each call, so that no digest depends on a file position left by an earlier
    // one. Its validity is checked before the raw descriptor is used.
    const Ref<IHandle> lHandle = TFileHandle::Construct(lPath);
    lHandle->CheckValid();
    std::array<uint8_t, 32> lHash;
    const size_t lLength = pType == ht_md5 ? 16 : 32;
    THashUtils::Calculate(lHandle->GetHandle(), pType, pReadLength, std::span<uint8_t>(lHash.data(), lLength), pToken);
    return THashUtils::ToString(std::span<const uint8_t>(lHash.data(), lLength));
  };
  const auto lExpected = [&](qsizetype pLength, QCryptographicHash::Algorithm pAlgorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(lContent.left(pLength), pAlgorithm).toHex());
  };
  struct TCase
  {
    int64_t ReadLength;
    qsizetype Covered; // the bytes the digest must cover: whole buffers from the start
  };
  // With a buffer of B bytes and a file of 3B + 7, the lengths 1 and B cover B, B + 1 covers 2B,
  // and both 0 and 10B cover the whole file. A length past the end is therefore no error.
  for (const TCase& lCase :
       {TCase{0, lContent.size()}, TCase{1, qsizetype(lBuffer)}, TCase{lBuffer, qsizetype(lBuffer)},
        TCase{lBuffer + 1, qsizetype(2 * lBuffer)}, TCase{10 * lBuffer, lContent.size()}}) {
    SCOPED_TRACE(lCase.ReadLength);
    EXPECT_EQ(lDigestOf(ht_md5, lCase.ReadLength), lExpected(lCase.Covered, QCryptographicHash::Md5));
    EXPECT_EQ(lDigestOf(ht_sha256, lCase.ReadLength), lExpected(lCase.Covered, QCryptographicHash::Sha256));
  }
  const QString lEmpty = PathOf(QStringLiteral("empty-read"));
  WriteFile(lEmpty, QByteArray());
  {
    const Ref<IHandle> lHandle = TFileHandle::Construct(lEmpty);
    lHandle->CheckValid();
    TMD5Hash lHash;
    // The record's own byte array is the target, so a successful call turns an invalid record into
    // a valid one. The null token means that the read cannot be cancelled.
    THashUtils::Calculate(lHandle->GetHandle(), ht_md5, 0, lHash.HashByteArray, nullptr);
    EXPECT_EQ(lHash.ToString(), THashUtils::GetEmptyHashString(ht_md5));
  }

  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  lToken->Cancel();
  try {
    lDigestOf(ht_md5, 0, lToken);
    FAIL() << "a cancelled digest went on";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_CANCELLED);
  }
  // A descriptor that cannot be read (a folder's) is an error with the system's code.
  const int lFolder = ::open(EncodeFileName(PathOf(QString())).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lFolder, 0);
  TMD5Hash lHash;
  try {
    THashUtils::Calculate(lFolder, ht_md5, 0, lHash.HashByteArray, nullptr);
    // ADD_FAILURE lets the test go on, whereas FAIL would return at once and leave the descriptor
    // open.
    ADD_FAILURE() << "a folder was hashed";
  } catch (const EOSError& lError) {
    EXPECT_NE(lError.ErrorCode, 0u);
    // A read error must not look like a cancellation, since callers tell the two apart only by
    // this code.
    EXPECT_NE(lError.ErrorCode, uint32_t(ERROR_CANCELLED));
  }
  ::close(lFolder);
  // The failed call must leave the record untouched, still marked invalid, and not hold a digest
  // of what was read before the error.
  EXPECT_TRUE(lHash.IsInvalid());
}

TEST_F(HashFiles, ContinuedDigestsReadEachByteOnce)
{
  const int64_t lBuffer = THashUtils::cFileReadBufferSize;
  const QByteArray lContent = PatternedContent(3 * lBuffer + 7);
  const QString lPath = PathOf(QStringLiteral("continued"));
  WriteFile(lPath, lContent);
  // The read lengths of the reads in turn, and the bytes each digest must cover.
  struct TCase
  {
    // The lengths count from the start of the file, not from the end of the previous read. After a
    // first buffer, the length 2B + 1 therefore ends at 3B, not at 4B.
    std::vector<int64_t> ReadLengths;
    std::vector<qsizetype> Covered;
  };
  const qsizetype lAll = lContent.size();
  for (const THashType lType : {ht_md5, ht_sha256}) {
    const auto lAlgorithm = lType == ht_md5 ? QCryptographicHash::Md5 : QCryptographicHash::Sha256;
    for (const TCase& lCase :
         {TCase{{1, 0}, {qsizetype(lBuffer), lAll}}, TCase{{lBuffer, 2 * lBuffer + 1, 0}, {lBuffer, 3 * lBuffer, lAll}},
          TCase{{2 * lBuffer, 3 * lBuffer}, {2 * lBuffer, 3 * lBuffer}}, TCase{{0}, {lAll}}}) {
      SCOPED_TRACE(std::to_string(lType) + " " + std::to_string(lCase.ReadLengths.front()));
      // One handle and one digest serve all reads of a case, so each read picks up where the last
      // one ended. The interim value must not disturb the running state.
      const Ref<IHandle> lHandle = TFileHandle::Construct(lPath);
      lHandle->CheckValid();
      TContinuedDigest lDigest(lType);
      for (size_t lRead = 0; lRead < lCase.ReadLengths.size(); ++lRead) {
        std::array<uint8_t, 32> lHash;
        const std::span<uint8_t> lSpan(lHash.data(), lType == ht_md5 ? 16 : 32);
        // A digest that has reached its end refuses further reads, and there is no new value to
        // compare then.
        if (lDigest.Ended()) {
          EXPECT_THROW(lDigest.Read(lHandle->GetHandle(), lCase.ReadLengths[lRead], lSpan, nullptr), EInvalidOperation);
          continue;
        }
        lDigest.Read(lHandle->GetHandle(), lCase.ReadLengths[lRead], lSpan, nullptr);
        // The length is the total hashed so far, not the share of the latest read.
        EXPECT_EQ(lDigest.Length(), int64_t(lCase.Covered[lRead]));
        EXPECT_EQ(
            THashUtils::ToString(lSpan),
            QString::fromLatin1(QCryptographicHash::hash(lContent.left(lCase.Covered[lRead]), lAlgorithm).toHex()));
      }
    }
  }
  TContinuedDigest lDigest(ht_md5);
  std::array<uint8_t, 32> lWrong;
  const Ref<IHandle> lHandle = TFileHandle::Construct(lPath);
  lHandle->CheckValid();
  // The target must have exactly the digest's size. A span of 32 bytes has room for an MD5 but is
  // refused all the same.
  EXPECT_THROW(lDigest.Read(lHandle->GetHandle(), 0, lWrong, nullptr), EInvalidArgumentValue);
  // An unknown type is already refused by the constructor, before any file is involved.
  EXPECT_THROW(TContinuedDigest{ht_unknown}, EUnknownEnumException);
}

TEST_F(HashFiles, FileThatShrinksWhileHashedRaisesCode1)
{
  const int64_t lGranularity = TSystem::GetMemoryAllocationGranularity();
  const QString lPath = PathOf(QStringLiteral("shrinking"));
  WriteFile(lPath, QByteArray(4 * lGranularity, 'z'));
  const Ref<IReadOnlyMemoryMappedFile> lFile =
      Make<TReadOnlyMemoryMappedFile>(TFileHandle::Construct(lPath), static_cast<uint32_t>(4 * lGranularity));
  // The order matters: the file object is created at the full size and the file is cut to a
  // quarter afterwards. An object made after the cut would just see a shorter file. Touching
  // mapped pages past the new end raises a signal on POSIX systems, which must arrive here as an
  // exception.
  ASSERT_EQ(::truncate(EncodeFileName(lPath).constData(), lGranularity), 0);
  try {
    TMD5::Calculate(lFile, 0);
    FAIL() << "pages past the end were hashed";
  } catch (const EQivCryptHashException& lError) {
    // The lost pages are reported through the hash exception with its own code, not as a system
    // error like the cancelled digest.
    EXPECT_EQ(lError.ErrorCode, 1u);
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("I/O device error"))) << lError.Message().toStdString();
  }
}

TEST_F(HashFiles, SideBySideDigestsEqualThoseReadAlone)
{
  const qsizetype lBlock = qsizetype(TContinuedDigest::cSideBySideBlock);
  const qsizetype lBuffer = qsizetype(THashUtils::cFileReadBufferSize);
  const QByteArray lBase = PatternedContent(3 * lBuffer + 7);
  const auto Changed = [&lBase](qsizetype pAt) {
    QByteArray lBytes = lBase;
    // The xor value is not zero, so the byte is sure to change and the copy differs from the base
    // in just this place.
    lBytes[pAt] = char(lBytes[pAt] ^ 0x5A);
    return lBytes;
  };
  struct TSet
  {
    const char* Label;
    std::vector<QByteArray> Files; // an empty-named entry: a folder, which cannot be read
    // May be shorter than the list of files. Entries that are not there count as readable, which
    // is why the index is checked before each access.
    std::vector<bool> Unreadable;
  };
  // The sets vary where equal files part: never, at a block's edge, in the first or last byte, by
  // length alone, or in pairs. Digests shared while contents match must be split at the right
  // byte.
  const TSet lSets[] = {
      {"equal", {lBase, lBase, lBase}, {}},
      {"parting at a block, in the last byte, at the first",
       {lBase, Changed(lBlock), lBase, Changed(lBase.size() - 1), Changed(0), Changed(lBlock)},
       {}},
      {"other lengths",
       {lBase, lBase.left(lBase.size() - 1), lBase.left(lBlock), lBase.left(2 * lBlock), lBase.left(1), QByteArray(),
        lBase.left(lBlock)},
       {}},
      {"eight, pairs and one apart",
       {lBase, lBase, Changed(5), Changed(5), Changed(lBuffer), Changed(lBuffer), Changed(lBuffer + 1), lBase},
       {}},
      {"one that cannot be read first", {QByteArray(), lBase, lBase, Changed(lBlock + 3)}, {true, false, false, false}},
  };
  // Five sets, two hash types and four read lengths make 40 runs, each with newly written files
  // and new digests.
  for (const TSet& lSet : lSets)
    for (const THashType lType : {ht_md5, ht_sha256})
      for (const int64_t lReadLength : {int64_t(0), int64_t(1), int64_t(lBuffer), int64_t(lBuffer + 1)}) {
        SCOPED_TRACE(std::string(lSet.Label) + (lType == ht_md5 ? ", md5" : ", sha256") + ", read length " +
                     std::to_string(lReadLength));
        const size_t lLength = lType == ht_md5 ? 16 : 32;
        const auto lAlgorithm = lType == ht_md5 ? QCryptographicHash::Md5 : QCryptographicHash::Sha256;
        const size_t lCount = lSet.Files.size();
        std::vector<int> lDescriptors;
        // The digests are owned through pointers, so the plain addresses collected beside them
        // stay valid while this vector grows.
        std::vector<std::unique_ptr<TContinuedDigest>> lDigests;
        std::vector<TContinuedDigest*> lPointers;
        // Sized at the start and never resized, because the spans below point into its elements.
        std::vector<std::array<uint8_t, 32>> lHashes(lCount);
        std::vector<std::span<uint8_t>> lSpans;
        // Filled with a value that is not success, so that a 0 found later must have been written
        // by the call.
        std::vector<uint32_t> lErrors(lCount, 99);
        for (size_t i = 0; i < lCount; ++i) {
          const bool lUnreadable = i < lSet.Unreadable.size() && lSet.Unreadable[i];
          const QString lPath = PathOf(QStringLiteral("f%1").arg(i));
          if (!lUnreadable)
            WriteFile(lPath, lSet.Files[i]);
          // A folder can be opened for reading, but reading from its descriptor fails. That gives
          // a file that is valid on entry and breaks at the first read.
          const int lDescriptor =
              lUnreadable ? ::open(EncodeFileName(PathOf(QString())).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : ::open(EncodeFileName(lPath).constData(), O_RDONLY | O_CLOEXEC);
          ASSERT_GE(lDescriptor, 0);
          lDescriptors.push_back(lDescriptor);
          lDigests.push_back(std::make_unique<TContinuedDigest>(lType));
          lPointers.push_back(lDigests.back().get());
          // A known filling makes it visible whether the call wrote a value for a file that
          // failed.
          lHashes[i].fill(0xEE);
          lSpans.emplace_back(lHashes[i].data(), lLength);
        }
        // A file that cannot be read is reported in its error slot and does not throw, so the
        // others in the group must still get their digests.
        TContinuedDigest::ReadSideBySide(lDescriptors, lPointers, lReadLength, lSpans, lErrors, nullptr);
        for (size_t i = 0; i < lCount; ++i) {
          SCOPED_TRACE(i);
          if (i < lSet.Unreadable.size() && lSet.Unreadable[i]) {
            EXPECT_NE(lErrors[i], 0u);
            // A failed digest counts as ended, so it cannot be continued from a state that no
            // longer matches the file.
            EXPECT_TRUE(lDigests[i]->Ended());
            EXPECT_EQ(lHashes[i][0], 0xEE); // no value written
            ::close(lDescriptors[i]);
            continue;
          }
          EXPECT_EQ(lErrors[i], 0u);
          // The same file read alone.
          const int lAlone =
              ::open(EncodeFileName(PathOf(QStringLiteral("f%1").arg(i))).constData(), O_RDONLY | O_CLOEXEC);
          ASSERT_GE(lAlone, 0);
          TContinuedDigest lDigest(lType);
          std::array<uint8_t, 32> lHash;
          // Reading alone with the same length must give the same value and cover the same number
          // of bytes, so callers can mix both ways of reading.
          lDigest.Read(lAlone, lReadLength, std::span<uint8_t>(lHash.data(), lLength), nullptr);
          ::close(lAlone);
          EXPECT_EQ(THashUtils::ToString(lSpans[i]),
                    THashUtils::ToString(std::span<const uint8_t>(lHash.data(), lLength)));
          EXPECT_EQ(lDigests[i]->Length(), lDigest.Length());
          EXPECT_EQ(
              THashUtils::ToString(lSpans[i]),
              QString::fromLatin1(
                  QCryptographicHash::hash(lSet.Files[i].left(qsizetype(lDigests[i]->Length())), lAlgorithm).toHex()));
          // A partial digest goes on to the whole file's.
          if (!lDigests[i]->Ended() && lDigests[i]->Length() < lSet.Files[i].size()) {
            // Continues on the descriptor the group used, which is why it is closed only
            // afterwards. Files that shared work until here must each have a complete state of
            // their own, or this final digest would be wrong.
            lDigests[i]->Read(lDescriptors[i], 0, lSpans[i], nullptr);
            EXPECT_EQ(THashUtils::ToString(lSpans[i]),
                      QString::fromLatin1(QCryptographicHash::hash(lSet.Files[i], lAlgorithm).toHex()));
          }
          ::close(lDescriptors[i]);
        }
        // The next run uses the same names, so the files are removed here.
        for (size_t i = 0; i < lCount; ++i)
          ::unlink(EncodeFileName(PathOf(QStringLiteral("f%1").arg(i))).constData());
      }

  // More files than it takes at once, and a digest read already.
  const QString lPath = PathOf(QStringLiteral("one"));
  WriteFile(lPath, lBase);
  const int lDescriptor = ::open(EncodeFileName(lPath).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lDescriptor, 0);
  std::vector<std::unique_ptr<TContinuedDigest>> lOwned;
  std::vector<TContinuedDigest*> lDigests;
  // One entry more than the call accepts, to check the upper limit.
  std::vector<std::array<uint8_t, 32>> lHashes(TContinuedDigest::cSideBySideFiles + 1);
  std::vector<std::span<uint8_t>> lSpans;
  for (size_t i = 0; i <= TContinuedDigest::cSideBySideFiles; ++i) {
    lOwned.push_back(std::make_unique<TContinuedDigest>(ht_md5));
    lDigests.push_back(lOwned.back().get());
    lSpans.emplace_back(lHashes[i].data(), 16);
  }
  // The same descriptor in every slot is enough, as the call has to be refused for its count
  // alone.
  const std::vector<int> lDescriptors(TContinuedDigest::cSideBySideFiles + 1, lDescriptor);
  std::vector<uint32_t> lErrors(lDescriptors.size());
  EXPECT_THROW(TContinuedDigest::ReadSideBySide(lDescriptors, lDigests, 0, lSpans, lErrors, nullptr),
               EInvalidArgumentValue);
  // A cancelled read ends with 1223 before a byte is hashed.
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  // The spans below are cut to two entries, a count the call accepts, so only the cancelled token
  // can end it.
  lToken->Cancel();
  try {
    TContinuedDigest::ReadSideBySide(
        std::span<const int>(lDescriptors.data(), 2), std::span<TContinuedDigest* const>(lDigests.data(), 2), 0,
        std::span<const std::span<uint8_t>>(lSpans.data(), 2), std::span<uint32_t>(lErrors.data(), 2), lToken);
    ADD_FAILURE() << "a cancelled side-by-side read went on";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_CANCELLED);
  }
  // Nothing may have been hashed when the cancellation is reported, so the length still stands at
  // zero.
  EXPECT_EQ(lOwned[0]->Length(), 0);
  lOwned[0] = std::make_unique<TContinuedDigest>(ht_md5);
  // Replacing the owner deleted the old digest, so the plain pointer in this list has to be
  // renewed before it is used again.
  lDigests[0] = lOwned[0].get();
  // Gives the first digest a head start over the second. Files can only be read side by side from
  // the beginning, so one digest that has already read is enough to refuse the group.
  lOwned[0]->Read(lDescriptor, 1, lSpans[0], nullptr);
  EXPECT_THROW(TContinuedDigest::ReadSideBySide(std::span<const int>(lDescriptors.data(), 2),
                                                std::span<TContinuedDigest* const>(lDigests.data(), 2), 0,
                                                std::span<const std::span<uint8_t>>(lSpans.data(), 2),
                                                std::span<uint32_t>(lErrors.data(), 2), nullptr),
               EInvalidOperation);
  ::close(lDescriptor);
}

} // namespace

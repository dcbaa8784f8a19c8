/*
 * Checks file streams, the adapter that presents an IStream as a QIODevice, and the detection of
 * text encodings, mostly by comparing exact bytes. Streams that write live in inner blocks, so
 * they are closed before the file is read back. Failing reads come from fault injection for a
 * path, after a chosen number of good reads, and from a memory stream that can be switched to
 * throw. Detection is checked on raw samples and again through ReadLine, which depends on it for
 * decoding.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.Streams.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/FileTestSupport.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileStream : public TFileTestFolder
{
};

TEST_F(FileStream, AppendEmptiesOrCreates)
{
  const QString lPath = PathOf(QStringLiteral("log.txt"));
  WriteFile(lPath, "old");
  {
    // The flag true keeps the content and writes at its end; false empties the file or creates it,
    // together with the folders that lead to it.
    TQivFileStream lStream(lPath, true);
    lStream.WriteAnsiString("+new");
  }
  EXPECT_EQ(ReadFile(lPath), QByteArray("old+new"));
  {
    TQivFileStream lStream(lPath, false);
    lStream.WriteAnsiString("fresh");
  }
  EXPECT_EQ(ReadFile(lPath), QByteArray("fresh"));
  const QString lNew = PathOf(QStringLiteral("made/for/it.txt"));
  {
    TQivFileStream lStream(lNew, false);
    lStream.WriteAnsiStringLine("x");
  }
  EXPECT_EQ(ReadFile(lNew), QByteArray("x\r\n"));
  // The cast picks the constructor that takes an open mode over the one that takes the append
  // flag. Opening for reading creates nothing.
  EXPECT_THROW(TQivFileStream(PathOf(QStringLiteral("missing")), uint32_t(fmOpenRead)), EOSError);
}

TEST_F(FileStream, ReadLineDetectsTheEncodingAndSplitsLines)
{
  struct TCase
  {
    const char* What;
    QByteArray Content;
    QStringList Lines;
  };
  // Literals are split where a letter such as "e" or "a" would be read as part of the hex escape
  // before it. The UTF-16 case states its length because of its zero bytes: 2 for the mark and 2
  // for each of "a", CR, LF and "b" make 10. Only LF, with a CR right before it, ends a line; a CR
  // elsewhere stays in the text, also at the end of the file.
  const TCase cCases[] = {
      {"UTF-8 with mark",
       QByteArray("\xEF\xBB\xBF"
                  "Gr\xC3\xB6\xC3\x9F"
                  "e\r\nzwei"),
       {QString::fromUtf8("Größe"), QStringLiteral("zwei")}},
      {"UTF-8 without mark", QByteArray("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"ANSI", QByteArray("caf\xE9\r\n"), {QString::fromUtf8("café")}},
      {"UTF-16 LE",
       QByteArray("\xFF\xFE"
                  "a\0\r\0\n\0b\0",
                  10),
       {QStringLiteral("a"), QStringLiteral("b")}},
      {"kept CR", QByteArray("a\rb\r\n\r\nc\r"), {QStringLiteral("a\rb"), QString(), QStringLiteral("c\r")}},
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = PathOf(QString::fromLatin1(lCase.What));
    WriteFile(lPath, lCase.Content);
    TQivFileStream lStream(lPath, uint32_t(fmOpenRead));
    QStringList lLines;
    QString lLine;
    // Only -1 means the end. An empty line is a line like others, so the "kept CR" case does not
    // stop at its second one.
    while (lStream.ReadLine(lLine) != -1)
      lLines.append(lLine);
    EXPECT_EQ(lLines, lCase.Lines) << lCase.What;
    // Reading on at the end keeps giving -1.
    EXPECT_EQ(lStream.ReadLine(lLine), -1) << lCase.What;
  }
  const QString lBigEndian = PathOf(QStringLiteral("be"));
  // Four bytes: the mark FE FF and a big-endian "a". The mark is recognised, but ReadLine refuses
  // the encoding by name.
  WriteFile(lBigEndian, QByteArray("\xFE\xFF\0a", 4));
  TQivFileStream lStream(lBigEndian, uint32_t(fmOpenRead));
  QString lLine;
  try {
    lStream.ReadLine(lLine);
    FAIL() << "no exception";
  } catch (const Exception& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Unknown Encoding TBigEndianUnicodeEncoding"));
  }
}

TEST_F(FileStream, ThePreambleIsWrittenOnceAtTheStart)
{
  const QString lPath = PathOf(QStringLiteral("bom.txt"));
  {
    TQivFileStream lStream(lPath, false);
    // "ä" takes 2 bytes and CR LF 2 more; the 3 bytes of the mark are not in the count.
    EXPECT_EQ(lStream.WriteWideStringLine(QStringLiteral("ä"), true), 4);
    // Asks for the mark again, but the stream is no longer at its start, so none is written.
    lStream.WriteWideStringLine(QStringLiteral("b"), true);
  }
  EXPECT_EQ(ReadFile(lPath), QByteArray("\xEF\xBB\xBF\xC3\xA4\r\nb\r\n"));
  {
    TQivFileStream lStream(lPath, false);
    // A null text still gets its line end.
    lStream.WriteWideStringLine(QString(), false);
  }
  EXPECT_EQ(ReadFile(lPath), QByteArray("\r\n"));
}

// Each encoding's mark is the one detection reads back, and the stream writes it before the
// first text only when asked; ANSI has none, and UTF-8 without a mark is the text alone.
TEST_F(FileStream, EachEncodingsPreambleIsTheMarkDetectionReads)
{
  const struct
  {
    TEncodingKind Encoding;
    QByteArray Mark;
    QByteArray Text; // "a" in the encoding
  } lCases[] = {
      {TEncodingKind::Utf8, QByteArray("\xEF\xBB\xBF"), QByteArray("a")},
      {TEncodingKind::Utf16LE, QByteArray("\xFF\xFE"), QByteArray("a\0", 2)},
      {TEncodingKind::Utf16BE, QByteArray("\xFE\xFF"), QByteArray("\0a", 2)},
      {TEncodingKind::Ansi, QByteArray(), QByteArray("a")},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(EncodingClassName(lCase.Encoding).toStdString());
    EXPECT_EQ(EncodingPreamble(lCase.Encoding), lCase.Mark);
    // Without a mark there is nothing to recognise ANSI by: a plain "a" is detected as UTF-8.
    if (!lCase.Mark.isEmpty()) {
      const TBOM lDetected = TBOM::Detect(lCase.Mark + lCase.Text);
      EXPECT_EQ(lDetected.Encoding, lCase.Encoding);
      EXPECT_EQ(lDetected.Length, lCase.Mark.size());
    }
    const QString lPath = PathOf(QStringLiteral("mark.txt"));
    // Both rounds use the same path; opening without append empties it in between.
    for (const bool lUseBOM : {true, false}) {
      {
        TQivFileStream lStream(lPath, false);
        lStream.SetEncoding(lCase.Encoding);
        // Counts the text alone: in UTF-16 LE each write reports 2, while the file with its mark
        // ends up with 2 + 2 + 2 = 6 bytes.
        EXPECT_EQ(lStream.WriteWideString(QStringLiteral("a"), lUseBOM), lCase.Text.size());
        lStream.WriteWideString(QStringLiteral("a"), lUseBOM);
      }
      EXPECT_EQ(ReadFile(lPath), (lUseBOM ? lCase.Mark : QByteArray()) + lCase.Text + lCase.Text);
    }
  }
}

TEST_F(FileStream, HasSameContentComparesEveryByte)
{
  // The odd length is no multiple of a power of two, so a comparison in blocks of such a size ends
  // with a partly filled one.
  QByteArray lContent(5 * 1024 * 1024 + 17, 'a');
  // 4099 leaves 3 when divided by 256, so the bytes set run 0, 3, 6 and so on: blocks mixed up or
  // read twice would not match.
  for (int i = 0; i < lContent.size(); i += 4099)
    lContent[i] = char(i);
  WriteFile(PathOf(QStringLiteral("one")), lContent);
  WriteFile(PathOf(QStringLiteral("two")), lContent);
  QByteArray lLastDiffers = lContent;
  // Differs in the very last byte, which a comparison that gives up the partial block would miss.
  lLastDiffers[lLastDiffers.size() - 1] = 'b';
  WriteFile(PathOf(QStringLiteral("three")), lLastDiffers);
  // A true beginning of the content, so only the length tells the two apart.
  WriteFile(PathOf(QStringLiteral("short")), lContent.left(100));
  TQivFileStream lOne(PathOf(QStringLiteral("one")), uint32_t(fmOpenRead));
  TQivFileStream lTwo(PathOf(QStringLiteral("two")), uint32_t(fmOpenRead));
  TQivFileStream lThree(PathOf(QStringLiteral("three")), uint32_t(fmOpenRead));
  TQivFileStream lShort(PathOf(QStringLiteral("short")), uint32_t(fmOpenRead));
  EXPECT_TRUE(lOne.HasSameContent(lTwo));
  EXPECT_FALSE(lOne.HasSameContent(lThree));
  EXPECT_FALSE(lOne.HasSameContent(lShort));
}

// A stream opened without following reads only the file that bears the name, and tells
// which file it opened.
TEST_F(FileStream, ANoFollowOpenRefusesALinkAndStatNamesTheFileOpened)
{
  const QString lFile = PathOf(QStringLiteral("file")), lLink = PathOf(QStringLiteral("link"));
  WriteFile(lFile, "bytes");
  ASSERT_EQ(::symlink("file", EncodeFileName(lLink).constData()), 0);
  EXPECT_THROW(TQivFileStream(lLink, uint32_t(fmOpenRead | fmOpenNoFollow)), EOSError);
  TQivFileStream lFollowed(lLink, uint32_t(fmOpenRead));
  TQivFileStream lOwn(lFile, uint32_t(fmOpenRead | fmOpenNoFollow));
  struct stat lExpected;
  // The inode of the file itself. The stream opened through the link must report this one and not
  // the link's.
  ASSERT_EQ(::lstat(EncodeFileName(lFile).constData(), &lExpected), 0);
  for (const TQivFileStream* lStream : {&lFollowed, &lOwn}) {
    // The keyword is needed because the function statx has the same name.
    struct statx lStat;
    ASSERT_EQ(lStream->Stat(STATX_TYPE | STATX_INO, lStat), 0);
    EXPECT_TRUE(S_ISREG(lStat.stx_mode));
    EXPECT_EQ(lStat.stx_ino, lExpected.st_ino);
  }
}

// A read that fails (injected: the file system does not fail on demand) delivers nothing;
// the comparison must not take the streams as equal then.
TEST_F(FileStream, AShortReadCountsAsADifference)
{
  QByteArray lContent(5 * 1024 * 1024 + 17, 'a');
  const QString lOne = PathOf(QStringLiteral("one")), lTwo = PathOf(QStringLiteral("two"));
  WriteFile(lOne, lContent);
  WriteFile(lTwo, lContent);
  struct TCase
  {
    const char* What;
    QStringList Failing; // paths whose read fails
    int Skip;            // reads that pass first
  };
  // Skip counts the good reads: 1 fails the second block, 2 the third and last. The "both" cases
  // are the hard ones, since both streams then come up short alike and what they delivered is
  // equal.
  const TCase cCases[] = {
      {"this stream, second block", {lOne}, 1}, {"other stream, second block", {lTwo}, 1},
      {"both, second block", {lOne, lTwo}, 1},  {"both, last block", {lOne, lTwo}, 2},
      {"both, first block", {lOne, lTwo}, 0},
  };
  for (const TCase& lCase : cCases) {
    TFaultInjection::Clear();
    for (const QString& lPath : lCase.Failing)
      TFaultInjection::Arm(TFaultPoint::Read, lPath, ERROR_IO_DEVICE, 1, lCase.Skip);
    TQivFileStream lFirst(lOne, uint32_t(fmOpenRead));
    TQivFileStream lSecond(lTwo, uint32_t(fmOpenRead));
    EXPECT_FALSE(lFirst.HasSameContent(lSecond)) << lCase.What;
    // No fault is left over, so the failing reads did take place and the result does not come from
    // something else.
    EXPECT_EQ(TFaultInjection::Pending(), 0) << lCase.What;
  }
  TFaultInjection::Clear();
  // The same files without faults are equal, so the differences above came from the reads alone.
  TQivFileStream lFirst(lOne, uint32_t(fmOpenRead));
  TQivFileStream lSecond(lTwo, uint32_t(fmOpenRead));
  EXPECT_TRUE(lFirst.HasSameContent(lSecond));
}

// A stream of another component, held in memory.
class TMemoryStream : public TInterfacedObject, public virtual IStream
{
public:
  QByteArray Data;
  qint64 Position = 0;
  // While set, Read, Write and Seek throw; Size and SetSize go on working.
  bool Broken = false;

  qint64 Read(char* pBuffer, qint64 pCount) override
  {
    Check();
    // A position past the end would make the rest negative, hence the lower bound of 0: such a
    // read delivers nothing.
    const qint64 lCount = std::max<qint64>(0, std::min(pCount, Data.size() - Position));
    std::memcpy(pBuffer, Data.constData() + Position, size_t(lCount));
    Position += lCount;
    return lCount;
  }
  qint64 Write(const char* pBuffer, qint64 pCount) override
  {
    Check();
    // Writes within the data replace bytes in place; one that passes the end makes the data longer
    // first.
    if (Position + pCount > Data.size())
      Data.resize(Position + pCount);
    std::memcpy(Data.data() + Position, pBuffer, size_t(pCount));
    Position += pCount;
    return pCount;
  }
  qint64 Seek(qint64 pOffset, int pOrigin) override
  {
    Check();
    // Origin 0 counts from the start, 1 from the current position, any other from the end: offset
    // -2 with origin 2 in ten bytes gives 8.
    Position = (pOrigin == 0 ? 0 : pOrigin == 1 ? Position : Data.size()) + pOffset;
    return Position;
  }
  qint64 Size() override { return Data.size(); }
  void SetSize(qint64 pSize) override { Data.resize(pSize); }

private:
  void Check() const
  {
    if (Broken)
      throw EOSError::CreateFromCode(ERROR_IO_DEVICE);
  }
};

TEST(OleStream, ReadsWritesAndSeeksThroughTheStream)
{
  Ref<TMemoryStream> lStream = Make<TMemoryStream>();
  lStream->Data = QByteArray("0123456789");
  std::unique_ptr<QIODevice> lDevice = CreateOleStream(lStream);
  EXPECT_EQ(lDevice->size(), 10);
  EXPECT_EQ(lDevice->read(4), QByteArray("0123"));
  ASSERT_TRUE(lDevice->seek(8));
  EXPECT_EQ(lDevice->readAll(), QByteArray("89"));
  ASSERT_TRUE(lDevice->seek(2));
  // Replaces the bytes at 2 and 3 and leaves the length at 10.
  EXPECT_EQ(lDevice->write("ab"), 2);
  EXPECT_EQ(lStream->Data, QByteArray("01ab456789"));
  // Position 10 is the end of the ten bytes, so the next write extends the data.
  lDevice->seek(10);
  lDevice->write("!");
  EXPECT_EQ(lStream->Data, QByteArray("01ab456789!"));
  lStream->Broken = true;
  lDevice->seek(0);
  char lByte;
  // The exception of the stream must not leave the device: a read reports -1 and the message
  // becomes the device's error text.
  EXPECT_EQ(lDevice->read(&lByte, 1), -1);
  EXPECT_EQ(lDevice->errorString(), EOSError::CreateFromCode(ERROR_IO_DEVICE).Message());
  lDevice.reset(); // the device let go of the stream
  // Only the reference held by lStream itself remains.
  EXPECT_EQ(lStream->RefCount(), 1);
  EXPECT_THROW(CreateOleStream(nullptr), EArgumentNilException);
}

TEST(TextDetection, ByteOrderMarksAndUtf8Validity)
{
  struct TCase
  {
    QByteArray Start;
    TEncodingKind Encoding;
    int Length;
  };
  // Together 1000 bytes. The last case adds 0xA4 as number 1001, which completes an "ä" lying
  // across that boundary; it must not turn the text into ANSI.
  QByteArray lCut(999, 'a');
  lCut += "\xC3"; // a sequence cut at the end of the sample
  const TCase cCases[] = {
      {QByteArray("\xEF\xBB\xBFx"), TEncodingKind::Utf8, 3},   {QByteArray("\xFF\xFEx"), TEncodingKind::Utf16LE, 2},
      {QByteArray("\xFE\xFFx"), TEncodingKind::Utf16BE, 2},    {QByteArray("plain"), TEncodingKind::Utf8, 0},
      {QByteArray("caf\xE9 au lait"), TEncodingKind::Ansi, 0}, {lCut + "\xA4", TEncodingKind::Utf8, 0},
  };
  for (const TCase& lCase : cCases) {
    // A mark decides by itself and its length is reported. Without one the length is 0 and
    // well-formed UTF-8 decides: 0xE9 would open a three-byte sequence, but a blank follows, so
    // that text is ANSI.
    const TBOM lBom = TBOM::Detect(lCase.Start);
    EXPECT_EQ(lBom.Encoding, lCase.Encoding) << lCase.Start.left(8).toHex().constData();
    EXPECT_EQ(lBom.Length, lCase.Length) << lCase.Start.left(8).toHex().constData();
  }
}

// ASCII runs are passed over in steps: a sequence after a run of any length is judged the
// same, whether it is well-formed, ill-formed, or cut at the end of the sample.
TEST(TextDetection, Utf8ValidityAfterAsciiRunsOfEveryLength)
{
  // The ill-formed ones are a lead byte without its continuation, an overlong form, an encoded
  // surrogate and a continuation byte alone.
  const struct
  {
    QByteArray Sequence;
    TEncodingKind Encoding;
  } cSequences[] = {
      {QByteArray("\xC3\xA9"), TEncodingKind::Utf8},
      {QByteArray("\xE2\x82\xAC"), TEncodingKind::Utf8},
      {QByteArray("\xF0\x9F\x98\x80"), TEncodingKind::Utf8},
      {QByteArray("\xE9 "), TEncodingKind::Ansi},
      {QByteArray("\xC0\xAF"), TEncodingKind::Ansi},
      {QByteArray("\xED\xA0\x80"), TEncodingKind::Ansi},
      {QByteArray("\x80"), TEncodingKind::Ansi},
  };
  for (const auto& lCase : cSequences)
    for (int lRun = 0; lRun <= 24; ++lRun) {
      // Lengths 0 to 24 put the sequence at every offset within a step of 8 or 16 bytes.
      const QByteArray lRunBytes(lRun, 'a');
      SCOPED_TRACE(testing::Message() << lCase.Sequence.toHex().constData() << " after " << lRun);
      // First with text after the sequence, then with the sequence as the last thing in the
      // sample, where reading on for continuation bytes would pass the end.
      EXPECT_EQ(TBOM::Detect(lRunBytes + lCase.Sequence + "tail text").Encoding, lCase.Encoding);
      EXPECT_EQ(TBOM::Detect(lRunBytes + lCase.Sequence).Encoding, lCase.Encoding);
      // Cut after its first byte at the end of the sample: no fault of the text.
      if (lCase.Sequence.size() > 1 && lCase.Encoding == TEncodingKind::Utf8) {
        EXPECT_EQ(TBOM::Detect(lRunBytes + lCase.Sequence.left(1)).Encoding, TEncodingKind::Utf8);
      }
    }
}

} // namespace

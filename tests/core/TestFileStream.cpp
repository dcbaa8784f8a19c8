#include "core/diagnostics/Qiv.Exceptions.h"
#include "core/files/Qiv.Streams.h"
#include "tests/core/FileTestSupport.h"

namespace {

class FileStream : public TFileTestFolder
{
};

TEST_F(FileStream, AppendEmptiesOrCreates)
{
  const QString lPath = PathOf(QStringLiteral("log.txt"));
  WriteFile(lPath, "old");
  {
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
  const TCase cCases[] = {
    {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF" "Gr\xC3\xB6\xC3\x9F" "e\r\nzwei"), {QString::fromUtf8("Größe"), QStringLiteral("zwei")}},
    {"UTF-8 without mark", QByteArray("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
    {"ANSI", QByteArray("caf\xE9\r\n"), {QString::fromUtf8("café")}},
    {"UTF-16 LE", QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {QStringLiteral("a"), QStringLiteral("b")}},
    {"kept CR", QByteArray("a\rb\r\n\r\nc\r"), {QStringLiteral("a\rb"), QString(), QStringLiteral("c\r")}},
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = PathOf(QString::fromLatin1(lCase.What));
    WriteFile(lPath, lCase.Content);
    TQivFileStream lStream(lPath, uint32_t(fmOpenRead));
    QStringList lLines;
    QString lLine;
    while (lStream.ReadLine(lLine) != -1)
      lLines.append(lLine);
    EXPECT_EQ(lLines, lCase.Lines) << lCase.What;
    EXPECT_EQ(lStream.ReadLine(lLine), -1) << lCase.What;
  }
  const QString lBigEndian = PathOf(QStringLiteral("be"));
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
    EXPECT_EQ(lStream.WriteWideStringLine(QStringLiteral("ä"), true), 4);
    lStream.WriteWideStringLine(QStringLiteral("b"), true);
  }
  EXPECT_EQ(ReadFile(lPath), QByteArray("\xEF\xBB\xBF\xC3\xA4\r\nb\r\n"));
  {
    TQivFileStream lStream(lPath, false);
    lStream.WriteWideStringLine(QString(), false);
  }
  EXPECT_EQ(ReadFile(lPath), QByteArray("\r\n"));
}

TEST_F(FileStream, HasSameContentComparesEveryByte)
{
  QByteArray lContent(5 * 1024 * 1024 + 17, 'a');
  for (int i = 0; i < lContent.size(); i += 4099)
    lContent[i] = char(i);
  WriteFile(PathOf(QStringLiteral("one")), lContent);
  WriteFile(PathOf(QStringLiteral("two")), lContent);
  QByteArray lLastDiffers = lContent;
  lLastDiffers[lLastDiffers.size() - 1] = 'b';
  WriteFile(PathOf(QStringLiteral("three")), lLastDiffers);
  WriteFile(PathOf(QStringLiteral("short")), lContent.left(100));
  TQivFileStream lOne(PathOf(QStringLiteral("one")), uint32_t(fmOpenRead));
  TQivFileStream lTwo(PathOf(QStringLiteral("two")), uint32_t(fmOpenRead));
  TQivFileStream lThree(PathOf(QStringLiteral("three")), uint32_t(fmOpenRead));
  TQivFileStream lShort(PathOf(QStringLiteral("short")), uint32_t(fmOpenRead));
  EXPECT_TRUE(lOne.HasSameContent(lTwo));
  EXPECT_FALSE(lOne.HasSameContent(lThree));
  EXPECT_FALSE(lOne.HasSameContent(lShort));
}

TEST(TextDetection, ByteOrderMarksAndUtf8Validity)
{
  struct TCase
  {
    QByteArray Start;
    TEncodingKind Encoding;
    int Length;
  };
  QByteArray lCut(999, 'a');
  lCut += "\xC3"; // a sequence cut at the end of the sample
  const TCase cCases[] = {
    {QByteArray("\xEF\xBB\xBFx"), TEncodingKind::Utf8, 3}, {QByteArray("\xFF\xFEx"), TEncodingKind::Utf16LE, 2},
    {QByteArray("\xFE\xFFx"), TEncodingKind::Utf16BE, 2},  {QByteArray("plain"), TEncodingKind::Utf8, 0},
    {QByteArray("caf\xE9 au lait"), TEncodingKind::Ansi, 0},       {lCut + "\xA4", TEncodingKind::Utf8, 0},
  };
  for (const TCase& lCase : cCases) {
    const TBOM lBom = TBOM::Detect(lCase.Start);
    EXPECT_EQ(lBom.Encoding, lCase.Encoding) << lCase.Start.left(8).toHex().constData();
    EXPECT_EQ(lBom.Length, lCase.Length) << lCase.Start.left(8).toHex().constData();
  }
}

} // namespace

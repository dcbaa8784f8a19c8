// The decoding behind the file preview panel, without widgets: pictures within the
// allocation limit (a header that claims too much, a format that cannot decode scaled, a
// decompression bomb), drawings without outside references, the text test and decoding,
// and the hits of search terms.
#include "gui/shell/preview/Qiv.Shell.PreviewDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// An ASSERT here leaves only this helper, so a failed write is reported while the calling test
// carries on. gtest needs the void return type for ASSERT.
void WriteFile(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(lFile.write(pBytes), pBytes.size());
}

// Builds one PNG chunk in its order of length, kind, data and checksum, with both numbers
// big-endian. The 13 bytes of an IHDR give the length bytes 00 00 00 0D; a null QByteArray, as for
// IEND, gives length 0.
QByteArray PngChunk(const char* pKind, const QByteArray& pData)
{
  QByteArray lChunk;
  const auto lLength = uint32_t(pData.size());
  lChunk.append(char(lLength >> 24)).append(char(lLength >> 16)).append(char(lLength >> 8)).append(char(lLength));
  // The checksum covers the kind and the data but not the length, so these two are joined first. A
  // wrong checksum would let a reader reject the chunk for that reason instead of the one under
  // test.
  const QByteArray lBody = QByteArray(pKind) + pData;
  lChunk.append(lBody);
  const uLong lCrc = crc32(0, reinterpret_cast<const Bytef*>(lBody.constData()), uInt(lBody.size()));
  lChunk.append(char(lCrc >> 24)).append(char(lCrc >> 16)).append(char(lCrc >> 8)).append(char(lCrc));
  return lChunk;
}

// A grey PNG whose header says pWidth x pHeight, with pRows rows of zeros compressed (all of
// them: a decompression bomb; a few: a header that lies).
QByteArray ZeroPng(uint32_t pWidth, uint32_t pHeight, uint32_t pRows)
{
  QByteArray lHeader;
  for (const uint32_t lValue : {pWidth, pHeight})
    lHeader.append(char(lValue >> 24)).append(char(lValue >> 16)).append(char(lValue >> 8)).append(char(lValue));
  // Eight bits a sample and colour type 0 (grey), then the standard compression, filter and no
  // interlacing. One pixel is thus one byte, which the row length below relies on.
  lHeader.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
  z_stream lStream{};
  deflateInit(&lStream, 9);
  // A PNG row starts with a filter byte, so 12000 pixels take 12001 bytes; the zero there means no
  // filter. The same row is fed again and again, so the picture is never held in memory.
  const QByteArray lRow(int(pWidth) + 1, '\0');
  QByteArray lCompressed;
  QByteArray lBuffer(1 << 16, Qt::Uninitialized);
  // Runs pRows + 1 times: the extra turn has no input and only finishes the stream. With pRows = 4
  // that is four rows, then Z_FINISH.
  for (uint32_t lIndex = 0; lIndex <= pRows; ++lIndex) {
    const bool lLast = lIndex == pRows;
    lStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(lRow.constData()));
    lStream.avail_in = lLast ? 0 : uInt(lRow.size());
    // A completely filled buffer may mean that deflate has more to give, so it is called again
    // until it leaves room. Stopping earlier could lose compressed bytes and the end of the
    // stream.
    do {
      lStream.next_out = reinterpret_cast<Bytef*>(lBuffer.data());
      lStream.avail_out = uInt(lBuffer.size());
      deflate(&lStream, lLast ? Z_FINISH : Z_NO_FLUSH);
      // Only the filled part is taken: the buffer's 65536 bytes less what deflate left unused.
      lCompressed.append(lBuffer.constData(), lBuffer.size() - int(lStream.avail_out));
    } while (lStream.avail_out == 0);
  }
  deflateEnd(&lStream);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", lHeader) + PngChunk("IDAT", lCompressed) +
         PngChunk("IEND", {});
}

// A BMP header of pWidth x pHeight, 32 bits a pixel, without the pixels.
QByteArray BmpHeader(int32_t pWidth, int32_t pHeight)
{
  QByteArray lBytes("BM");
  // Writes the low pSize bytes of a number, lowest first, as BMP wants them: 54 in four bytes is
  // 36 00 00 00.
  const auto lPut = [&lBytes](uint32_t pValue, int pSize) {
    for (int lByte = 0; lByte < pSize; ++lByte)
      lBytes.append(char((pValue >> (8 * lByte)) & 0xFF));
  };
  // The file size the header announces, computed unsigned: 6000 x 6000 at 4 bytes and 54 for the
  // headers make 144,000,054, which still fits 32 bits.
  lPut(54 + uint32_t(pWidth) * uint32_t(pHeight) * 4, 4);
  lPut(0, 4);
  // The pixels start after the file header of 14 bytes and the info header of 40, whose own size
  // comes next.
  lPut(54, 4);
  lPut(40, 4);
  lPut(uint32_t(pWidth), 4);
  lPut(uint32_t(pHeight), 4);
  lPut(1, 2);
  lPut(32, 2);
  lPut(0, 4);
  lPut(0, 4);
  lPut(2835, 4);
  lPut(2835, 4);
  lPut(0, 4);
  lPut(0, 4);
  // Some zeros follow the headers, far fewer than the 144,000,000 bytes of pixels announced for
  // 6000 x 6000.
  lBytes.append(QByteArray(4096, '\0'));
  return lBytes;
}

class PreviewDecodingTest : public ::testing::Test
{
protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test works with a
  // folder that could not be made.
  void SetUp() override { ASSERT_TRUE(fTemp.isValid()); }
  QString Path(const char* pName) const { return fTemp.path() + QLatin1Char('/') + S(pName); }
  // A new folder for each test, removed with its contents when the fixture is destroyed; names can
  // therefore repeat between tests.
  QTemporaryDir fTemp;
};

} // namespace

TEST_F(PreviewDecodingTest, PicturesAreDecodedToFitTheBoxOrRefusedByTheirHeaderBeforeDecoding)
{
  QImage lPhoto(1200, 600, QImage::Format_RGB32);
  lPhoto.fill(Qt::red);
  ASSERT_TRUE(lPhoto.save(Path("photo.png")));
  ASSERT_TRUE(lPhoto.save(Path("photo.jpg"), "jpeg"));
  // The header announces 3,600 megapixels, but only four rows of 60,001 bytes stand behind it. A
  // refusal with the announced size shows that the header was enough.
  WriteFile(Path("claims-60000.png"), ZeroPng(60000, 60000, 4));
  // Here the rows are all present, so the file keeps its header's promise and is refused for its
  // size alone.
  WriteFile(Path("bomb.png"), ZeroPng(12000, 12000, 12000));
  WriteFile(Path("wide.bmp"), BmpHeader(6000, 6000));
  // The signature is right but no chunk follows, so there is no size to report: the kind expected
  // is None, not Refused.
  WriteFile(Path("noise.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + " not a picture");
  struct TCase
  {
    const char* Name;
    TPreviewKind Kind;
    // An empty QSize is invalid, and the loop below uses that as a mark: without Own the size is
    // not compared, without Shown the picture must be null.
    QSize Own;
    QSize Shown;
  };
  const TCase lCases[] = {
      {"photo.png", TPreviewKind::Image, {1200, 600}, {300, 150}},
      {"photo.jpg", TPreviewKind::Image, {1200, 600}, {300, 150}},
      // More pixels than any preview takes: refused from the header.
      {"claims-60000.png", TPreviewKind::Refused, {60000, 60000}, {}},
      // A small file that inflates to 144 megapixels.
      {"bomb.png", TPreviewKind::Refused, {12000, 12000}, {}},
      // Under the pixel cap, but BMP decodes whole: 144 MB would be allocated.
      {"wide.bmp", TPreviewKind::Refused, {6000, 6000}, {}},
      {"noise.png", TPreviewKind::None, {}, {}},
      {"missing.png", TPreviewKind::None, {}, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The box is square and the photo twice as wide as high, so the width decides: the scale is
    // the smaller of 300/1200 and 300/600, giving 300 x 150.
    const TPreviewPicture lPicture = DecodePreviewImage(Path(lCase.Name), QSize(300, 300));
    EXPECT_EQ(lPicture.Kind, lCase.Kind);
    if (lCase.Own.isValid()) {
      EXPECT_EQ(lPicture.OwnSize, lCase.Own);
    }
    if (lCase.Shown.isValid()) {
      EXPECT_EQ(lPicture.Picture.size(), lCase.Shown);
    } else {
      EXPECT_TRUE(lPicture.Picture.isNull());
    }
    // An error text goes with each case that yields no picture, the missing file included, and a
    // decoded picture has none.
    EXPECT_EQ(lPicture.Error.isEmpty(), lCase.Kind == TPreviewKind::Image);
  }
  // Pictures are never enlarged.
  EXPECT_EQ(DecodePreviewImage(Path("photo.png"), QSize(4000, 4000)).Picture.size(), QSize(1200, 600));
}

TEST_F(PreviewDecodingTest, DrawingsLoseEveryReferenceOutsideTheDocument)
{
  QImage lRed(16, 16, QImage::Format_RGB32);
  lRed.fill(Qt::red);
  ASSERT_TRUE(lRed.save(Path("red.png")));
  // The same red picture is also held as PNG bytes in memory, to be embedded as a data URL. One
  // source file thus tests both the reference that must go and the one that must stay.
  QByteArray lInline;
  {
    QBuffer lBuffer(&lInline);
    lBuffer.open(QIODevice::WriteOnly);
    lRed.save(&lBuffer, "png");
  }
  const QByteArray lDataUrl = "data:image/png;base64," + lInline.toBase64();
  // The pictures lie side by side so that pixels can tell them apart: the file's and the network's
  // cover x 0 to 20, the embedded one x 20 to 40. The blue rectangle behind #r is 4 x 4 in the
  // corner and reaches neither point checked later.
  const QByteArray lSvg = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n"
                          "<?xml-stylesheet href=\"style.css\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"40\" height=\"20\">"
                          "<defs><rect id=\"r\" width=\"4\" height=\"4\" fill=\"blue\"/></defs>"
                          "<image xlink:href=\"" +
                          Path("red.png").toUtf8() +
                          "\" x=\"0\" y=\"0\" width=\"20\" height=\"20\"/>"
                          "<image href=\"http://127.0.0.1:9/x.png\" x=\"0\" y=\"0\" width=\"20\" height=\"20\"/>"
                          "<image xlink:href=\"" +
                          lDataUrl +
                          "\" x=\"20\" y=\"0\" width=\"20\" height=\"20\"/>"
                          "<use xlink:href=\"#r\"/><use xlink:href=\"other.svg#r\" x=\"10\"/></svg>";
  int lDropped = 0;
  const QByteArray lSafe = WithoutExternalReferences(lSvg, &lDropped);
  ASSERT_FALSE(lSafe.isEmpty());
  EXPECT_FALSE(lSafe.contains("red.png"));
  EXPECT_FALSE(lSafe.contains("127.0.0.1"));
  EXPECT_FALSE(lSafe.contains("other.svg"));
  EXPECT_FALSE(lSafe.contains("ENTITY"));
  EXPECT_FALSE(lSafe.contains("style.css"));
  // A reference to an id within the drawing stays, while other.svg#r goes although it ends in the
  // same fragment.
  EXPECT_TRUE(lSafe.contains("#r"));
  EXPECT_TRUE(lSafe.contains(lDataUrl));
  // The document type, the style sheet, two images and one use.
  EXPECT_EQ(lDropped, 5);
  // The rect is never closed, so this is not well-formed XML; the answer is empty rather than a
  // partly filtered drawing.
  EXPECT_TRUE(WithoutExternalReferences("<svg><rect></svg>").isEmpty());

  // Rendered: the file's picture is not there, the inline one is.
  WriteFile(Path("outside.svg"), lSvg);
  const TPreviewPicture lPicture = RenderPreviewSvg(Path("outside.svg"), QSize(40, 20));
  ASSERT_EQ(lPicture.Kind, TPreviewKind::Svg);
  EXPECT_EQ(lPicture.OwnSize, QSize(40, 20));
  ASSERT_EQ(lPicture.Picture.size(), QSize(40, 20));
  // Full transparency at (10, 10) shows that neither outside picture was drawn, since both would
  // cover this point; (30, 10) lies within the embedded one.
  EXPECT_EQ(qAlpha(lPicture.Picture.pixel(10, 10)), 0);
  EXPECT_EQ(lPicture.Picture.pixelColor(30, 10).rgb(), QColor(Qt::red).rgb());
  // A drawing is made at the box's size, larger than its own too.
  EXPECT_EQ(RenderPreviewSvg(Path("outside.svg"), QSize(400, 400)).Picture.size(), QSize(400, 200));
  WriteFile(Path("broken.svg"), "<svg><g></svg>");
  EXPECT_EQ(RenderPreviewSvg(Path("broken.svg"), QSize(40, 20)).Kind, TPreviewKind::None);
}

TEST_F(PreviewDecodingTest, TheTextTestLooksForAByteOrderMarkOrBytesThatTextNeverHolds)
{
  struct TCase
  {
    const char* Name;
    QByteArray Bytes;
    bool Text;
  };
  // Arrays with a zero inside are given their length, because a plain literal would end at the
  // zero. The literals "a\x01" and "b" are split because the b would otherwise be read as another
  // hex digit. The utf16 case holds the same byte 01 that fails "control"; its mark makes the
  // difference.
  const TCase lCases[] = {
      {"plain", "line one\r\n\tline two\n", true},
      {"nul", QByteArray("a\0b", 3), true},
      {"control",
       "a\x01"
       "b",
       false},
      {"ff",
       "a\xFF"
       "b",
       false},
      {"utf16",
       QByteArray("\xFF\xFE"
                  "a\0\x01\0",
                  6),
       true},
      // A bad byte after the first 1000 is not looked at.
      {"late", QByteArray(1000, 'a') + "\x01", true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    WriteFile(Path(lCase.Name), lCase.Bytes);
    EXPECT_EQ(PreviewTextCanLoad(Path(lCase.Name)), lCase.Text);
  }
  // A missing file and a folder both answer no.
  EXPECT_FALSE(PreviewTextCanLoad(Path("missing")));
  EXPECT_FALSE(PreviewTextCanLoad(fTemp.path()));
}

TEST_F(PreviewDecodingTest, TextIsDecodedByItsMarkOrContentAndCutAfterTheFirstMebibyte)
{
  struct TCase
  {
    const char* Name;
    QByteArray Bytes;
    QString Text;
  };
  // In the latin-1 case E9 is followed by a space, which cannot continue a UTF-8 sequence, so the
  // bytes are read as Latin-1. Both UTF-16 cases hold the same two characters with their bytes
  // swapped, and no expected text contains the mark.
  const TCase lCases[] = {
      {"utf-8 without mark", "caf\xC3\xA9 cr\xC3\xA8me", S("café crème")},
      {"latin-1", "caf\xE9 cr\xE8me", S("café crème")},
      {"utf-8 mark", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", S("été")},
      {"utf-16le", QByteArray("\xFF\xFE\xE9\0t\0", 6), S("ét")},
      {"utf-16be", QByteArray("\xFE\xFF\0\xE9\0t", 6), S("ét")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(DecodePreviewText(lCase.Bytes), lCase.Text);
  }
  // Line breaks become one character each; more than a mebibyte is cut, a character cut in
  // two left out.
  QByteArray lLong = "one\r\ntwo\n";
  // The x's fill up to one byte below the limit, so C3 is the last byte inside it and A9 the first
  // outside: the é is cut in half.
  lLong += QByteArray(int(cMaxPreviewText) - lLong.size() - 1, 'x') + "\xC3\xA9 and more";
  WriteFile(Path("long.txt"), lLong);
  const TPreviewText lText = ReadPreviewText(Path("long.txt"));
  ASSERT_TRUE(lText.Ok);
  EXPECT_TRUE(lText.Truncated);
  EXPECT_TRUE(lText.Text.startsWith(S("one\ntwo\nxxx")));
  // Of cMaxPreviewText bytes, one goes with the halved é and one with the \r\n that became a
  // single \n, which leaves two fewer characters.
  EXPECT_EQ(lText.Text.size(), cMaxPreviewText - 2);
  EXPECT_FALSE(lText.Text.contains(QChar::ReplacementCharacter));
}

TEST(PreviewHitsTest, HitsFollowTheOptionsAndAHitThatStartsWhereTheLastEndsJoinsIt)
{
  struct TCase
  {
    const char* Name;
    QString Text;
    QString Term;
    TSelectionOptions Options;
    // Each pair is a start and a length, after joining. Found counts the matches before joining:
    // "abab x ab" has three matches of "ab" but two pairs, {0, 4} and {7, 2}.
    QList<std::pair<int, int>> Hits;
    int Found;
  };
  TSelectionOptions lIgnoreCase;
  lIgnoreCase.IgnoreCase = true;
  TSelectionOptions lWholeWord;
  lWholeWord.WholeWord = true;
  lWholeWord.IgnoreCase = true;
  TSelectionOptions lRegEx;
  lRegEx.RegEx = true;
  // In the whole-word case the underscore counts as part of a word and the full stop does not, so
  // cat_s is passed over and the cat at 17 is found. In "AB12cd 9" the matches AB, 12 and cd touch
  // and become {0, 6}, with 9 apart.
  const TCase lCases[] = {
      // Overlapping: each search starts one past the last hit's start.
      {"overlapping", S("aaaa"), S("aa"), {}, {{0, 2}, {1, 2}, {2, 2}}, 3},
      {"adjacent joined", S("abab x ab"), S("ab"), {}, {{0, 4}, {7, 2}}, 3},
      {"case kept", S("Tag tag TAG"), S("tag"), {}, {{4, 3}}, 1},
      {"case ignored", S("Tag tag TAG"), S("tag"), lIgnoreCase, {{0, 3}, {4, 3}, {8, 3}}, 3},
      {"whole words", S("cat concat cat_s cat."), S("cat"), lWholeWord, {{0, 3}, {17, 3}}, 2},
      // Regular expressions ignore case always; adjacent matches are one hit.
      {"regex joined", S("AB12cd 9"), S("[a-z]+|\\d+"), lRegEx, {{0, 6}, {7, 1}}, 4},
      {"regex never empty", S("abc"), S("x*"), lRegEx, {}, 0},
      {"invalid regex", S("abc"), S("("), lRegEx, {}, 0},
      {"nothing", S("abc"), S("z"), {}, {}, 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Starts at a value no case expects, so a search that leaves the count unset fails even where
    // 0 is right.
    int lFound = -1;
    EXPECT_EQ(FindPreviewHits(lCase.Text, lCase.Term, lCase.Options, &lFound), lCase.Hits);
    EXPECT_EQ(lFound, lCase.Found);
  }
}

TEST_F(PreviewDecodingTest, TheMimeTypeChoosesThePreviewTheNameOnlyWhenTheContentSaysNothing)
{
  QImage lPhoto(8, 8, QImage::Format_RGB32);
  lPhoto.fill(Qt::blue);
  ASSERT_TRUE(lPhoto.save(Path("photo.png")));
  // The format is named because save() would otherwise take it from the extension, which this file
  // lacks.
  ASSERT_TRUE(lPhoto.save(Path("photo-without-extension"), "png"));
  WriteFile(Path("drawing.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  WriteFile(Path("code.cpp"), "int main() { return 0; }\n");
  // Only the first line of a PDF, since the file is classified here and not rendered.
  WriteFile(Path("doc.pdf"), "%PDF-1.4\n");
  WriteFile(Path("data.bin"), QByteArray("\x01\x02\x03\x04", 4));
  struct TCase
  {
    const char* Name;
    TPreviewKind Kind;
  };
  const TCase lCases[] = {
      {"photo.png", TPreviewKind::Image},
      // A name that says nothing: the content tells.
      {"photo-without-extension", TPreviewKind::Image},
      {"drawing.svg", TPreviewKind::Svg},
      // Source code is in the family of plain text.
      {"code.cpp", TPreviewKind::Text},
      {"doc.pdf", TPreviewKind::Pdf},
      {"data.bin", TPreviewKind::None},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(BuiltInPreviewFor(Path(lCase.Name)), lCase.Kind);
  }
}

// The HTML helpers: file links (escaped caption and attributes, percent-encoded target),
// data URIs, and the store that embeds the pictures of a report.
#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.FileNames.h"
#include "reports/drawn/Qiv.HTML.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

struct THyperLinkCase
{
  const char* Name;
  const char* Path;
  const char* Caption;
  // Text as it would stand in a tag. It is taken apart and written anew, not copied.
  const char* Attributes;
  const char* Expected;
};

class THyperLinks : public ::testing::TestWithParam<THyperLinkCase>
{
};

TEST_P(THyperLinks, AreEscapedAndPercentEncoded)
{
  const THyperLinkCase lCase = GetParam();
  // Compared as UTF-8 strings, so that a failure prints readable text.
  EXPECT_EQ(THTMLUtils::FormatAsHyperLink(QString::fromUtf8(lCase.Path), QString::fromUtf8(lCase.Caption),
                                          QString::fromUtf8(lCase.Attributes))
                .toStdString(),
            lCase.Expected);
}

// Without attributes a blank still stands before the closing bracket. Attribute values come out in
// double quotes with their markup escaped, whatever quotes they came in, and a name without a
// value, such as hidden, stays bare. A network path gets one more backslash in front of its two.
INSTANTIATE_TEST_SUITE_P(
    Cases, THyperLinks,
    ::testing::Values(
        THyperLinkCase{"Plain", "/data", "Data", "", "<a href=\"file:///data\" >Data</a>"},
        THyperLinkCase{"AwkwardName", "/d/a \"b\"#1%<x>.txt", "a \"b\"#1%<x>.txt", "",
                       "<a href=\"file:///d/a%20%22b%22%231%25%3Cx%3E.txt\" >a &quot;b&quot;#1%&lt;x&gt;.txt</a>"},
        THyperLinkCase{"NonAscii", "/d/ä", "ä", "", "<a href=\"file:///d/%C3%A4\" >ä</a>"},
        THyperLinkCase{"CaptionMarkup", "/d", "<script>alert(1)</script>", "",
                       "<a href=\"file:///d\" >&lt;script&gt;alert(1)&lt;/script&gt;</a>"},
        THyperLinkCase{"Attributes", "/d", "d", "target=\"_blank\" title='a \"b\" <c>' hidden",
                       "<a href=\"file:///d\" target=\"_blank\" title=\"a &quot;b&quot; &lt;c&gt;\" hidden>d</a>"},
        // Text that would end the tag is no attribute and is left out.
        THyperLinkCase{"AttributesCannotEndTheTag", "/d", "d", "class=x><script>",
                       "<a href=\"file:///d\" class=\"x\" script>d</a>"},
        THyperLinkCase{"NetworkPath", "\\\\server\\share\\x", "x", "",
                       "<a href=\"file://\\\\\\server\\share\\x\" >x</a>"}),
    [](const ::testing::TestParamInfo<THyperLinkCase>& pInfo) { return std::string(pInfo.param.Name); });

// Texts as UTF-16 units, so that cases can hold lone surrogates.
struct TEncodedTextCase
{
  const char* Name;
  std::u16string Text;
  bool NonBreaking;
  QByteArray Expected;
  // Found by googletest through the argument type. It prints the case's name in place of a dump of
  // the members.
  friend void PrintTo(const TEncodedTextCase& pCase, std::ostream* pStream) { *pStream << pCase.Name; }
};

class TEncodedTexts : public ::testing::TestWithParam<TEncodedTextCase>
{
};

// Escaped straight into UTF-8 bytes, the text is what Encode makes and QString::toUtf8
// writes of it (a lone surrogate as "?"), blanks and hyphens of short cells as no-break
// references, after what the buffer held.
TEST_P(TEncodedTexts, AreEncodeInUtf8)
{
  const TEncodedTextCase& lCase = GetParam();
  const QString lText = QString::fromUtf16(lCase.Text.data(), qsizetype(lCase.Text.size()));
  // The buffer is not empty at the start, so replacing its contents instead of appending would
  // show.
  QByteArray lOut("<td>");
  THTMLUtils::AppendEncoded(lOut, lText, lCase.NonBreaking);
  EXPECT_EQ(lOut, "<td>" + lCase.Expected);
  // Encode has no choice of no-break references, so the two agree just for text that may break.
  if (!lCase.NonBreaking) {
    EXPECT_EQ(lOut.mid(4), THTMLUtils::Encode(lText).toUtf8());
  }
  // The length counts UTF-16 units of the escaped text, without no-break references: "a&b" gives 7
  // for "a&amp;b".
  EXPECT_EQ(THTMLUtils::EncodedLength(lText), THTMLUtils::Encode(lText).size());
}

// In LoneSurrogates, D800 before < and DC00 without a leading half each become "?". D800 followed
// by D801 is alone too, while D801 with DC01 is a pair and gives the four bytes of U+10401; D83D
// at the end has no partner. In SurrogatePair the expected literal is split because a "b" right
// after \x80 would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TEncodedTexts,
    ::testing::Values(TEncodedTextCase{"Plain", u"name.txt", false, "name.txt"},
                      TEncodedTextCase{"Empty", u"", true, ""},
                      TEncodedTextCase{"EveryMarkupCharacter", u"a&b<c>\"d'e", false, "a&amp;b&lt;c&gt;&quot;d&#39;e"},
                      TEncodedTextCase{"AReferenceIsEscapedAgain", u"&amp;", false, "&amp;amp;"},
                      TEncodedTextCase{"BlanksAndHyphensBreakInLongCells", u"a b-c", false, "a b-c"},
                      TEncodedTextCase{"BlanksAndHyphensDoNotBreakInShortCells", u"90.5 GB -1 & 'x'", true,
                                       "90.5&nbsp;GB&nbsp;&#8209;1&nbsp;&amp;&nbsp;&#39;x&#39;"},
                      TEncodedTextCase{"NonAscii", u"\u00E4\u20AC\u00A0", false, "\xC3\xA4\xE2\x82\xAC\xC2\xA0"},
                      TEncodedTextCase{"SurrogatePair", u"a\U0001F600b", false,
                                       "a\xF0\x9F\x98\x80"
                                       "b"},
                      TEncodedTextCase{"LoneSurrogates",
                                       std::u16string{u'a', 0xD800, u'<', 0xDC00, 0xD800, 0xD801, 0xDC01, 0xD83D},
                                       false, "a?&lt;??\xF0\x90\x90\x81?"},
                      // A byte of a name that is not UTF-8 stands as a character of the codec's block,
                      // which is text like any other here (the link carries the byte).
                      TEncodedTextCase{"ByteBlockCharacter", u"\uEFFF-x", true, "\xEE\xBF\xBF&#8209;x"}),
    [](const ::testing::TestParamInfo<TEncodedTextCase>& pInfo) { return std::string(pInfo.param.Name); });

struct TLinkTargetCase
{
  const char* Name;
  std::u16string Path;
  QByteArray Expected;
  friend void PrintTo(const TLinkTargetCase& pCase, std::ostream* pStream) { *pStream << pCase.Name; }
};

class TLinkTargets : public ::testing::TestWithParam<TLinkTargetCase>
{
};

// The link target appended to a buffer: "file://" and the path's bytes percent-encoded,
// which hold no markup and decode to exactly the bytes the file-name codec gives the path.
TEST_P(TLinkTargets, ArePercentEncodedBytesOfThePath)
{
  const TLinkTargetCase& lCase = GetParam();
  const QString lPath = QString::fromUtf16(lCase.Path.data(), qsizetype(lCase.Path.size()));
  QByteArray lOut("<a href=\"");
  THTMLUtils::AppendHyperLinkTarget(lOut, lPath);
  ASSERT_TRUE(lOut.startsWith("<a href=\""));
  // The opening of the tag written above is 9 bytes long.
  const QByteArray lTarget = lOut.mid(9);
  EXPECT_EQ(lTarget, lCase.Expected);
  // The two ways to make a target have to agree. Latin-1 loses nothing, as an encoded target is
  // pure ASCII.
  EXPECT_EQ(THTMLUtils::HyperLinkTarget(lPath).toLatin1(), lTarget);
  // None of these characters appears, so the target can stand between the quotes of an attribute
  // without being escaped.
  for (const char lByte : lTarget)
    EXPECT_TRUE(QByteArrayView("&<>\"' ").indexOf(lByte) < 0) << lTarget.constData();
  // What Qt's percent-encoding makes of the bytes, and what they decode to.
  const bool lNetwork = lPath.startsWith(QStringLiteral("\\\\"));
  // The expected bytes are worked out a second way, through the file-name codec and Qt. A network
  // path starts with one extra backslash.
  const QByteArray lBytes = lNetwork ? '\\' + EncodeFileName(lPath) : EncodeFileName(lPath);
  // Slashes stay as they are. A backslash stays in a network path, where it separates names, but
  // becomes %5C in a local one, where it is part of a name.
  EXPECT_EQ(lTarget, "file://" + lBytes.toPercentEncoding(lNetwork ? "/\\" : "/"));
  EXPECT_EQ(QByteArray::fromPercentEncoding(lTarget.mid(7)), lBytes);
}

// A lone surrogate becomes the bytes of the replacement character U+FFFD here, not the "?" that
// AppendEncoded writes into text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TLinkTargets,
    ::testing::Values(
        TLinkTargetCase{"Plain", u"/data/a-b_c.d~e", "file:///data/a-b_c.d~e"},
        TLinkTargetCase{"Awkward", u"/d/a \"b\"#1?%&<x>'\n\\", "file:///d/a%20%22b%22%231%3F%25%26%3Cx%3E%27%0A%5C"},
        TLinkTargetCase{"NonAsciiBetweenAscii", u"/d/\u00E4x\U0001F600/\u20AC",
                        "file:///d/%C3%A4x%F0%9F%98%80/%E2%82%AC"},
        // Bytes that are not UTF-8 (the codec's block) are their own bytes again.
        TLinkTargetCase{"BytesThatAreNotUtf8", u"/d/raw-\uEFC3(-\uEF80\uEFFF", "file:///d/raw-%C3%28-%80%FF"},
        TLinkTargetCase{"LoneSurrogate", std::u16string{u'/', 0xD800, u'x'}, "file:///%EF%BF%BDx"},
        TLinkTargetCase{"NetworkPath", u"\\\\server\\share\\a b", "file://\\\\\\server\\share\\a%20b"}),
    [](const ::testing::TestParamInfo<TLinkTargetCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(HTMLDataURI, CarriesTheMimeTypeAndTheBytes)
{
  QTemporaryDir lFolder;
  // The bytes begin like a PNG but are no picture. Both files hold the same ones, so the type can
  // come from the suffix alone, and an unknown suffix leaves it empty.
  const QByteArray lBytes("\x89PNG\r\n\x1a\n-not-really", 19);
  struct TCase
  {
    const char* Name;
    const char* Prefix;
  } const cCases[] = {{"a.png", "data:image/png;base64,"}, {"b.unknown-ext", "data:;base64,"}};
  for (const TCase& lCase : cCases) {
    const QString lPath = lFolder.filePath(QString::fromLatin1(lCase.Name));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lBytes);
    // Closed before it is read, so that the buffered bytes are on the disk.
    lFile.close();
    const QString lUri = THTMLUtils::GetDataURIBase64(lPath);
    const QString lPrefix = QString::fromLatin1(lCase.Prefix);
    ASSERT_TRUE(lUri.startsWith(lPrefix)) << lUri.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(lUri.mid(lPrefix.size()).toLatin1()), lBytes);
  }
}

TEST(HTMLDataURI, MissingFilesAndFifosAreErrors)
{
  QTemporaryDir lFolder;
  EXPECT_THROW(THTMLUtils::GetDataURIBase64(lFolder.filePath(QStringLiteral("missing.png"))), EOSError);
  const QString lFifo = lFolder.filePath(QStringLiteral("fifo.png"));
  // Opening a fifo for reading normally waits for a writer, and there is none. A file that is not
  // a regular one has to be turned down, or the report would hang.
  ASSERT_EQ(mkfifo(QFile::encodeName(lFifo).constData(), 0600), 0);
  EXPECT_THROW(THTMLUtils::GetDataURIBase64(lFifo), EOSError);
}

class TImageStore : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Width and height differ, so that mixing them up would show in the style.
    QImage lImage(3, 2, QImage::Format_ARGB32);
    lImage.fill(Qt::red);
    ASSERT_TRUE(lImage.save(fFolder.filePath(QStringLiteral("pic.png"))));
  }
  // The report itself is not written; its path gives the folder in which pic.png is looked up.
  QString Report() const { return fFolder.filePath(QStringLiteral("report.html")); }

  QTemporaryDir fFolder;
};

TEST_F(TImageStore, OneFileMetTwiceIsOneClassAndOneDeclaration)
{
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  const QString lLine =
      lStore->ProcessLine(QStringLiteral("<p><img src=\"pic.png\" alt=\"a\"> and <img src=\"pic.png\"/></p>"));
  // Classes are numbered from 1, in the order the pictures are met.
  const QString lClass = lStore->ClassName(1);
  EXPECT_EQ(lLine.count(QStringLiteral("class=\"") + lClass + QLatin1Char('"')), 2) << lLine.toStdString();
  EXPECT_FALSE(lLine.contains(QStringLiteral("pic.png")));
  // The source becomes a fixed data URI and the class brings in the picture as its background.
  // That way the picture's bytes are in the report once, however many tags show it.
  EXPECT_TRUE(lLine.startsWith(QStringLiteral("<p><img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///"
                                              "yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\" class=\"")))
      << lLine.toStdString();
  // What surrounds the source is kept, down to the slash that closes the tag.
  EXPECT_TRUE(lLine.endsWith(QStringLiteral("\"/></p>")));
  const QString lCss = lStore->GetCSSDeclaration();
  EXPECT_TRUE(lCss.startsWith(QStringLiteral("<style type=\"text/css\">.") + lClass + QStringLiteral(" {")));
  EXPECT_EQ(lCss.count(QStringLiteral("background: url(data:image/png;base64,")), 1);
  EXPECT_TRUE(lCss.contains(QStringLiteral("  width: 3px;  height: 2px; }</style>"))) << lCss.toStdString();
}

TEST_F(TImageStore, LinesWithoutSourcesAndDisabledStoresAreLeftAlone)
{
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  // A line without a picture, a tag without a source and one with an empty source: none names a
  // file, so none may reach the declaration.
  for (const QString& lLine :
       {QStringLiteral("<p>no image</p>"), QStringLiteral("<img alt=\"x\">"), QStringLiteral("<img src=\"\">")})
    EXPECT_EQ(lStore->ProcessLine(lLine), lLine);
  // An enabled store that met no picture still gives an empty style element, whereas a disabled
  // one gives nothing at all.
  EXPECT_EQ(lStore->GetCSSDeclaration(), QStringLiteral("<style type=\"text/css\"></style>"));
  const Ref<TEmbeddedImageStore> lDisabled = Make<TEmbeddedImageStore>(Report(), false);
  const QString lTag = QStringLiteral("<img src=\"pic.png\">");
  EXPECT_EQ(lDisabled->ProcessLine(lTag), lTag);
  EXPECT_TRUE(lDisabled->GetCSSDeclaration().isEmpty());
}

TEST_F(TImageStore, AMissingPictureIsAnError)
{
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  // Handling the line does not fail yet; the file is read when the declaration is made, so that is
  // where callers have to expect the error.
  lStore->ProcessLine(QStringLiteral("<img src=\"gone.png\">"));
  EXPECT_THROW(lStore->GetCSSDeclaration(), EOSError);
}

// The size comes from the picture's PNG header: a large picture's, read as 32-bit numbers,
// and a file that holds no PNG header (another format, cut short, a size of zero) is an
// error that names it.
TEST_F(TImageStore, TheSizeComesFromThePngHeader)
{
  // 70000 does not fit into 16 bits, where it would be read as 70000 - 65536 = 4464. One bit per
  // pixel and a height of 1 keep the picture small.
  QImage lWide(70000, 1, QImage::Format_Mono);
  lWide.fill(0);
  ASSERT_TRUE(lWide.save(fFolder.filePath(QStringLiteral("wide.png"))));
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  lStore->ProcessLine(QStringLiteral("<img src=\"wide.png\">"));
  EXPECT_TRUE(lStore->GetCSSDeclaration().contains(QStringLiteral("  width: 70000px;  height: 1px; }")));

  // The lengths are given because these bytes may contain zeros, at which a plain C string would
  // end.
  const QByteArray lSignature("\x89PNG\r\n\x1a\n", 8);
  const QByteArray lHeader("\0\0\0\x0dIHDR", 8);
  // The suffix is .png throughout, so the contents have to decide. In turn: another format, a
  // header that ends after the width, a first chunk that is not IHDR though its numbers would do,
  // and a width of 0 with a height of 2.
  struct TCase
  {
    const char* Name;
    QByteArray Bytes;
  } const cCases[] = {
      {"gif.png", QByteArray("GIF89a\x01\0\x01\0\x80\0\0", 13)},
      {"short.png", lSignature + lHeader + QByteArray("\0\0\0\x03", 4)},
      {"nochunk.png", lSignature + QByteArray("\0\0\0\x0dIDAT", 8) + QByteArray(8, '\x01')},
      {"zero.png", lSignature + lHeader + QByteArray("\0\0\0\0\0\0\0\x02", 8)},
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = fFolder.filePath(QString::fromLatin1(lCase.Name));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lCase.Bytes);
    lFile.close();
    // A store of its own for each case, so that an error comes from this file and not from one met
    // before.
    const Ref<TEmbeddedImageStore> lBad = Make<TEmbeddedImageStore>(Report(), true);
    lBad->ProcessLine(QStringLiteral("<img src=\"%1\">").arg(QString::fromLatin1(lCase.Name)));
    // The message has to give the full path, although the tag held a name relative to the report.
    // The type is EStreamError, not the EOSError of a missing file.
    try {
      lBad->GetCSSDeclaration();
      ADD_FAILURE() << lCase.Name << " was read";
    } catch (const EStreamError& lError) {
      EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("The picture %1 cannot be read: ").arg(lPath)))
          << lCase.Name << ": " << lError.Message().toStdString();
    }
  }
}

} // namespace

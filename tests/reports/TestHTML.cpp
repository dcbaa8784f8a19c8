// The HTML helpers: file links (escaped caption and attributes, percent-encoded target),
// data URIs, and the store that embeds the pictures of a report.
#include "core/base/Qiv.Exceptions.h"
#include "reports/Qiv.HTML.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct THyperLinkCase
{
  const char* Name;
  const char* Path;
  const char* Caption;
  const char* Attributes;
  const char* Expected;
};

class THyperLinks : public ::testing::TestWithParam<THyperLinkCase>
{
};

TEST_P(THyperLinks, AreEscapedAndPercentEncoded)
{
  const THyperLinkCase lCase = GetParam();
  EXPECT_EQ(THTMLUtils::FormatAsHyperLink(QString::fromUtf8(lCase.Path), QString::fromUtf8(lCase.Caption),
                                          QString::fromUtf8(lCase.Attributes))
                .toStdString(),
            lCase.Expected);
}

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

TEST(HTMLDataURI, CarriesTheMimeTypeAndTheBytes)
{
  QTemporaryDir lFolder;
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
  ASSERT_EQ(mkfifo(QFile::encodeName(lFifo).constData(), 0600), 0);
  EXPECT_THROW(THTMLUtils::GetDataURIBase64(lFifo), EOSError);
}

class TImageStore : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QImage lImage(3, 2, QImage::Format_ARGB32);
    lImage.fill(Qt::red);
    ASSERT_TRUE(lImage.save(fFolder.filePath(QStringLiteral("pic.png"))));
  }
  QString Report() const { return fFolder.filePath(QStringLiteral("report.html")); }

  QTemporaryDir fFolder;
};

TEST_F(TImageStore, OneFileMetTwiceIsOneClassAndOneDeclaration)
{
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  const QString lLine =
      lStore->ProcessLine(QStringLiteral("<p><img src=\"pic.png\" alt=\"a\"> and <img src=\"pic.png\"/></p>"));
  const QString lClass = lStore->ClassName(1);
  EXPECT_EQ(lLine.count(QStringLiteral("class=\"") + lClass + QLatin1Char('"')), 2) << lLine.toStdString();
  EXPECT_FALSE(lLine.contains(QStringLiteral("pic.png")));
  EXPECT_TRUE(lLine.startsWith(QStringLiteral("<p><img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///"
                                              "yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\" class=\"")))
      << lLine.toStdString();
  EXPECT_TRUE(lLine.endsWith(QStringLiteral("\"/></p>")));
  const QString lCss = lStore->GetCSSDeclaration();
  EXPECT_TRUE(lCss.startsWith(QStringLiteral("<style type=\"text/css\">.") + lClass + QStringLiteral(" {")));
  EXPECT_EQ(lCss.count(QStringLiteral("background: url(data:image/png;base64,")), 1);
  EXPECT_TRUE(lCss.contains(QStringLiteral("  width: 3px;  height: 2px; }</style>"))) << lCss.toStdString();
}

TEST_F(TImageStore, LinesWithoutSourcesAndDisabledStoresAreLeftAlone)
{
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  for (const QString& lLine :
       {QStringLiteral("<p>no image</p>"), QStringLiteral("<img alt=\"x\">"), QStringLiteral("<img src=\"\">")})
    EXPECT_EQ(lStore->ProcessLine(lLine), lLine);
  EXPECT_EQ(lStore->GetCSSDeclaration(), QStringLiteral("<style type=\"text/css\"></style>"));
  const Ref<TEmbeddedImageStore> lDisabled = Make<TEmbeddedImageStore>(Report(), false);
  const QString lTag = QStringLiteral("<img src=\"pic.png\">");
  EXPECT_EQ(lDisabled->ProcessLine(lTag), lTag);
  EXPECT_TRUE(lDisabled->GetCSSDeclaration().isEmpty());
}

TEST_F(TImageStore, AMissingPictureIsAnError)
{
  const Ref<TEmbeddedImageStore> lStore = Make<TEmbeddedImageStore>(Report(), true);
  lStore->ProcessLine(QStringLiteral("<img src=\"gone.png\">"));
  EXPECT_THROW(lStore->GetCSSDeclaration(), EOSError);
}

} // namespace

#include "classification/content/Qiv.IFilter.h"
#include "platform/Platform.TextExtraction.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace TextExtractionFixtures;

namespace {

class IFilterSearch : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Docx(const QString& pName, const QStringList& pParagraphs)
  {
    const QString lPath = fDir.filePath(pName);
    EXPECT_TRUE(MakeDocx(lPath, pParagraphs, fDir.filePath(QStringLiteral("parts-") + pName)));
    return lPath;
  }
  QTemporaryDir fDir;
};

TEST_F(IFilterSearch, MatchesPlainCaseAndWholeWord)
{
  const QString lPath = Docx(QStringLiteral("m.docx"), {QStringLiteral("The subword catalogue, then word alone."),
                                                        QStringLiteral("Grüße aus x+y=z und Ende")});
  const struct
  {
    const char* Pattern;
    bool IgnoreCase;
    bool WholeWord;
    bool Expected;
  } cCases[] = {
      {"catalogue", false, false, true},
      {"CATALOGUE", false, false, false},
      {"CATALOGUE", true, false, true},
      // first inside a longer word, later on its own in the same piece
      {"word", false, true, true},
      {"subword", false, true, true},
      {"catal", false, true, false},
      // paragraphs are joined by a blank
      {"alone. Grüße", false, false, true},
      // + and = are not separators; characters above 127 are not folded
      {"y", false, true, false},
      {"GRÜSSE", true, false, false},
      {"grüße", true, false, true},
      {"GRÜßE", true, false, false},
      {"Grüße", true, false, true},
      // the very start and the very end of the text are word boundaries
      {"The", false, true, true},
      {"Ende", false, true, true},
      {"End", false, true, false},
      {"missing", false, false, false},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Pattern);
    TIFilterSearch lSearch;
    lSearch.InitializeForFile(lPath);
    ASSERT_TRUE(lSearch.IsReady());
    EXPECT_EQ(lSearch.Matches(QString::fromUtf8(lCase.Pattern), lCase.IgnoreCase, lCase.WholeWord), lCase.Expected);
  }
}

TEST_F(IFilterSearch, WholeWordInATextShorterThanTheWordAndItsNeighbours)
{
  const struct
  {
    const char* Text;
    const char* Pattern;
    bool Expected;
  } cCases[] = {{"cat", "cat", true},
                {"cat.", "cat", true},
                {"(cat", "cat", true},
                {"cats", "cat", false},
                {"scat", "cat", false}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Text);
    const QString lPath = Docx(QStringLiteral("short.docx"), {QString::fromUtf8(lCase.Text)});
    TIFilterSearch lSearch;
    lSearch.InitializeForFile(lPath);
    ASSERT_TRUE(lSearch.IsReady());
    EXPECT_EQ(lSearch.Matches(QString::fromUtf8(lCase.Pattern), false, true), lCase.Expected);
  }
}

TEST_F(IFilterSearch, FindsTextSplitAcrossPieces)
{
  // One paragraph longer than a piece: "needle" straddles the piece boundary.
  QString lLong(cTextExtractionPieceChars - 3, u'a');
  lLong += QStringLiteral(" needle ") + QString(100, u'b');
  const QString lPath = Docx(QStringLiteral("long.docx"), {lLong});
  for (bool lWholeWord : {false, true}) {
    TIFilterSearch lSearch;
    lSearch.InitializeForFile(lPath);
    ASSERT_TRUE(lSearch.IsReady());
    EXPECT_TRUE(lSearch.Matches(QStringLiteral("needle"), false, lWholeWord)) << lWholeWord;
  }
  TIFilterSearch lSearch;
  lSearch.InitializeForFile(lPath);
  EXPECT_EQ(lSearch.GetFileContent(), lLong);
}

TEST_F(IFilterSearch, ContentAndMetaData)
{
  const QString lPath = Docx(QStringLiteral("c.docx"), {QStringLiteral("one"), QStringLiteral("two")});
  TIFilterSearch lSearch;
  EXPECT_EQ(lSearch.GetMetaData(QStringLiteral("System.Title")), QString());
  lSearch.InitializeForFile(lPath);
  ASSERT_TRUE(lSearch.IsReady());
  EXPECT_EQ(lSearch.GetFileContent(), QStringLiteral("one two"));
  EXPECT_EQ(lSearch.GetMetaData(QStringLiteral("system.title")), QStringLiteral("Docx title"));
  EXPECT_EQ(lSearch.GetMetaData(QStringLiteral("System.Author")), QStringLiteral("Ann Author"));
  EXPECT_EQ(lSearch.GetMetaData(QStringLiteral("System.Comment")), QString());
}

TEST_F(IFilterSearch, PdfFileAndStream)
{
  const QByteArray lPdf =
      MakePdf({QStringLiteral("Alpha beta"), QStringLiteral("Gamma")}, QStringLiteral("PT"), QStringLiteral("PA"));
  const QString lPath = fDir.filePath(QStringLiteral("d.pdf"));
  ASSERT_TRUE(WriteFile(lPath, lPdf));
  TIFilterSearch lFile;
  lFile.InitializeForFile(lPath);
  ASSERT_TRUE(lFile.IsReady());
  EXPECT_TRUE(lFile.Matches(QStringLiteral("gamma"), true, true));
  EXPECT_EQ(lFile.GetMetaData(QStringLiteral("System.Title")), QStringLiteral("PT"));

  QBuffer lBuffer;
  lBuffer.setData(lPdf);
  ASSERT_TRUE(lBuffer.open(QIODevice::ReadOnly));
  TIFilterSearch lStream;
  lStream.InitializeForStream(&lBuffer, QStringLiteral(".pdf"));
  ASSERT_TRUE(lStream.IsReady());
  EXPECT_EQ(lStream.GetFileContent().simplified(), QStringLiteral("Alpha beta Gamma"));
}

TEST_F(IFilterSearch, DamagedDocumentRaisesTheContentErrorForThatFile)
{
  const QString lPdf = fDir.filePath(QStringLiteral("broken.pdf"));
  ASSERT_TRUE(WriteFile(lPdf, "%PDF-1.4\nnothing else"));
  const QString lZip = fDir.filePath(QStringLiteral("broken.odt"));
  ASSERT_TRUE(WriteFile(lZip, "PK\x03\x04 not really"));
  for (const QString& lPath : {lPdf, lZip}) {
    SCOPED_TRACE(lPath.toStdString());
    TIFilterSearch lSearch;
    try {
      lSearch.InitializeForFile(lPath);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("The content of file \"%1\" could not be read.").arg(lPath));
    }
    EXPECT_FALSE(lSearch.IsReady());
    EXPECT_FALSE(lSearch.Matches(QStringLiteral("x"), false, false));
  }
}

TEST_F(IFilterSearch, NoExtractorOrNoRegularFileIsNotReadyWithoutError)
{
  const QString lText = fDir.filePath(QStringLiteral("plain.txt"));
  ASSERT_TRUE(WriteFile(lText, "hello"));
  const QString lFifo = fDir.filePath(QStringLiteral("fifo.docx"));
  ASSERT_EQ(mkfifo(QFile::encodeName(lFifo).constData(), 0600), 0);
  for (const QString& lPath : {lText, lFifo, fDir.filePath(QStringLiteral("missing.pdf"))}) {
    SCOPED_TRACE(lPath.toStdString());
    TIFilterSearch lSearch;
    EXPECT_NO_THROW(lSearch.InitializeForFile(lPath));
    EXPECT_FALSE(lSearch.IsReady());
    EXPECT_FALSE(lSearch.Matches(QStringLiteral("hello"), false, false));
  }
}

TEST_F(IFilterSearch, CancelledSearchStopsBetweenChunks)
{
  const QString lPath = Docx(QStringLiteral("x.docx"), {QStringLiteral("findme")});
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  lToken->Cancel();
  TIFilterSearch lSearch(lToken);
  lSearch.InitializeForFile(lPath);
  ASSERT_TRUE(lSearch.IsReady());
  EXPECT_FALSE(lSearch.Matches(QStringLiteral("findme"), false, false));
}

TEST(IFilterRegistration, AnswersTheSameWithAndWithoutDot)
{
  EXPECT_TRUE(TIFilterSearch::IsIFilterRegistered(QStringLiteral("docx")));
  EXPECT_TRUE(TIFilterSearch::IsIFilterRegistered(QStringLiteral(".docx")));
  EXPECT_FALSE(TIFilterSearch::IsIFilterRegistered(QStringLiteral("exe")));
}

TEST(IFilterRegistration, WordSeparators)
{
  for (char16_t c = 0; c < 200; ++c) {
    const bool lExpected = c == 0 || c == 9 || c == 10 || c == 13 ||
                           (c >= 32 && c <= 126 && !QChar(c).isLetterOrNumber() && c != u'+' && c != u'=');
    EXPECT_EQ(TIFilterSearch::IsWordSeparator(QChar(c)), lExpected) << int(c);
  }
}

} // namespace

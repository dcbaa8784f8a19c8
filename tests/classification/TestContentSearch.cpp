// The content search: routing by masks between the raw search and the document text, several
// texts over files and streams, the warning after a failed document load, regular
// expressions, snippets and their layout, and items that are not regular files.
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace TextExtractionFixtures;

namespace {

const QString cLoadWarning =
    QStringLiteral("WARNING: An error occurred while trying to load the content. Results may be incomplete.");

class ContentSearch : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const QString& pName) const { return fDir.filePath(pName); }
  QString Write(const QString& pName, const QByteArray& pContent) const
  {
    const QString lPath = Path(pName);
    EXPECT_TRUE(WriteFile(lPath, pContent));
    return lPath;
  }
  QString Fifo(const QString& pName) const
  {
    const QString lPath = Path(pName);
    EXPECT_EQ(::mkfifo(QFile::encodeName(lPath).constData(), 0600), 0);
    return lPath;
  }
  QTemporaryDir fDir;
};

// A text of pLength characters: "x" everywhere, pMatch at the 1-based position pAt, a line
// break every 20 characters outside the match.
QString LongText(qsizetype pLength, qsizetype pAt, const QString& pMatch)
{
  QString lText;
  for (qsizetype i = 0; i < pLength; ++i)
    lText += i % 20 == 19 ? QLatin1Char('\n') : QLatin1Char('x');
  lText.replace(pAt - 1, pMatch.size(), pMatch);
  return lText;
}

} // namespace

// ---- FileContains -------------------------------------------------------------------------

TEST_F(ContentSearch, EmptyListOfTextsIsTrueWithoutOpeningTheFile)
{
  EXPECT_TRUE(TFileContentSearch::FileContains(Path(QStringLiteral("missing.txt")), QStringList{}, false, false));
  // One text does open it: a missing file is an error.
  EXPECT_THROW(TFileContentSearch::FileContains(Path(QStringLiteral("missing.txt")), QStringLiteral("a"), false, false),
               EOSError);
}

TEST_F(ContentSearch, SeveralTextsMustAllBeFound)
{
  const QString lPath = Write(QStringLiteral("notes.txt"), "alpha beta gamma");
  struct TCase
  {
    QStringList Texts;
    bool IgnoreCase;
    bool WholeWord;
    bool Expected;
  } const cCases[] = {
      {{QStringLiteral("alpha"), QStringLiteral("gamma")}, false, false, true},
      {{QStringLiteral("delta"), QStringLiteral("beta")}, false, false, false},
      {{QStringLiteral("beta"), QStringLiteral("delta")}, false, false, false},
      {{QStringLiteral("ALPHA"), QStringLiteral("Beta")}, true, false, true},
      {{QStringLiteral("ALPHA")}, false, false, false},
      {{QStringLiteral("alp")}, false, true, false},
      {{QStringLiteral("alp")}, false, false, true},
  };
  for (const TCase& c : cCases)
    EXPECT_EQ(TFileContentSearch::FileContains(lPath, c.Texts, c.IgnoreCase, c.WholeWord), c.Expected)
        << c.Texts.join(u',').toStdString();
}

TEST_F(ContentSearch, TextAndArchiveMasksAreSearchedAsRawBytes)
{
  // A ZIP that is no ZIP: as an archive it is never handed to a document reader.
  for (const char* lName : {"notes.txt", "data.zip", "DATA.ZIP", "image.iso", "list.csv"}) {
    const QString lPath = Write(QString::fromLatin1(lName), "PK\x03\x04 raw needle bytes");
    EXPECT_TRUE(TFileContentSearch::FileContains(lPath, QStringLiteral("needle"), false, false)) << lName;
    EXPECT_FALSE(TFileContentSearch::FileContains(lPath, QStringLiteral("absent"), false, false)) << lName;
  }
  // A document is searched through its text, not its compressed bytes.
  const QString lDocx = Path(QStringLiteral("d.docx"));
  ASSERT_TRUE(MakeDocx(lDocx, {QStringLiteral("Inside the document.")}, Path(QStringLiteral("parts"))));
  EXPECT_TRUE(TFileContentSearch::FileContains(lDocx, QStringLiteral("the document"), false, false));
  EXPECT_TRUE(TFileContentSearch::FileContains(lDocx, QStringLiteral("DOCUMENT"), true, true));
  EXPECT_FALSE(TFileContentSearch::FileContains(lDocx, QStringLiteral("docu"), true, true));
}

TEST_F(ContentSearch, DamagedDocumentFallsBackToRawBytesAndWarnsWhenNotFound)
{
  const QString lPath = Write(QStringLiteral("broken.docx"), "PK\x03\x04 damaged needle");
  EXPECT_TRUE(TFileContentSearch::FileContains(lPath, QStringLiteral("needle"), false, false));
  try {
    TFileContentSearch::FileContains(lPath, QStringLiteral("absent"), false, false);
    ADD_FAILURE() << "no warning";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), cLoadWarning);
  }
  // A file of unknown type has no reader and no warning: the raw search answers.
  const QString lOther = Write(QStringLiteral("data.unknownext"), "some needle");
  EXPECT_TRUE(TFileContentSearch::FileContains(lOther, QStringLiteral("needle"), false, false));
  EXPECT_FALSE(TFileContentSearch::FileContains(lOther, QStringLiteral("absent"), false, false));
}

TEST_F(ContentSearch, StreamExtensionChoosesTheReader)
{
  QBuffer lBuffer;
  lBuffer.setData("PK\x03\x04 damaged stream");
  ASSERT_TRUE(lBuffer.open(QIODevice::ReadOnly));
  // No extension: plain text, no reader, no warning.
  EXPECT_FALSE(TFileContentSearch::FileContains(&lBuffer, QString(), QStringLiteral("absent"), false, false));
  // "docx" without its dot still names the reader of .docx, whose load fails: the warning.
  for (const QString& lExtension : {QStringLiteral("docx"), QStringLiteral(".docx")}) {
    lBuffer.seek(0);
    EXPECT_THROW(TFileContentSearch::FileContains(&lBuffer, lExtension, QStringLiteral("absent"), false, false),
                 EOSError);
    // The raw search after the failed reader reads the stream from where it started.
    lBuffer.seek(0);
    EXPECT_TRUE(TFileContentSearch::FileContains(&lBuffer, lExtension, QStringLiteral("stream"), false, false));
  }
  // A document in a stream is read through its text.
  const QString lDocx = Path(QStringLiteral("s.docx"));
  ASSERT_TRUE(MakeDocx(lDocx, {QStringLiteral("Some streamed words here")}, Path(QStringLiteral("parts"))));
  QFile lFile(lDocx);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(TFileContentSearch::FileContains(
      &lFile, QStringLiteral("docx"), QStringList{QStringLiteral("words"), QStringLiteral("streamed")}, false, true));
}

TEST_F(ContentSearch, SeveralTextsOverOneSeekableStreamEachReadFromTheStart)
{
  QBuffer lBuffer;
  lBuffer.setData("head|alpha beta");
  ASSERT_TRUE(lBuffer.open(QIODevice::ReadOnly));
  // The second text lies before the place where the first was found.
  EXPECT_TRUE(TFileContentSearch::FileContains(
      &lBuffer, QStringLiteral(".txt"), QStringList{QStringLiteral("beta"), QStringLiteral("alpha")}, false, false));
  // From a later start position, "from the start" means from there.
  lBuffer.seek(5);
  EXPECT_TRUE(TFileContentSearch::FileContains(
      &lBuffer, QString(), QStringList{QStringLiteral("beta"), QStringLiteral("alpha")}, false, false));
  lBuffer.seek(5);
  EXPECT_FALSE(TFileContentSearch::FileContains(
      &lBuffer, QString(), QStringList{QStringLiteral("beta"), QStringLiteral("head")}, false, false));
}

TEST_F(ContentSearch, ItemsThatAreNotRegularFilesAreNeverOpened)
{
  // Opening a FIFO for reading would block until a writer comes: the answers come at once.
  for (const char* lName : {"pipe.txt", "pipe.docx", "pipe"}) {
    const QString lFifo = Fifo(QString::fromLatin1(lName));
    EXPECT_FALSE(TFileContentSearch::FileContains(lFifo, QStringLiteral("x"), false, false)) << lName;
    EXPECT_FALSE(TFileContentSearch::ContentMatchesRegEx(lFifo, false, QStringLiteral("x"))) << lName;
    EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lFifo, QStringLiteral("x"), false, false, false), QString())
        << lName;
  }
}

// ---- Regular expressions ------------------------------------------------------------------

TEST_F(ContentSearch, RegularExpressions)
{
  const QString lPath = Write(QStringLiteral("r.txt"), "first line\nABC second\n");
  const QString lSource = Write(QStringLiteral("r.cpp"), "int main() { return 42; }\n");
  const QString lUnknown = Write(QStringLiteral("r.unknownext"), "ABC");
  struct TCase
  {
    QString File;
    QString RegEx;
    bool IgnoreCase;
    bool Expected;
  } const cCases[] = {
      {lPath, QStringLiteral("abc"), true, true},
      {lPath, QStringLiteral("abc"), false, false},
      {lPath, QStringLiteral("^ABC"), false, true}, // multi-line: ^ at every line start
      {lPath, QStringLiteral("line$"), false, true},
      {lPath, QStringLiteral("(abc"), true, false}, // does not compile
      {lPath, QStringLiteral("x*"), false, false},  // only empty matches
      {lSource, QStringLiteral("return \\d+;"), false, true},
      // Neither text, source, web nor archive, and no reader: no text at all.
      {lUnknown, QStringLiteral("ABC"), false, false},
      {Path(QStringLiteral("missing.txt")), QStringLiteral("."), false, false},
  };
  for (const TCase& c : cCases)
    EXPECT_EQ(TFileContentSearch::ContentMatchesRegEx(c.File, c.IgnoreCase, c.RegEx), c.Expected)
        << c.RegEx.toStdString() << " in " << c.File.toStdString();
}

TEST_F(ContentSearch, WholeTextIsReadOnlyUpToTheLimit)
{
  // A sparse file one byte over the limit of whole-file reads, its text at both ends.
  const QString lPath = Write(QStringLiteral("big.txt"), QByteArray(1000, 'a') + " needle at the start");
  QFile lFile(lPath);
  ASSERT_TRUE(lFile.open(QIODevice::ReadWrite));
  const QByteArray lTail = "the end needle";
  ASSERT_TRUE(lFile.seek(TFile::cReadAllBytesLimit + 1 - lTail.size()));
  ASSERT_EQ(lFile.write(lTail), lTail.size());
  lFile.close();
  ASSERT_EQ(QFileInfo(lPath).size(), TFile::cReadAllBytesLimit + 1);
  // Regular expressions and snippets need the whole text in memory: none for this file.
  EXPECT_FALSE(TFileContentSearch::ContentMatchesRegEx(lPath, false, QStringLiteral("needle")));
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("needle"), false, false, false),
            QString());
  // The byte search goes through windows and reaches the end.
  EXPECT_TRUE(TFileContentSearch::FileContains(lPath, QStringLiteral("the end needle"), false, false));
}

// ---- Snippets -----------------------------------------------------------------------------

TEST_F(ContentSearch, ShortTextIsTheWholeSnippet)
{
  const QString l149 = LongText(149, 30, QStringLiteral("needle"));
  Write(QStringLiteral("short.txt"), l149.toUtf8());
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(Path(QStringLiteral("short.txt")), QStringLiteral("needle"),
                                                       false, false, false),
            l149);
  const QString l150 = LongText(150, 1, QStringLiteral("needle"));
  Write(QStringLiteral("long.txt"), l150.toUtf8());
  QString lExpected = l150.left(6 + 76) + QStringLiteral("...");
  lExpected.replace(QLatin1Char('\n'), QLatin1Char(' '));
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(Path(QStringLiteral("long.txt")), QStringLiteral("needle"),
                                                       false, false, false),
            lExpected);
}

TEST_F(ContentSearch, SnippetLayoutAroundTheMatch)
{
  const auto lBlanked = [](QString pText) { return pText.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
  struct TCase
  {
    qsizetype Length;
    qsizetype At;
    QString (*Expected)(const QString& t, qsizetype L);
  } const cCases[] = {
      {600, 200,
       [](const QString& t, qsizetype L) {
         return QStringLiteral("...") + t.mid(199 - 75, 75) + t.mid(199, L + 76) + QStringLiteral("...");
       }},
      {600, 10, [](const QString& t, qsizetype L) { return t.left(9) + t.mid(9, L + 76) + QStringLiteral("..."); }},
      {600, 76, [](const QString& t, qsizetype L) { return t.left(75) + t.mid(75, L + 76) + QStringLiteral("..."); }},
      {600, 77,
       [](const QString& t, qsizetype L) {
         return QStringLiteral("...") + t.mid(1, 75) + t.mid(76, L + 76) + QStringLiteral("...");
       }},
      // The match and fewer than 76 characters after it: no trailing dots.
      {300, 290, [](const QString& t, qsizetype) { return QStringLiteral("...") + t.mid(289 - 75, 75) + t.mid(289); }},
  };
  const QString lNeedle = QStringLiteral("needle");
  for (const TCase& c : cCases) {
    const QString lText = LongText(c.Length, c.At, lNeedle);
    Write(QStringLiteral("layout.txt"), lText.toUtf8());
    EXPECT_EQ(
        TFileContentSearch::GetMatchingTextSnippet(Path(QStringLiteral("layout.txt")), lNeedle, false, false, false),
        lBlanked(c.Expected(lText, lNeedle.size())))
        << c.At;
  }
}

TEST_F(ContentSearch, SnippetFindsWholeWordsCaseAndRegularExpressions)
{
  const QString lText = QStringLiteral("We concatenate strings. ") + QString(200, QLatin1Char('y')) +
                        QStringLiteral(" the Cat. ") + QString(200, QLatin1Char('z'));
  const QString lPath = Write(QStringLiteral("words.txt"), lText.toUtf8());
  const auto lAround = [&](qsizetype p, qsizetype L) {
    return QStringLiteral("...") + lText.mid(p - 1 - 75, 75) + lText.mid(p - 1, L + 76) + QStringLiteral("...");
  };
  const qsizetype lCat = lText.indexOf(QStringLiteral("Cat.")) + 1;
  const qsizetype lConcat = lText.indexOf(QStringLiteral("cat")) + 1;
  // Whole word: the "cat" inside concatenate is skipped.
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("cat"), true, true, false),
            lAround(lCat, 3));
  // Not whole word, case ignored: the first occurrence.
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("CAT"), true, false, false),
            lText.left(lConcat - 1) + lText.mid(lConcat - 1, 3 + 76) + QStringLiteral("..."));
  // Case kept: only "Cat" fits.
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("Cat"), false, false, false),
            lAround(lCat, 3));
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("dog"), true, false, false), QString());
  // A regular expression always ignores case.
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("C.T\\."), false, false, true),
            lAround(lCat, 5));
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("(bad"), false, false, true), QString());
  // An empty whole-word search text ends.
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lPath, QString(), false, true, false).left(3), lText.left(3));
}

TEST_F(ContentSearch, SnippetOfADocumentComesFromItsText)
{
  const QString lDocx = Path(QStringLiteral("s.docx"));
  ASSERT_TRUE(MakeDocx(lDocx, {QStringLiteral("Hello document")}, Path(QStringLiteral("parts"))));
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lDocx, QStringLiteral("document"), false, false, false),
            QStringLiteral("Hello document"));
  // A damaged document has no text: no snippet, no error.
  const QString lBroken = Write(QStringLiteral("b.docx"), "PK\x03\x04 Hello document");
  EXPECT_EQ(TFileContentSearch::GetMatchingTextSnippet(lBroken, QStringLiteral("document"), false, false, false),
            QString());
}

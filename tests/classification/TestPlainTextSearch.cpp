// The plain-text search over a corpus in several encodings, compared with grep on the same
// text; matches across block borders; texts with characters whose Windows-1252 byte differs
// from their code point; items that are not regular files.
#include "classification/content/Qiv.PlainTextSearch.h"
#include "core/base/Qiv.Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString cText =
    QStringLiteral("The quick brown fox, cat-dog\n\u00c4rger \u00fcber Gr\u00fc\u00dfe\nline three caf\u00e9\n");

// Runs a command through the shell; its exit code.
int Shell(const QString& pCommand)
{
  TProgramOptions lOptions;
  lOptions.Environment = {{"LC_ALL", QByteArray("C.UTF-8")}};
  lOptions.Timeout = std::chrono::seconds(60);
  return RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pCommand}, lOptions).ExitCode;
}

QString Quote(const QString& pText)
{
  return QLatin1Char('\'') + QString(pText).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

void WriteFile(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(lFile.write(pBytes), pBytes.size());
}

struct TCorpusFile
{
  const char* Name;
  const char* Bom;      // bytes put before the iconv output
  const char* Charset;  // iconv's name of the encoding
  bool GrepOnConverted; // grep reads the text converted back to UTF-8 (else the raw file)
};

const TCorpusFile cCorpus[] = {
    {"utf8.txt", "", "UTF-8", false},
    {"utf8bom.txt", "\xEF\xBB\xBF", "UTF-8", false},
    {"utf16le.txt", "\xFF\xFE", "UTF-16LE", true},
    {"utf16be.txt", "\xFE\xFF", "UTF-16BE", true},
    // Without a byte-order mark UTF-16 is not recognised: only the raw bytes count.
    {"utf16le-nobom.txt", "", "UTF-16LE", false},
    {"ansi.txt", "", "WINDOWS-1252", true},
};

class PlainTextSearch : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    WriteFile(Path("source.txt"), cText.toUtf8());
    for (const TCorpusFile& f : cCorpus) {
      WriteFile(Path(f.Name), f.Bom);
      ASSERT_EQ(Shell(QStringLiteral("iconv -f UTF-8 -t %1 %2 >> %3")
                          .arg(QLatin1String(f.Charset), Quote(Path("source.txt")), Quote(Path(f.Name)))),
                0);
    }
  }

  QString Path(const char* pName) const { return fDir.filePath(QString::fromUtf8(pName)); }

  // What grep says about the file: 0 found, -1 not.
  int64_t Grep(const TCorpusFile& pFile, const QString& pPattern, bool pIgnoreCase) const
  {
    const QString lSource = pFile.GrepOnConverted ? QStringLiteral("tail -c +%1 %2 | iconv -f %3 -t UTF-8")
                                                        .arg(QByteArray(pFile.Bom).size() + 1)
                                                        .arg(Quote(Path(pFile.Name)), QLatin1String(pFile.Charset))
                                                  : QStringLiteral("cat %1").arg(Quote(Path(pFile.Name)));
    const QString lGrep = pIgnoreCase ? QStringLiteral("grep -qiF ") : QStringLiteral("grep -qF ");
    return Shell(lSource + QStringLiteral(" | ") + lGrep + Quote(pPattern)) == 0 ? 0 : -1;
  }

  QTemporaryDir fDir;
};

// Found (0) or not (-1); the search's own position only matters for not found.
int64_t Found(int64_t pResult)
{
  return pResult < 0 ? -1 : 0;
}

TEST_F(PlainTextSearch, AgreesWithGrepOnEveryEncoding)
{
  const QString cPatterns[] = {
      QStringLiteral("quick"),      QStringLiteral("QUICK"),
      QStringLiteral("brown fox"),  QStringLiteral("\u00c4rger"),
      QStringLiteral("\u00e4RGER"), QStringLiteral("Gr\u00fc\u00dfe"),
      QStringLiteral("caf\u00c9"),  QStringLiteral("three caf\u00e9"),
      QStringLiteral("missing"),    QStringLiteral("fox,\ncat"),
      QStringLiteral("line"),
  };
  for (const TCorpusFile& f : cCorpus)
    for (const QString& lPattern : cPatterns)
      for (bool lIgnoreCase : {false, true})
        for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream}) {
          if (lPattern.contains(QLatin1Char('\n')))
            continue; // grep compares line by line
          SCOPED_TRACE(QStringLiteral("%1 \"%2\" ignore case %3 mode %4")
                           .arg(QLatin1String(f.Name), lPattern)
                           .arg(lIgnoreCase)
                           .arg(static_cast<int>(lMode))
                           .toStdString());
          EXPECT_EQ(Found(TTextFileContentSearch::Search(lPattern, Path(f.Name), lMode, lIgnoreCase, false)),
                    Grep(f, lPattern, lIgnoreCase));
        }
}

TEST_F(PlainTextSearch, StreamsAgreeWithFiles)
{
  for (const TCorpusFile& f : cCorpus) {
    QFile lFile(Path(f.Name));
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    const QByteArray lBytes = lFile.readAll();
    for (const QString& lPattern :
         {QStringLiteral("brown"), QStringLiteral("gr\u00fc\u00dfe"), QStringLiteral("nope")}) {
      QBuffer lBuffer;
      lBuffer.setData(lBytes);
      lBuffer.open(QIODevice::ReadOnly);
      SCOPED_TRACE(f.Name);
      EXPECT_EQ(Found(TTextFileContentSearch::Search(lPattern, &lBuffer, true, false)),
                Found(TTextFileContentSearch::Search(lPattern, Path(f.Name), TOpenMode::omMMFile, true, false)));
    }
  }
}

// Texts with characters whose byte in Windows-1252 is not their code point (the euro sign
// is 0x80, the curly quotes 0x93 and 0x94): a shift table keyed by code point skips these.
TEST_F(PlainTextSearch, NonAsciiTextInAnsiFile)
{
  struct TCase
  {
    QString Data, Pattern;
    bool IgnoreCase;
    bool Expected;
  };
  const TCase cCases[] = {
      {QStringLiteral("x\u20aca"), QStringLiteral("\u20aca"), false, true},
      {QStringLiteral("a \u201cquoted\u201d b"), QStringLiteral("\u201cquoted\u201d"), false, true},
      {QStringLiteral("zz\u0152uvre"), QStringLiteral("\u0153UVRE"), true, true},
      {QStringLiteral("zz\u0152uvre"), QStringLiteral("\u0153UVRE"), false, false},
      {QStringLiteral("x\u20aca"), QStringLiteral("\u20acb"), false, false},
      // A character the code page lacks never matches the "?" it would be encoded as.
      {QStringLiteral("a ? b"), QStringLiteral("\u65e5"), false, false},
  };
  for (const TCase& c : cCases) {
    SCOPED_TRACE(c.Pattern.toStdString());
    const QString lPath = Path("case.txt");
    WriteFile(lPath, QByteArray("plain ascii start ") + c.Data.toUtf8());
    ASSERT_EQ(Shell(QStringLiteral("iconv -f UTF-8 -t WINDOWS-1252 %1 > %1.1252 && mv %1.1252 %1").arg(Quote(lPath))),
              0);
    for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream})
      EXPECT_EQ(TTextFileContentSearch::Search(c.Pattern, lPath, lMode, c.IgnoreCase, false) >= 0, c.Expected);
  }
}

// Small windows and buffers: an occurrence that straddles a block border is found, in
// bytes and in UTF-16 units, and a whole word at the border is judged with its neighbours.
TEST_F(PlainTextSearch, MatchAcrossBlockBorder)
{
  constexpr uint32_t cBlock = 8192;
  struct TCase
  {
    const char* Bom;
    const char* Charset;
    QString Pattern;
    bool WholeWord;
    bool Expected;
  };
  const TCase cCases[] = {
      {"", "WINDOWS-1252", QStringLiteral("needle"), false, true},
      {"", "WINDOWS-1252", QStringLiteral("NEEDLE"), false, true}, // ignore case below
      {"", "WINDOWS-1252", QStringLiteral("needle"), true, true},
      {"", "WINDOWS-1252", QStringLiteral("needl"), true, false},
      {"\xFF\xFE", "UTF-16LE", QStringLiteral("needle"), false, true},
      {"\xFE\xFF", "UTF-16BE", QStringLiteral("needle"), true, true},
      {"", "UTF-8", QStringLiteral("n\u00e9edle"), false, true},
  };
  for (const TCase& c : cCases) {
    SCOPED_TRACE(c.Charset + (" " + c.Pattern.toStdString()));
    // The word in the file: the text, or the longer word it is part of.
    const QString lText =
        c.Pattern.compare(QStringLiteral("needl")) == 0 ? QStringLiteral("needle") : c.Pattern.toLower();
    // Units per byte of the encoding, to put the occurrence across every border.
    const int lUnitBytes = QByteArray(c.Charset).startsWith("UTF-16") ? 2 : 1;
    const int lBomBytes = QByteArray(c.Bom).size();
    QString lBody;
    for (int lBorder = 1; lBorder <= 4; ++lBorder) {
      const int lTarget = (lBorder * static_cast<int>(cBlock) - lBomBytes) / lUnitBytes - 3;
      while (lBody.size() < lTarget)
        lBody += QLatin1Char('x');
    }
    // One occurrence only, across the fourth border, with separators around it.
    lBody.chop(1);
    lBody += QLatin1Char(' ') + lText + QStringLiteral(" tail");
    const QString lSource = Path("border-source.txt");
    const QString lPath = Path("border.txt");
    WriteFile(lSource, lBody.toUtf8());
    WriteFile(lPath, c.Bom);
    ASSERT_EQ(Shell(QStringLiteral("iconv -f UTF-8 -t %1 %2 >> %3")
                        .arg(QLatin1String(c.Charset), Quote(lSource), Quote(lPath))),
              0);
    for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream}) {
      const auto lSearch = Make<TTextFileContentSearch>(c.Pattern, lPath, true, c.WholeWord, lMode, nullptr, cBlock);
      EXPECT_EQ(lSearch->Search() >= 0, c.Expected) << "mode " << static_cast<int>(lMode);
    }
  }
}

// The default sizes: a mapped file moves through windows much smaller than a stream's
// buffer; an occurrence across a window border is found at its place either way.
TEST_F(PlainTextSearch, MatchAcrossDefaultWindowBorder)
{
  static_assert(TTextFileContentSearch::cWindowSize < TTextFileContentSearch::cBlockSize);
  const int64_t lAt = 3 * int64_t(TTextFileContentSearch::cWindowSize) - 3;
  QByteArray lBytes(lAt - 1, 'x');
  lBytes += " needle ";
  lBytes += QByteArray(int(TTextFileContentSearch::cWindowSize / 2), 'y');
  WriteFile(Path("large.txt"), lBytes);
  for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream})
    for (bool lWholeWord : {false, true}) {
      SCOPED_TRACE(static_cast<int>(lMode));
      EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("NEEDLE"), Path("large.txt"), lMode, true, lWholeWord),
                lAt);
      EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("needl"), Path("large.txt"), lMode, false, true), -1);
    }
}

// The position of the first occurrence wherever it lies against the matcher's 16-byte steps
// and the end of the data, behind decoys that share the first and last byte (in either
// case), compared with QByteArray::indexOf on upper-cased bytes; whole words skip a first
// occurrence inside a word.
TEST_F(PlainTextSearch, FirstOccurrenceAtEveryOffset)
{
  struct TCase
  {
    QByteArray Pattern;
    bool IgnoreCase;
    bool WholeWord;
  };
  const TCase cCases[] = {
      {"needle", false, false}, {"NEEDLE", true, false}, {"needle", true, true},
      {"n", false, false},      {"Ne", true, false},     {"a.b", false, true},
  };
  const QString lPath = Path("offsets.txt");
  for (const TCase& c : cCases) {
    // Decoys: the first and last byte of the text in both cases, with other bytes between.
    QByteArray lDecoy = c.Pattern.toLower();
    if (lDecoy.size() > 2)
      lDecoy[1] = '#';
    for (int lOffset = 0; lOffset < 40; ++lOffset)
      for (bool lInsideWord : {false, true}) {
        SCOPED_TRACE(c.Pattern.toStdString() + " at " + std::to_string(lOffset) + (lInsideWord ? " in a word" : ""));
        QByteArray lData(lOffset, ' ');
        for (int i = 0; i + lDecoy.size() + 1 < lOffset; i += lDecoy.size() + 3)
          lData.replace(i, lDecoy.size(), i % 2 ? lDecoy.toUpper() : lDecoy);
        lData += lInsideWord ? QByteArray("x") + c.Pattern.toLower() : c.Pattern.toLower();
        lData += lOffset % 3 ? QByteArray(" tail ") + c.Pattern : QByteArray();
        WriteFile(lPath, lData);
        const QByteArray lHay = c.IgnoreCase ? lData.toUpper() : lData;
        const QByteArray lNeedle = c.IgnoreCase ? c.Pattern.toUpper() : c.Pattern;
        qsizetype lExpected = lHay.indexOf(lNeedle);
        if (c.WholeWord) // the data's separators are spaces, "x" and "#" bind
          while (lExpected >= 0 &&
                 ((lExpected > 0 && lHay[lExpected - 1] != ' ') ||
                  (lExpected + lNeedle.size() < lHay.size() && lHay[lExpected + lNeedle.size()] != ' ')))
            lExpected = lHay.indexOf(lNeedle, lExpected + 1);
        for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream})
          EXPECT_EQ(
              TTextFileContentSearch::Search(QString::fromLatin1(c.Pattern), lPath, lMode, c.IgnoreCase, c.WholeWord),
              lExpected)
              << "mode " << static_cast<int>(lMode);
      }
  }
}

// A file read in blocks starts with a smaller block: an occurrence at every place around
// the end of the first block and of the next one is found at its place, a whole word also
// where it ends the file exactly at a block's end.
TEST_F(PlainTextSearch, OccurrencesAroundTheReadBlocksOfADefaultSearch)
{
  const QByteArray lNeedle("needle");
  const int64_t lKeep = 3 * lNeedle.size() + 8; // the bytes consecutive blocks share
  const int64_t lFirst = TTextFileContentSearch::cFirstReadBlockSize;
  const int64_t lSecond = lFirst - lKeep + TTextFileContentSearch::cReadBlockSize;
  const QString lPath = Path("blocks.txt");
  for (const int64_t lBorder : {lFirst, lSecond})
    for (int64_t lEnd = lBorder - 8; lEnd <= lBorder + 8; ++lEnd)
      for (const bool lAtFileEnd : {false, true}) {
        SCOPED_TRACE(testing::Message() << "ends at " << lEnd << (lAtFileEnd ? ", the end of the file" : ""));
        const int64_t lAt = lEnd - lNeedle.size();
        QByteArray lData(lAt - 1, 'x');
        lData += ' ' + lNeedle;
        if (!lAtFileEnd)
          lData += " tail";
        WriteFile(lPath, lData);
        for (const bool lWholeWord : {false, true}) {
          EXPECT_EQ(
              TTextFileContentSearch::Search(QStringLiteral("NEEDLE"), lPath, TOpenMode::omMMFile, true, lWholeWord),
              lAt);
          EXPECT_EQ(
              TTextFileContentSearch::Search(QStringLiteral("eedl"), lPath, TOpenMode::omMMFile, false, lWholeWord),
              lWholeWord ? -1 : lAt + 1);
        }
      }
}

// A file larger than the mapping threshold is searched through mapped windows: an occurrence
// across a window border behind the threshold is found at its place.
TEST_F(PlainTextSearch, LargeFileThroughMappedWindows)
{
  const int64_t lAt = TTextFileContentSearch::cMapThreshold + 2 * int64_t(TTextFileContentSearch::cWindowSize) - 3;
  QByteArray lBytes(lAt - 1, 'x');
  lBytes += " NeEdle ";
  lBytes += QByteArray(1000, 'y');
  WriteFile(Path("huge.txt"), lBytes);
  for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream}) {
    SCOPED_TRACE(static_cast<int>(lMode));
    EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("needle"), Path("huge.txt"), lMode, true, true), lAt);
    EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("needle"), Path("huge.txt"), lMode, false, false), -1);
  }
}

// The encoding of a mapped file comes from its first window: a byte-order mark there makes
// the whole file UTF-16, whose text is found beyond the first window and the read limit.
TEST_F(PlainTextSearch, LargeUtf16FileTakesItsEncodingFromTheFirstWindow)
{
  const int64_t lUnits = TTextFileContentSearch::cMapThreshold / 2 + int64_t(TTextFileContentSearch::cWindowSize);
  QByteArray lBytes("\xFF\xFE");
  for (int64_t i = 0; i < lUnits; ++i)
    lBytes += QByteArray("x\0", 2);
  const int64_t lAt = lBytes.size();
  for (const char c : QByteArray(" Needle "))
    lBytes += QByteArray(1, c) + QByteArray(1, '\0');
  WriteFile(Path("huge16.txt"), lBytes);
  for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream}) {
    SCOPED_TRACE(static_cast<int>(lMode));
    EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("needle"), Path("huge16.txt"), lMode, true, true), lAt + 2);
    EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("needle"), Path("huge16.txt"), lMode, false, false), -1);
  }
}

// A thread's searches share the text prepared for an encoding: one after the other, each
// search has its own text, case and word setting, also in a file of another encoding.
TEST_F(PlainTextSearch, EachSearchOfAThreadKeepsItsOwnSettings)
{
  WriteFile(Path("mixed.txt"), "Catalog cat");
  WriteFile(Path("mixed16.txt"), QByteArray("\xFF\xFE") + QByteArray("C\0a\0t\0 \0c\0a\0t\0", 14));
  struct TCase
  {
    const char* File;
    const char* Pattern;
    bool IgnoreCase;
    bool WholeWord;
    int64_t Expected;
  } const cCases[] = {
      {"mixed.txt", "cat", false, false, 8},    {"mixed.txt", "cat", true, false, 0},
      {"mixed16.txt", "cat", true, false, 2},   {"mixed.txt", "cat", true, true, 8},
      {"mixed.txt", "Cat", false, true, -1},    {"mixed16.txt", "cat", false, true, 10},
      {"mixed.txt", "catalog", true, true, 0},  {"mixed.txt", "catalog", false, false, -1},
      {"mixed16.txt", "CAT", false, false, -1},
  };
  for (int lRound = 0; lRound < 2; ++lRound)
    for (size_t i = 0; i < std::size(cCases); ++i) {
      const TCase& c = cCases[lRound == 0 ? i : std::size(cCases) - 1 - i];
      EXPECT_EQ(TTextFileContentSearch::Search(QString::fromLatin1(c.Pattern), Path(c.File), TOpenMode::omMMFile,
                                               c.IgnoreCase, c.WholeWord),
                c.Expected)
          << c.File << " " << c.Pattern << " ignoring case " << c.IgnoreCase << " whole word " << c.WholeWord;
    }
}

TEST_F(PlainTextSearch, WholeWords)
{
  struct TCase
  {
    const char* Data;
    bool Expected;
  };
  const TCase cCases[] = {
      {"the cat.", true}, {"cat at the start", true}, {"concatenate", false}, {"cat+dog", false}, {"cat-dog", true},
      {"a cat", true},    {"cat=x", false},           {"bobcat", false},
  };
  for (const TCase& c : cCases) {
    SCOPED_TRACE(c.Data);
    WriteFile(Path("word.txt"), c.Data);
    for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream})
      EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("cat"), Path("word.txt"), lMode, false, true) >= 0,
                c.Expected);
  }
}

TEST_F(PlainTextSearch, CaseInUtf16BigEndian)
{
  const QString lPath = Path("utf16be.txt");
  EXPECT_GE(TTextFileContentSearch::Search(QStringLiteral("Grüße"), lPath, TOpenMode::omMMFile, false, false), 0);
  EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("GRÜSSE"), lPath, TOpenMode::omMMFile, true, false), -1);
  EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("grüße"), lPath, TOpenMode::omMMFile, false, false), -1);
  EXPECT_GE(TTextFileContentSearch::Search(QStringLiteral("grüße"), lPath, TOpenMode::omMMFile, true, false), 0);
}

TEST_F(PlainTextSearch, EmptyFilesTextsAndMissingFiles)
{
  WriteFile(Path("empty.txt"), QByteArray());
  EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("a"), Path("empty.txt"), TOpenMode::omMMFile, false, false),
            -1);
  // An empty text is found without opening the file, even a missing one.
  EXPECT_EQ(TTextFileContentSearch::Search(QString(), Path("missing.txt"), TOpenMode::omMMFile, false, false), 0);
  EXPECT_THROW(
      TTextFileContentSearch::Search(QStringLiteral("a"), Path("missing.txt"), TOpenMode::omMMFile, false, false),
      EOSError);
  // A symbolic link given as the file is not read through: its open reports the link.
  ASSERT_EQ(::symlink(Path("source.txt").toLocal8Bit().constData(), Path("link.txt").toLocal8Bit().constData()), 0);
  EXPECT_THROW(
      TTextFileContentSearch::Search(QStringLiteral("fox"), Path("link.txt"), TOpenMode::omMMFile, false, false),
      EOSError);
  QBuffer lEmpty;
  lEmpty.open(QIODevice::ReadOnly);
  EXPECT_EQ(TTextFileContentSearch::Search(QStringLiteral("a"), &lEmpty, false, false), -1);
}

// A FIFO would block the open until a writer comes, a device is read without end: both
// answer "not found" at once. Guarded so that a regression fails instead of hanging.
TEST_F(PlainTextSearch, ItemsThatAreNotRegularFilesAreNotRead)
{
  const QString lFifo = Path("fifo");
  ASSERT_EQ(::mkfifo(lFifo.toLocal8Bit().constData(), 0600), 0);
  // A link to one is not read through, and answers the same, as does a folder.
  ASSERT_EQ(::symlink(lFifo.toLocal8Bit().constData(), Path("fifo-link").toLocal8Bit().constData()), 0);
  ASSERT_TRUE(QDir().mkdir(Path("folder")));
  for (const QString& lPath : {lFifo, QStringLiteral("/dev/zero"), Path("fifo-link"), Path("folder")}) {
    SCOPED_TRACE(lPath.toStdString());
    auto lResult = std::async(std::launch::async, [lPath] {
      return TTextFileContentSearch::Search(QStringLiteral("x"), lPath, TOpenMode::omMMFile, false, false);
    });
    if (lResult.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Release a reader blocked in the open so the test can end.
      const int lWriter = ::open(lFifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
      if (lWriter >= 0)
        ::close(lWriter);
      ADD_FAILURE() << "the search blocked";
    }
    EXPECT_EQ(lResult.get(), -1);
  }
}

} // namespace

namespace {

// A cancelled search stops between blocks: text only in a later block is not found.
TEST_F(PlainTextSearch, CancelledSearchStopsBetweenBlocks)
{
  constexpr uint32_t cBlock = 8192;
  WriteFile(Path("long.txt"), QByteArray(5 * cBlock, 'x') + "needle");
  for (TOpenMode lMode : {TOpenMode::omMMFile, TOpenMode::omStream}) {
    const auto lToken = TCancellationToken::Construct();
    EXPECT_GE(
        Make<TTextFileContentSearch>(QStringLiteral("needle"), Path("long.txt"), false, false, lMode, lToken, cBlock)
            ->Search(),
        0);
    lToken->Cancel();
    EXPECT_EQ(
        Make<TTextFileContentSearch>(QStringLiteral("needle"), Path("long.txt"), false, false, lMode, lToken, cBlock)
            ->Search(),
        -1);
  }
}

} // namespace

// The content search over a corpus of texts in several encodings and of documents, compared
// with what grep, pcre2grep and pdftotext find in the same texts: plain, ignoring case,
// whole words, several texts, regular expressions and snippets. Damaged documents give an
// error for that file only; items that are not regular files are never found.
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.Exceptions.h"
#include "tests/classification/ContentCorpusFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <unistd.h>

using namespace ContentCorpus;

namespace {

// The folding a search applies when it ignores case: Unicode letters (the plain-text search
// of text files, regular expressions) or ASCII letters only (documents, snippets).
enum class TFolding { Unicode, Ascii };

struct TQuery
{
  const char* Text;
  bool IgnoreCase;
  bool WholeWord;
};

struct TOutcome
{
  QSet<QString> Found;               // relative paths
  std::map<QString, QString> Errors; // relative path -> message
};

std::string Sorted(const QSet<QString>& pSet)
{
  QStringList lList(pSet.begin(), pSet.end());
  lList.sort();
  return lList.join(u'\n').toStdString();
}

class ContentCorpusSearch : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sRoot = std::make_unique<QTemporaryDir>();
    sMirror = std::make_unique<QTemporaryDir>();
    sCorpus = std::make_unique<TContentCorpus>();
    if (!sRoot->isValid() || !sMirror->isValid())
      sBuildError = QStringLiteral("no temporary folder");
    else
      sBuildError = sCorpus->Build(sRoot->path(), sMirror->path());
  }
  static void TearDownTestSuite()
  {
    sCorpus.reset();
    sMirror.reset();
    sRoot.reset();
  }
  void SetUp() override
  {
    if (sBuildError.startsWith(QStringLiteral("tool missing")))
      GTEST_SKIP() << sBuildError.toStdString();
    ASSERT_TRUE(sBuildError.isEmpty()) << sBuildError.toStdString();
    if (const QString lMissing = MissingTool({QStringLiteral("grep"), QStringLiteral("pcre2grep")});
        !lMissing.isEmpty())
      GTEST_SKIP() << "tool missing: " << lMissing.toStdString();
  }

  static const TContentCorpus& Corpus() { return *sCorpus; }

  // The reference files grep and pcre2grep read: the UTF-8 texts, the UTF-16 files without a
  // byte-order mark as they are, and the text of each document.
  static QStringList ReferenceFolders(bool pDocuments)
  {
    if (pDocuments)
      return {Corpus().Mirror() + QStringLiteral("/docs")};
    return {Corpus().File(QStringLiteral("utf8")), Corpus().File(QStringLiteral("utf16le")),
            Corpus().File(QStringLiteral("utf16be"))};
  }

  // The corpus files whose reference file the tool lists; pArguments go before the pattern.
  static QSet<QString> ExpectedFrom(const QString& pTool, const QStringList& pArguments, const QString& pPattern,
                                    TFolding pTextFolding, TFolding pDocumentFolding)
  {
    QSet<QString> lReferences;
    for (bool lDocuments : {false, true}) {
      const TFolding lFolding = lDocuments ? pDocumentFolding : pTextFolding;
      const TToolResult lResult =
          RunTool(pTool,
                  QStringList{QStringLiteral("-r"), QStringLiteral("-l")} + pArguments +
                      QStringList{QStringLiteral("-e"), pPattern} + ReferenceFolders(lDocuments),
                  lFolding == TFolding::Unicode ? QStringLiteral("C.UTF-8") : QStringLiteral("C"));
      EXPECT_TRUE(lResult.ExitCode == 0 || lResult.ExitCode == 1)
          << pTool.toStdString() << ": " << lResult.Errors.toStdString();
      for (const QByteArray& lLine : lResult.Output.split('\n'))
        if (!lLine.isEmpty())
          lReferences.insert(QFile::decodeName(lLine));
    }
    QSet<QString> lExpected;
    for (const TCorpusFile& f : Corpus().Files())
      if (!f.Reference.isEmpty() && lReferences.contains(f.Reference))
        lExpected.insert(f.Path);
    return lExpected;
  }

  static QSet<QString> ExpectedByGrep(const TQuery& pQuery, TFolding pTextFolding)
  {
    QStringList lArguments{QStringLiteral("-F")};
    if (pQuery.IgnoreCase)
      lArguments << QStringLiteral("-i");
    if (pQuery.WholeWord)
      lArguments << QStringLiteral("-w");
    // Documents fold ASCII letters only when ignoring case.
    return ExpectedFrom(QStringLiteral("grep"), lArguments, QString::fromUtf8(pQuery.Text), pTextFolding,
                        pQuery.IgnoreCase ? TFolding::Ascii : TFolding::Unicode);
  }

  static QSet<QString> ExpectedByPcre2grep(const QString& pRegEx, bool pIgnoreCase)
  {
    QStringList lArguments{QStringLiteral("-u")};
    if (pIgnoreCase)
      lArguments << QStringLiteral("-i");
    return ExpectedFrom(QStringLiteral("pcre2grep"), lArguments, pRegEx, TFolding::Unicode, TFolding::Unicode);
  }

  // Runs pSearch on every corpus file; a search of an item that is not a regular file gets a
  // guard: when it has not answered after a minute the FIFO is opened for writing, which
  // releases a reader blocked in its open, and the test fails.
  static TOutcome SearchCorpus(const std::function<bool(const QString&)>& pSearch)
  {
    TOutcome lOutcome;
    for (const TCorpusFile& f : Corpus().Files()) {
      const QString lPath = Corpus().File(f.Path);
      auto lRun = [&]() -> std::pair<bool, QString> {
        try {
          return {pSearch(lPath), QString()};
        } catch (const Exception& e) {
          return {false, e.ClassName() + QStringLiteral(": ") + e.Message()};
        }
      };
      std::pair<bool, QString> lResult;
      if (f.Kind == TCorpusKind::Special) {
        auto lFuture = std::async(std::launch::async, lRun);
        if (lFuture.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
          ADD_FAILURE() << "the search of " << f.Path.toStdString() << " blocks";
          const int lWriter = ::open(QFile::encodeName(lPath).constData(), O_WRONLY | O_NONBLOCK);
          if (lWriter >= 0)
            ::close(lWriter);
        }
        lResult = lFuture.get();
      } else {
        lResult = lRun();
      }
      if (!lResult.second.isEmpty())
        lOutcome.Errors[f.Path] = lResult.second;
      else if (lResult.first)
        lOutcome.Found.insert(f.Path);
    }
    return lOutcome;
  }

  static QSet<QString> DamagedFiles()
  {
    QSet<QString> lSet;
    for (const TCorpusFile& f : Corpus().Files())
      if (f.Kind == TCorpusKind::Damaged)
        lSet.insert(f.Path);
    return lSet;
  }

  // Every damaged document, and nothing else, reports an error: its extractor cannot load
  // it, the raw bytes do not hold the text either, so the search warns that its answer for
  // that file may be incomplete. The files after it are still searched.
  static void ExpectErrorsForDamagedFilesOnly(const TOutcome& pOutcome)
  {
    QSet<QString> lWithError;
    for (const auto& [lPath, lMessage] : pOutcome.Errors) {
      lWithError.insert(lPath);
      EXPECT_EQ(lMessage, QStringLiteral("EOSError: WARNING: An error occurred while trying to load the content. "
                                         "Results may be incomplete."))
          << lPath.toStdString();
    }
    EXPECT_EQ(Sorted(lWithError), Sorted(DamagedFiles()));
  }

  static inline std::unique_ptr<QTemporaryDir> sRoot;
  static inline std::unique_ptr<QTemporaryDir> sMirror;
  static inline std::unique_ptr<TContentCorpus> sCorpus;
  static inline QString sBuildError;
};

const TQuery cContainsQueries[] = {
    {"M\u00fcller", false, false},
    {"caf\u00e9", false, false},
    {"zebra", false, false},
    {"cat", false, false},
    {"\u0141\u00f3d\u017a", false, false},
    {"order-7731", false, false},
    {"nothing to see", false, false},
    {"m\u00fcller", true, false},
    {"CAF\u00c9", true, false},
    {"ZEBRA", true, false},
    {"Cat", true, false},
    {"cat", false, true},
    {"zebra", false, true},
    {"M\u00fcller", false, true},
    {"order-7731", false, true},
    {"ZEBRA", true, true},
    {"m\u00fcller", true, true},
};

TEST_F(ContentCorpusSearch, FileContainsAgreesWithGrep)
{
  for (const TQuery& lQuery : cContainsQueries) {
    SCOPED_TRACE(QStringLiteral("\"%1\" ignore case %2 whole word %3")
                     .arg(QString::fromUtf8(lQuery.Text))
                     .arg(lQuery.IgnoreCase)
                     .arg(lQuery.WholeWord)
                     .toStdString());
    const QSet<QString> lExpected = ExpectedByGrep(lQuery, TFolding::Unicode);
    ASSERT_FALSE(lExpected.isEmpty());
    const TOutcome lOutcome = SearchCorpus([&](const QString& pPath) {
      return TFileContentSearch::FileContains(pPath, QString::fromUtf8(lQuery.Text), lQuery.IgnoreCase,
                                              lQuery.WholeWord);
    });
    EXPECT_EQ(Sorted(lOutcome.Found), Sorted(lExpected));
    ExpectErrorsForDamagedFilesOnly(lOutcome);
  }
}

TEST_F(ContentCorpusSearch, EveryEncodingAndDocumentKindIsFound)
{
  // The tools' answer for one text, pinned, so that a corpus that silently lost a kind of
  // file cannot make the comparisons above agree on less.
  const QSet<QString> lExpected = ExpectedByGrep({"M\u00fcller", false, false}, TFolding::Unicode);
  for (const char* lPath : {"utf8/mueller.txt", "utf8bom/mueller.txt", "cp1252/mueller.txt", "utf16lebom/mueller.txt",
                            "utf16bebom/mueller.txt", "docs/mueller.pdf", "docs/mueller.docx", "docs/mueller.odt"})
    EXPECT_TRUE(lExpected.contains(QString::fromLatin1(lPath))) << lPath;
  // Without a byte-order mark UTF-16 is not recognised: its bytes are searched as they are.
  EXPECT_FALSE(lExpected.contains(QStringLiteral("utf16le/mueller.txt")));
  EXPECT_FALSE(lExpected.contains(QStringLiteral("utf16be/mueller.txt")));
  EXPECT_FALSE(lExpected.contains(QStringLiteral("cp1252/polish.txt")));
}

TEST_F(ContentCorpusSearch, SeveralTextsMustAllBeFound)
{
  const QStringList lTexts{QStringLiteral("zebra"), QStringLiteral("cat")};
  const QSet<QString> lExpected = ExpectedByGrep({"zebra", false, true}, TFolding::Unicode) &
                                  ExpectedByGrep({"cat", false, true}, TFolding::Unicode);
  ASSERT_FALSE(lExpected.isEmpty());
  const TOutcome lOutcome =
      SearchCorpus([&](const QString& pPath) { return TFileContentSearch::FileContains(pPath, lTexts, false, true); });
  EXPECT_EQ(Sorted(lOutcome.Found), Sorted(lExpected));
  ExpectErrorsForDamagedFilesOnly(lOutcome);
}

TEST_F(ContentCorpusSearch, StreamsAgreeWithFilesAlsoForSeveralTexts)
{
  // "zebra" comes after "cat" in the text: the second text is searched from the start of
  // the stream again, not from where the first search stopped.
  const QStringList lTexts{QStringLiteral("zebra"), QStringLiteral("cat")};
  for (const TCorpusFile& f : Corpus().Files()) {
    if (f.Kind != TCorpusKind::Text && f.Kind != TCorpusKind::Unmarked && f.Kind != TCorpusKind::Document)
      continue;
    SCOPED_TRACE(f.Path.toStdString());
    const QString lPath = Corpus().File(f.Path);
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    const QString lExtension = QLatin1Char('.') + QFileInfo(lPath).suffix();
    for (const QStringList& lQuery :
         {lTexts, QStringList{QStringLiteral("zebra")}, QStringList{QStringLiteral("cat")}}) {
      ASSERT_TRUE(lFile.seek(0));
      EXPECT_EQ(TFileContentSearch::FileContains(&lFile, lExtension, lQuery, false, true),
                TFileContentSearch::FileContains(lPath, lQuery, false, true))
          << lQuery.join(u',').toStdString();
    }
  }
}

struct TRegExCase
{
  const char* RegEx;
  bool IgnoreCase;
};

const TRegExCase cRegExCases[] = {
    {"order-[0-9]{4}", false}, {"^Line one$", false},      {"M.ller", false},         {"ZEBRA", true},
    {"zebra", false},          {"caf[e\u00e9] au", false}, {"\u0141\u00f3d.", false}, {"m\u00fcller", true},
};

struct TSnippetCase
{
  const char* Pattern;
  bool IgnoreCase;
  bool WholeWord;
  bool RegEx;
};

const TSnippetCase cSnippetCases[] = {
    {"zebra", false, false, false},
    {"ZEBRA", true, false, false},
    {"cat", false, true, false},
    {"M\u00fcller", false, false, false},
    {"order-[0-9]{4}", false, false, true},
    // a regular expression always ignores case here
    {"ORDER-[0-9]{4}", false, false, true},
};

// The UTF-8 files without a byte-order mark, or all other files.
QSet<QString> UnmarkedUtf8Only(const QSet<QString>& pSet, bool pUnmarkedUtf8)
{
  QSet<QString> lResult;
  for (const QString& lPath : pSet)
    if (lPath.startsWith(QStringLiteral("utf8/")) == pUnmarkedUtf8)
      lResult.insert(lPath);
  return lResult;
}

class ContentCorpusText : public ContentCorpusSearch
{
protected:
  // Regular expressions over the files chosen by pUnmarkedUtf8 (see UnmarkedUtf8Only).
  static void CompareRegExes(bool pUnmarkedUtf8)
  {
    for (const TRegExCase& lCase : cRegExCases) {
      const QString lRegEx = QString::fromUtf8(lCase.RegEx);
      SCOPED_TRACE(QStringLiteral("/%1/ ignore case %2").arg(lRegEx).arg(lCase.IgnoreCase).toStdString());
      const QSet<QString> lExpected = ExpectedByPcre2grep(lRegEx, lCase.IgnoreCase);
      ASSERT_FALSE(lExpected.isEmpty());
      const TOutcome lOutcome = SearchCorpus([&](const QString& pPath) {
        return TFileContentSearch::ContentMatchesRegEx(pPath, lCase.IgnoreCase, lRegEx);
      });
      EXPECT_EQ(Sorted(UnmarkedUtf8Only(lOutcome.Found, pUnmarkedUtf8)),
                Sorted(UnmarkedUtf8Only(lExpected, pUnmarkedUtf8)));
      // A damaged document has no text to match: no match, no error.
      EXPECT_TRUE(lOutcome.Errors.empty()) << lOutcome.Errors.begin()->second.toStdString();
    }
  }

  // Snippets over the files chosen by pUnmarkedUtf8: one where the tools find a match, and
  // then showing it.
  static void CompareSnippets(bool pUnmarkedUtf8)
  {
    for (const TSnippetCase& lCase : cSnippetCases) {
      const QString lPattern = QString::fromUtf8(lCase.Pattern);
      SCOPED_TRACE(QStringLiteral("\"%1\" ignore case %2 whole word %3 regex %4")
                       .arg(lPattern)
                       .arg(lCase.IgnoreCase)
                       .arg(lCase.WholeWord)
                       .arg(lCase.RegEx)
                       .toStdString());
      // Literal texts fold ASCII letters only.
      const QSet<QString> lExpected = lCase.RegEx
                                          ? ExpectedByPcre2grep(lPattern, true)
                                          : ExpectedByGrep({lCase.Pattern, lCase.IgnoreCase, lCase.WholeWord},
                                                           lCase.IgnoreCase ? TFolding::Ascii : TFolding::Unicode);
      ASSERT_FALSE(lExpected.isEmpty());
      const QRegularExpression lMatch(lCase.RegEx ? lPattern : QRegularExpression::escape(lPattern),
                                      lCase.RegEx || lCase.IgnoreCase ? QRegularExpression::CaseInsensitiveOption
                                                                      : QRegularExpression::NoPatternOption);
      const TOutcome lOutcome = SearchCorpus([&](const QString& pPath) {
        const QString lSnippet =
            TFileContentSearch::GetMatchingTextSnippet(pPath, lPattern, lCase.IgnoreCase, lCase.WholeWord, lCase.RegEx);
        if (lSnippet.isEmpty())
          return false;
        EXPECT_TRUE(lMatch.match(lSnippet).hasMatch()) << pPath.toStdString() << ": " << lSnippet.toStdString();
        // "..." and 75 characters before the match, the match and 76 after it, "...".
        EXPECT_LE(lSnippet.size(), 157 + lPattern.size()) << pPath.toStdString();
        return true;
      });
      EXPECT_EQ(Sorted(UnmarkedUtf8Only(lOutcome.Found, pUnmarkedUtf8)),
                Sorted(UnmarkedUtf8Only(lExpected, pUnmarkedUtf8)));
      EXPECT_TRUE(lOutcome.Errors.empty()) << lOutcome.Errors.begin()->second.toStdString();
    }
  }
};

TEST_F(ContentCorpusText, RegularExpressionsAgreeWithPcre2grep)
{
  CompareRegExes(false);
  // An invalid expression matches nothing and raises nothing.
  const TOutcome lInvalid = SearchCorpus([](const QString& pPath) {
    return TFileContentSearch::ContentMatchesRegEx(pPath, false, QStringLiteral("(zebra"));
  });
  EXPECT_TRUE(lInvalid.Found.isEmpty()) << Sorted(lInvalid.Found);
  EXPECT_TRUE(lInvalid.Errors.empty());
}

TEST_F(ContentCorpusText, SnippetsShowTheMatchWhereTheToolsFindOne)
{
  CompareSnippets(false);
}

// A text file without a byte-order mark that is valid UTF-8 is read as UTF-8 for regular
// expressions and snippets too, as the plain search (and grep) reads it: "Müller" there is
// found by all three searches alike.
TEST_F(ContentCorpusText, UnmarkedUtf8IsReadAsUtf8ForRegExesAndSnippets)
{
  CompareRegExes(true);
  CompareSnippets(true);
}

TEST_F(ContentCorpusSearch, LongTextGivesACutSnippet)
{
  const QString lSnippet = TFileContentSearch::GetMatchingTextSnippet(
      Corpus().File(QStringLiteral("utf16bebom/long.txt")), QStringLiteral("zebra"), false, true, false);
  const QString lText = TContentCorpus::SampleText(QStringLiteral("long"));
  const qsizetype p = lText.indexOf(QStringLiteral("zebra"));
  ASSERT_GT(p, 75);
  ASSERT_GT(lText.size() - p, 5 + 76);
  EXPECT_EQ(lSnippet,
            QStringLiteral("...") + lText.mid(p - 75, 75 + 5 + 76).replace(u'\n', u' ') + QStringLiteral("..."));
}

TEST_F(ContentCorpusSearch, ItemsThatAreNotRegularFilesAreNeverRead)
{
  // A FIFO without a writer and a link to an endless device: "not found" at once, in a
  // child process so that a blocking or endless read cannot hang the tests.
  const QString lFifo = Corpus().File(QStringLiteral("special/pipe.txt"));
  const QString lZero = sMirror->filePath(QStringLiteral("zero.txt"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), lZero));
  for (const QString& lPath : {lFifo, lZero}) {
    SCOPED_TRACE(lPath.toStdString());
    EXPECT_EQ(
        RunGuarded([&] {
          try {
            if (TFileContentSearch::FileContains(lPath, QStringLiteral("zebra"), false, false) ||
                TFileContentSearch::FileContains(lPath, QStringList{QStringLiteral("a"), QStringLiteral("b")}, true,
                                                 false))
              return 1;
            if (TFileContentSearch::ContentMatchesRegEx(lPath, false, QStringLiteral("z")))
              return 2;
            if (!TFileContentSearch::GetMatchingTextSnippet(lPath, QStringLiteral("z"), false, false, false).isEmpty())
              return 3;
            return 0;
          } catch (...) {
            return 4;
          }
        }),
        0);
  }
  QFile::remove(lZero);
}

} // namespace

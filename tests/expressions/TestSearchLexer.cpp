// The lexer of the search box's query language over the search-box grammar: the tokens
// (type, text, raw text) of each query of a table, the raw texts joining back to the
// query, look-ahead that agrees with reading, and the keyword tables' lookup rules.
#include "expressions/Qiv.Search.Lexer.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using enum TTokenType;

// Text is the token itself, Raw the same with the blanks skipped before it: "AND" is read from "
// AND". A blank that acts as a conjunction is a token of its own, with " " for both.
struct TExpectedToken
{
  TTokenType Type;
  const char* Text;
  const char* Raw;
};

// Name goes into the failure trace. SupportBrackets selects the grammar, so the same text can be
// listed with brackets as markers and as ordinary characters.
struct TLexerCase
{
  const char* Name;
  const char* Query;
  bool SupportBrackets;
  std::vector<TExpectedToken> Tokens; // the end of the text included
};

// Starts from the default settings and changes the bracket support alone.
Ref<ILexerGrammar> SearchBoxGrammar(bool pSupportBrackets = true)
{
  TGrammarSettings lSettings = TGrammarSettings::Default();
  lSettings.SupportBrackets = pSupportBrackets;
  return Make<TDSMLexerGrammar>(lSettings);
}

// Next returns false on reaching the end, but the end token is then the current one and is stored
// as well. The result thus has at least one element, even for an empty query.
std::vector<TLexerToken> ReadAll(const Ref<ILexerGrammar>& pGrammar, const QString& pQuery)
{
  // The lexer is created without text and filled through SetBuffer, so the tests built on this
  // helper exercise that path; PeekingAheadAgreesWithReading passes its text to the constructor
  // instead.
  const Ref<IExpressionLexer> lLexer = Make<TExpressionLexer>(QString(), pGrammar);
  lLexer->SetBuffer(pQuery);
  std::vector<TLexerToken> lTokens;
  bool lMore = true;
  while (lMore) {
    lMore = lLexer->Next();
    lTokens.push_back(lLexer->CurrentToken());
    // A token other than the end should consume at least one character, so a query of n characters
    // gives at most n + 1 tokens. For 3 characters the loop gives up at the sixth token, which
    // keeps a lexer that is stuck from looping forever.
    if (lTokens.size() > size_t(pQuery.size()) + 2)
      break; // no progress: the test fails below
  }
  return lTokens;
}

// Uses the raw texts because they carry the skipped blanks; the plain token texts would lose them.
QString Joined(const std::vector<TLexerToken>& pTokens)
{
  QString lText;
  for (const TLexerToken& lToken : pTokens)
    lText += lToken.TokenRawString;
  return lText;
}

} // namespace

TEST(SearchLexer, TokensOfTheSearchBoxGrammar)
{
  // What a blank or comma means depends on what came before. Between two plain values a blank is a
  // conjunction, after "path:" it belongs to the next value's raw text, and after "AND" it is
  // merely skipped. After "modified:" a comma is a value, and after "~" brackets are too, so "(a,
  // b)" gives four values and no marker. A quote that is never closed stays on its first word.
  const std::vector<TLexerCase> lCases = {
      {"empty text", "", true, {{EndOfFileToken, "", ""}}},
      {"only blanks", "   ", true, {{EndOfFileToken, "", "   "}}},
      {"blank conjunction between values",
       "name:foo bar",
       true,
       {{PropertyToken, "name:", "name:"},
        {ValueToken, "foo", "foo"},
        {ConjunctionToken, " ", " "},
        {ValueToken, "bar", "bar"},
        {EndOfFileToken, "", ""}}},
      {"path keeps its blank",
       "path:program files",
       true,
       {{PropertyToken, "path:", "path:"},
        {ValueToken, "program", "program"},
        {ValueToken, "files", " files"},
        {EndOfFileToken, "", ""}}},
      {"keywords ignore case, conjunctions do not",
       "NAME:x and y",
       true,
       {{PropertyToken, "NAME:", "NAME:"},
        {ValueToken, "x", "x"},
        {ConjunctionToken, " ", " "},
        {ValueToken, "and", "and"},
        {ConjunctionToken, " ", " "},
        {ValueToken, "y", "y"},
        {EndOfFileToken, "", ""}}},
      {"AND in capitals",
       "a AND b",
       true,
       {{ValueToken, "a", "a"}, {ConjunctionToken, "AND", " AND"}, {ValueToken, "b", " b"}, {EndOfFileToken, "", ""}}},
      {"a capital word beginning with AND is split",
       "ANDROID",
       true,
       {{ConjunctionToken, "AND", "AND"}, {ValueToken, "ROID", "ROID"}, {EndOfFileToken, "", ""}}},
      {"not-equal operator",
       "name:!=abc",
       true,
       {{PropertyToken, "name:", "name:"},
        {OperatorToken, "!=", "!="},
        {ValueToken, "abc", "abc"},
        {EndOfFileToken, "", ""}}},
      {"operator extension",
       "size:>=10",
       true,
       {{PropertyToken, "size:", "size:"},
        {OperatorToken, ">=", ">="},
        {ValueToken, "10", "10"},
        {EndOfFileToken, "", ""}}},
      {"the example of the search box",
       "name:*.log size:>10MB OR ext:tmp",
       true,
       {{PropertyToken, "name:", "name:"},
        {ValueToken, "*.log", "*.log"},
        {PropertyToken, "size:", " size:"},
        {OperatorToken, ">", ">"},
        {ValueToken, "10MB", "10MB"},
        {ConjunctionToken, "OR", " OR"},
        {PropertyToken, "ext:", " ext:"},
        {ValueToken, "tmp", "tmp"},
        {EndOfFileToken, "", ""}}},
      {"comma between values",
       "a,b",
       true,
       {{ValueToken, "a", "a"}, {ConjunctionToken, ",", ","}, {ValueToken, "b", "b"}, {EndOfFileToken, "", ""}}},
      {"comma after a date property is a value",
       "modified:1,2",
       true,
       {{PropertyToken, "modified:", "modified:"},
        {ValueToken, "1", "1"},
        {ValueToken, ",", ","},
        {ValueToken, "2", "2"},
        {EndOfFileToken, "", ""}}},
      {"quoted value with a blank",
       "name:\"a b\"",
       true,
       {{PropertyToken, "name:", "name:"}, {ValueToken, "\"a b\"", "\"a b\""}, {EndOfFileToken, "", ""}}},
      {"missing closing quote",
       "\"a b",
       true,
       {{ValueToken, "\"a", "\"a"}, {ConjunctionToken, " ", " "}, {ValueToken, "b", "b"}, {EndOfFileToken, "", ""}}},
      {"regular expression with brackets, blank and comma",
       "name:~(a, b)",
       true,
       {{PropertyToken, "name:", "name:"},
        {OperatorToken, "~", "~"},
        {ValueToken, "(a", "(a"},
        {ValueToken, ",", ","},
        {ValueToken, "b", " b"},
        {ValueToken, ")", ")"},
        {EndOfFileToken, "", ""}}},
      {"a tab is part of a value", "a\tb", true, {{ValueToken, "a\tb", "a\tb"}, {EndOfFileToken, "", ""}}},
      {"brackets",
       "(a) b",
       true,
       {{StartMarkerToken, "(", "("},
        {ValueToken, "a", "a"},
        {EndMarkerToken, ")", ")"},
        {ValueToken, "b", " b"},
        {EndOfFileToken, "", ""}}},
      {"brackets without bracket support", "(a)", false, {{ValueToken, "(a)", "(a)"}, {EndOfFileToken, "", ""}}},
      {"trailing blanks", "a  ", true, {{ValueToken, "a", "a"}, {EndOfFileToken, "", "  "}}},
  };
  for (const TLexerCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lQuery = QString::fromUtf8(lCase.Query);
    const std::vector<TLexerToken> lTokens = ReadAll(SearchBoxGrammar(lCase.SupportBrackets), lQuery);
    // The sizes are asserted first because the loop indexes the expected tokens with the index of
    // the tokens read.
    ASSERT_EQ(lTokens.size(), lCase.Tokens.size());
    for (size_t lIndex = 0; lIndex < lTokens.size(); ++lIndex) {
      SCOPED_TRACE(lIndex);
      EXPECT_EQ(lTokens[lIndex].TokenType, lCase.Tokens[lIndex].Type);
      EXPECT_EQ(lTokens[lIndex].TokenString, QString::fromUtf8(lCase.Tokens[lIndex].Text));
      EXPECT_EQ(lTokens[lIndex].TokenRawString, QString::fromUtf8(lCase.Tokens[lIndex].Raw));
    }
    // No character may be lost: blanks at the end of a query have no token to lead, so the end
    // token carries them in its raw text.
    EXPECT_EQ(Joined(lTokens), lQuery);
  }
}

TEST(SearchLexer, RawTextsJoinBackToAnyText)
{
  // Random texts over the characters the grammar gives meaning to.
  const QString lAlphabet = QStringLiteral(" ()\",~!=<>:ANDORnamesizpth;\tx\\/.*");
  // A fixed seed makes the 2000 texts the same on each run.
  QRandomGenerator lRandom(7);
  // One grammar serves all rounds while ReadAll makes a new lexer for each, so reading a text must
  // leave nothing behind in the grammar.
  const Ref<ILexerGrammar> lGrammar = SearchBoxGrammar();
  for (int lRound = 0; lRound < 2000; ++lRound) {
    QString lText;
    // Lengths run from 0 to 23, so an empty text is possible.
    const int lLength = int(lRandom.bounded(24));
    for (int lIndex = 0; lIndex < lLength; ++lIndex)
      lText += lAlphabet.at(lRandom.bounded(int(lAlphabet.size())));
    const std::vector<TLexerToken> lTokens = ReadAll(lGrammar, lText);
    ASSERT_EQ(Joined(lTokens), lText) << lText.toStdString();
    // Complements the join: a lexer that repeats empty tokens would still join back correctly, but
    // ReadAll would then stop it before the end token. Calling back() is fine because ReadAll
    // stores at least one token.
    ASSERT_EQ(lTokens.back().TokenType, EndOfFileToken) << lText.toStdString();
  }
}

TEST(SearchLexer, PeekingAheadAgreesWithReading)
{
  // Each peek from a state gives the token that reading delivers there, except that the
  // blank conjunction depends on the current token (a value read ahead is no current one).
  const Ref<ILexerGrammar> lGrammar = SearchBoxGrammar();
  // The query avoids a blank conjunction on purpose, as that is the one token where peeking and
  // reading may differ. Its blanks stand next to operators, brackets or properties, inside the
  // regular expression, or after "path:".
  const QString lQuery = QStringLiteral("(name:~(a, b) OR size:>=1MB) \"x y\" path:a b");
  const Ref<IExpressionLexer> lLexer = Make<TExpressionLexer>(lQuery, lGrammar);
  // Peek(0) is the current token, and before the first Next there is none, which the lexer reports
  // as InvalidToken.
  ASSERT_EQ(lLexer->Peek(0).TokenType, InvalidToken);
  // ReadAll works with a lexer of its own, so lLexer still stands before the first token when the
  // loop starts.
  const std::vector<TLexerToken> lRead = ReadAll(lGrammar, lQuery);
  for (size_t lIndex = 0; lIndex < lRead.size(); ++lIndex) {
    // A peek must not move the lexer. The Next that follows has to deliver this very token,
    // otherwise the two would drift apart from here on.
    const TLexerToken lPeeked = lLexer->Peek(1);
    EXPECT_EQ(lPeeked.TokenType, lRead[lIndex].TokenType) << lIndex;
    EXPECT_EQ(lPeeked.TokenRawString, lRead[lIndex].TokenRawString) << lIndex;
    lLexer->Next();
    EXPECT_EQ(lLexer->CurrentToken().TokenRawString, lRead[lIndex].TokenRawString) << lIndex;
  }
  // Past the end the lexer stays at the end, and so does a peek.
  EXPECT_FALSE(lLexer->Next());
  // Asking for more tokens than are left gives the end token instead of an error.
  EXPECT_EQ(lLexer->Peek(5).TokenType, EndOfFileToken);
}

TEST(SearchLexer, MoveToReadsFromAPosition)
{
  const Ref<IExpressionLexer> lLexer = Make<TExpressionLexer>(QStringLiteral("a (b) c"), SearchBoxGrammar());
  // Counting from 1, "a" is 1, the blank 2, "(" 3, "b" 4 and ")" 5. MoveTo reads the token at that
  // place at once, so it is current without a call to Next.
  ASSERT_TRUE(lLexer->MoveTo(5)); // 1-based: the ")"
  EXPECT_EQ(lLexer->CurrentToken().TokenType, EndMarkerToken);
  ASSERT_TRUE(lLexer->Next());
  EXPECT_EQ(lLexer->CurrentToken().TokenString, QStringLiteral("c"));
  // LastToken is the token that was current before the latest Next, here the ")" that MoveTo had
  // read.
  EXPECT_EQ(lLexer->LastToken().TokenType, EndMarkerToken);
}

TEST(SearchLexer, KeywordTablesFollowTheirLookupRules)
{
  const Ref<ILexerGrammar> lGrammar = SearchBoxGrammar();
  struct TCase
  {
    const char* Text;
    TTokenType Expected;
  };
  // Blanks around a keyword are ignored, as " Size: " shows, but a lone blank must survive as a
  // conjunction and not be trimmed to the empty text, which means the end. Properties ignore case;
  // conjunctions do not, so "and" and "Or" are values. "mdata:" shows that a colon alone does not
  // make a property.
  const TCase lCases[] = {{"name:", PropertyToken},  {"NAME:", PropertyToken}, {" Size: ", PropertyToken},
                          {"SIZE:", PropertyToken},  {"!=", OperatorToken},    {"~", OperatorToken},
                          {"AND", ConjunctionToken}, {"and", ValueToken},      {" ", ConjunctionToken},
                          {",", ConjunctionToken},   {"(", StartMarkerToken},  {")", EndMarkerToken},
                          {"", EndOfFileToken},      {"mdata:", ValueToken},   {"Or", ValueToken}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lGrammar->GetTokenType(QString::fromUtf8(lCase.Text)), lCase.Expected) << lCase.Text;

  // The keys of properties are the same in every locale (no dotless i in a Turkish one).
  const QLocale lBefore;
  // In Turkish the lower case of "I" is a dotless i, so a locale-aware "SIZE:" would no longer
  // equal "size:". The default is switched before the grammar is built, so that both filling the
  // tables and looking up run under it.
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  const Ref<ILexerGrammar> lTurkish = SearchBoxGrammar();
  EXPECT_EQ(lTurkish->GetTokenType(QStringLiteral("SIZE:")), PropertyToken);
  EXPECT_EQ(lTurkish->GetTokenType(QStringLiteral("FILETYPE:")), PropertyToken);
  // The default locale belongs to the whole process and must be put back for the later tests. The
  // checks above are EXPECTs, which do not leave the function, so this line is reached when they
  // fail.
  QLocale::setDefault(lBefore);

  const Ref<IConjunctions> lConjunctions = lGrammar->GetConjunctions();
  // The default conjunction has two spellings, which is why a blank between two conditions means
  // the same as AND.
  EXPECT_EQ(lConjunctions->GetDefaultConjunction().Identifiers,
            (QStringList{QStringLiteral("AND"), QStringLiteral(" ")}));
  EXPECT_TRUE(lConjunctions->IsDefaultConjunction(QStringLiteral(" ")));
  EXPECT_FALSE(lConjunctions->IsDefaultConjunction(QStringLiteral("OR")));
  EXPECT_EQ(lGrammar->GetProperties()->GetDefaultProperty().Identifier, QStringLiteral("name:"));
  EXPECT_EQ(lGrammar->GetOperators()->GetDefaultOperator().Identifier, QStringLiteral("="));
  // These are the characters that lose their special meaning after the operator. With brackets,
  // blank and comma in the set, a pattern such as "(a, b)" can be written without quotes.
  EXPECT_EQ(lGrammar->GetOperators()->GetIgnoreChars(QStringLiteral("!~")), QStringLiteral(" ,()"));
  // Properties have their own set. Brackets are missing here, so they still group after "owner:".
  // The key is found in capitals as well.
  EXPECT_EQ(lGrammar->GetProperties()->GetIgnoreChars(QStringLiteral("OWNER:")), QStringLiteral(" ,"));

  // Without the additional syntax the second group of properties is no keyword.
  TGrammarSettings lSettings = TGrammarSettings::Default();
  // The setting must be changed before the grammar is made from it; lGrammar above is a separate
  // object and keeps the full syntax.
  lSettings.UseAdditionalSyntax = false;
  const Ref<ILexerGrammar> lSmall = Make<TDSMLexerGrammar>(lSettings);
  // A property that is not in the table is no error for the lexer; its text is read as an ordinary
  // value.
  EXPECT_EQ(lSmall->GetTokenType(QStringLiteral("size:")), ValueToken);
  EXPECT_EQ(lSmall->GetTokenType(QStringLiteral("ext:")), PropertyToken);

  // Removing the default property clears it.
  const Ref<IProperties> lProperties = lSmall->GetProperties();
  // The default is one of the entries of the table, so removing "name:" must not leave a default
  // that can no longer be looked up. The result is an empty identifier.
  lProperties->Remove(QStringLiteral("name:"));
  EXPECT_TRUE(lProperties->GetDefaultProperty().Identifier.isEmpty());
  EXPECT_FALSE(lProperties->Contains(QStringLiteral("name:")));
}

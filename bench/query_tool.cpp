// Reads search-box queries from standard input, one per line, and prints for each:
//   tokens: TYPE:rawlength ...        the lexer's tokens, the end of the text included
//   shape:  AND(L,OR(L,L)) | nothing | error: MESSAGE
//                                     the parser's tree, leaves as L, nested nodes of
//                                     the same kind flattened
//   runs:   rawlength:kind ...        the colouring's runs
// The grammar is the search box's with its default settings; the file type groups in force
// are the standard ones.
#include "QueryBenchSupport.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.Syntax.Colorizing.h"

#include <QStringList>
#include <QTextStream>

namespace {

// The name is looked up by the enum's numeric value, so TEnumNames must list the token types in
// the order of TTokenType.
QString TokenTypeName(TTokenType pType)
{
  QString lName = QString::fromLatin1(TEnumNames<TTokenType>::Names[size_t(pType)]);
  lName.chop(5); // "Token"
  return lName;
}

// Empty stands for a leaf. AppendShape relies on this, so a further node class with children would
// print as a plain L until it gets a kind here.
QString NodeKind(IExpression* pExpression)
{
  if (dynamic_cast<TExpressionAnd*>(pExpression))
    return QStringLiteral("AND");
  if (dynamic_cast<TExpressionOr*>(pExpression))
    return QStringLiteral("OR");
  return {};
}

// The parts go into the caller's list, which is what makes flattening work: AND(AND(a,b),c) puts
// the inner two leaves straight into the outer list and gives AND(L,L,L), while AND(a,OR(b,c))
// keeps its bracket and gives AND(L,OR(L,L)).
void AppendShape(IExpression* pExpression, const QString& pParentKind, QStringList& pParts)
{
  const QString lKind = NodeKind(pExpression);
  if (lKind.isEmpty()) {
    pParts.append(QStringLiteral("L"));
    return;
  }
  // Both kinds named by NodeKind have to implement IMultiExpression, as the result of the cast is
  // used directly.
  const TExpressions lChildren = dynamic_cast<IMultiExpression*>(pExpression)->GetSubExpressions();
  if (lKind == pParentKind) { // flattened into the parent
    for (const Ref<IExpression>& lChild : lChildren)
      AppendShape(lChild.get(), lKind, pParts);
    return;
  }
  QStringList lInner;
  for (const Ref<IExpression>& lChild : lChildren)
    AppendShape(lChild.get(), lKind, lInner);
  pParts.append(lKind + QLatin1Char('(') + lInner.join(QLatin1Char(',')) + QLatin1Char(')'));
}

QString ErrorText(const Exception& pError)
{
  QString lText = pError.Message();
  if (const std::exception_ptr& lInner = pError.InnerException()) {
    try {
      // An exception_ptr cannot be looked into; throwing it again is the way to reach its message.
      std::rethrow_exception(lInner);
    } catch (const std::exception& lReason) {
      lText += QStringLiteral(" (") + ExceptionMessage(lReason) + QLatin1Char(')');
    }
  }
  return lText;
}

// The kind is recovered from the font colour alone. If two of these colours were equal, the
// earlier test would win; a colour that matches none counts as text.
QString RunKind(const TCustomStyleSettings& pStyle)
{
  if (pStyle.FontColor == TDSMSyntaxColorizing::GetInvalidColor())
    return QStringLiteral("invalid");
  if (pStyle.FontColor == TDSMSyntaxColorizing::GetPropertyColor())
    return QStringLiteral("property");
  if (pStyle.FontColor == TDSMSyntaxColorizing::GetOperatorColor())
    return QStringLiteral("operator");
  if (pStyle.FontColor == TDSMSyntaxColorizing::GetConjunctionColor())
    return QStringLiteral("conjunction");
  if (pStyle.FontColor == TDSMSyntaxColorizing::GetMarkerColor())
    return QStringLiteral("marker");
  return QStringLiteral("text");
}

} // namespace

int main()
{
  RegisterStandardGroupsOnce();
  const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
  // Lexer and colouring use the parser's own grammar, so the three output lines describe the same
  // language.
  const Ref<ILexerGrammar> lGrammar = lParser->GetLexerGrammar();
  const Ref<IExpressionLexer> lLexer = Make<TExpressionLexer>(QString(), lGrammar);
  const TStringCustomStyleMappingFunction lColouring =
      TDSMSyntaxColorizing::GetColorMapping(lGrammar, TCustomStyleSettings::Create());
  QTextStream lIn(stdin);
  QTextStream lOut(stdout);
  QString lLine;
  // An empty line is a query too and gets its three lines of output.
  while (lIn.readLineInto(&lLine)) {
    QStringList lTokens;
    lLexer->SetBuffer(lLine);
    bool lMore = true;
    while (lMore) {
      lMore = lLexer->Next();
      // Read even when Next() has just answered false: that last token is the end of the text.
      const TLexerToken lToken = lLexer->CurrentToken();
      lTokens.append(TokenTypeName(lToken.TokenType) + QLatin1Char(':') +
                     QString::number(lToken.TokenRawString.size()));
    }
    lOut << "tokens: " << lTokens.join(QLatin1Char(' ')) << '\n';

    QString lShape;
    try {
      const Ref<IExpression> lTree = lParser->Parse(lLine);
      QStringList lParts;
      if (lTree)
        AppendShape(lTree.get(), QString(), lParts);
      // The empty parent kind passed above matches no node kind, so the top node is never
      // flattened and lParts holds exactly one string.
      lShape = lTree ? lParts.join(QString()) : QStringLiteral("nothing");
    } catch (const Exception& lError) {
      lShape = QStringLiteral("error: ") + ErrorText(lError);
    }
    lOut << "shape: " << lShape << '\n';

    QStringList lRuns;
    for (const TStringColorPair& lRun : lColouring(lLine))
      lRuns.append(QString::number(lRun.first.size()) + QLatin1Char(':') + RunKind(lRun.second));
    lOut << "runs: " << lRuns.join(QLatin1Char(' ')) << '\n';
    // Flushed per query, so a program that feeds queries through a pipe can read each answer
    // before it sends the next.
    lOut.flush();
  }
  return 0;
}

/*
 * Splits a query text into coloured runs for display. The function made by GetColorMapping lexes
 * the text, styles each token by its type and then lets IsTokenValid, which looks at the
 * neighbouring tokens, override the font colour with red. Most token colours switch to system
 * colours while the installed high-contrast query answers true. That query is process-wide state
 * behind an atomic pointer.
 */
#include "expressions/Qiv.Search.Syntax.Colorizing.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "expressions/Qiv.Search.Lexer.h"

#include <atomic>

namespace {

// The system colours by their index.
constexpr TColor cSystemWindow = 0xFF000005;
constexpr TColor cSystemWindowText = 0xFF000008;
constexpr TColor cSystemHighlight = 0xFF00000D;
constexpr TColor cSystemHighlightText = 0xFF00000E;
constexpr TColor cSystemGrayText = 0xFF000011;
constexpr TColor cSystemHotLight = 0xFF00001A;

// The lowest byte is red: 0xBB7032 splits into 0x32 = 50, 0x70 = 112 and 0xBB = 187.
constexpr TColor cSearchGreen = 0x008000;
constexpr TColor cSearchMaroon = 0x000080;
constexpr TColor cSearchConjunctionBlue = 0xBB7032; // (50, 112, 187)
constexpr TColor cSearchFuchsia = 0xFF00FF;
constexpr TColor cSearchRed = 0x0000FF;

std::atomic<THighContrastQuery> gHighContrastQuery{nullptr};

} // namespace

// Returns the previous query so that a caller can put it back; nullptr means no high contrast.
THighContrastQuery SetHighContrastQuery(THighContrastQuery pQuery) noexcept
{
  return gHighContrastQuery.exchange(pQuery);
}

bool TDSMSyntaxColorizing::IsHighContrast()
{
  // Loaded once, so the pointer tested is the pointer called even if another thread exchanges it
  // in between.
  const THighContrastQuery lQuery = gHighContrastQuery.load();
  return lQuery && lQuery();
}

TColor TDSMSyntaxColorizing::GetPropertyColor()
{
  return IsHighContrast() ? ColorToRGB(cSystemGrayText) : cSearchGreen;
}

TColor TDSMSyntaxColorizing::GetOperatorColor()
{
  return IsHighContrast() ? ColorToRGB(cSystemHotLight) : TColorHelper::IncreaseRgbValues(cSearchMaroon, 76, 76, 76);
}

TColor TDSMSyntaxColorizing::GetConjunctionColor()
{
  return IsHighContrast() ? ColorToRGB(cSystemHighlight) : cSearchConjunctionBlue;
}

TColor TDSMSyntaxColorizing::GetMarkerColor()
{
  return IsHighContrast() ? ColorToRGB(cSystemHighlight) : cSearchFuchsia;
}

TColor TDSMSyntaxColorizing::GetInvalidColor()
{
  return cSearchRed;
}

TColor TDSMSyntaxColorizing::GetWindowTextColor()
{
  return ColorToRGB(cSystemWindowText);
}

TColor TDSMSyntaxColorizing::GetWindowColor()
{
  return ColorToRGB(cSystemWindow);
}

TStringCustomStyleMappingFunction TDSMSyntaxColorizing::GetColorMapping(const Ref<ILexerGrammar>& pLexerGrammar,
                                                                        const TCustomStyleSettings& pTemplate)
{
  // The returned function and its copies share this one lexer, and each call resets its buffer, so
  // calls must not overlap. Colours are fetched inside the function, so a contrast change shows at
  // the next call.
  const Ref<IExpressionLexer> lLexer = Make<TExpressionLexer>(QString(), pLexerGrammar);
  return [lLexer, pTemplate](const QString& pText) {
    const bool lHighContrast = IsHighContrast();
    const TColor lPropertyColor = GetPropertyColor();
    const TColor lOperatorColor = GetOperatorColor();
    const TColor lConjunctionColor = GetConjunctionColor();
    const TColor lMarkerColor = GetMarkerColor();
    const TColor lInvalidColor = GetInvalidColor();
    const TColor lWindowColor = GetWindowColor();
    const TColor lWindowTextColor = GetWindowTextColor();
    const TColor lHighlightTextColor = ColorToRGB(cSystemHighlightText);

    lLexer->SetBuffer(pText);
    TStringColorPairs lRuns;
    // One pair is reused for all runs, with lStyle referring into it. The loop therefore clears
    // FontStyle first, or the bold of a conjunction would carry over to the next token.
    TStringColorPair lPair{QString(), pTemplate};
    TCustomStyleSettings& lStyle = lPair.second;
    while (lLexer->Next()) {
      const TLexerToken lToken = lLexer->CurrentToken();
      lStyle.FontStyle = {};
      lStyle.BackGroundColor = lWindowColor;
      lStyle.BackGroundColorSelected = cSelectedBackGroundColor;
      switch (lToken.TokenType) {
      case TTokenType::PropertyToken: lStyle.FontColor = lPropertyColor; break;
      case TTokenType::OperatorToken:
        lStyle.FontColor =
            lLexer->LastToken().TokenType != TTokenType::OperatorToken ? lOperatorColor : lWindowTextColor;
        break;
      case TTokenType::ConjunctionToken:
        lStyle.FontColor = lConjunctionColor;
        lStyle.FontStyle.Include(fsBold);
        break;
      case TTokenType::StartMarkerToken:
      case TTokenType::EndMarkerToken:
        lStyle.FontColor = lMarkerColor;
        lStyle.FontStyle.Include(fsBold);
        break;
      default: lStyle.FontColor = lWindowTextColor; break;
      }
      if (!IsTokenValid(lLexer.get()))
        lStyle.FontColor = lInvalidColor;
      lStyle.FontColorSelected = lHighContrast ? lHighlightTextColor : lStyle.FontColor;
      lStyle.FontStyleSelected = lStyle.FontStyle;
      // The raw string keeps the blanks in front of the token, so the runs join back to the whole
      // text.
      lPair.first = lToken.TokenRawString;
      lRuns.append(lPair);
    }
    const TLexerToken lEnd = lLexer->CurrentToken();
    if (lEnd.TokenType == TTokenType::EndOfFileToken && !lEnd.TokenRawString.isEmpty()) {
      // Trailing blanks.
      lStyle.FontStyle = {};
      lStyle.BackGroundColor = lWindowColor;
      lStyle.FontColor = lWindowTextColor;
      lPair.first = lEnd.TokenRawString;
      lRuns.append(lPair);
    }
    return lRuns;
  };
}

bool TDSMSyntaxColorizing::IsTokenValid(IExpressionLexer* pLexer)
{
  switch (pLexer->CurrentToken().TokenType) {
  case TTokenType::PropertyToken: {
    // An operator may stand between property and value, so the check looks past it. A property at
    // the end of the text stays valid while its value is still to be typed.
    TTokenType lNext = pLexer->Peek(1).TokenType;
    if (lNext == TTokenType::OperatorToken)
      lNext = pLexer->Peek(2).TokenType;
    return lNext != TTokenType::PropertyToken && lNext != TTokenType::ConjunctionToken;
  }
  case TTokenType::ConjunctionToken: {
    const TTokenType lLast = pLexer->LastToken().TokenType;
    // The last token is still InvalidToken when nothing precedes, so a conjunction opening the
    // text is marked.
    if (lLast == TTokenType::PropertyToken || lLast == TTokenType::InvalidToken)
      return false;
    // Of two conjunctions in a row the first is marked; the second passes if no third follows.
    return pLexer->Peek(1).TokenType != TTokenType::ConjunctionToken;
  }
  case TTokenType::InvalidToken: return false;
  default: return true;
  }
}

// The colours of the search box: the function that maps a query text to styled runs, one
// per token (the blanks in front of a token belong to its run), so that the runs joined
// give back the text. Property keywords, operators, conjunctions and brackets each have a
// colour of their own; what does not fit the grammar is red.
//
// Colours are plain RGB values ($00BBGGRR); system colours are resolved through
// ColorToRGB, that is through the resolver the user interface installs. Whether the
// desktop asks for high contrast is a question the user interface answers through
// SetHighContrastQuery; until then the answer is no. It is asked afresh for every call.
#pragma once

#include "expressions/Qiv.Search.Parsing.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <functional>
#include <utility>

using TStringColorPair = std::pair<QString, TCustomStyleSettings>;
using TStringColorPairs = QList<TStringColorPair>;
// The runs of a text; their texts joined give the text back. One function is called by
// one thread at a time (it keeps its lexer between calls).
using TStringCustomStyleMappingFunction = std::function<TStringColorPairs(const QString& pText)>;

// Answers whether the desktop is in high-contrast mode; safe to call from any thread.
using THighContrastQuery = bool (*)();
// Installs pQuery for the whole process; nullptr restores the default (no high contrast).
// Returns the query installed before.
THighContrastQuery SetHighContrastQuery(THighContrastQuery pQuery) noexcept;

class TDSMSyntaxColorizing
{
public:
  TDSMSyntaxColorizing() = delete;

  // The base style of every run is pTemplate (the search box's font and brush).
  static TStringCustomStyleMappingFunction GetColorMapping(const Ref<ILexerGrammar>& pLexerGrammar,
                                                           const TCustomStyleSettings& pTemplate);

  static bool IsHighContrast();
  static TColor GetPropertyColor();
  static TColor GetOperatorColor();
  static TColor GetConjunctionColor();
  static TColor GetMarkerColor();
  static TColor GetInvalidColor();
  // The colour of values (the window text) and the window's background.
  static TColor GetWindowTextColor();
  static TColor GetWindowColor();
  static constexpr TColor cSelectedBackGroundColor = 0xF0CAA6; // (166, 202, 240)

  // Whether the lexer's current token fits the grammar where it stands.
  static bool IsTokenValid(IExpressionLexer* pLexer);
};

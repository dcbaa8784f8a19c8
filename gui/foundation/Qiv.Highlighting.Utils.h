// Match highlighting: the parts of an item's name, path or extension that made it match the
// active filter expression, marked in lists and thumbnails with a translucent rounded box
// behind each run of matched characters.
//
// THighlightingProvider turns the expression's text conditions into regular expressions per
// item and column, finds their runs in the column's formatted text and keeps them per item
// and column until another expression is set. A view that highlights (IHighLightable) makes
// one provider, hands it the current expression and asks it while it paints a cell; the
// caller draws the cell's text itself, the provider only the boxes behind it.
//
// Runs count UTF-16 code units from 0 in the column's formatted text, as QString positions
// do: a character outside the basic plane is two units, a combining mark one of its own.
// Main thread only; the cache is not locked.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <utility>

class QPainter;

// A view or presenter that can highlight matches (THighlight, the settings' mode: hlNone,
// hlDefault).
class IHighLightable : public virtual IInterface
{
public:
  virtual void SetHighlighting(THighlight pValue) = 0;
  virtual THighlight GetHighlighting() const = 0;
};

// The runs to mark in one cell: (start, length) pairs, in the order they were found.
struct THighlightPositions
{
  QList<std::pair<int32_t, int32_t>> Positions;

  void AddHighlight(int32_t pStart, int32_t pLength) { Positions.append({pStart, pLength}); }
  // Appends every run of pOther as it is (no sorting, no merging of overlaps).
  void Combine(const THighlightPositions& pOther) { Positions.append(pOther.Positions); }
  bool IsEmpty() const { return Positions.isEmpty(); }
  // Clears the runs and returns the empty record.
  THighlightPositions& Empty()
  {
    Positions.clear();
    return *this;
  }
};

class IHighlightProvider : public virtual IInterface
{
public:
  // The expression whose matches are marked (nil: none).
  virtual void SetExpression(const Ref<IExpression>& pExpression) = 0;
  // Paints the boxes of the runs of pItem's column pMetaData; pDrawRect is where the caller
  // draws the cell's text, starting at its left edge, in the painter's font.
  virtual void DrawHighlighted(IMetaDataFormatter* pItem, const TShellColumnId& pMetaData, QPainter& pPainter,
                               const QRect& pDrawRect) = 0;
  // The runs to mark in the column pMetaData of pItem.
  virtual THighlightPositions GetHighlightPositions(IMetaDataFormatter* pItem, const TShellColumnId& pMetaData) = 0;
};

// The box drawn behind one run, shared by every painter of matches: a fill and an outline in
// the colours below, corners rounded in 4 × 4 squares.
inline constexpr QRgb cHighlightFill = 0x64FFDD00;
inline constexpr QRgb cHighlightOutline = 0xBEFFDD00;
inline constexpr int cHighlightBoxesPerCell = 5;
void DrawHighlightBox(QPainter& pPainter, const QRectF& pBox);
// The boxes behind the first cHighlightBoxesPerCell runs of pRuns in pText, where pText is
// drawn from the left edge of pDrawRect, vertically centred, in the painter's font; a run
// reaching past pText is cut at its end.
void DrawHighlightBoxes(QPainter& pPainter, const QString& pText, const THighlightPositions& pRuns,
                        const QRect& pDrawRect);

class THighlightingProvider : public TInterfacedObject, public virtual IHighlightProvider
{
public:
  explicit THighlightingProvider(const Ref<IExpression>& pExpression = nullptr);

  void SetExpression(const Ref<IExpression>& pExpression) override;
  void DrawHighlighted(IMetaDataFormatter* pItem, const TShellColumnId& pMetaData, QPainter& pPainter,
                       const QRect& pDrawRect) override;
  THighlightPositions GetHighlightPositions(IMetaDataFormatter* pItem, const TShellColumnId& pMetaData) override;

  // The column in which a condition on pColumn is shown.
  static TShellColumnId DisplayColumn(const TShellColumnId& pColumn);
  // The regular expression that marks the runs of a condition with pOperator and pValue;
  // empty for an operator that marks nothing. pWholeWord is switched off where a wildcard
  // spreads the value over several pieces.
  static QString ConditionPattern(TStringOperator pOperator, const QString& pValue, bool& pWholeWord);
  // The runs of pPattern in pText, empty matches never counted; case ignored unless
  // pCaseSensitive (a case-sensitive condition marks only what it matched); with pWholeWord
  // only the matches bounded by word delimiters (or the text's ends).
  static THighlightPositions FindRuns(const QString& pPattern, const QString& pText, bool pWholeWord,
                                      bool pCaseSensitive = false);

  // Items whose runs are kept at most; past it the cache starts again (it holds a
  // reference to every item it has seen).
  static constexpr int cMaxCachedItems = 4096;

private:
  struct TCondition
  {
    QString Value;
    TStringOperator Operator = TStringOperator::Equals;
    TShellColumnId Column;
    bool WholeWordOnly = false;
    bool CaseSensitive = false;
  };
  using TCellRuns = QList<std::pair<TShellColumnId, THighlightPositions>>;
  struct TCacheEntry
  {
    Ref<IMetaDataFormatter> Item; // keeps the item, so its address names no other item
    TCellRuns Cells;
  };

  void Collect(IExpression* pNode, IMetaDataFormatter* pItem, const TShellColumnId& pColumn,
               QList<TCondition>& pConditions) const;
  static void AddFileTypeGroup(const QString& pGroup, QList<TCondition>& pConditions);
  static THighlightPositions RunsOf(const TCondition& pCondition, IMetaDataFormatter* pItem);

  Ref<IExpression> fExpression;
  QHash<IMetaDataFormatter*, TCacheEntry> fHighlightCache;
};

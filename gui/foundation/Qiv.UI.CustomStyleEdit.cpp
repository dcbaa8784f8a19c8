/*
 * Turns the multi-line QPlainTextEdit into a one-line edit that colours its text piece by piece.
 * SetText and pasted text go through OneLine, typed keys are checked in keyPressEvent, and a
 * handler on the document's contentsChanged repairs what arrives by other routes before a second
 * one emits PlainTextChanged. One mapping function splits the text into styled pieces; the
 * highlighter paints them and SegmentAt finds the piece that a double click selects. The focus and
 * mouse events share fHasNewFocus to decide when a click selects everything. The line is kept
 * vertically centred through the viewport margins, recomputed on resize and on font or style
 * changes.
 */
#include "gui/foundation/Qiv.UI.CustomStyleEdit.h"

#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace {

// The text starts this far from the frame's inner edge.
constexpr int cTextMargin = 2;

bool IsLineBreak(QChar pChar)
{
  return pChar == u'\n' || pChar == u'\r' || pChar == QChar::LineSeparator || pChar == QChar::ParagraphSeparator ||
         pChar == u'\v' || pChar == u'\f';
}

// Turns one piece's style into a character format. clWindow and clNone both mean that the piece
// has no background of its own, so none is set and the edit's Base colour shows through.
QTextCharFormat FormatOf(const TCustomStyleSettings& pStyle, const QPalette& pPalette)
{
  QTextCharFormat lFormat;
  // The edit is drawn on the list colour (Base) unless the piece has a background of its own;
  // the piece's colour is made readable on whichever it stands on.
  const bool lOwnBackground = pStyle.BackGroundColor != clWindow && pStyle.BackGroundColor != clNone;
  const QColor lBackground =
      lOwnBackground ? ResolvedColor(pStyle.BackGroundColor, pPalette) : pPalette.color(QPalette::Base);
  lFormat.setForeground(ReadableTextColor(lBackground, ResolvedColor(pStyle.FontColor, pPalette), pPalette));
  if (lOwnBackground)
    lFormat.setBackground(lBackground);
  lFormat.setFontWeight(pStyle.FontStyle.Contains(fsBold) ? QFont::Bold : QFont::Normal);
  lFormat.setFontItalic(pStyle.FontStyle.Contains(fsItalic));
  lFormat.setFontUnderline(pStyle.FontStyle.Contains(fsUnderline));
  lFormat.setFontStrikeOut(pStyle.FontStyle.Contains(fsStrikeOut));
  return lFormat;
}

} // namespace

// Colours the edit's one block with the pieces of the edit's mapping. Pieces that run past
// the text (a mapping whose pieces do not join to the text) are cut at its end.
class TCustomStyleHighlighter : public QSyntaxHighlighter
{
public:
  explicit TCustomStyleHighlighter(TQivCustomStyleEdit* pEdit)
      : QSyntaxHighlighter(pEdit->document())
      , fEdit(pEdit)
  {
  }

protected:
  void highlightBlock(const QString& pText) override
  {
    // The mapping is not asked about an empty text; there is nothing to format.
    if (pText.isEmpty())
      return;
    const TStringColorPairs lPieces = fEdit->CustomStyleMapping()(pText);
    // Colours resolve against the edit's own palette, so a palette set on the edit alone reaches
    // the text too.
    const QPalette lPalette = fEdit->palette();
    qsizetype lStart = 0;
    for (const TStringColorPair& lPiece : lPieces) {
      if (lStart >= pText.size())
        break;
      // With the text "abc" and the pieces "ab" and "cde", the second piece is cut from 3
      // characters to 1; a further piece would end the loop.
      const qsizetype lLength = std::min(lPiece.first.size(), pText.size() - lStart);
      setFormat(static_cast<int>(lStart), static_cast<int>(lLength), FormatOf(lPiece.second, lPalette));
      lStart += lLength;
    }
  }

private:
  TQivCustomStyleEdit* fEdit;
};

TQivCustomStyleEdit::TQivCustomStyleEdit(QWidget* pParent)
    : QPlainTextEdit(pParent)
{
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus on instead of inserting a tab character.
  setTabChangesFocus(true);
  setCenterOnScroll(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  document()->setDocumentMargin(cTextMargin);
  fHighlighter = new TCustomStyleHighlighter(this);
  // Whatever route a line break or an overlong text took (an input method, a drop the
  // checks did not see), the text is put back on one line within MaxLength.
  connect(document(), &QTextDocument::contentsChanged, this, [this]() {
    // characterCount includes the document's closing paragraph separator, hence the minus one. The
    // insertText below raises contentsChanged again; by then the text is one block within the
    // limit, so the nested call returns here.
    if (document()->blockCount() <= 1 && document()->characterCount() - 1 <= fMaxLength)
      return;
    const int lPosition = textCursor().position();
    const QString lFixed = OneLine(document()->toPlainText(), 0);
    QTextCursor lCursor(document());
    lCursor.select(QTextCursor::Document);
    lCursor.insertText(lFixed);
    QTextCursor lCaret(document());
    // OneLine swaps each break for exactly one space, so the old caret position still points at
    // the same place; it is only clamped when the end was cut off.
    lCaret.setPosition(std::min(lPosition, static_cast<int>(lFixed.size())));
    setTextCursor(lCaret);
  });
  // Must be connected after the repairing handler: Qt calls the slots in connection order, so
  // listeners get the text already on one line and within MaxLength.
  connect(document(), &QTextDocument::contentsChanged, this, [this]() {
    UpdateTextHint();
    QString lText = Text();
    // contentsChanged also comes for pure format changes, and again after a repair that has
    // already been announced. Comparing with the last text keeps those from emitting
    // PlainTextChanged.
    if (lText == fLastText)
      return;
    fLastText = std::move(lText);
    Q_EMIT PlainTextChanged(fLastText);
  });
}

TQivCustomStyleEdit::~TQivCustomStyleEdit() = default;

QString TQivCustomStyleEdit::Text() const
{
  return document()->toPlainText();
}

void TQivCustomStyleEdit::SetText(const QString& pText)
{
  setPlainText(OneLine(pText, 0));
  moveCursor(QTextCursor::End);
}

TStringCustomStyleMappingFunction TQivCustomStyleEdit::CustomStyleMapping() const
{
  // An unset mapping falls back to the default, so callers can invoke the result without testing
  // it. Setting an empty function thus restores the default look.
  return fCustomStyleMapping ? fCustomStyleMapping : GetDefaultCustomStyleMapping();
}

void TQivCustomStyleEdit::SetCustomStyleMapping(TStringCustomStyleMappingFunction pMapping)
{
  fCustomStyleMapping = std::move(pMapping);
  fHighlighter->rehighlight();
}

TStringCustomStyleMappingFunction TQivCustomStyleEdit::GetDefaultCustomStyleMapping()
{
  return [](const QString& pText) {
    TCustomStyleSettings lStyle = TCustomStyleSettings::Create();
    lStyle.FontColor = clWindowText;
    lStyle.BackGroundColor = clWindow;
    lStyle.FontColorSelected = clWhite;
    // The whole text is a single piece, so under this mapping a double click selects everything.
    return TStringColorPairs{{pText, lStyle}};
  };
}

TCustomStyleSettings TQivCustomStyleEdit::TemplateStyle() const
{
  TCustomStyleSettings lStyle = TCustomStyleSettings::Create();
  lStyle.FontColor = clWindowText;
  lStyle.BackGroundColor = clWindow;
  const QFont lFont = font();
  if (lFont.bold())
    lStyle.FontStyle.Include(fsBold);
  if (lFont.italic())
    lStyle.FontStyle.Include(fsItalic);
  if (lFont.underline())
    lStyle.FontStyle.Include(fsUnderline);
  if (lFont.strikeOut())
    lStyle.FontStyle.Include(fsStrikeOut);
  lStyle.FontStyleSelected = lStyle.FontStyle;
  return lStyle;
}

// Answers start and length of the piece holding the character at pIndex, or a length of 0 when
// there is none. With the pieces "ab" and "cde", index 3 is past the first (3 < 2 fails) and
// inside the second (3 < 5), giving {2, 3}.
std::pair<int, int> TQivCustomStyleEdit::SegmentAt(int pIndex) const
{
  const QString lText = Text();
  if (pIndex < 0 || pIndex >= lText.size())
    return {0, 0};
  int lStart = 0;
  for (const TStringColorPair& lPiece : CustomStyleMapping()(lText)) {
    const int lLength = static_cast<int>(lPiece.first.size());
    if (pIndex < lStart + lLength)
      return {lStart, std::min(lLength, static_cast<int>(lText.size()) - lStart)};
    lStart += lLength;
  }
  return {0, 0};
}

void TQivCustomStyleEdit::SetTextHint(const QString& pTextHint)
{
  fTextHint = pTextHint;
  // The hint names an edit nobody named otherwise, for screen readers.
  if (accessibleName().isEmpty() || fNameFromHint) {
    setAccessibleName(pTextHint);
    fNameFromHint = !pTextHint.isEmpty();
  }
  UpdateTextHint();
}

void TQivCustomStyleEdit::SetTextHintShowFocused(bool pShow)
{
  fTextHintShowFocused = pShow;
  UpdateTextHint();
}

void TQivCustomStyleEdit::UpdateTextHint()
{
  const bool lShow = fTextHintShowFocused || !hasFocus();
  const QString lHint = lShow ? fTextHint : QString();
  // Runs on every content and focus change, so the placeholder is set only when it differs.
  if (placeholderText() != lHint)
    setPlaceholderText(lHint);
}

void TQivCustomStyleEdit::SetMaxLength(int pMaxLength)
{
  // Values below 1 select the default limit, not an unlimited text.
  fMaxLength = pMaxLength < 1 ? cDefaultMaxLength : pMaxLength;
  // SetText cuts through OneLine, which already uses the new limit.
  if (Text().size() > fMaxLength)
    SetText(Text());
}

// pKept is the number of characters that stay in the edit beside pText. The cut comes first and
// the replacement is one for one, so the length stays within the limit; "\r\n" becomes two spaces.
QString TQivCustomStyleEdit::OneLine(const QString& pText, int pKept) const
{
  QString lText = pText.left(std::max(0, fMaxLength - pKept));
  for (QChar& lChar : lText)
    if (IsLineBreak(lChar))
      lChar = u' ';
  return lText;
}

void TQivCustomStyleEdit::InsertOneLine(const QString& pText)
{
  QTextCursor lCursor = textCursor();
  // The selection is about to be replaced, so it does not count as kept. With a limit of 10, 8
  // characters and 3 of them selected, 5 are kept and up to 5 can come in.
  const int lKept = static_cast<int>(Text().size()) - (lCursor.selectionEnd() - lCursor.selectionStart());
  lCursor.insertText(OneLine(pText, lKept));
  // textCursor() returns a copy, so the moved cursor has to be handed back.
  setTextCursor(lCursor);
  ensureCursorVisible();
}

void TQivCustomStyleEdit::SetSideMargins(int pLeft, int pRight)
{
  // Kept in fields because setViewportMargins takes all four sides at once and the top and bottom
  // change with the height.
  fLeftMargin = std::max(0, pLeft);
  fRightMargin = std::max(0, pRight);
  UpdateViewportMargins();
}

void TQivCustomStyleEdit::UpdateViewportMargins()
{
  const int lMargin = static_cast<int>(std::ceil(document()->documentMargin()));
  // The block as laid out (its leading included), else the font's line.
  const QTextBlock lBlock = document()->firstBlock();
  const int lLaidOut = static_cast<int>(std::ceil(blockBoundingRect(lBlock).height()));
  const int lLine = std::max(lLaidOut, QFontMetrics(font()).lineSpacing()) + 2 * lMargin;
  const int lSpare = std::max(0, contentsRect().height() - lLine);
  // The odd pixel goes below: a spare height of 9 gives 4 above and 5 below.
  setViewportMargins(fLeftMargin, lSpare / 2, fRightMargin, lSpare - lSpare / 2);
}

void TQivCustomStyleEdit::resizeEvent(QResizeEvent* pEvent)
{
  UpdateViewportMargins();
  QPlainTextEdit::resizeEvent(pEvent);
}

QSize TQivCustomStyleEdit::sizeHint() const
{
  ensurePolished();
  const QFontMetrics lMetrics(font());
  const QMargins lMargins = contentsMargins();
  const int lMargin = static_cast<int>(std::ceil(document()->documentMargin()));
  const int lHeight = lMetrics.height() + 2 * lMargin + lMargins.top() + lMargins.bottom();
  const int lWidth = lMetrics.horizontalAdvance(u'x') * 17 + 2 * lMargin + lMargins.left() + lMargins.right();
  QStyleOptionFrame lOption;
  lOption.initFrom(this);
  lOption.lineWidth = frameWidth();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &lOption, QSize(lWidth, lHeight), this);
}

QSize TQivCustomStyleEdit::minimumSizeHint() const
{
  const QSize lHint = sizeHint();
  return {lHint.height(), lHint.height()};
}

void TQivCustomStyleEdit::keyPressEvent(QKeyEvent* pEvent)
{
  // Swallowed with any modifier, as the base class would otherwise insert a break.
  if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
    Q_EMIT ReturnPressed();
    pEvent->accept();
    return;
  }
  // Page keys and the line keys have no second line to go to.
  if (pEvent->key() == Qt::Key_Up || pEvent->key() == Qt::Key_Down || pEvent->key() == Qt::Key_PageUp ||
      pEvent->key() == Qt::Key_PageDown) {
    // Ignoring the event lets it travel on to the parent widget.
    pEvent->ignore();
    return;
  }
  // A typed character that does not fit any more is dropped.
  const QString lTyped = pEvent->text();
  if (!lTyped.isEmpty() && lTyped.at(0).isPrint() && !(pEvent->modifiers() & Qt::ControlModifier)) {
    const QTextCursor lCursor = textCursor();
    // A selection makes room for the new character: at a limit of 10, a full text with 3 selected
    // gives 10 - 3 + 1 = 8 and the key goes through.
    if (Text().size() - (lCursor.selectionEnd() - lCursor.selectionStart()) + lTyped.size() > fMaxLength) {
      pEvent->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(pEvent);
}

bool TQivCustomStyleEdit::canInsertFromMimeData(const QMimeData* pSource) const
{
  return pSource != nullptr && pSource->hasText();
}

void TQivCustomStyleEdit::insertFromMimeData(const QMimeData* pSource)
{
  // This override bypasses the base class's insertion, so read-only is tested here.
  if (pSource == nullptr || !pSource->hasText() || isReadOnly())
    return;
  InsertOneLine(pSource->text());
}

void TQivCustomStyleEdit::focusInEvent(QFocusEvent* pEvent)
{
  QPlainTextEdit::focusInEvent(pEvent);
  // Coming back from another window or from a popup is no new arrival.
  const Qt::FocusReason lReason = pEvent->reason();
  // Tab selects at once, whatever AutoSelect says. For a mouse click, selecting here would be
  // undone by the press that follows, so only the flag is set and mouseReleaseEvent selects.
  if (lReason == Qt::TabFocusReason || lReason == Qt::BacktabFocusReason)
    selectAll();
  else if (lReason != Qt::ActiveWindowFocusReason && lReason != Qt::PopupFocusReason)
    fHasNewFocus = true;
  UpdateTextHint();
}

void TQivCustomStyleEdit::focusOutEvent(QFocusEvent* pEvent)
{
  QPlainTextEdit::focusOutEvent(pEvent);
  fHasNewFocus = false;
  UpdateTextHint();
}

void TQivCustomStyleEdit::mouseReleaseEvent(QMouseEvent* pEvent)
{
  QPlainTextEdit::mouseReleaseEvent(pEvent);
  if (pEvent->button() != Qt::LeftButton)
    return;
  // A drag that chose a selection keeps it.
  if (fAutoSelect && fHasNewFocus && !textCursor().hasSelection())
    selectAll();
  // Cleared after the first left release, so later clicks just place the caret.
  fHasNewFocus = false;
}

void TQivCustomStyleEdit::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() != Qt::LeftButton) {
    QPlainTextEdit::mouseDoubleClickEvent(pEvent);
    return;
  }
  // Qt's own handling first, so that it counts the double click and a third click selects
  // the line, which is the whole text here; then the word becomes the piece.
  QPlainTextEdit::mouseDoubleClickEvent(pEvent);
  int lIndex = cursorForPosition(pEvent->position().toPoint()).position();
  // The caret position right of the last character names the piece before it.
  if (lIndex >= Text().size())
    lIndex = static_cast<int>(Text().size()) - 1;
  // For an empty text lIndex is -1 here, which SegmentAt answers with length 0.
  const auto [lStart, lLength] = SegmentAt(lIndex);
  if (lLength == 0)
    return;
  QTextCursor lCursor(document());
  lCursor.setPosition(lStart);
  lCursor.setPosition(lStart + lLength, QTextCursor::KeepAnchor);
  setTextCursor(lCursor);
  fHasNewFocus = false;
}

void TQivCustomStyleEdit::contextMenuEvent(QContextMenuEvent* pEvent)
{
  // The caller owns the menu that Qt creates. exec returns once it has closed, so PopupClosed
  // follows whether or not an entry was chosen.
  const std::unique_ptr<QMenu> lMenu(createStandardContextMenu(pEvent->pos()));
  lMenu->exec(pEvent->globalPos());
  Q_EMIT PopupClosed();
}

void TQivCustomStyleEdit::wheelEvent(QWheelEvent* pEvent)
{
  // One line: a vertical turn belongs to whatever holds the edit.
  if (pEvent->angleDelta().x() == 0) {
    pEvent->ignore();
    return;
  }
  QPlainTextEdit::wheelEvent(pEvent);
}

void TQivCustomStyleEdit::changeEvent(QEvent* pEvent)
{
  QPlainTextEdit::changeEvent(pEvent);
  // The formats hold colours already resolved from the old palette, so they must be rebuilt.
  if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange)
    fHighlighter->rehighlight();
  if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange) {
    UpdateViewportMargins();
    // sizeHint depends on the font and the style, so the layout has to ask again.
    updateGeometry();
  }
}

// TQivCustomStyleEdit: a single-line edit whose text is painted piece by piece, each piece in
// the colours and font style a style-mapping function gives it (the search box installs the
// query colouring, so that keywords, operators and values stand apart while the user types).
//
// It is a QPlainTextEdit held to one line, because a QLineEdit cannot colour parts of its
// text: Enter and Return raise ReturnPressed instead of breaking the line, line breaks in
// pasted or dropped text become blanks, what is inserted is cut at MaxLength, the text
// scrolls sideways only and the height is that of one line. The colouring is a syntax
// highlighter over the one block; the mapping runs with the whole text on every change and
// nothing of it is cached. Text, caret and selection are Qt's own.
//
// Mouse: a double click selects the piece under the pointer, a third click the whole text;
// the first click after the focus arrived by other means than Tab selects everything when
// AutoSelect is on, and focus by Tab selects everything at once.
//
// Main thread.
#pragma once

#include "expressions/Qiv.Search.Syntax.Colorizing.h"

#include <QPlainTextEdit>
#include <QPointer>

class QMimeData;
class TCustomStyleHighlighter;

class TQivCustomStyleEdit : public QPlainTextEdit
{
  Q_OBJECT

public:
  // As a QLineEdit: the most characters the edit holds unless told otherwise.
  static constexpr int cDefaultMaxLength = 32767;

  explicit TQivCustomStyleEdit(QWidget* pParent = nullptr);
  ~TQivCustomStyleEdit() override;

  // The text, always one line.
  QString Text() const;
  // Replaces the text: line breaks become blanks and the text is cut at MaxLength. The
  // caret goes to the end.
  void SetText(const QString& pText);

  // The mapping that colours the text; the default mapping while none has been set.
  TStringCustomStyleMappingFunction CustomStyleMapping() const;
  // Stores pMapping (an empty function restores the default) and colours the text anew.
  void SetCustomStyleMapping(TStringCustomStyleMappingFunction pMapping);
  // One piece, the whole text, in the window's text colour on the window's colour.
  static TStringCustomStyleMappingFunction GetDefaultCustomStyleMapping();
  // The look of plain text in this edit: its font's style, the window's text on the
  // window's colour (the template the query colouring builds its pieces on).
  TCustomStyleSettings TemplateStyle() const;

  // Start and length of the piece of the current mapping that holds character pIndex;
  // (0, 0) when no piece does.
  std::pair<int, int> SegmentAt(int pIndex) const;

  // The grey text shown while the edit is empty.
  QString TextHint() const { return fTextHint; }
  void SetTextHint(const QString& pTextHint);
  // Whether the hint also shows while the edit has the focus (off by default: it goes when
  // the focus comes).
  bool TextHintShowFocused() const { return fTextHintShowFocused; }
  void SetTextHintShowFocused(bool pShow);

  // Whether the first click after the focus arrived selects the whole text (on by default).
  bool AutoSelect() const { return fAutoSelect; }
  void SetAutoSelect(bool pAutoSelect) { fAutoSelect = pAutoSelect; }

  // The most characters the edit holds; what is typed, pasted or set beyond is dropped.
  int MaxLength() const { return fMaxLength; }
  // Values below 1 mean cDefaultMaxLength. A longer text is cut at once.
  void SetMaxLength(int pMaxLength);

  // The height of one line of the edit's font inside its frame.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  // The text is another than before. Unlike textChanged, colouring the text anew (the
  // highlighter's formats after a palette or mapping change) raises nothing.
  void PlainTextChanged(const QString& pText);
  // Enter or Return was pressed (the edit never breaks its line).
  void ReturnPressed();
  // The edit's context menu was shown and has closed.
  void PopupClosed();

protected:
  // Room kept free left and right of the text inside the frame (for buttons).
  void SetSideMargins(int pLeft, int pRight);

  void keyPressEvent(QKeyEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void insertFromMimeData(const QMimeData* pSource) override;
  bool canInsertFromMimeData(const QMimeData* pSource) const override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  void wheelEvent(QWheelEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  // pText on one line (line and paragraph breaks become blanks), cut to what still fits
  // beside pKept characters.
  QString OneLine(const QString& pText, int pKept) const;
  void InsertOneLine(const QString& pText);
  void UpdateTextHint();
  // The viewport: the side margins, and the line centred in the height.
  void UpdateViewportMargins();

  TCustomStyleHighlighter* fHighlighter = nullptr; // owned through the document
  TStringCustomStyleMappingFunction fCustomStyleMapping;
  QString fLastText; // as PlainTextChanged last reported it
  QString fTextHint;
  bool fTextHintShowFocused = false;
  bool fAutoSelect = true;
  // The focus arrived by a click or a call; the next click may select the whole text.
  bool fHasNewFocus = false;
  // The accessible name was taken from the hint (a name set by the caller is kept).
  bool fNameFromHint = false;
  int fMaxLength = cDefaultMaxLength;
  int fLeftMargin = 0;
  int fRightMargin = 0;
};

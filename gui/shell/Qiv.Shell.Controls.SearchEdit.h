// TQivSearchEdit: a search box on the styled one-line edit. It asks for a search with the
// typed query after a pause (QuickSearch) or on Enter, shows a magnifier on its right button
// while empty and a clear button once text is typed, and asks to be reset on Escape or a
// click on the clear button. An optional left button shows an image a handler chose.
//
// The button images are characters of a symbol font drawn at the edit's height in its
// colours; they are drawn again when the font, palette, style or height changes, never per
// paint. A handler (SetGetButtonIcon) may choose another glyph, an image of the edit's image
// list, or none, per button.
//
// Main thread; the quick-search pause is a timer of the edit.
#pragma once

#include "gui/foundation/Qiv.UI.CustomStyleEdit.h"

#include <QIcon>
#include <QList>
#include <QTimer>
#include <functional>

class QToolButton;

enum class TQivSearchEditButtonType : uint8_t { Search, Cancel, CancelHot, CancelPressed, LeftButton };

struct TQivSearchEditIconEventArgs
{
  int ImageListIndex = -1;
  QChar FontGlyph = QChar(0);
  bool Empty = false;
};

class TQivSearchEdit : public TQivCustomStyleEdit
{
  Q_OBJECT

public:
  using TSymbolFunction = std::function<QChar()>;
  using TGetButtonIcon = std::function<void(TQivSearchEdit* pSender, TQivSearchEditButtonType pButton,
                                            TQivSearchEditIconEventArgs& pEventArgs)>;

  static constexpr int cDefaultQuickSearchDelay = 250;
  // The default glyphs: a magnifier and a cross.
  static constexpr char16_t cSearchSymbol = u'\u2315';
  static constexpr char16_t cClearSymbol = u'\u2715';

  explicit TQivSearchEdit(QWidget* pParent = nullptr);

  // Search while typing, QuickSearchDelay milliseconds after the last change (on by
  // default); when off only Enter searches.
  bool QuickSearch() const { return fQuickSearch; }
  void SetQuickSearch(bool pQuickSearch);
  int QuickSearchDelay() const { return fQuickSearchTimer.interval(); }
  void SetQuickSearchDelay(int pMilliseconds) { fQuickSearchTimer.setInterval(std::max(0, pMilliseconds)); }
  // Whether a quick search waits for its pause to end.
  bool IsSearchPending() const { return fQuickSearchTimer.isActive(); }

  // Whether the right button shows (on by default).
  bool ShowButton() const { return fShowButton; }
  void SetShowButton(bool pShow);
  // Whether the left button shows its image (off by default).
  bool LeftButtonEnabled() const { return fLeftButtonEnabled; }
  void SetLeftButtonEnabled(bool pEnabled);

  // Searches are suppressed between these (no nesting).
  void BeginUpdate() { fUpdating = true; }
  void EndUpdate() { fUpdating = false; }
  bool IsUpdating() const { return fUpdating; }

  // Replace the magnifier and the clear symbol; a function returning QChar(0) keeps the
  // default.
  void SetGetButtonSymbolFunction(TSymbolFunction pFunction);
  void SetGetButtonClearSymbolFunction(TSymbolFunction pFunction);
  QChar GetButtonSymbol() const;
  QChar GetButtonClearSymbol() const;
  // The per-button choice of image; the button images are drawn anew.
  void SetGetButtonIcon(TGetButtonIcon pHandler);

  // Images the caller fills, chosen through ImageListIndex; setting them draws the buttons
  // anew. Empty: every image is drawn from a glyph.
  QList<QIcon> Images() const { return fUserImages; }
  void SetImages(const QList<QIcon>& pImages);

  // The image of one button as last drawn (a null icon for none).
  QIcon ButtonImage(TQivSearchEditButtonType pButton) const;
  // The buttons, for their owners and for tests.
  QToolButton* RightButton() const { return fRightButton; }
  QToolButton* LeftButton() const { return fLeftButton; }

  // Escape and the clear button: asks to be reset (Reset) when there is text; searches
  // stay suppressed while the handler clears it.
  void ResetSearch();
  // Empties the text, which reports an empty search at once.
  void Clear();

Q_SIGNALS:
  // A search is asked for; an empty query means the search was cleared.
  void InvokeSearch(const QString& pQuery);
  // Escape or the clear button on a filled box; the handler clears the text.
  void Reset();

protected:
  virtual void TextChanged();
  virtual void DoInvokeSearch(const QString& pQuery);
  virtual void DoReset();
  virtual TQivSearchEditIconEventArgs DoGetButtonIcon(TQivSearchEditButtonType pButton);

  void keyPressEvent(QKeyEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  // The side of the square button images.
  int ButtonSize() const;
  QIcon MakeButtonImage(TQivSearchEditButtonType pButton, int pSize, QChar pDefaultSymbol);
  void UpdateButtonImages();
  void ShowButtonImages();
  void LayoutButtons();

  QToolButton* fRightButton;
  QToolButton* fLeftButton;
  QTimer fQuickSearchTimer;
  QIcon fImages[5];
  QList<QIcon> fUserImages;
  TSymbolFunction fGetButtonSymbolFunction;
  TSymbolFunction fGetButtonClearSymbolFunction;
  TGetButtonIcon fGetButtonIcon;
  int fImagesSize = -1; // the size the images were drawn at
  bool fQuickSearch = true;
  bool fUpdating = false;
  bool fShowButton = true;
  bool fLeftButtonEnabled = false;
  bool fShowingClear = false;
};

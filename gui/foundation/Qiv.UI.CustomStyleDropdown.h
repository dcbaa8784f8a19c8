// TQivCustomStyleDropdown: a combo-box-like search box. A styled edit (TQivCustomStyleEdit)
// fills a rounded panel with a drop-down button that opens the earlier entries (Items, the
// first DropDownCount of them), filters them while typing with AutoSuggest, a clear button,
// an optional bookmark button and an optional picture button at the left. The list lives in
// a TQivListBoxPopup that never takes the focus, so typing goes on in the edit while it
// shows. The owner fills and keeps Items; the control loads and saves nothing.
//
// Colours: the field has the style's edit colour. In a light style the style's palette paints
// the edit and the list (ClientStyled). In a dark one the field paints its own colour: the
// edit's base and the list's whole palette are set from the field, so the list, a window of
// its own that takes no palette from the field's window, shows the field's dark colours.
//
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.CustomStyleEdit.h"
#include "gui/foundation/Qiv.UI.ListBoxPopup.h"
#include "gui/foundation/Qiv.UI.Panel.Popup.h"
#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"

#include <QStringList>

class QListWidget;

// A button of the drop-down that paints only its picture.
class TQivCustomStyleDropdownButton : public TQivSpeedButton
{
  Q_OBJECT

public:
  explicit TQivCustomStyleDropdownButton(QWidget* pParent);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
};

// The bookmark button: an outlined star, filled while the text is a bookmark.
class TQivBookmarkButton : public TQivCustomStyleDropdownButton
{
  Q_OBJECT

public:
  explicit TQivBookmarkButton(QWidget* pParent);

  bool IsBookmark() const { return fIsBookmark; }
  void SetIsBookmark(bool pValue);

protected:
  void changeEvent(QEvent* pEvent) override;

private:
  void ApplyImages();
  bool fIsBookmark = false;
};

class TQivCustomStyleDropdown : public TQivPopupPanel<TQivListBoxPopup>
{
  Q_OBJECT

public:
  explicit TQivCustomStyleDropdown(QWidget* pParent = nullptr);
  ~TQivCustomStyleDropdown() override;

  TQivCustomStyleEdit* EditField() const { return fEdit; }
  TQivBookmarkButton* BookmarkButton() const { return fBookmarkButton; }
  TQivCustomStyleDropdownButton* LeftButton() const { return fLeftButton; }
  TQivCustomStyleDropdownButton* DeleteTextButton() const { return fDeleteTextButton; }
  QListWidget* ListBox() const;

  // All entries the list offers, in their order.
  const QStringList& Items() const { return fItems; }
  void SetItems(const QStringList& pItems) { fItems = pItems; }
  // Appends an entry; answers its index.
  int Add(const QString& pString);
  // The entry selected in the list; -1 when none.
  int ItemIndex() const;
  void SetItemIndex(int pIndex);

  QString Text() const { return fEdit->Text(); }
  void SetText(const QString& pText) { fEdit->SetText(pText); }
  bool AutoSuggest() const { return fAutoSuggest; }
  void SetAutoSuggest(bool pValue) { fAutoSuggest = pValue; }
  bool AutoSelect() const { return fEdit->AutoSelect(); }
  void SetAutoSelect(bool pValue) { fEdit->SetAutoSelect(pValue); }
  int DropDownCount() const { return fListCount; }
  void SetDropDownCount(int pValue) { fListCount = qMax(1, pValue); }
  QString TextHint() const { return fEdit->TextHint(); }
  void SetTextHint(const QString& pValue);
  // Whether the hint stays while the edit has the focus (off: it goes when the focus comes).
  bool TextHintShowFocused() const { return fEdit->TextHintShowFocused(); }
  void SetTextHintShowFocused(bool pValue) { fEdit->SetTextHintShowFocused(pValue); }
  TStringCustomStyleMappingFunction CustomStyleMapping() const { return fEdit->CustomStyleMapping(); }
  void SetCustomStyleMapping(TStringCustomStyleMappingFunction pMapping);

  bool ShowComboButton() const { return !ComboButton()->isHidden(); }
  void SetShowComboButton(bool pValue);
  bool ShowBookmarkButton() const { return !fBookmarkButton->isHidden(); }
  void SetShowBookmarkButton(bool pValue);
  bool ShowLeftButton() const { return !fLeftButton->isHidden(); }
  void SetShowLeftButton(bool pValue);
  bool ShowDeleteTextButton() const { return !fDeleteTextButton->isHidden(); }
  void SetShowDeleteTextButton(bool pValue);
  // The left button's picture in light and in dark styles (none: the light one).
  QIcon LeftButtonImage() const { return fLeftButtonImage; }
  void SetLeftButtonImage(const QIcon& pLight, const QIcon& pDark = QIcon());

  // Whether the style's palette paints the edit and the list (on in light styles); off, they
  // take the field's own colour (Color, resolved), the list the field's whole palette. A
  // style change sets it from the lightness of the style's window colour.
  bool ClientStyled() const { return fClientStyled; }
  void SetClientStyled(bool pValue);

  // Opens the list of earlier entries (as the drop-down button does).
  void OpenHistory();
  // Shows the list below the control, or resizes it when it shows.
  void ShowDropDown();
  // Takes the entry equal to the text (its letter case) when the list shows; closes it.
  void AcceptMatchingItem();

  // The text a key would leave (the selection replaced, Backspace removing one character).
  static QString TextAfterKey(const QString& pText, int pSelStart, int pSelLength, QChar pKey);

  void TogglePopup() override;

Q_SIGNALS:
  // An entry was taken from the list.
  void Clicked();
  // The drop-down button was pressed, before the list is filled (a handler may refresh Items).
  void ComboButtonClicked();
  void DeleteTextButtonClicked();
  void TextChanged(const QString& pText);
  void KeyPressed(QKeyEvent* pEvent);
  // The edit's context menu was shown and has closed.
  void PopupClosed();

protected:
  void PopupHidden() override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void ArrangeButtons();
  void UpdateLeftButtonImage();
  // The style changed: the style's edit colour, ClientStyled by its lightness, the picture.
  void ApplyStyle();
  // The edit and the list in the field's colours, or in the style's when ClientStyled.
  void ApplyClientColours();
  void EditChanged();
  void ListClicked();
  void FillList(const QString& pPrefix, bool pFilter);
  // The edit's keys; true when the key was consumed.
  bool EditKeyDown(QKeyEvent* pEvent);
  bool EditKeyPress(QKeyEvent* pEvent);
  bool PopupIsVisible() const;

  TQivCustomStyleEdit* fEdit;
  TQivBookmarkButton* fBookmarkButton;
  TQivCustomStyleDropdownButton* fLeftButton;
  TQivCustomStyleDropdownButton* fDeleteTextButton;
  QIcon fLeftButtonImage;
  QIcon fLeftButtonImageDark;
  bool fAutoSuggest = false;
  QStringList fItems;
  int fListCount = 5;
  bool fIsArrowDown = false;
  bool fListEnd = false;
  bool fTyping = false; // a typed key is being handled
  bool fClientStyled = true;
  int fLeftMargin = 1;
  int fRightMargin = 1;
};

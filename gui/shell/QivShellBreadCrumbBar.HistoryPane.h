// The back, forward, recent-locations and up buttons at the left end of the shell breadcrumb
// bar (TQivShellHistoryPane), usable on their own beside any group of linked shell controls.
// The pane keeps no history: it drives the one of its TQivShellLink and shows that history's
// state in its buttons' enabled state and hints. The recent-locations menu is made from
// TQivShellHistoryModel, a list of the history's entries with the newest first.
//
// The button pictures are glyphs of a symbol font (or Unicode arrows of a plain font) drawn
// in the state colours into the pane's own image list; they are drawn again at the first
// paint after a change of size, colour or palette, never per paint. A caller's image list
// (SetImageList) replaces them.
//
// The link is not owned; the pane leaves it when it goes. Main thread only.
#pragma once

#include "gui/shell/QivControls.ImageControls.h"
#include "shellitems/ShellLink.h"

#include <QAbstractListModel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// Whether the symbol font of the navigation glyphs is installed.
bool CanUseSymbolFont();
// A hint template of the panes with its one "%s" replaced; an empty template stays empty.
QString FormatPaneHint(const QString& pTemplate, const QString& pArgument);

// The default glyph colours of the panes' buttons per state.
inline constexpr TColor cPaneColorNormal = 0x808080;
inline constexpr TColor cPaneColorDisabled = clInactiveCaption;
inline constexpr TColor cPaneColorHot = clHighlight;
inline constexpr TColor cPaneColorPressed = clHotLight;

// The entries of a shell link's history as rows, the newest first. The rows are a snapshot
// taken by Reload (reading the entries moves the history's position through them and back,
// as the history has no other way to hand them out); the model never changes by itself.
class TQivShellHistoryModel : public QAbstractListModel
{
  Q_OBJECT

public:
  // The history index of a row's entry (int).
  static constexpr int cHistoryIndexRole = Qt::UserRole + 1;
  // Whether the row is the history's current position (bool).
  static constexpr int cCurrentRole = Qt::UserRole + 2;

  explicit TQivShellHistoryModel(QObject* pParent = nullptr);

  // Not owned; nil empties the model.
  void SetShellLink(TQivShellLink* pShellLink);
  // Takes the entries anew; the model is reset only when they differ from the rows held.
  void Reload();
  // The row of the current position; -1 when empty.
  int CurrentRow() const;
  // The history index of pRow; -1 outside the rows.
  int HistoryIndex(int pRow) const;

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  // Display: the entry's name in its folder; tool tip: its path; font: bold for the current
  // entry; the two roles above.
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;

private:
  struct TEntry
  {
    QString Name;
    QString Path;
    int Index = -1;
    bool Current = false;
    bool operator==(const TEntry&) const = default;
  };

  QList<TEntry> ReadEntries() const;

  TQivShellLink* fShellLink = nullptr;
  QList<TEntry> fEntries;
};

class TQivShellHistoryPane : public QWidget, public virtual IQivShellControl
{
  Q_OBJECT

public:
  // The buttons in their order from the left.
  enum TButton : uint8_t { hbBack, hbForward, hbRecent, hbUp };

  explicit TQivShellHistoryPane(QWidget* pParent = nullptr);
  ~TQivShellHistoryPane() override;

  TQivImageFromImageList* BackwardButton() const { return fNavigateBackward; }
  TQivImageFromImageList* ForwardButton() const { return fNavigateForward; }
  TQivImageFromImageList* DropDownButton() const { return fDropDown; }
  TQivImageFromImageList* UpwardButton() const { return fNavigateUp; }
  TQivShellHistoryModel* HistoryModel() const { return fHistoryModel; }
  // The recent-locations menu (filled when it is asked for; owned by the pane).
  QMenu* HistoryMenu() const { return fHistoryList; }

  // One step back or forward when the button is enabled and there is a link; the buttons
  // are updated, then OnMoveBackward or OnMoveForward fires.
  void MoveBack();
  void MoveForward();
  // The link's GoUp with the pane as sender when the up button is enabled, then OnMoveUp.
  void MoveUp();
  // The link's history keeps only its current folder.
  void Clear();
  // Fills the recent-locations menu from the history (newest first, the current entry
  // bold); ShowHistoryMenu also pops it up under the pane's left edge.
  void FillHistoryMenu();
  void ShowHistoryMenu();
  // What choosing the menu entry of history index pIndex does: OnMoveBackward, then the
  // steps back, for an older entry; OnMoveForward, then the steps forward, for a newer one.
  void ChooseHistoryEntry(int pIndex);

  // On (the default): the pane is as wide as its visible buttons at its height.
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pValue);
  // The glyph colours per button state ($00BBGGRR or a system colour).
  TColor ColorNormal() const { return fColorNormal; }
  void SetColorNormal(TColor pValue);
  TColor ColorDisabled() const { return fColorDisabled; }
  void SetColorDisabled(TColor pValue);
  TColor ColorHot() const { return fColorHot; }
  void SetColorHot(TColor pValue);
  TColor ColorPressed() const { return fColorPressed; }
  void SetColorPressed(TColor pValue);
  // Whether a colour differs from its default (the glyphs are then always drawn in them).
  bool CustomDraw() const { return fCustomDraw; }
  // A caller's pictures for the buttons (not owned): indexes back 0-3, forward 4-7, recent
  // 8-11, up 12-15, each normal, hot, pressed, disabled. Nil: the pane's own glyphs.
  TQivVirtualImageList* ImageList() const { return fCustomImages; }
  void SetImageList(TQivVirtualImageList* pImageList);
  // The width of the visible buttons at pHeight: back pHeight + 10, each other pHeight.
  int ButtonsWidth(int pHeight) const;
  // The glyph of a button in a state (see GlyphFor).
  static QChar Glyph(TButton pButton, TQivImageFromCharState pState, bool pSymbolFont);
  // The hint of a button as shown now.
  QString ButtonHint(TButton pButton) const;

  QSize sizeHint() const override;

  // ---- IQivShellControl
  // Leaves the old link, joins the new one, updates the buttons, then Clear.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // Updates the buttons.
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) override {}
  void SelectAll() override {}
  void Refresh(TRefreshLevel, const Ref<IItemIdList>&) override {}
  bool GoUp() override { return false; }
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

  std::function<void(QObject* Sender)> OnMoveBackward;
  std::function<void(QObject* Sender)> OnMoveForward;
  std::function<void(QObject* Sender)> OnMoveUp;

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void UpdateButtons();
  void LayoutButtons();
  void MarkImagesDirty();
  void RebuildImages();
  void ApplyImages();
  void SetColor(TColor& pField, TColor pValue, TColor pDefault);
  bool SymbolFont() const { return fSymbolFont; }

  TQivImageFromImageList* fNavigateBackward;
  TQivImageFromImageList* fNavigateForward;
  TQivImageFromImageList* fNavigateUp;
  TQivImageFromImageList* fDropDown;
  QString fNavigateBackwardHint;
  QString fNavigateForwardHint;
  QString fNavigateUpHint;
  QString fDropDownHint;
  QMenu* fHistoryList;
  TQivShellHistoryModel* fHistoryModel;
  TQivImageCollection* fImages;
  TQivVirtualImageList* fImageList = nullptr;
  QPointer<TQivVirtualImageList> fCustomImages;
  TQivShellLink* fShellLink = nullptr;
  TColor fColorDisabled;
  TColor fColorHot;
  TColor fColorNormal;
  TColor fColorPressed;
  bool fCustomDraw = false;
  bool fFullRepaint = true;
  bool fAutoSize = true;
  bool fSymbolFont;
};

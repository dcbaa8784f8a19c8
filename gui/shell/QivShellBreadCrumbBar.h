// TCustomBreadCrumbControl: the one-line breadcrumb address bar. It shows a path as a row of
// crumbs (TBreadCrumbItem: a caption zone and an arrow zone each), an optional icon at its left
// end, an optional combo button at its right end and an overflow chevron that stands for the
// leading crumbs that do not fit; a press on the chevron's arrow opens a menu of those hidden
// crumbs. In edit mode an editor (IBreadCrumbEditor) covers the bar.
//
// The control knows only texts split at the path's delimiter ("/", or "\" for the Windows
// forms); everything shell-specific (the drop-downs of sub-folders, the editor, the error
// setting, the panes of the shell bar) comes from a descendant through the virtual operations
// below, whose base behaviour is a hook only.
//
// The items are owned (FItems); their layout runs in the painter (TBreadCrumbStyleHook, one
// per look, chosen by Style and owned) before every paint that follows a change, and before
// any hit test, so the mouse always meets the crumbs as they are shown. Events are plain
// callbacks, called on the main thread; an unassigned one is skipped. Main thread only.
#pragma once

#include "presenters/breadcrumb/QivShellBreadCrumbBar.Items.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class TBreadCrumbStyleHook;
class TCustomBreadCrumbControl;
class TQivSystemImageList;

// The look the bar is painted in: raised button edges on the window's base colour
// (bsClassic), flat tool buttons on the tool bar's colour (bsWindowsThemed), or the style's
// own address-box frame with its tool buttons and arrows (bsBreadCrumbThemed).
enum class TBreadCrumbStyle { bsClassic, bsWindowsThemed, bsBreadCrumbThemed };

enum class TBreadCrumbBorderStyle { bsNone, bsSingle };

// What edit mode needs of an editor. The bar holds it while edit mode is on and lets it go
// only after the event that ended the edit has been handled (it may be the editor's own).
class IBreadCrumbEditor
{
public:
  virtual ~IBreadCrumbEditor() = default;
  virtual void SetHost(TCustomBreadCrumbControl* pHost) = 0;
  virtual void ShowEditor() = 0;
  virtual QString GetText() const = 0;
  virtual void SetText(const QString& pText) = 0;
  virtual void HideEditor() = 0;
  // The editor's widget (owned by the editor or its host); nullptr before ShowEditor.
  virtual QWidget* GetControl() const = 0;
  // Drops down the editor's list of earlier paths, when it has one.
  virtual void DropDown() {}
};

using TBreadCrumbsClickEvent = std::function<void(TBreadCrumbItem* pItem, bool pButton, bool pClicked)>;
using TBreadCrumbsItemClickEvent =
    std::function<void(TBreadCrumbItem* pItem, bool pButton, bool pClicked, bool& pHandled)>;
using TBreadCrumbsMenuItemClickEvent = std::function<void(TBreadCrumbItem* pItem)>;
using TBreadCrumbsEndEditEvent = std::function<void(QString& pEditText, bool& pApply)>;
using TBreadCrumbsDrawBackgroundEvent = std::function<void(QPainter& pPainter, const QRect& pRect, bool& pDefaultDraw)>;
using TBreadCrumbsDrawButtonEvent = std::function<void(
    QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState, const QImage& pGlyph, bool& pDefaultDraw)>;
using TBreadCrumbsDrawItemEvent = std::function<void(QPainter& pPainter, TBreadCrumbItem* pItem, bool& pDefaultDraw)>;

class TCustomBreadCrumbControl : public QWidget, public IBreadCrumbBar
{
  Q_OBJECT

public:
  explicit TCustomBreadCrumbControl(QWidget* pParent = nullptr);
  ~TCustomBreadCrumbControl() override;

  QString Version() const;

  // The path: set, the crumbs are made again from it (a root crumb with an empty caption,
  // then one per part); read after the crumbs changed, it is made again from their captions
  // and ends with a delimiter.
  QString Path() const { return GetPath(); }
  virtual void SetPath(const QString& pValue);

  TBreadCrumbItems* Items() const { return FItems.get(); }
  // Not owned: the owner keeps the list (often the shared system image list).
  TQivSystemImageList* Images() const { return FImages; }
  void SetImages(TQivSystemImageList* pImages);
  int32_t DefaultImageIndex() const { return FDefaultImageIndex; }
  void SetDefaultImageIndex(int32_t pValue);
  int32_t TextMargin() const { return FTextMargin; }
  void SetTextMargin(int32_t pValue);
  void SetReservedSpace(int32_t pValue);
  void SetHasComboButton(bool pValue);
  QString ComboButtonHint() const { return FComboButtonHint; }
  void SetComboButtonHint(const QString& pValue) { FComboButtonHint = pValue; }
  TBreadCrumbBorderStyle BorderStyle() const { return FBorderStyle; }
  virtual void SetBorderStyle(TBreadCrumbBorderStyle pValue);
  TBreadCrumbStyle Style() const { return FStyle; }
  void SetStyle(TBreadCrumbStyle pValue);
  TBreadCrumbStyle ActualStyle() const { return FActualStyle; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool pValue);
  bool EditMode() const;
  void SetEditMode(bool pValue);
  bool ButtonDown() const { return FButtonDown; }
  void SetButtonDown(bool pValue);
  // Whether a path that fails to apply is shown in an error dialog (else logged); the shell
  // bar keeps the setting, the base shows none.
  bool ShowErrorMessages() const { return GetShowErrorMessages(); }
  virtual void SetShowErrorMessages(bool) {}

  TBreadCrumbZoneState ComboState() const { return FComboState; }
  bool Hot() const { return FHot; }
  QRect ComboRect() const { return FComboRect; }
  int32_t OverflowCount() const { return FOverflowCount; }
  bool NeedMetrics() const { return FNeedMetrics; }
  int32_t SelectedIndex() const { return FSelectedIndex; }
  // The icon shown at the left end: the last item's image, else DefaultImageIndex; -1 for
  // none (also without Images).
  int32_t GlyphIndex() const;
  // The keyboard's item while the bar has the focus; nullptr otherwise.
  TBreadCrumbItem* ItemFocused() const;
  // The menu of the hidden crumbs while it is open; nullptr otherwise.
  QMenu* OverflowMenu() const { return FOverflowMenu.data(); }
  // The crumb whose drop-down was asked for last (not owned; nullptr before the first).
  TBreadCrumbItem* DropDownItem() const { return fDropDownItem.data(); }
  // The text that stands for a crumb without a caption (the root): its delimiter.
  QString RootText() const;

  // Lays the crumbs out now when a change asked for it (the paint does the same).
  void EnsureLayout();
  void ResetState();
  void BeginEdit();
  void EndEdit(bool pApply);
  // Called by a descendant when an entry of one of its drop-downs was chosen.
  void DoMenuItemClick(TBreadCrumbItem* pItem);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int GetIdealHeight() const;

  // IBreadCrumbBar
  void ItemClicked(TBreadCrumbItem* pItem, bool pButton, bool pClicked) override;
  void ItemsChanged() override;
  void RequestLayout() override;
  void InvalidateRect(const QRect& pRect) override;
  bool HasComboButton() const override { return FHasComboButton; }
  int32_t ReservedSpace() const override { return FReservedSpace; }
  int32_t OverflowMinItemCount() const override { return FOverflowMinItemCount; }
  int32_t OverflowMinItemWidth() const override { return FOverflowMinItemWidth; }
  bool ComboButtonInsideBorder() const override { return FBorderStyle == TBreadCrumbBorderStyle::bsSingle; }
  void SetComboRect(const QRect& pRect) override { FComboRect = pRect; }
  void SetOverflowCount(int32_t pCount) override { FOverflowCount = pCount; }
  void SetNeedMetrics(bool pValue) override { FNeedMetrics = pValue; }

  // Owner-draw hooks, asked by the painter before it draws a part.
  void DoDrawBackground(QPainter& pPainter, const QRect& pRect, bool& pDefaultDraw);
  void DoDrawButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState, const QImage& pGlyph,
                    bool& pDefaultDraw);
  void DoDrawItem(QPainter& pPainter, TBreadCrumbItem* pItem, bool& pDefaultDraw);
  // The part of the bar the crumbs are painted in; a descendant takes its panes off.
  virtual QRect CrumbsRect() const { return rect(); }

  TBreadCrumbsClickEvent OnBreadCrumbClick;
  TBreadCrumbsItemClickEvent OnItemClick;
  TBreadCrumbsMenuItemClickEvent OnMenuItemClick;
  std::function<void()> OnComboClick;
  std::function<void()> OnBeginEdit;
  TBreadCrumbsEndEditEvent OnEndEdit;
  std::function<void()> OnPathChanged;
  TBreadCrumbsDrawBackgroundEvent OnDrawBackground;
  TBreadCrumbsDrawButtonEvent OnDrawButton;
  TBreadCrumbsDrawItemEvent OnDrawItem;

protected:
  // Hooks for the shell bar. ShowItemMenu: the drop-down of an item; the base opens the menu
  // of the hidden crumbs for the chevron and nothing for other items.
  virtual void ShowItemMenu(TBreadCrumbItem* pItem);
  virtual void CloseMenu();
  virtual QString GetEditText() const { return Path(); }
  // The path as Path reads it; the base makes it again from the captions after a change.
  virtual QString GetPath() const;
  // Crumbs of a class derived from TBreadCrumbItem from here on; only while there are none.
  void UseItemClass(const QMetaObject* pItemClass);
  virtual QString TranslateEditText(const QString& pText) const { return pText; }
  // A new editor; the base has none, so edit mode does not start.
  virtual std::shared_ptr<IBreadCrumbEditor> CreateEditor() { return nullptr; }
  virtual bool GetShowErrorMessages() const { return false; }
  virtual void ParsePath(const QString& pText);
  virtual void DoItemClick(TBreadCrumbItem* pItem, bool pButton, bool pClicked);
  virtual void DoComboClick();
  virtual void Click();

  void ClearItems();
  // Fixes the height at GetIdealHeight; a descendant also sizes its panes.
  virtual void AdjustHeight();
  void ReleaseEditor(std::shared_ptr<IBreadCrumbEditor> pEditor);

  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  bool event(QEvent* pEvent) override;

private:
  void UpdateStyle();
  void UpdateHotTracking(const QPoint& pPoint);
  void ResetItemStates();
  void ReportPathError(const std::exception& pError, const QString& pPath) const;
  void MoveSelection(bool pRight);
  void ShowOverflowMenu(TBreadCrumbItem* pChevron);

  std::unique_ptr<TBreadCrumbItems> FItems;
  TQivSystemImageList* FImages = nullptr;
  QPoint FLastMousePos{-1, -1};
  bool FNeedMetrics = true;
  mutable bool FNeedPath = false;
  int32_t FOverflowCount = 0;
  TBreadCrumbZoneState FComboState = TBreadCrumbZoneState::zsNormal;
  bool FHot = false;
  QRect FComboRect;
  bool FParsingPath = false;
  mutable QString FPath;
  // What the root crumb stands for in the path ("/" for an absolute path, else nothing), and
  // the delimiter the parts were split at.
  QString FRootText;
  QChar FDelimiter = QLatin1Char('/');
  TBreadCrumbStyle FActualStyle = TBreadCrumbStyle::bsClassic;
  int32_t FTextMargin = 6;
  int32_t FReservedSpace = 16;
  QString FComboButtonHint;
  TBreadCrumbBorderStyle FBorderStyle = TBreadCrumbBorderStyle::bsSingle;
  bool FHasComboButton = true;
  TBreadCrumbStyle FStyle = TBreadCrumbStyle::bsBreadCrumbThemed;
  std::shared_ptr<IBreadCrumbEditor> FEditor;
  bool FReadOnly = false;
  int32_t FDefaultImageIndex = -1;
  const int32_t FOverflowMinItemCount = 2;
  const int32_t FOverflowMinItemWidth = 40;
  int32_t FSelectedIndex = -1;
  std::unique_ptr<TBreadCrumbStyleHook> FLocalStyleHook;
  bool FButtonDown = false;
  // The left button went down on the bar away from every item and the combo button: its
  // release there is a click on the bar.
  bool FClicked = false;
  QPointer<TBreadCrumbItem> fDropDownItem;
  QPointer<QMenu> FOverflowMenu;
};

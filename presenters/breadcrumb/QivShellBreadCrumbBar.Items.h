// The crumbs of a breadcrumb bar and their layout, without widgets: one crumb
// (TBreadCrumbItem) with a caption zone and an arrow zone, each with its own hover and press
// state; the collection a bar owns (TBreadCrumbItems); and CalcLayout, which the bar's painter
// runs before it draws: which crumbs are shown at a width, which are taken into the overflow
// chevron, which captions are trimmed, and every crumb's bounds.
//
// The bar is reached through IBreadCrumbBar (not owned: the bar owns the collection), the
// painter's measuring through IBreadCrumbMeasure (passed to each layout). Rectangles are
// QRects; every width is a whole pixel count. Main thread only: nothing here is locked.
#pragma once

#include "core/persistence/Qiv.Classes.h"

#include <QMetaObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

// Hidden items are taken into the overflow and not shown; the one isOverflow item is shown as
// the overflow chevron; isNormal items are shown as crumbs.
enum class TBreadCrumbItemState { isHidden, isOverflow, isNormal };

// The state of a caption zone, an arrow zone or the bar's combo button. zsHidden: the zone
// does not exist (no caption text, no arrow); zsActive marks a caption whose arrow is hot.
enum class TBreadCrumbZoneState { zsHidden, zsNormal, zsActive, zsHot, zsDown };

class TBreadCrumbItem;
class TBreadCrumbItems;

// pClicked: the zone went down through a press or a key (true) or through menu tracking.
using TBreadCrumbItemClickEvent = std::function<void(TBreadCrumbItem* pItem, bool pClicked)>;

// What the crumbs and their layout need of the bar that owns them.
class IBreadCrumbBar
{
public:
  // A zone of pItem went down; pButton: the arrow zone (else the caption zone).
  virtual void ItemClicked(TBreadCrumbItem* pItem, bool pButton, bool pClicked) = 0;
  // An item was added to the collection or taken out of it.
  virtual void ItemsChanged() = 0;
  // The whole bar is to be laid out again before its next paint.
  virtual void RequestLayout() = 0;
  // Repaints a rectangle of the bar without erasing its background.
  virtual void InvalidateRect(const QRect& pRect) = 0;

  // Read by the layout.
  virtual bool HasComboButton() const = 0;
  // Pixels kept free right of the last item.
  virtual int32_t ReservedSpace() const = 0;
  // Items at the end that never go into the overflow.
  virtual int32_t OverflowMinItemCount() const = 0;
  // The narrowest caption zone a trimmed caption keeps.
  virtual int32_t OverflowMinItemWidth() const = 0;
  // The bar has a single border that its style draws around the client area, so the combo
  // button sits inside that frame.
  virtual bool ComboButtonInsideBorder() const = 0;
  // Written by the layout.
  virtual void SetComboRect(const QRect& pRect) = 0;
  virtual void SetOverflowCount(int32_t pCount) = 0;
  virtual void SetNeedMetrics(bool pValue) = 0;

protected:
  ~IBreadCrumbBar() = default;
};

// What the layout needs of the painter.
class IBreadCrumbMeasure
{
public:
  virtual void MeasureComboButton(int32_t& pButtonWidth) const = 0;
  // The widths of the item's caption zone and arrow zone as they are now (a hidden zone
  // measures 0).
  virtual void MeasureItem(const TBreadCrumbItem& pItem, int32_t& pTextZoneWidth, int32_t& pButtonZoneWidth) const = 0;

protected:
  ~IBreadCrumbMeasure() = default;
};

// One crumb. Created isNormal with both zones zsNormal, with an arrow and no image; the layout
// moves it between isNormal, isOverflow and isHidden on every pass. Owned by its collection.
class TBreadCrumbItem : public TCollectionItem
{
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(bool HasButton READ HasButton WRITE SetHasButton)

public:
  Q_INVOKABLE TBreadCrumbItem() = default;

  QString Caption() const { return FCaption; }
  // A change lays the whole bar out again when the item is visible.
  void SetCaption(const QString& pValue);
  // -1: none; the bar shows the last item's image.
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t pValue);
  bool HasButton() const { return FHasButton; }
  // Shows (zsNormal) or removes (zsHidden) the arrow zone; a visible item is laid out again.
  void SetHasButton(bool pValue);

  TBreadCrumbItemClickEvent OnClickCaption;
  TBreadCrumbItemClickEvent OnClickButton;

  bool Down() const { return FDown; }
  // Puts both existing zones down (or back to normal) without a click.
  void SetDown(bool pValue);
  // A visible item whose arrow zone is hot.
  bool Focused() const;
  void SetFocused(bool pValue);
  bool Visible() const { return FState != TBreadCrumbItemState::isHidden; }
  bool Overflow() const { return FState != TBreadCrumbItemState::isNormal; }
  // The item with the next lower index; nullptr for the first (or an item in no collection).
  TBreadCrumbItem* Parent() const;
  QRect GetBoundsRect() const { return FBoundsRect; }

  TBreadCrumbItemState State() const { return FState; }
  void SetState(TBreadCrumbItemState pState);
  TBreadCrumbZoneState CaptionState() const { return FCaptionState; }
  TBreadCrumbZoneState ButtonState() const { return FButtonState; }
  int32_t CaptionWidth() const { return FCaptionWidth; }
  int32_t ButtonWidth() const { return FButtonWidth; }
  bool CaptionTrimmed() const { return FCaptionTrimmed; }

  // Zone changes; the other zone follows (see the coupling in the .cpp). A zone that goes
  // down fires its click with pClicked.
  void SetCaptionState(TBreadCrumbZoneState pState, bool pClicked = true);
  void SetButtonState(TBreadCrumbZoneState pState, bool pClicked = true);
  // Hover and press at (pX, pY) while pMenuOpen tells whether a drop-down is active; the
  // result tells whether the point lies inside this (visible) item.
  bool UpdateState(bool pPressed, int32_t pX, int32_t pY, bool pMenuOpen);
  void ResetZoneStates();
  // The item's own event, then the bar's ItemClicked.
  void DoClickCaption(bool pClicked);
  void DoClickButton(bool pClicked);

  // The collection as crumbs; nullptr when the item is in none or in another kind.
  TBreadCrumbItems* Items() const;

private:
  friend class TBreadCrumbItems;
  void Repaint();
  void Relayout();

  TBreadCrumbItemState FState = TBreadCrumbItemState::isNormal;
  QRect FBoundsRect;
  int32_t FCaptionWidth = 0;
  int32_t FButtonWidth = 0;
  TBreadCrumbZoneState FCaptionState = TBreadCrumbZoneState::zsNormal;
  TBreadCrumbZoneState FButtonState = TBreadCrumbZoneState::zsNormal;
  bool FDown = false;
  bool FHasButton = true;
  bool FCaptionTrimmed = false;
  QString FCaption;
  int32_t FImageIndex = -1;
};

// The crumbs of one bar, in path order. A change of one item repaints that item's bounds; a
// change of the whole collection asks the bar for a new layout; additions and removals tell
// the bar ItemsChanged.
class TBreadCrumbItems : public TCollection
{
  Q_OBJECT

public:
  // pControl: the owning bar (not owned; may be nullptr for a collection without a bar).
  // pItemClass: TBreadCrumbItem or a class derived from it.
  explicit TBreadCrumbItems(IBreadCrumbBar* pControl,
                            const QMetaObject* pItemClass = &TBreadCrumbItem::staticMetaObject);
  ~TBreadCrumbItems() override;

  IBreadCrumbBar* Control() const { return FControl; }
  // The bar going away calls this first, so that clearing the items tells it nothing.
  void DetachControl() { FControl = nullptr; }

  TBreadCrumbItem* Add();
  using TCollection::Add;
  // The item at pIndex (EListError out of range).
  TBreadCrumbItem* GetButton(int32_t pIndex) const;
  // The first visible item, in index order, whose bounds hold the point; nullptr for none.
  TBreadCrumbItem* GetItemAtPos(int32_t pX, int32_t pY) const;

  // Lays the items out in pRect, the bar's content rectangle, whose edges move as it goes:
  // the right edge to the combo button's left edge, the left edge past the last item. Writes
  // the bar's combo rectangle and overflow count and clears its metrics flag.
  void CalcLayout(QRect& pRect, const IBreadCrumbMeasure& pMeasure);

protected:
  void Update(TCollectionItem* pItem) override;
  void Notify(TCollectionItem* pItem, TCollectionItemNotification pAction) override;

private:
  IBreadCrumbBar* FControl;
};

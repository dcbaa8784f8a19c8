#include "presenters/breadcrumb/QivShellBreadCrumbBar.Items.h"

#include "core/base/Qiv.Exceptions.h"

#include <algorithm>

namespace {

using Zone = TBreadCrumbZoneState;

// The arrow state that follows a state set on the caption. zsHidden leaves the arrow as it is
// (answered as the arrow's own state).
Zone ArrowForCaption(Zone pCaption, Zone pArrow)
{
  switch (pCaption) {
  case Zone::zsHidden: return pArrow;
  case Zone::zsNormal: return Zone::zsNormal;
  case Zone::zsActive: return Zone::zsHot;
  case Zone::zsHot: return Zone::zsHot;
  case Zone::zsDown: return Zone::zsDown;
  }
  return pArrow;
}

// The caption state that follows a state set on the arrow; zsHidden leaves the caption.
Zone CaptionForArrow(Zone pArrow, Zone pCaption)
{
  switch (pArrow) {
  case Zone::zsHidden: return pCaption;
  case Zone::zsNormal: return Zone::zsNormal;
  case Zone::zsActive: return Zone::zsActive;
  case Zone::zsHot: return Zone::zsActive;
  case Zone::zsDown: return Zone::zsDown;
  }
  return pCaption;
}

// A rectangle from its four edges, the right and bottom edges exclusive.
QRect FromEdges(int32_t pLeft, int32_t pTop, int32_t pRight, int32_t pBottom)
{
  return QRect(pLeft, pTop, pRight - pLeft, pBottom - pTop);
}

int32_t RightEdge(const QRect& pRect)
{
  return pRect.x() + pRect.width();
}

int32_t BottomEdge(const QRect& pRect)
{
  return pRect.y() + pRect.height();
}

} // namespace

QIV_REGISTER_CLASS(TBreadCrumbItem, "QivShellBreadCrumbBar");

// ---- TBreadCrumbItem --------------------------------------------------------------------

TBreadCrumbItems* TBreadCrumbItem::Items() const
{
  return qobject_cast<TBreadCrumbItems*>(Collection());
}

void TBreadCrumbItem::Repaint()
{
  if (Visible())
    Changed(false);
}

void TBreadCrumbItem::Relayout()
{
  if (Visible())
    Changed(true);
}

void TBreadCrumbItem::SetCaption(const QString& pValue)
{
  if (pValue == FCaption)
    return;
  FCaption = pValue;
  Relayout();
}

void TBreadCrumbItem::SetImageIndex(int32_t pValue)
{
  if (pValue == FImageIndex)
    return;
  FImageIndex = pValue;
  Relayout();
}

void TBreadCrumbItem::SetHasButton(bool pValue)
{
  if (pValue == FHasButton)
    return;
  FHasButton = pValue;
  FButtonState = pValue ? Zone::zsNormal : Zone::zsHidden;
  Relayout();
}

void TBreadCrumbItem::SetDown(bool pValue)
{
  if (pValue == FDown)
    return;
  FDown = pValue;
  const Zone lState = pValue ? Zone::zsDown : Zone::zsNormal;
  if (FCaptionState != Zone::zsHidden)
    FCaptionState = lState;
  if (FButtonState != Zone::zsHidden)
    FButtonState = lState;
  Repaint();
}

bool TBreadCrumbItem::Focused() const
{
  return Visible() && FButtonState == Zone::zsHot;
}

void TBreadCrumbItem::SetFocused(bool pValue)
{
  if (Visible())
    SetButtonState(pValue ? Zone::zsHot : Zone::zsNormal);
}

TBreadCrumbItem* TBreadCrumbItem::Parent() const
{
  const int32_t lIndex = Index();
  if (lIndex <= 0)
    return nullptr;
  return qobject_cast<TBreadCrumbItem*>(Collection()->Items(lIndex - 1));
}

void TBreadCrumbItem::SetState(TBreadCrumbItemState pState)
{
  if (pState == FState)
    return;
  // Told while the old state still holds, so a repaint covers the bounds shown so far.
  if (pState == TBreadCrumbItemState::isHidden || FState == TBreadCrumbItemState::isHidden)
    Changed(true);
  else
    Changed(false);
  FState = pState;
}

void TBreadCrumbItem::SetCaptionState(TBreadCrumbZoneState pState, bool pClicked)
{
  if (pState == FCaptionState &&
      (FButtonState == Zone::zsHidden || FButtonState == ArrowForCaption(pState, FButtonState)))
    return;
  FCaptionState = pState;
  if (FButtonState != Zone::zsHidden && FButtonState != Zone::zsHot && pState != Zone::zsHidden)
    FButtonState = ArrowForCaption(pState, FButtonState);
  FDown = FCaptionState == Zone::zsDown;
  Repaint();
  if (FDown)
    DoClickCaption(pClicked);
}

void TBreadCrumbItem::SetButtonState(TBreadCrumbZoneState pState, bool pClicked)
{
  if (pState == FButtonState &&
      (FCaptionState == Zone::zsHidden || FCaptionState == CaptionForArrow(pState, FCaptionState)))
    return;
  FButtonState = pState;
  if (pState != Zone::zsHidden && FCaptionState != Zone::zsHidden)
    FCaptionState = CaptionForArrow(pState, FCaptionState);
  FDown = FButtonState == Zone::zsDown;
  Repaint();
  if (FDown)
    DoClickButton(pClicked);
}

bool TBreadCrumbItem::UpdateState(bool pPressed, int32_t pX, int32_t pY, bool pMenuOpen)
{
  const bool lInside = Visible() && FBoundsRect.contains(pX, pY);
  if (!lInside) {
    if (FCaptionState != Zone::zsHidden)
      SetCaptionState(Zone::zsNormal);
    if (FButtonState != Zone::zsHidden)
      SetButtonState(Zone::zsNormal);
    return false;
  }
  // The arrow zone starts where the caption zone ends (the painter's arrow rectangle).
  const bool lOnArrow = pX >= FBoundsRect.x() + FCaptionWidth;
  if (!lOnArrow) {
    if (FCaptionState != Zone::zsHidden) {
      if (pPressed)
        SetCaptionState(Zone::zsDown, true);
      else if (pMenuOpen && FHasButton)
        SetButtonState(Zone::zsDown);
      else if (pMenuOpen)
        SetCaptionState(Zone::zsDown, false);
      else
        SetCaptionState(Zone::zsHot);
    }
  } else if (FButtonState != Zone::zsHidden) {
    // With the drop-down of this very item open, a press only makes the arrow hot.
    if (pPressed != pMenuOpen)
      SetButtonState(Zone::zsDown);
    else
      SetButtonState(Zone::zsHot);
  }
  return true;
}

void TBreadCrumbItem::ResetZoneStates()
{
  FDown = false;
  if (!Visible())
    return;
  bool lChanged = false;
  if (FCaptionState != Zone::zsHidden && FCaptionState != Zone::zsNormal) {
    FCaptionState = Zone::zsNormal;
    lChanged = true;
  }
  if (FButtonState != Zone::zsHidden && FButtonState != Zone::zsNormal) {
    FButtonState = Zone::zsNormal;
    lChanged = true;
  }
  if (lChanged)
    Repaint();
}

void TBreadCrumbItem::DoClickCaption(bool pClicked)
{
  if (OnClickCaption)
    OnClickCaption(this, pClicked);
  if (TBreadCrumbItems* lItems = Items(); lItems && lItems->Control())
    lItems->Control()->ItemClicked(this, false, pClicked);
}

void TBreadCrumbItem::DoClickButton(bool pClicked)
{
  if (OnClickButton)
    OnClickButton(this, pClicked);
  if (TBreadCrumbItems* lItems = Items(); lItems && lItems->Control())
    lItems->Control()->ItemClicked(this, true, pClicked);
}

// ---- TBreadCrumbItems -------------------------------------------------------------------

TBreadCrumbItems::TBreadCrumbItems(IBreadCrumbBar* pControl, const QMetaObject* pItemClass)
    : TCollection(pItemClass ? pItemClass : &TBreadCrumbItem::staticMetaObject)
    , FControl(pControl)
{
  if (!ItemClass()->inherits(&TBreadCrumbItem::staticMetaObject))
    throw EInvalidArgumentValue(QStringLiteral("pItemClass"), QString::fromUtf8(ItemClass()->className()),
                                QStringLiteral("The class does not derive from TBreadCrumbItem."));
}

TBreadCrumbItems::~TBreadCrumbItems()
{
  // The items leave without telling a bar that may be going away itself.
  FControl = nullptr;
  Clear();
}

TBreadCrumbItem* TBreadCrumbItems::Add()
{
  return static_cast<TBreadCrumbItem*>(TCollection::Add());
}

TBreadCrumbItem* TBreadCrumbItems::GetButton(int32_t pIndex) const
{
  return static_cast<TBreadCrumbItem*>(Items(pIndex));
}

TBreadCrumbItem* TBreadCrumbItems::GetItemAtPos(int32_t pX, int32_t pY) const
{
  for (int32_t i = 0; i < Count(); ++i) {
    TBreadCrumbItem* lItem = GetButton(i);
    if (lItem->Visible() && lItem->FBoundsRect.contains(pX, pY))
      return lItem;
  }
  return nullptr;
}

void TBreadCrumbItems::Update(TCollectionItem* pItem)
{
  if (!FControl)
    return;
  if (pItem)
    FControl->InvalidateRect(static_cast<TBreadCrumbItem*>(pItem)->FBoundsRect);
  else
    FControl->RequestLayout();
}

void TBreadCrumbItems::Notify(TCollectionItem* pItem, TCollectionItemNotification pAction)
{
  TCollection::Notify(pItem, pAction);
  if (FControl)
    FControl->ItemsChanged();
}

void TBreadCrumbItems::CalcLayout(QRect& pRect, const IBreadCrumbMeasure& pMeasure)
{
  // Edges as the layout moves them; right and bottom are exclusive.
  int32_t lLeft = pRect.x();
  int32_t lRight = RightEdge(pRect);
  const int32_t lTop = pRect.y();
  const int32_t lBottom = BottomEdge(pRect);
  const int32_t lCount = Count();

  // The combo button at the right end.
  if (FControl && FControl->HasComboButton()) {
    int32_t lWidth = 0;
    pMeasure.MeasureComboButton(lWidth);
    const QRect lCombo = FControl->ComboButtonInsideBorder()
                             ? FromEdges(lRight - lWidth - 2, lTop + 2, lRight - 2, lBottom - 2)
                             : FromEdges(lRight - lWidth - 1, lTop, lRight, lBottom);
    FControl->SetComboRect(lCombo);
    lRight = lCombo.x();
  }

  // Every item measured as it would be shown, last first. The layout sets states and zones
  // directly: it runs inside the paint that shows them, so nothing is repainted or laid out
  // again on the way.
  // Measures pItem in its present states and keeps its widths: the width it takes with its
  // one-pixel gap.
  const auto lMeasure = [&pMeasure](TBreadCrumbItem* pItem) {
    int32_t lCaptionWidth = 0;
    int32_t lButtonWidth = 0;
    pMeasure.MeasureItem(*pItem, lCaptionWidth, lButtonWidth);
    pItem->FCaptionWidth = lCaptionWidth;
    pItem->FButtonWidth = lButtonWidth;
    return lCaptionWidth + lButtonWidth + 1;
  };
  int32_t lTotal = 0;
  for (int32_t i = lCount - 1; i >= 0; --i) {
    TBreadCrumbItem* lItem = GetButton(i);
    if (lItem->FCaption.isEmpty())
      lItem->FCaptionState = Zone::zsHidden;
    else if (lItem->FCaptionState != Zone::zsActive)
      lItem->FCaptionState = Zone::zsNormal;
    if (!lItem->FHasButton)
      lItem->FButtonState = Zone::zsHidden;
    else if (!lItem->Focused())
      lItem->FButtonState = Zone::zsNormal;
    lTotal += lMeasure(lItem);
    lItem->FCaptionTrimmed = false;
  }

  // Leading items into the overflow while the rest and a chevron do not fit. Total always
  // holds one chevron; the test counts it a second time, so a chevron's width stays spare.
  const int32_t lReserved = FControl ? FControl->ReservedSpace() : 0;
  const int32_t lMinCount = FControl ? FControl->OverflowMinItemCount() : 2;
  const int32_t lMinWidth = FControl ? FControl->OverflowMinItemWidth() : 40;
  const int32_t lAvail = lRight - lLeft - lReserved + 1;
  int32_t lChevron = 0;
  int32_t lOverflowCount = 0;
  for (int32_t i = 0; i < lCount - lMinCount && lAvail < lTotal + lChevron; ++i) {
    TBreadCrumbItem* lItem = GetButton(i);
    lTotal -= lItem->FCaptionWidth + lItem->FButtonWidth + 1 + lChevron;
    lItem->FState = TBreadCrumbItemState::isOverflow;
    lItem->FCaptionState = Zone::zsHidden;
    if (lItem->FButtonState != Zone::zsHot)
      lItem->FButtonState = Zone::zsNormal;
    lChevron = lMeasure(lItem);
    lTotal += lChevron;
    lOverflowCount = i + 1;
  }

  // Captions after the overflow shortened while the items still do not fit, never below the
  // narrowest width; narrower captions are passed over.
  for (int32_t i = lOverflowCount; i < lCount && lAvail < lTotal; ++i) {
    TBreadCrumbItem* lItem = GetButton(i);
    if (lItem->FCaptionWidth <= lMinWidth)
      continue;
    lTotal -= lItem->FCaptionWidth;
    lItem->FCaptionWidth = std::max(lAvail - lTotal, lMinWidth);
    lItem->FCaptionTrimmed = true;
    lTotal += lItem->FCaptionWidth;
  }

  // Bounds: the chevron (the last item taken) first, the items before it hidden with no
  // width, then the shown items side by side.
  const auto lPlace = [&](TBreadCrumbItem* pItem) {
    const int32_t lItemRight = lLeft + pItem->FCaptionWidth + pItem->FButtonWidth + 1;
    pItem->FBoundsRect = FromEdges(lLeft, lTop, lItemRight, lBottom);
    lLeft = lItemRight;
  };
  if (lOverflowCount > 0) {
    const int32_t lStart = lLeft;
    lPlace(GetButton(lOverflowCount - 1));
    for (int32_t i = 0; i < lOverflowCount - 1; ++i) {
      TBreadCrumbItem* lItem = GetButton(i);
      lItem->FState = TBreadCrumbItemState::isHidden;
      lItem->FCaptionWidth = 0;
      lItem->FButtonWidth = 0;
      lItem->FCaptionState = Zone::zsHidden;
      lItem->FButtonState = Zone::zsHidden;
      lItem->FBoundsRect = QRect(lStart, lTop, 0, lBottom - lTop);
    }
  }
  for (int32_t i = lOverflowCount; i < lCount; ++i) {
    TBreadCrumbItem* lItem = GetButton(i);
    lItem->FState = TBreadCrumbItemState::isNormal;
    lPlace(lItem);
  }

  pRect = FromEdges(lLeft, lTop, lRight, lBottom);
  if (FControl) {
    FControl->SetOverflowCount(lOverflowCount);
    FControl->SetNeedMetrics(false);
  }
}

/*
 * Describes a breadcrumb bar to assistive tools by answering the cell questions of
 * TPaintedCellsAccessible from the bar's current crumbs. Cells are addressed by position, and
 * CellObject() and CellOfObject() translate between a position and its crumb object. No crumb data
 * is kept here: the methods go back to the bar, and those that deal in coordinates run
 * EnsureLayout() first. The two Make functions are what InstallBreadCrumbAccessibleFactory()
 * registers, one for the bar and one for a single crumb, which is answered through its bar.
 */
#include "gui/shell/QivShellBreadCrumbBar.Accessibility.h"

#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/shell/QivShellBreadCrumbBar.h"

namespace {

// The bar and its crumbs, each held by the item it stands for: a crumb removed is gone.
class TBreadCrumbBarAccessible : public TPaintedCellsAccessible
{
public:
  explicit TBreadCrumbBarAccessible(TCustomBreadCrumbControl* pBar)
      : TPaintedCellsAccessible(pBar, QAccessible::ToolBar, QAccessible::PushButton, true)
  {
  }

  TCustomBreadCrumbControl* Bar() const { return static_cast<TCustomBreadCrumbControl*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    const QString lText = QAccessibleWidget::text(pText);
    // An accessible name set on the widget wins; the path stands in just for a missing name, not
    // for other kinds of text.
    if (pText == QAccessible::Name && lText.isEmpty())
      return Bar()->Path();
    return lText;
  }

  int CellCount() const override { return Bar()->Items()->Count(); }
  QString CellText(int pCell, QAccessible::Text pText) const override
  {
    const TBreadCrumbItem* lItem = Item(pCell);
    switch (pText) {
    // A crumb without a caption is spoken with the bar's root text, so that it does not come out
    // nameless.
    case QAccessible::Name: return lItem->Caption().isEmpty() ? Bar()->RootText() : lItem->Caption();
    default: return QString();
    }
  }
  QAccessible::Role CellRole(int pCell) const override
  {
    return Item(pCell)->HasButton() ? QAccessible::ButtonDropDown : QAccessible::PushButton;
  }
  std::optional<QRect> CellRect(int pCell) const override
  {
    const TBreadCrumbItem* lItem = Item(pCell);
    // A crumb that is not visible has no place on the bar, so it reports no rectangle instead of a
    // stale one.
    if (!lItem->Visible())
      return std::nullopt;
    // The bounds are valid just after a layout, and a reader may ask before the bar has painted.
    Bar()->EnsureLayout();
    return lItem->GetBoundsRect();
  }
  QAccessible::State CellState(int pCell) const override
  {
    const TBreadCrumbItem* lItem = Item(pCell);
    QAccessible::State lState;
    lState.focusable = true;
    lState.focused = Bar()->ItemFocused() == lItem;
    lState.pressed = lItem->Down();
    lState.hotTracked =
        lItem->CaptionState() == TBreadCrumbZoneState::zsHot || lItem->ButtonState() == TBreadCrumbZoneState::zsHot;
    lState.hasPopup = lItem->HasButton();
    lState.invisible = !Bar()->isVisible() || !lItem->Visible();
    return lState;
  }
  int CellAt(const QPoint& pLocal) const override
  {
    Bar()->EnsureLayout();
    const TBreadCrumbItem* lItem = Bar()->Items()->GetItemAtPos(pLocal.x(), pLocal.y());
    // -1 means no cell, for a point between or beside the crumbs; FocusCell() and CellOfObject()
    // use the same value.
    return lItem ? lItem->Index() : -1;
  }
  int FocusCell() const override
  {
    const TBreadCrumbItem* lItem = Bar()->ItemFocused();
    return lItem ? lItem->Index() : -1;
  }
  // Press: the caption's click; Show menu: the arrow's drop-down.
  QStringList CellActions(int pCell) const override
  {
    QStringList lNames{QAccessibleActionInterface::pressAction()};
    if (Item(pCell)->HasButton())
      lNames.append(QAccessibleActionInterface::showMenuAction());
    return lNames;
  }
  void DoCellAction(int pCell, const QString& pName) override
  {
    TBreadCrumbItem* lItem = Item(pCell);
    if (pName == QAccessibleActionInterface::pressAction())
      lItem->DoClickCaption(true);
    else if (pName == QAccessibleActionInterface::showMenuAction() && lItem->HasButton())
      lItem->SetButtonState(TBreadCrumbZoneState::zsDown);
  }
  QObject* CellObject(int pCell) const override { return Item(pCell); }
  int CellOfObject(const QObject* pObject) const override
  {
    const auto* lItem = qobject_cast<const TBreadCrumbItem*>(pObject);
    // A crumb that belongs to another bar's list, or to none, is refused: its index would name a
    // wrong cell here.
    return lItem && lItem->Items() == Bar()->Items() ? lItem->Index() : -1;
  }

private:
  // pCell goes to the list unchecked, so callers pass a position below CellCount().
  TBreadCrumbItem* Item(int pCell) const { return Bar()->Items()->GetButton(pCell); }
};

QAccessibleInterface* MakeBreadCrumbBarAccessible(QObject* pObject)
{
  return new TBreadCrumbBarAccessible(static_cast<TCustomBreadCrumbControl*>(pObject));
}

QAccessibleInterface* MakeBreadCrumbItemAccessible(QObject* pObject)
{
  TBreadCrumbItems* lItems = static_cast<TBreadCrumbItem*>(pObject)->Items();
  // A crumb outside a list, or in a list whose control is not a breadcrumb bar, gets no interface:
  // the result is null.
  auto* lBar = lItems ? dynamic_cast<TCustomBreadCrumbControl*>(lItems->Control()) : nullptr;
  return lBar ? MakePaintedCellAccessible(lBar, pObject) : nullptr;
}

} // namespace

void InstallBreadCrumbAccessibleFactory()
{
  InstallAccessibleFactory(TCustomBreadCrumbControl::staticMetaObject, &MakeBreadCrumbBarAccessible);
  InstallAccessibleFactory(TBreadCrumbItem::staticMetaObject, &MakeBreadCrumbItemAccessible);
}

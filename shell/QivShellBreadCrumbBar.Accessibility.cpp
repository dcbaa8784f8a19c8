/*
 * Exposes the breadcrumb bar and its crumbs to assistive technology through Qt's accessibility
 * interfaces. The bar appears as a tool bar whose children are the crumbs, and a crumb offers its
 * text, place, state and actions. BreadCrumbAccessibleFactory creates both kinds on request, and
 * the bar obtains its children through QAccessible's cache instead of constructing them, so the
 * factory has to be installed before they are queried. Crumbs refer to their bar and item weakly,
 * and isValid guards the access to them.
 */
#include "shell/QivShellBreadCrumbBar.Accessibility.h"

#include "shell/QivShellBreadCrumbBar.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <mutex>

namespace {

// One crumb, held by the item it stands for: a crumb removed makes it invalid.
class TBreadCrumbItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
  TBreadCrumbItemAccessible(TCustomBreadCrumbControl* pBar, TBreadCrumbItem* pItem)
      : fBar(pBar)
      , fItem(pItem)
  {
  }

  // The weak pointers turn null when bar or item is destroyed. The comparison of collections also
  // catches an item that still exists but no longer belongs to this bar.
  bool isValid() const override { return fBar && fItem && fItem->Items() == fBar->Items(); }
  QObject* object() const override { return fItem.data(); }
  QWindow* window() const override { return fBar ? fBar->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(fBar.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text pText) const override
  {
    if (!isValid())
      return QString();
    switch (pText) {
    // A crumb without a caption is announced with the bar's root text, so that it does not go
    // nameless.
    case QAccessible::Name: return fItem->Caption().isEmpty() ? fBar->RootText() : fItem->Caption();
    default: return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override
  {
    if (!isValid() || !fItem->Visible())
      return QRect();
    // The layout is brought up to date before the bounds are read; otherwise a pending change
    // could yield an old rectangle.
    fBar->EnsureLayout();
    const QRect lLocal = fItem->GetBoundsRect();
    return QRect(fBar->mapToGlobal(lLocal.topLeft()), lLocal.size());
  }
  QAccessible::Role role() const override
  {
    return isValid() && fItem->HasButton() ? QAccessible::ButtonDropDown : QAccessible::PushButton;
  }
  QAccessible::State state() const override
  {
    QAccessible::State lState;
    // An invalid crumb reports nothing but that: the lines below dereference both pointers, which
    // may be null here.
    if (!isValid()) {
      lState.invalid = true;
      return lState;
    }
    lState.focusable = true;
    lState.focused = fBar->ItemFocused() == fItem;
    lState.pressed = fItem->Down();
    lState.hotTracked =
        fItem->CaptionState() == TBreadCrumbZoneState::zsHot || fItem->ButtonState() == TBreadCrumbZoneState::zsHot;
    lState.hasPopup = fItem->HasButton();
    // A crumb can be visible in itself while its bar is hidden, so both are asked.
    lState.invisible = !fBar->isVisible() || !fItem->Visible();
    return lState;
  }
  void* interface_cast(QAccessible::InterfaceType pType) override
  {
    // Qt finds the actions through this cast; inheriting the action interface alone would not
    // announce them.
    return pType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  // Press: the caption's click; Show menu: the arrow's drop-down.
  QStringList actionNames() const override
  {
    QStringList lNames{pressAction()};
    if (isValid() && fItem->HasButton())
      lNames.append(showMenuAction());
    return lNames;
  }
  void doAction(const QString& pName) override
  {
    if (!isValid())
      return;
    // The names are compared with Qt's own action names, the same ones actionNames returns. The
    // arrow's action is checked for a button again, as a client may ask for an action that was not
    // listed.
    if (pName == pressAction())
      fItem->DoClickCaption(true);
    else if (pName == showMenuAction() && fItem->HasButton())
      fItem->SetButtonState(TBreadCrumbZoneState::zsDown);
  }
  QStringList keyBindingsForAction(const QString&) const override { return QStringList(); }

private:
  QPointer<TCustomBreadCrumbControl> fBar;
  QPointer<TBreadCrumbItem> fItem;
};

class TBreadCrumbBarAccessible : public QAccessibleWidget
{
public:
  explicit TBreadCrumbBarAccessible(TCustomBreadCrumbControl* pBar)
      : QAccessibleWidget(pBar, QAccessible::ToolBar)
  {
  }

  // The cast needs no check of the type because the constructor accepts no other kind of widget.
  TCustomBreadCrumbControl* Bar() const { return static_cast<TCustomBreadCrumbControl*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    // A name set on the widget takes precedence; the current path stands in when there is none.
    const QString lText = QAccessibleWidget::text(pText);
    if (pText == QAccessible::Name && lText.isEmpty())
      return Bar()->Path();
    return lText;
  }
  int childCount() const override { return Bar()->Items()->Count(); }
  QAccessibleInterface* child(int pIndex) const override
  {
    if (pIndex < 0 || pIndex >= childCount())
      return nullptr;
    // One interface per crumb for as long as the crumb lives: QAccessible keeps it by object.
    return QAccessible::queryAccessibleInterface(Bar()->Items()->GetButton(pIndex));
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override
  {
    if (!pChild)
      return -1;
    // A null object or one of another class gives a null item here, and a crumb of another bar
    // fails the comparison; both answer -1.
    auto* lItem = qobject_cast<TBreadCrumbItem*>(pChild->object());
    return lItem && lItem->Items() == Bar()->Items() ? lItem->Index() : -1;
  }
  QAccessibleInterface* childAt(int pX, int pY) const override
  {
    Bar()->EnsureLayout();
    // Accessibility clients pass screen coordinates, while the hit test works in the bar's own.
    const QPoint lLocal = Bar()->mapFromGlobal(QPoint(pX, pY));
    if (TBreadCrumbItem* lItem = Bar()->Items()->GetItemAtPos(lLocal.x(), lLocal.y()))
      return child(lItem->Index());
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override
  {
    // Without a focused crumb the question goes to the base class.
    if (TBreadCrumbItem* lItem = Bar()->ItemFocused())
      return child(lItem->Index());
    return QAccessibleWidget::focusChild();
  }
};

} // namespace

QAccessibleInterface* BreadCrumbAccessibleFactory(const QString&, QObject* pObject)
{
  if (auto* lBar = qobject_cast<TCustomBreadCrumbControl*>(pObject))
    return new TBreadCrumbBarAccessible(lBar);
  // A crumb gets an interface only while it belongs to a collection whose control is a breadcrumb
  // bar. Null leaves the object to other factories.
  if (auto* lItem = qobject_cast<TBreadCrumbItem*>(pObject)) {
    TBreadCrumbItems* lItems = lItem->Items();
    if (auto* lBar = lItems ? dynamic_cast<TCustomBreadCrumbControl*>(lItems->Control()) : nullptr)
      return new TBreadCrumbItemAccessible(lBar, lItem);
  }
  return nullptr;
}

void InstallBreadCrumbAccessibleFactory()
{
  static std::once_flag sInstalled;
  // Repeated or concurrent calls install the factory once.
  std::call_once(sInstalled, [] { QAccessible::installFactory(&BreadCrumbAccessibleFactory); });
}

#include "gui/foundation/Qiv.UI.Accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A tree deeper than any window of ours is a loop.
constexpr int cMaxAccessibleSearchDepth = 64;

bool AccessibleRectHasArea(const QRect& pRect)
{
  return pRect.width() > 0 && pRect.height() > 0;
}

// The element answers to pName by its accessible name, its object name or its action's.
bool AccessibleAnswersTo(QAccessibleInterface* pAccessible, const TAccessibilityElement& pElement, const QString& pName)
{
  if (pElement.Name == pName)
    return true;
  const QObject* lObject = pAccessible->object();
  if (!lObject)
    return false;
  if (lObject->objectName() == pName)
    return true;
  const auto* lButton = qobject_cast<const QToolButton*>(lObject);
  return lButton && lButton->defaultAction() && lButton->defaultAction()->objectName() == pName;
}

TAccessibilityElement FindAccessibleInTree(QAccessibleInterface* pAccessible, const QString& pName,
                                           const QStringList& pPath, int pLevel)
{
  if (!pAccessible || !pAccessible->isValid() || pName.isEmpty() || pLevel > cMaxAccessibleSearchDepth)
    return {};
  const TAccessibilityElement lElement = ElementFromAccessible(pAccessible);
  if (pLevel < pPath.size()) {
    const QString& lStep = pPath[pLevel];
    if (lStep != QLatin1String("*") && lStep != lElement.Name)
      return {};
  } else if (AccessibleAnswersTo(pAccessible, lElement, pName) && AccessibleRectHasArea(lElement.Dimension)) {
    return lElement;
  }
  const int lCount = pAccessible->childCount();
  for (int i = 0; i < lCount; ++i) {
    const TAccessibilityElement lFound = FindAccessibleInTree(pAccessible->child(i), pName, pPath, pLevel + 1);
    if (!lFound.IsEmpty())
      return AccessibleRectHasArea(lElement.Dimension) ? lFound : TAccessibilityElement{};
  }
  return {};
}

} // namespace

QAccessibleInterface* GetAccessibleObject(QWidget* pWindow)
{
  return pWindow ? QAccessible::queryAccessibleInterface(pWindow) : nullptr;
}

TAccessibilityElement ElementFromAccessible(QAccessibleInterface* pAccessible)
{
  TAccessibilityElement lElement;
  if (!pAccessible || !pAccessible->isValid())
    return lElement;
  lElement.Name = pAccessible->text(QAccessible::Name);
  lElement.Value = pAccessible->text(QAccessible::Value);
  lElement.Description = pAccessible->text(QAccessible::Description);
  lElement.Dimension = pAccessible->rect();
  return lElement;
}

TAccessibilityElement FindAccessibleElement(QWidget* pWindow, const QString& pCaption, const QStringList& pPath)
{
  QAccessibleInterface* lRoot = GetAccessibleObject(pWindow);
  if (!lRoot)
    return {};
  static const QRegularExpression sMnemonic(QStringLiteral("&([a-zA-Z&])"));
  static const QRegularExpression sBracketedMnemonic(QStringLiteral("\\(&[a-zA-Z]\\)"));
  const QString lTries[] = {
      QString(pCaption).replace(sMnemonic, QStringLiteral("\\1")).trimmed(),
      QString(pCaption).remove(sBracketedMnemonic).trimmed(),
      pCaption,
  };
  for (const QString& lName : lTries) {
    const TAccessibilityElement lFound = FindAccessibleInTree(lRoot, lName, pPath, 0);
    if (!lFound.IsEmpty())
      return lFound;
  }
  return {};
}

// ---- Painted cells

namespace {

// One cell of a painted view: by its position, or by the object it stands for (then its
// position is asked each time, and the cell is gone when the object left the view). Its
// questions go to the view's interface, which QAccessible keeps while the view lives.
class TPaintedCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
  TPaintedCellAccessible(const TPaintedCellsAccessible& pOwner, int pCell, QObject* pObject)
      : fView(pOwner.View())
      , fCell(pCell)
      , fObject(pObject)
      , fByObject(pObject != nullptr)
      , fDefaultRole(pOwner.DefaultCellRole())
      , fActions(pOwner.CellsHaveActions())
  {
  }

  // Called when the view's cells changed: the cell reads as gone from now on. It is deleted
  // later, on the next pass of the event loop (one of its methods may be running now).
  void Retire() { fRetired = true; }
  bool IsRetired() const { return fRetired; }

  bool isValid() const override { return Cell() >= 0; }
  QObject* object() const override { return fObject.data(); }
  QWindow* window() const override { return fView ? fView->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(fView.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text pText) const override
  {
    const int lCell = Cell();
    return lCell >= 0 ? Owner()->CellText(lCell, pText) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override
  {
    const int lCell = Cell();
    if (lCell < 0)
      return QRect();
    const std::optional<QRect> lLocal = Owner()->CellRect(lCell);
    return lLocal ? QRect(fView->mapToGlobal(lLocal->topLeft()), lLocal->size()) : QRect();
  }
  QAccessible::Role role() const override
  {
    const int lCell = Cell();
    return lCell >= 0 ? Owner()->CellRole(lCell) : fDefaultRole;
  }
  QAccessible::State state() const override
  {
    const int lCell = Cell();
    if (lCell < 0) {
      QAccessible::State lState;
      lState.invalid = true;
      return lState;
    }
    return Owner()->CellState(lCell);
  }
  void* interface_cast(QAccessible::InterfaceType pType) override
  {
    return fActions && pType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override
  {
    const int lCell = Cell();
    return lCell >= 0 ? Owner()->CellActions(lCell) : QStringList();
  }
  void doAction(const QString& pName) override
  {
    const int lCell = Cell();
    if (lCell >= 0)
      Owner()->DoCellAction(lCell, pName);
  }
  QStringList keyBindingsForAction(const QString&) const override { return QStringList(); }

private:
  TPaintedCellsAccessible* Owner() const
  {
    return fView ? dynamic_cast<TPaintedCellsAccessible*>(QAccessible::queryAccessibleInterface(fView.data()))
                 : nullptr;
  }
  // The cell's position now, -1 when the cell is gone.
  int Cell() const
  {
    const TPaintedCellsAccessible* lOwner = Owner();
    if (!lOwner || fRetired)
      return -1;
    if (fByObject)
      return fObject ? lOwner->CellOfObject(fObject.data()) : -1;
    // Counting the cells may rebuild the view's cells, which retires this one.
    const int lCount = lOwner->CellCount();
    return !fRetired && fCell < lCount ? fCell : -1;
  }

  QPointer<QWidget> fView;
  int fCell;
  QPointer<QObject> fObject;
  bool fByObject;
  QAccessible::Role fDefaultRole;
  bool fActions;
  bool fRetired = false;
};

// The cell registered as pId while it is one of ours that was retired, else nullptr.
TPaintedCellAccessible* RetiredCell(QAccessible::Id pId)
{
  auto* lCell = dynamic_cast<TPaintedCellAccessible*>(QAccessible::accessibleInterface(pId));
  return lCell && lCell->IsRetired() ? lCell : nullptr;
}

void DeleteRetiredCells(const QList<QAccessible::Id>& pIds)
{
  // A cell QAccessible has deleted meanwhile (its cache goes at exit) is no longer found.
  for (const QAccessible::Id lId : pIds)
    if (RetiredCell(lId))
      QAccessible::deleteAccessibleInterface(lId);
}

} // namespace

void TPaintedCellIds::Reset(qsizetype pCount)
{
  const QList<QAccessible::Id> lIds = std::exchange(fIds, QList<QAccessible::Id>(pCount, 0));
  QList<QAccessible::Id> lRetired;
  for (const QAccessible::Id lId : lIds)
    if (lId != 0)
      if (auto* lCell = dynamic_cast<TPaintedCellAccessible*>(QAccessible::accessibleInterface(lId))) {
        lCell->Retire();
        lRetired.append(lId);
      }
  if (lRetired.isEmpty())
    return;
  // Reset may run from inside one of these cells' methods (reading a cell can rebuild the
  // view's layout): they are deleted on the next pass of the event loop, not with the view,
  // which may be gone by then.
  if (QCoreApplication* lApplication = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        lApplication, [lRetired] { DeleteRetiredCells(lRetired); }, Qt::QueuedConnection);
  else
    DeleteRetiredCells(lRetired);
}

int TPaintedCellIds::IndexOf(const QAccessibleInterface* pCell) const
{
  for (qsizetype i = 0; i < fIds.size(); ++i)
    if (fIds[i] != 0 && QAccessible::accessibleInterface(fIds[i]) == pCell)
      return static_cast<int>(i);
  return -1;
}

TPaintedCellsAccessible::TPaintedCellsAccessible(QWidget* pView, QAccessible::Role pViewRole,
                                                 QAccessible::Role pCellRole, bool pCellActions)
    : QAccessibleWidget(pView, pViewRole)
    , fCellRole(pCellRole)
    , fCellActions(pCellActions)
{
}

int TPaintedCellsAccessible::childCount() const
{
  return CellCount();
}

QAccessibleInterface* TPaintedCellsAccessible::child(int pIndex) const
{
  if (pIndex < 0 || pIndex >= CellCount())
    return nullptr;
  TPaintedCellIds* lIds = CellIds();
  if (!lIds)
    // One interface per cell object for as long as it lives: QAccessible keeps it by object.
    return QAccessible::queryAccessibleInterface(CellObject(pIndex));
  if (pIndex >= lIds->Size())
    return nullptr;
  QAccessible::Id& lId = (*lIds)[pIndex];
  if (lId == 0)
    lId = QAccessible::registerAccessibleInterface(new TPaintedCellAccessible(*this, pIndex, nullptr));
  return QAccessible::accessibleInterface(lId);
}

int TPaintedCellsAccessible::indexOfChild(const QAccessibleInterface* pChild) const
{
  if (const TPaintedCellIds* lIds = CellIds())
    return lIds->IndexOf(pChild);
  return pChild ? CellOfObject(pChild->object()) : -1;
}

QAccessibleInterface* TPaintedCellsAccessible::childAt(int pX, int pY) const
{
  const int lCell = CellAt(widget()->mapFromGlobal(QPoint(pX, pY)));
  return lCell >= 0 ? child(lCell) : nullptr;
}

QAccessibleInterface* TPaintedCellsAccessible::focusChild() const
{
  const int lCell = FocusCell();
  return lCell >= 0 ? child(lCell) : QAccessibleWidget::focusChild();
}

QAccessibleInterface* MakePaintedCellAccessible(QWidget* pView, QObject* pCellObject)
{
  auto* lOwner = dynamic_cast<TPaintedCellsAccessible*>(QAccessible::queryAccessibleInterface(pView));
  return lOwner && pCellObject ? new TPaintedCellAccessible(*lOwner, -1, pCellObject) : nullptr;
}

void NotifyPaintedCellFocus(QWidget* pView, int pCell)
{
  if (!QAccessible::isActive() || !pView || pCell < 0)
    return;
  QAccessibleEvent lFocus(pView, QAccessible::Focus);
  lFocus.setChild(pCell);
  QAccessible::updateAccessibility(&lFocus);
}

// ---- Factories

namespace {

struct TAccessibleFactoryEntry
{
  const QMetaObject* Class;
  TAccessibleMaker Make;
};

std::vector<TAccessibleFactoryEntry>& AccessibleFactoryEntries()
{
  static std::vector<TAccessibleFactoryEntry> sEntries;
  return sEntries;
}

QAccessibleInterface* RegisteredAccessibleFactory(const QString&, QObject* pObject)
{
  if (!pObject)
    return nullptr;
  const QMetaObject* lClass = pObject->metaObject();
  for (const TAccessibleFactoryEntry& lEntry : AccessibleFactoryEntries())
    if (lClass->inherits(lEntry.Class))
      return lEntry.Make(pObject);
  return nullptr;
}

} // namespace

void InstallAccessibleFactory(const QMetaObject& pClass, TAccessibleMaker pMake)
{
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { QAccessible::installFactory(&RegisteredAccessibleFactory); });
  std::vector<TAccessibleFactoryEntry>& lEntries = AccessibleFactoryEntries();
  if (std::none_of(lEntries.begin(), lEntries.end(),
                   [&](const TAccessibleFactoryEntry& lEntry) { return lEntry.Class == &pClass; }))
    lEntries.push_back({&pClass, pMake});
}

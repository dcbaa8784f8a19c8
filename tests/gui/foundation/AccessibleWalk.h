// The walk of a window's accessible tree as an assistive program sees it (QAccessible, in
// the test's own process): every interactive element that is shown must answer a role and
// a name, so that a screen reader can say what it is and what it does.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

// What the walk found: how many interactive elements, and one line per element without a
// role or a name ("role 43 at Dialog/Grouping/: no name").
struct TAccessibleWalk
{
  int Interactive = 0;
  QStringList Faults;
};

namespace AccessibleWalkDetail {

// The roles a user operates; anything that can take the focus counts as well.
inline bool IsInteractiveAccessible(const QAccessibleInterface* pElement)
{
  switch (pElement->role()) {
  case QAccessible::PushButton:
  case QAccessible::CheckBox:
  case QAccessible::RadioButton:
  case QAccessible::ComboBox:
  case QAccessible::EditableText:
  case QAccessible::SpinBox:
  case QAccessible::Slider:
  case QAccessible::Link:
  case QAccessible::ButtonMenu:
  case QAccessible::ButtonDropDown:
  case QAccessible::PageTab: return true;
  default: return pElement->state().focusable;
  }
}

inline void WalkAccessibleElement(QAccessibleInterface* pElement, const QString& pPath, TAccessibleWalk& pResult,
                                  int pDepth)
{
  // A tree deeper than any window of ours is a loop.
  constexpr int cMaxAccessibleDepth = 64;
  if (!pElement || !pElement->isValid() || pDepth > cMaxAccessibleDepth)
    return;
  const QAccessible::State lState = pElement->state();
  if (lState.invisible || lState.offscreen)
    return;
  const QString lName = pElement->text(QAccessible::Name).trimmed();
  const QString lPath = pPath + QString::number(int(pElement->role())) + QLatin1Char('/');
  if (IsInteractiveAccessible(pElement)) {
    ++pResult.Interactive;
    if (pElement->role() == QAccessible::NoRole || pElement->role() == QAccessible::Client)
      pResult.Faults.append(QStringLiteral("role %1 at %2: no role").arg(int(pElement->role())).arg(lPath));
    if (lName.isEmpty())
      pResult.Faults.append(QStringLiteral("role %1 at %2: no name").arg(int(pElement->role())).arg(lPath));
  }
  for (int i = 0; i < pElement->childCount(); ++i)
    WalkAccessibleElement(pElement->child(i), lPath, pResult, pDepth + 1);
}

} // namespace AccessibleWalkDetail

// Walks pWindow (shown) and everything below it.
inline TAccessibleWalk WalkAccessibleWindow(QWidget* pWindow)
{
  TAccessibleWalk lResult;
  AccessibleWalkDetail::WalkAccessibleElement(QAccessible::queryAccessibleInterface(pWindow), QString(), lResult, 0);
  return lResult;
}

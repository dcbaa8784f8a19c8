/*
 * Searches a window's accessible tree depth first, once for each spelling of the caption, and
 * copies the hit's texts and rectangle into a plain value. An empty element stands for "nothing
 * found" throughout: the recursion and the loop over the spellings both test it with IsEmpty. The
 * path restricts the upper levels of the tree, and names are compared only below them.
 */
#include "ui/Qiv.UI.Accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidget>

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

// pLevel is also the index into pPath. Elements on the path's levels only let the search through
// and are never results themselves: with the path {"*", "Tools"} level 0 may be anything, level 1
// must be named Tools, and candidates start at level 2.
TAccessibilityElement FindAccessibleInTree(QAccessibleInterface* pAccessible, const QString& pName,
                                           const QStringList& pPath, int pLevel)
{
  // An empty name must not get through, as it would equal the name of any unnamed element.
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
    // A hit counts only if its ancestors have an area too. If this one has none, its remaining
    // children are not tried, and the search goes on with its next sibling.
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
  // replace and remove change the string in place, hence the copies. Matches do not overlap, so
  // "Save && &Exit" becomes "Save & Exit".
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

/*
 * Collects the actions and setting controls of a window as searchable items and finds those that
 * match a typed text. Registration fills one flat list: the walk over a form wraps its actions
 * first and then descends through its widgets. A search compares lower-cased texts, lets a
 * matching item refresh its state and keeps it if it is visible. Action items read their action
 * live, while control items fix caption and category when they are built, so a control needs its
 * final caption and parent before it is registered.
 */
#include "gui/foundation/Qiv.UI.ActionSearcher.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "gui/foundation/Qiv.UI.Actions.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

namespace {

// Contains as the searcher tests it: both lower-cased, the query as one piece.
bool SearcherTextContains(const QString& pText, const QString& pLowerQuery)
{
  return !pText.isEmpty() && pText.toLower().contains(pLowerQuery);
}

// The tab widget a page belongs to (a QTabWidget keeps its pages in a QStackedWidget).
QTabWidget* TabWidgetOfPage(const QWidget* pControl)
{
  const QWidget* lStack = pControl->parentWidget();
  if (!qobject_cast<const QStackedWidget*>(lStack))
    return nullptr;
  auto* lTabs = qobject_cast<QTabWidget*>(lStack->parentWidget());
  return lTabs && lTabs->indexOf(const_cast<QWidget*>(pControl)) >= 0 ? lTabs : nullptr;
}

// The registration walk does not enter these: the drive panel's own list and the options
// dialog's page navigator.
bool SearcherSkipsChildrenOf(const QWidget* pControl)
{
  // The test goes by class name and also matches derived classes, so renaming either class means
  // changing its string here. The panel itself can still become an item; just its children are
  // left out.
  return pControl->inherits("TQivPinDriveListPanel") || pControl->inherits("TNavigationArea");
}

} // namespace

TActionItem::TActionItem(QAction* pAction)
    : fAction(pAction)
{
}

void TActionItem::Execute()
{
  if (fAction)
    fAction->trigger();
}

void TActionItem::Update()
{
  if (auto* lAction = qobject_cast<TQivCustomAction*>(fAction.data()))
    lAction->Update();
}

void TActionItem::SetChecked(bool pChecked)
{
  // The base keeps a copy, but GetChecked answers from the action. setChecked emits toggled and
  // not triggered, so ticking a row does not run the handlers of triggered; an action that is not
  // checkable goes on reporting unchecked.
  TBaseActionSearcherItem::SetChecked(pChecked);
  if (fAction)
    fAction->setChecked(pChecked);
}

bool TActionItem::GetChecked() const
{
  return fAction && fAction->isChecked();
}

bool TActionItem::GetEnabled() const
{
  return fAction && fAction->isEnabled();
}

bool TActionItem::GetVisible() const
{
  return fAction && fAction->isVisible();
}

QString TActionItem::GetCategory() const
{
  if (!fAction)
    return {};
  // Without a category of its own a command is found under the menu that holds it.
  QString lCategory = ActionCategory(fAction);
  // Tool bars and other holders fail the cast, and a menu without a title leaves the category
  // empty, so the loop goes on to the next holder. If none has a title, the category stays empty.
  for (const QObject* lOwner : fAction->associatedObjects()) {
    if (!lCategory.isEmpty())
      break;
    if (const auto* lMenu = qobject_cast<const QMenu*>(lOwner))
      lCategory = lMenu->title();
  }
  return CleanCaption(lCategory);
}

QString TActionItem::GetCaption() const
{
  if (!fAction)
    return {};
  // A cleaned text "Copy" with the shortcut Ctrl+C becomes "Copy (Ctrl+C)".
  QString lCaption = CleanCaption(fAction->text());
  if (!fAction->shortcut().isEmpty())
    lCaption += QStringLiteral(" (") + fAction->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
  return lCaption;
}

QString TActionItem::GetHint() const
{
  if (!fAction)
    return {};
  // Without a tooltip of its own, QAction answers its text without "&".
  QString lText = fAction->text();
  lText.remove(QLatin1Char('&'));
  QString lHint = fAction->toolTip() == lText ? QString() : fAction->toolTip();
  const QString lStatusTip = fAction->statusTip();
  if (!lStatusTip.isEmpty() && lStatusTip != lHint)
    lHint = lHint.isEmpty() ? lStatusTip : lHint + QLatin1Char('|') + lStatusTip;
  return lHint;
}

QKeySequence TActionItem::GetShortCut() const
{
  return fAction ? fAction->shortcut() : QKeySequence();
}

QIcon TActionItem::GetImage() const
{
  return fAction ? fAction->icon() : QIcon();
}

TControlItem::TControlItem(QWidget* pControl, TExecuteItemProcedure pProc)
    : fControl(pControl)
    , fProc(std::move(pProc))
{
  // This check has to come before the captions are read: IsSupported answers false for null, while
  // ControlCaption dereferences its argument.
  if (!IsSupported(pControl))
    throw ENotImplemented(QStringLiteral("Unsupported TControl type given."));
  fCaption = CleanCaption(ControlCaption(pControl));
  if (fCaption.endsWith(QLatin1Char(':')))
    fCaption.chop(1);
  // The nearest ancestor with a caption, then the cleaned captions from the window down to it.
  const QWidget* lAncestor = pControl->isWindow() ? nullptr : pControl->parentWidget();
  while (lAncestor && ControlCaption(lAncestor).isEmpty())
    lAncestor = lAncestor->isWindow() ? nullptr : lAncestor->parentWidget();
  QStringList lPath;
  // For a check box in the group box "Toolbar" on the tab page "View" of the window "Options" the
  // path is "Options > View > Toolbar". The tab widget and its stack in between have no caption
  // and add nothing. The walk includes the window and ends there, even if the window has a parent.
  for (; lAncestor; lAncestor = lAncestor->isWindow() ? nullptr : lAncestor->parentWidget()) {
    const QString lCaption = CleanCaption(ControlCaption(lAncestor));
    if (!lCaption.isEmpty())
      lPath.prepend(lCaption);
  }
  fCategory = lPath.join(QStringLiteral(" > "));
}

bool TControlItem::IsTabPage(const QWidget* pControl)
{
  return pControl && TabWidgetOfPage(pControl);
}

bool TControlItem::IsSupported(const QWidget* pControl)
{
  if (!pControl)
    return false;
  if (qobject_cast<const QCheckBox*>(pControl) || qobject_cast<const QRadioButton*>(pControl) || IsTabPage(pControl))
    return true;
  const auto* lLabel = qobject_cast<const QLabel*>(pControl);
  return lLabel && lLabel->buddy();
}

QString TControlItem::ControlCaption(const QWidget* pControl)
{
  if (const auto* lButton = qobject_cast<const QAbstractButton*>(pControl))
    return lButton->text();
  if (const auto* lLabel = qobject_cast<const QLabel*>(pControl))
    return lLabel->text();
  if (const auto* lGroupBox = qobject_cast<const QGroupBox*>(pControl))
    return lGroupBox->title();
  if (QTabWidget* lTabs = TabWidgetOfPage(pControl))
    return lTabs->tabText(lTabs->indexOf(const_cast<QWidget*>(pControl)));
  if (pControl->isWindow())
    return pControl->windowTitle();
  return {};
}

void TControlItem::Execute()
{
  if (!fProc)
    return;
  // Control and buddy are looked up at the time of the call, so the callback receives null when
  // that widget has been destroyed since registration.
  QWidget* lTarget = fControl;
  if (const auto* lLabel = qobject_cast<const QLabel*>(lTarget))
    lTarget = lLabel->buddy();
  fProc(lTarget);
}

bool TControlItem::GetVisible() const
{
  // isHidden is true for a control that is hidden itself, not for one that merely sits in a hidden
  // parent, so options on a tab page in the back are still found. The page in the back is itself
  // hidden by its stack, which is why pages are exempt.
  return fControl && (IsTabPage(fControl) || !fControl->isHidden());
}

QString TControlItem::GetHint() const
{
  return fControl ? fControl->toolTip() : QString();
}

TActionSearcher::TActionSearcher(QObject* pOwner)
    : QObject(pOwner)
{
}

void TActionSearcher::RegisterActions(const QList<QAction*>& pActions)
{
  for (QAction* lAction : pActions) {
    if (lAction->isSeparator() || lAction->menu())
      continue;
    const auto* lOwnAction = qobject_cast<const TQivCustomAction*>(lAction);
    // Tested at registration, not at search time. A skipped action does not enter
    // fRegisteredActions, so a later call picks it up if it has a handler by then.
    if (lOwnAction && lOwnAction->DisableIfNoHandler() && !lOwnAction->HasExecuteHandler())
      continue;
    // An action of a window's action group is also the window's child: it is listed once.
    if (fRegisteredActions.contains(lAction))
      continue;
    fRegisteredActions.insert(lAction);
    fItems.append(Make<TActionItem>(lAction));
  }
}

void TActionSearcher::RegisterActions(QWidget* pForm, const TExecuteItemProcedure& pProc)
{
  if (pForm->isVisible()) {
    QList<QAction*> lActions;
    for (QObject* lChild : pForm->children()) {
      if (auto* lAction = qobject_cast<QAction*>(lChild))
        lActions.append(lAction);
      else if (auto* lGroup = qobject_cast<QActionGroup*>(lChild))
        lActions.append(lGroup->actions());
    }
    RegisterActions(lActions);
  }
  RegisterControls(pForm, pProc);
}

// Controls are not checked for duplicates as actions are: walking the same form twice lists its
// controls twice. The item is added before the test for hidden controls, because GetVisible
// decides anew at each search.
void TActionSearcher::RegisterControls(QWidget* pControl, const TExecuteItemProcedure& pProc)
{
  if (TControlItem::IsSupported(pControl))
    fItems.append(Make<TControlItem>(pControl, pProc));
  if (SearcherSkipsChildrenOf(pControl))
    return;
  // The window the walk starts from passes even while hidden, so a dialog can be registered before
  // it is shown.
  if (pControl->isHidden() && !TControlItem::IsTabPage(pControl) && !pControl->isWindow())
    return;
  // The pages of a stack in their order (showing a page raises it to the end of the children).
  QList<QWidget*> lChildren;
  if (const auto* lStack = qobject_cast<const QStackedWidget*>(pControl))
    for (int i = 0; i < lStack->count(); ++i)
      lChildren.append(lStack->widget(i));
  for (QObject* lChild : pControl->children()) {
    auto* lWidget = qobject_cast<QWidget*>(lChild);
    if (lWidget && !lWidget->isWindow() && !lChildren.contains(lWidget))
      lChildren.append(lWidget);
  }
  for (QWidget* lChild : lChildren)
    RegisterControls(lChild, pProc);
}

void TActionSearcher::RegisterItem(const Ref<IActionSearcherItem>& pItem)
{
  fItems.append(pItem);
}

void TActionSearcher::SortItems(
    const std::function<bool(const Ref<IActionSearcherItem>&, const Ref<IActionSearcherItem>&)>& pLess)
{
  // pLess must be a strict ordering, false for equal items. Items registered later are appended
  // behind the sorted ones.
  std::stable_sort(fItems.begin(), fItems.end(), pLess);
}

TActionSearcherItems TActionSearcher::MatchingItems(const QString& pQuery, bool pIncludeHints) const
{
  const QString lQuery = pQuery.toLower();
  TActionSearcherItems lResult;
  for (const Ref<IActionSearcherItem>& lItem : fItems) {
    const bool lMatches = lQuery.isEmpty() || (pIncludeHints && SearcherTextContains(lItem->GetHint(), lQuery)) ||
                          SearcherTextContains(lItem->GetCaption(), lQuery) ||
                          SearcherTextContains(lItem->GetCategory(), lQuery);
    if (!lMatches)
      continue;
    lItem->Update();
    if (lItem->GetVisible())
      lResult.append(lItem);
  }
  return lResult;
}

TActionSearcherItems TActionSearcher::GetMatchingItems(const QString& pQuery) const
{
  TActionSearcherItems lResult = MatchingItems(pQuery, false);
  // With two matches the second pass runs; it tests caption and category again along with the
  // hints, so the first two are found again and all results stay in list order. Three matches
  // stand as they are.
  if (lResult.size() < cHintSearchThreshold)
    lResult = MatchingItems(pQuery, true);
  return lResult;
}

/*
 * Finds the help topic for whatever asked for help and shows it. ShowContextHelp calls itself with
 * the focused control or the next parent until an object carries a topic, then passes the result
 * to ShowHelpTopic, which tries context number, keyword and contents in that order.
 */
#include "gui/foundation/Qiv.UI.Form.Help.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.Help.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Product.h"
#include "gui/foundation/Qiv.UI.Actions.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

namespace {

struct THelpTopic
{
  int Context = 0;
  QString Keyword;

  bool IsEmpty() const { return Context <= 0 && Keyword.isEmpty(); }
};

THelpTopic HelpTopicOf(const QObject* pObject)
{
  if (!pObject)
    return {};
  // A missing property reads as 0 and an empty text, which IsEmpty() takes as no topic.
  return {std::max(0, pObject->property("HelpContext").toInt()), pObject->property("HelpKeyword").toString()};
}

// The page control that has the focus (itself or its tab bar), or nullptr.
QTabWidget* FocusedPageControl(QWidget* pFocus)
{
  if (auto* lPages = qobject_cast<QTabWidget*>(pFocus))
    return lPages;
  // A tab bar that stands alone, outside a page control, gives nullptr.
  return qobject_cast<QTabBar*>(pFocus) ? qobject_cast<QTabWidget*>(pFocus->parentWidget()) : nullptr;
}

Ref<IQivHelp> ProgramHelp()
{
  Ref<IQivHelp> lHelp;
  if (TQivGlobalContainer::IsRegistered<IQivHelp>())
    TQivGlobalContainer::TryResolve(lHelp);
  return lHelp;
}

} // namespace

void ShowContextHelp(QWidget* pForm, QObject* pSender)
{
  if (!ProgramHelp())
    throw EInvalidOperation(ResStr("There is no help file set for this project"));
  QWidget* lFocus = QApplication::focusWidget();
  THelpTopic lTopic = HelpTopicOf(pSender);
  if (qobject_cast<QAction*>(pSender)) {
    if (lTopic.IsEmpty()) {
      // The page or control passed on is no action, so the next call climbs its parents. An action
      // without a topic, with the focus in an edit inside a group box of HelpContext 12, ends at
      // 12.
      if (QTabWidget* lPages = FocusedPageControl(lFocus); lPages && lPages->currentWidget())
        return ShowContextHelp(pForm, lPages->currentWidget());
      if (lFocus)
        return ShowContextHelp(pForm, lFocus);
    }
  } else if (auto* lControl = qobject_cast<QWidget*>(pSender)) {
    if (lTopic.IsEmpty() && !lControl->isWindow() && lControl->parentWidget())
      return ShowContextHelp(pForm, lControl->parentWidget());
  }
  // This last attempt reads the focused control alone, without its parents. If it finds nothing,
  // the contents are shown.
  if (lTopic.IsEmpty() && lFocus)
    lTopic = HelpTopicOf(lFocus);
  ShowHelpTopic(pForm, lTopic.Context, lTopic.Keyword);
}

void ShowHelpTopic(QWidget* /*pForm*/, int pContext, const QString& pKeyword)
{
  const Ref<IQivHelp> lHelp = ProgramHelp();
  if (!lHelp)
    throw EInvalidOperation(ResStr("There is no help file set for this project"));
  if (pContext >= 1 && lHelp->ShowHelpContext(pContext))
    return;
  if (!pKeyword.isEmpty() && OpenAddressThroughHost(TProductInfo::HelpPage(pKeyword)))
    return;
  lHelp->ShowHelpContents();
}

// The presenter actions of the chart and list popup menus: actions with fixed texts whose
// work is done by the handlers that the presenter owning the menu gives them
// (SetOnExecute, SetOnUpdate). A presenter finds its actions among the top-level items of
// the menu by class (ActionsOfMenu). Main thread.
#pragma once

#include "ui/Qiv.UI.Actions.h"

#include <QList>

class QMenu;

// The base of the chart and list actions with fixed texts; no behaviour of its own.
class TQivPresenterBaseAction : public TQivCustomAction
{
  Q_OBJECT

public:
  using TQivCustomAction::TQivCustomAction;
};

// "&Limit to this Element": filters the window by the element under the menu.
class TListLimitToCriteriaAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TListLimitToCriteriaAction(QObject* pOwner = nullptr);
};

// Adds (or removes) a column of the element under the menu in the Details list. After its
// handler ran, the settings report a configuration change so that the views rebuild their
// columns.
class TAddDetailsColumnAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TAddDetailsColumnAction(QObject* pOwner = nullptr);
  bool Execute() override;
};

// "&Show files of this date interval": a file search over the interval under the menu.
class TChartShowFilesOfFileAgeAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartShowFilesOfFileAgeAction(QObject* pOwner = nullptr);
};

// "Limit to this Distribution": the interval under the menu as a restriction.
class TChartLimitDistributionAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartLimitDistributionAction(QObject* pOwner = nullptr);
};

// "Copy values as plain &text": the chart's values to the clipboard as text.
class TChartCopyPlainTextAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartCopyPlainTextAction(QObject* pOwner = nullptr);
};

// The program's actions among the top-level items of pMenu, in menu order; empty for nil.
QList<TQivCustomAction*> TopLevelActionsOfMenu(const QMenu* pMenu);

// Those of class T.
template <class T>
QList<T*> ActionsOfMenu(const QMenu* pMenu)
{
  QList<T*> lResult;
  for (TQivCustomAction* lAction : TopLevelActionsOfMenu(pMenu))
    if (T* lTyped = qobject_cast<T*>(lAction))
      lResult.append(lTyped);
  return lResult;
}

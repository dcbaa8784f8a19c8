/*
 * Gives the popup menu actions their captions and hints, and collects such actions from a menu.
 * Only the details column action adds behaviour of its own: after the inherited Execute it
 * announces a configuration change to the settings.
 */
#include "ui/Qiv.VizoZorerEvorizizuz.Actions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QMenu>

TListLimitToCriteriaAction::TListLimitToCriteriaAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Limit to this Element"));
}

TAddDetailsColumnAction::TAddDetailsColumnAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Add column for this extension to the &Details list"));
  setToolTip(ResStr("Adds a column for each selected element to the Details list."));
  setVisible(true);
}

bool TAddDetailsColumnAction::Execute()
{
  // The handler runs first so that whoever reacts to the change finds its effect in place. The
  // notice goes out whatever the result, which is returned unchanged.
  const bool lResult = TQivPresenterBaseAction::Execute();
  TQIVDiskSpaceGlobalOptions* lSettings = nullptr;
  try {
    lSettings = TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation&) {
    lSettings = nullptr; // no settings object: nobody to tell
  }
  if (lSettings)
    lSettings->Changed(ualConfigChanged);
  return lResult;
}

TChartShowFilesOfFileAgeAction::TChartShowFilesOfFileAgeAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Show files of this date interval"));
  setToolTip(ResStr("Show a list of all files of this date interval."));
}

TChartLimitDistributionAction::TChartLimitDistributionAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Limit to this Distribution"));
  setToolTip(ResStr("Limit the directory tree to this Distribution interval."));
}

TChartCopyPlainTextAction::TChartCopyPlainTextAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Copy values as plain &text"));
  setToolTip(ResStr("Copy the data displayed in the chart as plain text to the clipboard."));
}

QList<TQivCustomAction*> TopLevelActionsOfMenu(const QMenu* pMenu)
{
  QList<TQivCustomAction*> lResult;
  if (!pMenu)
    return lResult;
  // The cast drops separators, submenu entries and other plain actions. Submenus are not searched,
  // so an action inside one is not found.
  for (QAction* lAction : pMenu->actions())
    if (auto* lCustom = qobject_cast<TQivCustomAction*>(lAction))
      lResult.append(lCustom);
  return lResult;
}

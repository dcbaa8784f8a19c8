/*
 * Turns the main settings into menu entries and action states, and the user's choices back into
 * settings or scans. The class keeps no state: each method works on the settings, root or widget
 * passed to it. The Update methods only set how an action looks, while the Execute methods and the
 * clipboard import change settings or start a scan. RecentlyScannedItems and
 * RecentlyScannedExecute belong together, because the clear entry is recognised by its label text.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ScanShortcuts.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "gui/shell/Qiv.UI.Shell.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"

#include <QAction>
#include <QWidget>

QString TMainFormScanShortcuts::ClearListLabel()
{
  return QStringLiteral("*** ") + ResStr("Clear list") + QStringLiteral(" ***");
}

QStringList TMainFormScanShortcuts::RecentlyScannedItems(const TGlobalOptions& pSettings)
{
  QStringList lItems;
  if (IRecentlyUsedStrings* lRecent = pSettings.RecentlyScannedPaths()) {
    const Ref<IEnumerator<QString>> lEntries = lRecent->GetEnumerator();
    while (lEntries && lEntries->MoveNext())
      lItems.append(lEntries->GetCurrent());
  }
  // The clear entry exists only in the returned list, so an empty history gives an empty list and
  // no entry to clear it.
  if (!lItems.isEmpty())
    lItems.append(ClearListLabel());
  return lItems;
}

void TMainFormScanShortcuts::RecentlyScannedExecute(const QString& pLabel, TGlobalOptions& pSettings,
                                                    const Ref<IScanRoots>& pRoots)
{
  // Compares with the same resource string that ClearListLabel uses, so the match also holds when
  // the text is translated.
  if (pLabel.contains(ResStr("Clear list"))) {
    if (IRecentlyUsedStrings* lRecent = pSettings.RecentlyScannedPaths())
      lRecent->Clear();
    return;
  }
  TDSMCustomRoots::Scan(pLabel, pRoots, true);
}

void TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(QAction* pAction, const Ref<IHierarchicalRoot>& pRoot,
                                                       TGlobalOptions& pSettings)
{
  const bool lEnabled = pRoot && (pRoot->GetState() & rsVirtual) == 0;
  pAction->setEnabled(lEnabled);
  // setChecked does not emit triggered, so a handler bound to that signal is not run by this
  // update.
  pAction->setChecked(pRoot && pSettings.StartupPaths().ContainsPath(pRoot->GetPath()));
}

void TMainFormScanShortcuts::ScanAlwaysOnStartupExecute(bool pChecked, const Ref<IHierarchicalRoot>& pRoot,
                                                        TGlobalOptions& pSettings)
{
  if (!pRoot)
    return;
  if (pChecked) {
    pSettings.StartupPaths().Add(pRoot->GetPath());
    // Adding the path is not enough: the start uses the path list only under this behaviour.
    pSettings.SetStartupBehaviour(sbSpecifiedPaths);
  } else {
    pSettings.StartupPaths().Remove(pRoot->GetPath());
  }
}

void TMainFormScanShortcuts::ImportPathsFromClipboard(TQivDriveList* pDriveList, TGlobalOptions& pSettings)
{
  if (!pDriveList)
    return;
  ::ImportPathsFromClipboard(pDriveList, false, [&pSettings](const QString& pPath) {
    QStringList lDrives = pSettings.AdditionalDrivesForDriveList();
    // Keeps a path from being stored twice. lDrives is a local copy, so the setter below is what
    // makes the change last.
    if (lDrives.contains(pPath))
      return;
    lDrives.append(pPath);
    pSettings.SetAdditionalDrivesForDriveList(lDrives);
  });
}

void TMainFormScanShortcuts::ImportPathsFromClipboardUpdate(QAction* pAction, const QWidget* pDriveList)
{
  pAction->setEnabled(pDriveList && pDriveList->hasFocus());
}

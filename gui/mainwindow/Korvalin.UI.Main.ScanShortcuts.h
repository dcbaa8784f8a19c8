// The main window's shortcuts to scans it made before: the list of recently scanned paths
// (scanned again when chosen, or emptied by its last entry), the mark that scans the
// current scan's path at every start, and the drive list's import of the clipboard's
// folders, which stay in the list after a restart. Both work on the main settings and the window's scans
// only, so the form binds them to its actions.
//
// Threads: main thread.
#pragma once

#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QString>
#include <QStringList>

class QAction;
class QWidget;
class TGlobalOptions;
class TQivDriveList;

class TMainFormScanShortcuts
{
public:
  TMainFormScanShortcuts() = delete;

  // The last entry of a non-empty list: "*** Clear list ***".
  static QString ClearListLabel();
  // The recently scanned paths, newest first, then ClearListLabel when there is at least
  // one; the setting is not changed.
  static QStringList RecentlyScannedItems(const TGlobalOptions& pSettings);
  // A chosen entry: one whose label holds "Clear list" empties the setting, any other is
  // scanned in pRoots.
  static void RecentlyScannedExecute(const QString& pLabel, TGlobalOptions& pSettings, const Ref<IScanRoots>& pRoots);

  // "Always scan on startup": enabled with a current scan that is not the grouped scans;
  // checked when the startup paths hold its path.
  static void ScanAlwaysOnStartupUpdate(QAction* pAction, const Ref<IHierarchicalRoot>& pRoot,
                                        TGlobalOptions& pSettings);
  // Checked: the scan's path joins the startup paths, and the start scans those; cleared:
  // the path leaves them.
  static void ScanAlwaysOnStartupExecute(bool pChecked, const Ref<IHierarchicalRoot>& pRoot, TGlobalOptions& pSettings);

  // "Import from clipboard": the drive list takes the clipboard's folders, and each one it
  // really adds is also appended to the setting AdditionalDrivesForDriveList.
  static void ImportPathsFromClipboard(TQivDriveList* pDriveList, TGlobalOptions& pSettings);
  // Enabled while the drive list has the focus.
  static void ImportPathsFromClipboardUpdate(QAction* pAction, const QWidget* pDriveList);
};

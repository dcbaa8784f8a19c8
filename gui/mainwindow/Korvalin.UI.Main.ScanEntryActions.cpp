#include "gui/mainwindow/Korvalin.UI.Main.ScanEntryActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanShortcuts.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "gui/mainwindow/Korvalin.UI.Main.SettingsActions.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "settings/Korvalin.Options.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace ScanEntryActions {
namespace {

// The window's scan start with the hooks that reach its views: the details list cleared, a
// path without a root out of the combo box's list, the tree's view state after the browser.
TMainScanStart& BoundScanStart(IMainWindowContext& pForm)
{
  TMainScanStart& lStart = pForm.ScanStart();
  const TMainWindowContextPointer lForm(pForm);
  lStart.OnClearDetailsList = [lForm] {
    if (lForm)
      ClearDetailsList(*lForm);
  };
  lStart.OnRemoveFolder = [lForm](const QString& pPath) {
    if (lForm && lForm->FolderCombo())
      lForm->FolderCombo()->RemoveFolder(pPath);
  };
  lStart.OnActivateScanTree = [lForm] {
    if (lForm)
      ActivateViewState(*lForm, PresenterIDScantree);
  };
  return lStart;
}

QString FolderComboText(const IMainWindowContext& pForm)
{
  return pForm.FolderCombo() ? pForm.FolderCombo()->EditText() : QString();
}

// The entries the menu shows now, in order (the paths the last fill gave it).
QStringList MenuEntries(const QMenu* pMenu)
{
  QStringList lEntries;
  for (const QAction* lItem : pMenu->actions())
    lEntries.append(lItem->data().toString());
  return lEntries;
}

void RecentlyScannedUpdate(TQivCustomAction* pSender)
{
  const TGlobalOptions* lSettings = MainSettings();
  const QStringList lItems = lSettings ? TMainFormScanShortcuts::RecentlyScannedItems(*lSettings) : QStringList();
  // Filled anew only when the paths changed: the menu may be open while the timer updates.
  if (QMenu* lMenu = pSender->menu(); lMenu && MenuEntries(lMenu) != lItems)
    SetRibbonRecentItems(lMenu, pSender, lItems);
  // An entry can be chosen only while there is one.
  pSender->setEnabled(!lItems.isEmpty());
}

void RecentlyScannedExecute(IMainWindowContext& pForm, TQivCustomAction* pSender)
{
  // The chosen entry comes as the action's data; the action itself without one does nothing.
  const QString lLabel = pSender->data().toString();
  pSender->setData(QVariant());
  TGlobalOptions* lSettings = MainSettings();
  if (lLabel.isEmpty() || !lSettings)
    return;
  TMainFormScanShortcuts::RecentlyScannedExecute(lLabel, *lSettings, pForm.Roots());
}

void OpenDriveInExplorer(IMainWindowContext& pForm)
{
  if (const Ref<IUICommandInvokable> lList = Supports<IUICommandInvokable>(pForm.Presenter(PresenterIDScansList)))
    lList->InvokeCommandOnSelected(saExplore);
}

} // namespace
} // namespace ScanEntryActions

QString ScanEntryActions::OutlookFileHint()
{
  return ResStr("Scan a mailbox file (.pst, .ost), read-only.");
}

ScanEntryActions::TEnterStartsScan::TEnterStartsScan(IMainWindowContext& pForm, QObject* pParent)
    : QObject(pParent)
    , fForm(pForm)
{
}

bool ScanEntryActions::TEnterStartsScan::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pEvent->type() == QEvent::KeyPress && fForm) {
    const auto* lKey = static_cast<const QKeyEvent*>(pEvent);
    if ((lKey->key() == Qt::Key_Return || lKey->key() == Qt::Key_Enter) && !lKey->isAutoRepeat())
      if (TQivCustomAction* lStart = fForm->Action(QStringLiteral("StartScanningAction")))
        lStart->Execute();
  }
  return QObject::eventFilter(pWatched, pEvent);
}

void ScanEntryActions::ShellComboSelect(IMainWindowContext& pForm, const QString& pText)
{
  if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(pForm))
    if (!pText.isEmpty() && lTree->NavigateToPath(pText))
      return;
  if (TQivCustomAction* lStart = pForm.Action(QStringLiteral("StartScanningAction")))
    lStart->Execute();
}

void CreateScanEntryActions(IMainWindowContext& pForm)
{
  using namespace ScanEntryActions;
  IMainWindowContext* lForm = &pForm;
  const auto lAdd = [&](const char* pName, const char* pCaption, const QString& pCategory, const QString& pHint,
                        TQivCustomAction::TExecuteHandler pExecute, TQivCustomAction::TExecuteHandler pUpdate = {}) {
    return pForm.AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption), pCategory, pHint,
                           std::move(pExecute), std::move(pUpdate));
  };
  const QString lScan = ResStr("Scan");
  const QString lFile = ResStr("File");

  // ---- typed paths, the browser, path-list files
  lAdd(
      "StartScanningAction", "&Start", lScan, ResStr("Scan selected path (e.g. folder or network path)."),
      [lForm](TQivCustomAction*) {
        BoundScanStart(*lForm);
        lForm->ScanPath(FolderComboText(*lForm));
      },
      [lForm](TQivCustomAction* pSender) {
        pSender->setEnabled(TMainScanStart::StartEnabled(FolderComboText(*lForm)));
        // Ctrl+A selects the box's text while the user types a path.
        TMainScanStart::UpdateSelectAllShortcut(lForm->Action(QStringLiteral("SelectAllAction")),
                                                HasFocusWithin(lForm->FolderCombo()));
      });
  lAdd("SelectDirectoryAction", "Select scan &target", lFile,
       ResStr("Select a target for scan (drive, folder, share, bucket, ..)."),
       [lForm](TQivCustomAction*) { BoundScanStart(*lForm).SelectDirectory(FolderComboText(*lForm)); });
  // Mail is scanned from mailbox files (read-only).
  lAdd("SelectOutlookAction", "Scan Outlook mailbox", lFile, OutlookFileHint(),
       [lForm](TQivCustomAction*) { BoundScanStart(*lForm).SelectOutlookFile(); });
  lAdd("SelectSharepointAction", "Scan a Sharepoint", lFile,
       ResStr("Select a sharepoint location as target for a scan"),
       [lForm](TQivCustomAction*) { BoundScanStart(*lForm).SelectSharepoint(); });
  lAdd("ImportScanPathsFromFile", "&Import scan paths from file", lFile,
       ResStr("Import scan paths from a text (.txt) or CSV (.csv) file"),
       [lForm](TQivCustomAction*) { BoundScanStart(*lForm).ImportScanPathsFromFile(); })
      ->setProperty("ImageName", QStringLiteral("Import"));

  // ---- the shortcuts to scans made before
  TQivCustomAction* lRecent = lAdd(
      "RecentlyScannedAction", "Recently scanned", lScan, QString(),
      [lForm](TQivCustomAction* pSender) { RecentlyScannedExecute(*lForm, pSender); }, RecentlyScannedUpdate);
  auto* lRecentMenu = new QMenu(pForm.Window());
  lRecentMenu->setObjectName(QStringLiteral("RecentlyScannedMenu"));
  lRecent->setMenu(lRecentMenu);
  QObject::connect(lRecentMenu, &QMenu::aboutToShow, lRecent, [lRecent] { lRecent->Update(); });

  lAdd(
      "ScanAlwaysOnStartupAction", "Alwa&ys scan on startup", lScan, QString(),
      [lForm](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = MainSettings())
          TMainFormScanShortcuts::ScanAlwaysOnStartupExecute(pSender->isChecked(), lForm->CurrentRoot(), *lSettings);
      },
      [lForm](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = MainSettings())
          TMainFormScanShortcuts::ScanAlwaysOnStartupUpdate(pSender, lForm->CurrentRoot(), *lSettings);
        else
          pSender->setEnabled(false);
      })
      ->setCheckable(true);

  // ---- the drive list
  const QString lDriveList = ResStr("Drive list");
  TQivCustomAction* lImport = lAdd(
      "ImportPathsFromClipboard", "&Import from clipboard", lDriveList, QString(),
      [lForm](TQivCustomAction*) {
        if (TGlobalOptions* lSettings = MainSettings())
          TMainFormScanShortcuts::ImportPathsFromClipboard(lForm->DriveList(), *lSettings);
      },
      [lForm](TQivCustomAction* pSender) {
        TMainFormScanShortcuts::ImportPathsFromClipboardUpdate(pSender, lForm->DriveList());
      });
  lImport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  lImport->setEnabled(false);
  // Ctrl+V belongs to the drive list only while it has the focus; elsewhere it pastes. The
  // focus also moves while the window's controls are destroyed: only pointers are compared,
  // as plain widgets (a list being destroyed is no drive list any more).
  QObject::connect(qApp, &QApplication::focusChanged, lImport,
                   [lImport, lList = QPointer<QWidget>(pForm.DriveList())](QWidget*, QWidget* pNow) {
                     lImport->setEnabled(!lList.isNull() && pNow == lList.data());
                   });
  lAdd(
      "OpenDriveInExplorerAction", "&Open in File Manager", lDriveList, QString(),
      [lForm](TQivCustomAction*) { OpenDriveInExplorer(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        pSender->setEnabled(lForm->DriveList() && lForm->DriveList()->SelectedCount() > 0);
      });

  // No system restore exists here.
  TQivCustomAction* lRestore = lAdd("WindowsSytemRestoreAction", "Configure &Windows System Restore", ResStr("Tools"),
                                    QString(), {}, [](TQivCustomAction* pSender) {
                                      pSender->setEnabled(false);
                                      pSender->setVisible(false);
                                    });
  lRestore->setEnabled(false);
  lRestore->setVisible(false);

  // ---- the folder combo box: Enter and a choice from its list start the scan
  if (TQivFolderCombo* lCombo = pForm.FolderCombo()) {
    // Enter is taken as it reaches the box (typed into its edit, the key goes on to the box):
    // the edit reports returnPressed a second time when the box hands the same key back to
    // it, which would start the scan twice.
    lCombo->installEventFilter(new ScanEntryActions::TEnterStartsScan(pForm, lCombo));
    QObject::connect(lCombo, &QComboBox::activated, pForm.Window(),
                     [lForm, lCombo](int) { ScanEntryActions::ShellComboSelect(*lForm, lCombo->EditText()); });
  }
}

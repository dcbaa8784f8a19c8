/*
 * Loads saved scans into the window's roots, exports the current scan to an index file, compares
 * it with a saved scan, a path or a snapshot, and creates btrfs snapshots. CreateScanFileActions
 * binds each action to a handler that reads the current root and the settings when it runs. Chosen
 * file names travel as one text, separated by semicolons and quoted where needed, which the
 * helpers in ScanFileActions split again. The open dialogs and the save dialog start in the same
 * folder setting, which loading and comparing update. Snapshot creation is the one task queued as
 * a work item, so its outcome arrives later through SnapshotCreated.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ScanFileActions.h"

#include "classification/Qiv.FileFilters.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/system/Qiv.ShadowCopy.h"
#include "core/time/Qiv.FileTime.h"
#include "enumerators/Qiv.Enumerators.SQLite.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.Notification.h"
#include "gui/mainwindow/Korvalin.ShadowCopy.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/mainwindow/Korvalin.UI.Main.Elevation.h"
#include "model/Korvalin.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Snapshots.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"
#include "settings/Korvalin.Options.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>

namespace {

// Scanning, comparing or exporting: a comparison with another path must wait.
constexpr TRootStates cBusyStates = rsInitializing | rsScanning | rsComparing;

// Drops every double quote in the name, not just an outer pair: "/data/a;b.xml" in quotes becomes
// /data/a;b.xml. A name without quotes comes back unchanged.
QString UnquotedScanFileName(const QString& pName)
{
  QString lName = pName;
  return lName.remove(QLatin1Char('"'));
}

// Asks for one or several saved scans; false on Cancel.
bool AskForScanFiles(IMainWindowContext& pForm, bool pMultiSelect, QString& pFileNames)
{
  TGlobalOptions* lSettings = MainSettings();
  // Without settings the folder is empty, and the dialog gets no folder to start in.
  TQivSaveDialogProperties lProperties =
      ScanFileActions::OpenDialogProperties(pMultiSelect, lSettings ? lSettings->DefaultPathForXMLReport() : QString());
  if (!TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(pForm.Window(), lProperties))
    return false;
  // Written only after the dialog was accepted, so a cancelled dialog leaves the caller's text as
  // it was. An accepted dialog without a name still counts as Cancel.
  pFileNames = lProperties.FileName;
  return !pFileNames.isEmpty();
}

// Stores the folder of the first chosen file as the setting that AskForScanFiles and
// SaveXMLActionExecute offer next time. Without settings it does nothing.
void RememberFolderOf(const QString& pFileNames)
{
  if (TGlobalOptions* lSettings = MainSettings())
    lSettings->SetDefaultPathForXMLReport(ScanFileActions::FolderOfChosenFiles(pFileNames));
}

void LoadXMLActionExecute(IMainWindowContext& pForm)
{
  QString lFileNames;
  if (!AskForScanFiles(pForm, true, lFileNames))
    return;
  // The text goes on with its quotes still in place, because LoadScanFiles needs them to tell a
  // semicolon inside a name from one between two names.
  ScanFileActions::LoadScanFiles(pForm, lFileNames);
  RememberFolderOf(lFileNames);
}

void SaveXMLActionExecute(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  // Stays nil without a current root, so the one test below covers both a missing scan and a scan
  // without a root folder.
  const Ref<IHierarchicalElement> lFolder = lRoot ? lRoot->GetRootFolder() : nullptr;
  if (!lFolder)
    return;
  TGlobalOptions* lSettings = MainSettings();
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Save scan to index file"),
                     {TMediaTypeHelper::ToFileFilter(cmXML), TMediaTypeHelper::ToFileFilter(cmSQLite)}, ffSQLite);
  lProperties.DefaultFolder = lSettings ? lSettings->DefaultPathForXMLReport() : QString();
  lProperties.Options.Include(fdoOverWritePrompt);
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(pForm.Window(), lProperties) || lProperties.FileName.isEmpty())
    return;
  // The filter picked in the dialog decides the format, not the ending of the typed name. Any
  // choice other than SQLite is exported as XML.
  const TFileFilter lKind = lProperties.FileFilterSelected == ffSQLite ? ffSQLite : ffXml;
  // Errors of the file were shown by the export.
  (void)TQivExportHelper::PerformExport(lFolder, lProperties.FileName, TFileFilterHelper::ToMediaType(lKind),
                                        pForm.PresenterManager());
}

// Returns false on Cancel as well as when the reader reports no comparison; the caller treats both
// alike.
bool CompareWithIndexFile(IMainWindowContext& pForm, const Ref<IHierarchicalRoot>& pRoot)
{
  QString lFileName;
  if (!AskForScanFiles(pForm, false, lFileName))
    return false;
  // The dialog may return the single name in quotes, while the reader is given a bare file name
  // here.
  lFileName = UnquotedScanFileName(lFileName);
  // A SQLite file (known by its content) is compared as a path; any other as a scan file.
  const bool lCompared = TKVXMLCompareReader::CompareWithFile(pRoot, lFileName, pForm.Roots());
  // The folder is remembered even when the comparison returned false, so a second try starts where
  // the user last looked.
  RememberFolderOf(lFileName);
  return lCompared;
}

// Lets the user pick a target in the browser service and hands its address to the root. True means
// that the comparison was requested; its outcome is not examined here.
bool CompareWithPath(const Ref<IHierarchicalRoot>& pRoot)
{
  Ref<IScanTargetBrowser> lBrowser;
  if (!TQivGlobalContainer::TryResolve(lBrowser) || !lBrowser)
    return false;
  TScanTargetBrowserProperties lProperties;
  lProperties.DialogTitle = ResStr("Scan comparison");
  lProperties.HeaderTitle = ResStr("Select a scan target for comparison");
  lProperties.HeaderDescription = ResStr("Select a scan target to compare it with the currently selected scan.");
  lProperties.OkButtonCaption = ResStr("Compare");
  // Without settings the browser keeps the default protocols of its properties.
  if (TGlobalOptions* lSettings = MainSettings())
    lProperties.VisibleProtocols = lSettings->GetSupportedProtocols();
  const TURL lTarget = lBrowser->Browse(lProperties);
  if (lTarget.IsEmpty())
    return false;
  const QString lAddress = lTarget.AsUrl();
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot);
  if (lAddress.isEmpty() || !lRoot)
    return false;
  // The time passed along dates the other side of the comparison: a path is taken as of now,
  // whereas CompareWithSnapshot passes the snapshot's own date.
  lRoot->CompareWithPath(lAddress, sctPath, TQivFileTime::Now());
  return true;
}

// Looks up a snapshot provider for the root's path, lets the user choose a snapshot in a modal
// window and compares the root with that snapshot's path. A failed lookup shows its reason;
// closing the window without a choice just returns false.
bool CompareWithSnapshot(IMainWindowContext& pForm, const Ref<IHierarchicalRoot>& pRoot)
{
  const QString lPath = pRoot->GetPath();
  Ref<IShadowCopyProvider> lProvider;
  QString lReason;
  // Qt keeps override cursors on a stack, so this call needs its matching restore. That comes
  // before the result is tested, so neither the error dialog nor the snapshot window appears under
  // the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool lFound =
      TShadowCopyProviderFactory::TryGetShadowCopyProvider(lPath, TShadowCopyInterface::Provider, lProvider, lReason);
  QApplication::restoreOverrideCursor();
  if (!lFound) {
    TDialog::ShowError(QString(),
                       ResStr("Cannot query snapshots for \"%1\".").arg(lPath) + QStringLiteral("\n\n") + lReason);
    return false;
  }
  TShadowCopyForm lWindow(pForm.Window(), lProvider);
  lWindow.SetRootPath(lPath);
  // Accepting the window is not enough: a snapshot must also be selected, as its path and date are
  // read below.
  if (lWindow.exec() != QDialog::Accepted || !lWindow.SelectedSnapshot())
    return false;
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot);
  if (!lRoot)
    return false;
  const Ref<IShadowCopy> lSnapshot = lWindow.SelectedSnapshot();
  // The snapshot's date is read as local time and converted to the file time the root expects.
  lRoot->CompareWithPath(lSnapshot->GetPath(), sctSnapshot, TQivFileTime::FromLocalDateTime(lSnapshot->GetDateTime()));
  return true;
}

// The end of a snapshot's creation, on the main thread: a notification, or the error.
void SnapshotCreated(const QString& pError)
{
  // Empty text is the mark of success. The work item's callback and the elevated retry both report
  // through this function, so the user sees the same messages either way.
  if (pError.isEmpty())
    TQIVNotification::Notify(
        TPath::ApplicationTitle(),
        ResStr("%1 has successfully created a snapshot of the file system.").arg(TPath::ApplicationTitle()), true,
        false);
  else
    TDialog::Show(ResStr("Failed to create snapshot."), pError, dtError, TQivDialogButtons{dbClose}, drClose);
}

// Checks run from cheap to specific: a current scan, a local path, a btrfs volume, then a provider
// able to create snapshots. Each failed check shows its own message and ends the action before
// anything is queued.
void CreateSnapshotActionExecute(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  if (!lRoot) {
    TDialog::Show(ResStr("To create a snapshot, please first select a scan in the directory tree."), QString(),
                  dtInformation, TQivDialogButtons{dbOk}, drOk);
    return;
  }
  const QString lPath = lRoot->GetPath();
  if (!lPath.startsWith(u'/') || TRecentlyUsedPaths::IsNetworkPath(lPath)) {
    TDialog::ShowError(QString(), ResStr("Creation of snapshots for remote paths is not supported."));
    return;
  }
  bool lOnBtrfs = false;
  // A failed query counts as "not btrfs", so both cases end with the same message.
  if (IsOnBtrfs(lPath, lOnBtrfs) != 0 || !lOnBtrfs) {
    TDialog::ShowError(QString(), ResStr("Snapshots can only be retrieved for btrfs volumes."));
    return;
  }
  Ref<IShadowCopyProvider> lProvider;
  QString lReason;
  if (!TShadowCopyProviderFactory::TryGetShadowCopyProvider(lPath, TShadowCopyInterface::Creator, lProvider, lReason)) {
    TDialog::ShowError(QString(),
                       ResStr("Cannot create snapshot for %1.").arg(lPath) + QStringLiteral("\n\n") + lReason);
    return;
  }
  // The callback captures the path by value because it can run after this function has returned. A
  // refusal for lack of rights is not reported as an error; it leads to a second attempt with
  // elevation, which reports its own end.
  const Ref<TCreateShadowCopyWorkItem> lItem =
      TCreateShadowCopyWorkItem::CreateAndQueue(lPath, lProvider, [lPath](const Ref<TCreateShadowCopyWorkItem>& pItem) {
        if (pItem->Success())
          SnapshotCreated(QString());
        else if (pItem->ErrorCode() == ERROR_ACCESS_DENIED)
          // This user may not: the snapshot is made as administrator.
          Make<TElevatedSnapshot>()->Create(lPath, SnapshotCreated);
        else
          SnapshotCreated(pItem->ErrorMessage());
      });
  // Queued rather than called directly, so the check runs when the event loop next gets to it. A
  // snapshot finished by then produces no "currently creating" notice. The captured reference
  // keeps the work item alive until the check has run.
  QMetaObject::invokeMethod(
      qApp,
      [lItem] {
        if (!lItem->IsFinished())
          TQIVNotification::Notify(TPath::ApplicationTitle(),
                                   ResStr("%1 is currently creating a snapshot of the file system. You will be "
                                          "informed when the operation has been finished.")
                                       .arg(TPath::ApplicationTitle()),
                                   false, false);
      },
      Qt::QueuedConnection);
}

// The execute handler the compare actions share; pSender tells them apart.
void CompareActionExecute(IMainWindowContext& pForm, TQivCustomAction* pSender)
{
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  if (!pForm.CurrentNode() || !lRoot)
    return;
  // The names tested here must equal those registered in CreateScanFileActions. An action with
  // another name would compare nothing, as lCompared stays false.
  const QString lName = pSender->objectName();
  const bool lWithFile = lName == QLatin1String("CompareIndexFileAction");
  // Any one of the three busy bits is enough to refuse. Comparing with a saved scan skips this
  // test.
  if (!lWithFile && (lRoot->GetState() & cBusyStates) != 0) {
    TDialog::Show(ResStr("Not allowed while scanning or exporting"),
                  ResStr("This operation is not allowed during an active scan.") + QStringLiteral("\n") +
                      ResStr("\"%1\" currently scanning.").arg(lRoot->GetPath()),
                  dtError, TQivDialogButtons{dbOk}, drOk);
    return;
  }
  bool lCompared = false;
  // The handler is started from Qt's event handling, which exceptions must not pass through, so
  // errors from all three comparisons end in a dialog here.
  try {
    if (lWithFile)
      lCompared = CompareWithIndexFile(pForm, lRoot);
    else if (lName == QLatin1String("CompareWithPathAction"))
      lCompared = CompareWithPath(lRoot);
    else if (lName == QLatin1String("CompareSnapshotAction"))
      lCompared = CompareWithSnapshot(pForm, lRoot);
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), true);
    lCompared = false;
  }
  // After Cancel or an error the view stays as it is.
  if (lCompared)
    TKVXMLCompareReader::ShowSizeChangesAfterCompare();
}

} // namespace

namespace ScanFileActions {

// Builds the properties of the open dialog that loading and comparing share; they differ in
// whether several files may be chosen.
TQivSaveDialogProperties OpenDialogProperties(bool pMultiSelect, const QString& pFolder)
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Open File"), {ffAllFiles, ffXmlZippedOpen, ffSQLite}, ffSQLite);
  // Cleared after Create, so no file name is proposed whatever Create put there.
  lProperties.FileName.clear();
  lProperties.DefaultFolder = pFolder;
  if (pMultiSelect)
    lProperties.Options.Include(fdoAllowMultiSelect);
  lProperties.Options.Include(fdoFileMustExist);
  return lProperties;
}

// Only the first name counts. For "/data/a;1.xml" in quotes followed by ;/tmp/b.xml the quoted
// semicolon does not split, so the result is /data. A text without names gives an empty string; a
// relative name is resolved against the working directory.
QString FolderOfChosenFiles(const QString& pFileNames)
{
  const QStringList lNames = SplitText(pFileNames, QLatin1Char(';'), QLatin1Char('"'), SPLIT_SKIP_EMPTY);
  if (lNames.isEmpty())
    return QString();
  return QFileInfo(UnquotedScanFileName(lNames.constFirst())).absolutePath();
}

// Opens each SQLite file at once and collects the others for a single call to the XML reader. With
// a.sqlite;b.xml;c.xml, a.sqlite is scanned first, then the reader gets b.xml;c.xml.
void LoadScanFiles(IMainWindowContext& pForm, const QString& pFileNames)
{
  // Names containing a semicolon get their quotes back before they are added, since the list is
  // joined with semicolons and would otherwise fall apart at the wrong place.
  QStringList lScanFiles;
  for (const QString& lQuoted : SplitText(pFileNames, QLatin1Char(';'), QLatin1Char('"'), SPLIT_SKIP_EMPTY)) {
    const QString lName = UnquotedScanFileName(lQuoted);
    // A snapshot file opens as a root through the list of roots, as a plain path.
    const QString lSnapshot = TSQLiteEnumerator::AddressOfDatabaseFile(lName);
    // Either sign is enough: an address found for the file, or its SQLite file type. The address
    // is preferred; without one the plain name is scanned.
    if (!lSnapshot.isEmpty() || TFileFilterHelper::GetFileType(lName) == ffSQLite)
      TDSMCustomRoots::Scan(lSnapshot.isEmpty() ? lName : lSnapshot, pForm.Roots(), false);
    else
      lScanFiles.append(lName.contains(QLatin1Char(';')) ? QLatin1Char('"') + lName + QLatin1Char('"') : lName);
  }
  // Empty when all chosen files were SQLite; the reader is then not called.
  if (!lScanFiles.isEmpty())
    TKVXMLReader::LoadFromFile(lScanFiles.join(QLatin1Char(';')), pForm.Roots());
}

} // namespace ScanFileActions

void CreateScanFileActions(IMainWindowContext& pForm)
{
  // The handlers keep this pointer after the function has returned, so the window must outlive its
  // actions.
  IMainWindowContext* lForm = &pForm;
  TQivCustomAction* lAction =
      pForm.AddAction(QStringLiteral("LoadXMLAction"), QStringLiteral("&Load scan from index file"),
                      [lForm](TQivCustomAction*) { LoadXMLActionExecute(*lForm); });
  lAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  SetActionHint(lAction, ResStr("Load a saved Korvalin scan from an SQLite or XML index file."));

  lAction = pForm.AddAction(
      QStringLiteral("SaveXMLAction"), QStringLiteral("&Save scan to index file"),
      [lForm](TQivCustomAction*) { SaveXMLActionExecute(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = MainSettings();
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        // Saving needs settings, no restricted mode and a current root that is not virtual;
        // missing settings disable the action.
        pSender->setEnabled(lSettings && !lSettings->RestrictedMode() && lRoot && (lRoot->GetState() & rsVirtual) == 0);
      });
  lAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  SetActionHint(lAction,
                ResStr("Save the current scan to an SQLite or XML file. You can use this to load and view a saved "
                       "scan, or compare different scans against each other."));

  const auto lCompare = [lForm](TQivCustomAction* pSender) { CompareActionExecute(*lForm, pSender); };
  // Tests just for a root, so the path comparison stays enabled during a scan and
  // CompareActionExecute explains the refusal.
  const auto lRootExists = [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentRoot())); };
  lAction = pForm.AddAction(QStringLiteral("CompareIndexFileAction"), QStringLiteral("&Compare with saved scan"),
                            lCompare, lRootExists);
  SetActionHint(lAction, ResStr("Load a saved scan from an index file and compare it with the current scan."));
  lAction = pForm.AddAction(QStringLiteral("CompareWithPathAction"), QStringLiteral("Co&mpare with path"), lCompare,
                            lRootExists);
  SetActionHint(lAction, ResStr("Select a path or drive to compare it with the currently selected scan."));

  lAction = pForm.AddAction(QStringLiteral("CompareSnapshotAction"), QStringLiteral("C&ompare with snapshot"), lCompare,
                            [lForm](TQivCustomAction* pSender) {
                              const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
                              // Stricter than the other two comparisons: the root must also carry
                              // the modifiable state.
                              pSender->setEnabled(lRoot && (lRoot->GetState() & rsModifiable) != 0);
                            });
  SetActionHint(lAction, ResStr("Select a snapshot of a scanned drive to compare it with the current scan."));
  // Without an update handler nothing here disables this action when no scan is selected, which is
  // why its execute handler checks for a root and tells the user.
  lAction = pForm.AddAction(QStringLiteral("CreateSnapshotAction"), QStringLiteral("&Create snapshot"),
                            [lForm](TQivCustomAction*) { CreateSnapshotActionExecute(*lForm); });
  SetActionHint(lAction, ResStr("Create a new snapshot for this system. Snapshots can be used at a later time to "
                                "analyze size development by comparing the data of the snapshot with that of a "
                                "recent scan."));
}

/*
 * Registers the drive list's actions on the main window and carries them out against two places
 * that have to stay in step: the list control on screen and the path lists in the settings. The
 * handlers ask for the list or the settings anew on each run and do nothing where one they need is
 * missing. Folders picked in the dialog and shares found on a server both end in AddPath, which
 * writes the settings first and the control second. An event filter on the list turns the Delete
 * key into the remove action and a double click into a scan.
 */
#include "gui/mainwindow/Korvalin.UI.Main.DriveListActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.ListView.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/dialogs/QIVDialogs.BrowseForFolder.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Both the text the prompt starts with and the marker AddAllSharesOfServer ignores, so confirming
// the unchanged prompt adds nothing. The comparison there is exact: "\\server" in lower case
// counts as a real name.
const QString cServerPreset = QStringLiteral("\\\\Server");
// The printed list's body text, in tenths of a millimetre.
constexpr int cPrintFontHeight = 32;

// One leading backslash is enough, but a forward slash has to be doubled: "\\server\share" and
// "//server/share" give true, "/home" gives false.
bool IsOtherComputersPath(const QString& pPath)
{
  return pPath.startsWith(QLatin1Char('\\')) || pPath.startsWith(QLatin1String("//"));
}

// The list's double click scans the entry, its Delete key removes entries for good.
class TDriveListInput : public QObject
{
public:
  // The window is the QObject parent and deletes the filter with itself. The form is held by
  // reference only and has to stay valid as long as input events can arrive.
  TDriveListInput(IMainWindowContext& pForm)
      : QObject(pForm.Window())
      , fForm(pForm)
  {
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    // Only input is looked at: the list's other events come also while the window is
    // being destroyed, when the form may no longer be asked anything.
    if (pEvent->type() != QEvent::KeyPress && pEvent->type() != QEvent::MouseButtonDblClick)
      return false;
    TQivDriveList* lList = fForm.DriveList();
    if (!lList)
      return false;
    // While an entry is being edited, Delete is passed on instead of removing the entry.
    if (pEvent->type() == QEvent::KeyPress && pWatched == lList &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Delete && !lList->IsEditing()) {
      // Looked up by its name, which has to match the one given in CreateDriveListActions. Without
      // the action the key goes on to the list as usual.
      if (TQivCustomAction* lRemove = fForm.Action(QStringLiteral("RemoveFromDriveListAction"))) {
        lRemove->Execute();
        return true;
      }
    }
    if (pEvent->type() == QEvent::MouseButtonDblClick && pWatched == lList->viewport() &&
        static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton) {
      DriveListActions::ScanSelected(fForm);
      return true;
    }
    return false;
  }

private:
  IMainWindowContext& fForm;
};

void AddUncPath(IMainWindowContext& pForm)
{
  TQivBrowseForFolder lDialog;
  lDialog.SetSpecialFolder(SF_NETWORK);
  lDialog.SetTitle(ResStr("Please choose a folder or enter a network path on the bottom."));
  // A cancelled dialog leaves the list and the settings as they were.
  if (!lDialog.Execute(pForm.Window()))
    return;
  const QString lPath = lDialog.Path();
  if (!lPath.isEmpty())
    DriveListActions::AddPath(pForm, lPath);
}

// A share is reached when its folder exists here or its enumerator lists it (a printer
// share, or one the account may not open, is not).
bool ShareCanBeListed(const QString& pShare)
{
  // An existing folder settles the question, and no enumerator is made for it.
  if (TFile::DirectoryExists(pShare))
    return true;
  try {
    const Ref<IHierarchicalEnumerator> lFolder =
        THierarchicalEnumeratorFactory::CreateForLiteralPath(pShare, THierarchicalEnumeratorOptions::Empty());
    if (!lFolder)
      return false;
    // Called for the exception it may throw, not for its result: an empty share, where there is no
    // first entry, still counts as listable.
    lFolder->Next();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void AddAllSharesServer(IMainWindowContext& pForm)
{
  QString lServer = cServerPreset;
  if (!TInputQuery::QueryString(ResStr("Add all shares of a Server"), ResStr("Please enter a valid server name:"),
                                lServer))
    return;
  DriveListActions::AddAllSharesOfServer(pForm, lServer);
}

} // namespace

void DriveListActions::AddPath(IMainWindowContext& pForm, const QString& pPath)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings || pPath.isEmpty())
    return;
  // The settings hand out the list and take it back as a whole, so it is changed in a copy and
  // written back. Duplicates are found by exact text: "/data" and "/data/" would become two
  // entries.
  QStringList lAdded = lSettings->AdditionalDrivesForDriveList();
  if (!lAdded.contains(pPath))
    lAdded.append(pPath);
  lSettings->SetAdditionalDrivesForDriveList(lAdded);
  // A path removed earlier stands in the excludes, and adding it again has to undo that, or it
  // would be in both lists.
  lSettings->DriveListExcludes().Remove(pPath);
  if (TQivDriveList* lList = pForm.DriveList()) {
    // The control has an exclude list of its own, which is cleared of the path before the path is
    // added.
    lList->RemoveFromExcludeList(pPath);
    lList->Add(pPath, false);
  }
}

void DriveListActions::AddAllSharesOfServer(IMainWindowContext& pForm, const QString& pServerText)
{
  QString lServer = pServerText;
  // Tested before the backslashes are put in front, so a typed "Server" is not taken for the
  // preset and goes on as "\\Server".
  if (lServer.isEmpty() || lServer == cServerPreset)
    return;
  if (!lServer.startsWith(QStringLiteral("\\\\"), Qt::CaseInsensitive))
    lServer.prepend(QStringLiteral("\\\\"));
  if (!TQivPathList::IsUncServer(lServer)) {
    TDialog::Show(ResStr("\"%1\" is not a valid server path.").arg(lServer), dtError, TQivDialogButtons{dbOk}, drOk);
    return;
  }
  // Errors may come from making the enumerator or from any step of the loop. Shares added before
  // the error stay added, as each AddPath is complete in itself.
  try {
    const Ref<IHierarchicalEnumerator> lShares =
        THierarchicalEnumeratorFactory::CreateForPath(lServer, THierarchicalEnumeratorOptions::Create({}));
    while (lShares && lShares->Next()) {
      const QString lShare = lShares->GetFullPath();
      // Shares that cannot be reached are left out silently.
      if (!lShare.isEmpty() && ShareCanBeListed(lShare))
        AddPath(pForm, lShare);
    }
  } catch (const EOSError& lError) {
    TDialog::ShowError(lError, QString(), true);
  } catch (const ENotSupportedException& lError) {
    TDialog::ShowError(lError, QString(), true);
  }
}

void DriveListActions::RemoveSelected(IMainWindowContext& pForm)
{
  TQivDriveList* lList = pForm.DriveList();
  TGlobalOptions* lSettings = MainSettings();
  if (!lList || !lSettings)
    return;
  // Each removal changes the rows, so the selection is read again for every pass and only its
  // first path is used. With two entries selected, the first pass removes one and the second pass
  // takes what is still selected.
  for (QStringList lSelected = lList->SelectedRowPaths(); !lSelected.isEmpty(); lSelected = lList->SelectedRowPaths()) {
    const QString lPath = lSelected.constFirst();
    // A local drive stays hidden from now on; a path of another computer ("\\server\share",
    // or "//server/share" as the list shows it here) only leaves the paths the user added.
    if (!IsOtherComputersPath(lPath))
      lSettings->DriveListExcludes().Add(lPath);
    QStringList lAdded = lSettings->AdditionalDrivesForDriveList();
    // The settings are written only when the path was among the added ones. removeAll also clears
    // repeated entries.
    if (lAdded.removeAll(lPath) > 0)
      lSettings->SetAdditionalDrivesForDriveList(lAdded);
    // If DeleteItem took no row away, the same path would be selected again and the loop would
    // never end, so an unchanged row count stops it.
    const int lBefore = lList->Model()->rowCount();
    lList->DeleteItem(lPath);
    if (lList->Model()->rowCount() == lBefore)
      break;
  }
}

void DriveListActions::ScanSelected(IMainWindowContext& pForm)
{
  TQivDriveList* lList = pForm.DriveList();
  const QStringList lSelected = lList ? lList->SelectedRowPaths() : QStringList();
  if (lSelected.isEmpty())
    return;
  // With several entries selected only the first is scanned.
  TDSMCustomRoots::Scan(lSelected.constFirst(), pForm.Roots(), true);
  if (pForm.DirectoryTree())
    pForm.DirectoryTree()->setFocus();
}

void CreateDriveListActions(IMainWindowContext& pForm)
{
  // The handlers outlive this call and each keeps a copy of this pointer, so the form has to
  // outlive the actions.
  IMainWindowContext* lForm = &pForm;
  const QString lShowHint = ResStr("Show a panel with all drives and their used and free space.");
  // Both actions stand for one setting. Each takes its check mark from the settings when it is
  // updated, so switching one also shows in the other.
  for (const auto& [lName, lCaption] : {std::pair{"ShowDrivesPanelAction", "Dri&ve List"},
                                        std::pair{"ShowDrivesPanelContextMenuAction", "Show Drive list"}}) {
    TQivCustomAction* lShow = pForm.AddAction(
        QString::fromLatin1(lName), QString::fromLatin1(lCaption),
        [](TQivCustomAction* pSender) {
          // The window applies the visibility when the settings tell it of the change.
          if (TGlobalOptions* lSettings = MainSettings())
            lSettings->SetShowDrivesPanel(pSender->isChecked());
        },
        [](TQivCustomAction* pSender) { pSender->setChecked(MainSettings() && MainSettings()->ShowDrivesPanel()); });
    // The execute handler reads the check mark as the wanted visibility, which only a checkable
    // action can carry.
    lShow->setCheckable(true);
    lShow->SetCategory(ResStr("Show or hide"));
    SetActionHint(lShow, lShowHint);
  }

  const QString lCategory = ResStr("Drive list");
  const auto lSelection = [lForm](TQivCustomAction* pSender) {
    pSender->setEnabled(lForm->DriveList() && lForm->DriveList()->SelectedCount() > 0);
  };
  // Captures by reference, which is fine only because it is called within this function and not
  // stored. Without pUpdate the action gets an empty update handler.
  const auto lAdd = [&](const char* pName, const char* pCaption, const QString& pHint,
                        TQivCustomAction::TExecuteHandler pExecute, TQivCustomAction::TExecuteHandler pUpdate = {}) {
    return pForm.AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption), lCategory, pHint,
                           std::move(pExecute), std::move(pUpdate));
  };
  lAdd("AddUncPathAction", "Add folder or &network path...",
       ResStr("Enables you to select or enter a path or drive and add it to the drive list."),
       [lForm](TQivCustomAction*) { AddUncPath(*lForm); });
  lAdd("AddAllSharesServerAction", "Add all &shares of a server...",
       ResStr("Add all shares of a server to this list as network paths."),
       [lForm](TQivCustomAction*) { AddAllSharesServer(*lForm); });
  lAdd(
      "RemoveFromDriveListAction", "&Remove from list permanently",
      ResStr("Remove the selected path or drive permanently from the list."),
      [lForm](TQivCustomAction*) { DriveListActions::RemoveSelected(*lForm); }, lSelection);
  lAdd(
      "ScanSelectedDriveAction", "Scan selected drive", QString(),
      [lForm](TQivCustomAction*) { DriveListActions::ScanSelected(*lForm); }, lSelection);
  // The list printed as the program prints its lists, once the print dialog was confirmed.
  auto* lPrint = new TListViewPrint(pForm.Window());
  lPrint->setObjectName(QStringLiteral("PrintDriveListAction"));
  lPrint->setText(ResStr("Prin&t"));
  lPrint->SetCategory(lCategory);
  SetActionHint(lPrint, ResStr("Print drive list information (path, size, free space, etc.)."));
  lPrint->SetShowPrintDialog(true);
  lPrint->SetFontHeight(cPrintFontHeight);
  lPrint->SetHeader(QCoreApplication::applicationName());
  // The list is handed over once here, unlike in the handlers above, so it has to exist before the
  // actions are made.
  lPrint->SetListView(pForm.DriveList());
  pForm.Window()->addAction(lPrint);
  // The list as tab-separated text with its headings on the clipboard.
  auto* lCopy = new TListViewCopy(pForm.Window());
  lCopy->setObjectName(QStringLiteral("ListViewCopyAction"));
  lCopy->SetCategory(lCategory);
  lCopy->SetListView(pForm.DriveList());
  pForm.Window()->addAction(lCopy);
  TQivCustomAction* lNames = lAdd(
      "DriveListShowShellObjectNames", "Show drive &names",
      ResStr("Show the names associated with drives in the drive list. Deactivate this option to show the drive "
             "letter only."),
      [](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = MainSettings()) {
          // Flips the stored value rather than reading the sender's check mark, then sets the mark
          // from the result: a stored true becomes false and the mark is cleared, whatever the
          // click did to it.
          lSettings->SetDriveListShowShellObjectNames(!lSettings->DriveListShowShellObjectNames());
          pSender->setChecked(lSettings->DriveListShowShellObjectNames());
        }
      },
      [](TQivCustomAction* pSender) {
        pSender->setChecked(MainSettings() && MainSettings()->DriveListShowShellObjectNames());
      });
  lNames->setCheckable(true);

  if (TQivDriveList* lList = pForm.DriveList()) {
    auto* lInput = new TDriveListInput(pForm);
    // Qt sends key events to the list itself but mouse events to its viewport, so the one filter
    // watches both.
    lList->installEventFilter(lInput);
    lList->viewport()->installEventFilter(lInput);
  }
}

/*
 * Builds the window's history commands (chart toggles, purge, relocation, export, import, e-mail)
 * and a resize filter that redraws the history chart. Execute handlers act on the settings, the
 * history document or the current root; update handlers bring check marks and enabled states in
 * line with them. These objects are looked up anew on every run, and a handler ends quietly when
 * one it needs is missing. Data changes go through the history document, and redraws through
 * UpdateHistoryView or, after a purge, the window's own refresh. CreateHistoryActions ties this
 * together and expects the window and its cards to exist.
 */
#include "gui/mainwindow/Korvalin.UI.Main.HistoryActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/time/Qiv.DateTime.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "history/Korvalin.History.Document.h"
#include "model/Korvalin.History.Interfaces.h"
#include "settings/Korvalin.Options.h"

#include <QEvent>
#include <QMainWindow>

namespace {

// The text is fetched at the first call and kept, so later calls return that same string for the
// rest of the run.
const QString& HistoryCategory()
{
  static const QString cCategory = ResStr("History");
  return cCategory;
}

// Resolved from the container on each call and null while no document is registered, so callers
// test the result before use.
Ref<IHistoryDocument> TheHistoryDocument()
{
  Ref<IHistoryDocument> lDocument;
  if (!TQivGlobalContainer::TryResolve(lDocument))
    return nullptr;
  return lDocument;
}

// A check action over a Boolean setting: execute inverts it, update shows it.
TQivCustomAction* AddSettingToggle(IMainWindowContext& pForm, const char* pName, const char* pCaption,
                                   bool (TGlobalOptions::*pGet)() const, void (TGlobalOptions::*pSet)(bool),
                                   std::function<void()> pAfter = {})
{
  TQivCustomAction* lAction = pForm.AddAction(
      QString::fromLatin1(pName), QString::fromLatin1(pCaption),
      [pGet, pSet, pAfter](TQivCustomAction* pSender) {
        // Fetched when the command runs, not captured at creation, because the settings may be
        // absent at either time.
        TGlobalOptions* lSettings = MainSettings();
        if (!lSettings)
          return;
        (lSettings->*pSet)(!(lSettings->*pGet)());
        // Qt flips a checkable action by itself on a click. Reading the getter again makes the
        // stored value decide the mark, even if the setter did not take the inverted one.
        pSender->setChecked((lSettings->*pGet)());
        // Runs after the new value is stored, so a follow-up that redraws already works with it.
        if (pAfter)
          pAfter();
      },
      [pGet](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = MainSettings();
        pSender->setChecked(lSettings && (lSettings->*pGet)());
      });
  // Qt reports an action that is not checkable as unchecked; without this the setChecked calls in
  // both handlers would show nothing.
  lAction->setCheckable(true);
  lAction->SetCategory(HistoryCategory());
  return lAction;
}

// Deletes the current root's history before a date the user picks. The root is held from before
// the dialog opens, so the purge hits the root named in the prompt even if the selection changes
// meanwhile.
void PurgeOldData(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  if (!lRoot)
    return;
  // Preselects today at 00:00. The picker writes the choice into the same variable, and DateOf
  // cuts the time again before the purge: 10 March 14:30 becomes 10 March 00:00.
  TDateTime lDate = DateOf(Now());
  if (!TInputQuery::DatePicker(ResStr("Purge History Values"),
                               ResStr("Please choose the date for purging history values. All values of \"%1\" "
                                      "before the chosen date will be removed permanently from the history graph.")
                                   .arg(lRoot->GetPath()),
                               lDate))
    return;
  const Ref<IHistoryDocument> lDocument = TheHistoryDocument();
  if (!lDocument)
    return;
  // The document reloads the root's history itself and leaves a disposed root alone.
  lDocument->DeleteHistoryBefore(DateOf(lDate), lRoot);
  // Comes after the deletion, so that the views are rebuilt without the purged values.
  pForm.RefreshViews(ualFull);
}

// Asks where the history data file goes; empty on Cancel.
QString AskForHistoryFile(IMainWindowContext& pForm, const QString& pTitle)
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(pTitle, {ffSQLite}, ffSQLite);
  // Only a suggestion: the dialog returns the chosen name in this same field, which counts only
  // when the dialog was confirmed.
  lProperties.FileName = QStringLiteral("scanhistory.sqlite");
  lProperties.Options.Include(fdoOverWritePrompt);
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(pForm.Window(), lProperties))
    return QString();
  return lProperties.FileName;
}

// Serves two commands. With pApplyToGlobalOptions true it relocates the data file, which changes
// the dialog title and invalidates the loaded history afterwards; with false it writes a copy and
// leaves the loaded history alone.
void ExportHistory(IMainWindowContext& pForm, bool pApplyToGlobalOptions)
{
  const Ref<IHistoryDocument> lDocument = TheHistoryDocument();
  if (!lDocument)
    return;
  const QString lFileName =
      AskForHistoryFile(pForm, pApplyToGlobalOptions ? ResStr("Select a new location for the history data file")
                                                     : ResStr("Select a location to export history data file to"));
  if (lFileName.isEmpty())
    return;
  // Errors of the file are shown by the document.
  THistoryDocument::ExportHistoryFile(lDocument, lFileName, pApplyToGlobalOptions);
  if (pApplyToGlobalOptions)
    lDocument->InvalidateHistory(nullptr);
}

void ImportHistory(IMainWindowContext& pForm)
{
  const Ref<IHistoryDocument> lDocument = TheHistoryDocument();
  if (!lDocument)
    return;
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Import history data from a file"), {ffSQLite, ffXml}, ffSQLite);
  // Unlike the export, the open dialog starts without a suggested name.
  lProperties.FileName.clear();
  lProperties.Options.Include(fdoFileMustExist);
  if (!TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(pForm.Window(), lProperties) || lProperties.FileName.isEmpty())
    return;
  THistoryDocument::ImportHistoryFile(lDocument, lProperties.FileName);
}

// The history page laid out anew: the chart follows its size.
class THistorySheetResize : public QObject
{
public:
  // The window becomes the QObject parent and deletes the filter with itself, so no caller has to
  // keep or free it.
  explicit THistorySheetResize(IMainWindowContext& pForm)
      : QObject(pForm.Window())
      , fForm(pForm)
  {
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    // The event's kind first: other events come also while the window is being destroyed.
    if (pEvent->type() == QEvent::Resize && pWatched == fForm.Card(IMainWindowContext::ciHistory))
      HistoryActions::UpdateHistoryView(fForm);
    // The event is only observed; returning true would keep the resize from the card itself.
    return false;
  }

private:
  // Not owned. It stays valid because the filter is a child of this form's window.
  IMainWindowContext& fForm;
};

} // namespace

// Redraws only the history chart, and only while it is visible, so frequent callers such as the
// resize filter cost little when another page is shown. The presenter gets the manager's current
// object with a full update.
void HistoryActions::UpdateHistoryView(IMainWindowContext& pForm)
{
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  if (!lManager || !pForm.IsPresenterVisible(PresenterIDHistoryChart))
    return;
  Ref<IElementPresenter> lPresenter;
  if (lManager->TryGetPresenter(PresenterIDHistoryChart, lPresenter) && lPresenter)
    lPresenter->Update(lManager->GetCurrentHierarchicalObject(), ualFull);
}

void CreateHistoryActions(IMainWindowContext& pForm)
{
  // The handlers outlive this function, so they copy this pointer; the form must live as long as
  // its actions.
  IMainWindowContext* lForm = &pForm;
  SetActionHint(AddSettingToggle(pForm, "HistoryShowPointsAction", "Show &data points",
                                 &TGlobalOptions::ChartShowPointsInLineSeries,
                                 &TGlobalOptions::SetChartShowPointsInLineSeries),
                ResStr("Show or hide points on line chart."));
  SetActionHint(AddSettingToggle(pForm, "ChartShowZeroAction", "Show ze&ro point",
                                 &TGlobalOptions::ChartShowZeroInHistory, &TGlobalOptions::SetChartShowZeroInHistory),
                ResStr("Show zero point as minimum value in the chart."));

  // Not an AddSettingToggle, since the setting behind it is a set and not a Boolean.
  TQivCustomAction* lAction = pForm.AddAction(
      QStringLiteral("ShowAverageSeriesAction"), QStringLiteral("Show &average series"),
      [](TQivCustomAction* pSender) {
        TGlobalOptions* lSettings = MainSettings();
        if (!lSettings)
          return;
        // A local copy is changed and written back whole, so the other series types in the set
        // keep their state: only st_average is added or removed.
        THistoryShowTypes lTypes = lSettings->HistoryShowTypes();
        const bool lShow = !lTypes.Contains(st_average);
        if (lShow)
          lTypes.Include(st_average);
        else
          lTypes.Exclude(st_average);
        lSettings->SetHistoryShowTypes(lTypes);
        pSender->setChecked(lShow);
      },
      [](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = MainSettings();
        pSender->setChecked(lSettings && lSettings->HistoryShowTypes().Contains(st_average));
      });
  lAction->setCheckable(true);
  lAction->SetCategory(HistoryCategory());

  SetActionHint(
      AddSettingToggle(pForm, "HistoryChartIgnoreExcludePatternAction", "Ignore scan &filter",
                       &TGlobalOptions::ChartHistoryIgnoreExcludePattern,
                       &TGlobalOptions::SetChartHistoryIgnoreExcludePattern,
                       [lForm] {
                         // The history is invalidated before the redraw; in the reverse order the
                         // chart would be drawn from data gathered under the previous filter
                         // setting.
                         if (const Ref<IHistoryDocument> lDocument = TheHistoryDocument())
                           lDocument->InvalidateHistory(nullptr);
                         HistoryActions::UpdateHistoryView(*lForm);
                       }),
      ResStr("Activate this option to include also scans which used different scan filters in the History chart."));

  const auto lAdd = [&](const char* pName, const char* pCaption, const char* pHint,
                        std::function<void(TQivCustomAction*)> pExecute,
                        std::function<void(TQivCustomAction*)> pUpdate = {}) {
    TQivCustomAction* lNew =
        pForm.AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption), std::move(pExecute), pUpdate);
    lNew->SetCategory(HistoryCategory());
    SetActionHint(lNew, ResStr(pHint));
    return lNew;
  };
  // The history chart's purge and relocation commands are of their own classes: the chart's
  // menu shows them as the user-interface level allows (gui/mainwindow PopupMenus).
  const auto lAddChartAction = [&](TQivCustomAction* pAction, const char* pName, const char* pHint,
                                   std::function<void(TQivCustomAction*)> pExecute,
                                   std::function<void(TQivCustomAction*)> pUpdate = {}) {
    // The name is what the form's Action() finds an action by, so these need it set here as they
    // do not pass through AddAction.
    pAction->setObjectName(QString::fromLatin1(pName));
    pAction->SetOnExecute(std::move(pExecute));
    // Without an update handler the action keeps whatever its class set up.
    if (pUpdate)
      pAction->SetOnUpdate(std::move(pUpdate));
    pAction->SetCategory(HistoryCategory());
    SetActionHint(pAction, ResStr(pHint));
    // Lists the action among the window's actions, which also lets its shortcuts work there. It
    // does not transfer ownership; that comes from the parent given to the constructor.
    pForm.Window()->addAction(pAction);
  };
  // Disabled without a current root, matching the early return in PurgeOldData.
  lAddChartAction(
      new TChartPurgeHistoryAction(pForm.Window()), "HistoryPurgeOldDataAction",
      "Remove all history values for this scan that are older than a certain date.",
      [lForm](TQivCustomAction*) { PurgeOldData(*lForm); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentRoot())); });
  lAddChartAction(new TChartHistorySelectLocationAction(pForm.Window()), "HistoryFileLocationAction",
                  "Select a new location for the data file used to store the Korvalin \"History\" information.",
                  [lForm](TQivCustomAction*) { ExportHistory(*lForm, true); });
  lAdd("ExportHistoryDataAction", "&Export to file", "Export history data to a file.",
       [lForm](TQivCustomAction*) { ExportHistory(*lForm, false); });
  lAdd("ImportHistoryDataAction", "&Import from file", "Import history data from a file.",
       [lForm](TQivCustomAction*) { ImportHistory(*lForm); });
  // The chart e-mail of the window does the work; while the window has none, nothing can be
  // sent.
  lAdd(
      "HistoryStatisticsEmailAction", "&Email", "Email history chart",
      [lForm](TQivCustomAction*) {
        // Looked up by name at each run, so the order in which the two actions are created does
        // not matter.
        if (TQivCustomAction* lChartMail = lForm->Action(QStringLiteral("SendChartByMailAction")))
          lChartMail->Execute();
      },
      [lForm](TQivCustomAction* pSender) {
        const bool lCanMail = lForm->Action(QStringLiteral("SendChartByMailAction")) != nullptr;
        // Needs both the mail action and a current root; the hint below depends on the mail action
        // alone.
        pSender->setEnabled(lCanMail && lForm->CurrentRoot());
        const QString lHint = lCanMail ? ResStr("Email history chart")
                                       : ResStr("Sending charts by e-mail is not available in this version.");
        SetActionHint(pSender, lHint);
      });

  // Installed on the card itself, since an event filter sees only the events of the object it is
  // installed on.
  if (QWidget* lSheet = pForm.Card(IMainWindowContext::ciHistory))
    lSheet->installEventFilter(new THistorySheetResize(pForm));
}

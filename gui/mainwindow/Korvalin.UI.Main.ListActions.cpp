#include "gui/mainwindow/Korvalin.UI.Main.ListActions.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.RegUtils.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/mainwindow/Korvalin.UI.Main.FileActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "platform/Platform.Desktop.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Clipboard.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "settings/Korvalin.Options.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

namespace {

std::function<bool(const TStartCommand&)>& StartProcedure()
{
  static std::function<bool(const TStartCommand&)> lProcedure;
  return lProcedure;
}

// A direct start of the command: its argument list as it is, no shell.
bool StartDirectly(const TStartCommand& pCommand)
{
  TProcess lProcess(pCommand.Program, QString());
  lProcess.SetArgumentList(pCommand.Arguments);
  lProcess.SetWorkingDirectory(pCommand.WorkingDirectory);
  lProcess.SetUseShellExecute(false);
  return lProcess.Start();
}

// The list views of the pages that have one, by card.
const char* ListViewName(IMainWindowContext::TCard pCard)
{
  switch (pCard) {
  case IMainWindowContext::ciDetails: return "DetailsList";
  case IMainWindowContext::ciExtensions: return "ExtensionsList";
  case IMainWindowContext::ciUsers: return "UsersList";
  case IMainWindowContext::ciTopFiles: return "TopFilesList";
  default: return nullptr;
  }
}

int SelectedCount(const Ref<IElementPresenter>& pPresenter)
{
  const Ref<ISelectable<IBasicSizeData>> lSelectable = Supports<ISelectable<IBasicSizeData>>(pPresenter);
  return lSelectable ? lSelectable->GetSelectedCount() : 0;
}

// The reports of pSettings on the clipboard: the text report as plain text, the CSV report
// beside it.
void CopyReports(const TExportSettings& pSettings, const TMetaDataFormatterPredicate& pPredicate)
{
  auto lData = std::make_unique<QMimeData>();
  for (const TClipboardTextExport::TClipboardFormat& lFormat : TClipboardTextExport::GetReports(pSettings, pPredicate))
    if (lFormat.Name == QStringLiteral("CF_Text"))
      lData->setText(lFormat.Text);
    else if (lFormat.Name == QStringLiteral("CSV"))
      lData->setData(QStringLiteral("text/csv"), lFormat.Text.toUtf8());
  if (QClipboard* lClipboard = QGuiApplication::clipboard())
    lClipboard->setMimeData(lData.release());
}

// The files (and only files) below the current node that pTake accepts, copied as text.
void CopyFileList(const IMainWindowContext& pForm, const std::function<bool(const Ref<IMetaDataFormatter>&)>& pTake)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  if (!pForm.CurrentRoot() || !lNode)
    return;
  const TRecursionLevel lLevel = TRecursionLevel::Create(
      Own(vt_DirLevel), 2147483647, false, THierarchicalObjectTypes{htFolder, htFile, htFileCollection}, nullptr);
  const TExportSettings lSettings = TExportSettings::Create(lNode, lLevel, {}, false, QString());
  CopyReports(lSettings, [pTake](const Ref<IMetaDataFormatter>& pItem) {
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pItem);
    return lObject && lObject->GetHierarchicalObjectType() == htFile && pTake(pItem);
  });
}

// While pRun runs, CustomizeExportAction (when the window has it) carries pTag.
void WithExportTag(IMainWindowContext& pForm, int pTag, const std::function<void()>& pRun)
{
  TQivCustomAction* lCustomize = pForm.Action(QStringLiteral("CustomizeExportAction"));
  const auto lReset = [lCustomize] {
    if (lCustomize)
      lCustomize->setData(0);
  };
  if (lCustomize)
    lCustomize->setData(pTag);
  try {
    pRun();
  } catch (...) {
    lReset();
    throw;
  }
  lReset();
}

// Mails the visible views of kind pKind for the current node (its folders and "[Files]"
// nodes, the node's own level); a mail that cannot be sent with the mail settings says why.
void MailViews(IMainWindowContext& pForm, const TInterfaceQuery& pKind)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  if (!lNode || !lManager)
    return;
  TExportPresenters lViews;
  for (const Ref<IElementPresenter>& lPresenter : lManager->GetPresenters({pKind}, true, {}))
    lViews.append(lPresenter);
  const TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_DirLevel), 0, false,
                                                         THierarchicalObjectTypes{htFolder, htFileCollection}, nullptr);
  const TExportSettings lSettings = TExportSettings::Create(lNode, lLevel, lViews, false, QString());
  try {
    const Ref<TEmailExport> lExporter = Make<TEmailExport>(QString(), true);
    try {
      lExporter->PerformExport(lSettings);
    } catch (...) {
      // A mail that failed is not sent.
      lExporter->Abandon();
      lExporter->Dispose();
      throw;
    }
    lExporter->Dispose();
  } catch (const EInvalidMailSettings& lError) {
    WithExportTag(pForm, TMainListActions::cMailSettingsTag,
                  [&lError] { TDialog::ShowError(lError, QString(), false); });
  }
}

// Resets the settings to factory values after asking; with the refresh answer all scans
// are scanned again.
void ResetOptions(IMainWindowContext& pForm)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  constexpr int cResetAndRefresh = 100;
  constexpr int cReset = 101;
  constexpr int cCancel = 102;
  TTaskDialogProperties lQuestion;
  lQuestion.Title = ResStr("Reset the user settings?");
  lQuestion.Text = ResStr("Do you really want to reset the user settings to factory default?");
  lQuestion.Caption = ResStr("Question");
  lQuestion.IconType = diQuestion;
  lQuestion.DefaultButton = cCancel;
  {
    // The factory settings, only to see whether they need new scans.
    const Ref<TGlobalOptions> lFactory = Make<TGlobalOptions>();
    lFactory->SetSaveOptionsBeforeDestroy(sbdNever);
    lFactory->ResetToFactorySettings();
    if (pForm.CurrentRoot() && lSettings->IsRescanRequired(lFactory.get()))
      lQuestion.CommandButtons.append({ResStr("&Reset to default and refresh all scans "),
                                       ResStr("Reset options and refresh all scans to reflect the changed settings."),
                                       cResetAndRefresh});
  }
  lQuestion.CommandButtons.append({ResStr("Reset to default "), ResStr("Reset options to factory default."), cReset});
  lQuestion.CommandButtons.append({ResStr("Cancel"), ResStr("Do not reset options."), cCancel});
  const int lAnswer = TDialog::ShowTaskDialog(lQuestion);
  if (lAnswer != cResetAndRefresh && lAnswer != cReset)
    return;
  const auto lRun = [&pForm](const char* pName) {
    if (TQivCustomAction* lAction = pForm.Action(QString::fromLatin1(pName)))
      lAction->Execute();
  };
  lRun("ResetChartColorsAction");
  try {
    lSettings->ResetToFactorySettings();
    if (!lSettings->XMLFileName().isEmpty())
      TFile::TryDelete(lSettings->XMLFileName(), false);
    TRegUtils::DeleteHive(TQivGlobalOptions::DefaultRegPath());
  } catch (...) {
    lSettings->WriteOptions();
    throw;
  }
  lSettings->WriteOptions();
  if (lAnswer == cResetAndRefresh)
    lRun("UpdateAllAction");
}

TQivCustomAction* AddListAction(IMainWindowContext& pForm, const char* pName, const char* pCaption,
                                const char* pCategory, const QString& pHint,
                                std::function<void(TQivCustomAction*)> pExecute,
                                std::function<void(TQivCustomAction*)> pUpdate)
{
  return pForm.AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption), ResStr(pCategory), pHint,
                         std::move(pExecute), std::move(pUpdate));
}

} // namespace

bool TMainListActions::ActiveListId(const IMainWindowContext& pForm, TPresenterID& pId)
{
  switch (pForm.ActiveCard()) {
  case IMainWindowContext::ciDetails: pId = PresenterIDDetailsList; return true;
  case IMainWindowContext::ciExtensions: pId = PresenterIDExtensionsList; return true;
  case IMainWindowContext::ciUsers: pId = PresenterIDUsersList; return true;
  case IMainWindowContext::ciTopFiles: pId = PresenterIDTopFilesList; return true;
  default: return false;
  }
}

int TMainListActions::ActiveListRowCount(const IMainWindowContext& pForm)
{
  const QAbstractItemView* lView = ActiveListView(pForm);
  return lView && lView->model() ? lView->model()->rowCount() : 0;
}

QAbstractItemView* TMainListActions::ActiveListView(const IMainWindowContext& pForm)
{
  const char* lName = ListViewName(pForm.ActiveCard());
  return lName ? pForm.Window()->findChild<QAbstractItemView*>(QString::fromLatin1(lName)) : nullptr;
}

void TMainListActions::ListGeneralActionUpdate(const IMainWindowContext& pForm, TQivCustomAction* pSender)
{
  TPresenterID lId;
  const bool lHasList = ActiveListId(pForm, lId);
  pSender->setEnabled(lHasList && ActiveListRowCount(pForm) > 0);
  if (!lHasList)
    return;
  if (TQivCustomAction* lSave = pForm.Action(QStringLiteral("SaveListDefaultAction")))
    lSave->setText(ResStr("Export {0}").replace(QStringLiteral("{0}"), TPresenterIDHelper::ToDisplayName(lId)));
}

Ref<IHierarchicalElement> TMainListActions::CommandPromptFolder(const IMainWindowContext& pForm)
{
  if (const Ref<IFolderSelectable> lDetails = Supports<IFolderSelectable>(pForm.Presenter(PresenterIDDetailsList)))
    if (lDetails->GetSelectedCount() == 1) {
      const THierarchicalObjects lSelected = lDetails->GetSelectedObjects();
      if (lSelected.size() == 1 && lSelected.first() && lSelected.first()->GetHierarchicalObjectType() == htFolder)
        if (const Ref<IHierarchicalElement> lFolder = Supports<IHierarchicalElement>(lSelected.first()))
          return lFolder;
    }
  return pForm.CurrentNode();
}

THierarchicalObjects TMainListActions::PropertiesTargets(const IMainWindowContext& pForm)
{
  THierarchicalObjects lTargets;
  if (const Ref<IFolderSelectable> lDetails = Supports<IFolderSelectable>(pForm.Presenter(PresenterIDDetailsList)))
    if (lDetails->GetSelectedCount() > 0)
      lTargets = lDetails->GetSelectedObjects();
  lTargets.removeIf([](const Ref<IHierarchicalObject>& pItem) { return !pItem; });
  if (lTargets.isEmpty()) {
    if (const Ref<IHierarchicalElement> lShown = pForm.CurrentNode())
      lTargets.append(lShown);
    return lTargets;
  }
  THierarchicalObjectsHelper::ExpandFileCollections(lTargets);
  return lTargets;
}

TStartCommand TMainListActions::CommandPromptStart(const QString& pFolder)
{
  // The Debian alternative names the desktop's choice; the others for systems without it.
  QString lProgram;
  for (const char* lName : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm"}) {
    lProgram = FindProgram(QString::fromLatin1(lName));
    if (!lProgram.isEmpty())
      break;
  }
  if (lProgram.isEmpty())
    lProgram = QStringLiteral("x-terminal-emulator");
  return {lProgram, {}, pFolder};
}

void TMainListActions::SetStartProcedure(std::function<bool(const TStartCommand&)> pProcedure)
{
  StartProcedure() = std::move(pProcedure);
}

bool TMainListActions::IsFileOfUser(const QString& pOwner, const QString& pUser)
{
  return pUser.isEmpty() || pOwner.compare(pUser, Qt::CaseInsensitive) == 0;
}

void CreateListActions(IMainWindowContext& pForm)
{
  IMainWindowContext* lForm = &pForm;
  const auto lListUpdate = [lForm](TQivCustomAction* pSender) {
    TMainListActions::ListGeneralActionUpdate(*lForm, pSender);
  };

  AddListAction(
      pForm, "DetailsListCommandPromptAction", "Open &Terminal", "Details",
      ResStr("Open a terminal at the current directory of the \"Details\" view."),
      [lForm](TQivCustomAction*) {
        const Ref<IHierarchicalElement> lFolder = TMainListActions::CommandPromptFolder(*lForm);
        if (!lFolder)
          return;
        // Only a local folder can be a working folder; the path goes nowhere else.
        const QString lPath = lFolder->GetFullPath();
        if (!lPath.startsWith(QLatin1Char('/')))
          return;
        const TStartCommand lCommand = TMainListActions::CommandPromptStart(lPath);
        TDebug::Log(QStringLiteral("Command prompt: ") + lCommand.Program + QStringLiteral(" in ") + lPath);
        try {
          const bool lStarted = StartProcedure() ? StartProcedure()(lCommand) : StartDirectly(lCommand);
          if (!lStarted)
            TDialog::ShowError(ResStr("Open Terminal"), ResStr("The terminal could not be started."));
        } catch (const std::exception& lError) {
          TDialog::ShowError(lError, QString(), false);
        }
      },
      lListUpdate);

  AddListAction(
      pForm, "DetailsBackgroundPropertiesAction", qPrintable(ShellActionToCaption(saProperties)), "Details",
      ResStr("Show the properties of the selected items, or of the folder shown when none is selected."),
      [lForm](TQivCustomAction*) {
        QStringList lPaths;
        for (const Ref<IHierarchicalObject>& lItem : TMainListActions::PropertiesTargets(*lForm))
          if (const QString lPath = lItem->GetFullPath(); lPath.startsWith(QLatin1Char('/')))
            lPaths.append(lPath);
        TMainFileActions::ShowProperties(lPaths);
      },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentNode())); });

  // ---- file lists and the right pane's list on the clipboard
  AddListAction(
      pForm, "ExtensionsCopyFileListAction", "&Copy list of files of this extension", "Extensions / Users",
      ResStr("Copy a list of files of the selected extension in the selected directory branch to the clipboard."),
      [lForm](TQivCustomAction*) {
        const Ref<ISearchExpressionExtractable> lList =
            Supports<ISearchExpressionExtractable>(lForm->Presenter(PresenterIDExtensionsList));
        const Ref<IExpression> lExpression = lList ? lList->ExtractSearchExpression() : nullptr;
        if (!lExpression)
          return;
        CopyFileList(*lForm, [lExpression](const Ref<IMetaDataFormatter>& pItem) {
          return lExpression->Matches(pItem.get())->Value() == TMatchResultValue::Match;
        });
      },
      [lForm](TQivCustomAction* pSender) {
        pSender->setEnabled(SelectedCount(lForm->Presenter(PresenterIDExtensionsList)) > 0);
      });
  AddListAction(
      pForm, "UsersCopyListOfFilesAction", "Copy list of &files of this user", "Extensions / Users",
      ResStr("Copies a list of files of the selected user in the selected directory branch to the clipboard."),
      [lForm](TQivCustomAction*) {
        const Ref<ISelectable<IBasicSizeData>> lUsers =
            Supports<ISelectable<IBasicSizeData>>(lForm->Presenter(PresenterIDUsersList));
        const QList<Ref<IBasicSizeData>> lSelected = lUsers ? lUsers->GetSelectedItems() : QList<Ref<IBasicSizeData>>();
        if (lSelected.isEmpty() || !lSelected.first())
          return;
        const QString lUser = lSelected.first()->GetFormattedString(Own(vt_Name));
        CopyFileList(*lForm, [lUser](const Ref<IMetaDataFormatter>& pItem) {
          return TMainListActions::IsFileOfUser(pItem->GetFormattedString(Own(vt_Owner)), lUser);
        });
      },
      [lForm](TQivCustomAction* pSender) {
        pSender->setEnabled(SelectedCount(lForm->Presenter(PresenterIDUsersList)) == 1);
      });
  AddListAction(
      pForm, "CmdListToClipboard", "Copy to &Clipboard", "Export",
      ResStr("Copy the content of the right pane to the clipboard, to paste it into other applications."),
      [lForm](TQivCustomAction*) {
        TPresenterID lId;
        const Ref<IHierarchicalElement> lNode = lForm->CurrentNode();
        const Ref<IElementPresenter> lList =
            TMainListActions::ActiveListId(*lForm, lId) ? lForm->Presenter(lId) : nullptr;
        if (!lNode || !lList)
          return;
        TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(lNode, cmText, lForm->PresenterManager());
        lSettings.Presenter = {lList};
        CopyReports(lSettings, {});
      },
      lListUpdate);

  // ---- mail: the lists' actions send every visible list, the chart's every visible chart
  const auto lMailLists = [lForm](TQivCustomAction*) { MailViews(*lForm, InterfaceQueryOf<IListPresenter>()); };
  AddListAction(pForm, "DetailsListEmailAction", "E&mail", "Details",
                ResStr("Send the content of the \"Details\" view via email.") + QStringLiteral("\n\n") +
                    ResStr("If two or more items are selected, only the selected items will be exported."),
                lMailLists, lListUpdate);
  AddListAction(pForm, "Top100EmailAction", "E&mail", "Top Files",
                ResStr("Send the content of the \"Top Files\" view via email."), lMailLists, lListUpdate);
  AddListAction(pForm, "ExtensionsStatisticsEmailAction", "E&mail", "Extensions / Users",
                ResStr("Send the content of the \"Extensions\" view via email."), lMailLists, lListUpdate);
  AddListAction(pForm, "UserStatisticsEmailAction", "E&mail", "Extensions / Users",
                ResStr("Send the content of the \"Users\" view via email."), lMailLists, lListUpdate);
  AddListAction(
      pForm, "SendChartByMailAction", "&Email", "Chart",
      ResStr("Email the \"Chart\" view.") + QLatin1Char('|') +
          ResStr("Email the \"Chart\" view, visible in the right pane of the window."),
      [lForm](TQivCustomAction*) { MailViews(*lForm, InterfaceQueryOf<IChartPresenter>()); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentNode())); });

  // ---- number display and the details' check boxes
  // In a menu the items stand without their group's name, so each one says what it sets.
  auto* lDecimals = new QActionGroup(pForm.Window());
  const struct
  {
    const char* Name;
    const char* Caption;
    const char* Hint;
  } cDecimals[] = {
      {"Decimals0Action", "&0 decimal places", "Show values without decimals."},
      {"Decimals1Action", "&1 decimal place", "Show values using one decimal place."},
      {"Decimals2Action", "&2 decimal places", "Show values using two decimal places."},
      {"DecimalsAction", "&3 decimal places", "Show values using three decimal places."},
  };
  for (int lTag = 0; lTag < int(std::size(cDecimals)); ++lTag) {
    TQivCustomAction* lAction = AddListAction(
        pForm, cDecimals[lTag].Name, cDecimals[lTag].Caption, "Decimals", ResStr(cDecimals[lTag].Hint),
        [lTag](TQivCustomAction*) {
          if (TGlobalOptions* lSettings = MainSettings())
            lSettings->SetDecimals(lTag);
        },
        [lTag](TQivCustomAction* pSender) {
          pSender->setChecked(MainSettings() && MainSettings()->Decimals() == lTag);
        });
    lAction->setCheckable(true);
    lAction->setData(lTag);
    lDecimals->addAction(lAction);
  }
  AddListAction(
      pForm, "DetailsShowCheckboxes", "Show Chec&kboxes", "Details", ResStr("Display checkboxes in the Details view."),
      [](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = MainSettings()) {
          lSettings->SetShowCheckBoxesInDetails(!lSettings->ShowCheckBoxesInDetails());
          pSender->setChecked(lSettings->ShowCheckBoxesInDetails());
        }
      },
      [](TQivCustomAction* pSender) {
        pSender->setChecked(MainSettings() && MainSettings()->ShowCheckBoxesInDetails());
      })
      ->setCheckable(true);

  // ---- settings reset, administrator rights, wizard
  AddListAction(pForm, "ResetOptionsAction", "&Reset", "Options",
                ResStr("Reset the options of this software to the default settings."),
                [lForm](TQivCustomAction*) { ResetOptions(*lForm); }, {});
  AddListAction(
      pForm, "KorvalinAsAdminAction", "Start as admi&nistrator", "Tools",
      ResStr("Restart Korvalin with administrator privileges."),
      [lForm](TQivCustomAction*) {
        const QStringList lPaths = TElevatedScan::LocalRootPaths(lForm->Roots());
        if (!lPaths.isEmpty() && MainSettings())
          lForm->ScanStart().ElevatedScan()->Scan(lPaths);
      },
      [lForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = MainSettings();
        pSender->setVisible(!IsUserAnAdmin() && !(lSettings && lSettings->RestrictedMode()));
        // What runs with the rights are the window's local scans: without one there is nothing.
        pSender->setEnabled(!TElevatedScan::LocalRootPaths(lForm->Roots()).isEmpty());
      });
  // The wizard's handlers come with the wizard (CreateWizardAction).
  AddListAction(pForm, "ShowWizardAction", "Show first run wizard", "Help",
                ResStr("Show the wizard that guides you through your first steps."), {}, {});
}

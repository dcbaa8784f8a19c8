#include "gui/mainwindow/Korvalin.UI.Main.ExportActions.h"

#include "classification/Qiv.FileFilters.h"
#include "classification/Qiv.SaveDialogProperties.h"
#include "core/base/Qiv.Format.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.InputQuery.Files.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/mainwindow/Korvalin.UI.Main.ListActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.SettingsActions.h"
#include "gui/options/Korvalin.UI.InvalidMailSettings.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Clipboard.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Printer.h"
#include "reports/drawn/Qiv.ItemView.Exporting.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "reports/drawn/Qiv.Reports.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "settings/Korvalin.Options.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QTreeView>

// The family's helpers have a namespace of their own: the sources of this library are
// compiled together, where unnamed namespaces of different files meet.
namespace ExportActionsDetail {

// The options-dialog pages the customize action is opened at while a print or a mail runs.
constexpr int cPrintOptionsPage = 8;
constexpr int cEmailOptionsPage = 16;

const char* const cTagProperty = "Tag";

const char* const cNoOptionsDialog =
    "The options dialog is not part of this program: its export and print pages cannot be opened.";
const char* const cNoPrintSetup =
    "The printer setup is not part of this program: reports print on the system's default printer.";
const char* const cNoMailExporter = "This program sends no reports by e-mail: no mail exporter is registered in it.";

int Tag(const QAction* pAction)
{
  return pAction ? pAction->property(cTagProperty).toInt() : 0;
}

void SetTag(QAction* pAction, int pTag)
{
  if (pAction)
    pAction->setProperty(cTagProperty, pTag);
}

// Sets the tag of pAction for the length of a call.
class TTagScope
{
public:
  TTagScope(QAction* pAction, int pTag)
      : fAction(pAction)
  {
    SetTag(fAction, pTag);
  }
  ~TTagScope() { SetTag(fAction, 0); }
  TTagScope(const TTagScope&) = delete;
  TTagScope& operator=(const TTagScope&) = delete;

private:
  QAction* fAction;
};

// The hourglass while a handler works.
class TWaitCursor
{
public:
  TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

bool Restricted()
{
  const TGlobalOptions* lSettings = MainSettings();
  return lSettings && lSettings->RestrictedMode();
}

// A copy of the medium's settings as the settings hold them now.
Ref<TMediaSettings> MediaSettingsOf(TMediaType pMediaType)
{
  const std::shared_ptr<const TModelSettings> lOptions = TModelSettings::Current();
  if (const Ref<IMediaOptions> lMedia = Supports<IMediaOptions>(lOptions->MediaOptions))
    if (const Ref<TMediaSettings> lItem = lMedia->GetItem(pMediaType))
      return Make<TMediaSettings>(lItem.get());
  return Make<TMediaSettings>(pMediaType);
}

// The visible presenters that answer I, in registration order.
template <class I>
QList<Ref<IElementPresenter>> VisiblePresenters(const IMainWindowContext& pForm)
{
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  return lManager ? lManager->GetPresenters({InterfaceQueryOf<I>()}, true, {}) : QList<Ref<IElementPresenter>>();
}

template <class I>
Ref<IElementPresenter> FirstVisiblePresenter(const IMainWindowContext& pForm)
{
  const QList<Ref<IElementPresenter>> lPresenters = VisiblePresenters<I>(pForm);
  return lPresenters.isEmpty() ? nullptr : lPresenters.constFirst();
}

Ref<IElementPresenter> TreePresenter(const IMainWindowContext& pForm)
{
  Ref<IElementPresenter> lTree;
  if (const Ref<IElementPresenterManager> lManager = pForm.PresenterManager())
    lManager->TryGetPresenter(PresenterIDScantree, lTree);
  return lTree;
}

QString FullPath(const Ref<IInterface>& pItem)
{
  if (const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(pItem))
    return lFormatter->GetFormattedString(Own(vt_FullPath));
  return QString();
}

// A chart with content is shown: the current node's value in the column of the view mode
// is not zero, or the history chart is on screen.
bool ChartWithContentShown(const IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  const TGlobalOptions* lSettings = MainSettings();
  if (lNode && lSettings && lNode->GetPlainValue(lSettings->ViewMode()) != 0)
    return true;
  return pForm.IsPresenterVisible(PresenterIDHistoryChart);
}

bool IsChartAvailableForAction(const IMainWindowContext& pForm)
{
  return ChartWithContentShown(pForm) && FirstVisiblePresenter<IChartPresenter>(pForm);
}

// Enabled when a current root exists and a chart with content or the top-files list is
// shown.
bool RightPanePrintable(const IMainWindowContext& pForm)
{
  return pForm.CurrentRoot() && (ChartWithContentShown(pForm) || pForm.IsPresenterVisible(PresenterIDTopFilesList));
}

// The file kind a save dialog offers for a medium.
TFileFilter FileFilterOf(TMediaType pMedium)
{
  switch (pMedium) {
  case cmExcel: return ffExcelSave;
  case cmText: return ffText;
  case cmHTML: return ffHtml;
  case cmCSV: return ffCsv;
  case cmPDF: return ffPdf;
  case cmXML: return ffxmlZippedSave;
  case cmSQLite: return ffSQLite;
  default: throw EUnknownEnumException::CreateForValue(pMedium);
  }
}

// The media of an export dialog; the empty set stands for Excel, text, HTML, CSV and PDF.
QList<TMediaType> OfferedMedia(const QList<TMediaType>& pMedia)
{
  return pMedia.isEmpty() ? QList<TMediaType>{cmExcel, cmText, cmHTML, cmCSV, cmPDF} : pMedia;
}

TFileFilters FileFiltersOf(const QList<TMediaType>& pMedia)
{
  TFileFilters lFilters;
  for (const TMediaType lMedium : OfferedMedia(pMedia))
    lFilters.Include(FileFilterOf(lMedium));
  return lFilters;
}

// The folder an export dialog starts in: the folder of the last file exported in this run
// while it exists, else the user's home folder (never the working folder).
QString ExportStartFolder()
{
  const TGlobalOptions* lSettings = MainSettings();
  const QString lLast = lSettings ? lSettings->LastExportPath() : QString();
  return !lLast.isEmpty() && QFileInfo(lLast).isDir() ? lLast : QDir::homePath();
}

// Remembers the folder of pFileName for the next export dialog.
void RememberExportFolder(const QString& pFileName)
{
  if (TGlobalOptions* lSettings = MainSettings(); lSettings && !pFileName.isEmpty())
    lSettings->SetLastExportPath(QFileInfo(pFileName).absolutePath());
}

// What an export dialog exports: the views of the window (a branch report) or one view.
struct TExportSource
{
  Ref<IElementPresenterManager> PresenterManager;
  Ref<IElementPresenter> Presenter;
};

// The export dialog: a save dialog offering the file types of the media, with a button
// that runs the customize action; the chosen file is written by the exporter of its type.
// A branch report runs as a work item on the global pool; one view (a list, read from its
// window) is written at once. The last report type is remembered.
void UIExport(IMainWindowContext& pForm, const Ref<IHierarchicalElement>& pElement, const TExportSource& pSource,
              const QList<TMediaType>& pMedia, QAction* pCustomizeAction)
{
  if (!pElement)
    return;
  TQivSaveDialogProperties lProperties;
  lProperties.Create(TPath::ApplicationTitle() + QLatin1Char(' ') + ResStr("Export"), FileFiltersOf(pMedia),
                     FileFilterOf(OfferedMedia(pMedia).constFirst()));
  lProperties.FileName = TQivExportHelper::GetFileNameFromScanPath(FullPath(Ref<IInterface>(pElement)),
                                                                   Ref<IInterface>(pSource.Presenter));
  lProperties.ShowFileTypeExtensions = true;
  lProperties.DefaultFolder = ExportStartFolder();
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(pForm.Window(), lProperties, pCustomizeAction))
    return;
  const QString lFileName = lProperties.FileName;
  if (lFileName.isEmpty())
    return;
  RememberExportFolder(lFileName);
  TFileFilter lType = lProperties.FileFilterSelected;
  if (lType == ffUndefined || lType == ffAllFiles)
    lType = TFileFilterHelper::GetFileType(lFileName);
  if (TGlobalOptions* lSettings = MainSettings())
    lSettings->SetLastReportType(lType);
  ShowingErrors([&] {
    if (pSource.Presenter) {
      (void)TQivExportHelper::PerformExport(pElement, lFileName, lType, pSource.Presenter);
      return;
    }
    const TMediaType lMedium = TFileFilterHelper::ToMediaType(lType);
    TQivExportHelper::PerformExportAsync(
        pElement, lFileName, lMedium,
        TQivExportHelper::ConstructExportSettings(pElement, lMedium, pSource.PresenterManager));
  });
}

// The reports of a clipboard copy, one format each: the text, the rows as HTML, the CSV.
void PutReportsOnClipboard(const QList<TClipboardTextExport::TClipboardFormat>& pReports)
{
  auto* lData = new QMimeData();
  for (const TClipboardTextExport::TClipboardFormat& lFormat : pReports) {
    if (lFormat.Name == QLatin1String("CF_Text"))
      lData->setText(lFormat.Text);
    else if (lFormat.Name == QLatin1String("HTML Format"))
      lData->setHtml(lFormat.Text);
    else if (lFormat.Name == QLatin1String("CSV"))
      lData->setData(QStringLiteral("text/csv"), lFormat.Text.toUtf8());
  }
  QGuiApplication::clipboard()->setMimeData(lData);
}

// The text report of pElement with the directory tree as its only view, following what
// the tree shows expanded (the text medium's depth), onto the clipboard.
void CopyBranchToClipboard(const IMainWindowContext& pForm, const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return;
  TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(pElement, cmText, pForm.PresenterManager());
  lSettings.Presenter.clear();
  if (const Ref<IElementPresenter> lTree = TreePresenter(pForm))
    lSettings.Presenter.append(Ref<IInterface>(lTree));
  ShowingErrors([&] { PutReportsOnClipboard(TClipboardTextExport::GetReports(lSettings, {})); });
}

// Prints pNode through the printer exporter: with pPresenters as its views, else the
// printer medium's. A print the user cancels or that finds no printer ends silently; other
// errors are shown.
void PrintExport(const IMainWindowContext& pForm, const Ref<IHierarchicalElement>& pNode, TPrintProperties pProperties,
                 const TExportPresenters& pPresenters = {})
{
  if (!pNode)
    return;
  TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(pNode, cmPrinter, pForm.PresenterManager());
  if (!pPresenters.isEmpty())
    lSettings.Presenter = pPresenters;
  Ref<TPrinterExport> lExporter = Make<TPrinterExport>(pProperties);
  // A cancelled print, or one without a printer (the user has been told), ends silently.
  ShowingErrors([&] {
    lExporter->PerformExport(lSettings);
    lExporter->Dispose();
  });
  lExporter = nullptr; // the job ends, and prints, when the exporter goes
}

// The window's one print routine of a node: the customize action opens the print page
// meanwhile.
void PrintNode(IMainWindowContext& pForm, TPrintProperties pProperties)
{
  const TTagScope lTag(pForm.Action(QStringLiteral("CustomizeExportAction")), cPrintOptionsPage);
  PrintExport(pForm, pForm.CurrentNode(), pProperties);
}

// The current node's report in the print preview's window, which prints it; the customize
// action opens the print page meanwhile (also from the window's "Customize Print..." and its
// page setup). A print cancelled there ends silently.
void PreviewNode(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  if (!lNode)
    return;
  const TTagScope lTag(pForm.Action(QStringLiteral("CustomizeExportAction")), cPrintOptionsPage);
  const TExportSettings lSettings =
      TQivExportHelper::ConstructExportSettings(lNode, cmPrinter, pForm.PresenterManager());
  // "Customize Print..." and the preview's page setup show the options dialog's print page;
  // without an options dialog there is no such command and the preview's own page setup stays.
  TQivCustomAction* const lCustomize = pForm.Action(QStringLiteral("CustomizeExportAction"));
  if (lCustomize)
    lCustomize->Update();
  std::function<void()> lOpenPrintSettings;
  if (lCustomize && lCustomize->isEnabled())
    lOpenPrintSettings = [lCustomize] {
      lCustomize->Update();
      if (lCustomize->isEnabled())
        lCustomize->Execute();
    };
  const Ref<TPrintPreviewExport> lExporter =
      Make<TPrintPreviewExport>(TPrintProperties{}, lOpenPrintSettings, pForm.PresenterManager());
  ShowingErrors([&] { lExporter->PerformExport(lSettings); });
  lExporter->Dispose();
}

// The visible lists and, with pCharts, the visible charts after them, as the views of one
// print; nothing is printed when there is none.
void PrintViews(IMainWindowContext& pForm, QAction* pSender, bool pLists, bool pCharts)
{
  const TWaitCursor lWait;
  TExportPresenters lViews;
  if (pLists)
    for (const Ref<IElementPresenter>& lPresenter : VisiblePresenters<IListPresenter>(pForm))
      lViews.append(Ref<IInterface>(lPresenter));
  if (pCharts)
    for (const Ref<IElementPresenter>& lPresenter : VisiblePresenters<IChartPresenter>(pForm))
      lViews.append(Ref<IInterface>(lPresenter));
  if (lViews.isEmpty())
    return;
  PrintExport(pForm, pForm.CurrentNode(), Tag(pSender) == 0 ? TPrintProperties{ppShowPrintDialog} : TPrintProperties{},
              lViews);
}

// One report of every scan (the grouped-scans root left out) with the printer medium's
// views, printed on a worker through one printer exporter.
void PrintReportForAll(IMainWindowContext& pForm)
{
  Ref<IQivPrintDialog> lDialog;
  if (TQivGlobalContainer::TryResolve<IQivPrintDialog>(lDialog) && lDialog &&
      !lDialog->Execute(TPrinterHelper::Printer(), 0, 2147483647, true))
    return;
  pForm.SetStatusText(ResStr("Printing") + QStringLiteral(" ..."));
  const TWaitCursor lWait;
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(nullptr, cmPrinter, lManager);
  // Charts, then the directory tree, then lists: the registered views of the medium's ids.
  const TPresenterIDs lIds = MediaSettingsOf(cmPrinter)->PresenterIDs();
  lSettings.Presenter.clear();
  if (lManager) {
    for (const auto& lKind : {InterfaceQueryOf<IChartPresenter>(), InterfaceQueryOf<IDirectoryTreeBasePresenter>(),
                              InterfaceQueryOf<IListPresenter>()})
      for (const Ref<IElementPresenter>& lPresenter : lManager->GetPresenters({lKind}, false, lIds))
        if (!lSettings.Presenter.contains(Ref<IInterface>(lPresenter)))
          lSettings.Presenter.append(Ref<IInterface>(lPresenter));
  }
  QList<Ref<IHierarchicalRoot>> lRoots;
  if (const Ref<IScanRoots> lList = pForm.Roots()) {
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = lList->GetEnumerator();
    while (lEnumerator->MoveNext())
      if (const Ref<IHierarchicalRoot> lRoot = lEnumerator->GetCurrent())
        lRoots.append(lRoot);
  }
  TExportWorkItem::CreateAndQueue([lSettings, lRoots]() mutable {
    const Ref<TPrinterExport> lExporter = Make<TPrinterExport>();
    for (const Ref<IHierarchicalRoot>& lRoot : lRoots) {
      if ((lRoot->GetState() & rsVirtual) != 0)
        continue;
      lSettings.RootFolder = Ref<IInterface>(lRoot->GetRootFolder());
      lExporter->PerformExport(lSettings);
    }
    lExporter->Dispose();
    return TExportResult();
  });
}

// The question after a mail export refused its settings: its first button runs pAction
// (the window's customize action, at the e-mail page).
void ShowInvalidEmailSettingsDialog(const QString& pMessage, QAction* pAction)
{
  if (!AskToReviewMailSettings(pMessage) || !pAction)
    return;
  if (auto* lCustom = qobject_cast<TQivCustomAction*>(pAction)) {
    lCustom->Update();
    if (lCustom->isEnabled())
      lCustom->Execute();
  }
}

// The window's trees and lists (the controls whose selected items have paths).
QAbstractItemView* PathView(const IMainWindowContext& pForm, QWidget* pControl)
{
  auto* lView = qobject_cast<QAbstractItemView*>(pControl);
  if (!lView || !pForm.Window()->isAncestorOf(lView))
    return nullptr;
  if (lView == pForm.DirectoryTree() || qobject_cast<TListPresenterView*>(lView))
    return lView;
  return nullptr;
}

// The full paths of the selected items of pView, one a line, in selection order.
QString SelectedPaths(const IMainWindowContext& pForm, QAbstractItemView* pView)
{
  QString lText;
  const QItemSelectionModel* lSelection = pView->selectionModel();
  if (!lSelection)
    return lText;
  const auto* lTreeModel =
      pView == pForm.DirectoryTree() ? qobject_cast<TDirectoryTreeModel*>(pView->model()) : nullptr;
  for (const QModelIndex& lIndex : lSelection->selectedRows()) {
    const Ref<IInterface> lItem =
        lTreeModel ? Ref<IInterface>(lTreeModel->ElementOf(lIndex)) : TListPresenterView::ElementOf(lIndex);
    const QString lPath = FullPath(lItem);
    if (!lPath.isEmpty())
      lText += lPath + QStringLiteral("\r\n");
  }
  // Trailing white space (up to U+0020) goes.
  qsizetype lEnd = lText.size();
  while (lEnd > 0 && lText.at(lEnd - 1).unicode() <= 0x20)
    --lEnd;
  lText.truncate(lEnd);
  return lText;
}

void ExportCurrentList(IMainWindowContext& pForm, TFileFilter pKind)
{
  const Ref<IElementPresenter> lList = FirstVisiblePresenter<IListPresenter>(pForm);
  if (!lList)
    return;
  Ref<IElementPresenter> lDetails;
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  const bool lIsDetails = lManager && lManager->TryGetPresenter(PresenterIDDetailsList, lDetails) && lDetails == lList;
  QList<TMediaType> lMedia;
  if (pKind != ffUndefined)
    lMedia.append(TFileFilterHelper::ToMediaType(pKind));
  UIExport(pForm, pForm.CurrentNode(), {nullptr, lList}, lMedia,
           lIsDetails ? pForm.Action(QStringLiteral("CustomizeExportAction")) : nullptr);
}

// Enabled while the visible list has a row; the default action names the list.
void ListGeneralActionUpdate(const IMainWindowContext& pForm, TQivCustomAction* pSender, bool pNamesTheList)
{
  const Ref<IElementPresenter> lList = FirstVisiblePresenter<IListPresenter>(pForm);
  const Ref<IListPresenterCells> lCells = Supports<IListPresenterCells>(lList);
  const TListTree* lTree = lCells ? lCells->GetListTree() : nullptr;
  pSender->setEnabled(!Restricted() && lTree && lTree->RootNodeCount() > 0);
  if (!pNamesTheList)
    return;
  const Ref<IHasTitle> lTitle = Supports<IHasTitle>(lList);
  pSender->setText(lTitle ? ResStr("Export {0}").replace(QStringLiteral("{0}"), lTitle->GetTitle())
                          : ResStr("&Export"));
}

void SaveDriveListWithDialog(IMainWindowContext& pForm, TFileFilter pKind)
{
  const QString lFileName = TInputQueryFiles::PromptForFileNames(
      {ffAllFiles, ffText, ffCsv, ffExcelSave}, pKind, TPath::ApplicationTitle() + QLatin1Char(' ') + ResStr("Export"),
      {}, true, ExportStartFolder());
  if (lFileName.isEmpty())
    return;
  RememberExportFolder(lFileName);
  ShowingErrors([&] { pForm.MainCore()->SaveDriveList(lFileName); });
}

// The chart into a picture file: the chart draws itself.
bool ExportChartToFile(const IMainWindowContext& pForm, const Ref<IElementPresenter>& pPresenter,
                       const QString& pFileName)
{
  const Ref<IImageFileExportable> lExportable = Supports<IImageFileExportable>(pPresenter);
  if (!lExportable)
    return false;
  return lExportable->ExportToImageFile(
      TExportOptions::Create(Ref<IHierarchicalObject>(pForm.CurrentNode()), pFileName));
}

void SaveChartActionExecute(IMainWindowContext& pForm)
{
  TGlobalOptions* lSettings = MainSettings();
  TQivSaveDialogProperties lProperties = TQivSaveDialogProperties::GraphicExport(
      TPath::ApplicationTitle() + QStringLiteral(" Chart"), lSettings && lSettings->OpenSavedFiles());
  lProperties.DefaultFolder = ExportStartFolder();
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(pForm.Window(), lProperties))
    return;
  if (lSettings)
    lSettings->SetOpenSavedFiles(lProperties.CheckState1);
  const QString lFileName = lProperties.FileName;
  if (lFileName.isEmpty())
    return;
  RememberExportFolder(lFileName);
  // A picture is replaced or left alone, never appended to.
  if (QFileInfo::exists(lFileName) &&
      TQivExportHelper::ShowAppendOverrideDialog(lFileName) != TFileExistsUserSelection::Overwrite)
    return;
  ShowingErrors([&] {
    if (ExportChartToFile(pForm, FirstVisiblePresenter<IChartPresenter>(pForm), lFileName) && lProperties.CheckState1)
      TProcess::OpenDocument(lFileName);
  });
}

void SetTitleActionExecute(IMainWindowContext& pForm)
{
  const QAbstractItemView* lTree = pForm.DirectoryTree();
  if (!lTree || !lTree->selectionModel() || !lTree->selectionModel()->hasSelection())
    return;
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  const Ref<IRenamable> lRenamable = Supports<IRenamable>(lRoot);
  if (!lRenamable)
    return;
  QString lTitle = lRoot->GetFormattedString(Own(vt_Title));
  if (!TInputQuery::QueryString(ResStr("Enter Title"), ResStr("Please enter a new title for this scan:"), lTitle))
    return;
  lRenamable->Rename(lTitle);
  pForm.RefreshViews(ualFull);
}

void SetExportTitleActionExecute()
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  QString lTitle = lSettings->ExportTitle();
  if (TInputQuery::QueryString(ResStr("Enter Title"),
                               ResStr("Please enter a title to include with the header of an export:"), lTitle))
    lSettings->SetExportTitle(lTitle);
}

void CopyListOfFilesActionExecute(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  if (!lNode)
    return;
  pForm.SetStatusText(Format(ResStr("Copying file list for \"%s\" to the clipboard. This may take a while ..."),
                             {FullPath(Ref<IInterface>(lNode))}));
  if (TQivStatusBar* lStatus = pForm.StatusBar())
    lStatus->repaint();
  TExportSettings lSettings = TQivExportHelper::ConstructExportSettings(lNode, cmText, pForm.PresenterManager(),
                                                                        TRecursionLevel::Unrestricted());
  lSettings.RecursionLevel.QueryablePresenter = nullptr;
  lSettings.Presenter.clear();
  if (const Ref<IElementPresenter> lTree = TreePresenter(pForm))
    lSettings.Presenter.append(Ref<IInterface>(lTree));
  const TMetaDataFormatterPredicate lFilesOnly = [](const Ref<IMetaDataFormatter>& pItem) {
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pItem);
    return lObject && lObject->GetHierarchicalObjectType() == htFile;
  };
  ShowingErrors([&] { PutReportsOnClipboard(TClipboardTextExport::GetReports(lSettings, lFilesOnly)); });
  pForm.SetStatusText(QString());
}

// ---- the shown tree or list view as text

// The view the view commands act on: the directory tree while it has the window's focus, else the
// list of the page shown, else the tree; nil when none of them is shown with rows.
QAbstractItemView* ShownItemView(const IMainWindowContext& pForm)
{
  QAbstractItemView* lTree = pForm.DirectoryTree();
  QAbstractItemView* lList = TMainListActions::ActiveListView(pForm);
  const auto lShown = [](const QAbstractItemView* pView) {
    return pView && pView->isVisible() && pView->model() && pView->model()->rowCount(pView->rootIndex()) > 0;
  };
  // The window's focus child, also while another window is active.
  const QWidget* lFocus = pForm.Window()->focusWidget();
  if (lShown(lTree) && lFocus && (lFocus == lTree || lTree->isAncestorOf(lFocus)))
    return lTree;
  if (lShown(lList))
    return lList;
  return lShown(lTree) ? lTree : nullptr;
}

// What pView shows of its model: the visible columns in display order, its expansion and
// its selection. The shape refers to the view: use it while the view is there.
TItemViewShape ShapeOfView(const QAbstractItemView& pView)
{
  TItemViewShape lShape;
  const auto* lTree = qobject_cast<const QTreeView*>(&pView);
  const QHeaderView* lHeader = nullptr;
  if (lTree)
    lHeader = lTree->header();
  else if (const auto* lTable = qobject_cast<const QTableView*>(&pView))
    lHeader = lTable->horizontalHeader();
  const int lCount = pView.model()->columnCount(pView.rootIndex());
  if (lHeader) {
    for (int lVisual = 0; lVisual < lHeader->count(); ++lVisual) {
      const int lLogical = lHeader->logicalIndex(lVisual);
      if (lLogical >= 0 && lLogical < lCount && !lHeader->isSectionHidden(lLogical))
        lShape.Columns.append(lLogical);
    }
  } else if (lCount > 0)
    lShape.Columns = {0};
  if (lTree)
    lShape.IsExpanded = [lTree](const QModelIndex& pIndex) { return lTree->isExpanded(pIndex); };
  if (const QItemSelectionModel* lSelection = pView.selectionModel()) {
    lShape.IsSelected = [lSelection](const QModelIndex& pIndex) {
      return lSelection->isRowSelected(pIndex.row(), pIndex.parent());
    };
    lShape.SelectedCount = int(lSelection->selectedRows().size());
  }
  return lShape;
}

// The shown view's rows on the clipboard as text, as an HTML table and as CSV.
void CopyShownView(const IMainWindowContext& pForm)
{
  const QAbstractItemView* lView = ShownItemView(pForm);
  if (!lView)
    return;
  const TItemViewShape lShape = ShapeOfView(*lView);
  QList<TClipboardTextExport::TClipboardFormat> lFormats;
  for (const auto& [lType, lName] :
       {std::pair{ffText, "CF_Text"}, std::pair{ffHtml, "HTML Format"}, std::pair{ffCsv, "CSV"}}) {
    const TVtExportSettings lSettings = ViewExportSettings(lType, lView->accessibleName(), lShape, false, false);
    QString lText = GetTextualRepresentation(*lView->model(), lShape, lSettings, lView->rootIndex());
    // Plain text on this desktop's clipboard has LF line ends, as the reports' copies have.
    if (lType == ffText)
      lText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lFormats.append({QString::fromLatin1(lName), lText});
  }
  PutReportsOnClipboard(lFormats);
}

// The shown view's rows in a text, CSV or HTML file, as the copy gives them: the save dialog
// of the exports, with "selected only" while more than one row is selected; an existing file
// is appended to or replaced as the user says (the medium's AppendtoFiles keeps the answer).
void ExportShownView(IMainWindowContext& pForm)
{
  const QAbstractItemView* lView = ShownItemView(pForm);
  if (!lView)
    return;
  const TItemViewShape lShape = ShapeOfView(*lView);
  TGlobalOptions* lSettings = MainSettings();
  const QString lTitle = lView->accessibleName();
  TFileFilter lLast = lSettings ? lSettings->LastReportType() : ffText;
  if (lLast != ffText && lLast != ffCsv && lLast != ffHtml)
    lLast = ffText;
  TQivSaveDialogProperties lProperties;
  lProperties.Create(TPath::ApplicationTitle() + QLatin1Char(' ') + lTitle, {ffText, ffHtml, ffCsv, ffAllFiles}, lLast);
  lProperties.FileName =
      TQivExportHelper::GetFileNameFromScanPath(FullPath(Ref<IInterface>(pForm.CurrentNode())), {}).trimmed();
  lProperties.ShowFileTypeExtensions = true;
  lProperties.DefaultFolder = ExportStartFolder();
  const bool lSelection = lShape.SelectedCount > 1;
  if (lSelection) {
    lProperties.CheckBoxCaption1 = ResStr("E&xport selected only");
    lProperties.CheckState1 = true;
  }
  lProperties.CheckBoxCaption2 = ResStr("O&pen file after saving");
  lProperties.CheckState2 = lSettings && lSettings->OpenSavedFiles();
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(pForm.Window(), lProperties) || lProperties.FileName.isEmpty())
    return;
  const QString lFileName = lProperties.FileName;
  RememberExportFolder(lFileName);
  TFileFilter lType = lProperties.FileFilterSelected;
  if (lType != ffText && lType != ffCsv && lType != ffHtml)
    lType = TFileFilterHelper::GetFileType(lFileName);
  if (lType != ffCsv && lType != ffHtml)
    lType = ffText;
  const TMediaType lMedium = TFileFilterHelper::ToMediaType(lType);
  if (lSettings) {
    lSettings->SetLastReportType(lType);
    lSettings->SetOpenSavedFiles(lProperties.CheckState2);
  }
  const Ref<TMediaSettings> lMediumSettings =
      lSettings && lSettings->Media() ? lSettings->Media()->GetItem(lMedium) : nullptr;
  // An existing file (or a link there) is appended to or replaced as the user says.
  if (const QFileInfo lTarget(lFileName); lTarget.exists() || lTarget.isSymLink()) {
    const TFileExistsUserSelection lAnswer = TQivExportHelper::ShowAppendOverrideDialog(lFileName);
    if (lAnswer == TFileExistsUserSelection::Abort)
      return;
    if (lMediumSettings)
      lMediumSettings->SetAppendtoFiles(lAnswer == TFileExistsUserSelection::Append);
  }
  const bool lAppend = lMediumSettings ? lMediumSettings->AppendtoFiles() : MediaSettingsOf(lMedium)->AppendtoFiles();
  ShowingErrors([&] {
    const TWaitCursor lWait;
    const TVtExportSettings lViewSettings =
        ViewExportSettings(lType, lTitle, lShape, lSelection && lProperties.CheckState1, false);
    SaveTextualRepresentation(lFileName, lType,
                              GetTextualRepresentation(*lView->model(), lShape, lViewSettings, lView->rootIndex()),
                              lTitle, lAppend);
    if (lProperties.CheckState2)
      TProcess::OpenDocument(lFileName);
  });
}

} // namespace ExportActionsDetail

void CreateExportActions(IMainWindowContext& pForm)
{
  using namespace ExportActionsDetail;
  IMainWindowContext* lForm = &pForm;
  const auto lExportUpdate = [lForm](TQivCustomAction* pSender) {
    pSender->setEnabled(!Restricted() && lForm->CurrentRoot());
  };

  // The branch as a file, in the media of each action.
  const struct
  {
    const char* Name;
    const char* Caption;
    const char* Hint;
    QKeyCombination Key;
    QList<TMediaType> Media;
  } cFileExports[] = {
      {"ExportSaveAsTextAction",
       "Plain &text",
       "Export directory tree (left pane) to a text file with a user-friendly formatting.",
       Qt::CTRL | Qt::SHIFT | Qt::Key_T,
       {cmText}},
      {"ExportSaveAsCsvAction",
       "&CSV file",
       "Export directory tree (left pane) to a CSV file (comma separated values).",
       QKeyCombination(),
       {cmCSV}},
      {"ExportSaveAsHtmlAction",
       "&HTML file",
       "Export directory tree (left pane) to an HTML file.",
       Qt::CTRL | Qt::Key_H,
       {cmHTML}},
      {"ExportExcelAction",
       "&Excel file",
       "Export directory tree (left pane) to an Excel workbook.",
       Qt::CTRL | Qt::Key_E,
       {cmExcel}},
      {"ExportSavePdfAction",
       "&PDF File",
       "Export directory tree (left pane) to a PDF report",
       QKeyCombination(),
       {cmPDF}},
      {"ExportSaveAsAction", "&Export", "Export the data of the current branch to a file.", QKeyCombination(), {}},
  };
  for (const auto& lEntry : cFileExports) {
    const QList<TMediaType> lMedia = lEntry.Media;
    TQivCustomAction* lAction = pForm.AddAction(
        QString::fromLatin1(lEntry.Name), QString::fromLatin1(lEntry.Caption),
        [lForm, lMedia](TQivCustomAction*) {
          UIExport(*lForm, lForm->CurrentNode(), {lForm->PresenterManager(), nullptr}, lMedia,
                   lForm->Action(QStringLiteral("CustomizeExportAction")));
        },
        lExportUpdate);
    lAction->setToolTip(ResStr(lEntry.Hint));
    if (lEntry.Key != QKeyCombination())
      lAction->setShortcut(QKeySequence(lEntry.Key));
  }

  // The text report of the current root's top folder, as the tree shows it, on the clipboard.
  pForm
      .AddAction(
          QStringLiteral("ExportClipboardAction"), QStringLiteral("Copy to clipboar&d"),
          [lForm](TQivCustomAction*) {
            if (const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot())
              CopyBranchToClipboard(*lForm, lRoot->GetRootFolder());
          },
          lExportUpdate)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

  // The rows of the tree or list shown, as that view shows them, on the clipboard.
  pForm.AddAction(
      QStringLiteral("ViewCopyToClipboardAction"), QStringLiteral("&Copy to Clipboard"), QStringLiteral("Export"),
      ResStr("Copy the content to the clipboard"),
      [lForm](TQivCustomAction*) { ShowingErrors([lForm] { CopyShownView(*lForm); }); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(ShownItemView(*lForm) != nullptr); });
  // The same rows in a text, CSV or HTML file.
  pForm.AddAction(
      QStringLiteral("ViewExportToFileAction"), QStringLiteral("E&xport as Shown..."), QStringLiteral("Export"),
      ResStr("Export the content to a file as it is shown"),
      [lForm](TQivCustomAction*) { ShowingErrors([lForm] { ExportShownView(*lForm); }); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(!Restricted() && ShownItemView(*lForm) != nullptr); });

  pForm.AddAction(
      QStringLiteral("ExportEmailAction"), QStringLiteral("Send b&y email"),
      [lForm](TQivCustomAction*) {
        try {
          TQivExportHelper::PerformEmailExport(lForm->CurrentNode(), lForm->PresenterManager());
        } catch (const EInvalidMailSettings& E) {
          QAction* lCustomize = lForm->Action(QStringLiteral("CustomizeExportAction"));
          const TTagScope lTag(lCustomize, cEmailOptionsPage);
          ShowInvalidEmailSettingsDialog(E.Message(), lCustomize);
        }
      },
      [lForm](TQivCustomAction* pSender) {
        const bool lMailer =
            TQivGlobalContainer::IsRegistered<IExportMaster>(TMediaTypeHelper::ToCommandLineName(cmMail));
        pSender->setEnabled(lMailer && !Restricted() && lForm->CurrentNode());
        pSender->setToolTip(lMailer ? QString() : ResStr(cNoMailExporter));
      });

  // The options dialog's export pages: the print page, or the page the action's tag names
  // while a print or a mail runs. The printer setup is not part of this program.
  TQivCustomAction* lCustomize = pForm.AddAction(
      QStringLiteral("CustomizeExportAction"), QStringLiteral("Custo&mize Export"),
      [](TQivCustomAction* pSender) {
        const int lTag = Tag(pSender);
        ShowOptionsPage(lTag != 0 ? lTag : cPrintOptionsPage);
      },
      [](TQivCustomAction* pSender) {
        UpdateOptionsDialogAction(pSender, ResStr("Customize the formatting and contents of the exports."));
      });
  lCustomize->setText(QStringLiteral("\u2699 ") + ResStr("Custo&mize Export"));
  SetTag(lCustomize, 0);
  // Page setup: the margins and the orientation on the options dialog's print page.
  pForm.AddAction(
      QStringLiteral("PageSetupAction"), QStringLiteral("Pa&ge setup"),
      [](TQivCustomAction*) { ShowOptionsPage(cPrintOptionsPage); },
      [](TQivCustomAction* pSender) {
        UpdateOptionsDialogAction(pSender, ResStr("Set the margins and the orientation of printed reports."));
      });
  for (const auto& [lName, lCaption, lHint] : {std::tuple{"PrintCustomizeAction", "Customize report", cNoOptionsDialog},
                                               std::tuple{"PrintSetupAction", "P&rint setup", cNoPrintSetup}}) {
    pForm
        .AddAction(
            QString::fromLatin1(lName), QString::fromLatin1(lCaption), [](TQivCustomAction*) {},
            [](TQivCustomAction* pSender) { pSender->setEnabled(false); })
        ->setToolTip(ResStr(lHint));
  }

  // Prints.
  const auto lNodeUpdate = [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentNode())); };
  pForm
      .AddAction(
          QStringLiteral("PrintAction"), QStringLiteral("&Print report"),
          [lForm](TQivCustomAction*) { PrintNode(*lForm, {ppShowPrintDialog}); }, lNodeUpdate)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  pForm.AddAction(
      QStringLiteral("PrintActionToolbar"), QStringLiteral("&Print report"),
      [lForm](TQivCustomAction*) { PrintNode(*lForm, {}); }, lNodeUpdate);
  // The preview of the current node's report, printed from the preview's window.
  pForm.AddAction(
      QStringLiteral("PrintPreviewAction"), QStringLiteral("&Print with preview"),
      [lForm](TQivCustomAction*) { PreviewNode(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        pSender->setEnabled(lForm->CurrentNode() && TQivGlobalContainer::IsRegistered<IQivPrintPreviewWindow>());
      });
  pForm.AddAction(
      QStringLiteral("PrintReportForAllAction"), QStringLiteral("Print report for &all"),
      [lForm](TQivCustomAction*) { PrintReportForAll(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IScanRoots> lRoots = lForm->Roots();
        pSender->setEnabled(lRoots && lRoots->GetCount() > 1);
      });
  const auto lRightPaneUpdate = [lForm](TQivCustomAction* pSender) { pSender->setEnabled(RightPanePrintable(*lForm)); };
  pForm.AddAction(
      QStringLiteral("CmdRightPanePrint"), QStringLiteral("&Print right pane"),
      [lForm](TQivCustomAction* pSender) { PrintViews(*lForm, pSender, true, true); }, lRightPaneUpdate);
  pForm.AddAction(
      QStringLiteral("PrintChartAction"), QStringLiteral("&Print chart"),
      [lForm](TQivCustomAction* pSender) { PrintViews(*lForm, pSender, false, true); }, lRightPaneUpdate);
  pForm.AddAction(
      QStringLiteral("PrintCurrentListAction"), QStringLiteral("&Print list"),
      [lForm](TQivCustomAction* pSender) { PrintViews(*lForm, pSender, true, false); },
      [](TQivCustomAction* pSender) { pSender->setEnabled(true); });

  // Titles.
  pForm.AddAction(
      QStringLiteral("SetTitleAction"), QStringLiteral("Set t&itle"),
      [lForm](TQivCustomAction*) { SetTitleActionExecute(*lForm); }, lNodeUpdate);
  pForm.AddAction(
      QStringLiteral("SetExportTitleAction"), QStringLiteral("Set export &title"),
      [](TQivCustomAction*) { SetExportTitleActionExecute(); },
      [](TQivCustomAction* pSender) { pSender->setEnabled(true); });

  // Clipboard copies.
  pForm.AddAction(
      QStringLiteral("CopyPathAction"), QStringLiteral("Copy &path to clipboard"),
      [lForm](TQivCustomAction*) {
        QWidget* lFocused = lForm->Window()->focusWidget();
        QAbstractItemView* lView = PathView(*lForm, lFocused);
        if (!lView)
          throw EInvalidOperation(QStringLiteral("CopyPathAction cannot be executed for control: ") +
                                  (lFocused ? lFocused->objectName() : QString()));
        QGuiApplication::clipboard()->setText(SelectedPaths(*lForm, lView));
      },
      [lForm](TQivCustomAction* pSender) {
        pSender->setEnabled(PathView(*lForm, lForm->Window()->focusWidget()) != nullptr);
      });
  pForm.AddAction(
      QStringLiteral("CopyListOfFilesAction"), QStringLiteral("Copy &list of files"),
      [lForm](TQivCustomAction*) { CopyListOfFilesActionExecute(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        pSender->setEnabled(!Restricted() && lForm->CurrentNode() && lRoot && (lRoot->GetState() & rsModifiable) != 0);
      });
  pForm.AddAction(
      QStringLiteral("CopyBranchDataAction"), QStringLiteral("Copy &branch data to clipboard"),
      [lForm](TQivCustomAction*) { CopyBranchToClipboard(*lForm, lForm->CurrentNode()); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(!Restricted() && lForm->CurrentNode()); });

  // The list of the page shown as a file.
  const struct
  {
    const char* Name;
    const char* Caption;
    TFileFilter Kind;
  } cListExports[] = {
      {"SaveListDefaultAction", "&Export", ffUndefined},  {"SaveListCsvAction", "CSV file", ffCsv},
      {"SaveListExcelAction", "Excel file", ffExcelSave}, {"SaveListHtmlAction", "&HTML file", ffHtml},
      {"SaveListPdfAction", "&PDF File", ffPdf},          {"SaveListTextAction", "Plain text", ffText},
  };
  for (const auto& lEntry : cListExports) {
    const TFileFilter lKind = lEntry.Kind;
    pForm.AddAction(
        QString::fromLatin1(lEntry.Name), QString::fromLatin1(lEntry.Caption),
        [lForm, lKind](TQivCustomAction*) { ExportCurrentList(*lForm, lKind); },
        [lForm, lKind](TQivCustomAction* pSender) { ListGeneralActionUpdate(*lForm, pSender, lKind == ffUndefined); });
  }

  // The drive list as a file.
  for (const auto& [lName, lCaption] :
       {std::pair{"DriveListSaveAction", "&Export"}, std::pair{"ExportDriveListToTxtAction", "&Text file"}}) {
    pForm.AddAction(QString::fromLatin1(lName), QString::fromLatin1(lCaption),
                    [lForm](TQivCustomAction*) { SaveDriveListWithDialog(*lForm, ffText); });
  }
  pForm.AddAction(QStringLiteral("ExportDriveListToCsvAction"), QStringLiteral("&Comma separated values (CSV)"),
                  [lForm](TQivCustomAction*) { SaveDriveListWithDialog(*lForm, ffCsv); });
  pForm.AddAction(QStringLiteral("ExportDriveListToExcelAction"), QStringLiteral("&Excel workbook"),
                  [lForm](TQivCustomAction*) { SaveDriveListWithDialog(*lForm, ffExcelSave); });

  // The chart shown as a picture.
  pForm.AddAction(
      QStringLiteral("SaveChartAction"), QStringLiteral("E&xport chart..."),
      [lForm](TQivCustomAction*) { SaveChartActionExecute(*lForm); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(IsChartAvailableForAction(*lForm)); });
}

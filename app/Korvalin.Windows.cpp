// The windows' part of korvalin-window (Korvalin.Windows.h): the widgets' application, the
// charts and treemaps of the main window, the windows' services.
#include "app/Korvalin.Windows.h"

#include "app/Korvalin.Startup.h"
#include "charts/Korvalin.Presenter.Charts.Folders.h"
#include "charts/Korvalin.Presenter.Charts.SizeArrays.h"
#include "charts/Korvalin.Presenter.Charts.h"
#include "charts/Qiv.Presenter.Charts.AgeOfFiles.h"
#include "charts/Qiv.Presenter.Charts.History.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/fileops/Qiv.UI.VizoZorerEvorizizuz.h"
#include "gui/foundation/Qiv.UI.Appearance.Settings.h"
#include "gui/foundation/Qiv.UI.DeviceCodeDialog.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "gui/foundation/Qiv.UI.PrintSetup.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "gui/pickers/Qiv.UI.ScanTargetBrowser.h"
#include "gui/printpreview/Qiv.UI.PrintPreview.h"
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.Shell.Controls.PropertiesDialog.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.PresenterIDs.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Printer.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "settings/Korvalin.Options.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "treemap/Korvalin.Presenter.Charts.Treemap.h"
#include "windows/search/Search.FileSearchStarter.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

using TPresenterFactory = std::function<Ref<IElementPresenter>(const TMainPresenterContext&)>;

// A chart's or treemap's factory: made only where the widgets' application runs, since they
// draw on hosts of their own.
template <typename TMake>
TPresenterFactory WithWidgets(TMake pMake)
{
  return [pMake](const TMainPresenterContext& pContext) -> Ref<IElementPresenter> {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      return nullptr;
    return Supports<IElementPresenter>(pMake(pContext));
  };
}

Ref<TQivChartViews> ChartViews()
{
  return Make<TQivChartViews>(nullptr, nullptr, nullptr);
}

Ref<TTreemapViews> TreemapViews()
{
  return Make<TTreemapViews>(static_cast<QWidget*>(nullptr));
}

} // namespace

void HandOverToWindowProgram(char**) {}

std::unique_ptr<QCoreApplication> CreateWidgetsApplication(int& pArgc, char** pArgv)
{
  auto lApplication = std::make_unique<QApplication>(pArgc, pArgv);
  PrepareMainThreadQueue();
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    InstallWindowedUserInterface(*lApplication);
  return lApplication;
}

bool IsWidgetsApplication(QCoreApplication* pApp)
{
  return qobject_cast<QApplication*>(pApp) != nullptr;
}

std::unique_ptr<QCoreApplication> CreateDrawingApplication(int& pArgc, char** pArgv)
{
  return std::make_unique<QGuiApplication>(pArgc, pArgv);
}

bool DrawsOffscreen()
{
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

TPresenterFactory DrawnPresenter(TPresenterID pId)
{
  if (pId == PresenterIDPieChart)
    return WithWidgets([](const TMainPresenterContext& pContext) {
      return Make<TKRVFoldersPieChartPresenter>(ChartViews(), pContext.PresenterManager, PresenterIDPieChart);
    });
  if (pId == PresenterIDBarChart)
    return WithWidgets([](const TMainPresenterContext& pContext) {
      return Make<TKRVFoldersBarChartPresenter>(ChartViews(), pContext.PresenterManager, PresenterIDBarChart);
    });
  if (pId == PresenterIDHistoryChart)
    return WithWidgets([](const TMainPresenterContext& pContext) {
      Ref<IHistoryDocument> lHistory;
      TQivGlobalContainer::TryResolve(lHistory);
      return Make<TKRVHistoryChartPresenter>(ChartViews(), pContext.PresenterManager, PresenterIDHistoryChart,
                                             lHistory);
    });
  if (pId == PresenterIDAgeOfFilesChart)
    return WithWidgets([](const TMainPresenterContext& pContext) {
      Ref<IFileSearchStarter> lSearch;
      TQivGlobalContainer::TryResolve(lSearch);
      return Make<TKRVAgeOfFilesChartPresenter>(ChartViews(), pContext.PresenterManager, lSearch,
                                                PresenterIDAgeOfFilesChart);
    });
  if (pId == PresenterIDExtensionsMap)
    return WithWidgets([](const TMainPresenterContext& pContext) {
      return Make<TKorvalinExtensionsTreeMapChartPresenter>(TreemapViews(), nullptr, nullptr, pContext.PresenterManager,
                                                            PresenterIDExtensionsMap);
    });
  if (pId == PresenterIDUsersMap)
    return WithWidgets([](const TMainPresenterContext& pContext) {
      return Make<TKorvalinUsersTreeMapChartPresenter>(TreemapViews(), nullptr, nullptr, pContext.PresenterManager,
                                                       PresenterIDUsersMap);
    });
  if (pId == PresenterIDExtensionsPieChart || pId == PresenterIDUsersPieChart)
    return WithWidgets([pId](const TMainPresenterContext& pContext) {
      return Make<TKRVSizeArrayPieChartPresenter>(ChartViews(), pContext.PresenterManager, pId);
    });
  return WithWidgets([](const TMainPresenterContext& pContext) {
    return Make<TKRVTreeMapChartPresenter>(TreemapViews(), nullptr, nullptr, pContext.PresenterManager,
                                           PresenterIDTreemap);
  });
}

void RegisterWindowServices()
{
  RegisterPdfExporter();           // reports/drawn: the PDF report ("pdf")
  RegisterPrinterExporter();       // reports/drawn: the printer report ("PRINTER")
  RegisterScanTargetBrowser();     // gui/pickers: the one way windows ask for a scan target
  RegisterOptionsDialogProvider(); // gui/options: the options dialog the main window opens
  RegisterFileOperationFeedback(); // gui/fileops: the end of the dialogs' file operations
  RegisterMainRibbonTable();       // gui/mainwindow: the main window's command table "MAIN"
  RegisterSearchWindow();          // gui/search: the search window, its command table "SEARCH"
  // shellitems: the roots' copy and cut go to the window clipboard.
  RegisterRootOperationsClipboard();
  // gui/renamer: the renamer, a window; without a display it says so and ends with an error.
  TQivGlobalContainer::RegisterType<IQivRenamerDialog, TRenamerFrontEnd>();
  // gui/mainwindow: the main window of a run with windows, in place of the main form's core.
  SetMainWindowFrontEnd([]() -> Ref<IQivMainForm> {
    if (!TMainFormFrontEnd::WindowedRun())
      return nullptr;
    return Make<TMainFormFrontEnd>();
  });
}

void SaveOpenDrawnReports()
{
  TPDFExport::SaveOpenDocuments();
}

void InstallWindows(QCoreApplication& pApp, TGlobalOptions& pSettings, const QStringList& pArguments)
{
  auto& lWidgets = static_cast<QApplication&>(pApp);
  TUIStyleFollower::Follow(lWidgets, pSettings, TUIStyleFollower::CommandLineStyle(pArguments));
  SetRemoteClipboardSource(&TQivShellClipboard::ReadWindowClipboard);
  TQivPropertiesDialog::Register(); // the shell views' Properties (saProperties) show this window
  TDeviceCodeDialog::Register();    // a sign-in by code shows its code in this window
  RegisterPrintDialog();            // prints ask with Qt's print dialog (printers, or a PDF file)
  RegisterPrintPreviewWindow();     // the print preview's window
  TQivResources::Instance();        // the icons, before the first window asks the shell controls
  TQivGlobalContainer::Build();
}

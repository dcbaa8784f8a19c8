/*
 * Sends the paged canvas report to a printer job or to the pages of a print preview. The printer
 * exporter opens its job on the first Initialize, reuses it for later exports and ends it in its
 * destructor. The preview export owns a window and gives it handlers that carry a copy of the
 * settings; each handler builds a short-lived exporter and runs the whole report again, on preview
 * pages or on the printer. When the print settings change, the handlers have to be set anew before
 * the pages are redrawn.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.Printer.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Product.h"
#include "core/threading/Qiv.Progress.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include <QFont>
#include <QPainter>

// ---- TBasePrinterExport --------------------------------------------------------------------

TBasePrinterExport::TBasePrinterExport(bool pShowPrintDialog)
    : TCanvasExport(pShowPrintDialog)
{
}

// The job ends here and not in Dispose, so one exporter can be disposed and used again within the
// same job. fPrintStarted is set only after the job was opened, so a cancelled dialog leaves
// nothing to end.
TBasePrinterExport::~TBasePrinterExport()
{
  if (fPrintStarted)
    TPrinterHelper::EndDoc();
}

// A hierarchical object takes precedence over the views, and of several views only the first gives
// its title. A root path C:\Data yields the product name followed by " Report, (C:\Data)"; an
// object without a root gives empty brackets. With neither an object nor a titled view, the prefix
// stands alone.
QString TBasePrinterExport::JobTitle() const
{
  QString lTitle = TProductInfo::ProductName() + ResStr(" Report, ");
  const TExportSettings& lSettings = GetExportSettings();
  if (const Ref<IHierarchicalObject> lObject = lSettings.HierarchicalObject()) {
    const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
    lTitle +=
        QLatin1Char('(') + (lRoot ? lRoot->GetFormattedString(Own(vt_DisplayPath)) : QString()) + QLatin1Char(')');
  } else if (!lSettings.Presenter.isEmpty())
    if (const Ref<IHasTitle> lTitled = Supports<IHasTitle>(lSettings.Presenter.first())) {
      const QString lViewTitle = lTitled->GetTitle(ms_UnSpecified);
      if (!lViewTitle.isEmpty())
        lTitle += QLatin1Char('(') + lViewTitle + QLatin1Char(')');
    }
  return lTitle;
}

void TBasePrinterExport::Initialize()
{
  // JobTitle reads the export settings, so they are taken before the job is opened.
  TakeSettings();
  // Runs once per exporter. Later exports keep the painter, the page size and the page count of
  // the open job, so numbering goes on: after an export that ended on page 3, fPageNumber is still
  // 3.
  if (!fPrintStarted) {
    // On refusal the exception leaves before fPrintStarted is set, so another export through this
    // exporter asks for the job again.
    if (!TPrinterHelper::TryBeginDocWithDialog(fShowPrintDialog, JobTitle(), true))
      throw EAbort(ResStr("The print seems to have been aborted by the user."));
    fPrintStarted = true;
    fCanvas = fOriginalCanvas = TPrinterHelper::Canvas();
    if (fCanvas)
      fCanvas->setFont(QFont(QStringLiteral("Arial"))); // the header block's family, as in PDF files
    fOnNewPage = [](QPainter*& pCanvas) { TPrinterHelper::NewPage(pCanvas); };
    const QSize lSize = TPrinterHelper::GetPageSize();
    fTotalPageWidth = lSize.width();
    fTotalPageHeight = lSize.height();
    const TRect lMargins = Margins();
    fPageWidth = fTotalPageWidth - lMargins.Left - lMargins.Right;
    fPageHeight = fTotalPageHeight - lMargins.Top - lMargins.Bottom;
    fPageNumber = 1;
  }
  TCanvasExport::Initialize();
  int lFrom = 0;
  int lTo = 0;
  // A range reported by the printer helper is set over the one the constructor gave, including the
  // single page of ppFirstPageOnly.
  if (TPrinterHelper::GetPageRange(lFrom, lTo))
    SetPageRange(lFrom, lTo);
}

void TBasePrinterExport::StartNewPage()
{
  // Counted before the base step, so whatever that step reads through GetPageNumber is already the
  // new page's number.
  ++fPageNumber;
  TCanvasExport::StartNewPage();
}

// ---- TPrinterExport ------------------------------------------------------------------------

TPrinterExport::TPrinterExport(TPrintProperties pProperties)
    : TBasePrinterExport(pProperties.Contains(ppShowPrintDialog))
{
  if (pProperties.Contains(ppFirstPageOnly))
    fToPage = 1;
}

TPrinterExport::TPrinterExport(const QVariantList&)
    : TPrinterExport(TPrintProperties{})
{
}

// Of the properties only ppShowPrintDialog is read here; the page limits come from the range
// arguments.
TPrinterExport::TPrinterExport(TPrintProperties pProperties, const QList<int>& pSkippedPages, int pFromPage,
                               int pToPage)
    : TBasePrinterExport(pProperties.Contains(ppShowPrintDialog))
{
  SetSkippedPages(pSkippedPages);
  SetPageRange(pFromPage, pToPage);
}

// ---- TPrintPreviewPrinter ------------------------------------------------------------------

TPrintPreviewPrinter::TPrintPreviewPrinter(QPainter* pCanvas, TNewPageEvent pNewPage, int pTotalPageWidth,
                                           int pTotalPageHeight)
    : TCanvasExport(false)
{
  // The painter must already belong to the first page: this class adds no page for it and calls
  // pNewPage only for further ones.
  fCanvas = fOriginalCanvas = pCanvas;
  fOnNewPage = std::move(pNewPage);
  fTotalPageWidth = pTotalPageWidth;
  fTotalPageHeight = pTotalPageHeight;
}

void TPrintPreviewPrinter::Initialize()
{
  TCanvasExport::Initialize();
  if (fCanvas)
    fCanvas->setFont(QFont(QStringLiteral("Arial")));
  const TRect lMargins = Margins();
  fPageWidth = fTotalPageWidth - lMargins.Left - lMargins.Right;
  fPageHeight = fTotalPageHeight - lMargins.Top - lMargins.Bottom;
  // Unlike the printer exporter, the count starts again with each Initialize, as there is no
  // lasting job behind it.
  fPageNumber = 1;
}

void TPrintPreviewPrinter::StartNewPage()
{
  ++fPageNumber;
  TCanvasExport::StartNewPage();
}

// ---- TPrintPreviewExport -------------------------------------------------------------------

TPrintPreviewExport::TPrintPreviewExport(TPrintProperties, TWindowFactory pWindowFactory)
    : fWindowFactory(std::move(pWindowFactory))
{
}

TPrintPreviewExport::TPrintPreviewExport(TPrintProperties, std::function<void()> pOpenPrintSettings,
                                         Ref<IPresenterManager<IHierarchicalElement>> pPresenterManager,
                                         TWindowFactory pWindowFactory)
    : fWindowFactory(std::move(pWindowFactory))
    , fOpenPrintSettingsAction(std::move(pOpenPrintSettings))
    , fPresenterManager(std::move(pPresenterManager))
{
}

void TPrintPreviewExport::SetHandlers()
{
  // The handlers capture this copy, not the exporter. A later change to fExportSettings reaches
  // them only when SetHandlers runs again. fDialog must be set before the call.
  const TExportSettings lSettings = fExportSettings;
  fDialog->SetPreviewHandler(
      [lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) { PreviewPages(pPresenter, lSettings); });
  fDialog->SetPrintHandler(
      [lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) { PrintPages(pPresenter, lSettings); });
}

void TPrintPreviewExport::ShowOptions()
{
  if (!fOpenPrintSettingsAction)
    return;
  // Makes a new settings object on each call, so that lBefore and lAfter can be compared although
  // the action edits the current options in between. Without an entry for the printer medium it
  // falls back to one made for cmPrinter.
  const auto lPrinterMedium = [] {
    const std::shared_ptr<const TModelSettings> lOptions = TModelSettings::Current();
    if (const Ref<IMediaOptions> lMedia = Supports<IMediaOptions>(lOptions->MediaOptions))
      if (const Ref<TMediaSettings> lItem = lMedia->GetItem(cmPrinter))
        return Make<TMediaSettings>(lItem.get());
    return Make<TMediaSettings>(cmPrinter);
  };
  const Ref<TMediaSettings> lBefore = lPrinterMedium();
  fOpenPrintSettingsAction();
  const Ref<TMediaSettings> lAfter = lPrinterMedium();
  const bool lChanged = lBefore->IncludeExpandedOnly() != lAfter->IncludeExpandedOnly() ||
                        lBefore->IncludedObjectTypes() != lAfter->IncludedObjectTypes() ||
                        lBefore->PresenterIDs() != lAfter->PresenterIDs();
  if (lChanged) {
    fExportSettings.RecursionLevel.IncludeExpandedOnly = lAfter->IncludeExpandedOnly();
    fExportSettings.RecursionLevel.HierarchicalObjectTypes = lAfter->IncludedObjectTypes();
    // The views again by the medium's ids: charts, then directory trees, then lists.
    if (!fExportSettings.Presenter.isEmpty() && fPresenterManager) {
      TExportPresenters lViews;
      const TPresenterIDs lIds = lAfter->PresenterIDs();
      for (const auto& lKind : {InterfaceQueryOf<IChartPresenter>(), InterfaceQueryOf<IDirectoryTreeBasePresenter>(),
                                InterfaceQueryOf<IListPresenter>()})
        for (const Ref<IPresenter<IHierarchicalElement>>& lPresenter :
             fPresenterManager->GetPresenters({lKind}, false, lIds))
          if (!lViews.contains(Ref<IInterface>(lPresenter)))
            lViews.append(Ref<IInterface>(lPresenter));
      fExportSettings.Presenter = lViews;
    }
  }
  // The margins and the orientation may have changed as well.
  if (fDialog) {
    // The handlers are renewed first, because UpdatePages draws through them and would otherwise
    // use the former settings. This happens even when lChanged is false.
    SetHandlers();
    fDialog->UpdatePages();
  }
}

void TPrintPreviewExport::PerformExport(const TExportSettings& pExportSettings)
{
  fExportSettings = pExportSettings;
  // The window is kept for further calls until Dispose. A factory that returns null is not
  // followed by a look into the container; the export then raises ENotImplemented.
  if (!fDialog) {
    if (fWindowFactory)
      fDialog = fWindowFactory();
    else {
      Ref<IQivPrintPreviewWindow> lWindow;
      if (TQivGlobalContainer::TryResolve<IQivPrintPreviewWindow>(lWindow))
        fDialog = lWindow;
    }
    if (!fDialog)
      throw ENotImplemented(ResStr("The print preview needs a window"));
  }
  // Must come after fExportSettings is assigned and before ShowModal, which has the pages drawn.
  SetHandlers();
  fDialog->SetMapMode(TPrintPreviewPresenter::cMapModeLowMetric);
  if (fOpenPrintSettingsAction) {
    // The window holds the export only weakly: the export owns the window.
    TPrintPreviewExport* const lSelf = this;
    fDialog->SetCustomAction(ResStr("Customize Print..."), ResStr("Add charts and columns by displaying OptionsDialog"),
                             [lSelf] { lSelf->ShowOptions(); });
    fDialog->SetPageSetupHandler([lSelf] { lSelf->ShowOptions(); });
  }
  fDialog->ShowModal();
}

void TPrintPreviewExport::Dispose()
{
  if (fDialog) {
    // The window's handlers hold copies of the settings: let them go with it.
    fDialog->SetPreviewHandler(nullptr);
    fDialog->SetPrintHandler(nullptr);
    // This action and the page setup hold a bare pointer to the export. Someone else may still
    // hold the window, so both are removed before the export can go.
    fDialog->SetCustomAction(QString(), QString(), nullptr);
    fDialog->SetPageSetupHandler(nullptr);
  }
  fDialog = nullptr;
  fExportSettings = TExportSettings();
}

void TPrintPreviewExport::PreviewPages(const Ref<IPrintPreviewPresenter>& pPresenter, const TExportSettings& pSettings)
{
  int lWidth = 0;
  int lHeight = 0;
  pPresenter->GetDimension(lWidth, lHeight);
  QPainter* lCanvas = nullptr;
  // The first page is added here because the exporter's constructor needs a painter; further pages
  // come through the callback, which keeps the presenter alive by its own reference.
  pPresenter->AddPage(lCanvas);
  const Ref<IPrintPreviewPresenter> lPresenter = pPresenter;
  const Ref<TPrintPreviewPrinter> lPrinter = Make<TPrintPreviewPrinter>(
      lCanvas, [lPresenter](QPainter*& pCanvas) { lPresenter->AddPage(pCanvas); }, lWidth, lHeight);
  try {
    lPrinter->PerformExport(pSettings);
  } catch (...) {
    lPrinter->Dispose();
    throw;
  }
  lPrinter->Dispose();
}

void TPrintPreviewExport::PrintPages(const Ref<IPrintPreviewPresenter>& pPresenter, const TExportSettings& pSettings)
{
  // The report is generated anew for the printer. Empty properties mean no print dialog, as the
  // range was already chosen in the preview. The print job ends when lPrinter is destroyed, not at
  // its Dispose.
  Ref<TPrinterExport> lPrinter = Make<TPrinterExport>(TPrintProperties{}, pPresenter->GetSkippedPages(),
                                                      pPresenter->GetFromPage(), pPresenter->GetToPage());
  try {
    lPrinter->PerformExport(pSettings);
  } catch (...) {
    lPrinter->Dispose();
    throw;
  }
  lPrinter->Dispose();
}

void RegisterPrinterExporter()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TPrinterExport>(TMediaTypeHelper::ToCommandLineName(cmPrinter));
}

void RegisterCanvasExporters()
{
  RegisterPdfExporter();
  RegisterPrinterExporter();
}

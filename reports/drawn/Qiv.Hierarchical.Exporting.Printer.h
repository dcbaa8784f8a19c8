// The paged report on a printer (TPrinterExport, over the process-wide printer of
// TPrinterHelper) and on the pages of the print preview (TPrintPreviewPrinter, drawing on
// the painter and new-page step the preview hands it).
//
// A printer export opens its print job when it is first initialized and keeps it for
// further exports through the same exporter (the main window prints all roots with one);
// the job is closed, and printed, when the exporter goes. Without a printer the user sees
// "Printer Error: ..." and the export ends silently with EAbort ("The print seems to have
// been aborted by the user.").
#pragma once

#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Canvas.h"
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"

#include <QList>
#include <QVariantList>
#include <functional>

enum TPrintProperty : uint8_t { ppFirstPageOnly, ppShowPrintDialog, ppShowPreview };
QIV_ENUM_NAMES(TPrintProperty, "ppFirstPageOnly", "ppShowPrintDialog", "ppShowPreview");
using TPrintProperties = TEnumSet<TPrintProperty, 3>;

class TBasePrinterExport : public TCanvasExport
{
public:
  explicit TBasePrinterExport(bool pShowPrintDialog);
  // Closes the print job (the pages are printed).
  ~TBasePrinterExport() override;

protected:
  void Initialize() override;
  TMediaType MediaType() const override { return cmPrinter; }
  int GetPageNumber() override { return fPageNumber; }
  void StartNewPage() override;
  // The job title: the application title, " Report, ", and "(" root path ")" or "(" view
  // title ")".
  QString JobTitle() const;

  bool fPrintStarted = false;
  int fPageNumber = 1;
};

class TPrinterExport : public TBasePrinterExport
{
public:
  // Show-print-dialog from ppShowPrintDialog; ppFirstPageOnly prints page 1 only.
  explicit TPrinterExport(TPrintProperties pProperties = {});
  // The container's form (no arguments are read).
  explicit TPrinterExport(const QVariantList& pArguments);
  // Printing from the preview: the pages deleted there and the range, in page numbers of
  // the full report.
  TPrinterExport(TPrintProperties pProperties, const QList<int>& pSkippedPages, int pFromPage, int pToPage);
};

// The report drawn on the preview's pages.
class TPrintPreviewPrinter : public TCanvasExport
{
public:
  TPrintPreviewPrinter(QPainter* pCanvas, TNewPageEvent pNewPage, int pTotalPageWidth, int pTotalPageHeight);

protected:
  void Initialize() override;
  TMediaType MediaType() const override { return cmPrinter; }
  int GetPageNumber() override { return fPageNumber; }
  void StartNewPage() override;

private:
  int fPageNumber = 1;
};

// The print-preview window as the preview export drives it (the user interface registers
// it in the service container): its presenter calls the preview handler to draw the pages
// and the print handler to print them.
class IQivPrintPreviewWindow : public virtual IInterface
{
public:
  virtual void SetPreviewHandler(TPreviewCallBack pHandler) = 0;
  virtual void SetPrintHandler(TPreviewCallBack pHandler) = 0;
  virtual void SetMapMode(int pMapMode) = 0;
  // A command of the caller's on the window's tool bar, after a separator (both hidden while
  // there is none; an empty handler takes it away).
  virtual void SetCustomAction(const QString& pCaption, const QString& pHint, std::function<void()> pHandler) = 0;
  // What "Page Setup" runs; the window's own page setup while there is none.
  virtual void SetPageSetupHandler(std::function<void()> pHandler) = 0;
  // Draws the pages again (the deleted ones come back).
  virtual void UpdatePages() = 0;
  // Shows the window modally; it regenerates its pages when shown.
  virtual void ShowModal() = 0;
};

// Opens the preview window on a copy of the export's settings; the window's presenter has
// the pages drawn (PreviewPages) and printed (PrintPages, the report generated again for
// the printer without the pages deleted in the preview). Without a window (headless runs)
// the export raises ENotImplemented.
class TPrintPreviewExport : public TDisposableObject, public virtual IExportMaster
{
public:
  using TWindowFactory = std::function<Ref<IQivPrintPreviewWindow>()>;

  // The properties are not kept. pWindowFactory: the window's maker (the container's
  // IQivPrintPreviewWindow when empty).
  explicit TPrintPreviewExport(TPrintProperties pProperties = {}, TWindowFactory pWindowFactory = {});
  // pOpenPrintSettings shows the print settings (the options dialog); the window then offers
  // it as "Customize Print..." and as its page setup, and a change of the printer medium's
  // depth, object types or views there is taken into the preview. pPresenterManager gives
  // the views by the medium's ids.
  TPrintPreviewExport(TPrintProperties pProperties, std::function<void()> pOpenPrintSettings,
                      Ref<IPresenterManager<IHierarchicalElement>> pPresenterManager,
                      TWindowFactory pWindowFactory = {});

  void PerformExport(const TExportSettings& pExportSettings) override;
  // Lets the window go.
  void Dispose() override;
  TExportSettings GetExportSettings() const { return fExportSettings; }

  // Draws the report on the presenter's pages.
  static void PreviewPages(const Ref<IPrintPreviewPresenter>& pPresenter, const TExportSettings& pSettings);
  // Prints the report without the pages deleted in the preview, in the range chosen.
  static void PrintPages(const Ref<IPrintPreviewPresenter>& pPresenter, const TExportSettings& pSettings);

  // The custom action and the page setup: the print settings shown; their changes taken
  // over, and the pages drawn again.
  void ShowOptions();

private:
  void SetHandlers();

  TWindowFactory fWindowFactory;
  std::function<void()> fOpenPrintSettingsAction;
  Ref<IPresenterManager<IHierarchicalElement>> fPresenterManager;
  TExportSettings fExportSettings;
  Ref<IQivPrintPreviewWindow> fDialog;
};

// Registers the printer report under the printer medium's key ("PRINTER",
// TMediaTypeHelper::ToCommandLineName) as IExportMaster.
void RegisterPrinterExporter();

/*
 * Stands between a preview view, which holds the pages, and the report code that draws them.
 * Update opens and empties the view's document, then runs fOnPreview, whose handler can draw
 * through GetCanvas and AddPage. Print settles a range in preview pages and runs fOnPrint. Pages
 * deleted from the preview are remembered in fSkippedPages as report page numbers, so GetFromPage
 * and GetToPage can turn the preview range into report pages.
 */
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Canvas.h"
#include "reports/drawn/Qiv.PrintUtils.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <limits>

TPrintPreviewPresenter::TPrintPreviewPresenter(Ref<IPrintPreviewView> pView, TPageCallBack pPageCallBack)
    : fView(std::move(pView))
    , fPageCallBack(std::move(pPageCallBack))
{
  if (!fView)
    throw EArgumentNilException(QStringLiteral("pView"));
  // The view holds the handler; it must not hold the presenter.
  TPrintPreviewPresenter* lSelf = this;
  fView->SetChangeHandler([lSelf] { lSelf->NotifyPage(); });
  fView->SetZoomLimits(cMinZoom, cMaxZoom);
}

TPrintPreviewPresenter::~TPrintPreviewPresenter()
{
  // The handler captured a raw pointer to this object, and the view may outlive it.
  if (fView)
    fView->SetChangeHandler(nullptr);
}

void TPrintPreviewPresenter::NotifyPage()
{
  if (fPageCallBack)
    fPageCallBack(TPageInfo{fView->CurrentPage(), fView->PageCount()});
}

QPainter* TPrintPreviewPresenter::Mapped(QPainter* pCanvas) const
{
  if (!pCanvas)
    return pCanvas;
  if (fMapMode == cMapModeLowMetric)
    SetLowMetricMapMode(*pCanvas);
  else
    pCanvas->resetTransform();
  return pCanvas;
}

bool TPrintPreviewPresenter::HasNext()
{
  return fView->CurrentPage() < fView->PageCount();
}

bool TPrintPreviewPresenter::HasPrevious()
{
  return fView->CurrentPage() > 1;
}

bool TPrintPreviewPresenter::CanNavigate(int pPage)
{
  // Pages count from 1, so an empty view accepts no number.
  return pPage >= 1 && pPage <= fView->PageCount();
}

void TPrintPreviewPresenter::Next()
{
  if (HasNext())
    fView->SetCurrentPage(fView->CurrentPage() + 1);
}

void TPrintPreviewPresenter::Previous()
{
  if (HasPrevious())
    fView->SetCurrentPage(fView->CurrentPage() - 1);
}

void TPrintPreviewPresenter::Navigate(int pPage)
{
  if (CanNavigate(pPage))
    fView->SetCurrentPage(pPage);
  else
    NotifyPage(); // the page edit shows the current page again
}

int TPrintPreviewPresenter::GetZoom()
{
  return fView->Zoom();
}

void TPrintPreviewPresenter::SetZoom(int pValue)
{
  // -1 stands for fitting the whole page; other values go to the view as they are.
  if (pValue == -1)
    fView->ZoomToFitPage();
  else
    fView->SetZoom(pValue);
}

int TPrintPreviewPresenter::GetMaxZoom()
{
  return fView->MaxZoom();
}

int TPrintPreviewPresenter::GetMinZoom()
{
  return fView->MinZoom();
}

// Maps a preview page to its report page by stepping over each skipped page at or before it. With
// 2 and 3 skipped, preview page 2 becomes 3, then 4, while page 1 stays 1. The list must be
// ascending: met as 3, 2 it would give 3.
int TPrintPreviewPresenter::ToReportPage(int pPreviewPage) const
{
  int lNumber = pPreviewPage;
  for (int lSkipped : fSkippedPages)
    if (lSkipped <= lNumber) {
      // An open-ended range has the largest int as its end; adding to it would overflow.
      if (lNumber == std::numeric_limits<int>::max())
        break;
      ++lNumber;
    }
  return lNumber;
}

void TPrintPreviewPresenter::DeletePage(int pPageIndex)
{
  // Translated before the new entry goes in and the view deletes: with 2 already skipped, current
  // page 2 is report page 3 and the list becomes 2, 3.
  const int lNumber = ToReportPage(fView->CurrentPage());
  fSkippedPages.insert(std::lower_bound(fSkippedPages.begin(), fSkippedPages.end(), lNumber), lNumber);
  fView->DeletePage(pPageIndex);
  fView->RepaintPaper();
  NotifyPage();
}

void TPrintPreviewPresenter::AddPage(QPainter*& pCanvas)
{
  pCanvas = Mapped(fView->NewPage());
}

QPainter* TPrintPreviewPresenter::GetCanvas()
{
  return Mapped(fView->Canvas());
}

void TPrintPreviewPresenter::GetDimension(int& pWidth, int& pHeight)
{
  try {
    fView->UsePrinterPaperSettings();
  } catch (const EPrinter&) {
    // no printer installed: the view's paper stays
  }
  const QSize lExtent = fView->PageExtent();
  pWidth = lExtent.width() / 10;
  pHeight = lExtent.height() / 10;
}

int TPrintPreviewPresenter::GetFromPage()
{
  return ToReportPage(fFromPage);
}

int TPrintPreviewPresenter::GetToPage()
{
  return ToReportPage(fToPage);
}

void TPrintPreviewPresenter::Update()
{
  // The pages are built anew, so numbers skipped in the former preview no longer apply.
  fSkippedPages.clear();
  const bool lThumbnails = fView->ThumbnailsVisible();
  fView->SetThumbnailsVisible(false);
  fView->BeginDoc();
  fView->Clear();
  if (fOnPreview)
    fOnPreview(Ref<IPrintPreviewPresenter>(this));
  fView->EndDoc();
  fView->SetThumbnailsVisible(lThumbnails);
  NotifyPage();
}

bool TPrintPreviewPresenter::Print(bool pShowPrintDialog)
{
  if (pShowPrintDialog) {
    Ref<IQivPrintDialog> lDialog;
    if (TQivGlobalContainer::TryResolve<IQivPrintDialog>(lDialog) && lDialog) {
      // The preview's own dialog: the range chosen there is in preview pages and is not
      // kept for later prints.
      QPrinter& lPrinter = TPrinterHelper::Printer();
      const QPrinter::PrintRange lFormerRange = lPrinter.printRange();
      const int lFormerFrom = lPrinter.fromPage();
      const int lFormerTo = lPrinter.toPage();
      auto lRestore = [&] {
        lPrinter.setPrintRange(lFormerRange);
        lPrinter.setFromTo(lFormerFrom, lFormerTo);
      };
      const int lCount = std::max(1, fView->PageCount());
      lPrinter.setPrintRange(QPrinter::AllPages);
      lPrinter.setFromTo(1, lCount);
      bool lConfirmed = false;
      try {
        lConfirmed = lDialog->Execute(lPrinter, 1, lCount, true);
      } catch (const EPrinter& E) {
        TDialog::ShowError(QString(), ResStr("Printer Error") + QStringLiteral(": ") + E.Message());
      } catch (const EOSError& E) {
        TDialog::ShowError(QString(), ResStr("Printer Error") + QStringLiteral(": ") + E.Message());
      }
      // The choice has to be read before lRestore puts the former range back over it.
      const bool lRange = lPrinter.printRange() == QPrinter::PageRange && lPrinter.fromPage() > 0;
      const int lFrom = lPrinter.fromPage();
      const int lTo = lPrinter.toPage();
      lRestore();
      if (!lConfirmed)
        return false;
      // A choice of pages 2 to 3 is kept as 2 and 3; all pages of five become 1 to 5. Both are set
      // before fOnPrint, whose handler can ask GetFromPage and GetToPage.
      fFromPage = lRange ? lFrom : 1;
      fToPage = lRange ? lTo : lCount;
    } else {
      fFromPage = 1;
      fToPage = std::numeric_limits<int>::max();
    }
  } else {
    fFromPage = 1;
    fToPage = std::numeric_limits<int>::max();
  }
  if (fOnPrint)
    fOnPrint(Ref<IPrintPreviewPresenter>(this));
  // True says that the range was settled and the handler, if set, has run, not that pages were
  // printed.
  return true;
}

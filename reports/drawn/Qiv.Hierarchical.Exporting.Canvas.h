// The paged report drawn on a QPainter: the summary header, a title per list, column
// headers with the sort arrow, one row per node with icons and tree connector lines, the
// page footer with the page number, page breaks and page ranges (TCanvasExport). It draws;
// the descendants supply the device: the painter, the page size and the step to a new
// physical page (printer and preview in Qiv.Hierarchical.Exporting.Printer, PDF files in
// Qiv.Hierarchical.Exporting.PDF).
//
// Coordinates: 0.1 mm with the y axis pointing up (SetLowMetricMapMode); positions are kept
// as distances from the top (fYPos) and drawn at y = -fYPos. Font size F is the setting
// ExportFontSize (default 32 = 3.2 mm); the other sizes derive from it (ExportSize*).
//
// Pages outside the range asked for (from, to, skipped pages) are laid out in full on a
// small image canvas, so page numbers and breaks are those of the full report; a page
// beyond the range cancels the run through the progress control, and the device is only
// advanced to a page that is printed.
//
// Limits: connector lines are tracked for 257 tree levels (0 to 256); rows deeper than
// that are drawn and indented, but get no connector lines of their own. A picture file of
// a view is read at most cMaxPictureReads times while it is still empty.
//
// Threads: an export runs on one thread.
#pragma once

#include "core/base/Qiv.GraphicsUtils.ExportHeader.h"
#include "reports/drawn/Qiv.Reports.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <array>
#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;

// Sets the painter's transform to 0.1 mm units with the y axis pointing up, from the
// device's resolution; the origin stays the device's top-left corner.
void SetLowMetricMapMode(QPainter& pCanvas);
// The device's size in 0.1 mm.
QSize DeviceSizeInLowMetric(const QPaintDevice& pDevice);

class TCanvasExport : public TBaseExport
{
public:
  // Advances the device to a new physical page; the argument receives that page's painter.
  using TNewPageEvent = std::function<void(QPainter*&)>;

  static constexpr int cTrackedLevels = 257;
  static constexpr int cMaxPictureReads = 20;

  explicit TCanvasExport(bool pShowPrintDialog);
  ~TCanvasExport() override;

  // The header block's texts for pFolder (nil: title, version and time only).
  static TExportHeaderStrings CompileHeaderStrings(const Ref<IHierarchicalObject>& pFolder, const QString& pExportTitle,
                                                   const TSizeFormat& pSizeFormat);
  // The same for a multi-selection: "Multiselection" as the header line, no folder line.
  static TExportHeaderStrings CompileHeaderStringsForMultiSelect(const Ref<IHierarchicalObject>& pFolder,
                                                                 const QString& pExportTitle,
                                                                 const TSizeFormat& pSizeFormat);
  // "This Folder:  Size: ...", allocated, percent of drive (when known), files, folders.
  static QString GetFolderInformation(const Ref<IHierarchicalObject>& pFolder, const QString& pDivider,
                                      const TSizeFormat& pSizeFormat);

  // The page range to output: pages from pFrom to pTo, without pSkipped (ascending).
  void SetPageRange(int pFrom, int pTo);
  void SetSkippedPages(const QList<int>& pSkipped);
  int FromPage() const { return fFromPage; }
  int ToPage() const { return fToPage; }
  int ImageWidth() const { return fPageWidth * 3 / 4; }

  // The base's, then the icons and the canvas of pages left out go.
  void Dispose() override;

protected:
  // The base's, then the left margin of the medium.
  void Initialize() override;
  void WriteReportHeader(const Ref<IHierarchicalObject>& pObject) override;
  void BeginLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  // The base's answer, but only once the page in progress is complete.
  bool IsCanceled() override;
  // Views that write themselves as pictures (IImageFileExportable), centred on the page.
  void ExportPresenter(const Ref<IInterface>& pPresenter) override;

  // The number of the current page.
  virtual int GetPageNumber() = 0;
  // Whether GetPageNumber counts the device's pages (it grows only when the device
  // advances) rather than the report's.
  virtual bool PageNumberFollowsDevice() const { return false; }
  virtual void SetDocumentTitle(const QString& pTitle) {}
  virtual void StartNewPage();
  void BeginFirstPage();

  void SelectPageCanvas();
  bool IsPageSelected(int pPageNumber);
  bool IsSkippingPage() const;
  QPainter* GetDummyCanvas();
  void DrawColumnHeaders(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel);
  void PrintFooter();
  TRect Margins() const;
  int FontSize() const;

  // The device: set by the descendant before drawing starts.
  QPainter* fOriginalCanvas = nullptr;
  QPainter* fCanvas = nullptr;
  TNewPageEvent fOnNewPage;
  int fTotalPageWidth = 0;
  int fTotalPageHeight = 0;
  int fPageWidth = 0;
  int fPageHeight = 0;
  int fLeftOffset = 0;
  int fYPos = 0;
  bool fFirstPagePrinted = false;
  bool fShowPrintDialog;
  QString fFooterText;
  int fFromPage = 0;
  int fToPage = 2147483647;
  QList<int> fSkippedPages;

private:
  QImage GetIconImage(int pIndex, const Ref<IInterface>& pImageList);
  void CopyCanvasState(QPainter* pFrom, QPainter* pTo);

  std::unique_ptr<QImage> fDummyImage;
  std::unique_ptr<QPainter> fDummyCanvas;
  // Per image list (by identity) and index: the rendered icon.
  QHash<const IInterface*, QHash<int, QImage>> fIconBitmaps;
  QList<Ref<IInterface>> fIconLists; // keeps the keys of fIconBitmaps alive
  Ref<IQivImageListRenderer> fImageRenderer;
  std::array<int, cTrackedLevels> fPreviousItemY{};
  bool fWaitForNewPageToCancel = false;
};

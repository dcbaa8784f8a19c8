// The logic of the print-preview window (TPrintPreviewPresenter): navigation through the
// pages, zoom, pages the user deletes before printing, and the page range, over the paper
// view of the window (IPrintPreviewView) and its thumbnail list. It does not know the
// report: it calls back to draw all pages (the preview call-back, which draws through
// AddPage) and to print them (the print call-back, which reads GetSkippedPages, GetFromPage
// and GetToPage, all in page numbers of the full report).
//
// Deleted pages: a deleted page is recorded by its number in the full report (the current
// preview page plus every recorded page at or before it), so pages deleted one after the
// other are told apart; Update regenerates all pages and forgets them.
//
// Threads: the main thread.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QList>
#include <QSize>
#include <functional>

class QPainter;

struct TPageInfo
{
  int Current = 0;
  int Total = 0;
};

template <class T>
class INavigatable : public virtual IInterface
{
public:
  virtual void Next() = 0;
  virtual void Previous() = 0;
  virtual void Navigate(T pTarget) = 0;
  virtual bool HasNext() = 0;
  virtual bool HasPrevious() = 0;
  virtual bool CanNavigate(T pTarget) = 0;
};

class IPrintable : public virtual IInterface
{
public:
  virtual bool Print(bool pShowPrintDialog) = 0;
};

class IZoomable : public virtual IInterface
{
public:
  virtual int GetZoom() = 0;
  // -1 fits the whole page; other values are per cent.
  virtual void SetZoom(int pValue) = 0;
  virtual int GetMaxZoom() = 0;
  virtual int GetMinZoom() = 0;
};

// The paper view of the preview window (and its thumbnail list).
class IPrintPreviewView : public virtual IInterface
{
public:
  // Pages from 1.
  virtual int PageCount() = 0;
  virtual int CurrentPage() = 0;
  virtual void SetCurrentPage(int pPage) = 0;
  virtual int Zoom() = 0;
  virtual void SetZoom(int pPercent) = 0;
  virtual void ZoomToFitPage() = 0;
  virtual void SetZoomLimits(int pMinimum, int pMaximum) = 0;
  virtual int MinZoom() = 0;
  virtual int MaxZoom() = 0;
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  virtual void Clear() = 0;
  // Starts a new page and answers its painter (device coordinates).
  virtual QPainter* NewPage() = 0;
  // The painter of the current page.
  virtual QPainter* Canvas() = 0;
  // Deletes the page of pIndex (from 1); -1 the current page.
  virtual void DeletePage(int pIndex) = 0;
  virtual void RepaintPaper() = 0;
  // Takes over the paper size of the current printer; raises EPrinter without one.
  virtual void UsePrinterPaperSettings() = 0;
  // The page in hundredths of a millimetre.
  virtual QSize PageExtent() = 0;
  virtual bool ThumbnailsVisible() = 0;
  virtual void SetThumbnailsVisible(bool pValue) = 0;
  // Called when the current page or the page count changes.
  virtual void SetChangeHandler(std::function<void()> pHandler) = 0;
};

class IPrintPreviewPresenter;
using TPreviewCallBack = std::function<void(const Ref<IPrintPreviewPresenter>&)>;
using TPageCallBack = std::function<void(const TPageInfo&)>;

class IPrintPreviewPresenter : public virtual IInterface
{
public:
  virtual void DeletePage(int pPageIndex) = 0;
  virtual void AddPage(QPainter*& pCanvas) = 0;
  virtual QPainter* GetCanvas() = 0;
  virtual void SetPreviewCallBack(TPreviewCallBack pValue) = 0;
  virtual TPreviewCallBack GetPreviewCallBack() = 0;
  virtual void SetPrintCallBack(TPreviewCallBack pValue) = 0;
  virtual TPreviewCallBack GetPrintCallBack() = 0;
  virtual int GetFromPage() = 0;
  virtual int GetToPage() = 0;
  // The page in 0.1 mm.
  virtual void GetDimension(int& pWidth, int& pHeight) = 0;
  virtual void Update() = 0;
  virtual QList<int> GetSkippedPages() = 0;
  // 2: the report mapping (0.1 mm, y up); 1: device pixels.
  virtual void SetMapMode(int pMapMode) = 0;
};

class TPrintPreviewPresenter : public TInterfacedObject,
                               public virtual INavigatable<int>,
                               public virtual IPrintable,
                               public virtual IZoomable,
                               public virtual IPrintPreviewPresenter
{
public:
  static constexpr int cMinZoom = 30;
  static constexpr int cMaxZoom = 200;
  static constexpr int cMapModeText = 1;
  static constexpr int cMapModeLowMetric = 2;

  TPrintPreviewPresenter(Ref<IPrintPreviewView> pView, TPageCallBack pPageCallBack);
  ~TPrintPreviewPresenter() override;

  void Next() override;
  void Previous() override;
  void Navigate(int pPage) override;
  bool HasNext() override;
  bool HasPrevious() override;
  bool CanNavigate(int pPage) override;

  bool Print(bool pShowPrintDialog) override;

  int GetZoom() override;
  void SetZoom(int pValue) override;
  int GetMaxZoom() override;
  int GetMinZoom() override;

  void DeletePage(int pPageIndex) override;
  void AddPage(QPainter*& pCanvas) override;
  QPainter* GetCanvas() override;
  void SetPreviewCallBack(TPreviewCallBack pValue) override { fOnPreview = std::move(pValue); }
  TPreviewCallBack GetPreviewCallBack() override { return fOnPreview; }
  void SetPrintCallBack(TPreviewCallBack pValue) override { fOnPrint = std::move(pValue); }
  TPreviewCallBack GetPrintCallBack() override { return fOnPrint; }
  int GetFromPage() override;
  int GetToPage() override;
  void GetDimension(int& pWidth, int& pHeight) override;
  void Update() override;
  QList<int> GetSkippedPages() override { return fSkippedPages; }
  void SetMapMode(int pMapMode) override { fMapMode = pMapMode; }

  // A preview page number (from 1) as the number of that page in the full report.
  int ToReportPage(int pPreviewPage) const;

private:
  void NotifyPage();
  QPainter* Mapped(QPainter* pCanvas) const;

  Ref<IPrintPreviewView> fView;
  TPageCallBack fPageCallBack;
  TPreviewCallBack fOnPreview;
  TPreviewCallBack fOnPrint;
  int fMapMode = cMapModeLowMetric;
  int fToPage = 2147483647;
  int fFromPage = 1;
  QList<int> fSkippedPages;
};

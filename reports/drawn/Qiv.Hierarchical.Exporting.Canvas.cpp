/*
 * Lays the report out from the top of the page downwards, in tenths of a millimetre, with fYPos as
 * the shared cursor that is negated when something is drawn. WriteReportHeader opens the first
 * page, BeginList puts a title and column headers, ProcessNode adds one row and breaks the page
 * when it is full, and ExportPresenter places a picture. They draw through fCanvas, which
 * SelectPageCanvas points at the device's painter or, for a page left out, at a tiny dummy image.
 * StartNewPage advances the device first and selects the canvas after that, so the page number is
 * current when the choice is made.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.Canvas.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.Product.h"
#include "core/threading/Qiv.Progress.h"
#include "core/time/Qiv.FormatSettings.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A picture file written by a view, read whole: at most 256 MiB, regular files only.
constexpr qint64 cMaxPictureFileSize = 256LL * 1024 * 1024;

// Returns a null image for a missing, empty, oversized or undecodable file alike; ExportPresenter
// takes null as the sign to read again.
QImage ReadPicture(const QString& pPath)
{
  const QFileInfo lInfo(pPath);
  if (!lInfo.isFile() || lInfo.size() <= 0 || lInfo.size() > cMaxPictureFileSize)
    return QImage();
  QImageReader lReader(pPath);
  // The limit counts MiB of decoded pixels, here 256, because a small compressed file can unfold
  // to far more than its size on disk. At 4 bytes per pixel that is an image of 8192 x 8192.
  lReader.setAllocationLimit(static_cast<int>(cMaxPictureFileSize / (1024 * 1024)));
  return lReader.read();
}

} // namespace

namespace {

// Dots per inch of a device: an image's own resolution exactly, else the device's.
std::pair<double, double> DotsPerInch(const QPaintDevice& pDevice)
{
  if (pDevice.devType() == QInternal::Image) {
    // The logical resolution of a paint device is a whole number, while the image's own value
    // keeps its fraction: 3780 dots per metre give 96.012 dots per inch.
    const QImage& lImage = static_cast<const QImage&>(pDevice);
    // Both axes must be known: a zero would later be a divisor in DeviceSizeInLowMetric and
    // flatten the scale in SetLowMetricMapMode.
    if (lImage.dotsPerMeterX() > 0 && lImage.dotsPerMeterY() > 0)
      return {lImage.dotsPerMeterX() * 0.0254, lImage.dotsPerMeterY() * 0.0254};
  }
  return {static_cast<double>(pDevice.logicalDpiX()), static_cast<double>(pDevice.logicalDpiY())};
}

} // namespace

void SetLowMetricMapMode(QPainter& pCanvas)
{
  const QPaintDevice* lDevice = pCanvas.device();
  // A painter that is not active has no device; 254 dots per inch then gives a plain scale of 1
  // and -1.
  const auto [lDpiX, lDpiY] = lDevice ? DotsPerInch(*lDevice) : std::pair<double, double>(254.0, 254.0);
  // Without the reset a second call would multiply its scale onto the first.
  pCanvas.resetTransform();
  // At 300 dots per inch the factor is 300 / 254, so y = -254 (25.4 mm below the top) lands on
  // pixel row 300.
  pCanvas.scale(lDpiX / 254.0, -lDpiY / 254.0);
}

QSize DeviceSizeInLowMetric(const QPaintDevice& pDevice)
{
  const auto [lDpiX, lDpiY] = DotsPerInch(pDevice);
  // An image 2480 pixels wide at 300 dots per inch gives 2480 * 254 / 300 = 2099.7, rounded to
  // 2100, which is 210 mm.
  return QSize(RoundEven(pDevice.width() * 254.0 / lDpiX), RoundEven(pDevice.height() * 254.0 / lDpiY));
}

// ---- Header texts ------------------------------------------------------------------------

TExportHeaderStrings TCanvasExport::CompileHeaderStrings(const Ref<IHierarchicalObject>& pFolder,
                                                         const QString& pExportTitle, const TSizeFormat& pSizeFormat)
{
  TExportHeaderStrings lResult;
  lResult.TitleLine = GetExportTitleLine(pExportTitle);
  lResult.VersionInfo = QStringLiteral("V ") + TProductInfo::Version().ToString();
  const std::shared_ptr<const TFormatSettings> lFormat = TFormatSettings::Current();
  const TDateTime lNow = Now();
  lResult.ExportTimeInfo = FormatDateTime(lFormat->ShortDateFormat, lNow) + QStringLiteral("  ") +
                           FormatDateTime(lFormat->ShortTimeFormat, lNow);
  if (pFolder) {
    lResult.HeaderLine = GetExportHeaderLine(pFolder);
    lResult.FolderInformation = GetFolderInformation(pFolder, QStringLiteral("   "), pSizeFormat);
    const Ref<IHierarchicalRoot> lRoot = pFolder->GetRoot();
    // A root flagged as virtual leaves the drive line empty; an object without a root still gets
    // one.
    if (!(lRoot && (lRoot->GetState() & rsVirtual)))
      lResult.DriveInformation = GetDriveInformationString(pFolder, QStringLiteral("     "));
  }
  return lResult;
}

TExportHeaderStrings TCanvasExport::CompileHeaderStringsForMultiSelect(const Ref<IHierarchicalObject>& pFolder,
                                                                       const QString& pExportTitle,
                                                                       const TSizeFormat& pSizeFormat)
{
  // pFolder is just one of the selected elements, so its header line and folder figures would
  // mislead and are replaced below. Its drive line stays.
  TExportHeaderStrings lResult = CompileHeaderStrings(pFolder, pExportTitle, pSizeFormat);
  lResult.HeaderLine = ResStr("Multiselection");
  lResult.FolderInformation.clear();
  return lResult;
}

QString TCanvasExport::GetFolderInformation(const Ref<IHierarchicalObject>& pFolder, const QString& pDivider,
                                            const TSizeFormat& pSizeFormat)
{
  if (!pFolder)
    return QString();
  const Ref<TDefaultHierarchicalViewModelProvider> lProvider = Make<TDefaultHierarchicalViewModelProvider>(QString());
  const Ref<IHierarchicalElement> lCurrent = Supports<IHierarchicalElement>(pFolder);
  // Formats one column of pFolder through the same provider and size format, so the figures in the
  // line agree in style.
  auto lValue = [&](TViewType pColumn) {
    return lProvider->GetText(Ref<IMetaDataFormatter>(pFolder), Own(pColumn), lCurrent, pSizeFormat);
  };
  QString lText = ResStr("This Folder:  Size: ") + lValue(vt_Size);
  lText += pDivider + ResStr(" Allocated: ") + lValue(vt_Allocated);
  if (const Ref<IHierarchicalRoot> lRoot = pFolder->GetRoot()) {
    // The percentage comes from the root, not from the folder, and the whole entry is dropped when
    // the root has no text for it.
    const QString lPercent = lRoot->GetFormattedString(Own(vt_Percent));
    if (!lPercent.isEmpty())
      lText += pDivider + ResStr(" Percent of Drive: ").mid(1) + lPercent;
  }
  lText += pDivider + ResStr("Files") + QStringLiteral(": ") + lValue(vt_Files);
  lText += pDivider + ResStr("Folders") + QStringLiteral(": ") + lValue(vt_Folders);
  return lText;
}

// ---- TCanvasExport -----------------------------------------------------------------------

TCanvasExport::TCanvasExport(bool pShowPrintDialog)
    : fShowPrintDialog(pShowPrintDialog)
{
}

TCanvasExport::~TCanvasExport()
{
  // A painter has to end before the image it paints on is destroyed.
  if (fDummyCanvas && fDummyCanvas->isActive())
    fDummyCanvas->end();
}

void TCanvasExport::Dispose()
{
  TBaseExport::Dispose();
  if (fDummyCanvas && fDummyCanvas->isActive())
    fDummyCanvas->end();
  // The painter goes before its image. Both pointers are null afterwards, so the destructor finds
  // nothing left to end.
  fDummyCanvas.reset();
  fDummyImage.reset();
  fIconBitmaps.clear();
  fIconLists.clear();
}

void TCanvasExport::SetPageRange(int pFrom, int pTo)
{
  // Both ends belong to the range. The initial values 0 and 2147483647 let each page through.
  fFromPage = pFrom;
  fToPage = pTo;
}

void TCanvasExport::SetSkippedPages(const QList<int>& pSkipped)
{
  fSkippedPages = pSkipped;
  // IsPageSelected stops at the first skipped number above the page, which needs ascending order.
  std::sort(fSkippedPages.begin(), fSkippedPages.end());
}

void TCanvasExport::Initialize()
{
  TBaseExport::Initialize();
  fLeftOffset = Media().PrintMargins().Left;
  Ref<IQivImageListRenderer> lRenderer;
  // A container without a renderer, or with a null one, falls back to the headless renderer.
  if (TQivGlobalContainer::TryResolve<IQivImageListRenderer>(lRenderer) && lRenderer)
    fImageRenderer = lRenderer;
  else
    fImageRenderer = Make<THeadlessImageListRenderer>();
}

TRect TCanvasExport::Margins() const
{
  return Media().PrintMargins();
}

int TCanvasExport::FontSize() const
{
  return Options().ExportFontSize;
}

QPainter* TCanvasExport::GetDummyCanvas()
{
  if (!fDummyCanvas) {
    // One pixel is enough, because this canvas serves for measuring and for keeping the layout
    // code running, not for its picture.
    fDummyImage = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    fDummyImage->setDotsPerMeterX(10000); // 254 dots per inch: one pixel per 0.1 mm
    fDummyImage->setDotsPerMeterY(10000);
    fDummyCanvas = std::make_unique<QPainter>(fDummyImage.get());
    // Has to follow the resolution set above, which it reads: 10000 * 0.0254 / 254 gives a scale
    // of exactly 1.
    SetLowMetricMapMode(*fDummyCanvas);
  }
  return fDummyCanvas.get();
}

bool TCanvasExport::IsSkippingPage() const
{
  // The null test matters: before the dummy exists both pointers can be null, and their being
  // equal would pass for a skipped page.
  return fCanvas && fCanvas == fDummyCanvas.get();
}

// Asking has a side effect: a page past the end of the range cancels the run through the progress
// control.
bool TCanvasExport::IsPageSelected(int pPageNumber)
{
  if (pPageNumber > fToPage) {
    if (Progress())
      Progress()->Cancel();
    return false;
  }
  if (pPageNumber < fFromPage)
    return false;
  for (int lSkipped : std::as_const(fSkippedPages)) {
    // With pages 3 and 7 skipped, page 5 passes 3 and stops at 7, so it is selected.
    if (lSkipped > pPageNumber)
      break;
    if (lSkipped == pPageNumber)
      return false;
  }
  return true;
}

// Carries font, pen and brush over but not the transform, since each painter keeps the scale of
// its own device.
void TCanvasExport::CopyCanvasState(QPainter* pFrom, QPainter* pTo)
{
  if (!pFrom || !pTo || pFrom == pTo)
    return;
  pTo->setFont(pFrom->font());
  pTo->setPen(pFrom->pen());
  pTo->setBrush(pFrom->brush());
}

void TCanvasExport::SelectPageCanvas()
{
  QPainter* lDummy = GetDummyCanvas();
  // The first call adopts the painter found in fCanvas as the device's, before fCanvas may be
  // switched to the dummy.
  if (!fOriginalCanvas)
    fOriginalCanvas = fCanvas;
  // Without a device painter the dummy is taken and the page range is not asked, so nothing is
  // cancelled here.
  QPainter* lNext = fOriginalCanvas && IsPageSelected(GetPageNumber()) ? fOriginalCanvas : lDummy;
  // Layout goes on with the same font on the other canvas, so texts are measured alike on printed
  // and left-out pages.
  CopyCanvasState(fCanvas, lNext);
  fCanvas = lNext;
  // Stays set for the rest of the run. StartNewPage advances the device only after this, so
  // leading pages left out cost no empty sheet.
  if (fCanvas != lDummy)
    fFirstPagePrinted = true;
}

void TCanvasExport::PrintFooter()
{
  if (!fCanvas)
    return;
  // The footer is drawn in the middle of page setup, and DrawColumnHeaders derives its font from
  // the one on the canvas, so font and pen are put back at the end.
  const QFont lSaved = fCanvas->font();
  const QPen lSavedPen = fCanvas->pen();
  QFont lFont(QStringLiteral("Arial"));
  SetFontHeight(lFont, FontSize());
  fCanvas->setFont(lFont);
  fCanvas->setPen(QPen(Qt::black));
  DrawPageFooter(*fCanvas, QPoint(fTotalPageWidth, fTotalPageHeight), fFooterText, Margins(), GetPageNumber());
  fCanvas->setFont(lSaved);
  fCanvas->setPen(lSavedPen);
}

void TCanvasExport::BeginFirstPage()
{
  // The footer text is built once here and reused by PrintFooter on later pages; it must be ready
  // before the call at the end.
  const QString lDrive = GetRootDriveInformation(QStringLiteral("     "));
  if (const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject()) {
    const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
    fFooterText = (lRoot ? lRoot->GetFormattedString(Own(vt_DisplayPath)) : QString()) + QStringLiteral("  ") + lDrive;
  } else
    fFooterText = lDrive;
  fYPos = Margins().Top;
  fLeftOffset = Margins().Left;
  SelectPageCanvas();
  PrintFooter();
}

void TCanvasExport::WriteReportHeader(const Ref<IHierarchicalObject>& pObject)
{
  BeginFirstPage();
  const TExportSettings& lSettings = GetExportSettings();
  const QString lTitle = Options().ExportTitle;
  const TSizeFormat lSizeFormat = Media().SizeFormat();
  TExportHeaderStrings lHeader;
  // A null object together with a root folder means a selection of several elements; the other
  // cases take the plain header.
  if (pObject || !lSettings.RootFolder)
    lHeader = CompileHeaderStrings(pObject, lTitle, lSizeFormat);
  else if (const Ref<IEnumerable<Ref<IMetaDataFormatter>>> lItems =
               Supports<IEnumerable<Ref<IMetaDataFormatter>>>(lSettings.RootFolder)) {
    // The first element stands for the selection and supplies the drive line. An empty selection,
    // or a first element that is no hierarchical object, gets title, version and time only.
    const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lFirst = lItems->GetEnumerator();
    const Ref<IHierarchicalObject> lElement =
        lFirst->MoveNext() ? Supports<IHierarchicalObject>(lFirst->GetCurrent()) : nullptr;
    lHeader = lElement ? CompileHeaderStringsForMultiSelect(lElement, lTitle, lSizeFormat)
                       : CompileHeaderStrings(nullptr, lTitle, lSizeFormat);
  } else
    lHeader = CompileHeaderStrings(nullptr, lTitle, lSizeFormat);
  SetDocumentTitle(lHeader.TitleLine);
  // The header's height depends on its texts, so the cursor continues where the drawing ended.
  fYPos = DrawExportHeader(*fCanvas, QPoint(fTotalPageWidth, fTotalPageHeight), Margins(), lHeader, FontSize());
}

void TCanvasExport::BeginLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags)
{
  TBaseExport::BeginLevel(pElement, pFlags);
  const int lLevel = Level();
  // Kept as a drawing coordinate, hence negative. A row at level L draws its connector up to entry
  // L - 1.
  if (lLevel >= 0 && lLevel < cTrackedLevels)
    fPreviousItemY[lLevel] = -fYPos;
}

void TCanvasExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  TBaseExport::BeginList(pColumns, pViewModel);
  if (!fCanvas)
    fCanvas = fOriginalCanvas;
  SelectPageCanvas();
  // A gap of 10 mm separates the list from what stands above it.
  fYPos += 100;
  const int F = FontSize();
  const int G = ExportSize5(F);
  const QString lTitle = pViewModel ? pViewModel->GetTitle(GetExportSettings().RecursionLevel.MarkState) : QString();
  if (!lTitle.isEmpty()) {
    // A title line that no longer fits moves to the next page as a whole.
    if (fPageHeight < F + G + fYPos + 8)
      StartNewPage();
    const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject();
    TExportHeaderStrings lHeader;
    lHeader.HeaderLine =
        lObject ? Format(QStringLiteral("%s - %s"), {lObject->GetFormattedString(Own(vt_Name)), lTitle}) : lTitle;
    TRect lMargins = Margins();
    // The header drawing is reused for the title by moving its top margin to the cursor; with the
    // other texts empty it draws the title line alone.
    lMargins.Top = fYPos;
    fYPos = DrawExportHeader(*fCanvas, QPoint(fTotalPageWidth, fTotalPageHeight), lMargins, lHeader, F);
  }
  DrawColumnHeaders(pColumns, pViewModel);
  fYPos += 20;
  // DrawColumnHeaders leaves a bold font on the canvas, so the rows get a fresh one.
  QFont lFont(QStringLiteral("Arial narrow"));
  SetFontHeight(lFont, F);
  fCanvas->setFont(lFont);
  QPen lPen(Qt::black);
  lPen.setWidth(2);
  fCanvas->setPen(lPen);
  const int lLevel = Level();
  // Starts the connectors at the middle of the first row's icon. With F = 32 and fYPos = 500 this
  // is -500 - 15 = -515, the same value ProcessNode computes for that row, so its vertical line
  // has no length and nothing sticks out above it.
  for (int i : {lLevel, lLevel + 1})
    if (i >= 0 && i < cTrackedLevels)
      fPreviousItemY[i] = -fYPos - (F - 2) / 2;
  // From here a cancel waits until ProcessNode has filled the page and clears this flag.
  fWaitForNewPageToCancel = true;
}

// Leaves the bold font on the canvas; callers that go on to draw rows have to set their own.
void TCanvasExport::DrawColumnHeaders(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  if (!IncludeColumnHeaders())
    return;
  const int F = FontSize();
  const int U = ExportSize25(F);
  const int G = ExportSize5(F);
  QFont lFont = fCanvas->font();
  lFont.setBold(true);
  SetFontHeight(lFont, F);
  fCanvas->setFont(lFont);
  // Checked before anything is drawn, so the captions and the line beneath them stay on one page.
  if (fPageHeight < F + G + fYPos + 8)
    StartNewPage();
  const TShellColumnId lSortColumn = pViewModel ? pViewModel->GetSortColumn() : TShellColumnId();
  int x = fLeftOffset;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
    // Column widths are in 1/96 inch: 100 becomes 264.6, rounded to 265. ProcessNode uses the same
    // formula, which keeps cells beneath their captions.
    const int W = RoundEven(lColumn->GetMedia()->GetItem(MediaType())->GetWidth() * 254.0 / 96.0);
    const int A = W - U;
    const QString lCaption = GetColumnCaption(lColumn, Media());
    const TAlignment lAlignment = lColumn->GetAlignment();
    int S = 0;
    if (pViewModel && lSortColumn.IsValid() && lColumn->GetMetaData() == lSortColumn) {
      // S is the arrow's size and stays 0 for other columns, so their captions keep the full
      // width. F = 32 gives 11.
      S = RoundEven(F * 35 / 100.0);
      const int lCaptionWidth = TextWidth(*fCanvas, lCaption);
      int lArrowX = x;
      // The arrow follows the caption but is held inside the column. For A = 200, S = 11 and a
      // caption 80 wide, it sits at x + 85 when left-aligned, x + 139 when centred and x + 194
      // when right-aligned.
      switch (lAlignment) {
      case taRightJustify: lArrowX = x + A - S + 5; break;
      case taCenter: lArrowX = x + std::min(A - S, ((A - S) + lCaptionWidth) / 2) + 5; break;
      default: lArrowX = x + std::min(A - S, lCaptionWidth) + 5; break;
      }
      const int lArrowY = -fYPos - RoundEven(F * 65 / 100.0);
      DrawArrow(*fCanvas, pViewModel->GetSortDirection() > 0 ? sdDown : sdUp, QPoint(lArrowX, lArrowY), S);
    }
    // The caption's width is cut by the arrow and a gap of 5, so a long caption does not run into
    // the arrow: 200 - 11 - 5 leaves 184.
    DrawColumnText(*fCanvas, x, -fYPos, lCaption, A - S - 5, lAlignment);
    x += W;
  }
  fYPos += F + 8;
  const QPen lSaved = fCanvas->pen();
  QPen lPen(Qt::black);
  lPen.setWidth(2);
  fCanvas->setPen(lPen);
  // x is now the right edge of the last column; the line reaches 2 mm beyond the columns on both
  // sides.
  fCanvas->drawLine(fLeftOffset - 20, -fYPos, x + 20, -fYPos);
  fCanvas->setPen(lSaved);
  fYPos += G;
}

// Renders an icon once per list and index. A null result is stored as well, so a failed icon is
// not tried again for each row.
QImage TCanvasExport::GetIconImage(int pIndex, const Ref<IInterface>& pImageList)
{
  const IInterface* lKey = pImageList.get();
  auto lList = fIconBitmaps.find(lKey);
  if (lList == fIconBitmaps.end()) {
    lList = fIconBitmaps.insert(lKey, {});
    // The map is keyed by address. Holding a reference keeps that address from being reused by
    // another list, which would then show the wrong icons.
    fIconLists.append(pImageList);
  }
  auto lFound = lList->constFind(pIndex);
  if (lFound != lList->constEnd())
    return *lFound;
  const QImage lImage = fImageRenderer ? fImageRenderer->GetAsBitmap(pImageList, pIndex) : QImage();
  lList->insert(pIndex, lImage);
  return lImage;
}

// Connector positions, the cursor and page breaks are worked out on left-out pages too; only the
// cells are skipped there. This works because the row height depends on the font size and not on
// the content.
void TCanvasExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                                const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  const int L = Level();
  const int F = FontSize();
  const int U = ExportSize25(F);
  const int G = ExportSize5(F);
  const int lIcon = F - 2;
  int xL = 0;
  if (L > 0) {
    // The middle of the parent's icon column: with L = 2, an offset of 100 and F = 32 this is U +
    // 100 + 15.
    xL = U * (L - 1) + fLeftOffset + lIcon / 2;
    const int ym = -fYPos - lIcon / 2;
    fCanvas->drawLine(xL, ym, xL + U / 2, ym);
    // Levels beyond the tracked ones have no entry to continue: they get the stub only.
    if (L - 1 < cTrackedLevels) {
      // Joins this row to its previous sibling, or to the start of the level, and then becomes the
      // starting point for the next sibling.
      fCanvas->drawLine(xL, ym, xL, fPreviousItemY[L - 1]);
      fPreviousItemY[L - 1] = ym;
    }
  }
  if (!IsSkippingPage()) {
    int x = fLeftOffset;
    const bool lStyled = GetExportSettings().UseBoldTextAndColors;
    // Each cell's style is derived from this font and pen, so bold or colour in one cell does not
    // carry over to the next.
    const QFont lBaseFont = fCanvas->font();
    const QPen lBasePen = fCanvas->pen();
    const Ref<IHierarchicalElement> lCurrent = Supports<IHierarchicalElement>(GetExportSettings().HierarchicalObject());
    bool lFirstColumn = true;
    for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
      const int W = RoundEven(lColumn->GetMedia()->GetItem(MediaType())->GetWidth() * 254.0 / 96.0);
      int o = 0;
      if (lStyled && pViewModel) {
        TCustomStyleSettings lStyle = TCustomStyleSettings::Create();
        // Preset with the current colour, which a view model that sets none leaves in place.
        lStyle.FontColor = FromQColor(lBasePen.color());
        pViewModel->GetStyleSettings(pItem, lColumn->GetMetaData(), lCurrent, lStyle);
        QFont lFont = lBaseFont;
        lFont.setBold(lStyle.FontStyle.Contains(fsBold));
        lFont.setItalic(lStyle.FontStyle.Contains(fsItalic));
        lFont.setUnderline(lStyle.FontStyle.Contains(fsUnderline));
        lFont.setStrikeOut(lStyle.FontStyle.Contains(fsStrikeOut));
        fCanvas->setFont(lFont);
        QPen lPen = lBasePen;
        lPen.setColor(ToQColor(lStyle.FontColor));
        fCanvas->setPen(lPen);
      }
      if (lFirstColumn) {
        // Indentation applies to the first column alone; the others stay aligned over all levels.
        o += L * U;
        if (pViewModel)
          for (TImageKind lKind : {ikState, ikNormal}) {
            TImageIndex lIndex = -1;
            Ref<IInterface> lImages;
            pViewModel->GetImageIndex(pItem, lKind, lIcon, lIndex, lImages);
            // A negative index means there is no such image, and it takes no room: the text moves
            // left.
            if (lIndex >= 0) {
              // With y pointing up the rectangle is given by its lower edge, one icon height below
              // the cursor.
              StretchDrawImage(*fCanvas, GetIconImage(lIndex, lImages), QRect(x + o, -fYPos - lIcon, lIcon, lIcon));
              o += lIcon;
            }
          }
        o += lIcon / 2;
      }
      // Indentation and icons narrow the text instead of pushing it into the next column, and U
      // stays free as the gap.
      DrawColumnText(*fCanvas, x + o, -fYPos, GetFormattedValue(pItem, lColumn->GetMetaData(), pViewModel), W - o - U,
                     lColumn->GetAlignment());
      x += W;
      lFirstColumn = false;
    }
    if (lStyled) {
      fCanvas->setFont(lBaseFont);
      fCanvas->setPen(lBasePen);
    }
  }
  fYPos += lIcon;
  fYPos += G;
  // Keeps room for a text line and 4 mm at the bottom. With a page height of 2700, a top margin of
  // 100 and a text height of 38, the break comes once fYPos exceeds 2722.
  if (fYPos > fPageHeight + Margins().Top - TextHeight(*fCanvas, QStringLiteral("Gg")) - 40) {
    // Ancestor levels may have more rows on the next page, so their lines are drawn down to the
    // end of this one. The row's own level was already joined above.
    if (!IsSkippingPage())
      for (int k = std::min(L - 2, cTrackedLevels - 1); k >= 0; --k) {
        // Each level further up lies U to the left: for L = 3, k = 1 gives xL - U and k = 0 gives
        // xL - 2U.
        const int x = xL - U * (L - 1 - k);
        fCanvas->drawLine(x, -fYPos, x, fPreviousItemY[k]);
        fPreviousItemY[k] = -fYPos;
      }
    // The page is complete, so a pending cancel may take effect now; no further page is begun for
    // it.
    if (Progress() && Progress()->IsCancellationRequested())
      fWaitForNewPageToCancel = false;
    else {
      StartNewPage();
      DrawColumnHeaders(pColumns, pViewModel);
      // The page start and the column headers leave bold on the canvas, but rows are regular.
      QFont lFont = fCanvas->font();
      lFont.setBold(false);
      fCanvas->setFont(lFont);
      fYPos += 20;
      // The old entries are coordinates of the previous page; the connectors restart below the new
      // column headers.
      for (int k = 0; k < cTrackedLevels - 1; ++k)
        fPreviousItemY[k] = -fYPos;
    }
  }
}

bool TCanvasExport::IsCanceled()
{
  // Before the first list the flag is false and a cancel counts at once.
  return !fWaitForNewPageToCancel && TBaseExport::IsCanceled();
}

void TCanvasExport::StartNewPage()
{
  if (Progress())
    Progress()->SetCaption(ResStr("Printing") + QLatin1Char(' ') + ResStr("Page ") + QString::number(GetPageNumber()));
  // The device advances to every page that is printed once a page went to it, also after
  // pages that were left out (which never reach it), and only then: a range that ends
  // before the report leaves no empty device page. (A device page number grows with the
  // device itself, so it is not asked ahead.)
  const bool lNextPrinted = PageNumberFollowsDevice() || IsPageSelected(GetPageNumber());
  if (fFirstPagePrinted && fOnNewPage && fOriginalCanvas && lNextPrinted) {
    // A device may hand out a new painter per page and end the former one: the drawing
    // state is taken before and the former painter not touched after.
    const QFont lFont = fCanvas ? fCanvas->font() : QFont();
    const QPen lPen = fCanvas ? fCanvas->pen() : QPen();
    const QBrush lBrush = fCanvas ? fCanvas->brush() : QBrush();
    // Has to be noted before the call, which may replace fOriginalCanvas and make the comparison
    // meaningless.
    const bool lOnDevice = fCanvas == fOriginalCanvas;
    fOnNewPage(fOriginalCanvas);
    // SelectPageCanvas reads the state of fCanvas next, so it must not still point at the former
    // page's painter.
    if (lOnDevice)
      fCanvas = fOriginalCanvas;
    if (fOriginalCanvas) {
      fOriginalCanvas->setFont(lFont);
      fOriginalCanvas->setPen(lPen);
      fOriginalCanvas->setBrush(lBrush);
    }
  }
  // Comes after the device has advanced, because a page number that follows the device has only
  // grown by then.
  SelectPageCanvas();
  fYPos = Margins().Top;
  QFont lFont = fCanvas->font();
  // Bold is meant for the column headers that follow and survives PrintFooter, which restores the
  // font it finds.
  lFont.setBold(true);
  SetFontHeight(lFont, FontSize());
  fCanvas->setFont(lFont);
  PrintFooter();
}

void TCanvasExport::ExportPresenter(const Ref<IInterface>& pPresenter)
{
  SelectPageCanvas();
  const Ref<IImageFileExportable> lExportable = Supports<IImageFileExportable>(pPresenter);
  if (!lExportable)
    return;
  const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject();
  const Ref<IHasTitle> lTitled = Supports<IHasTitle>(pPresenter);
  const QString lTitle =
      Format(QStringLiteral("%s - %s"), {lObject ? lObject->GetFormattedString(Own(vt_Name)) : QString(),
                                         lTitled ? lTitled->GetTitle(ms_UnSpecified) : QString()});
  const Ref<ITemporaryFile> lFile = TTemporaryFile::Construct(QStringLiteral(".png"));
  TExportOptions lOptions;
  lOptions.Settings = GetExportSettings();
  lOptions.FilePath = lFile->GetFilePath();
  // Three quarters of the page width, in the ratio 4:3: a page 1900 wide gives 1425 x 1068.
  lOptions.ImageWidth = ImageWidth();
  lOptions.ImageHeight = ImageWidth() * 3 / 4;
  lOptions.MinImageWidth = -1;
  lOptions.MinImageHeight = -1;
  lOptions.MediaType = MediaType();
  lOptions.Title = lTitle;
  if (!lExportable->ExportToImageFile(lOptions))
    return;
  const int lImageWidth = lOptions.ImageWidth;
  const int lImageHeight = lOptions.ImageHeight;
  // Centred between the margins: (1900 - 1425) / 2 + 100 = 337 for a left offset of 100.
  const int x = (fPageWidth - lImageWidth) / 2 + fLeftOffset;
  if (fPageHeight < lImageHeight + fYPos)
    StartNewPage();
  if (!IsSkippingPage()) {
    // A view may still be finishing its file: read it again while it is empty, a bounded
    // number of times.
    QImage lPicture;
    for (int lRead = 0; lRead < cMaxPictureReads && lPicture.isNull(); ++lRead) {
      lPicture = ReadPicture(lOptions.FilePath);
      if (lPicture.isNull() || lPicture.width() == 0 || lPicture.height() == 0)
        lPicture = QImage();
    }
    fYPos += 40;
    TExportHeaderStrings lHeader;
    lHeader.HeaderLine = lTitle;
    TRect lMargins = Margins();
    lMargins.Top = fYPos;
    DrawExportHeader(*fCanvas, QPoint(fTotalPageWidth, fTotalPageHeight), lMargins, lHeader, FontSize());
    // An unreadable picture leaves its title and an empty space of the same height.
    if (!lPicture.isNull())
      StretchDrawImage(*fCanvas, lPicture, QRect(x, -fYPos - lImageHeight, lImageWidth, lImageHeight));
  }
  fYPos += lImageHeight + 40;
}

/*
 * Paints colour squares, edits the pixels of pictures, and writes rendered pictures to files. The
 * list of squares builds its pictures with the same painting routine that callers can use on a
 * painter of their own. It keeps the pictures in one container and the colour-to-index map in
 * another, both guarded by one lock, so the two have to change together. The pixel transforms work
 * on converted copies and leave their source untouched. Writing a picture runs in a fixed order:
 * checks, rendering, encoding, commit.
 */
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "model/Qiv.ModelSettings.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

void DrawColorSquare(QPainter& pCanvas, TColor pColor, int pX, int pY, int pSize, int pShadow)
{
  // Both squares have side s - d, so together they fill s: with size 16 and shadow 2 the colour
  // covers pixels 0 to 13 and the shadow 2 to 15.
  const int d = pShadow;
  const int s = pSize;
  pCanvas.save();
  pCanvas.fillRect(QRect(pX + d, pY + d, s - d, s - d), QColor(0xC0, 0xC0, 0xC0));
  pCanvas.fillRect(QRect(pX, pY, s - d, s - d), ToQColor(pColor));
  QPen lPen(Qt::black);
  // Width 0 is a cosmetic pen: one device pixel wide whatever the painter's scale.
  lPen.setWidth(0);
  pCanvas.setPen(lPen);
  pCanvas.setBrush(Qt::NoBrush);
  // The outline covers the outermost pixels of the colour square.
  pCanvas.drawRect(QRect(pX, pY, s - d - 1, s - d - 1));
  pCanvas.restore();
}

QImage PlacePngInFrame(const QImage& pSource, int pLeft, int pTop, int pWidth, int pHeight)
{
  // The row copy below checks no bounds, so a source that sticks out is refused here. Touching the
  // edge is allowed: a 16 pixel source at left 16 fits a frame 32 wide, at left 17 it throws.
  if (pWidth < pLeft + pSource.width() || pHeight < pTop + pSource.height() || pLeft < 0 || pTop < 0)
    throw EInvalidGraphicOperation(QStringLiteral("Source PNG will not fit in destination PNG. Source PNG must not be "
                                                  "larger than destination size + Left/Top"));
  // Source and result share one 32-bit layout, so rows can be copied as whole pixels, alpha
  // included.
  const QImage lSource = pSource.convertToFormat(QImage::Format_ARGB32);
  QImage lResult(pWidth, pHeight, QImage::Format_ARGB32);
  lResult.fill(Qt::transparent);
  for (int y = 0; y < lSource.height(); ++y) {
    const QRgb* lFrom = reinterpret_cast<const QRgb*>(lSource.constScanLine(y));
    QRgb* lTo = reinterpret_cast<QRgb*>(lResult.scanLine(pTop + y)) + pLeft;
    std::copy(lFrom, lFrom + lSource.width(), lTo);
  }
  return lResult;
}

QImage ChangePngLuminance(const QImage& pSource, double pFactor)
{
  const bool lAlpha = pSource.hasAlphaChannel();
  QImage lResult = pSource.convertToFormat(lAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // Halves go to the even number: factor 0.5 gives 127.5 and so 128.
  const int v = static_cast<int>(std::nearbyint(pFactor * 255));
  for (int y = 0; y < lResult.height(); ++y) {
    QRgb* lLine = reinterpret_cast<QRgb*>(lResult.scanLine(y));
    for (int x = 0; x < lResult.width(); ++x) {
      const QRgb lPixel = lLine[x];
      // TColor holds red in its lowest byte, QRgb holds blue there, so the channels are repacked
      // here and unpacked again below.
      const TColor lColor = static_cast<TColor>(qRed(lPixel)) | (static_cast<TColor>(qGreen(lPixel)) << 8) |
                            (static_cast<TColor>(qBlue(lPixel)) << 16);
      // Limited before narrowing: factor -1.2 gives -306, which would wrap to 50 as a byte instead
      // of staying at 255.
      const uint8_t lAmount = static_cast<uint8_t>(std::min(255, std::abs(v)));
      const TColor lMoved = v >= 0 ? TColorHelper::IncreaseRgbValues(lColor, v, v, v)
                                   : TColorHelper::DecreaseRgbValues(lColor, lAmount, lAmount, lAmount);
      lLine[x] = qRgba(lMoved & 0xFF, (lMoved >> 8) & 0xFF, (lMoved >> 16) & 0xFF, qAlpha(lPixel));
    }
  }
  return lResult;
}

// ---- TQivColorQuadImageList ----------------------------------------------------------------

TQivColorQuadImageList& TQivColorQuadImageList::Instance()
{
  // The initializer of a local static runs once while other threads wait, so no caller gets the
  // list before its palette squares exist.
  static TQivColorQuadImageList* lInstance = [] {
    auto* lList = new TQivColorQuadImageList(16); // lives until the program ends
    lList->InitializeColors();
    return lList;
  }();
  return *lInstance;
}

TQivColorQuadImageList::TQivColorQuadImageList(int pSize)
    : fSize(pSize)
{
}

void TQivColorQuadImageList::InitializeColors()
{
  // Read before the lock is taken, so the settings are not called while fLock is held.
  const QList<TColor> lPalette = TModelSettings::Current()->ChartColors;
  std::lock_guard<std::mutex> lGuard(fLock);
  fImageIndices.clear();
  for (TColor lColor : lPalette)
    fImageIndices.insert(lColor, AddSquare(lColor));
}

// The caller must hold fLock, which is not recursive, and must enter the returned index into
// fImageIndices itself.
int TQivColorQuadImageList::AddSquare(TColor pColor)
{
  QImage lSquare(fSize, fSize, QImage::Format_ARGB32);
  lSquare.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is copied into the list.
    QPainter lPainter(&lSquare);
    DrawColorSquare(lPainter, pColor, 0, 0, fSize, 2);
  }
  fImages.append(lSquare);
  return static_cast<int>(fImages.size() - 1);
}

int TQivColorQuadImageList::GetImageIndex(TColor pColor)
{
  // Held over both lookup and insertion, so two threads asking for the same new colour get one
  // square.
  std::lock_guard<std::mutex> lGuard(fLock);
  const auto lFound = fImageIndices.constFind(pColor);
  if (lFound != fImageIndices.constEnd())
    return *lFound;
  const int lIndex = AddSquare(pColor);
  fImageIndices.insert(pColor, lIndex);
  return lIndex;
}

// Indices handed out earlier are void afterwards, so callers must ask again. The palette is not
// reloaded: the first colour requested gets index 0.
void TQivColorQuadImageList::ChangeSize(int pNewSize)
{
  std::lock_guard<std::mutex> lGuard(fLock);
  fSize = pNewSize;
  fImages.clear();
  fImageIndices.clear();
}

int TQivColorQuadImageList::Width() const
{
  std::lock_guard<std::mutex> lGuard(fLock);
  return fSize;
}

int TQivColorQuadImageList::Count() const
{
  std::lock_guard<std::mutex> lGuard(fLock);
  return static_cast<int>(fImages.size());
}

QImage TQivColorQuadImageList::Image(int pIndex) const
{
  std::lock_guard<std::mutex> lGuard(fLock);
  return pIndex >= 0 && pIndex < fImages.size() ? fImages.at(pIndex) : QImage();
}

void WritePictureFile(const QString& pFilePath, const QSize& pSize,
                      const std::function<QImage(const QSize& pSize)>& pRender)
{
  TQivExportHelper::CheckPictureSize(pSize);
  // Case does not matter, so "Chart.PNG" is written as PNG; a name without an extension ends in
  // the exception below.
  const QString lSuffix = QFileInfo(pFilePath).suffix().toLower();
  QByteArray lFormat;
  if (lSuffix == QLatin1String("png"))
    lFormat = "png";
  else if (lSuffix == QLatin1String("jpg") || lSuffix == QLatin1String("jpeg"))
    lFormat = "jpeg";
  else if (lSuffix == QLatin1String("bmp"))
    lFormat = "bmp";
  else
    throw EInOutError(Format(ResStr("Pictures cannot be written as \"%s\" files: %s"), {lSuffix, pFilePath}));
  // Rendered before the target is opened, so an exception from pRender leaves the file system
  // alone.
  const QImage lImage = pRender(pSize);
  // Written beside the target and renamed over it: a failed write leaves no partial file.
  TReportFile lFile(pFilePath, TReportFile::TKind::Replace);
  QImageWriter lWriter(&lFile.Device(), lFormat);
  if (lFormat == "jpeg")
    lWriter.setQuality(100);
  // JPEG and BMP get a copy without alpha; PNG keeps the image as rendered.
  if (!lWriter.write(lFormat == "png" ? lImage : lImage.convertToFormat(QImage::Format_RGB32)))
    throw EInOutError(Format(ResStr("The picture could not be written to %s: %s"), {pFilePath, lWriter.errorString()}));
  // Reached only after a successful write; the exception above leaves the file uncommitted.
  lFile.Commit();
}

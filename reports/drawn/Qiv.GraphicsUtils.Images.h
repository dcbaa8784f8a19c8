// Coloured squares and PNG transforms over QImage: the shadowed colour square that lists
// show next to colour-coded entries (extensions, legends), the process-wide list of such
// squares (one picture per colour), and the transforms from which light dark-theme icons
// and corner overlays are made (a picture placed in a larger transparent frame, every
// pixel moved in brightness). Images with alpha are kept as ARGB32 (not premultiplied), so
// colour and alpha stay apart as PNG keeps them.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Graphics.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <mutex>

class QPainter;

class EInvalidGraphicOperation : public Exception
{
public:
  using Exception::Exception;
};

// A silver shadow (x + d, y + d)..(x + s, y + s), the colour (x, y)..(x + s - d, y + s - d)
// and a black outline around the colour.
void DrawColorSquare(QPainter& pCanvas, TColor pColor, int pX, int pY, int pSize, int pShadow);

// A new image of pWidth x pHeight, transparent except for pSource copied at (pLeft, pTop);
// EInvalidGraphicOperation when the source does not fit.
QImage PlacePngInFrame(const QImage& pSource, int pLeft, int pTop, int pWidth, int pHeight);
// A new image with every pixel's colour moved by v = Round(pFactor x 255) on all three
// channels (up by v when v >= 0, else down by |v|, clamped); alpha unchanged.
QImage ChangePngLuminance(const QImage& pSource, double pFactor);

// The one way a view's picture is written to a file: pSize checked
// (TQivExportHelper::CheckPictureSize), the format from pFilePath's extension (PNG, JPEG at
// full quality, BMP; any other raises EInOutError before anything is drawn), the picture
// pRender draws at pSize written beside the target and renamed over it (TReportFile), so
// that a failed write leaves no partial file. Raises EInOutError or EOSError.
void WritePictureFile(const QString& pFilePath, const QSize& pSize,
                      const std::function<QImage(const QSize& pSize)>& pRender);

// The process-wide list of colour squares, one picture per colour, at one size. Any thread
// may ask for an index (the lookup and the painting of a new square are serialized).
class TQivColorQuadImageList
{
public:
  // Created on first use at 16 x 16 with the chart palette of the settings snapshot.
  static TQivColorQuadImageList& Instance();

  explicit TQivColorQuadImageList(int pSize = 16);

  // One square per colour of the settings' chart palette, in palette order.
  void InitializeColors();
  // The index of the colour's square; a colour seen first gets a new square at the end.
  int GetImageIndex(TColor pColor);
  // New size; all squares are dropped and made again on demand.
  void ChangeSize(int pNewSize);

  int Width() const;
  int Count() const;
  // The picture of pIndex (a null image for an index out of range).
  QImage Image(int pIndex) const;

private:
  int AddSquare(TColor pColor);

  mutable std::mutex fLock;
  int fSize;
  QList<QImage> fImages;
  QHash<TColor, int> fImageIndices;
};

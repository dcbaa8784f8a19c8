// The contrast of a text drawn into a picture, measured against the same picture drawn
// without it: the tests of every place that draws text on a colour of its own choosing.
#pragma once

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <string>

// The weakest of the text's pixels: each pixel inside the area that differs between the
// picture with the text and the one without (and that IsInk, when given, takes for the text's
// own rather than, say, its shadow), weighed against that pixel without the text.
struct TInkContrast
{
  int Ink = 0;
  double Worst = 21;
  QPoint WorstAt;
  std::string WorstPair;

  bool Readable() const { return Worst >= TColorHelper::cMinTextContrast; }
};

inline TColor InkColor(QRgb pPixel)
{
  return TColor(qRed(pPixel)) | TColor(qGreen(pPixel)) << 8 | TColor(qBlue(pPixel)) << 16;
}

inline TInkContrast WeakestInkContrast(const QImage& pWith, const QImage& pWithout, QRect pArea = QRect(),
                                       const std::function<bool(QRgb pWith)>& pIsInk = {})
{
  TInkContrast lResult;
  pArea = (pArea.isNull() ? pWith.rect() : pArea) & pWith.rect() & pWithout.rect();
  for (int y = pArea.top(); y <= pArea.bottom(); ++y)
    for (int x = pArea.left(); x <= pArea.right(); ++x) {
      const QRgb lWith = pWith.pixel(x, y);
      const QRgb lWithout = pWithout.pixel(x, y);
      if (lWith == lWithout || (pIsInk && !pIsInk(lWith)))
        continue;
      ++lResult.Ink;
      const double lRatio = TColorHelper::ContrastRatio(InkColor(lWith), InkColor(lWithout));
      if (lRatio < lResult.Worst) {
        lResult.Worst = lRatio;
        lResult.WorstAt = QPoint(x, y);
      }
    }
  if (lResult.Ink > 0)
    lResult.WorstPair = "at " + std::to_string(lResult.WorstAt.x()) + "," + std::to_string(lResult.WorstAt.y()) + ": " +
                        QColor(pWith.pixel(lResult.WorstAt)).name().toStdString() + " on " +
                        QColor(pWithout.pixel(lResult.WorstAt)).name().toStdString();
  return lResult;
}

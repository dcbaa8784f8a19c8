// How the treemap work item draws one element: the flat modes (standard with its bevel ring,
// the raised 3-D edge) through QPainter, the cushion and Phong modes pixel by pixel into a
// scratch picture that is then drawn over the cell, captions, the rest block of hidden
// leaves, and the legend.
//
// Threads: made and used by one work item on the thread that runs it, over the item's own
// pictures. Reads the item's settings; the Phong settings are shared with the control and only
// read. No widgets, pixmaps or widget fonts.
#pragma once

#include "treemap/Qiv.Treemap.Worker.h"

#include <QFont>
#include <QPainter>

// The height function of the cushions, z = X2 x^2 + X1 x + Y2 y^2 + Y1 y, bent by one ridge
// per rectangle it is rendered for.
struct TTreemapCushionSurface
{
  double X2 = 0, Y2 = 0, X1 = 0, Y1 = 0;
};

class TTreemapPainter
{
public:
  // Draws on pCanvas, whose origin the caller has set; the item gives the settings. Cushion
  // pixels are computed only inside pVisible (canvas coordinates).
  TTreemapPainter(const TTreemapWorkItem& pItem, QPainter& pCanvas, const TTreemapRect& pVisible);

  static bool IsCushionMode(TPaintAlgorithm pAlgorithm)
  {
    return pAlgorithm == paCushion || pAlgorithm == paCushionPhong;
  }

  // Flat modes only: the cell of pItem in pRect; pFrameOnly: a parent's area before its
  // children, filled with the background pattern.
  void PaintElement(const TTreemapRect& pRect, const TTreemapItem& pItem, int pLevel, bool pFrameOnly,
                    bool pSkipSizeCheck);
  // Adds the ridge of pRect at pLevel to pSurface and renders the cushion. Answers the
  // deepest level drawn, or -1 when nothing was.
  int AddCushionRidge(const TTreemapRect& pRect, TTreemapCushionSurface& pSurface, int pLevel,
                      const TTreemapItem& pItem, bool pSkipSizeCheck);
  // pNoPixels: only the inner background of a nested element. Answers pLevel when drawn,
  // else -1.
  int RenderCushion(const TTreemapRect& pRect, const TTreemapCushionSurface& pSurface, int pLevel, bool pNoPixels,
                    const TTreemapItem& pItem, bool pSkipSizeCheck);
  // The block standing for the hidden leaves of a level, with their total.
  void PaintRestBlock(const TTreemapRect& pRect, int64_t pTotal, TColor pColor);
  // The legend strip: the levels drawn (up to pDeepestLayer), or the item's legend content.
  void PaintLegend(const TTreemapRect& pRect, int pDeepestLayer);

  // One pixel of a cushion at (x, y) of the map for a colour $00BBGGRR, as 0xFFRRGGBB.
  static uint32_t CushionPixel(const TTreemapCushionSurface& pSurface, int pX, int pY, TColor pColor);
  uint32_t PhongPixel(const TTreemapCushionSurface& pSurface, int pX, int pY, TColor pColor) const;

private:
  // The caption in pRect; with pWithImage and images, the item's icon before it.
  void PaintCaption(const TTreemapRect& pRect, const TTreemapItem& pItem, bool pWithImage = false);
  void FillBackgroundPattern(const TTreemapRect& pRect, TColor pColor);
  void FillRect(const TTreemapRect& pRect, TColor pColor);
  // Black or white, whichever reads better on what pRect shows of the cell: pBackground in
  // the flat modes, the cushion's pixels under the caption in the cushion modes.
  TColor CaptionTextColor(const TTreemapRect& pRect, TColor pBackground) const;
  // pText in pTextColor; white text gets a black shadow one pixel down and right.
  void DrawCaptionText(const TTreemapRect& pRect, const QString& pText, TColor pTextColor);
  void SmoothPhong(QImage& pPixels) const;

  const TTreemapWorkItem& fItem;
  QPainter& fCanvas;
  TTreemapRect fVisible;
  int fPx;               // one pixel at 96 dpi
  QImage fCushionPixels; // reused across elements
  // While a cushion's caption is painted: the cushion's pixels as drawn (from their top
  // left), and the part of the canvas they cover.
  const QImage* fCaptionPixels = nullptr;
  QRect fCaptionArea;
};

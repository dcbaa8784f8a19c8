/*
 * Paints small trees through TTreemapWorkItem and judges the pictures by their pixels. In each
 * test a tree is attached to a work item, callbacks, flags, painting mode and rectangles are set,
 * DoWork runs on the calling thread, and only then are the map, legend and cell layout read. The
 * layout from CachedElementsRoot tells where each cell lies, so samples follow the cells instead
 * of fixed coordinates wherever several cells share the map. Expected colours start as TColor
 * values and pass through TreemapTestRgb before they are compared with image pixels.
 */
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "model/Qiv.AssocSizeArray.h"
#include "tests/support/InkContrast.h"
#include "tests/treemap/TreemapTestSupport.h"

#include <QFileInfo>
#include <QFont>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {
// A folder of files coloured by extension, as the extension treemap colours them.
struct TTreemapPaintingFixture
{
  // The root's 1000 equals the sum of the four files, 400 + 300 + 200 + 100; keep them in step
  // when adding a file.
  TTreemapTestTree Tree{u"root"_qs, 1000};
  TTreemapPaintingFixture()
  {
    Tree.Add(0, u"notes.txt"_qs, 400);
    Tree.Add(0, u"photo.jpg"_qs, 300);
    Tree.Add(0, u"tool.bin"_qs, 200);
    Tree.Add(0, u"song.ogg"_qs, 100);
  }

  static TColor ExtensionColor(const QString& pCaption)
  {
    // The key is the last suffix in lower case with its dot, so "photo.JPG" and "photo.jpg" both
    // give ".jpg", and a name without a suffix gives "." alone.
    return TCustomAssocSizeArray::GetColorForKey(u'.' + QFileInfo(pCaption).suffix().toLower());
  }

  Ref<TTreemapWorkItem> Render(TPaintAlgorithm pAlgorithm, TTreemapFlags pFlags = {tmfShowLeafs}) const
  {
    Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
    Tree.Attach(*lItem);
    // Set after Attach, so this callback is the one in force whatever Attach installs. It lets the
    // tree fill the item first and then overrides the colour; calls with a parent ID of 0 keep
    // what Fill gave. It holds the fixture's address, so the fixture must outlive the returned
    // item.
    lItem->OnGetChildData = [this](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                                   TTreemapItem& pData) {
      Tree.Fill(pParentID, pIndex, pData);
      if (pParentID != 0)
        pData.Color = ExtensionColor(pData.Caption);
    };
    lItem->SetFlags(pFlags);
    lItem->SetPaintAlgorithm(pAlgorithm);
    lItem->SetZoomRect(QRect(0, 0, 480, 320));
    lItem->SetClientRect(QRect(0, 0, 480, 320));
    lItem->DoWork();
    EXPECT_EQ(lItem->GetStatus() == TTaskStatus::Canceled, false);
    return lItem;
  }
};

QRgb TreemapTestRgb(TColor pColor)
{
  // TColor keeps red in the lowest byte while QRgb keeps blue there, so the channels are taken
  // apart and reordered: 0x3080C0 becomes red 192, green 128, blue 48. qRgb also sets full alpha,
  // so an equal pixel must be opaque.
  return qRgb(int(pColor & 0xFF), int(pColor >> 8 & 0xFF), int(pColor >> 16 & 0xFF));
}

QPoint CentreOf(const TSortArrayElement& pElement)
{
  const TTreemapRect lRect = TTreemapRect::OfElement(pElement);
  return QPoint((lRect.Left + lRect.Right) / 2, (lRect.Top + lRect.Bottom) / 2);
}
} // namespace

TEST(TreemapPainting, StandardCellCentreHasItsExtensionColour)
{
  TTreemapPaintingFixture lFixture;
  Ref<TTreemapWorkItem> lItem = lFixture.Render(paStandard);
  const QImage lPicture = lItem->ClientBitmap();
  ASSERT_EQ(lPicture.size(), QSize(480, 320));
  const TSortArrayElement lRoot = lItem->CachedElementsRoot();
  ASSERT_EQ(lRoot.Children.size(), 4u);
  std::set<QRgb> lSeen;
  for (const TSortArrayElement& lChild : lRoot.Children) {
    SCOPED_TRACE(lChild.Data.Caption.toStdString());
    const QRgb lExpected = TreemapTestRgb(TTreemapPaintingFixture::ExtensionColor(lChild.Data.Caption));
    EXPECT_EQ(lPicture.pixel(CentreOf(lChild)), lExpected);
    // Collects the expected colours so that the check after the loop can rule out an empty
    // success: if the four extensions shared one colour, a map painted in a single colour would
    // pass.
    lSeen.insert(lExpected);
  }
  EXPECT_GT(lSeen.size(), 1u) << "the extensions fall on different colours";
}

TEST(TreemapPainting, CushionAndPhongShadeTheSameCellDifferently)
{
  TTreemapPaintingFixture lFixture;
  const QImage lStandard = lFixture.Render(paStandard).get()->ClientBitmap();
  // This item is kept, not just its picture, because its layout is needed below. Its cell
  // rectangles are used to sample all three pictures, which works only while the layout is the
  // same in each painting mode.
  Ref<TTreemapWorkItem> lCushionItem = lFixture.Render(paCushion);
  const QImage lCushion = lCushionItem->ClientBitmap();
  const QImage lPhong = lFixture.Render(paCushionPhong)->ClientBitmap();
  for (const TSortArrayElement& lChild : lCushionItem->CachedElementsRoot().Children) {
    SCOPED_TRACE(lChild.Data.Caption.toStdString());
    const QPoint lCentre = CentreOf(lChild);
    EXPECT_NE(lCushion.pixel(lCentre), lStandard.pixel(lCentre));
    EXPECT_NE(lPhong.pixel(lCentre), lStandard.pixel(lCentre));
    EXPECT_NE(lPhong.pixel(lCentre), lCushion.pixel(lCentre));
    // shaded: the colour changes across the cell, where a flat cell shows its rings only
    const TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    // Distinct colours along the row through the cell's centre. Right is treated as exclusive, so
    // the neighbouring cell's first pixel stays out of the count.
    std::set<QRgb> lCushionRow, lStandardRow;
    for (int x = lRect.Left; x < lRect.Right; ++x) {
      lCushionRow.insert(lCushion.pixel(x, lCentre.y()));
      lStandardRow.insert(lStandard.pixel(x, lCentre.y()));
    }
    EXPECT_GT(lCushionRow.size(), 10u);
    EXPECT_LE(lStandardRow.size(), 3u);
  }
}

TEST(TreemapPainting, StandardCellShowsItsReducedBorderRings)
{
  TTreemapTestTree lTree(u"root"_qs, 10);
  // The only child has the root's whole size, so its cell fills the 60 x 40 map and its left edge
  // is column 0.
  lTree.Add(0, u"only"_qs, 10);
  const TColor lColor = 0x3080C0;
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  lTree.Attach(*lItem);
  lItem->OnGetChildData = [&](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                              TTreemapItem& pData) {
    lTree.Fill(pParentID, pIndex, pData);
    pData.Color = lColor;
  };
  lItem->SetFlags(TTreemapFlags{tmfShowLeafs, tmfHighlightCellBorders});
  lItem->SetPaintAlgorithm(paStandard);
  lItem->SetZoomRect(QRect(0, 0, 60, 40));
  lItem->SetClientRect(QRect(0, 0, 60, 40));
  lItem->DoWork();
  const QImage lPicture = lItem->ClientBitmap();
  struct TCase
  {
    int X;
    TColor Expected;
  };
  // Columns counted inwards from the left edge: 0 and 1 form the darker outer ring, 2 the weaker
  // inner one, and from 3 on the plain colour must show. Row 20 is the middle of the height, so
  // the top and bottom rings do not reach the sample.
  const TCase lCases[] = {{0, TColorHelper::GetReducedColor(lColor, 0.12)},
                          {1, TColorHelper::GetReducedColor(lColor, 0.12)},
                          {2, TColorHelper::GetReducedColor(lColor, 0.1)},
                          {3, lColor},
                          {30, lColor}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.X);
    EXPECT_EQ(lPicture.pixel(lCase.X, 20), TreemapTestRgb(lCase.Expected));
  }
}

TEST(TreemapPainting, BevelHatchShowsOverItsBackgroundColour)
{
  TTreemapTestTree lTree(u"root"_qs, 10);
  lTree.Add(0, u"hatched"_qs, 10);
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  lTree.Attach(*lItem);
  lItem->OnGetChildData = [&](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                              TTreemapItem& pData) {
    lTree.Fill(pParentID, pIndex, pData);
    // In TColor order this is red and the background below is green, which is why the checks look
    // for qRgb(255, 0, 0) and qRgb(0, 255, 0).
    pData.Color = 0x0000FF;
    pData.BrushStyle = tbsCross;
    pData.BrushBkColor = 0x00FF00;
  };
  lItem->SetFlags(TTreemapFlags{tmfShowLeafs});
  lItem->SetPaintAlgorithm(paBevelStyle);
  lItem->SetZoomRect(QRect(0, 0, 80, 60));
  lItem->SetClientRect(QRect(0, 0, 80, 60));
  lItem->DoWork();
  // Only columns 20 to 59 and rows 20 to 39 are examined, which keeps the cell's bevelled edges
  // out: both colours must come from the hatch inside.
  const QImage lPicture = lItem->ClientBitmap().copy(20, 20, 40, 20);
  std::set<QRgb> lColors;
  for (int y = 0; y < lPicture.height(); ++y)
    for (int x = 0; x < lPicture.width(); ++x)
      lColors.insert(lPicture.pixel(x, y));
  EXPECT_TRUE(lColors.count(qRgb(255, 0, 0)));
  EXPECT_TRUE(lColors.count(qRgb(0, 255, 0)));
}

TEST(TreemapPainting, LegendItemsShareTheWidth)
{
  TTreemapPaintingFixture lFixture;
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  lFixture.Tree.Attach(*lItem);
  lItem->SetFlags(TTreemapFlags{tmfShowLeafs, tmfLegend});
  lItem->SetPaintAlgorithm(paStandard);
  lItem->SetZoomRect(QRect(0, 0, 200, 100));
  lItem->SetClientRect(QRect(0, 0, 200, 100));
  // Ten times as wide as the map, so items spread by the client width would miss the sampled
  // points.
  lItem->SetLegendRect(QRect(0, 0, 2000, 40));
  const QList<QPair<TColor, QString>> lContent = {
      {0x0000FF, u"red"_qs}, {0x00FF00, u"green"_qs}, {0xFF0000, u"blue"_qs}};
  lItem->SetLegendContent(lContent);
  lItem->DoWork();
  const QImage lLegend = lItem->LegendBitmap();
  ASSERT_EQ(lLegend.size(), QSize(2000, 40));
  // m = 5 at 96 dpi: A = 1995 spread over three items of 665 pixels
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The gap of 5 stands before each item: the second spans 670 to 1330 and is sampled at 1000,
    // the third spans 1335 to 1995 and is sampled at 1665.
    const int lLeft = i * 665 + 5;
    const int lRight = (i + 1) * 665;
    EXPECT_EQ(lLegend.pixel((lLeft + lRight) / 2, 30), TreemapTestRgb(lContent[i].first));
  }
}

// Icons stand before the captions of the flat modes: the owner's index picks one, drawn
// whole at the caption's top left; a negative index, the cushion modes and the legend draw
// none. The image list keeps one icon per key, at its own size.
TEST(TreemapPainting, IconsStandBeforeFlatCaptions)
{
  TTreemapPaintingFixture lFixture;
  const Ref<TTreemapImageList> lImages = Make<TTreemapImageList>(QSize(16, 16));
  QImage lMagenta(16, 16, QImage::Format_ARGB32);
  lMagenta.fill(qRgb(255, 0, 255));
  // Larger than the list's 16 x 16, so the size check on Image(1) shows that an icon is scaled
  // when it is added.
  QImage lCyan(32, 32, QImage::Format_ARGB32);
  lCyan.fill(qRgb(0, 255, 255));
  EXPECT_EQ(lImages->Add(u".txt"_qs, lMagenta), 0);
  EXPECT_EQ(lImages->Add(u".jpg"_qs, lCyan), 1);
  EXPECT_EQ(lImages->Add(u".txt"_qs, lCyan), 0) << "a key keeps its first icon";
  EXPECT_EQ(lImages->Image(1).size(), QSize(16, 16));
  EXPECT_TRUE(lImages->Image(2).isNull());
  EXPECT_EQ(lImages->IndexOf(u".bin"_qs), -1);

  for (const TPaintAlgorithm lAlgorithm : {paStandard, paBevelStyle, paCushion}) {
    SCOPED_TRACE(int(lAlgorithm));
    Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
    lFixture.Tree.Attach(*lItem);
    lItem->SetFlags({tmfShowLeafs, tmfShowLeafCaptions, tmfLegend});
    lItem->SetPaintAlgorithm(lAlgorithm);
    lItem->SetZoomRect(QRect(0, 0, 480, 320));
    lItem->SetClientRect(QRect(0, 0, 480, 320));
    lItem->SetLegendRect(QRect(0, 320, 480, 40));
    lItem->SetImages(lImages);
    // The index matches the order of the Add calls above: 0 is the magenta icon, 1 the cyan one.
    // The other two files get -1 and so cover the case without an icon.
    lItem->OnGetImageIndex = [&lFixture](const TTreemapItem& pItem, ITreeMapWorkItem&, int& pIndex) {
      const QString lCaption = lFixture.Tree.Node(pItem.ID).Caption;
      pIndex = lCaption.endsWith(u".txt"_qs) ? 0 : lCaption.endsWith(u".jpg"_qs) ? 1 : -1;
    };
    lItem->DoWork();
    const QImage lMap = lItem->ClientBitmap();
    int lMagentaPixels = 0, lCyanPixels = 0;
    // Counts over the whole map, so an icon drawn twice, clipped or blended at its edges misses
    // 256. This relies on no cell being painted in pure magenta or cyan itself.
    for (int y = 0; y < lMap.height(); ++y)
      for (int x = 0; x < lMap.width(); ++x) {
        lMagentaPixels += lMap.pixel(x, y) == qRgb(255, 0, 255);
        lCyanPixels += lMap.pixel(x, y) == qRgb(0, 255, 255);
      }
    const QImage lLegend = lItem->LegendBitmap();
    bool lLegendIcon = false;
    for (int y = 0; y < lLegend.height(); ++y)
      for (int x = 0; x < lLegend.width(); ++x)
        lLegendIcon = lLegendIcon || lLegend.pixel(x, y) == qRgb(255, 0, 255);
    EXPECT_FALSE(lLegendIcon);
    if (lAlgorithm == paCushion) {
      EXPECT_EQ(lMagentaPixels + lCyanPixels, 0);
      continue;
    }
    // each icon whole, once, at the top left of its cell's caption
    EXPECT_EQ(lMagentaPixels, 16 * 16);
    EXPECT_EQ(lCyanPixels, 16 * 16);
    const TSortArrayElement& lRoot = lItem->CachedElementsRoot();
    for (const TSortArrayElement& lChild : lRoot.Children) {
      if (!lChild.Data.Caption.endsWith(u".txt"_qs))
        continue;
      const QRect lRect = TTreemapRect::OfElement(lChild).ToQRect();
      // A 30 x 30 corner leaves up to 14 pixels of inset for borders and margin before the
      // 16-pixel icon. Since the whole map holds 256 magenta pixels, finding 256 here proves that
      // none lie elsewhere. QRect's bottom and right are inclusive, hence the <= in the loops.
      const QRect lTopLeft(lRect.topLeft(), QSize(std::min(lRect.width(), 30), std::min(lRect.height(), 30)));
      int lInCorner = 0;
      for (int y = lTopLeft.top(); y <= lTopLeft.bottom(); ++y)
        for (int x = lTopLeft.left(); x <= lTopLeft.right(); ++x)
          lInCorner += lMap.pixel(x, y) == qRgb(255, 0, 255);
      EXPECT_EQ(lInCorner, 16 * 16);
    }
  }
}

// Every caption reads on the cell it stands on, by 4.5:1 at least, in every painting mode:
// the map is painted with captions and without, the font unsmoothed so that each pixel the
// caption changed holds the caption's colour, and each such pixel is weighed against the
// same pixel without the caption. (White captions carry a black shadow; it is not text.)
// The colours are those where the old choice failed: a red, a green and a grey that count
// as dark but are light enough for black text, a yellow under white cushion captions.
TEST(TreemapPainting, CaptionsReadOnTheirCellsInEveryMode)
{
  struct TCell
  {
    const char* Caption;
    TColor Color; // $00BBGGRR
  };
  const TCell cCells[] = {
      {"red.cell", 0x0000FF},    {"green.cell", 0x00A000}, {"grey.cell", 0x808080},
      {"yellow.cell", 0x00FFFF}, {"navy.cell", 0x800000},  {"white.cell", 0xFFFFFF},
  };
  // Six cells of 100 make up the root's 600, so the cells have equal areas and each has room for
  // its caption.
  TTreemapTestTree lTree(u"root"_qs, 600);
  for (const TCell& lCell : cCells)
    lTree.Add(0, QString::fromLatin1(lCell.Caption), 100);
  QFont lFont(u"DejaVu Sans"_qs);
  lFont.setPixelSize(13);
  lFont.setStyleStrategy(QFont::NoAntialias);
  const auto lRender = [&](TPaintAlgorithm pAlgorithm, bool pCaptions) {
    Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
    lTree.Attach(*lItem);
    // This callback outlives the call to lRender, since the item returned keeps it. It may
    // therefore name only lTree and cCells, which live as long as the test; a parameter or local
    // of lRender would dangle.
    lItem->OnGetChildData = [&](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                                TTreemapItem& pData) {
      lTree.Fill(pParentID, pIndex, pData);
      // pIndex goes straight into cCells, so the tree must be filled in table order.
      if (pParentID != 0)
        pData.Color = cCells[pIndex].Color;
    };
    lItem->SetFlags(pCaptions ? TTreemapFlags{tmfShowLeafs, tmfShowLeafCaptions} : TTreemapFlags{tmfShowLeafs});
    lItem->SetPaintAlgorithm(pAlgorithm);
    lItem->SetFont(lFont);
    lItem->SetZoomRect(QRect(0, 0, 480, 320));
    lItem->SetClientRect(QRect(0, 0, 480, 320));
    lItem->DoWork();
    return lItem;
  };
  for (const TPaintAlgorithm lAlgorithm : {paStandard, paBevelStyle, paCushion, paCushionPhong}) {
    SCOPED_TRACE(testing::Message() << "painting mode " << int(lAlgorithm));
    // The item is held for the whole pass because lRoot below refers to the layout inside it; the
    // captionless item is needed only for its picture.
    const Ref<TTreemapWorkItem> lItem = lRender(lAlgorithm, true);
    const QImage lWith = lItem->ClientBitmap();
    const QImage lWithout = lRender(lAlgorithm, false)->ClientBitmap();
    ASSERT_EQ(lWith.size(), lWithout.size());
    const TSortArrayElement& lRoot = lItem->CachedElementsRoot();
    ASSERT_EQ(lRoot.Children.size(), std::size(cCells));
    for (const TSortArrayElement& lChild : lRoot.Children) {
      SCOPED_TRACE(lChild.Data.Caption.toStdString());
      const QRect lRect = TTreemapRect::OfElement(lChild).ToQRect().intersected(lWith.rect());
      const auto lIsWhite = [](QRgb pPixel) { return (pPixel & 0xFFFFFF) == 0xFFFFFF; };
      // Without this, a cell whose caption was never drawn would have nothing to weigh and could
      // count as readable.
      ASSERT_GT(WeakestInkContrast(lWith, lWithout, lRect).Ink, 0) << "the caption was drawn";
      // A white caption has a black shadow, which is not its text.
      const bool lWhite = WeakestInkContrast(lWith, lWithout, lRect, lIsWhite).Ink > 0;
      // For a white caption only its white pixels are weighed, as the black shadow on a dark cell
      // would spoil the result. The explicit std::function is needed because a lambda and nullptr
      // share no common type; nullptr becomes an empty filter.
      const TInkContrast lContrast =
          WeakestInkContrast(lWith, lWithout, lRect, lWhite ? std::function<bool(QRgb)>(lIsWhite) : nullptr);
      EXPECT_TRUE(lContrast.Readable()) << lContrast.WorstPair;
    }
  }
}

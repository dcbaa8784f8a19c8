// The list of colour squares asked from several threads at once (list view models fill
// their cells on worker threads): every colour gets one square, and every thread the same
// index for it.
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"

#include <QColor>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(ColorQuadImageListConcurrency, EachColourGetsOneSquareWhateverThreadAsks)
{
  TQivColorQuadImageList lList(12);
  constexpr int cThreads = 8;
  constexpr int cColors = 64;
  std::vector<std::vector<int>> lIndexes(cThreads, std::vector<int>(cColors, -1));
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&lList, &lIndexes, t] {
      for (int i = 0; i < cColors; ++i) {
        const int lColor = (i * 7 + t * 13) % cColors; // each thread in its own order
        lIndexes[t][lColor] = lList.GetImageIndex(static_cast<TColor>(0x010203 * (lColor + 1)));
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lList.Count(), cColors);
  for (int lColor = 0; lColor < cColors; ++lColor) {
    for (int t = 1; t < cThreads; ++t)
      EXPECT_EQ(lIndexes[t][lColor], lIndexes[0][lColor]) << lColor;
    const TColor lValue = static_cast<TColor>(0x010203 * (lColor + 1));
    const QImage lSquare = lList.Image(lIndexes[0][lColor]);
    ASSERT_EQ(lSquare.size(), QSize(12, 12));
    EXPECT_EQ(QColor::fromRgba(lSquare.pixel(4, 4)), QColor(lValue & 0xFF, (lValue >> 8) & 0xFF, (lValue >> 16) & 0xFF))
        << lColor;
  }
}

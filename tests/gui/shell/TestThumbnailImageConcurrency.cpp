// The thumbnail image's requests on the thumbnail pool beside the main thread: many in a row
// (each cancelling the one before) and controls destroyed while theirs run (also run under
// ThreadSanitizer).
#include "core/threading/Qiv.Threading.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"
#include "shellitems/QivItemIdList.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

TEST(ThumbnailImageConcurrency, RequestsInARowAndControlsGoneMeanwhileLeaveOnlyTheNewestPicture)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  QStringList lPaths;
  for (int i = 0; i < 24; ++i) {
    QImage lImage(48 + i, 32, QImage::Format_RGB32);
    lImage.fill(QColor::fromHsv(i * 15, 200, 200));
    lPaths.append(lTemp.path() + QStringLiteral("/p%1.png").arg(i));
    ASSERT_TRUE(lImage.save(lPaths.last(), "PNG"));
  }
  const TQivItemIdListFactory lFactory = [](const QString& pPath) -> Ref<IItemIdList> {
    return TQivItemIdList::Parse(pPath);
  };
  // Controls that go while their requests run: nothing reaches them.
  for (int i = 0; i < 8; ++i) {
    auto lGoing = std::make_unique<TQivThumbnailImage>(lFactory);
    lGoing->resize(64, 64);
    lGoing->show();
    lGoing->SetPath(lPaths.at(i));
  }
  TQivThumbnailImage lImage(lFactory);
  lImage.resize(64, 64);
  lImage.show();
  QSignalSpy lProgress(&lImage, &TQivThumbnailImage::Progress);
  for (const QString& lPath : lPaths)
    lImage.SetPath(lPath);
  // The newest request's end; the cancelled ones end without a word.
  while (lProgress.isEmpty() ||
         lProgress.last().at(0).value<TQivThumbnailImage::TStage>() != TQivThumbnailImage::psEnding)
    ASSERT_TRUE(lProgress.wait(30000));
  EXPECT_EQ(lImage.Path(), lPaths.last());
  ASSERT_FALSE(lImage.IsEmpty());
  EXPECT_EQ(lImage.Picture().pixel(lImage.Picture().width() / 2, lImage.Picture().height() / 2),
            QColor::fromHsv(23 * 15, 200, 200).rgb());
  int lEndings = 0;
  for (const QList<QVariant>& lSignal : lProgress)
    lEndings += lSignal.at(0).value<TQivThumbnailImage::TStage>() == TQivThumbnailImage::psEnding ? 1 : 0;
  EXPECT_EQ(lEndings, 1);
}

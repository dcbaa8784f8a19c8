// Thumbnails delivered while the folder list changes (also run under ThreadSanitizer): two
// folders hold pictures of the same names in different colours; the list moves from one to
// the other while the first one's thumbnails are still being made, and files of the second
// are rewritten or deleted meanwhile. No picture of the first folder, and no stale picture
// of a rewritten file, may reach a row; rows of deleted files go.
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.FileNames.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for the list's background work; never a measure of speed.
constexpr int cConcurrencyGuardMs = 60000;
constexpr int cPictures = 60;

QString PictureName(int pIndex)
{
  return u"picture%1.png"_s.arg(pIndex, 3, 10, QLatin1Char('0'));
}

void MakeFolder(const QString& pFolder, const QColor& pColor)
{
  ASSERT_TRUE(QDir().mkpath(pFolder));
  for (int i = 0; i < cPictures; ++i)
    ASSERT_TRUE(WriteBytes(pFolder + u'/' + PictureName(i), PngBytes(FilledImage(QSize(300, 300), pColor))));
}

} // namespace

TEST(ShellListThumbnailsConcurrency, PicturesOfAFolderLeftOrAFileRewrittenNeverReachTheRows)
{
  QTemporaryDir lRoot;
  const TScopedEnvironmentVariable lCacheHome("XDG_CACHE_HOME", EncodeFileName(lRoot.path() + u"/cache"_s));
  const QString lFirst = lRoot.path() + u"/first"_s;
  const QString lSecond = lRoot.path() + u"/second"_s;
  MakeFolder(lFirst, Qt::red);
  MakeFolder(lSecond, Qt::blue);

  TQivShellList lList;
  QAbstractItemModelTester lTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lList.resize(1200, 900);
  lList.SetThumbnails(true);
  lList.show();
  QSignalSpy lUpdated(&lList, &TQivBaseShellListView::ThumbnailUpdated);
  // Every picture that reaches a row is of the folder shown.
  int lWrong = 0;
  QObject::connect(&lList, &TQivBaseShellListView::ThumbnailUpdated, &lList, [&](int pRow) {
    const QImage lImage = lList.ThumbnailImages().Image(lList.Model()->Item(pRow).ThumbnailIndex);
    if (lImage.isNull()) {
      ++lWrong; // announced but not stored
      return;
    }
    const QColor lExpected = lList.Path() == lFirst ? QColor(Qt::red) : QColor(Qt::blue);
    if (CentreColor(lImage) != lExpected && CentreColor(lImage) != QColor(Qt::green))
      ++lWrong;
  });
  lList.SetPath(lFirst);
  // The first thumbnails are in (or on their way): move on while the rest are made.
  ASSERT_TRUE(lUpdated.wait(cConcurrencyGuardMs));
  lList.SetPath(lSecond);
  // Some pictures of the second folder rewritten green while their thumbnails are made.
  // Their times moved on, as the cache tells pictures apart by whole seconds.
  const struct timespec lLater[2] = {{::time(nullptr) + 10, 0}, {::time(nullptr) + 10, 0}};
  for (int i = 0; i < cPictures; i += 3) {
    const QString lPath = lSecond + u'/' + PictureName(i);
    ASSERT_TRUE(WriteBytes(lPath, PngBytes(FilledImage(QSize(300, 300), Qt::green))));
    ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lPath).constData(), lLater, 0), 0);
  }

  // Some deleted while theirs are made: their rows go, their pictures with them.
  for (int i = 1; i < cPictures; i += 5)
    ASSERT_TRUE(QFile::remove(lSecond + u'/' + PictureName(i)));

  // Every painted row ends with the picture of its file as it is now.
  const auto lSettled = [&] {
    int lAsked = 0;
    for (int lRow = 0; lRow < lList.Model()->Count(); ++lRow) {
      const TQivShellListItem& lItem = lList.Model()->Item(lRow);
      if (lItem.ThumbnailIndex < 0)
        continue;
      ++lAsked;
      const QImage lImage = lList.ThumbnailImages().Image(lItem.ThumbnailIndex);
      if (lImage.isNull())
        return false;
      const int lNumber = DecodeFileName(lItem.NameBytes).mid(7, 3).toInt();
      if (CentreColor(lImage) != (lNumber % 3 == 0 ? QColor(Qt::green) : QColor(Qt::blue)))
        return false;
    }
    return lAsked > 0;
  };
  while (!lSettled())
    ASSERT_TRUE(lUpdated.wait(cConcurrencyGuardMs)) << "thumbnails of the second folder did not settle";
  // The deleted files' rows went (their deletions are reported within the guard).
  QSignalSpy lRemoved(&lList, &TQivShellList::ItemRemoved);
  const auto lDeletedShown = [&] {
    for (int i = 1; i < cPictures; i += 5)
      if (lList.Model()->RowOfName(EncodeFileName(PictureName(i))) >= 0)
        return true;
    return false;
  };
  while (lDeletedShown())
    ASSERT_TRUE(lRemoved.wait(cConcurrencyGuardMs));
  EXPECT_EQ(lWrong, 0);
  EXPECT_EQ(lList.Path(), lSecond);
}

/*
 * Saves small pictures into temporary folders with SaveTreemapPicture and reads them back with
 * QImageReader, so what is judged is the file on disk. The tests pin the size limits and quality
 * range, the replacing of a link at the target path, what a failed save leaves in the folder, and
 * which formats carry a title. Each test that writes has its own QTemporaryDir, removed when the
 * test ends.
 */
#include "treemap/Qiv.Treemap.Export.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TreemapExport, PictureSizeIsBounded)
{
  struct TCase
  {
    QSize Size;
    bool Accepted;
  };
  // Two limits act together: a side may be 16384 at most, and an area of 8192 x 8192 = 67108864
  // pixels is still accepted. So 16384 x 16384 fails by area though each side is in range, and
  // 8193 x 8192 fails by one extra column.
  const TCase lCases[] = {{QSize(1920, 1080), true}, {QSize(16384, 1), true},  {QSize(8192, 8192), true},
                          {QSize(16385, 1), false},  {QSize(1, 16385), false}, {QSize(16384, 16384), false},
                          {QSize(0, 10), false},     {QSize(10, -1), false},   {QSize(8193, 8192), false}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << lCase.Size.width() << " x " << lCase.Size.height());
    if (lCase.Accepted)
      EXPECT_NO_THROW(CheckTreemapPictureSize(lCase.Size));
    else
      EXPECT_THROW(CheckTreemapPictureSize(lCase.Size), ETreemapPictureError);
  }
  EXPECT_EQ(ClampTreemapJpegQuality(-5), 1);
  EXPECT_EQ(ClampTreemapJpegQuality(0), 1);
  EXPECT_EQ(ClampTreemapJpegQuality(55), 55);
  EXPECT_EQ(ClampTreemapJpegQuality(101), 100);
}

TEST(TreemapExport, WrittenPicturesReadBackAndLinksAreReplaced)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QImage lPicture(64, 48, QImage::Format_RGB32);
  lPicture.fill(qRgb(10, 200, 30));
  const QString lElsewhere = lDir.filePath(u"elsewhere.txt"_qs);
  {
    QFile lFile(lElsewhere);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("keep");
  }
  const QString lLinked = lDir.filePath(u"linked.png"_qs);
  // The link points at a file with known text: a save that wrote through the link would overwrite
  // "keep" with picture data.
  ASSERT_TRUE(QFile::link(lElsewhere, lLinked));
  struct TCase
  {
    const char* Format;
    QString Path;
  };
  const TCase lCases[] = {{"png", lDir.filePath(u"map.png"_qs)},
                          {"jpeg", lDir.filePath(u"map.jpg"_qs)},
                          {"bmp", lDir.filePath(u"map.bmp"_qs)},
                          {"png", lLinked}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Path.toStdString());
    // Quality 250 lies beyond the 1 to 100 range, and the save must still succeed for each format.
    SaveTreemapPicture(lPicture, lCase.Path, lCase.Format, 250);
    QImageReader lReader(lCase.Path);
    EXPECT_EQ(lReader.size(), QSize(64, 48));
    EXPECT_FALSE(QFileInfo(lCase.Path).isSymLink());
  }
  QFile lKept(lElsewhere);
  ASSERT_TRUE(lKept.open(QIODevice::ReadOnly));
  EXPECT_EQ(lKept.readAll(), QByteArray("keep"));
}

TEST(TreemapExport, FailuresLeaveNoPartialFileAndKeepTheOldOne)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QImage lPicture(16, 16, QImage::Format_RGB32);
  lPicture.fill(Qt::white);
  const QString lExisting = lDir.filePath(u"old.png"_qs);
  {
    QFile lFile(lExisting);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("old");
  }
  const QString lNotAFolder = lDir.filePath(u"plain"_qs);
  {
    QFile lFile(lNotAFolder);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  struct TCase
  {
    const char* Name;
    QString Path;
    QByteArray Format;
    QImage Picture;
  };
  // The first two rows fail on the path. The last two aim at old.png itself, so they show that a
  // refused save leaves its earlier bytes alone.
  const TCase lCases[] = {
      {"missing folder", lDir.filePath(u"missing/map.png"_qs), "png", lPicture},
      {"folder is a file", lNotAFolder + u"/map.png"_qs, "png", lPicture},
      {"unknown format", lExisting, "nosuchformat", lPicture},
      {"empty picture", lExisting, "png", QImage()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_THROW(SaveTreemapPicture(lCase.Picture, lCase.Path, lCase.Format), Exception);
  }
  QFile lOld(lExisting);
  ASSERT_TRUE(lOld.open(QIODevice::ReadOnly));
  EXPECT_EQ(lOld.readAll(), QByteArray("old"));
  // Hidden and System entries are listed too, so a leftover temporary file with a dot name would
  // also break this exact match.
  EXPECT_EQ(QDir(lDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{u"old.png"_qs, u"plain"_qs}));
}

// A JPEG picture carries the title it is given, and only a JPEG: other formats are written
// without one.
TEST(TreemapExport, JpegPicturesCarryTheirTitle)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QImage lPicture(32, 24, QImage::Format_RGB32);
  lPicture.fill(qRgb(90, 20, 200));
  // The dash lies outside Latin-1 and <, > and & are markup characters, so the title reads back
  // equal only if neither encoding nor markup handling alters it.
  const QString lTitle = u"Treemap – /home/<me> & co"_qs;
  const QString lJpeg = lDir.filePath(u"map.jpeg"_qs);
  SaveTreemapPicture(lPicture, lJpeg, "jpeg", 100, lTitle);
  EXPECT_EQ(QImageReader(lJpeg).text(u"Title"_qs), lTitle);
  const QString lUntitled = lDir.filePath(u"untitled.jpg"_qs);
  SaveTreemapPicture(lPicture, lUntitled, "jpeg", 100);
  EXPECT_FALSE(QImageReader(lUntitled).textKeys().contains(u"Title"_qs));
  const QString lPng = lDir.filePath(u"map.png"_qs);
  SaveTreemapPicture(lPicture, lPng, "png", 100, lTitle);
  EXPECT_FALSE(QImageReader(lPng).textKeys().contains(u"Title"_qs));
}

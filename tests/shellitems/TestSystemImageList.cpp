// The icon source: theme lookups (size matching, the Inherits chain, bounds), icon numbers
// by MIME icon name with the generic name and the bundled drawings behind them, emblems
// for links and unreadable items, and the size classes.
#include "core/base/Qiv.Exceptions.h"
#include "shellitems/Qiv.Shell.IconTheme.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(IconTheme, FindsTheExactSizeElseTheNearestAlongTheInheritsChain)
{
  const TQivIconTheme lTheme(QStringLiteral("KorvalinTest"));
  const QString lRoot = TestThemeRoot();
  // an exact fixed size wins over the scalable drawing; outside it the drawing's range
  EXPECT_EQ(lTheme.FindIconFile(QStringLiteral("folder"), 16), lRoot + QStringLiteral("/16x16/places/folder.png"));
  EXPECT_EQ(lTheme.FindIconFile(QStringLiteral("folder"), 100), lRoot + QStringLiteral("/scalable/places/folder.svg"));
  // no exact size: the nearest one
  EXPECT_EQ(lTheme.FindIconFile(QStringLiteral("text-x-generic"), 16),
            lRoot + QStringLiteral("/48x48/mimetypes/text-x-generic.png"));
  // an icon of the inherited theme (which inherits this one again: asked once)
  EXPECT_TRUE(lTheme.FindIconFile(QStringLiteral("image-x-generic"), 32)
                  .endsWith(QStringLiteral("/KorvalinBase/32x32/mimetypes/image-x-generic.png")));
  EXPECT_EQ(lTheme.FindIconFile(QStringLiteral("no-such-icon"), 32), QString());
  // a name is never a path
  EXPECT_EQ(lTheme.FindIconFile(QStringLiteral("../KorvalinBase/32x32/mimetypes/image-x-generic"), 32), QString());
}

TEST(IconTheme, DrawsAtTheEdgeAskedAndSkipsFilesOverItsLimit)
{
  const TQivIconTheme lTheme(QStringLiteral("KorvalinTest"));
  const QImage lFolder = lTheme.LoadIcon(QStringLiteral("folder"), 64);
  ASSERT_EQ(lFolder.size(), QSize(64, 64));
  EXPECT_EQ(CentreColor(lFolder), QColor(Qt::red));
  EXPECT_EQ(lTheme.LoadIcon(QStringLiteral("text-x-generic"), 20).size(), QSize(20, 20));

  // a theme of its own whose only icon is larger than an icon may be
  QTemporaryDir lData;
  const QString lRoot = lData.path() + QStringLiteral("/icons/Huge");
  QDir().mkpath(lRoot + QStringLiteral("/16x16/places"));
  WriteBytes(lRoot + QStringLiteral("/index.theme"),
             "[Icon Theme]\nDirectories=16x16/places\n[16x16/places]\nSize=16\nType=Fixed\n");
  WriteBytes(lRoot + QStringLiteral("/16x16/places/folder.png"),
             PngBytes(FilledImage(QSize(16, 16), Qt::red)) + QByteArray(5 * 1024 * 1024, '\0'));
  const TScopedEnvironmentVariable lHome("XDG_DATA_HOME", QFile::encodeName(lData.path()));
  const TQivIconTheme lHuge(QStringLiteral("Huge"));
  EXPECT_FALSE(lHuge.FindIconFile(QStringLiteral("folder"), 16).isEmpty());
  EXPECT_TRUE(lHuge.LoadIcon(QStringLiteral("folder"), 16).isNull());
}

TEST(SystemImageList, SizeClassesAndSharedInstances)
{
  struct TCase
  {
    int Pixels;
    TQivImageListSize Size;
  };
  for (const TCase& lCase :
       {TCase{8, si_SysSmall}, TCase{16, si_SysSmall}, TCase{24, si_Large}, TCase{32, si_Large},
        TCase{40, si_ExtraLarge}, TCase{48, si_ExtraLarge}, TCase{100, si_ExtraLarge}, TCase{256, si_Jumbo}})
    EXPECT_EQ(TQivSystemImageList::PixelsToSize(lCase.Pixels), lCase.Size) << lCase.Pixels;

  TQivSystemImageList& l16 = TQivSystemImageList::GetInstanceByWidth(16);
  EXPECT_EQ(&TQivSystemImageList::GetInstanceByWidth(8), &l16);
  EXPECT_EQ(&TQivSystemImageList::GetInstanceByWidth(17), &l16);
  EXPECT_EQ(&TQivSystemImageList::GetInstanceByWidth(19), &l16);
  EXPECT_NE(&TQivSystemImageList::GetInstanceByWidth(20), &l16);
  EXPECT_EQ(TQivSystemImageList::GetInstanceByWidth(20).Width(), 20);
  EXPECT_EQ(&TQivSystemImageList::GetInstanceByWidth(300), &TQivSystemImageList::GetInstanceByWidth(256));
  EXPECT_EQ(&TQivSystemImageList::GetInstance(si_FreeScaled), &l16);
  EXPECT_EQ(TQivSystemImageList::GetInstance(si_Jumbo).Height(), 256);
  EXPECT_EQ(TQivSystemImageList::GetInstance(si_FreeScaled).Size(), si_FreeScaled);

  EXPECT_THROW(TQivSystemImageList::CreateScaled(si_FreeScaled, 96), EArgumentException);
  EXPECT_EQ(TQivSystemImageList::CreateScaled(si_Small, 192)->Width(), 32);
  EXPECT_EQ(TQivSystemImageList::CreateScaled(si_ExtraLarge, 96)->Width(), 48);
}

TEST(SystemImageList, NumbersGoByTheMimeTypesIconNameAndMeanTheSameInEverySize)
{
  const int lTxt = TQivSystemImageList::GetIndexFromExtension(QStringLiteral("txt"), si_Small, false);
  EXPECT_EQ(TQivSystemImageList::GetIndexFromExtension(QStringLiteral(".txt"), si_Small, false), lTxt);
  EXPECT_EQ(TQivSystemImageList::GetIndexFromExtension(QStringLiteral("txt"), si_Jumbo, false), lTxt);
  EXPECT_EQ(TQivSystemImageList::IconNameOf(lTxt), QStringLiteral("text-plain"));
  EXPECT_NE(TQivSystemImageList::GetIndexFromExtension(QStringLiteral("png"), si_Small, false), lTxt);
  EXPECT_EQ(TQivSystemImageList::GetIndexFromPathByExt(QStringLiteral("/a/b/"), si_Small, false),
            TQivSystemImageList::GetFolderIconNumber(false));
  EXPECT_EQ(TQivSystemImageList::GetIndexFromPathByExt(QStringLiteral("/a/notes.txt"), si_Small, false), lTxt);
  EXPECT_EQ(TQivSystemImageList::GetIndexFromItemIdList(nullptr, si_Small, false), -1);
  EXPECT_EQ(TQivSystemImageList::GetIndexFromItemIdList(Make<TTestItemIdList>(QString()), si_Small, false), -1);
  EXPECT_TRUE(TQivSystemImageList::GetInstance(si_Small).Image(-1).isNull());
  EXPECT_EQ(TQivSystemImageList::GetFileType(QStringLiteral("txt")),
            TQivSystemImageList::GetFileType(QStringLiteral(".TXT")));
}

TEST(SystemImageList, PicturesComeFromTheThemeThenTheGenericNameThenTheBundledDrawings)
{
  struct TCase
  {
    const char* Extension;
    QColor Centre; // what the 32-pixel picture shows in its middle
  };
  // png: image-png is missing, image-x-generic (the inherited theme's) answers; txt:
  // text-plain is missing, text-x-generic answers; the unknown type has neither: the
  // program's own file drawing (light grey)
  for (const TCase& lCase :
       {TCase{"png", Qt::yellow}, TCase{"txt", Qt::blue}, TCase{"lxvbf_unknown_extension", QColor(0xf4, 0xf4, 0xf4)}}) {
    const int lNumber =
        TQivSystemImageList::GetIndexFromExtension(QString::fromLatin1(lCase.Extension), si_Large, false);
    const QImage lImage = TQivSystemImageList::GetInstance(si_Large).Image(lNumber);
    ASSERT_EQ(lImage.size(), QSize(32, 32)) << lCase.Extension;
    EXPECT_EQ(CentreColor(lImage).rgb(), lCase.Centre.rgb()) << lCase.Extension;
  }
  const QImage lFolder =
      TQivSystemImageList::GetInstance(si_Jumbo).Image(TQivSystemImageList::GetFolderIconNumber(false));
  ASSERT_EQ(lFolder.size(), QSize(256, 256));
  EXPECT_EQ(CentreColor(lFolder), QColor(Qt::red));
}

TEST(SystemImageList, LinksAndUnreadableItemsCarryTheirEmblems)
{
  QTemporaryDir lDir;
  const QString lFile = lDir.path() + QStringLiteral("/notes.txt");
  const QString lLink = lDir.path() + QStringLiteral("/link.txt");
  const QString lFolder = lDir.path() + QStringLiteral("/folder");
  const QString lLocked = lDir.path() + QStringLiteral("/locked.txt");
  ASSERT_TRUE(WriteBytes(lFile, "text") && WriteBytes(lLocked, "secret"));
  ASSERT_EQ(::symlink("notes.txt", QFile::encodeName(lLink).constData()), 0);
  ASSERT_TRUE(QDir().mkdir(lFolder));
  ASSERT_EQ(::chmod(QFile::encodeName(lLocked).constData(), 0), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(lDir.path()).constData(), 0755), 0);

  const int lPlain = TQivSystemImageList::GetIndexFromPath(lFile, si_Large, false);
  const int lLinked = TQivSystemImageList::GetIndexFromPath(lLink, si_Large, false);
  EXPECT_EQ(TQivSystemImageList::EmblemsOf(lPlain), ieNone);
  EXPECT_EQ(TQivSystemImageList::EmblemsOf(lLinked), ieLink);
  EXPECT_EQ(TQivSystemImageList::IconNameOf(lLinked), TQivSystemImageList::IconNameOf(lPlain));
  EXPECT_EQ(TQivSystemImageList::GetIndexFromPath(lFolder, si_Large, false),
            TQivSystemImageList::GetFolderIconNumber(false));

  // the link emblem (bundled: white with a dark frame) sits at the bottom left; the rest
  // of the picture is the file's
  const TQivSystemImageList& lList = TQivSystemImageList::GetInstance(si_Large);
  const QImage lPlainImage = lList.Image(lPlain);
  const QImage lLinkImage = lList.Image(lLinked);
  EXPECT_NE(lLinkImage.pixelColor(4, 27), lPlainImage.pixelColor(4, 27));
  EXPECT_EQ(lLinkImage.pixelColor(27, 4), lPlainImage.pixelColor(27, 4));

  // the unreadable emblem only for a process that may not read the file (root may)
  const int lExit = RunUnprivileged([&] {
    const int lNumber = TQivSystemImageList::GetIndexFromPath(lLocked, si_Large, false);
    if (TQivSystemImageList::EmblemsOf(lNumber) != ieUnreadable)
      return 1;
    // the theme's emblem (green) at the bottom right
    const QImage lImage = TQivSystemImageList::GetInstance(si_Large).Image(lNumber);
    return lImage.pixelColor(27, 27) == QColor(Qt::green) ? 0 : 2;
  });
  EXPECT_EQ(lExit, 0);
}

TEST(SystemImageList, BitmapsAreCentredOrStretchedOnTheirBackground)
{
  const TQivSystemImageList& lList = TQivSystemImageList::GetInstance(si_Small);
  const int lFolder = TQivSystemImageList::GetFolderIconNumber(false);
  const QImage lCentred = lList.GetAsBitmap(lFolder, 48, 64, clNone, 0x00FF0000 /* blue */, false);
  ASSERT_EQ(lCentred.size(), QSize(64, 48));
  EXPECT_EQ(lCentred.pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_EQ(CentreColor(lCentred), QColor(Qt::red));
  const QImage lStretched = lList.GetAsBitmap(lFolder, 48, 64, 0x0000FF00 /* green */, clNone, true);
  EXPECT_EQ(lStretched.pixelColor(1, 1), QColor(Qt::green));
  EXPECT_EQ(lStretched.pixelColor(5, 5), QColor(Qt::red));
}

} // namespace

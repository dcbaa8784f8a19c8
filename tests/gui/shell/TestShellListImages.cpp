// What the folder list draws, offscreen over the test icon theme and a private thumbnail
// cache: thumbnail mode (a picture's thumbnail made, the icon for other files, a stale cache
// entry made again, a current one used), storing a thumbnail (placement, frame, indexes past
// the images, a replacing handler), the check boxes' state pictures per selection state and
// their clicks, the custom-icon hook and the rows' text colours and styles; icons by the
// extension without asking the file, links keeping theirs; the background picture in each
// placement behind the rows.
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "gui/shell/ShellControls.SelectionStateImageList.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/Qiv.Shell.ThumbnailCache.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for the list's background work; never a measure of speed.
constexpr int cGuardMs = 30000;

int64_t MTime(const QString& pPath)
{
  struct stat lStat;
  return ::stat(EncodeFileName(pPath).constData(), &lStat) == 0 ? int64_t(lStat.st_mtime) : -1;
}

// A folder of files and a private thumbnail cache.
class ShellListImagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(QDir().mkpath(Files()));
    fCacheHome =
        std::make_unique<TScopedEnvironmentVariable>("XDG_CACHE_HOME", EncodeFileName(fRoot.path() + u"/cache"_s));
  }
  void TearDown() override { TGlobalCustomIconHandler::SetOnGetCustomIconForPath({}); }
  QString Files() const { return fRoot.path() + u"/files"_s; }
  QString File(const QString& pName) const { return Files() + u'/' + pName; }
  void MakePicture(const QString& pName, const QColor& pColor, const QSize& pSize = QSize(64, 64))
  {
    ASSERT_TRUE(WriteBytes(File(pName), PngBytes(FilledImage(pSize, pColor))));
  }
  // The list over the files, filled; pThumbnails before it fills.
  void Show(bool pThumbnails)
  {
    fList.resize(600, 400);
    fList.SetThumbnails(pThumbnails);
    fList.show();
    QSignalSpy lFilled(&fList, &TQivShellList::ItemsFilled);
    fList.SetPath(Files());
    ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cGuardMs));
  }
  int Row(const QString& pName) const { return fList.Model()->RowOfName(EncodeFileName(pName)); }
  // Waits until every row that asked for its thumbnail has it.
  void WaitForThumbnails(int pAtLeast)
  {
    QSignalSpy lUpdated(&fList, &TQivBaseShellListView::ThumbnailUpdated);
    while (DeliveredThumbnails() < pAtLeast)
      ASSERT_TRUE(lUpdated.wait(cGuardMs)) << DeliveredThumbnails() << " thumbnails";
  }
  int DeliveredThumbnails() const
  {
    int lCount = 0;
    for (int i = 0; i < fList.Model()->Count(); ++i)
      lCount += !fList.ThumbnailImages().Image(fList.Model()->Item(i).ThumbnailIndex).isNull();
    return lCount;
  }
  QImage Thumbnail(const QString& pName) const
  {
    return fList.ThumbnailImages().Image(fList.Model()->Item(Row(pName)).ThumbnailIndex);
  }

  QTemporaryDir fRoot;
  std::unique_ptr<TScopedEnvironmentVariable> fCacheHome;
  TQivShellList fList;
  QAbstractItemModelTester fTester{fList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(ShellListImagesTest, ThumbnailModeShowsAPicturesThumbnailAndTheIconOfOtherFiles)
{
  MakePicture(u"picture.png"_s, Qt::red);
  ASSERT_TRUE(WriteBytes(File(u"notes.txt"_s), "text\n"));
  fList.SetShowParentFolder(true);
  Show(true);
  EXPECT_EQ(fList.ViewStyle(), vsIcon);
  // The " .. " row asks for no picture and shows the folder icon (the theme's red one).
  ASSERT_TRUE(fList.Model()->Item(0).IsParentFolderItem);
  EXPECT_EQ(CentreColor(fList.ItemImage(0)), QColor(Qt::red));
  EXPECT_EQ(fList.ThumbnailImages().Size(), QSize(96, 96));
  WaitForThumbnails(2);
  EXPECT_EQ(fList.Model()->Item(0).ThumbnailIndex, -1);

  // Made from the file: centred across and standing on the bottom edge.
  const QImage lPicture = Thumbnail(u"picture.png"_s);
  EXPECT_EQ(lPicture.size(), QSize(96, 96));
  EXPECT_EQ(CentreColor(lPicture), QColor(Qt::red));
  EXPECT_EQ(lPicture.pixelColor(48, 95), QColor(Qt::red));
  EXPECT_EQ(lPicture.pixelColor(48, 5), fList.palette().color(QPalette::Base));
  EXPECT_EQ(lPicture.pixelColor(5, 90), fList.palette().color(QPalette::Base));
  EXPECT_EQ(fList.ItemImage(Row(u"picture.png"_s)), lPicture);
  // The text file has no picture: its icon (the theme's blue text-x-generic) is drawn.
  EXPECT_EQ(CentreColor(Thumbnail(u"notes.txt"_s)), QColor(Qt::blue));
  // The made thumbnail went to the private cache for the file as it is.
  EXPECT_FALSE(ReadCachedThumbnail(File(u"picture.png"_s), MTime(File(u"picture.png"_s)), 128).isNull());

  // Leaving the icon style leaves thumbnail mode and forgets the pictures.
  fList.SetViewStyle(vsReport);
  EXPECT_FALSE(fList.Thumbnails());
  EXPECT_EQ(fList.Model()->Item(Row(u"picture.png"_s)).ThumbnailIndex, -1);
  EXPECT_EQ(fList.ThumbnailImages().Count(), 0);
}

TEST_F(ShellListImagesTest, AStaleCacheEntryIsMadeAgainAndACurrentOneUsed)
{
  MakePicture(u"current.png"_s, Qt::red);
  MakePicture(u"stale.png"_s, Qt::red);
  const auto lEntry = [&](const QString& pName, int64_t pMTime) {
    const QString lPath = File(pName);
    const QString lEntryPath = ThumbnailCachePath(lPath, 128);
    ASSERT_TRUE(QDir().mkpath(lEntryPath.section(u'/', 0, -2)));
    ASSERT_TRUE(WriteBytes(
        lEntryPath, PngBytes(FilledImage(QSize(128, 128), Qt::green),
                             {{u"Thumb::URI"_s, ThumbnailUri(lPath)}, {u"Thumb::MTime"_s, QString::number(pMTime)}})));
  };
  lEntry(u"current.png"_s, MTime(File(u"current.png"_s)));
  lEntry(u"stale.png"_s, MTime(File(u"stale.png"_s)) - 100);
  Show(true);
  WaitForThumbnails(2);
  EXPECT_EQ(CentreColor(Thumbnail(u"current.png"_s)), QColor(Qt::green)); // the cache's
  EXPECT_EQ(CentreColor(Thumbnail(u"stale.png"_s)), QColor(Qt::red));     // made from the file
  const QImage lRewritten = ReadCachedThumbnail(File(u"stale.png"_s), MTime(File(u"stale.png"_s)), 128);
  ASSERT_FALSE(lRewritten.isNull());
  EXPECT_EQ(CentreColor(lRewritten), QColor(Qt::red));
}

TEST_F(ShellListImagesTest, AChangedFileGetsItsThumbnailMadeAgain)
{
  MakePicture(u"picture.png"_s, Qt::red);
  Show(true);
  WaitForThumbnails(1);
  ASSERT_EQ(CentreColor(Thumbnail(u"picture.png"_s)), QColor(Qt::red));
  // Written again by another program a second later: the watch resets the row's picture.
  struct stat lStat;
  ASSERT_EQ(::stat(EncodeFileName(File(u"picture.png"_s)).constData(), &lStat), 0);
  MakePicture(u"picture.png"_s, Qt::blue);
  const struct timespec lTimes[2] = {{lStat.st_mtime + 1, 0}, {lStat.st_mtime + 1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(File(u"picture.png"_s)).constData(), lTimes, 0), 0);
  QSignalSpy lUpdated(&fList, &TQivBaseShellListView::ThumbnailUpdated);
  while (CentreColor(Thumbnail(u"picture.png"_s)) != QColor(Qt::blue))
    ASSERT_TRUE(lUpdated.wait(cGuardMs));
}

namespace {

// A list whose rows are set by the test; it records the thumbnails asked for.
class TRecordingList : public TQivBaseShellListView
{
public:
  std::vector<TThumbnailRequest> Requests;

  // Returns once pCount requests were made in all (at once when they were).
  bool WaitForRequests(size_t pCount)
  {
    if (Requests.size() >= pCount)
      return true;
    QEventLoop lLoop;
    fOnRequest = [&] {
      if (Requests.size() >= pCount)
        lLoop.quit();
    };
    QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit); // a bound, not a pace
    lLoop.exec();
    fOnRequest = nullptr;
    return Requests.size() >= pCount;
  }

protected:
  void RequestThumbnails(const std::vector<TThumbnailRequest>& pRequests) override
  {
    Requests.insert(Requests.end(), pRequests.begin(), pRequests.end());
    if (fOnRequest)
      fOnRequest();
  }

private:
  std::function<void()> fOnRequest;
};

void AddRows(TQivBaseShellListModel* pModel, const QList<QByteArray>& pNames)
{
  std::vector<TQivShellListItem> lItems;
  for (const QByteArray& lName : pNames) {
    TQivShellListItem lItem;
    lItem.NameBytes = lName;
    lItems.push_back(lItem);
  }
  pModel->AddItems(std::move(lItems));
}

} // namespace

TEST(ShellListIcons, ByExtensionTheFilesAreNotAskedButLinksKeepTheirOwnIcons)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // The unprivileged child must reach the folder; "secret.txt" stays unreadable for it.
  ASSERT_EQ(::chmod(EncodeFileName(lDir.path()).constData(), 0755), 0);
  const QString lSecret = lDir.filePath(u"secret.txt"_s);
  const QString lOpen = lDir.filePath(u"open.txt"_s);
  const QString lLink = lDir.filePath(u"shortcut.txt"_s);
  const QString lFolder = lDir.filePath(u"folder"_s);
  ASSERT_TRUE(WriteBytes(lSecret, "secret"));
  ASSERT_TRUE(WriteBytes(lOpen, "open"));
  ASSERT_EQ(::chmod(EncodeFileName(lSecret).constData(), 0600), 0);
  ASSERT_EQ(::symlink(EncodeFileName(lOpen).constData(), EncodeFileName(lLink).constData()), 0);
  ASSERT_TRUE(QDir().mkpath(lFolder));
  struct TCase
  {
    QString Path;
    bool ByExtension;
    uint8_t Emblems;
    bool FolderIcon;
  };
  const TCase lCases[] = {
      {lSecret, false, ieUnreadable, false}, // asked: the file is unreadable here
      {lSecret, true, ieNone, false},        // by its extension only
      {lOpen, true, ieNone, false},          {lLink, false, ieLink, false},
      {lLink, true, ieLink, false}, // a link keeps its own icon
      {lFolder, true, ieNone, true},
  };
  const int lResult = RunUnprivileged([&] {
    int lFailures = 0;
    for (const TCase& lCase : lCases) {
      const TQivShellListItemData lData =
          ReadShellListItemData(EncodeFileName(lCase.Path), {}, 16, 1.0, lCase.ByExtension);
      const bool lFolderIcon = lData.ImageIndex == TQivSystemImageList::GetFolderIconNumber(false);
      const bool lTextIcon =
          TQivSystemImageList::IconNameOf(lData.ImageIndex) ==
          TQivSystemImageList::IconNameOf(TQivSystemImageList::GetIndexFromExtension(u"txt"_s, si_Small, false));
      if (TQivSystemImageList::EmblemsOf(lData.ImageIndex) != lCase.Emblems || lFolderIcon != lCase.FolderIcon ||
          (!lCase.FolderIcon && !lTextIcon) || !lData.Exists)
        lFailures |= 1 << int(&lCase - lCases);
    }
    return lFailures;
  });
  EXPECT_EQ(lResult, 0) << "a bit per failed case";
}

TEST(ShellListThumbnails, StoredThumbnailsArePlacedFramedAndHandedToTheHandler)
{
  TRecordingList lList;
  lList.resize(500, 400);
  AddRows(lList.Model(), {"a", "b", "c"});
  lList.SetThumbnails(true);
  lList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lList));
  QSignalSpy lUpdated(&lList, &TQivBaseShellListView::ThumbnailUpdated);
  // The painted rows asked for their thumbnails, top rows first.
  ASSERT_TRUE(lList.WaitForRequests(3));
  EXPECT_EQ(lList.Requests.front().Name, QByteArray("a"));
  const QColor lBase = lList.palette().color(QPalette::Base);

  struct TCase
  {
    const char* Name;
    TColor Border;
    QColor Corner; // pixel (0, 0)
  };
  for (const TCase& lCase : {TCase{"a", clNone, lBase}, TCase{"b", 0x0000FF, QColor(Qt::red)}}) {
    SCOPED_TRACE(lCase.Name);
    // The border setting empties the images: the rows ask again when painted.
    const size_t lAsked = lList.Requests.size();
    lList.SetThumbnailBorderColor(lCase.Border);
    ASSERT_TRUE(lList.WaitForRequests(lAsked + 3));
    const int lRow = lList.Model()->RowOfName(lCase.Name);
    const int lIndex = lList.Model()->Item(lRow).ThumbnailIndex;
    lList.SetThumbnailBitmap(FilledImage(QSize(64, 48), Qt::green), lIndex, lRow);
    const QImage lStored = lList.ThumbnailImages().Image(lIndex);
    ASSERT_EQ(lStored.size(), QSize(96, 96));
    EXPECT_EQ(lStored.pixelColor(0, 0), lCase.Corner);
    EXPECT_EQ(lStored.pixelColor(48, 94), QColor(Qt::green)); // at the bottom
    EXPECT_EQ(lStored.pixelColor(20, 94), QColor(Qt::green)); // 16 .. 79 across
    EXPECT_EQ(lStored.pixelColor(10, 94), lBase);
    EXPECT_EQ(lStored.pixelColor(48, 40), lBase); // above the picture
  }

  // An index past the images and a null picture change nothing.
  const int lCount = lList.ThumbnailImages().Count();
  const int lUpdates = int(lUpdated.count());
  lList.SetThumbnailBitmap(FilledImage(QSize(8, 8), Qt::green), lCount + 5, 0);
  lList.SetThumbnailBitmap(QImage(), 0, 0);
  EXPECT_EQ(lList.ThumbnailImages().Count(), lCount);
  EXPECT_EQ(lUpdated.count(), lUpdates);

  // A handler's picture replaces the stored one, brought to the thumbnail size.
  lList.OnThumbnailUpdated = [](TQivBaseShellListView*, int, QImage& pBitmap) {
    pBitmap = FilledImage(QSize(10, 10), Qt::magenta);
  };
  const int lRow = lList.Model()->RowOfName("a");
  const int lIndex = lList.Model()->Item(lRow).ThumbnailIndex;
  lList.SetThumbnailBitmap(FilledImage(QSize(64, 48), Qt::green), lIndex, lRow);
  EXPECT_EQ(lList.ThumbnailImages().Image(lIndex).size(), QSize(96, 96));
  EXPECT_EQ(lList.ThumbnailImages().Image(lIndex).pixelColor(2, 2), QColor(Qt::magenta));
}

TEST(ShellListThumbnails, TheIconStylesFollowTheirSettings)
{
  TRecordingList lList;
  EXPECT_FALSE(lList.ShowJumboIcons()); // the report style, whatever the size
  lList.SetIconSize(TQivIconSize::Jumbo);
  EXPECT_FALSE(lList.ShowJumboIcons());
  lList.SetShowJumboIcons(true);
  EXPECT_EQ(lList.ViewStyle(), vsIcon);
  EXPECT_TRUE(lList.ShowJumboIcons());
  EXPECT_FALSE(lList.ShowExtraLargeIcons());
  lList.SetShowExtraLargeIcons(true);
  EXPECT_TRUE(lList.ShowExtraLargeIcons());
  ASSERT_NE(lList.LargeImages(), nullptr);
  EXPECT_EQ(lList.LargeImages()->Size(), si_ExtraLarge);
  // Thumbnails release the large icons; jumbo icons leave thumbnail mode again.
  lList.SetThumbnails(true);
  EXPECT_EQ(lList.LargeImages(), nullptr);
  EXPECT_FALSE(lList.ShowExtraLargeIcons());
  lList.SetShowJumboIcons(true);
  EXPECT_FALSE(lList.Thumbnails());
  EXPECT_TRUE(lList.ShowJumboIcons());
  // The small icons follow the screen's pixel ratio (1 offscreen).
  EXPECT_EQ(lList.SmallImages().Width(), NominalPixels(si_Small));
}

TEST(SelectionStateImages, OnePicturePerStateStyledWithItsMarginOrPlain)
{
  QWidget lOwner;
  const TQivSelectionStateImageList lStyled(&lOwner, 2);
  ASSERT_EQ(lStyled.Count(), 5);
  EXPECT_EQ(lStyled.Width(), lStyled.Height() + 2);
  const auto lOpaque = [](const QImage& pImage, int pColumn) {
    for (int y = 0; y < pImage.height(); ++y)
      if (pImage.pixelColor(pColumn, y).alpha() > 0)
        return true;
    return false;
  };
  const auto lEmpty = [&](const QImage& pImage) {
    for (int x = 0; x < pImage.width(); ++x)
      if (lOpaque(pImage, x))
        return false;
    return true;
  };
  EXPECT_TRUE(lEmpty(lStyled.Image(ssUnused)));
  for (int lState = ssDisabled; lState <= ssGrayed; ++lState) {
    SCOPED_TRACE(lState);
    const QImage lImage = lStyled.Image(lState);
    EXPECT_EQ(lImage.size(), QSize(lStyled.Width(), lStyled.Height()));
    EXPECT_FALSE(lEmpty(lImage));
    // The box at the left, the margin transparent.
    EXPECT_TRUE(lOpaque(lImage, 0) || lOpaque(lImage, 1));
    EXPECT_FALSE(lOpaque(lImage, lImage.width() - 1));
    EXPECT_FALSE(lOpaque(lImage, lImage.width() - 2));
  }
  // Four different pictures: checked or not, enabled or not.
  for (int a = ssDisabled; a <= ssGrayed; ++a)
    for (int b = a + 1; b <= ssGrayed; ++b)
      EXPECT_NE(lStyled.Image(a), lStyled.Image(b)) << a << " " << b;
  EXPECT_TRUE(lStyled.Image(5).isNull());

  const TQivSelectionStateImageList lPlain(&lOwner, 5, false);
  EXPECT_EQ(lPlain.Width(), 16);
  EXPECT_EQ(lPlain.Height(), 16);
  EXPECT_NE(lPlain.Image(ssChecked), lPlain.Image(ssUnChecked));
}

TEST_F(ShellListImagesTest, CheckBoxesDrawTheStatePictureOfEachRowAndToggleOnTheBox)
{
  ASSERT_TRUE(QDir().mkpath(File(u"sub"_s)));
  ASSERT_TRUE(WriteBytes(File(u"sub/inner"_s), "x"));
  ASSERT_TRUE(WriteBytes(File(u"sub/other"_s), "x"));
  ASSERT_TRUE(WriteBytes(File(u"a"_s), "x"));
  ASSERT_TRUE(WriteBytes(File(u"b"_s), "x"));
  TQivSelectionList lSelection;
  fList.SetShowParentFolder(true);
  fList.Model()->SetSelectionList(&lSelection);
  fList.SetCheckboxes(true);
  ASSERT_NE(fList.StateImages(), nullptr);
  Show(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  lSelection.AddPathToSelection(File(u"a"_s));
  lSelection.AddPathToSelection(File(u"sub/inner"_s));
  fList.Model()->RefreshCheckBoxes(QString());
  TQivBaseShellListModel* lModel = fList.Model();
  const auto lState = [&](const QString& pName) {
    return lModel->index(pName.isEmpty() ? 0 : Row(pName), 0).data(TQivSelectionStateRole).toInt();
  };
  EXPECT_EQ(lState(QString()), ssDisabled); // the " .. " row
  EXPECT_EQ(lState(u"a"_s), ssChecked);
  EXPECT_EQ(lState(u"b"_s), ssUnChecked);
  EXPECT_EQ(lState(u"sub"_s), ssGrayed);

  // What the rows show in their boxes: the picture of their state.
  const auto lBox = [&](const QString& pName) {
    const QModelIndex lIndex = lModel->index(pName.isEmpty() ? 0 : Row(pName), 0);
    auto* lDelegate = static_cast<TQivStateImageDelegate*>(fList.itemDelegate());
    const QRect lRect = lDelegate->StateImageRect(fList.visualRect(lIndex), lIndex);
    return std::make_pair(lRect, fList.viewport()->grab(lRect).toImage());
  };
  const auto lPainted = [&](TQivSelectionState pState) {
    QImage lImage(fList.StateImages()->Width(), fList.StateImages()->Height(), QImage::Format_ARGB32_Premultiplied);
    lImage.fill(fList.palette().color(QPalette::Base));
    QPainter(&lImage).drawImage(0, 0, fList.StateImages()->Image(pState));
    return lImage;
  };
  EXPECT_EQ(lBox(u"a"_s).second.convertToFormat(QImage::Format_ARGB32_Premultiplied), lPainted(ssChecked));
  EXPECT_EQ(lBox(u"b"_s).second.convertToFormat(QImage::Format_ARGB32_Premultiplied), lPainted(ssUnChecked));
  EXPECT_NE(lBox(u"sub"_s).second, lBox(u"a"_s).second);

  // A click on the box toggles it, one on the name does not, the " .. " row never.
  QTest::mouseClick(fList.viewport(), Qt::LeftButton, {}, lBox(u"b"_s).first.center());
  EXPECT_EQ(lState(u"b"_s), ssChecked);
  EXPECT_TRUE(lSelection.IsPathSelected(File(u"b"_s)) == ssChecked);
  QTest::mouseClick(fList.viewport(), Qt::LeftButton, {}, fList.visualRect(lModel->index(Row(u"a"_s), 0)).center());
  EXPECT_EQ(lState(u"a"_s), ssChecked);
  QTest::mouseClick(fList.viewport(), Qt::LeftButton, {}, lBox(QString()).first.center());
  EXPECT_EQ(lState(QString()), ssDisabled);
  // A grayed folder counts as checked: its box unchecks it.
  QTest::mouseClick(fList.viewport(), Qt::LeftButton, {}, lBox(u"sub"_s).first.center());
  EXPECT_EQ(lState(u"sub"_s), ssUnChecked);
  // Space toggles the current row, not with Ctrl.
  fList.setCurrentIndex(lModel->index(Row(u"a"_s), 0));
  QTest::keyClick(&fList, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(lState(u"a"_s), ssChecked);
  // (Qt's type-ahead took the blank to the " .. " row.)
  fList.setCurrentIndex(lModel->index(Row(u"a"_s), 0));
  QTest::keyClick(&fList, Qt::Key_Space);
  EXPECT_EQ(lState(u"a"_s), ssUnChecked);

  fList.SetCheckboxes(false);
  EXPECT_EQ(fList.StateImages(), nullptr);
}

TEST_F(ShellListImagesTest, TheBackgroundPictureLiesBehindTheRowsWhereItsStylePlacesIt)
{
  const QColor cPicture(200, 30, 160);
  const QImage lPicture = FilledImage(QSize(40, 30), cPicture);
  struct TCase
  {
    TQivBackgroundImageStyle Style;
    TViewStyle View;
    bool AtTopLeft;
    bool AtBottomRight;
  };
  const TCase lCases[] = {
      {bisLeftTop, vsReport, true, false}, {bisRightBottom, vsReport, false, true}, {bisTiled, vsReport, true, true},
      {bisLeftTop, vsIcon, true, false},   {bisRightBottom, vsIcon, false, true},   {bisTiled, vsIcon, true, true},
  };
  Show(false); // an empty folder: nothing covers the picture
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  EXPECT_FALSE(fList.HasBackgroundImage());
  fList.SetBackgroundImage(lPicture);
  EXPECT_TRUE(fList.HasBackgroundImage());
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Style) * 10 + int(lCase.View));
    fList.SetViewStyle(lCase.View);
    fList.SetBackgroundImageStyle(lCase.Style);
    const QImage lShown = fList.RowsView()->viewport()->grab().toImage();
    const QColor lBase = fList.palette().color(QPalette::Base);
    const QColor lTopLeft = lShown.pixelColor(2, 2);
    const QColor lBottomRight = lShown.pixelColor(lShown.width() - 3, lShown.height() - 3);
    // Just outside a picture placed once, the view's own colour.
    const QColor lBesideTopLeft = lShown.pixelColor(45, 35);
    const QColor lBesideBottomRight = lShown.pixelColor(lShown.width() - 45, lShown.height() - 35);
    EXPECT_EQ(lTopLeft, lCase.AtTopLeft ? cPicture : lBase);
    EXPECT_EQ(lBottomRight, lCase.AtBottomRight ? cPicture : lBase);
    EXPECT_EQ(lBesideTopLeft, lCase.Style == bisTiled ? cPicture : lBase);
    EXPECT_EQ(lBesideBottomRight, lCase.Style == bisTiled ? cPicture : lBase);
  }

  // A row's text has no background of its own: beside it the picture shows.
  fList.SetViewStyle(vsReport);
  fList.SetBackgroundImageStyle(bisTiled);
  ASSERT_TRUE(WriteBytes(File(u"row.txt"_s), "x"));
  QSignalSpy lFilled(&fList, &TQivShellList::ItemsFilled);
  fList.FullRefresh();
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cGuardMs));
  ASSERT_GE(Row(u"row.txt"_s), 0);
  fList.selectionModel()->clear();
  const QRect lRow = fList.visualRect(fList.Model()->index(Row(u"row.txt"_s), 0));
  const QImage lShown = fList.viewport()->grab().toImage();
  EXPECT_EQ(lShown.pixelColor(lRow.right() - 3, lRow.center().y()), cPicture);

  // No picture: none drawn.
  fList.SetBackgroundImage(QImage());
  EXPECT_FALSE(fList.HasBackgroundImage());
  EXPECT_EQ(fList.viewport()->grab().toImage().pixelColor(2, fList.viewport()->height() - 3),
            fList.palette().color(QPalette::Base));
}

TEST_F(ShellListImagesTest, TheCustomIconHookGivesARowsIconAndCaption)
{
  ASSERT_TRUE(WriteBytes(File(u"custom.txt"_s), "x"));
  ASSERT_TRUE(WriteBytes(File(u"plain.txt"_s), "x"));
  TQivImageCollection lCollection;
  lCollection.AddEntry(u"custom"_s, {FilledImage(QSize(32, 32), Qt::magenta)});
  TQivVirtualImageList lImages(&lCollection, 16, 16, nullptr);
  const QString lCustomPath = File(u"custom.txt"_s);
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [&](QObject*, const QString& pPath, TCustomizeIconEventArgs& pArgs) {
        if (pPath != lCustomPath)
          return;
        pArgs.SetImageList(&lImages);
        pArgs.SetImageIndex(0);
        pArgs.SetCaption(u"Custom caption"_s);
      });
  Show(false);
  const int lCustom = Row(u"custom.txt"_s);
  const int lPlain = Row(u"plain.txt"_s);
  EXPECT_EQ(CentreColor(fList.ItemImage(lCustom)), QColor(Qt::magenta));
  EXPECT_EQ(fList.ItemCaption(lCustom), u"Custom caption"_s);
  EXPECT_EQ(CentreColor(fList.ItemImage(lPlain)), QColor(Qt::blue)); // the theme's text icon
  EXPECT_EQ(fList.ItemCaption(lPlain), u"plain.txt"_s);
  // Drawn too: the row's icon place shows the custom picture.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  // Unselected, so that the picture is drawn as it is and not tinted as a selected one;
  // the view may have made the row current when its window became active.
  fList.selectionModel()->clear();
  const QRect lRow = fList.visualRect(fList.Model()->index(lCustom, 0));
  const QImage lShown = fList.viewport()->grab(lRow).toImage();
  bool lMagenta = false;
  for (int x = 0; x < lShown.width() && !lMagenta; ++x)
    lMagenta = lShown.pixelColor(x, lShown.height() / 2) == QColor(Qt::magenta);
  EXPECT_TRUE(lMagenta);
  // Without custom icons the row is what it is.
  fList.SetCustomIcons(false);
  EXPECT_EQ(CentreColor(fList.ItemImage(lCustom)), QColor(Qt::blue));
  EXPECT_EQ(fList.ItemCaption(lCustom), u"custom.txt"_s);
}

TEST_F(ShellListImagesTest, RowsDrawTheirOwnTextColourAndStyle)
{
  ASSERT_TRUE(WriteBytes(File(u"coloured.txt"_s), "x"));
  ASSERT_TRUE(WriteBytes(File(u"plain.txt"_s), "x"));
  Show(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  TQivBaseShellListModel* lModel = fList.Model();
  const int lRow = Row(u"coloured.txt"_s);
  // $00BBGGRR: a red that reads on the list's white as it is (pure red would be darkened to
  // reach 4.5:1 there).
  lModel->SetItemTextStyle(lRow, 0x0000C8, {fsBold, fsItalic});
  const QModelIndex lIndex = lModel->index(lRow, 0);
  EXPECT_EQ(lIndex.data(Qt::ForegroundRole).value<QColor>(), QColor(0xc8, 0, 0));
  EXPECT_TRUE(lIndex.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(lIndex.data(Qt::FontRole).value<QFont>().italic());
  const QModelIndex lPlain = lModel->index(Row(u"plain.txt"_s), 0);
  EXPECT_FALSE(lPlain.data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(lPlain.data(Qt::FontRole).isValid());
  // The text is painted in that colour.
  fList.clearSelection();
  fList.setCurrentIndex(QModelIndex());
  const auto lHasRed = [&](const QModelIndex& pIndex) {
    const QImage lShown = fList.viewport()->grab(fList.visualRect(pIndex)).toImage();
    for (int y = 0; y < lShown.height(); ++y)
      for (int x = 0; x < lShown.width(); ++x) {
        const QColor lColor = lShown.pixelColor(x, y);
        if (lColor.red() > 150 && lColor.green() < 80 && lColor.blue() < 80)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(lHasRed(lIndex));
  EXPECT_FALSE(lHasRed(lPlain));
  // clWindowText: the list's own colour again.
  lModel->SetItemTextStyle(lRow, clWindowText, {});
  EXPECT_FALSE(lIndex.data(Qt::ForegroundRole).isValid());
}

// Compressed rows blue, encrypted ones green (green when both), each only with its option;
// hidden rows ghosted while overlay icons are on and thumbnails off. A row's own colour
// comes first.
TEST_F(ShellListImagesTest, RowsOfEachKindDrawTheirColour)
{
  for (const QString& lName : {u"both"_s, u"packed"_s, u"sealed"_s, u".hidden"_s})
    ASSERT_TRUE(WriteBytes(File(lName), "x"));
  fList.SetShowHidden(true);
  Show(false);
  TQivBaseShellListModel* lModel = fList.Model();
  // The file system of the test folder keeps neither: the rows' kinds are given here.
  const auto lMark = [&](const QString& pName, bool pCompressed, bool pEncrypted) {
    const int lRow = Row(pName);
    ASSERT_GE(lRow, 0);
    EXPECT_FALSE(lModel->Item(lRow).IsCompressed || lModel->Item(lRow).IsEncrypted);
    TQivShellListItemData lData;
    lData.Exists = true;
    lData.IsCompressed = pCompressed;
    lData.IsEncrypted = pEncrypted;
    lModel->SetItemData(lRow, lData);
  };
  lMark(u"both"_s, true, true);
  lMark(u"packed"_s, true, false);
  lMark(u"sealed"_s, false, true);
  const auto lColour = [&](const QString& pName) {
    const QVariant lValue = lModel->index(Row(pName), 0).data(Qt::ForegroundRole);
    return lValue.isValid() ? lValue.value<QColor>() : QColor();
  };
  const QColor lBlue(0, 0, 255);
  const QColor lGreen(0, 128, 0);
  const QColor lGhost = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  struct TCase
  {
    bool Compressed;
    bool Encrypted;
    QColor Both, Packed, Sealed;
  };
  for (const TCase& lCase : {TCase{false, false, {}, {}, {}}, TCase{true, false, lBlue, lBlue, {}},
                             TCase{false, true, lGreen, {}, lGreen}, TCase{true, true, lGreen, lBlue, lGreen}}) {
    SCOPED_TRACE(testing::Message() << lCase.Compressed << lCase.Encrypted);
    fList.SetColorCompressed(lCase.Compressed);
    fList.SetColorEncrypted(lCase.Encrypted);
    EXPECT_EQ(lColour(u"both"_s), lCase.Both);
    EXPECT_EQ(lColour(u"packed"_s), lCase.Packed);
    EXPECT_EQ(lColour(u"sealed"_s), lCase.Sealed);
  }
  // In a dark palette both are lightened to stay readable there, with their hues.
  {
    const QPalette lLight = QGuiApplication::palette();
    QGuiApplication::setPalette(TUIAppearance::Palette(TColorScheme::Dark));
    const QColor lDarkBlue = lColour(u"packed"_s);
    const QColor lDarkGreen = lColour(u"sealed"_s);
    QGuiApplication::setPalette(lLight);
    for (const auto& [lDark, lLightColour] : {std::pair{lDarkBlue, lBlue}, std::pair{lDarkGreen, lGreen}}) {
      EXPECT_EQ(lDark.hue(), lLightColour.hue());
      EXPECT_GT(lDark.lightness(), lLightColour.lightness() + 40);
    }
  }
  lModel->SetItemTextStyle(Row(u"both"_s), 0x0000C8, {});
  EXPECT_EQ(lColour(u"both"_s), QColor(0xc8, 0, 0));

  ASSERT_TRUE(fList.ShowOverlayIcons());
  EXPECT_EQ(lColour(u".hidden"_s), lGhost);
  fList.SetThumbnails(true);
  EXPECT_EQ(lColour(u".hidden"_s), QColor());
  fList.SetThumbnails(false);
  EXPECT_EQ(lColour(u".hidden"_s), lGhost);
  QSignalSpy lFilled(&fList, &TQivShellList::ItemsFilled);
  fList.SetShowOverlayIcons(false);
  EXPECT_EQ(lColour(u".hidden"_s), QColor());
  ASSERT_TRUE(lFilled.wait(cGuardMs)); // the folder read again
}

TEST(ShellListThumbnails, TheEmptyListsTextIsCentredBelowTheHeaderAndScrollsWithTheRows)
{
  TRecordingList lList;
  lList.resize(400, 300);
  lList.SetEmptyText(u"This folder is empty."_s);
  lList.header()->setStretchLastSection(false);
  lList.header()->resizeSection(0, 1200);
  lList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lList));
  const QRect lCentred = lList.EmptyTextRect();
  EXPECT_EQ(lCentred.top(), 10);
  EXPECT_NEAR(lCentred.center().x(), lList.viewport()->width() / 2, 1);
  // Drawn there in the text colour.
  const QImage lShown = lList.viewport()->grab().toImage();
  const QColor lText = lList.palette().color(QPalette::Text);
  const auto lInk = [&](const QRect& pRect) {
    int lCount = 0;
    for (int y = std::max(0, pRect.top()); y <= pRect.bottom() && y < lShown.height(); ++y)
      for (int x = std::max(0, pRect.left()); x <= pRect.right() && x < lShown.width(); ++x)
        lCount += lShown.pixelColor(x, y) == lText;
    return lCount;
  };
  EXPECT_GT(lInk(lCentred), 0);
  EXPECT_EQ(lInk(QRect(0, lCentred.bottom() + 4, lShown.width(), 40)), 0);
  // It moves with the horizontal scroll position.
  ASSERT_GT(lList.horizontalScrollBar()->maximum(), 100);
  lList.horizontalScrollBar()->setValue(100);
  EXPECT_EQ(lList.EmptyTextRect().left(), lCentred.left() - 100);
}

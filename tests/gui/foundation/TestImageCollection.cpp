// The named icon collection, the image lists derived from it and the module that holds them:
// batched change announcements, light variants and overlays pixel by pixel, the fixed
// indices, the per-window and per-size lists, the system image lists of the windows, and the
// custom icons of shell entries.
#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.Exceptions.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The number of pixels of a picture that are not fully transparent.
int OpaquePixels(const QImage& pImage)
{
  // Adding the comparison counts one for each hit, since bool becomes 0 or 1. A faint pixel with
  // alpha 1 counts as much as a solid one.
  int lCount = 0;
  for (int lY = 0; lY < pImage.height(); ++lY)
    for (int lX = 0; lX < pImage.width(); ++lX)
      lCount += pImage.pixelColor(lX, lY).alpha() > 0;
  return lCount;
}

// ARGB32 stores the colour unmultiplied, so a translucent fill such as (10, 200, 60, 90) reads
// back exactly. A premultiplied format would round the channels, and the exact comparisons of the
// light variant would fail.
QImage FilledImage(int pSize, QColor pColor)
{
  QImage lImage(pSize, pSize, QImage::Format_ARGB32);
  lImage.fill(pColor);
  return lImage;
}

// A window that keeps its image lists, as the base form does.
class TListKeepingDialog : public QDialog, public TQivFormImageLists
{
};

// Each test has a module of its own: made fresh, so that the collection holds exactly the
// 375 entries and no variant yet.
class TQivResourcesTest : public ::testing::Test
{
protected:
  // A second module raises while one lives, so this relies on TearDown having destroyed the
  // previous test's module.
  void SetUp() override { fResources = std::make_unique<TQivResources>(); }
  void TearDown() override
  {
    // The module goes before the palette is put back, so it never sees that change. A test may
    // have destroyed it already, in which case the reset does nothing. The light scheme is
    // restored because the application object is shared and one test leaves it dark.
    fResources.reset();
    TUIAppearance::Apply(*qApp, TColorScheme::Light);
  }

  std::unique_ptr<TQivResources> fResources;
};

} // namespace

TEST(TQivImageCollectionTest, ChangesInsideAnUpdateAreAnnouncedOnceAndRebuildTheLinkedLists)
{
  // The collection is declared before the list linked to it, so the list is destroyed first.
  TQivImageCollection lCollection;
  lCollection.AddEntry(QStringLiteral("Red"), {FilledImage(16, Qt::red)});
  TQivVirtualImageList lList(&lCollection, 16, 16, nullptr);
  // Reading a picture now makes the list answer from the old state once. The checks further down
  // then show that it follows the collection instead of staying with what it had.
  EXPECT_EQ(lList.Image(0).pixelColor(3, 3), QColor(Qt::red));
  QSignalSpy lCollectionChanges(&lCollection, &TQivImageCollection::Changed);
  QSignalSpy lListChanges(&lList, &TQivVirtualImageList::Changed);

  // Updates nest. Two begins need two ends, so the first EndUpdate leaves the collection updating
  // and silent, and the second one sends the single announcement for both insertions.
  lCollection.BeginUpdate();
  lCollection.BeginUpdate();
  // Index -1 appends a new entry and returns its index, here 1 after "Red". The next call passes
  // that index and so adds a second source size to the same entry, which is why the list later
  // counts two entries and not three.
  EXPECT_EQ(lCollection.InsertImage(FilledImage(32, Qt::blue), -1), 1);
  lCollection.InsertImage(FilledImage(48, Qt::blue), 1);
  lCollection.EndUpdate();
  EXPECT_TRUE(lCollection.IsUpdating());
  EXPECT_EQ(lCollectionChanges.count(), 0);
  lCollection.EndUpdate();
  EXPECT_FALSE(lCollection.IsUpdating());
  EXPECT_EQ(lCollectionChanges.count(), 1);
  EXPECT_EQ(lListChanges.count(), 1);

  // Outside an update every change is announced; the list shows the entries added since.
  lCollection.InsertImage(FilledImage(16, Qt::green), 1);
  EXPECT_EQ(lCollectionChanges.count(), 2);
  // InsertImage takes no name, so the appended entry carries a generated one.
  EXPECT_EQ(lCollection.Name(1), QStringLiteral("NewItem_1"));
  ASSERT_EQ(lList.Count(), 2);
  // Entry 1 now has sources of 32, 48 and 16 pixels, in the order they were inserted. The green
  // one was added last, so the choice goes by size and not by position.
  EXPECT_EQ(lList.Image(1).pixelColor(3, 3), QColor(Qt::green)) << "the 16-pixel source fits a 16-pixel list best";
  EXPECT_EQ(lCollection.GetImage(1, 40).pixelColor(3, 3), QColor(Qt::blue)) << "48 is the smallest source above 40";
}

TEST(TQivImageCollectionTest, BadInsertionsRaiseAndChangeNothing)
{
  TQivImageCollection lCollection;
  lCollection.AddEntry(QStringLiteral("Red"), {FilledImage(16, Qt::red)});
  QSignalSpy lChanges(&lCollection, &TQivImageCollection::Changed);
  // With one entry, index 1 is just past the end and -2 is just below the append value -1. The
  // third call has a valid index but a null picture. The counts afterwards show that the arguments
  // are refused before anything is stored or announced.
  EXPECT_THROW(lCollection.InsertImage(FilledImage(16, Qt::red), 1), EInvalidArgumentValue);
  EXPECT_THROW(lCollection.InsertImage(FilledImage(16, Qt::red), -2), EInvalidArgumentValue);
  EXPECT_THROW(lCollection.InsertImage(QImage(), -1), EInvalidArgumentValue);
  EXPECT_EQ(lCollection.Count(), 1);
  EXPECT_EQ(lCollection.SourceImages(0).size(), 1);
  EXPECT_EQ(lChanges.count(), 0);
}

TEST(TQivImageCollectionTest, DarkModeIconLightensEverySourceAndKeepsAlpha)
{
  TQivImageCollection lCollection;
  lCollection.AddEntry(QStringLiteral("Dark"),
                       {FilledImage(16, QColor(10, 200, 60, 90)), FilledImage(32, QColor(0, 0, 0, 255))});
  // An entry may have no sources at all. This one takes index 1, so the variant made next lands at
  // 2.
  lCollection.AddEntry(QStringLiteral("Empty"), {});
  QSignalSpy lChanges(&lCollection, &TQivImageCollection::Changed);

  const int lVariant = lCollection.AddDarkModeIcon(0, 0.5);
  ASSERT_EQ(lVariant, 2);
  EXPECT_EQ(lChanges.count(), 1) << "one announcement for the whole variant";
  const QList<QImage>& lSources = lCollection.SourceImages(lVariant);
  ASSERT_EQ(lSources.size(), 2);
  EXPECT_EQ(lSources[0].width(), 16);
  // A factor of 0.5 adds half of 255, about 128, to each colour channel and stops at 255: 10
  // becomes 138, 60 becomes 188, and 200 would be 328 and is held at 255. Alpha stays 90. By the
  // same sum, black becomes 128 in all three channels.
  EXPECT_EQ(lSources[0].pixelColor(5, 5), QColor(138, 255, 188, 90));
  EXPECT_EQ(lSources[1].width(), 32);
  EXPECT_EQ(lSources[1].pixelColor(5, 5), QColor(128, 128, 128, 255));

  // There is nothing to lighten in the entry without sources, so the answer is -1 and no entry is
  // added: the count of 3 is the two originals and the first variant.
  EXPECT_EQ(lCollection.AddDarkModeIcon(1, 0.5), -1);
  EXPECT_EQ(lCollection.Count(), 3);
}

TEST(TQivImageCollectionTest, OverlayIconPlacesAShrunkCopyInItsCorner)
{
  struct TCase
  {
    TOverlayPosition Position;
    QPoint Corner;
  };
  // Half of 16 pixels is 8, so the copy starts at 0 on the left or top and at 16 - 8 = 8 on the
  // right or bottom.
  const TCase lCases[] = {{TOverlayPosition::topLeft, {0, 0}},
                          {TOverlayPosition::topRight, {8, 0}},
                          {TOverlayPosition::bottomLeft, {0, 8}},
                          {TOverlayPosition::bottomRight, {8, 8}}};
  for (const TCase& lCase : lCases) {
    TQivImageCollection lCollection;
    lCollection.AddEntry(QStringLiteral("Red"), {FilledImage(16, Qt::red)});
    const int lOverlay = lCollection.AddOverlayIcon(0, 0.5, lCase.Position);
    ASSERT_EQ(lOverlay, 1);
    // For an entry without sources, value(0) gives a null picture, and the size check then fails
    // cleanly where an index access would be out of range.
    const QImage lImage = lCollection.SourceImages(lOverlay).value(0);
    ASSERT_EQ(lImage.size(), QSize(16, 16));
    for (int lY = 0; lY < 16; ++lY)
      for (int lX = 0; lX < 16; ++lX) {
        // A rectangle at 8 with size 8 covers pixels 8 to 15, so pixel 7 must be fully transparent
        // and pixel 8 fully opaque. Checking every pixel also shows that the original is not drawn
        // beneath the copy.
        const bool lInside = QRect(lCase.Corner, QSize(8, 8)).contains(lX, lY);
        ASSERT_EQ(lImage.pixelColor(lX, lY).alpha(), lInside ? 255 : 0)
            << "corner " << lCase.Corner.x() << "," << lCase.Corner.y() << " pixel " << lX << "," << lY;
      }
  }
}

TEST_F(TQivResourcesTest, EntriesThatCodeUsesHaveTheirIndicesAndPictures)
{
  TQivImageCollection& lCollection = fResources->ImageCollection();
  ASSERT_EQ(lCollection.Count(), 375);
  // These indices are fixed numbers, so inserting or moving an entry before one of them breaks its
  // users. The names of the animation frames hold a real backslash, not a null character, and
  // frame n stands at 284 + n, which puts frame 16 at 300.
  const std::pair<int, const char*> lNamed[] = {
      {0, "Transparent"},      {54, "Folder"},           {231, "MenuDots"},          {275, "Plus_Simple"},
      {276, "Minus_Simple"},   {277, "ArrowDownSimple"}, {278, "ArrowUpSimple"},     {284, "Progress\\0"},
      {300, "Progress\\16"},   {321, "Wizard"},          {349, "recyclebin_simple"}, {356, "SharePoint"},
      {357, "ViewSmallIcons"}, {358, "ViewMediumIcons"}, {359, "ViewLargeIcons"},    {360, "ViewExtraLarge"},
      {361, "viewDetails"}};
  for (const auto& [lIndex, lName] : lNamed) {
    EXPECT_EQ(lCollection.Name(lIndex), QString::fromLatin1(lName)) << lIndex;
    const QImage lPicture = lCollection.GetImage(lIndex, 16);
    ASSERT_FALSE(lPicture.isNull()) << lIndex;
    // Entry 0 is blank by design, so it must not reach the check that something is drawn. Its
    // pixels are examined separately below.
    if (lIndex == 0)
      continue;
    int lOpaque = 0;
    for (int lY = 0; lY < 16; ++lY)
      for (int lX = 0; lX < 16; ++lX)
        lOpaque += lPicture.pixelColor(lX, lY).alpha() > 0;
    EXPECT_GT(lOpaque, 8) << lName << " draws something";
  }
  const QList<QImage>& lTransparent = lCollection.SourceImages(0);
  ASSERT_EQ(lTransparent.size(), 1);
  EXPECT_EQ(lTransparent[0].size(), QSize(48, 48));
  for (int lY = 0; lY < 48; ++lY)
    for (int lX = 0; lX < 48; ++lX)
      ASSERT_EQ(lTransparent[0].pixelColor(lX, lY).alpha(), 0);
  // The busy animation fills up frame by frame.
  const auto lOpaquePixels = [&lCollection](int pIndex) {
    // A pixel counts as filled when it is nearly opaque and strong in blue, which leaves out dark
    // parts and faint edges. Frames 2, 8 and 16 are then compared, and each must have strictly
    // more such pixels than the one before.
    const QImage lFrame = lCollection.GetImage(pIndex, 32);
    int lCount = 0;
    for (int lY = 0; lY < 32; ++lY)
      for (int lX = 0; lX < 32; ++lX)
        lCount += lFrame.pixelColor(lX, lY).blue() > 150 && lFrame.pixelColor(lX, lY).alpha() > 200;
    return lCount;
  };
  EXPECT_LT(lOpaquePixels(286), lOpaquePixels(292));
  EXPECT_LT(lOpaquePixels(292), lOpaquePixels(300));
}

TEST_F(TQivResourcesTest, OnlyOneModuleMayExist)
{
  EXPECT_EQ(QivResources, fResources.get());
  // The exception is caught by hand because its message is checked too, which EXPECT_THROW cannot
  // do.
  try {
    TQivResources lSecond;
    FAIL() << "a second module was made";
  } catch (const EInvalidOperation& lError) {
    EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("Invalid usage of singleton.")));
  }
  // The failed constructor must leave the global pointer on the first module. Destroying that
  // module clears the pointer, and only then can a new one be made and found through Instance.
  EXPECT_EQ(QivResources, fResources.get());
  fResources.reset();
  EXPECT_EQ(QivResources, nullptr);
  fResources = std::make_unique<TQivResources>();
  EXPECT_EQ(&TQivResources::Instance(), fResources.get());
}

TEST_F(TQivResourcesTest, DarkVariantsStartWithTheStandardSetAndAreMadeOnce)
{
  TQivImageCollection& lCollection = fResources->ImageCollection();
  QSignalSpy lChanges(&lCollection, &TQivImageCollection::Changed);
  // The first request makes the whole standard set of 12 variants, at 375 to 386, so entry 275
  // gets 375 and entry 360 gets the last one. Entry 5 is outside the set and is made on demand at
  // 387. Asking for it again returns the same index, so the count ends at 375 + 12 + 1 = 388.
  EXPECT_EQ(fResources->GetDarkModeIndex(275), 375);
  EXPECT_EQ(lCollection.Count(), 387);
  EXPECT_EQ(lChanges.count(), 1) << "the standard set is made in one update";
  EXPECT_EQ(fResources->GetDarkModeIndex(276), 376);
  EXPECT_EQ(fResources->GetDarkModeIndex(360), 386);
  EXPECT_EQ(fResources->GetDarkModeIndex(5), 387);
  EXPECT_EQ(fResources->GetDarkModeIndex(5), 387);
  EXPECT_EQ(lCollection.Count(), 388);
  // The variant is the lighter picture of the same entry.
  const QImage lPlain = lCollection.GetImage(275, 32);
  const QImage lLight = lCollection.GetImage(375, 32);
  // One pixel in the middle is compared. The margin of 60 demands a clear difference in lightness,
  // not one that rounding could cause, while the alpha must be unchanged.
  EXPECT_GT(lLight.pixelColor(16, 16).lightness(), lPlain.pixelColor(16, 16).lightness() + 60);
  EXPECT_EQ(lLight.pixelColor(16, 16).alpha(), lPlain.pixelColor(16, 16).alpha());
}

TEST_F(TQivResourcesTest, ThemeIndexFollowsThePalette)
{
  TUIAppearance::Apply(*qApp, TColorScheme::Light);
  EXPECT_EQ(fResources->GetIndexForCurrentTheme(275), 275);
  EXPECT_EQ(fResources->ImageCollection().Count(), 375) << "a light palette makes no variant";
  // The lookup reads the palette at each call, so the same module changes its answer without being
  // told. Entry 0 is not in the standard set, so its variant follows at 387, directly after the 12
  // that the line above has made.
  TUIAppearance::Apply(*qApp, TColorScheme::Dark);
  EXPECT_EQ(fResources->GetIndexForCurrentTheme(275), 375);
  EXPECT_EQ(fResources->GetIndexForCurrentTheme(0), 387);
}

TEST_F(TQivResourcesTest, WindowsThatKeepTheirListsGetTheSameOneOthersANewOne)
{
  // The dialog is on the heap so that it can be destroyed in the middle of the test. The labels
  // belong to it and go with it.
  auto lKeeping = std::make_unique<TListKeepingDialog>();
  auto* lLayout = new QVBoxLayout(lKeeping.get());
  auto* lFirst = new QLabel(lKeeping.get());
  auto* lSecond = new QLabel(lKeeping.get());
  lLayout->addWidget(lFirst);
  lLayout->addWidget(lSecond);
  // The list is asked for with a child control but belongs to the window around it. That is why
  // both labels share one list and why its parent is the dialog.
  TQivVirtualImageList* lList = TQivResources::GetVirtualImageList(lFirst);
  EXPECT_EQ(TQivResources::GetVirtualImageList(lSecond), lList);
  EXPECT_EQ(lList->parent(), lKeeping.get());
  EXPECT_EQ(lList->Size(), 16);
  // The nominal size is scaled by the resolution with the fraction cut off: 16 at 96 dpi, 24 at
  // 144 dpi, and 16 at 100 dpi, where 16.67 is truncated.
  EXPECT_EQ(lList->PixelSize(), 16 * TQivResources::CurrentPPI(lKeeping.get()) / 96);
  TQivVirtualImageList* lLarge = TQivResources::GetVirtualImageListLarge(lSecond);
  EXPECT_NE(lLarge, lList);
  EXPECT_EQ(lLarge->Size(), 32);
  EXPECT_EQ(TQivResources::GetVirtualImageListLarge(lFirst), lLarge);
  EXPECT_EQ(lList->Image(275).width(), lList->PixelSize());
  // QPointer becomes null when its object is destroyed, so it can be tested after the dialog is
  // gone, when a plain pointer would dangle.
  QPointer<TQivVirtualImageList> lWatched = lList;
  lKeeping.reset();
  EXPECT_TRUE(lWatched.isNull()) << "the list dies with its window";

  // A plain widget has no place to keep a list, so every request here makes another one, owned by
  // the window until it closes. Code that draws often should hold on to the pointer it got.
  QWidget lPlain;
  auto* lChild = new QLabel(&lPlain);
  TQivVirtualImageList* lOne = TQivResources::GetVirtualImageList(lChild);
  TQivVirtualImageList* lOther = TQivResources::GetVirtualImageList(&lPlain);
  EXPECT_NE(lOne, lOther);
  EXPECT_EQ(lOne->parent(), &lPlain);
  EXPECT_EQ(lOther->parent(), &lPlain);
}

TEST_F(TQivResourcesTest, SizeStepListsAreMadeOnceAndUnscaled)
{
  // The steps are 16, 24, 32, 48 and 64. A size is rounded up to the next step, so 17 and 20 both
  // give 24 and 40 gives 48, while anything above the largest step, such as 100, gets 64. The
  // pixel size equals the step because no screen scaling is applied.
  const std::pair<int, int> lSteps[] = {{1, 16}, {16, 16}, {17, 24}, {20, 24}, {32, 32}, {40, 48}, {48, 48}, {100, 64}};
  for (const auto& [lAsked, lStep] : lSteps) {
    TQivVirtualImageList* lList = fResources->GetImageListForSize(lAsked);
    EXPECT_EQ(lList->Size(), lStep) << lAsked;
    EXPECT_EQ(lList->PixelSize(), lStep) << lAsked;
    EXPECT_EQ(lList->Image(231).size(), QSize(lStep, lStep)) << lAsked;
    EXPECT_EQ(fResources->GetImageListForSize(lStep), lList) << lAsked;
    // These lists belong to the module and not to a window, so they end with the module.
    EXPECT_EQ(lList->parent(), fResources.get());
  }
}

TEST_F(TQivResourcesTest, ShellEntriesGetOurIconsOnlyWhereTheyAreOurs)
{
  struct TCase
  {
    const char* Path;
    bool Customized;
    int ImageIndex;
    const char* Caption;
  };
  // The name of the suggested paths must match as a whole, in any case: neither a part of it nor a
  // path ending in it will do. For a SharePoint address the caption is the decoded library name,
  // without the trailing Forms page. An address that names no library falls back to the host as it
  // was spelled.
  const TCase lCases[] = {
      {"Suggested paths", true, 367, ""},
      {"suggested PATHS", true, 367, ""},
      {"https://contoso.sharepoint.com/sites/team/Shared%20Documents/Forms/AllItems.aspx", true, 356,
       "Shared Documents"},
      {"https://Contoso.SharePoint.com/_layouts/15/viewlsts.aspx", true, 356, "Contoso.SharePoint.com"},
      {"https://example.org/sites/team/Shared%20Documents", false, -1, ""},
      {"/home/user/Suggested paths", false, -1, ""},
      {"Suggested", false, -1, ""},
  };
  QWidget lWindow;
  for (const TCase& lCase : lCases) {
    // A fresh icon for each case, so that a refused path is seen to leave the defaults, index -1
    // and no caption, and not the values of the case before.
    TCustomIcon lIcon;
    const bool lCustomized = fResources->GetCustomIconForPath(&lWindow, QString::fromUtf8(lCase.Path), lIcon);
    EXPECT_EQ(lCustomized, lCase.Customized) << lCase.Path;
    EXPECT_EQ(lIcon.ImageIndex, lCase.ImageIndex) << lCase.Path;
    EXPECT_EQ(lIcon.Caption, QString::fromUtf8(lCase.Caption)) << lCase.Path;
    if (lCustomized) {
      ASSERT_NE(lIcon.Images, nullptr);
      EXPECT_EQ(lIcon.Images->parent(), &lWindow);
      EXPECT_EQ(lIcon.Images->Size(), 16);
    }
  }
}

TEST_F(TQivResourcesTest, SystemImageListsDrawFoldersFileTypesAndPlacesAtTheWindowsSize)
{
  QWidget lWindow;
  auto* lChild = new QLabel(&lWindow);
  TVirtualSystemImageList* lList = fResources->GetVirtualSystemImageList(lChild);
  ASSERT_NE(lList, nullptr);
  EXPECT_EQ(fResources->GetVirtualSystemImageList(&lWindow), lList) << "one list per window and resolution";
  EXPECT_EQ(fResources->GetScaledSystemImageList(lChild), lList);
  EXPECT_EQ(lList->parent(), &lWindow);
  EXPECT_EQ(lList->PPI(), TQivResources::CurrentPPI(&lWindow));
  // Here the width is rounded to the nearest pixel, unlike the cut in the virtual lists: at 100
  // dpi this gives 17, where they give 16.
  EXPECT_EQ(lList->Width(), (16 * lList->PPI() + 48) / 96);

  struct TCase
  {
    const char* What;
    int IconNumber;
    const char* IconName; // the theme icon's name, or its start
  };
  const TCase lCases[] = {
      {"folder", TQivSystemImageList::GetFolderIconNumber(false), "folder"},
      {"text file", TQivSystemImageList::GetIndexFromExtension(QStringLiteral("txt"), si_Small, false), "text-"},
      {"picture", TQivSystemImageList::GetIndexFromExtension(QStringLiteral(".png"), si_Small, false), "image-"},
      {"home", lList->GetSpecialFolderIcon(SF_PROFILE), "user-home"},
      {"trash", lList->GetSpecialFolderIcon(SF_BITBUCKET), "user-trash"},
      {"downloads", lList->GetSpecialFolderIcon(SF_DOWNLOADS), "folder-download"},
  };
  // A list at 144 dpi, as on a screen scaled by one and a half.
  TVirtualSystemImageList lScaled(144, nullptr);
  // (16 * 144 + 48) / 96 is 24.5, and integer division makes it 24.
  EXPECT_EQ(lScaled.Width(), 24);
  for (const TCase& lCase : lCases) {
    // A negative number means no icon. Stopping here keeps the name lookup and the drawing below
    // from running on it.
    ASSERT_GE(lCase.IconNumber, 0) << lCase.What;
    EXPECT_TRUE(TQivSystemImageList::IconNameOf(lCase.IconNumber).startsWith(QString::fromLatin1(lCase.IconName)))
        << lCase.What << ": " << qPrintable(TQivSystemImageList::IconNameOf(lCase.IconNumber));
    for (const TVirtualSystemImageList* lAt : std::array<const TVirtualSystemImageList*, 2>{lList, &lScaled}) {
      const QImage lPicture = lAt->Image(lCase.IconNumber);
      EXPECT_EQ(lPicture.size(), QSize(lAt->Width(), lAt->Width())) << lCase.What << " at " << lAt->PPI();
      // The bar rises with the list: more than 16 visible pixels at width 16, more than 24 at
      // width 24.
      EXPECT_GT(OpaquePixels(lPicture), lAt->Width()) << lCase.What << " draws something";
      const QIcon lIcon = lAt->Icon(lCase.IconNumber);
      ASSERT_FALSE(lIcon.isNull()) << lCase.What;
      // An icon without sizes would give an invalid QSize from value(0), which fails the
      // comparison instead of reading past the end.
      EXPECT_EQ(lIcon.availableSizes().value(0), QSize(lAt->Width(), lAt->Width())) << lCase.What;
    }
  }
  EXPECT_NE(lCases[1].IconNumber, lCases[2].IconNumber) << "file types have icons of their own";
  EXPECT_TRUE(lList->Image(-1).isNull());
  EXPECT_TRUE(lList->Icon(-1).isNull());

  const std::array<TQivSystemImageList*, 4> lKnown = TQivResources::GetKnownSystemImageLists();
  const TQivImageListSize lOrder[] = {si_Small, si_Large, si_ExtraLarge, si_Jumbo};
  for (size_t lIndex = 0; lIndex < lKnown.size(); ++lIndex) {
    // Addresses are compared, so the known lists must be the shared instances themselves, in the
    // order from small to jumbo.
    EXPECT_EQ(lKnown[lIndex], &TQivSystemImageList::GetInstance(lOrder[lIndex])) << lIndex;
    EXPECT_EQ(lKnown[lIndex]->Image(lCases[0].IconNumber).width(), lKnown[lIndex]->Width()) << lIndex;
  }
  EXPECT_LT(lKnown[0]->Width(), lKnown[1]->Width());
  EXPECT_LT(lKnown[1]->Width(), lKnown[2]->Width());
  EXPECT_LT(lKnown[2]->Width(), lKnown[3]->Width());
}

TEST_F(TQivResourcesTest, SystemImageListsDieWithTheirWindowsAndTheCacheForgetsThem)
{
  auto lWindow = std::make_unique<QWidget>();
  QPointer<TVirtualSystemImageList> lList = fResources->GetVirtualSystemImageList(lWindow.get());
  ASSERT_FALSE(lList.isNull());
  lWindow.reset();
  EXPECT_TRUE(lList.isNull()) << "the list dies with its window";
  // The module keeps its lists per window and resolution. If the entry of the closed window stayed
  // behind, a later request could be answered with a deleted list.
  QWidget lNext;
  TVirtualSystemImageList* lNew = fResources->GetVirtualSystemImageList(&lNext);
  ASSERT_NE(lNew, nullptr);
  EXPECT_EQ(lNew->parent(), &lNext);

  // A window that outlives the module keeps its list; the list's end no longer reaches the
  // module.
  auto lLater = std::make_unique<QWidget>();
  QPointer<TVirtualSystemImageList> lOrphan = fResources->GetVirtualSystemImageList(lLater.get());
  // The destruction order is reversed here: the module goes first. The list belongs to the window,
  // so it survives and can still draw, and it ends when the window does.
  fResources.reset();
  ASSERT_FALSE(lOrphan.isNull());
  EXPECT_FALSE(lOrphan->Image(TQivSystemImageList::GetFolderIconNumber(false)).isNull());
  lLater.reset();
  EXPECT_TRUE(lOrphan.isNull());
}

TEST_F(TQivResourcesTest, ShellControlsAskTheModuleForTheirCustomIcons)
{
  QWidget lWindow;
  ASSERT_TRUE(TGlobalCustomIconHandler::HasCustomization(&lWindow, QStringLiteral("Suggested paths")));
  // GetCustomization takes no arguments and returns what the last successful HasCustomization
  // found, so the two calls belong together. The second path below has to be asked for before its
  // answer is fetched.
  TCustomizeIconEventArgs lAnswer = TGlobalCustomIconHandler::GetCustomization();
  EXPECT_EQ(lAnswer.fImageIndex, TQivResources::cSuggestedPathsIndex);
  EXPECT_TRUE(lAnswer.fCaption.isEmpty()) << "the entry keeps its caption";
  // The event arguments carry the list under a more general type. The cast gives null if it is not
  // one of the virtual lists.
  auto* lImages = qobject_cast<TQivVirtualImageList*>(lAnswer.fImageList);
  ASSERT_NE(lImages, nullptr);
  EXPECT_EQ(lImages->parent(), &lWindow);

  ASSERT_TRUE(TGlobalCustomIconHandler::HasCustomization(
      &lWindow, QStringLiteral("https://contoso.sharepoint.com/sites/team/Shared%20Documents/Forms/AllItems.aspx")));
  lAnswer = TGlobalCustomIconHandler::GetCustomization();
  EXPECT_EQ(lAnswer.fImageIndex, TQivResources::cSharePointIndex);
  EXPECT_EQ(lAnswer.fCaption, QStringLiteral("Shared Documents"));

  EXPECT_FALSE(TGlobalCustomIconHandler::HasCustomization(&lWindow, QStringLiteral("/home/user/Suggested paths")));
  fResources.reset();
  // The same path was accepted at the start of the test, so the refusal now can only come from the
  // missing module.
  EXPECT_FALSE(TGlobalCustomIconHandler::HasCustomization(&lWindow, QStringLiteral("Suggested paths")))
      << "the module's handler goes with it";
}

// While the image module lives, file groups show the system icon of their first pattern
// with a registered type (the unknown file's for none); without it every group answers 0.
TEST_F(TQivResourcesTest, FileGroupsTakeTheirIconsFromTheSystemImageListWhileTheModuleLives)
{
  // Every call builds a new group, so an icon index that a group might have remembered cannot
  // reach the next check, above all the last one, made after the module is gone.
  const auto lIconOf = [](const char* pPatterns) {
    return Make<TFileTypeGroup>(QStringLiteral("Group"), QString::fromLatin1(pPatterns), QString(), QString())
        ->GetSystemIconIndex();
  };
  const int lText = TQivSystemImageList::GetIndexFromExtension(QStringLiteral("txt"), si_Small, false);
  const int lPicture = TQivSystemImageList::GetIndexFromExtension(QStringLiteral("png"), si_Small, false);
  // Without the module a group answers 0, so the text icon must not be 0 itself, or the first and
  // last checks could not be told apart.
  ASSERT_GT(lText, 0);
  ASSERT_NE(lText, lPicture);
  EXPECT_EQ(lIconOf("*.txt"), lText);
  // The first pattern has no registered type and is passed over, so the second one decides. With
  // that pattern alone, the group falls back to the icon for unknown files.
  EXPECT_EQ(lIconOf("*.zzq;*.png"), lPicture);
  EXPECT_EQ(lIconOf("*.zzq"), TQivSystemImageList::GetUnknownFileIconNumber());
  fResources.reset();
  EXPECT_EQ(lIconOf("*.txt"), 0);
}

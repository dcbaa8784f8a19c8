// The path label (also its menu and double-click over a desktop of the test's own), the picture controls and the edit
// combo box offscreen: the shortening of long paths to whole segments, the label's background resolution of its item
// (only the newest request counts), the image control's stretch, state and range rules, the glyph picture's placement,
// and the edit combo box's undo, cancel, closed-list keys, pasted files and list width.
#include "gui/shell/QivControls.EditComboBox.h"
#include "gui/shell/QivControls.ImageControls.h"
#include "gui/shell/QivControls.PathLabel.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"
#include "shellitems/QivItemIdList.h"
#include "tests/shellitems/FixtureDesktop.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int cLabelGuardMs = 30000;

// A width at which a label shows pText whole: the text with room to spare for its picture
// and check box.
int WideEnoughFor(const QWidget& pLabel, const QString& pText)
{
  return pLabel.fontMetrics().horizontalAdvance(pText) + 200;
}

TEST(PathLabelAbbreviation, KeepsWholeLeadingSegmentsAndTheLastOne)
{
  const QFontMetrics lMetrics(QFont(QStringLiteral("DejaVu Sans"), 10));
  const QString lPath = QStringLiteral("/Data/Projects/2019/summary.xlsx");
  const auto lWidth = [&lMetrics](const char* pText) { return lMetrics.horizontalAdvance(QString::fromUtf8(pText)); };
  struct TCase
  {
    int Width;
    QString Expected;
  };
  const TCase cCases[] = {
      // Room for "/Data/" before the ellipsis, not for "/Data/P...".
      {lWidth("/Data/../summary.xlsx") + 1, QStringLiteral("/Data/../summary.xlsx")},
      {lWidth("/Data/Projects/../summary.xlsx") + 1, QStringLiteral("/Data/Projects/../summary.xlsx")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Expected.toStdString());
    EXPECT_EQ(TQivPathLabel::AbbreviatePath(lPath, lCase.Width, lMetrics), lCase.Expected);
  }
  // No prefix fits: the text is cut at the end and ends in "...", within the width.
  const QString lCut = TQivPathLabel::AbbreviatePath(lPath, lWidth("/../summary"), lMetrics);
  EXPECT_TRUE(lCut.endsWith(QStringLiteral("..."))) << lCut.toStdString();
  EXPECT_LE(lMetrics.horizontalAdvance(lCut), lWidth("/../summary"));
  EXPECT_TRUE(lPath.startsWith(lCut.chopped(3)));
}

TEST(PathLabel, ResolvesItsItemInTheBackgroundAndIgnoresTheSamePath)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  std::atomic<int> lMade{0};
  TQivPathLabel lLabel([&lMade](const QString& pPath) {
    ++lMade;
    return Make<TTestItemIdList>(pPath);
  });
  lLabel.SetShowCheckbox(true);
  const QString lPath = lTemp.path() + QStringLiteral("/R&D");
  // Wide enough for the whole path, however long the temporary folder's is.
  lLabel.resize(WideEnoughFor(lLabel, lPath), 20);
  lLabel.show();
  QSignalSpy lResolved(&lLabel, &TQivPathLabel::Resolved);
  lLabel.SetPath(lPath);
  ASSERT_TRUE(lResolved.wait(cLabelGuardMs));
  ASSERT_TRUE(lLabel.ItemIdList());
  EXPECT_EQ(lLabel.ItemIdList()->Path(), lPath);
  // "&" is a character of the text, never an accelerator.
  EXPECT_EQ(lLabel.ShownText(), lPath);
  EXPECT_EQ(lLabel.Version(), QStringLiteral("TQivPathLabel V12.3.0.931"));
  // The same path with a trailing delimiter changes nothing: the item stays, nothing is asked.
  const Ref<IItemIdList> lItem = lLabel.ItemIdList();
  lLabel.SetPath(lPath + QLatin1Char('/'));
  EXPECT_EQ(lLabel.ItemIdList().get(), lItem.get());
  EXPECT_EQ(lMade.load(), 1);
  // Accessible: the label by its path, the check box by its role.
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(&lLabel);
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->text(QAccessible::Name), lPath);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(lLabel.Checkbox())->text(QAccessible::Name),
            QStringLiteral("Select"));
  // Two requests in a row: the first is cancelled, only the second one's item arrives.
  lResolved.clear();
  lLabel.SetPath(lTemp.path() + QStringLiteral("/first"));
  lLabel.SetPath(lTemp.path() + QStringLiteral("/second"));
  ASSERT_TRUE(lResolved.wait(cLabelGuardMs));
  EXPECT_EQ(lLabel.ItemIdList()->Path(), lTemp.path() + QStringLiteral("/second"));
  // Too narrow: the shown text is the shortened path.
  lLabel.resize(120, 20);
  EXPECT_TRUE(lLabel.ShownText().contains(QStringLiteral("/../")) || lLabel.ShownText().endsWith(QStringLiteral("...")))
      << lLabel.ShownText().toStdString();
  EXPECT_EQ(lLabel.DisplayPath(), lTemp.path() + QStringLiteral("/second"));
}

// The process-wide custom-icon handler gives a path its caption and picture; the
// background result does not replace them, and without the handler the path is shown again.
TEST(PathLabel, TakesTheCaptionAndPictureOfTheCustomIconHandler)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const QString lCustom = lTemp.path() + QStringLiteral("/scans");
  ASSERT_TRUE(QDir().mkpath(lCustom));
  TQivImageCollection lCollection;
  QImage lPicture(16, 16, QImage::Format_ARGB32);
  lPicture.fill(Qt::red);
  lCollection.AddEntry(QStringLiteral("scans"), {lPicture});
  TQivVirtualImageList lList(&lCollection, 16, 16, nullptr);
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [&](QObject*, const QString& pPath, TCustomizeIconEventArgs& pArgs) {
        if (pPath != lCustom)
          return;
        pArgs.SetCaption(QStringLiteral("Scans"));
        pArgs.SetImageList(&lList);
        pArgs.SetImageIndex(0);
      });
  TQivPathLabel lLabel([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
  const QString lPlain = lTemp.path() + QStringLiteral("/plain");
  lLabel.resize(WideEnoughFor(lLabel, lPlain), 20);
  lLabel.show();
  QSignalSpy lResolved(&lLabel, &TQivPathLabel::Resolved);
  lLabel.SetPath(lCustom);
  ASSERT_TRUE(lResolved.wait(cLabelGuardMs));
  EXPECT_EQ(lLabel.ShownText(), QStringLiteral("Scans"));
  EXPECT_EQ(lLabel.Icon()->ImageList(), &lList);
  EXPECT_EQ(lLabel.Icon()->ImageIndex(), 0);

  lLabel.SetPath(lPlain);
  ASSERT_TRUE(lResolved.wait(cLabelGuardMs));
  EXPECT_EQ(lLabel.ShownText(), lPlain);
  EXPECT_NE(lLabel.Icon()->ImageList(), &lList);
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath({});
}

// The label's menu over a desktop of the test's own, whose Recorder opens text files and
// folders: the shell menu's entries with Properties, Copy as Path and Open Folder, the
// owner's entries last; a double-click opens the file.
class PathLabelMenu : public FixtureDesktopTest
{
protected:
  void SetUp() override
  {
    FixtureDesktopTest::SetUp();
    WriteFixtureFile(fDir.filePath(S("config/mimeapps.list")),
                     "[Default Applications]\ntext/plain=korvalin-recorder.desktop\n"
                     "inode/directory=korvalin-recorder.desktop\n");
    WriteFixtureFile(fDir.filePath(S("data/applications/korvalin-recorder.desktop")),
                     "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + fScript.toUtf8() +
                         " --open %f\nMimeType=text/plain;inode/directory;\n");
    fFile = fDir.filePath(S("notes/todo.txt"));
    WriteFixtureFile(fFile, "to do\n");
  }

  static QStringList Captions(const QMenu& pMenu)
  {
    QStringList lCaptions;
    for (const QAction* lAction : pMenu.actions())
      if (!lAction->isSeparator())
        lCaptions.append(lAction->text());
    return lCaptions;
  }
  static QAction* ActionOf(const QMenu& pMenu, const QString& pCaption)
  {
    for (QAction* lAction : pMenu.actions())
      if (lAction->text() == pCaption)
        return lAction;
    return nullptr;
  }

  QString fFile;
  TQivItemIdListFactory fFactory = [](const QString& pPath) -> Ref<IItemIdList> {
    return TQivItemIdList::Parse(pPath);
  };
};

TEST_F(PathLabelMenu, OffersTheItemsShellMenuCopyAsPathAndItsFolderThenTheOwnersEntries)
{
  TQivPathLabel lLabel(fFactory);
  QMenu lOwn;
  lOwn.addAction(S("Scan this folder"));
  lLabel.SetPopupMenu(&lOwn);
  lLabel.SetPath(fFile);

  const std::unique_ptr<QMenu> lMenu = lLabel.CreateContextMenu();
  EXPECT_FALSE(lMenu->accessibleName().isEmpty());
  const QStringList lCaptions = Captions(*lMenu);
  EXPECT_EQ(lCaptions.first(), ShellActionToCaption(saOpen));
  EXPECT_TRUE(lCaptions.contains(ShellActionToCaption(saCopy)));
  EXPECT_TRUE(lCaptions.contains(ShellActionToCaption(saProperties)));
  EXPECT_FALSE(lCaptions.contains(ShellActionToCaption(saRename)));
  EXPECT_EQ(lCaptions.mid(lCaptions.size() - 3),
            (QStringList{S("Copy as &Path"), S("Open &Folder"), S("Scan this folder")}));

  // Copy as Path puts the path on the clipboard as text.
  ActionOf(*lMenu, S("Copy as &Path"))->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), fFile);
  // Open Folder starts the folders' application with the file's folder.
  ActionOf(*lMenu, S("Open &Folder"))->trigger();
  EXPECT_EQ(RecordedArguments(), QList<QByteArray>({"--open", EncodeFileName(fDir.filePath(S("notes")))}));
  // A double-click opens the file in its application.
  QTest::mouseDClick(&lLabel, Qt::LeftButton);
  EXPECT_EQ(RecordedArguments(), QList<QByteArray>({"--open", EncodeFileName(fFile)}));

  // A path that is not there: the owner's entries alone.
  lLabel.SetPath(fDir.filePath(S("gone.txt")));
  EXPECT_EQ(Captions(*lLabel.CreateContextMenu()), QStringList{S("Scan this folder")});
}

// ---- picture controls ----------------------------------------------------------------------

// The thumbnail image: the picture of a file at most the control's size, aspect kept; only
// the newest request arrives; the same path again asks nothing; through a shell link it
// shows the chosen file and empties when the folder changes.
TEST(ThumbnailImage, ShowsTheNewestItemsPictureAndFollowsTheShellLink)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const auto lPicture = [&lTemp](const char* pName, Qt::GlobalColor pColour) {
    QImage lImage(80, 40, QImage::Format_RGB32);
    lImage.fill(pColour);
    const QString lPath = lTemp.path() + u'/' + QString::fromLatin1(pName);
    EXPECT_TRUE(lImage.save(lPath, "PNG"));
    return lPath;
  };
  const QString lRed = lPicture("red.png", Qt::red), lBlue = lPicture("blue.png", Qt::blue);
  TQivThumbnailImage lImage([](const QString& pPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pPath); });
  lImage.resize(64, 64);
  lImage.show();
  QSignalSpy lProgress(&lImage, &TQivThumbnailImage::Progress);
  const auto lEnded = [&lProgress] {
    while (lProgress.isEmpty() ||
           lProgress.last().at(0).value<TQivThumbnailImage::TStage>() != TQivThumbnailImage::psEnding)
      if (!lProgress.wait(cLabelGuardMs))
        return false;
    return true;
  };
  lImage.SetPath(lRed);
  lImage.SetPath(lBlue); // the red one's request is cancelled
  ASSERT_TRUE(lEnded());
  ASSERT_FALSE(lImage.IsEmpty());
  EXPECT_EQ(lImage.Picture().size(), QSize(64, 32));
  EXPECT_EQ(lImage.Picture().pixelColor(32, 16), QColor(Qt::blue));
  lProgress.clear();
  lImage.SetPath(lBlue + u'/');
  EXPECT_TRUE(lProgress.isEmpty());

  TQivShellLink lLink(CreateShellHistory());
  lImage.SetShellLink(&lLink);
  lLink.FileChanged(nullptr, TQivItemIdList::Parse(lTemp.path()), TQivItemIdList::Parse(QStringLiteral("red.png")));
  ASSERT_TRUE(lEnded());
  EXPECT_EQ(lImage.Path(), lRed);
  EXPECT_EQ(lImage.Picture().pixelColor(32, 16), QColor(Qt::red));
  lLink.PathChanged(nullptr, TQivItemIdList::Parse(lTemp.path() + QStringLiteral("/..")));
  EXPECT_TRUE(lImage.IsEmpty());
  EXPECT_TRUE(lImage.Path().isEmpty());
  lImage.SetShellLink(nullptr);
  EXPECT_FALSE(lLink.IsRegistered(&lImage));
}

class ImageControl : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QImage lImage(16, 16, QImage::Format_ARGB32);
    lImage.fill(Qt::red);
    for (const char* lName : {"normal", "hot", "pressed"})
      fCollection.AddEntry(QString::fromLatin1(lName), {lImage});
    fImage.SetImageList(&fList);
    fImage.SetImageIndex(0);
  }

  TQivImageCollection fCollection;
  TQivVirtualImageList fList{&fCollection, 16, 16, nullptr};
  TQivImageFromImageList fImage;
};

TEST_F(ImageControl, StretchesOnlyBeyondNearNaturalSizes)
{
  // Without stretch the natural size, placed at round((17 - 16) / 2) (half to even: 0).
  EXPECT_EQ(fImage.ImageRect(QSize(17, 17)), QRect(0, 0, 16, 16));
  EXPECT_EQ(fImage.ImageRect(QSize(20, 24)), QRect(2, 4, 16, 16));
  fImage.SetStretch(true);
  // r about 1.06: natural size, centred.
  EXPECT_EQ(fImage.ImageRect(QSize(17, 17)).size(), QSize(16, 16));
  EXPECT_EQ(fImage.ImageRect(QSize(32, 32)), QRect(0, 0, 32, 32));
  EXPECT_EQ(fImage.ImageRect(QSize(64, 32)), QRect(16, 0, 32, 32));
  fImage.SetCenterVertically(false);
  EXPECT_EQ(fImage.ImageRect(QSize(32, 64)).top(), 0);
}

TEST_F(ImageControl, PaintsNothingOutOfRangeOrDisabledWithoutItsImage)
{
  fImage.SetImageIndex(fList.Count());
  EXPECT_TRUE(fImage.ImageRect(QSize(16, 16)).isEmpty());
  fImage.SetImageIndex(0);
  fImage.setEnabled(false);
  EXPECT_TRUE(fImage.ImageRect(QSize(16, 16)).isEmpty());
  fImage.SetDisabledImageIndex(2);
  EXPECT_EQ(fImage.CurrentImageIndex(), 2);
  EXPECT_FALSE(fImage.ImageRect(QSize(16, 16)).isEmpty());
}

TEST_F(ImageControl, PressedWithoutHotImageShowsTheNormalOne)
{
  fImage.resize(16, 16);
  fImage.show();
  fImage.SetPressedImageIndex(2);
  QMouseEvent lPress(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QCoreApplication::sendEvent(&fImage, &lPress);
  EXPECT_EQ(fImage.CurrentImageIndex(), 0);
  QEnterEvent lEnter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(&fImage, &lEnter);
  fImage.SetHotImageIndex(1);
  EXPECT_EQ(fImage.CurrentImageIndex(), 2); // hot and pressed, both images set
}

// A frame of bsSingle and the border width inside it leave the image the rest: a stretched
// image fills what remains, the frame is drawn in the window frame colour around it.
TEST_F(ImageControl, TheBorderAndItsWidthLeaveTheImageTheRest)
{
  fImage.SetStretch(true);
  fImage.resize(40, 40);
  const struct
  {
    TBorderStyle Style;
    int Width;
    int Inset; // where the image starts
  } cCases[] = {{bsNone, 0, 0}, {bsNone, 4, 4}, {bsSingle, 0, 1}, {bsSingle, 4, 5}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Inset);
    fImage.SetBorderStyle(lCase.Style);
    fImage.SetBorderWidth(lCase.Width);
    EXPECT_EQ(fImage.contentsRect(), QRect(lCase.Inset, lCase.Inset, 40 - 2 * lCase.Inset, 40 - 2 * lCase.Inset));
    const QImage lShown = fImage.grab().toImage();
    const QColor lRed(Qt::red);
    EXPECT_EQ(lShown.pixelColor(lCase.Inset, lCase.Inset), lRed);
    EXPECT_EQ(lShown.pixelColor(39 - lCase.Inset, 39 - lCase.Inset), lRed);
    if (lCase.Inset > 0) {
      EXPECT_NE(lShown.pixelColor(lCase.Inset - 1, 20), lRed);
      EXPECT_NE(lShown.pixelColor(40 - lCase.Inset, 20), lRed);
    }
    if (lCase.Style == bsSingle) {
      EXPECT_EQ(lShown.pixelColor(0, 20).rgb(), fImage.palette().color(QPalette::Dark).rgb());
    }
  }
}

// The colours by state and the background are the glyph's own settings; a system colour
// follows the palette. Without a brush the picture is cleared to transparent, so a glyph
// drawn before does not show through the next one.
TEST(ImageFromChar, PaintsInItsColoursAndClearsByItsBrushStyle)
{
  QFont lFont(QStringLiteral("DejaVu Sans"));
  lFont.setPixelSize(12);
  const QChar cBlock(0x2588);
  TQivImageFromChar lGlyph;
  lGlyph.SetFont(lFont);
  lGlyph.ColorBackground = 0x00FF00; // green
  lGlyph.ColorNormal = 0x0000FF;     // red
  lGlyph.SetSize(QSize(40, 40));
  EXPECT_EQ(lGlyph.Image().pixelColor(0, 0), QColor(Qt::green));
  lGlyph.Paint(cBlock, bsNormal, 0, 0);
  EXPECT_EQ(lGlyph.Image().pixelColor(20, 20), QColor(Qt::red));
  QPalette lPalette = QApplication::palette();
  EXPECT_EQ(lGlyph.ColorOf(bsHot), lPalette.color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(lGlyph.ColorOf(bsPressed), lPalette.color(QPalette::Active, QPalette::Link));

  lGlyph.BrushStyle = Qt::NoBrush;
  lGlyph.Paint(cBlock, bsNormal, 0, 0);
  lGlyph.Paint(QLatin1Char(' '), bsHot, 0, 0);
  EXPECT_EQ(lGlyph.Image().pixelColor(20, 20).alpha(), 0);
  EXPECT_EQ(lGlyph.Image().pixelColor(0, 0).alpha(), 0);

  lGlyph.BrushStyle = Qt::Dense4Pattern; // every other pixel
  lGlyph.Clear();
  EXPECT_NE(lGlyph.Image().pixelColor(0, 0).alpha() == 0, lGlyph.Image().pixelColor(1, 0).alpha() == 0);
}

TEST(ImageFromChar, CentresOrPlacesTheGlyph)
{
  QFont lFont(QStringLiteral("DejaVu Sans"));
  lFont.setPixelSize(12);
  const QChar cBlock(0x2588); // a full block: every pixel of its cell is inked
  TQivImageFromChar lGlyph;
  lGlyph.SetFont(lFont);
  lGlyph.SetSize(QSize(40, 40));
  const QColor lBackground = lGlyph.Image().pixelColor(0, 0);
  lGlyph.Paint(cBlock, bsNormal, 0, 0);
  EXPECT_EQ(lGlyph.Image().pixelColor(20, 20), lGlyph.ColorOf(bsNormal));
  EXPECT_EQ(lGlyph.Image().pixelColor(1, 1), lBackground);
  lGlyph.Paint(cBlock, bsHot, 0, 2);
  const QFontMetrics lMetrics(lFont);
  EXPECT_EQ(lGlyph.Image().pixelColor(3, lMetrics.ascent() / 2 + 1), lGlyph.ColorOf(bsHot));
  EXPECT_EQ(lGlyph.Image().pixelColor(0, lMetrics.ascent() / 2 + 1), lBackground);
  EXPECT_EQ(lGlyph.Image().pixelColor(20, 30), lBackground);
}

} // namespace

namespace {

// ---- edit combo box ------------------------------------------------------------------------

// A descendant as the shell combo boxes are: a chosen entry becomes the last selected one.
class TChoosingEditCombo : public TQivCustomEditComboBox
{
protected:
  void Select(int pIndex) override
  {
    fLastSelectedIndex = pIndex;
    TQivCustomEditComboBox::Select(pIndex);
  }
};

class EditCombo : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fCombo.addItems({QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/srv/a-rather-long-folder-name")});
    fCombo.setEditable(true);
    fCombo.resize(120, 24);
    fCombo.show();
    fCombo.setFocus();
  }

  TChoosingEditCombo fCombo;
};

TEST_F(EditCombo, UndoGoesBackToTheLastChosenEntry)
{
  // Nothing chosen yet: Undo undoes the typing.
  fCombo.setCurrentIndex(0);
  QTest::keyClicks(&fCombo, QStringLiteral("x"));
  const QString lTyped = fCombo.currentText();
  fCombo.Undo();
  EXPECT_NE(fCombo.currentText(), lTyped);
  // After a choice: Undo selects it again, whatever was typed.
  Q_EMIT fCombo.activated(1);
  fCombo.setEditText(QStringLiteral("/typed"));
  fCombo.Undo();
  EXPECT_EQ(fCombo.currentIndex(), 1);
  EXPECT_EQ(fCombo.currentText(), QStringLiteral("/home"));
  EXPECT_EQ(fCombo.LastSelectedIndex(), 1);
}

TEST_F(EditCombo, EscapeCancelsAndClosedArrowsObeyCloseupScrollable)
{
  QTest::keyClick(&fCombo, Qt::Key_Escape);
  EXPECT_TRUE(fCombo.Cancelled());
  QTest::keyClicks(&fCombo, QStringLiteral("a"));
  EXPECT_FALSE(fCombo.Cancelled());
  fCombo.setCurrentIndex(0);
  fCombo.SetCloseupScrollable(false);
  QTest::keyClick(&fCombo, Qt::Key_Down);
  EXPECT_EQ(fCombo.currentIndex(), 0);
  fCombo.SetCloseupScrollable(true);
  QTest::keyClick(&fCombo, Qt::Key_Down);
  EXPECT_EQ(fCombo.currentIndex(), 1);
}

TEST_F(EditCombo, PastingFilesTakesTheFirstPath)
{
  auto* lData = new QMimeData;
  lData->setData(QStringLiteral("text/uri-list"), "file:///srv/first%20one\r\nfile:///srv/second\r\n");
  QApplication::clipboard()->setMimeData(lData);
  QTest::keyClick(&fCombo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(fCombo.currentText(), QStringLiteral("/srv/first one"));
  // A file of another machine is no file here: the paste is the plain one.
  auto* lForeign = new QMimeData;
  lForeign->setData(QStringLiteral("text/uri-list"), "file://elsewhere/srv/x\r\n");
  QApplication::clipboard()->setMimeData(lForeign);
  EXPECT_TRUE(TQivCustomEditComboBox::FirstFileOnClipboard().isEmpty());
}

// With CustomIcons an entry whose caption the custom-icon handler customises shows the
// handler's picture, when its index is within the handler's list; off, or for other entries,
// none.
TEST_F(EditCombo, CustomIconsShowTheHandlersPictureForAnEntry)
{
  TQivImageCollection lCollection;
  QImage lPicture(16, 16, QImage::Format_ARGB32);
  lPicture.fill(Qt::red);
  lCollection.AddEntry(QStringLiteral("custom"), {lPicture});
  TQivVirtualImageList lList(&lCollection, 16, 16, nullptr);
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [&](QObject*, const QString& pPath, TCustomizeIconEventArgs& pArgs) {
        if (pPath == QStringLiteral("/") || pPath == QStringLiteral("/home")) {
          pArgs.SetImageList(&lList);
          pArgs.SetImageIndex(pPath == QStringLiteral("/") ? 0 : 1); // 1: past the list's end
        }
      });
  const auto lRemove = qScopeGuard([] { TGlobalCustomIconHandler::SetOnGetCustomIconForPath({}); });
  const auto lRedPixels = [&](int pRow) {
    QImage lImage(200, 24, QImage::Format_ARGB32);
    lImage.fill(Qt::white);
    QPainter lPainter(&lImage);
    QStyleOptionViewItem lOption;
    lOption.initFrom(fCombo.view());
    lOption.rect = lImage.rect();
    fCombo.itemDelegate()->paint(&lPainter, lOption, fCombo.model()->index(pRow, 0));
    lPainter.end();
    int lCount = 0;
    for (int y = 0; y < lImage.height(); ++y)
      for (int x = 0; x < lImage.width(); ++x)
        lCount += lImage.pixelColor(x, y) == QColor(Qt::red);
    return lCount;
  };
  const struct
  {
    bool CustomIcons;
    int Row;
    bool Red;
  } cCases[] = {{true, 0, true}, {true, 1, false}, {true, 2, false}, {false, 0, false}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Row);
    fCombo.SetCustomIcons(lCase.CustomIcons);
    EXPECT_EQ(lRedPixels(lCase.Row) >= 16 * 16, lCase.Red);
  }
}

TEST_F(EditCombo, TheOpenListIsNeverNarrowerThanTheBox)
{
  fCombo.showPopup();
  EXPECT_GE(fCombo.view()->minimumWidth(), fCombo.width());
  EXPECT_GT(fCombo.view()->minimumWidth(),
            fCombo.fontMetrics().horizontalAdvance(QStringLiteral("/srv/a-rather-long-folder-name")));
  fCombo.hidePopup();
}

} // namespace

// The file preview panel offscreen: each kind of preview of files made in the test's folder,
// decoded on the pool; the fallbacks and the three messages; hostile files ending in a
// message; a newer selection outdating the older; the owner's choice through OnLoadPreview;
// search-term highlighting in the text preview; the hourglass caption.
#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPanePreviewView.h"
#include "gui/shell/preview/QivFilePreview.h"
#include "shellitems/QivItemIdList.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <zlib.h>

namespace {

constexpr int cLoadGuardMs = 60000;

QString Txt(const char* pText)
{
  return QString::fromUtf8(pText);
}

void WriteSample(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(lFile.write(pBytes), pBytes.size());
}

// A PNG header that claims pWidth x pHeight, and no pixels.
QByteArray ClaimingPng(uint32_t pWidth, uint32_t pHeight)
{
  QImage lSmall(1, 1, QImage::Format_RGB32);
  QByteArray lBytes;
  {
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    lSmall.save(&lBuffer, "png");
  }
  // The IHDR chunk's width and height, and its checksum again.
  for (int lByte = 0; lByte < 4; ++lByte) {
    lBytes[16 + lByte] = char((pWidth >> (24 - 8 * lByte)) & 0xFF);
    lBytes[20 + lByte] = char((pHeight >> (24 - 8 * lByte)) & 0xFF);
  }
  const uLong lCrc = crc32(0, reinterpret_cast<const Bytef*>(lBytes.constData() + 12), 17);
  for (int lByte = 0; lByte < 4; ++lByte)
    lBytes[29 + lByte] = char((lCrc >> (24 - 8 * lByte)) & 0xFF);
  return lBytes;
}

class FilePreviewTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fPanel = std::make_unique<TQivFilePreview>(
        [](const QString& pPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pPath); });
    fPanel->resize(400, 300);
    fPanel->show();
  }

  QString Path(const char* pName) const { return fTemp.path() + QLatin1Char('/') + Txt(pName); }

  // Selects pPath and waits until its load ended; the arguments of that end.
  TQivFilePreviewLoadedEventArgs SelectAndWait(const QString& pPath)
  {
    QSignalSpy lLoaded(fPanel.get(), &TQivFilePreview::LoadedPreview);
    fPanel->SetPath(pPath);
    if (lLoaded.isEmpty()) {
      EXPECT_TRUE(lLoaded.wait(cLoadGuardMs)) << qPrintable(pPath);
    }
    return lLoaded.isEmpty() ? TQivFilePreviewLoadedEventArgs{}
                             : lLoaded.last().at(0).value<TQivFilePreviewLoadedEventArgs>();
  }

  QTemporaryDir fTemp;
  std::unique_ptr<TQivFilePreview> fPanel;
};

} // namespace

Q_DECLARE_METATYPE(TQivFilePreviewLoadedEventArgs)

TEST_F(FilePreviewTest, EachKindOfFileGetsItsPreviewOrAMessage)
{
  QImage lPhoto(800, 400, QImage::Format_RGB32);
  lPhoto.fill(Qt::green);
  ASSERT_TRUE(lPhoto.save(Path("photo.jpg"), "jpeg"));
  WriteSample(Path("drawing.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"20\">"
                                   "<rect width=\"50\" height=\"20\" fill=\"navy\"/></svg>");
  WriteSample(Path("notes.txt"), "first line\nsecond line\n");
  // Not text by name, but text by content: the text fallback takes it.
  WriteSample(Path("settings.conf.unknownext"), "key=value\n");
  WriteSample(Path("claims.png"), ClaimingPng(60000, 60000));
  WriteSample(Path("broken.pdf"), "%PDF-1.4\nnothing else\n");
  WriteSample(Path("data.bin"), QByteArray("\x01\x02\x03\xFF", 4));
  WriteSample(Path("drawing-broken.svg"), "<svg><g></svg>");
  struct TCase
  {
    const char* Name;
    TPreviewKind Kind;
    bool Success;
    QString Message;
  };
  const TCase lCases[] = {
      {"photo.jpg", TPreviewKind::Image, true, QString()},
      {"drawing.svg", TPreviewKind::Svg, true, QString()},
      {"notes.txt", TPreviewKind::Text, true, QString()},
      {"settings.conf.unknownext", TPreviewKind::Text, true, QString()},
      {"claims.png", TPreviewKind::Refused, false, fPanel->PreviewNotPossibleMessage()},
      {"broken.pdf", TPreviewKind::None, false, fPanel->PreviewNotPossibleMessage()},
      {"drawing-broken.svg", TPreviewKind::None, false, fPanel->PreviewNotPossibleMessage()},
      // No preview of its own: the thumbnail is tried, and there is none.
      {"data.bin", TPreviewKind::None, false, fPanel->PreviewNotAvailableMessage()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TQivFilePreviewLoadedEventArgs lLoaded = SelectAndWait(Path(lCase.Name));
    EXPECT_EQ(lLoaded.Path, Path(lCase.Name));
    EXPECT_EQ(lLoaded.Success, lCase.Success);
    EXPECT_EQ(fPanel->ShownKind(), lCase.Kind);
    EXPECT_EQ(fPanel->DisplayMessage(), lCase.Message);
  }
  // The sizes the files give, the picture scaled into the panel.
  SelectAndWait(Path("photo.jpg"));
  auto* lPicture = dynamic_cast<TPicturePreviewHandler*>(fPanel->CurrentPreview());
  ASSERT_NE(lPicture, nullptr);
  EXPECT_EQ(fPanel->ShownSize(), QSizeF(800, 400));
  EXPECT_EQ(lPicture->View()->Picture().size(), QSize(400, 200));
  EXPECT_EQ(fPanel->Status(), previewStatus_PreviewShown);
  SelectAndWait(Path("claims.png"));
  EXPECT_EQ(fPanel->ShownSize(), QSizeF(60000, 60000));
  EXPECT_EQ(fPanel->CurrentPreview(), nullptr);
  EXPECT_EQ(fPanel->Status(), previewStatus_Empty);
}

TEST_F(FilePreviewTest, AFolderShowsTheNotAvailableMessageAndNoPathTheSelectMessage)
{
  fPanel->SetPath(fTemp.path());
  EXPECT_EQ(fPanel->CurrentPreview(), nullptr);
  EXPECT_EQ(fPanel->DisplayMessage(), fPanel->PreviewNotAvailableMessage());
  fPanel->SetPath(QString());
  EXPECT_EQ(fPanel->DisplayMessage(), fPanel->SelectFileMessage());
  fPanel->SetSelectFileMessage(Txt("Choose one"));
  fPanel->SetPath(Path("gone.txt"));
  EXPECT_EQ(fPanel->DisplayMessage(), Txt("Choose one"));
}

TEST_F(FilePreviewTest, ANewerSelectionOutdatesTheOlderAndTheSamePathDoesNotReload)
{
  QImage lPhoto(2000, 1500, QImage::Format_RGB32);
  lPhoto.fill(Qt::red);
  ASSERT_TRUE(lPhoto.save(Path("first.png")));
  WriteSample(Path("second.txt"), "the second file\n");
  QSignalSpy lLoaded(fPanel.get(), &TQivFilePreview::LoadedPreview);
  QSignalSpy lStarted(fPanel.get(), &TQivFilePreview::LoadStarted);
  // Both are queued before the main thread hears of either: only the second may arrive.
  fPanel->SetPath(Path("first.png"));
  fPanel->SetPath(Path("second.txt"));
  ASSERT_TRUE(lLoaded.wait(cLoadGuardMs));
  EXPECT_EQ(lStarted.count(), 2);
  // Another load that the main thread finishes after both: the first's result, had it been
  // kept, would have come before it.
  WriteSample(Path("third.txt"), "third\n");
  fPanel->SetPath(Path("third.txt"));
  ASSERT_TRUE(lLoaded.count() > 1 || lLoaded.wait(cLoadGuardMs));
  ASSERT_EQ(lLoaded.count(), 2);
  EXPECT_EQ(lLoaded.at(0).at(0).value<TQivFilePreviewLoadedEventArgs>().Path, Path("second.txt"));
  EXPECT_EQ(lLoaded.at(1).at(0).value<TQivFilePreviewLoadedEventArgs>().Path, Path("third.txt"));
  EXPECT_EQ(fPanel->ShownKind(), TPreviewKind::Text);
  fPanel->SetPath(Path("third.txt") + QLatin1Char('/'));
  fPanel->SetPath(Path("third.txt"));
  EXPECT_EQ(lStarted.count(), 3);
}

TEST_F(FilePreviewTest, TheOwnerChoosesThePreviewOrNoneThroughOnLoadPreview)
{
  WriteSample(Path("notes.txt"), "some text\n");
  struct TCustom : ICustomPreviewHandler
  {
    bool Load(QWidget* pOwner, const QString& pPath) override
    {
      Owner = pOwner;
      Path = pPath;
      return true;
    }
    void Unload() override { ++Unloads; }
    void Resize() override {}
    QWidget* Owner = nullptr;
    QString Path;
    int Unloads = 0;
  };
  auto lCustom = std::make_shared<TCustom>();
  TPreviewKind lSeen = TPreviewKind::Image;
  fPanel->OnLoadPreview = [&lCustom, &lSeen](TQivFilePreview*, TQivFilePreviewLoadPreviewEventArgs& pArgs) {
    lSeen = pArgs.PreviewKind();
    pArgs.CustomPreviewHandler = lCustom;
  };
  EXPECT_TRUE(SelectAndWait(Path("notes.txt")).Success);
  EXPECT_EQ(lSeen, TPreviewKind::Text);
  EXPECT_EQ(lCustom->Owner, fPanel.get());
  EXPECT_EQ(lCustom->Path, Path("notes.txt"));
  // A custom preview that cannot highlight answers -1.
  EXPECT_EQ(fPanel->SelectString(Txt("text"), {}), -1);

  // No preview and no thumbnail: the panel shows nothing and keeps its caption.
  fPanel->OnLoadPreview = [](TQivFilePreview*, TQivFilePreviewLoadPreviewEventArgs& pArgs) {
    pArgs.SetPreviewKind(TPreviewKind::None);
    pArgs.SetLoadThumbnail(false);
  };
  QSignalSpy lStarted(fPanel.get(), &TQivFilePreview::LoadStarted);
  WriteSample(Path("other.txt"), "other\n");
  fPanel->SetPath(Path("other.txt"));
  EXPECT_EQ(lCustom->Unloads, 1);
  EXPECT_EQ(fPanel->CurrentPreview(), nullptr);
  EXPECT_EQ(lStarted.count(), 0);
  EXPECT_EQ(fPanel->DisplayMessage(), QString());
}

TEST_F(FilePreviewTest, TheTextPreviewColoursHitsScrollsToThemAndClearsThem)
{
  QByteArray lText;
  for (int lLine = 0; lLine < 200; ++lLine)
    lText += "line " + QByteArray::number(lLine) + " has a Needle in it\n";
  WriteSample(Path("many.txt"), lText);
  ASSERT_TRUE(SelectAndWait(Path("many.txt")).Success);
  auto* lHandler = dynamic_cast<TTextPreviewHandler*>(fPanel->CurrentPreview());
  ASSERT_NE(lHandler, nullptr);
  THighlightableTextEdit* lBox = lHandler->TextBox();
  TSelectionOptions lOptions;
  lOptions.IgnoreCase = true;
  EXPECT_EQ(fPanel->SelectString(Txt("needle"), lOptions), lText.indexOf("Needle"));
  EXPECT_EQ(lBox->FoundCount(), 200);
  // The first 51 always, later ones only up to the last visible line (of a 300-pixel box).
  EXPECT_GE(lBox->ColouredCount(), 51);
  EXPECT_LT(lBox->ColouredCount(), 200);
  const int lLast = int(lText.lastIndexOf("Needle"));
  fPanel->ScrollTo(lLast);
  EXPECT_GE(lBox->LastVisibleLine(), 199);
  fPanel->UnselectAll();
  EXPECT_EQ(lBox->ColouredCount(), 0);
  // Without hits: -1 and no colour.
  EXPECT_EQ(fPanel->SelectString(Txt("haystack"), lOptions), -1);
  EXPECT_EQ(lBox->ColouredCount(), 0);
  // Case kept: the lower-case term is not in the text.
  EXPECT_EQ(fPanel->SelectString(Txt("needle"), {}), -1);
  // A picture has nothing to highlight.
  QImage lPhoto(20, 20, QImage::Format_RGB32);
  lPhoto.fill(Qt::blue);
  ASSERT_TRUE(lPhoto.save(Path("photo.png")));
  SelectAndWait(Path("photo.png"));
  EXPECT_EQ(fPanel->SelectString(Txt("needle"), lOptions), -1);
}

TEST_F(FilePreviewTest, ThePdfPreviewShowsTheDocumentInQtPdfsView)
{
  // A PDF of two pages, written by Qt.
  {
    QPdfWriter lWriter(Path("two.pdf"));
    QPainter lPainter(&lWriter);
    lPainter.drawText(100, 100, Txt("page one"));
    lWriter.newPage();
    lPainter.drawText(100, 100, Txt("page two"));
  }
  ASSERT_TRUE(SelectAndWait(Path("two.pdf")).Success);
  auto* lPdf = dynamic_cast<TPdfPreviewHandler*>(fPanel->CurrentPreview());
  ASSERT_NE(lPdf, nullptr);
  EXPECT_EQ(lPdf->Pages(), 2);
  ASSERT_NE(lPdf->View(), nullptr);
  EXPECT_EQ(lPdf->View()->document()->pageCount(), 2);
  EXPECT_EQ(lPdf->View()->document()->thread(), fPanel->thread());
  fPanel->SetPath(QString());
  EXPECT_EQ(fPanel->CurrentPreview(), nullptr);
}

TEST_F(FilePreviewTest, ShowAsLoadingShowsTheHourglassAndRestoresTheCaptionAndFont)
{
  const int lSize = fPanel->font().pointSize();
  fPanel->SetPath(QString());
  const QString lBefore = fPanel->DisplayMessage();
  fPanel->ShowAsLoading(true);
  EXPECT_EQ(fPanel->DisplayMessage(), QString(QChar(0x231B)));
  EXPECT_EQ(fPanel->font().pointSize(), 40);
  fPanel->ShowAsLoading(false);
  EXPECT_EQ(fPanel->DisplayMessage(), lBefore);
  EXPECT_EQ(fPanel->font().pointSize(), lSize);
  // An empty caption passes through "-" and comes back empty.
  fPanel->SetSelectFileMessage(Txt(" "));
  WriteSample(Path("a.txt"), "a\n");
  ASSERT_TRUE(SelectAndWait(Path("a.txt")).Success);
  ASSERT_EQ(fPanel->DisplayMessage(), QString());
  fPanel->ShowAsLoading(true);
  fPanel->ShowAsLoading(false);
  EXPECT_EQ(fPanel->DisplayMessage(), QString());
}

TEST(DetailsPanePreviewViewTest, ThePresentersChoicesAndHighlightsReachTheFilePreviewOfThePane)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const QString lText = lTemp.path() + Txt("/notes.txt");
  WriteSample(lText, "an alpha and an ALPHA\n");
  TDetailsPane lPane([](const QString& pPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pPath); });
  lPane.SetDriveSource([] { return QList<TMountEntry>(); });
  lPane.resize(300, 600);
  lPane.show();
  const auto lView = Make<TDetailsPanePreviewView>(&lPane);
  QStringList lLoads;
  int lLoaded = 0;
  lView->SetPreviewHooks(
      [&lLoads](TPreviewLoadChoice& pChoice) {
        lLoads.append(pChoice.Path);
        // Only the thumbnail, as the presenter does for video containers.
        pChoice.NoPreview = pChoice.Path.endsWith(Txt(".mkv"));
      },
      [&lLoaded] { ++lLoaded; });
  ASSERT_TRUE(lPane.FilePreview()->isVisible());
  EXPECT_FALSE(lPane.Preview()->isVisible());
  QSignalSpy lDone(lPane.FilePreview(), &TQivFilePreview::LoadedPreview);
  lView->SetCurrentObject(TQivItemIdList::Parse(lText));
  ASSERT_TRUE(lDone.count() > 0 || lDone.wait(cLoadGuardMs));
  EXPECT_EQ(lLoads, QStringList{lText});
  EXPECT_EQ(lLoaded, 1);
  ASSERT_EQ(lPane.FilePreview()->ShownKind(), TPreviewKind::Text);
  TPreviewSearchOptions lOptions;
  lOptions.IgnoreCase = true;
  EXPECT_EQ(lView->SelectString(Txt("alpha"), lOptions), 3);
  auto* lHandler = dynamic_cast<TTextPreviewHandler*>(lPane.FilePreview()->CurrentPreview());
  ASSERT_NE(lHandler, nullptr);
  const QList<QTextEdit::ExtraSelection> lMarks = lHandler->TextBox()->extraSelections();
  ASSERT_EQ(lMarks.size(), 2);
  // $00FFFF is yellow.
  EXPECT_EQ(lMarks.first().format.background().color(), QColor(Qt::yellow));
  lView->UnselectAll();
  EXPECT_TRUE(lHandler->TextBox()->extraSelections().isEmpty());

  const QString lFilm = lTemp.path() + Txt("/film.mkv");
  WriteSample(lFilm, QByteArray(64, '\x01'));
  lDone.clear();
  lView->SetCurrentObject(TQivItemIdList::Parse(lFilm));
  ASSERT_TRUE(lDone.count() > 0 || lDone.wait(cLoadGuardMs));
  EXPECT_EQ(lPane.FilePreview()->Status(), previewStatus_ThumbnailShown);
  lView->SetPreviewHooks({}, {});
  EXPECT_FALSE(lPane.FilePreview()->OnLoadPreview);
}

TEST_F(FilePreviewTest, AChangeOnDiskReloadsTheFileButNotWithinTwoSecondsOfItsLoad)
{
  // The panel's clock is the test's: it moves only when the test says so.
  uint64_t lNow = 100000;
  fPanel->TickSource = [&lNow] { return lNow; };
  const QString lPath = Path("live.txt");
  WriteSample(lPath, "first\n");
  ASSERT_TRUE(SelectAndWait(lPath).Success);
  ASSERT_TRUE(fPanel->ShellChangeNotifier().WaitUntilWatching(std::chrono::milliseconds(cLoadGuardMs)));
  auto* lText = dynamic_cast<TTextPreviewHandler*>(fPanel->CurrentPreview());
  ASSERT_NE(lText, nullptr);
  EXPECT_EQ(lText->TextBox()->toPlainText(), Txt("first\n"));

  // Later than 2 s: the change loads the file again.
  lNow += 2001;
  QSignalSpy lLoaded(fPanel.get(), &TQivFilePreview::LoadedPreview);
  QSignalSpy lReports(fPanel.get(), &TQivFilePreview::FileChangeReported);
  WriteSample(lPath, "second\n");
  ASSERT_TRUE(lReports.wait(cLoadGuardMs));
  EXPECT_TRUE(lReports.first().at(0).toBool());
  ASSERT_TRUE(lLoaded.count() > 0 || lLoaded.wait(cLoadGuardMs));
  lText = dynamic_cast<TTextPreviewHandler*>(fPanel->CurrentPreview());
  ASSERT_NE(lText, nullptr);
  EXPECT_EQ(lText->TextBox()->toPlainText(), Txt("second\n"));

  // Within 2 s of that load (the clock stands still): reported, not loaded again.
  QSignalSpy lStarted(fPanel.get(), &TQivFilePreview::LoadStarted);
  lReports.clear();
  WriteSample(lPath, "third\n");
  ASSERT_TRUE(lReports.wait(cLoadGuardMs));
  EXPECT_FALSE(lReports.last().at(0).toBool());
  EXPECT_EQ(lStarted.count(), 0);

  // Without automatic refresh the file is not watched.
  fPanel->SetAutomaticRefresh(false);
  EXPECT_FALSE(fPanel->ShellChangeNotifier().Enabled());
}

/*
 * Both functions write a sample file into the caller's folder, put a details pane over it in a
 * dialog without margins and return that dialog without showing it. Loading ends with two signals,
 * one for the rows and one for the preview, and they may come in either order. A shared count
 * starts at two; each handler takes one off, and the one that reaches zero passes the window to
 * pReady. The handlers are connected before SetPath starts the loading, so an early signal is not
 * missed. They hold the dialog as a raw pointer but also have it as their context, so they end
 * with it.
 */
#include "tests/gui/shell/DetailsPaneSample.h"

#include "gui/shell/QivControls.ThumbnailImage.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPanePreviewView.h"
#include "gui/shell/preview/QivFilePreview.h"
#include "shellitems/QivItemIdList.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>

std::unique_ptr<QDialog> SampleDetailsPane(const QString& pFolder, std::function<void(QWidget*)> pReady)
{
  // A picture: hills under an evening sky.
  QImage lPicture(480, 320, QImage::Format_RGB32);
  {
    // The painter lives only in this block, so it has let go of the picture before save reads it.
    QPainter lPainter(&lPicture);
    QLinearGradient lSky(0, 0, 0, 320);
    lSky.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
    lSky.setColorAt(1, QColor(0xf2, 0xa6, 0x5a));
    lPainter.fillRect(lPicture.rect(), lSky);
    lPainter.setPen(Qt::NoPen);
    lPainter.setBrush(QColor(0x3a, 0x6b, 0x35));
    // The centre lies 60 pixels below the bottom edge. With a vertical radius of 150 the ellipse
    // starts at row 230 (380 - 150), so only its top 90 rows show, as a hill. The second starts at
    // row 240 and covers part of the first.
    lPainter.drawEllipse(QPoint(120, 380), 260, 150);
    lPainter.setBrush(QColor(0x2e, 0x55, 0x2a));
    lPainter.drawEllipse(QPoint(400, 400), 240, 160);
  }
  const QString lPath = pFolder + QStringLiteral("/hills at dusk.png");
  lPicture.save(lPath, "PNG");

  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Details"));
  auto* lLayout = new QVBoxLayout(lPage.get());
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lPane =
      new TDetailsPane([](const QString& pItemPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pItemPath); });
  lLayout->addWidget(lPane);
  // Ready once both the picture and the rows are there.
  auto lPending = std::make_shared<int>(2);
  // The two handlers get copies of this lambda, and the count is behind a shared pointer so that
  // the copies work on the same number.
  const auto lOneDone = [lPending, pReady, lWindow = lPage.get()] {
    if (--*lPending == 0)
      pReady(lWindow);
  };
  // The snippet of a content search comes after the item is shown, as the windows give it.
  QObject::connect(
      lPane, &TDetailsPane::DetailsShown, lPage.get(),
      [lPane, lOneDone] {
        lPane->AddSnippet(QStringLiteral("Walk of 12 May: the hills at dusk from the northern ridge, before the rain."),
                          QStringLiteral("hills"));
        // Counted only after the snippet is added: if the picture came first, this call runs
        // pReady, and the snippet must be in the pane by then.
        lOneDone();
      },
      Qt::SingleShotConnection);
  // Both connections fire once, so a repeated signal cannot stand in for the other one: two
  // DetailsShown would otherwise bring the count from 2 to 0 with no picture loaded.
  QObject::connect(
      lPane->FilePreview(), &TQivFilePreview::LoadedPreview, lPage.get(),
      [lOneDone](const TQivFilePreviewLoadedEventArgs&) { lOneDone(); }, Qt::SingleShotConnection);
  lPane->SetPath(lPath);
  lPage->resize(300, 560);
  return lPage;
}

// A kind other than "pdf" gives the text file.
std::unique_ptr<QDialog> SampleDetailsPaneFile(const QString& pKind, const QString& pFolder,
                                               std::function<void(QWidget*)> pReady)
{
  QString lPath;
  if (pKind == QLatin1String("pdf")) {
    lPath = pFolder + QStringLiteral("/walks of may.pdf");
    QPdfWriter lWriter(lPath);
    lWriter.setPageSize(QPageSize(QPageSize::A5));
    // Declared after the writer and so destroyed before it: the painting ends first, and the
    // document is complete when the block is left, before the pane opens it.
    QPainter lPainter(&lWriter);
    QFont lFont = lPainter.font();
    lFont.setPointSize(22);
    lPainter.setFont(lFont);
    // The viewport is in the writer's own units, so the positions and sizes below are fractions of
    // it and do not depend on the resolution.
    const QRect lPage = lPainter.viewport();
    lPainter.drawText(lPage.adjusted(0, lPage.height() / 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                      QStringLiteral("Walks of May"));
    lPainter.setPen(Qt::NoPen);
    lPainter.setBrush(QColor(0x3a, 0x6b, 0x35));
    lPainter.drawEllipse(QPoint(lPage.width() / 3, lPage.height() * 3 / 4), lPage.width() / 2, lPage.height() / 5);
    lPainter.setBrush(QColor(0x2b, 0x4c, 0x7e));
    lPainter.drawEllipse(QPoint(lPage.width() * 3 / 4, lPage.height() / 3), lPage.width() / 8, lPage.width() / 8);
    lWriter.newPage();
    // The painter keeps its state across pages. The pen was switched off for the ellipses, and
    // text drawn without a pen would not appear; the font of 22 points carries over as well.
    lPainter.setPen(Qt::black);
    lPainter.drawText(lPage, Qt::AlignCenter, QStringLiteral("The northern ridge"));
  } else {
    lPath = pFolder + QStringLiteral("/walk notes.txt");
    // Leaving the block closes the file and writes out what is buffered, so the pane finds the
    // whole text.
    QFile lFile(lPath);
    lFile.open(QIODevice::WriteOnly);
    lFile.write("Walk of 12 May\n\nWe left the village at five and followed the old track up to the hills.\n"
                "From the northern ridge the hills at dusk turn blue, then grey; the valley fills with mist.\n\n"
                "Back before the rain. Next time: the hills west of the lake.\n");
  }
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Details"));
  auto* lLayout = new QVBoxLayout(lPage.get());
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lPane =
      new TDetailsPane([](const QString& pItemPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pItemPath); });
  lLayout->addWidget(lPane);
  auto lPending = std::make_shared<int>(2);
  const auto lOneDone = [lPending, pReady, lWindow = lPage.get()] {
    if (--*lPending == 0)
      pReady(lWindow);
  };
  // No snippet is added here, so the rows count as done as soon as they are shown.
  QObject::connect(lPane, &TDetailsPane::DetailsShown, lPage.get(), lOneDone, Qt::SingleShotConnection);
  // The hits of a content search, marked as the preview presenter marks them.
  auto lView = Make<TDetailsPanePreviewView>(lPane);
  QObject::connect(
      lPane->FilePreview(), &TQivFilePreview::LoadedPreview, lPage.get(),
      [lView, lOneDone](const TQivFilePreviewLoadedEventArgs&) {
        TPreviewSearchOptions lOptions;
        lOptions.IgnoreCase = true;
        lOptions.BackColor = lView->IsDarkStyle() ? 0x008080 : 0x00FFFF;
        // The hits are marked before this handler counts itself done, so pReady does not run with
        // an unmarked text.
        lView->SelectString(QStringLiteral("hills"), lOptions);
        lOneDone();
      },
      Qt::SingleShotConnection);
  lPane->SetPath(lPath);
  lPage->resize(320, 600);
  return lPage;
}

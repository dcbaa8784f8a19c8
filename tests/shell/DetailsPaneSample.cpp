/*
 * Paints a small landscape, saves it as a PNG and builds a dialog whose details pane shows that
 * file. The pane reports its rows and its preview picture by separate signals, so the two handlers
 * share a countdown, and the callback gets the dialog once both have reported. The handlers are
 * connected before the path is set, so neither signal can be missed.
 */
#include "tests/shell/DetailsPaneSample.h"

#include "shell/QivControls.ThumbnailImage.h"
#include "shell/preview/Qiv.Shell.DetailsPane.h"
#include "shellnamespace/QivItemIdList.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

std::unique_ptr<QDialog> SampleDetailsPane(const QString& pFolder, std::function<void(QWidget*)> pReady)
{
  // A picture: hills under an evening sky.
  QImage lPicture(480, 320, QImage::Format_RGB32);
  {
    // The inner block ends the painter before the picture is saved.
    QPainter lPainter(&lPicture);
    QLinearGradient lSky(0, 0, 0, 320);
    lSky.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
    lSky.setColorAt(1, QColor(0xf2, 0xa6, 0x5a));
    lPainter.fillRect(lPicture.rect(), lSky);
    lPainter.setPen(Qt::NoPen);
    lPainter.setBrush(QColor(0x3a, 0x6b, 0x35));
    // Centre y 380 less radius 150 puts the hilltop at y 230; the rest lies below the 320 high
    // picture.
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
  // Copies of this lambda share one counter, 2 to 1 to 0, whichever part arrives first. Each
  // handler must call it once at most, or pReady would run early.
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
        lOneDone();
      },
      Qt::SingleShotConnection);
  QObject::connect(lPane->Preview(), &TQivThumbnailImage::Progress, lPage.get(),
                   [lOneDone, lDone = std::make_shared<bool>(false)](TQivThumbnailImage::TStage pStage, int) {
                     // The flag makes a repeated ending stage count once.
                     if (pStage == TQivThumbnailImage::psEnding && !*lDone) {
                       *lDone = true;
                       lOneDone();
                     }
                   });
  lPane->SetPath(lPath);
  lPage->resize(300, 560);
  return lPage;
}

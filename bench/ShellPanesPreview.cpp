// bench_shell_panes --preview and --preview-timing: the file preview panel offscreen.
#include "bench/ShellPanes.h"
#include "gui/shell/preview/QivFilePreview.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/QivItemIdList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Generous: a load that takes this long is a fault, not a figure.
constexpr int cLoadGuardMs = 120000;
const QSize cPaneSize(800, 600);

// Gives the panel its way of turning a path into a shell item.
TQivItemIdListFactory ItemFactory()
{
  return [](const QString& pPath) -> Ref<IItemIdList> { return Make<TQivItemIdList>(pPath); };
}

QString Absolute(const QString& pPath)
{
  // Only text is joined, nothing is resolved: in /tmp, "a/../b.jpg" becomes "/tmp/a/../b.jpg".
  return pPath.startsWith(QLatin1Char('/')) ? pPath : QDir::currentPath() + QLatin1Char('/') + pPath;
}

// Selects pPath in pPanel and runs the event loop until its load ended and, with pPainted,
// until a picture it shows was painted. False when the guard ran out.
bool SelectAndWait(TQivFilePreview& pPanel, const QString& pPath, bool pPainted)
{
  QEventLoop lLoop;
  // Tells a finished load from an expired guard, since both quit the loop.
  bool lDone = false;
  const auto lFinish = [&lLoop, &lDone] {
    lDone = true;
    lLoop.quit();
  };
  QMetaObject::Connection lPaintConnection;
  // Connected before SetPath, so that a load ending inside that call is noticed too.
  const QMetaObject::Connection lLoaded =
      QObject::connect(&pPanel, &TQivFilePreview::LoadedPreview, &lLoop,
                       [&pPanel, &lPaintConnection, &lFinish, pPainted](const TQivFilePreviewLoadedEventArgs&) {
                         // Only a picture preview with a view has a paint to wait for; with any
                         // other preview the end of the load is enough, even when pPainted is set.
                         // Callers that need a picture check the kind themselves.
                         auto* lPicture = dynamic_cast<TPicturePreviewHandler*>(pPanel.CurrentPreview());
                         if (pPainted && lPicture && lPicture->View())
                           lPaintConnection = QObject::connect(lPicture->View(), &TPreviewPictureView::Painted,
                                                               lPicture->View(), lFinish);
                         else
                           lFinish();
                       });
  QTimer::singleShot(cLoadGuardMs, &lLoop, &QEventLoop::quit);
  pPanel.SetPath(pPath);
  // Quitting a loop that does not run yet has no effect, so entering it after an early finish
  // would wait for the guard.
  if (!lDone)
    lLoop.exec();
  // The panel outlives this call while the lambdas refer to its locals, so both connections have
  // to go before it returns.
  QObject::disconnect(lLoaded);
  QObject::disconnect(lPaintConnection);
  return lDone;
}

// Takes a copy to sort. Of 5 values it answers the third, of an even number the upper of the
// middle two, and of none 0.
double Median(std::vector<double> pValues)
{
  std::sort(pValues.begin(), pValues.end());
  return pValues.empty() ? 0 : pValues.at(pValues.size() / 2);
}

// A photo-like picture: smooth colour fields with grain, which JPEG cannot squeeze away.
QImage MakePhoto(const QSize& pSize)
{
  QImage lImage(pSize, QImage::Format_RGB32);
  // A fixed seed makes the same picture in every run.
  uint32_t lSeed = 12345;
  for (int lY = 0; lY < pSize.height(); ++lY) {
    auto* lLine = reinterpret_cast<QRgb*>(lImage.scanLine(lY));
    for (int lX = 0; lX < pSize.width(); ++lX) {
      lSeed = lSeed * 1664525u + 1013904223u;
      // The top five bits give 0 to 31, so the grain is -16 to 15, added alike to all three
      // channels.
      const int lGrain = int(lSeed >> 27) - 16;
      const int lR = 128 + int(100 * std::sin(lX * 0.0021 + lY * 0.0013)) + lGrain;
      const int lG = 128 + int(90 * std::sin(lX * 0.0017 - lY * 0.0023)) + lGrain;
      const int lB = 128 + int(80 * std::cos(lX * 0.0011 + lY * 0.0031)) + lGrain;
      lLine[lX] = qRgb(std::clamp(lR, 0, 255), std::clamp(lG, 0, 255), std::clamp(lB, 0, 255));
    }
  }
  return lImage;
}

} // namespace

// Expects at least the file in pArguments. Answers 2 for a wrong form of the arguments and 1 when
// the load did not end in time.
int RunPreviewMode(const QStringList& pArguments)
{
  const QString lPath = Absolute(pArguments.at(0));
  QString lWord;
  if (pArguments.size() == 3 && pArguments.at(1) == QLatin1String("--highlight"))
    lWord = pArguments.at(2);
  else if (pArguments.size() != 1) {
    std::fprintf(stderr, "usage: bench_shell_panes --preview FILE [--highlight WORD]\n");
    return 2;
  }
  TQivFilePreview lPanel(ItemFactory());
  lPanel.resize(cPaneSize);
  lPanel.show();
  if (!SelectAndWait(lPanel, lPath, false)) {
    std::fprintf(stderr, "the preview did not finish loading\n");
    return 1;
  }
  int lMatches = 0;
  if (!lWord.isEmpty()) {
    TSelectionOptions lOptions;
    lOptions.IgnoreCase = true;
    lPanel.SelectString(lWord, lOptions);
    // Hits are counted only in a text preview; other kinds report 0.
    if (auto* lText = dynamic_cast<TTextPreviewHandler*>(lPanel.CurrentPreview()))
      lMatches = lText->TextBox()->FoundCount();
  }
  int lPages = 0;
  if (auto* lPdf = dynamic_cast<TPdfPreviewHandler*>(lPanel.CurrentPreview()))
    lPages = lPdf->Pages();
  const QSizeF lSize = lPanel.ShownSize();
  // An invalid size prints as 0 x 0, and fractions are rounded: 595.28 points become 595.
  std::printf("kind=%s width=%d height=%d pages=%d matches=%d\n", qPrintable(PreviewKindName(lPanel.ShownKind())),
              lSize.isValid() ? int(std::lround(lSize.width())) : 0,
              lSize.isValid() ? int(std::lround(lSize.height())) : 0, lPages, lMatches);
  // An error of the preview goes to standard error only; the exit code stays 0 because the load
  // did end.
  if (!lPanel.LastError().isEmpty())
    std::fprintf(stderr, "%s\n", qPrintable(lPanel.LastError()));
  return 0;
}

int RunPreviewTimingMode(const QStringList& pArguments)
{
  const QString lFolder = Absolute(pArguments.at(0));
  constexpr int cFiles = 100;
  constexpr int cRuns = 5;
  // One picture, and the other names as hard links to it: every selection is a new item.
  QStringList lFiles;
  // Makes 106 names: 0 is the written picture and the warm-up, 1 to 5 are the timed runs, and 6 to
  // 105 the 100 files stepped through.
  for (int lIndex = 0; lIndex <= cFiles + cRuns; ++lIndex)
    lFiles.append(lFolder + QStringLiteral("/photo-%1.jpg").arg(lIndex, 3, 10, QLatin1Char('0')));
  {
    // The block ends the writer, and with it closes the file, before the links are made and read.
    QImageWriter lWriter(lFiles.first(), "jpeg");
    lWriter.setQuality(90);
    if (!lWriter.write(MakePhoto(QSize(6000, 4000)))) {
      std::fprintf(stderr, "the picture could not be written: %s\n", qPrintable(lWriter.errorString()));
      return 1;
    }
  }
  // link() does not replace an existing name, so the folder must not yet hold these files.
  for (int lIndex = 1; lIndex < lFiles.size(); ++lIndex)
    if (::link(EncodeFileName(lFiles.first()).constData(), EncodeFileName(lFiles.at(lIndex)).constData()) != 0) {
      std::fprintf(stderr, "the links could not be made\n");
      return 1;
    }

  TQivFilePreview lPanel(ItemFactory());
  lPanel.resize(cPaneSize);
  lPanel.show();
  const QSize lBox = lPanel.contentsRect().size();
  // Once through both, so that neither pays for loading the decoders and the type database.
  if (!SelectAndWait(lPanel, lFiles.at(0), true))
    return 1;
  {
    QImageReader lReader(lFiles.at(0));
    lReader.setScaledSize(lReader.size().scaled(lBox, Qt::KeepAspectRatio));
    lReader.read();
  }

  std::vector<double> lFloor, lPreview;
  for (int lRun = 1; lRun <= cRuns; ++lRun) {
    QElapsedTimer lTimer;
    lTimer.start();
    QImageReader lReader(lFiles.at(lRun));
    // Decodes straight to the size that fits the panel: 6000 x 4000 in a box of 800 x 600 becomes
    // 800 x 533.
    lReader.setScaledSize(lReader.size().scaled(lBox, Qt::KeepAspectRatio));
    const QImage lBare = lReader.read();
    lFloor.push_back(double(lTimer.nsecsElapsed()) / 1e6);
    if (lBare.isNull())
      return 1;
    lTimer.restart();
    // The kind is checked because the wait also succeeds when no picture was shown, and such a run
    // would look fast.
    if (!SelectAndWait(lPanel, lFiles.at(lRun), true) || lPanel.ShownKind() != TPreviewKind::Image)
      return 1;
    lPreview.push_back(double(lTimer.nsecsElapsed()) / 1e6);
    std::printf("run=%d floor_ms=%.1f preview_ms=%.1f\n", lRun, lFloor.back(), lPreview.back());
  }
  const double lFloorMedian = Median(lFloor);
  const double lPreviewMedian = Median(lPreview);

  // The main thread's gaps: a 16 ms timer ticks while the panel steps through the files.
  std::vector<double> lGaps;
  QElapsedTimer lSinceTick;
  QTimer lTicker;
  lTicker.setTimerType(Qt::PreciseTimer);
  lTicker.setInterval(16);
  // Ticks arrive through the event loop that SelectAndWait runs. When the main thread is busy for
  // 80 ms the next tick comes late, and the gap records it.
  QObject::connect(&lTicker, &QTimer::timeout, &lTicker, [&lGaps, &lSinceTick] {
    lGaps.push_back(double(lSinceTick.nsecsElapsed()) / 1e6);
    lSinceTick.restart();
  });
  lSinceTick.start();
  lTicker.start();
  QElapsedTimer lStepping;
  lStepping.start();
  for (int lIndex = cRuns + 1; lIndex < lFiles.size(); ++lIndex)
    if (!SelectAndWait(lPanel, lFiles.at(lIndex), true))
      return 1;
  lTicker.stop();
  const double lSteppingMs = double(lStepping.nsecsElapsed()) / 1e6;
  std::sort(lGaps.begin(), lGaps.end());
  // The nearest rank: of 250 gaps, ceil(247.5) = 248 gives index 247. The empty case is split off
  // first, as subtracting 1 from a rank of 0 would wrap around.
  const double lP99 =
      lGaps.empty() ? 0 : lGaps.at(std::min(lGaps.size() - 1, size_t(std::ceil(0.99 * lGaps.size())) - 1));
  std::printf("floor_median_ms=%.1f preview_median_ms=%.1f\n", lFloorMedian, lPreviewMedian);
  std::printf("stepped_files=%lld stepping_ms=%.0f ticks=%zu gap_max_ms=%.1f\n",
              static_cast<long long>(lFiles.size() - cRuns - 1), lSteppingMs, lGaps.size(),
              lGaps.empty() ? 0 : lGaps.back());
  // Medians of 40 ms for the bare decode and 50 ms for the panel give 1.25.
  std::printf("preview_ratio=%.2f gap_p99_ms=%.0f\n", lFloorMedian > 0 ? lPreviewMedian / lFloorMedian : 0, lP99);
  return 0;
}

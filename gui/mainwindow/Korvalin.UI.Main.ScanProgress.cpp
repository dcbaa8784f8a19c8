/*
 * Shows the live counters of one running scan and hides itself once that scan no longer runs.
 * ShowRoot stores the scan and calls Refresh, and after that the timer calls Refresh once a
 * second. Refresh decides by Runs: a running scan gets its texts written and the clock started,
 * while for any other the clock stops, the reference is dropped and the strip hides. A scan that
 * starts again after that must therefore be handed in through ShowRoot once more.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ScanProgress.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/threading/ThreadPool.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "windows/main/Korvalin.UI.Main.Core.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int cClockMs = 1000;

// A negative count is shown as 0. The conversion to double is exact up to 2^53, far above any real
// file count.
QString CountText(int64_t pCount)
{
  return FormatFloatWithSeparators(double(pCount < 0 ? 0 : pCount), 0);
}

// Whether pRoot's scan is running: scanning, still setting out, or comparing.
bool Runs(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    return false;
  const TRootStates lState = pRoot->GetState();
  // One running flag is enough, but any bit of RootStateStopped overrules it: a root with
  // rsScanning and a stopped bit both set does not run.
  return (lState & (rsInitializing | rsScanning | rsComparing)) != 0 && (lState & RootStateStopped) == 0;
}

} // namespace

TMainScanProgressPanel::TMainScanProgressPanel(QAction* pStop, QWidget* pParent)
    : QFrame(pParent)
    , fTitle(new QLabel(this))
    , fFolders(new QLabel(this))
    , fFiles(new QLabel(this))
    , fSize(new QLabel(this))
    , fElapsed(new QLabel(this))
    , fStop(new QToolButton(this))
{
  setObjectName(QStringLiteral("ScanProgressPanel"));
  setFrameShape(QFrame::StyledPanel);
  setAccessibleName(ResStr("Scan progress"));
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(8, 4, 4, 4);
  lLayout->setSpacing(16);
  fTitle->setObjectName(QStringLiteral("ScanProgressTitle"));
  QFont lBold = fTitle->font();
  lBold.setBold(true);
  fTitle->setFont(lBold);
  fTitle->setText(ResStr("Scanning..."));
  lLayout->addWidget(fTitle);
  for (QLabel* lLabel : {fFolders, fFiles, fSize, fElapsed}) {
    lLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lLayout->addWidget(lLabel);
  }
  fFolders->setObjectName(QStringLiteral("ScanProgressFolders"));
  fFiles->setObjectName(QStringLiteral("ScanProgressFiles"));
  fSize->setObjectName(QStringLiteral("ScanProgressSize"));
  fElapsed->setObjectName(QStringLiteral("ScanProgressElapsed"));
  lLayout->addStretch(1);
  fStop->setObjectName(QStringLiteral("ScanProgressStop"));
  // The default action gives the button its text, icon and enabled state and is triggered by a
  // click, so no further connection is needed.
  fStop->setDefaultAction(pStop);
  fStop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  lLayout->addWidget(fStop);
  fClock.setInterval(cClockMs);
  QObject::connect(&fClock, &QTimer::timeout, this, [this] { Refresh(); });
  // Hidden from the start; only Refresh shows the strip, once it has a running root.
  hide();
}

void TMainScanProgressPanel::ShowRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  fRoot = pRoot;
  Refresh();
}

void TMainScanProgressPanel::Refresh()
{
  if (!Runs(fRoot)) {
    fClock.stop();
    // Dropping the reference keeps the strip from holding on to a scan that has ended.
    fRoot = nullptr;
    hide();
    return;
  }
  // The top folder's totals grow as its folders end; the files found count every file seen.
  const Ref<IHierarchicalElement> lTop = fRoot->GetRootFolder();
  const int64_t lFolders = lTop ? lTop->GetPlainValue(Own(vt_Folders)) : 0;
  int64_t lFiles = fRoot->GetPlainValue(RootFilesSeenColumn);
  // Without a counter of files seen, the total of the top folder stands in for it, if there is a
  // top folder yet.
  if (lFiles == NoPlainValue && lTop)
    lFiles = lTop->GetPlainValue(Own(vt_Files));
  fFolders->setText(ResStr("Folders: {0}").replace(QStringLiteral("{0}"), CountText(lFolders)));
  fFiles->setText(ResStr("Files: {0}").replace(QStringLiteral("{0}"), CountText(lFiles)));
  fSize->setText(
      ResStr("Size: {0}").replace(QStringLiteral("{0}"), lTop ? lTop->GetFormattedString(Own(vt_Size)) : QString()));
  const int64_t lStarted = fRoot->GetPlainValue(RootScanTimeColumn);
  const int64_t lNow = int64_t(TQivFileTime::Now().Date);
  // A missing start time, or a clock set back behind it, gives 0 instead of a negative time. Both
  // divisions cut off the remainder, so 2,500 ms show as 2 seconds.
  const int64_t lSeconds =
      lStarted > 0 && lNow > lStarted ? (lNow - lStarted) / int64_t(TQivFileTime::TicksPerMilliSecond) / 1000 : 0;
  fElapsed->setText(ResStr("Elapsed time: {0}").replace(QStringLiteral("{0}"), TMainFormCore::ElapsedText(lSeconds)));
  const Ref<IPausable> lPausable = Supports<IPausable>(fRoot);
  fTitle->setText(lPausable && lPausable->GetPaused() ? ResStr("Paused") : ResStr("Scanning..."));
  show();
  // Starting an active QTimer would restart its interval, so frequent calls of Refresh could keep
  // it from ever firing.
  if (!fClock.isActive())
    fClock.start();
}

QStringList TMainScanProgressPanel::Texts() const
{
  return {fFolders->text(), fFiles->text(), fSize->text(), fElapsed->text()};
}

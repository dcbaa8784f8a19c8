// --list DIR, --list-peer DIR and --watch DIR of bench_shell_views: the folder list shown
// offscreen over a folder, its rows and timings printed; the same folder in a QTreeView on
// QFileSystemModel for the timing beside it; the list's changes while it watches.
#include "bench/ShellViews.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <unistd.h>

namespace {

// The longest a run waits for its list; a bound, not a pace.
constexpr int cRunLimitMs = 120000;

void WriteBytes(const QByteArray& pBytes)
{
  std::fwrite(pBytes.constData(), 1, size_t(pBytes.size()), stdout);
}

} // namespace

int RunListMode(const QString& pFolder)
{
  TQivShellList lList;
  lList.SetShowHidden(true);
  lList.resize(900, 700);
  lList.show();
  QEventLoop lLoop;
  QElapsedTimer lClock;
  qint64 lFirstPaint = -1;
  qint64 lIconsDone = -1;
  bool lPopulated = false;
  bool lFilled = false;
  QObject::connect(&lList, &TQivShellList::Populated, &lLoop, [&] { lPopulated = true; });
  // The first paint once the rows are in: the first full paint of the folder.
  QObject::connect(&lList, &TQivShellList::Painted, &lLoop, [&] {
    if (lPopulated && lFirstPaint < 0)
      lFirstPaint = lClock.elapsed();
    if (lFilled && lFirstPaint >= 0 && lIconsDone < 0) {
      lIconsDone = lClock.elapsed();
      lLoop.quit();
    }
  });
  QObject::connect(&lList, &TQivShellList::ItemsFilled, &lLoop, [&] {
    if (!lPopulated)
      return;
    lFilled = true;
    lList.viewport()->update(); // the last icons painted
  });
  QTimer::singleShot(cRunLimitMs, &lLoop, &QEventLoop::quit);
  // Marks for bench/shell-views, which counts the main thread's stat calls between them.
  std::fputs("bench_shell_views: listing\n", stderr);
  std::fflush(stderr);
  lClock.start();
  lList.SetPath(pFolder);
  lLoop.exec();
  std::fputs("bench_shell_views: listed\n", stderr);
  std::fflush(stderr);
  if (lIconsDone < 0) {
    std::fprintf(stderr, "bench_shell_views: the list of %s was not filled in time\n", qPrintable(pFolder));
    return 1;
  }
  TQivBaseShellListModel* lModel = lList.Model();
  const int lType = lModel->ColumnOf(TShellColumns::ElementType());
  for (int lRow = 0; lRow < lModel->Count(); ++lRow) {
    const TQivShellListItem& lItem = lModel->Item(lRow);
    if (lItem.IsParentFolderItem)
      continue;
    const QString lTypeText = lType >= 0 && lType < lItem.Texts.size() ? lItem.Texts[lType] : QString();
    WriteBytes(QByteArray::number(qlonglong(lItem.StatSize)) + '\t' + lTypeText.toUtf8() + '\t' + lItem.NameBytes +
               '\0');
  }
  std::printf("first_paint_ms=%lld icons_done_ms=%lld\n", qlonglong(lFirstPaint), qlonglong(lIconsDone));
  return 0;
}

int RunListPeerMode(const QString& pFolder)
{
  QFileSystemModel lModel;
  lModel.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  QTreeView lView;
  lView.setModel(&lModel);
  lView.resize(900, 700);
  lView.show();
  QEventLoop lLoop;
  QElapsedTimer lClock;
  qint64 lDone = -1;
  bool lLoaded = false;
  QObject::connect(&lModel, &QFileSystemModel::directoryLoaded, &lLoop, [&](const QString& pPath) {
    if (pPath == pFolder) {
      lLoaded = true;
      lView.viewport()->repaint(); // painted once every row is in
      lDone = lClock.elapsed();
      lLoop.quit();
    }
  });
  QTimer::singleShot(cRunLimitMs, &lLoop, &QEventLoop::quit);
  lClock.start();
  lView.setRootIndex(lModel.setRootPath(pFolder));
  lLoop.exec();
  if (!lLoaded)
    return 1;
  std::printf("peer_ms=%lld rows=%d\n", qlonglong(lDone), lModel.rowCount(lView.rootIndex()));
  return 0;
}

int RunWatchMode(const QString& pFolder)
{
  TQivShellList lList;
  lList.SetShowHidden(true);
  new QAbstractItemModelTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal, &lList);
  lList.resize(600, 400);
  lList.show();
  const auto lLine = [](const QByteArray& pLine) {
    WriteBytes(pLine + '\n');
    std::fflush(stdout);
  };
  QObject::connect(&lList, &TQivShellList::Populated, &lList, [&] { lLine("ready"); });
  QObject::connect(&lList, &TQivShellList::ItemAdded, &lList, [&](const QByteArray& pName) { lLine("+ " + pName); });
  QObject::connect(&lList, &TQivShellList::ItemRemoved, &lList, [&](const QByteArray& pName) { lLine("- " + pName); });
  QObject::connect(&lList, &TQivShellList::ItemRenamed, &lList,
                   [&](const QByteArray& pOld, const QByteArray& pNew) { lLine("~ " + pOld + ' ' + pNew); });
  // Runs until standard input ends.
  QSocketNotifier lInput(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&lInput, &QSocketNotifier::activated, qApp, [&] {
    char lBuffer[256];
    if (::read(STDIN_FILENO, lBuffer, sizeof lBuffer) <= 0)
      QApplication::quit();
  });
  lList.SetPath(pFolder);
  return QApplication::exec();
}

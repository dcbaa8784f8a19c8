/*
 * The list is filled in two passes, each with its own event loop: first the search, then the
 * folders' totals and the row values. Widths, selection and focus are set last, on rows that are
 * complete. The call blocks meanwhile, with a bound of 30 seconds on each loop.
 */
#include "tests/gui/shell/FileListSample.h"

#include "gui/shell/QivControls.FileList.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

std::unique_ptr<QDialog> SampleFileListWindow(const QString& pFolder)
{
  auto lWindow = std::make_unique<QDialog>();
  lWindow->setWindowTitle(QStringLiteral("Found files"));
  lWindow->resize(980, 420);
  auto* lLayout = new QVBoxLayout(lWindow.get());
  auto* lList = new TQivFileList(lWindow.get());
  lLayout->addWidget(lList);
  lList->SearchOptions().SetFilter(QStringLiteral("*.txt;*.log;*.c;d*"));
  {
    QEventLoop lLoop;
    QObject::connect(lList, &TQivFileList::EndSearch, &lLoop, &QEventLoop::quit);
    QTimer::singleShot(30000, &lLoop, &QEventLoop::quit); // a bound, not a pace
    lList->Search(pFolder);
    lLoop.exec();
  }
  {
    // The folders' totals and every row's values.
    QEventLoop lLoop;
    // The folders are counted before the first calculation starts, so an early answer cannot bring
    // the count to zero while others are still to be asked for. Three folders need three
    // FileDataLoaded signals.
    int lPending = 0;
    for (int lRow = 0; lRow < lList->Model()->Count(); ++lRow)
      if (lList->Model()->Item(lRow).IsFolder)
        ++lPending;
    // Totals and row values may finish in either order, so each of the two handlers checks that
    // the other part is done before it ends the loop.
    QObject::connect(lList, &TQivCustomFileList::FileDataLoaded, &lLoop, [&] {
      if (--lPending <= 0 && !lList->IsFilling())
        lLoop.quit();
    });
    QObject::connect(lList, &TQivCustomFileList::ItemsFilled, &lLoop, [&] {
      if (lPending <= 0)
        lLoop.quit();
    });
    QTimer::singleShot(30000, &lLoop, &QEventLoop::quit);
    for (int lRow = 0; lRow < lList->Model()->Count(); ++lRow)
      if (lList->Model()->Item(lRow).IsFolder)
        lList->CalculateFileData(lRow);
    // If everything is done already, no further signal would come and the loop would run until its
    // bound.
    if (lPending > 0 || lList->IsFilling())
      lLoop.exec();
  }
  lList->header()->resizeSection(0, 170);
  lList->header()->resizeSection(lList->InFolderColumnIndex(), 290);
  lList->header()->resizeSection(3, 150);
  // Row 2 is the third row, so a shorter list goes without a selection.
  if (lList->Model()->Count() > 2)
    lList->selectionModel()->select(lList->Model()->index(2, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lList->setFocus();
  return lWindow;
}

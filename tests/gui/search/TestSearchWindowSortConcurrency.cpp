// The search window's result list sorted by every column while its texts are read: the
// columns whose values are computed in the background (owner, permissions, hashes, link
// targets ...) are computed on a worker while the main thread paints the same rows, and a
// column clicked while the previous one is still computing stops that work. Run under
// ThreadSanitizer, where the worker and the main thread meet on the same result objects.
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "windows/search/Search.Presenters.h"

using namespace SearchRunTest;

using SearchWindowSortConcurrency = TSearchWindowTest;

TEST_F(SearchWindowSortConcurrency, EveryColumnSortsWhileTheRowsAreRead)
{
  QStringList lFiles;
  for (int lIndex = 0; lIndex < 40; ++lIndex)
    lFiles.append(QStringLiteral("s/%1/f%2.txt=%3").arg(lIndex % 4).arg(lIndex).arg(lIndex * 37 + 1));
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), lFiles));
  fForm->ShowPresenter(PresenterIDBasicSearch);
  fForm->DriveListPanel()->Clear();
  fForm->DriveListPanel()->AddPath(InHome(S("s")), true);
  fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
  ASSERT_TRUE(RunSearch());
  TListTreeModel* lModel = fForm->ResultList(PresenterIDBasicSearch)->ListModel();
  ASSERT_EQ(lModel->rowCount(), 40);
  const Ref<TFileSearchPresenter> lPresenter = fForm->Presenter(PresenterIDBasicSearch);
  lPresenter->SetNoSortDelay(true);
  const Ref<IListPresenterCells> lCells = Supports<IListPresenterCells>(lPresenter);
  const int lColumns = lModel->columnCount();
  ASSERT_GE(lColumns, 4);
  // Reads every cell as a paint would.
  const auto lReadAll = [&] {
    for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
      for (int lColumn = 0; lColumn < lColumns; ++lColumn)
        (void)lModel->data(lModel->index(lRow, lColumn), Qt::DisplayRole);
  };
  // First each column clicked before the previous one's values are in, then each one
  // waited for: the list ends sorted by it.
  for (int lColumn = 0; lColumn < lColumns; ++lColumn) {
    lCells->HeaderClick(lColumn);
    lReadAll();
    QCoreApplication::processEvents();
  }
  for (int lColumn = 0; lColumn < lColumns; ++lColumn) {
    SCOPED_TRACE(lModel->headerData(lColumn, Qt::Horizontal).toString().toStdString());
    lCells->HeaderClick(lColumn);
    ASSERT_TRUE(WaitOnMainThreadUntil([&] {
      lReadAll();
      QCoreApplication::processEvents();
      if (lCells->GetListTree()->SortColumn() != lColumn)
        return false;
      const int lSign = lCells->GetListTree()->SortDirection() == sdAscending ? 1 : -1;
      for (int lRow = 0; lRow + 1 < lModel->rowCount(); ++lRow) {
        const PVirtualNode lThis = TListTreeModel::NodeOf(lModel->index(lRow, lColumn));
        const PVirtualNode lNext = TListTreeModel::NodeOf(lModel->index(lRow + 1, lColumn));
        std::vector<int64_t> lKeys;
        if (lPresenter->GetSortKeys({lThis, lNext}, lColumn, lKeys)) {
          if (lSign * (lKeys[0] > lKeys[1]) - lSign * (lKeys[0] < lKeys[1]) > 0)
            return false;
        } else if (lSign * CompareTextLogical(lCells->GetText(lThis, lColumn, TSizeFormat()),
                                              lCells->GetText(lNext, lColumn, TSizeFormat())) >
                   0) {
          return false;
        }
      }
      return true;
    }));
  }
  ASSERT_EQ(lModel->rowCount(), 40);
}

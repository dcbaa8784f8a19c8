// The search window's result list sorted by every column while its texts are read: the
// columns whose values are computed in the background (owner, permissions, hashes, link
// targets ...) are computed on a worker while the main thread paints the same rows, and a
// column clicked while the previous one is still computing stops that work. Run under
// ThreadSanitizer, where the worker and the main thread meet on the same result objects.
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.SettingsFiles.h"
#include "settings/Korvalin.Options.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

class SearchWindowSortConcurrency : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SearchRunTest::RegisterSearchServices();
    ASSERT_TRUE(fHome.isValid());
    SetGlobalSearchOptions(Make<TGlobalSearchOptions>());
    TGlobalOptions::SetCommandLineSource([] { return QStringList{S("korvalin"), S("/SEARCH")}; });
    TRunMode::SetUnattended(false);
    fForm = std::make_unique<TSearchForm>();
    fForm->FormCreate();
    fForm->FormShow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
  }
  void TearDown() override
  {
    fForm->StopSearches(true);
    fForm->Dispose();
    fForm.reset();
    TGlobalOptions::SetCommandLineSource(nullptr);
  }

  QTemporaryDir fHome;
  TSearchSettingsScope fSettings;
  std::unique_ptr<TSearchForm> fForm;
};

} // namespace

TEST_F(SearchWindowSortConcurrency, EveryColumnSortsWhileTheRowsAreRead)
{
  QStringList lFiles;
  for (int lIndex = 0; lIndex < 40; ++lIndex)
    lFiles.append(QStringLiteral("s/%1/f%2.txt=%3").arg(lIndex % 4).arg(lIndex).arg(lIndex * 37 + 1));
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), lFiles));
  const QString lRoot = fHome.path() + S("/s");
  fForm->ShowPresenter(PresenterIDBasicSearch);
  fForm->DriveListPanel()->Clear();
  fForm->DriveListPanel()->AddPath(lRoot, true);
  fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
  QSignalSpy lFinished(fForm.get(), &TSearchForm::SearchesFinished);
  ASSERT_TRUE(fForm->StartSearches());
  ASSERT_TRUE(WaitOnMainThreadUntil([&] {
    QCoreApplication::processEvents();
    return lFinished.count() > 0;
  }));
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

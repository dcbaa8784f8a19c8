// A result list of the basic search without the search window's control: the files under
// 100 bytes of a tree the test writes, searched and listed before the test goes on, with
// every list counted as shown.
#pragma once

#include "expressions/Qiv.Expressions.Numeric.h"
#include "tests/search/SearchRunTestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <functional>
#include <gtest/gtest.h>

namespace SearchRunTest {

class TAllListsShown : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return true; }
  void ActivateViewState(const TPresenterID&) override {}
};

struct TBasicSearchList
{
  TSearchTree Tree;
  TSearchSettingsScope Settings;
  Ref<TAllListsShown> View = Make<TAllListsShown>();
  Ref<TFileSearchPresenterManager> Manager = Make<TFileSearchPresenterManager>(View.get());
  Ref<TFileSearchPresenter> List;

  // pRows: the rows the search lists; pPrepare sets the list up before the search starts.
  TBasicSearchList(const QStringList& pTree, int pRows, const std::function<void(TFileSearchPresenter&)>& pPrepare = {})
      : Tree(pTree)
  {
    RegisterSearchServices();
    Settings->ScanPaths = {Tree.Path()};
    Settings->BasicSearchOptions()->ExpressionTree =
        Make<TSizeExpression>(Own(vt_Size), TOperator::Smaller, int64_t(100), false);
    Settings->BasicSearchOptions()->FilesAndFolders = ffFilesOnly;
    List = Make<TFileSearchPresenter>(
        TSearchPresenterCreationParams::Create(QStringLiteral("Basic Search"), PresenterIDBasicSearch, Manager));
    Manager->RegisterPresenter(PresenterIDBasicSearch, List, true);
    if (pPrepare)
      pPrepare(*List);
    const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({PresenterIDBasicSearch}, nullptr);
    EXPECT_TRUE(WaitForSearchState(lSearch, ssFinished));
    EXPECT_TRUE(WaitOnMainThreadUntil([this, pRows] { return List->GetView()->RootNodeCount() == pRows; }));
  }
  ~TBasicSearchList() { Manager->Dispose(); }
  TBasicSearchList(const TBasicSearchList&) = delete;
  TBasicSearchList& operator=(const TBasicSearchList&) = delete;
};

} // namespace SearchRunTest

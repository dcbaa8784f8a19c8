// Support of the list presenter tests: list items with texts and values per column, a
// view model that orders rows by one column's plain value (ties stay equal, so a stable
// sort keeps their order), a result-list presenter that counts its update passes, and a
// wait that processes the main thread's queue.
#pragma once

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ListTest {

using PresenterTest::TTestElement;
using PresenterTest::TTestRoot;

// Waits (processing the main thread's queue) until pDone holds; false after a generous
// guard (a hang, not a timing). Wakes on each hand-over to the main thread; the short
// bound of each wait covers a pDone that turns true on a worker alone.
inline bool WaitFor(const std::function<bool()>& pDone)
{
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    TMainThreadWait lWait;
    ProcessMainThreadQueue();
    if (pDone())
      return true;
    const auto lNow = std::chrono::steady_clock::now();
    if (lNow > lDeadline)
      return false;
    (void)lWait.Wait(std::min(lDeadline, lNow + std::chrono::milliseconds(20)));
  }
}

// Lets the pool and the main thread run what is due for pMilliseconds (queued passes).
inline void Settle(int pMilliseconds)
{
  const auto lEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(pMilliseconds);
  for (;;) {
    TMainThreadWait lWait;
    ProcessMainThreadQueue();
    if (std::chrono::steady_clock::now() >= lEnd)
      return;
    (void)lWait.Wait(lEnd);
  }
}

// A list item whose texts of some columns are set; other columns answer the number.
class TListItem : public TTestElement
{
public:
  TListItem(TTestRoot* pRoot, const QString& pName, int64_t pSize)
      : TTestElement(pRoot, nullptr, pName, htFile)
  {
    SetValue(Own(vt_Size), pSize);
    SetText(Own(vt_Name), pName);
  }
  void SetText(const TShellColumnId& pColumn, const QString& pText)
  {
    std::lock_guard lGuard(fTextLock);
    fTexts.insert(pColumn, pText);
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    {
      std::lock_guard lGuard(fTextLock);
      if (fTexts.contains(pColumn))
        return fTexts.value(pColumn);
    }
    return TTestElement::GetFormattedString(pColumn);
  }

private:
  std::mutex fTextLock;
  QHash<TShellColumnId, QString> fTexts;
};

// Rows are the items of a list; the order is the plain value of the sort column (ties
// compare equal), which is also each row's sort key; texts are the items' own.
class TValueViewModel : public TInterfacedObject,
                        public virtual IViewModelProvider<IHierarchicalElement>,
                        public virtual IViewModelSortKeys
{
public:
  explicit TValueViewModel(Ref<ISimpleList<Ref<IHierarchicalObject>>> pRows = nullptr)
      : fRows(std::move(pRows))
  {
  }

  Ref<IViewModelRows> ComputeViewModel(const Ref<IHierarchicalElement>&) override
  {
    QList<Ref<IMetaDataFormatter>> lRows;
    if (fRows) {
      const Ref<IEnumerator<Ref<IHierarchicalObject>>> lWalk = fRows->GetEnumerator();
      while (lWalk->MoveNext())
        lRows.append(Ref<IMetaDataFormatter>(lWalk->GetCurrent()));
    }
    return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
  }
  QString GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                  const Ref<IHierarchicalElement>&, const TSizeFormat&) override
  {
    return pObject->GetFormattedString(pColumn);
  }
  int64_t GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                   const Ref<IHierarchicalElement>&) override
  {
    return pObject->GetPlainValue(pColumn);
  }
  void GetImageIndex(const Ref<IMetaDataFormatter>&, TImageKind, int, TImageIndex& pImageIndex,
                     Ref<IInterface>&) override
  {
    pImageIndex = -1;
  }
  int Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
              const Ref<IHierarchicalElement>&) override
  {
    ++Compares;
    const int64_t l1 = pItem1->GetPlainValue(fSortColumn);
    const int64_t l2 = pItem2->GetPlainValue(fSortColumn);
    return l1 < l2 ? -1 : (l1 > l2 ? 1 : 0);
  }
  bool HasSortKey() override { return true; }
  bool TryGetSortKey(const Ref<IMetaDataFormatter>& pItem, int64_t& pKey) override
  {
    pKey = pItem->GetPlainValue(fSortColumn);
    return true;
  }
  int64_t GetExportItemCount(const Ref<IHierarchicalElement>&, const TRecursionLevel&, bool& pIncludesSubItems) override
  {
    pIncludesSubItems = false;
    return fRows ? fRows->GetCount() : 0;
  }
  void GetStyleSettings(const Ref<IMetaDataFormatter>&, const TShellColumnId&, const Ref<IHierarchicalElement>&,
                        TCustomStyleSettings&) override
  {
  }
  void SetSortColumn(const TShellColumnId& pColumn, TSignedSortDirection pDirection) override
  {
    fSortColumn = pColumn;
    fSortDirection = pDirection;
  }
  TShellColumnId GetSortColumn() override { return fSortColumn; }
  TSignedSortDirection GetSortDirection() override { return fSortDirection; }
  QString GetTitle() override { return QStringLiteral("Test list"); }
  QString GetSubTitle() override { return QString(); }

  std::atomic<int64_t> Compares{0};

private:
  Ref<ISimpleList<Ref<IHierarchicalObject>>> fRows;
  TShellColumnId fSortColumn;
  TSignedSortDirection fSortDirection = 0;
};

// A result list whose update passes are counted.
class TCountingListPresenter : public TQivResultListPresenter<IHierarchicalElement>
{
public:
  using TQivResultListPresenter::TQivResultListPresenter;

  void ProcessUpdateQueue() override
  {
    if (IsMainThread())
      Passes.fetch_add(1);
    TQivResultListPresenter::ProcessUpdateQueue();
  }
  void ItemAdded(const Ref<IMetaDataFormatter>& pItem) override
  {
    Record(QStringLiteral("add "), pItem);
    TQivResultListPresenter::ItemAdded(pItem);
  }
  void ItemRemoved(const Ref<IMetaDataFormatter>& pItem) override
  {
    Record(QStringLiteral("remove "), pItem);
    TQivResultListPresenter::ItemRemoved(pItem);
  }
  void ItemChanged(const Ref<IMetaDataFormatter>& pItem) override
  {
    Changed.fetch_add(1);
    {
      std::lock_guard lGuard(fRecordLock);
      // The pass the change came in, and whether it came inside the tree's update bracket.
      ChangePasses.insert(GetView()->UpdateCount() > 0 ? Passes.load() : -1);
    }
    Record(QStringLiteral("change "), pItem);
    TQivResultListPresenter::ItemChanged(pItem);
  }
  // What the handlers saw, in order ("add a", "remove b", "change c"); only with recording.
  QStringList Sequence()
  {
    std::lock_guard lGuard(fRecordLock);
    return fSequence;
  }
  std::atomic<bool> Recording{false};
  QSet<int> ChangePasses;
  void FillList() override
  {
    Fills.fetch_add(1);
    TQivResultListPresenter::FillList();
  }
  // The test ids have no title of the catalogue.
  QString GetTitle(TMarkState) override { return QStringLiteral("Test list"); }
  TMetaDataArray GetDefaultAvailableMetaData() const override
  {
    return {Own(vt_Name), Own(vt_Size), Own(vt_Owner), Own(vt_LastChange), Own(vt_Files)};
  }
  TMetaDataArray GetDefaultVisibleMetaData() const override
  {
    return {Own(vt_Name), Own(vt_Size), Own(vt_Owner), Own(vt_LastChange), Own(vt_Files)};
  }

  std::atomic<int> Passes{0};
  std::atomic<int> Changed{0};
  std::atomic<int> Fills{0};

private:
  void Record(const QString& pWhat, const Ref<IMetaDataFormatter>& pItem)
  {
    if (!Recording.load())
      return;
    std::lock_guard lGuard(fRecordLock);
    fSequence.append(pWhat + (pItem ? pItem->GetFormattedString(Own(vt_Name)) : QString()));
  }
  std::mutex fRecordLock;
  QStringList fSequence;
};

// A fresh presenter id per test: the lists' column sets are kept per id for the process.
inline TPresenterID NewPresenterID()
{
  return QUuid::createUuid();
}

// A root with items of the given sizes in an observable result list, shown by a counting
// presenter.
struct TListFixture
{
  // pID: the presenter id, whose column set is the stored one when the lists hold one.
  explicit TListFixture(const TPresenterID& pID = NewPresenterID())
      : Root(Make<TTestRoot>(QStringLiteral("/list")))
      , List(TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList())
      , ViewModel(Make<TValueViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(List)))
      , Presenter(Make<TCountingListPresenter>(nullptr, nullptr,
                                               Ref<IViewModelProvider<IHierarchicalElement>>(ViewModel), pID, nullptr))
  {
  }
  ~TListFixture()
  {
    Presenter->Dispose();
    List->Clear();
  }
  Ref<TListItem> AddItem(const QString& pName, int64_t pSize)
  {
    const Ref<TListItem> lItem = Make<TListItem>(Root.get(), pName, pSize);
    List->Add(Ref<IHierarchicalObject>(lItem));
    return lItem;
  }
  void Show() { Presenter->SetResultList(Ref<ISimpleList<Ref<IHierarchicalObject>>>(List)); }
  // The names of the top-level rows in tree order.
  QStringList Names() const
  {
    QStringList lNames;
    TListTree* lView = Presenter->GetView();
    for (int i = 0; i < lView->RootNodeCount(); ++i)
      lNames.append(lView->RootNode(i)->Data->GetFormattedString(Own(vt_Name)));
    return lNames;
  }
  PVirtualNode NodeOf(const Ref<TListItem>& pItem) const
  {
    PVirtualNode lNode = nullptr;
    Presenter->GetModelViewMapper()->TryGetValue(Ref<IMetaDataFormatter>(pItem), lNode);
    return lNode;
  }

  Ref<TTestRoot> Root;
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> List;
  Ref<TValueViewModel> ViewModel;
  Ref<TCountingListPresenter> Presenter;
};

} // namespace ListTest

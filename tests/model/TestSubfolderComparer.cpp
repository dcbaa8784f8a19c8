// Ordering by display path so that each folder comes directly before its sub-folders.
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "tests/model/HierarchicalTestSupport.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Checks the order and the keys of TSubfolderComparer, and its answers after cancellation. At
// builds a folder whose name is also its display path, so a sorted list can be read back as paths.
// Its root is optional because GetKey treats an empty path differently without one.
Ref<IHierarchicalObject> At(const QString& pDisplayPath, const Ref<IHierarchicalRoot>& pRoot = nullptr)
{
  Ref<TTestItem> lItem = TestItem(htFolder, pDisplayPath, nullptr, pRoot);
  lItem->SetText(vt_DisplayPath, pDisplayPath);
  return lItem;
}

// The flag is read at each call, so a test can cancel between two comparisons. It is a plain bool,
// for use on one thread.
class TToken : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  bool IsCancellationRequested() override { return fCancelled; }
  bool fCancelled = false;
};

TEST(SubfolderComparer, FoldersComeDirectlyBeforeTheirSubFolders)
{
  const Ref<IComparer<Ref<IHierarchicalObject>>> lComparer = Make<TSubfolderComparer>(nullptr);
  auto lRoot = Make<TTestRoot>();
  QList<Ref<IHierarchicalObject>> lItems;
  // The paths are given out of order. The last two show that digits compare as numbers: character
  // by character, "/a/b10" would come before "/a/b9".
  for (const QString& lPath : {u"/a/c"_qs, u"/a-b"_qs, u"/a/b/x"_qs, u"/a/b"_qs, u"/a"_qs, u"/a/b10"_qs, u"/a/b9"_qs})
    lItems.append(At(lPath, lRoot));
  std::sort(lItems.begin(), lItems.end(),
            [&](const auto& pLeft, const auto& pRight) { return lComparer->Compare(pLeft, pRight) < 0; });
  QStringList lOrder;
  for (const Ref<IHierarchicalObject>& lItem : lItems)
    lOrder.append(lItem->GetObjectName());
  // "/a-b" sorts before "/a/" ("-" before "/"), so nothing separates "/a" from its children.
  EXPECT_EQ(lOrder,
            (QStringList{u"/a-b"_qs, u"/a"_qs, u"/a/b"_qs, u"/a/b/x"_qs, u"/a/b9"_qs, u"/a/b10"_qs, u"/a/c"_qs}));
}

TEST(SubfolderComparer, Keys)
{
  auto lRoot = Make<TTestRoot>();
  EXPECT_EQ(TSubfolderComparer::GetKey(At(u"/a"_qs, lRoot)), u"/a/"_qs);
  // A path that already ends in its delimiter gets no second one.
  EXPECT_EQ(TSubfolderComparer::GetKey(At(u"/a/"_qs, lRoot)), u"/a/"_qs);
  EXPECT_EQ(TSubfolderComparer::GetKey(At(QString(), lRoot)), QString());
  EXPECT_EQ(TSubfolderComparer::GetKey(At(QString())), u"/"_qs); // no root: always a delimiter
  // A Windows form keeps its own delimiter; "\" in a local name is no delimiter.
  EXPECT_EQ(TSubfolderComparer::GetKey(At(u"\\\\server\\share"_qs, lRoot)), u"\\\\server\\share\\"_qs);
  EXPECT_EQ(TSubfolderComparer::GetKey(At(u"/a\\"_qs, lRoot)), u"/a\\/"_qs);
}

TEST(SubfolderComparer, CancelledComparisonsAnswerOne)
{
  auto lToken = Make<TToken>();
  const Ref<IComparer<Ref<IHierarchicalObject>>> lComparer = Make<TSubfolderComparer>(lToken);
  const Ref<IHierarchicalObject> lA = At(u"/a"_qs);
  const Ref<IHierarchicalObject> lB = At(u"/b"_qs);
  EXPECT_LT(lComparer->Compare(lA, lB), 0);
  lToken->fCancelled = true;
  EXPECT_EQ(lComparer->Compare(lA, lB), 1);
  // Both directions answer 1, so the results no longer form an order. A sort testing for < 0, as
  // above, then sees neither item as less.
  EXPECT_EQ(lComparer->Compare(lB, lA), 1);
}

} // namespace

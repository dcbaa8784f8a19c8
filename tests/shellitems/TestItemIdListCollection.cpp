// Item collections: paths added as items (folder entries, names inside a base folder), the
// common ancestor and same-parent test, commands run per item, and the snapshot array with
// its cursor.
#include "core/base/Qiv.StringUtils.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/QivItemIdList.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

Ref<TItemIdListCollection> Collection(const QStringList& pPaths)
{
  const Ref<TItemIdListCollection> lCollection = Make<TItemIdListCollection>();
  lCollection->AddStrings(pPaths);
  return lCollection;
}

TEST(TItemIdListCollectionTest, PathsBecomeItems)
{
  const Ref<TItemIdListCollection> lCollection = Collection({S("/data/sub/*"), S("/data/a.txt"), S("/data/a.txt")});
  ASSERT_EQ(lCollection->Count(), 3); // duplicates are kept
  EXPECT_EQ(lCollection->GetItem(0)->Path(), S("/data/sub"));
  EXPECT_EQ(lCollection->ToString(), S("/data/sub\r\n/data/a.txt\r\n/data/a.txt"));
  // With three items the valid indexes are 0 to 2; both sides of that range must throw.
  EXPECT_THROW(lCollection->GetItem(3), EArgumentOutOfRangeException);
  EXPECT_THROW(lCollection->GetItem(-1), EArgumentOutOfRangeException);

  // With a base folder, a bare name is placed inside it, while an absolute path is taken as it is.
  const Ref<TItemIdListCollection> lBased = Make<TItemIdListCollection>(Make<TQivItemIdList>(S("/base")));
  lBased->AddStrings({S("name.txt"), S("/elsewhere/x")});
  EXPECT_EQ(lBased->GetItem(0)->Path(), S("/base/name.txt"));
  EXPECT_EQ(lBased->GetItem(1)->Path(), S("/elsewhere/x"));
  // Adding a collection appends its items one by one: 2 + 3 = 5.
  lBased->Add(Ref<IItemIdListCollection>(lCollection));
  EXPECT_EQ(lBased->Count(), 5);
  lBased->Clear();
  EXPECT_EQ(lBased->Count(), 0);
}

TEST(TItemIdListCollectionTest, CommonAncestorAndParent)
{
  QTemporaryDir lDir;
  // An empty argument gives the temporary folder itself, which is the ancestor expected for /a/x
  // and /b/y, as they share nothing below it.
  const auto P = [&](const QString& pRelative) { return lDir.path() + pRelative; };
  for (const char* lFolder : {"/d/x", "/d/y", "/a/x", "/b/y", "/a/b/c/x", "/a/b/y", "/a/b/c/d/z", "/a/b/x"})
    ASSERT_TRUE(QDir().mkpath(P(S(lFolder))));
  struct TCase
  {
    QStringList Paths;
    const char* Ancestor;
    // True only if all items lie directly in one folder. In the third case the parents are /a/b/c,
    // /a/b and /a/b/c/d, so the ancestor is /a/b but the parents differ. A single item yields its
    // parent, not itself.
    bool SameParent;
  } const lCases[] = {{{S("/d/x"), S("/d/y")}, "/d", true},
                      {{S("/a/x"), S("/b/y")}, "", false},
                      {{S("/a/b/c/x"), S("/a/b/y"), S("/a/b/c/d/z")}, "/a/b", false},
                      {{S("/a/b/x")}, "/a/b", true}};
  for (const TCase& lCase : lCases) {
    QStringList lPaths;
    for (const QString& lPath : lCase.Paths)
      lPaths.append(P(lPath));
    const Ref<TItemIdListCollection> lCollection = Collection(lPaths);
    EXPECT_EQ(lCollection->GetLongestCommonAncestor()->Path(), P(S(lCase.Ancestor))) << lCase.Ancestor;
    EXPECT_EQ(lCollection->HaveSameParent(), lCase.SameParent) << lCase.Ancestor;
  }
  // Without items there is no ancestor, and the reference is null.
  EXPECT_FALSE(Make<TItemIdListCollection>()->GetLongestCommonAncestor());
}

TEST(TItemIdListCollectionTest, CommandsRunPerItemOrAreLeftToTheViews)
{
  const Ref<TTestItemIdList> lFirst = Make<TTestItemIdList>(S("/d/x")), lSecond = Make<TTestItemIdList>(S("/d/y"));
  const Ref<TItemIdListCollection> lCollection = Make<TItemIdListCollection>();
  lCollection->InvokeCommand(saOpen); // no items: nothing
  lCollection->Add(Ref<IItemIdList>(lFirst));
  lCollection->InvokeCommand(saOpen);
  EXPECT_EQ(lFirst->Commands.load(), 1);
  lCollection->Add(Ref<IItemIdList>(lSecond));
  // Both items get this command, so the first counts 2 and the second 1.
  lCollection->InvokeCommand(saDefault);
  EXPECT_EQ(lFirst->Commands.load(), 2);
  EXPECT_EQ(lSecond->Commands.load(), 1);
  EXPECT_THROW(lCollection->InvokeCommand(saDelete), ENotSupportedException);
  EXPECT_THROW(Collection({S("/d/x")})->InvokeCommand(saProperties), ENotSupportedException);
  // Still 2 + 1 = 3: the refused commands threw before reaching an item.
  EXPECT_EQ(lFirst->Commands.load() + lSecond->Commands.load(), 3);
}

TEST(TItemIdListCollectionTest, TheArrayIsASnapshotWithACursor)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(QDir(lDir.path()).mkdir(S("a")) && QDir(lDir.path()).mkdir(S("b")) && QDir(lDir.path()).mkdir(S("c")));
  const Ref<TItemIdListCollection> lCollection = Make<TItemIdListCollection>();
  // An empty collection gives no array but throws.
  EXPECT_THROW(lCollection->GetShellItemArray(), EArgumentException);
  // The missing path stays in the array and counts towards its 4 entries; only the cursor's Next
  // leaves it out.
  lCollection->AddStrings(
      {lDir.path() + S("/a"), lDir.path() + S("/missing"), lDir.path() + S("/b"), lDir.path() + S("/c")});
  const Ref<IShellItemArray> lArray = lCollection->GetShellItemArray();
  lCollection->Clear(); // the snapshot keeps its items
  EXPECT_EQ(lArray->GetCount(), 4);
  // Unlike GetItem of the collection, an index past the end gives null here and does not throw.
  EXPECT_FALSE(lArray->GetItemAt(4));
  const Ref<IEnumShellItems> lCursor = lArray->EnumItems();
  const QList<Ref<IItemIdList>> lFirst = lCursor->Next(2); // the invalid item is passed over
  ASSERT_EQ(lFirst.size(), 2);
  EXPECT_EQ(lFirst.at(1)->Name(), S("b"));
  // The clone starts at the beginning, not at the cursor's place: the cursor has only c left,
  // while the clone still returns a, b and c.
  const Ref<IEnumShellItems> lClone = lCursor->Clone();
  EXPECT_EQ(lCursor->Next(10).size(), 1);
  EXPECT_TRUE(lCursor->Next(10).isEmpty());
  EXPECT_EQ(lClone->Next(10).size(), 3);
  lCursor->Reset();
  // Skip counts invalid entries too: a, missing and b are passed, which leaves c. Were only valid
  // items counted, nothing would be left to read.
  lCursor->Skip(3);
  EXPECT_EQ(lCursor->Next(10).at(0)->Name(), S("c"));
  // A collection made from an array takes its items.
  EXPECT_EQ(Make<TItemIdListCollection>(lArray)->Count(), 4);
}

} // namespace

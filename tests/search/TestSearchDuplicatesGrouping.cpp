// The grouping of the duplicate search: the group generator's groups and announcements,
// and the similar-name form of file names.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "search/engine/Search.Duplicates.Grouping.h"
#include "search/engine/Search.Results.h"
#include "tests/search/SearchRowsTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Feeds rows with hand-made keys to the group generator and records what its callback announces.
// The first row of a key waits in silence, the second makes a group that is announced once for
// both, and each later row is announced by itself. TAnnouncements keeps the announced items and
// dissolves their groups when a test ends. The SimilarFileName tests are separate: they compare
// file names with their form after copy suffixes are removed.
class DuplicatesGroupGenerator : public ::testing::Test
{
protected:
  void SetUp() override { SearchRunTest::RegisterSearchServices(); }
};

// Gives all bytes the same value: equal numbers make equal keys, different numbers make keys that
// differ in each byte. A test that needs a closer pair changes one byte afterwards.
TMD5Hash GroupingKey(uint8_t pByte)
{
  TMD5Hash lKey;
  lKey.HashByteArray.fill(pByte);
  return lKey;
}

// Keeps the order of the child list, so a caller also checks the order in which members joined.
// The item must support IHierarchicalParent.
QStringList MemberPaths(const Ref<IHierarchicalObject>& pGroup)
{
  QStringList lPaths;
  for (const Ref<IHierarchicalObject>& lMember : Supports<IHierarchicalParent>(pGroup)->GetChildList()->ToArray())
    lPaths.append(lMember->GetFullPath());
  return lPaths;
}

// What the generator announced, in order: a group as "group:" and its name, a member by
// its path.
struct TAnnouncements
{
  // A group and its members hold each other.
  ~TAnnouncements() { DissolveResultGroups(Items); }
  QStringList Texts;
  // Runs parallel to Texts, as Record appends to both. The references keep announced groups
  // reachable for the checks and for the destructor.
  QList<Ref<IHierarchicalObject>> Items;
  void Record(const Ref<IHierarchicalObject>& pItem)
  {
    Items.append(pItem);
    Texts.append(Supports<IFileGroup>(pItem) ? QStringLiteral("group:") + pItem->GetFormattedString(Own(vt_Name))
                                             : pItem->GetFullPath());
  }
};

} // namespace

TEST_F(DuplicatesGroupGenerator, PairsMakeGroupsFurtherItemsJoinThem)
{
  const Ref<TDuplicatesGroupGenerator> lGenerator = Make<TDuplicatesGroupGenerator>();
  TAnnouncements lSeen;
  // The checks read lSeen right after Add, so an announcement has to arrive before Add returns.
  lGenerator->SetOnNewDuplicateAdded([&lSeen](const Ref<IHierarchicalObject>& pItem) { lSeen.Record(pItem); });
  const Ref<IHierarchicalObject> lFirst = SearchRowsTest::RowOf(QStringLiteral("/d/first.txt"));
  const Ref<IHierarchicalObject> lSecond = SearchRowsTest::RowOf(QStringLiteral("/d/second.txt"));
  const Ref<IHierarchicalObject> lThird = SearchRowsTest::RowOf(QStringLiteral("/e/third.txt"));
  const Ref<IHierarchicalObject> lAlone = SearchRowsTest::RowOf(QStringLiteral("/e/alone.txt"));

  lGenerator->Add(lFirst, GroupingKey(1));
  lGenerator->Add(lAlone, GroupingKey(2));
  EXPECT_TRUE(lSeen.Texts.isEmpty()) << "a key met once waits alone";

  // The second row of key 1 makes the group, which takes this row's name, and the third joins it.
  // Three rows therefore give two announcements: the group and the third path.
  lGenerator->Add(lSecond, GroupingKey(1));
  lGenerator->Add(lThird, GroupingKey(1));
  ASSERT_EQ(lSeen.Texts, (QStringList{QStringLiteral("group:second.txt"), QStringLiteral("/e/third.txt")}));
  const Ref<IHierarchicalObject> lGroup = lSeen.Items.first();
  EXPECT_EQ(MemberPaths(lGroup), (QStringList{QStringLiteral("/d/first.txt"), QStringLiteral("/d/second.txt"),
                                              QStringLiteral("/e/third.txt")}));
  EXPECT_EQ(Supports<IHasParent<Ref<IHierarchicalObject>>>(lAlone)->GetParent(), nullptr);

  // Added again: announced again, still one member of the same group.
  lGenerator->Add(lThird, GroupingKey(1));
  EXPECT_EQ(lSeen.Texts.size(), 3);
  EXPECT_EQ(lSeen.Texts.last(), QStringLiteral("/e/third.txt"));
  EXPECT_EQ(Supports<IHasParent<Ref<IHierarchicalObject>>>(lThird)->GetParent(), lGroup);
  EXPECT_EQ(MemberPaths(lGroup).size(), 3);
}

TEST_F(DuplicatesGroupGenerator, KeysDifferingInOneByteStayApart)
{
  const Ref<TDuplicatesGroupGenerator> lGenerator = Make<TDuplicatesGroupGenerator>();
  TAnnouncements lSeen;
  lGenerator->SetOnNewDuplicateAdded([&lSeen](const Ref<IHierarchicalObject>& pItem) { lSeen.Record(pItem); });
  // Keys equal in the bytes the generator's hashing looks at first, differing in the last.
  TMD5Hash lLeft = GroupingKey(7), lRight = GroupingKey(7);
  // Index 15 is the last of the 16 bytes: the left key is sixteen times 7, the right one fifteen
  // times 7 and then 8.
  lRight.HashByteArray[15] = 8;
  lGenerator->Add(SearchRowsTest::RowOf(QStringLiteral("/a")), lLeft);
  lGenerator->Add(SearchRowsTest::RowOf(QStringLiteral("/b")), lRight);
  EXPECT_TRUE(lSeen.Texts.isEmpty());
  // Completes the pair for the right key only. The row "/a" with the left key must stay out of the
  // group.
  lGenerator->Add(SearchRowsTest::RowOf(QStringLiteral("/c")), lRight);
  EXPECT_EQ(lSeen.Texts, QStringList{QStringLiteral("group:c")});
  EXPECT_EQ(MemberPaths(lSeen.Items.first()), (QStringList{QStringLiteral("/b"), QStringLiteral("/c")}));
}

TEST(SimilarFileName, CopySuffixesAreTakenOff)
{
  struct TCase
  {
    const char* Name;
    const char* Extension;
    const char* Expected;
  };
  // The dot stays even without an extension, so "Track-07" gives "Track.". More than one ending
  // can go: "IMG 0001 V2" loses both " V2" and " 0001". Blanks around the name are removed as
  // well.
  const TCase lCases[] = {
      {"Holiday - copy", ".jpg", "Holiday.jpg"},
      {"Holiday (2)", ".jpg", "Holiday.jpg"},
      {"Holiday_3", ".jpg", "Holiday.jpg"},
      {"Holiday - Kopie (3)", ".jpg", "Holiday.jpg"},
      {"IMG 0001 V2", ".png", "IMG.png"},
      {"Track-07", "", "Track."},
      {"  plain  ", ".txt", "plain.txt"},
      {"plain", "", "plain."},
      {"version v2", ".txt", "version v2.txt"}, // only a capital V counts
      {"P20240101_120000_IMG", ".jpg", "P20240101_120000_IMG.jpg"},
      {"20240101_120000_IMG", ".jpg", "20240101_120000.jpg"},
      {"20240101_120000", ".jpg", "20240101_120000.jpg"}, // rule 4 would leave the date alone
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(SimilarFileName(QString::fromUtf8(lCase.Name), QString::fromUtf8(lCase.Extension)),
              QString::fromUtf8(lCase.Expected))
        << lCase.Name;
}

TEST(SimilarFileName, ItemsAreAskedForTheirNameAndExtension)
{
  // This test does not use the fixture, so it registers the services itself before it makes a row.
  SearchRunTest::RegisterSearchServices();
  const Ref<IHierarchicalObject> lItem = SearchRowsTest::RowOf(QStringLiteral("/photos/Holiday (2).jpeg"));
  EXPECT_EQ(SimilarFileName(Ref<IHierarchicalBase>(lItem)), QStringLiteral("Holiday.jpeg"));
}

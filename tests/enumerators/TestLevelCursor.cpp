// The cursor of the enumerators over a snapshot of their level: the parts taken in order,
// the folder itself before the first item and behind the last, the end that holds until a
// restart, and a step that raises.
#include "enumerators/Qiv.Enumerators.LevelCursor.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TTwoPartLevel = TListedLevelCursor<QList<QString>, std::vector<int>>;

// The items a walk of pLevel meets, as "F:name" (part 0) and "f:number" (part 1).
QStringList WalkLevel(TTwoPartLevel& pLevel)
{
  QStringList lSeen;
  while (pLevel.Step()) {
    EXPECT_FALSE(pLevel.OnFolder());
    if (const QString* lFolder = pLevel.Current<0>()) {
      EXPECT_EQ(pLevel.Current<1>(), nullptr);
      EXPECT_EQ(*lFolder, pLevel.List<0>()[pLevel.Index()]);
      lSeen << QStringLiteral("F:") + *lFolder;
    } else if (const int* lFile = pLevel.Current<1>()) {
      lSeen << QStringLiteral("f:%1").arg(*lFile);
    } else {
      ADD_FAILURE() << "a step answered true on no item";
    }
  }
  return lSeen;
}

struct TLevelCase
{
  const char* Name;
  QList<QString> Folders;
  std::vector<int> Files;
  QStringList Expected;
};

} // namespace

TEST(LevelCursorTest, WalksThePartsInOrderAndEndsOnTheFolder)
{
  const TLevelCase lCases[] = {
      {"empty", {}, {}, {}},
      {"folders only", {QStringLiteral("a"), QStringLiteral("b")}, {}, {QStringLiteral("F:a"), QStringLiteral("F:b")}},
      {"files only", {}, {7, 8, 9}, {QStringLiteral("f:7"), QStringLiteral("f:8"), QStringLiteral("f:9")}},
      {"both", {QStringLiteral("a")}, {7, 8}, {QStringLiteral("F:a"), QStringLiteral("f:7"), QStringLiteral("f:8")}},
  };
  for (const TLevelCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TTwoPartLevel lLevel;
    EXPECT_FALSE(lLevel.IsFilled());
    lLevel.Fill(lCase.Folders, lCase.Files);
    EXPECT_TRUE(lLevel.OnFolder());
    EXPECT_EQ(lLevel.Index(), -1);
    EXPECT_EQ(WalkLevel(lLevel), lCase.Expected);
    // Behind the last item: on the folder, at the end, and a further step changes nothing.
    EXPECT_TRUE(lLevel.OnFolder());
    EXPECT_TRUE(lLevel.AtEnd());
    EXPECT_EQ(lLevel.Index(), -1);
    EXPECT_FALSE(lLevel.Step());
    EXPECT_EQ(lLevel.Current<0>(), nullptr);
    EXPECT_EQ(lLevel.Current<1>(), nullptr);
    // Filled again (a fresh listing), the walk starts over.
    lLevel.Fill(lCase.Folders, lCase.Files);
    EXPECT_FALSE(lLevel.AtEnd());
    EXPECT_EQ(WalkLevel(lLevel), lCase.Expected);
    lLevel.Clear();
    EXPECT_FALSE(lLevel.IsFilled());
    EXPECT_TRUE(lLevel.List<0>().isEmpty());
    EXPECT_TRUE(lLevel.List<1>().empty());
  }
}

TEST(LevelCursorTest, ChangesTheCurrentItemInItsList)
{
  TTwoPartLevel lLevel;
  lLevel.Fill({QStringLiteral("a")}, {1, 2});
  EXPECT_EQ(lLevel.CurrentForChange<0>(), nullptr);
  ASSERT_TRUE(lLevel.Step());
  *lLevel.CurrentForChange<0>() = QStringLiteral("renamed");
  EXPECT_EQ(lLevel.CurrentForChange<1>(), nullptr);
  ASSERT_TRUE(lLevel.Step());
  ASSERT_TRUE(lLevel.Step());
  *lLevel.CurrentForChange<1>() = 20;
  EXPECT_EQ(lLevel.List<0>(), QList<QString>{QStringLiteral("renamed")});
  EXPECT_EQ(lLevel.List<1>(), (std::vector<int>{1, 20}));
}

// The cursor of a level whose rows the enumerator reads itself: each part asked for its
// first item once, then for the next ones, and a part left for the next only when it has
// no further item.
TEST(LevelCursorTest, AsksEachPartForItsFirstItemThenTheNext)
{
  std::vector<std::string> lCalls;
  int lLeft[2] = {2, 1};
  auto lAdvance = [&](int pPart, bool pFirst) {
    lCalls.push_back(std::to_string(pPart) + (pFirst ? "first" : "next"));
    return lLeft[pPart]-- > 0;
  };
  TLevelCursor lCursor(2);
  EXPECT_TRUE(lCursor.OnFolder());
  EXPECT_EQ(lCursor.Part(), -1);
  ASSERT_TRUE(lCursor.Step(lAdvance));
  EXPECT_TRUE(lCursor.InPart(0));
  ASSERT_TRUE(lCursor.Step(lAdvance));
  ASSERT_TRUE(lCursor.Step(lAdvance));
  EXPECT_TRUE(lCursor.InPart(1));
  EXPECT_FALSE(lCursor.Step(lAdvance));
  EXPECT_TRUE(lCursor.OnFolder());
  EXPECT_TRUE(lCursor.AtEnd());
  EXPECT_FALSE(lCursor.Step(lAdvance));
  EXPECT_EQ(lCalls, (std::vector<std::string>{"0first", "0next", "0next", "1first", "1next"}));

  // Restarted, the walk begins with the first part again.
  lCalls.clear();
  lLeft[0] = 0;
  lLeft[1] = 0;
  lCursor.Restart();
  EXPECT_FALSE(lCursor.AtEnd());
  EXPECT_FALSE(lCursor.Step(lAdvance));
  EXPECT_EQ(lCalls, (std::vector<std::string>{"0first", "1first"}));

  // Placed in the second part directly, the next step moves on within it.
  lCalls.clear();
  lLeft[1] = 1;
  lCursor.EnterPart(1);
  EXPECT_FALSE(lCursor.OnFolder());
  EXPECT_TRUE(lCursor.Step(lAdvance));
  EXPECT_EQ(lCalls, (std::vector<std::string>{"1next"}));
}

TEST(LevelCursorTest, AStepThatRaisesStaysInItsPart)
{
  TLevelCursor lCursor(2);
  auto lEmptyThenRaise = [](int pPart, bool) -> bool {
    if (pPart == 1)
      throw std::runtime_error("unreadable row");
    return false;
  };
  EXPECT_THROW(lCursor.Step(lEmptyThenRaise), std::runtime_error);
  EXPECT_TRUE(lCursor.InPart(1));
  EXPECT_FALSE(lCursor.AtEnd());
  // The next step goes on in that part, no longer at its first item.
  bool lFirstAsked = true;
  EXPECT_FALSE(lCursor.Step([&](int pPart, bool pFirst) {
    EXPECT_EQ(pPart, 1);
    lFirstAsked = pFirst;
    return false;
  }));
  EXPECT_FALSE(lFirstAsked);
  EXPECT_TRUE(lCursor.AtEnd());
}

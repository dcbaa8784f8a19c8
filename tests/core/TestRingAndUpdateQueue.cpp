#include "core/containers/Qiv.Generics.Ring.h"
#include "tests/core/ContainerTestTypes.h"

#include <QString>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// ---- Circular list ---------------------------------------------------------------------

TEST(CircularList, NewListTable)
{
  for (int lSize : {0, 1, 4}) {
    SCOPED_TRACE(lSize);
    TCircularList<int> lList(lSize);
    EXPECT_EQ(lList.Count(), 0);
    EXPECT_EQ(lList.Capacity(), lSize);
    EXPECT_EQ(lList.CurrentIndex(), 0);
    EXPECT_EQ(lList.IsFull(), lSize == 0);
  }
}

TEST(CircularList, MoveNextWrapsAfterTheLastSlot)
{
  struct TCase
  {
    int Size;
    int From;
    int To;
  };
  const TCase lCases[] = {{4, 0, 1}, {4, 2, 3}, {4, 3, 0}, {1, 0, 0}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << lCase.Size << ": " << lCase.From);
    TCircularList<int> lList(lCase.Size);
    lList.SetCurrent(lCase.From);
    lList.MoveNext();
    EXPECT_EQ(lList.CurrentIndex(), lCase.To);
  }
}

TEST(CircularList, FillingBringsTheCursorBackAndThenRefuses)
{
  TCircularList<QString> lList(3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(lList.IsFull());
    lList.Add(QString::number(i));
    lList.MoveNext();
  }
  EXPECT_TRUE(lList.IsFull());
  EXPECT_EQ(lList.CurrentIndex(), 0);
  EXPECT_EQ(lList.Current(), QStringLiteral("0"));

  try {
    lList.Add(QStringLiteral("extra"));
    FAIL() << "no error";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Capacity exceeded!"));
  }
  EXPECT_EQ(lList.Current(), QStringLiteral("0")); // the slot under the cursor is kept
  EXPECT_EQ(lList.Count(), 3);

  // A consumer cycles: every slot comes back after Capacity moves.
  QStringList lSeen;
  for (int i = 0; i < 6; ++i) {
    lSeen.append(lList.Current());
    lList.MoveNext();
  }
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0"),
                                QStringLiteral("1"), QStringLiteral("2")}));
}

TEST(CircularList, UseCurrentFreesTheCountNotTheSlot)
{
  TCircularList<int> lList(2);
  lList.Add(10);
  lList.MoveNext();
  lList.Add(20);
  lList.MoveNext();
  ASSERT_TRUE(lList.IsFull());

  EXPECT_EQ(lList.UseCurrent(), 10);
  EXPECT_EQ(lList.Count(), 1);
  EXPECT_EQ(lList.CurrentIndex(), 0);
  EXPECT_EQ(lList.Current(), 10);
  lList.Add(30); // overwrites the same slot
  EXPECT_EQ(lList.Current(), 30);
  EXPECT_TRUE(lList.IsFull());
}

TEST(CircularList, CapacityChanges)
{
  TCircularList<int> lList(4);
  for (int i = 0; i < 3; ++i) {
    lList.Add(i + 1);
    lList.MoveNext();
  }
  try {
    lList.SetCapacity(2);
    FAIL() << "no error";
  } catch (const EArgumentOutOfRangeException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Argument out of range"));
  }
  EXPECT_EQ(lList.Capacity(), 4);

  lList.SetCapacity(3);
  EXPECT_EQ(lList.Capacity(), 3);
  EXPECT_TRUE(lList.IsFull());
  EXPECT_EQ(lList.CurrentIndex(), 0); // the cursor was on the removed slot
  QList<int> lItems;
  for (int i = 0; i < 3; ++i) {
    lItems.append(lList.Current());
    lList.MoveNext();
  }
  EXPECT_EQ(lItems, (QList<int>{1, 2, 3}));

  lList.SetCapacity(5);
  lList.SetCurrent(4);
  EXPECT_EQ(lList.Current(), 0); // a new slot is empty
  EXPECT_THROW(lList.SetCurrent(5), EArgumentOutOfRangeException);
  EXPECT_THROW(TCircularList<int>(0).Current(), EArgumentOutOfRangeException);
}

TEST(CircularList, ReleasesItsItems)
{
  std::atomic<int> lDestroyed{0};
  {
    TCircularList<Ref<IProbe>> lList(2);
    lList.Add(Make<TProbe>(1, &lDestroyed));
    lList.UseCurrent();
    lList.Add(Make<TProbe>(2, &lDestroyed)); // same slot: releases the first
    EXPECT_EQ(lDestroyed.load(), 1);
    lList.MoveNext();
    lList.Add(Make<TProbe>(3, &lDestroyed));
    lList.Clear();
    EXPECT_EQ(lDestroyed.load(), 3);
    EXPECT_EQ(lList.Capacity(), 0);
    lList.SetCapacity(1);
    lList.Add(Make<TProbe>(4, &lDestroyed));
  }
  EXPECT_EQ(lDestroyed.load(), 4);
}

// ---- Update queue ----------------------------------------------------------------------

const QList<TElementOperation> cAllOperations{tvoInvalid, tvoAdd, tvoRemove, tvoChanged, tvoFinished};

TEST(UpdateQueue, TakeAllOfANewQueueAnswersFiveEmptyLists)
{
  Ref<IUpdateQueue<QString>> lQueue = Make<TUpdateQueue<QString>>();
  TElementOperationLists<QString> lBatch = lQueue->TakeAll();
  EXPECT_EQ(lBatch.keys(), cAllOperations);
  for (const QList<QString>& lList : std::as_const(lBatch))
    EXPECT_TRUE(lList.isEmpty());
}

TEST(UpdateQueue, BatchesKeepOrderAndDuplicates)
{
  Ref<IUpdateQueue<QString>> lQueue = Make<TUpdateQueue<QString>>();
  lQueue->Enqueue(tvoAdd, QStringLiteral("a"));
  lQueue->Enqueue(tvoChanged, QStringLiteral("x"));
  lQueue->Enqueue(tvoAdd, QStringLiteral("b"));
  lQueue->Enqueue(tvoAdd, QStringLiteral("a"));

  TElementOperationLists<QString> lFirst = lQueue->TakeAll();
  lQueue->Enqueue(tvoRemove, QStringLiteral("late"));
  TElementOperationLists<QString> lSecond = lQueue->TakeAll();

  EXPECT_EQ(lFirst.keys(), cAllOperations);
  EXPECT_EQ(lFirst.value(tvoAdd), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
  EXPECT_EQ(lFirst.value(tvoChanged), QStringList{QStringLiteral("x")});
  EXPECT_TRUE(lFirst.value(tvoRemove).isEmpty());

  EXPECT_EQ(lSecond.keys(), cAllOperations);
  EXPECT_EQ(lSecond.value(tvoRemove), QStringList{QStringLiteral("late")});
  EXPECT_TRUE(lSecond.value(tvoAdd).isEmpty());
}

TEST(UpdateQueue, ClearDropsAndReleasesEverything)
{
  std::atomic<int> lDestroyed{0};
  Ref<IUpdateQueue<Ref<IProbe>>> lQueue = Make<TUpdateQueue<Ref<IProbe>>>();
  for (TElementOperation lOperation : cAllOperations)
    lQueue->Enqueue(lOperation, Make<TProbe>(lOperation, &lDestroyed));
  lQueue->Clear();
  EXPECT_EQ(lDestroyed.load(), 5);
  TElementOperationLists<Ref<IProbe>> lBatch = lQueue->TakeAll();
  EXPECT_EQ(lBatch.size(), 5);
  for (const auto& lList : std::as_const(lBatch))
    EXPECT_TRUE(lList.isEmpty());
}

TEST(UpdateQueue, RefusesAnOperationOutsideTheEnumeration)
{
  Ref<IUpdateQueue<int>> lQueue = Make<TUpdateQueue<int>>();
  EXPECT_THROW(lQueue->Enqueue(static_cast<TElementOperation>(5), 1), EArgumentOutOfRangeException);
  EXPECT_EQ(lQueue->TakeAll().size(), 5);
}

} // namespace

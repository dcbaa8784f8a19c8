// Statistics arrays shared between threads: adding, creating entries, grouping readers
// and merging arrays from several threads at once.
#include "classification/Qiv.FileTypeGroups.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Six spellings that fold into four entries: .txt and .TXT share one, .jpg and .Jpg share one, the
// empty key gets its own, and .iso stands alone. Changing this list changes the 4 expected below.
const QString cKeys[] = {QStringLiteral(".txt"), QStringLiteral(".TXT"), QStringLiteral(".jpg"),
                         QStringLiteral(".Jpg"), QStringLiteral(""),     QStringLiteral(".iso")};

// Answers -1 for a key without an entry, so a missing entry can't be mistaken for one of size 0.
int64_t SizeOfKey(const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey)
{
  Ref<IBasicSizeData> lEntry;
  return pArray->TryGetValue(pKey, lEntry) ? lEntry->GetSize() : -1;
}

TEST(AssocSizeArrayConcurrency, AddsFromManyThreadsSumExactly)
{
  TModelSettingsScope lScope;
  constexpr int cRounds = 2000;
  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
  std::atomic<bool> lDone{false};
  std::thread lReader([&] {
    // Lists and sorts while the scan adds, as the main thread does.
    while (!lDone.load()) {
      const QStringList lKeys = TCustomAssocSizeArray::GetKeysSorted(lArray, Own(vt_Size));
      // The reader can meet the array while some keys are still missing, so an upper bound is the
      // strongest claim that holds here.
      EXPECT_LE(lKeys.size(), 4);
      lArray->GetFormattedString(QStringLiteral(".txt"), Own(vt_Size), TSizeFormat::Default(), nullptr);
    }
  });
  RunOnThreads(cThreads, [&](int pThread) {
    // The start index shifts with the thread: in round 0 thread 0 adds .txt and thread 1 adds
    // .TXT, so one entry is reached under two spellings from two threads.
    for (int i = 0; i < cRounds; ++i)
      lArray->AddSizes(cKeys[(i + pThread) % std::size(cKeys)], FileOf(1 + pThread, 4096));
  });
  // Must come before the join, because the reader loops until it sees the flag.
  lDone = true;
  lReader.join();

  EXPECT_EQ(lArray->GetCount(false), 4); // .txt, .jpg, ".", .iso
  int64_t lExpectedTotal = 0;
  // Thread t adds files of 1 + t bytes. With four threads, for example, that would make 2000 * (1
  // + 2 + 3 + 4) = 20000; a lost update makes the sum fall short.
  for (int t = 0; t < cThreads; ++t)
    lExpectedTotal += int64_t(cRounds) * (1 + t);
  int64_t lTotal = 0;
  int64_t lFiles = 0;
  Ref<IEnumerator<TSizeArrayPair>> lPairs = lArray->GetEnumerator();
  while (lPairs->MoveNext()) {
    lTotal += lPairs->GetCurrent().Value->GetSize();
    lFiles += lPairs->GetCurrent().Value->GetFiles();
  }
  EXPECT_EQ(lTotal, lExpectedTotal);
  EXPECT_EQ(lFiles, int64_t(cThreads) * cRounds);
  EXPECT_EQ(lArray->GetKeys(true).size(), 4);
}

TEST(AssocSizeArrayConcurrency, OneEntryPerKeyWhenCreatedAtOnce)
{
  TModelSettingsScope lScope;
  // The race to create the entry exists once per array, so each round starts with a new one.
  for (int lRound = 0; lRound < 20; ++lRound) {
    Ref<ICustomAssocSizeArray> lArray = Make<TUserSizeArray>();
    // Sized beforehand, so the threads write to separate slots and the vector doesn't grow under
    // them.
    std::vector<Ref<IBasicSizeData>> lSeen(cThreads);
    RunOnThreads(cThreads, [&](int pThread) { lSeen[pThread] = lArray->GetOrCreate(QStringLiteral("anna")); });
    // Every thread got the one entry: a file added through each view lands in it.
    for (const Ref<IBasicSizeData>& lEntry : lSeen)
      lEntry->Add(Make<TBasicSizeData>(int64_t(1)));
    EXPECT_EQ(lArray->GetCount(false), 1);
    EXPECT_EQ(SizeOfKey(lArray, QStringLiteral("anna")), cThreads);
  }
}

TEST(AssocSizeArrayConcurrency, MergesPerThreadArraysIntoOne)
{
  TModelSettingsScope lScope;
  constexpr int cFilesPerThread = 500;
  Ref<ICustomAssocSizeArray> lTotal = Make<TExtensionSizeArray>();
  RunOnThreads(cThreads, [&](int pThread) {
    // Each folder counts into its own array, then carries it to the total.
    Ref<ICustomAssocSizeArray> lOwn = Make<TExtensionSizeArray>();
    for (int i = 0; i < cFilesPerThread; ++i)
      lOwn->AddSizes(i % 2 ? QStringLiteral(".a") : QStringLiteral(".B"), FileOf(2, 4096));
    // The Subtract follows this thread's own Add, so what it takes away is already in the total.
    // The three calls together leave lOwn counted once.
    lTotal->Add(lOwn);
    lTotal->Subtract(lOwn);
    lTotal->Add(lOwn);
  });
  // Odd i gives .a and even i gives .B: 250 files of 2 bytes for each key, hence 500 bytes per
  // thread, which happens to equal cFilesPerThread.
  EXPECT_EQ(SizeOfKey(lTotal, QStringLiteral(".a")), int64_t(cThreads) * cFilesPerThread);
  EXPECT_EQ(SizeOfKey(lTotal, QStringLiteral(".b")), int64_t(cThreads) * cFilesPerThread);
  EXPECT_EQ(lTotal->GetKeys(true).size(), 2);
}

TEST(AssocSizeArrayConcurrency, GroupChildListIsMadeOnce)
{
  for (int lRound = 0; lRound < 20; ++lRound) {
    Ref<TSizeDataGroup> lGroup = Make<TSizeDataGroup>(QStringLiteral("Group"));
    std::vector<Ref<IConcurrentList<Ref<IBasicSizeData>>>> lLists(cThreads);
    RunOnThreads(cThreads, [&](int pThread) {
      lLists[pThread] = lGroup->GetChildList();
      lLists[pThread]->Add(Make<TNamedSizeData>(QString::number(pThread)));
    });
    for (const auto& lList : lLists)
      EXPECT_EQ(lList, lLists.front());
    // Each thread added one child, so a second list made by a losing thread would leave this count
    // short.
    EXPECT_EQ(lGroup->GetChildList()->GetCount(), cThreads);
  }
}

TEST(AssocSizeArrayConcurrency, SettingsSnapshotsChangeWhileRead)
{
  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
  lArray->AddSizes(QStringLiteral(".a"), FileOf(10, 20));
  // Against this 40, the entry's size of 10 gives 250000 and its allocated 20 gives 500000, in
  // millionths. Both are accepted, since a reader can't know which settings are in force.
  Ref<IBasicSizeData> lParent = Make<TBasicSizeData>(int64_t(40));
  std::atomic<bool> lDone{false};
  std::thread lWriter([&] {
    for (int i = 0; !lDone.load(); ++i) {
      TModelSettings lSettings;
      lSettings.DefaultViewTypeForPercent = Own(i % 2 ? vt_Size : vt_Allocated);
      // A whole new snapshot replaces the old one; settings in use aren't edited in place, so a
      // reader works with the one or the other.
      TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lSettings));
    }
  });
  RunOnThreads(4, [&](int) {
    for (int i = 0; i < 2000; ++i) {
      const int64_t lShare = lArray->GetValue(QStringLiteral(".a"), Own(vt_Percent), lParent);
      EXPECT_TRUE(lShare == 250000 || lShare == 500000) << lShare;
    }
  });
  lDone = true;
  lWriter.join();
  // Comes after the join, or the writer could put its settings back and they would stay in force
  // for later tests.
  TModelSettings::SetCurrent(nullptr);
}

// Group sums on many threads at once, each over keys no other thread has, alternating
// between two group lists: the shared key-to-group table grows and is replaced meanwhile.
TEST(AssocSizeArrayConcurrency, GroupSumsWhileTheKeyTableGrowsAndChanges)
{
  TModelSettingsScope lScope;
  constexpr int cKeysPerKind = 40;
  constexpr int cRounds = 30;
  Ref<TFileTypeGroups> lFirst = Make<TFileTypeGroups>();
  lFirst->AddGroup(QStringLiteral("Even"), QStringLiteral("*.e*"), QString(), QString());
  lFirst->AddGroup(QStringLiteral("Odd"), QStringLiteral("*.o*"), QString(), QString());
  // The catch-all stands last and is expected to get what the groups before it leave over, here
  // .txt with 1000 bytes.
  lFirst->AddGroup(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString());
  Ref<TFileTypeGroups> lSecond = Make<TFileTypeGroups>();
  lSecond->AddGroup(QStringLiteral("Text"), QStringLiteral("*.txt"), QString(), QString());
  lSecond->AddGroup(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString());
  const auto lSum = [](const Ref<ICustomAssocSizeArray>& pArray, const Ref<TFileTypeGroups>& pGroups,
                       const char* pGroup) {
    return TExtensionSizeArray::CalculateSizeDataForGroup(pArray, pGroups->GetGroupByCaption(QString::fromUtf8(pGroup)),
                                                          Own(vt_Size), pGroups);
  };
  std::atomic<int> lWrong{0};
  RunOnThreads(cThreads, [&](int pThread) {
    Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
    lArray->AddSizes(QStringLiteral(".txt"), FileOf(1000, 0));
    for (int r = 0; r < cRounds; ++r) {
      // Two new keys of this thread each round.
      for (int i = r * cKeysPerKind / cRounds; i < (r + 1) * cKeysPerKind / cRounds; ++i) {
        lArray->AddSizes(QStringLiteral(".e%1_%2").arg(pThread).arg(i), FileOf(1, 0));
        lArray->AddSizes(QStringLiteral(".o%1_%2").arg(pThread).arg(i), FileOf(2, 0));
      }
      // Keys of one kind added so far, by the same integer division as the loop bounds, so no
      // index is skipped or repeated: 1 after round 0, 2 after round 1, 4 after round 2 and 40 at
      // the end.
      const int64_t lKeys = (r + 1) * cKeysPerKind / cRounds;
      // For the same r, neighbouring threads use different group lists, so the shared table is
      // wanted for both. Even keys hold 1 byte and odd keys 2, which makes 2 * lKeys for Odd and 3
      // * lKeys for Other in the second list.
      const bool lRight = (r + pThread) % 2 == 0
                              ? lSum(lArray, lFirst, "Even") == lKeys && lSum(lArray, lFirst, "Odd") == 2 * lKeys &&
                                    lSum(lArray, lFirst, "Other") == 1000
                              : lSum(lArray, lSecond, "Text") == 1000 && lSum(lArray, lSecond, "Other") == 3 * lKeys;
      if (!lRight)
        ++lWrong;
    }
  });
  EXPECT_EQ(lWrong.load(), 0);
}

} // namespace

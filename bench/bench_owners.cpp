// Owner names for 1,000,000 files of 50 owners, read from 1 and 8 threads: by user id (the
// owner columns and statistics) and by SID (the owner road of the enumerators). After an
// id's first lookup the name comes from a cache read without a lock and without a system
// call. The owners are the user ids 0 to 49: the accounts of those that exist, and the SID
// texts of the others, through the same cache. A map under one mutex, as the cache used
// to be read, is measured beside them for comparison.
#include "core/files/Qiv.IO.Files.h"
#include "enumerators/Qiv.Security.Sid.h"
#include "platform/Platform.Accounts.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t cFiles = 1000000;
constexpr uint32_t cOwners = 50;

// The owner of each file: a spread of the 50 ids.
const std::vector<uint32_t>& FileOwners()
{
  static const std::vector<uint32_t> sOwners = [] {
    std::vector<uint32_t> lOwners(cFiles);
    uint32_t lState = 12345;
    for (uint32_t& lOwner : lOwners) {
      lState = lState * 1664525u + 1013904223u;
      lOwner = (lState >> 8) % cOwners;
    }
    return lOwners;
  }();
  return sOwners;
}

// Calls pName(owner) for every file, the files split evenly over pThreads threads;
// answers the total length of the names (so that nothing is optimised away).
template <typename TName>
int64_t NameAll(int pThreads, const TName& pName)
{
  const std::vector<uint32_t>& lOwners = FileOwners();
  std::vector<int64_t> lLengths(size_t(pThreads), 0);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < pThreads; ++t)
    lThreads.emplace_back([&, t] {
      const size_t lBegin = cFiles * size_t(t) / size_t(pThreads);
      const size_t lEnd = cFiles * size_t(t + 1) / size_t(pThreads);
      int64_t lLength = 0;
      for (size_t i = lBegin; i < lEnd; ++i)
        lLength += pName(lOwners[i]).size();
      lLengths[size_t(t)] = lLength;
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  int64_t lTotal = 0;
  for (int64_t lLength : lLengths)
    lTotal += lLength;
  return lTotal;
}

void Report(benchmark::State& pState, int64_t pLength)
{
  pState.counters["names/s"] =
      benchmark::Counter(static_cast<double>(pState.iterations() * cFiles), benchmark::Counter::kIsRate);
  pState.counters["chars"] = static_cast<double>(pLength);
}

void BM_OwnerNameById(benchmark::State& pState)
{
  const int lThreads = static_cast<int>(pState.range(0));
  int64_t lLength = 0;
  for (auto _ : pState)
    lLength = NameAll(lThreads, [](uint32_t pUser) {
      QString lName;
      TFile::UserNameOrSid(pUser, lName);
      return lName;
    });
  Report(pState, lLength);
}
BENCHMARK(BM_OwnerNameById)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OwnerNameBySid(benchmark::State& pState)
{
  std::vector<TSidPtr> lSids;
  for (uint32_t lUser = 0; lUser < cOwners; ++lUser)
    lSids.emplace_back(CreateUserSid(lUser));
  const int lThreads = static_cast<int>(pState.range(0));
  int64_t lLength = 0;
  for (auto _ : pState)
    lLength = NameAll(lThreads, [&](uint32_t pUser) {
      return TSID2Username::GetLogonName(lSids[pUser].get(), QString()).ToString();
    });
  Report(pState, lLength);
}
BENCHMARK(BM_OwnerNameBySid)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// For comparison: the names in a map read under one mutex shared by all threads.
void BM_OwnerNameUnderOneLock(benchmark::State& pState)
{
  QHash<uint32_t, QString> lNames;
  for (uint32_t lUser = 0; lUser < cOwners; ++lUser) {
    QString lName;
    UserNameOrSid(lUser, lName);
    lNames.insert(lUser, lName);
  }
  std::mutex lLock;
  const int lThreads = static_cast<int>(pState.range(0));
  int64_t lLength = 0;
  for (auto _ : pState)
    lLength = NameAll(lThreads, [&](uint32_t pUser) {
      std::lock_guard lGuard(lLock);
      return lNames.value(pUser);
    });
  Report(pState, lLength);
}
BENCHMARK(BM_OwnerNameUnderOneLock)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

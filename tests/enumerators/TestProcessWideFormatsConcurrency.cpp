// The process-wide text formats are set on one thread while scan threads read them, and
// the enumerator registry is read while a class is still being registered.
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Security.AccessControl.h"
#include "enumerators/Qiv.Security.User.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(ProcessWideFormatsConcurrency, ReadersSeeOnlyFormatsThatWereSet)
{
  std::atomic<bool> lStop{false};
  std::atomic<int> lBadReads{0};
  std::vector<std::thread> lReaders;
  for (int i = 0; i < 3; ++i)
    lReaders.emplace_back([&] {
      while (!lStop.load()) {
        const TAclStringFormat lAcl = CurrentAclStringFormat();
        const TUsernameFormat lUser = CurrentUsernameFormat();
        if (lAcl != UnixEnhanced && lAcl != BitVector)
          ++lBadReads;
        if (lUser != unfUsernameOnly && lUser != unfFullName)
          ++lBadReads;
      }
    });
  for (int i = 0; i < 2000; ++i) {
    SetCurrentAclStringFormat(i % 2 ? BitVector : UnixEnhanced);
    SetCurrentUsernameFormat(i % 2 ? unfFullName : unfUsernameOnly);
  }
  lStop = true;
  for (std::thread& lReader : lReaders)
    lReader.join();
  EXPECT_EQ(lBadReads.load(), 0);
  SetCurrentAclStringFormat(UnixEnhanced);
  SetCurrentUsernameFormat(unfUsernameOnly);
}

template <int N>
struct TNumberedEnumerator
{
  static QString ProtocolPrefix() { return QStringLiteral("p%1:").arg(N); }
};

template <int... N>
void RegisterNumbered(THierarchicalEnumeratorRegistry& pRegistry, std::integer_sequence<int, N...>)
{
  (pRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TNumberedEnumerator<N>>(), false), ...);
}

TEST(ProcessWideFormatsConcurrency, RegistryReadersSeeAPrefixOfTheRegistrations)
{
  constexpr int cCount = 64;
  THierarchicalEnumeratorRegistry lRegistry;
  std::atomic<bool> lStop{false};
  std::atomic<int> lBadLists{0};
  std::vector<std::thread> lReaders;
  for (int i = 0; i < 3; ++i)
    lReaders.emplace_back([&] {
      while (!lStop.load()) {
        const QStringList lProtocols = lRegistry.GetKnownEnumeratorsProtocols();
        for (int j = 0; j < lProtocols.size(); ++j)
          if (lProtocols[j] != QStringLiteral("p%1:").arg(j))
            ++lBadLists;
      }
    });
  RegisterNumbered(lRegistry, std::make_integer_sequence<int, cCount>());
  lStop = true;
  for (std::thread& lReader : lReaders)
    lReader.join();
  EXPECT_EQ(lBadLists.load(), 0);
  EXPECT_EQ(lRegistry.GetKnownEnumeratorsProtocols().size(), cCount);
}

} // namespace

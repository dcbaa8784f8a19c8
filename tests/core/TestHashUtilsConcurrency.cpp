#include "core/system/Qiv.HashUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "tests/core/FileTestSupport.h"

#include <QCryptographicHash>
#include <atomic>
#include <thread>
#include <vector>

namespace {

class HashConcurrency : public TFileTestFolder
{
};

// Each thread hashes the shared file and a file of its own that shrinks while it is
// mapped: the read error of one thread is raised in that thread only.
TEST_F(HashConcurrency, ThreadsHashAndFailIndependently)
{
  constexpr int cThreads = 6;
  const int64_t lPage = TSystem::GetMemoryAllocationGranularity();
  QByteArray lContent(8 * lPage + 17, Qt::Uninitialized);
  for (qsizetype lIndex = 0; lIndex < lContent.size(); ++lIndex)
    lContent[lIndex] = static_cast<char>(lIndex % 253);
  const QString lShared = PathOf(QStringLiteral("shared"));
  WriteFile(lShared, lContent);
  const QString lExpected = QString::fromLatin1(QCryptographicHash::hash(lContent, QCryptographicHash::Md5).toHex());
  QStringList lOwn;
  for (int lIndex = 0; lIndex < cThreads; ++lIndex) {
    lOwn.append(PathOf(QStringLiteral("own-%1").arg(lIndex)));
    WriteFile(lOwn.last(), lContent);
  }
  std::atomic<int> lWrong{0};
  std::atomic<int> lReadErrors{0};
  std::atomic<IComparer<TMD5Hash>*> lComparer{nullptr};
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lThreads.emplace_back([&, lThread] {
      while (!lGo.load())
        std::this_thread::yield();
      IComparer<TMD5Hash>* lExpectedComparer = nullptr;
      const Ref<IComparer<TMD5Hash>> lInstance = TMD5Comparer::GetInstance();
      if (!lComparer.compare_exchange_strong(lExpectedComparer, lInstance.get()) &&
          lExpectedComparer != lInstance.get())
        ++lWrong;
      for (int lRound = 0; lRound < 5; ++lRound)
        if (TMD5::Calculate(lShared, false) != lExpected)
          ++lWrong;
      const QString& lPath = lOwn.at(lThread);
      const Ref<IReadOnlyMemoryMappedFile> lFile =
          Make<TReadOnlyMemoryMappedFile>(TFileHandle::Construct(lPath), static_cast<uint32_t>(lContent.size()));
      if (::truncate(EncodeFileName(lPath).constData(), lPage) != 0)
        ++lWrong;
      try {
        TMD5::Calculate(lFile, 0);
      } catch (const EQivCryptHashException&) {
        ++lReadErrors;
      }
    });
  lGo = true;
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lReadErrors.load(), cThreads);
}

} // namespace

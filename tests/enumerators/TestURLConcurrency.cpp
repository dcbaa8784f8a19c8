// The enumerator factory parses addresses on every scan thread at once: parsing, building
// the text form and splitting wildcards share nothing between threads.
#include "enumerators/Qiv.Net.URL.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Everything one address gives, as one text.
QString Digest(const QString& pAddress)
{
  TURL lUrl;
  if (!TURL::TryParse(pAddress, lUrl))
    return QStringLiteral("no address");
  QString lWildcard;
  const QString lFolder = TURL::SplitPathWithWildCards(pAddress, lWildcard);
  return QStringList{lUrl.AsUrl(),
                     lUrl.AsUnc(),
                     lFolder,
                     lWildcard,
                     TURL::StripCredentials(pAddress),
                     QString::number(TURL::LooksLikeWebDavOrHTTP(pAddress))}
      .join(QLatin1Char('|'));
}

TEST(TURLConcurrency, ThreadsParsingAtOnceGetTheSingleThreadedResults)
{
  const QStringList lAddresses{
      QStringLiteral("ssh://user:p%40ss@host:2222/home/*.txt"),
      QStringLiteral("https://host/dir/page.aspx?id=5"),
      QStringLiteral("s3://KEY:SECRET/bucket/a?b"),
      QStringLiteral("file:///home/u/a+b"),
      QStringLiteral("https://[fe80::1]:8443/x"),
      QStringLiteral("ssh://us@er:pw@host/x"),
      QStringLiteral("\\\\host@SSL\\DavWWWRoot\\x"),
      QStringLiteral("/home/u"),
  };
  QStringList lExpected;
  for (const QString& lAddress : lAddresses)
    lExpected.append(Digest(lAddress));

  constexpr int cThreads = 4;
  std::latch lStart(cThreads);
  std::atomic<int> lMismatches{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&] {
      lStart.arrive_and_wait();
      for (int lRound = 0; lRound < 200; ++lRound)
        for (qsizetype i = 0; i < lAddresses.size(); ++i)
          if (Digest(lAddresses[i]) != lExpected[i])
            ++lMismatches;
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lMismatches.load(), 0);
}

} // namespace

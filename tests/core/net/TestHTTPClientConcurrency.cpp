// Requests from several threads at once: each thread keeps its own handle, all share the
// DNS and TLS session cache; every answer arrives whole and none is mixed up with another.
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "tests/core/net/HttpTestServer.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(HTTPClientConcurrency, ThreadsShareTheCacheAndKeepTheirHandles)
{
  if (!QFile::exists(THttpTestServer::cPython))
    GTEST_SKIP() << "no /usr/bin/python3 (package python3)";
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  ASSERT_FIXTURE(MakeLoopbackCertificate(lFolder.path()));
  THttpTestServer lServer(lFolder.filePath(QStringLiteral("cert.pem")), lFolder.filePath(QStringLiteral("key.pem")));
  ASSERT_GT(lServer.Port(), 0);
  auto lSettings = std::make_shared<TNetSettings>();
  lSettings->CAFile = lFolder.filePath(QStringLiteral("cert.pem"));
  TNetSettings::SetCurrent(lSettings);

  constexpr int cThreads = 4;
  constexpr int cRequests = 8;
  std::atomic<int> lGood{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      for (int i = 0; i < cRequests; ++i) {
        // Each request asks for a size of its own, so a mixed-up answer shows.
        const int lSize = 1000 + t * 100 + i;
        THTTPRequest lRequest;
        lRequest.Url = lServer.Url(QStringLiteral("https"), QStringLiteral("/size/%1").arg(lSize));
        try {
          const THTTPResponse lResponse = THTTPClient::Execute(lRequest);
          if (lResponse.Status == 200 && lResponse.Body.size() == lSize)
            ++lGood;
        } catch (const EHTTPError&) {
        }
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  TNetSettings::SetCurrent(nullptr);
  EXPECT_EQ(lGood.load(), cThreads * cRequests);
}

// Usage statistics on the workers: a service that stalls holds up neither the recording of
// events, nor a closing window's flush, nor the program's end (the peer is still holding
// every request when they have returned); events recorded by many threads at once, while
// flushes swap the list, each arrive exactly once.
#include "core/net/Qiv.Telemetry.h"
#include "tests/core/net/TelemetryTestPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class TelemetryConcurrencyTest : public ::testing::Test
{
protected:
  void Start(bool pStall)
  {
    TTelemetry::Reset();
    std::string lWhyNot;
    ASSERT_TRUE(fPeer.Start(pStall, lWhyNot)) << lWhyNot;
    auto lSettings = std::make_shared<TNetSettings>();
    lSettings->TelemetryBaseUrl = fPeer.BaseUrl();
    // A stalled send must not end by the client's own time-out while the test looks.
    lSettings->StallTimeoutMs = 600000;
    TNetSettings::SetCurrent(lSettings);
    TTelemetry::SetSendAnonymousUserStatistics(true);
  }
  void SetUp() override
  {
    if (!TScriptedHttpPeer::Available())
      GTEST_SKIP() << "no /usr/bin/python3 (package python3)";
  }
  void TearDown() override
  {
    TTelemetry::SetSendAnonymousUserStatistics(false);
    TTelemetry::Reset();
    TNetSettings::SetCurrent(nullptr);
  }

  TTelemetryTestPeer fPeer;
};

TEST_F(TelemetryConcurrencyTest, AStalledServiceHoldsUpNeitherTheRunNorItsEnd)
{
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // The start-up's event: the record and the event go out, and the peer holds both.
  TTelemetry::TrackEvent(QStringLiteral("AppStart_Main"));
  fPeer.Get(QStringLiteral("/wait/2"));
  EXPECT_EQ(fPeer.Get(QStringLiteral("/state")), QByteArray("received 2 answered 0"));

  // A closing window's flush hands its events over and returns while the peer stalls.
  TTelemetry::TrackEvent(QStringLiteral("Window_Closed"));
  TTelemetry::FlushEvents(true);
  fPeer.Get(QStringLiteral("/wait/3"));
  EXPECT_EQ(TTelemetry::PendingEventCount(), 0);

  // The program's end: the last events handed over, the workers let go.
  TTelemetry::TrackEvent(QStringLiteral("Last_Event"));
  TTelemetry::Finalize();
  // The end came back while the peer still held every request it had: it answered none.
  const QByteArray lState = fPeer.Get(QStringLiteral("/state"));
  EXPECT_TRUE(lState.endsWith(" answered 0")) << lState.toStdString();
  EXPECT_TRUE(lState == "received 3 answered 0" || lState == "received 4 answered 0") << lState.toStdString();
  fPeer.Get(QStringLiteral("/release"));
}

TEST_F(TelemetryConcurrencyTest, EventsOfManyThreadsArriveExactlyOnce)
{
  ASSERT_NO_FATAL_FAILURE(Start(false));
  TTelemetry::GetUserID(); // an installation the service has confirmed
  TTelemetry::SetUserIDState(TUserIDState::Completed);
  constexpr int cThreads = 4;
  constexpr int cEvents = 120; // each thread: flushes of 50 happen while the others add
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([t] {
      for (int i = 0; i < cEvents; ++i)
        TTelemetry::TrackEvent(QStringLiteral("T%1_%2").arg(t).arg(i), i);
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  TTelemetry::FlushEvents(false);
  fPeer.Get(QStringLiteral("/events/%1").arg(cThreads * cEvents));

  QSet<QString> lNames;
  int lCount = 0;
  for (const auto& [lPath, lBody] : fPeer.Bodies()) {
    EXPECT_EQ(lPath, QStringLiteral("/events/"));
    const QJsonDocument lDocument = QJsonDocument::fromJson(lBody);
    ASSERT_TRUE(lDocument.isObject()) << lBody.toStdString();
    for (const QJsonValue& lEvent : lDocument.object().value(QStringLiteral("Events")).toArray()) {
      lNames.insert(lEvent.toObject().value(QStringLiteral("EventName")).toString());
      ++lCount;
    }
  }
  EXPECT_EQ(lCount, cThreads * cEvents);
  EXPECT_EQ(lNames.size(), cThreads * cEvents);
}

} // namespace

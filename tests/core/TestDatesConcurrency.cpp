// Formatting and converting dates on several threads at once: the locale settings are built
// on first use by whichever thread comes first and shared afterwards.
#include "core/time/Qiv.DateUtils.h"

#include <QLocale>
#include <thread>
#include <vector>

namespace {

TEST(DatesConcurrency, FirstUseOfTheLocaleSettingsFromManyThreads)
{
  constexpr int cThreads = 8;
  const TDateTime lValue = EncodeDateTime(2024, 5, 6, 19, 5, 3, 0);
  std::vector<QString> lTexts(cThreads);
  std::vector<QString> lStamps(cThreads);
  {
    std::vector<std::jthread> lWorkers;
    for (int i = 0; i < cThreads; ++i) {
      lWorkers.emplace_back([i, lValue, &lTexts, &lStamps] {
        for (int lRound = 0; lRound < 50; ++lRound) {
          lTexts[i] = TDateUtils::DateTimeToString(lValue, dfDateTimeLong, false);
          const TQivFileTime lFileTime = TQivFileTime::FromLocalDateTime(lValue);
          lStamps[i] = TDateUtils::GetPrefixByDateTime(lFileTime.ToLocalDateTime());
        }
      });
    }
  }
  const QString lExpected = TDateUtils::DateTimeToString(lValue, dfDateTimeLong, false);
  for (int i = 0; i < cThreads; ++i) {
    EXPECT_EQ(lTexts[i], lExpected);
    EXPECT_EQ(lStamps[i], QStringLiteral("2024-05-06_19-05-03"));
  }
}

} // namespace

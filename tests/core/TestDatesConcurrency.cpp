// Formatting and converting dates on several threads at once: the locale settings are built
// on first use by whichever thread comes first and shared afterwards; each thread's own
// snapshot follows a change of the program's date format made on another thread.
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"

#include <QLocale>
#include <future>
#include <optional>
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

// A worker formats a date, the main thread changes the program's short date format, and the
// worker's next cell has the new format: in a locale scope (where the locale is not read
// again) and outside one.
class TFormatSettingsFollowChanges : public ::testing::TestWithParam<bool>
{
protected:
  void TearDown() override { TFormatSettings::SetProgramShortDateFormat(QString(), QChar()); }
};

TEST_P(TFormatSettingsFollowChanges, ACellAfterAChangeOnAnotherThreadHasTheNewFormat)
{
  const bool lInScope = GetParam();
  const TDateTime lValue = EncodeDateTime(2024, 5, 6, 19, 5, 3, 0);
  TFormatSettings::SetProgramShortDateFormat(QStringLiteral("dd/mm/yyyy"), QLatin1Char('.'));
  std::promise<QString> lBefore;
  std::promise<void> lChanged;
  std::promise<std::pair<QString, QString>> lAfter;
  std::jthread lWorker([&] {
    std::optional<TLocaleScope> lScope;
    if (lInScope)
      lScope.emplace();
    lBefore.set_value(TDateUtils::DateTimeToString(lValue, dfDate, false));
    lChanged.get_future().wait();
    lAfter.set_value(
        {TDateUtils::DateTimeToString(lValue, dfDate, false), TFormatSettings::Current()->ShortDateFormat});
  });
  EXPECT_EQ(lBefore.get_future().get(), QStringLiteral("06.05.2024"));
  TFormatSettings::SetProgramShortDateFormat(QStringLiteral("yyyy/mm/dd"), QLatin1Char('-'));
  lChanged.set_value();
  const auto [lText, lFormat] = lAfter.get_future().get();
  EXPECT_EQ(lText, QStringLiteral("2024-05-06"));
  EXPECT_EQ(lFormat, QStringLiteral("yyyy/mm/dd"));
}

INSTANTIATE_TEST_SUITE_P(Scopes, TFormatSettingsFollowChanges, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& pInfo) {
                           return pInfo.param ? std::string("InALocaleScope") : std::string("OutsideAScope");
                         });

} // namespace

// Texts looked up on other threads while the language changes: each lookup gives the
// English text or the catalogue's, never a mixture or a freed catalogue.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.Localization.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(LocalizationConcurrency, LookupsWhileTheLanguageChanges)
{
  const QByteArray lSaved = qgetenv("KORVALIN_LOCALE_DIR");
  const bool lWasSet = qEnvironmentVariableIsSet("KORVALIN_LOCALE_DIR");
  qputenv("KORVALIN_LOCALE_DIR", EncodeFileName(TestProgramPath(QStringLiteral("locale"))));
  const QString lEnglish = QStringLiteral("Today");
  const QString lTranslated = QStringLiteral("⟦Today⟧");

  std::atomic<bool> lStop{false};
  std::atomic<int> lWrong{0};
  std::atomic<long> lLookups{0};
  std::vector<std::thread> lReaders;
  for (int i = 0; i < 4; ++i)
    lReaders.emplace_back([&] {
      while (!lStop.load()) {
        const QString lText = ResStr("Today");
        if (lText != lEnglish && lText != lTranslated)
          ++lWrong;
        ++lLookups;
      }
    });
  int lSwitches = 0;
  for (int i = 0; i < 200; ++i) {
    TLocalization::SetCurrentLanguage(i % 2 == 0 ? QStringLiteral("xx") : QStringLiteral("en"));
    if (TLocalization::GetCurrentLanguage() == (i % 2 == 0 ? QStringLiteral("xx") : QStringLiteral("en")))
      ++lSwitches;
  }
  lStop = true;
  for (std::thread& lReader : lReaders)
    lReader.join();
  TLocalization::SetCurrentLanguage(QStringLiteral("en"));
  if (lWasSet)
    qputenv("KORVALIN_LOCALE_DIR", lSaved);
  else
    qunsetenv("KORVALIN_LOCALE_DIR");

  EXPECT_EQ(lSwitches, 200);
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(ResStr("Today"), lEnglish);
}

} // namespace

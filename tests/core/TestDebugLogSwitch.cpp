/*
 * Checks how command-line arguments turn the debug log on and which argument becomes its path,
 * then the run-time toggle and the general switch lookup beneath. The main test walks a table,
 * feeding each argument list to TDebug and comparing the active flag and the path. The flag is
 * static, so the fixture turns it off after each of its tests.
 */
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"

#include <gtest/gtest.h>

namespace {

class DebugLogSwitch : public ::testing::Test
{
protected:
  void TearDown() override { TDebug::SetActive(false); }
};

TEST_F(DebugLogSwitch, ReadFromTheArgumentsWithAndWithoutAValue)
{
  struct TCase
  {
    QStringList Arguments; // as QCoreApplication::arguments(): the program first
    bool Active;
    QString Path;
  };
  const QString lProgram = QStringLiteral("/usr/bin/korvalin");
  // Each row holds the arguments, the expected flag and the expected path; {} means that no path
  // is found. The flag and the path are separate answers: "-DEBUGLOG" followed by "-NOGUI" is
  // active without a path.
  const TCase cCases[] = {
      {{lProgram}, false, {}},
      {{lProgram, QStringLiteral("/debuglog")}, true, {}},
      {{lProgram, QStringLiteral("-DEBUGMODE")}, true, {}},
      {{lProgram, QStringLiteral("-DebugLog"), QStringLiteral("/tmp/logs/")}, true, QStringLiteral("/tmp/logs/")},
      {{lProgram, QStringLiteral("-debugmode"), QStringLiteral("/home/u/trace.txt")},
       true,
       QStringLiteral("/home/u/trace.txt")},
      {{lProgram, QStringLiteral("/DEBUGLOG"), QStringLiteral("relative folder")},
       true,
       QStringLiteral("relative folder")},
      // A switch after the switch is no value ("/NOGUI" only while NOGUI is a known switch).
      {{lProgram, QStringLiteral("-DEBUGLOG"), QStringLiteral("-NOGUI")}, true, {}},
      {{lProgram, QStringLiteral("/DEBUGMODE"), QStringLiteral("/NOGUI")}, true, {}},
      // A one-segment absolute path is a value.
      {{lProgram, QStringLiteral("/DEBUGLOG"), QStringLiteral("/srv")}, true, QStringLiteral("/srv")},
      // DEBUGLOG's value wins over DEBUGMODE's.
      {{lProgram, QStringLiteral("-DEBUGMODE"), QStringLiteral("/a/"), QStringLiteral("-DEBUGLOG"),
        QStringLiteral("/b/")},
       true,
       QStringLiteral("/b/")},
      // Not the switch: further characters, no indicator, a doubled indicator, the program itself.
      {{lProgram, QStringLiteral("-DEBUGLOGX")}, false, {}},
      {{lProgram, QStringLiteral("/DEBUGMODE2"), QStringLiteral("/tmp/x/")}, false, {}},
      {{lProgram, QStringLiteral("DEBUGLOG")}, false, {}},
      {{lProgram, QStringLiteral("--DEBUGLOG")}, false, {}},
      {{QStringLiteral("-DEBUGLOG")}, false, {}},
  };
  // Must come before the loop: "/NOGUI" looks like an absolute path, and only the registration
  // marks it as a switch. "/srv" is not registered and so counts as a value.
  TQivCommandLineParser::GetInstance()->RegisterParametersToIgnore({QStringLiteral("NOGUI")}, false);
  for (const TCase& lCase : cCases) {
    // Starts from the opposite of the expected flag, so Initialize has to set it in both
    // directions. For "--DEBUGLOG" the flag is true beforehand and must come out false.
    TDebug::SetActive(!lCase.Active);
    TDebug::Initialize(lCase.Arguments);
    EXPECT_EQ(TDebug::Active(), lCase.Active) << qPrintable(lCase.Arguments.join(QLatin1Char(' ')));
    EXPECT_EQ(TDebug::CommandLineLogPath(lCase.Arguments), lCase.Path)
        << qPrintable(lCase.Arguments.join(QLatin1Char(' ')));
  }
}

TEST_F(DebugLogSwitch, SetActiveChangesTheValueAtRunTime)
{
  // With the program name alone the switch is absent, which gives a known off state to toggle
  // from.
  TDebug::Initialize({QStringLiteral("korvalin")});
  EXPECT_FALSE(TDebug::Active());
  TDebug::SetActive(true);
  EXPECT_TRUE(TDebug::Active());
  TDebug::SetActive(false);
  EXPECT_FALSE(TDebug::Active());
}

TEST(CmdLineSwitches, ValueAfterTheFirstOccurrence)
{
  // The switch occurs twice in different case. The lookup ignores case and takes the value after
  // the first one, "de", not "fr".
  const QStringList lArguments{QStringLiteral("korvalin"), QStringLiteral("-Language"), QStringLiteral("de"),
                               QStringLiteral("-language"), QStringLiteral("fr")};
  EXPECT_TRUE(FindCmdLineSwitch(lArguments, QStringLiteral("LANGUAGE")));
  EXPECT_EQ(FindValueAfterSwitch(lArguments, QStringLiteral("LANGUAGE")), QStringLiteral("de"));
  // A switch in last place has nothing after it, so the value is empty.
  EXPECT_EQ(FindValueAfterSwitch({QStringLiteral("korvalin"), QStringLiteral("-Language")}, QStringLiteral("Language")),
            QString());
  // "de" is among the arguments but carries no switch indicator.
  EXPECT_FALSE(FindCmdLineSwitch(lArguments, QStringLiteral("de")));
}

} // namespace

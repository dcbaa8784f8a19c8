/*
 * Tests the settings object that the front ends have in common: its defaults, the rules of its
 * setters, silent mode and what goes into the settings file. Each test makes its object through
 * the fixture's Create, which names a file in the temporary folder and by default neither reads
 * nor saves it, so files appear where a test calls WriteOptions. Some values, such as the silent
 * flag and the usage-statistics values, belong to the process and not to the object. They outlive
 * an object, so the fixture and the tests set them back themselves.
 */
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/threading/Qiv.SysUtils.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Adds to the base fixture that the process-wide silent flag is off before and after each test;
// left on, it would keep later settings objects from being saved.
class CommonGlobalOptionsTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    TQIVCommonGlobalOptions::SetSilentMode(false);
  }
  void TearDown() override
  {
    TQIVCommonGlobalOptions::SetSilentMode(false);
    TSettingsTestBase::TearDown();
  }

  QString File() const { return fTemp.path() + QStringLiteral("/Common.xml"); }
  // With sbdNever the end of the object writes nothing, so a file that exists afterwards came from
  // an explicit WriteOptions. pRead true loads File() while the object is made.
  Ref<TQIVCommonGlobalOptions> Create(TSaveBeforeDestroy pSave = sbdNever, bool pRead = false) const
  {
    return Make<TQIVCommonGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(File(), pSave, 0, pRead));
  }
};

// Shared by the check after creation and the one after a factory reset, so both are held to the
// same list. A failed ASSERT in here leaves only this function; the calling test goes on.
void ExpectDefaults(TQIVCommonGlobalOptions& pOptions)
{
  EXPECT_EQ(pOptions.ApplicationPath(), TSystem::GetExecutingDir());
  EXPECT_TRUE(pOptions.ApplicationPath().endsWith(QLatin1Char('/')));
  EXPECT_EQ(pOptions.GetMaximumThreads(), 8);
  EXPECT_FALSE(pOptions.GetAlwaysStartAsAdministrator());
  EXPECT_TRUE(pOptions.AskForRestartAsAdministrator());
  EXPECT_EQ(pOptions.GetThreadPriority(), tpNormal);
  EXPECT_EQ(pOptions.SizeFormat(), TSizeFormat::Create(suAuto, 1, iuSizeValues));
  ASSERT_NE(pOptions.RecentlyUsedFilePaths(), nullptr);
  EXPECT_EQ(pOptions.RecentlyUsedFilePaths()->Count(), 0);
  EXPECT_EQ(pOptions.RecentlyUsedFilePaths()->GetMaxEntries(), 10);
  EXPECT_TRUE(pOptions.DoNotDownloadOfflineFiles());
  EXPECT_EQ(pOptions.NextCSATDisplay(), 0.0);
  EXPECT_EQ(pOptions.MessageLevel(), mlSilent);
  EXPECT_TRUE(pOptions.ShowCheckForUpdate());
  ASSERT_NE(pOptions.CheckForUpdateOptions(), nullptr);
  EXPECT_TRUE(pOptions.CheckForUpdateOptions()->IsEmpty());
  EXPECT_EQ(pOptions.DoNotAskAgainList()->GetCount(), 0);
  EXPECT_EQ(pOptions.GetPrinterName(), QString());
  EXPECT_EQ(pOptions.GetPrinterOrientation(), poPortrait);
}

} // namespace

TEST_F(CommonGlobalOptionsTest, DefaultsAfterCreationAndAfterFactoryReset)
{
  const Ref<TQIVCommonGlobalOptions> lOptions = Create();
  EXPECT_EQ(TQIVCommonGlobalOptions::Instance(), lOptions.get());
  ExpectDefaults(*lOptions);

  // Moves the values away from their defaults, for example 3 threads against 8 and mlDebug against
  // mlSilent, so that a value the reset forgets fails the second ExpectDefaults.
  lOptions->SetMaximumThreads(3);
  lOptions->SetAlwaysStartAsAdministrator(true);
  lOptions->SetAskForRestartAsAdministrator(false);
  lOptions->SetThreadPriority(tpIdle);
  lOptions->SetSizeFormat(TSizeFormat::Plain());
  lOptions->RecentlyUsedFilePaths()->Add(QStringLiteral("/tmp"));
  lOptions->SetDoNotDownloadOfflineFiles(false);
  lOptions->SetNextCSATDisplay(45000.5);
  lOptions->SetMessageLevel(mlDebug);
  lOptions->SetShowCheckForUpdate(false);
  lOptions->CheckForUpdateOptions()->SetLastAutomaticCheckForUpdate(45000);
  lOptions->DoNotAskAgainList()->SetItem(QStringLiteral("Ask"), 6);

  lOptions->ResetToFactorySettings();
  ExpectDefaults(*lOptions);
}

TEST_F(CommonGlobalOptionsTest, ThreadPriorityBeyondTimeCriticalIsIgnored)
{
  const Ref<TQIVCommonGlobalOptions> lOptions = Create();
  struct TCase
  {
    int Ordinal;
    TThreadPriority Expected;
  };
  // The rows run in this order on one object, and a refused value leaves the one before it.
  // tpTimeCritical + 1 and 100 therefore expect tpHigher from the first row, while tpTimeCritical
  // itself is still accepted.
  const TCase lCases[] = {
      {tpHigher, tpHigher}, {tpTimeCritical + 1, tpHigher}, {100, tpHigher}, {tpTimeCritical, tpTimeCritical},
      {tpIdle, tpIdle},
  };
  for (const TCase& lCase : lCases) {
    lOptions->SetThreadPriority(static_cast<TThreadPriority>(lCase.Ordinal));
    EXPECT_EQ(lOptions->GetThreadPriority(), lCase.Expected) << lCase.Ordinal;
  }
  // The published property takes the same path.
  lOptions->setProperty("ThreadPriority", QVariant::fromValue(static_cast<TThreadPriority>(9)));
  // The loop ended on tpIdle, so an ignored 9 shows as tpIdle unchanged.
  EXPECT_EQ(lOptions->GetThreadPriority(), tpIdle);
}

TEST_F(CommonGlobalOptionsTest, SilentSwitchesOnTheCommandLine)
{
  struct TCase
  {
    QStringList CommandLine;
    bool Silent;
  };
  // Both "/" and "-" introduce a switch, and the name has to match as a whole: "-Embedding" is
  // silent, "/EMBEDDINGS" with its extra letter is not. Other switches, such as /SaveSettings, do
  // not make the run silent.
  const TCase lCases[] = {
      {{QStringLiteral("korvalin")}, false},
      {{QStringLiteral("korvalin"), QStringLiteral("/NOGUI")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("-Embedding")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("/EMBEDDINGS")}, false},
      {{QStringLiteral("korvalin"), QStringLiteral("/SaveSettings")}, false},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TQIVCommonGlobalOptions::SilentFromCommandLine(lCase.CommandLine), lCase.Silent)
        << lCase.CommandLine.join(QLatin1Char(' ')).toStdString();
}

TEST_F(CommonGlobalOptionsTest, SilentFlagKeepsSettingsFromBeingSaved)
{
  {
    // sbdIntelligent lets the object save itself at its end, which Create's default would rule
    // out. Only then does the absence of the file after this block say something about the silent
    // flag.
    const Ref<TQIVCommonGlobalOptions> lOptions = Create(sbdIntelligent);
    lOptions->SetSilent(true);
    EXPECT_TRUE(TQIVCommonGlobalOptions::SilentMode());
    EXPECT_FALSE(lOptions->WriteOptionsIfIntended());
    lOptions->SetMaximumThreads(2);
  }
  EXPECT_FALSE(QFile::exists(File())); // nor saved when it died

  // The flag is static and survived the object above, so it has to be cleared before the NOGUI
  // part can start from false.
  TQIVCommonGlobalOptions::SetSilentMode(false);
  const Ref<TQIVCommonGlobalOptions> lOptions = Create();
  // NOGUI works one way: true raises the silent flag, false never lowers it. Lowering takes
  // SetSilent(false) or SetSilentMode(false).
  lOptions->SetNOGUI(false);
  EXPECT_FALSE(TQIVCommonGlobalOptions::SilentMode());
  lOptions->SetNOGUI(true);
  EXPECT_TRUE(TQIVCommonGlobalOptions::SilentMode());
  lOptions->SetNOGUI(false); // leaves the flag as it is
  EXPECT_TRUE(TQIVCommonGlobalOptions::SilentMode());
  EXPECT_FALSE(lOptions->WriteOptionsIfIntended());
  lOptions->SetSilent(false);
  EXPECT_FALSE(TRunMode::Unattended());
}

TEST_F(CommonGlobalOptionsTest, UserGuidIsCreatedOnFirstReadAndClearedByAnInvalidText)
{
  const Ref<TQIVCommonGlobalOptions> lOptions = Create();
  lOptions->SetUserGUID(QStringLiteral("not a guid"));
  // The invalid text left no GUID behind, so this read has to create one. The next read must
  // return the same text; a GUID made anew on each read would not identify anybody.
  const QString lCreated = lOptions->UserGUID();
  EXPECT_FALSE(QUuid::fromString(lCreated).isNull());
  EXPECT_EQ(lOptions->UserGUID(), lCreated);
  lOptions->SetUserGUID(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000abcd}"));
  // A valid GUID comes back in upper case with braces, whatever the case it was set in, so compare
  // against that form.
  EXPECT_EQ(lOptions->UserGUID(), QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
  lOptions->SetUserGUID(QStringLiteral("nonsense"));
  // Invalid text clears the GUID and does not keep the last valid one; the read then creates
  // another, whose value cannot be known here, only that it differs.
  EXPECT_NE(lOptions->UserGUID(), QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
}

TEST_F(CommonGlobalOptionsTest, PublishedPropertiesRoundTripThroughTheSettingsFile)
{
  const QString lGuid = QStringLiteral("{11111111-2222-4333-8444-555555555555}");
  {
    // Stored only by the WriteOptions at the end of this block. The object is gone before the
    // probe is made, so nothing but the file and the process-wide values can carry over.
    const Ref<TQIVCommonGlobalOptions> lOptions = Create();
    lOptions->DoNotAskAgainList()->SetItem(QStringLiteral("DeleteFiles"), 6);
    lOptions->DoNotAskAgainList()->SetItem(QStringLiteral("Overwrite"), 7);
    lOptions->SetMessageLevel(mlDetail);
    lOptions->SetThreadPriority(tpLowest);
    lOptions->CheckForUpdateOptions()->SetLatestOnlineVersion(9.42);
    lOptions->CheckForUpdateOptions()->SetLastAutomaticCheckForUpdate(45123.25);
    lOptions->CheckForUpdateOptions()->SetCheckForUpdatesAutomatically(false);
    lOptions->SetShowCheckForUpdate(false);
    lOptions->SetUserGUID(lGuid);
    lOptions->SetUserState(TUserIDState::Completed);
    lOptions->SetUserIDExtendedContext(QStringLiteral("trial"));
    lOptions->SetSendAnonymousUserStatistics(false);
    lOptions->SetMaximumThreads(3); // public only: not written
    lOptions->WriteOptions();
  }
  // The process-wide usage values change meanwhile; reading restores them from the file.
  TQIVCommonGlobalOptions::SetSilentMode(false);
  // A new object would already show the process-wide GUID, state, context and statistics switch
  // set above. They are overwritten first, so that the checks after ReadOptions can pass only on
  // values from the file.
  const Ref<TQIVCommonGlobalOptions> lProbe = Create();
  lProbe->SetUserGUID(QString());
  lProbe->SetUserState(TUserIDState::Unassigned);
  lProbe->SetUserIDExtendedContext(QString());
  lProbe->SetSendAnonymousUserStatistics(true);
  lProbe.get()->ReadOptions(false);

  int lValue = 0;
  EXPECT_EQ(lProbe->DoNotAskAgainList()->GetCount(), 2);
  EXPECT_TRUE(lProbe->DoNotAskAgainList()->TryGetValue(QStringLiteral("DeleteFiles"), lValue));
  EXPECT_EQ(lValue, 6);
  EXPECT_TRUE(lProbe->DoNotAskAgainList()->TryGetValue(QStringLiteral("Overwrite"), lValue));
  EXPECT_EQ(lValue, 7);
  EXPECT_EQ(lProbe->MessageLevel(), mlDetail);
  EXPECT_EQ(lProbe->GetThreadPriority(), tpLowest);
  EXPECT_DOUBLE_EQ(lProbe->CheckForUpdateOptions()->LatestOnlineVersion(), 9.42);
  EXPECT_DOUBLE_EQ(lProbe->CheckForUpdateOptions()->LastAutomaticCheckForUpdate(), 45123.25);
  EXPECT_FALSE(lProbe->CheckForUpdateOptions()->CheckForUpdatesAutomatically());
  EXPECT_FALSE(lProbe->ShowCheckForUpdate());
  EXPECT_EQ(lProbe->UserGUID(), lGuid);
  EXPECT_EQ(lProbe->UserState(), TUserIDState::Completed);
  EXPECT_EQ(lProbe->UserIDExtendedContext(), QStringLiteral("trial"));
  EXPECT_FALSE(lProbe->GetSendAnonymousUserStatistics());
  // The 3 set before writing never reached the file, so the probe still has its own default.
  EXPECT_EQ(lProbe->GetMaximumThreads(), 8);
}

// The statistics switch is process-wide, so the first check holds only as long as tests that ran
// earlier in this process left it off. This test ends with it off for the same reason.
TEST_F(CommonGlobalOptionsTest, UsageStatisticsAreOffUntilTheUserTurnsThemOn)
{
  const Ref<TQIVCommonGlobalOptions> lOptions = Create();
  EXPECT_FALSE(lOptions->GetSendAnonymousUserStatistics());
  // The published setting is the switch of the usage statistics themselves.
  lOptions->SetSendAnonymousUserStatistics(true);
  EXPECT_TRUE(TTelemetry::SendAnonymousUserStatistics());
  lOptions->SetSendAnonymousUserStatistics(false);
  EXPECT_FALSE(TTelemetry::SendAnonymousUserStatistics());
}

TEST_F(CommonGlobalOptionsTest, WritesThePublishedPropertiesAndTheUpdateCheckSectionEvenWhenEmpty)
{
  const Ref<TQIVCommonGlobalOptions> lOptions = Create();
  // Makes sure the update-check options really are empty when written; otherwise the section would
  // appear for its contents and the test would show nothing about the empty case.
  ASSERT_TRUE(lOptions->CheckForUpdateOptions()->IsEmpty());
  lOptions->WriteOptions();
  QFile lFile(File());
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  QDomDocument lDocument;
  ASSERT_TRUE(lDocument.setContent(lFile.readAll()));
  const QDomElement lSection = lDocument.documentElement().firstChildElement(QStringLiteral("CheckForUpdateOptions"));
  ASSERT_FALSE(lSection.isNull());
  EXPECT_FALSE(lSection.firstChildElement(QStringLiteral("CheckForUpdatesAutomatically")).isNull());
  // Exactly the published properties are written; public ones are not.
  const QDomElement lRoot = lDocument.documentElement();
  for (const char* lName : {"DoNotAskAgainList", "MessageLevel", "ThreadPriority", "ShowCheckForUpdate", "UserGUID",
                            "UserState", "UserIDExtendedContext", "SendAnonymousUserStatistics"})
    EXPECT_FALSE(lRoot.firstChildElement(QString::fromLatin1(lName)).isNull()) << lName;
  // These have getters and setters like the others but are not published, so finding one in the
  // file would mean that the set of stored settings has changed.
  for (const char* lName : {"PrinterName", "MaximumThreads", "SizeFormat", "ApplicationPath"})
    EXPECT_TRUE(lRoot.firstChildElement(QString::fromLatin1(lName)).isNull()) << lName;
}

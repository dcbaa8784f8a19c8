// The main window's "Add all shares of a server" against a real smbd on 127.0.0.1: every
// share the server lists that can be opened is added to the drive list as a network path,
// and a server that cannot be reached is named in the error shown.
#include "gui/mainwindow/Korvalin.UI.Main.DriveListActions.h"
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "targets/smb/Qiv.SMB.Client.h"
#include "tests/gui/mainwindow/MainWindowActionsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/smb/SmbTestPeer.h"

#include <QSet>
#include <mutex>

namespace {

class MainShareActions : public MainWindowActionsTest
{
protected:
  void SetUp() override
  {
    MainWindowActionsTest::SetUp();
    ASSERT_FIXTURE(StartPeer(fPeer));
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { RegisterNetworkEnumerators(); });
    fBefore = TSmbSettings::Current();
    TSmbSettings lSettings;
    lSettings.Port = static_cast<uint16_t>(fPeer.Port());
    lSettings.TimeOutMs = 10000;
    TSmbSettings::SetCurrent(lSettings);
  }
  void TearDown() override
  {
    TSmbSettings::SetCurrent(fBefore);
    MainWindowActionsTest::TearDown();
  }

  TSmbTestPeer fPeer;
  TSmbSettings fBefore;
};

TEST_F(MainShareActions, EveryShareOfTheServerIsAddedToTheDriveList)
{
  Open();
  fSettings->SetAdditionalDrivesForDriveList({});
  DriveListActions::AddAllSharesOfServer(*fForm, QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(fDialogs->Texts().isEmpty()) << qPrintable(fDialogs->Texts().join(u'\n'));
  QSet<QString> lExpected;
  for (const QString& lShare : TSmbTestPeer::Shares())
    lExpected.insert(QStringLiteral("\\\\127.0.0.1\\") + lShare);
  const QStringList lAdded = fSettings->AdditionalDrivesForDriveList();
  EXPECT_EQ(QSet<QString>(lAdded.begin(), lAdded.end()), lExpected);
  EXPECT_EQ(lAdded.size(), lExpected.size());
  // Asked again, nothing is added twice.
  DriveListActions::AddAllSharesOfServer(*fForm, QStringLiteral("\\\\127.0.0.1"));
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList().size(), lExpected.size());

  // A server that does not answer is named in the error, and nothing is added.
  fPeer.Stop();
  DriveListActions::AddAllSharesOfServer(*fForm, QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(fDialogs->Texts().join(u'\n').contains(QStringLiteral("\\\\127.0.0.1")))
      << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList().size(), lExpected.size());
}

} // namespace

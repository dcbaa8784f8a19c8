// The folder tree's network against a real smbd on 127.0.0.1: a computer opened lists the
// shares the server offers (the interprocess share left out, the hidden ones listed), each
// standing for the address that scans it; once the server is gone, the computer listed
// again shows why instead of its shares. The network's computers come from a fake lister
// (no net of the machine is probed); the model tester (fatal) watches the tree.
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "targets/smb/Qiv.SMB.Client.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/smb/SmbTestPeer.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <mutex>

namespace {

constexpr int cSharesGuardMs = 60000; // generous: the signal awaited ends the wait

class TreeNetworkShares : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FIXTURE(StartPeer(fPeer));
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { RegisterNetworkEnumerators(); });
    fBefore = TSmbSettings::Current();
    TSmbSettings lSettings;
    lSettings.Port = static_cast<uint16_t>(fPeer.Port());
    lSettings.TimeOutMs = 10000;
    TSmbSettings::SetCurrent(lSettings);
  }
  void TearDown() override { TSmbSettings::SetCurrent(fBefore); }

  // Until no listing of pModel runs on the workers any more.
  static void WaitForListings(TQivShellTreeModel& pModel)
  {
    QSignalSpy lListed(&pModel, &TQivShellTreeModel::BackgroundListingsDone);
    if (pModel.IsListingInBackground()) {
      ASSERT_TRUE(lListed.wait(cSharesGuardMs));
    }
  }

  TSmbTestPeer fPeer;
  TSmbSettings fBefore;
};

TEST_F(TreeNetworkShares, AComputerListsTheSharesOfTheServerAndThenWhyItIsGone)
{
  const QString lComputer = QStringLiteral("\\\\127.0.0.1");
  TQivShellTree lTree;
  QAbstractItemModelTester lTester(lTree.ShellModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TQivShellTreeModel& lModel = *lTree.ShellModel();
  lTree.SetNetworkLister([lComputer] { return QList<TShellPlaceRow>{{QStringLiteral("127.0.0.1"), lComputer}}; });
  lTree.SetRoots({MakePlaceRoot(TShellPlacesModel::trNetwork)});
  const QModelIndex lNetwork = lModel.index(0, 0);
  lTree.expand(lNetwork);
  lModel.FillNow(lModel.NodeOf(lNetwork));
  ASSERT_NO_FATAL_FAILURE(WaitForListings(lModel));
  ASSERT_EQ(lModel.rowCount(lNetwork), 1);
  const QModelIndex lServer = lModel.index(0, 0, lNetwork);
  lTree.expand(lServer);
  lModel.FillNow(lModel.NodeOf(lServer));
  ASSERT_NO_FATAL_FAILURE(WaitForListings(lModel));

  QSet<QString> lExpected, lListed;
  for (const QString& lShare : TSmbTestPeer::Shares())
    lExpected.insert(lShare);
  for (int lRow = 0; lRow < lModel.rowCount(lServer); ++lRow) {
    const QModelIndex lShare = lModel.index(lRow, 0, lServer);
    const QString lName = lShare.data().toString();
    SCOPED_TRACE(lName.toStdString());
    lListed.insert(lName);
    const TQivShellTreeNode* lNode = lModel.NodeOf(lShare);
    EXPECT_FALSE(lNode->Failed);
    EXPECT_EQ(lNode->PlaceAddress, lComputer + QLatin1Char('\\') + lName);
  }
  EXPECT_EQ(lListed, lExpected); // IPC$ is not among them
  lTree.setCurrentIndex(lModel.index(0, 0, lServer));
  EXPECT_EQ(lTree.SelectedAddress(), lModel.NodeOf(lModel.index(0, 0, lServer))->PlaceAddress);

  // The server gone: listed again, the computer says why, naming itself.
  fPeer.Stop();
  lModel.RefreshNode(lModel.NodeOf(lServer));
  ASSERT_NO_FATAL_FAILURE(WaitForListings(lModel));
  ASSERT_EQ(lModel.rowCount(lServer), 1);
  const QModelIndex lFailed = lModel.index(0, 0, lServer);
  EXPECT_TRUE(lModel.NodeOf(lFailed)->Failed);
  EXPECT_TRUE(lFailed.data().toString().contains(lComputer)) << qPrintable(lFailed.data().toString());
}

} // namespace

// The folder tree's network against a real smbd on 127.0.0.1: a computer opened lists the
// shares the server offers (the interprocess share left out, the hidden ones listed), each
// standing for the address that scans it; once the server is gone, the computer listed
// again shows why instead of its shares. A share opened lists the server's folders (no
// files), each opening to its own; a folder the guest may not read shows the server's
// reason. The network's computers come from a fake lister (no net of the machine is
// probed); the model tester (fatal) watches the tree.
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "targets/smb/Qiv.SMB.Client.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/smb/SmbTestPeer.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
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

  // The Network root of pTree over the peer alone, opened to the computer's shares.
  static QModelIndex OpenServer(TQivShellTree& pTree, const QString& pComputer)
  {
    TQivShellTreeModel& lModel = *pTree.ShellModel();
    pTree.SetNetworkLister([pComputer] { return QList<TShellPlaceRow>{{QStringLiteral("127.0.0.1"), pComputer}}; });
    pTree.SetRoots({MakePlaceRoot(TShellPlacesModel::trNetwork)});
    const QModelIndex lNetwork = lModel.index(0, 0);
    Open(pTree, lNetwork);
    EXPECT_EQ(lModel.rowCount(lNetwork), 1);
    const QModelIndex lServer = lModel.index(0, 0, lNetwork);
    Open(pTree, lServer);
    return lServer;
  }
  static void Open(TQivShellTree& pTree, const QModelIndex& pIndex)
  {
    pTree.expand(pIndex);
    pTree.ShellModel()->FillNow(pTree.ShellModel()->NodeOf(pIndex));
    WaitForListings(*pTree.ShellModel());
  }
  static QStringList Captions(const TQivShellTreeModel& pModel, const QModelIndex& pParent)
  {
    QStringList lCaptions;
    for (int lRow = 0; lRow < pModel.rowCount(pParent); ++lRow)
      lCaptions.append(pModel.index(lRow, 0, pParent).data().toString());
    return lCaptions;
  }
  static QModelIndex ChildNamed(const TQivShellTreeModel& pModel, const QModelIndex& pParent, const QString& pName)
  {
    for (int lRow = 0; lRow < pModel.rowCount(pParent); ++lRow)
      if (pModel.index(lRow, 0, pParent).data().toString() == pName)
        return pModel.index(lRow, 0, pParent);
    return QModelIndex();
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

namespace {

TEST_F(TreeNetworkShares, AShareListsTheFoldersOfTheServerEachOpeningToItsOwn)
{
  const QDir lShareFolder(fPeer.ShareFolder());
  const QString lOdd = QStringLiteral("it's 100% #1 Ünï");
  for (const QString& lFolder : {QStringLiteral("docs/inner"), lOdd, QStringLiteral("locked/hidden")})
    ASSERT_TRUE(lShareFolder.mkpath(lFolder)) << qPrintable(lFolder);
  for (const char* lFile : {"note.txt", "docs/report.txt"}) {
    QFile lOut(lShareFolder.filePath(QString::fromUtf8(lFile)));
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly)) << lFile;
  }
  // The guest (nobody) may not read a folder of root's alone.
  ASSERT_TRUE(QFile::setPermissions(lShareFolder.filePath(QStringLiteral("locked")),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

  const QString lComputer = QStringLiteral("\\\\127.0.0.1");
  const QString lData = lComputer + QLatin1Char('\\') + TSmbTestPeer::PlainShare();
  TQivShellTree lTree;
  QAbstractItemModelTester lTester(lTree.ShellModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TQivShellTreeModel& lModel = *lTree.ShellModel();
  const QModelIndex lServer = OpenServer(lTree, lComputer);
  const QModelIndex lShare = ChildNamed(lModel, lServer, TSmbTestPeer::PlainShare());
  ASSERT_TRUE(lShare.isValid());
  ASSERT_NO_FATAL_FAILURE(Open(lTree, lShare));

  // Folders only, in the tree's order, each its address on the server.
  ASSERT_EQ(Captions(lModel, lShare), (QStringList{QStringLiteral("docs"), lOdd, QStringLiteral("locked")}));
  for (int lRow = 0; lRow < lModel.rowCount(lShare); ++lRow) {
    const QModelIndex lFolder = lModel.index(lRow, 0, lShare);
    SCOPED_TRACE(lFolder.data().toString().toStdString());
    EXPECT_FALSE(lModel.NodeOf(lFolder)->Failed);
    lTree.setCurrentIndex(lFolder);
    EXPECT_EQ(lTree.SelectedAddress(), lData + QLatin1Char('\\') + lFolder.data().toString());
  }
  const QModelIndex lDocs = ChildNamed(lModel, lShare, QStringLiteral("docs"));
  ASSERT_NO_FATAL_FAILURE(Open(lTree, lDocs));
  ASSERT_EQ(Captions(lModel, lDocs), QStringList{QStringLiteral("inner")});
  const QModelIndex lInner = lModel.index(0, 0, lDocs);
  lTree.setCurrentIndex(lInner);
  EXPECT_EQ(lTree.SelectedAddress(), lData + QStringLiteral("\\docs\\inner"));
  ASSERT_NO_FATAL_FAILURE(Open(lTree, lInner));
  EXPECT_EQ(lModel.rowCount(lInner), 0);
  EXPECT_FALSE(lModel.hasChildren(lInner));
  const QModelIndex lOddIndex = ChildNamed(lModel, lShare, lOdd);
  ASSERT_NO_FATAL_FAILURE(Open(lTree, lOddIndex));
  EXPECT_EQ(lModel.rowCount(lOddIndex), 0);

  // The folder the guest may not read: the server's reason, naming the folder.
  const QModelIndex lLocked = ChildNamed(lModel, lShare, QStringLiteral("locked"));
  ASSERT_NO_FATAL_FAILURE(Open(lTree, lLocked));
  ASSERT_EQ(lModel.rowCount(lLocked), 1);
  const QModelIndex lFailed = lModel.index(0, 0, lLocked);
  EXPECT_TRUE(lModel.NodeOf(lFailed)->Failed);
  EXPECT_TRUE(lFailed.data().toString().contains(lData + QStringLiteral("\\locked")))
      << qPrintable(lFailed.data().toString());
}

} // namespace

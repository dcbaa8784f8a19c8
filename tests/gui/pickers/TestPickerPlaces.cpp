// The desktop's places in the scan-target picker, offscreen, on a fixture home (HOME and
// XDG_CONFIG_HOME in a temporary folder): Quick Access as the user folders and the file
// chooser's bookmarks, Libraries as the user folders, Network filled on a worker by the
// network lister when first opened (a fake lister here), every row with the address that
// scans it. The model tester (fatal) watches the model; the Places card hands the chosen
// row's address to the picker's result, and its controls are named. In the Directory card's
// folder tree a computer of the network and its shares (fake sources) are scan targets too.
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/pickers/Qiv.UI.ScanTargetBrowser.h"
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "platform/Platform.FileNames.h"
#include "tests/gui/pickers/ScanTargetTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/main/Korvalin.UI.Places.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

constexpr int cPlacesGuardMs = 30000; // generous: the signals awaited end the waits

void WritePlacesText(const QString& pFile, const QByteArray& pText)
{
  QFile lFile(pFile);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << pFile.toStdString();
  lFile.write(pText);
}

// A home with Documents and Music switched on (the other user folders point at $HOME, so
// they are off) and one bookmark "Work".
class TPlacesHome
{
public:
  TPlacesHome()
  {
    EXPECT_TRUE(fTemp.isValid());
    Home = fTemp.path() + QStringLiteral("/home");
    for (const char* lFolder : {"Docs", "Music", "Projects", ".config/gtk-3.0"})
      EXPECT_TRUE(QDir().mkpath(Home + u'/' + QLatin1String(lFolder)));
    WritePlacesText(Home + QStringLiteral("/.config/user-dirs.dirs"),
                    "XDG_DESKTOP_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                    "XDG_DOWNLOAD_DIR=\"$HOME\"\nXDG_PICTURES_DIR=\"$HOME\"\nXDG_PUBLICSHARE_DIR=\"$HOME\"\n"
                    "XDG_TEMPLATES_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME\"\n");
    WritePlacesText(Home + QStringLiteral("/.config/gtk-3.0/bookmarks"),
                    QUrl::fromLocalFile(Home + QStringLiteral("/Projects")).toEncoded() + " Work\n");
  }

  QString Home;

private:
  QTemporaryDir fTemp;
  TScopedEnvironmentVariable fHome{"HOME", EncodeFileName(fTemp.path() + QStringLiteral("/home"))};
  TScopedEnvironmentVariable fConfig{"XDG_CONFIG_HOME", EncodeFileName(fTemp.path() + QStringLiteral("/home/.config"))};
};

// Each row below pParent as "caption<TAB>address".
QStringList Rows(const QAbstractItemModel& pModel, const QModelIndex& pParent)
{
  QStringList lRows;
  for (int lRow = 0; lRow < pModel.rowCount(pParent); ++lRow) {
    const QModelIndex lIndex = pModel.index(lRow, 0, pParent);
    lRows << lIndex.data().toString() + u'\t' + lIndex.data(TShellPlacesModel::AddressRole).toString();
  }
  return lRows;
}

const QList<TShellPlaceRow> cComputers = {{QStringLiteral("nas"), QStringLiteral("\\\\nas")},
                                          {QStringLiteral("office-pc"), QStringLiteral("\\\\office-pc")}};

} // namespace

// Waits until the model's network listing that runs has ended.
void WaitForNetwork(TShellPlacesModel& pModel, QSignalSpy& pListed)
{
  while (pModel.NetworkListing())
    ASSERT_TRUE(pListed.wait(cPlacesGuardMs));
}

TEST(PickerPlaces, QuickAccessLibrariesAndTheNetwork)
{
  TPlacesHome lHome;
  std::atomic<int> lListings{0};
  std::atomic<bool> lNoComputers{false};
  TShellPlacesModel lModel(nullptr, [&] {
    ++lListings;
    return lNoComputers ? QList<TShellPlaceRow>() : cComputers;
  });
  QSignalSpy lListed(&lModel, &TShellPlacesModel::NetworkListed);
  // The tester opens every row, the network's too (fetchMore), as a view would.
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);

  EXPECT_EQ(Rows(lModel, {}),
            (QStringList{QStringLiteral("Quick Access\tshell:QuickAccess"),
                         QStringLiteral("Libraries\tshell:Libraries"), QStringLiteral("Network\t\\\\*")}));
  const QModelIndex lQuick = lModel.index(TShellPlacesModel::trQuickAccess, 0);
  const QModelIndex lLibraries = lModel.index(TShellPlacesModel::trLibraries, 0);
  const QModelIndex lNetwork = lModel.index(TShellPlacesModel::trNetwork, 0);
  // The folders scan as themselves; the bookmark keeps its label.
  QStringList lQuickAddresses, lLibraryAddresses;
  for (int lRow = 0; lRow < lModel.rowCount(lQuick); ++lRow)
    lQuickAddresses << lModel.index(lRow, 0, lQuick).data(TShellPlacesModel::AddressRole).toString();
  for (int lRow = 0; lRow < lModel.rowCount(lLibraries); ++lRow)
    lLibraryAddresses << lModel.index(lRow, 0, lLibraries).data(TShellPlacesModel::AddressRole).toString();
  EXPECT_EQ(lLibraryAddresses,
            (QStringList{lHome.Home + QStringLiteral("/Docs"), lHome.Home + QStringLiteral("/Music")}));
  EXPECT_TRUE(lQuickAddresses.contains(lHome.Home + QStringLiteral("/Docs")));
  EXPECT_TRUE(lQuickAddresses.contains(lHome.Home + QStringLiteral("/Music")));
  EXPECT_TRUE(Rows(lModel, lQuick).contains(QStringLiteral("Work\t") + lHome.Home + QStringLiteral("/Projects")))
      << Rows(lModel, lQuick).join(u'|').toStdString();
  EXPECT_FALSE(lLibraryAddresses.contains(lHome.Home + QStringLiteral("/Projects"))); // bookmarks are no library

  // The network is listed once, on a worker, when first opened; until it is listed it
  // may have children.
  EXPECT_TRUE(lModel.hasChildren(lNetwork));
  if (lModel.canFetchMore(lNetwork))
    lModel.fetchMore(lNetwork);
  EXPECT_FALSE(lModel.canFetchMore(lNetwork));
  lModel.fetchMore(lNetwork); // while it runs or once it ran: nothing more
  WaitForNetwork(lModel, lListed);
  EXPECT_EQ(Rows(lModel, lNetwork),
            (QStringList{QStringLiteral("nas\t\\\\nas"), QStringLiteral("office-pc\t\\\\office-pc")}));
  EXPECT_EQ(lListings.load(), 1);
  EXPECT_FALSE(lModel.canFetchMore(lNetwork));

  // Reload reads the places again and lists the network again when opened; a network
  // without computers has no children once listed.
  WritePlacesText(lHome.Home + QStringLiteral("/.config/gtk-3.0/bookmarks"), QByteArray());
  lNoComputers = true;
  lModel.Reload();
  EXPECT_FALSE(Rows(lModel, lModel.index(TShellPlacesModel::trQuickAccess, 0))
                   .contains(QStringLiteral("Work\t") + lHome.Home + QStringLiteral("/Projects")));
  const QModelIndex lAgain = lModel.index(TShellPlacesModel::trNetwork, 0);
  if (lModel.canFetchMore(lAgain))
    lModel.fetchMore(lAgain);
  WaitForNetwork(lModel, lListed);
  EXPECT_EQ(lListings.load(), 2);
  EXPECT_EQ(lModel.rowCount(lAgain), 0);
  EXPECT_FALSE(lModel.hasChildren(lAgain));
}

// A listing still running when the places are read again is dropped: its rows never
// arrive in the new model's Network.
TEST(PickerPlaces, ALateNetworkListingIsDropped)
{
  TPlacesHome lHome;
  // Held by the lister too: the first listing ends on its worker after the test moved on.
  struct TSync
  {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Release = false, Started = false, Done = false;
    int Calls = 0;
  };
  const auto lSync = std::make_shared<TSync>();
  TShellPlacesModel lModel(nullptr, [lSync] {
    std::unique_lock lGuard(lSync->Lock);
    if (++lSync->Calls > 1)
      return QList<TShellPlaceRow>{{QStringLiteral("new"), QStringLiteral("\\\\new")}};
    lSync->Started = true;
    lSync->Changed.notify_all();
    lSync->Changed.wait(lGuard, [&] { return lSync->Release; });
    lSync->Done = true;
    lSync->Changed.notify_all();
    return cComputers;
  });
  QSignalSpy lListed(&lModel, &TShellPlacesModel::NetworkListed);
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QModelIndex lNetwork = lModel.index(TShellPlacesModel::trNetwork, 0);
  if (lModel.canFetchMore(lNetwork))
    lModel.fetchMore(lNetwork);
  {
    std::unique_lock lGuard(lSync->Lock);
    lSync->Changed.wait(lGuard, [&] { return lSync->Started; });
  }
  lModel.Reload();
  const QModelIndex lAgain = lModel.index(TShellPlacesModel::trNetwork, 0);
  if (lModel.canFetchMore(lAgain))
    lModel.fetchMore(lAgain);
  WaitForNetwork(lModel, lListed);
  {
    std::unique_lock lGuard(lSync->Lock);
    lSync->Release = true;
    lSync->Changed.notify_all();
    lSync->Changed.wait(lGuard, [&] { return lSync->Done; });
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(Rows(lModel, lAgain), QStringList{QStringLiteral("new\t\\\\new")});
  EXPECT_EQ(lListed.count(), 1);
}

// The Places card: its entry is always offered, its tree is named, and the chosen row's
// address is the picker's result.
TEST(PickerPlaces, TheCardHandsTheChosenAddressOn)
{
  TPlacesHome lHome;
  // The network as the test says it is: the model tester opens every level, and the
  // network's would otherwise probe the nets of the machine the test runs on.
  const TShellPlacesModel::TNetworkLister lBefore = TShellPlacesModel::ReplaceNetworkSource([] {
    return QList<TShellPlaceRow>{{QStringLiteral("nas"), QStringLiteral("\\\\nas")}};
  });
  const auto lRestore = qScopeGuard([&] { TShellPlacesModel::ReplaceNetworkSource(lBefore); });
  scantargettest::RegisterRemotePrefixes();
  TScanTargetPopup lWindow;
  lWindow.ClipboardText = [] { return QString(); };
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  auto* lEntry = lWindow.findChild<TNavigationPanel*>(QStringLiteral("NavigationPanelPlaces"));
  ASSERT_TRUE(lEntry);
  EXPECT_TRUE(lEntry->isVisibleTo(&lWindow));
  QTest::mouseClick(lEntry, Qt::LeftButton);
  auto* lTree = lWindow.findChild<QTreeView*>(QStringLiteral("PlacesTree"));
  ASSERT_TRUE(lTree);
  EXPECT_FALSE(lTree->accessibleName().isEmpty());
  auto* lModel = qobject_cast<TShellPlacesModel*>(lTree->model());
  ASSERT_TRUE(lModel);
  QAbstractItemModelTester lTester(lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_TRUE(lTree->isVisibleTo(&lWindow));

  lTree->setCurrentIndex(lModel->index(TShellPlacesModel::trLibraries, 0));
  EXPECT_EQ(lWindow.ScanTarget().Path, QStringLiteral("shell:Libraries"));
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lWindow.ScanTarget()), QStringLiteral("shell:Libraries"));
  lTree->setCurrentIndex(lModel->index(TShellPlacesModel::trNetwork, 0));
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lWindow.ScanTarget()), QStringLiteral("\\\\*"));
  const QModelIndex lQuick = lModel->index(TShellPlacesModel::trQuickAccess, 0);
  ASSERT_GT(lModel->rowCount(lQuick), 0);
  lTree->setCurrentIndex(lModel->index(0, 0, lQuick));
  EXPECT_EQ(lWindow.ScanTarget().Path, lModel->index(0, 0, lQuick).data(TShellPlacesModel::AddressRole).toString());
  // What a scan of the choice scans is the address itself.
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lWindow.ScanTarget()),
            lModel->index(0, 0, lQuick).data(TShellPlacesModel::AddressRole).toString());
  scantargettest::WaitUntilDrivesRead(lWindow.findChild<TQivDriveList*>(QStringLiteral("DriveList")));
}

// The Directory card's folder tree: a computer of the network opened lists its shares, a
// share its folders, and the computer, a share or a folder of one chosen is the address
// the picker hands on.
TEST(PickerPlaces, AComputerOrShareChosenInTheFolderTreeIsTheScanTarget)
{
  TPlacesHome lHome;
  // The network and its shares as the test says they are: no net of the machine is probed.
  const TShellPlacesModel::TNetworkLister lNetworkBefore = TShellPlacesModel::ReplaceNetworkSource([] {
    return QList<TShellPlaceRow>{{QStringLiteral("nas"), QStringLiteral("\\\\nas")}};
  });
  const auto lRestoreNetwork = qScopeGuard([&] { TShellPlacesModel::ReplaceNetworkSource(lNetworkBefore); });
  const TShellPlacesModel::TShareLister lSharesBefore =
      TShellPlacesModel::ReplaceShareSource([](const QString& pComputer) {
        return QList<TShellPlaceRow>{{QStringLiteral("data"), pComputer + QStringLiteral("\\data")}};
      });
  const auto lRestoreShares = qScopeGuard([&] { TShellPlacesModel::ReplaceShareSource(lSharesBefore); });
  const TShellPlacesModel::TFolderLister lFoldersBefore =
      TShellPlacesModel::ReplaceShareFolderSource([](const QString& pFolder) {
        return pFolder.endsWith(QStringLiteral("\\data"))
                   ? QList<TShellPlaceRow>{{QStringLiteral("it's 50%"), pFolder + QStringLiteral("\\it's 50%")}}
                   : QList<TShellPlaceRow>();
      });
  const auto lRestoreFolders = qScopeGuard([&] { TShellPlacesModel::ReplaceShareFolderSource(lFoldersBefore); });
  scantargettest::RegisterRemotePrefixes();
  TScanTargetPopup lWindow;
  lWindow.ClipboardText = [] { return QString(); };
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  auto* lEntry = lWindow.findChild<TNavigationPanel*>(QStringLiteral("NavigationPanelDirectory"));
  ASSERT_TRUE(lEntry);
  QTest::mouseClick(lEntry, Qt::LeftButton);
  auto* lTree = lWindow.findChild<TQivShellTree*>(QStringLiteral("FileSystemShellTree"));
  ASSERT_TRUE(lTree);
  ASSERT_TRUE(lTree->isVisibleTo(&lWindow));
  TQivShellTreeModel* lModel = lTree->ShellModel();
  QModelIndex lNetwork;
  for (int lRow = 0; lRow < lModel->rowCount() && !lNetwork.isValid(); ++lRow)
    if (lModel->NodeOf(lModel->index(lRow, 0))->SpecialFolder == SF_NETWORK)
      lNetwork = lModel->index(lRow, 0);
  ASSERT_TRUE(lNetwork.isValid());
  const auto lOpen = [&](const QModelIndex& pIndex) {
    QSignalSpy lListed(lModel, &TQivShellTreeModel::BackgroundListingsDone);
    lTree->expand(pIndex);
    lModel->FillNow(lModel->NodeOf(pIndex));
    if (lModel->IsListingInBackground()) {
      ASSERT_TRUE(lListed.wait(cPlacesGuardMs));
    }
  };
  ASSERT_NO_FATAL_FAILURE(lOpen(lNetwork));
  ASSERT_EQ(lModel->rowCount(lNetwork), 1);
  const QModelIndex lNas = lModel->index(0, 0, lNetwork);
  ASSERT_NO_FATAL_FAILURE(lOpen(lNas));
  ASSERT_EQ(lModel->rowCount(lNas), 1);
  const QModelIndex lData = lModel->index(0, 0, lNas);
  EXPECT_EQ(lData.data().toString(), QStringLiteral("data"));

  lTree->setCurrentIndex(lNas);
  EXPECT_EQ(lWindow.ScanTarget().Path, QStringLiteral("\\\\nas"));
  lTree->setCurrentIndex(lData);
  EXPECT_EQ(lWindow.ScanTarget().Path, QStringLiteral("\\\\nas\\data"));
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lWindow.ScanTarget()), QStringLiteral("\\\\nas\\data"));
  ASSERT_NO_FATAL_FAILURE(lOpen(lData));
  ASSERT_EQ(lModel->rowCount(lData), 1);
  lTree->setCurrentIndex(lModel->index(0, 0, lData));
  EXPECT_EQ(lWindow.ScanTarget().Path, QStringLiteral("\\\\nas\\data\\it's 50%"));
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lWindow.ScanTarget()), QStringLiteral("\\\\nas\\data\\it's 50%"));
  scantargettest::WaitUntilDrivesRead(lWindow.findChild<TQivDriveList*>(QStringLiteral("DriveList")));
}

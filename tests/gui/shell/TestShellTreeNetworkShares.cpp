// The network's computers in the folder tree offscreen: a computer opened lists its shares on
// a worker while a busy row shows, each share an entry that stands for its address; a
// computer that refuses or does not answer shows the reason as its one entry, and a later
// listing that succeeds replaces it; a tree closed while a computer is listed does not wait
// for it and takes nothing from it. A share opens to its folders the same way, and each
// folder to its own; a folder that cannot be read shows why. The computers, their shares
// and the shares' folders come from fake sources (no network is probed); the model tester
// (fatal) watches every tree.
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// The shares of the fake computers (or the folders of their shares), each answered only once
// the test lets it (Hold), on the worker that asked; an address with an error raises it as
// EOSError, one without an answer has nothing below it.
class TFakeShares
{
public:
  struct TAnswer
  {
    QList<TShellPlaceRow> Rows;
    QString Error;
  };

  QList<TShellPlaceRow> List(const QString& pComputer)
  {
    std::unique_lock lLock(fLock);
    fAsked.append(pComputer);
    fOnMainThread = fOnMainThread || QThread::currentThread() == qApp->thread();
    fChanged.notify_all();
    fChanged.wait(lLock, [this] { return !fHeld; });
    const TAnswer lAnswer = Answers[pComputer];
    ++fReturned;
    fChanged.notify_all();
    if (!lAnswer.Error.isEmpty())
      throw EOSError(lAnswer.Error, 1460);
    return lAnswer.Rows;
  }
  TShellPlacesModel::TShareLister Lister(const std::shared_ptr<TFakeShares>& pSelf) const
  {
    return [pSelf](const QString& pComputer) { return pSelf->List(pComputer); };
  }
  int AskedFor(const QString& pAddress)
  {
    std::lock_guard lLock(fLock);
    return int(fAsked.count(pAddress));
  }
  void Hold(bool pHeld)
  {
    std::lock_guard lLock(fLock);
    fHeld = pHeld;
    fChanged.notify_all();
  }
  // Until pComputer was asked pTimes in all (no timing: the question wakes this).
  void WaitUntilAsked(const QString& pComputer, int pTimes = 1)
  {
    std::unique_lock lLock(fLock);
    fChanged.wait(lLock, [&] { return fAsked.count(pComputer) >= pTimes; });
  }
  int Returned()
  {
    std::lock_guard lLock(fLock);
    return fReturned;
  }
  void WaitUntilReturned(int pCount)
  {
    std::unique_lock lLock(fLock);
    fChanged.wait(lLock, [&] { return fReturned >= pCount; });
  }
  bool AskedOnMainThread()
  {
    std::lock_guard lLock(fLock);
    return fOnMainThread;
  }

  std::map<QString, TAnswer> Answers; // set before the worker asks, or while it is held

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  QStringList fAsked;
  bool fHeld = false;
  bool fOnMainThread = false;
  int fReturned = 0;
};

// A tree of the Network place alone over fake computers, shares and folders, under the
// fatal model tester (which opens every level it finds, the computers too).
struct TNetworkTree
{
  explicit TNetworkTree(const QList<TShellPlaceRow>& pComputers)
      : Shares(std::make_shared<TFakeShares>())
      , Folders(std::make_shared<TFakeShares>())
  {
    Tree = std::make_unique<TQivShellTree>();
    Tree->resize(300, 400);
    Tester = std::make_unique<QAbstractItemModelTester>(Tree->ShellModel(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    Tree->SetNetworkLister([pComputers] { return pComputers; });
    Tree->SetShareLister(Shares->Lister(Shares));
    Tree->SetShareFolderLister(Folders->Lister(Folders));
  }
  ~TNetworkTree() // a failed check leaves no worker waiting
  {
    Shares->Hold(false);
    Folders->Hold(false);
  }

  TQivShellTreeModel& Model() { return *Tree->ShellModel(); }
  // The Network root, opened and its computers listed.
  QModelIndex OpenNetwork()
  {
    Tree->SetRoots({MakePlaceRoot(TShellPlacesModel::trNetwork)});
    const QModelIndex lNetwork = Model().index(0, 0);
    EXPECT_EQ(Model().NodeOf(lNetwork)->SpecialFolder, SF_NETWORK);
    QSignalSpy lListed(&Model(), &TQivShellTreeModel::BackgroundListingsDone);
    Tree->expand(lNetwork);
    Model().FillNow(Model().NodeOf(lNetwork));
    if (Model().IsListingInBackground()) {
      EXPECT_TRUE(lListed.wait(cGuardMs));
    }
    return lNetwork;
  }
  // Opens the computer pCaption below pNetwork (the model tester may have asked already).
  QModelIndex OpenComputer(const QModelIndex& pNetwork, const QString& pCaption)
  {
    const QModelIndex lComputer = ChildNamed(Model(), pNetwork, pCaption);
    EXPECT_TRUE(lComputer.isValid()) << qPrintable(pCaption);
    Tree->expand(lComputer);
    Model().FillNow(Model().NodeOf(lComputer));
    return lComputer;
  }
  // Until no listing runs on the workers any more.
  void WaitForListings()
  {
    QSignalSpy lListed(&Model(), &TQivShellTreeModel::BackgroundListingsDone);
    if (Model().IsListingInBackground()) {
      ASSERT_TRUE(lListed.wait(cGuardMs));
    }
  }

  // Opens pIndex (a share or a folder of one) and waits until no listing runs.
  void Open(const QModelIndex& pIndex)
  {
    Tree->expand(pIndex);
    Model().FillNow(Model().NodeOf(pIndex));
    WaitForListings();
  }

  std::shared_ptr<TFakeShares> Shares;
  std::shared_ptr<TFakeShares> Folders;
  std::unique_ptr<TQivShellTree> Tree;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

const QString cNas = QStringLiteral("\\\\nas");

} // namespace

// A computer opened: a busy row at once, its shares once the worker's listing is in; each
// share an entry that stands for its address (what the tree hands on as the selected
// address), never checked, dropped on, dragged or renamed, with a level of its own that is
// not listed before it is opened. Listed again, the shares still there keep their rows.
TEST(ShellTreeNetworkShares, AComputerOpensToItsSharesListedOnAWorker)
{
  TNetworkTree lTree({{QStringLiteral("nas"), cNas}});
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), QStringLiteral("\\\\nas\\data")},
                                      {QStringLiteral("photos"), QStringLiteral("\\\\nas\\photos")},
                                      {QStringLiteral("ADMIN$"), QStringLiteral("\\\\nas\\ADMIN$")}};
  lTree.Shares->Hold(true);
  auto lSelection = std::make_shared<TQivSelectionList>();
  lTree.Model().SetSelectionList(lSelection.get());
  const QModelIndex lNetwork = lTree.OpenNetwork();
  ASSERT_EQ(Captions(lTree.Model(), lNetwork), QStringList{QStringLiteral("nas")});
  const QModelIndex lNas = lTree.OpenComputer(lNetwork, QStringLiteral("nas"));
  EXPECT_TRUE(lTree.Model().hasChildren(lNas));
  EXPECT_FALSE(lTree.Model().flags(lNas) & (Qt::ItemIsDropEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled));
  EXPECT_EQ(lNas.data(TQivSelectionStateRole).toInt(), ssDisabled);

  lTree.Shares->WaitUntilAsked(cNas); // on a worker, while this thread goes on
  ASSERT_EQ(lTree.Model().rowCount(lNas), 1);
  const QModelIndex lBusy = lTree.Model().index(0, 0, lNas);
  EXPECT_EQ(lBusy.data().toString(), QStringLiteral("Listing the shares..."));
  EXPECT_FALSE(lTree.Model().flags(lBusy) & Qt::ItemIsSelectable);
  EXPECT_TRUE(lTree.Model().IsListingInBackground());
  lTree.Shares->Hold(false);
  lTree.WaitForListings();
  EXPECT_FALSE(lTree.Shares->AskedOnMainThread());

  EXPECT_EQ(Captions(lTree.Model(), lNas),
            (QStringList{QStringLiteral("data"), QStringLiteral("photos"), QStringLiteral("ADMIN$")}));
  const QModelIndex lData = ChildNamed(lTree.Model(), lNas, QStringLiteral("data"));
  ASSERT_TRUE(lData.isValid());
  EXPECT_EQ(lData.data(Qt::ToolTipRole).toString(), QStringLiteral("\\\\nas\\data"));
  EXPECT_EQ(lData.data(Qt::AccessibleTextRole).toString(), QStringLiteral("data"));
  EXPECT_TRUE(lTree.Model().hasChildren(lData)); // its folders, not known before it is opened
  EXPECT_TRUE(lTree.Model().canFetchMore(lData));
  EXPECT_EQ(lTree.Folders->AskedFor(QStringLiteral("\\\\nas\\data")), 0);
  EXPECT_TRUE(lTree.Model().flags(lData) & Qt::ItemIsSelectable);
  EXPECT_FALSE(lTree.Model().flags(lData) & (Qt::ItemIsDropEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled));
  EXPECT_EQ(lData.data(TQivSelectionStateRole).toInt(), ssDisabled);
  // A share chosen is its address: what a scan of the choice reads.
  lTree.Tree->setCurrentIndex(lData);
  EXPECT_EQ(lTree.Tree->SelectedAddress(), QStringLiteral("\\\\nas\\data"));
  EXPECT_EQ(lTree.Tree->SelectedFolder(), QString()); // no folder of this machine

  // Listed again: the share still there keeps its node, the ones gone go.
  const TQivShellTreeNode* lDataNode = lTree.Model().NodeOf(lData);
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), QStringLiteral("\\\\nas\\data")}};
  lTree.Model().RefreshNode(lTree.Model().NodeOf(lNas));
  lTree.WaitForListings();
  ASSERT_EQ(Captions(lTree.Model(), lNas), QStringList{QStringLiteral("data")});
  EXPECT_EQ(lTree.Model().NodeOf(lTree.Model().index(0, 0, lNas)), lDataNode);
  lTree.Model().SetSelectionList(nullptr);
}

// A computer that refuses or does not answer: its level holds the reason alone (no shares
// of an earlier listing stay), an entry that is not chosen, opened or checked; listed
// again once the computer answers, its shares replace the reason. A computer that fails
// leaves the others' shares alone.
TEST(ShellTreeNetworkShares, AComputerThatFailsShowsWhyUntilItAnswers)
{
  const QString lGone = QStringLiteral("\\\\gone");
  TNetworkTree lTree({{QStringLiteral("gone"), lGone}, {QStringLiteral("nas"), cNas}});
  const QString lRefused = QStringLiteral("Unable to list the shares of \\\\gone: Connection refused");
  const QString lSilent =
      QStringLiteral("Unable to list the shares of \\\\gone: the server did not answer within 20000 ms.");
  lTree.Shares->Answers[lGone].Error = lRefused;
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), QStringLiteral("\\\\nas\\data")}};
  auto lSelection = std::make_shared<TQivSelectionList>();
  lTree.Model().SetSelectionList(lSelection.get());
  const QModelIndex lNetwork = lTree.OpenNetwork();
  const QModelIndex lComputer = lTree.OpenComputer(lNetwork, QStringLiteral("gone"));
  const QModelIndex lNas = lTree.OpenComputer(lNetwork, QStringLiteral("nas"));
  lTree.WaitForListings();

  const auto lExpectFailed = [&](const QString& pReason) {
    SCOPED_TRACE(pReason.toStdString());
    ASSERT_EQ(lTree.Model().rowCount(lComputer), 1);
    const QModelIndex lFailed = lTree.Model().index(0, 0, lComputer);
    EXPECT_EQ(lFailed.data().toString(), pReason);
    EXPECT_EQ(lFailed.data(Qt::AccessibleTextRole).toString(), pReason);
    EXPECT_EQ(lFailed.data(Qt::ToolTipRole).toString(), pReason);
    EXPECT_TRUE(lTree.Model().NodeOf(lFailed)->Failed);
    EXPECT_FALSE(lTree.Model().flags(lFailed) & (Qt::ItemIsSelectable | Qt::ItemIsUserCheckable));
    EXPECT_TRUE(lTree.Model().flags(lFailed) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(lTree.Model().hasChildren(lFailed));
    EXPECT_EQ(lFailed.data(TQivSelectionStateRole).toInt(), ssDisabled);
    EXPECT_EQ(Captions(lTree.Model(), lNas), QStringList{QStringLiteral("data")});
  };
  lExpectFailed(lRefused);

  // Answering: its shares replace the reason.
  lTree.Shares->Answers[lGone] = {{{QStringLiteral("backup"), QStringLiteral("\\\\gone\\backup")}}, QString()};
  lTree.Model().RefreshNode(lTree.Model().NodeOf(lComputer));
  lTree.WaitForListings();
  EXPECT_EQ(Captions(lTree.Model(), lComputer), QStringList{QStringLiteral("backup")});
  EXPECT_FALSE(lTree.Model().NodeOf(lTree.Model().index(0, 0, lComputer))->Failed);

  // Silent at the next listing: the shares listed before go with it.
  lTree.Shares->Answers[lGone] = {{}, lSilent};
  lTree.Model().RefreshNode(lTree.Model().NodeOf(lComputer));
  lTree.WaitForListings();
  lExpectFailed(lSilent);
  lTree.Model().SetSelectionList(nullptr);
}

// The tree closed while a computer is listed: it goes at once, without waiting for the
// computer, and the listing's answer, when it comes, is dropped.
TEST(ShellTreeNetworkShares, ATreeClosedWhileAComputerIsListedDoesNotWaitForIt)
{
  auto lTree = std::make_unique<TNetworkTree>(QList<TShellPlaceRow>{{QStringLiteral("nas"), cNas}});
  const std::shared_ptr<TFakeShares> lShares = lTree->Shares;
  lShares->Answers[cNas].Rows = {{QStringLiteral("data"), QStringLiteral("\\\\nas\\data")}};
  lShares->Hold(true);
  const QModelIndex lNetwork = lTree->OpenNetwork();
  lTree->OpenComputer(lNetwork, QStringLiteral("nas"));
  lShares->WaitUntilAsked(cNas);
  QPointer<TQivShellTreeModel> lModel(&lTree->Model());
  lTree->Tester.reset();
  lTree->Tree.reset(); // the listing is still held
  EXPECT_TRUE(lModel.isNull());
  EXPECT_EQ(lShares->Returned(), 0);
  lTree.reset(); // lets the worker go on
  lShares->WaitUntilReturned(1);
  QCoreApplication::processEvents(); // an answer queued would arrive now, for nothing
}

namespace {

const QString cData = QStringLiteral("\\\\nas\\data");

TShellPlaceRow FolderRow(const QString& pParent, const QString& pName)
{
  return {pName, pParent + QLatin1Char('\\') + pName};
}

} // namespace

// A share opened: a busy row at once, then its folders (only folders: the source lists no
// files) from a worker, in the order of local folders whatever the server's order; each
// folder stands for its "\\server\share\folder" address, is chosen but never checked,
// dropped on, dragged or renamed, and opens to its own folders the same way. A folder with
// none shows no expander once it is listed. Names with "'", "%", "#" and non-ASCII letters
// stay as they are, in the captions and the addresses. Listed again, the folders still
// there keep their nodes and what is open below them.
TEST(ShellTreeNetworkShares, AShareOpensToItsFoldersAndEachFolderToItsOwn)
{
  TNetworkTree lTree({{QStringLiteral("nas"), cNas}});
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), cData}};
  const QString lAlpha = cData + QStringLiteral("\\alpha");
  const QString lOdd = QStringLiteral("it's 100% #1 Ünïcødé");
  lTree.Folders->Answers[cData].Rows = {FolderRow(cData, QStringLiteral("zeta")), FolderRow(cData, lOdd),
                                        FolderRow(cData, QStringLiteral("Beta")),
                                        FolderRow(cData, QStringLiteral("alpha"))};
  lTree.Folders->Answers[lAlpha].Rows = {FolderRow(lAlpha, QStringLiteral("deep"))};
  auto lSelection = std::make_shared<TQivSelectionList>();
  lTree.Model().SetSelectionList(lSelection.get());
  const QModelIndex lNetwork = lTree.OpenNetwork();
  const QModelIndex lNas = lTree.OpenComputer(lNetwork, QStringLiteral("nas"));
  lTree.WaitForListings();
  const QModelIndex lData = ChildNamed(lTree.Model(), lNas, QStringLiteral("data"));
  ASSERT_TRUE(lData.isValid());

  lTree.Folders->Hold(true);
  lTree.Tree->expand(lData);
  lTree.Model().FillNow(lTree.Model().NodeOf(lData));
  lTree.Folders->WaitUntilAsked(cData);
  ASSERT_EQ(lTree.Model().rowCount(lData), 1);
  const QModelIndex lBusy = lTree.Model().index(0, 0, lData);
  EXPECT_EQ(lBusy.data().toString(), QStringLiteral("Listing the folders..."));
  EXPECT_FALSE(lTree.Model().flags(lBusy) & Qt::ItemIsSelectable);
  lTree.Folders->Hold(false);
  lTree.WaitForListings();
  EXPECT_FALSE(lTree.Folders->AskedOnMainThread());
  ASSERT_EQ(Captions(lTree.Model(), lData),
            (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"), lOdd, QStringLiteral("zeta")}));

  for (int lRow = 0; lRow < lTree.Model().rowCount(lData); ++lRow) {
    const QModelIndex lFolder = lTree.Model().index(lRow, 0, lData);
    const QString lAddress = cData + QLatin1Char('\\') + lFolder.data().toString();
    SCOPED_TRACE(lAddress.toStdString());
    EXPECT_EQ(lFolder.data(Qt::ToolTipRole).toString(), lAddress);
    EXPECT_EQ(lFolder.data(Qt::AccessibleTextRole).toString(), lFolder.data().toString());
    EXPECT_TRUE(lTree.Model().hasChildren(lFolder));
    EXPECT_TRUE(lTree.Model().flags(lFolder) & Qt::ItemIsSelectable);
    EXPECT_FALSE(lTree.Model().flags(lFolder) &
                 (Qt::ItemIsDropEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable));
    EXPECT_EQ(lFolder.data(TQivSelectionStateRole).toInt(), ssDisabled);
    lTree.Tree->setCurrentIndex(lFolder);
    EXPECT_EQ(lTree.Tree->SelectedAddress(), lAddress);
    EXPECT_EQ(lTree.Tree->SelectedFolder(), QString()); // no folder of this machine
  }

  // A level below: alpha's folder, and that folder's none.
  const QModelIndex lAlphaIndex = ChildNamed(lTree.Model(), lData, QStringLiteral("alpha"));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lAlphaIndex));
  ASSERT_EQ(Captions(lTree.Model(), lAlphaIndex), QStringList{QStringLiteral("deep")});
  const QModelIndex lDeep = lTree.Model().index(0, 0, lAlphaIndex);
  lTree.Tree->setCurrentIndex(lDeep);
  EXPECT_EQ(lTree.Tree->SelectedAddress(), lAlpha + QStringLiteral("\\deep"));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lDeep));
  EXPECT_EQ(lTree.Folders->AskedFor(lAlpha + QStringLiteral("\\deep")), 1);
  EXPECT_EQ(lTree.Model().rowCount(lDeep), 0);
  EXPECT_FALSE(lTree.Model().hasChildren(lDeep));

  // Listed again: alpha keeps its node and its open level, the folder gone goes.
  const TQivShellTreeNode* lAlphaNode = lTree.Model().NodeOf(lAlphaIndex);
  lTree.Folders->Answers[cData].Rows = {FolderRow(cData, QStringLiteral("zeta")),
                                        FolderRow(cData, QStringLiteral("alpha"))};
  lTree.Model().RefreshNode(lTree.Model().NodeOf(lData));
  lTree.WaitForListings();
  ASSERT_EQ(Captions(lTree.Model(), lData), (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta")}));
  EXPECT_EQ(lTree.Model().NodeOf(lTree.Model().index(0, 0, lData)), lAlphaNode);
  EXPECT_EQ(Captions(lTree.Model(), lTree.Model().index(0, 0, lData)), QStringList{QStringLiteral("deep")});
  lTree.Model().SetSelectionList(nullptr);
}

// A folder that cannot be read (refused, or a server gone): its level holds the reason
// alone, an entry not chosen, opened or checked, while the folder itself still stands for
// its address; its siblings keep their folders. Readable again, its folders replace
// the reason.
TEST(ShellTreeNetworkShares, AFolderThatCannotBeReadShowsWhy)
{
  TNetworkTree lTree({{QStringLiteral("nas"), cNas}});
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), cData}};
  const QString lLocked = cData + QStringLiteral("\\locked");
  const QString lOpen = cData + QStringLiteral("\\open");
  const QString lDenied = QStringLiteral("Unable to list \\\\nas\\data\\locked: Permission denied");
  lTree.Folders->Answers[cData].Rows = {FolderRow(cData, QStringLiteral("locked")),
                                        FolderRow(cData, QStringLiteral("open"))};
  lTree.Folders->Answers[lLocked].Error = lDenied;
  lTree.Folders->Answers[lOpen].Rows = {FolderRow(lOpen, QStringLiteral("inner"))};
  auto lSelection = std::make_shared<TQivSelectionList>();
  lTree.Model().SetSelectionList(lSelection.get());
  const QModelIndex lNetwork = lTree.OpenNetwork();
  const QModelIndex lNas = lTree.OpenComputer(lNetwork, QStringLiteral("nas"));
  lTree.WaitForListings();
  const QModelIndex lData = ChildNamed(lTree.Model(), lNas, QStringLiteral("data"));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lData));
  const QModelIndex lLockedIndex = ChildNamed(lTree.Model(), lData, QStringLiteral("locked"));
  const QModelIndex lOpenIndex = ChildNamed(lTree.Model(), lData, QStringLiteral("open"));
  ASSERT_TRUE(lLockedIndex.isValid() && lOpenIndex.isValid());
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lOpenIndex));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lLockedIndex));

  ASSERT_EQ(lTree.Model().rowCount(lLockedIndex), 1);
  const QModelIndex lFailed = lTree.Model().index(0, 0, lLockedIndex);
  EXPECT_EQ(lFailed.data().toString(), lDenied);
  EXPECT_EQ(lFailed.data(Qt::ToolTipRole).toString(), lDenied);
  EXPECT_TRUE(lTree.Model().NodeOf(lFailed)->Failed);
  EXPECT_FALSE(lTree.Model().flags(lFailed) & (Qt::ItemIsSelectable | Qt::ItemIsUserCheckable));
  EXPECT_TRUE(lTree.Model().flags(lFailed) & Qt::ItemNeverHasChildren);
  EXPECT_EQ(lFailed.data(TQivSelectionStateRole).toInt(), ssDisabled);
  lTree.Tree->setCurrentIndex(lLockedIndex);
  EXPECT_EQ(lTree.Tree->SelectedAddress(), lLocked);
  EXPECT_EQ(Captions(lTree.Model(), lOpenIndex), QStringList{QStringLiteral("inner")});
  EXPECT_EQ(Captions(lTree.Model(), lData), (QStringList{QStringLiteral("locked"), QStringLiteral("open")}));

  // Readable again: its folders replace the reason.
  lTree.Folders->Answers[lLocked] = {{FolderRow(lLocked, QStringLiteral("kept"))}, QString()};
  lTree.Model().RefreshNode(lTree.Model().NodeOf(lLockedIndex));
  lTree.WaitForListings();
  EXPECT_EQ(Captions(lTree.Model(), lLockedIndex), QStringList{QStringLiteral("kept")});
  EXPECT_FALSE(lTree.Model().NodeOf(lTree.Model().index(0, 0, lLockedIndex))->Failed);
  lTree.Model().SetSelectionList(nullptr);
}

// The tree closed while a folder of a share is listed: it goes at once, without waiting for
// the server, and the listing's answer, when it comes, is dropped.
TEST(ShellTreeNetworkShares, ATreeClosedWhileAFolderIsListedDoesNotWaitForIt)
{
  auto lTree = std::make_unique<TNetworkTree>(QList<TShellPlaceRow>{{QStringLiteral("nas"), cNas}});
  const std::shared_ptr<TFakeShares> lFolders = lTree->Folders;
  lTree->Shares->Answers[cNas].Rows = {{QStringLiteral("data"), cData}};
  lFolders->Answers[cData].Rows = {FolderRow(cData, QStringLiteral("docs"))};
  const QModelIndex lNetwork = lTree->OpenNetwork();
  const QModelIndex lNas = lTree->OpenComputer(lNetwork, QStringLiteral("nas"));
  lTree->WaitForListings();
  lFolders->Hold(true);
  const QModelIndex lData = ChildNamed(lTree->Model(), lNas, QStringLiteral("data"));
  lTree->Tree->expand(lData);
  lTree->Model().FillNow(lTree->Model().NodeOf(lData));
  lFolders->WaitUntilAsked(cData);
  QPointer<TQivShellTreeModel> lModel(&lTree->Model());
  lTree->Tester.reset();
  lTree->Tree.reset(); // the listing is still held
  EXPECT_TRUE(lModel.isNull());
  EXPECT_EQ(lFolders->Returned(), 0);
  lTree.reset(); // lets the worker go on
  lFolders->WaitUntilReturned(1);
  QCoreApplication::processEvents(); // an answer queued would arrive now, for nothing
}

// A folder of a share with a dot name is hidden as a local one is: shown (dimmed) only while
// the tree shows hidden items, in every level open below the share when that changes.
TEST(ShellTreeNetworkShares, AFolderWithADotNameShowsOnlyWithHiddenItems)
{
  TNetworkTree lTree({{QStringLiteral("nas"), cNas}});
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), cData}};
  const QString lDocs = cData + QStringLiteral("\\docs");
  lTree.Folders->Answers[cData].Rows = {FolderRow(cData, QStringLiteral(".cache")),
                                        FolderRow(cData, QStringLiteral("docs"))};
  lTree.Folders->Answers[lDocs].Rows = {FolderRow(lDocs, QStringLiteral(".git")),
                                        FolderRow(lDocs, QStringLiteral("draft"))};
  const QModelIndex lNetwork = lTree.OpenNetwork();
  const QModelIndex lNas = lTree.OpenComputer(lNetwork, QStringLiteral("nas"));
  lTree.WaitForListings();
  const QModelIndex lData = ChildNamed(lTree.Model(), lNas, QStringLiteral("data"));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lData));
  const QModelIndex lDocsIndex = ChildNamed(lTree.Model(), lData, QStringLiteral("docs"));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lDocsIndex));
  EXPECT_EQ(Captions(lTree.Model(), lData), QStringList{QStringLiteral("docs")});
  EXPECT_EQ(Captions(lTree.Model(), lDocsIndex), QStringList{QStringLiteral("draft")});
  EXPECT_FALSE(lTree.Model().NodeOf(lDocsIndex)->Hidden);

  lTree.Model().SetShowHidden(true);
  lTree.WaitForListings();
  EXPECT_EQ(Captions(lTree.Model(), lData), (QStringList{QStringLiteral(".cache"), QStringLiteral("docs")}));
  EXPECT_EQ(Captions(lTree.Model(), lDocsIndex), (QStringList{QStringLiteral(".git"), QStringLiteral("draft")}));
  EXPECT_TRUE(lTree.Model().NodeOf(ChildNamed(lTree.Model(), lDocsIndex, QStringLiteral(".git")))->Hidden);

  lTree.Model().SetShowHidden(false);
  lTree.WaitForListings();
  EXPECT_EQ(Captions(lTree.Model(), lData), QStringList{QStringLiteral("docs")});
  EXPECT_EQ(Captions(lTree.Model(), lDocsIndex), QStringList{QStringLiteral("draft")});
}

// What a server answers is taken only as SMB names a folder: a name with a delimiter or a
// character SMB keeps out of names, a control character, "." and "..", or an address that
// is not the folder's own below the share, is left out (hidden items shown, so that the
// dot names go for their names); the folders named rightly stay.
TEST(ShellTreeNetworkShares, NamesNoFolderOfAShareCanHaveAreLeftOut)
{
  TNetworkTree lTree({{QStringLiteral("nas"), cNas}});
  lTree.Shares->Answers[cNas].Rows = {{QStringLiteral("data"), cData}};
  QList<TShellPlaceRow> lRows;
  for (const QString& lBad :
       {QStringLiteral("a\\b"), QStringLiteral("x/y"), QStringLiteral(".."), QStringLiteral("."), QString(),
        QStringLiteral("c:d"), QStringLiteral("q?"), QStringLiteral("st*r"), QStringLiteral("say \"hi\""),
        QStringLiteral("<in>"), QStringLiteral("pi|pe"), QStringLiteral("tab\there")})
    lRows.append(FolderRow(cData, lBad));
  lRows.append({QStringLiteral("elsewhere"), QStringLiteral("\\\\other\\share\\elsewhere")});
  lRows.append({QStringLiteral("up"), cData + QStringLiteral("\\..\\up")});
  lRows.append(FolderRow(cData, QStringLiteral("it's fine #1 %20 ü")));
  lRows.append(FolderRow(cData, QStringLiteral(".dot")));
  lTree.Folders->Answers[cData].Rows = lRows;
  lTree.Model().SetShowHidden(true);
  const QModelIndex lNetwork = lTree.OpenNetwork();
  const QModelIndex lNas = lTree.OpenComputer(lNetwork, QStringLiteral("nas"));
  lTree.WaitForListings();
  const QModelIndex lData = ChildNamed(lTree.Model(), lNas, QStringLiteral("data"));
  ASSERT_NO_FATAL_FAILURE(lTree.Open(lData));
  EXPECT_EQ(Captions(lTree.Model(), lData),
            (QStringList{QStringLiteral(".dot"), QStringLiteral("it's fine #1 %20 ü")}));
}

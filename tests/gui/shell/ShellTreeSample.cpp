/*
 * Builds three dialogs around a folder tree and returns each one to its caller, who owns it
 * together with the tree in its layout. The first works over real folders made in a temporary
 * directory and a shell link that outlives the function. The other two feed the tree from lister
 * callbacks, so computers, shares and folders come from fixed lists or fail with fixed messages.
 * In those two the callbacks are installed before the network place is expanded, since expanding
 * is what makes the tree need them.
 */
#include "tests/gui/shell/ShellTreeSample.h"

#include "core/base/Qiv.Exceptions.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The least history the sample's shell link needs.
class TSampleHistory : public TInterfacedObject, public virtual IQivShellHistory
{
public:
  // An empty history that stays empty: the count is 0, the position -1, and whatever is added is
  // dropped.
  Ref<IItemIdList> CurrentFolderItemIdList() const override { return nullptr; }
  int Count() const override { return 0; }
  int Position() const override { return -1; }
  void SetPosition(int) override {}
  void Add(const Ref<IItemIdList>&) override {}
  void Clear() override {}
  bool IsMovePossible(int) const override { return false; }
  void MoveBack(std::uint8_t) override {}
  void MoveForward(std::uint8_t) override {}
};

// The sample's folders and link live as long as the window: the program shows one window.
struct TSample
{
  // Members are destroyed in reverse order, so the link goes before the temporary folder is
  // deleted from disk.
  QTemporaryDir Folder;
  std::unique_ptr<TQivShellLink> Link;
};

} // namespace

std::unique_ptr<QDialog> SampleShellTree()
{
  // Static because the tree gets only a bare pointer to the link, which must stay valid after this
  // function has returned.
  static TSample gSample;
  const QString lHome = gSample.Folder.path() + QStringLiteral("/home");
  // mkpath makes missing parents too, so "Documents/Letters" also yields Documents, and it accepts
  // folders that already exist.
  for (const char* lFolder : {"Documents/Letters", "Documents/Taxes", "Music", "Pictures/2025", "Projects/korvalin",
                              "Projects/notes", ".cache/thumbnails", "Trash/files/old report", "Trash/info"})
    QDir().mkpath(lHome + QLatin1Char('/') + QLatin1String(lFolder));
  gSample.Link = std::make_unique<TQivShellLink>(Make<TSampleHistory>(), std::make_shared<TQivSelectionList>());
  // Only Taxes is selected. Its sibling Letters is not, which leaves their parent Documents partly
  // checked.
  gSample.Link->SelectionList()->AddPathToSelection(lHome + QStringLiteral("/Documents/Taxes"));

  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Folders"));
  auto* lLayout = new QVBoxLayout(lPage.get());
  auto* lTree = new TQivShellTree;
  lLayout->addWidget(lTree);
  lTree->SetShowHidden(true);
  lTree->SetShellLink(gSample.Link.get());
  // The Trash root stands at Trash/files, so it offers "old report" and not the info folder beside
  // it.
  lTree->SetRoots(
      {{QStringLiteral("Computer"), TQivItemIdList::CreateForSpecialFolder(SF_DRIVES, false), SF_DRIVES},
       {QStringLiteral("Home"), TQivItemIdList::Parse(lHome), SF_PROFILE},
       {QStringLiteral("Projects"), TQivItemIdList::Parse(lHome + QStringLiteral("/Projects")), SF_FILESYSTEMFOLDER},
       {QStringLiteral("Trash"), TQivItemIdList::Parse(lHome + QStringLiteral("/Trash/files")), SF_BITBUCKET}});
  lTree->SetCheckboxes(true);
  // Comes after SetRoots, because the target lies below the Home root.
  lTree->GotoFolder(lHome + QStringLiteral("/Documents/Letters"));
  lPage->resize(320, 420);
  return lPage;
}

std::unique_ptr<QDialog> SampleShellTreePlaces()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Folders"));
  auto* lLayout = new QVBoxLayout(lPage.get());
  auto* lTree = new TQivShellTree;
  lTree->setAccessibleName(QStringLiteral("Folders"));
  lLayout->addWidget(lTree);
  // Each row is a caption and a network path; the four escaped backslashes stand for two, giving
  // \\nas.
  lTree->SetNetworkLister([] {
    return QList<TShellPlaceRow>{{QStringLiteral("fileserver"), QStringLiteral("\\\\fileserver")},
                                 {QStringLiteral("nas"), QStringLiteral("\\\\nas")}};
  });
  lTree->PopulateRoots();
  TQivShellTreeModel* lModel = lTree->ShellModel();
  // Only top-level rows are visited. Roots of other kinds keep the state PopulateRoots gave them.
  for (int lRow = 0; lRow < lModel->rowCount(); ++lRow) {
    const QModelIndex lIndex = lModel->index(lRow, 0);
    const TQivShellFolder lFolder = lModel->NodeOf(lIndex)->SpecialFolder;
    if (lFolder == SF_LIBRARIES || lFolder == SF_NETWORK)
      lTree->expand(lIndex);
    else if (lFolder == SF_DRIVES)
      lTree->collapse(lIndex); // the drives of the machine that takes the picture stay out
  }
  lPage->resize(320, 560);
  return lPage;
}

std::unique_ptr<QDialog> SampleShellTreeNetwork()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Folders"));
  auto* lLayout = new QVBoxLayout(lPage.get());
  auto* lTree = new TQivShellTree;
  lTree->setAccessibleName(QStringLiteral("Folders"));
  lLayout->addWidget(lTree);
  lTree->SetNetworkLister([] {
    return QList<TShellPlaceRow>{{QStringLiteral("fileserver"), QStringLiteral("\\\\fileserver")},
                                 {QStringLiteral("nas"), QStringLiteral("\\\\nas")},
                                 {QStringLiteral("oldbox"), QStringLiteral("\\\\oldbox")}};
  });
  // The exception's text is the reason shown below oldbox. Other computers get four shares, each
  // path joined from computer and share: \\nas and media give \\nas\media.
  lTree->SetShareLister([](const QString& pComputer) {
    if (pComputer == QStringLiteral("\\\\oldbox"))
      throw EOSError(QStringLiteral("Unable to list the shares of \\\\oldbox: the server did not answer within "
                                    "20000 ms."));
    QList<TShellPlaceRow> lShares;
    for (const char* lShare : {"backup", "media", "projects", "admin$"})
      lShares.append({QLatin1String(lShare), pComputer + QLatin1Char('\\') + QLatin1String(lShare)});
    return lShares;
  });
  const QString lProjects = QStringLiteral("\\\\fileserver\\projects");
  // lProjects is captured by value, as the callback is still called after this function has
  // returned. Folders other than the projects share get an empty list.
  lTree->SetShareFolderLister([lProjects](const QString& pFolder) {
    if (pFolder == lProjects + QStringLiteral("\\locked"))
      throw EOSError(QStringLiteral("Unable to list \\\\fileserver\\projects\\locked: Access denied."));
    QList<TShellPlaceRow> lFolders;
    if (pFolder == lProjects)
      for (const QString& lFolder : {QStringLiteral("locked"), QStringLiteral("it's 100% #1"),
                                     QStringLiteral("Café Ünïcode"), QStringLiteral("2026 budget")})
        lFolders.append({lFolder, pFolder + QLatin1Char('\\') + lFolder});
    return lFolders;
  });
  lTree->SetRoots({MakePlaceRoot(TShellPlacesModel::trNetwork)});
  TQivShellTreeModel* lModel = lTree->ShellModel();
  const QModelIndex lNetwork = lModel->index(0, 0);
  // Once the computers are in, the file server and the silent one are opened, then the file
  // server's projects share and its folder that cannot be read.
  QObject::connect(lModel, &TQivShellTreeModel::BackgroundListingsDone, lTree, [lTree, lModel, lNetwork] {
    // Expands the child with this caption and returns its index, or an invalid index while it is
    // not listed. The handler starts from the top at each signal, so a later listing lets it get
    // one level deeper: fileserver, then projects, then locked. Rows already open are left alone.
    const auto lOpen = [lTree, lModel](const QModelIndex& pParent, const QString& pName) {
      for (int lRow = 0; lRow < lModel->rowCount(pParent); ++lRow) {
        const QModelIndex lChild = lModel->index(lRow, 0, pParent);
        if (lChild.data().toString() == pName) {
          if (!lTree->isExpanded(lChild))
            lTree->expand(lChild);
          return lChild;
        }
      }
      return QModelIndex();
    };
    lOpen(lNetwork, QStringLiteral("oldbox"));
    const QModelIndex lServer = lOpen(lNetwork, QStringLiteral("fileserver"));
    const QModelIndex lShare = lServer.isValid() ? lOpen(lServer, QStringLiteral("projects")) : QModelIndex();
    if (lShare.isValid())
      lOpen(lShare, QStringLiteral("locked"));
  });
  // Expanded only after the handler is connected, so that the end of the first listing is not
  // missed.
  lTree->expand(lNetwork);
  lPage->resize(560, 420);
  return lPage;
}

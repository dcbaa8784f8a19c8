// tree_model_dump DIR: scans DIR, shows it in the directory tree (its item model on the tree
// control, offscreen), expands every folder through the control and prints one CSV line per
// row, depth first in the tree's order: Path,Size,Allocated,Files,Folders, the numbers from
// the model's raw-value role. Paths are written as the CSV report writes them (a folder with
// a trailing "/", a files node as its folder followed by "*.*", quoted). bench/check-tree-
// model-dump compares the rows with the CSV report of the program and with find's counts.
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "scanning/Qiv.Roots.List.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

// The window around the tree: the tree is the only view, and it is shown.
class TDumpWindow : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override { return pPresenterID == PresenterIDScantree; }
  void ActivateViewState(const TPresenterID&) override {}
};

QString CsvPathOf(const Ref<IHierarchicalElement>& pElement)
{
  if (pElement->GetHierarchicalObjectType() == htFileCollection) {
    const Ref<IHierarchicalElement> lParent = pElement->GetParent();
    QString lFolder = lParent ? lParent->GetFullPath() : QString();
    if (!lFolder.endsWith(QLatin1Char('/')))
      lFolder += QLatin1Char('/');
    return lFolder + QStringLiteral("*.*");
  }
  QString lPath = pElement->GetFullPath();
  if (pElement->IsFolder() && !lPath.endsWith(QLatin1Char('/')))
    lPath += QLatin1Char('/');
  return lPath;
}

// Expands every row that has children, level by level, until no row is left closed.
void ExpandEverything(TDirectoryTreeControl& pControl, TDirectoryTreeModel& pModel)
{
  for (bool lMore = true; lMore;) {
    lMore = false;
    QList<QModelIndex> lOpen{QModelIndex()};
    while (!lOpen.isEmpty()) {
      const QModelIndex lParent = lOpen.takeLast();
      for (int lRow = 0; lRow < pModel.rowCount(lParent); ++lRow) {
        const QModelIndex lChild = pModel.index(lRow, 0, lParent);
        if (pModel.hasChildren(lChild) && !pControl.isExpanded(lChild)) {
          pControl.expand(lChild);
          lMore = true;
        }
        lOpen.append(lChild);
      }
    }
    pModel.FlushPending();
  }
}

void PrintRows(QTextStream& pOut, TDirectoryTreeModel& pModel, const QModelIndex& pParent)
{
  for (int lRow = 0; lRow < pModel.rowCount(pParent); ++lRow) {
    const QModelIndex lIndex = pModel.index(lRow, 0, pParent);
    QString lPath = CsvPathOf(pModel.ElementOf(lIndex));
    lPath.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    pOut << '"' << lPath << '"';
    for (int lColumn = 1; lColumn < pModel.columnCount(); ++lColumn)
      pOut << ',' << lIndex.siblingAtColumn(lColumn).data(TDirectoryTreeModel::RawValueRole).toLongLong();
    pOut << '\n';
    PrintRows(pOut, pModel, lIndex);
  }
}

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication lApplication(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tree_model_dump DIR\n");
    return 2;
  }
  const QString lPath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  TQivGlobalContainer::Build();

  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<TDumpWindow> lWindow = Make<TDumpWindow>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lWindow.get());
  TDirectoryTreeControl lControl;
  lControl.resize(1920, 1080);
  const Ref<TDirectoryTreePresenterVirtualTree> lTree = Make<TDirectoryTreePresenterVirtualTree>(
      &lControl, Ref<IScanRoots>(lRoots), Ref<IPresenterManager<IHierarchicalElement>>(lManager), PresenterIDScantree);
  const Ref<TDirectoryTreeModel> lModel = lTree->Model();
  lModel->SetDetailColumns({Own(vt_Size), Own(vt_Allocated), Own(vt_Files), Own(vt_Folders)});
  lControl.show();

  Ref<IHierarchicalEnumerator> lEnumerator;
  try {
    lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        lPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  } catch (const Exception& lError) {
    std::fprintf(stderr, "tree_model_dump: %s\n", qPrintable(lError.Message()));
    return 1;
  }
  const Ref<TBenchScanRoot> lRoot = Make<TBenchScanRoot>(TRootArguments{Ref<IScanRoots>(lRoots), lEnumerator, lPath});
  lRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  lRoot->ScanAndWait();
  ProcessMainThreadQueue();
  if (const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder()) {
    lTree->AddToView(lTop);
    lTree->SetStateInView(lTop, vsExpanded, true);
  }
  ExpandEverything(lControl, *lModel);

  QTextStream lOut(stdout);
  lOut.setEncoding(QStringConverter::Utf8);
  lOut << "Path,Size,Allocated,Files,Folders\n";
  PrintRows(lOut, *lModel, QModelIndex());
  lOut.flush();

  lTree->Dispose();
  lManager->Dispose();
  lRoots->Dispose();
  return 0;
}

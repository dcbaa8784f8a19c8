#include "tests/charts/ChartPresenterSamples.h"

#include "charts/Korvalin.Presenter.Charts.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QVBoxLayout>

namespace {

// What the sample window keeps alive: the tree, its scan, the manager and the presenter,
// freed with the window.
class TScannedChartSample : public QObject
{
public:
  TScannedChartSample(QDialog* pWindow, const TPresenterID& pID)
      : QObject(pWindow)
      , fTree(QStringList{QStringLiteral("--files"), QStringLiteral("90"), QStringLiteral("--dirs"),
                          QStringLiteral("8"), QStringLiteral("--seed"), QStringLiteral("5")})
  {
    // The program's settings with their chart colours, never saved.
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetGroupExtensions(true);
    fSettings->SetGroupUsers(true);
    fSettings->SetGroupExtensionsByFileType(false);
    fSettings->SetSortBy(Own(vt_Size));
    fSettings->SetViewMode(Own(vt_Size));
    if (!fTree.Valid())
      return;
    fRoot = ScanTest::TScanRoot::Create(fTree.Path());
    if (!fRoot->ScanAndWait())
      return;
    fView = Make<PresenterTest::TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    if (pID == PresenterIDPieChart)
      fChart = Make<TKRVFoldersPieChartPresenter>(pWindow, nullptr, nullptr, fManager, pID);
    else if (pID == PresenterIDBarChart)
      fChart = Make<TKRVFoldersBarChartPresenter>(pWindow, nullptr, nullptr, fManager, pID);
    else
      fChart = Make<TKRVSizeArrayPieChartPresenter>(pWindow, nullptr, nullptr, fManager, pID);
    fChart->Update(fRoot->GetRootFolder(), ualFull);
  }
  ~TScannedChartSample() override
  {
    if (fChart) {
      fChart->ReleaseChartControl();
      fChart->Dispose();
    }
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
  }
  bool Shown() const { return fChart && fChart->HasChart(); }

private:
  Ref<TGlobalOptions> fSettings;
  ScanTest::TTree fTree;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<PresenterTest::TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TQivChartBasePresenter> fChart;
};

} // namespace

std::unique_ptr<QDialog> SampleScannedChartWindow(const QString& pKind)
{
  TPresenterID lID;
  if (pKind == QLatin1String("extensions-pie"))
    lID = PresenterIDExtensionsPieChart;
  else if (pKind == QLatin1String("users-pie"))
    lID = PresenterIDUsersPieChart;
  else if (pKind == QLatin1String("folders-pie"))
    lID = PresenterIDPieChart;
  else if (pKind == QLatin1String("folders-bar"))
    lID = PresenterIDBarChart;
  else
    return nullptr;
  auto lWindow = std::make_unique<QDialog>();
  new QVBoxLayout(lWindow.get());
  auto* lSample = new TScannedChartSample(lWindow.get(), lID);
  if (!lSample->Shown())
    return nullptr;
  lWindow->setWindowTitle(QStringLiteral("Chart"));
  lWindow->resize(640, 440);
  return lWindow;
}

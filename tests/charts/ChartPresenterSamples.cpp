#include "tests/charts/ChartPresenterSamples.h"

#include "charts/Korvalin.Presenter.Charts.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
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
    auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
    lSettings->GroupExtensions = true;
    lSettings->GroupUsers = true;
    lSettings->GroupExtensionsByFileType = false;
    lSettings->ViewMode = Own(vt_Size);
    lSettings->DefaultViewTypeForPercent = Own(vt_Size);
    lSettings->ChartColors = {0x00A77946, 0x002B8EF2, 0x004FA159, 0x005957E1, 0x00B2B776,
                              0x0049C9ED, 0x00A17AB0, 0x00A79DFF, 0x00615E9C, 0x00ACB0BA};
    TModelSettings::SetCurrent(std::move(lSettings));
    if (!fTree.Valid())
      return;
    fRoot = ScanTest::TScanRoot::Create(fTree.Path());
    if (!fRoot->ScanAndWait())
      return;
    fView = Make<PresenterTest::TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fPie = Make<TKRVSizeArrayPieChartPresenter>(pWindow, nullptr, nullptr, fManager, pID);
    fPie->Update(fRoot->GetRootFolder(), ualFull);
  }
  ~TScannedChartSample() override
  {
    if (fPie) {
      fPie->ReleaseChartControl();
      fPie->Dispose();
    }
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
  }
  bool Shown() const { return fPie && fPie->HasChart(); }

private:
  ScanTest::TTree fTree;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<PresenterTest::TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TKRVSizeArrayPieChartPresenter> fPie;
};

} // namespace

std::unique_ptr<QDialog> SampleScannedChartWindow(const QString& pKind)
{
  TPresenterID lID;
  if (pKind == QLatin1String("extensions-pie"))
    lID = PresenterIDExtensionsPieChart;
  else if (pKind == QLatin1String("users-pie"))
    lID = PresenterIDUsersPieChart;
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

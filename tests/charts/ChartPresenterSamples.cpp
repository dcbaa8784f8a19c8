/*
 * Builds a dialog that shows one chart presenter over a freshly scanned tree. The kind's name is
 * turned into a presenter ID, and a sample object owned by the dialog then makes the tree,
 * publishes settings, scans, creates the presenter for that ID and updates it with the root
 * folder. The sample's constructor cannot return a failure, so it stops early and leaves its later
 * members null; the caller asks Shown() afterwards and drops the dialog when there is no chart.
 */
#include "tests/charts/ChartPresenterSamples.h"

#include "charts/Korvalin.Presenter.Charts.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "treemap/Korvalin.Presenter.Charts.Treemap.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QVBoxLayout>
#include <memory>

namespace {

// What the sample window keeps alive: the tree, its scan, the manager and the presenter,
// freed with the window.
class TScannedChartSample : public QObject
{
public:
  TScannedChartSample(QDialog* pWindow, const TPresenterID& pID, const QString& pFolder)
      : QObject(pWindow)
  {
    const QStringList lOptions{QStringLiteral("--files"), QStringLiteral("90"),     QStringLiteral("--dirs"),
                               QStringLiteral("8"),       QStringLiteral("--seed"), QStringLiteral("5")};
    // An empty pFolder gives a tree this object owns. Otherwise the tree is built in the caller's
    // folder, and a failed build leaves fPath empty, which ends the constructor below.
    if (pFolder.isEmpty()) {
      fTree = std::make_unique<ScanTest::TTree>(lOptions);
      fPath = fTree->Path();
    } else if (BuildGeneratedTree(pFolder, lOptions).Built)
      fPath = pFolder;
    // The program's settings with their chart colours, never saved.
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetGroupExtensions(true);
    fSettings->SetGroupUsers(true);
    fSettings->SetGroupExtensionsByFileType(false);
    fSettings->SetSortBy(Own(vt_Size));
    fSettings->SetFileAgeStatistics(true);
    // Kept as the last setting: in the age-of-files fixture this same call is the one that
    // publishes the snapshot, so the values set above are part of it.
    fSettings->SetViewMode(Own(vt_Size));
    if (fPath.isEmpty())
      return;
    // The dates must be changed before the scan, which would otherwise record the files as just
    // made.
    if (pID == PresenterIDAgeOfFilesChart)
      SpreadFileAges(fPath);
    fRoot = ScanTest::TScanRoot::Create(fPath);
    if (!fRoot->ScanAndWait())
      return;
    fView = Make<PresenterTest::TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    // The last branch serves both the extensions pie and the users pie, which share a presenter
    // class and differ only in pID.
    if (pID == PresenterIDPieChart)
      fChart = Make<TKRVFoldersPieChartPresenter>(Make<TQivChartViews>(pWindow, nullptr, nullptr), fManager, pID);
    else if (pID == PresenterIDBarChart)
      fChart = Make<TKRVFoldersBarChartPresenter>(Make<TQivChartViews>(pWindow, nullptr, nullptr), fManager, pID);
    else if (pID == PresenterIDAgeOfFilesChart)
      fChart =
          Make<TKRVAgeOfFilesChartPresenter>(Make<TQivChartViews>(pWindow, nullptr, nullptr), fManager, nullptr, pID);
    else if (pID == PresenterIDExtensionsMap)
      fChart =
          Make<TKorvalinExtensionsTreeMapChartPresenter>(Make<TTreemapViews>(pWindow), nullptr, nullptr, fManager, pID);
    else if (pID == PresenterIDUsersMap)
      fChart = Make<TKorvalinUsersTreeMapChartPresenter>(Make<TTreemapViews>(pWindow), nullptr, nullptr, fManager, pID);
    else
      fChart = Make<TKRVSizeArrayPieChartPresenter>(Make<TQivChartViews>(pWindow, nullptr, nullptr), fManager, pID);
    fChart->Update(fRoot->GetRootFolder(), ualFull);
  }
  // Takes things down from the chart to the scan: the chart control is released before its
  // presenter is disposed, then the manager, and the root last. Each step checks for null because
  // the constructor may have stopped early. A treemap presenter fails the first cast and is only
  // disposed.
  ~TScannedChartSample() override
  {
    if (const Ref<TQivChartBasePresenter> lHost =
            Ref<TQivChartBasePresenter>(dynamic_cast<TQivChartBasePresenter*>(fChart.get())))
      lHost->ReleaseChartControl();
    if (fChart)
      fChart->Dispose();
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
  }
  // Pies and bars are asked through one base class and treemaps through another. A null fChart
  // passes through both casts as null and gives false.
  bool Shown() const
  {
    if (const auto* lHost = dynamic_cast<const TQivChartBasePresenter*>(fChart.get()))
      return lHost->HasChart();
    const auto* lMap = dynamic_cast<const TTreeMapChartBasePresenter*>(fChart.get());
    return lMap && lMap->HasChart();
  }

private:
  // Files of every age: the n-th file of the tree was last changed (n * 37) mod 900 days ago,
  // so that each interval up to two years holds some.
  static void SpreadFileAges(const QString& pPath)
  {
    const QDateTime lNow = QDateTime::currentDateTime();
    int lIndex = 0;
    QDirIterator lFiles(pPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (lFiles.hasNext()) {
      QFile lFile(lFiles.next());
      // The file must be open for its time to be set, and ReadWrite keeps its content. File 1
      // becomes 37 days old, file 24 888 days, and file 25 wraps from 925 to 25 days.
      if (lFile.open(QIODevice::ReadWrite))
        lFile.setFileTime(lNow.addDays(-((lIndex * 37) % 900)), QFileDevice::FileModificationTime);
      // Counts files that could not be opened too, so one failure does not shift the ages of the
      // rest.
      ++lIndex;
    }
  }

  Ref<TGlobalOptions> fSettings;
  // Declared before fRoot and therefore destroyed after it, so the tree object outlives the scan
  // made over it.
  std::unique_ptr<ScanTest::TTree> fTree; // without a folder of the caller's
  QString fPath;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<PresenterTest::TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TChartBasePresenter> fChart;
};

} // namespace

std::unique_ptr<QDialog> SampleScannedChartWindow(const QString& pKind, const QString& pFolder)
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
  else if (pKind == QLatin1String("age-of-files"))
    lID = PresenterIDAgeOfFilesChart;
  else if (pKind == QLatin1String("extensions-map"))
    lID = PresenterIDExtensionsMap;
  else if (pKind == QLatin1String("users-map"))
    lID = PresenterIDUsersMap;
  else
    return nullptr;
  auto lWindow = std::make_unique<QDialog>();
  new QVBoxLayout(lWindow.get());
  // The dialog is the parent and deletes the sample, so no pointer to it needs to be kept.
  // Returning null below destroys the dialog and the sample with it.
  auto* lSample = new TScannedChartSample(lWindow.get(), lID, pFolder);
  if (!lSample->Shown())
    return nullptr;
  lWindow->setWindowTitle(QStringLiteral("Chart"));
  // The interval labels of the age-of-files bars need the width.
  lWindow->resize(pKind == QLatin1String("age-of-files") ? 900 : 640, 440);
  return lWindow;
}

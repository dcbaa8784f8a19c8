/*
 * Fills a history database in a temporary folder from a fixed table of scans and shows it in a
 * dialog, drawn by the real history chart presenter. The settings are published first, because
 * both the history document and the presenter read them. The document is then filled, the window
 * built and the presenter made on top of both. The event loop runs until the dialog finishes, and
 * its result is returned after the chart, document, manager and root have been disposed in that
 * order.
 */
#include "tests/charts/HistoryChartSample.h"

#include "charts/Qiv.Presenter.Charts.History.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.SizeData.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartSamples.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QDialog>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>

int ShowHistoryChartSample(QApplication& pApplication, const std::function<void(QWidget*)>& pReportWhenPainted)
{
  // Declared before every other local, so it is destroyed last and the folder outlives the objects
  // that use the database in it.
  QTemporaryDir lSample;
  if (!lSample.isValid())
    return 2;
  // The settings object publishes the snapshot the history and the chart read.
  const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  lSettings->SetScanHistoryDatabase(lSample.filePath(QStringLiteral("scanhistory.sqlite")));
  lSettings->SetViewMode(TViewTypeHelper::ToMetaData(vt_Size));
  lSettings->SetUIStyle(pApplication.palette().color(QPalette::Base).lightness() < 128 ? TUIStyle::Dark
                                                                                       : TUIStyle::Light);
  lSettings->SetHistoryShowTypes({st_size, st_alloc, st_average});
  lSettings->SetChartHistoryShowMarks(true);

  constexpr int64_t cGiB = int64_t(1) << 30;
  const Ref<PresenterTest::TTestRoot> lRoot = Make<PresenterTest::TTestRoot>(QStringLiteral("/home/sample"));
  lRoot->Folder()->SetValue(TViewTypeHelper::ToMetaData(vt_Size), 14 * cGiB);
  const Ref<THistoryDocument> lDocument = Make<THistoryDocument>();
  for (const TSampleScan& lScan : cSampleYearOfScans) {
    auto lSizes = Make<TSizeData>();
    // The table holds GiB, the history bytes. A scan of 10 GiB is stored with 7 % more allocated
    // space (10.7 GiB) and 21,000 files.
    lSizes->SetSize(static_cast<int64_t>(lScan.SizeGiB * cGiB));
    lSizes->SetAllocated(static_cast<int64_t>(lScan.SizeGiB * 1.07 * cGiB));
    lSizes->SetFiles(static_cast<int64_t>(lScan.SizeGiB * 2100));
    lDocument->AddToHistory(Ref<IHierarchicalRoot>(lRoot.get()), lSizes,
                            EncodeDate(lScan.Year, lScan.Month, lScan.Day));
  }

  QDialog lWindow;
  lWindow.setWindowTitle(QStringLiteral("History"));
  new QVBoxLayout(&lWindow);
  lWindow.resize(720, 460);
  const Ref<PresenterTest::TTestView> lView = Make<PresenterTest::TTestView>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lView.get());
  const Ref<TKRVHistoryChartPresenter> lChart =
      Make<TKRVHistoryChartPresenter>(Make<TQivChartViews>(&lWindow, nullptr, nullptr), lManager,
                                      PresenterIDHistoryChart, Ref<IHistoryDocument>(lDocument.get()));
  // Finishing the dialog ends exec() below, which lets the teardown run.
  QObject::connect(&lWindow, &QDialog::finished, &pApplication, &QApplication::quit);
  pReportWhenPainted(&lWindow);
  lWindow.show();
  // Shown first, so that the labels are fitted to the chart's own width.
  lChart->Update(Ref<IHierarchicalElement>(lRoot->Folder().get()), ualFull);
  const int lResult = pApplication.exec();
  // The chart control goes while the window that hosts it still exists.
  lChart->ReleaseChartControl();
  lChart->Dispose();
  lDocument->Dispose();
  lManager->Dispose();
  lRoot->Dispose();
  // The published snapshot is global, so it is withdrawn here and does not outlast this call.
  TModelSettings::SetCurrent(nullptr);
  return lResult;
}

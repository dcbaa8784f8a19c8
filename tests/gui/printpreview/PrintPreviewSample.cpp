/*
 * Builds a print-preview window over a real report, with no mock data. A small project tree is
 * written to disk and scanned into a root, whose root folder becomes the report's settings. Two
 * window handlers hold copies of those settings and draw or print the report when the window asks.
 * The window object also carries the published settings and the scanned root, so the caller has
 * only the returned pointer to keep.
 */
#include "tests/gui/printpreview/PrintPreviewSample.h"

#include "bench/BenchScanRoot.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "gui/printpreview/Qiv.UI.PrintPreview.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/reports/drawn/ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace {

// Ties the published export settings and the scanned root to the window's lifetime, because both
// are created in a function that returns before the window is done with.
class TSampleWindow : public TQIVPrintPreview
{
public:
  ReportTest::TPublishedExportSettings Settings;
  Ref<IHierarchicalRoot> Root;
};

void WritePreviewSampleFile(const QString& pPath, int pSize)
{
  // QFile does not create missing folders, so without this the open would fail and the file would
  // be skipped silently.
  QDir().mkpath(pPath.left(pPath.lastIndexOf(u'/')));
  QFile lFile(pPath);
  if (lFile.open(QIODevice::WriteOnly))
    lFile.write(QByteArray(pSize, 's'));
}

} // namespace

std::shared_ptr<QWidget> SamplePrintPreview(const QString& pFolder)
{
  // Registered before CreateForPath below asks the factory for an enumerator for the tree.
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  const QString lTree = pFolder + QStringLiteral("/Project");
  const char* const cFolders[] = {"design", "docs", "media", "reports", "source", "tests"};
  // 6 folders of 24 files, part-00.dat to part-23.dat, growing from 1500 to 36000 bytes.
  for (const char* lFolder : cFolders)
    for (int lFile = 0; lFile < 24; ++lFile)
      WritePreviewSampleFile(lTree + u'/' + QString::fromLatin1(lFolder) +
                                 QStringLiteral("/part-%1.dat").arg(lFile, 2, 10, QLatin1Char('0')),
                             (lFile + 1) * 1500);
  auto lWindow = std::make_shared<TSampleWindow>();
  ReportTest::PreparePrintMedia(lWindow->Settings);
  lWindow->Settings.Publish(ReportTest::PrintColumns());
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lTree, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<TBenchScanRoot> lRoot = Make<TBenchScanRoot>(TRootArguments{Ref<IScanRoots>(lRoots), lEnumerator, lTree});
  lRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  lRoot->ScanAndWait();
  ProcessMainThreadQueue();
  lWindow->Root = Ref<IHierarchicalRoot>(lRoot);
  TPrinterHelper::Printer().setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  const TExportSettings lSettings =
      ReportTest::TitledTreeSettings(lRoot->GetRootFolder(), QStringLiteral("Project folders and files"));
  // Captured by value: the handler can run after this function has returned and its locals are
  // gone.
  lWindow->SetPreviewHandler([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PreviewPages(pPresenter, lSettings);
  });
  lWindow->SetPrintHandler([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PrintPages(pPresenter, lSettings);
  });
  // The command the preview export adds (here without an options dialog to open).
  lWindow->SetCustomAction(ResStr("Customize Print..."), ResStr("Add charts and columns by displaying OptionsDialog"),
                           [] {});
  lWindow->show();
  lWindow->Presenter()->Navigate(2);
  return lWindow;
}

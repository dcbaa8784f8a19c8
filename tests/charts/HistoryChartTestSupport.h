// The fixture the history chart tests share, with and without a window: a history database
// in a temporary folder with three recorded scans of a test root, the settings the tests
// publish and a presenter manager. It holds no widget: the window side adds its panel and
// views, and each side makes its chart after SetUp and disposes it before TearDown.
#pragma once

#include "core/time/Qiv.DateUtils.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.SizeData.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace HistoryChartFixture {

using namespace PresenterTest;

struct THistoryScan
{
  TDateTime Date;
  int64_t Size;
  int64_t Allocated;
  int64_t Files;
};
inline constexpr int64_t cMiB = 1024 * 1024;
inline const THistoryScan cHistoryScans[] = {
    {45000.25, 3 * cMiB, 4 * cMiB, 120},
    {45010.5, 5 * cMiB, 6 * cMiB, 150},
    {45031.75, 8 * cMiB, 9 * cMiB, 210},
};

class THistoryDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    // The settings object publishes the snapshot the history and the chart read.
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetScanHistoryDatabase(fFolder.filePath(QStringLiteral("scanhistory.sqlite")));
    fSettings->SetViewMode(TViewTypeHelper::ToMetaData(vt_Size));
    fSettings->SetHistoryShowTypes({st_size, st_alloc});
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fRoot = Make<TTestRoot>(fFolder.filePath(QStringLiteral("scanned")));
    fRoot->Folder()->SetValue(TViewTypeHelper::ToMetaData(vt_Size), 8 * cMiB);
    fDocument = Make<THistoryDocument>();
    for (const THistoryScan& lScan : cHistoryScans) {
      auto lSizes = Make<TSizeData>();
      lSizes->SetSize(lScan.Size);
      lSizes->SetAllocated(lScan.Allocated);
      lSizes->SetFiles(lScan.Files);
      fDocument->AddToHistory(Ref<IHierarchicalRoot>(fRoot.get()), lSizes, lScan.Date);
    }
  }
  void TearDown() override
  {
    if (fDocument)
      fDocument->Dispose();
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
    fSettings = nullptr;
    TModelSettings::SetCurrent(nullptr);
  }

  QTemporaryDir fFolder;
  Ref<TGlobalOptions> fSettings;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TTestRoot> fRoot;
  Ref<THistoryDocument> fDocument;
};

} // namespace HistoryChartFixture

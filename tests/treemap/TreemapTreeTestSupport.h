// The fixture the treemap presenter tests share, with and without a window: the settings the
// tests publish, a presenter manager whose view shows what is registered, and a small tree
// written and scanned by the test. It holds no widget: the window side adds its panel and
// views, and each side makes its presenter after SetUp and disposes it before TearDown.
#pragma once

#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartSettingsTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace TreemapTreeTest {

using namespace PresenterTest;

// name -> bytes
inline const std::map<QString, int> cTreeFiles = {
    {QStringLiteral("a/x.txt"), 3000},   {QStringLiteral("a/y.txt"), 1000},    {QStringLiteral("a/z.log"), 2000},
    {QStringLiteral("b/big.bin"), 8000}, {QStringLiteral("b/sub/s.txt"), 700}, {QStringLiteral("c.txt"), 500},
};

// A new layout of pShown with pOptions, as a treemap control starts one; pPresenter's root
// item in pRoot.
inline Ref<TTreemapLayoutData> NewLayout(TTreeMapChartBasePresenter& pPresenter,
                                         const Ref<IHierarchicalElement>& pShown, TTreeMapAdditionalOptions pOptions,
                                         TTreemapItem& pRoot)
{
  Ref<TTreemapLayoutData> lLayout = Make<TTreemapLayoutData>();
  lLayout->Options = pOptions;
  lLayout->Shown = pShown;
  lLayout->Settings = TModelSettings::Current();
  pPresenter.TreeMapGetChildData(0, -1, cNoPreviousTreemapElement, lLayout.get(), pRoot);
  return lLayout;
}

// pPresenter's answers for the children of pParentID, as pLayout asks for them: caption (up
// to its value in parentheses) -> value; the items themselves appended to pItems when given.
inline std::map<QString, int64_t> LayoutChildren(TTreeMapChartBasePresenter& pPresenter, TTreemapLayoutData& pLayout,
                                                 TTreemapElementID pParentID, QList<TTreemapItem>* pItems = nullptr)
{
  int lCount = 0;
  pPresenter.TreeMapGetChildCount(pParentID, &pLayout, lCount);
  std::map<QString, int64_t> lCells;
  TTreemapElementID lPrevious = cNoPreviousTreemapElement;
  for (int i = 0; i < lCount; ++i) {
    TTreemapItem lItem;
    pPresenter.TreeMapGetChildData(pParentID, i, lPrevious, &pLayout, lItem);
    lPrevious = lItem.ID;
    if (lItem.ID == cNoTreemapElement)
      continue;
    lCells[lItem.Caption.section(QStringLiteral(" ("), 0, 0)] = lItem.Value;
    if (pItems)
      pItems->append(lItem);
  }
  return lCells;
}

class TTreemapTreeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fSettings = ChartTest::NewGroupingSettings();
    fSettings->SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions{});
    fSettings->SetChartShowFreeSpace(false);
    fSettings->SetViewMode(Own(vt_Size)); // also the measure, and publishes the snapshot
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
  }
  void TearDown() override
  {
    fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
    fSettings = nullptr;
  }

  // Writes and scans the tree; the outcome says why not when it cannot be made.
  TFixtureOutcome ScanTree()
  {
    if (!fFolder.isValid())
      return {{}, "no temporary folder"};
    for (const auto& [lName, lBytes] : cTreeFiles) {
      const QString lPath = fFolder.filePath(lName);
      QDir().mkpath(QFileInfo(lPath).path());
      QFile lFile(lPath);
      if (!lFile.open(QIODevice::WriteOnly) || lFile.write(QByteArray(lBytes, 'k')) != lBytes)
        return {{}, "the tree could not be written"};
    }
    fRoot = ScanTest::TScanRoot::Create(fFolder.path());
    if (!fRoot->ScanAndWait())
      return {{}, "the tree could not be scanned"};
    return {};
  }

  QTemporaryDir fFolder;
  Ref<TGlobalOptions> fSettings;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<ScanTest::TScanRoot> fRoot;
  int fOpened = 0;
};

} // namespace TreemapTreeTest

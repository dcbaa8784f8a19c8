// The fixture the treemap presenter tests share, with and without a window: the settings the
// tests publish, a presenter manager whose view shows what is registered, and a small tree
// written and scanned by the test. It holds no widget: the window side adds its panel and
// views, and each side makes its presenter after SetUp and disposes it before TearDown.
#pragma once

#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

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

class TTreemapTreeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TRunMode::SetUnattended(false);
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetGroupUsers(true);
    fSettings->SetGroupExtensions(true);
    fSettings->SetGroupExtensionsByFileType(false);
    fSettings->SetSizeFormat(TSizeFormat::Create(suByte, 0, iuAlways));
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

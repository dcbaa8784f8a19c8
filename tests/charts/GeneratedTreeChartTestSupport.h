// The fixture the pie and folder chart tests share, with and without a window: the settings
// the tests publish, a presenter manager, and the scan of a generated tree; the generator's
// options of the two trees the tests scan, and what the tests hold the segments against (the
// generator's bytes per extension key, the bytes on disk below a folder). It holds no
// widget: the window side adds its panel and views, and each side makes its charts after
// SetUp and disposes them before TearDown.
#pragma once

#include "charts/Korvalin.Presenter.Charts.SizeArrays.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartSettingsTestSupport.h"
#include "tests/charts/GeneratedTreeListing.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDirIterator>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace GeneratedTreeChartTest {

using namespace PresenterTest;

inline const QStringList cPieTreeOptions = {QStringLiteral("--files"), QStringLiteral("120"),
                                            QStringLiteral("--dirs"),  QStringLiteral("12"),
                                            QStringLiteral("--seed"),  QStringLiteral("11")};
// A root with many sub-folders directly below it and files of its own.
inline const QStringList cFolderTreeOptions = {
    QStringLiteral("--files"), QStringLiteral("150"), QStringLiteral("--dirs"), QStringLiteral("24"),
    QStringLiteral("--depth"), QStringLiteral("1"),   QStringLiteral("--seed"), QStringLiteral("9")};

// Bytes per extension key (".txt"; the caption "(none)", under which the scan counts names
// without one) of the pie tree as the generator lists it.
inline QMap<QString, double> ListedBytesByExtension()
{
  QMap<QString, double> lBytes;
  const QMap<QString, double> lListed = GeneratedTreeListing::BytesByExtension(cPieTreeOptions);
  for (auto lKey = lListed.cbegin(); lKey != lListed.cend(); ++lKey)
    lBytes[lKey.key() == QLatin1String(".") ? TSizeArrayBaseChartPresenter::KeyCaption(lKey.key()) : lKey.key()] +=
        lKey.value();
  return lBytes;
}

// The bytes of the regular files below pFolder (all levels, or its own files only).
inline double BytesOnDisk(const QString& pFolder, bool pRecursive)
{
  double lBytes = 0;
  QDirIterator lFiles(pFolder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                      pRecursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (lFiles.hasNext())
    lBytes += static_cast<double>(lFiles.nextFileInfo().size());
  return lBytes;
}

class TGeneratedTreeChartTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fSettings = ChartTest::NewGroupingSettings();
    fSettings->SetChartOtherSliceValue(3);
    fSettings->SetChartOtherSliceColor(0x00C0C0C0);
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
  // Scans the generated tree; the outcome says why not when it cannot be made.
  TFixtureOutcome ScanTree(const QStringList& pOptions = cPieTreeOptions)
  {
    fTree = std::make_unique<ScanTest::TTree>(pOptions);
    if (!fTree->Valid())
      return fTree->Outcome();
    fRoot = ScanTest::TScanRoot::Create(fTree->Path());
    if (!fRoot->ScanAndWait())
      return {{}, "the generated tree could not be scanned"};
    return {};
  }

  Ref<TGlobalOptions> fSettings;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  std::unique_ptr<ScanTest::TTree> fTree;
  Ref<ScanTest::TScanRoot> fRoot;
};

} // namespace GeneratedTreeChartTest

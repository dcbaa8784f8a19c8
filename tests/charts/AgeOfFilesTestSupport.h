// The fixture the age-of-files chart tests share, with and without a window: a generated tree
// made once per suite whose files are dated into every interval (what went into each
// interval kept as the expected bars), the settings the tests publish, a presenter manager
// whose view shows what is registered, and a search starter that keeps what it is asked to
// start. It holds no widget: the window side adds its panel and views.
#pragma once

#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Qiv.FileSearchStarter.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "search/settings/Search.Options.MatchOptions.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/DatedTree.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace AgeOfFilesTest {

using namespace PresenterTest;

inline const QStringList cAgeTreeOptions = {QStringLiteral("--files"), QStringLiteral("70"),
                                            QStringLiteral("--dirs"),  QStringLiteral("6"),
                                            QStringLiteral("--seed"),  QStringLiteral("31")};
using DatedTree::cIntervals;

// What the suite dated into each interval.
struct TExpected
{
  int64_t Size[cIntervals] = {};
  int64_t Files[cIntervals] = {};
};

// Keeps what the chart asks it to search for.
class TRecordingSearchStarter : public TInterfacedObject, public virtual IFileSearchStarter
{
public:
  bool StartFileSearch(const Ref<IHierarchicalElement>& pHierarchicalElement, const Ref<IInterface>& pSearchOptions,
                       const TPresenterID& pSearchType, bool pRunSearch) override
  {
    Element = pHierarchicalElement;
    Options = Ref<TKRVFileMatchOptions>(dynamic_cast<TKRVFileMatchOptions*>(pSearchOptions.get()));
    SearchType = pSearchType;
    Run = pRunSearch;
    ++Starts;
    return true;
  }
  Ref<IHierarchicalElement> Element;
  Ref<TKRVFileMatchOptions> Options;
  TPresenterID SearchType;
  bool Run = false;
  int Starts = 0;
};

// The suite's dated tree and each test's settings, manager and search starter. A derived
// fixture makes its chart after SetUp and disposes it before TearDown.
class TDatedTreeTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sTree = new ScanTest::TTree(cAgeTreeOptions);
    if (!sTree->Valid())
      return;
    if (!DatedTree::DateFiles(sTree->Path(), [](int pInterval, qint64 pSize) {
          sExpected.Size[pInterval] += pSize;
          ++sExpected.Files[pInterval];
        }))
      sWhyNot = "the files could not be dated";
  }
  static void TearDownTestSuite()
  {
    delete sTree;
    sTree = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sTree->Outcome());
    if (!sWhyNot.empty())
      FAIL() << sWhyNot;
    TRunMode::SetUnattended(false);
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetFileAgeStatistics(true);
    fSettings->SetChartShowCosts(false);
    fSettings->SetSizeFormat(TSizeFormat::Create(suByte, 0, iuAlways));
    fSettings->SetViewMode(Own(vt_Size)); // publishes the snapshot
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fSearch = Make<TRecordingSearchStarter>();
  }
  void TearDown() override
  {
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
    fSettings = nullptr;
  }
  bool Scan()
  {
    fRoot = ScanTest::TScanRoot::Create(sTree->Path());
    return fRoot->ScanAndWait();
  }

  static inline ScanTest::TTree* sTree = nullptr;
  static inline TExpected sExpected;
  static inline std::string sWhyNot;
  Ref<TGlobalOptions> fSettings;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TRecordingSearchStarter> fSearch;
  Ref<ScanTest::TScanRoot> fRoot;
};

} // namespace AgeOfFilesTest

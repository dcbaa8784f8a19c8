/*
 * Checks what happens after a scan: which actions run and in which order, whether the application
 * closes, which statistics are needed, how export files are named and what waits for a comparison.
 * The fixture registers the services in the global container, builds it and resolves the one
 * handler that most tests work on. Settings and run mode are global too, so a test publishes its
 * settings before it asks the handler, and TearDown puts the global state back. Small test classes
 * stand in for the actions and for a root that is being compared, so a test decides when a step
 * ends and sees what the handler did with it.
 */
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/threading/Qiv.GlobalResource.h"
#include "model/Qiv.ModelSettings.h"
#include "postscan/Qiv.PostScanActions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "tests/model/HierarchicalTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// An action that writes its name into a shared log when it runs.
class TLoggingAction : public TInterfacedObject, public virtual IPostScanAction
{
public:
  // Several actions share one log, so the order of its entries is the order in which they ran.
  TLoggingAction(QString pName, int pOrder, std::shared_ptr<QStringList> pLog, TPostScanInformation pInformation = 0)
      : fName(std::move(pName))
      , fOrder(pOrder)
      , fLog(std::move(pLog))
      , fInformation(pInformation)
  {
  }
  TMediaType GetMediaType() override { return cmScreen; }
  TRecursionLevel GetRecursionlevel() override { return {}; }
  int GetExecutionOrder() override { return fOrder; }
  TPostScanInformation GetInformation() override { return fInformation; }
  // The handler must pass true for both flags; the root is not looked at.
  void Execute(const Ref<IHierarchicalElement>&, bool pExecuteAsync, bool pWaitAsync) override
  {
    EXPECT_TRUE(pExecuteAsync);
    EXPECT_TRUE(pWaitAsync);
    fLog->append(fName);
  }

private:
  const QString fName;
  const int fOrder;
  const std::shared_ptr<QStringList> fLog;
  const TPostScanInformation fInformation;
};

class PostScanActions : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The run mode is global and some tests change it, so the former value is kept for TearDown.
    fUnattended = TRunMode::Unattended();
    // The order matters: an earlier container is dropped first, then the services are registered,
    // and only after Build can the handler be resolved.
    TQivGlobalContainer::Finalize();
    RegisterPostScanActions();
    TQivGlobalContainer::Build();
    fHandler = TQivGlobalContainer::Resolve<IParentAction>();
  }
  void TearDown() override
  {
    // The handler is let go before the container that supplied it is finalized.
    fHandler = nullptr;
    TModelSettings::SetCurrent(nullptr);
    TRunMode::SetUnattended(fUnattended);
    TQivGlobalContainer::Finalize();
  }

  // Settings with the given flags and media options of their own.
  static void Publish(bool pNoGui, bool pCloseAfterExport, const Ref<IMediaOptions>& pMedia = nullptr)
  {
    // Each call makes a new settings object, so nothing of an earlier Publish remains. Without an
    // argument the media options are nil.
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->NOGUI = pNoGui;
    lSettings->CloseAfterExport = pCloseAfterExport;
    lSettings->MediaOptions = pMedia;
    TModelSettings::SetCurrent(lSettings);
  }

  Ref<IParentAction> fHandler;
  bool fUnattended = false;
};

TEST_F(PostScanActions, TheHandlerIsOneSingleton)
{
  // A second Resolve must give the same object, otherwise actions set in one place would not be
  // seen in another.
  EXPECT_EQ(TQivGlobalContainer::Resolve<IParentAction>().get(), fHandler.get());
  EXPECT_TRUE(fHandler->IsEmpty());
}

TEST_F(PostScanActions, ActionsRunByTheirOrderAndKeepTheirOrderWithinOne)
{
  Publish(false, false);
  auto lLog = std::make_shared<QStringList>();
  // Given with the orders 4, 3, 1, 3. "excel" and "pdf" share order 3 and must stay in the order
  // given, so the sort has to be stable.
  fHandler->SetPostScanActions(
      {Make<TLoggingAction>(QStringLiteral("mail"), 4, lLog), Make<TLoggingAction>(QStringLiteral("excel"), 3, lLog),
       Make<TLoggingAction>(QStringLiteral("compare"), 1, lLog), Make<TLoggingAction>(QStringLiteral("pdf"), 3, lLog)});
  fHandler->PerformPostProcessActions(Make<TTestRoot>(QStringLiteral("/data")), nullptr);
  EXPECT_EQ(*lLog, (QStringList{QStringLiteral("compare"), QStringLiteral("excel"), QStringLiteral("pdf"),
                                QStringLiteral("mail")}));
}

TEST_F(PostScanActions, ANilRootOrANilActionIsRefused)
{
  Publish(false, false);
  // Caught by hand instead of with EXPECT_THROW, because the message is checked too. FAIL is
  // reached only if nothing was thrown.
  try {
    fHandler->PerformPostProcessActions(nullptr, nullptr);
    FAIL() << "a nil root must raise";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("pRoot must not be nil"));
  }
  auto lLog = std::make_shared<QStringList>();
  // The nil stands between two valid actions, so that its sorted place and not its place in the
  // list decides what has run before the error.
  fHandler->SetPostScanActions({Make<TLoggingAction>(QStringLiteral("first"), 1, lLog), nullptr,
                                Make<TLoggingAction>(QStringLiteral("late"), 2, lLog)});
  try {
    fHandler->PerformPostProcessActions(Make<TTestRoot>(QStringLiteral("/data")), nullptr);
    FAIL() << "a nil action must raise";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("The PostScanActions array must not contain nil values!"));
  }
  // A nil action sorts with order 0, before both; nothing after it ran.
  EXPECT_TRUE(lLog->isEmpty());
}

// One case of the closing rule. ActionInformation counts only if WithAction is set; otherwise the
// handler stays without actions.
struct TCloseCase
{
  const char* Name;
  bool NoGui;
  bool CloseAfterExport;
  TPostScanInformation ActionInformation;
  bool WithAction;
  bool Expected;
};

class PostScanActionsClose : public PostScanActions, public ::testing::WithParamInterface<TCloseCase>
{
};

TEST_P(PostScanActionsClose, ShouldCloseApplication)
{
  const TCloseCase& lCase = GetParam();
  Publish(lCase.NoGui, lCase.CloseAfterExport);
  // The order 3 and the log of the action play no part here; only its information flags do.
  if (lCase.WithAction)
    fHandler->SetPostScanActions(
        {Make<TLoggingAction>(QStringLiteral("a"), 3, std::make_shared<QStringList>(), lCase.ActionInformation)});
  EXPECT_EQ(fHandler->ShouldCloseApplication(), lCase.Expected);
}

// Without a window the application ends in any case. With one it closes only if CloseAfterExport
// is set and an action carries psiCloseApplication: the comparison brings 0 and so stays open
// although the setting is on.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostScanActionsClose,
    ::testing::Values(TCloseCase{"NoWindowAlwaysEnds", true, false, 0, false, true},
                      TCloseCase{"ExportWithCloseAfterExport", false, true, psiCloseApplication, true, true},
                      TCloseCase{"ExportWithoutCloseAfterExport", false, false, psiCloseApplication, true, false},
                      TCloseCase{"ComparisonAloneStays", false, true, 0, true, false},
                      TCloseCase{"NoActionStays", false, true, 0, false, false}),
    [](const ::testing::TestParamInfo<TCloseCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(PostScanActions, MergedLevelTurnsExpandedOnlyIntoTheFirstLevelAfterAnUnattendedScan)
{
  const Ref<IMediaOptions> lMedia = Make<TMediaOptions>();
  // A copy of the medium's level; the changes take effect when it is set again below.
  TRecursionLevel lExpanded = lMedia->GetItem(cmCSV)->RecursionLevel();
  lExpanded.MetaData = TViewTypeHelper::ToMetaData(vt_DirLevel);
  // The largest int, so that a result of 1 cannot come from the medium's own depth.
  lExpanded.Value = 2147483647;
  lExpanded.IncludeExpandedOnly = true;
  lMedia->GetItem(cmCSV)->SetRecursionLevel(lExpanded);
  Publish(true, true, lMedia);

  // Without a window nobody has expanded any folders, so "expanded only" is replaced by the first
  // level and the flag is cleared.
  const TRecursionLevel lMerged = fHandler->MergedRecursionLevel(cmCSV);
  EXPECT_EQ(lMerged.Value, 1);
  EXPECT_FALSE(lMerged.IncludeExpandedOnly);
}

TEST_F(PostScanActions, MergedLevelTakesTheCommandLineLevelWhenAsked)
{
  const Ref<IMediaOptions> lMedia = Make<TMediaOptions>();
  TRecursionLevel lMediumLevel = lMedia->GetItem(cmText)->RecursionLevel();
  // Two flags which the command line level below does not set, to see that they survive the merge.
  lMediumLevel.IncludeInitializedOnly = true;
  lMediumLevel.FlatListOnly = true;
  lMedia->GetItem(cmText)->SetRecursionLevel(lMediumLevel);
  Publish(true, true, lMedia);

  TRecursionLevel lCommandLine = fHandler->Recursionlevel();
  lCommandLine.Value = 3;
  lCommandLine.MarkState = ms_Checked;
  lCommandLine.FilterSmallerThan = 4096;
  fHandler->SetRecursionlevel(lCommandLine);
  // The level set above is used only because of this switch.
  fHandler->SetUseRecursionlevel(true);
  TRecursionLevel lMerged = fHandler->MergedRecursionLevel(cmText);
  // Depth 3, the mark state and the size limit of 4096 come from the command line and replace the
  // medium's values.
  EXPECT_EQ(lMerged.Value, 3);
  EXPECT_EQ(lMerged.MetaData, TViewTypeHelper::ToMetaData(vt_DirLevel));
  EXPECT_EQ(lMerged.MarkState, ms_Checked);
  EXPECT_EQ(lMerged.FilterSmallerThan, 4096);
  // What the command line does not say stays the medium's.
  EXPECT_TRUE(lMerged.IncludeInitializedOnly);
  EXPECT_TRUE(lMerged.FlatListOnly);

  // A negative depth keeps the medium's depth.
  lCommandLine.Value = -1;
  // lCommandLine is a local copy, so the changed depth has to be handed to the handler again.
  fHandler->SetRecursionlevel(lCommandLine);
  lMerged = fHandler->MergedRecursionLevel(cmText);
  EXPECT_EQ(lMerged.Value, lMediumLevel.Value);
}

TEST_F(PostScanActions, CheckAttachmentsNamesAndAttachesEachFileOnce)
{
  Publish(true, true);
  // Passed by reference: an empty name is replaced by a generated one with the medium's extension,
  // and a given name is kept.
  QString lUnnamed;
  fHandler->CheckAttachments(lUnnamed, cmCSV, false);
  ASSERT_FALSE(lUnnamed.isEmpty());
  EXPECT_TRUE(lUnnamed.endsWith(QStringLiteral(".csv"))) << qPrintable(lUnnamed);
  EXPECT_TRUE(QFileInfo(lUnnamed).fileName().contains(QStringLiteral(" Report"))) << qPrintable(lUnnamed);
  QString lGiven = QStringLiteral("/reports/a.xlsx");
  fHandler->CheckAttachments(lGiven, cmExcel, false);
  // With false, only the generated name has been attached; the given one is not in the list yet.
  EXPECT_EQ(fHandler->Attachments(), QStringList{lUnnamed});
  fHandler->CheckAttachments(lGiven, cmExcel, true);
  // The second call with the same name must not add it again.
  fHandler->CheckAttachments(lGiven, cmExcel, true);
  EXPECT_EQ(fHandler->Attachments(), (QStringList{lUnnamed, lGiven}));
  // Clears away a file under the generated name; if there is none, QFile::remove just returns
  // false.
  QFile::remove(lUnnamed);
}

// One set of views and the statistics an unattended scan has to gather for it.
struct TStatisticsCase
{
  const char* Name;
  QList<QUuid> IDs;
  TPostScanInformation Expected;
};

class PostScanActionsStatistics : public PostScanActions, public ::testing::WithParamInterface<TStatisticsCase>
{
};

TEST_P(PostScanActionsStatistics, AnUnattendedScanGathersWhatTheViewsNeed)
{
  Publish(true, true);
  TRunMode::SetUnattended(true);
  // Unattended, the needs of the views are combined. In the case "Several" the users map and the
  // list of top files give two flags, and the pie chart adds none.
  EXPECT_EQ(TBasePostScanAction::NeededStatistics(GetParam().IDs, cmScreen), GetParam().Expected);
  // With a user present, views can be opened later, so everything is gathered whatever the list
  // says. The mode is put back by TearDown.
  TRunMode::SetUnattended(false);
  EXPECT_EQ(TBasePostScanAction::NeededStatistics(GetParam().IDs, cmScreen), psiAllStatistics);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostScanActionsStatistics,
    ::testing::Values(TStatisticsCase{"Nothing", {}, 0},
                      TStatisticsCase{"Users", {PresenterIDUsersPieChart}, psiUsersStatistic},
                      TStatisticsCase{"Extensions", {PresenterIDExtensionsList}, psiExtensionsStatistic},
                      TStatisticsCase{"TreemapWithExtensions", {PresenterIDTreemap}, psiExtensionsStatistic},
                      TStatisticsCase{"Ages", {PresenterIDAgeOfFilesChart}, psiFileAgeStatistics},
                      TStatisticsCase{"TopFiles", {PresenterIDTopFilesList}, psiTopFilesStatistics},
                      TStatisticsCase{"Several",
                                      {PresenterIDUsersMap, PresenterIDTopFilesList, PresenterIDPieChart},
                                      TPostScanInformation(psiUsersStatistic | psiTopFilesStatistics)}),
    [](const ::testing::TestParamInfo<TStatisticsCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(PostScanActions, AnXmlExportNeedsEverythingAndAComparisonNothing)
{
  Publish(true, true);
  TRunMode::SetUnattended(true);
  // The list of views is empty, which by itself would need no statistics; the medium XML alone
  // asks for all of them.
  const Ref<TFileExportPostScanAction> lXml =
      Make<TFileExportPostScanAction>(cmXML, QStringLiteral("/reports/a.xml"), nullptr, QList<QUuid>{}, QString());
  EXPECT_EQ(lXml->GetInformation(), TPostScanInformation(psiAllStatistics | psiCloseApplication));
  const Ref<TComparePostScanAction> lCompare =
      Make<TComparePostScanAction>(QStringLiteral("/reports/a.xml"), TCompareXMLDoc(), nullptr);
  EXPECT_EQ(lCompare->GetInformation(), 0);
  // 1 comes before 3, so a comparison is run before the exports.
  EXPECT_EQ(lCompare->GetExecutionOrder(), 1);
  EXPECT_EQ(lXml->GetExecutionOrder(), 3);
}

TEST_F(PostScanActions, FurtherRootsOfASnapshotGetFilesOfTheirOwn)
{
  // The third argument is the number of the root, counted from 1. The first keeps the file name as
  // given, although the path of a root is passed here too.
  const QString lFirst = TFileExportPostScanAction::TargetFileName(QStringLiteral("/out/scan.sqlite"), cmSQLite, 1,
                                                                   QStringLiteral("/data/b"));
  EXPECT_EQ(lFirst, QStringLiteral("/out/scan.sqlite"));
  // From the second root on, the name gets an addition that ends in the last part of the root's
  // path: "/data/b" gives "_b" before the extension. What stands between "scan_" and "_b" is left
  // open here.
  const QString lSecond = TFileExportPostScanAction::TargetFileName(QStringLiteral("/out/scan.sqlite"), cmSQLite, 2,
                                                                    QStringLiteral("/data/b"));
  EXPECT_TRUE(lSecond.startsWith(QStringLiteral("/out/scan_"))) << qPrintable(lSecond);
  EXPECT_TRUE(lSecond.endsWith(QStringLiteral("_b.sqlite"))) << qPrintable(lSecond);
  // Other media write every root into the same file.
  EXPECT_EQ(
      TFileExportPostScanAction::TargetFileName(QStringLiteral("/out/scan.csv"), cmCSV, 2, QStringLiteral("/data/b")),
      QStringLiteral("/out/scan.csv"));
}

TEST_F(PostScanActions, TheComparisonRunsForTheFirstRootOnly)
{
  int lCalls = 0;
  QString lFile;
  // The lambda holds references to lCalls and lFile. Both are declared before the action and so
  // outlive it.
  const Ref<TComparePostScanAction> lCompare = Make<TComparePostScanAction>(
      QStringLiteral("/reports/before.xml"),
      [&](const Ref<IHierarchicalRoot>&, const QString& pFileName, const Ref<IInterface>&) {
        ++lCalls;
        lFile = pFileName;
      },
      nullptr);
  // Run twice, as for a scan with two roots. The root may be nil because the procedure given here
  // does not use it.
  lCompare->Execute(nullptr, true, true);
  lCompare->Execute(nullptr, true, true);
  EXPECT_EQ(lCalls, 1);
  EXPECT_EQ(lFile, QStringLiteral("/reports/before.xml"));
}

TEST_F(PostScanActions, ResourceReferencesAreTakenAndGivenBack)
{
  const QString lFile = QStringLiteral("/reports/references.csv");
  const Ref<TFileExportPostScanAction> lExport =
      Make<TFileExportPostScanAction>(cmCSV, lFile, nullptr, QList<QUuid>{}, QString());
  // The references are held in one shared instance, so the counts are compared with the value
  // found before and not with fixed numbers.
  const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
  lReferences->EndRegistration();
  const int32_t lBefore = lReferences->GetReferenceCount(lFile + QStringLiteral("%AFTERWRITE%"));
  // Takes one reference for the file and one for the same name with %AFTERWRITE% appended.
  lExport->AddResourceReferences();
  lReferences->EndRegistration();
  EXPECT_EQ(lReferences->GetReferenceCount(lFile), lBefore + 1);
  EXPECT_EQ(lReferences->GetReferenceCount(lFile + QStringLiteral("%AFTERWRITE%")), lBefore + 1);
  fHandler->SetPostScanActions({lExport});
  // Gives back the reference with the suffix, for each action the handler holds; the count returns
  // to lBefore.
  fHandler->ResolveRequirements();
  EXPECT_EQ(lReferences->GetReferenceCount(lFile + QStringLiteral("%AFTERWRITE%")), lBefore);
}

// A root that compares with Source: the procedures given to AfterComparison run when the
// test ends the comparison.
class TComparingRoot : public TTestRoot, public virtual IKorvalinRoot
{
public:
  // The root starts out in the state rsComparing, and EndComparison takes that state away.
  explicit TComparingRoot(Ref<IHierarchicalRoot> pSource)
      : TTestRoot(QStringLiteral("/data"), rsComparing)
      , fSource(std::move(pSource))
  {
  }
  void RefreshElement(const Ref<IHierarchicalElement>&, bool) override {}
  bool GetDoUsersStatistics() override { return false; }
  bool GetDoExtensionsStatistics() override { return false; }
  TQivFileTime GetLatestPlausibleItemDate() override { return {}; }
  // This is where the handler can learn which root the comparison reads.
  TCompareData GetCompareData() override
  {
    TCompareData lData;
    lData.CompareRoot = fSource;
    return lData;
  }
  // Nothing runs at once: the procedure is kept until EndComparison is called.
  void AfterComparison(std::function<void()> pProcedure) override { fWaits.push_back(std::move(pProcedure)); }
  void EndComparison()
  {
    // The state is cleared first, so a procedure that asks the root finds the comparison ended.
    SetState(GetState() & ~rsComparing);
    // The list is emptied before the procedures run. One that calls AfterComparison again adds to
    // the new list and does not disturb this loop; it has to wait for the next end.
    for (const std::function<void()>& lProcedure : std::exchange(fWaits, {}))
      lProcedure();
  }

private:
  const Ref<IHierarchicalRoot> fSource;
  std::vector<std::function<void()>> fWaits;
};

// What waits for a comparison runs once the scan the comparison reads has ended too, and
// its end has been handled; the end of any other root (the comparing root's own, for
// one) changes nothing. A compared root of the list is not waited for.
TEST_F(PostScanActions, WhatWaitsForAComparisonWaitsForTheEndOfTheScanItReads)
{
  Publish(false, false);
  // Both sources are still scanning. Only the one marked rsComparisonSource was scanned for the
  // comparison and has to be waited for.
  const struct
  {
    const char* Name;
    TRootStates Source;
    bool RunsWithTheComparison;
  } cCases[] = {
      {"a scan made for the comparison", rsComparisonSource | rsScanning, false},
      {"a root of the list", rsScanning, true},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TTestRoot> lSource = Make<TTestRoot>(QStringLiteral("/before"), lCase.Source);
    const Ref<TComparingRoot> lRoot = Make<TComparingRoot>(Ref<IHierarchicalRoot>(lSource));
    int lRuns = 0;
    fHandler->AfterComparison(Ref<IHierarchicalRoot>(lRoot), nullptr, [&lRuns] { ++lRuns; });
    EXPECT_TRUE(fHandler->AwaitsComparison());
    // A notice while nothing has ended yet must not start the procedure.
    fHandler->ComparisonScanFinished(nullptr);
    // The comparison is over, but the source is still scanning: the count stays 0 for the scan
    // made for the comparison and becomes 1 for the root of the list.
    lRoot->EndComparison();
    EXPECT_EQ(lRuns, lCase.RunsWithTheComparison ? 1 : 0);
    // Its scan has ended, its end is being handled.
    lSource->SetState((lCase.Source & ~rsScanning) | rsFinishing);
    // With rsFinishing the end of the scan is still being handled, which is too early, so the
    // counts do not change.
    fHandler->ComparisonScanFinished(nullptr);
    EXPECT_EQ(lRuns, lCase.RunsWithTheComparison ? 1 : 0);
    lSource->SetState((lCase.Source & ~rsScanning) | rsScanFinished);
    fHandler->ComparisonScanFinished(nullptr);
    // Now it has run in both cases, and exactly once: for the root of the list the later notices
    // did not start it again.
    EXPECT_EQ(lRuns, 1);
    EXPECT_FALSE(fHandler->AwaitsComparison());
  }
}

} // namespace

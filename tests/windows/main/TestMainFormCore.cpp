// The main window's core without widgets: its presenters in list order (those that need a
// user interface only without NOGUI), no view visible without a form, a close that waits
// for the work that must finish, and a silent run with nothing to do that ends by itself.
#include "core/composition/Qiv.Help.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "postscan/Qiv.PostScanActions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/core/ThreadingTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/EventLoopGuard.h"
#include "tests/support/TestSupport.h"
#include "windows/main/Korvalin.UI.Main.Core.h"
#include "windows/main/Korvalin.UI.Main.DriveList.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// A help that records what it was asked to show; a test says whether topics can be shown.
class TRecordingHelp : public TInterfacedObject, public virtual IQivHelp
{
public:
  bool ShowHelpContext(int pHelpContext) override
  {
    Requests().append(QString::number(pHelpContext));
    return TopicsShown();
  }
  bool ShowHelpContents() override
  {
    Requests().append(QStringLiteral("contents"));
    return true;
  }
  static QStringList& Requests()
  {
    static QStringList lRequests;
    return lRequests;
  }
  static bool& TopicsShown()
  {
    static bool lShown = true;
    return lShown;
  }
};

class TMainFormCoreEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    TQivGlobalContainer::RegisterType<IQivHelp, TRecordingHelp>();
    RegisterCryptProvider();
    RegisterScanRoots();
    RegisterPostScanActions();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    TQivGlobalContainer::Build();
    TCommandLineHandler::RegisterSwitches();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TMainFormCoreEnvironment);

// A presenter that counts what reaches it.
class TCountingPresenter : public TDisposableObject, public virtual IElementPresenter
{
public:
  explicit TCountingPresenter(Ref<IElementPresenterManager> pManager)
      : fManager(std::move(pManager))
  {
  }
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel) override { ++Updates; }
  Ref<IElementPresenterManager> GetPresenterManager() override { return fManager; }
  void Dispose() override
  {
    ++Disposals;
    fManager = nullptr;
  }
  std::atomic<int> Updates{0};
  std::atomic<int> Disposals{0};

private:
  Ref<IElementPresenterManager> fManager;
};

// A drive-list view whose export fails as a workbook held by another program does.
class TFailingExportPresenter : public TCountingPresenter, public virtual ISimpleFileExportable
{
public:
  using TCountingPresenter::TCountingPresenter;
  void SaveToFile(const QString& pFileName) override
  {
    ++Exports;
    throw EWriteError(S("cannot write ") + pFileName, 32);
  }
  int Exports = 0;
};

class MainFormCore : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    SetCommandLine({S("korvalin")});
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    SetMainSettings(fSettings.get());
    TCommandLineGlobalOptions::Install();
    TCommandLineHandler::Reset();
  }
  void TearDown() override
  {
    TCommandLineHandler::Reset();
    TCommandLineGlobalOptions::Uninstall();
    SetMainSettings(nullptr);
    fSettings = nullptr;
    TGlobalOptions::SetCommandLineSource(nullptr);
    TRunMode::SetUnattended(false);
    TSettingsTestBase::TearDown();
  }
  static void SetCommandLine(const QStringList& pArguments)
  {
    TGlobalOptions::SetCommandLineSource([pArguments] { return pArguments; });
  }

  // The list: two presenters of every run, one that needs a user interface.
  TMainPresenterRegistrations Registrations()
  {
    auto lFactory = [this](const TMainPresenterContext& pContext) {
      const Ref<TCountingPresenter> lPresenter = Make<TCountingPresenter>(pContext.PresenterManager);
      fMade.append(lPresenter);
      return Ref<IElementPresenter>(lPresenter);
    };
    return {{PresenterIDScantree, true, false, lFactory},
            {PresenterIDDetailsList, true, false, lFactory},
            {PresenterIDStatusBar, true, true, lFactory}};
  }

  Ref<TGlobalOptions> fSettings;
  QList<Ref<TCountingPresenter>> fMade;
};

TEST_F(MainFormCore, TheCloseWaitsForWorkThatMustFinish)
{
  const Ref<TMainFormCore> lCore = Make<TMainFormCore>(Registrations());
  lCore->FormCreate();
  std::atomic<bool> lFinished{false};
  const Ref<TExportWorkItem> lWork = TExportWorkItem::CreateAndQueue([&lFinished] {
    QThread::msleep(300);
    lFinished = true;
    return TExportResult{};
  });
  QThread::msleep(20); // the item is on the pool
  lCore->Dispose();
  EXPECT_TRUE(lFinished.load());
  EXPECT_TRUE(lWork->WaitFor());
}

// A window closed after the pools ended (the program's end) has no work left to wait for:
// its close asks no pool for it and returns. In a process of its own, whose pool ends.
TEST_F(MainFormCore, ACloseAfterThePoolsEndedReturns)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const Ref<TMainFormCore> lCore = Make<TMainFormCore>(Registrations());
        lCore->FormCreate();
        (void)TWorkerPool::GlobalInstance();
        TWorkerPool::Finalize();
        lCore->Dispose();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The close ends its wait when the last work that must finish has left the pool, not at
// the end of a fixed step: ten closes, each waiting for work that ends a moment after the
// wait began, take far less than ten 500 ms steps.
TEST_F(MainFormCore, TheCloseEndsItsWaitWithTheWork)
{
  constexpr int cRounds = 10;
  const auto lStart = std::chrono::steady_clock::now();
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    auto lStarted = std::make_shared<TGate>();
    auto lRelease = std::make_shared<TGate>();
    const Ref<TExportWorkItem> lWork = TExportWorkItem::CreateAndQueue([lStarted, lRelease] {
      lStarted->Open();
      lRelease->Wait();
      return TExportResult{};
    });
    ASSERT_TRUE(lStarted->Wait());
    std::thread lReleaser([lRelease] {
      QThread::msleep(2);
      lRelease->Open();
    });
    TMainFormCore::WaitForNonInterruptibleWork();
    EXPECT_FALSE(TWorkerPool::GlobalInstance()->ContainsWorkItem<INonInterruptable>());
    EXPECT_TRUE(lRelease->IsOpen());
    lReleaser.join();
    EXPECT_TRUE(lWork->WaitFor());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - lStart, std::chrono::milliseconds(cRounds * 500 / 2));
}

TEST_F(MainFormCore, HelpOpensTheCommandLineTopicElseTheContents)
{
  struct TCase
  {
    const char* Switch;
    bool TopicsShown;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {"/HELP", true, {S("30")}},  {"/?", true, {S("30")}}, {"-help", false, {S("30"), S("contents")}},
      {"--help", true, {S("30")}}, {"-h", true, {S("30")}},
  };
  for (const TCase& lCase : cCases) {
    TRecordingHelp::Requests().clear();
    TRecordingHelp::TopicsShown() = lCase.TopicsShown;
    SetCommandLine({S("korvalin"), S(lCase.Switch)});
    TCommandLineHandler::Reset();
    const Ref<TMainFormCore> lCore = Make<TMainFormCore>(Registrations());
    lCore->FormCreate();
    EXPECT_EQ(TRecordingHelp::Requests(), lCase.Expected) << lCase.Switch;
    EXPECT_TRUE(TCommandLineHandler::PathsToScan().isEmpty()) << lCase.Switch;
    lCore->Dispose();
  }
  TRecordingHelp::TopicsShown() = true;
  // Without the switch no help opens.
  TRecordingHelp::Requests().clear();
  SetCommandLine({S("korvalin")});
  const Ref<TMainFormCore> lCore = Make<TMainFormCore>(Registrations());
  lCore->FormCreate();
  EXPECT_TRUE(TRecordingHelp::Requests().isEmpty());
  lCore->Dispose();
}

TEST_F(MainFormCore, UseColumnsUpdatesTheDetailsList)
{
  const QStringList lArguments{S("korvalin"), S("/USECOLUMNS"), S("Size,Name")};
  SetCommandLine(lArguments);
  TQivCommandLineParser::GetInstance()->SetParams(lArguments);
  const Ref<TMainFormCore> lCore = Make<TMainFormCore>(Registrations());
  lCore->FormCreate();
  TQivCommandLineParser::GetInstance()->SetParams({S("korvalin")});
  ASSERT_EQ(fMade.size(), 3);
  const int lUpdatesOfTheTree = fMade[0]->Updates.load();
  EXPECT_EQ(fMade[1]->Updates.load(), lUpdatesOfTheTree + 1); // the details list once more
  EXPECT_TRUE(TCommandLineHandler::UseColumns());
  lCore->Dispose();
}

// Last in this file: the run with NOGUI ends the event loop of the test process for good.
TEST_F(MainFormCore, PresentersComeInListOrderAndThoseOfAUserInterfaceOnlyWithoutNoGui)
{
  for (const bool lNoGui : {false, true}) {
    fMade.clear();
    SetCommandLine(lNoGui ? QStringList{S("korvalin"), S("-NOGUI")} : QStringList{S("korvalin")});
    fSettings->SetNOGUI(lNoGui);
    const Ref<TMainFormCore> lCore = Make<TMainFormCore>(Registrations());
    lCore->FormCreate();
    const TPresenterIDs lExpected =
        lNoGui ? TPresenterIDs{PresenterIDScantree, PresenterIDDetailsList}
               : TPresenterIDs{PresenterIDScantree, PresenterIDDetailsList, PresenterIDStatusBar};
    EXPECT_EQ(lCore->PresenterManager()->GetPresenterIDs(), lExpected) << lNoGui;
    EXPECT_FALSE(lCore->IsPresenterVisible(PresenterIDScantree));
    EXPECT_FALSE(lCore->IsVisible());
    EXPECT_TRUE(lCore->Roots());
    EXPECT_EQ(lCore->NeedsEventLoop(), lNoGui);
    if (lNoGui) {
      // A silent run with nothing to do ends by itself.
      const TEventLoopGuard lGuard;
      EXPECT_EQ(QCoreApplication::exec(), 0);
      EXPECT_FALSE(lGuard.Fired());
      EXPECT_TRUE(TApplicationHelper::Terminated());
    }
    lCore->Dispose();
    lCore->Dispose(); // a second close does nothing more
    for (const Ref<TCountingPresenter>& lPresenter : fMade)
      EXPECT_EQ(lPresenter->Disposals.load(), 1);
    EXPECT_FALSE(lCore->PresenterManager());
    TRunMode::SetUnattended(false);
  }
}

// The drive-list view's failed export is handled like the one read from the mount table:
// it leaves no exception to the caller and fails the silent run.
TEST_F(MainFormCore, AFailedExportOfTheDriveListViewFailsTheRun)
{
  Ref<TFailingExportPresenter> lView;
  auto lFactory = [&lView](const TMainPresenterContext& pContext) {
    lView = Make<TFailingExportPresenter>(pContext.PresenterManager);
    return Ref<IElementPresenter>(lView);
  };
  const Ref<TMainFormCore> lCore =
      Make<TMainFormCore>(TMainPresenterRegistrations{{PresenterIDScansList, true, false, lFactory}});
  lCore->FormCreate();
  ASSERT_TRUE(lView);
  TRunMode::SetUnattended(true);
  TRunMode::SetExitCode(0);
  EXPECT_NO_THROW(lCore->SaveDriveList(S("drives.xlsx")));
  EXPECT_EQ(lView->Exports, 1);
  EXPECT_NE(TRunMode::ExitCode(), 0);
  TRunMode::SetExitCode(0);
  lCore->Dispose();
}

} // namespace

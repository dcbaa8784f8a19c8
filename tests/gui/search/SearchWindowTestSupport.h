// The file search window offscreen for a test: the search services registered, default
// search settings, the command line of a user's window (nothing starts by itself), the
// window shown and exposed; its searches stopped and the window disposed at the end. The
// commands' fixture adds what the file commands run through and main settings of the test's
// own.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class TSearchWindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SearchRunTest::RegisterSearchServices();
    ASSERT_TRUE(fHome.isValid());
    SetGlobalSearchOptions(Make<TGlobalSearchOptions>());
    TGlobalOptions::SetCommandLineSource([] { return QStringList{S("korvalin"), S("/SEARCH")}; });
    TRunMode::SetUnattended(false);
    fForm = std::make_unique<TSearchForm>();
    fForm->FormCreate();
    fForm->FormShow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
  }
  void TearDown() override
  {
    fForm->StopSearches(true);
    fForm->Dispose();
    fForm.reset();
    TGlobalOptions::SetCommandLineSource(nullptr);
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  // Starts the searches and waits until the window has shown their end.
  bool RunSearch()
  {
    QSignalSpy lFinished(fForm.get(), &TSearchForm::SearchesFinished);
    if (!fForm->StartSearches())
      return false;
    return SearchRunTest::WaitOnMainThreadUntil([&lFinished] {
      QCoreApplication::processEvents();
      return lFinished.count() > 0;
    });
  }

  QTemporaryDir fHome;
  SearchRunTest::TSearchSettingsScope fSettings;
  std::unique_ptr<TSearchForm> fForm;
};

class TSearchWindowCommandsTest : public TSearchWindowTest
{
protected:
  void SetUp() override
  {
    // The targets' operations and the engine the commands run through, once per process.
    static const bool lRegistered = [] {
      RegisterRootOperations();
      RegisterFileOperationEngine();
      SearchRunTest::RegisterSearchServices();
      TQivGlobalContainer::Build();
      return true;
    }();
    (void)lRegistered;
    fPreviousSettings = MainSettings();
    SetMainSettings(&fMainSettings);
    TSearchWindowTest::SetUp();
  }
  void TearDown() override
  {
    TSearchWindowTest::TearDown();
    SetMainSettings(fPreviousSettings);
  }

  // The basic search for the text files below T, run to its end in the window.
  bool SearchTextFilesBelowT()
  {
    fForm->ShowPresenter(PresenterIDBasicSearch);
    fForm->DriveListPanel()->Clear();
    fForm->DriveListPanel()->AddPath(InHome(QStringLiteral("T")), true);
    fForm->BasicSearchEdit()->SetText(QStringLiteral("name:*.txt"));
    return RunSearch();
  }
  // Three text files and a log below T, the basic search for the text files run.
  bool SearchTextFiles()
  {
    return WriteSizedFiles(fHome.path(), {QStringLiteral("T/a.txt=12"), QStringLiteral("T/sub/b.txt=34"),
                                          QStringLiteral("T/sub/c.txt=56"), QStringLiteral("T/d.log=5")}) &&
           SearchTextFilesBelowT();
  }

  TGlobalOptions fMainSettings;
  TGlobalOptions* fPreviousSettings = nullptr;
};

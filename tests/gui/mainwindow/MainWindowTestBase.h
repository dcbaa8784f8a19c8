// What every test of the whole main window stands on: the services the start-up registers
// (and those of Register, which a fixture may extend), the command line "korvalin", main
// settings of the test's own that are never saved and do not ask the first starts'
// question, and the window the test opens; all taken back at the test's end, the end of
// the run a test may have asked for among them.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.PrintSetup.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "postscan/Qiv.PostScanActions.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ApplicationHelperTestSeam.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class TMainWindowTestBase : public TSettingsTestBase
{
protected:
  static constexpr int cGuardMs = 60000;

  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    TApplicationHelperTestSeam::ResumeEventLoops();
    RegisterCryptProvider();
    TNTApiEnumerator::Register();
    TFileSystemEnumerator::Register();
    RegisterScanRoots();
    RegisterRootClasses();
    RegisterRootOperations();
    RegisterRootOperationsClipboard();
    RegisterPostScanActions();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    RegisterPrintDialog();
    Register();
    TQivGlobalContainer::Build();
    static const bool lSwitches = [] {
      TCommandLineHandler::RegisterSwitches();
      return true;
    }();
    (void)lSwitches;
    SetCommandLine({QStringLiteral("korvalin")});
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    // The question of the first starts (which kind of user) is a test of its own.
    fSettings->SetShowUILevelDialog(false);
    SetMainSettings(fSettings.get());
    TCommandLineGlobalOptions::Install();
    TCommandLineHandler::Reset();
    TRunMode::SetExitCode(0);
  }
  void TearDown() override
  {
    fForm.reset();
    TDialog::SetHost(fHost);
    TCommandLineHandler::Reset();
    TCommandLineGlobalOptions::Uninstall();
    SetMainSettings(nullptr);
    fSettings = nullptr;
    TGlobalOptions::SetCommandLineSource(nullptr);
    TRunMode::SetUnattended(false);
    TApplicationHelperTestSeam::ClearTermination();
    TFileOperationWorkItem::AllowOperationsAgain(); // after a signal a case sent itself
    TQivGlobalContainer::Finalize();
    TSettingsTestBase::TearDown();
  }
  // Further services of a test, registered before the container is built.
  virtual void Register() {}

  static void SetCommandLine(const QStringList& pArguments)
  {
    TGlobalOptions::SetCommandLineSource([pArguments] { return pArguments; });
    TQivCommandLineParser::GetInstance()->SetParams(pArguments);
  }
  // A new window, created, and shown when pShow is set.
  TMainForm& OpenWindow(bool pShow)
  {
    fForm = std::make_unique<TMainForm>();
    fForm->FormCreate();
    if (pShow)
      fForm->FormShow();
    return *fForm;
  }
  // The window's action of that name (a failure when it has none).
  TQivCustomAction* Action(const char* pName) const
  {
    TQivCustomAction* lAction = fForm->Action(QString::fromLatin1(pName));
    EXPECT_NE(lAction, nullptr) << pName;
    return lAction;
  }
  // The action's state after its update handler ran.
  TQivCustomAction* Updated(const char* pName) const
  {
    TQivCustomAction* lAction = Action(pName);
    if (lAction)
      lAction->Update();
    return lAction;
  }

  // Writes the files pFiles (paths below pTop, their folders made) of pBytes bytes each,
  // scans pTop in the window and waits until the scan has ended, the tree shows a folder and
  // the views have been refreshed for the end (ScanEndShown): a row selected before that
  // refresh would be a row of the list it replaces.
  void WriteAndScan(const QString& pTop, const QStringList& pFiles, int pBytes)
  {
    QSignalSpy lEndShown(fForm.get(), &TMainForm::ScanEndShown);
    for (const QString& lFile : pFiles) {
      const QString lPath = pTop + QLatin1Char('/') + lFile;
      EXPECT_TRUE(QDir().mkpath(QFileInfo(lPath).absolutePath())) << qPrintable(lPath);
      QFile lOut(lPath);
      EXPECT_TRUE(lOut.open(QIODevice::WriteOnly)) << qPrintable(lPath);
      lOut.write(QByteArray(pBytes, 'x'));
    }
    fForm->ScanPath(pTop);
    EXPECT_TRUE(QTest::qWaitFor(
        [this, &lEndShown] {
          const Ref<IHierarchicalRoot> lRoot = fForm->CurrentRoot();
          return lRoot && (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished &&
                 fForm->CurrentNode() && !lEndShown.isEmpty();
        },
        cGuardMs));
  }

  Ref<TGlobalOptions> fSettings;
  std::unique_ptr<TMainForm> fForm;
};

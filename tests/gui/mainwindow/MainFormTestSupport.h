// What the main window's tests share: a dialog host that records the task dialogs it is asked
// for and answers them as told, settings of the test's own in a temporary folder, and a scan
// root whose target kind, state and scan start the test sets.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Records each task dialog (the verification pointer cleared) and answers the next one with
// the queued button and box state; without a queued answer, its default button.
class TRecordingDialogs : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  struct TAnswer
  {
    int Button = 0;
    bool Tick = false;
  };

  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    TTaskDialogProperties lShown = pProperties;
    lShown.VerificationChecked = nullptr;
    Shown.append(lShown);
    const TAnswer lAnswer = Answers.isEmpty() ? TAnswer{pProperties.DefaultButton, false} : Answers.takeFirst();
    if (pProperties.VerificationChecked)
      *pProperties.VerificationChecked = lAnswer.Tick;
    return lAnswer.Button;
  }

  QList<TTaskDialogProperties> Shown;
  QStringList Errors;
  QList<TAnswer> Answers;
};

// Settings of their own (a temporary configuration folder and registry), never saved, the
// services the start-up registers before them (and those of Register, which a fixture
// may extend), and the recording dialog host, for the length of a test.
class MainFormTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fHadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    fOldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (fTemp.path() + QStringLiteral("/config")).toUtf8());
    TRunMode::SetUnattended(false);
    RegisterCryptProvider();
    Register();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    TQivGlobalContainer::Build();
    fDialogs = Make<TRecordingDialogs>();
    TDialog::SetHost(fDialogs);
    fSettings = Make<TGlobalOptions>();
    // The question of the first starts (which kind of user) is not the test's.
    fSettings->SetShowUILevelDialog(false);
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TDialog::SetHost(nullptr);
    TQivGlobalContainer::Finalize();
    TRunMode::SetUnattended(false);
    if (fHadXdg)
      qputenv("XDG_CONFIG_HOME", fOldXdg);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }

  virtual void Register() {}

  QTemporaryDir fTemp;
  TRegistryTestFolder fRegistry;
  Ref<TRecordingDialogs> fDialogs;
  Ref<TGlobalOptions> fSettings;
  bool fHadXdg = false;
  QByteArray fOldXdg;
};

// A root of a target kind (its protocol prefix) whose scan the test starts at a time.
class TKindedTestRoot : public PresenterTest::TTestRoot
{
public:
  TKindedTestRoot(const QString& pPath, const QString& pProtocolPrefix)
      : PresenterTest::TTestRoot(pPath)
      , fPrefix(pProtocolPrefix)
  {
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == TViewTypeHelper::ToMetaData(vt_ProtocolPrefix))
      return fPrefix;
    return PresenterTest::TTestRoot::GetFormattedString(pColumn);
  }
  void SetRootStates(TRootStates pInclude, TRootStates pExclude)
  {
    IncludeStates(pInclude);
    ExcludeStates(pExclude);
  }

private:
  const QString fPrefix;
};

// The local file-system root as the list of roots creates it.
class TTestFileRoot : public TFileSystemRoot
{
public:
  explicit TTestFileRoot(const QVariantList& pArguments)
      : TFileSystemRoot(TRootArguments::From(pArguments))
  {
  }
};

// MainFormTest with the local folders' enumerators, their root class and the list of roots.
class MainFormRootsTest : public MainFormTest
{
protected:
  void Register() override
  {
    static const bool lEnumerators = [] {
      TNTApiEnumerator::Register();
      TFileSystemEnumerator::Register();
      return true;
    }();
    (void)lEnumerators;
    TQivGlobalContainer::RegisterType<IHierarchicalRoot, TTestFileRoot>(QStringLiteral("file:"));
    RegisterScanRoots();
  }
};

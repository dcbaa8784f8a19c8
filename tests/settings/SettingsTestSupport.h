// Shared fixture of the settings tests: a temporary folder as XDG_CONFIG_HOME (where
// settings files go), a temporary registry, a dialog host that records the messages it is
// asked to show, and an attended run with the main form shown.
#pragma once

#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "settings/Qiv.GlobalOptions.h"
#include "tests/platform/RegistryTestFolder.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TCapturingDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& /*pTitle*/, const QString& pMessage) override { Messages.append(pMessage); }
  QStringList Messages;
};

class TSettingsTestBase : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fOldXdg = qgetenv("XDG_CONFIG_HOME");
    fHadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (fTemp.path() + QStringLiteral("/config")).toUtf8());
    TPath::InvalidateSpecialFolderLists(); // the settings folder follows the variable
    fHost = Make<TCapturingDialogHost>();
    TDialog::SetHost(fHost);
    TRunMode::SetUnattended(false);
    TQivGlobalOptions::SetApplicationShowMainForm(true);
  }
  void TearDown() override
  {
    TQivGlobalOptions::SetApplicationShowMainForm(true);
    TWindowsEventLog::Finalize(); // the store reports a damaged file there
    TDialog::SetHost(nullptr);
    if (fHadXdg)
      qputenv("XDG_CONFIG_HOME", fOldXdg);
    else
      qunsetenv("XDG_CONFIG_HOME");
    TPath::InvalidateSpecialFolderLists();
  }

  QTemporaryDir fTemp;
  TRegistryTestFolder fRegistry;
  Ref<TCapturingDialogHost> fHost;
  QByteArray fOldXdg;
  bool fHadXdg = false;
};

// A real main window over settings of the test's own, for the tests of its action
// families: the services the start-up registers, an empty command line, and a dialog host
// that records task dialogs and errors and answers input queries with the answers queued
// (Cancel when none is).
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "postscan/Qiv.PostScanActions.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ApplicationHelperTestSeam.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Takes back the end of the run that a test asked for, so that the next test runs on.

// Records task dialogs and errors; answers task dialogs with their default button and
// input queries with the queued answers (an answer changes the request and says OK).
class TActionDialogHost : public TInterfacedObject,
                          public virtual IQivDialogHost,
                          public virtual IQivTaskDialogHost,
                          public virtual IQivInputQueryHost
{
public:
  using TQueryAnswer = std::function<bool(TInputQueryRequest& pRequest)>;

  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle.isEmpty() ? pMessage : pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    TTaskDialogProperties lShown = pProperties;
    lShown.VerificationChecked = nullptr;
    Shown.append(lShown);
    return pProperties.DefaultButton;
  }
  bool ShowInputQuery(TInputQueryRequest& pRequest) override
  {
    Queries.append(pRequest);
    return !QueryAnswers.isEmpty() && QueryAnswers.takeFirst()(pRequest);
  }
  // Every text shown: titles, texts and error messages, one entry each.
  QStringList Texts() const
  {
    QStringList lTexts = Errors;
    for (const TTaskDialogProperties& lShown : Shown)
      lTexts.append(lShown.Title + QStringLiteral("\n") + lShown.Text);
    return lTexts;
  }

  QList<TTaskDialogProperties> Shown;
  QStringList Errors;
  QList<TInputQueryRequest> Queries;
  QList<TQueryAnswer> QueryAnswers;
};

class MainWindowActionsTest : public TMainWindowTestBase
{
protected:
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    fDialogs = Make<TActionDialogHost>();
    TDialog::SetHost(fDialogs);
  }

  TMainForm& Open(bool pShow = false) { return OpenWindow(pShow); }

  Ref<TActionDialogHost> fDialogs;
};

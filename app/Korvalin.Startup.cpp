#include "app/Korvalin.Startup.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.FrontEnds.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/crypto/Qiv.Security.Certificates.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Threads.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "windows/search/Search.FileSearchStarter.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <QCoreApplication>
#include <sqlite3.h>

namespace {

// The main window's front end of a run with windows (SetMainWindowFrontEnd).
std::function<Ref<IQivMainForm>()>& MainWindowFrontEndFactory()
{
  static std::function<Ref<IQivMainForm>()> sFactory;
  return sFactory;
}

Ref<IQivMainForm> MainWindowFrontEnd()
{
  return MainWindowFrontEndFactory() ? MainWindowFrontEndFactory()() : nullptr;
}

// A front end with no window: creating it is all it does.
class THeadlessFrontEnd : public TInterfacedObject, public virtual IQivFrontEnd
{
public:
  bool IsVisible() const override { return false; }
};

// The main form of the start-up: a silent run is the run of the window's core; a run with
// a widgets application is the window (gui/mainwindow/); any other run fires the moment tmCreate
// and says what the program is, or prints the usage when the help is asked for.
class THeadlessMainForm : public THeadlessFrontEnd, public virtual IQivMainForm, public virtual IDisposable
{
public:
  explicit THeadlessMainForm(TMainPresenterRegistrations pPresenters = {})
      : fCore(Make<TMainFormCore>(std::move(pPresenters)))
  {
  }
  void CreateAsMainForm() override
  {
    TDebug::Log(QStringLiteral("Main form: moment tmCreate"));
    // An export, print or mail switch makes the run silent as well (the command-line loop
    // sets the flag when it reads one).
    const bool lExports = TCommandLineHandler::NamesAnExport(TQivCommandLineParser::ProcessArguments());
    if (TRunMode::Unattended() || lExports) {
      fCore->FormCreate();
      return;
    }
    if (Ref<IQivMainForm> lWindow = MainWindowFrontEnd()) {
      fCore = nullptr;
      fWindow = std::move(lWindow);
      fWindow->CreateAsMainForm();
      return;
    }
    const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
    lParser->FireMoment(tmCreate);
    // Published settings given as switches are still applied (and unknown ones reported).
    TCommandLineGlobalOptions::ApplyUnknownSwitches(*lParser, TCommandLineGlobalOptions::StartUpSwitches());
    // The help needs no display: without a window it is the usage on the console.
    if (TCommandLineHandler::AsksForHelp(TQivCommandLineParser::ProcessArguments())) {
      fCore->ShowHelp();
      fCore = nullptr;
      return;
    }
    fCore = nullptr;
    TConsole::Write(ProgramNameAndVersion() + QLatin1Char('\n') +
                    QStringLiteral("The main window needs a display (X11 or Wayland): run with -NOGUI and the scan "
                                   "and export switches without one (see README.md).\n"));
  }
  bool IsVisible() const override { return fWindow && fWindow->IsVisible(); }
  bool NeedsEventLoop() const override
  {
    return fWindow ? fWindow->NeedsEventLoop() : fCore && fCore->NeedsEventLoop();
  }
  void Dispose() override
  {
    if (const Ref<IDisposable> lWindow = Supports<IDisposable>(fWindow))
      lWindow->Dispose();
    if (fCore)
      fCore->Dispose();
  }

private:
  Ref<TMainFormCore> fCore;
  Ref<IQivMainForm> fWindow;
};

// The end of a scan without windows: the items that carry errors and the notification go
// to the console.
class THeadlessScanEndFeedback : public TInterfacedObject, public virtual IScanEndFeedback
{
public:
  void ShowErrors(const Ref<IScanErrorProvider>& pErrors) override
  {
    const Ref<IEnumerator<Ref<IHierarchicalObject>>> lItems = pErrors->GetErrors()->GetEnumerator();
    while (lItems->MoveNext()) {
      const Ref<IHierarchicalObject>& lItem = lItems->GetCurrent();
      const QString lPath = lItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_DisplayPath));
      const QString lError = lItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Error));
      TConsole::WriteError(lError.isEmpty() ? lPath : lPath + QStringLiteral(": ") + lError);
    }
  }
  void Notify(const QString& pTitle, const QString& pText) override
  {
    TConsole::Write(pTitle + QStringLiteral(": ") + pText + QLatin1Char('\n'));
  }
};

bool HasSwitch(const QStringList& pArguments, const char* pName)
{
  return FindCmdLineSwitch(pArguments, QString::fromLatin1(pName));
}

} // namespace

TFrontEnd ChooseFrontEnd(const QStringList& pArguments)
{
  if (HasSwitch(pArguments, "SEARCH") || HasSwitch(pArguments, "Search:Start") ||
      HasSwitch(pArguments, "Search:Internet"))
    return TFrontEnd::SearchForm;
  if (HasSwitch(pArguments, "RENAMER"))
    return TFrontEnd::Renamer;
  if (HasSwitch(pArguments, "INSTALLCERTIFICATE") || HasSwitch(pArguments, "SetAdminFlag"))
    return TFrontEnd::None;
  return TFrontEnd::MainForm;
}

void InstallCertificatesWhenAsked(const QStringList& pArguments)
{
  if (!HasSwitch(pArguments, "INSTALLCERTIFICATE"))
    return;
  // On the pool, so that a hanging update of the system's certificates cannot hold the
  // start-up longer than the wait.
  const Ref<IFuture<bool>> lInstall = TFuture<bool>::CreateAndQueue(
      [] {
        try {
          TCertificate::InstallDefaultCertificates();
          return true;
        } catch (const std::exception& lError) {
          TMessageManager::Write(QStringLiteral("Installing the certificates failed"), &lError);
          return false;
        }
      },
      nullptr);
  bool lInstalled = false;
  if (lInstall->TryGetValue(cInstallCertificatesTimeout, lInstalled) != TTaskStatus::Completed || !lInstalled)
    TDialog::ShowError(QString(), ResStr("Installing the publisher certificate failed. Please consider to update the "
                                         "root certificates manually on the system and try to run the installation "
                                         "again."));
  TApplicationHelper::SetShowMainForm(false);
  if (pArguments.size() == 2)
    TApplicationHelper::Terminate();
}

void ConnectCommandLineEnd()
{
  TQivCommandLineParser::SetOnEndApplication([] {
    TApplicationHelper::SetShowMainForm(false);
    TApplicationHelper::Terminate();
  });
}

void RequireSQLiteVersion(int pVersionNumber)
{
  if (pVersionNumber < 3000000 || pVersionNumber >= 4000000)
    throw EQIVRequiredFileNotFoundException(QString::fromLatin1(cSQLiteLibraryFileName));
}

void RequireSQLiteLibrary()
{
  RequireSQLiteVersion(sqlite3_libversion_number());
}

void SupplyCommandLineDecryptionKey()
{
  TQivCommandLineParser::SetDecryptionKey(CommandLinePassPhrase());
}

void RegisterFileSearchServices()
{
  RegisterSearchContainer();
  RegisterFileSearch();
}

void SetMainWindowFrontEnd(std::function<Ref<IQivMainForm>()> pFactory)
{
  MainWindowFrontEndFactory() = std::move(pFactory);
}

void RegisterHeadlessFrontEnds(TMainPresenterRegistrations pPresenters)
{
  TQivGlobalContainer::RegisterType<IQivMainForm, THeadlessMainForm>().DelegateTo(
      [pPresenters](const QVariantList&) { return Ref<IInterface>(Make<THeadlessMainForm>(pPresenters)); });
  RegisterSearchFormCore();
  RegisterFileSearchStarter();
  TQivGlobalContainer::RegisterType<IScanEndFeedback, THeadlessScanEndFeedback>();
}

QString InstalledEdition()
{
  return QString();
}

int ExitCodeOfStartupError(std::exception_ptr pException)
{
  try {
    std::rethrow_exception(pException);
  } catch (const ECommandLineParserCriticalException& lError) {
    return lError.ExitCode();
  } catch (const EOSError& lError) {
    return lError.ErrorCode != 0 ? int(lError.ErrorCode) : 1;
  } catch (...) {
    return 1;
  }
}

QString ProgramNameAndVersion()
{
  return QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

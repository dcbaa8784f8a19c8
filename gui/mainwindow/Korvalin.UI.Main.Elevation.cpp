/*
 * Runs scans and snapshots in a child process with administrator rights and brings the outcome
 * back to the main thread. A scan gets a fresh folder, lets the child write its scan file there,
 * checks and reads that file after exit code 0, and ends in Finish, which removes the folder. A
 * snapshot uses the same kind of runner but is judged by the exit code alone. The restart offer
 * starts such a scan when the user answers a folder error with retry. Callbacks hold a Ref to
 * their object, which keeps it alive until the child has ended.
 */
#include "gui/mainwindow/Korvalin.UI.Main.Elevation.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.Product.Programs.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/mainwindow/Korvalin.UI.Main.Dialogs.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "settings/Korvalin.Options.h"

#include <QCoreApplication>
#include <QSet>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The program the elevated child runs: pProgram when set, else this product's program
// (the one without windows beside the window program: the child scans without any).
QString ElevatedProgram(const QString& pProgram)
{
  if (!pProgram.isEmpty())
    return pProgram;
  // The running program itself is the last resort, used when no program to start is found.
  const QString lOwn = ProgramToStart();
  return lOwn.isEmpty() ? QCoreApplication::applicationFilePath() : lOwn;
}

// pkexec's own codes: the request was dismissed, or refused.
bool IsPermissionRefused(int pExitCode)
{
  return pExitCode == 126 || pExitCode == 127;
}

QString PermissionRefusedText()
{
  return ResStr("The administrator's permission was not given (the request was cancelled or refused).");
}

void OnMainThread(std::function<void()> pCall)
{
  // Queued even when the caller is already on the main thread, so the call never runs inside the
  // caller but only once the event loop gets to it.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(pCall), Qt::QueuedConnection);
}

// Whether pPath is a regular file (not a link) of this user or of the administrator: what
// the child leaves behind, and nothing that anyone planted in its place.
bool IsChildsScanFile(const QString& pPath, QString& pError)
{
  struct statx lStat
  {
  };
  // Links are not followed, so a link is seen as one and fails the regular file test below. Only
  // type and owner are requested, as nothing else is tested.
  const int lError = StatPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_UID, lStat);
  if (lError != 0) {
    pError = ResStr("The scan file \"%1\" was not written: %2")
                 .arg(pPath, SystemErrorText(WindowsErrorFromErrno(lError, TErrnoContext::File)));
    return false;
  }
  // The elevated child writes as user 0. For a user with id 1000, files owned by 0 or 1000 pass
  // and one owned by 1001 is turned down.
  if (!S_ISREG(lStat.stx_mode) || (lStat.stx_uid != 0 && lStat.stx_uid != ::geteuid())) {
    pError = ResStr("The scan file \"%1\" is not a regular file of the scan and was not read.").arg(pPath);
    return false;
  }
  return true;
}

void RemoveFolder(const QString& pFolder)
{
  if (pFolder.isEmpty())
    return;
  int lRemoved = 0;
  // One trailing slash is cut, so "/tmp/ab/" becomes "/tmp/ab".
  const QByteArray lName = EncodeFileName(pFolder.endsWith(u'/') ? pFolder.chopped(1) : pFolder);
  // A failure is only logged, as the outcome of the scan does not depend on it.
  if (const int lError = RemoveTreeAt(AT_FDCWD, lName.constData(), {}, lRemoved); lError != 0)
    TDebug::Log(QStringLiteral("The folder of an elevated scan could not be removed: ") + pFolder);
}

} // namespace

// ---- the runner --------------------------------------------------------------------------------

void TProcessRunner::Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished)
{
  // Stays invalid both when Start returns false and when something throws, so the one test after
  // the block covers both.
  TProcessHandle lHandle = cInvalidProcessHandle;
  QString lError;
  try {
    TProcess lProcess(pProgram, QString());
    lProcess.SetUseShellExecute(false);
    lProcess.SetArgumentList(pArguments);
    // lProcess is gone at the end of this block, while the handle is still needed to wait for the
    // child and to read its exit code.
    lProcess.SetKeepHandle(true);
    if (lProcess.Start())
      lHandle = lProcess.Handle();
    else
      lError = SystemErrorText(GetLastError());
  } catch (const std::exception& lException) {
    lError = QString::fromUtf8(lException.what());
  }
  if (lHandle == cInvalidProcessHandle) {
    const QString lMessage = ResStr("\"%1\" could not be started: %2").arg(pProgram, lError);
    // Reported through the queue, so the caller gets its answer after Start has returned, just as
    // with a child that did run.
    OnMainThread([pFinished, lMessage] { pFinished(cNotStarted, lMessage); });
    return;
  }
  // The handle becomes readable when the child ends; the notifier lives until then.
  auto* lNotifier = new QSocketNotifier(int(lHandle), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(lNotifier, &QSocketNotifier::activated, lNotifier, [lNotifier, lHandle, pFinished] {
    // The handle stays readable once the child has ended. Without this the notifier could fire
    // again, on a descriptor that is closed just below.
    lNotifier->setEnabled(false);
    uint32_t lExitCode = 0;
    const bool lKnown = TryGetProcessExitCode(lHandle, lExitCode);
    CloseProcessHandle(lHandle);
    // The notifier is still delivering its own signal here, so it must not be deleted directly.
    lNotifier->deleteLater();
    if (lKnown)
      pFinished(int(lExitCode), QString());
    else
      pFinished(cNotStarted, SystemErrorText(GetLastError()));
  });
}

// ---- the scan ----------------------------------------------------------------------------------

TElevatedScan::TElevatedScan(Ref<IScanRoots> pRoots, Ref<IElevatedProcessRunner> pRunner)
    : fRoots(std::move(pRoots))
    , fRunner(pRunner ? std::move(pRunner) : Ref<IElevatedProcessRunner>(Make<TProcessRunner>()))
{
}

QString TElevatedScan::Program() const
{
  return ElevatedProgram(fProgram);
}

QStringList TElevatedScan::ChildArguments(const QString& pProgram, const QStringList& pPaths, const QString& pScanFile)
{
  // The program comes first: Scan takes it off again for the process object, while the paths have
  // to stay between /SCAN and /XML. "/home" is passed as "/home/", and a path that does not start
  // with "/" is passed unchanged.
  QStringList lArguments{pProgram, QStringLiteral("/SCAN")};
  // A local path ends in "/": "/EXCEL" would read as a switch where nothing is at that
  // path, "/EXCEL/" never does.
  for (const QString& lPath : pPaths)
    if (!lPath.trimmed().isEmpty())
      lArguments.append(lPath.startsWith(u'/') && !lPath.endsWith(u'/') ? lPath + u'/' : lPath);
  // Headless, its settings not saved, no scan history: the scan file is all it writes.
  lArguments << QStringLiteral("/XML") << pScanFile << QStringLiteral("/NOGUI") << QStringLiteral("/ForgetSettings")
             << QStringLiteral("/NOHISTORY");
  return lArguments;
}

QStringList TElevatedScan::LocalRootPaths(const Ref<IScanRoots>& pRoots)
{
  QStringList lPaths;
  if (!pRoots)
    return lPaths;
  QSet<QString> lSeen;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = pRoots->GetEnumerator();
  while (lRoots->MoveNext()) {
    const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent();
    // One of these state bits is enough to leave a root out.
    if (!lRoot || (lRoot->GetState() & (rsVirtual | rsPreviousState | rsDisposed)) != 0)
      continue;
    const QString lPath = lRoot->GetPath();
    // Keeps the order of the roots and the first of equal paths: /a, /b, /a gives /a, /b. Paths
    // that do not start with "/" are dropped.
    if (lPath.startsWith(u'/') && !lSeen.contains(lPath)) {
      lSeen.insert(lPath);
      lPaths.append(lPath);
    }
  }
  return lPaths;
}

QString TElevatedScan::FailureTitle()
{
  return ResStr("The scan as administrator failed.");
}

QString TElevatedScan::ExitCodeMessage(int pExitCode)
{
  if (IsPermissionRefused(pExitCode))
    return PermissionRefusedText();
  return ResStr("The scan as administrator ended with exit code %1.").arg(pExitCode);
}

// False means that no child was asked for and OnFinished will not be called. After true the
// outcome arrives through ChildEnded and Finish, even when the child could not be started.
bool TElevatedScan::Scan(const QStringList& pPaths)
{
  QStringList lPaths;
  // Blank paths are dropped here too, because ChildArguments would leave them out and the child
  // would then start with nothing to scan.
  for (const QString& lPath : pPaths)
    if (!lPath.trimmed().isEmpty())
      lPaths.append(lPath);
  if (lPaths.isEmpty())
    return false;
  QString lFolder;
  try {
    // Each scan has its own folder, so scans running side by side do not share a scan file.
    lFolder = TTemporaryFiles::CreateFreshFolder();
  } catch (const std::exception& lError) {
    TDialog::ShowError(FailureTitle(), QString::fromUtf8(lError.what()));
    return false;
  }
  // The parts are joined as they are, so the slash between them has to come from one of them.
  const QString lScanFile = lFolder + QString::fromLatin1(cScanFileName);
  // The elevated command as every start as administrator makes it ("runas").
  QStringList lArguments = ChildArguments(Program(), lPaths, lScanFile);
  // takeFirst also removes the program from lArguments, which must hold only the arguments when
  // they are set below.
  TProcess lElevated(lArguments.takeFirst(), QString());
  lElevated.SetVerb(QStringLiteral("runas"));
  lElevated.SetArgumentList(lArguments);
  const TStartCommand lCommand = lElevated.ShellStartCommand();
  // Keeps this object alive while the child runs. The restart offer drops its own reference right
  // after Scan, so the object has to be one that is managed by Ref.
  const Ref<TElevatedScan> lSelf(this);
  fRunner->Start(lCommand.Program, lCommand.Arguments,
                 [lSelf, lFolder, lScanFile](int pExitCode, const QString& pError) {
                   lSelf->ChildEnded(lFolder, lScanFile, pExitCode, pError);
                 });
  return true;
}

void TElevatedScan::ChildEnded(const QString& pFolder, const QString& pScanFile, int pExitCode, const QString& pError)
{
  // Any other code than 0 discards the scan, even if a scan file was written. cNotStarted is no
  // exit code of a child, so the runner's own text is shown for it.
  if (pExitCode != 0) {
    Finish(pFolder, nullptr, pExitCode == IElevatedProcessRunner::cNotStarted ? pError : ExitCodeMessage(pExitCode));
    return;
  }
  QString lError;
  // Exit code 0 alone does not prove that the file is there, so it is checked before the reader
  // opens it.
  if (!IsChildsScanFile(pScanFile, lError)) {
    Finish(pFolder, nullptr, lError);
    return;
  }
  // A scan file may be large: it is read on the pool, the result handed back here.
  const Ref<TElevatedScan> lSelf(this);
  const Ref<IScanRoots> lRoots = fRoots;
  TDelayedProcedure::CreateAndQueue([lSelf, lRoots, pFolder, pScanFile] {
    Ref<IHierarchicalRoot> lRoot;
    QString lMessage;
    QString lWarning;
    // An exception must not leave the pool's task. It becomes the message, so that Finish still
    // runs and the folder is still removed.
    try {
      lRoot = TKVXMLReader::ReadRootFromXMLFile(lRoots, pScanFile, &lMessage, &lWarning);
    } catch (const std::exception& lException) {
      lMessage = QString::fromUtf8(lException.what());
    }
    // Finish tells failure by a text that is not empty, so a missing root without a message has to
    // be given one.
    if (!lRoot && lMessage.isEmpty())
      lMessage = ResStr("No report information found in the XML file \"%1\".").arg(pScanFile);
    // Finish shows dialogs and calls OnFinished, which belongs on the main thread.
    OnMainThread([lSelf, pFolder, lRoot, lMessage] { lSelf->Finish(pFolder, lRoot, lMessage); });
  });
}

void TElevatedScan::Finish(const QString& pFolder, const Ref<IHierarchicalRoot>& pRoot, const QString& pError)
{
  // The file has been read or given up by now. The folder goes before the dialog, so it does not
  // stay behind while the message is open.
  RemoveFolder(pFolder);
  if (!pError.isEmpty())
    TDialog::ShowError(FailureTitle(), pError);
  // A root that comes with an error text counts as failed, and the listener gets null together
  // with the text.
  if (OnFinished)
    OnFinished(pError.isEmpty() ? pRoot : nullptr, pError);
}

// ---- the offer after folder errors -------------------------------------------------------------

// ---- the snapshot ------------------------------------------------------------------------------

TElevatedSnapshot::TElevatedSnapshot(Ref<IElevatedProcessRunner> pRunner)
    : fRunner(pRunner ? std::move(pRunner) : Ref<IElevatedProcessRunner>(Make<TProcessRunner>()))
{
}

QStringList TElevatedSnapshot::ChildArguments(const QString& pProgram, const QString& pPath)
{
  // A local path ends in "/", so that it never reads as a switch.
  const QString lPath = pPath.startsWith(u'/') && !pPath.endsWith(u'/') ? pPath + u'/' : pPath;
  // No scan file is named, so the exit code is all that comes back from the child.
  return {pProgram,
          QStringLiteral("/CREATESNAPSHOT"),
          lPath,
          QStringLiteral("/NOGUI"),
          QStringLiteral("/ForgetSettings"),
          QStringLiteral("/NOHISTORY")};
}

void TElevatedSnapshot::Create(const QString& pPath, std::function<void(const QString& pError)> pFinished)
{
  const Ref<TElevatedSnapshot> lKeep(this);
  // The elevator is the program started here, and this product's program is its first argument.
  fRunner->Start(QString::fromLatin1(TElevatedScan::cElevator), ChildArguments(ElevatedProgram(fProgram), pPath),
                 [lKeep, lFinished = std::move(pFinished)](int pExitCode, const QString& pError) {
                   if (!lFinished)
                     return;
                   if (pExitCode == 0)
                     lFinished(QString());
                   else if (pExitCode == IElevatedProcessRunner::cNotStarted)
                     lFinished(pError);
                   else if (IsPermissionRefused(pExitCode))
                     lFinished(PermissionRefusedText());
                   else
                     lFinished(ResStr("The snapshot as administrator ended with exit code %1.").arg(pExitCode));
                 });
}

TScanErrorRestartOffer::TScanErrorRestartOffer(Ref<IElevatedProcessRunner> pRunner)
    : Situation(&TScanDialogSituation::Current)
    , fRunner(std::move(pRunner))
{
}

void TScanErrorRestartOffer::FolderError(const Ref<IScanRoots>& pRoots, uint32_t pErrorCode, const QString& pPath)
{
  // The exchange lets one error through and drops the others until the queued call has run: five
  // errors in quick succession queue one offer. Scan threads may call this at the same time, hence
  // the atomic flags.
  if (fQuestionShown.load(std::memory_order_acquire) || fWaiting.exchange(true, std::memory_order_acq_rel))
    return;
  const Ref<TScanErrorRestartOffer> lSelf(this);
  OnMainThread([lSelf, pRoots, pErrorCode, pPath] {
    // Cleared before the offer, so a later error can queue the next one. Whether the question is
    // asked again is decided from the settings in Offer.
    lSelf->fWaiting.store(false, std::memory_order_release);
    lSelf->Offer(pRoots, pErrorCode, pPath);
  });
}

void TScanErrorRestartOffer::Offer(const Ref<IScanRoots>& pRoots, uint32_t pErrorCode, const QString& pPath)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings || lSettings->RestartAsAdminDialogShown() || !lSettings->AskForRestartAsAdministrator()) {
    // Remembers the no, so that later errors return at once in FolderError without a trip to the
    // main thread.
    fQuestionShown.store(true, std::memory_order_release);
    return;
  }
  const TQivDialogResult lAnswer = TKorvalinDialog::ShowErrorMessage(*lSettings, pErrorCode, pPath, Situation());
  // Read again, because the setting may have changed while the question was open.
  if (lSettings->RestartAsAdminDialogShown())
    fQuestionShown.store(true, std::memory_order_release);
  // Retry scans all local roots again, not just pPath. A null fRunner is allowed, as TElevatedScan
  // then makes a TProcessRunner.
  if (lAnswer == drRetry)
    Make<TElevatedScan>(pRoots, fRunner)->Scan(TElevatedScan::LocalRootPaths(pRoots));
}

void RegisterScanErrorRestartOffer()
{
  // One instance has to serve all scans, since the flags that hold back repeated questions live in
  // the object.
  TQivGlobalContainer::RegisterType<IScanErrorFeedback, TScanErrorRestartOffer>().AsSingleton();
}

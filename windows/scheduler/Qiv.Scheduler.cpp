/*
 * Keeps scheduled tasks as pairs of unit files and rebuilds them from the folder at each lookup;
 * no list is cached. TScheduler finds, creates and deletes the pairs. The task objects it hands
 * out hold a copy of what was read and go back through the scheduler to write files or reach the
 * service manager. Changes to the command or trigger stay in that copy until Save, while enabling,
 * running and stopping act at once. Without a manager the files can still be written, read and
 * deleted.
 */
#include "windows/scheduler/Qiv.Scheduler.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 cUnitFileLimit = 64 * 1024;
// ERROR_FILE_EXISTS, the code of a name that is taken.
constexpr int32_t cTaskExistsCode = 80;
// ERROR_FILE_NOT_FOUND.
constexpr int32_t cTaskMissingCode = 2;

QString TimerFile(const QString& pStem)
{
  return pStem + QStringLiteral(".timer");
}

QString ServiceFile(const QString& pStem)
{
  return pStem + QStringLiteral(".service");
}

[[noreturn]] void RaiseErrno(int pErrno, const QString& pWhat)
{
  throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(pErrno), pWhat);
}

[[noreturn]] void RaiseNoManager(const QString& pReason)
{
  throw EInvalidOperation(pReason);
}

// One task as read from its two files. Both file names derive from fName, which does not change
// after construction, so Save writes to the same pair. The reference to the scheduler keeps it
// alive while a task is in use.
class TScheduledTask : public TInterfacedObject, public virtual IScheduledTask, public virtual IValidate
{
public:
  TScheduledTask(Ref<TScheduler> pScheduler, const QString& pName, const QStringList& pCommand,
                 const TTriggerOptions& pTrigger, bool pTriggerValid, const QByteArray& pTimerText,
                 const QByteArray& pServiceText)
      : fScheduler(std::move(pScheduler))
      , fName(pName)
      , fCommand(pCommand)
      , fTrigger(pTrigger)
      , fTimerText(pTimerText)
      , fServiceText(pServiceText)
  {
    // A task with an unreadable schedule is still built, so that it can be listed and deleted;
    // this message makes IsValid false.
    if (!pTriggerValid)
      fErrorMessage = ResStr("The schedule of this task cannot be read");
  }

  QString Stem() const { return TaskUnitStem(fName); }

  QString GetName() override { return fName; }
  int GetLastTaskResult() override
  {
    const auto& lManager = fScheduler->Manager();
    return lManager ? lManager->LastExitStatus(ServiceFile(Stem())) : 0;
  }
  QString GetUserId() override { return EnvironmentPath("USER"); }
  TTriggerOptions GetTriggerOptions() override { return fTrigger; }
  QString GetTriggerDescription() override
  {
    // Null means "not built yet", unlike the empty text of an idle, boot or logon trigger.
    // SetTrigger's clear() makes the string null again.
    if (fDescription.isNull())
      fDescription = fTrigger.ToString();
    return fDescription;
  }
  QString GetStateText() override
  {
    if (!fScheduler->Manager())
      return ResStr("Unknown");
    // The first match wins: a disabled task whose service is still running reads "Running", not
    // "Disabled".
    if (IsRunning())
      return ResStr("Running");
    if (!IsEnabled())
      return ResStr("Disabled");
    return ResStr("Ready");
  }
  QString GetApplicationName() override { return fCommand.value(0); }
  QString GetParameters() override { return JoinCommandLineArguments(fCommand.mid(1)); }
  bool IsEnabled() override
  {
    const auto& lManager = fScheduler->Manager();
    if (!lManager)
      return false;
    try {
      const QString lState = lManager->UnitFileState(TimerFile(Stem()));
      return lState == QLatin1String("enabled") || lState == QLatin1String("enabled-runtime");
    } catch (const Exception& lError) {
      // IsValid looks at this message, so after a failed query the task reports itself as invalid
      // too.
      fErrorMessage = lError.Message();
      return false;
    }
  }
  QString GetXml() override
  {
    // Gives the two unit texts, timer first, as last read or saved; changes not yet saved do not
    // show.
    return QString::fromUtf8(fTimerText) + QLatin1Char('\n') + QString::fromUtf8(fServiceText);
  }
  bool RunsWithHighestPrivileges() override { return false; }
  bool IsRunning() override
  {
    const auto& lManager = fScheduler->Manager();
    if (!lManager)
      return false;
    // Asks about the service, because the timer is active even while it only waits. A one-shot
    // service is "activating" while its program runs, so that state counts as running.
    const QString lState = lManager->ActiveState(ServiceFile(Stem()));
    return lState == QLatin1String("active") || lState == QLatin1String("activating") ||
           lState == QLatin1String("reloading");
  }
  void SetEnabled(bool pValue) override
  {
    const auto& lManager = fScheduler->Manager();
    if (!lManager)
      RaiseNoManager(fScheduler->ManagerMissingReason());
    if (pValue)
      lManager->EnableAndStart(TimerFile(Stem()));
    else
      lManager->StopAndDisable(TimerFile(Stem()));
  }
  void SetParameters(const QString& pValue) override
  {
    if (fCommand.isEmpty())
      return;
    const QString lProgram = fCommand.first();
    fCommand = SplitCommandLineArguments(pValue);
    fCommand.prepend(lProgram);
  }
  void SetApplicationName(const QString& pValue) override
  {
    if (!fCommand.isEmpty())
      fCommand.first() = pValue;
  }
  void Run() override
  {
    const auto& lManager = fScheduler->Manager();
    if (!lManager)
      RaiseNoManager(fScheduler->ManagerMissingReason());
    lManager->Start(ServiceFile(Stem()));
  }
  void Stop() override
  {
    const auto& lManager = fScheduler->Manager();
    if (!lManager)
      RaiseNoManager(fScheduler->ManagerMissingReason());
    lManager->Stop(ServiceFile(Stem()));
  }
  void Save(const QString&, const QString&) override
  {
    // Both texts first, so that a value that cannot be written changes neither file.
    const QByteArray lService = ServiceUnitText(fName, fCommand.value(0), fCommand.mid(1));
    const QByteArray lTimer = TimerUnitText(fName, fTrigger);
    // The files are replaced one after the other, and the kept texts change only when both are
    // written. The reload then makes the manager take up the new files.
    fScheduler->WriteUnitFile(ServiceFile(Stem()), lService, false);
    fScheduler->WriteUnitFile(TimerFile(Stem()), lTimer, false);
    fServiceText = lService;
    fTimerText = lTimer;
    if (const auto& lManager = fScheduler->Manager())
      lManager->Reload();
  }
  void SetTrigger(const TTriggerOptions& pOptions) override
  {
    fTrigger = pOptions;
    // Zeroed so that the trigger equals the one read back from the saved timer.
    fTrigger.MinutesInterval = fTrigger.MinutesDuration = fTrigger.RgFlags = 0;
    fDescription.clear();
  }
  QDateTime GetNextRunTime() override
  {
    // Worked out from the trigger and the clock without asking the manager, so a disabled task
    // gets a time too. No further run gives an invalid QDateTime.
    const QList<QDateTime> lNext = NextRunTimes(fTrigger, QDateTime::currentDateTime(), 1);
    return lNext.isEmpty() ? QDateTime() : lNext.first();
  }

  QString ErrorMessage() override { return fErrorMessage; }
  bool IsValid() override { return fErrorMessage.isEmpty(); }

private:
  Ref<TScheduler> fScheduler;
  QString fName;
  // The program and its arguments.
  QStringList fCommand;
  TTriggerOptions fTrigger;
  QByteArray fTimerText;
  QByteArray fServiceText;
  QString fDescription;
  QString fErrorMessage;
};

} // namespace

TTaskCreationParameters TTaskCreationParameters::Create(const QString& pTaskName, const QString& pApplicationName,
                                                        const QString& pParams, const TTriggerOptions& pTriggerOptions,
                                                        const QString& pUserName, const QString& pPassword,
                                                        TTaskRunLevel pRunLevel)
{
  return TTaskCreationParameters{pTaskName, pApplicationName, pParams,  pTriggerOptions,
                                 pUserName, pPassword,        pRunLevel};
}

// Empty texts select the defaults. A null manager is looked up once, here; if there is none,
// fManager stays null and fManagerReason says why.
TScheduler::TScheduler(const QString& pUnitFolder, const QString& pExecutableName, Ref<IUserServiceManager> pManager)
    : fUnitFolder(pUnitFolder.isEmpty() ? DefaultUnitFolder() : pUnitFolder)
    , fExecutableName(pExecutableName.isEmpty() ? QFileInfo(ExecutableFilePath()).fileName() : pExecutableName)
    , fManager(std::move(pManager))
{
  if (!fManager)
    fManager = DefaultUserManager(fManagerReason);
}

QString TScheduler::DefaultUnitFolder()
{
  QString lBase = EnvironmentPath("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset: "/home/u/cfg" gives "/home/u/cfg/systemd/user",
  // but "cfg" gives "$HOME/.config/systemd/user".
  if (lBase.isEmpty() || !lBase.startsWith(QLatin1Char('/')))
    lBase = EnvironmentPath("HOME") + QStringLiteral("/.config");
  return lBase + QStringLiteral("/systemd/user");
}

QList<Ref<IScheduledTask>> TScheduler::GetTasks()
{
  QList<Ref<IScheduledTask>> lTasks;
  QStringList lStems;
  const int lError = ListFolder(fUnitFolder, TFollowLinks::Yes, [&](int, const char* pName, unsigned char) {
    const QString lName = DecodeFileName(pName);
    // The timer stands for the pair: "korvalin-x.timer" without its last 6 characters is
    // "korvalin-x", the stem of both files.
    if (lName.endsWith(QLatin1String(".timer")))
      lStems << lName.chopped(6);
    return true;
  });
  if (lError == ENOENT)
    return lTasks;
  if (lError != 0)
    RaiseErrno(lError, fUnitFolder);
  lStems.sort();
  for (const QString& lStem : lStems) {
    QString lTaskName;
    QByteArray lTimer, lService;
    if (!TaskNameOfUnitStem(lStem, lTaskName) || !ReadUnitFile(TimerFile(lStem), lTimer) ||
        !ReadUnitFile(ServiceFile(lStem), lService))
      continue;
    QByteArray lExecStart;
    QStringList lCommand;
    if (!FindUnitValue(ParseUnitText(lService), QStringLiteral("Service"), QStringLiteral("ExecStart"), lExecStart) ||
        !ParseExecStartValue(lExecStart, lCommand))
      continue;
    // Only tasks that start the program fExecutableName are listed. The file name alone is
    // compared, without quotes or case, so "/opt/k/App" matches "app" and the program's folder
    // does not matter.
    if (QFileInfo(lCommand.first())
            .fileName()
            .remove(QLatin1Char('"'))
            .compare(QString(fExecutableName).remove(QLatin1Char('"')), Qt::CaseInsensitive) != 0)
      continue;
    TTriggerOptions lTrigger = TTriggerOptions::Empty();
    const bool lTriggerValid = TriggerOptionsOfTimer(ParseUnitText(lTimer), lTrigger);
    lTasks << Ref<IScheduledTask>(
        Make<TScheduledTask>(Ref<TScheduler>(this), lTaskName, lCommand, lTrigger, lTriggerValid, lTimer, lService));
  }
  return lTasks;
}

Ref<IScheduledTask> TScheduler::GetTask(const QString& pTaskName)
{
  for (const Ref<IScheduledTask>& lTask : GetTasks())
    if (lTask->GetName().compare(pTaskName, Qt::CaseInsensitive) == 0)
      return lTask;
  return {};
}

Ref<IScheduledTask> TScheduler::CreateTask(const TTaskCreationParameters& pParameters)
{
  const QString lReason = CheckTaskName(pParameters.TaskName);
  if (!lReason.isEmpty())
    throw EArgumentException(lReason);
  const QString lStem = TaskUnitStem(pParameters.TaskName);
  QByteArray lExisting;
  // GetTask ignores case but sees only what passes the filters of GetTasks. The two reads also
  // catch a file of this exact name that was filtered out, such as a task of another program.
  if (GetTask(pParameters.TaskName) || ReadUnitFile(TimerFile(lStem), lExisting) ||
      ReadUnitFile(ServiceFile(lStem), lExisting))
    throw EOleSysError(
        ResStr("A task with the name \"%s\" already exists.").replace(QStringLiteral("%s"), pParameters.TaskName),
        cTaskExistsCode, 0);
  // Both texts are made before the folder is touched, so a trigger or argument that cannot be
  // written raises with nothing on disk.
  const QByteArray lService =
      ServiceUnitText(pParameters.TaskName, pParameters.ApplicationName, SplitCommandLineArguments(pParameters.Params));
  const QByteArray lTimer = TimerUnitText(pParameters.TaskName, pParameters.TriggerOptions);
  const int lMade = MakeFolderPath(fUnitFolder, 0700);
  if (lMade != 0)
    RaiseErrno(lMade, fUnitFolder);
  WriteUnitFile(ServiceFile(lStem), lService, true);
  try {
    WriteUnitFile(TimerFile(lStem), lTimer, true);
  } catch (...) {
    // A service without its timer would not be listed, yet its file would make the next CreateTask
    // report the name as taken. The first error still reaches the caller.
    const QByteArray lFolder = EncodeFileName(fUnitFolder);
    ::unlink((lFolder + '/' + EncodeFileName(ServiceFile(lStem))).constData());
    throw;
  }
  if (fManager) {
    fManager->Reload();
    fManager->EnableAndStart(TimerFile(lStem));
  }
  // Read back through the filters of GetTasks, so ApplicationName must have the file name
  // fExecutableName for the task to be found.
  Ref<IScheduledTask> lTask = GetTask(pParameters.TaskName);
  if (!lTask)
    throw EOleSysError(ResStr("The task \"%1\" was written but cannot be read back.").arg(pParameters.TaskName),
                       cTaskMissingCode, 0);
  return lTask;
}

void TScheduler::DeleteTask(const QString& pTaskName)
{
  const Ref<IScheduledTask> lTask = GetTask(pTaskName);
  if (!lTask)
    throw EOleSysError(ResStr("The task \"%1\" does not exist.").arg(pTaskName), cTaskMissingCode, 0);
  // GetTask ignores case, so the stem must come from the stored name: "BACKUP" may have found
  // "backup".
  const QString lStem = TaskUnitStem(lTask->GetName());
  // Done while the unit files still exist; if it raises, neither file is deleted.
  if (fManager)
    fManager->StopAndDisable(TimerFile(lStem));
  TDescriptor lFolder(::open(EncodeFileName(fUnitFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (lFolder.Get() < 0)
    RaiseErrno(errno, fUnitFolder);
  for (const QString& lFile : {TimerFile(lStem), ServiceFile(lStem)})
    if (::unlinkat(lFolder.Get(), EncodeFileName(lFile).constData(), 0) != 0 && errno != ENOENT)
      RaiseErrno(errno, fUnitFolder + QLatin1Char('/') + lFile);
  if (fManager)
    fManager->Reload();
}

// Writes a temporary file in the same folder and renames it to pName, so a reader sees the old
// text or the new one, not a part. The folder must be the same because a rename cannot cross file
// systems. On failure the temporary file is removed.
void TScheduler::WriteUnitFile(const QString& pName, const QByteArray& pText, bool pMustBeNew)
{
  const QString lFolderPath = fUnitFolder;
  TDescriptor lFolder(::open(EncodeFileName(lFolderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (lFolder.Get() < 0)
    RaiseErrno(errno, lFolderPath);
  const QByteArray lName = EncodeFileName(pName);
  if (pMustBeNew) {
    struct stat lStat;
    if (::fstatat(lFolder.Get(), lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0)
      RaiseErrno(EEXIST, lFolderPath + QLatin1Char('/') + pName);
  }
  // The ".new" ending keeps GetTasks, which looks for ".timer" at the end, from listing a
  // half-written file. The random part keeps two writers apart, and O_EXCL refuses a name that
  // exists.
  const QByteArray lTemporary =
      "." + lName + "." + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".new";
  TDescriptor lFile(
      ::openat(lFolder.Get(), lTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (lFile.Get() < 0)
    RaiseErrno(errno, lFolderPath + QLatin1Char('/') + pName);
  int lError = WriteAllBytes(lFile.Get(), pText);
  // The data must reach the disk before the rename, or a crash could leave pName with an empty
  // file. Close is checked too, since some file systems report write errors only there.
  if (lError == 0 && ::fsync(lFile.Get()) != 0)
    lError = errno;
  if (lError == 0)
    lError = lFile.Close();
  if (lError == 0) {
    // A new unit must not replace a file made in between; a changed one replaces its file.
    const int lRenamed =
        pMustBeNew
            ? ::renameat2(lFolder.Get(), lTemporary.constData(), lFolder.Get(), lName.constData(), RENAME_NOREPLACE)
            : ::renameat(lFolder.Get(), lTemporary.constData(), lFolder.Get(), lName.constData());
    if (lRenamed != 0)
      lError = errno;
  }
  if (lError != 0) {
    ::unlinkat(lFolder.Get(), lTemporary.constData(), 0);
    RaiseErrno(lError, lFolderPath + QLatin1Char('/') + pName);
  }
}

// False covers a missing folder, a missing file and a failed read alike. CreateTask takes it as a
// free name, so the pMustBeNew checks in WriteUnitFile have to catch a file that exists but could
// not be read.
bool TScheduler::ReadUnitFile(const QString& pName, QByteArray& pText) const
{
  TDescriptor lFolder(::open(EncodeFileName(fUnitFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (lFolder.Get() < 0)
    return false;
  TDescriptor lFile(OpenRegularFileAt(lFolder.Get(), EncodeFileName(pName).constData(), nullptr, false));
  if (lFile.Get() < 0)
    return false;
  return ReadRegularFile(lFile.Get(), cUnitFileLimit, pText);
}

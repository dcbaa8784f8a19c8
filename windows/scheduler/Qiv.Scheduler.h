// The program's scheduled tasks as systemd user timers: one "korvalin-<name>.timer" and
// its ".service" per task in $XDG_CONFIG_HOME/systemd/user (default ~/.config), made,
// listed, changed, run, enabled and removed here (the units' texts: Qiv.Scheduler.Units.h).
//
// A task's action is the program with its arguments (the command line of a scheduled run,
// split by the Windows rules into the list ExecStart= holds); it is listed when the
// executable's file name is this program's. Enabling goes through the user's service
// manager (Qiv.Scheduler.UserManager.h); without one the units are written all the same and
// the task counts as not enabled (NoUserManagerAdvice says what to do).
//
// Unit files are written to a new file beside the target (O_EXCL, no link followed) and
// renamed over it; only regular files are read, at most 64 KiB. A task is read once when it
// is listed: SetParameters, SetApplicationName and SetTrigger change that copy until Save.
//
// Threads: the thread that made the scheduler.
#pragma once

#include "core/base/Qiv.Validate.h"
#include "windows/scheduler/Qiv.Scheduler.Units.h"
#include "windows/scheduler/Qiv.Scheduler.UserManager.h"

#include <QDateTime>
#include <QList>
#include <QString>

enum class TTaskRunLevel : int { NoAdmin = 0, Admin = 1 };

struct TTaskCreationParameters
{
  QString TaskName;
  QString ApplicationName;
  QString Params;
  TTriggerOptions TriggerOptions;
  QString UserName;
  QString Password;
  TTaskRunLevel RunLevel = TTaskRunLevel::NoAdmin;

  static TTaskCreationParameters Create(const QString& pTaskName, const QString& pApplicationName,
                                        const QString& pParams, const TTriggerOptions& pTriggerOptions,
                                        const QString& pUserName, const QString& pPassword, TTaskRunLevel pRunLevel);
};

class IScheduledTask : public virtual IInterface
{
public:
  virtual QString GetName() = 0;
  virtual int GetLastTaskResult() = 0;
  virtual QString GetUserId() = 0;
  virtual TTriggerOptions GetTriggerOptions() = 0;
  virtual QString GetTriggerDescription() = 0;
  // "Unknown" (no user manager), "Disabled", "Queued", "Ready", "Running".
  virtual QString GetStateText() = 0;
  virtual QString GetApplicationName() = 0;
  virtual QString GetParameters() = 0;
  virtual bool IsEnabled() = 0;
  // The texts of the two unit files, timer first.
  virtual QString GetXml() = 0;
  virtual bool RunsWithHighestPrivileges() = 0;
  virtual bool IsRunning() = 0;
  virtual void SetEnabled(bool pValue) = 0;
  virtual void SetParameters(const QString& pValue) = 0;
  virtual void SetApplicationName(const QString& pValue) = 0;
  virtual void Run() = 0;
  virtual void Stop() = 0;
  virtual void Save(const QString& pUserName, const QString& pPassword) = 0;
  virtual void SetTrigger(const TTriggerOptions& pOptions) = 0;
  // The next run after now; invalid when none is planned.
  virtual QDateTime GetNextRunTime() = 0;
};

class IScheduler : public virtual IInterface
{
public:
  virtual QList<Ref<IScheduledTask>> GetTasks() = 0;
  virtual Ref<IScheduledTask> GetTask(const QString& pTaskName) = 0;
  virtual Ref<IScheduledTask> CreateTask(const TTaskCreationParameters& pParameters) = 0;
  virtual void DeleteTask(const QString& pTaskName) = 0;
};

class TScheduler : public TInterfacedObject, public virtual IScheduler
{
public:
  // pUnitFolder empty: $XDG_CONFIG_HOME/systemd/user. pExecutableName empty: this program's
  // file name. pManager null: DefaultUserManager.
  explicit TScheduler(const QString& pUnitFolder = {}, const QString& pExecutableName = {},
                      Ref<IUserServiceManager> pManager = {});

  // $XDG_CONFIG_HOME/systemd/user, $HOME/.config/systemd/user without it.
  static QString DefaultUnitFolder();

  const QString& UnitFolder() const { return fUnitFolder; }
  // The manager, null when none runs; then ManagerMissingReason says why.
  const Ref<IUserServiceManager>& Manager() const { return fManager; }
  const QString& ManagerMissingReason() const { return fManagerReason; }

  QList<Ref<IScheduledTask>> GetTasks() override;
  Ref<IScheduledTask> GetTask(const QString& pTaskName) override;
  // Writes both units (EOleSysError "A task with the name "%s" already exists." with code 80
  // when the name is taken; EArgumentException for a name, program, argument or schedule
  // that cannot be written), then, with a manager, reloads and enables the timer. The run
  // level is not used: a user timer runs as the user.
  Ref<IScheduledTask> CreateTask(const TTaskCreationParameters& pParameters) override;
  // Disables the timer (with a manager) and removes the two unit files; EOleSysError for a
  // name that is not a task of the program.
  void DeleteTask(const QString& pTaskName) override;

  // Writes a unit file through a new file renamed over pName; pMustBeNew refuses an
  // existing name. Raises EOSError.
  void WriteUnitFile(const QString& pName, const QByteArray& pText, bool pMustBeNew);
  // Reads a regular unit file (no link followed); false when it is missing or no file.
  bool ReadUnitFile(const QString& pName, QByteArray& pText) const;

private:
  QString fUnitFolder;
  QString fExecutableName;
  Ref<IUserServiceManager> fManager;
  QString fManagerReason;
};

// Privileges of the running process before work that needs them (reading any file for
// backup, taking ownership, changing security, shutting down, debugging other processes).
//
// On Linux a privilege is a capability: a privilege name of the program maps to one
// capability (below), and a capability name of libcap ("cap_dac_read_search") is
// accepted as it is. Enabling raises the capability in the effective set, which works
// only when it is in the permitted set (root, or file capabilities given to the
// executable); otherwise the result is false and the last error 1300 (not all assigned).
//
//   SeBackupPrivilege         CAP_DAC_READ_SEARCH   read any file and folder
//   SeRestorePrivilege        CAP_DAC_OVERRIDE      write any file and folder
//   SeTakeOwnershipPrivilege  CAP_CHOWN             change owners
//   SeSecurityPrivilege       CAP_FOWNER            change modes and ACLs of any file
//   SeShutdownPrivilege       CAP_SYS_BOOT
//   SeDebugPrivilege          CAP_SYS_PTRACE
//
// Threads: Linux keeps capability sets per thread. A privilege is enabled for the calling
// thread and for the threads it starts afterwards; call it on the thread that does the
// work (as the file routines do). Nothing disables a privilege again. Any thread may call.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <sys/capability.h>

class TPrivilege
{
public:
  TPrivilege() = delete;

  // Enables pPrivilege for the calling thread. True when the capability state cannot be
  // read (the caller goes ahead and the system decides).
  static bool GetPrivilege(const QString& pPrivilege);
  // Enables pPrivilege in pToken and applies pToken to the calling thread. False for an
  // unknown name (last error 1313), a capability outside the permitted set (1300) or a
  // failing system call (its error).
  static bool GetPrivilege(const QString& pPrivilege, cap_t pToken);
  // True when pPrivilege is in the calling thread's effective set (asks nothing).
  static bool IsPrivilegeEnabled(const QString& pPrivilege);
  // GetPrivilege("SeBackupPrivilege"), at most once per 500 ms in the whole process:
  // inside that interval the answer is false without a request.
  static bool GetBackupPrivilege();
  // Take-ownership, security and restore privileges, all three requested in this order;
  // true when all three were enabled.
  static bool GetFileSystemPrivilege();
  static bool GetShutDownPrivilege();
  static bool GetDebugPrivilege();

  // Account rights ("SeServiceLogonRight") have no store on Linux. The account is looked
  // up ("domain\user" when pDomain is given): an unknown account gives 1332 (no mapping),
  // a known one 50 (not supported). Never raises.
  static uint32_t AddLogOnAsServicePrivilege(const QString& pUserName, const QString& pDomain);
  static uint32_t AddRemovePrivilege(const QString& pUserName, const QString& pDomain, const QString& pPermissionName,
                                     bool pAddPermission);

  // The capability of a privilege name; false when the name is unknown.
  static bool CapabilityOf(const QString& pPrivilege, cap_value_t& pCapability);

  // The clock of the backup requests' interval in milliseconds; nil (the default) for
  // TSystem::TickCount. Meant for tests. A new clock starts without an interval: one taken
  // on the former clock says nothing of this one's times.
  using TClock = uint64_t (*)();
  static void SetClock(TClock pClock);

private:
  static uint64_t Now();

  // The tick count of the clock before which no backup-privilege request is made; 0 at
  // start.
  static std::atomic<uint64_t> fNextBackupRequestTick;
  static std::atomic<TClock> fClock;
};

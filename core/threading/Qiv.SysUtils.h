// The program's questions to the operating system and its small environment services:
// timing and the waiting loop that keeps the main thread's queue moving, the program's own
// file and folder, computer names, memory figures, error tests and texts, environment
// strings; and TConvert, the splitting of 64-bit values into two 32-bit halves.
// Every routine may be called from any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The forms of the computer name, with the values Windows gives them. On Linux the
// physical forms equal the others.
enum _COMPUTER_NAME_FORMAT : int {
  ComputerNameNetBIOS = 0,
  ComputerNameDnsHostname = 1,
  ComputerNameDnsDomain = 2,
  ComputerNameDnsFullyQualified = 3,
  ComputerNamePhysicalNetBIOS = 4,
  ComputerNamePhysicalDnsHostname = 5,
  ComputerNamePhysicalDnsDomain = 6,
  ComputerNamePhysicalDnsFullyQualified = 7,
  ComputerNameMax = 8
};
using COMPUTER_NAME_FORMAT = _COMPUTER_NAME_FORMAT;

class TSystem
{
public:
  // What Delay does besides sleeping when it runs on the main thread.
  enum TProcessMessages { pmNoMessages, pmPaintMessages, pmAllMessages, pmDialogMessages, pmDefault };

  // The message pump that Delay calls on the main thread for every mode but pmNoMessages.
  // The user interface installs its own (paint messages, modal dialogs); the default one
  // runs QCoreApplication::processEvents (without user input for all modes but
  // pmAllMessages). Called on the main thread only.
  using TMessagePump = void (*)(TProcessMessages pProcessMessages);
  // Installs pPump for the whole process; nullptr restores the default. Returns the pump
  // that was installed before.
  static TMessagePump SetMessagePump(TMessagePump pPump) noexcept;

  // Milliseconds since the system started (suspend included).
  static uint64_t TickCount() noexcept;
  // TickCount - pStartTickCount >= pTimeSpan, in unsigned arithmetic.
  static bool IsTimeElapsed(uint64_t pStartTickCount, uint64_t pTimeSpan) noexcept;
  // Waits at least pMilliseconds. On the main thread, when a QCoreApplication exists, it
  // pumps messages by mode and then runs the procedures queued to the main thread each
  // time a procedure is handed to the main thread or a work item ends, and once at the
  // end; on any other thread it only sleeps.
  static void Delay(uint32_t pMilliseconds, TProcessMessages pProcessMessages = pmDefault);
  // Delay that ends early, with true, once pDone answers true. pDone is asked at the start
  // and after each event a TMainThreadWait wakes for (also off the main thread, where
  // nothing is pumped): whoever makes it true announces that with SignalMainThreadWait.
  static bool Delay(uint32_t pMilliseconds, TProcessMessages pProcessMessages, const std::function<bool()>& pDone);

  // The full path of the running executable.
  static QString GetExecutingFile();
  // The folder of GetExecutingFile, ending with "/".
  static QString GetExecutingDir();
  // The computer name in the form asked; empty when it cannot be found. Each form is
  // found once per process and then answered from a process-wide cache; a failure is not
  // cached, so the next call tries again.
  static QString GetComputerName(_COMPUTER_NAME_FORMAT pFormat);
  // Physical memory available for new allocations, in bytes.
  static uint64_t GetFreeAvailableMemory();
  // The granularity of mapping offsets (the page size).
  static uint32_t GetMemoryAllocationGranularity() noexcept;
  // True for the Windows codes that mean access was refused: 5, 53, 64, 65, 1326, 1920.
  static bool IsAccessDeniedError(uint32_t pErrorCode) noexcept;
  // The text of the calling thread's last error; empty when it is 0.
  static QString GetLastErrorMessage();
  // Expands %NAME% environment variables (names unknown to the environment stay as
  // written), then "%DATE%" (yyyy-mm-dd), "%TIME%" (hh-nn-ss, 24 hours) and
  // "%MYDOCUMENTS%" (the user's documents folder), these three ignoring letter case.
  // Never fails.
  static QString ExpandEnvironmentStrings(const QString& pString);
  // Sets an environment variable of this process; false (and the last error set) when the
  // name is empty or contains "=".
  static bool SetEnvironmentVariable(const QString& pVarName, const QString& pVarValue);
  // True when the handle is neither 0 nor -1 (the values Windows handles use for "none").
  static bool IsValidHandle(intptr_t pHandle) noexcept;
  // True when the user's locale measures in metric units (QLocale's measurement system).
  static bool CurrentLocaleIsMetric();
};

class TConvert
{
public:
  static int64_t DoubleDWORDToInt64(uint32_t pLow, uint32_t pHigh) noexcept;
  static uint64_t DoubleDWORDToUInt64(uint32_t pLow, uint32_t pHigh) noexcept;
  static void Int64ToDoubleDWord(int64_t pValue, uint32_t& pLowWord, uint32_t& pHighWord) noexcept;
  static void UInt64ToDoubleDWord(uint64_t pValue, uint32_t& pLowWord, uint32_t& pHighWord) noexcept;
};

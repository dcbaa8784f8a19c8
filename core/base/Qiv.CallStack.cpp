#include "core/base/Qiv.CallStack.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {
constexpr int cMaxFrames = 48;

QString Demangled(const char* pName)
{
  int lStatus = 0;
  std::unique_ptr<char, decltype(&std::free)> lName(abi::__cxa_demangle(pName, nullptr, nullptr, &lStatus), &std::free);
  return QString::fromUtf8(lStatus == 0 && lName ? lName.get() : pName);
}

QString FileNameOf(const char* pPath)
{
  return QString::fromLocal8Bit(pPath).section(QLatin1Char('/'), -1);
}

// The libdw session over the modules of this process, made on first use and refreshed
// when an address lies in no known module (a library loaded later). Every member is
// used under fLock only; libdw itself is not thread-safe.
class TSymbolizer
{
public:
  QString Describe(quintptr pAddress)
  {
    std::lock_guard lGuard(fLock);
    auto lCached = fTexts.constFind(pAddress);
    if (lCached != fTexts.constEnd())
      return *lCached;
    QString lText = DescribeUncached(pAddress);
    fTexts.insert(pAddress, lText);
    return lText;
  }

private:
  Dwfl_Module* ModuleOf(Dwarf_Addr pAddress)
  {
    if (!fSession) {
      fSession = dwfl_begin(&cCallbacks);
      if (!fSession)
        return nullptr;
      ReportModules();
    }
    Dwfl_Module* lModule = dwfl_addrmodule(fSession, pAddress);
    if (!lModule) {
      ReportModules();
      lModule = dwfl_addrmodule(fSession, pAddress);
    }
    return lModule;
  }

  void ReportModules()
  {
    dwfl_report_begin(fSession);
    dwfl_linux_proc_report(fSession, getpid());
    dwfl_report_end(fSession, nullptr, nullptr);
  }

  QString DescribeUncached(quintptr pAddress)
  {
    QString lText = QStringLiteral("0x%1").arg(pAddress, 16, 16, QLatin1Char('0'));
    Dwfl_Module* lModule = ModuleOf(pAddress);
    if (!lModule)
      return lText;
    Dwarf_Addr lBase = 0;
    const char* lModuleName = dwfl_module_info(lModule, nullptr, &lBase, nullptr, nullptr, nullptr, nullptr, nullptr);
    lText += QStringLiteral(" %1+0x%2")
                 .arg(lModuleName ? FileNameOf(lModuleName) : QStringLiteral("?"))
                 .arg(pAddress - lBase, 0, 16);
    // A return address points behind the call; the call itself lies one byte before.
    const Dwarf_Addr lCall = pAddress > 0 ? pAddress - 1 : pAddress;
    if (const char* lSymbol = dwfl_module_addrname(lModule, lCall))
      lText += QLatin1Char(' ') + Demangled(lSymbol);
    if (Dwfl_Line* lLine = dwfl_module_getsrc(lModule, lCall)) {
      int lLineNumber = 0;
      if (const char* lFile = dwfl_lineinfo(lLine, nullptr, &lLineNumber, nullptr, nullptr, nullptr))
        lText += QStringLiteral(" (%1:%2)").arg(FileNameOf(lFile)).arg(lLineNumber);
    }
    return lText;
  }

  static inline char* sDebugInfoPath = nullptr;
  static inline const Dwfl_Callbacks cCallbacks{dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                                &sDebugInfoPath};

  std::mutex fLock;
  Dwfl* fSession = nullptr;        // guarded by fLock; lives for the whole process
  QHash<quintptr, QString> fTexts; // guarded by fLock
};

TSymbolizer& Symbolizer()
{
  // Never destroyed: stacks may be described while other static objects go away.
  static TSymbolizer* sSymbolizer = new TSymbolizer;
  return *sSymbolizer;
}
} // namespace

[[gnu::noinline]] QList<quintptr> CaptureStackAddresses(int pSkip)
{
  // The caller's frame is found by its address, not counted: the unwinder may report
  // frames of its own before this function's (sanitizers intercept backtrace).
  const auto lCaller = reinterpret_cast<quintptr>(__builtin_return_address(0));
  void* lFrames[cMaxFrames];
  const int lCount = backtrace(lFrames, cMaxFrames);
  int lFirst = 1; // the caller's frame when it cannot be found: the one after this function's
  for (int i = 0; i < lCount; ++i) {
    if (reinterpret_cast<quintptr>(lFrames[i]) == lCaller) {
      lFirst = i;
      break;
    }
  }
  lFirst += std::max(0, pSkip);
  QList<quintptr> lResult;
  if (lFirst < lCount)
    lResult.reserve(lCount - lFirst);
  for (int i = lFirst; i < lCount; ++i)
    lResult.append(reinterpret_cast<quintptr>(lFrames[i]));
  return lResult;
}

QString StackAddressToText(quintptr pAddress)
{
  return Symbolizer().Describe(pAddress);
}

QString StackAddressesToText(const QList<quintptr>& pAddresses)
{
  QString lText;
  for (quintptr lAddress : pAddresses)
    lText += StackAddressToText(lAddress) + QLatin1Char('\n');
  return lText;
}

#include "core/base/Qiv.CallStack.h"

#include "platform/Platform.Libraries.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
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

// The entry points of libdw that describing an address uses. The program does not link
// the library (with libelf and libbz2 it takes about half a megabyte of resident memory in
// every run): it is loaded when a stack is first turned into text.
struct TDwLibrary
{
  decltype(&::dwfl_begin) Begin = nullptr;
  decltype(&::dwfl_end) End = nullptr;
  decltype(&::dwfl_addrmodule) AddrModule = nullptr;
  decltype(&::dwfl_report_begin) ReportBegin = nullptr;
  decltype(&::dwfl_linux_proc_report) LinuxProcReport = nullptr;
  decltype(&::dwfl_report_end) ReportEnd = nullptr;
  decltype(&::dwfl_module_info) ModuleInfo = nullptr;
  decltype(&::dwfl_module_addrname) ModuleAddrName = nullptr;
  decltype(&::dwfl_module_getsrc) ModuleGetSrc = nullptr;
  decltype(&::dwfl_lineinfo) LineInfo = nullptr;
  decltype(&::dwfl_linux_proc_find_elf) LinuxProcFindElf = nullptr;
  decltype(&::dwfl_standard_find_debuginfo) StandardFindDebugInfo = nullptr;
};

const TLoadedLibrary<TDwLibrary>* LoadDw(const char* pFileName)
{
  return LoadLibraryTable<TDwLibrary>(pFileName, [](void* pHandle, TDwLibrary& pTable, QString& pError) {
    return ResolveLibraryEntry(pHandle, "dwfl_begin", pTable.Begin, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_end", pTable.End, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_addrmodule", pTable.AddrModule, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_report_begin", pTable.ReportBegin, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_linux_proc_report", pTable.LinuxProcReport, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_report_end", pTable.ReportEnd, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_module_info", pTable.ModuleInfo, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_module_addrname", pTable.ModuleAddrName, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_module_getsrc", pTable.ModuleGetSrc, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_lineinfo", pTable.LineInfo, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_linux_proc_find_elf", pTable.LinuxProcFindElf, pError) &&
           ResolveLibraryEntry(pHandle, "dwfl_standard_find_debuginfo", pTable.StandardFindDebugInfo, pError);
  });
}

// The address with its module and the offset in it, as the C library's loader knows them:
// the text where libdw is missing or cannot be loaded.
QString LoaderText(quintptr pAddress)
{
  QString lText = QStringLiteral("0x%1").arg(pAddress, 16, 16, QLatin1Char('0'));
  Dl_info lInfo{};
  if (dladdr(reinterpret_cast<void*>(pAddress), &lInfo) && lInfo.dli_fbase)
    lText += QStringLiteral(" %1+0x%2")
                 .arg(lInfo.dli_fname && *lInfo.dli_fname ? FileNameOf(lInfo.dli_fname) : QStringLiteral("?"))
                 .arg(pAddress - reinterpret_cast<quintptr>(lInfo.dli_fbase), 0, 16);
  return lText;
}

// The libdw session over the modules of this process, made on first use (libdw is loaded
// then, from pLibrary) and refreshed when an address lies in no known module (a library
// loaded later). Every member is used under fLock only; libdw itself is not thread-safe.
class TSymbolizer
{
public:
  explicit TSymbolizer(const char* pLibrary)
      : fLibraryName(pLibrary)
  {
  }
  // Only the describers of StackAddressToTextWithLibDw end: the process's own lives on.
  ~TSymbolizer()
  {
    if (fSession)
      fDw->End(fSession);
    delete fLoaded; // the table only: the library stays loaded
  }
  TSymbolizer(const TSymbolizer&) = delete;
  TSymbolizer& operator=(const TSymbolizer&) = delete;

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
      if (!fLoaded) {
        fLoaded = LoadDw(fLibraryName);
        if (fLoaded->Complete) {
          fDw = &fLoaded->Table;
          fCallbacks = {fDw->LinuxProcFindElf, fDw->StandardFindDebugInfo, nullptr, &fDebugInfoPath};
        }
      }
      if (!fDw)
        return nullptr;
      fSession = fDw->Begin(&fCallbacks);
      if (!fSession)
        return nullptr;
      ReportModules();
    }
    Dwfl_Module* lModule = fDw->AddrModule(fSession, pAddress);
    if (!lModule) {
      ReportModules();
      lModule = fDw->AddrModule(fSession, pAddress);
    }
    return lModule;
  }

  void ReportModules()
  {
    fDw->ReportBegin(fSession);
    fDw->LinuxProcReport(fSession, getpid());
    fDw->ReportEnd(fSession, nullptr, nullptr);
  }

  QString DescribeUncached(quintptr pAddress)
  {
    Dwfl_Module* lModule = ModuleOf(pAddress);
    if (!lModule)
      return LoaderText(pAddress);
    QString lText = QStringLiteral("0x%1").arg(pAddress, 16, 16, QLatin1Char('0'));
    Dwarf_Addr lBase = 0;
    const char* lModuleName = fDw->ModuleInfo(lModule, nullptr, &lBase, nullptr, nullptr, nullptr, nullptr, nullptr);
    lText += QStringLiteral(" %1+0x%2")
                 .arg(lModuleName ? FileNameOf(lModuleName) : QStringLiteral("?"))
                 .arg(pAddress - lBase, 0, 16);
    // A return address points behind the call; the call itself lies one byte before.
    const Dwarf_Addr lCall = pAddress > 0 ? pAddress - 1 : pAddress;
    if (const char* lSymbol = fDw->ModuleAddrName(lModule, lCall))
      lText += QLatin1Char(' ') + Demangled(lSymbol);
    if (Dwfl_Line* lLine = fDw->ModuleGetSrc(lModule, lCall)) {
      int lLineNumber = 0;
      if (const char* lFile = fDw->LineInfo(lLine, nullptr, &lLineNumber, nullptr, nullptr, nullptr))
        lText += QStringLiteral(" (%1:%2)").arg(FileNameOf(lFile)).arg(lLineNumber);
    }
    return lText;
  }

  const char* const fLibraryName;
  std::mutex fLock;
  // The library's table once loaded (owned); fDw is nil while the load has not been tried
  // and after it failed.
  const TLoadedLibrary<TDwLibrary>* fLoaded = nullptr; // guarded by fLock
  const TDwLibrary* fDw = nullptr;                     // guarded by fLock
  char* fDebugInfoPath = nullptr;
  Dwfl_Callbacks fCallbacks{};     // guarded by fLock
  Dwfl* fSession = nullptr;        // guarded by fLock
  QHash<quintptr, QString> fTexts; // guarded by fLock
};

TSymbolizer& Symbolizer()
{
  // Never destroyed: stacks may be described while other static objects go away.
  static TSymbolizer* sSymbolizer = new TSymbolizer(KORVALIN_LIBDW_SONAME);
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

QString StackAddressToTextWithLibDw(quintptr pAddress, const char* pLibrary)
{
  TSymbolizer lSymbolizer(pLibrary);
  return lSymbolizer.Describe(pAddress);
}

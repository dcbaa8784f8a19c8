#include "core/diagnostics/Qiv.CallStack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr int cMaxFrames = 48;

QString Demangled(const char* pName)
{
  int lStatus = 0;
  std::unique_ptr<char, decltype(&std::free)> lName(abi::__cxa_demangle(pName, nullptr, nullptr, &lStatus),
                                                    &std::free);
  return QString::fromUtf8(lStatus == 0 && lName ? lName.get() : pName);
}
} // namespace

QList<quintptr> CaptureStackAddresses(int pSkip)
{
  void* lFrames[cMaxFrames];
  int lCount = backtrace(lFrames, cMaxFrames);
  QList<quintptr> lResult;
  int lFirst = 1 + pSkip; // this function
  if (lFirst < lCount)
    lResult.reserve(lCount - lFirst);
  for (int i = lFirst; i < lCount; ++i)
    lResult.append(reinterpret_cast<quintptr>(lFrames[i]));
  return lResult;
}

QString StackAddressesToText(const QList<quintptr>& pAddresses)
{
  QString lText;
  for (quintptr lAddress : pAddresses) {
    Dl_info lInfo{};
    lText += QStringLiteral("0x%1").arg(lAddress, 16, 16, QLatin1Char('0'));
    if (dladdr(reinterpret_cast<void*>(lAddress), &lInfo) && lInfo.dli_fname) {
      QString lModule = QString::fromLocal8Bit(lInfo.dli_fname).section(QLatin1Char('/'), -1);
      lText += QStringLiteral(" %1+0x%2").arg(lModule).arg(lAddress - reinterpret_cast<quintptr>(lInfo.dli_fbase), 0, 16);
      if (lInfo.dli_sname)
        lText += QLatin1Char(' ') + Demangled(lInfo.dli_sname);
    }
    lText += QLatin1Char('\n');
  }
  return lText;
}

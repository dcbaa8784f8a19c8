#include "targets/remote/Qiv.RemoteStorage.DeviceCode.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gShowLock;
TDeviceCodePrompt::TShow gShow;

} // namespace

void TDeviceCodePrompt::SetShow(TShow pShow)
{
  std::lock_guard lGuard(gShowLock);
  gShow = std::move(pShow);
}

QString TDeviceCodePrompt::Instruction(const TDeviceCode& pCode)
{
  return ResStr("To sign in to %1, open %2 in a web browser and enter the code %3.")
      .arg(pCode.Host, pCode.Address, pCode.UserCode);
}

TDeviceCodePrompt::TCloser TDeviceCodePrompt::Show(const TDeviceCode& pCode, std::function<void()> pCancel)
{
  TShow lShow;
  {
    std::lock_guard lGuard(gShowLock);
    lShow = gShow;
  }
  if (lShow)
    return lShow(pCode, std::move(pCancel));
  // Without windows: the sentence on standard error, where a run without a window reports.
  const QByteArray lLine = Instruction(pCode).toLocal8Bit() + '\n';
  std::fwrite(lLine.constData(), 1, size_t(lLine.size()), stderr);
  std::fflush(stderr);
  return [] {};
}

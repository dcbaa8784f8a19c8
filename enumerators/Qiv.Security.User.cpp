#include "enumerators/Qiv.Security.User.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <atomic>

namespace {

std::atomic<TUsernameFormat> gUsernameFormat{unfUsernameOnly};

} // namespace

QString TUsernameFormatHelper::GetCaption(TUsernameFormat pFormat)
{
  switch (pFormat) {
  case unfUsernameOnly: return ResStr("USERNAME");
  case unfUserAndDomainName: return ResStr("DOMAIN\\USERNAME");
  case unfFullName: return ResStr("FIRSTNAME LASTNAME");
  case unfUserAndFullName: return ResStr("USERNAME (FIRSTNAME LASTNAME)");
  }
  throw ENotImplemented(QStringLiteral("Could not find representation for enum element ") +
                        QString::number(static_cast<int>(pFormat)));
}

TUsernameFormat CurrentUsernameFormat() noexcept
{
  return gUsernameFormat.load(std::memory_order_relaxed);
}

void SetCurrentUsernameFormat(TUsernameFormat pFormat) noexcept
{
  gUsernameFormat.store(pFormat, std::memory_order_relaxed);
}

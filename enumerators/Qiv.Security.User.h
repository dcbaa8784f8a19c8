// Account names as the owner columns, statistics and filters show them: the user-name
// format choice and the one process-wide format every owner text follows.
//
// The process-wide format is written by the settings (on the main thread, whenever the
// setting is loaded or changed) and read by every scan thread; it is an atomic, so a
// reader sees either the old or the new format and never a torn value.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <cstdint>

enum TUsernameFormat : uint8_t { unfUsernameOnly, unfUserAndDomainName, unfFullName, unfUserAndFullName };
QIV_ENUM_NAMES(TUsernameFormat, "unfUsernameOnly", "unfUserAndDomainName", "unfFullName", "unfUserAndFullName");

struct TUsernameFormatHelper
{
  // "USERNAME", "DOMAIN\USERNAME", "FIRSTNAME LASTNAME", "USERNAME (FIRSTNAME LASTNAME)";
  // another value raises ENotImplemented "Could not find representation for enum element "
  // followed by its ordinal.
  static QString GetCaption(TUsernameFormat pFormat);
};

// The format owner texts are built with; unfUsernameOnly until the settings set it. Any
// thread may call both.
TUsernameFormat CurrentUsernameFormat() noexcept;
void SetCurrentUsernameFormat(TUsernameFormat pFormat) noexcept;

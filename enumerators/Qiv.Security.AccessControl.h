// Permission texts of the permission columns: the text format choice and the one
// process-wide format every permission text follows.
//
// The process-wide format is read and written by the settings' AclStringFormat property
// (main thread) and read by the scan threads that fill the permission columns; it is an
// atomic, so readers never see a torn value.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <cstdint>

// UnixEnhanced: rights as the letters r, w and x; BitVector: rights as 32 digits 0 and 1.
enum TAclStringFormat : uint8_t { UnixEnhanced, BitVector };
QIV_ENUM_NAMES(TAclStringFormat, "UnixEnhanced", "BitVector");

// UnixEnhanced until the settings set it. Any thread may call both.
TAclStringFormat CurrentAclStringFormat() noexcept;
void SetCurrentAclStringFormat(TAclStringFormat pFormat) noexcept;

// Plain colour values. Colours are data here (settings, chart slices, list styles); turning
// them into system or widget colours is the user interface's business.
#pragma once

#include <cstdint>

// A colour as $00BBGGRR (red in the lowest byte). Values with the top byte $FF name a
// system colour by its index in the low byte (clWindow = $FF000005), resolved by the
// user interface.
using TColor = uint32_t;

// The empty colour: no colour at all (no frame, no middle colour of a gradient).
inline constexpr TColor clNone = 0x1FFFFFFF;

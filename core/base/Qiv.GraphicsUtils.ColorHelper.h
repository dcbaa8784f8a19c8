// Colour arithmetic behind every drawn colour choice: whether a background counts as dark
// (and so which text colour, icon variant or highlight goes on it), lighter and darker
// shades for hot and pressed states, reduced-contrast shades for bar backgrounds, the ARGB
// form that drawing and chart code take, and web-style hexadecimal colours.
//
// Every computation first turns the colour into RGB with ColorToRGB, so a system colour
// ($FF0000nn) is resolved at the moment of the call. The user interface installs the
// resolver of the current visual style; until then (and in headless runs) the default
// system colours of a light desktop answer.
//
// Rounding is half to even. Pure functions: any thread may call them, the system-colour
// lookup included.
#pragma once

#include "core/base/Qiv.Graphics.h"

#include <cstdint>

// Resolves the system colour of index pIndex to a plain colour ($00BBGGRR). Must be safe
// to call from any thread.
using TSystemColorResolver = TColor (*)(uint8_t pIndex);

// Installs pResolver for the whole process; nullptr restores the default. Returns the
// resolver that was installed before (nullptr when it was the default).
TSystemColorResolver SetSystemColorResolver(TSystemColorResolver pResolver) noexcept;
// The default system colours: those of a light desktop; 0 (black) for an unknown index.
TColor DefaultSystemColor(uint8_t pIndex) noexcept;
// A system colour ($FF0000nn) becomes the colour of index nn; every other value is
// returned unchanged (clNone among them).
TColor ColorToRGB(TColor pColor) noexcept;

class TColorHelper
{
public:
  TColorHelper() = delete;

  // $RRGGBB as web colours write it (the top byte is ignored) to the TColor $00BBGGRR.
  static TColor ToColor(uint32_t pHexValue) noexcept;
  // The three bytes of the colour after ColorToRGB (red = lowest byte).
  static void GetRgbValues(TColor pColor, uint8_t& pRedValue, uint8_t& pGreenValue, uint8_t& pBlueValue) noexcept;
  // Each channel plus its amount (amounts may be negative), clamped to 0..255.
  static TColor IncreaseRgbValues(TColor pBaseColor, int32_t pRedValue, int32_t pGreenValue,
                                  int32_t pBlueValue) noexcept;
  // Each channel minus its amount; 0 where the amount is not smaller than the channel.
  static TColor DecreaseRgbValues(TColor pBaseColor, uint8_t pRedValue, uint8_t pGreenValue,
                                  uint8_t pBlueValue) noexcept;
  // Perceived brightness 0..255: Round(Sqrt(0.299 R^2 + 0.587 G^2 + 0.114 B^2)).
  static uint32_t Luminance(TColor pColor) noexcept;
  // The grey whose three channels equal the perceived brightness.
  static TColor ToGray(TColor pColor) noexcept;
  // A perceived brightness of at most 160 (161 and above count as light).
  static bool IsDark(TColor pColor) noexcept;
  // Black or white, whichever reads better on pBackground: the larger contrast ratio of the
  // two relative luminances (sRGB channels made linear), as text on a filled bar needs it.
  // Unlike IsDark this weighs a saturated green or yellow as light as it looks.
  static TColor ReadableTextColor(TColor pBackground) noexcept;
  // The least contrast ratio text needs against what it stands on (WCAG, normal text).
  static constexpr double cMinTextContrast = 4.5;
  // The relative luminance of a colour, 0 (black) to 1 (white): its sRGB channels made
  // linear, weighted 0.2126, 0.7152, 0.0722 (WCAG).
  static double RelativeLuminance(TColor pColor) noexcept;
  // The contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative
  // luminances, the lighter one's over the darker one's; 1 (same) to 21 (black on white).
  static double ContrastRatio(TColor pColor1, TColor pColor2) noexcept;
  // The colour to draw text that should be pWanted on pBackground: pWanted itself when it
  // reaches cMinTextContrast; else pWanted mixed toward black or white (whichever
  // ReadableTextColor gives) by the least of 5 %, 10 % ... 95 % that reaches it, so that
  // its hue stays; else pFallback (the palette's text, say) when that reaches it; else
  // ReadableTextColor(pBackground). Every colour that text stands on goes through here.
  static TColor ReadableTextColor(TColor pBackground, TColor pWanted, TColor pFallback) noexcept;
  // All three channels moved by v = Round(pFactor x 255) (pFactor from -1 to 1): up by v
  // when v >= 0, else down by |v|.
  static TColor ChangeLuminance(TColor pColor, double pFactor) noexcept;
  // Moved toward the middle: a dark colour up by Round(pFactor x 255), a light one down by
  // it.
  static TColor GetReducedColor(TColor pColor, double pFactor) noexcept;
  // alpha shl 24 + R shl 16 + G shl 8 + B, alpha being the lowest byte of pAlpha. A system
  // colour is resolved first; a colour whose top byte is above 2 (clNone among them)
  // becomes black; top bytes 0, 1 and 2 keep their low 24 bits.
  static int64_t ToARGB(TColor pColor, uint32_t pAlpha) noexcept;
  // A uniformly random plain colour 0..$FFFFFF.
  static TColor GetRandomColor();
};

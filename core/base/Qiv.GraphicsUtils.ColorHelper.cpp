#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace {

std::atomic<TSystemColorResolver> gSystemColorResolver{nullptr};

// The system colours of a light desktop by index, as $00BBGGRR.
constexpr std::array<TColor, 31> cDefaultSystemColors = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 desktop
    0xD1B499, // 2 active caption
    0xDBCDBF, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xFCF7F4, // 11 inactive border
    0xABABAB, // 12 application workspace
    0xD77800, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3-D dark shadow
    0xE3E3E3, // 22 3-D light
    0x000000, // 23 tooltip text
    0xE1FFFF, // 24 tooltip background
    0x000000, // 25 (none)
    0xCC6600, // 26 hot-tracked item
    0xEAD1B9, // 27 gradient of the active caption
    0xF2E4D7, // 28 gradient of the inactive caption
    0xFF9933, // 29 menu highlight
    0xF0F0F0, // 30 menu bar
};

constexpr uint8_t Red(TColor pColor) noexcept
{
  return static_cast<uint8_t>(pColor & 0xFF);
}
constexpr uint8_t Green(TColor pColor) noexcept
{
  return static_cast<uint8_t>((pColor >> 8) & 0xFF);
}
constexpr uint8_t Blue(TColor pColor) noexcept
{
  return static_cast<uint8_t>((pColor >> 16) & 0xFF);
}
constexpr TColor RGB(uint32_t pRed, uint32_t pGreen, uint32_t pBlue) noexcept
{
  return pRed | (pGreen << 8) | (pBlue << 16);
}

uint32_t ClampedChannel(uint8_t pChannel, int32_t pAmount) noexcept
{
  return static_cast<uint32_t>(std::clamp<int64_t>(int64_t(pChannel) + pAmount, 0, 255));
}

uint32_t LoweredChannel(uint8_t pChannel, uint8_t pAmount) noexcept
{
  return pAmount < pChannel ? uint32_t(pChannel - pAmount) : 0u;
}

// Round(pFactor x 255), half to even; beyond one full channel the amount no longer
// matters, so the value is bounded there (and a factor that is no number moves nothing).
int64_t Steps(double pFactor) noexcept
{
  const double lSteps = std::nearbyint(pFactor * 255.0);
  if (std::isnan(lSteps))
    return 0;
  return static_cast<int64_t>(std::clamp(lSteps, -256.0, 256.0));
}

// Up by pSteps when it is not negative, else down by its magnitude (which lowers every
// channel to 0 from 255 on).
TColor MoveChannels(TColor pColor, int64_t pSteps) noexcept
{
  if (pSteps >= 0) {
    const auto lAmount = static_cast<int32_t>(std::min<int64_t>(pSteps, 255));
    return TColorHelper::IncreaseRgbValues(pColor, lAmount, lAmount, lAmount);
  }
  const auto lAmount = static_cast<uint8_t>(std::min<int64_t>(-pSteps, 255));
  return TColorHelper::DecreaseRgbValues(pColor, lAmount, lAmount, lAmount);
}

// The relative luminance 0..1 of the colour (sRGB channels made linear), as contrast
// ratios weigh it.
// The 256 values of a linear sRGB channel, made once: the contrast checks ask for them per
// pixel (a treemap caption over a cushion weighs every pixel under it).
const std::array<double, 256>& LinearChannels() noexcept
{
  static const std::array<double, 256> cTable = [] {
    std::array<double, 256> lTable{};
    for (size_t i = 0; i < lTable.size(); ++i) {
      const double lValue = double(i) / 255.0;
      lTable[i] = lValue <= 0.04045 ? lValue / 12.92 : std::pow((lValue + 0.055) / 1.055, 2.4);
    }
    return lTable;
  }();
  return cTable;
}

} // namespace

TSystemColorResolver SetSystemColorResolver(TSystemColorResolver pResolver) noexcept
{
  return gSystemColorResolver.exchange(pResolver, std::memory_order_acq_rel);
}

TColor DefaultSystemColor(uint8_t pIndex) noexcept
{
  return pIndex < cDefaultSystemColors.size() ? cDefaultSystemColors[pIndex] : 0;
}

TColor ColorToRGB(TColor pColor) noexcept
{
  if ((pColor >> 24) != 0xFF)
    return pColor;
  const auto lIndex = static_cast<uint8_t>(pColor & 0xFF);
  const TSystemColorResolver lResolver = gSystemColorResolver.load(std::memory_order_acquire);
  return lResolver ? lResolver(lIndex) : DefaultSystemColor(lIndex);
}

TColor TColorHelper::ToColor(uint32_t pHexValue) noexcept
{
  return ((pHexValue >> 16) & 0xFF) | (pHexValue & 0xFF00) | ((pHexValue & 0xFF) << 16);
}

void TColorHelper::GetRgbValues(TColor pColor, uint8_t& pRedValue, uint8_t& pGreenValue, uint8_t& pBlueValue) noexcept
{
  const TColor lColor = ColorToRGB(pColor);
  pRedValue = Red(lColor);
  pGreenValue = Green(lColor);
  pBlueValue = Blue(lColor);
}

TColor TColorHelper::IncreaseRgbValues(TColor pBaseColor, int32_t pRedValue, int32_t pGreenValue,
                                       int32_t pBlueValue) noexcept
{
  uint8_t lRed, lGreen, lBlue;
  GetRgbValues(pBaseColor, lRed, lGreen, lBlue);
  return RGB(ClampedChannel(lRed, pRedValue), ClampedChannel(lGreen, pGreenValue), ClampedChannel(lBlue, pBlueValue));
}

TColor TColorHelper::DecreaseRgbValues(TColor pBaseColor, uint8_t pRedValue, uint8_t pGreenValue,
                                       uint8_t pBlueValue) noexcept
{
  uint8_t lRed, lGreen, lBlue;
  GetRgbValues(pBaseColor, lRed, lGreen, lBlue);
  return RGB(LoweredChannel(lRed, pRedValue), LoweredChannel(lGreen, pGreenValue), LoweredChannel(lBlue, pBlueValue));
}

uint32_t TColorHelper::Luminance(TColor pColor) noexcept
{
  uint8_t lRed, lGreen, lBlue;
  GetRgbValues(pColor, lRed, lGreen, lBlue);
  const double lRed2 = double(lRed) * lRed;
  const double lGreen2 = double(lGreen) * lGreen;
  const double lBlue2 = double(lBlue) * lBlue;
  return static_cast<uint32_t>(std::nearbyint(std::sqrt(0.299 * lRed2 + 0.587 * lGreen2 + 0.114 * lBlue2)));
}

TColor TColorHelper::ToGray(TColor pColor) noexcept
{
  return Luminance(pColor) * 0x010101u;
}

bool TColorHelper::IsDark(TColor pColor) noexcept
{
  return Luminance(pColor) <= 160;
}

TColor TColorHelper::ReadableTextColor(TColor pBackground) noexcept
{
  const double lLuminance = RelativeLuminance(pBackground);
  // contrast with white (1.05 / (L + 0.05)) against contrast with black ((L + 0.05) / 0.05)
  const double lOnWhite = 1.05 / (lLuminance + 0.05);
  const double lOnBlack = (lLuminance + 0.05) / 0.05;
  return lOnWhite > lOnBlack ? TColor(0xFFFFFF) : TColor(0x000000);
}

double TColorHelper::RelativeLuminance(TColor pColor) noexcept
{
  const TColor lColor = ColorToRGB(pColor);
  const std::array<double, 256>& lLinear = LinearChannels();
  return 0.2126 * lLinear[Red(lColor)] + 0.7152 * lLinear[Green(lColor)] + 0.0722 * lLinear[Blue(lColor)];
}

double TColorHelper::ContrastRatio(TColor pColor1, TColor pColor2) noexcept
{
  const double lLuminance1 = RelativeLuminance(pColor1);
  const double lLuminance2 = RelativeLuminance(pColor2);
  return (std::max(lLuminance1, lLuminance2) + 0.05) / (std::min(lLuminance1, lLuminance2) + 0.05);
}

TColor TColorHelper::ReadableTextColor(TColor pBackground, TColor pWanted, TColor pFallback) noexcept
{
  const TColor lBackground = ColorToRGB(pBackground);
  const TColor lWanted = ColorToRGB(pWanted);
  if (ContrastRatio(lWanted, lBackground) >= cMinTextContrast)
    return lWanted;
  // Toward black or white the contrast only grows, and the channels keep their proportions
  // to the end they move to.
  const TColor lEnd = ReadableTextColor(lBackground);
  constexpr int cSteps = 20;
  const auto lMix = [](uint8_t pFrom, uint8_t pTo, int pStep) {
    return static_cast<uint8_t>(std::lround(pFrom + (int(pTo) - int(pFrom)) * double(pStep) / cSteps));
  };
  for (int lStep = 1; lStep < cSteps; ++lStep) {
    const TColor lMixed = RGB(lMix(Red(lWanted), Red(lEnd), lStep), lMix(Green(lWanted), Green(lEnd), lStep),
                              lMix(Blue(lWanted), Blue(lEnd), lStep));
    if (ContrastRatio(lMixed, lBackground) >= cMinTextContrast)
      return lMixed;
  }
  const TColor lFallback = ColorToRGB(pFallback);
  return ContrastRatio(lFallback, lBackground) >= cMinTextContrast ? lFallback : lEnd;
}

TColor TColorHelper::ChangeLuminance(TColor pColor, double pFactor) noexcept
{
  return MoveChannels(pColor, Steps(pFactor));
}

TColor TColorHelper::GetReducedColor(TColor pColor, double pFactor) noexcept
{
  return MoveChannels(pColor, IsDark(pColor) ? Steps(pFactor) : Steps(-pFactor));
}

int64_t TColorHelper::ToARGB(TColor pColor, uint32_t pAlpha) noexcept
{
  TColor lColor = pColor;
  if ((lColor >> 24) == 0xFF)
    lColor = ColorToRGB(lColor);
  lColor = (lColor >> 24) > 2 ? 0 : lColor & 0xFFFFFF;
  return (int64_t(pAlpha & 0xFF) << 24) + (int64_t(Red(lColor)) << 16) + (int64_t(Green(lColor)) << 8) +
         int64_t(Blue(lColor));
}

TColor TColorHelper::GetRandomColor()
{
  return QRandomGenerator::global()->bounded(0x1000000u);
}

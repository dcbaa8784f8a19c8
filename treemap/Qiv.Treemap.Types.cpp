/*
 * Resets and compares the records the treemap's layout works on, and supplies the colours and
 * captions of the schemes. The sign of Compare decides the order of a level's elements, which the
 * layout relies on. The Phong setters store their value first and then call Changed, so an
 * OnChange handler runs inside the setter and already reads the new value. The colour tables are
 * written as red, green, blue triples and go through one converter, which alone settles the byte
 * order of TColor.
 */
#include "treemap/Qiv.Treemap.Types.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"

#include <algorithm>
#include <cmath>

// The comparison comes first so that the answer can tell whether anything changed: including a
// flag that is already there leaves the set alone and answers false.
bool UpdateTreemapFlag(TTreemapFlags& pFlags, TTreemapFlag pFlag, bool pValue) noexcept
{
  if (pFlags.Contains(pFlag) == pValue)
    return false;
  if (pValue)
    pFlags.Include(pFlag);
  else
    pFlags.Exclude(pFlag);
  return true;
}

// A record that is reused goes on holding the provider's object, since the reference is not
// touched here.
void TTreemapItem::Initialize()
{
  Value = 0;
  Caption.clear();
  HasChildren = false;
  ID = cNoTreemapElement;
  Color = 0;
  BrushStyle = tbsSolid;
  BrushBkColor = 0;
}

// Values are compared, not subtracted, since the difference of two int64_t values can overflow and
// need not fit an int. Values 5 and 3 give 1. With equal values the captions "a" and "b" also give
// 1, because the caption result is turned round; a sort that puts positive answers first then
// lists "a" before "b".
int TSortArrayElement::Compare(const TSortArrayElement& pA, const TSortArrayElement& pB)
{
  if (pA.Data.Value != pB.Data.Value)
    return pA.Data.Value < pB.Data.Value ? -1 : 1;
  const int lCaptions = CompareText(pA.Data.Caption, pB.Data.Caption);
  return lCaptions < 0 ? 1 : (lCaptions > 0 ? -1 : 0);
}

void THintData::Initialize()
{
  TreemapItem.Initialize();
  ParentID = 0;
  Index = -1;
  HintPath.clear();
  Layer = 0;
  HierarchyRects.clear();
}

// The value is compared as passed, before clamping. With 1 stored, passing 1 returns at once,
// while passing 5 stores 1 again and still calls Changed.
void TPhongProperties::SetClampedFloat(float& pField, float pValue)
{
  if (pField == pValue)
    return;
  // NaN has its own branch because std::clamp needs values that can be ordered. It is stored as it
  // is, and since NaN equals nothing, setting it again calls Changed again.
  pField = std::isnan(pValue) ? pValue : std::clamp(pValue, -1.0f, 1.0f);
  Changed();
}

// Compares before clamping as SetClampedFloat does; 130 is stored as 100 and -5 as 0.
void TPhongProperties::SetClampedPercent(int& pField, int pValue)
{
  if (pField == pValue)
    return;
  pField = std::clamp(pValue, 0, 100);
  Changed();
}

// pComponent indexes the array unchecked, so it must be 0, 1 or 2, here and in the four setters
// that follow.
void TPhongProperties::SetLightVector(int pComponent, float pValue)
{
  SetClampedFloat(fLight[pComponent], pValue);
}

void TPhongProperties::SetViewVector(int pComponent, float pValue)
{
  SetClampedFloat(fView[pComponent], pValue);
}

void TPhongProperties::SetDiffuseColor(int pComponent, int pValue)
{
  SetClampedPercent(fDiffuseColor[pComponent], pValue);
}

void TPhongProperties::SetAmbientColor(int pComponent, int pValue)
{
  SetClampedPercent(fAmbientColor[pComponent], pValue);
}

void TPhongProperties::SetSpecularColor(int pComponent, int pValue)
{
  SetClampedPercent(fSpecularColor[pComponent], pValue);
}

void TPhongProperties::SetPhongDifferentLayerColors(bool pValue)
{
  if (fDifferentLayerColors == pValue)
    return;
  fDifferentLayerColors = pValue;
  Changed();
}

void TPhongProperties::SetPhongDiffuseCoeff(int pValue)
{
  SetClampedPercent(fDiffuseCoeff, pValue);
}

void TPhongProperties::SetPhongAmbientCoeff(int pValue)
{
  SetClampedPercent(fAmbientCoeff, pValue);
}

void TPhongProperties::SetPhongSpecularCoeff(int pValue)
{
  SetClampedPercent(fSpecularCoeff, pValue);
}

// Has its own test for a change because SetClampedPercent would limit the value.
void TPhongProperties::SetPhongShininess(int pValue)
{
  if (fShininess == pValue)
    return;
  fShininess = pValue;
  Changed();
}

void TPhongProperties::Assign(const TPhongProperties& pSource)
{
  std::copy(std::begin(pSource.fLight), std::end(pSource.fLight), std::begin(fLight));
}

// The test is needed because calling an empty std::function throws std::bad_function_call.
void TPhongProperties::Changed()
{
  if (OnChange)
    OnChange(this);
}

namespace {
// With byte members, braces make the compiler reject a table constant outside 0 to 255 as
// narrowing.
struct TTreemapRgb
{
  uint8_t R, G, B;
};

// Red goes to the lowest byte and blue to the third: {212, 78, 78} is D4, 4E, 4E in hexadecimal
// and becomes 0x004E4ED4.
QList<TColor> TreemapColorsFromRgb(std::initializer_list<TTreemapRgb> pEntries)
{
  QList<TColor> lColors;
  lColors.reserve(static_cast<qsizetype>(pEntries.size()));
  for (const TTreemapRgb& lEntry : pEntries)
    lColors.append(TColor(lEntry.R) | TColor(lEntry.G) << 8 | TColor(lEntry.B) << 16);
  return lColors;
}
} // namespace

// The lists differ in length: 16 entries for DefaultV5 and DefaultV6, 8 for HighContrast, 10 for
// the others. A reader has to wrap the level by the size of the list it got; with HighContrast,
// level 8 has the colour of level 0 again.
QList<TColor> TreemapLevelColors(TTreemapColorScheme pScheme)
{
  switch (pScheme) {
  case TTreemapColorScheme::DefaultV5:
    return TreemapColorsFromRgb({{212, 78, 78},
                                 {244, 79, 79},
                                 {247, 148, 29},
                                 {255, 210, 0},
                                 {255, 255, 0},
                                 {252, 246, 162},
                                 {192, 194, 154},
                                 {199, 186, 0},
                                 {128, 144, 0},
                                 {34, 160, 68},
                                 {192, 220, 192},
                                 {213, 229, 171},
                                 {192, 192, 192},
                                 {160, 160, 164},
                                 {128, 128, 128},
                                 {255, 251, 240}});
  case TTreemapColorScheme::DefaultV6:
    return TreemapColorsFromRgb({{71, 41, 167},
                                 {51, 51, 255},
                                 {18, 64, 171},
                                 {11, 98, 164},
                                 {0, 151, 153},
                                 {0, 175, 100},
                                 {0, 204, 0},
                                 {103, 227, 0},
                                 {159, 238, 0},
                                 {204, 246, 0},
                                 {251, 254, 0},
                                 {255, 232, 0},
                                 {255, 211, 0},
                                 {255, 191, 0},
                                 {255, 170, 0},
                                 {255, 144, 0}});
  case TTreemapColorScheme::HighContrast:
    return TreemapColorsFromRgb({{235, 122, 122},
                                 {235, 206, 122},
                                 {178, 235, 122},
                                 {122, 235, 149},
                                 {122, 235, 234},
                                 {122, 150, 235},
                                 {177, 122, 235},
                                 {235, 122, 207}});
  // Steps of 15 from 73 to 208, with equal components so that no tint appears.
  case TTreemapColorScheme::GrayTones:
    return TreemapColorsFromRgb({{73, 73, 73},
                                 {88, 88, 88},
                                 {103, 103, 103},
                                 {118, 118, 118},
                                 {133, 133, 133},
                                 {148, 148, 148},
                                 {163, 163, 163},
                                 {178, 178, 178},
                                 {193, 193, 193},
                                 {208, 208, 208}});
  case TTreemapColorScheme::TouchUI:
    return TreemapColorsFromRgb({{18, 44, 83},
                                 {27, 56, 101},
                                 {36, 69, 119},
                                 {47, 83, 138},
                                 {60, 97, 156},
                                 {74, 113, 175},
                                 {89, 130, 193},
                                 {106, 147, 212},
                                 {124, 165, 230},
                                 {143, 184, 249}});
  // Red and green rise by 16 a level while blue stays at 240; the last green would be 268 and is
  // held at 255. As the default branch it also serves values outside the enumeration, so the
  // result is never empty.
  default: // Default, DefaultV7 and any other value
    return TreemapColorsFromRgb({{49, 124, 240},
                                 {65, 140, 240},
                                 {81, 156, 240},
                                 {97, 172, 240},
                                 {113, 188, 240},
                                 {129, 204, 240},
                                 {145, 220, 240},
                                 {161, 236, 240},
                                 {177, 252, 240},
                                 {193, 255, 240}});
  }
}

// Built anew on each call, so a caller may change its list without affecting another's.
QList<TColor> TreemapCushionPalette()
{
  return TreemapColorsFromRgb({{0, 38, 255},
                               {0, 148, 255},
                               {0, 255, 255},
                               {0, 255, 144},
                               {0, 255, 33},
                               {182, 255, 0},
                               {255, 216, 0},
                               {255, 106, 0},
                               {255, 0, 0},
                               {255, 0, 110},
                               {255, 0, 220},
                               {178, 0, 255},
                               {161, 127, 255},
                               {127, 146, 255},
                               {72, 0, 255},
                               {255, 255, 255}});
}

// DefaultV7 takes the default branch, so it shares its caption with Default just as it shares the
// colours.
QString TreemapColorSchemeCaption(TTreemapColorScheme pScheme)
{
  switch (pScheme) {
  case TTreemapColorScheme::DefaultV5: return ResStr("Red theme");
  case TTreemapColorScheme::DefaultV6: return ResStr("Dark turquoise");
  case TTreemapColorScheme::HighContrast: return ResStr("High contrast");
  case TTreemapColorScheme::GrayTones: return ResStr("Gray tones");
  case TTreemapColorScheme::TouchUI: return ResStr("Dark blue");
  default: return ResStr("Default (Blue)");
  }
}

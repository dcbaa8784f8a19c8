// The treemap's vocabulary, shared by the layout and painting work item, the control and the
// presenters: option enumerations and the flag set, the records one element, one laid-out
// element and one hit-test result travel in, the Phong lighting settings, the level colours
// of the colour schemes. Data and small pure functions only; nothing here draws.
//
// Threads: the records are values (deep copies of strings and arrays, counted copies of
// InterfaceReference). TPhongProperties belongs to the control's thread; work items only
// read it.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Graphics.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "settings/Qiv.Options.TreeMap.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

enum TPaintAlgorithm : uint8_t { paStandard, paCushion, paBevelStyle, paCushionPhong };
enum TTextMode : uint8_t { tmCutOff, tmDontShow, tmShowPossible };
enum class TTreemapColorScheme : uint8_t { Default, DefaultV5, DefaultV6, DefaultV7, HighContrast, GrayTones, TouchUI };

enum TTreemapFlag : uint8_t {
  tmfShowRoot,
  tmfShowLeafCaptions,
  tmfShowNonLeafCaptions,
  tmfHighlightCellBorders,
  tmfParents,
  tmfShowLeafs,
  tmfLegend,
  tmfIsPainting,
  tmfHotTrackRectangles,
  tmfSpacePressed,
  tmfCacheInvalid,
  tmfOLEDragDrop,
  tmfShowHint,
  tmfScrollOnMouseMove,
  tmfPerformDragOnMouseMove,
  tmfKeepOrientation,
  tmfPaintConcurrent,
  tmfExporting,
  tmfTerminateOutdatedWorker
};
// Stored in 32 bits, bit n for member n.
using TTreemapFlags = TEnumSet<TTreemapFlag, 32>;

// Includes (pValue) or excludes pFlag; true only when the set changed.
bool UpdateTreemapFlag(TTreemapFlags& pFlags, TTreemapFlag pFlag, bool pValue) noexcept;

// Chosen by the data provider. cNoTreemapElement: no element (an initialised record, a legend
// item); cNoPreviousTreemapElement: the missing previous element of a root request.
using TTreemapElementID = int64_t;
inline constexpr TTreemapElementID cNoTreemapElement = -2;
inline constexpr TTreemapElementID cNoPreviousTreemapElement = -1;

// How paBevelStyle fills a cell (the hatches of QBrush).
enum TTreemapBrushStyle : uint8_t {
  tbsSolid,
  tbsClear,
  tbsHorizontal,
  tbsVertical,
  tbsFDiagonal,
  tbsBDiagonal,
  tbsCross,
  tbsDiagCross
};

// What the data provider returns for one element.
struct TTreemapItem
{
  int64_t Value = 0; // the weight, normally the size in bytes
  QString Caption;
  bool HasChildren = false;
  TTreemapElementID ID = cNoTreemapElement;
  TColor Color = 0;
  TTreemapBrushStyle BrushStyle = tbsSolid;
  TColor BrushBkColor = 0;
  // Any object the provider keeps with the element.
  Ref<IInterface> InterfaceReference;

  // Every field but InterfaceReference back to the values above.
  void Initialize();
};

struct TSortArrayElement;
using TSortArray = std::vector<TSortArrayElement>;

// One element of a laid-out level; the root of a whole laid-out treemap holds the levels
// below it in Children. Rectangles are in pixels of the drawing canvas.
struct TSortArrayElement
{
  int32_t TreemapItemIndex = 0; // the index the provider delivered the element under
  TTreemapItem Data;
  float TempWidth = 0, TempHeight = 0; // while a row is being tried
  float Width = 0, Height = 0, X = 0, Y = 0;
  float TotalSizeToIndex = 0; // running area sum of the level up to this element
  TSortArray Children;

  // The sign of A's value minus B's; equal values: the negated case-insensitive (ASCII)
  // comparison of the captions, so a descending sort puts larger values first and equal
  // ones in ascending caption order.
  static int Compare(const TSortArrayElement& pA, const TSortArrayElement& pB);
};

using THierarchyRects = QList<QRect>;

// The result of a hit test.
struct THintData
{
  TTreemapItem TreemapItem;
  TTreemapElementID ParentID = 0;
  int32_t Index = -1; // among the siblings, as delivered by the provider
  QString HintPath;   // captions joined with the path delimiter
  int32_t Layer = 0;
  THierarchyRects HierarchyRects; // from the root down to the element

  void Initialize();
};

// The Phong lighting of paCushionPhong. Owned by the control, shared by reference with its
// work items, which only read it. Every setter stores the clamped value and calls Changed
// when it differs from the current one (for the floats NaN counts as different).
class TPhongProperties : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(bool PhongDifferentLayerColors READ PhongDifferentLayerColors WRITE SetPhongDifferentLayerColors)
  Q_PROPERTY(int PhongDiffuseCoeff READ PhongDiffuseCoeff WRITE SetPhongDiffuseCoeff)
  Q_PROPERTY(int PhongAmbientCoeff READ PhongAmbientCoeff WRITE SetPhongAmbientCoeff)
  Q_PROPERTY(int PhongSpecularCoeff READ PhongSpecularCoeff WRITE SetPhongSpecularCoeff)
  Q_PROPERTY(int PhongShininess READ PhongShininess WRITE SetPhongShininess)

public:
  // Vectors and colours by component index: 0 x or red, 1 y or green, 2 z or blue.
  float LightVector(int pComponent) const { return fLight[pComponent]; }
  float ViewVector(int pComponent) const { return fView[pComponent]; }
  int DiffuseColor(int pComponent) const { return fDiffuseColor[pComponent]; }
  int AmbientColor(int pComponent) const { return fAmbientColor[pComponent]; }
  int SpecularColor(int pComponent) const { return fSpecularColor[pComponent]; }
  void SetLightVector(int pComponent, float pValue); // clamped to [-1, 1]
  void SetViewVector(int pComponent, float pValue);  // clamped to [-1, 1]
  void SetDiffuseColor(int pComponent, int pValue);  // clamped to [0, 100], as the three below
  void SetAmbientColor(int pComponent, int pValue);
  void SetSpecularColor(int pComponent, int pValue);

  bool PhongDifferentLayerColors() const { return fDifferentLayerColors; }
  int PhongDiffuseCoeff() const { return fDiffuseCoeff; }
  int PhongAmbientCoeff() const { return fAmbientCoeff; }
  int PhongSpecularCoeff() const { return fSpecularCoeff; }
  int PhongShininess() const { return fShininess; }
  void SetPhongDifferentLayerColors(bool pValue);
  void SetPhongDiffuseCoeff(int pValue);
  void SetPhongAmbientCoeff(int pValue);
  void SetPhongSpecularCoeff(int pValue);
  void SetPhongShininess(int pValue); // not clamped: 0 and negative powers are kept

  // Copies the light vector only, without Changed.
  void Assign(const TPhongProperties& pSource);

  std::function<void(TPhongProperties*)> OnChange;

protected:
  virtual void Changed();

private:
  void SetClampedFloat(float& pField, float pValue);
  void SetClampedPercent(int& pField, int pValue);

  float fLight[3] = {0, 0, 1};
  float fView[3] = {0, 0, 1};
  int fDiffuseColor[3] = {1, 0, 0};
  int fAmbientColor[3] = {1, 0, 0};
  int fSpecularColor[3] = {1, 1, 1};
  int fDiffuseCoeff = 20;
  int fAmbientCoeff = 35;
  int fSpecularCoeff = 45;
  int fShininess = 3;
  bool fDifferentLayerColors = true;
};

// Implemented by the control and by the treemap presenter.
class ITreemapSchemeable : public virtual IInterface
{
public:
  virtual void SetColorScheme(TTreemapColorScheme pScheme) = 0;
  virtual bool IsSchemeActive(TTreemapColorScheme pScheme) = 0;
};

// The level colours of a scheme (entry i for nesting level i, read cyclically).
QList<TColor> TreemapLevelColors(TTreemapColorScheme pScheme);
// The 16 level colours of the cushion modes, whatever the scheme.
QList<TColor> TreemapCushionPalette();
// The scheme's display text.
QString TreemapColorSchemeCaption(TTreemapColorScheme pScheme);

// The painters of the breadcrumb bar, one per look (TBreadCrumbStyle): each draws the
// background and the bar icon, runs the crumbs' layout, and draws the combo button, the
// overflow chevron and the crumbs, all with the primitives of the bar's QStyle and the roles
// of its palette, so light, dark and high-contrast schemes apply. Each is also the layout's
// measure (IBreadCrumbMeasure), so a crumb is as wide as its look draws it.
//
// A painter belongs to one bar (not owned: the bar owns the painter) and is made again only
// when the look changes. Glyph images are made per paint. Main thread only.
#pragma once

#include "presenters/breadcrumb/QivShellBreadCrumbBar.Items.h"

#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <memory>

class TCustomBreadCrumbControl;
enum class TBreadCrumbStyle;

class TBreadCrumbStyleHook : public IBreadCrumbMeasure
{
public:
  explicit TBreadCrumbStyleHook(TCustomBreadCrumbControl* pOwner);
  virtual ~TBreadCrumbStyleHook() = default;

  // The painter of a look.
  static std::unique_ptr<TBreadCrumbStyleHook> Create(TBreadCrumbStyle pStyle, TCustomBreadCrumbControl* pOwner);

  // The whole bar; nothing while it is in edit mode.
  void Paint(QPainter& pPainter);
  // The layout alone, in the rectangle the paint would lay the crumbs out in.
  void Layout();

  // Background and bar icon; moves pRect's left edge past the icon (and its edges inside a
  // frame). pPainter nullptr: only moves the edges, as painting would.
  virtual void DrawBackground(QPainter* pPainter, QRect& pRect) = 0;
  virtual void DrawComboButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState) = 0;
  // An arrow zone's background with a glyph centred in it.
  virtual void DrawGlyphButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState,
                               const QImage& pGlyph) = 0;
  virtual void DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem) = 0;

protected:
  // The icon at the left end, pLeft its left edge; the result is its right edge (pLeft when
  // there is none).
  int32_t DrawIcon(QPainter* pPainter, const QRect& pRect, int32_t pLeft) const;
  // The arrow of an item's arrow zone as a glyph image of pRect's size: the chevron for the
  // overflow item, else an arrow down for a down item and right otherwise.
  QImage ItemGlyph(const QRect& pRect, const TBreadCrumbItem& pItem) const;
  // The arrow zone of an item: the item's bounds from its right edge less the arrow width.
  static QRect ArrowRect(const TBreadCrumbItem& pItem);
  static QRect CaptionRect(const TBreadCrumbItem& pItem);
  // Whether the zones count for measuring and drawing.
  static bool CaptionCounts(const TBreadCrumbItem& pItem);
  static bool ArrowCounts(const TBreadCrumbItem& pItem);
  // A style option over the bar for pRect in zone state pState.
  void InitOption(QStyleOption& pOption, const QRect& pRect, TBreadCrumbZoneState pState) const;
  // The caption in pRect, elided at the end, centred, in pRole of the bar's palette.
  void DrawCaption(QPainter& pPainter, const QRect& pRect, const TBreadCrumbItem& pItem,
                   QPalette::ColorRole pRole) const;
  // The arrow primitives of the bar's style: right, down, or the chevron (two arrows left).
  void DrawArrow(QPainter& pPainter, const QRect& pRect, const TBreadCrumbItem& pItem) const;
  // A tool-button panel: raised when hot, sunken when down, nothing when normal and pAutoRaise.
  void DrawToolPanel(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState, bool pAutoRaise) const;

  int32_t fMargin;
  TCustomBreadCrumbControl* fOwner;
};

// The flat look and the native one measure alike: a tool button around the caption, and an
// arrow zone as wide as a scroll bar.
class TBreadCrumbPaintWindowsBaseStyle : public TBreadCrumbStyleHook
{
public:
  using TBreadCrumbStyleHook::TBreadCrumbStyleHook;
  void DrawGlyphButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState,
                       const QImage& pGlyph) override;
  void DrawComboButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState) override;
  void MeasureComboButton(int32_t& pButtonWidth) const override;
  void MeasureItem(const TBreadCrumbItem& pItem, int32_t& pTextZoneWidth, int32_t& pButtonZoneWidth) const override;

protected:
  // The icon at the left end of pRect, a margin squared in, and pRect's left edge moved past
  // it when there is one.
  void PlaceIcon(QPainter* pPainter, QRect& pRect) const;
};

// Flat tool buttons on the tool bar's colour (bsWindowsThemed).
class TBreadCrumbPaintWindowsStyle : public TBreadCrumbPaintWindowsBaseStyle
{
public:
  using TBreadCrumbPaintWindowsBaseStyle::TBreadCrumbPaintWindowsBaseStyle;
  void DrawBackground(QPainter* pPainter, QRect& pRect) override;
  void DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem) override;
};

// The style's own address box: a line-edit frame with tool buttons and the style's arrows
// drawn straight into the zones (bsBreadCrumbThemed).
class TBreadCrumbPaintNativeStyle : public TBreadCrumbPaintWindowsBaseStyle
{
public:
  using TBreadCrumbPaintWindowsBaseStyle::TBreadCrumbPaintWindowsBaseStyle;
  void DrawBackground(QPainter* pPainter, QRect& pRect) override;
  void DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem) override;
};

// Raised and sunken button edges on the base colour, fixed narrow arrows (bsClassic).
class TBreadCrumbPaintWindowsClassicStyle : public TBreadCrumbStyleHook
{
public:
  using TBreadCrumbStyleHook::TBreadCrumbStyleHook;
  void DrawBackground(QPainter* pPainter, QRect& pRect) override;
  void DrawComboButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState) override;
  void DrawGlyphButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState,
                       const QImage& pGlyph) override;
  void DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem) override;
  void MeasureComboButton(int32_t& pButtonWidth) const override;
  void MeasureItem(const TBreadCrumbItem& pItem, int32_t& pTextZoneWidth, int32_t& pButtonZoneWidth) const override;
};

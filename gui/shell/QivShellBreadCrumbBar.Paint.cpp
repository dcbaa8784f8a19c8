/*
 * Paints the shell breadcrumb bar in three looks and measures its crumbs for the layout. Both
 * Layout and Paint first let DrawBackground shrink the bar's rectangle by border and icon, then
 * hand what is left to the items' CalcLayout together with the style itself. A null painter makes
 * DrawBackground do only the shrinking, so geometry and drawing share one code path. Paint then
 * draws the combo button and the crumbs, each crumb first offered to the owner, whose handler can
 * switch the default drawing off. Everything shown is read from the owning control at the moment
 * of use; a style keeps only its owner and a scaled margin.
 */
#include "gui/shell/QivShellBreadCrumbBar.Paint.h"

#include "gui/shell/QivShellBreadCrumbBar.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"

#include <QStyle>
#include <algorithm>

namespace {

using Zone = TBreadCrumbZoneState;

// The exclusive right edge, one past QRect::right(): x 10 and width 5 give 15, where right() gives
// 14. Using right() in the zone arithmetic would lose a pixel.
int32_t RightOf(const QRect& pRect)
{
  return pRect.x() + pRect.width();
}

// The arrow zone's fixed width in the raised look.
constexpr int32_t cClassicArrowWidth = 12;

} // namespace

// ---- TBreadCrumbStyleHook -----------------------------------------------------------------

TBreadCrumbStyleHook::TBreadCrumbStyleHook(TCustomBreadCrumbControl* pOwner)
    : fMargin(TShellControlHelper::ScaledPixels(2))
    , fOwner(pOwner)
{
}

// The caller owns the result. The style keeps a plain pointer to pOwner, so the control must
// outlive it, and its margin is scaled once at construction, so a later change of scale does not
// reach an existing style.
std::unique_ptr<TBreadCrumbStyleHook> TBreadCrumbStyleHook::Create(TBreadCrumbStyle pStyle,
                                                                   TCustomBreadCrumbControl* pOwner)
{
  switch (pStyle) {
  case TBreadCrumbStyle::bsClassic: return std::make_unique<TBreadCrumbPaintWindowsClassicStyle>(pOwner);
  case TBreadCrumbStyle::bsWindowsThemed: return std::make_unique<TBreadCrumbPaintWindowsStyle>(pOwner);
  case TBreadCrumbStyle::bsBreadCrumbThemed: return std::make_unique<TBreadCrumbPaintNativeStyle>(pOwner);
  }
  // Reached only for a value outside the three cases; the native look then serves, so the result
  // is never null.
  return std::make_unique<TBreadCrumbPaintNativeStyle>(pOwner);
}

// Computes positions without painting: the null painter leaves only the shrinking of lRect by
// border and icon. Any change to what DrawBackground takes off the rectangle therefore moves the
// crumbs here and in Paint alike.
void TBreadCrumbStyleHook::Layout()
{
  QRect lRect = fOwner->CrumbsRect();
  DrawBackground(nullptr, lRect);
  fOwner->Items()->CalcLayout(lRect, *this);
}

// The order matters: background, then combo button, then crumbs, since each is drawn over the one
// before. In edit mode nothing is painted, not even the background.
void TBreadCrumbStyleHook::Paint(QPainter& pPainter)
{
  if (fOwner->EditMode())
    return;
  QRect lRect = fOwner->CrumbsRect();
  bool lDefault = true;
  fOwner->DoDrawBackground(pPainter, lRect, lDefault);
  // Called even when the owner drew the background itself, because lRect must still be reduced for
  // CalcLayout. With the null painter the style's border and icon are left out too, so such a
  // handler has to supply them.
  DrawBackground(lDefault ? &pPainter : nullptr, lRect);
  fOwner->Items()->CalcLayout(lRect, *this);
  if (fOwner->HasComboButton())
    DrawComboButton(pPainter, fOwner->ComboRect(), fOwner->ComboState());

  TBreadCrumbItems* lItems = fOwner->Items();
  // The owner's handler is called before Visible is looked at, so it also sees invisible crumbs;
  // only the default drawing depends on visibility.
  const auto lPaintItem = [&](TBreadCrumbItem* pItem) {
    bool lDrawDefault = true;
    fOwner->DoDrawItem(pPainter, pItem, lDrawDefault);
    if (lDrawDefault && pItem->Visible())
      DrawItem(pPainter, pItem);
  };
  // The overflow count is the index of the first crumb painted normally; of those before it only
  // the last is painted. With a count of 3, crumb 2 comes first, then 3 up to the end, while 0 and
  // 1 are skipped. With 0 the loop simply paints them all.
  const int32_t lOverflow = fOwner->OverflowCount();
  if (lOverflow > 0)
    lPaintItem(lItems->GetButton(lOverflow - 1));
  for (int32_t i = lOverflow; i < lItems->Count(); ++i)
    lPaintItem(lItems->GetButton(i));
}

// Returns the x just past the icon, or pLeft unchanged when the owner has no glyph index; callers
// compare the two to learn whether an icon takes room. A null painter measures only.
int32_t TBreadCrumbStyleHook::DrawIcon(QPainter* pPainter, const QRect& pRect, int32_t pLeft) const
{
  const int32_t lIndex = fOwner->GlyphIndex();
  if (lIndex < 0)
    return pLeft;
  const QImage lImage = fOwner->Images()->Image(lIndex);
  // Centres the icon vertically: top 2, height 22 and an icon 16 high give (2 + 2 + 22 - 16) / 2 =
  // 5.
  const int32_t lTop = (pRect.y() + pRect.y() + pRect.height() - fOwner->Images()->Height()) / 2;
  if (pPainter)
    pPainter->drawImage(QPoint(pLeft, lTop), lImage);
  return pLeft + fOwner->Images()->Width();
}

// Measured back from the right edge of the crumb and one pixel wider than the button zone. Bounds
// at x 100, 80 wide, with a button width of 20 give left 180 - 20 - 1 = 159 and width 21.
QRect TBreadCrumbStyleHook::ArrowRect(const TBreadCrumbItem& pItem)
{
  const QRect lBounds = pItem.GetBoundsRect();
  const int32_t lLeft = RightOf(lBounds) - pItem.ButtonWidth() - 1;
  return QRect(lLeft, lBounds.y(), RightOf(lBounds) - lLeft, lBounds.height());
}

QRect TBreadCrumbStyleHook::CaptionRect(const TBreadCrumbItem& pItem)
{
  const QRect lBounds = pItem.GetBoundsRect();
  return QRect(lBounds.x(), lBounds.y(), pItem.CaptionWidth(), lBounds.height());
}

// Whether the caption takes part in measuring; a hidden or empty one gets no width. The classic
// look uses the same test when it draws, so there the two agree.
bool TBreadCrumbStyleHook::CaptionCounts(const TBreadCrumbItem& pItem)
{
  return pItem.CaptionState() != Zone::zsHidden && !pItem.Caption().isEmpty();
}

bool TBreadCrumbStyleHook::ArrowCounts(const TBreadCrumbItem& pItem)
{
  return pItem.ButtonState() != Zone::zsHidden && pItem.HasButton();
}

// initFrom must come first, as it writes the whole widget's rectangle and state into the option.
// Its mouse-over flag concerns the whole control, so the interactive flags are cleared and set
// again from the zone's own state; otherwise every zone would light up when the mouse is anywhere
// on the bar.
void TBreadCrumbStyleHook::InitOption(QStyleOption& pOption, const QRect& pRect, TBreadCrumbZoneState pState) const
{
  pOption.initFrom(fOwner);
  pOption.rect = pRect;
  pOption.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised);
  switch (pState) {
  case Zone::zsHidden:
  case Zone::zsNormal: break;
  // Active and hot zones get the same flags and so look alike.
  case Zone::zsActive:
  case Zone::zsHot: pOption.state |= QStyle::State_MouseOver | QStyle::State_Raised; break;
  case Zone::zsDown: pOption.state |= QStyle::State_Sunken | QStyle::State_On | QStyle::State_MouseOver; break;
  }
}

void TBreadCrumbStyleHook::DrawCaption(QPainter& pPainter, const QRect& pRect, const TBreadCrumbItem& pItem,
                                       QPalette::ColorRole pRole) const
{
  const QFontMetrics lMetrics = fOwner->fontMetrics();
  // The width can be negative here: the classic look takes 4 pixels off the caption, so a zone 3
  // wide arrives as -1. It is raised to 0 before eliding.
  const QString lText = lMetrics.elidedText(pItem.Caption(), Qt::ElideRight, std::max(pRect.width(), 0));
  fOwner->style()->drawItemText(&pPainter, pRect, Qt::AlignCenter | Qt::TextSingleLine, fOwner->palette(),
                                fOwner->isEnabled(), lText, pRole);
}

// The arrow is drawn as for an idle zone; hover and press show only in the panel or bevel behind
// it.
void TBreadCrumbStyleHook::DrawArrow(QPainter& pPainter, const QRect& pRect, const TBreadCrumbItem& pItem) const
{
  QStyleOption lOption;
  InitOption(lOption, pRect, Zone::zsNormal);
  QStyle* lStyle = fOwner->style();
  // A square inside the smaller side less both margins, but at least 4: a zone of 17 by 22 with
  // margin 2 gives 17 - 4 = 13.
  const int32_t lEdge = std::max(std::min(pRect.width(), pRect.height()) - 2 * fMargin, 4);
  if (pItem.Overflow()) {
    // The chevron: two arrows pointing left, side by side.
    const int32_t lHalf = std::max(lEdge / 2, 3);
    const int32_t lLeft = pRect.x() + (pRect.width() - 2 * lHalf) / 2;
    const int32_t lTop = pRect.y() + (pRect.height() - lEdge) / 2;
    for (int32_t i = 0; i < 2; ++i) {
      // Each arrow is one pixel wider than the step, so the two overlap by a column. For an edge
      // of 13 in a zone 17 wide, lHalf is 6 and the arrows start at offsets 2 and 8, each 7 wide.
      lOption.rect = QRect(lLeft + i * lHalf, lTop, lHalf + 1, lEdge);
      lStyle->drawPrimitive(QStyle::PE_IndicatorArrowLeft, &lOption, &pPainter, fOwner);
    }
    return;
  }
  lOption.rect = QRect(pRect.x() + (pRect.width() - lEdge) / 2, pRect.y() + (pRect.height() - lEdge) / 2, lEdge, lEdge);
  const bool lRightToLeft = fOwner->layoutDirection() == Qt::RightToLeft;
  // An opened crumb points down whatever the layout direction; only a closed one follows the
  // reading direction.
  const QStyle::PrimitiveElement lArrow = pItem.Down()   ? QStyle::PE_IndicatorArrowDown
                                          : lRightToLeft ? QStyle::PE_IndicatorArrowLeft
                                                         : QStyle::PE_IndicatorArrowRight;
  lStyle->drawPrimitive(lArrow, &lOption, &pPainter, fOwner);
}

// Draws the arrow into an image of its own, so that DrawGlyphButton can hand it to the owner's
// DoDrawButton. An empty rectangle gives a null image, which DrawGlyphButton checks for.
QImage TBreadCrumbStyleHook::ItemGlyph(const QRect& pRect, const TBreadCrumbItem& pItem) const
{
  if (pRect.isEmpty())
    return QImage();
  const qreal lRatio = fOwner->devicePixelRatioF();
  // Allocated in device pixels but drawn in logical ones: a 20 by 20 zone at ratio 1.5 becomes 30
  // by 30 pixels. The ratio must be set before the painter opens, and the fill is needed because a
  // new QImage holds uninitialised pixels.
  QImage lGlyph(pRect.size() * lRatio, QImage::Format_ARGB32_Premultiplied);
  lGlyph.setDevicePixelRatio(lRatio);
  lGlyph.fill(Qt::transparent);
  QPainter lPainter(&lGlyph);
  DrawArrow(lPainter, QRect(QPoint(0, 0), pRect.size()), pItem);
  return lGlyph;
}

void TBreadCrumbStyleHook::DrawToolPanel(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState,
                                         bool pAutoRaise) const
{
  // An auto-raised zone at rest has no panel at all, so the background shows through.
  if (pAutoRaise && (pState == Zone::zsNormal || pState == Zone::zsHidden))
    return;
  QStyleOptionToolButton lOption;
  InitOption(lOption, pRect, pState);
  if (pAutoRaise)
    lOption.state |= QStyle::State_AutoRaise;
  // Set even for a disabled control, so the panel itself is never drawn greyed.
  lOption.state |= QStyle::State_Enabled;
  fOwner->style()->drawPrimitive(QStyle::PE_PanelButtonTool, &lOption, &pPainter, fOwner);
}

// ---- the flat and native looks' measuring --------------------------------------------------

void TBreadCrumbPaintWindowsBaseStyle::DrawGlyphButton(QPainter& pPainter, const QRect& pRect,
                                                       TBreadCrumbZoneState pState, const QImage& pGlyph)
{
  // The owner may replace the whole button, panel and glyph together; clearing lDefault ends the
  // drawing here.
  bool lDefault = true;
  fOwner->DoDrawButton(pPainter, pRect, pState, pGlyph, lDefault);
  if (!lDefault)
    return;
  DrawToolPanel(pPainter, pRect, pState, true);
  if (!pGlyph.isNull()) {
    // The size in logical units, as the glyph may hold more device pixels than it covers; centring
    // by its raw size would misplace it at ratios other than 1.
    const QSizeF lSize = pGlyph.deviceIndependentSize();
    pPainter.drawImage(
        QPointF(pRect.x() + (pRect.width() - lSize.width()) / 2, pRect.y() + (pRect.height() - lSize.height()) / 2),
        pGlyph);
  }
}

void TBreadCrumbPaintWindowsBaseStyle::DrawComboButton(QPainter& pPainter, const QRect& pRect,
                                                       TBreadCrumbZoneState pState)
{
  DrawToolPanel(pPainter, pRect, pState, true);
  QStyleOption lArrow;
  InitOption(lArrow, pRect.adjusted(fMargin, fMargin, -fMargin, -fMargin), pState);
  fOwner->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &lArrow, &pPainter, fOwner);
}

// Puts the icon at the square of the margin from the left and moves pRect's left edge one margin
// past it; the right edge stays, so the width shrinks. With margin 2, x 0 and an icon 16 wide, the
// icon spans 4 to 20 and the crumbs start at 22. Without an icon pRect is untouched.
void TBreadCrumbPaintWindowsBaseStyle::PlaceIcon(QPainter* pPainter, QRect& pRect) const
{
  const int32_t lRight = DrawIcon(pPainter, pRect, pRect.x() + fMargin * fMargin);
  if (lRight != pRect.x() + fMargin * fMargin)
    pRect.setLeft(lRight + fMargin);
}

// Also the width MeasureItem gives a crumb's arrow zone. A scroll bar extent of 17 gives 19.
void TBreadCrumbPaintWindowsBaseStyle::MeasureComboButton(int32_t& pButtonWidth) const
{
  pButtonWidth = fOwner->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fOwner) + 2;
}

// Both widths are set to 0 first, so a crumb with neither part takes no room and the caller never
// reads stale values.
void TBreadCrumbPaintWindowsBaseStyle::MeasureItem(const TBreadCrumbItem& pItem, int32_t& pTextZoneWidth,
                                                   int32_t& pButtonZoneWidth) const
{
  pTextZoneWidth = 0;
  pButtonZoneWidth = 0;
  const bool lCaption = CaptionCounts(pItem);
  const bool lArrow = ArrowCounts(pItem);
  if (!lCaption && !lArrow)
    return;
  if (lCaption) {
    // The caption between its margins inside a tool button of the style.
    QStyleOptionToolButton lOption;
    lOption.initFrom(fOwner);
    lOption.text = pItem.Caption();
    lOption.toolButtonStyle = Qt::ToolButtonTextOnly;
    const QFontMetrics lMetrics = fOwner->fontMetrics();
    const QSize lText(lMetrics.horizontalAdvance(pItem.Caption()) + 2 * fOwner->TextMargin(), lMetrics.height());
    // The style adds its own tool button padding to the text and margins, so the caption fits
    // inside the panel that DrawItem puts behind it. Only the width is used; the height comes from
    // the bar.
    pTextZoneWidth = fOwner->style()->sizeFromContents(QStyle::CT_ToolButton, &lOption, lText, fOwner).width();
  }
  if (lArrow)
    MeasureComboButton(pButtonZoneWidth);
}

// ---- flat tool buttons ---------------------------------------------------------------------

void TBreadCrumbPaintWindowsStyle::DrawBackground(QPainter* pPainter, QRect& pRect)
{
  if (pPainter) {
    // The tool bar's own background, then a frame around it with a single border.
    QStyleOptionToolBar lBar;
    lBar.initFrom(fOwner);
    lBar.rect = pRect;
    lBar.state |= QStyle::State_Horizontal;
    pPainter->fillRect(pRect, fOwner->palette().brush(QPalette::Window));
    fOwner->style()->drawControl(QStyle::CE_ToolBar, &lBar, pPainter, fOwner);
    if (fOwner->BorderStyle() == TBreadCrumbBorderStyle::bsSingle) {
      QStyleOptionFrame lFrame;
      lFrame.initFrom(fOwner);
      lFrame.rect = pRect;
      lFrame.lineWidth = 1;
      lFrame.frameShape = QFrame::StyledPanel;
      fOwner->style()->drawPrimitive(QStyle::PE_Frame, &lFrame, pPainter, fOwner);
    }
  }
  // Outside the painter test on purpose: Layout needs the same reduction. The 1 matches the
  // frame's line width above.
  if (fOwner->BorderStyle() == TBreadCrumbBorderStyle::bsSingle)
    pRect.adjust(1, 1, -1, -1);
  PlaceIcon(pPainter, pRect);
}

void TBreadCrumbPaintWindowsStyle::DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem)
{
  if (pItem->CaptionState() != Zone::zsHidden && pItem->CaptionWidth() > 0) {
    const QRect lRect = CaptionRect(*pItem);
    DrawToolPanel(pPainter, lRect, pItem->CaptionState(), true);
    DrawCaption(pPainter, lRect, *pItem, QPalette::ButtonText);
  }
  // The panel goes through DrawGlyphButton, so in this look the owner can replace a crumb's arrow
  // button on its own.
  if (pItem->HasButton() && pItem->ButtonState() != Zone::zsHidden) {
    const QRect lRect = ArrowRect(*pItem);
    DrawGlyphButton(pPainter, lRect, pItem->ButtonState(), ItemGlyph(lRect, *pItem));
  }
}

// ---- the style's address box ---------------------------------------------------------------

void TBreadCrumbPaintNativeStyle::DrawBackground(QPainter* pPainter, QRect& pRect)
{
  QStyleOptionFrame lFrame;
  lFrame.initFrom(fOwner);
  lFrame.rect = pRect;
  // One value both draws the frame and shrinks the rectangle; it is 0 without a border, which
  // skips both. A style frame width of 2 turns 200 by 24 into 196 by 20.
  lFrame.lineWidth = fOwner->BorderStyle() == TBreadCrumbBorderStyle::bsSingle
                         ? fOwner->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &lFrame, fOwner)
                         : 0;
  if (fOwner->Hot())
    lFrame.state |= QStyle::State_MouseOver;
  if (pPainter) {
    // The panel of an edit box is what a style draws an address in.
    pPainter->fillRect(pRect, fOwner->palette().brush(QPalette::Base));
    if (lFrame.lineWidth > 0)
      fOwner->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &lFrame, pPainter, fOwner);
  }
  if (lFrame.lineWidth > 0)
    pRect.adjust(lFrame.lineWidth, lFrame.lineWidth, -lFrame.lineWidth, -lFrame.lineWidth);
  PlaceIcon(pPainter, pRect);
}

void TBreadCrumbPaintNativeStyle::DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem)
{
  const bool lSingle = fOwner->BorderStyle() == TBreadCrumbBorderStyle::bsSingle;
  if (pItem->CaptionState() != Zone::zsHidden && pItem->CaptionWidth() > 0) {
    QRect lRect = CaptionRect(*pItem);
    // With a border, each zone gives up its bottom pixel row.
    if (lSingle)
      lRect.setHeight(lRect.height() - 1);
    DrawToolPanel(pPainter, lRect, pItem->CaptionState(), true);
    DrawCaption(pPainter, lRect, *pItem, QPalette::Text);
  }
  if (pItem->HasButton() && pItem->ButtonState() != Zone::zsHidden) {
    QRect lRect = ArrowRect(*pItem);
    if (lSingle)
      lRect.setHeight(lRect.height() - 1);
    // The style's own arrows, drawn straight into the zone: no glyph image.
    DrawToolPanel(pPainter, lRect, pItem->ButtonState(), true);
    // Because the arrow bypasses DrawGlyphButton, the owner's DoDrawButton is not called for
    // crumbs in this look; DoDrawItem still is.
    DrawArrow(pPainter, lRect, *pItem);
  }
}

// ---- raised and sunken edges ---------------------------------------------------------------

void TBreadCrumbPaintWindowsClassicStyle::DrawBackground(QPainter* pPainter, QRect& pRect)
{
  const bool lSingle = fOwner->BorderStyle() == TBreadCrumbBorderStyle::bsSingle;
  if (pPainter) {
    pPainter->fillRect(pRect, fOwner->palette().brush(QPalette::Base));
    if (lSingle) {
      QStyleOptionFrame lFrame;
      lFrame.initFrom(fOwner);
      lFrame.rect = pRect;
      lFrame.lineWidth = 1;
      lFrame.state |= QStyle::State_Sunken;
      lFrame.frameShape = QFrame::Panel;
      fOwner->style()->drawPrimitive(QStyle::PE_Frame, &lFrame, pPainter, fOwner);
    }
  }
  if (lSingle)
    pRect.adjust(1, 1, -1, -1);
  // The icon at one margin from the edge; the crumbs start the square of the margin past it.
  const int32_t lIconLeft = pRect.x() + fMargin;
  const int32_t lIconRight = DrawIcon(pPainter, pRect, lIconLeft);
  // With margin 2, x 1 after the border and an icon 16 wide, the icon spans 3 to 19 and the crumbs
  // start at 1 + 4 + 16 = 21. Equal edges mean no icon, and the rectangle stays as it is.
  if (lIconRight != lIconLeft)
    pRect.setLeft(pRect.x() + fMargin * fMargin + (lIconRight - lIconLeft));
}

void TBreadCrumbPaintWindowsClassicStyle::DrawComboButton(QPainter& pPainter, const QRect& pRect,
                                                          TBreadCrumbZoneState pState)
{
  QStyleOptionButton lButton;
  // The button stands raised even at rest. The hot state is borrowed for its raised flag, and the
  // mouse-over flag it brings is removed again, so hovering changes nothing.
  InitOption(lButton, pRect, pState == Zone::zsDown ? Zone::zsDown : Zone::zsHot);
  if (pState != Zone::zsDown)
    lButton.state &= ~QStyle::State_MouseOver;
  fOwner->style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &lButton, &pPainter, fOwner);
  QStyleOption lArrow;
  InitOption(lArrow, pRect.adjusted(fMargin, fMargin, -fMargin, -fMargin), Zone::zsNormal);
  // The arrow moves with the pressed face, down and right by one pixel.
  if (pState == Zone::zsDown)
    lArrow.rect.translate(1, 1);
  fOwner->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &lArrow, &pPainter, fOwner);
}

void TBreadCrumbPaintWindowsClassicStyle::DrawGlyphButton(QPainter& pPainter, const QRect& pRect,
                                                          TBreadCrumbZoneState pState, const QImage& pGlyph)
{
  bool lDefault = true;
  fOwner->DoDrawButton(pPainter, pRect, pState, pGlyph, lDefault);
  if (!lDefault)
    return;
  // At rest only the glyph is drawn; any other visible state gets a bevel, sunken for down and
  // raised for the rest.
  if (pState != Zone::zsNormal && pState != Zone::zsHidden) {
    QStyleOptionButton lButton;
    InitOption(lButton, pRect, pState == Zone::zsDown ? Zone::zsDown : Zone::zsHot);
    fOwner->style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &lButton, &pPainter, fOwner);
  }
  if (!pGlyph.isNull()) {
    const QSizeF lSize = pGlyph.deviceIndependentSize();
    pPainter.drawImage(
        QPointF(pRect.x() + (pRect.width() - lSize.width()) / 2, pRect.y() + (pRect.height() - lSize.height()) / 2),
        pGlyph);
  }
}

void TBreadCrumbPaintWindowsClassicStyle::DrawItem(QPainter& pPainter, TBreadCrumbItem* pItem)
{
  const bool lCaption = CaptionCounts(*pItem);
  const bool lArrow = ArrowCounts(*pItem);
  // The whole crumb raised while it is hot, sunken while it is down.
  if ((lCaption && pItem->CaptionState() != Zone::zsNormal) || (lArrow && pItem->ButtonState() != Zone::zsNormal)) {
    // The zone states decide only whether there is a bevel; Down decides whether it is sunken. It
    // covers the full bounds, so it has to come before the caption and the arrow.
    QStyleOptionButton lButton;
    InitOption(lButton, pItem->GetBoundsRect(), pItem->Down() ? Zone::zsDown : Zone::zsHot);
    fOwner->style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &lButton, &pPainter, fOwner);
  }
  if (lCaption && pItem->CaptionWidth() > 0) {
    QRect lRect = CaptionRect(*pItem);
    if (pItem->Down())
      lRect.translate(1, 1);
    // Keeps the text off the bevel's edges; MeasureItem allows for it.
    lRect.adjust(2, 0, -2, 0);
    DrawCaption(pPainter, lRect, *pItem, QPalette::Text);
  }
  if (lArrow) {
    QRect lRect = ArrowRect(*pItem);
    if (lCaption && pItem->ButtonState() != Zone::zsNormal) {
      // A separator between the caption and the arrow.
      QStyleOption lSeparator;
      InitOption(lSeparator, QRect(lRect.x() - 1, lRect.y() + 2, 2, lRect.height() - 4), Zone::zsNormal);
      lSeparator.state &= ~QStyle::State_Horizontal;
      fOwner->style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &lSeparator, &pPainter, fOwner);
    }
    // Drops the extra column ArrowRect adds on the left. With its left at 159, the separator
    // covers 158 and 159 and the button starts at 160, so the button's bevel does not paint over
    // the separator.
    lRect.setLeft(lRect.x() + 1);
    DrawGlyphButton(pPainter, lRect, pItem->ButtonState(), ItemGlyph(lRect, *pItem));
  }
}

void TBreadCrumbPaintWindowsClassicStyle::MeasureComboButton(int32_t& pButtonWidth) const
{
  pButtonWidth = fOwner->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fOwner) - 1;
}

// The arrow zone has a fixed scaled width here, independent of the scroll bar extent the combo
// button uses. A caption without an arrow gets 2 pixels more. Text 40 wide with a text margin of 4
// gives 40 + 8 + 2 = 50 beside an arrow and 52 alone; the 4 pixels DrawItem trims still leave 46,
// enough to show the text whole.
void TBreadCrumbPaintWindowsClassicStyle::MeasureItem(const TBreadCrumbItem& pItem, int32_t& pTextZoneWidth,
                                                      int32_t& pButtonZoneWidth) const
{
  pTextZoneWidth = 0;
  pButtonZoneWidth = 0;
  const bool lCaption = CaptionCounts(pItem);
  const bool lArrow = ArrowCounts(pItem);
  if (!lCaption && !lArrow)
    return;
  if (lCaption)
    pTextZoneWidth = fOwner->fontMetrics().horizontalAdvance(pItem.Caption()) + 2 * fOwner->TextMargin() + 2;
  if (lArrow)
    pButtonZoneWidth = TShellControlHelper::ScaledPixels(cClassicArrowWidth);
  else if (lCaption)
    pTextZoneWidth += 2;
}

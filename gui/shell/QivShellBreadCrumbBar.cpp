/*
 * Keeps a row of crumbs in step with a path, lets the path be typed in an editor, and turns mouse
 * and key input into crumb states, clicks and menus. Path text and crumbs feed each other:
 * ParsePath builds crumbs from text, and GetPath rebuilds text from crumbs when FNeedPath says the
 * cached FPath is stale. Property changes only mark the layout stale through RequestLayout; the
 * style hook measures and paints later. Mouse events meet in UpdateHotTracking, where FClicked
 * carries a press until a crumb or the combo button takes it, and a press nobody takes starts the
 * edit on release. Handlers may replace the crumbs in the middle of a call, so the code checks
 * again after calling them.
 */
#include "gui/shell/QivShellBreadCrumbBar.h"

#include "core/logging/Qiv.Dialogs.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/shell/QivShellBreadCrumbBar.Accessibility.h"
#include "gui/shell/QivShellBreadCrumbBar.Paint.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace {

using Zone = TBreadCrumbZoneState;

// The path without one trailing delimiter of its own kind (a lone root delimiter stays).
QString WithoutOwnTrailingDelimiter(const QString& pPath)
{
  const QChar lDelimiter = TPathUtils::DelimiterOf(pPath);
  if (pPath.size() > 1 && pPath.endsWith(lDelimiter))
    return pPath.left(pPath.size() - 1);
  return pPath;
}

// Each side loses its own kind of trailing delimiter first, so "/usr/lib/" and "/usr/lib" count as
// the same path.
bool SamePath(const QString& pPath1, const QString& pPath2)
{
  return TPathUtils::SamePathText(WithoutOwnTrailingDelimiter(pPath1), WithoutOwnTrailingDelimiter(pPath2));
}

} // namespace

TCustomBreadCrumbControl::TCustomBreadCrumbControl(QWidget* pParent)
    : QWidget(pParent)
    , FItems(std::make_unique<TBreadCrumbItems>(this))
{
  InstallBreadCrumbAccessibleFactory();
  // Qt no longer clears the background with this set, so painting has to cover the whole exposed
  // area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is held, and crumbs would not light up
  // under the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  UpdateStyle();
  // A virtual call in a constructor stops at this class: a derived AdjustHeight is not reached
  // from here.
  AdjustHeight();
}

TCustomBreadCrumbControl::~TCustomBreadCrumbControl()
{
  // The editor is hidden directly and not through EndEdit, so destroying the bar neither applies
  // the typed text nor calls OnEndEdit.
  if (FEditor)
    FEditor->HideEditor();
  FEditor.reset();
  FItems->DetachControl();
  FItems.reset();
  FLocalStyleHook.reset();
}

// The class name comes from the meta-object at run time, so a derived bar shows up under its own
// name in the warnings of ReportPathError.
QString TCustomBreadCrumbControl::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + QStringLiteral(" V12.3.0.931");
}

// ---- path and items ------------------------------------------------------------------------

QString TCustomBreadCrumbControl::RootText() const
{
  // Stands in for the caption of a crumb that has none, such as the root crumb in the overflow
  // menu.
  return FRootText.isEmpty() ? QString(FDelimiter) : FRootText;
}

QString TCustomBreadCrumbControl::GetPath() const
{
  // Rebuilt only after the crumbs changed outside a parse. With root text "/" and the captions "",
  // "usr" and "lib", the empty one is skipped and the result is "/usr/lib/". A path taken from
  // SetPath or an edit stays as it was given, without an added delimiter.
  if (FNeedPath) {
    QString lPath = FRootText;
    for (int32_t i = 0; i < FItems->Count(); ++i) {
      const QString lCaption = FItems->GetButton(i)->Caption();
      if (lCaption.isEmpty())
        continue;
      lPath += lCaption;
      // A caption that already ends in the delimiter must not get a second one.
      if (!lPath.endsWith(FDelimiter))
        lPath += FDelimiter;
    }
    FPath = lPath;
    FNeedPath = false;
  }
  return FPath;
}

void TCustomBreadCrumbControl::UseItemClass(const QMetaObject* pItemClass)
{
  // The item class can change only while the bar is empty, since existing crumbs would keep their
  // old class; otherwise the call does nothing.
  if (FItems->Count() > 0 || FItems->ItemClass() == pItemClass)
    return;
  FItems->DetachControl();
  FItems = std::make_unique<TBreadCrumbItems>(this, pItemClass);
  RequestLayout();
}

void TCustomBreadCrumbControl::SetPath(const QString& pValue)
{
  // ParsePath makes the root crumb even for an empty text, so one crumb alone does not prove that
  // a path is shown, and the text is parsed again.
  if (FItems->Count() > 1 && SamePath(pValue, Path()))
    return;
  try {
    FNeedPath = false;
    ParsePath(pValue);
    // Stored only once the parse has succeeded. An ENavloraError from the parse or from
    // OnPathChanged is reported and goes no further; other exceptions reach the caller.
    FPath = pValue;
    if (OnPathChanged)
      OnPathChanged();
  } catch (const ENavloraError& lError) {
    ReportPathError(lError, pValue);
  }
}

void TCustomBreadCrumbControl::ClearItems()
{
  // Drops an open edit without applying it. When EndEdit itself is applying a text, FEditor is
  // already empty and this does nothing.
  EndEdit(false);
  FItems->Clear();
  ResetState();
  RequestLayout();
}

void TCustomBreadCrumbControl::ParsePath(const QString& pText)
{
  // While set, ItemsChanged does not mark the path stale, because the callers store the parsed
  // text in FPath themselves. It has to be reset on both ways out, or later crumb changes would
  // never reach GetPath.
  FParsingPath = true;
  try {
    ClearItems();
    FDelimiter = TPathUtils::DelimiterOf(pText);
    FRootText = pText.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    // The first crumb has no caption and stands for the root: "/usr/lib" gives three crumbs, "",
    // "usr" and "lib". Empty parts, as from doubled delimiters, make no crumb.
    FItems->Add();
    for (const QString& lPart : TQivPathList::SplitPathByDelimiter(pText, QString(FDelimiter)))
      if (!lPart.isEmpty())
        FItems->Add()->SetCaption(lPart);
  } catch (...) {
    FParsingPath = false;
    throw;
  }
  FParsingPath = false;
}

void TCustomBreadCrumbControl::ItemsChanged()
{
  // The crumbs no longer match what the editor was opened on, so its text is discarded.
  EndEdit(false);
  if (!FParsingPath)
    FNeedPath = true;
}

void TCustomBreadCrumbControl::ReportPathError(const std::exception& pError, const QString& pPath) const
{
  const QString lMessage = QString::fromUtf8(pError.what()) + QStringLiteral(": ") + pPath;
  if (ShowErrorMessages())
    TDialog::ShowError(windowTitle(), lMessage);
  else
    qWarning("%s", qPrintable(Version() + QStringLiteral(": ") + lMessage));
}

// ---- properties ----------------------------------------------------------------------------

void TCustomBreadCrumbControl::SetImages(TQivSystemImageList* pImages)
{
  FImages = pImages;
  RequestLayout();
}

void TCustomBreadCrumbControl::SetDefaultImageIndex(int32_t pValue)
{
  FDefaultImageIndex = pValue;
  update();
}

void TCustomBreadCrumbControl::SetTextMargin(int32_t pValue)
{
  // A negative margin is stored as 0, while SetReservedSpace ignores a negative value and keeps
  // the old one.
  FTextMargin = std::max(pValue, 0);
  RequestLayout();
}

void TCustomBreadCrumbControl::SetReservedSpace(int32_t pValue)
{
  if (pValue < 0)
    return;
  FReservedSpace = pValue;
  RequestLayout();
}

void TCustomBreadCrumbControl::SetHasComboButton(bool pValue)
{
  FHasComboButton = pValue;
  // zsHidden is what hover tracking and the tooltips test to see whether there is a button, so the
  // state must follow the flag. The rectangle is emptied too, so no old area remains.
  FComboState = pValue ? Zone::zsNormal : Zone::zsHidden;
  if (!pValue)
    FComboRect = QRect();
  RequestLayout();
}

void TCustomBreadCrumbControl::SetBorderStyle(TBreadCrumbBorderStyle pValue)
{
  FBorderStyle = pValue;
  RequestLayout();
}

void TCustomBreadCrumbControl::SetStyle(TBreadCrumbStyle pValue)
{
  FStyle = pValue;
  UpdateStyle();
}

void TCustomBreadCrumbControl::SetReadOnly(bool pValue)
{
  FReadOnly = pValue;
  // Overrides an earlier SetHasComboButton: making the bar writable shows the button even if it
  // had been switched off.
  SetHasComboButton(!pValue);
}

void TCustomBreadCrumbControl::SetButtonDown(bool pValue)
{
  FButtonDown = pValue;
  RequestLayout();
}

int32_t TCustomBreadCrumbControl::GlyphIndex() const
{
  if (!FImages)
    return -1;
  // The last crumb's image comes first, then the default one; -1 means there is no picture to
  // draw. An index whose image is null counts as missing in both cases.
  int32_t lIndex = FItems->Count() > 0 ? FItems->GetButton(FItems->Count() - 1)->ImageIndex() : -1;
  if (lIndex < 0 || FImages->Image(lIndex).isNull())
    lIndex = FDefaultImageIndex;
  return lIndex >= 0 && !FImages->Image(lIndex).isNull() ? lIndex : -1;
}

TBreadCrumbItem* TCustomBreadCrumbControl::ItemFocused() const
{
  // FSelectedIndex also follows the mouse, so it names a focused crumb only while the bar has the
  // focus. The range check covers an index left from a longer row.
  if (hasFocus() && FSelectedIndex >= 0 && FSelectedIndex < FItems->Count())
    return FItems->GetButton(FSelectedIndex);
  return nullptr;
}

// ---- layout, painting, height --------------------------------------------------------------

void TCustomBreadCrumbControl::UpdateStyle()
{
  // Every look draws with the bar's own QStyle, so the one asked for is the one in effect.
  FActualStyle = FStyle;
  FLocalStyleHook = TBreadCrumbStyleHook::Create(FActualStyle, this);
  RequestLayout();
}

void TCustomBreadCrumbControl::RequestLayout()
{
  // Nothing is measured here. Code that needs crumb positions before the next paint has to call
  // EnsureLayout first, as the mouse and key handlers do.
  FNeedMetrics = true;
  update();
}

void TCustomBreadCrumbControl::InvalidateRect(const QRect& pRect)
{
  update(pRect);
}

void TCustomBreadCrumbControl::EnsureLayout()
{
  if (FNeedMetrics && FLocalStyleHook)
    FLocalStyleHook->Layout();
}

void TCustomBreadCrumbControl::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  if (FLocalStyleHook)
    FLocalStyleHook->Paint(lPainter);
}

void TCustomBreadCrumbControl::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  RequestLayout();
}

int TCustomBreadCrumbControl::GetIdealHeight() const
{
  const int lMetric =
      TShellControlHelper::ScaledPixels(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
  // The sample has an accent above and a descender below, so it spans the full text height. With a
  // scaled extent of 16 and a text height of 18 the bar gets 18 + 7 = 25 pixels.
  return std::max(lMetric, fontMetrics().boundingRect(QStringLiteral(u"Äy")).height()) + 7;
}

void TCustomBreadCrumbControl::AdjustHeight()
{
  const int lHeight = GetIdealHeight();
  if (lHeight >= 1)
    setFixedHeight(lHeight);
}

QSize TCustomBreadCrumbControl::sizeHint() const
{
  return QSize(400, GetIdealHeight());
}

QSize TCustomBreadCrumbControl::minimumSizeHint() const
{
  return QSize(FOverflowMinItemWidth, GetIdealHeight());
}

void TCustomBreadCrumbControl::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  switch (pEvent->type()) {
  // Falls through because a new style can change the scroll bar extent that the height is taken
  // from.
  case QEvent::StyleChange: UpdateStyle(); [[fallthrough]];
  case QEvent::FontChange:
    AdjustHeight();
    RequestLayout();
    break;
  case QEvent::PaletteChange:
  case QEvent::LayoutDirectionChange: RequestLayout(); break;
  default: break;
  }
}

void TCustomBreadCrumbControl::DoDrawBackground(QPainter& pPainter, const QRect& pRect, bool& pDefaultDraw)
{
  // Without a handler pDefaultDraw keeps the caller's value; the two methods below work the same
  // way.
  if (OnDrawBackground)
    OnDrawBackground(pPainter, pRect, pDefaultDraw);
}

void TCustomBreadCrumbControl::DoDrawButton(QPainter& pPainter, const QRect& pRect, TBreadCrumbZoneState pState,
                                            const QImage& pGlyph, bool& pDefaultDraw)
{
  if (OnDrawButton)
    OnDrawButton(pPainter, pRect, pState, pGlyph, pDefaultDraw);
}

void TCustomBreadCrumbControl::DoDrawItem(QPainter& pPainter, TBreadCrumbItem* pItem, bool& pDefaultDraw)
{
  if (OnDrawItem)
    OnDrawItem(pPainter, pItem, pDefaultDraw);
}

// ---- edit mode -----------------------------------------------------------------------------

bool TCustomBreadCrumbControl::EditMode() const
{
  if (!FEditor)
    return false;
  // An editor may exist and still not count: isVisible is also false while a parent of the control
  // is hidden.
  QWidget* lControl = FEditor->GetControl();
  return lControl && lControl->isVisible();
}

void TCustomBreadCrumbControl::SetEditMode(bool pValue)
{
  if (pValue)
    BeginEdit();
  else
    EndEdit(true);
}

void TCustomBreadCrumbControl::BeginEdit()
{
  // Called on every request, even when an edit is already open and nothing else follows.
  if (OnBeginEdit)
    OnBeginEdit();
  if (EditMode())
    return;
  // Has to come before the editor is shown, because ResetItemStates does nothing in edit mode and
  // the crumbs would keep their lit look.
  ResetState();
  FEditor = CreateEditor();
  if (!FEditor)
    return;
  try {
    FEditor->SetHost(this);
    FEditor->SetText(GetEditText());
  } catch (...) {
    // Drops the half-prepared editor, so the bar is not left holding one that was never shown.
    FEditor.reset();
    throw;
  }
  CloseMenu();
  FEditor->ShowEditor();
  update();
}

void TCustomBreadCrumbControl::EndEdit(bool pApply)
{
  if (!FEditor)
    return;
  // Taken out of FEditor before anything else runs: the parse clears the crumbs, which calls
  // EndEdit again, and that inner call must find no editor and return.
  std::shared_ptr<IBreadCrumbEditor> lEditor = std::move(FEditor);
  FEditor.reset();
  const QString lText = lEditor->GetText();
  QString lEditText = TranslateEditText(lText);
  bool lApply = pApply;
  if (OnEndEdit)
    OnEndEdit(lEditText, lApply);
  try {
    if (lApply) {
      ParsePath(lText);
      // The parse may have marked the path stale, so the flag is cleared after it; FPath then
      // holds the text as typed.
      FNeedPath = false;
      FPath = lText;
    }
  } catch (const ENavloraError& lError) {
    ReportPathError(lError, lText);
    // The edit goes on with the text as typed.
    FEditor = std::move(lEditor);
    return;
  } catch (...) {
    // Any other exception still closes the edit before it goes on to the caller.
    ReleaseEditor(std::move(lEditor));
    RequestLayout();
    throw;
  }
  ReleaseEditor(std::move(lEditor));
  RequestLayout();
}

void TCustomBreadCrumbControl::ReleaseEditor(std::shared_ptr<IBreadCrumbEditor> pEditor)
{
  if (!pEditor)
    return;
  // Hidden at once but destroyed later. If the bar goes first, Qt drops the queued call together
  // with the reference it holds.
  pEditor->HideEditor();
  // The last reference goes only after the current event, which may be the editor's own.
  QMetaObject::invokeMethod(
      this, [lEditor = std::move(pEditor)]() mutable { lEditor.reset(); }, Qt::QueuedConnection);
}

void TCustomBreadCrumbControl::Click()
{
  if (!FReadOnly)
    BeginEdit();
}

void TCustomBreadCrumbControl::DoComboClick()
{
  // Told on a read-only bar too; only the edit that follows is held back.
  if (OnComboClick)
    OnComboClick();
  if (FReadOnly)
    return;
  BeginEdit();
  // The list opens after the current mouse event is done. The edit may have ended by then, so the
  // queued call checks again.
  if (EditMode())
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (EditMode() && FEditor)
            FEditor->DropDown();
        },
        Qt::QueuedConnection);
}

// ---- clicks and menus ----------------------------------------------------------------------

void TCustomBreadCrumbControl::ItemClicked(TBreadCrumbItem* pItem, bool pButton, bool pClicked)
{
  // Only an arrow opens a drop-down; a caption's press leaves the drop-downs closed, so its
  // release does not open the arrow's menu.
  FButtonDown = pButton;
  DoItemClick(pItem, pButton, pClicked);
}

void TCustomBreadCrumbControl::DoItemClick(TBreadCrumbItem* pItem, bool pButton, bool pClicked)
{
  // A handler may navigate, which makes the crumbs again: the crumb is kept alive for the
  // dispatch, and a crumb that left the bar is told nothing more.
  const Ref<TBreadCrumbItem> lKeep(pItem);
  // A crumb counts as shown only while it belongs to the bar's present item list; this is asked
  // after each handler.
  const auto lStillShown = [this, pItem] { return pItem->Items() == FItems.get(); };
  if (OnBreadCrumbClick)
    OnBreadCrumbClick(pItem, pButton, pClicked);
  if (!lStillShown())
    return;
  bool lHandled = false;
  if (OnItemClick)
    OnItemClick(pItem, pButton, pClicked, lHandled);
  // A handler that sets lHandled replaces the default action, so no menu is opened or closed here.
  if (lHandled || !lStillShown())
    return;
  if (pButton) {
    fDropDownItem = pItem;
    ShowItemMenu(pItem);
  } else
    CloseMenu();
}

void TCustomBreadCrumbControl::DoMenuItemClick(TBreadCrumbItem* pItem)
{
  if (OnMenuItemClick)
    OnMenuItemClick(pItem);
}

void TCustomBreadCrumbControl::ShowItemMenu(TBreadCrumbItem* pItem)
{
  // The base has a menu only for overflowed crumbs; derived bars override this to list more.
  if (pItem && pItem->Overflow())
    ShowOverflowMenu(pItem);
}

void TCustomBreadCrumbControl::CloseMenu()
{
  if (FOverflowMenu)
    FOverflowMenu->close();
}

void TCustomBreadCrumbControl::ShowOverflowMenu(TBreadCrumbItem* pChevron)
{
  CloseMenu();
  // The hidden crumbs, the nearest to the shown ones first.
  auto* lMenu = new QMenu(this);
  lMenu->setObjectName(QStringLiteral("BreadCrumbOverflowMenu"));
  lMenu->setAttribute(Qt::WA_DeleteOnClose);
  // The chevron stands for a hidden crumb itself, so it is listed too: at index 2 the menu shows
  // crumbs 2, 1 and 0.
  for (int32_t i = pChevron->Index(); i >= 0; --i) {
    TBreadCrumbItem* lItem = FItems->GetButton(i);
    const QString lCaption = lItem->Caption().isEmpty() ? RootText() : lItem->Caption();
    QAction* lAction = lMenu->addAction(lCaption);
    // Crumbs can be replaced while the menu is open; the entry of a crumb that is gone then does
    // nothing.
    QPointer<TBreadCrumbItem> lTarget(lItem);
    connect(lAction, &QAction::triggered, this, [this, lTarget] {
      if (lTarget)
        DoMenuItemClick(lTarget);
    });
  }
  // Runs however the menu closes, so the pressed look and FButtonDown do not outlast it.
  connect(lMenu, &QMenu::aboutToHide, this, [this] {
    FButtonDown = false;
    ResetItemStates();
  });
  FOverflowMenu = lMenu;
  const QRect lBounds = pChevron->GetBoundsRect();
  lMenu->popup(mapToGlobal(QPoint(lBounds.x(), lBounds.y() + lBounds.height())));
}

// ---- hover, mouse and keys -----------------------------------------------------------------

void TCustomBreadCrumbControl::UpdateHotTracking(const QPoint& pPoint)
{
  if (EditMode())
    return;
  EnsureLayout();
  // Both flags are read before anything below changes them, since FClicked is cleared and click
  // handlers can change FButtonDown.
  const bool lPressed = FClicked;
  const bool lMenuOpen = FButtonDown;
  TBreadCrumbItem* lItem = FItems->GetItemAtPos(pPoint.x(), pPoint.y());
  if (lItem)
    FSelectedIndex = lItem->Index();

  bool lComboPressed = false;
  if (FComboState != Zone::zsHidden) {
    const bool lInCombo = FComboRect.contains(pPoint);
    const Zone lState = lInCombo && (lPressed || FButtonDown) ? Zone::zsDown : lInCombo ? Zone::zsHot : Zone::zsNormal;
    if (lState != FComboState) {
      FComboState = lState;
      update(FComboRect);
    }
    // An open menu also gives the button its pressed look, so only a real press counts as a click
    // on it.
    lComboPressed = lState == Zone::zsDown && lPressed;
  }
  // The press is used up here. Left set, it would make the release call Click and open the editor
  // as well.
  if (lItem || lComboPressed)
    FClicked = false;
  if (lComboPressed) {
    DoComboClick();
    return;
  }
  // While a drop-down is open, moving off the crumbs leaves the pressed arrow as it is.
  if (lMenuOpen && !lItem)
    return;
  bool lItemPressed = lPressed;
  // Crumbs before the chevron are hidden and are not tracked. With an overflow of 3, crumbs 0 to 2
  // are folded and tracking starts at 2, the chevron; with none it starts at 0.
  const int32_t lFirst = std::max(FOverflowCount - 1, 0);
  for (int32_t i = FItems->Count() - 1; i >= lFirst; --i) {
    // A click handler that navigated made new crumbs: they are tracked from the next event.
    const Ref<TBreadCrumbItem> lItem(FItems->GetButton(i));
    // The first crumb that takes the press ends it, so no second crumb is clicked by the same
    // event.
    if (lItem->UpdateState(lItemPressed, pPoint.x(), pPoint.y(), lMenuOpen))
      lItemPressed = false;
    if (lItem->Items() != FItems.get())
      break;
  }
}

void TCustomBreadCrumbControl::mousePressEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() == Qt::LeftButton) {
    FClicked = true;
    FLastMousePos = pEvent->position().toPoint();
    UpdateHotTracking(FLastMousePos);
  }
  QWidget::mousePressEvent(pEvent);
}

void TCustomBreadCrumbControl::mouseReleaseEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(pEvent);
    return;
  }
  const bool lClicked = FClicked;
  // Cleared before tracking, so the release is handled as a plain move and cannot press a crumb.
  // The saved value tells whether the press was still unclaimed.
  FClicked = false;
  FLastMousePos = pEvent->position().toPoint();
  UpdateHotTracking(FLastMousePos);
  QWidget::mouseReleaseEvent(pEvent);
  // Letting go outside the bar cancels the click.
  if (lClicked && rect().contains(FLastMousePos))
    Click();
}

void TCustomBreadCrumbControl::mouseMoveEvent(QMouseEvent* pEvent)
{
  const QPoint lPoint = pEvent->position().toPoint();
  // Moves reported at an unchanged position are skipped, so they do not take the selection back
  // from the keyboard.
  if (lPoint != FLastMousePos) {
    FLastMousePos = lPoint;
    UpdateHotTracking(lPoint);
  }
  QWidget::mouseMoveEvent(pEvent);
}

// Needs at least one crumb, which keyPressEvent checks. With 5 crumbs and an overflow of 3, Right
// goes from 4 to 2, the chevron, and from no selection (-1) also to 2.
void TCustomBreadCrumbControl::MoveSelection(bool pRight)
{
  const int32_t lCount = FItems->Count();
  const int32_t lFirst = std::max(FOverflowCount - 1, 0);
  if (FSelectedIndex >= 0 && FSelectedIndex < lCount)
    FItems->GetButton(FSelectedIndex)->SetFocused(false);
  if (pRight) {
    ++FSelectedIndex;
    // Past the end back to the chevron (or the first crumb); never onto a hidden crumb.
    if (FSelectedIndex >= lCount || FSelectedIndex < lFirst)
      FSelectedIndex = lFirst;
  } else {
    --FSelectedIndex;
    // Going left stops at a crumb whose arrow is not in its normal state, as well as before the
    // first one, and wraps to the last crumb.
    if (FSelectedIndex < 0 || FItems->GetButton(FSelectedIndex)->ButtonState() != Zone::zsNormal)
      FSelectedIndex = lCount - 1;
  }
  TBreadCrumbItem* lItem = FItems->GetButton(FSelectedIndex);
  // With a drop-down open the next crumb's arrow is pressed instead of focused.
  if (FButtonDown)
    lItem->SetButtonState(Zone::zsDown);
  else
    lItem->SetFocused(true);
}

void TCustomBreadCrumbControl::keyPressEvent(QKeyEvent* pEvent)
{
  if (EditMode()) {
    if (pEvent->key() == Qt::Key_Escape) {
      // Escape closes the edit and discards the typed text.
      EndEdit(false);
      pEvent->accept();
      return;
    }
    QWidget::keyPressEvent(pEvent);
    return;
  }
  EnsureLayout();
  const int32_t lCount = FItems->Count();
  switch (pEvent->key()) {
  case Qt::Key_Left:
    // Left needs a selected crumb, while Right also accepts -1 and then starts at the first shown
    // crumb. Keys not used here go on to QWidget.
    if (lCount > 0 && FSelectedIndex >= 0) {
      MoveSelection(false);
      return;
    }
    break;
  case Qt::Key_Right:
    if (lCount > 0 && FSelectedIndex <= lCount - 1) {
      MoveSelection(true);
      return;
    }
    break;
  case Qt::Key_Up:
  case Qt::Key_Down:
    if (FSelectedIndex >= 0 && FSelectedIndex < lCount) {
      TBreadCrumbItem* lItem = FItems->GetButton(FSelectedIndex);
      // Up and Down press the crumb's arrow; a crumb without one passes the selection on to the
      // next.
      if (lItem->HasButton())
        lItem->SetButtonState(Zone::zsDown);
      else
        MoveSelection(true);
      return;
    }
    break;
  default: break;
  }
  QWidget::keyPressEvent(pEvent);
}

void TCustomBreadCrumbControl::focusInEvent(QFocusEvent* pEvent)
{
  QWidget::focusInEvent(pEvent);
  if (EditMode() || FItems->Count() == 0)
    return;
  EnsureLayout();
  // The keyboard starts on the chevron (or the first crumb) when nothing is chosen yet.
  if (FSelectedIndex < 0 || FSelectedIndex >= FItems->Count())
    FSelectedIndex = std::max(FOverflowCount - 1, 0);
  FItems->GetButton(FSelectedIndex)->SetFocused(true);
  NotifyPaintedCellFocus(this, FSelectedIndex);
}

void TCustomBreadCrumbControl::focusOutEvent(QFocusEvent* pEvent)
{
  // The index itself is kept, so focus coming back returns to the same crumb unless the mouse has
  // left the bar meanwhile.
  if (FSelectedIndex >= 0 && FSelectedIndex < FItems->Count())
    FItems->GetButton(FSelectedIndex)->SetFocused(false);
  QWidget::focusOutEvent(pEvent);
}

void TCustomBreadCrumbControl::enterEvent(QEnterEvent* pEvent)
{
  if (!EditMode()) {
    FHot = true;
    update();
  }
  QWidget::enterEvent(pEvent);
}

void TCustomBreadCrumbControl::leaveEvent(QEvent* pEvent)
{
  if (!EditMode()) {
    FHot = false;
    FSelectedIndex = -1;
    // No point inside the bar equals this, so coming back at the old position is still tracked as
    // a move.
    FLastMousePos = QPoint(-1, -1);
    ResetItemStates();
    update();
  }
  QWidget::leaveEvent(pEvent);
}

void TCustomBreadCrumbControl::ResetState()
{
  FSelectedIndex = -1;
  FButtonDown = false;
  FHot = false;
  ResetItemStates();
}

void TCustomBreadCrumbControl::ResetItemStates()
{
  // Crumbs are left alone while the editor is shown; BeginEdit has already reset them.
  if (EditMode())
    return;
  for (int32_t i = 0; i < FItems->Count(); ++i)
    FItems->GetButton(i)->ResetZoneStates();
  // Only lit states go back to normal. A hidden button must stay hidden, or it would become active
  // on a bar that has none.
  if (FComboState == Zone::zsActive || FComboState == Zone::zsHot || FComboState == Zone::zsDown) {
    FComboState = Zone::zsNormal;
    update(FComboRect);
  }
}

bool TCustomBreadCrumbControl::event(QEvent* pEvent)
{
  // During an edit, or without a combo button, the tooltip is left to QWidget.
  if (pEvent->type() == QEvent::ToolTip && !EditMode() && FComboState != Zone::zsHidden) {
    auto* lHelp = static_cast<QHelpEvent*>(pEvent);
    // A pending layout could leave FComboRect outdated, and the wrong hint would be picked.
    EnsureLayout();
    if (!FComboButtonHint.isEmpty() && FComboRect.contains(lHelp->pos())) {
      QToolTip::showText(lHelp->globalPos(), FComboButtonHint, this, FComboRect);
      return true;
    }
    // The bar's own hint never covers the combo button.
    if (!toolTip().isEmpty() && lHelp->pos().x() < FComboRect.x()) {
      // The rectangle ends at the combo button, so Qt takes the hint away once the pointer reaches
      // it.
      QToolTip::showText(lHelp->globalPos(), toolTip(), this, QRect(0, 0, FComboRect.x(), height()));
      return true;
    }
  }
  return QWidget::event(pEvent);
}

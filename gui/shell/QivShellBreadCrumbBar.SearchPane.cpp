/*
 * Two controls beside the breadcrumb bar that work through the shell link: a search box and a
 * square refresh button. The box turns a query into a search folder, runs the search and navigates
 * the link there; ChangePath is the way back, restarting a search that is revisited or emptying
 * the box for an ordinary folder. fSearchScope is the folder searched in, and fSearchFolder is set
 * only while a search is shown. The button draws its glyph into one image per state at the first
 * paint, and Invalidate discards these images whenever something drawn into them changes.
 */
#include "gui/shell/QivShellBreadCrumbBar.SearchPane.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/shell/QivShellBreadCrumbBar.HistoryPane.h"
#include "shellitems/QivItemIdList.Helpers.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTextCursor>

// ---- TQivShellSearchEdit ------------------------------------------------------------------------

TQivShellSearchEdit::TQivShellSearchEdit(QWidget* pParent)
    : TQivSearchEdit(pParent)
    , fTextHint(QLatin1Char(' ') + ResStr("Search %s"))
{
  resize(200, height());
  setAccessibleName(ResStr("Search"));
  // No folder is known yet, so the hint starts without a name; SetHintFor fills it in at the first
  // ChangePath.
  SetTextHint(FormatPaneHint(fTextHint, QString()));
  fSearch.OnFinished = [this](const Ref<TSearchResults>&, bool pStopped) { Q_EMIT SearchFinished(pStopped); };
}

TQivShellSearchEdit::~TQivShellSearchEdit()
{
  // The callback holds this, so it is removed before Stop; otherwise ending the search could emit
  // a signal from an object being destroyed.
  fSearch.OnFinished = nullptr;
  fSearch.Stop();
  SetShellLink(nullptr);
}

void TQivShellSearchEdit::SetShellLink(TQivShellLink* pShellLink)
{
  if (!SwitchShellLink(this, fShellLink, pShellLink) || !fShellLink)
    return;
  // Gives the box its scope at once; without one, Search starts nothing.
  if (const Ref<IItemIdList> lCurrent = fShellLink->CurrentFolderItemIdList())
    ChangePath(lCurrent);
}

void TQivShellSearchEdit::Search(const QString& pQuery)
{
  // Does nothing for a blank query or before a first folder has set the scope.
  if (pQuery.trimmed().isEmpty() || !fSearchScope)
    return;
  const Ref<IItemIdList> lFolder = TQivSearchFolder::CreateSearchFolder(pQuery, fSearchScope);
  // Asked before anything changes, so a refused navigation leaves the running search and the
  // fields as they were.
  if (fShellLink && !fShellLink->CanNavigate(this, lFolder))
    return;
  fSearchFolder = lFolder;
  const QString lScopePath = fSearchScope->Path();
  fSearch.Start(pQuery, lScopePath);
  if (OnSearchFolderCreate)
    OnSearchFolderCreate(this, pQuery, lScopePath);
  if (fShellLink)
    fShellLink->PathChanged(this, lFolder);
}

// Ends the search and steps the link's history back by one, to where the search began. Without a
// search folder it returns early, so emptying an idle box does not navigate.
void TQivShellSearchEdit::LeaveSearch()
{
  if (!fSearchScope || !fSearchFolder)
    return;
  fSearch.Stop();
  // Cleared before MoveBack: if that leads to ChangePath, its test of fSearchFolder fails and
  // OnSearchFolderDestroy is not told a second time.
  fSearchFolder = nullptr;
  if (OnSearchFolderDestroy)
    OnSearchFolderDestroy(this);
  if (fShellLink)
    fShellLink->MoveBack(1);
}

void TQivShellSearchEdit::Clear()
{
  // The text goes first, so the box is already empty when leaving the search triggers navigation.
  TQivSearchEdit::Clear();
  LeaveSearch();
}

void TQivShellSearchEdit::DoInvokeSearch(const QString& pQuery)
{
  if (pQuery.trimmed().isEmpty()) {
    // Blanks alone start nothing; only an emptied box leaves the search.
    if (pQuery.isEmpty())
      LeaveSearch();
  } else
    Search(pQuery);
  // The inherited handling follows in each case, also when no search was started.
  TQivSearchEdit::DoInvokeSearch(pQuery);
}

void TQivShellSearchEdit::DoReset()
{
  if (!Text().isEmpty()) {
    // An update already running belongs to the caller, so EndUpdate is called only if none was
    // open on entry. ChangePath and GoUp follow the same pattern.
    const bool lWasUpdating = IsUpdating();
    BeginUpdate();
    Clear();
    if (!lWasUpdating)
      EndUpdate();
  }
  TQivSearchEdit::DoReset();
}

void TQivShellSearchEdit::SetHintFor(const Ref<IItemIdList>& pFolder)
{
  // A folder named Music is passed on with its double quotes, as "Music". pFolder must not be
  // null.
  SetTextHint(FormatPaneHint(fTextHint, QLatin1Char('"') + pFolder->DisplayName(dnfInFolder) + QLatin1Char('"')));
}

void TQivShellSearchEdit::ChangePath(const Ref<IItemIdList>& pItemIdList)
{
  // A null or invalid folder is ignored, and the box keeps its text, scope and search.
  if (!pItemIdList || pItemIdList->IsInvalid())
    return;
  const bool lWasUpdating = IsUpdating();
  BeginUpdate();
  if (auto* lSearchFolder = dynamic_cast<TQivSearchFolder*>(pItemIdList.get())) {
    fSearchFolder = pItemIdList;
    // The scope becomes the folder searched in, not the search folder itself, so a new query
    // searches the same place again. It is used unchecked below, so a search folder has to carry
    // one.
    fSearchScope = lSearchFolder->SearchScope();
    const QString lName = pItemIdList->DisplayName(dnfInFolder);
    SetText(lName);
    moveCursor(QTextCursor::End);
    // The group came back to a search (history): the box runs it again.
    fSearch.Start(lSearchFolder->Query(), fSearchScope->Path());
    if (OnSearchFolderCreate)
      OnSearchFolderCreate(this, Text(), lName);
  } else {
    // Tested before the lines below reset the folder and the text, since it depends on both.
    if (fSearchFolder && !Text().isEmpty() && OnSearchFolderDestroy)
      OnSearchFolderDestroy(this);
    fSearch.Stop();
    fSearchFolder = nullptr;
    fSearchScope = pItemIdList;
    SetText(QString());
  }
  // During a search this is the searched folder too, so the hint names a real folder and not the
  // query.
  fCurrentFolder = fSearchScope;
  SetHintFor(fSearchScope);
  if (!lWasUpdating)
    EndUpdate();
}

bool TQivShellSearchEdit::GoUp()
{
  const bool lWasUpdating = IsUpdating();
  BeginUpdate();
  fSearch.Stop();
  // The inherited Clear is called on purpose of scope: this class's own would go through
  // LeaveSearch and move the link back as well. The false result says that the box did not go up
  // itself.
  TQivSearchEdit::Clear();
  fSearchFolder = nullptr;
  if (!lWasUpdating)
    EndUpdate();
  return false;
}

// ---- TQivShellBreadCrumbBarRefreshButton --------------------------------------------------------

TQivShellBreadCrumbBarRefreshButton::TQivShellBreadCrumbBarRefreshButton(QWidget* pParent)
    : QWidget(pParent)
    , fSymbolFont(CanUseSymbolFont())
    , fRefresh(new TQivImageFromImageList(this))
    , fRefreshHint(ResStr("Refresh \"%s\""))
    , fColorDisabled(cPaneColorDisabled)
    , fColorHot(cPaneColorHot)
    , fColorPressed(cPaneColorPressed)
    , fColorNormal(cPaneColorNormal)
{
  setAccessibleName(ResStr("Refresh"));
  QFont lFont = font();
  if (fSymbolFont) {
    fCaption = QChar(0xE1CD);
    lFont.setFamily(QStringLiteral("Segoe UI Symbol"));
  } else if (QFontDatabase::hasFamily(QStringLiteral("Webdings"))) {
    fCaption = QLatin1Char('q');
    lFont.setFamily(QStringLiteral("Webdings"));
  } else {
    // Without either symbol font the letter of the picture font would show as a letter: a
    // clockwise arrow of the plain font stands in.
    fCaption = QChar(0x21BB);
  }
  setFont(lFont);
  fRefresh->setObjectName(QStringLiteral("Refresh"));
  fRefresh->setAccessibleName(ResStr("Refresh"));
  // The child picture covers the whole button, so the clicks arrive there and are passed on to
  // Click.
  connect(fRefresh, &TQivImageFromImageList::Clicked, this, &TQivShellBreadCrumbBarRefreshButton::Click);
  resize(16, 16);
}

TQivShellBreadCrumbBarRefreshButton::~TQivShellBreadCrumbBarRefreshButton()
{
  SetShellLink(nullptr);
}

void TQivShellBreadCrumbBarRefreshButton::SetShellLink(TQivShellLink* pShellLink)
{
  SwitchShellLink(this, fShellLink, pShellLink);
}

void TQivShellBreadCrumbBarRefreshButton::ChangePath(const Ref<IItemIdList>& pItemIdList)
{
  // For a null or invalid folder the tool tip keeps the last name.
  if (pItemIdList && !pItemIdList->IsInvalid())
    fRefresh->setToolTip(FormatPaneHint(fRefreshHint, pItemIdList->DisplayName(dnfInFolder)));
}

void TQivShellBreadCrumbBarRefreshButton::Click()
{
  // A handler in OnClick replaces the refresh through the link; the two do not both run. With
  // neither set, a click has no effect.
  if (fShellLink && !OnClick)
    fShellLink->Refresh(this, rfSmart, nullptr);
  else if (OnClick)
    OnClick(this);
}

void TQivShellBreadCrumbBarRefreshButton::SetCaption(QChar pValue)
{
  // An unchanged value returns early, because Invalidate would throw away all four images.
  if (fCaption == pValue)
    return;
  fCaption = pValue;
  Invalidate();
}

// Shared by the four colour setters; pField is the button's own field, changed in place.
void TQivShellBreadCrumbBarRefreshButton::SetColor(TColor& pField, TColor pValue)
{
  if (pField == pValue)
    return;
  pField = pValue;
  Invalidate();
}

void TQivShellBreadCrumbBarRefreshButton::SetColorNormal(TColor pValue)
{
  SetColor(fColorNormal, pValue);
}

void TQivShellBreadCrumbBarRefreshButton::SetColorDisabled(TColor pValue)
{
  SetColor(fColorDisabled, pValue);
}

void TQivShellBreadCrumbBarRefreshButton::SetColorHot(TColor pValue)
{
  SetColor(fColorHot, pValue);
}

void TQivShellBreadCrumbBarRefreshButton::SetColorPressed(TColor pValue)
{
  SetColor(fColorPressed, pValue);
}

void TQivShellBreadCrumbBarRefreshButton::SetImages(TQivVirtualImageList* pImages)
{
  // Set before Invalidate, which reads it to decide whether the drawn images may go. Passing
  // nullptr returns to them, and the next paint draws them anew.
  fCustomImages = pImages;
  fRefresh->SetImageList(pImages ? pImages : fImageList);
  Invalidate();
}

int TQivShellBreadCrumbBarRefreshButton::ImageIndex() const
{
  // The drawn images use the fixed indexes 0 to 3, so without custom images the answer is -1. The
  // hot, pressed and disabled indexes behave alike.
  return fCustomImages ? fRefresh->ImageIndex() : -1;
}

void TQivShellBreadCrumbBarRefreshButton::SetImageIndex(int pValue)
{
  // Ignored until SetImages has supplied a list, so call that first and set the indexes
  // afterwards.
  if (fCustomImages)
    fRefresh->SetImageIndex(pValue);
}

int TQivShellBreadCrumbBarRefreshButton::HotImageIndex() const
{
  return fCustomImages ? fRefresh->HotImageIndex() : -1;
}

void TQivShellBreadCrumbBarRefreshButton::SetHotImageIndex(int pValue)
{
  if (fCustomImages)
    fRefresh->SetHotImageIndex(pValue);
}

int TQivShellBreadCrumbBarRefreshButton::PressedImageIndex() const
{
  return fCustomImages ? fRefresh->PressedImageIndex() : -1;
}

void TQivShellBreadCrumbBarRefreshButton::SetPressedImageIndex(int pValue)
{
  if (fCustomImages)
    fRefresh->SetPressedImageIndex(pValue);
}

int TQivShellBreadCrumbBarRefreshButton::DisabledImageIndex() const
{
  return fCustomImages ? fRefresh->DisabledImageIndex() : -1;
}

void TQivShellBreadCrumbBarRefreshButton::SetDisabledImageIndex(int pValue)
{
  if (fCustomImages)
    fRefresh->SetDisabledImageIndex(pValue);
}

// Drops the drawn images and asks for a paint, which makes them again; several changes before that
// paint therefore cost one rebuild. With custom images it only repaints.
void TQivShellBreadCrumbBarRefreshButton::Invalidate()
{
  if (!fCustomImages && fImageList) {
    // The order matters: the picture lets go of the list first, then the list is deleted, then the
    // collection it was built on.
    fRefresh->SetImageList(nullptr);
    delete fImageList;
    delete fImages;
    fImageList = nullptr;
    fImages = nullptr;
  }
  update();
}

void TQivShellBreadCrumbBarRefreshButton::MakeImages()
{
  // At least 1, so that a button without height still gives a valid image and font size.
  const int lSize = std::max(1, height());
  fRefresh->setGeometry(0, 0, lSize, lSize);
  QFont lFont = font();
  // A button 16 high uses 8 pixels for the symbol font and 14 for the other glyphs.
  lFont.setPixelSize(std::max(1, fSymbolFont ? lSize / 2 : lSize - 2));
  // The order of this table is the order of the images, and the indexes set at the end rely on it:
  // normal 0, hot 1, pressed 2, disabled 3.
  const struct
  {
    TQivImageFromCharState State;
    QStyle::StateFlag Flag;
    TColor Color;
  } lStates[] = {{bsNormal, QStyle::State_Enabled, fColorNormal},
                 {bsHot, QStyle::State_MouseOver, fColorHot},
                 {bsPressed, QStyle::State_Sunken, fColorPressed},
                 {bsDisabled, QStyle::State_None, fColorDisabled}};
  const qreal lRatio = devicePixelRatioF();
  fImages = new TQivImageCollection(this);
  fImages->BeginUpdate();
  for (const auto& lState : lStates) {
    // At a ratio of 1.5 a 16 pixel button gets a 24 by 24 image; with the ratio set on it, the
    // drawing below still counts in 16 units.
    QImage lImage(QSize(lSize, lSize) * lRatio, QImage::Format_ARGB32_Premultiplied);
    lImage.setDevicePixelRatio(lRatio);
    // A new QImage holds undefined pixels, so it is cleared before the frame and glyph go on.
    lImage.fill(Qt::transparent);
    QPainter lPainter(&lImage);
    // The edit frame of the state, then the glyph in the state's colour.
    QStyleOptionFrame lFrame;
    lFrame.initFrom(this);
    lFrame.rect = QRect(0, 0, lSize, lSize);
    lFrame.state = lState.Flag | (lState.State == bsDisabled ? QStyle::State_None : QStyle::State_Enabled);
    lFrame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &lFrame, this);
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &lFrame, &lPainter, this);
    lPainter.setFont(lFont);
    // The colour is resolved against the palette here and fixed in the image, which is why a
    // palette change has to rebuild it.
    lPainter.setPen(ResolvedColor(lState.Color, palette()));
    lPainter.drawText(QRect(0, 0, lSize, lSize), Qt::AlignCenter, QString(fCaption));
    // Painting must be finished before the image is handed to the collection.
    lPainter.end();
    fImages->AddEntry(QStringLiteral("Refresh%1").arg(int(lState.State)), {lImage});
  }
  fImages->EndUpdate();
  fImageList = new TQivVirtualImageList(fImages, lSize, int(lSize * lRatio), this);
  fRefresh->SetImageList(fImageList);
  fRefresh->SetImageIndex(0);
  fRefresh->SetHotImageIndex(1);
  fRefresh->SetPressedImageIndex(2);
  fRefresh->SetDisabledImageIndex(3);
}

// Paints nothing itself: it makes the images if they are absent, and the child fRefresh shows
// them. Once they exist, further paints skip this until Invalidate.
void TQivShellBreadCrumbBarRefreshButton::paintEvent(QPaintEvent*)
{
  if (!fCustomImages && !fImageList)
    MakeImages();
}

void TQivShellBreadCrumbBarRefreshButton::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // The height decides: 200 by 24 becomes 24 by 24. That resize brings an event of its own, which
  // finds equal sides and does the rest, so this one stops here.
  if (width() != height()) {
    resize(height(), height());
    return;
  }
  fRefresh->setGeometry(0, 0, height(), height());
  Invalidate();
}

void TQivShellBreadCrumbBarRefreshButton::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  switch (pEvent->type()) {
  // Frame, glyph and colours in the images come from palette, style and font, so a change of any
  // of the three makes them stale.
  case QEvent::PaletteChange:
  case QEvent::StyleChange:
  case QEvent::FontChange: Invalidate(); break;
  default: break;
  }
}

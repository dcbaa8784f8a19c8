/*
 * Provides the back, forward, recent and up buttons of a shell view, together with the history
 * menu. The shell link holds the history and the current position; the buttons, their hints and
 * the list model are derived from it by UpdateButtons(), which runs after moves and when the link
 * reports a new folder. Button pictures are drawn from font characters by RebuildImages() into an
 * image list, unless a custom list with images is set. Changes to size, font or colours just mark
 * the pictures dirty, and the next paint event rebuilds them.
 */
#include "gui/shell/QivShellBreadCrumbBar.HistoryPane.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>

namespace {

const QString cSymbolFontName = QStringLiteral("Segoe UI Symbol");
const QString cPlainFontName = QStringLiteral("Arial");

constexpr int cDefaultHeight = 25;
constexpr int cBackExtraWidth = 10;
// ApplyImages() relies on this order: normal, hot, pressed and disabled are the offsets 0, 1, 2
// and 3 from a button's first image.
constexpr TQivImageFromCharState cStates[] = {bsNormal, bsHot, bsPressed, bsDisabled};

// The first image of a button in the image list; its states follow in cStates' order.
int FirstImageOf(TQivShellHistoryPane::TButton pButton)
{
  // Four states per button: a button with the value 1 has images 4 to 7, and 7 is its disabled
  // one. The factor has to match the length of cStates.
  return int(pButton) * 4;
}

} // namespace

bool CanUseSymbolFont()
{
  return QFontDatabase::hasFamily(cSymbolFontName);
}

QString FormatPaneHint(const QString& pTemplate, const QString& pArgument)
{
  // Each "%s" is replaced by plain text search, so a percent sign in a folder name does no harm:
  // "Back to %s" with "100%" gives "Back to 100%". An empty template gives no hint.
  return pTemplate.isEmpty() ? QString() : QString(pTemplate).replace(QStringLiteral("%s"), pArgument);
}

// ---- TQivShellHistoryModel ----------------------------------------------------------------------

TQivShellHistoryModel::TQivShellHistoryModel(QObject* pParent)
    : QAbstractListModel(pParent)
{
}

void TQivShellHistoryModel::SetShellLink(TQivShellLink* pShellLink)
{
  fShellLink = pShellLink;
  Reload();
}

// Reads the history by stepping the link's position through it, since the link tells the folder at
// its current position. With three entries and position 1, the rows hold the indexes 2, 1 and 0,
// and row 1 is the current one.
QList<TQivShellHistoryModel::TEntry> TQivShellHistoryModel::ReadEntries() const
{
  QList<TEntry> lEntries;
  if (!fShellLink || fShellLink->Count() == 0)
    return lEntries;
  // The position is shared with the other users of the link, so it is remembered here and put back
  // after the loop. A return added in between would leave them at a wrong folder.
  const int lPosition = fShellLink->Position();
  for (int lIndex = 0; lIndex < fShellLink->Count(); ++lIndex) {
    fShellLink->SetPosition(lIndex);
    const Ref<IItemIdList> lItem = fShellLink->CurrentFolderItemIdList();
    TEntry lEntry;
    lEntry.Index = lIndex;
    lEntry.Current = lIndex == lPosition;
    // An entry without an item is still listed, with empty texts, so that the rows keep matching
    // the history's positions.
    if (lItem) {
      lEntry.Name = lItem->DisplayName(dnfInFolder);
      lEntry.Path = lItem->DisplayPath();
    }
    // Each entry goes in at the top: the newest comes first.
    lEntries.prepend(lEntry);
  }
  fShellLink->SetPosition(lPosition);
  return lEntries;
}

void TQivShellHistoryModel::Reload()
{
  QList<TEntry> lEntries = ReadEntries();
  // An unchanged history causes no model reset, so attached views keep their selection and scroll
  // position although UpdateButtons() calls this often.
  if (lEntries == fEntries)
    return;
  // The entries are swapped between the begin and end calls, as a Qt model requires; views drop
  // their old indexes there.
  beginResetModel();
  fEntries = std::move(lEntries);
  endResetModel();
}

int TQivShellHistoryModel::CurrentRow() const
{
  for (int lRow = 0; lRow < fEntries.size(); ++lRow)
    if (fEntries[lRow].Current)
      return lRow;
  return -1;
}

int TQivShellHistoryModel::HistoryIndex(int pRow) const
{
  // Rows run from newest to oldest while history indexes run the other way, so a row has to be
  // translated before it goes to the link. With three entries, row 0 is index 2; a row out of
  // range gives -1.
  return pRow >= 0 && pRow < fEntries.size() ? fEntries[pRow].Index : -1;
}

int TQivShellHistoryModel::rowCount(const QModelIndex& pParent) const
{
  // A list has rows at the top level only; answering for a valid parent would make it look like a
  // tree.
  return pParent.isValid() ? 0 : int(fEntries.size());
}

QVariant TQivShellHistoryModel::data(const QModelIndex& pIndex, int pRole) const
{
  // This rejects invalid indexes, those of another model and rows past the end, so the list access
  // below stays in range.
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const TEntry& lEntry = fEntries[pIndex.row()];
  switch (pRole) {
  case Qt::DisplayRole: return lEntry.Name;
  case Qt::ToolTipRole: return lEntry.Path;
  case Qt::FontRole:
    if (lEntry.Current) {
      QFont lFont;
      lFont.setBold(true);
      return lFont;
    }
    return {};
  case cHistoryIndexRole: return lEntry.Index;
  case cCurrentRole: return lEntry.Current;
  default: return {};
  }
}

// ---- TQivShellHistoryPane -----------------------------------------------------------------------

TQivShellHistoryPane::TQivShellHistoryPane(QWidget* pParent)
    : QWidget(pParent)
    , fNavigateBackward(new TQivImageFromImageList(this))
    , fNavigateForward(new TQivImageFromImageList(this))
    , fNavigateUp(new TQivImageFromImageList(this))
    , fDropDown(new TQivImageFromImageList(this))
    , fHistoryList(new QMenu(this))
    , fHistoryModel(new TQivShellHistoryModel(this))
    , fImages(new TQivImageCollection(this))
    , fColorDisabled(cPaneColorDisabled)
    , fColorHot(cPaneColorHot)
    , fColorNormal(cPaneColorNormal)
    , fColorPressed(cPaneColorPressed)
    , fSymbolFont(CanUseSymbolFont())
{
  setAccessibleName(ResStr("Navigation"));
  QFont lFont = font();
  lFont.setFamily(fSymbolFont ? cSymbolFontName : cPlainFontName);
  setFont(lFont);
  fNavigateBackward->setObjectName(QStringLiteral("MoveBackButton"));
  fNavigateForward->setObjectName(QStringLiteral("MoveForwardButton"));
  fNavigateUp->setObjectName(QStringLiteral("ParentButton"));
  fDropDown->setObjectName(QStringLiteral("RecentLocationsButton"));
  fNavigateBackward->setAccessibleName(ResStr("Back"));
  fNavigateForward->setAccessibleName(ResStr("Forward"));
  fNavigateUp->setAccessibleName(ResStr("Up"));
  fDropDown->setAccessibleName(ResStr("Recent locations"));
  fHistoryList->setAccessibleName(ResStr("Recent locations"));
  // The hint templates, one argument each (the recent-locations hint has none).
  fNavigateBackwardHint = ResStr("Back to %s");
  fNavigateForwardHint = ResStr("Forward to %s");
  fNavigateUpHint = ResStr("Up to \"%s\"");
  fDropDownHint = ResStr("Recent locations");
  connect(fNavigateBackward, &TQivImageFromImageList::Clicked, this, &TQivShellHistoryPane::MoveBack);
  connect(fNavigateForward, &TQivImageFromImageList::Clicked, this, &TQivShellHistoryPane::MoveForward);
  connect(fDropDown, &TQivImageFromImageList::Clicked, this, &TQivShellHistoryPane::ShowHistoryMenu);
  connect(fNavigateUp, &TQivImageFromImageList::Clicked, this, &TQivShellHistoryPane::MoveUp);
  // The size is set before the pictures are built, because RebuildImages() takes their size from
  // height().
  resize(ButtonsWidth(cDefaultHeight), cDefaultHeight);
  RebuildImages();
  UpdateButtons();
}

TQivShellHistoryPane::~TQivShellHistoryPane()
{
  // Leaving the link keeps it from calling a pane that is gone.
  SetShellLink(nullptr);
}

void TQivShellHistoryPane::SetShellLink(TQivShellLink* pShellLink)
{
  // The rest runs just when the link has really been switched.
  if (!SwitchShellLink(this, fShellLink, pShellLink))
    return;
  fHistoryModel->SetShellLink(fShellLink);
  UpdateButtons();
  // Clear() is passed on to the link itself, so attaching the pane acts on the history the link
  // holds, not on a copy in the pane.
  Clear();
}

void TQivShellHistoryPane::ChangePath(const Ref<IItemIdList>&)
{
  UpdateButtons();
}

void TQivShellHistoryPane::MoveBack()
{
  // The button's enabled state doubles as the test whether a step is possible, so a direct call
  // obeys the same limits as a click. UpdateButtons() has to keep it current.
  if (!fShellLink || !fNavigateBackward->isEnabled())
    return;
  fShellLink->MoveBack(1);
  UpdateButtons();
  if (OnMoveBackward)
    OnMoveBackward(this);
}

void TQivShellHistoryPane::MoveForward()
{
  if (!fShellLink || !fNavigateForward->isEnabled())
    return;
  fShellLink->MoveForward(1);
  UpdateButtons();
  if (OnMoveForward)
    OnMoveForward(this);
}

void TQivShellHistoryPane::MoveUp()
{
  if (!fShellLink || !fNavigateUp->isEnabled())
    return;
  // No refresh of the buttons follows here; it comes through ChangePath() when the link reports
  // the folder.
  fShellLink->GoUp(this);
  if (OnMoveUp)
    OnMoveUp(this);
}

void TQivShellHistoryPane::Clear()
{
  if (!fShellLink)
    return;
  fShellLink->Clear();
  UpdateButtons();
}

void TQivShellHistoryPane::FillHistoryMenu()
{
  // Clearing the menu deletes the actions it owns and their connections with them, so refilling
  // does not stack up handlers.
  fHistoryList->clear();
  if (!fShellLink)
    return;
  fHistoryModel->Reload();
  for (int lRow = 0; lRow < fHistoryModel->rowCount(); ++lRow) {
    const QModelIndex lIndex = fHistoryModel->index(lRow);
    QAction* lAction = fHistoryList->addAction(lIndex.data(Qt::DisplayRole).toString());
    const int lHistoryIndex = lIndex.data(TQivShellHistoryModel::cHistoryIndexRole).toInt();
    lAction->setData(lHistoryIndex);
    lAction->setToolTip(lIndex.data(Qt::ToolTipRole).toString());
    if (lIndex.data(TQivShellHistoryModel::cCurrentRole).toBool()) {
      QFont lFont = lAction->font();
      lFont.setBold(true);
      lAction->setFont(lFont);
      fHistoryList->setDefaultAction(lAction);
    }
    // The lambda keeps the history index and not the row, so the choice does not depend on the
    // order of the menu.
    connect(lAction, &QAction::triggered, this, [this, lHistoryIndex] { ChooseHistoryEntry(lHistoryIndex); });
  }
}

void TQivShellHistoryPane::ShowHistoryMenu()
{
  if (!fShellLink)
    return;
  FillHistoryMenu();
  // popup() returns at once; the choice arrives later through the action's triggered signal. The
  // menu opens one pixel below the pane's lower left corner.
  fHistoryList->popup(mapToGlobal(QPoint(0, height() + 1)));
}

void TQivShellHistoryPane::ChooseHistoryEntry(int pIndex)
{
  // The history may have changed while the menu was open, so the index is tested again here.
  if (!fShellLink || pIndex < 0 || pIndex >= fShellLink->Count())
    return;
  const int lPosition = fShellLink->Position();
  // The steps go as a byte, as the history takes them.
  if (pIndex < lPosition) {
    if (OnMoveBackward)
      OnMoveBackward(this);
    // From position 5, choosing entry 2 goes back 3 steps. The min keeps a larger distance from
    // wrapping in the cast: 300 would otherwise become 44.
    fShellLink->MoveBack(std::uint8_t(std::min(lPosition - pIndex, 255)));
  } else if (pIndex > lPosition) {
    if (OnMoveForward)
      OnMoveForward(this);
    fShellLink->MoveForward(std::uint8_t(std::min(pIndex - lPosition, 255)));
  }
  UpdateButtons();
}

// Derives the state and hints of the four buttons from the link. The results are gathered in
// locals that start as disabled and empty, so a pane without a link, or a disabled one, ends with
// its buttons off and the three navigation hints cleared.
void TQivShellHistoryPane::UpdateButtons()
{
  const bool lActive = fShellLink && isEnabled();
  bool lForward = false;
  bool lBack = false;
  bool lUp = false;
  QString lForwardHint;
  QString lBackHint;
  QString lUpHint;
  if (lActive) {
    // The neighbours' names are read by moving the position one step and back.
    const int lPosition = fShellLink->Position();
    auto lNameAt = [&](int pPosition) {
      fShellLink->SetPosition(pPosition);
      const Ref<IItemIdList> lItem = fShellLink->CurrentFolderItemIdList();
      // The position goes back before the name is read, so that the tests for a possible move
      // below still count from the real position.
      fShellLink->SetPosition(lPosition);
      return lItem ? lItem->DisplayName(dnfInFolder) : QString();
    };
    lForward = fShellLink->IsMovePossible(1);
    if (lForward)
      lForwardHint = FormatPaneHint(fNavigateForwardHint, lNameAt(lPosition + 1));
    lBack = fShellLink->IsMovePossible(-1);
    if (lBack)
      lBackHint = FormatPaneHint(fNavigateBackwardHint, lNameAt(lPosition - 1));
    const Ref<IItemIdList> lCurrent = fShellLink->CurrentFolderItemIdList();
    // A depth of 0 is the top of the tree, which has no folder above it.
    if (lCurrent && lCurrent->Depth() > 0) {
      lUp = true;
      const Ref<IItemIdList> lParent = lCurrent->GetParent();
      lUpHint = FormatPaneHint(fNavigateUpHint, lParent ? lParent->DisplayName(dnfInFolder) : QString());
    }
  }
  fNavigateForward->setEnabled(lForward);
  fNavigateForward->setToolTip(lForwardHint);
  fNavigateBackward->setEnabled(lBack);
  fNavigateBackward->setToolTip(lBackHint);
  fNavigateUp->setEnabled(lUp);
  fNavigateUp->setToolTip(lUpHint);
  // A move in either direction means that the history holds more than the current entry, so there
  // is something to choose.
  fDropDown->setEnabled(lBack || lForward);
  fDropDown->setToolTip(fDropDownHint);
  fHistoryModel->Reload();
}

QString TQivShellHistoryPane::ButtonHint(TButton pButton) const
{
  switch (pButton) {
  case hbBack: return fNavigateBackward->toolTip();
  case hbForward: return fNavigateForward->toolTip();
  case hbRecent: return fDropDown->toolTip();
  case hbUp: return fNavigateUp->toolTip();
  }
  return {};
}

// Adds up the widths of the buttons that are not hidden. With the height 25 and four buttons shown
// that is 35 + 3 * 25 = 110. LayoutButtons() has to use the same widths, or the buttons would not
// fill the pane.
int TQivShellHistoryPane::ButtonsWidth(int pHeight) const
{
  int lWidth = 0;
  // isHidden() tells whether the button itself was hidden, so the sum is also right before the
  // pane is shown, when isVisible() would still be false.
  if (!fNavigateBackward->isHidden())
    lWidth += pHeight + cBackExtraWidth;
  for (const QWidget* lButton :
       {static_cast<QWidget*>(fNavigateForward), static_cast<QWidget*>(fDropDown), static_cast<QWidget*>(fNavigateUp)})
    if (!lButton->isHidden())
      lWidth += pHeight;
  return lWidth;
}

QSize TQivShellHistoryPane::sizeHint() const
{
  // A pane without a height yet would otherwise give a hint of no use to a layout.
  const int lHeight = height() > 0 ? height() : cDefaultHeight;
  return {ButtonsWidth(lHeight), lHeight};
}

void TQivShellHistoryPane::SetAutoSize(bool pValue)
{
  if (fAutoSize == pValue)
    return;
  fAutoSize = pValue;
  if (fAutoSize)
    resize(ButtonsWidth(height()), height());
  MarkImagesDirty();
}

void TQivShellHistoryPane::SetColor(TColor& pField, TColor pValue, TColor pDefault)
{
  pField = pValue;
  fCustomDraw = pValue != pDefault;
  MarkImagesDirty();
}

void TQivShellHistoryPane::SetColorNormal(TColor pValue)
{
  SetColor(fColorNormal, pValue, cPaneColorNormal);
}

void TQivShellHistoryPane::SetColorDisabled(TColor pValue)
{
  SetColor(fColorDisabled, pValue, cPaneColorDisabled);
}

void TQivShellHistoryPane::SetColorHot(TColor pValue)
{
  SetColor(fColorHot, pValue, cPaneColorHot);
}

void TQivShellHistoryPane::SetColorPressed(TColor pValue)
{
  SetColor(fColorPressed, pValue, cPaneColorPressed);
}

void TQivShellHistoryPane::SetImageList(TQivVirtualImageList* pImageList)
{
  fCustomImages = pImageList;
  fAutoSize = pImageList != nullptr;
  // The buttons take the new list at once; with null they return to the one drawn here.
  ApplyImages();
  MarkImagesDirty();
}

QChar TQivShellHistoryPane::Glyph(TButton pButton, TQivImageFromCharState pState, bool pSymbolFont)
{
  // The symbol font's arrows are the same in every state.
  (void)pState;
  switch (pButton) {
  // The symbol font's characters lie in Unicode's private use area and mean these arrows in that
  // font alone, so pSymbolFont has to agree with the family the pane has set. The other characters
  // are ordinary triangles.
  case hbBack: return pSymbolFont ? QChar(0xE27F) : QChar(0x25C4);
  case hbForward: return pSymbolFont ? QChar(0xE27E) : QChar(0x25BA);
  case hbUp: return pSymbolFont ? QChar(0xE084) : QChar(0x25B2);
  case hbRecent: return pSymbolFont ? QChar(0xE0E5) : QChar(0x25BC);
  }
  return {};
}

void TQivShellHistoryPane::MarkImagesDirty()
{
  // The flag defers the work to paintEvent(), so several changes in a row cost one rebuild.
  fFullRepaint = true;
  update();
}

void TQivShellHistoryPane::RebuildImages()
{
  fFullRepaint = false;
  // With a usable custom list there is nothing to draw; ApplyImages() has already handed it to the
  // buttons.
  if (fCustomImages && fCustomImages->Count() > 0)
    return;
  const int lSize = std::max(1, height());
  QFont lFont = font();
  // Whole numbers: at the height 25 the symbol font gets 16 pixels and the plain one 12. The lower
  // bound is there because Qt accepts no pixel size of 0.
  lFont.setPixelSize(std::max(1, fSymbolFont ? lSize * 2 / 3 : lSize / 2));
  TQivImageFromChar lPainter(this);
  lPainter.SetFont(lFont);
  lPainter.BrushStyle = Qt::NoBrush;
  lPainter.ColorNormal = fColorNormal;
  lPainter.ColorDisabled = fColorDisabled;
  lPainter.ColorHot = fColorHot;
  lPainter.ColorPressed = fColorPressed;
  const qreal lRatio = devicePixelRatioF();
  QList<QList<QImage>> lPictures;
  // The order of the buttons has to follow the values of TButton, and that of the states cStates,
  // because FirstImageOf() computes positions in this list.
  for (TButton lButton : {hbBack, hbForward, hbRecent, hbUp})
    for (TQivImageFromCharState lState : cStates) {
      lPainter.SetSize(QSize(lSize, lSize));
      lPainter.Paint(Glyph(lButton, lState, fSymbolFont), lState, 0, 0);
      lPictures.append({lPainter.Image()});
    }
  // A new collection and list each time: the image controls read the list they were given.
  TQivImageCollection* lOld = fImages;
  TQivVirtualImageList* lOldList = fImageList;
  fImages = new TQivImageCollection(this);
  fImages->BeginUpdate();
  for (int lIndex = 0; lIndex < lPictures.size(); ++lIndex)
    fImages->AddEntry(QStringLiteral("Navigation%1").arg(lIndex), lPictures[lIndex]);
  fImages->EndUpdate();
  // The second size is in device pixels and is cut to a whole number: 25 at a ratio of 1.5 gives
  // 37.
  fImageList = new TQivVirtualImageList(fImages, lSize, int(lSize * lRatio), this);
  // The buttons are moved to the new list before the old one is deleted, since they would
  // otherwise still point to it. The old list goes before the collection it was made from.
  ApplyImages();
  delete lOldList;
  delete lOld;
}

void TQivShellHistoryPane::ApplyImages()
{
  // A custom list is expected in the same arrangement as the drawn one: four images per button in
  // the order of cStates.
  TQivVirtualImageList* lList = fCustomImages ? fCustomImages.data() : fImageList;
  const std::pair<TQivImageFromImageList*, TButton> lButtons[] = {
      {fNavigateBackward, hbBack}, {fNavigateForward, hbForward}, {fDropDown, hbRecent}, {fNavigateUp, hbUp}};
  for (const auto& [lControl, lButton] : lButtons) {
    const int lFirst = FirstImageOf(lButton);
    lControl->SetImageList(lList);
    lControl->SetImageIndex(lFirst);
    lControl->SetHotImageIndex(lFirst + 1);
    lControl->SetPressedImageIndex(lFirst + 2);
    lControl->SetDisabledImageIndex(lFirst + 3);
  }
}

void TQivShellHistoryPane::LayoutButtons()
{
  const int lHeight = height();
  int lLeft = 0;
  for (QWidget* lButton : {static_cast<QWidget*>(fNavigateBackward), static_cast<QWidget*>(fNavigateForward),
                           static_cast<QWidget*>(fDropDown), static_cast<QWidget*>(fNavigateUp)}) {
    // A hidden button takes no room, and the ones after it move left. At the height 25 with four
    // shown, the left edges are 0, 35, 60 and 85.
    if (lButton->isHidden())
      continue;
    const int lWidth = lButton == fNavigateBackward ? lHeight + cBackExtraWidth : lHeight;
    lButton->setGeometry(lLeft, 0, lWidth, lHeight);
    lLeft += lWidth;
  }
}

void TQivShellHistoryPane::paintEvent(QPaintEvent*)
{
  // The pane paints nothing itself; the buttons are child widgets with their own painting.
  if (fFullRepaint)
    RebuildImages();
}

void TQivShellHistoryPane::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  if (!fAutoSize && width() != ButtonsWidth(height()))
    resize(ButtonsWidth(height()), height());
  LayoutButtons();
  // The pictures are as large as the pane is high, so a new size makes them out of date.
  MarkImagesDirty();
}

void TQivShellHistoryPane::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  switch (pEvent->type()) {
  // UpdateButtons() reads isEnabled(), so the buttons and hints follow the pane both ways.
  case QEvent::EnabledChange: UpdateButtons(); break;
  case QEvent::PaletteChange:
  case QEvent::StyleChange:
  case QEvent::FontChange: MarkImagesDirty(); break;
  default: break;
  }
}

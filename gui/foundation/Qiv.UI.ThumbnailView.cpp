/*
 * Shows the rows of a list as a grid of pictures and lets a pane switch between list and grid.
 * Painting drives the loading: the delegate's paint asks the grid for a row's picture, the grid
 * asks its source, and the answer lands in a hash keyed by node and triggers a repaint. A
 * generation counter separates current answers from outdated ones. The pane makes the grid late,
 * shares the list's model, selection and name editor with it, and stores the mode under the
 * presenter's id. Its stack's current page decides which mode counts as shown.
 */
#include "gui/foundation/Qiv.UI.ThumbnailView.h"

#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.VizoZorerEvorizizuz.Controls.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Look.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

namespace {

// The caption below a picture, and the picture's margins in its item (device-independent).
constexpr int cThumbnailCaptionHeight = 24;
constexpr int cThumbnailSideMargin = 17;
constexpr int cThumbnailTopMargin = 10;
constexpr int cThumbnailToggleMargin = 3;
// What a caption edit needs beside its text: its frame and the cursor.
constexpr int cCaptionEditFrame = 12;

// The icon of the item's type at pSize: a folder's, else the one of its extension's type.
QImage TypeIconThumbnail(const Ref<IMetaDataFormatter>& pItem, int pSize)
{
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pItem);
  const bool lFolder = lObject && lObject->GetHierarchicalObjectType() == htFolder;
  // A folder or a null item passes an empty name; the icon then depends on the folder flag and the
  // size alone.
  return FileTypeIconImage(!lFolder && pItem ? pItem->GetFormattedString(Own(vt_Name)) : QString(), lFolder, pSize);
}

// The disk-space settings when the program has them (not in every test).
TQIVDiskSpaceGlobalOptions* ThumbnailModeSettings()
{
  // Null when the global options are absent or of another class, so callers have to test the
  // result.
  return dynamic_cast<TQIVDiskSpaceGlobalOptions*>(TQivGlobalOptions::Instance());
}

} // namespace

// Each size is 32 above the one before. Less the two side margins of 17, the pictures are 32, 64,
// 96, 128 and 160 wide before scaling.
int ThumbnailEdge(TThumbnailMode pMode)
{
  switch (pMode) {
  case TThumbnailMode::verySmall: return 66;
  case TThumbnailMode::small: return 98;
  case TThumbnailMode::medium: return 130;
  case TThumbnailMode::large: return 162;
  case TThumbnailMode::veryLarge: return 194;
  case TThumbnailMode::disabled: break;
  }
  return 0;
}

TThumbnailMode ZoomedThumbnailMode(TThumbnailMode pMode, bool pIn)
{
  // The step is plain arithmetic on the enum's values, so the modes must stay consecutive and in
  // order of size, with disabled at 0 and veryLarge last.
  const int lMode = static_cast<int>(pMode);
  const int lLast = static_cast<int>(TThumbnailMode::veryLarge);
  return static_cast<TThumbnailMode>(pIn ? std::min(lMode + 1, lLast) : std::max(lMode - 1, 0));
}

// ---- the grid --------------------------------------------------------------------------------

TListThumbnailView::TListThumbnailView(TListTreeModel* pModel, QItemSelectionModel* pSelection, QWidget* pParent)
    : QListView(pParent)
    , fModel(pModel)
{
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setWrapping(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // An item stands for its row, as in the list that shares the selection.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setItemDelegate(new TThumbnailDelegate(this));
  setModel(pModel);
  if (pSelection && pSelection->model() == pModel) {
    // setModel() has given the view a selection model of its own, which the view does not delete
    // when another replaces it. It is fetched before the swap and deleted after it. A pSelection
    // of another model is left unused, since Qt refuses it.
    QItemSelectionModel* lOwn = selectionModel();
    setSelectionModel(pSelection);
    delete lOwn;
  }
  // A main column of -1 becomes 0, and a model without columns gives the range 0 to 0. This
  // follows setModel() because the column is checked against the model.
  if (const TListTree* lTree = pModel->Tree())
    setModelColumn(std::clamp(lTree->MainColumn(), 0, std::max(0, pModel->columnCount() - 1)));
  setAccessibleName(QStringLiteral("Thumbnails"));
  // A removed row's picture goes with it (a later node may take its address).
  connect(pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex& pParent, int pFirst, int pLast) {
            // The signal comes before the removal, so index() still finds the nodes of the rows.
            for (int lRow = pFirst; lRow <= pLast; ++lRow)
              fThumbnails.remove(TListTreeModel::NodeOf(fModel->index(lRow, 0, pParent)));
          });
  connect(pModel, &QAbstractItemModel::modelAboutToBeReset, this, &TListThumbnailView::ClearThumbnails);
  // Names are edited by the rename command only; scrolling leaves an edit unsaved.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TListThumbnailView::CloseRenamer);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TListThumbnailView::CloseRenamer);
  // fMode starts as disabled, so this call is a real change and sets the first grid size. A view
  // used without a pane is therefore medium.
  SetThumbnailMode(TThumbnailMode::medium);
}

bool TListThumbnailView::RenameCurrentSelected()
{
  if (!fNameEditor)
    return false;
  QModelIndex lFirst;
  // selectedRows() follows the order of selection, not of rows: with rows 7, 3 and 5 selected, the
  // loop settles on 3.
  for (const QModelIndex& lRow : selectionModel()->selectedRows(modelColumn()))
    if (!lFirst.isValid() || lRow.row() < lFirst.row())
      lFirst = lRow;
  if (!lFirst.isValid())
    return false;
  // Qt does not open a second editor while one is open, so an earlier edit has to go first.
  CloseRenamer();
  // Scrolling triggers CloseRenamer, so the row is brought into view before its editor opens; the
  // other way round the new edit could be closed at once.
  scrollTo(lFirst);
  // NoUpdate keeps a selection of several rows intact. The edited row has to be the current one
  // because CloseRenamer looks for the editor at currentIndex().
  selectionModel()->setCurrentIndex(lFirst, QItemSelectionModel::NoUpdate);
  // AllEditTriggers forces the edit although the view's own triggers are switched off. An item
  // that is not editable still refuses, which the state check below reports as false.
  edit(lFirst, QAbstractItemView::AllEditTriggers, nullptr);
  return state() == QAbstractItemView::EditingState;
}

void TListThumbnailView::CloseRenamer()
{
  if (state() != QAbstractItemView::EditingState)
    return;
  // Closing the editor this way does not commit its text to the model.
  if (QWidget* lEditor = indexWidget(currentIndex()))
    closeEditor(lEditor, QAbstractItemDelegate::RevertModelCache);
}

void TListThumbnailView::keyPressEvent(QKeyEvent* pEvent)
{
  // Only F2 without modifiers. The pane connects the signal to the list's RenameSelected, so the
  // key takes the list's route to a rename instead of opening an edit here.
  if (pEvent->key() == Qt::Key_F2 && pEvent->modifiers() == Qt::NoModifier) {
    Q_EMIT RenameRequested();
    pEvent->accept();
    return;
  }
  QListView::keyPressEvent(pEvent);
}

int TListThumbnailView::ItemEdge() const
{
  // Disabled has an edge of 0, which would give empty cells, so medium stands in for it.
  return ScaleValue(this, ThumbnailEdge(fMode == TThumbnailMode::disabled ? TThumbnailMode::medium : fMode));
}

void TListThumbnailView::SetThumbnailMode(TThumbnailMode pMode)
{
  if (pMode == fMode)
    return;
  // The mode is stored first because ItemEdge() reads it. The pictures are dropped after that,
  // since they were loaded for the old size.
  fMode = pMode;
  const int lEdge = ItemEdge();
  setGridSize(QSize(lEdge, lEdge));
  setIconSize(QSize(lEdge, lEdge));
  ClearThumbnails();
  Q_EMIT ThumbnailModeChanged(fMode);
}

void TListThumbnailView::SetThumbnailSource(const Ref<IThumbnailSource>& pSource)
{
  fSource = pSource;
  ClearThumbnails();
}

void TListThumbnailView::ClearThumbnails()
{
  // Requests still under way carry the old number, so their answers are ignored when they arrive.
  // The repaint then asks again for the rows in view.
  ++fGeneration;
  fThumbnails.clear();
  viewport()->update();
}

QImage TListThumbnailView::ThumbnailOf(const QModelIndex& pIndex) const
{
  return fThumbnails.value(TListTreeModel::NodeOf(pIndex));
}

void TListThumbnailView::RequestThumbnail(const QModelIndex& pIndex)
{
  const PVirtualNode lNode = TListTreeModel::NodeOf(pIndex);
  // An entry means asked as well as loaded, so repainting a row that is still loading sends no
  // second request.
  if (!lNode || !lNode->Data || fThumbnails.contains(lNode))
    return;
  // The width left between the side margins: 130 - 2 * 17 = 96 for medium at a scale of 1.
  const int lSize = ItemEdge() - 2 * ScaleValue(this, cThumbnailSideMargin);
  if (!fSource) {
    fThumbnails.insert(lNode, TypeIconThumbnail(lNode->Data, lSize));
    return;
  }
  // The empty entry has to be there before the request goes out. The source may answer at once,
  // and the callback drops an answer whose node has no entry.
  fThumbnails.insert(lNode, QImage());
  const uint64_t lGeneration = fGeneration;
  // The callback holds the item itself for its type icon. The node may be gone by then, so it
  // serves only as a key and is not dereferenced.
  const Ref<IMetaDataFormatter> lItem = lNode->Data;
  QPointer<TListThumbnailView> lSelf(this);
  fSource->RequestThumbnail(lItem->GetFormattedString(Own(vt_FullPath)), lSize,
                            [lSelf, lGeneration, lNode, lItem, lSize](const QImage& pImage) {
                              // A late answer for another size or a row gone is dropped.
                              if (!lSelf || lSelf->fGeneration != lGeneration || !lSelf->fThumbnails.contains(lNode))
                                return;
                              // A null answer is replaced by the type's icon, because paint takes
                              // a null picture for one still loading.
                              lSelf->fThumbnails.insert(lNode,
                                                        pImage.isNull() ? TypeIconThumbnail(lItem, lSize) : pImage);
                              lSelf->viewport()->update();
                            });
}

void TListThumbnailView::wheelEvent(QWheelEvent* pEvent)
{
  if (!pEvent->modifiers().testFlag(Qt::ControlModifier)) {
    QListView::wheelEvent(pEvent);
    return;
  }
  const int lDelta = pEvent->angleDelta().y();
  // One event is one step, however large its delta. A delta of 0 also computes a step here, but it
  // is discarded below.
  TThumbnailMode lMode = ZoomedThumbnailMode(fMode, lDelta > 0);
  // Zooming out from verySmall yields disabled, which the grid cannot show by itself. Set back to
  // verySmall it equals fMode, and the event is ignored as at the upper end.
  if (lMode == TThumbnailMode::disabled)
    lMode = TThumbnailMode::verySmall;
  if (lDelta == 0 || lMode == fMode) {
    pEvent->ignore();
    return;
  }
  SetThumbnailMode(lMode);
  pEvent->accept();
}

// ---- items -----------------------------------------------------------------------------------

TThumbnailDelegate::TThumbnailDelegate(TListThumbnailView* pView)
    : QStyledItemDelegate(pView)
    , fView(pView)
{
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
  const int lEdge = fView->ItemEdge();
  return QSize(lEdge, lEdge);
}

QWidget* TThumbnailDelegate::createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption,
                                          const QModelIndex& pIndex) const
{
  TNameEditDelegate* lNames = fView->NameEditor();
  // The grid shows the model's main column while the name editor works on its own, so the index is
  // moved there, as in the two methods below. A null result means that no edit opens.
  return lNames ? lNames->createEditor(pParent, pOption, pIndex.siblingAtColumn(lNames->NameColumn())) : nullptr;
}

void TThumbnailDelegate::setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const
{
  if (TNameEditDelegate* lNames = fView->NameEditor())
    lNames->setEditorData(pEditor, pIndex.siblingAtColumn(lNames->NameColumn()));
}

void TThumbnailDelegate::setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const
{
  if (TNameEditDelegate* lNames = fView->NameEditor())
    lNames->setModelData(pEditor, pModel, pIndex.siblingAtColumn(lNames->NameColumn()));
}

void TThumbnailDelegate::updateEditorGeometry(QWidget* pEditor, const QStyleOptionViewItem& pOption,
                                              const QModelIndex& pIndex) const
{
  // Over the caption, from the item's left: as wide as the item, or the name and the
  // edit's frame when that is wider.
  const QRect lItem = pOption.rect;
  const int lCaptionHeight = ScaleValue(fView, cThumbnailCaptionHeight);
  const QString lName = pIndex.data(Qt::EditRole).toString();
  const int lWidth =
      std::max(lItem.width(), pEditor->fontMetrics().horizontalAdvance(lName) + ScaleValue(fView, cCaptionEditFrame));
  const int lHeight = std::max(pEditor->sizeHint().height(), lCaptionHeight);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. For an item 130 high at
  // the top, 129 + 1 - 24 = 106. An editor taller than the caption reaches below the item.
  pEditor->setGeometry(lItem.left(), lItem.bottom() + 1 - lCaptionHeight, lWidth, lHeight);
}

void TThumbnailDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
  QStyleOptionViewItem lOption = pOption;
  initStyleOption(&lOption, pIndex);
  // The caption is saved before the text is cleared. The style then draws just the item's panel,
  // and picture and caption are painted on top by hand.
  const QString lCaption = lOption.text;
  lOption.text.clear();
  lOption.icon = QIcon();
  QStyle* lStyle = fView->style();
  // The whole item carries the selection and focus (palette roles), not only its text.
  lOption.showDecorationSelected = true;
  lStyle->drawPrimitive(QStyle::PE_PanelItemViewItem, &lOption, pPainter, fView);

  const QRect lItem = pOption.rect;
  const int lCaptionHeight = ScaleValue(fView, cThumbnailCaptionHeight);
  const QRect lCaptionRect(lItem.left() + 2, lItem.bottom() - lCaptionHeight, lItem.width() - 4, lCaptionHeight);
  // At a scale of 1 a medium item leaves 130 - 34 = 96 across and 130 - 10 - 24 = 96 down: a
  // square of the size RequestThumbnail asks for.
  const QRect lPictureRect =
      lItem.adjusted(ScaleValue(fView, cThumbnailSideMargin), ScaleValue(fView, cThumbnailTopMargin),
                     -ScaleValue(fView, cThumbnailSideMargin), -lCaptionHeight);
  const bool lSelected = lOption.state.testFlag(QStyle::State_Selected);
  pPainter->save();
  // Asked before it is read, so a type icon or an immediate answer already shows in this paint.
  fView->RequestThumbnail(pIndex);
  const QImage lPicture = fView->ThumbnailOf(pIndex);
  if (lPicture.isNull()) {
    pPainter->setPen(lOption.palette.color(QPalette::Link));
    pPainter->drawText(lPictureRect, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Loading..."));
  } else {
    // The picture is fitted, centred across and set on the bottom edge. In a 96 x 96 area spanning
    // rows 10 to 105, a 200 x 100 picture becomes 96 x 48 and starts at 105 - 48 + 1 = 58.
    const QSize lSize = lPicture.size().scaled(lPictureRect.size(), Qt::KeepAspectRatio);
    const QRect lTarget(lPictureRect.left() + (lPictureRect.width() - lSize.width()) / 2,
                        lPictureRect.bottom() - lSize.height() + 1, lSize.width(), lSize.height());
    pPainter->drawImage(lTarget, lPicture);
  }
  // Set before the matches are painted, because PaintCaptionMatches measures the caption with the
  // painter's font.
  pPainter->setFont(lOption.font);
  const QString lShown = lOption.fontMetrics.elidedText(lCaption, Qt::ElideMiddle, lCaptionRect.width());
  // Match positions refer to the full caption and would be off in a shortened one. The boxes come
  // before the text so that they lie behind it.
  if (lShown == lCaption)
    PaintCaptionMatches(*pPainter, lCaption, lCaptionRect, pIndex);
  pPainter->setPen(lOption.palette.color(lSelected ? QPalette::HighlightedText : QPalette::Text));
  pPainter->drawText(lCaptionRect, Qt::AlignCenter, lShown);
  pPainter->restore();
}

void TThumbnailDelegate::PaintCaptionMatches(QPainter& pPainter, const QString& pCaption, const QRect& pCaptionRect,
                                             const QModelIndex& pIndex) const
{
  IHighlightProvider* lProvider = fView->HighlightProvider();
  if (!lProvider)
    return;
  const Ref<IMetaDataFormatter> lItem = Supports<IMetaDataFormatter>(TListPresenterView::ElementOf(pIndex));
  if (!lItem)
    return;
  const THighlightPositions lRuns =
      lProvider->GetHighlightPositions(lItem.get(), fView->ListModel()->Cells()->GetColumnId(pIndex.column()));
  if (lRuns.IsEmpty())
    return;
  // The caption is centred: the boxes start where its text does.
  const int lWidth = qRound(QFontMetricsF(pPainter.font()).horizontalAdvance(pCaption));
  // In a caption area starting at 2 and 126 wide, a text 100 wide starts at 2 + (126 - 100) / 2 =
  // 15.
  const QRect lTextRect(pCaptionRect.left() + (pCaptionRect.width() - lWidth) / 2, pCaptionRect.top(), lWidth,
                        pCaptionRect.height());
  DrawHighlightBoxes(pPainter, pCaption, lRuns, lTextRect);
}

// ---- the pane --------------------------------------------------------------------------------

namespace {

// The pane as its presenter's IThumbnailView; nothing once the pane is gone.
class TPaneThumbnailView : public TInterfacedObject, public virtual IThumbnailView
{
public:
  explicit TPaneThumbnailView(TListPresenterPane* pPane)
      : fPane(pPane)
  {
  }
  TThumbnailMode GetThumbnailMode() const override { return fPane ? fPane->ThumbnailMode() : TThumbnailMode::disabled; }
  void SetThumbnailMode(TThumbnailMode pMode) override
  {
    if (fPane)
      fPane->SetThumbnailMode(pMode);
  }

private:
  QPointer<TListPresenterPane> fPane;
};

} // namespace

TListPresenterPane::TListPresenterPane(const Ref<IListPresenterCells>& pCells, QWidget* pParent)
    : QWidget(pParent)
    , fList(new TListPresenterView(pCells, this))
    , fStack(new QStackedWidget(this))
    , fToggle(new TQivThumbnailToggleButton(this))
{
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->addWidget(fStack);
  // The first page added becomes the current one, so the pane starts on the list.
  fStack->addWidget(fList);
  connect(fToggle, &TQivThumbnailToggleButton::LeftButtonClicked, this,
          [this] { SetThumbnailMode(TThumbnailMode::disabled); });
  connect(fToggle, &TQivThumbnailToggleButton::RightButtonClicked, this,
          [this] { SetThumbnailMode(TThumbnailMode::large); });
  // Wheel events over the rows reach the viewport, not the list widget around it.
  fList->viewport()->installEventFilter(this);
  if (const Ref<IListPresenterLook> lLook = Supports<IListPresenterLook>(pCells))
    fPresenterID = lLook->GetListPresenterID();
  fHost = Supports<IThumbnailViewHost>(pCells);
  if (fHost) {
    fPresenterView = Make<TPaneThumbnailView>(this);
    fHost->SetThumbnailView(fPresenterView);
  }
  // Needed separately, since SetThumbnailMode returns early when the stored mode is disabled and
  // would leave the button unplaced. The mode itself comes last because it needs the presenter id
  // and the button.
  PlaceToggle();
  SetThumbnailMode(StoredThumbnailMode(fPresenterID));
}

TListPresenterPane::~TListPresenterPane()
{
  // Another pane of the presenter may have taken its thumbnails over.
  if (fHost && fHost->GetThumbnailView() == fPresenterView)
    fHost->SetThumbnailView(nullptr);
}

TThumbnailMode TListPresenterPane::StoredThumbnailMode(const TPresenterID& pPresenterID)
{
  TQIVDiskSpaceGlobalOptions* lSettings = ThumbnailModeSettings();
  int32_t lMode = 0;
  if (pPresenterID.isNull() || !lSettings || !lSettings->ThumbnailModes()->TryGetValue(pPresenterID, lMode))
    return TThumbnailMode::disabled;
  // A value the modes do not have (a damaged file) is the list.
  return lMode > 0 && lMode <= static_cast<int32_t>(TThumbnailMode::veryLarge) ? static_cast<TThumbnailMode>(lMode)
                                                                               : TThumbnailMode::disabled;
}

void TListPresenterPane::RememberThumbnailMode()
{
  // The list is stored as well, as 0, so going back to it replaces a remembered size. Without
  // settings or a presenter id nothing is kept.
  if (TQIVDiskSpaceGlobalOptions* lSettings = ThumbnailModeSettings(); lSettings && !fPresenterID.isNull())
    lSettings->ThumbnailModes()->AddOrSetValue(fPresenterID, static_cast<int32_t>(ThumbnailMode()));
}

void TListPresenterPane::ZoomThumbnails(bool pIn)
{
  SetThumbnailMode(ZoomedThumbnailMode(ThumbnailMode(), pIn));
}

void TListPresenterPane::SetSupportsThumbnailView(bool pValue)
{
  if (fSupportsThumbnailView == pValue)
    return;
  // SetThumbnailMode does nothing while support is off. The return to the list therefore comes
  // before the flag is cleared, and the stored mode is applied after the flag is set.
  if (!pValue)
    SetThumbnailMode(TThumbnailMode::disabled);
  fSupportsThumbnailView = pValue;
  fToggle->setVisible(pValue);
  if (pValue)
    SetThumbnailMode(StoredThumbnailMode(fPresenterID));
  PlaceToggle();
}

bool TListPresenterPane::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pEvent->type() != QEvent::Wheel || pWatched != fList->viewport())
    return QWidget::eventFilter(pWatched, pEvent);
  auto* lWheel = static_cast<QWheelEvent*>(pEvent);
  const int lDelta = lWheel->angleDelta().y();
  // Returning false leaves the event to the list, which scrolls as usual.
  if (!fSupportsThumbnailView || !lWheel->modifiers().testFlag(Qt::ControlModifier) || lDelta == 0)
    return false;
  // The switch runs after the wheel event, never inside it.
  const bool lIn = lDelta > 0;
  // Each step starts from the mode shown when it runs, so two quick events over the list lead to
  // verySmall and then small. Zooming out of the list changes nothing. Qt drops the call if the
  // pane is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, lIn] { ZoomThumbnails(lIn); }, Qt::QueuedConnection);
  lWheel->accept();
  return true;
}

TThumbnailMode TListPresenterPane::ThumbnailMode() const
{
  // The grid keeps its last size while the list is in front, so its own mode counts only when it
  // is the current page.
  return fThumbnails && fStack->currentWidget() == fThumbnails ? fThumbnails->ThumbnailMode()
                                                               : TThumbnailMode::disabled;
}

void TListPresenterPane::SetThumbnailMode(TThumbnailMode pMode)
{
  if (!fSupportsThumbnailView || pMode == ThumbnailMode())
    return;
  if (pMode != TThumbnailMode::disabled) {
    if (!fThumbnails) {
      fThumbnails = new TListThumbnailView(fList->ListModel(), fList->selectionModel(), fStack);
      fThumbnails->SetThumbnailSource(fSource);
      fThumbnails->SetHighlightCells(fList->CellDelegate());
      fThumbnails->SetNameEditor(fList->NameEditor());
      fList->SetThumbnailView(fThumbnails);
      connect(fThumbnails, &TListThumbnailView::RenameRequested, fList, &TListPresenterView::RenameSelected);
      fStack->addWidget(fThumbnails);
      // Its own Ctrl+wheel steps are the list's mode too.
      connect(fThumbnails, &TListThumbnailView::ThumbnailModeChanged, this, [this] {
        PlaceToggle();
        RememberThumbnailMode();
        // Set while the method below resizes the grid. The list may still be the current page
        // then, and ThumbnailMode() would report disabled; the signal at the method's end reports
        // the change once.
        if (!fSwitching)
          Q_EMIT ThumbnailModeChanged(ThumbnailMode());
      });
    }
    fSwitching = true;
    fThumbnails->SetThumbnailMode(pMode);
    fSwitching = false;
    fStack->setCurrentWidget(fThumbnails);
  } else
    fStack->setCurrentWidget(fList);
  // These run for each change, because the grid's own signal may come before the page switch or
  // not at all. A new grid is already medium, so a first switch to medium is reported from here
  // alone.
  PlaceToggle();
  RememberThumbnailMode();
  Q_EMIT ThumbnailModeChanged(ThumbnailMode());
}

void TListPresenterPane::SetThumbnailSource(const Ref<IThumbnailSource>& pSource)
{
  // Kept for a grid that is made later.
  fSource = pSource;
  if (fThumbnails)
    fThumbnails->SetThumbnailSource(pSource);
}

void TListPresenterPane::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  PlaceToggle();
}

// The button belongs to no layout, so it has to be placed again after a resize or a change of page
// or mode.
void TListPresenterPane::PlaceToggle()
{
  fToggle->SetMode(ThumbnailMode());
  const auto* lShown = qobject_cast<const QAbstractScrollArea*>(fStack->currentWidget());
  const int lMargin = ScaleValue(this, cThumbnailToggleMargin);
  const int lVertical = lShown && lShown->verticalScrollBar()->isVisible() ? lShown->verticalScrollBar()->width() : 0;
  const int lHorizontal =
      lShown && lShown->horizontalScrollBar()->isVisible() ? lShown->horizontalScrollBar()->height() : 0;
  // In a 400 x 300 pane with a 40 x 20 button, a margin of 3 and a vertical scroll bar 16 wide,
  // the button goes to 341, 277.
  fToggle->move(width() - lMargin - fToggle->width() - lVertical, height() - fToggle->height() - lMargin - lHorizontal);
  // The button and the stack are siblings, so it is raised to stay above the pages.
  fToggle->raise();
}

/*
 * Shows a presenter's virtual tree as a table, and lays a tree form over that table once rows have
 * members. Both forms share one model, one selection model and one cell delegate, so selection,
 * highlighting and name editing work alike in each. Header changes go into the presenter's column
 * set and back out to both headers, with fApplying marking changes the code makes itself.
 * Selection is mirrored between view and tree in both directions, with fMirroring stopping the
 * echo. Row signals of the model decide which form shows and queue the fitting of column widths.
 */
#include "gui/foundation/Qiv.UI.ListPresenterView.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.ColumnSelection.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.FolderPreviewHover.h"
#include "gui/foundation/Qiv.UI.ListHeader.h"
#include "gui/foundation/Qiv.UI.ListRowLook.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/foundation/Qiv.UI.ViewPicture.h"
#include "gui/foundation/Qiv.UI.VirtualTree.h"
#include "model/Qiv.ModelSettings.Changes.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"
#include "presenters/framework/Korvalin.OptionsHints.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "settings/Qiv.VizoZorerEvorizizuz.UITypes.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <mutex>

namespace {

// Rows a repaint may name for the selection to be compared row by row; a longer range
// (a whole list after an update bracket) compares the counts first.
constexpr int cRowWiseSelectionCheck = 4096;

// Shares are millionths (1,000,000 = 100 %).
constexpr double cShareUnit = 1000000.0;

// The header of either form: the captions at the left, no highlight of the selected
// rows' sections, and the master check box of the check boxes.
TVTHeaderEx* MakeListHeader(QWidget* pParent)
{
  auto* lHeader = new TVTHeaderEx(pParent);
  lHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lHeader->setHighlightSections(false);
  return lHeader;
}

// The tree form: a tree control that draws the list's row colours in the indentation of
// member rows and beside and below the rows (Qiv.UI.ListRowLook.h).
class TListTreeForm : public TDirectoryTreeControl
{
public:
  using TDirectoryTreeControl::TDirectoryTreeControl;

protected:
  // The branch area goes down first, so that the expand marks drawn by the base class lie on top
  // of it.
  void drawBranches(QPainter* pPainter, const QRect& pRect, const QModelIndex& pIndex) const override
  {
    PaintListBranchArea(*pPainter, pRect, pIndex, palette());
    TDirectoryTreeControl::drawBranches(pPainter, pRect, pIndex);
  }
  void paintEvent(QPaintEvent* pEvent) override
  {
    // The base class has to finish before a second painter is opened on the viewport, and the
    // stripes are meant for the space its rows leave. indexBelow walks the visible rows, members
    // included, where the table form simply counts up.
    TDirectoryTreeControl::paintEvent(pEvent);
    QPainter lPainter(viewport());
    PaintListRowStripes(lPainter, *this, *header(), [this](const QModelIndex& pRow) { return indexBelow(pRow); });
  }
};

// The tree form's delegate: paints and edits through the view's cell delegate, so that
// what is set there (the highlighter, the name editor) holds for both forms; the editors'
// signals are its own, for the tree form to hear.
class TListTreeFormDelegate : public QStyledItemDelegate
{
public:
  // The cell delegate is borrowed, not owned. It has to live as long as this object, since each
  // override calls it without a check.
  TListTreeFormDelegate(const TListCellDelegate* pCells, QObject* pParent)
      : QStyledItemDelegate(pParent)
      , fCells(pCells)
  {
  }
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    fCells->paint(pPainter, pOption, pIndex);
  }
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    return fCells->sizeHint(pOption, pIndex);
  }
  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    return fCells->createEditor(pParent, pOption, pIndex);
  }
  void setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const override
  {
    fCells->setEditorData(pEditor, pIndex);
  }
  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const override
  {
    fCells->setModelData(pEditor, pModel, pIndex);
  }

private:
  const TListCellDelegate* fCells;
};

} // namespace

// ---- delegate --------------------------------------------------------------------------------

TListCellDelegate::TListCellDelegate(QObject* pParent)
    : QStyledItemDelegate(pParent)
{
}

// Three ways to draw a cell are tried in turn: the share bar, the highlighted text, then the plain
// cell. The first two return false before drawing anything when they do not apply, so the next one
// starts on an untouched cell. The group line comes last in each case and lies over the result.
void TListCellDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
  if (!PaintSizeBar(pPainter, pOption, pIndex) && !PaintHighlighted(pPainter, pOption, pIndex))
    QStyledItemDelegate::paint(pPainter, pOption, pIndex);
  PaintListGroupRowLine(*pPainter, pOption, pIndex);
}

// The list's own look is laid over an option the base class has already filled; in the reverse
// order the base class would overwrite it. The bar and the highlighted text call this too, so all
// three ways of drawing start from the same fonts and colours.
void TListCellDelegate::initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const
{
  QStyledItemDelegate::initStyleOption(pOption, pIndex);
  ApplyListRowLook(*pOption, pIndex);
}

QWidget* TListCellDelegate::createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption,
                                         const QModelIndex& pIndex) const
{
  // Without a name editor no widget is made, and the view then opens no editor for the cell.
  return fNameEditor ? fNameEditor->createEditor(pParent, pOption, pIndex) : nullptr;
}

void TListCellDelegate::setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const
{
  if (fNameEditor)
    fNameEditor->setEditorData(pEditor, pIndex);
}

void TListCellDelegate::setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const
{
  if (fNameEditor)
    fNameEditor->setModelData(pEditor, pModel, pIndex);
}

// A height of zero or less means none was set, and the row keeps the height its content asks for.
// The width always comes from the content, which FitColumnsToContent relies on when it asks a
// column for its size hint.
QSize TListCellDelegate::sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
  QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
  if (fRowHeight > 0)
    lSize.setHeight(fRowHeight);
  return lSize;
}

bool TListCellDelegate::PaintSizeBar(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                     const QModelIndex& pIndex) const
{
  const auto* lModel = qobject_cast<const TListTreeModel*>(pIndex.model());
  // Only the percent column of a TListTreeModel gets a bar. For other columns or another model the
  // caller goes on with its next way of drawing.
  if (!lModel || lModel->Cells()->GetColumnId(pIndex.column()) != Own(vt_Percent))
    return false;
  QStyleOptionViewItem lOption = pOption;
  initStyleOption(&lOption, pIndex);
  const QString lText = lOption.text;
  // The text is kept aside and emptied in the option, so that the style draws background,
  // selection and the rest of the cell but no caption. DrawPercentBar gets the text afterwards,
  // together with the bar.
  lOption.text.clear();
  // The row's own background and selection first, then the bar inside the cell.
  const QWidget* lWidget = pOption.widget;
  QStyle* lStyle = lWidget ? lWidget->style() : QApplication::style();
  lStyle->drawControl(QStyle::CE_ItemViewItem, &lOption, pPainter, lWidget);
  // The raw value counts millionths: 250,000 gives 0.25, a quarter of the bar. Values below 0 or
  // above 1,000,000 are held at an empty or a full bar, so the bar cannot leave its cell.
  const double lFraction =
      std::clamp(static_cast<double>(pIndex.data(TListTreeModel::RawValueRole).toLongLong()) / cShareUnit, 0.0, 1.0);
  pPainter->save();
  pPainter->setBrush(pOption.palette.color(QPalette::Base));
  pPainter->setPen(pOption.palette.color(QPalette::Text));
  pPainter->setFont(lOption.font);
  DrawPercentBar(*pPainter, pOption.rect.adjusted(2, 2, -2, -2), lFraction, lText);
  pPainter->restore();
  return true;
}

// Returns false, with nothing drawn, when neither source finds a run in this cell. Otherwise it
// draws the whole cell itself: the style paints everything but the text, then the text is drawn
// here, either over boxes or piece by piece.
bool TListCellDelegate::PaintHighlighted(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                         const QModelIndex& pIndex) const
{
  if (!fHighlighter && !fHighlightProvider)
    return false;
  QStyleOptionViewItem lOption = pOption;
  initStyleOption(&lOption, pIndex);
  // The runs of the filter expression go before those of the highlighter.
  THighlightPositions lRuns;
  if (fHighlightProvider) {
    // The filter expression is matched against the element and the column, not against the shown
    // text, so a row whose element offers no IMetaDataFormatter gets no runs here and is left to
    // the highlighter.
    const auto* lModel = qobject_cast<const TListTreeModel*>(pIndex.model());
    const Ref<IMetaDataFormatter> lItem = Supports<IMetaDataFormatter>(TListPresenterView::ElementOf(pIndex));
    if (lModel && lItem)
      lRuns = fHighlightProvider->GetHighlightPositions(lItem.get(), lModel->Cells()->GetColumnId(pIndex.column()));
  }
  const bool lBoxes = !lRuns.IsEmpty();
  TTextMatches lMatches;
  // The highlighter is asked only when the expression gave no runs; the two kinds of marking are
  // not mixed in one cell.
  if (!lBoxes && fHighlighter)
    lMatches = fHighlighter(lOption.text);
  if (!lBoxes && lMatches.isEmpty())
    return false;
  const QString lText = lOption.text;
  lOption.text.clear();
  const QWidget* lWidget = pOption.widget;
  QStyle* lStyle = lWidget ? lWidget->style() : QApplication::style();
  lStyle->drawControl(QStyle::CE_ItemViewItem, &lOption, pPainter, lWidget);
  const QRect lTextRect = lStyle->subElementRect(QStyle::SE_ItemViewItemText, &lOption, lWidget).adjusted(2, 0, -2, 0);
  const bool lSelected = lOption.state.testFlag(QStyle::State_Selected);
  const QColor lTextColor = lOption.palette.color(lSelected ? QPalette::HighlightedText : QPalette::Text);
  pPainter->save();
  pPainter->setFont(lOption.font);
  // Text is drawn at its full length without being shortened, so the clip keeps a long name from
  // running into the next column.
  pPainter->setClipRect(lTextRect);
  if (lBoxes) {
    // The boxes behind the runs, then the text over them in its own colour.
    DrawHighlightBoxes(*pPainter, lText, lRuns, lTextRect);
    pPainter->setPen(lTextColor);
    pPainter->drawText(lTextRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, lText);
    pPainter->restore();
    return true;
  }
  const QFontMetrics lMetrics(lOption.font);
  // Matches are drawn as the palette's link colour on a frame of it, plain text between.
  int lPosition = 0;
  int x = lTextRect.left();
  // Draws one piece of the text at x and moves x on by the width of that piece, so the calls have
  // to come from left to right. A piece of no length draws nothing, which lets the loop below pass
  // empty gaps without checking.
  auto lDraw = [&](int pFrom, int pLength, bool pMatch) {
    if (pLength <= 0)
      return;
    const QString lPart = lText.mid(pFrom, pLength);
    const int lWidth = lMetrics.horizontalAdvance(lPart);
    const QRect lPartRect(x, lTextRect.top(), lWidth, lTextRect.height());
    if (pMatch) {
      QColor lBack = lOption.palette.color(QPalette::Link);
      lBack.setAlpha(60);
      pPainter->fillRect(lPartRect, lBack);
    }
    // In a selected row a match keeps the text colour of the selection, as the link colour might
    // not be readable there; the tinted frame alone marks it.
    pPainter->setPen(pMatch && !lSelected ? lOption.palette.color(QPalette::Link) : lTextColor);
    pPainter->drawText(lPartRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, lPart);
    x += lWidth;
  };
  for (const auto& [lStart, lLength] : lMatches) {
    // Start and end are held between the end of the previous match and the end of the text, so no
    // character is drawn twice. In a text of 10, the matches (2, 3) and (4, 4) give plain 0 to 2,
    // a match 2 to 5, then the second match cut to 5 to 8; the call after the loop draws 8 to 10
    // as plain text.
    const int lFrom = std::clamp(lStart, lPosition, static_cast<int>(lText.size()));
    const int lTo = std::clamp(lStart + lLength, lFrom, static_cast<int>(lText.size()));
    lDraw(lPosition, lFrom - lPosition, false);
    lDraw(lFrom, lTo - lFrom, true);
    lPosition = lTo;
  }
  lDraw(lPosition, static_cast<int>(lText.size()) - lPosition, false);
  pPainter->restore();
  return true;
}

// ---- view ------------------------------------------------------------------------------------

namespace {

// A list shown in groups: its rows are those of the tree form over it, which assistive
// programs reach as the list's child (a table's own children are its cells only). An empty
// list whose text names an options page answers the same way, with the page's button as its
// child.
class TGroupedListAccessible : public QAccessibleWidget
{
public:
  explicit TGroupedListAccessible(TListPresenterView* pView)
      : QAccessibleWidget(pView, QAccessible::Grouping)
  {
  }

  // Works out the one child anew on each call, because it changes as the list is grouped or its
  // hint button comes and goes. The tree form goes before the button. A null result means the list
  // has no child at the moment; the methods below all go through here, so their answers agree.
  QAccessibleInterface* StandIn() const
  {
    const auto* lView = static_cast<TListPresenterView*>(widget());
    QWidget* lChild = lView->TreeForm();
    if (!lChild && lView->OptionsHintButton() && lView->OptionsHintButton()->isVisible())
      lChild = lView->OptionsHintButton();
    return lChild ? QAccessible::queryAccessibleInterface(lChild) : nullptr;
  }
  int childCount() const override { return StandIn() ? 1 : 0; }
  QAccessibleInterface* child(int pIndex) const override { return pIndex == 0 ? StandIn() : nullptr; }
  int indexOfChild(const QAccessibleInterface* pChild) const override { return pChild && pChild == StandIn() ? 0 : -1; }
  QAccessibleInterface* childAt(int pX, int pY) const override
  {
    QAccessibleInterface* lChild = StandIn();
    return lChild && lChild->rect().contains(pX, pY) ? lChild : nullptr;
  }
};

// Grouped lists and empty lists with an options page's button answer as above; the others
// as the tables they are (the next factory).
QAccessibleInterface* ListPresenterViewAccessibleFactory(const QString&, QObject* pObject)
{
  // Returning null hands the object on to the next factory, which is how other widgets and plain
  // tables keep their usual interface. Qt keeps an interface once it is made, so the choice taken
  // here stays until RereadAccessible drops it.
  auto* lView = qobject_cast<TListPresenterView*>(pObject);
  if (!lView)
    return nullptr;
  const bool lHintShown = lView->OptionsHintButton() && lView->OptionsHintButton()->isVisible();
  return lView->TreeForm() || lHintShown ? new TGroupedListAccessible(lView) : nullptr;
}

} // namespace

// The order matters: the model and the delegates are set first, then the header and the signals
// are bound, and only then are columns, rows and selection taken over from a tree that may already
// be filled. Such rows raise no insert signal, so they have to be looked at here.
TListPresenterView::TListPresenterView(const Ref<IListPresenterCells>& pCells, QWidget* pParent)
    : TListTableControl(pParent)
    , fModel(new TListTreeModel(pCells, this))
    , fDelegate(new TListCellDelegate(this))
    , fNameEditor(
          new TNameEditDelegate([](const QModelIndex& pIndex) { return RenamableInPlace(ElementOf(pIndex)); }, this))
    , fHeaderMenu(new QMenu(this))
{
  // Accessibility factories are registered for the whole process, so the first view installs this
  // one and later views find it in place.
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { QAccessible::installFactory(&ListPresenterViewAccessibleFactory); });
  setSortingEnabled(false); // the presenter sorts
  fDelegate->SetNameEditor(fNameEditor);
  fHighlightProvider = Make<THighlightingProvider>();
  fDelegate->SetHighlightProvider(fHighlightProvider);
  setItemDelegate(fDelegate);
  // Setting a model gives the view a new selection model. The selection signals are therefore
  // connected further down, after this call; connected earlier, they would hang on the model that
  // was replaced.
  setModel(fModel);
  setHorizontalHeader(MakeListHeader(this));
  BindHeader(horizontalHeader());
  setAccessibleName(QString());
  if (const Ref<IHasTitle> lTitle = Supports<IHasTitle>(pCells))
    setAccessibleName(lTitle->GetTitle());
  // A renamed item is told to the presenter as changed, so that its row is drawn and
  // sorted anew.
  if (const Ref<IElementObserver> lObserver = Supports<IElementObserver>(pCells))
    fNameEditor->SetRenamed([lPresenter = lObserver.get()](const Ref<IHierarchicalObject>& pObject) {
      lPresenter->Update(pObject, tvoChanged);
    });
  SetCommandHandler(PresenterCommands());
  SetBulkRenameHandler([this] { RenameSelected(); });

  fHeaderMenu->addAction(ResStr("Select visible columns..."), this, &TListPresenterView::ChooseColumns);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListPresenterView::ViewSelectionChanged);
  // The tree's focused node follows the view's current row. While the tree form shows, this still
  // works, since both forms share the selection model.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& pCurrent) {
    if (TListTree* lTree = fModel->Tree())
      lTree->SetFocusedNode(TListTreeModel::NodeOf(pCurrent));
  });
  connect(fModel, &QAbstractItemModel::dataChanged, this, &TListPresenterView::TreeRowsRepainted);
  connect(fModel, &QAbstractItemModel::layoutChanged, this, &TListPresenterView::SyncSortIndicator);
  // A row inserted under another row is what makes a list grouped, and it brings up the tree form.
  // The selection is read again because the tree may hold selected nodes which the view could not
  // show before their rows were announced.
  connect(fModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& pParent) {
    if (pParent.isValid())
      ShowTreeForm(true);
    TakeOverWholeTreeSelection();
  });
  // The table form comes back only when the last top-level row has gone. A grouped list that loses
  // just its members stays in the tree form, so it does not switch back and forth while it is
  // being refilled.
  connect(fModel, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& pParent) {
    if (!pParent.isValid() && fModel->rowCount() == 0)
      ShowTreeForm(false);
  });
  connect(fModel, &QAbstractItemModel::modelReset, this, [this] { ShowTreeForm(false); });
  // Both signals have the same signature, so one loop can connect them. The master check box
  // depends on every row, so rows coming or going can change it.
  for (const auto lRowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(fModel, lRowsChanged, this, &TListPresenterView::SyncMasterCheckbox);
  connect(fModel, &QAbstractItemModel::modelReset, this, &TListPresenterView::SyncMasterCheckbox);
  connect(fModel, &QAbstractItemModel::rowsInserted, this, &TListPresenterView::ScheduleColumnFit);
  connect(fModel, &QAbstractItemModel::modelReset, this, &TListPresenterView::ScheduleColumnFit);
  connect(fModel, &QAbstractItemModel::layoutChanged, this, &TListPresenterView::ScheduleColumnFit);
  connect(fModel, &QAbstractItemModel::dataChanged, this, &TListPresenterView::ScheduleColumnFit);
  ApplyColumns();
  // Looks for the first top-level row with members among the rows already there. ShowTreeForm sets
  // fTreeShown, which ends the loop.
  if (fModel->Tree())
    for (PVirtualNode lNode = fModel->Tree()->GetFirstChild(nullptr); lNode && !fTreeShown;
         lNode = fModel->Tree()->GetNextSibling(lNode))
      if (!lNode->Children.empty())
        ShowTreeForm(true);
  TakeOverWholeTreeSelection();
  ApplyViewOptions();
  // The list's picture is this view as it shows: the tree form while it is over the table.
  fLook = Supports<IListPresenterLook>(pCells);
  if (fLook) {
    // The picture source is handed to the presenter's side and may be asked after the view has
    // gone, so it holds a QPointer and answers null in that case. The form is chosen at each
    // request, not when the source is made.
    fPictureSource = Make<TViewPictureSource>([lView = QPointer<TListPresenterView>(this)]() -> QAbstractScrollArea* {
      if (!lView)
        return nullptr;
      if (TDirectoryTreeControl* lForm = lView->TreeForm())
        return lForm;
      return lView.data();
    });
    fLook->SetPictureView(fPictureSource);
  }
  // Changes arrive on any thread; the view takes them on its own. Queued calls to a view
  // that has gone are dropped with it.
  fSettingsChangeCookie = TModelSettingsChange::Subscribe([this](TUpdateLevel) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // "% of Parent (Size)" names the kind of size the shares are of.
          fModel->SyncCaptions();
          ApplyViewOptions();
        },
        Qt::QueuedConnection);
  });
}

// Binds a header to the view's shared handlers; it is called once for the table's header and once
// for the tree form's. The handlers that depend on the header get it captured, because the header
// shown at the time of the signal need not be the one that sent it.
void TListPresenterView::BindHeader(QHeaderView* pHeader)
{
  pHeader->setSectionsClickable(true);
  pHeader->setSectionsMovable(true);
  pHeader->setStretchLastSection(false);
  pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pHeader, &QWidget::customContextMenuRequested, this,
          [this, pHeader](const QPoint& pPos) { fHeaderMenu->popup(pHeader->mapToGlobal(pPos)); });
  connect(pHeader, &QHeaderView::sectionClicked, this, &TListPresenterView::HeaderClicked);
  if (auto* lHeader = qobject_cast<TVTHeaderEx*>(pHeader))
    connect(lHeader, &TVTHeaderEx::MasterCheckboxClicked, this, &TListPresenterView::CheckAllRows);
  connect(pHeader, &QHeaderView::sectionResized, this,
          [this, pHeader](int pSection, int, int pNewSize) { SectionResized(pHeader, pSection, pNewSize); });
  // A move made by ApplyColumns itself is skipped, or half-applied orders would be read back into
  // the set. A user's move passes true on to the presenter, while a resize passes false.
  connect(pHeader, &QHeaderView::sectionMoved, this, [this] {
    if (!fApplying)
      HeaderColumnsTaken(true);
  });
}

// Gives the handler that sends shell commands to the presenter, or null when the presenter takes
// none. Both forms ask for their own copy, so a command acts on the same selected rows whichever
// form has the focus.
TListTableControl::TCommandHandler TListPresenterView::PresenterCommands() const
{
  const Ref<IUICommandInvokable> lCommands = Supports<IUICommandInvokable>(fModel->Cells());
  if (!lCommands)
    return nullptr;
  return [lPresenter = lCommands.get()](const TShellCommand& pCommand) {
    // The view lives inside the presenter's lifetime: the model holds the presenter.
    return lPresenter->InvokeCommandOnSelected(pCommand);
  };
}

// Gives the header of the form that is shown. Reading columns back or fitting widths has to use
// this one, since the hidden form's header does not hold what the user last changed.
QHeaderView* TListPresenterView::header() const
{
  return fTreeShown ? fTreeForm->header() : horizontalHeader();
}

void TListPresenterView::keyboardSearch(const QString& pSearch)
{
  if (fTreeShown)
    fTreeForm->keyboardSearch(pSearch);
  else
    TListTableControl::keyboardSearch(pSearch);
}

// While grouped, keys go to the tree form. Qt passes a key that a widget ignores on to its parent,
// which is this view, so the same key can return here during sendEvent. fForwardingKey recognises
// it and ignores it, letting it go on to the window; without the flag the two widgets would pass
// the key to each other without end.
void TListPresenterView::keyPressEvent(QKeyEvent* pEvent)
{
  if (!fTreeShown) {
    TListTableControl::keyPressEvent(pEvent);
    return;
  }
  // A key the tree form leaves comes back here on its way to the window.
  if (fForwardingKey) {
    pEvent->ignore();
    return;
  }
  fForwardingKey = true;
  QApplication::sendEvent(fTreeForm, pEvent);
  fForwardingKey = false;
}

// Switches between the two forms and makes the tree form on its first use. Asking for the form
// already shown does nothing. Once made, the tree form is kept and only hidden, which is why other
// methods test fTreeForm for settings and fTreeShown for what the user sees.
void TListPresenterView::ShowTreeForm(bool pShow)
{
  if (pShow == fTreeShown || (!pShow && !fTreeForm))
    return;
  if (!fTreeForm) {
    fTreeForm = new TListTreeForm(this);
    fTreeForm->setObjectName(QStringLiteral("listTreeForm"));
    fTreeForm->setAllColumnsShowFocus(true);
    fTreeForm->setSortingEnabled(false);
    fTreeForm->setItemDelegate(new TListTreeFormDelegate(fDelegate, fTreeForm));
    // The shared selection model can be set only after the model: setModel gives the tree form a
    // selection model of its own, and Qt expects both to work on the same item model.
    fTreeForm->setModel(fModel);
    fTreeForm->setHeader(MakeListHeader(fTreeForm));
    fTreeForm->setSelectionModel(selectionModel());
    fTreeForm->SetCommandHandler(PresenterCommands());
    fTreeForm->SetBulkRenameHandler([this] { RenameSelected(); });
    BindHeader(fTreeForm->header());
    // The managers may have been set before the list was first grouped. They were remembered then,
    // and the new form gets its own bindings from them here.
    if (fDragManager)
      fTreeDragDrop = new TViewDragDrop(fTreeForm, fDragManager, &TListPresenterView::ElementOf,
                                        Supports<IBackgroundDroppable>(fModel->Cells()));
    if (fPreviewManager)
      fTreeFolderPreview = new TFolderPreviewHover(fTreeForm, &TListPresenterView::ElementOf, fPreviewManager);
  }
  // Read before the visibility changes, because hiding a focused widget takes the focus away from
  // it.
  const bool lHadFocus = hasFocus() || fTreeForm->hasFocus();
  fTreeShown = pShow;
  fTreeForm->setAccessibleName(accessibleName());
  fTreeForm->setGeometry(rect());
  fTreeForm->setVisible(pShow);
  if (pShow)
    fTreeForm->raise();
  // The tree form stands in for the list: Tab leaves it for what follows the list, so it
  // follows the list in the focus chain (it was made when the list was first grouped, after
  // the controls made since the list).
  setFocusProxy(nullptr);
  // The proxy is cleared before this step because setTabOrder follows focus proxies: with it still
  // set, the list would stand for the tree form, and the form would be placed after itself.
  if (pShow)
    QWidget::setTabOrder(this, fTreeForm);
  setFocusProxy(pShow ? fTreeForm : nullptr);
  // The list is read as a table or, grouped, through its tree form.
  RereadAccessible();
  if (lHadFocus)
    (pShow ? static_cast<QWidget*>(fTreeForm) : this)->setFocus();
  // The header shown now takes the column set, with what the other one gave it.
  ApplyColumns();
  SyncMasterCheckbox();
}

// Brings the master check box in line with the rows on both headers. It shows the state all rows
// have in common, or mixed as soon as one differs: checked, checked, unchecked ends at the third
// row as mixed. An empty tree gives unchecked. The walk covers the whole tree when all rows agree.
void TListPresenterView::SyncMasterCheckbox()
{
  TListTree* const lTree = fModel->Tree();
  if (fCheckingAll || !lTree)
    return;
  const bool lShown = lTree->CheckSupport();
  TCheckState lState = csUncheckedNormal;
  if (lShown)
    if (PVirtualNode lNode = lTree->GetFirst()) {
      lState = lNode->CheckState;
      for (lNode = lTree->GetNext(lNode); lNode && lState != csMixedNormal; lNode = lTree->GetNext(lNode))
        if (lNode->CheckState != lState)
          lState = csMixedNormal;
    }
  for (QHeaderView* const lHeader : {static_cast<QHeaderView*>(horizontalHeader()),
                                     fTreeForm ? fTreeForm->header() : static_cast<QHeaderView*>(nullptr)})
    if (auto* lMaster = qobject_cast<TVTHeaderEx*>(lHeader)) {
      lMaster->SetMasterColumn(lTree->MainColumn());
      lMaster->SetHasMasterCheckbox(lShown);
      lMaster->SetMasterCheckState(lState);
    }
}

// Gives every row the state clicked in the master check box, except rows whose state is
// csUncheckedDisabled or a later one; those keep theirs, so the box may show mixed afterwards.
void TListPresenterView::CheckAllRows(TCheckState pState)
{
  TListTree* const lTree = fModel->Tree();
  if (!lTree || !lTree->CheckSupport())
    return;
  // Keeps signals raised during the loop from walking the whole tree again for each row. The flag
  // is cleared only after EndUpdate, as that call can still send repaints, and a single sync then
  // follows.
  fCheckingAll = true;
  lTree->BeginUpdate();
  for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNext(lNode))
    if (lNode->CheckState < csUncheckedDisabled)
      lTree->SetCheckState(lNode, pState);
  lTree->EndUpdate();
  fCheckingAll = false;
  SyncMasterCheckbox();
}

TListPresenterView::~TListPresenterView()
{
  // The subscribed callback captures this view, so it has to be withdrawn before the view's
  // members go.
  TModelSettingsChange::Unsubscribe(fSettingsChangeCookie);
  // Another view of the presenter may have taken the picture over.
  if (fLook && fLook->GetPictureView() == fPictureSource)
    fLook->SetPictureView(nullptr);
}

void* TListPresenterView::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return pQuery.Cast(this);
}

void TListPresenterView::SetHighlighting(THighlight pValue)
{
  if (pValue == fHighlighting)
    return;
  fHighlighting = pValue;
  // Any value but hlDefault takes the provider away from the delegate. The view keeps the provider
  // and its expression, so going back to hlDefault shows the same runs again without setting them
  // anew.
  fDelegate->SetHighlightProvider(pValue == hlDefault ? fHighlightProvider : nullptr);
  viewport()->update();
  if (fTreeForm)
    fTreeForm->viewport()->update();
}

void TListPresenterView::SetHighlightExpression(const Ref<IExpression>& pExpression)
{
  fHighlightProvider->SetExpression(pExpression);
  viewport()->update();
  if (fTreeForm)
    fTreeForm->viewport()->update();
}

void TListPresenterView::ApplyViewOptions()
{
  SyncMasterCheckbox();
  // The height comes from the touch setting and is scaled for this view. The delegate holds it for
  // both forms, so comparing with the delegate tells whether the rows need a new layout.
  const int lHeight = ScaleValue(this, TTouchModeHelper::GetNodeHeight(TModelSettings::Current()->TouchMode));
  if (lHeight == fDelegate->RowHeight())
    return;
  fDelegate->SetRowHeight(lHeight);
  // Drags start manually while the desktop is in tablet mode, whatever the touch setting.
  const bool lManualDrags = IsTabletModeEnabled();
  for (TViewDragDrop* lBinding : {fDragDrop, fTreeDragDrop})
    if (lBinding)
      lBinding->SetManualDragStart(lManualDrags);
  horizontalHeader()->setMinimumHeight(lHeight + 1);
  FitRowHeight();
  scheduleDelayedItemsLayout();
  if (fTreeForm) {
    fTreeForm->header()->setMinimumHeight(lHeight + 1);
    fTreeForm->doItemsLayout();
  }
}

// Several selected rows open the bulk renamer, a single one is edited in place, and none does
// nothing. In-place editing goes to the thumbnail view while that is visible, otherwise to the
// form that is shown.
void TListPresenterView::RenameSelected()
{
  const QModelIndexList lSelected = selectionModel()->selectedRows();
  if (lSelected.size() > 1) {
    ShowBulkRenamer(TVTCommonEvents<IHierarchicalObject>::GetSelection(fModel->Tree()));
    return;
  }
  if (lSelected.isEmpty())
    return;
  if (fThumbnailView && fThumbnailView->isVisible()) {
    fThumbnailView->RenameCurrentSelected();
    return;
  }
  QAbstractItemView* const lShown = fTreeShown ? static_cast<QAbstractItemView*>(fTreeForm) : this;
  // selectedRows gives indexes of column 0, whereas the editor belongs to the Name column, which
  // may be another one.
  const QModelIndex lIndex = lSelected.constFirst().siblingAtColumn(NameColumn());
  lShown->setCurrentIndex(lIndex);
  lShown->edit(lIndex);
}

void TListPresenterView::SetThumbnailView(TListThumbnailView* pView)
{
  fThumbnailView = pView;
}

Ref<IInterface> TListPresenterView::ElementOf(const QModelIndex& pIndex)
{
  const PVirtualNode lNode = TListTreeModel::NodeOf(pIndex);
  return lNode ? Ref<IInterface>(lNode->Data) : nullptr;
}

// Replaces the drag bindings of both forms; null only removes them. The manager is kept as well,
// so that a tree form made later can be bound in ShowTreeForm.
void TListPresenterView::SetDragManager(const Ref<IDragManager>& pDragManager)
{
  delete fDragDrop;
  delete fTreeDragDrop;
  fDragDrop = fTreeDragDrop = nullptr;
  fDragManager = pDragManager;
  if (pDragManager) {
    fDragDrop = new TViewDragDrop(this, pDragManager, &TListPresenterView::ElementOf,
                                  Supports<IBackgroundDroppable>(fModel->Cells()));
    if (fTreeForm)
      fTreeDragDrop = new TViewDragDrop(fTreeForm, pDragManager, &TListPresenterView::ElementOf,
                                        Supports<IBackgroundDroppable>(fModel->Cells()));
  }
}

void TListPresenterView::SetFolderPreview(const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
{
  delete fFolderPreview;
  delete fTreeFolderPreview;
  fFolderPreview = fTreeFolderPreview = nullptr;
  fPreviewManager = pManager;
  if (pManager) {
    fFolderPreview = new TFolderPreviewHover(this, &TListPresenterView::ElementOf, pManager);
    if (fTreeForm)
      fTreeFolderPreview = new TFolderPreviewHover(fTreeForm, &TListPresenterView::ElementOf, pManager);
  }
}

// Writes the column set to both headers. The model's columns are synced first because a header
// needs one section for each column of the set. Without a tree there is nothing to apply.
void TListPresenterView::ApplyColumns()
{
  TListTree* lTree = fModel->Tree();
  if (!lTree)
    return;
  const Ref<IViewTypeColumns> lColumns = fModel->Cells()->GetColumns();
  fModel->SyncColumns();
  SetNameColumn(lTree->MainColumn());
  if (fTreeForm)
    fTreeForm->SetNameColumn(lTree->MainColumn());
  // Resizing and moving sections raises the same signals as the user's mouse does. The flag keeps
  // these from being stored as a user's choice, which would also stop the automatic fitting of
  // widths.
  fApplying = true;
  ApplyColumnsToHeader(lColumns, horizontalHeader(), lTree, true);
  if (fTreeForm)
    ApplyColumnsToHeader(lColumns, fTreeForm->header(), lTree, true);
  fApplying = false;
  SyncSortIndicator();
  ScheduleColumnFit();
}

// Reads the shown header back into the set. A header that still has fewer sections than the set
// has columns is left alone, as ExtractColumnSettings would raise an error after taking over only
// part of them.
void TListPresenterView::TakeOverColumns()
{
  TListTree* lTree = fModel->Tree();
  const Ref<IViewTypeColumns> lColumns = fModel->Cells()->GetColumns();
  if (!lTree || !lColumns || header()->count() < lColumns->GetCount())
    return;
  ExtractColumnSettings(lColumns, header(), lTree);
}

// Shows the tree's sort state on both headers, or no indicator when the sort column is below 0. As
// sorting by the views is switched off, setting the indicator only draws it and does not sort the
// rows.
void TListPresenterView::SyncSortIndicator()
{
  const TListTree* lTree = fModel->Tree();
  const int lColumn = lTree ? lTree->SortColumn() : -1;
  for (QHeaderView* lHeader : {horizontalHeader(), fTreeForm ? fTreeForm->header() : nullptr}) {
    if (!lHeader)
      continue;
    lHeader->setSortIndicatorShown(lColumn >= 0);
    if (lColumn >= 0)
      lHeader->setSortIndicator(lColumn,
                                lTree->SortDirection() == sdDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
}

void TListPresenterView::HeaderClicked(int pSection)
{
  // The presenter decides what a click does to the sort state. QHeaderView has by then flipped its
  // own indicator, so the sync afterwards puts it back to what the tree really holds.
  fModel->Cells()->HeaderClick(pSection);
  SyncSortIndicator();
}

void TListPresenterView::SectionResized(QHeaderView* pHeader, int pSection, int pNewSize)
{
  if (fApplying)
    return;
  // The Name column keeps its least width.
  const int lMinimum = ScaleValue(this, cNameColumnMinWidth);
  // A size of 0 is let through because that is how Qt reports a section being hidden. For a
  // smaller width than allowed, resizeSection raises this signal again with the least width; that
  // inner call stores the columns, so this one just returns.
  if (fModel->Cells()->GetColumnId(pSection) == Own(vt_Name) && pNewSize > 0 && pNewSize < lMinimum) {
    pHeader->resizeSection(pSection, lMinimum);
    return;
  }
  // From the first resize by the user on, the widths are theirs: neither new rows nor a new window
  // size fits the columns again in this view.
  fColumnsSizedByUser = true;
  HeaderColumnsTaken(false);
}

// Several signals in a row lead to a single fit, which runs from the event loop once the model has
// finished its changes. Measuring the cells at each inserted row would be far more work.
void TListPresenterView::ScheduleColumnFit()
{
  if (fColumnFitPending || fColumnsSizedByUser)
    return;
  fColumnFitPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fColumnFitPending = false;
        FitColumnsToContent();
      },
      Qt::QueuedConnection);
}

void TListPresenterView::FitColumnsToContent()
{
  // Checked again because the user may have resized a column between the scheduling and this
  // queued call.
  if (fColumnsSizedByUser)
    return;
  QHeaderView* lHeader = header();
  QAbstractItemView* lCells = fTreeShown ? static_cast<QAbstractItemView*>(fTreeForm) : this;
  // A header's text is always shown whole; for the cells only the room the columns leave free
  // is handed out, so a narrow list does not start to scroll for them.
  fApplying = true;
  for (int lSection = 0; lSection < lHeader->count(); ++lSection)
    if (!lHeader->isSectionHidden(lSection) && lHeader->sectionSize(lSection) < lHeader->sectionSizeHint(lSection))
      lHeader->resizeSection(lSection, lHeader->sectionSizeHint(lSection));
  // The room left after the headers are whole is handed out by section index, not by visual order,
  // and columns only grow. With a viewport of 500 and a header of 420, 80 is free: a column of 100
  // that needs 150 takes 50, and the next one wanting 60 gets the remaining 30. At 0 or less no
  // cell is measured.
  int lFree = lCells->viewport()->width() - lHeader->length();
  for (int lSection = 0; lSection < lHeader->count() && lFree > 0; ++lSection) {
    if (lHeader->isSectionHidden(lSection))
      continue;
    const int lGrowth = std::min(lCells->sizeHintForColumn(lSection) - lHeader->sectionSize(lSection), lFree);
    if (lGrowth > 0) {
      lHeader->resizeSection(lSection, lHeader->sectionSize(lSection) + lGrowth);
      lFree -= lGrowth;
    }
  }
  fApplying = false;
}

bool TListPresenterView::ChooseColumns()
{
  const Ref<IViewTypeColumns> lColumns = fModel->Cells()->GetColumns();
  if (!fModel->Tree() || !lColumns)
    return false;
  const Ref<IColumnManager> lManager =
      Make<TColumnManager>(nullptr, fModel->Cells()->GetChoosableColumns(), lColumns, cmScreen, QList<TFormatId>{});
  // The dialog changes the set itself, so the callback writes the set to the headers and does not
  // read them back. Reading first would overwrite the new choice with the old layout.
  return ShowColumnSelection(this, lManager, lColumns, header(), [this] {
    ApplyColumns();
    if (const Ref<TQivDetailsListPresenter> lDetails = Supports<TQivDetailsListPresenter>(fModel->Cells()))
      lDetails->HeaderColumnsChanged(true);
  });
}

void TListPresenterView::HeaderColumnsTaken(bool pAllViews)
{
  // The set has to hold the new widths and order before the presenter is told, since it is the set
  // that the presenter shares. Presenters that are not a TQivDetailsListPresenter get the change
  // in their set without a notice.
  TakeOverColumns();
  if (const Ref<TQivDetailsListPresenter> lDetails = Supports<TQivDetailsListPresenter>(fModel->Cells()))
    lDetails->HeaderColumnsChanged(pAllViews);
}

// ---- selection -------------------------------------------------------------------------------

void TListPresenterView::ViewSelectionChanged(const QItemSelection& pSelected, const QItemSelection& pDeselected)
{
  // Carries a change made in the view over to the tree. While fMirroring is set, the change came
  // from the tree, and sending it back would be an echo.
  TListTree* lTree = fModel->Tree();
  if (fMirroring || !lTree)
    return;
  fMirroring = true;
  lTree->BeginUpdate();
  // Selection ranges are rectangles of cells, while the tree knows whole rows, so only the row
  // span counts and each node is found through column 0.
  auto lApply = [lTree](const QItemSelection& pRanges, bool pValue) {
    for (const QItemSelectionRange& lRange : pRanges)
      for (int lRow = lRange.top(); lRow <= lRange.bottom(); ++lRow)
        lTree->SetSelected(TListTreeModel::NodeOf(lRange.model()->index(lRow, 0, lRange.parent())), pValue);
  };
  lApply(pDeselected, false);
  lApply(pSelected, true);
  // The update bracket closes while fMirroring is still set, so that repaints it releases are not
  // taken as a selection change coming from the tree.
  lTree->EndUpdate();
  fMirroring = false;
}

void TListPresenterView::TreeRowsRepainted(const QModelIndex& pTopLeft, const QModelIndex& pBottomRight)
{
  // A repaint may stand for a changed check state, so the master check box is synced even when the
  // selection part below is skipped.
  SyncMasterCheckbox();
  if (fMirroring || !fModel->Tree())
    return;
  // Rows 0 to 4095 differ by 4095 and are compared one by one. From 4097 rows on, only the numbers
  // of selected rows are compared, and the whole selection is taken over when they differ.
  if (pBottomRight.row() - pTopLeft.row() < cRowWiseSelectionCheck)
    TakeOverTreeSelection(pTopLeft.parent(), pTopLeft.row(), pBottomRight.row());
  else if (fModel->Tree()->SelectedCount() != SelectedRowCount())
    TakeOverWholeTreeSelection();
}

// Collects only the rows of one parent whose state differs between tree and view. When none
// differs, the selection model is not touched, so ordinary repaints cause no selection signals.
void TListPresenterView::TakeOverTreeSelection(const QModelIndex& pParent, int pFirst, int pLast)
{
  QItemSelection lSelect;
  QItemSelection lDeselect;
  const int lLastColumn = fModel->columnCount() - 1;
  if (lLastColumn < 0)
    return;
  for (int lRow = pFirst; lRow <= pLast; ++lRow) {
    const QModelIndex lIndex = fModel->index(lRow, 0, pParent);
    const PVirtualNode lNode = TListTreeModel::NodeOf(lIndex);
    if (!lNode || lNode->Selected == selectionModel()->isRowSelected(lRow, pParent))
      continue;
    (lNode->Selected ? lSelect : lDeselect).select(lIndex, fModel->index(lRow, lLastColumn, pParent));
  }
  if (lSelect.isEmpty() && lDeselect.isEmpty())
    return;
  fMirroring = true;
  selectionModel()->select(lDeselect, QItemSelectionModel::Deselect);
  selectionModel()->select(lSelect, QItemSelectionModel::Select);
  fMirroring = false;
}

// Replaces the view's selection by the tree's. Neighbouring rows are joined into one range, as a
// range for each row would be slow in long lists: rows 2, 3, 4 and 7 of one level become 2 to 4
// and 7. ClearAndSelect also drops rows that are selected in the view alone.
void TListPresenterView::TakeOverWholeTreeSelection()
{
  TListTree* lTree = fModel->Tree();
  if (fMirroring || !lTree || fModel->columnCount() == 0)
    return;
  if (lTree->SelectedCount() == 0 && !selectionModel()->hasSelection())
    return;
  // Runs of selected rows per level, in tree order.
  QItemSelection lSelection;
  const int lLastColumn = fModel->columnCount() - 1;
  PVirtualNode lRunStart = nullptr;
  PVirtualNode lRunEnd = nullptr;
  auto lCloseRun = [&] {
    if (lRunStart)
      lSelection.select(fModel->IndexOf(lRunStart), fModel->IndexOf(lRunEnd, lLastColumn));
    lRunStart = lRunEnd = nullptr;
  };
  for (PVirtualNode lNode = lTree->GetFirstSelected(); lNode; lNode = lTree->GetNextSelected(lNode)) {
    // The tree can hold nodes whose rows the model has not announced. Selecting these would use
    // indexes the view does not know; the insert signal calls this method again when they arrive.
    if (!fModel->IndexOf(lNode).isValid() || (!lNode->Parent && static_cast<int>(lNode->Index) >= fModel->rowCount()))
      continue; // not told to the view yet
    // A run goes on only under the same parent and at the very next index. A selected member
    // between two selected groups therefore ends the run, even though the groups are neighbours.
    if (lRunEnd && lRunEnd->Parent == lNode->Parent && lRunEnd->Index + 1 == lNode->Index) {
      lRunEnd = lNode;
      continue;
    }
    lCloseRun();
    lRunStart = lRunEnd = lNode;
  }
  lCloseRun();
  fMirroring = true;
  selectionModel()->select(lSelection, QItemSelectionModel::ClearAndSelect);
  fMirroring = false;
}

int TListPresenterView::SelectedRowCount() const
{
  int lCount = 0;
  // Only ranges that begin at column 0 count, so a row whose cells are spread over several ranges
  // is counted once.
  for (const QItemSelectionRange& lRange : selectionModel()->selection())
    if (lRange.left() == 0)
      lCount += lRange.height();
  return lCount;
}

// ---- painting --------------------------------------------------------------------------------

void TListPresenterView::resizeEvent(QResizeEvent* pEvent)
{
  TListTableControl::resizeEvent(pEvent);
  if (fTreeForm)
    fTreeForm->setGeometry(rect());
  // More rows may show, and a cell's need counts up to the new width.
  ScheduleColumnFit();
}

void TListPresenterView::paintEvent(QPaintEvent* pEvent)
{
  TListTableControl::paintEvent(pEvent);
  QPainter lPainter(viewport());
  PaintListRowStripes(lPainter, *this, *horizontalHeader(),
                      [this](const QModelIndex& pRow) { return fModel->index(pRow.row() + 1, 0); });
  // The message is drawn only for an empty list that has one. In all other cases the empty text
  // passed on hides a button left from an earlier message.
  const TListTree* lTree = fModel->Tree();
  if (!lTree || fModel->rowCount() > 0 || lTree->EmptyListMessage().isEmpty()) {
    SyncOptionsHint(QString(), QRect());
    return;
  }
  lPainter.setPen(palette().color(QPalette::PlaceholderText));
  QRect lDrawn;
  lPainter.drawText(viewport()->rect().adjusted(5, 5, -5, -5), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    lTree->EmptyListMessage(), &lDrawn);
  // The button is placed from here because the lower edge of the wrapped message is known only
  // after it has been drawn.
  SyncOptionsHint(lTree->EmptyListMessage(), lDrawn);
}

// Needed after each change between table, tree form and hint button, because Qt keeps the first
// interface it made for a widget. Deleting it makes Qt ask the factory again; the reorder event to
// the parent tells assistive programs to look. Without a parent no event is sent.
void TListPresenterView::RereadAccessible()
{
  // The interface made for the other form goes, and assistive programs read the list again.
  if (QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(this)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(lAccessible));
    if (QWidget* lParent = parentWidget()) {
      QAccessibleEvent lEvent(lParent, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&lEvent);
    }
  }
}

// Shows, updates or hides the button for the options page named in the message. It runs on each
// paint, so texts, geometry and visibility are set only where they differ; setting them each time
// could call for another paint without end.
void TListPresenterView::SyncOptionsHint(const QString& pMessage, const QRect& pMessageRect)
{
  const TOptionsHint* lHint = HasOptionsUI() ? OptionsHintIn(pMessage) : nullptr;
  if (!lHint) {
    if (fOptionsHintButton && fOptionsHintButton->isVisible()) {
      fOptionsHintButton->hide();
      RereadAccessible();
    }
    return;
  }
  if (!fOptionsHintButton) {
    fOptionsHintButton = new QPushButton(viewport());
    fOptionsHintButton->setObjectName(QStringLiteral("OptionsHintButton"));
    // The page is read at the moment of the click, so the one button serves whichever hint was
    // shown last.
    connect(fOptionsHintButton, &QPushButton::clicked, this, [this] { ShowOptionsPage(fOptionsHintPage); });
    QWidget::setTabOrder(this, fOptionsHintButton);
  }
  fOptionsHintPage = lHint->Page;
  const QString lCaption = OptionsHintCommandCaption(*lHint);
  if (fOptionsHintButton->text() != lCaption) {
    fOptionsHintButton->setText(lCaption);
    fOptionsHintButton->setAccessibleName(lCaption);
  }
  fOptionsHintButton->setAccessibleDescription(lHint->Text);
  const QSize lSize = fOptionsHintButton->sizeHint();
  // The button is a child of the viewport, so it shares its coordinates with the drawn message. A
  // message whose last line ends at 40 puts the top of the button at 48.
  const QRect lGeometry(QPoint(5, pMessageRect.bottom() + 8), lSize);
  if (fOptionsHintButton->geometry() != lGeometry)
    fOptionsHintButton->setGeometry(lGeometry);
  if (!fOptionsHintButton->isVisible()) {
    fOptionsHintButton->show();
    RereadAccessible();
  }
}

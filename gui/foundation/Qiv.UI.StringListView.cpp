/*
 * Builds a captioned list with a hand-placed button bar and lets the user reorder its entries.
 * Button clicks and drops on the list's viewport end in the MoveSelection methods, which work on
 * the view's current selection, shift nodes inside its model and then refresh the button states.
 * Add, Delete and Menu clicks are passed on as signals. Pictures and bar position are set on show,
 * then renewed on palette or style changes and on resizing or button visibility changes
 * respectively.
 */
#include "gui/foundation/Qiv.UI.StringListView.h"

#include "core/base/Qiv.Graphics.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.GroupBox.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The width of the button bar: the visible buttons and a frame pixel on each side.
int StringListButtonBarWidth(int pVisibleButtons)
{
  // Five visible buttons give 5 * 27 + 2 = 137 pixels, three give 83.
  return pVisibleButtons * TQivStringListView::cButtonSize + 2;
}

// Tells whether the widget's window colour counts as dark. The colour is packed with red in the
// lowest byte and blue in the third: red 0x20, green 0x40, blue 0x80 become 0x804020.
bool StringListPaletteIsDark(const QWidget* pWidget)
{
  const QColor lWindow = pWidget->palette().color(QPalette::Window);
  return TColorHelper::IsDark(static_cast<TColor>(lWindow.red()) | (static_cast<TColor>(lWindow.green()) << 8) |
                              (static_cast<TColor>(lWindow.blue()) << 16));
}

} // namespace

TQivStringListView::TQivStringListView(QWidget* pParent)
    : QWidget(pParent)
{
  auto* lOuter = new QVBoxLayout(this);
  lOuter->setContentsMargins(9, 0, 0, 9);
  fGroupBox = new TQivGroupBox(ResStr("Insert Caption"), this);
  fGroupBox->SetAutoSize(false);
  lOuter->addWidget(fGroupBox);
  auto* lGroupLayout = new QVBoxLayout(fGroupBox);
  fContentPanel = new TQivRoundablePanel(fGroupBox);
  lGroupLayout->addWidget(fContentPanel);
  auto* lContentLayout = new QVBoxLayout(fContentPanel);
  lContentLayout->setContentsMargins(2, 2, 2, 2);
  fListView = new TVirtualStringTreeEx(fContentPanel);
  fListView->setObjectName(QStringLiteral("StringList_View"));
  fListView->setHeaderHidden(true);
  fListView->setRootIsDecorated(false);
  fListView->setFrameShape(QFrame::NoFrame);
  fListView->setDragEnabled(true);
  fListView->setAcceptDrops(true);
  fListView->viewport()->setAcceptDrops(true);
  fListView->setDropIndicatorShown(true);
  fListView->setDragDropMode(QAbstractItemView::DragDrop);
  // The filter sits on the viewport, not the view, because drag and drop events of an item view
  // arrive there.
  fListView->viewport()->installEventFilter(this);
  lContentLayout->addWidget(fListView);

  // The bar is a sibling of the group box and is not added to the outer layout, so AlignButtons
  // can lay it over the group box's corner.
  fButtonPanel = new QWidget(this);
  auto* lButtons = new QHBoxLayout(fButtonPanel);
  lButtons->setContentsMargins(1, 1, 1, 1);
  lButtons->setSpacing(0);
  fButtonAdd = MakeButton(ResStr("Add"));
  fButtonDelete = MakeButton(ResStr("Delete"));
  fMoveUpButton = MakeButton(ResStr("Move up"));
  fMoveDownButton = MakeButton(ResStr("Move down"));
  fMenuButton = MakeButton(ResStr("Menu"));
  for (TQivSpeedButton* lButton : {fButtonAdd, fButtonDelete, fMoveUpButton, fMoveDownButton, fMenuButton})
    lButtons->addWidget(lButton);
  // Nothing is selected yet, so the three buttons that act on a selection start disabled.
  fButtonDelete->setEnabled(false);
  fMoveUpButton->setEnabled(false);
  fMoveDownButton->setEnabled(false);

  connect(fButtonAdd, &TQivSpeedButton::clicked, this, &TQivStringListView::ButtonAddClicked);
  connect(fButtonDelete, &TQivSpeedButton::clicked, this, &TQivStringListView::ButtonDeleteClicked);
  // The entries move before the signal goes out, so a slot reading Entries() sees the new order.
  connect(fMoveUpButton, &TQivSpeedButton::clicked, this, [this] {
    MoveSelectionUp();
    Q_EMIT ButtonUpClicked();
  });
  connect(fMoveDownButton, &TQivSpeedButton::clicked, this, [this] {
    MoveSelectionDown();
    Q_EMIT ButtonDownClicked();
  });
  connect(fMenuButton, &TQivSpeedButton::clicked, this, [this] {
    // popup() does not wait for a choice, so the signal below is sent while the menu is still
    // open.
    if (fPopupMenu)
      fPopupMenu->popup(fMenuButton->mapToGlobal(QPoint(0, fMenuButton->height())));
    Q_EMIT ButtonMenuClicked();
  });
  // This binds to the selection model the view has now; giving the view another model or selection
  // model would leave the button states without updates.
  connect(fListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TQivStringListView::UpdateButtonStates);
  // Comes last because SetStyle needs the content panel and the group box's layout to exist.
  SetStyle(TPanelStyle::Normal);
}

// Needs fButtonPanel to exist. The fixed size is what the bar width calculation counts on.
TQivSpeedButton* TQivStringListView::MakeButton(const QString& pName)
{
  auto* lButton = new TQivSpeedButton(fButtonPanel);
  lButton->setFixedSize(cButtonSize, cButtonSize);
  lButton->setAccessibleName(pName);
  lButton->setToolTip(pName);
  lButton->installEventFilter(this); // showing or hiding one resizes the bar
  return lButton;
}

QString TQivStringListView::Caption() const
{
  return fGroupBox->title();
}

void TQivStringListView::SetCaption(const QString& pValue)
{
  fGroupBox->setTitle(pValue);
}

void TQivStringListView::SetStyle(TPanelStyle pValue)
{
  fStyle = pValue;
  const bool lRounded = pValue == TPanelStyle::Rounded;
  fContentPanel->SetStyle(pValue);
  fContentPanel->SetBorderStyle(lRounded ? bsSingle : bsNone);
  // The margins only count for the rounded panel.
  fGroupBox->layout()->setContentsMargins(lRounded ? QMargins(9, 2, 0, 0) : QMargins());
}

TVirtualNode* TQivStringListView::AddEntry(const QString& pText)
{
  TVirtualNode* lNode = fListView->Nodes()->AddChild(nullptr, {pText});
  if (fShowCheckboxes)
    fListView->Nodes()->SetCheckType(lNode, ctCheckBox);
  // A new last row can make Move down available without any selection change, so the states are
  // refreshed here.
  UpdateButtonStates();
  return lNode;
}

// Reads the top-level nodes in row order, first column only; a node without texts yields an empty
// string.
QStringList TQivStringListView::Entries() const
{
  QStringList lEntries;
  const TVirtualNode* lRoot = fListView->Nodes()->RootNode();
  for (int lRow = 0; lRow < lRoot->ChildCount(); ++lRow)
    lEntries.append(lRoot->Child(lRow)->Texts.value(0));
  return lEntries;
}

// Runs on selection changes, after AddEntry and after the moves. Code that changes rows directly
// through ListView() while the selection stays the same has to call it itself.
void TQivStringListView::UpdateButtonStates()
{
  const TVirtualNode* lRoot = fListView->Nodes()->RootNode();
  const bool lSelection = fListView->IsNodeSelected();
  fButtonDelete->setEnabled(lSelection);
  fMoveUpButton->setEnabled(lSelection && lRoot->ChildCount() > 0 && !fListView->IsSelected(lRoot->Child(0)));
  fMoveDownButton->setEnabled(lSelection && lRoot->ChildCount() > 0 &&
                              !fListView->IsSelected(lRoot->Child(lRoot->ChildCount() - 1)));
}

// Relies on tree order: with B and C selected in A B C D, B moves first (B A C D), then C (B C A
// D), so the block stays together. An entry in row 0 is left where it is.
void TQivStringListView::MoveSelectionUp()
{
  TVirtualTreeModel* lNodes = fListView->Nodes();
  for (TVirtualNode* lNode : fListView->SelectedNodes())
    if (lNode->Row() > 0)
      lNodes->MoveTo(lNode, lNode->Parent()->Child(lNode->Row() - 1), TVirtualTreeModel::amInsertBefore);
  UpdateButtonStates();
}

void TQivStringListView::MoveSelectionDown()
{
  TVirtualTreeModel* lNodes = fListView->Nodes();
  QList<TVirtualNode*> lSelected = fListView->SelectedNodes();
  // The lowest entry has to move first. With B and C selected in A B C D, C goes first (A B D C),
  // then B (A D B C); in tree order B would pass C and C would then pass B, leaving the list
  // unchanged.
  std::reverse(lSelected.begin(), lSelected.end());
  for (TVirtualNode* lNode : lSelected)
    if (lNode->Row() + 1 < lNode->Parent()->ChildCount())
      lNodes->MoveTo(lNode, lNode->Parent()->Child(lNode->Row() + 1), TVirtualTreeModel::amInsertAfter);
  UpdateButtonStates();
}

void TQivStringListView::MoveSelectionTo(TVirtualNode* pTarget, bool pAfter)
{
  if (!pTarget)
    return;
  QList<TVirtualNode*> lSelected = fListView->SelectedNodes();
  // A selected target stays put as the fixed point, since a node cannot be placed relative to
  // itself.
  lSelected.removeAll(pTarget);
  // With A and B selected in A B C D and D as target, B lands first (A C D B), then A (C D A B),
  // which keeps A ahead of B.
  if (pAfter)
    std::reverse(lSelected.begin(), lSelected.end()); // each lands right after the target
  for (TVirtualNode* lNode : lSelected)
    fListView->Nodes()->MoveTo(lNode, pTarget,
                               pAfter ? TVirtualTreeModel::amInsertAfter : TVirtualTreeModel::amInsertBefore);
  UpdateButtonStates();
}

void TQivStringListView::AlignButtons()
{
  // The menu button is created last, so once it is set all five exist.
  if (!fMenuButton)
    return; // still being built
  int lVisible = 0;
  // isHidden() reflects only a button's own hidden flag; isVisible() would be false for all of
  // them while the control itself is not shown.
  for (TQivSpeedButton* lButton : {fButtonAdd, fButtonDelete, fMoveUpButton, fMoveDownButton, fMenuButton})
    lVisible += !lButton->isHidden();
  const int lWidth = StringListButtonBarWidth(lVisible);
  // Leaves 3 pixels free on the right: at a width of 300 with five buttons, the bar starts at 300
  // - 137 - 3 = 160.
  fButtonPanel->setGeometry(width() - lWidth - 3, 6, lWidth, cButtonSize + 2);
  // The bar overlaps the group box and has to be above it to be seen and clicked.
  fButtonPanel->raise();
}

void TQivStringListView::ApplyButtonImages()
{
  TQivResources& lResources = TQivResources::Instance();
  TQivVirtualImageList* lImages = TQivResources::GetVirtualImageList(this);
  const bool lDark = StringListPaletteIsDark(this);
  const std::pair<TQivSpeedButton*, int> lPictures[] = {{fButtonAdd, TQivResources::cPlusSimpleIndex},
                                                        {fButtonDelete, TQivResources::cMinusSimpleIndex},
                                                        {fMoveUpButton, TQivResources::cArrowUpSimpleIndex},
                                                        {fMoveDownButton, TQivResources::cArrowDownSimpleIndex},
                                                        {fMenuButton, TQivResources::cMenuDotsIndex}};
  for (const auto& [lButton, lIndex] : lPictures) {
    const int lShown = lDark ? lResources.GetDarkModeIndex(lIndex) : lIndex;
    lButton->setIcon(lImages->Icon(lShown));
    lButton->setIconSize(QSize(lImages->Size(), lImages->Size()));
    // Records the index actually shown, after the dark mode mapping.
    lButton->setProperty("ImageIndex", lShown);
  }
}

void TQivStringListView::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  AlignButtons();
}

void TQivStringListView::showEvent(QShowEvent* pEvent)
{
  QWidget::showEvent(pEvent);
  ApplyButtonImages();
  AlignButtons();
}

void TQivStringListView::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  // The choice between dark and light pictures depends on the palette, so it is made again here.
  if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange)
    ApplyButtonImages();
}

bool TQivStringListView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fListView->viewport()) {
    switch (pEvent->type()) {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. Returning true
    // keeps the view's own drag handling from running.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Only entries of this list are taken.
      auto* lDrag = static_cast<QDragMoveEvent*>(pEvent);
      if (lDrag->source() == fListView)
        lDrag->acceptProposedAction();
      else
        lDrag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* lDrop = static_cast<QDropEvent*>(pEvent);
      if (lDrop->source() != fListView) {
        lDrop->ignore();
        return true;
      }
      const QPoint lAt = lDrop->position().toPoint();
      const QModelIndex lTarget = fListView->indexAt(lAt);
      // The drop position and visualRect share viewport coordinates. For a row covering y 40 to 59
      // the centre is 49, so a drop at 48 goes before the row and one at 49 after it. A drop on
      // empty space moves nothing but is still accepted.
      if (lTarget.isValid())
        MoveSelectionTo(fListView->Nodes()->NodeOf(lTarget), lAt.y() >= fListView->visualRect(lTarget).center().y());
      lDrop->setDropAction(Qt::IgnoreAction); // the entries moved; nothing to remove at the source
      // Plain accept() keeps the action set above; acceptProposedAction() would put the proposed
      // one back.
      lDrop->accept();
      return true;
    }
    default: break;
    }
  }
  // These two events come when a button is explicitly shown or hidden, even while the control
  // itself is not visible, so the bar width follows at once.
  if (pEvent->type() == QEvent::ShowToParent || pEvent->type() == QEvent::HideToParent)
    AlignButtons();
  return QWidget::eventFilter(pWatched, pEvent);
}

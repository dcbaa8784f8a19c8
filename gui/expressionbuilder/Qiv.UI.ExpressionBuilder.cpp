/*
 * Edits a filter tree as nested panels: each row of the model gets a panel, and a group's panel
 * contains those of its rows. fModel holds the rows, fCommands holds the selection and changes the
 * tree, and the panels show both. A change therefore goes into the row or the commands first, and
 * the panels are synced or rebuilt after it. A change to the tree's shape replaces all panels, so
 * a handler running inside a panel has to queue that step. Edits are reported through Changed();
 * loading a tree is not.
 */
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.InputQuery.Files.h"
#include "gui/foundation/Qiv.UI.Int64SpinBox.h"
#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"
#include "gui/foundation/Qiv.UI.PermissionsPopup.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"
#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Kinds a row cannot be given from its list: the separators and the entry that opens the
// column chooser.
bool IsChoosable(IExpressionType* pType)
{
  return !dynamic_cast<TExpressionTypeSeparator1*>(pType) && !dynamic_cast<TExpressionTypeSeparator2*>(pType) &&
         !dynamic_cast<TExpressionTypeOther*>(pType);
}

bool IsRegExOperator(IOperator* pOperator)
{
  if (!pOperator)
    return false;
  // Operators are recognised by caption, the same text under which OperatorChanged hands them to
  // the row. The negated form counts as well, since its value is also an expression that has to
  // compile.
  const QString lCaption = pOperator->ToString();
  return lCaption == TStringOperatorHelper::GetCaption(TStringOperator::MatchesRegEx) ||
         lCaption == TStringOperatorHelper::GetCaption(TStringOperator::NotMatchesRegEx);
}

// The width of the buttons at the top and in the floating panel, and the floating panel's
// size.
constexpr int cButtonWidth = 25;
// Two buttons of 25 side by side plus the layout margin of 1 at either end: 25 + 25 + 2 = 52. The
// height below is one button and its margins, 25 + 2 = 27. A change of cButtonWidth has to be
// carried into both.
constexpr int cContextualWidth = 52;
constexpr int cContextualHeight = 27;
// The room a condition row keeps at its right for the floating panel, and the gap before it.
constexpr int cContextualGap = 9;

constexpr int cAddImage = TQivResources::cPlusSimpleIndex;
constexpr int cDeleteImage = TQivResources::cRecycleBinSimpleIndex;
constexpr int cMoveUpImage = TQivResources::cArrowUpSimpleIndex;
constexpr int cMoveDownImage = TQivResources::cArrowDownSimpleIndex;
constexpr int cMenuImage = TQivResources::cMenuDotsIndex;

// Tells the event filter which controls need Ctrl+A and Delete for their own text, so that editing
// a value does not select or delete rows.
bool TakesTextKeys(QObject* pControl)
{
  return qobject_cast<QLineEdit*>(pControl) || qobject_cast<QAbstractSpinBox*>(pControl);
}

} // namespace

// ---- TExpressionPanel -------------------------------------------------------------------

TExpressionPanel::TExpressionPanel(TExpressionBuilder* pBuilder, TExpressionBuilderRow* pRow, int pLevel,
                                   QWidget* pParent)
    : QFrame(pParent)
    , fBuilder(pBuilder)
    , fRow(pRow)
    , fLevel(pLevel)
{
  setFrameShape(fRow->IsGroup() ? QFrame::StyledPanel : QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(3, 3, 3, 3);
  lLayout->setSpacing(3);
  fControls = new QHBoxLayout;
  fControls->setSpacing(3);
  lLayout->addLayout(fControls);

  setAcceptDrops(true);
  if (fBuilder->ShowCheckboxes()) {
    fCheckBox = new QCheckBox(this);
    fCheckBox->setAccessibleName(ResStr("Active"));
    fCheckBox->setToolTip(ResStr("Enable/Disable the currently selected filter"));
    fCheckBox->setChecked(fRow->GetActive());
    fCheckBox->hide();
    fControls->addWidget(fCheckBox);
    // Bound to clicked, which only the user's click sends. ApplyActive() calls setChecked(), and
    // that would come back here if toggled were used.
    connect(fCheckBox, &QCheckBox::clicked, this, [this](bool pChecked) { fBuilder->SetPanelActive(this, pChecked); });
  }
  fTypeSelection = new TExpressionTypeSelector(this);
  fTypeSelection->setMinimumWidth(100);
  fTypeSelection->setAccessibleName(fRow->IsGroup() ? ResStr("Group operator") : ResStr("Filter type"));
  fTypeSelection->view()->setAccessibleName(fTypeSelection->accessibleName()); // the list it drops down
  fControls->addWidget(fTypeSelection);
  FillTypes();
  Watch(fTypeSelection);
  // activated is sent for a choice by the user only, so filling the list and selecting the row's
  // kind in FillTypes() never count as a change of kind.
  connect(fTypeSelection, &QComboBox::activated, this, [this] { TypeChosen(); });

  if (fRow->IsGroup()) {
    fControls->addStretch(1);
    fChildArea = new QVBoxLayout;
    fChildArea->setContentsMargins(9, 0, 6, 0);
    fChildArea->setSpacing(3);
    lLayout->addLayout(fChildArea);
    fAddNewButton = new QToolButton(this);
    fAddNewButton->setText(ResStr("Add new"));
    fAddNewButton->setAccessibleName(ResStr("Add new"));
    fAddNewButton->setFocusPolicy(Qt::StrongFocus);
    auto* lAddRow = new QHBoxLayout;
    lAddRow->setContentsMargins(9, 2, 0, 0);
    lAddRow->addWidget(fAddNewButton);
    lAddRow->addStretch(1);
    lLayout->addLayout(lAddRow);
    // The editor shows the rows again, this button among them: after the click.
    connect(
        fAddNewButton, &QToolButton::clicked, this, [this] { fBuilder->AddToGroup(fRow); }, Qt::QueuedConnection);
  } else {
    // This comes before the spacing is added, so the controls stand in front of it. Later rebuilds
    // insert by index after the type list and so keep the spacing at the end.
    RebuildOperatorAndValue();
    // The floating panel shows in this room beside the row's controls.
    fControls->addSpacing(cContextualGap + cContextualWidth);
  }
  ApplyActive();
}

// Moves each colour channel 35 percent of the way from the window colour to the highlight colour,
// in whole numbers. From 240 to 0 that is 240 - 240 * 35 / 100 = 156. The floating panel takes
// this colour beside a selected row.
QColor TExpressionPanel::SelectionColor() const
{
  const QColor lWindow = palette().color(QPalette::Window);
  const QColor lHighlight = palette().color(QPalette::Highlight);
  const auto Mix = [](int pFrom, int pTo) { return pFrom + (pTo - pFrom) * 35 / 100; };
  return QColor(Mix(lWindow.red(), lHighlight.red()), Mix(lWindow.green(), lHighlight.green()),
                Mix(lWindow.blue(), lHighlight.blue()));
}

// The format only marks a drag as one of an expression panel; its data stays empty. The rows being
// moved are kept in the builder, which is why CanDropOn() also asks whether this editor started a
// drag.
QString TExpressionPanel::DragFormat()
{
  return QStringLiteral("application/x-korvalin-expression-panel");
}

// Shows the row's activation: an inactive row is struck out and its controls are disabled. The
// check box stays enabled, otherwise the row could not be switched on again from there. The
// operator and value controls may be nil, depending on the row's kind.
void TExpressionPanel::ApplyActive()
{
  const bool lActive = fRow->GetActive();
  QFont lFont = font();
  lFont.setStrikeOut(!lActive);
  for (QWidget* lControl :
       {static_cast<QWidget*>(fTypeSelection), static_cast<QWidget*>(fOperatorSelection), fValueSelection})
    if (lControl) {
      lControl->setFont(lFont);
      lControl->setEnabled(lActive);
    }
  if (fCheckBox)
    fCheckBox->setChecked(lActive);
}

void TExpressionPanel::FillTypes()
{
  QList<Ref<IExpressionType>> lTypes;
  // A row without parent is the root. It gets the group kinds even when it does not report itself
  // as a group, so it cannot be turned into a condition here.
  if (fRow->IsGroup() || !fRow->Parent())
    lTypes = TExpressionBuilderTypes::AndOrExpressionTypes();
  else
    for (const Ref<IExpressionType>& lType : fBuilder->Model().ConditionTypes())
      if (IsChoosable(lType.get()))
        lTypes.append(lType);
  // The root keeps to "And" and "Or"; condition rows may become groups when offered.
  if (!fRow->IsGroup() && fRow->Parent() && fRow->GetType() &&
      std::none_of(lTypes.begin(), lTypes.end(),
                   [this](const Ref<IExpressionType>& pType) { return pType->Equals(fRow->GetType().get()); }))
    lTypes.append(fRow->GetType());
  // Clearing and refilling moves the current index several times; the blocker keeps these passing
  // states from listeners of the list.
  const QSignalBlocker lBlocker(fTypeSelection);
  fTypeSelection->Clear();
  for (const Ref<IExpressionType>& lType : lTypes)
    fTypeSelection->AddItem(lType);
  fTypeSelection->SetSelectedComboItem(fRow->GetType());
}

// Applies the kind picked in the list. The same kind again ends here without a change. A switch
// between group and condition alters the tree's shape and needs new panels, another condition kind
// only new operator and value controls, and a switch between "And" and "Or" no new controls.
void TExpressionPanel::TypeChosen()
{
  const Ref<IExpressionType> lType = fTypeSelection->SelectedComboItem();
  if (!lType || (fRow->GetType() && lType->Equals(fRow->GetType().get())))
    return;
  // Read before SetType(), after which IsGroup() answers for the new kind. The commands likewise
  // have to forget the rows below while those rows still exist.
  const bool lWasGroup = fRow->IsGroup();
  if (lWasGroup)
    fBuilder->Commands().ForgetBelow(fRow); // a group that becomes a condition drops its rows
  fRow->SetType(lType);
  if (lWasGroup != fRow->IsGroup()) {
    // Deferred because a rebuild deletes this panel, and with it the list whose signal is being
    // handled right now.
    fBuilder->RebuildLater();
  } else if (!fRow->IsGroup()) {
    RebuildOperatorAndValue();
    ApplyActive();
  }
  fBuilder->RowChanged();
}

// Replaces the controls that depend on the row's kind, while the type list stays. Called by the
// constructor and by TypeChosen(); the new controls take their state from the row, so the row has
// to carry its new kind already.
void TExpressionPanel::RebuildOperatorAndValue()
{
  delete fOperatorSelection;
  fOperatorSelection = nullptr;
  if (fValueSelection)
    fValueSelection->deleteLater();
  // The old control lives on until the event loop frees it. The pointer is cleared at once, so
  // ApplyActive() and the others do not reach it, and it stays nil when the new kind has no value.
  fValueSelection = nullptr;
  const Ref<IExpressionType> lType = fRow->GetType();
  if (lType && !lType->Operators().isEmpty()) {
    fOperatorSelection = new TExpressionOperatorSelector(this);
    fOperatorSelection->setMinimumWidth(100);
    for (const Ref<IOperator>& lOperator : lType->Operators())
      fOperatorSelection->AddOperator(lOperator);
    // The options can be checked only after they have been added, so the order is operators,
    // options, selection, checks. Changed is connected at the end, which keeps this filling from
    // being written back into the row as an edit.
    fOperatorSelection->AddOptions(fRow->OfferedOptions());
    fOperatorSelection->SetSelectedOperator(fRow->GetOperator());
    fOperatorSelection->ApplyOptions(fRow->GetOptions());
    fControls->insertWidget(fControls->indexOf(fTypeSelection) + 1, fOperatorSelection);
    setTabOrder(fTypeSelection, fOperatorSelection);
    Watch(fOperatorSelection->CaptionEdit());
    connect(fOperatorSelection, &TCheckListCombobox::Changed, this, [this] { OperatorChanged(); });
  }
  CreateValueControl();
}

// Writes the operator and options shown in the list into the row. Without a selected operator the
// row gets an empty caption. The value control is kept, so the typed value survives; only its
// regular-expression check is set anew.
void TExpressionPanel::OperatorChanged()
{
  if (!fOperatorSelection)
    return;
  const Ref<IOperator> lOperator = fOperatorSelection->GetSelectedOperator();
  fRow->SelectOperator(lOperator ? lOperator->ToString() : QString());
  fRow->SetOptions(fOperatorSelection->GetSelectedOptions());
  UpdateRegExValidation();
  fBuilder->RowChanged();
}

// Only the edit of text conditions has this check. The cast gives nil for other controls and for a
// row without value, and then there is nothing to do.
void TExpressionPanel::UpdateRegExValidation()
{
  if (auto* lEdit = qobject_cast<TExpressionEdit*>(fValueSelection))
    lEdit->SetAutoValidateRegEx(IsRegExOperator(fRow->GetOperator().get()));
}

// Makes the control that fits the row's kind of value. Each case loads the row's value first and
// connects afterwards, so that loading does not report a change. From then on the handlers store
// each edit in the row before they call RowChanged(), so a listener reading the tree finds the new
// value.
void TExpressionPanel::CreateValueControl()
{
  const Ref<IExpressionType> lType = fRow->GetType();
  QWidget* lControl = nullptr;
  switch (fRow->ValueKind()) {
  // No control is made, and the early return below leaves fValueSelection nil. The floating panel
  // then aligns with the operator list or, without one, with the type list.
  case TExpressionValueKind::None: break;
  case TExpressionValueKind::Text: {
    auto* lEdit = new TExpressionEdit(this);
    lEdit->setText(fRow->Text);
    connect(lEdit, &QLineEdit::textChanged, this, [this, lEdit] {
      fRow->Text = lEdit->text();
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  case TExpressionValueKind::Number: {
    auto* lEdit = new TInt64SpinBox(this);
    lEdit->SetValue(fRow->Number);
    connect(lEdit, &TInt64SpinBox::ValueChanged, this, [this](int64_t pValue) {
      fRow->Number = pValue;
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  // Sizes are kept in the same Number field as plain numbers; only the control that shows and
  // reads them differs.
  case TExpressionValueKind::Size: {
    auto* lEdit = new TSizeValueEdit(this);
    lEdit->SetValue(fRow->Number);
    connect(lEdit, &TCustomInt64Edit::Changed, this, [this, lEdit] {
      fRow->Number = lEdit->Value();
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  case TExpressionValueKind::Timespan: {
    auto* lEdit = new TQivIntervalPickerPanel(this);
    lEdit->Popup()->SetTimespan(fRow->Timespan);
    lEdit->UpdateCaption();
    connect(lEdit, &TQivIntervalPickerPanel::Changed, this, [this, lEdit] {
      fRow->Timespan = lEdit->Value();
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  case TExpressionValueKind::Attributes: {
    auto* lEdit = new TCheckListCombobox(this);
    lEdit->SetItems(lType->Values());
    lEdit->SetText(fRow->Text);
    lEdit->CaptionEdit()->setAccessibleName(ResStr("Value"));
    connect(lEdit, &TCheckListCombobox::Changed, this, [this, lEdit] {
      fRow->Text = lEdit->Text();
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  case TExpressionValueKind::ValueList: {
    auto* lEdit = new TQivComboBox(this);
    lEdit->addItems(lType->Values());
    // A text that is not in the list gives index -1 and so an empty selection. The signal is
    // connected after this, so the row keeps its text until the user picks another.
    lEdit->setCurrentIndex(int(lType->Values().indexOf(fRow->Text)));
    connect(lEdit, &QComboBox::currentTextChanged, this, [this](const QString& pText) {
      fRow->Text = pText;
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  case TExpressionValueKind::Permissions: {
    auto* lEdit = new TPermissionsPanel(this);
    lEdit->SetValue(fRow->Permission);
    connect(lEdit, &TPermissionsPanel::Changed, this, [this, lEdit] {
      fRow->Permission = lEdit->Value();
      fBuilder->RowChanged();
    });
    lControl = lEdit;
    break;
  }
  }
  if (!lControl)
    return;
  lControl->setAccessibleName(ResStr("Value"));
  lControl->setMinimumWidth(150);
  fValueSelection = lControl;
  // Before the room of the floating panel, when the row has it already.
  fControls->insertWidget(
      fControls->indexOf(fOperatorSelection ? static_cast<QWidget*>(fOperatorSelection) : fTypeSelection) + 1, lControl,
      1);
  setTabOrder(fOperatorSelection ? static_cast<QWidget*>(fOperatorSelection) : fTypeSelection, lControl);
  // Composite controls pass focus and clicks to inner widgets, such as the line edit in a spin
  // box. These are watched as well, or a click there would not select the row.
  Watch(lControl);
  for (QWidget* lChild : lControl->findChildren<QWidget*>())
    Watch(lChild);
  // Runs once fValueSelection is set, since it looks the edit up there; a new edit would otherwise
  // start without the check its operator asks for.
  UpdateRegExValidation();
}

void TExpressionPanel::Watch(QWidget* pControl)
{
  pControl->installEventFilter(this);
}

// Sees the events of the row's controls before they do, because a press on a control does not
// reach the panel itself. It updates the selection and then lets the event go on, so the control
// works as usual. Only Ctrl+A and Delete are taken away, and only from controls without text
// input.
bool TExpressionPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  switch (pEvent->type()) {
  case QEvent::FocusIn: {
    // The keyboard or the program moved the focus here: the row alone is selected. A click
    // is handled as the press (with its Ctrl and Shift); a focus coming back from a menu or
    // another window keeps the selection.
    const Qt::FocusReason lReason = static_cast<QFocusEvent*>(pEvent)->reason();
    if (lReason != Qt::MouseFocusReason && lReason != Qt::PopupFocusReason && lReason != Qt::ActiveWindowFocusReason &&
        !(QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
      fBuilder->Select(this);
    break;
  }
  // This selects but arms no drag: fPressPosition is set in mousePressEvent() alone, so a row is
  // dragged by its own surface and not by its controls.
  case QEvent::MouseButtonPress: Pressed(static_cast<QMouseEvent*>(pEvent)); break;
  case QEvent::MouseButtonRelease: {
    auto* lRelease = static_cast<QMouseEvent*>(pEvent);
    if (lRelease->button() == Qt::LeftButton) {
      fBuilder->Commands().MouseUp(fRow, lRelease->modifiers() & Qt::ControlModifier,
                                   lRelease->modifiers() & Qt::ShiftModifier);
      fBuilder->SyncSelection();
    }
    break;
  }
  case QEvent::KeyPress: {
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (TakesTextKeys(pWatched))
      break;
    // The modifiers have to match exactly. With Shift added the key goes on to the control, and so
    // does Delete with a modifier below, which includes the keypad's Delete key because Qt reports
    // it with the keypad modifier.
    if (lKey->key() == Qt::Key_A && lKey->modifiers() == Qt::ControlModifier) {
      fBuilder->Commands().SelectAllSiblings(fRow);
      fBuilder->SyncSelection();
      return true;
    }
    if (lKey->key() == Qt::Key_Delete && lKey->modifiers() == Qt::NoModifier) {
      // The panels go with the command: after the key has been handled.
      QMetaObject::invokeMethod(fBuilder, &TExpressionBuilder::DeleteSelected, Qt::QueuedConnection);
      return true;
    }
    break;
  }
  default: break;
  }
  return QFrame::eventFilter(pWatched, pEvent);
}

// Presses on the panel and on its controls meet here. The commands work out the new selection from
// the button, Ctrl and Shift, and SyncSelection() then shows it on the panels.
void TExpressionPanel::Pressed(QMouseEvent* pEvent)
{
  fBuilder->Commands().MouseDown(fRow, pEvent->button() == Qt::LeftButton, pEvent->modifiers() & Qt::ControlModifier,
                                 pEvent->modifiers() & Qt::ShiftModifier);
  fBuilder->SyncSelection();
}

void TExpressionPanel::mousePressEvent(QMouseEvent* pEvent)
{
  Pressed(pEvent);
  // The point (-1, -1) means that no drag can begin. Only the left button stores a real position,
  // and mouseMoveEvent() tests x for being negative.
  fPressPosition = pEvent->button() == Qt::LeftButton ? pEvent->position().toPoint() : QPoint(-1, -1);
  fDragStarted = false;
  // Accepted, so that the press does not travel on to the surrounding group's panel, which would
  // then take the selection for itself.
  pEvent->accept();
}

void TExpressionPanel::mouseReleaseEvent(QMouseEvent* pEvent)
{
  // A click on one of several selected panels keeps just that one; a drag keeps them all.
  if (pEvent->button() == Qt::LeftButton && !fDragStarted) {
    fBuilder->Commands().MouseUp(fRow, pEvent->modifiers() & Qt::ControlModifier,
                                 pEvent->modifiers() & Qt::ShiftModifier);
    fBuilder->SyncSelection();
  }
  fPressPosition = QPoint(-1, -1);
  fDragStarted = false;
  pEvent->accept();
}

void TExpressionPanel::mouseMoveEvent(QMouseEvent* pEvent)
{
  // Exactly the left button, moved beyond the platform's drag distance.
  if (pEvent->buttons() != Qt::LeftButton || fPressPosition.x() < 0 ||
      (pEvent->position().toPoint() - fPressPosition).manhattanLength() < QApplication::startDragDistance())
    return;
  // With a drag distance of 10, a move of 6 across and 4 down adds up to 10 and gets here. Both
  // fields are set before StartDrag(), which returns only when the drag is over; clearing the
  // position keeps further moves from starting a second one.
  fPressPosition = QPoint(-1, -1);
  fDragStarted = true;
  fBuilder->StartDrag(this);
}

void TExpressionPanel::contextMenuEvent(QContextMenuEvent* pEvent)
{
  fBuilder->ShowOperationsMenu(pEvent->globalPos(), false);
  pEvent->accept();
}

void TExpressionPanel::enterEvent(QEnterEvent* pEvent)
{
  QFrame::enterEvent(pEvent);
  fBuilder->PanelEntered(this);
}

void TExpressionPanel::leaveEvent(QEvent* pEvent)
{
  QFrame::leaveEvent(pEvent);
  fBuilder->PanelLeft(this);
}

// A drag over the dragged panel or one inside it is refused here: ignored, it would reach
// the groups around it, which take it.
static void RefuseDrag(QDropEvent* pEvent)
{
  pEvent->setDropAction(Qt::IgnoreAction);
  pEvent->accept();
}

// Data of another format is ignored, which passes the question on to the parent widgets. An
// expression panel is either accepted or refused here for good, depending on the rows that are
// being dragged.
void TExpressionPanel::dragEnterEvent(QDragEnterEvent* pEvent)
{
  if (!pEvent->mimeData()->hasFormat(DragFormat()))
    pEvent->ignore();
  else if (fBuilder->CanDropOn(this))
    pEvent->acceptProposedAction();
  else
    RefuseDrag(pEvent);
}

void TExpressionPanel::dragMoveEvent(QDragMoveEvent* pEvent)
{
  if (!pEvent->mimeData()->hasFormat(DragFormat())) {
    pEvent->ignore();
    return;
  }
  if (!fBuilder->CanDropOn(this)) {
    RefuseDrag(pEvent);
    return;
  }
  pEvent->acceptProposedAction();
  // The marker: above the panel for its upper half, below it for the lower.
  const int lMarker = pEvent->position().y() < height() / 2.0 ? 0 : height() - 2;
  // In a panel 40 high, y = 19 gives the marker 0 and y = 20 gives 38, so the bar, 2 high, ends at
  // the lower edge. Comparing with the last marker limits repaints to the moments when the mouse
  // crosses the middle.
  if (lMarker != fDropMarker) {
    fDropMarker = lMarker;
    update();
  }
}

void TExpressionPanel::dragLeaveEvent(QDragLeaveEvent* pEvent)
{
  fDropMarker = -1;
  update();
  QFrame::dragLeaveEvent(pEvent);
}

void TExpressionPanel::dropEvent(QDropEvent* pEvent)
{
  // A drop ends the drag without a leave event, so the marker is removed here too; -1 means that
  // none is shown.
  fDropMarker = -1;
  update();
  if (!pEvent->mimeData()->hasFormat(DragFormat())) {
    pEvent->ignore();
    return;
  }
  if (!fBuilder->CanDropOn(this)) {
    RefuseDrag(pEvent);
    return;
  }
  pEvent->acceptProposedAction();
  // The same test of the halves as for the marker, so the rows go to the side on which the bar was
  // drawn.
  fBuilder->DropOn(this, pEvent->position().y() < height() / 2.0);
}

// Only the look of the selection changes here; which rows are selected is known to the commands.
// SyncSelection() calls this for every panel, and the early return spares those whose state is
// unchanged a repaint. The check box, if there is one, shows only while the panel is selected.
void TExpressionPanel::SetSelected(bool pValue)
{
  if (pValue == fSelected)
    return;
  fSelected = pValue;
  if (fCheckBox)
    fCheckBox->setVisible(pValue);
  update();
}

void TExpressionPanel::paintEvent(QPaintEvent* pEvent)
{
  QFrame::paintEvent(pEvent);
  if (fDropMarker >= 0) {
    QPainter lMarker(this);
    lMarker.fillRect(QRect(0, fDropMarker, width(), 2), palette().color(QPalette::WindowText));
  }
  if (!fSelected)
    return;
  // Qt centres a pen on the outline. Moving the outline in by 1 keeps the full width of 2 inside
  // the panel; drawn on the edge itself, the outer half would be cut off.
  QPainter lPainter(this);
  lPainter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  lPainter.setBrush(Qt::NoBrush);
  lPainter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

// Joins the shown captions, for example "TExpressionPanel (Name contains abc)". A value is
// included only when its control is a line edit; values of other controls are left out.
QString TExpressionPanel::ToString() const
{
  QStringList lParts = {fTypeSelection->currentText()};
  if (fOperatorSelection)
    lParts.append(fOperatorSelection->Text());
  if (auto* lEdit = qobject_cast<QLineEdit*>(fValueSelection))
    lParts.append(lEdit->text());
  return QStringLiteral("TExpressionPanel (") + lParts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// ---- TExpressionBuilder -----------------------------------------------------------------

TExpressionBuilder::TExpressionBuilder(QWidget* pParent)
    : QWidget(pParent)
{
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(3, 3, 3, 3);
  // The buttons and the floating panel below are made from these actions, so the actions have to
  // exist first.
  CreateActions();
  // The five buttons, right-aligned: add, delete, move up, move down, the menu.
  auto* lButtonRow = new QHBoxLayout;
  lButtonRow->addStretch(1);
  fButtonPanel = new QWidget(this);
  auto* lButtons = new QHBoxLayout(fButtonPanel);
  lButtons->setContentsMargins(0, 0, 0, 0);
  lButtons->setSpacing(0);
  const auto lButton = [this](QAction* pAction, const QString& pName) {
    TQivSpeedButton* lResult = TQivSpeedButton::CreateForAction(pAction, fButtonPanel);
    lResult->setFixedWidth(cButtonWidth);
    lResult->setAccessibleName(pName);
    lResult->setFocusPolicy(Qt::StrongFocus);
    return lResult;
  };
  fAddNewButton = lButton(fAddNewAction, ResStr("Add"));
  fDeleteButton = lButton(fDeleteAction, ResStr("Delete"));
  fMoveUpButton = lButton(fMoveUpAction, ResStr("Move up"));
  fMoveDownButton = lButton(fMoveDownAction, ResStr("Move down"));
  fShowMenuButton = lButton(fShowMenuAction, ResStr("Show more options"));
  lButtonRow->addWidget(fButtonPanel);
  lLayout->addLayout(lButtonRow);

  fScrollBox = new QScrollArea(this);
  fScrollBox->setWidgetResizable(true);
  fScrollBox->setFrameShape(QFrame::NoFrame);
  // The controls inside take the focus, not the area that scrolls them.
  fScrollBox->setFocusPolicy(Qt::NoFocus);
  fContentGroupBox = new QGroupBox(fScrollBox);
  fContentLayout = new QVBoxLayout(fContentGroupBox);
  fContentLayout->setContentsMargins(3, 3, 3, 3);
  // The content layout ends with this stretch, which pushes the panels to the top. Rebuild()
  // relies on that: it takes the last item away, adds the new root panel and puts a stretch behind
  // it again.
  fContentLayout->addStretch(1);
  fScrollBox->setWidget(fContentGroupBox);
  lLayout->addWidget(fScrollBox, 1);
  // Clicks beside the panels clear the selection.
  fContentGroupBox->installEventFilter(this);
  fScrollBox->viewport()->installEventFilter(this);
  // The floating panel is a child of the editor, not of the scrolled content. It would stay in
  // place while its row moves away, so scrolling hides it.
  connect(fScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideContextualOperations(); });
  connect(fScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideContextualOperations(); });

  // The floating panel beside the panel under the mouse: delete, and the menu for that panel.
  fContextualOperationsPanel = new QFrame(this);
  fContextualOperationsPanel->setObjectName(QStringLiteral("ContextualOperationsPanel"));
  fContextualOperationsPanel->setAccessibleName(ResStr("Filter operations"));
  fContextualOperationsPanel->setFrameShape(QFrame::NoFrame);
  fContextualOperationsPanel->setAutoFillBackground(true);
  fContextualOperationsPanel->setFixedSize(cContextualWidth, cContextualHeight);
  auto* lContextual = new QHBoxLayout(fContextualOperationsPanel);
  lContextual->setContentsMargins(1, 1, 1, 1);
  lContextual->setSpacing(0);
  fContextualDeleteButton = TQivSpeedButton::CreateForAction(fContextualDeleteAction, fContextualOperationsPanel);
  fContextualMoreButton = TQivSpeedButton::CreateForAction(fContextualMoreAction, fContextualOperationsPanel);
  fContextualDeleteButton->setAccessibleName(ResStr("Delete"));
  fContextualMoreButton->setAccessibleName(ResStr("Show more options"));
  for (QToolButton* lButton : {fContextualDeleteButton, fContextualMoreButton}) {
    lButton->setFixedSize(cButtonWidth, cButtonWidth);
    lButton->setFocusPolicy(Qt::StrongFocus); // reached by Tab while the panel shows
  }
  lContextual->addStretch(1);
  fContextualOperationsPanel->installEventFilter(this);
  fContextualOperationsPanel->hide();

  ApplyActionImages();
  // Shows the model's root at once, so fRootPanel is set from here on, before a tree has been
  // loaded.
  Rebuild(nullptr);
}

// Makes the actions shared by the buttons, the menu and the shortcuts. Because they are shared,
// enabling or hiding one shows in each of these places, and whoever changes one for the menu alone
// has to undo it afterwards.
void TExpressionBuilder::CreateActions()
{
  const auto lAction = [this](const QString& pCaption, const QString& pHint) {
    auto* lResult = new QAction(pCaption, this);
    lResult->setToolTip(pHint);
    lResult->setStatusTip(pHint);
    lResult->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return lResult;
  };
  fActivateDeactivateAction = lAction(ResStr("Disable"), ResStr("Enable/Disable the currently selected filter"));
  fAddNewAction = lAction(ResStr("Add"), ResStr("Add a new filter."));
  fAddNewAction->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
  fDeleteAction = lAction(ResStr("Delete"), ResStr("Remove the currently selected filter."));
  fDeleteAction->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
  fMoveUpAction = lAction(QString(), ResStr("Move the currently selected filter up in the list."));
  fMoveUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  fMoveDownAction = lAction(QString(), ResStr("Move the currently selected filter down in the list."));
  fMoveDownAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  fShowMenuAction = lAction(QString(), ResStr("Show more options"));
  fAddAndExpressionAction =
      lAction(ResStr("Combine via \"And\""),
              ResStr("Add a new filter that is combined with the currently selected filter via \"And\"."));
  fAddOrExpressionAction =
      lAction(ResStr("Combine via \"Or\""),
              ResStr("Add a new filter that is combined with the currently selected filter via \"Or\"."));
  fCopyToClipboardAction =
      lAction(ResStr("Copy to clipboard"),
              ResStr("Copies an XML string representation of the currently selected filters to the clipboard."));
  fPasteFromClipboardAction = lAction(ResStr("Paste from clipboard"),
                                      ResStr("Pastes filters from an XML string representation in the clipboard"));
  fExportAction = lAction(ResStr("Export to file"), ResStr("Export the current filters into an XML file"));
  fImportAction = lAction(ResStr("Import from file"), ResStr("Import filters from a previously exported XML file, or a "
                                                             "text file that contains a list of paths and/or names"));
  fNegateAction =
      lAction(ResStr("Negate"), ResStr("Inverts the selected filters, equivalent to a logical \"NOT\" operation."));
  // The floating panel has actions of its own, since they concern the row under the mouse and not
  // the current selection. Their handlers select that row first and then use the ordinary
  // commands.
  fContextualDeleteAction = lAction(QString(), QString());
  fContextualMoreAction = lAction(QString(), QString());
  fContextualDeleteAction->setToolTip(fDeleteAction->toolTip());
  fContextualMoreAction->setToolTip(fShowMenuAction->toolTip());
  // The shortcuts work while the focus is inside the editor.
  for (QAction* lShortcut : {fAddNewAction, fDeleteAction, fMoveUpAction, fMoveDownAction})
    addAction(lShortcut);

  connect(fAddNewAction, &QAction::triggered, this, [this] { AddNew(); });
  connect(fDeleteAction, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(fMoveUpAction, &QAction::triggered, this, [this] { MoveSelected(-1); });
  connect(fMoveDownAction, &QAction::triggered, this, [this] { MoveSelected(1); });
  connect(fShowMenuAction, &QAction::triggered, this,
          [this] { ShowOperationsMenu(fShowMenuButton->mapToGlobal(QPoint(0, fShowMenuButton->height())), true); });
  connect(fAddAndExpressionAction, &QAction::triggered, this, [this] { Combine(false); });
  connect(fAddOrExpressionAction, &QAction::triggered, this, [this] { Combine(true); });
  connect(fActivateDeactivateAction, &QAction::triggered, this, [this] { ToggleActive(); });
  connect(fCopyToClipboardAction, &QAction::triggered, this, [this] { CopyToClipboard(); });
  connect(fPasteFromClipboardAction, &QAction::triggered, this, [this] { PasteFromClipboard(); });
  connect(fImportAction, &QAction::triggered, this, [this] { ImportFromFile(); });
  connect(fExportAction, &QAction::triggered, this, [this] { ExportToFile(); });
  connect(fNegateAction, &QAction::triggered, this, [this] { Negate(); });
  connect(fContextualDeleteAction, &QAction::triggered, this, [this] {
    if (!fContextualPanel)
      return;
    // DeleteSelected() works on the selection, so this row has to become the only selected one.
    // Otherwise the rows selected elsewhere would be deleted in its place.
    Select(fContextualPanel);
    DeleteSelected();
  });
  connect(fContextualMoreAction, &QAction::triggered, this, [this] {
    if (!fContextualPanel)
      return;
    Select(fContextualPanel);
    // The menu opens one button width, 25, to the left of the floating panel and level with its
    // top.
    ShowOperationsMenu(fContextualOperationsPanel->mapToGlobal(QPoint(-cButtonWidth, 0)), true);
  });

  fMenu = new QMenu(this);
  fMenu->setAccessibleName(ResStr("Filter operations"));
  fMenu->addAction(fAddNewAction);
  fMenu->addAction(fDeleteAction);
  fMenu->addAction(fAddAndExpressionAction);
  fMenu->addAction(fAddOrExpressionAction);
  fMenu->addSeparator();
  fMenu->addAction(fActivateDeactivateAction);
  fMenu->addSeparator();
  fMenu->addAction(fCopyToClipboardAction);
  fMenu->addAction(fPasteFromClipboardAction);
  fMenu->addAction(fImportAction);
  fMenu->addAction(fExportAction);
  fMenu->addAction(fNegateAction);
  fMenu->setToolTipsVisible(true);
  // ShowOperationsMenu() may have hidden these two for one opening of the menu. They are shown
  // again because the same actions carry the shortcuts for adding and deleting, and a hidden
  // action's shortcut does not respond.
  connect(fMenu, &QMenu::aboutToHide, this, [this] {
    fAddNewAction->setVisible(true);
    fDeleteAction->setVisible(true);
    // After the more button's menu: the floating panel goes unless the mouse is over its panel.
    if (fContextualPanel && !fContextualPanel->rect().contains(fContextualPanel->mapFromGlobal(QCursor::pos())))
      HideContextualOperations();
  });
}

// Gives the actions their pictures for the current theme. It runs once the buttons exist and again
// after a change of palette or style; without an image list the icons stay as they are.
void TExpressionBuilder::ApplyActionImages()
{
  TQivResources& lResources = TQivResources::Instance();
  TQivVirtualImageList* lImages = TQivResources::GetVirtualImageList(this);
  if (!lImages)
    return;
  const std::pair<QAction*, int> lPictures[] = {
      {fAddNewAction, cAddImage},         {fDeleteAction, cDeleteImage}, {fMoveUpAction, cMoveUpImage},
      {fMoveDownAction, cMoveDownImage},  {fShowMenuAction, cMenuImage}, {fContextualDeleteAction, cDeleteImage},
      {fContextualMoreAction, cMenuImage}};
  for (const auto& [lAction, lIndex] : lPictures)
    lAction->setIcon(lImages->Icon(lResources.GetIndexForCurrentTheme(lIndex)));
  for (QToolButton* lButton : {fAddNewButton, fDeleteButton, fMoveUpButton, fMoveDownButton, fShowMenuButton,
                               fContextualDeleteButton, fContextualMoreButton})
    if (lButton)
      lButton->setIconSize(QSize(lImages->Size(), lImages->Size()));
}

void TExpressionBuilder::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  // The last of the pictured actions that CreateActions() makes stands for all of them: a change
  // that arrives before it exists has no icons to renew.
  if ((pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange) && fContextualMoreAction)
    ApplyActionImages();
}

bool TExpressionBuilder::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fContextualOperationsPanel) {
    // Leaving the floating panel hides it unless the mouse is back over the row's panel. While the
    // menu is open it stays, because the menu itself draws the mouse away; the menu's aboutToHide
    // handler then repeats the test.
    if (pEvent->type() == QEvent::Leave && fContextualPanel &&
        !fContextualPanel->rect().contains(fContextualPanel->mapFromGlobal(QCursor::pos())) && !fMenu->isVisible())
      HideContextualOperations();
    return QWidget::eventFilter(pWatched, pEvent);
  }
  if (pEvent->type() == QEvent::MouseButtonPress &&
      (pWatched == fContentGroupBox || pWatched == fScrollBox->viewport())) {
    fCommands.ClearSelection();
    SyncSelection();
    // The focus leaves the panels' controls.
    if (QWidget* lFocus = focusWidget(); lFocus && isAncestorOf(lFocus))
      lFocus->clearFocus();
    // Done after SyncSelection(), which sets fContextualPanel anew when one is known and would
    // otherwise bring back what is cleared here.
    HideContextualOperations();
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

QString TExpressionBuilder::Caption() const
{
  return fContentGroupBox->title();
}

void TExpressionBuilder::SetCaption(const QString& pCaption)
{
  fContentGroupBox->setTitle(pCaption);
  // Without a title, screen readers get the word "Filters"; Caption() still returns the empty
  // title.
  fContentGroupBox->setAccessibleName(pCaption.isEmpty() ? ResStr("Filters") : pCaption);
}

// Loads a tree from outside. An equal tree changes nothing, so selection, focus and half-typed
// input survive a repeated call; with nil on either side the panels are always rebuilt. Changed()
// is not emitted, so a caller is not told of its own loading.
void TExpressionBuilder::SetExpressionTree(const Ref<IExpression>& pExpression)
{
  const Ref<IExpression> lCurrent = fModel.ExpressionTree();
  if (lCurrent && pExpression && lCurrent->IsEqualTo(pExpression.get()))
    return; // the panels stay as they are
  // The commands refer to rows by plain pointers, so they have to let go of them before the model
  // replaces its rows.
  fCommands.ForgetBelow(fModel.Root());
  fCommands.ClearSelection();
  fModel.SetExpressionTree(pExpression);
  Rebuild(nullptr);
}

void TExpressionBuilder::SetAvailableExpressions(TAvailableExpressions pValue)
{
  if (pValue == fModel.GetAvailableExpressions())
    return;
  fCommands.ForgetBelow(fModel.Root());
  fCommands.ClearSelection();
  fModel.SetAvailableExpressions(pValue);
  Rebuild(nullptr);
}

// Makes the panel of a row and, for a group, those of the rows below it, one level deeper each
// time. A group comes before its children in fPanels, and its panel is the parent widget of
// theirs, so deleting the root panel frees the whole set.
TExpressionPanel* TExpressionBuilder::AddPanels(TExpressionBuilderRow* pRow, int pLevel, QWidget* pParent,
                                                QVBoxLayout* pInto)
{
  auto* lPanel = new TExpressionPanel(this, pRow, pLevel, pParent);
  fPanels.append(lPanel);
  pInto->addWidget(lPanel);
  if (pRow->IsGroup())
    for (const auto& lChild : pRow->Children())
      AddPanels(lChild.get(), pLevel + 1, lPanel, lPanel->ChildArea());
  return lPanel;
}

// Deletes every panel and makes new ones from the model. Code running inside an event of a panel
// must not call this directly, because the panel would vanish under it; such callers use a queued
// call or RebuildLater(). A row is passed for the selection and not a panel, since no panel
// outlives the call.
void TExpressionBuilder::Rebuild(const TExpressionBuilderRow* pSelect)
{
  // This also cancels a waiting RebuildLater(), whose timer finds the flag cleared and does
  // nothing.
  fRebuildPending = false;
  fDragged = nullptr;
  fDraggedRows.clear();
  // fContextualPanel and fPanels point to panels that are about to be deleted, so both are emptied
  // before the root panel goes.
  HideContextualOperations();
  fCommands.Prune();
  fPanels.clear();
  delete fRootPanel;
  fRootPanel = nullptr;
  delete fContentLayout->takeAt(fContentLayout->count() - 1); // the stretch below the root
  fRootPanel = AddPanels(fModel.Root(), 0, fContentGroupBox, fContentLayout);
  fContentLayout->addStretch(1);
  // Made under a shown editor the panels are hidden until shown; below the root they
  // show with it.
  fRootPanel->show();
  // PanelOf() finds nothing for nil, so Rebuild(nullptr) ends in the other branch and keeps a
  // selection of several rows, while a given row becomes the only one selected.
  if (TExpressionPanel* lPanel = PanelOf(pSelect))
    Select(lPanel);
  else
    SyncSelection(); // the selection the commands left
  UpdateButtons();
  // The tab order follows the tree: each panel's controls, then its children, then its
  // "Add new" button.
  QWidget* lPrevious = fShowMenuButton;
  // A std::function, because the lambda has to call itself for the children. For a group with two
  // conditions the order is the group's type list, the controls of the first condition, those of
  // the second, then "Add new". The chain begins after the menu button, the last one at the top.
  const std::function<void(TExpressionPanel*)> lChain = [&](TExpressionPanel* pPanel) {
    for (QWidget* lControl : {static_cast<QWidget*>(pPanel->TypeSelection()),
                              static_cast<QWidget*>(pPanel->OperatorSelection()), pPanel->ValueSelection()})
      if (lControl) {
        setTabOrder(lPrevious, lControl);
        lPrevious = lControl;
      }
    for (const auto& lChild : pPanel->Row()->Children())
      if (TExpressionPanel* lChildPanel = PanelOf(lChild.get()))
        lChain(lChildPanel);
    if (pPanel->AddNewButton()) {
      setTabOrder(lPrevious, pPanel->AddNewButton());
      lPrevious = pPanel->AddNewButton();
    }
  };
  lChain(fRootPanel);
}

void TExpressionBuilder::SetShowCheckboxes(bool pValue)
{
  if (pValue == fShowCheckboxes)
    return;
  // Panels read this setting only in their constructor, so existing ones cannot follow it and are
  // made anew.
  fShowCheckboxes = pValue;
  const TExpressionPanel* lSelected = SelectedPanel();
  Rebuild(lSelected ? lSelected->Row() : nullptr);
}

void TExpressionBuilder::SetPanelActive(TExpressionPanel* pPanel, bool pActive)
{
  if (!pPanel || pPanel->Row()->GetActive() == pActive)
    return;
  pPanel->Row()->SetActive(pActive);
  // A group follows its rows: every panel shows its row's activation anew.
  for (TExpressionPanel* lPanel : std::as_const(fPanels))
    lPanel->ApplyActive();
  Q_EMIT Changed();
}

void TExpressionBuilder::SetDraggedPanel(TExpressionPanel* pPanel)
{
  // Cleared first, so a panel that may not be dragged leaves no earlier drag behind and
  // CanDropOn() then refuses every target.
  fDragged = nullptr;
  fDraggedRows.clear();
  // Neither the root nor anything while the root is selected moves.
  if (!pPanel || !pPanel->Row()->Parent() || fCommands.IsSelected(fModel.Root()))
    return;
  fDragged = pPanel;
  // With A and C selected, dragging A moves both, while dragging the unselected B moves B alone.
  const QList<TExpressionBuilderRow*> lSelected = fCommands.SelectedRows();
  // The selected panels move together when the dragged one is among them.
  fDraggedRows = lSelected.contains(pPanel->Row()) ? lSelected : QList<TExpressionBuilderRow*>{pPanel->Row()};
}

void TExpressionBuilder::StartDrag(TExpressionPanel* pPanel)
{
  SetDraggedPanel(pPanel);
  if (!fDragged)
    return;
  auto* lData = new QMimeData;
  lData->setData(TExpressionPanel::DragFormat(), QByteArray());
  auto* lDrag = new QDrag(pPanel);
  lDrag->setMimeData(lData);
  lDrag->setPixmap(pPanel->grab());
  // Returns when the drag has ended. A drop has already cleared the two fields in DropOn();
  // clearing them here covers a drag that was given up or refused.
  lDrag->exec(Qt::MoveAction);
  fDragged = nullptr;
  fDraggedRows.clear();
}

bool TExpressionBuilder::CanDropOn(const TExpressionPanel* pTarget) const
{
  // Without fDragged the drag did not start in this editor, and it is refused even if its format
  // is right.
  return fDragged && pTarget && TExpressionBuilderCommands::CanDropRows(fDraggedRows, pTarget->Row());
}

void TExpressionBuilder::DropOn(TExpressionPanel* pTarget, bool pUpperHalf)
{
  if (!CanDropOn(pTarget))
    return;
  // Copied because the field is cleared next, while the queued step below still needs the rows to
  // select them again.
  const QList<TExpressionBuilderRow*> lRows = fDraggedRows;
  fDragged = nullptr;
  fDraggedRows.clear();
  if (!TExpressionBuilderCommands::DropRows(lRows, pTarget->Row(), pUpperHalf))
    return;
  // The panels go with the drop that is being handled: shown again after it, the moved
  // rows still selected.
  QMetaObject::invokeMethod(
      this,
      [this, lRows] {
        fCommands.ClearSelection();
        for (TExpressionBuilderRow* lRow : lRows)
          fCommands.SetSelected(lRow, true);
        Rebuild(nullptr);
        Q_EMIT Changed();
      },
      Qt::QueuedConnection);
}

// Several requests before the event loop runs lead to a single Rebuild(). The selected row is
// looked up when the timer fires, so it is the one selected then and not at the time of the
// request.
void TExpressionBuilder::RebuildLater()
{
  if (fRebuildPending)
    return;
  fRebuildPending = true;
  QTimer::singleShot(0, this, [this] {
    if (!fRebuildPending)
      return;
    const TExpressionPanel* lSelected = SelectedPanel();
    Rebuild(lSelected ? lSelected->Row() : nullptr);
  });
}

void TExpressionBuilder::RowChanged()
{
  Q_EMIT Changed();
}

// Panels are looked up by row each time, because a rebuild replaces the panels while the rows
// remain. Nil or a row that is not shown gives nil, which callers use as "nothing to do".
TExpressionPanel* TExpressionBuilder::PanelOf(const TExpressionBuilderRow* pRow) const
{
  for (TExpressionPanel* lPanel : fPanels)
    if (lPanel->Row() == pRow)
      return lPanel;
  return nullptr;
}

TExpressionPanel* TExpressionBuilder::SelectedPanel() const
{
  return PanelOf(fCommands.FirstSelected());
}

QList<TExpressionPanel*> TExpressionBuilder::SelectedPanels() const
{
  QList<TExpressionPanel*> lResult;
  for (const TExpressionBuilderRow* lRow : fCommands.SelectedRows())
    if (TExpressionPanel* lPanel = PanelOf(lRow))
      lResult.append(lPanel);
  return lResult;
}

void TExpressionBuilder::Select(TExpressionPanel* pPanel)
{
  fCommands.SelectOnly(pPanel ? pPanel->Row() : nullptr);
  SyncSelection();
}

// Copies the commands' selection to the panels, the floating panel and the buttons. It has to
// follow each change of the selection in fCommands, as the panels do not learn of one by
// themselves.
void TExpressionBuilder::SyncSelection()
{
  for (TExpressionPanel* lPanel : std::as_const(fPanels))
    lPanel->SetSelected(fCommands.IsSelected(lPanel->Row()));
  // The floating panel goes beside the panel selected last.
  if (TExpressionPanel* lLast = PanelOf(fCommands.LastClicked()); lLast && fCommands.IsSelected(lLast->Row()))
    ShowContextualOperations(lLast);
  else if (fContextualPanel)
    ShowContextualOperations(fContextualPanel); // its colour follows the selection
  UpdateButtons();
}

// The root counts as level 0, so a root alone gives 0 and a condition in a group below the root
// gives 2.
int TExpressionBuilder::GetMaxLevel() const
{
  int lResult = 0;
  for (const TExpressionPanel* lPanel : fPanels)
    lResult = std::max(lResult, lPanel->Level());
  return lResult;
}

// A disabled action also switches off its shortcut, so a command that cannot run is not reached
// from the keyboard either. In CanMove(), -1 stands for up and 1 for down.
void TExpressionBuilder::UpdateButtons()
{
  if (!fDeleteAction)
    return;
  fDeleteAction->setEnabled(fCommands.CanDelete());
  fMoveUpAction->setEnabled(fCommands.CanMove(-1));
  fMoveDownAction->setEnabled(fCommands.CanMove(1));
  fAddAndExpressionAction->setEnabled(fCommands.CanCombine());
  fAddOrExpressionAction->setEnabled(fCommands.CanCombine());
}

void TExpressionBuilder::AddNew()
{
  TExpressionBuilderRow* lNew = fCommands.AddNew();
  Rebuild(lNew);
  // The new row has a panel only after Rebuild(), so the focus is set last. The event filter
  // normally selects the row that gets the focus, but not while Ctrl is held as for the shortcut;
  // that is why Rebuild() is told to select it.
  if (TExpressionPanel* lPanel = PanelOf(lNew))
    lPanel->TypeSelection()->setFocus(Qt::OtherFocusReason);
  Q_EMIT Changed();
}

// Adds to the given group whatever is selected, unlike AddNew(), which leaves the place to the
// commands. The "Add new" button calls it through a queued connection, as the rebuild deletes that
// button.
void TExpressionBuilder::AddToGroup(TExpressionBuilderRow* pGroup)
{
  TExpressionBuilderRow* lNew = fModel.AddCondition(pGroup);
  Rebuild(lNew);
  if (TExpressionPanel* lPanel = PanelOf(lNew))
    lPanel->TypeSelection()->setFocus(Qt::OtherFocusReason);
  Q_EMIT Changed();
}

void TExpressionBuilder::DeleteSelected()
{
  // The next row (else the one before, else the group) takes the selection.
  AfterCommand(fCommands.Delete());
}

void TExpressionBuilder::MoveSelected(int pBy)
{
  AfterCommand(fCommands.Move(pBy));
}

// The common end of the commands. When no rows changed only the selection may have, so the panels
// stay and no change is reported. Otherwise the panels are made anew and show the selection the
// command left.
void TExpressionBuilder::AfterCommand(bool pRowsChanged)
{
  if (!pRowsChanged) {
    SyncSelection();
    return;
  }
  Rebuild(nullptr);
  Q_EMIT Changed();
}

void TExpressionBuilder::ShowErrorText(const QString& pError)
{
  if (pError.isEmpty())
    return;
  const qsizetype lBreak = pError.indexOf(QLatin1Char('\n'));
  TDialog::Show(pError.left(lBreak < 0 ? pError.size() : lBreak), lBreak < 0 ? QString() : pError.mid(lBreak + 1),
                dtError, TQivDialogButtons{dbClose}, drClose);
}

void TExpressionBuilder::Combine(bool pOr)
{
  TExpressionBuilderRow* lFocus = nullptr;
  AfterCommand(fCommands.Combine(pOr, &lFocus));
  // Looked up after AfterCommand(), because a rebuild replaces the panels. If the command names no
  // row, lFocus stays nil and the focus is left where it is.
  if (TExpressionPanel* lPanel = PanelOf(lFocus))
    lPanel->TypeSelection()->setFocus(Qt::OtherFocusReason);
}

void TExpressionBuilder::ToggleActive()
{
  if (!fCommands.ToggleActive())
    return;
  // Activation does not alter the tree's shape, so the existing panels are refreshed and keep the
  // focus. All of them are, since other rows than the selected ones may show a different state
  // now.
  for (TExpressionPanel* lPanel : std::as_const(fPanels))
    lPanel->ApplyActive();
  SyncSelection();
  Q_EMIT Changed();
}

void TExpressionBuilder::Negate()
{
  bool lChanged = false;
  try {
    lChanged = fCommands.Negate();
  } catch (const Exception& e) {
    // Rows negated before the error stay negated; they are shown as they are now.
    Rebuild(nullptr);
    TDialog::ShowError(e, QString(), false);
    return;
  }
  // Without an error the usual end applies: a rebuild if something was negated, otherwise just the
  // selection.
  AfterCommand(lChanged);
}

void TExpressionBuilder::CopyToClipboard()
{
  QGuiApplication::clipboard()->setText(fCommands.CopyText());
}

void TExpressionBuilder::PasteFromClipboard()
{
  const QString lError = fCommands.Paste(QGuiApplication::clipboard()->text());
  // An empty text means success, here as for import and export. After an error the panels are left
  // alone and no change is reported.
  if (!lError.isEmpty()) {
    ShowErrorText(lError);
    return;
  }
  AfterCommand(true);
}

void TExpressionBuilder::ImportFromFile()
{
  const QString lFileName = TInputQueryFiles::PromptForFileNames(TFileFilters{ffAllFiles, ffText, ffXml}, ffXml,
                                                                 ResStr("Open"), {}, false, QString());
  // An empty name means that nothing was chosen. The work is done in ImportFile(), which can also
  // be called with a known path and then asks no question.
  if (!lFileName.isEmpty())
    ImportFile(lFileName);
}

void TExpressionBuilder::ExportToFile()
{
  const QString lFileName =
      TInputQueryFiles::PromptForFileNames(TFileFilters{ffAllFiles, ffText, ffXml}, ffXml, ResStr("Export to file"),
                                           TFileDialogOptions{fdoOverWritePrompt}, true, QString());
  if (!lFileName.isEmpty())
    ExportFile(lFileName);
}

void TExpressionBuilder::ImportFile(const QString& pPath)
{
  const QString lError = fCommands.ImportFile(pPath);
  if (!lError.isEmpty()) {
    ShowErrorText(lError);
    return;
  }
  AfterCommand(true);
}

void TExpressionBuilder::ExportFile(const QString& pPath)
{
  const QString lError = fCommands.ExportFile(pPath);
  // The fixed sentence ends at the first line break and becomes the headline. The whole of lError
  // goes into the details, even when it has several lines.
  if (!lError.isEmpty())
    ShowErrorText(ResStr("The filters could not be exported.") + QLatin1Char('\n') + lError);
}

void TExpressionBuilder::ShowOperationsMenu(const QPoint& pGlobalPosition, bool pByButton)
{
  const TExpressionBuilderMenuState lState = fCommands.MenuState(pByButton);
  // Comes before the states are applied, because it calls UpdateButtons(), which sets the delete
  // and combine actions too and would overwrite what the menu needs.
  SyncSelection();
  fAddNewAction->setVisible(lState.AddVisible);
  fDeleteAction->setVisible(lState.DeleteVisible);
  fDeleteAction->setEnabled(lState.DeleteEnabled);
  fAddAndExpressionAction->setEnabled(lState.CombineEnabled);
  fAddOrExpressionAction->setEnabled(lState.CombineEnabled);
  fActivateDeactivateAction->setText(lState.ActivateCaption);
  fActivateDeactivateAction->setEnabled(lState.ActivateEnabled);
  fCopyToClipboardAction->setEnabled(lState.CopyEnabled);
  fNegateAction->setEnabled(lState.NegateEnabled);
  // popup() returns at once while the menu is still open, so what was hidden for it is restored in
  // the aboutToHide handler and not here.
  fMenu->popup(pGlobalPosition);
}

// Offers the floating panel for the row under the mouse. The root and groups that contain rows get
// none, an empty group gets only the delete button, and a condition gets both buttons.
void TExpressionBuilder::PanelEntered(TExpressionPanel* pPanel)
{
  const TExpressionBuilderRow* lRow = pPanel->Row();
  if (!lRow->Parent() || (lRow->IsGroup() && !lRow->Children().empty()))
    return;
  fContextualMoreButton->setVisible(!lRow->IsGroup());
  ShowContextualOperations(pPanel);
  fContextualOperationsPanel->show();
  fContextualOperationsPanel->raise();
}

// Moving onto the floating panel also counts as leaving. It lies in the room kept inside the
// condition's panel, so the mouse is still within the rectangle and nothing is hidden.
void TExpressionBuilder::PanelLeft(TExpressionPanel* pPanel)
{
  if (pPanel != fContextualPanel || fMenu->isVisible())
    return;
  if (!pPanel->rect().contains(pPanel->mapFromGlobal(QCursor::pos())))
    HideContextualOperations();
}

// Places and colours the floating panel beside pPanel but does not make it visible; PanelEntered()
// does that. fContextualPanel can therefore be set while the floating panel is hidden.
void TExpressionBuilder::ShowContextualOperations(TExpressionPanel* pPanel)
{
  if (!pPanel)
    return;
  fContextualPanel = pPanel;
  QPalette lPalette = fContextualOperationsPanel->palette();
  lPalette.setColor(QPalette::Window,
                    fCommands.IsSelected(pPanel->Row()) ? pPanel->SelectionColor() : palette().color(QPalette::Window));
  fContextualOperationsPanel->setPalette(lPalette);
  // Beside the row's last control, centred on the row of controls.
  QWidget* lLast = pPanel->ValueSelection();
  if (!lLast)
    lLast = pPanel->OperatorSelection();
  if (!lLast)
    lLast = pPanel->TypeSelection();
  // The middle of the control's right edge, in the editor's coordinates, because the floating
  // panel is the editor's child. If that is (300, 50), the panel goes to x = 300 + 9 = 309 and,
  // with half of 27 rounded to 14, to y = 36.
  const QPoint lRight = lLast->mapTo(this, QPoint(lLast->width(), lLast->height() / 2));
  fContextualOperationsPanel->move(lRight.x() + cContextualGap,
                                   lRight.y() - qRound(fContextualOperationsPanel->height() / 2.0));
}

// Also forgets the row's panel, so the two floating actions do nothing until another panel is set.
// Rebuild() needs this before it deletes the panels.
void TExpressionBuilder::HideContextualOperations()
{
  if (fContextualOperationsPanel)
    fContextualOperationsPanel->hide();
  fContextualPanel = nullptr;
}

#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Int64SpinBox.h"
#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"
#include "gui/foundation/Qiv.UI.PermissionsPopup.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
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
  const QString lCaption = pOperator->ToString();
  return lCaption == TStringOperatorHelper::GetCaption(TStringOperator::MatchesRegEx) ||
         lCaption == TStringOperatorHelper::GetCaption(TStringOperator::NotMatchesRegEx);
}

QToolButton* CommandButton(const QString& pCaption, const QString& pHint, QWidget* pParent)
{
  auto* lButton = new QToolButton(pParent);
  lButton->setText(pCaption);
  lButton->setAccessibleName(QString(pCaption).remove(QLatin1Char('&')));
  lButton->setToolTip(pHint);
  lButton->setFocusPolicy(Qt::StrongFocus);
  return lButton;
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
    connect(fCheckBox, &QCheckBox::clicked, this, [this](bool pChecked) { fBuilder->SetPanelActive(this, pChecked); });
  }
  fTypeSelection = new TExpressionTypeSelector(this);
  fTypeSelection->setMinimumWidth(100);
  fTypeSelection->setAccessibleName(fRow->IsGroup() ? ResStr("Group operator") : ResStr("Filter type"));
  fTypeSelection->view()->setAccessibleName(fTypeSelection->accessibleName()); // the list it drops down
  fControls->addWidget(fTypeSelection);
  FillTypes();
  Watch(fTypeSelection);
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
    RebuildOperatorAndValue();
  }
  ApplyActive();
}

QString TExpressionPanel::DragFormat()
{
  return QStringLiteral("application/x-korvalin-expression-panel");
}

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
  const QSignalBlocker lBlocker(fTypeSelection);
  fTypeSelection->Clear();
  for (const Ref<IExpressionType>& lType : lTypes)
    fTypeSelection->AddItem(lType);
  fTypeSelection->SetSelectedComboItem(fRow->GetType());
}

void TExpressionPanel::TypeChosen()
{
  const Ref<IExpressionType> lType = fTypeSelection->SelectedComboItem();
  if (!lType || (fRow->GetType() && lType->Equals(fRow->GetType().get())))
    return;
  const bool lWasGroup = fRow->IsGroup();
  fRow->SetType(lType);
  if (lWasGroup != fRow->IsGroup()) {
    fBuilder->RebuildLater();
  } else if (!fRow->IsGroup()) {
    RebuildOperatorAndValue();
    ApplyActive();
  }
  fBuilder->RowChanged();
}

void TExpressionPanel::RebuildOperatorAndValue()
{
  delete fOperatorSelection;
  fOperatorSelection = nullptr;
  if (fValueSelection)
    fValueSelection->deleteLater();
  fValueSelection = nullptr;
  const Ref<IExpressionType> lType = fRow->GetType();
  if (lType && !lType->Operators().isEmpty()) {
    fOperatorSelection = new TExpressionOperatorSelector(this);
    fOperatorSelection->setMinimumWidth(100);
    for (const Ref<IOperator>& lOperator : lType->Operators())
      fOperatorSelection->AddOperator(lOperator);
    fOperatorSelection->AddOptions(fRow->OfferedOptions());
    fOperatorSelection->SetSelectedOperator(fRow->GetOperator());
    fOperatorSelection->ApplyOptions(fRow->GetOptions());
    fControls->insertWidget(1, fOperatorSelection);
    setTabOrder(fTypeSelection, fOperatorSelection);
    Watch(fOperatorSelection->CaptionEdit());
    connect(fOperatorSelection, &TCheckListCombobox::Changed, this, [this] { OperatorChanged(); });
  }
  CreateValueControl();
}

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

void TExpressionPanel::UpdateRegExValidation()
{
  if (auto* lEdit = qobject_cast<TExpressionEdit*>(fValueSelection))
    lEdit->SetAutoValidateRegEx(IsRegExOperator(fRow->GetOperator().get()));
}

void TExpressionPanel::CreateValueControl()
{
  const Ref<IExpressionType> lType = fRow->GetType();
  QWidget* lControl = nullptr;
  switch (fRow->ValueKind()) {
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
  fControls->addWidget(lControl, 1);
  setTabOrder(fOperatorSelection ? static_cast<QWidget*>(fOperatorSelection) : fTypeSelection, lControl);
  Watch(lControl);
  for (QWidget* lChild : lControl->findChildren<QWidget*>())
    Watch(lChild);
  UpdateRegExValidation();
}

void TExpressionPanel::Watch(QWidget* pControl)
{
  pControl->installEventFilter(this);
}

bool TExpressionPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::MouseButtonPress)
    fBuilder->Select(this);
  return QFrame::eventFilter(pWatched, pEvent);
}

void TExpressionPanel::mousePressEvent(QMouseEvent* pEvent)
{
  fBuilder->Select(this);
  fPressPosition = pEvent->button() == Qt::LeftButton ? pEvent->position().toPoint() : QPoint(-1, -1);
  pEvent->accept();
}

void TExpressionPanel::mouseMoveEvent(QMouseEvent* pEvent)
{
  // Exactly the left button, moved beyond the platform's drag distance.
  if (pEvent->buttons() != Qt::LeftButton || fPressPosition.x() < 0 ||
      (pEvent->position().toPoint() - fPressPosition).manhattanLength() < QApplication::startDragDistance())
    return;
  fPressPosition = QPoint(-1, -1);
  fBuilder->StartDrag(this);
}

// A drag over the dragged panel or one inside it is refused here: ignored, it would reach
// the groups around it, which take it.
static void RefuseDrag(QDropEvent* pEvent)
{
  pEvent->setDropAction(Qt::IgnoreAction);
  pEvent->accept();
}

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
  fBuilder->DropOn(this, pEvent->position().y() < height() / 2.0);
}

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
  QPainter lPainter(this);
  lPainter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  lPainter.setBrush(Qt::NoBrush);
  lPainter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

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
  auto* lButtons = new QHBoxLayout;
  lButtons->addStretch(1);
  fAddNewButton = CommandButton(ResStr("&Add"), ResStr("Add a new filter"), this);
  fDeleteButton = CommandButton(ResStr("&Delete"), ResStr("Delete the selected filter"), this);
  fMoveUpButton = CommandButton(ResStr("Move &up"), ResStr("Move the selected filter up"), this);
  fMoveDownButton = CommandButton(ResStr("Move do&wn"), ResStr("Move the selected filter down"), this);
  for (QToolButton* lButton : {fAddNewButton, fDeleteButton, fMoveUpButton, fMoveDownButton})
    lButtons->addWidget(lButton);
  lLayout->addLayout(lButtons);
  connect(fAddNewButton, &QToolButton::clicked, this, [this] { AddNew(); });
  connect(fDeleteButton, &QToolButton::clicked, this, [this] { DeleteSelected(); });
  connect(fMoveUpButton, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
  connect(fMoveDownButton, &QToolButton::clicked, this, [this] { MoveSelected(1); });

  fScrollBox = new QScrollArea(this);
  fScrollBox->setWidgetResizable(true);
  fScrollBox->setFrameShape(QFrame::NoFrame);
  // The controls inside take the focus, not the area that scrolls them.
  fScrollBox->setFocusPolicy(Qt::NoFocus);
  fContentGroupBox = new QGroupBox(fScrollBox);
  fContentLayout = new QVBoxLayout(fContentGroupBox);
  fContentLayout->setContentsMargins(3, 3, 3, 3);
  fContentLayout->addStretch(1);
  fScrollBox->setWidget(fContentGroupBox);
  lLayout->addWidget(fScrollBox, 1);
  Rebuild(nullptr);
}

QString TExpressionBuilder::Caption() const
{
  return fContentGroupBox->title();
}

void TExpressionBuilder::SetCaption(const QString& pCaption)
{
  fContentGroupBox->setTitle(pCaption);
  fContentGroupBox->setAccessibleName(pCaption.isEmpty() ? ResStr("Filters") : pCaption);
}

void TExpressionBuilder::SetExpressionTree(const Ref<IExpression>& pExpression)
{
  const Ref<IExpression> lCurrent = fModel.ExpressionTree();
  if (lCurrent && pExpression && lCurrent->IsEqualTo(pExpression.get()))
    return; // the panels stay as they are
  fModel.SetExpressionTree(pExpression);
  Rebuild(nullptr);
}

void TExpressionBuilder::SetAvailableExpressions(TAvailableExpressions pValue)
{
  if (pValue == fModel.GetAvailableExpressions())
    return;
  fModel.SetAvailableExpressions(pValue);
  Rebuild(nullptr);
}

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

void TExpressionBuilder::Rebuild(const TExpressionBuilderRow* pSelect)
{
  fRebuildPending = false;
  fDragged = nullptr;
  fPanels.clear();
  delete fRootPanel;
  fRootPanel = nullptr;
  delete fContentLayout->takeAt(fContentLayout->count() - 1); // the stretch below the root
  fRootPanel = AddPanels(fModel.Root(), 0, fContentGroupBox, fContentLayout);
  fContentLayout->addStretch(1);
  // Made under a shown editor the panels are hidden until shown; below the root they
  // show with it.
  fRootPanel->show();
  if (TExpressionPanel* lPanel = PanelOf(pSelect))
    Select(lPanel);
  UpdateButtons();
  // The tab order follows the tree: each panel's controls, then its children, then its
  // "Add new" button.
  QWidget* lPrevious = fMoveDownButton;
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
  fDragged = pPanel && pPanel->Row()->Parent() ? pPanel : nullptr;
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
  lDrag->exec(Qt::MoveAction);
  fDragged = nullptr;
}

bool TExpressionBuilder::CanDropOn(const TExpressionPanel* pTarget) const
{
  return fDragged && pTarget && TExpressionBuilderModel::CanDrop(fDragged->Row(), pTarget->Row());
}

void TExpressionBuilder::DropOn(TExpressionPanel* pTarget, bool pUpperHalf)
{
  if (!CanDropOn(pTarget))
    return;
  TExpressionBuilderRow* lRow = fDragged->Row();
  fDragged = nullptr;
  if (!TExpressionBuilderModel::DropRow(lRow, pTarget->Row(), pUpperHalf))
    return;
  // The panels go with the drop that is being handled: shown again after it.
  QMetaObject::invokeMethod(
      this,
      [this, lRow] {
        Rebuild(lRow);
        Q_EMIT Changed();
      },
      Qt::QueuedConnection);
}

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

TExpressionPanel* TExpressionBuilder::PanelOf(const TExpressionBuilderRow* pRow) const
{
  for (TExpressionPanel* lPanel : fPanels)
    if (lPanel->Row() == pRow)
      return lPanel;
  return nullptr;
}

TExpressionPanel* TExpressionBuilder::SelectedPanel() const
{
  for (TExpressionPanel* lPanel : fPanels)
    if (lPanel->Selected())
      return lPanel;
  return nullptr;
}

void TExpressionBuilder::Select(TExpressionPanel* pPanel)
{
  for (TExpressionPanel* lPanel : fPanels)
    lPanel->SetSelected(lPanel == pPanel);
  UpdateButtons();
}

int TExpressionBuilder::GetMaxLevel() const
{
  int lResult = 0;
  for (const TExpressionPanel* lPanel : fPanels)
    lResult = std::max(lResult, lPanel->Level());
  return lResult;
}

void TExpressionBuilder::UpdateButtons()
{
  const TExpressionPanel* lSelected = SelectedPanel();
  const TExpressionBuilderRow* lRow = lSelected ? lSelected->Row() : nullptr;
  const TExpressionBuilderRow* lParent = lRow ? lRow->Parent() : nullptr;
  fDeleteButton->setEnabled(lParent != nullptr);
  fMoveUpButton->setEnabled(lParent && lParent->IndexOf(lRow) > 0);
  fMoveDownButton->setEnabled(lParent && lParent->IndexOf(lRow) < int(lParent->Children().size()) - 1);
}

void TExpressionBuilder::AddNew()
{
  const TExpressionPanel* lSelected = SelectedPanel();
  TExpressionBuilderRow* lRow = lSelected ? lSelected->Row() : nullptr;
  TExpressionBuilderRow* lNew = nullptr;
  if (lRow && !lRow->IsGroup() && lRow->Parent())
    lNew = fModel.AddCondition(lRow->Parent(), lRow->Parent()->IndexOf(lRow) + 1);
  else
    lNew = fModel.AddCondition(lRow && lRow->IsGroup() ? lRow : fModel.Root(), 0);
  Rebuild(lNew);
  if (TExpressionPanel* lPanel = PanelOf(lNew))
    lPanel->TypeSelection()->setFocus(Qt::OtherFocusReason);
  Q_EMIT Changed();
}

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
  const TExpressionPanel* lSelected = SelectedPanel();
  TExpressionBuilderRow* lRow = lSelected ? lSelected->Row() : nullptr;
  TExpressionBuilderRow* lParent = lRow ? lRow->Parent() : nullptr;
  if (!lParent)
    return;
  const int lIndex = lParent->IndexOf(lRow);
  lParent->RemoveChild(lRow);
  // The next sibling, else the one before, else the group takes the selection.
  const TExpressionBuilderRow* lNext =
      lParent->Children().empty() ? lParent
                                  : lParent->Children()[std::min<size_t>(lIndex, lParent->Children().size() - 1)].get();
  Rebuild(lNext);
  Q_EMIT Changed();
}

void TExpressionBuilder::MoveSelected(int pBy)
{
  const TExpressionPanel* lSelected = SelectedPanel();
  TExpressionBuilderRow* lRow = lSelected ? lSelected->Row() : nullptr;
  TExpressionBuilderRow* lParent = lRow ? lRow->Parent() : nullptr;
  if (!lParent)
    return;
  const int lFrom = lParent->IndexOf(lRow);
  lParent->MoveChild(lRow, lFrom + pBy);
  if (lParent->IndexOf(lRow) == lFrom)
    return;
  Rebuild(lRow);
  Q_EMIT Changed();
}

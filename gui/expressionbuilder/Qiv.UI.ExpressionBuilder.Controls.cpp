/*
 * Gives a filter expression its input controls: a type combo, an operator combo that also holds
 * options, and a value edit. In the operator combo one popup list mirrors fOperators, a separator
 * and fOptions, so adding or clearing entries rebuilds the rows. Choices made in the list go
 * through TakeOverSelection and UpdateTextFromChecks into the caption and raise Changed. Typed
 * text goes the other way, through UpdateChecksFromText, which sets the rows and the validity
 * frame but leaves the text alone. fRefreshing keeps row updates made by code from rewriting the
 * caption.
 */
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Controls.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <algorithm>

namespace {

// The separator row between the operators and the options: twelve em dashes.
QString SeparatorCaption()
{
  return QString(12, QChar(0x2014));
}

// Sets the order in which AddOptions appends its rows. An option that is not listed here is never
// added by AddOptions.
constexpr TStringOperatorOption cAllOptions[] = {TStringOperatorOption::CaseSensitive,
                                                 TStringOperatorOption::WholeWord};

} // namespace

// ---- TExpressionTypeSelector ------------------------------------------------------------

TExpressionTypeSelector::TExpressionTypeSelector(QWidget* pParent)
    : TQivComboBox(pParent)
{
  SetPanelStyle(TPanelStyle::Rounded);
  setAccessibleName(ResStr("Filter type"));
}

void TExpressionTypeSelector::AddItem(const Ref<IExpressionType>& pComboItem)
{
  fComboItems.append(pComboItem);
  addItem(pComboItem->DisplayName());
}

// The names must come in the order of the items: the row index is the only link between a shown
// name and its type.
void TExpressionTypeSelector::AddItems(const QList<Ref<IExpressionType>>& pComboItems, const QStringList& pDisplayNames)
{
  const QSignalBlocker lBlocker(this);
  fComboItems.append(pComboItems);
  clear();
  addItems(pDisplayNames);
  // Qt selects the first row when an empty combo is filled; this returns to no choice, and the
  // blocker keeps both changes silent.
  setCurrentIndex(-1);
}

void TExpressionTypeSelector::Clear()
{
  const QSignalBlocker lBlocker(this);
  fComboItems.clear();
  clear();
}

// Returns null while nothing is chosen.
Ref<IExpressionType> TExpressionTypeSelector::SelectedComboItem() const
{
  const int lIndex = currentIndex();
  return lIndex >= 0 && lIndex < fComboItems.size() ? fComboItems[lIndex] : nullptr;
}

// The first item that Equals the given one wins; null or an unknown type clears the choice.
// Signals are not blocked here, so listeners hear of a changed index.
void TExpressionTypeSelector::SetSelectedComboItem(const Ref<IExpressionType>& pItem)
{
  int lIndex = -1;
  for (int lRow = 0; pItem && lRow < fComboItems.size(); ++lRow)
    if (fComboItems[lRow]->Equals(pItem.get())) {
      lIndex = lRow;
      break;
    }
  setCurrentIndex(lIndex);
}

// ---- TExpressionOperatorSelector --------------------------------------------------------

TExpressionOperatorSelector::TExpressionOperatorSelector(QWidget* pParent)
    : TCheckListCombobox(pParent)
{
  setAccessibleName(ResStr("Operator"));
  CaptionEdit()->setAccessibleName(ResStr("Operator"));
  // Room for the frame that marks an unknown operator or option.
  layout()->setContentsMargins(2, 2, 2, 2);
  QListWidget* lList = Popup()->CheckListBox();
  lList->setAccessibleName(ResStr("Operators and options"));
  connect(lList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
    const int lRow = Popup()->CheckListBox()->row(pItem);
    // A click on the separator or an option leaves the operator as it is and the popup open, so
    // several options can be ticked in one go.
    if (!IsOperatorRow(lRow))
      return;
    TakeOverSelection();
    HidePopup();
  });
}

int TExpressionOperatorSelector::RowCount() const
{
  return Popup()->CheckListBox()->count();
}

bool TExpressionOperatorSelector::IsOperatorRow(int pRow) const
{
  return pRow >= 0 && pRow < fOperators.size();
}

void TExpressionOperatorSelector::RebuildRows()
{
  const TStringOperatorOptions lChecked = GetSelectedOptions();
  QStringList lRows;
  for (const Ref<IOperator>& lOperator : fOperators)
    lRows.append(cGroupPrefix + lOperator->ToString());
  // The separator exists only together with options, which is why option rows are found at
  // operator count + 1 + index. With 3 operators and 2 options, rows 0 to 2 are operators, 3 is
  // the separator, and 4 and 5 are the options.
  if (!fOptions.isEmpty())
    lRows.append(cGroupPrefix + SeparatorCaption());
  for (TStringOperatorOption lOption : fOptions)
    lRows.append(TStringOperatorOptionHelper::GetCaption(lOption));
  // While this is set, UpdateTextFromChecks returns at once, so filling the list neither touches
  // the caption nor emits Changed.
  fRefreshing = true;
  SetItems(lRows);
  QListWidget* lList = Popup()->CheckListBox();
  // Operator rows are chosen, not checked: they can be highlighted.
  for (int lRow = 0; lRow < fOperators.size(); ++lRow)
    lList->item(lRow)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  const int lSelected = fSelectedOperator ? int(fOperators.indexOf(fSelectedOperator)) : -1;
  lList->setCurrentRow(lSelected);
  for (int lIndex = 0; lIndex < fOptions.size(); ++lIndex)
    if (lChecked.Contains(fOptions[lIndex]))
      lList->item(int(fOperators.size()) + 1 + lIndex)->setCheckState(Qt::Checked);
  fRefreshing = false;
  // The first row's height stands for all rows: 6 rows of 20 with a frame of 1 give 120 + 3 + 2 +
  // 2 = 127.
  const int lRowHeight = lList->count() > 0 ? lList->sizeHintForRow(0) : 0;
  SetPopupHeight(lList->count() * lRowHeight + 3 + 2 * lList->frameWidth() + 2);
}

void TExpressionOperatorSelector::AddOperator(const Ref<IOperator>& pOperator)
{
  fOperators.append(pOperator);
  RebuildRows();
}

void TExpressionOperatorSelector::AddOption(TStringOperatorOption pOption)
{
  fOptions.append(pOption);
  RebuildRows();
}

void TExpressionOperatorSelector::AddOptions(TStringOperatorOptions pOptions)
{
  for (TStringOperatorOption lOption : cAllOptions)
    if (pOptions.Contains(lOption))
      AddOption(lOption);
}

void TExpressionOperatorSelector::Clear()
{
  fOperators.clear();
  fOptions.clear();
  fSelectedOperator = nullptr;
  RebuildRows();
  CaptionEdit()->clear();
  SetTextValid(true);
}

// Options outside the given set are unticked, and those not offered are ignored. The caption is
// rewritten and Changed emitted once, after the loop.
void TExpressionOperatorSelector::ApplyOptions(TStringOperatorOptions pCheckedOptions)
{
  QListWidget* lList = Popup()->CheckListBox();
  fRefreshing = true;
  for (int lIndex = 0; lIndex < fOptions.size(); ++lIndex)
    lList->item(int(fOperators.size()) + 1 + lIndex)
        ->setCheckState(pCheckedOptions.Contains(fOptions[lIndex]) ? Qt::Checked : Qt::Unchecked);
  fRefreshing = false;
  UpdateTextFromChecks();
}

void TExpressionOperatorSelector::SetSelectedOperator(const Ref<IOperator>& pOperator)
{
  // Operators are matched by their text. Null or an unmatched operator falls back to row 0, and
  // only an empty list gives -1.
  int lIndex = 0;
  for (int lRow = 0; pOperator && lRow < fOperators.size(); ++lRow)
    if (fOperators[lRow]->ToString() == pOperator->ToString()) {
      lIndex = lRow;
      break;
    }
  if (fOperators.isEmpty())
    lIndex = -1;
  QListWidget* lList = Popup()->CheckListBox();
  // Choosing the row that is already current again emits no Changed.
  if (lIndex == lList->currentRow() && fSelectedOperator)
    return;
  lList->setCurrentRow(lIndex);
  TakeOverSelection();
}

TStringOperatorOptions TExpressionOperatorSelector::GetSelectedOptions() const
{
  TStringOperatorOptions lResult;
  QListWidget* lList = Popup()->CheckListBox();
  for (int lIndex = 0; lIndex < fOptions.size(); ++lIndex) {
    QListWidgetItem* lItem = lList->item(int(fOperators.size()) + 1 + lIndex);
    // AddOption extends fOptions before the new row exists, so the item can be null here; the new
    // option then counts as unchecked.
    if (lItem && lItem->checkState() == Qt::Checked)
      lResult.Include(fOptions[lIndex]);
  }
  return lResult;
}

void TExpressionOperatorSelector::TakeOverSelection()
{
  const int lRow = Popup()->CheckListBox()->currentRow();
  // Row -1 clears the operator. On the separator or an option row the previous operator stays, and
  // the caption is still rewritten.
  if (IsOperatorRow(lRow) || lRow < 0)
    fSelectedOperator = lRow < 0 ? nullptr : fOperators[lRow];
  SetTextValid(true);
  UpdateTextFromChecks();
}

void TExpressionOperatorSelector::UpdateTextFromChecks()
{
  if (fRefreshing)
    return;
  CaptionEdit()->setText(TOperatorSelectionText::Format(fSelectedOperator.get(), GetSelectedOptions()));
  SetTextValid(true);
  Q_EMIT Changed();
}

// Text that names no operator leaves fSelectedOperator null and no current row. This method does
// not emit Changed itself.
void TExpressionOperatorSelector::UpdateChecksFromText()
{
  TStringOperatorOptions lOffered;
  for (TStringOperatorOption lOption : fOptions)
    lOffered.Include(lOption);
  const TOperatorSelectionText::TReading lReading =
      TOperatorSelectionText::Read(CaptionEdit()->text(), fOperators, lOffered);
  fSelectedOperator = lReading.Operator;
  QListWidget* lList = Popup()->CheckListBox();
  fRefreshing = true;
  lList->setCurrentRow(fSelectedOperator ? int(fOperators.indexOf(fSelectedOperator)) : -1);
  for (int lIndex = 0; lIndex < fOptions.size(); ++lIndex)
    lList->item(int(fOperators.size()) + 1 + lIndex)
        ->setCheckState(lReading.Options.Contains(fOptions[lIndex]) ? Qt::Checked : Qt::Unchecked);
  fRefreshing = false;
  SetTextValid(lReading.Valid);
}

void TExpressionOperatorSelector::SetTextValid(bool pValid)
{
  if (pValid == fTextValid)
    return;
  fTextValid = pValid;
  update();
}

bool TExpressionOperatorSelector::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == CaptionEdit() && pEvent->type() == QEvent::KeyPress) {
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    const bool lAlt = lKey->modifiers() & Qt::AltModifier;
    const bool lDown = lKey->key() == Qt::Key_Down;
    // Up and Down step through the operators without opening the popup; with Alt, or without
    // operators, the key goes to the base class.
    if (!lAlt && (lDown || lKey->key() == Qt::Key_Up) && !fOperators.isEmpty()) {
      QListWidget* lList = Popup()->CheckListBox();
      const int lCount = int(fOperators.size());
      const int lCurrent = lList->currentRow();
      // Up from a row below the operators lands on the second-to-last operator.
      const int lRow = lDown ? std::min(lCurrent + 1, lCount - 1) : std::max(0, std::min(lCurrent - 1, lCount - 2));
      lList->setCurrentRow(lRow);
      TakeOverSelection();
      return true;
    }
  }
  return TCheckListCombobox::eventFilter(pWatched, pEvent);
}

void TExpressionOperatorSelector::paintEvent(QPaintEvent* pEvent)
{
  TCheckListCombobox::paintEvent(pEvent);
  if (fTextValid)
    return;
  QPainter lPainter(this);
  lPainter.setRenderHint(QPainter::Antialiasing);
  lPainter.setPen(QPen(QColor(255, 0, 0), 1));
  lPainter.setBrush(Qt::NoBrush);
  // The half-pixel inset centres the 1-pixel pen on the outermost pixels, so the frame is not cut
  // off at the widget's edge.
  lPainter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// ---- TExpressionEdit --------------------------------------------------------------------

TExpressionEdit::TExpressionEdit(QWidget* pParent)
    : TRegExEdit(pParent)
{
  setAccessibleName(ResStr("Value"));
}

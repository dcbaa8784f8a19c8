/*
 * Builds the filter fields, keeps them in the row's layout and ties each to its column through
 * fFilterPanelToMetaDataMapper. The layout holds the order, the mapper the meaning, and a field
 * missing from the mapper is neither filled nor reported. Opening a list field runs FillValues,
 * which asks the owner for values; a change runs FieldChanged, which turns the field's state into
 * one callback. Fields are connected after their initial values are set, so building one reports
 * nothing.
 */
#include "gui/foundation/Qiv.UI.Filters.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"

#include <QBoxLayout>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>

namespace {

// The fields' height limit; fixed, not scaled.
constexpr int cFilterFieldMaxHeight = 23;
constexpr int cFilterCheckListPopupHeight = 300;
// The display type of the property system's date and time values.
constexpr std::uint8_t cFilterDateTimeDisplayType = 3;

QString NoFilterText()
{
  return ResStr("No filter");
}

} // namespace

TMultiFilterPanel::TMultiFilterPanel(QWidget* pParent)
    : TRoundStackPanel(Qt::Horizontal, pParent)
{
  setAccessibleName(ResStr("Filters"));
  Stack()->setSpacing(ScaleValue(this, 5));
  Stack()->setContentsMargins(5, 3, 5, 3);
  Stack()->setAlignment(Qt::AlignLeft);
  // The row is as large as its fields.
  Stack()->setSizeConstraint(QLayout::SetFixedSize);
}

// The fields are child widgets and are deleted by the QWidget base, after this class's members are
// gone. A signal sent at that point would otherwise run FieldChanged or FillValues on a destroyed
// mapper.
TMultiFilterPanel::~TMultiFilterPanel()
{
  // The fields' signals reach a panel that is no longer one.
  for (QWidget* lField : fFilterPanelToMetaDataMapper.keys())
    disconnect(lField, nullptr, this, nullptr);
}

bool TMultiFilterPanel::IsDateColumn(const TShellColumnId& pMetaData)
{
  if (TMetaDataHelper::IsViewType(pMetaData)) {
    for (TViewType lDateType : {vt_LastChange, vt_LastAccess, vt_CreationDate, vt_CurrentDate, vt_OfficeLastSaveDate})
      if (TMetaDataHelper::IsViewType(pMetaData, lDateType))
        return true;
  }
  // Also reached by a view type that is not in the list above; its display type then decides.
  return pMetaData.GetDisplayType() == cFilterDateTimeDisplayType;
}

QWidget* TMultiFilterPanel::AddFilterPanel(const TShellColumnId& pMetaData, const QStringList& pAvailableFilterValues,
                                           bool pMultiSelect)
{
  QWidget* lField;
  // The date test comes first, so for a date column both pMultiSelect and pAvailableFilterValues
  // are ignored.
  if (IsDateColumn(pMetaData))
    lField = CreateIntervalField();
  else if (pMultiSelect)
    lField = CreateCheckListField(pAvailableFilterValues);
  else
    lField = CreateListField(pAvailableFilterValues);
  const QString lName = ResStr("Filter of ") + TMetaDataHelper::GetCaption(pMetaData);
  lField->setAccessibleName(lName);
  // In an editable combo box the inner line edit takes the focus, so it needs the name as well.
  if (auto* lList = qobject_cast<TQivComboBox*>(lField))
    lList->lineEdit()->setAccessibleName(lName);
  Stack()->addWidget(lField);
  fFilterPanelToMetaDataMapper.insert(lField, pMetaData);
  return lField;
}

TQivIntervalPickerPanel* TMultiFilterPanel::CreateIntervalField()
{
  auto* lField = new TQivIntervalPickerPanel(this);
  lField->SetBorderStyle(bsSingle);
  lField->SetAutoHeight(true);
  // Keeps the panel's own limit where that is already smaller.
  lField->setMaximumHeight(std::min(lField->maximumHeight(), cFilterFieldMaxHeight));
  lField->SetShowCheckbox(false);
  lField->SetColor(clWindow);
  TIntervalDefinitions lAll;
  // Counts through the definitions by number, which relies on them being contiguous from 0 with
  // CustomInterval last; one added behind it would not be offered.
  for (int lDefinition = 0; lDefinition <= static_cast<int>(TIntervalDefinition::CustomInterval); ++lDefinition)
    lAll.Include(static_cast<TIntervalDefinition>(lDefinition));
  lField->SetPredefinedIntervals(lAll);
  connect(lField, &TQivIntervalPickerPanel::Changed, this, [this, lField] { FieldChanged(lField); });
  return lField;
}

TCheckListCombobox* TMultiFilterPanel::CreateCheckListField(const QStringList& pValues)
{
  auto* lField = new TCheckListCombobox(this);
  lField->setMaximumHeight(cFilterFieldMaxHeight);
  lField->SetPopupHeight(cFilterCheckListPopupHeight);
  lField->SetText(NoFilterText());
  lField->SetItems(pValues);
  connect(lField, &TCheckListCombobox::Changed, this, [this, lField] { FieldChanged(lField); });
  connect(lField, &TCheckListCombobox::PopupShow, this, [this, lField] { FillValues(lField); });
  return lField;
}

TQivComboBox* TMultiFilterPanel::CreateListField(const QStringList& pValues)
{
  auto* lField = new TQivComboBox(this);
  lField->setMaximumHeight(cFilterFieldMaxHeight);
  // Editable so that the box can show text that is no entry, such as "No filter" or a typed
  // filter. NoInsert keeps typed text out of the list, and without a completer it is not completed
  // to an entry.
  lField->setEditable(true);
  lField->setInsertPolicy(QComboBox::NoInsert);
  lField->setCompleter(nullptr);
  lField->SetPanelStyle(TPanelStyle::Rounded);
  lField->addItems(pValues);
  // Adding items to an empty combo box selects the first one; this undoes it before the text is
  // set.
  lField->setCurrentIndex(-1);
  lField->setEditText(NoFilterText());
  // The signal also comes while the user types, so each edit of the text is reported, not just a
  // choice from the list.
  connect(lField, &QComboBox::currentTextChanged, this, [this, lField] { FieldChanged(lField); });
  connect(lField, &TQivComboBox::DropDown, this, [this, lField] { FillValues(lField); });
  return lField;
}

QWidget* TMultiFilterPanel::GetFilterPanelFromIndex(int pIndex) const
{
  QLayoutItem* lItem = pIndex >= 0 ? Stack()->itemAt(pIndex) : nullptr;
  return lItem ? lItem->widget() : nullptr;
}

int TMultiFilterPanel::FilterPanelCount() const
{
  return Stack()->count();
}

void TMultiFilterPanel::SetFilterPanelIndex(QWidget* pField, int pIndex)
{
  if (Stack()->indexOf(pField) < 0)
    return;
  // Taken out first, so pIndex counts places in the row without the field. In A B C, moving A to 2
  // gives B C A; 9 is clamped to 2 with the same result, and -1 becomes 0. The mapping and the
  // connections stay as they are.
  Stack()->removeWidget(pField);
  Stack()->insertWidget(std::clamp(pIndex, 0, Stack()->count()), pField);
}

void TMultiFilterPanel::RemoveFilterPanel(const TShellColumnId& pMetaData)
{
  // Walks the layout rather than the mapper, whose hash order is arbitrary, so that of several
  // fields for one column the leftmost goes.
  for (int lIndex = 0; lIndex < Stack()->count(); ++lIndex) {
    QWidget* lField = GetFilterPanelFromIndex(lIndex);
    const auto lMapping = fFilterPanelToMetaDataMapper.constFind(lField);
    if (lMapping == fFilterPanelToMetaDataMapper.constEnd() || !(lMapping.value() == pMetaData))
      continue;
    Stack()->removeWidget(lField);
    fFilterPanelToMetaDataMapper.erase(lMapping);
    disconnect(lField, nullptr, this, nullptr);
    lField->hide();
    lField->setParent(nullptr);
    // Kept instead of deleted: the owner's callback may remove the very field whose signal is
    // still being delivered, and deleting it here would destroy the sender in the middle of its
    // own call.
    fDetachedFields.emplace_back(lField);
    return;
  }
}

void TMultiFilterPanel::FillValues(QWidget* pField)
{
  if (!fOnGetAvailableFilterValues)
    return;
  const auto lMapping = fFilterPanelToMetaDataMapper.constFind(pField);
  if (lMapping == fFilterPanelToMetaDataMapper.constEnd())
    return;
  if (auto* lList = qobject_cast<TQivComboBox*>(pField)) {
    const QStringList lValues = fOnGetAvailableFilterValues(lMapping.value());
    const QString lText = lList->currentText();
    // Clearing, adding and restoring the text would each look like a change by the user and reach
    // FieldChanged. The earlier blocking state is put back afterwards, not simply switched off.
    const bool lBlocked = lList->blockSignals(true);
    lList->clear();
    lList->addItems(lValues);
    // The new list would otherwise select its first entry and show that; the text from before the
    // opening is put back instead, even if it is no longer among the values.
    lList->setCurrentIndex(-1);
    lList->setEditText(lText);
    lList->blockSignals(lBlocked);
  } else if (auto* lCheckList = qobject_cast<TCheckListCombobox*>(pField)) {
    // Filled once, so that its check marks survive later openings.
    if (!lCheckList->Items().isEmpty())
      return;
    const QStringList lValues = fOnGetAvailableFilterValues(lMapping.value());
    const QString lText = lCheckList->Text();
    const bool lBlocked = lCheckList->blockSignals(true);
    lCheckList->SetItems(lValues);
    lCheckList->SetText(lText);
    lCheckList->blockSignals(lBlocked);
  }
}

void TMultiFilterPanel::FieldChanged(QWidget* pField)
{
  if (!fOnFilterChanged)
    return;
  const auto lMapping = fFilterPanelToMetaDataMapper.constFind(pField);
  if (lMapping == fFilterPanelToMetaDataMapper.constEnd())
    return;
  QString lText;
  // Both bounds keep this value for list and check-list fields, which report only text; an
  // interval field overwrites them and also sends its interval in serialized form.
  int64_t lFrom = cNoBound;
  int64_t lTo = cNoBound;
  if (auto* lInterval = qobject_cast<TQivIntervalPickerPanel*>(pField)) {
    TTimespan lValue = lInterval->Value();
    lFrom = static_cast<int64_t>(lValue.GetTimespanStart().Date);
    lTo = static_cast<int64_t>(lValue.GetTimespanEnd().Date);
    lText = lValue.ToSerializableString();
  } else if (auto* lList = qobject_cast<TQivComboBox*>(pField))
    lText = lList->currentText();
  else if (auto* lCheckList = qobject_cast<TCheckListCombobox*>(pField))
    lText = lCheckList->Text();
  // The callback may change the row; the column is copied first.
  const TShellColumnId lColumn = lMapping.value();
  fOnFilterChanged(lColumn, lText, lFrom, lTo);
}

void TMultiFilterPanel::changeEvent(QEvent* pEvent)
{
  TRoundStackPanel::changeEvent(pEvent);
  if (pEvent->type() == QEvent::StyleChange || pEvent->type() == QEvent::PaletteChange)
    ApplyLook();
}

void TMultiFilterPanel::ApplyLook()
{
  // Detached fields are no longer in the mapper and keep their old look. For a check list the
  // background belongs to the list in its popup, not to the field; a drop-down list gets only the
  // height.
  for (QWidget* lField : fFilterPanelToMetaDataMapper.keys()) {
    if (auto* lInterval = qobject_cast<TQivIntervalPickerPanel*>(lField))
      lInterval->SetColor(clWindow);
    else if (auto* lCheckList = qobject_cast<TCheckListCombobox*>(lField))
      lCheckList->Popup()->CheckListBox()->setBackgroundRole(QPalette::Base);
    lField->setMaximumHeight(cFilterFieldMaxHeight);
  }
}

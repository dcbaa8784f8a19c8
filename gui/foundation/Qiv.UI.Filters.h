// The row of filter fields a list can show above its columns: one field per column, left
// to right in a rounded stack panel. A date column gets an interval field, any other column
// a drop-down list of its values or a check list that allows several. The panel asks its
// owner for a column's values when a field opens and reports every change of a field as
// (column, text, from, to).
//
// The panel owns its fields, also those taken out with RemoveFilterPanel: they stay
// detached (no parent, no place in the row, no column) until the panel goes. Main thread.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "gui/foundation/Qiv.UI.Panel.h"

#include <QHash>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCheckListCombobox;
class TQivComboBox;
class TQivIntervalPickerPanel;

// (column, text, from, to)
using TFilterEvent = std::function<void(const TShellColumnId&, const QString&, int64_t, int64_t)>;
using TGetAvailableFiltersEvent = std::function<QStringList(const TShellColumnId&)>;

class TMultiFilterPanel : public TRoundStackPanel
{
  Q_OBJECT

public:
  // What a list or check-list field reports as from and to.
  static constexpr int64_t cNoBound = INT64_MIN;

  explicit TMultiFilterPanel(QWidget* pParent = nullptr);
  ~TMultiFilterPanel() override;

  // A new field for pMetaData at the end of the row: an interval field for a date column,
  // else a check list when pMultiSelect, else a drop-down list, holding
  // pAvailableFilterValues in order. A column may get several fields.
  QWidget* AddFilterPanel(const TShellColumnId& pMetaData, const QStringList& pAvailableFilterValues,
                          bool pMultiSelect);
  // The field at place pIndex of the row; nullptr when there is none.
  QWidget* GetFilterPanelFromIndex(int pIndex) const;
  // Moves pField to place pIndex of the row (clamped to the row).
  void SetFilterPanelIndex(QWidget* pField, int pIndex);
  // Takes the first field of the row that filters a column equal to pMetaData out of the
  // row; nothing happens when no field does.
  void RemoveFilterPanel(const TShellColumnId& pMetaData);
  int FilterPanelCount() const;
  // Whether a column is given an interval field: one of the program's date columns, or a
  // property of the date-time display type.
  static bool IsDateColumn(const TShellColumnId& pMetaData);

  void SetOnFilterChanged(TFilterEvent pEvent) { fOnFilterChanged = std::move(pEvent); }
  void SetOnGetAvailableFilterValues(TGetAvailableFiltersEvent pEvent)
  {
    fOnGetAvailableFilterValues = std::move(pEvent);
  }

protected:
  void changeEvent(QEvent* pEvent) override;

private:
  TQivIntervalPickerPanel* CreateIntervalField();
  TCheckListCombobox* CreateCheckListField(const QStringList& pValues);
  TQivComboBox* CreateListField(const QStringList& pValues);
  void FillValues(QWidget* pField);
  void FieldChanged(QWidget* pField);
  // Every field's window colour and height after a change of the look.
  void ApplyLook();

  // The column each field of the row filters.
  QHash<QWidget*, TShellColumnId> fFilterPanelToMetaDataMapper;
  TFilterEvent fOnFilterChanged;
  TGetAvailableFiltersEvent fOnGetAvailableFilterValues;
  // Fields taken out of the row; deleted with the panel.
  std::vector<std::unique_ptr<QWidget>> fDetachedFields;
};

// The size edit: a size in bytes as a whole number and a unit (Bytes, KB, MB, GB, TB, each
// 1024 times the one before; a unit is listed only when the maximum exceeds it, or when
// there is none). A value shows in the largest unit that holds it exactly: 2048 is "2 KB",
// 1536 "1536 Bytes", 0 "0 Bytes". Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.SpinEdit.h"

class TSizeValueEdit : public TCustomInt64Edit
{
  Q_OBJECT

public:
  explicit TSizeValueEdit(QWidget* pParent = nullptr);

  // The index of the selected unit (0: Bytes).
  int SizeUnit() const;
  void SetValue(int64_t pValue) override;

Q_SIGNALS:
  // The user typed a number or chose a unit (not sent for SetValue).
  void ValueEdited();

protected:
  void FillUnits() override;

private:
  bool fSettingValue = false;
};

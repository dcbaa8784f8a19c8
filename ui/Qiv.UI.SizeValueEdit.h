// The size edit: a size in bytes as a whole number and a unit (Bytes, KB, MB, GB, TB, each
// 1024 times the one before). A value shows in the largest unit that holds it exactly:
// 2048 is "2 KB", 1536 "1536 Bytes", 0 "0 Bytes". Main thread.
#pragma once

#include <QWidget>
#include <cstdint>

class QComboBox;
class QLineEdit;

class TSizeValueEdit : public QWidget
{
  Q_OBJECT

public:
  explicit TSizeValueEdit(QWidget* pParent = nullptr);

  // The number times the unit; a number too large for 64 bits gives the largest value.
  int64_t Value() const;
  void SetValue(int64_t pValue);
  // What the edit shows: the number, a blank and the unit ("2 KB").
  QString DisplayText() const;

  // The unit's name of a power of 1024 (0: "Bytes" ... 4: "TB").
  static QString UnitName(int pPower);

Q_SIGNALS:
  // The user typed a number or chose a unit (not sent for SetValue).
  void ValueEdited();

private:
  QLineEdit* fNumber;
  QComboBox* fUnit;
};

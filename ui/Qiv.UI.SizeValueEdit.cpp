/*
 * Lets the user enter a byte size as digits plus a unit. The two child controls hold the only
 * state: Value multiplies them out, and SetValue splits a byte count back into them.
 */
#include "ui/Qiv.UI.SizeValueEdit.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <limits>

namespace {

// UnitName answers TB for every power from 4 up, so a larger count needs a new name there too.
constexpr int cSizeValueUnits = 5; // Bytes to TB

} // namespace

TSizeValueEdit::TSizeValueEdit(QWidget* pParent)
    : QWidget(pParent)
    , fNumber(new QLineEdit(this))
    , fUnit(new QComboBox(this))
{
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fNumber->setObjectName(QStringLiteral("SizeValueNumber"));
  // 19 digits fit an unsigned 64-bit number, so the conversion in Value fails only on empty text,
  // which counts as 0.
  fNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,19}")), fNumber));
  fNumber->setAlignment(Qt::AlignRight);
  fUnit->setObjectName(QStringLiteral("SizeValueUnit"));
  // The prompt names the whole edit; a screen reader on one of its parts needs a name too.
  fNumber->setAccessibleName(ResStr("Size"));
  fUnit->setAccessibleName(ResStr("Unit"));
  for (int i = 0; i < cSizeValueUnits; ++i)
    fUnit->addItem(UnitName(i));
  lLayout->addWidget(fNumber, 1);
  lLayout->addWidget(fUnit);
  setFocusProxy(fNumber);
  SetValue(0);
}

QString TSizeValueEdit::UnitName(int pPower)
{
  switch (pPower) {
  case 0: return ResStr("Bytes");
  case 1: return ResStr("KB");
  case 2: return ResStr("MB");
  case 3: return ResStr("GB");
  default: return ResStr("TB");
  }
}

int64_t TSizeValueEdit::Value() const
{
  bool lOk = false;
  const qulonglong lNumber = fNumber->text().toULongLong(&lOk);
  if (!lOk)
    return 0;
  const int lPower = qMax(0, fUnit->currentIndex());
  const qulonglong lUnit = qulonglong(1) << (10 * lPower);
  constexpr auto cMax = qulonglong(std::numeric_limits<int64_t>::max());
  // Dividing first avoids an overflow in the product. In MB the limit is 8796093022207; one more
  // would be 2^63 and gives the largest value.
  if (lNumber > cMax / lUnit)
    return std::numeric_limits<int64_t>::max();
  return int64_t(lNumber * lUnit);
}

void TSizeValueEdit::SetValue(int64_t pValue)
{
  const qulonglong lValue = pValue < 0 ? 0 : qulonglong(pValue);
  int lPower = 0;
  // Zero is divisible by every unit and would end up as TB, so it is kept out. 3145728 divides by
  // 1024 and 1024^2 but not by 1024^3, so it stops at power 2 and shows as 3 MB.
  while (lValue != 0 && lPower + 1 < cSizeValueUnits && lValue % (qulonglong(1) << (10 * (lPower + 1))) == 0)
    ++lPower;
  fNumber->setText(QString::number(lValue >> (10 * lPower)));
  fUnit->setCurrentIndex(lPower);
}

QString TSizeValueEdit::DisplayText() const
{
  return fNumber->text() + u' ' + fUnit->currentText();
}

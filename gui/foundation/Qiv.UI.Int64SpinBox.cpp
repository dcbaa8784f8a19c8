#include "gui/foundation/Qiv.UI.Int64SpinBox.h"

#include <QLineEdit>
#include <algorithm>

TInt64SpinBox::TInt64SpinBox(QWidget* pParent)
    : QAbstractSpinBox(pParent)
{
  lineEdit()->setText(QString::number(fValue));
  connect(lineEdit(), &QLineEdit::textEdited, this, &TInt64SpinBox::OnTextEdited);
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { SetValue(Value()); });
}

bool TInt64SpinBox::TryParseInt64(const QString& pText, int64_t& pValue)
{
  bool lOk = false;
  const qlonglong lValue = pText.trimmed().toLongLong(&lOk, 10);
  if (lOk)
    pValue = lValue;
  return lOk;
}

int64_t TInt64SpinBox::Bounded(int64_t pValue) const
{
  return std::clamp(pValue, fMinimum, fMaximum);
}

int64_t TInt64SpinBox::Value() const
{
  int64_t lTyped = 0;
  return TryParseInt64(text(), lTyped) ? Bounded(lTyped) : fValue;
}

void TInt64SpinBox::SetValue(int64_t pValue)
{
  const int64_t lValue = Bounded(pValue);
  const bool lChanged = lValue != fValue;
  fValue = lValue;
  const QString lText = QString::number(lValue);
  if (lineEdit()->text() != lText)
    lineEdit()->setText(lText);
  if (lChanged)
    Q_EMIT ValueChanged(lValue);
}

void TInt64SpinBox::SetRange(int64_t pMinimum, int64_t pMaximum)
{
  fMinimum = pMinimum;
  fMaximum = std::max(pMinimum, pMaximum);
  SetValue(fValue);
}

void TInt64SpinBox::SetSingleStep(int64_t pStep)
{
  fSingleStep = pStep;
}

void TInt64SpinBox::stepBy(int pSteps)
{
  int64_t lDelta = 0;
  int64_t lNew = 0;
  // A step past the 64-bit range stops at the bound in its direction.
  const bool lUp = (pSteps > 0) == (fSingleStep > 0);
  if (__builtin_mul_overflow(int64_t(pSteps), fSingleStep, &lDelta) || __builtin_add_overflow(Value(), lDelta, &lNew))
    lNew = lUp ? fMaximum : fMinimum;
  SetValue(lNew);
  selectAll();
}

QAbstractSpinBox::StepEnabled TInt64SpinBox::stepEnabled() const
{
  const int64_t lValue = Value();
  StepEnabled lEnabled = StepNone;
  if (lValue < fMaximum)
    lEnabled |= StepUpEnabled;
  if (lValue > fMinimum)
    lEnabled |= StepDownEnabled;
  return lEnabled;
}

QValidator::State TInt64SpinBox::validate(QString& pInput, int&) const
{
  const QString lText = pInput.trimmed();
  if (lText.isEmpty() || (lText == QLatin1String("-") && fMinimum < 0))
    return QValidator::Intermediate;
  int64_t lValue = 0;
  if (!TryParseInt64(lText, lValue))
    return QValidator::Invalid;
  if (lValue < 0 && fMinimum >= 0)
    return QValidator::Invalid;
  return lValue >= fMinimum && lValue <= fMaximum ? QValidator::Acceptable : QValidator::Intermediate;
}

void TInt64SpinBox::fixup(QString& pInput) const
{
  int64_t lValue = 0;
  pInput = QString::number(TryParseInt64(pInput, lValue) ? Bounded(lValue) : fValue);
}

void TInt64SpinBox::OnTextEdited(const QString& pText)
{
  int64_t lValue = 0;
  if (TryParseInt64(pText, lValue) && lValue >= fMinimum && lValue <= fMaximum && lValue != fValue) {
    fValue = lValue;
    Q_EMIT ValueChanged(lValue);
  }
}

// A spin box of whole 64-bit numbers, exact over the whole range (a double-based box rounds
// above 2^53): bounds, a small step that stops at the bounds instead of overflowing, and
// typed text checked as it is typed (digits with an optional minus sign; a number outside
// the bounds becomes the nearer bound when editing ends). Main thread.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>
#include <limits>

class TInt64SpinBox : public QAbstractSpinBox
{
  Q_OBJECT

public:
  explicit TInt64SpinBox(QWidget* pParent = nullptr);

  // The number shown, held within the bounds; while typed text is no number yet, the last one.
  int64_t Value() const;
  void SetValue(int64_t pValue);
  int64_t Minimum() const { return fMinimum; }
  int64_t Maximum() const { return fMaximum; }
  // pMaximum below pMinimum is taken as pMinimum; the value is held within the new bounds.
  void SetRange(int64_t pMinimum, int64_t pMaximum);
  int64_t SingleStep() const { return fSingleStep; }
  void SetSingleStep(int64_t pStep);

  void stepBy(int pSteps) override;
  QValidator::State validate(QString& pInput, int& pPosition) const override;
  void fixup(QString& pInput) const override;

Q_SIGNALS:
  void ValueChanged(int64_t pValue);

protected:
  StepEnabled stepEnabled() const override;

private:
  static bool TryParseInt64(const QString& pText, int64_t& pValue);
  int64_t Bounded(int64_t pValue) const;
  void OnTextEdited(const QString& pText);

  int64_t fValue = 0;
  int64_t fMinimum = std::numeric_limits<int64_t>::min();
  int64_t fMaximum = std::numeric_limits<int64_t>::max();
  int64_t fSingleStep = 1;
};

/*
 * Keeps the chosen date format in step with the list's selection. User picks update the stored
 * format, while selections made in code under fSelecting leave it alone.
 */
#include "gui/options/Qiv.UI.DateFormatComboBox.h"

#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QScopedValueRollback>

TDateFormatComboBox::TDateFormatComboBox(QWidget* pParent)
    : TQivComboBox(pParent)
{
  setObjectName(QStringLiteral("DateFormatComboBox"));
  setEditable(false);
  // Connected first, so that the format is the picked one when the box's other listeners
  // hear of the change.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int pIndex) {
    if (!fSelecting && pIndex >= 0)
      fCurrentDateFormat = FormatAt(pIndex);
  });
}

void TDateFormatComboBox::SetAvailableDateFormats(TDateFormats pValue, TDateTime pMoment)
{
  fAvailableDateFormats = pValue;
  // clear() and the first addItem move the current index, so without the flag a rebuild would
  // overwrite the stored format with the first entry's.
  const QScopedValueRollback lSelecting(fSelecting, true);
  clear();
  for (const TDateFormatEntry& lEntry : DateFormatEntries(pValue, pMoment))
    addItem(lEntry.Text, int(lEntry.Format));
  if (count() > 0)
    setCurrentIndex(0);
}

void TDateFormatComboBox::SetCurrentDateFormat(TDateFormat pValue)
{
  fCurrentDateFormat = pValue;
  const int lIndex = findData(int(pValue));
  if (lIndex < 0)
    return;
  const QScopedValueRollback lSelecting(fSelecting, true);
  setCurrentIndex(lIndex);
}

TDateFormat TDateFormatComboBox::FormatAt(int pIndex) const
{
  // An index outside the list yields an empty variant, which converts to the format with value 0.
  return static_cast<TDateFormat>(itemData(pIndex).toInt());
}

// The date format box of the options dialogs: a drop-down list of date and time formats,
// each entry showing the moment the list was built in its format (an example, not a clock).
#pragma once

#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"

class TDateFormatComboBox : public TQivComboBox
{
  Q_OBJECT

public:
  explicit TDateFormatComboBox(QWidget* pParent = nullptr);

  TDateFormats AvailableDateFormats() const { return fAvailableDateFormats; }
  // Stores the formats offered and builds the list anew (none: dfDate, dfDateTimeShort and
  // dfDateTimeLong), its examples from pMoment; the first entry is selected.
  void SetAvailableDateFormats(TDateFormats pValue) { SetAvailableDateFormats(pValue, Now()); }
  void SetAvailableDateFormats(TDateFormats pValue, TDateTime pMoment);

  // The format chosen. Writing one selects the entry that carries it; a format the list does
  // not offer leaves the selection as it is, and is still what the property holds.
  TDateFormat CurrentDateFormat() const { return fCurrentDateFormat; }
  void SetCurrentDateFormat(TDateFormat pValue);

  // The format an entry carries.
  TDateFormat FormatAt(int pIndex) const;

private:
  TDateFormats fAvailableDateFormats;
  TDateFormat fCurrentDateFormat = dfDate;
  // Selections the program makes change the selection only, as in the list's rebuild.
  bool fSelecting = false;
};

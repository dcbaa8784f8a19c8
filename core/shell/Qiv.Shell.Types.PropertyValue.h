// TShellPropertyValue: one property value as the shell layer passes it around (the value
// of a column of an item), over a QVariant.
//
// Kinds of value, by what the QVariant holds:
//   empty   - an invalid QVariant (no value at all)
//   null    - std::nullptr_t (a value that could not be had or converted)
//   number  - bool, signed or unsigned integers, float, double
//   text    - QString; a list of texts - QStringList; bytes - QByteArray
//   UTC time stamp   - TQivFileTime (also made from a QDateTime in UTC)
//   local date/time  - QDateTime in local time
// Any other QVariant becomes null. Plain value, owns its copy; any thread. Conversions
// never raise: they give null, 0 or empty text.
#pragma once

#include "core/time/Qiv.FileTime.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

class TShellPropertyValue
{
public:
  // Empty.
  TShellPropertyValue() = default;
  // From any QVariant; a kind not listed above gives null.
  TShellPropertyValue(const QVariant& pSource);

  static TShellPropertyValue CreateNull();
  static TShellPropertyValue CreateEmpty() { return TShellPropertyValue(); }
  // A UTC time stamp.
  static TShellPropertyValue FromFileTime(TQivFileTime pUtc);
  // A local date/time.
  static TShellPropertyValue FromLocalDateTime(TDateTime pLocal);

  bool IsNull() const noexcept;
  bool IsEmpty() const noexcept { return !FPropertyVariant.isValid(); }
  bool IsFileTime() const noexcept;
  bool IsLocalDateTime() const noexcept;

  // The value as a QVariant: a UTC time stamp becomes a QDateTime in UTC, null a null
  // QVariant, empty an invalid one.
  QVariant ToVariant() const;
  // The value read as a local date/time: a UTC time stamp converted to local time, a local
  // date/time as it is, a number (or a text holding one) as a date/time number; 0 otherwise.
  TDateTime ToLocalDateTime() const;
  // The value read as a UTC date/time: a UTC time stamp as it is, a local date/time
  // converted to UTC, a number as a date/time number; 0 otherwise.
  TDateTime ToFileDateTime() const;
  // The value as text: numbers in decimal, Booleans "True"/"False", lists joined with
  // "; ", time stamps as "yyyy/mm/dd:hh:nn:ss.zzz"; empty text for empty and null.
  QString ToString() const;
  // Negative, 0 or positive. Empty and null come first and equal each other; numbers
  // compare by value, texts in natural order ignoring case ("file9" < "file10"), time
  // stamps by instant; otherwise the texts compare.
  int CompareTo(const TShellPropertyValue& pValue2) const;

  friend bool operator==(const TShellPropertyValue& pLeft, const TShellPropertyValue& pRight)
  {
    return pLeft.CompareTo(pRight) == 0;
  }

  QVariant FPropertyVariant;
};

// Natural order of texts, as people sort names: letter case ignored, letters in the order
// of the process locale (accented letters beside their base letter), runs of digits
// compared by value (leading zeros do not count). Answers -1, 0 or 1. Any thread.
int CompareTextLogical(QStringView pLeft, QStringView pRight);
// CompareTextLogical without the collator where the answer is plain: the texts are the
// same code units up to a run of ASCII digits (of at most 18 digits in each text) whose
// values differ, so that the run decides. pResult gets -1 or 1; false where the collator
// must decide.
bool TryCompareTextLogicalByDigits(QStringView pLeft, QStringView pRight, int& pResult);
// CompareTextLogical without the collator for texts of printable ASCII in a locale that
// orders them plainly (English): the texts are the same up to letter case until a letter
// meets a different letter (the alphabet decides) or characters of different groups meet
// (spaces, punctuation and symbols before digits, digits before letters; a digit only where
// no number runs on from before). pResult gets -1 or 1; false where the collator must
// decide.
bool TryCompareTextLogicalAscii(QStringView pLeft, QStringView pRight, int& pResult);
// Sorts pPlaces (indexes into pTexts) stably in the order CompareTextLogical of their texts,
// times pDirection (1 or -1), gives. Each text is collated once, so a sort of many texts
// costs one collation per text instead of one per comparison. Any thread.
void SortPlacesByTextLogical(std::vector<size_t>& pPlaces, const std::vector<QString>& pTexts, int pDirection);

// Date conversions with the time-zone rules in force at the converted date.
// A local date/time as a UTC time stamp (0 when the calendar cannot hold it).
TQivFileTime LocalDateTimeToFileTime(TDateTime pLocal);
// A local date/time as a UTC date/time, through that time stamp.
TDateTime LocalDateTimeToUtc(TDateTime pLocal);
// A UTC date/time as local date/time; the value unchanged when it cannot be converted.
TDateTime UtcToLocalDateTime(TDateTime pUtc);

/*
 * Builds the text in one left-to-right pass over the format; inserted arguments are not scanned
 * again, so a "%s" inside an argument stays literal.
 */
#include "core/base/Qiv.Format.h"

QString Format(const QString& pFormat, const QStringList& pArgs)
{
  QString lResult;
  lResult.reserve(pFormat.size() + 32);
  qsizetype lNextArg = 0;
  for (qsizetype i = 0; i < pFormat.size(); ++i) {
    QChar lChar = pFormat.at(i);
    if (lChar != QLatin1Char('%') || i + 1 >= pFormat.size()) {
      lResult += lChar;
      continue;
    }
    // An index ("%1:s") chooses the argument; the following plain placeholders go on
    // from there.
    qsizetype lKindPos = i + 1;
    qsizetype lIndex = lNextArg;
    while (lKindPos < pFormat.size() && pFormat.at(lKindPos).isDigit() && pFormat.at(lKindPos).unicode() < 0x80)
      ++lKindPos;
    // A character must follow the colon, or reading the kind below would run past the end.
    if (lKindPos > i + 1 && lKindPos + 1 < pFormat.size() && pFormat.at(lKindPos) == QLatin1Char(':')) {
      // Indexes count from 0: with arguments a, b, c, "%1:s %s" gives "b c".
      lIndex = pFormat.mid(i + 1, lKindPos - i - 1).toLongLong();
      ++lKindPos;
    } else {
      lKindPos = i + 1;
    }
    QChar lKind = pFormat.at(lKindPos);
    if (lKind == QLatin1Char('%') && lKindPos == i + 1) {
      lResult += lChar;
      ++i;
    } else if ((lKind == QLatin1Char('s') || lKind == QLatin1Char('d') || lKind == QLatin1Char('u') ||
                lKind == QLatin1Char('x')) &&
               lIndex < pArgs.size()) {
      lResult += pArgs.at(lIndex);
      lNextArg = lIndex + 1;
      i = lKindPos;
    } else {
      // Only the "%" is copied and i stays put, so the next rounds copy the rest.
      lResult += lChar;
    }
  }
  return lResult;
}

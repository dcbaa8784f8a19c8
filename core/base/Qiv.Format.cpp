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
    QChar lKind = pFormat.at(i + 1);
    if (lKind == QLatin1Char('%')) {
      lResult += lChar;
      ++i;
    } else if ((lKind == QLatin1Char('s') || lKind == QLatin1Char('d') || lKind == QLatin1Char('u') ||
                lKind == QLatin1Char('x')) &&
               lNextArg < pArgs.size()) {
      lResult += pArgs.at(lNextArg++);
      ++i;
    } else {
      lResult += lChar;
    }
  }
  return lResult;
}

// Helpers shared by the source files of the unit Qiv.Expressions: placeholder and JSON
// texts of the renderings, own columns and operator sets, the once-published match
// results. Private to the unit; include it only from its .cpp files.
#pragma once

#include "expressions/Qiv.Expressions.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

namespace QivDetail::Expressions {

// "{0}" and "{1}" replaced in one pass, so that an argument holding a placeholder stays.
inline QString Substitute(const QString& pFormat, const QStringList& pArgs)
{
  QString lResult;
  for (qsizetype i = 0; i < pFormat.size(); ++i) {
    if (pFormat[i] == QLatin1Char('{') && i + 2 < pFormat.size() && pFormat[i + 2] == QLatin1Char('}') &&
        pFormat[i + 1].isDigit()) {
      const int lIndex = pFormat[i + 1].digitValue();
      if (lIndex < pArgs.size()) {
        lResult += pArgs[lIndex];
        i += 2;
        continue;
      }
    }
    lResult += pFormat[i];
  }
  return lResult;
}

// The text as one phrase of a keyword query: in double quotes, with a backslash or double
// quote inside escaped by a backslash, so that the value cannot close the phrase and go on
// as query syntax.
inline QString KeywordPhrase(QString pText)
{
  pText.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  pText.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + pText + QLatin1Char('"');
}

// The text as the inside of a JSON string: backslash and double quote escaped, and every
// control character (below U+0020) as its short escape or as \u00XX.
inline QString JsonEscape(const QString& pText)
{
  QString lResult;
  lResult.reserve(pText.size() + 8);
  for (const QChar lChar : pText) {
    const char16_t c = lChar.unicode();
    switch (c) {
    case u'\\': lResult += QStringLiteral("\\\\"); break;
    case u'"': lResult += QStringLiteral("\\\""); break;
    case u'\b': lResult += QStringLiteral("\\b"); break;
    case u'\f': lResult += QStringLiteral("\\f"); break;
    case u'\n': lResult += QStringLiteral("\\n"); break;
    case u'\r': lResult += QStringLiteral("\\r"); break;
    case u'\t': lResult += QStringLiteral("\\t"); break;
    default:
      if (c < 0x20)
        lResult += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
      else
        lResult += lChar;
    }
  }
  return lResult;
}

inline QString JsonFilter(const QString& pProperty, const QString& pOperator, const QString& pValue)
{
  return Substitute(QStringLiteral("{ \"property\": \"{0}\", \"operator\": \"{1}\", \"value\": \"{2}\" }"),
                    {pProperty, pOperator, JsonEscape(pValue)});
}

inline bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pViewTypes)
{
  for (TViewType lViewType : pViewTypes)
    if (pColumn == Own(lViewType))
      return true;
  return false;
}

inline bool IsOneOf(TStringOperator pOperator, std::initializer_list<TStringOperator> pOperators)
{
  return std::find(pOperators.begin(), pOperators.end(), pOperator) != pOperators.end();
}

// Publishes pNew into pSlot when the slot is empty; answers the object in the slot.
template <class T>
Ref<T> PublishOnce(std::atomic<T*>& pSlot, const Ref<T>& pNew)
{
  T* lExpected = nullptr;
  T* lNew = pNew.get();
  lNew->AddRef();
  if (!pSlot.compare_exchange_strong(lExpected, lNew, std::memory_order_acq_rel)) {
    lNew->Release();
    return Ref<T>(lExpected);
  }
  return pNew;
}

template <class T>
void ReleaseSlot(std::atomic<T*>& pSlot)
{
  if (T* lOld = pSlot.exchange(nullptr))
    lOld->Release();
}

} // namespace QivDetail::Expressions

// Helpers shared by the source files of the unit Qiv.PatternMatchingEx (pattern kinds and
// the pattern list): target columns, path components, the XML Boolean form. Private to
// the unit; include it only from its .cpp files.
#pragma once

#include "classification/Qiv.PatternMatchingEx.h"
#include "model/Qiv.Enumerators.Interfaces.h"

namespace QivDetail::PatternMatchingEx {

constexpr TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

constexpr TShellColumnId Target(TPatternTarget pTarget)
{
  constexpr uint32_t cPids[PatternTargetCount] = {54, 0, 0, 57, 58, 55, 61, 59, 60, 56};
  if (pTarget == ptaFullPath)
    return Own(vt_DisplayPath);
  if (pTarget == ptaOwner)
    return Own(vt_Owner);
  return PatternColumn(cPids[pTarget]);
}

// The pattern target of a column; false for a column that is no target.
inline bool TargetOf(const TShellColumnId& pColumn, TPatternTarget& pTarget)
{
  for (int i = 0; i < PatternTargetCount; ++i)
    if (Target(static_cast<TPatternTarget>(i)) == pColumn) {
      pTarget = static_cast<TPatternTarget>(i);
      return true;
    }
  if (pColumn == Own(vt_Name)) {
    pTarget = ptaObjectName;
    return true;
  }
  return false;
}

inline bool IsDelimiter(QChar pChar)
{
  return pChar == QLatin1Char('/') || pChar == QLatin1Char('\\');
}

inline bool EndsWithDelimiter(const QString& pText)
{
  return !pText.isEmpty() && IsDelimiter(pText.back());
}

// The last path component after removing one trailing delimiter.
inline QString NameOf(const QString& pPath)
{
  QString lPath = pPath;
  if (lPath.size() > 1 && EndsWithDelimiter(lPath))
    lPath.chop(1);
  qsizetype i = lPath.size() - 1;
  while (i >= 0 && !IsDelimiter(lPath[i]))
    --i;
  return lPath.mid(i + 1);
}

inline bool IsRootedPath(const QString& pPath)
{
  return pPath.startsWith(QLatin1Char('/')) || pPath.startsWith(QLatin1String("\\\\")) ||
         (pPath.size() >= 2 && pPath[1] == QLatin1Char(':') && pPath[0].isLetter());
}

inline QString BoolToXml(bool pValue)
{
  return pValue ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace QivDetail::PatternMatchingEx

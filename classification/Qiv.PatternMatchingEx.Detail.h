// Helpers shared by the source files of the unit Qiv.PatternMatchingEx (pattern kinds and
// the pattern list): target columns, path components, the XML Boolean form. Private to
// the unit; include it only from its .cpp files.
#pragma once

#include "classification/Qiv.PatternMatchingEx.h"
#include "model/Qiv.Enumerators.Interfaces.h"

namespace QivDetail::PatternMatchingEx {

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

// Path components as views of the text (no copies): pD tells the delimiters of the path.
inline bool EndsWithDelimiter(QStringView pText, const TPathDelimiters& pD)
{
  return !pText.isEmpty() && pD.Is(pText.back());
}

// pPath without one trailing delimiter (a lone delimiter stays).
inline QStringView WithoutTrailingDelimiter(QStringView pPath, const TPathDelimiters& pD)
{
  return pPath.size() > 1 && EndsWithDelimiter(pPath, pD) ? pPath.chopped(1) : pPath;
}

// The index of the last delimiter of pPath; -1 when it has none.
inline qsizetype LastDelimiterOf(QStringView pPath, const TPathDelimiters& pD)
{
  qsizetype i = pPath.size() - 1;
  while (i >= 0 && !pD.Is(pPath[i]))
    --i;
  return i;
}

inline bool ContainsDelimiter(QStringView pPath, const TPathDelimiters& pD)
{
  return LastDelimiterOf(pPath, pD) >= 0;
}

// The last path component after removing one trailing delimiter.
inline QStringView NameOf(QStringView pPath, const TPathDelimiters& pD)
{
  const QStringView lPath = WithoutTrailingDelimiter(pPath, pD);
  return lPath.mid(LastDelimiterOf(lPath, pD) + 1);
}

// Everything before the last component (without its delimiter); empty for a top name.
inline QStringView FolderOf(QStringView pPath, const TPathDelimiters& pD)
{
  const QStringView lPath = WithoutTrailingDelimiter(pPath, pD);
  const qsizetype i = LastDelimiterOf(lPath, pD);
  return i <= 0 ? QStringView() : lPath.left(i);
}

// The name of the immediate parent folder; empty when there is none.
inline QStringView ParentFolderNameOf(QStringView pPath, const TPathDelimiters& pD)
{
  const QStringView lFolder = FolderOf(pPath, pD);
  return lFolder.isEmpty() ? QStringView() : NameOf(lFolder, pD);
}

// Calls pVisit with each non-empty folder name of the path's parent, top first, until it
// returns true; answers whether one did.
template <class TVisit>
bool AnyParentFolderName(QStringView pPath, const TPathDelimiters& pD, TVisit pVisit)
{
  const QStringView lFolder = FolderOf(pPath, pD);
  qsizetype lStart = 0;
  for (qsizetype i = 0; i <= lFolder.size(); ++i)
    if (i == lFolder.size() || pD.Is(lFolder[i])) {
      if (i > lStart && pVisit(lFolder.mid(lStart, i - lStart)))
        return true;
      lStart = i + 1;
    }
  return false;
}

// The extension of the last component, dot included; empty when it has no dot.
inline QStringView ExtensionOf(QStringView pPath, const TPathDelimiters& pD)
{
  const QStringView lName = NameOf(pPath, pD);
  const qsizetype lDot = lName.lastIndexOf(u'.');
  return lDot < 0 ? QStringView() : lName.mid(lDot);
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

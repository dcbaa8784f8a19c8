/*
 * Decides whether one item found by a directory enumeration meets a set of search criteria, and
 * writes those criteria as a query text. Setting the filter or the AutoWildcard flag splits the
 * filter at ";" into two lists, raw patterns for regular expressions and masks for wildcard
 * matching. Matches then tests kind, name, size, hidden state and dates in turn and stops at the
 * first refusal. Regular expressions are compiled in the first Matches call that needs them, so
 * Matches changes the object, and each new split discards what was compiled.
 */
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/time/Qiv.FormatSettings.h"

#include <algorithm>

namespace {

// The sorted list with duplicates (ignoring case) dropped.
void SortUnique(QStringList& pList)
{
  std::sort(pList.begin(), pList.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  // std::unique drops only equal neighbours, so the sort before it has to use the same case-blind
  // comparison. Of "A.txt" and "a.txt" one stays, and which one is not fixed.
  pList.erase(
      std::unique(pList.begin(), pList.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }),
      pList.end());
}

// The parts between ";" trimmed; an empty part between separators is kept, an empty text
// after the last separator is not.
QStringList SplitAndTrim(const QString& pText)
{
  QStringList parts;
  QStringView rest(pText);
  qsizetype pos;
  // For "a;;b" the loop adds "a" and an empty part, and the rest "b" follows after it; "a; " gives
  // just "a".
  while ((pos = rest.indexOf(u';')) >= 0) {
    parts.append(rest.left(pos).trimmed().toString());
    rest = rest.mid(pos + 1).trimmed();
  }
  const QStringView last = rest.trimmed();
  if (!last.isEmpty())
    parts.append(last.toString());
  return parts;
}

bool HasWildcard(const QString& pPattern)
{
  return pPattern.contains(QLatin1Char('*')) || pPattern.contains(QLatin1Char('?'));
}

// A bound applies when its date is greater than 1.0.
bool OutsideBounds(const TQivFileTime& pTime, TDateTime pMaxLocal, const TQivFileTime& pMax, TDateTime pMinLocal,
                   const TQivFileTime& pMin)
{
  // The instants are compared in UTC, while the local value only tells whether the bound is in
  // use. A time equal to a bound passes.
  if (pMaxLocal > 1.0 && pTime.Date > pMax.Date)
    return true;
  return pMinLocal > 1.0 && pTime.Date < pMin.Date;
}

} // namespace

bool MatchesFileMask(QStringView pFileName, QStringView pMask)
{
  return WildcardMatches(pFileName, pMask, cFileMaskRules);
}

void TQivSearchOptions::TDateBound::Set(TDateTime pValue)
{
  Local = pValue;
  Utc = TQivFileTime::FromLocalDateTime(pValue);
}

TQivSearchOptions::TQivSearchOptions()
{
  // A virtual call inside a constructor runs this class's version, so an override in a derived
  // class is not reached here.
  Reset();
}

void TQivSearchOptions::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TQivSearchOptions*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  fMaxFileSize = source->fMaxFileSize;
  fMinFileSize = source->fMinFileSize;
  fRecursiveSearch = source->fRecursiveSearch;
  fAccessDateMax = source->fAccessDateMax;
  fAccessDateMin = source->fAccessDateMin;
  fCreationDateMax = source->fCreationDateMax;
  fCreationDateMin = source->fCreationDateMin;
  fLastWriteDateMax = source->fLastWriteDateMax;
  fLastWriteDateMin = source->fLastWriteDateMin;
  // Read through the virtual getter, so a source whose class overrides it hands over the value it
  // reports, not its field.
  fFilesAndFolders = source->FilesAndFolders();
  fIncludeHidden = source->fIncludeHidden;
  fAutoWildcard = source->fAutoWildcard;
  fUseFullPathWhenComparing = source->fUseFullPathWhenComparing;
  fIsRegex = source->fIsRegex;
  // Comes last because the split reads fAutoWildcard, which must already hold the copied value.
  // The pattern lists are rebuilt here, not copied.
  SetFilter(source->fFilter);
}

void TQivSearchOptions::Reset()
{
  fMaxFileSize = -1;
  fMinFileSize = 0;
  fRecursiveSearch = true;
  for (TDateBound* bound :
       {&fAccessDateMax, &fAccessDateMin, &fCreationDateMax, &fCreationDateMin, &fLastWriteDateMax, &fLastWriteDateMin})
    bound->Set(0);
  fFilesAndFolders = ffFilesAndFolders;
  fIncludeHidden = false;
  fAutoWildcard = true;
  fUseFullPathWhenComparing = false;
  fIsRegex = false;
  SetFilter(QStringLiteral("*"));
}

void TQivSearchOptions::SetFilter(const QString& pValue)
{
  if (pValue.isEmpty()) {
    fFilter = QStringLiteral("*");
    // With no patterns at all Matches skips the name test, so every name passes while Filter still
    // reads "*".
    fRawPatterns.clear();
    fMasks.clear();
    fRegexes.clear();
    fRegexesBuilt = false;
    return;
  }
  fFilter = pValue;
  SplitFilter();
}

void TQivSearchOptions::SetAutoWildcard(bool pValue)
{
  fAutoWildcard = pValue;
  SplitFilter();
}

void TQivSearchOptions::SplitFilter()
{
  fRawPatterns = SplitAndTrim(fFilter);
  fMasks = fRawPatterns;
  if (fAutoWildcard) {
    for (QString& mask : fMasks) {
      // "*.txt" stays as it is, "report" becomes "*report*" and an empty part becomes "**".
      if (!HasWildcard(mask))
        mask = QLatin1Char('*') + mask + QLatin1Char('*');
    }
  }
  // The lists are sorted separately, so one index can mean different patterns in them: "b;*c"
  // gives "*c", "b" raw but "*b*", "*c" as masks. Their lengths can differ too, as "a;*a*" gives
  // two raw patterns and one mask.
  SortUnique(fRawPatterns);
  SortUnique(fMasks);
  fRegexes.clear();
  fRegexesBuilt = false;
}

QStringList TQivSearchOptions::Patterns() const
{
  return fMasks;
}

bool TQivSearchOptions::MatchesPattern(qsizetype pIndex, const QString& pName, const QString& pFolderPath) const
{
  if (fIsRegex) {
    // The index is valid only once Matches has filled fRegexes. An invalid expression keeps its
    // place there and matches nothing; a valid one may match any part of the name.
    const QRegularExpression& regex = fRegexes[pIndex];
    return regex.isValid() && regex.match(pName).hasMatch();
  }
  const QString& mask = fMasks[pIndex];
  if (MatchesFileMask(pName, mask))
    return true;
  // No separator is inserted, so pFolderPath has to end with its own.
  return fUseFullPathWhenComparing && MatchesFileMask(QString(pFolderPath + pName), mask);
}

bool TQivSearchOptions::Matches(const TWin32FindData& pWin32FindData, const QString& pFolderPath)
{
  const QString& name = pWin32FindData.cFileName;
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  const bool isFolder = (pWin32FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  switch (GetFilesAndFolders()) {
  case ffFilesOnly:
    if (isFolder)
      return false;
    break;
  case ffFoldersOnly:
    if (!isFolder)
      return false;
    break;
  case ffFilesAndFolders: break;
  }
  if (fIsRegex && !fRegexesBuilt) {
    for (const QString& pattern : fRawPatterns)
      fRegexes.append(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    fRegexesBuilt = true;
  }
  const qsizetype count = fIsRegex ? fRawPatterns.size() : fMasks.size();
  if (count > 0) {
    bool any = false;
    for (qsizetype i = 0; i < count && !any; ++i)
      any = MatchesPattern(i, name, pFolderPath);
    if (!any)
      return false;
  }
  // Sizes above INT64_MAX are capped before the cast, as they would otherwise turn negative and
  // fall below the minimum.
  const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(pWin32FindData.nFileSize, INT64_MAX));
  if (size < fMinFileSize || (fMaxFileSize >= 0 && size > fMaxFileSize))
    return false;
  if ((pWin32FindData.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 && !fIncludeHidden)
    return false;
  return CheckDates(pWin32FindData);
}

bool TQivSearchOptions::CheckDates(const TWin32FindData& pWin32FindData) const
{
  if (OutsideBounds(pWin32FindData.ftCreationTime, fCreationDateMax.Local, fCreationDateMax.Utc, fCreationDateMin.Local,
                    fCreationDateMin.Utc))
    return false;
  if (OutsideBounds(pWin32FindData.ftLastAccessTime, fAccessDateMax.Local, fAccessDateMax.Utc, fAccessDateMin.Local,
                    fAccessDateMin.Utc))
    return false;
  return !OutsideBounds(pWin32FindData.ftLastWriteTime, fLastWriteDateMax.Local, fLastWriteDateMax.Utc,
                        fLastWriteDateMin.Local, fLastWriteDateMin.Utc);
}

QString TQivSearchOptions::ToAQS() const
{
  QString text;
  const QString sizeName = TShellColumns::Size().ToString();
  if (fMinFileSize > 0)
    text += sizeName + QStringLiteral(":>=") + QString::number(fMinFileSize) + QStringLiteral(" & ");
  if (fMaxFileSize >= 0)
    text += sizeName + QStringLiteral(":<=") + QString::number(fMaxFileSize) + QStringLiteral(" & ");
  const struct
  {
    TShellColumnId Column;
    TDateTime Min;
    TDateTime Max;
  } dates[] = {{TShellColumns::CreateTime(), fCreationDateMin.Local, fCreationDateMax.Local},
               {TShellColumns::AccessTime(), fAccessDateMin.Local, fAccessDateMax.Local},
               {TShellColumns::WriteTime(), fLastWriteDateMin.Local, fLastWriteDateMax.Local}};
  const QString shortDate = QStringLiteral("ddddd");
  for (const auto& date : dates) {
    const QString name = date.Column.ToString();
    if (date.Min != 0)
      text += name + QStringLiteral(":>=") + FormatDateTime(shortDate, date.Min) + QStringLiteral(" & ");
    if (date.Max != 0)
      text += name + QStringLiteral(":<=") + FormatDateTime(shortDate, date.Max) + QStringLiteral(" & ");
  }
  // Each criterion ends in " & "; cutting two characters leaves one space before the filter, as in
  // "...:>=10 *.txt" for a minimum size of 10.
  if (!text.isEmpty())
    text.chop(2);
  return text + fFilter;
}

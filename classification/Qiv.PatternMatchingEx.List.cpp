/*
 * Keeps include and exclude patterns in one list and answers whether a path or an enumerated item
 * passes them. Matching walks the list under the shared lock and gathers the verdicts by target
 * group: an applicable exclude that matches rejects at once, and a group with includes needs one
 * hit. Changes take the exclusive lock in a short scope and then renew a cached match-all flag,
 * which bracketed updates put off until the outermost one ends. The rest turns the list into text,
 * XML or settings sections and back; entries given as strings go through one parser that reads
 * activity, type and pattern class from their marks.
 */
#include "classification/Qiv.PatternMatchingEx.Detail.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>

QIV_REGISTER_INTERFACE_TYPE(IPatterns);

using namespace QivDetail::PatternMatchingEx;

// ---- TPatternComparer ---------------------------------------------------------------------

int TPatternComparer::GetPatternTargetCost(const TShellColumnId& pTarget)
{
  if (pTarget == Own(vt_Attributes))
    return 10;
  if (pTarget == Own(vt_Name) || pTarget == Target(ptaFileName) || pTarget == Target(ptaFolderName) ||
      pTarget == Target(ptaObjectName) || pTarget == Target(ptaFileType))
    return 12;
  if (pTarget == Target(ptaParentFolderName) || pTarget == Target(ptaAnyParentFolderName))
    return 14;
  // The name and parent-folder tests come first, so a column they list keeps 12 or 14 even if it
  // also counts as a path column.
  if (TCustomPattern::IsPathColumn(pTarget))
    return 16;
  if (pTarget == Target(ptaOwner))
    return 30;
  if (pTarget == Target(ptaFileContent))
    return 46;
  if (pTarget == Target(ptaFileContentCaseInsensitive))
    return 50;
  // Columns not listed above rank between the owner (30) and the file contents (46), so they are
  // tried before a file has to be searched.
  return 36;
}

int TPatternComparer::GetPatternClassCost(TPatternClass pPatternClass)
{
  switch (pPatternClass) {
  case pcWildcard: return 4;
  case pcRegEx: return 6;
  case pcExact: return 2;
  }
  return 0;
}

int TPatternComparer::GetPatternTypeCost(TPatternType pPatternType)
{
  return pPatternType == ptyInclude ? 2 : 6;
}

// The cost is the sum of target, class and type. An exact include on the file name costs 12 + 2 +
// 2 = 16, a regular-expression exclude on file content 46 + 6 + 6 = 58; the difference of -42 puts
// the first one ahead. Equal sums give 0, which leaves the order to the stable sort.
int TPatternComparer::Compare(const Ref<IPattern>& Left, const Ref<IPattern>& Right)
{
  const auto lCost = [](const Ref<IPattern>& p) {
    return GetPatternTargetCost(p->GetTarget()) + GetPatternClassCost(p->PatternClass()) +
           GetPatternTypeCost(p->GetPatternType());
  };
  return lCost(Left) - lCost(Right);
}

// ---- TPatternList -------------------------------------------------------------------------

namespace {

// The name-like targets form one group, keyed by the file-name column; every other column
// is a group of its own.
TShellColumnId GroupKeyOf(const TShellColumnId& pTarget)
{
  TPatternTarget lTarget;
  // TargetOf reports the object-name target for the plain name column as well; the second test
  // keeps that column out of the shared group and in a group of its own.
  if (TargetOf(pTarget, lTarget) && pTarget != Own(vt_Name)) {
    switch (lTarget) {
    case ptaFileName:
    case ptaFullPath:
    case ptaParentFolderName:
    case ptaAnyParentFolderName:
    case ptaFolderName:
    case ptaObjectName: return Target(ptaFileName);
    default: break;
    }
  }
  return pTarget;
}

struct TGroupState
{
  TShellColumnId Key;
  bool HasIncludes = false;
  bool Matched = false;
};

using TGroupStates = QVarLengthArray<TGroupState, 8>;

// Finds the group's state or appends a fresh one. The reference holds only until the next call, as
// an append past the eight inline places moves the array; MatchGroups therefore fetches it anew
// for each pattern.
TGroupState& StateOf(TGroupStates& pStates, const TShellColumnId& pKey)
{
  for (TGroupState& lState : pStates)
    if (lState.Key == pKey)
      return lState;
  pStates.append(TGroupState{pKey});
  return pStates.last();
}

// A group that holds nothing but excludes has HasIncludes false and counts as passed, so a list of
// excludes accepts whatever none of them rejects.
bool AllIncludeGroupsMatched(const TGroupStates& pStates)
{
  return std::all_of(pStates.cbegin(), pStates.cend(),
                     [](const TGroupState& lState) { return !lState.HasIncludes || lState.Matched; });
}

// One visit of the active patterns: a matching exclude that pExcludeApplies lets reject the
// item rejects it; otherwise every group with includes needs one matching include. No
// active pattern: pNoneActive. The caller holds the list's lock.
template <typename TExcludeApplies, typename TMatch>
bool MatchGroups(const QList<Ref<IPattern>>& pList, bool pNoneActive, TExcludeApplies&& pExcludeApplies,
                 TMatch&& pMatch)
{
  // Example: the includes "*.cpp" and "*.h" on the file name share a group, so "a.h" fails the
  // first, passes the second and the group is matched. An include on the owner forms a second
  // group, and it must match too before the item is accepted.
  TGroupStates lStates;
  bool lAnyActive = false;
  for (const Ref<IPattern>& lPattern : pList) {
    if (!lPattern->GetActive())
      continue;
    // Set before the type is looked at, so an active exclude that does not apply to the item still
    // makes the list count as non-empty.
    lAnyActive = true;
    TGroupState& lState = StateOf(lStates, GroupKeyOf(lPattern->GetTarget()));
    if (lPattern->GetPatternType() == ptyExclude) {
      // The cheap question whether the exclude applies is asked first; a pattern on file content
      // is then not evaluated for a folder it could not reject.
      if (pExcludeApplies(lPattern) && pMatch(lPattern))
        return false;
    } else if (!lState.Matched) {
      // Reached only while the group has no hit, so later includes of a matched group cost
      // nothing. HasIncludes is set before the match, so a failing include leaves its group open.
      lState.HasIncludes = true;
      lState.Matched = pMatch(lPattern);
    }
  }
  if (!lAnyActive)
    return pNoneActive;
  return AllIncludeGroupsMatched(lStates);
}

// Whether a matching exclude pattern on this target rejects the item.
bool ExcludeRejects(const TShellColumnId& pTarget, bool pIsFolder)
{
  // Excludes on names, full paths, owners and parent folders reject files and folders alike, and
  // those on the folder name reject folders only. The remaining targets, such as file name, type
  // or content, and columns that are no pattern target reject files only.
  TPatternTarget lTarget;
  if (TargetOf(pTarget, lTarget)) {
    switch (lTarget) {
    case ptaObjectName:
    case ptaFullPath:
    case ptaOwner:
    case ptaParentFolderName:
    case ptaAnyParentFolderName: return true;
    case ptaFolderName: return pIsFolder;
    default: break;
    }
  }
  return !pIsFolder;
}

// Copies the references out through the source's own enumerator; a null source gives an empty
// list. Callers do this before they take this list's lock or clear it, because the source may read
// from this very list.
QList<Ref<IPattern>> PatternsOf(const Ref<IPatternEnumerable>& pSource)
{
  QList<Ref<IPattern>> lResult;
  if (!pSource)
    return lResult;
  const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = pSource->GetEnumerator();
  while (lEnumerator->MoveNext())
    lResult.append(lEnumerator->GetCurrent());
  return lResult;
}

// Holds the shared lock for a scope. The release sits in the destructor, so the early returns
// inside a list walk, and an exception thrown by a pattern's match, give the lock back too.
class TReadGuard
{
public:
  explicit TReadGuard(TSlimReaderWriterLock& pLock)
      : fLock(pLock)
  {
    fLock.BeginRead();
  }
  ~TReadGuard() { fLock.EndRead(); }

private:
  TSlimReaderWriterLock& fLock;
};

// The exclusive counterpart. Methods that go on to UpdateMatchesAll close this guard's scope
// first, since that method takes the same lock for reading through Snapshot.
class TWriteGuard
{
public:
  explicit TWriteGuard(TSlimReaderWriterLock& pLock)
      : fLock(pLock)
  {
    fLock.BeginWrite();
  }
  ~TWriteGuard() { fLock.EndWrite(); }

private:
  TSlimReaderWriterLock& fLock;
};

const QString cUncheckedMark = QStringLiteral("<||");

// The entries of a delimited text as a Delphi string list reads them when not strict:
// pDelimiter, blanks and control characters separate entries outside double quotes; a
// quoted entry ends at its closing quote, and two quotes inside it stand for one.
QStringList SplitDelimitedText(const QString& pText, QChar pDelimiter)
{
  // With "," as the delimiter the text a,"b c" "d""e" gives three entries: a, then b c, then d"e.
  // A run of separators yields no empty entry, but a pair of quotes with nothing between them
  // does.
  QStringList lResult;
  // Line breaks and tabs lie below the blank, so a file with one entry per line is split by the
  // same test.
  const auto lIsSeparator = [pDelimiter](QChar c) { return c == pDelimiter || c.unicode() <= u' '; };
  qsizetype i = 0;
  const qsizetype n = pText.size();
  while (i < n) {
    while (i < n && lIsSeparator(pText[i]))
      ++i;
    if (i >= n)
      break;
    QString lEntry;
    if (pText[i] == QLatin1Char('"')) {
      ++i;
      // A quoted entry whose closing quote is missing runs to the end of the text.
      while (i < n) {
        if (pText[i] == QLatin1Char('"')) {
          if (i + 1 < n && pText[i + 1] == QLatin1Char('"')) {
            lEntry += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        lEntry += pText[i++];
      }
    } else {
      // A double quote inside an entry that does not begin with one is an ordinary character here.
      while (i < n && !lIsSeparator(pText[i]))
        lEntry += pText[i++];
    }
    lResult.append(lEntry);
  }
  return lResult;
}

// The list separator of the user's locale: ";" where the decimal separator is a comma.
QChar LocaleListSeparator()
{
  return QLocale::system().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

} // namespace

// When ToString reads these options, an empty set of types or targets means no restriction on
// them.
TPatternsToStringRepresentationOptions
TPatternsToStringRepresentationOptions::Create(bool pActivePatternsOnly, TPatternTypes pIncludedPatternTypes,
                                               const TMetaDataArray& pIncludedPatternTargets, const QString& pDelimiter,
                                               bool pAddUncheckedPrefixForInactivePatterns)
{
  TPatternsToStringRepresentationOptions lResult;
  lResult.fActivePatternsOnly = pActivePatternsOnly;
  lResult.fIncludedPatternTypes = pIncludedPatternTypes;
  lResult.fIncludedPatternTargets = pIncludedPatternTargets;
  lResult.fAddUncheckedPrefixForInactivePatterns = pAddUncheckedPrefixForInactivePatterns;
  lResult.fDelimiter = pDelimiter;
  return lResult;
}

TPatternsToStringRepresentationOptions TPatternsToStringRepresentationOptions::Default()
{
  return TPatternsToStringRepresentationOptions();
}

// fMatchesAll starts with the answer for an empty list, which is right until the first change runs
// UpdateMatchesAll.
TPatternList::TPatternList(bool pEmptyPatternListMatchesAll, TPatternType pDefaultPatternType, bool pAutoSort)
    : fMatchesAll(pEmptyPatternListMatchesAll)
    , fEmptyPatternListMatchesAll(pEmptyPatternListMatchesAll)
    , fDefaultPatternType(pDefaultPatternType)
    , fAutoSort(pAutoSort)
{
}

// The arguments of the delegated constructor are mere starting values: when the source is itself a
// TPatternList, Assign takes over its empty-list answer and its sorting.
TPatternList::TPatternList(const Ref<IPatterns>& pPatterns, bool pActiveOnly)
    : TPatternList(false, ptyInclude, false)
{
  Assign(Ref<IPatternEnumerable>(pPatterns), pActiveOnly);
}

TPatternList::TPatternList(const QStringList& pStrings, TPatternType pDefaultPatternType)
    : TPatternList(false, pDefaultPatternType, false)
{
  Assign(pStrings);
}

Ref<IPatterns> TPatternList::CreateFor(const QStringList& pIncludeFilter, const QStringList& pExcludeFilter)
{
  auto lResult = Make<TPatternList>(false, ptyInclude, false);
  // The type passed is a default that a mark in the entry overrides: "(-)*.tmp" in the include
  // filter still becomes an exclude.
  lResult->AddStrings(pIncludeFilter, ptyInclude);
  lResult->AddStrings(pExcludeFilter, ptyExclude);
  return lResult;
}

Ref<IPatterns> TPatternList::CreateFor(const QString& pIncludePattern, const QString& pExcludePattern)
{
  auto lResult = Make<TPatternList>(false, ptyInclude, false);
  lResult->AddStrings(pIncludePattern, ptyInclude);
  lResult->AddStrings(pExcludePattern, ptyExclude);
  return lResult;
}

// The extension picks the form: ".txt" is split at commas, ".csv" at the locale's list separator,
// and any other name is read as a settings file. Entries without a type mark get
// pDefaultPatternType in the text forms.
Ref<IPatterns> TPatternList::CreateFromFile(const QString& pImportFileFullPath, TPatternType pDefaultPatternType)
{
  auto lResult = Make<TPatternList>(false, pDefaultPatternType, false);
  QChar lDelimiter;
  if (TFile::HasExtension(pImportFileFullPath, QStringLiteral(".txt")))
    lDelimiter = QLatin1Char(',');
  else if (TFile::HasExtension(pImportFileFullPath, QStringLiteral(".csv")))
    lDelimiter = LocaleListSeparator();
  // A null delimiter means that neither text extension was found.
  if (!lDelimiter.isNull()) {
    lResult->AddStrings(SplitDelimitedText(TFile::ReadText(pImportFileFullPath), lDelimiter), pDefaultPatternType);
    return lResult;
  }
  // A settings file holding the list in the section named after its class.
  if (!TFile::Exists(pImportFileFullPath))
    throw EFOpenError(ResStr("File not found: %1").arg(pImportFileFullPath), 2);
  const QString cSection = QStringLiteral("TPatternList");
  const auto lStore = Make<TXMLOptionsReaderWriter>(pImportFileFullPath, QString(), false, true, 0, true);
  lStore->MoveToFirstLevelSection();
  try {
    // The result is not needed here: a file without the section leaves the new list empty.
    lResult->ReadProperties(lStore.get(), cSection);
  } catch (const EConvertError&) {
    // Not the list's own form: the section's strings are pattern strings.
    lResult->Clear();
    // Starts again from a known position, so the search for the section does not depend on where
    // the failed read stopped.
    lStore->MoveToFirstLevelSection();
    QStringList lStrings;
    // The way back to the parent belongs to a successful entry only; without one the position has
    // not moved down.
    if (lStore->MoveToChildSection(cSection, coNever)) {
      lStore->ReadStrings(lStrings);
      lStore->MoveToParentSection();
    }
    lResult->AddStrings(lStrings, pDefaultPatternType);
  }
  return lResult;
}

namespace {

const QString& PatternListSection()
{
  static const QString cSection = QStringLiteral("TPatternList");
  return cSection;
}

// A store of no file over pDocument, or an empty one.
Ref<TXMLOptionsReaderWriter> XMLTextStore(const QString& pDocument)
{
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, true, 0, true);
  lStore->SetUseCDATA(false);
  lStore->SetXMLIndent(true);
  if (!pDocument.isEmpty())
    lStore->Assign(pDocument);
  // ReadProperties and WriteProperties open their section by name from the current position, so
  // the store is handed over standing at the first level.
  lStore->MoveToFirstLevelSection();
  return lStore;
}

} // namespace

// Tries the text as a complete document first and, when that yields no pattern, as a bare list
// element that still needs a document around it. Text that fits neither form gives an empty list,
// not an exception for a failed conversion.
Ref<IPatterns> TPatternList::CreateFromXMLText(const QString& pText, TPatternType pDefaultPatternType)
{
  auto lResult = Make<TPatternList>(false, pDefaultPatternType, false);
  const auto lRead = [&lResult](const QString& pDocument) {
    const Ref<TXMLOptionsReaderWriter> lStore = XMLTextStore(pDocument);
    try {
      return lResult->ReadProperties(lStore.get(), PatternListSection());
    } catch (const EConvertError&) {
      // A conversion error may come after some patterns were added; clearing lets the second
      // attempt start from an empty list.
      lResult->Clear();
      return false;
    }
  };
  const QString lText = pText.trimmed();
  if (lRead(lText))
    return lResult;
  // The element itself: put into a document of its own.
  QString lElement = lText;
  // A declaration may stand only at the start of an XML document, so it has to go before the
  // element is wrapped in a new root.
  if (lElement.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive)) {
    const qsizetype lEnd = lElement.indexOf(QLatin1String("?>"));
    if (lEnd < 0)
      return lResult;
    lElement = lElement.mid(lEnd + 2).trimmed();
  }
  if (lElement.startsWith(QLatin1Char('<') + PatternListSection(), Qt::CaseInsensitive))
    lRead(QStringLiteral("<TXMLOptionsReaderWriter>") + lElement + QStringLiteral("</TXMLOptionsReaderWriter>"));
  return lResult;
}

// Chooses the form by extension as CreateFromFile does. The text forms go through ToString with a
// delimiter alone, which writes active patterns with their type marks; the settings form also
// keeps inactive ones.
void TPatternList::SaveToFile(const QString& pExportFileFullPath)
{
  QChar lDelimiter;
  if (TFile::HasExtension(pExportFileFullPath, QStringLiteral(".txt")))
    lDelimiter = QLatin1Char(',');
  else if (TFile::HasExtension(pExportFileFullPath, QStringLiteral(".csv")))
    lDelimiter = LocaleListSeparator();
  if (!lDelimiter.isNull()) {
    TFile::WriteText(pExportFileFullPath, ToString(QString(lDelimiter)), false);
    return;
  }
  const auto lStore = Make<TXMLOptionsReaderWriter>(pExportFileFullPath, QString(), false, true, 0, true);
  lStore->MoveToFirstLevelSection();
  // Emptied first, so nothing from an earlier export to the same path stays beside the new list.
  lStore->EraseCurrentSection();
  WriteProperties(lStore.get(), PatternListSection());
  lStore->EnsureWriteSettings(false);
}

QString TPatternList::ToXMLText()
{
  const Ref<TXMLOptionsReaderWriter> lStore = XMLTextStore(QString());
  WriteProperties(lStore.get(), PatternListSection());
  return lStore->GetXMLString(true, PatternListSection());
}

// Gives the references held at this moment. Callers loop over the result without holding the lock,
// which lets Add, Activate and Sanitize take it for writing in the middle of their loops.
QList<Ref<IPattern>> TPatternList::Snapshot()
{
  TReadGuard lGuard(fLock);
  // Element by element: sharing the list's buffer would make the next reader's or
  // writer's access detach it while others walk it.
  return QList<Ref<IPattern>>(fList.cbegin(), fList.cend());
}

Ref<IEnumerator<Ref<IPattern>>> TPatternList::GetEnumerator()
{
  // The enumerator walks a snapshot, so patterns added or removed during the enumeration do not
  // disturb it and are not seen by it.
  return Make<TDeletionSafeEnumerator<Ref<IPattern>>>(Snapshot());
}

bool TPatternList::Matches(const QString& pPath)
{
  if (MatchesAll())
    return true;
  TReadGuard lGuard(fLock);
  // A bare path does not tell whether it names a folder, so no exclude is held back here, unlike
  // in the overload for items.
  return MatchGroups(
      fList, fEmptyPatternListMatchesAll, [](const Ref<IPattern>&) { return true; },
      [&](const Ref<IPattern>& pPattern) { return pPattern->Matches(pPath, false); });
}

// Item matching does not stop early when the visit moves on from an include group that has
// no match yet: the cost order does not keep the patterns of one group together (a name
// and a file-type include cost the same), so a later pattern of that group may still match.
bool TPatternList::Matches(IHierarchicalBase* pEnumerator, bool pTraversingFullHierarchy)
{
  if (MatchesAll())
    return true;
  const bool lIsFolder = pEnumerator->IsFolder();
  // In a full traversal a folder is judged by whether its contents are worth visiting. With the
  // include "*.cpp" the folder "src" matches nothing itself, yet it must pass so that the files
  // below it are reached.
  if (lIsFolder && pTraversingFullHierarchy) {
    // Count and StopTraversing take the lock on their own, which is why this branch ends before
    // the guard below is created.
    if (Count(true) == 0)
      return fEmptyPatternListMatchesAll;
    return !StopTraversing(pEnumerator);
  }
  // One visit under the shared lock; whether any pattern is active is learnt on the way.
  TReadGuard lGuard(fLock);
  return MatchGroups(
      fList, fEmptyPatternListMatchesAll,
      [&](const Ref<IPattern>& pPattern) { return ExcludeRejects(pPattern->GetTarget(), lIsFolder); },
      [&](const Ref<IPattern>& pPattern) { return pPattern->Matches(pEnumerator, false); });
}

// True means that nothing below the item needs a visit: it is a file, an active exclude matches
// it, or there are full-path includes and none of them can be reached from it. Includes on other
// targets have no say, as they may still match something deeper.
bool TPatternList::StopTraversing(IHierarchicalBase* pEnumerator)
{
  if (!pEnumerator->IsFolder())
    return true;
  QString lFullPath; // asked for at the first path include only
  const TShellColumnId lFullPathTarget = Target(ptaFullPath);
  bool lHasPathInclude = false;
  bool lReachable = false;
  TReadGuard lGuard(fLock);
  for (const Ref<IPattern>& lPattern : std::as_const(fList)) {
    if (!lPattern->GetActive())
      continue;
    if (lPattern->GetPatternType() == ptyExclude) {
      if (lPattern->Matches(pEnumerator, false))
        return true;
    } else if (lPattern->GetTarget() == lFullPathTarget) {
      if (!lHasPathInclude)
        lFullPath = pEnumerator->GetFullPath();
      lHasPathInclude = true;
      // The walk goes on after the first reachable include, because a later exclude can still stop
      // the traversal. Only the costly question is skipped once it has been answered with yes.
      if (!lReachable && lPattern->FullPathCanBeReached(lFullPath))
        lReachable = true;
    }
  }
  // With two path includes of which one is reachable this is true and not true, hence false: go
  // down. Without path includes the first operand is false and the traversal goes on as well.
  return lHasPathInclude && !lReachable;
}

// Returns the first active match in list order, be it an include or an exclude, and null when
// there is none. It does not tell whether the item passes the list as a whole.
Ref<IPattern> TPatternList::GetMatchingPattern(IHierarchicalBase* pEnumerator)
{
  TReadGuard lGuard(fLock);
  for (const Ref<IPattern>& lPattern : std::as_const(fList))
    if (lPattern->GetActive() && lPattern->Matches(pEnumerator, false))
      return lPattern;
  return nullptr;
}

// A pattern equal to a held one, activity left aside, is not stored a second time; a null
// reference is ignored.
void TPatternList::Add(const Ref<IPattern>& pPattern)
{
  if (!pPattern)
    return;
  for (const Ref<IPattern>& lHeld : Snapshot())
    if (lHeld->Equals(pPattern, false)) {
      // The new object is dropped, but its active state counts in one direction: an active
      // duplicate switches an inactive entry on, while an inactive duplicate leaves an active
      // entry as it is.
      if (pPattern->GetActive() && !lHeld->GetActive()) {
        SetActiveExclusive(lHeld, true);
        UpdateMatchesAll();
      }
      return;
    }
  {
    TWriteGuard lGuard(fLock);
    fList.append(pPattern);
    if (fAutoSort)
      SortLocked();
  }
  UpdateMatchesAll();
}

void TPatternList::Add(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType,
                       TPatternClass pPatternClass)
{
  switch (pPatternClass) {
  case pcWildcard: Add(Ref<IPattern>(Make<TWildcardPattern>(pPattern, pPatternTarget, pPatternType))); return;
  case pcRegEx: Add(Ref<IPattern>(Make<TRegExPattern>(pPattern, pPatternTarget, pPatternType))); return;
  case pcExact: Add(Ref<IPattern>(Make<TExactPattern>(pPattern, pPatternTarget, pPatternType))); return;
  }
  // Reached only by a value outside the three classes, as each case above returns.
  throw EUnknownEnumException::CreateForValue(pPatternClass);
}

// Reads the marks from left to right in the order ToString writes them: unchecked mark, type mark,
// pattern text. After an unchecked mark, "(-)/^tmp/i" first makes the pattern inactive, then an
// exclude. The rest is a regular expression ending in "/i", so it becomes "^tmp" with letter case
// ignored.
void TPatternList::Add(const QString& pPattern, TPatternType pPatternType)
{
  // Only a text of no characters is refused here; AddStrings skips blank entries before they come
  // this far.
  if (pPattern.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pPattern"), QString(), QString());
  QString lText = pPattern.trimmed();
  bool lActive = true;
  TPatternType lType = pPatternType;
  if (lText.startsWith(cUncheckedMark, Qt::CaseInsensitive)) {
    lText.remove(0, cUncheckedMark.size());
    lActive = false;
  }
  if (lText.startsWith(QLatin1String("(+)"))) {
    lText.remove(0, 3);
    lType = ptyInclude;
  } else if (lText.startsWith(QLatin1String("(-)"))) {
    lText.remove(0, 3);
    lType = ptyExclude;
  }
  Ref<IPattern> lPattern;
  // Kept in a variable because the ending is cut off before the constructor needs the answer.
  const bool lEndsCaseless = lText.endsWith(QLatin1String("/i"), Qt::CaseInsensitive);
  if (lText.startsWith(QLatin1Char('/')) && (lText.endsWith(QLatin1Char('/')) || lEndsCaseless)) {
    lText.remove(0, 1);
    // The endings are tested again once the leading slash is gone, as one slash may have served as
    // both: "/i" has become "i", from which nothing more is cut, while "abc/i" loses two
    // characters.
    if (lText.endsWith(QLatin1String("/i"), Qt::CaseInsensitive))
      lText.chop(2);
    if (lText.endsWith(QLatin1Char('/')))
      lText.chop(1);
    lPattern = Make<TRegExPattern>(lText, lType, lEndsCaseless);
  } else if (lText.size() >= 3 && lText.startsWith(QLatin1Char('"')) && lText.endsWith(QLatin1Char('"'))) {
    // The size of at least 3 guarantees one character between the quotes: for a quoted a, mid(1,
    // 1) gives a. Two quotes alone go on to the wildcard branch.
    lPattern = Make<TExactPattern>(lText.mid(1, lText.size() - 2), lType);
  } else {
    lPattern = Make<TWildcardPattern>(lText, lType);
  }
  // Must precede the Add below, which reads the active state to treat duplicates and to renew the
  // match-all flag.
  lPattern->SetActive(lActive);
  Add(lPattern);
}

void TPatternList::AddStrings(const QStringList& pStrings, TPatternType pPatternType)
{
  // The bracket makes the whole batch cost one renewal of the match-all flag instead of one per
  // entry.
  BeginUpdate();
  try {
    for (const QString& lString : pStrings)
      // Blank entries (a trailing "; " of a typed text) are skipped rather than refused.
      if (!lString.trimmed().isEmpty())
        Add(lString, pPatternType);
  } catch (...) {
    // Without this the update count would stay above zero and UpdateMatchesAll would return early
    // from then on. Entries added before the exception stay in the list.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TPatternList::AddStrings(const QString& pStrings, TPatternType pPatternType)
{
  // The split knows no quoting, so a ";" inside quotes or a regular expression ends the entry too.
  AddStrings(pStrings.split(QLatin1Char(';')), pPatternType);
}

void TPatternList::Assign(const QStringList& pStrings, TPatternType pPatternType)
{
  BeginUpdate();
  Clear();
  EndUpdate();
  AddStrings(pStrings, pPatternType);
}

void TPatternList::Assign(const QStringList& pStrings)
{
  Assign(pStrings, fDefaultPatternType);
}

void TPatternList::Assign(const QString& pString)
{
  Assign(pString.split(QLatin1Char(';')), fDefaultPatternType);
}

void TPatternList::Assign(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly)
{
  // Assigning a list to itself must end here, or Clear would empty the source.
  if (ObjectIdentity(pSource.get()) == ObjectIdentity(static_cast<IPatterns*>(this)))
    return;
  // Read before Clear, as the source may be an enumerable that draws on this list.
  const QList<Ref<IPattern>> lPatterns = PatternsOf(pSource);
  BeginUpdate();
  Clear();
  if (auto lSourceList = dynamic_cast<TPatternList*>(pSource.get())) {
    // Settings are taken over while the list is empty, so turning sorting on here has nothing to
    // sort; AddRange sorts the new entries afterwards.
    fEmptyPatternListMatchesAll = lSourceList->GetEmptyPatternListMatchesAll();
    SetAutoSort(lSourceList->GetAutoSort());
  }
  EndUpdate();
  AddRange(Ref<IPatternEnumerable>(Make<TDeletionSafeEnumerator<Ref<IPattern>>>(lPatterns)), pActiveOnly);
  Sanitize();
}

// Appends in bulk under one lock and sorts once. Unlike Add it does not look for duplicates, so
// equal patterns of the source are all kept; null references are left out.
void TPatternList::AddRange(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly)
{
  const QList<Ref<IPattern>> lPatterns = PatternsOf(pSource);
  BeginUpdate();
  {
    TWriteGuard lGuard(fLock);
    for (const Ref<IPattern>& lPattern : lPatterns)
      if (lPattern && (!pActiveOnly || lPattern->GetActive()))
        fList.append(lPattern);
    if (fAutoSort)
      SortLocked();
  }
  EndUpdate();
}

void TPatternList::Clear()
{
  {
    TWriteGuard lGuard(fLock);
    fList.clear();
  }
  UpdateMatchesAll();
}

// Takes out the first entry equal to pPattern whatever its active state, and tells whether there
// was one. Further equal entries stay.
bool TPatternList::Remove(const Ref<IPattern>& pPattern)
{
  bool lRemoved = false;
  {
    TWriteGuard lGuard(fLock);
    for (qsizetype i = 0; i < fList.size(); ++i)
      if (fList[i]->Equals(pPattern, false)) {
        fList.removeAt(i);
        lRemoved = true;
        break;
      }
  }
  if (lRemoved)
    UpdateMatchesAll();
  return lRemoved;
}

// A pattern has to be in both sets, so an empty set of targets or types selects nothing here,
// whereas Contains reads an empty set as no restriction.
void TPatternList::Activate(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes, bool pActivate)
{
  bool lTouched = false;
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (pPatternTargets.contains(lPattern->GetTarget()) && pPatternTypes.Contains(lPattern->GetPatternType())) {
      SetActiveExclusive(lPattern, pActivate);
      lTouched = true;
    }
  if (lTouched)
    UpdateMatchesAll();
}

bool TPatternList::ContainsPattern(const Ref<IPattern>& pPattern, bool pConsiderActive)
{
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (lPattern->Equals(pPattern, pConsiderActive))
      return true;
  return false;
}

// Compares the pattern texts alone, letter case ignored; target, type and class play no part, and
// the first of several hits is returned.
int TPatternList::IndexOf(const QString& pPattern)
{
  TReadGuard lGuard(fLock);
  for (qsizetype i = 0; i < fList.size(); ++i)
    if (fList.at(i)->GetPattern().compare(pPattern, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

Ref<IPattern> TPatternList::GetItem(int pIndex)
{
  TReadGuard lGuard(fLock);
  // Checked under the same lock that covers the access, so no other thread can shorten the list in
  // between.
  if (pIndex < 0 || pIndex >= fList.size())
    throw EArgumentOutOfRangeException();
  return fList.at(pIndex);
}

bool TPatternList::Equal(const Ref<IPatterns>& pPatterns, bool pActiveOnly)
{
  if (!pPatterns)
    return false;
  if (pPatterns->Count(pActiveOnly) != Count(pActiveOnly))
    return false;
  // The order of the entries does not matter. The active state is part of the comparison, so with
  // pActiveOnly an entry that is held but inactive in this list does not count as its counterpart.
  for (const Ref<IPattern>& lPattern : PatternsOf(Ref<IPatternEnumerable>(pPatterns)))
    if ((!pActiveOnly || lPattern->GetActive()) && !ContainsPattern(lPattern, true))
      return false;
  return true;
}

bool TPatternList::Contains(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes)
{
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (lPattern->GetActive() && (pPatternTargets.isEmpty() || pPatternTargets.contains(lPattern->GetTarget())) &&
        (pPatternTypes.IsEmpty() || pPatternTypes.Contains(lPattern->GetPatternType())))
      return true;
  return false;
}

int TPatternList::Count(bool pActiveOnly)
{
  TReadGuard lGuard(fLock);
  if (!pActiveOnly)
    return static_cast<int>(fList.size());
  return static_cast<int>(
      std::count_if(fList.cbegin(), fList.cend(), [](const Ref<IPattern>& lPattern) { return lPattern->GetActive(); }));
}

QString TPatternList::ToString(const TPatternsToStringRepresentationOptions& pOptions)
{
  const TPatternTypes lTypes = pOptions.IncludedPatternTypes();
  // When the filter lets a single type through, the marks would be the same on all entries and are
  // left out; a reader of such text must supply the type. An empty filter keeps them.
  const bool lNoTypeMarks =
      lTypes.ToMask() == TPatternTypes{ptyInclude}.ToMask() || lTypes.ToMask() == TPatternTypes{ptyExclude}.ToMask();
  QString lResult;
  for (const Ref<IPattern>& lPattern : Snapshot()) {
    if (pOptions.ActivePatternsOnly() && !lPattern->GetActive())
      continue;
    if (!pOptions.IncludedPatternTargets().isEmpty() &&
        !pOptions.IncludedPatternTargets().contains(lPattern->GetTarget()))
      continue;
    if (!lTypes.IsEmpty() && !lTypes.Contains(lPattern->GetPatternType()))
      continue;
    // The unchecked mark goes ahead of the type mark because Add strips them in this order.
    if (pOptions.AddUncheckedPrefixForInactivePatterns() && !lPattern->GetActive())
      lResult += cUncheckedMark;
    if (!lNoTypeMarks)
      lResult += lPattern->GetPatternType() == ptyExclude ? QStringLiteral("(-)") : QStringLiteral("(+)");
    lResult += lPattern->ToString() + pOptions.Delimiter();
  }
  // The loop puts a delimiter after each entry, so "A;B;" loses its last one here. With no entries
  // written there is nothing to cut.
  if (!pOptions.Delimiter().isEmpty() && lResult.endsWith(pOptions.Delimiter()))
    lResult.chop(pOptions.Delimiter().size());
  return lResult;
}

QString TPatternList::ToString(const QString& pDelimiter)
{
  return ToString(TPatternsToStringRepresentationOptions::Create(true, {}, {}, pDelimiter, false));
}

QString TPatternList::ToString(bool pActiveOnly, const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes,
                               const QString& pDelimiter, bool pAddUncheckedPrefix)
{
  return ToString(TPatternsToStringRepresentationOptions::Create(pActiveOnly, pPatternTypes, pPatternTargets,
                                                                 pDelimiter, pAddUncheckedPrefix));
}

void TPatternList::SetEmptyPatternListMatchesAll(bool pValue)
{
  fEmptyPatternListMatchesAll = pValue;
  if (Count(false) == 0)
    fMatchesAll.store(pValue, std::memory_order_release);
}

bool TPatternList::GetAutoSort()
{
  TReadGuard lGuard(fLock);
  return fAutoSort;
}

void TPatternList::SetAutoSort(bool pValue)
{
  TWriteGuard lGuard(fLock);
  // Sorting is needed only on the change from off to on. Turning it off leaves the entries in
  // their present order.
  const bool lWasOff = !fAutoSort;
  fAutoSort = pValue;
  if (pValue && lWasOff)
    SortLocked();
}

// Workers read Active under the shared lock while they evaluate the list, so the list
// changes it under the exclusive lock.
void TPatternList::SetActiveExclusive(const Ref<IPattern>& pPattern, bool pActive)
{
  TWriteGuard lGuard(fLock);
  pPattern->SetActive(pActive);
}

// Called with fLock held exclusively.
void TPatternList::SortLocked()
{
  // Cheap patterns move to the front, so a matching exclude on a name rejects an item before a
  // search of its content begins. Being stable, the sort keeps entries of equal cost in the order
  // they had.
  std::stable_sort(fList.begin(), fList.end(), [](const Ref<IPattern>& a, const Ref<IPattern>& b) {
    static const Ref<TPatternComparer> cComparer = Make<TPatternComparer>();
    return cComparer->Compare(a, b) < 0;
  });
}

void TPatternList::UpdateMatchesAll()
{
  // During a bracketed update the flag keeps its old value; the EndUpdate that closes the
  // outermost bracket calls this method again.
  if (IsUpdating())
    return;
  const QList<Ref<IPattern>> lPatterns = Snapshot();
  // Looked for in a pass of its own, since the loop below stops at the first pattern that matches
  // everything and would miss an exclude further on.
  const bool lAnyActiveExclude = std::any_of(lPatterns.cbegin(), lPatterns.cend(), [](const Ref<IPattern>& p) {
    return p->GetActive() && p->GetPatternType() == ptyExclude;
  });
  // Without an active pattern the empty-list answer stands. A lone active "*.cpp" sets it to
  // false.
  bool lResult = fEmptyPatternListMatchesAll;
  for (const Ref<IPattern>& lPattern : lPatterns) {
    if (!lPattern->GetActive())
      continue;
    if (lPattern->MatchesAll()) {
      // An exclude that itself matches everything was counted above, so it gives false here.
      lResult = !lAnyActiveExclude;
      break;
    }
    lResult = false;
  }
  fMatchesAll.store(lResult, std::memory_order_release);
}

// The new list has its own sequence and settings but refers to the same pattern objects, as the
// entries are carried over by reference.
Ref<IPatterns> TPatternList::Clone()
{
  return Make<TPatternList>(Ref<IPatterns>(this), false);
}

// Switches off active patterns that report themselves invalid; they stay in the list so that an
// editor can still show them. Patterns without a validity check are left alone.
void TPatternList::Sanitize()
{
  bool lChanged = false;
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (const Ref<IValidate> lValidate = Supports<IValidate>(static_cast<IInterface*>(lPattern.get()));
        lValidate && !lValidate->IsValid() && lPattern->GetActive()) {
      SetActiveExclusive(lPattern, false);
      lChanged = true;
    }
  if (lChanged)
    UpdateMatchesAll();
}

void TPatternList::BeginUpdate()
{
  fUpdateCount.fetch_add(1, std::memory_order_acq_rel);
}

void TPatternList::EndUpdate()
{
  // fetch_sub gives the count before the subtraction: in a nested pair the inner call sees 2 and
  // does nothing, the outer one sees 1 and renews the flag.
  if (fUpdateCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    UpdateMatchesAll();
}

bool TPatternList::IsUpdating()
{
  return fUpdateCount.load(std::memory_order_acquire) > 0;
}

void TPatternList::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  // Clears the old items first; otherwise a list that has become shorter would leave its former
  // tail in the store.
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(QStringLiteral("TPatternList"));
  for (const Ref<IPattern>& lPattern : Snapshot()) {
    auto lObject = dynamic_cast<QObject*>(lPattern.get());
    if (!lObject)
      continue;
    // Each pattern gets an "Item" section of its own, which ReadProperties later walks as
    // siblings.
    TSectionScope lItem(pWriter, QStringLiteral("Item"), coAlways);
    WritePublishedProperties(lObject, pWriter, QString());
  }
}

// Returns true once something was read. A missing section returns false before Clear, so the
// present entries survive; a section without a readable item returns false with the list emptied.
bool TPatternList::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lResult = false;
  BeginUpdate();
  try {
    Clear();
    const QString lType = pReader->ReadObjectType();
    const auto lIs = [&lType](const char* pName) {
      return lType.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
    };
    if (lIs("TPatterns") || lIs("TPathPatterns") || lIs("TStringList")) {
      QStringList lStrings;
      lResult = pReader->ReadStrings(lStrings);
      // Property lines among the strings are no masks: "ClassName=TPatterns" is cut at "=" to
      // "ClassName" and removed, while "*.txt" has no "=" and is kept whole.
      lStrings.removeIf([](const QString& lEntry) {
        const QString lName = lEntry.section(QLatin1Char('='), 0, 0).trimmed();
        return lName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0 ||
               lName.compare(QLatin1String("EmptyPatternsMatchAll"), Qt::CaseInsensitive) == 0;
      });
      AddStrings(lStrings, fDefaultPatternType);
    } else if (TSectionScope lItems = TSectionScope::FirstChild(pReader); lItems.Entered()) {
      do {
        // In a do loop continue jumps to the condition, so a skipped section still moves the
        // reader on to its next sibling.
        if (!pReader->ReadCurrentName().startsWith(QLatin1String("Item")))
          continue;
        // An unknown class name gives no pattern, and the entry is passed over like the foreign
        // sections above.
        const Ref<TCustomPattern> lPattern = TCustomPattern::CreateByClassName(pReader->ReadObjectType());
        if (!lPattern)
          continue;
        try {
          ReadPublishedProperties(lPattern.get(), pReader, QString());
        } catch (const EInvalidArgumentValue&) {
          continue; // a damaged entry (an empty text) is dropped; the others still read
        }
        // Going through Add drops repeated entries and keeps the order sorted if sorting is on.
        Add(Ref<IPattern>(lPattern));
        lResult = true;
      } while (pReader->MoveToNextSibling());
    }
  } catch (...) {
    // Closes the bracket before passing the exception on; CreateFromFile and CreateFromXMLText
    // catch conversion errors and go on using this list.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return lResult;
}

void TPatternList::ReadFromXML(const QXmlStreamAttributes&)
{
  throw ENotImplemented(QStringLiteral("IXMLSerializable.ReadFromXML() not implement on TPatternList (shuld not be "
                                       "needed, everthing is done in SAX parser!)"));
}

void TPatternList::WriteToXML(TXMLFileStream& pXMLStream, const QString& pName)
{
  const QString lName = pName.isEmpty() ? QStringLiteral("TPatternList") : pName;
  TXMLAttributes lAttributes;
  lAttributes.AddAttribute(QStringLiteral("EmptyPatternListMatchesAll"), BoolToXml(fEmptyPatternListMatchesAll));
  pXMLStream.StartElement(lName, &lAttributes);
  // Patterns that do not offer the XML interface are left out of the element without an error.
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (const Ref<IXMLSerializable> lSerializable =
            Supports<IXMLSerializable>(static_cast<IInterface*>(lPattern.get())))
      lSerializable->WriteToXML(pXMLStream, QStringLiteral("Pattern"));
  pXMLStream.EndElement(lName);
}

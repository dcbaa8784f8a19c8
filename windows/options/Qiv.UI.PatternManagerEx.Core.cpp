/*
 * Keeps the state and rules of a pattern editor apart from its widgets: rows that each edit one
 * pattern, the target list those rows share, and the commands, table model and dialog settings
 * around them. A row first only holds the pattern it was given; on first display or edit it copies
 * it into fields, and from then on Pattern() builds a new object from those fields. Incoming
 * patterns are checked for length before the row list changes, so a refused set leaves the rows as
 * they were. The table model works on a row list it is given by pointer, and edits reach the rows
 * through its setData. Default target, default type and target list should be configured before
 * rows are added.
 */
#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

#include "classification/Qiv.FileGroupPattern.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"
#include "windows/options/Qiv.UI.PatternManager.Core.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace {

TShellColumnId TargetOf(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

bool IsPatternTargetColumn(const TShellColumnId& pColumn)
{
  // Only the format id is compared, so the answer is the same for every column carrying that id,
  // whatever its property number.
  return pColumn.Column.fmtid == PatternTargetFormatId;
}

// The text looks like a regular expression: "|", a "\\" after the first character, or a
// "(" before the first ")".
bool LooksLikeRegEx(const QString& pText)
{
  if (pText.contains(QLatin1Char('|')))
    return true;
  // The search is for two backslashes in a row, and a hit at index 0 does not count. A network
  // path such as \\server\share has its only pair at 0 and stays a wildcard, while C:\\Temp has
  // one at 2 and counts as an expression.
  if (pText.lastIndexOf(QLatin1String("\\\\")) > 0)
    return true;
  // Only the first bracket of each kind is compared: "(a)b" gives 0 < 2 and counts, ")a(" gives 2
  // and 0 and does not.
  const qsizetype lOpen = pText.indexOf(QLatin1Char('('));
  const qsizetype lClose = pText.indexOf(QLatin1Char(')'));
  return lOpen >= 0 && lClose >= 0 && lOpen < lClose;
}

// A backslash in an expression that is not followed by a second one.
bool HasLoneBackslash(const QString& pText)
{
  for (qsizetype i = 0; i < pText.size(); ++i) {
    if (pText.at(i) != QLatin1Char('\\'))
      continue;
    // An escaped pair is consumed as a whole, so its second half is not taken for a new backslash.
    // Three in a row are a pair plus a lone one, and a single backslash at the very end is lone
    // too.
    if (i + 1 < pText.size() && pText.at(i + 1) == QLatin1Char('\\'))
      ++i;
    else
      return true;
  }
  return false;
}

} // namespace

// ---- TPatternTargetList ---------------------------------------------------------------------

void TPatternTargetList::Add(const TShellColumnId& pTarget)
{
  // Adding a target twice changes nothing, so callers may add without asking first; the order of
  // first insertion is kept.
  if (!fItems.contains(pTarget))
    fItems.append(pTarget);
}

void TPatternTargetList::Assign(const QList<TShellColumnId>& pTargets)
{
  fItems.clear();
  // Going through Add drops duplicates in pTargets.
  for (const TShellColumnId& lTarget : pTargets)
    Add(lTarget);
}

QString TPatternTargetList::Caption(const TShellColumnId& pTarget)
{
  if (IsPatternTargetColumn(pTarget))
    return TPatternTargetHelper::GetCaption(TPatternTargetHelper::FromMetaData(pTarget));
  return TMetaDataHelper::GetCaption(pTarget);
}

QString TPatternTargetList::OtherCaption()
{
  return ResStr("Other...");
}

QString TPatternTargetList::CustomTargetTitle()
{
  return ResStr("Select pattern target");
}

QString TPatternTargetList::CustomTargetPrompt()
{
  return ResStr("Select a custom pattern target to match against:");
}

QList<QPair<TShellColumnId, QString>> TPatternTargetList::CustomTargetExtraColumns()
{
  QList<QPair<TShellColumnId, QString>> lColumns;
  lColumns.append({TShellColumns::LastSavedBy(), TMetaDataHelper::GetCaption(TShellColumns::LastSavedBy())});
  lColumns.append(
      {TShellColumns::Image_Compression(), TMetaDataHelper::GetCaption(TShellColumns::Image_Compression())});
  lColumns.append({TViewTypeHelper::ToMetaData(vt_VersionCount), ResStr("Number of Versions")});
  return lColumns;
}

// True for a column the custom target chooser should leave out: one that is already in the list,
// or one of the fixed view types below even when the list does not hold it.
bool TPatternTargetList::SkipsCustomTarget(const TShellColumnId& pColumn) const
{
  if (Contains(pColumn))
    return true;
  for (TViewType lOwn : {vt_Name, vt_DisplayPath, vt_Size, vt_Allocated, vt_Owner, vt_DisplayPathWithoutName,
                         vt_FullPath, vt_PathWithoutName})
    if (pColumn == TViewTypeHelper::ToMetaData(lOwn))
      return true;
  return false;
}

// Returns the target to select after the chooser closes. With A and B chosen it is B, even if B
// was in the list before; with nothing chosen it is the first entry of the list, and an empty list
// gives no target.
std::optional<TShellColumnId> TPatternTargetList::AddChosenTargets(const QList<TShellColumnId>& pChosen)
{
  for (const TShellColumnId& lColumn : pChosen)
    Add(lColumn);
  if (!pChosen.isEmpty())
    return pChosen.constLast();
  if (fItems.isEmpty())
    return std::nullopt;
  return fItems.constFirst();
}

bool TPatternTargetList::OffersFileGroups() const
{
  return Contains(TargetOf(ptaFileType));
}

QStringList TPatternTargetList::FileGroupCaptions() const
{
  QStringList lCaptions;
  // The provider is asked anew on each call, and both a missing provider and a null result mean
  // there are no groups.
  IFileTypeGroups* lGroups = FileGroups ? FileGroups() : nullptr;
  if (!lGroups)
    return lCaptions;
  for (int lIndex = 0; lIndex < lGroups->GetCount(); ++lIndex)
    lCaptions.append(lGroups->GetItem(lIndex)->GetCaption());
  return lCaptions;
}

QString TPatternTargetList::FileGroupPatterns(const QString& pCaption) const
{
  IFileTypeGroups* lGroups = FileGroups ? FileGroups() : nullptr;
  if (!lGroups)
    return {};
  const Ref<IFileTypeGroup> lGroup = lGroups->GetGroupByCaption(pCaption);
  // An unknown caption gives an empty text, which SetTarget takes as the sign to leave the row's
  // text alone.
  return lGroup ? lGroup->GetPatterns()->Items().join(QLatin1Char(';')) : QString();
}

// ---- TPatternRowCore ------------------------------------------------------------------------

TPatternRowCore::TPatternRowCore(TPatternTargetList* pTargets, const TShellColumnId& pDefaultTarget,
                                 TPatternType pDefaultType)
    : fTargets(pTargets)
    , fDefaultTarget(pDefaultTarget)
    , fDefaultType(pDefaultType)
    , fType(pDefaultType)
    , fHint(PatternHint())
{
}

QString TPatternRowCore::PatternHint()
{
  return ResStr("Use this text field to enter the desired pattern");
}

QString TPatternRowCore::ContentPatternHint()
{
  return ResStr("Combine multiple file content filters, using the syntax {word1;word2;word3;...}. The search will "
                "only return files that contain ALL of the search words.");
}

QString TPatternRowCore::BackslashWarning()
{
  return ResStr("Remember to escape the path delimiter in regular expressions:") + QLatin1Char('\n') +
         QStringLiteral("\\  ==>  \\\\");
}

QString TPatternRowCore::BackslashWarningTitle()
{
  return ResStr("Attention");
}

void TPatternRowCore::Initialize()
{
  if (fInitialized)
    return;
  // The flag must be set before AssignPattern runs, because that method only stores the pattern
  // while the flag is false and the fields would stay at their defaults. Repeated calls return
  // above, so edits are not overwritten.
  fInitialized = true;
  Reset();
  if (fPattern)
    AssignPattern(fPattern);
}

void TPatternRowCore::AssignPattern(const Ref<IPattern>& pPattern)
{
  fPattern = pPattern;
  // Before initialization the reference is all that is kept; Initialize calls this method again to
  // fill the fields.
  if (!fInitialized || !fPattern)
    return;
  fText = fPattern->GetPattern();
  fActive = fPattern->GetActive();
  const TShellColumnId lTarget = fPattern->GetTarget();
  // The target of a loaded pattern may be one the shared list does not offer yet. Adding it makes
  // it available to the other rows as well.
  fTargets->Add(lTarget);
  fTarget = lTarget;
  fType = fPattern->GetPatternType();
  fClass = fPattern->PatternClass();
  // Runs last because it may replace the class just read: a file content target turns it into
  // pcExact, a file type target into pcWildcard.
  ApplyTargetRules();
}

Ref<IPattern> TPatternRowCore::Pattern() const
{
  // An untouched row returns the very object it was given, so a change made to the result reaches
  // the source pattern. An initialized row returns a new object on each call.
  if (!fInitialized)
    return fPattern;
  // A row without text or target has no pattern. GetPatterns, PreviewRow and DeleteEmptyRows all
  // rely on the null result to recognise such rows.
  if (fText.isEmpty() || !fTarget)
    return {};
  try {
    Ref<IPattern> lPattern;
    switch (fClass) {
    case pcWildcard:
      // A file type target holds the caption of a file group, not a wildcard, so it needs its own
      // pattern class, which takes no target.
      if (IsTarget(ptaFileType))
        lPattern = Make<TFileGroupPattern>(fText, fType);
      else
        lPattern = Make<TWildcardPattern>(fText, *fTarget, fType);
      break;
    case pcRegEx: lPattern = Make<TRegExPattern>(fText, *fTarget, fType); break;
    case pcExact: lPattern = Make<TExactPattern>(fText, *fTarget, fType); break;
    }
    lPattern->SetActive(fActive);
    return lPattern;
  } catch (const EInvalidArgumentValue&) {
    // Text that a pattern class refuses with this exception makes the row count as having no
    // pattern; other exceptions pass through.
    return {};
  }
}

bool TPatternRowCore::EqualsPattern(const Ref<IPattern>& pPattern) const
{
  if (!pPattern)
    return false;
  if (!fInitialized)
    return fPattern && fPattern->Equals(pPattern, false);
  // The active state is left out on purpose of the comparison: AddChecked uses a match to carry
  // the incoming state over to the row. Text is compared ignoring case, so "*.TXT" matches
  // "*.txt".
  return fClass == pPattern->PatternClass() && fType == pPattern->GetPatternType() && fTarget &&
         *fTarget == pPattern->GetTarget() && fText.compare(pPattern->GetPattern(), Qt::CaseInsensitive) == 0;
}

void TPatternRowCore::Reset()
{
  fText.clear();
  fType = fDefaultType;
  // The default target is taken only while the shared list offers it. Otherwise the row starts
  // without a target, and Pattern() returns null until one is set.
  fTarget = fTargets->Contains(fDefaultTarget) ? std::optional<TShellColumnId>(fDefaultTarget) : std::nullopt;
  fClass = pcWildcard;
  fClassEnabled = true;
  fHint = PatternHint();
  fBackslashWarning = false;
  fInvalid = false;
}

bool TPatternRowCore::SetText(const QString& pText)
{
  Initialize();
  // A refused text leaves the row as it was and raises no change; only the error text is set, for
  // the caller to show.
  if (pText.size() > cMaxPatternLength) {
    fErrorText = TQivPatternListModel::PatternTooLongText(pText.size());
    return false;
  }
  fErrorText.clear();
  // Once the text differs from the picked caption it no longer names a group, so SetTarget must
  // not expand it. Setting the same text again keeps the mark.
  if (pText != fText)
    fPickedFileGroup = false;
  fText = pText;
  // The class is only ever switched towards pcRegEx here. Deleting the "|" from "a|b" later leaves
  // the row an expression until the class is set again.
  if (LooksLikeRegEx(fText))
    fClass = pcRegEx;
  // Runs after the class check, so a text just recognised as an expression keeps its target. A
  // guessed target is used only if the shared list already offers it.
  if (fClass == pcWildcard && fTarget) {
    const TShellColumnId lGuessed = TCustomPattern::GuessTarget(fText);
    const TShellColumnId lName = TViewTypeHelper::ToMetaData(vt_Name);
    const TShellColumnId lFullPath = TViewTypeHelper::ToMetaData(vt_FullPath);
    const TShellColumnId lPathTarget = TargetOf(ptaFullPath);
    const bool lOnNameOrPath = *fTarget == lName || *fTarget == lPathTarget;
    const bool lGuessedPath = lGuessed == lFullPath || lGuessed == lPathTarget;
    if (fTargets->Contains(lGuessed) && lOnNameOrPath != lGuessedPath) {
      fTarget = lGuessed;
      ApplyTargetRules();
    }
  }
  // Worked out again for each text: as an expression, C:\Temp sets the warning and C:\\Temp clears
  // it.
  fBackslashWarning = fClass == pcRegEx && HasLoneBackslash(fText);
  // An earlier result of Validate belonged to the old text; the new one counts as not yet checked.
  fInvalid = false;
  Changed();
  return true;
}

bool TPatternRowCore::Active() const
{
  if (!fInitialized)
    return fPattern && fPattern->GetActive();
  return fActive;
}

void TPatternRowCore::SetActive(bool pValue)
{
  // An untouched row passes the state on to its source pattern without being initialized and
  // without raising OnChange. A later Initialize reads the state back from there.
  if (!fInitialized) {
    if (fPattern)
      fPattern->SetActive(pValue);
    return;
  }
  if (fActive == pValue)
    return;
  fActive = pValue;
  Changed();
}

void TPatternRowCore::SetType(TPatternType pValue)
{
  // Must come before the assignment, or a later first access would initialize the row and
  // overwrite the new type with the stored one.
  Initialize();
  fType = pValue;
  Changed();
}

void TPatternRowCore::SetClass(TPatternClass pValue)
{
  Initialize();
  // Whether the class may be changed is not checked here; the table model asks ClassEnabled()
  // before it calls this.
  fClass = pValue;
  fBackslashWarning = fClass == pcRegEx && HasLoneBackslash(fText);
  Changed();
}

void TPatternRowCore::SetTarget(std::optional<TShellColumnId> pTarget)
{
  Initialize();
  if (pTarget)
    fTargets->Add(*pTarget);
  // A group picked from the list and then put on a name target becomes its patterns.
  const bool lFromFileGroup = fPickedFileGroup && IsTarget(ptaFileType) && !fClassEnabled;
  // Assigned only after lFromFileGroup was worked out, since IsTarget reads fTarget and the test
  // is about the target being left.
  fTarget = pTarget;
  ApplyTargetRules();
  // A caption means nothing as a name pattern, so it is replaced by the group's own patterns: a
  // group holding *.jpg and *.png turns the text into "*.jpg;*.png". If no patterns are found, the
  // caption stays.
  if (lFromFileGroup && (IsTarget(ptaObjectName) || IsTarget(ptaFileName)) && fClass == pcWildcard) {
    const QString lPatterns = fTargets->FileGroupPatterns(fText);
    if (!lPatterns.isEmpty()) {
      fPickedFileGroup = false;
      fText = lPatterns;
    }
  }
  fInvalid = false;
  Changed();
}

void TPatternRowCore::PickFileGroup(const QString& pCaption)
{
  Initialize();
  // Set directly and not through SetText, which would inspect the caption: one like "Images (raw)"
  // would be taken for a regular expression because of its brackets.
  fText = pCaption;
  fErrorText.clear();
  // Also adds the file type target to the shared list if needed, sets the class to pcWildcard and
  // raises the one change notice of the pick.
  SetTarget(TargetOf(ptaFileType));
  fPickedFileGroup = true;
}

bool TPatternRowCore::IsTarget(TPatternTarget pTarget) const
{
  return fTarget && *fTarget == TargetOf(pTarget);
}

bool TPatternRowCore::IsContentTarget() const
{
  return IsTarget(ptaFileContent) || IsTarget(ptaFileContentCaseInsensitive);
}

// Brings hint, class and class lock in line with fTarget, so it has to follow each change of the
// target. Leaving a content target unlocks the class but does not restore the earlier one: it
// stays pcExact until changed. A validation message in the hint is replaced as well.
void TPatternRowCore::ApplyTargetRules()
{
  fHint = PatternHint();
  if (IsContentTarget()) {
    fClass = pcExact;
    fHint = ContentPatternHint();
  } else if (IsTarget(ptaFileType)) {
    fClass = pcWildcard;
  }
  fClassEnabled = !IsContentTarget() && !IsTarget(ptaFileType);
}

// Only ever sets the invalid mark; SetText, SetTarget and Reset take it away. A row without a
// pattern, or with one that offers no IValidate, is not marked. No change is raised, so the caller
// has to refresh the display.
void TPatternRowCore::Validate()
{
  const Ref<IPattern> lPattern = Pattern();
  const Ref<IValidate> lValidate = lPattern ? Supports<IValidate>(lPattern) : Ref<IValidate>();
  if (lValidate && !lValidate->IsValid()) {
    fInvalid = true;
    fHint = lValidate->ErrorMessage();
  }
}

void TPatternRowCore::Changed()
{
  if (OnChange)
    OnChange();
}

// ---- TPatternRowList ------------------------------------------------------------------------

TPatternRowList::TPatternRowList()
    : fDefaultTarget(TargetOf(ptaFileName))
    , fDefaultType(ptyInclude)
    , fOptionalColumns{hcActive, hcAction, hcPatternType}
{
  fTargets.Assign({TargetOf(ptaFileName), TargetOf(ptaFullPath), TargetOf(ptaOwner), TargetOf(ptaParentFolderName),
                   TargetOf(ptaAnyParentFolderName)});
}

// An index outside the list gives nullptr, which callers use as their range check. The list keeps
// ownership, so the pointer is good only until the row is deleted.
TPatternRowCore* TPatternRowList::Row(int pIndex) const
{
  return pIndex >= 0 && pIndex < Count() ? fRows[size_t(pIndex)].get() : nullptr;
}

int TPatternRowList::IndexOf(const TPatternRowCore* pRow) const
{
  for (int i = 0; i < Count(); ++i)
    if (fRows[size_t(i)].get() == pRow)
      return i;
  return -1;
}

TPatternRowCore* TPatternRowList::AddRow(const Ref<IPattern>& pPattern, int pPosition)
{
  // The row keeps the address of fTargets and its callback captures this, so the list object must
  // stay at the same address for as long as it has rows.
  auto lRow = std::make_unique<TPatternRowCore>(&fTargets, fDefaultTarget, fDefaultType);
  lRow->OnChange = [this] {
    if (OnChange)
      OnChange();
  };
  // The new row is not initialized yet and only stores the pattern, which keeps loading a long
  // list cheap. Adding a row raises no OnChange.
  if (pPattern)
    lRow->AssignPattern(pPattern);
  // Taken before the move empties lRow. The pointer survives later insertions, because the vector
  // moves the owning pointers and not the rows.
  TPatternRowCore* lResult = lRow.get();
  // A negative position, or one past the end, appends. With 3 rows, position 1 inserts before the
  // second row, and 3, -1 and 7 all append.
  const size_t lAt = pPosition < 0 || pPosition > Count() ? fRows.size() : size_t(pPosition);
  fRows.insert(fRows.begin() + std::ptrdiff_t(lAt), std::move(lRow));
  return lResult;
}

void TPatternRowList::Clear()
{
  fRows.clear();
}

// Collects the patterns and checks each length before any row is touched, so the exception leaves
// the list unchanged. A null source counts as empty.
QList<Ref<IPattern>> TPatternRowList::CheckedPatterns(const Ref<IPatternEnumerable>& pPatterns)
{
  QList<Ref<IPattern>> lPatterns;
  if (!pPatterns)
    return lPatterns;
  const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = pPatterns->GetEnumerator();
  while (lEnumerator->MoveNext()) {
    const Ref<IPattern> lPattern = lEnumerator->GetCurrent();
    const QString lText = lPattern->GetPattern();
    if (lText.size() > cMaxPatternLength)
      throw EInvalidArgumentValue(TQivPatternListModel::PatternTooLongText(lText.size()));
    lPatterns.append(lPattern);
  }
  return lPatterns;
}

void TPatternRowList::AddChecked(const QList<Ref<IPattern>>& pPatterns, bool pCheckExisting)
{
  for (const Ref<IPattern>& lPattern : pPatterns) {
    TPatternRowCore* lExisting = nullptr;
    if (pCheckExisting) {
      // Rows added earlier in this same call are searched too, so duplicates within pPatterns also
      // end up as one row.
      for (const auto& lRow : fRows)
        if (lRow->EqualsPattern(lPattern)) {
          lExisting = lRow.get();
          break;
        }
    }
    // A match gets nothing but the active state of the incoming pattern; its text, target and
    // position stay.
    if (lExisting)
      lExisting->SetActive(lPattern->GetActive());
    else
      AddRow(lPattern);
  }
}

void TPatternRowList::AddPatterns(const Ref<IPatternEnumerable>& pPatterns, bool pCheckExisting)
{
  AddChecked(CheckedPatterns(pPatterns), pCheckExisting);
}

void TPatternRowList::Assign(const Ref<IPatternEnumerable>& pPatterns)
{
  // Must come before Clear: if a pattern is too long, the exception leaves the old rows in place.
  const QList<Ref<IPattern>> lPatterns = CheckedPatterns(pPatterns);
  Clear();
  fRows.reserve(size_t(lPatterns.size()));
  // Duplicates are not looked for, so equal patterns in the source become separate rows.
  AddChecked(lPatterns, false);
}

Ref<IPatterns> TPatternRowList::GetPatterns(TIncludeType pIncludeType) const
{
  Ref<IPatterns> lResult = Make<TPatternList>(false, fDefaultType, false);
  for (const auto& lRow : fRows) {
    // Rows without a pattern are skipped, so positions in the result need not match row indexes.
    Ref<IPattern> lPattern = lRow->Pattern();
    if (!lPattern)
      continue;
    // Without the Active column the user could neither see nor change the state, so every pattern
    // is handed on as active. This comes before the switch, so itActive then returns them all.
    if (!fOptionalColumns.Contains(hcActive) && !lPattern->GetActive())
      lPattern->SetActive(true);
    switch (pIncludeType) {
    case TIncludeType::itAll: lResult->Add(lPattern); break;
    case TIncludeType::itActive:
      if (lPattern->GetActive())
        lResult->Add(lPattern);
      break;
    case TIncludeType::itSelected:
      if (lRow->Selected())
        lResult->Add(lPattern);
      break;
    default: throw EUnknownEnumException::CreateForValue(pIncludeType);
    }
  }
  return lResult;
}

void TPatternRowList::Click(int pIndex, bool pLeftButton, bool pCtrl, bool pShift)
{
  TPatternRowCore* lClicked = Row(pIndex);
  if (!lClicked)
    return;
  // Ctrl is tested first and therefore wins when Shift is held as well.
  if (pCtrl && pLeftButton) {
    lClicked->SetSelected(!lClicked->Selected());
    return;
  }
  // Any button other than the left one leaves the selection as it is.
  if (!pShift || !pLeftButton) {
    if (pLeftButton) {
      SelectAll(false);
      lClicked->SetSelected(true);
    }
    return;
  }
  // The span of the other selected rows has to be measured before SelectAll clears them. The
  // clicked row is left out, as it must not count as its own anchor.
  int lMin = INT_MAX;
  int lMax = -1;
  for (int i = 0; i < Count(); ++i)
    if (i != pIndex && fRows[size_t(i)]->Selected()) {
      lMin = std::min(lMin, i);
      lMax = std::max(lMax, i);
    }
  SelectAll(false);
  lClicked->SetSelected(true);
  int lFrom = 0;
  int lTo = 0;
  // Joins the clicked row to the nearer end of the old span. With rows 2 and 5 selected, a click
  // on 8 selects 5 to 8, on 0 selects 0 to 2, on 3 selects 2 to 3 (1 < 2), and on 4 selects 4 to
  // 5. Equal distances go to the lower end of the list. With nothing else selected lMax is -1, and
  // the range starts at row 0.
  if (lMax < pIndex) {
    lFrom = std::max(lMax, 0);
    lTo = pIndex;
  } else if (pIndex < lMin) {
    lFrom = pIndex;
    lTo = lMin;
  } else if (pIndex - lMin < lMax - pIndex) {
    lFrom = lMin;
    lTo = pIndex;
  } else {
    lFrom = pIndex;
    lTo = lMax;
  }
  for (int i = lFrom; i <= lTo; ++i)
    fRows[size_t(i)]->SetSelected(true);
}

void TPatternRowList::Enter(int pIndex)
{
  if (!Row(pIndex))
    return;
  SelectAll(false);
  Row(pIndex)->SetSelected(true);
}

void TPatternRowList::SelectAll(bool pSelect)
{
  for (const auto& lRow : fRows)
    lRow->SetSelected(pSelect);
}

void TPatternRowList::InvertSelection()
{
  for (const auto& lRow : fRows)
    lRow->SetSelected(!lRow->Selected());
}

QList<int> TPatternRowList::SelectedRows() const
{
  QList<int> lRows;
  for (int i = 0; i < Count(); ++i)
    if (fRows[size_t(i)]->Selected())
      lRows.append(i);
  return lRows;
}

void TPatternRowList::DeleteRows(const QList<int>& pRows)
{
  // Erased from the back so that the remaining indexes stay right: for 1 and 3, row 3 goes first.
  // pRows must therefore be ascending, without duplicates and within the list; nothing checks
  // this.
  for (auto it = pRows.crbegin(); it != pRows.crend(); ++it)
    fRows.erase(fRows.begin() + *it);
  if (!pRows.isEmpty() && OnChange)
    OnChange();
}

int TPatternRowList::DeleteSelected()
{
  const QList<int> lSelected = SelectedRows();
  if (lSelected.isEmpty())
    return -1;
  const int lHighest = lSelected.constLast();
  DeleteRows(lSelected);
  if (fRows.empty())
    return -1;
  // Selects the row that moved up to the highest deleted place, or the last one. Deleting 1 and 3
  // of 5 rows leaves 3, and min(3, 2) selects index 2, the former row 4. OnChange has already run
  // by then, so its handler sees no selection yet.
  const int lIndex = std::min(lHighest, Count() - 1);
  fRows[size_t(lIndex)]->SetSelected(true);
  return lIndex;
}

void TPatternRowList::DeleteEmptyRows()
{
  QList<int> lEmpty;
  // Empty here means that Pattern() returns null, so a row with text but no target is deleted too.
  for (int i = 0; i < Count(); ++i)
    if (!fRows[size_t(i)]->Pattern())
      lEmpty.append(i);
  DeleteRows(lEmpty);
}

void TPatternRowList::SetAllActive(bool pActive)
{
  // Each initialized row whose state really changes raises OnChange on its own, so one call may
  // raise it many times.
  for (const auto& lRow : fRows)
    lRow->SetActive(pActive);
}

// ---- TPatternPreviewCore --------------------------------------------------------------------

QString TPatternPreviewCore::InvalidPatternText(const QString& pMessage)
{
  return ResStr("The given pattern is not valid:") + QStringLiteral("\r\n\r\n") + pMessage;
}

QString TPatternPreviewCore::ValidationError(const Ref<IPattern>& pPattern)
{
  // An empty result means there is nothing to report: the pattern is valid, is null or cannot be
  // validated.
  const Ref<IValidate> lValidate = pPattern ? Supports<IValidate>(pPattern) : Ref<IValidate>();
  if (lValidate && !lValidate->IsValid())
    return InvalidPatternText(lValidate->ErrorMessage());
  return {};
}

TPatternPreviewCore::TColour TPatternPreviewCore::ColourOf(const Ref<IPattern>& pPattern, const QString& pPath)
{
  if (!pPattern)
    return pcRed;
  return pPattern->Matches(pPath, true) ? pcGreen : pcRed;
}

// ---- TPatternEditorCommands --------------------------------------------------------------------

QList<TPatternEditorMenuItem> TPatternEditorCommands::MenuItems(const TPatternRowList& pRows)
{
  bool lSelected = false;
  // Stricter than lSelected: the preview needs a selected row that also yields a pattern, while
  // removing works on empty rows too.
  const bool lPattern = PreviewRow(pRows) >= 0;
  for (int i = 0; i < pRows.Count() && !lSelected; ++i)
    lSelected = pRows.Row(i)->Selected();
  using C = TPatternEditorCommand;
  const auto lItem = [](C pCommand, const char* pCaption, const char* pHint, int pImage, bool pEnabled = true) {
    TPatternEditorMenuItem lResult;
    lResult.Command = pCommand;
    lResult.Caption = ResStr(pCaption);
    lResult.Hint = ResStr(pHint);
    lResult.ImageIndex = pImage;
    lResult.Enabled = pEnabled;
    return lResult;
  };
  // A default-constructed item stands for a separator line.
  const TPatternEditorMenuItem lSeparator;
  QList<TPatternEditorMenuItem> lItems{
      lItem(C::pecAdd, "&Add", "Adds a new pattern to the list.", 248),
      lItem(C::pecRemove, "&Remove", "Removes the selected pattern(s) from the list.", 254, lSelected),
      lItem(C::pecPreview, "&Preview...", "Opens a preview form to show your matches", 255, lPattern),
      lSeparator,
      lItem(C::pecActivateAll, "Activate &All", "Activates all patterns", -1),
      lItem(C::pecActivateSelected, "Activate &Selected", "Activates all patterns that are selected", -1),
      lItem(C::pecDeactivateAll, "&Deactivate All", "Deactivates all patterns", -1),
      lSeparator,
      lItem(C::pecImport, "&Import Patterns...", "Imports patterns from a file", 46),
      lItem(C::pecExport, "&Export Patterns...", "Exports patterns to a file", 24),
      lSeparator,
      lItem(C::pecPaste, "&Paste from Clipboard", "Imports patterns from the clipboard", 188),
      lItem(C::pecCopyAsXML, "Copy to Clipboard as &XML", "Exports selected patterns to the clipboard as XML", 89),
      lItem(C::pecCopyAsText, "&Copy to Clipboard as Text", "Exports selected patterns to the clipboard as text", 87),
      lSeparator,
      lItem(C::pecClear, "C&lear", "Deletes all patterns", 2)};
  // Index 2 is the Preview entry in the list above; inserting or moving entries before it means
  // changing this index.
  lItems[2].Default = true;
  return lItems;
}

int TPatternEditorCommands::PreviewRow(const TPatternRowList& pRows)
{
  for (int i = 0; i < pRows.Count(); ++i)
    if (pRows.Row(i)->Selected() && pRows.Row(i)->Pattern())
      return i;
  return -1;
}

void TPatternEditorCommands::ActivateSelected(TPatternRowList& pRows)
{
  for (int i = 0; i < pRows.Count(); ++i)
    if (pRows.Row(i)->Selected())
      pRows.Row(i)->SetActive(true);
}

Ref<TPatternList> TPatternEditorCommands::NewList()
{
  return Make<TPatternList>(false, ptyInclude, false);
}

Ref<TPatternList> TPatternEditorCommands::CopiedPatterns(const TPatternRowList& pRows)
{
  Ref<TPatternList> lList = NewList();
  lList->AddRange(pRows.GetPatterns(TIncludeType::itSelected), false);
  // Falls back to all rows when the selection yields no pattern, which covers both no selection
  // and a selection of empty rows only.
  if (lList->Count(false) == 0)
    lList->AddRange(pRows.GetPatterns(TIncludeType::itAll), false);
  return lList;
}

void TPatternEditorCommands::ExportToFile(const TPatternRowList& pRows, const QString& pFileName)
{
  const Ref<TPatternList> lList = NewList();
  // The selection plays no part in a file export; inactive patterns are included and rows without
  // a pattern are left out.
  lList->AddRange(pRows.GetPatterns(TIncludeType::itAll), false);
  lList->SaveToFile(pFileName);
}

Ref<IPatterns> TPatternEditorCommands::PatternsOfClipboardText(const QString& pText)
{
  // Trimmed first because the XML test looks at the very start, where a leading blank line would
  // hide the marker.
  const QString lText = pText.trimmed();
  for (const char* lStart : {"<?xml", "<TPatternList", "<GlobalOptions"})
    if (lText.startsWith(QLatin1String(lStart), Qt::CaseInsensitive))
      return TPatternList::CreateFromXMLText(lText, ptyInclude);
  const Ref<TPatternList> lList = NewList();
  // Any line ending is accepted and empty lines are dropped: "*.txt\r\n\r\n*.doc" gives two
  // patterns.
  lList->Assign(lText.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")), Qt::SkipEmptyParts));
  return lList;
}

QString TPatternEditorCommands::ClipboardXML(const TPatternRowList& pRows)
{
  return CopiedPatterns(pRows)->ToXMLText();
}

QString TPatternEditorCommands::ClipboardText(const TPatternRowList& pRows)
{
  return CopiedPatterns(pRows)->ToString(QStringLiteral("\r\n"));
}

// ---- TPatternEditorModel --------------------------------------------------------------------

TPatternEditorModel::TPatternEditorModel(TPatternRowList* pList, QObject* pParent)
    : QAbstractTableModel(pParent)
    , fList(pList)
{
}

QString TPatternEditorModel::ColumnCaption(int pColumn)
{
  switch (pColumn) {
  case colActive: return ResStr("Active");
  case colAction: return ResStr("Action");
  case colPattern: return ResStr("Pattern");
  case colTarget: return ResStr("Match Against");
  case colType: return ResStr("Type");
  case colDelete: return ResStr("Delete");
  case colAdd: return ResStr("Add");
  default: return {};
  }
}

// For changes made to the row list directly: the model does not listen to it, so views would keep
// showing the old rows.
void TPatternEditorModel::Reload()
{
  beginResetModel();
  endResetModel();
}

void TPatternEditorModel::Assign(const Ref<IPatternEnumerable>& pPatterns)
{
  beginResetModel();
  try {
    fList->Assign(pPatterns);
  } catch (...) {
    // The reset must be closed on failure too, or attached views would wait for its end. The rows
    // are unchanged if a pattern was too long.
    endResetModel();
    throw;
  }
  endResetModel();
}

int TPatternEditorModel::InsertEmptyRow(int pAfter)
{
  // With 3 rows, pAfter 0 gives row 1, while 2, -1 and 9 all give row 3, the end. The row must be
  // known before beginInsertRows, which announces it to the views.
  const int lRow = pAfter < 0 || pAfter >= fList->Count() ? fList->Count() : pAfter + 1;
  beginInsertRows(QModelIndex(), lRow, lRow);
  fList->AddRow(nullptr, lRow)->Initialize();
  endInsertRows();
  return lRow;
}

void TPatternEditorModel::RemoveRowsAt(const QList<int>& pRows)
{
  // The rows are removed by way of the selection, so pRows may be unordered, hold duplicates or
  // name missing rows, none of which DeleteRows allows. The user's earlier selection is lost, and
  // the row that follows the deleted ones is selected.
  fList->SelectAll(false);
  for (int lRow : pRows)
    if (TPatternRowCore* lCore = fList->Row(lRow))
      lCore->SetSelected(true);
  beginResetModel();
  fList->DeleteSelected();
  endResetModel();
}

int TPatternEditorModel::rowCount(const QModelIndex& pParent) const
{
  // The table is flat: only the invisible root has rows.
  return pParent.isValid() ? 0 : fList->Count();
}

void TPatternEditorModel::PickFileGroup(int pRow, const QString& pCaption)
{
  TPatternRowCore* lRow = InitializedRow(pRow);
  if (!lRow)
    return;
  lRow->PickFileGroup(pCaption);
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, cColumnCount - 1));
}

int TPatternEditorModel::columnCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : cColumnCount;
}

// Rows are initialized when a view first asks for them, so those never shown keep their source
// pattern untouched. Although the method is const, it does change the row it points to.
TPatternRowCore* TPatternEditorModel::InitializedRow(int pRow) const
{
  TPatternRowCore* lRow = fList->Row(pRow);
  if (lRow && !lRow->IsInitialized())
    lRow->Initialize();
  return lRow;
}

QVariant TPatternEditorModel::data(const QModelIndex& pIndex, int pRole) const
{
  // Also guarantees that the row exists, which is why lRow is used below without a null check.
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  TPatternRowCore* lRow = InitializedRow(pIndex.row());
  switch (pIndex.column()) {
  case colActive:
    if (pRole == Qt::CheckStateRole)
      return lRow->Active() ? Qt::Checked : Qt::Unchecked;
    if (pRole == Qt::AccessibleTextRole)
      return ColumnCaption(colActive);
    return {};
  case colAction:
    if (pRole == Qt::DisplayRole || pRole == Qt::AccessibleTextRole)
      return TCustomPattern::PatternTypeToString(lRow->Type());
    if (pRole == Qt::EditRole)
      return int(lRow->Type());
    return {};
  case colPattern:
    if (pRole == Qt::DisplayRole || pRole == Qt::EditRole || pRole == Qt::AccessibleTextRole)
      return lRow->Text();
    if (pRole == Qt::ToolTipRole)
      return lRow->Hint();
    return {};
  case colTarget:
    if (pRole == Qt::DisplayRole || pRole == Qt::AccessibleTextRole)
      return lRow->Target() ? TPatternTargetList::Caption(*lRow->Target()) : QString();
    // Editors get the column id itself, not its caption; a row without a target gives an invalid
    // variant.
    if (pRole == cTargetRole || pRole == Qt::EditRole)
      return lRow->Target() ? QVariant::fromValue(*lRow->Target()) : QVariant();
    return {};
  case colType:
    if (pRole == Qt::DisplayRole || pRole == Qt::AccessibleTextRole)
      return TCustomPattern::PatternClassToString(lRow->Class());
    if (pRole == Qt::EditRole)
      return int(lRow->Class());
    return {};
  case colDelete:
  case colAdd:
    // These columns have no display text; the caption serves as tooltip and as the name read out
    // by screen readers.
    if (pRole == Qt::AccessibleTextRole || pRole == Qt::ToolTipRole)
      return ColumnCaption(pIndex.column());
    return {};
  default: return {};
  }
}

bool TPatternEditorModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return false;
  TPatternRowCore* lRow = InitializedRow(pIndex.row());
  bool lDone = false;
  switch (pIndex.column()) {
  case colActive:
    if (pRole == Qt::CheckStateRole) {
      // A partially checked value counts as unchecked.
      lRow->SetActive(pValue.toInt() == Qt::Checked);
      lDone = true;
    }
    break;
  case colAction:
    // The range is checked before the cast, so a number outside the enumeration is refused and the
    // row stays as it is.
    if (pRole == Qt::EditRole && pValue.toInt() >= ptyInclude && pValue.toInt() <= ptyExclude) {
      lRow->SetType(TPatternType(pValue.toInt()));
      lDone = true;
    }
    break;
  case colPattern:
    // False for a text that is too long: the view gets no change notice and the row keeps its old
    // text.
    if (pRole == Qt::EditRole)
      lDone = lRow->SetText(pValue.toString());
    break;
  case colTarget:
    if (pRole == Qt::EditRole || pRole == cTargetRole) {
      // A value that holds no column id clears the target; it is not refused.
      lRow->SetTarget(pValue.canConvert<TShellColumnId>() && pValue.isValid()
                          ? std::optional<TShellColumnId>(pValue.value<TShellColumnId>())
                          : std::nullopt);
      lDone = true;
    }
    break;
  case colType:
    // Refused while the target fixes the class, in step with flags(), which offers no editor then.
    if (pRole == Qt::EditRole && lRow->ClassEnabled() && pValue.toInt() >= pcWildcard && pValue.toInt() <= pcExact) {
      lRow->SetClass(TPatternClass(pValue.toInt()));
      lDone = true;
    }
    break;
  default: break;
  }
  // The whole row is reported because one edit can change other cells: typing "a|b" also turns the
  // type into an expression, and a new target may replace the text.
  if (lDone)
    Q_EMIT dataChanged(index(pIndex.row(), 0), index(pIndex.row(), cColumnCount - 1));
  return lDone;
}

Qt::ItemFlags TPatternEditorModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Toggled by its check box, so no editor is offered.
  if (pIndex.column() == colActive)
    return lFlags | Qt::ItemIsUserCheckable;
  if (pIndex.column() == colType && !InitializedRow(pIndex.row())->ClassEnabled())
    return lFlags;
  if (pIndex.column() == colDelete || pIndex.column() == colAdd)
    return lFlags;
  return lFlags | Qt::ItemIsEditable;
}

QVariant TPatternEditorModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  // Row headers and sections outside the table are left to the base class.
  if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= cColumnCount)
    return QAbstractTableModel::headerData(pSection, pOrientation, pRole);
  if (pRole == Qt::DisplayRole || pRole == Qt::AccessibleTextRole)
    return ColumnCaption(pSection);
  return {};
}

// ---- TPatternDialogConfig -------------------------------------------------------------------

TPatternDialogConfig TPatternDialogConfig::Default()
{
  TPatternDialogConfig lConfig;
  lConfig.AvailablePatternTypes = {ptyInclude, ptyExclude};
  lConfig.OptionalColumns = {hcActive, hcAction, hcPatternType};
  return lConfig;
}

TPatternDialogConfig TPatternDialogConfig::Simple()
{
  TPatternDialogConfig lConfig;
  lConfig.AvailablePatternTargets = {TargetOf(ptaObjectName), TargetOf(ptaFullPath)};
  // With only one type to choose from, ApplyTo does not force the Action column.
  lConfig.AvailablePatternTypes = {ptyInclude};
  lConfig.OptionalColumns = {hcPatternType};
  return lConfig;
}

QString TPatternDialogConfig::DefaultMessageText()
{
  return ResStr("Please configure the patterns here:");
}

void TPatternDialogConfig::ApplyTo(TPatternRowList& pRows) const
{
  // No targets given means the row list keeps the ones it has.
  if (!AvailablePatternTargets.isEmpty()) {
    // A default the list does not offer would leave new rows without a target, so the first
    // available one takes its place.
    if (!AvailablePatternTargets.contains(pRows.DefaultPatternTarget()))
      pRows.SetDefaultPatternTarget(TargetOf(TPatternTargetHelper::FromMetaData(AvailablePatternTargets.constFirst())));
    QList<TShellColumnId> lTargets;
    // Walks the enumeration and not the configured list, so targets appear in enumeration order
    // however they were configured, and columns that are not pattern targets drop out.
    for (int i = 0; i < PatternTargetCount; ++i)
      if (AvailablePatternTargets.contains(TargetOf(TPatternTarget(i))))
        lTargets.append(TargetOf(TPatternTarget(i)));
    pRows.Targets().Assign(lTargets);
  }
  TOptionalColumns lColumns = OptionalColumns;
  // With both types on offer the user needs the Action column to choose between them, so it is
  // shown even if the configuration leaves it out.
  if (AvailablePatternTypes.Contains(ptyInclude) && AvailablePatternTypes.Contains(ptyExclude))
    lColumns.Include(hcAction);
  pRows.SetOptionalColumns(lColumns);
  // AddRow passes the type by value when it creates a row, so rows already in the list are not
  // affected.
  pRows.SetDefaultPatternType(DefaultPatternType);
}

QString PatternsBoxText(const Ref<IPatterns>& pPatterns)
{
  // A null list gives an empty text.
  if (!pPatterns)
    return {};
  return pPatterns->ToString(
      TPatternsToStringRepresentationOptions::Create(true, {ptyInclude}, {}, QStringLiteral(";"), false));
}

/*
 * Keeps the search window's list of search types, with their flags and the selected one, and turns
 * it into the options a start reads. The order of the entries is the order of ids, captions,
 * active searches and rebuilt advanced searches. Access by id goes through Find, which throws for
 * an unknown id, while the selection is kept as an id of its own and may be empty.
 * ApplyToSearchOptions joins this state with the settings and path lines its caller supplies; the
 * static helpers depend only on their arguments.
 */
#include "windows/search/Search.UI.Main.SearchTypes.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "search/settings/Search.Options.MatchOptions.h"
#include "search/settings/Search.Options.h"

namespace {

// The command groups of the search window's command table the search types bring along.
constexpr int32_t cConTabGroupDuplicates = 124;
constexpr int32_t cConTabGroupCustomSearch = 153;
constexpr int32_t cConTabGroupBasicSearch = 197;
constexpr int32_t cConTabGroupOperationsDuplicates = 213;
constexpr int32_t cConTabGroupOperations = 214;
constexpr int32_t cConTabGroupOperationsDuplicatesSimple = 237;
constexpr int32_t cConTabGroupOperationsSimple = 240;
constexpr int32_t cConTabGroupBasicSearchSimple = 250;
constexpr int32_t cConTabGroupDuplicatesSimple = 251;
constexpr int32_t cConTabGroupCustomSearchSimple = 254;

} // namespace

void TSearchWindowTypes::Add(const TPresenterID& pID, const QString& pCaption, bool pEnabled)
{
  // Ids must stay unique, since Find stops at the first match and would never reach a second entry
  // with the same id.
  if (Contains(pID))
    throw EArgumentException(QStringLiteral("The search type is already shown."));
  TEntry lEntry;
  lEntry.ID = pID;
  lEntry.Caption = pCaption;
  lEntry.Enabled = pEnabled;
  fEntries.append(lEntry);
}

void TSearchWindowTypes::Remove(const TPresenterID& pID)
{
  fEntries.removeIf([&pID](const TEntry& pEntry) { return pEntry.ID == pID; });
  // The entry is gone by now, so the forced selection can only land on a remaining one, or on the
  // empty id when the list has run empty. Removing an unselected type leaves the selection alone,
  // and an unknown id changes nothing.
  if (fSelected == pID) {
    fSelected = TPresenterID();
    SelectEnabledSearch(true);
  }
}

bool TSearchWindowTypes::Contains(const TPresenterID& pID) const
{
  return std::any_of(fEntries.cbegin(), fEntries.cend(), [&pID](const TEntry& pEntry) { return pEntry.ID == pID; });
}

// The reference points into fEntries, so it must not be held across Add or Remove.
TSearchWindowTypes::TEntry& TSearchWindowTypes::Find(const TPresenterID& pID)
{
  for (TEntry& lEntry : fEntries)
    if (lEntry.ID == pID)
      return lEntry;
  throw EArgumentException(QStringLiteral("No such search type: ") + pID.toString(QUuid::WithBraces).toUpper());
}

const TSearchWindowTypes::TEntry& TSearchWindowTypes::Entry(const TPresenterID& pID) const
{
  // The cast lets the const lookup share Find and its exception; Find itself changes no entry.
  return const_cast<TSearchWindowTypes*>(this)->Find(pID);
}

TPresenterIDs TSearchWindowTypes::IDs() const
{
  TPresenterIDs lIDs;
  for (const TEntry& lEntry : fEntries)
    lIDs.append(lEntry.ID);
  return lIDs;
}

QStringList TSearchWindowTypes::Captions() const
{
  QStringList lCaptions;
  for (const TEntry& lEntry : fEntries)
    lCaptions.append(lEntry.Caption);
  return lCaptions;
}

void TSearchWindowTypes::SetCaption(const TPresenterID& pID, const QString& pCaption)
{
  Find(pID).Caption = pCaption;
}

void TSearchWindowTypes::SetEnabled(const TPresenterID& pID, bool pEnabled)
{
  // Disabling the selected type does not move the selection; that takes a later call of
  // SelectEnabledSearch.
  Find(pID).Enabled = pEnabled;
}

void TSearchWindowTypes::SetInProgress(const TPresenterID& pID, bool pInProgress)
{
  Find(pID).InProgress = pInProgress;
}

void TSearchWindowTypes::SetModified(const TPresenterID& pID, bool pModified, bool pHasSearch)
{
  TEntry& lEntry = Find(pID);
  // Asking for the mark without a search leaves the flag as it is, so a mark set earlier survives;
  // only pModified false clears it.
  if (!pModified)
    lEntry.Modified = false;
  else if (pHasSearch)
    lEntry.Modified = true;
}

QString TSearchWindowTypes::ShownCaption(const TPresenterID& pID) const
{
  const TEntry& lEntry = Entry(pID);
  if (!lEntry.Modified)
    return lEntry.Caption;
  QString lCaption = lEntry.Caption;
  if (!lCaption.startsWith(u'*'))
    lCaption.prepend(u'*');
  // A caption that already has an asterisk at an end does not get a second one there: "*Photos" is
  // shown as "*Photos*". The size test covers a lone "*", which would otherwise count as both the
  // front and the back mark; it becomes "**".
  if (lCaption.size() < 2 || !lCaption.endsWith(u'*'))
    lCaption.append(u'*');
  return lCaption;
}

void TSearchWindowTypes::Select(const TPresenterID& pID)
{
  // Find throws before the assignment, so an unknown id leaves the selection as it was.
  fSelected = Find(pID).ID;
}

void TSearchWindowTypes::SelectEnabledSearch(bool pForce)
{
  // With pForce the first enabled type wins even when the selected one is enabled too. An empty or
  // removed id fails Contains, which also keeps Entry from throwing.
  if (!pForce && Contains(fSelected) && Entry(fSelected).Enabled)
    return;
  for (const TEntry& lEntry : std::as_const(fEntries))
    if (lEntry.Enabled) {
      fSelected = lEntry.ID;
      return;
    }
  fSelected = fEntries.isEmpty() ? TPresenterID() : fEntries.first().ID;
}

TPresenterIDs TSearchWindowTypes::ActiveSearchIDs(bool pAllowMultiple) const
{
  TPresenterIDs lIDs;
  if (!pAllowMultiple) {
    // A single search runs the selected type whether or not it is enabled; without a valid
    // selection the answer is empty.
    if (Contains(fSelected))
      lIDs.append(fSelected);
    return lIDs;
  }
  for (const TEntry& lEntry : fEntries)
    if (lEntry.Enabled)
      lIDs.append(lEntry.ID);
  return lIDs;
}

void TSearchWindowTypes::ApplyToSearchOptions(
    TFileSearchOptions& pOptions, bool pAllowMultiple,
    const std::function<Ref<TKRVFileMatchOptions>(const TPresenterID&)>& pSettingsOf,
    const QStringList& pScanPaths) const
{
  // All lines are checked before anything is changed, so the exception leaves pOptions and the
  // settings untouched. A lone "-" would be an unchecked path with no text after its mark.
  for (const QString& lPath : pScanPaths)
    if (lPath.isEmpty() || lPath == QStringLiteral("-"))
      throw EArgumentException(ResStr("An empty path was returned."));
  pOptions.CustomSearchOptionsListObject()->Clear();
  for (const TEntry& lEntry : fEntries) {
    const Ref<TKRVFileMatchOptions> lSettings = pSettingsOf ? pSettingsOf(lEntry.ID) : nullptr;
    if (!lSettings)
      continue;
    // The path lines go into the selected type's settings before these are copied below, so the
    // copy carries them. This changes the caller's settings object itself: "/a", "-/b" gives the
    // search path "/a" and the inactive path "/b". Other types keep their own paths.
    if (lEntry.ID == fSelected) {
      lSettings->SearchPaths.clear();
      lSettings->InactiveSearchPaths.clear();
      for (const QString& lPath : pScanPaths) {
        if (lPath.startsWith(u'-'))
          lSettings->InactiveSearchPaths.append(lPath.mid(1));
        else
          lSettings->SearchPaths.append(lPath);
      }
    }
    if (lEntry.ID == PresenterIDBasicSearch) {
      // pSettingsOf may hand out the very object pOptions holds; there is nothing to copy then.
      if (lSettings.get() != pOptions.BasicSearchOptionsObject())
        pOptions.BasicSearchOptionsObject()->Assign(*lSettings);
    } else if (lEntry.ID == PresenterIDDuplicatesSearch) {
      if (lSettings.get() != pOptions.DuplicateSearchOptionsObject())
        pOptions.DuplicateSearchOptionsObject()->Assign(*lSettings);
    } else {
      // Each advanced search gets an object of its own, added in panel order to the list cleared
      // above.
      const Ref<TKRVFileMatchOptions> lCopy = Make<TKRVFileMatchOptions>();
      lCopy->Assign(*lSettings);
      pOptions.AddCustomSearch(lEntry.ID, lCopy);
    }
  }
  pOptions.ActiveSearchIDs = ActiveSearchIDs(pAllowMultiple);
  pOptions.ScanPaths = pScanPaths;
}

QString TSearchWindowTypes::NewAdvancedSearchName(const QStringList& pCaptions)
{
  const QString lBase = ResStr("Advanced Search");
  const auto lTaken = [&pCaptions](const QString& pName) {
    return std::any_of(pCaptions.cbegin(), pCaptions.cend(),
                       [&pName](const QString& pCaption) { return pCaption.compare(pName, Qt::CaseInsensitive) == 0; });
  };
  if (!lTaken(lBase))
    return lBase;
  // The loop ends because the captions are finite. With "advanced search" and "Advanced Search
  // (1)" taken, the untranslated base gives "Advanced Search (2)".
  for (int lNumber = 1;; ++lNumber) {
    const QString lName = lBase + QStringLiteral(" (") + QString::number(lNumber) + u')';
    if (!lTaken(lName))
      return lName;
  }
}

QString TSearchWindowTypes::ResultCountText(int64_t pCount)
{
  return pCount < 1 ? QString() : FormatFloatWithSeparators(double(pCount), 0);
}

TSearchListState TSearchWindowTypes::ListState(bool pAllowMultiple, bool pContainerSearching, bool pSearchWasExecuted,
                                               const Ref<ISearch>& pSearchOfType)
{
  if (pAllowMultiple) {
    if (pContainerSearching)
      return TSearchListState::Searching;
    return pSearchWasExecuted ? TSearchListState::Finished : TSearchListState::NotSearched;
  }
  if (!pSearchOfType)
    return TSearchListState::NotSearched;
  // Any state other than ssSearching counts as finished here, once a search object exists.
  return pSearchOfType->GetState() == ssSearching ? TSearchListState::Searching : TSearchListState::Finished;
}

QString TSearchWindowTypes::EmptyListMessage(TSearchListState pState)
{
  switch (pState) {
  case TSearchListState::Searching: return ResStr("Searching") + QStringLiteral("...");
  case TSearchListState::Finished: return ResStr("The search is complete. No matching results have been found.");
  case TSearchListState::NotSearched: break;
  }
  // Shared by NotSearched and any value outside the enumeration.
  return ResStr("To start the search, hit the Start button on the Home ribbon.");
}

int32_t TSearchWindowTypes::ConfigurationTabGroup(const TPresenterID& pID, bool pSimple)
{
  if (pID == PresenterIDBasicSearch)
    return pSimple ? cConTabGroupBasicSearchSimple : cConTabGroupBasicSearch;
  if (pID == PresenterIDDuplicatesSearch)
    return pSimple ? cConTabGroupDuplicatesSimple : cConTabGroupDuplicates;
  // Every id other than the two fixed ones is treated as an advanced search.
  return pSimple ? cConTabGroupCustomSearchSimple : cConTabGroupCustomSearch;
}

int32_t TSearchWindowTypes::OperationsTabGroup(const TPresenterID& pID, bool pSimple)
{
  if (pID == PresenterIDDuplicatesSearch)
    return pSimple ? cConTabGroupOperationsDuplicatesSimple : cConTabGroupOperationsDuplicates;
  // Basic and advanced searches share one group for their results; only duplicates have their own.
  return pSimple ? cConTabGroupOperationsSimple : cConTabGroupOperations;
}

/*
 * Defines which feature flags each user-interface level switches on, and keeps, compares, stores
 * and reads a set of such flags. A set does not remember its level: LevelOf works it out by
 * comparing the members with the fixed level sets, so adding or removing one flag can change the
 * level. Writing relies on this and stores the level alone where one matches, and the single flags
 * only for a custom set. Reading turns a stored level back into its flags and brings sections
 * without a level up to date.
 */
#include "settings/Korvalin.Options.UITypes.h"

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/persistence/Qiv.RTTIUtils.h"

#include <algorithm>
#include <array>

// Settings classes publish the set under either type.
QIV_REGISTER_INTERFACE_TYPE(IUIOptions);
QIV_REGISTER_INTERFACE_TYPE(TUIOptionSet);

namespace {

using enum TUIOption;

// Indexed by the level's ordinal in ToString and turned back into it by TryFromString, so the
// order must follow TUILevel.
constexpr std::array cUILevelNames{"Restricted", "Simple", "Normal", "Expert", "Custom"};
// Custom is left out on purpose: LevelSet answers it with the Expert flags, so it could never be
// told apart from Expert by its members.
constexpr std::array cLevelsToMatch{TUILevel::Restricted, TUILevel::Simple, TUILevel::Normal, TUILevel::Expert};

const QString cItemName = QStringLiteral("Item");
const QString cUILevelName = QStringLiteral("UILevel");

bool IsLevel(TUILevel pLevel)
{
  return static_cast<uint8_t>(pLevel) <= static_cast<uint8_t>(TUILevel::Custom);
}

const QSet<TUIOption>& RestrictedSet()
{
  static const QSet<TUIOption> lSet{ShowOverviewToolbar};
  return lSet;
}

const QSet<TUIOption>& SimpleSet()
{
  static const QSet<TUIOption> lSet{
      AllowRenaming, PerformDefaultActionsOnFiles, ShowCheckForUpdateButton, ShowDriveList, ShowStartFileSearch,
      AllowExports,  AllowSelectNewScanTarget,     ShowBrowseDialogOnStartUp};
  return lSet;
}

const QSet<TUIOption>& NormalSet()
{
  // The flags 27 to 32 are left out, and so is ShowBrowseDialogOnStartUp. Of the 36 flags this
  // leaves 29; a flag added behind 32 joins Normal by itself.
  static const QSet<TUIOption> lSet = [] {
    QSet<TUIOption> lResult;
    for (TUIOption lOption : AllUIOptions())
      if (lOption < ShowThreadOptions || lOption > ShowAdditionalSettingsForExports)
        lResult.insert(lOption);
    lResult.remove(ShowBrowseDialogOnStartUp);
    return lResult;
  }();
  return lSet;
}

const QSet<TUIOption>& ExpertSet()
{
  static const QSet<TUIOption> lSet = [] {
    QSet<TUIOption> lResult(AllUIOptions().cbegin(), AllUIOptions().cend());
    lResult.remove(ShowBrowseDialogOnStartUp);
    return lResult;
  }();
  return lSet;
}

const QSet<TUIOption>& LevelSet(TUILevel pLevel)
{
  switch (pLevel) {
  case TUILevel::Restricted: return RestrictedSet();
  case TUILevel::Simple: return SimpleSet();
  case TUILevel::Normal: return NormalSet();
  case TUILevel::Expert:
  case TUILevel::Custom: return ExpertSet();
  }
  throw EUnknownEnumException::CreateForValue(pLevel);
}

TUILevel LevelOf(const QSet<TUIOption>& pOptions)
{
  // Members must match exactly. The Simple set with one flag more is Custom, and so is an empty
  // set, since no level is empty.
  for (TUILevel lLevel : cLevelsToMatch)
    if (LevelSet(lLevel) == pOptions)
      return lLevel;
  return TUILevel::Custom;
}

} // namespace

const QList<TUIOption>& AllUIOptions()
{
  static const QList<TUIOption> lAll = [] {
    QList<TUIOption> lResult;
    // The loop ends at the flag with the highest ordinal. A flag added behind ShowCompareActions
    // must replace it here and in IsUIOptionOrdinal, or it is missing from Normal and Expert and
    // is dropped when a set is read.
    for (int32_t lOrdinal = 0; lOrdinal <= static_cast<int32_t>(ShowCompareActions); ++lOrdinal)
      if (lOrdinal != 18)
        lResult.append(static_cast<TUIOption>(lOrdinal));
    return lResult;
  }();
  return lAll;
}

bool IsUIOptionOrdinal(int32_t pOrdinal)
{
  return pOrdinal >= 0 && pOrdinal <= static_cast<int32_t>(ShowCompareActions) && pOrdinal != 18;
}

// ---- TUILevelHelper ---------------------------------------------------------------------

QSet<TUIOption> TUILevelHelper::OptionSet(TUILevel pLevel)
{
  return LevelSet(pLevel);
}

Ref<IUIOptions> TUILevelHelper::UIOptions(TUILevel pLevel)
{
  return Make<TUIOptionSet>(LevelSet(pLevel));
}

QString TUILevelHelper::ToString(TUILevel pLevel)
{
  if (!IsLevel(pLevel))
    throw EUnknownEnumException::CreateForValue(pLevel);
  return QString::fromLatin1(cUILevelNames[static_cast<size_t>(pLevel)]);
}

bool TUILevelHelper::TryFromString(const QString& pText, TUILevel& pLevel)
{
  // Set before the search, so a failed match leaves Custom behind. The text "Custom" gives the
  // same value but returns true; only the result tells the two cases apart.
  pLevel = TUILevel::Custom;
  for (size_t lIndex = 0; lIndex < cUILevelNames.size(); ++lIndex)
    if (pText == QLatin1StringView(cUILevelNames[lIndex])) {
      pLevel = static_cast<TUILevel>(lIndex);
      return true;
    }
  return false;
}

// ---- TUIOptionSet -----------------------------------------------------------------------

TUIOptionSet::TUIOptionSet(const QSet<TUIOption>& pOptions)
    : fOptions(pOptions)
{
}

Ref<IEnumerator<TUIOption>> TUIOptionSet::GetEnumerator()
{
  QList<TUIOption> lMembers(fOptions.cbegin(), fOptions.cend());
  // A QSet has no defined order. Sorting the copy by ordinal makes the enumeration repeatable, and
  // with it the order of the stored items.
  std::sort(lMembers.begin(), lMembers.end());
  return Make<TDeletionSafeEnumerator<TUIOption>>(lMembers);
}

void TUIOptionSet::Add(const TUIOption& pItem)
{
  fOptions.insert(pItem);
}

void TUIOptionSet::Remove(const TUIOption& pItem)
{
  fOptions.remove(pItem);
}

bool TUIOptionSet::Contains(const TUIOption& pItem)
{
  return fOptions.contains(pItem);
}

void TUIOptionSet::Clear()
{
  fOptions.clear();
}

int TUIOptionSet::GetCount()
{
  return static_cast<int>(fOptions.size());
}

QSet<TUIOption> TUIOptionSet::ToSet()
{
  return fOptions;
}

bool TUIOptionSet::SetEquals(const QSet<TUIOption>& pOther)
{
  return fOptions == pOther;
}

TUILevel TUIOptionSet::GetUILevel()
{
  return LevelOf(fOptions);
}

void TUIOptionSet::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  // The old content goes first; items of an earlier custom set would otherwise remain beside the
  // new ones.
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(ClassName());
  const TUILevel lLevel = GetUILevel();
  if (lLevel == TUILevel::Custom) {
    Ref<IEnumerator<TUIOption>> lMembers = GetEnumerator();
    while (lMembers->MoveNext())
      QivDetail::WriteEntrySection(
          pWriter, [&] { pWriter->WriteInteger(QString(), static_cast<int32_t>(lMembers->GetCurrent())); });
  }
  // Written for custom sets too, as ordinal 4. An empty set is stored with this entry alone and
  // reads back empty, because a section that has a level is not upgraded.
  pWriter->WriteInteger(cUILevelName, static_cast<int32_t>(lLevel));
}

bool TUIOptionSet::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  fOptions.clear();
  bool lHasLevel = false;
  TUILevel lStoredLevel = TUILevel::Custom;
  const bool lHadChildren = QivDetail::ReadEntrySections(pReader, [&] {
    const QString lName = pReader->ReadCurrentName();
    int32_t lOrdinal = 0;
    if (lName == cItemName) {
      if (pReader->ReadInteger(QString(), lOrdinal) && IsUIOptionOrdinal(lOrdinal))
        fOptions.insert(static_cast<TUIOption>(lOrdinal));
    } else if (lName == cUILevelName) {
      lHasLevel = true;
      if (pReader->ReadInteger(QString(), lOrdinal) && lOrdinal >= 0 && IsLevel(static_cast<TUILevel>(lOrdinal)))
        lStoredLevel = static_cast<TUILevel>(lOrdinal);
    }
    return true;
  });
  // A stored level outranks any items in the section. Flags added to a level later thus reach
  // everyone who stored that level, while a custom set keeps exactly its items.
  if (lHasLevel) {
    if (lStoredLevel != TUILevel::Custom)
      fOptions = LevelSet(lStoredLevel);
  } else if (lHadChildren)
    UpgradeUnlevelledMembers();
  return true;
}

// Sets stored before levels were: the file search became part of Simple, and the overview
// toolbar, owner changes and comparisons came later for every custom set.
void TUIOptionSet::UpgradeUnlevelledMembers()
{
  if (GetUILevel() != TUILevel::Custom)
    return;
  // The search flag is tried on a copy and kept only when that completes Simple: the stored
  // ordinals 4, 10, 17, 19, 21, 22 and 23 gain 20 and become Simple.
  QSet<TUIOption> lWithSearch = fOptions;
  lWithSearch.insert(ShowStartFileSearch);
  if (lWithSearch == SimpleSet())
    fOptions = lWithSearch;
  // The union can complete a level as well. Stored ordinals 0 to 26 without 18 and 23, plus 33,
  // gain 34, 35 and 36 and are then equal to Normal.
  if (GetUILevel() == TUILevel::Custom)
    fOptions.unite({ShowOverviewToolbar, AllowChangeOwner, ShowCompareActions});
}

Ref<IUIOptions> RestrictedUIOptions()
{
  static const Ref<IUIOptions> lShared = TUILevelHelper::UIOptions(TUILevel::Restricted);
  return lShared;
}

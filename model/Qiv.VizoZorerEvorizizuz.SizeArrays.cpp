#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Accounts.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// ---- TExtensionSizeArray ------------------------------------------------------------------------

TExtensionSizeArray::TExtensionSizeArray(TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions)
{
}

TExtensionSizeArray::TExtensionSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner,
                                         TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, pStore, pOwner)
{
}

TExtensionSizeArray::TExtensionSizeArray(std::unique_ptr<IStatisticSource> pSource, const Ref<IInterface>& pOwner,
                                         TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, std::move(pSource), pOwner)
{
}

TStatisticKey TExtensionSizeArray::KeyOfExtension(const QString& pExtension)
{
  static const QString cNoExtension = QStringLiteral(".");
  return TStatisticKeys::KeyOf(pExtension.isEmpty() ? cNoExtension : pExtension, DefaultOptions());
}

QString TExtensionSizeArray::AddedKey(const QString& pKey) const
{
  static const QString cNoExtension = QStringLiteral(".");
  return pKey.isEmpty() ? cNoExtension : pKey;
}

QString TExtensionSizeArray::KeyToPattern(const QString& Key)
{
  return QLatin1Char('*') + Key;
}

QString TExtensionSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                                const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name))
    return Key.isEmpty() || Key == QLatin1String(".") ? ResStr("(none)") : Key;
  return TCustomAssocSizeArray::GetFormattedString(Key, Column, SizeFormat, Parent);
}

Ref<TCustomAssocSizeArray> TExtensionSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TExtensionSizeArray>(pOptions);
}

Ref<IFileTypeGroups> TExtensionSizeArray::CurrentFileTypeGroups()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    return lProvider->GetFileTypeGroups();
  return nullptr;
}

// ---- TUserSizeArray -----------------------------------------------------------------------------

TUserSizeArray::TUserSizeArray(TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions)
{
}

TUserSizeArray::TUserSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner, TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, pStore, pOwner)
{
}

TUserSizeArray::TUserSizeArray(std::unique_ptr<IStatisticSource> pSource, const Ref<IInterface>& pOwner,
                               TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, std::move(pSource), pOwner)
{
}

QString TUserSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                           const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name) || TMetaDataHelper::IsViewType(Column, vt_Owner))
    return Key;
  if (TMetaDataHelper::IsViewType(Column, vt_UserFullName))
    return UserFullNameOf(Key);
  if (TMetaDataHelper::IsViewType(Column, vt_UserComment))
    return UserCommentOf(Key);
  return TCustomAssocSizeArray::GetFormattedString(Key, Column, SizeFormat, Parent);
}

Ref<TCustomAssocSizeArray> TUserSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TUserSizeArray>(pOptions);
}

// ---- Grouping by file type ----------------------------------------------------------------------

namespace {

// Which groups of one list of group objects match each key, per interned key id. A table is
// never changed once published: a read that meets keys the table does not know matches
// them against the groups (once per key) and publishes a larger copy; a read over other
// group objects starts a new table. Readers take the published table under a short lock
// and then read it without one.
class TGroupTable
{
public:
  explicit TGroupTable(std::vector<Ref<IFileTypeGroup>> pGroups)
      : fGroups(std::move(pGroups))
      , fWords(std::max<size_t>(1, (fGroups.size() + 63) / 64))
      , fOrdinary(fWords, 0)
  {
    for (size_t j = 0; j < fGroups.size(); ++j)
      if (!fGroups[j]->IsFallbackGroup())
        fOrdinary[j / 64] |= uint64_t(1) << (j % 64);
  }

  // The same group objects in the same order.
  bool HasGroups(const std::vector<Ref<IFileTypeGroup>>& pGroups) const noexcept { return pGroups == fGroups; }
  bool SameGroupsAs(const TGroupTable& pOther) const noexcept { return pOther.fGroups == fGroups; }
  int Count() const noexcept { return static_cast<int>(fGroups.size()); }
  size_t Words() const noexcept { return fWords; }
  // The index of that very group object; -1 when it is not one of the table's.
  int IndexOf(const Ref<IFileTypeGroup>& pGroup) const noexcept
  {
    const auto lFound = std::find(fGroups.cbegin(), fGroups.cend(), pGroup);
    return lFound == fGroups.cend() ? -1 : static_cast<int>(lFound - fGroups.cbegin());
  }
  bool IsFallback(int pIndex) const noexcept { return !Bit(fOrdinary.data(), pIndex); }

  // The row of a key (one bit per group), nullptr when the key is not in the table yet.
  const uint64_t* RowOf(TStatisticKeyId pKey) const noexcept
  {
    if (pKey >= fRowOf.size() || fRowOf[pKey] == 0)
      return nullptr;
    return fRows.data() + (fRowOf[pKey] - 1) * fWords;
  }
  static bool Bit(const uint64_t* pRow, int pIndex) noexcept { return (pRow[pIndex / 64] >> (pIndex % 64)) & 1u; }
  // Whether an ordinary group (not a catch-all one) matches the key of the row.
  bool AnyOrdinary(const uint64_t* pRow) const noexcept
  {
    for (size_t w = 0; w < fWords; ++w)
      if (pRow[w] & fOrdinary[w])
        return true;
    return false;
  }

  // The row of a key text, matched against every group.
  std::vector<uint64_t> Match(const QString& pKey) const
  {
    std::vector<uint64_t> lRow(fWords, 0);
    for (size_t j = 0; j < fGroups.size(); ++j)
      if (fGroups[j]->MatchesExtension(pKey))
        lRow[j / 64] |= uint64_t(1) << (j % 64);
    return lRow;
  }
  // A copy of this table with the rows of pKeys added (keys it knows keep their rows).
  std::shared_ptr<TGroupTable> With(const std::vector<TStatisticKeyId>& pKeys, const std::vector<uint64_t>& pRows) const
  {
    auto lTable = std::make_shared<TGroupTable>(*this);
    for (size_t i = 0; i < pKeys.size(); ++i) {
      const TStatisticKeyId lKey = pKeys[i];
      if (lTable->RowOf(lKey))
        continue;
      if (lKey >= lTable->fRowOf.size())
        lTable->fRowOf.resize(static_cast<size_t>(lKey) + 1, 0);
      lTable->fRows.insert(lTable->fRows.end(), pRows.begin() + static_cast<std::ptrdiff_t>(i * fWords),
                           pRows.begin() + static_cast<std::ptrdiff_t>((i + 1) * fWords));
      lTable->fRowOf[lKey] = static_cast<uint32_t>(lTable->fRows.size() / fWords);
    }
    return lTable;
  }

private:
  std::vector<Ref<IFileTypeGroup>> fGroups; // held, so that no other group takes an address
  size_t fWords;                            // 64-bit words per row
  std::vector<uint64_t> fOrdinary;          // bit j: group j is an ordinary group
  std::vector<uint32_t> fRowOf;             // key id -> row number + 1 (0: not known)
  std::vector<uint64_t> fRows;
};

std::mutex gGroupTableLock;
std::shared_ptr<const TGroupTable> gGroupTable; // guarded by gGroupTableLock

std::vector<Ref<IFileTypeGroup>> GroupsOf(const Ref<IFileTypeGroups>& pGroups)
{
  std::vector<Ref<IFileTypeGroup>> lGroups;
  const int lCount = pGroups ? pGroups->GetCount() : 0;
  lGroups.reserve(static_cast<size_t>(lCount));
  for (int i = 0; i < lCount; ++i)
    lGroups.push_back(pGroups->GetItem(i));
  return lGroups;
}

// The published table of these groups; a new empty one is published for other groups.
std::shared_ptr<const TGroupTable> TableOf(std::vector<Ref<IFileTypeGroup>> pGroups)
{
  {
    std::lock_guard lGuard(gGroupTableLock);
    if (gGroupTable && gGroupTable->HasGroups(pGroups))
      return gGroupTable;
  }
  auto lTable = std::make_shared<const TGroupTable>(std::move(pGroups));
  std::shared_ptr<const TGroupTable> lOld; // released after the lock
  std::lock_guard lGuard(gGroupTableLock);
  lOld = std::exchange(gGroupTable, lTable);
  return lTable;
}

// pTable, or a copy that also knows pKeys (published for the next readers).
std::shared_ptr<const TGroupTable> TableKnowing(std::shared_ptr<const TGroupTable> pTable,
                                                const std::vector<TStatisticKeyId>& pKeys)
{
  std::vector<TStatisticKeyId> lMissing;
  for (TStatisticKeyId lKey : pKeys)
    if (!pTable->RowOf(lKey))
      lMissing.push_back(lKey);
  if (lMissing.empty())
    return pTable;
  std::sort(lMissing.begin(), lMissing.end());
  lMissing.erase(std::unique(lMissing.begin(), lMissing.end()), lMissing.end());
  std::vector<uint64_t> lRows; // matched outside the lock
  for (TStatisticKeyId lKey : lMissing) {
    const std::vector<uint64_t> lRow = pTable->Match(TStatisticKeys::Text(lKey));
    lRows.insert(lRows.end(), lRow.begin(), lRow.end());
  }
  std::shared_ptr<const TGroupTable> lOld; // released after the lock
  std::lock_guard lGuard(gGroupTableLock);
  std::shared_ptr<const TGroupTable> lTable;
  if (!gGroupTable || gGroupTable == pTable || !gGroupTable->SameGroupsAs(*pTable)) {
    lTable = pTable->With(lMissing, lRows);
  } else {
    // Another table of the same groups was published meanwhile: it takes the rows of every
    // key asked for, also of those only pTable knows, and keeps its own.
    std::vector<TStatisticKeyId> lKeys = lMissing;
    for (TStatisticKeyId lKey : pKeys)
      if (const uint64_t* lRow = pTable->RowOf(lKey); lRow && !gGroupTable->RowOf(lKey)) {
        lKeys.push_back(lKey);
        lRows.insert(lRows.end(), lRow, lRow + pTable->Words());
      }
    lTable = gGroupTable->With(lKeys, lRows);
  }
  lOld = std::exchange(gGroupTable, lTable);
  return lTable;
}

// The rows of keys given as texts, one after the other: from the table for interned keys
// (pTable becomes a table that knows them), matched on the spot for keys never interned.
std::vector<uint64_t> RowsOfTexts(std::shared_ptr<const TGroupTable>& pTable, const QStringList& pKeys)
{
  std::vector<TStatisticKeyId> lIds(static_cast<size_t>(pKeys.size()), 0);
  std::vector<bool> lInterned(lIds.size(), false);
  std::vector<TStatisticKeyId> lKnown;
  for (size_t i = 0; i < lIds.size(); ++i)
    if (TStatisticKeys::TryFind(pKeys.at(static_cast<qsizetype>(i)), lIds[i])) {
      lInterned[i] = true;
      lKnown.push_back(lIds[i]);
    }
  pTable = TableKnowing(pTable, lKnown);
  const size_t lWords = pTable->Words();
  std::vector<uint64_t> lRows;
  lRows.reserve(lIds.size() * lWords);
  for (size_t i = 0; i < lIds.size(); ++i) {
    if (lInterned[i]) {
      const uint64_t* lRow = pTable->RowOf(lIds[i]);
      lRows.insert(lRows.end(), lRow, lRow + lWords);
    } else {
      const std::vector<uint64_t> lRow = pTable->Match(pKeys.at(static_cast<qsizetype>(i)));
      lRows.insert(lRows.end(), lRow.begin(), lRow.end());
    }
  }
  return lRows;
}

} // namespace

int64_t TExtensionSizeArray::CalculateSizeDataForGroup(const Ref<ICustomAssocSizeArray>& pArray,
                                                       const Ref<IFileTypeGroup>& pGroup,
                                                       const TShellColumnId& pViewType, Ref<IFileTypeGroups> pGroups)
{
  if (!pArray || !pGroup)
    return 0;
  if (!pGroups)
    pGroups = CurrentFileTypeGroups();
  std::shared_ptr<const TGroupTable> lTable = TableOf(GroupsOf(pGroups));
  const bool lCatchAll = pGroup->IsFallbackGroup();
  const int lIndex = lCatchAll ? -1 : lTable->IndexOf(pGroup);
  int64_t lResult = 0;
  if (!lCatchAll && lIndex < 0) { // a group outside the list: its own masks, key by key
    for (const QString& lKey : pArray->GetKeys(true))
      if (pGroup->MatchesExtension(lKey))
        lResult += pArray->GetValue(lKey, pViewType, nullptr);
    return lResult;
  }
  const auto lBelongs = [&](const uint64_t* pRow) {
    return lCatchAll ? !lTable->AnyOrdinary(pRow) : TGroupTable::Bit(pRow, lIndex);
  };
  if (auto* lArray = dynamic_cast<TCustomAssocSizeArray*>(pArray.get())) {
    // The entries themselves: no key texts, one copy of the totals.
    std::vector<TStatisticEntry> lEntries = lArray->Store().Snapshot();
    std::erase_if(lEntries, [](const TStatisticEntry& pEntry) { return pEntry.Values().IsZero(); });
    std::vector<TStatisticKeyId> lKeys;
    lKeys.reserve(lEntries.size());
    for (const TStatisticEntry& lEntry : lEntries)
      lKeys.push_back(lEntry.Key);
    lTable = TableKnowing(lTable, lKeys);
    for (const TStatisticEntry& lEntry : lEntries)
      if (lBelongs(lTable->RowOf(lEntry.Key)))
        lResult += ValueOf(lEntry.Values(), pViewType, nullptr);
    return lResult;
  }
  const QStringList lKeys = pArray->GetKeys(true);
  const std::vector<uint64_t> lRows = RowsOfTexts(lTable, lKeys);
  for (qsizetype i = 0; i < lKeys.size(); ++i)
    if (lBelongs(lRows.data() + static_cast<size_t>(i) * lTable->Words()))
      lResult += pArray->GetValue(lKeys.at(i), pViewType, nullptr);
  return lResult;
}

void TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(const Ref<ICustomAssocSizeArray>& pArray,
                                                            const TKeyMatchesGroup& pKeyMatchesGroup,
                                                            bool pIgnoreEmptyEntries, Ref<IFileTypeGroups> pGroups)
{
  if (!pArray || !pKeyMatchesGroup)
    return;
  if (!pGroups)
    pGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  std::shared_ptr<const TGroupTable> lTable = TableOf(GroupsOf(pGroups));
  if (lTable->Count() == 0)
    return;
  const QStringList lKeys = pArray->GetKeys(pIgnoreEmptyEntries);
  const std::vector<uint64_t> lRows = RowsOfTexts(lTable, lKeys);
  for (qsizetype i = 0; i < lKeys.size(); ++i) {
    const uint64_t* lRow = lRows.data() + static_cast<size_t>(i) * lTable->Words();
    int lCatchAll = -1;
    bool lMatched = false;
    for (int j = 0; j < lTable->Count(); ++j) {
      if (!TGroupTable::Bit(lRow, j))
        continue;
      if (lTable->IsFallback(j)) {
        lCatchAll = j; // the last one wins
        continue;
      }
      pKeyMatchesGroup(lKeys.at(i), j, lMatched);
      lMatched = true;
    }
    if (!lMatched && lCatchAll >= 0)
      pKeyMatchesGroup(lKeys.at(i), lCatchAll, false);
  }
}

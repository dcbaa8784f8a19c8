/*
 * Keeps bounded recent lists in a hash from an identity key to an entry with its text, time stamp
 * and touch number. The hash has no order of its own, so enumeration, trimming, copying and
 * writing all sort by stamp and then by touch. Adding, reading back and assigning end in the same
 * store step, and trimming follows as a separate step once the new entries are in. The path
 * variant puts paths into canonical form first and overrides the entry hook to refuse new local
 * paths that do not exist.
 */
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.RecentFiles.h"

#include <algorithm>
#include <cmath>
#include <sys/vfs.h>

// Settings publish recent lists as IRecentlyUsedStrings* (each list persists itself).
QIV_REGISTER_INTERFACE_TYPE(IRecentlyUsedStrings);

namespace {

// These names are part of the stored form; with others, lists already saved would no longer be
// found.
const QString cItem = QStringLiteral("Item");
const QString cPath = QStringLiteral("Path");
const QString cTimeStamp = QStringLiteral("TimeStamp");

// A time stamp this close to now marks an entry that is being added, not one read back.
constexpr TDateTime cOneMinute = 1.0 / 1440.0;

// The magic numbers statfs reports for file systems that live on another computer.
constexpr long cNetworkFileSystems[] = {
    0x6969,           // NFS
    0x517B,           // SMB
    long(0xFF534D42), // CIFS
    long(0xFE534D42), // SMB2
    0x5346414F,       // AFS
    0x6B414653,       // kAFS
    0x00C36400,       // Ceph
    0x73757245,       // Coda
    0x01021997,       // 9P
    0x564C,           // NCP
};

// A failing statfs counts as not a network file system.
bool IsNetworkFileSystem(const QString& pFolder)
{
  struct statfs lInfo;
  if (statfs(EncodeFileName(pFolder).constData(), &lInfo) != 0)
    return false;
  return std::find(std::begin(cNetworkFileSystems), std::end(cNetworkFileSystems), long(lInfo.f_type)) !=
         std::end(cNetworkFileSystems);
}

} // namespace

// --- TRecentlyUsedStrings ------------------------------------------------------------

TRecentlyUsedStrings::TRecentlyUsedStrings(int32_t pMaxEntries)
    : TRecentlyUsedStrings(pMaxEntries, false)
{
}

TRecentlyUsedStrings::TRecentlyUsedStrings(int32_t pMaxEntries, bool pPathIdentity)
    : fMaxEntries(pMaxEntries)
    , fPathIdentity(pPathIdentity)
{
  fPathList.reserve(std::max(pMaxEntries, 0));
}

TRecentlyUsedStrings::TRecentlyUsedStrings(TRecentlyUsedStrings* pSource)
    : TRecentlyUsedStrings(pSource->fMaxEntries, false)
{
  Assign(pSource);
}

// Gives the hash key that decides which strings are the same entry. "Foo" and "foo" share a key in
// a string list, while "/a/B" and "/a/b" stay apart in a path list.
QString TRecentlyUsedStrings::KeyOf(const QString& pString) const
{
  if (fPathIdentity && TPath::PathCase(pString) == Qt::CaseSensitive)
    return pString;
  return pString.toCaseFolded();
}

// Must remain a strict ordering, because std::sort relies on it. NaN compares false with
// everything, so it is ranked explicitly as oldest; two NaN stamps, like two equal ones, fall
// through to the touch number.
bool TRecentlyUsedStrings::IsOlder(const TEntry& pLeft, const TEntry& pRight)
{
  const bool lLeftNaN = std::isnan(pLeft.TimeStamp);
  const bool lRightNaN = std::isnan(pRight.TimeStamp);
  if (lLeftNaN != lRightNaN)
    return lLeftNaN;
  if (!lLeftNaN && pLeft.TimeStamp != pRight.TimeStamp)
    return pLeft.TimeStamp < pRight.TimeStamp;
  return pLeft.Touch < pRight.Touch;
}

// Oldest first.
QList<TRecentlyUsedStrings::TEntry> TRecentlyUsedStrings::SortedEntries() const
{
  QList<TEntry> lEntries(fPathList.cbegin(), fPathList.cend());
  std::sort(lEntries.begin(), lEntries.end(), &IsOlder);
  return lEntries;
}

void TRecentlyUsedStrings::StoreEntry(const QString& pString, TDateTime pTimeStamp)
{
  TEntry& lEntry = fPathList[KeyOf(pString)];
  // An empty Value marks an entry the lookup has just created, so a known entry keeps its first
  // spelling.
  if (lEntry.Value.isEmpty())
    lEntry.Value = pString;
  lEntry.TimeStamp = pTimeStamp;
  lEntry.Touch = ++fTouchCount;
}

void TRecentlyUsedStrings::Trim()
{
  const qsizetype lBound = std::max(fMaxEntries, 0);
  if (fPathList.size() <= lBound)
    return;
  const QList<TEntry> lEntries = SortedEntries();
  // With 12 entries and a bound of 10, the two oldest go. The key can be rebuilt from Value
  // because that is the spelling the entry was created under.
  for (qsizetype i = 0; i < lEntries.size() - lBound; ++i)
    fPathList.remove(KeyOf(lEntries[i].Value));
}

void TRecentlyUsedStrings::AddEntry(const QString& pString, TDateTime pTimeStamp)
{
  if (!pString.isEmpty())
    StoreEntry(pString, pTimeStamp);
}

void TRecentlyUsedStrings::Assign(TRecentlyUsedStrings* pSource)
{
  // The sorted copy is taken before clearing, so assigning a list to itself keeps its entries.
  // Storing oldest first hands out rising touch numbers, which preserves the order among equal
  // stamps.
  const QList<TEntry> lEntries = pSource->SortedEntries();
  fPathList.clear();
  for (const TEntry& lEntry : lEntries)
    StoreEntry(lEntry.Value, lEntry.TimeStamp);
  Trim();
}

void TRecentlyUsedStrings::SetMaxEntries(int32_t pValue)
{
  fMaxEntries = pValue;
  Trim();
}

int32_t TRecentlyUsedStrings::GetMaxEntries()
{
  return fMaxEntries;
}

void TRecentlyUsedStrings::Add(const QString& pString)
{
  const auto lFound = fPathList.find(KeyOf(pString));
  // A known string is touched directly without passing through AddEntry, so a listed path is not
  // checked for existence again.
  if (lFound != fPathList.end()) {
    lFound->TimeStamp = Now();
    lFound->Touch = ++fTouchCount;
    return;
  }
  AddEntry(pString, Now());
  Trim();
}

void TRecentlyUsedStrings::Delete(const QString& pString)
{
  fPathList.remove(KeyOf(pString));
}

void TRecentlyUsedStrings::Clear()
{
  fPathList.clear();
}

Ref<IEnumerator<QString>> TRecentlyUsedStrings::GetEnumerator()
{
  const QList<TEntry> lEntries = SortedEntries();
  QList<QString> lNewestFirst;
  lNewestFirst.reserve(lEntries.size());
  for (auto lEntry = lEntries.crbegin(); lEntry != lEntries.crend(); ++lEntry)
    lNewestFirst.append(lEntry->Value);
  return Make<TDeletionSafeEnumerator<QString>>(std::move(lNewestFirst));
}

QString TRecentlyUsedStrings::GetOldest()
{
  const TEntry* lOldest = nullptr;
  // The stamp test also skips NaN, which is not below MaxDateTime.
  for (const TEntry& lEntry : fPathList)
    if (lEntry.TimeStamp < MaxDateTime && (!lOldest || IsOlder(lEntry, *lOldest)))
      lOldest = &lEntry;
  return lOldest ? lOldest->Value : QString();
}

QString TRecentlyUsedStrings::GetNewest()
{
  const TEntry* lNewest = nullptr;
  for (const TEntry& lEntry : fPathList)
    if (lEntry.TimeStamp > 0 && (!lNewest || IsOlder(*lNewest, lEntry)))
      lNewest = &lEntry;
  return lNewest ? lNewest->Value : QString();
}

int32_t TRecentlyUsedStrings::Count()
{
  return int32_t(fPathList.size());
}

Ref<IRecentlyUsedStrings> TRecentlyUsedStrings::Clone()
{
  return Make<TRecentlyUsedStrings>(this);
}

void TRecentlyUsedStrings::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  // Without erasing first, items of entries that have since left the list would remain in the
  // store.
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(ClassName());
  // Oldest first, so that reading in the same order gives later items higher touch numbers and
  // equal stamps keep their order.
  for (const TEntry& lEntry : SortedEntries()) {
    TSectionScope lItem(pWriter, cItem, coAlways);
    pWriter->WriteString(cPath, lEntry.Value);
    pWriter->WriteFloat(cTimeStamp, lEntry.TimeStamp, false);
  }
}

void TRecentlyUsedStrings::ReadItems(IOptionsReaderWriter* pReader, bool& pResult)
{
  TSectionScope lItems = TSectionScope::FirstChild(pReader);
  if (!lItems.Entered())
    return;
  // The first child is already entered here, so the move to the next sibling comes after the work.
  do {
    QString lPath;
    TDateTime lTimeStamp = 0;
    if (pReader->ReadString(cPath, lPath) && pReader->ReadFloat(cTimeStamp, lTimeStamp, false)) {
      AddEntry(lPath, lTimeStamp);
      // Set for each complete item, even when AddEntry turns its path down.
      pResult = true;
    }
  } while (pReader->MoveToNextSibling());
}

bool TRecentlyUsedStrings::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lResult = false;
  // Clears only after the section was entered, so a missing one leaves the list intact. AddEntry
  // does not trim, hence the single Trim once all items are in.
  Clear();
  ReadItems(pReader, lResult);
  Trim();
  return lResult;
}

// --- TRecentlyUsedPaths --------------------------------------------------------------

TRecentlyUsedPaths::TRecentlyUsedPaths(int32_t pMaxEntries)
    : TRecentlyUsedStrings(pMaxEntries, true)
{
}

// Passes path identity itself, since the base class's copying constructor sets it to false and
// would merge paths that differ only in letter case.
TRecentlyUsedPaths::TRecentlyUsedPaths(TRecentlyUsedPaths* pSource)
    : TRecentlyUsedStrings(pSource->GetMaxEntries(), true)
{
  Assign(pSource);
}

Ref<IRecentlyUsedStrings> TRecentlyUsedPaths::Clone()
{
  return Make<TRecentlyUsedPaths>(this);
}

void TRecentlyUsedPaths::Add(const QString& pPath)
{
  const QString lPath = TPath::MakeCanonic(pPath);
  if (TFile::Exists(lPath))
    AddToRecentFiles(lPath);
  TRecentlyUsedStrings::Add(lPath);
}

void TRecentlyUsedPaths::Delete(const QString& pString)
{
  // Entries are added in canonical form, so the key to remove has to be built from that form too.
  TRecentlyUsedStrings::Delete(TPath::MakeCanonic(pString));
}

bool TRecentlyUsedPaths::IsNetworkPath(const QString& pPath)
{
  if (TQivPathList::IsUNCPath(pPath) || TQivPathList::IsUncServer(pPath))
    return true;
  if (!pPath.startsWith(QLatin1Char('/')) || FileNameHasNul(pPath))
    return false;
  QString lFolder = pPath;
  // Climbs to the nearest existing folder, because statfs needs one: for "/mnt/x/y" with only
  // "/mnt" present, it asks about "/mnt". The leading slash checked above guarantees that the loop
  // ends at "/".
  while (lFolder != QStringLiteral("/") && !TFile::DirectoryExists(lFolder)) {
    const qsizetype lSlash = lFolder.lastIndexOf(QLatin1Char('/'));
    lFolder = lSlash > 0 ? lFolder.left(lSlash) : QStringLiteral("/");
  }
  return IsNetworkFileSystem(lFolder);
}

void TRecentlyUsedPaths::AddEntry(const QString& pPath, TDateTime pTimeStamp)
{
  // Only the stamp decides: 30 seconds ago (about 0.00035 days) is new, 90 seconds ago (about
  // 0.00104) is not, and a stamp in the future counts as new.
  const bool lNew = Now() - pTimeStamp < cOneMinute;
  // The network test comes last, so it runs only for paths that were not found; a share that is
  // currently out of reach does not cost its entry.
  if (lNew && !pPath.contains(QLatin1Char('*')) && !pPath.contains(QLatin1Char('?')) &&
      !TFile::DirectoryExists(pPath) && !TFile::Exists(pPath) && !IsNetworkPath(pPath))
    return;
  TRecentlyUsedStrings::AddEntry(pPath, pTimeStamp);
}

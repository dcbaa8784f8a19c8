/*
 * Keeps an ordered list of shell items, resolves added paths against an optional base folder and
 * runs commands on the items. InvokeVerb goes through InvokeCommand, which shows properties for
 * the whole list, passes item-wise commands to InvokeCommandOnEach or refuses. GetShellItemArray
 * hands out a separate copy of the list whose cursor is moved by Next, Skip and Reset.
 */
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"

#include "core/base/Qiv.StringUtils.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "shellitems/QivItemIdList.h"

TItemIdListCollection::TItemIdListCollection(Ref<IItemIdList> pBaseFolder)
    : fBaseFolder(std::move(pBaseFolder))
{
}

// A null array gives an empty collection, and null entries are left out. No base folder is set, so
// paths added later are taken as they stand.
TItemIdListCollection::TItemIdListCollection(const Ref<IShellItemArray>& pShellItemArray)
{
  if (!pShellItemArray)
    return;
  for (int i = 0; i < pShellItemArray->GetCount(); ++i)
    if (const Ref<IItemIdList> lItem = pShellItemArray->GetItemAt(i))
      fItemIdLists.append(lItem);
}

void TItemIdListCollection::Add(const Ref<IItemIdList>& pItemIdList)
{
  fItemIdLists.append(pItemIdList);
}

void TItemIdListCollection::Add(const QString& pPath)
{
  QString lPath = pPath;
  if (lPath.endsWith(QStringLiteral("/*")))
    lPath.chop(2);
  if (lPath.startsWith(QLatin1Char('/')) || !fBaseFolder)
    fItemIdLists.append(Make<TQivItemIdList>(lPath));
  else
    fItemIdLists.append(fBaseFolder->Concat(Make<TQivItemIdList>(lPath)));
}

// Items returns a copy, so a collection can be added to itself.
void TItemIdListCollection::Add(const Ref<IItemIdListCollection>& pItemIdListCollection)
{
  if (pItemIdListCollection)
    fItemIdLists.append(pItemIdListCollection->Items());
}

void TItemIdListCollection::AddStrings(const QStringList& pPaths)
{
  for (const QString& lPath : pPaths)
    Add(lPath);
}

int TItemIdListCollection::Count()
{
  return int(fItemIdLists.size());
}

QList<Ref<IItemIdList>> TItemIdListCollection::Items()
{
  return fItemIdLists;
}

void TItemIdListCollection::Clear()
{
  fItemIdLists.clear();
}

// Raises on a bad index, unlike TShellItemArray::GetItemAt, which returns null.
Ref<IItemIdList> TItemIdListCollection::GetItem(int pIndex)
{
  if (pIndex < 0 || pIndex >= fItemIdLists.size())
    throw EArgumentOutOfRangeException();
  return fItemIdLists.at(pIndex);
}

QString TItemIdListCollection::ToString()
{
  QStringList lPaths;
  for (const Ref<IItemIdList>& lItem : fItemIdLists)
    lPaths.append(lItem->DisplayPath());
  return lPaths.join(QStringLiteral("\r\n"));
}

// The array gets its own list, so later Add or Clear calls here do not change it.
Ref<IShellItemArray> TItemIdListCollection::GetShellItemArray()
{
  if (fItemIdLists.isEmpty())
    throw EArgumentException(QStringLiteral("Missing source files: No file was added!"));
  return Make<TShellItemArray>(fItemIdLists);
}

bool TItemIdListCollection::HaveSameParent() const
{
  if (fItemIdLists.size() < 2)
    return true;
  const Ref<IItemIdList> lParent = fItemIdLists.first()->GetParent();
  for (const Ref<IItemIdList>& lItem : fItemIdLists)
    if (!lItem->GetParent()->Equals(lParent, ilcDisplay))
      return false;
  return true;
}

// Starts at the parent of the first item and moves up for each item it does not hold. It never
// moves down, so items already handled stay covered.
Ref<IItemIdList> TItemIdListCollection::GetLongestCommonAncestor() const
{
  if (fItemIdLists.isEmpty())
    return nullptr;
  Ref<IItemIdList> lAncestor = fItemIdLists.first()->GetParent();
  for (const Ref<IItemIdList>& lItem : fItemIdLists) {
    if (lAncestor->IsParentOf(lItem, false, ilcExact))
      continue;
    Ref<IItemIdList> lCursor = lItem->GetParent();
    // The cursor climbs until it is level with the ancestor, then both climb until they are equal.
    // With the ancestor at depth 3 and the cursor at 5, the cursor goes to 4 and 3; if they still
    // differ, it goes to 2 and the ancestor follows. Depth 0 ends the search.
    while (!lAncestor->Equals(lCursor, ilcDisplay) && lAncestor->Depth() > 0) {
      if (lCursor->Depth() >= lAncestor->Depth() && lCursor->Depth() > 0)
        lCursor = lCursor->GetParent();
      if (lAncestor->Depth() > lCursor->Depth())
        lAncestor = lAncestor->GetParent();
    }
  }
  return lAncestor;
}

void TItemIdListCollection::InvokeCommand(const TShellCommand& pCommand)
{
  if (fItemIdLists.isEmpty())
    return;
  // The Properties of one or more items: one window for all of them.
  if (pCommand == saProperties) {
    TItemPropertiesHandler::ShowProperties(fItemIdLists);
    return;
  }
  // A single item takes any command that gets this far; several items take just the ones listed
  // here.
  if ((fItemIdLists.size() == 1 && !(pCommand == saProperties)) || pCommand == saDefault || pCommand == saExplore ||
      pCommand == saPinToHome || pCommand == saOpenCommandPrompt) {
    InvokeCommandOnEach(pCommand);
    return;
  }
  throw ENotSupportedException(QStringLiteral("TItemIdListCollection.InvokeCommand(") + pCommand.ToString(false) +
                               QLatin1Char(')'));
}

void TItemIdListCollection::InvokeVerb(const QString& pVerb)
{
  InvokeCommand(TShellCommand(pVerb));
}

// For items at depth 2 or less the shortcut does not apply, and each one gets the command.
void TItemIdListCollection::InvokeCommandOnEach(const TShellCommand& pCommand)
{
  // Opening a folder (or a prompt in it) for several items of one folder opens it once.
  if ((pCommand == saExplore || pCommand == saOpenCommandPrompt) && fItemIdLists.size() >= 2 &&
      fItemIdLists.first()->Depth() > 2 && HaveSameParent()) {
    fItemIdLists.first()->InvokeCommand(pCommand);
    return;
  }
  // Runs over a copy, so a command that changes this collection does not disturb the loop.
  for (const Ref<IItemIdList>& lItem : QList<Ref<IItemIdList>>(fItemIdLists))
    lItem->InvokeCommand(pCommand);
}

TShellItemArray::TShellItemArray(QList<Ref<IItemIdList>> pItemIdLists)
    : fItemIdLists(std::move(pItemIdLists))
{
}

int TShellItemArray::GetCount()
{
  return int(fItemIdLists.size());
}

Ref<IItemIdList> TShellItemArray::GetItemAt(int pIndex)
{
  return pIndex >= 0 && pIndex < fItemIdLists.size() ? fItemIdLists.at(pIndex) : nullptr;
}

// Returns this same object, so the enumerator shares its cursor and starts where that stands.
// Clone gives an independent one.
Ref<IEnumShellItems> TShellItemArray::EnumItems()
{
  return Ref<IEnumShellItems>(static_cast<IEnumShellItems*>(this));
}

// Null and invalid items are passed over without counting: for A, null, B a call of Next(2)
// returns A and B and leaves the cursor at 3. Fewer than pCount items means the end was reached.
QList<Ref<IItemIdList>> TShellItemArray::Next(int pCount)
{
  QList<Ref<IItemIdList>> lResult;
  while (lResult.size() < pCount && fIndex < fItemIdLists.size()) {
    const Ref<IItemIdList>& lItem = fItemIdLists.at(fIndex++);
    if (lItem && !lItem->IsInvalid())
      lResult.append(lItem);
  }
  return lResult;
}

// Counts raw positions, including items Next would pass over. Negative counts do nothing, and a
// cursor beyond the end makes Next return an empty list.
void TShellItemArray::Skip(int pCount)
{
  fIndex += std::max(pCount, 0);
}

void TShellItemArray::Reset()
{
  fIndex = 0;
}

// The copy starts at the first item, not at the current position.
Ref<IEnumShellItems> TShellItemArray::Clone()
{
  return Make<TShellItemArray>(fItemIdLists);
}

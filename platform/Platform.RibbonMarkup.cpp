/*
 * Keeps the command tables in one function-local list: Create appends a table and hands back a
 * reference for Add to fill. Both lookups scan in order of insertion, so the first match wins.
 */
#include "platform/Platform.RibbonMarkup.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TRibbonMarkupElementList>>& RegisteredRibbonTables()
{
  // Made on first use, so Create also works from the initialisers of globals in other files.
  static std::vector<std::unique_ptr<TRibbonMarkupElementList>> lTables;
  return lTables;
}

} // namespace

TRibbonMarkupElementList& TRibbonMarkupElementList::Create(const QString& pResourceName)
{
  // The constructor is private, which rules out std::make_unique. Each table sits behind a
  // pointer, so the returned reference stays valid when the vector grows.
  RegisteredRibbonTables().push_back(
      std::unique_ptr<TRibbonMarkupElementList>(new TRibbonMarkupElementList(pResourceName)));
  return *RegisteredRibbonTables().back();
}

TRibbonMarkupElementList* TRibbonMarkupElementList::LookupListByResourceName(const QString& pResourceName)
{
  for (const std::unique_ptr<TRibbonMarkupElementList>& lTable : RegisteredRibbonTables())
    if (lTable->fResourceName.compare(pResourceName, Qt::CaseInsensitive) == 0)
      return lTable.get();
  return nullptr;
}

void TRibbonMarkupElementList::Add(const QString& pActionName, int32_t pActionID, int32_t pLabelTitleResourceID,
                                   int32_t pLabelDescriptionResourceID, int32_t pTooltipTitleResourceID,
                                   int32_t pTooltipDescriptionResourceID)
{
  fElements.append(TRibbonMarkupElement{pActionName, pActionID, pLabelTitleResourceID, pLabelDescriptionResourceID,
                                        pTooltipTitleResourceID, pTooltipDescriptionResourceID});
}

bool TRibbonMarkupElementList::TryGetItem(int32_t pID, TRibbonMarkupElement& pElement) const
{
  // pElement stays untouched when no element matches.
  for (const TRibbonMarkupElement& lElement : fElements)
    if (lElement.ID == pID) {
      pElement = lElement;
      return true;
    }
  return false;
}

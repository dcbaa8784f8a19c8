/*
 * Treats ordered id lists as sets by scanning them linearly, so an operation over two lists costs
 * up to the product of their lengths. Add and Remove change the list they are given, while the
 * other operations leave both arguments untouched and answer with a bool or a new list.
 */
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

bool TPresenterIDsHelper::Contains(const TPresenterIDs& pList, const TPresenterID& pPresenterID)
{
  return pList.contains(pPresenterID);
}

bool TPresenterIDsHelper::ContainsAll(const TPresenterIDs& pList, const TPresenterIDs& pOther)
{
  for (const TPresenterID& lId : pOther)
    if (!pList.contains(lId))
      return false;
  return true;
}

bool TPresenterIDsHelper::ContainsAny(const TPresenterIDs& pList, const TPresenterIDs& pOther)
{
  for (const TPresenterID& lId : pOther)
    if (pList.contains(lId))
      return true;
  return false;
}

void TPresenterIDsHelper::Add(TPresenterIDs& pList, const TPresenterID& pPresenterID)
{
  if (!pList.contains(pPresenterID))
    pList.append(pPresenterID);
}

void TPresenterIDsHelper::Remove(TPresenterIDs& pList, const TPresenterID& pPresenterID)
{
  pList.removeAll(pPresenterID);
}

TPresenterIDs TPresenterIDsHelper::Intersect(const TPresenterIDs& pList, const TPresenterIDs& pOther)
{
  TPresenterIDs lResult;
  for (const TPresenterID& lId : pList)
    if (pOther.contains(lId))
      lResult.append(lId);
  return lResult;
}

TPresenterIDs TPresenterIDsHelper::Subtract(const TPresenterIDs& pList, const TPresenterIDs& pOther)
{
  TPresenterIDs lResult;
  // With pList A, B, A and pOther B the result is A, A; Intersect yields B, so the two together
  // split pList without loss.
  for (const TPresenterID& lId : pList)
    if (!pOther.contains(lId))
      lResult.append(lId);
  return lResult;
}

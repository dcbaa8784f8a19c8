// What a view model offers a sort of many rows besides Compare: a number per row that its
// order by the current sort column begins with. A list reads each row's key once, sorts
// the keys, and asks Compare only about rows whose keys are equal, so Compare stays the
// definition of the order and a million rows are not compared pairwise through it.
//
// The promise: with the sort column and direction set last (SetSortColumn), for any two
// rows a and b whose keys are read, Key(a) < Key(b) means Compare(a, b) < 0. Equal keys
// say nothing. A view model that cannot promise it for a column answers HasSortKey false.
//
// Threads: as the view model's Compare (the thread that sorts).
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.ViewModel.Interfaces.h"

#include <cstdint>

class IViewModelSortKeys : public virtual IInterface
{
public:
  // Whether the order by the sort column begins with a key per row.
  virtual bool HasSortKey() = 0;
  // pItem's key; false for a row that has none (the caller then compares pairwise).
  virtual bool TryGetSortKey(const Ref<IMetaDataFormatter>& pItem, int64_t& pKey) = 0;

  // Between rows of equal keys: the text that decides, when Compare of two such rows is
  // CompareTextLogical of their texts times TieDirection(). A list then reads each tied
  // row's text once instead of comparing the rows pairwise. False for a row without one,
  // and by default (Compare decides ties some other way).
  virtual bool TryGetTieText(const Ref<IMetaDataFormatter>& pItem, QString& pText)
  {
    (void)pItem;
    (void)pText;
    return false;
  }
  // 1, -1, or 0 (ties keep their order); read with the tie texts.
  virtual int TieDirection() { return 1; }
};

// The view model of one list or tree: which rows a current object shows and how each cell
// of a row looks (text, plain value, image, font style and colours), the order of two
// rows, and how many items an export of an object writes. Every list presenter holds one
// and formats nothing itself; the exporters take the same view model (or a clone of it)
// to write the same rows in the same order. Also the group numbers of a list of groups.
//
// T is the element interface of the window: IHierarchicalElement in the main window,
// IHierarchicalObject in the search window; it only types the current object.
//
// View models hold no locks: a list presenter calls its view model on the main thread,
// an export calls its own clone on the export's thread. Header only.
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QString>
#include <cstdint>

// A sort direction: 1 ascending, -1 descending, 0 not set.
using TSignedSortDirection = int8_t;

// The rows of a view model: a snapshot, never a live walk over a model collection.
using IViewModelRows = IEnumerable<Ref<IMetaDataFormatter>>;

template <class T>
class IViewModelProvider : public virtual IHasTitle
{
public:
  // The rows shown for the current object pObject; nil when it has none.
  virtual Ref<IViewModelRows> ComputeViewModel(const Ref<T>& pObject) = 0;
  // The text of the cell of pObject (a row) in pColumn.
  virtual QString GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                          const Ref<T>& pCurrentObject, const TSizeFormat& pSizeFormat) = 0;
  // The plain value of that cell (what sorting, sums and charts use).
  virtual int64_t GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                           const Ref<T>& pCurrentObject) = 0;
  // The row's image of pKind; pImageIndex -1 and pImages untouched when it has none.
  virtual void GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize,
                             TImageIndex& pImageIndex, Ref<IInterface>& pImages) = 0;
  // Negative, 0 or positive in ascending order of the sort column (ties: the direction
  // of the name tie-break is already applied).
  virtual int Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
                      const Ref<T>& pCurrentObject) = 0;
  // How many items an export of pObject writes at pRecursionLevel; pIncludesSubItems is
  // set when the count covers the items below pObject.
  virtual int64_t GetExportItemCount(const Ref<T>& pObject, const TRecursionLevel& pRecursionLevel,
                                     bool& pIncludesSubItems) = 0;
  // Changes the style the caller filled in (from its canvas) for the cell of pObject.
  virtual void GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                const Ref<T>& pCurrentObject, TCustomStyleSettings& pStyles) = 0;
  virtual void SetSortColumn(const TShellColumnId& pColumn, TSignedSortDirection pDirection) = 0;
  virtual TShellColumnId GetSortColumn() = 0;
  virtual TSignedSortDirection GetSortDirection() = 0;
};

using IHierarchicalElementViewModelProvider = IViewModelProvider<IHierarchicalElement>;
using IHierarchicalObjectViewModelProvider = IViewModelProvider<IHierarchicalObject>;

// Numbers the groups of a list whose items are groups (such as groups of duplicates).
class IGroupIDGenerator : public virtual IInterface
{
public:
  // The number of the group pElement belongs to, from 0 in list order; -1 when it belongs
  // to none.
  virtual int GetGroupID(const Ref<IMetaDataFormatter>& pElement) = 0;
};

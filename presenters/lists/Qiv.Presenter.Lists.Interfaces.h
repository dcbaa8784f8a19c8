// The contracts of the list presenters towards the rest of the program: walking the rows
// of a list by mark state (exports, file operations, check commands), the selection, the
// age of the selection, sorting by a column, what an export reads of a list (its view
// model sorted like the list, its columns for a medium, the recursion level with the view
// states of its rows), and the result list a list shows. Header only.
//
// Threads: as each list presenter says (main thread, except the export support, which
// export threads may call).
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.ViewModel.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"

#include <QList>
#include <cstdint>
#include <functional>

// Which nodes a walk over a list visits.
enum TIterateNodes : uint8_t { inAllNodes, inNodesWithoutChildren, inNodesWithChildren };
QIV_ENUM_NAMES(TIterateNodes, "inAllNodes", "inNodesWithoutChildren", "inNodesWithChildren");

// Called for each element of a walk; setting pStop ends the walk.
using TIterateItemsProc = std::function<void(const Ref<IMetaDataFormatter>& pElement, bool& pStop)>;

// The rows of a list presenter by mark state, from the last row to the first.
class IListPresenterItems : public virtual IListPresenter
{
public:
  // pProgress may be nil.
  virtual void IterateItems(const TIterateItemsProc& pProcedureToCall, TMarkState pMarkState, TIterateNodes pKind,
                            const Ref<IQivProgressControl>& pProgress) = 0;
};

// A counter that grows with every change of a selection.
class ISelectionAge : public virtual IInterface
{
public:
  virtual int64_t GetSelectionAge() = 0;
};

// The selection of a list as its rows.
template <class T>
class ISelectable : public virtual IInterface
{
public:
  virtual QList<Ref<T>> GetSelectedItems() = 0;
  virtual int GetSelectedCount() = 0;
};

// Sorts a list by a column in the column's default direction.
template <class TColumn>
class ISortableBy : public virtual IInterface
{
public:
  virtual void SortBy(const TColumn& pColumn) = 0;
};

// What an export reads of a list: the view model with the list's sort, the recursion level
// (with the view states of the rows when pObject is given) and the columns of a medium.
template <class T>
class IExportInformationProvider : public virtual IInterface
{
public:
  virtual Ref<IViewModelProvider<T>> GetViewModelProvider() = 0;
  virtual TRecursionLevel GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                            const TExportSettings& pExportSettings) = 0;
  virtual Ref<IViewTypeColumns> GetColumnsForMedia(TMediaType pMediaType) = 0;
};

// A list whose rows are the items of a separate result list.
class IResultListPresenter : public virtual IInterface
{
public:
  virtual void SetResultList(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList) = 0;
  virtual Ref<ISimpleList<Ref<IHierarchicalObject>>> GetResultList() = 0;
};

class IExpression;

// A list whose selected entries become a file-search expression.
class ISearchExpressionExtractable : public virtual IInterface
{
public:
  virtual Ref<IExpression> ExtractSearchExpression() = 0;
  virtual bool CanExtractSearchExpression() = 0;
};

// A list that can expand or collapse all its groups (pValue > 0 expands).
class IExpandable : public virtual IInterface
{
public:
  virtual void ExpandAll(int pValue) = 0;
};

// TVizoZorerEvorizizuzPresenter<T>: the base of every presenter that shows part of a scanned
// tree or of a search result. On top of TPresenter<T> it follows the scan root of the shown
// object (subscribes to the root's element notifications when the shown object moves to
// another root, unsubscribes from the old one), refuses objects that are being removed,
// holds back notifications while the shown root scans (only tvoFinished passes), and gives
// the presenter its title from its id.
//
// Threads: as TPresenter<T>. SetCurrentHierarchicalObject may run on a notifying worker
// (removal of the shown object); subscribing and unsubscribing are thread-safe operations
// of the root's observable. DoUpdateElement reads the shown object and the root state
// without waiting.
#pragma once

#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.h"

#include <QString>
#include <cstdint>

// An object is being removed when it is an element whose folder states hold fsRemoving,
// or when its root is stopped (rsDisposed). An object without a root is not. Any thread.
bool IsBeingRemoved(const Ref<IInterface>& pObject);

template <class T>
class TVizoZorerEvorizizuzPresenter : public TPresenter<T>, public virtual IHasTitle
{
public:
  using TPresenter<T>::TPresenter;
  using TPresenter<T>::Update;

  // ---- titles
  // The display name of the presenter id, whatever the mark state (ENotImplemented for an
  // id without a title).
  QString GetTitle(TMarkState pMarkState) override;
  // Empty, whatever the mark state.
  QString GetDescription(TMarkState pMarkState) override;
  QString GetTitle() override { return GetTitle(ms_UnSpecified); }
  QString GetSubTitle() override { return GetDescription(ms_UnSpecified); }

  // The text of a column restricted by a filter column, in the settings' size format.
  static QString GetFilteredFormattedString(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pViewType,
                                            const TShellColumnId& pFilterViewType);

protected:
  // Shows nil instead of an object being removed; moves the root subscription when the
  // shown object's root changes.
  void SetCurrentHierarchicalObject(const Ref<T>& pObject) override;
  // tvoFinished always passes; others only while something is shown whose root exists and
  // does not scan (objects that are no IHierarchicalObject pass).
  void DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation) override;
};

// The number that the bar and percentage of an element show in the directory tree: the
// size change (in percent when the view shows percentages) for an element of a compared
// root while the settings show size changes, else the view's column; restricted by the
// settings' filter column. pIsSizeChange tells which.
int64_t GetDisplayedValue(const Ref<IHierarchicalElement>& pObject, bool& pIsSizeChange);

extern template class TVizoZorerEvorizizuzPresenter<IHierarchicalElement>;
extern template class TVizoZorerEvorizizuzPresenter<IHierarchicalObject>;

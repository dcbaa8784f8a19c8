// The list of failed items without widgets: the items a scan recorded an error on (or those
// a file operation could not handle) as a result list, shown by a result-list presenter with
// two columns, the path as shown and the error, sorted by path. The list dialog of the window
// puts the presenter's rows into a list view.
//
// Threads: Collect on any thread; the presenter on the main thread.
#pragma once

#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include <QString>

class TScanErrorListCore
{
public:
  TScanErrorListCore() = delete;

  // The presenter id of the list dialog.
  static constexpr TPresenterID cPresenterID{0x0317B356, 0xD0A6, 0x4EED, 0x9B, 0xDA, 0xDC,
                                             0x2C,       0x92,   0xDD,   0xE9, 0x50};

  // A new observable list of the items of pErrors' error collection (empty for nil).
  static Ref<ISimpleList<Ref<IHierarchicalObject>>> Collect(const Ref<IScanErrorProvider>& pErrors);
  static Ref<ISimpleList<Ref<IHierarchicalObject>>> Collect(const THierarchicalObjects& pItems);
  // "Errors detected within the last scan."
  static QString ScanMessage();
  // The path as shown, then the error.
  static Ref<IViewTypeColumns> ErrorColumns();
  // A presenter over pList with pColumns (nil: ErrorColumns), filled and sorted by path.
  static Ref<TQivResultListPresenter<IHierarchicalObject>>
  CreatePresenter(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pList,
                  const Ref<IViewTypeColumns>& pColumns = nullptr);
};

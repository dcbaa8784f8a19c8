// The start of the file search window: it runs in a process of its own, the program's own
// executable started again with "/SEARCH". The window that starts it may prepare one
// search in the search settings file first, which the new process then opens with. The
// search window's core implements it; the main window resolves it from the service
// container. Header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"

class IFileSearchStarter : public virtual IInterface
{
public:
  // Prepares the settings file when pSearchType is not the empty id (pSearchOptions, a
  // search of the search settings, becomes its one active search; other objects leave the
  // searches as they are), then starts the process with the paths of pHierarchicalElement
  // (may be nil), running the search at once with pRunSearch. Does not wait for the
  // process; true when it was started. Main thread.
  virtual bool StartFileSearch(const Ref<IHierarchicalElement>& pHierarchicalElement,
                               const Ref<IInterface>& pSearchOptions, const TPresenterID& pSearchType,
                               bool pRunSearch) = 0;
};

// TFolderNameSearch: the search by name over one folder and everything below it, as the
// shell's search box runs it. It is the program's own file search (TSearch) with settings
// and result lists of its own, on the search's private pool. There is no search index: every
// run walks the folder anew. A query without "*" or "?" finds the names that contain it, one
// with them the names it matches as a mask; letter case is ignored; files and folders are
// found alike.
//
// A new Start stops the run before it, and only the newest run's end is announced, so a
// slow older run never overwrites a newer one's results.
//
// Threads: Start, Stop and OnFinished on the main thread; the walk runs on the pool.
#pragma once

#include "core/base/Qiv.Core.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Search.Interfaces.h"

#include <QString>
#include <functional>
#include <memory>

class IScanRoots;
class TSearch;

class TFolderNameSearch
{
public:
  // The results of the run and whether it was stopped before its end.
  using TOnFinished = std::function<void(const Ref<TSearchResults>& pResults, bool pStopped)>;

  TFolderNameSearch();
  // Stops a run that is still going (its end is no longer announced) and disposes the
  // roots the runs searched under.
  ~TFolderNameSearch();
  TFolderNameSearch(const TFolderNameSearch&) = delete;
  TFolderNameSearch& operator=(const TFolderNameSearch&) = delete;

  // Stops the run before and starts one for pQuery over pFolder; false (and nothing
  // started) for a blank query or an empty folder.
  bool Start(const QString& pQuery, const QString& pFolder);
  // Stops the current run; its end is not announced.
  void Stop();
  bool IsRunning() const;
  // The result list of the newest run (growing while it runs); nil before the first.
  Ref<TSearchResults> Results() const { return fResults; }
  // The scan errors of the newest run (unreadable folders); nil before the first.
  Ref<TSearchResults> Errors() const;

  // The condition of a query on the name column.
  static Ref<IExpression> NameCondition(const QString& pQuery);

  TOnFinished OnFinished;

private:
  void Finished(unsigned pRun);

  Ref<TSearch> fSearch;
  // The roots every run of this object searches under, kept for their rows; a roots list
  // and its roots hold each other, so the list is disposed with this object.
  Ref<IScanRoots> fRoots;
  Ref<TSearchResults> fResults;
  int fCookie = 0;
  unsigned fRun = 0;
  // Lets the search's state handler reach this object while it exists.
  std::shared_ptr<TFolderNameSearch*> fSelf;
};

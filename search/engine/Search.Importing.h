// The import of a path list (the text the path-list exporter writes: one full path per
// line; a duplicate group as its name line followed by its members indented by three
// blanks) as the results of a search, without walking any folder. A plain list becomes
// the result list of a new search id titled with the file's name; a list with groups
// becomes groups of the duplicates search. Optionally every row is first checked for
// existence on its root; what no longer exists becomes a scan error.
//
// The file is read whole before anything is shown: a line longer than 64 KiB, a file
// that is not a regular file or cannot be read, and an encoding the reader does not know
// are reported as a clear error, and nothing of the file is imported.
//
// Threads: DoWork runs on the main thread (the caller's). The existence checks run on the
// item's own pool and add rows from its threads; the end (state ssFinished, the work-done
// handler) comes on the main thread.
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.Threading.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"
#include "model/Qiv.Search.Interfaces.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

// The search window as the import sees it: gives the presenter of a search id, making it
// with pTitle when there is none (an empty title: the presenter's own). Main thread.
class IPresenterProvider : public virtual IInterface
{
public:
  virtual Ref<IInterface> GetPresenter(const TPresenterID& pID, const QString& pTitle) = 0;
};

// An import of paths into a search.
class IImportWorkItem : public virtual IInterface
{
public:
  // The search id the rows were imported into; null before (or without) an import.
  virtual TPresenterID GetPresenterID() = 0;
};

// One line of a path list as the import reads it.
struct TPathListLine
{
  QString Text;          // trimmed and unquoted; never empty
  bool Indented = false; // began with three blanks: a member of a group
};

class TFileSearchImportWorkItem : public TBasicWorkItem, public virtual IImportWorkItem
{
public:
  // The longest line read, in bytes of the file (its line break not counted).
  static constexpr qsizetype cMaxLineBytes = 64 * 1024;

  // pPresenterProvider may be nil (no presenter is asked for). pOnWorkDone runs on the
  // main thread once the rows are in the result list.
  TFileSearchImportWorkItem(const QString& pFileName, const Ref<IPresenterProvider>& pPresenterProvider,
                            bool pExcludeNonExistingPaths, const TWorkDoneEvent& pOnWorkDone);

  // The import; call on the main thread. A file that cannot be read shows its error and
  // ErrorText tells it; a file without a path line shows "No files imported". In both
  // cases no search is made and the work-done handler is not called.
  void DoWork() override;
  TPresenterID GetPresenterID() override;

  // The search that carries the rows, nil when none was made.
  Ref<ISearch> GetSearch();
  // Why the file was not imported; empty when it was read.
  QString ErrorText() const { return fErrorText; }

  // The non-empty lines of the path list pFileName, in file order. Raises EOSError when
  // the file cannot be opened or read or is no regular file, and Exception for a line
  // longer than cMaxLineBytes or an encoding that is not read. Reading stops early (with
  // the lines so far) once pProgress is cancelled; pProgress may be nil.
  static QList<TPathListLine> ReadPathList(const QString& pFileName, const Ref<IQivProgressControl>& pProgress);

private:
  // The rows of the lines: plain rows and groups in file order, unresolved items apart.
  void MakeRows(const QList<TPathListLine>& pLines, const Ref<IMatchReason>& pReason);
  // The search for fPresenterID, registered with the container; made once.
  void EnsureSearch();
  void ProcessCandidates();
  void AddToResults(const Ref<IHierarchicalObject>& pItem);
  void AddToScanErrors(const Ref<IHierarchicalObject>& pItem);
  void AllWorkItemsDone(bool pCancelled);
  void StepProgress(const QString& pLine2);

  const QString fFileName;
  const Ref<IPresenterProvider> fPresenterProvider;
  const bool fExcludeNonExistingPaths;
  Ref<IQivProgressControl> fProgressDialog;
  TPresenterID fPresenterID;
  Ref<ISearch> fSearch;
  Ref<IWorkerThreadPool> fThreadPool;
  QList<Ref<IHierarchicalObject>> fCandidatesList;
  QList<Ref<IHierarchicalObject>> fUnresolved;
  QString fErrorText;
  std::mutex fLock;                         // guards the two fields below (worker threads)
  QSet<IHierarchicalObject*> fAddedParents; // groups already in the result list
};

// The result list of the duplicate search without its control: a two-level tree of one row
// per group of duplicates (TDuplicatesGroup) with the group's files as child rows.
// - TDuplicateSearchPresenter: the marking rules of groups (check all but the newest, keep
//   one file unchecked, mark the copies outside a folder), the byte-by-byte verification
//   of groups, and the deduplication by links of the marked files (TDeduplicationRun).
//   Its confirmation and result dialogs come with the search window: a run without a user
//   deduplicates without asking, on the caller's thread; a run with a user needs
//   ShowDeduplicationDialog's consent, which nothing gives before the window exists.
// - TDuplicatesSearchViewModelProvider: the group number column and the summary line that
//   tells what a deduplication would remove.
//
// Threads: main thread (the list tree's). A deduplication without a user runs its work
// items one after another on the calling thread; with a user they run on a pool of one
// thread, each one's results are collected on the main thread, and the end of the run is
// handled there after them.
#pragma once

#include "presenters/viewmodels/Qiv.ViewModels.Search.h"
#include "search/engine/Search.Deduplication.h"
#include "windows/search/Search.Presenters.h"

#include <functional>

enum TCheckAmount : uint8_t { allBut, only, uncheck };
enum TCheckSpecification : uint8_t { newest, oldest, first, last };

class IDuplicateSearchPresenter : public virtual IFileSearchPresenter
{
public:
  // Verifies every selected group byte for byte; files without an equal partner leave
  // their group. Answers the number of files taken out of groups (also shown).
  virtual int CompareSelectedDupGroupBytewise() = 0;
  virtual void Check(TCheckAmount pAmount, TCheckSpecification pSpecification, TMarkState pMarkState) = 0;
  // For every group with a file strictly inside pFolder: its files outside pFolder with
  // mark state pMarkState get the check pValue.
  virtual void CheckDuplicatesOutsideFolder(const QString& pFolder, bool pValue, TMarkState pMarkState) = 0;
  // Replaces the files of pMarkState by links to the file each group keeps.
  virtual void DeduplicateFiles(TMarkState pMarkState) = 0;
};

class TDuplicatesSearchViewModelProvider : public TSearchViewModelProvider
{
public:
  // pDeduplicationSummary is asked each time a summary line is made; pGroupIdGenerator
  // may be nil (no group numbers).
  TDuplicatesSearchViewModelProvider(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList,
                                     const QString& pTitle, const Ref<ISearchResultSummary>& pResultSummary,
                                     std::function<Ref<ISearchResultSummary>()> pDeduplicationSummary,
                                     IGroupIDGenerator* pGroupIdGenerator);

  // vt_GroupID: the row's group number, empty when negative; any other column inherited.
  QString GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                  const Ref<IHierarchicalObject>& pCurrentObject, const TSizeFormat& pSizeFormat) override;
  // ms_UnSpecified: inherited; otherwise the inherited text, " - " and "Deduplication will
  // remove {0} duplicates ({1})" with the deduplication summary's figures of the state.
  QString GetTitle(TMarkState pMarkState) override;

  void SetGroupIdGenerator(IGroupIDGenerator* pGenerator) { fGroupIdGenerator = pGenerator; }
  void SetDeduplicationSummary(std::function<Ref<ISearchResultSummary>()> pSummary)
  {
    fDeduplicationSummary = std::move(pSummary);
  }

private:
  std::function<Ref<ISearchResultSummary>()> fDeduplicationSummary;
  IGroupIDGenerator* fGroupIdGenerator; // not owned: the presenter that owns this provider
};

class TDuplicateSearchPresenter : public TFileSearchPresenter,
                                  public virtual IDuplicateSearchPresenter,
                                  public virtual IGroupIDGenerator
{
  using TInherited = TFileSearchPresenter;

public:
  explicit TDuplicateSearchPresenter(const TSearchPresenterCreationParams& pParams);

  int CompareSelectedDupGroupBytewise() override;
  void Check(TCheckAmount pAmount, TCheckSpecification pSpecification, TMarkState pMarkState) override;
  void CheckDuplicatesOutsideFolder(const QString& pFolder, bool pValue, TMarkState pMarkState) override;
  void DeduplicateFiles(TMarkState pMarkState) override;

  // Every group with more than one file and none unchecked: its first file is unchecked.
  void EnsureOneUncheckedDuplicate();
  // The tree's check of pNode (a file row) to pChecked, with EnsureOneUncheckedDuplicate
  // on: checking the last unchecked file of its group unchecks the file after it (the
  // first when it is the last). The group row follows its files.
  void SetFileChecked(PVirtualNode pNode, bool pChecked);
  // Locks pNode (a file row: unchecked, and no check reaches it) or lifts its lock
  // (unchecked); the group row follows its files.
  void SetFileLocked(PVirtualNode pNode, bool pLocked);
  // Verifies the files pFiles (one group's, in order) against the first (which leaves the
  // list when it cannot be opened):
  // files that differ from it leave the group and are verified among themselves (with
  // pCreateNew their equal ones form a group of their own, named after the first); a file
  // without any equal partner leaves the list; a file that cannot be opened stays as it
  // is. Answers the number of files taken out of groups for good.
  int VerifyFiles(THierarchicalObjects pFiles, bool pCreateNew);
  // Takes pItem out of the list: a group with its files; a file out of its group, and the
  // group too when one file is left.
  void RemoveFromView(const Ref<IHierarchicalObject>& pItem);
  // A new summary: for ms_All, ms_Selected and ms_Checked, the files of every group with
  // that mark state, one file of a group that matches whole left out.
  Ref<ISearchResultSummary> GetDeduplicationInformation();
  // Whether a deduplication of pMarkState may start: a run without a user always may;
  // otherwise the confirmation the window sets (none yet: no).
  virtual bool ShowDeduplicationDialog(TMarkState pMarkState);
  void SetDeduplicationConfirmation(std::function<bool(TMarkState)> pConfirm) { fConfirm = std::move(pConfirm); }
  bool DeduplicationRunning() const { return fDeduplicationRun != nullptr; }
  // The last run's results (until the next run).
  const THierarchicalObjects& LastDeduplicated() const { return fLastDeduplicated; }
  const THierarchicalObjects& LastDeduplicationErrors() const { return fLastErrors; }
  const QString& LogFileName() const { return fLogFileName; }

  int GetGroupID(const Ref<IMetaDataFormatter>& pElement) override;
  TMetaDataArray GetDefaultAvailableMetaData() const override;
  TMetaDataArray GetDefaultVisibleMetaData() const override;
  // For cmCSV the group number comes first, so that a spreadsheet can sort the files by
  // group; other media as inherited.
  Ref<IViewTypeColumns> GetColumnsForMedia(TMediaType pMediaType) override;

  // The group nodes, in list order, and the file nodes of one.
  QList<PVirtualNode> GroupNodes() const;
  static QList<PVirtualNode> FileNodes(PVirtualNode pGroup);

protected:
  // A group's node gets its files' nodes below it.
  void NodeAdded(PVirtualNode pNode) override;
  // Selecting a group row selects its file rows too (not while the tree is updating).
  void AddToSelection(PVirtualNode pNode) override;

private:
  void SetNodeChecked(PVirtualNode pNode, bool pChecked);
  // The group row's state from its files: checked, unchecked or mixed.
  void UpdateGroupCheckState(PVirtualNode pGroup);
  void DeduplicationFinished(bool pCancelled);

  std::unique_ptr<TDeduplicationRun> fDeduplicationRun;
  // Assigned while a run with a user is active.
  Ref<IWorkerThreadPool> fDeduplicationThreadPool;
  QString fLogFileName;
  THierarchicalObjects fLastDeduplicated;
  THierarchicalObjects fLastErrors;
  std::function<bool(TMarkState)> fConfirm;
};

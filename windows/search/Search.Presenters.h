// The presenters of the search window without their controls:
// - IFileSearchPresenterManager / TFileSearchPresenterManager: the window's presenter
//   manager. It follows the result collection of the search container: a result list
//   made under a search id is bound to the list presenter of that id, a list removed is
//   unbound. It totals the found, checked and selected results of any set of searches.
// - TFileSearchPresenter: the list of one search's results, holding the search's
//   definition (title, condition, paths, flags) and the columns a search list offers.
// - FileSearchStatusText: the text of the search window's status bar.
//
// Threads: main thread; the collection reports its lists on the thread that makes them
// (a search's start, on the main thread).
#pragma once

#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "model/Qiv.Search.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"
#include "presenters/viewmodels/Qiv.ViewModels.SearchSummary.h"
#include "search/settings/Search.Options.h"

#include <functional>

using IObjectPresenterManager = IPresenterManager<IHierarchicalObject>;

class IFileSearchPresenterManager : public virtual IObjectPresenterManager
{
public:
  // A new summary with the totals of the search lists of pSearchTypes (all of them when
  // empty) over ms_Checked, ms_Selected and ms_All; ids without a search list add nothing.
  virtual Ref<ISearchResultSummary> GetSummaryInformation(const TPresenterIDs& pSearchTypes) = 0;
};

// What a search list is made with.
struct TSearchPresenterCreationParams
{
  QString Title;
  TPresenterID PresenterID;
  Ref<IObjectPresenterManager> PresenterManager;
  // Raised when the search's definition is edited.
  std::function<void()> OnChange;

  static TSearchPresenterCreationParams Create(const QString& pTitle, const TPresenterID& pPresenterID,
                                               const Ref<IObjectPresenterManager>& pPresenterManager,
                                               std::function<void()> pOnChange = {})
  {
    return {pTitle, pPresenterID, pPresenterManager, std::move(pOnChange)};
  }
};

// A search list answers the totals of its results.
class IFileSearchPresenter : public virtual IInterface
{
public:
  virtual Ref<ISearchResultSummary> GetResultSummary() = 0;
};

class IHasFileMatchOptions : public virtual IInterface
{
public:
  // Copies every value of pOptions into the presenter's own definition.
  virtual void SetFileMatchOptions(const Ref<TKRVFileMatchOptions>& pOptions) = 0;
  // The presenter's own definition (not a copy).
  virtual Ref<TKRVFileMatchOptions> GetFileMatchOptions() = 0;
};

class TFileSearchPresenterManager : public TBaseZORPresenterManager<IHierarchicalObject>,
                                    public virtual IFileSearchPresenterManager,
                                    public virtual IObserver<TPresenterID>
{
  using TInherited = TBaseZORPresenterManager<IHierarchicalObject>;

public:
  // Follows the result collection of pContainer (the process's search container when
  // nil).
  explicit TFileSearchPresenterManager(IPresenterView* pView, const Ref<ISearchContainer>& pContainer = nullptr);

  // The collection's report for pValue: tvoAdd binds the list it now holds to the
  // presenter of that id, tvoRemove unbinds it; ids without a list presenter are passed
  // over.
  void Update(const TPresenterID& pValue, TElementOperation pOperation) override;
  Ref<ISearchResultSummary> GetSummaryInformation(const TPresenterIDs& pSearchTypes) override;
  // Stops following the collection, then the base's disposal (every presenter).
  void Dispose() override;

private:
  Ref<ISearchContainer> fContainer;
  Ref<IObservable<TPresenterID>> fCollection;
};

class TFileSearchPresenter : public TQivResultListPresenter<IHierarchicalObject>,
                             public virtual IFileSearchPresenter,
                             public virtual IHasFileMatchOptions,
                             public virtual IFolderSelectable,
                             public virtual IUICommandInvokable
{
  using TInherited = TQivResultListPresenter<IHierarchicalObject>;

public:
  explicit TFileSearchPresenter(const TSearchPresenterCreationParams& pParams);

  // The title of the search's definition.
  QString GetTitle(TMarkState pMarkState) override;
  // Renaming names the search.
  bool CanRename() const override { return true; }
  void Rename(const QString& pNewName) override;

  void SetFileMatchOptions(const Ref<TKRVFileMatchOptions>& pOptions) override;
  Ref<TKRVFileMatchOptions> GetFileMatchOptions() override { return fMatchOptions; }
  // A new summary: the found items of the bound result list, and the checked and selected
  // rows of the list.
  Ref<ISearchResultSummary> GetResultSummary() override;

  // ---- the selected rows as a target of file commands
  THierarchicalObjects GetSelectedObjects() override { return TInherited::GetSelectedObjects(); }
  int GetSelectedCount() override { return TInherited::GetSelectedCount(); }
  // Runs pOperation on the selected rows without rows below them (in view order) through
  // the operations of their targets (TMetaRootOperations), whose end reaches the handler of
  // SetOnCommandFinished. False without such a row, for copy or cut of more than 10,000
  // rows, and in read-only mode for every command but open, explore, properties and copy
  // path.
  bool InvokeCommandOnSelected(const TShellCommand& pOperation) override;
  int GetSelectionCount() override { return GetSelectedCount(); }
  // A window's view shows the menu; headless there is none.
  void ShowContextMenu(const QPoint& pPoint) override { (void)pPoint; }
  // What hears the end of a command on the selection (any thread); the window's core takes
  // what was deleted out of every result list.
  void SetOnCommandFinished(TOnOperationFinishedEvent pHandler) { fOnCommandFinished = std::move(pHandler); }
  // The most rows a copy or cut to the clipboard takes.
  static constexpr qsizetype cMaxClipboardItems = 10000;

  // The columns a search list offers: those of a result list, then the match reason and
  // the two checksums.
  static TMetaDataArray DefaultAvailableMetaData();
  // Name, folder, size and last change.
  static TMetaDataArray DefaultVisibleMetaData();
  TMetaDataArray GetDefaultVisibleMetaData() const override { return DefaultVisibleMetaData(); }
  TMetaDataArray GetDefaultAvailableMetaData() const override { return DefaultAvailableMetaData(); }

protected:
  // A search list with a view model of its own kind (the duplicates list).
  TFileSearchPresenter(const TSearchPresenterCreationParams& pParams,
                       const Ref<IViewModelProvider<IHierarchicalObject>>& pViewModelProvider);

private:
  const TPresenterID fSearchID;
  std::function<void()> fOnChange;
  Ref<TKRVFileMatchOptions> fMatchOptions;
  TOnOperationFinishedEvent fOnCommandFinished;
};

// The status bar's text: while the search of the last visible search list runs, its
// status information, after "N thread(s) running" while its pool has active threads;
// otherwise empty.
QString FileSearchStatusText(const Ref<IObjectPresenterManager>& pManager, const Ref<ISearchContainer>& pContainer,
                             IPresenterView* pView);

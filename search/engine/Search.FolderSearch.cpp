/*
 * Runs one name search at a time over a folder, on a TSearch with options and result lists of its
 * own. Start first ends the run before it, takes a new number from fRun and hands that number to
 * the state handler. The handler posts the end to the main thread, where Finished drops it unless
 * the number is still the newest, and else calls OnFinished. The handler reaches the object only
 * through the shared cell fSelf.
 */
#include "search/engine/Search.FolderSearch.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "expressions/Qiv.Expressions.h"
#include "scanning/Qiv.Roots.List.h"
#include "search/engine/Search.Threads.h"
#include "search/settings/Search.Options.h"

namespace {

// The id of the one search a run holds.
const TPresenterID cFolderNameSearchID{QStringLiteral("{6F0C52B1-3E7A-4D49-A2C4-9B17E05D8F31}")};

} // namespace

TFolderNameSearch::TFolderNameSearch()
    : fRoots(Make<TDSMCustomRoots>())
    , fSelf(std::make_shared<TFolderNameSearch*>(this))
{
}

// The cell is emptied before anything else, so an end still queued on the main thread finds null
// and leaves the destroyed object alone. The roots go last, after the run that uses them was told
// to stop.
TFolderNameSearch::~TFolderNameSearch()
{
  *fSelf = nullptr;
  Stop();
  if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(fRoots))
    lDisposable->Dispose();
}

Ref<IExpression> TFolderNameSearch::NameCondition(const QString& pQuery)
{
  const QString lQuery = pQuery.trimmed();
  const bool lMask = lQuery.contains(QLatin1Char('*')) || lQuery.contains(QLatin1Char('?'));
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      lQuery, lMask ? TStringOperator::Matches : TStringOperator::Contains, Own(vt_Name), false, false, false));
}

bool TFolderNameSearch::Start(const QString& pQuery, const QString& pFolder)
{
  // Comes before the arguments are checked, so a blank query also ends the running search;
  // fResults then keeps the list of that earlier run.
  Stop();
  if (pQuery.trimmed().isEmpty() || pFolder.isEmpty())
    return false;
  Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->ScanPaths = {pFolder};
  Ref<TKRVFileMatchOptions> lMatch = Make<TKRVFileMatchOptions>(true);
  lMatch->ExpressionTree = NameCondition(pQuery);
  lMatch->FilesAndFolders = ffFilesAndFolders;
  lMatch->SearchPaths = {pFolder};
  lOptions->AddCustomSearch(cFolderNameSearchID, lMatch);
  Ref<TSearchCollection> lResults = Make<TSearchCollection>(
      []() -> Ref<TSearchResults> { return TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList(); });
  fResults = lResults->GetItem(cFolderNameSearchID);

  const unsigned lRun = ++fRun;
  fSearch = Make<TSearch>();
  fSearch->SetOwnRun(lOptions, lResults);
  fSearch->SetSearchRoots(fRoots);
  // The state arrives on any thread; the end is taken on the main thread, and only for the
  // newest run.
  const std::shared_ptr<TFolderNameSearch*> lSelf = fSelf;
  fCookie = fSearch->OnStateChanged().Add([lSelf, lRun](const Ref<IInterface>&, TSearchState pState) {
    if (pState != ssFinished)
      return;
    QueueOnMainThread([lSelf, lRun] {
      if (TFolderNameSearch* lSearch = *lSelf)
        lSearch->Finished(lRun);
    });
  });
  fSearch->Start({cFolderNameSearchID});
  return true;
}

void TFolderNameSearch::Finished(unsigned pRun)
{
  if (pRun != fRun || !fSearch)
    return;
  const bool lStopped = fSearch->IsCancellationRequested();
  if (OnFinished)
    OnFinished(fResults, lStopped);
}

void TFolderNameSearch::Stop()
{
  // Raised even without a search, and before the handler is removed: an end that is already queued
  // carries the old number and is dropped by Finished.
  ++fRun;
  if (!fSearch)
    return;
  Ref<TSearch> lSearch = std::move(fSearch);
  lSearch->OnStateChanged().Remove(fCookie);
  fCookie = 0;
  if (lSearch->GetState() == ssSearching)
    lSearch->Stop();
}

bool TFolderNameSearch::IsRunning() const
{
  return fSearch && fSearch->GetState() == ssSearching;
}

Ref<TSearchResults> TFolderNameSearch::Errors() const
{
  return fSearch ? fSearch->GetScanErrors() : nullptr;
}

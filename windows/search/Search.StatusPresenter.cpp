/*
 * Pushes two status texts to a callback, at once when a search starts or ends and from a repeating
 * timer in between. Each path runs through UpdateElement, which stores both texts before calling
 * the sink, so the getters already return the new values inside it.
 */
#include "windows/search/Search.StatusPresenter.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.SearchTypes.h"

#include <QTimer>

TFileSearchStatusPresenter::TFileSearchStatusPresenter(Ref<IFileSearchPresenterManager> pManager,
                                                       Ref<ISearchContainer> pContainer, IPresenterView* pView,
                                                       std::function<TPresenterID()> pShownSearch, TStatusSink pSink,
                                                       QObject* pParent)
    : QObject(pParent)
    , fManager(std::move(pManager))
    , fContainer(std::move(pContainer))
    , fView(pView)
    , fShownSearch(std::move(pShownSearch))
    , fSink(std::move(pSink))
    , fUpdateTimer(new QTimer(this))
{
  fUpdateTimer->setInterval(cUpdateIntervalMs);
  connect(fUpdateTimer, &QTimer::timeout, this, &TFileSearchStatusPresenter::UpdateElement);
}

void TFileSearchStatusPresenter::SearchStarted()
{
  // QTimer::start on an active timer restarts its interval, so a repeated call must not delay the
  // next tick.
  if (!fUpdateTimer->isActive())
    fUpdateTimer->start();
  UpdateElement();
}

void TFileSearchStatusPresenter::SearchEnded()
{
  // No tick follows the stop, so the direct refresh shows the final state.
  fUpdateTimer->stop();
  UpdateElement();
}

bool TFileSearchStatusPresenter::UpdateTimerActive() const
{
  return fUpdateTimer->isActive();
}

void TFileSearchStatusPresenter::UpdateElement()
{
  // Without a manager the old texts stay and the sink is not called.
  if (!fManager)
    return;
  fStatusText = FileSearchStatusText(fManager, fContainer, fView);
  const Ref<ISearchResultSummary> lSummary =
      fManager->GetSummaryInformation({fShownSearch ? fShownSearch() : TPresenterID()});
  const int64_t lCount = lSummary ? lSummary->NumberOfItems(ms_All) : 0;
  fCountText = lCount > 0 ? ResStr("%1 objects").arg(TSearchWindowTypes::ResultCountText(lCount)) : QString();
  if (fSink)
    fSink(fStatusText, fCountText);
}

// TFileSearchStatusPresenter: what the search window's status bar shows, without the bar:
// the status text (FileSearchStatusText: the running search's status information, with
// its number of running threads) and the number of results of the search shown, handed
// to the bar's sink. Its timer (cUpdateIntervalMs) refreshes both while a search runs: on
// from SearchStarted (the search container reports ssSearching) until SearchEnded (stopped,
// discarded or finished); UpdateElement refreshes at once.
//
// Threads: main thread (the timer is the window's).
#pragma once

#include "model/Qiv.PresenterIDs.h"
#include "model/Qiv.Search.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QObject>
#include <QString>
#include <functional>

class IFileSearchPresenterManager;
class QTimer;

class TFileSearchStatusPresenter : public QObject
{
public:
  static constexpr int cUpdateIntervalMs = 1000;

  // The bar: the status text and the count text ("N objects", empty without results).
  using TStatusSink = std::function<void(const QString& pStatusText, const QString& pCountText)>;
  // pShownSearch names the search whose results are counted; pView answers which lists are
  // on screen (the status text follows the last visible one).
  TFileSearchStatusPresenter(Ref<IFileSearchPresenterManager> pManager, Ref<ISearchContainer> pContainer,
                             IPresenterView* pView, std::function<TPresenterID()> pShownSearch, TStatusSink pSink,
                             QObject* pParent = nullptr);

  void SearchStarted();
  void SearchEnded();
  // Computes both texts and hands them to the bar.
  void UpdateElement();

  bool UpdateTimerActive() const;
  QTimer* UpdateTimer() const { return fUpdateTimer; }
  const QString& StatusText() const { return fStatusText; }
  const QString& CountText() const { return fCountText; }

private:
  Ref<IFileSearchPresenterManager> fManager;
  Ref<ISearchContainer> fContainer;
  IPresenterView* fView;
  std::function<TPresenterID()> fShownSearch;
  TStatusSink fSink;
  QTimer* fUpdateTimer;
  QString fStatusText;
  QString fCountText;
};

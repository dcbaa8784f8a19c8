// The one-time question of the main window whether to switch on a statistic that a shown
// view needs (extensions for the extension list and pie, owners for the user list and pie,
// file ages for the age-of-files chart). The form asks after every refresh of its views;
// while the current scan has not counted a file yet, the question waits and comes again
// every cRetryDelayMs. Each statistic is asked at most once (the settings remember it).
//
// Owned by the form (a child QObject; a pending retry goes with it). Threads: main thread.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"

#include <QObject>
#include <functional>

class IPresenterView;
class TGlobalOptions;

class TMainFormStatisticsQuestion : public QObject
{
  Q_OBJECT

public:
  static constexpr int cRetryDelayMs = 300;

  // What the form answers: its current element (nil for none), its views' visibility,
  // whether it is shown, and the full refresh of its views after a statistic was switched
  // on. pView and pSettings are not owned.
  struct TForm
  {
    std::function<Ref<IHierarchicalElement>()> CurrentElement;
    IPresenterView* View = nullptr;
    std::function<bool()> Visible;
    std::function<void()> RefreshViewsFull;
  };

  TMainFormStatisticsQuestion(QObject* pOwner, TForm pForm, TGlobalOptions* pSettings);

  // Asks for the statistics the shown views lack (see above).
  void AskForStatistics();
  // Whether a retry waits.
  bool RetryPending() const { return fRetryPending; }

  // The ids of pIDs whose views pView shows, in their order, each once.
  static TPresenterIDs VisiblePresenterIDs(const TPresenterIDs& pIDs, IPresenterView& pView);

private:
  const TForm fForm;
  TGlobalOptions* const fSettings;
  bool fRetryPending = false;
};

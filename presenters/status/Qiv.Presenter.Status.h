// The presenters that show facts about the main window's shown object rather than a list:
// - TStatusPresenter: the base. It takes only the notifications of the shown object, and
//   refreshes its status when the shown object is replaced and when that object's scan
//   finishes.
// - TStatusBarPresenter: writes panels 0 to 3 of the main window's status bar (free space;
//   scan state, file count or view limitation with the scan's progress; errors, excluded
//   items or the selection's value; the application's hint or the volume's cluster size
//   and file system) and follows multi-selections of the visible views.
//
// The bar is reached through IStatusBarView: a window hands its status bar's adapter, a
// run without a window the headless one, which only keeps the panels' texts.
//
// Threads: notifications and merged updates arrive on any thread; UpdateStatus and the
// selection notification move themselves to the main thread (queued, never waited for),
// where the bar is written.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include <QList>
#include <QString>
#include <functional>

// The panels of a status bar by index. Indexes beyond GetPanelCount are ignored. Main thread.
class IStatusBarView : public virtual IInterface
{
public:
  virtual int GetPanelCount() = 0;
  virtual QString GetPanelText(int pIndex) = 0;
  virtual void SetPanelText(int pIndex, const QString& pText) = 0;
  virtual QString GetPanelHint(int pIndex) = 0;
  virtual void SetPanelHint(int pIndex, const QString& pHint) = 0;
  // A fraction from 0 to 1 drawn inside the panel; negative: none.
  virtual void SetPanelProgress(int pIndex, double pFraction) = 0;
  // No handler: the panel is plain again (pImageIndex and pFormatAsLink still apply).
  virtual void SetPanelClickHandler(int pIndex, std::function<void()> pHandler, int pImageIndex,
                                    bool pFormatAsLink) = 0;
  // Back to a plain panel: no hint, image, progress or click handler.
  virtual void ResetPanel(int pIndex) = 0;
};

// A status bar without a window: the panels' texts, hints, progress and click handlers.
class THeadlessStatusBarView : public TInterfacedObject, public virtual IStatusBarView
{
public:
  struct TPanel
  {
    QString Text;
    QString Hint;
    double Progress = -1;
    std::function<void()> OnClick;
    int ImageIndex = -1;
    bool Link = false;
  };

  explicit THeadlessStatusBarView(int pPanelCount = 4);

  int GetPanelCount() override { return int(fPanels.size()); }
  QString GetPanelText(int pIndex) override;
  void SetPanelText(int pIndex, const QString& pText) override;
  QString GetPanelHint(int pIndex) override;
  void SetPanelHint(int pIndex, const QString& pHint) override;
  void SetPanelProgress(int pIndex, double pFraction) override;
  void SetPanelClickHandler(int pIndex, std::function<void()> pHandler, int pImageIndex, bool pFormatAsLink) override;
  void ResetPanel(int pIndex) override;
  // A copy of the panel; an empty one beyond the count.
  TPanel Panel(int pIndex) const;

private:
  QList<TPanel> fPanels;
};

// The selection notification the lists (ISelectionObservable) send.
using ISizeDataSelectableObserver = IObserver<Ref<ISelectable<IBasicSizeData>>>;

class TStatusPresenter : public TVizoZorerEvorizizuzPresenter<IHierarchicalElement>
{
  using TInherited = TVizoZorerEvorizizuzPresenter<IHierarchicalElement>;

public:
  // pRoots is accepted and not used. Takes only the shown object's notifications.
  TStatusPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                   const TPresenterID& pPresenterID, const Ref<IObservable<Ref<IHierarchicalRoot>>>& pRoots);

  using TInherited::Update;
  // The inherited Update, then UpdateStatus with the level.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

protected:
  // Nothing while nothing is shown; the shown object's tvoFinished refreshes at ualFull;
  // the rest as the base.
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;

  // Set to 0 at creation; not read here.
  int64_t fUpdateTickCount = 0;
};

class TStatusBarPresenter : public TStatusPresenter, public virtual ISizeDataSelectableObserver
{
  using TInherited = TStatusPresenter;

public:
  // The image index of the error panel's link.
  static constexpr int cErrorImageIndex = 41;

  // Subscribes to the selection of every registered presenter that offers one (visible or
  // not). pOnExclude runs on a click on the excluded-items panel, pOnLimit on a click on
  // the file-count panel while the view is limited; pOnShowErrors on a click on the error
  // panel (a window shows the root's scan errors there). Any of them may be empty.
  TStatusBarPresenter(const Ref<IStatusBarView>& pStatusBar,
                      const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                      const TPresenterID& pPresenterID, const Ref<IObservable<Ref<IHierarchicalRoot>>>& pRoots,
                      std::function<void()> pOnExclude, std::function<void()> pOnLimit,
                      std::function<void(const Ref<IHierarchicalRoot>&)> pOnShowErrors = nullptr);

  // Unsubscribes from the selections and lets go of the bar.
  void Dispose() override;

  using TInherited::Update;
  using TInherited::UpdateElement;
  // ---- ISizeDataSelectableObserver: a selection of an observed view changed.
  void Update(const Ref<ISelectable<IBasicSizeData>>& pElement, TElementOperation pOperation) override
  {
    UpdateElement(pElement, pOperation);
  }
  void UpdateElement(const Ref<ISelectable<IBasicSizeData>>& pElement, TElementOperation pOperation);

  // The window's application hint changed (the hint of the control under the mouse); empty
  // when there is none. pWindowActive: the main window is the active one.
  void ApplicationHintChanged(const QString& pHint, bool pWindowActive = true);

  // The setting ChartColorizeColor (clNone unless a window sets it): while it is a colour,
  // panel 3 is never written.
  void SetChartColorizeColor(TColor pColor) { fChartColorizeColor = pColor; }

  // The sum of the current multi-selection; nil when fewer than two items are selected.
  Ref<IBasicSizeData> GetSelectionSum() const { return fSizeData; }
  Ref<IMetaDataFormatter> GetPercentagesRelativeTo() const { return fPercentagesRelativeTo; }

  // The hint on one line: line breaks become blanks, then each pair of blanks one blank
  // (one pass), trimmed.
  static QString OneLineHint(const QString& pHint);

protected:
  void UpdateStatus(TUpdateLevel pUpdateLevel) override;

private:
  // Panel 3: the application hint, else the root's cluster size and file system.
  void RefreshHintPanel();
  // The shown object's root's scan progress as a fraction; -1 without object or root.
  double GetScanProgress(const Ref<IHierarchicalElement>& pShown, const Ref<IHierarchicalRoot>& pRoot) const;
  void ShowSelection(const Ref<IHierarchicalElement>& pShown);
  void ShowFreeSpace(const Ref<IHierarchicalElement>& pShown);
  void ShowFiles(const Ref<IHierarchicalElement>& pShown, const Ref<IHierarchicalRoot>& pRoot);
  void ShowErrorsOrExcluded(const Ref<IHierarchicalRoot>& pRoot);
  void SetLimitClickHandler();
  // The selection's entries: folder selections without nested entries (pAllInside tells
  // whether all lie in the shown object or are its direct children), else the items.
  QList<Ref<IBasicSizeData>> SelectedEntries(const Ref<ISelectable<IBasicSizeData>>& pElement, bool& pAllInside);

  Ref<IStatusBarView> fView;
  Ref<IBasicSizeData> fSizeData;
  Ref<IMetaDataFormatter> fPercentagesRelativeTo;
  std::function<void()> fOnExcludeHandler;
  std::function<void()> fOnLimitHandler;
  std::function<void(const Ref<IHierarchicalRoot>&)> fOnShowErrors;
  QList<Ref<ISelectionObservable>> fObserved;
  QString fApplicationHint;
  bool fWindowActive = true;
  TColor fChartColorizeColor = clNone;
};

// TOverviewPanelPresenter: the caption and value pairs above the main window's views that
// summarise the scan root of the shown object ("Size:" and the size of the whole root), one
// pair for each column visible on the screen medium in the settings' column set, in the
// set's order, with the root's icon first and all pairs in the panel's hint.
//
// The values are always those of the root's top folder, whatever element is shown. Value
// changes keep the pairs (the view gets new texts); a changed column order or set rebuilds
// them. The panel is reached through IOverviewPanelView: a window's flow panel lays the
// pairs out (wrapping, or hiding what does not fit behind "..."); the headless view keeps
// them.
//
// Threads: as the status presenters: UpdateStatus and the refresh move to the main thread.
#pragma once

#include "presenters/status/Qiv.Presenter.Status.h"

#include <QList>
#include <QString>

// One pair of the panel: the column, its caption ("Size:") and its value text.
struct TOverviewPair
{
  TShellColumnId Column;
  QString Caption;
  QString Value;

  friend bool operator==(const TOverviewPair&, const TOverviewPair&) = default;
};

// The panel of the pairs. Main thread.
class IOverviewPanelView : public virtual IInterface
{
public:
  // Whether the panel is on screen; a hidden panel gets no pairs when rebuilt.
  virtual bool IsPanelVisible() = 0;
  // The pairs in their order. pRebuild: every pair is made anew; otherwise the pairs of
  // columns already shown get the new texts in place, missing ones are added at their
  // place and those not in pPairs removed. An empty list clears the panel.
  virtual void ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild) = 0;
  // The hint of the whole panel.
  virtual void SetHint(const QString& pHint) = 0;
  // The root's icon is that of pTopFolder; nil: no icon.
  virtual void ShowRootImage(const Ref<IHierarchicalElement>& pTopFolder) = 0;
};

// A panel without a window: the pairs, hint and icon it was given, and how often it was
// rebuilt.
class THeadlessOverviewPanelView : public TInterfacedObject, public virtual IOverviewPanelView
{
public:
  bool IsPanelVisible() override { return Visible; }
  void ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild) override;
  void SetHint(const QString& pHint) override { Hint = pHint; }
  void ShowRootImage(const Ref<IHierarchicalElement>& pTopFolder) override { ImageOf = pTopFolder; }

  bool Visible = true;
  QList<TOverviewPair> Pairs;
  QString Hint;
  Ref<IHierarchicalElement> ImageOf;
  int Rebuilds = 0;
};

class TOverviewPanelPresenter : public TStatusPresenter
{
  using TInherited = TStatusPresenter;

public:
  TOverviewPanelPresenter(const Ref<IOverviewPanelView>& pOverviewPanel,
                          const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                          const TPresenterID& pPresenterID, const Ref<IObservable<Ref<IHierarchicalRoot>>>& pRoots);

  void Dispose() override;

  using TInherited::Update;
  // ualQuick only refreshes the values; other levels as the base.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

  // Whether the panel ever shows pColumn (own columns only, without the 24 that make no
  // sense for a whole root; owner and permissions not for a root of servers).
  static bool IsOverviewColumn(const TShellColumnId& pColumn, const Ref<IHierarchicalRoot>& pRoot);
  // The pairs of pRoot's top folder for the visible screen columns of the settings.
  static QList<TOverviewPair> GetOverviewPairs(const Ref<IHierarchicalRoot>& pRoot);
  // One line per pair ("Size:    10 MB    "), lines joined by CR LF.
  static QString GetOverviewHint(const QList<TOverviewPair>& pPairs);

protected:
  void SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject) override;
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;
  void UpdateStatus(TUpdateLevel pUpdateLevel) override;

private:
  void Rebuild();
  void RefreshValues();
  void ClearTexts();
  // The pairs shown follow the order of the visible columns.
  bool IsOrderValid() const;

  Ref<IOverviewPanelView> fOverviewPanel;
  TMetaDataArray fShownColumns;
};

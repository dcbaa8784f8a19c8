// The overview panel above the main window's views: the root's icon, then one bold caption
// and one value text per pair of the overview panel presenter, laid out in a row. With
// wrapping on, pairs that do not fit go to further rows; with it off they are hidden and a
// trailing "..." says so (the tool tip lists every pair). The panel is as high as its rows,
// and 0 high without pairs. TQivOverviewPanelView hands the presenter's pairs to it.
//
// Value changes only change the texts of the existing labels. Main thread.
#pragma once

#include "presenters/status/Qiv.Presenter.OverviewPanel.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

class TQivOverviewPanel : public QWidget
{
  Q_OBJECT

public:
  explicit TQivOverviewPanel(QWidget* pParent = nullptr);

  // The setting WrapOverviewPanel.
  bool AutoWrap() const { return fAutoWrap; }
  void SetAutoWrap(bool pValue);

  void ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild);
  // Shows the icon of a scan root's top folder; nil hides it.
  void ShowRootImage(const Ref<IHierarchicalElement>& pTopFolder);

  // The caption and value labels of a column; null when it has no pair.
  QLabel* CaptionLabel(const TShellColumnId& pColumn) const;
  QLabel* ValueLabel(const TShellColumnId& pColumn) const;
  // The "..." label; null while every pair fits.
  QLabel* Ellipsis() const { return fEllipsis; }
  QLabel* Image() const { return fImage; }
  int PairCount() const { return int(fPairs.size()); }

  // Places the labels for the width (hiding or wrapping what does not fit) and fits the
  // height.
  void ArrangeControls();

  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  struct TPairLabels
  {
    TShellColumnId Column;
    QLabel* Caption = nullptr;
    QLabel* Value = nullptr;
  };
  QLabel* CreateText(const QString& pText, bool pBold);
  void ClearPairs();

  QLabel* fImage = nullptr;
  QList<TPairLabels> fPairs;
  QLabel* fEllipsis = nullptr;
  bool fAutoWrap = false;
  bool fResizing = false;
  int fHeight = 0;
};

class TQivOverviewPanelView : public TInterfacedObject, public virtual IOverviewPanelView
{
public:
  explicit TQivOverviewPanelView(TQivOverviewPanel* pPanel);

  bool IsPanelVisible() override;
  void ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild) override;
  void SetHint(const QString& pHint) override;
  void ShowRootImage(const Ref<IHierarchicalElement>& pTopFolder) override;

private:
  QPointer<TQivOverviewPanel> fPanel;
};

// The results popup of an action searcher: a search edit on top, below it the matching
// items grouped under their categories. In search-box mode a borderless popup that lies
// over a search box, filters while the user types and runs the chosen item (Enter or a
// double click); in selection-list mode a dialog with check boxes on the rows and OK and
// Cancel, whose caller reads the check states afterwards. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.ActionSearcher.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QPointer>
#include <QTreeView>
#include <functional>

class QLineEdit;
class QPushButton;
class QSizeGrip;

enum class TActionSearcherMode { SearchBox, SelectionList };

// The order of result rows inside a group: negative, zero or positive as for a comparison.
using TActionSearcherItemComparer =
    std::function<int(const Ref<IActionSearcherItem>& pLeft, const Ref<IActionSearcherItem>& pRight)>;

// Group rows (a category each, first level) over result rows (an item each). Group rows
// are disabled, so the keyboard passes over them; a result row is disabled when its item
// is. Check states are shown with ShowCheckboxes and reach the items when changed.
class TActionSearcherResultsModel : public QAbstractItemModel
{
  Q_OBJECT

public:
  // True on group rows.
  static constexpr int cIsGroupRole = Qt::UserRole + 1;

  explicit TActionSearcherResultsModel(QObject* pParent = nullptr);

  // Groups by category in the order of their first occurrence, each with its items in
  // list order, then sorted within the group by pComparer, or without one by the
  // ordinal, case-sensitive comparison of the captions (stable).
  void SetItems(const TActionSearcherItems& pItems, const TActionSearcherItemComparer& pComparer);
  void SetShowCheckboxes(bool pShow);

  // The item of a result row (empty for a group row or an invalid index).
  Ref<IActionSearcherItem> ItemAt(const QModelIndex& pIndex) const;
  bool IsGroup(const QModelIndex& pIndex) const;
  // The first-level index of a group, and whether its items want it to start expanded
  // (the last item of the group decides).
  bool GroupWantsExpanded(int pGroup) const;

  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = {}) const override;
  QModelIndex parent(const QModelIndex& pChild) const override;
  int rowCount(const QModelIndex& pParent = {}) const override;
  int columnCount(const QModelIndex& pParent = {}) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

private:
  struct TGroup
  {
    Ref<TCategoryItem> Category;
    TActionSearcherItems Items;
  };
  // Internal id of an index: 0 for a group row, group + 1 for its result rows.
  QList<TGroup> fGroups;
  bool fShowCheckboxes = false;
};

// The result list: paints the empty-list message while it has no rows.
class TActionSearcherResultList : public QTreeView
{
  Q_OBJECT

public:
  explicit TActionSearcherResultList(QWidget* pParent = nullptr);

  QString EmptyListMessage() const { return fEmptyListMessage; }
  void SetEmptyListMessage(const QString& pMessage);

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QString fEmptyListMessage;
};

class TQivActionSearcherResultsForm : public QDialog
{
  Q_OBJECT

public:
  // The searcher is owned by pOwner (by the form without one).
  explicit TQivActionSearcherResultsForm(QWidget* pOwner = nullptr);

  TActionSearcher* ActionSearcher() const { return fActionSearcher; }
  // A different searcher replaces the current one, which is destroyed; pSearcher's owner
  // is left as it is.
  void SetActionSearcher(TActionSearcher* pSearcher);
  TActionSearcherItemComparer ItemComparer() const { return fItemComparer; }
  void SetItemComparer(TActionSearcherItemComparer pComparer) { fItemComparer = std::move(pComparer); }
  TActionSearcherMode Mode() const { return fMode; }
  void SetMode(TActionSearcherMode pMode);
  bool ShowCheckboxes() const { return fShowCheckboxes; }
  // Check boxes on the rows and the OK and Cancel buttons.
  void SetShowCheckboxes(bool pShow);
  bool GroupsExpandable() const { return fGroupsExpandable; }
  void SetGroupsExpandable(bool pExpandable);

  // Shows pItems: the groups expanded, except those whose items want to start collapsed
  // while nothing is typed (never the first group). In search-box mode the form takes its
  // size of 361 × (search panel + 350) px at 96 dpi.
  void ApplyItems(const TActionSearcherItems& pItems);
  const TActionSearcherItems& AppliedItems() const { return fAppliedItems; }

  QLineEdit* SearchInputEdit() const { return fSearchInputEdit; }
  QWidget* SearchboxPanel() const { return fSearchboxPanel; }
  TActionSearcherResultList* ResultList() const { return fResultList; }
  TActionSearcherResultsModel* ResultsModel() const { return fModel; }

  static constexpr int cSearchboxPanelHeight = 20;
  static constexpr int cSearchBoxWidth = 361;
  static constexpr int cSearchBoxListHeight = 350;

protected:
  void showEvent(QShowEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void ApplyMode();
  void ExecuteSelected();
  // Moves to the next (pStep 1) or previous (-1) enabled row; from no row to the first.
  void MoveToEnabledRow(int pStep);
  int ScaledToForm(int pPixels) const;

  TActionSearcher* fActionSearcher = nullptr;
  TActionSearcherItemComparer fItemComparer;
  TActionSearcherMode fMode = TActionSearcherMode::SearchBox;
  bool fShowCheckboxes = false;
  bool fGroupsExpandable = false;
  TActionSearcherItems fAppliedItems;

  QWidget* fSearchboxPanel = nullptr;
  QLineEdit* fSearchInputEdit = nullptr;
  TActionSearcherResultList* fResultList = nullptr;
  TActionSearcherResultsModel* fModel = nullptr;
  QWidget* fBottomPanel = nullptr;
  QPushButton* fOkButton = nullptr;
  QPushButton* fCancelButton = nullptr;
  QSizeGrip* fResizerGrip = nullptr;
};

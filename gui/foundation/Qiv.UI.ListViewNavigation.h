// TListViewNavigation: the page navigation list at the side of multi-page dialogs (the
// options dialogs and the search window): one column without header, entries grouped
// under headings, each entry selecting a page of a TQivPageControl. The entries
// (TNavigationItems of TNavigationItem) and headings (TNavigationGroups of TNavigationGroup)
// are plain collections the dialog fills or lets Loaded fill from the page control's
// pages; every change of either rebuilds the list and keeps the selection by index.
//
// The rows are one flat model (TNavigationListModel): per heading, in collection order, the
// heading's row and the visible entries of its group. Headings are drawn by the list's
// delegate in the palette's colours (a larger text and a line to the right edge) and
// cannot be selected. One entry stays selected: a deselection reselects the entry of the
// active page on the next turn of the event loop.
//
// Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.ImageList.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <functional>

class TQivPageControl;
class TListViewNavigation;

class TNavigationItem
{
public:
  QString Caption() const { return fCaption; }
  // Stores a blank followed by the trimmed text.
  void SetCaption(const QString& pCaption);
  int GroupIndex = 0; // the GroupIndex of its heading
  int ImageIndex = -1;
  bool Visible = true;
  // The page it selects: resolved from FocusControlName in the list's page control when
  // asked (the last page of that name); setting a page takes its name.
  QWidget* FocusControl(const TQivPageControl* pPageControl);
  void SetFocusControl(QWidget* pPage);
  QString FocusControlName() const { return fFocusControlName; }
  // A different name forgets the resolved page.
  void SetFocusControlName(const QString& pName);

private:
  QString fCaption;
  QPointer<QWidget> fFocusControl;
  QString fFocusControlName;
};

class TNavigationGroup
{
public:
  QString Caption;
  int GroupIndex = 0;
  QString Description; // stored, not shown
};

class TNavigationItems : public QList<TNavigationItem>
{
public:
  // The pIndex-th visible item (from 0); nil when there is none.
  TNavigationItem* GetVisibleItem(int pIndex);
  // Whether an item has that page name (case-sensitive).
  bool ContainsFocusControl(const QString& pFocusControlName) const;
  // The first item whose page name is pPage's object name; nil when none.
  TNavigationItem* Find(const QWidget* pPage);
};

using TNavigationGroups = QList<TNavigationGroup>;

// The rows of a navigation list: headings and entries. O(1) per call from the row list.
class TNavigationListModel : public QAbstractListModel
{
public:
  // The role that tells a heading row (true) from an entry row.
  static constexpr int HeadingRole = Qt::UserRole + 1;

  struct TRow
  {
    bool Heading = false;
    QString Text;
    int Item = -1; // the index of the entry among the visible items (-1 for a heading)
    int ImageIndex = -1;
  };

  explicit TNavigationListModel(QObject* pParent = nullptr);

  // Replaces every row (a model reset: the list is rebuilt only when its collections change).
  void SetRows(QList<TRow> pRows);
  const QList<TRow>& Rows() const { return fRows; }
  // The row of the pItem-th visible item; -1 when there is none.
  int RowOfItem(int pItem) const;
  void SetImages(TQivVirtualImageList* pImages) { fImages = pImages; }

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

private:
  QList<TRow> fRows;
  QPointer<TQivVirtualImageList> fImages;
};

class TListViewNavigation : public QListView
{
public:
  // Sender, the item, and whether it became selected.
  using TSelectMenuItemEvent = std::function<void(TListViewNavigation*, TNavigationItem*, bool)>;

  explicit TListViewNavigation(QWidget* pParent = nullptr);

  TQivPageControl* PageControl() const { return fPageControl; }
  void SetPageControl(TQivPageControl* pPageControl) { fPageControl = pPageControl; }
  // The collections; call Update after changing them.
  TNavigationItems& MenuItems() { return fMenuItems; }
  TNavigationGroups& MenuGroups() { return fMenuGroups; }
  void SetMenuItems(const TNavigationItems& pItems);
  void SetMenuGroups(const TNavigationGroups& pGroups);
  bool AutoWidth() const { return fAutoWidth; }
  void SetAutoWidth(bool pAutoWidth) { fAutoWidth = pAutoWidth; }
  // The pictures of ImageIndex (not owned).
  void SetImages(TQivVirtualImageList* pImages);
  TNavigationListModel* Model() const { return fModel; }

  TSelectMenuItemEvent OnSelectMenuItem;

  // After the dialog is built: one entry for each page of the page control that no entry
  // names yet, one heading without caption when there is none, the width fitted, the list
  // built.
  void Loaded();
  // Rebuilds the headings and entries and selects the entry at the same index again (the
  // first when none was selected).
  void Update();

  // The index of the selected entry among the visible entries; -1 when none.
  int SelectedItemIndex() const;
  // Selects, focuses and shows the entry of item pValue (an index of MenuItems) and
  // activates its page; raises EInvalidArgumentValue for an index beyond the items.
  void SetSelectedItemIndex(int pValue);
  // The width AutoWidth gives: the longest caption with its image indent and margin, plus
  // a scroll bar.
  int FittedWidth() const;

private:
  void SelectionChanged();
  void ActivatePage(TNavigationItem* pItem);
  void FitWidth();

  QPointer<TQivPageControl> fPageControl;
  TNavigationItems fMenuItems;
  TNavigationGroups fMenuGroups;
  bool fAutoWidth = false;
  bool fLoading = false;
  int fSelectedItem = -1; // the entry last selected, for the deselection check
  TNavigationListModel* fModel;
  QPointer<TQivVirtualImageList> fImages;
};

// TListViewEx: the plain report list of the dialogs and panels, a QTreeWidget without a
// tree. It keeps a sort state (a click on the sort column's header turns an ascending sort
// descending, any other click sorts ascending), draws a message into an empty list, and
// with AutoSaveSettings remembers its sort state and column widths in the registry under
// HKEY_CURRENT_USER "Software\QIV Software\<application title>\<object name>".
//
// The default sort (CompareListViewItems) compares the sort column's texts as dates and
// times when both read as such (TryReadDateTime), else as numbers when both read as
// numbers (a unit after them, thousands groups of the user's format), else as text by the
// user's locale, case-sensitive; an OnCompare handler replaces it. A right click on the
// header opens the column menu: one checked entry per shown column; unticking one hides it
// (its width is remembered), ticking it shows it again with that width (or its caption's).
//
// TListViewColumnState is what is remembered, in the registry's names: "SortColumn" and
// "SortOrder" (the ordinal of TListViewSortDirection) in the key, and per column index i
// the subkey "ListColumn<i>" with "Width". Reading it back is bounded by the view: only the
// view's columns are read (a stored column beyond them is dropped), widths are clamped to
// the view's width, a sort column or order outside the view's range reads as none.
//
// Add reuses an item of exactly the same caption unless AllowDuplicates.
// A cell whose text does not fit shows the whole text as its tooltip (ShowLongLineToolTip).
// Columns resized by a drag on the header report it: OnBeginColumnResize with the width
// the drag starts from, OnColumnResize with each new width, OnEndColumnResize with the
// final one (a width set by code reports nothing).
// With TransparentItems the rows paint no background of their own, so what lies behind
// the list shows through.
//
// Main thread only.
#pragma once

#include "core/time/Qiv.DateTime.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <cstdint>
#include <functional>

class QHeaderView;
class QMenu;

enum class TListViewSortDirection : uint8_t { None, Ascending, Descending };

struct TListViewColumnState
{
  int SortColumn = -1;
  TListViewSortDirection SortDirection = TListViewSortDirection::None;
  // Per column index; -1: nothing stored (the column keeps its width). 0: hidden.
  QList<int> Widths;

  // The registry key of the list pComponentName.
  static QString KeyOf(const QString& pComponentName);
  // The stored state of pComponentName for a view of pColumnCount columns whose widths may
  // be at most pMaxWidth pixels.
  static TListViewColumnState Read(const QString& pComponentName, int pColumnCount, int pMaxWidth);
  void Write(const QString& pComponentName) const;
  // The widths of pHeader's sections with the given sort state.
  static TListViewColumnState Of(const QHeaderView* pHeader, int pSortColumn, TListViewSortDirection pDirection);
  // The stored widths given to pHeader's sections.
  void ApplyWidthsTo(QHeaderView* pHeader) const;
};

// Reads pText as a date, a time, or both, with the user's format settings: a date needs the
// date separator twice (or once as the last character), a time the time separator. A text
// with neither, one that does not read, and the value 0 answer false.
bool TryReadDateTime(const QString& pText, TDateTime& pValue);

// The width and visibility the column menu remembers of a column.
struct TColumnExInfo
{
  int Width = 0;
  bool Visible = true;
};

class TListViewEx;

// pColumnIndex is the logical column, pColumnWidth its width in pixels (-1: not known).
using TColumnResizeEvent = std::function<void(TListViewEx* pSender, int pColumnIndex, int pColumnWidth)>;

// pItem1 against pItem2 (-1, 0, 1) by the list's sort column and direction (see above); 0
// when either is nil.
using TListViewCompare = std::function<int(QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2, int pSortColumn)>;

class TListViewEx : public QTreeWidget
{
  Q_OBJECT

public:
  explicit TListViewEx(QWidget* pParent = nullptr);
  ~TListViewEx() override;

  // 0 is the first column; -1: not sorted.
  int SortColumn() const { return fSortColumn; }
  void SetSortColumn(int pValue);
  TListViewSortDirection SortDirection() const { return fSortDirection; }
  void SetSortDirection(TListViewSortDirection pValue);
  // Sorts again whenever the sort state changes (default true).
  bool AutoResort() const { return fAutoResort; }
  void SetAutoResort(bool pValue) { fAutoResort = pValue; }
  // Sorts by the sort state now: with CurrentSortProc, or through OnCompare when one is set.
  void Resort();
  // Sorts with pCompare (which becomes CurrentSortProc unless nil); true when sorted.
  virtual bool CustomSortWith(const TListViewCompare& pCompare, int pSortColumn);
  // The default sort of two items by pSortColumn, the direction applied.
  int CompareListViewItems(QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2, int pSortColumn) const;
  // Replaces the default comparison of two texts; its result is turned for a descending sort.
  using TCompareHandler =
      std::function<int(TListViewEx* pList, QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2, int pSortColumn)>;
  void SetOnCompare(TCompareHandler pHandler) { fOnCompare = std::move(pHandler); }

  // The column menu of the header, built anew for each use (owned by the list).
  QMenu* BuildColumnHeaderMenu();
  // What the column menu remembers per column index.
  const QHash<int, TColumnExInfo>& ColumnsWidth() const { return fColumnsWidth; }

  // Remember the sort state and widths (read when the list is first shown, written when it
  // goes).
  bool AutoSaveSettings() const { return fAutoSaveSettings; }
  void SetAutoSaveSettings(bool pValue) { fAutoSaveSettings = pValue; }
  // Reads the remembered state (bounded by the columns and the list's width) and applies it.
  void LoadSettings();
  void SaveSettings() const;

  QString EmptyListMessage() const { return fEmptyListMessage; }
  void SetEmptyListMessage(const QString& pValue);

  // The item captioned pCaption (an existing one unless AllowDuplicates, else a new one at
  // the end), its check box set to pChecked. Owned by the list.
  QTreeWidgetItem* Add(const QString& pCaption, bool pChecked = false);
  void Add(const QStringList& pCaptions, bool pChecked = false);
  bool AllowDuplicates() const { return fAllowDuplicates; }
  void SetAllowDuplicates(bool pValue) { fAllowDuplicates = pValue; }
  void CheckAll();
  void UncheckAll();

  // The width of pText in the list's font.
  int GetTextWidth(const QString& pText) const;
  // The rectangle of pItem's column pSubItem in viewport coordinates (the whole row for 0),
  // shrunk by pBorder on every side when pBorder is above 0.
  QRect GetSubItemRect(const QTreeWidgetItem* pItem, int pSubItem, int pBorder = 0) const;

  // A cell whose text does not fit shows it whole as its tooltip (default true).
  bool ShowLongLineToolTip() const { return fShowLongLineToolTip; }
  void SetShowLongLineToolTip(bool pValue) { fShowLongLineToolTip = pValue; }
  // The rows paint no background (default false).
  bool TransparentItems() const { return fTransparentItems; }
  void SetTransparentItems(bool pValue);
  // The list takes the font it inherits (the desktop's) rather than one of its own.
  bool UseExplorerFontSettings() const;
  void SetUseExplorerFontSettings(bool pValue);

  void SetOnBeginColumnResize(TColumnResizeEvent pHandler) { fBeginColumnResizeEvent = std::move(pHandler); }
  void SetOnColumnResize(TColumnResizeEvent pHandler) { fColumnResizeEvent = std::move(pHandler); }
  void SetOnEndColumnResize(TColumnResizeEvent pHandler) { fEndColumnResizeEvent = std::move(pHandler); }

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
  bool viewportEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  // Each fires its event when one is set.
  virtual void DoBeginColumnResize(int pColumnIndex, int pColumnWidth);
  virtual void DoEndColumnResize(int pColumnIndex, int pColumnWidth);
  virtual void DoColumnResize(int pColumnIndex, int pColumnWidth);

private:
  void SectionResized(int pSection, int pOldSize, int pNewSize);
  // Whether the text of pIndex is wider than its cell.
  bool IsCellTextTruncated(const QModelIndex& pIndex) const;
  void HeaderClicked(int pSection);
  void ShowSortIndicator();
  void ColumnMenuClicked(int pColumn, bool pShown);

  int fSortColumn = -1;
  TListViewSortDirection fSortDirection = TListViewSortDirection::None;
  bool fAutoResort = true;
  bool fAutoSaveSettings = false;
  bool fSettingsLoaded = false;
  bool fShowLongLineToolTip = true;
  bool fTransparentItems = false;
  bool fAllowDuplicates = false;
  // A mouse button is down on the header; the column its drag resizes (-1: none yet).
  bool fHeaderPressed = false;
  int fResizingColumn = -1;
  QString fEmptyListMessage;
  TListViewCompare fCurrentSortProc;
  TCompareHandler fOnCompare;
  QMenu* fColumnHeaderMenu = nullptr;
  QHash<int, TColumnExInfo> fColumnsWidth;
  TColumnResizeEvent fColumnResizeEvent;
  TColumnResizeEvent fEndColumnResizeEvent;
  TColumnResizeEvent fBeginColumnResizeEvent;
};

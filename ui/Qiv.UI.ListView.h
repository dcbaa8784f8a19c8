// TListViewEx: the plain report list of the dialogs and panels, a QTreeWidget without a
// tree. It keeps a sort state (a click on the sort column's header turns an ascending sort
// descending, any other click sorts ascending), draws a message into an empty list, and
// with AutoSaveSettings remembers its sort state and column widths in the registry under
// HKEY_CURRENT_USER "Software\QIV Software\<application title>\<object name>".
//
// TListViewColumnState is what is remembered, in the registry's names: "SortColumn" and
// "SortOrder" (the ordinal of TListViewSortDirection) in the key, and per column index i
// the subkey "ListColumn<i>" with "Width". Reading it back is bounded by the view: only the
// view's columns are read (a stored column beyond them is dropped), widths are clamped to
// the view's width, a sort column or order outside the view's range reads as none.
//
// Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QTreeWidget>
#include <cstdint>

class QHeaderView;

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
  // Sorts by the sort state now.
  void Resort();

  // Remember the sort state and widths (read by LoadSettings, written when the list goes).
  bool AutoSaveSettings() const { return fAutoSaveSettings; }
  void SetAutoSaveSettings(bool pValue) { fAutoSaveSettings = pValue; }
  // Reads the remembered state (bounded by the columns and the list's width) and applies it.
  void LoadSettings();
  void SaveSettings() const;

  QString EmptyListMessage() const { return fEmptyListMessage; }
  void SetEmptyListMessage(const QString& pValue);

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void HeaderClicked(int pSection);
  void ShowSortIndicator();

  int fSortColumn = -1;
  TListViewSortDirection fSortDirection = TListViewSortDirection::None;
  bool fAutoResort = true;
  bool fAutoSaveSettings = false;
  QString fEmptyListMessage;
};

// The list of columns the duplicates options offer for "Compare duplicates by", without
// the dialog: nine default entries (file contents, names, similar name, size, dates,
// media duration), an entry added checked for every preselected column the defaults do not
// hold, and picker rows ("Add more") whose column is chosen by its caption. The dialog
// shows the entries as check boxes and answers GetSelectedColumnIDs on OK.
//
// Threads: main thread (one dialog's list).
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDuplicatesCompareColumnList
{
public:
  struct TEntry
  {
    TShellColumnId Column; // invalid for a picker row whose column was never chosen
    QString Caption;       // the column's caption; empty for such a picker row
    bool Checked = false;
  };

  // The default entries, unchecked.
  TDuplicatesCompareColumnList();

  // The columns of the default entries, in their order.
  static const TMetaDataArray& DefaultColumns();

  // Checks the entry of each column of pColumns, in order; a column without an entry gets
  // a new one at the end, checked.
  void SetSelectedShellColumnIDs(const TMetaDataArray& pColumns);
  // The columns of the checked entries, in the order the entries were added; a picker row
  // without a chosen column gives nothing.
  TMetaDataArray GetSelectedColumnIDs() const;

  void SetChecked(qsizetype pEntry, bool pChecked);
  // A new picker row at the end, checked, without a column yet; answers its index.
  qsizetype AddPickerRow();
  // The column whose caption is pCaption (letter case ignored) becomes the row's column,
  // replacing an earlier pick; false when no column has that caption (the row keeps what
  // it had).
  bool PickColumn(qsizetype pRow, const QString& pCaption);

  const QList<TEntry>& Entries() const { return fEntries; }

  // The column with the caption pCaption among the own columns and the defaults (letter
  // case ignored; the first hit wins).
  static bool ColumnOfCaption(const QString& pCaption, TShellColumnId& pColumn);
  // The captions a picker row offers: those of the defaults and of the own columns, each
  // once (letter case ignored), sorted; every one is found by ColumnOfCaption.
  static QStringList PickableCaptions();

private:
  void Add(const TShellColumnId& pColumn, bool pChecked);

  QList<TEntry> fEntries;
};

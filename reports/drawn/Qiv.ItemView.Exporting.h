// The text of what a tree or list view shows: its rows as the view has them (sorted, filtered,
// expanded), the visible columns in their display order, the model's own display texts.
// Copies to the clipboard and the view exports of the main window write through it; the
// file exports write its text with SaveTextualRepresentation.
//
// The walk reads the item model only; what belongs to the view (column order and visibility,
// expansion, selection) comes in as a TItemViewShape. The model is read on its own thread:
// a call from another thread waits until that thread has made the text.
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <functional>

// What a view shows of its model.
struct TItemViewShape
{
  // The visible columns, in display order (logical section numbers of the model).
  QList<int> Columns;
  // Whether the view shows the children of an index (a list: never asked).
  std::function<bool(const QModelIndex&)> IsExpanded;
  // Whether an index (column 0 of its row) is selected.
  std::function<bool(const QModelIndex&)> IsSelected;
  // The number of selected rows.
  int SelectedCount = 0;
};

struct TVtExportSettings
{
  // ffText, ffCsv, ffHtml; any other raises ENotImplemented.
  TFileFilter FileType = ffText;
  bool IncludeHeader = true;
  // Between cells.
  QString Separator;
  // Encloses cells that are not numbers (CSV); empty for none.
  QString Quote;
  // Only the selected rows (and, unless ExpandedOnly, the children of selected rows).
  bool SelectedOnly = false;
  // Rows with an unchecked check state (Qt::CheckStateRole of column 0) left out.
  bool CheckedOnly = false;
  // Rows under a collapsed parent left out, and no children of selected rows added.
  bool ExpandedOnly = false;
  // Repeated once per tree level before the first cell.
  QString IndentString;
  // The view's caption; kept for the caller, not written.
  QString Title;
  // Lines written before the header row.
  QStringList SubTitleList;

  // The defaults of a file type: the regional list separator, the double quote for CSV,
  // two blanks of indent except for CSV.
  static TVtExportSettings Create(TFileFilter pFileType, const QString& pTitle);
};

// The text of the rows below pRoot (the model's root when invalid). Raises ENotImplemented
// for a file type other than text, CSV and HTML.
QString GetTextualRepresentation(const QAbstractItemModel& pModel, const TItemViewShape& pShape,
                                 const TVtExportSettings& pSettings, const QModelIndex& pRoot = QModelIndex());

// The settings of a view's copy or export for pFileType: CSV with ";" between cells and its
// double quotes, otherwise a tab; selected-only and expanded-only only when more than one row
// is selected.
TVtExportSettings ViewExportSettings(TFileFilter pFileType, const QString& pTitle, const TItemViewShape& pShape,
                                     bool pSelectedOnly, bool pExpandedOnly);

// Writes pText, a text of GetTextualRepresentation for pFileType (text, CSV or HTML), to
// pFileName as a report file (TReportFile: no final link followed, only a regular file, a
// failed write leaves the former file as it was): onto its end with pAppend (a missing file
// is created), else in place of it. UTF-8 with CR LF line ends; a file written from its start
// begins with the byte-order mark, appended text gets none. An HTML table becomes a document
// titled pTitle; appended to an HTML file that ends with the closing tags of a report, it
// takes their place after a rule, so the file stays one document. Raises EOSError.
void SaveTextualRepresentation(const QString& pFileName, TFileFilter pFileType, const QString& pText,
                               const QString& pTitle, bool pAppend);

// Reports as plain text files: tab-separated text (the base of CSV), CSV (key "csv"), the
// fixed-width column-aligned text report (key "txt") and the path list (one full path per
// line, optionally grouped by duplicate group), which the file search and the bulk renamer
// read back.
//
// One item is one line in every format: CSV quotes a value that holds the separator, a
// double quote, CR or LF; text reports show a cell's control characters as their visible
// symbols; a path with CR or LF cannot be a path-list line, so such items are left out and
// counted (LeftOutItems, and one warning per export).
//
// Threads: as every exporter, one export on one thread. The lines of the text, CSV and
// fixed-width reports depend on nothing but the row and the list, so the walk makes the
// file rows' lines on its pool (RowTextIsPure); the writer writes them in order.
#pragma once

#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <vector>

class TBaseTextExport : public TFileStreamExport
{
public:
  explicit TBaseTextExport(const QString& pFilePath);

  // The separator between the values of a row.
  virtual QString GetSeparator() const;

protected:
  TMediaType MediaType() const override { return cmText; }
  // Divider when something is written already, title line, header line, drive line, blank.
  void WriteReportHeader(const Ref<IHierarchicalObject>& pObject) override;
  // The list's title, or a divider when no summary is written and the file holds text.
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  // The accepted item's non-empty line.
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  // Raises EInvalidOp: no presenter of this program writes text or pictures of itself yet.
  void ExportPresenter(const Ref<IInterface>& pPresenter) override;
  void WriteDivider();
  // ProcessNode's filter, then the ready line.
  void WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize) override;
  // Without a filter: a row's line is its own cells.
  bool FileRowsMayBeRecords() const override { return !fFilterPredicate; }
  // Without a filter every ready line is written as it is.
  bool RowTextsJoin() const override { return !fFilterPredicate; }
  void WriteJoinedRowTexts(const char* pText, qsizetype pSize) override { WriteBytes(pText, pSize); }
  // A non-empty line and CR LF.
  static void AppendLine(const QString& pLine, QByteArray& pText);
};

// Tab-separated text with a header row; the base of CSV.
class TTextExport : public TBaseTextExport
{
public:
  using TBaseTextExport::TBaseTextExport;

protected:
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  QString GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType pMedia, const Ref<IViewTypeColumns>& pColumns,
                         const Ref<IExportViewModel>& pViewModel, const QString& pSeparator) override;
  // One cell as it is written: control characters as symbols. Any thread.
  virtual QString FormatCell(const TShellColumnId& pColumn, const QString& pValue, const QString& pSeparator) const;
  // The cell FormatCell makes of pValue, appended to pText in UTF-8 (the list's separator
  // stands between the cells). Any thread while a list is written.
  virtual void AppendCell(const TShellColumnId& pColumn, const QString& pValue, QByteArray& pText) const;
  // The cell of a whole number (ListCellIsNumber; NoPlainValue: an empty cell) appended as
  // AppendCell appends its decimal text.
  virtual void AppendNumberCell(const TShellColumnId& pColumn, int64_t pValue, QByteArray& pText) const;
  bool RowTextIsPure() const override { return true; }
  // The row's cells written one by one into pText, with no line made first.
  void AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const override;
  const QString& ListSeparator() const { return fListSeparator; }

private:
  // The line of pItem's cells in pColumns.
  QString Line(const Ref<IMetaDataFormatter>& pItem, const QList<TShellColumnId>& pColumns,
               const Ref<IExportViewModel>& pViewModel, const QString& pSeparator) const;
  // The separator between the cells of the list being written.
  QString fListSeparator;
};

class TCSVExport : public TTextExport
{
public:
  explicit TCSVExport(const QString& pFilePath);
  // The container's form: the file path is the first argument.
  explicit TCSVExport(const QVariantList& pArguments);

  // Empty: the CSV medium's list separator applies.
  QString GetSeparator() const override { return QString(); }
  void PerformExport(const TExportSettings& pExportSettings) override;

  // A CSV cell: text columns always quoted; other values without the thousands separator
  // pGroupSeparator (when not empty) and quoted only when they hold the separator, a
  // double quote, CR or LF.
  static QString FormatCsvCell(bool pTextColumn, const QString& pValue, const QString& pSeparator,
                               const QString& pGroupSeparator);
  // The process locale's thousands separator when it equals pListSeparator or the decimal
  // separator (numbers then lose it), else empty.
  static QString GroupSeparatorLostWith(const QString& pListSeparator);

protected:
  TMediaType MediaType() const override { return cmCSV; }
  QString FormatCell(const TShellColumnId& pColumn, const QString& pValue, const QString& pSeparator) const override;
  // FormatCsvCell's text written without a copy of the value.
  void AppendCell(const TShellColumnId& pColumn, const QString& pValue, QByteArray& pText) const override;
  void AppendNumberCell(const TShellColumnId& pColumn, int64_t pValue, QByteArray& pText) const override;
  // Takes the thousands separator this export's numbers lose from the process locale and
  // the medium's list separator (PerformExport, before the rows).
  void TakeGroupSeparator();

private:
  // The thousands separator numbers of this export lose (empty: they keep theirs).
  QString fGroupSeparator;
};

// The fixed-width, column-aligned text report.
class TFormattedTextExport : public TBaseTextExport
{
public:
  using TBaseTextExport::TBaseTextExport;
  // The container's form: the file path is the first argument.
  explicit TFormattedTextExport(const QVariantList& pArguments);

  // The text medium's list separator.
  QString GetSeparator() const override;
  // Whether each cell begins with a left-to-right mark (U+200E), which keeps a path's
  // order in a right-to-left locale's viewer; on by default. Set before the export.
  void SetLeftToRightMarks(bool pMarks) { fLeftToRightMarks = pMarks; }

  // The header rows of captions in columns of the given widths and alignments, then the
  // underline row, joined by pSeparator.
  static QStringList HeaderRows(const QStringList& pCaptions, const QList<int>& pWidths,
                                const QList<TAlignment>& pAlignments, const QString& pSeparator);
  // One cell of pWidth characters (see the .cpp for shortening and padding).
  static QString FitCell(const QString& pText, int pWidth, TAlignment pAlignment, bool pPathLike);

protected:
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  QString GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType pMedia, const Ref<IViewTypeColumns>& pColumns,
                         const Ref<IExportViewModel>& pViewModel, const QString& pSeparator) override;
  bool RowTextIsPure() const override { return true; }
  void AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const override;

private:
  // What every row needs of a visible column, read once per column set.
  struct TCellColumn
  {
    TShellColumnId Id;
    int Width = 0;
    TAlignment Alignment = taLeftJustify;
    bool PathLike = false;
  };
  const std::vector<TCellColumn>& CellColumns(const Ref<IViewTypeColumns>& pColumns);
  // pListColumns: pColumns are those of the list being written (ListCellText).
  QString Line(const Ref<IMetaDataFormatter>& pItem, const std::vector<TCellColumn>& pColumns,
               const Ref<IExportViewModel>& pViewModel, const QString& pSeparator, bool pListColumns) const;
  // The list's separator (taken when the list begins, with its cell columns).
  QString fListSeparator;
  bool fLeftToRightMarks = true;
  Ref<IViewTypeColumns> fCellColumnSet;
  std::vector<TCellColumn> fCellColumns;
};

// One full path per line; with grouping, a duplicate group's name line and its members
// indented by three blanks.
class TPathListExport : public TBaseTextExport
{
public:
  TPathListExport(const QString& pFilePath, bool pSaveDuplicatesWithGroups);

  QString GetSeparator() const override { return QStringLiteral("   "); }
  // The list, then a warning that counts and names the items left out.
  void PerformExport(const TExportSettings& pExportSettings) override;
  // Items left out because their path holds a line break.
  int64_t LeftOutItems() const { return fLeftOutRows; }

protected:
  void WriteReportHeader(const Ref<IHierarchicalObject>&) override {}
  void BeginList(const Ref<IViewTypeColumns>&, const Ref<IExportViewModel>&) override {}
  void WriteSeparator() override {}
  // The item's line in the bytes of its name.
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  QString GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType pMedia, const Ref<IViewTypeColumns>& pColumns,
                         const Ref<IExportViewModel>& pViewModel, const QString& pSeparator) override;

private:
  bool fSaveDuplicatesWithGroups;
  // The paths left out, control characters shown as symbols.
  QStringList fLeftOutPaths;
};

// Registers the text report under "txt" and the CSV report under "csv" as IExportMaster.
void RegisterTextExporters();

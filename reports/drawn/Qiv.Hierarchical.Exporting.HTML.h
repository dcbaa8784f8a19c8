// The HTML report: a scanned tree, the lists of list presenters and the pictures of chart
// presenters as one HTML document, in three variants over one writer:
//
// - TDynamicHTMLExport ("html", "htm"): the expandable report file. Every row is its own
//   small table; the children of a folder below the root sit in a hidden "leaf" block that
//   the report's one script (toggleFolding) opens and closes. Pictures are embedded, so the
//   document stands alone.
// - TStaticHTMLExport: one plain striped table; the pictures stay as PNG files beside the
//   document and are listed through IHasAdditionalFiles. It is the base of the HTML body of
//   mailed reports, which changes the protected flags.
// - TClipboardHTMLExport: the compact table of rows copied as HTML (preformatted cells).
//
// Everything that comes from outside reaches the markup escaped: texts and attribute
// values through Encode, "file://" links as percent-encoded bytes of the path (so no name,
// whatever its bytes, ends an attribute or adds markup).
//
// Headless runs have no window images, so this writer draws no file and folder icons.
//
// Threads: as every exporter, one export on one thread.
#pragma once

#include "reports/drawn/Qiv.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QStringList>
#include <atomic>
#include <vector>

// An exporter that wrote files besides its document (pictures a mailed report attaches).
class IHasAdditionalFiles : public virtual IInterface
{
public:
  // Full paths of the files written, in the order they were written.
  virtual QStringList GetAdditionalFiles() = 0;
};

class THTMLExport : public TFileStreamExport, public virtual IHasAdditionalFiles
{
public:
  explicit THTMLExport(const QString& pFilePath);

  // Closes the document (the embedded pictures' style block and the closing tags), removes
  // the pictures of a stand-alone document, then closes the file.
  void Dispose() override;
  // The pictures written beside the document; none for a stand-alone document (its
  // pictures are embedded and go with Dispose).
  QStringList GetAdditionalFiles() override { return fIsStandAloneDocument ? QStringList() : fAdditionalFiles; }

  // The user's style sheet: an address holding "://" is linked; a readable file is
  // embedded; any other path is linked as a "file://" URL. Empty: none. Unless it is set
  // here, the export takes the HTMLStyleSheet setting.
  void SetStyleSheet(const QString& pStyleSheet)
  {
    fStyleSheet = pStyleSheet;
    fStyleSheetSet = true;
  }

  // The text with & < > " and ' as character references.
  static QString Encode(const QString& pText);
  // The built-in style sheet and the folding script of the report, as written.
  static const QByteArray& BuiltInStyleSheet();
  static const QString& FoldingScript();

protected:
  TMediaType MediaType() const override { return cmHTML; }
  void Initialize() override;
  void WriteReportHeader(const Ref<IHierarchicalObject>& pObject) override;
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  void EndList(const Ref<IViewTypeColumns>& pColumns) override;
  void BeginLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  void EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  void WriteSeparator() override;
  // The cells of the expandable report's rows depend on nothing but the row and the list
  // (without bold text and colours): the walk makes them on its pool; the writer adds the
  // tree lines and the folding.
  bool RowTextIsPure() const override;
  void AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const override;
  void WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize) override;
  // A chart presenter's picture beside the report; raises EInvalidOp for a presenter
  // that writes none.
  void ExportPresenter(const Ref<IInterface>& pPresenter) override;

  QStringList fAdditionalFiles;
  bool fIsDynamic = false;
  bool fIsClipBoard = false;
  bool fIsStandAloneDocument = false;

private:
  // What every row needs of a visible column, taken when the list begins.
  struct THtmlColumn
  {
    TShellColumnId Id;
    QString Width;
    QString Alignment;
    bool Right = false;
    bool Link = false;
    // The opening tag of a cell without style and stripe (UTF-8).
    QByteArray PlainOpening;
  };
  // Where the row's link target stands in the row's text once the first link cell wrote
  // it (Size < 0: not yet), so that the next link cell copies it.
  struct TRowLinkTarget
  {
    qsizetype Begin = 0;
    qsizetype Size = -1;
  };
  // The text of one cell, ready for the markup, appended to pRow in UTF-8.
  void AppendCellText(const Ref<IMetaDataFormatter>& pItem, const THtmlColumn& pColumn, bool pFirst,
                      const QString& pStyle, const Ref<IExportViewModel>& pViewModel, TRowLinkTarget& pLinkTarget,
                      QByteArray& pRow) const;
  // The row's first cell's opening tag; pRowNumber: the row's number in the process.
  QString FirstCellOpening(const Ref<IMetaDataFormatter>& pItem, int64_t pRowNumber) const;
  // What follows the first cell's tree lines and folding: its text, then the other cells,
  // appended to pRow in UTF-8.
  void AppendCells(const Ref<IMetaDataFormatter>& pItem, int64_t pRowNumber, QByteArray& pRow) const;
  // The row around its cells (pCells: UTF-8).
  void WriteRow(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags, int64_t pRowNumber,
                const char* pCells, qsizetype pSize);
  // The cell's opening tag.
  QString CellOpening(const THtmlColumn& pColumn, bool pFirst, const QString& pStyle, int64_t pRowNumber) const;
  // "style=\"...\"" of a cell when the export uses bold text and colours, else empty.
  QString CellStyle(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                    const Ref<IExportViewModel>& pViewModel) const;
  // "<span>" + the open levels' pieces + the connector + "</span>".
  QString TreeLines(bool pWithConnector, bool pLast) const;
  void WriteStyleSheet();
  int ColumnWidth(const Ref<IColumn>& pColumn, bool pFirst) const;
  std::vector<THtmlColumn> fColumns;
  // The expandable report's pieces of every row, in UTF-8: the first cell's opening tag
  // (taken when the list begins) and the open levels' tree lines (kept with fIndents).
  QByteArray fFirstOpeningUtf8;
  QByteArray fIndentsUtf8;
  // The writer's row: the cells ProcessNode makes, the whole row WriteRowText writes (its
  // room kept for the next row).
  QByteArray fRowBuffer;

  QString fStyleSheet;
  bool fStyleSheetSet = false;
  QStringList fIndents;
  Ref<IEmbeddedImageStore> fEmbeddedImageStore;
  bool fDocumentOpen = false;
};

// The expandable report file.
class TDynamicHTMLExport : public THTMLExport
{
public:
  explicit TDynamicHTMLExport(const QString& pFilePath);
  // The container's form: the file path is the first argument.
  explicit TDynamicHTMLExport(const QVariantList& pArguments);
};

// One plain table; pictures stay beside the document.
class TStaticHTMLExport : public THTMLExport
{
public:
  explicit TStaticHTMLExport(const QString& pFilePath);
};

// Rows copied as HTML.
class TClipboardHTMLExport : public THTMLExport
{
public:
  explicit TClipboardHTMLExport(const QString& pFilePath);

protected:
  // The settings' columns; with the details-view columns, a hidden display-path column
  // is shown in place of the name column.
  Ref<IViewTypeColumns> GetColumns() override;
};

// The picture file of a view titled pTitle beside the report pReportPath: the report's
// base name, "_" and the title (blanks as "_"), ".png"; with "_1", "_2", ... while a file
// of that name exists or pTaken holds it.
QString UnusedPictureFileName(const QString& pReportPath, const QString& pTitle, const QStringList& pTaken);

// Registers the expandable report under "html" and "htm" as IExportMaster.
void RegisterHTMLExporter();

// The paged report written into a PDF file (TPDFExport, key "pdf"): the pages are those
// of the printer, drawn on the painter of a PDF document.
//
// Appending: several exports to the same file (compared exactly) write one document. An
// export keeps its document open for the next one while the process-wide resource table
// still counts a user of the file (post-scan actions register their output files) and the
// PDF medium's AppendtoFiles is on; the next export to that path adds its first page to it,
// and page numbers continue. Otherwise the export saves the document (renamed over the
// target) when it is disposed. A document that stays open is written when its last
// reference goes, at the latest when the program ends (SaveOpenDocuments, which the
// program's shutdown calls while the application object and the threads that drew the
// pages still exist: saving embeds the pages' fonts, and a font ends with the thread that
// loaded it): it is never dropped.
//
// Threads: opening, registering and removing documents happen under one lock; a document
// belongs to one export at a time.
#pragma once

#include "reports/drawn/Qiv.Hierarchical.Exporting.Canvas.h"
#include "reports/drawn/Qiv.PDFUtils.h"

#include <QStringList>
#include <QVariantList>

class TPDFExport : public TCanvasExport
{
public:
  explicit TPDFExport(const QString& pFilePath, bool pShowPrintDialog = false);
  // The container's form: the file path is the first argument.
  explicit TPDFExport(const QVariantList& pArguments);
  ~TPDFExport() override;

  // A failed export leaves no document of its own behind: a document it began is dropped
  // (a former file stays as it was); one it appended to keeps the pages before.
  void PerformExport(const TExportSettings& pExportSettings) override;
  void Dispose() override;
  QString FilePath() const { return fFilePath; }

  // Saves and forgets every document still held open for appending (the program's end,
  // before the pools' threads and the application object end). Errors are logged; every
  // document is tried. Answers the paths saved.
  static QStringList SaveOpenDocuments();
  // The paths of the documents held open for appending.
  static QStringList OpenDocuments();

protected:
  void Initialize() override;
  TMediaType MediaType() const override { return cmPDF; }
  // The number of pages of the document so far (1 without one).
  int GetPageNumber() override;
  bool PageNumberFollowsDevice() const override { return true; }
  void SetDocumentTitle(const QString& pTitle) override;

private:
  void OpenDocument();
  void SaveDocument();

  QString fFilePath;
  Ref<TQivPdfDocument> fDocument;
  bool fBeganDocument = false;
};

// Registers the PDF report under "pdf" as IExportMaster.
void RegisterPdfExporter();
// RegisterPdfExporter, and the printer report under the printer medium's key ("PRINTER",
// TMediaTypeHelper::ToCommandLineName) as IExportMaster. Defined with the printer report
// (korvalin_reports_print, which links Qt Print Support), so that a program without it
// registers the PDF report alone.
void RegisterCanvasExporters();

// One PDF document being written (TQivPdfDocument): a QPdfWriter at 254 dots per inch, so
// one unit of its painter is 0.1 mm, with the painter in the report mapping (y up). The
// document information carries the title and the application title as creator; the
// paper is A4 in a metric locale, Letter elsewhere, landscape when asked.
//
// The file is written into a temporary file beside the target (TReportFile) and renamed over
// it when the document is saved: a failed or unfinished document never replaces a former
// file, and a link at the target is replaced, never written through. A
// document not saved explicitly is saved when its last reference goes (errors are then
// logged, as nobody is left to hand them to).
//
// Threads: one thread at a time (the PDF export's registry hands a document to one export).
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <memory>

class QPainter;
class QPdfWriter;
class TReportFile;

class TQivPdfDocument : public TInterfacedObject
{
public:
  // Opens the temporary file beside pFilePath and starts the first page; a file that
  // cannot be created raises EOSError.
  TQivPdfDocument(const QString& pFilePath, const QString& pTitle, bool pLandscape);
  ~TQivPdfDocument() override;

  QString FilePath() const { return fFilePath; }
  // The painter of the current page (nil once saved).
  QPainter* Canvas() const { return fPainter.get(); }
  QPdfWriter* Writer() const { return fWriter.get(); }
  int PageCount() const { return fPageCount; }
  bool IsSaved() const { return !fPainter; }

  // Adds a page; pCanvas receives its painter (the same painter, font kept, in the report
  // mapping).
  void AddPageAndGetCanvas(QPainter*& pCanvas);
  // Ends the document and renames it over the target; file errors raise EOSError (the
  // target is then left as it was). A second call does nothing.
  void Save();
  // Drops the document without writing it (the target is left as it was).
  void Discard();

private:
  QString fFilePath;
  std::unique_ptr<TReportFile> fFile;
  std::unique_ptr<QPdfWriter> fWriter;
  std::unique_ptr<QPainter> fPainter;
  int fPageCount = 0;
};

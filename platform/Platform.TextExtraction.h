// Text and document properties of documents that are not plain text: PDF (poppler), Office
// Open XML (docx, xlsx, pptx) and OpenDocument (odt, ods, odp), the last two read as ZIP
// archives (libzip) of XML parts (QXmlStreamReader).
//
// An extractor is found by the file's extension in a fixed registry. It is loaded with a
// document's bytes and then hands out chunks in document order: text chunks (pieces of at
// most cTextExtractionPieceChars characters, a break type telling whether a paragraph or
// chapter starts before them) and value chunks (one document property: its canonical
// name, such as "System.Title", and its text). The end of the chunks is an end, not an
// error; a damaged document is an error text for that document, never a crash.
//
// What is read is bounded: a file at most cTextExtractionMaxFileBytes, a ZIP part at most
// cTextExtractionMaxPartBytes (checked against the declared size and again while reading),
// at most cTextExtractionMaxEntries entries, and a part may expand at most
// cTextExtractionMaxRatio times its compressed size above a small floor. Files are opened
// only when they are regular files.
//
// An extractor object is used by one thread; several threads may each use their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// The break before a text chunk (the values of the IFilter contract).
enum class TChunkBreakType : int {
  NoBreak = 0,
  EndOfWord = 1,
  EndOfSentence = 2,
  EndOfParagraph = 3,
  EndOfChapter = 4,
};

struct TExtractedChunk
{
  enum class TKind {
    Text,
    Value,
  };
  // Counts from 1 within a document; never repeats.
  uint32_t Id = 0;
  TKind Kind = TKind::Text;
  TChunkBreakType BreakType = TChunkBreakType::NoBreak;
  // Text chunks: the text. Value chunks: the property's value.
  QString Text;
  // Value chunks: the canonical property name ("System.Title", "System.Author", ...).
  QString PropertyName;
};

constexpr int cTextExtractionPieceChars = 32768;
constexpr int64_t cTextExtractionMaxFileBytes = int64_t(256) << 20;
constexpr int64_t cTextExtractionMaxPartBytes = int64_t(64) << 20;
constexpr int64_t cTextExtractionMaxEntries = 65535;
constexpr int64_t cTextExtractionMaxRatio = 100;
constexpr int64_t cTextExtractionRatioFloorBytes = int64_t(4) << 20;

class ITextExtractor
{
public:
  virtual ~ITextExtractor() = default;
  // Parses the document. False with pError set when it is damaged or exceeds the limits;
  // after that the extractor hands out no chunks.
  virtual bool Load(const QByteArray& pDocument, QString& pError) = 0;
  // The next chunk: true with pChunk filled; false at the end (pError empty) or on an
  // error (pError set).
  virtual bool NextChunk(TExtractedChunk& pChunk, QString& pError) = 0;
};

// The extension with its leading dot (".docx"; compared ignoring case; a missing dot is
// added): whether an extractor is registered for it.
bool IsTextExtractorRegistered(const QString& pExtension);
// A new extractor for the extension, or nil when none is registered.
std::unique_ptr<ITextExtractor> CreateTextExtractor(const QString& pExtension);
// The registered extensions, each with its leading dot, lower case.
QStringList TextExtractorExtensions();

// Reads the regular file pPath (at most cTextExtractionMaxFileBytes) into pDocument: false
// with pError set when it is not a regular file, too large or unreadable.
bool ReadDocumentFile(const QString& pPath, QByteArray& pDocument, QString& pError);

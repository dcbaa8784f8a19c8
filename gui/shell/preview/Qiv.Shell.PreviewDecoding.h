// The work behind the built-in previews of the file preview panel, without widgets: which
// preview a file gets (by its MIME type), and the decoding each preview needs, meant for a
// worker of the pool. Every reader bounds what it takes from the file:
//   pictures   QImageReader with an allocation limit of cPreviewAllocationLimitMiB, the size
//              in the file's header checked against it before anything is decoded; the file
//              itself read only up to cMaxPreviewPictureFile bytes;
//   drawings   Qt SVG, rendered at the pane's size from a copy of the document that refers to
//              nothing outside itself (links to other files and to the network are dropped);
//   text       the first cMaxPreviewText bytes, decoded by their byte-order mark or content;
//   PDF        Qt PDF, the document opened on the worker and handed to the main thread.
//
// Pure functions: any thread may call them; the objects they answer belong to the caller.
#pragma once

#include <QImage>
#include <QList>
#include <QMimeType>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

class QPdfDocument;

// The preview a file gets, as the panel and bench_shell_panes name it.
enum class TPreviewKind : uint8_t { None, Image, Svg, Text, Pdf, Thumbnail, Refused };
QString PreviewKindName(TPreviewKind pKind);

inline constexpr int cPreviewAllocationLimitMiB = 64;
// A header that claims more pixels than this is refused whatever the format, before the
// decoder sees the file: a picture this large is a decompression bomb more often than a photo.
inline constexpr qint64 cMaxPreviewPixels = qint64(1) << 27;
inline constexpr qint64 cMaxPreviewPictureFile = 64 * 1024 * 1024;
inline constexpr qint64 cMaxPreviewSvgFile = 8 * 1024 * 1024;
inline constexpr qint64 cMaxPreviewText = 1024 * 1024;
// The text test looks at this many bytes from the start.
inline constexpr int cTextTestBytes = 1000;

// The built-in preview for a file: the MIME type from name and content first, then the type
// its name alone gives, then the types each of them inherits from (a type of its own wins
// over the family it belongs to). None when no built-in preview serves any of them.
TPreviewKind BuiltInPreviewFor(const QString& pPath, QString* pMimeName = nullptr);
// The built-in preview that serves exactly the MIME type pType (no inheritance); None else.
TPreviewKind BuiltInPreviewForType(const QMimeType& pType);

// What a worker made of a picture or a drawing.
struct TPreviewPicture
{
  TPreviewKind Kind = TPreviewKind::None; // Image or Svg when Picture holds it; Refused, None
  QImage Picture;                         // scaled to fit the box asked for (never enlarged)
  QSize OwnSize;                          // the size the file gives (header, or the drawing's)
  QString Error;                          // why nothing was made
};

// A picture file decoded to fit pBox (its aspect kept). Refused when the header claims more
// than cMaxPreviewPixels, or when the decoder would need more than the allocation limit for
// the size it must allocate (the scaled size where the format decodes scaled, else the
// whole picture); None when the file is not a picture Qt reads or it does not decode.
TPreviewPicture DecodePreviewImage(const QString& pPath, const QSize& pBox);
// An SVG drawing rendered to fit pBox. Refused when the file is larger than
// cMaxPreviewSvgFile; None when it does not parse.
TPreviewPicture RenderPreviewSvg(const QString& pPath, const QSize& pBox);
// pSvg with every reference to something outside the document removed: href attributes
// (plain and xlink) that are neither "#fragment" nor a data: URL, and the document type
// declaration with its entities. Empty when pSvg is not well-formed XML.
QByteArray WithoutExternalReferences(const QByteArray& pSvg, int* pDropped = nullptr);

// Whether the file reads as text: a byte-order mark, or no byte 0xFF and no control byte other
// than NUL, tab, line feed and carriage return in its first cTextTestBytes bytes.
bool PreviewTextCanLoad(const QString& pPath);
struct TPreviewText
{
  bool Ok = false;
  QString Text;  // the first cMaxPreviewText bytes decoded
  QString Error; // why not
  bool Truncated = false;
};
TPreviewText ReadPreviewText(const QString& pPath);
// The decoding of a text's first bytes: by byte-order mark, else UTF-8 when they are valid
// UTF-8, else the ANSI code page.
QString DecodePreviewText(const QByteArray& pBytes, bool* pEncodingError = nullptr);

// A PDF opened for the preview. Document lives on the thread that asked, unless moved.
struct TPreviewPdf
{
  std::shared_ptr<QPdfDocument> Document;
  int Pages = 0;
  QSizeF FirstPageSize; // in points
  QString Error;
};
TPreviewPdf OpenPreviewPdf(const QString& pPath);

// How search terms are found and coloured in a preview.
struct TSelectionOptions
{
  QRgb BackColor = 0xFFFFFF00; // yellow
  QRgb FontColor = 0xFF000000;
  bool IgnoreCase = false;
  bool WholeWord = false;
  bool RegEx = false;
};
// The hits of pTerm in pText as (start, length) in text order: with RegEx the matches of the
// expression (case always ignored, multi-line, never empty), else every occurrence, the next
// searched from one past the start of the one before (so "aa" finds three in "aaaa"), case
// kept unless IgnoreCase, only whole words with WholeWord. A hit that begins where the hit
// collected before it ends is merged into that one. pFound, when given, receives the number
// of occurrences before merging.
QList<std::pair<int, int>> FindPreviewHits(const QString& pText, const QString& pTerm,
                                           const TSelectionOptions& pOptions, int* pFound = nullptr);

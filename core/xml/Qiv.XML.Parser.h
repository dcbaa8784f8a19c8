// The streaming XML reader under the program's readers of large XML files (scan files):
// TxmlParserMS reads a UTF-8 document token by token with a tokenizer of its own and hands
// five events to its owner: start and end of the document, start and end of an element
// (namespace URI, local name, qualified name; attributes at the start) and character data.
// Processing instructions, comments, document type declarations and namespace declarations
// produce no events; the start of the document is reported where the document has an XML
// declaration. Entities are the five predefined ones and character references; a document
// type declaration is passed over, so no entity is ever expanded. Line ends are normalised
// (CR LF and CR to LF), and attribute values have their white space normalised, as XML
// requires.
//
// Bounds (the input comes from outside): elements nest at most MaxDepth (cMaxDepth unless an
// owner that knows its documents sets another bound) deep and one token
// (a start tag with its attributes, a run of text, a comment) takes at most cMaxTokenBytes
// of input. So memory grows with what the owner keeps, never with the size of one element.
// Only regular files are opened; a name ending in ".zip" is read from the archive's first
// file entry without extracting it (within the archive limits).
//
// Errors: a malformed or truncated document (a tag that does not match, a character XML
// does not allow, an encoding other than UTF-8, a second top element), or a bound passed, is
// recorded in LastError (message, line, column, fatal), the error hook HandleParseError
// runs, and Parse raises EXMLParseError; no event follows the error. A file that cannot be
// opened raises the file layer's errors (EOSError, EZipException).
//
// Names are kept once per parser: the names handed to the events are shared copies, so an
// owner may compare and keep them cheaply.
//
// One parser object belongs to one thread; the events arrive on it, in document order. With
// read-ahead on, the document is tokenized on a thread of its own a bounded number of events
// ahead of the events (for large files); events, errors and their positions are the same as
// without, and that thread has ended when Parse returns or raises.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <QXmlStreamAttributes>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class QIODevice;

// The last error of a parse.
struct TXMLError
{
  QString ErrorMessage;
  int32_t ErrorCode = 0; // a QXmlStreamReader::Error value; 0: none
  int32_t Line = 0;
  int32_t Column = 0;
  bool FatalError = false;

  void Reset() { *this = TXMLError(); }
};

// Parse ended on an error of the document (the details are in the parser's LastError).
class EXMLParseError : public Exception
{
  using Exception::Exception;
};

// The attributes of one start tag as UTF-8 bytes: each qualified name with its value
// (references resolved, white space normalised), in document order. Valid only during the
// event that hands them over. Readers of large files take their values from here without
// a string per attribute; Qt() gives the same attributes as QXmlStreamAttributes.
class TXMLRawAttributes
{
public:
  struct TItem
  {
    std::string_view Name;  // the qualified name
    std::string_view Value; // UTF-8
    const QString* QName;   // the qualified name as text
  };

  int Count() const { return int(fItems.size()); }
  const TItem& At(int pIndex) const { return fItems[size_t(pIndex)]; }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  // The value of the attribute named pName (exactly); nullptr when the tag has none.
  const std::string_view* Find(std::string_view pName) const
  {
    for (const TItem& lItem : fItems)
      if (lItem.Name == pName)
        return &lItem.Value;
    return nullptr;
  }
  bool Has(std::string_view pName) const { return Find(pName) != nullptr; }
  // The value of pName as text; empty when the tag has none.
  QString Text(std::string_view pName) const;
  // The attributes as the plain start-element event hands them over, made on first use.
  const QXmlStreamAttributes& Qt() const;

  // pText as a number when it is written in plain decimal digits (a "-" before them for a
  // signed one) that fit; false for every other text (blanks, signs, escapes, overflow),
  // which the caller then reads its own, slower way.
  static bool PlainInt64(std::string_view pText, int64_t& pValue);
  static bool PlainUInt32(std::string_view pText, uint32_t& pValue);

private:
  friend class TXMLTokenizer;
  std::vector<TItem> fItems;
  mutable QXmlStreamAttributes fQt;
  mutable bool fQtMade = false;
};

// An XML reader that turns a file into a result of type T.
template <class T>
class IQIVXMLParser : public virtual IInterface
{
public:
  // Parses the file; the result, or nil when nothing was found or reading failed.
  virtual T Parse(const QString& pFileName) = 0;
  // The user cancelled during the last parse.
  virtual bool CanceledByUser() = 0;
  // The file described the aggregate root of grouped scans.
  virtual bool VirtualRootDetected() = 0;
  // The file holds the complete tree.
  virtual bool ReportIsFullExport() = 0;
  // Empty when the last parse succeeded.
  virtual QString LastErrorMessage() = 0;
};

class TxmlParserMS : public TInterfacedObject
{
public:
  // Elements nested deeper are an error. A folder path of the longest length the system
  // allows (4096 bytes) has at most 2048 levels, and a scan file adds two elements above
  // its tree: the bound leaves twice that room.
  static constexpr int cMaxDepth = 4096;
  // One token (start tag with attributes, end tag, run of text) may take at most this
  // much input (16 MiB).
  static constexpr int64_t cMaxTokenBytes = int64_t(16) << 20;

  using TXMLStartElementEvent = std::function<void(const QString& pNamespaceURI, const QString& pLocalName,
                                                   const QString& pQName, const QXmlStreamAttributes& pAttributes)>;
  using TXMLEndElementEvent =
      std::function<void(const QString& pNamespaceURI, const QString& pLocalName, const QString& pQName)>;
  using TXMLStartElementRawEvent = std::function<void(const QString& pNamespaceURI, const QString& pLocalName,
                                                      const QString& pQName, const TXMLRawAttributes& pAttributes)>;
  using TXMLCharactersEvent = std::function<void(const QString& pChars)>;
  using TXMLDocumentEvent = std::function<void()>;

  TXMLStartElementEvent OnStartElement;
  // Where set, start tags come here instead of OnStartElement, their attributes as bytes.
  TXMLStartElementRawEvent OnStartElementRaw;
  TXMLEndElementEvent OnEndElement;
  TXMLCharactersEvent OnCharacters;
  TXMLDocumentEvent OnStartDocument;
  TXMLDocumentEvent OnEndDocument;

  // Opens pXMLFileName (a regular file; a ".zip" name: the archive's first file entry) and
  // parses it. Raises EXMLParseError (see above), EOSError when the file cannot be opened,
  // EZipException for an unusable archive, and EFileNotFoundException for an archive
  // without a file entry.
  void Parse(const QString& pXMLFileName);
  // Parses what pStream delivers from its current position to its end.
  void Parse(QIODevice& pStream);

  // Whether the next parse tokenizes ahead on a thread of its own (off by default).
  void SetReadAhead(bool pReadAhead) { fReadAhead = pReadAhead; }
  bool ReadAhead() const { return fReadAhead; }
  // Whether a run of text that is only white space (blanks, tabs, line ends: the text
  // between the elements of most files) gives no character event (off by default; for
  // owners that ignore such text).
  void SetSkipBlankText(bool pSkip) { fSkipBlankText = pSkip; }
  bool SkipBlankText() const { return fSkipBlankText; }
  // Whether a document type declaration is an error instead of being passed over (off by
  // default; for answers of servers, which never need one).
  void SetRefuseDocumentType(bool pRefuse) { fRefuseDocumentType = pRefuse; }
  bool RefuseDocumentType() const { return fRefuseDocumentType; }

  // The deepest nesting the next parse takes (cMaxDepth by default; at least 1).
  void SetMaxDepth(int pMaxDepth) { fMaxDepth = std::max(pMaxDepth, 1); }
  int MaxDepth() const { return fMaxDepth; }

  const TXMLError& LastError() const { return fLastError; }
  // The position of the token being handled (inside an event), or of the error.
  int32_t CurrentLine() const { return fLine; }
  int32_t CurrentColumn() const { return fColumn; }
  // Ends the parse after the current event: no further events, Parse returns normally.
  void StopParsing() { fStopRequested = true; }

protected:
  // The error hook: runs after an error was recorded in LastError, before Parse raises.
  virtual void HandleParseError() {}
  // Records an error at the current position (fatal), runs the hook and raises.
  [[noreturn]] void RaiseError(const QString& pMessage, int32_t pCode);

private:
  friend class TXMLTokenizer;
  TXMLError fLastError;
  int32_t fLine = 0;
  int32_t fColumn = 0;
  bool fStopRequested = false;
  bool fReadAhead = false;
  bool fSkipBlankText = false;
  bool fRefuseDocumentType = false;
  int fMaxDepth = cMaxDepth;
};

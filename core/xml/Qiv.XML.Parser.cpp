#include "core/xml/Qiv.XML.Parser.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.ZipUtils.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

bool HasZipExtension(const QString& pFileName)
{
  return pFileName.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// Byte classes of the tokenizer.
enum : uint8_t {
  ccNameStart = 1,   // may begin a name (ASCII letters, "_", ":", every byte of a multi-byte character)
  ccName = 2,        // may continue a name
  ccSpace = 4,       // XML white space
  ccTextSpecial = 8, // needs more than a copy in text: "&", CR, and the control characters XML forbids
  ccTagSpecial = 16  // matters when the end of a tag is looked for: "<", ">" and the quotes
};

struct TByteClasses
{
  uint8_t Of[256] = {};
  constexpr TByteClasses()
  {
    for (int c = 0; c < 256; ++c) {
      const bool lLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (lLetter || c == '_' || c == ':' || c >= 0x80)
        Of[c] |= ccNameStart | ccName;
      if ((c >= '0' && c <= '9') || c == '-' || c == '.')
        Of[c] |= ccName;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        Of[c] |= ccSpace;
      if (c == '&' || c == '\r' || (c < 0x20 && c != '\t' && c != '\n'))
        Of[c] |= ccTextSpecial;
      if (c == '<' || c == '>' || c == '"' || c == '\'')
        Of[c] |= ccTagSpecial;
    }
  }
};
constexpr TByteClasses cClasses;

bool IsSpace(char c)
{
  return (cClasses.Of[uint8_t(c)] & ccSpace) != 0;
}

// FNV-1a: the keys are short names and values.
uint32_t HashOf(std::string_view p)
{
  uint32_t lHash = 2166136261u;
  for (const char c : p)
    lHash = (lHash ^ uint8_t(c)) * 16777619u;
  return lHash;
}

struct TTransparentHash
{
  using is_transparent = void;
  size_t operator()(std::string_view p) const { return HashOf(p); }
};

// The characters XML 1.0 allows.
bool IsXmlChar(uint32_t c)
{
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether [p, pEnd) holds a byte above ASCII or a CR (so that lines and characters need a
// walk byte by byte).
bool NeedsByteWalk(const char* p, const char* pEnd)
{
  constexpr uint64_t cHigh = 0x8080808080808080ull;
  constexpr uint64_t cOnes = 0x0101010101010101ull;
  constexpr uint64_t cCR = 0x0D0D0D0D0D0D0D0Dull;
  for (; pEnd - p >= 8; p += 8) {
    uint64_t lWord;
    std::memcpy(&lWord, p, 8);
    const uint64_t lCR = lWord ^ cCR;
    if (((lWord & cHigh) | ((lCR - cOnes) & ~lCR & cHigh)) != 0)
      return true;
  }
  for (; p < pEnd; ++p)
    if (uint8_t(*p) >= 0x80 || *p == '\r')
      return true;
  return false;
}

// The length of the UTF-8 sequence at p (before pEnd); 0 when it is none (overlong, a
// surrogate, beyond U+10FFFF, cut off).
size_t Utf8Length(const char* p, const char* pEnd)
{
  const uint8_t c = uint8_t(*p);
  size_t lLength;
  uint32_t lCode;
  if (c >= 0xC2 && c <= 0xDF) {
    lLength = 2;
    lCode = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    lLength = 3;
    lCode = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    lLength = 4;
    lCode = c & 0x07;
  } else
    return 0;
  if (pEnd - p < ptrdiff_t(lLength))
    return 0;
  for (size_t k = 1; k < lLength; ++k) {
    const uint8_t d = uint8_t(p[k]);
    if ((d & 0xC0) != 0x80)
      return 0;
    lCode = (lCode << 6) | (d & 0x3F);
  }
  if ((lLength == 3 && (lCode < 0x800 || (lCode >= 0xD800 && lCode <= 0xDFFF))) ||
      (lLength == 4 && (lCode < 0x10000 || lCode > 0x10FFFF)))
    return 0;
  return lLength;
}

const QString& XmlNamespace()
{
  static const QString cUri = QStringLiteral("http://www.w3.org/XML/1998/namespace");
  return cUri;
}

} // namespace

// Reads one document from a device and calls the parser's events. Works on the raw bytes:
// a token is found whole in the buffer (it is bounded), then decoded once.
//
// With read-ahead, Produce runs the same tokenizing on a thread of its own and records the
// events (with their positions, and an error or exception at the end) in batches of a
// bounded queue; Consume, on the parser's thread, starts that thread and hands the recorded
// events to the parser's handlers. Only the batches pass between the threads; the names
// they point to are kept by the tokenizer until both threads are done (nodes of fNames do
// not move).
class TXMLTokenizer
{
public:
  TXMLTokenizer(TxmlParserMS& pParser, QIODevice& pInput, bool pReadAhead = false)
      : fParser(pParser)
      , fInput(pInput)
      , fReadAhead(pReadAhead)
      , fRawEvents(bool(pParser.OnStartElementRaw))
      , fSkipBlankText(pParser.fSkipBlankText)
      , fRefuseDocumentType(pParser.fRefuseDocumentType)
  {
  }

  // Tokenizes and calls the events on this thread.
  void Run();
  // Read-ahead: tokenizes on a thread of its own and calls the events on this one; returns
  // (or raises) only after that thread has ended.
  void Consume();

private:
  // A name as the events get it, kept once per parse.
  struct TName
  {
    std::string Bytes;
    QString QName;
    QString Local;
    std::string Prefix; // empty without one
    bool Prefixed = false;
    // An element's name: the attribute names of its last start tag, in their order (at
    // most cPredictedAttributes; tags of one name mostly have the same ones). The
    // tokenizing thread's alone.
    mutable std::vector<const TName*> Attributes;
  };
  // The attributes of the current start tag: where their values stand (in the buffer, or
  // decoded in fDecoded).
  struct TAttributeSpan
  {
    const TName* Name;
    size_t Offset;
    size_t Length;
    bool Decoded;
  };
  struct TOpenElement
  {
    const TName* Name;
    QString NamespaceUri;
    size_t Bindings; // namespace bindings in force before the element
  };
  struct TBinding
  {
    std::string Prefix; // empty: the default namespace
    QString Uri;
  };

  [[noreturn]] void Error(const QString& pMessage, QXmlStreamReader::Error pCode = QXmlStreamReader::NotWellFormedError)
  {
    // Read-ahead: the error travels behind the events before it, to be raised in its turn.
    if (fReadAhead)
      throw TQueuedError{pMessage, int32_t(pCode), fLine, fColumn};
    fParser.fLine = fLine;
    fParser.fColumn = fColumn;
    fParser.RaiseError(pMessage, int32_t(pCode));
  }
  [[noreturn]] void PrematureEnd()
  {
    Error(ResStr("The document ends before it is complete."), QXmlStreamReader::PrematureEndOfDocumentError);
  }
  [[noreturn]] void TooLong()
  {
    Error(ResStr("An element or text is longer than %1 bytes.").arg(TxmlParserMS::cMaxTokenBytes),
          QXmlStreamReader::CustomError);
  }

  // Reads more input behind what the buffer holds, keeping the bytes from fPos. False at
  // the end of the input.
  bool Fill()
  {
    if (fAtEnd)
      return false;
    if (fPos > 0) {
      fBuffer.erase(fBuffer.begin(), fBuffer.begin() + ptrdiff_t(fPos));
      fScan -= fPos;
      fPos = 0;
    }
    if (int64_t(fBuffer.size()) > TxmlParserMS::cMaxTokenBytes)
      TooLong();
    const size_t lOld = fBuffer.size();
    fBuffer.resize(lOld + cChunk);
    const qint64 lRead = fInput.read(fBuffer.data() + lOld, qint64(cChunk));
    fBuffer.resize(lOld + size_t(std::max<qint64>(lRead, 0)));
    if (lRead <= 0) {
      fAtEnd = true;
      return false;
    }
    return true;
  }
  // Counts lines and columns over the bytes of a token as it is passed, and checks that
  // they are UTF-8.
  void Advance(size_t pEnd)
  {
    const char* lBytes = fBuffer.data();
    // Most tokens (every tag of a scan file) are ASCII without CR: checked by words, the
    // lines found by their LF.
    if (pEnd > fPos && !NeedsByteWalk(lBytes + fPos, lBytes + pEnd)) {
      const char* lLast = nullptr;
      for (const char* p = static_cast<const char*>(std::memchr(lBytes + fPos, '\n', pEnd - fPos)); p;
           p = static_cast<const char*>(std::memchr(p + 1, '\n', size_t(lBytes + pEnd - p - 1)))) {
        ++fLine;
        lLast = p;
      }
      fColumn = lLast ? int32_t(lBytes + pEnd - lLast - 1) : fColumn + int32_t(pEnd - fPos);
      fPos = pEnd;
      return;
    }
    for (size_t i = fPos; i < pEnd; ++i) {
      const char c = lBytes[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= fBuffer.size() || lBytes[i + 1] != '\n'))) {
        ++fLine;
        fColumn = 0;
      } else if (uint8_t(c) >= 0x80) {
        const size_t lLength = Utf8Length(lBytes + i, lBytes + std::min(fBuffer.size(), pEnd + 3));
        if (lLength == 0) {
          fPos = i;
          Error(ResStr("The document holds bytes that are not UTF-8."));
        }
        ++fColumn;
        i += lLength - 1;
      } else if (c != '\r')
        ++fColumn;
    }
    fPos = std::max(fPos, pEnd);
  }
  // The index just after the first occurrence of pEnd at or after fPos + pSkip, filling as
  // needed; fails at the end of the input.
  size_t FindEnd(std::string_view pEnd, size_t pSkip)
  {
    fScan = fPos + pSkip;
    for (;;) {
      fScan = std::max(fScan, fPos + pSkip);
      if (fBuffer.size() >= fScan + pEnd.size()) {
        const std::string_view lHay(fBuffer.data() + fScan, fBuffer.size() - fScan);
        const size_t lFound = lHay.find(pEnd);
        if (lFound != std::string_view::npos)
          return fScan + lFound + pEnd.size();
        fScan = fBuffer.size() - (pEnd.size() - 1);
      }
      if (!Fill()) {
        Advance(fBuffer.size());
        PrematureEnd();
      }
    }
  }

  const TName& Intern(std::string_view pName);
  std::string_view ValueBytes(const TAttributeSpan& pSpan) const
  {
    return std::string_view((pSpan.Decoded ? fDecoded.data() : fBuffer.data()) + pSpan.Offset, pSpan.Length);
  }
  QString ValueText(const TAttributeSpan& pSpan)
  {
    const std::string_view lBytes = ValueBytes(pSpan);
    if (pSpan.Decoded)
      return QString::fromUtf8(lBytes.data(), qsizetype(lBytes.size()));
    return PlainTextOf(lBytes.data(), lBytes.data() + lBytes.size());
  }
  const QString& ShortValue(std::string_view pBytes);
  QString DecodeText(const char* pBegin, const char* pEnd, bool pAttribute);
  std::string_view DecodeBytes(const char* pBegin, const char* pEnd, bool pAttribute);
  static bool NeedsDecoding(const char* pBegin, const char* pEnd, bool pAttribute);
  QString TextOf(const char* pBegin, const char* pEnd, bool pAttribute);
  QString PlainTextOf(const char* pBegin, const char* pEnd);
  const QString& NamespaceOf(const std::string& pPrefix, bool pElement);

  // ---- read-ahead
  // An error of the document found by the reading-ahead thread.
  struct TQueuedError
  {
    QString Message;
    int32_t Code;
    int32_t Line;
    int32_t Column;
  };
  // The parser's thread stopped taking events: the reading-ahead thread ends.
  struct TAbandoned
  {
  };
  enum TEventKind : uint8_t { ekStartDocument, ekEndDocument, ekStartElement, ekEndElement, ekCharacters };
  struct TQueuedEvent
  {
    TEventKind Kind;
    int32_t Line;
    int32_t Column;
    const TName* Name;
    int32_t Text;   // index in Strings: the namespace of an element (-1: none), the characters
    int32_t Qt;     // index in QtAttributes: the attributes as Qt's (-1: none)
    uint32_t First; // the element's attributes in Attributes
    uint32_t Count;
  };
  struct TQueuedAttribute
  {
    const TName* Name;
    size_t Offset; // the value in Bytes
    size_t Length;
  };
  struct TBatch
  {
    std::vector<TQueuedEvent> Events;
    std::vector<TQueuedAttribute> Attributes;
    std::string Bytes;
    std::vector<QString> Strings;
    std::vector<QXmlStreamAttributes> QtAttributes;
    size_t Weight = 0; // bytes held, roughly
    bool Last = false; // nothing follows
    bool Failed = false;
    TQueuedError Error;
    std::exception_ptr Exception;

    void Clear()
    {
      Events.clear();
      Attributes.clear();
      Bytes.clear();
      Strings.clear();
      QtAttributes.clear();
      Weight = 0;
      Last = false;
      Failed = false;
      Error = TQueuedError();
      Exception = nullptr;
    }
  };
  // A batch is handed over when it holds this many events or bytes; at most cQueuedBatches
  // wait, so the thread runs a bounded stretch ahead.
  static constexpr size_t cBatchEvents = 4096;
  static constexpr size_t cBatchBytes = 256 * 1024;
  static constexpr size_t cQueuedBatches = 4;

  bool StopRequested() const { return !fReadAhead && fParser.fStopRequested; }
  void Produce();
  // Hands the current batch over (waiting for room) and starts the next one.
  void HandOver();
  void Abandon();
  // The next batch; waits for it.
  std::unique_ptr<TBatch> Take();
  // Calls the events of pBatch; false when the parse is over (its end, or a stop).
  bool Deliver(const TBatch& pBatch);
  TQueuedEvent& Queue(TEventKind pKind, const TName* pName, const QString* pText);

  // The events, called at once or queued.
  void EmitDocument(bool pStart);
  void EmitCharacters(QString pText);
  void EmitEndElement(const TOpenElement& pElement);

  void Text();
  void Tag();
  void StartTag(size_t pEnd);
  void EndTag(size_t pEnd);
  void Declaration(size_t pEnd);
  void SkipDocumentType();
  QXmlStreamAttributes AttributesWithPrefixes(const std::vector<std::pair<const TName*, QString>>& pPrefixed);

  static constexpr size_t cChunk = 256 * 1024;
  // Bounds of what one document may ask the parser to keep: the distinct names (a scan file
  // has a few dozen), and the attributes of one start tag (checked against each other).
  static constexpr size_t cMaxNames = 100000;
  static constexpr size_t cMaxAttributes = 10000;
  static constexpr size_t cPredictedAttributes = 64;

  TxmlParserMS& fParser;
  QIODevice& fInput;
  const bool fReadAhead;
  const bool fRawEvents;          // start tags go to OnStartElementRaw
  const bool fSkipBlankText;      // runs of white space give no event
  const bool fRefuseDocumentType; // a document type declaration is an error
  // Read-ahead: the batch being filled (by the reading-ahead thread), the queue between the
  // threads (under fQueueLock), and the attributes handed to the raw event (parser's thread).
  std::unique_ptr<TBatch> fBatch;
  std::mutex fQueueLock;
  std::condition_variable fQueueChanged;
  std::deque<std::unique_ptr<TBatch>> fFull;
  std::vector<std::unique_ptr<TBatch>> fFree;
  bool fAbandoned = false;
  TXMLRawAttributes fDelivered;
  std::vector<char> fBuffer;
  size_t fPos = 0;  // start of the next token
  size_t fScan = 0; // how far a search for a token's end has come
  bool fAtEnd = false;
  int32_t fLine = 1;
  int32_t fColumn = 0;
  bool fSeenToken = false; // something came before: no declaration any more
  bool fRootSeen = false;
  bool fRootDone = false;
  std::vector<TOpenElement> fOpen;
  std::vector<TBinding> fBindings;
  std::unordered_map<std::string, TName, TTransparentHash, std::equal_to<>> fNames;
  // Short values by their bytes (at most 8): a direct-mapped cache, so its size is fixed.
  struct TShortValue
  {
    uint64_t Bytes = 0;
    uint32_t Length = ~0u;
    QString Text;
  };
  std::vector<TShortValue> fShortValues = std::vector<TShortValue>(1024);
  // The names met last by their hash: most lookups end here.
  std::vector<const TName*> fRecentNames = std::vector<const TName*>(256);
  QXmlStreamAttributes fAttributes;
  std::vector<const TName*> fAttributeNames;
  std::vector<TAttributeSpan> fSpans;
  std::string fDecoded;
  TXMLRawAttributes fRaw;
  std::string fScratch;
};

const TXMLTokenizer::TName& TXMLTokenizer::Intern(std::string_view pName)
{
  const uint32_t lHash = HashOf(pName);
  const TName*& lRecent = fRecentNames[lHash & (fRecentNames.size() - 1)];
  if (lRecent && lRecent->Bytes == pName)
    return *lRecent;
  const auto lFound = fNames.find(pName);
  if (lFound != fNames.end()) {
    lRecent = &lFound->second;
    return lFound->second;
  }
  if (fNames.size() >= cMaxNames)
    Error(ResStr("The document uses more than %1 different names.").arg(cMaxNames));
  TName lName;
  lName.QName = QString::fromUtf8(pName.data(), qsizetype(pName.size()));
  const size_t lColon = pName.find(':');
  if (lColon != std::string_view::npos) {
    if (lColon == 0 || lColon + 1 == pName.size() || pName.find(':', lColon + 1) != std::string_view::npos)
      Error(ResStr("The name \"%1\" is no qualified name.").arg(lName.QName));
    lName.Prefixed = true;
    lName.Prefix = std::string(pName.substr(0, lColon));
    lName.Local = QString::fromUtf8(pName.data() + lColon + 1, qsizetype(pName.size() - lColon - 1));
  } else
    lName.Local = lName.QName;
  lName.Bytes = std::string(pName);
  lRecent = &fNames.emplace(std::string(pName), std::move(lName)).first->second;
  return *lRecent;
}

// Short values (numbers, flags, white space) repeat: they are made once.
const QString& TXMLTokenizer::ShortValue(std::string_view pBytes)
{
  uint64_t lBytes = 0;
  std::memcpy(&lBytes, pBytes.data(), pBytes.size());
  const uint32_t lLength = uint32_t(pBytes.size());
  TShortValue& lEntry = fShortValues[((lBytes * 0x9E3779B97F4A7C15ull) >> 54 ^ lLength) & (fShortValues.size() - 1)];
  if (lEntry.Bytes != lBytes || lEntry.Length != lLength) {
    lEntry.Bytes = lBytes;
    lEntry.Length = lLength;
    lEntry.Text = QString::fromUtf8(pBytes.data(), qsizetype(pBytes.size()));
  }
  return lEntry.Text;
}

// Text or an attribute value with references resolved, line ends normalised and (in an
// attribute) white space made blanks.
QString TXMLTokenizer::DecodeText(const char* pBegin, const char* pEnd, bool pAttribute)
{
  const std::string_view lBytes = DecodeBytes(pBegin, pEnd, pAttribute);
  return QString::fromUtf8(lBytes.data(), qsizetype(lBytes.size()));
}

std::string_view TXMLTokenizer::DecodeBytes(const char* pBegin, const char* pEnd, bool pAttribute)
{
  fScratch.clear();
  for (const char* p = pBegin; p < pEnd; ++p) {
    const char c = *p;
    if (c == '&') {
      const char* lSemicolon = static_cast<const char*>(std::memchr(p + 1, ';', size_t(pEnd - p - 1)));
      if (!lSemicolon || lSemicolon - p > 12)
        Error(ResStr("A reference is not terminated by \";\"."));
      const std::string_view lName(p + 1, size_t(lSemicolon - p - 1));
      if (lName == "lt")
        fScratch += '<';
      else if (lName == "gt")
        fScratch += '>';
      else if (lName == "amp")
        fScratch += '&';
      else if (lName == "quot")
        fScratch += '"';
      else if (lName == "apos")
        fScratch += '\'';
      else if (lName.size() > 1 && lName[0] == '#') {
        const bool lHex = lName[1] == 'x';
        uint32_t lCode = 0;
        size_t i = lHex ? 2 : 1;
        if (i >= lName.size())
          Error(ResStr("Invalid character reference."));
        for (; i < lName.size(); ++i) {
          const char d = lName[i];
          int lDigit = -1;
          if (d >= '0' && d <= '9')
            lDigit = d - '0';
          else if (lHex && d >= 'a' && d <= 'f')
            lDigit = d - 'a' + 10;
          else if (lHex && d >= 'A' && d <= 'F')
            lDigit = d - 'A' + 10;
          if (lDigit < 0)
            Error(ResStr("Invalid character reference."));
          lCode = lCode * (lHex ? 16 : 10) + uint32_t(lDigit);
          if (lCode > 0x10FFFF)
            Error(ResStr("Invalid character reference."));
        }
        if (!IsXmlChar(lCode))
          Error(ResStr("Invalid character reference."));
        char lBytes[4];
        fScratch.append(lBytes, size_t(EncodeUtf8(lCode, lBytes)));
      } else
        Error(ResStr("Entity \"%1\" is not declared.").arg(QString::fromUtf8(lName.data(), qsizetype(lName.size()))));
      p = lSemicolon;
      continue;
    }
    if (c == '\r') {
      if (p + 1 < pEnd && p[1] == '\n')
        ++p;
      fScratch += pAttribute ? ' ' : '\n';
      continue;
    }
    if (uint8_t(c) < 0x20 && c != '\t' && c != '\n')
      Error(ResStr("Invalid XML character."));
    if (pAttribute && (c == '\t' || c == '\n'))
      fScratch += ' ';
    else
      fScratch += c;
  }
  return fScratch;
}

// Whether a value needs DecodeBytes (a reference, a CR, a forbidden control character; in
// an attribute also a tab or LF).
bool TXMLTokenizer::NeedsDecoding(const char* pBegin, const char* pEnd, bool pAttribute)
{
  for (const char* p = pBegin; p < pEnd; ++p)
    if ((cClasses.Of[uint8_t(*p)] & ccTextSpecial) != 0 || (pAttribute && (*p == '\t' || *p == '\n')))
      return true;
  return false;
}

QString TXMLTokenizer::TextOf(const char* pBegin, const char* pEnd, bool pAttribute)
{
  if (NeedsDecoding(pBegin, pEnd, pAttribute))
    return DecodeText(pBegin, pEnd, pAttribute);
  return PlainTextOf(pBegin, pEnd);
}

QString TXMLTokenizer::PlainTextOf(const char* pBegin, const char* pEnd)
{
  if (pEnd - pBegin <= 3)
    return ShortValue(std::string_view(pBegin, size_t(pEnd - pBegin)));
  return QString::fromUtf8(pBegin, qsizetype(pEnd - pBegin));
}

const QString& TXMLTokenizer::NamespaceOf(const std::string& pPrefix, bool pElement)
{
  static const QString cNone;
  if (pPrefix == "xml")
    return XmlNamespace();
  // Unprefixed attributes are in no namespace; unprefixed elements in the default one.
  if (pPrefix.empty() && !pElement)
    return cNone;
  for (auto lBinding = fBindings.rbegin(); lBinding != fBindings.rend(); ++lBinding)
    if (lBinding->Prefix == pPrefix)
      return lBinding->Uri;
  if (pPrefix.empty())
    return cNone;
  Error(ResStr("The namespace prefix \"%1\" is not declared.").arg(QString::fromStdString(pPrefix)));
}

QString TXMLRawAttributes::Text(std::string_view pName) const
{
  const std::string_view* lValue = Find(pName);
  return lValue ? QString::fromUtf8(lValue->data(), qsizetype(lValue->size())) : QString();
}

const QXmlStreamAttributes& TXMLRawAttributes::Qt() const
{
  if (!fQtMade) {
    // Tags with prefixed attributes come with these made; the others have neither prefix
    // nor namespace.
    fQt.clear();
    for (const TItem& lItem : fItems)
      fQt.append(QXmlStreamAttribute(QString(), *lItem.QName,
                                     QString::fromUtf8(lItem.Value.data(), qsizetype(lItem.Value.size()))));
    fQtMade = true;
  }
  return fQt;
}

bool TXMLRawAttributes::PlainInt64(std::string_view pText, int64_t& pValue)
{
  const bool lNegative = !pText.empty() && pText[0] == '-';
  const std::string_view lDigits = pText.substr(lNegative ? 1 : 0);
  // 18 digits never overflow.
  if (lDigits.empty() || lDigits.size() > 18)
    return false;
  int64_t lValue = 0;
  for (const char c : lDigits) {
    if (c < '0' || c > '9')
      return false;
    lValue = lValue * 10 + (c - '0');
  }
  pValue = lNegative ? -lValue : lValue;
  return true;
}

bool TXMLRawAttributes::PlainUInt32(std::string_view pText, uint32_t& pValue)
{
  if (pText.empty() || pText.size() > 10)
    return false;
  uint64_t lValue = 0;
  for (const char c : pText) {
    if (c < '0' || c > '9')
      return false;
    lValue = lValue * 10 + uint64_t(c - '0');
  }
  if (lValue > UINT32_MAX)
    return false;
  pValue = uint32_t(lValue);
  return true;
}

void TxmlParserMS::RaiseError(const QString& pMessage, int32_t pCode)
{
  fLastError.ErrorMessage = pMessage;
  fLastError.ErrorCode = pCode;
  fLastError.Line = fLine;
  fLastError.Column = fColumn;
  fLastError.FatalError = true;
  HandleParseError();
  throw EXMLParseError(pMessage);
}

void TXMLTokenizer::Run()
{
  Fill();
  // The byte-order mark of UTF-8; other encodings are not read.
  if (fBuffer.size() >= 3 && uint8_t(fBuffer[0]) == 0xEF && uint8_t(fBuffer[1]) == 0xBB && uint8_t(fBuffer[2]) == 0xBF)
    fPos = 3;
  else if (fBuffer.size() >= 2 && ((uint8_t(fBuffer[0]) == 0xFE && uint8_t(fBuffer[1]) == 0xFF) ||
                                   (uint8_t(fBuffer[0]) == 0xFF && uint8_t(fBuffer[1]) == 0xFE)))
    Error(ResStr("Only documents in UTF-8 are read."));
  // The start of the document comes after its declaration, where it has one.
  const std::string_view lFirst(fBuffer.data() + fPos, std::min<size_t>(6, fBuffer.size() - fPos));
  if (!(lFirst.size() == 6 && lFirst.starts_with("<?xml") && IsSpace(lFirst[5])))
    EmitDocument(true);
  while (!StopRequested()) {
    if (fPos >= fBuffer.size() && !Fill()) {
      if (!fRootDone)
        PrematureEnd();
      EmitDocument(false);
      return;
    }
    if (fBuffer[fPos] == '<')
      Tag();
    else
      Text();
    fSeenToken = true;
  }
}

// ---- events ------------------------------------------------------------------------------------

TXMLTokenizer::TQueuedEvent& TXMLTokenizer::Queue(TEventKind pKind, const TName* pName, const QString* pText)
{
  if (fBatch->Events.size() >= cBatchEvents || fBatch->Weight >= cBatchBytes)
    HandOver();
  int32_t lText = -1;
  if (pText && (pKind == ekCharacters || !pText->isEmpty())) {
    lText = int32_t(fBatch->Strings.size());
    fBatch->Strings.push_back(*pText);
    fBatch->Weight += size_t(pText->size()) * sizeof(QChar);
  }
  fBatch->Events.push_back(TQueuedEvent{pKind, fLine, fColumn, pName, lText, -1, 0, 0});
  return fBatch->Events.back();
}

void TXMLTokenizer::EmitDocument(bool pStart)
{
  if (fReadAhead) {
    Queue(pStart ? ekStartDocument : ekEndDocument, nullptr, nullptr);
    return;
  }
  fParser.fLine = fLine;
  fParser.fColumn = fColumn;
  const TxmlParserMS::TXMLDocumentEvent& lEvent = pStart ? fParser.OnStartDocument : fParser.OnEndDocument;
  if (lEvent)
    lEvent();
}

void TXMLTokenizer::EmitCharacters(QString pText)
{
  if (fReadAhead) {
    Queue(ekCharacters, nullptr, &pText);
    return;
  }
  fParser.fLine = fLine;
  fParser.fColumn = fColumn;
  if (fParser.OnCharacters)
    fParser.OnCharacters(pText);
}

void TXMLTokenizer::EmitEndElement(const TOpenElement& pElement)
{
  if (fReadAhead) {
    Queue(ekEndElement, pElement.Name, &pElement.NamespaceUri);
    return;
  }
  fParser.fLine = fLine;
  fParser.fColumn = fColumn;
  if (fParser.OnEndElement)
    fParser.OnEndElement(pElement.NamespaceUri, pElement.Name->Local, pElement.Name->QName);
}

// ---- read-ahead ----------------------------------------------------------------------------------

void TXMLTokenizer::HandOver()
{
  std::unique_lock lLock(fQueueLock);
  fQueueChanged.wait(lLock, [this] { return fAbandoned || fFull.size() < cQueuedBatches; });
  if (fAbandoned)
    throw TAbandoned();
  fFull.push_back(std::move(fBatch));
  if (!fFree.empty()) {
    fBatch = std::move(fFree.back());
    fFree.pop_back();
  }
  lLock.unlock();
  fQueueChanged.notify_one();
  if (!fBatch)
    fBatch = std::make_unique<TBatch>();
}

void TXMLTokenizer::Abandon()
{
  {
    const std::lock_guard lLock(fQueueLock);
    fAbandoned = true;
  }
  fQueueChanged.notify_all();
}

std::unique_ptr<TXMLTokenizer::TBatch> TXMLTokenizer::Take()
{
  std::unique_lock lLock(fQueueLock);
  fQueueChanged.wait(lLock, [this] { return !fFull.empty(); });
  std::unique_ptr<TBatch> lBatch = std::move(fFull.front());
  fFull.pop_front();
  lLock.unlock();
  fQueueChanged.notify_one();
  return lBatch;
}

void TXMLTokenizer::Produce()
{
  fBatch = std::make_unique<TBatch>();
  try {
    Run();
  } catch (const TAbandoned&) {
    return;
  } catch (const TQueuedError& lError) {
    fBatch->Failed = true;
    fBatch->Error = lError;
  } catch (...) {
    fBatch->Exception = std::current_exception();
  }
  fBatch->Last = true;
  try {
    HandOver();
  } catch (const TAbandoned&) {
  }
}

bool TXMLTokenizer::Deliver(const TBatch& pBatch)
{
  static const QString cNone;
  static const QXmlStreamAttributes cNoAttributes;
  TxmlParserMS& lParser = fParser;
  for (const TQueuedEvent& lEvent : pBatch.Events) {
    if (lParser.fStopRequested)
      return false;
    lParser.fLine = lEvent.Line;
    lParser.fColumn = lEvent.Column;
    switch (lEvent.Kind) {
    case ekStartDocument:
      if (lParser.OnStartDocument)
        lParser.OnStartDocument();
      break;
    case ekEndDocument:
      if (lParser.OnEndDocument)
        lParser.OnEndDocument();
      break;
    case ekCharacters:
      if (lParser.OnCharacters)
        lParser.OnCharacters(pBatch.Strings[size_t(lEvent.Text)]);
      break;
    case ekEndElement:
      if (lParser.OnEndElement)
        lParser.OnEndElement(lEvent.Text >= 0 ? pBatch.Strings[size_t(lEvent.Text)] : cNone, lEvent.Name->Local,
                             lEvent.Name->QName);
      break;
    case ekStartElement: {
      const QString& lNamespace = lEvent.Text >= 0 ? pBatch.Strings[size_t(lEvent.Text)] : cNone;
      if (fRawEvents) {
        fDelivered.fItems.clear();
        for (uint32_t k = 0; k < lEvent.Count; ++k) {
          const TQueuedAttribute& lAttribute = pBatch.Attributes[lEvent.First + k];
          fDelivered.fItems.push_back(TXMLRawAttributes::TItem{
              std::string_view(lAttribute.Name->Bytes),
              std::string_view(pBatch.Bytes.data() + lAttribute.Offset, lAttribute.Length), &lAttribute.Name->QName});
        }
        if (lEvent.Qt >= 0)
          fDelivered.fQt = pBatch.QtAttributes[size_t(lEvent.Qt)];
        else if (fDelivered.fQtMade)
          fDelivered.fQt.clear();
        fDelivered.fQtMade = lEvent.Qt >= 0;
        if (lParser.OnStartElementRaw)
          lParser.OnStartElementRaw(lNamespace, lEvent.Name->Local, lEvent.Name->QName, fDelivered);
      } else if (lParser.OnStartElement)
        lParser.OnStartElement(lNamespace, lEvent.Name->Local, lEvent.Name->QName,
                               lEvent.Qt >= 0 ? pBatch.QtAttributes[size_t(lEvent.Qt)] : cNoAttributes);
      break;
    }
    }
  }
  if (lParser.fStopRequested)
    return false;
  if (pBatch.Failed) {
    lParser.fLine = pBatch.Error.Line;
    lParser.fColumn = pBatch.Error.Column;
    lParser.RaiseError(pBatch.Error.Message, pBatch.Error.Code);
  }
  if (pBatch.Exception)
    std::rethrow_exception(pBatch.Exception);
  return !pBatch.Last;
}

void TXMLTokenizer::Consume()
{
  std::thread lThread([this] { Produce(); });
  // However the events end (the document's end, a stop, an error, a handler's exception),
  // the reading-ahead thread is let go and waited for.
  struct TJoin
  {
    TXMLTokenizer& Tokenizer;
    std::thread& Thread;
    ~TJoin()
    {
      Tokenizer.Abandon();
      Thread.join();
    }
  } lJoin{*this, lThread};
  for (;;) {
    std::unique_ptr<TBatch> lBatch = Take();
    if (!Deliver(*lBatch))
      return;
    lBatch->Clear();
    const std::lock_guard lLock(fQueueLock);
    fFree.push_back(std::move(lBatch));
  }
}

void TXMLTokenizer::Text()
{
  // The run ends before the next "<" (or at the end of the input).
  fScan = fPos;
  size_t lEnd;
  for (;;) {
    const void* lFound = std::memchr(fBuffer.data() + fScan, '<', fBuffer.size() - fScan);
    if (lFound) {
      lEnd = size_t(static_cast<const char*>(lFound) - fBuffer.data());
      break;
    }
    fScan = fBuffer.size();
    if (!Fill()) {
      lEnd = fBuffer.size();
      break;
    }
  }
  const char* lBegin = fBuffer.data() + fPos;
  const char* lStop = fBuffer.data() + lEnd;
  bool lSpaceOnly = true;
  for (const char* p = lBegin; p < lStop && lSpaceOnly; ++p)
    lSpaceOnly = IsSpace(*p);
  if (fOpen.empty()) {
    // Outside the top element only white space may stand; it gives no event.
    if (!lSpaceOnly) {
      size_t lFirst = fPos;
      while (IsSpace(fBuffer[lFirst]))
        ++lFirst;
      Advance(lFirst + 1);
      Error(fRootDone ? ResStr("Extra content at the end of the document.") : ResStr("Start tag expected."));
    }
    Advance(lEnd);
    return;
  }
  if (lEnd == fBuffer.size())
    Advance(lEnd); // the document ends inside an element: reported by the loop
  else if (lSpaceOnly && fSkipBlankText) {
    Advance(lEnd);
    return;
  } else {
    QString lText;
    if (lSpaceOnly && lStop - lBegin <= 8) {
      // White space between elements: its line ends normalised, made once.
      char lSpace[8];
      size_t lLength = 0;
      for (const char* p = lBegin; p < lStop; ++p)
        if (*p != '\r')
          lSpace[lLength++] = *p;
        else if (p + 1 >= lStop || p[1] != '\n')
          lSpace[lLength++] = '\n';
      lText = ShortValue(std::string_view(lSpace, lLength));
    } else
      lText = TextOf(lBegin, lStop, false);
    Advance(lEnd);
    if (lText.contains(QLatin1String("]]>")))
      Error(ResStr("The sequence \"]]>\" is not allowed in text."));
    EmitCharacters(std::move(lText));
    return;
  }
  PrematureEnd();
}

void TXMLTokenizer::Tag()
{
  // Enough bytes to tell the kind of markup.
  while (fBuffer.size() - fPos < 9 && Fill()) {
  }
  const std::string_view lStart(fBuffer.data() + fPos, std::min<size_t>(9, fBuffer.size() - fPos));
  if (lStart.size() < 2) {
    Advance(fBuffer.size());
    PrematureEnd();
  }
  if (lStart.starts_with("<!--")) {
    const size_t lEnd = FindEnd("-->", 4);
    const std::string_view lBody(fBuffer.data() + fPos + 4, lEnd - fPos - 7);
    if (lBody.find("--") != std::string_view::npos || lBody.ends_with('-')) {
      Advance(lEnd);
      Error(ResStr("A comment contains \"--\"."));
    }
    Advance(lEnd);
    return;
  }
  if (lStart.starts_with("<![CDATA[")) {
    if (fOpen.empty()) {
      Advance(fPos + 1);
      Error(ResStr("Start tag expected."));
    }
    const size_t lEnd = FindEnd("]]>", 9);
    const char* lBegin = fBuffer.data() + fPos + 9;
    const char* lStop = fBuffer.data() + lEnd - 3;
    // Only line ends are normalised in a CDATA section.
    fScratch.assign(lBegin, lStop);
    std::string lText;
    lText.reserve(fScratch.size());
    for (size_t i = 0; i < fScratch.size(); ++i) {
      const char c = fScratch[i];
      if (c == '\r') {
        if (i + 1 < fScratch.size() && fScratch[i + 1] == '\n')
          ++i;
        lText += '\n';
      } else if (uint8_t(c) < 0x20 && c != '\t' && c != '\n') {
        Advance(lEnd);
        Error(ResStr("Invalid XML character."));
      } else
        lText += c;
    }
    Advance(lEnd);
    if (!lText.empty())
      EmitCharacters(QString::fromUtf8(lText.data(), qsizetype(lText.size())));
    return;
  }
  if (lStart.starts_with("<!DOCTYPE")) {
    if (fRefuseDocumentType) {
      Advance(fPos + 2);
      Error(ResStr("A document type declaration is not allowed in this document."));
    }
    if (fRootSeen) {
      Advance(fPos + 2);
      Error(ResStr("A document type declaration is allowed only before the top element."));
    }
    SkipDocumentType();
    return;
  }
  if (lStart[1] == '!') {
    Advance(fPos + 2);
    Error(ResStr("Unknown markup."));
  }
  if (lStart[1] == '?') {
    const size_t lEnd = FindEnd("?>", 2);
    const std::string_view lBody(fBuffer.data() + fPos + 2, lEnd - fPos - 4);
    size_t lName = 0;
    while (lName < lBody.size() && (cClasses.Of[uint8_t(lBody[lName])] & ccName) != 0)
      ++lName;
    const std::string_view lTarget = lBody.substr(0, lName);
    if (lTarget.empty() || (lName < lBody.size() && !IsSpace(lBody[lName]))) {
      Advance(lEnd);
      Error(ResStr("Invalid processing instruction."));
    }
    if (lTarget.size() == 3 && (lTarget[0] | 0x20) == 'x' && (lTarget[1] | 0x20) == 'm' && (lTarget[2] | 0x20) == 'l') {
      if (fSeenToken || lTarget != "xml") {
        Advance(fPos + 2);
        Error(ResStr("The XML declaration is not at the start of the document."));
      }
      Declaration(lEnd);
      return;
    }
    Advance(lEnd);
    return;
  }
  // A start or end tag: up to the ">" that no quoted value holds.
  const char lSecond = lStart[1];
  fScan = fPos + 1;
  char lQuote = 0;
  size_t lEnd = 0;
  for (;;) {
    const char* lBytes = fBuffer.data();
    const size_t lSize = fBuffer.size();
    size_t i = fScan;
    for (; i < lSize; ++i) {
      const char c = lBytes[i];
      if ((cClasses.Of[uint8_t(c)] & ccTagSpecial) == 0)
        continue;
      if (c == '<') {
        // Neither a tag nor an attribute value may hold one.
        Advance(i);
        Error(lQuote ? ResStr("An attribute value holds \"<\".") : ResStr("A tag is not closed."));
      }
      if (lQuote) {
        if (c == lQuote)
          lQuote = 0;
      } else if (c == '"' || c == '\'')
        lQuote = c;
      else if (c == '>')
        break;
    }
    if (i < lSize) {
      lEnd = i + 1;
      break;
    }
    fScan = lSize;
    if (!Fill()) {
      Advance(fBuffer.size());
      PrematureEnd();
    }
  }
  if (lSecond == '/')
    EndTag(lEnd);
  else
    StartTag(lEnd);
}

void TXMLTokenizer::SkipDocumentType()
{
  // Up to the ">" outside quotes and outside the internal subset in brackets.
  fScan = fPos + 9;
  char lQuote = 0;
  int lBrackets = 0;
  for (;;) {
    const size_t lSize = fBuffer.size();
    for (size_t i = fScan; i < lSize; ++i) {
      const char c = fBuffer[i];
      if (lQuote) {
        if (c == lQuote)
          lQuote = 0;
      } else if (c == '"' || c == '\'')
        lQuote = c;
      else if (c == '[')
        ++lBrackets;
      else if (c == ']')
        --lBrackets;
      else if (c == '>' && lBrackets <= 0) {
        Advance(i + 1);
        return;
      }
    }
    fScan = lSize;
    if (!Fill()) {
      Advance(fBuffer.size());
      PrematureEnd();
    }
  }
}

void TXMLTokenizer::Declaration(size_t pEnd)
{
  // version, encoding and standalone as pseudo-attributes; only UTF-8 (or its ASCII subset).
  const std::string_view lBody(fBuffer.data() + fPos + 5, pEnd - fPos - 7);
  bool lVersion = false;
  size_t i = 0;
  while (i < lBody.size()) {
    while (i < lBody.size() && IsSpace(lBody[i]))
      ++i;
    if (i >= lBody.size())
      break;
    const size_t lNameStart = i;
    while (i < lBody.size() && (cClasses.Of[uint8_t(lBody[i])] & ccName) != 0)
      ++i;
    const std::string_view lName = lBody.substr(lNameStart, i - lNameStart);
    while (i < lBody.size() && IsSpace(lBody[i]))
      ++i;
    if (lName.empty() || i >= lBody.size() || lBody[i] != '=') {
      Advance(pEnd);
      Error(ResStr("Invalid XML declaration."));
    }
    ++i;
    while (i < lBody.size() && IsSpace(lBody[i]))
      ++i;
    if (i >= lBody.size() || (lBody[i] != '"' && lBody[i] != '\'')) {
      Advance(pEnd);
      Error(ResStr("Invalid XML declaration."));
    }
    const char lQuote = lBody[i++];
    const size_t lValueEnd = lBody.find(lQuote, i);
    if (lValueEnd == std::string_view::npos) {
      Advance(pEnd);
      Error(ResStr("Invalid XML declaration."));
    }
    const QString lValue = QString::fromUtf8(lBody.data() + i, qsizetype(lValueEnd - i));
    i = lValueEnd + 1;
    if (lName == "version") {
      if (lValue != QLatin1String("1.0")) {
        Advance(pEnd);
        Error(ResStr("The XML version \"%1\" is not supported.").arg(lValue));
      }
      lVersion = true;
    } else if (lName == "encoding") {
      if (lValue.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0 &&
          lValue.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0 &&
          lValue.compare(QLatin1String("US-ASCII"), Qt::CaseInsensitive) != 0) {
        Advance(pEnd);
        Error(ResStr("The encoding \"%1\" is not supported: only documents in UTF-8 are read.").arg(lValue));
      }
    } else if (lName != "standalone") {
      Advance(pEnd);
      Error(ResStr("Invalid XML declaration."));
    }
  }
  Advance(pEnd);
  if (!lVersion)
    Error(ResStr("The XML declaration has no version."));
  EmitDocument(true);
}

void TXMLTokenizer::EndTag(size_t pEnd)
{
  const char* lBytes = fBuffer.data();
  size_t i = fPos + 2;
  const size_t lNameStart = i;
  while (i < pEnd && (cClasses.Of[uint8_t(lBytes[i])] & ccName) != 0)
    ++i;
  const std::string_view lName(lBytes + lNameStart, i - lNameStart);
  while (i < pEnd - 1 && IsSpace(lBytes[i]))
    ++i;
  if (fOpen.empty() || i != pEnd - 1 || lName.empty()) {
    Advance(pEnd);
    Error(fOpen.empty() ? ResStr("An end tag without a start tag.") : ResStr("Invalid end tag."));
  }
  const TOpenElement lElement = fOpen.back();
  Advance(pEnd);
  if (lElement.Name->Bytes != lName)
    Error(ResStr("Opening and ending tag mismatch."));
  fOpen.pop_back();
  fBindings.resize(lElement.Bindings);
  if (fOpen.empty())
    fRootDone = true;
  EmitEndElement(lElement);
}

void TXMLTokenizer::StartTag(size_t pEnd)
{
  if (fRootDone) {
    Advance(fPos + 1);
    Error(ResStr("Extra content at the end of the document."));
  }
  const char* lBytes = fBuffer.data();
  size_t i = fPos + 1;
  auto lFail = [&](const QString& pMessage) {
    Advance(std::min(i + 1, pEnd));
    Error(pMessage);
  };
  if ((cClasses.Of[uint8_t(lBytes[i])] & ccNameStart) == 0)
    lFail(ResStr("Invalid name of an element."));
  const size_t lNameStart = i;
  while (i < pEnd && (cClasses.Of[uint8_t(lBytes[i])] & ccName) != 0)
    ++i;
  const TName& lName = Intern(std::string_view(lBytes + lNameStart, i - lNameStart));
  const size_t lBindings = fBindings.size();
  fAttributes.clear();
  fAttributeNames.clear();
  fSpans.clear();
  fDecoded.clear();
  bool lAnyPrefixed = false;
  bool lEmpty = false;
  // The attributes so far are those of the name's last tag, in the same places: each is
  // known without a look-up and, as those were, different from the others.
  bool lPredicted = true;
  for (;;) {
    const size_t lBeforeSpace = i;
    while (i < pEnd && IsSpace(lBytes[i]))
      ++i;
    if (lBytes[i] == '>')
      break;
    if (lBytes[i] == '/') {
      if (i + 2 != pEnd)
        lFail(ResStr("Invalid start tag."));
      lEmpty = true;
      break;
    }
    if (i == lBeforeSpace || (cClasses.Of[uint8_t(lBytes[i])] & ccNameStart) == 0)
      lFail(ResStr("Invalid attribute in a start tag."));
    const size_t lAttributeStart = i;
    while (i < pEnd && (cClasses.Of[uint8_t(lBytes[i])] & ccName) != 0)
      ++i;
    const std::string_view lAttributeName(lBytes + lAttributeStart, i - lAttributeStart);
    while (i < pEnd && IsSpace(lBytes[i]))
      ++i;
    if (lBytes[i] != '=')
      lFail(ResStr("Invalid attribute in a start tag."));
    ++i;
    while (i < pEnd && IsSpace(lBytes[i]))
      ++i;
    const char lQuote = lBytes[i];
    if (lQuote != '"' && lQuote != '\'')
      lFail(ResStr("Invalid attribute in a start tag."));
    const size_t lValueStart = ++i;
    const char* lValueEnd = static_cast<const char*>(std::memchr(lBytes + i, lQuote, pEnd - i));
    if (!lValueEnd)
      lFail(ResStr("Invalid attribute in a start tag."));
    i = size_t(lValueEnd - lBytes);
    // A "<" in the value was refused already when the end of the tag was looked for.
    TAttributeSpan lSpan{nullptr, lValueStart, i - lValueStart, false};
    if (NeedsDecoding(lBytes + lValueStart, lValueEnd, true)) {
      const std::string_view lDecodedValue = DecodeBytes(lBytes + lValueStart, lValueEnd, true);
      lSpan = TAttributeSpan{nullptr, fDecoded.size(), lDecodedValue.size(), true};
      fDecoded += lDecodedValue;
    }
    ++i;
    if (lAttributeName.starts_with("xmlns") && (lAttributeName.size() == 5 || lAttributeName[5] == ':')) {
      // A namespace declaration: no attribute.
      fBindings.push_back(
          TBinding{std::string(lAttributeName.substr(std::min<size_t>(6, lAttributeName.size()))), ValueText(lSpan)});
      fDecoded.resize(lSpan.Decoded ? lSpan.Offset : fDecoded.size());
      continue;
    }
    const size_t lIndex = fAttributeNames.size();
    lPredicted = lPredicted && lIndex < lName.Attributes.size() && lName.Attributes[lIndex]->Bytes == lAttributeName;
    const TName& lAttribute = lPredicted ? *lName.Attributes[lIndex] : Intern(lAttributeName);
    if (lIndex >= cMaxAttributes)
      lFail(ResStr("A start tag has more than %1 attributes.").arg(cMaxAttributes));
    if (!lPredicted && std::find(fAttributeNames.begin(), fAttributeNames.end(), &lAttribute) != fAttributeNames.end())
      lFail(ResStr("The attribute \"%1\" is given twice.").arg(lAttribute.QName));
    fAttributeNames.push_back(&lAttribute);
    lSpan.Name = &lAttribute;
    fSpans.push_back(lSpan);
    lAnyPrefixed = lAnyPrefixed || lAttribute.Prefixed;
  }
  if (!lPredicted || fAttributeNames.size() != lName.Attributes.size()) {
    if (fAttributeNames.size() <= cPredictedAttributes)
      lName.Attributes = fAttributeNames;
    else
      lName.Attributes.clear();
  }
  Advance(pEnd);
  if (fOpen.size() >= size_t(fParser.fMaxDepth))
    Error(ResStr("Elements are nested deeper than %1 levels.").arg(fParser.fMaxDepth), QXmlStreamReader::CustomError);
  fOpen.push_back(TOpenElement{&lName, NamespaceOf(lName.Prefix, true), lBindings});
  const bool lRaw = fRawEvents;
  if (!lRaw || lAnyPrefixed) {
    // Without a namespace or prefix where the name has none; attributes with a prefix
    // carry their namespaces. In document order.
    std::vector<std::pair<const TName*, QString>> lPrefixed;
    for (const TAttributeSpan& lSpan : fSpans)
      if (lSpan.Name->Prefixed)
        lPrefixed.emplace_back(lSpan.Name, ValueText(lSpan));
    const QXmlStreamAttributes lWithPrefixes =
        lPrefixed.empty() ? QXmlStreamAttributes() : AttributesWithPrefixes(lPrefixed);
    qsizetype lNextPrefixed = 0;
    for (const TAttributeSpan& lSpan : fSpans)
      fAttributes.append(lSpan.Name->Prefixed ? lWithPrefixes.at(lNextPrefixed++)
                                              : QXmlStreamAttribute(QString(), lSpan.Name->QName, ValueText(lSpan)));
  }
  fRootSeen = true;
  if (fReadAhead) {
    TQueuedEvent& lEvent = Queue(ekStartElement, &lName, &fOpen.back().NamespaceUri);
    lEvent.First = uint32_t(fBatch->Attributes.size());
    lEvent.Count = uint32_t(fSpans.size());
    for (const TAttributeSpan& lSpan : fSpans) {
      const std::string_view lValue = ValueBytes(lSpan);
      fBatch->Attributes.push_back(TQueuedAttribute{lSpan.Name, fBatch->Bytes.size(), lValue.size()});
      fBatch->Bytes += lValue;
    }
    fBatch->Weight += pEnd - fPos;
    if (!lRaw || lAnyPrefixed) {
      lEvent.Qt = int32_t(fBatch->QtAttributes.size());
      fBatch->QtAttributes.push_back(fAttributes);
    }
    if (lEmpty) {
      const TOpenElement lElement = std::move(fOpen.back());
      fOpen.pop_back();
      fBindings.resize(lElement.Bindings);
      if (fOpen.empty())
        fRootDone = true;
      EmitEndElement(lElement);
    }
    return;
  }
  fParser.fLine = fLine;
  fParser.fColumn = fColumn;
  if (lRaw) {
    fRaw.fItems.clear();
    for (const TAttributeSpan& lSpan : fSpans)
      fRaw.fItems.push_back(
          TXMLRawAttributes::TItem{std::string_view(lSpan.Name->Bytes), ValueBytes(lSpan), &lSpan.Name->QName});
    // Only a tag whose attributes were asked for as Qt's leaves a list behind.
    if (lAnyPrefixed)
      fRaw.fQt = fAttributes;
    else if (fRaw.fQtMade)
      fRaw.fQt.clear();
    fRaw.fQtMade = lAnyPrefixed;
    fParser.OnStartElementRaw(fOpen.back().NamespaceUri, lName.Local, lName.QName, fRaw);
  } else if (fParser.OnStartElement)
    fParser.OnStartElement(fOpen.back().NamespaceUri, lName.Local, lName.QName, fAttributes);
  if (lEmpty && !fParser.fStopRequested) {
    const TOpenElement lElement = std::move(fOpen.back());
    fOpen.pop_back();
    fBindings.resize(lElement.Bindings);
    if (fOpen.empty())
      fRootDone = true;
    if (fParser.OnEndElement)
      fParser.OnEndElement(lElement.NamespaceUri, lElement.Name->Local, lElement.Name->QName);
  }
}

// Attributes with a namespace prefix carry their namespace as well as their qualified name;
// they are rare (never in scan files), so they are made by Qt's own reader from a small
// document that holds only them.
QXmlStreamAttributes
TXMLTokenizer::AttributesWithPrefixes(const std::vector<std::pair<const TName*, QString>>& pPrefixed)
{
  QString lDocument = QStringLiteral("<e");
  auto lEscaped = [](const QString& pValue) {
    QString lText;
    for (const QChar c : pValue) {
      switch (c.unicode()) {
      case '&': lText += QLatin1String("&amp;"); break;
      case '<': lText += QLatin1String("&lt;"); break;
      case '"': lText += QLatin1String("&quot;"); break;
      case '\t': lText += QLatin1String("&#9;"); break;
      case '\n': lText += QLatin1String("&#10;"); break;
      case '\r': lText += QLatin1String("&#13;"); break;
      default: lText += c;
      }
    }
    return lText;
  };
  for (const auto& [lName, lValue] : pPrefixed) {
    const QString& lUri = NamespaceOf(lName->Prefix, false);
    if (lName->Prefix != "xml")
      lDocument += QStringLiteral(" xmlns:%1=\"%2\"").arg(QString::fromStdString(lName->Prefix), lEscaped(lUri));
  }
  for (const auto& [lName, lValue] : pPrefixed)
    lDocument += QLatin1Char(' ') + lName->QName + QStringLiteral("=\"") + lEscaped(lValue) + QLatin1Char('"');
  lDocument += QStringLiteral("/>");
  QXmlStreamReader lReader(lDocument);
  lReader.setNamespaceProcessing(true);
  while (!lReader.atEnd())
    if (lReader.readNext() == QXmlStreamReader::StartElement &&
        lReader.attributes().size() == qsizetype(pPrefixed.size()))
      return lReader.attributes();
  Error(ResStr("Invalid attribute in a start tag."));
}

void TxmlParserMS::Parse(const QString& pXMLFileName)
{
  fLastError.Reset();
  fLine = 0;
  fColumn = 0;
  if (HasZipExtension(pXMLFileName)) {
    const std::unique_ptr<QIODevice> lEntry = OpenFirstZipEntryStream(pXMLFileName);
    if (!lEntry)
      throw EFileNotFoundException(ResStr("The ZIP file \"%1\" holds no file.").arg(pXMLFileName));
    Parse(*lEntry);
    return;
  }
  int lHandle = -1;
  if (const uint32_t lCode = TFile::TryOpenRegularFile(pXMLFileName, lHandle))
    throw EOSError::CreateFromCodeWithInfo(lCode, pXMLFileName);
  TDescriptorFile lFile;
  if (!lFile.OpenDescriptor(lHandle, QIODevice::ReadOnly))
    throw EOSError::CreateFromCodeWithInfo(5, pXMLFileName);
  Parse(lFile);
}

void TxmlParserMS::Parse(QIODevice& pStream)
{
  fLastError.Reset();
  fStopRequested = false;
  fLine = 1;
  fColumn = 0;
  if (fReadAhead)
    TXMLTokenizer(*this, pStream, true).Consume();
  else
    TXMLTokenizer(*this, pStream).Run();
}

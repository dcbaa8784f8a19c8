/*
 * Turns a sequence of element, text and attribute calls into UTF-8 bytes, gathers them in one
 * buffer and writes that to a file. Attribute values and text content share one escaping routine,
 * Escape, and differ only in the sink that receives its output. The write calls work between
 * StartDocument and EndDocument, with fStream telling whether a document is open. A start tag
 * stays without its ">" until the next call shows what follows; fOpenTag carries that state from
 * call to call. Bytes reach the file through FlushBuffer alone, which runs when the buffer lacks
 * room and when the file is closed.
 */
#include "core/xml/Qiv.XMLUtils.FileStream.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Streams.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// --- Escaping ------------------------------------------------------------------------------------

// XML 1.0 holds neither these units nor references to them.
inline bool IsForbiddenUnit(char16_t c)
{
  // The escape character counts as forbidden although XML allows it: if it stood unescaped before
  // four hexadecimal digits, DecodeText would take it for an escape. U+FFFF is not covered here;
  // the UTF-8 sinks drop it.
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == TXMLFileStream::cEscapeChar;
}

// Judges single units, so both halves of a valid surrogate pair answer true as well. Escape looks
// at the neighbour and lets such a pair through unchanged.
inline bool NeedsEscape(char16_t c, bool pAttribute)
{
  switch (c) {
  case u'&':
  case u'<':
  case u'>':
  case 0x0D: return true;
  case u'"':
  case 0x09:
  case 0x0A: return pAttribute;
  default: return IsForbiddenUnit(c) || QChar::isSurrogate(c);
  }
}

const char cHexDigits[] = "0123456789ABCDEF";

// Calls pSink.Put(code point) for characters that stand as they are and pSink.Ascii(text,
// length) for escapes. A valid surrogate pair is handed over as one code point.
template <class TSink>
void Escape(QStringView pText, bool pAttribute, TSink& pSink)
{
  const char16_t* lText = pText.utf16();
  const qsizetype lLength = pText.size();
  for (qsizetype i = 0; i < lLength; ++i) {
    const char16_t c = lText[i];
    // The short way for plain ASCII. It also takes the quotation mark, tab and LF of text content,
    // so the switch below meets these three only in attribute values and need not ask for
    // pAttribute.
    if (c < 0x80 && !NeedsEscape(c, pAttribute)) {
      pSink.Put(c);
      continue;
    }
    switch (c) {
    case u'&': pSink.Ascii("&amp;", 5); continue;
    case u'<': pSink.Ascii("&lt;", 4); continue;
    case u'>': pSink.Ascii("&gt;", 4); continue;
    case u'"': pSink.Ascii("&quot;", 6); continue;
    case 0x09: pSink.Ascii("&#9;", 4); continue;
    case 0x0A: pSink.Ascii("&#10;", 5); continue;
    case 0x0D: pSink.Ascii("&#13;", 5); continue;
    default: break;
    }
    // The bound on i + 1 comes first, so a high surrogate at the end of the text counts as
    // unpaired and is escaped below.
    if (QChar::isHighSurrogate(c) && i + 1 < lLength && QChar::isLowSurrogate(lText[i + 1])) {
      pSink.Put(QChar::surrogateToUcs4(c, lText[i + 1]));
      ++i;
      continue;
    }
    // Four digits hold a whole UTF-16 unit, so the escape has a fixed length: U+0001 becomes
    // U+E000 "0001", and a lone U+D800 becomes U+E000 "D800".
    if (IsForbiddenUnit(c) || QChar::isSurrogate(c)) {
      const char lEscape[4] = {cHexDigits[(c >> 12) & 0xF], cHexDigits[(c >> 8) & 0xF], cHexDigits[(c >> 4) & 0xF],
                               cHexDigits[c & 0xF]};
      pSink.Put(TXMLFileStream::cEscapeChar);
      pSink.Ascii(lEscape, 4);
      continue;
    }
    pSink.Put(c);
  }
}

// Lets EscapeToString return the usual text without building a second string. A text with a valid
// surrogate pair answers true too and is then copied unchanged.
bool AnyToEscape(QStringView pText, bool pAttribute)
{
  for (const QChar c : pText)
    if (NeedsEscape(c.unicode(), pAttribute))
      return true;
  return false;
}

// Appends the UTF-8 of a code point.
void AppendUtf8(std::string& pTarget, char32_t c)
{
  char lBytes[4];
  pTarget.append(lBytes, size_t(EncodeUtf8(c, lBytes)));
}

// Escaped attribute text as UTF-8, U+FFFF left out (the escapes leave no lone surrogate).
struct TUtf8Sink
{
  std::string& Target;
  void Put(char32_t pCode)
  {
    if (pCode < 0x80)
      Target += char(pCode);
    else if (pCode != 0xFFFF)
      AppendUtf8(Target, pCode);
  }
  void Ascii(const char* pText, int pLength) { Target.append(pText, size_t(pLength)); }
};

// Collects the escaped text as UTF-16, so a code point above U+FFFF is split into its two
// surrogates again. Unlike TUtf8Sink it keeps U+FFFF.
struct TStringSink
{
  QString& Target;
  void Put(char32_t pCode)
  {
    if (QChar::requiresSurrogates(pCode)) {
      Target.append(QChar(QChar::highSurrogate(pCode)));
      Target.append(QChar(QChar::lowSurrogate(pCode)));
    } else {
      Target.append(QChar(char16_t(pCode)));
    }
  }
  void Ascii(const char* pText, int pLength) { Target.append(QLatin1StringView(pText, pLength)); }
};

void EscapeInto(QString& pTarget, QStringView pText, bool pAttribute)
{
  TStringSink lSink{pTarget};
  Escape(pText, pAttribute, lSink);
}

QString EscapeToString(const QString& pText, bool pAttribute)
{
  if (!AnyToEscape(pText, pAttribute))
    return pText;
  QString lResult;
  lResult.reserve(pText.size() + 16);
  EscapeInto(lResult, pText, pAttribute);
  return lResult;
}

// Accepts upper-case digits only, as Escape writes them; -1 stands for any other character.
int HexValue(char16_t c)
{
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

} // namespace

// --- TXMLAttributes ------------------------------------------------------------------------------

// A name as the writer puts text without escapes into a start tag with attributes: UTF-8,
// U+FFFF left out, a surrogate without its pair as U+FFFD.
void TXMLAttributes::AddName(const QString& pName)
{
  // The leading blank separates the attribute from whatever stands before it, so StartElement can
  // put the collected bytes directly behind the tag name. The value's opening quotation mark is
  // added at the end here, its closing one by the caller.
  fData += ' ';
  const char16_t* lText = QStringView(pName).utf16();
  const qsizetype lLength = pName.size();
  for (qsizetype i = 0; i < lLength; ++i) {
    const char16_t c = lText[i];
    if (c < 0x80)
      fData += char(c);
    else if (c == 0xFFFF)
      continue;
    else if (QChar::isHighSurrogate(c) && i + 1 < lLength && QChar::isLowSurrogate(lText[i + 1])) {
      AppendUtf8(fData, QChar::surrogateToUcs4(c, lText[i + 1]));
      ++i;
    } else if (QChar::isSurrogate(c))
      AppendUtf8(fData, 0xFFFD);
    else
      AppendUtf8(fData, c);
  }
  fData += "=\"";
}

void TXMLAttributes::AddAttribute(const QString& pName, const QString& pValue)
{
  AddName(pName);
  TUtf8Sink lSink{fData};
  Escape(pValue, true, lSink);
  fData += '"';
}

void TXMLAttributes::AddAttribute(const QString& pName, int64_t pValue)
{
  // The longest number, -9223372036854775808, takes 20 characters. Digits are filled in from the
  // end of the array, lowest first: -45 stores "5", "4", then "-", and the text starts at lStart.
  char lDigits[24];
  char* lEnd = lDigits + sizeof(lDigits);
  char* lStart = lEnd;
  // The magnitude as unsigned, so that the smallest value has one too.
  uint64_t lMagnitude = pValue < 0 ? 0 - uint64_t(pValue) : uint64_t(pValue);
  // Runs at least once, so that zero gives "0" and not an empty value.
  do {
    *--lStart = char('0' + lMagnitude % 10);
    lMagnitude /= 10;
  } while (lMagnitude != 0);
  if (pValue < 0)
    *--lStart = '-';
  AddName(pName);
  fData.append(lStart, size_t(lEnd - lStart));
  fData += '"';
}

// --- TXMLFileStream ------------------------------------------------------------------------------

TXMLFileStream::TXMLFileStream(const QString& pFileName, bool pAppend, const QString& pEncoding)
    : fAppend(pAppend)
    , fVersion(QStringLiteral("1.0"))
    , fEncoding(pEncoding)
    , fFileName(pFileName)
{
}

// A destructor must not throw, hence false: CloseFile drops a write error instead of passing it
// on.
TXMLFileStream::~TXMLFileStream()
{
  CloseFile(false);
}

QString TXMLFileStream::EscapeText(const QString& pText)
{
  return EscapeToString(pText, false);
}

QString TXMLFileStream::EscapeAttributeValue(const QString& pValue)
{
  return EscapeToString(pValue, true);
}

QString TXMLFileStream::DecodeText(const QString& pText)
{
  if (!pText.contains(QChar(cEscapeChar)))
    return pText;
  QString lResult;
  lResult.reserve(pText.size());
  const qsizetype lLength = pText.size();
  for (qsizetype i = 0; i < lLength; ++i) {
    const char16_t c = pText.at(i).unicode();
    // An escape needs four more units after the escape character; a shorter rest is copied as it
    // stands.
    if (c == cEscapeChar && i + 4 < lLength) {
      int lValue = 0;
      bool lValid = true;
      for (int k = 1; k <= 4 && lValid; ++k) {
        const int lDigit = HexValue(pText.at(i + k).unicode());
        lValid = lDigit >= 0;
        lValue = lValue * 16 + lDigit;
      }
      // After a bad digit lValue is meaningless and is not used: the escape character is copied
      // and the units after it are looked at in turn. A valid escape skips its four digits, so a
      // decoded U+E000 is not taken for the start of another escape.
      if (lValid) {
        lResult.append(QChar(char16_t(lValue)));
        i += 4;
        continue;
      }
    }
    lResult.append(QChar(c));
  }
  return lResult;
}

void TXMLFileStream::StartDocument()
{
  // Finishes an earlier document first. If its last write fails, the error is raised here, before
  // the new file is touched.
  CloseFile(true);
  const qsizetype lSlash = fFileName.lastIndexOf(QLatin1Char('/'));
  // A name without a slash, or with its only slash at the start, has no folder to create.
  if (lSlash > 0) {
    // A folder that cannot be made is reported by the opening of the file below.
    try {
      TFile::ForceDirectories(fFileName.left(lSlash));
    } catch (const EOSError&) {
    }
  }
  // Must be asked before the file is opened, since opening creates it. In append mode a missing
  // file is treated as a new one and gets the prolog; an existing one continues without a second
  // prolog.
  const bool lExists = TFile::Exists(fFileName);
  const bool lPrologDue = fIncludeProlog && (!fAppend || !lExists);
  const bool lAppending = fAppend && lExists;

  auto lFile = std::make_unique<TDescriptorFile>();
  const int lFlags = lAppending ? (O_WRONLY | O_APPEND) : (O_WRONLY | O_CREAT | O_TRUNC);
  // Unbuffered, because fBuffer already collects the bytes; a write error then shows up in
  // FlushBuffer and is not held back by QFile.
  const QIODevice::OpenMode lMode = lAppending ? (QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)
                                               : (QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (const int lError = OpenFileDescriptor(*lFile, fFileName, lFlags, lMode)) {
    const uint32_t lCode = SetLastErrorFromErrno(lError);
    if (lAppending)
      throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fFileName, SystemErrorText(lCode)), lCode);
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fFileName, SystemErrorText(lCode)), lCode);
  }
  const bool lAtStart = lFile->size() == 0;
  // The writer takes over the file only after it has been opened. When opening fails fStream stays
  // null, and later write calls raise through CheckOpen.
  fStream = std::move(lFile);
  fCount = 0;
  if (lAtStart) {
    const QByteArray lMark = EncodingPreamble(TEncodingKind::Utf8);
    WriteAscii(lMark.constData(), int(lMark.size()));
  }
  fOpenTag = false;
  if (lPrologDue) {
    WriteAscii("<?xml version=\"");
    WriteRaw(fVersion, TFilter::None);
    WriteAscii("\" encoding=\"");
    WriteRaw(fEncoding, TFilter::None);
    WriteAscii("\" standalone=\"");
    if (fStandAlone)
      WriteAscii("yes");
    else
      WriteAscii("no");
    WriteAscii("\"?>");
    WriteLineBreak();
  }
}

void TXMLFileStream::EndDocument()
{
  CloseFile(true);
}

void TXMLFileStream::CloseFile(bool pRaise)
{
  if (!fStream)
    return;
  try {
    FlushBuffer();
  } catch (...) {
    // The file is closed even when the flush fails, and the unwritten bytes are given up, so a
    // later StartDocument or the destructor does not try them again.
    fStream.reset();
    fCount = 0;
    if (pRaise)
      throw;
    return;
  }
  fStream.reset();
}

void TXMLFileStream::CheckOpen() const
{
  if (!fStream)
    throw EInvalidOperation(QStringLiteral("The XML document \"%1\" is not open for writing.").arg(fFileName));
}

void TXMLFileStream::StartElement(const QString& pTag, const TXMLAttributes* pAttributes)
{
  CheckOpen();
  // The parent's start tag may still be open. It ends here with a line break, as a child element
  // follows and not text.
  CloseOpenTag(true);
  WriteAscii("<");
  if (pAttributes) {
    WriteRaw(pTag, TFilter::NoFFFF);
    WriteBytes(pAttributes->Bytes().data(), pAttributes->Bytes().size());
  } else {
    WriteRaw(pTag, TFilter::None);
  }
  // EndElement compares its tag with this one before it uses the short form.
  fLastTag = pTag;
  fOpenTag = true;
}

void TXMLFileStream::EndElement(const QString& pTag)
{
  CheckOpen();
  // No list of open elements is kept, so the caller must pass the tags in the right nesting order.
  // An element without content ends as "<A/>" with fEmptyShortForm, else as "<A></A>"; once
  // content has closed the start tag, only "</A>" is added.
  if (!fOpenTag) {
    WriteAscii("</");
    WriteRaw(pTag, TFilter::None);
    WriteAscii(">");
  } else if (fEmptyShortForm && pTag == fLastTag) {
    WriteAscii("/>");
  } else {
    WriteAscii("></");
    WriteRaw(pTag, TFilter::None);
    WriteAscii(">");
  }
  WriteLineBreak();
  fOpenTag = false;
}

void TXMLFileStream::Characters(const QString& pText)
{
  CheckOpen();
  // No line break here, since it would become part of the element's text. Empty text closes the
  // tag too, so AddElement with empty content gives "<A></A>" even with fEmptyShortForm.
  CloseOpenTag(false);
  WriteEscaped(pText);
}

void TXMLFileStream::AddElement(const QString& pTag, const TXMLAttributes* pAttributes)
{
  StartElement(pTag, pAttributes);
  EndElement(pTag);
}

void TXMLFileStream::AddElement(const QString& pTag, const QString& pContent, const TXMLAttributes* pAttributes)
{
  StartElement(pTag, pAttributes);
  try {
    Characters(pContent);
  } catch (...) {
    // Writes the end tag even when the content fails, to keep the elements balanced for a caller
    // that goes on; then the error is passed on.
    EndElement(pTag);
    throw;
  }
  EndElement(pTag);
}

void TXMLFileStream::ProcessingInstruction(const QString& pTarget, const QString& pData)
{
  CheckOpen();
  CloseOpenTag(false);
  WriteAscii("<?");
  WriteRaw(pTarget, TFilter::None);
  WriteAscii(" ");
  WriteRaw(pData, TFilter::None);
  WriteAscii("?>");
  WriteLineBreak();
}

void TXMLFileStream::WriteFileTimeToXMLFile(const QString& pNodeName, TQivFileTime pValue)
{
  // The member is reused to save an allocation for each element. It must be emptied first, because
  // attributes are appended.
  fFileTimeAttributes.Clear();
  AddFileTimeAttributes(fFileTimeAttributes, pValue);
  AddElement(pNodeName, &fFileTimeAttributes);
}

void TXMLFileStream::AddFileTimeAttributes(TXMLAttributes& pAttributes, TQivFileTime pValue)
{
  // The 64-bit time is stored as its two 32-bit halves: 0x0000000100000002 gives Low="2" and
  // High="1".
  pAttributes.AddAttribute(QStringLiteral("Low"), uint32_t(pValue.dwLowDateTime()));
  pAttributes.AddAttribute(QStringLiteral("High"), uint32_t(pValue.dwHighDateTime()));
}

void TXMLFileStream::CloseOpenTag(bool pWithLineBreak)
{
  if (!fOpenTag)
    return;
  WriteAscii(">");
  if (pWithLineBreak)
    WriteLineBreak();
  fOpenTag = false;
}

void TXMLFileStream::WriteLineBreak()
{
  if (fIndent)
    WriteAscii("\r\n");
}

void TXMLFileStream::WriteAscii(const char* pText, int pLength)
{
  // Works for pieces no longer than the buffer, as a flush frees cBufferSize bytes at most. Text
  // of any length goes through WriteBytes, WriteRaw or WriteEscaped.
  if (fCount + pLength > cBufferSize)
    FlushBuffer();
  memcpy(fBuffer.get() + fCount, pText, pLength);
  fCount += pLength;
}

void TXMLFileStream::WriteBytes(const char* pBytes, size_t pLength)
{
  while (pLength > 0) {
    if (fCount >= cBufferSize)
      FlushBuffer();
    // Fills the buffer to its end before flushing: with 6 bytes free, 10 bytes are stored as 6,
    // then 4 after the flush.
    const size_t lPart = std::min(pLength, size_t(cBufferSize - fCount));
    memcpy(fBuffer.get() + fCount, pBytes, lPart);
    fCount += int(lPart);
    pBytes += lPart;
    pLength -= lPart;
  }
}

void TXMLFileStream::WriteCodePoint(char32_t c)
{
  // A code point takes at most four bytes in UTF-8, so EncodeUtf8 can write straight into the
  // buffer.
  if (fCount + 4 > cBufferSize)
    FlushBuffer();
  fCount += EncodeUtf8(c, fBuffer.get() + fCount);
}

// Names, prolog values and ready-escaped attribute text: UTF-8 as they are; a surrogate
// that is not part of a pair becomes U+FFFD (UTF-8 cannot hold it).
void TXMLFileStream::WriteRaw(QStringView pText, TFilter pFilter)
{
  const char16_t* lText = pText.utf16();
  const qsizetype lLength = pText.size();
  // ASCII goes straight into the buffer (names, numbers, most paths).
  if (lLength <= cBufferSize) {
    // Reserves one byte per unit, enough for the ASCII start of the text. Other characters need
    // more, so the loop below checks the room again for each one.
    if (fCount + lLength > cBufferSize)
      FlushBuffer();
    char* lOut = fBuffer.get() + fCount;
    qsizetype lAscii = 0;
    while (lAscii < lLength && lText[lAscii] < 0x80) {
      lOut[lAscii] = char(lText[lAscii]);
      ++lAscii;
    }
    fCount += int(lAscii);
    if (lAscii == lLength)
      return;
    // Only the part from the first non-ASCII unit on is left; what precedes it is already in the
    // buffer.
    pText = pText.mid(lAscii);
    lText = pText.utf16();
  }
  const qsizetype lRest = pText.size();
  for (qsizetype i = 0; i < lRest; ++i) {
    const char16_t c = lText[i];
    if (c < 0x80) {
      if (fCount >= cBufferSize)
        FlushBuffer();
      fBuffer[fCount++] = char(c);
    } else if (c == 0xFFFF && pFilter == TFilter::NoFFFF) {
      continue;
    } else if (QChar::isHighSurrogate(c) && i + 1 < lRest && QChar::isLowSurrogate(lText[i + 1])) {
      WriteCodePoint(QChar::surrogateToUcs4(c, lText[i + 1]));
      ++i;
    } else if (QChar::isSurrogate(c)) {
      WriteCodePoint(0xFFFD);
    } else {
      WriteCodePoint(c);
    }
  }
}

void TXMLFileStream::WriteEscaped(QStringView pText)
{
  // Puts the escaped text straight into the stream's buffer without a string in between. Like
  // TUtf8Sink it leaves out U+FFFF.
  struct TBufferSink
  {
    TXMLFileStream& Stream;
    void Put(char32_t pCode)
    {
      if (pCode < 0x80) {
        if (Stream.fCount >= cBufferSize)
          Stream.FlushBuffer();
        Stream.fBuffer[Stream.fCount++] = char(pCode);
      } else if (pCode != 0xFFFF) {
        Stream.WriteCodePoint(pCode);
      }
    }
    void Ascii(const char* pText, int pLength) { Stream.WriteAscii(pText, pLength); }
  };
  TBufferSink lSink{*this};
  Escape(pText, false, lSink);
}

void TXMLFileStream::FlushBuffer()
{
  if (fCount == 0)
    return;
  // Cleared first so that an error left by an earlier call is not reported as the cause of this
  // one.
  errno = 0;
  const qint64 lWritten = fStream->write(fBuffer.get(), fCount);
  // A partial write counts as a failure too. The buffer is emptied before raising, so the next
  // flush does not repeat bytes that may already be in the file.
  if (lWritten != fCount) {
    const int lErrno = errno;
    fCount = 0;
    throw EWriteError(ResStr("Stream write error"), lErrno != 0 ? WindowsErrorFromErrno(lErrno) : 0);
  }
  fCount = 0;
}

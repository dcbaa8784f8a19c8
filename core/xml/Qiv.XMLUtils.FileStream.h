// TXMLFileStream writes an XML document straight to a file, element by element, without a
// tree in memory (the scan-file export writes millions of elements through it).
// TXMLAttributes collects the attributes of one start tag as ready-escaped UTF-8, as the
// writer puts them into the file.
//
// Output: UTF-8; a new file begins with the byte-order mark EF BB BF, an appended part does
// not. Start tags are closed lazily, so an element without content can end in "/>". With
// Indent a CR LF follows every end tag, every "/>" and every start tag followed by a child
// element or instruction; nothing is indented. Tag and attribute names are written as
// given. The writer collects the UTF-8 bytes in its own 4096-byte buffer and writes it to
// the file only when it is full and at EndDocument (or destruction): a write error can
// therefore surface at a later call than the one that caused it.
//
// Escaping of text content and attribute values (EscapeText, TXMLAttributes::AddAttribute):
// - "&" "<" ">" become "&amp;" "&lt;" "&gt;"; in attribute values also the quotation mark
//   becomes "&quot;" (values are always enclosed in quotation marks; apostrophes stay).
// - Tab, LF and CR in attribute values become "&#9;" "&#10;" "&#13;", and CR in text
//   content "&#13;": a reader normalises them away when they stand as they are, and
//   restores them from the references.
// - Characters that XML 1.0 does not allow at all, not even as references (U+0000..U+001F
//   other than tab, LF and CR; U+FFFE; surrogates that are not part of a pair), are written
//   as the escape character U+E000 followed by four upper-case hexadecimal digits of the
//   UTF-16 unit; U+E000 itself is written as U+E000 "E000". DecodeText undoes this; the
//   program's readers apply it to every text and attribute value they read from such files
//   (TXMLUtils::GetValueFromAttributeByQName does). Other private-use characters (also the
//   U+EF80..U+EFFF of undecodable file-name bytes) are written as they are.
// - U+FFFF is removed from text content and from start tags with attributes.
//
// A writer belongs to one thread at a time.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.FileTime.h"

#include <QFile>
#include <QString>
#include <QStringView>
#include <memory>
#include <string>

class QXmlStreamAttributes;

// Errors of the file behind a stream: it cannot be created or opened, or a write failed.
class EFileStreamError : public EStreamError
{
public:
  EFileStreamError(const QString& pMessage, uint32_t pErrorCode)
      : EStreamError(pMessage)
      , ErrorCode(pErrorCode)
  {
  }
  uint32_t ErrorCode; // Windows error code
};
class EFCreateError : public EFileStreamError
{
  using EFileStreamError::EFileStreamError;
};
class EFOpenError : public EFileStreamError
{
  using EFileStreamError::EFileStreamError;
};
// A write to the file failed; ErrorCode is the Windows code of the cause (0: unknown).
class EWriteError : public EStreamError
{
public:
  explicit EWriteError(const QString& pMessage = {}, uint32_t pErrorCode = 0)
      : EStreamError(pMessage)
      , ErrorCode(pErrorCode)
  {
  }

  uint32_t ErrorCode;
};

class TXMLAttributes
{
public:
  // Appends a blank, pName (as it is), "=", and the escaped pValue in quotation marks.
  void AddAttribute(const QString& pName, const QString& pValue);
  // The same for a number (decimal, "-" for negative values), without a string of its own.
  void AddAttribute(const QString& pName, int64_t pValue);
  void AddAttribute(const QString& pName, uint32_t pValue) { AddAttribute(pName, int64_t(pValue)); }
  // Empties the text but keeps its storage, so one object serves many start tags.
  void Clear() { fData.clear(); }
  // The attributes as they go into the file: UTF-8, U+FFFF left out, a surrogate without
  // its pair in a name written as U+FFFD.
  const std::string& Bytes() const { return fData; }

private:
  void AddName(const QString& pName);
  std::string fData;
};

class TXMLFileStream;

// Objects that write themselves into an XML file through TXMLFileStream and read
// themselves back from the attributes of the start-element event of a stream reader
// (attribute values pass through TXMLFileStream::DecodeText).
class IXMLSerializable : public virtual IInterface
{
public:
  virtual void ReadFromXML(const QXmlStreamAttributes& pAttributes) = 0;
  virtual void WriteToXML(TXMLFileStream& pXMLStream, const QString& pName) = 0;
};

class TXMLFileStream
{
public:
  // The bytes collected before a write to the file: the files are written in one pass, so
  // the buffer is large enough to keep the calls to the system few.
  static constexpr int cBufferSize = 65536;
  static constexpr char16_t cEscapeChar = 0xE000;

  // No file is touched yet; set the properties, then StartDocument.
  TXMLFileStream(const QString& pFileName, bool pAppend, const QString& pEncoding);
  // Flushes and closes a document still open; write errors are swallowed here (call
  // EndDocument to see them).
  ~TXMLFileStream();
  TXMLFileStream(const TXMLFileStream&) = delete;
  TXMLFileStream& operator=(const TXMLFileStream&) = delete;

  bool EmptyShortForm() const { return fEmptyShortForm; }
  void SetEmptyShortForm(bool pValue) { fEmptyShortForm = pValue; }
  bool IncludeProlog() const { return fIncludeProlog; }
  void SetIncludeProlog(bool pValue) { fIncludeProlog = pValue; }
  bool Indent() const { return fIndent; }
  void SetIndent(bool pValue) { fIndent = pValue; }
  bool StandAlone() const { return fStandAlone; }
  void SetStandAlone(bool pValue) { fStandAlone = pValue; }
  const QString& Version() const { return fVersion; }
  void SetVersion(const QString& pValue) { fVersion = pValue; }
  // The text named in the prolog; the bytes are UTF-8 whatever it says.
  const QString& Encoding() const { return fEncoding; }
  const QString& FileName() const { return fFileName; }
  void SetFileName(const QString& pValue) { fFileName = pValue; }

  // Opens the file (creating missing folders) and writes the prolog when due. A second
  // call closes the first file and starts again. Raises EFCreateError / EFOpenError.
  void StartDocument();
  // Flushes the buffer and closes the file; closes no open elements. Raises EWriteError.
  void EndDocument();

  // The write calls raise EInvalidOperation when no document is open.
  void StartElement(const QString& pTag, const TXMLAttributes* pAttributes = nullptr);
  void EndElement(const QString& pTag);
  void Characters(const QString& pText);
  void AddElement(const QString& pTag, const TXMLAttributes* pAttributes = nullptr);
  void AddElement(const QString& pTag, const QString& pContent, const TXMLAttributes* pAttributes = nullptr);
  void ProcessingInstruction(const QString& pTarget, const QString& pData);
  // An element without content with the attributes "Low" and "High" (unsigned decimal).
  void WriteFileTimeToXMLFile(const QString& pNodeName, TQivFileTime pValue);
  // The attributes of that element ("Low", "High"), appended to pAttributes.
  static void AddFileTimeAttributes(TXMLAttributes& pAttributes, TQivFileTime pValue);

  // Text content as the writer escapes it (without the U+FFFF removal).
  static QString EscapeText(const QString& pText);
  // An attribute value as TXMLAttributes escapes it.
  static QString EscapeAttributeValue(const QString& pValue);
  // Undoes the U+E000 escapes of characters XML cannot hold; other text is returned as it
  // is (an escape character without four hexadecimal digits stays).
  static QString DecodeText(const QString& pText);

private:
  enum class TFilter { None, NoFFFF };
  void CheckOpen() const;
  void CloseOpenTag(bool pWithLineBreak);
  void WriteLineBreak();
  void WriteRaw(QStringView pText, TFilter pFilter);
  void WriteEscaped(QStringView pText);
  void WriteAscii(const char* pText, int pLength);
  // Bytes of any length.
  void WriteBytes(const char* pBytes, size_t pLength);
  template <int N>
  void WriteAscii(const char (&pText)[N])
  {
    WriteAscii(pText, N - 1);
  }
  void WriteCodePoint(char32_t pCode);
  void FlushBuffer();
  void CloseFile(bool pRaise);

  std::unique_ptr<QFile> fStream;
  std::unique_ptr<char[]> fBuffer = std::make_unique_for_overwrite<char[]>(cBufferSize);
  int fCount = 0;
  bool fAppend;
  QString fLastTag;
  bool fOpenTag = false;
  bool fEmptyShortForm = false;
  bool fIncludeProlog = true;
  bool fIndent = false;
  bool fStandAlone = false;
  QString fVersion;
  QString fEncoding;
  QString fFileName;
  TXMLAttributes fFileTimeAttributes;
};

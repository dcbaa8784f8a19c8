// TQivFileStream: the program's buffered file stream for line-oriented text files and for
// the byte comparison of the duplicate finder. Opened from a descriptor that was opened
// through the file-name codec (any byte-string name works, also deep paths), buffered
// with 32 KiB. TEncodingKind and DetectBOM: the byte-order-mark detection of text files.
//
// IStream and CreateOleStream: a stream of another component (a ZIP entry, an item of a
// shell folder) and the device that reads and writes through it.
//
// A stream is used by one thread at a time.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.Files.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>
#include <sys/stat.h>

// The encodings a text stream knows.
enum class TEncodingKind { Utf8, Utf16LE, Utf16BE, Ansi };

struct TBOM
{
  TEncodingKind Encoding = TEncodingKind::Ansi;
  int Length = 0; // bytes of the byte-order mark
  // From the byte-order mark; without one, UTF-8 when the first 1000 bytes are valid
  // UTF-8 (a sequence cut at the end of those bytes does not count against it), else
  // the ANSI code page.
  static TBOM Detect(const QByteArray& pStart);
};

// The name of an encoding as exception texts show it.
QString EncodingClassName(TEncodingKind pEncoding);

// The byte-order mark a text file in pEncoding begins with: EF BB BF, FF FE, FE FF; none
// for Ansi. Every writer that marks its text takes the mark from here; one that writes
// UTF-8 without a mark writes the text alone.
QByteArray EncodingPreamble(TEncodingKind pEncoding);

// File modes, as the platform stream knows them.
enum : uint32_t {
  fmOpenRead = 0,
  fmOpenWrite = 1,
  fmOpenReadWrite = 2,
  fmShareDenyNone = 0x40,
  fmCreate = 0xFF00,
  // Added to a mode: a symbolic link at the end of the name is not followed (the open
  // fails), so the stream reads the file that bears the name itself.
  fmOpenNoFollow = 0x10000,
};

class TQivFileStream
{
public:
  static constexpr qint64 cBufferSize = 32768;
  static constexpr qint64 cCompareBlockSize = 2097152;

  // Raises EOSError ("Cannot open file ..." with the Windows code) when the file cannot be
  // opened.
  TQivFileStream(const QString& pFilename, uint32_t pMode, const Ref<ICancellationToken>& pCancellationToken = nullptr);
  TQivFileStream(const QString& pFilename, bool pAppend, const Ref<ICancellationToken>& pCancellationToken = nullptr);
  ~TQivFileStream();
  TQivFileStream(const TQivFileStream&) = delete;
  TQivFileStream& operator=(const TQivFileStream&) = delete;

  TEncodingKind Encoding() const { return fEncoding; }
  void SetEncoding(TEncodingKind pEncoding) { fEncoding = pEncoding; }

  qint64 Position() const { return fFile.pos(); }
  void SetPosition(qint64 pPosition);
  qint64 Size() const { return fFile.size(); }
  void SetSize(qint64 pSize);
  qint64 Read(char* pBuffer, qint64 pCount);
  qint64 Write(const char* pBuffer, qint64 pCount);

  qint64 WriteAnsiString(const QByteArray& pString);
  qint64 WriteAnsiStringLine(const QByteArray& pString);
  qint64 WriteWideString(const QString& pString, bool pUseBOM);
  qint64 WriteWideStringLine(const QString& pString, bool pUseBOM);
  void ReadAnsiString(QByteArray& pString, bool pFromPosition = true);
  void ReadWideString(QString& pString, bool pFromPosition = true);
  // The count of characters in the line (kept CRs not counted), -1 at the end of data.
  int ReadAnsiStringLine(QByteArray& pString);
  QByteArray ReadAnsiStringLine();
  int ReadWideStringLine(QString& pString);
  QString ReadWideStringLine();
  int ReadLine(QString& pString);
  // Same size and the same bytes. A read that delivers less than the other one (the file
  // changed, or a read failed) counts as a difference, unless both streams are at their end.
  bool HasSameContent(TQivFileStream& pOther);
  // statx of the opened file itself (what the stream reads and writes): 0 or the errno.
  int Stat(unsigned pMask, struct statx& pStat) const;

  void Flush();

private:
  QString fFileName;
  TDescriptorFile fFile;
  TEncodingKind fEncoding = TEncodingKind::Utf8;
  Ref<ICancellationToken> fCancellationToken;
};

// A file created (emptied) for writing; raises EOSError with the Windows code.
std::unique_ptr<QFile> CreateFileForWriting(const QString& pPath);

// Opens pPath (through the file-name codec) into pFile; returns 0 or an errno.
// pFlags are open(2) flags.
int OpenFileDescriptor(TDescriptorFile& pFile, const QString& pPath, int pFlags, QIODevice::OpenMode pMode);

// A stream that another component hands out. Each operation raises EOSError (or another
// Exception) on failure.
class IStream : public virtual IInterface
{
public:
  // The bytes read, 0 at the end.
  virtual qint64 Read(char* pBuffer, qint64 pCount) = 0;
  virtual qint64 Write(const char* pBuffer, qint64 pCount) = 0;
  // pOrigin: 0 from the start, 1 from the current position, 2 from the end. Returns the
  // new position.
  virtual qint64 Seek(qint64 pOffset, int pOrigin) = 0;
  virtual qint64 Size() = 0;
  virtual void SetSize(qint64 pSize) = 0;
};

// Bytes read whole (a remote file's content) as a read-only stream that owns them; writes
// and SetSize raise EOSError 5.
class TReadOnlyBytesStream : public TInterfacedObject, public virtual IStream
{
public:
  explicit TReadOnlyBytesStream(QByteArray pContent)
      : fContent(std::move(pContent))
  {
  }
  qint64 Read(char* pBuffer, qint64 pCount) override;
  qint64 Write(const char* pBuffer, qint64 pCount) override;
  qint64 Seek(qint64 pOffset, int pOrigin) override;
  qint64 Size() override { return fContent.size(); }
  void SetSize(qint64 pSize) override;

private:
  const QByteArray fContent;
  qint64 fPosition = 0;
};

// A stream an object hands out as its own IStream (for QueryInterface overrides, through
// QueryView): the view holds the stream counted; identity and every other interface stay
// with the owner.
template <class TOwner>
class TOwnedStreamView : public TOwnerView<TOwner, IStream>
{
public:
  TOwnedStreamView(TOwner* pOwner, Ref<IStream> pStream)
      : TOwnerView<TOwner, IStream>(pOwner)
      , fStream(std::move(pStream))
  {
  }
  qint64 Read(char* pBuffer, qint64 pCount) override { return fStream->Read(pBuffer, pCount); }
  qint64 Write(const char* pBuffer, qint64 pCount) override { return fStream->Write(pBuffer, pCount); }
  qint64 Seek(qint64 pOffset, int pOrigin) override { return fStream->Seek(pOffset, pOrigin); }
  qint64 Size() override { return fStream->Size(); }
  void SetSize(qint64 pSize) override { fStream->SetSize(pSize); }

private:
  const Ref<IStream> fStream;
};

// A device, opened for reading and writing (unbuffered), that reads, writes and seeks
// through pStream and holds a reference to it. A failing stream operation makes the device
// call fail (-1, or false for seek) with the exception's message as its error string.
std::unique_ptr<QIODevice> CreateOleStream(const Ref<IStream>& pStream);

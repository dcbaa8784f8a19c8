/*
 * Reads, writes and compares files through a buffered descriptor and adapts streams of other
 * components to Qt devices. Opening goes through OpenFileDescriptor, which returns an errno that
 * the callers turn into a Windows code and an exception. Text reading starts with ReadLine, which
 * detects the encoding at position 0, stores it in the stream and then picks a byte or UTF-16 line
 * reader; both share one template for the line-end rules. Writing uses the same stored encoding,
 * so it must be set before the first text is written. The in-memory stream and the device adapter
 * at the end work on IStream and do not touch the file stream.
 */
#include "core/files/Qiv.Streams.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty result means there is no folder to create: "a.txt" and "/a.txt" both give it, while
// "/d/a.txt" gives "/d".
QString FolderOf(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(u'/');
  return lSlash <= 0 ? QString() : pPath.left(lSlash);
}

[[noreturn]] void RaiseStreamOpenError(const QString& pPath, int pErrno)
{
  // The conversion also sets the last error, so the message, the exception and the last error
  // carry the same code.
  const uint32_t lCode = SetLastErrorFromErrno(pErrno);
  throw EOSError(QStringLiteral("Cannot open file \"%1\". %2").arg(pPath, SystemErrorText(lCode)), lCode);
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF); a
// sequence cut off at the end of the sample is no fault of the text.
bool IsValidUtf8Start(const QByteArray& pBytes)
{
  const auto* lBytes = reinterpret_cast<const unsigned char*>(pBytes.constData());
  const qsizetype lSize = pBytes.size();
  for (qsizetype i = 0; i < lSize;) {
    // Runs of ASCII, the most of a text, eight bytes at a time.
    uint64_t lWord;
    // A byte of 0x80 or more has its top bit set, so a zero result means eight ASCII bytes. memcpy
    // is used because lBytes + i need not be aligned for a 64-bit load.
    while (i + 8 <= lSize && (std::memcpy(&lWord, lBytes + i, 8), (lWord & 0x8080808080808080ull) == 0))
      i += 8;
    if (i >= lSize)
      break;
    const unsigned char lLead = lBytes[i];
    int lLength;
    unsigned char lLow = 0x80, lHigh = 0xBF;
    if (lLead < 0x80) {
      ++i;
      continue;
    } else if (lLead >= 0xC2 && lLead <= 0xDF) {
      lLength = 2;
    } else if (lLead >= 0xE0 && lLead <= 0xEF) {
      lLength = 3;
      // Only the second byte has a narrowed range. E0 80 would start an overlong form, so E0 needs
      // at least A0; ED A0 would start the surrogates at U+D800, so ED allows at most 9F.
      lLow = lLead == 0xE0 ? 0xA0 : 0x80;
      lHigh = lLead == 0xED ? 0x9F : 0xBF;
    } else if (lLead >= 0xF0 && lLead <= 0xF4) {
      lLength = 4;
      // F0 90 starts at U+10000, the first code point that needs four bytes, and F4 8F ends at
      // U+10FFFF.
      lLow = lLead == 0xF0 ? 0x90 : 0x80;
      lHigh = lLead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    for (int k = 1; k < lLength; ++k) {
      // The bytes present have already been checked: a sample ending in E2 82 passes, one ending
      // in E2 41 does not.
      if (i + k >= lSize)
        return true; // cut at the end
      const unsigned char lByte = lBytes[i + k];
      if (k == 1 ? (lByte < lLow || lByte > lHigh) : (lByte & 0xC0) != 0x80)
        return false;
    }
    i += lLength;
  }
  return true;
}

} // namespace

TBOM TBOM::Detect(const QByteArray& pStart)
{
  // Marks are tested before the content, since FF and FE can never occur in valid UTF-8 and a
  // marked UTF-16 text would otherwise end up as Ansi. Empty input contains nothing invalid and
  // gives Utf8 with length 0.
  if (pStart.startsWith("\xEF\xBB\xBF"))
    return TBOM{TEncodingKind::Utf8, 3};
  if (pStart.startsWith("\xFF\xFE"))
    return TBOM{TEncodingKind::Utf16LE, 2};
  if (pStart.startsWith("\xFE\xFF"))
    return TBOM{TEncodingKind::Utf16BE, 2};
  if (IsValidUtf8Start(pStart.left(1000)))
    return TBOM{TEncodingKind::Utf8, 0};
  return TBOM{TEncodingKind::Ansi, 0};
}

QString EncodingClassName(TEncodingKind pEncoding)
{
  switch (pEncoding) {
  case TEncodingKind::Utf8: return QStringLiteral("TUTF8Encoding");
  case TEncodingKind::Utf16LE: return QStringLiteral("TUnicodeEncoding");
  case TEncodingKind::Utf16BE: return QStringLiteral("TBigEndianUnicodeEncoding");
  case TEncodingKind::Ansi: return QStringLiteral("TMBCSEncoding");
  }
  // Reached only by a value outside the enumeration. Without a default label the compiler can warn
  // when a new encoding is not handled above.
  return QString();
}

QByteArray EncodingPreamble(TEncodingKind pEncoding)
{
  switch (pEncoding) {
  case TEncodingKind::Utf8: return QByteArrayLiteral("\xEF\xBB\xBF");
  case TEncodingKind::Utf16LE: return QByteArrayLiteral("\xFF\xFE");
  case TEncodingKind::Utf16BE: return QByteArrayLiteral("\xFE\xFF");
  case TEncodingKind::Ansi: break;
  }
  return QByteArray();
}

int OpenFileDescriptor(TDescriptorFile& pFile, const QString& pPath, int pFlags, QIODevice::OpenMode pMode)
{
  // lPath has to live until openat has returned, because the directory descriptor and the name are
  // taken from it.
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return lPath.Error();
  // O_CLOEXEC keeps the descriptor out of programs started by exec. The mode 0666 matters only
  // with O_CREAT and is reduced by the umask.
  const int lHandle = ::openat(lPath.Dir(), lPath.Name(), pFlags | O_CLOEXEC, 0666);
  if (lHandle < 0)
    return errno;
  // OpenDescriptor answers only yes or no, so EIO stands in for the reason.
  if (!pFile.OpenDescriptor(lHandle, pMode))
    return EIO;
  return 0;
}

// --- TQivFileStream -------------------------------------------------------------------------

TQivFileStream::TQivFileStream(const QString& pFilename, uint32_t pMode,
                               const Ref<ICancellationToken>& pCancellationToken)
    : fFileName(pFilename)
    , fCancellationToken(pCancellationToken)
{
  const uint32_t lAccess = pMode & 3;
  // The access bits of fmCreate are zero and look like fmOpenRead, so creation has to be tested
  // separately and first. Share bits such as fmShareDenyNone are not evaluated.
  const bool lCreate = (pMode & 0xFF00) == fmCreate;
  if (lCreate || lAccess != fmOpenRead) {
    // A folder that cannot be made is only logged. If it is really missing, the open below fails
    // and raises the error the caller sees.
    if (const int lError = FolderOf(pFilename).isEmpty() ? 0 : MakeFolderPath(FolderOf(pFilename), 0777))
      TMessageManager::Write(
          QStringLiteral("TDirectory.Force failed for path \"%1\" with error: %2")
              .arg(FolderOf(pFilename), SystemErrorText(WindowsErrorFromErrno(lError, TErrnoContext::Directory))),
          mlDebug);
  }
  int lFlags = O_RDONLY;
  QIODevice::OpenMode lMode = QIODevice::ReadOnly;
  if (lCreate) {
    lFlags = O_RDWR | O_CREAT | O_TRUNC;
    lMode = QIODevice::ReadWrite;
  } else if (lAccess == fmOpenWrite || lAccess == fmOpenReadWrite) {
    // A write mode on a missing file creates it.
    lFlags = (lAccess == fmOpenWrite ? O_WRONLY : O_RDWR) | O_CREAT;
    lMode = lAccess == fmOpenWrite ? QIODevice::WriteOnly : QIODevice::ReadWrite;
  }
  if (pMode & fmOpenNoFollow)
    lFlags |= O_NOFOLLOW;
  if (const int lError = OpenFileDescriptor(fFile, pFilename, lFlags, lMode))
    RaiseStreamOpenError(pFilename, lError);
}

int TQivFileStream::Stat(unsigned pMask, struct statx& pStat) const
{
  return StatDescriptor(fFile.handle(), pMask, pStat);
}

TQivFileStream::TQivFileStream(const QString& pFilename, bool pAppend,
                               const Ref<ICancellationToken>& pCancellationToken)
    : TQivFileStream(pFilename, uint32_t(pAppend ? fmOpenReadWrite : fmOpenWrite), pCancellationToken)
{
  // Appending is only a starting position, not O_APPEND: a later SetPosition moves where the next
  // write goes.
  if (pAppend)
    SetPosition(Size());
  else
    SetSize(0);
}

TQivFileStream::~TQivFileStream()
{
  fFile.close();
}

void TQivFileStream::SetPosition(qint64 pPosition)
{
  fFile.seek(pPosition);
}

void TQivFileStream::SetSize(qint64 pSize)
{
  // resize reports no errno through its result, so each failure is raised as EIO.
  if (!fFile.resize(pSize))
    throw EOSError::CreateFromCode(SetLastErrorFromErrno(EIO));
}

qint64 TQivFileStream::Read(char* pBuffer, qint64 pCount)
{
  // An injected fault looks to the caller like a failed read: the last error is set and 0 is
  // returned, with the position unchanged.
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Read, fFileName)) {
    SetLastError(lInjected);
    return 0;
  }
  const qint64 lRead = fFile.read(pBuffer, pCount);
  // A failure becomes 0, the same value as the end of the data. A caller that must tell them apart
  // compares Position() with Size(), as HasSameContent does.
  return lRead < 0 ? 0 : lRead;
}

qint64 TQivFileStream::Write(const char* pBuffer, qint64 pCount)
{
  const qint64 lWritten = fFile.write(pBuffer, pCount);
  // A short write is an error, so a normal return always equals pCount.
  if (lWritten != pCount)
    throw EStreamError(QStringLiteral("Stream write error"));
  return lWritten;
}

void TQivFileStream::Flush()
{
  fFile.flush();
}

qint64 TQivFileStream::WriteAnsiString(const QByteArray& pString)
{
  return Write(pString.constData(), pString.size());
}

qint64 TQivFileStream::WriteAnsiStringLine(const QByteArray& pString)
{
  return WriteAnsiString(pString) + WriteAnsiString(QByteArrayLiteral("\r\n"));
}

qint64 TQivFileStream::WriteWideString(const QString& pString, bool pUseBOM)
{
  auto lEncoding = [this] {
    switch (fEncoding) {
    case TEncodingKind::Utf16LE: return QStringConverter::Utf16LE;
    case TEncodingKind::Utf16BE: return QStringConverter::Utf16BE;
    case TEncodingKind::Ansi: return QStringConverter::Latin1; // replaced below
    default: return QStringConverter::Utf8;
    }
  }();
  // The encoders below add no mark by default, so this is the only place one is written. Its bytes
  // are not part of the returned count.
  if (pUseBOM && Position() == 0)
    WriteAnsiString(EncodingPreamble(fEncoding));
  // Comes after the mark, so writing an empty string with pUseBOM at position 0 still marks the
  // file.
  if (pString.isEmpty())
    return 0;
  QByteArray lBytes;
  // Named as text because QStringConverter's enumeration has no entry for this code page. It
  // differs from Latin-1 between 0x80 and 0x9F: the euro sign is 0x80 here and does not exist in
  // Latin-1.
  if (fEncoding == TEncodingKind::Ansi)
    lBytes = QStringEncoder("windows-1252").encode(pString);
  else
    lBytes = QStringEncoder(lEncoding).encode(pString);
  return WriteAnsiString(lBytes);
}

qint64 TQivFileStream::WriteWideStringLine(const QString& pString, bool pUseBOM)
{
  // The text goes first in a statement of its own. A mark it writes moves the position off 0, so
  // the line end does not write a second one.
  const qint64 lText = WriteWideString(pString, pUseBOM);
  return lText + WriteWideString(QStringLiteral("\r\n"), pUseBOM);
}

void TQivFileStream::ReadAnsiString(QByteArray& pString, bool pFromPosition)
{
  if (!pFromPosition)
    SetPosition(0);
  pString = fFile.readAll();
}

void TQivFileStream::ReadWideString(QString& pString, bool pFromPosition)
{
  if (!pFromPosition)
    SetPosition(0);
  // Rounds down to whole code units: with 7 bytes left, 6 are read and the last one stays unread.
  const qint64 lCount = (Size() - Position()) / 2;
  const QByteArray lBytes = fFile.read(lCount * 2);
  // The units are taken in the machine's byte order, without regard to fEncoding, and a byte-order
  // mark at the start stays in the text. The constructor copies, so lBytes may go out of scope.
  pString = QString(reinterpret_cast<const QChar*>(lBytes.constData()), lBytes.size() / 2);
}

namespace {
// Reads one line of units (bytes or UTF-16 code units) up to CR LF, LF or the end; a CR not
// followed by LF stays in the line. Answers the number of units counted, or -1 at the end
// when nothing was read.
template <class TUnit, class TString, class TReadUnit>
int ReadLineOfUnits(TString& pString, TReadUnit pReadUnit)
{
  pString.clear();
  int lCount = 0;
  TUnit lUnit;
  // True when lUnit already holds the unit read after a CR that turned out not to be a line end.
  // For "a\rb\n", b is held back while the CR is appended, then taken in the next round; the
  // result is "a\rb" with a count of 2.
  bool lHaveUnit = false;
  for (;;) {
    if (!lHaveUnit && !pReadUnit(lUnit))
      return lCount == 0 && pString.isEmpty() ? -1 : lCount;
    lHaveUnit = false;
    if (lUnit == TUnit('\r')) {
      // A CR as the very last unit is kept. Data of a single CR therefore returns 0 with "\r" in
      // the string, and only the next call returns -1.
      if (!pReadUnit(lUnit)) {
        pString.append(TUnit('\r'));
        return lCount;
      }
      if (lUnit == TUnit('\n'))
        return lCount;
      pString.append(TUnit('\r'));
      lHaveUnit = true;
      continue;
    }
    if (lUnit == TUnit('\n'))
      return lCount;
    pString.append(lUnit);
    ++lCount;
  }
}
} // namespace

int TQivFileStream::ReadAnsiStringLine(QByteArray& pString)
{
  return ReadLineOfUnits<char>(pString, [this](char& pUnit) { return fFile.getChar(&pUnit); });
}

QByteArray TQivFileStream::ReadAnsiStringLine()
{
  QByteArray lLine;
  // The count is dropped, so an empty line and the end of the data look the same here. Loops that
  // must stop at the end need the overload with the parameter.
  ReadAnsiStringLine(lLine);
  return lLine;
}

int TQivFileStream::ReadWideStringLine(QString& pString)
{
  return ReadLineOfUnits<char16_t>(pString, [this](char16_t& pUnit) {
    char lBytes[2];
    const qint64 lRead = fFile.read(lBytes, 2);
    if (lRead <= 0)
      return false;
    // Units are assembled low byte first: 41 00 gives U+0041. An odd last byte counts as a unit
    // with a zero high byte. The casts to unsigned char stop bytes from 0x80 up from being
    // sign-extended.
    pUnit = lRead == 1 ? char16_t(static_cast<unsigned char>(lBytes[0]))
                       : char16_t(static_cast<unsigned char>(lBytes[0]) | (static_cast<unsigned char>(lBytes[1]) << 8));
    return true;
  });
}

QString TQivFileStream::ReadWideStringLine()
{
  QString lLine;
  ReadWideStringLine(lLine);
  return lLine;
}

int TQivFileStream::ReadLine(QString& pString)
{
  // Detection runs whenever the stream stands at the start, so it replaces an encoding set by
  // SetEncoding. peek leaves the position alone; SetPosition then steps over the mark, or stays at
  // 0 when there is none.
  if (Position() == 0) {
    const TBOM lBom = TBOM::Detect(fFile.peek(1000));
    fEncoding = lBom.Encoding;
    SetPosition(lBom.Length);
  }
  QByteArray lBytes;
  int lCount;
  switch (fEncoding) {
  case TEncodingKind::Utf16LE: return ReadWideStringLine(pString);
  case TEncodingKind::Utf8:
    // Splitting before decoding works because CR and LF bytes never occur inside a multi-byte
    // UTF-8 sequence. The count is in bytes: a line of C3 A9 returns 2 while pString holds one
    // character.
    lCount = ReadAnsiStringLine(lBytes);
    pString = QString::fromUtf8(lBytes);
    return lCount;
  case TEncodingKind::Ansi:
    lCount = ReadAnsiStringLine(lBytes);
    pString = QStringDecoder("windows-1252").decode(lBytes);
    return lCount;
  // Big-endian UTF-16 is detected but not read. The encoding stays stored, so a further call past
  // the mark throws as well.
  default: throw Exception(QStringLiteral("Unknown Encoding ") + EncodingClassName(fEncoding));
  }
}

bool TQivFileStream::HasSameContent(TQivFileStream& pOther)
{
  // Comparing sizes first avoids reading files that cannot be equal. From here on both streams
  // lose their former positions.
  if (Size() != pOther.Size())
    return false;
  SetPosition(0);
  pOther.SetPosition(0);
  QByteArray lMine(cCompareBlockSize, Qt::Uninitialized), lTheirs(cCompareBlockSize, Qt::Uninitialized);
  for (;;) {
    const qint64 lRead = Read(lMine.data(), lMine.size());
    const qint64 lOtherRead = pOther.Read(lTheirs.data(), lTheirs.size());
    // Only bytes both reads delivered are compared; a short read on one side only (the
    // file changed, or a read failed) counts as a difference.
    if (lRead != lOtherRead)
      return false;
    // Two empty files arrive here with position and size both 0 and are equal. Two reads that both
    // fail before the end also return 0, and the position check makes them a difference.
    if (lRead == 0)
      return Position() >= Size() && pOther.Position() >= pOther.Size();
    if (std::memcmp(lMine.constData(), lTheirs.constData(), size_t(lRead)) != 0)
      return false;
    // Saves one more pair of reads at the end: two files of 3 MiB take a 2 MiB and a 1 MiB block
    // and finish here.
    if (Position() >= Size())
      return pOther.Position() >= pOther.Size();
  }
}

std::unique_ptr<QFile> CreateFileForWriting(const QString& pPath)
{
  auto lFile = std::make_unique<TDescriptorFile>();
  // The file is emptied by the open itself, so earlier content is gone even if the caller writes
  // nothing. Folders are not created here.
  if (const int lError = OpenFileDescriptor(*lFile, pPath, O_WRONLY | O_CREAT | O_TRUNC, QIODevice::WriteOnly)) {
    const uint32_t lCode = SetLastErrorFromErrno(lError);
    throw EOSError::CreateWithCode(QStringLiteral("Cannot create file \"%1\". %2").arg(pPath, SystemErrorText(lCode)),
                                   lCode);
  }
  return lFile;
}

// --- CreateOleStream ---------------------------------------------------------------------------

namespace {

class TOleStream : public QIODevice
{
public:
  explicit TOleStream(const Ref<IStream>& pStream)
      : fStream(pStream)
  {
    // Unbuffered, so the device does not read ahead and the position of fStream stays in step with
    // the bytes callers have taken.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
  }

  bool isSequential() const override { return false; }

  qint64 size() const override
  {
    qint64 lSize = 0;
    return Guard([&] { lSize = fStream->Size(); }) ? lSize : 0;
  }

  bool seek(qint64 pPosition) override
  {
    // The base class must be called first, since it keeps the device's own position; pos() would
    // otherwise not follow the stream.
    return QIODevice::seek(pPosition) && Guard([&] { fStream->Seek(pPosition, 0); });
  }

protected:
  qint64 readData(char* pData, qint64 pMaxSize) override
  {
    qint64 lRead = 0;
    // QIODevice expects -1 for an error, which keeps a failed read distinct from one that delivers
    // nothing.
    return Guard([&] { lRead = fStream->Read(pData, pMaxSize); }) ? lRead : -1;
  }

  qint64 writeData(const char* pData, qint64 pMaxSize) override
  {
    qint64 lWritten = 0;
    return Guard([&] { lWritten = fStream->Write(pData, pMaxSize); }) ? lWritten : -1;
  }

private:
  // Runs a stream operation; an exception becomes the device's error string.
  template <class TCall>
  bool Guard(TCall pCall) const
  {
    // Callers of a Qt device expect return values, not exceptions. Only Exception and its
    // descendants are converted; other types pass through.
    try {
      pCall();
      return true;
    } catch (const Exception& lError) {
      // The cast is needed because size() is const and uses Guard too, while setErrorString is not
      // const.
      const_cast<TOleStream*>(this)->setErrorString(lError.Message());
      return false;
    }
  }

  Ref<IStream> fStream;
};

} // namespace

std::unique_ptr<QIODevice> CreateOleStream(const Ref<IStream>& pStream)
{
  // Tested here because the device uses the stream in each operation without a check of its own.
  if (!pStream)
    throw EArgumentNilException(QStringLiteral("pStream"));
  return std::make_unique<TOleStream>(pStream);
}

// ---- TReadOnlyBytesStream ------------------------------------------------------------------

qint64 TReadOnlyBytesStream::Read(char* pBuffer, qint64 pCount)
{
  // Limits the count to what is left: with 10 bytes and position 8, a request for 5 gives 2. Seek
  // may have gone past the end, say to 12; the rest is then -2 and is raised to 0.
  const qint64 lCount = std::max<qint64>(0, std::min<qint64>(pCount, fContent.size() - fPosition));
  std::memcpy(pBuffer, fContent.constData() + fPosition, size_t(lCount));
  fPosition += lCount;
  return lCount;
}

qint64 TReadOnlyBytesStream::Write(const char*, qint64)
{
  throw EOSError::CreateFromCode(ERROR_ACCESS_DENIED);
}

qint64 TReadOnlyBytesStream::Seek(qint64 pOffset, int pOrigin)
{
  // An origin other than 1 or 2 counts from the start. With 10 bytes, Seek(-3, 2) gives 7, while
  // Seek(-11, 2) would give -1 and raises before the position changes. There is no upper limit.
  const qint64 lBase = pOrigin == 2 ? fContent.size() : pOrigin == 1 ? fPosition : 0;
  if (lBase + pOffset < 0)
    throw EOSError::CreateFromCode(ERROR_INVALID_PARAMETER);
  fPosition = lBase + pOffset;
  return fPosition;
}

void TReadOnlyBytesStream::SetSize(qint64)
{
  throw EOSError::CreateFromCode(ERROR_ACCESS_DENIED);
}

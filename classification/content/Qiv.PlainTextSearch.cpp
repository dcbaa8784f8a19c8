#include "classification/content/Qiv.PlainTextSearch.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.MemoryMappedFile.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int cDetectionBytes = 1000;

// The word separators: 0, 9, 10, 13, 32 and every printable ASCII character that is neither
// a letter nor a digit, except "+" and "="; nothing above 127.
constexpr bool IsWordSeparator(uint32_t pCode) noexcept
{
  if (pCode == 0 || pCode == 9 || pCode == 10 || pCode == 13 || pCode == 32)
    return true;
  if (pCode < 33 || pCode > 126 || pCode == u'+' || pCode == u'=')
    return false;
  return !((pCode >= u'0' && pCode <= u'9') || (pCode >= u'A' && pCode <= u'Z') || (pCode >= u'a' && pCode <= u'z'));
}

// Upper-casing of single "ANSI" bytes: a byte becomes the byte of its upper-case character
// when the code page has that character, else it stays.
const std::array<uint8_t, 256>& AnsiUpperTable()
{
  static const std::array<uint8_t, 256> sTable = [] {
    std::array<uint8_t, 256> lTable{};
    for (int b = 0; b < 256; ++b) {
      lTable[b] = static_cast<uint8_t>(b);
      const QString lChar = AnsiToText(QByteArray(1, static_cast<char>(b)));
      const QString lUpper(QChar(lChar.at(0)).toUpper());
      if (lUpper != lChar && IsAnsiCompatible(lUpper))
        lTable[b] = static_cast<uint8_t>(TextToAnsi(lUpper).at(0));
    }
    return lTable;
  }();
  return sTable;
}

// Upper-cases each UTF-16 unit on its own, so lengths and positions stay.
QString UpperUnits(const QString& pText)
{
  QString lResult = pText;
  for (QChar& lChar : lResult)
    lChar = lChar.toUpper();
  return lResult;
}

bool IsUtf16(TEncodingKind pEncoding)
{
  return pEncoding == TEncodingKind::Utf16LE || pEncoding == TEncodingKind::Utf16BE;
}

// Horspool over units read through pUnit (already upper-cased when ignoring case).
template <class TUnitAt>
int64_t Horspool(const std::vector<uint16_t>& pPattern, const std::vector<int>& pSkip, int64_t pCount, int64_t pFrom,
                 bool pWholeWordOnly, bool pAtTextStart, bool pAtTextEnd, TUnitAt pUnit)
{
  const int64_t m = static_cast<int64_t>(pPattern.size());
  if (m == 0)
    return 0;
  int64_t lPos = pFrom;
  while (lPos + m <= pCount) {
    const uint16_t lLast = pUnit(lPos + m - 1);
    if (lLast == pPattern[m - 1]) {
      int64_t i = m - 2;
      while (i >= 0 && pUnit(lPos + i) == pPattern[i])
        --i;
      if (i < 0) {
        if (!pWholeWordOnly)
          return lPos;
        // A match at the start of a later block, or one reaching the end of a block that
        // is not the end of the text, is judged in the neighbouring block (blocks overlap).
        const bool lBefore = lPos == pFrom ? pAtTextStart : IsWordSeparator(pUnit(lPos - 1));
        const bool lAfter = lPos + m == pCount ? pAtTextEnd : IsWordSeparator(pUnit(lPos + m));
        if (lBefore && lAfter)
          return lPos;
      }
    }
    lPos += pSkip[lLast];
  }
  return -1;
}

// Bytes that consecutive blocks share: a whole occurrence plus the unit on each side. An
// occurrence in UTF-8 data may be longer than the pattern when case folding changes the
// length of a character, hence three bytes per UTF-16 unit.
int64_t OverlapBytes(const QString& pPattern)
{
  return 3 * static_cast<int64_t>(pPattern.size()) + 8;
}

std::vector<uint16_t> PatternUnits(const TSearchParams& pParams, bool pWide)
{
  std::vector<uint16_t> lUnits;
  const auto* lBytes = reinterpret_cast<const uint8_t*>(pParams.EncodedPattern.constData());
  if (pWide) {
    for (qsizetype i = 0; i + 1 < pParams.EncodedPattern.size(); i += 2)
      lUnits.push_back(static_cast<uint16_t>(lBytes[i] | (lBytes[i + 1] << 8)));
  } else {
    lUnits.assign(lBytes, lBytes + pParams.EncodedPattern.size());
  }
  return lUnits;
}

// The buffer of a thread's file reads: it lives as long as the thread, so that searching
// many small files allocates nothing (at most cWindowSize bytes per thread, cReadBlockSize
// for files).
std::vector<char>& ThreadReadBuffer()
{
  thread_local std::vector<char> tBuffer;
  return tBuffer;
}

// The data bytes that pFold maps to pByte (all when pFold is nullptr: only pByte itself);
// false when there are more than two.
bool Preimage(const uint8_t* pFold, uint8_t pByte, uint8_t (&pBytes)[2])
{
  int n = 0;
  for (int b = 0; b < 256; ++b) {
    const uint8_t lFolded = pFold ? pFold[b] : static_cast<uint8_t>(b);
    if (lFolded != pByte)
      continue;
    if (n == 2)
      return false;
    pBytes[n++] = static_cast<uint8_t>(b);
  }
  if (n == 1)
    pBytes[1] = pBytes[0];
  return n > 0;
}

} // namespace

// ---- TSearchParams ----------------------------------------------------------------------

TSearchParams TSearchParams::Create(const QString& pPattern, TEncodingKind pEncoding, bool pIgnoreCase,
                                    bool pWholeWordOnly)
{
  TSearchParams lParams;
  lParams.IgnoreCase = pIgnoreCase;
  lParams.Encoding = pEncoding;
  lParams.WholeWordOnly = pWholeWordOnly;

  const bool lWide = IsUtf16(pEncoding);
  if (lWide) {
    const QString lText = pIgnoreCase ? UpperUnits(pPattern) : pPattern;
    lParams.EncodedPattern.resize(lText.size() * 2);
    for (qsizetype i = 0; i < lText.size(); ++i) {
      const char16_t u = lText.at(i).unicode();
      lParams.EncodedPattern[2 * i] = static_cast<char>(u & 0xFF);
      lParams.EncodedPattern[2 * i + 1] = static_cast<char>(u >> 8);
    }
  } else if (pEncoding == TEncodingKind::Utf8) {
    lParams.EncodedPattern = (pIgnoreCase ? UpperUnits(pPattern) : pPattern).toUtf8();
  } else {
    // Encoded first and upper-cased byte by byte, the way the data is, so that characters
    // whose upper case the code page lacks still compare equal.
    lParams.EncodedPattern = TextToAnsi(pPattern);
    if (pIgnoreCase) {
      const auto& lUpper = AnsiUpperTable();
      for (char& c : lParams.EncodedPattern)
        c = static_cast<char>(lUpper[static_cast<uint8_t>(c)]);
    }
  }

  // The shift table over the encoded units the search compares: bytes, or UTF-16 units.
  const std::vector<uint16_t> lUnits = PatternUnits(lParams, lWide);
  const int m = static_cast<int>(lUnits.size());
  lParams.SkipArray.assign(lWide ? 65536 : 256, std::max(m, 1));
  for (int i = 0; i + 1 < m; ++i)
    lParams.SkipArray[lUnits[i]] = m - 1 - i;
  return lParams;
}

// ---- TTextFileContentSearch -------------------------------------------------------------

TTextFileContentSearch::TTextFileContentSearch(const QString& pPattern, QIODevice* pStream, bool pIgnoreCase,
                                               bool pWholeWordOnly,
                                               const Ref<ICancellationIndicator>& pCancellationToken)
    : fPattern(pPattern)
    , fStream(pStream)
    , fCancellationToken(pCancellationToken)
{
  if (fStream)
    fStart = fStream->read(cDetectionBytes);
  fNothingToSearch = fStart.isEmpty();
  fBOM = TBOM::Detect(fStart);
  Prepare(pPattern, pIgnoreCase, pWholeWordOnly);
}

TTextFileContentSearch::TTextFileContentSearch(const QString& pPattern, const QString& pFileName, bool pIgnoreCase,
                                               bool pWholeWordOnly, TOpenMode pOpenMode,
                                               const Ref<ICancellationIndicator>& pCancellationToken,
                                               uint32_t pBlockSize)
    : fPattern(pPattern)
    , fCancellationToken(pCancellationToken)
    , fBlockSize(std::max<uint32_t>(pBlockSize, 4096))
    , fIgnoreCase(pIgnoreCase)
    , fWholeWordOnly(pWholeWordOnly)
{
  if (TDebug::Active())
    TDebug::Log(QStringLiteral("Searching ") + pFileName + QStringLiteral(" with plain-text search"));
  // A FIFO would block a blocking open, a device could be read without end: only regular
  // files are searched. The open does not wait and what was opened decides, so that
  // anything else is never read. An item that cannot be opened but is no regular file (a
  // link to one, a socket) answers "not found" as well; otherwise the open's error stands.
  // A link that leads nowhere is refused by the open as a link; it is a missing file.
  fFileHandle = TFileHandle::ConstructForRegularRead(pFileName);
  if (!fFileHandle->IsValid()) {
    struct statx lStat;
    const int lError = StatPath(pFileName, TFollowLinks::Yes, STATX_TYPE, lStat);
    if (lError == 0 && !S_ISREG(lStat.stx_mode)) {
      fNothingToSearch = true;
      return;
    }
    if (lError == ENOENT && StatPath(pFileName, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISLNK(lStat.stx_mode))
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, QString());
    fFileHandle->CheckValid();
  }
  struct stat lOpened;
  if (::fstat(fFileHandle->GetHandle(), &lOpened) != 0 || !S_ISREG(lOpened.st_mode) || lOpened.st_size <= 0) {
    fNothingToSearch = true;
    return;
  }
  const int64_t lSize = lOpened.st_size;
  fFileSize = lSize;
  // Read-ahead helps the files that take more than one read.
  if (lSize > int64_t(std::min(fBlockSize, cReadBlockSize)))
    ::posix_fadvise(fFileHandle->GetHandle(), 0, 0, POSIX_FADV_SEQUENTIAL);
  // The encoding is detected on the first block the search reads (or maps): no read of its
  // own, no seek.
  if (pOpenMode == TOpenMode::omMMFile && lSize <= cMapThreshold) {
    fReadFile = true;
  } else if (pOpenMode == TOpenMode::omMMFile) {
    // Windows overlap by the carried bytes; a window must be larger than that overlap plus
    // one alignment step so that each next window starts further on.
    const int64_t lGranularity = TSystem::GetMemoryAllocationGranularity();
    const int64_t lOverlap = OverlapBytes(fPattern);
    int64_t lWindow = std::max<int64_t>(std::min(fBlockSize, cWindowSize),
                                        ((lOverlap + lGranularity - 1) / lGranularity + 1) * lGranularity);
    lWindow = std::min<int64_t>(lWindow, std::max<int64_t>(lSize, 1));
    fMemoryMappedFile =
        Make<TReadOnlyMemoryMappedFile>(fFileHandle, static_cast<uint32_t>(lWindow), fCancellationToken);
  }
}

TTextFileContentSearch::~TTextFileContentSearch()
{
  fMemoryMappedFile = nullptr;
  if (fFileHandle)
    fFileHandle->Dispose();
}

void TTextFileContentSearch::Prepare(const QString& pPattern, bool pIgnoreCase, bool pWholeWordOnly)
{
  fIgnoreCase = pIgnoreCase;
  fWholeWordOnly = pWholeWordOnly;
  // The thread keeps the last text prepared for each encoding: the searches of many files
  // for the same text share it.
  thread_local std::array<std::shared_ptr<const TPreparedText>, 4> tPrepared;
  std::shared_ptr<const TPreparedText>& lCached = tPrepared[static_cast<size_t>(fBOM.Encoding) % tPrepared.size()];
  if (lCached && lCached->Encoding == fBOM.Encoding && lCached->IgnoreCase == pIgnoreCase &&
      lCached->WholeWordOnly == pWholeWordOnly && lCached->Pattern == pPattern) {
    fText = lCached;
    return;
  }
  auto lText = std::make_shared<TPreparedText>();
  lText->Pattern = pPattern;
  lText->Encoding = fBOM.Encoding;
  lText->IgnoreCase = pIgnoreCase;
  lText->WholeWordOnly = pWholeWordOnly;
  TEncodingKind lEncoding = fBOM.Encoding;
  // ASCII bytes are the same in UTF-8 and in the "ANSI" code page.
  if (lEncoding == TEncodingKind::Utf8 && ContainsOnlyAsciiCharacters(pPattern))
    lEncoding = TEncodingKind::Ansi;
  lText->SearchParams = TSearchParams::Create(pPattern, lEncoding, pIgnoreCase, pWholeWordOnly);
  const TSearchParams& p = lText->SearchParams;
  // A text with characters the code page lacks cannot occur in single-byte data (encoding
  // it would turn those characters into "?", which would match question marks).
  lText->CanMatch = !(p.Encoding == TEncodingKind::Ansi && !IsAnsiCompatible(pPattern));
  std::vector<uint16_t>& lUnits = lText->Units;
  lUnits = PatternUnits(p, IsUtf16(p.Encoding));
  const bool lBytes = p.Encoding == TEncodingKind::Ansi || (p.Encoding == TEncodingKind::Utf8 && !p.IgnoreCase);
  if (lBytes && !lUnits.empty()) {
    if (p.Encoding == TEncodingKind::Utf8) {
      // The UTF-8 byte search compares the bytes of the text as they are.
      lText->ByteSkip.assign(256, static_cast<int>(lUnits.size()));
      for (size_t i = 0; i + 1 < lUnits.size(); ++i)
        lText->ByteSkip[lUnits[i]] = static_cast<int>(lUnits.size() - 1 - i);
    } else {
      lText->ByteSkip = p.SkipArray;
      if (p.IgnoreCase)
        lText->Fold = AnsiUpperTable().data();
    }
    lText->FastBytes = Preimage(lText->Fold, static_cast<uint8_t>(lUnits.front()), lText->FirstBytes) &&
                       Preimage(lText->Fold, static_cast<uint8_t>(lUnits.back()), lText->LastBytes);
  }
  lCached = lText;
  fText = std::move(lText);
}

void TTextFileContentSearch::Detect(const uint8_t* pData, int64_t pCount)
{
  const int64_t lCount = std::min<int64_t>(pCount, cDetectionBytes);
  fBOM = TBOM::Detect(QByteArray::fromRawData(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(lCount)));
  Prepare(fPattern, fIgnoreCase, fWholeWordOnly);
}

const TSearchParams& TTextFileContentSearch::SearchParams() const
{
  static const TSearchParams sNone;
  return fText ? fText->SearchParams : sNone;
}

bool TTextFileContentSearch::CanMatch() const
{
  return fText->CanMatch;
}

bool TTextFileContentSearch::ContainsOnlyAsciiCharacters(const QString& pText)
{
  return std::all_of(pText.begin(), pText.end(), [](QChar c) { return c.unicode() <= 127; });
}

int64_t TTextFileContentSearch::SearchBlock(const uint8_t* pData, int64_t pCount, int64_t pFrom, bool pAtTextStart,
                                            bool pAtTextEnd) const
{
  const TSearchParams& p = fText->SearchParams;
  switch (p.Encoding) {
  case TEncodingKind::Utf16LE:
  case TEncodingKind::Utf16BE: {
    const std::vector<uint16_t>& lPattern = fText->Units;
    const bool lBigEndian = p.Encoding == TEncodingKind::Utf16BE;
    const bool lIgnoreCase = p.IgnoreCase;
    const auto lUnit = [&](int64_t i) -> uint16_t {
      const uint8_t* b = pData + 2 * i;
      const uint16_t u =
          lBigEndian ? static_cast<uint16_t>((b[0] << 8) | b[1]) : static_cast<uint16_t>(b[0] | (b[1] << 8));
      return lIgnoreCase ? QChar(u).toUpper().unicode() : u;
    };
    const int64_t r = Horspool(lPattern, p.SkipArray, pCount / 2, pFrom / 2, p.WholeWordOnly, pAtTextStart,
                               pAtTextEnd && pCount % 2 == 0, lUnit);
    return r < 0 ? -1 : 2 * r;
  }
  case TEncodingKind::Utf8: {
    if (!p.IgnoreCase) {
      // UTF-8 is searchable as bytes: without case folding the bytes decide alone.
      if (fText->FastBytes)
        return SearchBytes(pData, pCount, pFrom, pAtTextStart, pAtTextEnd);
      return Horspool(fText->Units, fText->ByteSkip, pCount, pFrom, p.WholeWordOnly, pAtTextStart, pAtTextEnd,
                      [pData](int64_t i) -> uint16_t { return pData[i]; });
    }
    // Non-ASCII text ignoring case: the block is decoded and searched as UTF-16.
    QStringDecoder lDecoder(QStringDecoder::Utf8);
    const QString lText = lDecoder.decode(QByteArrayView(reinterpret_cast<const char*>(pData) + pFrom, pCount - pFrom));
    const TSearchParams lWide = TSearchParams::Create(fPattern, TEncodingKind::Utf16LE, true, p.WholeWordOnly);
    const std::vector<uint16_t> lPattern = PatternUnits(lWide, true);
    return Horspool(lPattern, lWide.SkipArray, lText.size(), 0, p.WholeWordOnly, pAtTextStart, pAtTextEnd,
                    [&lText](int64_t i) -> uint16_t { return lText.at(i).toUpper().unicode(); });
  }
  case TEncodingKind::Ansi:
  default: {
    if (fText->FastBytes)
      return SearchBytes(pData, pCount, pFrom, pAtTextStart, pAtTextEnd);
    const std::vector<uint16_t>& lPattern = fText->Units;
    if (p.IgnoreCase) {
      const auto& lUpper = AnsiUpperTable();
      return Horspool(lPattern, p.SkipArray, pCount, pFrom, p.WholeWordOnly, pAtTextStart, pAtTextEnd,
                      [pData, &lUpper](int64_t i) -> uint16_t { return lUpper[pData[i]]; });
    }
    return Horspool(lPattern, p.SkipArray, pCount, pFrom, p.WholeWordOnly, pAtTextStart, pAtTextEnd,
                    [pData](int64_t i) -> uint16_t { return pData[i]; });
  }
  }
}

int64_t TTextFileContentSearch::SearchBytes(const uint8_t* pData, int64_t pCount, int64_t pFrom, bool pAtTextStart,
                                            bool pAtTextEnd) const
{
  const int64_t m = static_cast<int64_t>(fText->Units.size());
  const uint8_t* lFold = fText->Fold;
  const bool lWholeWord = fText->SearchParams.WholeWordOnly;
  const auto lUnit = [pData, lFold](int64_t i) -> uint8_t { return lFold ? lFold[pData[i]] : pData[i]; };
  // The whole comparison and, for whole words, the separators around (as Horspool judges
  // them, on folded bytes).
  const auto lAccepted = [&](int64_t lPos) {
    for (int64_t i = 1; i + 1 < m; ++i)
      if (lUnit(lPos + i) != fText->Units[i])
        return false;
    if (!lWholeWord)
      return true;
    const bool lBefore = lPos == pFrom ? pAtTextStart : IsWordSeparator(lUnit(lPos - 1));
    const bool lAfter = lPos + m == pCount ? pAtTextEnd : IsWordSeparator(lUnit(lPos + m));
    return lBefore && lAfter;
  };
  int64_t lPos = pFrom;
#if defined(__SSE2__)
  const __m128i lFirst0 = _mm_set1_epi8(static_cast<char>(fText->FirstBytes[0]));
  const __m128i lFirst1 = _mm_set1_epi8(static_cast<char>(fText->FirstBytes[1]));
  const __m128i lLast0 = _mm_set1_epi8(static_cast<char>(fText->LastBytes[0]));
  const __m128i lLast1 = _mm_set1_epi8(static_cast<char>(fText->LastBytes[1]));
  // 16 candidate positions at a time: both loads must lie inside the data.
  for (; lPos + m - 1 + 16 <= pCount; lPos += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + lPos));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + lPos + m - 1));
    const __m128i lHits = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, lFirst0), _mm_cmpeq_epi8(a, lFirst1)),
                                        _mm_or_si128(_mm_cmpeq_epi8(b, lLast0), _mm_cmpeq_epi8(b, lLast1)));
    for (unsigned lMask = static_cast<unsigned>(_mm_movemask_epi8(lHits)); lMask != 0; lMask &= lMask - 1) {
      const int64_t lCandidate = lPos + __builtin_ctz(lMask);
      if (lAccepted(lCandidate))
        return lCandidate;
    }
  }
#endif
  // The rest (every position in a build without SSE2): one at a time.
  for (; lPos + m <= pCount; ++lPos)
    if (lUnit(lPos) == fText->Units[0] && lUnit(lPos + m - 1) == fText->Units[m - 1] && lAccepted(lPos))
      return lPos;
  return -1;
}

int64_t TTextFileContentSearch::Search()
{
  if (fNothingToSearch || (!fMemoryMappedFile && !fFileHandle && !fStream))
    return -1;
  if (fText) {
    if (fText->SearchParams.EncodedPattern.isEmpty())
      return 0;
    if (!CanMatch())
      return -1;
  } else if (fPattern.isEmpty()) {
    return 0;
  }
  return fMemoryMappedFile ? SearchMapped() : SearchBuffered();
}

int64_t TTextFileContentSearch::SearchMapped()
{
  IReadOnlyMemoryMappedFile& lFile = *fMemoryMappedFile;
  const int64_t lSize = lFile.Size();
  const int64_t lOverlap = OverlapBytes(fPattern);
  int64_t lResult = -1;
  while (!lFile.GetEOF() && lFile.ActualWindowSize() > 0) {
    const int64_t lBase = lFile.WindowPosition();
    const int64_t lCount = lFile.ActualWindowSize();
    const bool lFirst = lBase == 0;
    const bool lLast = lBase + lCount >= lSize;
    const uint8_t* lData = lFile.WindowPointer();
    int64_t lFound = -1;
    bool lCanMatch = true;
    TMemoryMappedFileBase::AccessWindow([&] {
      if (!fText) {
        Detect(lData, lCount);
        lCanMatch = !fText->SearchParams.EncodedPattern.isEmpty() && CanMatch();
        if (fText->SearchParams.EncodedPattern.isEmpty())
          lFound = 0;
      }
      if (lCanMatch)
        lFound = SearchBlock(lData, lCount, lFirst ? fBOM.Length : 0, lFirst, lLast);
    });
    if (!lCanMatch)
      return lFound;
    if (lFound >= 0) {
      lResult = lBase + lFound;
      break;
    }
    if (lLast || (fCancellationToken && fCancellationToken->IsCancellationRequested()))
      break;
    lFile.SetWindowPosition(lBase + lCount - lOverlap);
    if (lFile.WindowPosition() <= lBase)
      break; // cannot happen with the window size chosen at construction
  }
  return lResult;
}

int64_t TTextFileContentSearch::SearchBuffered()
{
  const int lHandle = fFileHandle ? fFileHandle->GetHandle() : -1;
  const int64_t lOverlap = OverlapBytes(fPattern);
  const int64_t lBlock = fReadFile ? std::min(fBlockSize, cReadBlockSize) : fBlockSize;
  const int64_t lCapacity = std::max<int64_t>(lBlock, 2 * lOverlap + 16);
  // Blocks up to the window size go through the thread's buffer, larger ones (streams) through
  // their own.
  QByteArray lOwnBuffer;
  char* lData = nullptr;
  if (lCapacity <= int64_t(cWindowSize)) {
    std::vector<char>& lBuffer = ThreadReadBuffer();
    if (static_cast<int64_t>(lBuffer.size()) < lCapacity)
      lBuffer.resize(static_cast<size_t>(lCapacity));
    lData = lBuffer.data();
  } else {
    lOwnBuffer = QByteArray(lCapacity, Qt::Uninitialized);
    lData = lOwnBuffer.data();
  }
  // A stream's first bytes were read for the detection; a file is read from its start at
  // the positions the text has reached (its offset is never moved).
  int64_t lFill = 0;
  if (fStream) {
    lFill = std::min<int64_t>(fStart.size(), lCapacity);
    std::memcpy(lData, fStart.constData(), lFill);
  }
  int64_t lBase = 0; // text offset of lData[0]
  bool lFirst = true;
  // A file's first block is small: a text is often found near the start, and the rest of
  // the block would be copied for nothing.
  const int64_t lFirstBlock =
      fReadFile ? std::min(lCapacity, std::max<int64_t>(cFirstReadBlockSize, 2 * lOverlap + 16)) : lCapacity;
  for (;;) {
    bool lEnd = false;
    const int64_t lLimit = lFirst ? lFirstBlock : lCapacity;
    while (lFill < lLimit) {
      int64_t lRead;
      if (fStream) {
        lRead = fStream->read(lData + lFill, lLimit - lFill);
      } else {
        do
          lRead = ::pread(lHandle, lData + lFill, static_cast<size_t>(lLimit - lFill), lBase + lFill);
        while (lRead < 0 && errno == EINTR);
      }
      if (lRead <= 0) {
        lEnd = true;
        break;
      }
      lFill += lRead;
      // A file ends at the size its descriptor had when it was opened: no read to learn it.
      if (!fStream && lBase + lFill >= fFileSize) {
        lEnd = true;
        break;
      }
    }
    const auto* lBytes = reinterpret_cast<const uint8_t*>(lData);
    if (!fText) {
      Detect(lBytes, lFill);
      if (fText->SearchParams.EncodedPattern.isEmpty())
        return 0;
      if (!CanMatch())
        return -1;
    }
    const int64_t lFound = SearchBlock(lBytes, lFill, lFirst ? fBOM.Length : 0, lFirst, lEnd);
    if (lFound >= 0)
      return lBase + lFound;
    if (lEnd || (fCancellationToken && fCancellationToken->IsCancellationRequested()))
      return -1;
    // The tail is carried to the start; an even count keeps UTF-16 units whole.
    int64_t lKeep = std::min<int64_t>(lOverlap, lFill);
    lKeep += lKeep % 2;
    std::memmove(lData, lData + lFill - lKeep, lKeep);
    lBase += lFill - lKeep;
    lFill = lKeep;
    lFirst = false;
  }
}

int64_t TTextFileContentSearch::Search(const QString& pPattern, const QString& pFileName, TOpenMode pOpenMode,
                                       bool pIgnoreCase, bool pWholeWordOnly,
                                       const Ref<ICancellationIndicator>& pCancellationToken)
{
  if (pPattern.isEmpty())
    return 0;
  const Ref<TTextFileContentSearch> lSearch =
      Make<TTextFileContentSearch>(pPattern, pFileName, pIgnoreCase, pWholeWordOnly, pOpenMode, pCancellationToken);
  const int64_t lResult = lSearch->Search();
  if (TDebug::Active())
    TDebug::Log(QStringLiteral("Plain-text search complete for file: ") + pFileName);
  return lResult;
}

int64_t TTextFileContentSearch::Search(const QString& pPattern, QIODevice* pStream, bool pIgnoreCase,
                                       bool pWholeWordOnly)
{
  if (pPattern.isEmpty())
    return 0;
  const Ref<TTextFileContentSearch> lSearch =
      Make<TTextFileContentSearch>(pPattern, pStream, pIgnoreCase, pWholeWordOnly);
  const int64_t lResult = lSearch->Search();
  TDebug::Log(QStringLiteral("IStream-Plain-text search complete"));
  return lResult;
}

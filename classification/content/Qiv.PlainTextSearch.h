// The plain-text search: a text is looked for in the raw bytes of a file or a sequential
// stream without extracting text. The search text is encoded in the file's own encoding
// (found from its byte-order mark or its first bytes) and found with a Boyer-Moore-Horspool
// search, block by block: files up to cMapThreshold are read at their positions (pread)
// into the thread's buffer, the first block also giving the encoding; larger files through
// a read-only mapped window, streams through a 32 MiB buffer. Single-byte ("ANSI",
// Windows-1252) and UTF-16 data are never decoded; a UTF-8 file is searched as bytes unless
// the search ignores case and the text is not ASCII, in which case each block is decoded.
//
// Only regular files are read. Callers hand it items they found to be regular files (the
// content condition reads the item's status first, the listing of a folder gives its type):
// a FIFO or a device is never opened for reading on purpose, as an open can have effects of
// its own (a watchdog starts, a writer waiting on a FIFO goes on). The file is opened without
// waiting and without following a final link, and what the open finds decides: anything
// else that took the item's place since (a FIFO, a device, a folder) is closed unread and
// answers "not found", as does an item the open refuses that is no regular file (a socket,
// a link to a FIFO). A link to a regular file is an error of the open.
//
// Threads: one object per search and thread; several threads may search different files at
// the same time. The cancellation indicator is read between blocks.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.Streams.h"
#include "core/threading/Qiv.Threading.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class IReadOnlyMemoryMappedFile;
class IHandle;

class IFileContentSearch : public virtual IInterface
{
public:
  // -1 when there is nothing to search, the text was not found or the search was
  // cancelled; 0 for an empty search text; otherwise a non-negative position.
  virtual int64_t Search() = 0;
};

// Whether a file may be searched through a mapped view.
enum class TOpenMode { omStream, omMMFile };

// The prepared search text.
struct TSearchParams
{
  // The search text (upper-cased when ignoring case) in the search encoding; for UTF-16
  // big-endian the little-endian encoding (data units are swapped while comparing).
  QByteArray EncodedPattern;
  // Horspool shift per code unit of the encoded pattern: 256 entries over bytes for the
  // single-byte and UTF-8 byte searches, 65536 over UTF-16 units otherwise.
  std::vector<int> SkipArray;
  bool IgnoreCase = false;
  TEncodingKind Encoding = TEncodingKind::Ansi;
  bool WholeWordOnly = false;

  static TSearchParams Create(const QString& pPattern, TEncodingKind pEncoding, bool pIgnoreCase, bool pWholeWordOnly);
};

class TTextFileContentSearch : public TInterfacedObject, public virtual IFileContentSearch
{
public:
  // The block size of streams.
  static constexpr uint32_t cBlockSize = 33554432;
  // The largest window of a mapped file: the pages of a window count as the process's
  // memory while it is mapped, so a small window keeps the memory of many threads searching
  // large files small (one window each) at the cost of a few more remappings.
  static constexpr uint32_t cWindowSize = 1048576;
  // Files up to this size are read rather than mapped, also in mapped mode, in blocks of at
  // most cReadBlockSize into the thread's buffer, the first of at most cFirstReadBlockSize.
  static constexpr int64_t cMapThreshold = 16 * int64_t(cWindowSize);
  static constexpr uint32_t cReadBlockSize = 262144;
  // The first block read of such a file.
  static constexpr uint32_t cFirstReadBlockSize = 32768;

  // Stream mode: the first (at most 1000) bytes of pStream are read to detect the encoding.
  // pStream is not owned and must outlive the object.
  TTextFileContentSearch(const QString& pPattern, QIODevice* pStream, bool pIgnoreCase, bool pWholeWordOnly,
                         const Ref<ICancellationIndicator>& pCancellationToken = nullptr);
  // File mode. A regular file that cannot be opened raises EOSError; an item that is not a
  // regular file is not read and Search answers -1. pBlockSize is the buffer size and,
  // up to cWindowSize, the window size (tests give small ones).
  TTextFileContentSearch(const QString& pPattern, const QString& pFileName, bool pIgnoreCase, bool pWholeWordOnly,
                         TOpenMode pOpenMode, const Ref<ICancellationIndicator>& pCancellationToken = nullptr,
                         uint32_t pBlockSize = cBlockSize);
  ~TTextFileContentSearch() override;

  int64_t Search() override;

  // 0 for an empty pattern (the file is not opened); otherwise searches the file once.
  static int64_t Search(const QString& pPattern, const QString& pFileName, TOpenMode pOpenMode, bool pIgnoreCase,
                        bool pWholeWordOnly, const Ref<ICancellationIndicator>& pCancellationToken = nullptr);
  // 0 for an empty pattern; otherwise searches the stream once.
  static int64_t Search(const QString& pPattern, QIODevice* pStream, bool pIgnoreCase, bool pWholeWordOnly);
  // No character above 127.
  static bool ContainsOnlyAsciiCharacters(const QString& pText);

  // For a file, known once Search has read (or mapped) its first block.
  const TBOM& BOM() const { return fBOM; }
  const TSearchParams& SearchParams() const;

private:
  void Prepare(const QString& pPattern, bool pIgnoreCase, bool pWholeWordOnly);
  // A file's encoding from the first bytes of its first block, then Prepare.
  void Detect(const uint8_t* pData, int64_t pCount);
  // False when the prepared text cannot occur in the data at all.
  bool CanMatch() const;
  int64_t SearchMapped();
  int64_t SearchBuffered();
  // The first accepted match in pData[pFrom, pCount), or -1. pAtTextEnd: the data ends
  // with the end of the text (the byte after the last one counts as a separator).
  int64_t SearchBlock(const uint8_t* pData, int64_t pCount, int64_t pFrom, bool pAtTextStart, bool pAtTextEnd) const;
  // The byte search of SearchBlock through the vectorised matcher (FastBytes).
  int64_t SearchBytes(const uint8_t* pData, int64_t pCount, int64_t pFrom, bool pAtTextStart, bool pAtTextEnd) const;

  QString fPattern;
  QIODevice* fStream = nullptr;
  Ref<IHandle> fFileHandle;
  Ref<IReadOnlyMemoryMappedFile> fMemoryMappedFile;
  TBOM fBOM;
  QByteArray fStart; // a stream's bytes read for the encoding detection
  // The text prepared for one encoding; immutable, so that the searches of a thread for the
  // same text share one (nothing is prepared or allocated per file).
  struct TPreparedText
  {
    QString Pattern;
    TEncodingKind Encoding = TEncodingKind::Ansi; // of the data
    bool IgnoreCase = false;
    bool WholeWordOnly = false;
    TSearchParams SearchParams;
    // False when the text cannot occur in the data at all.
    bool CanMatch = true;
    // The pattern's code units and, for byte searches, the shift table of the units (the
    // UTF-8 byte search has its own).
    std::vector<uint16_t> Units;
    std::vector<int> ByteSkip;
    // The vectorised byte matcher: the data bytes that fold to the first and to the last
    // byte of the pattern (two each, repeated when there is one), and the fold of data
    // bytes (nullptr: bytes compare as they are).
    bool FastBytes = false;
    uint8_t FirstBytes[2] = {0, 0};
    uint8_t LastBytes[2] = {0, 0};
    const uint8_t* Fold = nullptr;
  };
  // Set once the encoding is known (for a file, after its first block).
  std::shared_ptr<const TPreparedText> fText;
  Ref<ICancellationIndicator> fCancellationToken;
  uint32_t fBlockSize = cBlockSize;
  // File mode: the size fstat gave when the file was opened.
  int64_t fFileSize = 0;
  // File mode without a mapping: the blocks are read into the thread's buffer.
  bool fReadFile = false;
  bool fIgnoreCase = false;
  bool fWholeWordOnly = false;
  bool fNothingToSearch = false;
};

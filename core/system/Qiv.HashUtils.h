// MD5 and SHA-256 digests of files, descriptors, streams and memory-mapped windows (through
// libcrypto), the digest records TMD5Hash and TSHA256Hash that the program stores,
// compares and prints, and the FNV-1a hash of texts and bytes.
//
// - A digest buffer whose bytes are all 0xFF is invalid (no digest was computed); default
//   records are invalid.
// - Files named by path are hashed through 32 MiB mapped windows, open descriptors through
//   a 128 KiB buffer of the calling thread, streams through 4 MiB buffers. A partial digest
//   (pReadLength) covers whole windows or buffers; a descriptor's (TContinuedDigest) can be
//   continued later from where it stopped; several fresh ones may read their files side
//   by side, hashing the bytes the files share once.
// - Errors: EOSError 1223 when the mapping's (or the descriptor's) cancellation indicator
//   is set; an error
//   while a block is fed (a page that cannot be read) becomes EQivCryptHashException with
//   code 1.
// Every operation is reentrant and may run on any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/files/Qiv.MemoryMappedFile.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

enum TViewType : uint8_t;

enum THashType : uint8_t { ht_unknown, ht_md5, ht_sha256 };
QIV_ENUM_NAMES(THashType, "ht_unknown", "ht_md5", "ht_sha256");

class EQivCryptHashException : public EOSError
{
public:
  using EOSError::EOSError;
};

// The digest bytes of a hash value, in digest order; all 0xFF: invalid.
template <std::size_t N>
struct THashBytes
{
  std::array<uint8_t, N> HashByteArray;

  THashBytes() { HashByteArray.fill(0xFF); }

  bool IsInvalid() const;
  // The empty text when invalid, else 2 × N lowercase hexadecimal digits.
  QString ToString() const;
  void AssignTo(uint8_t* pHash) const;
  // Takes the first N bytes of pHash.
  void Assign(const uint8_t* pHash);
  // Hexadecimal digit pairs (either case) from the start; stops at the first pair that is
  // no hexadecimal number, the bytes after it keep their value.
  void Assign(const QString& pHash);
};

struct TMD5Hash : THashBytes<16>
{

  // Bytes 0..7 and 8..15 read as little-endian integers.
  uint64_t HashValueHigh() const;
  uint64_t HashValueLow() const;
  int64_t HashValueHighInt64() const { return static_cast<int64_t>(HashValueHigh()); }
  int64_t HashValueLowInt64() const { return static_cast<int64_t>(HashValueLow()); }

  bool Equals(const TMD5Hash& pHash) const;
  // -1, 0 or 1: HashValueHigh, then HashValueLow, unsigned. Not the byte order of the
  // digests, but total and stable.
  int Compare(const TMD5Hash& pHash) const;
  // The MD5 digest of the concatenated texts of the sorted digests (invalid ones add
  // nothing): one digest for a set, whatever the order.
  static TMD5Hash Combine(const QList<TMD5Hash>& pHashes);

  friend bool operator==(const TMD5Hash& pLeft, const TMD5Hash& pRight) { return pLeft.Equals(pRight); }
};

struct TSHA256Hash : THashBytes<32>
{

  // Bytes 0..7, 8..15, 16..23, 24..31 read as little-endian integers.
  uint64_t HashValueHigh1() const;
  uint64_t HashValueLow1() const;
  uint64_t HashValueHigh2() const;
  uint64_t HashValueLow2() const;

  bool Equals(const TSHA256Hash& pHash) const;
  // The four 64-bit fields in order, unsigned.
  int Compare(const TSHA256Hash& pHash) const;

  friend bool operator==(const TSHA256Hash& pLeft, const TSHA256Hash& pRight) { return pLeft.Equals(pRight); }
};

// The order of TMD5Hash.Compare, as a shared comparer.
class TMD5Comparer : public TInterfacedObject, public virtual IComparer<TMD5Hash>
{
public:
  int Compare(const TMD5Hash& pLeft, const TMD5Hash& pRight) override { return pLeft.Compare(pRight); }
  // The one shared instance, made on the first call.
  static Ref<IComparer<TMD5Hash>> GetInstance();
};

class THashUtils
{
public:
  static constexpr uint32_t cFileWindowSize = 33554432; // 32 MiB
  static constexpr int64_t cStreamBufferSize = 4194304; // 4 MiB
  static constexpr size_t cFileReadBufferSize = 131072; // 128 KiB

  // pHash must hold 16 bytes for ht_md5 and 32 for ht_sha256 (otherwise
  // EInvalidArgumentValue).
  //
  // The stream's data from its position, read in buffers of pMaxBufferSize bytes until the
  // end, or, with pReadLength, until at least pReadLength bytes were hashed.
  static void Calculate(QIODevice* pStream, THashType pHashType, int64_t pReadLength, std::span<uint8_t> pHash,
                        int64_t pMaxBufferSize);
  // An open file from its position, read until its end or, with pReadLength, until at
  // least pReadLength bytes were hashed. A read error is an EOSError with the error's code;
  // a set pToken ends it with EOSError 1223.
  static void Calculate(int pDescriptor, THashType pHashType, int64_t pReadLength, std::span<uint8_t> pHash,
                        const Ref<ICancellationIndicator>& pToken);
  // The mapped file from its window position, window by window.
  static void Calculate(const Ref<IReadOnlyMemoryMappedFile>& pMMFile, THashType pHashType, int64_t pReadLength,
                        std::span<uint8_t> pHash);
  // A whole file, opened without changing its access time (so pKeepLastAccessTime has no
  // further effect). An empty file gives the digest of empty input.
  static void Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime,
                        std::span<uint8_t> pHash);
  // The same as text; a type other than ht_md5 or ht_sha256 raises EInvalidArgumentValue.
  static QString Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime);

  static void InitializeHash(std::span<uint8_t> pHash);
  static bool InvalidHash(std::span<const uint8_t> pHash);
  // The empty text for an invalid buffer, else two lowercase hexadecimal digits a byte.
  static QString ToString(std::span<const uint8_t> pHash);
  // Every byte from a pair of hexadecimal digits; EConvertError for a pair that is none.
  static void StrToHash(const QString& pString, std::span<uint8_t> pHash);
  // The digest of empty input; EUnknownEnumException for ht_unknown.
  static void GetEmptyHash(THashType pHashType, std::span<uint8_t> pHash);
  static QString GetEmptyHashString(THashType pHashType);
  static uint32_t HashTypeToAlgorithmID(THashType pHashType);
  static QString HashTypeToBCryptAlgorithmID(THashType pHashType);
  // vt_MD5 and vt_SHA256; any other column raises EUnknownEnumException.
  static THashType ViewTypeToHashType(TViewType pViewType);

  // 64-bit FNV-1a over the UTF-16 code units, each unit combined whole.
  static uint64_t FNV1a(const QString& pString);
  // 64-bit FNV-1a over bytes.
  static uint64_t FNV1a(const void* pData, uint32_t pDataLen);
  // 32-bit FNV-1a over the UTF-16 code units, each unit combined whole.
  static uint32_t FNV1a32(const QString& pString);
};

// A digest over a descriptor's bytes that a later call continues: the state after a partial
// read is kept, so that reading on from where it stopped gives the digest of the whole
// without reading the first bytes again. Not shared between threads at once.
class TContinuedDigest
{
public:
  // ht_md5 or ht_sha256 (otherwise EUnknownEnumException).
  explicit TContinuedDigest(THashType pHashType);
  ~TContinuedDigest();
  TContinuedDigest(const TContinuedDigest&) = delete;
  TContinuedDigest& operator=(const TContinuedDigest&) = delete;

  THashType HashType() const { return fHashType; }
  // The bytes hashed so far.
  int64_t Length() const { return fLength; }
  // Whether a read met the descriptor's end: the digest is final.
  bool Ended() const { return fEnded; }
  // Hashes pDescriptor from its position through the calling thread's 128 KiB buffer until
  // its end or until at least pReadLength bytes were hashed in all (0: no limit), then
  // writes the digest of every byte hashed so far to pHash (16 bytes for ht_md5, 32 for
  // ht_sha256). Errors as THashUtils::Calculate for a descriptor, after which Length still
  // counts exactly the bytes hashed; EInvalidOperation once Ended.
  void Read(int pDescriptor, int64_t pReadLength, std::span<uint8_t> pHash, const Ref<ICancellationIndicator>& pToken);

  // The most files ReadSideBySide reads at once, and the block it reads of each in turn.
  static constexpr size_t cSideBySideFiles = 8;
  static constexpr size_t cSideBySideBlock = 32768;
  // Read for several fresh digests of one hash type at once (at most cSideBySideFiles;
  // otherwise EInvalidArgumentValue; one that was read already: EInvalidOperation): each
  // pDigests[i] reads pDescriptors[i] as Read would, covering the same bytes and ending in
  // the same state, and writes its digest to pHashes[i]. The files are read side by side a
  // block at a time, and the bytes files have in common from their start are hashed once:
  // files whose bytes so far are equal share one state until their blocks differ. A read
  // error of one file is its own: pErrors[i] gets the EOSError code (0 for the others),
  // that hash stays as it was and that digest is left Ended without a value (read it no
  // further). A set pToken ends it all with EOSError 1223; the digests are then spent.
  static void ReadSideBySide(std::span<const int> pDescriptors, std::span<TContinuedDigest* const> pDigests,
                             int64_t pReadLength, std::span<const std::span<uint8_t>> pHashes,
                             std::span<uint32_t> pErrors, const Ref<ICancellationIndicator>& pToken);

private:
  // Writes the digest of the bytes hashed so far to pHash (final once Ended).
  void Conclude(std::span<uint8_t> pHash);

  struct TState;
  std::unique_ptr<TState> fState;
  THashType fHashType;
  int64_t fLength = 0;
  bool fEnded = false;
};

class TMD5
{
public:
  static TMD5Hash Calculate(const Ref<IReadOnlyMemoryMappedFile>& pMMFile, int64_t pReadLength);
  static TMD5Hash Calculate(QIODevice* pStream, int64_t pReadLength);
  static void Calculate(const QString& pFilePath, bool pKeepLastAccessTime, TMD5Hash& pHash);
  static QString Calculate(const QString& pFilePath, bool pKeepLastAccessTime);
};

class TSHA256
{
public:
  static TSHA256Hash Calculate(const Ref<IReadOnlyMemoryMappedFile>& pMMFile, int64_t pReadLength);
  static TSHA256Hash Calculate(QIODevice* pStream, int64_t pReadLength);
  static void Calculate(const QString& pFilePath, bool pKeepLastAccessTime, TSHA256Hash& pHash);
  static QString Calculate(const QString& pFilePath, bool pKeepLastAccessTime);
};

/*
 * Computes MD5 and SHA-256 digests through libcrypto and FNV-1a hashes by its own loops. A
 * digest's input is a stream, a descriptor, a mapped file or a path, and a path is turned into a
 * mapping first. TDigest hashes one source and finishes; TContinuedDigest keeps its state so that
 * a later read can go on, and can hash several files together, doing the work for equal beginnings
 * once. Both borrow their contexts from a small store per thread and give them back when
 * destroyed. The hash value types and the TMD5 and TSHA256 front ends pass their byte arrays to
 * these as the result buffers.
 */
#include "core/system/Qiv.HashUtils.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace {

constexpr uint64_t cFnvOffsetBasis64 = 0xcbf29ce484222325ull;
constexpr uint64_t cFnvPrime64 = 0x100000001b3ull;
constexpr uint32_t cFnvOffsetBasis32 = 0x811c9dc5u;
constexpr uint32_t cFnvPrime32 = 0x1000193u;

constexpr std::array<uint8_t, 16> cEmptyMD5 = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                               0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
constexpr std::array<uint8_t, 32> cEmptySHA256 = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                                                  0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                                                  0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};

// Builds the value from the last byte down, so the result does not depend on the machine's byte
// order or on alignment: the bytes 01 02 followed by six zeros give 0x0201.
uint64_t LittleEndian64(const uint8_t* pBytes)
{
  uint64_t lValue = 0;
  for (int lIndex = 7; lIndex >= 0; --lIndex)
    lValue = (lValue << 8) | pBytes[lIndex];
  return lValue;
}

// Compares instead of subtracting: a 64-bit unsigned difference wraps and does not fit the int
// result.
int CompareUnsigned(uint64_t pLeft, uint64_t pRight)
{
  return pLeft < pRight ? -1 : (pLeft > pRight ? 1 : 0);
}

// The byte of the hexadecimal pair at pIndex, or -1.
int HexPair(const QString& pText, qsizetype pIndex)
{
  // A single digit at the end is no pair: in a text of length 3, index 2 gives -1.
  if (pIndex + 1 >= pText.size())
    return -1;
  const int lHigh = HexDigitValue(pText.at(pIndex).unicode());
  const int lLow = HexDigitValue(pText.at(pIndex + 1).unicode());
  // "7f" gives 7 * 16 + 15 = 127.
  return lHigh < 0 || lLow < 0 ? -1 : lHigh * 16 + lLow;
}

// Hex pairs into the bytes from the start, up to the first pair that is none.
void AssignHex(const QString& pText, std::span<uint8_t> pBytes)
{
  for (size_t lIndex = 0; lIndex < pBytes.size(); ++lIndex) {
    const int lByte = HexPair(pText, static_cast<qsizetype>(2 * lIndex));
    // The bytes from here on keep their former values, so a text that is too short changes just
    // the front of the hash.
    if (lByte < 0)
      return;
    pBytes[lIndex] = static_cast<uint8_t>(lByte);
  }
}

// The 0 for other types lets a caller recognise them without an exception; THashUtils::Calculate
// with a string result relies on it.
size_t DigestLength(THashType pHashType)
{
  switch (pHashType) {
  case ht_md5: return 16;
  case ht_sha256: return 32;
  default: return 0;
  }
}

// Declared ahead of its definition because the functions that fetch algorithms and contexts
// already need it.
[[noreturn]] void FailDigestLibrary();

// The algorithm fetched from the default provider once per process: EVP_md5() and
// EVP_sha256() would make every EVP_DigestInit_ex look the implementation up again, under
// the library's lock, once per file.
const EVP_MD* FetchedAlgorithm(const char* pName)
{
  EVP_MD* lAlgorithm = EVP_MD_fetch(nullptr, pName, nullptr);
  if (!lAlgorithm)
    FailDigestLibrary();
  return lAlgorithm; // kept for the life of the process
}

const EVP_MD* AlgorithmOf(THashType pHashType)
{
  switch (pHashType) {
  case ht_md5: {
    // Concurrent first calls wait for one fetch. If it throws, the static stays uninitialised and
    // the next call tries again.
    static const EVP_MD* const sMD5 = FetchedAlgorithm("MD5");
    return sMD5;
  }
  case ht_sha256: {
    static const EVP_MD* const sSHA256 = FetchedAlgorithm("SHA2-256");
    return sSHA256;
  }
  default: throw EUnknownEnumException::CreateForValue(pHashType);
  }
}

struct TFreeDigestContext
{
  void operator()(EVP_MD_CTX* pContext) const { EVP_MD_CTX_free(pContext); }
};
using TDigestContext = std::unique_ptr<EVP_MD_CTX, TFreeDigestContext>;

// Digest contexts a thread has finished with, for its next digests: a context is made once
// per thread rather than once per file. A context goes back to the thread that lets it go,
// which keeps at most cSpareDigestContexts of them.
constexpr size_t cSpareDigestContexts = 4;
// Set when the thread's spares are gone (at the thread's end): a digest let go after that
// frees its context.
thread_local bool tSpareDigestContextsGone = false;
// The destructor's body runs before Contexts is destroyed, so the flag is up before the first
// spare is freed. The flag is a separate plain bool because it has no destructor and can still be
// read when this object is gone.
struct TSpareDigestContexts
{
  std::array<TDigestContext, cSpareDigestContexts> Contexts;
  ~TSpareDigestContexts() { tSpareDigestContextsGone = true; }
};
thread_local TSpareDigestContexts tSpareDigestContexts;

// A context initialised for pHashType.
TDigestContext AcquireDigestContext(THashType pHashType)
{
  // Looked up first, so an unknown hash type throws before a spare is taken out.
  const EVP_MD* lAlgorithm = AlgorithmOf(pHashType);
  TDigestContext lContext;
  if (!tSpareDigestContextsGone)
    for (TDigestContext& lSpare : tSpareDigestContexts.Contexts)
      if (lSpare) {
        // The move leaves the slot null, which is what marks it as free for ReleaseDigestContext.
        lContext = std::move(lSpare);
        break;
      }
  if (!lContext)
    lContext.reset(EVP_MD_CTX_new());
  // The initialisation discards whatever the spare was last used for, so a context whose digest
  // was broken off by an exception can be used again.
  if (!lContext || EVP_DigestInit_ex2(lContext.get(), lAlgorithm, nullptr) != 1)
    FailDigestLibrary();
  return lContext;
}

// Takes ownership by value: a context that finds no free slot is freed when the function returns.
// The flag has to be tested before the store is touched.
void ReleaseDigestContext(TDigestContext pContext)
{
  if (!pContext || tSpareDigestContextsGone)
    return;
  for (TDigestContext& lSpare : tSpareDigestContexts.Contexts)
    if (!lSpare) {
      lSpare = std::move(pContext);
      return;
    }
}

// A digest buffer must have the length of the hash type's digest.
void CheckBuffer(THashType pHashType, std::span<uint8_t> pHash)
{
  // Called for its exception alone. Without it an unknown type would have the expected length 0,
  // and an empty buffer would pass the test below.
  AlgorithmOf(pHashType);
  if (pHash.size() != DigestLength(pHashType))
    throw EInvalidArgumentValue(QStringLiteral("pHash"), QString::number(pHash.size()),
                                QStringLiteral("The buffer does not fit the hash type."));
}

[[noreturn]] void FailDigestLibrary()
{
  // libcrypto queues its errors per thread; entries left behind could be taken for the cause of a
  // later failure.
  ERR_clear_error();
  throw EQivCryptHashException(QStringLiteral("The digest library failed."), 1);
}

// The digest computation over libcrypto: checks the buffer, feeds blocks, writes the result.
class TDigest
{
public:
  // Keeps a view of the caller's buffer, which has to outlive this object. The buffer is checked
  // before a context is taken, and it is written by Finish alone, so a failure on the way leaves
  // it unchanged. Call Finish once, after the last block.
  TDigest(THashType pHashType, std::span<uint8_t> pHash)
      : fResult(pHash)
  {
    CheckBuffer(pHashType, pHash);
    fContext = AcquireDigestContext(pHashType);
  }
  ~TDigest() { ReleaseDigestContext(std::move(fContext)); }
  TDigest(const TDigest&) = delete;
  TDigest& operator=(const TDigest&) = delete;
  // Any error while the mapped block is read becomes EQivCryptHashException with code 1.
  void Feed(const uint8_t* pData, qsizetype pLength)
  {
    try {
      TMemoryMappedFileBase::AccessWindow([this, pData, pLength] { FeedBuffer(pData, pLength); });
    } catch (const Exception& lError) {
      throw EQivCryptHashException(lError.Message(), 1);
    }
  }
  void FeedBuffer(const uint8_t* pData, qsizetype pLength)
  {
    // An empty block is skipped, so its pointer may be null.
    if (pLength > 0 && EVP_DigestUpdate(fContext.get(), pData, size_t(pLength)) != 1)
      FailDigestLibrary();
  }
  void Finish()
  {
    // Has room for the longest digest libcrypto can write; the length is compared with the
    // caller's buffer before anything is copied there.
    std::array<unsigned char, EVP_MAX_MD_SIZE> lResult;
    unsigned int lLength = 0;
    if (EVP_DigestFinal_ex(fContext.get(), lResult.data(), &lLength) != 1 || lLength != fResult.size())
      FailDigestLibrary();
    std::copy_n(lResult.begin(), lLength, fResult.begin());
  }

private:
  TDigestContext fContext;
  std::span<uint8_t> fResult;
};

} // namespace

// ---- TMD5Hash ---------------------------------------------------------------------------------

uint64_t TMD5Hash::HashValueHigh() const
{
  return LittleEndian64(HashByteArray.data());
}

uint64_t TMD5Hash::HashValueLow() const
{
  return LittleEndian64(HashByteArray.data() + 8);
}

bool TMD5Hash::Equals(const TMD5Hash& pHash) const
{
  return HashByteArray == pHash.HashByteArray;
}

// Orders by two little-endian numbers, which is not the order of the hexadecimal texts. A hash
// starting 02 00 00 00 00 00 00 00 has the high value 2 and comes before one starting 01 00 00 00
// 00 00 00 01, whose high value is 0x0100000000000001.
int TMD5Hash::Compare(const TMD5Hash& pHash) const
{
  const int lHigh = CompareUnsigned(HashValueHigh(), pHash.HashValueHigh());
  return lHigh != 0 ? lHigh : CompareUnsigned(HashValueLow(), pHash.HashValueLow());
}

// The MD5 of the sorted hashes' hexadecimal texts, joined without a separator: two valid hashes
// give 64 characters to digest. Sorting a copy makes the result independent of the list's order,
// so a change to TMD5Comparer's order or to ToString changes the combined values. Duplicates count
// each time, a hash of all 0xFF adds no text, and an empty list gives the digest of no bytes.
TMD5Hash TMD5Hash::Combine(const QList<TMD5Hash>& pHashes)
{
  QList<TMD5Hash> lSorted = pHashes;
  const Ref<IComparer<TMD5Hash>> lComparer = TMD5Comparer::GetInstance();
  std::sort(lSorted.begin(), lSorted.end(), [&lComparer](const TMD5Hash& pLeft, const TMD5Hash& pRight) {
    return lComparer->Compare(pLeft, pRight) < 0;
  });
  QString lText;
  for (const TMD5Hash& lHash : lSorted)
    lText += lHash.ToString();
  TMD5Hash lResult;
  const QByteArray lBytes = lText.toUtf8();
  // Writes into lResult through a span, so lResult has to be declared before it and returned after
  // Finish.
  TDigest lDigest(ht_md5, lResult.HashByteArray);
  lDigest.FeedBuffer(reinterpret_cast<const uint8_t*>(lBytes.constData()), lBytes.size());
  lDigest.Finish();
  return lResult;
}

// ---- TSHA256Hash ------------------------------------------------------------------------------

uint64_t TSHA256Hash::HashValueHigh1() const
{
  return LittleEndian64(HashByteArray.data());
}

uint64_t TSHA256Hash::HashValueLow1() const
{
  return LittleEndian64(HashByteArray.data() + 8);
}

uint64_t TSHA256Hash::HashValueHigh2() const
{
  return LittleEndian64(HashByteArray.data() + 16);
}

uint64_t TSHA256Hash::HashValueLow2() const
{
  return LittleEndian64(HashByteArray.data() + 24);
}

bool TSHA256Hash::Equals(const TSHA256Hash& pHash) const
{
  return HashByteArray == pHash.HashByteArray;
}

// Takes the four 8-byte fields from the front, each as a little-endian number; the first that
// differs decides.
int TSHA256Hash::Compare(const TSHA256Hash& pHash) const
{
  for (int lField = 0; lField < 4; ++lField) {
    const int lResult = CompareUnsigned(LittleEndian64(HashByteArray.data() + 8 * lField),
                                        LittleEndian64(pHash.HashByteArray.data() + 8 * lField));
    if (lResult != 0)
      return lResult;
  }
  return 0;
}

// ---- THashBytes -------------------------------------------------------------------------------

template <std::size_t N>
bool THashBytes<N>::IsInvalid() const
{
  return THashUtils::InvalidHash(HashByteArray);
}

template <std::size_t N>
QString THashBytes<N>::ToString() const
{
  return THashUtils::ToString(HashByteArray);
}

// pHash must have room for N bytes; no length is passed that could be checked.
template <std::size_t N>
void THashBytes<N>::AssignTo(uint8_t* pHash) const
{
  std::copy(HashByteArray.begin(), HashByteArray.end(), pHash);
}

// pHash must point to at least N readable bytes.
template <std::size_t N>
void THashBytes<N>::Assign(const uint8_t* pHash)
{
  std::copy(pHash, pHash + N, HashByteArray.begin());
}

// Lenient, unlike THashUtils::StrToHash: a bad or missing pair ends the assignment without an
// exception.
template <std::size_t N>
void THashBytes<N>::Assign(const QString& pHash)
{
  AssignHex(pHash, HashByteArray);
}

// The member bodies stand in this source file, so other files can link just the sizes instantiated
// here.
template struct THashBytes<16>;
template struct THashBytes<32>;

// ---- TMD5Comparer -----------------------------------------------------------------------------

Ref<IComparer<TMD5Hash>> TMD5Comparer::GetInstance()
{
  // A raw pointer rather than a Ref, so nothing is released at the end of the process while other
  // static objects may still use the comparer.
  static std::atomic<IComparer<TMD5Hash>*> sInstance{nullptr};
  IComparer<TMD5Hash>* lInstance = sInstance.load(std::memory_order_acquire);
  if (lInstance)
    return Ref<IComparer<TMD5Hash>>(lInstance);
  Ref<IComparer<TMD5Hash>> lNew = Make<TMD5Comparer>();
  // Threads that arrive together may each make a comparer, but one exchange succeeds. A failed
  // exchange puts the winner's pointer into lExpected, and the loser's own object goes with lNew.
  IComparer<TMD5Hash>* lExpected = nullptr;
  // The winner's reference stays in the slot for the life of the process.
  if (sInstance.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel)) {
    // The slot's own reference. Without it the object would die with the last Ref handed out and
    // the slot would point to freed memory.
    lNew->AddRef();
    return lNew;
  }
  return Ref<IComparer<TMD5Hash>>(lExpected);
}

// ---- TContinuedDigest -------------------------------------------------------------------------

struct TContinuedDigest::TState
{
  TDigestContext Context;
};

TContinuedDigest::TContinuedDigest(THashType pHashType)
    : fState(std::make_unique<TState>())
    , fHashType(pHashType)
{
  fState->Context = AcquireDigestContext(pHashType);
}

TContinuedDigest::~TContinuedDigest()
{
  ReleaseDigestContext(std::move(fState->Context));
}

// Goes on from the descriptor's current position, which has to be where the previous read stopped.
// pReadLength is the total since the digest's first byte, not the amount for this call; 0 means to
// the end. The limit is tested between reads, so a limit of 1 still hashes whatever one full
// buffer brings. When the total is already reached, nothing is read and the digest so far is
// returned.
void TContinuedDigest::Read(int pDescriptor, int64_t pReadLength, std::span<uint8_t> pHash,
                            const Ref<ICancellationIndicator>& pToken)
{
  CheckBuffer(fHashType, pHash);
  // At the file's end Conclude finalises the state itself, and a finalised context accepts no more
  // data.
  if (fEnded)
    throw EInvalidOperation(QStringLiteral("The digest is final."));
  EVP_MD_CTX* lContext = fState->Context.get();
  // One buffer per thread for the life of the thread: no allocation, mapping or unmapping
  // per file, and a fixed share of memory whatever the number of files.
  thread_local const std::unique_ptr<uint8_t[]> tBuffer(new uint8_t[THashUtils::cFileReadBufferSize]);
  while (pReadLength == 0 || fLength < pReadLength) {
    if (pToken && pToken->IsCancellationRequested()) {
      SetLastError(ERROR_CANCELLED);
      throw EOSError::CreateFromCodeWithInfo(ERROR_CANCELLED, QString());
    }
    const ssize_t lRead = ::read(pDescriptor, tBuffer.get(), THashUtils::cFileReadBufferSize);
    if (lRead < 0) {
      // Goes back to the loop's head, so a cancellation is noticed before the read is repeated.
      if (errno == EINTR)
        continue;
      throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(errno), QString());
    }
    if (lRead == 0) {
      // Set by a read of zero bytes only. A read that stops at the limit exactly at the file's end
      // leaves the digest open, and a later call can go on.
      fEnded = true;
      break;
    }
    if (EVP_DigestUpdate(lContext, tBuffer.get(), size_t(lRead)) != 1)
      FailDigestLibrary();
    fLength += lRead;
  }
  Conclude(pHash);
}

// Needs fEnded to be up to date: it decides whether the state itself is finalised, which is
// cheaper but ends it, or a copy.
void TContinuedDigest::Conclude(std::span<uint8_t> pHash)
{
  EVP_MD_CTX* lContext = fState->Context.get();
  std::array<unsigned char, EVP_MAX_MD_SIZE> lResult;
  unsigned int lLength = 0;
  if (fEnded) {
    if (EVP_DigestFinal_ex(lContext, lResult.data(), &lLength) != 1)
      FailDigestLibrary();
  } else {
    // The digest so far from a copy: the state goes on for the next read.
    const TDigestContext lCopy(EVP_MD_CTX_new());
    if (!lCopy || EVP_MD_CTX_copy_ex(lCopy.get(), lContext) != 1 ||
        EVP_DigestFinal_ex(lCopy.get(), lResult.data(), &lLength) != 1)
      FailDigestLibrary();
  }
  if (lLength != pHash.size())
    FailDigestLibrary();
  std::copy_n(lResult.begin(), lLength, pHash.begin());
}

namespace {

// Reads up to pLength bytes into pBuffer, fewer only at the file's end; the count, or -1
// with errno set.
ssize_t ReadBlock(int pDescriptor, uint8_t* pBuffer, size_t pLength)
{
  // read may deliver less than asked before the end. ReadSideBySide takes a short count for the
  // end of the file, so partial reads are put together here.
  size_t lDone = 0;
  while (lDone < pLength) {
    const ssize_t lRead = ::read(pDescriptor, pBuffer + lDone, pLength - lDone);
    if (lRead < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    if (lRead == 0)
      break;
    lDone += size_t(lRead);
  }
  return ssize_t(lDone);
}

} // namespace

// All files start in one share. Each round reads a block per file, splits every share by equal
// blocks and hashes each distinct block once: of three files where the third differs from the
// second block on, block one costs one update and block two costs two. The digests must be
// distinct, unread objects of one hash type, as each one's context may come to hold a share of its
// own. A file that cannot be read gets its code in pErrors and no hash, while the others go on.
void TContinuedDigest::ReadSideBySide(std::span<const int> pDescriptors, std::span<TContinuedDigest* const> pDigests,
                                      int64_t pReadLength, std::span<const std::span<uint8_t>> pHashes,
                                      std::span<uint32_t> pErrors, const Ref<ICancellationIndicator>& pToken)
{
  const size_t lCount = pDescriptors.size();
  if (lCount > cSideBySideFiles || pDigests.size() != lCount || pHashes.size() != lCount || pErrors.size() != lCount)
    throw EInvalidArgumentValue(QStringLiteral("pDescriptors"), QString::number(lCount),
                                QStringLiteral("The lists do not fit one another."));
  if (lCount == 0)
    return;
  const THashType lType = pDigests[0]->fHashType;
  for (size_t i = 0; i < lCount; ++i) {
    if (pDigests[i]->fHashType != lType)
      throw EInvalidArgumentValue(QStringLiteral("pDigests"), QString::number(i),
                                  QStringLiteral("The digests are of different hash types."));
    CheckBuffer(lType, pHashes[i]);
    if (pDigests[i]->fEnded || pDigests[i]->fLength != 0)
      throw EInvalidOperation(QStringLiteral("The digest was read already."));
    pErrors[i] = 0;
  }
  // Read covers whole buffers of cFileReadBufferSize until pReadLength; so does this.
  static_assert(THashUtils::cFileReadBufferSize % cSideBySideBlock == 0);
  const int64_t lBuffer = int64_t(THashUtils::cFileReadBufferSize);
  // Rounds the limit up to whole read buffers: for a buffer of B bytes, 1 becomes B and B + 1
  // becomes 2B. 0 becomes a limit that no file reaches.
  const int64_t lLimit =
      pReadLength == 0 ? std::numeric_limits<int64_t>::max() : (pReadLength + lBuffer - 1) / lBuffer * lBuffer;
  // One block per file at a fixed place, so all blocks of a share's round are in memory together
  // for the comparison.
  thread_local const std::unique_ptr<uint8_t[]> tBlocks(new uint8_t[cSideBySideFiles * cSideBySideBlock]);
  // Files whose bytes so far are equal, with their shared state (the first member's own
  // context) and the bytes hashed; each file in one.
  struct TShare
  {
    // Indexes into the parameter lists, not descriptors.
    std::vector<size_t> Members;
    // Borrowed from a digest. Between rounds it is the context of one of the share's own members.
    EVP_MD_CTX* Context = nullptr;
    int64_t Length = 0;
  };
  std::vector<TShare> lShares(1);
  for (size_t i = 0; i < lCount; ++i)
    lShares[0].Members.push_back(i);
  lShares[0].Context = pDigests[0]->fState->Context.get();
  std::array<ssize_t, cSideBySideFiles> lRead{};
  // A file leaves its share: its own context takes the share's state.
  const auto lLeave = [&](const TShare& pShare, size_t pMember, bool pEnded) {
    TContinuedDigest& lDigest = *pDigests[pMember];
    EVP_MD_CTX* lOwn = lDigest.fState->Context.get();
    if (lOwn != pShare.Context && EVP_MD_CTX_copy_ex(lOwn, pShare.Context) != 1)
      FailDigestLibrary();
    // Length and end mark are set before Conclude, which finalises the file's own context when the
    // end was reached.
    lDigest.fLength = pShare.Length;
    lDigest.fEnded = pEnded;
    lDigest.Conclude(pHashes[pMember]);
  };
  while (!lShares.empty()) {
    // Tested once per round, before any file's next block is read.
    if (pToken && pToken->IsCancellationRequested()) {
      SetLastError(ERROR_CANCELLED);
      throw EOSError::CreateFromCodeWithInfo(ERROR_CANCELLED, QString());
    }
    std::vector<TShare> lNext;
    for (TShare& lShare : lShares) {
      // Greater than 0, as a share that reached the limit has left already. A smaller count from
      // ReadBlock therefore means the end of the file.
      const size_t lWanted = size_t(std::min<int64_t>(int64_t(cSideBySideBlock), lLimit - lShare.Length));
      std::vector<size_t> lReadable;
      for (const size_t lMember : lShare.Members) {
        lRead[lMember] = ReadBlock(pDescriptors[lMember], tBlocks.get() + lMember * cSideBySideBlock, lWanted);
        if (lRead[lMember] < 0) {
          pErrors[lMember] = SetLastErrorFromErrno(errno);
          // Bars the digest from further reads. The file joins no part below; if the share's
          // context was its own, the remaining parts copy the state from there.
          pDigests[lMember]->fEnded = true;
        } else
          lReadable.push_back(lMember);
      }
      // The files of equal blocks, each part led by its first member.
      std::vector<std::vector<size_t>> lParts;
      for (const size_t lMember : lReadable) {
        const uint8_t* lBlock = tBlocks.get() + lMember * cSideBySideBlock;
        // Comparing with a part's first member is enough, since all its members are equal to that
        // one.
        auto lPart = std::find_if(lParts.begin(), lParts.end(), [&](const std::vector<size_t>& pPart) {
          const size_t lLead = pPart.front();
          // The lengths come first: behind a short block the buffer still holds bytes of an
          // earlier round, which must not be compared.
          return lRead[lLead] == lRead[lMember] &&
                 std::memcmp(tBlocks.get() + lLead * cSideBySideBlock, lBlock, size_t(lRead[lMember])) == 0;
        });
        if (lPart == lParts.end())
          lParts.push_back({lMember});
        else
          lPart->push_back(lMember);
      }
      // The state before this block: the share's context, or a file's own context for a
      // part that no longer holds the file whose context it is.
      EVP_MD_CTX* lBefore = lShare.Context;
      std::vector<TShare> lFed;
      // At most one part holds the file that owns the share's context. That part goes on with it
      // in place, so files that stay equal cost no copy.
      for (std::vector<size_t>& lPart : lParts) {
        TShare lPartShare{std::move(lPart), nullptr, lShare.Length};
        const auto lHolder = std::find_if(lPartShare.Members.begin(), lPartShare.Members.end(), [&](size_t pMember) {
          return pDigests[pMember]->fState->Context.get() == lBefore;
        });
        lFed.push_back(std::move(lPartShare));
        TShare& lFedShare = lFed.back();
        if (lHolder != lFedShare.Members.end())
          lFedShare.Context = lBefore;
      }
      // Parts without the share's context take a copy of the state before the block into
      // their first member's own context (fed below, after every copy is made).
      for (TShare& lFedShare : lFed)
        if (lFedShare.Context == nullptr) {
          // Free to be overwritten: until now this file followed the share's context, and no other
          // share uses its own.
          EVP_MD_CTX* lOwn = pDigests[lFedShare.Members.front()]->fState->Context.get();
          if (EVP_MD_CTX_copy_ex(lOwn, lBefore) != 1)
            FailDigestLibrary();
          lFedShare.Context = lOwn;
        }
      // Starts after all copies are made, because the first update may change the very state they
      // are taken from.
      for (TShare& lFedShare : lFed) {
        const size_t lLead = lFedShare.Members.front();
        const ssize_t lLength = lRead[lLead];
        if (lLength > 0 &&
            EVP_DigestUpdate(lFedShare.Context, tBlocks.get() + lLead * cSideBySideBlock, size_t(lLength)) != 1)
          FailDigestLibrary();
        lFedShare.Length += lLength;
        // A file whose size is a multiple of the block ends one round later, with a count of 0.
        const bool lEnded = size_t(lLength) < lWanted;
        if (lEnded || lFedShare.Length >= lLimit) {
          // Every member leaves; the context's owner last, so the others copy its state first.
          std::stable_partition(lFedShare.Members.begin(), lFedShare.Members.end(), [&](size_t pMember) {
            // Conclude finalises the owner's context at the file's end; a member that copied it
            // afterwards would take over a finished state.
            return pDigests[pMember]->fState->Context.get() != lFedShare.Context;
          });
          for (const size_t lMember : lFedShare.Members)
            lLeave(lFedShare, lMember, lEnded);
        } else {
          lNext.push_back(std::move(lFedShare));
        }
      }
    }
    lShares = std::move(lNext);
  }
}

// ---- THashUtils -------------------------------------------------------------------------------

void THashUtils::Calculate(QIODevice* pStream, THashType pHashType, int64_t pReadLength, std::span<uint8_t> pHash,
                           int64_t pMaxBufferSize)
{
  // Bounds the buffer to what 32 bits can express, before any memory is allocated for it.
  if (pMaxBufferSize > int64_t(std::numeric_limits<uint32_t>::max()))
    throw EArgumentOutOfRangeException(QStringLiteral("Range check error"));
  TDigest lDigest(pHashType, pHash);
  int64_t lHashed = 0;
  QByteArray lBuffer;
  // The limit is tested between reads, so the digest covers whole buffers and may go beyond
  // pReadLength. With a buffer size below 1 nothing is read, and the result is the digest of no
  // bytes.
  while ((pReadLength == 0 || lHashed < pReadLength) && pMaxBufferSize >= 1) {
    lBuffer.resize(static_cast<qsizetype>(pMaxBufferSize));
    const qint64 lRead = pStream->read(lBuffer.data(), pMaxBufferSize);
    if (lRead < 0) {
      const uint32_t lCode = errno != 0 ? SetLastErrorFromErrno(errno) : ERROR_IO_DEVICE;
      throw EOSError::CreateFromCodeWithInfo(lCode, QString());
    }
    lDigest.FeedBuffer(reinterpret_cast<const uint8_t*>(lBuffer.constData()), lRead);
    // A short read counts as the end, so the device has to fill the buffer for as long as it has
    // data.
    if (lRead < pMaxBufferSize)
      break;
    lHashed += lRead;
  }
  lDigest.Finish();
}

void THashUtils::Calculate(int pDescriptor, THashType pHashType, int64_t pReadLength, std::span<uint8_t> pHash,
                           const Ref<ICancellationIndicator>& pToken)
{
  TContinuedDigest(pHashType).Read(pDescriptor, pReadLength, pHash, pToken);
}

// Starts at the mapping's current window and does not rewind it. pReadLength is tested between
// windows, so it is in effect rounded up to whole windows; 0 hashes to the end.
void THashUtils::Calculate(const Ref<IReadOnlyMemoryMappedFile>& pMMFile, THashType pHashType, int64_t pReadLength,
                           std::span<uint8_t> pHash)
{
  TDigest lDigest(pHashType, pHash);
  int64_t lHashed = 0;
  while (!pMMFile->GetEOF()) {
    if (pMMFile->IsCancellationRequested()) {
      SetLastError(ERROR_CANCELLED);
      throw EOSError::CreateFromCodeWithInfo(ERROR_CANCELLED, QString());
    }
    if (pReadLength != 0 && lHashed >= pReadLength)
      break;
    // The last window can be shorter than the others, hence the actual size here; the step to the
    // next position uses the nominal one.
    lDigest.Feed(pMMFile->WindowPointer(), pMMFile->ActualWindowSize());
    pMMFile->SetWindowPosition(pMMFile->WindowPosition() + pMMFile->WindowSize());
    lHashed += pMMFile->WindowSize();
  }
  lDigest.Finish();
}

void THashUtils::Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime,
                           std::span<uint8_t> pHash)
{
  Q_UNUSED(pKeepLastAccessTime); // the file is opened without changing its access time
  // Done before the file is opened, so a wrong buffer or hash type is reported even when the file
  // does not exist.
  CheckBuffer(pHashType, pHash);
  const Ref<IHandle> lHandle = TFileHandle::Construct(pFilePath);
  lHandle->CheckValid();
  Ref<IReadOnlyMemoryMappedFile> lMapping;
  try {
    lMapping = Make<TReadOnlyMemoryMappedFile>(lHandle, cFileWindowSize);
  } catch (const EOSError&) {
    // A file without bytes cannot be mapped, so this failure is expected for size 0 and leads to
    // the empty digest below. For other sizes it is a real error.
    if (TFile::GetSize(pFilePath, false) != 0)
      throw;
  }
  if (!lMapping || lMapping->GetEOF()) {
    GetEmptyHash(pHashType, pHash);
    return;
  }
  Calculate(lMapping, pHashType, 0, pHash);
}

QString THashUtils::Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime)
{
  const size_t lLength = DigestLength(pHashType);
  if (lLength == 0)
    throw EInvalidArgumentValue(QStringLiteral("pHashType"), EnumValueName(pHashType), QString());
  // Sized for the longest supported digest; the spans below cut it to the type's length, 16 of the
  // 32 bytes for MD5.
  std::array<uint8_t, 32> lHash;
  Calculate(pFilePath, pHashType, pKeepLastAccessTime, std::span<uint8_t>(lHash.data(), lLength));
  return ToString(std::span<const uint8_t>(lHash.data(), lLength));
}

// All 0xFF is the mark for "no hash" that InvalidHash tests and ToString turns into an empty text.
void THashUtils::InitializeHash(std::span<uint8_t> pHash)
{
  std::fill(pHash.begin(), pHash.end(), uint8_t(0xFF));
}

// One byte other than 0xFF makes the hash valid. An empty span counts as invalid.
bool THashUtils::InvalidHash(std::span<const uint8_t> pHash)
{
  return std::all_of(pHash.begin(), pHash.end(), [](uint8_t pByte) { return pByte == 0xFF; });
}

// Two lowercase digits per byte, so 16 bytes give 32 characters.
QString THashUtils::ToString(std::span<const uint8_t> pHash)
{
  if (InvalidHash(pHash))
    return QString();
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pHash.data()), qsizetype(pHash.size())).toHex());
}

// Strict counterpart of THashBytes::Assign. "0ag1" sets the first byte to 10 and then throws with
// '$g1' in the message, so the buffer can be left partly written. Text beyond the buffer's length
// is ignored.
void THashUtils::StrToHash(const QString& pString, std::span<uint8_t> pHash)
{
  for (size_t lIndex = 0; lIndex < pHash.size(); ++lIndex) {
    const int lByte = HexPair(pString, static_cast<qsizetype>(2 * lIndex));
    if (lByte < 0)
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value")
                              .arg(QStringLiteral("$") + pString.mid(static_cast<qsizetype>(2 * lIndex), 2)));
    pHash[lIndex] = static_cast<uint8_t>(lByte);
  }
}

// Does not check the length: a shorter buffer receives the front of the digest, and a longer one
// keeps its own bytes behind it.
void THashUtils::GetEmptyHash(THashType pHashType, std::span<uint8_t> pHash)
{
  switch (pHashType) {
  case ht_md5: std::copy_n(cEmptyMD5.begin(), std::min(pHash.size(), cEmptyMD5.size()), pHash.begin()); return;
  case ht_sha256: std::copy_n(cEmptySHA256.begin(), std::min(pHash.size(), cEmptySHA256.size()), pHash.begin()); return;
  default: throw EUnknownEnumException::CreateForValue(pHashType);
  }
}

// The texts have to stay equal to the byte arrays that GetEmptyHash copies.
QString THashUtils::GetEmptyHashString(THashType pHashType)
{
  switch (pHashType) {
  case ht_md5: return QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
  case ht_sha256: return QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  default: throw EUnknownEnumException::CreateForValue(pHashType);
  }
}

// An unknown type gives 0 here, not the exception GetEmptyHash throws, so the caller has to test
// the result.
uint32_t THashUtils::HashTypeToAlgorithmID(THashType pHashType)
{
  switch (pHashType) {
  case ht_md5: return 0x8003;
  case ht_sha256: return 0x800C;
  default: return 0;
  }
}

QString THashUtils::HashTypeToBCryptAlgorithmID(THashType pHashType)
{
  switch (pHashType) {
  case ht_md5: return QStringLiteral("MD5");
  case ht_sha256: return QStringLiteral("SHA256");
  default: return QString();
  }
}

// Defined for the two hash views alone; every other view type throws.
THashType THashUtils::ViewTypeToHashType(TViewType pViewType)
{
  if (pViewType == vt_MD5)
    return ht_md5;
  if (pViewType == vt_SHA256)
    return ht_sha256;
  throw EUnknownEnumException::CreateForValue(pViewType);
}

// Mixes in a whole UTF-16 unit per step, not its two bytes. Units below 256 give the same value as
// the byte overload over the Latin-1 text; for larger ones the results part. The multiplication is
// meant to wrap at 64 bits, and an empty string gives the offset basis.
uint64_t THashUtils::FNV1a(const QString& pString)
{
  uint64_t lHash = cFnvOffsetBasis64;
  for (const QChar lUnit : pString)
    lHash = (lHash ^ lUnit.unicode()) * cFnvPrime64;
  return lHash;
}

// With a length of 0 pData is not read, and the offset basis is returned.
uint64_t THashUtils::FNV1a(const void* pData, uint32_t pDataLen)
{
  uint64_t lHash = cFnvOffsetBasis64;
  const auto* lBytes = static_cast<const uint8_t*>(pData);
  for (uint32_t lIndex = 0; lIndex < pDataLen; ++lIndex)
    lHash = (lHash ^ lBytes[lIndex]) * cFnvPrime64;
  return lHash;
}

// A hash with its own basis and prime, not the lower half of the 64-bit value.
uint32_t THashUtils::FNV1a32(const QString& pString)
{
  uint32_t lHash = cFnvOffsetBasis32;
  for (const QChar lUnit : pString)
    lHash = (lHash ^ lUnit.unicode()) * cFnvPrime32;
  return lHash;
}

// ---- TMD5 and TSHA256 ---------------------------------------------------------------------------

TMD5Hash TMD5::Calculate(const Ref<IReadOnlyMemoryMappedFile>& pMMFile, int64_t pReadLength)
{
  TMD5Hash lHash;
  THashUtils::Calculate(pMMFile, ht_md5, pReadLength, lHash.HashByteArray);
  return lHash;
}

TMD5Hash TMD5::Calculate(QIODevice* pStream, int64_t pReadLength)
{
  TMD5Hash lHash;
  THashUtils::Calculate(pStream, ht_md5, pReadLength, lHash.HashByteArray, THashUtils::cStreamBufferSize);
  return lHash;
}

// pHash is written when the digest is complete, so an exception leaves its former value.
void TMD5::Calculate(const QString& pFilePath, bool pKeepLastAccessTime, TMD5Hash& pHash)
{
  THashUtils::Calculate(pFilePath, ht_md5, pKeepLastAccessTime, pHash.HashByteArray);
}

QString TMD5::Calculate(const QString& pFilePath, bool pKeepLastAccessTime)
{
  return THashUtils::Calculate(pFilePath, ht_md5, pKeepLastAccessTime);
}

TSHA256Hash TSHA256::Calculate(const Ref<IReadOnlyMemoryMappedFile>& pMMFile, int64_t pReadLength)
{
  TSHA256Hash lHash;
  THashUtils::Calculate(pMMFile, ht_sha256, pReadLength, lHash.HashByteArray);
  return lHash;
}

TSHA256Hash TSHA256::Calculate(QIODevice* pStream, int64_t pReadLength)
{
  TSHA256Hash lHash;
  THashUtils::Calculate(pStream, ht_sha256, pReadLength, lHash.HashByteArray, THashUtils::cStreamBufferSize);
  return lHash;
}

void TSHA256::Calculate(const QString& pFilePath, bool pKeepLastAccessTime, TSHA256Hash& pHash)
{
  THashUtils::Calculate(pFilePath, ht_sha256, pKeepLastAccessTime, pHash.HashByteArray);
}

QString TSHA256::Calculate(const QString& pFilePath, bool pKeepLastAccessTime)
{
  return THashUtils::Calculate(pFilePath, ht_sha256, pKeepLastAccessTime);
}

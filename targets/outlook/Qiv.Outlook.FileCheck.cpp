#include "targets/outlook/Qiv.Outlook.FileCheck.h"

#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.Errors.h"

#include <QHash>
#include <QSet>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Pages of the two older forms; the newer OST form has pages of 4 KiB.
constexpr int64_t cPageSize = 512;
constexpr int64_t cLargePageSize = 4096;
constexpr uint8_t cBlockTreePage = 0x80;
constexpr uint8_t cNodeTreePage = 0x81;
constexpr uint32_t cRootFolder = 0x122;
// Deeper B-trees than this do not fit any file the format can address.
constexpr int cMaxLevels = 8;

[[noreturn]] void Refuse(const QString& pFileName, const QString& pWhat)
{
  throw EOSError(QStringLiteral("The mailbox file \"%1\" is damaged: %2.").arg(pFileName, pWhat), ERROR_INVALID_DATA);
}

uint32_t Crc(const uint8_t* pData, size_t pSize)
{
  static const auto cTable = [] {
    std::vector<uint32_t> lTable(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      lTable[i] = c;
    }
    return lTable;
  }();
  uint32_t lCrc = 0;
  for (size_t i = 0; i < pSize; ++i)
    lCrc = cTable[(lCrc ^ pData[i]) & 0xFF] ^ (lCrc >> 8);
  return lCrc;
}

template <class T>
T At(const uint8_t* pData, size_t pOffset)
{
  T lValue;
  std::memcpy(&lValue, pData + pOffset, sizeof(T));
  return lValue; // the format is little-endian, as this machine
}

struct TNode
{
  uint32_t Parent;
};

class TChecker
{
public:
  TChecker(int pFd, const QString& pFileName)
      : fFd(pFd)
      , fName(pFileName)
  {
  }

  TMailboxFileFacts Run()
  {
    struct stat lStat
    {
    };
    if (::fstat(fFd, &lStat) != 0 || !S_ISREG(lStat.st_mode))
      Refuse(fName, QStringLiteral("it is not a regular file"));
    fFacts.FileSize = lStat.st_size;
    uint8_t lHeader[564] = {};
    if (fFacts.FileSize < 512 || !Read(0, lHeader, fFacts.FileSize >= 564 ? 564 : 512))
      Refuse(fName, QStringLiteral("the file is too short"));
    // "SM" personal folders, "SO" offline folders.
    const uint16_t lContent = At<uint16_t>(lHeader, 8);
    if (std::memcmp(lHeader, "!BDN", 4) != 0 || (lContent != 0x4D53 && lContent != 0x4F53))
      Refuse(fName, QStringLiteral("it does not begin with the signature of a mailbox file"));
    const uint16_t lVersion = At<uint16_t>(lHeader, 10);
    if (lVersion == 14 || lVersion == 15)
      fFacts.Unicode = false;
    else if (lVersion == 21 || lVersion == 23)
      fFacts.Unicode = true;
    else if (lVersion == 36)
      fFacts.Unicode = fFacts.LargePages = true;
    else
      Refuse(fName, QStringLiteral("its format version %1 is not supported").arg(lVersion));
    if (fFacts.Unicode && fFacts.FileSize < 564)
      Refuse(fName, QStringLiteral("the file is too short"));
    if (Crc(lHeader + 8, 471) != At<uint32_t>(lHeader, 4) ||
        (fFacts.Unicode && Crc(lHeader + 8, 516) != At<uint32_t>(lHeader, 524)))
      Refuse(fName, QStringLiteral("the check sum of its header does not match"));
    uint64_t lNodeRoot, lBlockRoot, lEnd;
    if (fFacts.Unicode) {
      lEnd = At<uint64_t>(lHeader, 184);
      lNodeRoot = At<uint64_t>(lHeader, 224);
      lBlockRoot = At<uint64_t>(lHeader, 240);
    } else {
      lEnd = At<uint32_t>(lHeader, 164 + 4);
      lNodeRoot = At<uint32_t>(lHeader, 164 + 24);
      lBlockRoot = At<uint32_t>(lHeader, 164 + 32);
    }
    // A file cut short: what the header says it holds does not fit.
    if (lEnd > uint64_t(fFacts.FileSize))
      Refuse(fName, QStringLiteral("its header gives an end at offset %1, past the end of the file (%2 bytes)")
                        .arg(lEnd)
                        .arg(fFacts.FileSize));
    WalkTree(lNodeRoot, cNodeTreePage, -1);
    WalkTree(lBlockRoot, cBlockTreePage, -1);
    CheckParents();
    return fFacts;
  }

private:
  bool Read(int64_t pOffset, uint8_t* pBuffer, int64_t pSize) const
  {
    int64_t lDone = 0;
    while (lDone < pSize) {
      const ssize_t lRead = ::pread(fFd, pBuffer + lDone, size_t(pSize - lDone), off_t(pOffset + lDone));
      if (lRead < 0 && errno == EINTR)
        continue;
      if (lRead <= 0)
        return false;
      lDone += lRead;
    }
    return true;
  }

  void CheckRange(uint64_t pOffset, uint64_t pSize, const char* pWhat) const
  {
    if (pOffset > uint64_t(fFacts.FileSize) || pSize > uint64_t(fFacts.FileSize) - pOffset)
      Refuse(fName, QStringLiteral("a %1 at offset %2 (%3 bytes) lies past the end of the file (%4 bytes)")
                        .arg(QLatin1String(pWhat))
                        .arg(pOffset)
                        .arg(pSize)
                        .arg(fFacts.FileSize));
  }

  // pLevel: the level the parent page expects (-1 for the root).
  void WalkTree(uint64_t pOffset, uint8_t pType, int pLevel)
  {
    const int64_t lPageSize = fFacts.LargePages ? cLargePageSize : cPageSize;
    CheckRange(pOffset, uint64_t(lPageSize), "page");
    if (fFacts.LargePages ? pOffset % cPageSize != 0 : (pOffset % cPageSize != 0 && pOffset % 64 != 0))
      Refuse(fName, QStringLiteral("a page at offset %1 is not aligned").arg(pOffset));
    if (fPages.contains(pOffset))
      Refuse(fName, QStringLiteral("a B-tree leads back to its page at offset %1").arg(pOffset));
    fPages.insert(pOffset);
    uint8_t lPage[cLargePageSize];
    if (!Read(int64_t(pOffset), lPage, lPageSize))
      Refuse(fName, QStringLiteral("the page at offset %1 cannot be read").arg(pOffset));
    // Entries, then the page's counts and level, then its trailer (kind, kind, signature,
    // check sum, ...; the 32-bit form has the check sum last).
    const size_t lMeta = fFacts.LargePages ? 4056 : fFacts.Unicode ? 488 : 496;
    const size_t lTrailer = fFacts.LargePages ? 4072 : fFacts.Unicode ? 496 : 500;
    if (lPage[lTrailer] != pType || lPage[lTrailer + 1] != pType)
      Refuse(fName, QStringLiteral("the page at offset %1 is not a B-tree page of the kind expected").arg(pOffset));
    const uint32_t lCrc = fFacts.Unicode ? At<uint32_t>(lPage, lTrailer + 4) : At<uint32_t>(lPage, 508);
    if (Crc(lPage, lTrailer) != lCrc)
      Refuse(fName, QStringLiteral("the check sum of the page at offset %1 does not match").arg(pOffset));
    // The 4 KiB form counts entries in 16 bits.
    const int lCount = fFacts.LargePages ? At<uint16_t>(lPage, lMeta) : lPage[lMeta];
    const int lMax = fFacts.LargePages ? At<uint16_t>(lPage, lMeta + 2) : lPage[lMeta + 1];
    const size_t lCounts = fFacts.LargePages ? 4 : 2;
    const int lEntrySize = lPage[lMeta + lCounts];
    const int lLevel = lPage[lMeta + lCounts + 1];
    if (lLevel > cMaxLevels || (pLevel >= 0 && lLevel != pLevel))
      Refuse(fName, QStringLiteral("the page at offset %1 has the wrong level").arg(pOffset));
    const int lExpected = lLevel > 0               ? (fFacts.Unicode ? 24 : 12)
                          : pType == cNodeTreePage ? (fFacts.Unicode ? 32 : 16)
                                                   : (fFacts.Unicode ? 24 : 12);
    if (lEntrySize != lExpected || lCount > lMax || size_t(lCount) * size_t(lEntrySize) > lMeta)
      Refuse(fName, QStringLiteral("the page at offset %1 holds entries it has no room for").arg(pOffset));
    for (int i = 0; i < lCount; ++i) {
      const uint8_t* lEntry = lPage + size_t(i) * size_t(lEntrySize);
      if (lLevel > 0) {
        const uint64_t lChild = fFacts.Unicode ? At<uint64_t>(lEntry, 16) : At<uint32_t>(lEntry, 8);
        WalkTree(lChild, pType, lLevel - 1);
      } else if (pType == cNodeTreePage) {
        const uint32_t lNid = At<uint32_t>(lEntry, 0);
        const uint32_t lParent = fFacts.Unicode ? At<uint32_t>(lEntry, 24) : At<uint32_t>(lEntry, 12);
        fNodes.insert(lNid, TNode{lParent});
        ++fFacts.Nodes;
      } else {
        const uint64_t lBlock = fFacts.Unicode ? At<uint64_t>(lEntry, 8) : At<uint32_t>(lEntry, 4);
        const uint16_t lSize = fFacts.Unicode ? At<uint16_t>(lEntry, 16) : At<uint16_t>(lEntry, 8);
        // The size is what the block stores (deflated or not); its trailer follows.
        CheckRange(lBlock, uint64_t(lSize) + (fFacts.LargePages ? 24 : fFacts.Unicode ? 16 : 12), "block");
        ++fFacts.Blocks;
      }
    }
  }

  // Folders (type 2) and items (type 4) hang below their parents; a chain of parents ends
  // at the root folder, at a node not in the tree, or at a node that is its own parent.
  void CheckParents() const
  {
    QSet<uint32_t> lFine;
    for (auto lNode = fNodes.cbegin(); lNode != fNodes.cend(); ++lNode) {
      const uint32_t lType = lNode.key() & 0x1F;
      if (lType != 0x02 && lType != 0x04 && lType != 0x03)
        continue;
      QSet<uint32_t> lChain;
      uint32_t lAt = lNode.key();
      while (!lFine.contains(lAt)) {
        if (lChain.contains(lAt))
          Refuse(fName, QStringLiteral("the folders around node %1 contain each other").arg(lAt));
        lChain.insert(lAt);
        const auto lFound = fNodes.constFind(lAt);
        if (lFound == fNodes.cend() || lAt == cRootFolder || lFound->Parent == lAt)
          break;
        lAt = lFound->Parent;
      }
      lFine.unite(lChain);
    }
  }

  int fFd;
  QString fName;
  TMailboxFileFacts fFacts;
  QSet<uint64_t> fPages;
  QHash<uint32_t, TNode> fNodes;
};

} // namespace

TMailboxFileFacts CheckMailboxFile(int pFd, const QString& pFileName)
{
  return TChecker(pFd, pFileName).Run();
}

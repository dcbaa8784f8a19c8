#include "targets/outlook/Qiv.Outlook.MessageFile.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t cFreeSector = 0xFFFFFFFF;
constexpr uint32_t cEndOfChain = 0xFFFFFFFE;
constexpr uint32_t cFatSector = 0xFFFFFFFD;
constexpr uint32_t cDifatSector = 0xFFFFFFFC;
constexpr uint32_t cNoStream = 0xFFFFFFFF;
constexpr int cSectorSize = 512;
constexpr int cMiniSectorSize = 64;
constexpr int cMiniStreamCutoff = 4096;
constexpr int cHeaderFatEntries = 109;
// The root's class: an Outlook message.
constexpr uint8_t cMessageClassId[16] = {0x0B, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Property types.
constexpr uint16_t cTypeString8 = 0x001E;
constexpr uint16_t cTypeUnicode = 0x001F;
constexpr uint16_t cTypeBinary = 0x0102;
constexpr uint16_t cTypeClassId = 0x0048;
constexpr uint32_t cPropertyReadWrite = 0x00000006;

// The size of a fixed-size type's value; 0 for types of variable length, -1 for types that
// are not copied.
int FixedSize(uint16_t pType)
{
  switch (pType) {
  case 0x0002: return 2; // 16-bit integer
  case 0x0003:
  case 0x0004:
  case 0x000A: return 4; // 32-bit integer, float, error code
  case 0x000B: return 2; // boolean
  case 0x0005:
  case 0x0006:
  case 0x0007:
  case 0x0014:           // double, currency, application time, 64-bit integer
  case 0x0040: return 8; // FILETIME
  case cTypeString8:
  case cTypeUnicode:
  case cTypeBinary:
  case cTypeClassId: return 0;
  default: return -1;
  }
}

void Put16(QByteArray& pInto, uint16_t pValue)
{
  const char lBytes[2] = {char(pValue & 0xFF), char(pValue >> 8)};
  pInto.append(lBytes, 2);
}

void Put32(QByteArray& pInto, uint32_t pValue)
{
  for (int i = 0; i < 4; ++i)
    pInto.append(char((pValue >> (8 * i)) & 0xFF));
}

void Put64(QByteArray& pInto, uint64_t pValue)
{
  Put32(pInto, uint32_t(pValue));
  Put32(pInto, uint32_t(pValue >> 32));
}

// One entry of the compound file's directory.
struct TEntry
{
  QString Name;
  uint8_t Type = 0; // 1 storage, 2 stream, 5 root
  QByteArray Data;
  std::vector<int> Children;
  uint32_t Left = cNoStream, Right = cNoStream, Child = cNoStream;
  uint32_t Start = cEndOfChain;
};

class TCompoundFile
{
public:
  TCompoundFile() { fEntries.push_back(TEntry{QStringLiteral("Root Entry"), 5, {}, {}}); }

  int AddStorage(int pParent, const QString& pName) { return Add(pParent, pName, 1, QByteArray()); }
  int AddStream(int pParent, const QString& pName, QByteArray pData)
  {
    return Add(pParent, pName, 2, std::move(pData));
  }

  QByteArray Bytes()
  {
    for (TEntry& lEntry : fEntries)
      if (!lEntry.Children.empty())
        lEntry.Child = Tree(lEntry.Children, 0, int(lEntry.Children.size()));
    // The small streams go into the mini stream, the others into sectors of their own.
    QByteArray lMiniStream;
    std::vector<uint32_t> lMiniFat;
    for (TEntry& lEntry : fEntries) {
      if (lEntry.Type != 2 || lEntry.Data.size() >= cMiniStreamCutoff || lEntry.Data.isEmpty())
        continue;
      lEntry.Start = uint32_t(lMiniFat.size());
      const int lCount = int((lEntry.Data.size() + cMiniSectorSize - 1) / cMiniSectorSize);
      for (int i = 0; i < lCount; ++i)
        lMiniFat.push_back(i + 1 < lCount ? lEntry.Start + uint32_t(i) + 1 : cEndOfChain);
      lMiniStream.append(lEntry.Data);
      lMiniStream.append(QByteArray(lCount * cMiniSectorSize - lEntry.Data.size(), '\0'));
    }
    std::vector<uint32_t> lFat;
    QByteArray lSectors;
    const auto lChain = [&](const QByteArray& pData) {
      const uint32_t lStart = uint32_t(lFat.size());
      const int lCount = int((pData.size() + cSectorSize - 1) / cSectorSize);
      for (int i = 0; i < lCount; ++i)
        lFat.push_back(i + 1 < lCount ? lStart + uint32_t(i) + 1 : cEndOfChain);
      lSectors.append(pData);
      lSectors.append(QByteArray(lCount * cSectorSize - pData.size(), '\0'));
      return lCount > 0 ? lStart : cEndOfChain;
    };
    for (TEntry& lEntry : fEntries)
      if (lEntry.Type == 2 && lEntry.Data.size() >= cMiniStreamCutoff)
        lEntry.Start = lChain(lEntry.Data);
    fEntries[0].Start = lChain(lMiniStream);
    fEntries[0].Data.resize(0);
    QByteArray lMiniFatBytes;
    for (const uint32_t lNext : lMiniFat)
      Put32(lMiniFatBytes, lNext);
    const uint32_t lMiniFatStart = lChain(lMiniFatBytes);
    const uint32_t lMiniFatSectors = uint32_t((lMiniFatBytes.size() + cSectorSize - 1) / cSectorSize);
    QByteArray lDirectory;
    for (const TEntry& lEntry : fEntries)
      lDirectory.append(DirectoryEntry(lEntry, lEntry.Type == 5 ? uint64_t(lMiniStream.size()) : 0));
    while (lDirectory.size() % cSectorSize != 0)
      lDirectory.append(DirectoryEntry(TEntry{}, 0));
    const uint32_t lDirectoryStart = lChain(lDirectory);
    // The allocation table covers every sector, its own and those of its extension.
    uint32_t lFatSectors = 0, lDifatSectors = 0;
    while (true) {
      const uint32_t lTotal = uint32_t(lFat.size()) + lFatSectors + lDifatSectors;
      const uint32_t lNeeded = (lTotal + cSectorSize / 4 - 1) / (cSectorSize / 4);
      const uint32_t lDifat = lNeeded > cHeaderFatEntries ? (lNeeded - cHeaderFatEntries + 126) / 127 : 0;
      if (lNeeded == lFatSectors && lDifat == lDifatSectors)
        break;
      lFatSectors = lNeeded;
      lDifatSectors = lDifat;
    }
    const uint32_t lFatStart = uint32_t(lFat.size());
    for (uint32_t i = 0; i < lFatSectors; ++i)
      lFat.push_back(cFatSector);
    const uint32_t lDifatStart = uint32_t(lFat.size());
    for (uint32_t i = 0; i < lDifatSectors; ++i)
      lFat.push_back(cDifatSector);
    QByteArray lFatBytes;
    for (const uint32_t lNext : lFat)
      Put32(lFatBytes, lNext);
    while (lFatBytes.size() < qsizetype(lFatSectors) * cSectorSize)
      Put32(lFatBytes, cFreeSector);
    lSectors.append(lFatBytes);
    for (uint32_t d = 0; d < lDifatSectors; ++d) {
      QByteArray lDifat;
      for (uint32_t k = 0; k < 127; ++k) {
        const uint32_t lIndex = cHeaderFatEntries + d * 127 + k;
        Put32(lDifat, lIndex < lFatSectors ? lFatStart + lIndex : cFreeSector);
      }
      Put32(lDifat, d + 1 < lDifatSectors ? lDifatStart + d + 1 : cEndOfChain);
      lSectors.append(lDifat);
    }

    QByteArray lHeader;
    lHeader.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    lHeader.append(QByteArray(16, '\0'));
    Put16(lHeader, 0x003E);
    Put16(lHeader, 0x0003);
    Put16(lHeader, 0xFFFE);
    Put16(lHeader, 9);
    Put16(lHeader, 6);
    lHeader.append(QByteArray(6, '\0'));
    Put32(lHeader, 0);
    Put32(lHeader, lFatSectors);
    Put32(lHeader, lDirectoryStart);
    Put32(lHeader, 0);
    Put32(lHeader, cMiniStreamCutoff);
    Put32(lHeader, lMiniFatSectors > 0 ? lMiniFatStart : cEndOfChain);
    Put32(lHeader, lMiniFatSectors);
    Put32(lHeader, lDifatSectors > 0 ? lDifatStart : cEndOfChain);
    Put32(lHeader, lDifatSectors);
    for (uint32_t i = 0; i < cHeaderFatEntries; ++i)
      Put32(lHeader, i < lFatSectors ? lFatStart + i : cFreeSector);
    return lHeader + lSectors;
  }

private:
  int Add(int pParent, const QString& pName, uint8_t pType, QByteArray pData)
  {
    fEntries.push_back(TEntry{pName, pType, std::move(pData), {}});
    const int lIndex = int(fEntries.size()) - 1;
    fEntries[size_t(pParent)].Children.push_back(lIndex);
    return lIndex;
  }

  // The order of siblings: shorter names first, then by the upper-case names.
  bool Before(int pA, int pB) const
  {
    const QString& lA = fEntries[size_t(pA)].Name;
    const QString& lB = fEntries[size_t(pB)].Name;
    if (lA.size() != lB.size())
      return lA.size() < lB.size();
    return lA.toUpper() < lB.toUpper();
  }

  // A balanced tree of the siblings [pFrom, pTo) (sorted first); answers its root.
  uint32_t Tree(std::vector<int>& pSiblings, int pFrom, int pTo)
  {
    if (pFrom == 0 && pTo == int(pSiblings.size()))
      std::sort(pSiblings.begin(), pSiblings.end(), [this](int a, int b) { return Before(a, b); });
    if (pFrom >= pTo)
      return cNoStream;
    const int lMiddle = (pFrom + pTo) / 2;
    TEntry& lEntry = fEntries[size_t(pSiblings[size_t(lMiddle)])];
    lEntry.Left = Tree(pSiblings, pFrom, lMiddle);
    lEntry.Right = Tree(pSiblings, lMiddle + 1, pTo);
    return uint32_t(pSiblings[size_t(lMiddle)]);
  }

  static QByteArray DirectoryEntry(const TEntry& pEntry, uint64_t pRootSize)
  {
    QByteArray lBytes;
    const QString lName = pEntry.Name.left(31);
    for (const QChar c : lName)
      Put16(lBytes, c.unicode());
    lBytes.append(QByteArray(64 - lBytes.size(), '\0'));
    Put16(lBytes, pEntry.Type == 0 ? 0 : uint16_t((lName.size() + 1) * 2));
    lBytes.append(char(pEntry.Type));
    lBytes.append(char(1)); // black: the readers need no colours of a balanced tree
    Put32(lBytes, pEntry.Left);
    Put32(lBytes, pEntry.Right);
    Put32(lBytes, pEntry.Child);
    if (pEntry.Type == 5)
      lBytes.append(reinterpret_cast<const char*>(cMessageClassId), 16);
    else
      lBytes.append(QByteArray(16, '\0'));
    lBytes.append(QByteArray(4 + 8 + 8, '\0')); // state bits, creation and change times
    const bool lHasData = pEntry.Type == 5 || (pEntry.Type == 2 && !pEntry.Data.isEmpty());
    Put32(lBytes, lHasData ? pEntry.Start : (pEntry.Type == 2 ? cEndOfChain : 0));
    Put64(lBytes, pEntry.Type == 5 ? pRootSize : uint64_t(pEntry.Data.size()));
    return lBytes;
  }

  std::vector<TEntry> fEntries;
};

QString StreamName(const TMailboxProperty& pProperty)
{
  return QStringLiteral("__substg1.0_") + QStringLiteral("%1%2")
                                              .arg(pProperty.Id, 4, 16, QLatin1Char('0'))
                                              .arg(pProperty.Type, 4, 16, QLatin1Char('0'))
                                              .toUpper();
}

// The property stream of one object (pHeader: its header) and a stream for each value of
// variable length, under pParent.
void AddProperties(TCompoundFile& pFile, int pParent, const TMailboxProperties& pProperties, QByteArray pHeader)
{
  QByteArray lStream = std::move(pHeader);
  for (const TMailboxProperty& lProperty : pProperties) {
    const int lFixed = FixedSize(lProperty.Type);
    if (lFixed < 0)
      continue;
    Put32(lStream, (uint32_t(lProperty.Id) << 16) | lProperty.Type);
    Put32(lStream, cPropertyReadWrite);
    if (lFixed > 0) {
      QByteArray lValue = lProperty.Data.left(8);
      lValue.append(QByteArray(8 - lValue.size(), '\0'));
      lStream.append(lValue);
      continue;
    }
    // Strings are kept without their terminator; the size counts it.
    const uint32_t lTerminator = lProperty.Type == cTypeUnicode ? 2 : lProperty.Type == cTypeString8 ? 1 : 0;
    Put32(lStream, uint32_t(lProperty.Data.size()) + lTerminator);
    Put32(lStream, 0);
    pFile.AddStream(pParent, StreamName(lProperty), lProperty.Data);
  }
  pFile.AddStream(pParent, QStringLiteral("__properties_version1.0"), lStream);
}

QString Numbered(const char* pPrefix, size_t pIndex)
{
  return QString::fromLatin1(pPrefix) + QStringLiteral("%1").arg(pIndex, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QByteArray MessageFileBytes(const TMailboxMessage& pMessage)
{
  TCompoundFile lFile;
  QByteArray lHeader(8, '\0');
  Put32(lHeader, uint32_t(pMessage.Recipients.size())); // the next recipient's number
  Put32(lHeader, uint32_t(pMessage.Attachments.size()));
  Put32(lHeader, uint32_t(pMessage.Recipients.size()));
  Put32(lHeader, uint32_t(pMessage.Attachments.size()));
  lHeader.append(QByteArray(8, '\0'));
  AddProperties(lFile, 0, pMessage.Properties, lHeader);
  const int lNames = lFile.AddStorage(0, QStringLiteral("__nameid_version1.0"));
  for (const char* lStream : {"__substg1.0_00020102", "__substg1.0_00030102", "__substg1.0_00040102"})
    lFile.AddStream(lNames, QString::fromLatin1(lStream), QByteArray());
  for (size_t i = 0; i < pMessage.Recipients.size(); ++i)
    AddProperties(lFile, lFile.AddStorage(0, Numbered("__recip_version1.0_#", i)), pMessage.Recipients[i],
                  QByteArray(8, '\0'));
  for (size_t i = 0; i < pMessage.Attachments.size(); ++i)
    AddProperties(lFile, lFile.AddStorage(0, Numbered("__attach_version1.0_#", i)), pMessage.Attachments[i],
                  QByteArray(8, '\0'));
  return lFile.Bytes();
}

#include "core/files/Qiv.Version.Resource.h"

#include "core/files/Qiv.IO.AtPath.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t cRtVersion = 16;
constexpr uint16_t cVsVersionInfo = 1;
constexpr uint32_t cFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t cResourceDirectoryIndex = 2;
// A version resource describes its length in 16 bits.
constexpr uint32_t cMaxVersionResourceSize = 0xFFFF;

// Random access to the bytes of a file; every read is checked against the size.
class TByteSource
{
public:
  virtual ~TByteSource() = default;
  virtual uint64_t Size() const = 0;
  // False unless all pCount bytes at pOffset lie inside the file and were read.
  virtual bool ReadAt(uint64_t pOffset, void* pBuffer, size_t pCount) const = 0;

  bool Contains(uint64_t pOffset, uint64_t pCount) const { return pOffset <= Size() && pCount <= Size() - pOffset; }

  template <class T>
  std::optional<T> Read(uint64_t pOffset) const
  {
    unsigned char lBytes[sizeof(T)];
    if (!ReadAt(pOffset, lBytes, sizeof(T)))
      return std::nullopt;
    T lValue = 0; // little-endian on disk
    for (size_t lIndex = sizeof(T); lIndex-- > 0;)
      lValue = static_cast<T>((static_cast<uint64_t>(lValue) << 8) | lBytes[lIndex]);
    return lValue;
  }
};

class TMemorySource : public TByteSource
{
public:
  explicit TMemorySource(const QByteArray& pBytes)
      : fBytes(pBytes)
  {
  }
  uint64_t Size() const override { return static_cast<uint64_t>(fBytes.size()); }
  bool ReadAt(uint64_t pOffset, void* pBuffer, size_t pCount) const override
  {
    if (!Contains(pOffset, pCount))
      return false;
    std::memcpy(pBuffer, fBytes.constData() + pOffset, pCount);
    return true;
  }

private:
  const QByteArray& fBytes;
};

// Reads through a descriptor that the source owns.
class TDescriptorSource : public TByteSource
{
public:
  TDescriptorSource(int pHandle, uint64_t pSize)
      : fHandle(pHandle)
      , fSize(pSize)
  {
  }
  ~TDescriptorSource() override { ::close(fHandle); }
  TDescriptorSource(const TDescriptorSource&) = delete;
  TDescriptorSource& operator=(const TDescriptorSource&) = delete;

  uint64_t Size() const override { return fSize; }
  bool ReadAt(uint64_t pOffset, void* pBuffer, size_t pCount) const override
  {
    if (!Contains(pOffset, pCount))
      return false;
    auto* lBuffer = static_cast<char*>(pBuffer);
    while (pCount > 0) {
      const ssize_t lRead = ::pread(fHandle, lBuffer, pCount, static_cast<off_t>(pOffset));
      if (lRead < 0 && errno == EINTR)
        continue;
      if (lRead <= 0)
        return false;
      lBuffer += lRead;
      pOffset += static_cast<uint64_t>(lRead);
      pCount -= static_cast<size_t>(lRead);
    }
    return true;
  }

private:
  int fHandle;
  uint64_t fSize;
};

// Opens a regular file for reading (following links; a FIFO or device is not opened for
// real reading). nullptr when it cannot be opened or is no regular file.
std::unique_ptr<TDescriptorSource> OpenSource(const QString& pPath)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return nullptr;
  const int lFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int lHandle = ::openat(lPath.Dir(), lPath.Name(), lFlags | O_NOATIME);
  if (lHandle < 0 && errno == EPERM) // O_NOATIME is for the owner only
    lHandle = ::openat(lPath.Dir(), lPath.Name(), lFlags);
  if (lHandle < 0)
    return nullptr;
  struct stat lStat;
  if (::fstat(lHandle, &lStat) != 0 || !S_ISREG(lStat.st_mode)) {
    ::close(lHandle);
    return nullptr;
  }
  return std::make_unique<TDescriptorSource>(lHandle, static_cast<uint64_t>(lStat.st_size));
}

// ---- PE image: headers, sections, resource directory ------------------------------------------

struct TSection
{
  uint32_t VirtualAddress;
  uint32_t VirtualSize;
  uint32_t RawSize;
  uint32_t RawOffset;
};

class TPEImage
{
public:
  explicit TPEImage(const TByteSource& pSource)
      : fSource(pSource)
  {
  }
  // Reads the headers and the section table; false for anything that is no PE image.
  bool Load();
  // The file offset of pRva when pCount bytes from there are stored in one section.
  std::optional<uint64_t> RvaToOffset(uint32_t pRva, uint32_t pCount) const;
  // The bytes of the version resource (at most 64 KiB); empty when there is none.
  QByteArray ReadVersionResource() const;

private:
  std::optional<uint32_t> FindEntry(uint32_t pDirectory, std::optional<uint16_t> pId) const;

  const TByteSource& fSource;
  QList<TSection> fSections;
  uint32_t fResourceRva = 0;
  uint32_t fResourceSize = 0;
  uint64_t fResourceOffset = 0;
};

bool TPEImage::Load()
{
  if (fSource.Read<uint16_t>(0) != uint16_t(0x5A4D)) // "MZ"
    return false;
  const auto lPEOffset = fSource.Read<uint32_t>(0x3C);
  if (!lPEOffset || fSource.Read<uint32_t>(*lPEOffset) != uint32_t(0x00004550)) // "PE\0\0"
    return false;
  const uint64_t lCoff = uint64_t(*lPEOffset) + 4;
  const auto lSectionCount = fSource.Read<uint16_t>(lCoff + 2);
  const auto lOptionalSize = fSource.Read<uint16_t>(lCoff + 16);
  const uint64_t lOptional = lCoff + 20;
  const auto lMagic = fSource.Read<uint16_t>(lOptional);
  if (!lSectionCount || !lOptionalSize || !lMagic)
    return false;
  uint64_t lCountField;
  if (*lMagic == 0x10B)
    lCountField = 92;
  else if (*lMagic == 0x20B)
    lCountField = 108;
  else
    return false;
  const auto lDirectoryCount = fSource.Read<uint32_t>(lOptional + lCountField);
  const uint64_t lDirectory = lOptional + lCountField + 4 + 8 * cResourceDirectoryIndex;
  if (!lDirectoryCount || *lDirectoryCount <= cResourceDirectoryIndex || lDirectory + 8 > lOptional + *lOptionalSize)
    return false;
  fResourceRva = fSource.Read<uint32_t>(lDirectory).value_or(0);
  fResourceSize = fSource.Read<uint32_t>(lDirectory + 4).value_or(0);
  const uint64_t lSectionTable = lOptional + *lOptionalSize;
  for (uint16_t lIndex = 0; lIndex < *lSectionCount; ++lIndex) {
    const uint64_t lHeader = lSectionTable + 40ull * lIndex;
    const auto lVirtualSize = fSource.Read<uint32_t>(lHeader + 8);
    const auto lVirtualAddress = fSource.Read<uint32_t>(lHeader + 12);
    const auto lRawSize = fSource.Read<uint32_t>(lHeader + 16);
    const auto lRawOffset = fSource.Read<uint32_t>(lHeader + 20);
    if (!lVirtualSize || !lVirtualAddress || !lRawSize || !lRawOffset)
      return false;
    fSections.append(TSection{*lVirtualAddress, *lVirtualSize, *lRawSize, *lRawOffset});
  }
  if (fResourceRva == 0 || fResourceSize < 16)
    return false;
  const auto lResourceOffset = RvaToOffset(fResourceRva, 16);
  if (!lResourceOffset)
    return false;
  fResourceOffset = *lResourceOffset;
  return true;
}

std::optional<uint64_t> TPEImage::RvaToOffset(uint32_t pRva, uint32_t pCount) const
{
  for (const TSection& lSection : fSections) {
    if (pRva < lSection.VirtualAddress)
      continue;
    const uint64_t lDelta = pRva - lSection.VirtualAddress;
    if (lDelta + pCount > lSection.RawSize) // only bytes stored in the file
      continue;
    const uint64_t lOffset = uint64_t(lSection.RawOffset) + lDelta;
    if (fSource.Contains(lOffset, pCount))
      return lOffset;
  }
  return std::nullopt;
}

// The entry of the directory at pDirectory (relative to the resource root) with the
// numeric id pId, or its first entry without pId: the entry's offset field.
std::optional<uint32_t> TPEImage::FindEntry(uint32_t pDirectory, std::optional<uint16_t> pId) const
{
  const uint64_t lDirectory = fResourceOffset + pDirectory;
  if (uint64_t(pDirectory) + 16 > fResourceSize)
    return std::nullopt;
  const auto lNamed = fSource.Read<uint16_t>(lDirectory + 12);
  const auto lIds = fSource.Read<uint16_t>(lDirectory + 14);
  if (!lNamed || !lIds)
    return std::nullopt;
  // The entries that lie inside the resource data, read at once.
  const uint64_t lAvailable = (uint64_t(fResourceSize) - pDirectory - 16) / 8;
  const uint32_t lCount = static_cast<uint32_t>(std::min<uint64_t>(uint32_t(*lNamed) + *lIds, lAvailable));
  QByteArray lEntries(qsizetype(lCount) * 8, Qt::Uninitialized);
  if (!fSource.ReadAt(lDirectory + 16, lEntries.data(), size_t(lEntries.size())))
    return std::nullopt;
  const auto lField = [&lEntries](uint32_t pOffset) {
    const auto* lBytes = reinterpret_cast<const uint8_t*>(lEntries.constData()) + pOffset;
    return uint32_t(lBytes[0]) | uint32_t(lBytes[1]) << 8 | uint32_t(lBytes[2]) << 16 | uint32_t(lBytes[3]) << 24;
  };
  for (uint32_t lIndex = 0; lIndex < lCount; ++lIndex) {
    const uint32_t lName = lField(8 * lIndex);
    if (!pId || (!(lName & 0x80000000u) && lName == *pId))
      return lField(8 * lIndex + 4);
  }
  return std::nullopt;
}

QByteArray TPEImage::ReadVersionResource() const
{
  // Type RT_VERSION, then the name VS_VERSION_INFO (or else the first name), then the
  // first language: the two upper levels must be directories, the last a data entry.
  // The walk only goes down three levels, so a directory that points back at itself
  // cannot make it loop.
  const auto lType = FindEntry(0, cRtVersion);
  if (!lType || !(*lType & 0x80000000u))
    return QByteArray();
  const uint32_t lNames = *lType & 0x7FFFFFFFu;
  auto lName = FindEntry(lNames, cVsVersionInfo);
  if (!lName)
    lName = FindEntry(lNames, std::nullopt);
  if (!lName || !(*lName & 0x80000000u))
    return QByteArray();
  const auto lLanguage = FindEntry(*lName & 0x7FFFFFFFu, std::nullopt);
  if (!lLanguage || (*lLanguage & 0x80000000u) || uint64_t(*lLanguage) + 16 > fResourceSize)
    return QByteArray();
  const auto lDataRva = fSource.Read<uint32_t>(fResourceOffset + *lLanguage);
  const auto lDataSize = fSource.Read<uint32_t>(fResourceOffset + *lLanguage + 4);
  if (!lDataRva || !lDataSize || *lDataSize == 0)
    return QByteArray();
  const uint32_t lSize = std::min(*lDataSize, cMaxVersionResourceSize);
  const auto lOffset = RvaToOffset(*lDataRva, lSize);
  if (!lOffset)
    return QByteArray();
  QByteArray lData(lSize, Qt::Uninitialized);
  if (!fSource.ReadAt(*lOffset, lData.data(), lSize))
    return QByteArray();
  return lData;
}

// ---- Version blocks ----------------------------------------------------------------------------

// One block of a version resource: length, value length, type, key, value, children.
// Offsets are relative to the start of the resource, to which the padding aligns.
struct TBlock
{
  qsizetype Start = 0;
  qsizetype End = 0; // after the block's last byte
  QString Key;
  qsizetype ValueStart = 0;
  qsizetype ValueBytes = 0;
  qsizetype ChildrenStart = 0;
};

qsizetype Align4(qsizetype pOffset)
{
  return (pOffset + 3) & ~qsizetype(3);
}

uint16_t Word(const QByteArray& pData, qsizetype pOffset)
{
  return uint16_t(uint8_t(pData[pOffset]) | (uint8_t(pData[pOffset + 1]) << 8));
}

uint32_t DWord(const QByteArray& pData, qsizetype pOffset)
{
  return uint32_t(Word(pData, pOffset)) | (uint32_t(Word(pData, pOffset + 2)) << 16);
}

// UTF-16 text from pOffset up to a NUL or pEnd; pEnd is set after the NUL.
QString ReadText(const QByteArray& pData, qsizetype pOffset, qsizetype& pEnd)
{
  QString lText;
  for (; pOffset + 2 <= pEnd; pOffset += 2) {
    const char16_t lChar = Word(pData, pOffset);
    if (lChar == 0) {
      pEnd = pOffset + 2;
      return lText;
    }
    lText.append(QChar(lChar));
  }
  return lText;
}

// The block at pStart inside [pStart, pLimit); nullopt when it does not fit.
std::optional<TBlock> ReadBlock(const QByteArray& pData, qsizetype pStart, qsizetype pLimit)
{
  if (pStart + 6 > pLimit)
    return std::nullopt;
  const uint16_t lLength = Word(pData, pStart);
  const uint16_t lValueLength = Word(pData, pStart + 2);
  const uint16_t lType = Word(pData, pStart + 4);
  if (lLength < 6 || pStart + lLength > pLimit)
    return std::nullopt;
  TBlock lBlock;
  lBlock.Start = pStart;
  lBlock.End = pStart + lLength;
  qsizetype lKeyEnd = lBlock.End;
  lBlock.Key = ReadText(pData, pStart + 6, lKeyEnd);
  lBlock.ValueStart = std::min(Align4(lKeyEnd), lBlock.End);
  // Text values count characters, binary ones bytes.
  const qsizetype lValueBytes = lType == 1 ? qsizetype(lValueLength) * 2 : lValueLength;
  lBlock.ValueBytes = std::min(lValueBytes, lBlock.End - lBlock.ValueStart);
  lBlock.ChildrenStart = std::min(Align4(lBlock.ValueStart + lBlock.ValueBytes), lBlock.End);
  return lBlock;
}

QList<TBlock> Children(const QByteArray& pData, const TBlock& pParent)
{
  QList<TBlock> lChildren;
  qsizetype lStart = pParent.ChildrenStart;
  while (auto lChild = ReadBlock(pData, lStart, pParent.End)) {
    lChildren.append(*lChild);
    lStart = Align4(lChild->End);
  }
  return lChildren;
}

std::optional<TBlock> Child(const QByteArray& pData, const TBlock& pParent, QStringView pKey)
{
  for (const TBlock& lChild : Children(pData, pParent))
    if (lChild.Key.compare(pKey, Qt::CaseInsensitive) == 0)
      return lChild;
  return std::nullopt;
}

// A string value: its text up to the first NUL.
QString TextValue(const QByteArray& pData, const TBlock& pBlock)
{
  if (pBlock.ValueBytes == 0)
    return QString();
  qsizetype lEnd = pBlock.End;
  return ReadText(pData, pBlock.ValueStart, lEnd);
}

// The string table of the first translation; the first table when there is no
// translation list.
std::optional<TBlock> StringTable(const QByteArray& pData, const TBlock& pRoot)
{
  const auto lStringFileInfo = Child(pData, pRoot, u"StringFileInfo");
  if (!lStringFileInfo)
    return std::nullopt;
  const auto lVarFileInfo = Child(pData, pRoot, u"VarFileInfo");
  const auto lTranslation = lVarFileInfo ? Child(pData, *lVarFileInfo, u"Translation") : std::nullopt;
  if (lTranslation && lTranslation->ValueBytes >= 4) {
    const QString lKey = QStringLiteral("%1%2")
                             .arg(Word(pData, lTranslation->ValueStart), 4, 16, QLatin1Char('0'))
                             .arg(Word(pData, lTranslation->ValueStart + 2), 4, 16, QLatin1Char('0'));
    return Child(pData, *lStringFileInfo, lKey);
  }
  const QList<TBlock> lTables = Children(pData, *lStringFileInfo);
  return lTables.isEmpty() ? std::nullopt : std::optional<TBlock>(lTables.first());
}

void ReadStrings(const QByteArray& pData, const TBlock& pTable, TVersion::TFileVersionInfo& pInfo)
{
  const auto lValue = [&](QStringView pName) {
    const auto lString = Child(pData, pTable, pName);
    return lString ? TextValue(pData, *lString) : QString();
  };
  pInfo.CompanyName = lValue(u"CompanyName");
  pInfo.FileDescription = lValue(u"FileDescription");
  pInfo.FileVersion = lValue(u"FileVersion").replace(QStringLiteral(", "), QStringLiteral("."));
  pInfo.InternalName = lValue(u"InternalName");
  pInfo.LegalCopyRight = lValue(u"LegalCopyRight");
  pInfo.LegalTradeMarks = lValue(u"LegalTradeMarks");
  pInfo.OriginalFileName = lValue(u"OriginalFileName");
  pInfo.ProductName = lValue(u"ProductName");
  pInfo.ProductVersion = lValue(u"ProductVersion");
  pInfo.Comments = lValue(u"Comments");
  pInfo.SpecialBuildStr = lValue(u"SpecialBuild");
  pInfo.PrivateBuildStr = lValue(u"PrivateBuild");
}

QString DriverFunction(uint32_t pSubtype)
{
  static const char* const cNames[] = {"Unknown Driver",    "Printer Driver", "Keyboard Driver",      "Language Driver",
                                       "Display Driver",    "Mouse Driver",   "Network Driver",       "System Driver",
                                       "InstallableDriver", "Sound Driver",   "Communications Driver"};
  return pSubtype < std::size(cNames) ? QString::fromLatin1(cNames[pSubtype]) : QString();
}

QString FontFunction(uint32_t pSubtype)
{
  static const char* const cNames[] = {"Unknown Font", "Raster Font", "Vector Font", "Truetype Font"};
  return pSubtype < std::size(cNames) ? QString::fromLatin1(cNames[pSubtype]) : QString();
}

QString FileFunction(uint32_t pType, uint32_t pSubtype)
{
  switch (pType) {
  case 0: return QStringLiteral("Unknown");
  case 1: return QStringLiteral("Application");
  case 2: return QStringLiteral("DLL");
  case 3: return DriverFunction(pSubtype);
  case 4: return FontFunction(pSubtype);
  case 5:
    return QStringLiteral("Virtual Defice Identifier = ") +
           QStringLiteral("%1").arg(pSubtype, 8, 16, QLatin1Char('0')).toUpper();
  case 7: return QStringLiteral("Static-link Library");
  default: return QString();
  }
}

// VS_FIXEDFILEINFO: the flags and the file function.
void ReadFixedInfo(const QByteArray& pData, const TBlock& pRoot, TVersion::TFileVersionInfo& pInfo)
{
  if (pRoot.ValueBytes < 52 || DWord(pData, pRoot.ValueStart) != cFixedFileInfoSignature)
    return;
  const uint32_t lMask = DWord(pData, pRoot.ValueStart + 24);
  const uint32_t lFlags = DWord(pData, pRoot.ValueStart + 28) & lMask;
  pInfo.DebugBuild = lFlags & 0x01;
  pInfo.PreRelease = lFlags & 0x02;
  pInfo.Patched = lFlags & 0x04;
  pInfo.PrivateBuild = lFlags & 0x08;
  pInfo.InfoInferred = lFlags & 0x10;
  pInfo.SpecialBuild = lFlags & 0x20;
  pInfo.FileFunction = FileFunction(DWord(pData, pRoot.ValueStart + 36), DWord(pData, pRoot.ValueStart + 40));
}

TVersion::TFileVersionInfo ParseVersionResource(const QByteArray& pData)
{
  TVersion::TFileVersionInfo lInfo;
  const auto lRoot = ReadBlock(pData, 0, pData.size());
  if (!lRoot)
    return lInfo;
  ReadFixedInfo(pData, *lRoot, lInfo);
  if (const auto lTable = StringTable(pData, *lRoot))
    ReadStrings(pData, *lTable, lInfo);
  return lInfo;
}

TVersion::TFileVersionInfo ReadFrom(const TByteSource& pSource)
{
  TPEImage lImage(pSource);
  if (!lImage.Load())
    return TVersion::TFileVersionInfo();
  return ParseVersionResource(lImage.ReadVersionResource());
}

} // namespace

TVersion::TFileVersionInfo ReadPEFileVersionInfo(const QString& pPath)
{
  const std::unique_ptr<TDescriptorSource> lSource = OpenSource(pPath);
  if (!lSource)
    return TVersion::TFileVersionInfo();
  return ReadFrom(*lSource);
}

TVersion::TFileVersionInfo ReadPEFileVersionInfo(const QByteArray& pFile)
{
  return ReadFrom(TMemorySource(pFile));
}

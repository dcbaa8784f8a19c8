/*
 * Looks up an icon by name and size in the theme folders on disk and decodes it into a square
 * image. LoadIcon asks FindIconFile for a path and then reads it through ReadBoundedImage.
 * FindIconFile walks the chain of themes: Theme parses and caches each index, FindInTheme picks
 * the best folder, and FolderHolds answers from cached listings. FindIconFile takes fLock for the
 * whole search and the helpers below it rely on that, while decoding runs after the lock is
 * released.
 */
#include "shellitems/Qiv.Shell.IconTheme.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <climits>
#include <fcntl.h>

namespace {

constexpr qint64 cMaxIndexSize = 1024 * 1024;
constexpr qint64 cMaxIconFileSize = 4 * 1024 * 1024;
// Themes asked at most along one Inherits chain (a theme that inherits itself ends there).
constexpr int cMaxThemeChain = 16;

// How a folder's nominal size is compared with the size asked for; Theme maps a missing or unknown
// Type to Threshold.
enum class TFolderType { Fixed, Scalable, Threshold };

// One sub-folder named by the Directories key of an index, with its size rules in pixels. Theme
// keeps Size above zero.
struct TIconFolder
{
  QString Name;
  int Size = 0;
  int MinSize = 0;
  int MaxSize = 0;
  int Threshold = 2;
  TFolderType Type = TFolderType::Threshold;

  // Tells whether the folder serves pSize without a fallback. A Threshold folder with Size 48 and
  // Threshold 2 accepts 46 to 50, both ends included.
  bool MatchesSize(int pSize) const
  {
    switch (Type) {
    case TFolderType::Fixed: return Size == pSize;
    case TFolderType::Scalable: return MinSize <= pSize && pSize <= MaxSize;
    case TFolderType::Threshold: return Size - Threshold <= pSize && pSize <= Size + Threshold;
    }
    return false;
  }
  // How many pixels pSize lies outside the folder's range, 0 inside it. For Threshold the result
  // depends on Theme having set MinSize and MaxSize to Size minus and plus Threshold: with 48 and
  // 2, asking for 40 gives 46 - 40 = 6 and asking for 60 gives 60 - 50 = 10.
  int Distance(int pSize) const
  {
    switch (Type) {
    case TFolderType::Fixed: return std::abs(Size - pSize);
    case TFolderType::Scalable: return pSize < MinSize ? MinSize - pSize : (pSize > MaxSize ? pSize - MaxSize : 0);
    case TFolderType::Threshold:
      return pSize < Size - Threshold ? MinSize - pSize : (pSize > Size + Threshold ? pSize - MaxSize : 0);
    }
    return INT_MAX;
  }
};

// The order is the precedence: the user's folders come before the system's, and Theme takes the
// first index it can read. Relative entries of XDG_DATA_DIRS are dropped.
QStringList IconBaseFolders()
{
  QStringList lFolders{DataHomeFolder() + QStringLiteral("/icons"),
                       EnvironmentPath("HOME") + QStringLiteral("/.icons")};
  QString lDataDirs = EnvironmentPath("XDG_DATA_DIRS");
  if (lDataDirs.isEmpty())
    lDataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& lDir : lDataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (lDir.startsWith(QLatin1Char('/')))
      lFolders.append(WithoutTrailingDelimiter(lDir) + QStringLiteral("/icons"));
  return lFolders;
}

// Opening and reading go through one descriptor, so the limit applies to the very file that was
// opened. False covers both a failed open and a failed read.
bool ReadSmallFile(const QString& pPath, qint64 pLimit, QByteArray& pContent)
{
  const QByteArray lName = EncodeFileName(pPath);
  const TDescriptor lFile(OpenRegularFileAt(AT_FDCWD, lName.constData()));
  return lFile.Get() >= 0 && ReadRegularFile(lFile.Get(), pLimit, pContent);
}

// The groups of a desktop-entry style file: group name -> key -> value.
QHash<QString, QHash<QString, QString>> ParseIniGroups(const QByteArray& pContent)
{
  QHash<QString, QHash<QString, QString>> lGroups;
  // Keys that stand before the first group header land in the group with the empty name.
  QString lGroup;
  for (const QByteArray& lRawLine : pContent.split('\n')) {
    const QString lLine = QString::fromUtf8(lRawLine).trimmed();
    if (lLine.isEmpty() || lLine.startsWith(QLatin1Char('#')))
      continue;
    if (lLine.startsWith(QLatin1Char('[')) && lLine.endsWith(QLatin1Char(']'))) {
      lGroup = lLine.mid(1, lLine.size() - 2);
      continue;
    }
    // The first "=" splits the line, so a value may contain more of them. Lines without one, or
    // with nothing before it, are ignored, and a repeated key keeps its last value.
    const qsizetype lEquals = lLine.indexOf(QLatin1Char('='));
    if (lEquals > 0)
      lGroups[lGroup].insert(lLine.left(lEquals).trimmed(), lLine.mid(lEquals + 1).trimmed());
  }
  return lGroups;
}

} // namespace

// One theme merged over the base folders: several roots may supply files, but Folders and Inherits
// come from a single index.theme.
struct TQivIconTheme::TThemeData
{
  QStringList Roots; // the theme's folder in each base folder that has it
  QList<TIconFolder> Folders;
  QStringList Inherits;
};

TQivIconTheme::TQivIconTheme(QString pThemeName)
    : fThemeName(pThemeName.isEmpty() ? QStringLiteral("Adwaita") : std::move(pThemeName))
{
}

TQivIconTheme::~TQivIconTheme() = default;

namespace {
// Guards sDefaultThemeName, which Instance copies once, when it makes the theme. A name set after
// that first call does not reach the existing instance.
std::mutex sDefaultLock;
QString sDefaultThemeName;
} // namespace

TQivIconTheme& TQivIconTheme::Instance()
{
  // Icons are looked up by work items that may still run while the process ends: the theme
  // is made once and never destroyed, so that no exit handler frees it under them.
  static TQivIconTheme& sInstance = *new TQivIconTheme([] {
    std::lock_guard lGuard(sDefaultLock);
    return sDefaultThemeName;
  }());
  return sInstance;
}

void TQivIconTheme::SetDefaultThemeName(const QString& pThemeName)
{
  std::lock_guard lGuard(sDefaultLock);
  sDefaultThemeName = pThemeName;
}

// The three caches go together because fFound is derived from the other two. The lock also keeps a
// running search from losing the TThemeData it points to.
void TQivIconTheme::ResetCaches()
{
  std::lock_guard lGuard(fLock);
  fThemes.clear();
  fFolderNames.clear();
  fFound.clear();
}

// Does not return null: a theme that is nowhere on disk gets an entry without roots or folders.
// The pointer stays valid when fThemes grows, since the hash holds shared pointers, and ends with
// ResetCaches.
const TQivIconTheme::TThemeData* TQivIconTheme::Theme(const QString& pName) const
{
  if (const auto lFound = fThemes.constFind(pName); lFound != fThemes.constEnd())
    return lFound->get();
  auto lTheme = std::make_shared<TThemeData>();
  bool lIndexRead = false;
  // Names also come from the Inherits line of an index, so one that could lead out of the base
  // folder is not looked up.
  if (!pName.contains(QLatin1Char('/')) && pName != QStringLiteral("..") && pName != QStringLiteral("."))
    for (const QString& lBase : IconBaseFolders()) {
      const QString lRoot = lBase + QLatin1Char('/') + pName;
      if (!PathExists(lRoot, TItemKind::Folder))
        continue;
      lTheme->Roots.append(lRoot);
      QByteArray lIndex;
      // Later base folders still add their root after an index was read, but their own index is
      // ignored. If reading fails, the next base folder gets its chance.
      if (lIndexRead || !ReadSmallFile(lRoot + QStringLiteral("/index.theme"), cMaxIndexSize, lIndex))
        continue;
      lIndexRead = true;
      const auto lGroups = ParseIniGroups(lIndex);
      const auto lHeader = lGroups.value(QStringLiteral("Icon Theme"));
      lTheme->Inherits = lHeader.value(QStringLiteral("Inherits")).split(QLatin1Char(','), Qt::SkipEmptyParts);
      for (const QString& lName :
           lHeader.value(QStringLiteral("Directories")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto lKeys = lGroups.value(lName);
        // Folders made for another display scale are left out; a missing Scale counts as 1.
        if (lKeys.value(QStringLiteral("Scale"), QStringLiteral("1")) != QStringLiteral("1"))
          continue;
        TIconFolder lFolder;
        lFolder.Name = lName.trimmed();
        // A missing or non-numeric Size becomes 0 and drops the folder in the check below.
        lFolder.Size = lKeys.value(QStringLiteral("Size")).toInt();
        if (lFolder.Size <= 0 || lFolder.Name.contains(QStringLiteral("..")))
          continue;
        lFolder.MinSize = lKeys.value(QStringLiteral("MinSize"), QString::number(lFolder.Size)).toInt();
        lFolder.MaxSize = lKeys.value(QStringLiteral("MaxSize"), QString::number(lFolder.Size)).toInt();
        lFolder.Threshold = lKeys.value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
        const QString lType = lKeys.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
        lFolder.Type = lType == QStringLiteral("Fixed")      ? TFolderType::Fixed
                       : lType == QStringLiteral("Scalable") ? TFolderType::Scalable
                                                             : TFolderType::Threshold;
        // Replaces any MinSize and MaxSize of the index, because Distance measures from these two:
        // Size 48 with Threshold 2 gives 46 and 50.
        if (lFolder.Type == TFolderType::Threshold) {
          lFolder.MinSize = lFolder.Size - lFolder.Threshold;
          lFolder.MaxSize = lFolder.Size + lFolder.Threshold;
        }
        lTheme->Folders.append(lFolder);
      }
    }
  // Themes that were not found are cached too, so the disk is not searched for them again.
  return fThemes.insert(pName, lTheme)->get();
}

// Lists the folder on first use and answers from memory afterwards, so files added later stay
// unseen until ResetCaches. A missing folder is remembered as an empty list.
bool TQivIconTheme::FolderHolds(const QString& pFolder, const QString& pFile) const
{
  auto lFound = fFolderNames.constFind(pFolder);
  if (lFound == fFolderNames.constEnd()) {
    auto lNames = std::make_shared<QStringList>();
    ListFolder(pFolder, TFollowLinks::Yes, [&lNames](int, const char* pName, unsigned char) {
      lNames->append(DecodeFileName(pName));
      return true;
    });
    // The binary search below needs the names in this order.
    std::sort(lNames->begin(), lNames->end());
    lFound = fFolderNames.insert(pFolder, lNames);
  }
  return std::binary_search((*lFound)->cbegin(), (*lFound)->cend(), pFile);
}

// Goes through folders in index order, then roots, then .png before .svg, and returns at the first
// folder that matches the size. Otherwise the smallest distance wins, and on a tie the earlier
// find stays: for size 24, fixed folders of 16 and 32 are both 8 away, so the one listed first is
// used.
QString TQivIconTheme::FindInTheme(const TThemeData& pTheme, const QString& pIconName, int pSize) const
{
  static const QString cExtensions[] = {QStringLiteral(".png"), QStringLiteral(".svg")};
  QString lClosest;
  int lClosestDistance = INT_MAX;
  for (const TIconFolder& lFolder : pTheme.Folders)
    for (const QString& lRoot : pTheme.Roots) {
      const QString lPath = lRoot + QLatin1Char('/') + lFolder.Name;
      for (const QString& lExtension : cExtensions) {
        if (!FolderHolds(lPath, pIconName + lExtension))
          continue;
        const QString lFile = lPath + QLatin1Char('/') + pIconName + lExtension;
        if (lFolder.MatchesSize(pSize))
          return lFile;
        if (const int lDistance = lFolder.Distance(pSize); lDistance < lClosestDistance) {
          lClosestDistance = lDistance;
          lClosest = lFile;
        }
      }
    }
  return lClosest;
}

QString TQivIconTheme::FindIconFile(const QString& pIconName, int pSize) const
{
  if (pIconName.isEmpty() || pIconName.contains(QLatin1Char('/')))
    return {};
  std::lock_guard lGuard(fLock);
  // The size is part of the key because the same name can lead to different files at different
  // sizes.
  const QPair<QString, int> lKey(pIconName, pSize);
  if (const auto lFound = fFound.constFind(lKey); lFound != fFound.constEnd())
    return *lFound;
  QStringList lChain{fThemeName};
  QSet<QString> lAsked;
  QString lResult;
  // Parents are appended at the end, so themes are asked breadth first. The search stops at the
  // first theme that has the icon, even if a later one has a better size. Repeated names use up
  // places of the limit as well.
  for (int i = 0; i < lChain.size() && i < cMaxThemeChain && lResult.isEmpty(); ++i) {
    const QString lName = lChain.at(i).trimmed();
    if (lAsked.contains(lName))
      continue;
    lAsked.insert(lName);
    const TThemeData* lTheme = Theme(lName);
    lResult = FindInTheme(*lTheme, pIconName, pSize);
    lChain.append(lTheme->Inherits);
    // Tested after the parents were appended, so it holds when nothing is left to ask: if A
    // inherits B and B inherits nothing, hicolor is added after B.
    if (i + 1 == lChain.size() && !lAsked.contains(QStringLiteral("hicolor")))
      lChain.append(QStringLiteral("hicolor"));
  }
  // A miss is stored as an empty string and is answered from the cache next time.
  fFound.insert(lKey, lResult);
  return lResult;
}

QImage TQivIconTheme::LoadIcon(const QString& pIconName, int pSize) const
{
  const QString lFile = FindIconFile(pIconName, pSize);
  if (lFile.isEmpty() || pSize <= 0)
    return {};
  const QImage lImage = ReadBoundedImage(lFile, cMaxIconFileSize, pSize);
  // A null image stays null through the conversion.
  if (lImage.isNull() || (lImage.width() == pSize && lImage.height() == pSize))
    return lImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A smaller picture is scaled up to the edge, and any picture centred on a square.
  const QImage lScaled = lImage.scaled(pSize, pSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // A new QImage has undefined pixels, so it must be filled before drawing. A 16 × 8 picture asked
  // for at 32 becomes 32 × 16 and is drawn 8 pixels from the top.
  QImage lSquare(pSize, pSize, QImage::Format_ARGB32_Premultiplied);
  lSquare.fill(Qt::transparent);
  QPainter lPainter(&lSquare);
  lPainter.drawImage((pSize - lScaled.width()) / 2, (pSize - lScaled.height()) / 2, lScaled);
  // The painter has to let go of the image before it is handed back.
  lPainter.end();
  return lSquare;
}

// The file is read into memory first, so pLimit is enforced before the decoder sees a byte.
QImage ReadBoundedImage(const QString& pPath, qint64 pLimit, int pSize)
{
  QByteArray lContent;
  if (!ReadSmallFile(pPath, pLimit, lContent))
    return {};
  // The buffer refers to lContent without copying it, so lContent must outlive the reader.
  QBuffer lBuffer(&lContent);
  lBuffer.open(QIODevice::ReadOnly);
  QImageReader lReader(&lBuffer);
  if (pPath.endsWith(QStringLiteral(".svg")))
    lReader.setFormat("svg");
  // The size is known before the pixels are decoded, so the reader can scale while it reads: 512 ×
  // 256 with pSize 48 gives 48 × 24. If the format does not tell its size, the image keeps its
  // own.
  const QSize lOwn = lReader.size();
  // Drawings are made at the edge asked for; pictures only ever scaled down.
  if (pSize > 0 && lOwn.isValid() && (lOwn.width() > pSize || lOwn.height() > pSize || lReader.format() == "svg"))
    lReader.setScaledSize(lOwn.scaled(pSize, pSize, Qt::KeepAspectRatio));
  return lReader.read();
}

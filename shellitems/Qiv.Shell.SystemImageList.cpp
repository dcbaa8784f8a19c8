/*
 * Turns extensions, paths and shell items into icon numbers, and numbers into pictures of a wanted
 * edge. A lookup reduces its input to a TIconKey, and TIconNumbers hands out that key's position
 * in a list that only grows. Drawing goes the other way: Image gets the key back, DrawIcon tries
 * the theme, then the bundled drawings, and paints the emblems on top. Three process-wide stores,
 * each with its own lock, serve all instances. An extension lookup takes the TIconNumbers lock
 * while holding the TIndexCache lock, so nothing may take the two in reverse order.
 */
#include "shellitems/Qiv.Shell.SystemImageList.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.FileTypes.h"
#include "shellitems/Qiv.Shell.IconTheme.h"

#include <QHash>
#include <QImageReader>
#include <QList>
#include <QMimeDatabase>
#include <QPainter>
#include <array>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// The made-up folder of lookups by extension (the test drive: "/" stands for the drive).
const QString cTestDrive = QStringLiteral("/");
const QString cFolderIconName = QStringLiteral("folder");
const QString cOpenFolderIconName = QStringLiteral("folder-open");
const QString cLinkEmblemName = QStringLiteral("emblem-symbolic-link");
const QString cUnreadableEmblemName = QStringLiteral("emblem-unreadable");
constexpr int cMinSharedWidth = 16;
constexpr int cMaxSharedWidth = 256;

struct TIconKey
{
  QString Name;
  QString GenericName;
  uint8_t Emblems = ieNone;
  // The text that decides whether two icons share a number. The emblems are part of it, so a plain
  // folder ("folder||0") and a link to a folder ("folder||1") have different numbers.
  QString Text() const { return Name + u'|' + GenericName + u'|' + QString::number(Emblems); }
};

// The numbers handed out: one per icon name, generic name and emblems.
class TIconNumbers
{
public:
  // The number is the key's index in fKeys. Search, append and insert happen under one hold of the
  // lock, so two threads asking for the same new key cannot get two numbers.
  int NumberOf(const TIconKey& pKey)
  {
    std::lock_guard lGuard(fLock);
    const QString lText = pKey.Text();
    if (const auto lFound = fByText.constFind(lText); lFound != fByText.constEnd())
      return *lFound;
    fKeys.append(pKey);
    return *fByText.insert(lText, int(fKeys.size() - 1));
  }
  // Copies the key out under the lock, because an append on another thread may move the list's
  // storage. Returns false and leaves pKey alone for -1 and for numbers not handed out yet.
  bool KeyOf(int pNumber, TIconKey& pKey)
  {
    std::lock_guard lGuard(fLock);
    if (pNumber < 0 || pNumber >= fKeys.size())
      return false;
    pKey = fKeys.at(pNumber);
    return true;
  }

private:
  std::mutex fLock;
  QList<TIconKey> fKeys;
  QHash<QString, int> fByText;
};

// Declared early because Numbers() needs it for its first entry. It must not call Numbers()
// itself, since that would re-enter the static while it is being initialised.
TIconKey UnknownFileKey();

TIconNumbers& Numbers()
{
  // The caches here are used by work items that may still run while the process ends: they
  // are made once and never destroyed, so that no exit handler frees them under those items.
  // Number 0 is the unknown file's icon, whatever is asked for first: to the file groups 0
  // means "no icon of its own", and a type that happened to be asked for first would
  // otherwise lose its icon there.
  static TIconNumbers& sNumbers = []() -> TIconNumbers& {
    auto* lNumbers = new TIconNumbers;
    lNumbers->NumberOf(UnknownFileKey());
    return *lNumbers;
  }();
  return sNumbers;
}

// The number of each lookup key (a made-up path), -1 included.
class TIndexCache
{
public:
  // pLookUp runs with fLock held, so each key is looked up once and other callers wait for the
  // result. The lock is not recursive: a lookup that called Get on this cache again would
  // deadlock.
  template <class F>
  int Get(const QString& pKey, F pLookUp)
  {
    std::lock_guard lGuard(fLock);
    if (const auto lFound = fIndexes.constFind(pKey); lFound != fIndexes.constEnd())
      return *lFound;
    return *fIndexes.insert(pKey, pLookUp());
  }

private:
  std::mutex fLock;
  QHash<QString, int> fIndexes;
};

TIndexCache& IndexCache()
{
  static TIndexCache& sCache = *new TIndexCache; // never destroyed: see Numbers
  return sCache;
}

// Pictures by icon name (or number, for composed ones) and edge.
class TPictureCache
{
public:
  // A null picture is stored like any other, so a name the theme lacks is searched for once per
  // edge and not at every paint.
  template <class F>
  QImage Get(const QString& pKey, int pEdge, F pDraw)
  {
    {
      std::lock_guard lGuard(fLock);
      if (const auto lFound = fPictures.constFind({pKey, pEdge}); lFound != fPictures.constEnd())
        return *lFound;
    }
    // Drawn outside the lock: two threads may draw one picture, the first kept.
    const QImage lImage = pDraw();
    std::lock_guard lGuard(fLock);
    // Looks again under the lock: value() gives the picture another thread stored meanwhile, or
    // lImage when there is none.
    return *fPictures.insert({pKey, pEdge}, fPictures.value({pKey, pEdge}, lImage));
  }

private:
  std::mutex fLock;
  QHash<QPair<QString, int>, QImage> fPictures;
};

TPictureCache& Pictures()
{
  static TPictureCache& sPictures = *new TPictureCache; // never destroyed: see Numbers
  return sPictures;
}

QImage BundledDrawing(const QString& pName, int pEdge)
{
  // The ":bundled:" prefix keeps these keys apart from theme icons, which are stored under their
  // bare name; "folder" exists as both.
  return Pictures().Get(QStringLiteral(":bundled:") + pName, pEdge, [&] {
    // the program's own drawings, from its resources
    QImageReader lReader(QStringLiteral(":/qiv/shell/icons/") + pName + QStringLiteral(".svg"), "svg");
    // Setting the size before read() renders the vector drawing at the wanted edge instead of
    // scaling finished pixels.
    lReader.setScaledSize(QSize(pEdge, pEdge));
    return lReader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  });
}

QImage ThemeIcon(const QString& pName, int pEdge)
{
  if (pName.isEmpty())
    return {};
  return Pictures().Get(pName, pEdge, [&] { return TQivIconTheme::Instance().LoadIcon(pName, pEdge); });
}

bool IsFolderIconName(const QString& pName)
{
  // Matches by prefix, so names such as "folder-open" and "folder-music" also fall back to the
  // bundled folder and not to the file drawing.
  return pName.startsWith(cFolderIconName) || pName == QStringLiteral("inode-directory");
}

// Tries the exact name, then the generic one, then a bundled drawing, each at the full edge.
// Without emblems the base picture is returned as it is.
QImage DrawIcon(const TIconKey& pKey, int pEdge)
{
  QImage lBase = ThemeIcon(pKey.Name, pEdge);
  if (lBase.isNull())
    lBase = ThemeIcon(pKey.GenericName, pEdge);
  if (lBase.isNull())
    lBase = BundledDrawing(IsFolderIconName(pKey.Name) ? QStringLiteral("folder") : QStringLiteral("file"), pEdge);
  if (pKey.Emblems == ieNone || lBase.isNull())
    return lBase;
  // Painting detaches lImage from the shared data of the cached base, so the plain icon in the
  // cache stays free of emblems.
  QImage lImage = lBase.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter lPainter(&lImage);
  // Half the icon's edge but at least 8 pixels: a 32 pixel icon gets 16 pixel emblems at (0,16)
  // and (16,16). Below an edge of 16 the two emblems overlap.
  const int lEmblemEdge = std::max(8, pEdge / 2);
  auto lEmblem = [lEmblemEdge](const QString& pThemeName, const QString& pBundledName) {
    const QImage lTheme = ThemeIcon(pThemeName, lEmblemEdge);
    return lTheme.isNull() ? BundledDrawing(pBundledName, lEmblemEdge) : lTheme;
  };
  // the link at the bottom left, the missing right at the bottom right
  if (pKey.Emblems & ieLink)
    lPainter.drawImage(0, pEdge - lEmblemEdge, lEmblem(cLinkEmblemName, QStringLiteral("emblem-link")));
  if (pKey.Emblems & ieUnreadable)
    lPainter.drawImage(pEdge - lEmblemEdge, pEdge - lEmblemEdge,
                       lEmblem(cUnreadableEmblemName, QStringLiteral("emblem-unreadable")));
  lPainter.end();
  return lImage;
}

TIconKey KeyOfMimeType(const QMimeType& pType)
{
  // Gives a directory type the same key as a folder found by its status, so both ways lead to one
  // number.
  if (pType.name() == QStringLiteral("inode/directory"))
    return {cFolderIconName, QString(), ieNone};
  return {pType.iconName(), pType.genericIconName(), ieNone};
}

QMimeType MimeTypeOfName(const QString& pName)
{
  // Matches by name only and never opens the file, so made-up names work too. A name that matches
  // nothing gets the database's default type, not an invalid one.
  return QMimeDatabase().mimeTypeForFile(pName, QMimeDatabase::MatchExtension);
}

TIconKey UnknownFileKey()
{
  return KeyOfMimeType(MimeTypeOfName(QStringLiteral("test.lxvbf_unknown_extension")));
}

QString ExtensionOf(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(u'/');
  const qsizetype lDot = pPath.lastIndexOf(u'.');
  // A dot counts only after the last slash: "/a.b/c" has no extension, "/a/b.tar.gz" gives ".gz".
  // With neither character both positions are -1 and the result is empty.
  return lDot > lSlash ? pPath.mid(lDot) : QString();
}

// The icon of the special folders the desktop draws with icons of their own.
QString SpecialFolderIconName(TQivShellFolder pFolder)
{
  switch (pFolder) {
  case SF_PROFILE: return QStringLiteral("user-home");
  case SF_DESKTOP:
  case SF_DESKTOPDIRECTORY: return QStringLiteral("user-desktop");
  case SF_PERSONAL: return QStringLiteral("folder-documents");
  case SF_DOWNLOADS: return QStringLiteral("folder-download");
  case SF_MY_MUSIC: return QStringLiteral("folder-music");
  case SF_MYPICTURES: return QStringLiteral("folder-pictures");
  case SF_MY_VIDEOS: return QStringLiteral("folder-videos");
  case SF_TEMPLATES: return QStringLiteral("folder-templates");
  case SF_BITBUCKET: return QStringLiteral("user-trash");
  case SF_DRIVES: return QStringLiteral("computer");
  default: return {};
  }
}

} // namespace

int NominalPixels(TQivImageListSize pSize)
{
  // Indexed by the enum's value, so the order must follow TQivImageListSize: large, small, extra
  // large, system small, jumbo, free-scaled. A value outside the enum makes at() throw.
  static constexpr std::array<int, 6> cPixels{32, 16, 48, 16, 256, -1};
  return cPixels.at(size_t(pSize));
}

TQivSystemImageList::TQivSystemImageList(int pHeight, TQivImageListSize pSize)
    : fSize(pSize)
    , fEdge(std::clamp(pHeight, 1, 1024))
{
}

TQivSystemImageList::TQivSystemImageList(TQivImageListSize pSize)
    : fSize(pSize)
    , fEdge(NominalPixels(pSize == si_FreeScaled ? si_SysSmall : pSize))
{
}

std::unique_ptr<TQivSystemImageList> TQivSystemImageList::CreateScaled(TQivImageListSize pSize, int pDestPPI)
{
  if (pSize == si_FreeScaled)
    throw EArgumentException(QStringLiteral("Use different constructor to create a freescaled imageList."));
  constexpr int cScreenPPI = 96;
  // si_Large takes the scaled path even at 96, which gives it an edge of 32 but the class
  // si_FreeScaled.
  if (pDestPPI == cScreenPPI && pSize != si_Large)
    return std::make_unique<TQivSystemImageList>(pSize);
  // Scaled lists draw from the free-scaled source; the small class keeps its own when it
  // is made smaller.
  TQivImageListSize lSource = si_FreeScaled;
  // A small list never gets here at 96, so this separates smaller from larger: at 144 it has an
  // edge of 24 and the class si_Large.
  if (pSize == si_Small)
    lSource = pDestPPI < cScreenPPI ? si_SysSmall : si_Large;
  // Adding half the divisor rounds to the nearest pixel: 16 at 100 gives (1600 + 48) / 96 = 17.
  // The 64-bit product cannot overflow.
  const int lEdge = int((int64_t(NominalPixels(pSize)) * pDestPPI + cScreenPPI / 2) / cScreenPPI);
  return std::make_unique<TQivSystemImageList>(lEdge, lSource);
}

void TQivSystemImageList::SetSize(TQivImageListSize pValue)
{
  fSize = pValue;
  // Returns to the nominal edge, so an edge set earlier by Scale is lost.
  fEdge = NominalPixels(pValue == si_FreeScaled ? si_SysSmall : pValue);
}

void TQivSystemImageList::Scale(int pPixels)
{
  if (pPixels == 0)
    pPixels = DefaultSize();
  // An unchanged edge also leaves the class alone: a si_Small list scaled to 16 stays si_Small,
  // although PixelsToSize(16) is si_SysSmall.
  if (pPixels == fEdge || pPixels < 0)
    return;
  if (fSize != si_FreeScaled)
    fSize = PixelsToSize(pPixels);
  fEdge = pPixels;
}

QImage TQivSystemImageList::Image(int pIconNumber) const
{
  TIconKey lKey;
  if (!Numbers().KeyOf(pIconNumber, lKey))
    return {};
  // The composed picture is cached under its number, with emblems already painted, apart from the
  // base picture stored under the icon name.
  return Pictures().Get(QStringLiteral(":number:") + QString::number(pIconNumber), fEdge,
                        [&] { return DrawIcon(lKey, fEdge); });
}

int TQivSystemImageList::DefaultSize()
{
  return NominalPixels(si_Small);
}

// Never gives si_Small, whose edge equals that of si_SysSmall. For example 16 gives si_SysSmall,
// 17 to 32 si_Large, 33 to 255 si_ExtraLarge and 256 si_Jumbo.
TQivImageListSize TQivSystemImageList::PixelsToSize(int pPixels)
{
  if (pPixels <= NominalPixels(si_SysSmall))
    return si_SysSmall;
  if (pPixels <= NominalPixels(si_Large))
    return si_Large;
  if (pPixels > NominalPixels(si_ExtraLarge) && pPixels >= NominalPixels(si_Jumbo))
    return si_Jumbo;
  return si_ExtraLarge;
}

TQivSystemImageList& TQivSystemImageList::GetInstance(TQivImageListSize pSize)
{
  // Must come before the array access: sInstances has five slots, and si_FreeScaled would index a
  // sixth.
  if (pSize == si_FreeScaled)
    return GetInstanceByWidth(cMinSharedWidth);
  static std::mutex sLock;
  static std::array<std::unique_ptr<TQivSystemImageList>, 5> sInstances;
  // Guards only the creation. The caller gets the one shared object, so SetSize or Scale on it
  // changes the size for every other holder.
  std::lock_guard lGuard(sLock);
  auto& lInstance = sInstances.at(size_t(pSize));
  if (!lInstance)
    lInstance = std::make_unique<TQivSystemImageList>(pSize);
  return *lInstance;
}

TQivSystemImageList& TQivSystemImageList::GetInstanceByWidth(int pWidth)
{
  int lWidth = std::clamp(pWidth, cMinSharedWidth, cMaxSharedWidth);
  // Widths 17 to 19 use the 16 pixel list, while 20 gets a list of its own; 300 has already been
  // clamped to 256.
  if (lWidth <= cMinSharedWidth + 3)
    lWidth = cMinSharedWidth;
  static std::mutex sLock;
  static std::array<std::unique_ptr<TQivSystemImageList>, cMaxSharedWidth + 1> sInstances;
  std::lock_guard lGuard(sLock);
  auto& lInstance = sInstances.at(size_t(lWidth));
  if (!lInstance)
    lInstance = std::make_unique<TQivSystemImageList>(lWidth, si_FreeScaled);
  return *lInstance;
}

int TQivSystemImageList::GetIndexFromExtension(const QString& pExtension, TQivImageListSize pSize, bool pOpened)
{
  QString lExtension = pExtension;
  if (!lExtension.isEmpty() && !lExtension.startsWith(u'.'))
    lExtension.prepend(u'.');
  // The key doubles as the file name whose type is looked up, so the extension must stay last.
  // "txt" with si_Small gives "/test10.txt" closed and "/test1-1.txt" opened; both lead to the
  // same icon number.
  const QString lKey = cTestDrive + QStringLiteral("test") + QString::number(int(pSize)) +
                       QString::number(pOpened ? -1 : 0) + lExtension;
  return IndexCache().Get(lKey, [&] { return Numbers().NumberOf(KeyOfMimeType(MimeTypeOfName(lKey))); });
}

int TQivSystemImageList::GetIndexFromPath(const QString& pFullPath, TQivImageListSize pSize, bool pOpened)
{
  return GetIndexFromPath(pFullPath, QMimeType(), pSize, pOpened);
}

int TQivSystemImageList::GetIndexFromPath(const QString& pFullPath, const QMimeType& pMimeType, TQivImageListSize pSize,
                                          bool pOpened)
{
  struct statx lStat;
  // Any failure of the status call lands here, not just a missing item. The answer then rests on
  // the path's text alone.
  if (StatPath(pFullPath, TFollowLinks::No, STATX_TYPE | STATX_MODE, lStat) != 0)
    return GetIndexFromPathByExt(pFullPath, pSize, pOpened);
  uint8_t lEmblems = ieNone;
  bool lFolder = S_ISDIR(lStat.stx_mode);
  if (S_ISLNK(lStat.stx_mode)) {
    lEmblems |= ieLink;
    struct statx lTarget;
    // Only the second, following call tells whether a link leads to a folder. When it fails, as
    // for a dangling link, the item counts as a file and goes by the link's own name.
    lFolder = StatPath(pFullPath, TFollowLinks::Yes, STATX_TYPE, lTarget) == 0 && S_ISDIR(lTarget.stx_mode);
  }
  // A folder must also be searchable to be listed; a dangling link is not unreadable.
  const int lAccess = AccessPath(pFullPath, lFolder ? R_OK | X_OK : R_OK);
  if (lAccess == EACCES || lAccess == EPERM)
    lEmblems |= ieUnreadable;
  TIconKey lKey;
  if (lFolder)
    lKey.Name = pOpened ? cOpenFolderIconName : cFolderIconName;
  else
    lKey = KeyOfMimeType(pMimeType.isValid() ? pMimeType : MimeTypeOfName(pFullPath));
  // Set last because the assignment from KeyOfMimeType replaces the whole key, emblems included.
  // An unreadable link carries both bits, 1 | 2 = 3.
  lKey.Emblems = lEmblems;
  return Numbers().NumberOf(lKey);
}

int TQivSystemImageList::GetIndexFromPathByExt(const QString& pPath, TQivImageListSize pSize, bool pOpened)
{
  if (!pPath.isEmpty() && pPath.endsWith(u'/'))
    return GetFolderIconNumber(pOpened);
  return GetIndexFromExtension(ExtensionOf(pPath), pSize, pOpened);
}

int TQivSystemImageList::GetIndexFromItemIdList(const Ref<IItemIdList>& pAbsoluteItemIdList, TQivImageListSize pSize,
                                                bool pOpened)
{
  if (!pAbsoluteItemIdList || pAbsoluteItemIdList->IsInvalid())
    return -1;
  const QString lPath = pAbsoluteItemIdList->Path();
  return lPath.isEmpty() ? -1 : GetIndexFromPath(lPath, pSize, pOpened);
}

int TQivSystemImageList::GetFolderIconNumber(bool pOpened)
{
  // One number for every later call, whatever its flag, as the first call made it.
  static const int sNumber = Numbers().NumberOf({pOpened ? cOpenFolderIconName : cFolderIconName, QString(), ieNone});
  return sNumber;
}

int TQivSystemImageList::GetUnknownFileIconNumber()
{
  // Comes to number 0: this name and the one in UnknownFileKey differ only before the dot, so both
  // give the key that Numbers() registers first.
  static const int sNumber = GetIndexFromExtension(QStringLiteral("lxvbf_unknown_extension"), si_Small, false);
  return sNumber;
}

int TQivSystemImageList::GetSpecialFolderIcon(TQivShellFolder pFolder) const
{
  const QString lPath = GetSpecialFolderPath(pFolder);
  const QString lName = SpecialFolderIconName(pFolder);
  // A folder with an icon name of its own gets its number whether or not lPath is empty. The
  // generic name makes a theme without, say, "user-trash" draw its plain folder.
  if (!lName.isEmpty())
    return Numbers().NumberOf({lName, cFolderIconName, ieNone});
  return lPath.isEmpty() ? -1 : GetIndexFromPath(lPath, fSize, false);
}

QString TQivSystemImageList::GetFileType(const QString& pExtension)
{
  return FileTypeOfExtension(pExtension);
}

QString TQivSystemImageList::IconNameOf(int pIconNumber)
{
  TIconKey lKey;
  return Numbers().KeyOf(pIconNumber, lKey) ? lKey.Name : QString();
}

uint8_t TQivSystemImageList::EmblemsOf(int pIconNumber)
{
  TIconKey lKey;
  return Numbers().KeyOf(pIconNumber, lKey) ? lKey.Emblems : uint8_t(ieNone);
}

int TQivSystemImageList::WithoutEmblems(int pIconNumber)
{
  TIconKey lKey;
  // An unknown number comes back unchanged, so -1 stays -1. Otherwise the plain key may be new,
  // and NumberOf then gives it a number.
  if (!Numbers().KeyOf(pIconNumber, lKey) || lKey.Emblems == ieNone)
    return pIconNumber;
  lKey.Emblems = ieNone;
  return Numbers().NumberOf(lKey);
}

QImage TQivSystemImageList::GetAsBitmap(int pIconNumber, int pHeight, int pWidth, TColor pBorderColor,
                                        TColor pBackgroundColor, bool pStretch) const
{
  const int lHeight = pHeight < 0 ? fEdge : pHeight;
  const int lWidth = pWidth < 0 ? fEdge : pWidth;
  // A null image cannot be painted on, so a size of 0 still makes a bitmap one pixel wide or high.
  QImage lBitmap(std::max(1, lWidth), std::max(1, lHeight), QImage::Format_ARGB32_Premultiplied);
  auto lColor = [](TColor pColor) {
    uint8_t lRed = 0, lGreen = 0, lBlue = 0;
    TColorHelper::GetRgbValues(pColor, lRed, lGreen, lBlue);
    return QColor(lRed, lGreen, lBlue);
  };
  lBitmap.fill(pBackgroundColor == clNone ? QColor(Qt::transparent) : lColor(pBackgroundColor));
  QPainter lPainter(&lBitmap);
  if (pStretch) {
    // drawn at the target's size, not a small picture blown up
    const TQivSystemImageList lSized(std::max(1, std::min(lWidth, lHeight)), fSize);
    lPainter.drawImage(QRect(0, 0, lWidth, lHeight), lSized.Image(pIconNumber));
  } else {
    const QImage lImage = Image(pIconNumber);
    // A 16 pixel icon in a 20 pixel bitmap starts at 2. An icon larger than the bitmap gets a
    // negative offset and is cropped around its centre; a null image draws nothing.
    lPainter.drawImage((lWidth - lImage.width()) / 2, (lHeight - lImage.height()) / 2, lImage);
  }
  if (pBorderColor != clNone) {
    lPainter.setPen(lColor(pBorderColor));
    lPainter.setBrush(Qt::NoBrush);
    lPainter.drawRect(QRect(QPoint(1, 1), QPoint(lWidth - 1, lHeight - 1)));
  }
  lPainter.end();
  return lBitmap;
}

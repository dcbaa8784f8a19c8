/*
 * Builds the program's icon collection and hands out image lists scaled for the window that asks.
 * The constructor publishes the single instance in QivResources, fills the collection and installs
 * itself as the source of custom path icons; the destructor takes these hooks back first. A
 * request made with a control goes to the control's window, whose pixel density sets the picture
 * size. Lists are cached where there is a place to keep them, and dark variants and the filter
 * overlay are added to the collection on first request and remembered by number.
 */
#include "gui/foundation/Qiv.UI.Resources.h"

#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Graphics.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Net.URL.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

// Set by the constructor and cleared by the destructor. A direct read may find null; Instance()
// makes the object on demand.
TQivResources* QivResources = nullptr;

namespace {

// The file groups' icons come from the small system image list: a mask goes by its
// extension, and what nothing is registered for shows the unknown file's icon.
class TSystemFileTypeIcons : public TInterfacedObject, public virtual IFileTypeIconSource
{
public:
  int GetIndexFromPathByExt(const QString& pExtension) override
  {
    return TQivSystemImageList::GetIndexFromPathByExt(pExtension, si_Small, false);
  }
  int GetUnknownFileIconNumber() override { return TQivSystemImageList::GetUnknownFileIconNumber(); }
};

// The source sizes of every drawn or themed entry.
constexpr std::array<int, 5> cResourceSourceSizes = {16, 24, 32, 48, 64};

// The light variants made together at the first dark-theme lookup, in this order.
constexpr std::array<int, 12> cStandardDarkModeSet = {
    TQivResources::cPlusSimpleIndex,      TQivResources::cMinusSimpleIndex,     TQivResources::cRecycleBinSimpleIndex,
    TQivResources::cArrowUpSimpleIndex,   TQivResources::cArrowDownSimpleIndex, TQivResources::cMenuDotsIndex,
    TQivResources::cWizardIndex,          TQivResources::cViewDetailsIndex,     TQivResources::cViewSmallIconsIndex,
    TQivResources::cViewMediumIconsIndex, TQivResources::cViewLargeIconsIndex,  TQivResources::cViewExtraLargeIndex};

// An entry with a picture of its own: a drawing of ours (Svg, a file of the resource) or a
// named icon of the installed theme (Theme; our plain drawing where the theme has none).
struct TResourceEntry
{
  // The position in the collection, counted from 0. It must be below cEntryCount, because
  // FillImageCollection indexes its lists with it, and unique, because a later row would replace
  // an earlier one.
  int Index;
  const char* Name;
  // Each row sets exactly one of Svg and Theme. Rows may share a drawing, as those from Bytes to
  // TB do.
  const char* Svg;
  const char* Theme;
};

// clang-format off
constexpr TResourceEntry cResourceEntries[] = {
    {1, "Delete", nullptr, "edit-delete"},
    {2, "Print", nullptr, "document-print"},
    {3, "Refresh", nullptr, "view-refresh"},
    {4, "Copy", nullptr, "edit-copy"},
    {5, "Cut", nullptr, "edit-cut"},
    {6, "Paste", nullptr, "edit-paste"},
    {7, "SortAscending", nullptr, "view-sort-ascending"},
    {8, "SortDescending", nullptr, "view-sort-descending"},
    {9, "ZoomIn", nullptr, "zoom-in"},
    {10, "ZoomOut", nullptr, "zoom-out"},
    {11, "Search", nullptr, "edit-find"},
    {12, "Filter", nullptr, "view-filter"},
    {13, "Options", nullptr, "preferences-system"},
    {14, "Export", nullptr, "document-save-as"},
    {15, "Mail", nullptr, "mail-send"},
    {16, "Schedule", nullptr, "appointment-new"},
    {17, "Open", nullptr, "document-open"},
    {18, "Save", nullptr, "document-save"},
    {19, "Undo", nullptr, "edit-undo"},
    {20, "Redo", nullptr, "edit-redo"},
    {21, "Help\\Contents", nullptr, "help-contents"},
    {22, "Help\\About", nullptr, "help-about"},
    {23, "Home", nullptr, "go-home"},
    {24, "Up", nullptr, "go-up"},
    {25, "Back", nullptr, "go-previous"},
    {26, "Forward", nullptr, "go-next"},
    {27, "Properties", nullptr, "document-properties"},
    {28, "Stop", nullptr, "process-stop"},
    {29, "Drive", nullptr, "drive-harddisk"},
    {30, "NetworkDrive", nullptr, "network-server"},
    {31, "RemovableDrive", nullptr, "drive-removable-media"},
    {32, "Computer", nullptr, "computer"},
    {33, "Folder\\New", nullptr, "folder-new"},
    {34, "Folder\\Open", nullptr, "folder-open"},
    {35, "Service\\Start", nullptr, "media-playback-start"},
    {36, "Service\\Pause", nullptr, "media-playback-pause"},
    {37, "Service\\Stop", nullptr, "media-playback-stop"},
    {38, "Service\\Neutral", "item", nullptr},
    {39, "Bytes", "item", nullptr},
    {40, "KB", "item", nullptr},
    {41, "MB", "item", nullptr},
    {42, "GB", "item", nullptr},
    {43, "TB", "item", nullptr},
    // the add and remove buttons of the pattern lists and of the pattern editor's rows
    {248, "AddPattern", "plus-simple", nullptr},
    {254, "RemovePattern", "minus-simple", nullptr},
    {TQivResources::cBalloonHelpIndex, "BalloonHelp", "balloon-help", nullptr},
    {TQivResources::cFolderIndex, "Folder", "folder", nullptr},
    {TQivResources::cMenuDotsIndex, "MenuDots", "menu-dots", nullptr},
    {TQivResources::cPlusSimpleIndex, "Plus_Simple", "plus-simple", nullptr},
    {TQivResources::cMinusSimpleIndex, "Minus_Simple", "minus-simple", nullptr},
    {TQivResources::cArrowDownSimpleIndex, "ArrowDownSimple", "arrow-down-simple", nullptr},
    {TQivResources::cArrowUpSimpleIndex, "ArrowUpSimple", "arrow-up-simple", nullptr},
    {TQivResources::cWizardIndex, "Wizard", "wizard", nullptr},
    {TQivResources::cRecycleBinSimpleIndex, "recyclebin_simple", "recyclebin-simple", nullptr},
    {TQivResources::cSharePointIndex, "SharePoint", "sharepoint", nullptr},
    {TQivResources::cViewSmallIconsIndex, "ViewSmallIcons", "view-small-icons", nullptr},
    {TQivResources::cViewMediumIconsIndex, "ViewMediumIcons", "view-medium-icons", nullptr},
    {TQivResources::cViewLargeIconsIndex, "ViewLargeIcons", "view-large-icons", nullptr},
    {TQivResources::cViewExtraLargeIndex, "ViewExtraLarge", "view-extra-large", nullptr},
    {TQivResources::cViewDetailsIndex, "viewDetails", "view-details", nullptr},
    {TQivResources::cSuggestedPathsIndex, "SuggestedPaths", "suggested-paths", nullptr},
    {TQivResources::cPendingOverlayIndex, "Pending", "pending", nullptr},
    {TQivResources::cPausedIndex, "Paused", "paused", nullptr},
    {TQivResources::cErrorOverlayIndex, "Error", "error", nullptr},
    {TQivResources::cComparisonPlaceholderIndex, "ComparisonPlaceholder", "comparison-placeholder", nullptr},
};
// clang-format on

// One picture of a bundled drawing per source size.
QList<QImage> RenderBundledSvg(const QString& pName)
{
  QSvgRenderer lRenderer(QStringLiteral(":/qiv/icons/") + pName + QStringLiteral(".svg"));
  QList<QImage> lImages;
  // The empty list tells FillImageCollection to use the plain drawing instead.
  if (!lRenderer.isValid())
    return lImages;
  for (const int lSize : cResourceSourceSizes) {
    QImage lImage(lSize, lSize, QImage::Format_ARGB32);
    lImage.fill(Qt::transparent);
    QPainter lPainter(&lImage);
    lRenderer.render(&lPainter, QRectF(0, 0, lSize, lSize));
    // Ended before the image is stored: Qt makes a deep copy of an image that is still being
    // painted on.
    lPainter.end();
    lImages.append(lImage);
  }
  return lImages;
}

// One picture of a theme icon per source size; none when the theme has no such icon.
QList<QImage> RenderThemeIcon(const QString& pName)
{
  QList<QImage> lImages;
  const QIcon lIcon = QIcon::fromTheme(pName);
  if (lIcon.isNull())
    return lImages;
  for (const int lSize : cResourceSourceSizes) {
    // The ratio of 1.0 makes the size count in real pixels, whatever the screen.
    QImage lImage = lIcon.pixmap(QSize(lSize, lSize), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // One failed size drops the whole icon, so an entry has either all source sizes or the plain
    // drawing.
    if (lImage.isNull())
      return {};
    // A theme may deliver a smaller picture than asked for; it is stretched so that each picture
    // has its nominal size.
    if (lImage.width() != lSize || lImage.height() != lSize)
      lImage = lImage.scaled(lSize, lSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    lImages.append(lImage);
  }
  return lImages;
}

// Frame pFrame of the busy animation: a ring filled clockwise by pFrame sixteenths.
QList<QImage> PaintProgressFrame(int pFrame)
{
  QList<QImage> lImages;
  for (const int lSize : cResourceSourceSizes) {
    QImage lImage(lSize, lSize, QImage::Format_ARGB32);
    lImage.fill(Qt::transparent);
    QPainter lPainter(&lImage);
    lPainter.setRenderHint(QPainter::Antialiasing);
    // The ring is inset by half the pen plus half a pixel, so the stroke stays inside the picture.
    // At size 16 the pen is 2 and the ring starts at 1.5 with a side of 13, which paints from 0.5
    // to 15.5.
    const qreal lPen = lSize / 8.0;
    const QRectF lRing(lPen / 2 + 0.5, lPen / 2 + 0.5, lSize - lPen - 1, lSize - lPen - 1);
    lPainter.setPen(QPen(QColor(0x3a, 0x3a, 0x3a, 0x50), lPen));
    lPainter.drawEllipse(lRing);
    lPainter.setPen(QPen(QColor(0x2f, 0x6f, 0xb3), lPen, Qt::SolidLine, Qt::FlatCap));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
    // therefore starts at 90 * 16, the top, and a negative span runs clockwise. The last frame,
    // cProgressFrameCount - 1, closes the circle.
    lPainter.drawArc(lRing, 90 * 16, -pFrame * 360 * 16 / (TQivResources::cProgressFrameCount - 1));
    lPainter.end();
    lImages.append(lImage);
  }
  return lImages;
}

TColor ResourceColorOf(const QColor& pColor)
{
  // Red goes into the lowest byte and blue into the third: the colour 2f 6f b3 becomes 0xb36f2f.
  return static_cast<TColor>(pColor.red()) | (static_cast<TColor>(pColor.green()) << 8) |
         (static_cast<TColor>(pColor.blue()) << 16);
}

} // namespace

TVirtualSystemImageList::TVirtualSystemImageList(int pPPI, QWidget* pOwner)
    : QObject(pOwner)
    , TQivSystemImageList(*TQivSystemImageList::CreateScaled(si_Small, pPPI))
    , fPPI(pPPI)
{
}

TVirtualSystemImageList::~TVirtualSystemImageList()
{
  // Lets the cache in TQivResources forget this list. The hook is empty once the resources have
  // gone, because their destructor clears it.
  if (fOnDestroy)
    fOnDestroy(this);
}

QIcon TVirtualSystemImageList::Icon(int pIconNumber) const
{
  QImage lImage = Image(pIconNumber);
  if (lImage.isNull())
    return {};
  // Keeps the icon's logical size: at 144 PPI the ratio is 1.5, so a picture of 24 pixels takes up
  // 16.
  lImage.setDevicePixelRatio(fPPI / 96.0);
  return QIcon(QPixmap::fromImage(lImage));
}

TQivResources::TQivResources()
{
  if (QivResources)
    throw EInvalidOperation(QStringLiteral(
        "Invalid usage of singleton. Make sure not to manually create another instance of TQivResources. Please use "
        "the automatically instanciated var \"QivResources\" instead."));
  // From here on Instance() returns this object, also to calls made while the rest of the
  // constructor runs.
  QivResources = this;
  FillImageCollection();
  fDesignTimeImageList = new TQivVirtualImageList(&fImageCollection, 16, 16, this);
  fDesignTimeImageListLage = new TQivVirtualImageList(&fImageCollection, 32, 32, this);
  // The handler captures this object, so the destructor has to remove it. For a path it does not
  // know it leaves the event arguments as they are.
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [this](QObject* pSender, const QString& pPath, TCustomizeIconEventArgs& pEventArgs) {
        TCustomIcon lIcon;
        if (!GetCustomIconForPath(pSender, pPath, lIcon))
          return;
        pEventArgs.SetImageList(lIcon.Images);
        pEventArgs.SetImageIndex(lIcon.ImageIndex);
        // An empty caption means that the path keeps the one it has.
        if (!lIcon.Caption.isEmpty())
          pEventArgs.SetCaption(lIcon.Caption);
      });
  InstallFileTypeIconSource(Make<TSystemFileTypeIcons>());
}

TQivResources::~TQivResources()
{
  // Both global hooks go first, so that no icon request reaches an object that is being taken
  // apart.
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath({});
  InstallFileTypeIconSource(nullptr);
  // The system image lists belong to their windows and may outlive the module.
  for (const QPointer<TVirtualSystemImageList>& lList : std::as_const(fSystemImageListCache))
    if (lList)
      lList->fOnDestroy = nullptr;
  // The lists go before the collection they show.
  qDeleteAll(children());
  if (QivResources == this)
    QivResources = nullptr;
}

TQivResources& TQivResources::Instance()
{
  if (!QivResources) {
    // Lives to the end of the program; made on the main thread by the first window's request.
    static std::unique_ptr<TQivResources> sProcessResources;
    // The constructor itself sets QivResources, which the return below reads. An instance made
    // elsewhere beforehand is used as it is.
    sProcessResources = std::make_unique<TQivResources>();
  }
  return *QivResources;
}

// Collects names and pictures by index first and adds them in one pass at the end. That pass runs
// through every index without a gap, so that an entry's number equals its position in the
// collection.
void TQivResources::FillImageCollection()
{
  fImageCollection.BeginUpdate();
  QList<QList<QImage>> lSources(cEntryCount);
  QList<QString> lNames(cEntryCount);
  for (const TResourceEntry& lEntry : cResourceEntries) {
    lNames[lEntry.Index] = QString::fromLatin1(lEntry.Name);
    if (lEntry.Theme)
      lSources[lEntry.Index] = RenderThemeIcon(QString::fromLatin1(lEntry.Theme));
    if (lEntry.Svg)
      lSources[lEntry.Index] = RenderBundledSvg(QString::fromLatin1(lEntry.Svg));
  }
  // The frames occupy consecutive numbers from cFirstProgressIndex, so a frame is found by adding
  // its number.
  for (int lFrame = 0; lFrame < cProgressFrameCount; ++lFrame) {
    lNames[cFirstProgressIndex + lFrame] = QStringLiteral("Progress\\") + QString::number(lFrame);
    lSources[cFirstProgressIndex + lFrame] = PaintProgressFrame(lFrame);
  }
  // One size is enough here, since an empty picture looks the same at any scale.
  QImage lTransparent(48, 48, QImage::Format_ARGB32);
  lTransparent.fill(Qt::transparent);
  lNames[cTransparentIndex] = QStringLiteral("Transparent");
  lSources[cTransparentIndex] = {lTransparent};
  // Entries without a picture of their own (and theme icons the theme does not have) share
  // one plain drawing; the pictures are shared, not copied.
  const QList<QImage> lPlain = RenderBundledSvg(QStringLiteral("item"));
  for (int lIndex = 0; lIndex < cEntryCount; ++lIndex) {
    // Default names count from 1: index 0 becomes Item1.
    if (lNames[lIndex].isEmpty())
      lNames[lIndex] = QStringLiteral("Item") + QString::number(lIndex + 1);
    fImageCollection.AddEntry(lNames[lIndex], lSources[lIndex].isEmpty() ? lPlain : lSources[lIndex]);
  }
  fImageCollection.EndUpdate();
}

QWidget* TQivResources::OwningWindow(QWidget* pControl)
{
  return pControl ? pControl->window() : nullptr;
}

int TQivResources::CurrentPPI(const QWidget* pControl)
{
  if (!pControl)
    return 96;
  // The ratio and the logical DPI both scale: a ratio of 1.5 at 96 DPI gives 144.
  return static_cast<int>(std::nearbyint(pControl->devicePixelRatioF() * pControl->logicalDpiX()));
}

// Makes a new list on each call. pSize is the logical size; with a control the pictures are made
// for its pixel density, so 16 at 144 PPI gives 24 pixels. Without a control both sizes are the
// same and the list gets no owner here, so the caller must provide one.
TQivVirtualImageList* TQivResources::CreateImageList(int pSize, QWidget* pControl, TQivImageCollection* pCollection)
{
  TQivImageCollection* lCollection = pCollection ? pCollection : &fImageCollection;
  // Round: ties go to the even neighbour (the default rounding mode).
  const int lPixelSize = pControl ? static_cast<int>(std::nearbyint(pSize * CurrentPPI(pControl) / 96.0)) : pSize;
  return new TQivVirtualImageList(lCollection, pSize, lPixelSize, pControl);
}

// Finds or makes the list of the control's window, so that all controls in a window with
// TQivFormImageLists share it. The cache slot is chosen by pLarge alone: pSize must match it,
// because a list already in the slot is returned whatever its size.
TQivVirtualImageList* TQivResources::FormImageList(QWidget* pOwner, int pSize, bool pLarge)
{
  QWidget* lWindow = OwningWindow(pOwner);
  if (auto* lForm = dynamic_cast<TQivFormImageLists*>(lWindow)) {
    QPointer<TQivVirtualImageList>& lList = pLarge ? lForm->fLargeImages : lForm->fImages;
    if (!lList)
      lList = Instance().CreateImageList(pSize, lWindow);
    return lList;
  }
  // Such a window has no slot to keep the list in. Each call makes another one, so callers should
  // hold on to the result.
  return Instance().CreateImageList(pSize, lWindow);
}

TQivVirtualImageList* TQivResources::GetVirtualImageList(QWidget* pOwner)
{
  return FormImageList(pOwner, 16, false);
}

TQivVirtualImageList* TQivResources::GetVirtualImageListLarge(QWidget* pOwner)
{
  return FormImageList(pOwner, 32, true);
}

TQivVirtualImageList* TQivResources::GetImageListForSize(int pSize)
{
  // Rounds up to the next source size: 20 gives 24 and 40 gives 48, while anything above 48 gives
  // 64.
  const int lStep = pSize <= 16 ? 16 : pSize <= 24 ? 24 : pSize <= 32 ? 32 : pSize <= 48 ? 48 : 64;
  TQivVirtualImageList*& lList = fSizedImageListCache[lStep];
  if (!lList) {
    lList = CreateImageList(lStep, nullptr);
    // Made without a control, the list has no owner yet; as a child it goes with this object.
    lList->setParent(this);
  }
  return lList;
}

// Returns the small system icons at the density of the control's window. The key holds window and
// PPI, so a window that moves to a screen of another density gets a second list, and the first
// stays valid until the window goes.
TVirtualSystemImageList* TQivResources::GetVirtualSystemImageList(QWidget* pOwner)
{
  QWidget* lWindow = OwningWindow(pOwner);
  const int lPPI = CurrentPPI(lWindow);
  // The reference points into the cache, so assigning to it below stores the new list.
  QPointer<TVirtualSystemImageList>& lList = fSystemImageListCache[{lWindow, lPPI}];
  if (!lList) {
    lList = new TVirtualSystemImageList(lPPI, lWindow);
    // Without this call a dead window's entry would stay behind under an address that a new window
    // may receive.
    lList->fOnDestroy = [this](TVirtualSystemImageList* pList) { VirtualSystemImageListDestroyed(pList); };
  }
  return lList;
}

TVirtualSystemImageList* TQivResources::GetScaledSystemImageList(QWidget* pControl)
{
  return GetVirtualSystemImageList(pControl);
}

void TQivResources::VirtualSystemImageListDestroyed(TVirtualSystemImageList* pList)
{
  // The guards are already null while the list's QObject part goes: drop those entries too.
  for (auto lEntry = fSystemImageListCache.begin(); lEntry != fSystemImageListCache.end();)
    lEntry = (lEntry.value() == pList || lEntry.value().isNull()) ? fSystemImageListCache.erase(lEntry) : ++lEntry;
}

std::array<TQivSystemImageList*, 4> TQivResources::GetKnownSystemImageLists()
{
  // In ascending order of size; these are the shared lists, not the scaled copies made per window.
  return {&TQivSystemImageList::GetInstance(si_Small), &TQivSystemImageList::GetInstance(si_Large),
          &TQivSystemImageList::GetInstance(si_ExtraLarge), &TQivSystemImageList::GetInstance(si_Jumbo)};
}

// Reads the palette at the time of the call. After a change of theme, callers ask again with the
// original index rather than with the number returned before.
int TQivResources::GetIndexForCurrentTheme(int pIndex)
{
  if (TColorHelper::IsDark(ResourceColorOf(QApplication::palette().color(QPalette::Window))))
    return GetDarkModeIndex(pIndex);
  return pIndex;
}

int TQivResources::GetFilterOverlayIndex()
{
  // A negative value means that the overlay has not been made yet; later calls reuse the entry.
  if (fFilterOverlayIndex < 0)
    fFilterOverlayIndex = fImageCollection.AddOverlayIcon(cFolderIndex, 0.7, TOverlayPosition::bottomLeft);
  return fFilterOverlayIndex;
}

// Maps an entry to its light variant, making it on first use. pIndex must be an original entry: a
// variant's own number is not a key in the map and would get a variant of its own.
int TQivResources::GetDarkModeIndex(int pIndex)
{
  if (const auto lFound = fDarkModeIndexMapper.constFind(pIndex); lFound != fDarkModeIndexMapper.constEnd())
    return *lFound;
  // The first lookup makes the standard set in one update, even for an index outside it. Index 38,
  // for instance, first adds the twelve variants and then its own further down.
  if (fDarkModeIndexMapper.isEmpty()) {
    fImageCollection.BeginUpdate();
    try {
      for (const int lMember : cStandardDarkModeSet)
        fDarkModeIndexMapper.insert(lMember, fImageCollection.AddDarkModeIcon(lMember, 0.5));
    } catch (...) {
      // The update must be closed on failure too. Variants made so far stay in the map, which is
      // then no longer empty, so the remaining ones are made singly when asked for.
      fImageCollection.EndUpdate();
      throw;
    }
    fImageCollection.EndUpdate();
  }
  // Looks again, because the set just made may contain pIndex; adding it below would create a
  // duplicate.
  if (const auto lFound = fDarkModeIndexMapper.constFind(pIndex); lFound != fDarkModeIndexMapper.constEnd())
    return *lFound;
  const int lVariant = fImageCollection.AddDarkModeIcon(pIndex, 0.5);
  fDarkModeIndexMapper.insert(pIndex, lVariant);
  return lVariant;
}

// Knows two kinds of path: the suggested-paths node by its translated name, and online addresses
// by their host. On false pIcon is untouched.
bool TQivResources::GetCustomIconForPath(QObject* pSender, const QString& pPath, TCustomIcon& pIcon)
{
  // The list comes from the sender's window, else from the active window, else from the unscaled
  // list of this object. It is called only once a path has matched, so other paths create no list.
  const auto lImages = [pSender, this] {
    QWidget* lWindow = qobject_cast<QWidget*>(pSender);
    if (!lWindow)
      lWindow = QApplication::activeWindow();
    return lWindow ? GetVirtualImageList(lWindow) : fDesignTimeImageList;
  };
  if (!TURL::IsURL(pPath)) {
    if (pPath.compare(ResStr("Suggested paths"), Qt::CaseInsensitive) != 0)
      return false;
    pIcon = {lImages(), cSuggestedPathsIndex, QString()};
    return true;
  }
  TURL lUrl;
  // SharePoint online addresses (the SharePointOnlineHostSuffix setting) get their own icon.
  if (!TURL::TryParse(pPath, lUrl) || !lUrl.Host.toLower().contains(SharepointOnlineHostSuffix().toLower()))
    return false;
  const QString lFolder = TURL::TrimBrowserURL(lUrl).Path;
  // The last folder names the item: /sites/Team gives Team. Without a slash lastIndexOf returns -1
  // and the whole path is taken.
  QString lCaption = lFolder.mid(lFolder.lastIndexOf(QLatin1Char('/')) + 1);
  // A path that is empty or ends in a slash leaves no name, so the host stands in.
  if (lCaption.isEmpty())
    lCaption = lUrl.Host;
  pIcon = {lImages(), cSharePointIndex, lCaption};
  return true;
}

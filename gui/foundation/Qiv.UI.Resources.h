// TQivResources: the one module that holds the program's named icons (375 entries addressed
// by index) and hands out the image lists derived from them: per window and scaled to its
// resolution, per size step unscaled, and light variants of dark icons for dark palettes.
// Windows never hold icon pictures of their own. It also hands out the system image lists
// (the desktop theme's icons of folders, file types and special places, TQivSystemImageList)
// scaled per window, and answers the shell controls' question for a custom icon of a path.
//
// The pictures of the entries that code refers to by index are our own SVG drawings, bundled
// as a Qt resource (":/qiv/icons/"); most others are named icons of the installed icon theme,
// looked up when the module is made, with a plain drawing where the theme has none.
//
// One module per process: QivResources points at it while it lives; Instance() makes the
// process-wide one on first need. Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.ImageList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class QWidget;

// The small system image list of one window at one resolution: the edge of si_Small scaled
// to PPI (CreateScaled), owned by the window and dying with it. OnDestroy runs with the list
// as it goes, before the list itself is taken apart.
class TVirtualSystemImageList : public QObject, public TQivSystemImageList
{
public:
  TVirtualSystemImageList(int pPPI, QWidget* pOwner);
  ~TVirtualSystemImageList() override;

  int PPI() const { return fPPI; }
  // The picture of icon pIconNumber at this list's edge as an icon that paints at the small
  // icon's logical size (its device pixel ratio is PPI / 96); a null icon for -1 or an
  // unknown number.
  QIcon Icon(int pIconNumber) const;

  std::function<void(TVirtualSystemImageList*)> fOnDestroy;

private:
  const int fPPI;
};

// What the shell controls show for an entry that gets an icon of ours.
struct TCustomIcon
{
  TQivVirtualImageList* Images = nullptr;
  int ImageIndex = -1;
  QString Caption; // empty: the entry keeps its caption
};

class TQivResources : public QObject
{
public:
  // Indices whose purpose code relies on.
  static constexpr int cTransparentIndex = 0;
  static constexpr int cBalloonHelpIndex = 48; // the balloon help button
  static constexpr int cFolderIndex = 54;
  static constexpr int cErrorOverlayIndex = 67;           // an item whose reading failed
  static constexpr int cComparisonPlaceholderIndex = 100; // a folder only the comparison data holds
  static constexpr int cPendingOverlayIndex = 116;        // a folder being scanned or waiting for its scan
  static constexpr int cPausedIndex = 200;                // a paused scan
  static constexpr int cMenuDotsIndex = 231;
  static constexpr int cPlusSimpleIndex = 275;
  static constexpr int cMinusSimpleIndex = 276;
  static constexpr int cArrowDownSimpleIndex = 277;
  static constexpr int cArrowUpSimpleIndex = 278;
  static constexpr int cFirstProgressIndex = 284; // "Progress\0" .. "Progress\16" at 284 .. 300
  static constexpr int cProgressFrameCount = 17;
  static constexpr int cWizardIndex = 321;
  static constexpr int cRecycleBinSimpleIndex = 349;
  static constexpr int cSharePointIndex = 356;
  static constexpr int cViewSmallIconsIndex = 357;
  static constexpr int cViewMediumIconsIndex = 358;
  static constexpr int cViewLargeIconsIndex = 359;
  static constexpr int cViewExtraLargeIndex = 360;
  static constexpr int cViewDetailsIndex = 361;
  static constexpr int cSuggestedPathsIndex = 367;
  static constexpr int cEntryCount = 375;
  // Raises EInvalidOperation while another module exists (QivResources is assigned).
  TQivResources();
  ~TQivResources() override;

  // The module that QivResources points at; the process-wide one is made on first need.
  static TQivResources& Instance();

  TQivImageCollection& ImageCollection() { return fImageCollection; }
  // Every entry at 16 and at 32 pixels, unscaled, owned by the module.
  TQivVirtualImageList* DesignTimeImageList() const { return fDesignTimeImageList; }
  TQivVirtualImageList* DesignTimeImageListLage() const { return fDesignTimeImageListLage; }

  // The window a control belongs to: its own top-level window (itself when it is one).
  static QWidget* OwningWindow(QWidget* pControl);
  // The resolution of the screen a control is shown on, in pixels per inch (96 at 100 %).
  static int CurrentPPI(const QWidget* pControl);

  // The 16-pixel (Large: 32-pixel) list of the window of pOwner, scaled to the window's
  // resolution. A window that keeps its lists (TQivFormImageLists) gets the same list on
  // every call, dying with it; any other window gets a new list it owns on every call.
  static TQivVirtualImageList* GetVirtualImageList(QWidget* pOwner);
  static TQivVirtualImageList* GetVirtualImageListLarge(QWidget* pOwner);
  // A new list of pSize pixels over pCollection (nullptr: the module's), owned by pControl
  // and scaled to its resolution; without a control, unscaled and owned by the caller.
  TQivVirtualImageList* CreateImageList(int pSize, QWidget* pControl, TQivImageCollection* pCollection = nullptr);
  // The unscaled list of the size step for pSize (16, 24, 32, 48, else 64), made once and
  // owned by the module.
  TQivVirtualImageList* GetImageListForSize(int pSize);

  // The small system image list of the window of pOwner at the window's current resolution:
  // one list per window and resolution, made on first request and owned by the window (a
  // window moved to a screen of another resolution gets a second one; both live as long as
  // the window). The cache forgets a list when it goes.
  TVirtualSystemImageList* GetVirtualSystemImageList(QWidget* pOwner);
  // The same lookup and creation for any control: the list of its window.
  TVirtualSystemImageList* GetScaledSystemImageList(QWidget* pControl);
  // The shared system image lists, unscaled: small, large, extra large, jumbo.
  static std::array<TQivSystemImageList*, 4> GetKnownSystemImageLists();

  // pIndex, or the index of its light variant while the application's window colour is dark.
  int GetIndexForCurrentTheme(int pIndex);
  // The index of the light variant of pIndex, made on first request. The first request that
  // finds no variant also makes those of the standard set (in one update of the collection).
  int GetDarkModeIndex(int pIndex);
  // The filter overlay of a root whose scan left items out: the folder picture shrunk to 0.7
  // in the lower left corner of a transparent picture, added to the collection on first
  // request; the same index afterwards.
  int GetFilterOverlayIndex();

  // The icon of ours for a path shown by a shell control: the "Suggested paths" entry and
  // SharePoint online addresses (their caption: the last part of the folder address, else
  // the host). pSender's window gets the list (no widget: the active window, else the
  // module's 16-pixel list). False when the path keeps its own icon.
  bool GetCustomIconForPath(QObject* pSender, const QString& pPath, TCustomIcon& pIcon);

private:
  static TQivVirtualImageList* FormImageList(QWidget* pOwner, int pSize, bool pLarge);
  void FillImageCollection();
  void VirtualSystemImageListDestroyed(TVirtualSystemImageList* pList);

  TQivImageCollection fImageCollection;
  TQivVirtualImageList* fDesignTimeImageList;            // owned (child)
  TQivVirtualImageList* fDesignTimeImageListLage;        // owned (child)
  QMap<int, TQivVirtualImageList*> fSizedImageListCache; // children of the module
  // (window, PPI) -> its small system image list; the lists are the windows' children.
  QHash<QPair<QWidget*, int>, QPointer<TVirtualSystemImageList>> fSystemImageListCache;
  QHash<int, int> fDarkModeIndexMapper;
  int fFilterOverlayIndex = -1;
};

// The module while it exists, else nullptr.
extern TQivResources* QivResources;

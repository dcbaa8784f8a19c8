// The program's icon source: the icons of file types, folders and items as one list of
// icon numbers shared by every size, in the size classes of TQivImageListSize.
//
// An icon number stands for an icon name (the MIME type's icon name, then its generic icon
// name) plus emblems (a link, an unreadable item). Pictures come from the desktop's icon
// theme (TQivIconTheme), else from the drawings bundled with the program (a folder, a file,
// the two emblems), so every number always draws. Numbers are handed out process-wide on
// first use and never change; they mean the same in every instance and size.
//
// Caches: the number of each lookup key (made-up path, as below), the file-type names
// (through FileTypeOfExtension), and the drawn pictures by icon name and edge. None is
// emptied while the program runs; each is guarded by a lock of its own, so the class
// functions may be called from any thread (the enumerators and the thumbnail pool do).
// Instances hold only their size class and edge; the shared instances live as long as the
// process and are never freed by callers.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QImage>
#include <QMimeType>
#include <QSize>
#include <QString>
#include <cstdint>

// The size class of a list, with its nominal edge at 96 dots per inch.
enum TQivImageListSize : int8_t { si_Large, si_Small, si_ExtraLarge, si_SysSmall, si_Jumbo, si_FreeScaled };

// The emblems drawn over an icon.
enum TIconEmblem : uint8_t { ieNone = 0, ieLink = 1, ieUnreadable = 2 };

// The nominal edge of a size class (-1 for si_FreeScaled).
int NominalPixels(TQivImageListSize pSize);

class TQivSystemImageList
{
public:
  // A list of pHeight × pHeight pixels of size class pSize.
  TQivSystemImageList(int pHeight, TQivImageListSize pSize);
  // A list of the actual edge of pSize (si_FreeScaled: that of si_SysSmall).
  explicit TQivSystemImageList(TQivImageListSize pSize = si_Small);
  // A list of pSize scaled to pDestPPI: the nominal edge × pDestPPI / 96. si_FreeScaled
  // raises EArgumentException "Use different constructor to create a freescaled imageList.".
  static std::unique_ptr<TQivSystemImageList> CreateScaled(TQivImageListSize pSize, int pDestPPI);

  QString Version() const { return QStringLiteral("TQivSystemImageList V12.3.0.931"); }
  TQivImageListSize Size() const { return fSize; }
  void SetSize(TQivImageListSize pValue);
  int Width() const { return fEdge; }
  int Height() const { return fEdge; }
  QSize GetSize() const { return QSize(fEdge, fEdge); }
  // A new edge (0: DefaultSize): the size class follows PixelsToSize, except that a
  // free-scaled list stays free-scaled.
  void Scale(int pPixels);
  // The picture of icon pIconNumber at this list's edge; a null image for -1 or an
  // unknown number.
  QImage Image(int pIconNumber) const;

  // The actual edge of the si_Small list.
  static int DefaultSize();
  // The size class for an edge: up to si_SysSmall's, si_SysSmall; up to si_Large's,
  // si_Large; at least si_Jumbo's, si_Jumbo; else si_ExtraLarge.
  static TQivImageListSize PixelsToSize(int pPixels);

  // The shared instance of a size class (si_FreeScaled: that of width 16).
  static TQivSystemImageList& GetInstance(TQivImageListSize pSize);
  // The shared free-scaled instance of a width, clamped to 16..256; 16..19 are one.
  static TQivSystemImageList& GetInstanceByWidth(int pWidth);

  // Icon numbers (-1: none). By extension ("txt" and ".txt" are one key, ".TXT" another):
  // the MIME type the name "test.<ext>" has.
  static int GetIndexFromExtension(const QString& pExtension, TQivImageListSize pSize, bool pOpened);
  // The item at a path (its status read, links not followed): a folder, or its file type;
  // a link gets the link emblem over its target's icon, an item this process may not read
  // the unreadable emblem. A path that does not exist goes by its extension.
  static int GetIndexFromPath(const QString& pFullPath, TQivImageListSize pSize, bool pOpened);
  // The same when the caller knows the MIME type already (a list that read it): only the
  // item's status is read.
  static int GetIndexFromPath(const QString& pFullPath, const QMimeType& pMimeType, TQivImageListSize pSize,
                              bool pOpened);
  // By the path's text only: one ending in "/" is a folder, anything else goes by extension.
  static int GetIndexFromPathByExt(const QString& pPath, TQivImageListSize pSize, bool pOpened);
  // nil or an invalid item: -1; else GetIndexFromPath of its Path().
  static int GetIndexFromItemIdList(const Ref<IItemIdList>& pAbsoluteItemIdList, TQivImageListSize pSize, bool pOpened);
  static int GetFolderIconNumber(bool pOpened);
  static int GetUnknownFileIconNumber();
  // The icon of a special folder's path (its own icon name where the desktop has one);
  // -1 when the folder has no path here.
  int GetSpecialFolderIcon(TQivShellFolder pFolder) const;
  // The file type's name (FileTypeOfExtension).
  static QString GetFileType(const QString& pExtension);
  // The icon name and emblems behind an icon number ("" for an unknown number).
  static QString IconNameOf(int pIconNumber);
  static uint8_t EmblemsOf(int pIconNumber);
  // The number of the same icon without emblems (pIconNumber itself when it has none, or is
  // unknown).
  static int WithoutEmblems(int pIconNumber);

  // A new picture of pWidth × pHeight (negative: this list's edge) filled with
  // pBackgroundColor (clNone: transparent) holding icon pIconNumber stretched to fit
  // (pStretch) or centred at this list's edge, with a frame in pBorderColor unless clNone.
  QImage GetAsBitmap(int pIconNumber, int pHeight, int pWidth, TColor pBorderColor, TColor pBackgroundColor,
                     bool pStretch) const;

private:
  TQivImageListSize fSize;
  int fEdge;
};

// Thumbnails of files: from the desktop's thumbnail cache when it holds a valid entry, else
// made (QImageReader for the picture formats Qt reads, else the desktop's thumbnailer for
// the file's MIME type) and written back to the cache, else the file's icon.
//
// TThumbnailThreadPool is the small pool (at most 2 running threads) the views make
// thumbnails on; GetThumbnailBitmap is meant to run there (it may read large files and
// start programs) and may be called from any thread. The provider and the pool are set
// and made on the main thread.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"

#include <QImage>
#include <QMimeType>
#include <QSize>
#include <QString>
#include <functional>

struct TThumbnailOptions
{
  // The wanted width and height; below 1 in either means 200 × 200.
  QSize Size;
  // Deliver the item's icon when no thumbnail exists.
  bool IconInstead = false;
  // Take only what the thumbnail cache holds already.
  bool CachedOnly = false;
  // The background of an icon drawn as a picture (clNone: transparent).
  TColor BackgroundColor = clNone;
};

// Where a thumbnail came from.
enum class TThumbnailSource { None, Cache, Made, Icon };

// The outside provider asked when the desktop has no thumbnail: fills pBitmap or leaves it
// null. Called on the thumbnail pool's threads.
using TOnThumbnailUnavailable = std::function<void(const QString& pPath, int pWidth, int pHeight, QImage& pBitmap)>;

class TThumbnailThreadPool
{
public:
  TThumbnailThreadPool() = delete;
  // The pool, made on first use with the default settings except at most 2 running
  // threads.
  static Ref<IWorkerThreadPool> Instance();
};

class TQivThumbnailExtractor
{
public:
  TQivThumbnailExtractor() = delete;

  // The thumbnail of the file at pPath of MIME type pMimeType (invalid: by its name), at
  // most the wanted size (aspect kept); a null image when there is none (and no icon was
  // asked for) or pCancellationToken was cancelled. pSource, when given, tells where the
  // picture came from.
  static QImage GetThumbnailBitmap(const QString& pPath, const QMimeType& pMimeType,
                                   const TThumbnailOptions& pThumbnailOptions,
                                   const Ref<ICancellationIndicator>& pCancellationToken = nullptr,
                                   TThumbnailSource* pSource = nullptr);
  // The same for an item (its Path()).
  static QImage GetThumbnailBitmap(const Ref<IItemIdList>& pItemIdList, const TThumbnailOptions& pThumbnailOptions,
                                   const Ref<ICancellationIndicator>& pCancellationToken = nullptr);
  static QImage GetThumbnailBitmap(const Ref<IItemIdList>& pItemIdList, int pWidth, int pHeight, bool pIconInstead,
                                   TColor pBackgroundColor, bool pCachedOnly);
  // The thumbnail of SourceFilename (no icon) written as a JPEG picture of the quality
  // given; raises EConvertError "Cannot assign a nil to a TBitmap" when there is none, and
  // EOSError when the file cannot be written. No file is written on failure.
  static void SaveThumbnailToJPEG(const QString& SourceFilename, const QString& ThumbnailFilename, int Width,
                                  int Height, int Quality);
  static void SetThumbnailProvider(TOnThumbnailUnavailable pProvider);
};

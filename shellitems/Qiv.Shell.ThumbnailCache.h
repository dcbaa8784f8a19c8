// The desktop's shared thumbnail cache (freedesktop thumbnail specification):
// $XDG_CACHE_HOME/thumbnails/normal (128 pixels) and large (256 pixels), one PNG per file
// named after the MD5 of the file's URI, carrying the text keys Thumb::URI and
// Thumb::MTime of the file it was made from.
//
// Reading: an entry counts only when both keys match the file as it is now. An entry that
// is a link is never followed, one over 16 MiB or not a PNG is ignored (another program
// or user may have put anything there). Writing: a new file (0600, never through a link)
// in the cache folder, renamed over the entry when complete, so a reader never sees half
// a picture.
//
// Pure functions over the environment; any thread may call.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

// The largest cache entry read.
constexpr int64_t cMaxThumbnailEntrySize = 16 * 1024 * 1024;

// The cache folder for a wanted edge: "normal" up to 128 pixels, else "large".
QString ThumbnailCacheFolder(int pEdge);
// The edge pictures of that folder are made at (128 or 256).
int ThumbnailCacheEdge(int pEdge);
// "file://" and the path's bytes, percent-encoded as the desktop writes them.
QString ThumbnailUri(const QString& pPath);
// The entry's path for a file at pPath in the cache folder for pEdge.
QString ThumbnailCachePath(const QString& pPath, int pEdge);

// The cached picture of the file at pPath, last modified at pMTime (seconds since 1970),
// for pEdge: a null image when there is none that is valid for the file now.
QImage ReadCachedThumbnail(const QString& pPath, int64_t pMTime, int pEdge);
// Stores pImage as the entry of the file at pPath (pMTime, pSize: its status now). 0 or
// the errno of what failed.
int WriteCachedThumbnail(const QString& pPath, int64_t pMTime, int64_t pSize, int pEdge, const QImage& pImage);

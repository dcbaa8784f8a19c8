#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/threading/ThreadPool.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "shellitems/Qiv.Shell.IconTheme.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/Qiv.Shell.ThumbnailCache.h"
#include "shellitems/Qiv.Shell.Thumbnailers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int cDefaultEdge = 200;
// The largest picture file read in-process to make a thumbnail of; larger ones go to a
// thumbnailer, if any.
constexpr qint64 cMaxSourcePicture = 64 * 1024 * 1024;

// The state below is read by thumbnail work items, which may still run while the process
// ends: it is made once and never destroyed, so that no exit handler frees it under them.
struct TProviderState
{
  std::mutex Lock;
  TOnThumbnailUnavailable Provider;
};

TProviderState& ProviderState()
{
  static TProviderState& sState = *new TProviderState;
  return sState;
}

TOnThumbnailUnavailable Provider()
{
  std::lock_guard lGuard(ProviderState().Lock);
  return ProviderState().Provider;
}

// The thumbnailers of the folders the environment names now, read again when it changes.
QList<TThumbnailer> Thumbnailers()
{
  struct TState
  {
    std::mutex Lock;
    QString Key;
    bool Read = false;
    QList<TThumbnailer> Thumbnailers;
  };
  static TState& sState = *new TState; // never destroyed: see ProviderState
  const QString lKey = DataHomeFolder() + u'|' + EnvironmentPath("XDG_DATA_DIRS") + u'|' + EnvironmentPath("PATH");
  std::lock_guard lGuard(sState.Lock);
  if (!sState.Read || lKey != sState.Key) {
    sState.Thumbnailers = FindThumbnailers();
    sState.Key = lKey;
    sState.Read = true;
  }
  return sState.Thumbnailers;
}

bool QtReads(const QMimeType& pType)
{
  static const QList<QByteArray>& sTypes =
      *new QList<QByteArray>(QImageReader::supportedMimeTypes()); // never destroyed: see ProviderState
  if (sTypes.contains(pType.name().toLatin1()))
    return true;
  for (const QString& lAlias : pType.aliases())
    if (sTypes.contains(lAlias.toLatin1()))
      return true;
  return false;
}

// pImage scaled down to fit pSize (aspect kept) when it is more than 1 % larger.
QImage FitInto(const QImage& pImage, const QSize& pSize)
{
  if (pImage.isNull() || (pImage.height() <= 1.01 * pSize.height() && pImage.width() <= 1.01 * pSize.width()))
    return pImage;
  const double lFactor = std::min(double(pSize.height()) / pImage.height(), double(pSize.width()) / pImage.width());
  const QSize lScaled(std::max(1, int(std::lround(pImage.width() * lFactor))),
                      std::max(1, int(std::lround(pImage.height() * lFactor))));
  return pImage.scaled(lScaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A new thumbnail of the file at the cache's edge; null when none can be made.
QImage MakeThumbnail(const QString& pPath, const QMimeType& pType, int pCacheEdge,
                     const Ref<ICancellationIndicator>& pToken)
{
  QImage lImage;
  if (QtReads(pType))
    lImage = ReadBoundedImage(pPath, cMaxSourcePicture, pCacheEdge);
  if (lImage.isNull() && !(pToken && pToken->IsCancellationRequested())) {
    const QList<TThumbnailer> lThumbnailers = Thumbnailers();
    if (const TThumbnailer* lThumbnailer = ThumbnailerFor(lThumbnailers, pType.name()))
      RunThumbnailer(*lThumbnailer, pPath, pCacheEdge, lImage);
  }
  return FitInto(lImage, QSize(pCacheEdge, pCacheEdge));
}

QImage IconBitmap(const QString& pPath, const QMimeType& pType, const TThumbnailOptions& pOptions)
{
  const int lEdge = std::min(pOptions.Size.width(), pOptions.Size.height());
  const int lNumber = TQivSystemImageList::GetIndexFromPath(pPath, pType, si_Jumbo, false);
  return TQivSystemImageList(lEdge, si_FreeScaled)
      .GetAsBitmap(lNumber, pOptions.Size.height(), pOptions.Size.width(), clNone, pOptions.BackgroundColor, false);
}

struct TThumbnailPoolState
{
  std::mutex Lock;
  Ref<IWorkerThreadPool> Pool;
  pid_t Owner = 0;
  bool Ended = false;
};

TThumbnailPoolState& ThumbnailPoolState()
{
  static TThumbnailPoolState& sState = *new TThumbnailPoolState; // never destroyed: see ProviderState
  return sState;
}

// Ends the pool with the application object, or at process exit when none existed, as the
// process-wide pool ends: its running items are cancelled and waited for while Qt and the
// caches they read still exist. A forked child leaves it alone: the threads are the parent's.
void EndThumbnailPool()
{
  TThumbnailPoolState& lState = ThumbnailPoolState();
  Ref<IWorkerThreadPool> lPool;
  {
    std::lock_guard lGuard(lState.Lock);
    if (lState.Owner != 0 && lState.Owner != ::getpid())
      return;
    lState.Ended = true;
    lPool = std::move(lState.Pool);
  }
  // The last reference goes here, on this thread: destroying the pool waits for its workers.
}

} // namespace

Ref<IWorkerThreadPool> TThumbnailThreadPool::Instance()
{
  TThumbnailPoolState& lState = ThumbnailPoolState();
  std::lock_guard lGuard(lState.Lock);
  if (lState.Ended)
    throw EInvalidOperation(QStringLiteral("New workitems cannot be added to a threadpool that is destroying."));
  if (!lState.Pool) {
    TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
    lConfig.MaxRunningThreads = 2;
    lState.Pool = TWorkerPool::CreateInstance(lConfig);
    lState.Owner = ::getpid();
    static const bool sAtExit = (std::atexit(&EndThumbnailPool), true);
    (void)sAtExit;
    if (QCoreApplication::instance())
      qAddPostRoutine(&EndThumbnailPool);
  }
  return lState.Pool;
}

QImage TQivThumbnailExtractor::GetThumbnailBitmap(const QString& pPath, const QMimeType& pMimeType,
                                                  const TThumbnailOptions& pThumbnailOptions,
                                                  const Ref<ICancellationIndicator>& pCancellationToken,
                                                  TThumbnailSource* pSource)
{
  TThumbnailSource lIgnored;
  TThumbnailSource& lSource = pSource ? *pSource : lIgnored;
  lSource = TThumbnailSource::None;
  TThumbnailOptions lOptions = pThumbnailOptions;
  if (lOptions.Size.width() < 1 || lOptions.Size.height() < 1)
    lOptions.Size = QSize(cDefaultEdge, cDefaultEdge);
  auto lCancelled = [&] { return pCancellationToken && pCancellationToken->IsCancellationRequested(); };
  if (lCancelled() || pPath.isEmpty())
    return {};
  const QMimeType lType =
      pMimeType.isValid() ? pMimeType : QMimeDatabase().mimeTypeForFile(pPath, QMimeDatabase::MatchExtension);

  QImage lImage;
  struct statx lStat;
  const int lStatError =
      StatPath(pPath, TFollowLinks::Yes, STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_SIZE | STATX_INO, lStat);
  // A file that is gone has no picture, not even its icon: its row goes with it.
  if (lStatError == ENOENT)
    return {};
  const bool lFile = lStatError == 0 && S_ISREG(lStat.stx_mode);
  // A picture of the cache is never a source of another.
  if (lFile && !pPath.startsWith(ThumbnailCacheFolder(0).section(u'/', 0, -2) + u'/')) {
    const int lCacheEdge = ThumbnailCacheEdge(std::max(lOptions.Size.width(), lOptions.Size.height()));
    const int64_t lMTime = lStat.stx_mtime.tv_sec;
    lImage = ReadCachedThumbnail(pPath, lMTime, lCacheEdge);
    // Only what is cached: a picture much smaller than wanted is refused.
    if (lOptions.CachedOnly && !lImage.isNull() && lOptions.Size.height() > 1.01 * lImage.height() &&
        lOptions.Size.width() > 1.01 * lImage.width())
      lImage = QImage();
    if (!lImage.isNull())
      lSource = TThumbnailSource::Cache;
    else if (!lOptions.CachedOnly) {
      lImage = MakeThumbnail(pPath, lType, lCacheEdge, pCancellationToken);
      if (lCancelled())
        return {};
      // A file written while it was read gives a torn picture (or none): nothing is shown
      // or cached for it; its change brings a new request.
      struct statx lAfter;
      if (StatPath(pPath, TFollowLinks::Yes, STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_SIZE | STATX_INO, lAfter) !=
              0 ||
          lAfter.stx_ino != lStat.stx_ino || lAfter.stx_size != lStat.stx_size ||
          lAfter.stx_mtime.tv_sec != lStat.stx_mtime.tv_sec || lAfter.stx_mtime.tv_nsec != lStat.stx_mtime.tv_nsec ||
          lAfter.stx_ctime.tv_sec != lStat.stx_ctime.tv_sec || lAfter.stx_ctime.tv_nsec != lStat.stx_ctime.tv_nsec)
        return {};
      if (!lImage.isNull()) {
        lSource = TThumbnailSource::Made;
        WriteCachedThumbnail(pPath, lMTime, int64_t(lStat.stx_size), lCacheEdge, lImage);
      }
    }
  }
  if (lImage.isNull())
    if (const TOnThumbnailUnavailable lProvider = Provider()) {
      lProvider(pPath, lOptions.Size.width(), lOptions.Size.height(), lImage);
      if (!lImage.isNull())
        lSource = TThumbnailSource::Made;
    }
  if (lImage.isNull()) {
    if (!lOptions.IconInstead && !lOptions.CachedOnly)
      return {};
    lSource = TThumbnailSource::Icon;
    return IconBitmap(pPath, lType, lOptions);
  }
  return FitInto(lImage, lOptions.Size);
}

QImage TQivThumbnailExtractor::GetThumbnailBitmap(const Ref<IItemIdList>& pItemIdList,
                                                  const TThumbnailOptions& pThumbnailOptions,
                                                  const Ref<ICancellationIndicator>& pCancellationToken)
{
  if (!pItemIdList || pItemIdList->IsInvalid())
    return {};
  return GetThumbnailBitmap(pItemIdList->Path(), QMimeType(), pThumbnailOptions, pCancellationToken);
}

QImage TQivThumbnailExtractor::GetThumbnailBitmap(const Ref<IItemIdList>& pItemIdList, int pWidth, int pHeight,
                                                  bool pIconInstead, TColor pBackgroundColor, bool pCachedOnly)
{
  return GetThumbnailBitmap(pItemIdList,
                            TThumbnailOptions{QSize(pWidth, pHeight), pIconInstead, pCachedOnly, pBackgroundColor});
}

void TQivThumbnailExtractor::SaveThumbnailToJPEG(const QString& SourceFilename, const QString& ThumbnailFilename,
                                                 int Width, int Height, int Quality)
{
  const QImage lImage = GetThumbnailBitmap(SourceFilename, QMimeType(), TThumbnailOptions{QSize(Width, Height)});
  if (lImage.isNull())
    throw EConvertError(QStringLiteral("Cannot assign a nil to a TBitmap"));
  QByteArray lBytes;
  {
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    QImageWriter lWriter(&lBuffer, "jpeg");
    lWriter.setQuality(Quality);
    if (!lWriter.write(lImage.convertToFormat(QImage::Format_RGB32)))
      throw EConvertError(lWriter.errorString());
  }
  TReportFile lFile(ThumbnailFilename, TReportFile::TKind::Replace);
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
}

void TQivThumbnailExtractor::SetThumbnailProvider(TOnThumbnailUnavailable pProvider)
{
  std::lock_guard lGuard(ProviderState().Lock);
  ProviderState().Provider = std::move(pProvider);
}

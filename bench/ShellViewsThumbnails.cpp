// bench_shell_views --thumbnails DIR: the thumbnails the shell views would show for the
// files of a folder, each made on the thumbnail pool as the views make them.
#include "bench/ShellViews.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"

#include <QMimeDatabase>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

namespace {

// None leaves the switch and shares the final return, so a result whose source was never set
// prints as "none".
const char* SourceText(TThumbnailSource pSource)
{
  switch (pSource) {
  case TThumbnailSource::Cache: return "cache";
  case TThumbnailSource::Made: return "made";
  case TThumbnailSource::Icon: return "icon";
  case TThumbnailSource::None: break;
  }
  return "none";
}

} // namespace

// Queues one work item per name, then collects the results in name order, whatever order the pool
// finishes them in. A folder that cannot be listed gives exit code 2 before any work is queued.
int RunThumbnailsMode(const QString& pFolder)
{
  QStringList lNames;
  if (const int lError = ListFolder(pFolder, TFollowLinks::Yes, [&lNames](int, const char* pName, unsigned char) {
        lNames.append(DecodeFileName(pName));
        return true;
      })) {
    std::fprintf(stderr, "bench_shell_views: cannot list %s (errno %d)\n", EncodeFileName(pFolder).constData(), lError);
    return 2;
  }
  // Compares the encoded bytes, so the order does not depend on the locale.
  std::sort(lNames.begin(), lNames.end(),
            [](const QString& a, const QString& b) { return EncodeFileName(a) < EncodeFileName(b); });

  struct TResult
  {
    TThumbnailSource Source = TThumbnailSource::None;
    QImage Image;
  };
  // Sized once, before the first work item: the items keep raw pointers to these elements, which a
  // later resize would leave dangling.
  std::vector<std::promise<TResult>> lPromises(lNames.size());
  const Ref<IWorkerThreadPool> lPool = TThumbnailThreadPool::Instance();
  for (qsizetype i = 0; i < lNames.size(); ++i) {
    const QString lPath = WithoutTrailingDelimiter(pFolder) + u'/' + lNames.at(i);
    std::promise<TResult>* lPromise = &lPromises.at(size_t(i));
    lPool->AddWorkItem(TAsyncProcedure::CreateNoAdd([lPath, lPromise] {
      TResult lResult;
      // MatchExtension takes the type from the name alone, without reading the file's content.
      const QMimeType lType = QMimeDatabase().mimeTypeForFile(lPath, QMimeDatabase::MatchExtension);
      lResult.Image = TQivThumbnailExtractor::GetThumbnailBitmap(lPath, lType, TThumbnailOptions{QSize(128, 128), true},
                                                                 nullptr, &lResult.Source);
      lPromise->set_value(lResult);
    }));
  }
  for (qsizetype i = 0; i < lNames.size(); ++i) {
    // Blocks until the work item of this name has set its value.
    const TResult lResult = lPromises.at(size_t(i)).get_future().get();
    // The halves round down: a 128 x 96 image is sampled at (64, 48). A null image has no pixel to
    // read; its invalid colour is printed as "-".
    const QColor lCentre = lResult.Image.isNull()
                               ? QColor()
                               : lResult.Image.pixelColor(lResult.Image.width() / 2, lResult.Image.height() / 2);
    std::printf("%s\t%s\t%s\n", EncodeFileName(lNames.at(i)).constData(), SourceText(lResult.Source),
                lCentre.isValid() ? lCentre.name().toLatin1().constData() : "-");
  }
  std::fflush(stdout);
  return 0;
}

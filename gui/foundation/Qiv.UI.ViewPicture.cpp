/*
 * Draws a scrolling view into an image at a requested size and has it written to a file.
 * ExportViewPicture makes sure this happens on the main thread, where widgets must be used, and
 * brings the result or the exception back to the caller.
 */
#include "gui/foundation/Qiv.UI.ViewPicture.h"

#include "core/base/Qiv.Core.h"
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPainter>
#include <exception>

QImage RenderViewPicture(QAbstractScrollArea* pView, const QSize& pSize)
{
  const QSize lFormer = pView->size();
  pView->resize(pSize);
  QImage lImage(pSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is filled before the view paints over it.
  lImage.fill(pView->palette().color(QPalette::Base));
  pView->render(&lImage);
  pView->resize(lFormer);
  return lImage;
}

namespace {

bool ExportOnMainThread(const std::function<QAbstractScrollArea*()>& pViewOf, const TExportOptions& pOptions)
{
  QAbstractScrollArea* const lView = pViewOf();
  // A side of -1 is resolved separately: width 800 and height -1 on a 640 x 480 view give 800 x
  // 480.
  if (!lView)
    return false;
  // A side left open is the view's own.
  const QSize lSize(pOptions.ImageWidth == -1 ? lView->width() : pOptions.ImageWidth,
                    pOptions.ImageHeight == -1 ? lView->height() : pOptions.ImageHeight);
  WritePictureFile(pOptions.FilePath, lSize, [lView](const QSize& pSize) { return RenderViewPicture(lView, pSize); });
  return true;
}

} // namespace

bool ExportViewPicture(const std::function<QAbstractScrollArea*()>& pView, const TExportOptions& pOptions)
{
  // A blocking call queued to the own thread would wait for itself forever, and without an
  // application object there is no event loop to queue to.
  if (IsMainThread() || !QCoreApplication::instance())
    return ExportOnMainThread(pView, pOptions);
  bool lResult = false;
  std::exception_ptr lError;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&pView, &pOptions, &lResult, &lError] {
        // An exception must not pass through Qt's event loop, so it is kept here and thrown again
        // in the waiting thread. The captures by reference hold because that thread waits.
        try {
          lResult = ExportOnMainThread(pView, pOptions);
        } catch (...) {
          lError = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (lError)
    std::rethrow_exception(lError);
  return lResult;
}

/*
 * Shows the picture of one shell item. A new item, a resize, a show, an enable or a refresh leads
 * to RequestThumbnail(), which hands a work item to the thumbnail pool; the answer comes back
 * through SetThumbnailBitmap(), which stores it for paintEvent(). fItemIdList says what is wanted
 * and fBitmap what is drawn, so the two can differ while a request is pending. A hidden or
 * disabled control keeps its item and asks for the picture later, from showEvent() or
 * changeEvent().
 */
#include "gui/shell/QivControls.ThumbnailImage.h"

#include "core/logging/Qiv.Utils.Debug.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"

#include <QEvent>
#include <QPainter>

TQivThumbnailImage::TQivThumbnailImage(TQivItemIdListFactory pFactory, QWidget* pParent)
    : TCustomQivImageFromImageList(pParent)
    , fFactory(std::move(pFactory))
{
  resize(64, 64);
  SetCenterVertically(true);
  setAccessibleName(QStringLiteral("Preview"));
}

TQivThumbnailImage::~TQivThumbnailImage()
{
  // The work item holds a plain pointer to this control as its viewer, so the request is ended
  // before the members go.
  fCancellationToken.Cancel();
  TerminateThumbnailWorkItem();
  SetShellLink(nullptr);
}

QString TQivThumbnailImage::Path() const
{
  return fItemIdList ? fItemIdList->DisplayPath() : QString();
}

void TQivThumbnailImage::SetPath(const QString& pValue)
{
  // The emptiness test tells "/" from no item at all, should stripping the delimiter leave both as
  // empty text.
  if (WithoutTrailingDelimiter(pValue) == WithoutTrailingDelimiter(Path()) && pValue.isEmpty() == Path().isEmpty())
    return;
  SetAbsoluteItemIdList(pValue.isEmpty() || !fFactory ? nullptr : fFactory(pValue));
}

void TQivThumbnailImage::SetAbsoluteItemIdList(const Ref<IItemIdList>& pValue)
{
  // Two null lists also count as equal here, so clearing an empty control does nothing.
  if (fItemIdList == pValue || (fItemIdList && pValue && fItemIdList->Equals(pValue, ilcExact)))
    return;
  if (!pValue || pValue->IsInvalid()) {
    Clear();
    return;
  }
  fItemIdList = pValue;
  setAccessibleName(fItemIdList->DisplayPath());
  RequestThumbnail();
}

void TQivThumbnailImage::Clear()
{
  fCancellationToken.Reset();
  TerminateThumbnailWorkItem();
  fItemIdList = nullptr;
  fBitmap = QImage();
  setAccessibleName(QStringLiteral("Preview"));
  update();
}

void TQivThumbnailImage::RequestThumbnail()
{
  // A request made now would be wasted; showEvent() and changeEvent() repeat it once the control
  // can be seen and used.
  if (!isEnabled() || !isVisible())
    return;
  if (!fItemIdList || fItemIdList->IsInvalid()) {
    Clear();
    Q_EMIT Progress(psEnding, 100);
    return;
  }
  Q_EMIT Progress(psStarting, 0);
  // The token is reset before Token() is read below, so the new work item does not get the state
  // of the request it replaces.
  fCancellationToken.Reset();
  TerminateThumbnailWorkItem();
  const QSize lSize = contentsRect().size();
  TDebugLog::LogDebugVerboseMessage(
      QStringLiteral("Query Thumbnail with size %1/%2: ").arg(lSize.width()).arg(lSize.height()));
  // The size asked for is that of the contents now, which is why resizeEvent() asks again. The
  // mask drops the alpha byte of the window colour: 0xFFF0F0F0 becomes 0xF0F0F0.
  fThumbnailWorkItem =
      Make<TThumbnailWorkItem>(fItemIdList, lSize.width(), lSize.height(), this, 0, 0, fCancellationToken.Token(),
                               fIconInstead, TColor(palette().color(QPalette::Window).rgb() & 0xFFFFFF));
  TThumbnailThreadPool::Instance()->AddWorkItem(fThumbnailWorkItem);
}

void TQivThumbnailImage::TerminateThumbnailWorkItem()
{
  // The field is emptied before Terminate() runs, so a call that comes back in here finds no item
  // to end twice.
  if (const Ref<IWorkItem> lItem = std::exchange(fThumbnailWorkItem, nullptr))
    lItem->Terminate();
}

void TQivThumbnailImage::SetThumbnailBitmap(const QImage& pBitmap, int32_t, int64_t)
{
  // The item has delivered, so it is let go without Terminate().
  fThumbnailWorkItem = nullptr;
  fBitmap = pBitmap;
  update();
  Q_EMIT Progress(psEnding, 100);
}

void TQivThumbnailImage::SetShellLink(TQivShellLink* pShellLink)
{
  SwitchShellLink(this, fShellLink, pShellLink);
}

void TQivThumbnailImage::ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL)
{
  // The file's list is relative to the folder when there is one, and is taken as complete
  // otherwise.
  if (!FilePIDL)
    Clear();
  else
    SetAbsoluteItemIdList(FolderPIDL ? FolderPIDL->Concat(FilePIDL) : FilePIDL);
}

void TQivThumbnailImage::Refresh(TRefreshLevel, const Ref<IItemIdList>&)
{
  if (isVisible())
    RequestThumbnail();
}

void TQivThumbnailImage::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  PaintBorder(lPainter);
  if (fBitmap.isNull() || !isEnabled())
    return;
  // At its own size (the request asked for the client's), centred; scaled down only where
  // the control shrank since.
  const QRect lClient = contentsRect();
  QSize lSize = fBitmap.deviceIndependentSize().toSize();
  // With a 64x64 client, a 128x64 picture becomes 64x32 and, centred vertically, starts 16 below
  // the client's top.
  if (lSize.width() > lClient.width() || lSize.height() > lClient.height())
    lSize.scale(lClient.size(), Qt::KeepAspectRatio);
  const int lX = lClient.x() + std::max(0, (lClient.width() - lSize.width()) / 2);
  const int lY = lClient.y() + (CenterVertically() ? std::max(0, (lClient.height() - lSize.height()) / 2) : 0);
  lPainter.setRenderHint(QPainter::SmoothPixmapTransform);
  lPainter.drawImage(QRect(QPoint(lX, lY), lSize), fBitmap);
}

void TQivThumbnailImage::resizeEvent(QResizeEvent* pEvent)
{
  TCustomQivImageFromImageList::resizeEvent(pEvent);
  RequestThumbnail();
}

void TQivThumbnailImage::showEvent(QShowEvent* pEvent)
{
  TCustomQivImageFromImageList::showEvent(pEvent);
  RequestThumbnail();
}

void TQivThumbnailImage::changeEvent(QEvent* pEvent)
{
  TCustomQivImageFromImageList::changeEvent(pEvent);
  // Disabling keeps fBitmap and just repaints, since paintEvent() leaves the picture out while
  // disabled.
  if (pEvent->type() == QEvent::EnabledChange) {
    if (isEnabled())
      RequestThumbnail();
    else
      update();
  }
}

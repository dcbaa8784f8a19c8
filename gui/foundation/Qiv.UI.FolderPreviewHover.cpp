/*
 * An event filter on the view's viewport turns pointer moves into folders and opens the preview
 * only when the folder changes. A click hides the preview but keeps fHovered, so moving on within
 * the same row does not reopen it; leaving the viewport clears fHovered.
 */
#include "gui/foundation/Qiv.UI.FolderPreviewHover.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>

TFolderPreviewHover::TFolderPreviewHover(QAbstractItemView* pView, TElementOfIndex pElementOfIndex,
                                         const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager)
    : QObject(pView)
    , fView(pView)
    , fViewport(pView->viewport())
    , fElementOfIndex(std::move(pElementOfIndex))
    , fPresenterManager(pPresenterManager)
{
  // Without tracking, Qt sends moves only while a button is held.
  fViewport->setMouseTracking(true);
  fViewport->installEventFilter(this);
}

TFolderPreviewHover::~TFolderPreviewHover()
{
  if (fViewport)
    fViewport->removeEventFilter(this);
  // Disposed explicitly because a queued pointer check may still hold a reference.
  if (fPreview)
    fPreview->Dispose();
}

void TFolderPreviewHover::ShowFolderPreview(const Ref<IHierarchicalElement>& pFolder, const QPoint& pPosition)
{
  if (!pFolder) {
    if (fPreview)
      fPreview->Hide();
    return;
  }
  if (!fPreview)
    fPreview = Make<TFolderContentPreviewForm>();
  fPreview->Show(pPosition, pFolder, fPresenterManager);
}

bool TFolderPreviewHover::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (!fViewport || pWatched != fViewport.data())
    return QObject::eventFilter(pWatched, pEvent);
  if (pEvent->type() == QEvent::MouseMove)
    Hovered(static_cast<QMouseEvent*>(pEvent)->position().toPoint());
  else if (pEvent->type() == QEvent::ContextMenu || pEvent->type() == QEvent::MouseButtonPress) {
    // A click or a context menu has the row's attention: the preview gives way (it comes
    // back when the pointer moves to another folder).
    if (fPreview)
      fPreview->Hide();
  } else if (pEvent->type() == QEvent::Leave) {
    fHovered = nullptr;
    if (fPreview)
      fPreview->CheckMouseLeave();
  }
  return QObject::eventFilter(pWatched, pEvent);
}

void TFolderPreviewHover::Hovered(const QPoint& pPosition)
{
  const QModelIndex lIndex = fView->indexAt(pPosition);
  Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(fElementOfIndex(lIndex));
  if (lElement && lElement->GetHierarchicalObjectType() != htFolder)
    lElement = nullptr;
  // Null equals null here, so going from a folder to a file closes the preview once and moving on
  // over further files does nothing.
  if (lElement.get() == fHovered.get())
    return;
  fHovered = lElement;
  const QRect lRow = fView->visualRect(lIndex);
  // QRect::bottom() is the last row of pixels inside: a row at y 40 with height 20 has bottom 59,
  // so the popup starts at 60.
  ShowFolderPreview(lElement, fViewport->mapToGlobal(QPoint(pPosition.x(), lRow.bottom() + 1)));
}

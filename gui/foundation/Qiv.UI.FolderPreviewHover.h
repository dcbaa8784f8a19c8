// TFolderPreviewHover: the folder content preview of a view's rows (the directory tree, a
// list). The pointer resting on a row that shows a folder opens the folder's preview just
// below that row (TFolderContentPreviewForm), at the pointer's column; a row that is no
// folder, or the pointer leaving the view other than into the preview, closes it.
//
// The view's side is one function: the element of an index of its model (the element a
// row shows, nil for none). The preview's list joins the presenter manager given.
//
// Ownership: a child QObject of the view; it owns its preview (disposed with it) and holds
// the presenter manager counted. Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.FolderContentPreview.h"

#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QAbstractItemView;

class TFolderPreviewHover : public QObject
{
public:
  // The element a row of the view's model shows (any column of it); nil for none.
  using TElementOfIndex = std::function<Ref<IInterface>(const QModelIndex& pIndex)>;

  TFolderPreviewHover(QAbstractItemView* pView, TElementOfIndex pElementOfIndex,
                      const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager);
  ~TFolderPreviewHover() override;

  // Opens the preview of pFolder at pPosition (screen), or moves it there; nil closes it.
  void ShowFolderPreview(const Ref<IHierarchicalElement>& pFolder, const QPoint& pPosition);
  // The preview; nil before the first one was asked for.
  const Ref<TFolderContentPreviewForm>& Preview() const { return fPreview; }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // The pointer at pPosition of the viewport.
  void Hovered(const QPoint& pPosition);

  QAbstractItemView* const fView; // the parent
  // Kept apart from the view: while the view is destroyed its viewport still sends events.
  QPointer<QWidget> fViewport;
  TElementOfIndex fElementOfIndex;
  Ref<IPresenterManager<IHierarchicalElement>> fPresenterManager;
  Ref<IHierarchicalElement> fHovered; // the folder whose row the pointer is on
  Ref<TFolderContentPreviewForm> fPreview;
};

// TQivControlDropTarget: makes a widget a drop target for files through a TQivDropFiles.
// It takes the window system's drag events of the widget, reads the dragged file list
// (text/uri-list, at most cMaxDropBytes) and hands the local paths to the drop-files
// component, whose owner decides in its events what the drop does.
//
// Only "file:" URIs of this machine are taken as files: a list that holds anything else
// (another host's file, a web address) or more than the limit is refused as a whole. A drag
// without such a list that carries the contents of an item (TDragData::FindVirtualItem)
// hands the drop-files component that item as a virtual one, which it copies on the drop;
// anything else is refused.
//
// Threads: main thread only.
#pragma once

#include "presenters/framework/QivControls.DropFiles.h"

#include <QObject>

class QDropEvent;
class QMimeData;
class QWidget;

class TQivControlDropTarget : public QObject
{
  Q_OBJECT
public:
  // Watches pControl's drag events (pControl owns this object).
  TQivControlDropTarget(QWidget* pControl, Ref<TQivDropFiles> pDropFiles);

  const Ref<TQivDropFiles>& DropFiles() const { return fDropFiles; }
  QWidget* Control() const { return fControl; }

  // The local paths of a drag's data; empty when it carries no file list or is refused.
  static QStringList LocalFilesOf(const QMimeData* pData);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // What the drop-files component is handed for a drag's data: its local files, else its
  // virtual item (while the component takes them); nil when neither.
  Ref<IDataObject> DataObjectOf(const QMimeData* pData) const;
  // The key state of a drag as the drop-files events take it (MK_* bits).
  static int KeyStateOf(const QDropEvent* pEvent);
  // Applies a drop-effect mask to the event: the proposed action when allowed, else the
  // first allowed one; refused when none.
  static void ApplyEffect(QDropEvent* pEvent, int pEffect);

  QWidget* const fControl;
  const Ref<TQivDropFiles> fDropFiles;
};

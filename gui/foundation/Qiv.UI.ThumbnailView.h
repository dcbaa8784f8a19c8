// The thumbnail view of a list: the rows of a list presenter's model shown as a grid of
// pictures with their names, in the sizes of TThumbnailMode, as an alternative display of
// the same rows (same model, same selection model as the list view).
// - IThumbnailSource: where pictures come from (the desktop's thumbnail cache later; tests
//   give their own). A request is answered on the main thread, at once or later; the view
//   asks for each row only when it paints it, once per size, and drops late answers of an
//   older size.
// - TListThumbnailView: the grid. A row without a picture yet shows "Loading..."; a row the
//   source has none for shows the icon of its type. Ctrl+wheel changes the size one step
//   (never below verySmall or above veryLarge; the wheel stays unhandled at the ends).
//   The matches of the list's highlight expression are marked in a caption that is shown
//   whole.
//   A row's name is renamed in a caption edit over the item, as wide as the item or its
//   name (the list's name editor: the name without its extension selected for a file);
//   Enter or a click elsewhere commits it, Esc and scrolling close it without a rename.
// - TListPresenterPane: the list view and, from its first use, the thumbnail view, with the
//   switch between them at the bottom right (the list, or large thumbnails). The mode is
//   the presenter's: the settings' ThumbnailModes keep it under the presenter id, and a
//   new pane of a presenter of that id starts in it. Ctrl+wheel over the list zooms in
//   one step, queued to after the wheel event. A list without thumbnail support
//   (SetSupportsThumbnailView(false)) shows neither the switch nor thumbnails.
//
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "presenters/framework/Qiv.Presenter.Thumbnails.Interfaces.h"

#include <QHash>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <functional>

class QStackedWidget;
class TQivThumbnailToggleButton;

// The edge of an item in device-independent pixels (0 for disabled).
int ThumbnailEdge(TThumbnailMode pMode);
// One step larger (pIn; from the list to verySmall, at most veryLarge) or smaller
// (verySmall back to the list).
TThumbnailMode ZoomedThumbnailMode(TThumbnailMode pMode, bool pIn);

class IThumbnailSource : public virtual IInterface
{
public:
  // The picture of the item at pPath at pSize x pSize pixels, handed to pDone on the main
  // thread; a null image when there is none.
  virtual void RequestThumbnail(const QString& pPath, int pSize, std::function<void(const QImage&)> pDone) = 0;
};

class TListThumbnailView : public QListView
{
  Q_OBJECT

public:
  // pModel: the list's model; pSelection: the list view's selection model (shared), nil
  // for one of its own.
  TListThumbnailView(TListTreeModel* pModel, QItemSelectionModel* pSelection, QWidget* pParent = nullptr);

  TThumbnailMode ThumbnailMode() const { return fMode; }
  // Nothing when unchanged; otherwise the new item size, and every picture loads again.
  void SetThumbnailMode(TThumbnailMode pMode);
  void SetThumbnailSource(const Ref<IThumbnailSource>& pSource);
  // Drops every picture (a new size, a new source).
  void ClearThumbnails();
  // The picture of a row's node once loaded (a null image before).
  QImage ThumbnailOf(const QModelIndex& pIndex) const;
  // Asks the source for the row's picture unless asked already at this size.
  void RequestThumbnail(const QModelIndex& pIndex);
  int ItemEdge() const;
  // The list delegate whose highlight provider marks the matches in the captions, as it
  // does in the list's cells (nil: none).
  void SetHighlightCells(TListCellDelegate* pCells) { fHighlightCells = pCells; }
  IHighlightProvider* HighlightProvider() const
  {
    return fHighlightCells ? fHighlightCells->HighlightProvider().get() : nullptr;
  }
  TListTreeModel* ListModel() const { return fModel; }
  // The editor of the names (the list's; not owned; nil: no caption is edited).
  void SetNameEditor(TNameEditDelegate* pNameEditor) { fNameEditor = pNameEditor; }
  TNameEditDelegate* NameEditor() const { return fNameEditor; }
  // The first selected row brought into view and its caption edited; false without a
  // selected row or when its name cannot be edited.
  bool RenameCurrentSelected();
  // Closes an open caption edit without renaming.
  void CloseRenamer();

Q_SIGNALS:
  void ThumbnailModeChanged(TThumbnailMode pMode);
  // F2: the rename command of the rows.
  void RenameRequested();

protected:
  void wheelEvent(QWheelEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;

private:
  TListTreeModel* fModel;
  QPointer<TListCellDelegate> fHighlightCells;
  QPointer<TNameEditDelegate> fNameEditor;
  TThumbnailMode fMode = TThumbnailMode::disabled;
  Ref<IThumbnailSource> fSource;
  // Per node asked: its picture (null while loading). Only painted rows are asked.
  QHash<const void*, QImage> fThumbnails;
  uint64_t fGeneration = 0;
};

class TThumbnailDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  explicit TThumbnailDelegate(TListThumbnailView* pView);
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  // The caption edit is the view's name editor's, placed over the item's caption.
  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption,
                        const QModelIndex& pIndex) const override;
  void setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const override;
  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const override;
  void updateEditorGeometry(QWidget* pEditor, const QStyleOptionViewItem& pOption,
                            const QModelIndex& pIndex) const override;

private:
  // The boxes behind the matches in a caption shown whole in pCaptionRect.
  void PaintCaptionMatches(QPainter& pPainter, const QString& pCaption, const QRect& pCaptionRect,
                           const QModelIndex& pIndex) const;

  TListThumbnailView* fView;
};

class TListPresenterPane : public QWidget
{
  Q_OBJECT

public:
  explicit TListPresenterPane(const Ref<IListPresenterCells>& pCells, QWidget* pParent = nullptr);
  ~TListPresenterPane() override;

  TListPresenterView* ListView() const { return fList; }
  TQivThumbnailToggleButton* ToggleButton() const { return fToggle; }
  // Nil until thumbnails were shown once.
  TListThumbnailView* ThumbnailView() const { return fThumbnails; }
  TThumbnailMode ThumbnailMode() const;
  // Nothing without thumbnail support or when unchanged. The list shows exactly when pMode
  // is disabled; the thumbnail view is made on first use; the mode is remembered for the
  // presenter id.
  void SetThumbnailMode(TThumbnailMode pMode);
  // One mode larger (pIn, from the list to verySmall, at most veryLarge) or smaller
  // (verySmall back to the list).
  void ZoomThumbnails(bool pIn);
  // On by default; off hides the switch and leaves the list.
  bool SupportsThumbnailView() const { return fSupportsThumbnailView; }
  void SetSupportsThumbnailView(bool pValue);
  void SetThumbnailSource(const Ref<IThumbnailSource>& pSource);
  // The mode the settings keep for pPresenterID (disabled when none or no settings).
  static TThumbnailMode StoredThumbnailMode(const TPresenterID& pPresenterID);

Q_SIGNALS:
  // The mode shown changed (a command, the switch, a zoom step).
  void ThumbnailModeChanged(TThumbnailMode pMode);

protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  // Ctrl+wheel over the list's rows.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void PlaceToggle();
  // The shown mode into the settings under the presenter id.
  void RememberThumbnailMode();

  TListPresenterView* fList;
  TListThumbnailView* fThumbnails = nullptr;
  QStackedWidget* fStack;
  TQivThumbnailToggleButton* fToggle;
  // What the presenter answers as its IThumbnailView while this pane shows its rows.
  Ref<IThumbnailView> fPresenterView;
  Ref<IThumbnailViewHost> fHost;
  Ref<IThumbnailSource> fSource;
  TPresenterID fPresenterID;
  bool fSupportsThumbnailView = true;
  // While SetThumbnailMode switches the thumbnail view (which reports the change too).
  bool fSwitching = false;
};

// TFolderContentPreviewForm: the folder content preview, a small borderless popup
// (TQivAutoHideForm, 260 by 200 pixels at 96 dpi, with a resize grip) that lists one
// folder's sub-folders and files with the columns name and size (allocated size when the
// percentages are of sizes). The directory tree opens it below a hovered folder row
// (IFolderContentPreviewForm::Show) and closes it (Hide). It also closes when the pointer
// leaves it (unless the user clicked into it), when it loses the activation and on Esc.
// Closed, the object stays usable: the next Show opens a new popup with a new list.
//
// The rows are a TFolderContentPreviewPresenter's; the view that shows them is made by the
// list views' factory (SetFolderContentPreviewListView), so that the preview shows its
// rows as every list does. Without a factory the popup holds no view of its rows.
//
// Ownership: the object owns the popup until it closes; a closed popup is released 300 ms
// later, never inside one of its own event handlers. Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.Form.AutoHide.h"
#include "presenters/lists/Qiv.Presenter.Details.h"

#include <QPointer>
#include <QSize>
#include <functional>

class QAbstractItemView;
class QWidget;

// Makes the view of pPresenter's rows inside pParent.
using TListPresenterViewFactory =
    std::function<QAbstractItemView*(const Ref<TQivDetailsListPresenter>& pPresenter, QWidget* pParent)>;
// Installs the factory of the preview's list view (nil: none). Main thread.
void SetFolderContentPreviewListView(TListPresenterViewFactory pFactory);

class TFolderContentPreviewForm : public TDisposableObject, public virtual IFolderContentPreviewForm
{
public:
  static constexpr int cWidth = 260; // at 96 dpi
  static constexpr int cHeight = 200;
  // Milliseconds between the close and the release of a popup.
  static constexpr int cReleaseDelay = 300;

  TFolderContentPreviewForm() = default;
  ~TFolderContentPreviewForm() override;

  void Show(const QPoint& pPosition, const Ref<IHierarchicalElement>& pFolder,
            const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager) override;
  void Hide() override { Dispose(); }
  // Disposes the list and closes the popup; a second call does nothing.
  void Dispose() override;

  // The popup; nil while none is open.
  TQivAutoHideForm* Form() const { return fForm; }
  const Ref<TFolderContentPreviewPresenter>& Presenter() const { return fPresenter; }
  // The view of the rows; nil without a factory or a popup.
  QAbstractItemView* ListView() const { return fListView; }
  const Ref<IHierarchicalElement>& Folder() const { return fFolder; }
  // True for a new popup; false once the user clicked into it.
  bool AutoCloseOnMouseLeave() const { return fAutoCloseOnMouseLeave; }
  // The list's two columns for the setting DefaultViewTypeForPercent: the name and the
  // size, or the allocated size when the percentages are of the size.
  static TMetaDataArray PreviewColumns();
  // The popup's size at pPixelsPerInch.
  static QSize PopupSize(int pPixelsPerInch);
  // Whether the pointer at pGlobalPosition has left the popup: it is not inside the popup
  // with 2 pixels to spare on each side (and the popup is not pinned by a click).
  bool ShouldCloseAt(const QPoint& pGlobalPosition) const;
  // The pointer left the list: closes the popup when the pointer is outside it now.
  void CheckMouseLeave();

private:
  class TEventWatch;
  void CreateForm();
  // Watches pWidget for the pointer leaving and for clicks.
  void Watch(QWidget* pWidget);

  QPointer<TQivAutoHideForm> fForm;
  QPointer<QAbstractItemView> fListView;
  TEventWatch* fWatch = nullptr; // owned by the popup
  Ref<TFolderContentPreviewPresenter> fPresenter;
  Ref<IHierarchicalElement> fFolder;
  bool fAutoCloseOnMouseLeave = true;
};

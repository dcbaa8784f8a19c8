/*
 * Show builds a popup, its presenter and its list view on demand, fills them for the folder and
 * leaves the actual showing for later. Hide, the popup's Closed signal and the pointer check all
 * end in Dispose, which takes popup and presenter down together, so the next Show starts afresh.
 * The event watch is a child of the popup and feeds two things back: a click, which switches off
 * closing on leave, and the pointer leaving the list, which triggers the check.
 */
#include "gui/foundation/Qiv.UI.FolderContentPreview.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.Form.AutoHide.h"
#include "gui/foundation/Qiv.UI.ResizerPanel.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TListPresenterViewFactory& PreviewListViewFactory()
{
  // Built at the first call, so a factory can be installed during static initialisation in
  // whatever order the units start.
  static TListPresenterViewFactory sFactory;
  return sFactory;
}

} // namespace

void SetFolderContentPreviewListView(TListPresenterViewFactory pFactory)
{
  // Read only when Show makes a new presenter; a popup that is already open keeps its view.
  PreviewListViewFactory() = std::move(pFactory);
}

// The pointer leaving the list and clicks into the popup. Holds its preview without a
// count: the preview disposes the popup, and with it this watch, before it goes.
class TFolderContentPreviewForm::TEventWatch : public QObject
{
public:
  TEventWatch(TFolderContentPreviewForm* pPreview, QObject* pParent)
      : QObject(pParent)
      , fPreview(pPreview)
  {
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pEvent->type() == QEvent::MouseButtonPress)
      fPreview->fAutoCloseOnMouseLeave = false; // a click pins the popup
    else if (pEvent->type() == QEvent::Leave && pWatched == fPreview->fListView.data()) {
      // Checked after the event has been handled; the reference keeps the preview alive.
      Ref<TFolderContentPreviewForm> lPreview(fPreview);
      // The popup is the timer's context: if it is destroyed first, the check is dropped and its
      // reference released.
      QTimer::singleShot(0, parent(), [lPreview] { lPreview->CheckMouseLeave(); });
    }
    // The base filter answers false, so clicks still reach the list.
    return QObject::eventFilter(pWatched, pEvent);
  }

private:
  TFolderContentPreviewForm* const fPreview;
};

TFolderContentPreviewForm::~TFolderContentPreviewForm()
{
  delete fForm.data(); // Dispose ran at the last release; this is only a safeguard
}

TMetaDataArray TFolderContentPreviewForm::PreviewColumns()
{
  // The second column is the measure the percentages do not use, and Show sorts by it.
  const bool lPercentOfAllocated = TModelSettings::Current()->DefaultViewTypeForPercent == Own(vt_Allocated);
  return OwnColumns({vt_Name, lPercentOfAllocated ? vt_Size : vt_Allocated});
}

QSize TFolderContentPreviewForm::PopupSize(int pPixelsPerInch)
{
  return QSize(ScaleValueAt(pPixelsPerInch, cWidth), ScaleValueAt(pPixelsPerInch, cHeight));
}

void TFolderContentPreviewForm::Watch(QWidget* pWidget)
{
  // Without a watch this does nothing, so fWatch must be set before the first call. Qt drops the
  // filter by itself when the watch is destroyed.
  if (pWidget && fWatch)
    pWidget->installEventFilter(fWatch);
}

void TFolderContentPreviewForm::CreateForm()
{
  // A popup still open is reused with its size and its pinned state; only a new one starts
  // unpinned.
  if (fForm)
    return;
  auto* lForm = new TQivAutoHideForm(nullptr);
  lForm->setObjectName(QStringLiteral("FolderContentPreview"));
  lForm->setAccessibleName(ResStr("Folder content"));
  // The list takes the focus; the popup itself is no control.
  lForm->setFocusPolicy(Qt::NoFocus);
  lForm->SetBorderWidth(0);
  lForm->resize(PopupSize(lForm->logicalDpiX()));
  fForm = lForm;
  fAutoCloseOnMouseLeave = true;
  fWatch = new TEventWatch(this, lForm);
  Watch(lForm);
  auto* lLayout = new QVBoxLayout(lForm);
  lLayout->setContentsMargins(0, 0, 0, 0);
  // The popup holds the preview without a count: dropping the preview closes the popup.
  TFolderContentPreviewForm* lSelf = this;
  QObject::connect(lForm, &TQivAutoHideForm::Closed, lForm, [lSelf] { lSelf->Dispose(); });
  auto* lGrip = new TResizerGrip(lForm);
  lGrip->setAccessibleName(ResStr("Resize"));
  lGrip->SetResizeComponent(lForm);
}

void TFolderContentPreviewForm::Show(const QPoint& pPosition, const Ref<IHierarchicalElement>& pFolder,
                                     const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager)
{
  // Dispose leaves this set, so Folder() still answers the last folder after the popup has closed.
  fFolder = pFolder;
  CreateForm();
  const TMetaDataArray lColumns = PreviewColumns();
  // Made once per popup. Another Show while it is open keeps presenter and view and only updates
  // the rows below.
  if (!fPresenter) {
    fPresenter = Make<TFolderContentPreviewPresenter>(
        nullptr, pPresenterManager,
        Ref<IViewModelProvider<IHierarchicalElement>>(Make<TDetailsViewModelProvider>(QString())),
        PresenterIDFolderContentPreview, Ref<IViewTypeColumns>(Make<TViewTypeListColumns>(lColumns, lColumns)));
    if (const TListPresenterViewFactory& lFactory = PreviewListViewFactory()) {
      QAbstractItemView* lView = lFactory(Ref<TQivDetailsListPresenter>(fPresenter.get()), fForm);
      if (lView) {
        lView->setObjectName(QStringLiteral("FolderContentPreviewList"));
        if (lView->accessibleName().isEmpty())
          lView->setAccessibleName(ResStr("Folder content list"));
        fForm->layout()->addWidget(lView);
        fForm->setFocusProxy(lView);
        lView->lower(); // the grip stays on top
        fListView = lView;
        Watch(lView);
        Watch(lView->viewport());
      }
    }
  }
  // A folder in the state fsRemoving still gets its rows updated, but the popup is then neither
  // sorted, moved nor shown.
  fPresenter->Update(pFolder, ualFull);
  if (pFolder && pFolder->GetFolderState().Contains(fsRemoving))
    return;
  fPresenter->SortBy(lColumns.at(1));
  fForm->move(pPosition);
  // Shown after the caller's event.
  ExecuteLater(fForm, [lForm = fForm] {
    if (lForm)
      lForm->show();
  });
}

bool TFolderContentPreviewForm::ShouldCloseAt(const QPoint& pGlobalPosition) const
{
  if (!fForm || !fAutoCloseOnMouseLeave)
    return false;
  const QPoint lLocal = fForm->mapFromGlobal(pGlobalPosition);
  // A popup of 260 by 200 keeps x from 2 to 257 and y from 2 to 197 as inside; a pointer at x = 1
  // or 258 counts as gone.
  return !fForm->rect().adjusted(2, 2, -2, -2).contains(lLocal);
}

void TFolderContentPreviewForm::CheckMouseLeave()
{
  // Uses the pointer's position now, not the one of the Leave event: moving from the list onto the
  // resize grip leaves the popup open.
  if (fForm && fForm->isVisible() && ShouldCloseAt(QCursor::pos()))
    Dispose();
}

void TFolderContentPreviewForm::Dispose()
{
  // The member is emptied before the call, so a nested Dispose finds nothing left to do, while the
  // local reference keeps the presenter alive until it is done.
  if (const Ref<TFolderContentPreviewPresenter> lPresenter = std::exchange(fPresenter, nullptr))
    lPresenter->Dispose();
  if (QPointer<TQivAutoHideForm> lForm = std::exchange(fForm, nullptr)) {
    // Cleared before hiding, so a Leave the list receives from the hide no longer matches in the
    // watch and queues no check.
    fListView = nullptr;
    fWatch = nullptr;
    // Closing the hidden popup must not dispose again.
    QObject::disconnect(lForm, &TQivAutoHideForm::Closed, nullptr, nullptr);
    lForm->hide();
    // The popup is the timer's context here too, so nothing fires if it is destroyed within the
    // delay.
    QTimer::singleShot(cReleaseDelay, lForm, [lForm] { lForm->deleteLater(); });
  }
}

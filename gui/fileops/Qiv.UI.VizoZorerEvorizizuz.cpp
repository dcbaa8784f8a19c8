/*
 * Shows lists of failed items in a modal-style dialog and supplies the window's feedback for file
 * operations. The ShowErrors overloads narrow down to ShowHierarchicalObjects, which moves to the
 * main thread if needed and puts a TErrorListPanel into the dialog. The panel owns the presenter
 * behind the list and disposes of it when it goes. RegisterFileOperationFeedback makes the
 * feedback class available through the container, so that code resolving the interface needs no
 * knowledge of the widgets.
 */
#include "gui/fileops/Qiv.UI.VizoZorerEvorizizuz.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.Notification.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"
#include "windows/fileops/QIV.UI.MoveDialog.Core.h"
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The list dialog's size at 96 dots per inch.
constexpr int cListWidth = 620;
constexpr int cListHeight = 400;

class TWindowFileOperationFeedback : public TInterfacedObject, public virtual IFileOperationFeedback
{
public:
  void Notify(const QString& pTitle, const QString& pText) override
  {
    // Both texts are captured by value because Notify returns before the queued call runs.
    QueueOnMainThread([pTitle, pText] { TQIVNotification::Notify(pTitle, pText, false, true); });
  }
  void ShowErrors(const THierarchicalObjects& pFailed, const QString& pMessage) override
  {
    // The failed items are collected on the calling thread; only the dialog changes threads. The
    // empty title keeps the dialog's own.
    TDSMDialog::ShowErrors(TScanErrorListCore::Collect(pFailed), pMessage, QString());
  }
};

} // namespace

TErrorListPanel::TErrorListPanel(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pList,
                                 const Ref<IViewTypeColumns>& pColumns, QWidget* pParent)
    : QWidget(pParent)
    , fPresenter(TScanErrorListCore::CreatePresenter(pList, pColumns))
{
  setObjectName(QStringLiteral("ErrorListPanel"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fView = new TListPresenterView(Supports<IListPresenterCells>(fPresenter), this);
  fView->setObjectName(QStringLiteral("ErrorList"));
  fView->setAccessibleName(ResStr("Items with errors"));
  lLayout->addWidget(fView);
  // Scales the minimum size with the screen: at 144 dots per inch the factor is 1.5 and 620 by 400
  // becomes 930 by 600.
  const qreal lScale = logicalDpiX() / 96.0;
  setMinimumSize(int(cListWidth * lScale), int(cListHeight * lScale));

  // The list's menu: the selected rows copied as text.
  auto* lMenu = new QMenu(this);
  auto* lCopy = lMenu->addAction(ResStr("&Copy"));
  lCopy->setObjectName(QStringLiteral("CopyMenuItem"));
  lCopy->setShortcut(QKeySequence::Copy);
  lCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut works only for an action that belongs to a widget. Added to the panel, Copy
  // responds while the focus is in the panel or its list, even if the menu was never opened.
  addAction(lCopy);
  lMenu->addSeparator();
  // Each selected row becomes one line, path and error separated by a tab, so the text pastes into
  // a spreadsheet as two columns. Null items are skipped.
  connect(lCopy, &QAction::triggered, this, [this] {
    QStringList lLines;
    for (const Ref<IHierarchicalObject>& lItem : fPresenter->GetSelectedObjects())
      if (lItem)
        lLines.append(lItem->GetFormattedString(Own(vt_DisplayPath)) + u'\t' +
                      lItem->GetFormattedString(Own(vt_Error)));
    QGuiApplication::clipboard()->setText(lLines.join(u'\n'));
  });
  fView->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scrolling view the point is relative to the viewport, not the outer frame, so it is
  // mapped from there. popup() returns at once, which is fine as the panel owns the menu.
  connect(fView, &QWidget::customContextMenuRequested, this,
          [this, lMenu](const QPoint& pPoint) { lMenu->popup(fView->viewport()->mapToGlobal(pPoint)); });
}

// The view is still alive at this point: as a child widget it is deleted later, by the QWidget
// destructor.
TErrorListPanel::~TErrorListPanel()
{
  if (fPresenter)
    fPresenter->Dispose();
}

void TDSMDialog::ShowErrors(const Ref<IScanErrorProvider>& pRoot)
{
  ShowErrors(TScanErrorListCore::Collect(pRoot), TScanErrorListCore::ScanMessage(), QString());
}

void TDSMDialog::ShowErrors(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pPathErrors, const QString& pMessageText,
                            const QString& pTitle, const QList<QAction*>& pActions)
{
  ShowHierarchicalObjects(pPathErrors, TScanErrorListCore::ErrorColumns(), pMessageText, pTitle, pActions);
}

void TDSMDialog::ShowHierarchicalObjects(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pHierarchicalObjects,
                                         const Ref<IViewTypeColumns>& pColumns, const QString& pMessageText,
                                         const QString& pTitle, const QList<QAction*>& pActions)
{
  // Off the main thread the call repeats itself there through the queue and takes the path below.
  // pActions holds plain pointers, so the caller must keep the actions alive until then.
  if (!IsMainThread()) {
    // The roots keep the items' trees alive until the dialog is built.
    QList<Ref<IHierarchicalRoot>> lRoots;
    // A null list leaves lRoots empty. Null items and items with no root are passed over, and a
    // root shared by several items is stored once.
    if (pHierarchicalObjects)
      for (const Ref<IEnumerator<Ref<IHierarchicalObject>>> lEach = pHierarchicalObjects->GetEnumerator();
           lEach->MoveNext();)
        if (const Ref<IHierarchicalRoot> lRoot = lEach->GetCurrent() ? lEach->GetCurrent()->GetRoot() : nullptr;
            lRoot && !lRoots.contains(lRoot))
          lRoots.append(lRoot);
    // lRoots is not used in the body; capturing it is what holds the references, so it must stay
    // in the list.
    QueueOnMainThread([pHierarchicalObjects, pColumns, pMessageText, pTitle, pActions, lRoots] {
      ShowHierarchicalObjects(pHierarchicalObjects, pColumns, pMessageText, pTitle, pActions);
    });
    return;
  }
  auto* lPanel = new TErrorListPanel(pHierarchicalObjects, pColumns);
  TSingleControlDialog lDialog(lPanel, nullptr, pActions);
  lDialog.SetMessageText(pMessageText);
  // An empty title means the dialog's default title stays.
  if (!pTitle.isEmpty())
    lDialog.SetTitle(pTitle);
  lDialog.SetCommitButtonCaption(ResStr("&Close"));
  lDialog.SetCancelButtonCaption(QString());
  lDialog.Show();
}

void RegisterFileOperationFeedback()
{
  // One stateless instance serves every caller, and each of its methods handles the change of
  // thread itself.
  TQivGlobalContainer::RegisterType<IFileOperationFeedback, TWindowFileOperationFeedback>().AsSingleton();
}

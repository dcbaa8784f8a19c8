/*
 * Binds the inherited directory tree presenter to a Qt tree control, with a TDirectoryTreeModel
 * holding the rows between them. AfterConstruction hooks callbacks of the model and the control to
 * presenter methods and adds the root folders; Dispose takes these hooks back before the inherited
 * cleanup runs. Row texts, alignment and order are worked out on demand from the displayed values
 * and the current settings. Selection changes are delayed and merged, then read from the model in
 * one go. The context menu, the level expansion and the text search work on elements and hand
 * their results to inherited methods.
 */
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.FolderPreviewHover.h"
#include "gui/foundation/Qiv.UI.Keyboard.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/foundation/Qiv.UI.ViewPicture.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

#include <QCoreApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QMenu>
#include <cmath>

TDirectoryTreePresenterVirtualTree::TDirectoryTreePresenterVirtualTree(
    TDirectoryTreeControl* pTree, const Ref<IScanRoots>& pScanRoots,
    const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager, const TPresenterID& pPresenterID)
    : TDirectoryTreePresenter(pScanRoots, pPresenterManager, pPresenterID)
    , fTree(pTree)
    , fModel(Make<TDirectoryTreeModel>())
    , fSelectionObservers(Make<TObservable<Ref<ISelectable<IBasicSizeData>>>>())
{
  // The inherited code reaches the rows through this view, so it is set even when pTree is null
  // and no control will be bound.
  SetTreeView(fModel);
}

TDirectoryTreePresenterVirtualTree::~TDirectoryTreePresenterVirtualTree()
{
  // Moving the model into the queued lambda makes that lambda its holder, so this presenter's
  // reference is released on the main thread after the presenter itself is gone. On the main
  // thread the member is released in the ordinary way.
  if (fModel && !IsMainThread())
    QueueOnMainThread([lModel = std::move(fModel)] {});
}

void* TDirectoryTreePresenterVirtualTree::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // The observers object answers this interface in place of the presenter, so a caller gets a
  // pointer into fSelectionObservers and not into this object.
  if (pQuery.Is<ISelectionObservable>())
    return fSelectionObservers ? fSelectionObservers->QueryInterface(pQuery) : nullptr;
  return TDirectoryTreePresenter::QueryInterface(pQuery);
}

void TDirectoryTreePresenterVirtualTree::AfterConstruction()
{
  TDirectoryTreePresenter::AfterConstruction();
  // The model lives as long as the presenter holds it; its handlers end with Dispose.
  fModel->SetFetchHandler(
      [this](const Ref<IHierarchicalElement>& pElement) { SetStateInView(pElement, vsExpanded, true); });
  fModel->SetTextHandler([this](const Ref<IHierarchicalElement>& pElement) { return NodeText(pElement); });
  // Without a control the model still has its fetch and text handlers, but no editor, hover, drag
  // helper or root rows are set up.
  if (!fTree)
    return;
  fModel->AttachView(fTree);
  // The name editor, the hover and the drag helper get lambdas with this plain pointer, so they do
  // not keep the model alive. The presenter's own reference does that.
  TDirectoryTreeModel* const lModel = fModel.get();
  fNameEditor = new TNameEditDelegate(
      [lModel](const QModelIndex& pIndex) { return RenamableInPlace(lModel->ElementOf(pIndex)); }, fTree);
  // A finished in-place rename is reported back as a change of the element, so that the presenter
  // handles it like other changes. An object that is no IHierarchicalElement is ignored.
  fNameEditor->SetRenamed([this](const Ref<IHierarchicalObject>& pObject) {
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject))
      HandleElement(lElement, tvoChanged);
  });
  fTree->setItemDelegateForColumn(0, fNameEditor);
  // These three handlers capture this without holding a reference, so Dispose has to clear them
  // before the presenter can go.
  fTree->SetCommandHandler([this](const TShellCommand& pCommand) { return InvokeCommandOnSelected(pCommand); });
  fTree->SetBulkRenameHandler([this] { ShowBulkRenamer(GetSelectedObjects()); });
  fTree->SetContextMenuHandler([this](const QPoint& pPosition) { ShowContextMenuAt(pPosition); });
  // The control is the context object of the connection: Qt drops the connection when the control
  // is destroyed, even if Dispose has not run yet.
  QObject::connect(fModel->SelectionModel(), &QItemSelectionModel::selectionChanged, fTree,
                   [this] { QueueSelectionChanged(); });
  fHover = new TFolderPreviewHover(
      fTree, [lModel](const QModelIndex& pIndex) { return Ref<IInterface>(lModel->ElementOf(pIndex)); },
      GetPresenterManager());
  // Drag and drop is optional: with a manager that does not offer IDragManager, fDragDrop stays
  // null and the rows cannot be dragged through it.
  if (const Ref<IDragManager> lDragManager = Supports<IDragManager>(GetPresenterManager()))
    fDragDrop = new TViewDragDrop(fTree, lDragManager, [lModel](const QModelIndex& pIndex) -> Ref<IInterface> {
      return Ref<IInterface>(lModel->ElementOf(pIndex));
    });
  if (const Ref<IScanRoots> lRoots = GetRoots())
    if (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator())
      while (lWalk->MoveNext())
        if (const Ref<IHierarchicalRoot> lRoot = lWalk->GetCurrent())
          if (const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder()) {
            // The row has to be in the view before its expanded state can be set, so the two calls
            // keep this order. Roots without a root folder are left out.
            AddToView(lTop);
            SetStateInView(lTop, vsExpanded, true);
          }
}

void TDirectoryTreePresenterVirtualTree::Dispose()
{
  // Both handlers capture this. The model can outlive the presenter, through a reference handed
  // out by Model() or the destructor's queued release, and must not call back into it.
  if (fModel) {
    fModel->SetFetchHandler(nullptr);
    fModel->SetTextHandler(nullptr);
  }
  // This names the control as the receiver, so it has to run before fTree is cleared further down.
  if (fModel)
    QObject::disconnect(fModel->SelectionModel(), &QItemSelectionModel::selectionChanged, fTree, nullptr);
  // fTree is a QPointer and turns null by itself when the control is destroyed first. The helpers
  // it owned are then gone with it, and there is nothing left to unhook.
  if (fTree) {
    fTree->SetCommandHandler(nullptr);
    fTree->SetBulkRenameHandler(nullptr);
    fTree->SetContextMenuHandler(nullptr);
    // The delegate is taken off the column but not deleted here, because the control owns it and
    // deletes it with itself.
    if (fNameEditor)
      fTree->setItemDelegateForColumn(0, nullptr);
    // The control is the owner, yet the helpers are deleted early because their lambdas point at
    // the model. Qt removes a deleted child from its parent, so there is no second delete, and
    // deleting a null QPointer does nothing.
    delete fDragDrop;
    delete fHover; // closes its preview
    if (fModel)
      fModel->AttachView(nullptr);
  }
  fNameEditor = nullptr;
  fTree = nullptr;
  if (fSelectionObservers)
    fSelectionObservers->Dispose();
  // The inherited part goes last, so the control can no longer call in while the base class is
  // taken down.
  TDirectoryTreePresenter::Dispose();
}

QString TDirectoryTreePresenterVirtualTree::NodeText(const Ref<IHierarchicalElement>& pElement)
{
  const QString lTitle = NodeTitle(pElement);
  const QString lValue = FormatDisplayedValue(pElement);
  // The room left of the value, in pixels; it is negative when the value is wider than the split
  // position.
  const int lPad = GetSplitPosition(pElement, fModel.get()) - fModel->TextWidth(lValue);
  // Pixels become a whole number of blanks, rounded to the nearest. With a split position of 100,
  // a value 60 wide and a blank 4 wide, the pad is 40 and gives 10 blanks. A blank width of 0
  // gives none, which avoids the division by zero.
  const int lBlanks = SpaceWidth() > 0 ? int(std::lround(double(lPad) / SpaceWidth())) : 0;
  return QString(std::max(0, lBlanks), QLatin1Char(' ')) + lValue + QStringLiteral("  ") + lTitle;
}

int TDirectoryTreePresenterVirtualTree::ChildAlignWidth(const Ref<IHierarchicalElement>& pParent,
                                                        const std::shared_ptr<const TModelSettings>& pSettings,
                                                        ITreeCanvas& pCanvas)
{
  // The remembered width holds for the model's own canvas. Another canvas, such as an exporter's,
  // may measure text differently, so it goes to the inherited method and leaves the memory
  // untouched.
  if (&pCanvas != static_cast<ITreeCanvas*>(fModel.get()))
    return TDirectoryTreePresenter::ChildAlignWidth(pParent, pSettings, pCanvas);
  // The inputs are read per row; only the text is formatted and measured again when one
  // of them moved.
  TAlignWidth lNow;
  lNow.Settings = pSettings;
  lNow.MetricsGeneration = fModel->MetricsGeneration();
  lNow.Value = GetDisplayedValue(pParent, lNow.SizeChange);
  lNow.Bold = TDefaultHierarchicalViewModelProvider::ToShowBold(*pSettings, pParent);
  lNow.SpaceWidth = SpaceWidth();
  const TAlignWidth& lLast = fAlignWidth;
  // Settings are compared by pointer, so a new snapshot with equal content still leads to a new
  // measurement. A Width below 0 means nothing has been measured yet.
  if (lLast.Width >= 0 && lLast.Settings == lNow.Settings && lLast.MetricsGeneration == lNow.MetricsGeneration &&
      lLast.Value == lNow.Value && lLast.SizeChange == lNow.SizeChange && lLast.Bold == lNow.Bold &&
      lLast.SpaceWidth == lNow.SpaceWidth)
    return lLast.Width;
  lNow.Width = TDirectoryTreePresenter::ChildAlignWidth(pParent, pSettings, pCanvas);
  // There is one slot, not one per parent. Rows of the same folder drawn in a row hit it, while a
  // parent with another value or boldness replaces it.
  fAlignWidth = std::move(lNow);
  return fAlignWidth.Width;
}

bool TDirectoryTreePresenterVirtualTree::NodeLess(const Ref<IHierarchicalElement>& pLeft,
                                                  const Ref<IHierarchicalElement>& pRight)
{
  // The roots keep the order they were added in.
  if (!pLeft->GetParent() || !pRight->GetParent())
    return false;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // Names go through the comparer, ascending. Other sort columns fall through to the displayed
  // value, so the order follows what the rows show.
  if (lSettings->SortBy == Own(vt_Name))
    return THierarchicalComparer::Compare(pLeft, pRight, lSettings->SortBy) < 0;
  bool lChange = false;
  // The larger value comes first: 300 stands before 200. Equal values give false both ways, as a
  // strict ordering needs. lChange is filled because the call asks for it and is not looked at.
  return GetDisplayedValue(pLeft, lChange) > GetDisplayedValue(pRight, lChange);
}

void TDirectoryTreePresenterVirtualTree::ScrollToElement(const Ref<IHierarchicalElement>& pElement)
{
  if (!fTree)
    return;
  // An element without a row gives an invalid index, and the scroll position then stays as it is.
  const QModelIndex lIndex = fModel->IndexOf(pElement);
  if (lIndex.isValid())
    fTree->scrollTo(lIndex);
}

void TDirectoryTreePresenterVirtualTree::RenameSelected()
{
  if (!fTree)
    return;
  const QList<Ref<IHierarchicalElement>> lSelected = fModel->SelectedElements();
  if (lSelected.isEmpty())
    return;
  if (lSelected.size() > 1) {
    ShowBulkRenamer(GetSelectedObjects());
    return;
  }
  const QModelIndex lIndex = fModel->IndexOf(lSelected.constFirst());
  // The row is made current first, so that the focus is on the row whose editor opens.
  fTree->setCurrentIndex(lIndex);
  fTree->edit(lIndex);
}

void TDirectoryTreePresenterVirtualTree::ShowFolderPreview(const Ref<IHierarchicalElement>& pFolder,
                                                           const QPoint& pPosition)
{
  // fHover is null before AfterConstruction, without a control and after Dispose; the request is
  // then dropped.
  if (fHover)
    fHover->ShowFolderPreview(pFolder, pPosition);
}

Ref<TFolderContentPreviewForm> TDirectoryTreePresenterVirtualTree::FolderPreview() const
{
  return fHover ? fHover->Preview() : nullptr;
}

void TDirectoryTreePresenterVirtualTree::SortDirectoryTree(const Ref<IHierarchicalElement>& pBelowLevel,
                                                           bool pRecursive)
{
  if (IsCancellationRequested() || fModel->rowCount() == 0)
    return;
  // Moving rows while a name editor is open could pull the edited row away from the user, so the
  // sort is skipped, not postponed.
  if (fTree && fTree->IsEditing())
    return;
  // A folder being removed is no usable starting point, so it is treated like a null one and the
  // whole tree is sorted.
  if (!pBelowLevel || pBelowLevel->GetFolderState().Contains(fsRemoving)) {
    fModel->SortChildren(nullptr, &NodeLess, true);
    return;
  }
  if (!fModel->HasNode(pBelowLevel))
    return;
  fModel->SortChildren(pRecursive ? nullptr : pBelowLevel, &NodeLess, pRecursive);
}

void TDirectoryTreePresenterVirtualTree::SortBy(const TShellColumnId&)
{
  SortDirectoryTree(nullptr, true);
}

void TDirectoryTreePresenterVirtualTree::UpdateStatus(TUpdateLevel pUpdateLevel)
{
  // Off the main thread the inherited step queues the update, which comes back here.
  TDirectoryTreePresenter::UpdateStatus(pUpdateLevel);
  // The repaint touches a widget, which Qt allows on the main thread only. The call schedules a
  // paint, and the row texts are read again when it happens.
  if (fTree && IsMainThread() && !IsCancellationRequested())
    fTree->viewport()->update();
}

// ---- selection ------------------------------------------------------------------------------

void TDirectoryTreePresenterVirtualTree::QueueSelectionChanged()
{
  if (fSelectionChangeQueued || IsCancellationRequested())
    return;
  // Set by the first change of a burst. With a change at 0 ms and others at 100 and 300 ms, one
  // run follows at about 500 ms; it reads the selection then, so the later changes are included.
  fSelectionChangeQueued = true;
  // The queued work holds a reference, so the presenter cannot be destroyed while the delay runs.
  // That last reference may then be released on a worker, which the destructor allows for.
  const Ref<TDirectoryTreePresenterVirtualTree> lSelf(this);
  GetDelayQueue()->QueueDelayed(
      [lSelf] {
        lSelf->ExecuteInMainThread([lSelf] {
          // Cleared before SelectionChanged runs, because that method may change the selection
          // itself, and such a change has to be able to queue the next round.
          lSelf->fSelectionChangeQueued = false;
          lSelf->SelectionChanged();
        });
      },
      cSelectionChangeDelay, Ref<ICancellationIndicator>(this));
}

void TDirectoryTreePresenterVirtualTree::SelectionChanged()
{
  if (!fTree || IsCancellationRequested())
    return;
  const QList<Ref<IHierarchicalElement>> lSelected = fModel->SelectedElements();
  if (lSelected.size() == 1) {
    // The focus follows a single selection.
    const QModelIndex lIndex = fModel->IndexOf(lSelected.constFirst());
    // NoUpdate moves the current index without touching the selection, so following a single
    // selected row does not set off another selection change.
    if (lIndex.isValid() && fModel->SelectionModel()->currentIndex() != lIndex)
      fModel->SelectionModel()->setCurrentIndex(lIndex, QItemSelectionModel::NoUpdate);
    SetCurrentHierarchicalObject(lSelected.constFirst());
  } else if (lSelected.size() == 2 && !lSelected.constFirst()->GetParent() &&
             TKeyboard::IsKeyPressed(Qt::ControlModifier))
    SetStateInView(lSelected.constFirst(), vsSelected, false);
  else if (lSelected.isEmpty() && fModel->rowCount() == 0)
    SetCurrentHierarchicalObject(nullptr);
  // Observers hear of the change in every case that gets this far, also with several rows
  // selected, where the current object is left as it was.
  fSelectionObservers->Notify(Ref<ISelectable<IBasicSizeData>>(this), tvoChanged);
}

QList<Ref<IBasicSizeData>> TDirectoryTreePresenterVirtualTree::GetSelectedItems()
{
  QList<Ref<IBasicSizeData>> lResult;
  // Each element is wrapped in a new TBasicSizeData with an empty metadata array; the element
  // itself serves as the formatter.
  for (const Ref<IHierarchicalElement>& lElement : fModel->SelectedElements())
    lResult.append(Ref<IBasicSizeData>(Make<TBasicSizeData>(Ref<IMetaDataFormatter>(lElement), TMetaDataArray())));
  return lResult;
}

Ref<IFormatterViewStateProvider> TDirectoryTreePresenterVirtualTree::CaptureViewStates()
{
  using TStates = TConcurrentDictionary<Ref<IMetaDataFormatter>, TViewStates>;
  // The dictionary compares elements by identity, so two elements with the same name keep separate
  // entries.
  const Ref<TStates> lStates = Make<TStates>(500, ElementIdentityComparer<IMetaDataFormatter>());
  // The model and the control may be read on the main thread only. lStates is captured by
  // reference and returned below, so this relies on Synchronize coming back after the lambda has
  // finished.
  TQivThread::Synchronize([&] {
    for (const Ref<IHierarchicalElement>& lElement : fModel->Elements()) {
      TViewStates lElementStates;
      for (TViewState lState : {vsSelected, vsExpanded, vsVisible, vsExpandable, vsChecked, vsInitialized})
        if (GetStateInView(lElement, lState))
          lElementStates.Include(lState);
      lStates->AddOrSetValue(Ref<IMetaDataFormatter>(lElement), lElementStates);
    }
  });
  return Make<TViewStateProvider<IMetaDataFormatter>>(
      Ref<ISimpleDictionary<Ref<IMetaDataFormatter>, TViewStates>>(lStates));
}

// ---- rename, find, context menu ------------------------------------------------------------

bool TDirectoryTreePresenterVirtualTree::ShowFindDialog()
{
  if (!ExecuteFindDialog(fFindRequest))
    return false;
  SearchDirectoryTree(GetCurrentHierarchicalObject(), fFindRequest.Text, fFindRequest.MatchCase,
                      fFindRequest.WholeWord);
  return true;
}

namespace {

// The commands of the directory tree's context menu, in their order.
constexpr TShellAction cTreeMenuCommands[] = {saOpen,     saCut,    saCopy,   saPaste,
                                              saCopyPath, saDelete, saRename, saProperties};

} // namespace

std::unique_ptr<QMenu> TDirectoryTreePresenterVirtualTree::CreateContextMenu(const QPoint& pPosition)
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!fTree || !lCurrent)
    return nullptr;
  Ref<IHierarchicalElement> lClicked = fModel->ElementOf(fTree->indexAt(pPosition));
  if (!lClicked)
    lClicked = lCurrent;
  // The clicked object goes first because RunMenuCommand takes the root from the first item. With
  // A, B and C selected and a click on B, the list is B, A, C; the identity test keeps B from
  // being added twice.
  THierarchicalObjects lObjects{Ref<IHierarchicalObject>(lClicked)};
  const QList<Ref<IHierarchicalElement>> lSelected = fModel->SelectedElements();
  if (lSelected.size() > 1)
    for (const Ref<IHierarchicalElement>& lElement : lSelected)
      if (ObjectIdentity(lElement.get()) != ObjectIdentity(lClicked.get()))
        lObjects.append(Ref<IHierarchicalObject>(lElement));
  auto lMenu = std::make_unique<QMenu>(fTree);
  lMenu->setAccessibleName(ResStr("Directory tree"));
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lClicked->GetRoot());
  if (lOperations && !TModelSettings::Current()->RestrictedMode)
    for (const TShellAction lAction : cTreeMenuCommands) {
      // The root is asked about the clicked object only, not about the other selected ones.
      if (!lOperations->CanInvoke(TShellCommand::Create(lAction), Ref<IHierarchicalObject>(lClicked)))
        continue;
      if (lAction == saDelete && lClicked->GetFolderState().Contains(fsIsRoot))
        continue; // a root's top folder is never deleted from the tree
      QAction* const lItem = lMenu->addAction(ShellActionToCaption(lAction));
      // The menu is the context object, so the connection ends with the menu. The lambda copies
      // lObjects, so a later change of the selection does not alter what the command works on.
      QObject::connect(lItem, &QAction::triggered, lMenu.get(),
                       [this, lAction, lObjects] { RunMenuCommand(TShellCommand::Create(lAction), lObjects); });
    }
  QMenu* const lOwn = fTree->PopupMenu();
  // The control's menu is shown inside this one: it gets to bring its items up to date.
  if (lOwn)
    Q_EMIT lOwn->aboutToShow();
  if (lOwn && !lOwn->isEmpty()) {
    if (!lMenu->isEmpty())
      lMenu->addSeparator();
    // addActions shares the actions: they still belong to the control's own menu and survive the
    // deletion of this one.
    lMenu->addActions(lOwn->actions());
  }
  if (lMenu->isEmpty())
    return nullptr;
  return lMenu;
}

void TDirectoryTreePresenterVirtualTree::ShowContextMenuAt(const QPoint& pPosition)
{
  // exec blocks until the menu closes, so the menu and its connections live until a chosen command
  // has run. The position is relative to the viewport and has to be mapped to the screen.
  if (std::unique_ptr<QMenu> lMenu = CreateContextMenu(pPosition))
    lMenu->exec(fTree->viewport()->mapToGlobal(pPosition));
}

void TDirectoryTreePresenterVirtualTree::RunMenuCommand(const TShellCommand& pCommand,
                                                        const THierarchicalObjects& pObjects)
{
  if (pCommand == saRename) {
    RenameSelected();
    return;
  }
  THierarchicalObjects lObjects = pObjects;
  // The menu hides Delete when the clicked row is a root, but a root can still be among the other
  // selected rows. With folder A clicked and root R also selected, only A goes on.
  if (pCommand == saDelete || pCommand == saDeleteNoUndo)
    lObjects.removeIf([](const Ref<IHierarchicalObject>& pItem) {
      const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
      return lElement && lElement->GetFolderState().Contains(fsIsRoot);
    });
  THierarchicalObjectsHelper::ExpandFileCollections(lObjects);
  // Checked after the filter and the expansion, since both can change the list and the next line
  // needs a first item.
  if (lObjects.isEmpty())
    return;
  const Ref<IHierarchicalRoot> lRoot = lObjects.constFirst()->GetRoot();
  if (!lRoot)
    return;
  // The command starts from a Qt signal, and Qt does not support exceptions passing through its
  // event handling, so errors are dealt with here.
  TExceptionHandler::HandleDefaultExceptions([&] { InvokeRootOperation(lRoot, lObjects, pCommand); }, QString(),
                                             mlError);
}

// ---- expansion to a level -----------------------------------------------------------------

void TDirectoryTreePresenterVirtualTree::ExpandElement(const Ref<IHierarchicalElement>& pElement,
                                                       const TRecursionLevel& pLevel,
                                                       const Ref<IQivProgressControl>& pProgress)
{
  if (pElement->GetHierarchicalObjectType() == htFile)
    return;
  pProgress->StepIt(1, QString(), QString());
  // A folder without sub-folders has nothing to open in the tree, so it is collapsed and not
  // descended into; a files node is treated the same way.
  if (pElement->GetPlainValue(Own(vt_Folders)) == 0 || pElement->GetHierarchicalObjectType() == htFileCollection) {
    SetStateInView(pElement, vsExpanded, false);
    return;
  }
  // Folders whose nodes the view never made are not descended into.
  if (!GetStateInView(pElement, vsInitialized))
    return;
  // A folder outside the level is collapsed, but its children are still walked below, so deeper
  // folders get their state set as well.
  SetStateInView(pElement, vsExpanded, pLevel.ShouldInclude(pElement, false));
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = pElement->GetEnumeratorFiltered(
      TRecursionLevel::Create(Own(vt_DirLevel), 2147483647, false, {htFolder, htFileCollection}, nullptr));
  Ref<IHierarchicalElementEnumerator> lChildren;
  if (lFuture)
    lFuture->TryGetValue(0, lChildren);
  // No enumerator was delivered: this branch ends here and the walk goes on with the next sibling.
  if (!lChildren)
    return;
  while (!pProgress->IsCancellationRequested() && lChildren->MoveNext())
    if (const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent())
      ExpandElement(lChild, pLevel, pProgress);
}

void TDirectoryTreePresenterVirtualTree::ExpandToLevel(const Ref<IHierarchicalElement>& pStart,
                                                       const TRecursionLevel& pExpandLevel)
{
  if (!pStart)
    return;
  const Ref<IQivProgressControl> lProgress = GetProgressControl();
  lProgress->SetCaption(QCoreApplication::applicationName() + QLatin1Char(' ') + ResStr("Expanding"));
  PrepareProgress(lProgress, pStart);
  BeginUpdate();
  try {
    ExpandElement(pStart, pExpandLevel, lProgress);
  } catch (...) {
    // An exception must still end the progress and balance BeginUpdate, or the presenter would
    // stay in its update; then it is passed on to the caller.
    lProgress->Cancel();
    EndUpdate();
    throw;
  }
  lProgress->Cancel();
  EndUpdate();
}

// ---- find in tree -------------------------------------------------------------------------

namespace {

bool ContainsWord(const QString& pText, const QString& pWord, Qt::CaseSensitivity pCase)
{
  // Text without a blank is one word and must match as a whole: "report" does not match
  // "report.txt". In "Black Sea", "Black" matches through the start test and "Sea" through the end
  // test, while "lack" does not match. Punctuation does not separate words.
  if (!pText.contains(QLatin1Char(' ')))
    return pText.compare(pWord, pCase) == 0;
  const QString lBlank = QStringLiteral(" ");
  return pText.startsWith(pWord + lBlank, pCase) || pText.contains(lBlank + pWord + lBlank, pCase) ||
         pText.endsWith(lBlank + pWord, pCase);
}

// The walk's children of each folder, each enumerated once (the siblings continue it).
class TTreeSearchWalk
{
public:
  explicit TTreeSearchWalk(THierarchicalObjectTypes pTypes)
      : fTypes(pTypes)
  {
  }
  // Returns one shared enumerator per folder, so its position is kept between calls: descending
  // takes the first child from it and NextSibling the following ones. A null result is remembered
  // too.
  Ref<IHierarchicalElementEnumerator> ChildrenOf(const Ref<IHierarchicalElement>& pElement)
  {
    IInterface* const lKey = ObjectIdentity(pElement.get());
    if (const auto lIt = fChildren.constFind(lKey); lIt != fChildren.cend())
      return lIt.value();
    Ref<IHierarchicalElementEnumerator> lChildren;
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
        pElement->GetEnumeratorFiltered(TRecursionLevel::Create(Own(vt_DirLevel), 2147483647, false, fTypes, nullptr));
    if (lFuture)
      lChildren = lFuture->GetValue();
    // Sorting comes before the first MoveNext, so the walk meets the children in the comparer's
    // order from the start.
    if (const Ref<ISortable<Ref<IHierarchicalObject>>> lSortable =
            Supports<ISortable<Ref<IHierarchicalObject>>>(lChildren))
      lSortable->Sort(THierarchicalComparer::GetInstance());
    fChildren.insert(lKey, lChildren);
    fHeld.append(pElement);
    return lChildren;
  }
  Ref<IHierarchicalElement> NextSibling(const Ref<IHierarchicalElement>& pElement)
  {
    const Ref<IHierarchicalElement> lParent = pElement->GetParent();
    if (!lParent)
      return nullptr;
    // Asked before ChildrenOf, which would add the parent. A known parent's enumerator already
    // stands on pElement, since the walk came through it.
    const bool lKnown = fChildren.contains(ObjectIdentity(lParent.get()));
    const Ref<IHierarchicalElementEnumerator> lSiblings = ChildrenOf(lParent);
    if (!lSiblings)
      return nullptr;
    // The walk began below this parent, so its fresh enumerator stands before the first child and
    // is moved forward to pElement. With children A, B, C and pElement B, it stops at B and the
    // MoveNext below gives C.
    if (!lKnown)
      while (lSiblings->MoveNext())
        if (ObjectIdentity(lSiblings->GetCurrent().get()) == ObjectIdentity(pElement.get()))
          break;
    return lSiblings->MoveNext() ? lSiblings->GetCurrent() : nullptr;
  }
  Ref<IHierarchicalElement> NextAfterParent(const Ref<IHierarchicalElement>& pElement)
  {
    // Climbs until an ancestor has a next sibling. Null means that the end of the tree under this
    // root is reached.
    for (Ref<IHierarchicalElement> lWalk = pElement->GetParent(); lWalk; lWalk = lWalk->GetParent())
      if (const Ref<IHierarchicalElement> lNext = NextSibling(lWalk))
        return lNext;
    return nullptr;
  }

private:
  THierarchicalObjectTypes fTypes;
  QHash<IInterface*, Ref<IHierarchicalElementEnumerator>> fChildren;
  QList<Ref<IHierarchicalElement>> fHeld; // the keys stay alive for the walk
};

} // namespace

void TDirectoryTreePresenterVirtualTree::SearchDirectoryTree(const Ref<IHierarchicalElement>& pStart,
                                                             const QString& pText)
{
  SearchDirectoryTree(pStart, pText, false, false);
}

void TDirectoryTreePresenterVirtualTree::SearchDirectoryTree(const Ref<IHierarchicalElement>& pStart,
                                                             const QString& pText, bool pMatchCase, bool pWholeWord)
{
  if (!pStart || pText.isEmpty())
    return;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const bool lFilesShown = lSettings->ScreenIncludedObjectTypes.Contains(htFile);
  const bool lIsPath = TPath::IsPath(pText);
  // The whole-word option is dropped for paths, which are compared as a part of the display path.
  const bool lWholeWord = pWholeWord && !lIsPath;
  const Qt::CaseSensitivity lCase = pMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const auto lMatches = [&](const Ref<IHierarchicalElement>& pElement) {
    if (pElement->GetHierarchicalObjectType() == htFileCollection)
      return false;
    const QString lText = pElement->GetFormattedString(Own(lIsPath ? vt_DisplayPath : vt_Name));
    return lWholeWord ? ContainsWord(lText, pText, lCase) : lText.contains(pText, lCase);
  };

  TTreeSearchWalk lWalk(lSettings->ScreenIncludedObjectTypes);
  const Ref<IQivProgressControl> lProgress = GetProgressControl();
  lProgress->SetCaption(ResStr("Searching..."));
  lProgress->Show();
  const QString lLine = Format(ResStr("Searching for \"%s\""), {pText});
  Ref<IHierarchicalElement> lCurrent = pStart;
  Ref<IHierarchicalElement> lFound;
  // One element per round, depth first. Starting at A, with A holding files A1 and A2 and followed
  // by folder B, the walk goes A1, A2, B: A2 has no next sibling, so NextAfterParent moves on from
  // A.
  while (!lFound && !lProgress->IsCancellationRequested()) {
    Ref<IHierarchicalElement> lNext;
    // Sub-folders are reason enough to descend. Files count only when the settings show them, as
    // their enumerator would otherwise have nothing to offer.
    const bool lDescend =
        lCurrent->GetPlainValue(Own(vt_Folders)) > 0 ||
        (lCurrent->GetHierarchicalObjectType() != htFile && lFilesShown && lCurrent->GetPlainValue(Own(vt_Files)) > 0);
    if (lDescend)
      if (const Ref<IHierarchicalElementEnumerator> lChildren = lWalk.ChildrenOf(lCurrent);
          lChildren && lChildren->MoveNext())
        lNext = lChildren->GetCurrent();
    if (!lNext && !lDescend)
      lNext = lWalk.NextSibling(lCurrent);
    if (!lNext)
      lNext = lWalk.NextAfterParent(lCurrent);
    if (!lNext)
      break;
    lCurrent = lNext;
    if (lMatches(lCurrent))
      lFound = lCurrent;
    lProgress->StepIt(1, lLine, QString());
  }
  // Read before the window is closed, so that closing it cannot pass for the user's cancellation.
  // After a cancellation no question is asked.
  const bool lCancelled = lProgress->IsCancellationRequested();
  lProgress->Close();
  if (lCancelled)
    return;
  if (lFound && NavigateToPath(lFound->GetFullPath()))
    return;
  const QString lQuestion =
      Format(ResStr("Cannot find \"%s\"."), {pText}) + QStringLiteral("\r\n") + ResStr("Start again at the beginning?");
  if (TDialog::Show(ResStr("Search finished"), lQuestion, dtConfirmation, TQivDialogButtons{dbYes, dbNo}, drNo) !=
      drYes)
    return;
  // Climbs to the root's top folder. The new search begins after that element, and asks again if
  // it finds nothing either.
  Ref<IHierarchicalElement> lTop = pStart;
  while (const Ref<IHierarchicalElement> lParent = lTop->GetParent())
    lTop = lParent;
  SearchDirectoryTree(lTop, pText, pMatchCase, pWholeWord);
}

bool TDirectoryTreePresenterVirtualTree::ExportToImageFile(const TExportOptions& pOptions)
{
  // The control is looked up when the export asks for it, not here; the QPointer gives null once
  // it has been destroyed.
  return ExportViewPicture([this]() -> QAbstractScrollArea* { return fTree.data(); }, pOptions);
}

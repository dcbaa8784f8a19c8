/*
 * Edits file type groups: a tree of groups on the left, the patterns of the selected group on the
 * right, both showing a borrowed core. User actions change the core first, and RefreshTree then
 * brings the widgets in line with it. Each tree item keeps the caption known to the core under
 * Qt::UserRole, and that caption is the key for calls about a group. fIsUpdating and signal
 * blockers keep the widgets' own change signals from being taken for user input during a refresh.
 * Patterns can also be dragged from the list onto another group, which the event filter handles.
 */
#include "gui/options/Korvalin.UI.FileGroupEdit.h"

#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.BalloonHelpButton.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.DoNotAskAgain.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/options/Qiv.UI.PatternManager.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The owner becomes the action's parent and deletes it. Without a hint, Qt derives the tooltip
// from the caption.
QAction* MakeAction(QWidget* pOwner, const char* pName, const char* pCaption, const char* pHint)
{
  auto* lAction = new QAction(ResStr(pCaption), pOwner);
  lAction->setObjectName(QString::fromLatin1(pName));
  if (pHint) {
    lAction->setToolTip(ResStr(pHint));
    lAction->setStatusTip(ResStr(pHint));
  }
  return lAction;
}

} // namespace

TFileGroupsEditFrame::TFileGroupsEditFrame(QWidget* pParent)
    : QWidget(pParent)
    , fTree(new QTreeWidget(this))
    , fCaptionEdit(new QLineEdit(this))
    , fAddButton(new QPushButton(this))
    , fRemoveButton(new QPushButton(this))
    , fPatterns(new TQivPatternManager(this))
    , fBalloonHint(new TQivBalloonHint(fCaptionEdit))
{
  setObjectName(QStringLiteral("FileGroupsEditFrame"));
  fAddGroupAction = MakeAction(this, "AddGroupAction", "Add &Group",
                               "Add a new file group to the list. The name can be specified in the input field.");
  fRemoveGroupAction =
      MakeAction(this, "RemoveGroupAction", "&Remove", "Remove the selected file group from the list.");
  fEditGroupDescription = MakeAction(this, "EditGroupDescription", "&Edit Description", nullptr);
  fEditCaptionAction = MakeAction(this, "EditCaptionAction", "Edit &Caption", nullptr);
  fEditCaptionAction->setShortcut(QKeySequence(Qt::Key_F2));
  // With WidgetShortcut, F2 works only while a widget that holds the action has the focus. The
  // action is added to the tree alone, so F2 in the caption edit does nothing here.
  fEditCaptionAction->setShortcutContext(Qt::WidgetShortcut);
  fResetToDefaultAction = MakeAction(this, "ResetToDefaultAction", "Reset to &default", nullptr);

  auto* lGroups = new QGroupBox(ResStr("File type definitions"), this);
  lGroups->setObjectName(QStringLiteral("GroupDefinitionGroupBox"));
  auto* lGroupsLayout = new QVBoxLayout(lGroups);
  fCaptionEdit->setObjectName(QStringLiteral("LeditCaption"));
  fCaptionEdit->setAccessibleName(ResStr("Name of a new file group"));
  fCaptionEdit->setPlaceholderText(ResStr("Name of a new file group"));
  fBalloonHint->setObjectName(QStringLiteral("BalloonHint"));
  fBalloonHint->setAccessibleName(TFileGroupsEditCore::SemicolonHint());
  fBalloonHint->SetDescription(TFileGroupsEditCore::SemicolonHint());
  fBalloonHint->SetPosition(THintPosition::Below);
  fBalloonHint->SetHideAfter(2000);
  fAddButton->setObjectName(QStringLiteral("ButtonAdd"));
  fAddButton->setText(ResStr("Add &Type"));
  fAddButton->setToolTip(fAddGroupAction->toolTip());
  fRemoveButton->setObjectName(QStringLiteral("ButtonRemove"));
  fRemoveButton->setText(fRemoveGroupAction->text());
  fRemoveButton->setToolTip(fRemoveGroupAction->toolTip());
  auto* lButtons = new QHBoxLayout;
  lButtons->addWidget(fCaptionEdit, 1);
  lButtons->addWidget(fAddButton);
  lButtons->addWidget(fRemoveButton);
  lGroupsLayout->addLayout(lButtons);
  fTree->setObjectName(QStringLiteral("TreeFileTypeGroups"));
  fTree->setAccessibleName(ResStr("File groups"));
  fTree->setHeaderHidden(true);
  fTree->setRootIsDecorated(false);
  fTree->setColumnCount(1);
  // Neither a double click nor a key opens the item editor by itself; renaming starts through
  // fEditCaptionAction, which calls editItem.
  fTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fTree->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* lAction : {fEditCaptionAction, fEditGroupDescription, fRemoveGroupAction, fResetToDefaultAction})
    fTree->addAction(lAction);
  lGroupsLayout->addWidget(fTree, 1);

  auto* lFiles = new QGroupBox(ResStr("Associated file extensions"), this);
  lFiles->setObjectName(QStringLiteral("FileDefinitionGroupBox"));
  auto* lFilesLayout = new QVBoxLayout(lFiles);
  fPatterns->setObjectName(QStringLiteral("ExtensionsPatternManager"));
  fPatterns->SetShowCheckBoxes(false);
  fPatterns->SetAllowEdit(false);
  fPatterns->SetSorted(true);
  fPatterns->Model()->SetAutoFormatForPaths(true);
  fPatterns->AddButton()->setToolTip(ResStr("Adds a new pattern to the selected file group."));
  fPatterns->RemoveButton()->setToolTip(ResStr("Removes the selected pattern(s) from the list."));
  fPatterns->Model()->OnBeforeInsertNewPattern = [this](QString& pInsert, bool& pReject) {
    CheckNewPattern(pInsert, pReject);
  };
  // Each extension shows its file type's icon, also one the user adds.
  fPatterns->Model()->OnAfterInsertNewPattern = [this](const QString& pInserted) {
    TQivPatternListModel* lModel = fPatterns->Model();
    lModel->SetImageIndex(lModel->IndexOf(pInserted), PatternImageIndex(pInserted));
  };
  // Held by QPointer because the model keeps the function below for later; once the image list is
  // destroyed, the function returns an empty image.
  QPointer<TVirtualSystemImageList> lPatternImages =
      TQivResources::Instance().GetScaledSystemImageList(fPatterns->ListBox());
  fPatterns->Model()->SetImageSource(
      [lPatternImages](int pImageIndex) { return lPatternImages ? lPatternImages->Image(pImageIndex) : QImage(); });
  lFilesLayout->addWidget(fPatterns);
  // A pattern dragged onto another group of the tree moves there.
  fPatterns->ListBox()->viewport()->installEventFilter(this);
  fTree->setAcceptDrops(true);
  fTree->viewport()->setAcceptDrops(true);
  fTree->setDragDropMode(QAbstractItemView::DropOnly);
  // The filter sees drag and drop events before the tree does, so the core decides what may be
  // dropped, not the tree's item handling.
  fTree->viewport()->installEventFilter(this);

  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->addWidget(lGroups, 1);
  lLayout->addWidget(lFiles, 1);

  // The buttons and the return key go through the actions. A disabled action ignores trigger, so
  // return in an empty caption edit adds nothing.
  connect(fAddButton, &QPushButton::clicked, fAddGroupAction, &QAction::trigger);
  connect(fRemoveButton, &QPushButton::clicked, fRemoveGroupAction, &QAction::trigger);
  connect(fAddGroupAction, &QAction::triggered, this, &TFileGroupsEditFrame::AddGroupActionExecute);
  connect(fRemoveGroupAction, &QAction::triggered, this, &TFileGroupsEditFrame::RemoveGroupActionExecute);
  connect(fEditGroupDescription, &QAction::triggered, this, &TFileGroupsEditFrame::EditGroupDescriptionExecute);
  connect(fEditCaptionAction, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* lItem = fTree->currentItem())
      fTree->editItem(lItem);
  });
  connect(fResetToDefaultAction, &QAction::triggered, this, &TFileGroupsEditFrame::ResetToDefaultActionExecute);
  // itemChanged is raised for text, icon, tooltip and stored data alike. TreeItemChanged has to
  // sort out the real renames.
  connect(fTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* pItem) { TreeItemChanged(pItem); });
  connect(fTree, &QTreeWidget::currentItemChanged, this, [this] { TreeCurrentChanged(); });
  connect(fPatterns, &TQivPatternManager::Changed, this, &TFileGroupsEditFrame::StorePatterns);
  connect(fCaptionEdit, &QLineEdit::textChanged, this, &TFileGroupsEditFrame::CaptionEditChange);
  connect(fCaptionEdit, &QLineEdit::returnPressed, fAddGroupAction, &QAction::trigger);

  AskDescription = [this](QString& pDescription) {
    bool lOk = false;
    const QString lText =
        QInputDialog::getText(this, QApplication::applicationDisplayName(), TFileGroupsEditCore::DescriptionPrompt(),
                              QLineEdit::Normal, pDescription, &lOk);
    // The text is handed back only on OK, so a cancelled prompt leaves pDescription as it came in.
    if (lOk)
      pDescription = lText;
    return lOk;
  };
  UpdateActions();
}

TFileGroupsEditFrame::~TFileGroupsEditFrame()
{
  // Deleted while the caption edit it was made for still exists: child widgets go later, in the
  // QWidget destructor.
  delete fBalloonHint;
}

void TFileGroupsEditFrame::SetEditor(TFileGroupsEditCore* pEditor)
{
  // The previous core is written to here, so it must still be alive when another one, or null, is
  // set. Clearing the callback stops it from raising Changed for a core no longer shown.
  if (fEditor)
    fEditor->OnChange = nullptr;
  fEditor = pEditor;
  if (fEditor)
    fEditor->OnChange = [this] { Q_EMIT Changed(); };
  RefreshTree(true, true);
}

// Brings the widgets in line with the core. pRebuild makes the tree items anew, pLoad refills the
// pattern list. Adding, removing or resetting needs both; a new current group or a drop needs only
// the patterns; a rename needs only the tree. Without a core, both sides end up empty.
void TFileGroupsEditFrame::RefreshTree(bool pRebuild, bool pLoad)
{
  fIsUpdating = true;
  if (pRebuild) {
    // Clearing and setting the current item would otherwise emit currentItemChanged for each step.
    const QSignalBlocker lBlock(fTree);
    fTree->clear();
    if (fEditor) {
      for (const QString& lCaption : fEditor->Captions()) {
        auto* lItem = new QTreeWidgetItem(fTree, {lCaption});
        // The text can be edited by the user, so the caption the core knows is kept apart from it.
        // TreeItemChanged compares the two to detect a rename.
        lItem->setData(0, Qt::UserRole, lCaption);
        lItem->setFlags(lItem->flags() | Qt::ItemIsEditable);
        if (const Ref<IFileTypeGroup> lGroup = fEditor->FindGroupByCaption(lCaption))
          lItem->setToolTip(0, lGroup->GetDescription());
        if (lCaption == fEditor->Selected())
          fTree->setCurrentItem(lItem);
      }
    }
  }
  if (pLoad) {
    QStringList lInvalid;
    const QStringList lPatterns = fEditor ? fEditor->LoadPatterns(fEditor->Selected(), &lInvalid) : QStringList();
    // fIsUpdating is still set during the refill, so StorePatterns ignores change signals and
    // cannot save a half-filled list to the group.
    fPatterns->Clear();
    for (const QString& lPattern : lPatterns)
      fPatterns->AddString(lPattern, true, PatternImageIndex(lPattern));
    // Lowered before the dialogs, since loading is over by then. One box appears per invalid
    // pattern, so two of them give the same message twice.
    fIsUpdating = false;
    for (int lIndex = 0; lIndex < lInvalid.size(); ++lIndex)
      TDialog::Show(TFileGroupsEditCore::InvalidCharactersText(), dtError, TQivDialogButtons{dbOk}, drOk);
  }
  fIsUpdating = false;
  ShowGroupIcons();
  UpdateActions();
}

int TFileGroupsEditFrame::PatternImageIndex(const QString& pPattern)
{
  const Ref<IFileTypeIconSource> lSource = FileTypeIconSource();
  const int lIndex = lSource->GetIndexFromPathByExt(pPattern);
  // An index of 0 or less counts as not found and gives the unknown file's icon.
  return lIndex > 0 ? lIndex : lSource->GetUnknownFileIconNumber();
}

void TFileGroupsEditFrame::ShowGroupIcons()
{
  TVirtualSystemImageList* lImages = TQivResources::Instance().GetScaledSystemImageList(fTree);
  if (!lImages || !fEditor)
    return;
  // setIcon raises itemChanged, and fIsUpdating is already false when this method runs, so the
  // signals are blocked here.
  const QSignalBlocker lBlock(fTree);
  for (int lIndex = 0; lIndex < fTree->topLevelItemCount(); ++lIndex) {
    QTreeWidgetItem* lItem = fTree->topLevelItem(lIndex);
    const Ref<IFileTypeGroup> lGroup = fEditor->FindGroupByCaption(lItem->data(0, Qt::UserRole).toString());
    // The group's icon (its patterns changed: found anew), the unknown file's for none.
    const int lIcon = lGroup ? lGroup->GetSystemIconIndex() : 0;
    lItem->setIcon(0, lImages->Icon(lIcon > 0 ? lIcon : TQivSystemImageList::GetUnknownFileIconNumber()));
  }
}

// Must run after a change of the core, the current item or the caption text. Adding depends on the
// caption edit, while most other actions and the pattern list need a current group: without one, a
// new pattern would have nowhere to go.
void TFileGroupsEditFrame::UpdateActions()
{
  const bool lSelected = fTree->currentItem() != nullptr;
  fAddGroupAction->setEnabled(fEditor && !fCaptionEdit->text().isEmpty());
  fAddButton->setEnabled(fAddGroupAction->isEnabled());
  fRemoveGroupAction->setEnabled(lSelected);
  fRemoveButton->setEnabled(lSelected);
  fEditGroupDescription->setEnabled(lSelected);
  fEditCaptionAction->setEnabled(lSelected);
  fResetToDefaultAction->setEnabled(fEditor != nullptr);
  fPatterns->setEnabled(lSelected);
}

void TFileGroupsEditFrame::TreeCurrentChanged()
{
  if (fIsUpdating || !fEditor)
    return;
  QTreeWidgetItem* lItem = fTree->currentItem();
  // The core's selection must move first, because RefreshTree loads the patterns of
  // fEditor->Selected(). No current item selects the empty caption.
  fEditor->Select(lItem ? lItem->data(0, Qt::UserRole).toString() : QString());
  // The tree is not rebuilt here: it is in the middle of reporting a change of its current item,
  // and clearing it would delete the items involved.
  RefreshTree(false, true);
}

void TFileGroupsEditFrame::AddGroupActionExecute()
{
  if (!fEditor || fCaptionEdit->text().isEmpty())
    return;
  QString lMessage;
  // On refusal the typed name stays in the edit, so the user can correct it.
  if (!fEditor->AddGroup(fCaptionEdit->text(), lMessage)) {
    TDialog::Show(lMessage, dtInformation, TQivDialogButtons{dbOk}, drOk);
    return;
  }
  // Clearing the edit runs CaptionEditChange, which disables adding again.
  fCaptionEdit->clear();
  RefreshTree(true, true);
}

void TFileGroupsEditFrame::RemoveGroupActionExecute()
{
  QTreeWidgetItem* lItem = fTree->currentItem();
  if (!fEditor || !lItem)
    return;
  const QString lCaption = lItem->data(0, Qt::UserRole).toString();
  // With fConfirmDelete off, the group is removed without a question; otherwise any answer but OK
  // keeps it.
  if (fConfirmDelete && TDialog::Show(TFileGroupsEditCore::ConfirmDeleteText(lCaption), dtConfirmation,
                                      TQivDialogButtons{dbOk, dbCancel}, drOk) != drOk)
    return;
  fEditor->RemoveGroup(lCaption);
  RefreshTree(true, true);
  fTree->setFocus();
}

void TFileGroupsEditFrame::TreeItemChanged(QTreeWidgetItem* pItem)
{
  if (fIsUpdating || !fEditor)
    return;
  const QString lOld = pItem->data(0, Qt::UserRole).toString();
  const QString lNew = pItem->text(0);
  // Changes of icon or tooltip leave the text equal to the stored caption and end here. This
  // covers the tooltip that EditGroupDescriptionExecute sets without blocking signals.
  if (lNew == lOld)
    return;
  QString lMessage;
  // An empty name never reaches the core, and with no message set it is undone silently: "Images"
  // changed to "" simply shows "Images" again. A refusal by RenameGroup shows its message first.
  if (lNew.isEmpty() || !fEditor->RenameGroup(lOld, lNew, lMessage)) {
    if (!lMessage.isEmpty())
      TDialog::Show(lMessage, dtInformation, TQivDialogButtons{dbOk}, drOk);
    const QSignalBlocker lBlock(fTree);
    pItem->setText(0, lOld);
    return;
  }
  // This raises itemChanged once more, but text and stored caption now agree, so the nested call
  // returns at the comparison above.
  pItem->setData(0, Qt::UserRole, lNew);
  // The list is sorted again once the item's own change is over (it is still being told
  // of it now).
  QMetaObject::invokeMethod(
      this, [this] { RefreshTree(true, false); }, Qt::QueuedConnection);
}

void TFileGroupsEditFrame::EditGroupDescriptionExecute()
{
  QTreeWidgetItem* lItem = fTree->currentItem();
  if (!fEditor || !lItem)
    return;
  const QString lCaption = lItem->data(0, Qt::UserRole).toString();
  const Ref<IFileTypeGroup> lGroup = fEditor->FindGroupByCaption(lCaption);
  if (!lGroup)
    return;
  QString lDescription = lGroup->GetDescription();
  // The result is not looked at: after a cancelled prompt lDescription still holds the old text,
  // and the lines below store and show that again.
  AskDescription(lDescription);
  fEditor->SetDescription(lCaption, lDescription);
  lItem->setToolTip(0, lDescription);
}

void TFileGroupsEditFrame::ResetToDefaultActionExecute()
{
  if (!fEditor)
    return;
  if (TDialog::Show(TFileGroupsEditCore::ResetTitle(), TFileGroupsEditCore::ResetText(), dtWarning,
                    TQivDialogButtons{dbOk, dbCancel}, drOk) != drOk)
    return;
  fEditor->ResetToDefault();
  // The set of groups may be a different one now, so both tree and patterns are read again from
  // the core.
  RefreshTree(true, true);
}

// Decides whether a pattern may enter the list, by setting pReject. The form of the pattern is
// checked first, in every case. The question about another group follows only for input by the
// user, not while RefreshTree fills the list.
void TFileGroupsEditFrame::CheckNewPattern(QString& pInsert, bool& pReject)
{
  switch (TFileGroupsEditCore::CheckExtensionPattern(pInsert)) {
  case TFileGroupsEditCore::TExtensionCheck::Ignored: pReject = true; return;
  case TFileGroupsEditCore::TExtensionCheck::Invalid:
    pReject = true;
    // During a refresh the rejection stays silent, because RefreshTree reports the invalid
    // patterns of a group itself.
    if (!fIsUpdating)
      TDialog::Show(TFileGroupsEditCore::InvalidCharactersText(), dtError, TQivDialogButtons{dbOk}, drOk);
    return;
  case TFileGroupsEditCore::TExtensionCheck::Accepted: pReject = false; break;
  }
  if (fIsUpdating || !fEditor)
    return;
  // Names another group that already holds the pattern; an empty result means there is no
  // conflict, and pReject stays false.
  const QString lOther = fEditor->AssociatedGroupOf(pInsert, fEditor->Selected());
  if (lOther.isEmpty())
    return;
  TTaskDialogProperties lQuestion =
      TDialog::MessageBoxProperties(TFileGroupsEditCore::AlreadyAssociatedTitle(),
                                    TFileGroupsEditCore::AlreadyAssociatedText(pInsert, lOther, fEditor->Selected()),
                                    dtConfirmation, TQivDialogButtons{dbYes, dbNo}, drYes);
  // Only drYes lets the pattern in; any other result rejects it.
  pReject = TDialog::DialogResultOf(
                TDoNotAskAgainDialog::Show(lQuestion, TFileGroupsEditCore::AlreadyAssociatedQuestionId())) != drYes;
}

void TFileGroupsEditFrame::StorePatterns()
{
  // Without a selected group there is no owner for the patterns, so nothing is stored.
  if (fIsUpdating || !fEditor || fEditor->Selected().isEmpty())
    return;
  // The complete list replaces the group's patterns, not just the one added or removed. The
  // group's icon can depend on them, which is why the icons are refreshed afterwards.
  fEditor->StorePatterns(fEditor->Selected(), fPatterns->GetStrings(false, false));
  ShowGroupIcons();
}

void TFileGroupsEditFrame::CaptionEditChange()
{
  const QString lText = fCaptionEdit->text();
  if (lText.contains(QLatin1Char(';'))) {
    // setText moves the caret to the end, so its position is taken first and set again afterwards.
    // This matters when a semicolon is typed or pasted in the middle of a name.
    int lCaret = fCaptionEdit->cursorPosition();
    const QString lClean = TFileGroupsEditCore::WithoutSemicolons(lText, lCaret);
    // Keeps setText from calling this method again. The button state is therefore updated below,
    // from the cleaned text.
    const QSignalBlocker lBlock(fCaptionEdit);
    fCaptionEdit->setText(lClean);
    fCaptionEdit->setCursorPosition(lCaret);
    fBalloonHint->ShowHint(fCaptionEdit);
  }
  UpdateActions();
  // Runs after UpdateActions, because it reads the enabled state set there.
  fAddButton->setDefault(!fCaptionEdit->text().isEmpty() && fAddButton->isEnabled() && fCaptionEdit->hasFocus());
}

// pPosition is in viewport coordinates, as itemAt expects and as the filtered drag events deliver
// it. Empty space below the items gives an empty caption.
QString TFileGroupsEditFrame::GroupAt(const QPoint& pPosition) const
{
  const QTreeWidgetItem* lItem = fTree->itemAt(pPosition);
  return lItem ? lItem->data(0, Qt::UserRole).toString() : QString();
}

// Returns null when there is nothing to drag: no core, no selected group, a row out of range or an
// empty pattern. Otherwise the caller takes over the data; eventFilter passes it on to a QDrag.
QMimeData* TFileGroupsEditFrame::PatternDragData(int pRow) const
{
  if (!fEditor || fEditor->Selected().isEmpty() || pRow < 0 || pRow >= fPatterns->Model()->rowCount())
    return nullptr;
  const QString lPattern = fPatterns->Model()->index(pRow, 0).data(Qt::DisplayRole).toString();
  return lPattern.isEmpty() ? nullptr : fEditor->PatternDragData(fEditor->Selected(), lPattern);
}

// Serves two viewports. On the pattern list it turns a press followed by enough movement into a
// drag; on the tree it answers drags and drops by asking the core about the group under the
// pointer. Events it does not consume go on to the base class.
bool TFileGroupsEditFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  const QEvent::Type lType = pEvent->type();
  if (pWatched == fPatterns->ListBox()->viewport() &&
      (lType == QEvent::MouseButtonPress || lType == QEvent::MouseButtonRelease || lType == QEvent::MouseMove)) {
    auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    if (lType == QEvent::MouseButtonPress && lMouse->button() == Qt::LeftButton) {
      // Only remembered here; the list still gets the press and selects as usual. A drag starts
      // once the pointer has moved far enough, counted as horizontal plus vertical distance: with
      // a limit of 10, 6 right and 5 down make 11 and start it. A press on empty space gives row
      // -1, which starts none.
      fDragStart = lMouse->position().toPoint();
      fDragRow = fPatterns->ListBox()->indexAt(fDragStart).row();
    } else if (lType == QEvent::MouseButtonRelease) {
      fDragRow = -1;
    } else if (lType == QEvent::MouseMove && (lMouse->buttons() & Qt::LeftButton) && fDragRow >= 0 &&
               (lMouse->position().toPoint() - fDragStart).manhattanLength() >= QApplication::startDragDistance()) {
      // One pattern moves per drop, however many rows are selected.
      const int lRow = std::exchange(fDragRow, -1);
      if (QMimeData* lData = PatternDragData(lRow)) {
        auto* lDrag = new QDrag(fPatterns->ListBox());
        // The drag object takes ownership of the data.
        lDrag->setMimeData(lData);
        // Returns only when the drag has ended, and the list may not see the button's release.
        // That is why fDragRow was reset beforehand: a later move cannot start a second drag from
        // the old row.
        lDrag->exec(Qt::MoveAction);
        return true;
      }
    }
    return QWidget::eventFilter(pWatched, pEvent);
  }
  if (pWatched == fTree->viewport() && fEditor) {
    switch (pEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* lDrag = static_cast<QDragMoveEvent*>(pEvent);
      // Asked again on each move, since the group under the pointer changes while dragging.
      if (fEditor->CanDropPattern(lDrag->mimeData(), GroupAt(lDrag->position().toPoint()))) {
        lDrag->setDropAction(Qt::MoveAction);
        lDrag->accept();
      } else {
        lDrag->ignore();
      }
      // Consumed after a refusal too; otherwise the tree's own handler could still accept the
      // drag.
      return true;
    }
    case QEvent::Drop: {
      auto* lDrop = static_cast<QDropEvent*>(pEvent);
      if (fEditor->DropPattern(lDrop->mimeData(), GroupAt(lDrop->position().toPoint()))) {
        lDrop->setDropAction(Qt::MoveAction);
        lDrop->accept();
        // The pattern may have left the selected group, so the list is loaded again. The groups
        // are the same, and the tree keeps its items.
        RefreshTree(false, true);
      } else {
        lDrop->ignore();
      }
      return true;
    }
    default: break;
    }
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

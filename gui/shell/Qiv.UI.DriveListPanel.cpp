/*
 * Shows the search paths as a row of labels above a popup with the drive list, and keeps the check
 * marks of both in step. fDriveListMapper finds a label by path, while fRow holds the order on
 * screen. List changes arrive through the model's signals, label changes through
 * LabelCheckChanged, and fSyncing stops one from echoing into the other. UpdateLayout decides
 * which labels fit and places the ellipsis and the buttons around them. Clicks, keys and hovering
 * over the row and its labels are handled in eventFilter.
 */
#include "gui/shell/Qiv.UI.DriveListPanel.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.FlowLayout.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "settings/Qiv.GlobalOptions.h"
#include "shellitems/QivItemIdList.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// A path label reads as an item of the row: selectable, its check box inside it.
QAccessibleInterface* MakePathLabelAccessible(QObject* pObject)
{
  // The cast relies on the factory being installed for the meta-object of TPathLabelEx, as the
  // panel's constructor does.
  return new QAccessibleWidget(static_cast<TPathLabelEx*>(pObject), QAccessible::ListItem);
}

} // namespace

// ---- TPathLabelEx

void TPathLabelEx::SetSelected(bool pValue)
{
  if (fSelected == pValue)
    return;
  fSelected = pValue;
  update();
}

// Without the shell's menu the event is accepted even if there is no popup menu either, so the
// request does not travel on to the parent widget.
void TPathLabelEx::contextMenuEvent(QContextMenuEvent* pEvent)
{
  if (ShellContextMenu()) {
    TQivPathLabel::contextMenuEvent(pEvent);
    return;
  }
  if (PopupMenu())
    PopupMenu()->popup(pEvent->globalPos());
  pEvent->accept();
}

void TPathLabelEx::paintEvent(QPaintEvent* pEvent)
{
  // The painter lives only inside this block: it must have ended before the inherited paintEvent
  // runs, because a widget can be painted by one painter at a time.
  if (fSelected) {
    // the selection background of a list's row behind the label
    QPainter lPainter(this);
    QStyleOptionViewItem lOption;
    lOption.initFrom(this);
    lOption.rect = rect();
    lOption.state |= QStyle::State_Selected;
    style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &lOption, &lPainter, this);
  }
  TQivPathLabel::paintEvent(pEvent);
}

// ---- TQivDriveListPanel

TQivDriveListPanel::TQivDriveListPanel(QWidget* pParent)
    : TQivPopupPanel<TQivDriveListPopup>(pParent)
    , fContentPanel(new QWidget(this))
    , fRow(new TQivFlowLayout(fContentPanel))
    , fEllipsis(new QLabel(QStringLiteral("..."), this))
    , fAddNewButton(new QToolButton(this))
    , fRemovePathLabelButton(new QToolButton(fContentPanel))
    , fAddNewAction(new QAction(ResStr("&Add new path"), this))
    , fLocalCheck(&TQivDriveListPanel::IsLocalDrivePath)
    , fPathEdit(new TQivPathEdit(fContentPanel))
{
  InstallAccessibleFactory(TPathLabelEx::staticMetaObject, &MakePathLabelAccessible);
  setObjectName(QStringLiteral("DriveListPanel"));
  setAccessibleName(ResStr("Search paths"));
  setFocusPolicy(Qt::NoFocus);
  setMinimumHeight(25);
  resize(width(), 25);
  SetApplyWidthToPopup(false);

  fContentPanel->setObjectName(QStringLiteral("ContentPanel"));
  fContentPanel->setAccessibleName(ResStr("Search paths"));
  fContentPanel->setToolTip(
      ResStr("Click here to add more search paths. Press Ctrl + V afterwards to paste a path from the clipboard."));
  // The row is a plain QWidget; its clicks, hint, hover and layout requests are all dealt with in
  // eventFilter.
  fContentPanel->installEventFilter(this);
  // moves over the row and its labels reach the row as hover events (the remove button)
  fContentPanel->setAttribute(Qt::WA_Hover);

  fEllipsis->setObjectName(QStringLiteral("Ellipsis"));
  fEllipsis->setAccessibleName(ResStr("More search paths"));
  fEllipsis->setAlignment(Qt::AlignVCenter);
  fEllipsis->hide();
  fEllipsis->installEventFilter(this);

  fAddNewAction->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
  // The shortcut works while the panel or one of its children has the focus. The panel itself
  // takes none, so in practice that is a label or another child.
  fAddNewAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  fAddNewAction->setToolTip(
      ResStr("Opens a dialog that allows to select a new drive or path. ({0})")
          .replace(QStringLiteral("{0}"), fAddNewAction->shortcut().toString(QKeySequence::NativeText)));
  fAddNewAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  // A shortcut with a widget context needs its action added to that widget; setting it on the
  // button alone would tie it to the button.
  addAction(fAddNewAction);
  fAddNewButton->setObjectName(QStringLiteral("add_new_button"));
  fAddNewButton->setAccessibleName(ResStr("Add new path"));
  fAddNewButton->setDefaultAction(fAddNewAction);
  fAddNewButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  fAddNewButton->setAutoRaise(true);
  fAddNewButton->setIconSize(QSize(16, 16));
  fAddNewButton->setFixedSize(18, 18);
  fAddNewButton->setFocusPolicy(Qt::NoFocus);

  fRemovePathLabelButton->setObjectName(QStringLiteral("remove_pathlabel_button"));
  fRemovePathLabelButton->setAccessibleName(ResStr("Remove path"));
  fRemovePathLabelButton->setToolTip(ResStr("Remove path"));
  fRemovePathLabelButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  fRemovePathLabelButton->setIconSize(QSize(8, 8));
  fRemovePathLabelButton->setAutoRaise(true);
  fRemovePathLabelButton->setFocusPolicy(Qt::NoFocus);
  fRemovePathLabelButton->setFixedSize(Scale(10), 0);
  // The y set here is final: later moves pass the button's own y back and change only x.
  fRemovePathLabelButton->move(0, 1);
  fRemovePathLabelButton->hide();
  connect(fRemovePathLabelButton, &QToolButton::clicked, this, [this] {
    // a label already gone is nothing to remove
    if (TPathLabelEx* lLabel = fRemoveTarget) {
      // This clears fRemoveTarget, which is why the label was copied to a local pointer first. The
      // label stays valid through the next call, since it is only deleted later.
      UpdateRemoveButton(QPoint(-1, -1));
      DeletePathFromPanel(lLabel->Path());
    }
  });
  setAcceptDrops(true);

  fPathEdit->setObjectName(QStringLiteral("PathEdit"));
  fPathEdit->setAccessibleName(ResStr("Search path"));
  fPathEdit->SetFolderMode(true);
  fPathEdit->SetShowImage(false);
  fPathEdit->setFixedWidth(300);
  fPathEdit->hide();
  // the browse button asks the scan-target browser instead of a folder dialog
  fPathEdit->OnButtonClick = [this](TQivPathEdit*, bool& pAllowOpen) {
    pAllowOpen = false;
    Popup()->BrowseForFolder();
    CommitPathEdit();
  };
  // pKey is passed by reference and set to 0, so the edit's own handling no longer sees the key
  // that closed it.
  fPathEdit->OnKeyDown = [this](TQivPathEdit*, int& pKey, Qt::KeyboardModifiers) {
    if (pKey == Qt::Key_Return || pKey == Qt::Key_Enter || pKey == Qt::Key_Escape) {
      pKey = 0;
      CommitPathEdit();
    }
  };
  connect(fPathEdit, &TQivPathEdit::Exited, this, &TQivDriveListPanel::CommitPathEdit);

  // Has to come before everything below: DriveList, SetLocalDrivesOnly and the connections all
  // reach their objects through Popup().
  SetPopup(new TQivDriveListPopup(this));
  connect(fAddNewAction, &QAction::triggered, Popup(), &TQivDriveListPopup::BrowseForFolder);
  // clicks on the row and on the ellipsis toggle the popup and do not close it first
  Popup()->AddTriggerControl(fContentPanel);
  Popup()->AddTriggerControl(fEllipsis);
  Popup()->AddTriggerControl(this);

  TQivDriveList* lList = DriveList();
  // The list asks this before it takes a path, and false refuses it. The rule is read at each
  // call, so a later SetLocalDrivesOnly applies without reconnecting.
  lList->OnAddPath = [this](const QString& pPath) {
    if (!fLocalDrivesOnly || fLocalCheck(pPath))
      return true;
    Q_EMIT LocalDrivesOnlyError(pPath);
    return false;
  };
  // every change of a check mark, by the user or by a call
  connect(lList->Model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& pFrom, const QModelIndex& pTo, const QList<int>& pRoles) {
            if (!pRoles.contains(Qt::CheckStateRole))
              return;
            // One signal can cover several rows, so each row of the range is passed on singly.
            const TQivDriveListModel* lModel = DriveList()->Model();
            for (int lRow = pFrom.row(); lRow <= pTo.row(); ++lRow)
              ListCheckChanged(lRow, lModel->Item(lRow).Path, lModel->GetItemSelectionState(lRow));
          });
  // a folder renamed by another program: its label follows it
  connect(lList, &TQivCustomFileList::ItemRenamed, this, [this](const QString& pOld, const QString& pNew) {
    // Nothing happens if the old path has no label, or if the new path has one already, since two
    // labels must not share a path.
    const QString lKey = KeyOf(pOld);
    if (lKey.isEmpty() || !KeyOf(pNew).isEmpty())
      return;
    // The map is keyed by path, so the label has to move to the new key; otherwise KeyOf would go
    // on finding it under the old name.
    TPathLabelEx* lLabel = fDriveListMapper.take(lKey);
    fDriveListMapper.insert(pNew, lLabel);
    lLabel->SetPath(pNew);
    lLabel->setAccessibleName(pNew);
    if (lLabel->Checkbox())
      lLabel->Checkbox()->setAccessibleName(pNew);
    UpdateLayout();
  });
  connect(lList->Model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int pFirst, int pLast) { RowsAdded(pFirst, pLast); });
  // Connected to the signal before the removal, because RowsRemoved still has to read the paths of
  // the rows.
  connect(lList->Model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int pFirst, int pLast) { RowsRemoved(pFirst, pLast); });
  // Also fills in the captions and tooltips of the popup's add action, which have no other initial
  // text here.
  SetLocalDrivesOnly(false);
  UpdateLayout();
}

TQivDriveListPanel::~TQivDriveListPanel()
{
  // The popup and the labels are children and are destroyed after this body, by the base class.
  // DeletePathFromPanel does nothing from here on.
  fDestroying = true;
  // Must run while the popup and its list still exist, since their height and columns are written
  // to the store.
  UnregisterSettings();
  if (TQivDriveList* lList = DriveList()) {
    // The callback and the connections capture this, so they are cut before the list can call into
    // a panel that is half gone.
    lList->OnAddPath = nullptr;
    disconnect(lList, nullptr, this, nullptr);
    disconnect(lList->Model(), nullptr, this, nullptr);
  }
}

TQivDriveList* TQivDriveListPanel::DriveList() const
{
  return Popup() ? Popup()->DriveList() : nullptr;
}

bool TQivDriveListPanel::IsLocalDrivePath(const QString& pPath)
{
  // A network path such as "//host/share" also begins with a slash and is therefore ruled out by
  // its own test. Relative paths and URLs fail the second one.
  if (pPath.startsWith(QStringLiteral("//")) || !pPath.startsWith(u'/'))
    return false;
  // the mount table only: the path itself is never touched
  const std::optional<TMountEntry> lMount = FindMountForPath(ReadMountTable(), pPath);
  if (!lMount)
    return false;
  // Network drives, RAM disks and unknown kinds are refused; a mount of the kind NoRootDir passes
  // as local.
  switch (GetVolumeKind(*lMount)) {
  case TVolumeKind::NoRootDir:
  case TVolumeKind::Removable:
  case TVolumeKind::Fixed:
  case TVolumeKind::CdRom: return true;
  default: return false;
  }
}

// Affects paths added from now on; entries already in the list are not checked again. The caption
// set here is also the text that CommitPathEdit takes for no input.
void TQivDriveListPanel::SetLocalDrivesOnly(bool pValue)
{
  fLocalDrivesOnly = pValue;
  QAction* lAdd = Popup()->AddUNCPathAction();
  if (pValue) {
    Popup()->SetNewItemCaption(QStringLiteral("/"));
    lAdd->setText(ResStr("&Add path"));
    lAdd->setToolTip(ResStr("Enter a drive or directory path manually"));
  } else {
    Popup()->SetNewItemCaption(QStringLiteral("//host/share"));
    lAdd->setText(ResStr("&Add (UNC-)path"));
    lAdd->setToolTip(ResStr("Enter a local or network path manually."));
  }
  Popup()->AddUNCPathPopupButton()->setText(lAdd->text());
  Popup()->AddUNCPathPopupButton()->setToolTip(lAdd->toolTip());
}

// Finds the stored spelling of a path, ignoring a trailing delimiter: "/data/" finds the key
// "/data". Empty means there is no label. Callers must use the returned key, not their own
// spelling, to look up or remove in the map.
QString TQivDriveListPanel::KeyOf(const QString& pPath) const
{
  const QString lWanted = WithoutTrailingDelimiter(pPath);
  for (auto lIt = fDriveListMapper.constBegin(); lIt != fDriveListMapper.constEnd(); ++lIt)
    if (WithoutTrailingDelimiter(lIt.key()) == lWanted)
      return lIt.key();
  return QString();
}

TPathLabelEx* TQivDriveListPanel::PathLabel(const QString& pPath) const
{
  const QString lKey = KeyOf(pPath);
  return lKey.isEmpty() ? nullptr : fDriveListMapper.value(lKey);
}

// Left to right as in the row, which can differ from the map's key order. The cast passes over the
// path edit while that stands in the row.
QList<TPathLabelEx*> TQivDriveListPanel::PathLabels() const
{
  QList<TPathLabelEx*> lLabels;
  for (int i = 0; i < fRow->count(); ++i)
    if (auto* lLabel = qobject_cast<TPathLabelEx*>(fRow->itemAt(i)->widget()))
      lLabels.append(lLabel);
  return lLabels;
}

TPathLabelEx* TQivDriveListPanel::CreatePathLabel(const QString& pPath, bool pChecked)
{
  // Null for an empty path and for one that has a label already, so callers may ask without
  // checking first.
  if (pPath.isEmpty() || !KeyOf(pPath).isEmpty())
    return nullptr;
  // sorted by path: after the last label whose path is smaller
  const QList<TPathLabelEx*> lLabels = PathLabels();
  // With labels for /a and /c, a new /b gets index 1: only /a compares smaller. Without a smaller
  // path it stays 0.
  int lIndex = 0;
  for (int i = 0; i < lLabels.size(); ++i)
    if (QString::localeAwareCompare(lLabels[i]->Path(), pPath) < 0)
      lIndex = i + 1;
  auto* lLabel =
      new TPathLabelEx([](const QString& pItemPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pItemPath); });
  lLabel->setParent(fContentPanel);
  // Entered before the layout and the signal below, so that whoever handles PathLabelAdded can
  // already find the label by its path.
  fDriveListMapper.insert(pPath, lLabel);
  lLabel->setObjectName(QStringLiteral("PathLabel"));
  lLabel->setAccessibleName(pPath);
  lLabel->SetDisplayType(fDisplayType);
  lLabel->setFocusPolicy(Qt::StrongFocus);
  lLabel->setMaximumWidth(300);
  lLabel->setMinimumWidth(0);
  lLabel->setFixedHeight(qMax(1, fContentPanel->height()));
  // the first labels fit their paths; later ones keep a fixed width
  lLabel->SetAutoSize(lIndex <= 10);
  // The place in the row at creation decides: index 10 still fits its path, index 11 gets 100
  // pixels. Labels are not switched over when others are added or removed later.
  if (lIndex > 10)
    lLabel->setFixedWidth(100);
  lLabel->SetShowCheckbox(true);
  lLabel->SetShellContextMenu(false);
  lLabel->SetExecuteOnDblClick(false);
  // Set before CheckStateChanged is connected, so creating a label never changes a check mark in
  // the list.
  lLabel->SetChecked(pChecked);
  lLabel->SetPath(pPath);
  if (lLabel->Checkbox())
    lLabel->Checkbox()->setAccessibleName(pPath);
  lLabel->installEventFilter(this);
  connect(lLabel, &TQivPathLabel::CheckStateChanged, this, [this, lLabel] { LabelCheckChanged(lLabel); });
  connect(lLabel, &TQivPathLabel::DoubleClicked, this, [this, lLabel] { Q_EMIT PathLabelDblClicked(lLabel); });
  // the item's own name arrived: the label's width may have changed
  connect(lLabel, &TQivPathLabel::Resolved, this, &TQivDriveListPanel::UpdateLayout);
  fRow->InsertWidget(lIndex, lLabel, QMargins(Scale(4), 0, Scale(12), 0));
  lLabel->show();
  UpdateLayout();
  Q_EMIT PathLabelAdded(lLabel);
  return lLabel;
}

// Takes the label away and unchecks the entry, but leaves the row in the list. An unknown path is
// ignored.
void TQivDriveListPanel::DeletePathFromPanel(const QString& pPath)
{
  if (fDestroying)
    return;
  const QString lKey = KeyOf(pPath);
  if (lKey.isEmpty())
    return;
  TPathLabelEx* lLabel = fDriveListMapper.value(lKey);
  // Both pointers to the label are dropped before it goes, so that neither a Shift click nor the
  // remove button works with a label outside the row.
  if (fLastFocused == lLabel)
    fLastFocused = nullptr;
  if (fRemoveTarget == lLabel)
    UpdateRemoveButton(QPoint(-1, -1));
  // unchecking the label unchecks its entry
  lLabel->SetChecked(false);
  // Called explicitly so that the list is updated whether or not SetChecked signals. An entry left
  // checked would get its label back at the next RefreshPathLabels.
  LabelCheckChanged(lLabel);
  fDriveListMapper.remove(lKey);
  fRow->removeWidget(lLabel);
  lLabel->hide();
  // Deletion waits for the event loop, because this can run inside an event of the label itself,
  // for instance its Delete key.
  lLabel->deleteLater();
  UpdateLayout();
  Q_EMIT PathDeletedFromPanel(lKey);
}

void TQivDriveListPanel::LabelCheckChanged(TPathLabelEx* pLabel)
{
  // True while ListCheckChanged is setting this label: the list has the state already, and writing
  // it back would go round in circles.
  if (fSyncing)
    return;
  const QScopedValueRollback lSyncing(fSyncing, true);
  TQivDriveList* lList = DriveList();
  const QString lWanted = WithoutTrailingDelimiter(pLabel->Path());
  // Only the first matching row is changed. A label without a row, such as one pasted from the
  // clipboard, finds none and changes nothing.
  for (int i = 0; i < lList->Model()->Count(); ++i)
    if (WithoutTrailingDelimiter(lList->Model()->Item(i).Path) == lWanted) {
      lList->Model()->SetItemCheckState(i, pLabel->Checked() ? ssChecked : ssUnChecked);
      break;
    }
}

void TQivDriveListPanel::ListCheckChanged(int pRow, const QString& pPath, TQivSelectionState pState)
{
  // While a label is the source of the change, only the signal at the end is sent. Otherwise the
  // label follows the list, and a newly checked entry without a label gets one, except during an
  // update, when EndUpdate sees to it.
  if (!fSyncing) {
    const QScopedValueRollback lSyncing(fSyncing, true);
    if (TPathLabelEx* lLabel = PathLabel(pPath))
      lLabel->SetChecked(pState == ssChecked);
    else if (!IsUpdating() && pState == ssChecked)
      CreatePathLabel(pPath, true);
  }
  Q_EMIT DriveListCheckStateChanged(pRow, pPath, pState);
}

void TQivDriveListPanel::RowsAdded(int pFirst, int pLast)
{
  // During an update no labels are made row by row; EndUpdate makes them together through
  // RefreshPathLabels, which creates labels for checked rows only.
  if (IsUpdating())
    return;
  const TQivDriveListModel* lModel = DriveList()->Model();
  for (int i = pFirst; i <= pLast; ++i) {
    const TQivDriveListItem& lItem = lModel->Item(i);
    if (lItem.Placeholder)
      continue;
    // fAutoAdd gives unchecked rows a label too; TogglePopup switches it off for a while.
    const bool lChecked = lModel->GetChecked(i);
    if (fAutoAdd || lChecked)
      CreatePathLabel(lItem.Path, lChecked);
  }
}

void TQivDriveListPanel::RowsRemoved(int pFirst, int pLast)
{
  // The rows are still in the model at this point, so their paths can be read. They are collected
  // first because the signals sent below may run code that changes things.
  const TQivDriveListModel* lModel = DriveList()->Model();
  QStringList lGone;
  for (int i = pFirst; i <= pLast; ++i)
    lGone.append(lModel->Item(i).Path);
  // a row leaves the list: its label goes with it (after the removal, not inside it)
  for (const QString& lPath : std::as_const(lGone)) {
    TPathLabelEx* lLabel = PathLabel(lPath);
    if (!lLabel)
      continue;
    const QString lKey = KeyOf(lPath);
    if (fLastFocused == lLabel)
      fLastFocused = nullptr;
    // DeletePathFromPanel is not used here: it would also uncheck the entry, which is about to
    // leave the list anyway.
    fDriveListMapper.remove(lKey);
    fRow->removeWidget(lLabel);
    lLabel->hide();
    lLabel->deleteLater();
    Q_EMIT PathDeletedFromPanel(lKey);
  }
  UpdateLayout();
}

void TQivDriveListPanel::AddPath(const QString& pPath, bool pChecked, bool pShowUncheckedPathInPanel)
{
  if (pPath.isEmpty())
    return;
  QString lPath = pPath;
  // Names in the "::{" notation are replaced by their display path if they can be parsed and have
  // one; otherwise they are passed on as they are.
  if (lPath.startsWith(QStringLiteral("::{")))
    if (const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lPath); lItem && !lItem->DisplayPath().isEmpty())
      lPath = lItem->DisplayPath();
  TQivDriveList* lList = DriveList();
  // Done before Add, so that a path asked for by name is no longer on the exclude list when the
  // list takes it.
  lList->RemoveFromExcludeList(lPath);
  const int lRow = lList->Add(lPath, pChecked);
  // A negative row can also mean that OnAddPath refused the path. RowOf tells the cases apart: a
  // refused path is not listed, so nothing is checked.
  if (pChecked && lRow < 0) {
    // listed already: checked now
    if (const int lListed = lList->Model()->RowOf(lPath); lListed >= 0)
      lList->Model()->SetItemCheckState(lListed, ssChecked);
  }
  // A checked path gets its label through the model's signals or at EndUpdate. An unchecked one is
  // given it here, and only if the list holds the path.
  if (pShowUncheckedPathInPanel && !pChecked && lList->Model()->RowOf(lPath) >= 0)
    CreatePathLabel(lPath, false);
}

// A leading minus marks an unchecked path: "-/mnt/old" adds /mnt/old without a check mark, "/home"
// is added checked. The minus is cut off before the path is used.
void TQivDriveListPanel::AddPaths(const QStringList& pPaths, bool pAddUncheckedPathsToPanel)
{
  BeginUpdate();
  for (const QString& lPath : pPaths) {
    if (lPath.startsWith(u'-'))
      AddPath(lPath.mid(1), false, pAddUncheckedPathsToPanel);
    else
      AddPath(lPath, true, pAddUncheckedPathsToPanel);
  }
  EndUpdate();
}

void TQivDriveListPanel::EndUpdate()
{
  // Updates may be nested: from a count of 2 the first call only goes down to 1, and the second
  // one refreshes the labels. A call without a matching BeginUpdate does nothing.
  if (fUpdateCount > 0 && --fUpdateCount == 0)
    RefreshPathLabels();
}

// Paths come in the key order of the map, not in that of the row. Any selection other than slAll
// and slChecked yields the unchecked ones.
QStringList TQivDriveListPanel::GetPathsInPanel(TSelection pChecked) const
{
  QStringList lPaths;
  for (auto lIt = fDriveListMapper.constBegin(); lIt != fDriveListMapper.constEnd(); ++lIt)
    if (pChecked == slAll || (pChecked == slChecked) == lIt.value()->Checked())
      lPaths.append(lIt.key());
  return lPaths;
}

void TQivDriveListPanel::Clear()
{
  // Works on a copy of the keys, since each deletion takes an entry out of the map.
  const QStringList lKeys = fDriveListMapper.keys();
  for (const QString& lKey : lKeys)
    DeletePathFromPanel(lKey);
}

void TQivDriveListPanel::EnsurePathSelected()
{
  // Asks the list and not the labels. If "/" is listed but unchecked, AddPath checks the existing
  // entry.
  if (!DriveList()->CheckedDrives().isEmpty())
    return;
  AddPath(QStringLiteral("/"), true);
}

void TQivDriveListPanel::RefreshPathLabels()
{
  // Starts with every label as a candidate for removal and strikes out those whose path has a row.
  // What remains has no entry in the list and goes. An unchecked row keeps a label it already has
  // but does not get a new one.
  QMap<QString, TPathLabelEx*> lToRemove = fDriveListMapper;
  const TQivDriveListModel* lModel = DriveList()->Model();
  for (int i = 0; i < lModel->Count(); ++i) {
    const TQivDriveListItem& lItem = lModel->Item(i);
    if (lItem.Placeholder)
      continue;
    if (const QString lKey = KeyOf(lItem.Path); !lKey.isEmpty())
      lToRemove.remove(lKey);
    else if (lModel->GetChecked(i))
      CreatePathLabel(lItem.Path, true);
  }
  for (auto lIt = lToRemove.constBegin(); lIt != lToRemove.constEnd(); ++lIt)
    DeletePathFromPanel(lIt.key());
}

namespace {
// Registering, writing and unregistering must use the same names; a changed name no longer finds
// what was stored before.
const QString cHeightIdentifier = QStringLiteral("DriveListPanelHeight");
const QString cColumnsIdentifier = QStringLiteral("DriveList.Columns");
} // namespace

void TQivDriveListPanel::RegisterSettings(TQivGlobalOptions* pSettings)
{
  // Moving to another store first writes the current height and columns to the old one. Passing
  // null therefore just ends the registration.
  UnregisterSettings();
  if (!pSettings)
    return;
  fSettings = Ref<TQivGlobalOptions>(pSettings);
  // the stored columns replace the list's, not add to them
  const bool lClearing = pSettings->ClearCollectionsOnReading();
  // Has to be set before the properties are registered, and is put back afterwards because the
  // settings object is shared with other users.
  pSettings->SetClearCollectionsOnReading(true);
  pSettings->RegisterProperty(Popup(), QStringLiteral("PopupHeight"), cHeightIdentifier);
  pSettings->RegisterProperty(DriveList()->ColumnLayout(), QStringLiteral("Columns"), cColumnsIdentifier);
  pSettings->SetClearCollectionsOnReading(lClearing);
}

void TQivDriveListPanel::UnregisterSettings()
{
  // Makes a second call harmless, for example the destructor's after an explicit one.
  if (!fSettings)
    return;
  // what the user made of them goes to the store before the objects leave it
  fSettings->WriteInteger(cHeightIdentifier, Popup()->height());
  fSettings->WriteString(cColumnsIdentifier, DriveList()->ColumnLayout()->Columns());
  fSettings->UnregisterProperty(Popup(), cHeightIdentifier, false);
  fSettings->UnregisterProperty(DriveList()->ColumnLayout(), cColumnsIdentifier, false);
  fSettings = nullptr;
}

void TQivDriveListPanel::DropPaths(const QMimeData* pData)
{
  if (!pData || !pData->hasFormat(QStringLiteral("text/uri-list")))
    return;
  QStringList lPaths;
  try {
    // Throws for a list it will not take, and then none of the paths is added, not even those that
    // were in order.
    lPaths = ReadLocalFileUriList(pData->data(QStringLiteral("text/uri-list")), cMaxDropBytes);
  } catch (const std::exception&) {
    return; // another computer's files or a list beyond the limits: nothing is taken
  }
  AddPaths(lPaths, false);
}

void TQivDriveListPanel::dragEnterEvent(QDragEnterEvent* pEvent)
{
  // Only the format is looked at; the contents are read at the drop, so an accepted drag may still
  // add nothing.
  if (pEvent->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
    pEvent->setDropAction(Qt::MoveAction);
    pEvent->accept();
  }
}

void TQivDriveListPanel::dropEvent(QDropEvent* pEvent)
{
  DropPaths(pEvent->mimeData());
  pEvent->acceptProposedAction();
}

bool TQivDriveListPanel::Restricted() const
{
  return Popup()->Restricted();
}

void TQivDriveListPanel::SetRestricted(bool pValue)
{
  Popup()->SetRestricted(pValue);
}

bool TQivDriveListPanel::PopupShowing() const
{
  return PopupVisible();
}

void TQivDriveListPanel::SetPopupShowing(bool pValue)
{
  // TogglePopup knows no target state, so it is called only when the present one differs.
  if (pValue != PopupVisible())
    TogglePopup();
}

void TQivDriveListPanel::TogglePopup()
{
  if (!Popup())
    return;
  // a label for every entry checked in the list, not for the rows the list shows
  const bool lAutoAdd = std::exchange(fAutoAdd, false);
  // the popup keeps the size the user gave it with its grip
  const bool lOpening = !Popup()->isVisible();
  TQivCustomPopupPanel::TogglePopup();
  if (lOpening)
    DriveList()->setFocus();
  fAutoAdd = lAutoAdd;
}

void TQivDriveListPanel::PopupShown()
{
  // Set before the layout, because UpdateLayout repaints the row and ExpandHint then returns
  // nothing, so the hint disappears.
  fPopupHasBeenShown = true;
  UpdateLayout();
  TQivPopupPanel<TQivDriveListPopup>::PopupShown();
}

QString TQivDriveListPanel::ExpandHint() const
{
  if (fPopupHasBeenShown)
    return QString();
  const QString lHint = ResStr("<Click here to expand the list>");
  const int lLeft =
      int(std::lround((fContentPanel->width() - fContentPanel->fontMetrics().horizontalAdvance(lHint)) / 2.0));
  // The centred hint must start at least 10 pixels right of the add button. With a row 400 wide
  // and a hint of 180 it starts at 110; a button ending at 78 needs 88, so it is shown.
  return lLeft >= fAddNewButton->x() + fAddNewButton->width() + 10 ? lHint : QString();
}

void TQivDriveListPanel::resizeEvent(QResizeEvent* pEvent)
{
  TQivPopupPanel<TQivDriveListPopup>::resizeEvent(pEvent);
  UpdateLayout();
}

int TQivDriveListPanel::Scale(int pValue) const
{
  return ScaleValue(this, pValue);
}

// isVisibleTo ignores whether the parent is on screen, so this also works before the panel is
// shown. The lower bound of 1 keeps a widget without height at the top from counting as wrapped.
bool TQivDriveListPanel::IsWrapped(const QWidget* pWidget)
{
  // all widgets of the row are as high as the row: a later row starts at or past that height
  return pWidget->isVisibleTo(pWidget->parentWidget()) && pWidget->y() >= qMax(1, pWidget->height());
}

void TQivDriveListPanel::UpdateLayout()
{
  const int lComboButton = ComboButton() && !ComboButton()->isHidden() ? ComboButton()->width() : 0;
  const int lAddButton = fAddNewButton->width();
  // the ellipsis at the right end, left of the drop-down button
  const int lEllipsisWidth = fEllipsis->sizeHint().width();
  // At scale 1, with a panel of 400, a drop-down button of 20, an add button of 18 and an ellipsis
  // of 12, the ellipsis starts at 366. The row is then 359 wide without it and 345 with it.
  const int lEllipsisLeft = width() - lComboButton - 2 - lEllipsisWidth;
  fEllipsis->setGeometry(lEllipsisLeft, 0, lEllipsisWidth, qMax(0, height() - 5));
  const auto lArrange = [&](bool pEllipsis) {
    const int lWidth =
        pEllipsis ? lEllipsisLeft - lAddButton - Scale(3) : width() - lComboButton - lAddButton - Scale(3);
    fContentPanel->setGeometry(Scale(2), Scale(2), qMax(0, lWidth), qMax(0, height() - 2 * Scale(2)));
    // labels as high as the row, so that a wrapped one starts below its edge
    for (TPathLabelEx* lLabel : PathLabels())
      if (lLabel->height() != fContentPanel->height())
        lLabel->setFixedHeight(qMax(1, fContentPanel->height()));
    // Laid out at once and not by a posted request, because the positions of the labels are read
    // right after.
    fRow->setGeometry(fContentPanel->rect());
  };
  // labels that do not fit wrap out of sight: the row leaves room for the ellipsis then
  lArrange(false);
  const QList<TPathLabelEx*> lLabels = PathLabels();
  // Measured at full width, without the ellipsis. If even one label wraps, the row is arranged
  // again with less room.
  const bool lWrapped = std::any_of(lLabels.cbegin(), lLabels.cend(), &TQivDriveListPanel::IsWrapped);
  if (lWrapped)
    lArrange(true);
  fEllipsis->setVisible(lWrapped);
  PlaceAddButton();
  // labels moved: the remove button stays with its label, or goes with it out of the row
  if (fRemoveTarget) {
    // indexOf is negative once the label has been taken out of the row, and a wrapped label is out
    // of sight; in both cases there is nothing left for the button to stand beside.
    if (fRow->indexOf(fRemoveTarget.data()) < 0 || IsWrapped(fRemoveTarget))
      UpdateRemoveButton(QPoint(-1, -1));
    else
      fRemovePathLabelButton->move(fRemoveTarget->x() + fRemoveTarget->width(), fRemovePathLabelButton->y());
  }
  fContentPanel->update();
}

// Needs the final geometry of the row, so UpdateLayout calls it after arranging. Hidden and
// wrapped widgets do not count; a path edit in the first row does.
void TQivDriveListPanel::PlaceAddButton()
{
  // right of the last widget of the first row
  int lRight = 0;
  for (int i = 0; i < fRow->count(); ++i) {
    QWidget* lWidget = fRow->itemAt(i)->widget();
    if (!lWidget || lWidget->isHidden() || IsWrapped(lWidget))
      continue;
    lRight = qMax(lRight, lWidget->x() + lWidget->width() + fRow->WidgetMargins(lWidget).right());
  }
  // For a panel at x 2 and a label at x 4, 100 wide with a right margin of 12, the button goes to
  // 2 + 1 + 116 = 119. In an empty row it stands at the left end. A height of 25 gives 4.5,
  // rounded to y 5.
  fAddNewButton->move(fContentPanel->x() + 1 + lRight, int(std::lround(height() / 2.0 - 8)));
}

// Chooses the label under the given point of the row and shows the remove button at its right
// edge. Callers pass (-1, -1) to hide the button, since that point lies in no label's zone.
void TQivDriveListPanel::UpdateRemoveButton(const QPoint& pAt)
{
  TPathLabelEx* lHot = nullptr;
  for (TPathLabelEx* lLabel : PathLabels()) {
    if (lLabel->isHidden() || IsWrapped(lLabel))
      continue;
    // The zone leaves out the first 20 pixels of the label and reaches 10 past its end, where the
    // button stands. At scale 1 a label at x 100, 80 wide, reacts from 120 to 190, so the button
    // at 180 can be reached without vanishing.
    const QRect lZone = lLabel->geometry().adjusted(Scale(20), -Scale(3), Scale(10), Scale(3));
    if (lZone.contains(pAt)) {
      lHot = lLabel;
      break;
    }
  }
  fRemoveTarget = lHot;
  if (!lHot) {
    fRemovePathLabelButton->setFixedHeight(0);
    fRemovePathLabelButton->hide();
    return;
  }
  fRemovePathLabelButton->setFixedHeight(Scale(10));
  fRemovePathLabelButton->move(lHot->x() + lHot->width(), fRemovePathLabelButton->y());
  fRemovePathLabelButton->show();
  fRemovePathLabelButton->raise();
}

void TQivDriveListPanel::DeselectAll()
{
  for (TPathLabelEx* lLabel : PathLabels())
    lLabel->SetSelected(false);
}

// Control toggles one label, Shift selects a range, and a plain click selects one label alone or,
// on a label already selected and focused, starts editing it.
void TQivDriveListPanel::LabelClicked(TPathLabelEx* pLabel, Qt::KeyboardModifiers pModifiers)
{
  if (pModifiers & Qt::ControlModifier)
    pLabel->SetSelected(!pLabel->Selected());
  else if (pModifiers & Qt::ShiftModifier) {
    const QList<TPathLabelEx*> lLabels = PathLabels();
    // The range starts at the last label chosen by a plain click, or at the first one if there is
    // none. Shift and Control clicks do not move that start: from 3, a Shift click on 1 selects 1
    // to 3, and one on 4 then selects 3 to 4.
    const int lFrom = fLastFocused ? int(lLabels.indexOf(fLastFocused)) : 0;
    const int lTo = int(lLabels.indexOf(pLabel));
    DeselectAll();
    for (int i = qMin(lFrom, lTo); i <= qMax(lFrom, lTo); ++i)
      if (i >= 0)
        lLabels[i]->SetSelected(true);
  } else if (pLabel->Selected() && pLabel->hasFocus()) {
    BeginEditPathLabel(pLabel);
    // The label has left the row and the edit has the focus, which the call at the end would take
    // away again.
    return;
  } else {
    DeselectAll();
    pLabel->SetSelected(true);
    fLastFocused = pLabel;
  }
  pLabel->setFocus(Qt::MouseFocusReason);
}

// An accepted event means the key was used; eventFilter relies on this to decide whether the label
// still gets to see it.
void TQivDriveListPanel::LabelKey(TPathLabelEx* pLabel, QKeyEvent* pEvent)
{
  if (pEvent->key() == Qt::Key_Delete) {
    // Paths are collected before the first deletion, which changes the row. The label with the
    // focus is included even if it is not selected.
    QStringList lPaths;
    for (TPathLabelEx* lLabel : PathLabels())
      if (lLabel->Selected() || lLabel == pLabel)
        lPaths.append(lLabel->Path());
    for (const QString& lPath : std::as_const(lPaths))
      DeletePathFromPanel(lPath);
    pEvent->accept();
  } else if (pEvent->key() == Qt::Key_A && pEvent->modifiers() == Qt::ControlModifier) {
    for (TPathLabelEx* lLabel : PathLabels())
      lLabel->SetSelected(true);
    pEvent->accept();
  } else if (pEvent->key() == Qt::Key_Down && pEvent->modifiers() == Qt::AltModifier) {
    TogglePopup();
    pEvent->accept();
  } else if (pEvent->key() == Qt::Key_F2 && pEvent->modifiers() == Qt::NoModifier) {
    BeginEditPathLabel(pLabel);
    pEvent->accept();
  } else
    pEvent->ignore();
}

void TQivDriveListPanel::LabelKeyUp(TPathLabelEx* pLabel, QKeyEvent* pEvent)
{
  // Key events arrive accepted, so this marks the key as unused until a branch below takes it.
  pEvent->ignore();
  if (pEvent->key() == Qt::Key_V && pEvent->modifiers() == Qt::ControlModifier) {
    // a path of the clipboard gets a label of its own, no entry in the list
    QStringList lEntries;
    try {
      lEntries = ReadClipboardFileNames();
    } catch (const std::exception&) {
      return;
    }
    // Only a single entry is pasted, and only if it reads as a path or URL; several entries are
    // ignored, though the key still counts as used.
    if (lEntries.size() == 1) {
      const QString lText = lEntries.first().trimmed();
      if (TPath::IsPath(lText) || TURL::IsURL(lText))
        CreatePathLabel(lText, true);
    }
    pEvent->accept();
  } else if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::ControlModifier) {
    pLabel->SetSelected(!pLabel->Selected());
    pEvent->accept();
  } else if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::NoModifier) {
    // the other selected labels take the state this one toggles to; it toggles itself after
    for (TPathLabelEx* lOther : PathLabels())
      if (lOther != pLabel && lOther->Selected() && lOther->Checked() == pLabel->Checked()) {
        // Suppose this label is checked, and of the other selected ones A is checked and B is not.
        // A is unchecked here, B stays, and this label unchecks itself when the key reaches it,
        // because the event was left ignored.
        lOther->SetChecked(!pLabel->Checked());
        LabelCheckChanged(lOther);
      }
  }
}

void TQivDriveListPanel::BeginEditPathLabel(TPathLabelEx* pLabel)
{
  // There is one path edit for the whole panel, so a second edit cannot begin while it is showing.
  if (!pLabel || pLabel->ReadOnly() || fPathEditShowing)
    return;
  // Path, index and width are all taken from the label before it is deleted below.
  const QString lPath = pLabel->Path();
  Q_EMIT BeforeEdit(lPath);
  DeselectAll();
  fPathEditShowing = true;
  fPathBeforeEdit = lPath;
  const int lIndex = fRow->indexOf(pLabel);
  fPathEdit->SetPath(lPath);
  // The edit is 40 wider than the label but stays inside the row, and is never below 80. A label
  // at x 250, 150 wide, in a row of 359 would get 190 but has only 109 left.
  const int lWidth = qMin(pLabel->width() + 40, fContentPanel->width() - pLabel->x());
  fPathEdit->setFixedSize(qMax(80, lWidth), pLabel->height() > 0 ? pLabel->height() : fContentPanel->height());
  // the label goes (its entry is unchecked); the edit takes its place in the row
  DeletePathFromPanel(lPath);
  fRow->InsertWidget(qMax(0, lIndex), fPathEdit, QMargins(0, 0, 3, 0));
  fPathEdit->show();
  fPathEdit->setFocus();
  UpdateLayout();
}

// Ends the edit from any of its ways out: a closing key, the browse button or the Exited signal.
void TQivDriveListPanel::CommitPathEdit()
{
  if (!fPathEditShowing)
    return;
  // Cleared first, so that an Exited signal caused by hiding the edit finds nothing more to do.
  fPathEditShowing = false;
  fRow->removeWidget(fPathEdit);
  fPathEdit->hide();
  const QString lPath = fPathEdit->Path().trimmed();
  const QString lBefore = std::exchange(fPathBeforeEdit, QString());
  // Counts as no input. The label deleted when the edit began is not brought back, and its entry
  // stays unchecked.
  if (lPath.isEmpty() || WithoutTrailingDelimiter(lPath) == WithoutTrailingDelimiter(Popup()->NewItemCaption())) {
    UpdateLayout();
    return;
  }
  AddPath(lPath, true);
  // Brings the row in line with the list, so labels whose path has no entry are dropped here as
  // well.
  RefreshPathLabels();
  Q_EMIT AfterEdit(lPath, lBefore);
}

bool TQivDriveListPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if ((pWatched == fContentPanel || pWatched == fEllipsis) && pEvent->type() == QEvent::MouseButtonPress) {
    TogglePopup();
    // Consumed, so that the press does not reach the panel behind as well.
    return true;
  }
  if (pWatched == fContentPanel && pEvent->type() == QEvent::Paint) {
    // the grey hint in the empty row, until the popup was opened once
    const QString lHint = ExpandHint();
    if (!lHint.isEmpty()) {
      // Allowed because the row's own paint event is under way. The filter runs ahead of the
      // widget, but a plain QWidget draws nothing over the text afterwards.
      QPainter lPainter(fContentPanel);
      lPainter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
      lPainter.drawText(fContentPanel->rect(), Qt::AlignCenter, lHint);
    }
  }
  if (pWatched == fContentPanel) {
    // the remove button follows the pointer over the row and its labels
    if (pEvent->type() == QEvent::HoverEnter || pEvent->type() == QEvent::HoverMove)
      UpdateRemoveButton(static_cast<QHoverEvent*>(pEvent)->position().toPoint());
    else if (pEvent->type() == QEvent::HoverLeave)
      UpdateRemoveButton(QPoint(-1, -1));
    else if (pEvent->type() == QEvent::LayoutRequest)
      UpdateLayout(); // a label's size changed: the row was laid out again
  }
  if (auto* lLabel = qobject_cast<TPathLabelEx*>(pWatched)) {
    if (pEvent->type() == QEvent::MouseButtonPress) {
      // The event is not consumed: the label still receives the press, for its check box for
      // instance. If the click began an edit, the label is still alive here because it is only
      // deleted later.
      LabelClicked(lLabel, static_cast<QMouseEvent*>(pEvent)->modifiers());
    } else if (pEvent->type() == QEvent::KeyPress) {
      LabelKey(lLabel, static_cast<QKeyEvent*>(pEvent));
      if (pEvent->isAccepted())
        return true;
      // Undoes the ignore from LabelKey, so that the label gets the event in the accepted state in
      // which key events normally arrive.
      pEvent->accept();
    } else if (pEvent->type() == QEvent::KeyRelease) {
      LabelKeyUp(lLabel, static_cast<QKeyEvent*>(pEvent));
      if (pEvent->isAccepted())
        return true;
      pEvent->accept();
    }
  }
  return TQivPopupPanel<TQivDriveListPopup>::eventFilter(pWatched, pEvent);
}

/*
 * Runs a modal folder browser and keeps its result. The dialog component holds options, root and
 * start item; Execute builds the form on the stack, and the form reports each tree selection or
 * typed path back through SelectionChanged. That applies the acceptance rule to the OK button and
 * then raises Change. Pressing OK goes through ConfirmClose, which applies the rule once more and
 * asks the caller's handler. Only a confirmed run updates the choice shared by all browsers, so
 * that item outlives the dialog that set it.
 */
#include "gui/shell/dialogs/QIVDialogs.BrowseForFolder.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "platform/Platform.FileSystem.h"
#include "shellitems/QivItemIdList.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

Ref<IItemIdList> DesktopItem()
{
  // The drives item plays the desktop's part here: it is the start before any choice and the
  // result after a cancelled run.
  return TQivItemIdList::CreateForSpecialFolder(SF_DRIVES, false);
}

// The choice of the last browser, for the run; released with the program's statics.
Ref<IItemIdList>& LastChoiceSlot()
{
  // Built on first use and null until some browser is confirmed. It is handed out by reference
  // because Execute assigns the new choice through it.
  static Ref<IItemIdList> sLast;
  return sLast;
}

} // namespace

// --- TQivBrowseForFolderForm ---------------------------------------------------------------

TQivBrowseForFolderForm::TQivBrowseForFolderForm(TQivBaseBrowseDialog& pOwner, QWidget* pParent)
    : QDialog(pParent)
    , fOwner(pOwner)
    , fPrompt(new QLabel(this))
    , fTree(new TQivShellTree(this))
{
  const TQivBrowseFlags lOptions = pOwner.Options();
  setObjectName(QStringLiteral("BrowseForFolder"));
  setWindowTitle(pOwner.WindowTitle().isEmpty() ? ResStr("Browse for Folder") : pOwner.WindowTitle());
  fPrompt->setText(pOwner.Title());
  fPrompt->setWordWrap(true);
  fPrompt->setVisible(!pOwner.Title().isEmpty());
  fPrompt->setBuddy(fTree);

  fTree->setAccessibleName(ResStr("Folders"));
  fTree->SetShowFiles(lOptions.Contains(bfBrowseIncludeFiles));
  fTree->SetFileSystemOnly(lOptions.Contains(bfFileSystemOnly));
  fTree->SetShowHidden(lOptions.Contains(bfForceHiddenFolders));
  fTree->setSelectionMode(lOptions.Contains(bfAllowMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                                : QAbstractItemView::SingleSelection);
  // A file system root counts only while its folder exists. If it is gone or empty, RootedAt is
  // still SF_FILESYSTEMFOLDER, which the second branch excludes, so the tree falls back to all its
  // roots instead of a root without a path.
  const QString lRootFolder = pOwner.RootedAtFileSystemFolder();
  if (!lRootFolder.isEmpty() && PathExists(lRootFolder, TItemKind::Folder)) {
    fTree->SetRootedAtFileSystemFolder(lRootFolder);
    fTree->SetRootedAt(SF_FILESYSTEMFOLDER);
  } else if (pOwner.RootedAt() != SF_DESKTOP && pOwner.RootedAt() != SF_FILESYSTEMFOLDER) {
    fTree->SetRootedAt(pOwner.RootedAt());
  } else {
    fTree->PopulateRoots();
  }

  auto* lLayout = new QVBoxLayout(this);
  lLayout->addWidget(fPrompt);
  lLayout->addWidget(fTree, 1);
  if (lOptions.Contains(bfEditBox)) {
    fEdit = new QLineEdit(this);
    fEdit->setAccessibleName(ResStr("Folder"));
    fEdit->setClearButtonEnabled(true);
    auto* lEditLabel = new QLabel(ResStr("F&older:"), this);
    lEditLabel->setBuddy(fEdit);
    lLayout->addWidget(lEditLabel);
    lLayout->addWidget(fEdit);
    // textEdited fires for the user's typing but not for setText, so the path that
    // TreeSelectionChanged writes into the box does not come back as typed text.
    connect(fEdit, &QLineEdit::textEdited, this, &TQivBrowseForFolderForm::TextTyped);
  }
  auto* lButtons = new QDialogButtonBox(this);
  fOk = lButtons->addButton(QDialogButtonBox::Ok);
  fCancel = lButtons->addButton(QDialogButtonBox::Cancel);
  if (!pOwner.DialogButtonCaption().isEmpty())
    fOk->setText(pOwner.DialogButtonCaption());
  fOk->setDefault(true);
  connect(lButtons, &QDialogButtonBox::accepted, this, &TQivBrowseForFolderForm::accept);
  connect(lButtons, &QDialogButtonBox::rejected, this, &TQivBrowseForFolderForm::reject);
  lLayout->addWidget(lButtons);
  resize(360, 440);

  SetOkEnabled(lOptions.Contains(bfReturnInvalidPath));
  // Connected after the roots are filled and the edit box and buttons exist, because the slot
  // writes to fEdit and leads to the owner's rule.
  connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TQivBrowseForFolderForm::TreeSelectionChanged);
  // start at the owner's item; one the tree does not hold is still the current item
  const Ref<IItemIdList> lStart = pOwner.ItemIdList();
  if (lStart && !lStart->IsInvalid())
    fTree->SetSelectedItemIdList(lStart);
  // If the tree took the start item, TreeSelectionChanged has already set fCurrent and told the
  // owner. Otherwise, or when the tree stands on another path, the start item is put in place by
  // hand and reported once.
  if (!fCurrent || !lStart || fCurrent->Path() != lStart->Path()) {
    fCurrent = lStart;
    if (fEdit)
      fEdit->setText(lStart ? lStart->Path() : QString());
    fOwner.SelectionChanged(fCurrent, {});
  }
  // the rule ran before the owner knew this window
  SetOkEnabled(fOwner.OKButtonEnabled());
}

QList<Ref<IItemIdList>> TQivBrowseForFolderForm::SelectedItems() const
{
  // The current item goes first and is skipped in the loop, so it is not listed twice. A typed
  // item stands alone: rows still selected in the tree are not part of that choice.
  QList<Ref<IItemIdList>> lItems;
  if (fCurrent)
    lItems.append(fCurrent);
  if (!fTyped.isEmpty())
    return lItems;
  for (const QModelIndex& lIndex : fTree->selectionModel()->selectedRows())
    if (TQivShellTreeNode* lNode = fTree->ShellModel()->NodeOf(lIndex))
      if (lNode->ItemIdList && lNode->ItemIdList != fCurrent)
        lItems.append(lNode->ItemIdList);
  return lItems;
}

void TQivBrowseForFolderForm::SetOkEnabled(bool pEnabled)
{
  fOk->setEnabled(pEnabled);
}

void TQivBrowseForFolderForm::TreeSelectionChanged()
{
  // Emptying fTyped marks the item as picked in the tree, which IsAcceptable and SelectedItems
  // both depend on.
  fTyped.clear();
  fCurrent = fTree->SelectedItemIdList();
  if (fEdit)
    fEdit->setText(fCurrent ? fCurrent->Path() : QString());
  fOwner.SelectionChanged(fCurrent, {});
}

void TQivBrowseForFolderForm::TextTyped(const QString& pText)
{
  // fTyped keeps the trimmed text as entered, while the item is parsed from the completed path.
  // With /home/music picked in the tree, "live" becomes /home/music/live; with / picked it becomes
  // /live, without a second slash. Text that starts with a slash or contains "://" is taken as it
  // is, and empty text leaves no current item.
  fTyped = pText.trimmed();
  QString lPath = fTyped;
  // a relative path is below the folder picked in the tree
  const QString lBase = fTree->SelectedFolder();
  if (!lPath.isEmpty() && !lPath.startsWith(QLatin1Char('/')) && !lPath.contains(QLatin1String("://")) &&
      !lBase.isEmpty())
    lPath = lBase + (lBase.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + lPath;
  fCurrent = lPath.isEmpty() ? Ref<IItemIdList>() : TQivItemIdList::Parse(lPath);
  fOwner.SelectionChanged(fCurrent, fTyped);
}

void TQivBrowseForFolderForm::accept()
{
  // A refusal leaves the dialog running, and the window is brought back to the front in case the
  // handler opened something over it.
  if (fOwner.ConfirmClose()) {
    QDialog::accept();
    return;
  }
  raise();
  activateWindow();
}

// --- TQivBaseBrowseDialog ------------------------------------------------------------------

TQivBaseBrowseDialog::TQivBaseBrowseDialog(QObject* pOwner)
    : TQivBaseDialog(pOwner)
    , fItemIdList(LastChoice())
{
}

TQivBaseBrowseDialog::~TQivBaseBrowseDialog() = default;

Ref<IItemIdList> TQivBaseBrowseDialog::LastChoice()
{
  const Ref<IItemIdList>& lLast = LastChoiceSlot();
  return lLast ? lLast : DesktopItem();
}

void TQivBaseBrowseDialog::SetOptions(TQivBrowseFlags pValue)
{
  // fOptions must still hold the previous value here, since it decides which flag gives way. From
  // {bfNewDialogStyle, bfEditBox}, writing {bfNewDialogStyle} gives {}; from {}, the same write
  // gives {bfNewDialogStyle, bfEditBox}.
  if (pValue.Contains(bfNewDialogStyle) && !pValue.Contains(bfEditBox)) {
    if (fOptions.Contains(bfEditBox))
      pValue.Exclude(bfNewDialogStyle);
    else
      pValue.Include(bfEditBox);
  }
  // This runs last, so an edit box added above stays: from {}, writing {bfNewDialogStyle,
  // bfBrowseForComputer} ends as {bfEditBox, bfBrowseForComputer}.
  if (pValue.Contains(bfBrowseForComputer))
    pValue.Exclude(bfNewDialogStyle);
  fOptions = pValue;
}

void TQivBaseBrowseDialog::SetRootedAt(TQivShellFolder pValue)
{
  fRootedAt = pValue;
  // The form looks at the path before the root kind, so a path left over from earlier would win
  // over the new root.
  if (pValue != SF_FILESYSTEMFOLDER)
    fRootedAtFileSystemFolder.clear();
}

void TQivBaseBrowseDialog::SetRootedAtFileSystemFolder(const QString& pValue)
{
  fRootedAtFileSystemFolder = pValue;
  fRootedAt = SF_FILESYSTEMFOLDER;
}

QString TQivBaseBrowseDialog::Path() const
{
  // a typed path that is not there (bfReturnInvalidPath) is an invalid item with a path
  return fItemIdList ? fItemIdList->Path() : QString();
}

void TQivBaseBrowseDialog::SetPath(const QString& pValue)
{
  fItemIdList = TQivItemIdList::Parse(pValue);
}

int TQivBaseBrowseDialog::DialogLeft() const
{
  return fForm ? fForm->x() : fDialogLeft;
}

void TQivBaseBrowseDialog::SetDialogLeft(int pValue)
{
  // The stored value is what the next Execute starts from. Moving the window by hand changes what
  // DialogLeft reads while it is open, but not this field.
  fDialogLeft = pValue;
  if (fForm)
    fForm->move(pValue, fForm->y());
}

int TQivBaseBrowseDialog::DialogTop() const
{
  return fForm ? fForm->y() : fDialogTop;
}

void TQivBaseBrowseDialog::SetDialogTop(int pValue)
{
  fDialogTop = pValue;
  if (fForm)
    fForm->move(fForm->x(), pValue);
}

TQivShellFolder TQivBaseBrowseDialog::SpecialFolder() const
{
  return fItemIdList ? fItemIdList->SpecialFolder() : SF_INVALID;
}

void TQivBaseBrowseDialog::SetSpecialFolder(TQivShellFolder pValue)
{
  fItemIdList = TQivItemIdList::CreateForSpecialFolder(pValue);
}

void TQivBaseBrowseDialog::SetOKButtonEnabled(bool pValue)
{
  fOkEnabled = pValue;
  if (fForm)
    fForm->SetOkEnabled(pValue);
}

bool TQivBaseBrowseDialog::IsAcceptable(const Ref<IItemIdList>& pItem, const QString& pTyped) const
{
  // A missing or invalid item passes only if it was typed and bfReturnInvalidPath is set; an empty
  // edit box therefore fails even then.
  const bool lInvalidAllowed = fOptions.Contains(bfReturnInvalidPath);
  if (!pItem || pItem->IsInvalid())
    return lInvalidAllowed && !pTyped.isEmpty();
  const QString lPath = pItem->Path();
  // a folder of the tree without a path of its own (Computer)
  if (lPath.isEmpty())
    return !fOptions.Contains(bfFileSystemOnly) && pTyped.isEmpty();
  // A path that does not exist depends on bfReturnInvalidPath alone. An existing file needs
  // bfBrowseIncludeFiles, while an existing folder passes with or without it.
  if (!PathExists(lPath))
    return lInvalidAllowed;
  return fOptions.Contains(bfBrowseIncludeFiles) || PathExists(lPath, TItemKind::Folder);
}

void TQivBaseBrowseDialog::SelectionChanged(const Ref<IItemIdList>& pItem, const QString& pTyped)
{
  // The rule runs before the signal, so a Change handler can still override the button with
  // SetOKButtonEnabled.
  SetOKButtonEnabled(IsAcceptable(pItem, pTyped));
  Q_EMIT Change();
}

bool TQivBaseBrowseDialog::ConfirmClose()
{
  if (!fForm)
    return false;
  // The rule is applied afresh to the current item, and fOkEnabled is read only after the handler
  // has run. The handler can thus refuse in two ways: by clearing lCanClose or by disabling OK.
  SetOKButtonEnabled(IsAcceptable(fForm->CurrentItem(), fForm->TypedText()));
  bool lCanClose = true;
  if (OnOkButtonClicked)
    OnOkButtonClicked(this, lCanClose);
  return lCanClose && fOkEnabled;
}

bool TQivBaseBrowseDialog::Execute(QWidget* pParentWnd)
{
  fItemIdLists.clear();
  TQivBrowseForFolderForm lForm(*this, pParentWnd);
  // From here until it is reset after RunModal, the position and OK setters act on the live window
  // as well as on the stored values.
  fForm = &lForm;
  // Both coordinates must be at least 1: a left of 200 with a top of -1 still centres the window.
  if (fDialogLeft >= 1 && fDialogTop >= 1) {
    lForm.move(fDialogLeft, fDialogTop);
  } else if (const QScreen* lScreen = pParentWnd ? pParentWnd->screen() : QGuiApplication::primaryScreen()) {
    // centred at the size it is shown with
    lForm.layout()->activate();
    QRect lFrame = lForm.frameGeometry();
    lFrame.moveCenter(lScreen->availableGeometry().center());
    lForm.move(lFrame.topLeft());
  }
  const bool lConfirmed = RunModal(&lForm);
  fForm = nullptr;
  if (!lConfirmed) {
    // Cancelling replaces the item the dialog started with, but leaves the shared last choice
    // alone.
    fItemIdList = DesktopItem();
    return false;
  }
  // The form is still alive on the stack, so its items can be read although fForm is already null.
  // Without bfAllowMultiSelect the list holds just the current item.
  fItemIdList = lForm.CurrentItem();
  fItemIdLists = fOptions.Contains(bfAllowMultiSelect) ? lForm.SelectedItems() : QList<Ref<IItemIdList>>{fItemIdList};
  LastChoiceSlot() = fItemIdList;
  return true;
}

/*
 * Builds the option controls for one file operation and keeps them in step with a core object that
 * holds the state and decides what is shown and enabled. A user's change goes from the control's
 * signal into the core. Where the change can affect other controls, Refresh then reads the core
 * back and sets them all again. The setters used there fire the same signals as the user does, so
 * the flag fRefreshing blocks the handlers that write to the core while it runs. The constructor
 * has to create every control before it connects the signals and calls Refresh for the first time.
 */
#include "gui/fileops/Qiv.UI.MoveOptionsFrame.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "gui/shell/QivControls.PathEdit.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The accessible name is the caption without its mnemonic marks, so "&Delete" is announced as
// "Delete". remove() edits in place, hence the temporary QString copy that leaves the caption of
// the button alone.
QRadioButton* NewRadio(QWidget* pParent, QLayout* pLayout, const char* pName, const QString& pCaption)
{
  auto* lRadio = new QRadioButton(pCaption, pParent);
  lRadio->setObjectName(QString::fromLatin1(pName));
  lRadio->setAccessibleName(QString(pCaption).remove(u'&'));
  pLayout->addWidget(lRadio);
  return lRadio;
}

QCheckBox* NewBox(QWidget* pParent, const char* pName, const QString& pCaption)
{
  auto* lBox = new QCheckBox(pCaption, pParent);
  lBox->setObjectName(QString::fromLatin1(pName));
  lBox->setAccessibleName(QString(pCaption).remove(u'&'));
  return lBox;
}

// The path edit is a composite: the text field and the button inside it take focus separately, so
// both are named as well as the outer widget. For "Log file" the button's name is "Log file: "
// followed by the translated "browse".
TQivPathEdit* NewPathEdit(QWidget* pParent, const char* pName, const QString& pAccessibleName)
{
  auto* lEdit = new TQivPathEdit(pParent);
  lEdit->setObjectName(QString::fromLatin1(pName));
  lEdit->setAccessibleName(pAccessibleName);
  lEdit->Edit()->setAccessibleName(pAccessibleName);
  lEdit->Button()->setAccessibleName(pAccessibleName + QStringLiteral(": ") + ResStr("browse"));
  return lEdit;
}

// A row of its own for pWidgets, with no margins.
QWidget* Row(QWidget* pParent, const char* pName, std::initializer_list<QWidget*> pWidgets)
{
  auto* lRow = new QWidget(pParent);
  lRow->setObjectName(QString::fromLatin1(pName));
  auto* lLayout = new QHBoxLayout(lRow);
  lLayout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* lWidget : pWidgets) {
    // The widgets were created as children of the group box. Moving them into the row lets one
    // setVisible on the row show or hide all of them together.
    lWidget->setParent(lRow);
    lLayout->addWidget(lWidget);
  }
  // The stretch at the end takes the spare width, so the controls stay packed at the left. Rows
  // that hold a path edit outweigh it with a larger stretch factor.
  lLayout->addStretch(1);
  return lRow;
}

} // namespace

TMoveOptionsFrame::TMoveOptionsFrame(TMoveOptionsFrameCore& pCore, QWidget* pParent)
    : QWidget(pParent)
    , fCore(pCore)
{
  setObjectName(QStringLiteral("MoveOptionsFrame"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);

  // ---- the operation and its destination
  fOperationGroup = new QGroupBox(ResStr("File Operation"), this);
  fOperationGroup->setObjectName(QStringLiteral("MoveOperationPanel"));
  auto* lOperations = new QVBoxLayout(fOperationGroup);
  // A QButtonGroup is exclusive by default: checking one button unchecks the one checked before.
  // Refresh relies on this, as it only ever sets the chosen button and clears none.
  auto* lGroup = new QButtonGroup(this);
  lGroup->setObjectName(QStringLiteral("RadioButtonGroupMoveOperation"));
  fMove = NewRadio(fOperationGroup, lOperations, "MoveRadioButton", ResStr("Move items"));
  fCopy = NewRadio(fOperationGroup, lOperations, "CopyRadioButton", ResStr("Copy items"));
  fZip = NewRadio(fOperationGroup, lOperations, "ZipRadioButton", ResStr("Zip items"));
  fDelete = NewRadio(fOperationGroup, lOperations, "DeleteRadioButton", ResStr("Delete items"));
  fDelete->setToolTip(ResStr("Erase items from disk. Please note: This operation is not revertible."));
  fExec = NewRadio(fOperationGroup, lOperations, "ExecRadioButton", ResStr("Pass items to executable as parameter"));
  fNoOperation = NewRadio(fOperationGroup, lOperations, "NoOperationRadioButton", ResStr("No operation"));
  // The button is never shown by this frame but stays in the group, so the core can choose
  // NoOperation and Refresh can then uncheck the visible buttons by checking this one.
  fNoOperation->setVisible(false);
  for (QRadioButton* lRadio : {fMove, fCopy, fZip, fDelete, fExec, fNoOperation})
    lGroup->addButton(lRadio);
  auto* lDestinationLabel = new QLabel(ResStr("&Destination:"), fOperationGroup);
  lDestinationLabel->setObjectName(QStringLiteral("DestinationLabel"));
  fPathEdit = NewPathEdit(fOperationGroup, "PathEdit", ResStr("Destination"));
  lDestinationLabel->setBuddy(fPathEdit->Edit());
  // Label and path edit move into a panel of their own, because Refresh hides the destination as
  // one unit.
  fDestinationPanel = new QWidget(fOperationGroup);
  fDestinationPanel->setObjectName(QStringLiteral("DestinationPanel"));
  auto* lDestination = new QHBoxLayout(fDestinationPanel);
  lDestination->setContentsMargins(0, 0, 0, 0);
  lDestinationLabel->setParent(fDestinationPanel);
  fPathEdit->setParent(fDestinationPanel);
  lDestination->addWidget(lDestinationLabel);
  lDestination->addWidget(fPathEdit, 1);
  lOperations->addWidget(fDestinationPanel);
  lLayout->addWidget(fOperationGroup);

  // ---- the options, top to bottom
  fOptionsGroup = new QGroupBox(ResStr("Options"), this);
  fOptionsGroup->setObjectName(QStringLiteral("MoveOptionsPanel"));
  auto* lOptions = new QVBoxLayout(fOptionsGroup);
  fExisting = new QComboBox(fOptionsGroup);
  fExisting->setObjectName(QStringLiteral("HandleExistingFilesComboBox"));
  // Only the row number passes between this list and the core, in both directions, so the order of
  // the entries is part of the contract: "Rename" is 1 and "Replace" is 2. A new or moved entry
  // needs the same change in the core.
  fExisting->addItems({ResStr("Skip"), ResStr("Rename"), ResStr("Replace"), ResStr("Replace only older")});
  fExisting->setToolTip(ResStr("Choose how to handle name conflicts at the move destination"));
  fExisting->setAccessibleName(ResStr("existing files"));
  fExisting->view()->setAccessibleName(fExisting->accessibleName()); // the list it drops down
  auto* lExistingLabel = new QLabel(ResStr("e&xisting files"), fOptionsGroup);
  lExistingLabel->setBuddy(fExisting);
  fExistingPanel = Row(fOptionsGroup, "HandleExistingPanel", {fExisting, lExistingLabel});
  lOptions->addWidget(fExistingPanel);

  // Creates a box and files it in fBoxes under its enum value, where Box() and the loops over the
  // array find it. Those loops use all nine slots without a null check, so each value from 0 to 8
  // needs its box before the signals are connected. Seven are made through this lambda, the undo
  // and log boxes further down by hand.
  const auto lNew = [this](TMoveOptionsBox pBox, const char* pName, const QString& pCaption) {
    QCheckBox* lBox = NewBox(fOptionsGroup, pName, pCaption);
    fBoxes[int(pBox)] = lBox;
    return lBox;
  };
  QCheckBox* lLeave = lNew(TMoveOptionsBox::LeaveShortcut, "LeaveShortcutCheckbox", ResStr("Leave shortcut"));
  fLeaveShortcutKind = new QComboBox(fOptionsGroup);
  fLeaveShortcutKind->setObjectName(QStringLiteral("LeaveShortcutComboBox"));
  // As with the existing files list, the core knows these entries by row number alone: 0 is the
  // shortcut, 1 the link.
  fLeaveShortcutKind->addItems({ResStr("Leave shortcut"), ResStr("Leave link")});
  fLeaveShortcutKind->setAccessibleName(ResStr("Kind of link left at the original location"));
  fLeaveShortcutKind->view()->setAccessibleName(fLeaveShortcutKind->accessibleName());
  lLeave->setAccessibleName(ResStr("Leave a link at the original location"));
  auto* lLeaveLabel = new QLabel(ResStr("at &original location pointing to new location"), fOptionsGroup);
  lLeaveLabel->setBuddy(fLeaveShortcutKind);
  fLeaveShortcutPanel = Row(fOptionsGroup, "LeaveShortcutPanel", {lLeave, fLeaveShortcutKind, lLeaveLabel});
  // The drop-down beside the box already says what is left behind, so the box shows no text. Its
  // accessible name was set separately above and is not touched by clearing the caption.
  lLeave->setText(QString());
  lOptions->addWidget(fLeaveShortcutPanel);
  lOptions->addWidget(lNew(TMoveOptionsBox::ZipKeep, "ZipKeepCheckBox", ResStr("Keep original items after zipping")));
  lOptions->addWidget(lNew(TMoveOptionsBox::Recycle, "RecycleCheckBox", ResStr("Move to Recycle Bin (if available)")));
  lOptions->addWidget(lNew(TMoveOptionsBox::DeleteEmptyFolders, "DeleteEmptyFoldersCheckBox",
                           ResStr("&Delete empty directories after the operation")));
  lOptions->addWidget(lNew(TMoveOptionsBox::PreservePermissions, "PreservePermissionsCheckBox",
                           ResStr("&Preserve permissions of the original items")));
  QCheckBox* lStructure = lNew(TMoveOptionsBox::PreserveDirStructure, "PreserveDirStructureCheckBox",
                               ResStr("Preserve directory &structure, starting from level:"));
  fDirLevel = new QSpinBox(fOptionsGroup);
  fDirLevel->setObjectName(QStringLiteral("PreserveDirLevelSpinEdit"));
  // QSpinBox clamps to this range, so a level above 255 coming from the core would be displayed as
  // 255.
  fDirLevel->setRange(0, 255);
  fDirLevel->setAccessibleName(ResStr("Directory level"));
  fDirLevel->setToolTip(
      ResStr("The first X parent directories will not be included in the destination path. \n 0 = include all parent "
             "folders. \n 1 = include all parent folders but the first."));
  fDirLevelPanel = Row(fOptionsGroup, "PreserveDirLevelPanel", {lStructure, fDirLevel});
  lOptions->addWidget(fDirLevelPanel);
  lOptions->addWidget(lNew(TMoveOptionsBox::PreserveTimestamps, "PreserveTimestampsCheckbox",
                           ResStr("Preserve &timestamps of the original items")));
  lLayout->addWidget(fOptionsGroup);

  // ---- the log and the undo script
  fLoggingGroup = new QGroupBox(ResStr("Logging"), this);
  fLoggingGroup->setObjectName(QStringLiteral("LoggingPanel"));
  auto* lLogging = new QVBoxLayout(fLoggingGroup);
  QCheckBox* lUndo = NewBox(fLoggingGroup, "UndoScriptCheckBox", ResStr("Create &Undo script (if possible):"));
  fBoxes[int(TMoveOptionsBox::UndoScript)] = lUndo;
  fUndoPath = NewPathEdit(fLoggingGroup, "UndoScriptPathEdit", ResStr("Undo script"));
  // Folder mode is off because the undo script is a single file; the filter text alternates
  // between a description and its pattern, separated by bars.
  fUndoPath->SetFolderMode(false);
  fUndoPath->SetFileFilter(ResStr("Shell scripts (*.sh)|*.sh|All files|*"));
  fUndoPath->SetDefaultExt(QStringLiteral("sh"));
  fUndoPanel = Row(fLoggingGroup, "UndoScriptPanel", {lUndo, fUndoPath});
  // The cast holds because Row always installs a QHBoxLayout. With 20 against the row's trailing
  // stretch of 1, the path edit gets about 95 percent of the spare width.
  static_cast<QHBoxLayout*>(fUndoPanel->layout())->setStretchFactor(fUndoPath, 20);
  lLogging->addWidget(fUndoPanel);
  QCheckBox* lLog = NewBox(fLoggingGroup, "LogOperationsCheckBox", ResStr("&Log performed operations to:"));
  fBoxes[int(TMoveOptionsBox::LogOperations)] = lLog;
  fLogPath = NewPathEdit(fLoggingGroup, "LogFilePathEdit", ResStr("Log file"));
  fLogPath->SetFolderMode(false);
  fLogPath->SetFileFilter(ResStr("Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All files|*"));
  fLogPath->SetDefaultExt(QStringLiteral("txt"));
  QWidget* lLogRow = Row(fLoggingGroup, "LogPathPanel", {lLog, fLogPath});
  static_cast<QHBoxLayout*>(lLogRow->layout())->setStretchFactor(fLogPath, 20);
  lLogging->addWidget(lLogRow);
  lLayout->addWidget(fLoggingGroup);
  lLayout->addStretch(1);

  // ---- the controls' events go to the core, and the controls follow it
  const std::pair<QRadioButton*, TMoveChoice> lRadios[] = {
      {fDelete, TMoveChoice::Delete}, {fZip, TMoveChoice::Zip},   {fExec, TMoveChoice::Exec},
      {fMove, TMoveChoice::Move},     {fCopy, TMoveChoice::Copy}, {fNoOperation, TMoveChoice::NoOperation}};
  // The choice is copied through an init capture, since before C++20 a structured binding cannot
  // be captured directly.
  for (const auto& [lRadio, lChoice] : lRadios)
    connect(lRadio, &QRadioButton::toggled, this, [this, lChoice = lChoice](bool pOn) {
      // A switch from Move to Copy fires toggled twice, off for Move and on for Copy. Testing pOn
      // lets just the second reach the core, so the operation is chosen once.
      if (pOn && !fRefreshing) {
        fCore.ChooseOperation(lChoice);
        Refresh();
      }
    });
  // The index doubles as the TMoveOptionsBox value, so the order in fBoxes and in the enum must
  // agree. Every box is followed by a Refresh, because the core may show, hide or enable other
  // controls as a result.
  for (int i = 0; i < 9; ++i)
    connect(fBoxes[i], &QCheckBox::toggled, this, [this, i](bool pOn) {
      if (!fRefreshing) {
        fCore.SetChecked(TMoveOptionsBox(i), pOn);
        Refresh();
      }
    });
  // The existing files choice is only stored. No Refresh follows, unlike for the boxes and the
  // operation; the same goes for the link kind, the level and the two logging paths.
  connect(fExisting, &QComboBox::currentIndexChanged, this, [this](int pIndex) {
    if (!fRefreshing)
      fCore.SetExistingFilesIndex(pIndex);
  });
  connect(fLeaveShortcutKind, &QComboBox::currentIndexChanged, this, [this](int pIndex) {
    if (!fRefreshing)
      fCore.SetLeaveShortcutIndex(pIndex);
  });
  connect(fDirLevel, &QSpinBox::valueChanged, this, [this](int pValue) {
    if (!fRefreshing)
      fCore.SetPreserveDirLevelValue(pValue);
  });
  // Here a Refresh follows each change, so the look is asked for again with the new destination.
  // It also writes the core's path back into this field, and the flag keeps that from starting
  // another round.
  connect(fPathEdit, &TQivPathEdit::Changed, this, [this] {
    if (!fRefreshing) {
      fCore.SetPath(fPathEdit->Path());
      Refresh();
    }
  });
  connect(fPathEdit, &TQivPathEdit::Exited, this, [this] { fCore.PathEditExit(); });
  // The path edit asks before it opens its own dialog; the answer goes back through pAllowOpen.
  fPathEdit->OnButtonClick = [this](TQivPathEdit*, bool& pAllowOpen) { PathButtonClick(pAllowOpen); };
  connect(fLogPath, &TQivPathEdit::Changed, this, [this] {
    if (!fRefreshing)
      fCore.SetLogFile(fLogPath->Path());
  });
  connect(fUndoPath, &TQivPathEdit::Changed, this, [this] {
    if (!fRefreshing)
      fCore.SetUndoScript(fUndoPath->Path());
  });
  // Brings the new controls to the state the core already holds. Until this call no operation is
  // checked and no row has been hidden by the core's look.
  Refresh();
}

// None has no button and gives null, which callers must expect; Refresh then leaves the radio
// buttons as they are.
QRadioButton* TMoveOptionsFrame::Radio(TMoveChoice pChoice) const
{
  switch (pChoice) {
  case TMoveChoice::Delete: return fDelete;
  case TMoveChoice::Zip: return fZip;
  case TMoveChoice::Exec: return fExec;
  case TMoveChoice::Move: return fMove;
  case TMoveChoice::Copy: return fCopy;
  case TMoveChoice::NoOperation: return fNoOperation;
  case TMoveChoice::None: break;
  }
  return nullptr;
}

QCheckBox* TMoveOptionsFrame::Box(TMoveOptionsBox pBox) const
{
  return fBoxes[int(pBox)];
}

// For Delete with the recycle box checked this is that box, for Delete without it the Delete
// button. The result is null while the operation is None.
QWidget* TMoveOptionsFrame::OperationControl() const
{
  if (fCore.Controls().Operation == TMoveChoice::Delete && fCore.Controls().Recycle)
    return Box(TMoveOptionsBox::Recycle);
  return Radio(fCore.Controls().Operation);
}

// Only the core is loaded here and the controls follow. AssignTo can therefore read from the core
// alone, since the handlers have already passed each edit on to it.
void TMoveOptionsFrame::Apply(const TFileOperationOptions& pOptions)
{
  fCore.Apply(pOptions);
  Refresh();
}

// Copies the core's state to the controls in three steps: values, then visibility, then enabling.
// It changes nothing in the core, so it can be called again at any time on the main thread.
void TMoveOptionsFrame::Refresh()
{
  const int lHeightBefore = sizeHint().height();
  // Must be set before the first setter below. lControls refers to the core's own state, and a
  // handler writing to the core midway would change the values still being copied.
  fRefreshing = true;
  const TMoveOptionsControls& lControls = fCore.Controls();
  const TMoveOptionsLook lLook = fCore.Look();
  if (QRadioButton* lRadio = Radio(lControls.Operation))
    lRadio->setChecked(true);
  fPathEdit->SetPath(lControls.Path);
  fPathEdit->SetFolderMode(lControls.PathFolderMode);
  fPathEdit->SetFileFilter(lControls.PathFilter);
  fPathEdit->SetDefaultExt(lControls.PathDefaultExtension);
  for (int i = 0; i < 9; ++i)
    fBoxes[i]->setChecked(lControls.Checked(TMoveOptionsBox(i)));
  fExisting->setCurrentIndex(lControls.ExistingFilesIndex);
  fLeaveShortcutKind->setCurrentIndex(lControls.LeaveShortcutIndex);
  fDirLevel->setValue(lControls.PreserveDirLevel);
  fLogPath->SetPath(lControls.LogPath);
  fUndoPath->SetPath(lControls.UndoPath);

  fExistingPanel->setVisible(lLook.ExistingFilesShown);
  fOptionsGroup->setVisible(lLook.OptionsGroupShown);
  fLoggingGroup->setVisible(lLook.LoggingGroupShown);
  fDestinationPanel->setVisible(lLook.DestinationShown);
  fLeaveShortcutPanel->setVisible(lLook.LeaveShortcutShown);
  Box(TMoveOptionsBox::ZipKeep)->setVisible(lLook.ZipKeepShown);
  Box(TMoveOptionsBox::Recycle)->setVisible(lLook.RecycleShown);
  Box(TMoveOptionsBox::DeleteEmptyFolders)->setVisible(lLook.DeleteEmptyShown);
  Box(TMoveOptionsBox::PreservePermissions)->setVisible(lLook.PermissionsShown);
  Box(TMoveOptionsBox::PreserveTimestamps)->setVisible(lLook.TimestampsShown);
  fDirLevelPanel->setVisible(lLook.DirLevelShown);
  fUndoPanel->setVisible(lLook.UndoScriptShown);

  fLeaveShortcutKind->setEnabled(lLook.LinkKindEnabled);
  Box(TMoveOptionsBox::DeleteEmptyFolders)->setEnabled(lLook.DeleteEmptyEnabled);
  QCheckBox* lPermissions = Box(TMoveOptionsBox::PreservePermissions);
  // The caption of this box is supplied by the core and can differ between calls, so the
  // accessible name is derived again along with it.
  lPermissions->setEnabled(lLook.PermissionsEnabled);
  lPermissions->setText(lLook.PermissionsCaption);
  lPermissions->setAccessibleName(QString(lLook.PermissionsCaption).remove(u'&'));
  fDirLevel->setEnabled(lLook.DirLevelEnabled);
  fUndoPath->setEnabled(lLook.UndoPathEnabled);
  fLogPath->setEnabled(lLook.LogPathEnabled);
  // Cleared before the signal goes out, so that changes made by a receiver of LayoutChanged reach
  // the core as usual.
  fRefreshing = false;
  // Hidden rows do not count in the layout's size hint, so showing or hiding one alters the
  // height. Receivers hear of it only if the height really differs; a change in width alone is not
  // reported.
  if (sizeHint().height() != lHeightBefore)
    Q_EMIT LayoutChanged();
}

// Decides who asks for the destination. If the core supplies browse properties, the scan-target
// picker does and pAllowOpen is false; if not, it is true and the path edit opens its own dialog.
void TMoveOptionsFrame::PathButtonClick(bool& pAllowOpen)
{
  TScanTargetBrowserProperties lProperties;
  pAllowOpen = !fCore.BrowseProperties(lProperties);
  if (pAllowOpen)
    return;
  Ref<IScanTargetBrowser> lBrowser;
  if (!TQivGlobalContainer::TryResolve(lBrowser)) {
    // Without the picker the path edit's own folder dialog chooses a local folder.
    pAllowOpen = true;
    return;
  }
  const TURL lPicked = lBrowser->Browse(lProperties);
  // An empty result means nothing was picked. The old destination stays, and as pAllowOpen is
  // still false no second dialog follows.
  if (lPicked.IsEmpty())
    return;
  // The pick goes to the core first and reaches the path edit through Refresh, so the Changed
  // handler does not send it to the core a second time.
  fCore.DestinationPicked(lPicked.AsUrl());
  Refresh();
}

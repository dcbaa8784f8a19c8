/*
 * Holds the state of the file-operation controls and translates it to and from a
 * TFileOperationOptions record. ChooseOperation, SetChecked and SetPath change fControls; Look
 * derives from it what shows and what takes input, and several of the getters that AssignTo
 * gathers ask Look, so that a box left ticked but hidden by the chosen operation does not count.
 * The destination is kept twice: as the text in fControls.Path and as the parsed fDestinationURL,
 * which can carry credentials the text lacks. The operation has to be chosen before a path is set,
 * because choosing one can replace the path and decides whether the text is parsed.
 */
#include "windows/fileops/Qiv.UI.MoveOptionsFrame.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.Desktop.h"
#include "settings/Qiv.GlobalOptions.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QDir>

namespace {

// The settings singleton's named values.
class TSettingsDestinationStore : public TInterfacedObject, public virtual IMoveDestinationStore
{
public:
  // pValue goes in as the fallback handed to ReadString and comes out as the result, so a caller
  // presets it with its default. Without settings it stays untouched.
  bool Read(const QString& pName, QString& pValue) override
  {
    TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
    if (!lSettings)
      return false;
    pValue = lSettings->ReadString(pName, pValue);
    return true;
  }
  void Write(const QString& pName, const QString& pValue) override
  {
    if (TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance())
      lSettings->WriteString(pName, pValue);
  }
};

bool IsMoveOrCopy(TMoveChoice pChoice)
{
  return pChoice == TMoveChoice::Move || pChoice == TMoveChoice::Copy;
}

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a box added
// later; the final false is reached only by a value outside the enumerators.
bool TMoveOptionsControls::Checked(TMoveOptionsBox pBox) const
{
  switch (pBox) {
  case TMoveOptionsBox::Recycle: return Recycle;
  case TMoveOptionsBox::ZipKeep: return ZipKeep;
  case TMoveOptionsBox::DeleteEmptyFolders: return DeleteEmptyFolders;
  case TMoveOptionsBox::PreservePermissions: return PreservePermissions;
  case TMoveOptionsBox::PreserveTimestamps: return PreserveTimestamps;
  case TMoveOptionsBox::LeaveShortcut: return LeaveShortcut;
  case TMoveOptionsBox::PreserveDirStructure: return PreserveDirStructure;
  case TMoveOptionsBox::LogOperations: return LogOperations;
  case TMoveOptionsBox::UndoScript: return UndoScript;
  }
  return false;
}

// fStore is set in either case, which is why the methods below use it without a null check. The
// administrator test runs once here; later changes come only through SetUserIsAdministrator.
TMoveOptionsFrameCore::TMoveOptionsFrameCore(const Ref<IMoveDestinationStore>& pStore)
    : fStore(pStore ? pStore : Ref<IMoveDestinationStore>(Make<TSettingsDestinationStore>()))
    , fDestinationURL(TURL::Empty())
    , fUserIsAdministrator(IsUserAnAdmin())
{
}

// Computed anew from fControls on each call, so a window has to ask again after every change.
// Before an operation is chosen (None), the options group, the logging group and the destination
// show, but none of the controls tied to particular operations.
TMoveOptionsLook TMoveOptionsFrameCore::Look() const
{
  const TMoveChoice lOp = fControls.Operation;
  const bool lMove = lOp == TMoveChoice::Move;
  const bool lCopy = lOp == TMoveChoice::Copy;
  const bool lZip = lOp == TMoveChoice::Zip;
  const bool lDelete = lOp == TMoveChoice::Delete;
  TMoveOptionsLook lLook;
  lLook.ExistingFilesShown = lMove || lCopy || lZip;
  lLook.OptionsGroupShown = lOp != TMoveChoice::Exec;
  lLook.LoggingGroupShown = lOp != TMoveChoice::NoOperation;
  lLook.DestinationShown = !lDelete && lOp != TMoveChoice::NoOperation;
  lLook.LeaveShortcutShown = lMove;
  lLook.ZipKeepShown = lZip;
  lLook.RecycleShown = lDelete;
  lLook.DeleteEmptyShown = lMove || lDelete || lZip;
  lLook.PermissionsShown = lMove || lCopy;
  lLook.TimestampsShown = lMove || lCopy;
  lLook.DirLevelShown = lMove || lCopy || lZip;
  lLook.UndoScriptShown = lMove || lCopy;

  // The enabled flags do not imply the shown ones: with LeaveShortcut still ticked and Copy
  // chosen, LinkKindEnabled is true while LeaveShortcutShown is false. A window needs both.
  lLook.LinkKindEnabled = fControls.LeaveShortcut;
  // A move that leaves links behind and a ZIP that keeps its originals leave the folders filled,
  // so the box is open only without them; a delete has no such condition.
  lLook.DeleteEmptyEnabled = (lMove && !fControls.LeaveShortcut) || lDelete || (lZip && !fControls.ZipKeep);
  lLook.PermissionsEnabled = fUserIsAdministrator;
  lLook.PermissionsCaption = ResStr("&Preserve permissions of the original items");
  if (!fUserIsAdministrator)
    lLook.PermissionsCaption += u' ' + ResStr("(Admin-Mode only)");
  lLook.DirLevelEnabled = fControls.PreserveDirStructure;
  lLook.UndoPathEnabled = fControls.UndoScript;
  lLook.LogPathEnabled = fControls.LogOperations;
  return lLook;
}

// Move and copy share one name, so a folder stored for one is offered for the other too. An empty
// name tells the callers to leave the store alone.
QString TMoveOptionsFrameCore::RememberedName(TMoveChoice pChoice)
{
  switch (pChoice) {
  case TMoveChoice::Move:
  case TMoveChoice::Copy: return QStringLiteral("MovePath");
  case TMoveChoice::Zip: return QStringLiteral("ZipPath");
  case TMoveChoice::Exec: return QStringLiteral("ExecPath");
  default: return QString();
  }
}

// Move and copy get a folder, ZIP a full file name, matching the path mode ChooseOperation sets.
// With a temporary path of /tmp and untranslated strings, ZIP yields /tmp/ObsoleteFiles.zip; Exec
// has no default and starts empty.
QString TMoveOptionsFrameCore::DefaultDestination(TMoveChoice pChoice)
{
  const QString lTemp = QDir::tempPath() + u'/';
  switch (pChoice) {
  case TMoveChoice::Move:
  case TMoveChoice::Copy: return lTemp + ResStr("ObsoleteFiles");
  case TMoveChoice::Zip: return lTemp + ResStr("ObsoleteFiles.zip");
  default: return QString();
  }
}

QString TMoveOptionsFrameCore::RememberedDestination(TMoveChoice pChoice) const
{
  // The default goes in first because Read receives it as its fallback. The result of Read can be
  // ignored: the settings store leaves lValue alone when it answers false.
  QString lValue = DefaultDestination(pChoice);
  const QString lName = RememberedName(pChoice);
  if (!lName.isEmpty())
    fStore->Read(lName, lValue);
  return lValue;
}

void TMoveOptionsFrameCore::RememberDestination(TMoveChoice pChoice, const QString& pValue)
{
  const QString lName = RememberedName(pChoice);
  if (!lName.isEmpty())
    fStore->Write(lName, pValue);
}

void TMoveOptionsFrameCore::ChooseOperation(TMoveChoice pChoice)
{
  // Choosing the current operation again must not reload the remembered destination, which would
  // overwrite a path already typed.
  if (pChoice == fControls.Operation)
    return;
  // Must precede SetPath, which parses the text only if the current operation needs a destination.
  // Coming from Delete, the old value would leave fDestinationURL unchanged. Delete and
  // NoOperation match no branch below and keep the path and its mode.
  fControls.Operation = pChoice;
  if (IsMoveOrCopy(pChoice)) {
    fControls.PathFolderMode = true;
    fControls.PathFilter.clear();
    fControls.PathDefaultExtension.clear();
    SetPath(RememberedDestination(pChoice));
  } else if (pChoice == TMoveChoice::Zip) {
    fControls.PathFolderMode = false;
    fControls.PathFilter = ResStr("ZIP files (*.zip);;All files (*)");
    fControls.PathDefaultExtension = QStringLiteral("zip");
    SetPath(RememberedDestination(pChoice));
  } else if (pChoice == TMoveChoice::Exec) {
    fControls.PathFolderMode = false;
    fControls.PathFilter = ResStr("Programs (*);;All files (*)");
    fControls.PathDefaultExtension.clear();
    SetPath(RememberedDestination(pChoice));
  }
  OperationChanged();
}

void TMoveOptionsFrameCore::OperationChanged()
{
  LeaveShortcutRule();
}

// Works one way only: clearing LeaveShortcut later does not tick DeleteEmptyFolders again. It runs
// when an operation is chosen and when LeaveShortcut is set, not when DeleteEmptyFolders is.
void TMoveOptionsFrameCore::LeaveShortcutRule()
{
  // A link left at the old place keeps its folder: the folder is not empty.
  if (fControls.LeaveShortcut && fControls.Operation == TMoveChoice::Move)
    fControls.DeleteEmptyFolders = false;
}

void TMoveOptionsFrameCore::SetChecked(TMoveOptionsBox pBox, bool pChecked)
{
  switch (pBox) {
  case TMoveOptionsBox::Recycle: fControls.Recycle = pChecked; break;
  case TMoveOptionsBox::ZipKeep: fControls.ZipKeep = pChecked; break;
  case TMoveOptionsBox::DeleteEmptyFolders: fControls.DeleteEmptyFolders = pChecked; break;
  case TMoveOptionsBox::PreservePermissions: fControls.PreservePermissions = pChecked; break;
  case TMoveOptionsBox::PreserveTimestamps: fControls.PreserveTimestamps = pChecked; break;
  case TMoveOptionsBox::LeaveShortcut:
    fControls.LeaveShortcut = pChecked;
    LeaveShortcutRule();
    break;
  case TMoveOptionsBox::PreserveDirStructure: fControls.PreserveDirStructure = pChecked; break;
  case TMoveOptionsBox::LogOperations: fControls.LogOperations = pChecked; break;
  case TMoveOptionsBox::UndoScript: fControls.UndoScript = pChecked; break;
  }
}

void TMoveOptionsFrameCore::SetPath(const QString& pText)
{
  fControls.Path = pText;
  // The text is stored in any case, but for Delete and NoOperation the parsed destination stays as
  // it was.
  if (!DestinationPathNeeded())
    return;
  TURL lUrl;
  // Text that does not parse is still kept as a destination through Assign; a user name or
  // password found in it is dropped, whereas DestinationPicked keeps them.
  if (!TURL::TryParse(pText, lUrl)) {
    lUrl = TURL::Empty();
    lUrl.Assign(pText);
    lUrl.Username.clear();
    lUrl.Password.clear();
  }
  fDestinationURL = lUrl;
  fDestinationParsed = true;
}

void TMoveOptionsFrameCore::PathEditExit()
{
  const TMoveChoice lOp = fControls.Operation;
  // A copy's destination is remembered by the dialog when it closes.
  if (lOp == TMoveChoice::Move || lOp == TMoveChoice::Zip || lOp == TMoveChoice::Exec)
    RememberDestination(lOp, fControls.Path);
}

void TMoveOptionsFrameCore::DestinationPicked(const QString& pAddress)
{
  if (pAddress.isEmpty())
    return;
  TURL lUrl;
  if (!TURL::TryParse(pAddress, lUrl)) {
    lUrl = TURL::Empty();
    lUrl.Assign(pAddress);
  }
  const bool lFile = lUrl.Protocol.compare(u"file", Qt::CaseInsensitive) == 0;
  TURLCompareOptions lShown{TURLCompareOption::IgnoreCredentials, TURLCompareOption::DontEncodePath};
  if (lFile)
    lShown.Include(TURLCompareOption::IgnoreProtocol);
  SetPath(lFile ? lUrl.Path : lUrl.AsUrl(lShown));
  // Has to follow SetPath, which has just parsed the shown text, without credentials, into
  // fDestinationURL. In the other order the picked user name and password would be lost.
  fDestinationURL = lUrl;
  fDestinationParsed = true;
}

// One radio button stands for two delete types: Delete with Recycle ticked gives DeleteOperation,
// without it DeleteNoUndoOperation.
TFileOperationType TMoveOptionsFrameCore::MoveType() const
{
  switch (fControls.Operation) {
  case TMoveChoice::Delete: return fControls.Recycle ? DeleteOperation : DeleteNoUndoOperation;
  case TMoveChoice::Copy: return CopyOperation;
  case TMoveChoice::Move: return MoveOperation;
  case TMoveChoice::Zip: return ZipOperation;
  case TMoveChoice::Exec: return ExecOperation;
  case TMoveChoice::NoOperation: return NoOperation;
  case TMoveChoice::None: break;
  }
  throw EUnknownEnumException(QStringLiteral("None of the Action move checkboxes is checked!"));
}

void TMoveOptionsFrameCore::SetMoveType(TFileOperationType pType)
{
  switch (pType) {
  case MoveOperation: ChooseOperation(TMoveChoice::Move); break;
  case CopyOperation: ChooseOperation(TMoveChoice::Copy); break;
  case ZipOperation: ChooseOperation(TMoveChoice::Zip); break;
  case ExecOperation: ChooseOperation(TMoveChoice::Exec); break;
  case NoOperation: ChooseOperation(TMoveChoice::NoOperation); break;
  case DeleteOperation:
  case DeleteNoUndoOperation:
    ChooseOperation(TMoveChoice::Delete);
    // Set here and not in ChooseOperation, which returns early when Delete is already chosen;
    // switching between the two delete types would otherwise have no effect.
    fControls.Recycle = pType == DeleteOperation;
    break;
  default: throw EUnknownEnumException::CreateForValue(pType);
  }
}

// The LeaveShortcut tick survives a change from Move to Copy, so a hidden box has to answer
// ltNone. The index is therefore checked, and can raise, only for a move with the box ticked.
TLinkType TMoveOptionsFrameCore::MoveLeaveLinkType() const
{
  if (!Look().LeaveShortcutShown || !fControls.LeaveShortcut)
    return TLinkType::ltNone;
  switch (fControls.LeaveShortcutIndex) {
  case 0: return TLinkType::ltShortCut;
  case 1: return TLinkType::ltAuto;
  default:
    throw EUnknownEnumException(
        QStringLiteral("ItemIndex of LeaveShortcutComboBox is unexpected: \"%1\"").arg(fControls.LeaveShortcutIndex));
  }
}

// Hard, symbolic and automatic links share the one entry "Leave link", so ltHardLink set here
// reads back as ltAuto. Going through SetChecked also runs LeaveShortcutRule. ltNone keeps the
// index for the next tick.
void TMoveOptionsFrameCore::SetMoveLeaveLinkType(TLinkType pType)
{
  switch (pType) {
  case TLinkType::ltShortCut:
    SetChecked(TMoveOptionsBox::LeaveShortcut, true);
    fControls.LeaveShortcutIndex = 0;
    break;
  case TLinkType::ltNone: SetChecked(TMoveOptionsBox::LeaveShortcut, false); break;
  case TLinkType::ltHardLink:
  case TLinkType::ltSymbolicLink:
  case TLinkType::ltAuto:
    SetChecked(TMoveOptionsBox::LeaveShortcut, true);
    fControls.LeaveShortcutIndex = 1;
    break;
  default:
    throw EUnknownEnumException(
        QStringLiteral("Unexpected enumerator passed to setter of MoveLeaveLinkType property: ") +
        QString::number(static_cast<int>(pType)));
  }
}

TFileCollisionBehavior TMoveOptionsFrameCore::FileCollisionBehavior() const
{
  // The index is cast directly, so the list entries must stay in the order of the enumerators. An
  // index of -1, a list without a selection, becomes 0; one beyond the end becomes
  // ReplaceOlderExisting.
  return static_cast<TFileCollisionBehavior>(qBound(0, fControls.ExistingFilesIndex, int(ReplaceOlderExisting)));
}

void TMoveOptionsFrameCore::SetFileCollisionBehavior(TFileCollisionBehavior pBehavior)
{
  // The list has no entry for renaming the new item: the nearest, renaming, is shown.
  fControls.ExistingFilesIndex = pBehavior == RenameNewIfExisting ? int(RenameExisting) : int(pBehavior);
}

int TMoveOptionsFrameCore::PreserveDirectoryLevel() const
{
  return fControls.PreserveDirStructure ? fControls.PreserveDirLevel : -1;
}

// Only -1 clears the box, and the level shown before is then kept. Any other value ticks it and is
// clamped: 300 becomes 255, and -5 becomes 0.
void TMoveOptionsFrameCore::SetPreserveDirectoryLevel(int pLevel)
{
  if (pLevel == -1) {
    fControls.PreserveDirStructure = false;
    return;
  }
  fControls.PreserveDirStructure = true;
  SetPreserveDirLevelValue(pLevel);
}

// Despite the name it also holds for delete and ZIP, the other operations that show the box.
bool TMoveOptionsFrameCore::DeleteEmptyFoldersAfterMove() const
{
  return Look().DeleteEmptyShown && fControls.DeleteEmptyFolders;
}

bool TMoveOptionsFrameCore::KeepOriginalItemsAfterZip() const
{
  return Look().ZipKeepShown && fControls.ZipKeep;
}

// The tick itself is kept for a user who is no administrator, but it does not count: a record with
// the flag set comes back from Apply and AssignTo without it.
bool TMoveOptionsFrameCore::PreservePermissions() const
{
  return Look().PermissionsShown && fControls.PreservePermissions && fUserIsAdministrator;
}

TFileOperationFlags TMoveOptionsFrameCore::MoveFlags() const
{
  TFileOperationFlags lFlags;
  if (DeleteEmptyFoldersAfterMove())
    lFlags.Include(DeleteEmptyFolders);
  // The :: is needed here and for PreserveTimestamps: inside the class the plain names mean the
  // methods, not the flags.
  if (PreservePermissions())
    lFlags.Include(::PreservePermissions);
  if (PreserveTimestamps())
    lFlags.Include(::PreserveTimestamps);
  if (KeepOriginalItemsAfterZip())
    lFlags.Include(KeepAfterZip);
  switch (MoveLeaveLinkType()) {
  case TLinkType::ltShortCut: lFlags.Include(CreateShortCuts); break;
  case TLinkType::ltNone: break;
  // ltAuto, the second list entry, ends up here.
  default: lFlags.Include(CreateLinks); break;
  }
  return lFlags;
}

// None counts as needing a destination, so a path set before the first choice is parsed as well.
bool TMoveOptionsFrameCore::DestinationPathNeeded() const
{
  return fControls.Operation != TMoveChoice::Delete && fControls.Operation != TMoveChoice::NoOperation;
}

QString TMoveOptionsFrameCore::Destination() const
{
  // Nothing parsed yet (an operation that needs no destination): the text as it stands.
  if (!fDestinationParsed)
    return fControls.Path;
  if (fDestinationURL.Protocol.compare(u"file", Qt::CaseInsensitive) == 0)
    return fDestinationURL.Path;
  // Works on a copy: fDestinationURL keeps its password for the browser. The user name stays in
  // the result.
  TURL lShown = fDestinationURL;
  lShown.Password.clear();
  return lShown.AsUrl(TURLCompareOptions{TURLCompareOption::DontEncodePath});
}

void TMoveOptionsFrameCore::Apply(const TFileOperationOptions& pOptions)
{
  // Comes first for two reasons: choosing an operation loads its remembered destination, which the
  // record's own must then replace, and an unsupported type raises before any control has changed.
  SetMoveType(pOptions.OperationType);
  SetPath(pOptions.Destination);
  fControls.DeleteEmptyFolders = pOptions.Flags.Contains(DeleteEmptyFolders);
  fControls.ZipKeep = pOptions.Flags.Contains(KeepAfterZip);
  fControls.PreservePermissions = pOptions.Flags.Contains(::PreservePermissions);
  fControls.PreserveTimestamps = pOptions.Flags.Contains(::PreserveTimestamps);
  // Has to follow the assignment of DeleteEmptyFolders: for a move, any link type but ltNone
  // clears that box, and the reverse order would tick it again.
  SetMoveLeaveLinkType(pOptions.GetLinkType());
  SetFileCollisionBehavior(pOptions.CollisionBehavior);
  fControls.LogPath = pOptions.LogFileName;
  fControls.LogOperations = pOptions.CreateLogFile;
  fControls.UndoPath = pOptions.UndoScriptName;
  fControls.UndoScript = pOptions.CreateUndoScript;
  SetPreserveDirectoryLevel(pOptions.PreserveDirLevel);
}

// Needs a chosen operation: with None, MoveType raises after Destination and Flags have already
// been written.
void TMoveOptionsFrameCore::AssignTo(TFileOperationOptions& pOptions) const
{
  pOptions.Destination = Destination();
  pOptions.Flags = MoveFlags();
  pOptions.OperationType = MoveType();
  pOptions.CollisionBehavior = FileCollisionBehavior();
  pOptions.LogFileName = fControls.LogPath;
  // A ticked box without a file name is written as false, and likewise for the undo script below;
  // the tick in the controls remains.
  pOptions.CreateLogFile = fControls.LogOperations && !fControls.LogPath.isEmpty();
  pOptions.UndoScriptName = fControls.UndoPath;
  pOptions.CreateUndoScript = fControls.UndoScript && !fControls.UndoPath.isEmpty();
  pOptions.PreserveDirLevel = PreserveDirectoryLevel();
}

bool TMoveOptionsFrameCore::BrowseProperties(TScanTargetBrowserProperties& pProperties) const
{
  const TMoveChoice lOp = fControls.Operation;
  if (lOp != TMoveChoice::Move && lOp != TMoveChoice::Copy && lOp != TMoveChoice::Zip)
    return false;
  pProperties = TScanTargetBrowserProperties();
  pProperties.DialogTitle = u' ' + ResStr("File Operation - Destination folder");
  pProperties.HeaderTitle = ResStr("Select a destination folder");
  pProperties.HeaderDescription =
      ResStr("This dialog assists in selecting the target of the file operation and configuring it correctly.");
  pProperties.OkButtonCaption = ResStr("&OK");
  pProperties.TargetGroupTitle = ResStr("Destination path");
  pProperties.TypeGroupTitle = ResStr("Destination type");
  pProperties.LocationGroupTitle = ResStr("Destination position");
  pProperties.HideScanSharepointSiteCollections = true;
  pProperties.HideOptionalSharepointPathEdit = true;
  // Unlike Destination, this keeps the password, so the properties should not be shown or logged
  // as they are.
  pProperties.InitialURL = fDestinationParsed ? fDestinationURL.AsUrl() : fControls.Path;
  if (TQIVDiskSpaceGlobalOptions* lSettings = TQIVDiskSpaceGlobalOptions::Instance())
    pProperties.VisibleProtocols = lSettings->GetSupportedProtocols();
  // Stands after the settings' protocols are taken over, which could otherwise bring the entry
  // back.
  pProperties.VisibleProtocols.removeAll(QStringLiteral("outlook:"));
  return true;
}

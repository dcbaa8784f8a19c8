// The move options frame's core: the options record it is given comes back as edited, what
// shows and what counts per operation, the link kinds, the folder level, log and undo names,
// the remembered destinations and the values it refuses.
#include "core/base/Qiv.Exceptions.h"
#include "windows/fileops/Qiv.UI.MoveOptionsFrame.Core.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Remembers in memory, and records what was written.
class TMemoryStore : public TInterfacedObject, public virtual IMoveDestinationStore
{
public:
  bool Read(const QString& pName, QString& pValue) override
  {
    if (Values.contains(pName))
      pValue = Values.value(pName);
    return true;
  }
  void Write(const QString& pName, const QString& pValue) override
  {
    Values.insert(pName, pValue);
    Written.append(pName);
  }
  QHash<QString, QString> Values;
  QStringList Written;
};

TFileOperationOptions Options(TFileOperationType pType, const QString& pDestination, TFileOperationFlags pFlags = {})
{
  return TFileOperationOptions::Create(pDestination, pType, pFlags, ReplaceOlderExisting, 2);
}

} // namespace

TEST(MoveOptionsFrameCore, ARecordAppliedComesBackUnchangedForEveryOperation)
{
  struct TCase
  {
    TFileOperationType Type;
    const char* Destination;
    TFileOperationFlags Flags;
  };
  const TCase lCases[] = {
      {MoveOperation, "/srv/old", {DeleteEmptyFolders, PreserveTimestamps, PreservePermissions}},
      {MoveOperation, "/srv/old", {CreateLinks}},
      {MoveOperation, "/srv/old", {CreateShortCuts}},
      {CopyOperation, "/srv/copy", {PreserveTimestamps, PreservePermissions}},
      {ZipOperation, "/srv/old.zip", {KeepAfterZip}},
      {ZipOperation, "/srv/old.zip", {DeleteEmptyFolders}},
      {DeleteOperation, "", {DeleteEmptyFolders}},
      {DeleteNoUndoOperation, "", {}},
      {ExecOperation, "/usr/bin/true", {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lCase.Type).toStdString() + " " +
                 TFileOperationFlagsHelper::ToString(lCase.Flags).toStdString());
    TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
    lFrame.SetUserIsAdministrator(true);
    TFileOperationOptions lGiven = Options(lCase.Type, QString::fromLatin1(lCase.Destination), lCase.Flags);
    lGiven.CreateLogFile = true;
    lGiven.LogFileName = QStringLiteral("/srv/log.txt");
    lGiven.CreateUndoScript = lCase.Type == MoveOperation || lCase.Type == CopyOperation;
    lGiven.UndoScriptName = QStringLiteral("/srv/undo.sh");
    lFrame.Apply(lGiven);
    TFileOperationOptions lBack = TFileOperationOptions::NoOperation();
    lFrame.AssignTo(lBack);
    EXPECT_EQ(lBack.OperationType, lGiven.OperationType);
    EXPECT_EQ(lBack.Destination, lGiven.Destination);
    EXPECT_EQ(lBack.Flags, lGiven.Flags);
    EXPECT_EQ(lBack.CollisionBehavior, ReplaceOlderExisting);
    EXPECT_EQ(lBack.PreserveDirLevel, 2);
    EXPECT_EQ(lBack.LogFileName, lGiven.LogFileName);
    EXPECT_TRUE(lBack.CreateLogFile);
    EXPECT_EQ(lBack.CreateUndoScript, lGiven.CreateUndoScript);
  }
}

TEST(MoveOptionsFrameCore, EachOperationShowsItsOwnOptions)
{
  struct TCase
  {
    TMoveChoice Choice;
    bool Existing, Destination, LeaveShortcut, ZipKeep, Recycle, DeleteEmpty, Permissions, DirLevel, Undo, Logging;
  };
  const TCase lCases[] = {
      {TMoveChoice::Move, true, true, true, false, false, true, true, true, true, true},
      {TMoveChoice::Copy, true, true, false, false, false, false, true, true, true, true},
      {TMoveChoice::Zip, true, true, false, true, false, true, false, true, false, true},
      {TMoveChoice::Delete, false, false, false, false, true, true, false, false, false, true},
      {TMoveChoice::Exec, false, true, false, false, false, false, false, false, false, true},
      {TMoveChoice::NoOperation, false, false, false, false, false, false, false, false, false, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Choice));
    TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
    lFrame.ChooseOperation(lCase.Choice);
    const TMoveOptionsLook lLook = lFrame.Look();
    EXPECT_EQ(lLook.ExistingFilesShown, lCase.Existing);
    EXPECT_EQ(lLook.DestinationShown, lCase.Destination);
    EXPECT_EQ(lLook.LeaveShortcutShown, lCase.LeaveShortcut);
    EXPECT_EQ(lLook.ZipKeepShown, lCase.ZipKeep);
    EXPECT_EQ(lLook.RecycleShown, lCase.Recycle);
    EXPECT_EQ(lLook.DeleteEmptyShown, lCase.DeleteEmpty);
    EXPECT_EQ(lLook.PermissionsShown, lCase.Permissions);
    EXPECT_EQ(lLook.TimestampsShown, lCase.Permissions);
    EXPECT_EQ(lLook.DirLevelShown, lCase.DirLevel);
    EXPECT_EQ(lLook.UndoScriptShown, lCase.Undo);
    EXPECT_EQ(lLook.LoggingGroupShown, lCase.Logging);
    EXPECT_EQ(lLook.OptionsGroupShown, lCase.Choice != TMoveChoice::Exec);
    EXPECT_EQ(lFrame.DestinationPathNeeded(), lCase.Destination);
  }
}

TEST(MoveOptionsFrameCore, HiddenBoxesCountOnlyWhereTheSpecialRulesSaySo)
{
  TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
  lFrame.SetUserIsAdministrator(true);
  lFrame.Apply(Options(MoveOperation, QStringLiteral("/srv/old")));
  for (TMoveOptionsBox lBox :
       {TMoveOptionsBox::PreserveTimestamps, TMoveOptionsBox::PreservePermissions, TMoveOptionsBox::DeleteEmptyFolders})
    lFrame.SetChecked(lBox, true);
  // Zip: the time stamps stay, the permissions do not; the empty folders count.
  lFrame.ChooseOperation(TMoveChoice::Zip);
  EXPECT_EQ(lFrame.MoveFlags(), (TFileOperationFlags{PreserveTimestamps, DeleteEmptyFolders}));
  // Copy: the empty-folders box is hidden and does not count.
  lFrame.ChooseOperation(TMoveChoice::Copy);
  EXPECT_EQ(lFrame.MoveFlags(), (TFileOperationFlags{PreserveTimestamps, PreservePermissions}));
  // Delete: the recycle box decides the kind.
  lFrame.ChooseOperation(TMoveChoice::Delete);
  EXPECT_EQ(lFrame.MoveType(), DeleteNoUndoOperation);
  lFrame.SetChecked(TMoveOptionsBox::Recycle, true);
  EXPECT_EQ(lFrame.MoveType(), DeleteOperation);
  EXPECT_EQ(lFrame.MoveFlags(), (TFileOperationFlags{PreserveTimestamps, DeleteEmptyFolders}));
}

TEST(MoveOptionsFrameCore, WithoutAdministratorRightsPermissionsAreNeverKept)
{
  TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
  lFrame.SetUserIsAdministrator(false);
  lFrame.Apply(Options(MoveOperation, QStringLiteral("/srv/old"), {PreservePermissions}));
  EXPECT_TRUE(lFrame.Controls().PreservePermissions);
  EXPECT_FALSE(lFrame.PreservePermissions());
  EXPECT_FALSE(lFrame.MoveFlags().Contains(PreservePermissions));
  EXPECT_FALSE(lFrame.Look().PermissionsEnabled);
  EXPECT_EQ(lFrame.Look().PermissionsCaption,
            QStringLiteral("&Preserve permissions of the original items (Admin-Mode only)"));
}

TEST(MoveOptionsFrameCore, LinkKindsLevelsAndNamesFollowTheirBoxes)
{
  TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
  lFrame.Apply(Options(MoveOperation, QStringLiteral("/srv/old"), {CreateShortCuts, CreateLinks}));
  // Both link flags: shown as the shortcut.
  EXPECT_EQ(lFrame.MoveLeaveLinkType(), TLinkType::ltShortCut);
  lFrame.SetLeaveShortcutIndex(1);
  EXPECT_EQ(lFrame.MoveLeaveLinkType(), TLinkType::ltAuto);
  EXPECT_EQ(lFrame.MoveFlags(), TFileOperationFlags{CreateLinks});
  // A link left behind keeps the folder: the empty-folders box is cleared and disabled.
  lFrame.SetChecked(TMoveOptionsBox::DeleteEmptyFolders, true);
  lFrame.SetChecked(TMoveOptionsBox::LeaveShortcut, true);
  EXPECT_FALSE(lFrame.Controls().DeleteEmptyFolders);
  EXPECT_FALSE(lFrame.Look().DeleteEmptyEnabled);
  lFrame.SetLeaveShortcutIndex(2);
  EXPECT_THROW(lFrame.MoveLeaveLinkType(), EUnknownEnumException);

  lFrame.SetPreserveDirectoryLevel(0);
  EXPECT_EQ(lFrame.PreserveDirectoryLevel(), 0);
  lFrame.SetChecked(TMoveOptionsBox::PreserveDirStructure, false);
  EXPECT_EQ(lFrame.PreserveDirectoryLevel(), -1);
  EXPECT_FALSE(lFrame.Look().DirLevelEnabled);

  // A name is written also when its box is clear; a box with an empty name asks for nothing.
  lFrame.SetLeaveShortcutIndex(0);
  lFrame.SetChecked(TMoveOptionsBox::LogOperations, false);
  lFrame.SetLogFile(QStringLiteral("/srv/log.txt"));
  lFrame.SetChecked(TMoveOptionsBox::UndoScript, true);
  lFrame.SetUndoScript(QString());
  TFileOperationOptions lBack;
  lFrame.AssignTo(lBack);
  EXPECT_EQ(lBack.LogFileName, QStringLiteral("/srv/log.txt"));
  EXPECT_FALSE(lBack.CreateLogFile);
  EXPECT_FALSE(lBack.CreateUndoScript);
  EXPECT_EQ(lBack.PreserveDirLevel, -1);
}

TEST(MoveOptionsFrameCore, UnknownValuesAreRefused)
{
  TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
  EXPECT_THROW(lFrame.MoveType(), EUnknownEnumException);
  for (TFileOperationType lType : {CompressOperation, DeCompressOperation, PasteOperation})
    EXPECT_THROW(lFrame.SetMoveType(lType), EUnknownEnumException) << lType;
  try {
    lFrame.SetMoveType(PasteOperation);
  } catch (const EUnknownEnumException& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("PasteOperation"))) << lError.Message().toStdString();
  }
}

TEST(MoveOptionsFrameCore, EachKindRemembersItsOwnDestination)
{
  const Ref<TMemoryStore> lStore = Make<TMemoryStore>();
  lStore->Values.insert(QStringLiteral("MovePath"), QStringLiteral("/srv/moved"));
  TMoveOptionsFrameCore lFrame(lStore);
  lFrame.ChooseOperation(TMoveChoice::Copy);
  EXPECT_EQ(lFrame.Controls().Path, QStringLiteral("/srv/moved"));
  EXPECT_TRUE(lFrame.Controls().PathFolderMode);
  lFrame.ChooseOperation(TMoveChoice::Zip);
  EXPECT_TRUE(lFrame.Controls().Path.endsWith(QStringLiteral("/ObsoleteFiles.zip")));
  EXPECT_FALSE(lFrame.Controls().PathFolderMode);
  EXPECT_EQ(lFrame.Controls().PathDefaultExtension, QStringLiteral("zip"));
  lFrame.SetPath(QStringLiteral("/srv/a.zip"));
  lFrame.PathEditExit();
  EXPECT_EQ(lStore->Values.value(QStringLiteral("ZipPath")), QStringLiteral("/srv/a.zip"));
  // A copy's destination is remembered by the dialog on closing, not on leaving the edit.
  lFrame.ChooseOperation(TMoveChoice::Copy);
  lFrame.SetPath(QStringLiteral("/srv/other"));
  lFrame.PathEditExit();
  EXPECT_EQ(lStore->Values.value(QStringLiteral("MovePath")), QStringLiteral("/srv/moved"));
  // Delete keeps the path edit as it was.
  lFrame.ChooseOperation(TMoveChoice::Delete);
  EXPECT_EQ(lFrame.Controls().Path, QStringLiteral("/srv/other"));
}

TEST(MoveOptionsFrameCore, AnAddressDestinationNeverCarriesItsPassword)
{
  TMoveOptionsFrameCore lFrame(Make<TMemoryStore>());
  lFrame.Apply(Options(CopyOperation, QStringLiteral("/srv/old")));
  lFrame.DestinationPicked(QStringLiteral("ssh://ann:secret@host.example/srv/in"));
  EXPECT_FALSE(lFrame.Controls().Path.contains(QStringLiteral("secret")));
  EXPECT_FALSE(lFrame.Controls().Path.contains(QStringLiteral("ann")));
  EXPECT_EQ(lFrame.DestinationURL().Password, QStringLiteral("secret"));
  TFileOperationOptions lBack;
  lFrame.AssignTo(lBack);
  EXPECT_FALSE(lBack.Destination.contains(QStringLiteral("secret"))) << lBack.Destination.toStdString();
  EXPECT_TRUE(lBack.Destination.contains(QStringLiteral("ann@"))) << lBack.Destination.toStdString();
  // A local folder picked is shown and given as a plain path.
  lFrame.DestinationPicked(QStringLiteral("/srv/local"));
  lFrame.AssignTo(lBack);
  EXPECT_EQ(lFrame.Controls().Path, QStringLiteral("/srv/local"));
  EXPECT_EQ(lBack.Destination, QStringLiteral("/srv/local"));
}

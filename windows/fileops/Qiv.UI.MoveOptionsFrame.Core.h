// The move options frame without widgets: the state of its controls (which operation, the
// destination, the existing-files rule, links, permissions, time stamps, folder structure,
// log and undo script), which of them show and which are enabled for the chosen operation,
// and the translation to and from one TFileOperationOptions record (Apply, AssignTo). The
// destinations last used per kind ("MovePath", "ZipPath", "ExecPath") come from the
// settings singleton when there is one, else the defaults below are shown and nothing is
// stored.
//
// Threads: main thread.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "enumerators/Qiv.Net.URL.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"

#include <QString>
#include <cstdint>

// The operation radio buttons; None before the first Apply.
enum class TMoveChoice : uint8_t { None, Delete, Zip, Exec, Move, Copy, NoOperation };

// The check boxes of the frame.
enum class TMoveOptionsBox : uint8_t {
  Recycle,
  ZipKeep,
  DeleteEmptyFolders,
  PreservePermissions,
  PreserveTimestamps,
  LeaveShortcut,
  PreserveDirStructure,
  LogOperations,
  UndoScript
};

// What the controls hold.
struct TMoveOptionsControls
{
  TMoveChoice Operation = TMoveChoice::None;
  QString Path;
  // The path edit: a folder, or a file of the filter with the default extension.
  bool PathFolderMode = true;
  QString PathFilter;
  QString PathDefaultExtension;
  int ExistingFilesIndex = 0; // "Skip", "Rename", "Replace", "Replace only older"
  int LeaveShortcutIndex = 0; // "Leave shortcut", "Leave link"
  int PreserveDirLevel = 0;   // 0 to 255
  QString LogPath;
  QString UndoPath;
  bool Recycle = false;
  bool ZipKeep = false;
  bool DeleteEmptyFolders = false;
  bool PreservePermissions = false;
  bool PreserveTimestamps = false;
  bool LeaveShortcut = false;
  bool PreserveDirStructure = true;
  bool LogOperations = false;
  bool UndoScript = false;

  bool Checked(TMoveOptionsBox pBox) const;
};

// Which controls show and which take input, for the controls' state.
struct TMoveOptionsLook
{
  bool ExistingFilesShown = false;
  bool OptionsGroupShown = false;
  bool LoggingGroupShown = false;
  bool DestinationShown = false;
  bool LeaveShortcutShown = false;
  bool ZipKeepShown = false;
  bool RecycleShown = false;
  bool DeleteEmptyShown = false;
  bool PermissionsShown = false;
  bool TimestampsShown = false;
  bool DirLevelShown = false;
  bool UndoScriptShown = false;

  bool LinkKindEnabled = false;
  bool DeleteEmptyEnabled = false;
  bool PermissionsEnabled = false;
  bool DirLevelEnabled = false;
  bool UndoPathEnabled = false;
  bool LogPathEnabled = false;
  QString PermissionsCaption;
};

// Where the frame remembers its destinations; the default reads and writes the settings
// singleton (TQivGlobalOptions::Instance), or nothing without one.
class IMoveDestinationStore : public virtual IInterface
{
public:
  // False when there is no store: the caller shows the default.
  virtual bool Read(const QString& pName, QString& pValue) = 0;
  virtual void Write(const QString& pName, const QString& pValue) = 0;
};

class TMoveOptionsFrameCore
{
public:
  // pStore nil: the settings singleton's. pUserIsAdministrator: whether the permissions of
  // the originals can be kept (the system's administrator test at creation by default).
  explicit TMoveOptionsFrameCore(const Ref<IMoveDestinationStore>& pStore = nullptr);
  void SetUserIsAdministrator(bool pValue) { fUserIsAdministrator = pValue; }
  bool UserIsAdministrator() const { return fUserIsAdministrator; }

  const TMoveOptionsControls& Controls() const { return fControls; }
  TMoveOptionsLook Look() const;

  // ---- The controls' events ----
  // A radio button becomes checked: a newly chosen move, copy, zip or execute shows its
  // remembered destination with its path mode; the rules run.
  void ChooseOperation(TMoveChoice pChoice);
  void SetChecked(TMoveOptionsBox pBox, bool pChecked);
  // The path edit's text changed.
  void SetPath(const QString& pText);
  // The path edit lost the focus: its text is remembered for move, zip and execute.
  void PathEditExit();
  // A destination picked in the browser (pAddress with its credentials; empty changes
  // nothing): the edit shows it without credentials, without "file:" for a local path.
  void DestinationPicked(const QString& pAddress);
  void SetExistingFilesIndex(int pIndex) { fControls.ExistingFilesIndex = pIndex; }
  void SetLeaveShortcutIndex(int pIndex) { fControls.LeaveShortcutIndex = pIndex; }
  void SetPreserveDirLevelValue(int pLevel) { fControls.PreserveDirLevel = qBound(0, pLevel, 255); }
  void SetLogFile(const QString& pPath) { fControls.LogPath = pPath; }
  void SetUndoScript(const QString& pPath) { fControls.UndoPath = pPath; }

  // ---- The frame's properties ----
  // Raises EUnknownEnumException without a checked operation.
  TFileOperationType MoveType() const;
  // Raises EUnknownEnumException for compress, decompress and paste.
  void SetMoveType(TFileOperationType pType);
  TLinkType MoveLeaveLinkType() const;
  void SetMoveLeaveLinkType(TLinkType pType);
  TFileCollisionBehavior FileCollisionBehavior() const;
  void SetFileCollisionBehavior(TFileCollisionBehavior pBehavior);
  // -1 while the structure box is clear.
  int PreserveDirectoryLevel() const;
  void SetPreserveDirectoryLevel(int pLevel);
  bool DeleteEmptyFoldersAfterMove() const;
  bool KeepOriginalItemsAfterZip() const;
  bool PreservePermissions() const;
  bool PreserveTimestamps() const { return fControls.PreserveTimestamps; }
  TFileOperationFlags MoveFlags() const;
  bool DestinationPathNeeded() const;
  // The destination as AssignTo writes it: a local path plainly, an address without its
  // password.
  QString Destination() const;
  // The browse button: false for execute, delete and no operation, whose path edit opens its
  // own file dialog; true with the picker's properties for move, copy and zip (the target
  // kinds of the settings less "outlook:", the destination with its credentials).
  bool BrowseProperties(TScanTargetBrowserProperties& pProperties) const;
  // The destination with its credentials, for the browser.
  const TURL& DestinationURL() const { return fDestinationURL; }

  void Apply(const TFileOperationOptions& pOptions);
  void AssignTo(TFileOperationOptions& pOptions) const;

  // The remembered destination of pChoice's kind ("MovePath" for move and copy, "ZipPath",
  // "ExecPath"; empty for the others) and its default.
  static QString RememberedName(TMoveChoice pChoice);
  static QString DefaultDestination(TMoveChoice pChoice);
  QString RememberedDestination(TMoveChoice pChoice) const;
  void RememberDestination(TMoveChoice pChoice, const QString& pValue);

private:
  void OperationChanged();
  void LeaveShortcutRule();

  Ref<IMoveDestinationStore> fStore;
  TMoveOptionsControls fControls;
  TURL fDestinationURL;
  bool fDestinationParsed = false;
  bool fUserIsAdministrator = false;
};

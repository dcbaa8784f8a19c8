// TNavlora: the shell browser object. It stands on one folder and one object in it, the way
// a cursor stands on a row: it binds a folder (by path, item or special folder), lists the
// folder's objects one by one (Next), and answers names, attributes, icon names, the info
// tip and the file size of the current object or of the selected objects (MultiObjects).
// Its commands (Open, Open With, the clipboard, Trash, Delete, Rename, Properties) run
// through the context menu of Qiv.Shell.ContextMenu.h and the file-operation engine.
//
// Enumeration reads the folder's own entries (no "." or ".."), names as the file system
// has them (bytes); Computer lists the mounted drives. The current object is a relative
// item of one segment below the folder; AbsoluteItemIdList joins the two.
//
// One thread at a time; no locks. A worker uses a browser of its own (Copy).
#pragma once

#include "core/persistence/Qiv.Classes.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/shell/Qiv.Shell.Types.ItemIdListCollection.h"
#include "shellitems/QivItemIdList.h"
#include "shellitems/ShellLink.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDirectoryReader;
class IContextMenu;

enum TEnumResult : std::uint8_t { sbnNoMoreItems, sbnOK, sbnAsync };

enum TQivShellShowOption : std::uint8_t {
  soShowNethood,
  soShowRecycleBin,
  soShowErrorMessages,
  soShowHidden,
  soShowFiles,
  soShowContextMenuOnTop,
  soColorCompressed,
  soColorEncrypted,
  soFileSystemOnly,
  soNoFillOnStartup,
  soShowShellNames,
  soHideZips
};
using TQivShellShowOptions = TEnumSet<TQivShellShowOption, 12>;

enum THasSubFolders : std::uint8_t { hsfUnknown, hsfYes, hsfNo };

using TOnContextMenuSelectEvent = std::function<void(const QString& Command, bool& Execute)>;

class TNavlora : public TComponent
{
  Q_OBJECT

public:
  // pOwner is the sender the hooks are told (the browser itself without one); not owned.
  explicit TNavlora(QObject* pOwner = nullptr);
  // AbsoluteItemIdList := the parsed path.
  explicit TNavlora(const QString& aObjectPath);
  explicit TNavlora(const Ref<IItemIdList>& pAbsoluteItemIdList);
  ~TNavlora() override;

  // A browser with the settings, filter, folder and hooks of pCopyFrom (not its current
  // object nor its selection).
  static std::unique_ptr<TNavlora> Copy(const TNavlora& pCopyFrom);

  // --- Folder and object ----------------------------------------------------------------
  Ref<IItemIdList> FolderIdList() const { return fFolderIdList; }
  // nil drops the folder; an invalid item raises ENavloraError 3; the same folder only
  // restarts the enumeration. The current object is dropped.
  void SetFolderIdList(const Ref<IItemIdList>& pFolderIdList);
  // The folder's path with a trailing "/"; empty without a folder or for one without path.
  QString Folder() const;
  void SetFolder(const QString& pFolder);
  TQivShellFolder SpecialFolder() const;
  void SetSpecialFolder(TQivShellFolder pSpecialFolder);
  // The current object, relative to the folder; nil when there is none.
  Ref<IItemIdList> ItemIdList() const { return fItemIdList; }
  void SetItemIdList(const Ref<IItemIdList>& pItemIdList);
  // The folder joined with the current object, or the folder without one.
  Ref<IItemIdList> AbsoluteItemIdList() const;
  // nil raises EInvalidArgument; an invalid item ENavloraError 3; else the item's parent
  // becomes the folder and its last segment the current object.
  void SetAbsoluteItemIdList(const Ref<IItemIdList>& pItemIdList);
  // The current object's file name; "/" kept for a drive root; empty without one.
  QString ObjectName() const;
  // A name with "/" is a full path; else the object of that name in the folder (ignoring
  // case when the exact name is not there). Raises ENavloraError when there is none.
  void SetObjectName(const QString& pName);
  QString FullPath() const;
  void SetFullPath(const QString& pPath) { SetObjectName(pPath); }
  TQivShellFolder SpecialObject() const;
  bool SelectParent();
  // Goes into the current object when it is a folder.
  bool BrowseObject();
  // Masks separated by ";"; "*" when there is none.
  QString Filter() const;
  void SetFilter(const QString& pFilter);
  // The selection for operations on several objects, made on first use for the folder.
  Ref<IItemIdListCollection> MultiObjects();
  bool HasMultiObjects() const;

  bool FileSystemOnly() const { return fFileSystemOnly; }
  void SetFileSystemOnly(bool pValue) { fFileSystemOnly = pValue; }
  bool ShowErrorMessages() const { return fShowErrorMessages; }
  void SetShowErrorMessages(bool pValue) { fShowErrorMessages = pValue; }
  bool ShowContextMenuOnTop() const { return fShowContextMenuOnTop; }
  void SetShowContextMenuOnTop(bool pValue) { fShowContextMenuOnTop = pValue; }
  bool ForNavigation() const { return fForNavigation; }
  void SetForNavigation(bool pValue) { fForNavigation = pValue; }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool pValue) { fReadOnly = pValue; }
  bool AsyncContextMenuOperations() const { return fAsyncContextMenuOperations; }
  void SetAsyncContextMenuOperations(bool pValue) { fAsyncContextMenuOperations = pValue; }
  bool AcceptSearchFolderPaths() const { return fAcceptSearchFolderPaths; }
  void SetAcceptSearchFolderPaths(bool pValue) { fAcceptSearchFolderPaths = pValue; }
  // The class name, a blank, "V" and the version.
  QString Version() const;

  // --- Enumeration ------------------------------------------------------------------------
  // The next object that passes the filter becomes the current object; False at the end
  // (the current object is then dropped). Raises ENavloraError with the error code and the
  // folder's path when the folder cannot be read.
  bool Next();
  // Whether the current object passes the masks (folders always do).
  bool FilterMatch() const;
  // Whether a file of this name passes the masks (all do without masks).
  bool NameMatchesFilter(QStringView pName) const;
  bool HasFilter() const { return !fFilter.isEmpty(); }
  bool ShowObjectAccordingShowOptions(TQivShellShowOptions pShowOptions) const;
  bool CheckIfValid(bool pFolderOnly) const;

  // --- Names ----------------------------------------------------------------------------------
  // EInvalidOperation without a current object.
  QString GetShellObjectName(bool pInFolderName) const;
  QString GetDesktopName() const;
  // The type, size and modification time of the current object, one per line.
  QString GetInfoTip(bool UseSlowInfoTip) const;
  // The size of the current object (links not followed); -1 when it is not there.
  int64_t GetFileSize() const;

  // --- Attributes (SFGAO bits of QivItemIdList.h) ---------------------------------------
  uint32_t GetAttributes(uint32_t pAttributes) const;
  bool IsFolder() const;
  bool IsBrowsable() const;
  bool IsFileSystemFolder() const;
  // EInvalidOperation "No valid folder is currently assigned" without current object
  // outside Computer and the desktop.
  bool HasSubFolders();
  bool IsHidden() const { return GetAttributes(SFGAO_HIDDEN) != 0; }
  bool IsLink() const { return GetAttributes(SFGAO_LINK) != 0; }
  bool IsDrive() const;
  bool CanRename() const;

  // --- Icons: theme icon names ----------------------------------------------------------
  // The icon of the current object: a folder's, or its MIME type's icon name (the generic
  // icon name when the theme lacks it is the view's business).
  QString IconName() const;
  // The same for the opened state (folders: "folder-open").
  QString SelectedIconName() const;
  // 1 for a link, -1 otherwise.
  int GetOverlayIndex() const;

  // Renames the current object; NewName receives the name it has afterwards. 0 or the
  // Windows code of the failure (123 bad name, 183 taken).
  uint32_t RenameObject(QString& NewName);

  // --- Commands (Qiv.Shell.ContextMenu.h) ---------------------------------------------------
  // The menu of the current object or of the selection; EInvalidOperation "No valid shell
  // objects is currently assigned in this instance of TNavlora" without either.
  Ref<IContextMenu> GetUIObject();
  // The folder's background menu (New, Paste, Properties of the folder).
  Ref<IContextMenu> GetBackgroundMenu();
  // Runs a verb without a menu after the hooks allowed it; false when refused or failed.
  // An empty verb is "default".
  bool InvokeContextMenuCommand(const TShellCommand& pCommand);
  // Runs the entry the user chose in the menu of GetUIObject: the hooks (pBeforeCommand,
  // or BeforeInvokeCommand without one) with the source ContextMenu must allow it, and
  // with ReadOnly no delete, cut or paste runs. Rename goes to OnRename when there is one.
  // The answer is the verb when the menu ran it, empty text when nothing ran, and the verb
  // too when the menu left it to the view (Properties, Rename without OnRename).
  QString RunMenuCommand(const QString& pVerb, const TBeforeCommandFunc& pBeforeCommand = {});
  bool DoBeforeShellCommand(const QString& pCommand, const TBeforeCommandFunc& pBeforeCommand, TCommandSource pSource);
  bool BeforeInvokeCommand(TBeforeCommandEventArgs& pEventArgs) const;
  // The absolute objects a command runs on: the selection, else the current object.
  Ref<IItemIdListCollection> CommandItems();

  // Runs a rename in the view (in-place editing); told the browser.
  std::function<void(TNavlora* Sender)> OnRename;
  TOnContextMenuSelectEvent OnContextMenuSelect;
  TOnBeforeShellCommand OnBeforeShellCommand;
  TOnBeforeCommand OnBeforeCommand;

private:
  void DropObject();
  void DropEnumeration();
  QObject* Sender() const;
  // The next raw entry; false at the end.
  bool NextEntry();
  // Clears the selected objects when it leaves its scope: a command runs on them once.
  struct TMultiObjectsReset
  {
    TNavlora* Browser;
    ~TMultiObjectsReset();
  };

  QObject* fOwner = nullptr;
  Ref<IItemIdList> fFolderIdList;
  Ref<IItemIdList> fItemIdList;
  mutable Ref<IItemIdList> fAbsoluteIdList;
  std::unique_ptr<TDirectoryReader> fObjects;
  QList<Ref<IItemIdList>> fDriveObjects; // the rest of Computer's listing while it runs
  bool fEnumerating = false;
  bool fFileSystemOnly = false;
  Ref<IItemIdListCollection> fMultiObjects;
  QStringList fFilter;
  bool fReadOnly = false;
  THasSubFolders fHasSubFolders = hsfUnknown;
  bool fShowErrorMessages = true;
  bool fShowContextMenuOnTop = false;
  bool fForNavigation = false;
  bool fAsyncContextMenuOperations = true;
  bool fAcceptSearchFolderPaths = false;
};

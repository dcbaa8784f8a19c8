// What the shell controls share to behave alike: the Explorer-style settings (read from the
// registry stand-in at each call, never cached), how an item's name is shown, pixel
// scaling, the auto-complete choices of path edits, the rename that keeps an extension, the
// veto asked before a shell command; and TPidlHistory, the back/forward history of a
// browsing control (the IQivShellHistory that TQivShellLink forwards to).
//
// TShellControlHelper is a class of class functions; its one piece of state, the Explorer
// settings object, is set once at start (SetExplorerSettings) and read from any thread.
// A TPidlHistory belongs to one browsing control: its entry list is locked, its position
// is not.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/shell/Qiv.Shell.Types.ItemIdListCollection.h"
#include "platform/Platform.Registry.h"
#include "shellitems/ShellLink.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <mutex>

// How a control shows file names: the published FileNameFormat of the shell list and tree.
enum class TQivFileNameFormat : std::uint8_t { Auto, IncludeExtensions, ExcludeExtensions };
QIV_ENUM_NAMES(TQivFileNameFormat, "Auto", "IncludeExtensions", "ExcludeExtensions");

enum TQivShellAutoCompleteOption : std::uint8_t { acoFileSystem, acoFolderOnly, acoURL, acoVirtualNameSpace };
QIV_ENUM_NAMES(TQivShellAutoCompleteOption, "acoFileSystem", "acoFolderOnly", "acoURL", "acoVirtualNameSpace");
using TQivShellAutoCompleteOptions = TEnumSet<TQivShellAutoCompleteOption, 8>;

// The auto-complete flags of an edit (the values the flags have on Windows, kept because
// the settings store them).
enum : uint32_t {
  SHACF_FILESYSTEM = 0x1,
  SHACF_URLALL = 0x6,
  SHACF_USETAB = 0x8,
  SHACF_FILESYS_DIRS = 0x20,
  SHACF_VIRTUAL_NAMESPACE = 0x40,
  SHACF_AUTOSUGGEST_FORCE_ON = 0x10000000,
  SHACF_AUTOSUGGEST_FORCE_OFF = 0x20000000,
  SHACF_AUTOAPPEND_FORCE_OFF = 0x80000000
};

// The one Explorer setting a program may answer its own way. The default answers the
// registry value HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced\NavPaneShowAllFolders" = 1.
class TExplorerSettings
{
public:
  virtual ~TExplorerSettings() = default;
  virtual bool ShellShowAllFolders() const;
};

class TShellControlHelper
{
public:
  TShellControlHelper() = delete;

  // Replaces the settings ShellShowAllFolders asks (nil: TExplorerSettings).
  static void SetExplorerSettings(std::shared_ptr<const TExplorerSettings> pExplorerSettings);

  // --- Explorer settings (registry stand-in; a missing value reads as null) -------------
  static bool ShellShowAllFolders();
  static bool ShellExpandToCurrentFolder();
  static bool ShellShowInfoTip();
  static bool ShellSingleClickActivate();
  // Whether the desktop shows file name extensions (default true on this platform).
  static bool ShellShowExtensions();
  // The value at pRegistryPath (key, then "\" and the value name) under pRootKey: null when
  // missing, a text or a number, an empty variant for other types.
  static QVariant GetRegistryValue(const QString& pRegistryPath, HKEY pRegistryRootKey);
  // False for null or empty, a number other than 0, a non-empty text, any other value.
  static bool VarNotNull(const QVariant& pValue);

  // --- Names --------------------------------------------------------------------------------
  // Without shell names: the item's Name, else its dnfInFolder name. With them: raises
  // EArgumentException "pItemIdList is nil or invalid" for such an item; Auto and folders
  // get dnfInFolder, the rest dnfRelativeForAddressBar, without extension for
  // ExcludeExtensions.
  static QString GetDisplayName(const Ref<IItemIdList>& pItemIdList, TQivFileNameFormat pFileNameFormat,
                                bool pShellNames);
  // The caption of an entry in a control of that format where it differs from pName, its own
  // name: a file without its extension where the control hides extensions and shows shell
  // names; empty otherwise, also for an item gone meanwhile. Only such a file is asked of
  // the file system.
  static QString FormattedCaption(const Ref<IItemIdList>& pItemIdList, const QString& pName, bool pIsFolder,
                                  TQivFileNameFormat pFileNameFormat, bool pShellNames);
  // Whether a control of that format shows extensions (Auto: the desktop setting).
  static bool ControlShowsExtensions(TQivFileNameFormat pFileNameFormat);
  // The new name of a rename in a control of that format: the old extension kept when the
  // control hides extensions and the new name has none; a ".lnk" name stays one.
  static QString PrepareForRename(const QString& pOldName, const QString& pNewName, TQivFileNameFormat pFileNameFormat);
  // One letter per attribute: R H S D A C L O I; empty for 0xFFFFFFFF.
  static QString AttributesToString(uint32_t pAttributes);

  // --- Pixels and edits ---------------------------------------------------------------------
  // pPixels at pDotsPerInch (96 is 1:1), never less than pPixels.
  static int ScaledPixels(int pPixels, int pDotsPerInch);
  // The same at the dots per inch of the primary screen (96 without a screen).
  static int ScaledPixels(int pPixels);
  // The auto-complete flags of an edit with these choices; without any, the stored default
  // 0xA0000047 (append and suggestions forced off; file system, URLs, virtual namespace).
  static uint32_t AutoCompleteFlags(TQivShellAutoCompleteOptions pOptions);

  // --- Commands -----------------------------------------------------------------------------
  // Whether the command may run on the items: relative items are made absolute below the
  // collection's base folder; without a callback true; else the callback decides with
  // fCancel starting false.
  static bool DoBeforeShellCommand(const TBeforeCommandFunc& pBeforeCommand, const TShellCommand& pCommand,
                                   const Ref<IItemIdListCollection>& pItems, TCommandSource pSource);
  static bool DoBeforeShellCommand(const TBeforeCommandFunc& pBeforeCommand, const TShellCommand& pCommand,
                                   const Ref<IItemIdList>& pItem, TCommandSource pSource);

  // 0 when the folder pPath can be opened and read, 3 when not.
  static uint32_t Authenticate(const QString& pPath, bool pInteractive);
  // Whether a folder is to be read in the background: search folders, slow items and the
  // folders of network mounts; local folders are read at once.
  static bool ShouldEnumerateAsync(const Ref<IItemIdList>& pFolderIdList);
};

// The back/forward history of the folders a control visited.
class TPidlHistory : public TInterfacedObject, public virtual IQivShellHistory
{
public:
  TPidlHistory() = default;

  Ref<IItemIdList> CurrentFolderItemIdList() const override;
  int Count() const override;
  int Position() const override;
  // Stored unchecked.
  void SetPosition(int pPosition) override;
  // Ignores nil and invalid items; an item equal to the current one, or a current one that
  // is gone, replaces it; the entries after the current one are dropped.
  void Add(const Ref<IItemIdList>& pItemIdList) override;
  void Clear() override;
  bool IsMovePossible(int pDelta) const override;
  void MoveBack(std::uint8_t pSteps) override;
  void MoveForward(std::uint8_t pSteps) override;

  // The entry's dnfPreferPhysical name; empty outside the list.
  QString GetPaths(int pIndex) const;

private:
  mutable std::mutex fLock;
  QList<Ref<IItemIdList>> fEntries; // guarded by fLock
  int fPosition = -1;
};

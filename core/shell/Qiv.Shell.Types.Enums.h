// The small enumerations and sets of the shell layer. Plain values; any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"

#include <cstdint>

// The fixed shell commands; saUnknown stands for any other verb, given as text.
enum TShellAction : std::uint8_t {
  // The values count from 0 and are the row numbers of cActions in Qiv.Shell.Types.Commands.cpp;
  // moving an action without its row would give it another action's verb and caption.
  saDefault,
  saOpen,
  saExplore,
  saCopy,
  saCut,
  saPaste,
  saDelete,
  saRename,
  saProperties,
  saCopyPath,
  saPinToHome,
  saCreateNewFolder,
  saOpenCommandPrompt,
  // Shares verb and caption with saDelete; TShellCommand::Create takes soAllowUndo out of the
  // options for it.
  saDeleteNoUndo,
  saBdeUnlock,
  saOpenWith,
  saGoUp,
  // Has to stay last: its value, 17, is the size of the verb table and the limit of the range
  // check there.
  saUnknown
};
// The names follow the order of the enumerators; a new action needs its name at the same place and
// a larger TShellActions, declared for 18 members.
QIV_ENUM_NAMES(TShellAction, "saDefault", "saOpen", "saExplore", "saCopy", "saCut", "saPaste", "saDelete", "saRename",
               "saProperties", "saCopyPath", "saPinToHome", "saCreateNewFolder", "saOpenCommandPrompt",
               "saDeleteNoUndo", "saBdeUnlock", "saOpenWith", "saGoUp", "saUnknown");
using TShellActions = TEnumSet<TShellAction, 18>;

// Options of a shell command and of shell file operations.
enum TOperationOption : std::uint8_t {
  // Part of TShellCommand::DefaultOptions, with soNoConfirmMkDir and soAsync.
  soAllowUndo,
  soFilesOnly,
  soNoConfirmation,
  soNoConfirmMkDir,
  soNoErrorUI,
  soRenameCollision,
  soSilent,
  soSimpleProgress,
  soAsync,
  soKeepNewer
};
// Ten options, values 0 to 9, in a set declared with 16.
QIV_ENUM_NAMES(TOperationOption, "soAllowUndo", "soFilesOnly", "soNoConfirmation", "soNoConfirmMkDir", "soNoErrorUI",
               "soRenameCollision", "soSilent", "soSimpleProgress", "soAsync", "soKeepNewer");
using TOperationOptions = TEnumSet<TOperationOption, 16>;

// Which kinds of items a search accepts.
enum TFilesFolders : std::uint8_t { ffFilesOnly, ffFoldersOnly, ffFilesAndFolders };
// One of three exclusive choices, not flags: both kinds together have a value of their own.
QIV_ENUM_NAMES(TFilesFolders, "ffFilesOnly", "ffFoldersOnly", "ffFilesAndFolders");

// Kinds of shell operations.
enum TQivShellOperation : std::uint8_t {
  sopCopy,
  sopMove,
  sopDrag,
  sopDrop,
  sopCut,
  sopPaste,
  sopDelete,
  sopRemove,
  sopAdd,
  sopRename
};
// The set below is declared with exactly these ten operations, so an added one needs a larger
// number there.
QIV_ENUM_NAMES(TQivShellOperation, "sopCopy", "sopMove", "sopDrag", "sopDrop", "sopCut", "sopPaste", "sopDelete",
               "sopRemove", "sopAdd", "sopRename");
using TQivShellOperations = TEnumSet<TQivShellOperation, 10>;

// Comparison of shell items.
enum TItemIdListComparison : std::uint8_t { ilcDisplay, ilcExact };
// Callers of IItemIdList::Equals, CompareTo and IsParentOf pass one of these to choose the
// comparison.
QIV_ENUM_NAMES(TItemIdListComparison, "ilcDisplay", "ilcExact");

// Name forms of shell items.
enum TItemIdListDisplayNameFormat : std::uint8_t {
  dnfNormal,
  dnfInFolder,
  dnfPath,
  dnfPhysicalPath,
  dnfRelativeForAddressBar,
  dnfRelativeParsing,
  dnfAbsoluteParsing,
  dnfForExplorer,
  dnfPreferPhysical
};
// The format is chosen per call of IItemIdList::DisplayName, from nine values, 0 to 8.
QIV_ENUM_NAMES(TItemIdListDisplayNameFormat, "dnfNormal", "dnfInFolder", "dnfPath", "dnfPhysicalPath",
               "dnfRelativeForAddressBar", "dnfRelativeParsing", "dnfAbsoluteParsing", "dnfForExplorer",
               "dnfPreferPhysical");

// Detail of the debug text of a shell item.
enum class TItemIdListInfoLevel : std::uint8_t { Normal, Verbose };
// A scoped enumeration, so the common words Normal and Verbose need the type name in front and do
// not clash with other names.
QIV_ENUM_NAMES(TItemIdListInfoLevel, "Normal", "Verbose");

// The special folders by which shell items are made and recognised.
enum TQivShellFolder : std::uint8_t {
  // Value 0, so a zero-initialised TQivShellFolder means this folder and not SF_UNKNOWN.
  SF_FILESYSTEMFOLDER,
  SF_BITBUCKET,
  SF_CONTROLS,
  SF_DESKTOP,
  SF_DESKTOPDIRECTORY,
  SF_DRIVES,
  SF_FONTS,
  SF_NETHOOD,
  SF_NETWORK,
  SF_PERSONAL,
  SF_PRINTERS,
  SF_PROGRAMS,
  SF_RECENT,
  SF_SENDTO,
  SF_STARTMENU,
  SF_STARTUP,
  SF_TEMPLATES,
  SF_FAVORITES,
  SF_COMMON_STARTMENU,
  SF_COMMON_STARTUP,
  SF_COMMON_DESKTOPDIRECTORY,
  SF_APPDATA,
  SF_PRINTHOOD,
  SF_COMMON_FAVORITES,
  SF_INTERNET_CACHE,
  SF_COOKIES,
  SF_HISTORY,
  SF_COMMON_PROGRAMS,
  SF_ALTSTARTUP,
  SF_COMMON_APPDATA,
  SF_COMMON_DOCUMENTS,
  SF_INTERNET,
  SF_LOCAL_APPDATA,
  SF_MYPICTURES,
  SF_PROGRAM_FILES,
  SF_SYSTEM,
  SF_PROGRAM_FILES_COMMON,
  SF_WINDOWS,
  SF_PROGRAM_FILESX86,
  SF_PROGRAM_FILES_COMMONX86,
  SF_SYSTEMX86,
  SF_MY_MUSIC,
  SF_MY_VIDEOS,
  SF_LIBRARIES,
  SF_LIBRARY_DOCUMENTS,
  SF_LIBRARY_PICTURES,
  SF_LIBRARY_MUSIC,
  SF_LIBRARY_VIDEOS,
  SF_LIBRARY_PUBLIC,
  SF_PROFILE,
  SF_HOME_GROUP,
  SF_LINKS,
  SF_QUICKACCESS,
  SF_DOWNLOADS,
  SF_ONEDRIVE,
  SF_QUICKLAUNCH,
  SF_UNKNOWN,
  // Keep it last, as the assertion below counts the folders through its value.
  SF_INVALID
};
QIV_ENUM_NAMES(TQivShellFolder, "SF_FILESYSTEMFOLDER", "SF_BITBUCKET", "SF_CONTROLS", "SF_DESKTOP",
               "SF_DESKTOPDIRECTORY", "SF_DRIVES", "SF_FONTS", "SF_NETHOOD", "SF_NETWORK", "SF_PERSONAL", "SF_PRINTERS",
               "SF_PROGRAMS", "SF_RECENT", "SF_SENDTO", "SF_STARTMENU", "SF_STARTUP", "SF_TEMPLATES", "SF_FAVORITES",
               "SF_COMMON_STARTMENU", "SF_COMMON_STARTUP", "SF_COMMON_DESKTOPDIRECTORY", "SF_APPDATA", "SF_PRINTHOOD",
               "SF_COMMON_FAVORITES", "SF_INTERNET_CACHE", "SF_COOKIES", "SF_HISTORY", "SF_COMMON_PROGRAMS",
               "SF_ALTSTARTUP", "SF_COMMON_APPDATA", "SF_COMMON_DOCUMENTS", "SF_INTERNET", "SF_LOCAL_APPDATA",
               "SF_MYPICTURES", "SF_PROGRAM_FILES", "SF_SYSTEM", "SF_PROGRAM_FILES_COMMON", "SF_WINDOWS",
               "SF_PROGRAM_FILESX86", "SF_PROGRAM_FILES_COMMONX86", "SF_SYSTEMX86", "SF_MY_MUSIC", "SF_MY_VIDEOS",
               "SF_LIBRARIES", "SF_LIBRARY_DOCUMENTS", "SF_LIBRARY_PICTURES", "SF_LIBRARY_MUSIC", "SF_LIBRARY_VIDEOS",
               "SF_LIBRARY_PUBLIC", "SF_PROFILE", "SF_HOME_GROUP", "SF_LINKS", "SF_QUICKACCESS", "SF_DOWNLOADS",
               "SF_ONEDRIVE", "SF_QUICKLAUNCH", "SF_UNKNOWN", "SF_INVALID");
// Values start at 0, so 58 members end at 57. Adding or removing a folder before SF_INVALID breaks
// the build here; swapping two of them does not.
static_assert(SF_INVALID == 57, "58 special folders");

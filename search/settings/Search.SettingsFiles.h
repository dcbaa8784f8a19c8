// The files of saved, loaded and scheduled search settings, without a window: the search
// window's save, load and schedule commands stand on these, and so does the unattended
// run's check of the settings file it is given.
//
// - Saved and scheduled files hold the document of TFileSearchOptions::WriteOptions (its
//   published values) and the further sections a caller adds (the window's view settings).
//   They are written 0600 and never through a link: a file chosen by the user is written
//   beside its name and renamed over it (a link at the name is replaced, not followed; a
//   failed save leaves the former file as it was); a scheduled file gets a name of its own,
//   created with O_EXCL in the user's folder of scheduled searches, so that nothing found
//   at a name is followed or overwritten.
// - The folder of scheduled searches is "File Search" in the product folder of the user's
//   configuration folder ($XDG_CONFIG_HOME; TPath::GetProductPathForSpecialFolder with the
//   application title), never a folder of all users. It is made 0700; one that exists must be a real folder of
//   this user that neither group nor others can write, else nothing is written there. The
//   file is made through the descriptor of the folder so checked.
// - Loading takes a settings file or a ZIP archive. Of an archive only the entry whose name
//   without folders is "FileSearchOptions.xml" (any letter case) is read, within the ZIP
//   limits of core/files and the settings-file size, into memory and from there into a
//   private temporary file (0600 in the user's temporary folder, removed after reading); no
//   name of the archive ever makes a file.
//
// Main thread: the settings objects given are changed there. CheckUnattendedOptionsFile
// may be called from any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "search/settings/Search.Options.h"

#include <QString>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

// A settings file that cannot be saved, loaded or used; the message is the one to show.
class ESearchSettingsFileError : public Exception
{
public:
  using Exception::Exception;
};

// Writes further sections into the document of a saved or scheduled file, after the search
// settings (the window writes its view settings, section "GlobalOptions", here).
using TSearchSettingsSectionWriter = std::function<void(IOptionsReaderWriter& pStore)>;
// Reads one settings file into the live settings; false when the file holds no search
// settings (the live settings are then unchanged).
using TSearchSettingsFileReader = std::function<bool(const QString& pXMLFileName)>;

// The name a scheduled file gets when it is free, and the folder of scheduled files in
// the product folder.
inline QString ScheduledSearchOptionsFileName()
{
  return QStringLiteral("ScheduledFileSearchOptions.xml");
}
inline QString ScheduledSearchOptionsFolderName()
{
  return QStringLiteral("File Search");
}

// The folder of scheduled search settings, without a trailing "/"; nothing is created.
// Raises EOSError when the user's configuration folder cannot be told.
QString ScheduledSearchOptionsFolder();

// Writes pOptions (and what pAlsoWrite adds) to a new file in the folder of scheduled search
// settings, made first when missing: "ScheduledFileSearchOptions.xml" when that name is free,
// otherwise the next free "ScheduledFileSearchOptions (n).xml". Returns the file's path for
// the scheduled task. Raises ESearchSettingsFileError "Current search settings could not be
// written to: "{0}"" with the last name tried ("" when none was) and, on the next line, the
// reason; then no file of this call is left.
QString ScheduleSearchOptions(TFileSearchOptions& pOptions, const TSearchSettingsSectionWriter& pAlsoWrite = {});

// Saves pOptions (and what pAlsoWrite adds) to pFileName, whatever the settings-save rule
// says, as a file 0600 that replaces what was there (a link at the name included). A folder,
// FIFO, socket or device at the name is refused. Raises EOSError naming the file and the
// cause; the former file is then unchanged.
void SaveSearchOptionsToFile(TFileSearchOptions& pOptions, const QString& pFileName,
                             const TSearchSettingsSectionWriter& pAlsoWrite = {});

// Loads the settings file or ZIP archive pFileName chosen by the user into pOptions through
// pRead; without pRead, a fresh settings object reads the file and pOptions takes it over
// whole (Assign) when it held search settings. pOptions.XMLFileName is the same afterwards
// as before, whatever pRead did, also when loading fails: the window goes on saving its
// own settings to its own file. Raises, pOptions then unchanged by this routine:
// - EOSError with the system's text for error 2 and the path when there is no such file;
// - ESearchSettingsFileError "Import search options from file "%s" failed. No matching file
//   named "%s" found in the given zip archive." for an archive without the entry (and, on
//   the next line, the cause when the archive or its entry could not be read);
// - ESearchSettingsFileError "Import options from file "%s" failed." and, on the next line,
//   "The given file contains no %s options." with the product name when the file (or the
//   archive's entry) holds no search settings.
void LoadSearchOptionsFromFile(const QString& pFileName, TFileSearchOptions& pOptions,
                               const TSearchSettingsFileReader& pRead = {});

// Whether an unattended run may use the settings file pFileName: it must be a regular file
// owned by pUser (the effective user unless a caller says otherwise), which neither group
// nor others can write; a symbolic link at the name is followed only when it belongs to
// pUser too. Otherwise raises ESearchSettingsFileError naming the file and the reason
// (EOSError's text when the file cannot be looked at).
void CheckUnattendedOptionsFile(const QString& pFileName, uid_t pUser = ::geteuid());

// The program's commands in the folder menus of the file managers, for the current user:
// Dolphin's service menus ($XDG_DATA_HOME/kio/servicemenus/*.desktop, executable, as KDE
// asks of menus outside the system's folders), Nautilus's scripts ($XDG_DATA_HOME/nautilus/
// scripts/, named by their caption), Nemo's actions ($XDG_DATA_HOME/nemo/actions/
// *.nemo_action) and Thunar's custom actions (<action> elements merged into
// $XDG_CONFIG_HOME/Thunar/uca.xml).
//
// Every file written carries the mark "X-Korvalin-Command=<name>", and every Thunar action
// the unique id "korvalin-<name>": removal takes out exactly those and leaves every other
// file, and every other byte of uca.xml, as it was. A folder this code had to create gets
// the empty file ".korvalin-made" and goes again with the last of the program's files in
// it, so that writing and removing the menus leaves both homes as they were.
//
// Nothing below a home is reached through a symbolic link: each folder is opened one name
// at a time without following one, a file is written as a new file beside its name and
// renamed over it (a link planted at the name is replaced, never written through) and a
// file is read or removed only as the regular file it is. A file of another owner is not
// replaced. A uca.xml that is not XML (or not UTF-8, or without its <actions> element) is
// left untouched, and the error says why.
//
// Errors are collected per file manager: the others are still written, then one
// EServiceMenuError names every place that failed and why. One thread at a time.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>

// One command of the folder menus: the program started with Arguments and then one
// argument per selected folder.
struct TServiceMenuCommand
{
  QString Name;          // file names and the Thunar id are made of it
  QString Caption;       // the menu's text
  QStringList Arguments; // before the folders
  bool operator==(const TServiceMenuCommand&) const = default;
};

// The commands of the main entry (scan the folders) and of the file-search entry (the
// custom, basic and duplicate searches in the folders), in this order. The renamer's entry
// of the other platform's modern menu has no counterpart here.
QList<TServiceMenuCommand> ServiceMenuCommands(bool pMain, bool pFileSearch);

// The two homes the menus live in.
struct TServiceMenuPlaces
{
  QString DataHome;   // $XDG_DATA_HOME
  QString ConfigHome; // $XDG_CONFIG_HOME
  // The current user's (DataHomeFolder, ConfigHomeFolder), read at every call.
  static TServiceMenuPlaces OfUser();
};

class EServiceMenuError : public Exception
{
public:
  using Exception::Exception;
};

// Writes pCommands into every file manager's menu, each starting pExecutable, and removes
// the program's commands not among them (an empty list removes them all, with the folders
// made for them). Raises EServiceMenuError.
void ApplyServiceMenus(const QList<TServiceMenuCommand>& pCommands, const QString& pExecutable,
                       const TServiceMenuPlaces& pPlaces = TServiceMenuPlaces::OfUser());
// ApplyServiceMenus with no command.
void RemoveServiceMenus(const TServiceMenuPlaces& pPlaces = TServiceMenuPlaces::OfUser());

// The quoting of the desktop entries' Exec key: pArgument as it stands when it holds no
// reserved character, else in double quotes with '"', '`', '$' and '\' escaped by a
// backslash; '%' doubled either way. The result still needs DesktopEntryValue.
QString DesktopExecArgument(const QString& pArgument);
// A string value of a desktop entry: '\' doubled, line break, tab and carriage return as
// "\n", "\t", "\r", a leading blank as "\s".
QString DesktopEntryValue(const QString& pValue);
// pArgument as one word of the POSIX shell: in single quotes, a single quote as '\''.
QString ShellQuoted(const QString& pArgument);

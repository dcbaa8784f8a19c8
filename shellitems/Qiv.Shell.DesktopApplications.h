// The applications of the desktop that open a file: the ".desktop" files of the
// applications folders ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS), the preferences of
// "mimeapps.list" ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the applications folders), and
// the start of one with files: its Exec line is split and its field codes expanded into an
// argument list, which starts the program directly and detached; no shell ever sees a
// file name.
//
// The files are outside input: each is read up to cMaxDesktopFileBytes, at most
// cMaxDesktopFiles entries per folder. Stateless; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

constexpr int64_t cMaxDesktopFileBytes = int64_t(1) << 20;
constexpr int cMaxDesktopFiles = 10000;

struct TDesktopEntry
{
  // The desktop file id ("org.example.Viewer.desktop").
  QString Id;
  // The file it was read from.
  QString FileName;
  QString Name;
  QString Icon;
  QString Exec;
  QString TryExec;
  // The working folder of the program (empty: the folder of the first file).
  QString Path;
  QStringList MimeTypes;
  bool Terminal = false;
  bool NoDisplay = false;
  bool Hidden = false;

  bool IsValid() const { return !Id.isEmpty() && !Exec.isEmpty() && !Hidden; }
};

class TDesktopApplications
{
public:
  TDesktopApplications() = delete;

  // The applications folders, most important first.
  static QStringList ApplicationFolders();
  // The files named "mimeapps.list", most important first.
  static QStringList MimeAppsFiles();
  // The entry of a desktop file id ("a-b.desktop" is also looked for as "a/b.desktop");
  // an invalid entry when there is none.
  static TDesktopEntry FindEntry(const QString& pId);
  // Reads one desktop file (its [Desktop Entry] group); invalid when it cannot be read, is
  // larger than the limit, or is no application.
  static TDesktopEntry ReadEntry(const QString& pFileName, const QString& pId);
  // The applications for a MIME type, the default one first: the defaults and added
  // associations of mimeapps.list, then every application that lists the type (or a type
  // it inherits from), without the removed associations; each once.
  static QList<TDesktopEntry> ApplicationsForMimeType(const QString& pMimeType);
  // The same for a file (its MIME type by name and content).
  static QList<TDesktopEntry> ApplicationsForFile(const QString& pPath);

  // The Exec line split into arguments by the quoting rules of desktop files; empty with
  // pError set for an unterminated quote or a reserved character outside quotes.
  static QStringList SplitExec(const QString& pExec, QString* pError = nullptr);
  // The argument lists that start pEntry with pFiles (paths): one list when the line takes
  // several files (%F, %U) or none, one list per file for %f and %u. %i, %c, %k, %% as
  // desktop files define them; deprecated codes are dropped. Empty with pError set when
  // the line is malformed.
  static QList<QStringList> ExpandExec(const TDesktopEntry& pEntry, const QStringList& pFiles,
                                       QString* pError = nullptr);
  // Starts pEntry with pFiles, each program directly and detached, in the entry's folder
  // or that of the first file; false with pError set when nothing started.
  static bool Launch(const TDesktopEntry& pEntry, const QStringList& pFiles, QString* pError = nullptr);
  // Opens pFolder in the desktop's first application for folders, with the folder as its one
  // argument; false with pError set ("No application is known for ...") when none started.
  static bool OpenFolder(const QString& pFolder, QString* pError = nullptr);
};

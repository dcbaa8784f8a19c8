// The portable copy of the installation: the program and its settings files copied into a
// folder (a USB stick, any folder) so that the copy keeps its settings and scan history
// beside itself. A program is portable when its settings file lies in its own folder (the
// settings object's storage rule, Qiv.GlobalOptions.h); the copy made here is.
//
// The copying is safe against what lies in the target folder already: every file is
// written under a fresh name (O_EXCL, never through a link) and renamed into place only
// when it is complete and flushed, so a full disk or a failed read leaves the target's
// former file as it was; a name in the target that belongs to another user is never
// replaced, nor is a folder; a link planted at a name is replaced itself, never followed.
// A target inside the program's own folder is refused.
//
// Pure functions over paths; main thread (the progress window) when run by the settings.
#pragma once

#include <QString>
#include <QStringList>

class IQivProgressControl;

namespace PortableCopy {

// pFolder is pInstallation itself or lies below it (both compared after resolving links;
// a folder that does not exist yet is compared by its nearest existing parent).
bool IsInside(const QString& pFolder, const QString& pInstallation);

// Copies the regular file pSource (a link at pSource is not followed) into the folder
// pTargetFolder as pName. A taken name is replaced only when it is a file or link of the
// caller's own user. True on success; otherwise pError names the file and the reason and
// the target's former file (if any) is unchanged.
bool CopyFileInto(const QString& pSource, const QString& pTargetFolder, const QString& pName, QString& pError);

// Creates the empty file pName in pTargetFolder unless the name is taken (O_EXCL, no link
// followed). True when made.
bool CreateEmptyFile(const QString& pTargetFolder, const QString& pName);

// True when pName is taken in pTargetFolder (a link counts, whatever it points at).
bool NameTaken(const QString& pTargetFolder, const QString& pName);

// True when pName in pTargetFolder is a regular file of the caller's own user (no link).
bool IsOwnRegularFile(const QString& pTargetFolder, const QString& pName);

// What a copy does, in order: pProgramFiles (full paths) and pSettingsFiles (bare names
// looked up in pSettingsFolder) into pDestination. A settings file the destination holds
// already is kept; one the settings folder lacks is created empty in the destination.
// pProgress, when given, is stepped once per file (the caller adds its own steps).
// True when every file was copied; else pError says what failed (files copied before the
// failure stay).
bool CopyInstallation(const QStringList& pProgramFiles, const QStringList& pSettingsFiles,
                      const QString& pSettingsFolder, const QString& pDestination, IQivProgressControl* pProgress,
                      QString& pError);

} // namespace PortableCopy

// The file list on the clipboard and in drops, the way the desktop's file managers share
// it: "text/uri-list" and "x-special/gnome-copied-files" ("copy" or "cut", then the URIs),
// plus the paths as plain text. Copy and Cut put the list there; Paste reads it back through
// the bounded clipboard reader of fileops (file: URIs of this host only) and hands the files
// to the file-operation engine, moving what was cut and copying the rest.
//
// Drop and clipboard data are outside input: a format larger than cMaxDropBytes (fileops)
// is refused (EOSError 87) before it is parsed. The window clipboard is QGuiApplication's: its
// functions run on the main thread (ReadWindowClipboard waits for it there when called
// from a worker). RegisterRootOperationsClipboard makes this clipboard the one the root
// operations copy and cut to (IRootOperationsClipboard).
#pragma once

#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QMimeData;

class TQivShellClipboard
{
public:
  TQivShellClipboard() = delete;

  // The data of a file list (caller owns it): the paths' file: URIs (their bytes
  // percent-encoded) in both formats, the paths as text.
  static QMimeData* CreateMimeData(const QStringList& pPaths, bool pCut);
  // Puts the file list on the window clipboard; false without a window application.
  static bool SetFiles(const QStringList& pPaths, bool pCut);
  // Puts a text on the window clipboard (Copy as Path; with pCut the addresses of remote
  // items to be moved); false without a window application.
  static bool SetText(const QString& pText, bool pCut = false);
  // The data of such a text (caller owns it): a cut is marked as a file list marks it, by
  // "cut" in x-special/gnome-copied-files, here with no file after it.
  static QMimeData* CreateTextMimeData(const QString& pText, bool pCut);
  // The file list of drop or clipboard data as the clipboard reader takes it; EOSError 87
  // for a format over cMaxDropBytes.
  static TRemoteClipboardContent ReadContent(const QMimeData* pData);
  // ReadContent of the window clipboard (empty without a window application): the source
  // the program hands to SetRemoteClipboardSource.
  static TRemoteClipboardContent ReadWindowClipboard();
  // Pastes the clipboard's files into pDestinationFolder through the file-operation engine:
  // moved when they were cut, else copied. Raises EOSError 87 for content the reader
  // refuses; false (nothing queued) when there are no files.
  static bool Paste(const QString& pDestinationFolder, const TOnOperationFinishedEvent& pOnFinished);
  // Moves or copies local files into a folder through the file-operation engine (pastes
  // and drops).
  static void Transfer(const QStringList& pPaths, const QString& pDestinationFolder, bool pMove,
                       const TOnOperationFinishedEvent& pOnFinished);
  // Any other operation of the engine on local paths (DeleteOperation puts them into the
  // Trash, DeleteNoUndoOperation deletes them).
  static void Execute(const QStringList& pPaths, TFileOperationType pType, const QString& pDestination,
                      const TOnOperationFinishedEvent& pOnFinished);
  // The same with the whole request (its collision rule, flags, log and undo script).
  static void Execute(const QStringList& pPaths, const TFileOperationOptions& pOptions,
                      const TOnOperationFinishedEvent& pOnFinished);
};

// The window clipboard behind the root operations' copy and cut: files as SetFiles puts
// them, text as SetText (with the cut mark of the file list's form when marked for
// moving). Without a window application it raises ENotSupportedException. Main thread.
class TRootOperationsWindowClipboard : public TInterfacedObject, public virtual IRootOperationsClipboard
{
public:
  void SetText(const QString& pText, bool pMarkForMove) override;
  void SetFiles(const QStringList& pPaths, bool pCut) override;
};

// Registers TRootOperationsWindowClipboard as the container's IRootOperationsClipboard.
void RegisterRootOperationsClipboard();

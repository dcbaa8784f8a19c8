// Files and folders dropped on the main window are scanned: the drop's file list
// (text/uri-list, read by the bounded reader of file lists, at most cMaxDropBytes) gives
// local paths, each trimmed as a typed path is, and each is scanned in the window's scans,
// the last dropped first. A list that holds anything but files of this computer (another
// host's file, a web address) or more than the reader takes is refused as a whole with a
// message, and nothing is scanned.
//
// Only drops on the form itself arrive here: a control that takes drops of its own (the
// directory tree's file operations) keeps them.
//
// Owned by the form (a child QObject). Threads: main thread.
#pragma once

#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QObject>
#include <QStringList>

class QMainWindow;
class QMimeData;

class TMainFormDropFiles : public QObject
{
  Q_OBJECT

public:
  // Makes pForm a drop target (pForm owns this object).
  TMainFormDropFiles(QMainWindow* pForm, Ref<IScanRoots> pRoots);

  // The message of a refused drop.
  static QString RefusedDropMessage();
  // The local paths of a drop's data; refused (pRefused true) for a list the reader does
  // not take; empty without a file list.
  static QStringList DroppedPathsOf(const QMimeData* pData, bool& pRefused);
  // Scans each path (trimmed; empty ones left out) in pRoots, the last first.
  static void ScanDroppedPaths(const QStringList& pPaths, const Ref<IScanRoots>& pRoots);
  // A typed or dropped path as it is scanned: without the blanks, control characters,
  // no-break and zero-width spaces at both ends, and without enclosing double quotes (of
  // several quoted paths the first; a doubled quote inside is one quote; a text without a
  // closing quote stays as it is).
  // (The typed paths' two steps of TMainScanStart.)
  static QString TrimScanPath(const QString& pPath);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QMainWindow* const fForm;
  const Ref<IScanRoots> fRoots;
};

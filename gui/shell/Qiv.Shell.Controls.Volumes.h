// The mounted volumes as the shell views show them: the kind of storage as a word, and the
// reading of a volume (statvfs and what else touches the mount) on a thread of its own with
// the time after which a view stops waiting for it.
//
// A reading of a network mount whose server is gone may not return for minutes: it must keep
// neither the main thread nor a worker of a shared pool, so each runs on a thread of its own
// (RunOnThreadOfItsOwn, which the application's end waits for, so that a reading never meets
// the process's globals being destroyed) and reports back queued. The caller keeps at most
// one reading per volume at a time (a hung one keeps its thread until the file system
// answers).
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "platform/Platform.Volumes.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>

// How long a view waits for a volume's reading before it shows the volume as not answering.
constexpr int cVolumeReadingTimeLimitMs = 2000;

// The type of storage a drive is, as the views name it: "Local Disk", "Removable Disk",
// "Network Drive", "Optical Drive", "RAM Disk", "Cloud Storage" (the mount of a cloud
// storage client), "Portable Device" (a phone or media player), "Unknown" otherwise.
QString StorageTypeText(TVolumeKind pKind, const QString& pFileSystemType);

// The value of a drive's column that the mount table tells (its type of storage, its file
// system); false for the other columns.
bool DriveMountColumnValue(const TShellColumnId& pId, TVolumeKind pKind, const QString& pFileSystemType,
                           QVariant& pValue);
// The value (bytes, or the share of free space in percent) and text of a drive's column of
// space, of a reading that ended with pError; none when the reading failed. False for the
// other columns.
bool DriveSpaceColumnValue(const TShellColumnId& pId, int pError, const TVolumeSpace& pSpace, QVariant& pValue,
                           QString& pText);

// Runs pRead on a thread of its own; its result reaches pDone on the main thread while the
// list of pReplies lives. pTimedOut runs on the main thread pTimeLimitMs later while pContext
// lives, whether or not the reading answered meanwhile (the caller tells its readings apart).
// pRead must not touch the list: it runs after the list may have gone.
template <class TList, class TResult>
void StartVolumeReading(QObject* pContext, const std::shared_ptr<TListReplies<TList>>& pReplies, int pTimeLimitMs,
                        std::function<TResult()> pRead, std::function<void(TList*, const TResult&)> pDone,
                        std::function<void()> pTimedOut)
{
  RunOnThreadOfItsOwn([pReplies, pRead = std::move(pRead), pDone = std::move(pDone)] {
    const TResult lResult = pRead();
    pReplies->Post([lResult, pDone](TList* pList) { pDone(pList, lResult); });
  });
  QTimer::singleShot(pTimeLimitMs, pContext, std::move(pTimedOut));
}

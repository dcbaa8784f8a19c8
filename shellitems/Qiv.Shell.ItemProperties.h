// What a Properties window shows of local items, without widgets: one item's figures from
// one status read (ReadItemProperties: links never followed, the birth time where the file
// system keeps one), the contents of a folder counted by a walk (CountFolderContents), and
// the process-wide hook through which InvokeCommand(saProperties) of items and collections
// reaches the window that the widget library registers (TItemPropertiesHandler).
//
// The readers are pure functions that any thread may call; the walk is meant for a worker.
// The hook is set and called on the main thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <sys/types.h>

// One item's figures. Error is 0 when the status was read, else the errno of the read (the
// other fields then stay empty).
struct TItemProperties
{
  QString Path;
  QString Name;
  QString Location; // the folder that holds the item; empty for "/"
  int Error = 0;
  mode_t Mode = 0;
  bool IsFolder = false;
  bool IsLink = false;
  int64_t Size = 0;      // st_size (a folder's own entry, not its contents)
  int64_t Allocated = 0; // st_blocks × 512
  TQivFileTime Created;  // 0 where the file system keeps no birth time
  TQivFileTime Modified;
  TQivFileTime Accessed;
  uid_t User = 0;
  gid_t Group = 0;
  QString LinkTarget; // a link's target as stored

  bool IsValid() const noexcept { return Error == 0; }
};

// The figures of the item at pPath (one statx, the link itself where it is one).
TItemProperties ReadItemProperties(const QString& pPath);
// The name a path's item shows, from the text alone: its last segment, "/" for the root.
QString ItemNameOfPath(const QString& pPath);

// "rwxr-xr-x" of the permission bits, set-id and sticky bits as ls shows them ("s", "S",
// "t", "T").
QString PermissionsText(mode_t pMode);
// The twelve permission bits in octal, four digits ("0755", "4755").
QString OctalModeText(mode_t pMode);

// What a walk found below one or more folders. Files counts every entry that is no folder
// (links among them, never followed); Size and Allocated are theirs. Unreadable counts the
// folders whose contents could not be listed (they are counted as folders; the counted folder
// itself too when it cannot be opened); OtherVolumes the
// folders on another file system, counted but not entered.
struct TFolderContents
{
  int64_t Files = 0;
  int64_t Folders = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Unreadable = 0;
  int64_t OtherVolumes = 0;

  TFolderContents& operator+=(const TFolderContents& pOther) noexcept;
  friend bool operator==(const TFolderContents&, const TFolderContents&) noexcept = default;
};

// How often a walk tells its progress: after this many entries.
constexpr int cFolderContentsProgressEntries = 1024;

// Adds everything below the folder pFolder to pTotals (the folder itself is not counted).
// The walk holds one folder descriptor at a time and goes back up through "..", checking
// that it arrives where it came from, so neither depth nor path length limits it; it ends
// only at the last entry or when pToken is cancelled. pProgress, when given, receives the
// totals so far every cFolderContentsProgressEntries entries. 0, ECANCELED, ESTALE when a
// folder moved away while it was counted, or the errno of opening pFolder (ENOTDIR for a
// link or a file); what was counted stays in pTotals.
int CountFolderContents(const QString& pFolder, TFolderContents& pTotals, ICancellationIndicator& pToken,
                        const std::function<void(const TFolderContents&)>& pProgress = {});

// Shows the Properties of items: answers whether a window was shown.
using TShowPropertiesEvent = std::function<bool(const QList<Ref<IItemIdList>>& pItems)>;

// Class of class functions; no instances.
class TItemPropertiesHandler
{
public:
  TItemPropertiesHandler() = delete;

  // Installs the handler (an empty one removes it).
  static void SetOnShowProperties(const TShowPropertiesEvent& pEventHandler);
  static bool HasHandler();
  // Hands the items to the handler; raises ENotSupportedException without a handler or
  // when it showed nothing (no item with a path).
  static void ShowProperties(const QList<Ref<IItemIdList>>& pItems);
};

#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"

namespace {

// By ordinal: the shell event flags registered for each event.
constexpr std::uint32_t cShellEventFlags[] = {
    0x08000000, // neAssociationChange
    0x800,      // neAttributesChange
    0x2000,     // neFileChange
    0x2,        // neFileCreate
    0x4,        // neFileDelete
    0x1,        // neFileRename
    0x100,      // neDriveAdd
    0x80,       // neDriveRemove
    0x10000,    // neShellDriveAdd
    0x40000,    // neDriveSpaceChange
    0x20,       // neMediaInsert
    0x40,       // neMediaRemove
    0x8,        // neFolderCreate
    0x10,       // neFolderDelete
    0x20000,    // neFolderRename
    0x1000,     // neFolderUpdate
    0x600,      // neNetShare (share and unshare)
    0x4000,     // neServerDisconnect
    0x8000,     // neImageListChange
    0x7FFFFFFF, // neUnknown (all events)
    0,          // neAsyncResult
    0,          // nePopulated
};
static_assert(std::size(cShellEventFlags) == nePopulated + 1);

} // namespace

std::uint32_t ShellEventFlagsOf(TNotificationEvent pEvent) noexcept
{
  return pEvent <= nePopulated ? cShellEventFlags[pEvent] : 0;
}

std::uint32_t ShellEventMaskOf(TNotificationEvents pEvents) noexcept
{
  std::uint32_t lMask = 0;
  for (int i = 0; i <= nePopulated; ++i)
    if (pEvents.Contains(TNotificationEvent(i)))
      lMask |= cShellEventFlags[i];
  return lMask;
}

TNotificationEvent NotificationEventFromShellEvent(std::uint32_t pShellEvent) noexcept
{
  if (pShellEvent == 0x200 || pShellEvent == 0x400)
    return neNetShare;
  for (int i = 0; i < neUnknown; ++i)
    if (i != neNetShare && cShellEventFlags[i] == pShellEvent)
      return TNotificationEvent(i);
  return neUnknown;
}

std::int32_t EnsureIntegerRange(std::int64_t Value)
{
  if (Value > 0x7FFFFFFF)
    throw ERangeError(QStringLiteral("Value exceeds Integer range."));
  return std::int32_t(std::uint32_t(std::uint64_t(Value)));
}

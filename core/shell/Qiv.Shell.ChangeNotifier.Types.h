// The events of the shell change notifier and their shell event flags. Plain values; any
// thread. The notifier itself sits higher (core/system); these sit here so that contracts
// of lower layers can name the events.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"

#include <cstdint>

// In ordinal order; bit n of TNotificationEvents stands for the event of ordinal n.
enum TNotificationEvent : std::uint8_t {
  neAssociationChange,
  neAttributesChange,
  neFileChange,
  neFileCreate,
  neFileDelete,
  neFileRename,
  neDriveAdd,
  neDriveRemove,
  neShellDriveAdd,
  neDriveSpaceChange,
  neMediaInsert,
  neMediaRemove,
  neFolderCreate,
  neFolderDelete,
  neFolderRename,
  neFolderUpdate,
  neNetShare,
  neServerDisconnect,
  neImageListChange,
  neUnknown,
  neAsyncResult,
  nePopulated
};
QIV_ENUM_NAMES(TNotificationEvent, "neAssociationChange", "neAttributesChange", "neFileChange", "neFileCreate",
               "neFileDelete", "neFileRename", "neDriveAdd", "neDriveRemove", "neShellDriveAdd", "neDriveSpaceChange",
               "neMediaInsert", "neMediaRemove", "neFolderCreate", "neFolderDelete", "neFolderRename", "neFolderUpdate",
               "neNetShare", "neServerDisconnect", "neImageListChange", "neUnknown", "neAsyncResult", "nePopulated");
using TNotificationEvents = TEnumSet<TNotificationEvent, 22>;

// Every event from neAssociationChange to neImageListChange ($7FFFF): the default filter.
inline constexpr TNotificationEvents cDefaultNotificationEvents = TNotificationEvents::FromMask(0x7FFFF);

// The shell event flags registered for an event (0 for neAsyncResult and nePopulated).
std::uint32_t ShellEventFlagsOf(TNotificationEvent pEvent) noexcept;
// The OR of the flags of every event in pEvents.
std::uint32_t ShellEventMaskOf(TNotificationEvents pEvents) noexcept;
// The event a received shell event value stands for, matched exactly; neUnknown for any
// value not in the table.
TNotificationEvent NotificationEventFromShellEvent(std::uint32_t pShellEvent) noexcept;

// A value up to $7FFFFFFF (negative values included) as an Integer: its low 32 bits. A
// larger one raises ERangeError "Value exceeds Integer range.".
std::int32_t EnsureIntegerRange(std::int64_t Value);

// A volume read through something other than a file descriptor of its own: a byte range
// of a virtual disk read through its library. TNtfsVolume reads such a device instead of
// calling pread, and the table reader's ring reads it too, so the one NTFS reader serves
// images, block devices and virtual disks alike.
//
// TNtfsDeviceSources holds the openers by path prefix ("vdisk:"), registered by the targets
// once at start-up; TMftVolumeInformation asks them first for a drive path, before it looks
// for an image file or a mount.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

class INtfsDevice
{
public:
  virtual ~INtfsDevice() = default;
  // The device's bytes.
  virtual uint64_t GetSize() const = 0;
  // Reads up to pLength bytes at pOffset into pBuffer: the bytes read (fewer only at the
  // device's end) or -errno. Any thread; reads may overlap.
  virtual ssize_t ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset) = 0;
};

// Opens the device of a drive path; raises EOSError (naming the path) when it cannot.
using TNtfsDeviceOpener = std::function<std::shared_ptr<INtfsDevice>(const QString& pDrive)>;

class TNtfsDeviceSources
{
public:
  // The opener of drive paths that start with pPrefix (letter case ignored); a second
  // registration of a prefix replaces the first.
  static void Register(const QString& pPrefix, TNtfsDeviceOpener pOpener);
  // The opener for pDrive; nil when no registered prefix starts it.
  static TNtfsDeviceOpener Find(const QString& pDrive);
};

// The tests' way to the MFT reader's stand-ins (a friend of TMftVolumeInformation and
// TReadFileMftEnumerator): an image named for a folder, and the function that reads the
// device. Both are process-wide: a test puts back what it changed.
#pragma once

#include "enumerators/ntfs/Qiv.IO.Ntfs.MftReader.h"

#include <QString>
#include <utility>

class TMftReaderTestSeam
{
public:
  // The folder pFolder stands for the image pImage; an empty pImage removes the entry.
  static void SetImageFolder(const QString& pFolder, const QString& pImage)
  {
    TMftVolumeInformation::SetImageFolder(pFolder, pImage);
  }
  // For the readers made from now on; nil: pread again.
  static void SetReadFunction(TReadFileMftEnumerator::TReadFunction pRead)
  {
    TReadFileMftEnumerator::SetReadFunction(std::move(pRead));
  }
};

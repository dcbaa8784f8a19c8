// Damaged ISO images for the tests, made from a good image's bytes.
#pragma once

#include <QByteArray>
#include <cstdint>

// pImage with the folder record named pName (a plain ISO 9660 name, upper case) pointed at
// the folder of the record named pTarget: the folder leads back into the tree without end.
// Empty when either record is not found.
inline QByteArray WithFolderPointedAt(const QByteArray& pImage, const QByteArray& pName, const QByteArray& pTarget)
{
  // A folder's directory record, found by its name after the volume descriptors.
  auto lRecordOf = [&](const QByteArray& pRecord) {
    for (qsizetype lAt = 18 * 2048; lAt + 34 < pImage.size(); ++lAt)
      if (pImage.mid(lAt + 33, pRecord.size()) == pRecord && uint8_t(pImage[lAt + 32]) == pRecord.size() &&
          (uint8_t(pImage[lAt + 25]) & 2) != 0)
        return lAt;
    return qsizetype(-1);
  };
  const qsizetype lFrom = lRecordOf(pName);
  const qsizetype lTo = lRecordOf(pTarget);
  if (lFrom <= 0 || lTo <= 0)
    return {};
  // The extent's first block and its length, both in their two byte orders.
  QByteArray lLooping = pImage;
  lLooping.replace(lFrom + 2, 16, pImage.mid(lTo + 2, 16));
  return lLooping;
}

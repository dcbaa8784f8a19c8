// Damaged copies of a file for the mutation tests of the readers of outside formats
// (mailbox files, virtual disks): the same copies for the same seed on every run.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <random>

// pBytes with one to eight bytes changed (a random byte, a flipped bit, 0xFF or 0), and one
// copy in sixteen cut short as well. With pEdgeSpan, half the changes fall within pEdgeSpan
// bytes of either end, where the headers and tables of many formats lie.
inline QByteArray MutatedCopy(QByteArray pBytes, std::mt19937& pRandom, qsizetype pEdgeSpan = 0)
{
  if (pBytes.isEmpty())
    return pBytes;
  const int lChanges = 1 + int(pRandom() % 8);
  for (int k = 0; k < lChanges; ++k) {
    qsizetype lAt = qsizetype(pRandom() % uint32_t(pBytes.size()));
    if (pEdgeSpan > 0 && pRandom() % 2 == 0) {
      const auto lSpan = uint32_t(std::min(pBytes.size(), pEdgeSpan));
      lAt = pRandom() % 2 == 0 ? qsizetype(pRandom() % lSpan) : pBytes.size() - 1 - qsizetype(pRandom() % lSpan);
    }
    switch (pRandom() % 4) {
    case 0: pBytes[lAt] = char(pRandom()); break;
    case 1: pBytes[lAt] = char(uint8_t(pBytes[lAt]) ^ (1u << (pRandom() % 8))); break;
    case 2: pBytes[lAt] = char(0xFF); break;
    default: pBytes[lAt] = 0; break;
    }
  }
  if (pRandom() % 16 == 0)
    pBytes.truncate(qsizetype(pRandom() % uint32_t(pBytes.size())));
  return pBytes;
}

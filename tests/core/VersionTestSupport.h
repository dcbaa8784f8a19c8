// The PE fixture with a version resource (tests/fixtures/version, made by its
// make-fixture.sh) and where its parts lie, found by a plain walk of the known-good file,
// so that tests can damage exactly one field.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>

inline QByteArray VersionFixture()
{
  const QString lPath = FixturePath(QStringLiteral("version/fixture.exe"));
  QFile lFile(lPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

struct TPEFixtureLayout
{
  qsizetype ResourceSectionHeader = 0; // file offset of the resource section's header
  qsizetype ResourceRoot = 0;          // file offset of the root resource directory
  qsizetype TypeDirectory = 0;         // offsets relative to the root
  qsizetype NameDirectory = 0;
  qsizetype DataEntry = 0;
  qsizetype VersionData = 0; // file offset of the version resource
  qsizetype VersionSize = 0;

  static TPEFixtureLayout Of(const QByteArray& pFile)
  {
    const auto lWord = [&](qsizetype pOffset) -> uint32_t {
      return uint8_t(pFile[pOffset]) | (uint8_t(pFile[pOffset + 1]) << 8);
    };
    const auto lDWord = [&](qsizetype pOffset) -> uint32_t { return lWord(pOffset) | (lWord(pOffset + 2) << 16); };
    TPEFixtureLayout lLayout;
    const qsizetype lPE = lDWord(0x3C);
    const qsizetype lOptional = lPE + 24;
    const qsizetype lDirectories = lOptional + (lWord(lOptional) == 0x20B ? 112 : 96);
    const uint32_t lResourceRva = lDWord(lDirectories + 16);
    const auto lToOffset = [&](uint32_t pRva, bool pRemember) -> qsizetype {
      const qsizetype lSections = lOptional + lWord(lPE + 20);
      for (uint32_t lIndex = 0; lIndex < lWord(lPE + 6); ++lIndex) {
        const qsizetype lHeader = lSections + 40 * lIndex;
        const uint32_t lVirtual = lDWord(lHeader + 12);
        if (pRva >= lVirtual && pRva < lVirtual + lDWord(lHeader + 16)) {
          if (pRemember)
            lLayout.ResourceSectionHeader = lHeader;
          return lDWord(lHeader + 20) + (pRva - lVirtual);
        }
      }
      return 0;
    };
    lLayout.ResourceRoot = lToOffset(lResourceRva, true);
    lLayout.TypeDirectory = lDWord(lLayout.ResourceRoot + 20) & 0x7FFFFFFF;
    lLayout.NameDirectory = lDWord(lLayout.ResourceRoot + lLayout.TypeDirectory + 20) & 0x7FFFFFFF;
    lLayout.DataEntry = lDWord(lLayout.ResourceRoot + lLayout.NameDirectory + 20);
    lLayout.VersionData = lToOffset(lDWord(lLayout.ResourceRoot + lLayout.DataEntry), false);
    lLayout.VersionSize = lDWord(lLayout.ResourceRoot + lLayout.DataEntry + 4);
    return lLayout;
  }
};

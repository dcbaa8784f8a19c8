// The shape of a large generated tree without touching the disk: the entries that
//   scripts/make-tree DEST --files N --dirs N --seed N
// would make, read from "scripts/make-tree --list" (folders by parent index, DEST being 0;
// files by parent index, extension and apparent size).
#pragma once

#include <QByteArray>
#include <cstdio>
#include <functional>

#ifndef KORVALIN_SCRIPTS_DIR
#error "KORVALIN_SCRIPTS_DIR must name the scripts folder"
#endif

// Calls pFolder(parent) for each folder and pFile(parent, extension or "-", size) for each
// file, in the order make-tree makes them; the folders are numbered from 1 in that order.
inline void ReadMakeTreeListing(int pFiles, int pDirs, int pSeed, const std::function<void(int)>& pFolder,
                                const std::function<void(int, const char*, int64_t)>& pFile)
{
  const QByteArray lCommand = QByteArrayLiteral("'" KORVALIN_SCRIPTS_DIR "/make-tree' --list --files ") +
                              QByteArray::number(pFiles) + " --dirs " + QByteArray::number(pDirs) + " --seed " +
                              QByteArray::number(pSeed);
  FILE* lListing = popen(lCommand.constData(), "r");
  if (!lListing)
    qFatal("cannot run scripts/make-tree --list");
  char lLine[256];
  while (fgets(lLine, sizeof lLine, lListing)) {
    int lParent = 0;
    char lExtension[64];
    long long lSize = 0;
    if (lLine[0] == 'D' && sscanf(lLine, "D %d", &lParent) == 1)
      pFolder(lParent);
    else if (lLine[0] == 'F' && sscanf(lLine, "F %d %63s %lld", &lParent, lExtension, &lSize) == 3)
      pFile(lParent, lExtension, lSize);
  }
  pclose(lListing);
}

// The check a mailbox file (PST/OST) passes before the mailbox library reads it: the library
// trusts the file's page and block references, so a damaged or hostile file could make it
// read past the end of the file or walk a B-tree that leads back into itself for ever. This
// reader of our own walks the file's header and its two B-trees of pages (blocks and nodes)
// once, and refuses, with an EOSError 13 naming the file (the same checks for the forms with
// 512-byte pages and for the newer OST form with 4 KiB pages):
// - a header without the mailbox signature, of a format version it does not know, or whose
//   check sums do not match;
// - a header that gives an end past the end of the file, or a page or block that lies
//   (partly) past it;
// - a B-tree page reached twice (a cycle), a page of the wrong kind or level, or more
//   entries than a page holds;
// - a folder or item whose chain of parents leads back into itself.
// It reads through the descriptor it is given (pread) and keeps nothing.
#pragma once

#include <QString>
#include <cstdint>

struct TMailboxFileFacts
{
  bool Unicode = false;    // a 64-bit form; false for the older 32-bit ("ANSI") form
  bool LargePages = false; // the newer OST form: 64-bit with 4 KiB pages
  int64_t FileSize = 0;
  int64_t Nodes = 0;  // entries of the node B-tree
  int64_t Blocks = 0; // entries of the block B-tree
};

// pFd: a descriptor of the opened regular file; pFileName: the name errors give.
TMailboxFileFacts CheckMailboxFile(int pFd, const QString& pFileName);

// The desktop's thumbnailers: programs described by "*.thumbnailer" files in
// $XDG_DATA_HOME/thumbnailers and each $XDG_DATA_DIRS/thumbnailers (the user's first), each
// naming the MIME types it makes pictures of and its command line ("Exec", with %s for the
// edge, %u the file's URI, %i its path, %o the picture to write, %% a percent sign).
//
// A command line is split into arguments by the desktop-entry quoting rules and its codes
// are put into those arguments: the program is started with that argument list, never
// through a shell, so no name of a file can become a command. It runs with a time limit
// (10 s by default; then it is killed) and writes into a private temporary file, of which
// at most cMaxThumbnailerOutput bytes are taken: a larger picture is refused.
//
// Description files are read up to 64 KiB each, at most 256 per folder. Any thread may
// call; nothing is cached (the folders are read when asked).
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

constexpr int64_t cMaxThumbnailerOutput = 16 * 1024 * 1024;
constexpr uint32_t cThumbnailerTimeout = 10000; // milliseconds

struct TThumbnailer
{
  QString File; // the description file
  QString TryExec;
  QString Exec;
  QStringList MimeTypes;
};

// The thumbnailers found, the user's first; those whose TryExec program cannot be found
// are left out.
QList<TThumbnailer> FindThumbnailers();
// The first of pThumbnailers for pMimeType (or one of its aliases); nullptr when none.
const TThumbnailer* ThumbnailerFor(const QList<TThumbnailer>& pThumbnailers, const QString& pMimeType);

// The argument list of pExec for one file; false (and no list) when the line is malformed
// (an open quote, an unknown code, nothing to run).
bool ExpandThumbnailerExec(const QString& pExec, const QString& pInputPath, const QString& pInputUri,
                           const QString& pOutputPath, int pEdge, QStringList& pArguments);

// What a run of a thumbnailer came to.
enum class TThumbnailerResult { Made, Failed, TimedOut, TooLarge, NotStarted };

// Runs pThumbnailer for the file at pPath at pEdge: pImage is its picture when Made.
TThumbnailerResult RunThumbnailer(const TThumbnailer& pThumbnailer, const QString& pPath, int pEdge, QImage& pImage,
                                  uint32_t pTimeout = cThumbnailerTimeout,
                                  int64_t pOutputLimit = cMaxThumbnailerOutput);

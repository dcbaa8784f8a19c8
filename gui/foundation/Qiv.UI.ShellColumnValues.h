// The values of the two shell columns the program reads from a file's content itself (see
// presenters/columns/Qiv.ColumnManager.h): the description of the file's MIME type, as
// the shared MIME database gives it for the file's name and first bytes, and the
// dimensions of a picture, read from its header.
//
// Lazy and bounded: nothing is read until a value is asked for; then the first
// cMaxHeadBytes of the file are read once, from a regular file only (TFile's regular-file
// open: a FIFO, socket or device is never opened or waited for), and both values come
// from those bytes. A picture whose size its first bytes do not tell has no dimensions.
// One object per file; not shared between threads (QImageReader may be used on workers).
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>

class TShellFileColumnValues
{
public:
  // The most bytes read from one file.
  static constexpr qint64 cMaxHeadBytes = 256 * 1024;

  explicit TShellFileColumnValues(const QString& pPath);

  // The type the content names (a picture named ".txt" is a picture), else the type of
  // name and content together; empty when the file cannot be opened.
  QString MimeDescription();
  // Invalid when the file is no picture whose size its head tells.
  QSize ImageSize();
  // The cell text of pColumn ("640 x 480" for the dimensions); Null for other columns
  // and for values the file does not have.
  QVariant Value(const TShellColumnId& pColumn);
  // Whether pColumn is one of the two.
  static bool IsSupported(const TShellColumnId& pColumn);
  // How many times the file was read (0 or 1).
  int Reads() const { return fReads; }
  // How many bytes were read (at most cMaxHeadBytes).
  qint64 BytesRead() const { return fHead ? fHead->size() : 0; }

private:
  const QByteArray& Head();

  QString fPath;
  std::optional<QByteArray> fHead;
  std::optional<QString> fMimeDescription;
  std::optional<QSize> fImageSize;
  int fReads = 0;
  bool fReadable = false; // the file could be opened
};

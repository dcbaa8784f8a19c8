// The file a report is written to: the one way the exporters of text, CSV and path lists
// and the PDF documents open and write their target.
//
// No final link is followed and only regular files are written. Appending opens the
// target with O_NOFOLLOW (a link there is refused with an error naming it) and creates a
// missing one with O_EXCL, so that of several runs creating one report file at once one
// creates it and the others append to it; the target stays locked (flock) from the open
// to the end, so reports written to one file at the same time follow each other whole.
// Replacing writes a temporary file beside the target (TTemporaryFiles::CreateBeside,
// which also removes what killed runs left there) and Commit renames it over the target:
// a link at the target is then replaced, never written through, and a failed report
// leaves the former file as it was. Errors are EOSError naming the target and the cause,
// with its Windows code (a full disk is 112).
//
// One thread at a time.
#pragma once

#include "platform/Platform.Files.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <sys/types.h>

class TReportFile
{
public:
  enum class TKind : uint8_t {
    Append, // onto the end of the target, which is created when missing
    Replace // a new file beside the target, renamed over it by Commit
  };

  // Opens (or creates) the file; raises EOSError. pCreateMode: the permission bits a target
  // that Append creates is made with (less the umask), so that a private file is never
  // readable by others, not even while it is empty.
  TReportFile(const QString& pTarget, TKind pKind, mode_t pCreateMode = 0666);
  // Discards what Commit did not keep.
  ~TReportFile();
  TReportFile(const TReportFile&) = delete;
  TReportFile& operator=(const TReportFile&) = delete;

  const QString& Target() const { return fTarget; }
  // The target's length before this report (0 for a new file and when replacing).
  qint64 FormerLength() const { return fFormerLength; }
  bool IsOpen() const { return fFile.Get() >= 0; }

  // Writes all of pData; raises EOSError.
  void Write(const char* pData, qint64 pSize);
  // Appending to a target that ends with pTail (a document's closing tags): the report
  // goes in its place. The tail is cut off now and Discard writes it back, so a report
  // taken back leaves the file as it was. False (nothing changed) when the target does not
  // end with pTail or something was written already; raises EOSError.
  bool ReplaceTail(const QByteArray& pTail);
  // Appending: pTrailer is kept after everything written, now and after each Write, which
  // writes its data in the trailer's place and the trailer after it, in one write, so that
  // a process killed at any point leaves the trailer last. Commit cuts it off. For a text
  // that says a report did not end properly. Raises EOSError.
  void KeepTrailer(const QByteArray& pTrailer);
  // Sets the permission bits of the file written (the target, or the temporary file that
  // Commit renames over it), through its descriptor; raises EOSError.
  void SetPermissions(mode_t pMode);
  // A device (open for writing, unbuffered) that writes through Write, for writers that
  // want one (QPdfWriter); a failed write makes it fail, and Commit raises that error.
  QIODevice& Device();
  // Keeps what was written: closes the target, or renames the temporary file over it.
  // Raises EOSError, the target then left as it was before.
  void Commit();
  // Takes the report back: an appended file gets its former length again (a file this
  // object created is removed), a temporary file is removed. A second call does nothing.
  void Discard() noexcept;

private:
  friend class TReportFileDevice;

  void OpenForAppending();
  void OpenForReplacing();
  [[noreturn]] void Raise(int pErrno) const;
  [[noreturn]] void RaiseText(const QString& pCause, int pErrno) const;

  QString fTarget;
  TKind fKind;
  QString fTemporaryPath; // Replace: the file written to
  TDescriptor fFile;
  qint64 fFormerLength = 0;
  bool fCreated = false; // Append: the target was made by this object
  mode_t fCreateMode = 0666;
  QByteArray fCutTail;   // Append: what ReplaceTail cut off the former end
  QByteArray fTrailer;   // Append: what KeepTrailer keeps at the end
  qint64 fTrailerAt = 0; // Append: where the trailer begins, once kept
  bool fWritten = false;
  // Replace: the bytes written so far, and how many of them were handed to the disk's
  // writeback already (Write starts it in steps, so that Commit's flush finds little left).
  qint64 fLength = 0;
  qint64 fWritebackStarted = 0;
  std::unique_ptr<QIODevice> fDevice;
  std::exception_ptr fDeviceError;
};

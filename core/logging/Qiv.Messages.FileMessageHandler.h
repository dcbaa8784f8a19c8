// The message handler that writes formatted lines into a text file (UTF-8 with a byte
// order mark, CR LF line ends). The debug log is its user: it makes one, configures it and
// registers it with the message manager.
//
// No file descriptor stays open: "open" only means that the opening steps (replace,
// rotate, header) have run for the current path; every line is appended by a call that
// opens and closes the file, so a line is on disk when Write returns. Rotation is tested
// only by the opening steps, never while the handler is open: an open log may grow past
// its size limit.
//
// Threads: Write runs under the manager's write lock and this handler's own lock (taken
// after the manager's). The settings may be changed from any thread; they take the same
// lock. A line written while this handler is itself writing (its file operations report
// something to the message manager) is dropped instead of re-entering the file steps.
#pragma once

#include "core/diagnostics/Qiv.Messages.MessageHandler.h"

#include <cstdint>
#include <mutex>

enum TFileMessageHandlerModes : int { fmhmAppend, fmhmOverwrite };
QIV_ENUM_NAMES(TFileMessageHandlerModes, "fmhmAppend", "fmhmOverwrite");

class IFileMessageHandler : public virtual IStringMessageHandler
{
public:
  virtual TFileMessageHandlerModes GetAppend() = 0;
  virtual QString GetFilePath() = 0;
  virtual int32_t GetMaxBakFileCount() = 0;
  // In MiB.
  virtual int32_t GetMaxFileSize() = 0;
  virtual bool GetPrintHeader() = 0;
  // Whether an existing file is continued or replaced when the handler opens it.
  virtual void SetAppend(TFileMessageHandlerModes pAppend) = 0;
  // Made absolute; a different path makes the next write run the opening steps again.
  virtual void SetFilePath(const QString& pFilePath) = 0;
  // Numbered backups kept at rotation; negative values count as 0.
  virtual void SetMaxBakFileCount(int32_t pMaxBakFileCount) = 0;
  // Size in MiB at which an opened file is rotated; values below 1 count as 1.
  virtual void SetMaxFileSize(int32_t pMaxSizeInMB) = 0;
  // Whether a new file starts with the message format as its first line.
  virtual void SetPrintHeader(bool pPrintHeader) = 0;
};

class TFileMessageHandler : public TAbstractStringMessageHandler, public virtual IFileMessageHandler
{
public:
  // "QIVSoftware.log" in the user's documents folder, overwrite mode, header on, 50 MiB,
  // no backups, level mlSilent.
  TFileMessageHandler();

  static QString DefaultFileName() { return QStringLiteral("QIVSoftware.log"); }

  TFileMessageHandlerModes GetAppend() override;
  QString GetFilePath() override;
  int32_t GetMaxBakFileCount() override;
  int32_t GetMaxFileSize() override;
  bool GetPrintHeader() override;
  void SetAppend(TFileMessageHandlerModes pAppend) override;
  void SetFilePath(const QString& pFilePath) override;
  void SetMaxBakFileCount(int32_t pMaxBakFileCount) override;
  void SetMaxFileSize(int32_t pMaxSizeInMB) override;
  void SetPrintHeader(bool pPrintHeader) override;

  // The size in bytes from which a file is rotated (64-bit: limits of 2 GiB and more work).
  static int64_t RotationSize(int32_t pMaxSizeInMB) noexcept;

protected:
  // Runs the opening steps when closed, then appends the line (passwords of addresses
  // masked, TLogRedaction::Redact) and CR LF.
  // A file error loses the line and is reported on standard error.
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
               const QString& pCategory) override;

private:
  void Open();
  // Backs up (when asked) and deletes an oversized file; when the backup fails the file
  // stays in use.
  void RotateIfTooLarge();
  void AppendText(const QString& pText);
  static void ReportWriteError(uint32_t pErrorCode, const QString& pPath);

  std::recursive_mutex fFileLock;
  bool fWriting = false; // guarded by fFileLock
  TFileMessageHandlerModes fAppend = fmhmOverwrite;
  bool fFileClosed = true;
  QString fFilePath;
  int32_t fMaxBakFileCount = 0;
  int32_t fMaxFileSize = 50;
  bool fPrintHeader = true;
};

// Standard output or standard error of this test process, captured into a file while the
// object lives, with the program's console written through it (no byte-order mark).
#pragma once

#include "core/logging/Qiv.Console.h"
#include "platform/Platform.FileNames.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class TCapturedConsole
{
public:
  // pStream: STDOUT_FILENO or STDERR_FILENO.
  TCapturedConsole(int pStream, const QString& pFile)
      : fStream(pStream)
      , fFile(pFile)
  {
    std::fflush(Std());
    fSaved = ::dup(fStream);
    const int lTarget = ::open(EncodeFileName(pFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fSaved >= 0 && lTarget >= 0)
      fCapturing = ::dup2(lTarget, fStream) >= 0;
    if (lTarget >= 0)
      ::close(lTarget);
    TConsole::Finalize();
    TConsole::EnsureInitialized({QStringLiteral("korvalin"), QStringLiteral("-NOUTF8BOM")});
  }
  ~TCapturedConsole() { Stop(); }
  TCapturedConsole(const TCapturedConsole&) = delete;
  TCapturedConsole& operator=(const TCapturedConsole&) = delete;

  bool Capturing() const { return fCapturing; }
  // What was written so far; the stream is back afterwards.
  QString Stop()
  {
    if (fSaved >= 0) {
      TConsole::Flush();
      std::fflush(Std());
      ::dup2(fSaved, fStream);
      ::close(fSaved);
      fSaved = -1;
      TConsole::Finalize();
    }
    QFile lFile(fFile);
    return lFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(lFile.readAll()) : QString();
  }

private:
  std::FILE* Std() const { return fStream == STDERR_FILENO ? stderr : stdout; }

  int fStream;
  QString fFile;
  int fSaved = -1;
  bool fCapturing = false;
};

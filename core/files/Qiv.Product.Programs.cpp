/*
 * Picks the executable to launch from the path of the running one; a running file not named
 * exactly cWindowProgramFileName is returned as it is.
 */
#include "core/files/Qiv.Product.Programs.h"

#include "platform/Platform.FileSystem.h"

#include <QDir>
#include <QFileInfo>

QString ProgramToStart()
{
  return ProgramToStartFor(ExecutableFilePath());
}

QString ProgramToStartFor(const QString& pRunning)
{
  const QFileInfo lFile(pRunning);
  if (lFile.fileName() != QLatin1String(cWindowProgramFileName))
    return pRunning;
  const QString lProgram = lFile.dir().filePath(QString::fromLatin1(cProgramFileName));
  const QFileInfo lProgramFile(lProgram);
  // A missing or non-executable sibling leaves pRunning.
  return lProgramFile.isFile() && lProgramFile.isExecutable() ? lProgram : pRunning;
}

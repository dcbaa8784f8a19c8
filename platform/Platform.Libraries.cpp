/*
 * Wraps the dynamic loader and works out where the program's own modules lie, turning loader
 * failures into text through LoaderReason, which falls back to the requested name.
 */
#include "platform/Platform.Libraries.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

QString LoaderReason(const char* pFallback)
{
  const char* lReason = dlerror();
  return QString::fromLocal8Bit(lReason ? lReason : pFallback);
}

} // namespace

void* LoadSharedLibrary(const char* pFileName, QString& pError)
{
  void* const lHandle = dlopen(pFileName, RTLD_NOW | RTLD_LOCAL);
  if (!lHandle)
    pError = LoaderReason(pFileName);
  return lHandle;
}

QString ProgramModulePath(const char* pFileName)
{
  const QString lExecutable = ExecutableFilePath();
  if (lExecutable.isEmpty())
    return {};
  const QString lFolder = lExecutable.left(lExecutable.lastIndexOf(u'/') + 1);
  const QString lInstalled = lFolder + QStringLiteral("../lib/korvalin/") + QLatin1String(pFileName);
  const QString lBeside = lFolder + QLatin1String(pFileName);
  struct stat lInfo = {};
  // The folder beside the executable wins only when nothing can be found at the installed path; if
  // both fail, the installed path is returned.
  if (::stat(EncodeFileName(lInstalled).constData(), &lInfo) != 0 &&
      ::stat(EncodeFileName(lBeside).constData(), &lInfo) == 0 && S_ISREG(lInfo.st_mode))
    return lBeside;
  return lInstalled;
}

void* SharedLibraryEntry(void* pLibrary, const char* pName, QString& pError)
{
  // Clears an error left by an earlier loader call, so that a reason read after dlsym belongs to
  // this lookup.
  dlerror();
  void* const lEntry = dlsym(pLibrary, pName);
  if (!lEntry)
    pError = LoaderReason(pName);
  return lEntry;
}

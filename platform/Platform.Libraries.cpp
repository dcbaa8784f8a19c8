#include "platform/Platform.Libraries.h"

#include "platform/Platform.FileSystem.h"

#include <dlfcn.h>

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
  return lExecutable.left(lExecutable.lastIndexOf(u'/') + 1) + QStringLiteral("../lib/korvalin/") +
         QLatin1String(pFileName);
}

void* SharedLibraryEntry(void* pLibrary, const char* pName, QString& pError)
{
  dlerror();
  void* const lEntry = dlsym(pLibrary, pName);
  if (!lEntry)
    pError = LoaderReason(pName);
  return lEntry;
}

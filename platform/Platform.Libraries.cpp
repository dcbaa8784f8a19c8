#include "platform/Platform.Libraries.h"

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

void* SharedLibraryEntry(void* pLibrary, const char* pName, QString& pError)
{
  dlerror();
  void* const lEntry = dlsym(pLibrary, pName);
  if (!lEntry)
    pError = LoaderReason(pName);
  return lEntry;
}

#include "core/net/Qiv.Net.Curl.h"

#include <dlfcn.h>

namespace {

// The entry point pName of pLibrary into pEntry; false (the loader's reason in pError) when
// the library has none.
template <typename TEntry>
bool Resolve(void* pLibrary, const char* pName, TEntry& pEntry, QString& pError)
{
  dlerror();
  pEntry = reinterpret_cast<TEntry>(dlsym(pLibrary, pName));
  if (pEntry)
    return true;
  const char* lReason = dlerror();
  pError = QString::fromLocal8Bit(lReason ? lReason : pName);
  return false;
}

struct TLoadedCurl
{
  std::unique_ptr<TCurlLibrary> Library;
  QString Error;
};

} // namespace

std::unique_ptr<TCurlLibrary> TCurlLibrary::Load(const char* pFileName, QString& pError)
{
  void* const lHandle = dlopen(pFileName, RTLD_NOW | RTLD_LOCAL);
  if (!lHandle) {
    const char* lReason = dlerror();
    pError = QString::fromLocal8Bit(lReason ? lReason : pFileName);
    return nullptr;
  }
  auto lLibrary = std::make_unique<TCurlLibrary>();
  TCurlLibrary& l = *lLibrary;
  const bool lComplete = Resolve(lHandle, "curl_global_init", l.GlobalInit, pError) &&
                         Resolve(lHandle, "curl_easy_strerror", l.EasyStrError, pError) &&
                         Resolve(lHandle, "curl_easy_init", l.EasyInit, pError) &&
                         Resolve(lHandle, "curl_easy_reset", l.EasyReset, pError) &&
                         Resolve(lHandle, "curl_easy_cleanup", l.EasyCleanup, pError) &&
                         Resolve(lHandle, "curl_easy_setopt", l.EasySetOpt, pError) &&
                         Resolve(lHandle, "curl_easy_perform", l.EasyPerform, pError) &&
                         Resolve(lHandle, "curl_share_init", l.ShareInit, pError) &&
                         Resolve(lHandle, "curl_share_setopt", l.ShareSetOpt, pError) &&
                         Resolve(lHandle, "curl_slist_append", l.SListAppend, pError) &&
                         Resolve(lHandle, "curl_slist_free_all", l.SListFreeAll, pError) &&
                         Resolve(lHandle, "curl_mime_init", l.MimeInit, pError) &&
                         Resolve(lHandle, "curl_mime_free", l.MimeFree, pError) &&
                         Resolve(lHandle, "curl_mime_addpart", l.MimeAddPart, pError) &&
                         Resolve(lHandle, "curl_mime_data_cb", l.MimeDataCallbacks, pError) &&
                         Resolve(lHandle, "curl_mime_type", l.MimeType, pError) &&
                         Resolve(lHandle, "curl_mime_encoder", l.MimeEncoder, pError) &&
                         Resolve(lHandle, "curl_mime_filedata", l.MimeFileData, pError) &&
                         Resolve(lHandle, "curl_mime_filename", l.MimeFileName, pError);
  // The library stays loaded even then: handles made through it may outlive this table.
  return lComplete ? std::move(lLibrary) : nullptr;
}

const TCurlLibrary* CurlLibrary(QString* pError)
{
  // Loaded once, before any handle exists; curl_global_init then runs once for the process.
  // The table lives until the process ends: threads' handles are cleaned up as they end.
  static const TLoadedCurl* const sCurl = [] {
    auto* lLoaded = new TLoadedCurl;
    lLoaded->Library = TCurlLibrary::Load("libcurl.so.4", lLoaded->Error);
    if (lLoaded->Library) {
      if (const CURLcode lResult = lLoaded->Library->GlobalInit(CURL_GLOBAL_DEFAULT); lResult != CURLE_OK) {
        lLoaded->Error = QString::fromUtf8(lLoaded->Library->EasyStrError(lResult));
        lLoaded->Library = nullptr;
      }
    }
    return lLoaded;
  }();
  if (!sCurl->Library && pError)
    *pError = sCurl->Error;
  return sCurl->Library.get();
}

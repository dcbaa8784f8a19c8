/*
 * Fills a table of libcurl function pointers at run time and starts the library once for the
 * process. CurlLibrary triggers this on its first call: Load opens the library and resolves the
 * names, then curl_global_init runs through the new table. The outcome, good or bad, is kept in a
 * static, so a failed attempt is not repeated.
 */
#include "core/net/Qiv.Net.Curl.h"

#include "platform/Platform.Libraries.h"

namespace {

// The outcome of the single load attempt: Library is null when it failed, and Error then holds the
// reason.
struct TLoadedCurl
{
  std::unique_ptr<TCurlLibrary> Library;
  QString Error;
};

} // namespace

std::unique_ptr<TCurlLibrary> TCurlLibrary::Load(const char* pFileName, QString& pError)
{
  void* const lHandle = LoadSharedLibrary(pFileName, pError);
  if (!lHandle)
    return nullptr;
  auto lLibrary = std::make_unique<TCurlLibrary>();
  TCurlLibrary& l = *lLibrary;
  // The chain stops at the first name that fails, which leaves that name's reason in pError. A
  // pointer added to TCurlLibrary needs a line here too; without one it stays null although Load
  // succeeds.
  const bool lComplete = ResolveLibraryEntry(lHandle, "curl_global_init", l.GlobalInit, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_easy_strerror", l.EasyStrError, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_easy_init", l.EasyInit, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_easy_reset", l.EasyReset, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_easy_cleanup", l.EasyCleanup, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_easy_setopt", l.EasySetOpt, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_easy_perform", l.EasyPerform, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_share_init", l.ShareInit, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_share_setopt", l.ShareSetOpt, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_slist_append", l.SListAppend, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_slist_free_all", l.SListFreeAll, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_init", l.MimeInit, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_free", l.MimeFree, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_addpart", l.MimeAddPart, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_data_cb", l.MimeDataCallbacks, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_type", l.MimeType, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_encoder", l.MimeEncoder, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_filedata", l.MimeFileData, pError) &&
                         ResolveLibraryEntry(lHandle, "curl_mime_filename", l.MimeFileName, pError);
  // The library stays loaded even then: handles made through it may outlive this table.
  return lComplete ? std::move(lLibrary) : nullptr;
}

const TCurlLibrary* CurlLibrary(QString* pError)
{
  // Loaded once, before any handle exists; curl_global_init then runs once for the process.
  // The table lives until the process ends: threads' handles are cleaned up as they end.
  static const TLoadedCurl* const sCurl = [] {
    // C++ runs the initialiser of a local static once, and other threads making their first call
    // wait for it.
    auto* lLoaded = new TLoadedCurl;
    lLoaded->Library = TCurlLibrary::Load("libcurl.so.4", lLoaded->Error);
    if (lLoaded->Library) {
      if (const CURLcode lResult = lLoaded->Library->GlobalInit(CURL_GLOBAL_DEFAULT); lResult != CURLE_OK) {
        // The text is fetched through the table, so this has to come before Library is reset.
        lLoaded->Error = QString::fromUtf8(lLoaded->Library->EasyStrError(lResult));
        lLoaded->Library = nullptr;
      }
    }
    return lLoaded;
  }();
  // pError is written only on failure; after a success the caller's string is unchanged.
  if (!sCurl->Library && pError)
    *pError = sCurl->Error;
  return sCurl->Library.get();
}

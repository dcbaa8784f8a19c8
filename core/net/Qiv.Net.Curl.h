// libcurl, loaded when a run first talks to a server. The program does not link it: a run
// without a remote target or a mailed report then never maps libcurl and the TLS,
// Kerberos and LDAP libraries it brings (about 4 MiB resident, 18 libraries). The HTTP
// client and the SMTP sender call libcurl only through this table.
#pragma once

#include <QString>
#include <curl/curl.h>
#include <memory>

// The entry points of libcurl this program uses, with libcurl's own signatures. Named
// apart from libcurl's (curl.h makes some of those macros that check their arguments).
struct TCurlLibrary
{
  decltype(&::curl_global_init) GlobalInit = nullptr;
  decltype(&::curl_easy_strerror) EasyStrError = nullptr;
  decltype(&::curl_easy_init) EasyInit = nullptr;
  decltype(&::curl_easy_reset) EasyReset = nullptr;
  decltype(&::curl_easy_cleanup) EasyCleanup = nullptr;
  decltype(&::curl_easy_setopt) EasySetOpt = nullptr;
  decltype(&::curl_easy_perform) EasyPerform = nullptr;
  decltype(&::curl_share_init) ShareInit = nullptr;
  decltype(&::curl_share_setopt) ShareSetOpt = nullptr;
  decltype(&::curl_slist_append) SListAppend = nullptr;
  decltype(&::curl_slist_free_all) SListFreeAll = nullptr;
  decltype(&::curl_mime_init) MimeInit = nullptr;
  decltype(&::curl_mime_free) MimeFree = nullptr;
  decltype(&::curl_mime_addpart) MimeAddPart = nullptr;
  decltype(&::curl_mime_data_cb) MimeDataCallbacks = nullptr;
  decltype(&::curl_mime_type) MimeType = nullptr;
  decltype(&::curl_mime_encoder) MimeEncoder = nullptr;
  decltype(&::curl_mime_filedata) MimeFileData = nullptr;
  decltype(&::curl_mime_filename) MimeFileName = nullptr;

  // Loads pFileName (a library name the system's loader looks up as it does a linked
  // library's; it stays loaded until the process ends) and resolves every entry point; nil
  // with the loader's reason in pError when the library or an entry point is missing.
  static std::unique_ptr<TCurlLibrary> Load(const char* pFileName, QString& pError);
};

// The process's libcurl (libcurl.so.4), loaded and initialised (curl_global_init) on the
// first call, from any thread; nil when it could not be, with the reason in pError (every
// later call answers the same).
const TCurlLibrary* CurlLibrary(QString* pError = nullptr);

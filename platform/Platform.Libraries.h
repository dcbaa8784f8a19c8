// Shared libraries loaded on first use. A library that only some runs need (the HTTP
// client, the SMB client, the directory client) is not linked: the program maps it, and
// everything it brings, only when a run first asks for it. Each user keeps a table of
// the library's entry points with the library's own signatures (decltype of its
// declarations) and fills it through ResolveLibraryEntry.
#pragma once

#include <QString>

// Loads pFileName (a library name the system's loader looks up as it does a linked
// library's, or a full path) with its symbols kept local; the library stays loaded until
// the process ends, since objects made by it may outlive any caller. Nil with the
// loader's reason in pError when it cannot be loaded.
void* LoadSharedLibrary(const char* pFileName, QString& pError);

// The address of the entry point pName of a library LoadSharedLibrary loaded; nil with
// the loader's reason in pError when it has none.
void* SharedLibraryEntry(void* pLibrary, const char* pName, QString& pError);

// Fills pEntry with pName's address; false (the reason in pError) when it is missing.
template <typename TEntry>
bool ResolveLibraryEntry(void* pLibrary, const char* pName, TEntry& pEntry, QString& pError)
{
  pEntry = reinterpret_cast<TEntry>(SharedLibraryEntry(pLibrary, pName, pError));
  return pEntry != nullptr;
}
